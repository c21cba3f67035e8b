#pragma once
// Preset levels and map regions: a map file placed into a level as a region,
// cut into rooms of at most 8 x 8 tiles that look at the map's layers through
// grids and receive the map's units; the exit, pop and marker cells found by
// scanning the map; and the preset unit paths the server takes over.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgSteps.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

struct SPRESETDEF;
struct SDRLGROOM;

// Rooms are cut from a region in steps of this many tiles.
constexpr int32_t PRESET_ROOM_SIZE = 8;
// The room flag grid of a region holds at most this many cells.
constexpr int32_t PRESET_MAX_ROOM_CELLS = 1024;
// Level 17's rooms keep at most this many marker points.
constexpr int32_t PRESET_MAX_ROOM_POINTS = 6;

// The type data of a preset level.
struct SPRESETLEVEL
{
    struct SPRESETREGION* ptRegion; // null until generated
    int32_t nFile;                  // -1: not chosen yet
};

// A tile rectangle of a pop area.
struct SPRESETPOPRECT
{
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
};

// A map file placed into a level.
struct SPRESETREGION
{
    int32_t nDef;
    int32_t nFile; // 0..5: which of File1..File6
    const SPRESETDEF* ptDef;
    SDRLGFILE* ptFile; // one cache reference; null until loaded
    SDRLGRECT tCoords; // tiles, in the level
    void* ptOutline;   // the outdoor generator's outline, when it makes one
    SDRLGGRID tOutdoorCells;
    SPRESETUNIT* ptUnitFirst; // level-absolute copies not yet in a room
    int32_t bFirstUse;
    int32_t nPops;
    int32_t* pnPopIds;
    int32_t* pnPopStyles;
    int32_t* pnPopTimes;
    SPRESETPOPRECT* ptPopRects;
    SPRESETREGION* ptNext;
};

// The type data of a preset room.
struct SPRESETROOM
{
    int32_t nDef;
    int32_t nFile; // -1: not chosen
    SPRESETREGION* ptRegion;
    int32_t bSingle;
    int32_t bMazeFixed; // a maze room under construction that keeps its preset
    SDRLGGRID tWalls[DRLGFILE_MAX_WALLS];
    SDRLGGRID tOrientations[DRLGFILE_MAX_WALLS];
    SDRLGGRID tFloors[DRLGFILE_MAX_FLOORS];
    SDRLGGRID tShadow;
    void* pOutdoorCell;
    int32_t* pnPoints; // {x, y} pairs in subtiles
    int32_t nPoints;
};

// ---------------------------------------------------------------------------
// Regions and rooms
// ---------------------------------------------------------------------------

// A new region of the lvlprest row of that Def at the rectangle (the row's
// size when it gives one); its file drawn from the seed; first in the level's
// region list.
SPRESETREGION* PresetAddMapRegion(SDRLGLEVEL* ptDrlgLevel, int32_t nDef, const SDRLGRECT* ptRect,
                                  SSEED* ptSeed);
void PresetSetRegionFile(SPRESETREGION* ptRegion, int32_t nFile);
// Cuts the region into rooms (one with bSingle) carrying the flags its scan
// finds; answers the last room made, or null when none was.
SDRLGROOM* PresetBuildRegionRooms(SDRLGLEVEL* ptDrlgLevel, SPRESETREGION* ptRegion, uint32_t dwFlags,
                                  BOOL bSingle);
int32_t PresetGetSizeX(int32_t nDef);
int32_t PresetGetSizeY(int32_t nDef);
// The lvlprest row of a Def, or null.
const SPRESETDEF* PresetFindDef(int32_t nDef);
void PresetScanRegion(SDRLGLEVEL* ptDrlgLevel, SDRLGGRID* ptRoomFlags, uint32_t dwFlags,
                      SPRESETREGION* ptRegion, BOOL bSingle);
SDRLGROOM* PresetAllocRoom(SDRLGLEVEL* ptDrlgLevel, SPRESETREGION* ptRegion, const SDRLGRECT* ptRect,
                           uint32_t dwKt1Mask, uint32_t dwFlags, BOOL bSingle, void* pOutdoorCell);
// Copies the map's units into the region (some of them by a draw).
void PresetAddRegionUnits(HPALUPOOL hPool, SPRESETREGION* ptRegion, SSEED* ptSeed);
// A copy from the pool moved by (nDX, nDY) subtiles, path steps included;
// null (nothing made) when a moved position would leave the 32-bit range.
SPRESETUNIT* PresetCopyUnit(HPALUPOOL hPool, const SPRESETUNIT* ptUnit, int64_t nDX, int64_t nDY);
// Frees a unit with its path; PresetFreeUnitChain a whole list.
void PresetFreeUnit(HPALUPOOL hPool, SPRESETUNIT* ptUnit);
void PresetFreeUnitChain(HPALUPOOL hPool, SPRESETUNIT* ptFirst);
// ORs the value into every cell (or only the border cells) of a grid over
// shared map layers, safe against other games doing the same.
void PresetAtomicOrAll(SDRLGGRID* ptGrid, uint32_t dwValue, BOOL bBorderOnly);
// Releases the grids' row tables of a preset room.
void PresetReleaseRoom(SDRLGROOM* ptDrlgRoom);
// Makes the room's grids over the map's layers and hands it the region's
// units that stand in it.
void PresetInitRoomGrids(SDRLGROOM* ptDrlgRoom);
// The preset room of a room, or null for other rooms.
SPRESETROOM* PresetGetRoom(const SDRLGROOM* ptDrlgRoom);

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

// The Def of a preset room (0 for other rooms).
int32_t PresetGetRoomDef(SDRLGROOM* ptDrlgRoom);
// The map file name of a preset room's region, or null.
const char* PresetGetRoomFileName(SDRLGROOM* ptDrlgRoom);
// A new path from the pool with a copy of the steps (null for null).
SPRESETPATH* PresetCopyUnitList(HPALUPOOL hPool, const SPRESETPATH* ptPath);
// Moves the path from one slot to the other and answers it.
SPRESETPATH* PresetTakeList(SPRESETPATH** pptFrom, SPRESETPATH** pptTo);
// Frees the steps, then the path.
void PresetFreeUnitList(HPALUPOOL hPool, SPRESETPATH* ptPath);
