#pragma once
// The cube recipes table "cubemain": which input items the cube turns into
// which outputs, under which conditions. Input and output cells are small
// texts ("any,qty=3", "Hidden Portal", "usetype,reg") that the loader parses
// into fixed records inside the row while it translates the table, so that
// the game server compares and creates items without parsing.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int CUBE_INPUTS = 7;
constexpr int CUBE_OUTPUTS = 3;
constexpr int CUBE_OUTPUT_MODS = 5;
constexpr int CUBE_OUTPUT_AFFIXES = 3;

// Input flags (first byte).
constexpr uint8_t CUBEINPUT_ITEM = 0x01; // an item or any item
constexpr uint8_t CUBEINPUT_ITEMTYPE = 0x02;
constexpr uint8_t CUBEINPUT_NOSOCKET = 0x04;    // "nos"
constexpr uint8_t CUBEINPUT_SOCKETED = 0x08;    // "sock"
constexpr uint8_t CUBEINPUT_ETHEREAL = 0x10;    // "eth"
constexpr uint8_t CUBEINPUT_NOTETHEREAL = 0x20; // "noe"
constexpr uint8_t CUBEINPUT_NAMED = 0x40;       // a unique or set item
constexpr uint8_t CUBEINPUT_UPGRADED = 0x80;    // "upg"
// Input flags (second byte).
constexpr uint8_t CUBEINPUT_BASIC = 0x01;       // "bas"
constexpr uint8_t CUBEINPUT_EXCEPTIONAL = 0x02; // "exc"
constexpr uint8_t CUBEINPUT_ELITE = 0x04;       // "eli"
constexpr uint8_t CUBEINPUT_NORUNES = 0x08;     // "nru"
// The item of an input that takes any item.
constexpr int16_t CUBEINPUT_ANY_ITEM = -1;

// Output flags (first byte).
constexpr uint8_t CUBEOUTPUT_MOD = 0x01;
constexpr uint8_t CUBEOUTPUT_SOCKET = 0x02; // the quantity byte is the socket count
constexpr uint8_t CUBEOUTPUT_ETHEREAL = 0x04;
constexpr uint8_t CUBEOUTPUT_NAMED = 0x08;
constexpr uint8_t CUBEOUTPUT_UNSOCKET = 0x10;    // "uns"
constexpr uint8_t CUBEOUTPUT_REMOVE = 0x20;      // "rem"
constexpr uint8_t CUBEOUTPUT_REGENERATE = 0x40;  // "reg"
constexpr uint8_t CUBEOUTPUT_EXCEPTIONAL = 0x80; // "exc"
// Output flags (second byte).
constexpr uint8_t CUBEOUTPUT_ELITE = 0x01;    // "eli"
constexpr uint8_t CUBEOUTPUT_REPAIR = 0x02;   // "rep"
constexpr uint8_t CUBEOUTPUT_RECHARGE = 0x04; // "rch"
// Output types.
constexpr uint8_t CUBEOUTPUT_TYPE_PORTAL = 1; // "Hidden Portal"
constexpr uint8_t CUBEOUTPUT_TYPE_ITEM = 252;
constexpr uint8_t CUBEOUTPUT_TYPE_ITEMTYPE = 253;
constexpr uint8_t CUBEOUTPUT_TYPE_USEITEM = 254;
constexpr uint8_t CUBEOUTPUT_TYPE_USETYPE = 255;

// One input of a recipe, 8 bytes inside the row.
struct SCUBEINPUT
{
    uint8_t nFlags;    // 0 CUBEINPUT_* of the first byte
    uint8_t nFlags2;   // 1 CUBEINPUT_* of the second byte
    int16_t nItem;     // 2 base item row, item type row, or CUBEINPUT_ANY_ITEM
    uint16_t wNamedId; // 4 unique or set item row + 1, 0 none
    uint8_t nQuality;  // 6 ITEMQUALITY, 0 any
    uint8_t nQuantity; // 7 "qty"
};
static_assert(sizeof(SCUBEINPUT) == 8);
static_assert(offsetof(SCUBEINPUT, nItem) == 2);
static_assert(offsetof(SCUBEINPUT, wNamedId) == 4);
static_assert(offsetof(SCUBEINPUT, nQuality) == 6);
static_assert(offsetof(SCUBEINPUT, nQuantity) == 7);

