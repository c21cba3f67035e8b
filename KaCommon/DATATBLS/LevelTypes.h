#pragma once
// The level types ("lvltypes"): the tile files from which the map generator
// builds the rooms of every level of a type, the act of the type and whether
// it exists only in the expansion game; with the load-map-files flag every
// listed tile file is loaded once into a tile library area per type. Also
// the path rule that the level type, preset and substitution tables share.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/Win32/Win32.h"

constexpr int LEVEL_TYPE_FILES = 32;
// A file field: at most 59 characters and the terminator.
constexpr int TILE_PATH_FIELD_SIZE = 60;
constexpr int LEVEL_TYPE_TILE_AREA_SIZE = 4096;
// The folder of tile and map files that the path rule puts before a name.
inline constexpr const char* TILE_FILES_FOLDER = "DATA\\GLOBAL\\TILES";

// One row of "lvltypes" (1928 bytes, the compiled file format).
struct SDRLGLEVELTYPEDEF
{
    char szFile[LEVEL_TYPE_FILES][TILE_PATH_FIELD_SIZE]; // 0    "File 1".."File 32"; full paths once loaded
    uint8_t nAct;                                        // 1920 "Act"
    uint8_t nPad1921[3];                                 // 1921
    int32_t nExpansion;                                  // 1924 "Expansion": expansion game only
};
static_assert(sizeof(SDRLGLEVELTYPEDEF) == 1928);
static_assert(offsetof(SDRLGLEVELTYPEDEF, nAct) == 1920);
static_assert(offsetof(SDRLGLEVELTYPEDEF, nExpansion) == 1924);

// The path rule: slashes become backslashes, and a text longer than one
// character gets the folder TILE_FILES_FOLDER before it. A name that would
// not fit its field then ends the load naming the table and the row.
void DataTablesApplyTilePath(char (&szFile)[TILE_PATH_FIELD_SIZE], const char* szTable, int nRow);

void DataTablesLoadLevelTypes(void* pArchive);
// Loads the tile files of every type into its area (load-all calls it only
// with its load-map-files flag). Asserts "sgptDrlgLevelTypeDefs".
void DataTablesLoadLevelTypeTiles();
void DataTablesFreeLevelTypes();
// Releases what the areas hold and frees them.
void DataTablesFreeLevelTypeTiles();

// The accessors assert "sgptDrlgLevelTypeDefs"; a level type outside the
// table answers null, FALSE or an empty path.
SDRLGLEVELTYPEDEF* DataTablesGetLevelTypeDef(int32_t nLevelType);
// TRUE when the type's act equals the low byte of nAct.
BOOL DataTablesLevelTypeInAct(int32_t nLevelType, int32_t nAct);
// Writes the full path of file nFile (from 0) into szBuffer (at least
// TILE_PATH_FIELD_SIZE bytes); empty for a file number outside 0..31.
void DataTablesGetLevelTypeFile(int32_t nLevelType, int32_t nFile, char* szBuffer);
int32_t DataTablesGetLevelTypeCount();
// The tile library area of a type, or null when the tiles are not loaded.
void* DataTablesGetLevelTypeTileArea(int32_t nLevelType);
