// Town stores: stocking, gamble offers, buying, selling and repairs, each
// answered with one transaction packet.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsPrice.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/NpcFixture.h"

namespace
{

using katest::NpcAnswer;

// Drives the town-store functions against a scripted smith and a hero with a client, then checks
// the return value, the queued answers, the hero's gold and where the items ended up. Setup
// creates the hero before the smith, because the smith is made as his trade partner. A test opens
// the store through the talk action, which also empties the answer queue, so that later counts see
// only the transaction under test. Prices are read from the same pricing function before the
// trade, since a traded item may be gone afterwards. In these tests 0 means done and 1 means
// refused.
class NpcStoreTest : public katest::NpcFixture
{
protected:
    void SetUp() override
    {
        // The base setup has to come first, because the hero and the smith are made in the game it
        // prepares.
        NpcFixture::SetUp();
        m_hPlayer = Hero(&m_ptClient);
        m_hSmith = Npc(MONSTER_TOWN_SMITH, m_hPlayer);
        // The cap is ordinary stock, "ne1 " is there for the classic game to leave out, and the
        // potion and scroll in the second list are the unlimited items that stay after a purchase.
        Template(MONSTER_TOWN_SMITH, {{{2, 2, 0, 0}, KaCode("cap "), 0}, {{1, 1, 0, 0}, KaCode("ne1 "), 0}},
                 {KaCode("hp1 "), KaCode("tsc ")});
    }

    // Opens the smith's store through the trade talk action.
    SINVENTORY* OpenStore(HUNIT hNpc, int nKind = 1)
    {
        EXPECT_EQ(NpcProcessTalkAction(m_ptGame, m_hPlayer, nKind, UnitGetId(hNpc), 0), 0);
        // Takes the packets queued by opening the store, so a test that expects one answer does
        // not count these as well.
        Answers(m_ptClient);
        // Gamble offers (kind 2) are looked up by player and NPC, while the normal stock hangs on
        // the NPC's own entry and is found by its class.
        return nKind == 2 ? ProxyGetPlayerStore(m_ptGame, m_hPlayer, hNpc)
                          : Entry(UnitGetClass(hNpc))->ptStore;
    }
    int32_t Price(HUNIT hItem, int32_t nKind, int32_t nClass = MONSTER_TOWN_SMITH)
    {
        // The price depends on the game's current difficulty and on the NPC class, so a trade with
        // anyone but the smith must pass that class.
        return ITEMSGetTradePrice(m_hPlayer, hItem, m_ptGame->bDifficulty, nullptr, nClass, nKind);
    }

    // Command 0x33 as the client sends it: NPC, item, the item's mode, cost.
    int32_t SendSell(HUNIT hItem)
    {
        // The remaining bytes start as zero. The mode at offset 9 is only a word, so bytes 11 and
        // 12 stay zero and the cost begins at 13, which makes 17 bytes in all.
        uint8_t bMessage[17] = {0x33};
        SCmdPutDword(bMessage, 1, UnitGetId(m_hSmith));
        SCmdPutDword(bMessage, 5, UnitGetId(hItem));
        SCmdPutWord(bMessage, 9, static_cast<uint16_t>(UnitGetMode(hItem)));
        SCmdPutDword(bMessage, 13, 0);
        return PlayerMsgDispatch(m_ptGame, m_hPlayer, bMessage, sizeof(bMessage));
    }
    // The game's gold piles and what they hold.
    int64_t GoldOnTheFloor() const
    {
        int64_t nGold = 0;
        for (HUNIT hItem : AllItems())
        {
            // Only gold lying on the ground counts; an item in the store, the inventory or the
            // purse adds 0.
            nGold += UnitGetMode(hItem) == ITEM_MODE_ONGROUND && ITEMSGetCode(hItem) == KaCode("gld ")
                         ? StatsGetUnitStat(hItem, STAT_GOLD, 0)
                         : 0;
        }
        return nGold;
    }

