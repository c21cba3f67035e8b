#pragma once
// Logical rooms: the walkable regions of a generated room, found by a flood
// fill over its tile cells between barrier walls, tagged with ids unique in
// the level and merged with the regions of neighbouring rooms of the level.
#include <cstdint>

#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgSteps.h"
#include "KaHeaders/KaTypes.h"

struct SDRLGROOM;

// One region: a rectangle of act tiles (far edges exclusive), the same
// clipped to the room, its kind and its id.
struct SLOGICALROOM
{
    int32_t nX0;
    int32_t nY0;
    int32_t nX1;
    int32_t nY1;
    int32_t nClipX0;
    int32_t nClipY0;
    int32_t nClipX1;
    int32_t nClipY1;
    BOOL bKind;
    int32_t nRegionId; // 28 bits
    int32_t nAlert;    // set by the monster AI: a monster of the region found a target
    SLOGICALROOM* ptNext;
};

// dwFlags of the logical information of a room.
constexpr uint32_t LOGICALROOM_FLAG_UNIFORM = 0x1; // one region covers the room
constexpr uint32_t LOGICALROOM_FLAG_GRID = 0x2;    // the two grids exist

// The region of each cell of a room's (width + 1) x (height + 1) cells.
struct SLOGICALREGIONGRID
{
    SLOGICALROOM** pptCells;
    int32_t nWidth;
    int32_t nHeight;
};

struct SLOGICALROOMINFO
{
    uint32_t dwFlags;
    int32_t nRegions;
    SDRLGGRID tIdGrid; // the region tag of each cell
    SLOGICALREGIONGRID tRegionGrid;
    SLOGICALROOM* ptRegionFirst;
};

// Builds the regions of a room from its built tiles: kindGrid gives the
// orientation kind of each cell (may be null), tagGrid decides each region's
// kind (may be null), markGrid receives bit 8 on the cells of marked wall
// tiles (may be null).
void DrlgBuildLogicalRooms(SDRLGROOM* ptDrlgRoom, SDRLGGRID* ptKindGrid, SDRLGGRID* ptTagGrid,
                           SDRLGGRID* ptMarkGrid);
// One region with id 1 over the whole room.
void DrlgBuildUniformLogicalRoom(SDRLGROOM* ptDrlgRoom);
void DrlgFreeLogicalRoomInfo(SDRLGROOM* ptDrlgRoom);
// The region id at a subtile (-1 for a cell without a region), the region
// itself (null) and the first region; a room without regions is fatal.
int32_t DrlgGetLogicalRegionId(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY);
SLOGICALROOM* DrlgGetLogicalRegion(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY);
SLOGICALROOM* DrlgGetLogicalRegions(SDRLGROOM* ptDrlgRoom);
