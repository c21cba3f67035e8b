// Cell grids: the six cell operations, pool grids, caller storage and views,
// fills, borders, edges, thick lines and point lists, and the reads and writes
// outside a grid that are reported and never done.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgVer.h"
#include "support/PoolLeak.h"
#include "support/TestSupport.h"

namespace
{

// Checks grid operations by drawing small shapes and comparing the whole grid, rendered as text,
// with an expected picture. Each test takes a grid from the fixture's pool or lays one over an
// array of its own, runs the operations, reads the cells back and returns the pool grids before it
// ends. The border and edge tests draw with value 1 and XOR, so a cell visited twice would show as
// 0. Views are checked through the array under them, where a write beside the view would be seen.
class DrlgGridTest : public ::testing::Test
{
protected:
    // The grid's cells row by row, one character a cell: '.' for 0, else the
    // cell's value as a digit.
    static std::string Picture(const SDRLGGRID& tGrid)
    {
        std::string sPicture;
        for (int32_t nY = 0; nY < tGrid.nHeight; ++nY)
        {
            for (int32_t nX = 0; nX < tGrid.nWidth; ++nX)
            {
                const int32_t nCell = DrlgGridGetCell(&tGrid, nX, nY);
                // Holds for cell values up to 9 only: 10 would print as ':'. The tests that use
                // the picture stay at 3 or below.
                sPicture += nCell == 0 ? '.' : static_cast<char>('0' + nCell);
            }
            // The slash ends a row, so grids with the same cells but another shape differ: 2 x 2
            // gives "11/11/", 4 x 1 gives "1111/".
            sPicture += '/';
        }
        return sPicture;
    }

    // Puts the edge's start and end vertices at (x0, y0) and (x1, y1).
    static void PlaceEdge(SDRLGVERTEX* ptStart, SDRLGVERTEX* ptEnd, const std::array<int32_t, 4>& anLine)
    {
        ptStart->nX = anLine[0];
        ptStart->nY = anLine[1];
        ptEnd->nX = anLine[2];
        ptEnd->nY = anLine[3];
    }

    // Must stay above the handle: members are initialised in the order of their declaration, and
    // the handle is taken from the finished pool.
    katest::TestPool m_tPool{"DrlgGridTest"};
    HPALUPOOL m_hPool = m_tPool.Get();
};

TEST_F(DrlgGridTest, EachOperationChangesTheCellItsOwnWay)
{
    struct SCase
    {
        int32_t eOp;
        int32_t nBefore;
        int32_t nValue;
        int32_t nAfter;
    };
    // SETIFZERO needs two rows, one for an empty cell and one for a filled cell that must keep its
    // value. CLEAR takes the value's bits away: 0x0FF without 0x00F leaves 0x0F0. The last row
    // clears the sign bit of a negative cell and must leave 1, so that bit is handled like the
    // others.
    const SCase atCases[] = {
        {DRLGGRIDOP_OR, 0x0F0, 0x00F, 0x0FF},        {DRLGGRIDOP_AND, 0x0F0, 0x030, 0x030},
        {DRLGGRIDOP_XOR, 0x0F0, 0x0FF, 0x00F},       {DRLGGRIDOP_SET, 0x0F0, 0x123, 0x123},
        {DRLGGRIDOP_SETIFZERO, 0x000, 0x123, 0x123}, {DRLGGRIDOP_SETIFZERO, 0x0F0, 0x123, 0x0F0},
        {DRLGGRIDOP_CLEAR, 0x0FF, 0x00F, 0x0F0},     {DRLGGRIDOP_CLEAR, INT32_MIN + 1, INT32_MIN, 0x1},
    };
    SDRLGGRID tGrid{};
    DrlgGridAlloc(m_hPool, &tGrid, 3, 2);
    // One grid serves all the cases; writing nBefore through the pointer first keeps a case from
    // seeing the result of the one before.
    for (const SCase& tCase : atCases)
    {
        *DrlgGridGetCellPtr(&tGrid, 2, 1) = tCase.nBefore;
        DrlgGridCellOp(&tGrid, 2, 1, tCase.nValue, tCase.eOp);
        EXPECT_EQ(DrlgGridGetCell(&tGrid, 2, 1), tCase.nAfter) << "op " << tCase.eOp;
        EXPECT_EQ(DrlgGridGetCell(&tGrid, 1, 1), 0U) << "only that cell";
    }
    DrlgGridFree(m_hPool, &tGrid);
    EXPECT_EQ(tGrid.pnCells, nullptr);
    EXPECT_EQ(tGrid.pnRowOffsets, nullptr);
}

TEST_F(DrlgGridTest, APoolGridIsOneZeroedBlockOfRowOffsetsAndCells)
{
    SDRLGGRID tGrid{};
    DrlgGridAlloc(m_hPool, &tGrid, 4, 3);
    EXPECT_TRUE(m_tPool.Holds(1));
    // Three rows, each with one row offset and four cells: 15 values of 4 bytes, 60 bytes.
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), 3U * 5U * sizeof(int32_t));
    EXPECT_TRUE(DrlgGridIsValid(&tGrid));
    EXPECT_FALSE(tGrid.bView);
    for (int32_t nY = 0; nY < 3; ++nY)
    {
        // Offsets count cells, not bytes: 0, 4 and 8 for rows of four.
        EXPECT_EQ(tGrid.pnRowOffsets[nY], nY * 4);
    }
    EXPECT_EQ(Picture(tGrid), "..../..../..../");
    DrlgGridFillOp(&tGrid, 1, DRLGGRIDOP_SET);
    EXPECT_EQ(Picture(tGrid), "1111/1111/1111/");
    DrlgGridFree(m_hPool, &tGrid);
    EXPECT_FALSE(DrlgGridIsValid(&tGrid));
    EXPECT_FALSE(DrlgGridIsValid(nullptr));
}

