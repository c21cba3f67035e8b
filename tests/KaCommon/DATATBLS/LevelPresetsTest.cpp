// Level presets, warps and mazes: file names and preset map files by mode
// and game, the warp direction rule and the maze lookup.
#include <gtest/gtest.h>

#include <string>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "LevelTablesFixture.h"

namespace
{

// Checks the level preset, warp and maze tables by writing small tables of known rows, loading
// them and asking the lookups for values traceable to those rows. The preset tests share one
// three-row table and differ in two switches, map file loading and the expansion setting, which
// decide how file names are stored and how many files the cache holds. The warp and maze tests
// write their own tables and also pin the message with which a bad lookup or load ends the
// process. TearDown frees the three tables after every test, including those that loaded none.
class LevelPresetsTest : public katest::LevelTablesTest
{
protected:
    void TearDown() override
    {
        DataTablesFreeLevelPresets();
        DataTablesFreeWarpDefs();
        DataTablesFreeMazeDefs();
        LevelTablesTest::TearDown();
    }

    // Rows: level id, File1, File2, expansion.
    void WritePresets() const
    {
        // Rows 0 and 1 share level 7 and shared.km1, row 2 is the only expansion row, and "0"
        // stands for no file. That makes four named slots but three distinct files.
        WriteTable("lvlprest", Table({"Def", "LevelId", "File1", "File2", "Expansion"},
                                     {{"1", "7", "town/a.km1", "shared.km1", "0"},
                                      {"2", "7", "0", "shared.km1", "0"},
                                      {"3", "9", "ice/b.km1", "0", "1"}}));
    }

    // The compile pass always runs with map loading off and is freed again, so the cached files a
    // test counts come from the last load alone.
    static void LoadPresets(int bLoadMaps)
    {
        CompileThenLoad([] { DataTablesLoadLevelPresets(nullptr, 0); }, &DataTablesFreeLevelPresets);
        DataTablesFreeLevelPresets();
        DataTablesLoadLevelPresets(nullptr, bLoadMaps);
    }

