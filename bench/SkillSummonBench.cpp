// Summoned pets and curses: 1000 monsters spawned, given the pet set-up of
// a summoning skill (level, stats, life, events) and freed, beside the same
// spawns without the set-up (goal: within 3x of the plain spawn); and one
// area curse on 50 monsters (the cost of one cast, with the count cursed).
// And 1,000 pets summoned for a player owner through the summon request, made
// his pets and freed, beside 1,000 plain spawns at the same points (goal: a
// summon within 3x of a spawn); "pool_growth" is the game pool's block count
// after the freeing minus the count before (goal: 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kCurseSlot = 30;
constexpr int32_t kStateEndEvent = 12; // the timer that ends a timed state
constexpr int32_t kPets = 1000;

// The offsets count from the room's origin, so callers need no absolute coordinates. The new unit
// is used at once, which means the offset must be one where the allocation succeeds. A stat list
// is added only when the allocation left the unit without one, so an existing list is not
// replaced.
HUNIT sMake(katest::UnitGame& tGame, HROOM hRoom, int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
{
    HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                 tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
    if (hUnit->ptStatList == nullptr)
    {
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    }
    return hUnit;
}

// Shared body of the two spawn benchmarks: bSetUp is the one difference between them, so the gap
// between their times is the cost of the set-up. Freeing happens inside the timed loop and counts
// in both.
void sSpawnPets(benchmark::State& tState, bool bSetUp)
{
    katest::BundledTables tTables;
    katest::UnitGame tGame(3, 3, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[4];
    HUNIT hOwner = sMake(tGame, hRoom, UNIT_PLAYER, 0, 20, 20);
    StatsSetUnitStat(hOwner, STAT_LEVEL, 20, 0);
    std::vector<HUNIT> vPets;
    // Reserved ahead of the loop so that no push_back reallocates while the clock runs.
    vPets.reserve(kPets);
    for (auto _ : tState)
    {
        for (int32_t i = 0; i < kPets; ++i)
        {
            // The points form a 10 by 10 grid with a spacing of 3 that repeats every 100 pets: i =
            // 57 and i = 157 both give column 7, row 5, which is offset (25, 19).
            HUNIT hPet =
                MonSpawnAt(ptGame, hRoom, hRoom->tCoords.nX + 4 + 3 * (i % 10),
                           hRoom->tCoords.nY + 4 + 3 * (i / 10 % 10), MONSTER_THRALL, MONMODE_NEUTRAL, 4, 0);
            if (hPet == nullptr)
            {
                continue;
            }
            if (bSetUp)
            {
                SkillsSetPetLevel(ptGame, hOwner, hPet, 0, 5);
                SkillsInitPet(ptGame, hOwner, hPet, SKILL_COWERING_SIGN, 5, 0);
            }
            vPets.push_back(hPet);
            // One batch fills the grid once. While no spawn fails, the grid is therefore empty
            // again when i wraps to its first point. The size counts successful spawns, not
            // attempts.
            if (vPets.size() == 100)
            {
                for (HUNIT hGone : vPets)
                {
                    SUnitFreeUnit(ptGame, hGone);
                }
                vPets.clear();
            }
        }
    }
    // kPets is a multiple of 100, so units remain here only if spawns failed. With 990 successes
    // in the first iteration, 90 units carry over into the next one, which then frees its first
    // batch after 10 more.
    for (HUNIT hGone : vPets)
    {
        SUnitFreeUnit(ptGame, hGone);
    }
}

void BM_PlainSpawn(benchmark::State& tState)
{
    sSpawnPets(tState, false);
}
BENCHMARK(BM_PlainSpawn)->Unit(benchmark::kMicrosecond);

void BM_PetSpawnAndSetUp(benchmark::State& tState)
{
    sSpawnPets(tState, true);
}
BENCHMARK(BM_PetSpawnAndSetUp)->Unit(benchmark::kMicrosecond);

void BM_CurseOn50(benchmark::State& tState)
{
    katest::BundledTables tTables;
    katest::UnitGame tGame(3, 3, 8, LEVEL_THORNFIELD);
    // The class's own table rows are changed in place, so one edit covers all 50 foes made below.
    auto* ptClass = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    auto* ptDisplay = const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL));
    ptClass->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    ptDisplay->dwModes |= 1u << MONMODE_WALK;
    const HROOM hRoom = tGame.Rooms()[4];
    HUNIT hCaster = sMake(tGame, hRoom, UNIT_PLAYER, 0, 20, 20);
    SUnitSetAlignment(hCaster, ALIGNMENT_GOOD, 0);
    std::vector<HUNIT> vFoes;
    for (int i = 0; i < 50; ++i)
    {
        HUNIT hFoe = sMake(tGame, hRoom, UNIT_MONSTER, MONSTER_THRALL, 6 + 3 * (i % 10), 8 + 3 * (i / 10));
        SUnitSetAlignment(hFoe, ALIGNMENT_EVIL, 0);
        hFoe->dwFlags |= 0x2 | 0x4 | 0x8;
        vFoes.push_back(hFoe);
    }
    // The cast call takes no target, so the caster's target unit is set beforehand. Foe 25 is in
    // column 5, row 2 of the foes' grid, at offset (21, 14), close to the caster at (20, 20).
    UnitSetTargetUnit(hCaster, vFoes[25]);
    int64_t nCursed = 0;
    for (auto _ : tState)
    {
        // Only the cast itself is timed. The clean-up comes first because the previous iteration
        // left its foes cursed; in the first iteration it finds no list.
        tState.PauseTiming();
        // The curses end as in a game: their lists go and so do their end
        // timers, whose records the next curse takes again.
        for (HUNIT hFoe : vFoes)
        {
            if (SSTATLIST* ptList = StatsGetListByState(hFoe, STATE_DREAD))
            {
                StatsSetState(hFoe, STATE_DREAD, 0);
                // Detached before it is freed, so that the foe does not keep a list that is gone.
                StatsDetachList(hFoe, ptList);
                StatsFreeList(ptList);
            }
            EventRemoveUnitEvents(tGame.Game(), hFoe, kStateEndEvent, 0);
        }
        tState.ResumeTiming();
        SkillsCallDoFunc(tGame.Game(), hCaster, kCurseSlot, SKILL_COWERING_SIGN, 20);
        tState.PauseTiming();
        for (HUNIT hFoe : vFoes)
        {
            nCursed += StatsGetState(hFoe, STATE_DREAD) != 0 ? 1 : 0;
        }
        tState.ResumeTiming();
    }
    // nCursed adds up over all iterations and kAvgIterations divides it again: 3 casts that curse
    // 40 foes each sum to 120 and show as 40.
    tState.counters["cursed"] =
        benchmark::Counter(static_cast<double>(nCursed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CurseOn50)->Unit(benchmark::kMicrosecond);

// Summons through the summon request.

constexpr int32_t kPetType = 4; // a pet type without a group

// World shared by the summon benchmark and its plain counterpart, so both use the same points. The
// tables are declared before the game, so they are built first and destroyed after it.
struct SSUMMONS
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, LEVEL_THORNFIELD};
    HUNIT hOwner = nullptr;
    std::vector<std::pair<int32_t, int32_t>> vPoints;

    SSUMMONS()
    {
        const std::vector<HROOM>& vRooms = tGame.Rooms();
        // The owner stands in the centre room, whose near rooms are all nine.
        const HROOM hCentre = vRooms[4];
        // Offset (1, 39) lies off the spawn points, whose offsets run from 2 to 38 across and from
        // 2 to 26 down.
        hOwner = SUnitAllocUnit(UNIT_PLAYER, 0, hCentre->tCoords.nX + 1, hCentre->tCoords.nY + 39,
                                tGame.Game(), hCentre, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        if (hOwner->ptStatList == nullptr)
        {
            StatsAllocUnitList(hOwner, 0, nullptr, nullptr);
        }
        PlayerPetsInit(tGame.Game(), hOwner);
        for (int i = 0; i < kPets; ++i)
        {
            // Points go round the rooms in turn, and nSlot counts the rounds. With nine rooms, i =
            // 500 gives room 5 and slot 55, so column 3, row 4 and offset (11, 14).
            const HROOM hRoom = vRooms[static_cast<size_t>(i) % vRooms.size()];
            const int nSlot = i / static_cast<int>(vRooms.size());
            vPoints.emplace_back(hRoom->tCoords.nX + 2 + 3 * (nSlot % 13),
                                 hRoom->tCoords.nY + 2 + 3 * (nSlot / 13));
        }
    }
    // The vector keeps its now stale handles: afterwards callers may read its size but must clear
    // it before using it again.
    void FreeAll(const std::vector<HUNIT>& vUnits)
    {
        for (HUNIT hUnit : vUnits)
        {
            SUnitFreeUnit(tGame.Game(), hUnit);
        }
    }
};

void BM_SummonPetsOfAPlayer(benchmark::State& tState)
{
    SSUMMONS tSummons;
    SGAMEDATA* ptGame = tSummons.tGame.Game();
    int64_t nGrowth = 0;
    std::vector<HUNIT> vPets;
    for (auto _ : tState)
    {
        const size_t nBefore = PaluGetPoolBlockCount(ptGame->hMemPool);
        vPets.clear();
        for (const auto& [nX, nY] : tSummons.vPoints)
        {
            SSKILLSUMMONREQUEST tRequest{
                SUMMON_AT_POINT, tSummons.hOwner, MONSTER_THRALL, 0, 1, nX, nY, kPetType, kPets};
            if (HUNIT hPet = SkillsSummonPet(ptGame, &tRequest))
            {
                vPets.push_back(hPet);
            }
        }
        // Must run before FreeAll, because the id is read from the pet, which has to be alive
        // still.
        for (HUNIT hPet : vPets)
        {
            PlayerPetsRemovePet(ptGame, tSummons.hOwner, UnitGetId(hPet), 0);
        }
        tSummons.FreeAll(vPets);
        // Assigned, not summed, so the counter shows the last iteration alone and blocks the pool
        // gained while warming up drop out. The signed casts let a shrinking pool show as a
        // negative number.
        nGrowth =
            static_cast<int64_t>(PaluGetPoolBlockCount(ptGame->hMemPool)) - static_cast<int64_t>(nBefore);
    }
    tState.counters["pets"] = static_cast<double>(vPets.size());
    tState.counters["pool_growth"] = static_cast<double>(nGrowth);
    // Uses the last iteration's count for every iteration, so the rate is exact only if each one
    // summoned equally many.
    tState.SetItemsProcessed(tState.iterations() * static_cast<int64_t>(vPets.size()));
}
BENCHMARK(BM_SummonPetsOfAPlayer)->Unit(benchmark::kMillisecond);

void BM_PlainSpawnsAtTheSamePoints(benchmark::State& tState)
{
    SSUMMONS tSummons;
    SGAMEDATA* ptGame = tSummons.tGame.Game();
    std::vector<HUNIT> vMonsters;
    for (auto _ : tState)
    {
        vMonsters.clear();
        for (const auto& [nX, nY] : tSummons.vPoints)
        {
            // The summon request takes a bare point, but a plain spawn needs the room as well. The
            // search for it starts from the owner's room and is part of the timed work.
            HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(tSummons.hOwner), nX, nY);
            if (HUNIT hMonster = MonSpawnAt(ptGame, hRoom, nX, nY, MONSTER_THRALL, MONMODE_NEUTRAL, -1, 0x42))
            {
                vMonsters.push_back(hMonster);
            }
        }
        tSummons.FreeAll(vMonsters);
    }
    tState.counters["monsters"] = static_cast<double>(vMonsters.size());
    tState.SetItemsProcessed(tState.iterations() * static_cast<int64_t>(vMonsters.size()));
}
BENCHMARK(BM_PlainSpawnsAtTheSamePoints)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
