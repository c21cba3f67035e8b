// Task queues for worker threads and the task runner.
#include "KaGame/GAME/Task.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Created with the library and kept until it is unloaded.
CRITICAL_SECTION sgtBalanceLock;

// Under the balance lock (the slot pointers also under their slot's lock).
std::array<STASKQ*, TASKQSLOTS> sgptQueues{};
STASKQ* sgptBalanceFirst = nullptr; // circular, least loaded first
uint32_t sgdwQueuesCreated = 0;
int32_t sgnTotalTasks = 0;

// The tasks workers took from each slot and still hold, under the slot's lock
// (kept apart from the queues, which may be freed while workers run). A task
// whose game is freed meanwhile is marked cancelled: its worker then drops it
// without reading the record. A worker's checks use only these entries, so no
// process-wide lock is taken per task.
struct SRUNNINGTASK
{
    const STASK* ptTask;
    bool bCancelled;
};
// A slot's lock and running tasks, on cache lines of their own so that
// workers taking tasks of different slots share no memory.
struct alignas(64) STASKSLOT
{
    CRITICAL_SECTION tLock;
    std::vector<SRUNNINGTASK> vRunning;
};
std::array<STASKSLOT, TASKQSLOTS> sgtSlots;

std::atomic<bool> sgbHighResolution{false};
std::atomic<int64_t> sgnFrequency{0};

uint32_t sSlot(int32_t nSlot)
{
    return static_cast<uint32_t>(nSlot) % TASKQSLOTS;
}

STASKQ* sQueue(uint32_t dwSlot)
{
    STASKQ* ptQueue = sgptQueues[dwSlot];
    PALU_ASSERT_TEXT(ptQueue == nullptr || ptQueue->dwTaskQ < TASKQSLOTS, "ptTaskQ->dwTaskQ < TASKQSLOTS");
    return ptQueue;
}

// ---- the queue's task list, ordered by due time (wrap-safe) ----

void sUnlinkTask(STASKQ* ptQueue, STASK* ptTask)
{
    PALU_ASSERT_TEXT(ptQueue != nullptr, "ptList");
    PALU_ASSERT_TEXT(ptTask != nullptr, "ptLink");
    (ptTask->ptPrev != nullptr ? ptTask->ptPrev->ptNext : ptQueue->ptFirst) = ptTask->ptNext;
    (ptTask->ptNext != nullptr ? ptTask->ptNext->ptPrev : ptQueue->ptLast) = ptTask->ptPrev;
    ptTask->ptPrev = nullptr;
    ptTask->ptNext = nullptr;
}

void sInsertAfter(STASKQ* ptQueue, STASK* ptPrev, STASK* ptTask)
{
    PALU_ASSERT_TEXT(ptQueue != nullptr, "ptList");
    PALU_ASSERT_TEXT(ptTask != nullptr, "ptLink");
    ptTask->ptPrev = ptPrev;
    ptTask->ptNext = ptPrev != nullptr ? ptPrev->ptNext : ptQueue->ptFirst;
    (ptPrev != nullptr ? ptPrev->ptNext : ptQueue->ptFirst) = ptTask;
    (ptTask->ptNext != nullptr ? ptTask->ptNext->ptPrev : ptQueue->ptLast) = ptTask;
}

// Inserts after the last task due no later than it, walking from the end
// where the later due times are; equal due times keep their order.
void sInsertInDueOrder(STASKQ* ptQueue, STASK* ptTask)
{
    STASK* ptPrev = ptQueue->ptLast;
    while (ptPrev != nullptr && !TickReached(ptTask->dwDue, ptPrev->dwDue))
    {
        ptPrev = ptPrev->ptPrev;
    }
    sInsertAfter(ptQueue, ptPrev, ptTask);
    ptTask->eState = TASKSTATE::Queued;
}

// ---- the balance list ----

void sBalanceUnlink(STASKQ* ptQueue)
{
    if (ptQueue->ptBalanceNext == ptQueue)
    {
        sgptBalanceFirst = nullptr;
    }
    else
    {
        ptQueue->ptBalancePrev->ptBalanceNext = ptQueue->ptBalanceNext;
        ptQueue->ptBalanceNext->ptBalancePrev = ptQueue->ptBalancePrev;
        if (sgptBalanceFirst == ptQueue)
        {
            sgptBalanceFirst = ptQueue->ptBalanceNext;
        }
    }
    ptQueue->ptBalancePrev = nullptr;
    ptQueue->ptBalanceNext = nullptr;
}

