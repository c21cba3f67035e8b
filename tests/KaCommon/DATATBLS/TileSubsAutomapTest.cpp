// Tile substitutions (type starts, the map-file lock by start-up mode, the
// working areas beside the rows) and the automap cel choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Automap.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "LevelTablesFixture.h"

namespace
{

class TileSubsTest : public katest::LevelTablesTest
{
protected:
    // The rows go before the base teardown, so a test that stops early or ends with a loaded table
    // leaves no rows and no lock to the next one.
    void TearDown() override
    {
        DataTablesFreeTileSubs();
        LevelTablesTest::TearDown();
    }

    // One row per type, in order; every row's file is expansion only when asked.
    void WriteSubs(const std::vector<int>& vTypes, const std::string& sExpansion = "0") const
    {
        std::vector<std::vector<std::string>> vRows;
        for (const int nType : vTypes)
        {
            vRows.push_back({std::to_string(nType), "subs/t" + std::to_string(nType) + ".km1", sExpansion});
        }
        WriteTable("lvlsub", Table({"Type", "File", "Expansion"}, vRows));
    }

    // The load handed to CompileThenLoad leaves the lock behind, and a second load with the lock
    // still there asserts. That is why the rows are freed before the load with the modes under
    // test.
    static void Load(int bLoadMaps, int bTileSubs)
    {
        CompileThenLoad([] { DataTablesLoadTileSubs(nullptr, 0, 0); }, &DataTablesFreeTileSubs);
        DataTablesFreeTileSubs();
        DataTablesLoadTileSubs(nullptr, bLoadMaps, bTileSubs);
    }

    // Gives a type's first row as its distance from type 0. Type 0 has no rows in the test that
    // calls this, so its start is row 0 and the distance is the row number.
    static int Start(int nType)
    {
        return static_cast<int>(DataTablesGetTileSubsByType(nType) - DataTablesGetTileSubsByType(0));
    }
};

TEST_F(TileSubsTest, TypeStartsMarkEachRunOfAType)
{
    WriteSubs({1, 1, 2, 2, 2, 5});
    Load(0, 0);
    // Rows 0 and 1 hold type 1, rows 2 to 4 type 2 and row 5 type 5. Types 0, 3 and 4 have no row
    // and keep start 0, so a start of 0 does not prove that the type exists.
    const int anStarts[] = {0, 0, 2, 0, 0, 5};
    for (int nType = 0; nType <= 5; ++nType)
    {
        EXPECT_EQ(Start(nType), anStarts[nType]) << "type " << nType;
    }
    EXPECT_EQ(DataTablesGetTileSubsByType(6), nullptr); // above the largest type
    EXPECT_DEATH(DataTablesGetTileSubsByType(-1), "nType >= 0");
}

TEST_F(TileSubsTest, TypesAllZeroLeaveNoStarts)
{
    WriteSubs({0, 0});
    Load(0, 0);
    // With 0 as the largest type no array of starts is made, so even the query for type 0 asserts
    // instead of giving row 0.
    EXPECT_DEATH(DataTablesGetTileSubsByType(0), "sgpnTileSubsTypeStart");
}

TEST_F(TileSubsTest, NegativeTypeIsRefusedAtLoad)
{
    WriteSubs({1, -2});
    DataTablesSetCompileMode(0);
    // The load is called directly, because it has to exit inside the child process of the death
    // test; Load would end the test program itself. Row 1 is the second row, as rows count from 0.
    EXPECT_EXIT(DataTablesLoadTileSubs(nullptr, 1, 0), ::testing::ExitedWithCode(255),
                "Table 'lvlsub' row 1: a substitution type must not be negative");
}

TEST_F(TileSubsTest, TheLockExistsOnlyWithoutMapFilesAndNamesAreAlwaysRewritten)
{
    WriteSubs({1, 2}, "1"); // expansion rows, so that a classic game loads no file
    PaluSetExpansion(0);
    // The lock follows bLoadMaps alone: it is absent with 1 and present with 0, whatever bTileSubs
    // says.
    const struct
    {
        int bLoadMaps;
        int bTileSubs;
        bool bLock;
    } atCases[] = {{1, 0, false}, {0, 1, true}, {0, 0, true}};
    for (const auto& tCase : atCases)
    {
        Load(tCase.bLoadMaps, tCase.bTileSubs);
        EXPECT_EQ(gptSubsFilesCS != nullptr, tCase.bLock) << tCase.bLoadMaps << tCase.bTileSubs;
        EXPECT_STREQ(DataTablesGetTileSubsByType(2)->szFile, "DATA\\GLOBAL\\TILES\\subs\\t2.km1");
        EXPECT_EQ(DataTablesGetTileSubFile(0), nullptr);
        DataTablesFreeTileSubs();
        // The lock has to go with the rows, or the first load of the next pass would assert.
        EXPECT_EQ(gptSubsFilesCS, nullptr);
    }
}

TEST_F(TileSubsTest, LoadingTwiceWithoutFreeingFailsOnTheLock)
{
    WriteSubs({1});
    Load(0, 0);
    EXPECT_DEATH(DataTablesLoadTileSubs(nullptr, 0, 0), "gptSubsFilesCS == FALSE");
}

TEST_F(TileSubsTest, AnUnreadableSubstitutionFileIsReportedAndTheLoadGoesOn)
{
    WriteSubs({1, 2});
    // The named map files do not exist: their records are empty; each row is
    // reported and substitutes nothing, and the other rows still load.
    Load(0, 0);
    // Freed first because the lock of the load above still exists; then loaded again with
    // bTileSubs 1, so that the map files are asked for.
    DataTablesFreeTileSubs();
    DataTablesLoadTileSubs(nullptr, 0, 1);
    EXPECT_FALSE(PresetFileIsLoaded(DataTablesGetTileSubFile(0)));
    EXPECT_FALSE(PresetFileIsLoaded(DataTablesGetTileSubFile(1)));
    EXPECT_NE(DataTablesGetTileSubFile(1), nullptr) << "the second row was reached";
}

TEST_F(TileSubsTest, WorkingAreasLieBesideTheRowsAndReleaseTheirFiles)
{
    WriteSubs({1, 2});
    Load(0, 0);
    STILESUB* ptRow = DataTablesGetTileSubsByType(2);
    STILESUBWORK* ptWork = DataTablesGetTileSubWork(ptRow);
    ASSERT_NE(ptWork, nullptr);
    EXPECT_NE(ptWork, DataTablesGetTileSubWork(DataTablesGetTileSubsByType(1)));
    // Type 2 is the last row, so ptRow + 1 points just past the table and has no working area.
    EXPECT_EQ(DataTablesGetTileSubWork(ptRow + 1), nullptr);
    // The file does not exist, but its empty record still counts as cached. It is stored in the
    // working area, so freeing the rows has to release it and bring the count back to 0.
    PresetLoadFile(&ptWork->ptFile, nullptr, ptRow->szFile);
    EXPECT_EQ(PresetGetCachedFileCount(), 1);
    DataTablesFreeTileSubs();
    EXPECT_EQ(PresetGetCachedFileCount(), 0);
}

class AutomapTest : public katest::LevelTablesTest
{
protected:
    void TearDown() override
    {
        DataTablesFreeAutomap();
        LevelTablesTest::TearDown();
    }

