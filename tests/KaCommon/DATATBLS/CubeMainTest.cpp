// The cube recipes table: input and output cells parsed while the table is
// translated, the param column's numbers and stat names, the level a named
// output keeps, the server-file warning and the bundled recipes.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CubeMain.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/TestSupport.h"

namespace
{

// Rows count from 0, while wNamedId in a parsed cell holds the row plus one, which leaves 0 for
// cells that name no set or unique item. Row 1 is therefore expected as id 2, and unique row 5 as
// id 6.
constexpr int kSetWildwoodBow = 1; // setitems row
constexpr int kUniqueAshenCircle = 5;
constexpr int kUniqueTidebinder = 7;

// The suite shares one set of bundled tables, and each test replaces only cubemain through
// LoadCube. The scratch folder and the log capture belong to the single test, so log counts start
// from nothing each time.
class CubeMainTest : public ::testing::Test
{
protected:
    // Translated tables keep every link table and code list the parsers use.
    static void SetUpTestSuite()
    {
        // Built once for the suite. The item, set and unique tables must be in place before
        // LoadCube runs, because cells are resolved against them while cubemain is translated.
        sm_pTables = std::make_unique<katest::BundledTables>(katest::BundledTables::Load::CompileOnly);
    }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    // The data root is global state and LoadCube points it at this test's scratch folder. Without
    // this reset, whatever runs next would look for its tables there.
    void TearDown() override { PaluSetDataRoot((katest::SourceDir() / "data").c_str()); }