    HUNIT m_hPlayer = nullptr;
    // Filled in by Hero during setup; the answers to the player's commands are read from its
    // queue.
    SCLIENT* m_ptClient = nullptr;
    HUNIT m_hSmith = nullptr;
};

TEST_F(NpcStoreTest, EveryBuyModeButGamblingPaysTheStorePrice)
{
    // Mode 2 is left out because it is the gamble purchase, which has its own price and its own
    // test.
    for (uint32_t dwMode : {0u, 1u, 3u})
    {
        // Each pass buys the cap, so the store is reset to have one on offer again.
        ProxyResetStore(m_ptGame, Entry(MONSTER_TOWN_SMITH), m_hSmith);
        Entry(MONSTER_TOWN_SMITH)->bRefreshDue = 0;
        HUNIT hCap = FindCode(OpenStore(m_hSmith), "cap ");
        ASSERT_NE(hCap, nullptr) << dwMode;
        const int32_t nStorePrice = Price(hCap, ITEMTRADE_BUY);
        SetGold(m_hPlayer, 100000);
        // The client's shown cost (1) is not used.
        EXPECT_EQ(NpcBuyItem(m_ptGame, m_hPlayer, UnitGetId(m_hSmith), UnitGetId(hCap), 0, dwMode, 1, 0), 0);
        const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
        ASSERT_EQ(vAnswers.size(), 1u) << dwMode;
        EXPECT_EQ(vAnswers[0].bResult, NPCRESULT_BOUGHT);
        EXPECT_EQ(vAnswers[0].bKind, NPCKIND_NEW_ITEM);
        EXPECT_EQ(Gold(m_hPlayer), 100000 - nStorePrice) << dwMode;
        EXPECT_EQ(vAnswers[0].dwGold, static_cast<uint32_t>(Gold(m_hPlayer)));
        // The bought item is found by the id in the answer, which shows that the client was given
        // an id that really names the item in the inventory.
        HUNIT hBought = SUnitFindUnit(m_ptGame, UNIT_ITEM, vAnswers[0].dwId);
        ASSERT_NE(hBought, nullptr);
        EXPECT_TRUE(ITEMSIsInInventory(m_hPlayer, hBought, nullptr));
        // Frees the room the cap took, so the next mode starts with the same inventory.
        ITEMSRemoveAndFree(m_ptGame, m_hPlayer, hBought, 0);
    }
}

TEST_F(NpcStoreTest, AGambleOfferCostsTheGamblePriceAndStartsWithARingAndAnAmulet)
{
    HUNIT hGambler = Npc(MONSTER_TRINKET_SELLER, m_hPlayer);
    SINVENTORY* ptOffers = OpenStore(hGambler, 2);
    const std::vector<HUNIT> vOffers = Items(ptOffers);
    // Stops here on a shorter list, because the first two offers are indexed below.
    ASSERT_GE(vOffers.size(), 2u);
    EXPECT_LE(vOffers.size(), 14u);
    EXPECT_EQ(ITEMSGetCode(vOffers[0]), KaCode("rin "));
    EXPECT_EQ(ITEMSGetCode(vOffers[1]), KaCode("amu "));
    for (HUNIT hOffer : vOffers)
    {
        // A classic game gambles no expansion item; offers come unidentified.
        EXPECT_LT(ITEMSGetVersion(hOffer), 100);
        EXPECT_EQ(ITEMSCheckItemFlag(hOffer, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0u);
    }
    const int32_t nPrice = Price(vOffers[0], ITEMTRADE_GAMBLE, MONSTER_TRINKET_SELLER);
    // Seven coins more than the price: exactly 7 left over proves that the gamble price was taken,
    // and not the store price.
    SetGold(m_hPlayer, nPrice + 7);
    EXPECT_EQ(NpcBuyItem(m_ptGame, m_hPlayer, UnitGetId(hGambler), UnitGetId(vOffers[0]), 0, 2, 0, 0), 0);
    EXPECT_EQ(Gold(m_hPlayer), 7);
    EXPECT_EQ(INVENTORYGetOwnedItem(ptOffers, vOffers[0]), nullptr);
    ASSERT_EQ(Answers(m_ptClient).size(), 1u);
}

TEST_F(NpcStoreTest, AClassicStoreStocksNoExpansionItem)
{
    SINVENTORY* ptStore = OpenStore(m_hSmith);
    // The cap and the potion show that the store was stocked at all; without them the missing "ne1
    // " would also pass for an empty store.
    EXPECT_NE(FindCode(ptStore, "cap "), nullptr);
    EXPECT_EQ(FindCode(ptStore, "ne1 "), nullptr);
    EXPECT_NE(FindCode(ptStore, "hp1 "), nullptr);
}

TEST_F(NpcStoreTest, TheStoreLevelIsCappedInNormalDifficultyByAct)
{
    struct SCASE
    {
        uint8_t bDifficulty;
        int32_t nExpected;
    };
    // With a level 30 player, difficulty 1 gives 35, five above his level, while normal difficulty
    // holds the result at 12.
    StatsSetUnitStat(m_hPlayer, STAT_LEVEL, 30, 0);
    for (const SCASE& tCase : {SCASE{0, 12}, SCASE{1, 35}})
    {
        m_ptGame->bDifficulty = tCase.bDifficulty;
        EXPECT_EQ(NpcGetStoreLevel(m_ptGame, m_hPlayer, 0, 1), tCase.nExpected);
    }
    m_ptGame->bDifficulty = 0;
}

TEST_F(NpcStoreTest, RefusalsAnswerOnceAndTakeNoGold)
{
    SINVENTORY* ptStore = OpenStore(m_hSmith);
    HUNIT hCap = FindCode(ptStore, "cap ");
    ASSERT_NE(hCap, nullptr);
    // This NPC exists but has no trade partner, which sets the case apart from an id that names no
    // NPC.
    HUNIT hOther = Npc(MONSTER_TRINKET_SELLER, nullptr);
    struct SCASE
    {
        const char* szName;
        uint32_t dwNpcId;
        uint32_t dwItemId;
        int32_t nGold;
        uint8_t bResult;
    };
    // Every case but the last carries ample gold, so the refusal can only come from the ids. The
    // last uses a valid NPC and item and fails on gold alone. One cap serves all cases because
    // none of them buys it.
    const SCASE atCases[] = {
        {"not the partner", UnitGetId(hOther), UnitGetId(hCap), 100000, NPCRESULT_REFUSED},
        {"no such npc", 0x7FFF, UnitGetId(hCap), 100000, NPCRESULT_REFUSED},
        {"no such item", UnitGetId(m_hSmith), 0x7FFFFF, 100000, NPCRESULT_NOT_AVAILABLE},
        {"not a store item", UnitGetId(m_hSmith), UnitGetId(InGrid(m_hPlayer, "cap")), 100000,
         NPCRESULT_NOT_AVAILABLE},
        {"too poor", UnitGetId(m_hSmith), UnitGetId(hCap), 0, NPCRESULT_NO_GOLD},
    };
    for (const SCASE& tCase : atCases)
    {
        SetGold(m_hPlayer, tCase.nGold);
        EXPECT_EQ(NpcBuyItem(m_ptGame, m_hPlayer, tCase.dwNpcId, tCase.dwItemId, 0, 0, 0, 0), 1)
            << tCase.szName;
        const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
        ASSERT_EQ(vAnswers.size(), 1u) << tCase.szName;
        EXPECT_EQ(vAnswers[0].bResult, tCase.bResult) << tCase.szName;
        EXPECT_EQ(Gold(m_hPlayer), tCase.nGold) << tCase.szName;
    }
}

TEST_F(NpcStoreTest, FillingBeltPotionsStopsAtTheFirstThatDoesNotFit)
{
    m_ptGame->bDifficulty = 0;
    SINVENTORY* ptStore = OpenStore(m_hSmith);
    HUNIT hPotion = FindCode(ptStore, "hp1 ");
    ASSERT_NE(hPotion, nullptr);
    const int32_t nPrice = Price(hPotion, ITEMTRADE_BUY);
    struct SCASE
    {
        int32_t nAffordable;
    };
    // Counts potions in the whole inventory, so callers compare the count before and after a
    // purchase.
    const auto fnPotions = [&]()
    {
        int32_t nCount = 0;
        for (HUNIT hItem : Items(m_hPlayer->ptInventory))
        {
            nCount += ITEMSGetCode(hItem) == KaCode("hp1 ") ? 1 : 0;
        }
        return nCount;
    };
    // The first pass is limited by gold, the second by room. The second starts with the two
    // potions of the first still held, which is why the count is taken anew each time.
    for (const SCASE& tCase : {SCASE{2}, SCASE{1000}})
    {
        const int32_t nBefore = fnPotions();
        SetGold(m_hPlayer, nPrice * tCase.nAffordable);
        EXPECT_EQ(NpcBuyItem(m_ptGame, m_hPlayer, UnitGetId(m_hSmith), UnitGetId(hPotion), 0, 0, 0, 1), 0);
        ASSERT_EQ(Answers(m_ptClient).size(), 1u);
        const int32_t nInBelt = fnPotions() - nBefore;
        // Derives the number paid for from the gold spent. With gold for 1000 potions and room for
        // 6, the purse drops by six prices and this gives 6, which must match the potions that
        // arrived.
        const int32_t nBought = (nPrice * tCase.nAffordable - Gold(m_hPlayer)) / nPrice;
        EXPECT_EQ(nBought, nInBelt);
        // The potion that found no place must not be left on the cursor.
        EXPECT_EQ(INVENTORYGetCursorItem(m_hPlayer->ptInventory), nullptr);
        EXPECT_NE(FindCode(ptStore, "hp1 "), nullptr) << "an unlimited item stays";
        if (tCase.nAffordable == 2)
        {
            EXPECT_EQ(nBought, 2);
        }
        else
        {
            // The belt is full: nothing more fits, nothing more is paid for.
            EXPECT_GT(nBought, 0);
            EXPECT_LT(nBought, 1000);
        }
    }
}

TEST_F(NpcStoreTest, ScrollsGoIntoTheTomeOneOrAsManyAsFitAndAreAffordable)
{
    SINVENTORY* ptStore = OpenStore(m_hSmith);
    HUNIT hScroll = FindCode(ptStore, "tsc ");
    ASSERT_NE(hScroll, nullptr);
    HUNIT hTome = InGrid(m_hPlayer, "tbk");
    const int32_t nMax = ITEMSGetTotalMaxStack(hTome);
    // The second case expects exactly 4 scrolls, so the tome has to hold at least that many.
    ASSERT_GT(nMax, 3);
    const int32_t nPrice = Price(hScroll, ITEMTRADE_BUY);
    struct SCASE
    {
        BOOL bFill;
        int32_t nGold;
        int32_t nExpected;
    };
    // The cases build on one another, as the tome is not emptied between them. One scroll plus a
    // single purchase makes 2; gold for two more, with one coin over, makes 4; ample gold then
    // fills the tome to its maximum.
    for (const SCASE& tCase : {SCASE{0, 100000, 2}, SCASE{1, nPrice * 2 + 1, 4}, SCASE{1, 100000, nMax}})
    {
        SetGold(m_hPlayer, tCase.nGold);
        const int32_t nBefore = StatsGetUnitStat(hTome, STAT_QUANTITY, 0);
        // Gives an empty tome one scroll so that the first case ends at 2; later passes find
        // scrolls in it already.
        if (nBefore == 0)
        {
            StatsSetUnitStat(hTome, STAT_QUANTITY, 1, 0);
        }
        EXPECT_EQ(
            NpcBuyItem(m_ptGame, m_hPlayer, UnitGetId(m_hSmith), UnitGetId(hScroll), 0, 0, 0, tCase.bFill),
            0);
        const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
        ASSERT_EQ(vAnswers.size(), 1u);
        EXPECT_EQ(vAnswers[0].bKind, NPCKIND_ADDED);
        // The scroll is absorbed into the tome, so the answer names the tome and not a new item.
        EXPECT_EQ(vAnswers[0].dwId, UnitGetId(hTome));
        EXPECT_EQ(StatsGetUnitStat(hTome, STAT_QUANTITY, 0), tCase.nExpected) << tCase.nGold;
    }
    EXPECT_NE(FindCode(ptStore, "tsc "), nullptr) << "an unlimited item stays";
}

TEST_F(NpcStoreTest, SellingIntoAFullPurseIsClampedToTheLimit)
{
    OpenStore(m_hSmith);
    HUNIT hCap = InGrid(m_hPlayer, "cap");
    const int32_t nPrice = Price(hCap, ITEMTRADE_SELL);
    // One coin fits into the purse, so the price must be above 1 for anything to fall to the
    // floor.
    ASSERT_GT(nPrice, 1);
    const int32_t nLimit = UnitGetInventoryGoldLimit(m_hPlayer);
    // Leaves room for a single coin. At a price of 50, 1 goes into the purse and 49 onto the
    // floor.
    SetGold(m_hPlayer, nLimit - 1);
    // Keeps the item's id and mode from before the sale; the id is needed afterwards, when the
    // item itself no longer exists.
    const SNPCSELL tSell{UnitGetId(m_hSmith), UnitGetId(hCap), static_cast<uint16_t>(UnitGetMode(hCap)), 0};
    EXPECT_EQ(NpcSellItem(m_ptGame, m_hPlayer, tSell), 0);
    EXPECT_EQ(Gold(m_hPlayer), nLimit);
    EXPECT_EQ(GoldOnTheFloor(), nPrice - 1) << "what the purse cannot hold lies beside the player";
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, tSell.dwItemId), nullptr);
    // The smith keeps a copy to sell again.
    EXPECT_NE(FindCode(Entry(MONSTER_TOWN_SMITH)->ptStore, "cap "), nullptr);
    const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
    ASSERT_EQ(vAnswers.size(), 1u);
    EXPECT_EQ(vAnswers[0].bResult, NPCRESULT_SOLD);
    EXPECT_EQ(vAnswers[0].dwId, tSell.dwItemId);
}

