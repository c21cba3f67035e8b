// Frames of 1024 empty games on one thread: the cost per game frame.
#include <benchmark/benchmark.h>

#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "support/GameHost.h"

namespace
{

void BM_FrameOf1024EmptyGames(benchmark::State& tState)
{
    katest::GameHost tHost;
    for (int nGame = 0; nGame < MAX_GAMES; ++nGame)
    {
        tHost.CreateGame("bench");
    }
    for (auto _ : tState)
    {
        Win32AdvanceClock(SrvGetFramePeriod());
        benchmark::DoNotOptimize(SrvProcessAllGames(1));
    }
    // items_per_second is game frames a second; its inverse is the cost of one game frame.
    tState.SetItemsProcessed(tState.iterations() * MAX_GAMES);
}
BENCHMARK(BM_FrameOf1024EmptyGames)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
