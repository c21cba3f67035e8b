// The outdoor levels of act indexes 1 (desert) and 2 (jungle): their set
// pieces, the jungle's block plan, data that does not fit, and every level
// over many act seeds: quiet, walkable between its exits, the same when made
// again, and the pool left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace DrlgDesertJungleTestLocal
{

namespace
{

// A subtile is closed to the player when its collision has one or more of these bits.
constexpr uint32_t kPlayerBlock = 0x1C09;

// One occupied cell of a level: its position in the outdoor grid, counted in cells and not tiles,
// the preset placed there and the index of the file chosen for it.
struct SPLACED
{
    int32_t nX;
    int32_t nY;
    int32_t nPreset;
    int32_t nFile;
};

// The presets placed on a level's cells, row by row.
std::vector<SPLACED> sPlaced(SDRLGLEVEL* ptLevel)
{
    std::vector<SPLACED> vPlaced;
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
    for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
        {
            const int32_t nPreset = OutdoorGetCellPreset(ptLevel, nX, nY);
            // Preset 0 marks an empty cell.
            if (nPreset != 0)
            {
                // The file index is packed into the cell's flags. The value is made unsigned first
                // so that the right shift brings in zeros.
                const auto dwCell = static_cast<uint32_t>(DrlgGridGetCell(&ptOutdoor->tCellFlags, nX, nY));
                vPlaced.push_back(
                    {nX, nY, nPreset,
                     static_cast<int32_t>((dwCell & OUTDOOR_CELL_FILE) >> OUTDOOR_CELL_FILE_SHIFT)});
            }
        }
    }
    return vPlaced;
}

// Rooms with their presets and files, and the cell grids: what a level made
// again must repeat.
std::vector<int64_t> sFingerprint(SDRLGLEVEL* ptLevel)
{
    // Rooms are taken in list order, so the same rooms linked in another order also count as a
    // difference. Each room adds five values and each placed preset four.
    std::vector<int64_t> vPrint;
    for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        const SDRLGRECT& tRect = ptRoom->tTileRect;
        vPrint.insert(vPrint.end(), {tRect.nX, tRect.nY, tRect.nWidth, tRect.nHeight, ptRoom->dwFlags});
    }
    for (const SPLACED& tPlaced : sPlaced(ptLevel))
    {
        vPrint.insert(vPrint.end(), {tPlaced.nX, tPlaced.nY, tPlaced.nPreset, tPlaced.nFile});
    }
    return vPrint;
}

