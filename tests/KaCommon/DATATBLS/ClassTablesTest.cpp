// Character stats, experience and difficulty levels: loaders and accessors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "Platform/KaLang/KaLang.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

namespace
{

// Row 0: the maximum levels 3, 5, 4, 4, 4, 4, 4 (the Mage may reach more
// levels than the table holds); rows 1-5: levels 0-4. The Warlock's column
// holds values above 2^31 to show that experience compares unsigned.
constexpr const char* kExperience =
    "Level\tRanger\tMage\tWarlock\tTemplar\tWarrior\tShaman\tShade\tExpRatio\n"
    "MaxLvl\t3\t9\t4\t4\t4\t4\t4\t50\n"
    "0\t0\t0\t0\t0\t0\t0\t0\t1024\n"
    "1\t100\t200\t2147483648\t100\t100\t100\t100\t1000\n"
    "2\t300\t600\t3000000000\t300\t300\t300\t300\t900\n"
    "3\t600\t1200\t4000000000\t600\t600\t600\t600\t800\n"
    "4\t1000\t2000\t4100000000\t1000\t1000\t1000\t1000\t700\n";

// Each cell is built from the row number, so row 2 reads -20, 3, 25, 29 and 3. The freeze divisor
// is nRow + 1 except in row nFreezeZeroRow, where it is 0; the default of -1 matches no row.
std::string sDifficultyTable(int nRows, int nFreezeZeroRow = -1)
{
    std::string sText =
        "name\tResistPenalty\tAiCurseDivisor\tStaticFieldMin\tGambleUltra\tMonsterFreezeDivisor\n";
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        const std::string sRow = std::to_string(nRow);
        sText += "d" + sRow + "\t-" + sRow + "0\t" + std::to_string(nRow + 1) + "\t" + sRow + "5\t" + sRow +
                 "9\t" + std::to_string(nRow == nFreezeZeroRow ? 0 : nRow + 1) + "\n";
    }
    return sText;
}

class ClassTablesTest : public katest::TableFolderTest
{
protected:
    void TearDown() override
    {
        FreeTables();
        DataTablesSetCompileMode(1);
        KaLangFreeStrings();
    }

    // Translates with the loader, then loads the compiled file in normal mode.
    template <typename LOADER> static void LoadCompiledThenNormal(LOADER pfnLoad, void (*pfnFree)())
    {
        DataTablesSetCompileMode(0);
        pfnLoad(nullptr);
        // Freeing between the two loads makes sure that the rows checked later were read from the
        // compiled file and not left over from the translation.
        pfnFree();
        DataTablesSetCompileMode(1);
        pfnLoad(nullptr);
    }

    // The pointers and counts in sgtDataTables are cleared here as well, whatever the free
    // functions leave in them. AccessorsWithoutTablesAnswerZero depends on this when it runs after
    // a test that loaded a table.
    static void FreeTables()
    {
        DataTablesFreeCharStats();
        DataTablesFreeExperience();
        DataTablesFreeDifficultyLevels();
        sgtDataTables.ptCharStats = nullptr;
        sgtDataTables.nCharStats = 0;
        sgtDataTables.ptExperienceStats = nullptr;
        sgtDataTables.ptDifficultyLevel = nullptr;
        sgtDataTables.nNumDifficultyLevels = 0;
    }
};

TEST_F(ClassTablesTest, ExperienceForLevelClampsClassAndLevel)
{
    WriteTable("experience", kExperience);
    LoadCompiledThenNormal(&DataTablesLoadExperience, &DataTablesFreeExperience);
    // Classes 7 and -1 both fall back to the Ranger's column, giving 600 at level 3 and 100 at
    // level 1. Levels are limited by the rows of the table and not by the class maximum: the Mage
    // may reach 9, yet levels 5 and 1000000 both give the 2000 of level 4. A negative level reads
    // as level 0.
    const struct
    {
        int nClass;
        int nLevel;
        uint32_t dwExperience;
    } kCases[] = {
        {CHARCLASS_RANGER, 0, 0},
        {CHARCLASS_RANGER, 2, 300},
        {CHARCLASS_MAGE, 4, 2000},
        {CHARCLASS_WARLOCK, 1, 2147483648u},
        {7, 3, 600},
        {-1, 1, 100},
        {CHARCLASS_MAGE, 5, 2000},
        {CHARCLASS_MAGE, 1000000, 2000},
        {CHARCLASS_RANGER, -3, 0},
    };
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(tCase.dwExperience, DataTablesGetExperienceForLevel(tCase.nClass, tCase.nLevel))
            << tCase.nClass << " " << tCase.nLevel;
    }
}

