// The belt with 4, 8 and 12 slots, belt groups, the cursor item, the
// main-page searches, the corpse list and the trade fit test.
#include <gtest/gtest.h>

#include <vector>

#include "InventoryRulesFixture.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/ItemsQuery.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace InventoryBeltTestLocal
{

namespace
{

// Exercises the parts of a player's inventory that follow rules of their own: belt slots and
// groups, the cursor item, searches over the main page, the corpse list and the trade fit test.
// The tests build players and items through the shared fixture, place the items, and then compare
// what the inventory calls answer with the exact item or slot expected. Belt slots are numbered
// row by row, four to a row, so slots 0 to 3 are the first row and slot 4 lies in the same column
// as slot 0.
constexpr int32_t kClassMage = 1;
// The main page uses the inventory record whose index equals the class number, so changing the
// class of the test players also changes this record.
constexpr int32_t kMainPageRecord = kClassMage; // 10 x 4
constexpr int32_t kTradeRecord = 7;             // the own offer, 10 x 4
constexpr int32_t kTradePage = 2;

class InventoryBeltTest : public katest::InventoryRulesTest
{
protected:
    // Fills row y of the main page with rings.
    void FillRow(HUNIT hPlayer, int32_t nY)
    {
        // Ten rings of one cell each cover the full width of the page. A filled row 1 leaves free
        // heights of one row above and two below, so nothing three cells high fits any more.
        for (int32_t nX = 0; nX < 10; ++nX)
        {
            Carry(hPlayer, "rin", nX, nY, kMainPageRecord);
        }
    }
};

TEST_F(InventoryBeltTest, ASecondPotionGoesBelowTheFirstWhenTheBeltHasRoom)
{
    struct SCASE
    {
        const char* szBelt; // worn belt, "" for none (4 slots)
        const char* szFirst;
        const char* szSecond;
        BOOL bFound;
        int32_t nSlot;
    } const kCases[] = {
        {"lbl", "hp1", "hp1", 1, 4}, // 8 slots: below slot 0
        {"", "hp1", "hp1", 1, 1},    // 4 slots: the first free slot of the first row (autobelt)
        {"lbl", "hp1", "hp3", 1, 4}, // one potion group
        {"lbl", "hp1", "mp1", 1, 1}, // another group: the first row
        {"", "hp1", "tsc", 0, 0},    // no autobelt and no column of its own
        {"lbl", "tsc", "tsc", 1, 4}, // a column of its own
        {"", "hp1", "rin", 0, 0},    // not beltable
    };
    for (const SCASE& tCase : kCases)
    {
        // Each case gets a new player, so the belt is empty until the first item takes slot 0.
        HUNIT hPlayer = Player(kClassMage);
        SINVENTORY* hInventory = hPlayer->ptInventory;
        if (*tCase.szBelt != '\0')
        {
            Wear(hPlayer, INVBODYLOC_BELT, tCase.szBelt);
        }
        ASSERT_TRUE(INVENTORYPlaceItemInBeltSlot(hInventory, Item(tCase.szFirst), 0));
        HUNIT hSecond = Item(tCase.szSecond);
        int32_t nSlot = -1;
        // The search only reports a slot and moves nothing. When it finds none, the slot number is
        // left unchecked.
        EXPECT_EQ(INVENTORYGetFreeBeltSlot(hInventory, hSecond, &nSlot), tCase.bFound)
            << tCase.szBelt << " " << tCase.szFirst << " " << tCase.szSecond;
        if (tCase.bFound)
        {
            EXPECT_EQ(nSlot, tCase.nSlot) << tCase.szBelt << " " << tCase.szFirst << " " << tCase.szSecond;
            // Placing without a slot number must come to the same choice as the search, so the
            // item is looked up in the slot the case expects.
            EXPECT_TRUE(INVENTORYPlaceItemInBelt(hInventory, hSecond));
            EXPECT_EQ(INVENTORYGetBeltItem(hInventory, tCase.nSlot), hSecond);
        }
    }
}

TEST_F(InventoryBeltTest, AFullColumnFallsBackToTheFirstRow)
{
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    Wear(hPlayer, INVBODYLOC_BELT, "lbl");
    std::vector<int32_t> vSlots;
    // Each potion is placed before the next search, since the answer depends on what the belt
    // already holds. The first takes slot 0 and the second slot 4 below it; that column is then
    // full, so the third takes slot 1.
    for (int nPotion = 0; nPotion < 5; ++nPotion)
    {
        int32_t nSlot = -1;
        HUNIT hPotion = Item("hp1");
        ASSERT_TRUE(INVENTORYGetFreeBeltSlot(hInventory, hPotion, &nSlot));
        ASSERT_TRUE(INVENTORYPlaceItemInBeltSlot(hInventory, hPotion, nSlot));
        vSlots.push_back(nSlot);
    }
    // Columns fill upward while the belt has rows (8 slots: two), then the next column starts.
    EXPECT_EQ(vSlots, (std::vector<int32_t>{0, 4, 1, 5, 2}));
}

TEST_F(InventoryBeltTest, BeltSlotsTakeOnlyBeltableItemsOfOneCell)
{
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    EXPECT_FALSE(INVENTORYPlaceItemInBeltSlot(hInventory, Item("rin"), 0));
    EXPECT_FALSE(INVENTORYPlaceItemInBeltSlot(hInventory, Item("hp1"), 16));
    EXPECT_FALSE(INVENTORYPlaceItemInBeltSlot(hInventory, Item("hp1"), -1));
    HUNIT hPotion = Item("hp1");
    // Slot 15 is accepted although the player wears no belt: placing by number is bounded by 0 to
    // 15, not by the size of the worn belt.
    EXPECT_TRUE(INVENTORYPlaceItemInBeltSlot(hInventory, hPotion, 15));
    EXPECT_EQ(INVENTORYGetItemNodeKind(hPotion), INVNODE_BELT);
    EXPECT_FALSE(INVENTORYPlaceItemInBeltSlot(hInventory, Item("hp1"), 15)); // taken

    // The output starts with an unrelated ring, so the potion and the later null can only come
    // from the call. A true answer does not mean the slot is free: slot 15 is taken, and its
    // occupant is handed back.
    HUNIT hSlotItem = Item("rin");
    EXPECT_TRUE(INVENTORYCheckBeltSlot(hInventory, Item("mp2"), 15, &hSlotItem));
    EXPECT_EQ(hSlotItem, hPotion);
    EXPECT_TRUE(INVENTORYCheckBeltSlot(hInventory, Item("mp2"), 16, &hSlotItem));
    EXPECT_EQ(hSlotItem, nullptr);
    EXPECT_FALSE(INVENTORYCheckBeltSlot(hInventory, Item("ssd"), 0, &hSlotItem));
    EXPECT_EQ(INVENTORYGetBeltItem(hInventory, 16), nullptr);
}

TEST_F(InventoryBeltTest, BeltGroupsLookAtTheFirstRowAndNeverMatchScrolls)
{
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    EXPECT_FALSE(INVENTORYHasBeltGroupItem(hInventory, Item("hp2")));
    // Slot 3 is the last of the first row and slot 4 the first of the second. The healing potion
    // is therefore seen by the group test and the mana potion is not, while the scroll in slot 2
    // is in the first row and still never matches.
    ASSERT_TRUE(INVENTORYPlaceItemInBeltSlot(hInventory, Item("hp1"), 3));
    ASSERT_TRUE(INVENTORYPlaceItemInBeltSlot(hInventory, Item("mp1"), 4));
    ASSERT_TRUE(INVENTORYPlaceItemInBeltSlot(hInventory, Item("isc"), 2));
    EXPECT_TRUE(INVENTORYHasBeltGroupItem(hInventory, Item("hp2")));
    EXPECT_FALSE(INVENTORYHasBeltGroupItem(hInventory, Item("mp2"))); // only in the second row
    EXPECT_FALSE(INVENTORYHasBeltGroupItem(hInventory, Item("isc")));
}

TEST_F(InventoryBeltTest, TheCursorItemIsHeldOutsideTheItemList)
{
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    HUNIT hRing = Carry(hPlayer, "rin", 0, 0, kMainPageRecord);
    HUNIT hSword = Item("ssd");
    INVENTORYSetCursorItem(hInventory, hSword);
    EXPECT_EQ(INVENTORYGetCursorItem(hInventory), hSword);
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 1);
    // The held item counts as being in the inventory although the item count, still 1 for the
    // ring, leaves it out.
    EXPECT_TRUE(INVENTORYIsItemInInventory(hInventory, hSword));
    // An item taken to the cursor leaves its place, and the item held before leaves the cursor.
    INVENTORYSetCursorItem(hInventory, hRing);
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 0);
    EXPECT_FALSE(INVENTORYIsItemInInventory(hInventory, hSword));
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hInventory, 0, 0, nullptr, nullptr, kMainPageRecord, 0), nullptr);
    INVENTORYSetCursorItem(hInventory, nullptr);
    EXPECT_EQ(INVENTORYGetCursorItem(hInventory), nullptr);
    EXPECT_FALSE(INVENTORYIsItemInInventory(hInventory, hRing));
    EXPECT_EQ(INVENTORYGetCursorItem(nullptr), nullptr);
}

