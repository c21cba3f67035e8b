// Acts and active rooms: the act's records, active rooms made from generated
// rooms with their rectangles, near rooms, units, clients, events and corpse
// ring; the town of each act; and the portal-level masks. The coordinate
// conversions are in DungeonCoords.
#include "KaCommon/DUNGEON/Dungeon.h"

#include <array>
#include <cstring>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgAnim.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgSteps.h"
#include "KaCommon/DRLG/DrlgWarp.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Indexed by the zero-based act number, so act 0 gives level 1 and act 4 gives level 109. An entry
// has to be added here whenever NUM_ACTS grows.
constexpr std::array<LEVELID, NUM_ACTS> sgcActTownLevels = {1, 40, 75, 103, 109};

// Slots added to a room's client array when it is full. An array with no slots goes to 4 on the
// first client and to 8 on the fifth.
constexpr int32_t sgcClientGrowth = 4;
constexpr uint32_t sgcSpawnBlockMask = 0x1C09;         // what blocks a player
constexpr uint32_t sgcUnitFlagKeepRoomMark = 0x400000; // the unit is released from rooms on its own
constexpr uint32_t sgcUnitFlagRoomReleased = 0x800000;
constexpr uint32_t sgcUnitFlag2RoomReleased = 0x20;

// The far edges are exclusive, so rooms that share an edge never both claim a tile. A room at tile
// 10 with size 8 holds tiles 10 to 17, and tile 18 belongs to its neighbour. A size of zero holds
// nothing.
bool sDungeonTileRectContains(const SCOORDS& tCoords, int32_t nTileX, int32_t nTileY)
{
    return nTileX >= tCoords.nTileX && nTileX < tCoords.nTileX + tCoords.nSizeTileX &&
           nTileY >= tCoords.nTileY && nTileY < tCoords.nTileY + tCoords.nSizeTileY;
}

// Fills the room's near array with the built active rooms of its generated
// room's near rooms.
void sDungeonFillNearRooms(SROOM* ptRoom)
{
    // The whole array is rewritten and the count replaced, so this can be repeated whenever a near
    // room is built. The array must already have room for DrlgGetNearRoomCount entries.
    ptRoom->nRoomsNear = DrlgGetNearActiveRooms(ptRoom->ptDrlgRoom, ptRoom->pptRoomsNear);
}

// Lets every unit of the room go (marking it released), then frees what the
// room owns and the room.
void sDungeonReleaseRoom(SROOM* ptRoom)
{
    // The act must still be alive here, because the pool that owns the room's memory is reached
    // through it.
    const HPALUPOOL hPool = ptRoom->ptAct->hPool;
    // The loop takes the head each time, so it ends only because every turn unlinks that head,
    // either through UnitRemoveFromRoomAny or by hand below.
    while (ptRoom->ptUnitFirst != nullptr)
    {
        SUNIT* ptUnit = ptRoom->ptUnitFirst;
        // Units with this flag miss the dwFlags2 mark but still get the released flag in dwFlags.
        if ((ptUnit->dwFlags & sgcUnitFlagKeepRoomMark) == 0)
        {
            ptUnit->dwFlags2 |= sgcUnitFlag2RoomReleased;
        }
        ptUnit->dwFlags |= sgcUnitFlagRoomReleased;
        UnitRemoveFromRoomAny(ptUnit);
        // A unit the room list holds but that names no room is unlinked here.
        if (ptRoom->ptUnitFirst == ptUnit)
        {
            ptRoom->ptUnitFirst = ptUnit->ptRoomNext;
            if (ptUnit->ptRoomNext != nullptr)
            {
                // pptRoomLink holds the address of the pointer that leads to a unit. The successor
                // is now first, so its link must name the room's head instead of a field in the
                // removed unit.
                ptUnit->ptRoomNext->pptRoomLink = &ptRoom->ptUnitFirst;
            }
            ptUnit->ptRoomNext = nullptr;
            ptUnit->hListedRoom = nullptr;
            ptUnit->pptRoomLink = nullptr;
            UnitLeaveSolidList(ptUnit, ptRoom);
        }
    }
    // Collision and events are reached through the room's fields, so they go before the room
    // itself. The tiles are not freed here, since the room only points to them.
    CollisionFreeRoomCollision(hPool, ptRoom);
    DungeonFreeRoomEvents(ptRoom);
    PaluFreePoolMemory(hPool, ptRoom->phClients, __FILE__, __LINE__);
    PaluFreePoolMemory(hPool, ptRoom->pptRoomsNear, __FILE__, __LINE__);
    PaluFreePoolMemory(hPool, ptRoom, __FILE__, __LINE__);
}

// A client's id: the first field of every client record, read here without
// the rest of the record, which the game library owns.
uint32_t sDungeonClientId(const SCLIENT* hClient)
{
    uint32_t dwId = 0;
    // Copying the bytes reads the id without needing the record's full type.
    std::memcpy(&dwId, hClient, sizeof(dwId));
    return dwId;
}

// Exchange sort of the client handles by ascending client id. The id, not the
// handle's address, keeps the order (and so whom a room change serves first)
// the same wherever the heap placed the clients.
void sDungeonSortClients(SROOM* ptRoom)
{
    // After a pass the largest id left stands at index nPass, so the next pass can stop one
    // earlier. Ids 7, 3, 5 become 3, 5, 7 in the first pass, and the second swaps nothing and ends
    // the sort. With no client or one client the loop does not run.
    for (int32_t nPass = ptRoom->nNumClients - 1; nPass >= 1; --nPass)
    {
        bool bSwapped = false;
        for (int32_t i = 0; i < nPass; ++i)
        {
            // The comparison is strict, so equal ids are not swapped and cannot keep the passes
            // going.
            if (sDungeonClientId(ptRoom->phClients[i]) > sDungeonClientId(ptRoom->phClients[i + 1]))
            {
                std::swap(ptRoom->phClients[i], ptRoom->phClients[i + 1]);
                bSwapped = true;
            }
        }
        if (!bSwapped)
        {
            break;
        }
    }
}

// Only the first nNumClients slots are checked; slots past the count may be null. The add and
// remove methods run this first, because the sort reads an id through every handle in that range.
void sDungeonCheckClients(const SROOM* ptRoom)
{
    for (int32_t i = 0; i < ptRoom->nNumClients; ++i)
    {
        if (ptRoom->phClients[i] == nullptr)
        {
            PaluAssertFail("ptRoom->phClients[i]", __FILE__, __LINE__);
        }
    }
}

// The caller passes its own line number, so a failed check points at the caller and not at this
// helper. The result can still be null when the room has no generated room, and callers have to
// deal with that.
const SDRLGROOM* sDungeonDrlgRoom(HROOM hRoom, const char* szText, int nLine)
{
    if (hRoom == nullptr)
    {
        PaluAssertFail(szText, __FILE__, nLine);
    }
    return hRoom->ptDrlgRoom;
}

