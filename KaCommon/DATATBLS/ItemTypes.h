#pragma once
// The item types table "itemtypes": the kinds into which item classes fall,
// each naming up to two more general types. After loading, the hierarchy is
// closed into a bit matrix: bit j of row i says that type i is type j.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// Inventory graphics names of a type row, at most 31 characters each.
constexpr int ITEMTYPE_INVGFX_COUNT = 6;
constexpr int ITEMTYPE_INVGFX_SIZE = 32;
// Entries of the explicit stack of one equivalence walk; a walk that would
// keep more than ITEMTYPE_WALK_LIMIT entries answers "not equivalent".
constexpr int ITEMTYPE_WALK_STACK = 128;
constexpr int ITEMTYPE_WALK_LIMIT = 124;

// One row of "itemtypes", 228 bytes; also the compiled file's row layout.
struct SITEMTYPESTATS
{
    uint32_t dwCode;        // 0   `code`
    int16_t nEquiv1;        // 4   `equiv1` (-1 none)
    int16_t nEquiv2;        // 6   `equiv2` (-1 none)
    uint8_t nRepair;        // 8   `repair`
    uint8_t nBody;          // 9   `body`
    int8_t nBodyLoc1;       // 10  `bodyloc1` ("bodylocs" list, -1 none)
    int8_t nBodyLoc2;       // 11  `bodyloc2`
    int16_t nShoots;        // 12  `shoots` (the ammunition type, -1 none)
    int16_t nQuiver;        // 14  `quiver` (the launcher type, -1 none)
    uint8_t nThrowable;     // 16  `throwable`
    uint8_t nReload;        // 17  `reload`
    uint8_t nReEquip;       // 18  `reequip`
    uint8_t nAutoStack;     // 19  `autostack`
    uint8_t nMagic;         // 20  `magic`
    uint8_t nRare;          // 21  `rare`
    uint8_t nNormal;        // 22  `normal`
    uint8_t nCharm;         // 23  `charm`
    uint8_t nGem;           // 24  `gem`
    uint8_t nBeltable;      // 25  `beltable`
    uint8_t nMaxSock1;      // 26  `maxsock1`
    uint8_t nMaxSock25;     // 27  `maxsock25`
    uint8_t nMaxSock40;     // 28  `maxsock40`
    uint8_t nTreasureClass; // 29  `treasureclass`
    uint8_t nRarity;        // 30  `rarity`
    int8_t nStaffMods;      // 31  `staffmods` ("playerclass" list, -1 none)
    uint8_t nCostFormula;   // 32  `costformula`
    int8_t nClass;          // 33  `class` ("playerclass" list, -1 none)
    int8_t nStorePage;      // 34  `storepage` ("storepage" list, -1 none)
    uint8_t nVarInvGfx;     // 35  `varinvgfx`
    char szInvGfx[ITEMTYPE_INVGFX_COUNT][ITEMTYPE_INVGFX_SIZE]; // 36 `invgfx1` .. `invgfx6`
};
static_assert(sizeof(SITEMTYPESTATS) == 228);
static_assert(offsetof(SITEMTYPESTATS, dwCode) == 0);
static_assert(offsetof(SITEMTYPESTATS, nEquiv1) == 4);
static_assert(offsetof(SITEMTYPESTATS, nEquiv2) == 6);
static_assert(offsetof(SITEMTYPESTATS, nRepair) == 8);
static_assert(offsetof(SITEMTYPESTATS, nBody) == 9);
static_assert(offsetof(SITEMTYPESTATS, nBodyLoc1) == 10);
static_assert(offsetof(SITEMTYPESTATS, nBodyLoc2) == 11);
static_assert(offsetof(SITEMTYPESTATS, nShoots) == 12);
static_assert(offsetof(SITEMTYPESTATS, nQuiver) == 14);
static_assert(offsetof(SITEMTYPESTATS, nThrowable) == 16);
static_assert(offsetof(SITEMTYPESTATS, nReload) == 17);
static_assert(offsetof(SITEMTYPESTATS, nReEquip) == 18);
static_assert(offsetof(SITEMTYPESTATS, nAutoStack) == 19);
static_assert(offsetof(SITEMTYPESTATS, nMagic) == 20);
static_assert(offsetof(SITEMTYPESTATS, nRare) == 21);
static_assert(offsetof(SITEMTYPESTATS, nNormal) == 22);
static_assert(offsetof(SITEMTYPESTATS, nCharm) == 23);
static_assert(offsetof(SITEMTYPESTATS, nGem) == 24);
static_assert(offsetof(SITEMTYPESTATS, nBeltable) == 25);
static_assert(offsetof(SITEMTYPESTATS, nMaxSock1) == 26);
static_assert(offsetof(SITEMTYPESTATS, nMaxSock25) == 27);
static_assert(offsetof(SITEMTYPESTATS, nMaxSock40) == 28);
static_assert(offsetof(SITEMTYPESTATS, nTreasureClass) == 29);
static_assert(offsetof(SITEMTYPESTATS, nRarity) == 30);
static_assert(offsetof(SITEMTYPESTATS, nStaffMods) == 31);
static_assert(offsetof(SITEMTYPESTATS, nCostFormula) == 32);
static_assert(offsetof(SITEMTYPESTATS, nClass) == 33);
static_assert(offsetof(SITEMTYPESTATS, nStorePage) == 34);
static_assert(offsetof(SITEMTYPESTATS, nVarInvGfx) == 35);
static_assert(offsetof(SITEMTYPESTATS, szInvGfx) == 36);

// Load-all step: loads "itemtypes" into sgtDataTables (rows, count, code
// link table) and builds the equivalence matrix. Equivalents that form a
// cycle end the process with a report that names the types.
void DataTablesLoadItemTypes(void* pArchive);
// Free-all step: frees the matrix, the rows and the link table.
void DataTablesFreeItemTypes();

// The equivalence walk over the loaded rows: 1 when type i is type j through
// any chain of `equiv1` / `equiv2` steps (`equiv2` is followed only when
// `equiv1` is set), else 0. Every type is type 0.
int sDataTablesIsItemTypeEquivalent(int nType, int nOfType);

// The row of a type, or null for a number outside the table.
const SITEMTYPESTATS* DataTablesGetItemTypeStats(int nType);
// The matrix bit: 1 when type i is type j, 0 for numbers outside the table.
int DataTablesItemTypeIsA(int nType, int nOfType);
