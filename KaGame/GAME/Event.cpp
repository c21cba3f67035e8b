// The event wheel: adding, removing and running the events of a game.
#include "KaGame/GAME/Event.h"

#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/MISSILES/MissileServices.h"

namespace
{

// Schedules events for a game's units and runs the ones due each frame. A timed event goes on a
// slot list picked by its class and its due frame modulo EVENT_SLOTS, an untimed one on its
// class's own list; an event with a unit also hangs on that unit's list, so it can be found from
// either side. Records come zeroed from a pool of blocks and return to it on release.
// EventProcessEvents walks the lists through ptRunCursor, which a release moves on when it takes
// away the event due next, so handlers may add and remove events while a list runs.
// EventAllocQueue must come first: without a queue, adding and running do nothing.
constexpr int EVENT_CLASS_PLAYER = 0;
constexpr int EVENT_CLASS_MONSTER = 1;
// Class numbers are not unit types: the table below maps type 2 to object class 3 and type 3 to
// missile class 2. They index sgcClassHandlers and the queue's list heads, so the handlers must
// stay in this order.
constexpr int EVENT_CLASS_MISSILE = 2;
constexpr int EVENT_CLASS_OBJECT = 3;
constexpr int EVENT_CLASS_ITEM = 4;
constexpr int EVENT_CLASS_NONE = -1;

// Event class by unit type; index NUM_UNITTYPE is an event without a unit.
constexpr std::array<int, NUM_UNITTYPE + 1> sgcEventClassOfType = {
    EVENT_CLASS_PLAYER, EVENT_CLASS_MONSTER, EVENT_CLASS_OBJECT, EVENT_CLASS_MISSILE,
    EVENT_CLASS_ITEM,   EVENT_CLASS_NONE,    EVENT_CLASS_PLAYER,
};

// The class handlers, by event class.
// Missiles, objects and items take the kind alone.
constexpr std::array<PFNEVENTCALLBACK, EVENT_CLASSES> sgcClassHandlers = {
    &PlayerDoEvent,
    &MonModeRunEvent,
    [](SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t, int32_t)
    { MissModeDoFrame(ptGame, hUnit, eKind); },
    [](SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t, int32_t)
    { ObjModeRunEvent(ptGame, hUnit, eKind); },
    [](SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t, int32_t)
    { ITEMSFireEvent(ptGame, hUnit, eKind); },
};

// Classes in the order the wheel runs them.
constexpr std::array<int, EVENT_CLASSES> sgcRunOrder = {
    EVENT_CLASS_MISSILE, EVENT_CLASS_PLAYER, EVENT_CLASS_MONSTER, EVENT_CLASS_OBJECT, EVENT_CLASS_ITEM,
};

// A block with no record handed out yet; its chunks come as it fills.
SEVENTBLOCK* sAllocBlock(SGAMEDATA* ptGame)
{
    // Relies on the pool's zero fill: nIssued 0, no chunks and an empty free list.
    auto* ptBlock = static_cast<SEVENTBLOCK*>(SrvAllocGameMemory(ptGame, sizeof(SEVENTBLOCK), __LINE__));
    PALU_ASSERT(ptBlock != nullptr);
    return ptBlock;
}

// Hands out the block's next never-used record (the pool gives zero-filled
// chunks); null when all 600 were handed out.
SEVENT* sIssueRecord(SGAMEDATA* ptGame, SEVENTBLOCK* ptBlock)
{
    if (ptBlock->nIssued >= EVENT_BLOCK_RECORDS)
    {
        return nullptr;
    }
    // When nIssued reaches EVENT_CHUNK_RECORDS, the next record is number 0 of chunk 1, and that
    // chunk is allocated at this moment.
    const int nChunk = ptBlock->nIssued / EVENT_CHUNK_RECORDS;
    if (ptBlock->ptChunks[nChunk] == nullptr)
    {
        ptBlock->ptChunks[nChunk] =
            static_cast<SEVENT*>(SrvAllocGameMemory(ptGame, sizeof(SEVENT) * EVENT_CHUNK_RECORDS, __LINE__));
        PALU_ASSERT(ptBlock->ptChunks[nChunk] != nullptr);
    }
    SEVENT* ptEvent = &ptBlock->ptChunks[nChunk][ptBlock->nIssued % EVENT_CHUNK_RECORDS];
    ++ptBlock->nIssued;
    return ptEvent;
}

// Released records are used before untouched ones. The record is cleared on the way out, which
// drops its free flag and its old links.
SEVENT* sTakeFromBlock(SGAMEDATA* ptGame, SEVENTBLOCK* ptBlock)
{
    SEVENT* ptEvent = ptBlock->ptFreeFirst;
    if (ptEvent != nullptr)
    {
        ptBlock->ptFreeFirst = ptEvent->ptNext;
    }
    else
    {
        ptEvent = sIssueRecord(ptGame, ptBlock);
    }
    if (ptEvent != nullptr)
    {
        *ptEvent = {};
    }
    return ptEvent;
}

// Released records go to the first block's free list whichever block they came from, so the search
// usually ends there. It reads ptFirstBlock unchecked: a queue must have a first block from the
// start.
SEVENT* sTakeFreeEvent(SGAMEDATA* ptGame)
{
    SEVENTQUEUE* ptQueue = ptGame->ptEventQueue;
    for (SEVENTBLOCK* ptBlock = ptQueue->ptFirstBlock; ptBlock != nullptr; ptBlock = ptBlock->ptNextBlock)
    {
        SEVENT* ptEvent = sTakeFromBlock(ptGame, ptBlock);
        if (ptEvent != nullptr)
        {
            return ptEvent;
        }
    }
    SEVENTBLOCK* ptBlock = sAllocBlock(ptGame);
    // The new block goes in second place, so ptFirstBlock, which holds the shared free list, stays
    // the same.
    ptBlock->ptNextBlock = ptQueue->ptFirstBlock->ptNextBlock;
    ptQueue->ptFirstBlock->ptNextBlock = ptBlock;
    SEVENT* ptEvent = sTakeFromBlock(ptGame, ptBlock);
    PALU_ASSERT(ptEvent != nullptr); // a new block always has a record
    return ptEvent;
}

// Uses the type stored when the event was made, not the unit, so the class can still be found
// after EventFreeUnitEvents has cleared hUnit.
int sEventClass(const SEVENT* ptEvent)
{
    const int32_t eType = ptEvent->eUnitType;
    return eType >= 0 && eType <= NUM_UNITTYPE ? sgcEventClassOfType[static_cast<size_t>(eType)]
                                               : EVENT_CLASS_NONE;
}

// Fills a taken record and puts it at the head of its unit's list.
SEVENT* sNewEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nFrame, PFNEVENTCALLBACK pfnCallback,
                  int32_t nData, int32_t nValue)
{
    SEVENT* ptEvent = sTakeFreeEvent(ptGame);
    ptEvent->hUnit = hUnit;
    // An event without a unit gets this id and type NUM_UNITTYPE, which the class table sends to
    // the player handler.
    ptEvent->dwUnitId = hUnit != nullptr ? UnitGetId(hUnit) : 0xFFFFFFFF;
    ptEvent->eUnitType = hUnit != nullptr ? UnitGetType(hUnit) : NUM_UNITTYPE;
    ptEvent->eKind = static_cast<EVENTTYPE>(eKind);
    ptEvent->nFrame = nFrame;
    ptEvent->nData = nData;
    ptEvent->nValue = nValue;
    ptEvent->pfnCallback = pfnCallback;
    if (hUnit != nullptr)
    {
        // ptUnitPrev needs no write, as the taken record was cleared; a null there marks the head
        // of the unit's list.
        ptEvent->ptUnitNext = hUnit->ptTimedEvents;
        if (hUnit->ptTimedEvents != nullptr)
        {
            hUnit->ptTimedEvents->ptUnitPrev = ptEvent;
        }
        hUnit->ptTimedEvents = ptEvent;
    }
    return ptEvent;
}

