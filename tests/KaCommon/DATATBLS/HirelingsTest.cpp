// The hireling and npc tables: level steps by version, the searches, the id
// indexes (ids outside 0 .. 255 left out) and the expansion assertions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemModTablesFixture.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/Npcs.h"

namespace
{

// Writes small tab-separated hireling and npc tables, loads them and compares the row pointers the
// lookups answer with addresses inside sgtDataTables. LoadRows writes the six hireling rows that
// the level step and search tests share, while the other tests write their own. The strings, and
// the monster names for npc rows that name a class, must be in place before a load, because cells
// are resolved against them. Each test runs on the translated rows and again on rows read back
// from the compiled file.
const katest::STABLESTEP kHirelingStep = {&DataTablesLoadHirelings, &DataTablesFreeHirelings};
const katest::STABLESTEP kNpcStep = {&DataTablesLoadNpcs, &DataTablesFreeNpcs};

// Cells are matched to these nine columns by position. A row may stop early: the rows with ids
// outside the indexes end after the level and have no names.
const std::string kHeader = "version\tid\tclass\tact\tdifficulty\tseller\tlevel\tnamefirst\tnamelast\n";

class HirelingsTest : public katest::ItemModTablesModeTest
{
protected:
    void SetUp() override
    {
        ItemModTablesModeTest::SetUp();
        // The ids are consecutive, so hire1..hire2 is the range 100..101 and hire3..hire4 is
        // 102..103. The two ranges do not overlap, which lets a name id tell row 0 from row 5.
        UseStrings({{100, "hire1"}, {101, "hire2"}, {102, "hire3"}, {103, "hire4"}});
    }
    void TearDown() override
    {
        ItemModTablesModeTest::TearDown();
        // One test switches the expansion off; without this line the setting would carry over into
        // the tests that run after it.
        PaluSetExpansion(1);
    }

    // Rows 0..5: id 3 at levels 1, 15, 30 (expansion; act 1, difficulty 1,
    // the level-15 row twice), id 3 classic at level 5, id 4 expansion in
    // act 2 sold by class 9 at difficulty 2.
    void LoadRows(bool bNormal)
    {
        WriteTable("hireling", kHeader + "100\t3\t7\t1\t1\t8\t1\thire1\thire2\n"
                                         "100\t3\t7\t1\t1\t8\t15\thire1\thire2\n"
                                         "100\t3\t7\t1\t1\t8\t15\thire1\thire2\n"
                                         "100\t3\t7\t1\t1\t8\t30\thire1\thire2\n"
                                         "0\t3\t5\t1\t1\t8\t5\thire1\thire2\n"
                                         "100\t4\t6\t2\t2\t9\t1\thire3\thire4\n");
        Load({kHirelingStep}, bNormal);
    }

