// The sets and set items tables: linking set items into their sets, the
// member limit, names and neutral answers for bad indexes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemModTablesFixture.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "support/PoolLeak.h"

namespace
{

using SetTablesTest = katest::ItemModTablesTest;

// TEST_F and TEST_P may not share a suite name, so the tests that run in both modes get a fixture
// class of their own.
class SetTablesModeTest : public katest::ItemModTablesModeTest
{
};

// One step pairs the load function with the free function that undoes it; Load runs the first and
// FreeSteps the second.
const std::vector<katest::STABLESTEP> kSetSteps = {{&DataTablesLoadSets, &DataTablesFreeSets}};

// Set items as "name<TAB>set" lines.
std::string sSetItems(const std::vector<std::pair<std::string, std::string>>& vRows)
{
    // Each row gets the item code abc. An empty set name leaves the set cell blank, which makes an
    // item that belongs to no set.
    std::string sText = "index\tset\titem\n";
    for (const auto& [sName, sSet] : vRows)
    {
        sText += sName + "\t" + sSet + "\tabc\n";
    }
    return sText;
}

// Lists the members' row numbers in position order. It reads each member unchecked, so nSetItems
// must never count a position for which DataTablesGetSetMember gives null.
std::vector<int> sMembers(const SSETSTATS* ptSet)
{
    std::vector<int> vRows;
    for (int nPosition = 0; nPosition < ptSet->nSetItems; ++nPosition)
    {
        vRows.push_back(DataTablesGetSetMember(ptSet, nPosition)->wSetItemId);
    }
    return vRows;
}

TEST_P(SetTablesModeTest, SetItemsLinkIntoTheirSetsInRowOrder)
{
    WriteTable("sets", "index\tversion\nAlpha\t7\nBeta\t0\nGamma\t100\n");
    // The sets are interleaved on purpose: Gamma owns rows 0, 3 and 7, Alpha rows 1 and 6, Beta
    // row 4. Row 2 names no set and row 5 names one that the sets table lacks.
    WriteTable("setitems", sSetItems({{"g0", "Gamma"},
                                      {"a0", "Alpha"},
                                      {"loose", ""},
                                      {"g1", "Gamma"},
                                      {"b0", "Beta"},
                                      {"stray", "Delta"},
                                      {"a1", "Alpha"},
                                      {"g2", "Gamma"}}));
    Load(kSetSteps, GetParam());

    const SDATATABLES& tTables = sgtDataTables;
    ASSERT_EQ(tTables.nSetStats, 3);
    ASSERT_EQ(tTables.nSetItemStats, 8);
    const SSETSTATS* ptGamma = DataTablesGetSetStats(2);
    EXPECT_EQ(ptGamma->wSetId, 2);
    EXPECT_EQ(ptGamma->nSetItems, 3);
    EXPECT_EQ(sMembers(ptGamma), (std::vector<int>{0, 3, 7}));
    EXPECT_EQ(sMembers(DataTablesGetSetStats(0)), (std::vector<int>{1, 6}));
    EXPECT_EQ(sMembers(DataTablesGetSetStats(1)), (std::vector<int>{4}));
    // Slots past the last member hold SET_NO_ITEM, as 0 would read as item row 0.
    for (int nSlot = 3; nSlot < MAX_SET_ITEMS_PER_SET; ++nSlot)
    {
        EXPECT_EQ(ptGamma->nSetItemRows[nSlot], SET_NO_ITEM);
    }

    // Row: own index, set, position, version of its set.
    const struct
    {
        int nRow;
        int nSet;
        int nPosition;
        // An item takes over the version of its set: row 3 is Gamma's second member, so it has
        // position 1 and version 100. Rows 2 and 5 have set -1 but position 0, so a position means
        // nothing until the set has been checked.
        int nVersion;
    } kRows[] = {{0, 2, 0, 100}, {3, 2, 1, 100}, {7, 2, 2, 100}, {1, 0, 0, 7},
                 {6, 0, 1, 7},   {4, 1, 0, 0},   {2, -1, 0, 0},  {5, -1, 0, 0}};
    for (const auto& tCase : kRows)
    {
        const SSETITEMSTATS* ptItem = DataTablesGetSetItemStats(tCase.nRow);
        EXPECT_EQ(ptItem->wSetItemId, tCase.nRow);
        EXPECT_EQ(ptItem->nSetId, tCase.nSet) << tCase.nRow;
        EXPECT_EQ(ptItem->nSetItemPos, tCase.nPosition) << tCase.nRow;
        EXPECT_EQ(ptItem->nVersion, tCase.nVersion) << tCase.nRow;
        // The link table must number the names as the rows are numbered, or lookups by name would
        // land on the wrong item.
        EXPECT_EQ(PaluFindLinkName(tTables.hSetItemStatsLink, ptItem->szIndex, 0), tCase.nRow);
        EXPECT_EQ(ptItem->dwItemCode, PaluMakeCode("abc"));
    }
    EXPECT_EQ(PaluGetLinkCount(tTables.hSetItemStatsLink), 8);
    EXPECT_EQ(m_tLog.Count("too many items"), 0u);
}

TEST_P(SetTablesModeTest, SeventhItemOfASetIsLoggedAndLeftOut)
{
    // First takes set number 0, so Full is set 1 and the number in the log message can be told
    // from a default of 0.
    WriteTable("sets", "index\tversion\nFirst\t3\nFull\t5\n");
    std::vector<std::pair<std::string, std::string>> vRows;
    // Seven items, one more than MAX_SET_ITEMS_PER_SET.
    for (int nItem = 0; nItem < 7; ++nItem)
    {
        vRows.emplace_back("member" + std::to_string(nItem), "Full");
    }
    WriteTable("setitems", sSetItems(vRows));
    Load(kSetSteps, GetParam());

    const SSETSTATS* ptSet = DataTablesGetSetStats(1);
    EXPECT_EQ(ptSet->nSetItems, MAX_SET_ITEMS_PER_SET);
    EXPECT_EQ(sMembers(ptSet), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m_tLog.Count("Error: too many items in set 1"), 1u);
    const SSETITEMSTATS* ptSeventh = DataTablesGetSetItemStats(6);
    // The item that did not fit keeps the number of its set, but position and version stay 0. Its
    // set number therefore does not prove membership, and its position equals that of the real
    // first member.
    EXPECT_EQ(ptSeventh->nSetId, 1);
    EXPECT_EQ(ptSeventh->nSetItemPos, 0);
    EXPECT_EQ(ptSeventh->nVersion, 0);
    // Row 5 is the last one that fits, so it still gets its position and the version of the set.
    EXPECT_EQ(DataTablesGetSetItemStats(5)->nSetItemPos, 5);
    EXPECT_EQ(DataTablesGetSetItemStats(5)->nVersion, 5);
}

INSTANTIATE_TEST_SUITE_P(BothModes, SetTablesModeTest, ::testing::Bool(), katest::ModeName);

TEST_F(SetTablesTest, SetAccessorsGiveNullForBadIndexes)
{
    WriteTable("sets", "index\nOnly\n");
    WriteTable("setitems", sSetItems({{"one", "Only"}, {"two", "Only"}}));
    Load(kSetSteps, true);

    const SSETSTATS* ptSet = DataTablesGetSetStats(0);
    ASSERT_NE(ptSet, nullptr);
    ASSERT_NE(DataTablesGetSetItemStats(1), nullptr);
    // The table has one row, so 1 is the first index past the end.
    for (const int nIndex : {-1, 1, 32767, INT32_MIN})
    {
        EXPECT_EQ(DataTablesGetSetStats(nIndex), nullptr) << nIndex;
    }
    for (const int nIndex : {-1, 2, INT32_MAX})
    {
        EXPECT_EQ(DataTablesGetSetItemStats(nIndex), nullptr) << nIndex;
    }
    // The set has two members. Positions 2 and 5 lie inside the slot array but past the count, 6
    // and 100 past the array itself; all must give null.
    for (const int nPosition : {-1, 2, 5, 6, 100})
    {
        EXPECT_EQ(DataTablesGetSetMember(ptSet, nPosition), nullptr) << nPosition;
    }
    EXPECT_EQ(DataTablesGetSetMember(nullptr, 0), nullptr);
    // The same address is expected: the member is the row of the set items table, not a copy.
    EXPECT_EQ(DataTablesGetSetMember(ptSet, 1), DataTablesGetSetItemStats(1));
}

TEST_F(SetTablesTest, FreeSetsClearsTheFieldsAndReleasesEveryBlock)
{
    WriteTable("sets", "index\nOnly\n");
    WriteTable("setitems", sSetItems({{"one", "Only"}}));
    // The count is taken right before the load, so a block that FreeSteps leaves behind shows up
    // as a difference.
    const katest::PoolBlocks tHeap = katest::HeapBlocks();
    Load(kSetSteps, true);
    FreeSteps();
    EXPECT_TRUE(tHeap.Unchanged());
    const SDATATABLES& tTables = sgtDataTables;
    // Pointers and counts must be reset together: a count left above 0 would let an accessor index
    // a table that is gone.
    EXPECT_EQ(tTables.ptSetStats, nullptr);
    EXPECT_EQ(tTables.ptSetItemStats, nullptr);
    EXPECT_EQ(tTables.hSetStatsLink, nullptr);
    EXPECT_EQ(tTables.hSetItemStatsLink, nullptr);
    EXPECT_EQ(tTables.nSetStats, 0);
    EXPECT_EQ(tTables.nSetItemStats, 0);
    EXPECT_EQ(DataTablesGetSetStats(0), nullptr);
}

} // namespace
