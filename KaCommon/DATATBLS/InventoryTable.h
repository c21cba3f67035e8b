#pragma once
// The inventory layout table: for every kind of inventory and each game
// resolution, the panel rectangle, the page grid and the ten body slots.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// Inventory records per resolution, resolutions, and so rows of the table.
constexpr int NUM_INVENTORY_PAGE_STATS = 16;
constexpr int NUM_GAME_RESOLUTIONS = 2;
constexpr int NUM_INVENTORY_ROWS = NUM_INVENTORY_PAGE_STATS * NUM_GAME_RESOLUTIONS;

// Body slots of a layout row, in row order.
enum INVENTORYBODYSLOT : int32_t
{
    INVENTORYBODYSLOT_RARM = 0,
    INVENTORYBODYSLOT_TORSO = 1,
    INVENTORYBODYSLOT_LARM = 2,
    INVENTORYBODYSLOT_HEAD = 3,
    INVENTORYBODYSLOT_NECK = 4,
    INVENTORYBODYSLOT_RHAND = 5,
    INVENTORYBODYSLOT_LHAND = 6,
    INVENTORYBODYSLOT_BELT = 7,
    INVENTORYBODYSLOT_FEET = 8,
    INVENTORYBODYSLOT_GLOVES = 9,
    NUM_INVENTORY_BODY_SLOTS = 10,
};

// The panel rectangle of an inventory.
struct SINVENTORYRECT
{
    int32_t nLeft;
    int32_t nRight;
    int32_t nTop;
    int32_t nBottom;
};
static_assert(sizeof(SINVENTORYRECT) == 16);

// The page grid: its size in cells, its rectangle and the size of one cell.
struct SINVENTORYGRIDINFO
{
    uint8_t nGridX;         // 0  columns
    uint8_t nGridY;         // 1  rows
    uint8_t nPad2[2];       // 2
    int32_t nGridLeft;      // 4
    int32_t nGridRight;     // 8
    int32_t nGridTop;       // 12
    int32_t nGridBottom;    // 16
    uint8_t nGridBoxWidth;  // 20
    uint8_t nGridBoxHeight; // 21
    uint8_t nPad22[2];      // 22
};
static_assert(sizeof(SINVENTORYGRIDINFO) == 24);
static_assert(offsetof(SINVENTORYGRIDINFO, nGridLeft) == 4);
static_assert(offsetof(SINVENTORYGRIDINFO, nGridBoxWidth) == 20);

// The rectangle of one body slot.
struct SINVENTORYBODYRECT
{
    int32_t nLeft;     // 0
    int32_t nRight;    // 4
    int32_t nTop;      // 8
    int32_t nBottom;   // 12
    uint8_t nWidth;    // 16
    uint8_t nHeight;   // 17
    uint8_t nPad18[2]; // 18
};
static_assert(sizeof(SINVENTORYBODYRECT) == 20);
static_assert(offsetof(SINVENTORYBODYRECT, nWidth) == 16);

// One row of "inventory" (240 bytes, the compiled file format). Row r holds
// inventory record r % 16 of resolution r / 16.
struct SINVENTORYINITSTATS
{
    SINVENTORYRECT tInventory;                               // 0   "invLeft".."invBottom"
    SINVENTORYGRIDINFO tGrid;                                // 16  "gridX".."gridBoxHeight"
    SINVENTORYBODYRECT tBodyStats[NUM_INVENTORY_BODY_SLOTS]; // 40  "rArmLeft".."glovesHeight"
};
static_assert(sizeof(SINVENTORYINITSTATS) == 240);
static_assert(offsetof(SINVENTORYINITSTATS, tInventory) == 0);
static_assert(offsetof(SINVENTORYINITSTATS, tGrid) == 16);
static_assert(offsetof(SINVENTORYINITSTATS, tGrid) + offsetof(SINVENTORYGRIDINFO, nGridLeft) == 20);
static_assert(offsetof(SINVENTORYINITSTATS, tGrid) + offsetof(SINVENTORYGRIDINFO, nGridBoxWidth) == 36);
static_assert(offsetof(SINVENTORYINITSTATS, tBodyStats) == 40);
static_assert(offsetof(SINVENTORYINITSTATS, tBodyStats) +
                  INVENTORYBODYSLOT_GLOVES * sizeof(SINVENTORYBODYRECT) ==
              220);

// The table's rows and row count (32 once loaded).
extern SINVENTORYINITSTATS* sgptInventoryInitStats;
extern int sgnInventoryInitStats;

// Load-all step: loads "inventory"; a table without exactly 32 rows ends the
// process.
void DataTablesLoadInventory(void* pArchive);
// Frees the rows.
void DataTablesFreeInventory();

// The exported readers copy a part of row (resolution * 16 + record). The
// table must be loaded and the row must exist (otherwise the process ends);
// the body slot must be 0 to 9.
void DataTablesGetInventoryRect(int nRecord, int nResolution, SINVENTORYRECT* ptRect);
void DataTablesGetInventoryGrid(int nRecord, int nResolution, SINVENTORYGRIDINFO* ptGrid);
void DataTablesGetInventoryBodyRect(int nRecord, int nResolution, int nBodySlot,
                                    SINVENTORYBODYRECT* ptBodyStats);

// A layout row (0 to 31), or null when the table is not loaded or the row
// does not exist (a unit kind without a layout asks for row -1).
const SINVENTORYINITSTATS* DataTablesGetInventoryInitStats(int nRow);
