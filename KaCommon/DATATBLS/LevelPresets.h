#pragma once
// The preset map pieces ("lvlprest"), the warps that connect levels
// ("lvlwarp") and the maze sizes ("lvlmaze") of the map generator. With the
// load-map-files flag every preset map file is loaded at start-up through the
// shared map-file cache and kept referenced until free-all.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/LevelTypes.h"

struct SDRLGFILE;

constexpr int PRESET_FILES = 6;

// One row of "lvlprest" (432 bytes, the compiled file format).
struct SPRESETDEF
{
    int32_t nDef;                                    // 0   "Def"
    int32_t nLevelId;                                // 4   "LevelId"
    int32_t nPopulate;                               // 8   "Populate"
    int32_t nLogicals;                               // 12  "Logicals"
    int32_t nOutdoors;                               // 16  "Outdoors"
    int32_t nAnimate;                                // 20  "Animate"
    int32_t nKillEdge;                               // 24  "KillEdge"
    int32_t nFillBlanks;                             // 28  "FillBlanks"
    int32_t nExpansion;                              // 32  "Expansion": expansion game only
    int32_t nAnimateWord;                            // 36  no column: zero
    int32_t nSizeX;                                  // 40  "SizeX"
    int32_t nSizeY;                                  // 44  "SizeY"
    int32_t nAutoMap;                                // 48  "AutoMap"
    int32_t nScan;                                   // 52  "Scan"
    int32_t nPops;                                   // 56  "Pops"
    int32_t nPopPad;                                 // 60  "PopPad"
    int32_t nFiles;                                  // 64  "Files"
    char szFile[PRESET_FILES][TILE_PATH_FIELD_SIZE]; // 68  "File1".."File6"; full paths once loaded
    int32_t nKt1Mask;                                // 428 "Kt1Mask"
};
static_assert(sizeof(SPRESETDEF) == 432);
static_assert(offsetof(SPRESETDEF, nExpansion) == 32);
static_assert(offsetof(SPRESETDEF, nSizeX) == 40);
static_assert(offsetof(SPRESETDEF, nFiles) == 64);
static_assert(offsetof(SPRESETDEF, szFile) == 68);
static_assert(offsetof(SPRESETDEF, nKt1Mask) == 428);

constexpr int WARP_DIRECTION_SIZE = 2;

// One row of "lvlwarp" (48 bytes, the compiled file format).
struct SWARPDEF
{
    int32_t nId;                           // 0  "Id": the leveldefs Warp0..Warp7 values
    int32_t nSelectX;                      // 4  "SelectX"
    int32_t nSelectY;                      // 8  "SelectY"
    int32_t nSelectDX;                     // 12 "SelectDX"
    int32_t nSelectDY;                     // 16 "SelectDY"
    int32_t nExitWalkX;                    // 20 "ExitWalkX"
    int32_t nExitWalkY;                    // 24 "ExitWalkY"
    int32_t nOffsetX;                      // 28 "OffsetX"
    int32_t nOffsetY;                      // 32 "OffsetY"
    int32_t nLitVersion;                   // 36 "LitVersion"
    int32_t nTiles;                        // 40 "Tiles"
    char szDirection[WARP_DIRECTION_SIZE]; // 44 "Direction": 'l', 'r' or 'b' (both)
    uint8_t nPad46[2];                     // 46
};
static_assert(sizeof(SWARPDEF) == 48);
static_assert(offsetof(SWARPDEF, nLitVersion) == 36);
static_assert(offsetof(SWARPDEF, szDirection) == 44);

// One row of "lvlmaze" (28 bytes, the compiled file format).
struct SMAZEDEF
{
    int32_t nLevel;  // 0  "Level": level id
    int32_t nRooms;  // 4  "Rooms": rooms in the first difficulty
    int32_t nRoomsN; // 8  "Rooms(N)"
    int32_t nRoomsH; // 12 "Rooms(H)"
    int32_t nSizeX;  // 16 "SizeX"
    int32_t nSizeY;  // 20 "SizeY"
    int32_t nMerge;  // 24 "Merge"
};
static_assert(sizeof(SMAZEDEF) == 28);
static_assert(offsetof(SMAZEDEF, nSizeX) == 16);
static_assert(offsetof(SMAZEDEF, nMerge) == 24);

void DataTablesLoadLevelPresets(void* pArchive, int bLoadMaps);
void DataTablesFreeLevelPresets();
void DataTablesLoadWarpDefs(void* pArchive);
void DataTablesFreeWarpDefs();
void DataTablesLoadMazeDefs(void* pArchive);
void DataTablesFreeMazeDefs();

// The lvlprest row; null outside the table.
SPRESETDEF* DataTablesGetLevelPreset(int32_t nIndex);
// The first lvlprest row of the level, or null.
SPRESETDEF* DataTablesFindLevelPresetByDef(int32_t nLevelId);
// The first lvlwarp row of the number whose direction fits ('b' fits both
// 'l' and 'r', asked or held); none ends the process.
SWARPDEF* DataTablesFindWarpDef(int32_t nId, char cDirection);
// The same, or null when no row fits (or the table is not loaded).
SWARPDEF* DataTablesLookUpWarpDef(int32_t nId, char cDirection);
// The first lvlmaze row of the level; none ends the process.
SMAZEDEF* DataTablesFindMazeDef(int32_t nLevelId);
// The same, or null when no row has the level (or the table is not loaded).
SMAZEDEF* DataTablesLookUpMazeDef(int32_t nLevelId);
// The map-file record loaded for a preset file (nFile from 0), or null.
SDRLGFILE* DataTablesGetLevelPresetFile(int32_t nIndex, int32_t nFile);
