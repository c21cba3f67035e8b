#pragma once
// The sets table "sets" and the set items table "setitems". After both are
// loaded every set item is linked into its set: the set lists its items in
// table order, each item learns its position in the set and the set's version.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemProperty.h"

constexpr int MAX_SET_ITEMS_PER_SET = 6;
// Partial bonuses: "a" and "b" entries for two, three, four and five items.
constexpr int SET_PARTIAL_PROPERTIES = 8;
constexpr int SET_FULL_PROPERTIES = 8;
constexpr int SET_ITEM_PROPERTIES = 9;
// Bonuses of a set item by the number of set items worn, in "a"/"b" pairs.
constexpr int SET_ITEM_ADD_PROPERTIES = 10;
// Row indexes are 16 bits; from this many rows on either table only warns.
constexpr int MAX_SETS = 32767;
constexpr int MAX_SET_ITEM_ROWS = 32767;
// An empty member slot of a set.
constexpr int32_t SET_NO_ITEM = -1;

// One row of "sets", 296 bytes; also the compiled file's row layout. The item
// count and the member slots are set after every load; a member slot holds
// the index of a setitems row (SET_NO_ITEM when empty) where the file format
// has room for a 32-bit reference.
struct SSETSTATS
{
    uint16_t wSetId;                             // 0   `index`: own index, key of hSetStatsLink
    uint16_t wStringId;                          // 2   `name` (string key)
    int16_t nVersion;                            // 4   `version`
    uint8_t abUnused6[6];                        // 6
    int32_t nSetItems;                           // 12  items linked to the set (0 to 6)
    SPROPERTY tPartial[SET_PARTIAL_PROPERTIES];  // 16  `pcode2a` .. `pcode5b` with param, min, max
    SPROPERTY tFull[SET_FULL_PROPERTIES];        // 144 `fcode1` .. `fcode8` with param, min, max
    int32_t nSetItemRows[MAX_SET_ITEMS_PER_SET]; // 272 setitems rows of the members, in order
};
static_assert(sizeof(SSETSTATS) == 296);
static_assert(offsetof(SSETSTATS, wSetId) == 0);
static_assert(offsetof(SSETSTATS, wStringId) == 2);
static_assert(offsetof(SSETSTATS, nVersion) == 4);
static_assert(offsetof(SSETSTATS, nSetItems) == 12);
static_assert(offsetof(SSETSTATS, tPartial) == 16);
static_assert(offsetof(SSETSTATS, tFull) == 144);
static_assert(offsetof(SSETSTATS, nSetItemRows) == 272);

// One row of "setitems", 440 bytes; also the compiled file's row layout. The
// own index, the set's version, the name's string id and the position in the
// set are set after every load.
struct SSETITEMSTATS
{
    uint16_t wSetItemId;                               // 0   the row's own index
    char szIndex[32];                                  // 2   `index`: name key, key of hSetItemStatsLink
    int16_t nVersion;                                  // 34  the version of its set
    uint16_t wStringId;                                // 36  string id of `index` (5383 when unknown)
    uint8_t abUnused38[2];                             // 38
    uint32_t dwItemCode;                               // 40  `item`: the base item's code
    int16_t nSetId;                                    // 44  `set`: the set's row (-1 none)
    int16_t nSetItemPos;                               // 46  position within the set (0 to 5)
    int16_t nLevel;                                    // 48  `lvl`
    int16_t nLevelReq;                                 // 50  `lvl req`
    int32_t nRarity;                                   // 52  `rarity`
    int32_t nCostMult;                                 // 56  `cost mult`
    int32_t nCostAdd;                                  // 60  `cost add`
    int8_t nChrTransform;                              // 64  `chrtransform` ("colors", -1 none)
    int8_t nInvTransform;                              // 65  `invtransform`
    char szFlippyFile[32];                             // 66  `flippyfile`
    char szInvFile[32];                                // 98  `invfile`
    int16_t nDropSound;                                // 130 `dropsound`
    int16_t nUseSound;                                 // 132 `usesound`
    uint8_t nDropSfxFrame;                             // 134 `dropsfxframe`
    uint8_t nAddFunc;                                  // 135 `add func`
    SPROPERTY tProperties[SET_ITEM_PROPERTIES];        // 136 `prop1`/`par1`/`min1`/`max1` .. 9
    SPROPERTY tAddProperties[SET_ITEM_ADD_PROPERTIES]; // 280 `aprop1a` .. `aprop5b` with apar, amin, amax
};
static_assert(sizeof(SSETITEMSTATS) == 440);
static_assert(offsetof(SSETITEMSTATS, wSetItemId) == 0);
static_assert(offsetof(SSETITEMSTATS, szIndex) == 2);
static_assert(offsetof(SSETITEMSTATS, nVersion) == 34);
static_assert(offsetof(SSETITEMSTATS, wStringId) == 36);
static_assert(offsetof(SSETITEMSTATS, dwItemCode) == 40);
static_assert(offsetof(SSETITEMSTATS, nSetId) == 44);
static_assert(offsetof(SSETITEMSTATS, nSetItemPos) == 46);
static_assert(offsetof(SSETITEMSTATS, nLevel) == 48);
static_assert(offsetof(SSETITEMSTATS, nLevelReq) == 50);
static_assert(offsetof(SSETITEMSTATS, nRarity) == 52);
static_assert(offsetof(SSETITEMSTATS, nCostMult) == 56);
static_assert(offsetof(SSETITEMSTATS, nCostAdd) == 60);
static_assert(offsetof(SSETITEMSTATS, nChrTransform) == 64);
static_assert(offsetof(SSETITEMSTATS, nInvTransform) == 65);
static_assert(offsetof(SSETITEMSTATS, szFlippyFile) == 66);
static_assert(offsetof(SSETITEMSTATS, szInvFile) == 98);
static_assert(offsetof(SSETITEMSTATS, nDropSound) == 130);
static_assert(offsetof(SSETITEMSTATS, nUseSound) == 132);
static_assert(offsetof(SSETITEMSTATS, nDropSfxFrame) == 134);
static_assert(offsetof(SSETITEMSTATS, nAddFunc) == 135);
static_assert(offsetof(SSETITEMSTATS, tProperties) == 136);
static_assert(offsetof(SSETITEMSTATS, tAddProperties) == 280);

// Loads "sets" and then "setitems" (after the unique items) and links every
// set item into its set; a seventh item of one set is logged and left out.
void DataTablesLoadSets(void* pArchive);
// Frees both link tables and both row arrays and clears the fields.
void DataTablesFreeSets();

// A sets row, or null for an index outside the table.
const SSETSTATS* DataTablesGetSetStats(int nIndex);
// A setitems row, or null for an index outside the table.
const SSETITEMSTATS* DataTablesGetSetItemStats(int nIndex);
// The set item at a position of a set (0 to its item count - 1), or null for
// a null set, a position outside its members or a member slot that does not
// name a loaded setitems row.
const SSETITEMSTATS* DataTablesGetSetMember(const SSETSTATS* ptSet, int nPosition);
