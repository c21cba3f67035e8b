// Stacks, tomes and the belt: picked-up stacks spread over worn and stored
// stacks, the cursor item stacked onto another, tomes taking charges, and
// belt columns closing over an emptied slot.
#include <gtest/gtest.h>

#include <map>

#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "support/ScopedRow.h"

namespace
{

// Moves stacks, tomes, scrolls, gems and potions between the ground, grid, cursor, body and belt,
// and checks that quantities add up and used-up items are gone. Tests set quantities directly,
// make one request and then read both sides of the move. Items worn or belted pass through the
// cursor first, so one has to be placed before the next is made. For tomes, the quantity of the
// granted skill is followed along with the charges.
class ItemsStackTest : public katest::ItemsMoveFixture
{
protected:
    static int32_t Quantity(HUNIT hItem) { return StatsGetUnitStat(hItem, STAT_QUANTITY, 0); }
    static void SetQuantity(HUNIT hItem, int32_t nValue)
    {
        StatsSetUnitStat(hItem, STAT_QUANTITY, nValue, 0);
    }
    // Compares handles and never reads through hItem, so it can be asked about an item that may
    // already be freed. Ask before making new items, since one of them could get the same address.
    bool Exists(HUNIT hItem) const
    {
        const std::vector<HUNIT> vItems = AllItems();
        return std::find(vItems.begin(), vItems.end(), hItem) != vItems.end();
    }
    // A bow in the right hand and arrows of the quantity in the left.
    HUNIT WornArrows(HUNIT hPlayer, int32_t nQuantity)
    {
        int32_t nCheat = 0;
        HUNIT hBow = OnCursor(hPlayer, "sbw");
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one. The bow must leave the cursor before the arrows
        // are put there.
        EXPECT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hBow), INVBODYLOC_RARM, 1, &nCheat));
        HUNIT hArrows = OnCursor(hPlayer, "aqv");
        SetQuantity(hArrows, nQuantity);
        EXPECT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hArrows), INVBODYLOC_LARM, 1, &nCheat));
        return hArrows;
    }
    int32_t TomeSkillQuantity(HUNIT hPlayer, HUNIT hTome)
    {
        // The tome's first magic suffix selects the book row, which names the skill.
        const SBOOKITEMMODS* ptBook = DataTablesGetBookMods(ITEMSGetMagicSuffix(hTome, 0));
        const HSKILL hSkill =
            ptBook != nullptr ? SkillsGetSkillByIdAndOwner(hPlayer, ptBook->nBookSkill, 0xFFFFFFFF) : nullptr;
        // -1 means that there is no book row or no skill, which keeps it apart from a skill with 0
        // charges.
        return hSkill != nullptr ? SkillsGetQuantity(hSkill) : -1;
    }
};

TEST_F(ItemsStackTest, PickedUpArrowsFillTheWornStackFirst)
{
    struct SCASE
    {
        int32_t nWorn;
        int32_t nPicked;
        int32_t nWornAfter;
        int32_t nGridAfter;
    };
    // The worn stack fills up to 350 before the grid gets any. With 320 worn and 60 picked up, 30
    // go to the worn stack and the other 30 raise the grid stack from 100 to 130.
    for (const SCASE& tCase : {SCASE{300, 40, 340, 100}, SCASE{320, 60, 350, 130}})
    {
        HUNIT hPlayer = Hero();
        HUNIT hWorn = WornArrows(hPlayer, tCase.nWorn);
        HUNIT hGrid = InGrid(hPlayer, "aqv");
        SetQuantity(hGrid, 100);
        HUNIT hPicked = OnGround(hPlayer, "aqv");
        SetQuantity(hPicked, tCase.nPicked);
        EXPECT_TRUE(sItemsAutoStack(m_ptGame, hPlayer, hPicked));
        EXPECT_EQ(Quantity(hWorn), tCase.nWornAfter) << tCase.nPicked;
        EXPECT_EQ(Quantity(hGrid), tCase.nGridAfter) << tCase.nPicked;
        // Both cases place the whole stack, so the picked-up item must be gone.
        EXPECT_FALSE(Exists(hPicked)) << tCase.nPicked;
    }
}

