#pragma once
// What the inventory sources share among themselves: the validity test, the
// item's node, the grids and their cells, placing into a grid, and the
// layout row of an owner's main page.
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"

// A live inventory (not null, magic intact).
bool InventoryIsValid(const SINVENTORY* hInventory);
// The node of an item with item data, else null.
SITEMNODE* InventoryGetNode(HUNIT hItem);
// The body grid when it exists; null otherwise (it then reads as empty).
SINVENTORYGRID* InventoryFindBodyGrid(SINVENTORY* hInventory);
// The belt grid: when it exists, or created with bCreate.
SINVENTORYGRID* InventoryGetBeltGrid(SINVENTORY* hInventory, bool bCreate);
// The page grid of a page sized by a layout row (created when missing; null
// when it exists with another size or the row does not exist).
SINVENTORYGRID* InventoryGetPageGrid(SINVENTORY* hInventory, int32_t nPage, int32_t nInventoryRecord);
// Page 0's grid when it exists, whatever its size.
SINVENTORYGRID* InventoryFindMainPageGrid(SINVENTORY* hInventory);
// The cell's item (the grid must hold the cell).
HUNIT InventoryGetCell(const SINVENTORYGRID* ptGrid, int32_t nX, int32_t nY);
// Sets the cells of a rectangle, clipped to the grid.
void InventoryFillCells(SINVENTORYGRID* ptGrid, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                        HUNIT hValue);
// Places the item in a belt slot (0..15); the slot must be free.
BOOL InventoryPlaceInBelt(SINVENTORY* hInventory, HUNIT hItem, int32_t nSlot);
// The layout row of a unit's page 0 (expansion on): by class for players,
// row 5 for monsters, rows 10 and 11 for the two container objects; -1 for
// any other unit.
int32_t InventoryGetPageZeroRecord(HUNIT hUnit);
