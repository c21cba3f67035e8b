// Room collision maps: the point test and the room that holds a point. The
// rest of the collision services come with the map generator's rooms.
#include "KaCommon/COLLISN/Collision.h"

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
