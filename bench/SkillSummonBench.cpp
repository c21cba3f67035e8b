// Summons: 1,000 pets summoned for a player owner, made his pets and freed
// again, beside 1,000 plain spawns of the same class at the same points
// (goal: a summon within 3x of a spawn). The counter "pool_growth" is the
// game pool's block count after the freeing minus the count before (goal: 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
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

constexpr int32_t kWildLevel = 2;
constexpr int32_t kMonsterClass = 2;
constexpr int32_t kPetType = 4; // a pet type without a group
constexpr int kPets = 1000;

struct SSUMMONS
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, kWildLevel};
    HUNIT hOwner = nullptr;
    std::vector<std::pair<int32_t, int32_t>> vPoints;

    SSUMMONS()
    {
        const std::vector<HROOM>& vRooms = tGame.Rooms();
        // The owner stands in the centre room, whose near rooms are all nine.
        const HROOM hCentre = vRooms[4];
        hOwner = SUnitAllocUnit(UNIT_PLAYER, 0, hCentre->tCoords.nX + 1, hCentre->tCoords.nY + 39,
                                tGame.Game(), hCentre, SUNIT_ALLOC_PLACE, 1, 0);
        if (hOwner->ptStatList == nullptr)
        {
            StatsAllocUnitList(hOwner, 0, nullptr, nullptr);
        }
        PlayerPetsInit(tGame.Game(), hOwner);
        for (int i = 0; i < kPets; ++i)
        {
            const HROOM hRoom = vRooms[static_cast<size_t>(i) % vRooms.size()];
            const int nSlot = i / static_cast<int>(vRooms.size());
            vPoints.emplace_back(hRoom->tCoords.nX + 2 + 3 * (nSlot % 13),
                                 hRoom->tCoords.nY + 2 + 3 * (nSlot / 13));
        }
    }
    void FreeAll(const std::vector<HUNIT>& vUnits)
    {
        for (HUNIT hUnit : vUnits)
        {
            SUnitFreeUnit(tGame.Game(), hUnit);
        }
    }
};

void BM_SummonPets(benchmark::State& tState)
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
                SUMMON_AT_POINT, tSummons.hOwner, kMonsterClass, 0, 1, nX, nY, kPetType, kPets};
            if (HUNIT hPet = SkillsSummonPet(ptGame, &tRequest))
            {
                vPets.push_back(hPet);
            }
        }
        for (HUNIT hPet : vPets)
        {
            PlayerPetsRemovePet(ptGame, tSummons.hOwner, UnitGetId(hPet), 0);
        }
        tSummons.FreeAll(vPets);
        nGrowth =
            static_cast<int64_t>(PaluGetPoolBlockCount(ptGame->hMemPool)) - static_cast<int64_t>(nBefore);
    }
    tState.counters["pets"] = static_cast<double>(vPets.size());
    tState.counters["pool_growth"] = static_cast<double>(nGrowth);
    tState.SetItemsProcessed(tState.iterations() * static_cast<int64_t>(vPets.size()));
}
BENCHMARK(BM_SummonPets)->Unit(benchmark::kMillisecond);

void BM_PlainSpawns(benchmark::State& tState)
{
    SSUMMONS tSummons;
    SGAMEDATA* ptGame = tSummons.tGame.Game();
    std::vector<HUNIT> vMonsters;
    for (auto _ : tState)
    {
        vMonsters.clear();
        for (const auto& [nX, nY] : tSummons.vPoints)
        {
            HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(tSummons.hOwner), nX, nY);
            if (HUNIT hMonster = MonSpawnAt(ptGame, hRoom, nX, nY, kMonsterClass, 1, -1, 0x42))
            {
                vMonsters.push_back(hMonster);
            }
        }
        tSummons.FreeAll(vMonsters);
    }
    tState.counters["monsters"] = static_cast<double>(vMonsters.size());
    tState.SetItemsProcessed(tState.iterations() * static_cast<int64_t>(vMonsters.size()));
}
BENCHMARK(BM_PlainSpawns)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
