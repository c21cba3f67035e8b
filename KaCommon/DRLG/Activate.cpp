// Room activation: ring counters of generated rooms, the four status lists
// of the act's map generator, the building of active rooms from generated
// rooms and their release, and the lazy build of a client's ring-2 rooms.
#include "KaCommon/DRLG/Activate.h"

#include <array>
#include <atomic>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgSteps.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaCommon/DUNGEON/Dungeon.h"

namespace
{

// A level whose rooms stay while any of its rooms is near a client, like a town's.

// Monitoring counters of the last act record that ran an update; every
// game's thread writes them.
std::atomic<int32_t> sgnClientBuilt{0};
std::atomic<int32_t> sgnClientReleased{0};
std::atomic<int32_t> sgnServerBuilt{0};
std::atomic<int32_t> sgnServerReleased{0};

// Valid for rings 0 to 3 only; status 4 has no list and therefore no sentinel.
SDRLGROOM* sSentinel(SDRLG* ptDrlg, int32_t nRing)
{
    return &ptDrlg->ptActivateList[nRing];
}

// Takes the room off its list, if it is on one. The lists are circular, so a listed room has two
// non-null links and a null next link means unlisted; a second call does nothing.
void sUnlink(SDRLGROOM* ptRoom)
{
    if (ptRoom->ptStatusNext == nullptr)
    {
        return;
    }
    SDRLG* ptDrlg = DrlgRoomGetDrlg(ptRoom);
    // DrlgActivateUpdate walks on from the cursor through its next link, which is about to become
    // null.
    if (ptDrlg->ptBuildCursor == ptRoom)
    {
        // The lazy build starts again from its list's head.
        ptDrlg->ptBuildCursor = nullptr;
    }
    ptRoom->ptStatusPrev->ptStatusNext = ptRoom->ptStatusNext;
    ptRoom->ptStatusNext->ptStatusPrev = ptRoom->ptStatusPrev;
    ptRoom->ptStatusNext = nullptr;
    ptRoom->ptStatusPrev = nullptr;
}

// Moves the room to the end of its new status's list (none for status 4).
void sMoveToStatus(SDRLGROOM* ptRoom, uint8_t bStatus)
{
    sUnlink(ptRoom);
    ptRoom->bStatus = bStatus;
    // The room is already unlinked here, so status 4 simply leaves it with null links.
    if (bStatus >= DRLGROOM_STATUS_NONE)
    {
        return;
    }
    // Inserting before the sentinel appends to the list: sentinel, A becomes sentinel, A, room,
    // and the room's next link closes the circle.
    SDRLGROOM* ptSentinel = sSentinel(DrlgRoomGetDrlg(ptRoom), bStatus);
    ptRoom->ptStatusNext = ptSentinel;
    ptRoom->ptStatusPrev = ptSentinel->ptStatusPrev;
    ptSentinel->ptStatusPrev->ptStatusNext = ptRoom;
    ptSentinel->ptStatusPrev = ptRoom;
}

// The ring found is used directly as a status: counters 0, 0, 2, 1 for rings 0 to 3 give 2, and
// four zeros give status 4.
uint8_t sLowestReferencedRing(const SDRLGROOM* ptRoom)
{
    for (uint8_t bRing = 0; bRing < DRLGROOM_RINGS; ++bRing)
    {
        if (ptRoom->wRingRefs[bRing] != 0)
        {
            return bRing;
        }
    }
    return DRLGROOM_STATUS_NONE;
}

// Ring nUpTo itself is included, so true means that neither this ring nor a nearer one holds the
// room yet.
bool sRingsClear(const SDRLGROOM* ptRoom, int32_t nUpTo)
{
    for (int32_t nRing = 0; nRing <= nUpTo; ++nRing)
    {
        if (ptRoom->wRingRefs[nRing] != 0)
        {
            return false;
        }
    }
    return true;
}

// Tests the flag rather than hRoom, since building a room with neither walls nor floors creates no
// active room.
bool sIsBuilt(const SDRLGROOM* ptRoom)
{
    return (ptRoom->dwFlags & DRLGROOM_FLAG_BUILT) != 0;
}

// Loads the room's tile files and prepares a preset room, each once.
void sPrepareTiles(SDRLGROOM* ptRoom)
{
    if ((ptRoom->dwFlags & DRLGROOM_FLAG_TILES_LOADED) == 0)
    {
        RoomTileLoadFiles(ptRoom);
    }
    if (ptRoom->eType == DRLGROOM_TYPE_PRESET && (ptRoom->dwFlags & DRLGROOM_FLAG_PRESET_READY) == 0)
    {
        PresetInitRoomUnits(ptRoom);
    }
}

// Builds the room's tiles and active room and counts the build.
void sBuild(SDRLG* ptDrlg, SDRLGROOM* ptRoom)
{
    if (ptRoom->nRoomsNear == 0)
    {
        DrlgInitNearRooms(ptDrlg->hPool, ptRoom);
    }
    // The tiles have to exist before the last step, because DrlgBuildActiveRoom returns without a
    // room when there are no tiles.
    RoomTileInitRoom(ptRoom);
    RoomTileBuildRoom(ptRoom);
    DrlgBuildActiveRoom(ptDrlg, ptRoom);
    // The counter stops at its maximum; wrapping to 0 would make DrlgActivateUpdate believe
    // nothing had been built.
    if (ptDrlg->nBuiltThisFrame < UINT8_MAX)
    {
        ++ptDrlg->nBuiltThisFrame;
    }
    ++ptDrlg->nRoomsBuilt;
}

// Only moves the room between lists. Building is left to the ring-1 handler, the lazy build and
// DrlgEnsureActiveRoom.
void sActivateRaiseRing0(SDRLGROOM* ptRoom)
{
    if (ptRoom->bStatus != DRLGROOM_STATUS_RING0)
    {
        sMoveToStatus(ptRoom, DRLGROOM_STATUS_RING0);
    }
}

// Builds the room at once instead of leaving it to the lazy build, then moves it only if it is in
// a farther ring: status 2 becomes 1, while status 0 stays 0.
void sActivateRaiseRing1(SDRLGROOM* ptRoom)
{
    if (ptRoom->hRoom == nullptr && !sIsBuilt(ptRoom))
    {
        SDRLG* ptDrlg = DrlgRoomGetDrlg(ptRoom);
        sBuild(ptDrlg, ptRoom);
        // Restarting the countdown puts off the next lazy build, as this call has just done the
        // work of one.
        ptDrlg->nBuildCountdown =
            DrlgTestClient(ptDrlg) ? DRLG_BUILD_COUNTDOWN_CLIENT : DRLG_BUILD_COUNTDOWN_SERVER;
    }
    if (ptRoom->bStatus > DRLGROOM_STATUS_RING1)
    {
        sMoveToStatus(ptRoom, DRLGROOM_STATUS_RING1);
    }
}

// Only a room whose tiles are loaded (and a preset room prepared) is listed.
void sActivateRaiseRing2(SDRLGROOM* ptRoom)
{
    const bool bReady =
        (ptRoom->dwFlags & DRLGROOM_FLAG_TILES_LOADED) != 0 &&
        (ptRoom->eType != DRLGROOM_TYPE_PRESET || (ptRoom->dwFlags & DRLGROOM_FLAG_PRESET_READY) != 0);
    // A status of 2 or less means the room is already listed at this ring or a nearer one.
    if (!bReady || ptRoom->bStatus <= DRLGROOM_STATUS_RING2)
    {
        return;
    }
    sMoveToStatus(ptRoom, DRLGROOM_STATUS_RING2);
    // A room that ring 1 already refers to goes straight on to ring 1 and is built there, without
    // waiting for the lazy build.
    if (ptRoom->wRingRefs[DRLGROOM_STATUS_RING1] != 0)
    {
        sActivateRaiseRing1(ptRoom);
    }
}

// The raise handler that loads tiles. It has to run before the ring-2 handler, which ignores a
// room that is not ready. Only an unlisted room enters the ring-3 list; nearer statuses are kept.
void sActivateRaiseRing3(SDRLGROOM* ptRoom)
{
    sPrepareTiles(ptRoom);
    if (ptRoom->bStatus == DRLGROOM_STATUS_NONE)
    {
        sMoveToStatus(ptRoom, DRLGROOM_STATUS_RING3);
    }
}

// Runs after a counter has dropped. The room stays put while its current ring still has
// references, otherwise it moves to the nearest ring that has: status 1 with counters 0, 0, 1, 3
// becomes status 2.
void sActivateLower(SDRLGROOM* ptRoom)
{
    // Status 4 is excluded first because there is no counter for it.
    if (ptRoom->bStatus < DRLGROOM_STATUS_NONE && ptRoom->wRingRefs[ptRoom->bStatus] != 0)
    {
        return;
    }
    const uint8_t bStatus = sLowestReferencedRing(ptRoom);
    if (bStatus != ptRoom->bStatus)
    {
        sMoveToStatus(ptRoom, bStatus);
    }
}

// A client lets a room go as soon as it is in no ring.
void sActivateLowerRing3(SDRLGROOM* ptRoom)
{
    // A room that was already unlisted stays so and is not released a second time.
    if (ptRoom->bStatus == DRLGROOM_STATUS_NONE)
    {
        return;
    }
    sActivateLower(ptRoom);
    // On a server the tiles stay at this point; DrlgTestRoomCanUnTile tells whether such a room
    // may lose them.
    if (ptRoom->bStatus == DRLGROOM_STATUS_NONE && DrlgTestClient(DrlgRoomGetDrlg(ptRoom)))
    {
        RoomTileReleaseRoom(ptRoom, 0);
    }
}

// Raise handlers of rings 0..3, then lower handlers of rings 0..3.
using PFNROOMACTIVATE = void (*)(SDRLGROOM* ptRoom);
// The order is fixed by the index arithmetic below: raising ring 2 uses entry 2, lowering ring 2
// uses entry 4 + 2 = 6.
constexpr std::array<PFNROOMACTIVATE, 2 * DRLGROOM_RINGS> scpfnRoomActivate = {
    &sActivateRaiseRing0, &sActivateRaiseRing1, &sActivateRaiseRing2, &sActivateRaiseRing3,
    &sActivateLower,      &sActivateLower,      &sActivateLower,      &sActivateLowerRing3,
};

// Callers count the new reference after this call, so a handler sees the counters without it.
void sRaise(SDRLGROOM* ptRoom, int32_t nRing)
{
    scpfnRoomActivate[static_cast<size_t>(nRing)](ptRoom);
}

// Called once the counter has dropped, so a handler sees only the references that remain.
void sLower(SDRLGROOM* ptRoom, int32_t nRing)
{
    scpfnRoomActivate[static_cast<size_t>(DRLGROOM_RINGS + nRing)](ptRoom);
}

// Raises every near room of the room at the ring, the rings beyond first,
// so that tiles are loaded before a room is listed or built.
void sActivateRaiseNear(HPALUPOOL hPool, SDRLGROOM* ptRoom, int32_t nRing)
{
    if (ptRoom->nRoomsNear == 0)
    {
        DrlgInitNearRooms(hPool, ptRoom);
    }
    for (int32_t nNear = 0; nNear < ptRoom->nRoomsNear; ++nNear)
    {
        SDRLGROOM* ptNear = ptRoom->pptRoomsNear[nNear];
        // Each level of recursion goes one ring out and ends at ring 3. With three near rooms
        // everywhere, a start at ring 1 adds 3, then 9, then 27 references.
        if (nRing < DRLGROOM_STATUS_RING3)
        {
            sActivateRaiseNear(hPool, ptNear, nRing + 1);
        }
        // Only the first reference at this ring or nearer raises the room, so this test has to
        // come before the increment.
        if (ptNear->bStatus >= nRing && sRingsClear(ptNear, nRing))
        {
            sRaise(ptNear, nRing);
        }
        // A room reached along several paths is counted once per path; sActivateLowerNear walks
        // the same paths, which keeps the counters balanced.
        ++ptNear->wRingRefs[nRing];
    }
}

// Drops one reference of the ring and lowers the room's status to match; a
// counter that is already 0 is reported and kept.
void sDropRing(SDRLGROOM* ptRoom, int32_t nRing)
{
    if (ptRoom->wRingRefs[nRing] == 0)
    {
        PaluAssertWarn("ptRoom->wRingRefs[nRing] > 0", __FILE__, __LINE__);
    }
    else
    {
        --ptRoom->wRingRefs[nRing];
    }
    // The handler also runs when the counter was already 0, so the status still gets matched to
    // the counters.
    sLower(ptRoom, nRing);
}

// Drops the references that sActivateRaiseNear took, the nearest ring first.
void sActivateLowerNear(SDRLGROOM* ptRoom, int32_t nRing)
{
    for (int32_t nNear = 0; nNear < ptRoom->nRoomsNear; ++nNear)
    {
        SDRLGROOM* ptNear = ptRoom->pptRoomsNear[nNear];
        if (ptNear == nullptr)
        {
            continue;
        }
        // With the nearer reference gone first, a room still held by a farther ring moves to that
        // ring's list instead of leaving the lists.
        sDropRing(ptNear, nRing);
        if (nRing < DRLGROOM_STATUS_RING3)
        {
            sActivateLowerNear(ptNear, nRing + 1);
        }
    }
}

// The room of the tile in the level, a hint of another level ignored.
SDRLGROOM* sFindTileRoom(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nTileX, int32_t nTileY, SDRLGROOM* ptHint)
{
    PALU_ASSERT(ptDrlg);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevelId);
    // Both callers treat null as nothing to do.
    if (ptLevel == nullptr)
    {
        return nullptr;
    }
    if (ptHint != nullptr && ptHint->ptDrlgLevel != ptLevel)
    {
        ptHint = nullptr;
    }
    return DrlgFindRoomAtTile(nTileX, nTileY, ptDrlg, ptHint, ptLevel);
}