TEST_F(DrlgGridTest, AViewWritesIntoItsArrayAndCallerStorageIsZeroed)
{
    // Six cells wide and four high. The view starts at (2, 1), so its cell (x, y) is array cell (1
    // + y) * 6 + 2 + x; its last cell (2, 1) is number 16.
    std::array<int32_t, 6 * 4> anArray{};
    const SDRLGRECT tRect{2, 1, 3, 2};
    SDRLGGRID tView{};
    DrlgGridAllocView(m_hPool, &tView, anArray.data(), &tRect, 6);
    EXPECT_TRUE(tView.bView);
    EXPECT_EQ(tView.nWidth, 3);
    EXPECT_EQ(tView.nHeight, 2);
    // With only two rows the whole view is border, so all six cells become 1; the XOR with 2 then
    // makes the corner 3.
    DrlgGridBorderOp(&tView, 1, DRLGGRIDOP_OR);
    DrlgGridCellOp(&tView, 0, 0, 2, DRLGGRIDOP_XOR);
    EXPECT_EQ(anArray[1 * 6 + 2], 3U);
    EXPECT_EQ(anArray[2 * 6 + 4], 1U);
    EXPECT_EQ(anArray[1 * 6 + 1], 0U) << "left of the view";
    EXPECT_EQ(anArray[3 * 6 + 2], 0U) << "below the view";
    DrlgGridFree(m_hPool, &tView);
    EXPECT_EQ(anArray[1 * 6 + 2], 3U) << "freeing a view leaves the cells";

    // One offset for each of the view's two rows. This storage is the caller's, so the grid is
    // detached with a clear and no pool takes part.
    std::array<int32_t, 2> anOffsets{};
    SDRLGGRID tInView{};
    DrlgGridInitView(&tInView, anArray.data(), &tRect, 6, anOffsets.data());
    EXPECT_EQ(DrlgGridGetCell(&tInView, 2, 1), 1U);
    DrlgGridClear(&tInView);
    EXPECT_EQ(tInView.pnCells, nullptr);

    std::array<int32_t, 6> anCells{};
    // Filled with 7 first, so the empty picture below can only come from the init call zeroing the
    // cells.
    anCells.fill(7);
    SDRLGGRID tBuffer{};
    DrlgGridInitWithBuffer(&tBuffer, 3, 2, anCells.data(), anOffsets.data());
    EXPECT_EQ(Picture(tBuffer), ".../.../");
    // The offsets array served the view before; row 1 must now start at 3, the buffer's width.
    EXPECT_EQ(anOffsets[1], 3);
}