// A sale the player cannot complete is refused before the smith takes a
// copy: a worn item while the cursor holds another, and a belt item (which
// has no body location to leave). Store, player and gold stay as they were.
TEST_F(NpcStoreTest, ARefusedSaleLeavesNoCopyInTheStore)
{
    OpenStore(m_hSmith);
    int32_t nCheat = 0;
    HUNIT hWorn = OnCursor(m_hPlayer, "cap");
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, m_hPlayer, UnitGetId(hWorn), INVBODYLOC_HEAD, 1, &nCheat));
    HUNIT hHeld = OnCursor(m_hPlayer, "hax");
    HUNIT hBelted = OnCursor(m_hPlayer, "mp1");
    // Making the potion took over the cursor, so the axe is put back as the cursor item for the
    // first case.
    INVENTORYSetCursorItem(m_hPlayer->ptInventory, hHeld);
    struct Case
    {
        const char* szWhat;
        HUNIT hItem;
        HUNIT hCursor;
    } const tCases[] = {{"worn, with a cursor item", hWorn, hHeld}, {"in the belt", hBelted, nullptr}};
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        // The potion can move to the belt only from the cursor, and the first case needs the axe
        // there, so this step waits for the second case. It leaves the cursor empty.
        if (tCase.hItem == hBelted)
        {
            INVENTORYSetCursorItem(m_hPlayer->ptInventory, hBelted);
            ASSERT_TRUE(ITEMSCursorToBelt(m_ptGame, m_hPlayer, UnitGetId(hBelted), 0, 1, &nCheat));
        }
        ASSERT_EQ(INVENTORYGetCursorItem(m_hPlayer->ptInventory), tCase.hCursor);
        SetGold(m_hPlayer, 1000);
        // Discards what the setup moves queued, so that only the answer to the sale is counted.
        Answers(m_ptClient);
        // Counted over the whole game as well as in the store, so a copy made and then left
        // anywhere would show.
        const size_t nItems = AllItems().size();
        const size_t nStore = Items(Entry(MONSTER_TOWN_SMITH)->ptStore).size();
        const int32_t nMode = UnitGetMode(tCase.hItem);
        EXPECT_EQ(SendSell(tCase.hItem), 1);
        const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
        ASSERT_EQ(vAnswers.size(), 1u);
        EXPECT_EQ(vAnswers[0].bResult, NPCRESULT_REFUSED);
        EXPECT_EQ(AllItems().size(), nItems) << "no item was made or lost";
        EXPECT_EQ(Items(Entry(MONSTER_TOWN_SMITH)->ptStore).size(), nStore);
        EXPECT_EQ(UnitGetMode(tCase.hItem), nMode);
        EXPECT_TRUE(ITEMSIsInInventory(m_hPlayer, tCase.hItem, nullptr));
        EXPECT_EQ(Gold(m_hPlayer), 1000);
    }
}

