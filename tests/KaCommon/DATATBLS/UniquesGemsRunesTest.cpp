// The unique items, gems, books, quality and rune word tables: row numbering,
// name ids and their fallback, gem offsets, accessors, growing the rune words
// and the bundled tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ItemModTablesFixture.h"
#include "support/BundledTables.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RuneWords.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/UniqueItems.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace UniquesGemsRunesTestLocal
{

namespace
{

using ItemModTablesTest = katest::ItemModTablesTest;

// Each step pairs a load with its free, and a test hands Load the steps it needs in the order in
// which they are to run.
const katest::STABLESTEP kUniqueStep = {&DataTablesLoadUniqueItems, &DataTablesFreeUniqueItems};
// This step reads both the "sets" and the "setitems" table, so a test that uses it writes both.
const katest::STABLESTEP kSetStep = {&DataTablesLoadSets, &DataTablesFreeSets};
const katest::STABLESTEP kGemStep = {&DataTablesLoadGems, &DataTablesFreeGems};
const katest::STABLESTEP kBookStep = {&DataTablesLoadBooks, &DataTablesFreeBooks};
const katest::STABLESTEP kQualityStep = {&DataTablesLoadQualityItems, &DataTablesFreeQualityItems};
const katest::STABLESTEP kLowQualityStep = {&DataTablesLoadLowQualityItems, &DataTablesFreeLowQualityItems};
const katest::STABLESTEP kRuneStep = {&DataTablesLoadRuneWords, &DataTablesFreeRuneWords};

// Adds nothing to its base; it gives the two-mode tests here a suite name of their own and serves
// as the base of GemOffsetTest.
class UniquesGemsRunesModeTest : public katest::ItemModTablesModeTest
{
};

// One table column with a cell per row.
std::string sColumn(const std::string& sName, const std::vector<std::string>& vCells)
{
    // The name and the cells may hold tabs, which makes several columns of one call: "name\tcode"
    // with the cell "g0\tc001" gives a table of two columns.
    std::string sText = sName + "\n";
    for (const std::string& sCell : vCells)
    {
        sText += sCell + "\n";
    }
    return sText;
}

TEST_P(UniquesGemsRunesModeTest, UniqueRowsKnowTheirIndexNameAndFlags)
{
    // One name is known, so the other five rows have to fall back to the general item name.
    UseStrings({{700, "Known Blade"}});
    // Rows "u0" to "u3" set one flag each and "u4" none, so a flag read from the wrong column
    // shows up in its own row. The last row sets three flags together.
    WriteTable("uniqueitems", "index\tcode\tenabled\tnolimit\tcarry1\tladder\n"
                              "u0\tabc\t1\n"
                              "u1\tabc\t\t1\n"
                              "u2\tabc\t\t\t1\n"
                              "u3\tabc\t\t\t\t1\n"
                              "u4\tabc\n"
                              "Known Blade\thfh\t1\t\t1\t1\n");
    Load({kUniqueStep}, GetParam());

    const SDATATABLES& tTables = sgtDataTables;
    ASSERT_EQ(tTables.nUniqueItemStats, 6);
    const SUNIQUEITEMSTATS* ptRow = DataTablesGetUniqueItemStats(5);
    // The id is the row number, counted from 0, and the name link below gives the same number for
    // the name.
    EXPECT_EQ(ptRow->wUniqueId, 5);
    EXPECT_EQ(PaluFindLinkName(tTables.hUniqueItemStatsLink, "Known Blade", 0), 5);
    EXPECT_EQ(PaluGetLinkCount(tTables.hUniqueItemStatsLink), 6);
    EXPECT_EQ(ptRow->wStringId, 700);
    EXPECT_EQ(ptRow->dwCode, PaluMakeCode("hfh"));
    EXPECT_EQ(ptRow->dwFlags,
              (1u << UNIQUEFLAG_ENABLED) | (1u << UNIQUEFLAG_CARRY1) | (1u << UNIQUEFLAG_LADDER));
    // In the order of rows "u0" to "u4"; the loop below uses the row number as index.
    const uint32_t kFlags[] = {1u << UNIQUEFLAG_ENABLED, 1u << UNIQUEFLAG_NOLIMIT, 1u << UNIQUEFLAG_CARRY1,
                               1u << UNIQUEFLAG_LADDER, 0};
    for (int nRow = 0; nRow < 5; ++nRow)
    {
        EXPECT_EQ(DataTablesGetUniqueItemStats(nRow)->wUniqueId, nRow);
        EXPECT_EQ(DataTablesGetUniqueItemStats(nRow)->dwFlags, kFlags[nRow]) << nRow;
        EXPECT_EQ(DataTablesGetUniqueItemStats(nRow)->wStringId, KALANG_STRING_ITEM_NAME) << nRow;
    }
    // 6 is the first index past the rows. A bad index gives null and does not end the program.
    for (const int nIndex : {-1, 6, INT32_MAX})
    {
        EXPECT_EQ(DataTablesGetUniqueItemStats(nIndex), nullptr) << nIndex;
    }
}

TEST_P(UniquesGemsRunesModeTest, UniqueAndSetItemNamesFallBackTo5383)
{
    // Each table gets a name with a string, a name without one and an empty name. The last two are
    // expected to end at the same fallback id.
    UseStrings({{701, "Named Ring"}, {702, "Named Glove"}});
    WriteTable("uniqueitems", "index\tcode\nNameless Ring\tabc\nNamed Ring\tabc\n\tabc\n");
    WriteTable("sets", sColumn("index", {"Pair"}));
    WriteTable("setitems", "index\tset\nNamed Glove\tPair\nNameless Glove\tPair\n\tPair\n");
    Load({kUniqueStep, kSetStep}, GetParam());

    const struct
    {
        uint16_t wStringId;
        uint16_t wExpected;
    } kCases[] = {
        {DataTablesGetUniqueItemStats(0)->wStringId, KALANG_STRING_ITEM_NAME},
        {DataTablesGetUniqueItemStats(1)->wStringId, 701},
        {DataTablesGetUniqueItemStats(2)->wStringId, KALANG_STRING_ITEM_NAME},
        {DataTablesGetSetItemStats(0)->wStringId, 702},
        {DataTablesGetSetItemStats(1)->wStringId, KALANG_STRING_ITEM_NAME},
        {DataTablesGetSetItemStats(2)->wStringId, KALANG_STRING_ITEM_NAME},
    };
    for (size_t nCase = 0; nCase < std::size(kCases); ++nCase)
    {
        EXPECT_EQ(kCases[nCase].wStringId, kCases[nCase].wExpected) << nCase;
    }
}

// Base items of the gem test: 601 rows, item 3 has the code "ab", item 600
// "gcv", the others "cNNN".
class GemOffsetTest : public UniquesGemsRunesModeTest
{
protected:
    void SetUp() override
    {
        UniquesGemsRunesModeTest::SetUp();
        // Sized once, before its data pointer goes into the global descriptor below; growing the
        // vector later would leave that pointer dangling.
        m_vItems.resize(601);
        std::vector<std::string> vCodes;
        for (size_t nItem = 0; nItem < m_vItems.size(); ++nItem)
        {
            // Adding 1000 and dropping the first digit pads the number to three digits: item 10
            // gives "1010", then "010", then "c010".
            const std::string sCode = nItem == 3     ? "ab"
                                      : nItem == 600 ? "gcv"
                                                     : "c" + std::to_string(1000 + nItem).substr(1);
            vCodes.push_back(sCode);
            m_vItems[nItem].dwCode = PaluMakeCode(sCode.c_str());
            // A mark that no gem row number can equal, so an item still holding -7 was not touched
            // by the gem load.
            m_vItems[nItem].nGemOffset = -7;
        }
        // The codes enter the link in the order of m_vItems, so an index found by code is also the
        // index of the item.
        OwnCodeLink(&sgtDataTables.hItemStatsLink, vCodes);
        // The global descriptor is pointed at the test's own items for the length of the test, so
        // the old one is kept for TearDown.
        m_tSaved = sgtItemStatsDataTblDesc;
        sgtItemStatsDataTblDesc.nItemStats = static_cast<int32_t>(m_vItems.size());
        sgtItemStatsDataTblDesc.ptItemStats = m_vItems.data();
    }

    void TearDown() override
    {
        // The base frees its tables while the descriptor still points at the test's items. The old
        // descriptor returns after that and before m_vItems is destroyed, so no global keeps a
        // pointer into the vector.
        UniquesGemsRunesModeTest::TearDown();
        sgtItemStatsDataTblDesc = m_tSaved;
    }

    std::vector<SITEMSTATS> m_vItems;
    SITEMSTATSDATATBLDESC m_tSaved{};
};

TEST_P(GemOffsetTest, GemsTellTheirBaseItemsTheirRow)
{
    UseStrings({{710, "gcv"}, {711, "ab"}});
    // "g3" has a code that no item has, and "g2" and "g5" share the code of item 10.
    WriteTable("gems",
               sColumn("name\tcode", {"g0\tc001", "g1\tab", "g2\tc010", "g3\tzzzz", "g4\tgcv", "g5\tc010"}));
    Load({kGemStep}, GetParam());

    const struct
    {
        int nItem;
        // Item 10 is named by gems 2 and 5 and keeps 5, as the later row overwrites the earlier
        // one. Items 2 and 599 are named by no gem and still hold the mark.
        int nGemOffset;
    } kItems[] = {{600, 4}, {1, 0}, {3, 1}, {10, 5}, {2, -7}, {599, -7}};
    for (const auto& tCase : kItems)
    {
        EXPECT_EQ(m_vItems[tCase.nItem].nGemOffset, tCase.nGemOffset) << tCase.nItem;
    }
    const struct
    {
        int nGem;
        int nItemIndex;
        // The string is looked up by the gem's code, not its name: "ab" gives 711, while "c001"
        // and "zzzz" have no string and give 0. The unknown code also gives item index -1.
        uint16_t wCodeStringId;
    } kGems[] = {{0, 1, 0}, {1, 3, 711}, {3, -1, 0}, {4, 600, 710}};
    for (const auto& tCase : kGems)
    {
        const SGEMITEMMODS* ptGem = DataTablesGetGemMods(tCase.nGem);
        ASSERT_NE(ptGem, nullptr);
        EXPECT_EQ(ptGem->nItemIndex, tCase.nItemIndex) << tCase.nGem;
        EXPECT_EQ(ptGem->wCodeStringId, tCase.wCodeStringId) << tCase.nGem;
    }
    // The accessor gives the row inside the table and not a copy.
    EXPECT_EQ(DataTablesGetGemMods(4), &DataTablesGetGemsDesc()->ptItemMods[4]);
    EXPECT_STREQ(DataTablesGetGemMods(4)->szName, "g4");
}

TEST_P(UniquesGemsRunesModeTest, QualityTablesLookUpTheirTexts)
{
    UseStrings({{720, "Sturdy"}, {721, "Crude"}});
    // The second row puts the unknown text first and the known one after it, so the two effect
    // columns cannot be swapped unnoticed.
    WriteTable("qualityitems", "armor\tweapon\tbelt\tmod1param\teffect1\teffect2\n"
                               "1\t\t1\t-4\tSturdy\t\n"
                               "\t1\t\t\tUnheard\tSturdy\n");
    WriteTable("lowqualityitems", sColumn("Name", {"Crude", "Unheard"}));
    Load({kQualityStep, kLowQualityStep}, GetParam());

    const SHIQUALITYITEMMODS* ptFirst = DataTablesGetQualityItemMod(0);
    EXPECT_EQ(ptFirst->wEffect1, 720);
    // An empty text gives 0, and so does a text without a string, as "Unheard" shows below. There
    // is no fallback name here, unlike the unique and set items.
    EXPECT_EQ(ptFirst->wEffect2, 0);
    EXPECT_EQ(ptFirst->nKinds[QUALITYITEMKIND_ARMOR], 1);
    EXPECT_EQ(ptFirst->nKinds[QUALITYITEMKIND_BELT], 1);
    EXPECT_EQ(ptFirst->nKinds[QUALITYITEMKIND_WEAPON], 0);
    EXPECT_EQ(ptFirst->tMods[0].nParam, -4);
    EXPECT_EQ(DataTablesGetQualityItemMod(1)->wEffect1, 0);
    EXPECT_EQ(DataTablesGetQualityItemMod(1)->wEffect2, 720);
    EXPECT_EQ(DataTablesGetLowQualityMod(0)->wStringId, 721);
    EXPECT_EQ(DataTablesGetLowQualityMod(1)->wStringId, 0);
}

TEST_P(UniquesGemsRunesModeTest, RuneWordsResolveRunesAndNames)
{
    UseStrings({{730, "Word0"}});
    // An item's index is its place in this list, so "r01" is item 2 and "r02" item 3.
    OwnCodeLink(&sgtDataTables.hItemStatsLink, {"aaa", "bbb", "r01", "r02"});
    std::vector<std::string> vRows;
    for (int nRow = 0; nRow < 10; ++nRow)
    {
        // Row 1 alone gets a second rune that no item has.
        vRows.push_back("Word" + std::to_string(nRow) + "\t1\tr01\t" + (nRow == 1 ? "zzz" : "r02"));
    }
    WriteTable("runes", sColumn("name\tcomplete\trune1\trune2", vRows));
    Load({kRuneStep}, GetParam());

    ASSERT_EQ(DataTablesGetRuneWordsDesc()->nSize, 10);
    EXPECT_NE(sgtDataTables.hRuneWordLink, nullptr);
    // The link is created, but the load enters no names in it, so rune words cannot be looked up
    // through it.
    EXPECT_EQ(PaluGetLinkCount(sgtDataTables.hRuneWordLink), 0);
    const SRUNEWORD* ptFirst = DataTablesGetRuneWord(0);
    EXPECT_EQ(ptFirst, DataTablesGetRuneWordsDesc()->ptRuneWords);
    EXPECT_STREQ(ptFirst->szName, "Word0");
    EXPECT_EQ(ptFirst->wStringId, 730);
    EXPECT_EQ(ptFirst->nRunes[0], 2);
    EXPECT_EQ(ptFirst->nRunes[1], 3);
    // There is no third rune in the row. Empty places hold -1 because 0 is the index of a real
    // item.
    EXPECT_EQ(ptFirst->nRunes[2], -1);
    // An unknown rune code gives the same -1 as an empty place, and the row itself stays in the
    // table.
    EXPECT_EQ(DataTablesGetRuneWord(1)->nRunes[1], -1);
    EXPECT_EQ(DataTablesGetRuneWord(1)->wStringId, 0);
    EXPECT_STREQ(DataTablesGetRuneWord(9)->szName, "Word9");
}

INSTANTIATE_TEST_SUITE_P(BothModes, UniquesGemsRunesModeTest, ::testing::Bool(), katest::ModeName);
INSTANTIATE_TEST_SUITE_P(BothModes, GemOffsetTest, ::testing::Bool(), katest::ModeName);

// Ten rune words "Word0" .. "Word9", loaded from the compiled file.
class RuneWordsTest : public ItemModTablesTest
{
protected:
    // The rows have just a name; the tests that follow depend on the count of ten and on the name
    // ending in the row number.
    void LoadTenWords()
    {
        std::vector<std::string> vRows;
        for (int nRow = 0; nRow < 10; ++nRow)
        {
            vRows.push_back("Word" + std::to_string(nRow));
        }
        WriteTable("runes", sColumn("name", vRows));
        Load({kRuneStep}, true);
    }
};

using RuneWordsDeathTest = RuneWordsTest;

TEST_F(RuneWordsDeathTest, GetRuneWordAcceptsRowZeroAndFailsOutsideTheRows)
{
    LoadTenWords();
    EXPECT_STREQ(DataTablesGetRuneWord(0)->szName, "Word0");
    EXPECT_STREQ(DataTablesGetRuneWord(9)->szName, "Word9");
    // 10 is the first index past the rows. Unlike the gem, book and quality accessors, this one
    // ends the program on a bad index, so callers have to check the size first.
    for (const int nIndex : {-1, 10, INT32_MIN})
    {
        EXPECT_EXIT(DataTablesGetRuneWord(nIndex), ::testing::ExitedWithCode(255),
                    "nIndex >= 0 && nIndex < \\(int\\)sgtRuneWordsTblDesc.nSize")
            << nIndex;
    }
}

TEST_F(RuneWordsTest, SetRuneWordReplacesAndGrowsTheTable)
{
    LoadTenWords();
    SRUNEWORD tRow{};
    std::strcpy(tRow.szName, "Replaced");
    tRow.nRunes[0] = 42;
    DataTablesSetRuneWord(3, &tRow);
    // Index 3 exists, so its row is replaced and the size stays 10.
    EXPECT_EQ(DataTablesGetRuneWordsDesc()->nSize, 10);
    EXPECT_STREQ(DataTablesGetRuneWord(3)->szName, "Replaced");

    std::strcpy(tRow.szName, "Grown");
    // Index 12 lies past the end, so the table grows to 12 + 1 = 13 rows. Rows 10 and 11 come into
    // being between the old end and the new row.
    DataTablesSetRuneWord(12, &tRow);
    const SRUNEWORDSDESC* ptDesc = DataTablesGetRuneWordsDesc();
    ASSERT_EQ(ptDesc->nSize, 13);
    // The row count is also kept in the four bytes in front of the first row and has to grow
    // together with nSize. It is copied out by bytes, which avoids reading it through a pointer of
    // another type.
    int32_t nBlockCount = 0;
    std::memcpy(&nBlockCount, reinterpret_cast<const uint8_t*>(ptDesc->ptRuneWords) - sizeof(int32_t),
                sizeof(nBlockCount));
    EXPECT_EQ(nBlockCount, 13);
    // The rows in the gap are expected to be zero in every byte, so nothing left over in memory
    // shows through.
    const SRUNEWORD tZero{};
    for (const int nIndex : {10, 11})
    {
        EXPECT_EQ(std::memcmp(DataTablesGetRuneWord(nIndex), &tZero, sizeof(SRUNEWORD)), 0) << nIndex;
    }
    EXPECT_EQ(std::memcmp(DataTablesGetRuneWord(12), &tRow, sizeof(SRUNEWORD)), 0);
    // The old rows must survive the growth, the one replaced earlier included.
    EXPECT_STREQ(DataTablesGetRuneWord(9)->szName, "Word9");
    EXPECT_STREQ(DataTablesGetRuneWord(3)->szName, "Replaced");

    // A row of the table itself may be copied past its end.
    DataTablesSetRuneWord(40, DataTablesGetRuneWord(9));
    EXPECT_EQ(DataTablesGetRuneWordsDesc()->nSize, 41);
    EXPECT_STREQ(DataTablesGetRuneWord(40)->szName, "Word9");
}

TEST_F(RuneWordsTest, SetRuneWordRefusesBadCalls)
{
    LoadTenWords();
    SRUNEWORD tRow{};
    std::strcpy(tRow.szName, "Refused");
    // Three bad indices and one null row for a valid index. For INT32_MAX the new size, index + 1,
    // would not fit in an int.
    DataTablesSetRuneWord(-1, &tRow);
    DataTablesSetRuneWord(INT32_MIN, &tRow);
    DataTablesSetRuneWord(INT32_MAX, &tRow);
    DataTablesSetRuneWord(0, nullptr);
    // One message for each of the four calls. A refused call changes nothing and lets the program
    // go on, where the matching getter would end it.
    EXPECT_EQ(m_tLog.Count("DataTablesSetRuneWord: refused"), 4u);
    EXPECT_EQ(DataTablesGetRuneWordsDesc()->nSize, 10);
    EXPECT_STREQ(DataTablesGetRuneWord(0)->szName, "Word0");
}

TEST_F(RuneWordsTest, EachServerOnlyFileFoundIsReported)
{
    // Written before the load, since the load is what looks for it.
    m_tData.Write("DATA/GLOBAL/EXCEL/runessrv.bin", "server rows");
    LoadTenWords();
    EXPECT_EQ(m_tLog.Count("Found runessrv.bin in archive - This file should only be in server builds."), 1u);
    // The broader text is counted as well, to show that no other server file was reported. The
    // absent ones must not count as files that failed to open either, as the next check says.
    EXPECT_EQ(m_tLog.Count("should only be in server builds"), 1u);
    EXPECT_EQ(m_tLog.Count("Error opening file"), 0u);
}

// The four row accessors of the gems, books and quality tables.
struct SROWACCESSOR
{
    const char* szName;
    // One signature for all four accessors, whose own row types differ; sGetAny supplies it.
    void* (*pfnGet)(int nRow);
    // Points at the live count in the table's descriptor, so it follows later loads and a test can
    // also change it.
    int32_t* pnCount;
    // The address of the descriptor's row pointer and not of the rows, so it shows whether rows
    // are present at the moment it is read.
    void** ppRows;
    const char* szAssertion;
};

// The accessor is a template argument, so each use makes a plain function that fits pfnGet. The
// typed row pointer turns into void* on return.
template <typename ROW, ROW* (*FN)(int)> void* sGetAny(int nRow)
{
    return FN(nRow);
}

std::vector<SROWACCESSOR> sRowAccessors()
{
    // The entries hold addresses inside the descriptors and no row addresses, so the list can be
    // made before anything is loaded, as the death test below does.
    return {
        {"gems", &sGetAny<SGEMITEMMODS, DataTablesGetGemMods>, &DataTablesGetGemsDesc()->nCount,
         reinterpret_cast<void**>(&DataTablesGetGemsDesc()->ptItemMods),
         "sgtGemItemModsDataTblDesc.ptItemMods"},
        {"books", &sGetAny<SBOOKITEMMODS, DataTablesGetBookMods>, &DataTablesGetBooksDesc()->nCount,
         reinterpret_cast<void**>(&DataTablesGetBooksDesc()->ptItemMods),
         "sgtBookItemModsDataTblDesc.ptItemMods"},
        {"qualityitems", &sGetAny<SHIQUALITYITEMMODS, DataTablesGetQualityItemMod>,
         &DataTablesGetQualityItemsDesc()->nCount,
         reinterpret_cast<void**>(&DataTablesGetQualityItemsDesc()->ptItemMods),
         "sgtHiqualityItemModsDataTblDesc.ptItemMods"},
        {"lowqualityitems", &sGetAny<SLOWQUALITYITEMMODS, DataTablesGetLowQualityMod>,
         &DataTablesGetLowQualityDesc()->nCount,
         reinterpret_cast<void**>(&DataTablesGetLowQualityDesc()->ptItemMods),
         "sgtLowQualityItemModsDataTblDesc.ptItemMods"},
    };
}

TEST_F(ItemModTablesTest, RowAccessorsGiveNullOutsideTheirRows)
{
    WriteTable("gems", sColumn("name", {"g0", "g1", "g2"}));
    WriteTable("books", sColumn("pSpell", {"1", "2", "3"}));
    WriteTable("qualityitems", sColumn("nummods", {"1", "1", "1"}));
    WriteTable("lowqualityitems", sColumn("Name", {"a", "b", "c"}));
    Load({kGemStep, kBookStep, kQualityStep, kLowQualityStep}, true);
    // The third row holds spell 3, which shows that the accessor reaches the right row and not
    // merely a valid one.
    EXPECT_EQ(DataTablesGetBookMods(2)->nSpell, 3);
    for (const SROWACCESSOR& tAccessor : sRowAccessors())
    {
        // The index checks below assume exactly three rows, so the test stops here if the count
        // differs.
        ASSERT_EQ(*tAccessor.pnCount, 3) << tAccessor.szName;
        for (const int nRow : {0, 2})
        {
            EXPECT_NE(tAccessor.pfnGet(nRow), nullptr) << tAccessor.szName << " " << nRow;
        }
        // 3 is the first index past the rows; the others are negative or at the ends of the int
        // range.
        for (const int nRow : {3, -1, -2, INT32_MIN, INT32_MAX})
        {
            EXPECT_EQ(tAccessor.pfnGet(nRow), nullptr) << tAccessor.szName << " " << nRow;
        }
    }
}

using ItemModTablesDeathTest = ItemModTablesTest;

TEST_F(ItemModTablesDeathTest, RowAccessorsFailWhenTheRowsAreAbsent)
{
    for (const SROWACCESSOR& tAccessor : sRowAccessors())
    {
        ASSERT_EQ(*tAccessor.ppRows, nullptr);
        // Without a load the count is 0, so index 0 is already out of range and gives null before
        // the rows are looked at.
        EXPECT_EQ(tAccessor.pfnGet(0), nullptr) << tAccessor.szName;
        // A count of 1 lets index 0 pass the range check and brings the check for missing rows
        // into play. The count is set in the child process of the death test, so it does not
        // change here.
        EXPECT_EXIT(
            {
                *tAccessor.pnCount = 1;
                tAccessor.pfnGet(0);
            },
            ::testing::ExitedWithCode(255), tAccessor.szAssertion)
            << tAccessor.szName;
    }
}

// The bundled tables through load-all: translated, then (for the normal mode
// case) loaded again from the compiled files, with their names resolved in
// the tables loaded before them.
class BundledItemTablesTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Compiling happened while the members were built. If that failed fatally, there is
        // nothing useful to load again.
        if (GetParam() && !HasFatalFailure())
        {
            m_tLog.Clear();
            m_tTables.LoadCompiled();
        }
    }

    // The log is made first, so that it holds the translation's lines.
    katest::LogCapture m_tLog;
    katest::BundledTables m_tTables{katest::BundledTables::Load::CompileOnly};
};

