// Outdoor levels: the act's layout over many seeds, the exit sides of the
// grid corners, placements on levels without interior cells, and whole
// outdoor levels generated and regenerated.
#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/TileSubs.h"

#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgLayout.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTileSub.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

namespace
{

// Acts made through ActDrlg are kept in m_vActs, so a test that frees acts itself must also clear
// that list. An SDRLG pointer handed out here must not be used once its act is freed.
class DrlgOutdoorTest : public katest::DrlgActFixture
{
protected:
    // Passes LEVEL_ID_NONE for the level the act would start in, so a test that needs rooms calls
    // DrlgGenerateLevel itself. The layout alone already gives the levels their tTileRect.
    SDRLG* ActDrlg(uint8_t bAct, uint32_t dwSeed)
    {
        SACT* ptAct = DungeonAllocAct(bAct, dwSeed, 1, nullptr, 0, m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
        m_vActs.push_back(ptAct);
        return DungeonGetActDrlg(ptAct);
    }
    // Copies the rectangles in the order of vLevels, so entry i belongs to vLevels[i] and stays
    // usable after the act is freed. Each id must name a level of the act, since the result of
    // DrlgGetLevel is read unchecked.
    static std::vector<SDRLGRECT> Rects(SDRLG* ptDrlg, const std::vector<LEVELID>& vLevels)
    {
        std::vector<SDRLGRECT> vRects;
        for (const LEVELID eLevelId : vLevels)
        {
            vRects.push_back(DrlgGetLevel(ptDrlg, eLevelId)->tTileRect);
        }
        return vRects;
    }
};

struct SACTLEVELS
{
    uint8_t bAct;
    std::vector<LEVELID> vLevels; // the outdoor levels the layout places
};

// The order within an entry counts: the generation test builds only vLevels[0] of each act, so a
// level put in front changes what that test covers.
const std::vector<SACTLEVELS>& sActLevels()
{
    static const std::vector<SACTLEVELS> s_vActs = {
        {0, {2, 3, 4, 5, 6, 7, 17}}, {1, {41, 42, 43, 44, 45}}, {2, {76, 77, 78, 79, 80, 81, 82, 83}},
        {3, {104, 105, 106}},        {4, {110, 111, 112}},
    };
    return s_vActs;
}

bool sSameRect(const SDRLGRECT& a, const SDRLGRECT& b)
{
    return a.nX == b.nX && a.nY == b.nY && a.nWidth == b.nWidth && a.nHeight == b.nHeight;
}

// Lays out each act of the table twice per seed: the first layout is checked for overlaps and
// links, the second must give the same rectangles and leave the act's seed at the same value.
TEST_F(DrlgOutdoorTest, EveryActLaysOutItsOutdoorLevelsApartAndLinksOnlyTouchingOnes)
{
    for (const SACTLEVELS& rtAct : sActLevels())
    {
        for (uint32_t dwSeed = 1; dwSeed <= 1000; ++dwSeed)
        {
            SCOPED_TRACE(testing::Message() << "act " << int{rtAct.bAct} << " seed " << dwSeed);
            SDRLG* ptDrlg = ActDrlg(rtAct.bAct, dwSeed);
            const std::vector<SDRLGRECT> vRects = Rects(ptDrlg, rtAct.vLevels);
            for (size_t i = 0; i < vRects.size(); ++i)
            {
                // Starting at i + 1 compares each pair once and no level with itself: the 7 levels
                // of act index 0 give 21 pairs.
                for (size_t j = i + 1; j < vRects.size(); ++j)
                {
                    ASSERT_TRUE(DrlgTestRectsApart(&vRects[i], &vRects[j], 0))
                        << rtAct.vLevels[i] << " overlaps " << rtAct.vLevels[j];
                }
                SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, rtAct.vLevels[i]);
                const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
                // OutdoorGetLevel can give null for a level of the table, so this has to come
                // before ptLinkFirst is read.
                if (ptOutdoor == nullptr)
                {
                    continue; // a maze of our data stacked with the outdoor levels
                }
                for (const SDRLGLINK* ptLink = ptOutdoor->ptLinkFirst; ptLink != nullptr;
                     ptLink = ptLink->ptNext)
                {
                    const auto* ptOther = static_cast<const SDRLGLEVEL*>(ptLink->ptOther);
                    EXPECT_TRUE(DrlgTestRectsTouch(&ptLevel->tTileRect, &ptOther->tTileRect, -1));
                    EXPECT_EQ(ptLink->nDir,
                              DrlgGetAdjacentDirection(&ptLevel->tTileRect, &ptOther->tTileRect));
                }
            }
            // Same seed, same rectangles; the act's seed moved only by the
            // draws the layout makes from it.
            SDRLG* ptAgain = ActDrlg(rtAct.bAct, dwSeed);
            const std::vector<SDRLGRECT> vAgain = Rects(ptAgain, rtAct.vLevels);
            for (size_t i = 0; i < vRects.size(); ++i)
            {
                ASSERT_TRUE(sSameRect(vRects[i], vAgain[i]));
            }
            // Equal rectangles alone would not show that one run made more draws than the other;
            // the seed word does.
            EXPECT_EQ(ptDrlg->tSeed.dwLow, ptAgain->tSeed.dwLow);
            // Both acts of this seed go before the next seed, or the loop would hold 2000 acts for
            // each table entry. Clearing the list then drops the dead pointers.
            for (SACT* ptAct : m_vActs)
            {
                DungeonFreeAct(ptAct);
            }
            m_vActs.clear();
        }
    }
}

TEST_F(DrlgOutdoorTest, LevelTwoIsWideOnAnOddSideAndTallOnAnEvenOne)
{
    bool abSeen[2] = {};
    for (uint32_t dwSeed = 1; dwSeed <= 200; ++dwSeed)
    {
        SDRLG* ptDrlg = ActDrlg(0, dwSeed);
        const SDRLGRECT tTwo = DrlgGetLevel(ptDrlg, 2)->tTileRect;
        const SDRLGRECT tThree = DrlgGetLevel(ptDrlg, 3)->tTileRect;
        // Asked from level 3 toward level 2. A negative answer has to stop the test before the
        // parity is taken: -1 & 1 is 1, which would pass for an even layout side.
        const int32_t nSide = DrlgGetAdjacentDirection(&tThree, &tTwo);
        ASSERT_GE(nSide, 0);
        // Layout sides 1 and 3 lie toward -x and +x: directions 0 and 2.
        const bool bOdd = (nSide & 1) == 0;
        // In cells of 8 tiles, 96 by 56 is 12 by 7; an even side only swaps the two.
        EXPECT_EQ(tTwo.nWidth, bOdd ? 96 : 56);
        EXPECT_EQ(tTwo.nHeight, bOdd ? 56 : 96);
        abSeen[bOdd ? 1 : 0] = true;
    }
    // Both shapes must turn up within the 200 seeds, or one branch of the size check would go
    // untested.
    EXPECT_TRUE(abSeen[0] && abSeen[1]);
}

TEST_F(DrlgOutdoorTest, TheLevel104FlagFollowsTheCoinInTheActRecord)
{
    for (uint32_t dwSeed = 1; dwSeed <= 50; ++dwSeed)
    {
        SDRLG* ptDrlg = ActDrlg(3, dwSeed);
        const uint32_t dwFlag = ptDrlg->dwLevel104Flags;
        ASSERT_TRUE(dwFlag == 0x800000 || dwFlag == 0x400000);
        // Level 104's own flags must contain the bit the act drew, whatever other bits are set
        // there.
        EXPECT_NE(OutdoorGetLevel(DrlgGetLevel(ptDrlg, 104))->dwFlags & dwFlag, 0u);
    }
}

TEST_F(DrlgOutdoorTest, AnOutdoorLevelGeneratesCellsThatAreCoveredPresetsOrRoomsAndComesBackTheSame)
{
    for (const SACTLEVELS& rtAct : sActLevels())
    {
        SDRLG* ptDrlg = ActDrlg(rtAct.bAct, 77);
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, rtAct.vLevels[0]);
        DrlgGenerateLevel(ptLevel);
        const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
        ASSERT_GT(ptLevel->nRooms, 0);
        // Copied now, because DrlgFreeLevelData further down drops the rooms of this first pass.
        std::vector<SDRLGRECT> vFirst;
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            vFirst.push_back(ptRoom->tTileRect);
        }
        for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
        {
            for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
            {
                const uint32_t dwCell =
                    static_cast<uint32_t>(DrlgGridGetCell(&ptOutdoor->tCellFlags, nX, nY));
                // A cell is 8 tiles wide and high, and the + 1 steps off its corner to a tile
                // within it: cell 3 is probed 25 tiles from the level's edge.
                const bool bRoom = DrlgFindLevelRoomAtTile(ptLevel, ptLevel->tTileRect.nX + 8 * nX + 1,
                                                           ptLevel->tTileRect.nY + 8 * nY + 1) != nullptr;
                EXPECT_TRUE((dwCell & (OUTDOOR_CELL_COVERED | OUTDOOR_CELL_PRESET)) != 0 || bRoom);
                if ((dwCell & OUTDOOR_CELL_LINE) != 0)
                {
                    EXPECT_EQ(dwCell & OUTDOOR_CELL_COVERED, 0u) << "the border line is not covered";
                }
            }
        }
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            // An assertion that stops the test, since the next line reads ptTiles and needs a
            // built room.
            ASSERT_NE(DrlgEnsureActiveRoom(ptRoom), nullptr);
            EXPECT_GT(ptRoom->ptTiles->nFloors, 0) << "a room with tiles";
        }
        DrlgFreeLevelData(ptDrlg->hPool, ptLevel, 1);
        DrlgGenerateLevel(ptLevel);
        size_t i = 0;
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom, ++i)
        {
            // Stops before vFirst is read past its end if the second pass makes more rooms; the
            // count check after the loop catches fewer.
            ASSERT_LT(i, vFirst.size());
            EXPECT_TRUE(sSameRect(ptRoom->tTileRect, vFirst[i]));
        }
        EXPECT_EQ(i, vFirst.size());
    }
}

