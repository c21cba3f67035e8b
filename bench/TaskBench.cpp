// Task queues: popping and requeuing one task, and steps of 1024 games with
// clients in town run by 1, 2 and 4 worker threads while the calling thread
// pumps the network.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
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
// Stand-in units with an event every frame; the units of monsters and players
// are not built yet, and without them a frame is too light to show whether
// the workers scale or only their hand-offs are measured.
constexpr int BENCH_UNITS_PER_GAME = 16;
constexpr int BENCH_UNIT_WORDS = 64;
constexpr int BENCH_UNIT_PASSES = 4;
constexpr int32_t BENCH_UNIT_EVENT = 1;
// Clients ping every 10 s of game time, well inside the heartbeat's limit.
constexpr int BENCH_STEPS_PER_PING = 250;
constexpr auto BENCH_STEP_LIMIT = std::chrono::seconds(20);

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
        TaskRequeue(nSlot, ptTask);
    }
    TaskFreeQueues();
}
BENCHMARK(BM_PopAndRequeue);

// The stand-in units' state words; an event's data is its unit's index.
std::vector<uint32_t> sgvUnitWords;

// A unit's frame: a few passes over its state words, then the next frame's event.
void sUnitFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t nData, int32_t)
{
    uint32_t* pdwWords = &sgvUnitWords[static_cast<size_t>(nData) * BENCH_UNIT_WORDS];
    uint32_t dwMix = ptGame->dwFrame;
    for (int nPass = 0; nPass < BENCH_UNIT_PASSES; ++nPass)
    {
        for (int nWord = 0; nWord < BENCH_UNIT_WORDS; ++nWord)
        {
            dwMix = (dwMix ^ pdwWords[nWord]) * 2654435761u + (dwMix >> 13);
            pdwWords[nWord] = dwMix;
        }
    }
    EventAddUnitEventEx(ptGame, hUnit, BENCH_UNIT_EVENT, static_cast<int32_t>(ptGame->dwFrame) + 1,
                        &sUnitFrame, nData, 0);
}

// A worker's count of tasks run, on a cache line of its own.
struct alignas(64) SWORKERCOUNT
{
    std::atomic<int64_t> nRun{0};
};

// One 40 ms step of 1024 games (three clients each in the town of act 1, put
// in game by hand as they have no player units yet) on N workers; the wall
// time per step shows the scaling. With units, every game also runs 16
// stand-in unit events a frame.
void sRunSteps(benchmark::State& tState, bool bUnits)
{
    const katest::BundledTables tTables;
    const auto nWorkers = static_cast<int>(tState.range(0));
    // The units outlive the games whose events point at them.
    std::vector<SUNIT> vUnits(bUnits ? static_cast<size_t>(MAX_GAMES * BENCH_UNITS_PER_GAME) : 0);
    sgvUnitWords.assign(vUnits.size() * BENCH_UNIT_WORDS, 1);
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    std::vector<int32_t> vSlots;
    for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
    {
        vSlots.push_back(TaskCreateQueue());
    }
    uint32_t dwClientId = 0;
    int nInGame = 0;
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
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
        for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
             ptClient = ClientGetNext(ptClient))
        {
            ptClient->eState = CLIENTSTATE_INGAME;
            ++nInGame;
        }
        for (int nUnit = 0; bUnits && nUnit < BENCH_UNITS_PER_GAME; ++nUnit)
        {
            const int32_t nIndex = nGame * BENCH_UNITS_PER_GAME + nUnit;
            SUNIT& tUnit = vUnits[static_cast<size_t>(nIndex)];
            tUnit.eType = UNIT_MONSTER;
            tUnit.dwUnitId = static_cast<uint32_t>(nIndex + 1);
            EventAddUnitEventEx(ptGame, &tUnit, BENCH_UNIT_EVENT, static_cast<int32_t>(ptGame->dwFrame) + 1,
                                &sUnitFrame, nIndex, 0);
        }
        SrvUnlockGame(ptGame);
    }
    if (nInGame != MAX_GAMES * BENCH_CLIENTS_PER_GAME)
    {
        tState.SkipWithError(("not every client joined: " + std::to_string(nInGame)).c_str());
        TaskFreeQueues();
        return;
    }
    std::atomic<bool> bStop{false};
    const auto ptCounts = std::make_unique<SWORKERCOUNT[]>(static_cast<size_t>(nWorkers));
    std::vector<std::thread> vThreads;
    for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
    {
        vThreads.emplace_back(
            [&, nWorker]
            {
                const int32_t nSlot = vSlots[static_cast<size_t>(nWorker)];
                SWORKERCOUNT& tCount = ptCounts[static_cast<size_t>(nWorker)];
                while (!bStop.load(std::memory_order_relaxed))
                {
                    STASK* ptTask = nullptr;
                    TaskPopDueTask(nSlot, &ptTask);
                    if (ptTask == nullptr)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    sSrvTaskProcessGame(nSlot, ptTask);
                    tCount.nRun.fetch_add(1, std::memory_order_release);
                }
            });
    }
    const auto fnRunTotal = [&]
    {
        int64_t nTotal = 0;
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        {
            nTotal += ptCounts[static_cast<size_t>(nWorker)].nRun.load(std::memory_order_acquire);
        }
        return nTotal;
    };
    // A step: the clock moves on 40 ms and every game runs one frame, while
    // this thread pumps the network as a host's network thread does. False
    // when the games do not all run (one was deleted).
    const auto fnStep = [&]
    {
        const int64_t nTarget = fnRunTotal() + MAX_GAMES;
        const auto tLimit = std::chrono::steady_clock::now() + BENCH_STEP_LIMIT;
        Win32AdvanceClock(TASK_PERIOD_MS);
        while (fnRunTotal() < nTarget)
        {
            SrvPumpNetwork();
            std::this_thread::yield();
            if (std::chrono::steady_clock::now() > tLimit)
            {
                return false;
            }
        }
        return true;
    };
    bool bRan = fnStep(); // every game's first frame
    int nStep = 0;
    for (auto _ : tState)
    {
        if (!bRan || !fnStep())
        {
            tState.SkipWithError("a step did not run every game");
            bRan = false;
            break;
        }
        tState.PauseTiming();
        // What the clients were sent is read and dropped, as a client would;
        // their pings keep them alive and are answered during the next step.
        const bool bPing = ++nStep % BENCH_STEPS_PER_PING == 0;
        for (uint32_t dwId = 1; dwId <= dwClientId; ++dwId)
        {
            katest::TakeGameBytes(dwId);
            katest::TakeSystemMessages(dwId);
            if (bPing)
            {
                katest::SendSystem(dwId, katest::SysPing(GetTickCount(), 0));
            }
        }
        tState.ResumeTiming();
    }
    bStop = true;
    for (std::thread& tThread : vThreads)
    {
        tThread.join();
    }
    // items_per_second is game frames a second; with 1, 2 and 4 workers their
    // ratios are the scaling.
    tState.SetItemsProcessed(tState.iterations() * MAX_GAMES);
    TaskFreeQueues();
}

void BM_FramesOf1024GamesOnWorkers(benchmark::State& tState)
{
    sRunSteps(tState, false);
}
BENCHMARK(BM_FramesOf1024GamesOnWorkers)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FramesOf1024GamesWithUnitsOnWorkers(benchmark::State& tState)
{
    sRunSteps(tState, true);
}
BENCHMARK(BM_FramesOf1024GamesWithUnitsOnWorkers)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
