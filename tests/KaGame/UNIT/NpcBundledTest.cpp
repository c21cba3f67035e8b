// The bundled town characters as they ship: a player in the first town buys
// from the smith's own stock, sells it back, and hires from the watch captain.
#include <gtest/gtest.h>

#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsPrice.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/NpcFixture.h"

namespace
{

using katest::NpcAnswer;

// Runs trade and hiring against the unpatched data rows, from a talk that stocks the smith's store
// to the gold, items and hireling the player ends up with. The constructor rebuilds the proxy
// table, whose entries own the stores; each test then makes a player and an NPC it deals with,
// sends a command and reads the answer from the client's queue. Reading empties that queue, so
// answers from setup steps must be taken before the command under test.
class NpcBundledTest : public katest::NpcFixture
{
protected:
    // With false the base constructor returns before it patches rows or rebuilds the proxy table,
    // so the rebuild has to happen here.
    NpcBundledTest() : NpcFixture(false)
    {
        // The stock lists come from the bundled item tables.
        ProxyBuildTemplates();
        // The table made before the templates existed is dropped, and the new one is created with
        // them in place; the order of the three calls matters.
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
    }

    NpcAnswer OnlyAnswer()
    {
        const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
        EXPECT_EQ(vAnswers.size(), 1u);
        return vAnswers.empty() ? NpcAnswer{0xFF, 0xFF, 0, 0} : vAnswers[0];
    }

    SCLIENT* m_ptClient = nullptr;
};

TEST_F(NpcBundledTest, APlayerInTownBuysSellsAndHires)
{
    HUNIT hPlayer = Hero(&m_ptClient);
    SetGold(hPlayer, 50000);

    // The smith stocks its store on the first trade talk.
    HUNIT hSmith = Npc(MONSTER_TOWN_SMITH, hPlayer);
    ASSERT_EQ(NpcProcessTalkAction(m_ptGame, hPlayer, 1, UnitGetId(hSmith), 0), 0);
    Answers(m_ptClient);
    // The list is ordered by unit id, so the search below picks the same ware for the same stock.
    const std::vector<HUNIT> vStock = Items(Entry(MONSTER_TOWN_SMITH)->ptStore);
    ASSERT_FALSE(vStock.empty());
    HUNIT hWare = nullptr;
    for (HUNIT hItem : vStock)
    {
        if (ITEMSGetCode(hItem) != KaCode("aqv ") && ITEMSGetCode(hItem) != KaCode("cqv "))
        {
            hWare = hItem;
            break;
        }
    }
    ASSERT_NE(hWare, nullptr);
    // No quest record is passed, so this is the plain price; the player has done no quest that
    // would lower it.
    const int32_t nPrice =
        ITEMSGetTradePrice(hPlayer, hWare, m_ptGame->bDifficulty, nullptr, MONSTER_TOWN_SMITH, ITEMTRADE_BUY);
    ASSERT_GT(nPrice, 0);
    EXPECT_EQ(NpcBuyItem(m_ptGame, hPlayer, UnitGetId(hSmith), UnitGetId(hWare), 0, 0, 0, 0), 0);
    const NpcAnswer tBought = OnlyAnswer();
    EXPECT_EQ(tBought.bResult, NPCRESULT_BOUGHT);
    EXPECT_EQ(Gold(hPlayer), 50000 - nPrice);
    // The bought item is looked up by the id in the answer and compared with the ware by code, so
    // the two need not be the same unit.
    HUNIT hBought = SUnitFindUnit(m_ptGame, UNIT_ITEM, tBought.dwId);
    ASSERT_NE(hBought, nullptr);
    EXPECT_EQ(ITEMSGetCode(hBought), ITEMSGetCode(hWare));

    // Sold back for less than it cost.
    const SNPCSELL tSell{UnitGetId(hSmith), UnitGetId(hBought), static_cast<uint16_t>(UnitGetMode(hBought)),
                         0};
    EXPECT_EQ(NpcSellItem(m_ptGame, hPlayer, tSell), 0);
    EXPECT_EQ(OnlyAnswer().bResult, NPCRESULT_SOLD);
    // The sale must bring in something, but less than was paid: with a price of 300, the gold ends
    // above 49,700 and below 50,000.
    EXPECT_GT(Gold(hPlayer), 50000 - nPrice);
    EXPECT_LT(Gold(hPlayer), 50000);

    // The captain offers names from the bundled range and hires one out.
    HUNIT hCaptain = Npc(MONSTER_WATCH_CAPTAIN, hPlayer);
    NpcSendHireList(m_ptGame, m_ptClient, hCaptain, 0);
    std::vector<uint16_t> vNames;
    for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(m_ptClient, nullptr))
    {
        if (tCommand[0] == 0x4E && tCommand.size() == 7)
        {
            // The name id is two bytes, low byte first: 0x34 then 0x12 gives 0x1234.
            vNames.push_back(static_cast<uint16_t>(tCommand[1] | tCommand[2] << 8));
        }
    }
    ASSERT_FALSE(vNames.empty());
    // A null previous row starts the search at the seller's first row; its name range includes
    // both ends.
    const SHIRELINGSTATS* ptRow =
        DataTablesGetNextHirelingBySeller(m_ptGame->dwExpansion, MONSTER_WATCH_CAPTAIN, 0, nullptr);
    ASSERT_NE(ptRow, nullptr);
    for (uint16_t wName : vNames)
    {
        EXPECT_GE(wName, ptRow->wNameFirst);
        EXPECT_LE(wName, ptRow->wNameLast);
    }
    const int32_t nBefore = Gold(hPlayer);
    NpcHireHireling(m_ptGame, hPlayer, UnitGetId(hCaptain), vNames[0]);
    const NpcAnswer tHired = OnlyAnswer();
    EXPECT_EQ(tHired.bResult, NPCRESULT_HIRED);
    EXPECT_LT(Gold(hPlayer), nBefore);
    HUNIT hHireling = PlayerPetGetFirstOfType(m_ptGame, hPlayer, 7, 1);
    ASSERT_NE(hHireling, nullptr);
    EXPECT_EQ(UnitGetId(hHireling), tHired.dwId);
    EXPECT_EQ(UnitGetClass(hHireling), ptRow->nClass);
}

