// Our bundled level tables hold together: every level's type, preset, maze
// and warps are rows of their tables, every level type's tile files load,
// and the arena tables answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/Arena.h"
#include "KaCommon/DATATBLS/Automap.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/DRLG/DrlgTileSub.h"
#include "Platform/KaCMP/KaCMP.h"
#include "support/BundledTables.h"

namespace
{

constexpr int kDrlgMaze = 1;
constexpr int kDrlgPreset = 2;

// Per maze level type with a base: its rooms by exits (base + 0..15) and,
// for the types with alternates, those (base + 15..29); its special tables
// and fixed presets as ranges.
struct SMAZETYPEROWS
{
    int32_t nLevelType;
    int32_t nBase;
    bool bAlternates;
    std::vector<std::pair<int32_t, int32_t>> vRanges;
};

const SMAZETYPEROWS katMazeTypes[] = {
    {LVLTYPE_ACT_1_CAVES, PRESETBASE_ACT_1_CAVES, true, {{83, 102}}},
    {LVLTYPE_ACT_1_CRYPT, PRESETBASE_ACT_1_CRYPT, true, {{139, 154}}},
    {LVLTYPE_ACT_1_TOWER, PRESETBASE_ACT_1_TOWER, true, {{198, 205}}},
    {LVLTYPE_ACT_1_CATACOMBS, PRESETBASE_ACT_1_CATACOMBS, true, {{236, 255}}},
    {LVLTYPE_ACT_1_HALLS, PRESETBASE_ACT_1_HALLS, true, {{288, 298}}},
    {LVLTYPE_ACT_2_SEWERS, PRESETBASE_ACT_2_SEWERS, true, {{332, 352}}},
    {LVLTYPE_ACT_2_HAREM, 0, false, {{354, 357}}},
    {LVLTYPE_ACT_2_CELLAR, 0, false, {{358, 361}}},
    {LVLTYPE_ACT_2_TOMBS, PRESETBASE_ACT_2_TOMBS, true, {{444, 480}}},
    {LVLTYPE_ACT_2_LAIR, PRESETBASE_ACT_2_LAIR, false, {{497, 505}, {509, 509}}},
    {LVLTYPE_ACT_2_ARCANE, PRESETBASE_ACT_2_ARCANE, false, {{525, 528}}},
    {LVLTYPE_ACT_3_DUNGEON, PRESETBASE_ACT_3_DUNGEON, true, {{784, 795}}},
    {LVLTYPE_ACT_3_TEMPLE, 0, false, {{659, 664}}},
    {LVLTYPE_ACT_3_SEWER, PRESETBASE_ACT_3_SEWER, true, {{695, 702}}},
    {LVLTYPE_ACT_3_SPIRE, PRESETBASE_ACT_3_SPIRE, true, {{735, 746}}},
    {LVLTYPE_ACT_4_LAVA, PRESETBASE_ACT_4_LAVA, false, {{852, 856}}},
    {LVLTYPE_ACT_5_SUMMIT, 0, false, {{1042, 1052}}},
    {LVLTYPE_ACT_5_ICE, PRESETBASE_ACT_5_ICE, false, {{1018, 1041}}},
    {LVLTYPE_ACT_5_TOWER, PRESETBASE_ACT_5_TOWER, false, {{1074, 1085}}},
    {LVLTYPE_ACT_5_LAVA, 0, false, {{1053, 1058}, {836, 836}}},
};

// Every row a maze rule can make for the type.
std::vector<int32_t> sMazeTypeRows(const SMAZETYPEROWS& rtType)
{
    std::vector<int32_t> vPresets;
    for (int32_t nExits = 0; rtType.nBase > 0 && nExits < 16; ++nExits)
    {
        vPresets.push_back(rtType.nBase + nExits);
        if (rtType.bAlternates && nExits < 15)
        {
            vPresets.push_back(rtType.nBase + nExits + 15);
        }
    }
    for (const auto& [nFirst, nLast] : rtType.vRanges)
    {
        for (int32_t nPreset = nFirst; nPreset <= nLast; ++nPreset)
        {
            vPresets.push_back(nPreset);
        }
    }
    return vPresets;
}

// The rows the generators of act indexes 0, 3 and 4 place (the inner wall
// keeps the file its border piece cycled to, so it needs as many files).
struct SOUTDOORROWS
{
    int32_t nFirst;
    int32_t nLast;
    int32_t nFiles;
};

const SOUTDOORROWS katWildAct3SiegeRows[] = {
    {2, 2, 2},     {3, 3, 3},     {24, 25, 1},   {26, 28, 4},   {29, 31, 1},   {38, 50, 1},   {51, 51, 2},
    {52, 52, 1},   {108, 108, 1}, {160, 163, 1}, {798, 798, 1}, {811, 836, 1}, {857, 862, 1}, {865, 880, 1},
    {893, 904, 3}, {905, 954, 1}, {955, 956, 2}, {969, 980, 3}, {981, 1002, 1}};

// Every edge and corner preset of every border style, the fence corner's two
// replacements and the desert gate pairs.
std::vector<int32_t> sBorderRows()
{
    std::vector<int32_t> vBorders;
    const int32_t anSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int32_t nStyle = 0; nStyle < 6; ++nStyle)
    {
        for (const auto& anStep : anSteps)
        {
            vBorders.push_back(OutdoorGetEdgePreset(anStep[0], anStep[1], nStyle));
            for (const auto& anStep2 : anSteps)
            {
                for (int32_t nWide = 1; nWide <= 2; ++nWide)
                {
                    for (int32_t nWide2 = 1; nWide2 <= 2; ++nWide2)
                    {
                        vBorders.push_back(OutdoorGetCornerPreset(anStep[0] * nWide, anStep[1] * nWide,
                                                                  anStep2[0] * nWide2, anStep2[1] * nWide2,
                                                                  nStyle));
                    }
                }
            }
        }
    }
    for (int32_t nFence = 19; nFence <= 21; ++nFence)
    {
        vBorders.push_back(nFence);
    }
    for (int32_t nGate = 372; nGate <= 375; ++nGate)
    {
        vBorders.push_back(nGate);
    }
    std::erase_if(vBorders, [](int32_t nPreset) { return nPreset <= 0; });
    return vBorders;
}