// The two member pointers choose a list and its count and must belong together, such as ptWalls
// with nWalls. The count is zeroed before any test, so a caller that gets null can still loop over
// it.
SDRLGTILE* sDungeonTileList(HROOM hRoom, int32_t* pnCount, SDRLGTILE* SDRLGTILES::*pptArray,
                            int32_t SDRLGTILES::*pnArrayCount)
{
    *pnCount = 0;
    if (hRoom == nullptr || hRoom->ptTiles == nullptr)
    {
        return nullptr;
    }
    *pnCount = hRoom->ptTiles->*pnArrayCount;
    return hRoom->ptTiles->*pptArray;
}

// Equal edges pass, so an empty rectangle is accepted and only a reversed one fails.
void sDungeonCheckRect(const RECT* prc)
{
    if (prc->top > prc->bottom)
    {
        PaluAssertFail("prc->top <= prc->bottom", __FILE__, __LINE__);
    }
    if (prc->left > prc->right)
    {
        PaluAssertFail("prc->left <= prc->right", __FILE__, __LINE__);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Acts
// ---------------------------------------------------------------------------

SACT* DungeonAllocAct(uint8_t bAct, uint32_t dwSeed, BOOL bClient, SGAMEDATA* ptGame, uint8_t bDifficulty,
                      HPALUPOOL hPool, LEVELID eStartLevel, PFNAUTOMAPROOM pfnAutomapRoom,
                      PFNAUTOMAPLEVEL pfnAutomapLevel)
{
    // A negative act number or one past the last act would index the act tables.
    PALU_ASSERT(bAct < NUM_ACTS);
    auto* ptAct = static_cast<SACT*>(PaluAllocPoolMemory(hPool, sizeof(SACT), __FILE__, __LINE__));
    PALU_ASSERT(ptAct);
    ptAct->bAct = bAct;
    ptAct->dwInitSeed = dwSeed;
    ptAct->bClient = bClient;
    ptAct->hPool = hPool;
    // A client passes no level to generate and leaves eStartLevel in the act unset. On a server
    // the start level is both stored and handed to the generator.
    const LEVELID eGenerate = bClient ? LEVEL_ID_NONE : eStartLevel;
    if (!bClient)
    {
        ptAct->eStartLevel = eStartLevel;
    }
    // The generator receives the act itself, so the number, seed, side and pool are filled in
    // before this call. The environment does not exist yet at this point.
    ptAct->ptDrlg = DrlgAlloc(ptAct, bAct, 0, dwSeed, eGenerate, bClient, ptGame, bDifficulty, pfnAutomapRoom,
                              pfnAutomapLevel);
    ptAct->ptEnvironment = EnvAlloc(hPool);
    // The town tile is worked out from the generated data, so it has to follow DrlgAlloc.
    DrlgInitTownTile(ptAct->ptDrlg, &ptAct->tTownTile);
    return ptAct;
}

void DungeonFreeAct(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    DrlgFree(ptAct->ptDrlg);
    // The act stays in use during the room releases below, so it must not keep a pointer to the
    // freed generator data.
    ptAct->ptDrlg = nullptr;
    while (ptAct->ptRoomFirst != nullptr)
    {
        SROOM* ptRoom = ptAct->ptRoomFirst;
        // The head moves on before the release, because the release frees the room together with
        // its next pointer. Near arrays are not repaired as in DungeonFreeRoom, since every room
        // of the act is going.
        ptAct->ptRoomFirst = ptRoom->ptNextRoom;
        sDungeonReleaseRoom(ptRoom);
    }
    EnvFree(ptAct->hPool, ptAct->ptEnvironment);
    // The act goes last, because releasing the rooms and the environment still needs its pool.
    PaluFreePoolMemory(ptAct->hPool, ptAct, __FILE__, __LINE__);
}

// The callback runs at the end of DungeonAllocRoom, so rooms that already exist when it is set are
// not reported. Passing null turns it off.
void DungeonSetRoomCallback(SACT* ptAct, PFNROOMCALLBACK pfnRoomCallback)
{
    if (ptAct == nullptr)
    {
        PaluAssertWarn("ptAct", __FILE__, __LINE__);
        return;
    }
    ptAct->pfnRoomCallback = pfnRoomCallback;
}

HROOM DungeonGetFirstRoom(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    return ptAct->ptRoomFirst;
}

// Walks the act's active rooms from the newest to the oldest and tests game coordinates. A null
// act or a point outside all active rooms gives null.
HROOM DungeonFindRoomInAct(SACT* ptAct, int32_t nX, int32_t nY)
{
    if (ptAct == nullptr)
    {
        return nullptr;
    }
    for (SROOM* ptRoom = ptAct->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        if (DungeonTestCoordsContain(&ptRoom->tCoords, nX, nY))
        {
            return ptRoom;
        }
    }
    return nullptr;
}

// Same walk as DungeonFindRoomInAct, but in tile coordinates, which use the other origin and size
// fields of the room.
HROOM DungeonFindRoomAtTileInAct(SACT* ptAct, int32_t nTileX, int32_t nTileY)
{
    if (ptAct == nullptr)
    {
        return nullptr;
    }
    for (SROOM* ptRoom = ptAct->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        if (sDungeonTileRectContains(ptRoom->tCoords, nTileX, nTileY))
        {
            return ptRoom;
        }
    }
    return nullptr;
}

void DungeonChangeLevelActivation(HROOM hRoomOld, HROOM hRoomNew)
{
    // Either room may be null and is then passed on as a null generated room.
    DrlgActivateChangeLevel(hRoomOld != nullptr ? hRoomOld->ptDrlgRoom : nullptr,
                            hRoomNew != nullptr ? hRoomNew->ptDrlgRoom : nullptr);
}

// Asks the generator instead of walking the act's room list as DungeonFindRoomAtTileInAct does. It
// also asserts the act, where that one returns null.
HROOM DungeonGetRoomAtTile(SACT* ptAct, int32_t nTileX, int32_t nTileY)
{
    PALU_ASSERT(ptAct);
    return DrlgGetActiveRoomAtTile(ptAct->ptDrlg, nTileX, nTileY);
}

// The hint is optional. An active room is translated to its generated room, which is what the
// generator works with.
void DungeonActivateRoomAtTile(SACT* ptAct, LEVELID eLevelId, int32_t nTileX, int32_t nTileY, HROOM hRoomHint)
{
    PALU_ASSERT(ptAct);
    DrlgActivateRoomAtTile(ptAct->ptDrlg, eLevelId, nTileX, nTileY,
                           hRoomHint != nullptr ? hRoomHint->ptDrlgRoom : nullptr);
}

void DungeonDeactivateRoomAtTile(SACT* ptAct, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                                 HROOM hRoomHint)
{
    PALU_ASSERT(ptAct);
    DrlgDeactivateRoomAtTile(ptAct->ptDrlg, eLevelId, nTileX, nTileY,
                             hRoomHint != nullptr ? hRoomHint->ptDrlgRoom : nullptr);
}

// Works like DungeonChangeLevelActivation, with null allowed on both sides, but goes to the
// generator's room change instead of its level change.
void DungeonChangeRoomActivation(HROOM hRoomOld, HROOM hRoomNew)
{
    DrlgActivateChangeRoom(hRoomOld != nullptr ? hRoomOld->ptDrlgRoom : nullptr,
                           hRoomNew != nullptr ? hRoomNew->ptDrlgRoom : nullptr);
}

BOOL DungeonTestRoomCanUnTile(SACT* ptAct, HROOM hRoom)
{
    PALU_ASSERT(ptAct);
    // The side is checked before the room, so a call on a client act fails whatever room it
    // passes.
    if (ptAct->bClient)
    {
        PaluAssertFail("Only servers should use DungeonTestRoomCanUnTile.", __FILE__, __LINE__);
    }
    const SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    PALU_ASSERT(ptRoom->ptDrlgRoom);
    return DrlgTestRoomCanUnTile(ptRoom->ptDrlgRoom);
}

HROOM DungeonGetFirstRingRoom(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    return DrlgGetFirstRingRoom(ptAct->ptDrlg);
}

// Continues a walk begun with DungeonGetFirstRingRoom: the room returned last goes in as hRoom.
// Both calls must use the same act.
HROOM DungeonGetNextRingRoom(SACT* ptAct, HROOM hRoom)
{
    PALU_ASSERT(ptAct);
    return DrlgGetNextRingRoom(ptAct->ptDrlg, hRoom);
}

HROOM DungeonFindWarpRoom(SACT* ptAct, LEVELID eLevelId, int32_t nWarp, int32_t* pnTileX, int32_t* pnTileY)
{
    PALU_ASSERT(ptAct);
    return DrlgFindWarpRoom(ptAct->ptDrlg, eLevelId, nWarp, pnTileX, pnTileY);
}

// Finds the warp's tile, then a free spot near it that fits the unit size. The output coordinates
// are written only on success, so after a null result they still hold what the caller put there.
HROOM DungeonFindSpawnLocation(SACT* ptAct, LEVELID eLevelId, int32_t nWarp, int32_t* pnX, int32_t* pnY,
                               int32_t nUnitSize)
{
    PALU_ASSERT(ptAct);
    int32_t nTileX = 0;
    int32_t nTileY = 0;
    const HROOM hWarpRoom = DrlgFindWarpRoom(ptAct->ptDrlg, eLevelId, nWarp, &nTileX, &nTileY);
    if (hWarpRoom == nullptr)
    {
        return nullptr;
    }
    // A tile spans 5 game units, and the added 3 starts the search inside the tile and not on its
    // edge. Tile 10 covers 50 to 54 and gives 53.
    SCOLLISIONPOINT tPoint{nTileX * 5 + 3, nTileY * 5 + 3};
    // tPoint goes in as the wanted point and comes back as the free one.
    if (CollisionGetFreeCoordinate(hWarpRoom, &tPoint, nUnitSize, sgcSpawnBlockMask, 0) == nullptr)
    {
        // An entry crowded by units is a lack of the moment, not of the map:
        // the caller refuses the one arrival.
        PaluWriteLog("Unable to find spawn location at entry %d of level %d", nWarp,
                     static_cast<int32_t>(eLevelId));
        return nullptr;
    }
    *pnX = tPoint.nX;
    *pnY = tPoint.nY;
    // The free point may lie outside the warp's own room, so the room is looked up again from the
    // final coordinates.
    return CollisionFindRoomAt(hWarpRoom, tPoint.nX, tPoint.nY);
}

void DungeonFreeUnusedLevels(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    DrlgFreeUnusedLevels(ptAct->ptDrlg);
}

// Returns the generator's count of spawn rooms, which need not equal the count of all rooms from
// DungeonCountAllLevelRooms.
int32_t DrlgCountLevelRooms(SACT* ptAct, LEVELID eLevelId)
{
    PALU_ASSERT(ptAct);
    return DrlgCountSpawnRooms(ptAct->ptDrlg, eLevelId);
}

int32_t DungeonCountAllLevelRooms(SACT* ptAct, LEVELID eLevelId)
{
    PALU_ASSERT(ptAct);
    return DrlgCountRooms(ptAct->ptDrlg, eLevelId);
}

// DungeonAllocAct stores this level only for a server act.
LEVELID DungeonGetActStartLevel(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    return ptAct->eStartLevel;
}

SDRLG* DungeonGetActDrlg(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    return ptAct->ptDrlg;
}

SENVIRONMENT* DungeonGetActEnvironment(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    return ptAct->ptEnvironment;
}

HPALUPOOL DungeonGetActPool(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    return ptAct->hPool;
}

LEVELID DungeonGetChosenTombLevel(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    return DrlgGetChosenTombLevel(ptAct->ptDrlg);
}

// ---------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------

HROOM DungeonAllocRoom(SACT* ptAct, SDRLGROOM* ptDrlgRoom, const SCOORDS* ptCoords, SDRLGTILES* ptTiles,
                       uint32_t dwSeed, uint32_t dwFlags)
{
    PALU_ASSERT(ptAct);
    PALU_ASSERT(ptDrlgRoom);
    PALU_ASSERT(ptCoords);
    auto* ptRoom = static_cast<SROOM*>(PaluAllocPoolMemory(ptAct->hPool, sizeof(SROOM), __FILE__, __LINE__));
    PALU_ASSERT(ptRoom);
    ptRoom->dwFlags = dwFlags;
    SeedInit(&ptRoom->tSeed, dwSeed);
    ptRoom->ptDrlgRoom = ptDrlgRoom;
    // The rectangle is copied, so the caller's may go away after the call. The tiles on the next
    // line are kept by pointer and must outlive the room.
    ptRoom->tCoords = *ptCoords;
    ptRoom->ptTiles = ptTiles;

    // New rooms go to the front, so walks over the act meet the newest room first.
    ptRoom->ptNextRoom = ptAct->ptRoomFirst;
    ptAct->ptRoomFirst = ptRoom;
    ptAct->bRoomsAdded = 1;
    ptRoom->ptAct = ptAct;
    // The generated room must know its active room before the near arrays are filled, or neither
    // this room's neighbours nor their refilled arrays would find the new room.
    DrlgSetActiveRoom(ptDrlgRoom, ptRoom);

    // The array is sized for all generated near rooms, though some may not be built yet. With 9
    // near rooms of which 4 are built, it gets 9 slots and nRoomsNear is 4. Later refills can then
    // reach 9 without a new allocation.
    const int32_t nCapacity = DrlgGetNearRoomCount(ptDrlgRoom);
    if (nCapacity > 0)
    {
        ptRoom->pptRoomsNear = static_cast<HROOM*>(PaluAllocPoolMemory(
            ptAct->hPool, sizeof(HROOM) * static_cast<size_t>(nCapacity), __FILE__, __LINE__));
        PALU_ASSERT(ptRoom->pptRoomsNear);
        sDungeonFillNearRooms(ptRoom);
    }
    // The neighbours' arrays were filled before this room existed, so they are filled again to
    // take it in.
    for (int32_t nNear = 0; nNear < ptRoom->nRoomsNear; ++nNear)
    {
        SROOM* ptRoomAdj = ptRoom->pptRoomsNear[nNear];
        PALU_ASSERT(ptRoomAdj);
        // The room's own array has just been filled, and a neighbour without an array has nowhere
        // to store the result.
        if (ptRoomAdj != ptRoom && ptRoomAdj->pptRoomsNear != nullptr)
        {
            sDungeonFillNearRooms(ptRoomAdj);
        }
    }
    CollisionAllocRoomCollision(ptAct->hPool, ptRoom);
    // The callback comes last, so it sees a room that is linked and has its near array and
    // collision.
    if (ptAct->pfnRoomCallback != nullptr)
    {
        ptAct->pfnRoomCallback(ptRoom);
    }
    return ptRoom;
}

void DungeonFreeRoom(SACT* ptAct, HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptAct);
    PALU_ASSERT(ptRoom);
    // Walking the links instead of the rooms lets the head and a later room be removed in the same
    // way, with one write through pptLink.
    SROOM** pptLink = &ptAct->ptRoomFirst;
    while (*pptLink != nullptr && *pptLink != ptRoom)
    {
        pptLink = &(*pptLink)->ptNextRoom;
    }
    SROOM* ptRoomCurr = *pptLink;
    // The walk ends on null when the room is not in this act's list, so passing the wrong act
    // stops here.
    PALU_ASSERT(ptRoomCurr);
    *pptLink = ptRoom->ptNextRoom;
    // A room marked by DungeonGetRoomChangedList is also on the act's changed list. It must leave
    // that list too, or the act would keep a pointer to freed memory.
    if (ptRoom->bOnChangedRooms)
    {
        SROOM** pptChanged = &ptAct->ptChangedRoomFirst;
        while (*pptChanged != nullptr && *pptChanged != ptRoom)
        {
            pptChanged = &(*pptChanged)->ptNextChangedRoom;
        }
        if (*pptChanged != nullptr)
        {
            *pptChanged = ptRoom->ptNextChangedRoom;
        }
    }

    // Every room of the act forgets it, also one that sees it across a
    // level exit without being seen back.
    for (SROOM* ptOther = ptAct->ptRoomFirst; ptOther != nullptr; ptOther = ptOther->ptNextRoom)
    {
        for (int32_t i = 0; i < ptOther->nRoomsNear; ++i)
        {
            if (ptOther->pptRoomsNear[i] == ptRoom)
            {
                --ptOther->nRoomsNear;
                // The last entry fills the gap, so the order of the array is not kept. Removing B
                // from A, B, C, D leaves A, D, C and a null, with a count of 3. If the room was
                // the last entry, it is copied onto itself and then cleared.
                ptOther->pptRoomsNear[i] = ptOther->pptRoomsNear[ptOther->nRoomsNear];
                ptOther->pptRoomsNear[ptOther->nRoomsNear] = nullptr;
                // Stopping at the first match relies on a room standing at most once in a near
                // array.
                break;
            }
        }
    }
    if (ptRoom->ptDrlgRoom != nullptr)
    {
        // The generated room is told while the active room still exists, because its flags are
        // handed over here. The release below then frees the room.
        DrlgRoomDetachActiveRoom(ptRoom->ptDrlgRoom, ptAct->bClient, ptRoom->dwFlags);
    }
    sDungeonReleaseRoom(ptRoom);
}

// Returns the number of near rooms when the callback accepted them all, or 0 as soon as it returns
// false. A room without near rooms also gives 0, so the result alone does not tell the two apart.
int32_t DungeonForEachNearRoom(HROOM hRoom, PFNNEARROOMCALLBACK pfnCallback, void* pUserData)
{
    PALU_ASSERT(hRoom);
    if (pfnCallback == nullptr || IsBadCodePtr(reinterpret_cast<const void*>(pfnCallback)))
    {
        PaluAssertFail("pfnRoomCallback", __FILE__, __LINE__);
    }
    for (int32_t nNear = 0; nNear < hRoom->nRoomsNear; ++nNear)
    {
        if (!pfnCallback(hRoom->pptRoomsNear[nNear], pUserData))
        {
            return 0;
        }
    }
    return hRoom->nRoomsNear;
}

// When no near room holds the tile, the index is set to nRoomsNear, one past the last entry, and
// null is returned. The index pointer may be null.
HROOM DungeonFindNearRoomAtTile(HROOM hRoom, int32_t nTileX, int32_t nTileY, int32_t* pnIndex)
{
    PALU_ASSERT(hRoom);
    for (int32_t nNear = 0; nNear < hRoom->nRoomsNear; ++nNear)
    {
        SROOM* pTemp = hRoom->pptRoomsNear[nNear];
        PALU_ASSERT(pTemp);
        if (sDungeonTileRectContains(pTemp->tCoords, nTileX, nTileY))
        {
            if (pnIndex != nullptr)
            {
                *pnIndex = nNear;
            }
            return pTemp;
        }
    }
    if (pnIndex != nullptr)
    {
        *pnIndex = hRoom->nRoomsNear;
    }
    return nullptr;
}

HUNIT DungeonGetRoomUnitsSorted(HROOM hRoom)
{
    PALU_ASSERT(hRoom);
    // Sorting can change which unit is first, so the head is read only afterwards. The caller
    // walks on through ptRoomNext.
    UnitSortRoomUnits(hRoom);
    return hRoom->ptUnitFirst;
}

// Appends the client and sorts again, so the array stays ordered by client id. Duplicates are not
// filtered: a client added twice is listed twice and has to be removed twice.
void DungeonAddRoomClient(HROOM hRoom, SCLIENT* hClient)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    PALU_ASSERT(hClient);
    sDungeonCheckClients(ptRoom);
    PALU_ASSERT(ptRoom->nNumClients <= ptRoom->nMaxClients);
    // Count and capacity are both 0 for a room with no clients yet, so the first client also comes
    // through here.
    if (ptRoom->nNumClients == ptRoom->nMaxClients)
    {
        ptRoom->nMaxClients += sgcClientGrowth;
        ptRoom->phClients = static_cast<SCLIENT**>(PaluReallocPoolMemory(
            ptRoom->ptAct->hPool, ptRoom->phClients,
            sizeof(SCLIENT*) * static_cast<size_t>(ptRoom->nMaxClients), __FILE__, __LINE__));
        PALU_ASSERT(ptRoom->phClients);
    }
    ptRoom->phClients[ptRoom->nNumClients++] = hClient;
    sDungeonSortClients(ptRoom);
}