// Whether every exit of the level (its rooms flagged toward one neighbour)
// lies in one walkable area of the rooms' collision maps: a fill over the
// level's subtiles with the player's blocking mask. Empty when it does.
std::string sExitsJoined(SDRLGLEVEL* ptLevel)
{
    // Works in three passes: mark the open subtiles of every room, number the connected areas,
    // then intersect the areas touched by each exit slot. Activating the rooms changes the level's
    // state and can build neighbouring levels.
    const SDRLGRECT& tLevel = ptLevel->tTileRect;
    // A tile is 5 x 5 subtiles. The tile at offset (2, 1) from the level's corner starts at
    // subtile (10, 5), which is index 5 * nW + 10.
    const int32_t nW = tLevel.nWidth * 5;
    const int32_t nH = tLevel.nHeight * 5;
    std::vector<uint8_t> vOpen(static_cast<size_t>(nW * nH), 0);
    std::map<int32_t, std::vector<SDRLGROOM*>> tExits; // vis slot -> rooms
    for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        // The collision check needs the active room's handle. Where there is none the subtiles
        // stay closed, so a failed activation shows up as a blocked exit.
        const HROOM hRoom = DrlgEnsureActiveRoom(ptRoom);
        const SDRLGRECT& tRect = ptRoom->tTileRect;
        for (int32_t y = tRect.nY * 5; y < (tRect.nY + tRect.nHeight) * 5; ++y)
        {
            for (int32_t x = tRect.nX * 5; x < (tRect.nX + tRect.nWidth) * 5; ++x)
            {
                const int32_t i = (y - tLevel.nY * 5) * nW + (x - tLevel.nX * 5);
                if (hRoom != nullptr && i >= 0 && i < nW * nH &&
                    CollisionCheckMask(hRoom, x, y, kPlayerBlock) == 0)
                {
                    vOpen[static_cast<size_t>(i)] = 1;
                }
            }
        }
        // A room may be flagged toward several neighbours and then joins the list of each slot.
        for (int32_t j = 0; j < DRLG_LEVEL_NEIGHBOURS; ++j)
        {
            if ((ptRoom->dwFlags & (DRLGROOM_FLAG_EXIT0 << j)) != 0)
            {
                tExits[j].push_back(ptRoom);
            }
        }
    }
    // Areas by a four-way fill.
    std::vector<int32_t> vArea(vOpen.size(), 0);
    // Areas are numbered from 1, so that 0 in vArea can mean closed or not yet reached.
    int32_t nAreas = 0;
    std::vector<int32_t> vStack;
    for (int32_t nStart = 0; nStart < nW * nH; ++nStart)
    {
        if (vOpen[static_cast<size_t>(nStart)] == 0 || vArea[static_cast<size_t>(nStart)] != 0)
        {
            continue;
        }
        // A subtile gets its number when it is pushed, not when it is popped, so it enters the
        // stack only once.
        vArea[static_cast<size_t>(nStart)] = ++nAreas;
        vStack.push_back(nStart);
        while (!vStack.empty())
        {
            const int32_t i = vStack.back();
            vStack.pop_back();
            const int32_t x = i % nW;
            const int32_t y = i / nW;
            for (const auto& [nDX, nDY] :
                 {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
            {
                const int32_t nX = x + nDX;
                const int32_t nY = y + nDY;
                const int32_t j = nY * nW + nX;
                // The column test has to come before the lookups. One step right of the last
                // column gives the index of the next row's first subtile, which would join areas
                // that do not touch; the row test keeps the index inside the vectors.
                if (nX >= 0 && nX < nW && nY >= 0 && nY < nH && vOpen[static_cast<size_t>(j)] != 0 &&
                    vArea[static_cast<size_t>(j)] == 0)
                {
                    vArea[static_cast<size_t>(j)] = nAreas;
                    vStack.push_back(j);
                }
            }
        }
    }
    // Holds the areas that reach every slot handled so far. If the first slot touches {1, 2} and
    // the second {2, 5}, {2} is left; a third slot touching only {1} empties the set and is
    // reported.
    std::set<int32_t> tCommon;
    bool bFirst = true;
    for (const auto& [nSlot, vRooms] : tExits)
    {
        // The rooms of one slot are pooled: it is enough that one of them touches the common area.
        std::set<int32_t> tAreas;
        for (const SDRLGROOM* ptRoom : vRooms)
        {
            const SDRLGRECT& tRect = ptRoom->tTileRect;
            for (int32_t y = (tRect.nY - tLevel.nY) * 5; y < (tRect.nY - tLevel.nY + tRect.nHeight) * 5; ++y)
            {
                for (int32_t x = (tRect.nX - tLevel.nX) * 5; x < (tRect.nX - tLevel.nX + tRect.nWidth) * 5;
                     ++x)
                {
                    if (x >= 0 && x < nW && y >= 0 && y < nH && vArea[static_cast<size_t>(y * nW + x)] != 0)
                    {
                        tAreas.insert(vArea[static_cast<size_t>(y * nW + x)]);
                    }
                }
            }
        }
        // The first slot must seed the set, since an intersection with the empty starting set
        // would always be empty.
        if (bFirst)
        {
            tCommon = tAreas;
            bFirst = false;
        }
        else
        {
            std::set<int32_t> tBoth;
            // Both inputs are ordered sets, as set_intersection requires. The result goes into a
            // separate set because tCommon is still being read.
            std::ranges::set_intersection(tCommon, tAreas, std::inserter(tBoth, tBoth.begin()));
            tCommon = tBoth;
        }
        // This also catches a first slot whose rooms have no open subtile at all.
        if (tCommon.empty())
        {
            return "level " + std::to_string(ptLevel->eLevelId) + ": the exit of vis slot " +
                   std::to_string(nSlot) + " is walled off from the exits before it";
        }
    }
    // A level without exits returns a message, so it cannot pass as joined.
    return tExits.empty() ? "level " + std::to_string(ptLevel->eLevelId) + " has no exit" : "";
}

class DrlgDesertJungleTest : public katest::DrlgActFixture
{
protected:
    // Makes an act whose levels are laid out but not yet generated, for tests that change links,
    // plans or tables in between. The act is kept in the fixture's m_vActs, so callers do not free
    // it themselves.
    SDRLG* ActDrlg(uint8_t bAct, uint32_t dwSeed)
    {
        SACT* ptAct = DungeonAllocAct(bAct, dwSeed, 1, nullptr, 0, m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
        m_vActs.push_back(ptAct);
        return DungeonGetActDrlg(ptAct);
    }
    // For tests with nothing to change between the layout and the generation of the level.
    SDRLGLEVEL* Generate(uint8_t bAct, uint32_t dwSeed, LEVELID eLevelId)
    {
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ActDrlg(bAct, dwSeed), eLevelId);
        DrlgGenerateLevel(ptLevel);
        return ptLevel;
    }
};

// The two towns, levels 40 and 75, are not in the lists.
const std::vector<LEVELID> kDesert = {41, 42, 43, 44, 45, 46};
const std::vector<LEVELID> kJungle = {76, 77, 78, 79, 80, 81, 82, 83};

TEST_F(DrlgDesertJungleTest, EveryDesertAndJungleLevelHoldsTogetherOverAThousandSeeds)
{
    // Every seed: no report, no two rooms overlapping, the same rooms and
    // cells when made again, the pool as before; the first seeds also walk
    // from exit to exit.
    const uint32_t kSeeds = katest::PropertySeeds(1000);
    // Walking is the slow part: the sanitizers walk a tenth of these seeds too.
    const uint32_t kWalkedSeeds = katest::PropertySeeds(40);
    // The baseline is taken before the first act, so whatever an act leaves behind shows at the
    // end of its seed.
    const katest::PoolBlocks tBefore(m_hPool, "DrlgTests");
    for (uint32_t dwSeed = 1; dwSeed <= kSeeds; ++dwSeed)
    {
        for (const auto& [bAct, vLevels] : {std::pair{uint8_t{1}, kDesert}, std::pair{uint8_t{2}, kJungle}})
        {
            // A fresh capture for each act ties a report to one seed and one act.
            katest::LogCapture tLog;
            // The act seed is the loop's seed times 7919, while the failure messages print the
            // loop's seed. To repeat a failure at seed 3, the act has to be made with 23757.
            SACT* ptAct =
                DungeonAllocAct(bAct, dwSeed * 7919, 1, nullptr, 0, m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
            SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
            for (const LEVELID eLevelId : vLevels)
            {
                SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevelId);
                DrlgGenerateLevel(ptLevel);
                ASSERT_GT(ptLevel->nRooms, 0) << "level " << eLevelId << " seed " << dwSeed;
                ASSERT_EQ(katest::FirstRoomOverlap(ptLevel), "") << "seed " << dwSeed;
                const std::vector<int64_t> vFirst = sFingerprint(ptLevel);
                // The data is freed and made again within the same act, so the result must not
                // depend on anything the first pass used up or left behind.
                DrlgFreeLevelData(ptDrlg->hPool, ptLevel, 1);
                DrlgGenerateLevel(ptLevel);
                ASSERT_EQ(sFingerprint(ptLevel), vFirst) << "level " << eLevelId << " seed " << dwSeed;
            }
            // Rooms made active build their neighbours' levels too: walked
            // once every level of the act is made.
            for (const LEVELID eLevelId : vLevels)
            {
                // Activation is costly, so only the first seeds are walked; the checks above run
                // for all of them.
                if (dwSeed <= kWalkedSeeds)
                {
                    EXPECT_EQ(sExitsJoined(DrlgGetLevel(ptDrlg, eLevelId)), "") << "seed " << dwSeed;
                }
            }
            // The act is freed before the log is checked, so reports from the freeing count too.
            // The first line is read only when the check fails, hence never from an empty list.
            DungeonFreeAct(ptAct);
            ASSERT_TRUE(tLog.Lines().empty()) << "seed " << dwSeed << ": " << tLog.Lines().front();
        }
        ASSERT_TRUE(tBefore.Unchanged()) << "seed " << dwSeed;
    }
}

TEST_F(DrlgDesertJungleTest, AOneEntryRotatingListWithTheFlagPlacesThePieceOncePerFile)
{
    // Level 43 runs the one-entry list {395} with the flag twice; 395 has
    // three files and is named nowhere else on the level.
    const SPRESETDEF* ptDef = PresetFindDef(395);
    ASSERT_NE(ptDef, nullptr);
    // The expected counts below rest on this: two runs over three files give six pieces, two of
    // each file.
    ASSERT_EQ(ptDef->nFiles, 3);
    for (uint32_t dwSeed = 1; dwSeed <= 20; ++dwSeed)
    {
        std::map<int32_t, int32_t> tFiles;
        for (const SPLACED& tPlaced : sPlaced(Generate(1, dwSeed, 43)))
        {
            // Other presets add 0, so only the pieces of 395 are counted, by file.
            tFiles[tPlaced.nFile] += tPlaced.nPreset == 395 ? 1 : 0;
        }
        EXPECT_EQ(tFiles[0], 2) << dwSeed;
        EXPECT_EQ(tFiles[1], 2) << dwSeed;
        EXPECT_EQ(tFiles[2], 2) << dwSeed;
    }
}

// The corner depends on the direction of the link to level 40: direction 3 puts 363 in the first
// column of the last row, and any other puts 362 in the last column of the first row.
TEST_F(DrlgDesertJungleTest, Level41TakesTheCornerPieceOfItsTownLinkAndNoneWithoutOne)
{
    for (uint32_t dwSeed = 1; dwSeed <= 8; ++dwSeed)
    {
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ActDrlg(1, dwSeed), 41);
        SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
        int32_t nDir = -1;
        // The first link to the town decides. It is read before generation, since the layout has
        // already made the links.
        for (const SDRLGLINK* ptLink = ptOutdoor->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
        {
            if (nDir < 0 && static_cast<const SDRLGLEVEL*>(ptLink->ptOther)->eLevelId == 40)
            {
                nDir = ptLink->nDir;
            }
        }
        ASSERT_GE(nDir, 0) << "the layout links level 41 to the town";
        DrlgGenerateLevel(ptLevel);
        const int32_t nCorner = OutdoorGetCellPreset(ptLevel, 0, ptOutdoor->nHeight - 1);
        const int32_t nOther = OutdoorGetCellPreset(ptLevel, ptOutdoor->nWidth - 1, 0);
        // Comparing two truth values checks both ways: the piece is there when the direction asks
        // for it and absent when it does not.
        EXPECT_EQ(nCorner == 363, nDir == 3);
        EXPECT_EQ(nOther == 362, nDir != 3);

        // Without the town link (the link list held aside): no corner piece.
        DrlgFreeLevelData(ptLevel->ptDrlg->hPool, ptLevel, 1);
        SDRLGLINK* ptLinks = ptOutdoor->ptLinkFirst;
        // The level is freed and made again in the same act, so the missing link is the only thing
        // that differs from the first pass.
        ptOutdoor->ptLinkFirst = nullptr;
        DrlgGenerateLevel(ptLevel);
        for (const SPLACED& tPlaced : sPlaced(ptLevel))
        {
            EXPECT_TRUE(tPlaced.nPreset != 362 && tPlaced.nPreset != 363) << dwSeed;
        }
        // The second result is freed while the list is still set aside; then the links are given
        // back to the level that owns them.
        DrlgFreeLevelData(ptLevel->ptDrlg->hPool, ptLevel, 1);
        ptOutdoor->ptLinkFirst = ptLinks;
    }
}

TEST_F(DrlgDesertJungleTest, AnExitThatFindsNoPlaceIsReportedAndTheLevelHasNoRooms)
{
    // Level 45 places only its exit, 389; too large for the level it fits nowhere.
    katest::ScopedRow<SPRESETDEF> tRow(const_cast<SPRESETDEF*>(PresetFindDef(389)));
    // The size must be changed before Generate, which searches for a place with it.
    tRow->nSizeX = 640;
    katest::LogCapture tLog;
    SDRLGLEVEL* ptLevel = Generate(1, 5, 45);
    // The failure gives two reports, one naming the level and its seed and one from the step that
    // gave up.
    EXPECT_EQ(tLog.Count("Level 45 (act seed base 0x"), 1U);
    EXPECT_EQ(tLog.Count("sAddTheExitsAndStuff() - Could not add the exit!"), 1U);
    EXPECT_EQ(ptLevel->nRooms, 0);
    EXPECT_EQ(OutdoorGetLevel(ptLevel)->tPresets.pnCells, nullptr) << "the cell grids are freed";
}

// The plan exists as soon as the act is laid out, so it is checked first, and the files only after
// each level is generated. The three planned levels share one set of definitions, which generation
// shifts by 10 for each level after 76.
TEST_F(DrlgDesertJungleTest, TheJunglePlanGivesEachPieceTwoOrThreeSpursAndDrawsTheirFilesFromThePermutations)
{
    for (uint32_t dwSeed = 1; dwSeed <= 200; ++dwSeed)
    {
        // A second spur passage or one on a four-way block has no row: it
        // would be reported.
        katest::LogCapture tLog;
        // The capture above must already be open here, because laying out the act is what would
        // report a block without a row.
        SDRLG* ptDrlg = ActDrlg(2, dwSeed);
        // Copies of the rectangles as the layout left them; neither level has been generated at
        // this point.
        const SDRLGRECT tTown = DrlgGetLevel(ptDrlg, 75)->tTileRect;
        const SDRLGRECT tFirst = DrlgGetLevel(ptDrlg, 76)->tTileRect;
        EXPECT_EQ(tFirst.nX, tTown.nX) << "left edges aligned";
        EXPECT_EQ(tFirst.nY + tFirst.nHeight, tTown.nY) << "on the town's smaller-y side";
        for (LEVELID eLevelId = 76; eLevelId <= 78; ++eLevelId)
        {
            SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevelId);
            ASSERT_NE(ptLevel->pnJungleDefs, nullptr);
            int32_t nSpurs = 0;
            // A piece is 2 x 6 blocks, hence 12 entries. 0 is a block without a definition, and
            // those above 574 are the spurs.
            for (int32_t i = 0; i < 12; ++i)
            {
                const int32_t nDef = ptLevel->pnJungleDefs[i];
                EXPECT_TRUE(nDef == 0 || (nDef >= 530 && nDef <= 572) || (nDef >= 575 && nDef <= 584))
                    << nDef;
                nSpurs += nDef > 574 ? 1 : 0;
            }
            EXPECT_EQ(nSpurs, ptLevel->nJungleSpecials);
            // An ASSERT, because the expected files below are chosen by this count.
            ASSERT_TRUE(nSpurs == 2 || nSpurs == 3) << "seed " << dwSeed << " level " << eLevelId;
            // The spur blocks' files in block order: a permutation's first
            // nSpurs entries, so with two spurs only (0, 1) or (1, 0).
            DrlgGenerateLevel(ptLevel);
            std::vector<int32_t> vFiles;
            for (const SPLACED& tPlaced : sPlaced(ptLevel))
            {
                // The spurs of all three levels lie in 575 to 604: 575 to 584 on level 76, 585 to
                // 594 on level 77 and 595 to 604 on level 78. The two checks inside hold each
                // piece to its own level's ten.
                if (tPlaced.nPreset > 574 && tPlaced.nPreset <= 604)
                {
                    EXPECT_EQ(tPlaced.nPreset >= 575 + 10 * (eLevelId - 76), true);
                    EXPECT_LE(tPlaced.nPreset, 584 + 10 * (eLevelId - 76));
                    vFiles.push_back(tPlaced.nFile);
                }
            }
            ASSERT_EQ(static_cast<int32_t>(vFiles.size()), nSpurs);
            // The order of the files is free, so they are compared sorted. With two spurs, files 0
            // and 2 would fail.
            std::vector<int32_t> vSorted = vFiles;
            std::ranges::sort(vSorted);
            const std::vector<int32_t> vExpected =
                nSpurs == 2 ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0, 1, 2};
            EXPECT_EQ(vSorted, vExpected);
        }
        EXPECT_EQ(tLog.Count("nPDef != PRESET_DEF_NONE"), 0U);
    }
}