// In a grid of 2 by 2 cells every cell is on the border, so the placing functions have nothing to
// choose from: they must return false, leave the cells at 0 and draw nothing from the level's
// seed.
TEST_F(DrlgOutdoorTest, GridCornersBelongToTheirSidesAndSmallLevelsPlaceNothing)
{
    SDRLG* ptDrlg = ActDrlg(0, 5);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, 3);
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
    // The level is laid out but not generated, so its size and its three grids are set up by hand.
    // The 16 by 16 tiles of tRect are the same 2 by 2 cells.
    ptOutdoor->nWidth = 2;
    ptOutdoor->nHeight = 2;
    DrlgGridAlloc(ptDrlg->hPool, &ptOutdoor->tCellFlags, 2, 2);
    DrlgGridAlloc(ptDrlg->hPool, &ptOutdoor->tRoomFlags, 2, 2);
    DrlgGridAlloc(ptDrlg->hPool, &ptOutdoor->tPresets, 2, 2);
    const SSEED tSeed = ptLevel->tSeed;
    const SDRLGRECT tRect{0, 0, 16, 16};
    EXPECT_FALSE(OutdoorPlacePresetRandom(ptLevel, 0, 0, 0, 0));
    EXPECT_FALSE(OutdoorPlacePresetFar(ptLevel, &tRect, 0, 0, 0, 0));
    OutdoorPlaceSpecialPoint(ptLevel);
    EXPECT_EQ(ptLevel->tSeed.dwLow, tSeed.dwLow) << "no interior, no draw";
    for (int32_t nY = 0; nY < 2; ++nY)
    {
        for (int32_t nX = 0; nX < 2; ++nX)
        {
            EXPECT_EQ(DrlgGridGetCell(&ptOutdoor->tCellFlags, nX, nY), 0);
        }
    }
    DrlgFreeOutdoorLevel(ptLevel, 1);
}

