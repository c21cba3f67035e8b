// The belts table: row b + 7r for kind b at resolution r, what the two
// readers copy, the row-count check, and the bundled rows.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "KaCommon/DATATBLS/Belts.h"
#include "support/TableFolder.h"

namespace
{

// Row r: numboxes r, and slot s of row r holds r * 1000 + s * 10 + (0..3)
// in left, right, top, bottom.
std::string sBeltTable(int nRows)
{
    std::string sText = "name\tnumboxes";
    // The header numbers boxes from 1 but the values count slots from 0, so column box1left holds
    // slot 0 and box16bottom holds slot 15.
    for (int nBox = 1; nBox <= NUM_BELT_BOXES; ++nBox)
    {
        // The edge names must keep this order, because the data loop below writes edges 0 to 3 by
        // position: left 0, right 1, top 2, bottom 3.
        for (const char* szEdge : {"left", "right", "top", "bottom"})
        {
            sText += "\tbox" + std::to_string(nBox) + szEdge;
        }
    }
    sText += "\n";
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        sText += "row" + std::to_string(nRow) + "\t" + std::to_string(nRow);
        for (int nBox = 0; nBox < NUM_BELT_BOXES; ++nBox)
        {
            for (int nEdge = 0; nEdge < 4; ++nEdge)
            {
                sText += "\t" + std::to_string(nRow * 1000 + nBox * 10 + nEdge);
            }
        }
        sText += "\n";
    }
    return sText;
}

class BeltsTest : public katest::TableFolderTest
{
protected:
    // Some tests end with compile mode still at 0, so the mode is put back to 1 here for whatever
    // test runs next.
    void TearDown() override
    {
        DataTablesFreeBelts();
        DataTablesSetCompileMode(1);
    }

    // The load in mode 0 translates the text table. Its rows are freed, so the rows a test sees
    // come from the second load, which reads the compiled file.
    static void LoadCompiledThenNormal()
    {
        DataTablesSetCompileMode(0);
        DataTablesLoadBelts(nullptr);
        DataTablesFreeBelts();
        DataTablesSetCompileMode(1);
        DataTablesLoadBelts(nullptr);
    }
};

TEST_F(BeltsTest, ReadersCopyRowKindPlusSevenTimesResolution)
{
    WriteTable("belts", sBeltTable(14));
    LoadCompiledThenNormal();
    // Kind 3 at resolution 1 must read row 3 + 7 = 10. A table that interleaved the resolutions
    // would give row 3 * 2 + 1 = 7 instead, so the cases tell the two layouts apart.
    const struct
    {
        int nKind;
        int nResolution;
        int nRow;
    } kCases[] = {{0, 0, 0}, {3, 1, 10}, {6, 0, 6}, {6, 1, 13}, {2, 1, 9}};
    for (const auto& tCase : kCases)
    {
        SBELTINITSTATS tRow{};
        DataTablesGetBeltData(tCase.nKind, tCase.nResolution, &tRow);
        EXPECT_EQ(tRow.nNumBoxes, tCase.nRow);
        EXPECT_EQ(tRow.ptBoxStats[15].nBottom, tCase.nRow * 1000 + 153);

        SBELTBOX tBox{};
        // The box reader also returns the bottom edge of the slot it copies: for row 10, slot 0
        // gives 10003 and slot 7 gives 10073.
        EXPECT_EQ(DataTablesGetBeltBox(tCase.nKind, tCase.nResolution, &tBox, 0), tCase.nRow * 1000 + 3);
        EXPECT_EQ(tBox.nLeft, tCase.nRow * 1000);
        EXPECT_EQ(tBox.nRight, tCase.nRow * 1000 + 1);
        EXPECT_EQ(tBox.nTop, tCase.nRow * 1000 + 2);
        EXPECT_EQ(DataTablesGetBeltBox(tCase.nKind, tCase.nResolution, &tBox, 7), tCase.nRow * 1000 + 73);
    }
}