    // Dereferences the row unchecked, so nIndex must be a loaded row, here 0 to 2.
    static std::string File(int nIndex, int nFile) { return DataTablesGetLevelPreset(nIndex)->szFile[nFile]; }
};

TEST_F(LevelPresetsTest, WithoutMapFilesNamesAreRewrittenAndNoFileLoads)
{
    WritePresets();
    LoadPresets(0);
    // The load puts the tiles folder in front and turns the slash into a backslash; the "0"
    // placeholder below stays as it is.
    EXPECT_EQ(File(0, 0), "DATA\\GLOBAL\\TILES\\town\\a.km1");
    EXPECT_EQ(File(1, 0), "0");
    EXPECT_EQ(DataTablesGetLevelPresetFile(0, 0), nullptr);
    EXPECT_EQ(PresetGetCachedFileCount(), 0);
}

TEST_F(LevelPresetsTest, ExpansionRowInAClassicGameKeepsItsNamesAndLoadsNothing)
{
    WritePresets();
    // Must precede the load, which reads the setting to decide whether row 2 is handled.
    PaluSetExpansion(0);
    LoadPresets(1);
    EXPECT_EQ(File(2, 0), "ice/b.km1");
    EXPECT_EQ(DataTablesGetLevelPresetFile(2, 0), nullptr);
    EXPECT_EQ(PresetGetCachedFileCount(), 2); // town/a and shared

    DataTablesFreeLevelPresets();
    PaluSetExpansion(1);
    LoadPresets(1);
    EXPECT_EQ(File(2, 0), "DATA\\GLOBAL\\TILES\\ice\\b.km1");
    EXPECT_NE(DataTablesGetLevelPresetFile(2, 0), nullptr);
}

TEST_F(LevelPresetsTest, MapFilesAreSharedThroughTheCacheUntilFreeAll)
{
    WritePresets();
    LoadPresets(1);
    // Row 2 counts here as well: town/a, shared and ice/b.
    EXPECT_EQ(PresetGetCachedFileCount(), 3);
    EXPECT_EQ(DataTablesGetLevelPresetFile(0, 1), DataTablesGetLevelPresetFile(1, 1));
    EXPECT_EQ(DataTablesGetLevelPresetFile(1, 0), nullptr); // "0" names no file
    DataTablesFreeLevelPresets();
    EXPECT_EQ(PresetGetCachedFileCount(), 0);
}

TEST_F(LevelPresetsTest, PresetLookups)
{
    WritePresets();
    LoadPresets(0);
    EXPECT_EQ(DataTablesGetLevelPreset(-1), nullptr);
    EXPECT_EQ(DataTablesGetLevelPreset(3), nullptr);
    // The argument is matched against LevelId, not the Def column, whose values are 1 to 3. Level
    // 7 has two rows and the first one wins.
    EXPECT_EQ(DataTablesFindLevelPresetByDef(7), DataTablesGetLevelPreset(0));
    EXPECT_EQ(DataTablesFindLevelPresetByDef(9), DataTablesGetLevelPreset(2));
    EXPECT_EQ(DataTablesFindLevelPresetByDef(8), nullptr);
}

TEST_F(LevelPresetsTest, WarpDirectionBFitsBothSides)
{
    WriteTable("lvlwarp",
               Table({"Id", "Tiles", "Direction"},
                     {{"4", "0", "l"}, {"4", "1", "r"}, {"5", "2", "b"}, {"6", "3", "r"}, {"6", "4", "l"}}));
    CompileThenLoad([] { DataTablesLoadWarpDefs(nullptr); }, &DataTablesFreeWarpDefs);
    // A request for 'b' takes the first row of the id whatever its side, so id 6 gives tiles 3
    // from its 'r' row. A row marked 'b' answers either side, as id 5 does, while 'l' on id 6
    // skips the 'r' row and gives 4.
    const struct
    {
        int nId;
        char cDirection;
        int nTiles; // marks the row found
    } atCases[] = {{4, 'l', 0}, {4, 'r', 1}, {4, 'b', 0}, {5, 'l', 2},
                   {5, 'r', 2}, {5, 'b', 2}, {6, 'b', 3}, {6, 'l', 4}};
    for (const auto& tCase : atCases)
    {
        EXPECT_EQ(DataTablesFindWarpDef(tCase.nId, tCase.cDirection)->nTiles, tCase.nTiles)
            << tCase.nId << " " << tCase.cDirection;
    }
    // An unknown id ends the process instead of returning null, which is why the loop above uses
    // the result unchecked.
    EXPECT_DEATH(DataTablesFindWarpDef(7, 'b'), "Error in DRLG related to stairs that connect levels");
}

TEST_F(LevelPresetsTest, MazeOfALevel)
{
    WriteTable("lvlmaze", Table({"Level", "Rooms", "Rooms(N)", "Rooms(H)", "SizeX", "SizeY", "Merge"},
                                {{"10", "8", "9", "10", "12", "14", "500"}}));
    CompileThenLoad([] { DataTablesLoadMazeDefs(nullptr); }, &DataTablesFreeMazeDefs);
    const SMAZEDEF* ptMaze = DataTablesFindMazeDef(10);
    EXPECT_EQ(ptMaze->nRoomsH, 10);
    EXPECT_EQ(ptMaze->nSizeY, 14);
    EXPECT_EQ(ptMaze->nMerge, 500);
    EXPECT_DEATH(DataTablesFindMazeDef(11), "ii < sgnMazeDefs");
}

TEST_F(LevelPresetsTest, AMazeLevelWhoseTypeHasNoRecipeIsRefusedNamingIt)
{
    WriteTable("lvlmaze",
               Table({"Level", "Rooms", "Rooms(N)", "Rooms(H)", "SizeX", "SizeY", "Merge"},
                     {{"1", "8", "9", "10", "10", "10", "500"}, {"2", "8", "9", "10", "10", "10", "500"}}));
    // Only the type of level 2 changes between the passes: 3 is accepted, 6 is refused.
    for (const char* szType : {"3", "6"})
    {
        // Road has type 6 in both passes but generator type 3, so the accepted pass also shows
        // that the check leaves non-maze levels alone.
        WriteTable(
            "levels",
            Table({"Name", "DrlgType", "LevelType"},
                  {{"Null", "0", "0"}, {"Den", "1", "3"}, {"Sewer", "1", szType}, {"Road", "3", "6"}}));
        // Levels and their definitions go in before the mazes, because the maze load checks each
        // maze level's type against them.
        CompileThenLoad([] { DataTablesLoadLevels(nullptr); }, &DataTablesFreeLevels);
        CompileThenLoad([] { DataTablesLoadLevelDefs(nullptr); }, &DataTablesFreeLevelDefs);
        // Kept as a callable so that the refused load can run inside EXPECT_DEATH, in a child
        // process, leaving this process without maze rows.
        const auto fnLoadMazes = []
        { CompileThenLoad([] { DataTablesLoadMazeDefs(nullptr); }, &DataTablesFreeMazeDefs); };
        if (std::string(szType) == "3")
        {
            fnLoadMazes();
            EXPECT_EQ(DataTablesFindMazeDef(2)->nLevel, 2);
        }
        else
        {
            EXPECT_DEATH(
                fnLoadMazes(),
                "Table 'levels' row 2: maze level 2 has the level type 6, which no maze recipe builds");
        }
        // Everything is released before the next pass rewrites the levels table; after the refused
        // load the maze free has nothing to release here.
        DataTablesFreeMazeDefs();
        DataTablesFreeLevelDefs();
        DataTablesFreeLevels();
    }
}

TEST_F(LevelPresetsTest, WarpAndMazeLookupsNeedTheirTables)
{
    // Nothing is loaded in this test, so the lookups stop at the check of the table pointer,
    // before the id matters.
    EXPECT_DEATH(DataTablesFindWarpDef(0, 'b'), "sgptWarpDefs");
    EXPECT_DEATH(DataTablesFindMazeDef(0), "sgptMazeDefs");
}

} // namespace
