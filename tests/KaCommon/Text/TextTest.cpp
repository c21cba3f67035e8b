// Text lists: adding, removing and finding entries, the message list they
// travel in, and sorting.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "KaCommon/Text/Text.h"
#include "support/PoolLeak.h"

namespace
{

// Text lists are checked through the order of their entries. TextAddEntry puts each new entry at
// the front, so a walk from ptHead meets the newest first, and a message filled from a list and
// loaded into another comes back in reverse. Each test starts with an empty m_pList, allocated in
// SetUp and freed in TearDown, while a second list made inside a test is freed by that test.
// Entries and Ids turn a list into vectors for comparison.
class TextTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pList = TextAllocList(m_hPool); }
    void TearDown() override { TextFreeList(m_pList); }

    // (id, kind) pairs from the front.
    static std::vector<std::pair<int, int>> Entries(const STEXTLIST* pList)
    {
        std::vector<std::pair<int, int>> vEntries;
        for (const STEXTNODE* ptNode = pList->ptHead; ptNode != nullptr; ptNode = ptNode->ptNext)
        {
            vEntries.emplace_back(ptNode->wTextId, ptNode->nKind);
        }
        // Each walk also checks the stored count against the nodes reached, so a test that only
        // compares entries still notices an nCount that drifted.
        EXPECT_EQ(vEntries.size(), pList->nCount);
        return vEntries;
    }

    static std::vector<int> Ids(const STEXTLIST* pList)
    {
        std::vector<int> vIds;
        for (const auto& [nId, nKind] : Entries(pList))
        {
            vIds.push_back(nId);
        }
        return vIds;
    }

    // The pool is declared before m_hPool, which is initialised from it, and it outlives TearDown,
    // where the list is still freed.
    katest::TestPool m_tPool{"text test"};
    HPALUPOOL m_hPool = m_tPool.Get();
    STEXTLIST* m_pList = nullptr;
};

TEST_F(TextTest, AListIsFilledLoadedAndSorted)
{
    for (const uint32_t dwId : {5u, 9u, 7u})
    {
        TextAddEntry(m_pList, dwId, 0);
    }
    STEXTMSGLIST tMsgList;
    TextFillMessageList(m_pList, &tMsgList);
    EXPECT_EQ(3, tMsgList.bCount);
    // Ids went in as 5, 9, 7, and the fill copies from the front, so the last one added comes
    // first.
    EXPECT_EQ(7, tMsgList.tEntries[0].wTextId);
    EXPECT_EQ(9, tMsgList.tEntries[1].wTextId);
    EXPECT_EQ(5, tMsgList.tEntries[2].wTextId);
    EXPECT_EQ(0, tMsgList.tEntries[3].wTextId) << "entries beyond the count are zero";

    STEXTLIST* pLoaded = TextAllocList(m_hPool);
    TextAddEntry(pLoaded, 1234, 1); // loading replaces what the list held
    // The entries 7, 9, 5 are added to the front one by one, which leaves 5, 9, 7; the 1234 added
    // before is gone.
    EXPECT_EQ(1, TextLoadMessageList(pLoaded, &tMsgList));
    EXPECT_EQ((std::vector<int>{5, 9, 7}), Ids(pLoaded));
    TextSortList(pLoaded);
    EXPECT_EQ((std::vector<int>{5, 7, 9}), Ids(pLoaded));
    TextFreeList(pLoaded);
}

TEST_F(TextTest, TheMessageListBytesAreFixed)
{
    TextAddEntry(m_pList, 0x1234, 2);
    STEXTMSGLIST tMsgList;
    TextFillMessageList(m_pList, &tMsgList);
    const auto* pbBytes = reinterpret_cast<const uint8_t*>(&tMsgList);
    // The count is at offset 0, the kind at offset 2 and the id at offset 4, low byte first:
    // 0x1234 gives 0x34, 0x12. Any change to the struct's layout or packing shows up here.
    const std::vector<uint8_t> vExpected = {1, 0, 2, 0, 0x34, 0x12};
    EXPECT_EQ(vExpected, std::vector<uint8_t>(pbBytes, pbBytes + vExpected.size()));
}