// A full purse beside no floor cannot take the price: the sale is refused
// and nothing changes. A purse a loaded save left above its limit keeps
// every coin when a purchase that found no room is undone.
TEST_F(NpcStoreTest, GoldWithNowhereToGoRefusesTheSaleAndAnUndoneBuyKeepsThePurse)
{
    SINVENTORY* ptStore = OpenStore(m_hSmith);
    HUNIT hCap = InGrid(m_hPlayer, "cap");
    const int32_t nLimit = UnitGetInventoryGoldLimit(m_hPlayer);
    SetGold(m_hPlayer, nLimit);
    int32_t nX = 0;
    int32_t nY = 0;
    // Out of any room the player has no floor to drop gold on, and with the purse at its limit no
    // coin of the price has a place. The room and position are kept for his return.
    const HROOM hRoom = Leave(m_hPlayer, &nX, &nY);
    Answers(m_ptClient);
    const size_t nItems = AllItems().size();
    EXPECT_EQ(SendSell(hCap), 1);
    const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
    ASSERT_EQ(vAnswers.size(), 1u);
    EXPECT_EQ(vAnswers[0].bResult, NPCRESULT_REFUSED);
    EXPECT_EQ(AllItems().size(), nItems);
    // The id must still lead to the very same item, not to a replacement.
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, UnitGetId(hCap)), hCap);
    EXPECT_EQ(Gold(m_hPlayer), nLimit);
    Reenter(m_hPlayer, hRoom, nX, nY);

    // No room for a bought cap: the grid is full and a cap is worn.
    FillGrid(m_hPlayer);
    int32_t nCheat = 0;
    HUNIT hWorn = OnCursor(m_hPlayer, "cap");
    // With the head slot taken, the bought cap cannot be put on instead of going into the full
    // grid.
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, m_hPlayer, UnitGetId(hWorn), INVBODYLOC_HEAD, 1, &nCheat));
    HUNIT hOffer = FindCode(ptStore, "cap ");
    ASSERT_NE(hOffer, nullptr);
    SetGold(m_hPlayer, nLimit + 1000, 0);
    EXPECT_EQ(NpcBuyItem(m_ptGame, m_hPlayer, UnitGetId(m_hSmith), UnitGetId(hOffer), 0, 0, 0, 0), 1);
    // The price is taken and then given back. If the refund were clamped to the limit, the 1000
    // coins above it would be lost.
    EXPECT_EQ(Gold(m_hPlayer), nLimit + 1000);
}

