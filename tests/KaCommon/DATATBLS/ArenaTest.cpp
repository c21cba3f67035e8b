// Arena scores and character templates: the level index, its lookups and
// the rows the loader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Arena.h"
#include "LevelTablesFixture.h"

namespace
{

// Exercises character templates and arena scores by writing small text tables, loading them and
// querying the accessors. Templates are named after their row, so Row can turn a returned record
// back into a row number. The refusal tests call the loader inside a death test, which keeps the
// ended load out of the test process.
class CharTemplatesTest : public katest::LevelTablesTest
{
protected:
    void TearDown() override
    {
        DataTablesFreeCharTemplates();
        DataTablesFreeArena();
        LevelTablesTest::TearDown();
    }

    // One template per level, named by its row.
    void WriteTemplates(const std::vector<int>& vLevels) const
    {
        std::vector<std::vector<std::string>> vRows;
        for (const int nLevel : vLevels)
        {
            // The size is read before the push, so the first row becomes "row0" and the names
            // count from zero.
            vRows.push_back({"row" + std::to_string(vRows.size()), std::to_string(nLevel)});
        }
        WriteTable("chartemplate", Table({"Name", "level"}, vRows));
    }

    static void Load()
    {
        CompileThenLoad([] { DataTablesLoadCharTemplates(nullptr); }, &DataTablesFreeCharTemplates);
    }

    static int Row(int nTemplate, int nLevel)
    {
        // Cutting the three letters of "row" leaves the number: "row3" gives 3.
        return std::stoi(std::string(DataTablesGetCharTemplate(nTemplate, nLevel)->szName).substr(3));
    }
};

TEST_F(CharTemplatesTest, TemplatesAreFoundFromTheFirstRowOfTheirLevel)
{
    WriteTemplates({1, 1, 5, 5, 5, 9});
    Load();
    EXPECT_EQ(DataTablesGetCharTemplateCount(), 6);
    // Level 3 has no rows, and 0, -1 and CHAR_TEMPLATE_LEVELS lie outside the filled levels; they
    // all answer 0, the same as the true start of level 1.
    const struct
    {
        int nLevel;
        int nStart;
    } atStarts[] = {{1, 0}, {5, 2}, {9, 5}, {3, 0}, {0, 0}, {-1, 0}, {CHAR_TEMPLATE_LEVELS, 0}};
    for (const auto& tStart : atStarts)
    {
        EXPECT_EQ(DataTablesGetCharTemplateLevelStart(tStart.nLevel), tStart.nStart) << tStart.nLevel;
    }
    // Templates count from 1 within a level: start 2 plus template 2 minus 1 is row 3.
    EXPECT_EQ(Row(2, 5), 3);
    EXPECT_EQ(Row(3, 1), 2); // the accessors do not check the level of the row found
    EXPECT_EQ(Row(1, 3), 0); // a level without templates starts at row 0
    // Start 5 plus 3 minus 1 is row 7, past the six rows.
    EXPECT_DEATH(DataTablesGetCharTemplate(3, 9), "nIndex < sgnCharTemplates");
    EXPECT_DEATH(DataTablesGetCharTemplateClass(0, 1), "nTemplate > 0");
}

TEST_F(CharTemplatesTest, UnsortedLevelsEndTheLoad)
{
    // Level 4 after level 5 breaks the ascending order that lets one start row describe a level.
    WriteTemplates({1, 5, 4});
    DataTablesSetCompileMode(0);
    EXPECT_DEATH(DataTablesLoadCharTemplates(nullptr), "nLevel >= nMaxLevel");
}

TEST_F(CharTemplatesTest, LevelBeyondTheIndexIsRefusedNamingTheRow)
{
    // 63 is the highest level accepted, so the message must name row 2, counted from zero.
    WriteTemplates({1, 63, 64});
    DataTablesSetCompileMode(0);
    EXPECT_EXIT(DataTablesLoadCharTemplates(nullptr), ::testing::ExitedWithCode(255),
                "Table 'chartemplate' row 2: a template level must stay below 64");
}

TEST_F(CharTemplatesTest, ArenaHasOneKind)
{
    WriteTable("arena", Table({"Suicide", "PlayerKill", "MonsterDeath"}, {{"-10", "7", "-2"}}));
    CompileThenLoad([] { DataTablesLoadArena(nullptr); }, &DataTablesFreeArena);
    const SARENASTATS* ptArena = DataTablesGetArenaStats(0);
    EXPECT_EQ(ptArena->nSuicide, -10);
    EXPECT_EQ(ptArena->nPlayerKill, 7);
    EXPECT_EQ(ptArena->nMonsterDeath, -2);
    // Type 1 is already out of range, which shows that 0 is the only kind.
    EXPECT_DEATH(DataTablesGetArenaStats(1), "nArenaType < NUM_ARENA_TYPES");
}

} // namespace
