// Task queues: adding without queues, shared slots, balancing as games end,
// due times (also across the clock's wrap), refused second adds, games
// deleted while their tasks are queued, and the task runner's deletions.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/GAME/Task.h"
#include "Platform/KaNet/KaNet.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

// Each test plays the worker by hand on its own thread. It makes queues with TaskCreateQueue and
// games through the host, takes a due task with TaskPopDueTask and hands it to
// sSrvTaskProcessGame, which runs the game and puts the task back with a new due time. The checks
// compare separate views that must agree: the tasks listed in a queue, the queue's own count and
// the total. Queues outlive the call that makes them, so they are freed after every test.
class TaskTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the queues go while the host still
    // exists, and the next test starts with no slot in use.
    void TearDown() override { TaskFreeQueues(); }

    // The task of a game (the game stays unlocked).
    static STASK* Task(uint16_t wGameId)
    {
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
        EXPECT_NE(ptGame, nullptr);
        // The task is a member of the game, so the pointer is good only while that game lives. A
        // failed EXPECT does not stop the function, hence the null checks around it.
        STASK* ptTask = ptGame != nullptr ? &ptGame->tTask : nullptr;
        if (ptGame != nullptr)
        {
            SrvUnlockGame(ptGame);
        }
        return ptTask;
    }

    // The slot whose queue lists the game's task, -1 for none.
    static int32_t SlotOf(uint16_t wGameId)
    {
        const STASK* ptTask = Task(wGameId);
        // A task taken by a worker is no longer Queued, so it gives -1 even though its game still
        // exists.
        return ptTask->eState == TASKSTATE::Queued ? static_cast<int32_t>(ptTask->dwTaskQ) : -1;
    }

    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks; // the server's log lines reach the Palu log
};

TEST_F(TaskTest, WithoutQueuesAGameIsDrivenByTheFrameDriver)
{
    const uint16_t wGameId = m_tHost.CreateGame("plain");
    STASK tTask{};
    // With no queue to join, the add answers 0 and the game's own task stays Idle; a host step of
    // one period then has to bring the game to frame 1.
    EXPECT_EQ(TaskAddGame(&tTask, TASK_PROCESSGAME, 7), 0);
    EXPECT_EQ(Task(wGameId)->eState, TASKSTATE::Idle);
    m_tHost.Step(SrvGetFramePeriod());
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    EXPECT_EQ(ptGame->dwFrame, 1u);
    SrvUnlockGame(ptGame);
    STASK* ptTask = nullptr;
    EXPECT_EQ(TaskPopDueTask(0, &ptTask), TASK_WAIT_NONE_MS);
    EXPECT_EQ(ptTask, nullptr);
}

TEST_F(TaskTest, The33rdQueueSharesSlot0)
{
    std::set<int32_t> tSlots;
    for (int nQueue = 0; nQueue < TASKQSLOTS; ++nQueue)
    {
        tSlots.insert(TaskCreateQueue());
    }
    // A set drops duplicates, so this size is reached only if every call so far answered a
    // different slot. The next two calls start over at slots 0 and 1.
    EXPECT_EQ(tSlots.size(), static_cast<size_t>(TASKQSLOTS));
    EXPECT_EQ(TaskCreateQueue(), 0);
    EXPECT_EQ(TaskCreateQueue(), 1);
}

