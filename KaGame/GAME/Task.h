#pragma once
// Task queues for worker threads: each worker attaches to one of 32 queues,
// takes the due task of a game, runs one frame and the send step of that game
// and puts the task back 40 ms later. New games go to the least loaded queue;
// a balance list keeps the queues' task counts within one of each other.
//
// Locks: the balance lock, then one queue lock. Code that holds either never
// waits for the game table or a game lock, so both may be taken while a game
// lock is held (a game's task is queued as the game is made and taken out as
// it is freed); the task runner itself unlocks its game before it requeues.
// The runner only tries its game's lock while it holds its queue lock, and
// otherwise takes no process-wide lock per task: a game's task lies inside the
// game's record, which cannot be freed while the queue lock is held without
// cancelling the task first.
#include <cstdint>

#include "Platform/Win32/Win32.h"

constexpr int TASKQSLOTS = 32;
constexpr int32_t TASK_PROCESSGAME = 0;
constexpr int32_t TASK_WAIT_NONE_MS = 100;
constexpr uint32_t TASK_PERIOD_MS = 40;
// The input clock's limit: seconds without a client command before a game goes.
constexpr uint32_t TASK_INPUT_TIMEOUT = 1800;
// A last input time of 1 marks a game whose input timed out at once.
constexpr uint32_t TASK_INPUT_EXPIRED = 1;

// Where a task is: on no list, on its queue's list, or taken by a worker.
enum class TASKSTATE : int32_t
{
    Idle = 0,
    Queued,
    Running,
};

// One game's task (inside SGAMEDATA, zero-filled: idle).
struct STASK
{
    uint32_t dwDue; // milliseconds of the task clock
    int32_t eType;
    uint32_t dwGameKey;
    STASK* ptPrev;
    STASK* ptNext;
    TASKSTATE eState;
    uint32_t dwTaskQ; // the queue that counts the task while it is queued or running
};

// One queue (general heap); its list is ordered by due time.
struct STASKQ
{
    uint32_t dwTaskQ;
    int32_t nTasks;
    STASK* ptFirst;
    STASK* ptLast;
    STASKQ* ptBalancePrev;
    STASKQ* ptBalanceNext;
};

BOOL TaskInitTimer();
// Frees every queue; the tasks stay in their games, on no list.
void TaskFreeQueues();
// The slot the calling worker uses (the 33rd call shares slot 0).
int32_t TaskCreateQueue();
// Queues a game's task, due at once: 1; 0 without queues or when the task is
// already queued or running (a second add would corrupt the lists).
BOOL TaskAddGame(STASK* ptTask, int32_t eType, uint32_t dwGameKey);
// Milliseconds until the first task is due; <= 0 when it was taken into
// *pptTask; 100 for an empty or missing queue.
int32_t TaskPopDueTask(int32_t nSlot, STASK** pptTask);
int32_t TaskGetWaitTime(int32_t nSlot);
// Dispatches the client commands queued for the task's game, runs one frame
// and the send step of the game, then requeues the task
// or deletes the game. nSlot is the slot the task was popped from: a task not
// taken from it is reported and left alone.
void sSrvTaskProcessGame(int32_t nSlot, STASK* ptTask);

// Whether the task is on a queue or taken by a worker: its game is run by the
// task queues. Takes the balance lock and a queue lock (never a game's).
bool TaskIsScheduled(const STASK* ptTask);

// Puts a task popped from nSlot back on its queue 40 ms later (dropped when its
// game went meanwhile or its queue is gone).
void TaskRequeue(int32_t nSlot, STASK* ptTask);

// Takes a game's task out of the queues as the game is freed: a queued task is
// unlinked, a running one is marked so that its worker drops it, and the
// queues are balanced again.
void TaskRemoveGame(STASK* ptTask);

// Figures for monitoring and tests: a queue's task count (-1 without the
// queue), the total, and the tasks on a queue's list in due order.
int32_t TaskGetQueueCount(int32_t nSlot);
int32_t TaskGetTotal();
int32_t TaskCountListed(int32_t nSlot);
// Tasks popped from a slot and not yet requeued or dropped by their workers.
int32_t TaskCountRunning(int32_t nSlot);
// The task clock in milliseconds.
uint32_t TaskNow();
