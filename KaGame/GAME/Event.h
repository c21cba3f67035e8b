#pragma once
// The event wheel: every scheduled step of a game's units, due at a frame, in
// 64 slots per event class, plus untimed lists run every frame.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

using EVENTTYPE = uint8_t;
constexpr int NUM_EVENTTYPES = 15;
constexpr int EVENT_CLASSES = 5;
constexpr int EVENT_SLOTS = 64;
constexpr int EVENT_BLOCK_RECORDS = 600;
// A block's records come in chunks, allocated as the block fills, so a new
// game touches only the first chunk.
constexpr int EVENT_CHUNK_RECORDS = 50;
constexpr int EVENT_BLOCK_CHUNKS = EVENT_BLOCK_RECORDS / EVENT_CHUNK_RECORDS;
static_assert(EVENT_BLOCK_CHUNKS * EVENT_CHUNK_RECORDS == EVENT_BLOCK_RECORDS);

constexpr uint16_t EVENTFLAG_RUNNING = 0x1;
constexpr uint16_t EVENTFLAG_FREE = 0x2;
constexpr uint16_t EVENTFLAG_UNTIMED = 0x4;
constexpr uint16_t EVENTFLAG_RELEASE = 0x8;

using PFNEVENTCALLBACK = void (*)(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData,
                                  int32_t nValue);

struct SEVENT
{
    EVENTTYPE eKind;
    uint16_t wFlags;
    int32_t nFrame; // -1 for an untimed event
    HUNIT hUnit;
    uint32_t dwUnitId;
    int32_t eUnitType;
    int32_t nData;
    int32_t nValue;
    SEVENT* ptNext;
    SEVENT* ptPrev;
    SEVENT* ptUnitNext;
    SEVENT* ptUnitPrev;
    PFNEVENTCALLBACK pfnCallback;
};

// 600 records: those handed out at least once (nIssued, in allocated chunks)
// and, among them, the free list of released ones.
struct SEVENTBLOCK
{
    SEVENT* ptChunks[EVENT_BLOCK_CHUNKS];
    int32_t nIssued;
    SEVENT* ptFreeFirst;
    SEVENTBLOCK* ptNextBlock;
};

struct SEVENTQUEUE
{
    int32_t nCurrentSlot;
    SEVENT* ptSlotHeads[EVENT_CLASSES * EVENT_SLOTS];
    SEVENT* ptSlotTails[EVENT_CLASSES * EVENT_SLOTS];
    SEVENT* ptUntimedHeads[EVENT_CLASSES];
    SEVENT* ptRunCursor;
    SEVENTBLOCK* ptFirstBlock;
    // The monster whose event runs, and whether it asked to be freed.
    HUNIT hRunningMonster;
    BOOL bFreeDeferred;
};

void EventAllocQueue(SGAMEDATA* ptGame);
void EventFreeQueue(SGAMEDATA* ptGame);
// Empties the wheel, not while it runs: every event is dropped (and taken
// off its unit's list) and its record kept for reuse, so a game brought back
// to an earlier state needs no new records.
void EventClearQueue(SGAMEDATA* ptGame);
void EventAddUnitEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nFrame, int32_t nData,
                       int32_t nValue);
void EventAddUnitEventEx(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nFrame,
                         PFNEVENTCALLBACK pfnCallback, int32_t nData, int32_t nValue);
void EventAddUntimedEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue);
void EventRemoveUnitEvents(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData);
void EventRemoveUnitEventsByCallback(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind,
                                     PFNEVENTCALLBACK pfnCallback);
// Releases the unit's timed events of that kind without callback that are
// due in that frame (a timer being moved).
void EventRemoveUnitEventsAtFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nFrame);
// Whether a timed event of the unit of that kind without callback, neither
// running nor released, is due in that frame or later.
BOOL EventHasUnitEventFrom(HUNIT hUnit, int32_t eKind, int32_t nFrame);
void EventFreeUnitEvents(SGAMEDATA* ptGame, HUNIT hUnit);
void EventInitUnitEvents(SGAMEDATA* ptGame, HUNIT hUnit);
int32_t EventGetUnitEventFrame(HUNIT hUnit, int32_t eKind);
void EventProcessEvents(SGAMEDATA* ptGame);
// A monster freed while its own event runs is freed when the event ends, so
// the code after the free (the rest of its think, the driver, the mode
// handler) never reads a freed unit: TRUE when the free was put off.
BOOL EventDeferUnitFree(SGAMEDATA* ptGame, HUNIT hUnit);
// The number of pool blocks of a game's queue (monitoring and tests).
int32_t EventCountBlocks(const SGAMEDATA* ptGame);
