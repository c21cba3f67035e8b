// Four workers run 256 games for 1000 frames while the host creates and
// deletes games, one thread pumps scripted clients and another reads the
// monitoring exports: every game runs exactly one frame per 40 ms of its
// life, and the pools come back to where they started.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/GAME/Task.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"

namespace
{

constexpr int STRESS_WORKERS = 4;
constexpr int STRESS_GAMES = 256;
constexpr uint32_t STRESS_FRAMES = 1000;
constexpr uint32_t STRESS_CHURN_STEPS = 50;
constexpr uint32_t STRESS_CLIENTS = 16;

// Whether every task is back on its queue and none is due.
bool sAllTasksWaiting()
{
    int32_t nListed = 0;
    for (int32_t nSlot = 0; nSlot < STRESS_WORKERS; ++nSlot)
    {
        if (TaskGetWaitTime(nSlot) <= 0)
        {
            return false;
        }
        nListed += TaskCountListed(nSlot);
    }
    return nListed == TaskGetTotal();
}

uint32_t sFramesOf(uint16_t wGameId)
{
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    if (ptGame == nullptr)
    {
        return 0;
    }
    const uint32_t dwFrames = ptGame->dwFrame;
    SrvUnlockGame(ptGame);
    return dwFrames;
}

// One queue a worker, made before the games.
std::vector<int32_t> sCreateQueues()
{
    std::vector<int32_t> vSlots;
    for (int nWorker = 0; nWorker < STRESS_WORKERS; ++nWorker)
    {
        vSlots.push_back(TaskCreateQueue());
    }
    return vSlots;
}

TEST(TaskStressTest, WorkersRunEveryGameOncePerPeriodWhileGamesComeAndGo)
{
    const size_t nBaseline = PaluGetPoolUsage(nullptr);
    {
        katest::GameHost tHost;
        katest::HostCallbacks tCallbacks;
        const std::vector<int32_t> vSlots = sCreateQueues();
        // Game id -> the step it was made at.
        std::map<uint16_t, uint32_t> tBorn;
        for (int nGame = 0; nGame < STRESS_GAMES; ++nGame)
        {
            tBorn[tHost.CreateGame("stress")] = 0;
        }
        std::vector<katest::ScriptedClient> vClients;
        for (uint32_t dwClient = 1; dwClient <= STRESS_CLIENTS; ++dwClient)
        {
            vClients.emplace_back(dwClient, static_cast<uint16_t>(dwClient),
                                  std::string("Cl") + static_cast<char>('a' + dwClient));
            vClients.back().Join();
        }

        std::atomic<bool> bStop{false};
        std::vector<std::thread> vThreads;
        for (const int32_t nSlot : vSlots)
        {
            vThreads.emplace_back(
                [&bStop, nSlot]
                {
                    while (!bStop)
                    {
                        STASK* ptTask = nullptr;
                        TaskPopDueTask(nSlot, &ptTask);
                        if (ptTask != nullptr)
                        {
                            sSrvTaskProcessGame(nSlot, ptTask);
                        }
                        else
                        {
                            std::this_thread::yield();
                        }
                    }
                });
        }
        vThreads.emplace_back(
            [&]
            {
                while (!bStop)
                {
                    for (const katest::ScriptedClient& tClient : vClients)
                    {
                        tClient.Ping(GetTickCount());
                    }
                    SrvPumpNetwork();
                    std::this_thread::yield();
                }
            });
        vThreads.emplace_back(
            [&]
            {
                std::vector<uint16_t> vHistogram(9);
                while (!bStop)
                {
                    SSERVERTOTALS tTotals{};
                    SrvGetTotals(&tTotals);
                    SrvGetClientCountHistogram(vHistogram.data(), 8);
                    SrvGetGameAgeHistogram(vHistogram.data(), 8);
                    SGAMEINFO tInfo{};
                    SrvGetGameInfo(static_cast<uint16_t>(1 + tTotals.dwGames % STRESS_GAMES), &tInfo);
                    SrvSendGameMessage(1, "hello");
                    EXPECT_GE(SrvGetGameCount(), 0);
                }
            });

        // Drives the clock: every 40 ms step once each due game has run.
        std::vector<uint16_t> vChurned;
        for (uint32_t dwStep = 0;; ++dwStep)
        {
            while (!sAllTasksWaiting())
            {
                std::this_thread::yield();
            }
            if (dwStep == STRESS_FRAMES)
            {
                break;
            }
            if (dwStep % STRESS_CHURN_STEPS == 0)
            {
                // The host deletes a game it made before and makes another one.
                if (!vChurned.empty())
                {
                    SrvDeleteGame(SrvGetSlotKey(vChurned.back()));
                    tBorn.erase(vChurned.back());
                    vChurned.pop_back();
                }
                const uint16_t wGameId = tHost.CreateGame("churn");
                ASSERT_NE(wGameId, 0);
                tBorn[wGameId] = dwStep;
                vChurned.push_back(wGameId);
                continue; // the new game runs its first frame before the clock moves
            }
            Win32AdvanceClock(TASK_PERIOD_MS);
        }
        bStop = true;
        for (std::thread& tThread : vThreads)
        {
            tThread.join();
        }
        // Each game ran once when made and once per step after it.
        for (const auto& [wGameId, dwBornStep] : tBorn)
        {
            uint32_t dwExpected = 1;
            for (uint32_t dwStep = dwBornStep; dwStep < STRESS_FRAMES; ++dwStep)
            {
                dwExpected += dwStep % STRESS_CHURN_STEPS != 0;
            }
            EXPECT_EQ(sFramesOf(wGameId), dwExpected) << "game " << wGameId;
        }
        EXPECT_EQ(TaskGetTotal(), static_cast<int32_t>(tBorn.size()));
        for (const int32_t nSlot : vSlots)
        {
            EXPECT_EQ(TaskCountRunning(nSlot), 0) << "slot " << nSlot;
        }
    }
    EXPECT_EQ(PaluGetPoolUsage(nullptr), nBaseline);
}

// Games deleted and made by another thread at any moment, also while a worker
// runs them (and empty ones by the runner): no task outlives its game, none is
// lost, and every worker lets go of the tasks it took.
TEST(TaskStressTest, GamesDeletedWhileWorkersRunThem)
{
    const size_t nBaseline = PaluGetPoolUsage(nullptr);
    {
        katest::GameHost tHost;
        katest::HostCallbacks tCallbacks;
        const std::vector<int32_t> vSlots = sCreateQueues();
        std::vector<uint16_t> vGames;
        for (int nGame = 0; nGame < STRESS_GAMES / 2; ++nGame)
        {
            vGames.push_back(tHost.CreateGame("doomed"));
        }
        std::atomic<bool> bStop{false};
        std::atomic<int64_t> nRun{0};
        std::vector<std::thread> vThreads;
        for (const int32_t nSlot : vSlots)
        {
            vThreads.emplace_back(
                [&bStop, &nRun, nSlot]
                {
                    while (!bStop)
                    {
                        STASK* ptTask = nullptr;
                        TaskPopDueTask(nSlot, &ptTask);
                        if (ptTask != nullptr)
                        {
                            sSrvTaskProcessGame(nSlot, ptTask);
                            ++nRun;
                        }
                        else
                        {
                            Win32AdvanceClock(1);
                            std::this_thread::yield();
                        }
                    }
                });
        }
        for (uint32_t dwRound = 0; dwRound < STRESS_FRAMES; ++dwRound)
        {
            const size_t nVictim = (dwRound * 7919u) % vGames.size();
            SrvDeleteGame(SrvGetSlotKey(vGames[nVictim]));
            vGames[nVictim] = tHost.CreateGame("reborn");
            ASSERT_NE(vGames[nVictim], 0);
            if (dwRound % 8 == 0)
            {
                std::this_thread::yield();
            }
        }
        bStop = true;
        for (std::thread& tThread : vThreads)
        {
            tThread.join();
        }
        EXPECT_GT(nRun.load(), 0);
        int32_t nListed = 0;
        for (const int32_t nSlot : vSlots)
        {
            EXPECT_EQ(TaskCountRunning(nSlot), 0) << "slot " << nSlot;
            nListed += TaskCountListed(nSlot);
        }
        // The runner deletes empty games too as the clock moves on.
        EXPECT_EQ(TaskGetTotal(), static_cast<int32_t>(SrvGetGameCount()));
        EXPECT_EQ(nListed, TaskGetTotal());
        TaskFreeQueues();
    }
    EXPECT_EQ(PaluGetPoolUsage(nullptr), nBaseline);
}

} // namespace