// An outdoor level lays a row over size / 8 cells: the row must be one cell
// or more, in whole cells.
void sExpectWholeCells(const SPRESETDEF* ptRow)
{
    EXPECT_GE(ptRow->nSizeX, 8) << "preset " << ptRow->nDef;
    EXPECT_GE(ptRow->nSizeY, 8) << "preset " << ptRow->nDef;
    EXPECT_EQ(ptRow->nSizeX % 8, 0) << "preset " << ptRow->nDef << " covers whole cells";
    EXPECT_EQ(ptRow->nSizeY % 8, 0) << "preset " << ptRow->nDef << " covers whole cells";
}

class LevelTablesBundledTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
};

// Rules every edit of the bundled tables must keep (ctest -L rules).
using LevelTablesBundledRules = LevelTablesBundledTest;

TEST_F(LevelTablesBundledRules, EveryLevelFindsItsTypePresetMazeAndWarps)
{
    ASSERT_GT(sgtDataTables.nLevelData, 1);
    for (int nLevel = 1; nLevel < sgtDataTables.nLevelData; ++nLevel)
    {
        const SLEVELDEF* ptDef = DataTablesGetLevelDef(nLevel);
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(nLevel);
        ASSERT_NE(DataTablesGetLevelTypeDef(ptDef->nLevelType), nullptr) << "level " << nLevel;
        EXPECT_EQ(DataTablesLevelTypeInAct(ptDef->nLevelType, ptLevel->nAct), 1) << "level " << nLevel;
        if (ptDef->nDrlgType == kDrlgMaze)
        {
            EXPECT_EQ(DataTablesFindMazeDef(nLevel)->nLevel, nLevel);
        }
        if (ptDef->nDrlgType == kDrlgPreset)
        {
            EXPECT_NE(DataTablesFindLevelPresetByDef(nLevel), nullptr) << "level " << nLevel;
        }
        for (size_t nSlot = 0; nSlot < std::size(ptDef->nWarp); ++nSlot)
        {
            const int32_t nWarp = ptDef->nWarp[nSlot];
            if (nWarp >= 0)
            {
                EXPECT_EQ(DataTablesFindWarpDef(nWarp, 'b')->nId, nWarp);
            }
            // A slot without a neighbour has no warp: warp 0 there would keep
            // the slot from being linked and mark its exit rooms as special.
            if (ptDef->nVis[nSlot] == 0)
            {
                EXPECT_EQ(nWarp, -1) << "level " << nLevel << " slot " << nSlot;
            }
        }
    }
}