// The first room from this one on, through ring 0 into ring 1, that has an
// active room; null at the end of ring 1.
HROOM sFirstActiveFrom(SDRLG* ptDrlg, SDRLGROOM* ptRoom)
{
    SDRLGROOM* ptRing0 = sSentinel(ptDrlg, DRLGROOM_STATUS_RING0);
    SDRLGROOM* ptRing1 = sSentinel(ptDrlg, DRLGROOM_STATUS_RING1);
    // Expects a room of the ring-0 or ring-1 list. Reaching the ring-0 sentinel jumps to the head
    // of ring 1, and the ring-1 sentinel ends the walk; a null link from an unlisted room ends it
    // too.
    while (ptRoom != nullptr && ptRoom != ptRing1)
    {
        if (ptRoom == ptRing0)
        {
            ptRoom = ptRing1->ptStatusNext;
            continue;
        }
        if (ptRoom->hRoom != nullptr)
        {
            return ptRoom->hRoom;
        }
        ptRoom = ptRoom->ptStatusNext;
    }
    return nullptr;
}

} // namespace

// Must run before any room is raised. Each list starts as a sentinel linked to itself, so
// inserting and unlinking need no case for an empty list.
void DrlgInitActivateLists(SDRLG* ptDrlg)
{
    PALU_ASSERT(ptDrlg);
    ptDrlg->ptActivateList = static_cast<SDRLGROOM*>(
        PaluAllocPoolMemory(ptDrlg->hPool, sizeof(SDRLGROOM) * DRLGROOM_RINGS, __FILE__, __LINE__));
    PALU_ASSERT(ptDrlg->ptActivateList);
    for (uint8_t bRing = 0; bRing < DRLGROOM_RINGS; ++bRing)
    {
        SDRLGROOM* ptSentinel = sSentinel(ptDrlg, bRing);
        // The sentinel carries its own ring as status because the build cursor may come to rest on
        // the ring-2 sentinel, and DrlgActivateUpdate accepts a cursor only with that status.
        ptSentinel->bStatus = bRing;
        ptSentinel->ptStatusNext = ptSentinel;
        ptSentinel->ptStatusPrev = ptSentinel;
    }
    ptDrlg->ptBuildCursor = nullptr;
}