// A weapon bought with empty hands goes straight into them.
TEST_F(NpcBundledTest, AWeaponBoughtWithEmptyHandsIsEquipped)
{
    HUNIT hPlayer = Hero(&m_ptClient);
    SetGold(hPlayer, 50000);
    // High strength and dexterity keep item requirements from ruling out the weapons in stock.
    StatsSetUnitStat(hPlayer, STAT_STRENGTH, 500, 0);
    StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 500, 0);
    ASSERT_EQ(INVENTORYGetWieldedWeapon(hPlayer->ptInventory), nullptr);
    HUNIT hSmith = Npc(MONSTER_TOWN_SMITH, hPlayer);
    ASSERT_EQ(NpcProcessTalkAction(m_ptGame, hPlayer, 1, UnitGetId(hSmith), 0), 0);
    Answers(m_ptClient);
    HUNIT hWeapon = nullptr;
    int32_t nLoc = 0;
    for (HUNIT hItem : Items(Entry(MONSTER_TOWN_SMITH)->ptStore))
    {
        // The weapon must also have a body location on this player; nLoc only receives that
        // location and is not read afterwards.
        if (ITEMSIsA(hItem, ITEMTYPE_WEAPON) && ITEMSFindBodyLocation(hPlayer, hItem, &nLoc, 0))
        {
            hWeapon = hItem;
            break;
        }
    }
    ASSERT_NE(hWeapon, nullptr);
    EXPECT_EQ(NpcBuyItem(m_ptGame, hPlayer, UnitGetId(hSmith), UnitGetId(hWeapon), 0, 0, 0, 0), 0);
    const NpcAnswer tBought = OnlyAnswer();
    ASSERT_EQ(tBought.bResult, NPCRESULT_BOUGHT);
    HUNIT hBought = SUnitFindUnit(m_ptGame, UNIT_ITEM, tBought.dwId);
    ASSERT_NE(hBought, nullptr);
    EXPECT_EQ(UnitGetMode(hBought), ITEM_MODE_INVBODY) << "worn";
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hPlayer->ptInventory), hBought);
}

