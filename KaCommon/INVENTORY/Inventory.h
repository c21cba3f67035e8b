#pragma once
// The inventory of a unit: the record, its grids (body, belt and pages), the
// inventory node every item carries, placing and removing items, the search
// for a free position, and the item-id list of items whose state must be
// sent to the clients.
//
// Null handles: a null inventory, or a record that does not carry
// INVENTORY_MAGIC, and a unit that is not an item with item data are read as
// "none": queries answer 0 or null and changes do nothing and answer 0.
#include <cstddef>
#include <cstdint>

#include "KaCommon/UNITS/Units.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

// Every live inventory carries this value; anything else is not an inventory.
constexpr uint32_t INVENTORY_MAGIC = 0x01020304;

// Grid numbers: the body, the belt, then page p in grid p + 2.
constexpr int32_t INVENTORY_GRID_BODY = 0;
constexpr int32_t INVENTORY_GRID_BELT = 1;
constexpr int32_t INVENTORY_GRID_FIRST_PAGE = 2;
constexpr int32_t INVENTORY_BODY_CELLS = 13; // one cell per body location
constexpr int32_t INVENTORY_BELT_CELLS = 16; // one cell per belt slot

// Page number of "no page".
constexpr int32_t INVENTORY_NO_PAGE = 255;
// The highest page a grid can exist for: the node keeps grid number + 1 in a byte.
constexpr int32_t INVENTORY_MAX_PAGE = 0xFF - 1 - INVENTORY_GRID_FIRST_PAGE;

// Node kinds of an item (SITEMNODE::nNodeKind); KaGame reads the numbers.
enum INVNODEKIND : uint8_t
{
    INVNODE_NONE = 0,   // not held
    INVNODE_STORED = 1, // in a page, or added to an item's inventory
    INVNODE_BELT = 2,
    INVNODE_BODY = 3,  // worn in body locations 0 to 10
    INVNODE_BODY2 = 4, // worn in body location 11 or 12 (second weapon set)
};

// One entry of the item-id list.
struct SINVENTORYIDNODE
{
    int32_t nItemId;
    SINVENTORYIDNODE* ptNext;
};

// One record of the corpse list (kept by the corpse rules; freed with the inventory).
struct SCORPSE
{
    int32_t nFlag; // records with a non-zero flag are counted
    uint32_t dwUnitId;
    int32_t nValue;
    SCORPSE* ptNext;
};
// INVENTORYGetNodeValue reads the first field of both list records.
static_assert(offsetof(SINVENTORYIDNODE, nItemId) == 0 && offsetof(SCORPSE, nFlag) == 0);

// A rectangle of cells, each the item covering it or null.
struct SINVENTORYGRID
{
    HUNIT hFirstItem; // items lying in the grid, in the order of placing
    HUNIT hLastItem;
    uint8_t nWidth;
    uint8_t nHeight;
    HUNIT* phCells; // width x height, row by row; null until the grid is sized
};

struct SINVENTORY
{
    uint32_t dwMagic; // INVENTORY_MAGIC
    HPALUPOOL hPool;  // the record, grids, cells and list nodes
    HUNIT hOwner;     // null for a scratch inventory
    HUNIT hFirstItem; // every held item except the cursor item
    HUNIT hLastItem;
    SINVENTORYGRID* ptGrids;
    int32_t nGridCount;
    int32_t nWieldedWeaponId; // -1 none
    HUNIT hCursorItem;
    int32_t nOwnerId;
    int32_t nItemCount; // items in the item list
    SINVENTORYIDNODE* ptFirstIdNode;
    SINVENTORYIDNODE* ptLastIdNode;
    SCORPSE* ptFirstCorpse;
    SCORPSE* ptLastCorpse;
    int32_t nCorpseCount;
};

// ---------------------------------------------------------------------------
// Record
// ---------------------------------------------------------------------------

// A new inventory from the pool (null: the owner's pool), hung on the owner
// when there is one.
SINVENTORY* INVENTORYAlloc(HPALUPOOL hPool, HUNIT hOwner);
// Unlinks the cursor item and every listed item (the items stay alive), then
// frees grids, id nodes, corpse records and the record; the owner's
// inventory field is cleared.
void INVENTORYFree(SINVENTORY* hInventory);
void INVENTORYRemoveAllItems(SINVENTORY* hInventory);
// Clears the cursor item and the wielded weapon id (-1) and unlinks every
// item; 0 for an invalid inventory.
BOOL INVENTORYReset(SINVENTORY* hInventory);
void INVENTORYSetOwnerId(SINVENTORY* hInventory, int32_t nOwnerId);
int32_t INVENTORYGetOwnerId(SINVENTORY* hInventory);   // -1 when invalid
int32_t INVENTORYGetItemCount(SINVENTORY* hInventory); // 0 when invalid

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------

