#pragma once
// The item ratio table "itemratio" (the quality chances of new items) and the
// gamble list "gamble" (the base items that vendors offer for gambling,
// sorted by item level with a table of how many lie at or below each level).
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// One row of "itemratio", 68 bytes; also the compiled file's row layout.
struct SITEMRATIO
{
    int32_t nUnique;           // 0  `Unique`
    int32_t nUniqueDivisor;    // 4  `UniqueDivisor`
    int32_t nUniqueMin;        // 8  `UniqueMin`
    int32_t nRare;             // 12 `Rare`
    int32_t nRareDivisor;      // 16 `RareDivisor`
    int32_t nRareMin;          // 20 `RareMin`
    int32_t nSet;              // 24 `Set`
    int32_t nSetDivisor;       // 28 `SetDivisor`
    int32_t nSetMin;           // 32 `SetMin`
    int32_t nMagic;            // 36 `Magic`
    int32_t nMagicDivisor;     // 40 `MagicDivisor`
    int32_t nMagicMin;         // 44 `MagicMin`
    int32_t nHiQuality;        // 48 `HiQuality`
    int32_t nHiQualityDivisor; // 52 `HiQualityDivisor`
    int32_t nNormal;           // 56 `Normal`
    int32_t nNormalDivisor;    // 60 `NormalDivisor`
    uint16_t wVersion;         // 64 `Version`
    uint8_t nUber;             // 66 `Uber`
    uint8_t nClassSpecific;    // 67 `Class Specific`
};
static_assert(sizeof(SITEMRATIO) == 68);
static_assert(offsetof(SITEMRATIO, nRare) == 12);
static_assert(offsetof(SITEMRATIO, nSet) == 24);
static_assert(offsetof(SITEMRATIO, nMagic) == 36);
static_assert(offsetof(SITEMRATIO, nHiQuality) == 48);
static_assert(offsetof(SITEMRATIO, nNormal) == 56);
static_assert(offsetof(SITEMRATIO, wVersion) == 64);
static_assert(offsetof(SITEMRATIO, nUber) == 66);
static_assert(offsetof(SITEMRATIO, nClassSpecific) == 67);

// The item ratio descriptor; its address is exported, so the order is fixed.
struct SITEMRATIODATATBLDESC
{
    int32_t nItemRatios;
    SITEMRATIO* ptItemRatios;
};

// One row of "gamble", 12 bytes; only the loader uses these rows.
struct SGAMBLESTATS
{
    uint32_t dwCode;    // 0 `code`
    int32_t nLevel;     // 4 the base item's `level`, filled by the loader
    int32_t nItemIndex; // 8 the base item index, filled by the loader
};
static_assert(sizeof(SGAMBLESTATS) == 12);
static_assert(offsetof(SGAMBLESTATS, nLevel) == 4);
static_assert(offsetof(SGAMBLESTATS, nItemIndex) == 8);

constexpr int GAMBLE_LEVELS = 100;
// Entry 0 of the level table (the game server starts its level walk there).
constexpr int32_t GAMBLE_LEVEL_TABLE_FIRST = 2;

// The gamble descriptor; its address is exported and the game server reads
// its fields, so the order is fixed.
struct SGAMBLEDATATBLDESC
{
    int32_t nGambleItems;
    int32_t* pnItems; // base item indexes, sorted by item level, lowest first
    // Entry L (1..99): the number of items whose level is at most L, which is
    // also the position of the first item above level L.
    int32_t anLevelTable[GAMBLE_LEVELS];
};

// Load-all steps, after the rune words.
void DataTablesLoadItemRatio(void* pArchive);
// A code that is not a base item code ends the process ("ptItemStats != NULL").
void DataTablesLoadGamble(void* pArchive);
// Free-all steps.
void DataTablesFreeItemRatio();
void DataTablesFreeGamble();

// Exported accessors.
SITEMRATIODATATBLDESC* DataTablesGetItemRatioDesc();
// The row for a base item of a version (0 or 100; any other asserts): among
// the rows whose `Class Specific` and `Uber` match the item, the one with the
// highest `Version` not above the given one, the last of equals; null when
// none fits. The difficulty takes no part in the choice.
const SITEMRATIO* DataTablesGetItemRatio(int32_t nItemIndex, int32_t nDifficulty, uint16_t wVersion);
SGAMBLEDATATBLDESC* DataTablesGetGambleDesc();