    void WriteAutomap(const std::vector<std::vector<std::string>>& vRows) const
    {
        WriteTable("automap", Table({"LevelName", "TileName", "Style", "StartSequence", "EndSequence", "Cel1",
                                     "Cel2", "Cel3", "Cel4"},
                                    vRows));
    }

    static void Load()
    {
        CompileThenLoad([] { DataTablesLoadAutomap(nullptr); }, &DataTablesFreeAutomap);
    }
};

TEST_F(AutomapTest, CelChoiceFollowsTileStyleAndSequence)
{
    // The first two rows overlap on purpose: the narrow one comes first and the wide one catches
    // what it leaves. A 255 in Style or StartSequence matches any value.
    WriteAutomap({{"1 Town", "wl", "2", "3", "5", "7", "-1", "", ""},
                  {"1 Town", "wl", "255", "255", "0", "8", "-1", "", ""},
                  {"1 Town", "0x", "1", "255", "0", "9", "-1", "", ""},
                  {"2 Town", "fl", "255", "255", "0", "12", "-1", "14", "-1"}});
    Load();
    // Sequence 6 lies outside 3 to 5 of the first row, so the second row answers with 8. Style 2
    // on base tile 0 matches no row and gives -1, as do level types that no row names.
    const struct
    {
        int nLevelType;
        int nBaseTile;
        int nStyle;
        int nSequence;
        int nCel;
    } atCases[] = {
        {1, 1, 2, 3, 7},   {1, 1, 2, 5, 7},  {1, 1, 2, 6, 8},   {1, 1, 3, 4, 8}, // style, then sequence range
        {1, 0, 1, 40, 9},  {1, 0, 2, 0, -1},                                     // "0x" is base tile 0 ("fl")
        {12, 0, 0, 0, 12}, // one valid cel of 12, -1, 14
        {0, 1, 2, 3, -1},  {3, 0, 0, 0, -1}, {36, 0, 0, 0, -1}, {-1, 0, 0, 0, -1},
    };
    for (const auto& tCase : atCases)
    {
        EXPECT_EQ(DataTablesGetAutomapCel(tCase.nLevelType, tCase.nBaseTile, tCase.nStyle, tCase.nSequence),
                  tCase.nCel)
            << tCase.nLevelType << " " << tCase.nBaseTile << " " << tCase.nStyle << " " << tCase.nSequence;
    }
}

TEST_F(AutomapTest, FreshSeedPicksCelZeroOfThree)
{
    WriteAutomap({{"5 Ice", "co", "255", "255", "0", "30", "31", "32", "-1"}});
    Load();
    // The seed starts at (0, 666) after every load: 666 modulo 3 is 0.
    EXPECT_EQ(DataTablesGetAutomapCel(33, 12, 0, 0), 30);
    DataTablesFreeAutomap();
    DataTablesLoadAutomap(nullptr);
    EXPECT_EQ(DataTablesGetAutomapCel(33, 12, 0, 0), 30);
}

TEST_F(AutomapTest, MalformedRowsEndTheLoad)
{
    // The last field is matched as a regular expression, hence the escaped brackets. The third row
    // starts its cels with -1, which leaves it no valid cel although a 4 follows.
    const struct
    {
        std::vector<std::string> vRow;
        const char* szAssertion;
    } atCases[] = {
        {{"1 Nowhere", "fl", "0", "0", "0", "1"}, "ii < NUM_LEVEL_TYPES"},
        {{"1 Town", "zz", "0", "0", "0", "1"}, "ii < NUM_BASE_TILES"},
        {{"1 Town", "fl", "0", "0", "0", "-1", "4"}, "ptSubs\\[ii\\].nCelNum"},
    };
    for (const auto& tCase : atCases)
    {
        WriteAutomap({tCase.vRow});
        DataTablesSetCompileMode(0);
        // The load dies in a child process, so this process keeps no rows and the next case can
        // write its table afresh.
        EXPECT_DEATH(DataTablesLoadAutomap(nullptr), tCase.szAssertion);
    }
}

} // namespace