// Listed rooms link to these sentinels, so take them off with DrlgActivateForgetRoom before this
// call, not after it.
void DrlgFreeActivateLists(SDRLG* ptDrlg)
{
    PALU_ASSERT(ptDrlg);
    PaluFreePoolMemory(ptDrlg->hPool, ptDrlg->ptActivateList, __FILE__, __LINE__);
    ptDrlg->ptActivateList = nullptr;
    ptDrlg->ptBuildCursor = nullptr;
}

// Only the list links and a build cursor on this room are cleared; the room's status and ring
// counters keep their values.
void DrlgActivateForgetRoom(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    sUnlink(ptDrlgRoom);
}

// Moves one ring-0 reference, with everything it holds around it, from the old room to the new.
// Either may be null, for a client that is just arriving or leaving.
void DrlgActivateChangeRoom(SDRLGROOM* ptDrlgRoomOld, SDRLGROOM* ptDrlgRoomNew)
{
    if (ptDrlgRoomOld == ptDrlgRoomNew)
    {
        return;
    }
    if (ptDrlgRoomNew != nullptr)
    {
        // The new surroundings are raised before the old ones are lowered. Rooms near both thus
        // keep a reference throughout; in the other order a client could release their tiles and
        // have to load them again.
        sActivateRaiseNear(DrlgRoomGetDrlg(ptDrlgRoomNew)->hPool, ptDrlgRoomNew, DRLGROOM_STATUS_RING1);
        if (ptDrlgRoomNew->wRingRefs[DRLGROOM_STATUS_RING0] == 0)
        {
            sRaise(ptDrlgRoomNew, DRLGROOM_STATUS_RING0);
        }
        ++ptDrlgRoomNew->wRingRefs[DRLGROOM_STATUS_RING0];
    }
    // Without a ring-0 reference there is nothing to give back, and the near rooms' counters must
    // not be dropped either.
    if (ptDrlgRoomOld != nullptr && ptDrlgRoomOld->wRingRefs[DRLGROOM_STATUS_RING0] != 0)
    {
        sDropRing(ptDrlgRoomOld, DRLGROOM_STATUS_RING0);
        sActivateLowerNear(ptDrlgRoomOld, DRLGROOM_STATUS_RING1);
    }
}