TEST_F(LevelTablesBundledRules, EveryLevelAMazeRuleNamesHasTheTypesTheRuleExpects)
{
    const struct
    {
        LEVELID eFirst;
        LEVELID eLast;
        int32_t nLevelType;
    } atRules[] = {{8, 10, LVLTYPE_ACT_1_CAVES},      {18, 19, LVLTYPE_ACT_1_CRYPT},
                   {21, 24, LVLTYPE_ACT_1_CRYPT},     {28, 28, LVLTYPE_ACT_1_TOWER},
                   {29, 31, LVLTYPE_ACT_1_CATACOMBS}, {34, 35, LVLTYPE_ACT_1_HALLS},
                   {47, 49, LVLTYPE_ACT_2_SEWERS},    {65, 65, LVLTYPE_ACT_2_SEWERS},
                   {52, 52, LVLTYPE_ACT_2_CELLAR},    {54, 54, LVLTYPE_ACT_2_CELLAR},
                   {55, 61, LVLTYPE_ACT_2_TOMBS},     {66, 72, LVLTYPE_ACT_2_TOMBS},
                   {64, 64, LVLTYPE_ACT_2_LAIR},      {84, 85, LVLTYPE_ACT_3_TEMPLE},
                   {92, 92, LVLTYPE_ACT_3_SPIRE},     {100, 101, LVLTYPE_ACT_3_DUNGEON},
                   {107, 107, LVLTYPE_ACT_4_LAVA},    {113, 116, LVLTYPE_ACT_5_ICE},
                   {118, 119, LVLTYPE_ACT_5_ICE},     {123, 124, LVLTYPE_ACT_5_SUMMIT},
                   {129, 129, LVLTYPE_ACT_5_TOWER}};
    for (const auto& rtRule : atRules)
    {
        for (LEVELID eLevel = rtRule.eFirst; eLevel <= rtRule.eLast; ++eLevel)
        {
            const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevel);
            ASSERT_NE(ptDef, nullptr) << "level " << eLevel;
            EXPECT_EQ(ptDef->nDrlgType, kDrlgMaze) << "level " << eLevel;
            EXPECT_EQ(ptDef->nLevelType, rtRule.nLevelType) << "level " << eLevel;
        }
    }
    // Level 28 joins the preset level 27 on the side its map file gives.
    EXPECT_EQ(DataTablesGetLevelDef(27)->nDrlgType, kDrlgPreset);
    EXPECT_GE(DataTablesFindLevelPresetByDef(27)->nFiles, 3);
}

TEST_F(LevelTablesBundledRules, EveryPresetAMazeRuleCanMakeHasAFileThatFitsItsRoom)
{
    std::vector<LEVELID> vMazeLevels;
    for (LEVELID eLevel = 1; eLevel < sgtDataTables.nLevelData; ++eLevel)
    {
        if (DataTablesGetLevelDef(eLevel)->nDrlgType == kDrlgMaze)
        {
            vMazeLevels.push_back(eLevel);
        }
    }
    int nChecked = 0;
    for (const auto& rtType : katMazeTypes)
    {
        const std::vector<int32_t> vPresets = sMazeTypeRows(rtType);
        for (const LEVELID eLevel : vMazeLevels)
        {
            if (DataTablesGetLevelDef(eLevel)->nLevelType != rtType.nLevelType)
            {
                continue;
            }
            const SMAZEDEF* ptMaze = DataTablesFindMazeDef(eLevel);
            for (const int32_t nPreset : vPresets)
            {
                const SPRESETDEF* ptRow = PresetFindDef(nPreset);
                ASSERT_NE(ptRow, nullptr) << "preset " << nPreset << " of level " << eLevel;
                ASSERT_GE(ptRow->nFiles, 1) << "preset " << nPreset;
                EXPECT_EQ(ptRow->nSizeX, ptMaze->nSizeX) << "preset " << nPreset << " in level " << eLevel;
                EXPECT_EQ(ptRow->nSizeY, ptMaze->nSizeY) << "preset " << nPreset << " in level " << eLevel;
                SDRLGFILE* ptFile = nullptr;
                PresetLoadFile(&ptFile, nullptr, ptRow->szFile[0]);
                ASSERT_TRUE(PresetFileIsLoaded(ptFile)) << ptRow->szFile[0];
                EXPECT_EQ(ptFile->nSizeX, ptMaze->nSizeX) << ptRow->szFile[0];
                EXPECT_EQ(ptFile->nSizeY, ptMaze->nSizeY) << ptRow->szFile[0];
                PresetFreeFile(&ptFile);
                ++nChecked;
            }
        }
    }
    EXPECT_GT(nChecked, 1000);
}