void sUnlinkFromUnit(SEVENT* ptEvent)
{
    HUNIT hUnit = ptEvent->hUnit;
    if (hUnit == nullptr)
    {
        return;
    }
    if (ptEvent->ptUnitPrev != nullptr)
    {
        ptEvent->ptUnitPrev->ptUnitNext = ptEvent->ptUnitNext;
    }
    else if (hUnit->ptTimedEvents == ptEvent)
    {
        // The head moves only if it is this event, so an event that is not on the list leaves the
        // list alone.
        hUnit->ptTimedEvents = ptEvent->ptUnitNext;
    }
    if (ptEvent->ptUnitNext != nullptr)
    {
        ptEvent->ptUnitNext->ptUnitPrev = ptEvent->ptUnitPrev;
    }
    ptEvent->ptUnitNext = nullptr;
    ptEvent->ptUnitPrev = nullptr;
}

// Takes the event off its class list and its unit's list and returns it to the pool. A running
// event is only marked, because sRunEvent and sRunList still use the record after the handler
// returns; sRunList then completes the release.
void sReleaseEvent(SGAMEDATA* ptGame, SEVENT* ptEvent)
{
    if (ptEvent->wFlags & EVENTFLAG_RUNNING)
    {
        ptEvent->wFlags |= EVENTFLAG_RELEASE;
        return;
    }
    SEVENTQUEUE* ptQueue = ptGame->ptEventQueue;
    if (ptQueue->ptRunCursor == ptEvent)
    {
        // The event about to run next is being removed. Its ptNext will soon link the free list,
        // so without this step sRunList would walk on into free records.
        ptQueue->ptRunCursor = ptEvent->ptNext;
    }
    const int nClass = sEventClass(ptEvent);
    if (nClass != EVENT_CLASS_NONE)
    {
        // Untimed lists keep only a head; slot lists a head and a tail.
        const bool bUntimed = (ptEvent->wFlags & EVENTFLAG_UNTIMED) != 0;
        // Must match the slot computed in sAddTimed, so nFrame may not change while the event is
        // listed. An untimed event's frame of -1 stays out of the modulo, where it would give a
        // negative index.
        const int nSlot = bUntimed ? 0 : nClass * EVENT_SLOTS + ptEvent->nFrame % EVENT_SLOTS;
        SEVENT** pptHead = bUntimed ? &ptQueue->ptUntimedHeads[nClass] : &ptQueue->ptSlotHeads[nSlot];
        SEVENT** pptTail = bUntimed ? nullptr : &ptQueue->ptSlotTails[nSlot];
        if (ptEvent->ptPrev != nullptr)
        {
            ptEvent->ptPrev->ptNext = ptEvent->ptNext;
        }
        else if (*pptHead == ptEvent)
        {
            *pptHead = ptEvent->ptNext;
        }
        if (ptEvent->ptNext != nullptr)
        {
            ptEvent->ptNext->ptPrev = ptEvent->ptPrev;
        }
        else if (pptTail != nullptr && *pptTail == ptEvent)
        {
            *pptTail = ptEvent->ptPrev;
        }
    }
    sUnlinkFromUnit(ptEvent);
    ptEvent->hUnit = nullptr;
    ptEvent->ptPrev = nullptr;
    // ptNext now links the free list, so this has to come after the class list and the cursor are
    // done with it.
    ptEvent->ptNext = ptQueue->ptFirstBlock->ptFreeFirst;
    ptQueue->ptFirstBlock->ptFreeFirst = ptEvent;
    ptEvent->wFlags = EVENTFLAG_FREE;
}