TEST_F(ClassTablesTest, MaxLevelAndLevelFromExperience)
{
    WriteTable("experience", kExperience);
    LoadCompiledThenNormal(&DataTablesLoadExperience, &DataTablesFreeExperience);
    // The maximum comes straight from row 0, so the Mage gets 9 although the table ends at level
    // 4. Classes 7 and -1 get the Ranger's 3.
    for (const auto& [nClass, nMax] :
         std::vector<std::pair<int, int>>{{0, 3}, {1, 9}, {2, 4}, {7, 3}, {-1, 3}})
    {
        EXPECT_EQ(nMax, DataTablesGetMaxLevel(nClass)) << nClass;
    }
    // The expected level is the number of level rows whose value does not exceed the experience,
    // capped at the class maximum. For the Ranger, 299 reaches the rows 0 and 100 and gives 2,
    // while 600 reaches four rows and is capped at 3. The Mage's largest value gives 5, because
    // the table runs out of rows before the maximum of 9. For the Warlock, 2147483647 stays one
    // short of the row for level 1 and gives 1.
    const struct
    {
        int nClass;
        uint32_t dwExperience;
        int nLevel;
    } kCases[] = {
        {CHARCLASS_RANGER, 0, 1},
        {CHARCLASS_RANGER, 99, 1},
        {CHARCLASS_RANGER, 100, 2},
        {CHARCLASS_RANGER, 299, 2},
        {CHARCLASS_RANGER, 600, 3},
        {CHARCLASS_RANGER, 999999, 3},
        {CHARCLASS_WARLOCK, 2147483647u, 1},
        {CHARCLASS_WARLOCK, 3000000000u, 3},
        {CHARCLASS_WARLOCK, 0xFFFFFFFFu, 4},
        {CHARCLASS_MAGE, 0xFFFFFFFFu, 5},
        {9, 350, 3},
    };
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(tCase.nLevel, DataTablesGetLevelFromExperience(tCase.nClass, tCase.dwExperience))
            << tCase.nClass << " " << tCase.dwExperience;
    }
}

TEST_F(ClassTablesTest, LevelFromExperienceBelowTheFirstRowIsZero)
{
    // The 5 is the maximum level, so the first value to reach is 10. Other tables here start at 0,
    // which is why a result of 0 needs this one: 9 reaches no row, 10 reaches one and 500 reaches
    // both.
    WriteTable("experience", "Ranger\tExpRatio\n5\t0\n10\t0\n20\t0\n");
    LoadCompiledThenNormal(&DataTablesLoadExperience, &DataTablesFreeExperience);
    EXPECT_EQ(0, DataTablesGetLevelFromExperience(CHARCLASS_RANGER, 9));
    EXPECT_EQ(1, DataTablesGetLevelFromExperience(CHARCLASS_RANGER, 10));
    EXPECT_EQ(2, DataTablesGetLevelFromExperience(CHARCLASS_RANGER, 500));
}

TEST_F(ClassTablesTest, ExpRatioByLevel)
{
    WriteTable("experience", kExperience);
    LoadCompiledThenNormal(&DataTablesLoadExperience, &DataTablesFreeExperience);
    // Level 0 and below answer with the 50 of the MaxLvl row, not the 1024 of the row labelled 0.
    // Levels 1 and 3 get the row that carries their number, and level 4 already gives 0.
    const std::pair<int, int> kCases[] = {{-4, 50}, {0, 50}, {1, 1000}, {3, 800}, {4, 0}, {100, 0}};
    for (const auto& [nLevel, nRatio] : kCases)
    {
        EXPECT_EQ(nRatio, DataTablesGetExpRatio(nLevel)) << nLevel;
    }
}

TEST_F(ClassTablesTest, AccessorsWithoutTablesAnswerZero)
{
    // Nothing has been loaded at this point, so each accessor has to cope with a null table.
    // Numbers come back as 0 and pointers as null.
    EXPECT_EQ(0u, DataTablesGetExperienceForLevel(0, 1));
    EXPECT_EQ(0, DataTablesGetMaxLevel(0));
    EXPECT_EQ(0, DataTablesGetLevelFromExperience(0, 100));
    EXPECT_EQ(0, DataTablesGetExpRatio(1));
    EXPECT_EQ(nullptr, DataTablesGetDifficultyLevel(0));
    EXPECT_EQ(nullptr, DataTablesGetCharStatsTable());

    // An experience table without level rows has nothing to clamp to.
    WriteTable("experience", "Ranger\tExpRatio\n7\t3\n");
    LoadCompiledThenNormal(&DataTablesLoadExperience, &DataTablesFreeExperience);
    EXPECT_EQ(0u, DataTablesGetExperienceForLevel(0, 1));
    // The maximum level and the ratio for level 0 are still answered, because both are read from
    // row 0, the single row this table has.
    EXPECT_EQ(7, DataTablesGetMaxLevel(0));
    EXPECT_EQ(0, DataTablesGetLevelFromExperience(0, 100));
    EXPECT_EQ(3, DataTablesGetExpRatio(0));
    EXPECT_EQ(0, DataTablesGetExpRatio(1));
}

