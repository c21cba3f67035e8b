// One client command through the dispatcher: a walk of the right size and a
// walk of a wrong size, to a standing player; and one game frame of eight
// players walking to and fro (their mode frames and new walks).
#include <benchmark/benchmark.h>

#include <array>

#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Measures player movement at two levels: a single command handed to PlayerMsgDispatch, and a
// whole game frame with eight walkers. The two dispatch benchmarks share this helper and differ
// just in the size they pass, so their times compare an accepted walk with a refused one. The
// frame benchmark leaves the dispatcher out: it starts walks with StartModeXY, then advances the
// frame number and runs the due events.
void sDispatch(benchmark::State& tState, int32_t nSize)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 2, hRoom->tCoords.nY + 2, ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
    StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
    // Holds six bytes, one more than a walk of the right size needs, so that the wrong size of 6
    // still stays inside the array.
    const std::array<uint8_t, 6> tWalk = {1, 10, 0, 12, 0, 0};
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(PlayerMsgDispatch(ptGame, hPlayer, tWalk.data(), nSize));
    }
}

void BM_DispatchWalk(benchmark::State& tState)
{
    sDispatch(tState, 5);
}
BENCHMARK(BM_DispatchWalk);

void BM_DispatchWrongSize(benchmark::State& tState)
{
    sDispatch(tState, 6);
}
BENCHMARK(BM_DispatchWrongSize);

constexpr int32_t sgcWalkers = 8;
constexpr int32_t sgcWalkLength = 10;

void BM_EightWalkingPlayersFrame(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    struct SWalker
    {
        HUNIT hPlayer;
        int32_t nHomeX;
        int32_t nY;
        bool bOut;
    };
    // Zeroed, so bOut starts false and its first flip sends the walker outward.
    std::array<SWalker, sgcWalkers> tWalkers{};
    for (int32_t i = 0; i < sgcWalkers; ++i)
    {
        // The remainder picks the room and the quotient the row: walker 7 goes to room 1 at y
        // offset 4 + 4 * 2 = 12.
        const HROOM hRoom = tGame.Rooms()[static_cast<size_t>(i % 3)];
        SWalker& tWalker = tWalkers[static_cast<size_t>(i)];
        tWalker.nHomeX = hRoom->tCoords.nX + 4;
        tWalker.nY = hRoom->tCoords.nY + 4 + 4 * (i / 3);
        tWalker.hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, tWalker.nHomeX, tWalker.nY, ptGame, hRoom,
                                         SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        StatsAllocUnitList(tWalker.hPlayer, 0, nullptr, nullptr);
    }
    for (auto _ : tState)
    {
        for (SWalker& tWalker : tWalkers)
        {
            // A walker gets a new goal once its last walk has ended, so the goals alternate
            // between nHomeX + 10 and nHomeX.
            if (tWalker.hPlayer->nMode != PMODE_WALK)
            {
                tWalker.bOut = !tWalker.bOut;
                StartModeXY(ptGame, tWalker.hPlayer, nullptr, PMODE_WALK,
                            tWalker.nHomeX + (tWalker.bOut ? sgcWalkLength : 0), tWalker.nY, 0);
            }
        }
        // The frame number moves on before the events are processed, so each iteration handles a
        // new frame.
        ++ptGame->dwFrame;
        EventProcessEvents(ptGame);
    }
    // Taken after the last frame as a check that the run moved players; a walker that has just
    // arrived is not counted.
    int64_t nWalking = 0;
    for (const SWalker& tWalker : tWalkers)
    {
        nWalking += tWalker.hPlayer->nMode == PMODE_WALK ? 1 : 0;
    }
    tState.counters["walking"] = static_cast<double>(nWalking);
}
BENCHMARK(BM_EightWalkingPlayersFrame);

} // namespace

BENCHMARK_MAIN();
