// The modifier fan-out of one missile: a boss with nine modifiers (the
// element roll and the side shots among them) creates a missile, which
// raises the missile event for every slot. And the boss group of a room's
// population: a boss with three modifiers and six minions, placed, rolled
// and initialised.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonUniqueInternal.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Measures two parts of the boss code separately. The first benchmark gives one boss a fixed
// modifier list and raises the missile event on the same boss and missile again and again. The
// second spawns a boss, sets its modifiers and adds its minions in every iteration, then frees all
// units with the clock paused so that the next group finds empty rooms. It also edits the shared
// modifier table and has to put it back before it ends.
constexpr int32_t kMissileClass = 0;

void BM_MissileEventOfANineModifierBoss(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1, 8, 2);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hBoss = SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + 4, hRoom->tCoords.nY + 4,
                                 ptGame, hRoom, SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
    HUNIT hMissile = SUnitAllocUnit(UNIT_MISSILE, kMissileClass, hRoom->tCoords.nX + 8, hRoom->tCoords.nY + 4,
                                    ptGame, hRoom, SUNIT_ALLOC_PLACE, 1, 0);
    // Both handles are dereferenced below, so a failed placement ends the benchmark here, before
    // the timed loop.
    if (hBoss == nullptr || hMissile == nullptr)
    {
        tState.SkipWithError("units not placed");
        return;
    }
    StatsAllocUnitList(hBoss, 0, nullptr, nullptr);
    // The missile may already have a stat list from its allocation, and only a missing one is
    // added.
    if (hMissile->ptStatList == nullptr)
    {
        StatsAllocUnitList(hMissile, 0, nullptr, nullptr);
    }
    StatsSetUnitStat(hBoss, STAT_LEVEL, 30, 0);
    SMONSTERDATA* ptData = hBoss->uTypeData.ptMonsterData;
    ptData->wFlags |= MONFLAG_UNIQUE | MONFLAG_COUNTED_BOSS;
    const uint8_t abIds[NUM_MONSTER_MODIFIERS] = {
        MONUMOD_RANDNAME,        MONUMOD_EXTRASTRONG,  MONUMOD_RESISTANT,
        MONUMOD_SHIFTINGELEMENT, MONUMOD_VOLLEYSHOT,   MONUMOD_HIRELING,
        MONUMOD_FIREBLAST,       MONUMOD_CHAMPIONTYPE, MONUMOD_AURABORNE};
    // Writes the identifiers straight into the monster data instead of calling
    // MonUniqueSetModifiers, so every run measures the same nine and nothing is rolled.
    std::copy(std::begin(abIds), std::end(abIds), ptData->abModifierIds);
    for (auto _ : tState)
    {
        MonUniqueOnMissile(ptGame, hBoss, hMissile);
    }
}
BENCHMARK(BM_MissileEventOfANineModifierBoss)->Unit(benchmark::kNanosecond);

void BM_BossGroupOfSixMinionsAndThreeModifiers(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 3, 8, 2);
    SGAMEDATA* ptGame = tGame.Game();
    // Index 4 is the middle of nine rooms listed row by row, which leaves neighbouring rooms on
    // all sides for the minions.
    const HROOM hRoom = tGame.Rooms()[4];
    // Three rows any monster may get as a unique's random modifiers.
    std::vector<SMONUMODSTATS> vSaved(sgptDataTables->ptMonUModStats,
                                      sgptDataTables->ptMonUModStats + sgptDataTables->nMonUModStats);
    // The second condition keeps the edit inside a table that has fewer than eight rows. The whole
    // table was copied to vSaved first.
    for (int32_t nRow = 5; nRow <= 7 && nRow < sgptDataTables->nMonUModStats; ++nRow)
    {
        SMONUMODSTATS& tRow = sgptDataTables->ptMonUModStats[nRow];
        tRow.nFPick = 0;
        tRow.nChampion = 0;
        // Index 2 is the same value that the loop stores in bDifficulty.
        tRow.nUPick[2] = 10;
    }
    int64_t nMinions = 0;
    for (auto _ : tState)
    {
        ptGame->bDifficulty = 2;
        HUNIT hBoss = MonUniqueSpawnOne(ptGame, hRoom, nullptr, 0, 0, 0xFFFFFFFFu, MONSTER_THRALL, 1);
        if (hBoss == nullptr)
        {
            tState.SkipWithError("boss not placed");
            // Leaves the loop rather than the function, so the table is still restored below.
            break;
        }
        MonUniqueSetModifiers(ptGame, hBoss, 1);
        MonUniqueSpawnMinions(ptGame, hRoom, nullptr, hBoss, 1, 6, 6);
        tState.PauseTiming();
        // Sweeps every room, not just hRoom, because minions may have been placed next door.
        for (const HROOM hAny : tGame.Rooms())
        {
            for (HUNIT hUnit = hAny->ptUnitFirst; hUnit != nullptr;)
            {
                // The next handle is read before the unit is freed, as ptRoomNext cannot be read
                // from it afterwards.
                HUNIT hNext = hUnit->ptRoomNext;
                nMinions += MonsterTestFlags(hUnit, MONFLAG_MINION) ? 1 : 0;
                SUnitFreeUnit(ptGame, hUnit);
                hUnit = hNext;
            }
        }
        tState.ResumeTiming();
    }
    // The table is reached through a global pointer, so edits left in place would remain visible
    // to other code that uses it.
    std::copy(vSaved.begin(), vSaved.end(), sgptDataTables->ptMonUModStats);
    // The divisor is at least 1, which avoids a division by zero if no iteration was completed.
    // With 600 minions in 100 iterations the counter shows 6.
    tState.counters["minions_per_group"] =
        static_cast<double>(nMinions) / static_cast<double>(std::max<int64_t>(1, tState.iterations()));
}
BENCHMARK(BM_BossGroupOfSixMinionsAndThreeModifiers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