TEST_F(ClassTablesTest, DifficultyRowsAreClamped)
{
    WriteTable("difficultylevels", sDifficultyTable(NUM_DIFFICULTY_LEVELS));
    LoadCompiledThenNormal(&DataTablesLoadDifficultyLevels, &DataTablesFreeDifficultyLevels);
    ASSERT_EQ(NUM_DIFFICULTY_LEVELS, sgtDataTables.nNumDifficultyLevels);
    const std::pair<int, int> kCases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {9, 2}};
    for (const auto& [nDifficulty, nRow] : kCases)
    {
        // Addresses are compared, so the accessor must return a pointer into the loaded table and
        // not a copy. Difficulty 9 gives the last row and -5 the first.
        EXPECT_EQ(&sgtDataTables.ptDifficultyLevel[nRow], DataTablesGetDifficultyLevel(nDifficulty))
            << nDifficulty;
    }
    const SDIFFICULTYLEVEL* ptHell = DataTablesGetDifficultyLevel(2);
    EXPECT_EQ(-20, ptHell->nResistPenalty);
    EXPECT_EQ(3, ptHell->nAiCurseDivisor);
    EXPECT_EQ(25, ptHell->nStaticFieldMin);
    EXPECT_EQ(29, ptHell->nGambleUltra);
    // The text table has no column for this field, and a field without a column reads as 0.
    EXPECT_EQ(0, ptHell->nGambleRare);
}

using ClassTablesDeathTest = ClassTablesTest;

// A monster freeze divides by the row's divisor: a zero is refused by name.
TEST_F(ClassTablesDeathTest, AZeroFreezeDivisorIsRefusedWhenTheTableLoads)
{
    // Rows 0 and 2 keep the divisors 1 and 3, so the refusal has to find the zero in row 1 and
    // name that row, counted from 0.
    WriteTable("difficultylevels", sDifficultyTable(NUM_DIFFICULTY_LEVELS, 1));
    DataTablesSetCompileMode(0);
    EXPECT_EXIT(DataTablesLoadDifficultyLevels(nullptr), ::testing::ExitedWithCode(255),
                "Table 'difficultylevels' row 1: MonsterFreezeDivisor is 0");
}

TEST_F(ClassTablesDeathTest, DifficultyTableMustHoldThreeRows)
{
    // One row too few and one too many: the count must match exactly, and the spare row that the
    // belts table tolerates is refused here.
    for (const int nRows : {2, 4})
    {
        WriteTable("difficultylevels", sDifficultyTable(nRows));
        DataTablesSetCompileMode(0);
        EXPECT_EXIT(DataTablesLoadDifficultyLevels(nullptr), ::testing::ExitedWithCode(255),
                    "has " + std::to_string(nRows) + " rows, 3 required: .*difficultylevels\\.bin");
    }
}

// Stops at the first zero or at the end of the array, so a name that fills the whole array without
// a terminator is still read within bounds.
std::u16string sName(const SCHARSTATS& tRow)
{
    std::u16string sText;
    for (const Unicode wChar : tRow.wszClassName)
    {
        if (wChar == 0)
        {
            break;
        }
        sText += static_cast<char16_t>(wChar);
    }
    return sText;
}

