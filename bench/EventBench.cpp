// Scheduling and running a million events on one game's wheel.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "support/GameHost.h"

namespace
{

constexpr int BENCH_EVENTS = 1000000;
constexpr int BENCH_UNITS = 1000;
// 1,000,000 events over 200 frames make 5,000 due per frame. As 200 divides 1000, unit and frame
// indices move together: unit 0 gets all its 1,000 events on the first frame, along with units
// 200, 400, 600 and 800.
constexpr int BENCH_SPREAD = 200;

int64_t sgnRuns = 0;

void sCount(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t)
{
    ++sgnRuns;
}

void BM_ScheduleAndRunMillionEvents(benchmark::State& tState)
{
    katest::GameHost tHost;
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(tHost.CreateGame("events")));
    std::vector<SUNIT> vUnits(BENCH_UNITS);
    for (int nUnit = 0; nUnit < BENCH_UNITS; ++nUnit)
    {
        vUnits[static_cast<size_t>(nUnit)].eType = UNIT_MONSTER;
        vUnits[static_cast<size_t>(nUnit)].dwUnitId = static_cast<uint32_t>(nUnit);
    }
    const auto fnRound = [&]
    {
        sgnRuns = 0;
        const int32_t nBase = static_cast<int32_t>(ptGame->dwFrame);
        for (int nEvent = 0; nEvent < BENCH_EVENTS; ++nEvent)
        {
            // Event 0 is due one frame after the current one, event 199 at nBase + 200 and event
            // 200 at nBase + 1 again, so the last due frame lies exactly as far ahead as the loop
            // below runs frames.
            EventAddUnitEventEx(ptGame, &vUnits[static_cast<size_t>(nEvent % BENCH_UNITS)], 1,
                                nBase + 1 + nEvent % BENCH_SPREAD, &sCount, nEvent, 0);
        }
        for (int nFrame = 0; nFrame < BENCH_SPREAD; ++nFrame)
        {
            SrvProcessGameFrame(ptGame);
        }
        benchmark::DoNotOptimize(sgnRuns);
    };
    // A warm-up round: the wheel's blocks are allocated and their pages touched
    // once, so the timed rounds measure scheduling, not page faults.
    fnRound();
    for (auto _ : tState)
    {
        fnRound();
    }
    tState.SetItemsProcessed(tState.iterations() * BENCH_EVENTS);
    // The lock taken before the units were set up is held through the warm-up and every timed
    // round.
    SrvUnlockGame(ptGame);
}
BENCHMARK(BM_ScheduleAndRunMillionEvents)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
