// Level types: the tile path rule, the accessors' bounds and the tile files
// loaded per type through the tile library.
#include <gtest/gtest.h>

#include <string>

#include "KaCommon/DATATBLS/LevelTypes.h"
#include "LevelTablesFixture.h"
#include "Platform/KaCMP/KaCMP.h"
#include "tools/TileFiles/TileFileWriter.h"

namespace
{

// Each test writes a small lvltypes text, and where needed tile files, into a scratch data folder,
// then has Load translate it and read back the compiled form before it questions the accessors.
// The table and the tile areas are state shared by the whole process, so TearDown frees both and
// lets the base class put the expansion setting back. It also runs after tests that loaded nothing
// or have already freed everything, so the free functions must accept that.
class LevelTypesTest : public katest::LevelTablesTest
{
protected:
    void TearDown() override
    {
        DataTablesFreeLevelTypeTiles();
        DataTablesFreeLevelTypes();
        LevelTablesTest::TearDown();
    }

    // lvltypes with three file columns; each row: files, act, expansion.
    void WriteLevelTypes(const std::vector<std::vector<std::string>>& vRows) const
    {
        WriteTable("lvltypes", Table({"File 1", "File 2", "File 3", "Act", "Expansion"}, vRows));
    }

    // A tile file of nTiles floor tiles in the scratch data folder.
    void WriteTileFile(const std::string& sRelative, int nTiles) const
    {
        std::vector<SKACMPTILE> vTiles(static_cast<size_t>(nTiles));
        std::string sError;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(
            TileFileWrite((m_tData.Path() / "DATA/GLOBAL/TILES" / sRelative).string(), vTiles, &sError))
            << sError;
    }

    static void Load()
    {
        // The lambda supplies the loader's argument, since CompileThenLoad calls fnLoad with none.
        CompileThenLoad([] { DataTablesLoadLevelTypes(nullptr); }, &DataTablesFreeLevelTypes);
    }