// Loads a map file and answers its cluster count, or -1 when it cannot be
// read.
int32_t sClustersOfFile(const char* szFile)
{
    SDRLGFILE* ptFile = nullptr;
    PresetLoadFile(&ptFile, nullptr, szFile);
    const int32_t nClusters = PresetFileIsLoaded(ptFile) ? ptFile->nClusters : -1;
    PresetFreeFile(&ptFile);
    return nClusters;
}

TEST_F(LevelTablesBundledRules, EveryPieceTheOutdoorGeneratorsOfActIndexes0And3And4Place)
{
    // Every row the generators of act indexes 0, 3 and 4 place: whole cells,
    // enough files for the file indexes the rules give, a first file that
    // loads.
    int nChecked = 0;
    for (const auto& rtRange : katWildAct3SiegeRows)
    {
        for (int32_t nDef = rtRange.nFirst; nDef <= rtRange.nLast; ++nDef)
        {
            const SPRESETDEF* ptRow = PresetFindDef(nDef);
            ASSERT_NE(ptRow, nullptr) << "preset " << nDef;
            sExpectWholeCells(ptRow);
            EXPECT_GE(ptRow->nFiles, rtRange.nFiles) << "preset " << nDef;
            EXPECT_GE(sClustersOfFile(ptRow->szFile[0]), 0) << ptRow->szFile[0];
            ++nChecked;
        }
    }
    EXPECT_EQ(nChecked, 177);
    // Level 110 holds its fifteen pieces side by side.
    EXPECT_GE(DataTablesGetLevelDef(110)->nSizeX[0] / 8, 15 * (PresetGetSizeX(865) / 8));
    // The siege substitution rows hold only tiles of styles 48 and 49.
    int32_t nRows = 0;
    STILESUB* ptRows = TileSubGetKindRows(12, &nRows);
    ASSERT_GT(nRows, 0);
    for (int32_t k = 0; k < nRows; ++k)
    {
        SDRLGFILE* ptFile = nullptr;
        PresetLoadFile(&ptFile, nullptr, ptRows[k].szFile);
        ASSERT_TRUE(PresetFileIsLoaded(ptFile)) << ptRows[k].szFile;
        EXPECT_GT(ptFile->nClusters, 0);
        for (int32_t nWall = 0; nWall < ptFile->nWalls; ++nWall)
        {
            for (int32_t i = 0; i < (ptFile->nSizeX + 1) * (ptFile->nSizeY + 1); ++i)
            {
                const uint32_t dwCell = ptFile->apdwWalls[nWall][i];
                if ((dwCell & TILECELL_WALL) != 0)
                {
                    EXPECT_TRUE(TileCellStyle(dwCell) == 48 || TileCellStyle(dwCell) == 49)
                        << ptRows[k].szFile;
                }
            }
        }
        PresetFreeFile(&ptFile);
    }
}

