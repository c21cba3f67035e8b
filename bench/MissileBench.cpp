// One frame of 1,000 flying missiles among monsters in a 4 x 4 room level:
// each missile steps, counts its range down and searches the subtiles it
// passed. Budget: under 1 us per missile step, so that a busy game's
// missiles fit its 78 us frame. Missiles that end are replaced between
// frames, outside the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace
{

// Steps a crowd of missiles with MissModeDoFrame and reports the time of one step. The benchmark
// first edits missile row 0 and places the owner monsters, because every missile created later
// depends on both. Each iteration then tops up the missiles and takes a list of them with the
// clock paused, and only the stepping is timed. sMissiles serves both the top-up count and that
// list.
constexpr int kMissiles = 1000;
constexpr int kMonstersPerRoom = 6;

// Copies the handles out of the game's unit lists, so the frame loop does not follow
// ptGameListNext while a step may be changing those lists.
std::vector<HUNIT> sMissiles(SGAMEDATA* ptGame)
{
    std::vector<HUNIT> vMissiles;
    for (SUNIT* ptBucket : ptGame->ptUnitLists[UNITKIND_MISSILE])
    {
        for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            vMissiles.push_back(ptUnit);
        }
    }
    return vMissiles;
}

void BM_MissilesFlyOneFrame(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(4, 4, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    katest::ScopedRow<SMISSILESTATS> tRow(const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(0)));
    tRow->dwFlags = 0;
    tRow->nSrvDoFunc = 1;
    tRow->nSrvHitFunc = 0;
    tRow->nSrvDmgFunc = 0;
    tRow->nRange = 200;
    tRow->nVel = 10;
    tRow->nCollideType = 3;
    tRow->nCollideKill = 0;
    tRow->nToHit = 0;

    std::vector<HUNIT> vOwners;
    for (HROOM hRoom : tGame.Rooms())
    {
        for (int nMonster = 0; nMonster < kMonstersPerRoom; ++nMonster)
        {
            HUNIT hUnit = SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + 5 + 5 * nMonster,
                                         hRoom->tCoords.nY + 8 + 4 * nMonster, ptGame, hRoom,
                                         SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
            // 1000000 * 256 is 256,000,000, which still fits a signed 32-bit int.
            StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 1000000 * 256, 0);
            StatsSetUnitStat(hUnit, STAT_LIFE, 1000000 * 256, 0);
            hUnit->dwFlags |= UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
            vOwners.push_back(hUnit);
        }
    }
    int nNext = 0;
    // Counts the live missiles once and creates only the shortfall. nNext runs on across frames,
    // so owners and targets keep rotating instead of starting over at each refill.
    auto tRefill = [&]
    {
        for (int nCount = static_cast<int>(sMissiles(ptGame).size()); nCount < kMissiles; ++nCount, ++nNext)
        {
            SMISSILEPARAM tParam{};
            tParam.dwFlags = MISSILEPARAM_TARGETOFFSET;
            tParam.hOwner = vOwners[static_cast<size_t>(nNext) % vOwners.size()];
            tParam.hSource = tParam.hOwner;
            // X runs from 30 down to -30 and Y from 20 down to -20. For nNext = 45 the offset is
            // (-15, 16), since 45 % 41 is 4. As 61 and 41 share no factor, a pair returns only
            // after 2501 missiles.
            tParam.nTargetX = 30 - nNext % 61;
            tParam.nTargetY = 20 - nNext % 41;
            MissileCreate(ptGame, &tParam);
        }
    };
    int64_t nSteps = 0;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        tRefill();
        const std::vector<HUNIT> vMissiles = sMissiles(ptGame);
        tState.ResumeTiming();
        for (HUNIT hMissile : vMissiles)
        {
            MissModeDoFrame(ptGame, hMissile, 0);
        }
        // Counts the missiles really stepped, not kMissiles, so the time per step stays right if
        // the list is shorter.
        nSteps += static_cast<int64_t>(vMissiles.size());
    }
    tState.SetItemsProcessed(nSteps);
    // kIsRate divides the value by the measured time and kInvert flips the result, which gives
    // nanoseconds per step. For 200,000 steps in 0.1 s, 0.0002 / 0.1 is 0.002, and its inverse is
    // 500.
    tState.counters["ns_per_step"] = benchmark::Counter(
        static_cast<double>(nSteps) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    MissileFreeAll(ptGame);
}
BENCHMARK(BM_MissilesFlyOneFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