TEST_F(InventoryBeltTest, MainPageSearchesStartAtTheStartItem)
{
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    HUNIT hRing = Carry(hPlayer, "rin", 0, 0, kMainPageRecord);
    HUNIT hKnives = Carry(hPlayer, "tkf", 1, 0, kMainPageRecord);
    HUNIT hTome = Carry(hPlayer, "tbk", 2, 0, kMainPageRecord);
    HUNIT hRing2 = Carry(hPlayer, "rin", 3, 0, kMainPageRecord);
    HUNIT hWorn = Wear(hPlayer, INVBODYLOC_RARM, "tkf");
    ITEMSSetMagicSuffix(hTome, 0, 0);

    HUNIT hMore = Item("tkf");
    StatsSetUnitStat(hKnives, STAT_QUANTITY, 10, 0);
    EXPECT_EQ(INVENTORYFindStackableItem(hInventory, hMore, nullptr), hKnives);
    // This search includes the start item, so the same stack comes back until it is full. A loop
    // that passes the last result back in must fill the stack first, or it would not advance.
    EXPECT_EQ(INVENTORYFindStackableItem(hInventory, hMore, hKnives), hKnives); // again, while not full
    StatsSetUnitStat(hKnives, STAT_QUANTITY, ITEMSGetTotalMaxStack(hKnives), 0);
    EXPECT_EQ(INVENTORYFindStackableItem(hInventory, hMore, nullptr), nullptr);
    // The page search passes over worn items and the body search finds them, so the full stack on
    // the page gives null while the worn knives are still found.
    EXPECT_EQ(INVENTORYFindStackableBodyItem(hInventory, hMore, nullptr), hWorn);

    HUNIT hScroll = Item("tsc");
    ITEMSSetMagicSuffix(hScroll, 0, 0);
    EXPECT_EQ(INVENTORYFindMatchingTome(hInventory, hScroll, nullptr), hTome);
    // A scroll fits a tome only when their magic suffixes agree. After this change they differ,
    // and the same tome is no longer found.
    ITEMSSetMagicSuffix(hScroll, 1, 0);
    EXPECT_EQ(INVENTORYFindMatchingTome(hInventory, hScroll, nullptr), nullptr);

    std::vector<HUNIT> vRings;
    // Unlike the stack search, this one continues after the start item, so passing the last result
    // back in visits each ring once and ends with null.
    for (HUNIT hItem = INVENTORYFindItemOfType(hInventory, ITEMTYPE_RING, nullptr); hItem != nullptr;
         hItem = INVENTORYFindItemOfType(hInventory, ITEMTYPE_RING, hItem))
    {
        vRings.push_back(hItem);
    }
    EXPECT_EQ(vRings, (std::vector<HUNIT>{hRing, hRing2}));
    // Starting from the knives skips the ring placed before them and finds the one after.
    EXPECT_EQ(INVENTORYFindPageItemByCode(hInventory, PaluMakeCode("rin"), hKnives), hRing2);
    EXPECT_EQ(INVENTORYFindPageItemByCode(hInventory, PaluMakeCode("zzz"), nullptr), nullptr);
    EXPECT_EQ(INVENTORYFindPageItemByCode(hInventory, PaluMakeCode("rin"), hWorn),
              nullptr); // not on the page

    // A monster's page is searched only when it exists.
    HUNIT hMonster = Owner(UNIT_MONSTER, MONSTER_KESTREL);
    EXPECT_EQ(INVENTORYFindItemOfType(hMonster->ptInventory, ITEMTYPE_RING, nullptr), nullptr);
}