TEST_F(LevelTablesBundledRules, EveryRowBothAMazeAndAnOutdoorLevelPlaceCoversWholeCells)
{
    // A maze gives every room its own room size; an outdoor level lays a row
    // over size / 8 cells, so a row both place must be whole cells, or its
    // map reaches into the next cell's room.
    std::set<int32_t> tMaze;
    for (const auto& rtType : katMazeTypes)
    {
        const std::vector<int32_t> vRows = sMazeTypeRows(rtType);
        tMaze.insert(vRows.begin(), vRows.end());
    }
    std::set<int32_t> tOutdoor;
    for (const auto& rtRange : katWildAct3SiegeRows)
    {
        for (int32_t nDef = rtRange.nFirst; nDef <= rtRange.nLast; ++nDef)
        {
            tOutdoor.insert(nDef);
        }
    }
    // The desert's and the jungle's rows, every one of these ranges.
    for (const auto& [nFirst, nLast] : {std::pair{362, 413}, std::pair{529, 658}})
    {
        for (int32_t nDef = nFirst; nDef <= nLast; ++nDef)
        {
            tOutdoor.insert(nDef);
        }
    }
    const std::vector<int32_t> vBorders = sBorderRows();
    tOutdoor.insert(vBorders.begin(), vBorders.end());
    std::set<int32_t> tBoth;
    std::ranges::set_intersection(tMaze, tOutdoor, std::inserter(tBoth, tBoth.begin()));
    // The base rows of maze types 3, 4, 17 and 33 (level 2's connection, level
    // 17's piece, a desert set piece, a siege tile translation of level 117)
    // and type 28's filler (level 108's arrangement).
    EXPECT_EQ(tBoth, (std::set<int32_t>{52, 108, 413, 836, 1002}));
    for (const int32_t nDef : tBoth)
    {
        const SPRESETDEF* ptRow = PresetFindDef(nDef);
        ASSERT_NE(ptRow, nullptr) << "preset " << nDef;
        sExpectWholeCells(ptRow);
    }
}

