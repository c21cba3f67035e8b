// Generated rooms: allocation, the level's room list, the link to the
// active room built from a room and the near rooms' active rooms.
#include "KaCommon/DRLG/DrlgRoom.h"

#include "KaCommon/DUNGEON/Dungeon.h"

namespace
{

HPALUPOOL sDrlgRoomPool(const SDRLGROOM* ptDrlgRoom)
{
    return DrlgRoomGetDrlg(ptDrlgRoom)->hPool;
}

} // namespace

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
    if ((ptDrlgLevel->dwFlags & DRLGLEVEL_FLAG_CLIENT) != 0)
    {
        ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_CLIENT;
    }
    return ptDrlgRoom;
}

void DrlgFreeRoom(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    const HPALUPOOL hPool = sDrlgRoomPool(ptDrlgRoom);
    KaCMPFreeTileLibrary(&ptDrlgRoom->tTileLibrary);
    PaluFreePoolMemory(hPool, ptDrlgRoom->pptRoomsNear, __FILE__, __LINE__);
    PaluFreePoolMemory(hPool, ptDrlgRoom, __FILE__, __LINE__);
}

void DrlgAddRoomToLevel(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgLevel);
    PALU_ASSERT(ptDrlgRoom);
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
    return ptRoom->ptDrlgLevel->ptDrlg;
}

void DrlgSetActiveRoom(SDRLGROOM* ptDrlgRoom, HROOM hRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    ptDrlgRoom->hRoom = hRoom;
}

void DrlgRoomDetachActiveRoom(SDRLGROOM* ptDrlgRoom, BOOL bClient, uint32_t dwActiveFlags)
{
    PALU_ASSERT(ptDrlgRoom);
    ptDrlgRoom->hRoom = nullptr;
    if ((dwActiveFlags & ROOM_FLAG_POPULATED) != 0)
    {
        ptDrlgRoom->dwFlags2 |= DRLGROOM_FLAG2_POPULATED;
    }
    if ((ptDrlgRoom->dwFlags & DRLGROOM_FLAG_BUILT) != 0)
    {
        // The tiles themselves are released by the room tile code.
        ptDrlgRoom->dwFlags &= ~DRLGROOM_FLAG_BUILT;
        if (!bClient)
        {
            ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_RELEASED;
            ++DrlgRoomGetDrlg(ptDrlgRoom)->nRoomsReleased;
        }
    }
}

int32_t DrlgGetNearRoomCount(const SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    return ptDrlgRoom->nRoomsNear;
}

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
