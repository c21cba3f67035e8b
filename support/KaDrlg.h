#pragma once
// Generated rooms built by hand for tests and benchmarks of acts and levels,
// while the level generators make none: rooms of given tile rectangles added
// to a level (with a floor tile when activation is to build them), near one
// another when they touch or as given, and their active rooms.
// Header-only, for programs that link KaCommon.
#include <algorithm>
#include <vector>

#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaCommon/DUNGEON/Dungeon.h"

namespace katest
{

// Adds a generated room of the tile rectangle to the level.
inline SDRLGROOM* AddDrlgRoom(SDRLGLEVEL* ptLevel, int32_t nTileX, int32_t nTileY, int32_t nWidth,
                              int32_t nHeight, uint32_t dwFlags = 0)
{
    SDRLGROOM* ptRoom = DrlgAllocRoom(ptLevel, 0);
    ptRoom->tTileRect = SDRLGRECT{nTileX, nTileY, nWidth, nHeight};
    ptRoom->dwFlags |= dwFlags;
    DrlgAddRoomToLevel(ptLevel, ptRoom);
    return ptRoom;
}

// Makes the rooms of the level whose rectangles overlap or touch near rooms
// of one another, each room near itself.
inline void LinkNearRooms(SDRLGLEVEL* ptLevel)
{
    const HPALUPOOL hPool = ptLevel->ptDrlg->hPool;
    std::vector<SDRLGROOM*> vRooms;
    for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        vRooms.push_back(ptRoom);
    }
    for (SDRLGROOM* ptRoom : vRooms)
    {
        std::vector<SDRLGROOM*> vNear;
        const SDRLGRECT& a = ptRoom->tTileRect;
        for (SDRLGROOM* ptOther : vRooms)
        {
            const SDRLGRECT& b = ptOther->tTileRect;
            if (a.nX <= b.nX + b.nWidth && b.nX <= a.nX + a.nWidth && a.nY <= b.nY + b.nHeight &&
                b.nY <= a.nY + a.nHeight)
            {
                vNear.push_back(ptOther);
            }
        }
        PaluFreePoolMemory(hPool, ptRoom->pptRoomsNear, __FILE__, __LINE__);
        ptRoom->pptRoomsNear = static_cast<SDRLGROOM**>(
            PaluAllocPoolMemory(hPool, sizeof(SDRLGROOM*) * vNear.size(), __FILE__, __LINE__));
        std::copy(vNear.begin(), vNear.end(), ptRoom->pptRoomsNear);
        ptRoom->nRoomsNear = static_cast<int32_t>(vNear.size());
    }
}

// Gives the room a tile record of one floor tile from the act's pool, so that
// activation builds an active room from it; the record stays with the room.
inline void GiveRoomTiles(SDRLGROOM* ptRoom)
{
    const HPALUPOOL hPool = ptRoom->ptDrlgLevel->ptDrlg->hPool;
    auto* ptTiles =
        static_cast<SDRLGTILES*>(PaluAllocPoolMemory(hPool, sizeof(SDRLGTILES), __FILE__, __LINE__));
    ptTiles->ptFloors =
        static_cast<SDRLGTILE*>(PaluAllocPoolMemory(hPool, sizeof(SDRLGTILE), __FILE__, __LINE__));
    ptTiles->ptFloors->nOrientation = DRLGTILE_ORIENTATION_FLOOR;
    ptTiles->nFloors = 1;
    ptTiles->nFloorsUsed = 1;
    ptRoom->ptTiles = ptTiles;
}

// Sets the room's near rooms as given (the room should be among them).
inline void SetNearRooms(SDRLGROOM* ptRoom, const std::vector<SDRLGROOM*>& vNear)
{
    const HPALUPOOL hPool = ptRoom->ptDrlgLevel->ptDrlg->hPool;
    PaluFreePoolMemory(hPool, ptRoom->pptRoomsNear, __FILE__, __LINE__);
    ptRoom->pptRoomsNear = static_cast<SDRLGROOM**>(
        PaluAllocPoolMemory(hPool, sizeof(SDRLGROOM*) * vNear.size(), __FILE__, __LINE__));
    std::copy(vNear.begin(), vNear.end(), ptRoom->pptRoomsNear);
    ptRoom->nRoomsNear = static_cast<int32_t>(vNear.size());
}

// Adds a grid of rooms of the given size (in tiles) to the level from its
// tile origin, row by row, each with a floor tile; answers them in that order.
inline std::vector<SDRLGROOM*> AddRoomGrid(SDRLGLEVEL* ptLevel, int32_t nColumns, int32_t nRows,
                                           int32_t nSize)
{
    std::vector<SDRLGROOM*> vRooms;
    for (int32_t nRow = 0; nRow < nRows; ++nRow)
    {
        for (int32_t nColumn = 0; nColumn < nColumns; ++nColumn)
        {
            SDRLGROOM* ptRoom = AddDrlgRoom(ptLevel, ptLevel->tTileRect.nX + nColumn * nSize,
                                            ptLevel->tTileRect.nY + nRow * nSize, nSize, nSize);
            GiveRoomTiles(ptRoom);
            vRooms.push_back(ptRoom);
        }
    }
    return vRooms;
}

// Builds the active room of a generated room (its game rectangle five times
// its tile rectangle), marked built, populated when the room's saved bit says so.
inline HROOM BuildActiveRoom(SACT* ptAct, SDRLGROOM* ptRoom)
{
    const SDRLGRECT& r = ptRoom->tTileRect;
    const SCOORDS tCoords{r.nX * 5, r.nY * 5, r.nWidth * 5, r.nHeight * 5, r.nX, r.nY, r.nWidth, r.nHeight};
    ptRoom->dwFlags |= DRLGROOM_FLAG_BUILT;
    return DungeonAllocRoom(ptAct, ptRoom, &tCoords, nullptr, ptRoom->dwSeedWord,
                            (ptRoom->dwFlags2 & DRLGROOM_FLAG2_POPULATED) != 0 ? ROOM_FLAG_POPULATED : 0);
}

// Fills the level with a grid of rooms of the given size from its tile
// origin, links them near and builds every active room; answers the rooms.
inline std::vector<HROOM> BuildRoomGrid(SACT* ptAct, SDRLGLEVEL* ptLevel, int32_t nColumns, int32_t nRows,
                                        int32_t nSize)
{
    std::vector<SDRLGROOM*> vDrlgRooms;
    for (int32_t nRow = 0; nRow < nRows; ++nRow)
    {
        for (int32_t nColumn = 0; nColumn < nColumns; ++nColumn)
        {
            vDrlgRooms.push_back(AddDrlgRoom(ptLevel, ptLevel->tTileRect.nX + nColumn * nSize,
                                             ptLevel->tTileRect.nY + nRow * nSize, nSize, nSize));
        }
    }
    LinkNearRooms(ptLevel);
    std::vector<HROOM> vRooms;
    for (SDRLGROOM* ptRoom : vDrlgRooms)
    {
        vRooms.push_back(BuildActiveRoom(ptAct, ptRoom));
    }
    return vRooms;
}

} // namespace katest
