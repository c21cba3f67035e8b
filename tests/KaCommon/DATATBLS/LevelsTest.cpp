// The level tables: the accessors' bounds (level 0, the row count,
// difficulty 3), the monster-list counts, the localised texts, the portal
// list with its 32-level limit, and the bundled rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "Platform/KaLang/KaLang.h"
#include "support/TableFolder.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace LevelsTestLocal
{

namespace
{

// A levels text with the given header and rows (each row's cells joined by tabs).
std::string sTable(const std::vector<std::string>& vColumns,
                   const std::vector<std::vector<std::string>>& vRows)
{
    std::string sText;
    for (size_t nColumn = 0; nColumn < vColumns.size(); ++nColumn)
    {
        sText += (nColumn == 0 ? "" : "\t") + vColumns[nColumn];
    }
    sText += "\n";
    for (const std::vector<std::string>& vRow : vRows)
    {
        // An empty cell still gets its tab, so later cells stay under their columns. A row may be
        // shorter than the header; its missing cells are simply not written.
        for (size_t nCell = 0; nCell < vRow.size(); ++nCell)
        {
            sText += (nCell == 0 ? "" : "\t") + vRow[nCell];
        }
        sText += "\n";
    }
    return sText;
}

// Rows with only a Portal column: the rows whose index is listed are portal levels.
std::string sPortalTable(int nRows, const std::vector<int>& vPortals)
{
    std::vector<std::vector<std::string>> vRows(static_cast<size_t>(nRows), {"0"});
    for (const int nRow : vPortals)
    {
        // The index is not checked, so every listed row must be below nRows.
        vRows[static_cast<size_t>(nRow)] = {"1"};
    }
    return sTable({"Portal"}, vRows);
}

// Tests write one levels text and load two tables from it: SizeX, for instance, turns up in the
// level definition. Both live in process-wide state along with the monster link table and the
// compile mode, so TearDown resets all of these. Some tests call it midway to load a second text,
// and the framework then calls it again, so it must bear repeating.
class LevelsTest : public katest::TableFolderTest
{
protected:
    void TearDown() override
    {
        DataTablesFreeLevelDefs();
        DataTablesFreeLevels();
        PaluFreeLinkTable(sgtDataTables.hMonsterStatsLink);
        // Cleared so that neither a second TearDown nor a later load meets the freed link table.
        sgtDataTables.hMonsterStatsLink = nullptr;
        // Tests that expect the load to end the process leave compile mode 0 set in the parent.
        DataTablesSetCompileMode(1);
    }

    // Translates both tables, then loads them from their compiled forms.
    static void Load()
    {
        // Names are resolved during these loads, so a test must set up its link table or strings
        // before calling Load.
        DataTablesSetCompileMode(0);
        DataTablesLoadLevels(nullptr);
        DataTablesLoadLevelDefs(nullptr);
        DataTablesFreeLevelDefs();
        DataTablesFreeLevels();
        DataTablesSetCompileMode(1);
        DataTablesLoadLevels(nullptr);
        DataTablesLoadLevelDefs(nullptr);
    }

    static std::vector<int32_t> PortalLevels()
    {
        int32_t nCount = -1;
        const int32_t* pnLevels = DataTablesGetPortalLevels(&nCount);
        // The count is used only when there is a list. The copy stays valid after the tables are
        // freed.
        return pnLevels != nullptr ? std::vector<int32_t>(pnLevels, pnLevels + nCount)
                                   : std::vector<int32_t>{};
    }
};

TEST_F(LevelsTest, AccessorsBoundTheLevelIdAndTheDifficulty)
{
    WriteTable("levels", sTable({"Id", "Rain", "Mud", "NoPer", "MonLvl1", "MonLvl2", "MonLvl3", "MonLvl1Ex",
                                 "MonLvl2Ex", "MonLvl3Ex", "SizeX"},
                                {{"0", "1", "1", "1", "9", "9", "9", "9", "9", "9", "10"},
                                 {"1", "1", "0", "1", "2", "30", "60", "3", "31", "61", "11"},
                                 {"2", "0", "1", "0", "5", "35", "65", "6", "36", "66", "12"}}));
    Load();
    ASSERT_EQ(sgtDataTables.nLevelData, 3);
    // Level 0: no levels row, but its leveldefs row.
    EXPECT_EQ(DataTablesGetLevelData(0), nullptr);
    ASSERT_NE(DataTablesGetLevelDef(0), nullptr);
    EXPECT_EQ(DataTablesGetLevelDef(0)->nSizeX[0], 10);
    EXPECT_EQ(DataTablesGetLevelDef(2)->nSizeX[0], 12);
    // With three rows, 3 is the first id past the end. The monster level falls back to 1 where the
    // other accessors give 0 or null.
    for (const LEVELID eLevel : {-1, 3, 1024})
    {
        EXPECT_EQ(DataTablesGetLevelData(eLevel), nullptr) << eLevel;
        EXPECT_EQ(DataTablesGetLevelDef(eLevel), nullptr) << eLevel;
        EXPECT_EQ(DataTablesGetLevelRain(eLevel), 0) << eLevel;
        EXPECT_EQ(DataTablesGetLevelMonsterLevel(eLevel, 0, 0), 1) << eLevel;
    }
    // Row 0 says Rain 1, yet the answer is 0 because level 0 counts as having no levels row.
    EXPECT_EQ(DataTablesGetLevelRain(0), 0);
    EXPECT_EQ(DataTablesGetLevelRain(1), 1);
    EXPECT_EQ(DataTablesGetLevelMud(2), 1);
    EXPECT_EQ(DataTablesGetLevelNoPer(1), 1);

    // The difficulty picks the column and the expansion flag picks the Ex set: level 1 at
    // difficulty 1 with expansion reads MonLvl2Ex, 31. Difficulties 3 and 255 have no column and
    // give 1.
    const struct
    {
        LEVELID eLevel;
        uint8_t nDifficulty;
        int bExpansion;
        int nLevel;
    } kCases[] = {
        {1, 0, 0, 2}, {1, 2, 0, 60}, {1, 1, 1, 31}, {2, 2, 1, 66}, {1, 3, 0, 1}, {2, 255, 1, 1},
    };
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(DataTablesGetLevelMonsterLevel(tCase.eLevel, tCase.nDifficulty, tCase.bExpansion),
                  tCase.nLevel)
            << tCase.eLevel << " " << int{tCase.nDifficulty};
    }

    // The definitions are not freed yet, but their accessor is bounded by the levels row count, so
    // it answers null once that is 0.
    DataTablesFreeLevels();
    EXPECT_EQ(sgtDataTables.nLevelData, 0);
    EXPECT_EQ(DataTablesGetLevelData(1), nullptr);
    EXPECT_EQ(DataTablesGetLevelDef(0), nullptr);
}

TEST_F(LevelsTest, MonsterListsCountFromTheFirstEntryUntilAGap)
{
    // The link table must exist before Load, which turns monster names into their numbers in it.
    sgtDataTables.hMonsterStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    std::vector<std::string> vColumns = {"Id", "mon1", "mon2", "nmon1", "nmon2", "nmon3"};
    std::vector<std::string> vFull = {"1", "", "pack lurcher", "pack lurcher", "bat", "nobody"};
    // Names are numbered from 0 in the order added: the 25 slot names take 0 to 24, so "pack
    // lurcher" becomes 25. Filling every umon slot also checks a count that reaches the end
    // without meeting a gap.
    for (int nSlot = 1; nSlot <= LEVEL_MONSTER_SLOTS; ++nSlot)
    {
        const std::string sName = "monster" + std::to_string(nSlot);
        PaluAddLinkName(sgtDataTables.hMonsterStatsLink, sName.c_str());
        vColumns.push_back("umon" + std::to_string(nSlot));
        vFull.push_back(sName);
    }
    PaluAddLinkName(sgtDataTables.hMonsterStatsLink, "pack lurcher");
    PaluAddLinkName(sgtDataTables.hMonsterStatsLink, "bat");
    WriteTable("levels", sTable(vColumns, {{"0"}, vFull}));
    Load();
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(1);
    ASSERT_NE(ptLevel, nullptr);
    EXPECT_EQ(ptLevel->nMonCount, 0);  // mon1 empty, mon2 named
    EXPECT_EQ(ptLevel->nMon[1], 25);   // "pack lurcher"
    EXPECT_EQ(ptLevel->nNMonCount, 2); // an unknown name ends the list
    EXPECT_EQ(ptLevel->nUMonCount, 25);
    // Read from the array directly, as the accessor gives null for level 0. This row has only an
    // Id, and its missing monster cells count as none.
    EXPECT_EQ(sgtDataTables.ptLevelData[0].nUMonCount, 0);
}

TEST_F(LevelsTest, LocalisedNamesAreCutToThirtyNineCharacters)
{
    const std::string sLong(45, 'x');
    const std::string sStrings = "id\tkey\ttext\n1\tLong\t" + sLong + "\n2\tShort\tHearth\n";
    ASSERT_TRUE(KaLangLoadStringsFromMemory(sStrings.data(), sStrings.size(), "test strings"));
    WriteTable("levels",
               sTable({"Id", "LevelName", "LevelWarp"}, {{"0"}, {"1", "Long", "Short"}, {"2", "Nope", ""}}));
    Load();
    // The strings are released before the checks, so the rows must hold their own copies of the
    // texts.
    KaLangFreeStrings();
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(1);
    ASSERT_NE(ptLevel, nullptr);
    EXPECT_EQ(Unicode::strlen(ptLevel->wszLevelName), 39u);
    EXPECT_EQ(ptLevel->wszLevelName[38], u'x');
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ptLevel->wszLevelWarp)), u"Hearth");
    // A key without a string leaves the localised name empty, while the key itself stays in
    // szLevelName.
    EXPECT_EQ(Unicode::strlen(DataTablesGetLevelData(2)->wszLevelName), 0u);
    EXPECT_STREQ(DataTablesGetLevelData(2)->szLevelName, "Nope");
}

