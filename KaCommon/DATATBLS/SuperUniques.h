#pragma once
// The special monsters: the super uniques placed by the map ("superuniques",
// each with a fixed index), the modifiers of champions and uniques
// ("monumod") and the four tables of name parts that compose the random names
// of unique monsters.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/UNITS/Units.h"
#include "Platform/KaLang/KaLang.h"

constexpr uint16_t SUPERUNIQUE_NONE = 0xFFFF;
constexpr int MAX_SUPERUNIQUES = 512;
constexpr int MAX_MONUMODS = 256;
constexpr int NUM_SUPERUNIQUE_MODS = 3;
constexpr int NUM_MONUMOD_EXCLUDES = 2;

// One row of "superuniques", 52 bytes (the compiled row format).
struct SSUPERUNIQUESTATS
{
    uint16_t wSuperUnique;              // 0  `Superunique`: the row's key
    uint16_t wName;                     // 2  `Name`: string id
    int32_t nClass;                     // 4  `Class`: monster class
    int32_t nHcIdx;                     // 8  `hcIdx`: the fixed index 0..65
    int32_t nMod[NUM_SUPERUNIQUE_MODS]; // 12 `Mod1` .. `Mod3`
    int32_t nMonSound;                  // 24 `MonSound`
    int32_t nMinGrp;                    // 28 `MinGrp`
    int32_t nMaxGrp;                    // 32 `MaxGrp`
    uint8_t nAutoPos;                   // 36 `AutoPos`
    uint8_t nEClass;                    // 37 `EClass`
    uint8_t nStacks;                    // 38 `Stacks`
    uint8_t nReplaceable;               // 39 `Replaceable`
    uint8_t nUtrans[NUM_DIFFICULTIES];  // 40 `Utrans`, `Utrans(N)`, `Utrans(H)`
    uint8_t nPad43;                     // 43
    int16_t nTC[NUM_DIFFICULTIES];      // 44 `TC`, `TC(N)`, `TC(H)`
    uint8_t nPad50[2];                  // 50
};
static_assert(sizeof(SSUPERUNIQUESTATS) == 52);
static_assert(offsetof(SSUPERUNIQUESTATS, nClass) == 4);
static_assert(offsetof(SSUPERUNIQUESTATS, nHcIdx) == 8);
static_assert(offsetof(SSUPERUNIQUESTATS, nMod) == 12);
static_assert(offsetof(SSUPERUNIQUESTATS, nMonSound) == 24);
static_assert(offsetof(SSUPERUNIQUESTATS, nMinGrp) == 28);
static_assert(offsetof(SSUPERUNIQUESTATS, nAutoPos) == 36);
static_assert(offsetof(SSUPERUNIQUESTATS, nUtrans) == 40);
static_assert(offsetof(SSUPERUNIQUESTATS, nTC) == 44);

// One row of "monumod", 32 bytes.
struct SMONUMODSTATS
{
    uint16_t wUniqueMod;                    // 0  `uniquemod`: the row's key
    uint8_t nPad2[2];                       // 2
    int16_t nVersion;                       // 4  `version`
    uint8_t nEnabled;                       // 6  `enabled`
    uint8_t nXfer;                          // 7  `xfer`
    uint8_t nChampion;                      // 8  `champion`
    uint8_t nFPick;                         // 9  `fpick`
    int16_t nExclude[NUM_MONUMOD_EXCLUDES]; // 10 `exclude1`, `exclude2`: monster types
    int16_t nCPick[NUM_DIFFICULTIES];       // 14 `cpick`, `cpick (N)`, `cpick (H)`
    int16_t nUPick[NUM_DIFFICULTIES];       // 20 `upick`, `upick (N)`, `upick (H)`
    uint8_t nPad26[2];                      // 26
    int32_t nConstants;                     // 28 `constants`
};
static_assert(sizeof(SMONUMODSTATS) == 32);
static_assert(offsetof(SMONUMODSTATS, nVersion) == 4);
static_assert(offsetof(SMONUMODSTATS, nExclude) == 10);
static_assert(offsetof(SMONUMODSTATS, nCPick) == 14);
static_assert(offsetof(SMONUMODSTATS, nUPick) == 20);
static_assert(offsetof(SMONUMODSTATS, nConstants) == 28);

// The four name-part tables, in this order.
enum UNIQUENAMEPART : int32_t
{
    UNIQUENAME_TITLE = 0,
    UNIQUENAME_PREFIX = 1,
    UNIQUENAME_SUFFIX = 2,
    UNIQUENAME_APPELLATION = 3,
    NUM_UNIQUENAME_PARTS = 4,
};

// One row of a name-part table: the string id of the part.
struct SUNIQUENAMESTATS
{
    uint16_t wName;
};
static_assert(sizeof(SUNIQUENAMESTATS) == 2);

// Exported accessors.
const SSUPERUNIQUESTATS* DataTablesGetSuperUnique(int nRow);
int DataTablesGetSuperUniqueCount();
// A random part of a unique monster's name, drawn with the unit's seed (one
// step); the empty text for a null unit, an empty table or a part without text.
const Unicode* DataTablesGetUniqueTitle(HUNIT hUnit);
const Unicode* DataTablesGetUniquePrefix(HUNIT hUnit);
const Unicode* DataTablesGetUniqueSuffix(HUNIT hUnit);
const Unicode* DataTablesGetUniqueAppellation(HUNIT hUnit);
// The row count of a name-part table (0 for a part outside the four).
int DataTablesGetUniqueNameCount(int ePart);

// Monster-table steps and their release.
// One name-part table (UNIQUENAMEPART); its release.
void DataTablesLoadUniqueNames(void* pArchive, int ePart);
void DataTablesLoadMonUMods(void* pArchive);
void DataTablesLoadSuperUniques(void* pArchive);
void DataTablesFreeUniqueNames(int ePart);
void DataTablesFreeMonUMods();
void DataTablesFreeSuperUniques();