void sAddTimed(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nFrame, PFNEVENTCALLBACK pfnCallback,
               int32_t nData, int32_t nValue)
{
    if (eKind < 0 || eKind >= NUM_EVENTTYPES || ptGame->ptEventQueue == nullptr)
    {
        return;
    }
    const int32_t nNow = static_cast<int32_t>(ptGame->dwFrame);
    // At frame 100, a request for 100 or 90 becomes 101, while 105 stays. The current frame is
    // excluded so that a handler that schedules itself again cannot run twice in one frame.
    const int32_t nDue = nFrame > nNow ? nFrame : nNow + 1;
    // A monster that is to think again can be interrupted again.
    if (eKind == UNIT_EVENT_AI && hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER &&
        StatsGetState(hUnit, STATE_UNINTERRUPTABLE))
    {
        SUnitSetUninterruptable(hUnit, 0);
    }
    SEVENT* ptEvent = sNewEvent(ptGame, hUnit, eKind, nDue, pfnCallback, nData, nValue);
    const int nClass = sEventClass(ptEvent);
    if (nClass == EVENT_CLASS_NONE)
    {
        // No event is scheduled for a warp tile.
        sReleaseEvent(ptGame, ptEvent);
        return;
    }
    SEVENTQUEUE* ptQueue = ptGame->ptEventQueue;
    // Frames f and f + EVENT_SLOTS share a slot; sRunList tells them apart by nFrame.
    const int nSlot = nClass * EVENT_SLOTS + nDue % EVENT_SLOTS;
    // Appended at the tail, so events of one class due in the same frame run in the order they
    // were added.
    ptEvent->ptPrev = ptQueue->ptSlotTails[nSlot];
    if (ptQueue->ptSlotTails[nSlot] != nullptr)
    {
        ptQueue->ptSlotTails[nSlot]->ptNext = ptEvent;
    }
    else
    {
        ptQueue->ptSlotHeads[nSlot] = ptEvent;
    }
    ptQueue->ptSlotTails[nSlot] = ptEvent;
}