void DrlgActivateRoomAtTile(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                            SDRLGROOM* ptDrlgRoomHint)
{
    // The one-off reference is kept apart from the clients' ring-1
    // references, which it joins, so that deactivating drops only it.
    SDRLGROOM* ptRoom = sFindTileRoom(ptDrlg, eLevelId, nTileX, nTileY, ptDrlgRoomHint);
    // A room holds at most one such reference, so repeated activation changes nothing and a single
    // deactivation undoes it.
    if (ptRoom == nullptr || ptRoom->bTileRef != 0)
    {
        return;
    }
    // Everything sits one ring farther out than for a client's own room: the near rooms get ring
    // 2, theirs get ring 3, and the room itself gets ring 1.
    sActivateRaiseNear(ptDrlg->hPool, ptRoom, DRLGROOM_STATUS_RING2);
    if (ptRoom->bStatus >= DRLGROOM_STATUS_RING1 && sRingsClear(ptRoom, DRLGROOM_STATUS_RING1))
    {
        sRaise(ptRoom, DRLGROOM_STATUS_RING1);
    }
    ++ptRoom->wRingRefs[DRLGROOM_STATUS_RING1];
    ptRoom->bTileRef = 1;
}

void DrlgDeactivateRoomAtTile(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                              SDRLGROOM* ptDrlgRoomHint)
{
    SDRLGROOM* ptRoom = sFindTileRoom(ptDrlg, eLevelId, nTileX, nTileY, ptDrlgRoomHint);
    if (ptRoom == nullptr || ptRoom->bTileRef == 0)
    {
        return;
    }
    ptRoom->bTileRef = 0;
    sDropRing(ptRoom, DRLGROOM_STATUS_RING1);
    // Starts at ring 2 to match the walk made on activation.
    sActivateLowerNear(ptRoom, DRLGROOM_STATUS_RING2);
}

