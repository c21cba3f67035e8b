#pragma once
// The unique items table "uniqueitems": named, fixed variants of base items.
// An item refers to its unique row by the row's index.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemProperty.h"

// Bits of the flag word of a unique row.
enum UNIQUEFLAG : uint32_t
{
    UNIQUEFLAG_ENABLED = 0,
    UNIQUEFLAG_NOLIMIT = 1,
    UNIQUEFLAG_CARRY1 = 2,
    UNIQUEFLAG_LADDER = 3,
};

constexpr int UNIQUE_ITEM_PROPERTIES = 12;
// Row indexes are 16 bits; from this many rows on the table only warns.
constexpr int MAX_UNIQUE_ITEMS = 32767;

// One row of "uniqueitems", 332 bytes; also the compiled file's row layout.
// The row's own index and the name's string id are set after every load.
struct SUNIQUEITEMSTATS
{
    uint16_t wUniqueId;                            // 0   the row's own index
    char szIndex[32];                              // 2   `index`: name key, key of hUniqueItemStatsLink
    uint16_t wStringId;                            // 34  string id of `index` (5383 when unknown)
    int16_t nVersion;                              // 36  `version`
    uint8_t abUnused38[2];                         // 38
    uint32_t dwCode;                               // 40  `code`: the base item's code
    uint32_t dwFlags;                              // 44  UNIQUEFLAG bits
    int16_t nRarity;                               // 48  `rarity`
    uint8_t abUnused50[2];                         // 50
    int16_t nLevel;                                // 52  `lvl`
    int16_t nLevelReq;                             // 54  `lvl req`
    int8_t nChrTransform;                          // 56  `chrtransform` ("colors", -1 none)
    int8_t nInvTransform;                          // 57  `invtransform`
    char szFlippyFile[32];                         // 58  `flippyfile`
    char szInvFile[32];                            // 90  `invfile`
    uint8_t abUnused122[2];                        // 122
    int32_t nCostMult;                             // 124 `cost mult`
    int32_t nCostAdd;                              // 128 `cost add`
    int16_t nDropSound;                            // 132 `dropsound`
    int16_t nUseSound;                             // 134 `usesound`
    uint8_t nDropSfxFrame;                         // 136 `dropsfxframe`
    uint8_t abUnused137[3];                        // 137
    SPROPERTY tProperties[UNIQUE_ITEM_PROPERTIES]; // 140 `prop1`/`par1`/`min1`/`max1` .. 12
};
static_assert(sizeof(SUNIQUEITEMSTATS) == 332);
static_assert(offsetof(SUNIQUEITEMSTATS, wUniqueId) == 0);
static_assert(offsetof(SUNIQUEITEMSTATS, szIndex) == 2);
static_assert(offsetof(SUNIQUEITEMSTATS, wStringId) == 34);
static_assert(offsetof(SUNIQUEITEMSTATS, nVersion) == 36);
static_assert(offsetof(SUNIQUEITEMSTATS, dwCode) == 40);
static_assert(offsetof(SUNIQUEITEMSTATS, dwFlags) == 44);
static_assert(offsetof(SUNIQUEITEMSTATS, nRarity) == 48);
static_assert(offsetof(SUNIQUEITEMSTATS, nLevel) == 52);
static_assert(offsetof(SUNIQUEITEMSTATS, nLevelReq) == 54);
static_assert(offsetof(SUNIQUEITEMSTATS, nChrTransform) == 56);
static_assert(offsetof(SUNIQUEITEMSTATS, nInvTransform) == 57);
static_assert(offsetof(SUNIQUEITEMSTATS, szFlippyFile) == 58);
static_assert(offsetof(SUNIQUEITEMSTATS, szInvFile) == 90);
static_assert(offsetof(SUNIQUEITEMSTATS, nCostMult) == 124);
static_assert(offsetof(SUNIQUEITEMSTATS, nCostAdd) == 128);
static_assert(offsetof(SUNIQUEITEMSTATS, nDropSound) == 132);
static_assert(offsetof(SUNIQUEITEMSTATS, nUseSound) == 134);
static_assert(offsetof(SUNIQUEITEMSTATS, nDropSfxFrame) == 136);
static_assert(offsetof(SUNIQUEITEMSTATS, tProperties) == 140);

// Loads "uniqueitems" (after the magic and rare affixes): numbers the rows,
// fills hUniqueItemStatsLink with their names in every mode and looks up the
// names' string ids.
void DataTablesLoadUniqueItems(void* pArchive);
// Frees the link table and the rows and clears the fields.
void DataTablesFreeUniqueItems();

// A unique row, or null for an index outside the table.
const SUNIQUEITEMSTATS* DataTablesGetUniqueItemStats(int nIndex);