TEST_F(ItemsStackTest, TomesStackTheirChargesAndTheSkillFollows)
{
    HUNIT hPlayer = Hero();
    HUNIT hTarget = InGrid(hPlayer, "tbk");
    SetQuantity(hTarget, 15);
    // Must run before the skill is read, so that the starting value already reflects the 15
    // charges set directly on the tome.
    ITEMSUpdateGrantedSkills(m_ptGame, hPlayer);
    const int32_t nSkillBefore = TomeSkillQuantity(hPlayer, hTarget);
    HUNIT hSource = OnCursor(hPlayer, "tbk");
    SetQuantity(hSource, 10);
    int32_t nCheat = 0;
    ASSERT_TRUE(ITEMSCursorToStack(m_ptGame, hPlayer, UnitGetId(hSource), UnitGetId(hTarget), &nCheat));
    // A tome holds 20 charges: of 15 + 10 = 25, the target takes 5 and the source keeps 5 on the
    // cursor.
    EXPECT_EQ(Quantity(hTarget), 20);
    EXPECT_EQ(Quantity(hSource), 5);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hSource);
    // Rules out the -1 of a missing skill, which would make the next comparison meaningless.
    ASSERT_GE(nSkillBefore, 0);
    // The skill grows by the 5 charges that moved, not by the 10 that were offered.
    EXPECT_EQ(TomeSkillQuantity(hPlayer, hTarget), nSkillBefore + 5);
}

TEST_F(ItemsStackTest, APickedUpTomeGivesItsChargesToAMatchingTome)
{
    struct SCASE
    {
        int32_t nStored;
        int32_t nPicked;
        int32_t nStoredAfter;
        int32_t nLeftOnGround; // 0: the picked tome is gone
    };
    // In the first case 15 + 10 passes the limit of 20 and 5 charges stay behind. In the second, 5
    // + 10 = 15 fits and the picked tome is used up.
    for (const SCASE& tCase : {SCASE{15, 10, 20, 5}, SCASE{5, 10, 15, 0}})
    {
        HUNIT hPlayer = Hero();
        HUNIT hStored = InGrid(hPlayer, "tbk");
        SetQuantity(hStored, tCase.nStored);
        ITEMSUpdateGrantedSkills(m_ptGame, hPlayer);
        const int32_t nSkillBefore = TomeSkillQuantity(hPlayer, hStored);
        HUNIT hPicked = OnGround(hPlayer, "tbk");
        SetQuantity(hPicked, tCase.nPicked);
        int32_t nCheat = 0;
        ITEMSGroundToInventory(m_ptGame, hPlayer, UnitGetId(hPicked), &nCheat);
        EXPECT_EQ(Quantity(hStored), tCase.nStoredAfter);
        // The expected change is what the stored tome gained: 5 in the first case, 10 in the
        // second.
        EXPECT_EQ(TomeSkillQuantity(hPlayer, hStored), nSkillBefore + tCase.nStoredAfter - tCase.nStored);
        EXPECT_EQ(Exists(hPicked), tCase.nLeftOnGround > 0);
        // Quantity and mode are read only if charges were to be left, because otherwise the tome
        // is freed.
        if (tCase.nLeftOnGround > 0)
        {
            EXPECT_EQ(Quantity(hPicked), tCase.nLeftOnGround);
            EXPECT_EQ(UnitGetMode(hPicked), ITEM_MODE_ONGROUND);
        }
    }
}

