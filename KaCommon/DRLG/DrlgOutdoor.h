#pragma once
// Outdoor levels: a level cut into cells of 8 x 8 tiles, each holding a piece
// of a preset map, nothing (covered), or a plain outdoor room whose tiles come
// from the level type and its substitutions. The cell grids, the placement of
// presets into cells, the level's rooms built from the grids, the outdoor
// room type, and the borders drawn along the level's outline.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgVer.h"

struct SDRLGLINK;
struct SDRLGROOM;

// Tiles of a cell side.
constexpr int32_t OUTDOOR_CELL_SIZE = 8;
constexpr int OUTDOOR_PATHS = 6;
constexpr int OUTDOOR_PATH_ARRAYS = 4;

// Cell flags (the cell-flags grid).
constexpr uint32_t OUTDOOR_CELL_LINE = 0x1;      // border line, or a marked border preset
constexpr uint32_t OUTDOOR_CELL_LANDMARK = 0x80; // presets may go next to it
constexpr uint32_t OUTDOOR_CELL_COVERED = 0x100; // no room is made for it
constexpr uint32_t OUTDOOR_CELL_PRESET = 0x200;  // part of a placed preset
constexpr uint32_t OUTDOOR_CELL_KEEP = 0x400;    // the grid substitution leaves it
constexpr uint32_t OUTDOOR_CELL_SPECIAL = 0x800; // special point
constexpr uint32_t OUTDOOR_CELL_MARKED = 0x1000; // marked cell: no random objects in its room
constexpr uint32_t OUTDOOR_CELL_FILE = 0xF0000;  // file index of the covering preset
constexpr uint32_t OUTDOOR_CELL_BUSY = 0x1B81;   // a cell is free without these
constexpr int32_t OUTDOOR_CELL_FILE_SHIFT = 16;
// A value of a region's outdoor cell grid that a preset room has taken.
constexpr uint32_t OUTDOOR_CELL_TAKEN = 0x80000000;

// Level flags that a reset clears.
constexpr uint32_t OUTDOOR_LEVEL_RESET_FLAGS = 0x60;

// The type data of an outdoor level, from the game's pool.
struct SOUTDOORLEVEL
{
    uint32_t dwFlags;
    SDRLGGRID tPresets;   // lvlprest row at a placed preset's top-left cell
    SDRLGGRID tRoomFlags; // flags given to the room of the cell
    SDRLGGRID tCellFlags; // OUTDOOR_CELL_*
    SDRLGGRID tRoomValues;
    int32_t nSubst[2]; // the grid substitution's two integers
    int32_t nWidth;    // cells
    int32_t nHeight;
    SDRLGVERTEX* ptOutline; // in cells
    SDRLGVERTEX* aptPathVertices[OUTDOOR_PATHS];
    int32_t anPathPoints[OUTDOOR_PATH_ARRAYS][OUTDOOR_PATHS];
    int32_t nPaths;
    SDRLGLINK* ptLinkFirst; // neighbours reached without a warp
};

// The type data of an outdoor room.
struct SOUTDOORROOM
{
    SDRLGGRID tOrientations;
    SDRLGGRID tWalls;
    SDRLGGRID tFloors;
    SDRLGGRID tFlags;
    SDRLGVERTEX* ptOutline;
    uint32_t dwCellFlags;
    int32_t nRoomValue;
    int32_t nSubType;
    int32_t nSubTheme;
    uint32_t dwSubMask;
};

// ---------------------------------------------------------------------------
// Level hooks
// ---------------------------------------------------------------------------

// At creation: the zeroed record and the level's rectangle.
void DrlgAllocOutdoorLevel(SDRLGLEVEL* ptDrlgLevel);
void DrlgInitOutdoorLevel(SDRLGLEVEL* ptDrlgLevel);
void DrlgFreeOutdoorLevel(SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags);
// The record of an outdoor level, or null.
SOUTDOORLEVEL* OutdoorGetLevel(const SDRLGLEVEL* ptDrlgLevel);

// ---------------------------------------------------------------------------
// Cell operations
// ---------------------------------------------------------------------------

// Puts the preset with its top-left cell at (x, y); file -1 takes the level's
// next file of the preset. The footprint is cut at the grid's edge.
void OutdoorPlacePreset(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY, int32_t nPreset, int32_t nFile,
                        BOOL bMarker);
// Sides: 1 widens by the margin toward smaller y, 2 larger x, 4 larger y, 8
// smaller x. Preset 0 stands for one cell.
BOOL OutdoorPresetFits(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY, int32_t nPreset, int32_t nMargin,
                       int32_t nSides);
BOOL OutdoorCellIsFree(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY);
int32_t OutdoorGetCellPreset(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY);
// Placements of a preset in an interior cell: answer 1 when placed. Levels of
// fewer than 3 x 3 cells have no interior and place nothing.
BOOL OutdoorPlacePresetFar(SDRLGLEVEL* ptDrlgLevel, const SDRLGRECT* ptRect, int32_t nPreset, int32_t nFile,
                           int32_t nMargin, int32_t nSides);
BOOL OutdoorPlacePresetRandom(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nFile, int32_t nMargin,
                              int32_t nSides);
BOOL OutdoorPlacePresetNearMark(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nFile);
void OutdoorPlaceSpecialPoint(SDRLGLEVEL* ptDrlgLevel);
void OutdoorMarkRandomCells(SDRLGLEVEL* ptDrlgLevel, int32_t nCount);
void OutdoorApplyGridSubst(SDRLGLEVEL* ptDrlgLevel, int32_t nKind, int32_t nBase);

// ---------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------

SDRLGROOM* OutdoorAllocRoom(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                            uint32_t dwRoomFlags, uint32_t dwCellFlags, int32_t nRoomValue,
                            uint32_t dwTileFileMask);
void OutdoorInitRoom(SDRLGROOM* ptDrlgRoom);
void OutdoorBuildRoomTiles(SDRLGROOM* ptDrlgRoom);
void OutdoorReleaseRoomGrids(SDRLGROOM* ptDrlgRoom);
// The tile-file mask of the rooms of a level type.
uint32_t OutdoorGetTileFileMask(int32_t eLevelType);

// ---------------------------------------------------------------------------
// Borders
// ---------------------------------------------------------------------------

// The exit bit (0x10 << vis slot) of the neighbour beyond the vertex's grid
// side, 0 for none or a preset neighbour.
uint32_t OutdoorGetExitFlag(SDRLGLEVEL* ptDrlgLevel, const SDRLGVERTEX* ptVertex);
void OutdoorMarkExits(SDRLGLEVEL* ptDrlgLevel);
void OutdoorDrawBorders(SDRLGLEVEL* ptDrlgLevel);
void OutdoorCoverOutside(SDRLGLEVEL* ptDrlgLevel);
// The border style of the level type at the vertex, -1 for a type that has
// no borders.
int32_t OutdoorGetBorderStyle(const SDRLGLEVEL* ptDrlgLevel, const SDRLGVERTEX* ptVertex);
int32_t OutdoorGetEdgePreset(int32_t nDX, int32_t nDY, int32_t nStyle);
// Steps of 2 (either sign) mark a wide segment.
int32_t OutdoorGetCornerPreset(int32_t nDX, int32_t nDY, int32_t nDX2, int32_t nDY2, int32_t nStyle);