// The smith's row names two quests: each one the player has done lowers what
// the smith asks, raises what it pays and cuts its repairs; other quests
// change nothing. The purchase, sent as client bytes, costs the price quoted.
TEST_F(NpcBundledTest, TheSmithsPricesFollowTheQuestsItsRowNames)
{
    const SNPCSTATS* ptRow = DataTablesFindNpcStats(MONSTER_TOWN_SMITH);
    ASSERT_NE(ptRow, nullptr);
    // Both quest columns must be filled, or setting the flags below would test nothing.
    ASSERT_NE(ptRow->nQuestFlag[0], 0);
    ASSERT_NE(ptRow->nQuestFlag[1], 0);
    HUNIT hPlayer = Hero(&m_ptClient);
    SetGold(hPlayer, 500000);
    HUNIT hSmith = Npc(MONSTER_TOWN_SMITH, hPlayer);
    ASSERT_EQ(NpcProcessTalkAction(m_ptGame, hPlayer, 1, UnitGetId(hSmith), 0), 0);
    Answers(m_ptClient);
    HUNIT hWare = nullptr;
    for (HUNIT hItem : Items(Entry(MONSTER_TOWN_SMITH)->ptStore))
    {
        // A price above 500 leaves room for the discount to show in whole gold pieces.
        if (ITEMSGetCode(hItem) != KaCode("aqv ") && ITEMSGetCode(hItem) != KaCode("cqv ") &&
            ITEMSGetTradePrice(hPlayer, hItem, m_ptGame->bDifficulty, nullptr, MONSTER_TOWN_SMITH,
                               ITEMTRADE_BUY) > 500)
        {
            hWare = hItem;
            break;
        }
    }
    ASSERT_NE(hWare, nullptr);
    const auto fnPrices = [&]
    {
        // The record is fetched on each call, so the prices reflect the flags set up to that
        // moment.
        const HQUESTRECORD hRecord = UnitGetPlayerInfo(hPlayer)->ptQuestRecord[m_ptGame->bDifficulty];
        std::array<int32_t, 2> anPrices{};
        for (const int32_t nKind : {ITEMTRADE_BUY, ITEMTRADE_SELL})
        {
            anPrices[nKind == ITEMTRADE_BUY ? 0 : 1] =
                ITEMSGetTradePrice(hPlayer, hWare, m_ptGame->bDifficulty, hRecord, MONSTER_TOWN_SMITH, nKind);
        }
        return anPrices;
    };
    const std::array<int32_t, 2> anPlain = fnPrices();
    SetQuestFlag(hPlayer, 4, 1); // a quest the row does not name
    EXPECT_EQ(fnPrices(), anPlain);

    SetQuestFlag(hPlayer, ptRow->nQuestFlag[0], 0);
    const std::array<int32_t, 2> anFirst = fnPrices();
    EXPECT_LT(anFirst[0], anPlain[0]);
    // The multiplier is in 1024ths: a price of 1,000 with 900 gives about 879. The tolerance is 2%
    // of the plain price, here 20, to absorb rounding.
    EXPECT_NEAR(anFirst[0], static_cast<double>(anPlain[0]) * ptRow->nQuestSellMult[0] / 1024,
                anPlain[0] / 50.0);
    // The price the smith pays may stay the same, so only a drop fails.
    EXPECT_GE(anFirst[1], anPlain[1]);

    SetQuestFlag(hPlayer, ptRow->nQuestFlag[1], 1);
    const std::array<int32_t, 2> anBoth = fnPrices();
    EXPECT_LT(anBoth[0], anFirst[0]);
    EXPECT_GE(anBoth[1], anFirst[1]);

    // The message is the command byte 50, the NPC id in bytes 1 to 4 and the item id in bytes 5 to
    // 8, low byte first; the rest stays zero.
    std::vector<uint8_t> vBuy(17, 0);
    vBuy[0] = 50;
    for (size_t i = 0; i < 4; ++i)
    {
        vBuy[1 + i] = static_cast<uint8_t>(UnitGetId(hSmith) >> (8 * i));
        vBuy[5 + i] = static_cast<uint8_t>(UnitGetId(hWare) >> (8 * i));
    }
    EXPECT_EQ(PlayerMsgDispatch(m_ptGame, hPlayer, vBuy.data(), static_cast<int32_t>(vBuy.size())), 0);
    EXPECT_EQ(OnlyAnswer().bResult, NPCRESULT_BOUGHT);
    EXPECT_EQ(Gold(hPlayer), 500000 - anBoth[0]);
}

} // namespace