TEST_F(ItemsStackTest, StackRequestsThatBreakARuleChangeNothing)
{
    HUNIT hPlayer = Hero();
    HUNIT hKeys = InGrid(hPlayer, "key");
    SetQuantity(hKeys, 3);
    // Lies on the trade page, unlike the other two key stacks, and so is no valid target.
    HUNIT hTraded = InGrid(hPlayer, "key", 2);
    SetQuantity(hTraded, 3);
    HUNIT hStored = InGrid(hPlayer, "key");
    SetQuantity(hStored, 2);
    HUNIT hOther = InGrid(hPlayer, "tbk");
    HUNIT hCursor = OnCursor(hPlayer, "key");
    SetQuantity(hCursor, 4);
    struct SCASE
    {
        HUNIT hSource;
        HUNIT hTarget;
        // Separates two kinds of refusal: 1 for a request that breaks a rule, 0 for a well-formed
        // one that cannot be carried out.
        int32_t nCheat;
    };
    const SCASE atCases[] = {
        {hCursor, hCursor, 1}, // the same item twice
        {hCursor, hTraded, 1}, // onto the trade page
        {hStored, hKeys, 1},   // a source that is not the cursor item
        {hCursor, hOther, 0},  // another kind: refused
    };
    for (const SCASE& tCase : atCases)
    {
        // Starts at -1, so an expected 0 proves that the call wrote the value.
        int32_t nCheat = -1;
        EXPECT_FALSE(ITEMSCursorToStack(m_ptGame, hPlayer, UnitGetId(tCase.hSource), UnitGetId(tCase.hTarget),
                                        &nCheat));
        EXPECT_EQ(nCheat, tCase.nCheat);
        EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hCursor);
        EXPECT_EQ(Quantity(hCursor), 4);
        EXPECT_EQ(Quantity(hKeys), 3);
        EXPECT_EQ(Quantity(hStored), 2);
    }
    int32_t nCheat = 0;
    // A valid request still works after the refusals: 3 + 4 = 7 keys, and the emptied cursor stack
    // is freed.
    ASSERT_TRUE(ITEMSCursorToStack(m_ptGame, hPlayer, UnitGetId(hCursor), UnitGetId(hKeys), &nCheat));
    EXPECT_EQ(Quantity(hKeys), 7);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
    EXPECT_FALSE(Exists(hCursor));
}

TEST_F(ItemsStackTest, AScrollGoesOnlyIntoAStoredTomeOfItsSpellWithRoom)
{
    struct SCASE
    {
        const char* szScroll;
        int32_t nCharges;
        BOOL bResult;
        int32_t nCheat;
    };
    const SCASE atCases[] = {
        {"tsc", 5, 1, 0},  // taken: one more charge
        {"tsc", 20, 0, 0}, // a full tome refuses
        {"isc", 5, 0, 1},  // another spell is a cheat that changes nothing
    };
    for (const SCASE& tCase : atCases)
    {
        HUNIT hPlayer = Hero();
        HUNIT hTome = InGrid(hPlayer, "tbk");
        SetQuantity(hTome, tCase.nCharges);
        HUNIT hScroll = OnCursor(hPlayer, tCase.szScroll);
        int32_t nCheat = -1;
        EXPECT_EQ(ITEMSScrollToBook(m_ptGame, hPlayer, UnitGetId(hScroll), UnitGetId(hTome), &nCheat),
                  tCase.bResult)
            << tCase.szScroll << " " << tCase.nCharges;
        EXPECT_EQ(nCheat, tCase.nCheat);
        // A charge is added only on success: 5 becomes 6, while a refused scroll leaves the tome
        // as it was.
        EXPECT_EQ(Quantity(hTome), tCase.nCharges + (tCase.bResult ? 1 : 0));
        EXPECT_EQ(Exists(hScroll), !tCase.bResult);
        // A refused scroll stays on the cursor, so the player does not lose it.
        EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), tCase.bResult ? nullptr : hScroll);
    }
}

TEST_F(ItemsStackTest, SocketedItemsAreCopiedOrNothingIsLeftBehind)
{
    katest::ScopedRow tAxe(katest::ItemRow("hax"));
    // Marks the axe row as having an inventory, which is where socketed items are kept.
    tAxe->nHasInv = 1;
    HUNIT hPlayer = Hero();
    // Sets the socketed flag and the socket count together, to 2 sockets or to none, so the two
    // never disagree.
    const auto fnHolder = [&](bool bSockets)
    {
        HUNIT hHolder = InGrid(hPlayer, "hax");
        ITEMSSetItemFlag(hHolder, ITEMFLAG_SOCKETED, bSockets ? 1 : 0);
        StatsSetUnitStat(hHolder, STAT_SOCKETS, bSockets ? 2 : 0, 0);
        return hHolder;
    };
    HUNIT hSource = fnHolder(true);
    int32_t nCheat = 0;
    ASSERT_TRUE(ITEMSSocketItem(m_ptGame, hPlayer, UnitGetId(OnCursor(hPlayer, "gcv")), UnitGetId(hSource),
                                &nCheat, 1, 1, 1));
    HUNIT hTarget = fnHolder(true);
    HUNIT hPlain = fnHolder(false);
    // Counted after the three holders and the gem were made, so a later difference can only come
    // from the copying.
    const size_t nItems = AllItems().size();
    EXPECT_FALSE(ITEMSCopySocketedItems(m_ptGame, hPlayer, hSource, hPlain, 1));
    // The plain axe has no socket for the gem, so the copy fails and must not leave a stray item
    // in the game.
    EXPECT_EQ(AllItems().size(), nItems);
    ASSERT_TRUE(ITEMSCopySocketedItems(m_ptGame, hPlayer, hSource, hTarget, 1));
    EXPECT_EQ(AllItems().size(), nItems + 1);
    ASSERT_NE(hTarget->ptInventory, nullptr);
    EXPECT_EQ(INVENTORYGetItemCount(hTarget->ptInventory), 1);
    // The source still holds its gem: the items are copied, not moved.
    EXPECT_EQ(INVENTORYGetItemCount(hSource->ptInventory), 1);
}