// An answer of 0 means no preset: for a step that moves on both axes, for a style outside the
// table, and for a corner between two steps of zero length.
TEST_F(DrlgOutdoorTest, BorderTablesAnswerByStepAndStyle)
{
    EXPECT_EQ(OutdoorGetEdgePreset(-1, 0, 1), 4);
    EXPECT_EQ(OutdoorGetEdgePreset(0, 1, 2), 367);
    EXPECT_EQ(OutdoorGetEdgePreset(1, 1, 2), 0) << "not a segment step";
    EXPECT_EQ(OutdoorGetEdgePreset(1, 0, 6), 0) << "no such style";
    // X -4 (wide, -x), Y -4 (wide, -x again): row 0.
    EXPECT_EQ(OutdoorGetCornerPreset(-2, 0, -2, 0, 1), 4);
    // X 2 (wide +y), Y 4 (wide +x): row 10.
    EXPECT_EQ(OutdoorGetCornerPreset(0, 2, 2, 0, 3), 809);
    EXPECT_EQ(OutdoorGetCornerPreset(0, 0, 0, 0, 3), 0);
}

// A validator that turns down the first choice of row 1 once.
int32_t sgnRejected = -1;
// Keeps the first choice seen for row 1 in sgnRejected and turns it down; row 0 and later choices
// pass. The -1 must be restored before each solve, or the next one would have nothing turned down.
BOOL sRejectFirstChoice(SLAYOUTSTATE* ptState, int32_t nRow)
{
    if (nRow == 1 && sgnRejected < 0)
    {
        sgnRejected = DrlgLayoutGetRowChoice(ptState, nRow);
        return 0;
    }
    return 1;
}
// Lets row 0 stand and refuses row 1 whatever it tries, so the solver runs out of choices and has
// to give up.
BOOL sRejectAll(SLAYOUTSTATE* /*ptState*/, int32_t nRow)
{
    return nRow == 0;
}
int32_t sgnAccepted = -1;
void sNoteChoice(SLAYOUTSTATE* ptState, int32_t nRow, SDRLGLEVEL* /*ptDrlgLevel*/)
{
    if (nRow == 1)
    {
        sgnAccepted = DrlgLayoutGetRowChoice(ptState, nRow);
    }
}