// One extra property of an output, 12 bytes.
struct SCUBEMOD
{
    int32_t nProperty; // 0  `mod 1` (properties row, -1 none)
    int16_t nParam;    // 4  `mod 1 param`
    int16_t nMin;      // 6  `mod 1 min`
    int16_t nMax;      // 8  `mod 1 max`
    uint8_t nChance;   // 10 `mod 1 chance`
    uint8_t bUnused11; // 11
};
static_assert(sizeof(SCUBEMOD) == 12);
static_assert(offsetof(SCUBEMOD, nParam) == 4);
static_assert(offsetof(SCUBEMOD, nMin) == 6);
static_assert(offsetof(SCUBEMOD, nMax) == 8);
static_assert(offsetof(SCUBEMOD, nChance) == 10);

// One output of a recipe, 84 bytes inside the row.
struct SCUBEOUTPUT
{
    uint8_t nFlags;                        // 0  CUBEOUTPUT_* of the first byte
    uint8_t nFlags2;                       // 1  CUBEOUTPUT_* of the second byte
    int16_t nItem;                         // 2  base item row or item type row
    uint16_t wNamedId;                     // 4  unique or set item row + 1, 0 none
    uint8_t nQuality;                      // 6  ITEMQUALITY
    uint8_t nQuantity;                     // 7  "qty", or the socket count with CUBEOUTPUT_SOCKET
    uint8_t nType;                         // 8  CUBEOUTPUT_TYPE_*
    uint8_t nLvl;                          // 9  `lvl`
    uint8_t nPLvl;                         // 10 `plvl`
    uint8_t nILvl;                         // 11 `ilvl`, or a named item's `lvl`
    uint16_t wPrefix[CUBE_OUTPUT_AFFIXES]; // 12 "pre" rows
    uint16_t wSuffix[CUBE_OUTPUT_AFFIXES]; // 18 "suf" rows
    SCUBEMOD tMods[CUBE_OUTPUT_MODS];      // 24 `mod 1` .. `mod 5`
};
static_assert(sizeof(SCUBEOUTPUT) == 84);
static_assert(offsetof(SCUBEOUTPUT, nType) == 8);
static_assert(offsetof(SCUBEOUTPUT, nLvl) == 9);
static_assert(offsetof(SCUBEOUTPUT, nPLvl) == 10);
static_assert(offsetof(SCUBEOUTPUT, nILvl) == 11);
static_assert(offsetof(SCUBEOUTPUT, wPrefix) == 12);
static_assert(offsetof(SCUBEOUTPUT, wSuffix) == 18);
static_assert(offsetof(SCUBEOUTPUT, tMods) == 24);

// One row of "cubemain", 328 bytes; also the compiled file's row layout.
struct SCUBERECIPE
{
    uint8_t nEnabled;                   // 0  `enabled`
    uint8_t nLadder;                    // 1  `ladder`
    uint8_t nMinDiff;                   // 2  `min diff`
    uint8_t nClass;                     // 3  `class` ("playerclass", 0xFF every class)
    uint8_t nOp;                        // 4  `op`
    uint8_t abUnused5[3];               // 5
    int32_t nParam;                     // 8  `param` (a number or a stat name)
    int32_t nValue;                     // 12 `value`
    uint8_t nNumInputs;                 // 16 `numinputs`
    uint8_t bUnused17;                  // 17
    int16_t nVersion;                   // 18 `version`
    SCUBEINPUT tInputs[CUBE_INPUTS];    // 20 `input 1` .. `input 7`
    SCUBEOUTPUT tOutputs[CUBE_OUTPUTS]; // 76 `output`, `output b`, `output c`
};
static_assert(sizeof(SCUBERECIPE) == 328);
static_assert(offsetof(SCUBERECIPE, nClass) == 3);
static_assert(offsetof(SCUBERECIPE, nOp) == 4);
static_assert(offsetof(SCUBERECIPE, nParam) == 8);
static_assert(offsetof(SCUBERECIPE, nValue) == 12);
static_assert(offsetof(SCUBERECIPE, nNumInputs) == 16);
static_assert(offsetof(SCUBERECIPE, nVersion) == 18);
static_assert(offsetof(SCUBERECIPE, tInputs) == 20);
static_assert(offsetof(SCUBERECIPE, tOutputs) == 76);

// Load-all step (after the monster item percentages): warns when a
// server-only recipe file lies in the data folder, then loads the table.
void DataTablesLoadCubeMain(void* pArchive);
void DataTablesFreeCubeMain();

// Exported accessors. The row asserts a loaded table and an index below the count.
SCUBERECIPE* DataTablesGetCubeRecipe(int nIndex);
int DataTablesGetCubeRecipeCount();