void sRunEvent(SGAMEDATA* ptGame, SEVENT* ptEvent, int nClass)
{
    ptEvent->wFlags |= EVENTFLAG_RUNNING;
    const PFNEVENTCALLBACK pfnRun = ptEvent->pfnCallback != nullptr
                                        ? ptEvent->pfnCallback
                                        : sgcClassHandlers[static_cast<size_t>(nClass)];
    SEVENTQUEUE* ptQueue = ptGame->ptEventQueue;
    // Kept in a local, since the handler may free the unit's events, which clears ptEvent->hUnit.
    HUNIT hUnit = ptEvent->hUnit;
    const bool bMonster = hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER;
    // Saved and put back afterwards, so that a run nested in another monster's handler leaves the
    // outer run's state intact.
    const HUNIT hOuter = ptQueue->hRunningMonster;
    const BOOL bOuterDeferred = ptQueue->bFreeDeferred;
    if (bMonster)
    {
        ptQueue->hRunningMonster = hUnit;
        // Cleared so that only a free asked for during this handler counts.
        ptQueue->bFreeDeferred = 0;
    }
    pfnRun(ptGame, hUnit, ptEvent->eKind, ptEvent->nData, ptEvent->nValue);
    if (bMonster)
    {
        const BOOL bFree = ptQueue->bFreeDeferred;
        // Restored before the free below: while hRunningMonster still names this unit,
        // EventDeferUnitFree would put the free off again.
        ptQueue->hRunningMonster = hOuter;
        ptQueue->bFreeDeferred = bOuterDeferred;
        if (bFree)
        {
            // The event still carries EVENTFLAG_RUNNING here, so a release asked for during the
            // free only marks it and the record stays usable.
            SUnitFreeUnit(ptGame, hUnit);
        }
    }
    ptEvent->wFlags &= static_cast<uint16_t>(~EVENTFLAG_RUNNING);
}