// The check halves the row count as an integer: 15 / 2 is 7 and passes with a spare row, while 16
// / 2 is 8 and 13 / 2 is 6, and both are refused.
TEST_F(BeltsTest, RowCountHalvedMustBeSeven)
{
    WriteTable("belts", sBeltTable(15));
    LoadCompiledThenNormal();
    EXPECT_EQ(DataTablesGetBeltBoxCount(6), 6);
    DataTablesFreeBelts();
    // Refused naming the first row missing or the last one too many.
    const std::pair<int, const char*> atCases[] = {
        {16, "Table 'belts' row 15: the table has 16 rows; 7 belt kinds in 2 resolutions need 14"},
        {13, "Table 'belts' row 13: the table has 13 rows"},
        {0, "Table 'belts' row 0: the table has 0 rows"},
    };
    for (const auto& [nRows, szRefusal] : atCases)
    {
        WriteTable("belts", sBeltTable(nRows));
        DataTablesSetCompileMode(0);
        // The load runs in a child process that must exit with 255, so the parent keeps running
        // and can try the next row count.
        EXPECT_EXIT(DataTablesLoadBelts(nullptr), ::testing::ExitedWithCode(255), szRefusal) << nRows;
    }
}

TEST_F(BeltsTest, ReadersRefuseMissingTablesAndRowsOutsideTheRanges)
{
    SBELTINITSTATS tRow{};
    SBELTBOX tBox{};
    EXPECT_EXIT(DataTablesGetBeltData(0, 0, &tRow), ::testing::ExitedWithCode(255), "sgptBeltInitStats");
    EXPECT_EQ(DataTablesGetBeltBoxCount(2), 0);
    WriteTable("belts", sBeltTable(14));
    LoadCompiledThenNormal();
    // Kind 7 at resolution 0 would add up to row 7, which exists as kind 0 at resolution 1. The
    // kind must therefore be checked by itself, not just the sum.
    EXPECT_EXIT(DataTablesGetBeltData(7, 0, &tRow), ::testing::ExitedWithCode(255),
                "sgptBeltInitStats \\+ nIndex");
    EXPECT_EXIT(DataTablesGetBeltData(0, 2, &tRow), ::testing::ExitedWithCode(255),
                "sgptBeltInitStats \\+ nIndex");
    EXPECT_EXIT(DataTablesGetBeltBox(0, 0, &tBox, 16), ::testing::ExitedWithCode(255), "nBox");
    EXPECT_EXIT(DataTablesGetBeltBox(0, 0, nullptr, 0), ::testing::ExitedWithCode(255), "ptBoxStats");
    EXPECT_EQ(DataTablesGetBeltBoxCount(7), 0);
    EXPECT_EQ(DataTablesGetBeltBoxCount(-1), 0);
}

TEST_F(BeltsTest, BundledBeltsGiveFourSlotsWithoutABeltAndSlotsGrowUpward)
{
    UseBundledData();
    LoadCompiledThenNormal();
    const int kSlots[NUM_BELT_STATS] = {12, 8, 4, 8, 12, 16, 16};
    for (int nKind = 0; nKind < NUM_BELT_STATS; ++nKind)
    {
        EXPECT_EQ(DataTablesGetBeltBoxCount(nKind), kSlots[nKind]) << nKind;
        for (int nResolution = 0; nResolution < NUM_GAME_RESOLUTIONS; ++nResolution)
        {
            SBELTBOX tFirst{};
            SBELTBOX tAbove{};
            DataTablesGetBeltBox(nKind, nResolution, &tFirst, 0);
            // Slot 4 is read for every kind, since slots up to 15 are in range. For a kind with 4
            // slots the result is simply not compared.
            DataTablesGetBeltBox(nKind, nResolution, &tAbove, 4);
            EXPECT_LT(tFirst.nLeft, tFirst.nRight);
            EXPECT_LT(tFirst.nTop, tFirst.nBottom);
            if (kSlots[nKind] > 4)
            {
                EXPECT_LT(tAbove.nBottom, tFirst.nTop) << nKind; // slot 4 lies above slot 0
            }
        }
    }
}

} // namespace