TEST_F(LevelTablesBundledRules, EveryRowAndKindTheOutdoorRulesReadExists)
{
    // The levels of the act layouts with the types their borders and floors
    // expect: act index, first and last level, level type, generator type.
    constexpr int kDrlgOutdoor = 3;
    const struct
    {
        LEVELID eFirst;
        LEVELID eLast;
        int32_t nLevelType;
        int nDrlgType;
    } atLevels[] = {
        {1, 1, LVLTYPE_ACT_1_TOWN, kDrlgPreset},          {2, 7, LVLTYPE_ACT_1_WILDERNESS, kDrlgOutdoor},
        {17, 17, LVLTYPE_ACT_1_WILDERNESS, kDrlgOutdoor}, {40, 40, LVLTYPE_ACT_2_TOWN, kDrlgPreset},
        {41, 46, LVLTYPE_ACT_2_DESERT, kDrlgOutdoor},     {75, 75, LVLTYPE_ACT_3_TOWN, kDrlgPreset},
        {76, 81, LVLTYPE_ACT_3_JUNGLE, kDrlgOutdoor},     {82, 83, LVLTYPE_ACT_3_DUNGEON, kDrlgOutdoor},
        {103, 103, LVLTYPE_ACT_4_TOWN, kDrlgPreset},      {104, 106, LVLTYPE_ACT_4_MESA, kDrlgOutdoor},
        {108, 108, LVLTYPE_ACT_4_LAVA, kDrlgOutdoor},     {109, 109, LVLTYPE_ACT_5_TOWN, kDrlgPreset},
        {110, 112, LVLTYPE_ACT_5_RUINS, kDrlgOutdoor},    {117, 117, LVLTYPE_ACT_5_RUINS, kDrlgOutdoor}};
    for (const auto& rtRule : atLevels)
    {
        for (LEVELID eLevel = rtRule.eFirst; eLevel <= rtRule.eLast; ++eLevel)
        {
            const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevel);
            EXPECT_EQ(ptDef->nDrlgType, rtRule.nDrlgType) << "level " << eLevel;
            EXPECT_EQ(ptDef->nLevelType, rtRule.nLevelType) << "level " << eLevel;
            EXPECT_GT(ptDef->nSizeX[0], 0) << "level " << eLevel;
            EXPECT_GT(ptDef->nSizeY[0], 0) << "level " << eLevel;
        }
    }
    // The layout gives level 1 the map of its side (0 to 3) and level 40 map
    // 1 or 2; level 6's draws give level 27 map 0 to 2.
    EXPECT_GE(DataTablesFindLevelPresetByDef(1)->nFiles, 4);
    EXPECT_GE(DataTablesFindLevelPresetByDef(40)->nFiles, 3);
    EXPECT_GE(DataTablesFindLevelPresetByDef(27)->nFiles, 3);

    // Every border row: one cell, a file that loads, and for the styles whose
    // gates pick file 3 (4 on level 17) those files too.
    int nChecked = 0;
    for (const int32_t nPreset : sBorderRows())
    {
        const SPRESETDEF* ptRow = PresetFindDef(nPreset);
        ASSERT_NE(ptRow, nullptr) << "border preset " << nPreset;
        // The siege borders (styles 4 and 5) cover two by two cells.
        const bool bSiege = (nPreset >= 881 && nPreset <= 892) || (nPreset >= 957 && nPreset <= 968);
        EXPECT_EQ(ptRow->nSizeX, bSiege ? 16 : 8) << "border preset " << nPreset;
        EXPECT_EQ(ptRow->nSizeY, bSiege ? 16 : 8) << "border preset " << nPreset;
        ASSERT_GE(ptRow->nFiles, 1) << "border preset " << nPreset;
        const bool bDesert = nPreset >= 364 && nPreset <= 375;
        for (int32_t nFile = 0; nFile < (bDesert ? 1 : 5); ++nFile)
        {
            EXPECT_GE(sClustersOfFile(ptRow->szFile[nFile]), 0) << ptRow->szFile[nFile];
        }
        ++nChecked;
    }
    EXPECT_GT(nChecked, 100);

    // Every substitution kind an outdoor level names has rows, each with a
    // map file that holds clusters.
    for (LEVELID eLevel = 1; eLevel < sgtDataTables.nLevelData; ++eLevel)
    {
        const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevel);
        if (ptDef->nDrlgType != kDrlgOutdoor)
        {
            continue;
        }
        for (const int32_t nKind : {ptDef->nSubType, ptDef->nSubWaypoint, ptDef->nSubShrine})
        {
            if (nKind < 0)
            {
                continue;
            }
            const STILESUB* ptRow = DataTablesGetTileSubsByType(nKind);
            ASSERT_NE(ptRow, nullptr) << "kind " << nKind << " of level " << eLevel;
            ASSERT_EQ(ptRow->nType, nKind) << "kind " << nKind << " of level " << eLevel;
            for (; DataTablesGetTileSubWork(ptRow) != nullptr && ptRow->nType == nKind; ++ptRow)
            {
                EXPECT_GT(sClustersOfFile(ptRow->szFile), 0) << ptRow->szFile;
            }
        }
        if (ptDef->nSubType >= 0)
        {
            EXPECT_GE(ptDef->nSubTheme, 0) << "level " << eLevel;
            EXPECT_LT(ptDef->nSubTheme, 5) << "level " << eLevel;
        }
    }
}

TEST_F(LevelTablesBundledTest, WithoutMapFilesTheMapFileLockExists)
{
    EXPECT_NE(gptSubsFilesCS, nullptr);
    EXPECT_EQ(DataTablesGetTileSubFile(0), nullptr);
    EXPECT_STREQ(DataTablesGetTileSubsByType(7)->szFile, "DATA\\GLOBAL\\TILES\\Act2\\Subs\\DesertBones.km1");
}

TEST_F(LevelTablesBundledRules, EveryLevelTypeLoadsItsTileFiles)
{
    DataTablesLoadLevelTypeTiles();
    for (int nLevelType = 1; nLevelType < DataTablesGetLevelTypeCount(); ++nLevelType)
    {
        EXPECT_GT(KaCMPGetTileCount(DataTablesGetLevelTypeTileArea(nLevelType)), 0) << "type " << nLevelType;
    }
    DataTablesFreeLevelTypeTiles();
}