TEST_F(TaskTest, AGameOfTheSmallerQueueEndsAndATaskMovesOver)
{
    const int32_t nFirst = TaskCreateQueue();
    const int32_t nSecond = TaskCreateQueue();
    std::vector<uint16_t> vGames;
    for (int nGame = 0; nGame < 3; ++nGame)
    {
        vGames.push_back(m_tHost.CreateGame("spread"));
    }
    const int32_t nCountA = TaskGetQueueCount(nFirst);
    const int32_t nCountB = TaskGetQueueCount(nSecond);
    // Three games over two queues split 2 and 1. Which queue gets the second game is left open, so
    // the test sorts them into smaller and larger.
    EXPECT_EQ(std::min(nCountA, nCountB), 1);
    EXPECT_EQ(std::max(nCountA, nCountB), 2);
    const int32_t nSmaller = nCountA < nCountB ? nFirst : nSecond;
    const int32_t nLarger = nCountA < nCountB ? nSecond : nFirst;
    uint16_t wAlone = 0;
    for (const uint16_t wGameId : vGames)
    {
        // Keeps the id found so far unless this game is in the smaller queue, which holds exactly
        // one; 0 remains if none matched.
        wAlone = SlotOf(wGameId) == nSmaller ? wGameId : wAlone;
    }
    ASSERT_NE(wAlone, 0);
    // The deletion takes the queues from 1 and 2 to 0 and 2, and balancing then makes them 1 and
    // 1. Count and list are both checked, since a move has to change them together.
    SrvDeleteGame(SrvGetSlotKey(wAlone));
    EXPECT_EQ(TaskGetQueueCount(nSmaller), 1);
    EXPECT_EQ(TaskGetQueueCount(nLarger), 1);
    EXPECT_EQ(TaskCountListed(nSmaller), 1) << "a task of the larger queue moved over";
    EXPECT_EQ(TaskCountListed(nLarger), 1);
    EXPECT_EQ(TaskGetTotal(), 2);
}

TEST_F(TaskTest, ANewQueueTakesItsShareFromTheFullest)
{
    TaskCreateQueue();
    for (int nGame = 0; nGame < 7; ++nGame)
    {
        m_tHost.CreateGame("share");
    }
    const int32_t nNew = TaskCreateQueue();
    // Seven tasks over two queues give the new one 7 / 2 = 3, rounded down, and leave 4 in slot 0.
    EXPECT_EQ(TaskGetQueueCount(nNew), 3);
    EXPECT_EQ(TaskCountListed(nNew), 3);
    EXPECT_EQ(TaskGetQueueCount(0), 4);
    EXPECT_EQ(TaskCountListed(0), 4);
}

TEST_F(TaskTest, PoppingTasksDueNowLaterOrNever)
{
    const int32_t nSlot = TaskCreateQueue();
    STASK* ptTask = nullptr;
    EXPECT_EQ(TaskPopDueTask(nSlot, &ptTask), TASK_WAIT_NONE_MS) << "empty queue";
    EXPECT_EQ(TaskPopDueTask(nSlot + 5, &ptTask), TASK_WAIT_NONE_MS) << "missing queue";
    EXPECT_EQ(TaskGetWaitTime(nSlot), TASK_WAIT_NONE_MS);
    const uint16_t wGameId = m_tHost.CreateGame("due");
    EXPECT_EQ(TaskPopDueTask(nSlot + TASKQSLOTS, &ptTask), 0) << "slots are taken modulo 32";
    ASSERT_EQ(ptTask, Task(wGameId));
    sSrvTaskProcessGame(nSlot, ptTask);
    Win32AdvanceClock(15);
    // The run made the task due 40 ms later; 15 ms have passed, so 25 remain.
    EXPECT_EQ(TaskGetWaitTime(nSlot), 25);
    // ptTask still holds the task popped earlier, so the null below shows that a pop with nothing
    // due clears it.
    EXPECT_EQ(TaskPopDueTask(nSlot, &ptTask), 25);
    EXPECT_EQ(ptTask, nullptr);
}

