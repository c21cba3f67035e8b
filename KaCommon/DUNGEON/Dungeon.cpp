// Active rooms: rectangles, near rooms, unit and changed-unit list heads,
// player counts and room events; the town of each act; and the conversions
// between tiles, subtiles, 1/32 subtiles and isometric pixels.
#include "KaCommon/DUNGEON/Dungeon.h"

#include <array>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"

namespace
{

constexpr std::array<LEVELID, NUM_ACTS> sgcActTownLevels = {1, 40, 75, 103, 109};

// Truncating division, one lower when the dividend is negative (also when it
// divides exactly).
int32_t sDungeonBiasedDivide(int32_t nValue, int32_t nDivisor)
{
    return nValue / nDivisor - (nValue < 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------

void DungeonGetRoomCoords(HROOM hRoom, SCOORDS* ptCoords)
{
    PALU_ASSERT(ptCoords);
    if (hRoom == nullptr)
    {
        PaluWriteLog("DungeonGetRoomCoords: NULL room passed, the call would have crashed");
        *ptCoords = SCOORDS{};
        return;
    }
    *ptCoords = hRoom->tCoords;
}

BOOL DungeonTestCoordsContain(const SCOORDS* ptCoords, int32_t nX, int32_t nY)
{
    PALU_ASSERT(ptCoords);
    return nX >= ptCoords->nX && nX < ptCoords->nX + ptCoords->nSizeGameX && nY >= ptCoords->nY &&
           nY < ptCoords->nY + ptCoords->nSizeGameY;
}

void DungeonGetNearRooms(HROOM hRoom, HROOM** ppphRooms, int32_t* pnCount)
{
    const SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    *ppphRooms = ptRoom->pptRoomsNear;
    *pnCount = ptRoom->nRoomsNear;
}

SUNIT** DungeonGetRoomUnitListHead(HROOM hRoom)
{
    return &hRoom->ptUnitFirst;
}

SUNIT** DungeonGetRoomUnitList(HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    return &ptRoom->ptUnitFirst;
}

SUNIT** DungeonGetRoomChangedList(HROOM hRoom, BOOL bMark)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    if (bMark && ptRoom->ptAct != nullptr)
    {
        ptRoom->ptAct->bChangedUnits = 1;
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
    PALU_ASSERT(ptRoom->nPlayerUnits > 0);
    --ptRoom->nPlayerUnits;
}

int32_t DungeonGetPlayerUnits(HROOM hRoom)
{
    return hRoom != nullptr ? hRoom->nPlayerUnits : 0;
}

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
    ptEvent->ptNext = ptRoom->ptEventFirst;
    ptRoom->ptEventFirst = ptEvent;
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
        SROOMEVENT* ptNext = ptEvent->ptNext;
        PaluFreePoolMemory(ptRoom->ptAct->hPool, ptEvent, __FILE__, __LINE__);
        ptEvent = ptNext;
    }
    ptRoom->ptEventFirst = nullptr;
}

LEVELID DungeonGetActTownLevel(int32_t nAct)
{
    const auto bAct = static_cast<uint32_t>(nAct);
    PALU_ASSERT(bAct < NUM_ACTS);
    return sgcActTownLevels[bAct];
}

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

BOOL DungeonIsRoomInTown(HROOM /*hRoom*/)
{
    // A room knows its level through its generated room, which the map
    // generator brings; until then no room lies in a town level.
    return 0;
}

// ---------------------------------------------------------------------------
// Coordinate conversions
// ---------------------------------------------------------------------------

void DungeonTileToGame(int32_t* pnX, int32_t* pnY)
{
    *pnX *= 5;
    *pnY *= 5;
}

void DungeonGameToScreenCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nX = *pnX;
    const int32_t nY = *pnY;
    *pnX = (nX - nY) * 16;
    *pnY = (nX + nY) * 8;
}

void DungeonPreciseToScreenCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nX = *pnX;
    const int32_t nY = *pnY;
    *pnX = (nX - nY) >> 1;
    *pnY = (nX + nY) >> 2;
}

void DungeonTileToScreenCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nX = *pnX;
    const int32_t nY = *pnY;
    *pnX = (nX - nY) * 80;
    *pnY = ((nX + nY) * 80) >> 1;
}

void DungeonTileToScreenCorner(int32_t nTileX, int32_t nTileY, int32_t* pnScreenX, int32_t* pnScreenY)
{
    *pnScreenX = (nTileX - nTileY) * 80 - 80;
    *pnScreenY = (nTileX + nTileY) * 40 + 80;
}

void DungeonGameToScreenCorner(int32_t nX, int32_t nY, int32_t* pnScreenX, int32_t* pnScreenY)
{
    *pnScreenX = (nX - nY) * 16 - 16;
    *pnScreenY = (nX + nY) * 8 + 16;
}

void DungeonScreenToTileCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nScreenX = *pnX;
    const int32_t nScreenY = *pnY;
    *pnX = (nScreenX + 2 * nScreenY) / 160;
    *pnY = (2 * nScreenY - nScreenX) / 160;
}

void DungeonScreenToTileCoordsBiased(int32_t nScreenX, int32_t nScreenY, int32_t* pnTileX, int32_t* pnTileY)
{
    *pnTileX = sDungeonBiasedDivide(nScreenX + 2 * nScreenY, 160);
    *pnTileY = sDungeonBiasedDivide(2 * nScreenY - nScreenX, 160);
}

void DungeonScreenToGameCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nScreenX = *pnX;
    const int32_t nScreenY = *pnY;
    *pnX = (nScreenX + 2 * nScreenY) >> 5;
    *pnY = (2 * nScreenY - nScreenX) >> 5;
}

void DungeonScreenToGameCoordsBiased(int32_t nScreenX, int32_t nScreenY, int32_t* pnX, int32_t* pnY)
{
    *pnX = sDungeonBiasedDivide(nScreenX + 2 * nScreenY, 32);
    *pnY = sDungeonBiasedDivide(2 * nScreenY - nScreenX, 32);
}

void DungeonScreenToPreciseCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nScreenX = *pnX;
    const int32_t nScreenY = *pnY;
    *pnX = nScreenX + 2 * nScreenY;
    *pnY = 2 * nScreenY - nScreenX;
}
