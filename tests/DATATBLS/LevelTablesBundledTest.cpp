// Our bundled level tables hold together: every level's type, preset, maze
// and warps are rows of their tables, every level type's tile files load,
// and the arena tables answer.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/Arena.h"
#include "KaCommon/DATATBLS/Automap.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "Platform/KaCMP/KaCMP.h"
#include "support/BundledTables.h"

namespace
{

// The two nDrlgType values the level test branches on. A level with another value skips both the
// maze and the preset lookup, but still has its type, act and warps checked.
constexpr int kDrlgMaze = 1;
constexpr int kDrlgPreset = 2;

class LevelTablesBundledTest : public ::testing::Test
{
protected:
    // The tables are loaded once for the suite and shared by its tests, so a test that changes or
    // loads something must undo it before it ends.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
};

TEST_F(LevelTablesBundledTest, EveryLevelFindsItsTypePresetMazeAndWarps)
{
    // Row 0 is skipped by the loop, so at least two rows are needed for it to check anything. The
    // assertion keeps an empty table from passing.
    ASSERT_GT(sgtDataTables.nLevelData, 1);
    for (int nLevel = 1; nLevel < sgtDataTables.nLevelData; ++nLevel)
    {
        const SLEVELDEF* ptDef = DataTablesGetLevelDef(nLevel);
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(nLevel);
        // Fatal, unlike the checks after it: a level without a type row ends the test here.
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
        for (const int32_t nWarp : ptDef->nWarp)
        {
            // A negative entry is a slot without a warp. Comparing the id of the row found also
            // catches a lookup that answers with some other row.
            if (nWarp >= 0)
            {
                EXPECT_EQ(DataTablesFindWarpDef(nWarp, 'b')->nId, nWarp);
            }
        }
    }
}

TEST_F(LevelTablesBundledTest, WithoutMapFilesTheMapFileLockExists)
{
    EXPECT_NE(gptSubsFilesCS, nullptr);
    EXPECT_EQ(DataTablesGetTileSubFile(0), nullptr);
    EXPECT_STREQ(DataTablesGetTileSubsByType(2)->szFile, "DATA\\GLOBAL\\TILES\\Act2\\Subs\\DesertBones.km1");
}

TEST_F(LevelTablesBundledTest, EveryLevelTypeLoadsItsTileFiles)
{
    DataTablesLoadLevelTypeTiles();
    for (int nLevelType = 1; nLevelType < DataTablesGetLevelTypeCount(); ++nLevelType)
    {
        // Expectations don't end the test, so the tiles loaded above are freed even when one type
        // has no tiles.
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
    // The code's first character is in the lowest byte and a short code is padded with a space:
    // 0x63 c, 0x61 a, 0x70 p, 0x20.
    EXPECT_EQ(ptWarden->tItems[1].dwCode, 0x20706163u); // "cap "
    EXPECT_EQ(ptWarden->tItems[1].nLoc, 1);             // head
    EXPECT_EQ(ptWarden->tItems[1].nCount, 1);
    EXPECT_EQ(DataTablesGetCharTemplateClass(1, 30), DataTablesGetCharTemplate(2, 1)->nClass);
    EXPECT_NE(DataTablesGetAutomapCel(1, 0, 0, 0), -1);
}

} // namespace