    // Translates a cubemain table of the given header and rows from a scratch folder.
    void LoadCube(const std::string& sHeader, const std::vector<std::string>& vRows)
    {
        std::string sText = sHeader + "\n";
        for (const std::string& sRow : vRows)
        {
            sText += sRow + "\n";
        }
        m_tData.Write("DATA/GLOBAL/EXCEL/cubemain.txt", sText);
        // The root has to move after the file is written and before the load, since the loader
        // finds cubemain.txt through it.
        PaluSetDataRoot(m_tData.Path().c_str());
        // The recipes of an earlier load, from the bundled tables or from the previous test, are
        // dropped first so that the count and the rows come from this text alone.
        DataTablesFreeCubeMain();
        DataTablesLoadCubeMain(nullptr);
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::ScratchDir m_tData;
    katest::LogCapture m_tLog;
};

// One input cell and the record it should parse to. The expected values are positional, so they
// depend on the field order of SCUBEINPUT: both flag bytes, item, named id, quality, quantity.
struct SINPUTCASE
{
    const char* szCell;
    SCUBEINPUT tExpected;
};

TEST_F(CubeMainTest, InputCells)
{
    // Item indexes are looked up by code, so the expectations hold when rows move in the weapons,
    // armor or misc tables.
    const int16_t nSbw = static_cast<int16_t>(katest::ItemIndex("sbw"));
    const int16_t nRin = static_cast<int16_t>(katest::ItemIndex("rin"));
    const int16_t nHp1 = static_cast<int16_t>(katest::ItemIndex("hp1"));
    // In nFlags, 0x01 marks a cell that resolved to an item and 0x02 one that resolved to an item
    // type. A named item adds 0x40 and eth adds 0x10: "Wildwood Bow,eth" gives 0x01 + 0x40 + 0x10
    // = 0x51, with quality 5 for a set item, while the unique ring gets 0x41 and quality 7. "any"
    // is an item with index -1. The last cell, a bare pair of quotes, still makes a recipe, but
    // with an empty input.
    const std::vector<SINPUTCASE> vCases = {
        {"any,qty=3", {0x01, 0, -1, 0, 0, 3}},
        {"ANY,qty=3", {0x01, 0, -1, 0, 0, 3}},
        {"Wildwood Bow,eth", {0x51, 0, nSbw, kSetWildwoodBow + 1, 5, 0}},
        {"Ashen Circle,uni", {0x41, 0, nRin, kUniqueAshenCircle + 1, 7, 0}},
        // Four characters or fewer are an item type first: "axe" is both.
        {"axe", {0x02, 0, ITEMTYPE_AXE, 0, 0, 0}},
        {"hp1,qty=2,nor,upg,nos,exc,nru", {0x85, 0x0A, nHp1, 0, 2, 2}},
        // The first unknown word ends the list without a message.
        {"hp1,bogus,eth", {0x01, 0, nHp1, 0, 0, 0}},
        {"\"\"", {}},
    };
    std::vector<std::string> vRows;
    for (const SINPUTCASE& tCase : vCases)
    {
        vRows.push_back(tCase.szCell);
    }
    LoadCube("input 1", vRows);
    // This must stop the test on a mismatch: the loop uses the case number as the recipe index,
    // and the accessor ends the process for an index outside the table.
    ASSERT_EQ(DataTablesGetCubeRecipeCount(), static_cast<int>(vCases.size()));
    for (size_t nCase = 0; nCase < vCases.size(); ++nCase)
    {
        const SCUBEINPUT& tGot = DataTablesGetCubeRecipe(static_cast<int>(nCase))->tInputs[0];
        const SCUBEINPUT& tWant = vCases[nCase].tExpected;
        SCOPED_TRACE(vCases[nCase].szCell);
        EXPECT_EQ(tGot.nFlags, tWant.nFlags);
        EXPECT_EQ(tGot.nFlags2, tWant.nFlags2);
        EXPECT_EQ(tGot.nItem, tWant.nItem);
        EXPECT_EQ(tGot.wNamedId, tWant.wNamedId);
        EXPECT_EQ(tGot.nQuality, tWant.nQuality);
        EXPECT_EQ(tGot.nQuantity, tWant.nQuantity);
    }
    EXPECT_EQ(m_tLog.Lines().size(), 1u); // "Translating data from: cubemain" alone
}

// An input naming nothing the item tables know would stay empty and match
// any item: the load refuses the first such cell, naming its row and input.
TEST_F(CubeMainTest, AnInputNamingNothingKnownIsRefusedWithItsRowAndInput)
{
    // The first table has its bad cell in row 1, input 2. The second has bad cells in both rows,
    // and only row 0 is named because the load ends there. The message quotes the whole cell,
    // modifiers included.
    const struct
    {
        std::vector<std::string> vRows;
        const char* szRefusal;
    } atCases[] = {
        {{"any\tany", "hp1\tnothing known"},
         "Table 'cubemain' row 1: input 2 'nothing known' names no row of itemtypes, weapons, armor, misc, "
         "uniqueitems or setitems"},
        {{"bogus,qty=2\tany", "hp1\tnothing"}, "Table 'cubemain' row 0: input 1 'bogus,qty=2' names no row"},
    };
    for (const auto& tCase : atCases)
    {
        // EXPECT_EXIT runs the load in a child process, so the exit with code 255 does not end the
        // test run. The expected text is a pattern searched for in the child's error output, which
        // is why the second one may stop in mid-sentence.
        EXPECT_EXIT(LoadCube("input 1\tinput 2", tCase.vRows), ::testing::ExitedWithCode(255),
                    tCase.szRefusal)
            << tCase.vRows[0];
    }
}

// The parsed part of an output record.
struct SOUTPUTWANT
{
    // Fields default to zero, so a case lists only what its cell sets and the comparison also
    // proves that nothing else was touched. Designated initialisers must keep this declaration
    // order.
    uint8_t nFlags = 0;
    uint8_t nFlags2 = 0;
    int16_t nItem = 0;
    uint16_t wNamedId = 0;
    uint8_t nQuality = 0;
    uint8_t nQuantity = 0;
    uint8_t nType = 0;
    uint8_t nILvl = 0;
    // Affix ids fill the slots from the front and unused slots stay 0: pre=12,pre=15 becomes {12,
    // 15, 0}.
    std::array<uint16_t, CUBE_OUTPUT_AFFIXES> wPrefix{};
    std::array<uint16_t, CUBE_OUTPUT_AFFIXES> wSuffix{};
};

// One output cell, the column it is placed in, the record expected from it and the message it
// should log.
struct SOUTPUTCASE
{
    const char* szColumn;
    const char* szCell;
    SOUTPUTWANT tExpected;
    const char* szLogLine; // null: no line
};

TEST_F(CubeMainTest, OutputCells)
{
    const int16_t nSbw = static_cast<int16_t>(katest::ItemIndex("sbw"));
    const int16_t nAxe = static_cast<int16_t>(katest::ItemIndex("axe"));
    const int16_t nAmu = static_cast<int16_t>(katest::ItemIndex("amu"));
    // The expected levels are read from the set and unique tables, so a changed level there does
    // not break this test. They are narrowed to a byte to match nILvl.
    const uint8_t nBowLevel = static_cast<uint8_t>(DataTablesGetSetItemStats(kSetWildwoodBow)->nLevel);
    const uint8_t nTideLevel = static_cast<uint8_t>(DataTablesGetUniqueItemStats(kUniqueTidebinder)->nLevel);
    // nType tells how the output is made: 1 for the portal, 255 for usetype, 254 for useitem, 253
    // for an item type, 252 for a specific item, named or not. For 253, nItem is an item type
    // instead of an item index. sock=2 shares nQuantity with qty and is told apart by flag 0x02:
    // with the named flag 0x08 it gives 0x0A. The case order matters, because the last three
    // messages quote their own positions, rows 9 to 11; a case inserted before them shifts those
    // numbers.
    const std::vector<SOUTPUTCASE> vCases = {
        {"output", "Hidden Portal", {.nType = 1}, nullptr},
        {"output c", "hidden portal", {.nType = 1}, nullptr},
        {"output", "usetype,reg", {.nFlags = 0x40, .nType = 255}, nullptr},
        {"output", "useitem,rep,rch,eli", {.nFlags2 = 0x07, .nType = 254}, nullptr},
        {"output b",
         "Wildwood Bow,sock=2",
         {.nFlags = 0x0A,
          .nItem = nSbw,
          .wNamedId = kSetWildwoodBow + 1,
          .nQuality = 5,
          .nQuantity = 2,
          .nType = 252,
          .nILvl = nBowLevel},
         nullptr},
        {"output",
         "Tidebinder",
         {.nFlags = 0x08,
          .nItem = nAmu,
          .wNamedId = kUniqueTidebinder + 1,
          .nQuality = 7,
          .nType = 252,
          .nILvl = nTideLevel},
         nullptr},
        // An output of four characters or fewer is a base item first.
        {"output",
         "axe,qty=4,eth,mod,uns,rem,exc",
         {.nFlags = 0xB5, .nItem = nAxe, .nQuantity = 4, .nType = 252},
         nullptr},
        {"output", "weap,mag", {.nItem = 45, .nQuality = 4, .nType = 253}, nullptr},
        {"output",
         "sbw,pre=12,pre=15,suf=7",
         {.nItem = nSbw, .nType = 252, .wPrefix = {12, 15, 0}, .wSuffix = {7, 0, 0}},
         nullptr},
        // A fourth prefix has no slot: refused with the modifier line.
        {"output",
         "sbw,pre=1,pre=2,pre=3,pre=4,eth",
         {.nItem = nSbw, .nType = 252, .wPrefix = {1, 2, 3}},
         "Couldn't parse cube output modifier 'pre'!  Table 'cubemain' row 9 (line 11) column 'output': "
         "'sbw,pre=1,pre=2,pre=3,pre=4,eth' holds a modifier that is unknown or has no slot left; the rest "
         "of "
         "the cell is skipped"},
        {"output",
         "sbw,crf,shiny",
         {.nItem = nSbw, .nQuality = 8, .nType = 252},
         "Couldn't parse cube output modifier 'shiny'!  Table 'cubemain' row 10 (line 12) column 'output': "
         "'sbw,crf,shiny' holds a modifier that is unknown or has no slot left; the rest of the cell is "
         "skipped"},
        // The output that matches nothing names the table, row, file line, column and item.
        {"output b",
         "no such thing,qty=2",
         {},
         "Couldn't parse cube output!  Table 'cubemain' row 11 (line 13) column 'output b': 'no such thing' "
         "matches no row"},
    };
    std::vector<std::string> vRows;
    for (const SOUTPUTCASE& tCase : vCases)
    {
        const std::string sColumn = tCase.szColumn;
        // The cell is padded with tabs so that each row has three columns and only the chosen one
        // is filled. The padding has to agree with the header order output, output b, output c.
        vRows.push_back(sColumn == "output"     ? std::string(tCase.szCell) + "\t\t"
                        : sColumn == "output b" ? std::string("\t") + tCase.szCell + "\t"
                                                : std::string("\t\t") + tCase.szCell);
    }
    LoadCube("output\toutput b\toutput c", vRows);
    for (size_t nCase = 0; nCase < vCases.size(); ++nCase)
    {
        const SOUTPUTCASE& tCase = vCases[nCase];
        SCOPED_TRACE(tCase.szCell);
        const std::string sColumn = tCase.szColumn;
        // The column picks the slot in tOutputs: output is 0, output b is 1, output c is 2.
        const int nOutput = sColumn == "output" ? 0 : sColumn == "output b" ? 1 : 2;
        const SCUBEOUTPUT& tGot = DataTablesGetCubeRecipe(static_cast<int>(nCase))->tOutputs[nOutput];
        const SOUTPUTWANT& tWant = tCase.tExpected;
        EXPECT_EQ(tGot.nFlags, tWant.nFlags);
        EXPECT_EQ(tGot.nFlags2, tWant.nFlags2);
        EXPECT_EQ(tGot.nItem, tWant.nItem);
        EXPECT_EQ(tGot.wNamedId, tWant.wNamedId);
        EXPECT_EQ(tGot.nQuality, tWant.nQuality);
        EXPECT_EQ(tGot.nQuantity, tWant.nQuantity);
        EXPECT_EQ(tGot.nType, tWant.nType);
        EXPECT_EQ(tGot.nILvl, tWant.nILvl);
        // All slots are compared, so the refused fourth prefix is also shown not to have
        // overwritten one of the first three.
        for (int nSlot = 0; nSlot < CUBE_OUTPUT_AFFIXES; ++nSlot)
        {
            EXPECT_EQ(tGot.wPrefix[nSlot], tWant.wPrefix[nSlot]);
            EXPECT_EQ(tGot.wSuffix[nSlot], tWant.wSuffix[nSlot]);
        }
        if (tCase.szLogLine != nullptr)
        {
            EXPECT_EQ(m_tLog.Count(tCase.szLogLine), 1u);
        }
    }
    // The shared beginning matches both the modifier message and the message for an unmatched
    // output. Three in total means the three bad cells logged once each and the good cells logged
    // nothing.
    EXPECT_EQ(m_tLog.Count("Couldn't parse cube output"), 3u);
}

TEST_F(CubeMainTest, ParamTakesNumbersAndStatNames)
{
    // The four rows hold a number, a stat name with a class code, an unknown word in both columns,
    // and two empty cells.
    LoadCube("param\tclass", {"-5\t", "level\tmag", "no_such_stat\tzzz", "\t"});
    EXPECT_EQ(DataTablesGetCubeRecipe(0)->nParam, -5);
    EXPECT_EQ(DataTablesGetCubeRecipe(1)->nParam, STAT_LEVEL);
    EXPECT_EQ(DataTablesGetCubeRecipe(2)->nParam, 0);
    EXPECT_EQ(m_tLog.Count("Failed to parse 'no_such_stat' line 2"), 1u);
    EXPECT_EQ(DataTablesGetCubeRecipe(1)->nClass, 1);
    // The unknown class code zzz ends up with the same value as an empty cell, so nClass alone
    // does not tell the two apart.
    EXPECT_EQ(DataTablesGetCubeRecipe(2)->nClass, 0xFF);
    EXPECT_EQ(DataTablesGetCubeRecipe(3)->nClass, 0xFF); // every class
}

// A named output carries its item's level unless the ilvl cell gives one.
TEST_F(CubeMainTest, NamedOutputKeepsItsLevelUnlessGiven)
{
    // The first row fills only the output, so its level must come from the unique item. The second
    // gives ilvl 40 and one complete mod.
    LoadCube("output\tilvl\tmod 1\tmod 1 chance\tmod 1 min\tmod 1 max",
             {"Tidebinder\t\t\t\t\t", "Tidebinder\t40\tall_resist\t100\t5\t10"});
    EXPECT_EQ(DataTablesGetCubeRecipe(0)->tOutputs[0].nILvl,
              DataTablesGetUniqueItemStats(kUniqueTidebinder)->nLevel);
    const SCUBEOUTPUT& tGiven = DataTablesGetCubeRecipe(1)->tOutputs[0];
    EXPECT_EQ(tGiven.nILvl, 40);
    // A property is stored as an index, and 0 counts as a valid one.
    EXPECT_GE(tGiven.tMods[0].nProperty, 0);
    EXPECT_EQ(tGiven.tMods[0].nChance, 100);
    EXPECT_EQ(tGiven.tMods[0].nMin, 5);
    EXPECT_EQ(tGiven.tMods[0].nMax, 10);
    // An empty mod slot therefore holds -1 instead of 0.
    EXPECT_EQ(tGiven.tMods[1].nProperty, -1);
}

TEST_F(CubeMainTest, ServerFileWarnsAndLoadingGoesOn)
{
    // The file has to exist before the load, which looks for it in the same folder as
    // cubemain.txt. The single letter is no table.
    m_tData.Write("DATA/GLOBAL/EXCEL/cubeserver.txt", "x");
    LoadCube("input 1", {"any"});
    EXPECT_EQ(m_tLog.Count("Found cubeserver.txt in data path.  This file should only be on the server"), 1u);
    // The server file leads to the warning and nothing more: no message mentions a compiled
    // counterpart, and the one recipe of cubemain is still loaded.
    EXPECT_EQ(m_tLog.Count("cubeserver.bin"), 0u);
    EXPECT_EQ(DataTablesGetCubeRecipeCount(), 1);
}

TEST_F(CubeMainTest, AccessorRefusesIndexesOutsideTheTable)
{
    LoadCube("input 1", {"any"});
    // With one recipe loaded, 0 is the only valid index and 1 is the first past the end. The
    // parentheses are escaped because the expected text is a regular expression.
    EXPECT_EXIT(DataTablesGetCubeRecipe(1), ::testing::ExitedWithCode(255),
                "nIndex < \\(int\\)sgnNumCubeRecipes");
    EXPECT_EXIT(DataTablesGetCubeRecipe(-1), ::testing::ExitedWithCode(255), "sgnNumCubeRecipes");
}

// Every input and output cell of the bundled recipes names something the
// rules know (an unknown input would leave its slot silently empty), and
// translating them logs no message.
TEST(CubeMainBundledRules, EveryInputAndOutputIsAKnownCode)
{
    // The capture must exist before Translate, or the messages that the next checks count would be
    // missed.
    katest::LogCapture tLog;
    // Nothing is loaded at first, so translating and reading the compiled files run as two
    // separate steps, with the message checks between them.
    katest::BundledTables tTables{katest::BundledTables::Load::Nothing};
    tTables.Translate();
    EXPECT_EQ(tLog.Count("Couldn't parse cube"), 0u);
    EXPECT_EQ(tLog.Count("Failed to parse"), 0u);
    tTables.LoadCompiled();
    // The source text is read beside the compiled recipes so that each filled cell can be compared
    // with the record at the same row. The count check after it makes that pairing valid.
    const katest::BundledTableText tText = katest::ReadBundledTable("cubemain");
    ASSERT_EQ(DataTablesGetCubeRecipeCount(), static_cast<int>(tText.vRows.size()));
    // The order matches the slots of tOutputs, so nOutput indexes both.
    const std::array<const char*, CUBE_OUTPUTS> aszOutputs = {"output", "output b", "output c"};
    for (size_t nRow = 0; nRow < tText.vRows.size(); ++nRow)
    {
        const std::vector<std::string>& vRow = tText.vRows[nRow];
        const SCUBERECIPE* ptRecipe = DataTablesGetCubeRecipe(static_cast<int>(nRow));
        for (int nInput = 0; nInput < CUBE_INPUTS; ++nInput)
        {
            // Input columns are numbered from 1 and slots from 0, so slot 0 is read from "input
            // 1".
            const std::string sCell =
                katest::BundledTableText::Cell(vRow, tText.Column("input " + std::to_string(nInput + 1)));
            if (!sCell.empty())
            {
                // Either bit shows that the cell was resolved, to an item or to an item type.
                // Empty cells are skipped because they rightly have neither.
                EXPECT_NE(ptRecipe->tInputs[nInput].nFlags & (CUBEINPUT_ITEM | CUBEINPUT_ITEMTYPE), 0)
                    << "row " << nRow << " input " << nInput + 1 << ": '" << sCell << "'";
            }
        }
        for (int nOutput = 0; nOutput < CUBE_OUTPUTS; ++nOutput)
        {
            const std::string sCell = katest::BundledTableText::Cell(vRow, tText.Column(aszOutputs[nOutput]));
            if (!sCell.empty())
            {
                // An output that matches nothing keeps nType 0, as the last case of OutputCells
                // shows.
                EXPECT_NE(ptRecipe->tOutputs[nOutput].nType, 0)
                    << "row " << nRow << " " << aszOutputs[nOutput] << ": '" << sCell << "'";
            }
        }
    }
}

// The shipped recipes come back alike from the compiled file.
TEST(CubeMainBundledTest, RecipesLoadFromTheCompiledFile)
{
    katest::BundledTables tTables;
    // Row 13 makes act 3's restored flail; rows 14 to 17 use the seven
    // inputs, the three outputs and their mods.
    ASSERT_EQ(DataTablesGetCubeRecipeCount(), 18);
    // Recipe 15 uses seven inputs, so index 6 is its last one. A slot lost on the way through the
    // compiled file would show up here.
    EXPECT_EQ(DataTablesGetCubeRecipe(15)->nNumInputs, 7);
    EXPECT_NE(DataTablesGetCubeRecipe(15)->tInputs[6].nFlags, 0);
    const SCUBERECIPE* ptTrinkets = DataTablesGetCubeRecipe(17);
    EXPECT_EQ(ptTrinkets->tOutputs[1].nPLvl, 50);
    EXPECT_EQ(ptTrinkets->tOutputs[2].nLvl, 45);
    // Mod slot 4 is checked in each of the three outputs. An unused slot holds -1, so 0 or more
    // means the property came through.
    for (const SCUBEOUTPUT& tOutput : ptTrinkets->tOutputs)
    {
        EXPECT_GE(tOutput.tMods[4].nProperty, 0);
    }
    const SCUBERECIPE* ptPortal = DataTablesGetCubeRecipe(2);
    EXPECT_EQ(ptPortal->tOutputs[0].nType, CUBEOUTPUT_TYPE_PORTAL);
    EXPECT_EQ(ptPortal->nVersion, 100);
    const SCUBERECIPE* ptLadder = DataTablesGetCubeRecipe(9);
    // The param cell holds a stat name, and the compiled recipe keeps the stat's number.
    EXPECT_EQ(ptLadder->nParam, STAT_LEVEL);
    EXPECT_EQ(ptLadder->nValue, 20);
    EXPECT_EQ(ptLadder->nMinDiff, 1);
    // Class 0 is a real class here; a recipe open to every class holds 0xFF.
    EXPECT_EQ(DataTablesGetCubeRecipe(8)->nClass, 0);
    EXPECT_EQ(DataTablesGetCubeRecipe(8)->tOutputs[1].nQuantity, 2);
}

} // namespace
