// Generated rooms: allocation and release, the level's room list, room and
// level links, warp links, preset units, the near rooms a room sees within
// its level and across its exits, and the rectangle tests of the generators.
#include "KaCommon/DRLG/DrlgRoom.h"

#include "KaCommon/DRLG/DrlgPresetLevel.h"

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgSteps.h"
#include "KaCommon/DRLG/DrlgWarp.h"
#include "KaCommon/DUNGEON/Dungeon.h"

namespace
{

HPALUPOOL sDrlgRoomPool(const SDRLGROOM* ptDrlgRoom)
{
    return DrlgRoomGetDrlg(ptDrlgRoom)->hPool;
}

// Removes the first room link of the list that points at the room; answers
// whether one did.
bool sDrlgUnlinkRoomLink(HPALUPOOL hPool, SDRLGLINK** pptFirst, const SDRLGROOM* ptOther)
{
    // Walking the address of each link pointer lets the head and a later link be removed by the
    // same assignment.
    for (SDRLGLINK** pptLink = pptFirst; *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        SDRLGLINK* ptLink = *pptLink;
        // The flag is tested first because ptOther of a level link points to a level, not a room.
        if (ptLink->bRoomLink && ptLink->ptOther == ptOther)
        {
            *pptLink = ptLink->ptNext;
            PaluFreePoolMemory(hPool, ptLink, __FILE__, __LINE__);
            return true;
        }
    }
    return false;
}

void sDrlgPrependLink(HPALUPOOL hPool, SDRLGLINK** pptFirst, const SDRLGLINK& tLink)
{
    auto* ptLink = static_cast<SDRLGLINK*>(PaluAllocPoolMemory(hPool, sizeof(SDRLGLINK), __FILE__, __LINE__));
    PALU_ASSERT(ptLink);
    *ptLink = tLink;
    // Set after the copy, which would otherwise overwrite it; whatever ptNext the caller's link
    // holds is ignored.
    ptLink->ptNext = *pptFirst;
    *pptFirst = ptLink;
}

bool sDrlgHasRoomLink(const SDRLGROOM* ptDrlgRoom, const SDRLGROOM* ptOther)
{
    for (const SDRLGLINK* ptLink = ptDrlgRoom->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        if (ptLink->ptOther == ptOther)
        {
            return true;
        }
    }
    return false;
}

// Whether the new level link goes before the existing one: lower directions
// first, then along each side in ring order.
bool sDrlgCompareLevelLinks(const SDRLGLINK* ptExisting, const SDRLGLINK* ptNew)
{
    if (ptNew->nDir != ptExisting->nDir)
    {
        return ptNew->nDir < ptExisting->nDir;
    }
    const SDRLGRECT& tOld = *ptExisting->ptOtherRect;
    const SDRLGRECT& tNew = *ptNew->ptOtherRect;
    // Direction 0 runs by rising Y, 1 by falling X, 2 by falling Y and 3 by rising X. In direction
    // 0 a new link at Y 40 goes before one at Y 80. Equal coordinates answer false, so the new
    // link lands behind the existing one.
    switch (ptNew->nDir)
    {
    case 0:
        return tNew.nY < tOld.nY;
    case 1:
        return tNew.nX > tOld.nX;
    case 2:
        return tNew.nY > tOld.nY;
    case 3:
        return tNew.nX < tOld.nX;
    default:
        return false;
    }
}

// Near rooms lie left of or above the rooms after them.
void sDrlgSortNearRooms(SDRLGROOM** pptRooms, int32_t nCount)
{
    // A fixed number of passes, because the test below is no true ordering: of two rooms placed
    // diagonally, each can lie past the other on one axis, and they would swap whichever came
    // first. A sort that relies on a consistent order, or one that runs until nothing moves, would
    // not do here.
    for (int32_t nPass = 0; nPass < nCount - 1; ++nPass)
    {
        for (int32_t i = 0; i < nCount - 1; ++i)
        {
            const SDRLGRECT& a = pptRooms[i]->tTileRect;
            const SDRLGRECT& b = pptRooms[i + 1]->tTileRect;
            // Rooms that only share an edge are ordered too: with a at X 8 and b at X 0 with width
            // 8, 8 >= 8 holds and b moves to the front.
            if (a.nX >= b.nX + b.nWidth || a.nY >= b.nY + b.nHeight)
            {
                std::swap(pptRooms[i], pptRooms[i + 1]);
            }
        }
    }
}

bool sDrlgRoomsNear(const SDRLGROOM* ptFirst, const SDRLGROOM* ptSecond)
{
    // Near means that the gap is below the limit on both axes; overlapping rooms have negative
    // gaps and pass as well.
    return !DrlgTestRectsApart(&ptFirst->tTileRect, &ptSecond->tTileRect, DRLG_NEAR_ROOM_GAP);
}

// Appends a room of another level to the near array and sorts it; a room
// already there is not added twice, so that every neighbour's array holds a
// room once.
void sDrlgAppendNearRoom(HPALUPOOL hPool, SDRLGROOM* ptRoom1, SDRLGROOM* ptOther)
{
    if (std::find(ptRoom1->pptRoomsNear, ptRoom1->pptRoomsNear + ptRoom1->nRoomsNear, ptOther) !=
        ptRoom1->pptRoomsNear + ptRoom1->nRoomsNear)
    {
        return;
    }
    // The array is kept at exactly nRoomsNear entries, so each addition has to grow it by one. The
    // block may move, and pointers into the old one must not be kept.
    ptRoom1->pptRoomsNear = static_cast<SDRLGROOM**>(PaluReallocPoolMemory(
        hPool, ptRoom1->pptRoomsNear, sizeof(SDRLGROOM*) * static_cast<size_t>(ptRoom1->nRoomsNear + 1),
        __FILE__, __LINE__));
    if (ptRoom1->pptRoomsNear == nullptr)
    {
        PaluAssertFail("ptRoom1->pptVisibleRooms", __FILE__, __LINE__);
    }
    ptRoom1->pptRoomsNear[ptRoom1->nRoomsNear++] = ptOther;
    // Sorting after each addition can shift rooms already present, so an index into the array does
    // not survive this call.
    sDrlgSortNearRooms(ptRoom1->pptRoomsNear, ptRoom1->nRoomsNear);
}

// Links the room's exit j with the rooms of the other level that have exit m:
// without a warp every such room within reach; with one the first such room,
// through a warp link. Answers whether a room was linked.
bool sDrlgLinkExit(HPALUPOOL hPool, SDRLGROOM* ptDrlgRoom, int32_t nExit, SDRLGROOM* ptOtherRoomFirst,
                   int32_t nOtherExit, int32_t nWarpId)
{
    // Only the first room's side is written. The other room gets its own near entries when
    // DrlgInitNearRooms runs for it.
    bool bLinked = false;
    for (SDRLGROOM* ptOther = ptOtherRoomFirst; ptOther != nullptr; ptOther = ptOther->ptNextRoom)
    {
        // The exit flags are consecutive bits from DRLGROOM_FLAG_EXIT0, so exit 2 is tested by
        // shifting that flag two places.
        if ((ptOther->dwFlags & (DRLGROOM_FLAG_EXIT0 << nOtherExit)) == 0)
        {
            continue;
        }
        // An id of -1 stands for an exit without a warp, where the levels adjoin and distance
        // decides. The walk goes on after a hit, since several rooms can be in reach.
        if (nWarpId == -1)
        {
            if (sDrlgRoomsNear(ptDrlgRoom, ptOther))
            {
                sDrlgAppendNearRoom(hPool, ptDrlgRoom, ptOther);
                bLinked = true;
            }
            continue;
        }
        // Across a warp the distance is not tested: the destination counts as near wherever its
        // rectangle lies.
        sDrlgAppendNearRoom(hPool, ptDrlgRoom, ptOther);
        auto* ptWarp =
            static_cast<SDRLGWARP*>(PaluAllocPoolMemory(hPool, sizeof(SDRLGWARP), __FILE__, __LINE__));
        PALU_ASSERT(ptWarp);
        ptWarp->ptOtherRoom = ptOther;
        // The definition comes from this room's level and exit, not from those of the destination.
        ptWarp->ptDef = DrlgGetLevelWarpDef(ptDrlgRoom->ptDrlgLevel, nExit, DRLG_WARP_BOTH);
        ptWarp->bEnabled = 1;
        ptWarp->ptNext = ptDrlgRoom->ptWarpFirst;
        ptDrlgRoom->ptWarpFirst = ptWarp;
        return true;
    }
    return bLinked;
}

// Links exit j of the room to the level it leads to, generating that level
// when needed.
void sDrlgLinkLevelExit(HPALUPOOL hPool, SDRLGROOM* ptDrlgRoom, int32_t nExit)
{
    SDRLGLEVEL* ptLevel = ptDrlgRoom->ptDrlgLevel;
    SDRLG* ptDrlg = ptLevel->ptDrlg;
    // The table is indexed by exit and gives the level behind each one, or LEVEL_ID_NONE where the
    // exit leads nowhere.
    const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, ptLevel->eLevelId);
    const LEVELID eOther = peVis[nExit];
    SDRLGLEVEL* ptOther = eOther != LEVEL_ID_NONE ? DrlgGetLevel(ptDrlg, eOther) : nullptr;
    if (ptOther == nullptr)
    {
        return;
    }
    const LEVELID* peOtherVis = DrlgGetLevelVisIds(ptDrlg, eOther);
    const int32_t nWarpId = DrlgGetLevelWarpId(ptLevel, nExit);
    // The other level's rooms and their exit flags are what gets searched below, so a level
    // without rooms is generated first.
    if (ptOther->ptRoomFirst == nullptr)
    {
        DrlgGenerateLevel(ptOther);
    }
    if (nWarpId != -1)
    {
        // The k-th exit of this level to the other level meets the k-th exit
        // of the other level back to this one.
        int32_t nSkip = static_cast<int32_t>(std::count(peVis, peVis + nExit, eOther));
        // If exits 1 and 4 both lead to the other level, then for exit 4 one earlier match is
        // counted, and the second exit leading back is chosen. The counter goes down only on exits
        // that lead back, because the level test comes first in the condition.
        for (int32_t nOtherExit = 0; nOtherExit < DRLG_LEVEL_NEIGHBOURS; ++nOtherExit)
        {
            if (peOtherVis[nOtherExit] == ptLevel->eLevelId && nSkip-- == 0)
            {
                if (sDrlgLinkExit(hPool, ptDrlgRoom, nExit, ptOther->ptRoomFirst, nOtherExit, nWarpId))
                {
                    return;
                }
                // No room of the other level carries the paired exit, so the search below tries
                // every exit that leads back.
                break;
            }
        }
    }
    // Exits without a warp are handled here alone. The first exit leading back that links at least
    // one room ends the search.
    for (int32_t nOtherExit = 0; nOtherExit < DRLG_LEVEL_NEIGHBOURS; ++nOtherExit)
    {
        if (peOtherVis[nOtherExit] == ptLevel->eLevelId &&
            sDrlgLinkExit(hPool, ptDrlgRoom, nExit, ptOther->ptRoomFirst, nOtherExit, nWarpId))
        {
            return;
        }
    }
}