constexpr size_t sgcCacheLine = 64;
// The front of a missile's path that its step reads: position, motion,
// masks, the subtiles entered and the owning unit.
constexpr size_t sgcMissilePathFront = 192;

// Asks the memory for the lines of nBytes from pBytes at once: lines read
// together cost little more than one when asked for together.
[[gnu::always_inline]] inline void sFetchBytes(const void* pBytes, size_t nBytes)
{
    // 192 bytes give three requests, at offsets 0, 64 and 128.
    for (size_t nAt = 0; nAt < nBytes; nAt += sgcCacheLine)
    {
        __builtin_prefetch(static_cast<const uint8_t*>(pBytes) + nAt);
    }
}

// Asks the memory for what the events after the next one read, while this
// one runs: with many games an event's record, its unit and the unit's path
// are in no cache, and each read waits for the one before. Each stage was
// asked for one event earlier, so it is at hand when read here: the record
// two events on and its unit's whole record; then the next event's unit's
// path, and for a missile, whose step reads them all, the front of its path,
// its data and its stat list. Only records of events still listed are read;
// a stale address costs nothing. Always inlined: the compiler takes a
// function of reads and prefetches alone for one without effect and drops
// its calls.
[[gnu::always_inline]] inline void sFetchAhead(const SEVENT* ptNext)
{
    if (ptNext == nullptr)
    {
        return;
    }
    if (const SEVENT* ptAfter = ptNext->ptNext; ptAfter != nullptr)
    {
        __builtin_prefetch(ptAfter->ptNext);
        if (ptAfter->hUnit != nullptr)
        {
            sFetchBytes(ptAfter->hUnit, sizeof(SUNIT));
        }
    }
    const SUNIT* ptUnit = ptNext->hUnit;
    if (ptUnit == nullptr || ptUnit->hPath == nullptr)
    {
        return;
    }
    if (ptUnit->eType != UNIT_MISSILE)
    {
        __builtin_prefetch(ptUnit->hPath);
        return;
    }
    sFetchBytes(ptUnit->hPath, sgcMissilePathFront);
    __builtin_prefetch(ptUnit->uTypeData.pData);
    if (ptUnit->ptStatList != nullptr)
    {
        sFetchBytes(ptUnit->ptStatList, sizeof(SSTATLIST));
    }
}

// Runs one class list from ptFirst. A timed event is released after its run; an untimed one stays
// and runs again next frame, unless its release was asked for meanwhile.
void sRunList(SGAMEDATA* ptGame, SEVENT* ptFirst, int nClass, bool bTimed)
{
    SEVENTQUEUE* ptQueue = ptGame->ptEventQueue;
    for (SEVENT* ptEvent = ptFirst; ptEvent != nullptr; ptEvent = ptQueue->ptRunCursor)
    {
        SEVENT* ptNext = ptEvent->ptNext;
        // The loop goes on from the cursor and not from ptNext, because the handler may release
        // ptNext; sReleaseEvent then moves the cursor past it.
        ptQueue->ptRunCursor = ptNext;
        sFetchAhead(ptNext);
        if (bTimed && ptEvent->nFrame != static_cast<int32_t>(ptGame->dwFrame))
        {
            // Due a whole number of wheel turns later: the event stays listed until its frame
            // comes.
            continue;
        }
        sRunEvent(ptGame, ptEvent, nClass);
        if (bTimed || (ptEvent->wFlags & EVENTFLAG_RELEASE))
        {
            // The running flag is already off, so this call really releases the record instead of
            // marking it once more.
            ptEvent->wFlags &= static_cast<uint16_t>(~EVENTFLAG_RELEASE);
            sReleaseEvent(ptGame, ptEvent);
        }
    }
    ptQueue->ptRunCursor = nullptr;
}

