#pragma once
// Queries about an item's base row and item type: the item-type test through
// the equivalence matrix, body locations, the belt's potion groups, stacks and
// quantities, and the small readers of one column of the base row or of the
// item type row. Other modules call these instead of reading the rows.
//
// Unless a comment says otherwise, item forms answer the neutral value given
// in brackets for a null unit, a unit that is not an item, or an item whose
// type is not a row of the item type table. Where a comment says "asserts",
// a null unit fails "hItem", a unit of another type fails
// "UnitGetType(hItem) == UNIT_ITEM", and a class without a base row fails
// "ptItemStats". Index forms take a base row index and fail "ptItemStats"
// when it has no row; type forms take an item type row number.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/Units.h"

// Character classes count 0..6; 7 stands for none.
constexpr int32_t ITEMS_NO_CLASS = 7;
// The total maximum stack of any item.
constexpr int32_t ITEMS_MAX_STACK_LIMIT = 511;

// ---------------------------------------------------------------------------
// Item type tests
// ---------------------------------------------------------------------------

// Nonzero (the matrix bit, not necessarily 1) when the item's base `type`
// counts as the type, else the same for its `type2` when that is above 0.
// 0 for a null unit or a type outside the table; the class is used as a base
// row index whatever the unit, and a missing base row asserts.
uint32_t ITEMSIsA(HUNIT hItem, int32_t nType);
// The same test on a base row index; 0 for an index without a row, a type
// outside the table, or a row whose `type` is not a type row.
uint32_t ITEMSCheckItemTypeId(int32_t nItemIndex, int32_t nType);
// The matrix bit of type a counting as type b; 0 when either is outside the table.
uint32_t ITEMSCheckType(int32_t nTypeA, int32_t nTypeB);
uint32_t ITEMSIsOfType53(HUNIT hItem);
// The base `type`; a null unit asserts "hItem", another unit gives 0.
int32_t ITEMSGetType(HUNIT hItem);
int32_t ITEMSGetTypeOfIndex(int32_t nItemIndex);

// ---------------------------------------------------------------------------
// Columns of the item's type row
// ---------------------------------------------------------------------------

int32_t ITEMSGetShootsType(HUNIT hItem); // (0)
int32_t ITEMSGetItemTypeShoots(int32_t nType);
int32_t ITEMSGetQuiverType(HUNIT hItem); // (0)
int32_t ITEMSGetItemTypeQuiver(int32_t nType);
BOOL ITEMSIsAutoStack(HUNIT hItem); // (0)
BOOL ITEMSItemTypeIsAutoStack(int32_t nType);
int32_t ITEMSGetReload(HUNIT hItem);         // (0)
int32_t ITEMSGetReequip(HUNIT hItem);        // (0)
uint8_t ITEMSGetStorePage(HUNIT hItem);      // (255: none)
int32_t ITEMSGetVarInvGfxCount(HUNIT hItem); // (0)
BOOL ITEMSTypeIsMagic(HUNIT hItem);          // (0)
BOOL ITEMSTypeAllowsRare(HUNIT hItem);       // (0)
BOOL ITEMSTypeAllowsNormal(HUNIT hItem);     // (1)
BOOL ITEMSIsThrowable(HUNIT hItem);          // (0)
BOOL ITEMSItemTypeIsThrowable(int32_t nType);
BOOL ITEMSIsBeltable(HUNIT hItem); // (0)
// A class 0..6, or ITEMS_NO_CLASS. (7)
int32_t ITEMSGetStaffModsClass(HUNIT hItem);
int32_t ITEMSGetClassRestriction(HUNIT hItem); // (7)
BOOL ITEMSIsClassSpecificItem(HUNIT hItem);    // (0)
BOOL ITEMSIsClassSpecific(int32_t nItemIndex); // (0 for a type that is not a row)
// `bodyloc1` and `bodyloc2` (0 and 0); null outputs are skipped.
void ITEMSGetBodyLocations(HUNIT hItem, int32_t* pnBodyLoc1, int32_t* pnBodyLoc2);
// `body` when the type has a body location. (0)
BOOL ITEMSIsBodyItem(HUNIT hItem);
// The type row's inventory graphics name of the variant, the variant first
// raised to 0 and then lowered to `varinvgfx` - 1 (a type without variants
// gives the first name). (an empty text)
const char* ITEMSGetInvGfxFile(HUNIT hItem, int32_t nVariant);