TEST_F(DrlgGridTest, BordersAreTheFirstAndLastRowsAndColumnsEachCellOnce)
{
    // The first size has an inside that must stay empty. In the single column and the single row,
    // the first and last line are the same one, where a plain walk over four sides would do cells
    // twice.
    const std::pair<std::array<int32_t, 2>, std::string> atCases[] = {
        {{4, 3}, "1111/1..1/1111/"},
        {{1, 3}, "1/1/1/"},
        {{3, 1}, "111/"},
        {{2, 2}, "11/11/"},
    };
    for (const auto& [anSize, sPicture] : atCases)
    {
        SDRLGGRID tGrid{};
        DrlgGridAlloc(m_hPool, &tGrid, anSize[0], anSize[1]);
        DrlgGridBorderOp(&tGrid, 1, DRLGGRIDOP_XOR); // a cell done twice would read 0
        EXPECT_EQ(Picture(tGrid), sPicture);
        DrlgGridFree(m_hPool, &tGrid);
    }
}

TEST_F(DrlgGridTest, AnEdgeLineTakesItsStartTheCellsBetweenAndItsEndOnlyWhenAsked)
{
    SDRLGVERTEX tEnd{};
    SDRLGVERTEX tStart{};
    // The line operation is given only the start vertex and finds the edge's end through this
    // link.
    tStart.ptNext = &tEnd;
    tEnd.ptNext = &tStart;
    struct SCase
    {
        std::array<int32_t, 4> anLine; // start x, y, end x, y
        BOOL bLast;
        const char* szPicture;
    };
    // From (0, 1) to (3, 1) the edge covers x 0 to 2, and x 3 only with bLast set. Where start and
    // end are the same cell it is drawn either way, as the start.
    const SCase atCases[] = {
        {{0, 1, 3, 1}, 0, "..../111./"}, {{0, 1, 3, 1}, 1, "..../1111/"}, {{3, 0, 3, 1}, 1, "...1/...1/"},
        {{2, 1, 2, 0}, 0, "..../..1./"}, {{1, 1, 1, 1}, 0, "..../.1../"}, // one cell: once
        {{1, 1, 1, 1}, 1, "..../.1../"},
    };
    for (const SCase& tCase : atCases)
    {
        SDRLGGRID tGrid{};
        DrlgGridAlloc(m_hPool, &tGrid, 4, 2);
        PlaceEdge(&tStart, &tEnd, tCase.anLine);
        DrlgGridLineOp(&tGrid, &tStart, 1, DRLGGRIDOP_XOR, tCase.bLast);
        EXPECT_EQ(Picture(tGrid), tCase.szPicture) << tCase.anLine[0] << "," << tCase.anLine[1];
        DrlgGridFree(m_hPool, &tGrid);
    }
}

TEST_F(DrlgGridTest, AThickLineRunsAcrossItsLongerAxisAndStaysInTheRect)
{
    SDRLGVERTEX tEnd{};
    SDRLGVERTEX tStart{};
    tStart.ptNext = &tEnd;
    struct SCase
    {
        std::array<int32_t, 4> anLine;
        int32_t nWidth;
        SDRLGRECT tRect;
        const char* szPicture;
    };
    // In the first case the band covers columns 0 and 1 on rows 0 to 2, then columns 1 and 2 on
    // rows 3 and 4. In the third the line goes on to x = 4, but the rect ends before column 3.
    const SCase atCases[] = {
        // Steep: runs along x; x moves only when the accumulator passes |dy|.
        {{0, 0, 2, 4}, 2, {0, 0, 5, 5}, "11.../11.../11.../.11../.11../"},
        // Flat: runs along y.
        {{0, 0, 4, 1}, 2, {0, 0, 5, 5}, "11111/11111/...../...../...../"},
        // Clipped by a rect smaller than the grid.
        {{0, 0, 4, 0}, 3, {0, 0, 3, 2}, "111../111../...../...../...../"},
        // Toward lower coordinates.
        {{4, 4, 4, 2}, 1, {0, 0, 5, 5}, "...../...../....1/....1/....1/"},
    };
    for (const SCase& tCase : atCases)
    {
        SDRLGGRID tGrid{};
        DrlgGridAlloc(m_hPool, &tGrid, 5, 5);
        PlaceEdge(&tStart, &tEnd, tCase.anLine);
        DrlgGridThickLineOp(&tGrid, &tStart, &tCase.tRect, 1, DRLGGRIDOP_SET, tCase.nWidth);
        EXPECT_EQ(Picture(tGrid), tCase.szPicture) << tCase.anLine[2] << "," << tCase.anLine[3];
        DrlgGridFree(m_hPool, &tGrid);
    }
}