TEST_F(LevelsTest, PortalLevelsAreListedInLevelOrder)
{
    WriteTable("levels", sPortalTable(6, {}));
    Load();
    EXPECT_TRUE(PortalLevels().empty());
    // Starting from -1 shows that the count is set to 0 even when no list is returned.
    int32_t nCount = -1;
    EXPECT_EQ(DataTablesGetPortalLevels(&nCount), nullptr);
    EXPECT_EQ(nCount, 0);
    // Frees the first set of tables before the second text is loaded.
    TearDown();

    // The helper only marks rows, so the order 5, 1, 3 never reaches the text; the list follows
    // the row order.
    WriteTable("levels", sPortalTable(6, {5, 1, 3}));
    Load();
    EXPECT_EQ(PortalLevels(), (std::vector<int32_t>{1, 3, 5}));
}

TEST_F(LevelsTest, PortalLevelsPastTheThirtySecondAreLeftOutWithAWarning)
{
    std::vector<int> vPortals;
    for (int nRow = 1; nRow <= 34; ++nRow)
    {
        vPortals.push_back(nRow);
    }
    // Levels 1 to 34 are portals, so 33 and 34 are the ones dropped.
    WriteTable("levels", sPortalTable(40, vPortals));
    Load();
    const std::vector<int32_t> vLevels = PortalLevels();
    ASSERT_EQ(vLevels.size(), 32u);
    EXPECT_EQ(vLevels.front(), 1);
    EXPECT_EQ(vLevels.back(), 32);
    // Load reads the table twice, so the warning may be logged more than once.
    EXPECT_GE(m_tLog.Count("More than 32 portal levels"), 1u);
}