    static std::string File(int nLevelType, int nFile)
    {
        // The filler text shows whether the accessor wrote at all: an empty result below means it
        // stored an empty string, not that it left the buffer alone.
        char szFile[TILE_PATH_FIELD_SIZE] = "unchanged";
        DataTablesGetLevelTypeFile(nLevelType, nFile, szFile);
        return szFile;
    }
};

TEST_F(LevelTypesTest, FileNamesBecomeFullPathsWithBackslashes)
{
    const std::string sLongest(41, 'n'); // 18 characters of folder and separator make 59
    // One-character entries come back as written, "x" just like "0", while longer names get the
    // folder in front and have "/" turned into "\".
    WriteLevelTypes({{"a/b.kt1", "0", "", "1", "0"}, {sLongest, "x", "c\\d.kt1", "1", "0"}});
    Load();
    EXPECT_EQ(File(0, 0), "DATA\\GLOBAL\\TILES\\a\\b.kt1");
    EXPECT_EQ(File(0, 1), "0");
    EXPECT_EQ(File(0, 2), "");
    EXPECT_EQ(File(1, 0), "DATA\\GLOBAL\\TILES\\" + sLongest);
    EXPECT_EQ(File(1, 1), "x");
    EXPECT_EQ(File(1, 2), "DATA\\GLOBAL\\TILES\\c\\d.kt1");
}

TEST_F(LevelTypesTest, NameTooLongForItsFieldEndsTheLoadNamingTheRow)
{
    // 18 characters of folder plus 42 make 60, one more than the longest path accepted above. Rows
    // count from 0, so the second is reported as row 1.
    WriteLevelTypes({{"0", "", "", "1", "0"}, {"0", std::string(42, 'n'), "", "1", "0"}});
    EXPECT_EXIT(Load(), ::testing::ExitedWithCode(255), "Table 'lvltypes' row 1: a file name does not fit");
}

TEST_F(LevelTypesTest, AccessorsAnswerNothingOutsideTheTable)
{
    WriteLevelTypes({{"a.kt1", "0", "", "2", "0"}});
    Load();
    EXPECT_NE(DataTablesGetLevelTypeDef(0), nullptr);
    // With one row, -1 lies just below the table and 1 is the first index past it.
    for (const int nLevelType : {-1, 1, 1 << 20})
    {
        EXPECT_EQ(DataTablesGetLevelTypeDef(nLevelType), nullptr);
        // Act 2 is the act of row 0, so a clamped index would answer 1 here.
        EXPECT_EQ(DataTablesLevelTypeInAct(nLevelType, 2), 0);
        EXPECT_EQ(File(nLevelType, 0), "");
    }
    for (const int nFile : {-1, LEVEL_TYPE_FILES})
    {
        EXPECT_EQ(File(0, nFile), "");
    }
}

TEST_F(LevelTypesTest, ActIsComparedAsAByte)
{
    WriteLevelTypes({{"0", "", "", "2", "0"}});
    Load();
    EXPECT_EQ(DataTablesLevelTypeInAct(0, 2), 1);
    // 258 is 0x102, whose low byte is 2.
    EXPECT_EQ(DataTablesLevelTypeInAct(0, 256 + 2), 1);
    EXPECT_EQ(DataTablesLevelTypeInAct(0, 3), 0);
}

TEST_F(LevelTypesTest, AccessorsAndTileLoaderNeedTheTable)
{
    // Nothing is loaded here, so each call must stop on the check that names the table pointer.
    EXPECT_DEATH(DataTablesGetLevelTypeDef(0), "sgptDrlgLevelTypeDefs");
    EXPECT_DEATH(DataTablesLevelTypeInAct(0, 0), "sgptDrlgLevelTypeDefs");
    EXPECT_DEATH(File(0, 0), "sgptDrlgLevelTypeDefs");
    EXPECT_DEATH(DataTablesLoadLevelTypeTiles(), "sgptDrlgLevelTypeDefs");
}

TEST_F(LevelTypesTest, TilesLoadUpToTheListEndAndExpansionTypesOnlyInExpansionGames)
{
    WriteTileFile("a/b.kt1", 2);
    WriteTileFile("a/c.kt1", 3);
    WriteTileFile("a/late.kt1", 5);
    // A "0" entry ends a type's file list. Type 1 gets 2 + 3 = 5 tiles; type 2 gets 3, and would
    // have 8 if late.kt1 after the "0" were read.
    WriteLevelTypes({
        {"0", "a/b.kt1", "", "0", "0"},           // ends at once: nothing loaded
        {"a/b.kt1", "a/c.kt1", "0", "0", "0"},    // both files, into one area
        {"a/c.kt1", "0", "a/late.kt1", "4", "1"}, // expansion only
    });
    const struct
    {
        int bExpansion;
        int anTiles[3];
    } atCases[] = {{0, {0, 5, 0}}, {1, {0, 5, 3}}};
    for (const auto& tCase : atCases)
    {
        PaluSetExpansion(tCase.bExpansion);
        Load();
        DataTablesLoadLevelTypeTiles();
        for (int nLevelType = 0; nLevelType < 3; ++nLevelType)
        {
            EXPECT_EQ(KaCMPGetTileCount(DataTablesGetLevelTypeTileArea(nLevelType)),
                      tCase.anTiles[nLevelType])
                << "type " << nLevelType << ", expansion " << tCase.bExpansion;
        }
        // An expansion type keeps its rewritten names in a classic game too.
        EXPECT_EQ(File(2, 0), "DATA\\GLOBAL\\TILES\\a\\c.kt1");
        DataTablesFreeLevelTypeTiles();
        // Freeing the tiles clears the areas while the table itself is still loaded.
        EXPECT_EQ(DataTablesGetLevelTypeTileArea(1), nullptr);
        DataTablesFreeLevelTypes();
    }
}

} // namespace
