#pragma once
// The automap cels: which cel numbers draw a tile of a level type (by base
// tile kind, style and sequence) on the automap, converted at load time into
// compact records indexed by level type, and a random choice among them.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int NUM_LEVEL_TYPES = 36;
constexpr int NUM_BASE_TILES = 20;
constexpr int AUTOMAP_CELS = 4;
constexpr uint8_t AUTOMAP_ANY = 255; // a style or start sequence that matches any

// One row of "automap" as read (44 bytes, the compiled file format).
struct SAUTOMAPROW
{
    char szLevelName[16];       // 0  "LevelName": a level type name, or a text starting with "0"
    char szTileName[8];         // 16 "TileName": a base tile name, or a text starting with "0"
    uint8_t nStyle;             // 24 "Style"
    uint8_t nStartSequence;     // 25 "StartSequence"
    uint8_t nEndSequence;       // 26 "EndSequence"
    uint8_t nPad27;             // 27
    int32_t nCel[AUTOMAP_CELS]; // 28 "Cel1".."Cel4": -1 ends the list
};
static_assert(sizeof(SAUTOMAPROW) == 44);
static_assert(offsetof(SAUTOMAPROW, szTileName) == 16);
static_assert(offsetof(SAUTOMAPROW, nStyle) == 24);
static_assert(offsetof(SAUTOMAPROW, nCel) == 28);

// A converted automap record.
struct SAUTOMAPREC
{
    int32_t nLevelType; // position in the level type name list
    int32_t nBaseTile;  // position in the base tile name list
    uint8_t nStyle;
    uint8_t nStartSequence;
    uint8_t nEndSequence;
    int32_t nCel[AUTOMAP_CELS];
    int32_t nCelNum; // valid cels, 1 to 4
};

void DataTablesLoadAutomap(void* pArchive);
void DataTablesFreeAutomap();
// A cel of the first record that fits, chosen with the automap seed; -1 when
// nothing fits or the level type is 0 or outside 1..35.
int32_t DataTablesGetAutomapCel(int32_t nLevelType, int32_t nBaseTile, int32_t nStyle, int32_t nSequence);
// The converted records and their count (for tests and tools).
const SAUTOMAPREC* DataTablesGetAutomapRecords(int32_t* pnCount);
// The names of the two lists, by position.
const char* DataTablesGetAutomapLevelTypeName(int32_t nLevelType);
const char* DataTablesGetAutomapBaseTileName(int32_t nBaseTile);
