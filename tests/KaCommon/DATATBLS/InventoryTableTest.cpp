// The inventory layout table: row numbering, what each reader copies, the
// load check and the bundled rows.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/InventoryTable.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

namespace
{

// Builds an inventory table in which a cell's value follows from its row and column, loads it
// through the compiled form and compares the raw bytes of the rows with what was written. sColumns
// is the shared description of the layout: sNumberedTable writes the text from it and the offset
// test reads the rows back by it. The readers are then checked against slices of the same rows,
// and against rows and slots that do not exist. The last test runs on the bundled table and checks
// its geometry instead of numbered cells.
const char* const kBodyWords[NUM_INVENTORY_BODY_SLOTS] = {
    "rArm", "torso", "lArm", "head", "neck", "rHand", "lHand", "belt", "feet", "gloves",
};

// Every column in row order, with the byte offset it fills and whether it is 8-bit.
struct SCOLUMN
{
    std::string sName;
    size_t nOffset;
    bool bByte;
};

// Twelve panel and grid columns come first, then six for each body slot, 72 in all. Column 12 + 6
// * slot is therefore the left edge of a slot, which the check on the gloves uses as column 66.
std::vector<SCOLUMN> sColumns()
{
    std::vector<SCOLUMN> vColumns = {
        {"invLeft", 0, false},     {"invRight", 4, false},     {"invTop", 8, false},
        {"invBottom", 12, false},  {"gridX", 16, true},        {"gridY", 17, true},
        {"gridLeft", 20, false},   {"gridRight", 24, false},   {"gridTop", 28, false},
        {"gridBottom", 32, false}, {"gridBoxWidth", 36, true}, {"gridBoxHeight", 37, true},
    };
    for (int nSlot = 0; nSlot < NUM_INVENTORY_BODY_SLOTS; ++nSlot)
    {
        // A body slot takes 20 bytes after the 40 bytes of panel and grid: slot 0 starts at byte
        // 40 and slot 9 at byte 220, so a row ends at byte 240.
        const size_t nBase = 40 + 20 * static_cast<size_t>(nSlot);
        // The position of a word in kBodyWords is the slot number the readers take, so the order
        // of that list must follow the slots.
        const std::string sWord = kBodyWords[nSlot];
        vColumns.push_back({sWord + "Left", nBase, false});
        vColumns.push_back({sWord + "Right", nBase + 4, false});
        vColumns.push_back({sWord + "Top", nBase + 8, false});
        vColumns.push_back({sWord + "Bottom", nBase + 12, false});
        vColumns.push_back({sWord + "Width", nBase + 16, true});
        vColumns.push_back({sWord + "Height", nBase + 17, true});
    }
    return vColumns;
}

// The value of column c in row r: distinct everywhere, small in 8-bit columns.
int sCellValue(int nRow, int nColumn, bool bByte)
{
    // Row 21, column 66 gives 21066 in a wide column; row 21, column 71 gives (147 + 71) % 250 + 1
    // = 219 in an 8-bit one. The remainder keeps 8-bit values within 1..250, so they fit a byte
    // and cannot be mistaken for a byte left at 0.
    return bByte ? (nRow * 7 + nColumn) % 250 + 1 : nRow * 1000 + nColumn;
}

// A table of n rows, every cell holding its own value.
std::string sNumberedTable(int nRows)
{
    // With nRows 0 the text is the header line alone, which the row count test uses as its empty
    // table.
    const std::vector<SCOLUMN> vColumns = sColumns();
    std::string sText;
    for (size_t nColumn = 0; nColumn < vColumns.size(); ++nColumn)
    {
        sText += (nColumn == 0 ? "" : "\t") + vColumns[nColumn].sName;
    }
    sText += "\n";
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        for (size_t nColumn = 0; nColumn < vColumns.size(); ++nColumn)
        {
            sText += (nColumn == 0 ? "" : "\t") +
                     std::to_string(sCellValue(nRow, static_cast<int>(nColumn), vColumns[nColumn].bByte));
        }
        sText += "\n";
    }
    return sText;
}

class InventoryTableTest : public katest::TableFolderTest
{
protected:
    void TearDown() override
    {
        // Some tests end with nothing loaded, because their loads ran in child processes, so the
        // table is freed only when there is one.
        if (sgptInventoryInitStats != nullptr)
        {
            DataTablesFreeInventory();
        }
        DataTablesSetCompileMode(1);
    }