// Builds at most one waiting ring-2 room per call, and only when the countdown runs out, which
// spreads the cost of building over many updates.
void DrlgActivateUpdate(SDRLG* ptDrlg)
{
    PALU_ASSERT(ptDrlg);
    const bool bClient = DrlgTestClient(ptDrlg);
    (bClient ? sgnClientBuilt : sgnServerBuilt).store(ptDrlg->nRoomsBuilt, std::memory_order_relaxed);
    (bClient ? sgnClientReleased : sgnServerReleased)
        .store(ptDrlg->nRoomsReleased, std::memory_order_relaxed);
    // Two or more builds since the last update are enough work; this call then resets the count
    // and leaves the countdown as it is.
    if (ptDrlg->nBuiltThisFrame > 1)
    {
        ptDrlg->nBuiltThisFrame = 0;
        return;
    }
    --ptDrlg->nBuildCountdown;
    if (ptDrlg->nBuildCountdown != 0)
    {
        return;
    }
    ptDrlg->nBuildCountdown = bClient ? DRLG_BUILD_COUNTDOWN_CLIENT : DRLG_BUILD_COUNTDOWN_SERVER;
    SDRLGROOM* ptRing2 = sSentinel(ptDrlg, DRLGROOM_STATUS_RING2);
    // Otherwise the search resumes where the last one stopped, so the rooms get their turn in list
    // order.
    if (ptDrlg->ptBuildCursor == nullptr || ptDrlg->ptBuildCursor->bStatus != DRLGROOM_STATUS_RING2)
    {
        ptDrlg->ptBuildCursor = ptRing2->ptStatusNext;
    }
    SDRLGROOM* ptStart = ptDrlg->ptBuildCursor;
    SDRLGROOM* ptRoom = ptStart;
    // Goes round the list once at most and stops after a build. In an empty list the sentinel is
    // its own successor, so the loop ends after one pass.
    do
    {
        if (ptRoom != ptRing2 && !sIsBuilt(ptRoom) && ptRoom->hRoom == nullptr)
        {
            sBuild(ptDrlg, ptRoom);
        }
        ptRoom = ptRoom->ptStatusNext;
    } while (ptRoom != ptStart && ptDrlg->nBuiltThisFrame < 1);
    ptDrlg->ptBuildCursor = ptRoom;
    ptDrlg->nBuiltThisFrame = 0;
}

