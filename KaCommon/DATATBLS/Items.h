#pragma once
// The base item table: every item class (weapon, armor piece, other item) is
// one row. The rows of the text tables "weapons", "armor" and "misc" (one
// column layout) are joined in that order into one list, whose row index is
// the item's class; the item code link table maps codes to those indexes.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// `version` of the items that exist without the expansion, and of the
// expansion's items.
constexpr int16_t ITEMS_PRE_EXPANSION_VERSION = 0;
constexpr int16_t ITEMS_EXPANSION_VERSION_BASE = 100;
// Vendors with columns of their own in the base item tables.
constexpr int ITEMS_NUM_VENDORS = 17;
// Graphics file names of a row, at most 31 characters each.
constexpr int ITEMS_FILE_NAME_SIZE = 32;
// An entry of the old-to-current index list that no old index reaches.
constexpr uint16_t ITEMS_NO_OLD_INDEX = 0xFFFF;

// One row of the base item table, 424 bytes; also the row layout of the
// compiled files "weapons", "armor" and "misc".
struct SITEMSTATS
{
    char szFlippyFile[ITEMS_FILE_NAME_SIZE];     // 0   `flippyfile`
    char szInvFile[ITEMS_FILE_NAME_SIZE];        // 32  `invfile`
    char szUniqueInvFile[ITEMS_FILE_NAME_SIZE];  // 64  `uniqueinvfile`
    char szSetInvFile[ITEMS_FILE_NAME_SIZE];     // 96  `setinvfile`
    uint32_t dwCode;                             // 128 `code`
    uint32_t dwNormCode;                         // 132 `normcode`
    uint32_t dwUberCode;                         // 136 `ubercode`
    uint32_t dwUltraCode;                        // 140 `ultracode`
    uint32_t dwAlternateGfx;                     // 144 `alternategfx`
    int32_t nSpell;                              // 148 `pSpell`
    int16_t nState;                              // 152 `state` (-1 none)
    int16_t nCState1;                            // 154 `cstate1`
    int16_t nCState2;                            // 156 `cstate2`
    int16_t nStat1;                              // 158 `stat1` (-1 none)
    int16_t nStat2;                              // 160 `stat2`
    int16_t nStat3;                              // 162 `stat3`
    int32_t nCalc1;                              // 164 `calc1`: item code position, -1 none
    int32_t nCalc2;                              // 168 `calc2`
    int32_t nCalc3;                              // 172 `calc3`
    int32_t nLen;                                // 176 `len`
    uint8_t nSpellDesc;                          // 180 `spelldesc`
    uint8_t bUnused181;                          // 181
    uint16_t wSpellDescStr;                      // 182 `spelldescstr`
    int32_t nSpellDescCalc;                      // 184 `spelldesccalc`
    uint32_t dwBetterGem;                        // 188 `BetterGem`
    uint32_t dwWeapClass;                        // 192 `wclass`
    uint32_t dwWeapClass2Hand;                   // 196 `2handedwclass`
    uint32_t dwTMogType;                         // 200 `TMogType`
    int32_t nMinAc;                              // 204 `minac`
    int32_t nMaxAc;                              // 208 `maxac`
    int32_t nGambleCost;                         // 212 `gamble cost`
    int32_t nSpeed;                              // 216 `speed`
    uint32_t dwBitfield1;                        // 220 `bitfield1`
    int32_t nCost;                               // 224 `cost`
    int32_t nMinStack;                           // 228 `minstack`
    int32_t nMaxStack;                           // 232 `maxstack`
    int32_t nSpawnStack;                         // 236 `spawnstack`
    int32_t nGemOffset;                          // 240 `gemoffset`: the gems row, set by the gems table
    uint16_t wNameStr;                           // 244 `namestr`
    int16_t nVersion;                            // 246 `version`
    int16_t nAutoPrefix;                         // 248 `auto prefix`
    int16_t nMissileType;                        // 250 `missiletype`
    uint8_t nRarity;                             // 252 `rarity`
    uint8_t nLevel;                              // 253 `level`
    uint8_t nMinDam;                             // 254 `mindam`
    uint8_t nMaxDam;                             // 255 `maxdam`
    uint8_t nMinMisDam;                          // 256 `minmisdam`
    uint8_t nMaxMisDam;                          // 257 `maxmisdam`
    uint8_t n2HandMinDam;                        // 258 `2handmindam`
    uint8_t n2HandMaxDam;                        // 259 `2handmaxdam`
    uint8_t nRangeAdder;                         // 260 `rangeadder`
    uint8_t bUnused261;                          // 261
    int16_t nStrBonus;                           // 262 `strbonus`
    int16_t nDexBonus;                           // 264 `dexbonus`
    int16_t nReqStr;                             // 266 `reqstr`
    int16_t nReqDex;                             // 268 `reqdex`
    uint8_t nAbsorbs;                            // 270 `absorbs`
    uint8_t nInvWidth;                           // 271 `invwidth`
    uint8_t nInvHeight;                          // 272 `invheight`
    uint8_t nBlock;                              // 273 `block`
    uint8_t nDurability;                         // 274 `durability`
    uint8_t nNoDurability;                       // 275 `nodurability`
    uint8_t nMissile;                            // 276 `missile`
    uint8_t nComponent;                          // 277 `component`
    uint8_t nRArm;                               // 278 `rArm`
    uint8_t nLArm;                               // 279 `lArm`
    uint8_t nTorso;                              // 280 `torso`
    uint8_t nLegs;                               // 281 `legs`
    uint8_t nRSPad;                              // 282 `rspad`
    uint8_t nLSPad;                              // 283 `lspad`
    uint8_t n2Handed;                            // 284 `2handed`
    uint8_t nUseable;                            // 285 `useable`
    int16_t nType;                               // 286 `type` (item type, -1 none)
    int16_t nType2;                              // 288 `type2`
    uint8_t nSubType;                            // 290 `subtype`
    uint8_t bUnused291;                          // 291
    int16_t nDropSound;                          // 292 `dropsound`
    int16_t nUseSound;                           // 294 `usesound`
    uint8_t nDropSfxFrame;                       // 296 `dropsfxframe`
    uint8_t nUnique;                             // 297 `unique`
    uint8_t nQuest;                              // 298 `quest`
    uint8_t nQuestDiffCheck;                     // 299 `questdiffcheck`
    uint8_t nTransparent;                        // 300 `transparent`
    uint8_t nTransTbl;                           // 301 `transtbl`
    uint8_t bUnused302;                          // 302
    uint8_t nLightRadius;                        // 303 `lightradius`
    uint8_t nBelt;                               // 304 `belt`
    uint8_t nAutoBelt;                           // 305 `autobelt`
    uint8_t nStackable;                          // 306 `stackable`
    uint8_t nSpawnable;                          // 307 `spawnable`
    uint8_t nSpellIcon;                          // 308 `spellicon`
    uint8_t nDurWarning;                         // 309 `durwarning`
    uint8_t nQntWarning;                         // 310 `qntwarning`
    uint8_t nHasInv;                             // 311 `hasinv`
    uint8_t nGemSockets;                         // 312 `gemsockets`
    uint8_t nTransmogrify;                       // 313 `Transmogrify`
    uint8_t nTMogMin;                            // 314 `TMogMin`
    uint8_t nTMogMax;                            // 315 `TMogMax`
    int8_t nHitClass;                            // 316 `hit class` ("hitclass" list, -1 none)
    uint8_t n1or2Handed;                         // 317 `1or2handed`
    uint8_t nGemApplyType;                       // 318 `gemapplytype`
    uint8_t nLevelReq;                           // 319 `levelreq`
    uint8_t nMagicLvl;                           // 320 `magic lvl`
    uint8_t nTransform;                          // 321 `Transform`
    uint8_t nInvTrans;                           // 322 `InvTrans`
    uint8_t nCompactSave;                        // 323 `compactsave`
    uint8_t nSkipName;                           // 324 `SkipName`
    uint8_t nNameable;                           // 325 `Nameable`
    uint8_t anVendorMin[ITEMS_NUM_VENDORS];      // 326 "Vendor<v>Min"
    uint8_t anVendorMax[ITEMS_NUM_VENDORS];      // 343 "Vendor<v>Max"
    uint8_t anVendorMagicMin[ITEMS_NUM_VENDORS]; // 360 "Vendor<v>MagicMin"
    uint8_t anVendorMagicMax[ITEMS_NUM_VENDORS]; // 377 "Vendor<v>MagicMax"
    uint8_t anVendorMagicLvl[ITEMS_NUM_VENDORS]; // 394 "Vendor<v>MagicLvl"
    uint8_t bUnused411;                          // 411
    uint32_t dwNightmareUpgrade;                 // 412 `NightmareUpgrade`
    uint32_t dwHellUpgrade;                      // 416 `HellUpgrade`
    uint8_t nPermStoreItem;                      // 420 `PermStoreItem`
    uint8_t nMultiBuy;                           // 421 `multibuy`
    uint8_t abUnused422[2];                      // 422
};
static_assert(sizeof(SITEMSTATS) == 424);
static_assert(offsetof(SITEMSTATS, szFlippyFile) == 0);
static_assert(offsetof(SITEMSTATS, szInvFile) == 32);
static_assert(offsetof(SITEMSTATS, szUniqueInvFile) == 64);
static_assert(offsetof(SITEMSTATS, szSetInvFile) == 96);
static_assert(offsetof(SITEMSTATS, dwCode) == 128);
static_assert(offsetof(SITEMSTATS, dwNormCode) == 132);
static_assert(offsetof(SITEMSTATS, dwUberCode) == 136);
static_assert(offsetof(SITEMSTATS, dwUltraCode) == 140);
static_assert(offsetof(SITEMSTATS, dwAlternateGfx) == 144);
static_assert(offsetof(SITEMSTATS, nSpell) == 148);
static_assert(offsetof(SITEMSTATS, nState) == 152);
static_assert(offsetof(SITEMSTATS, nCState1) == 154);
static_assert(offsetof(SITEMSTATS, nCState2) == 156);
static_assert(offsetof(SITEMSTATS, nStat1) == 158);
static_assert(offsetof(SITEMSTATS, nStat2) == 160);
static_assert(offsetof(SITEMSTATS, nStat3) == 162);
static_assert(offsetof(SITEMSTATS, nCalc1) == 164);
static_assert(offsetof(SITEMSTATS, nCalc2) == 168);
static_assert(offsetof(SITEMSTATS, nCalc3) == 172);
static_assert(offsetof(SITEMSTATS, nLen) == 176);
static_assert(offsetof(SITEMSTATS, nSpellDesc) == 180);
static_assert(offsetof(SITEMSTATS, wSpellDescStr) == 182);
static_assert(offsetof(SITEMSTATS, nSpellDescCalc) == 184);
static_assert(offsetof(SITEMSTATS, dwBetterGem) == 188);
static_assert(offsetof(SITEMSTATS, dwWeapClass) == 192);
static_assert(offsetof(SITEMSTATS, dwWeapClass2Hand) == 196);
static_assert(offsetof(SITEMSTATS, dwTMogType) == 200);
static_assert(offsetof(SITEMSTATS, nMinAc) == 204);
static_assert(offsetof(SITEMSTATS, nMaxAc) == 208);
static_assert(offsetof(SITEMSTATS, nGambleCost) == 212);
static_assert(offsetof(SITEMSTATS, nSpeed) == 216);
static_assert(offsetof(SITEMSTATS, dwBitfield1) == 220);
static_assert(offsetof(SITEMSTATS, nCost) == 224);
static_assert(offsetof(SITEMSTATS, nMinStack) == 228);
static_assert(offsetof(SITEMSTATS, nMaxStack) == 232);
static_assert(offsetof(SITEMSTATS, nSpawnStack) == 236);
static_assert(offsetof(SITEMSTATS, nGemOffset) == 240);
static_assert(offsetof(SITEMSTATS, wNameStr) == 244);
static_assert(offsetof(SITEMSTATS, nVersion) == 246);
static_assert(offsetof(SITEMSTATS, nAutoPrefix) == 248);
static_assert(offsetof(SITEMSTATS, nMissileType) == 250);
static_assert(offsetof(SITEMSTATS, nRarity) == 252);
static_assert(offsetof(SITEMSTATS, nLevel) == 253);
static_assert(offsetof(SITEMSTATS, nMinDam) == 254);
static_assert(offsetof(SITEMSTATS, nMaxDam) == 255);
static_assert(offsetof(SITEMSTATS, nMinMisDam) == 256);
static_assert(offsetof(SITEMSTATS, nMaxMisDam) == 257);
static_assert(offsetof(SITEMSTATS, n2HandMinDam) == 258);
static_assert(offsetof(SITEMSTATS, n2HandMaxDam) == 259);
static_assert(offsetof(SITEMSTATS, nRangeAdder) == 260);
static_assert(offsetof(SITEMSTATS, nStrBonus) == 262);
static_assert(offsetof(SITEMSTATS, nDexBonus) == 264);
static_assert(offsetof(SITEMSTATS, nReqStr) == 266);
static_assert(offsetof(SITEMSTATS, nReqDex) == 268);
static_assert(offsetof(SITEMSTATS, nAbsorbs) == 270);
static_assert(offsetof(SITEMSTATS, nInvWidth) == 271);
static_assert(offsetof(SITEMSTATS, nInvHeight) == 272);
static_assert(offsetof(SITEMSTATS, nBlock) == 273);
static_assert(offsetof(SITEMSTATS, nDurability) == 274);
static_assert(offsetof(SITEMSTATS, nNoDurability) == 275);
static_assert(offsetof(SITEMSTATS, nMissile) == 276);
static_assert(offsetof(SITEMSTATS, nComponent) == 277);
static_assert(offsetof(SITEMSTATS, nRArm) == 278);
static_assert(offsetof(SITEMSTATS, n2Handed) == 284);
static_assert(offsetof(SITEMSTATS, nUseable) == 285);
static_assert(offsetof(SITEMSTATS, nType) == 286);
static_assert(offsetof(SITEMSTATS, nType2) == 288);
static_assert(offsetof(SITEMSTATS, nSubType) == 290);
static_assert(offsetof(SITEMSTATS, nDropSound) == 292);
static_assert(offsetof(SITEMSTATS, nUseSound) == 294);
static_assert(offsetof(SITEMSTATS, nDropSfxFrame) == 296);
static_assert(offsetof(SITEMSTATS, nUnique) == 297);
static_assert(offsetof(SITEMSTATS, nTransTbl) == 301);
static_assert(offsetof(SITEMSTATS, nLightRadius) == 303);
static_assert(offsetof(SITEMSTATS, nSpawnable) == 307);
static_assert(offsetof(SITEMSTATS, nSpellIcon) == 308);
static_assert(offsetof(SITEMSTATS, nDurWarning) == 309);
static_assert(offsetof(SITEMSTATS, nQntWarning) == 310);
static_assert(offsetof(SITEMSTATS, nHasInv) == 311);
static_assert(offsetof(SITEMSTATS, nGemSockets) == 312);
static_assert(offsetof(SITEMSTATS, nTransmogrify) == 313);
static_assert(offsetof(SITEMSTATS, nTMogMax) == 315);
static_assert(offsetof(SITEMSTATS, nHitClass) == 316);
static_assert(offsetof(SITEMSTATS, n1or2Handed) == 317);
static_assert(offsetof(SITEMSTATS, nGemApplyType) == 318);
static_assert(offsetof(SITEMSTATS, nInvTrans) == 322);
static_assert(offsetof(SITEMSTATS, nCompactSave) == 323);
static_assert(offsetof(SITEMSTATS, nSkipName) == 324);
static_assert(offsetof(SITEMSTATS, nNameable) == 325);
static_assert(offsetof(SITEMSTATS, anVendorMin) == 326);
static_assert(offsetof(SITEMSTATS, anVendorMax) == 343);
static_assert(offsetof(SITEMSTATS, anVendorMagicMin) == 360);
static_assert(offsetof(SITEMSTATS, anVendorMagicMax) == 377);
static_assert(offsetof(SITEMSTATS, anVendorMagicLvl) == 394);
static_assert(offsetof(SITEMSTATS, dwNightmareUpgrade) == 412);
static_assert(offsetof(SITEMSTATS, dwHellUpgrade) == 416);
static_assert(offsetof(SITEMSTATS, nPermStoreItem) == 420);
static_assert(offsetof(SITEMSTATS, nMultiBuy) == 421);