    void WriteTable(const std::string& sText) const
    {
        m_tData.Write("DATA/GLOBAL/EXCEL/inventory.txt", sText);
    }

    // Translates the table, then loads it from its compiled form as a normal start does.
    static void LoadCompiledThenNormal()
    {
        // Mode 0 has to come first, since it writes the compiled file that mode 1 reads. The free
        // in between makes sure the rows seen afterwards come from the second load; they stay
        // loaded until TearDown.
        DataTablesSetCompileMode(0);
        DataTablesLoadInventory(nullptr);
        DataTablesFreeInventory();
        DataTablesSetCompileMode(1);
        DataTablesLoadInventory(nullptr);
    }
};

TEST_F(InventoryTableTest, EveryColumnLandsAtItsOffset)
{
    WriteTable(sNumberedTable(NUM_INVENTORY_ROWS));
    LoadCompiledThenNormal();
    ASSERT_EQ(sgnInventoryInitStats, NUM_INVENTORY_ROWS);
    const std::vector<SCOLUMN> vColumns = sColumns();
    for (int nRow = 0; nRow < NUM_INVENTORY_ROWS; ++nRow)
    {
        // The row is read as bytes, not through its fields, so a changed field order or size shows
        // up here instead of moving the expectation along with it.
        const uint8_t* pbRow = reinterpret_cast<const uint8_t*>(&sgptInventoryInitStats[nRow]);
        for (size_t nColumn = 0; nColumn < vColumns.size(); ++nColumn)
        {
            const SCOLUMN& tColumn = vColumns[nColumn];
            int32_t nValue = 0;
            if (tColumn.bByte)
            {
                // Read as an unsigned byte, since values up to 250 would turn negative in a signed
                // one.
                nValue = pbRow[tColumn.nOffset];
            }
            else
            {
                // Copied out instead of read through a cast pointer, which keeps the read valid
                // whatever the type and alignment behind the bytes.
                std::memcpy(&nValue, pbRow + tColumn.nOffset, sizeof(nValue));
            }
            EXPECT_EQ(nValue, sCellValue(nRow, static_cast<int>(nColumn), tColumn.bByte))
                << "row " << nRow << " " << tColumn.sName;
        }
        // The 8-bit pairs at 16 and 17 and at 36 and 37 are followed by fields at 20 and 40. The
        // two bytes after each pair belong to no column and must stay 0.
        for (const size_t nZero : {18, 19, 38, 39})
        {
            EXPECT_EQ(pbRow[nZero], 0) << "row " << nRow << " byte " << nZero;
        }
    }
}

TEST_F(InventoryTableTest, ReadersCopyTheirPartOfRowResolutionTimesSixteenPlusRecord)
{
    WriteTable(sNumberedTable(NUM_INVENTORY_ROWS));
    LoadCompiledThenNormal();
    struct SCASE
    {
        int nRecord;
        int nResolution;
        int nBodySlot;
        int nRow;
    };
    // The row is resolution * 16 + record, and the record has no range of its own: record 5 in
    // resolution 1 and record 21 in resolution 0 both give row 21, and record -3 in resolution 1
    // gives row 13.
    const SCASE kCases[] = {
        {0, 0, 0, 0},   {5, 1, 9, 21},  {15, 0, 4, 15}, {0, 1, 7, 16},
        {15, 1, 9, 31}, {21, 0, 1, 21}, {-3, 1, 2, 13},
    };
    for (const SCASE& tCase : kCases)
    {
        const uint8_t* pbRow = reinterpret_cast<const uint8_t*>(&sgptInventoryInitStats[tCase.nRow]);
        SINVENTORYRECT tRect{};
        SINVENTORYGRIDINFO tGrid{};
        SINVENTORYBODYRECT tBody{};
        DataTablesGetInventoryRect(tCase.nRecord, tCase.nResolution, &tRect);
        DataTablesGetInventoryGrid(tCase.nRecord, tCase.nResolution, &tGrid);
        DataTablesGetInventoryBodyRect(tCase.nRecord, tCase.nResolution, tCase.nBodySlot, &tBody);
        // The three parts lie one after the other: 16 bytes of panel, 24 bytes of grid from byte
        // 16, then 20 bytes per body slot from byte 40.
        EXPECT_EQ(std::memcmp(&tRect, pbRow, 16), 0) << tCase.nRow;
        EXPECT_EQ(std::memcmp(&tGrid, pbRow + 16, 24), 0) << tCase.nRow;
        EXPECT_EQ(std::memcmp(&tBody, pbRow + 40 + 20 * tCase.nBodySlot, 20), 0) << tCase.nRow;
        EXPECT_EQ(DataTablesGetInventoryInitStats(tCase.nRow), &sgptInventoryInitStats[tCase.nRow]);
    }
    // Slot 9 is gloves, the last 20 bytes of the row.
    SINVENTORYBODYRECT tGloves{};
    // Record 5 in resolution 1 is row 21. The left edge of slot 9 is column 12 + 6 * 9 = 66 and
    // its height is column 71.
    DataTablesGetInventoryBodyRect(5, 1, INVENTORYBODYSLOT_GLOVES, &tGloves);
    EXPECT_EQ(tGloves.nLeft, 21 * 1000 + 66);
    EXPECT_EQ(tGloves.nHeight, sCellValue(21, 71, true));
}