// Releases the unit's events that the test picks.
template <typename TEST> void sRemoveWhere(SGAMEDATA* ptGame, HUNIT hUnit, TEST&& fnTest)
{
    if (hUnit == nullptr || ptGame == nullptr || ptGame->ptEventQueue == nullptr)
    {
        return;
    }
    SEVENT* ptEvent = hUnit->ptTimedEvents;
    while (ptEvent != nullptr)
    {
        // Read first, because a release clears ptUnitNext. A running event that is picked stays on
        // the unit's list until its handler has returned.
        SEVENT* ptNext = ptEvent->ptUnitNext;
        if (fnTest(ptEvent))
        {
            sReleaseEvent(ptGame, ptEvent);
        }
        ptEvent = ptNext;
    }
}

} // namespace

void EventAllocQueue(SGAMEDATA* ptGame)
{
    if (ptGame->ptEventQueue != nullptr)
    {
        EventFreeQueue(ptGame);
    }
    auto* ptQueue = static_cast<SEVENTQUEUE*>(SrvAllocGameMemory(ptGame, sizeof(SEVENTQUEUE), __LINE__));
    PALU_ASSERT(ptQueue != nullptr);
    ptGame->ptEventQueue = ptQueue;
    // The first block exists as long as the queue does; sTakeFreeEvent and sReleaseEvent use it
    // without a check.
    ptQueue->ptFirstBlock = sAllocBlock(ptGame);
}

// Records are freed without being taken off their units' lists, so a unit's ptTimedEvents must not
// be followed afterwards. EventClearQueue does unlink them.
void EventFreeQueue(SGAMEDATA* ptGame)
{
    SEVENTQUEUE* ptQueue = ptGame->ptEventQueue;
    if (ptQueue == nullptr)
    {
        return;
    }
    SEVENTBLOCK* ptBlock = ptQueue->ptFirstBlock;
    while (ptBlock != nullptr)
    {
        SEVENTBLOCK* ptNext = ptBlock->ptNextBlock;
        for (SEVENT* ptChunk : ptBlock->ptChunks)
        {
            if (ptChunk != nullptr)
            {
                SrvFreeGameMemory(ptGame, ptChunk, __LINE__);
            }
        }
        SrvFreeGameMemory(ptGame, ptBlock, __LINE__);
        ptBlock = ptNext;
    }
    SrvFreeGameMemory(ptGame, ptQueue, __LINE__);
    ptGame->ptEventQueue = nullptr;
}

// Empties the wheel but keeps its blocks and chunks for reuse. It must not be called from an event
// handler, as the assertion on the running flag shows.
void EventClearQueue(SGAMEDATA* ptGame)
{
    SEVENTQUEUE* ptQueue = ptGame->ptEventQueue;
    if (ptQueue == nullptr)
    {
        return;
    }
    // Every record handed out so far goes on the first block's free list.
    SEVENTBLOCK* ptFirst = ptQueue->ptFirstBlock;
    for (SEVENTBLOCK* ptBlock = ptFirst; ptBlock != nullptr; ptBlock = ptBlock->ptNextBlock)
    {
        // The old free list is dropped because the loop puts every issued record back on; keeping
        // it would list the free ones twice. nIssued stays, since those records are now handed out
        // through the free list.
        ptBlock->ptFreeFirst = nullptr;
        for (int32_t nRecord = 0; nRecord < ptBlock->nIssued; ++nRecord)
        {
            SEVENT* ptEvent =
                &ptBlock->ptChunks[nRecord / EVENT_CHUNK_RECORDS][nRecord % EVENT_CHUNK_RECORDS];
            PALU_ASSERT_TEXT((ptEvent->wFlags & EVENTFLAG_RUNNING) == 0,
                             "!(ptEvent->wFlags & EVENTFLAG_RUNNING)");
            if ((ptEvent->wFlags & EVENTFLAG_FREE) == 0)
            {
                sUnlinkFromUnit(ptEvent);
            }
            *ptEvent = {};
            ptEvent->wFlags = EVENTFLAG_FREE;
            ptEvent->ptNext = ptFirst->ptFreeFirst;
            ptFirst->ptFreeFirst = ptEvent;
        }
    }
    *ptQueue = {};
    // The clearing above wiped heads, tails and cursor along with this pointer; the other blocks
    // still hang from the first one.
    ptQueue->ptFirstBlock = ptFirst;
}

void EventAddUnitEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nFrame, int32_t nData,
                       int32_t nValue)
{
    // A frame of -1 asks for an untimed event; other past frames become the next frame in
    // sAddTimed.
    if (nFrame == -1)
    {
        EventAddUntimedEvent(ptGame, hUnit, eKind, nData, nValue);
        return;
    }
    sAddTimed(ptGame, hUnit, eKind, nFrame, nullptr, nData, nValue);
}

// A callback replaces the class handler for this event. Here -1 has no special meaning: it is a
// past frame and becomes the next one.
void EventAddUnitEventEx(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nFrame,
                         PFNEVENTCALLBACK pfnCallback, int32_t nData, int32_t nValue)
{
    sAddTimed(ptGame, hUnit, eKind, nFrame, pfnCallback, nData, nValue);
}

void EventAddUntimedEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue)
{
    if (eKind < 0 || eKind >= NUM_EVENTTYPES || ptGame->ptEventQueue == nullptr)
    {
        return;
    }
    SEVENT* ptEvent = sNewEvent(ptGame, hUnit, eKind, -1, nullptr, nData, nValue);
    // Set before any release, since this flag tells sReleaseEvent which list the event belongs to.
    ptEvent->wFlags = EVENTFLAG_UNTIMED;
    const int nClass = sEventClass(ptEvent);
    if (nClass == EVENT_CLASS_NONE)
    {
        sReleaseEvent(ptGame, ptEvent);
        return;
    }
    SEVENT** pptHead = &ptGame->ptEventQueue->ptUntimedHeads[nClass];
    // Added at the head, so the newest runs first, unlike in the slot lists. An event that a
    // handler adds to the list being run lies behind the cursor and waits for the next frame.
    ptEvent->ptNext = *pptHead;
    if (*pptHead != nullptr)
    {
        (*pptHead)->ptPrev = ptEvent;
    }
    *pptHead = ptEvent;
}

// An nData of 0 matches any data, so events whose data is 0 cannot be picked out alone. Events
// with a callback are removed too.
void EventRemoveUnitEvents(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData)
{
    sRemoveWhere(ptGame, hUnit,
                 [&](const SEVENT* ptEvent)
                 { return ptEvent->eKind == eKind && (nData == 0 || ptEvent->nData == nData); });
}

// A null callback picks the events that go to the class handler.
void EventRemoveUnitEventsByCallback(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind,
                                     PFNEVENTCALLBACK pfnCallback)
{
    sRemoveWhere(ptGame, hUnit,
                 [&](const SEVENT* ptEvent)
                 { return ptEvent->eKind == eKind && ptEvent->pfnCallback == pfnCallback; });
}

void EventRemoveUnitEventsAtFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nFrame)
{
    sRemoveWhere(ptGame, hUnit,
                 [&](const SEVENT* ptEvent)
                 {
                     // Passing -1 removes nothing, so untimed events stay, as do events with a
                     // callback.
                     return ptEvent->eKind == eKind && ptEvent->nFrame == nFrame && ptEvent->nFrame != -1 &&
                            ptEvent->pfnCallback == nullptr;
                 });
}

void EventFreeUnitEvents(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SEVENT* ptEvent = hUnit->ptTimedEvents;
    // The whole list is cut off at once. With hUnit cleared as well, sReleaseEvent skips the
    // unit's links and touches only the class list.
    hUnit->ptTimedEvents = nullptr;
    while (ptEvent != nullptr)
    {
        SEVENT* ptNext = ptEvent->ptUnitNext;
        // Detached first: a running event keeps no pointer to the unit.
        ptEvent->hUnit = nullptr;
        ptEvent->ptUnitNext = nullptr;
        ptEvent->ptUnitPrev = nullptr;
        if (ptGame != nullptr && ptGame->ptEventQueue != nullptr)
        {
            sReleaseEvent(ptGame, ptEvent);
        }
        ptEvent = ptNext;
    }
}