// Tasks due just before and just after the 32-bit clock wraps stay in due order.
TEST_F(TaskTest, DueTimesAcrossTheWrapKeepTheirOrder)
{
    // One period is 0x28 ms: 0xFFFFFFE0 + 0x28 wraps to 0x00000008, and 0xFFFFFFF0 + 0x28 to
    // 0x00000018.
    Win32SetClock(0xFFFFFFE0u);
    const int32_t nSlot = TaskCreateQueue();
    const uint16_t wEarly = m_tHost.CreateGame("early");
    STASK* ptTask = nullptr;
    ASSERT_EQ(TaskPopDueTask(nSlot, &ptTask), 0);
    sSrvTaskProcessGame(nSlot, ptTask); // due again at 0x00000008
    Win32SetClock(0xFFFFFFF0u);
    const uint16_t wLate = m_tHost.CreateGame("late"); // due at once, first in the list
    // As plain unsigned numbers 0x00000008 lies below the clock's 0xFFFFFFF0, so the early task
    // would look overdue here. It must count as 0x18 ms ahead.
    ASSERT_EQ(TaskPopDueTask(nSlot, &ptTask), 0);
    EXPECT_EQ(ptTask, Task(wLate));
    sSrvTaskProcessGame(nSlot, ptTask); // due again at 0x00000018, after the other
    Win32SetClock(0x00000008u);
    ASSERT_EQ(TaskPopDueTask(nSlot, &ptTask), 0);
    EXPECT_EQ(ptTask, Task(wEarly));
    sSrvTaskProcessGame(nSlot, ptTask);
    // The early task has just moved on to 0x00000030, so the late one at 0x00000018 is next, 0x10
    // ms away.
    EXPECT_EQ(TaskPopDueTask(nSlot, &ptTask), 0x10);
    Win32SetClock(0x00000018u);
    ASSERT_EQ(TaskPopDueTask(nSlot, &ptTask), 0);
    EXPECT_EQ(ptTask, Task(wLate));
    sSrvTaskProcessGame(nSlot, ptTask);
}

TEST_F(TaskTest, ASecondAddOfAQueuedTaskIsRefused)
{
    const int32_t nSlot = TaskCreateQueue();
    const uint16_t wGameId = m_tHost.CreateGame("twice");
    STASK* ptTask = Task(wGameId);
    // Listing a task twice would make one game count as two, so the add answers 0 and list, count
    // and total stay at 1.
    EXPECT_EQ(TaskAddGame(ptTask, TASK_PROCESSGAME, SrvGetSlotKey(wGameId)), 0);
    EXPECT_EQ(TaskCountListed(nSlot), 1);
    EXPECT_EQ(TaskGetQueueCount(nSlot), 1);
    EXPECT_EQ(TaskGetTotal(), 1);
    STASK* ptPopped = nullptr;
    ASSERT_EQ(TaskPopDueTask(nSlot, &ptPopped), 0);
    EXPECT_EQ(TaskAddGame(ptPopped, TASK_PROCESSGAME, SrvGetSlotKey(wGameId)), 0) << "running";
    // The refused add must not leave a second entry either: after the run the task is listed once.
    sSrvTaskProcessGame(nSlot, ptPopped);
    EXPECT_EQ(TaskCountListed(nSlot), 1);
}

// The send step, or a host that also drives games itself, deletes a game whose
// task is queued or taken by a worker: no queue keeps its task.
TEST_F(TaskTest, AGameDeletedElsewhereLeavesNoTaskBehind)
{
    const int32_t nSlot = TaskCreateQueue();
    const uint16_t wQueued = m_tHost.CreateGame("queued");
    const uint16_t wRunning = m_tHost.CreateGame("running");
    for (const uint16_t wGameId : {wQueued, wRunning})
    {
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
        ptGame->dwFrame = EMPTY_GAME_EARLY_FIRST + 1; // empty inside the early window
        SrvUnlockGame(ptGame);
    }
    STASK* ptTask = nullptr;
    ASSERT_EQ(TaskPopDueTask(nSlot, &ptTask), 0);
    // Both games are due at once and the one made last is popped first, which leaves wQueued in
    // the list.
    ASSERT_EQ(ptTask, Task(wRunning));
    SrvSendAllMsgs(1, 0);
    EXPECT_EQ(SrvGetSlotKey(wQueued), 0u);
    EXPECT_EQ(SrvGetSlotKey(wRunning), 0u);
    EXPECT_EQ(TaskCountListed(nSlot), 0);
    EXPECT_EQ(TaskGetQueueCount(nSlot), 0);
    EXPECT_EQ(TaskGetTotal(), 0);
    // The worker that took the task finds it dropped and touches nothing.
    sSrvTaskProcessGame(nSlot, ptTask);
    EXPECT_EQ(TaskPopDueTask(nSlot, &ptTask), TASK_WAIT_NONE_MS);
}

