#pragma once
// Room tiles: the tile records of a generated room built from grids of cell
// words, edge tiles shared and merged with the neighbouring rooms, door and
// warp preset units, lit warp tiles, the preset room build, the marker points
// of level 17 and the pop areas whose walls fade while a player is inside.
#include <cstdint>

#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgSteps.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

struct SDRLGROOM;

// Tile flags set from the cell word.
constexpr uint32_t DRLGTILE_FLAG_NO_MERGE = 0x1;
constexpr uint32_t DRLGTILE_FLAG_UNIT_MADE = 0x20;
constexpr uint32_t DRLGTILE_FLAG_POP_STYLE = 0x100;
constexpr uint32_t DRLGTILE_FLAG_POP_SHOWN = 0x200;
constexpr uint32_t DRLGTILE_FLAG_EDGE = 0x2000;
// Fade flags of a tile record.
constexpr uint32_t DRLGTILE_FADE_FOLLOWS = 0x2;
constexpr uint32_t DRLGTILE_FADE_SHOWN = 0x4;
// A pop fade lasts this many milliseconds.
constexpr int32_t DRLGTILE_FADE_TIME = 500;
// Tile choice looks at no more candidates than this.
constexpr int DRLGTILE_MAX_CANDIDATES = 40;

// A cell of a grid over the shared map layers, read while other games may
// OR bits into it; 0 without a grid or outside it.
uint32_t RoomTileGetCell(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY);

// The build steps, also used by other room builders in the same order.
void RoomTileAllocTiles(SDRLGROOM* ptDrlgRoom);
void RoomTileAllocArrays(SDRLGROOM* ptDrlgRoom);
void RoomTileCountCells(SDRLGROOM* ptDrlgRoom, const SDRLGGRID* ptGrid, BOOL bFillBlanks, BOOL bNoLastCol,
                        BOOL bNoLastRow);
void RoomTileCountExtras(SDRLGROOM* ptDrlgRoom, const SDRLGGRID* ptGrid, const SDRLGGRID* ptOrientations,
                         BOOL bNoLastCol, BOOL bNoLastRow);
void RoomTileBuildFromGrid(SDRLGROOM* ptDrlgRoom, SDRLGGRID* ptGrid, const SDRLGGRID* ptOrientations,
                           BOOL bFillBlanks, BOOL bNoLastCol, BOOL bNoLastRow);

// A tile of the orientation for the cell's style and sequence from the
// room's library, drawn by rarity from the room's seed; null when the
// library holds neither it nor the fallback tile.
HKACMPTILE RoomTileChoose(SDRLGROOM* ptDrlgRoom, int32_t nOrientation, uint32_t dwCell);

// New records from the room's arrays, pushed on *pptList when given. A wall of
// orientation 3 brings its orientation-4 companion at the same cell.
SDRLGTILE* RoomTileAddFloor(SDRLGROOM* ptDrlgRoom, SDRLGTILE** pptList, int32_t nX, int32_t nY,
                            uint32_t dwCell, HKACMPTILE hTile);
SDRLGTILE* RoomTileAddWall(SDRLGROOM* ptDrlgRoom, SDRLGTILE** pptList, int32_t nX, int32_t nY,
                           uint32_t dwCell, HKACMPTILE hTile, int32_t nOrientation);
SDRLGTILE* RoomTileAddShadow(SDRLGROOM* ptDrlgRoom, SDRLGTILE** pptList, int32_t nX, int32_t nY,
                             uint32_t dwCell, HKACMPTILE hTile);
SDRLGTILE* RoomTileAddShadowAt(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, uint32_t dwCell);
// Positions, tile and fresh fade state of a record; x, y are level tiles
// (room-relative positions need the room).
void RoomTileInitRecord(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptTile, int32_t nX, int32_t nY, uint32_t dwCell,
                        HKACMPTILE hTile);
void RoomTileSetFlags(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptTile, uint32_t dwCell, int32_t nOrientation,
                      int32_t nX, int32_t nY);
// The door unit of a door wall cell, from the built-in table of the level.
void RoomTileAddTileUnit(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptTile, uint32_t dwCell, int32_t nX, int32_t nY,
                         int32_t nOrientation);
// Warp cells: the warp tile unit (1 when made), the warp's wall lists and the
// lit floors of a hidden warp cell.
BOOL RoomTileAddWarpUnit(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, uint32_t dwCell,
                         int32_t nOrientation);
void RoomTileLinkWarpWall(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptWall, uint32_t dwCell, int32_t nOrientation);
void RoomTileAddWarpFloors(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, uint32_t dwCell,
                           int32_t nOrientation);
// Grows the shadow array by n records, chaining the used ones in order.
void RoomTileGrowShadows(HPALUPOOL hPool, SDRLGTILES* ptTiles, int32_t nCount);
// The orientation an edge record of orientation nOld takes when a cell of
// orientation nNew meets it, -1 when it is left as it is.
int32_t RoomTileMergeOrientation(int32_t nNew, int32_t nOld);

// The preset room build.
void PresetBuildRoomTiles(SDRLGROOM* ptDrlgRoom);

// Export: the shadow records of an active room's generated room (0 for null).
int32_t RoomTileGetShadowCount(HROOM hRoom);