// Links the queue at the end of the circular list (or at the front).
void sBalanceLink(STASKQ* ptQueue, bool bFront)
{
    if (sgptBalanceFirst == nullptr)
    {
        ptQueue->ptBalancePrev = ptQueue;
        ptQueue->ptBalanceNext = ptQueue;
        sgptBalanceFirst = ptQueue;
        return;
    }
    STASKQ* ptLast = sgptBalanceFirst->ptBalancePrev;
    ptQueue->ptBalancePrev = ptLast;
    ptQueue->ptBalanceNext = sgptBalanceFirst;
    ptLast->ptBalanceNext = ptQueue;
    sgptBalanceFirst->ptBalancePrev = ptQueue;
    if (bFront)
    {
        sgptBalanceFirst = ptQueue;
    }
}

void sBalanceMove(STASKQ* ptQueue, bool bFront)
{
    sBalanceUnlink(ptQueue);
    sBalanceLink(ptQueue, bFront);
}

// Re-links every queue from least to most loaded (after a new queue took its share).
void sBalanceSort()
{
    std::vector<STASKQ*> vQueues;
    for (STASKQ* ptQueue : sgptQueues)
    {
        if (ptQueue != nullptr)
        {
            vQueues.push_back(ptQueue);
        }
    }
    std::stable_sort(vQueues.begin(), vQueues.end(),
                     [](const STASKQ* ptA, const STASKQ* ptB) { return ptA->nTasks < ptB->nTasks; });
    sgptBalanceFirst = nullptr;
    for (STASKQ* ptQueue : vQueues)
    {
        sBalanceLink(ptQueue, false);
    }
}

// Moves the last listed task of one queue into another, in due order; false
// when the source lists none (all its tasks are running).
bool sMoveLastTask(STASKQ* ptFrom, STASKQ* ptTo)
{
    STASK* ptTask = nullptr;
    {
        const CCriticalSectionGuard tGuard(&sgtSlots[ptFrom->dwTaskQ].tLock);
        ptTask = ptFrom->ptLast;
        if (ptTask == nullptr)
        {
            return false;
        }
        sUnlinkTask(ptFrom, ptTask);
        --ptFrom->nTasks;
    }
    const CCriticalSectionGuard tGuard(&sgtSlots[ptTo->dwTaskQ].tLock);
    sInsertInDueOrder(ptTo, ptTask);
    // A task changes queues only here, under the balance lock.
    ptTask->dwTaskQ = ptTo->dwTaskQ;
    ++ptTo->nTasks;
    return true;
}

enum class RUNCHECK
{
    Live,      // the task's game lives while the slot lock is held
    Cancelled, // its game was freed: the entry is consumed, the task not read
    Unknown,   // not taken from this slot
};

// Under the slot lock. A cancelled entry is consumed first: when a freed
// game's record was reused and its task taken again, the two entries of one
// address are interchangeable, and exactly one worker goes on with the task.
RUNCHECK sCheckRunning(uint32_t dwSlot, const STASK* ptTask)
{
    std::vector<SRUNNINGTASK>& vRunning = sgtSlots[dwSlot].vRunning;
    auto itLive = vRunning.end();
    for (auto it = vRunning.begin(); it != vRunning.end(); ++it)
    {
        if (it->ptTask != ptTask)
        {
            continue;
        }
        if (it->bCancelled)
        {
            vRunning.erase(it);
            return RUNCHECK::Cancelled;
        }
        itLive = it;
    }
    return itLive != vRunning.end() ? RUNCHECK::Live : RUNCHECK::Unknown;
}

void sForgetRunning(uint32_t dwSlot, const STASK* ptTask)
{
    std::vector<SRUNNINGTASK>& vRunning = sgtSlots[dwSlot].vRunning;
    const auto it = std::find_if(vRunning.begin(), vRunning.end(),
                                 [ptTask](const SRUNNINGTASK& tRun) { return tRun.ptTask == ptTask; });
    if (it != vRunning.end())
    {
        vRunning.erase(it);
    }
}

// The game record that holds a task: a game's task lies inside it.
SGAMEDATA* sGameOfTask(STASK* ptTask)
{
    static_assert(std::is_standard_layout_v<SGAMEDATA>, "the task is found inside its game");
    return reinterpret_cast<SGAMEDATA*>(reinterpret_cast<uint8_t*>(ptTask) - offsetof(SGAMEDATA, tTask));
}