TEST_F(InventoryTableTest, RowReaderAnswersNullOutsideTheTable)
{
    // Without a loaded table this reader answers null, where the rectangle readers end the
    // process.
    EXPECT_EQ(DataTablesGetInventoryInitStats(0), nullptr);
    WriteTable(sNumberedTable(NUM_INVENTORY_ROWS));
    LoadCompiledThenNormal();
    // 32 is the first row past the end.
    for (const int nRow : {-1, 32, 1000, INT32_MIN})
    {
        EXPECT_EQ(DataTablesGetInventoryInitStats(nRow), nullptr) << nRow;
    }
}

TEST_F(InventoryTableTest, TableWithoutThirtyTwoRowsEndsTheLoad)
{
    // One row too few, one too many and none at all: the count must be exactly 32.
    for (const int nRows : {31, 33, 0})
    {
        WriteTable(sNumberedTable(nRows));
        DataTablesSetCompileMode(0);
        // The failing load happens in a child process, so this process never holds a table and the
        // next pass can write another text and try again.
        EXPECT_EXIT(DataTablesLoadInventory(nullptr), ::testing::ExitedWithCode(255),
                    "has " + std::to_string(nRows) + " rows, 32 required: .*inventory\\.bin")
            << nRows;
    }
}

TEST_F(InventoryTableTest, ReadersEndTheProcessForRowsThatDoNotExist)
{
    SINVENTORYRECT tRect{};
    // Before a load the exit names the table pointer; once a table is loaded, a bad row is
    // reported through ptStats instead.
    EXPECT_EXIT(DataTablesGetInventoryRect(0, 0, &tRect), ::testing::ExitedWithCode(255),
                "sgptInventoryInitStats");
    WriteTable(sNumberedTable(NUM_INVENTORY_ROWS));
    LoadCompiledThenNormal();
    struct SCASE
    {
        int nRecord;
        int nResolution;
    };
    // The computed rows are 32, -1, 32 and -16, each just outside or below the table. INT32_MAX *
    // 16 does not fit 32 bits and must be refused as well, not wrap round to a row that exists.
    for (const SCASE tCase : {SCASE{16, 1}, SCASE{-1, 0}, SCASE{0, 2}, SCASE{0, -1}, SCASE{0, INT32_MAX}})
    {
        SINVENTORYGRIDINFO tGrid{};
        SINVENTORYBODYRECT tBody{};
        EXPECT_EXIT(DataTablesGetInventoryRect(tCase.nRecord, tCase.nResolution, &tRect),
                    ::testing::ExitedWithCode(255), "ptStats");
        EXPECT_EXIT(DataTablesGetInventoryGrid(tCase.nRecord, tCase.nResolution, &tGrid),
                    ::testing::ExitedWithCode(255), "ptStats");
        EXPECT_EXIT(DataTablesGetInventoryBodyRect(tCase.nRecord, tCase.nResolution, 0, &tBody),
                    ::testing::ExitedWithCode(255), "ptStats");
    }
    SINVENTORYBODYRECT tBody{};
    // Record 0 in resolution 0 is a valid row, so only the slot can end the process: -1 lies below
    // the first slot and 10 is one past the last.
    for (const int nSlot : {-1, static_cast<int>(NUM_INVENTORY_BODY_SLOTS)})
    {
        EXPECT_EXIT(DataTablesGetInventoryBodyRect(0, 0, nSlot, &tBody), ::testing::ExitedWithCode(255),
                    "nBodySlot");
    }
}