void DungeonRemoveRoomClient(HROOM hRoom, SCLIENT* hClient)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    PALU_ASSERT(hClient);
    sDungeonCheckClients(ptRoom);
    int32_t i = 0;
    while (i < ptRoom->nNumClients && ptRoom->phClients[i] != hClient)
    {
        ++i;
    }
    // Removing a client that is not in the room is an error of the caller and fails here, before
    // the count is touched.
    PALU_ASSERT(i < ptRoom->nNumClients);
    --ptRoom->nNumClients;
    // The last client fills the gap and the sort then restores the order. Taking 5 out of ids 2,
    // 5, 8, 9 gives 2, 9, 8 and then 2, 8, 9. The array keeps its capacity.
    ptRoom->phClients[i] = ptRoom->phClients[ptRoom->nNumClients];
    ptRoom->phClients[ptRoom->nNumClients] = nullptr;
    sDungeonSortClients(ptRoom);
}

// Each call counts as one frame, so the result depends on how regularly the caller calls it. The
// first call without clients returns 1, and a single client present sets the count back to 0.
int32_t DungeonCountRoomIdleFrames(HROOM hRoom)
{
    PALU_ASSERT(hRoom);
    if (hRoom->nNumClients > 0)
    {
        hRoom->nIdleFrames = 0;
        return 0;
    }
    return ++hRoom->nIdleFrames;
}