TEST_F(InventoryBeltTest, CorpsesCountOnlyFlaggedRecords)
{
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    INVENTORYAddCorpse(hInventory, 501, 0, 1);
    INVENTORYAddCorpse(hInventory, 502, 7, 0);
    INVENTORYAddCorpse(hInventory, 503, 0, 1);
    EXPECT_EQ(INVENTORYGetCorpseCount(hInventory), 2);
    // Removing an unflagged record succeeds but leaves the count at 2, because that record was
    // never counted.
    EXPECT_TRUE(INVENTORYRemoveCorpse(hInventory, 502, 0));
    EXPECT_EQ(INVENTORYGetCorpseCount(hInventory), 2);
    EXPECT_FALSE(INVENTORYRemoveCorpse(hInventory, 501, 0)); // the flag must match too
    EXPECT_TRUE(INVENTORYRemoveCorpse(hInventory, 503, 1));  // the last record
    EXPECT_EQ(INVENTORYGetCorpseCount(hInventory), 1);
    // Adding after the last record was removed checks that the end of the list was moved back: the
    // new record must follow 501 in the walk below.
    INVENTORYAddCorpse(hInventory, 504, 0, 1);

    std::vector<uint32_t> vIds;
    for (SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(hInventory); ptCorpse != nullptr;
         ptCorpse = INVENTORYGetNextNode(ptCorpse))
    {
        vIds.push_back(ptCorpse->dwUnitId);
        EXPECT_EQ(INVENTORYGetNodeValue(ptCorpse), 1);
    }
    EXPECT_EQ(vIds, (std::vector<uint32_t>{501, 504}));
    EXPECT_EQ(INVENTORYGetNextNode(nullptr), nullptr);
    EXPECT_EQ(INVENTORYGetCorpseCount(nullptr), 0);
}