void DrlgGetActivateStats(int32_t* pnClientBuilt, int32_t* pnClientReleased, int32_t* pnServerBuilt,
                          int32_t* pnServerReleased)
{
    *pnClientBuilt = sgnClientBuilt.load(std::memory_order_relaxed);
    *pnClientReleased = sgnClientReleased.load(std::memory_order_relaxed);
    *pnServerBuilt = sgnServerBuilt.load(std::memory_order_relaxed);
    *pnServerReleased = sgnServerReleased.load(std::memory_order_relaxed);
}

// Server only. Refuses a room that is flagged to be kept or is in ring 0 or 1.
BOOL DrlgTestRoomCanUnTile(SDRLGROOM* ptDrlgRoom)
{
    const SDRLGROOM* ptRoom = ptDrlgRoom;
    PALU_ASSERT(ptRoom);
    if ((ptRoom->dwFlags & DRLGROOM_FLAG_KEEP) != 0)
    {
        return 0;
    }
    if (DrlgTestClient(DrlgRoomGetDrlg(ptRoom)))
    {
        PaluAssertFail("!DrlgTestClient (DrlgRoomGetDrlg (ptRoom))", __FILE__, __LINE__);
    }
    if (ptRoom->bStatus <= DRLGROOM_STATUS_RING1)
    {
        return 0;
    }
    const SDRLGLEVEL* ptLevel = ptRoom->ptDrlgLevel;
    // In these levels one room in ring 0 or 1 holds the tiles of the whole level.
    if (DrlgIsTownLevel(ptLevel->eLevelId) || ptLevel->eLevelId == LEVEL_SUMMIT_HALLS)
    {
        for (const SDRLGROOM* ptOther = ptLevel->ptRoomFirst; ptOther != nullptr;
             ptOther = ptOther->ptNextRoom)
        {
            if (ptOther->bStatus <= DRLGROOM_STATUS_RING1)
            {
                return 0;
            }
        }
    }
    return 1;
}