TEST_F(DrlgDesertJungleTest, Level82GetsItsExitsAndOnePieceAtTheOrigin)
{
    for (uint32_t dwSeed = 1; dwSeed <= 5; ++dwSeed)
    {
        SDRLGLEVEL* ptLevel = Generate(2, dwSeed, 82);
        const std::vector<SPLACED> vPlaced = sPlaced(ptLevel);
        // An ASSERT, since the lines after it read the first element.
        ASSERT_EQ(vPlaced.size(), 1U);
        EXPECT_EQ(vPlaced[0].nPreset, 652);
        EXPECT_EQ(vPlaced[0].nX, 0);
        EXPECT_EQ(vPlaced[0].nY, 0);
        EXPECT_EQ(vPlaced[0].nFile, 0);
        // The exit flags are gathered over all the rooms, as each room carries only its own. One
        // flag on one room is enough for the check.
        uint32_t dwExits = 0;
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            dwExits |= ptRoom->dwFlags & DRLGROOM_FLAG_EXITS;
        }
        EXPECT_NE(dwExits, 0U) << "its exits toward levels 81 and 83";
    }
}

TEST_F(DrlgDesertJungleTest, JunglePiecesOfAnotherSizeAreRefusedAndGetExitsOnly)
{
    katest::ScopedRow<SLEVELDEF> tRow(DataTablesGetLevelDef(76));
    // The width must be changed before the act is made, because the plan is drawn up with the
    // layout. The height stays 192, which is 6 blocks of 32, so a width of 96 makes three blocks
    // where two are needed.
    std::fill(std::begin(tRow->nSizeX), std::end(tRow->nSizeX), 96);
    katest::LogCapture tLog;
    SDRLG* ptDrlg = ActDrlg(2, 11);
    EXPECT_EQ(tLog.Count("jungle pieces of 96 x 192 tiles are not 2 x 6 blocks"), 1U);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, 77);
    // Only the row of level 76 was changed, yet level 77 has no plan either: the pieces are
    // refused as a group.
    EXPECT_EQ(ptLevel->pnJungleDefs, nullptr);
    DrlgGenerateLevel(ptLevel);
    // Generation reports the missing plan and carries on, so the level has no placed piece but
    // still has rooms.
    EXPECT_EQ(tLog.Count("Level 77 (act seed base 0x"), 1U);
    EXPECT_EQ(tLog.Count("ptDrlgLevel->pnJungleDefs"), 1U);
    EXPECT_TRUE(sPlaced(ptLevel).empty());
    EXPECT_GT(ptLevel->nRooms, 0);
}