// A gap runs from the end of the rectangle that starts first to the start of the other, on each
// axis alone. X 0 with width 8 against X 10 gives 2; touching edges give 0 and overlap gives a
// negative value. The flag settles whose size is subtracted when both start at the same place.
void sDrlgComputeGaps(const SDRLGRECT& a, const SDRLGRECT& b, bool bFirstWhenEqual, int32_t* pnGapX,
                      int32_t* pnGapY)
{
    const bool bFirstX = bFirstWhenEqual ? a.nX <= b.nX : a.nX < b.nX;
    const bool bFirstY = bFirstWhenEqual ? a.nY <= b.nY : a.nY < b.nY;
    *pnGapX = bFirstX ? b.nX - a.nWidth - a.nX : a.nX - b.nWidth - b.nX;
    *pnGapY = bFirstY ? b.nY - a.nHeight - a.nY : a.nY - b.nHeight - b.nY;
}

} // namespace

// ---------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------

SDRLGROOM* DrlgAllocRoom(SDRLGLEVEL* ptDrlgLevel, int32_t eType)
{
    PALU_ASSERT(ptDrlgLevel);
    PALU_ASSERT(ptDrlgLevel->ptDrlg);
    auto* ptDrlgRoom = static_cast<SDRLGROOM*>(
        PaluAllocPoolMemory(ptDrlgLevel->ptDrlg->hPool, sizeof(SDRLGROOM), __FILE__, __LINE__));
    PALU_ASSERT(ptDrlgRoom);
    ptDrlgRoom->ptDrlgLevel = ptDrlgLevel;
    ptDrlgRoom->eType = eType;
    ptDrlgRoom->bStatus = DRLGROOM_STATUS_NONE;
    // Each room draws its seed from the level's seed and moves that seed on, so the order in which
    // rooms are allocated decides their random numbers. An extra or missing call changes every
    // room allocated after it.
    SeedInit(&ptDrlgRoom->tSeed, SeedNextRandom(&ptDrlgLevel->tSeed));
    // The word is the first draw from the room's own seed; later users of that seed continue from
    // the second.
    ptDrlgRoom->dwSeedWord = SeedNextRandom(&ptDrlgRoom->tSeed);
    if ((ptDrlgLevel->dwFlags & DRLGLEVEL_FLAG_CLIENT) != 0)
    {
        ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_CLIENT;
    }
    if (eType == DRLGROOM_TYPE_OUTDOOR)
    {
        OutdoorAllocRoomData(ptDrlgRoom);
    }
    else if (eType == DRLGROOM_TYPE_PRESET)
    {
        PresetAllocRoomData(ptDrlgRoom);
    }
    // The room is not in the level's list yet. DrlgAddRoomToLevel puts it there, and the near room
    // search sees it only from then on.
    return ptDrlgRoom;
}

