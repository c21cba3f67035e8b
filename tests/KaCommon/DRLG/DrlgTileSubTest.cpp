// Grid substitution with small substitution files of the test's own: how
// often a row places its clusters, and which cells a wall pattern matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/DRLG/DrlgTileSub.h"
#include "support/ScopedRow.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"
#include "tools/MapFiles/MapFileWriter.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace DrlgTileSubTestLocal
{

namespace
{

constexpr uint32_t kFloor = TILECELL_FLOOR;

uint32_t sWall(int32_t nSequence)
{
    return TILECELL_WALL | (static_cast<uint32_t>(nSequence) << 8);
}

// What the callbacks saw.
struct SCALLS
{
    int32_t nPlaced = 0;
    int32_t nCleared = 0;
    int32_t nCovered = 0;
};
SCALLS sgtCalls;

BOOL sAlways(SDRLGLEVEL*, int32_t, int32_t)
{
    return 1;
}
BOOL sFits(SDRLGLEVEL*, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 1;
}
void sClear(SDRLGLEVEL*, int32_t, int32_t)
{
    ++sgtCalls.nCleared;
}
void sCover(SDRLGLEVEL*, int32_t, int32_t)
{
    ++sgtCalls.nCovered;
}
void sPlace(SDRLGLEVEL*, int32_t, int32_t, int32_t, int32_t, BOOL)
{
    ++sgtCalls.nPlaced;
}

// A cluster of the test's file: its pattern and its one variant, each a row
// of cells.
struct SCLUSTERCELLS
{
    std::vector<uint32_t> vPattern;
    std::vector<uint32_t> vVariant;
};

class DrlgTileSubTest : public katest::DrlgActFixture
{
protected:
    // The clusters side by side on row 0..: cluster c at y = 2c, its variant
    // one column past it.
    std::string WriteFile(const std::vector<SCLUSTERCELLS>& vClusters, const std::string& sName,
                          int32_t nSubstType = 1)
    {
        const auto nWidth = static_cast<int32_t>(vClusters[0].vPattern.size());
        SMAPFILESOURCE tSource =
            MapFileNewSource(18, 2 * nWidth + 2, 2 * static_cast<int32_t>(vClusters.size()) + 1);
        tSource.nSubstType = nSubstType;
        for (size_t c = 0; c < vClusters.size(); ++c)
        {
            const auto nY = static_cast<int32_t>(2 * c);
            for (int32_t i = 0; i < nWidth; ++i)
            {
                for (const auto& [dwCell, nX] :
                     {std::pair{vClusters[c].vPattern[static_cast<size_t>(i)], i},
                      std::pair{vClusters[c].vVariant[static_cast<size_t>(i)], nWidth + 1 + i}})
                {
                    auto& vLayer = (dwCell & TILECELL_WALL) != 0 ? tSource.vWalls[0] : tSource.vFloors[0];
                    MapFileCell(vLayer, tSource, nX, nY) = dwCell;
                }
            }
            tSource.vClusters.push_back({0, nY, nWidth, 1, 1});
        }
        const std::vector<uint8_t> vImage = MapFileBuildImage(tSource);
        const std::filesystem::path tPath =
            sm_pTables->OutputDir() / "DATA/GLOBAL/TILES/Test" / (sName + ".km1");
        std::filesystem::create_directories(tPath.parent_path());
        std::ofstream(tPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(vImage.data()), static_cast<std::streamsize>(vImage.size()));
        return "DATA\\GLOBAL\\TILES\\Test\\" + sName + ".km1";
    }

    // Forgets what the row made, so that its next use loads its file anew.
    static void ResetRow(STILESUB* ptRow)
    {
        DrlgFreeSubstitution(ptRow);
        STILESUBWORK* ptWork = DataTablesGetTileSubWork(ptRow);
        ptWork->~STILESUBWORK();
        new (ptWork) STILESUBWORK{};
    }
};

TEST_F(DrlgTileSubTest, GridRowsPlaceByBorderTypeAndWallSequencesMatchTheirPresets)
{
    SACT* ptAct = DungeonAllocAct(0, 5, 1, nullptr, 0, m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
    m_vActs.push_back(ptAct);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), 2);
    constexpr int32_t kKind = 4;
    int32_t nRows = 0;
    STILESUB* ptRow = TileSubGetKindRows(kKind, &nRows);
    ASSERT_EQ(nRows, 1);

    // A 4 x 4 cell grid of preset rows, all 0 (sequence 1 with base 0 + 1).
    constexpr int32_t kCells = 4;
    std::vector<int32_t> vPresets(kCells * kCells, 0);
    SDRLGGRID tPresets{};
    const SDRLGRECT tRect{0, 0, kCells, kCells};
    DrlgGridAllocView(nullptr, &tPresets, vPresets.data(), &tRect, kCells);

    const SCLUSTERCELLS tFloorToFloor{{kFloor}, {kFloor}};
    struct SCASE
    {
        const char* szName;
        std::vector<SCLUSTERCELLS> vClusters;
        int32_t nBordType;
        int32_t nLimit;
        SCALLS tExpected;
    };
    const std::vector<SCASE> vCases = {
        // Every cluster once: one clear each.
        {"each-once", {tFloorToFloor, tFloorToFloor, tFloorToFloor}, 1, -1, {0, 3, 0}},
        // The row stops after its first placement.
        {"first-only", {tFloorToFloor, tFloorToFloor, tFloorToFloor}, 0, -1, {0, 1, 0}},
        // Any other border type: every fitting position of every cluster.
        {"everywhere", {tFloorToFloor, tFloorToFloor}, 2, -1, {0, 2 * kCells * kCells, 0}},
        // Sequence 63 is the limit + 1: it matches any preset and places nothing.
        {"wildcard", {{{sWall(63), kFloor}, {sWall(63), kFloor}}}, 1, -1, {0, 1, 0}},
        {"wildcard-own-limit", {{{sWall(11), kFloor}, {sWall(11), 0}}}, 1, 10, {0, 0, 1}},
        // Sequence 1 is the presets' own row and is placed; 5 matches none.
        {"own-sequence", {{{sWall(1)}, {sWall(1)}}}, 1, -1, {1, 0, 0}},
        {"other-sequence", {{{sWall(5), kFloor}, {sWall(5), kFloor}}}, 1, -1, {0, 0, 0}},
    };
    for (const SCASE& tCase : vCases)
    {
        SCOPED_TRACE(tCase.szName);
        katest::ScopedRow<STILESUB> tRow(ptRow);
        ResetRow(ptRow);
        std::snprintf(ptRow->szFile, TILE_PATH_FIELD_SIZE, "%s",
                      WriteFile(tCase.vClusters, std::string("grid-") + tCase.szName).c_str());
        ptRow->nBordType = tCase.nBordType;
        ptRow->nGridSize = 1;

        SGRIDSUBST tContext{};
        tContext.ptLevel = ptLevel;
        tContext.nWidth = kCells;
        tContext.nHeight = kCells;
        tContext.ptPresets = &tPresets;
        tContext.nBase = 0;
        tContext.nLimit = tCase.nLimit;
        tContext.nKind = kKind;
        tContext.pfnMayChange = sAlways;
        tContext.pfnFits = sFits;
        tContext.pfnClear = sClear;
        tContext.pfnCover = sCover;
        tContext.pfnPlace = sPlace;
        sgtCalls = {};
        TileSubApplyGrid(&tContext);
        EXPECT_EQ(sgtCalls.nPlaced, tCase.tExpected.nPlaced);
        EXPECT_EQ(sgtCalls.nCleared, tCase.tExpected.nCleared);
        EXPECT_EQ(sgtCalls.nCovered, tCase.tExpected.nCovered);
        ResetRow(ptRow);
    }
    DrlgGridFree(nullptr, &tPresets);
}

TEST_F(DrlgTileSubTest, RoomRowsPlaceAtMostTheirMaxAndReplaceByTheirProbability)
{
    SACT* ptAct = DungeonAllocAct(0, 3, 1, nullptr, 0, m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
    m_vActs.push_back(ptAct);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), 2);
    DrlgGenerateLevel(ptLevel);
    SDRLGROOM* ptRoom = ptLevel->ptRoomFirst;
    ASSERT_NE(ptRoom, nullptr);
    const int32_t nW = ptRoom->tTileRect.nWidth;
    const int32_t nH = ptRoom->tTileRect.nHeight;
    ASSERT_GT(nW, 2);
    constexpr int32_t kKind = 4;
    int32_t nRows = 0;
    STILESUB* ptRow = TileSubGetKindRows(kKind, &nRows);
    ASSERT_EQ(nRows, 1);

    const uint32_t dwMarked = kFloor | (1u << 8);
    const SCLUSTERCELLS tOne{{dwMarked}, {dwMarked}};
    const SCLUSTERCELLS tReplace{{kFloor}, {dwMarked}};
    const SCLUSTERCELLS tWide{std::vector<uint32_t>(static_cast<size_t>(nW), kFloor),
                              std::vector<uint32_t>(static_cast<size_t>(nW), dwMarked)};
    struct SCASE
    {
        const char* szName;
        std::vector<SCLUSTERCELLS> vClusters;
        int32_t nSubstType;
        int32_t nCheckAll;
        int32_t nProb;
        int32_t nMax;
        int32_t nTrials;
        int32_t nLeast; // cells replaced
        int32_t nMost;
    };
    const int32_t nCells = nW * nH;
    const std::vector<SCASE> vCases = {
        // Three draws of a cluster, each placed once at a free place.
        {"random-three", {tOne, tOne, tOne}, 1, 0, 0, 3, -1, 3, 3},
        {"random-trials", {tOne, tOne, tOne}, 1, 0, 0, 3, 200, 3, 3},
        // Replacement keeps a match at "Prob" or below: 100 never, 0 once in 100.
        {"replace-never", {tReplace}, 2, 1, 100, 0, 0, 0, 0},
        {"replace-mostly", {tReplace}, 2, 1, 0, 0, 0, nCells - nCells / 10 - 1, nCells},
        // A cluster as wide as the room: only replacement, at x = 0, tries it.
        {"fit-inside", {tOne}, 1, 1, 0, 0, 0, (nW - 1) * (nH - 1), (nW - 1) * (nH - 1)},
        {"wide-random", {tWide}, 1, 0, 0, 5, -1, 0, 0},
        {"wide-fit", {tWide}, 1, 1, 0, 0, 0, 0, 0},
        {"wide-replace", {tWide}, 2, 1, 0, 0, 0, nW * (nH - nH / 4), nCells},
    };
    std::vector<int32_t> vFloor(static_cast<size_t>((nW + 1) * (nH + 1)));
    for (const SCASE& tCase : vCases)
    {
        SCOPED_TRACE(tCase.szName);
        katest::ScopedRow<STILESUB> tRow(ptRow);
        ResetRow(ptRow);
        std::snprintf(
            ptRow->szFile, TILE_PATH_FIELD_SIZE, "%s",
            WriteFile(tCase.vClusters, std::string("room-") + tCase.szName, tCase.nSubstType).c_str());
        ptRow->nCheckAll = tCase.nCheckAll;
        ptRow->nProb[0] = tCase.nProb;
        ptRow->nMax[0] = tCase.nMax;
        ptRow->nTrials[0] = tCase.nTrials;

        std::fill(vFloor.begin(), vFloor.end(), static_cast<int32_t>(kFloor));
        SDRLGGRID tFloor{};
        const SDRLGRECT tRect{0, 0, nW + 1, nH + 1};
        DrlgGridAllocView(nullptr, &tFloor, vFloor.data(), &tRect, nW + 1);
        SROOMSUBST tContext{};
        tContext.ptRoom = ptRoom;
        tContext.ptFloor = &tFloor;
        tContext.nKind = kKind;
        tContext.nIndex = 0;
        tContext.dwMask = 1;
        TileSubApplyRoom(&tContext);
        int32_t nReplaced = 0;
        for (int32_t nY = 0; nY <= nH; ++nY)
        {
            for (int32_t nX = 0; nX <= nW; ++nX)
            {
                if ((static_cast<uint32_t>(DrlgGridGetCell(&tFloor, nX, nY)) & TILECELL_NO_MERGE) != 0)
                {
                    ++nReplaced;
                }
            }
        }
        EXPECT_GE(nReplaced, tCase.nLeast);
        EXPECT_LE(nReplaced, tCase.nMost);
        DrlgGridFree(nullptr, &tFloor);
        ResetRow(ptRow);
    }
}

} // namespace

} // namespace DrlgTileSubTestLocal