TEST_F(DrlgDesertJungleTest, AFourthSpurBlockTakesTheFileCycleInsteadOfReadingPastThePermutations)
{
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ActDrlg(2, 3), 77);
    ASSERT_NE(ptLevel->pnJungleDefs, nullptr);
    // Four entries above 574, one more than the permutations have files for; the other eight
    // blocks stay empty.
    constexpr int32_t anDefs[12] = {575, 576, 578, 581, 0, 0, 0, 0, 0, 0, 0, 0};
    // The plan is overwritten in place, after the layout has made it and before generation reads
    // it.
    std::copy(std::begin(anDefs), std::end(anDefs), ptLevel->pnJungleDefs);
    // The count has to agree with the four spurs written above.
    ptLevel->nJungleSpecials = 4;
    katest::LogCapture tLog;
    DrlgGenerateLevel(ptLevel);
    // The first three spurs use indexes 0 to 2; only the fourth, with index 3, is reported.
    EXPECT_EQ(tLog.Count("nFileIndex < 3"), 1U);
    const std::vector<SPLACED> vPlaced = sPlaced(ptLevel);
    ASSERT_EQ(vPlaced.size(), 4U);
    // Entry 581 on level 77 is shifted by 10 and placed as 591. It comes last because sPlaced goes
    // through the cells row by row.
    EXPECT_EQ(vPlaced[3].nPreset, 591);
    // The exact file is left open; it only has to be one that the preset has.
    EXPECT_GE(vPlaced[3].nFile, 0);
    EXPECT_LT(vPlaced[3].nFile, PresetFindDef(591)->nFiles);
}

} // namespace

} // namespace DrlgDesertJungleTestLocal