void DrlgFreeRoom(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    // The pool is reached through the room, so it is fetched before anything is torn down. The
    // room itself goes last, since every step here still reads from it.
    const HPALUPOOL hPool = sDrlgRoomPool(ptDrlgRoom);
    DrlgActivateForgetRoom(ptDrlgRoom);
    DrlgFreeRoomWarpLinks(hPool, ptDrlgRoom);
    PaluFreePoolMemory(hPool, ptDrlgRoom->pptRoomsNear, __FILE__, __LINE__);
    ptDrlgRoom->pptRoomsNear = nullptr;
    ptDrlgRoom->nRoomsNear = 0;
    if (ptDrlgRoom->eType == DRLGROOM_TYPE_OUTDOOR)
    {
        OutdoorFreeRoomData(ptDrlgRoom);
    }
    else if (ptDrlgRoom->eType == DRLGROOM_TYPE_PRESET)
    {
        PresetFreeRoomData(ptDrlgRoom);
    }
    PresetFreeUnitChain(hPool, ptDrlgRoom->ptPresetUnitFirst);
    ptDrlgRoom->ptPresetUnitFirst = nullptr;

    // Room links go both ways: the neighbour forgets this room too.
    while (ptDrlgRoom->ptLinkFirst != nullptr)
    {
        SDRLGLINK* ptLink = ptDrlgRoom->ptLinkFirst;
        // The head moves on before the link is freed, because the next pointer is stored inside
        // the link.
        ptDrlgRoom->ptLinkFirst = ptLink->ptNext;
        if (ptLink->bRoomLink && ptLink->ptOther != nullptr)
        {
            // Without this the neighbour would keep a link whose room and rectangle pointers lead
            // into freed memory.
            sDrlgUnlinkRoomLink(hPool, &static_cast<SDRLGROOM*>(ptLink->ptOther)->ptLinkFirst, ptDrlgRoom);
        }
        PaluFreePoolMemory(hPool, ptLink, __FILE__, __LINE__);
    }

    SDRLGLEVEL* ptLevel = ptDrlgRoom->ptDrlgLevel;
    // The count goes down only if the room is found, so a room that was allocated but not added to
    // the level can be freed as well.
    for (SDRLGROOM** pptRoom = &ptLevel->ptRoomFirst; *pptRoom != nullptr; pptRoom = &(*pptRoom)->ptNextRoom)
    {
        if (*pptRoom == ptDrlgRoom)
        {
            *pptRoom = ptDrlgRoom->ptNextRoom;
            --ptLevel->nRooms;
            break;
        }
    }
    RoomTileFreeTiles(ptDrlgRoom);
    DrlgFreeLogicalRoomInfo(ptDrlgRoom);
    KaCMPFreeTileLibrary(&ptDrlgRoom->tTileLibrary);
    PaluFreePoolMemory(hPool, ptDrlgRoom, __FILE__, __LINE__);
}