// Answers 1 when the unit is the monster whose handler is running: sRunEvent then frees it after
// the handler returns, so the caller must not. On 0 nothing is put off.
BOOL EventDeferUnitFree(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SEVENTQUEUE* ptQueue = ptGame != nullptr ? ptGame->ptEventQueue : nullptr;
    if (ptQueue == nullptr || hUnit == nullptr || ptQueue->hRunningMonster != hUnit)
    {
        return 0;
    }
    ptQueue->bFreeDeferred = 1;
    return 1;
}

void EventInitUnitEvents(SGAMEDATA* ptGame, HUNIT hUnit)
{
    EventFreeUnitEvents(ptGame, hUnit);
}

// Answers the earliest frame, or 0 for none: frames 120, 90 and -1 give 90. An event that is
// running still counts, so its own handler can get the current frame back.
int32_t EventGetUnitEventFrame(HUNIT hUnit, int32_t eKind)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    int32_t nBest = 0;
    for (const SEVENT* ptEvent = hUnit->ptTimedEvents; ptEvent != nullptr; ptEvent = ptEvent->ptUnitNext)
    {
        if (ptEvent->eKind == eKind && ptEvent->nFrame > 0 && (nBest == 0 || ptEvent->nFrame < nBest))
        {
            nBest = ptEvent->nFrame;
        }
    }
    return nBest;
}

BOOL EventHasUnitEventFrom(HUNIT hUnit, int32_t eKind, int32_t nFrame)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // Leaves out the running event, so a handler asking about its own kind sees only what else is
    // scheduled.
    constexpr uint16_t wGone = EVENTFLAG_RUNNING | EVENTFLAG_FREE | EVENTFLAG_RELEASE | EVENTFLAG_UNTIMED;
    for (const SEVENT* ptEvent = hUnit->ptTimedEvents; ptEvent != nullptr; ptEvent = ptEvent->ptUnitNext)
    {
        if (ptEvent->eKind == eKind && (ptEvent->wFlags & wGone) == 0 && ptEvent->pfnCallback == nullptr &&
            ptEvent->nFrame >= nFrame)
        {
            return 1;
        }
    }
    return 0;
}

void EventProcessEvents(SGAMEDATA* ptGame)
{
    SEVENTQUEUE* ptQueue = ptGame->ptEventQueue;
    if (ptQueue == nullptr)
    {
        return;
    }
    ptQueue->nCurrentSlot = static_cast<int32_t>(ptGame->dwFrame % EVENT_SLOTS);
    // Heads are read when a class's turn comes, so an untimed event that a missile handler adds
    // for a monster still runs in this frame.
    for (const int nClass : sgcRunOrder)
    {
        sRunList(ptGame, ptQueue->ptUntimedHeads[nClass], nClass, false);
        // For monsters, class 1, at frame f this is list EVENT_SLOTS + f % EVENT_SLOTS.
        sRunList(ptGame, ptQueue->ptSlotHeads[nClass * EVENT_SLOTS + ptQueue->nCurrentSlot], nClass, true);
    }
}

// At least 1 while a queue exists, since blocks are given back only by EventFreeQueue.
int32_t EventCountBlocks(const SGAMEDATA* ptGame)
{
    int32_t nBlocks = 0;
    if (ptGame->ptEventQueue != nullptr)
    {
        for (const SEVENTBLOCK* ptBlock = ptGame->ptEventQueue->ptFirstBlock; ptBlock != nullptr;
             ptBlock = ptBlock->ptNextBlock)
        {
            ++nBlocks;
        }
    }
    return nBlocks;
}