TEST_F(InventoryBeltTest, ATradeFitsOnlyWhenBothOffersFindRoom)
{
    struct SCASE
    {
        const char* szWhat;
        bool bFillRowOfB; // B's main page has no 2 x 3 free area
        bool bFillRowOfA;
        BOOL bFits;
        // 0 means that A's offer finds no room with B, 1 that B's offer finds none with A, and -1
        // that neither side fails.
        int32_t nSide;
    } const kCases[] = {
        {"both fit", false, false, 1, -1},
        {"A's armour finds no room with B", true, false, 0, 0},
        {"B's armour finds no room with A", false, true, 0, 1},
    };
    for (const SCASE& tCase : kCases)
    {
        HUNIT hPlayerA = Player(kClassMage);
        HUNIT hPlayerB = Player(kClassMage);
        Carry(hPlayerA, "qui", 0, 0, kTradeRecord, kTradePage); // 2 x 3
        Carry(hPlayerB, "lea", 4, 0, kTradeRecord, kTradePage); // 2 x 3
        Carry(hPlayerB, "rin", 0, 0, kTradeRecord, kTradePage);
        if (tCase.bFillRowOfB)
        {
            // The ring row goes to the player who would receive the armour. Row 1 is used because
            // it breaks up the free height and leaves cell (0, 0) empty for the check at the end.
            FillRow(hPlayerB, 1);
        }
        if (tCase.bFillRowOfA)
        {
            FillRow(hPlayerA, 1);
        }
        int32_t nSide = -1;
        for (HUNIT hPlayer : {hPlayerA, hPlayerB}) // the main pages exist before the count
        {
            // The lookup is made for its side effect of creating the main page. Without it, a page
            // first created during the fit test would change the block count and look like a leak.
            INVENTORYGetItemAtGridCell(hPlayer->ptInventory, 0, 0, nullptr, nullptr, kMainPageRecord, 0);
        }
        const katest::PoolBlocks tBlocks = m_tPool.Count();
        EXPECT_EQ(INVENTORYTestTradeFit(m_hPool, hPlayerA, hPlayerB, &nSide), tCase.bFits) << tCase.szWhat;
        EXPECT_TRUE(tBlocks.Unchanged()) << tCase.szWhat; // the scratch pages are freed
        EXPECT_EQ(nSide, tCase.nSide) << tCase.szWhat;
        // The players' pages are untouched by the test.
        EXPECT_EQ(
            INVENTORYGetItemAtGridCell(hPlayerB->ptInventory, 0, 0, nullptr, nullptr, kMainPageRecord, 0),
            nullptr);
    }
    // A missing player makes the trade unfit without stopping the process, and the side output may
    // be null.
    EXPECT_FALSE(INVENTORYTestTradeFit(m_hPool, nullptr, Player(kClassMage), nullptr));
}

} // namespace

} // namespace InventoryBeltTestLocal