void DrlgAddRoomToLevel(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgLevel);
    PALU_ASSERT(ptDrlgRoom);
    // Rooms are put in front, so the list runs from newest to oldest. Where sDrlgLinkExit takes
    // the first matching room, that is the one added last. Adding a room twice would break the
    // chain, and nothing here checks for it.
    ptDrlgRoom->ptNextRoom = ptDrlgLevel->ptRoomFirst;
    ptDrlgLevel->ptRoomFirst = ptDrlgRoom;
    ++ptDrlgLevel->nRooms;
}

SDRLG* DrlgRoomGetDrlg(const SDRLGROOM* ptDrlgRoom)
{
    const SDRLGROOM* ptRoom = ptDrlgRoom;
    PALU_ASSERT(ptRoom);
    PALU_ASSERT(ptRoom->ptDrlgLevel);
    PALU_ASSERT(ptRoom->ptDrlgLevel->ptDrlg);
    // Each step of the chain is asserted, so callers such as sDrlgRoomPool use the result without
    // a test.
    return ptRoom->ptDrlgLevel->ptDrlg;
}

void DrlgSetActiveRoom(SDRLGROOM* ptDrlgRoom, HROOM hRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    // This handle marks the room as active: DrlgGetNearActiveRooms and PresetUpdatePops pass over
    // rooms where it is null.
    ptDrlgRoom->hRoom = hRoom;
}