BOOL DungeonAreNearRoomsPopulated(HROOM hRoom)
{
    PALU_ASSERT(hRoom);
    // The count of built near rooms falls short of the generated count while some neighbour is not
    // active yet. Such a neighbour cannot be populated, so the answer is already no.
    if (hRoom->ptDrlgRoom == nullptr || hRoom->nRoomsNear != DrlgGetNearRoomCount(hRoom->ptDrlgRoom))
    {
        return 0;
    }
    for (int32_t nNear = 0; nNear < hRoom->nRoomsNear; ++nNear)
    {
        if ((hRoom->pptRoomsNear[nNear]->dwFlags & ROOM_FLAG_POPULATED) == 0)
        {
            return 0;
        }
    }
    return 1;
}

void DungeonPushRoomCorpseId(HROOM hRoom, uint32_t dwUnitId)
{
    if (hRoom == nullptr)
    {
        return;
    }
    // bCorpseIndex names the next slot to write. Once all slots are used the oldest id is
    // overwritten, and the remainder keeps the index inside the array.
    hRoom->dwCorpseIds[hRoom->bCorpseIndex % ROOM_CORPSE_IDS] = dwUnitId;
    hRoom->bCorpseIndex = static_cast<uint8_t>((hRoom->bCorpseIndex + 1) % ROOM_CORPSE_IDS);
}