// The queue of dwSlot has lost a task (its game went): balances against the
// most loaded queue; under the balance lock.
void sAccountLostTask(uint32_t dwSlot)
{
    STASKQ* ptQueue = sQueue(dwSlot);
    if (ptQueue == nullptr)
    {
        --sgnTotalTasks;
        return;
    }
    PALU_ASSERT_TEXT(sgptBalanceFirst != nullptr, "ptTaskQTailLink");
    STASKQ* ptFullest = sgptBalanceFirst->ptBalancePrev;
    STASKQ* ptLoser = ptQueue;
    if (ptFullest != ptQueue && ptFullest->nTasks == ptQueue->nTasks + 1)
    {
        // The fullest queue hands over its last task; this queue keeps its count.
        PALU_ASSERT_TEXT(ptFullest->ptBalanceNext != nullptr, "ptTaskBalanceLink");
        if (sMoveLastTask(ptFullest, ptQueue))
        {
            ptLoser = ptFullest;
        }
    }
    --ptQueue->nTasks;
    sBalanceMove(ptLoser, true);
    --sgnTotalTasks;
}

} // namespace

void TaskRequeue(int32_t nSlot, STASK* ptTask)
{
    const uint32_t dwSlot = sSlot(nSlot);
    const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
    if (sCheckRunning(dwSlot, ptTask) != RUNCHECK::Live)
    {
        return;
    }
    sForgetRunning(dwSlot, ptTask);
    STASKQ* ptQueue = sQueue(dwSlot);
    if (ptQueue == nullptr)
    {
        ptTask->eState = TASKSTATE::Idle;
        return;
    }
    ptTask->dwDue += TASK_PERIOD_MS;
    sInsertInDueOrder(ptQueue, ptTask);
}

namespace
{

// Whether the game's input timed out (seconds of the input clock).
bool sInputTimedOut(const SGAMEDATA* ptGame)
{
    return ptGame->dwLastInputTime == TASK_INPUT_EXPIRED ||
           TickElapsed(PaluGetTime(), ptGame->dwLastInputTime) > TASK_INPUT_TIMEOUT;
}

void sEndAllClients(SGAMEDATA* ptGame)
{
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;)
    {
        SCLIENT* ptNext = ClientGetNext(ptClient);
        const uint32_t dwClientId = ClientGetId(ptClient);
        SCmdSendConnectionEnd(dwClientId);
        SCmdSendGameExitDirect(dwClientId);
        ClientRemoveFromGame(ptGame, dwClientId, 0);
        ptClient = ptNext;
    }
}

} // namespace

uint32_t TaskNow()
{
    if (sgbHighResolution.load())
    {
        LARGE_INTEGER tCounter{};
        QueryPerformanceCounter(&tCounter);
        return static_cast<uint32_t>(tCounter.QuadPart * 1000 / sgnFrequency.load());
    }
    return GetTickCount();
}

BOOL TaskInitTimer()
{
    LARGE_INTEGER tFrequency{};
    const bool bHigh = QueryPerformanceFrequency(&tFrequency) != 0 && tFrequency.QuadPart > 0;
    sgnFrequency = bHigh ? tFrequency.QuadPart : 0;
    sgbHighResolution = bHigh;
    return bHigh ? 1 : 0;
}

void TaskFreeQueues()
{
    const CCriticalSectionGuard tBalance(&sgtBalanceLock);
    for (uint32_t dwSlot = 0; dwSlot < TASKQSLOTS; ++dwSlot)
    {
        const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
        STASKQ* ptQueue = sgptQueues[dwSlot];
        if (ptQueue == nullptr)
        {
            continue;
        }
        while (ptQueue->ptFirst != nullptr)
        {
            STASK* ptTask = ptQueue->ptFirst;
            sUnlinkTask(ptQueue, ptTask);
            ptTask->eState = TASKSTATE::Idle;
        }
        sBalanceUnlink(ptQueue);
        sgptQueues[dwSlot] = nullptr;
        PaluFreeMemory(ptQueue, __FILE__, __LINE__);
    }
    sgdwQueuesCreated = 0;
    sgnTotalTasks = 0;
}