void DrlgRoomDetachActiveRoom(SDRLGROOM* ptDrlgRoom, BOOL bClient, uint32_t dwActiveFlags)
{
    PALU_ASSERT(ptDrlgRoom);
    ptDrlgRoom->hRoom = nullptr;
    // Only the populated bit outlives the active room; the assignment clears all other bits of
    // dwFlags2.
    ptDrlgRoom->dwFlags2 = dwActiveFlags & DRLGROOM_FLAG2_POPULATED;
    if ((ptDrlgRoom->dwFlags & DRLGROOM_FLAG_BUILT) != 0)
    {
        // The last argument is 0 for the client and 1 otherwise. A room whose tiles were not built
        // has nothing to release.
        RoomTileReleaseRoom(ptDrlgRoom, bClient ? 0 : 1);
    }
}

// ---------------------------------------------------------------------------
// Links and warp links
// ---------------------------------------------------------------------------

void DrlgLinkRooms(SDRLGROOM* ptFirst, SDRLGROOM* ptSecond, int32_t nDir)
{
    PALU_ASSERT(ptFirst);
    PALU_ASSERT(ptSecond);
    const HPALUPOOL hPool = sDrlgRoomPool(ptFirst);
    // Each side is tested on its own, so a repeated call adds nothing and a link present on one
    // side only is completed.
    if (!sDrlgHasRoomLink(ptFirst, ptSecond))
    {
        sDrlgPrependLink(hPool, &ptFirst->ptLinkFirst, {ptSecond, nDir, 0, 1, &ptSecond->tTileRect, nullptr});
    }
    if (!sDrlgHasRoomLink(ptSecond, ptFirst))
    {
        // The way back is the opposite direction, two steps round the four: 0 gives -2 & 3 = 2,
        // and 3 gives 1. The link points at the other room's rectangle instead of copying it, so
        // it is valid only while that room lives.
        sDrlgPrependLink(hPool, &ptSecond->ptLinkFirst,
                         {ptFirst, (nDir - 2) & 3, 0, 1, &ptFirst->tTileRect, nullptr});
    }
}

void DrlgAddLevelLink(SDRLGLINK** pptLinkFirst, SDRLGLEVEL* ptDrlgLevel, int32_t nDir, int32_t nValue)
{
    PALU_ASSERT(pptLinkFirst);
    PALU_ASSERT(ptDrlgLevel);
    auto* ptNew = static_cast<SDRLGLINK*>(
        PaluAllocPoolMemory(ptDrlgLevel->ptDrlg->hPool, sizeof(SDRLGLINK), __FILE__, __LINE__));
    PALU_ASSERT(ptNew);
    *ptNew = SDRLGLINK{ptDrlgLevel, nDir, nValue, 0, &ptDrlgLevel->tTileRect, nullptr};
    SDRLGLINK* ptHead = *pptLinkFirst;
    // A new head is possible only when the list is empty or holds a single link.
    if (ptHead == nullptr || (ptHead->ptNext == nullptr && sDrlgCompareLevelLinks(ptHead, ptNew)))
    {
        ptNew->ptNext = ptHead;
        *pptLinkFirst = ptNew;
        return;
    }
    // The head keeps its place; the new link goes before the first later
    // link it precedes, else at the end.
    SDRLGLINK* ptPrev = ptHead;
    // Links the new one does not precede are passed over, so among equals it ends up last.
    while (ptPrev->ptNext != nullptr && !sDrlgCompareLevelLinks(ptPrev->ptNext, ptNew))
    {
        ptPrev = ptPrev->ptNext;
    }
    ptNew->ptNext = ptPrev->ptNext;
    ptPrev->ptNext = ptNew;
}

void DrlgFreeWarpLinkList(HPALUPOOL hPool, SDRLGWARP* ptFirst)
{
    DrlgFreeChain(hPool, ptFirst);
}