TEST_F(TextTest, AFullListRoundTripsAndLongerCountsAreRefused)
{
    for (uint32_t dwId = 1; dwId <= 9; ++dwId)
    {
        TextAddEntry(m_pList, dwId, 0);
    }
    STEXTMSGLIST tMsgList;
    TextFillMessageList(m_pList, &tMsgList);
    EXPECT_EQ(MAX_TEXT_LIST_NODES, tMsgList.bCount) << "only eight travel, and the count says so";
    // The front eight are ids 9 down to 2; id 1, the oldest, does not fit.
    EXPECT_EQ(9, tMsgList.tEntries[0].wTextId);

    STEXTLIST* pLoaded = TextAllocList(m_hPool);
    EXPECT_EQ(1, TextLoadMessageList(pLoaded, &tMsgList)) << "the eight a fill writes load back";
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}), Ids(pLoaded));

    // 9 is the first count beyond the eight slots and 255 the largest a byte can hold. A refused
    // load returns 0 and still empties the list, so the eight entries from before do not survive.
    for (const uint8_t bCount : {uint8_t{9}, uint8_t{255}})
    {
        tMsgList.bCount = bCount;
        EXPECT_EQ(0, TextLoadMessageList(pLoaded, &tMsgList)) << int{bCount};
        EXPECT_TRUE(Ids(pLoaded).empty());
    }
    TextFreeList(pLoaded);
}

TEST_F(TextTest, EntriesAreFoundByKindFromTheFront)
{
    TextAddEntry(m_pList, 10, 0);
    TextAddEntry(m_pList, 20, 1);
    TextAddEntry(m_pList, 30, 0);
    TextAddEntry(m_pList, 40, 2);
    struct SCASE
    {
        uint16_t (*pfnGet)(const STEXTLIST*, int32_t);
        int32_t nIndex;
        uint16_t wExpected;
    };
    // The index counts only entries of the asked kind, newest first: kind 0 gives 30, then 10. A
    // miss for kind 2 has its own constant.
    const SCASE atCases[] = {
        {&TextGetKind0Entry, 0, 30},
        {&TextGetKind0Entry, 1, 10},
        {&TextGetKind0Entry, 2, TEXT_NOT_FOUND},
        {&TextGetKind1Entry, 0, 20},
        {&TextGetKind1Entry, 1, TEXT_NOT_FOUND},
        {&TextGetKind2Entry, 0, 40},
        {&TextGetKind2Entry, 1, TEXT_KIND2_NOT_FOUND},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(tCase.wExpected, tCase.pfnGet(m_pList, tCase.nIndex)) << tCase.nIndex;
    }
    EXPECT_EQ(1, TextCountKind2Entries(m_pList));
}

TEST_F(TextTest, RemovingTakesTheFirstMatchOfTheLow16Bits)
{
    TextAddEntry(m_pList, 5, 0);
    TextAddEntry(m_pList, 6, 0);
    TextAddEntry(m_pList, 5, 1);
    // 0x10005 is cut to 5. From the front the list is (5, 1), (6, 0), (5, 0), so the kind 1 entry
    // goes and the older 5 stays.
    TextRemoveEntry(m_pList, 0x10005);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{6, 0}, {5, 0}}), Entries(m_pList));
    TextRemoveEntry(m_pList, 99);
    EXPECT_EQ(2, m_pList->nCount);
}

TEST_F(TextTest, SortingKeepsTheOrderOfEqualIds)
{
    TextAddEntry(m_pList, 7, 2);
    TextAddEntry(m_pList, 3, 0);
    TextAddEntry(m_pList, 7, 1);
    TextAddEntry(m_pList, 0xFFFF, 0);
    TextSortList(m_pList);
    // Before the sort the front order is 0xFFFF, (7, 1), (3, 0), (7, 2); the two sevens keep their
    // order. 0xFFFF ends last, so ids compare as unsigned.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 0}, {7, 1}, {7, 2}, {0xFFFF, 0}}), Entries(m_pList));
}

TEST(TextDeathTest, MissingListsEndTheProcess)
{
    STEXTMSGLIST tMsgList{};
    EXPECT_DEATH(TextFillMessageList(nullptr, &tMsgList), "pTextHead != NULL");
    EXPECT_DEATH(TextLoadMessageList(nullptr, &tMsgList), "pTextHead != NULL");
    EXPECT_DEATH(TextSortList(nullptr), "pTextHead != NULL");
}

} // namespace