int32_t TaskCreateQueue()
{
    const CCriticalSectionGuard tBalance(&sgtBalanceLock);
    const uint32_t dwSlot = sgdwQueuesCreated % TASKQSLOTS;
    ++sgdwQueuesCreated;
    {
        const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
        if (sgptQueues[dwSlot] != nullptr)
        {
            return static_cast<int32_t>(dwSlot);
        }
        auto* ptQueue = static_cast<STASKQ*>(PaluAllocMemory(sizeof(STASKQ), __FILE__, __LINE__));
        PALU_ASSERT(ptQueue != nullptr);
        ptQueue->dwTaskQ = dwSlot;
        sgptQueues[dwSlot] = ptQueue;
    }
    STASKQ* ptNew = sgptQueues[dwSlot];
    // Takes tasks from the ends of the fullest queues until every count is within one.
    for (;;)
    {
        STASKQ* ptFullest = nullptr;
        for (STASKQ* ptQueue : sgptQueues)
        {
            if (ptQueue != nullptr && ptQueue != ptNew && ptQueue->ptLast != nullptr &&
                (ptFullest == nullptr || ptQueue->nTasks > ptFullest->nTasks))
            {
                ptFullest = ptQueue;
            }
        }
        if (ptFullest == nullptr || ptFullest->nTasks <= ptNew->nTasks + 1 ||
            !sMoveLastTask(ptFullest, ptNew))
        {
            break;
        }
    }
    sBalanceSort();
    // A new queue starts the balance list when it ties with the least loaded.
    if (sgptBalanceFirst != ptNew && sgptBalanceFirst->nTasks == ptNew->nTasks)
    {
        sBalanceMove(ptNew, true);
    }
    return static_cast<int32_t>(dwSlot);
}

BOOL TaskAddGame(STASK* ptTask, int32_t eType, uint32_t dwGameKey)
{
    const CCriticalSectionGuard tBalance(&sgtBalanceLock);
    TASKSTATE eState = TASKSTATE::Idle;
    {
        // Workers change the state under the lock of the task's queue.
        const CCriticalSectionGuard tGuard(&sgtSlots[ptTask->dwTaskQ % TASKQSLOTS].tLock);
        eState = ptTask->eState;
    }
    if (eState != TASKSTATE::Idle)
    {
        PaluAssertWarn("ptTask is already queued", __FILE__, __LINE__);
        return 0;
    }
    if (sgptBalanceFirst == nullptr)
    {
        return 0;
    }
    ptTask->dwDue = TaskNow();
    ptTask->eType = eType;
    ptTask->dwGameKey = dwGameKey;
    STASKQ* ptQueue = sgptBalanceFirst;
    {
        const CCriticalSectionGuard tGuard(&sgtSlots[ptQueue->dwTaskQ].tLock);
        sInsertAfter(ptQueue, nullptr, ptTask);
        ptTask->eState = TASKSTATE::Queued;
        ptTask->dwTaskQ = ptQueue->dwTaskQ;
        ++ptQueue->nTasks;
    }
    ++sgnTotalTasks;
    sBalanceMove(ptQueue, false);
    return 1;
}

int32_t TaskPopDueTask(int32_t nSlot, STASK** pptTask)
{
    *pptTask = nullptr;
    const uint32_t dwSlot = sSlot(nSlot);
    const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
    STASKQ* ptQueue = sQueue(dwSlot);
    if (ptQueue == nullptr || ptQueue->ptFirst == nullptr)
    {
        return TASK_WAIT_NONE_MS;
    }
    STASK* ptTask = ptQueue->ptFirst;
    const auto nWait = static_cast<int32_t>(TickElapsed(ptTask->dwDue, TaskNow()));
    if (nWait <= 0)
    {
        sUnlinkTask(ptQueue, ptTask);
        ptTask->eState = TASKSTATE::Running;
        sgtSlots[dwSlot].vRunning.push_back({ptTask, false});
        *pptTask = ptTask;
    }
    return nWait;
}

int32_t TaskGetWaitTime(int32_t nSlot)
{
    const uint32_t dwSlot = sSlot(nSlot);
    const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
    STASKQ* ptQueue = sQueue(dwSlot);
    if (ptQueue == nullptr || ptQueue->ptFirst == nullptr)
    {
        return TASK_WAIT_NONE_MS;
    }
    return static_cast<int32_t>(TickElapsed(ptQueue->ptFirst->dwDue, TaskNow()));
}