SCOLLISIONMAP* DungeonGetRoomCollision(HROOM hRoom)
{
    PALU_ASSERT(hRoom);
    return hRoom->ptCollisionMap;
}

// Only the pointer is replaced. A map the room held before is not freed here, so the caller has to
// take care of it first.
void DungeonSetRoomCollision(HROOM hRoom, SCOLLISIONMAP* ptCollisionMap)
{
    PALU_ASSERT(hRoom);
    hRoom->ptCollisionMap = ptCollisionMap;
}

BOOL DungeonAreRoomsAdjacent(HROOM hFirst, HROOM hSecond)
{
    const SROOM* ptFirst = hFirst;
    const SROOM* ptSecond = hSecond;
    PALU_ASSERT(ptFirst);
    PALU_ASSERT(ptSecond);
    const SCOORDS& a = ptFirst->tCoords;
    const SCOORDS& b = ptSecond->tCoords;
    // Equal edges count, so rooms that merely touch, even at one corner, are adjacent. With a at
    // tile 0 and size 8, a room b at tile 8 passes on that axis and one at tile 9 does not.
    // Overlapping rooms pass too.
    return a.nTileX <= b.nTileX + b.nSizeTileX && b.nTileX <= a.nTileX + a.nSizeTileX &&
           a.nTileY <= b.nTileY + b.nSizeTileY && b.nTileY <= a.nTileY + a.nSizeTileY;
}

BOOL DungeonTestRoomTile(HROOM hRoom, int32_t nTileX, int32_t nTileY)
{
    PALU_ASSERT(hRoom);
    return sDungeonTileRectContains(hRoom->tCoords, nTileX, nTileY);
}

// The tests run in order: a negative size gives 0, a zero width gives 1 whatever the height, a
// zero height alone gives 3, and two positive sizes give 4. The value 2 is never returned.
int32_t DungeonGetRoomTileShape(HROOM hRoom)
{
    const SROOM* pPrimary = hRoom;
    PALU_ASSERT(pPrimary);
    const SCOORDS& tCoords = pPrimary->tCoords;
    if (tCoords.nSizeTileX < 0 || tCoords.nSizeTileY < 0)
    {
        return 0;
    }
    if (tCoords.nSizeTileX == 0)
    {
        return 1;
    }
    return tCoords.nSizeTileY == 0 ? 3 : 4;
}

// Right and bottom are exclusive, one past the room's last game coordinate, which matches
// DungeonTestCoordsContain.
void DungeonGetRoomGameRect(HROOM hRoom, RECT* prc)
{
    const SROOM* pRoom = hRoom;
    PALU_ASSERT(pRoom);
    PALU_ASSERT(prc);
    prc->left = pRoom->tCoords.nX;
    prc->top = pRoom->tCoords.nY;
    prc->right = pRoom->tCoords.nX + pRoom->tCoords.nSizeGameX;
    prc->bottom = pRoom->tCoords.nY + pRoom->tCoords.nSizeGameY;
    sDungeonCheckRect(prc);
}

void DungeonGetRoomScreenRect(HROOM hRoom, RECT* prc)
{
    const SROOM* pRoom = hRoom;
    PALU_ASSERT(pRoom);
    PALU_ASSERT(prc);
    const SCOORDS& c = pRoom->tCoords;
    int32_t nX = 0;
    int32_t nY = 0;
    // The room's tile rectangle turns into a diamond on the screen, so each side of the screen
    // rectangle comes from a different corner. Each call overwrites both nX and nY, and only the
    // one that marks the extreme side is kept.
    DungeonTileToScreenCorner(c.nTileX, c.nTileY, &nX, &nY);
    prc->top = nY;
    DungeonTileToScreenCorner(c.nTileX, c.nTileY + c.nSizeTileY, &nX, &nY);
    prc->left = nX;
    DungeonTileToScreenCorner(c.nTileX + c.nSizeTileX, c.nTileY, &nX, &nY);
    prc->right = nX;
    DungeonTileToScreenCorner(c.nTileX + c.nSizeTileX, c.nTileY + c.nSizeTileY, &nX, &nY);
    prc->bottom = nY;
    sDungeonCheckRect(prc);
}