TEST_F(LevelsTest, ALevelsTableOf1024RowsEndsTheProcess)
{
    // The check is a strict "less than", so 1023 rows is the most a levels table may have.
    WriteTable("levels", sPortalTable(MAX_LEVEL_ID, {}));
    DataTablesSetCompileMode(0);
    EXPECT_EXIT(DataTablesLoadLevels(nullptr), ::testing::ExitedWithCode(255),
                "sgtDataTables.nLevelData < MAX_LEVEL_ID");
}

// The act of a row indexes the game's five acts: one outside them stops the
// load and names the row.
TEST_F(LevelsTest, ALevelRowWithAnActOutsideTheFiveIsRefusedByName)
{
    // Act 4 is the highest accepted value; 5 and -1 below lie just outside the range on either
    // side.
    WriteTable("levels", sTable({"Id", "Act"}, {{"0", "0"}, {"1", "4"}}));
    Load();
    EXPECT_EQ(DataTablesGetLevelData(1)->nAct, 4);
    TearDown();
    for (const char* szAct : {"5", "-1"})
    {
        SCOPED_TRACE(szAct);
        WriteTable("levels", sTable({"Id", "Act"}, {{"0", "0"}, {"1", "4"}, {"2", szAct}}));
        DataTablesSetCompileMode(0);
        // The pattern allows digits only, so the -1 must be reported as a number without a sign.
        EXPECT_EXIT(DataTablesLoadLevels(nullptr), ::testing::ExitedWithCode(255),
                    "Table 'levels' row 2: Act [0-9]+ lies outside 0..4");
    }
}

