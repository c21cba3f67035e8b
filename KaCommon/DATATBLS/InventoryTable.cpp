// The inventory layout table. The rows are read as they are; the readers copy
// the panel, grid or body slot part of one row into the caller's record.
#include "KaCommon/DATATBLS/InventoryTable.h"

// The loader sets the rows together with their count, and the readers need both: the pointer shows
// whether the table is loaded, the count bounds the row number.
SINVENTORYINITSTATS* sgptInventoryInitStats = nullptr;
int sgnInventoryInitStats = 0;

namespace
{

// Column words of the body slots, in slot order.
const char* const sgcszBodySlotWords[NUM_INVENTORY_BODY_SLOTS] = {
    "rArm", "torso", "lArm", "head", "neck", "rHand", "lHand", "belt", "feet", "gloves",
};

// Binds the column names to the nested parts of a row. The panel and grid columns each take two
// member pointers, the part and then the field inside it.
void sAddInventoryColumns(SCOLUMNLIST<SINVENTORYINITSTATS>& tColumns)
{
    using ROW = SINVENTORYINITSTATS;
    // A template for one body slot: the group below replaces %s with each slot word in turn, so
    // "%sLeft" becomes "rArmLeft" for slot 0 and "glovesLeft" for slot 9. The words must therefore
    // keep the order of INVENTORYBODYSLOT, or rectangles would land in the wrong slot.
    SCOLUMNLIST<SINVENTORYBODYRECT> tBodySlot;
    tBodySlot.Add("%sLeft", FIELDTYPE_INT32, &SINVENTORYBODYRECT::nLeft)
        .Add("%sRight", FIELDTYPE_INT32, &SINVENTORYBODYRECT::nRight)
        .Add("%sTop", FIELDTYPE_INT32, &SINVENTORYBODYRECT::nTop)
        .Add("%sBottom", FIELDTYPE_INT32, &SINVENTORYBODYRECT::nBottom)
        .Add("%sWidth", FIELDTYPE_INT8, &SINVENTORYBODYRECT::nWidth)
        .Add("%sHeight", FIELDTYPE_INT8, &SINVENTORYBODYRECT::nHeight);
    tColumns.Add("invLeft", FIELDTYPE_INT32, &ROW::tInventory, &SINVENTORYRECT::nLeft)
        .Add("invRight", FIELDTYPE_INT32, &ROW::tInventory, &SINVENTORYRECT::nRight)
        .Add("invTop", FIELDTYPE_INT32, &ROW::tInventory, &SINVENTORYRECT::nTop)
        .Add("invBottom", FIELDTYPE_INT32, &ROW::tInventory, &SINVENTORYRECT::nBottom)
        .Add("gridX", FIELDTYPE_INT8, &ROW::tGrid, &SINVENTORYGRIDINFO::nGridX)
        .Add("gridY", FIELDTYPE_INT8, &ROW::tGrid, &SINVENTORYGRIDINFO::nGridY)
        .Add("gridLeft", FIELDTYPE_INT32, &ROW::tGrid, &SINVENTORYGRIDINFO::nGridLeft)
        .Add("gridRight", FIELDTYPE_INT32, &ROW::tGrid, &SINVENTORYGRIDINFO::nGridRight)
        .Add("gridTop", FIELDTYPE_INT32, &ROW::tGrid, &SINVENTORYGRIDINFO::nGridTop)
        .Add("gridBottom", FIELDTYPE_INT32, &ROW::tGrid, &SINVENTORYGRIDINFO::nGridBottom)
        .Add("gridBoxWidth", FIELDTYPE_INT8, &ROW::tGrid, &SINVENTORYGRIDINFO::nGridBoxWidth)
        .Add("gridBoxHeight", FIELDTYPE_INT8, &ROW::tGrid, &SINVENTORYGRIDINFO::nGridBoxHeight)
        .Group(&ROW::tBodyStats, tBodySlot, sgcszBodySlotWords);
}

// The row the exported readers copy from; ends the process when the table is
// missing or the row does not exist.
const SINVENTORYINITSTATS& sGetCheckedRow(int nRecord, int nResolution)
{
    PALU_ASSERT(sgptInventoryInitStats);
    // Rows are stored one resolution after the other, 16 records each: record 3 of resolution 1 is
    // row 1 x 16 + 3 = 19. The 64-bit product keeps a large resolution from overflowing before the
    // range test.
    const int64_t nRow = static_cast<int64_t>(nResolution) * NUM_INVENTORY_PAGE_STATS + nRecord;
    const SINVENTORYINITSTATS* ptStats =
        nRow >= 0 && nRow < sgnInventoryInitStats ? &sgptInventoryInitStats[nRow] : nullptr;
    PALU_ASSERT(ptStats);
    return *ptStats;
}

} // namespace

void DataTablesLoadInventory(void* pArchive)
{
    SCOLUMNLIST<SINVENTORYINITSTATS> tColumns;
    sAddInventoryColumns(tColumns);
    DataTablesLoadRows(pArchive, "inventory", tColumns, sgptInventoryInitStats, sgnInventoryInitStats);
    // The readers compute row numbers from a fixed 16 records for each of 2 resolutions, so the
    // table must have exactly 32 rows for each pair to have its own.
    DataTablesRequireRowCount("inventory", sgnInventoryInitStats,
                              NUM_INVENTORY_PAGE_STATS * NUM_GAME_RESOLUTIONS);
}

// Pointers obtained from DataTablesGetInventoryInitStats end with the rows; the records copied out
// by the other readers do not.
void DataTablesFreeInventory()
{
    DataTablesFreeRows(sgptInventoryInitStats, sgnInventoryInitStats);
}

// Copies the rectangle by value, so the caller's record does not depend on the table afterwards.
void DataTablesGetInventoryRect(int nRecord, int nResolution, SINVENTORYRECT* ptRect)
{
    *ptRect = sGetCheckedRow(nRecord, nResolution).tInventory;
}

// Finds its row as the panel reader does, so a missing table or row ends the process before ptGrid
// is written.
void DataTablesGetInventoryGrid(int nRecord, int nResolution, SINVENTORYGRIDINFO* ptGrid)
{
    *ptGrid = sGetCheckedRow(nRecord, nResolution).tGrid;
}

void DataTablesGetInventoryBodyRect(int nRecord, int nResolution, int nBodySlot,
                                    SINVENTORYBODYRECT* ptBodyStats)
{
    const SINVENTORYINITSTATS& tRow = sGetCheckedRow(nRecord, nResolution);
    // Checked before the slot is used as an array index; NUM_INVENTORY_BODY_SLOTS itself is
    // already out of range.
    PALU_ASSERT(nBodySlot >= 0 && nBodySlot < NUM_INVENTORY_BODY_SLOTS);
    *ptBodyStats = tRow.tBodyStats[nBodySlot];
}

// Unlike the copying readers, this takes a finished row number, answers a bad one with null
// instead of ending the process, and returns a pointer into the table itself.
const SINVENTORYINITSTATS* DataTablesGetInventoryInitStats(int nRow)
{
    return DataTablesGetRow(sgptInventoryInitStats, sgnInventoryInitStats, nRow);
}