TEST_F(DrlgOutdoorTest, ARejectedChoiceIsRedrawnAndAnUnsolvableTableEndsReported)
{
    // Row 0 fixes level 103 and row 1 puts level 104 at a side. The solver is given no row count,
    // so the empty last entry ends the table.
    const SLAYOUTRULE atTable[] = {{LAYOUTSTEP_FIXED, 103, -1, -1}, {LAYOUTSTEP_SIDE, 104, 0, -1}, {}};
    for (uint32_t dwSeed = 1; dwSeed <= 20; ++dwSeed)
    {
        SDRLG* ptDrlg = ActDrlg(3, dwSeed);
        sgnRejected = -1;
        sgnAccepted = -1;
        ASSERT_TRUE(DrlgLayoutSolve(ptDrlg, atTable, sRejectFirstChoice, sNoteChoice));
        ASSERT_GE(sgnRejected, 0);
        // The four sides wrap around: after a rejected 3 comes 0.
        EXPECT_EQ(sgnAccepted, (sgnRejected + 1) % 4) << "the next side after the rejected one";
    }
    SDRLG* ptDrlg = ActDrlg(3, 5);
    const SDRLGRECT tBefore = DrlgGetLevel(ptDrlg, 104)->tTileRect;
    katest::LogCapture tLog;
    EXPECT_FALSE(DrlgLayoutSolve(ptDrlg, atTable, sRejectAll, nullptr));
    EXPECT_EQ(tLog.Count("Outdoor layout of act 3 found no place for level 104"), 1U);
    EXPECT_TRUE(sSameRect(DrlgGetLevel(ptDrlg, 104)->tTileRect, tBefore)) << "nothing is written";
}

TEST_F(DrlgOutdoorTest, PresetsCoverTheWholeCellsOfTheirSizeCutAtTheGrid)
{
    SDRLG* ptDrlg = ActDrlg(0, 9);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, 2);
    DrlgGenerateLevel(ptLevel);
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
    katest::ScopedRow<SPRESETDEF> tRow(const_cast<SPRESETDEF*>(PresetFindDef(16)));
    tRow->nSizeX = 20; // 2.5 cells: two whole cells
    tRow->nSizeY = 12; // 1.5 cells: one
    // Generation has placed presets of its own, so the cells are cleared first; otherwise their
    // bits would count as part of the new footprint.
    for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
        {
            DrlgGridCellOp(&ptOutdoor->tCellFlags, nX, nY, 0, DRLGGRIDOP_SET);
        }
    }
    OutdoorPlacePreset(ptLevel, 3, 4, 16, 0, 0);
    for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
        {
            // 20 / 8 and 12 / 8 in whole numbers give 2 by 1 cells, so placing at 3, 4 marks only
            // 3, 4 and 4, 4.
            const bool bInside = (nX == 3 || nX == 4) && nY == 4;
            EXPECT_EQ((DrlgGridGetCell(&ptOutdoor->tCellFlags, nX, nY) & OUTDOOR_CELL_PRESET) != 0, bInside)
                << nX << "," << nY;
        }
    }
    EXPECT_EQ(OutdoorGetCellPreset(ptLevel, 3, 4), 16);
    // At the far corner the footprint is cut: nothing is written past it.
    const int32_t nLast = ptOutdoor->nWidth - 1;
    OutdoorPlacePreset(ptLevel, nLast, ptOutdoor->nHeight - 1, 16, 0, 0);
    EXPECT_EQ(OutdoorGetCellPreset(ptLevel, nLast, ptOutdoor->nHeight - 1), 16);
    // The second column of the 2 by 1 footprint would be nWidth, one past the last. Placing cuts
    // it off, while the fit test refuses it.
    EXPECT_FALSE(OutdoorPresetFits(ptLevel, nLast, 0, 16, 0, 0)) << "a footprint past the grid never fits";
}

