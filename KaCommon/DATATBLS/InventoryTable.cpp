// The inventory layout table. The rows are read as they are; the readers copy
// the panel, grid or body slot part of one row into the caller's record.
#include "KaCommon/DATATBLS/InventoryTable.h"

#include <array>
#include <string>

#include "KaCommon/DATATBLS/ItemProperty.h"

SINVENTORYINITSTATS* sgptInventoryInitStats = nullptr;
int sgnInventoryInitStats = 0;

namespace
{

// Column words of the body slots, in slot order.
constexpr std::array<const char*, NUM_INVENTORY_BODY_SLOTS> sgcBodySlotWords = {
    "rArm", "torso", "lArm", "head", "neck", "rHand", "lHand", "belt", "feet", "gloves",
};

void sAddInt32(SFIELDLIST& tList, const std::string& sName, size_t nOffset)
{
    DataTablesFieldListAdd(tList, sName, FIELDTYPE_INT32, 0, nOffset, nullptr);
}

void sAddInt8(SFIELDLIST& tList, const std::string& sName, size_t nOffset)
{
    DataTablesFieldListAdd(tList, sName, FIELDTYPE_INT8, 0, nOffset, nullptr);
}

const SFIELDDESC* sBuildInventoryFields(SFIELDLIST& tList)
{
    constexpr size_t nGrid = offsetof(SINVENTORYINITSTATS, tGrid);
    sAddInt32(tList, "invLeft", offsetof(SINVENTORYINITSTATS, tInventory) + offsetof(SINVENTORYRECT, nLeft));
    sAddInt32(tList, "invRight",
              offsetof(SINVENTORYINITSTATS, tInventory) + offsetof(SINVENTORYRECT, nRight));
    sAddInt32(tList, "invTop", offsetof(SINVENTORYINITSTATS, tInventory) + offsetof(SINVENTORYRECT, nTop));
    sAddInt32(tList, "invBottom",
              offsetof(SINVENTORYINITSTATS, tInventory) + offsetof(SINVENTORYRECT, nBottom));
    sAddInt8(tList, "gridX", nGrid + offsetof(SINVENTORYGRIDINFO, nGridX));
    sAddInt8(tList, "gridY", nGrid + offsetof(SINVENTORYGRIDINFO, nGridY));
    sAddInt32(tList, "gridLeft", nGrid + offsetof(SINVENTORYGRIDINFO, nGridLeft));
    sAddInt32(tList, "gridRight", nGrid + offsetof(SINVENTORYGRIDINFO, nGridRight));
    sAddInt32(tList, "gridTop", nGrid + offsetof(SINVENTORYGRIDINFO, nGridTop));
    sAddInt32(tList, "gridBottom", nGrid + offsetof(SINVENTORYGRIDINFO, nGridBottom));
    sAddInt8(tList, "gridBoxWidth", nGrid + offsetof(SINVENTORYGRIDINFO, nGridBoxWidth));
    sAddInt8(tList, "gridBoxHeight", nGrid + offsetof(SINVENTORYGRIDINFO, nGridBoxHeight));
    for (int nSlot = 0; nSlot < NUM_INVENTORY_BODY_SLOTS; ++nSlot)
    {
        const std::string sWord = sgcBodySlotWords[nSlot];
        const size_t nSlotOffset =
            offsetof(SINVENTORYINITSTATS, tBodyStats) + nSlot * sizeof(SINVENTORYBODYRECT);
        sAddInt32(tList, sWord + "Left", nSlotOffset + offsetof(SINVENTORYBODYRECT, nLeft));
        sAddInt32(tList, sWord + "Right", nSlotOffset + offsetof(SINVENTORYBODYRECT, nRight));
        sAddInt32(tList, sWord + "Top", nSlotOffset + offsetof(SINVENTORYBODYRECT, nTop));
        sAddInt32(tList, sWord + "Bottom", nSlotOffset + offsetof(SINVENTORYBODYRECT, nBottom));
        sAddInt8(tList, sWord + "Width", nSlotOffset + offsetof(SINVENTORYBODYRECT, nWidth));
        sAddInt8(tList, sWord + "Height", nSlotOffset + offsetof(SINVENTORYBODYRECT, nHeight));
    }
    return DataTablesFieldListFinish(tList);
}

// The row the exported readers copy from; ends the process when the table is
// missing or the row does not exist.
const SINVENTORYINITSTATS& sGetCheckedRow(int nRecord, int nResolution)
{
    PALU_ASSERT(sgptInventoryInitStats);
    const int64_t nRow = static_cast<int64_t>(nResolution) * NUM_INVENTORY_PAGE_STATS + nRecord;
    const SINVENTORYINITSTATS* ptStats =
        nRow >= 0 && nRow < sgnInventoryInitStats ? &sgptInventoryInitStats[nRow] : nullptr;
    PALU_ASSERT(ptStats);
    return *ptStats;
}

} // namespace

void DataTablesLoadInventory(void* pArchive)
{
    SFIELDLIST tList;
    const SFIELDDESC* ptFields = sBuildInventoryFields(tList);
    int nRows = 0;
    sgptInventoryInitStats = static_cast<SINVENTORYINITSTATS*>(
        DataTablesLoadTable(pArchive, "inventory", ptFields, &nRows, sizeof(SINVENTORYINITSTATS)));
    sgnInventoryInitStats = nRows;
    DataTablesRequireRowCount("inventory", nRows, NUM_INVENTORY_PAGE_STATS * NUM_GAME_RESOLUTIONS);
}

void DataTablesFreeInventory()
{
    DataTablesFreeRows(sgptInventoryInitStats, sgnInventoryInitStats);
}

void DataTablesGetInventoryRect(int nRecord, int nResolution, SINVENTORYRECT* ptRect)
{
    *ptRect = sGetCheckedRow(nRecord, nResolution).tInventory;
}

void DataTablesGetInventoryGrid(int nRecord, int nResolution, SINVENTORYGRIDINFO* ptGrid)
{
    *ptGrid = sGetCheckedRow(nRecord, nResolution).tGrid;
}

void DataTablesGetInventoryBodyRect(int nRecord, int nResolution, int nBodySlot,
                                    SINVENTORYBODYRECT* ptBodyStats)
{
    const SINVENTORYINITSTATS& tRow = sGetCheckedRow(nRecord, nResolution);
    PALU_ASSERT(nBodySlot >= 0 && nBodySlot < NUM_INVENTORY_BODY_SLOTS);
    *ptBodyStats = tRow.tBodyStats[nBodySlot];
}

const SINVENTORYINITSTATS* DataTablesGetInventoryInitStats(int nRow)
{
    return DataTablesGetRow(sgptInventoryInitStats, sgnInventoryInitStats, nRow);
}