// ---------------------------------------------------------------------------
// Columns of the item's base row
// ---------------------------------------------------------------------------

uint32_t ITEMSGetCode(HUNIT hItem);                     // asserts
uint32_t ITEMSGetAltGfxCode(HUNIT hItem);               // asserts; `code` when `alternategfx` is empty
uint32_t ITEMSGetNormalCode(HUNIT hItem);               // asserts; `code` when `normcode` is empty
uint32_t ITEMSGetWeaponClassCode(HUNIT hItem);          // (0)
uint32_t ITEMSGetTwoHandedWeaponClassCode(HUNIT hItem); // asserts
BOOL ITEMSHasWeaponClass(HUNIT hItem, uint32_t dwCode); // (0)
BOOL ITEMSHasWeaponClassOfIndex(int32_t nItemIndex, uint32_t dwCode);
// The number of the base `wclass` (bow 1, one-handed swing 2, one-handed
// thrust 3, staff 4, two-handed swing 5, two-handed thrust 6, crossbow 7,
// one hand-to-hand 12; others 0). (0; a null unit asserts "ptItemStats")
int32_t ITEMSGetWeaponClassId(HUNIT hItem);
uint8_t ITEMSGetComponent(HUNIT hItem); // asserts
// `invwidth` and `invheight`; 1 with the outputs written, else 0 with them
// untouched. File and line are the caller's.
BOOL ITEMSGetDimensions(HUNIT hItem, uint8_t* pnWidth, uint8_t* pnHeight, const char* szFile, int nLine);
int32_t ITEMSGetBaseLevel(HUNIT hItem);   // asserts
int32_t ITEMSGetMissileType(HUNIT hItem); // (-1)
int32_t ITEMSGetRangeAdder(HUNIT hItem);  // (0)
BOOL ITEMSIsTwoHanded(HUNIT hItem);       // (0)
BOOL ITEMSIsTwoHandedOfIndex(int32_t nItemIndex);
BOOL ITEMSIsStackable(HUNIT hItem);      // (0)
int32_t ITEMSGetUniqueFlag(HUNIT hItem); // asserts
BOOL ITEMSIsQuestItem(HUNIT hItem);      // asserts
// `useable`; (0, after a log line naming the caller's file and line).
BOOL ITEMSIsUseable(HUNIT hItem, const char* szFile, int nLine);
int32_t ITEMSGetMaxStack(int32_t nItemIndex);
int32_t ITEMSGetSpawnStack(HUNIT hItem); // asserts
int32_t ITEMSGetSpawnStackOfIndex(int32_t nItemIndex);
int32_t ITEMSGetMinStack(HUNIT hItem); // asserts
int32_t ITEMSGetMinStackOfIndex(int32_t nItemIndex);
// Single bits of `bitfield1` (bit 0 to 2 of an index, bit 3 of an item; asserts).
uint32_t ITEMSGetBitfield1Bit0(int32_t nItemIndex);
uint32_t ITEMSGetBitfield1Bit1(int32_t nItemIndex);
uint32_t ITEMSGetBitfield1Bit2(int32_t nItemIndex);
uint32_t ITEMSGetBitfield1Bit3(HUNIT hItem);
int32_t ITEMSGetDurabilityWarning(HUNIT hItem); // asserts
int32_t ITEMSGetQuantityWarning(HUNIT hItem);   // asserts
// `strbonus` / `dexbonus` as 16-bit values; 1 reads as 100. (100)
int32_t ITEMSGetStrengthBonus(HUNIT hItem);
int32_t ITEMSGetDexterityBonus(HUNIT hItem);
BOOL ITEMSHasInventory(HUNIT hItem); // (0)
BOOL ITEMSHasInventoryOfIndex(int32_t nItemIndex);
int32_t ITEMSGetGemSocketsOfIndex(int32_t nItemIndex);
int32_t ITEMSGetGemApplyType(HUNIT hItem); // asserts
int32_t ITEMSGetGemApplyTypeOfIndex(int32_t nItemIndex);
BOOL ITEMSCanTransmogrify(HUNIT hItem); // asserts
BOOL ITEMSCanTransmogrifyOfIndex(int32_t nItemIndex);
int32_t ITEMSGetHitClass(HUNIT hItem); // asserts