// ---------------------------------------------------------------------------
// Answers about the generated room
// ---------------------------------------------------------------------------

SDRLGROOM* DungeonGetRoomDrlgRoom(HROOM hRoom)
{
    PALU_ASSERT(hRoom);
    return hRoom->ptDrlgRoom;
}

LEVELID DungeonGetRoomLevelId(HROOM hRoom)
{
    return hRoom != nullptr ? DrlgGetRoomLevelId(hRoom->ptDrlgRoom) : LEVEL_ID_NONE;
}

LEVELID DungeonGetRoomSpawnLevelId(HROOM hRoom)
{
    if (hRoom == nullptr || hRoom->ptDrlgRoom == nullptr)
    {
        return LEVEL_ID_NONE;
    }
    // Asks for the level used for spawning, which the generator answers separately from the plain
    // level id.
    return DrlgGetRoomSpawnLevelId(hRoom->ptDrlgRoom);
}

BOOL DungeonIsRoomOutdoors(HROOM hRoom)
{
    if (hRoom == nullptr || hRoom->ptDrlgRoom == nullptr)
    {
        return 0;
    }
    return DrlgIsRoomOutdoors(hRoom->ptDrlgRoom);
}

BOOL DungeonTestRoomNoPopulate(HROOM hRoom)
{
    const SDRLGROOM* ptDrlgRoom = sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    return ptDrlgRoom != nullptr && DrlgTestRoomNoPopulate(ptDrlgRoom);
}

void* DungeonGetRoomPresetUnits(HROOM hRoom)
{
    // Called only for its null check on the room. A room without a generated room is allowed and
    // gives null.
    sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    return hRoom->ptDrlgRoom != nullptr ? DrlgGetPresetUnits(hRoom->ptDrlgRoom) : nullptr;
}

int32_t* DungeonGetLevelSpecialPoints(HROOM hRoom)
{
    const SDRLGROOM* ptDrlgRoom = sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    PALU_ASSERT(ptDrlgRoom);
    // The points belong to the level, so rooms of the same level are answered from the same level
    // record.
    return DrlgGetLevelSpecialPoints(ptDrlgRoom->ptDrlgLevel);
}

// A null room is accepted here and gives null with a count of 0, while the wall and shadow
// versions assert the room first.
SDRLGTILE* DungeonGetRoomFloorTiles(HROOM hRoom, int32_t* pnCount)
{
    return sDungeonTileList(hRoom, pnCount, &SDRLGTILES::ptFloors, &SDRLGTILES::nFloors);
}

SDRLGTILE* DungeonGetRoomWallTiles(HROOM hRoom, int32_t* pnCount)
{
    sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    return sDungeonTileList(hRoom, pnCount, &SDRLGTILES::ptWalls, &SDRLGTILES::nWalls);
}

SDRLGTILE* DungeonGetRoomShadowTiles(HROOM hRoom, int32_t* pnCount)
{
    sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    return sDungeonTileList(hRoom, pnCount, &SDRLGTILES::ptShadows, &SDRLGTILES::nShadows);
}

void DungeonGetRoomLight(HROOM hRoom, uint8_t* pbIntensity, uint8_t* pbRed, uint8_t* pbGreen, uint8_t* pbBlue)
{
    PALU_ASSERT(hRoom);
    DrlgGetRoomLevelLight(hRoom->ptDrlgRoom, pbIntensity, pbRed, pbGreen, pbBlue);
}

void DungeonSetRoomReleaseFlag(HROOM hRoom, BOOL bAllow)
{
    if (hRoom != nullptr && hRoom->ptDrlgRoom != nullptr)
    {
        DrlgSetRoomReleaseFlag(hRoom->ptDrlgRoom, bAllow);
    }
}

BOOL DungeonTestRoomOutsideRings(HROOM hRoom)
{
    const SDRLGROOM* ptDrlgRoom = sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    // This relies on the order of the status values: ring 3 and every status numbered above it
    // count as outside.
    return ptDrlgRoom != nullptr && DrlgGetRoomStatus(ptDrlgRoom) >= DRLGROOM_STATUS_RING3;
}

BOOL DungeonTestOutdoorRoomNoPopulate(HROOM hRoom)
{
    SDRLGROOM* ptDrlgRoom = DungeonGetRoomDrlgRoom(hRoom);
    return ptDrlgRoom != nullptr ? DrlgTestOutdoorRoomNoPopulate(ptDrlgRoom) : 0;
}

const char* DungeonGetRoomPresetName(HROOM hRoom)
{
    if (hRoom == nullptr || hRoom->ptDrlgRoom == nullptr)
    {
        return nullptr;
    }
    return DrlgGetRoomPresetName(hRoom->ptDrlgRoom);
}

LEVELID DungeonGetWarpLevelId(HROOM hRoom, int32_t nWarpId)
{
    if (hRoom == nullptr || hRoom->ptDrlgRoom == nullptr)
    {
        return LEVEL_ID_NONE;
    }
    return DrlgGetWarpLevelId(hRoom->ptDrlgRoom, nWarpId);
}