// Finds the number of the first row whose cell equals sName, or -1. It reads the table's text, so
// expected values follow the bundled tables when rows move, and they do not come from the loaded
// data under test.
int sIndexOfName(const std::string& sTable, const std::string& sColumn, const std::string& sName)
{
    const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
    const size_t nColumn = tText.Column(sColumn);
    for (size_t nRow = 0; nRow < tText.vRows.size(); ++nRow)
    {
        if (katest::BundledTableText::Cell(tText.vRows[nRow], nColumn) == sName)
        {
            return static_cast<int>(nRow);
        }
    }
    return -1;
}

TEST_P(BundledItemTablesTest, TablesLoadWithTheirNamesResolved)
{
    const SDATATABLES& tTables = sgtDataTables;
    // Most counts are lower bounds, so the bundled tables may gain rows without breaking the test.
    // The books are counted exactly, as both rows are checked by number below.
    EXPECT_GE(tTables.nUniqueItemStats, 6);
    EXPECT_GE(tTables.nSetStats, 3);
    EXPECT_GE(tTables.nSetItemStats, 8);
    EXPECT_GE(DataTablesGetGemsDesc()->nCount, 6);
    EXPECT_EQ(DataTablesGetBooksDesc()->nCount, 2);
    EXPECT_GE(DataTablesGetQualityItemsDesc()->nCount, 1);
    EXPECT_GE(DataTablesGetLowQualityDesc()->nCount, 1);
    EXPECT_GE(DataTablesGetRuneWordsDesc()->nSize, 10);
    EXPECT_EQ(m_tLog.Count("too many items in set"), 0u);

    // Unique items: the quest mallet drops as a unique; properties and a
    // skill parameter resolved.
    const int nMallet = PaluFindLinkName(tTables.hUniqueItemStatsLink, "Stonebreaker", 0);
    // The test stops here if the name is missing, because the row is read through the pointer
    // right after.
    ASSERT_GE(nMallet, 0);
    const SUNIQUEITEMSTATS* ptMallet = DataTablesGetUniqueItemStats(nMallet);
    EXPECT_EQ(ptMallet->dwCode, PaluMakeCode("hfh"));
    EXPECT_EQ(ptMallet->tProperties[0].nProperty, sIndexOfName("properties", "code", "enhanced_damage"));
    EXPECT_NE(ptMallet->wStringId, KALANG_STRING_ITEM_NAME);
    const SUNIQUEITEMSTATS* ptPlate =
        DataTablesGetUniqueItemStats(PaluFindLinkName(tTables.hUniqueItemStatsLink, "Ironroot Plate", 0));
    // Also catches a name that leads to no row.
    ASSERT_NE(ptPlate, nullptr);
    EXPECT_EQ(ptPlate->tProperties[3].nProperty, sIndexOfName("properties", "code", "charged_skill"));
    // The parameter is written as a skill name and loaded as that skill's row number.
    EXPECT_EQ(ptPlate->tProperties[3].nParam, sIndexOfName("skills", "skill", "Kindled Nock"));

    // Sets: every set item has its place in its set; the sets have names.
    for (int nRow = 0; nRow < tTables.nSetItemStats; ++nRow)
    {
        const SSETITEMSTATS& tItem = tTables.ptSetItemStats[nRow];
        // The link is checked both ways: the item gives its set and its place, and the set must
        // give the very same row at that place. Two items with the same place in one set would
        // fail here.
        const SSETSTATS* ptSet = DataTablesGetSetStats(tItem.nSetId);
        ASSERT_NE(ptSet, nullptr) << tItem.szIndex;
        EXPECT_EQ(DataTablesGetSetMember(ptSet, tItem.nSetItemPos), &tItem) << tItem.szIndex;
        EXPECT_EQ(tItem.nVersion, ptSet->nVersion);
    }
    for (int nSet = 0; nSet < tTables.nSetStats; ++nSet)
    {
        EXPECT_NE(tTables.ptSetStats[nSet].wStringId, 5382) << nSet;
    }

    // Gems: every gem names a base item, which knows its gems row.
    const SGEMITEMMODSDESC* ptGems = DataTablesGetGemsDesc();
    // The round trip from gem to item and back holds only if no two gems name the same base item,
    // since the later row would overwrite the earlier one's number.
    for (int nGem = 0; nGem < ptGems->nCount; ++nGem)
    {
        const SITEMSTATS* ptItem = DataTablesGetItemStats(ptGems->ptItemMods[nGem].nItemIndex);
        ASSERT_NE(ptItem, nullptr) << ptGems->ptItemMods[nGem].szName;
        EXPECT_EQ(ptItem->nGemOffset, nGem) << ptGems->ptItemMods[nGem].szName;
    }

    // Books: row 0 is the one the return scroll names, row 1 the insight scroll.
    const struct
    {
        int nRow;
        const char* szScroll;
        const char* szSkill;
    } kBooks[] = {{0, "tsc", "Read Gate Slip"}, {1, "isc", "Read Lore Slip"}};
    // The row numbers are fixed here, so the order of the two rows in the bundled table matters.
    for (const auto& tBook : kBooks)
    {
        const SBOOKITEMMODS* ptBook = DataTablesGetBookMods(tBook.nRow);
        EXPECT_EQ(ptBook->dwScrollSpellCode, PaluMakeCode(tBook.szScroll));
        EXPECT_EQ(ptBook->nScrollSkill, sIndexOfName("skills", "skill", tBook.szSkill));
        EXPECT_NE(ptBook->wName, 5382);
    }

    // Rune words: runes are base items, types are item types.
    const SRUNEWORD* ptFirst = DataTablesGetRuneWord(0);
    // The first bundled rune word has two runes, and the place after them holds -1.
    EXPECT_EQ(ptFirst->nRunes[0], DataTablesGetItemIndexByCode(PaluMakeCode("r01")));
    EXPECT_EQ(ptFirst->nRunes[1], DataTablesGetItemIndexByCode(PaluMakeCode("r03")));
    EXPECT_EQ(ptFirst->nRunes[2], -1);
    // An item type is stored as its row number in the item type table.
    EXPECT_EQ(ptFirst->nIType[0], sIndexOfName("itemtypes", "code", "mele"));
    EXPECT_NE(ptFirst->wStringId, 0);
}

INSTANTIATE_TEST_SUITE_P(BothModes, BundledItemTablesTest, ::testing::Bool(), katest::ModeName);

} // namespace

} // namespace UniquesGemsRunesTestLocal