TEST_F(ItemsStackTest, TakingABeltItemClosesItsColumn)
{
    struct SCASE
    {
        int32_t nTaken;
        std::map<int32_t, int32_t> mMoves; // slot before -> slot after
    };
    // Slots 1, 5 and 9 form one column, four apart. Taking 5 leaves 1 in place and drops 9 to 5;
    // taking 1 shifts both others down; taking 9 moves nothing.
    const SCASE atCases[] = {
        {5, {{1, 1}, {9, 5}}},
        {1, {{5, 1}, {9, 5}}},
        {9, {{1, 1}, {5, 5}}},
    };
    for (const SCASE& tCase : atCases)
    {
        HUNIT hPlayer = Hero();
        std::map<int32_t, HUNIT> mItems;
        int32_t nCheat = 0;
        // Filled from the lowest slot up, so there is no gap in the column before the item is
        // taken.
        for (const int32_t nSlot : {1, 5, 9})
        {
            HUNIT hPotion = OnCursor(hPlayer, "hp1");
            ASSERT_TRUE(ITEMSCursorToBelt(m_ptGame, hPlayer, UnitGetId(hPotion), nSlot, 0, &nCheat));
            mItems[nSlot] = hPotion;
        }
        ASSERT_TRUE(ITEMSBeltToCursor(m_ptGame, hPlayer, UnitGetId(mItems[tCase.nTaken]), &nCheat));
        EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), mItems[tCase.nTaken]);
        // Three potions minus one fill slots 1 and 5, so the top slot is empty whichever one was
        // taken.
        EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, 9), nullptr) << tCase.nTaken;
        for (const auto& [nBefore, nAfter] : tCase.mMoves)
        {
            EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, nAfter), mItems[nBefore])
                << tCase.nTaken << ": " << nBefore << " -> " << nAfter;
        }
        // With a cursor item nothing more comes off.
        EXPECT_FALSE(
            ITEMSBeltToCursor(m_ptGame, hPlayer, UnitGetId(mItems[tCase.mMoves.begin()->first]), &nCheat));
    }
}

TEST_F(ItemsStackTest, TheBeltSwapRefusesAnItemLargerThanASlot)
{
    HUNIT hPlayer = Hero();
    HUNIT hBelted = OnCursor(hPlayer, "hp1");
    int32_t nCheat = 0;
    ASSERT_TRUE(ITEMSCursorToBelt(m_ptGame, hPlayer, UnitGetId(hBelted), 0, 0, &nCheat));
    HUNIT hWide = OnCursor(hPlayer, "mp1");
    {
        katest::ScopedRow tRow(katest::ItemRow("mp1"));
        // The width of 2 lasts only for this block. Once the row is restored, the same swap with
        // the same items has to succeed, so size was the reason for the refusal.
        tRow->nInvWidth = 2;
        EXPECT_FALSE(
            ITEMSSwapCursorWithBelt(m_ptGame, hPlayer, UnitGetId(hWide), UnitGetId(hBelted), &nCheat));
    }
    EXPECT_EQ(nCheat, 0);
    // A refused swap leaves both items where they were, with neither half of the exchange done.
    EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, 0), hBelted);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hWide);
    ASSERT_TRUE(ITEMSSwapCursorWithBelt(m_ptGame, hPlayer, UnitGetId(hWide), UnitGetId(hBelted), &nCheat));
    EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, 0), hWide);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hBelted);
    // The modes must change along with the places, or the units would disagree with the inventory
    // about where they are.
    EXPECT_EQ(UnitGetMode(hWide), ITEM_MODE_BELT);
    EXPECT_EQ(UnitGetMode(hBelted), ITEM_MODE_ONCURSOR);
}

} // namespace