TEST_F(NpcStoreTest, RepairsFullPartialAndNothingToDo)
{
    HUNIT hArmor = InGrid(m_hPlayer, "qui");
    const int32_t nMax = StatsGetMaxDurability(hArmor);
    ASSERT_GT(nMax, 10);
    StatsSetUnitStat(hArmor, STAT_DURABILITY, nMax, 0);
    const uint32_t dwNpc = UnitGetId(m_hSmith);

    // Nothing to do: one item refused, everything answered as repaired.
    SetGold(m_hPlayer, 5000);
    // An item id repairs that one item; id 0 with -1 as the last argument asks for everything.
    // Both answers are read together below, in the order of the calls.
    EXPECT_EQ(NpcRepairItem(m_ptGame, m_hPlayer, dwNpc, UnitGetId(hArmor), 0, 0), 1);
    EXPECT_EQ(NpcRepairItem(m_ptGame, m_hPlayer, dwNpc, 0, 0, -1), 0);
    std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
    ASSERT_EQ(vAnswers.size(), 2u);
    EXPECT_EQ(vAnswers[0].bResult, NPCRESULT_REFUSED);
    EXPECT_EQ(vAnswers[1].bResult, NPCRESULT_REPAIRED);
    EXPECT_EQ(vAnswers[1].bKind, NPCKIND_REPAIR);
    EXPECT_EQ(Gold(m_hPlayer), 5000);

    // Partial: all carried gold buys points at the item's price per point.
    StatsSetUnitStat(hArmor, STAT_DURABILITY, 1, 0);
    // Read while the armor is down to 1 point, because the repair price follows the damage. The
    // 64-bit type leaves room for the multiplication by 1024.
    const int64_t nPrice = Price(hArmor, ITEMTRADE_REPAIR);
    // Ensures that a quarter of the price is at least one coin.
    ASSERT_GT(nPrice, 4);
    // Price per missing point in 1024ths, so that fractions of a coin count. With a price of 1000
    // and 20 points missing it is 51200; 250 coins then buy 250 * 1024 / 51200 = 5 points, and
    // durability goes from 1 to 6.
    const int64_t nPerPoint = nPrice * 1024 / (nMax - 1);
    const int32_t nGold = static_cast<int32_t>(nPrice / 4);
    SetGold(m_hPlayer, nGold);
    EXPECT_EQ(NpcRepairItem(m_ptGame, m_hPlayer, dwNpc, UnitGetId(hArmor), 0, 0), 0);
    EXPECT_EQ(Gold(m_hPlayer), 0);
    EXPECT_EQ(StatsGetUnitStat(hArmor, STAT_DURABILITY, 0), 1 + nGold * 1024 / nPerPoint);

    // Full: the rest of the price repairs it all.
    SetGold(m_hPlayer, 0, static_cast<int32_t>(nPrice));
    EXPECT_EQ(NpcRepairItem(m_ptGame, m_hPlayer, dwNpc, UnitGetId(hArmor), 0, 0), 0);
    EXPECT_EQ(StatsGetUnitStat(hArmor, STAT_DURABILITY, 0), nMax);
    vAnswers = Answers(m_ptClient);
    // The partial repair's answer was not read earlier, so it comes first and the full repair's
    // answer is the second.
    ASSERT_EQ(vAnswers.size(), 2u);
    EXPECT_EQ(vAnswers[1].bResult, NPCRESULT_REPAIRED);
}

} // namespace