void DrlgFreeRoomWarpLinks(HPALUPOOL hPool, SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    DrlgFreeWarpLinkList(hPool, ptDrlgRoom->ptWarpFirst);
    // Cleared so that the room does not keep a pointer to freed links.
    ptDrlgRoom->ptWarpFirst = nullptr;
}

// ---------------------------------------------------------------------------
// Near rooms
// ---------------------------------------------------------------------------

void DrlgInitNearRooms(HPALUPOOL hPool, SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    SDRLGLEVEL* ptLevel = ptDrlgRoom->ptDrlgLevel;
    PALU_ASSERT(ptLevel);
    // Sized to the level's rooms, however many lie within reach.
    std::vector<SDRLGROOM*> vNear;
    // The room itself is in the list once it was added to the level, and its gaps to itself are
    // negative, so it normally lands in its own near array. PresetUpdatePops depends on that to
    // reach the room the position is in.
    for (SDRLGROOM* ptOther = ptLevel->ptRoomFirst; ptOther != nullptr; ptOther = ptOther->ptNextRoom)
    {
        if (sDrlgRoomsNear(ptDrlgRoom, ptOther))
        {
            vNear.push_back(ptOther);
        }
    }
    sDrlgSortNearRooms(vNear.data(), static_cast<int32_t>(vNear.size()));
    // The old array is dropped first, so calling this again rebuilds the near rooms instead of
    // adding to them.
    PaluFreePoolMemory(hPool, ptDrlgRoom->pptRoomsNear, __FILE__, __LINE__);
    ptDrlgRoom->pptRoomsNear = nullptr;
    ptDrlgRoom->nRoomsNear = static_cast<int32_t>(vNear.size());
    // With no near room the pointer stays null and the count 0; the append for exits starts from
    // that state as well.
    if (!vNear.empty())
    {
        ptDrlgRoom->pptRoomsNear = static_cast<SDRLGROOM**>(
            PaluAllocPoolMemory(hPool, sizeof(SDRLGROOM*) * vNear.size(), __FILE__, __LINE__));
        PALU_ASSERT(ptDrlgRoom->pptRoomsNear);
        std::copy(vNear.begin(), vNear.end(), ptDrlgRoom->pptRoomsNear);
    }

    // Exits come after the level's own rooms, because each linked room is appended to the array
    // built above. This may generate the neighbouring levels.
    for (int32_t nExit = 0; nExit < DRLG_LEVEL_NEIGHBOURS; ++nExit)
    {
        if ((ptDrlgRoom->dwFlags & (DRLGROOM_FLAG_EXIT0 << nExit)) != 0)
        {
            sDrlgLinkLevelExit(hPool, ptDrlgRoom, nExit);
        }
    }

    if (DrlgIsTownLevel(ptLevel->eLevelId))
    {
        return;
    }
    // Has to follow the exits: the level is not a town here, so a town room can only have entered
    // the array through one of them. The flag makes DrlgGetRoomSpawnLevelId answer LEVEL_ID_NONE
    // for this room.
    for (int32_t nNear = 0; nNear < ptDrlgRoom->nRoomsNear; ++nNear)
    {
        if (DrlgIsTownLevel(DrlgGetRoomLevelId(ptDrlgRoom->pptRoomsNear[nNear])))
        {
            ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_NOSPAWN;
        }
    }
}

int32_t DrlgGetNearRoomCount(const SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    return ptDrlgRoom->nRoomsNear;
}

// The caller's array needs space for DrlgGetNearRoomCount entries, not just for the active rooms,
// because the rest is filled with null. Five near rooms of which three are active give three
// handles, two nulls and the answer 3.
int32_t DrlgGetNearActiveRooms(const SDRLGROOM* ptDrlgRoom, HROOM* phRooms)
{
    PALU_ASSERT(ptDrlgRoom);
    int32_t nFilled = 0;
    for (int32_t nNear = 0; nNear < ptDrlgRoom->nRoomsNear; ++nNear)
    {
        const SDRLGROOM* ptNear = ptDrlgRoom->pptRoomsNear[nNear];
        if (ptNear != nullptr && ptNear->hRoom != nullptr)
        {
            phRooms[nFilled++] = ptNear->hRoom;
        }
    }
    for (int32_t nRest = nFilled; nRest < ptDrlgRoom->nRoomsNear; ++nRest)
    {
        phRooms[nRest] = nullptr;
    }
    return nFilled;
}

// ---------------------------------------------------------------------------
// Preset units
// ---------------------------------------------------------------------------