    // Reads the table pointer at the time of the call, so it needs a loaded table, and an address
    // taken before a reload must not be kept. The row number is not checked.
    static const SHIRELINGSTATS* Row(int nRow) { return &sgtDataTables.ptHirelingStats[nRow]; }
};

TEST_P(HirelingsTest, LevelStepsSelectByVersionAndLevel)
{
    LoadRows(GetParam());
    ASSERT_EQ(sgtDataTables.nHirelingStats, 6);
    // Index B holds the first row of an id in version 100 and index A the first in version 0. Id 3
    // thus starts at row 0 and at row 4, and id 4 has no version 0 row, which is stored as -1.
    EXPECT_EQ(sgtDataTables.anHirelingIndexB[3], 0);
    EXPECT_EQ(sgtDataTables.anHirelingIndexA[3], 4);
    EXPECT_EQ(sgtDataTables.anHirelingIndexB[4], 5);
    EXPECT_EQ(sgtDataTables.anHirelingIndexA[4], -1);
    struct SCASE
    {
        int bExpansion;
        int nId;
        int nLevel;
        const SHIRELINGSTATS* ptRow;
    };
    // The last row whose level is not above the asked one wins: level 14 stays on row 0, level 15
    // takes row 2, the later of the two equal rows, and level 99 stays on row 3. A level below the
    // first row still gets the first row. Ids without a row in the asked version, and ids outside
    // the indexes, get null.
    const SCASE atCases[] = {
        {1, 3, 0, Row(0)},    {1, 3, 1, Row(0)},   {1, 3, 14, Row(0)}, {1, 3, 15, Row(2)},
        {1, 3, 29, Row(2)},   {1, 3, 30, Row(3)},  {1, 3, 99, Row(3)}, {0, 3, 1, Row(4)},
        {0, 3, 99, Row(4)},   {0, 4, 10, nullptr}, {1, 4, 10, Row(5)}, {1, 5, 10, nullptr},
        {1, 256, 1, nullptr}, {1, -1, 1, nullptr},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(DataTablesGetHirelingStats(tCase.bExpansion, tCase.nId, tCase.nLevel), tCase.ptRow)
            << tCase.bExpansion << " " << tCase.nId << " " << tCase.nLevel;
    }
    EXPECT_EQ(Row(0)->wNameFirst, 100);
    EXPECT_EQ(Row(0)->wNameLast, 101);
}

TEST_P(HirelingsTest, SearchesWalkTheRowsOfOneVersion)
{
    LoadRows(GetParam());
    // Act and difficulty count from 0; a previous row's level binds the rest.
    EXPECT_EQ(DataTablesGetNextHirelingByActAndDifficulty(1, 0, 0, nullptr), Row(0));
    // Row 1 has level 15, so the search goes on to row 2 at the same level. From row 2 it ends,
    // although row 3 matches in act and difficulty, because that row has level 30.
    EXPECT_EQ(DataTablesGetNextHirelingByActAndDifficulty(1, 0, 0, Row(1)), Row(2));
    EXPECT_EQ(DataTablesGetNextHirelingByActAndDifficulty(1, 0, 0, Row(2)), nullptr);
    EXPECT_EQ(DataTablesGetNextHirelingByActAndDifficulty(0, 0, 0, nullptr), Row(4));
    EXPECT_EQ(DataTablesGetNextHirelingByActAndDifficulty(1, 1, 1, nullptr), Row(5));
    // The class search is not bound by the level of the previous row: it steps from level 1 to
    // level 15.
    EXPECT_EQ(DataTablesGetNextHirelingByClass(1, 7, Row(0)), Row(1));
    EXPECT_EQ(DataTablesGetNextHirelingByClass(1, 5, nullptr), nullptr);
    EXPECT_EQ(DataTablesGetNextHirelingByClass(0, 5, nullptr), Row(4));
    // The difficulty argument 1 stands for a 2 in the table, so seller 9 is found here and not
    // with difficulty 0.
    EXPECT_EQ(DataTablesGetNextHirelingBySeller(1, 9, 1, nullptr), Row(5));
    EXPECT_EQ(DataTablesGetNextHirelingBySeller(1, 9, 0, nullptr), nullptr);
    // The name range holds both its ends.
    EXPECT_EQ(DataTablesGetHirelingByNameId(1, 101, nullptr), Row(0));
    EXPECT_EQ(DataTablesGetHirelingByNameId(1, 103, nullptr), Row(5));
    EXPECT_EQ(DataTablesGetHirelingByNameId(1, 104, nullptr), nullptr);
}

TEST_P(HirelingsTest, IdsOutsideTheIndexesAreLeftOut)
{
    // With the expansion off, rows without name cells load; in expansion content an empty
    // namefirst ends the load.
    PaluSetExpansion(0);
    WriteTable("hireling", kHeader + "0\t-1\t1\t1\t1\t1\t1\n"
                                     "0\t256\t1\t1\t1\t1\t1\n"
                                     "0\t0\t1\t1\t1\t1\t1\n");
    Load({kHirelingStep}, GetParam());
    // An id of -1 would have written over the row count before the first index.
    EXPECT_EQ(sgtDataTables.nHirelingStats, 3);
    // All three rows are stored and counted, but the index knows just the row with id 0, which is
    // row 2.
    EXPECT_EQ(sgtDataTables.anHirelingIndexA[0], 2);
    for (int nId = 1; nId < NUM_HIRELING_INDEXES; ++nId)
    {
        EXPECT_EQ(sgtDataTables.anHirelingIndexA[nId], -1) << nId;
        EXPECT_EQ(sgtDataTables.anHirelingIndexB[nId], -1) << nId;
    }
    EXPECT_EQ(DataTablesGetHirelingStats(0, 0, 1), Row(2));
    // Freeing must put the index back to -1, or a lookup could follow a row number into a table
    // that is gone. The step list is emptied too, so the call in TearDown frees nothing twice.
    FreeSteps();
    EXPECT_EQ(sgtDataTables.anHirelingIndexA[0], -1);
}

TEST_P(HirelingsTest, ExpansionContentRequiresNameRanges)
{
    // The expected texts are regular expressions, hence the escaped brackets. A range from hire2
    // to hire2 is refused because the last name must come after the first. The third row has a
    // valid range, so its id alone ends the load.
    const std::pair<std::string, std::string> atCases[] = {
        {"100\t1\t1\t1\t1\t1\t1\t\thire2\n",
         "Table 'hireling' row 0: namefirst '' is no key of the string table"},
        {"100\t1\t1\t1\t1\t1\t1\thire2\thire2\n",
         "Table 'hireling' row 0: namelast 'hire2' \\(string [0-9]+\\) must be a string after namefirst"},
        {"100\t256\t1\t1\t1\t1\t1\thire1\thire2\n", "Table 'hireling' row 0: id 256 lies outside 0..255"},
    };
    for (const auto& [sRow, sRefusal] : atCases)
    {
        WriteTable("hireling", kHeader + sRow);
        // The load runs in a child process, so the test itself survives the exit. Load translates
        // first in both modes, so the refusal comes from that first load either way.
        EXPECT_EXIT(Load({kHirelingStep}, GetParam()), ::testing::ExitedWithCode(255), sRefusal) << sRow;
    }
}

TEST_P(HirelingsTest, ANameRangeLongerThanAnNpcListIsRefusedNamingItsRow)
{
    // The length is counted from the ids: 100..168 makes 69 names and passes in row 0, 100..169
    // makes 70 and is refused in row 1.
    UseStrings({{100, "hire1"}, {168, "hire69"}, {169, "hire70"}});
    WriteTable("hireling", kHeader + "100\t1\t1\t1\t1\t1\t1\thire1\thire69\n"
                                     "100\t2\t1\t1\t1\t1\t1\thire1\thire70\n");
    EXPECT_EXIT(Load({kHirelingStep}, GetParam()), ::testing::ExitedWithCode(255),
                "row 1 names more than 69");
}

TEST_P(HirelingsTest, NpcRowsAreFoundByClass)
{
    WriteTable("npc", "npc\tsell mult\tmax buy (H)\n");
    Load({kNpcStep}, GetParam());
    EXPECT_EQ(DataTablesFindNpcStats(0), nullptr);
    // Load replaces the list of steps, so the first table has to be freed before the second Load.
    FreeSteps();

    // The npc column is resolved through this link, which numbers the names in order: m1 is class
    // 1 and m2 is class 2. It must exist before the load.
    OwnNameLink(&sgtDataTables.hMonsterStatsLink, {"m0", "m1", "m2"});
    WriteTable("npc", "npc\tsell mult\tmax buy (H)\nm2\t1024\t90000\nm1\t512\t5\n");
    Load({kNpcStep}, GetParam());
    const SNPCSTATS* ptRow = DataTablesFindNpcStats(1);
    ASSERT_NE(ptRow, nullptr);
    EXPECT_EQ(ptRow, &sgtDataTables.ptNpcStats[1]);
    EXPECT_EQ(ptRow->nSellMult, 512);
    // Class 2 sits in row 0, so the lookup has to go by class and not by position. The value 90000
    // also needs more than 16 bits.
    EXPECT_EQ(DataTablesFindNpcStats(2)->nMaxBuy[2], 90000);
    EXPECT_EQ(DataTablesFindNpcStats(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothModes, HirelingsTest, ::testing::Bool(), katest::ModeName);

} // namespace