void sSrvTaskProcessGame(int32_t nSlot, STASK* ptTask)
{
    PALU_ASSERT_TEXT(ptTask != nullptr, "ptTask");
    const uint32_t dwSlot = sSlot(nSlot);
    uint32_t dwKey = 0;
    SGAMEDATA* ptGame = nullptr;
    {
        const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
        const RUNCHECK eCheck = sCheckRunning(dwSlot, ptTask);
        if (eCheck != RUNCHECK::Live)
        {
            if (eCheck == RUNCHECK::Unknown)
            {
                PaluAssertWarn("ptTask was not taken from this queue", __FILE__, __LINE__);
            }
            return;
        }
        PALU_ASSERT_TEXT(ptTask->eType == TASK_PROCESSGAME, "ptTask->eType == TASK_PROCESSGAME");
        dwKey = ptTask->dwGameKey;
        // Freeing the game needs this slot's lock to cancel the task, so the
        // record lives here: try its lock without searching the game table.
        // A busy game (a client command, a deletion) takes the keyed lookup.
        SGAMEDATA* ptOwner = sGameOfTask(ptTask);
        if (ptOwner->dwGameKey == dwKey && ptOwner->_ptLock != nullptr &&
            TryEnterCriticalSection(ptOwner->_ptLock) != 0)
        {
            ptGame = ptOwner;
        }
    }
    if (ptGame == nullptr)
    {
        ptGame = SrvLockGameByKey(dwKey);
    }
    if (ptGame == nullptr)
    {
        // The game went: its task is cancelled, or was never this key's.
        const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
        if (sCheckRunning(dwSlot, ptTask) == RUNCHECK::Live)
        {
            sForgetRunning(dwSlot, ptTask);
        }
        return;
    }
    // The commands that came since the last frame, in arrival order, on this thread.
    SrvDispatchInbox(ptGame);
    SrvProcessGameFrame(ptGame);
    SrvSendGameMsgs(ptGame, 0);
    bool bDelete = false;
    if (sInputTimedOut(ptGame))
    {
        sEndAllClients(ptGame);
        SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  Deleting game from sSrvTaskProcessGame(), I/O timeout");
        bDelete = true;
    }
    else if (SrvEmptyGameDue(ptGame, GetTickCount()))
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  Deleting game from sSrvTaskProcessGame(), empty game");
        bDelete = true;
    }
    SrvUnlockGame(ptGame);
    if (!bDelete)
    {
        TaskRequeue(nSlot, ptTask);
        return;
    }
    // Freeing the game takes its task out of the queues, balances them and
    // cancels this worker's entry, which is consumed here.
    SrvDeleteGame(dwKey);
    const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
    if (sCheckRunning(dwSlot, ptTask) == RUNCHECK::Live)
    {
        sForgetRunning(dwSlot, ptTask);
    }
}

void TaskRemoveGame(STASK* ptTask)
{
    const CCriticalSectionGuard tBalance(&sgtBalanceLock);
    // The task's queue changes only under the balance lock; whether it is
    // listed or taken changes under its queue's lock (pop and requeue).
    const uint32_t dwSlot = ptTask->dwTaskQ % TASKQSLOTS;
    {
        const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
        const TASKSTATE eState = ptTask->eState;
        if (eState == TASKSTATE::Idle)
        {
            return;
        }
        if (eState == TASKSTATE::Queued)
        {
            STASKQ* ptQueue = sQueue(dwSlot);
            PALU_ASSERT_TEXT(ptQueue != nullptr, "ptList");
            sUnlinkTask(ptQueue, ptTask);
        }
        else
        {
            for (SRUNNINGTASK& tRun : sgtSlots[dwSlot].vRunning)
            {
                if (tRun.ptTask == ptTask && !tRun.bCancelled)
                {
                    tRun.bCancelled = true;
                    break;
                }
            }
        }
        ptTask->eState = TASKSTATE::Idle;
    }
    sAccountLostTask(dwSlot);
}

bool TaskIsScheduled(const STASK* ptTask)
{
    // The task's queue changes only under the balance lock, its state under
    // that queue's lock.
    const CCriticalSectionGuard tBalance(&sgtBalanceLock);
    const CCriticalSectionGuard tGuard(&sgtSlots[ptTask->dwTaskQ % TASKQSLOTS].tLock);
    return ptTask->eState != TASKSTATE::Idle;
}

int32_t TaskGetQueueCount(int32_t nSlot)
{
    const CCriticalSectionGuard tBalance(&sgtBalanceLock);
    const STASKQ* ptQueue = sQueue(sSlot(nSlot));
    return ptQueue != nullptr ? ptQueue->nTasks : -1;
}

int32_t TaskGetTotal()
{
    const CCriticalSectionGuard tBalance(&sgtBalanceLock);
    return sgnTotalTasks;
}

int32_t TaskCountListed(int32_t nSlot)
{
    const uint32_t dwSlot = sSlot(nSlot);
    const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
    const STASKQ* ptQueue = sQueue(dwSlot);
    int32_t nListed = 0;
    for (const STASK* ptTask = ptQueue != nullptr ? ptQueue->ptFirst : nullptr; ptTask != nullptr;
         ptTask = ptTask->ptNext)
    {
        ++nListed;
    }
    return nListed;
}

int32_t TaskCountRunning(int32_t nSlot)
{
    const uint32_t dwSlot = sSlot(nSlot);
    const CCriticalSectionGuard tGuard(&sgtSlots[dwSlot].tLock);
    return static_cast<int32_t>(sgtSlots[dwSlot].vRunning.size());
}