SPRESETUNIT* DrlgAddPresetUnit(SDRLGROOM* ptDrlgRoom, HPALUPOOL hPool, int32_t eType, int32_t nClass,
                               int32_t nMode, int32_t nX, int32_t nY)
{
    // When a room is given, the pool should be that of its DRLG, since DrlgFreeRoom returns the
    // chain there. Without a room the unit is in no list and belongs to the caller.
    auto* ptUnit =
        static_cast<SPRESETUNIT*>(PaluAllocPoolMemory(hPool, sizeof(SPRESETUNIT), __FILE__, __LINE__));
    PALU_ASSERT(ptUnit);
    *ptUnit = SPRESETUNIT{eType, nClass, nMode, nX, nY, 0, nullptr, nullptr};
    if (ptDrlgRoom != nullptr)
    {
        ptUnit->ptNext = ptDrlgRoom->ptPresetUnitFirst;
        ptDrlgRoom->ptPresetUnitFirst = ptUnit;
    }
    return ptUnit;
}

SPRESETUNIT* DrlgGetPresetUnits(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    // A client room gives its units on every call. Other rooms give them once, and the flag makes
    // later calls answer null, so that the units are not handed out twice. The chain stays with
    // the room in both cases and must not be freed by the caller.
    if ((ptDrlgRoom->dwFlags & DRLGROOM_FLAG_CLIENT) != 0)
    {
        return ptDrlgRoom->ptPresetUnitFirst;
    }
    if ((ptDrlgRoom->dwFlags & DRLGROOM_FLAG_UNITS_GIVEN) != 0)
    {
        return nullptr;
    }
    ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_UNITS_GIVEN;
    return ptDrlgRoom->ptPresetUnitFirst;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

LEVELID DrlgGetRoomLevelId(const SDRLGROOM* ptDrlgRoom)
{
    // A null room or a room without a level is an accepted input here, unlike in DrlgRoomGetDrlg.
    if (ptDrlgRoom == nullptr || ptDrlgRoom->ptDrlgLevel == nullptr)
    {
        return LEVEL_ID_NONE;
    }
    return ptDrlgRoom->ptDrlgLevel->eLevelId;
}

LEVELID DrlgGetRoomSpawnLevelId(const SDRLGROOM* ptDrlgRoom)
{
    if (ptDrlgRoom == nullptr)
    {
        // A null room brings a warning and an answer instead of a stop.
        PaluAssertWarn("ptRoom", __FILE__, __LINE__);
        return LEVEL_ID_NONE;
    }
    return (ptDrlgRoom->dwFlags & DRLGROOM_FLAG_NOSPAWN) != 0 ? LEVEL_ID_NONE
                                                              : DrlgGetRoomLevelId(ptDrlgRoom);
}

BOOL DrlgTestRoomNoPopulate(const SDRLGROOM* ptDrlgRoom)
{
    if (ptDrlgRoom == nullptr)
    {
        PaluAssertWarn("ptRoom", __FILE__, __LINE__);
        return 0;
    }
    // Turns the masked bits into a plain 0 or 1.
    return DrlgTestRoomSpecial(ptDrlgRoom) != 0 ? 1 : 0;
}

uint32_t DrlgTestRoomSpecial(const SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    // The result is the masked flag bits themselves, so test it against 0 and not against 1.
    return ptDrlgRoom->dwFlags & DRLGROOM_FLAG_SPECIAL;
}

BOOL DrlgIsRoomOutdoors(const SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    if (ptDrlgRoom->eType == DRLGROOM_TYPE_OUTDOOR)
    {
        return 1;
    }
    if (ptDrlgRoom->eType == DRLGROOM_TYPE_PRESET)
    {
        // A preset room can be either, and its flag decides. The value is the raw bit, so only
        // zero or nonzero has meaning.
        return static_cast<BOOL>(ptDrlgRoom->dwFlags & DRLGROOM_FLAG_OUTDOORS);
    }
    return 0;
}

void DrlgGetRoomLevelLight(const SDRLGROOM* ptDrlgRoom, uint8_t* pbIntensity, uint8_t* pbRed,
                           uint8_t* pbGreen, uint8_t* pbBlue)
{
    // All four outputs are written in any case; a level without a definition gives 0 for each.
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(DrlgGetRoomLevelId(ptDrlgRoom));
    *pbIntensity = ptDef != nullptr ? ptDef->nIntensity : 0;
    *pbRed = ptDef != nullptr ? ptDef->nRed : 0;
    *pbGreen = ptDef != nullptr ? ptDef->nGreen : 0;
    *pbBlue = ptDef != nullptr ? ptDef->nBlue : 0;
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

BOOL DrlgRectContains(const SDRLGRECT* ptRect, int32_t nX, int32_t nY)
{
    // The right and bottom ends are outside: X 10 with width 4 holds 10 to 13. Rectangles side by
    // side therefore share no point.
    return nX >= ptRect->nX && nX < ptRect->nX + ptRect->nWidth && nY >= ptRect->nY &&
           nY < ptRect->nY + ptRect->nHeight;
}

BOOL DrlgRectContainsInclusive(const SDRLGRECT* ptRect, int32_t nX, int32_t nY)
{
    // Here the far ends belong to the rectangle, so X 10 with width 4 also takes 14.
    return nX >= ptRect->nX && nX <= ptRect->nX + ptRect->nWidth && nY >= ptRect->nY &&
           nY <= ptRect->nY + ptRect->nHeight;
}

BOOL DrlgGetRectGaps(const SDRLGRECT* ptFirst, const SDRLGRECT* ptSecond, int32_t nMargin, int32_t* pnGapX,
                     int32_t* pnGapY)
{
    sDrlgComputeGaps(*ptFirst, *ptSecond, false, pnGapX, pnGapY);
    // Apart means that at least one axis has a gap of the margin or more. Touching rectangles have
    // a gap of 0, so they count as apart with margin 0 but not with margin 1.
    return *pnGapX < nMargin && *pnGapY < nMargin ? 0 : 1;
}

BOOL DrlgTestRectsApart(const SDRLGRECT* ptFirst, const SDRLGRECT* ptSecond, int32_t nMargin)
{
    int32_t nGapX = 0;
    int32_t nGapY = 0;
    return DrlgGetRectGaps(ptFirst, ptSecond, nMargin, &nGapX, &nGapY);
}

BOOL DrlgTestRectsTouch(const SDRLGRECT* ptFirst, const SDRLGRECT* ptSecond, int32_t nMargin)
{
    int32_t nGapX = 0;
    int32_t nGapY = 0;
    sDrlgComputeGaps(*ptFirst, *ptSecond, true, &nGapX, &nGapY);
    if (nMargin == 0)
    {
        // With margin 0, overlap, a shared edge and a shared corner all count.
        return nGapX <= 0 && nGapY <= 0 ? 1 : 0;
    }
    // With a margin, one axis has to meet exactly while the other may be off by up to the margin.
    // For margin 2, gaps of 0 and 2 pass and gaps of 1 and 1 do not; rectangles that overlap on
    // both axes fail too.
    return (nGapX == 0 && nGapY <= nMargin) || (nGapY == 0 && nGapX <= nMargin) ? 1 : 0;
}

// Tells on which side of the first rectangle the second lies: 0 for smaller X, 1 for smaller Y, 2
// for larger X, 3 for larger Y. Opposite sides differ by two, as DrlgLinkRooms expects.
int32_t DrlgGetAdjacentDirection(const SDRLGRECT* ptFirst, const SDRLGRECT* ptSecond)
{
    const SDRLGRECT& a = *ptFirst;
    const SDRLGRECT& b = *ptSecond;
    // Only the edge positions on this axis are compared, so the rectangles need not lie beside
    // each other on the other one. X is tried first and wins when both axes meet: a at X 8 and b
    // at X 0 with width 8 give 0.
    if (a.nX > b.nX ? b.nX + b.nWidth == a.nX : a.nX + a.nWidth == b.nX)
    {
        return a.nX > b.nX ? 0 : 2;
    }
    if (a.nY > b.nY ? b.nY + b.nHeight == a.nY : a.nY + a.nHeight == b.nY)
    {
        return a.nY > b.nY ? 1 : 3;
    }
    return -1;
}

BOOL DrlgTestRoomFree(const SDRLGLEVEL* ptDrlgLevel, const SDRLGROOM* ptDrlgRoom, const SDRLGROOM* ptExcept,
                      int32_t nMargin)
{
    for (const SDRLGROOM* ptOther = ptDrlgLevel->ptRoomFirst; ptOther != nullptr;
         ptOther = ptOther->ptNextRoom)
    {
        // The room may already be in the level's list, so it is not tested against itself. A null
        // ptExcept leaves out no further room.
        if (ptOther != ptDrlgRoom && ptOther != ptExcept &&
            !DrlgTestRectsApart(&ptDrlgRoom->tTileRect, &ptOther->tTileRect, nMargin))
        {
            return 0;
        }
    }
    return 1;
}