// One run of the task runner: how long the input has been silent, whether the game has a client,
// and whether the game must be gone afterwards. A null szLine skips the log check.
struct SRUNNERCASE
{
    const char* szCase;
    uint32_t dwSilentSeconds;
    bool bClient;
    bool bDeleted;
    const char* szLine;
};

// Input time-outs and empty games deleted by the task runner.
TEST_F(TaskTest, TheRunnerDeletesSilentAndEmptyGames)
{
    // The first two rows differ by one second, which fixes the limit itself as still allowed. The
    // last has no silence, so only its emptiness can end the game.
    const SRUNNERCASE tCases[] = {
        {"silent at the limit", TASK_INPUT_TIMEOUT, true, false, nullptr},
        {"silent past the limit", TASK_INPUT_TIMEOUT + 1, true, true,
         "[SERVER]  Deleting game from sSrvTaskProcessGame(), I/O timeout"},
        {"empty in the early window", 0, false, true,
         "[SERVER]  Deleting game from sSrvTaskProcessGame(), empty game"},
    };
    uint32_t dwClientId = 40;
    for (const SRUNNERCASE& tCase : tCases)
    {
        const int32_t nSlot = TaskCreateQueue();
        const uint16_t wGameId = m_tHost.CreateGame("runner");
        // A fresh id for each case keeps one client's messages and id state out of the next case.
        ++dwClientId;
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
        if (tCase.bClient)
        {
            ClientAddToGame(ptGame, dwClientId, 0, "Silent", "", 0, 0);
            KaNetSetClientGameKey(dwClientId, ptGame->dwGameKey);
        }
        else
        {
            ptGame->dwFrame = EMPTY_GAME_EARLY_FIRST + 1;
        }
        // The input clock counts seconds.
        ptGame->dwLastInputTime = PaluGetTime() - tCase.dwSilentSeconds;
        SrvUnlockGame(ptGame);
        katest::LogCapture tLog;
        STASK* ptTask = nullptr;
        // A due task answers 0 or less, so one that is already late passes too.
        ASSERT_LE(TaskPopDueTask(nSlot, &ptTask), 0) << tCase.szCase;
        sSrvTaskProcessGame(nSlot, ptTask);
        EXPECT_EQ(SrvGetSlotKey(wGameId) == 0, tCase.bDeleted) << tCase.szCase;
        if (tCase.szLine != nullptr)
        {
            EXPECT_EQ(tLog.Count(tCase.szLine), 1u) << tCase.szCase;
        }
        if (tCase.bClient && tCase.bDeleted)
        {
            const std::vector<katest::Bytes> vSystem = katest::TakeSystemMessages(dwClientId);
            ASSERT_FALSE(vSystem.empty()) << tCase.szCase;
            // Only the last message is compared, as others may have been sent to the client before
            // it.
            EXPECT_EQ(vSystem.back(), katest::Bytes{0xAF});
            const katest::Bytes vGame = katest::TakeGameBytes(dwClientId);
            ASSERT_FALSE(vGame.empty());
            EXPECT_EQ(vGame.back(), 0x06);
            EXPECT_TRUE(ClientIsIdFree(dwClientId, nullptr));
        }
        EXPECT_EQ(TaskGetTotal(), tCase.bDeleted ? 0 : 1) << tCase.szCase;
        if (!tCase.bDeleted)
        {
            // The surviving game has to go before the next case, which expects a total of exactly
            // 0 or 1 from its own game.
            SrvDeleteGame(SrvGetSlotKey(wGameId));
        }
        TaskFreeQueues();
    }
}

} // namespace