// Follows the warp to the far room and looks there for the tile unit of the warp that leads back.
// If the room is found but the tile unit is not, the result is null although the warp definition
// has been written. Without a far room the definition is left untouched.
HUNIT DungeonGetWarpDestTile(HROOM hRoom, int32_t nWarpId, const SWARPDEF** ppctWarpDef)
{
    const SDRLGROOM* ptRoom = sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    PALU_ASSERT(ptRoom);
    int32_t nBackId = 0;
    const SWARPDEF* pctBackDef = nullptr;
    const HROOM hRoomDest = DrlgFollowWarp(hRoom->ptDrlgRoom, nWarpId, &nBackId, &pctBackDef);
    if (hRoomDest == nullptr)
    {
        // A tile whose warp has no room at the far end, or none leading back:
        // nobody can pass it.
        PaluWriteLog("DungeonGetWarpDestTile: warp %d of a room of level %d leads nowhere (hRoomDest)",
                     nWarpId, static_cast<int32_t>(DungeonGetRoomLevelId(hRoom)));
        return nullptr;
    }
    if (ppctWarpDef != nullptr)
    {
        *ppctWarpDef = pctBackDef;
    }
    for (SUNIT* ptUnit = hRoomDest->ptUnitFirst; ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
    {
        // A tile unit's class is compared with the id of the warp back, so both conditions are
        // needed: units of other types may share the number.
        if (ptUnit->eType == UNIT_TILE && ptUnit->nClass == nBackId)
        {
            return ptUnit;
        }
    }
    return nullptr;
}

void DungeonSetRoomWarpsEnabled(HROOM hRoom, BOOL bEnabled)
{
    sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    DrlgSetWarpsEnabled(hRoom->ptDrlgRoom, bEnabled);
}

const SWARPDEF* DungeonGetRoomWarpDef(HROOM hRoom, HUNIT hWarpUnit)
{
    sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    return DrlgGetRoomWarpDef(hRoom->ptDrlgRoom, hWarpUnit);
}

void DungeonShowWarpTilesFirst(HROOM hRoom, int32_t nWarpId)
{
    sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    DrlgShowWarpTilesFirst(nWarpId, hRoom->ptDrlgRoom);
}

void DungeonShowWarpTilesSecond(HROOM hRoom, int32_t nWarpId)
{
    sDungeonDrlgRoom(hRoom, "ptRoom", __LINE__);
    DrlgShowWarpTilesSecond(nWarpId, hRoom->ptDrlgRoom);
}

int32_t DungeonGetLogicalRoomAt(HROOM hRoom, int32_t nX, int32_t nY)
{
    // hRoom is only where the search starts. The point may lie in another room, and the region is
    // then read from the room that holds it.
    const HROOM hHolder = CollisionFindRoomAt(hRoom, nX, nY);
    if (hHolder == nullptr || hHolder->ptDrlgRoom == nullptr)
    {
        return 0;
    }
    return DrlgGetLogicalRegionId(hHolder->ptDrlgRoom, nX, nY);
}

// Unlike DungeonGetLogicalRoomAt, this reads from the given room without first looking for the
// room that holds the point.
SLOGICALROOM* DungeonGetLogicalInfo(HROOM hRoom, int32_t nX, int32_t nY)
{
    PALU_ASSERT(hRoom);
    return DrlgGetLogicalRegion(hRoom->ptDrlgRoom, nX, nY);
}

SLOGICALROOM* DungeonGetLogicalRooms(HROOM hRoom)
{
    PALU_ASSERT(hRoom);
    return DrlgGetLogicalRegions(hRoom->ptDrlgRoom);
}

void DungeonUpdateRoomPops(HROOM hRoom, int32_t nX, int32_t nY, BOOL bFlag)
{
    PALU_ASSERT(hRoom);
    PresetUpdatePops(hRoom->ptDrlgRoom, nX, nY, bFlag);
}

// Both outputs are cleared first, so a missing room gives the caller an empty list instead of
// stale values.
void DungeonGetRoomMarkerPoints(HROOM hRoom, int32_t** ppnPoints, int32_t* pnCount)
{
    *ppnPoints = nullptr;
    *pnCount = 0;
    if (hRoom != nullptr && hRoom->ptDrlgRoom != nullptr)
    {
        PresetGetRoomPoints(hRoom->ptDrlgRoom, ppnPoints, pnCount);
    }
}

void DungeonAnimateRoomTiles(HROOM hRoom)
{
    if (hRoom != nullptr && hRoom->ptDrlgRoom != nullptr)
    {
        DrlgAnimateRoomTiles(hRoom->ptDrlgRoom);
    }
}

void DungeonSyncRoomAnimation(SACT* ptAct, HROOM hRoomOld, HROOM hRoomNew)
{
    if (hRoomNew == nullptr || hRoomNew->ptDrlgRoom == nullptr)
    {
        return;
    }
    // The old room counts only while it is one of the act's rooms.
    SDRLGROOM* ptOld = nullptr;
    for (const SROOM* ptRoom = ptAct != nullptr ? ptAct->ptRoomFirst : nullptr; ptRoom != nullptr;
         ptRoom = ptRoom->ptNextRoom)
    {
        // The old room is compared by address and read only after it is found in the list, so a
        // handle to a room that has been freed is not followed. When there is no match the tiles
        // are synced with a null old room.
        if (ptRoom == hRoomOld)
        {
            ptOld = hRoomOld->ptDrlgRoom;
            break;
        }
    }
    DrlgSyncAnimatedTiles(ptOld, hRoomNew->ptDrlgRoom);
}

int32_t DungeonReturnZero()
{
    return 0;
}

void DungeonGetRoomCoords(HROOM hRoom, SCOORDS* ptCoords)
{
    PALU_ASSERT(ptCoords);
    if (hRoom == nullptr)
    {
        // The caller gets an all-zero rectangle, and with sizes of 0 no point tests as inside it.
        PaluWriteLog("DungeonGetRoomCoords: NULL room passed, the call would have crashed");
        *ptCoords = SCOORDS{};
        return;
    }
    *ptCoords = hRoom->tCoords;
}

BOOL DungeonTestCoordsContain(const SCOORDS* ptCoords, int32_t nX, int32_t nY)
{
    PALU_ASSERT(ptCoords);
    // The far edges are exclusive, as in the tile test. A room at 50 with a size of 40 holds 50 to
    // 89.
    return nX >= ptCoords->nX && nX < ptCoords->nX + ptCoords->nSizeGameX && nY >= ptCoords->nY &&
           nY < ptCoords->nY + ptCoords->nSizeGameY;
}

// Hands out the room's own array, not a copy. Building or freeing a room can refill or reorder it,
// and it is freed with the room, so it should not be kept or walked across such calls.
void DungeonGetNearRooms(HROOM hRoom, HROOM** ppphRooms, int32_t* pnCount)
{
    const SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    *ppphRooms = ptRoom->pptRoomsNear;
    *pnCount = ptRoom->nRoomsNear;
}

SUNIT** DungeonGetRoomUnitListHead(HROOM hRoom)
{
    // The address of the head is returned so that the caller can relink the list itself. It is
    // valid only as long as the room, and hRoom must not be null.
    return &hRoom->ptUnitFirst;
}

SUNIT** DungeonGetRoomUnitList(HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    return &ptRoom->ptUnitFirst;
}

// With bMark set, the room is also put on the act's list of changed rooms, so that a later pass
// can find it from the act. Without it the call changes nothing and just returns the list head.
SUNIT** DungeonGetRoomChangedList(HROOM hRoom, BOOL bMark)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    if (bMark && ptRoom->ptAct != nullptr)
    {
        SACT* ptAct = ptRoom->ptAct;
        ptAct->bChangedUnits = 1;
        // The flag keeps the room from being linked twice. Linking a room that is already first
        // would make it its own successor, and a walk over the list would never end.
        // DungeonFreeRoom relies on the same flag.
        if (!ptRoom->bOnChangedRooms)
        {
            ptRoom->bOnChangedRooms = 1;
            ptRoom->ptNextChangedRoom = ptAct->ptChangedRoomFirst;
            ptAct->ptChangedRoomFirst = ptRoom;
        }
    }
    return &ptRoom->ptChangedUnitFirst;
}

