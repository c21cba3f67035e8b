#pragma once
// Worn items: which item lies in which body location, which hand item is the
// weapon in use (the wielded weapon id), how the hands hold their items, and
// whether an item may be equipped in a location and what that displaces.
// Invalid inventories read as empty, units that are not items are refused,
// and locations outside 0 to 12 give null, 0 or -1; nothing asserts.
#include <cstdint>

#include "KaCommon/INVENTORY/Inventory.h"

// Results of INVENTORYCanEquipItem.
enum INVEQUIPRESULT : int32_t
{
    INVEQUIP_NO = 0,                 // not possible (without an item: the location is empty)
    INVEQUIP_FREE = 1,               // the location is free and the item can go there
    INVEQUIP_REMOVE_OTHER = 2,       // the hand is free but the other hand's item must go first
    INVEQUIP_OCCUPIED = 3,           // without an item: the location holds an item
    INVEQUIP_OTHER_TWOHANDED = 4,    // without an item: the other hand holds a two-handed weapon
    INVEQUIP_SWAP = 5,               // the item takes the place of the item in the location
    INVEQUIP_STACK = 6,              // the item stacks with the item in the hand
    INVEQUIP_SWAP_OTHER_TO_PAGE = 7, // swap once the other hand's item moves to the main page
};

HUNIT INVENTORYGetBodyItemByLocation(SINVENTORY* hInventory, int32_t nBodyLoc);
// The item's x when it is 10 or less, else 0.
int32_t INVENTORYGetItemBodyCell(SINVENTORY* hInventory, HUNIT hItem);
// The item's x; 0 for an invalid inventory or a unit that is not an item.
int32_t INVENTORYGetItemX(SINVENTORY* hInventory, HUNIT hItem);
// The hand weapon (left hand first) whose unit id is the wielded weapon id.
HUNIT INVENTORYGetWieldedWeapon(SINVENTORY* hInventory);
// The hand weapon that is not the wielded one; null when neither is.
HUNIT INVENTORYGetOtherHandWeapon(SINVENTORY* hInventory);
// 1 with the first enabled weapon of the right hand, else the left, its
// location and whether it is the wielded one; 0 (item null) when none.
BOOL INVENTORYGetHandWeapon(SINVENTORY* hInventory, HUNIT* phItem, int32_t* pnBodyLoc, BOOL* pbInUse);
// 1 with the first enabled shield of the right hand, else the left.
BOOL INVENTORYGetHandItemType51(SINVENTORY* hInventory, HUNIT* phItem);
// 1 when an enabled hand item (left first) has the `wclass` code.
BOOL INVENTORYHasHandWeaponClass(SINVENTORY* hInventory, uint32_t dwWeaponClass);
BOOL INVENTORYHasTorsoArmor(SINVENTORY* hInventory);
// The worn item drawn in the appearance component: one-handed swinging,
// thrusting and hand-to-hand weapons are components 5 (wielded) and 6
// (other); other items their base `component`.
HUNIT INVENTORYGetBodyItemByComponent(SINVENTORY* hInventory, int32_t nComponent);
// When the hands hold one weapon used with both (handling 2) and the out
// value is empty: the item of the other hand of location 4 or 5.
void INVENTORYGetOtherHandItem(HUNIT hUnit, SINVENTORY* hInventory, HUNIT* phItem, int32_t nBodyLoc);
// -1 no hand item or no rule, 1 two items one of which could use both hands,
// 2 one weapon used with both hands.
int32_t INVENTORYGetWeaponHandling(HUNIT hUnit, SINVENTORY* hInventory);
// Keep the wielded weapon id as hand weapons come and go.
void INVENTORYUpdateWieldedWeaponOnEquip(SINVENTORY* hInventory, HUNIT hItem);
void INVENTORYUpdateWieldedWeaponOnRemove(SINVENTORY* hInventory, HUNIT hItem);
// Worn items (locations 0 to 10) in placing order from the start item
// itself (null: the first); a start item that is not worn here gives null.
HUNIT INVENTORYFindWornItemOfType(SINVENTORY* hInventory, int32_t nItemType, HUNIT hStart);
HUNIT INVENTORYFindBodyItemByCode(SINVENTORY* hInventory, uint32_t dwCode, HUNIT hStart);
// Worn set items (locations 0 to 10) of the set item row.
int32_t INVENTORYCountWornSetItems(SINVENTORY* hInventory, int32_t nFileIndex);
// 1 when the item worn in the location would find a free place on page 0.
BOOL INVENTORYFindFreePositionForBodyItem(SINVENTORY* hInventory, void* pIgnored, int32_t nBodyLoc,
                                          int32_t nInventoryRecord);
// INVEQUIPRESULT of equipping the item (null: of emptying the location).
int32_t INVENTORYCanEquipItem(HUNIT hUnit, int32_t nBodyLoc, HUNIT hItem, BOOL bSkipRequirements);