// Adds an item to the inventory of an item (socketed items): no grid, x the
// item count at the time, y 0. 0 for an invalid inventory, a unit that is not
// an item, and an inventory that no item owns (nothing changes then).
BOOL INVENTORYAddItem(SINVENTORY* hInventory, HUNIT hItem, int32_t nIgnored);
// Unlinks the item when this inventory holds it and answers it; else null.
HUNIT INVENTORYRemoveItem(SINVENTORY* hInventory, HUNIT hItem);
BOOL INVENTORYIsItemInInventory(SINVENTORY* hInventory, HUNIT hItem);
HUNIT INVENTORYGetOwnedItem(SINVENTORY* hInventory, HUNIT hItem);
HUNIT INVENTORYGetFirstItem(SINVENTORY* hInventory);
HUNIT INVENTORYGetLastItem(SINVENTORY* hInventory);
HUNIT INVENTORYGetNextItem(HUNIT hItem);
// The unit when it is an item with item data, else null.
HUNIT INVENTORYUnitIsItem(HUNIT hUnit);
uint32_t INVENTORYGetItemUnitId(HUNIT hUnit);  // 0 for anything but an item
int32_t INVENTORYGetItemNodeKind(HUNIT hItem); // INVNODEKIND, 0 for anything but an item

// ---------------------------------------------------------------------------
// Grids. A page grid is sized by the page grid of an inventory layout row
// (0 to 31); pages run from 0 to INVENTORY_MAX_PAGE.
// ---------------------------------------------------------------------------

// A free position for the item on the page: the tightest one for a player's
// inventory, the first one otherwise.
BOOL INVENTORYFindFreePosition(SINVENTORY* hInventory, HUNIT hItem, int32_t nInventoryRecord, int32_t* pnX,
                               int32_t* pnY, int32_t nPage);
BOOL INVENTORYPlaceItemAutomatically(SINVENTORY* hInventory, HUNIT hItem, int32_t nInventoryRecord,
                                     int32_t nIgnored, int32_t nPage);
// Places the item with its top-left cell at (x, y); the area must be free.
BOOL INVENTORYPlaceItemAtPosition(SINVENTORY* hInventory, HUNIT hItem, int32_t nX, int32_t nY,
                                  int32_t nInventoryRecord, int32_t nIgnored, int32_t nPage);
// Body location 0 to 12; the location must be free.
BOOL INVENTORYPlaceItemAtBodyLocation(SINVENTORY* hInventory, HUNIT hItem, int32_t nBodyLoc);
// The item covering the cell with its own top-left cell, or null.
HUNIT INVENTORYGetItemAtGridCell(SINVENTORY* hInventory, int32_t nX, int32_t nY, int32_t* pnItemX,
                                 int32_t* pnItemY, int32_t nInventoryRecord, int32_t nPage);
// 1 when the item's rectangle at (x, y) lies in the page and is free.
// Otherwise 0, counting the items met under it: each time a cell's item
// differs from the one in *phItem it is stored there and counted.
BOOL INVENTORYTestFreeArea(SINVENTORY* hInventory, HUNIT hItem, int32_t nX, int32_t nY,
                           int32_t nInventoryRecord, HUNIT* phItem, int32_t* pnCount, int32_t nPage);
// 1 when the item's rectangle at (x, y) lies in the page and covers at most
// one item (stored in *phItem); with bRefuseBox a cube under it gives 0.
BOOL INVENTORYCanPlaceOrSwap(SINVENTORY* hInventory, HUNIT hItem, int32_t nX, int32_t nY,
                             int32_t nInventoryRecord, HUNIT* phItem, int32_t nPage, BOOL bRefuseBox);

// ---------------------------------------------------------------------------
// Item-id list
// ---------------------------------------------------------------------------

SINVENTORYIDNODE* INVENTORYGetFirstIdNode(SINVENTORY* hInventory);
// Appends the item's unit id unless it is listed.
void INVENTORYAddItemId(SINVENTORY* hInventory, HUNIT hItem);
BOOL INVENTORYFindItemId(SINVENTORY* hInventory, int32_t nItemId);
void INVENTORYClearIdList(SINVENTORY* hInventory);
// The first 32-bit field of a list record: an id node's item id, a corpse
// record's flag (one reader serves both lists); 0 for null.
int32_t INVENTORYGetNodeValue(const void* pNode);

// Called by the game server after item moves; checks nothing.
void INVENTORYDebugValidate(SINVENTORY* hInventory, const char* szFile, int32_t nLine, int32_t nValue1,
                            int32_t nValue2, int32_t nValue3, int32_t nValue4, int32_t nValue5);

// Takes an item out of wherever its inventory holds it (grid, item list or
// cursor), as every item move does and as freeing an item does.
void INVENTORYUnlinkItem(HUNIT hItem);

// The corpse unit id and the value of a corpse record; 0 for null. (The
// skill readers that share these ordinals read pointer-sized fields, which a
// corpse record's 32-bit fields are not.)
uint32_t INVENTORYGetCorpseUnitId(const SCORPSE* ptCorpse);
int32_t INVENTORYGetCorpseValue(const SCORPSE* ptCorpse);