// The base item table's descriptor record. Its address is exported, so the
// field order is fixed. Callers tell weapons, armor and misc apart by
// comparing an index or row with the three starts.
struct SITEMSTATSDATATBLDESC
{
    int32_t nItemStats;      // rows of the joined list
    SITEMSTATS* ptItemStats; // the joined rows (general heap)
    SITEMSTATS* ptWeapons;   // first weapons row (= ptItemStats)
    int32_t nWeapons;
    SITEMSTATS* ptArmor; // first armor row
    int32_t nArmor;
    SITEMSTATS* ptMisc; // first misc row
    int32_t nMisc;
    // Entry k: the current index of the k-th version-0 row (the numbering of
    // the older save format); ITEMS_NO_OLD_INDEX after the last of them.
    uint16_t* pwIndexOldToCurrent;
    // The row of the gold code "gld ", found once the rows are linked; -1
    // when the tables have none.
    int32_t nGoldIndex = -1;
};

extern SITEMSTATSDATATBLDESC sgtItemStatsDataTblDesc;

// Load-all step: loads "weapons", "armor" and "misc", joins them, fills the
// item code link table, reads (and in compile mode writes) the item formula
// code file "itemscode" and builds the old-to-current index list.
void DataTablesLoadItems(void* pArchive);
// Free-all step: frees the link table, the joined rows, the index list and
// the item formula code; the rows pointer becomes null.
void DataTablesFreeItems();

// Exported accessors.
SITEMSTATSDATATBLDESC* DataTablesGetItemStatsDesc();
// The row of an item index, null when the index (taken as unsigned) is not
// below the count. The rows must be loaded.
SITEMSTATS* DataTablesGetItemStats(int nIndex);
// The row with a code and its index; null and index 0 for an unknown code.
SITEMSTATS* DataTablesGetItemStatsByCode(uint32_t dwCode, int* pnIndex);
// The index of a code, negative when the code is not in the table.
int DataTablesGetItemIndexByCode(uint32_t dwCode);
// The current index of an item index of the older save format; -1 when the
// old index is negative or no version-0 row has it. The list must be loaded.
int DataTablesGetItemIndexOldToCurrent(int nOldIndex);