BOOL DungeonTestRoomNoUpdates(HROOM hRoom)
{
    return hRoom != nullptr && (hRoom->dwFlags & ROOM_FLAG_NOUPDATES) != 0;
}

BOOL DungeonIsRoomActive(HROOM hRoom)
{
    return hRoom != nullptr && (hRoom->dwFlags & ROOM_FLAG_ACTIVE) != 0;
}

HROOM DungeonSetRoomActive(HROOM hRoom, BOOL bActive)
{
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    if (bActive)
    {
        hRoom->dwFlags |= ROOM_FLAG_ACTIVE;
    }
    else
    {
        hRoom->dwFlags &= ~ROOM_FLAG_ACTIVE;
    }
    // The room comes back unchanged apart from the flag, and a null room gives null.
    return hRoom;
}

void DungeonIncPlayerUnits(HROOM hRoom)
{
    if (hRoom != nullptr)
    {
        ++hRoom->nPlayerUnits;
    }
}

void DungeonDecPlayerUnits(HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    if (ptRoom == nullptr)
    {
        return;
    }
    // Each decrement must match an earlier DungeonIncPlayerUnits on the same room, so the count
    // cannot go below 0.
    PALU_ASSERT(ptRoom->nPlayerUnits > 0);
    --ptRoom->nPlayerUnits;
}

int32_t DungeonGetPlayerUnits(HROOM hRoom)
{
    return hRoom != nullptr ? hRoom->nPlayerUnits : 0;
}

// Puts an event at the front of the room's list, so the newest is read first. A null room is
// ignored, while a null unit is allowed.
void DungeonAddRoomEvent(HROOM hRoom, int32_t nValue, HUNIT hUnit)
{
    SROOM* ptRoom = hRoom;
    if (ptRoom == nullptr)
    {
        return;
    }
    PALU_ASSERT(ptRoom->ptAct);
    auto* ptEvent = static_cast<SROOMEVENT*>(
        PaluAllocPoolMemory(ptRoom->ptAct->hPool, sizeof(SROOMEVENT), __FILE__, __LINE__));
    PALU_ASSERT(ptEvent);
    ptEvent->nValue = nValue;
    ptEvent->hUnit = hUnit;
    // An event without a unit gets NUM_UNITTYPE and the id UINT32_MAX, so readers can recognise it
    // without using the handle.
    ptEvent->nUnitType = hUnit != nullptr ? UnitGetType(hUnit) : NUM_UNITTYPE;
    ptEvent->dwUnitId = hUnit != nullptr ? UnitGetId(hUnit) : UINT32_MAX;
    ptEvent->ptNext = ptRoom->ptEventFirst;
    ptRoom->ptEventFirst = ptEvent;
    // Tells at act level that some room has events. DungeonFreeRoomEvents does not clear this
    // flag.
    ptRoom->ptAct->bRoomEvents = 1;
}

SROOMEVENT* DungeonGetRoomEvents(HROOM hRoom)
{
    return hRoom != nullptr ? hRoom->ptEventFirst : nullptr;
}

void DungeonFreeRoomEvents(HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    if (ptRoom == nullptr || ptRoom->ptEventFirst == nullptr)
    {
        return;
    }
    PALU_ASSERT(ptRoom->ptAct);
    SROOMEVENT* ptEvent = ptRoom->ptEventFirst;
    while (ptEvent != nullptr)
    {
        // The next pointer is read before the event that holds it is freed.
        SROOMEVENT* ptNext = ptEvent->ptNext;
        PaluFreePoolMemory(ptRoom->ptAct->hPool, ptEvent, __FILE__, __LINE__);
        ptEvent = ptNext;
    }
    // With the head cleared, a second call returns at the first test and does not free the events
    // again.
    ptRoom->ptEventFirst = nullptr;
}

LEVELID DungeonGetActTownLevel(int32_t nAct)
{
    // As an unsigned number a negative act becomes very large, -1 for instance 4294967295, so the
    // single upper bound test rejects it as well.
    const auto bAct = static_cast<uint32_t>(nAct);
    PALU_ASSERT(bAct < NUM_ACTS);
    return sgcActTownLevels[bAct];
}

// The bit comes from the level's position in the portal table, not from its id, so a stored mask
// is only meaningful with the same table order. A level that is not listed gives 0.
uint32_t DungeonGetPortalLevelBit(LEVELID eLevelId)
{
    int32_t nCount = 0;
    const int32_t* pnPortalLevels = DataTablesGetPortalLevels(&nCount);
    for (int32_t nEntry = 0; nEntry < nCount && nEntry < MAX_PORTAL_LEVELS; ++nEntry)
    {
        if (pnPortalLevels[nEntry] == eLevelId)
        {
            return gdwBitMasks[nEntry];
        }
    }
    return 0;
}

BOOL DungeonIsRoomInTown(HROOM hRoom)
{
    return hRoom != nullptr && DrlgIsTownLevel(DungeonGetRoomLevelId(hRoom));
}

// The reverse of DungeonGetPortalLevelBit. The array comes from hPool and belongs to the caller,
// who must free it to the same pool. A mask that matches no entry gives null and a count of 0,
// without an allocation.
void DungeonGetPortalLevelsFromMask(HPALUPOOL hPool, uint32_t dwMask, LEVELID** ppeLevels, int32_t* pnCount)
{
    *ppeLevels = nullptr;
    *pnCount = 0;
    int32_t nMax = 0;
    const int32_t* pnPortalLevels = DataTablesGetPortalLevels(&nMax);
    // The mask has 32 bits, so a longer table could not be represented in it.
    PALU_ASSERT(nMax <= 32);
    int32_t nSet = 0;
    for (int32_t i = 0; i < nMax; ++i)
    {
        // This first pass only counts, so that the array gets exactly the size the second pass
        // fills.
        nSet += (dwMask & gdwBitMasks[i]) != 0 ? 1 : 0;
    }
    if (nSet == 0)
    {
        return;
    }
    auto* peLevels = static_cast<LEVELID*>(
        PaluAllocPoolMemory(hPool, sizeof(LEVELID) * static_cast<size_t>(nSet), __FILE__, __LINE__));
    PALU_ASSERT(peLevels);
    for (int32_t i = 0; i < nMax; ++i)
    {
        if ((dwMask & gdwBitMasks[i]) != 0)
        {
            // The count doubles as the write index and must start at 0. With the bits of entries 0
            // and 2 set, slot 0 gets table entry 0 and slot 1 gets entry 2, so the levels keep the
            // table's order.
            peLevels[(*pnCount)++] = pnPortalLevels[i];
        }
    }
    *ppeLevels = peLevels;
}
