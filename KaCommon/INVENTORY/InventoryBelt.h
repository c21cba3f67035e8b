#pragma once
// The belt and its slots, the cursor item, the searches of the main page,
// the corpse list of a player, and the test whether two trade offers fit
// into each other's main pages. Invalid inventories, units that are not
// items and slots outside 0 to 15 give 0 or null; nothing asserts.
#include <cstdint>

#include "KaCommon/INVENTORY/Inventory.h"

// Cursor: null unlinks the current cursor item; an item becomes the cursor
// item (taken from wherever it lay, the previous cursor item unlinked)
// without joining the item list.
void INVENTORYSetCursorItem(SINVENTORY* hInventory, HUNIT hItem);
HUNIT INVENTORYGetCursorItem(SINVENTORY* hInventory);

// Belt: slot s lies in column s % 4 of row s / 4; the worn belt (belts row 2
// without one) says how many slots exist.
BOOL INVENTORYPlaceItemInBeltSlot(SINVENTORY* hInventory, HUNIT hItem, int32_t nSlot);
BOOL INVENTORYPlaceItemInBelt(SINVENTORY* hInventory, HUNIT hItem);
// A free slot below a first-row slot holding a belt-compatible item, else
// (for an `autobelt` item only) a free slot of the first row.
BOOL INVENTORYGetFreeBeltSlot(SINVENTORY* hInventory, HUNIT hItem, int32_t* pnSlot);
// The first row holds an item of the item's belt group (never for scrolls).
BOOL INVENTORYHasBeltGroupItem(SINVENTORY* hInventory, HUNIT hItem);
HUNIT INVENTORYGetBeltItem(SINVENTORY* hInventory, int32_t nSlot);
// 1 for a usable belt item, with the item now in the slot (null outside 0..15).
BOOL INVENTORYCheckBeltSlot(SINVENTORY* hInventory, HUNIT hItem, int32_t nSlot, HUNIT* phSlotItem);

// Main-page (and body) searches in placing order from the start item itself
// (null: the first); a start item not in the grid gives null.
HUNIT INVENTORYFindStackableItem(SINVENTORY* hInventory, HUNIT hItem, HUNIT hStart);
HUNIT INVENTORYFindStackableBodyItem(SINVENTORY* hInventory, HUNIT hItem, HUNIT hStart);
HUNIT INVENTORYFindMatchingTome(SINVENTORY* hInventory, HUNIT hItem, HUNIT hStart);
HUNIT INVENTORYFindPageItemByCode(SINVENTORY* hInventory, uint32_t dwCode, HUNIT hStart);
// The first main-page item after the previous one (null: from the first).
HUNIT INVENTORYFindItemOfType(SINVENTORY* hInventory, int32_t nItemType, HUNIT hPrevious);

// Corpses: records are appended; the count counts those with a flag.
void INVENTORYAddCorpse(SINVENTORY* hInventory, uint32_t dwUnitId, int32_t nValue, int32_t nFlag);
// Removes the first record with the id and flag: 1, else 0.
BOOL INVENTORYRemoveCorpse(SINVENTORY* hInventory, uint32_t dwUnitId, int32_t nFlag);
SCORPSE* INVENTORYGetFirstCorpse(SINVENTORY* hInventory);
int32_t INVENTORYGetCorpseCount(SINVENTORY* hInventory);
// The next record; null for null. (A record's flag is read with INVENTORYGetNodeValue.)
SCORPSE* INVENTORYGetNextNode(const SCORPSE* ptCorpse);

// 1 when every item on A's trade page finds room on B's main page and every
// one of B's on A's. Otherwise 0 with the side that failed (0: A's offer,
// 1: B's) when the output is given.
BOOL INVENTORYTestTradeFit(HPALUPOOL hPool, HUNIT hPlayerA, HUNIT hPlayerB, int32_t* pnFailedSide);