uint8_t DrlgGetRoomStatus(const SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    return ptDrlgRoom->bStatus;
}

// The flag has the opposite sense of the parameter: allowing release clears it, forbidding release
// sets it.
void DrlgSetRoomReleaseFlag(SDRLGROOM* ptDrlgRoom, BOOL bAllow)
{
    PALU_ASSERT(ptDrlgRoom);
    if (bAllow)
    {
        ptDrlgRoom->dwFlags &= ~DRLGROOM_FLAG_KEEP;
    }
    else
    {
        ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_KEEP;
    }
}

HROOM DrlgGetFirstRingRoom(SDRLG* ptDrlg)
{
    PALU_ASSERT(ptDrlg);
    return sFirstActiveFrom(ptDrlg, sSentinel(ptDrlg, DRLGROOM_STATUS_RING0)->ptStatusNext);
}

// Continues from the room's present place in the lists, so a room that changes status between two
// calls changes what the walk visits.
HROOM DrlgGetNextRingRoom(SDRLG* ptDrlg, HROOM hRoom)
{
    PALU_ASSERT(ptDrlg);
    if (hRoom == nullptr || hRoom->ptDrlgRoom == nullptr)
    {
        return nullptr;
    }
    return sFirstActiveFrom(ptDrlg, hRoom->ptDrlgRoom->ptStatusNext);
}

void DrlgBuildActiveRoom(SDRLG* ptDrlg, SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlg);
    PALU_ASSERT(ptDrlgRoom);
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    // An existing active room is kept, and a room without walls and floors gets none.
    if (ptDrlgRoom->hRoom != nullptr || ptTiles == nullptr || (ptTiles->nWalls == 0 && ptTiles->nFloors == 0))
    {
        return;
    }
    const SDRLGRECT& r = ptDrlgRoom->tTileRect;
    // The first four values are the tile rectangle times 5, the last four the rectangle itself: a
    // tile x of 10 and width of 8 become 50 and 40.
    const SCOORDS tCoords{r.nX * 5, r.nY * 5, r.nWidth * 5, r.nHeight * 5, r.nX, r.nY, r.nWidth, r.nHeight};
    uint32_t dwFlags = 0;
    // The client flag takes precedence; the populated mark is passed on only for other rooms.
    if ((ptDrlgRoom->dwFlags & DRLGROOM_FLAG_CLIENT) != 0)
    {
        dwFlags = ROOM_FLAG_NOUPDATES;
    }
    else if ((ptDrlgRoom->dwFlags2 & DRLGROOM_FLAG2_POPULATED) != 0)
    {
        dwFlags = ROOM_FLAG_POPULATED;
    }
    // Drawn after the early return, so the room's seed advances only when an active room is really
    // requested.
    const uint32_t dwSeed = SeedNextRandom(&ptDrlgRoom->tSeed);
    DungeonAllocRoom(ptDrlg->ptAct, ptDrlgRoom, &tCoords, ptTiles, dwSeed, dwFlags);
}

// Builds on demand without taking a ring reference or changing the room's status. The result is
// null if the room has neither walls nor floors.
HROOM DrlgEnsureActiveRoom(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    sPrepareTiles(ptDrlgRoom);
    if (!sIsBuilt(ptDrlgRoom))
    {
        sBuild(DrlgRoomGetDrlg(ptDrlgRoom), ptDrlgRoom);
    }
    return ptDrlgRoom->hRoom;
}

HROOM DrlgGetActiveRoomAtTile(SDRLG* ptDrlg, int32_t nTileX, int32_t nTileY)
{
    SDRLGROOM* ptDrlgRoom = DrlgFindRoomAtTile(nTileX, nTileY, ptDrlg, nullptr, nullptr);
    return ptDrlgRoom != nullptr ? DrlgEnsureActiveRoom(ptDrlgRoom) : nullptr;
}
