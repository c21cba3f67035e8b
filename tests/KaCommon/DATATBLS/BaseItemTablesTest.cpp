// The base item table (joining, codes, old indexes, the item formula code
// file, accessors), the item tables' formula and parameter callbacks, the
// properties table and the bundled tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/ItemFormula.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Properties.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace BaseItemTablesTestLocal
{

namespace
{

// Checks how the three base item tables are joined into one array, how codes, old indexes and
// formulas resolve against it, and how the properties table is read. Tests write tab-separated
// text into the data folder, load it and compare through the accessors. Many run twice, first in
// compile mode, which translates the text, then in normal mode, which reads the compiled forms the
// first pass left behind. Names used in cells resolve through link tables in the shared
// sgtDataTables record, so those must stand before the load that needs them.
constexpr const char* kExcel = "DATA/GLOBAL/EXCEL/";

// A link table of names in order, kept in a field of the tables record for
// the test's lifetime.
class ScopedNames
{
public:
    // A name's index is its place in the list: {"strength", "vitality"} gives 0 and 1. The field's
    // former content is overwritten, not kept, so it must not own a table at this point.
    ScopedNames(HPALULINK* phLink, const std::vector<std::string>& vNames) : m_phLink(phLink)
    {
        *m_phLink = PaluCreateLinkTable(__FILE__, __LINE__);
        for (const std::string& sName : vNames)
        {
            PaluAddLinkName(*m_phLink, sName.c_str());
        }
    }
    // Runs at the end of the enclosing scope, even when an assertion returns early, and leaves the
    // field null for the next test.
    ~ScopedNames()
    {
        PaluFreeLinkTable(*m_phLink);
        *m_phLink = nullptr;
    }
    // A copy would free the same link table a second time.
    ScopedNames(const ScopedNames&) = delete;
    ScopedNames& operator=(const ScopedNames&) = delete;

private:
    HPALULINK* m_phLink;
};

// A text table from a header and rows of cells.
std::string sTable(const std::vector<std::string>& vHeader,
                   const std::vector<std::vector<std::string>>& vRows)
{
    std::string sText;
    const auto sLine = [&sText](const std::vector<std::string>& vCells)
    {
        for (size_t nCell = 0; nCell < vCells.size(); ++nCell)
        {
            // The tab goes before every cell but the first, so no line ends in a stray separator.
            // Empty cells still keep their place between tabs.
            sText += (nCell > 0 ? "\t" : "") + vCells[nCell];
        }
        sText += "\n";
    };
    sLine(vHeader);
    for (const std::vector<std::string>& vRow : vRows)
    {
        sLine(vRow);
    }
    return sText;
}

// Reads a field by its byte offset; the copy avoids any demand on alignment or on the type behind
// the pointer.
int32_t sInt32At(const void* pRow, size_t nOffset)
{
    int32_t nValue = 0;
    std::memcpy(&nValue, static_cast<const uint8_t*>(pRow) + nOffset, sizeof(nValue));
    return nValue;
}

class BaseItemTablesTest : public katest::TableFolderTest
{
protected:
    // Frees whatever a test left loaded and returns to mode 1, since several tests end with mode 0
    // still set.
    void TearDown() override
    {
        DataTablesFreeItems();
        DataTablesFreeItemTypes();
        DataTablesFreeProperties();
        DataTablesSetCompileMode(1);
    }

    // Writes the three base item tables with the columns code and version.
    void WriteItems(const std::vector<std::vector<std::string>>& vWeapons,
                    const std::vector<std::vector<std::string>>& vArmor,
                    const std::vector<std::vector<std::string>>& vMisc,
                    const std::vector<std::string>& vHeader = {"code", "version"})
    {
        m_tData.Write(std::string(kExcel) + "weapons.txt", sTable(vHeader, vWeapons));
        m_tData.Write(std::string(kExcel) + "armor.txt", sTable(vHeader, vArmor));
        m_tData.Write(std::string(kExcel) + "misc.txt", sTable(vHeader, vMisc));
    }

    // Translates and loads (compile mode), then loads the compiled forms alone.
    template <typename CHECK> void LoadItemsBothModes(CHECK&& fnCheck)
    {
        // The order matters: mode 0 writes the compiled files that mode 1 then reads. The check is
        // told true for the compile pass.
        for (const int bNormal : {0, 1})
        {
            SCOPED_TRACE(bNormal ? "normal mode" : "compile mode");
            DataTablesSetCompileMode(bNormal);
            DataTablesLoadItems(nullptr);
            // A fatal assertion inside the check returns from the check alone, so the tables are
            // still freed before the next pass.
            fnCheck(bNormal == 0);
            DataTablesFreeItems();
        }
    }
};

// Makes rows for WriteItems' default header: ("w", 2) gives codes w0 and w1, both version 0. Zero
// rows give a table with a header only.
std::vector<std::vector<std::string>> sCodes(const std::string& sPrefix, int nRows)
{
    std::vector<std::vector<std::string>> vRows;
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        vRows.push_back({sPrefix + std::to_string(nRow), "0"});
    }
    return vRows;
}

// Weapons, armor and misc lie one after another in one array, and the index found for a code must
// be the row in that joined array.
TEST_F(BaseItemTablesTest, JoiningKeepsLinkIndexesEqualToRows)
{
    struct SCASE
    {
        int nWeapons;
        int nArmor;
        int nMisc;
    };
    // With 2, 3 and 4 rows, armor starts at row 2, misc at row 5, and nine rows result. The other
    // cases leave out tables at the ends or in the middle, where a wrong offset would show.
    for (const SCASE& tCase : {SCASE{2, 3, 4}, SCASE{0, 1, 0}, SCASE{3, 0, 2}})
    {
        SCOPED_TRACE(std::to_string(tCase.nWeapons) + " " + std::to_string(tCase.nArmor) + " " +
                     std::to_string(tCase.nMisc));
        WriteItems(sCodes("w", tCase.nWeapons), sCodes("a", tCase.nArmor), sCodes("m", tCase.nMisc));
        LoadItemsBothModes(
            [&](bool)
            {
                const SITEMSTATSDATATBLDESC& tDesc = *DataTablesGetItemStatsDesc();
                const int nRows = tCase.nWeapons + tCase.nArmor + tCase.nMisc;
                ASSERT_EQ(tDesc.nItemStats, nRows);
                EXPECT_EQ(tDesc.ptWeapons, tDesc.ptItemStats);
                EXPECT_EQ(tDesc.nWeapons, tCase.nWeapons);
                EXPECT_EQ(tDesc.ptArmor, tDesc.ptItemStats + tCase.nWeapons);
                EXPECT_EQ(tDesc.nArmor, tCase.nArmor);
                EXPECT_EQ(tDesc.ptMisc, tDesc.ptArmor + tCase.nArmor);
                EXPECT_EQ(tDesc.nMisc, tCase.nMisc);
                EXPECT_EQ(PaluGetLinkCount(sgtDataTables.hItemStatsLink), nRows);
                for (int nRow = 0; nRow < nRows; ++nRow)
                {
                    const SITEMSTATS* ptRow = DataTablesGetItemStats(nRow);
                    ASSERT_NE(ptRow, nullptr);
                    // Goes from row to code and back, so a code linked at its place within its own
                    // table rather than in the joined one would fail.
                    EXPECT_EQ(DataTablesGetItemIndexByCode(ptRow->dwCode), nRow);
                }
                if (tCase.nMisc > 0)
                {
                    EXPECT_EQ(DataTablesGetItemIndexByCode(PaluMakeCode("m0")),
                              tCase.nWeapons + tCase.nArmor);
                    // The last misc row must also be the last joined row: m3 at row 8 in the first
                    // case.
                    EXPECT_EQ(DataTablesGetItemStats(nRows - 1)->dwCode,
                              PaluMakeCode(("m" + std::to_string(tCase.nMisc - 1)).c_str()));
                }
            });
    }
}

// An old index counts version 0 rows only: v0a and v0b sit at rows 0 and 2, so old index 1 leads
// to row 2.
TEST_F(BaseItemTablesTest, OldIndexesReachOnlyVersionZeroRows)
{
    WriteItems({{"v0a", "0"}, {"v1a", "100"}, {"v0b", "0"}, {"v1b", "100"}}, {}, {});
    LoadItemsBothModes(
        [](bool)
        {
            const uint16_t* pwList = DataTablesGetItemStatsDesc()->pwIndexOldToCurrent;
            ASSERT_NE(pwList, nullptr);
            EXPECT_EQ(pwList[0], 0);
            EXPECT_EQ(pwList[1], 2);
            // The list has an entry for every current row; those beyond the two version 0 rows
            // hold the marker, which the accessor turns into -1.
            EXPECT_EQ(pwList[2], ITEMS_NO_OLD_INDEX);
            EXPECT_EQ(pwList[3], ITEMS_NO_OLD_INDEX);
            // 2 and 3 hit the marker, 4 is one past the list, and the negative values must be
            // turned away before they index anything.
            const std::pair<int, int> atCases[] = {{0, 0},  {1, 2},   {2, -1},      {3, -1},
                                                   {4, -1}, {-1, -1}, {INT_MIN, -1}};
            for (const auto& [nOld, nCurrent] : atCases)
            {
                EXPECT_EQ(DataTablesGetItemIndexOldToCurrent(nOld), nCurrent) << nOld;
            }
        });
}

TEST_F(BaseItemTablesTest, AccessorsGiveNeutralAnswers)
{
    // Before a load, reading rows or old indexes ends the process with a message naming the null
    // pointer, whereas the search by code simply answers a negative number.
    EXPECT_EXIT(DataTablesGetItemStats(0), ::testing::ExitedWithCode(255),
                "sgtItemStatsDataTblDesc.ptItemStats");
    EXPECT_EXIT(DataTablesGetItemIndexOldToCurrent(0), ::testing::ExitedWithCode(255),
                "sgtItemStatsDataTblDesc.pwIndexOldToCurrent");
    EXPECT_LT(DataTablesGetItemIndexByCode(PaluMakeCode("aaa")), 0);

    WriteItems({{"aaa", "0"}}, {{"bbb", "0"}}, {{"ccc", "100"}});
    DataTablesSetCompileMode(0);
    DataTablesLoadItems(nullptr);
    EXPECT_EQ(DataTablesGetItemStatsDesc(), &sgtItemStatsDataTblDesc);
    // Three rows are loaded, so 3 is the first index past the end.
    for (const int nIndex : {3, 4, -1, INT_MIN})
    {
        EXPECT_EQ(DataTablesGetItemStats(nIndex), nullptr) << nIndex;
    }
    // With one weapon and one armor row before it, the first misc row is row 2.
    EXPECT_EQ(DataTablesGetItemStats(2), sgtItemStatsDataTblDesc.ptMisc);

    // Starting from 9 proves that a miss writes 0. As 0 is also a real row, callers must test the
    // returned pointer, not the index.
    int nIndex = 9;
    EXPECT_EQ(DataTablesGetItemStatsByCode(PaluMakeCode("zzz"), &nIndex), nullptr);
    EXPECT_EQ(nIndex, 0);
    EXPECT_EQ(DataTablesGetItemStatsByCode(PaluMakeCode("bbb"), &nIndex), DataTablesGetItemStats(1));
    EXPECT_EQ(nIndex, 1);
    // The index output is optional.
    EXPECT_EQ(DataTablesGetItemStatsByCode(PaluMakeCode("ccc"), nullptr), DataTablesGetItemStats(2));
    EXPECT_LT(DataTablesGetItemIndexByCode(PaluMakeCode("zzz")), 0);

    DataTablesFreeItems();
    // Freeing clears the pointers too, so the not-loaded checks at the top of this test hold again
    // afterwards.
    EXPECT_EQ(sgtItemStatsDataTblDesc.ptItemStats, nullptr);
    EXPECT_EQ(sgtItemStatsDataTblDesc.pwIndexOldToCurrent, nullptr);
    EXPECT_EQ(sgtDataTables.hItemStatsLink, nullptr);
}

// Codes may repeat across tables: the misc row 2 stays in the array, but a search gives row 0.
TEST_F(BaseItemTablesTest, RepeatedCodesFindTheFirstRowAndAreLogged)
{
    WriteItems({{"aaa", "0"}, {"bbb", "0"}}, {}, {{"aaa", "0"}});
    katest::LogCapture tLog;
    LoadItemsBothModes(
        [&](bool)
        {
            EXPECT_EQ(DataTablesGetItemIndexByCode(PaluMakeCode("aaa")), 0);
            // The code is logged as its four characters, the last one a space. One message is
            // expected in each mode, so the log is cleared before the second pass.
            EXPECT_EQ(tLog.Count("Item code 'aaa ' of row 2 repeats row 0"), 1u);
            tLog.Clear();
        });
}

TEST_F(BaseItemTablesTest, DefenceRangeUpsideDownStopsTheLoad)
{
    const std::vector<std::string> vHeader = {"code", "version", "minac", "maxac"};
    // Equal bounds, 0 and 0 or 3 and 3, are accepted; only 9 above 5 stops the load.
    WriteItems({{"aaa", "0", "0", "0"}}, {{"bbb", "0", "3", "3"}, {"ccc", "0", "9", "5"}}, {}, vHeader);
    DataTablesSetCompileMode(0);
    EXPECT_EXIT(DataTablesLoadItems(nullptr), ::testing::ExitedWithCode(255),
                "Table armor, row 2: column minac \\(9\\) is above maxac \\(5\\)");
}

// The item formula functions of the evaluator: stat gives 100 * row + part.
int32_t sMin(const int32_t* pnArgs, void*)
{
    return std::min(pnArgs[0], pnArgs[1]);
}
int32_t sMax(const int32_t* pnArgs, void*)
{
    return std::max(pnArgs[0], pnArgs[1]);
}
// Always gives the lower bound, so that formulas with rand have a fixed result: rand(5,8) is 5.
int32_t sRand(const int32_t* pnArgs, void*)
{
    return pnArgs[0];
}
int32_t sStat(const int32_t* pnArgs, void*)
{
    return pnArgs[0] * 100 + pnArgs[1];
}
// The order must follow the function numbers the compiler writes into the code: min 0, max 1, rand
// 2, stat 3. The second member is the number of arguments.
const SFORMULAFUNCTION katItemFunctions[NUM_ITEMFUNCS] = {{&sMin, 2}, {&sMax, 2}, {&sRand, 2}, {&sStat, 2}};

// A position is an offset into the loaded item code, as kept in a row's formula fields. The value
// -1 marks a cell without a formula and evaluates to 0.
int32_t sEvaluate(int32_t nPosition)
{
    return DataTablesEvaluateFormula(sgtDataTables.pItemsCode, sgtDataTables.nItemsCodeSize, nPosition,
                                     nullptr, katItemFunctions, NUM_ITEMFUNCS, nullptr);
}

// Follows formulas from text cell to code file to evaluated number, and demands the same code in
// both modes.
TEST_F(BaseItemTablesTest, FormulaCodeFileIsWrittenAndReadBack)
{
    // The stat names must be linked before the load, because formulas are translated to numbers
    // there: strength becomes 0 and vitality 1.
    ScopedNames tStats(&sgtDataTables.hStatsDescLink, {"strength", "vitality"});
    WriteItems({{"aaa", "min(7,3)+1", "", "stat('vitality'.mod)"}, {"bbb", "", "min(1)", ""}}, {},
               {{"ccc", "stat('strength'.base)*2", "max(2,9)", "rand(5,8)"},
                {"ddd", "stat(vitality, base)", "", ""}}, // bare names read like quoted ones
               {"code", "calc1", "calc2", "len"});
    katest::LogCapture tLog;
    std::vector<uint8_t> vCompiledCode;
    LoadItemsBothModes(
        [&](bool bCompile)
        {
            const std::filesystem::path tFile = m_tOut.Path() / "DATA/GLOBAL/EXCEL/itemscode.bin";
            ASSERT_TRUE(std::filesystem::exists(tFile));
            ASSERT_NE(sgtDataTables.pItemsCode, nullptr);
            EXPECT_EQ(static_cast<int32_t>(std::filesystem::file_size(tFile)), sgtDataTables.nItemsCodeSize);
            // A copy is needed because the loaded code is freed at the end of each pass, while the
            // compile pass must be compared with the normal one.
            const std::vector<uint8_t> vCode(sgtDataTables.pItemsCode,
                                             sgtDataTables.pItemsCode + sgtDataTables.nItemsCodeSize);
            if (bCompile)
            {
                vCompiledCode = vCode;
                EXPECT_EQ(tLog.Count("Formula error"), 1u); // "min(1)" has one argument too few
            }
            else
            {
                EXPECT_EQ(vCode, vCompiledCode);
            }
            const SITEMSTATS* ptA = DataTablesGetItemStats(0);
            const SITEMSTATS* ptB = DataTablesGetItemStats(1);
            const SITEMSTATS* ptC = DataTablesGetItemStats(2);
            // min(7,3) is 3, plus 1 gives 4.
            EXPECT_EQ(sEvaluate(ptA->nCalc1), 4);
            EXPECT_EQ(ptA->nCalc2, -1);
            // vitality is row 1 and mod is part 2, so sStat gives 1 * 100 + 2.
            EXPECT_EQ(sEvaluate(ptA->nLen), 102);
            // Reading at byte 164 also pins where calc1 lies in the record, not just its value.
            EXPECT_EQ(sInt32At(ptB, 164), -1); // empty calc1
            EXPECT_EQ(ptB->nCalc2, -1);        // does not compile
            EXPECT_EQ(ptB->nLen, -1);
            // strength is row 0 and base is part 1, so the sum is 1, doubled by the formula.
            EXPECT_EQ(sEvaluate(ptC->nCalc1), 2);
            EXPECT_EQ(sEvaluate(ptC->nCalc2), 9);
            EXPECT_EQ(sEvaluate(ptC->nLen), 5);
            EXPECT_EQ(sEvaluate(DataTablesGetItemStats(3)->nCalc1), 1 * 100 + 1);
            EXPECT_EQ(sEvaluate(-1), 0);
        });
}

TEST_F(BaseItemTablesTest, ItemFormulaCallbacks)
{
    // Function names match regardless of case; unknown names and the empty one give -1.
    const std::pair<const char*, int> atFunctions[] = {{"min", 0},  {"max", 1},    {"rand", 2},   {"stat", 3},
                                                       {"STAT", 3}, {"sklvl", -1}, {"skill", -1}, {"", -1}};
    for (const auto& [szName, nFunction] : atFunctions)
    {
        EXPECT_EQ(sDataTablesItemFuncIndex(szName), nFunction) << szName;
    }
    for (int nFunction = 0; nFunction < NUM_ITEMFUNCS; ++nFunction)
    {
        EXPECT_EQ(sDataTablesItemFuncArgs(nFunction), 2);
    }

    // One call of the reference resolver: the word, its argument position, the function it stands
    // in, and the expected answer and flag.
    struct SCASE
    {
        const char* szReference;
        int nPosition;
        int nFunction;
        int nAnswer;
        int bIsRow; // 7: the flag is left alone
    };
    // Within stat at position 1 the flag is set even for the unknown word "accr", whose answer 0
    // equals that of strength. In other functions, or at position 0, the answer is 0 and the flag
    // is untouched.
    const SCASE atCases[] = {
        // Every argument of "stat" is a constant the function reads.
        {"vitality", 1, ITEMFUNC_STAT, 1, 1},
        {"base", 1, ITEMFUNC_STAT, 1, 1},
        {"mod", 1, ITEMFUNC_STAT, 2, 1},
        {"MOD", 1, ITEMFUNC_STAT, 2, 1},
        {"accr", 1, ITEMFUNC_STAT, 0, 1},
        {"vitality", 1, ITEMFUNC_MIN, 0, 7},
        {"base", 0, -1, 0, 7},
        {"vitality", 0, ITEMFUNC_STAT, 0, 7},
    };
    {
        // The inner block ends the link table's life early, so that the last check below runs
        // without stat names.
        ScopedNames tStats(&sgtDataTables.hStatsDescLink, {"strength", "vitality"});
        for (const SCASE& tCase : atCases)
        {
            // 7 is a value the resolver does not write, so a flag left alone can be told from one
            // set to 0 or 1.
            int bIsRow = 7;
            EXPECT_EQ(sDataTablesItemRefResolve(tCase.szReference, &bIsRow, tCase.nPosition, tCase.nFunction),
                      tCase.nAnswer)
                << tCase.szReference << " " << tCase.nPosition << " " << tCase.nFunction;
            EXPECT_EQ(bIsRow, tCase.bIsRow) << tCase.szReference;
        }
    }
    // Without the stat table a stat name is an unknown word.
    int bIsRow = 7;
    EXPECT_EQ(sDataTablesItemRefResolve("vitality", &bIsRow, 1, ITEMFUNC_STAT), 0);
    EXPECT_EQ(bIsRow, 1);
}

TEST_F(BaseItemTablesTest, ParameterCellsHoldNumbersOrNames)
{
    // The lists share names on purpose to show the search order. "MonState" is 1 among monster
    // types but 0 among states, and "Both" is 2 among skills but 1 among states; the expected 1
    // and 2 show that states come after the other two.
    ScopedNames tSkills(&sgtDataTables.hSkillStatsLink, {"Zap", "Frost", "Both"});
    ScopedNames tMonTypes(&sgtDataTables.hMonTypeStatsLink, {"beast", "MonState"});
    ScopedNames tStates(&sgtDataTables.hStateStatsLink, {"MonState", "Both", "poisoned"});
    struct SCASE
    {
        const char* szCell;
        int32_t nValue;
    };
    // Digits are read up to the first other character, so "12abc" is 12. A leading minus is
    // accepted, even with no digits after it, but "+5" is looked up as a name and fails.
    // 4294967297 is 2^32 + 1 and wraps to 1.
    const SCASE atCases[] = {
        {"", 0},         {"12", 12},    {"-3", -3}, {"+5", 0}, {"Frost", 1},   {"MonState", 1},   {"Both", 2},
        {"poisoned", 2}, {"12abc", 12}, {"-", 0},   {"-x", 0}, {"nothing", 0}, {"4294967297", 1},
    };
    std::string sText = "par\n";
    for (const SCASE& tCase : atCases)
    {
        sText += std::string(tCase.szCell) + "\n";
    }
    sText += "end\n"; // an empty last cell would not make a row
    HPALUTEXTTABLE hTable = PaluOpenTextTable(sText.data(), sText.size());
    ASSERT_NE(hTable, nullptr);
    const SFIELDDESC atFields[] = {
        {"par", FIELDTYPE_CALLBACK, 0, 0, PaluFieldCallback(&sDataTablesParseModParam)},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };
    // Filled with 77 so that a row the callback never wrote cannot pass as 0. The extra element
    // takes the closing "end" row.
    std::vector<int32_t> vValues(std::size(atCases) + 1, 77);
    katest::LogCapture tLog;
    PaluReadTextTableRecords(hTable, atFields, vValues.data(), static_cast<int>(vValues.size()),
                             sizeof(int32_t));
    PaluCloseTextTable(hTable);
    for (size_t nRow = 0; nRow < std::size(atCases); ++nRow)
    {
        EXPECT_EQ(vValues[nRow], atCases[nRow].nValue) << "'" << atCases[nRow].szCell << "'";
    }
    EXPECT_EQ(tLog.Count("Failed to parse"), 3u);
    EXPECT_EQ(tLog.Count("Failed to parse '+5' line 3"), 1u);
    EXPECT_EQ(tLog.Count("Failed to parse 'nothing' line 11"), 1u);
    EXPECT_EQ(tLog.Count("Failed to parse 'end' line 13"), 1u);
    // A null row must be tolerated, as there is nowhere to store the 12.
    sDataTablesParseModParam("12", nullptr, 0); // no row: nothing happens
}

// Columns count steps from 1 and the arrays from 0, so stat2 fills anStat[1] and func7 fills
// anFunc[6]. Columns left out of the header must read like empty cells.
TEST_F(BaseItemTablesTest, PropertyStepsWithoutColumnsAreEmpty)
{
    // Stat cells are stored as link indexes, so "vitality" is expected as 1 and "strength" as 0.
    ScopedNames tStats(&sgtDataTables.hStatsDescLink, {"strength", "vitality"});
    m_tData.Write(std::string(kExcel) + "properties.txt",
                  sTable({"code", "func1", "stat1", "set2", "val2", "func2", "stat2", "func7", "stat7"},
                         {{"one", "1", "vitality", "", "", "", "", "", ""},
                          {"two", "2", "strength", "1", "-5", "3", "vitality", "24", "strength"}}));
    for (const int bNormal : {0, 1})
    {
        SCOPED_TRACE(bNormal ? "normal mode" : "compile mode");
        DataTablesSetCompileMode(bNormal);
        DataTablesLoadProperties(nullptr);
        ASSERT_EQ(sgtDataTables.nPropertyStats, 2);
        const SPROPERTYSTATS* ptOne = DataTablesGetPropertyStats(0);
        const SPROPERTYSTATS* ptTwo = DataTablesGetPropertyStats(1);
        ASSERT_NE(ptOne, nullptr);
        ASSERT_NE(ptTwo, nullptr);
        // The code field holds the row's own index, not the text of the code cell.
        EXPECT_EQ(ptOne->wCode, 0);
        EXPECT_EQ(ptTwo->wCode, 1);
        EXPECT_EQ(ptOne->anFunc[0], 1);
        EXPECT_EQ(ptOne->anStat[0], 1);
        for (int nStep = 1; nStep < PROPERTY_STEPS; ++nStep)
        {
            EXPECT_EQ(ptOne->anFunc[nStep], 0) << nStep;
            // An empty stat must be -1, because 0 is the valid index of strength.
            EXPECT_EQ(ptOne->anStat[nStep], -1) << nStep;
        }
        EXPECT_EQ(ptTwo->anSet[1], 1);
        EXPECT_EQ(ptTwo->anVal[1], -5);
        EXPECT_EQ(ptTwo->anFunc[1], 3);
        EXPECT_EQ(ptTwo->anStat[1], 1);
        EXPECT_EQ(ptTwo->anFunc[6], 24);
        EXPECT_EQ(ptTwo->anStat[6], 0);
        // The name search is checked only after the compile pass, which reads the code column as
        // text.
        if (!bNormal)
        {
            EXPECT_EQ(PaluFindLinkName(sgtDataTables.hPropertyStatsLink, "two", 0), 1);
        }
        EXPECT_EQ(DataTablesGetPropertyStats(2), nullptr);
        EXPECT_EQ(DataTablesGetPropertyStats(-1), nullptr);
        DataTablesFreeProperties();
        // After the free this accessor answers null, unlike the item row accessor, which ends the
        // process when nothing is loaded.
        EXPECT_EQ(DataTablesGetPropertyStats(0), nullptr);
    }
}

// Loads the real tables in both modes, checks that the item rows agree byte for byte, and samples
// rows whose content is known.
TEST_F(BaseItemTablesTest, BundledTablesLoadInBothModes)
{
    UseBundledData();
    katest::LogCapture tLog;
    std::vector<uint8_t> vCompiledRows;
    for (const int bNormal : {0, 1})
    {
        SCOPED_TRACE(bNormal ? "normal mode" : "compile mode");
        DataTablesSetCompileMode(bNormal);
        // Without this, messages of the compile pass would count against the normal pass.
        tLog.Clear();
        // Item types and stats come first because the later tables refer to them: items hold a
        // type index, and formulas and properties name stats.
        DataTablesLoadItemTypes(nullptr);
        DataTablesLoadItemStatCost(nullptr);
        DataTablesLoadProperties(nullptr);
        DataTablesLoadItems(nullptr);
        EXPECT_EQ(tLog.Count("Formula error"), 0u);
        EXPECT_EQ(tLog.Count("repeats row"), 0u);
        EXPECT_EQ(tLog.Count("Error opening file"), 0u);
        EXPECT_EQ(sgtDataTables.nPropertyStats, 244);

        const SITEMSTATSDATATBLDESC& tDesc = sgtItemStatsDataTblDesc;
        ASSERT_GT(tDesc.nItemStats, 0);
        const auto* pbRows = reinterpret_cast<const uint8_t*>(tDesc.ptItemStats);
        // Keeps the raw bytes of all rows beyond the free at the end of the pass, for comparison
        // in the next one.
        const std::vector<uint8_t> vRows(pbRows, pbRows + tDesc.nItemStats * sizeof(SITEMSTATS));
        if (!bNormal)
        {
            vCompiledRows = vRows;
            for (int nRow = 0; nRow < tDesc.nItemStats; ++nRow)
            {
                // A type name that was not found would show up as an index outside the loaded
                // types.
                const int nType = tDesc.ptItemStats[nRow].nType;
                EXPECT_TRUE(nType >= 0 && nType < sgtDataTables.nItemTypeStats) << nRow;
            }
        }
        else
        {
            EXPECT_EQ(vRows, vCompiledRows);
        }

        struct SCASE
        {
            const char* szCode;
            int nType;
        };
        // Pins the type index of sample codes, so inserting or moving a row in the bundled item
        // types table changes these numbers.
        const SCASE atCases[] = {{"gld", 4},  {"ear", 7},  {"hp1", 76}, {"mp5", 77}, {"rvl", 80}, {"tsc", 22},
                                 {"tbk", 18}, {"aqv", 5},  {"cqv", 6},  {"box", 41}, {"gcv", 20}, {"skz", 21},
                                 {"r25", 74}, {"rin", 10}, {"amu", 12}, {"buc", 2},  {"fld", 3},  {"sbw", 27},
                                 {"opm", 38}, {"7qr", 67}, {"ci0", 75}, {"jew", 58}, {"tch", 11}, {"key", 8}};
        for (const SCASE& tCase : atCases)
        {
            // The index written by the search must lead back to the same row through the plain
            // accessor.
            int nIndex = -1;
            const SITEMSTATS* ptRow = DataTablesGetItemStatsByCode(PaluMakeCode(tCase.szCode), &nIndex);
            ASSERT_NE(ptRow, nullptr) << tCase.szCode;
            EXPECT_EQ(ptRow->nType, tCase.nType) << tCase.szCode;
            EXPECT_EQ(DataTablesGetItemStats(nIndex), ptRow);
        }
        const SITEMSTATS* ptPotion = DataTablesGetItemStatsByCode(PaluMakeCode("hp1"), nullptr);
        // Formula fields are -1 when the cell is empty or does not compile, so zero or more means
        // that code was written for them.
        EXPECT_GE(ptPotion->nCalc1, 0);
        EXPECT_GE(ptPotion->nLen, 0);
        EXPECT_EQ(DataTablesGetItemStatsByCode(PaluMakeCode("gcv"), nullptr)->dwBetterGem,
                  PaluMakeCode("gsv"));

        // The old indexes list the version-0 rows in order.
        int nOld = 0;
        for (int nRow = 0; nRow < tDesc.nItemStats; ++nRow)
        {
            if (tDesc.ptItemStats[nRow].nVersion == ITEMS_PRE_EXPANSION_VERSION)
            {
                // nOld advances only on version 0 rows, so the n-th of them must answer to old
                // index n, counted from zero.
                EXPECT_EQ(DataTablesGetItemIndexOldToCurrent(nOld++), nRow);
            }
        }
        // nOld is now the number of version 0 rows, the first old index without a row.
        EXPECT_EQ(DataTablesGetItemIndexOldToCurrent(nOld), -1);

        // Frees in the reverse order of loading, so the tables that hold indexes go before the
        // ones they point into.
        DataTablesFreeItems();
        DataTablesFreeProperties();
        DataTablesFreeItemStatCost();
        DataTablesFreeItemTypes();
    }
}

} // namespace

} // namespace BaseItemTablesTestLocal
