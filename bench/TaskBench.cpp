// Task queues: popping and requeuing one task, and frames of 1024 games with
// clients in town run by 1, 2 and 4 worker threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/GAME/Task.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"

namespace
{

constexpr int BENCH_CLIENTS_PER_GAME = 3;

std::string sLetterName(uint32_t dwClientId)
{
    std::string sName = "W";
    for (uint32_t dwRest = dwClientId; dwRest != 0; dwRest /= 26)
    {
        sName.push_back(static_cast<char>('a' + dwRest % 26));
    }
    return sName;
}

// One pop and one requeue on a queue of 1024 tasks, all due.
void BM_PopAndRequeue(benchmark::State& tState)
{
    katest::GameHost tHost;
    const int32_t nSlot = TaskCreateQueue();
    for (int nGame = 0; nGame < MAX_GAMES; ++nGame)
    {
        tHost.CreateGame("q");
    }
    Win32AdvanceClock(1000000);
    for (auto _ : tState)
    {
        STASK* ptTask = nullptr;
        TaskPopDueTask(nSlot, &ptTask);
        TaskRequeue(ptTask);
    }
    TaskFreeQueues();
}
BENCHMARK(BM_PopAndRequeue);

// One 40 ms step of 1024 games (three clients each in the town of act 1) on
// N workers; the wall time per step shows the scaling.
void BM_FramesOf1024GamesOnWorkers(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    const auto nWorkers = static_cast<int>(tState.range(0));
    std::vector<int32_t> vSlots;
    for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
    {
        vSlots.push_back(TaskCreateQueue());
    }
    uint32_t dwClientId = 0;
    for (int nGame = 0; nGame < MAX_GAMES; ++nGame)
    {
        const uint16_t wGameId = tHost.CreateGame("work");
        for (int nClient = 0; nClient < BENCH_CLIENTS_PER_GAME; ++nClient)
        {
            ++dwClientId;
            katest::ScriptedClient tClient(dwClientId, wGameId, sLetterName(dwClientId));
            tClient.Join();
            SrvPumpNetwork();
            tClient.JoinAct();
            SrvPumpNetwork();
        }
    }
    std::atomic<bool> bStop{false};
    std::atomic<int> nRun{0};
    std::vector<std::thread> vThreads;
    for (const int32_t nSlot : vSlots)
    {
        vThreads.emplace_back(
            [&, nSlot]
            {
                while (!bStop)
                {
                    STASK* ptTask = nullptr;
                    TaskPopDueTask(nSlot, &ptTask);
                    if (ptTask == nullptr)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    sSrvTaskProcessGame(nSlot, ptTask);
                    ++nRun;
                }
            });
    }
    const auto fnStep = [&]
    {
        const int nTarget = nRun + MAX_GAMES;
        Win32AdvanceClock(TASK_PERIOD_MS);
        while (nRun < nTarget)
        {
            std::this_thread::yield();
        }
    };
    fnStep(); // every game's first frame
    for (auto _ : tState)
    {
        fnStep();
    }
    bStop = true;
    for (std::thread& tThread : vThreads)
    {
        tThread.join();
    }
    tState.SetItemsProcessed(tState.iterations() * MAX_GAMES);
}
BENCHMARK(BM_FramesOf1024GamesOnWorkers)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
