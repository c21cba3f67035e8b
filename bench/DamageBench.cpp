// One full melee hit of a player on a monster (the hit roll, the queued hit
// with its damage roll and resistances, the landing at the attack frame), and
// one area hit on ten monsters.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Times combat damage in two forms: a melee hit taken through its roll, queue and landing steps,
// and an area hit spread from a missile over a group of monsters. sPlace builds the units, and
// sHero and sMonster add sides and stats on top of it. The same units are hit throughout a run, so
// they get a huge life total and monsters are put back into neutral mode after each hit.
constexpr int32_t kMissile = 0;
constexpr uint32_t kFindFlags = 0x3;         // players and monsters
// Comes to 2,048,000,000, just under the int32_t limit of 2,147,483,647; a factor above 8,388,607
// would overflow.
constexpr int32_t kDeepLife = 8000000 * 256; // no hit of the run ends it

HUNIT sPlace(katest::UnitGame& tGame, int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
{
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                 tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
    // Adds a stat list only where the allocation left none, so that an existing one is kept and
    // the calls below have a list to write to.
    if (hUnit->ptStatList == nullptr)
    {
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    }
    // Ties the seed to the position, which makes runs repeatable and gives units different rolls:
    // offset (10, 10) adds 410 and (11, 10) adds 450. Offsets stay distinct while nDY is below 40.
    SeedSet(&hUnit->tSeed, 0x1234 + static_cast<uint32_t>(nDX * 40 + nDY), 666);
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kDeepLife, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, kDeepLife, 0);
    return hUnit;
}

HUNIT sHero(katest::UnitGame& tGame)
{
    HUNIT hHero = sPlace(tGame, UNIT_PLAYER, 0, 10, 10);
    SUnitSetAlignment(hHero, ALIGNMENT_GOOD, 0);
    StatsSetUnitStat(hHero, STAT_MIN_DAMAGE, 10, 0);
    StatsSetUnitStat(hHero, STAT_MAX_DAMAGE, 30, 0);
    StatsSetUnitStat(hHero, STAT_FIRE_MIN_DAMAGE, 5, 0);
    StatsSetUnitStat(hHero, STAT_FIRE_MAX_DAMAGE, 15, 0);
    StatsSetUnitStat(hHero, STAT_LEVEL, 20, 0);
    return hHero;
}

HUNIT sMonster(katest::UnitGame& tGame, int32_t nDX, int32_t nDY)
{
    HUNIT hMonster = sPlace(tGame, UNIT_MONSTER, MONSTER_THRALL, nDX, nDY);
    SUnitSetAlignment(hMonster, ALIGNMENT_EVIL, 0);
    StatsSetUnitStat(hMonster, STAT_LEVEL, 20, 0);
    StatsSetUnitStat(hMonster, STAT_FIRE_RESIST, 20, 0);
    return hMonster;
}

void BM_MeleeHitOfAPlayerOnAMonster(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1, 8, LEVEL_THORNFIELD);
    HUNIT hHero = sHero(tGame);
    HUNIT hMonster = sMonster(tGame, 11, 10);
    for (auto _ : tState)
    {
        // Starts from zero in each iteration, so no damage or flags carry over from the last hit.
        SDAMAGE tDamage{};
        tDamage.wResultFlags = SUnitDmgRollHit(tGame.Game(), hHero, hMonster, 0, 0);
        // The roll's flags travel in tDamage, so the roll has to come before the queueing, and the
        // queueing before the landing.
        SUnitDmgQueueHit(tGame.Game(), hHero, hMonster, &tDamage, 128);
        SUnitDmgApplyQueuedHit(tGame.Game(), hHero, hMonster);
        // The hit may have changed the monster's mode; resetting it lets each iteration start from
        // the same state.
        hMonster->nMode = MONMODE_NEUTRAL;
    }
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_MeleeHitOfAPlayerOnAMonster);

void BM_AreaHitOnTenMonsters(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1, 8, LEVEL_THORNFIELD);
    HUNIT hHero = sHero(tGame);
    std::vector<HUNIT> vMonsters;
    for (int32_t nMonster = 0; nMonster < 10; ++nMonster)
    {
        // Two rows of five around the missile at (20, 10): monster 7 stands at x = 14 + 3 * 2 = 20
        // and y = 8 + 3 * 1 = 11. The farthest are 6 away in x and 2 in y.
        vMonsters.push_back(sMonster(tGame, 14 + 3 * (nMonster % 5), 8 + 3 * (nMonster / 5)));
    }
    HUNIT hMissile = sPlace(tGame, UNIT_MISSILE, kMissile, 20, 10);
    UnitSetOwner(hMissile, hHero);
    // One untimed hit proves that the area finds a target. If it finds none, the error set below
    // makes the timed loop run zero times.
    SDAMAGE tProbe{};
    if (!SUnitDmgIterateArea(tGame.Game(), hMissile, UnitGetPosX(hMissile), UnitGetPosY(hMissile), 12,
                             &tProbe, 0, 0, nullptr, kFindFlags))
    {
        tState.SkipWithError("the area hit reaches no monster");
    }
    for (auto _ : tState)
    {
        // Rebuilt for each hit, so changes made to the struct by one call do not reach the next.
        SDAMAGE tDamage{};
        tDamage.nFire = 20 * 256;
        tDamage.nPhysical = 10 * 256;
        benchmark::DoNotOptimize(SUnitDmgIterateArea(tGame.Game(), hMissile, UnitGetPosX(hMissile),
                                                     UnitGetPosY(hMissile), 12, &tDamage, 0, 0, nullptr,
                                                     kFindFlags));
        for (HUNIT hMonster : vMonsters)
        {
            hMonster->nMode = MONMODE_NEUTRAL;
        }
    }
    // Counts ten items per iteration, so the reported rate is per monster and can be set beside
    // that of the melee hit.
    tState.SetItemsProcessed(tState.iterations() * static_cast<int64_t>(vMonsters.size()));
}
BENCHMARK(BM_AreaHitOnTenMonsters);

} // namespace

BENCHMARK_MAIN();