// ---------------------------------------------------------------------------
// Other item queries
// ---------------------------------------------------------------------------

// 1 when the location is the type's `bodyloc1` or `bodyloc2`, or a hand of the
// second weapon set (11, 12) for an item held in a hand (4, 5). A null unit
// or another unit writes a log line naming the caller's file and line and
// gives 0.
BOOL ITEMSCheckBodyLocation(HUNIT hItem, int32_t nBodyLoc, const char* szFile, int nLine);
// 1 when both are of one class or both codes lie in one potion group.
BOOL ITEMSAreBeltCompatible(HUNIT hItemA, HUNIT hItemB);
// Whether the item may go into the belt of the inventory (the first argument
// is not read): every item is allowed; the callers then look for a free slot.
// Asserts "hItem", the item type and "ptItemStats".
BOOL ITEMSCanGoToBelt(SINVENTORY* hInventory, HUNIT hItem);
// Players of class 4 only: the base `1or2handed`. Asserts "hItem" and "hPlayer".
BOOL ITEMSCanBeWieldedOneOrTwoHanded(HUNIT hPlayer, HUNIT hItem);
// Scrolls and tomes: the `spellicon` of their books row (magic suffix slot 0),
// -1 without one; others: the base `spellicon`. Asserts "hItem" and the item type.
int32_t ITEMSGetSpellIcon(HUNIT hItem);
// `maxstack` + stat 254, at most ITEMS_MAX_STACK_LIMIT. Asserts "hItem" and the item type.
int32_t ITEMSGetTotalMaxStack(HUNIT hItem);
// Whether the item has something left: stat 70 above 0; a replenishing item
// (stat 125) gets stat 70 set to 0 and answers 1; an item without a stack 1.
BOOL ITEMSHasQuantity(HUNIT hItem);
// Whether the two items are of one stackable kind.
BOOL ITEMSCanStack(HUNIT hItemA, HUNIT hItemB);
BOOL ITEMSHasDurability(HUNIT hItem);
BOOL ITEMSCanBeSold(HUNIT hItem);
BOOL ITEMSCanBeSoldOfIndex(int32_t nItemIndex);
// Armor or weapon rows whose upgrade codes name themselves.
BOOL ITEMSIsUberOrUltraCode(int32_t nItemIndex);
BOOL ITEMSIsUberOrUltraItem(HUNIT hItem);
BOOL ITEMSIsMagicOrBetter(HUNIT hItem);
// 0 for null, 1 for a unit that is not an item, else 0 for a broken or
// disabled item.
BOOL ITEMSIsNotDisabled(HUNIT hUnit);
// Unidentified items worn in body locations 0..10 or stored on page 0 or 3.
int32_t ITEMSCountUnidentified(HUNIT hUnit);
// Potion gains scaled by the player's class.
int32_t ITEMSScaleLifeGain(HUNIT hUnit, int32_t nAmount);
int32_t ITEMSScaleManaGain(HUNIT hUnit, int32_t nAmount);
// Does nothing and gives 0 (an entry point kept for its callers).
int32_t CommonReturnZero2Args(void* pFirst, void* pSecond);