TEST_F(ClassTablesTest, CharStatsNamesAndColumns)
{
    const std::string sStrings = "id\tkey\ttext\n"
                                 "1\tRanger\tRanger of Wild Lands\n"
                                 "2\tMage\tMage\n"
                                 "5382\tMissingText\t(missing)\n";
    ASSERT_TRUE(KaLangLoadStringsFromMemory(sStrings.data(), sStrings.size(), "test strings"));
    // Translation turns names into positions in these link tables, so both must be filled before
    // the load in mode 0. The order of adding sets the numbers: Plain Blow 0, Kick 1, Hurl 2, and
    // none 0, head 1, rhnd 2.
    sgtDataTables.hSkillStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    for (const char* szSkill : {"Plain Blow", "Kick", "Hurl"})
    {
        PaluAddLinkName(sgtDataTables.hSkillStatsLink, szSkill);
    }
    sgtDataTables.hBodyLocsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    for (const char* szLoc : {"none", "head", "rhnd"})
    {
        PaluAddLinkCode(sgtDataTables.hBodyLocsLink, PaluMakeCode(szLoc));
    }
    WriteTable("charstats",
               "class\tstr\tToHitFactor\tbasewclass\titem1\titem1loc\titem1count\titem10\titem10loc\t"
               "StartSkill\tSkill 1\tSkill 2\tSkill 10\n"
               "Ranger\t20\t-15\thth\tjav\trhnd\t3\t\t\tHurl\tKick\tHurl\tNothing\n"
               "Mage\t10\t0\t\t\t\t\t\t\t\t\t\t\n"
               "Mystic\t10\t0\t\t\t\t\t\t\t\t\t\t\n"
               "ABCDEFGHIJKLMNOPQ\t10\t0\t\t\t\t\t\t\t\t\t\t\n");
    DataTablesSetCompileMode(0);
    DataTablesLoadCharStats(nullptr);
    DataTablesFreeCharStats();
    // The link tables go away before the normal load on purpose: the compiled file already holds
    // the numbers, so reading it must work without them.
    PaluFreeLinkTable(sgtDataTables.hSkillStatsLink);
    PaluFreeLinkTable(sgtDataTables.hBodyLocsLink);
    sgtDataTables.hSkillStatsLink = nullptr;
    sgtDataTables.hBodyLocsLink = nullptr;
    DataTablesSetCompileMode(1);
    DataTablesLoadCharStats(nullptr);

    ASSERT_EQ(4, sgtDataTables.nCharStats);
    const SCHARSTATS* ptRows = DataTablesGetCharStatsTable();
    // The text found for the class is cut to 16 characters.
    EXPECT_EQ(u"Ranger of Wild L", sName(ptRows[0]));
    EXPECT_EQ(u"Mage", sName(ptRows[1]));
    // No string has the key Mystic, so the class name itself is used, in angle brackets.
    EXPECT_EQ(u"<Mystic>", sName(ptRows[2]));
    // The 17 letters are first cut to 15 in szClass. With the opening bracket that makes 16
    // characters, which leaves no room for the closing one.
    EXPECT_EQ(u"<ABCDEFGHIJKLMNO", sName(ptRows[3]));
    EXPECT_STREQ("ABCDEFGHIJKLMNO", ptRows[3].szClass);

    const SCHARSTATS& tRanger = ptRows[0];
    EXPECT_EQ(20, tRanger.nStr);
    EXPECT_EQ(-15, tRanger.nToHitFactor);
    EXPECT_EQ(PaluMakeCode("hth"), tRanger.dwBaseWClass);
    EXPECT_EQ(PaluMakeCode("jav"), tRanger.tItems[0].dwItemCode);
    EXPECT_EQ(2, tRanger.tItems[0].nItemLoc);
    EXPECT_EQ(3, tRanger.tItems[0].nItemCount);
    EXPECT_EQ(PaluMakeCode(""), tRanger.tItems[9].dwItemCode);
    // An empty location reads as -1, which keeps it apart from 0, the position of "none".
    EXPECT_EQ(-1, tRanger.tItems[9].nItemLoc);
    EXPECT_EQ(2, tRanger.nStartSkill);
    EXPECT_EQ(1, tRanger.nSkill[0]);
    EXPECT_EQ(2, tRanger.nSkill[1]);
    // Skill 3 has no column in the text and Skill 10 names a skill that is not in the link table;
    // both end as -1, not as 0, which would mean Plain Blow.
    EXPECT_EQ(-1, tRanger.nSkill[2]);
    EXPECT_EQ(-1, tRanger.nSkill[9]);
}

TEST_F(ClassTablesTest, CompCodeOutsideTheListIsZero)
{
    const SCODELIST atCodes[] = {{PaluMakeCode("lit")}, {PaluMakeCode("hvy")}};
    sgtDataTables.ptCompCode = const_cast<SCODELIST*>(atCodes);
    sgtDataTables.nCompCode = 2;
    const std::pair<int, uint32_t> kCases[] = {
        {-1, 0}, {0, PaluMakeCode("lit")}, {1, PaluMakeCode("hvy")}, {2, 0}, {1000, 0}};
    for (const auto& [nIndex, dwCode] : kCases)
    {
        EXPECT_EQ(dwCode, DataTablesGetCompCode(nIndex)) << nIndex;
    }
    // The list lives on this test's stack and FreeTables does not touch these two fields, so they
    // must be cleared before the test returns. The last check then covers the accessor with no
    // list.
    sgtDataTables.ptCompCode = nullptr;
    sgtDataTables.nCompCode = 0;
    EXPECT_EQ(0u, DataTablesGetCompCode(0));
}

} // namespace
