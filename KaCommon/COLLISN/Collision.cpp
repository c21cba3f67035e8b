// Room collision maps: the maps of active rooms, the point test and the room
// that holds a point. The rest of the collision services come later.
#include "KaCommon/COLLISN/Collision.h"

#include <iterator>

HROOM CollisionFindRoomAt(HROOM hRoom, int32_t nX, int32_t nY)
{
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    if (DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        return hRoom;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t nRoom = 0; nRoom < nRooms; ++nRoom)
    {
        if (phRooms[nRoom] != nullptr && DungeonTestCoordsContain(&phRooms[nRoom]->tCoords, nX, nY))
        {
            return phRooms[nRoom];
        }
    }
    return nullptr;
}

uint32_t CollisionCheckMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask)
{
    const HROOM hHolder = CollisionFindRoomAt(hRoom, nX, nY);
    const SCOLLISIONMAP* ptMap = hHolder != nullptr ? hHolder->ptCollisionMap : nullptr;
    if (ptMap == nullptr || ptMap->pwMasks == nullptr || !DungeonTestCoordsContain(&ptMap->tCoords, nX, nY))
    {
        return COLLISION_OUTSIDE;
    }
    const int64_t nColumn = static_cast<int64_t>(nX) - ptMap->tCoords.nX;
    const int64_t nRow = static_cast<int64_t>(nY) - ptMap->tCoords.nY;
    return ptMap->pwMasks[nRow * ptMap->tCoords.nSizeGameX + nColumn] & dwMask & 0xFFFF;
}

uint32_t CollisionCheckMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask)
{
    // Footprint offsets: a point (sizes 0 and 1), a plus (2), a 3 x 3 square (3).
    constexpr SCOLLISIONPOINT sgcPlus[] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    constexpr SCOLLISIONPOINT sgcSquare[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                             {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    if (nSize < 0 || nSize > 3)
    {
        return 0xFFFF; // no such footprint: everything blocks
    }
    const size_t nCells = nSize <= 1 ? 1 : nSize == 2 ? std::size(sgcPlus) : std::size(sgcSquare);
    const SCOLLISIONPOINT* ptCells = nSize == 3 ? sgcSquare : sgcPlus;
    uint32_t dwBits = 0;
    for (size_t nCell = 0; nCell < nCells; ++nCell)
    {
        dwBits |= CollisionCheckMask(hRoom, nX + ptCells[nCell].nX, nY + ptCells[nCell].nY, dwMask);
    }
    return dwBits;
}

// Until the collision maps are built, the line, pattern and free-point
// searches answer for an empty map: every line is free, no footprint is
// blocked and a searched point stays where it is.
BOOL CollisionTraceLine(HROOM /*hRoom*/, const SCOLLISIONPOINT* /*ptFrom*/, SCOLLISIONPOINT* /*ptTo*/,
                        uint32_t /*dwMask*/)
{
    return 0;
}

uint32_t CollisionIsBlockedWithPattern(HROOM /*hRoom*/, int32_t /*nX*/, int32_t /*nY*/, int32_t /*nPattern*/,
                                       uint32_t /*dwMask*/)
{
    return 0;
}

HROOM CollisionGetFreeCoordinate(HROOM hRoom, SCOLLISIONPOINT* /*ptPoint*/, int32_t /*nSize*/,
                                 uint32_t /*dwMask*/, BOOL /*bFallback*/)
{
    return hRoom;
}

void CollisionAllocRoomCollision(HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    PALU_ASSERT(ptRoom->ptAct);
    const SCOORDS& tCoords = ptRoom->tCoords;
    const size_t nCells =
        tCoords.nSizeGameX > 0 && tCoords.nSizeGameY > 0
            ? static_cast<size_t>(tCoords.nSizeGameX) * static_cast<size_t>(tCoords.nSizeGameY)
            : 0;
    auto* ptMap = static_cast<SCOLLISIONMAP*>(PaluAllocPoolMemory(
        ptRoom->ptAct->hPool, sizeof(SCOLLISIONMAP) + nCells * sizeof(uint16_t), __FILE__, __LINE__));
    PALU_ASSERT(ptMap);
    ptMap->tCoords = tCoords;
    ptMap->pwMasks = nCells > 0 ? reinterpret_cast<uint16_t*>(ptMap + 1) : nullptr;
    ptRoom->ptCollisionMap = ptMap;
}

void CollisionFreeRoomCollision(HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    if (ptRoom->ptCollisionMap != nullptr)
    {
        PaluFreePoolMemory(ptRoom->ptAct->hPool, ptRoom->ptCollisionMap, __FILE__, __LINE__);
        ptRoom->ptCollisionMap = nullptr;
    }
}