TEST_F(LevelTablesBundledTest, ArenaAndTemplatesAnswer)
{
    EXPECT_EQ(DataTablesGetArenaStats(0)->nPlayerKill, 10);
    EXPECT_EQ(DataTablesGetCharTemplateCount(), 5);
    const SCHARTEMPLATE* ptWarden = DataTablesGetCharTemplate(2, 12);
    EXPECT_STREQ(ptWarden->szName, "Warden Veteran");
    EXPECT_EQ(ptWarden->tItems[1].dwCode, 0x20706163u); // "cap "
    EXPECT_EQ(ptWarden->tItems[1].nLoc, 1);             // head
    EXPECT_EQ(ptWarden->tItems[1].nCount, 1);
    EXPECT_EQ(DataTablesGetCharTemplateClass(1, 30), DataTablesGetCharTemplate(2, 1)->nClass);
    EXPECT_NE(DataTablesGetAutomapCel(1, 0, 0, 0), -1);
}

} // namespace

namespace
{

// The desert's and the jungle's rows: sizes that their fixed places need,
// the files their fixed file indices read, and maps that load.
TEST_F(LevelTablesBundledRules, EveryDesertAndJungleRowFitsThePlaceItsRuleGivesIt)
{
    for (LEVELID eLevel = 76; eLevel <= 78; ++eLevel)
    {
        const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevel);
        for (int32_t nDifficulty = 0; nDifficulty < NUM_DIFFICULTIES; ++nDifficulty)
        {
            EXPECT_EQ(ptDef->nSizeX[nDifficulty], 64) << "level " << eLevel << ": two blocks wide";
            EXPECT_EQ(ptDef->nSizeY[nDifficulty], 192) << "level " << eLevel << ": six blocks high";
        }
    }
    const int32_t nPieceWidth = DataTablesGetLevelDef(76)->nSizeX[0];
    // Rows first..last: exact size (0: at most 16 x 32), and the files a rule reads.
    const struct
    {
        int32_t nFirst;
        int32_t nLast;
        int32_t nWidth;
        int32_t nHeight;
        int32_t nFiles;
    } atRows[] = {
        {362, 363, 8, 8, 1},
        {376, 387, 16, 16, 3},
        {388, 390, 0, 0, 1},
        {392, 393, 0, 0, 1},
        {394, 413, 0, 0, 1},
        {529, 572, 32, 32, 1},
        {573, 574, nPieceWidth, 32, 2},
        {575, 604, 32, 32, 3},
        {605, 613, 8, 8, 1},
        {614, 614, 16, 8, 1},
        {615, 628, 0, 0, 1},
        {629, 630, 0, 0, 2},
        {631, 643, 0, 0, 1},
        {644, 644, 16, 8, 1},
        {645, 645, 8, 8, 1},
        {646, 647, 0, 0, 2},
        {648, 658, 0, 0, 1},
    };
    for (const auto& rtRows : atRows)
    {
        for (int32_t nPreset = rtRows.nFirst; nPreset <= rtRows.nLast; ++nPreset)
        {
            const SPRESETDEF* ptRow = PresetFindDef(nPreset);
            ASSERT_NE(ptRow, nullptr) << "preset " << nPreset;
            if (rtRows.nWidth > 0)
            {
                EXPECT_EQ(ptRow->nSizeX, rtRows.nWidth) << "preset " << nPreset;
                EXPECT_EQ(ptRow->nSizeY, rtRows.nHeight) << "preset " << nPreset;
            }
            else
            {
                EXPECT_LE(ptRow->nSizeX, 32) << "preset " << nPreset;
                EXPECT_LE(ptRow->nSizeY, 32) << "preset " << nPreset;
            }
            sExpectWholeCells(ptRow);
            ASSERT_GE(ptRow->nFiles, rtRows.nFiles) << "preset " << nPreset;
            for (int32_t nFile = 0; nFile < ptRow->nFiles; ++nFile)
            {
                EXPECT_GE(sClustersOfFile(ptRow->szFile[nFile]), 0) << ptRow->szFile[nFile];
            }
        }
    }
    // Level 83's six pieces lie at cells 0, 2 and 6 of two rows of four.
    EXPECT_LE(PresetFindDef(653)->nSizeX, 16);
    EXPECT_LE(PresetFindDef(656)->nSizeX, 16);
}

} // namespace