TEST_F(LevelsTest, BundledLevelsHaveTownsWaypointsAndPortalsOfFiveActs)
{
    UseBundledData();
    Load();
    // 109 is the highest town id looked up below, so the table needs at least 110 rows.
    ASSERT_GT(sgtDataTables.nLevelData, 109);
    const std::vector<int32_t> vPortals = PortalLevels();
    ASSERT_LE(vPortals.size(), static_cast<size_t>(MAX_PORTAL_LEVELS));
    for (const LEVELID eTown : {1, 40, 75, 103, 109})
    {
        const SLEVELDATA* ptTown = DataTablesGetLevelData(eTown);
        ASSERT_NE(ptTown, nullptr);
        EXPECT_NE(ptTown->nWaypoint, LEVEL_NO_WAYPOINT) << eTown;
        EXPECT_NE(std::find(vPortals.begin(), vPortals.end(), eTown), vPortals.end()) << eTown;
        EXPECT_EQ(DataTablesGetLevelDef(eTown)->nPortal, 1);
    }
    EXPECT_EQ(DataTablesGetLevelData(1)->nWaypoint, 0);
    // Counts how often each waypoint number occurs. A failed EXPECT_LT below does not stop the
    // test, so a number of 112 or more is still used as an index; hence more room than 112.
    std::vector<int> vSeen(MAX_LEVEL_ID, 0);
    // Starts at 1 because the accessor returns null for level 0, and the loop uses the result
    // unchecked.
    for (LEVELID eLevel = 1; eLevel < sgtDataTables.nLevelData; ++eLevel)
    {
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevel);
        EXPECT_EQ(ptLevel->nId, eLevel);
        if (ptLevel->nWaypoint != LEVEL_NO_WAYPOINT)
        {
            EXPECT_LT(ptLevel->nWaypoint, 112) << eLevel;
            // The old count is compared before it is raised: the first use of a number sees 0, a
            // second sees 1 and fails.
            EXPECT_EQ(vSeen[ptLevel->nWaypoint]++, 0) << "waypoint " << int{ptLevel->nWaypoint};
        }
    }
}

} // namespace

} // namespace LevelsTestLocal