// The bundled rows: each grid's rectangle is its cells, each body slot's
// rectangle its size, and everything lies inside the panel.
TEST_F(InventoryTableTest, BundledTableLoadsInBothModesAndIsConsistent)
{
    UseBundledData();
    DataTablesSetCompileMode(0);
    DataTablesLoadInventory(nullptr);
    // The translated rows are copied because the free that follows gives up the array they lie in.
    const std::vector<SINVENTORYINITSTATS> vTranslated(sgptInventoryInitStats,
                                                       sgptInventoryInitStats + sgnInventoryInitStats);
    DataTablesFreeInventory();
    DataTablesSetCompileMode(1);
    DataTablesLoadInventory(nullptr);
    ASSERT_EQ(sgnInventoryInitStats, NUM_INVENTORY_ROWS);
    // Whole rows are compared, so the bytes that belong to no column must be equal in both modes
    // too.
    EXPECT_EQ(std::memcmp(vTranslated.data(), sgptInventoryInitStats,
                          sizeof(SINVENTORYINITSTATS) * NUM_INVENTORY_ROWS),
              0);

    for (int nRow = 0; nRow < NUM_INVENTORY_ROWS; ++nRow)
    {
        const SINVENTORYINITSTATS& tRow = sgptInventoryInitStats[nRow];
        const SINVENTORYRECT& tPanel = tRow.tInventory;
        const SINVENTORYGRIDINFO& tGrid = tRow.tGrid;
        EXPECT_GT(tGrid.nGridX, 0) << nRow;
        EXPECT_GT(tGrid.nGridY, 0) << nRow;
        // The right and bottom edges lie one past the last unit, so the difference is the size
        // with nothing added: a grid of 10 boxes, each 29 wide, spans 290.
        EXPECT_EQ(tGrid.nGridRight - tGrid.nGridLeft, tGrid.nGridX * tGrid.nGridBoxWidth) << nRow;
        EXPECT_EQ(tGrid.nGridBottom - tGrid.nGridTop, tGrid.nGridY * tGrid.nGridBoxHeight) << nRow;
        EXPECT_TRUE(tGrid.nGridLeft >= tPanel.nLeft && tGrid.nGridRight <= tPanel.nRight &&
                    tGrid.nGridTop >= tPanel.nTop && tGrid.nGridBottom <= tPanel.nBottom)
            << nRow;
        for (const SINVENTORYBODYRECT& tBody : tRow.tBodyStats)
        {
            EXPECT_EQ(tBody.nRight - tBody.nLeft, tBody.nWidth) << nRow;
            EXPECT_EQ(tBody.nBottom - tBody.nTop, tBody.nHeight) << nRow;
            // A slot with width 0 has equal left and right edges by the check above; it covers
            // nothing, so its place against the panel is not checked.
            if (tBody.nWidth != 0)
            {
                EXPECT_TRUE(tBody.nLeft >= tPanel.nLeft && tBody.nRight <= tPanel.nRight &&
                            tBody.nTop >= tPanel.nTop && tBody.nBottom <= tPanel.nBottom)
                    << nRow;
            }
        }
    }
    // The records that units use have the same grid in both resolutions.
    for (int nRecord = 0; nRecord < NUM_INVENTORY_PAGE_STATS; ++nRecord)
    {
        // Resolution 1 reads the row 16 further on. The cell counts have to agree, while positions
        // and box sizes may differ between the two.
        SINVENTORYGRIDINFO tLow{};
        SINVENTORYGRIDINFO tHigh{};
        DataTablesGetInventoryGrid(nRecord, 0, &tLow);
        DataTablesGetInventoryGrid(nRecord, 1, &tHigh);
        EXPECT_EQ(tLow.nGridX, tHigh.nGridX) << nRecord;
        EXPECT_EQ(tLow.nGridY, tHigh.nGridY) << nRecord;
    }
}

} // namespace