TEST_F(DrlgOutdoorTest, ARoomMaskSetsARowAlwaysAtProb100AndNeverAt0)
{
    SDRLG* ptDrlg = ActDrlg(0, 3);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, 2);
    DrlgGenerateLevel(ptLevel);
    constexpr int32_t kShoreKind = 6; // the room rows of act index 0
    int32_t nRows = 0;
    STILESUB* ptFirst = TileSubGetKindRows(kShoreKind, &nRows);
    ASSERT_EQ(nRows, 2);
    katest::ScopedRow<STILESUB> tRow0(ptFirst);
    katest::ScopedRow<STILESUB> tRow1(ptFirst + 1);
    // The first row answers with bit 1 and the second with bit 2, so both together give 3.
    // Probabilities of 0 and 100 take chance out, and each room must give the exact mask.
    for (const auto& [nProb0, nProb1, dwExpected] :
         {std::tuple{100, 100, 3u}, std::tuple{0, 0, 0u}, std::tuple{100, 0, 1u}, std::tuple{0, 100, 2u}})
    {
        tRow0->nProb[2] = nProb0;
        tRow1->nProb[2] = nProb1;
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            EXPECT_EQ(TileSubRollRoomMask(ptRoom, kShoreKind, 2), dwExpected);
        }
    }
    EXPECT_EQ(TileSubRollRoomMask(ptLevel->ptRoomFirst, -1, 2), 0u);
    EXPECT_EQ(TileSubRollRoomMask(ptLevel->ptRoomFirst, kShoreKind, -1), 0u);
}

TEST_F(DrlgOutdoorTest, TwoThreadsLayOutAct3AndMakeOneSubstitutionRowAtOnce)
{
    int32_t nRows = 0;
    STILESUB* ptRow = TileSubGetKindRows(5, &nRows);
    ASSERT_GT(nRows, 0);
    struct SRESULT
    {
        uint32_t dwFlag = 0;
        std::vector<SDRLGRECT> vRects;
        STILESUBGRIDS* ptGrids = nullptr;
    };
    SRESULT atResults[2];
    // Each thread works in a pool and an act of its own and writes only the SRESULT it was given,
    // so the results need no lock.
    auto fnWork = [&](SRESULT* ptResult)
    {
        const HPALUPOOL hPool = PaluCreatePool("OutdoorThread");
        SACT* ptAct = DungeonAllocAct(3, 4242, 1, nullptr, 0, hPool, LEVEL_ID_NONE, nullptr, nullptr);
        SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
        ptResult->ptGrids = TileSubLoadFile(hPool, ptRow);
        ptResult->dwFlag = ptDrlg->dwLevel104Flags;
        // Holds copies, which outlive the act and the pool freed at the end of this function.
        ptResult->vRects = Rects(ptDrlg, {103, 104, 105, 106, 108});
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, 105);
        DrlgGenerateLevel(ptLevel);
        DungeonFreeAct(ptAct);
        PaluFreePool(hPool);
    };
    std::thread tFirst(fnWork, &atResults[0]);
    std::thread tSecond(fnWork, &atResults[1]);
    // Both threads must have ended before atResults is read; joining also makes their writes
    // visible here.
    tFirst.join();
    tSecond.join();
    ASSERT_NE(atResults[0].ptGrids, nullptr);
    EXPECT_EQ(atResults[0].ptGrids, atResults[1].ptGrids) << "the row is made once";
    EXPECT_EQ(atResults[0].dwFlag, atResults[1].dwFlag);
    ASSERT_EQ(atResults[0].vRects.size(), atResults[1].vRects.size());
    for (size_t i = 0; i < atResults[0].vRects.size(); ++i)
    {
        EXPECT_TRUE(sSameRect(atResults[0].vRects[i], atResults[1].vRects[i]));
    }
}

} // namespace