TEST_F(DrlgGridTest, APointListOrsItsPointsInsideTheGridAndARingIsWalkedOnce)
{
    std::array<SDRLGVERTEX, 4> atPoints{};
    // The grid is 3 x 2, so the last two points lie outside it. Without a bounds check (5, 1)
    // would land on cell 1 * 3 + 5 = 8 of a grid of six.
    const std::array<std::array<int32_t, 2>, 4> anAt = {{{0, 0}, {2, 1}, {5, 1}, {-1, 0}}};
    for (size_t nPoint = 0; nPoint < atPoints.size(); ++nPoint)
    {
        atPoints[nPoint].nX = anAt[nPoint][0];
        atPoints[nPoint].nY = anAt[nPoint][1];
        atPoints[nPoint].ptNext = nPoint + 1 < atPoints.size() ? &atPoints[nPoint + 1] : nullptr;
    }
    SDRLGGRID tGrid{};
    DrlgGridAlloc(m_hPool, &tGrid, 3, 2);
    DrlgGridPointListOp(&tGrid, atPoints.data(), 1);
    EXPECT_EQ(Picture(tGrid), "1../..1/");
    atPoints[3].ptNext = atPoints.data(); // now a ring
    // With no null at the end, the walk has to stop on meeting its first point again. The new
    // value 2 over the earlier 1 gives 3.
    DrlgGridPointListOp(&tGrid, atPoints.data(), 2);
    EXPECT_EQ(Picture(tGrid), "3../..3/");
    DrlgGridFree(m_hPool, &tGrid);
}

TEST_F(DrlgGridTest, CellsOutsideTheGridAreReportedAndNeverTouched)
{
    katest::LogCapture tLog;
    std::array<int32_t, 4 * 3> anArray{};
    const SDRLGRECT tRect{1, 1, 2, 1};
    std::array<int32_t, 1> anOffsets{};
    SDRLGGRID tView{};
    // The view is two cells, numbers 5 and 6 of the array. Most of the outside points still fall
    // inside the array, (-1, 0) on cell 4 for one, so a stray write would show there.
    DrlgGridInitView(&tView, anArray.data(), &tRect, 4, anOffsets.data());
    const std::array<std::array<int32_t, 2>, 5> anOutside = {{{-1, 0}, {2, 0}, {0, 1}, {0, -1}, {100, 100}}};
    for (const auto& anAt : anOutside)
    {
        EXPECT_FALSE(DrlgGridContains(&tView, anAt[0], anAt[1]));
        EXPECT_EQ(DrlgGridGetCell(&tView, anAt[0], anAt[1]), 0U);
        EXPECT_EQ(DrlgGridGetCellPtr(&tView, anAt[0], anAt[1]), nullptr);
        DrlgGridCellOp(&tView, anAt[0], anAt[1], 1, DRLGGRIDOP_SET);
    }
    // The cell is valid here, so the operation number alone is at fault: one just past the last,
    // one below the first.
    DrlgGridCellOp(&tView, 0, 0, 1, DRLGGRIDOP_COUNT);
    DrlgGridCellOp(&tView, 0, 0, 1, -1);
    for (const int32_t nCell : anArray)
    {
        EXPECT_EQ(nCell, 0);
    }
    // Five points times three reporting calls: the read, the pointer and the operation. The plain
    // containment test adds no report.
    EXPECT_EQ(tLog.Count("DrlgGridContains(ptGrid, nX, nY)"), 15U);
    EXPECT_EQ(tLog.Count("eOp < DRLGGRIDOP_COUNT"), 2U);

    SDRLGGRID tNegative{};
    DrlgGridAlloc(m_hPool, &tNegative, -3, 2);
    EXPECT_EQ(tNegative.nWidth, 0);
    // One report, for the width alone; the height of 2 is accepted. The fill and the free must
    // then cope with a grid of no width.
    EXPECT_EQ(tLog.Count("nSize >= 0"), 1U);
    DrlgGridFillOp(&tNegative, 1, DRLGGRIDOP_SET);
    DrlgGridFree(m_hPool, &tNegative);
}

} // namespace
