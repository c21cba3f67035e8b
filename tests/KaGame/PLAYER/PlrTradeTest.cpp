// Trade between two players in town: scripted trades, the rollbacks and
// their gold, the timers of the trade state, the stash gold, and random
// scripts that must neither make nor lose an item or a coin.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "SaveFixture.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/PLAYER/PlrTradeInternal.h"
#include "KaGame/UNIT/Party.h"
#include "Platform/Win32/Win32.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

// Runs trades between two players on a clock the tests control, and checks items, gold, trade
// states and the messages each client gets. The fixture makes Alice and Bob with known limits,
// gives them items that can be told apart, and drives frames so that timers run and item updates
// go out. A test usually gives items, opens the trade, moves items onto the trade page, lets two
// frames pass and then accepts, cancels or breaks off. Because a rollback replaces items by new
// units, results are compared by what an item is and not by its pointer. A derived fixture covers
// the gold in the stash, and a random script looks for items or coins made or lost.
constexpr uint8_t kTradeAction = 0x77;
// The command byte of a notice. As with the trade action, the byte after it holds the code that
// the tests compare.
constexpr uint8_t kNotice = 0x5A;
constexpr uint8_t kMainPage = 0;
// Holds copies of what the partner has laid on the trade page. They are shown to the player but
// can't be taken.
constexpr uint8_t kMirrorPage = 1;
constexpr uint8_t kTradePage = 2;

// An item as the save keeps it, without its place: code, level and quality
// (each item given gets a level of its own).
using ItemKey = std::tuple<uint32_t, uint32_t, int32_t>;

// Two players in one game, each with a client whose queued commands the test can read. m_hA asks
// for the trade in Open and m_hB accepts it. A player who leaves the game must be set to null
// here, because Frames visits both.
class PlrTradeTest : public katest::SaveFixture
{
protected:
    void SetUp() override
    {
        // Set before the players are made, so that times noted for them come from the same clock
        // that the tests move on.
        Win32SetClock(1000000);
        m_hA = Trader("Alice", &m_ptA);
        m_hB = Trader("Bob", &m_ptB);
    }
    void TearDown() override
    {
        SaveFixture::TearDown();
        // After the base teardown, so that the game is still taken down under the clock it ran
        // with.
        Win32UseRealClock();
    }

    HUNIT Trader(const char* szName, SCLIENT** pptClient)
    {
        HUNIT hPlayer = PlayerInGame(szName, pptClient);
        UnitSetPlayerName(hPlayer, szName);
        // The level sets how much gold can be carried: at level 10 the limit is 100000, which the
        // gold tests rely on.
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 10, 0);
        StatsSetUnitStat(hPlayer, STAT_STRENGTH, 50, 0);
        StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 50, 0);
        return hPlayer;
    }

    // An item of the code in the player's grid page (first free place).
    HUNIT Give(HUNIT hPlayer, const char* szCode, uint8_t nPage = kMainPage)
    {
        // The counter gives each item its own seed and a level from 1 to 90: seed 1 gives level 2,
        // seed 89 level 90 and seed 90 level 1. Two caps given one after the other therefore have
        // different keys; levels repeat after 90 items.
        const auto dwSeed = static_cast<uint32_t>(++m_nSeed);
        const auto nLevel = static_cast<int32_t>(dwSeed % 90 + 1);
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), m_ptGame,
                                              ITEM_MODE_ONCURSOR, 2, 1, 1, nLevel, 1, dwSeed, dwSeed * 7);
        EXPECT_NE(hItem, nullptr) << szCode;
        // The insert takes the item from the cursor and the page from the item, so cursor, mode
        // and page must all be set before it.
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
        ITEMSSetInvPage(hItem, nPage);
        if (!ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 1,
                                      nullptr))
        {
            // Without room the item is taken off the cursor before it is freed, or the inventory
            // would keep a pointer to a freed unit. The null result is what the loops that fill a
            // page wait for.
            INVENTORYSetCursorItem(hPlayer->ptInventory, nullptr);
            SUnitFreeUnit(m_ptGame, hItem);
            return nullptr;
        }
        return hItem;
    }

    // An item command moving a grid item to another page of the player, as
    // the item commands do: the trade rule first.
    bool MoveTo(HUNIT hPlayer, HUNIT hItem, uint8_t nPage)
    {
        // Asked before the item is touched. A refusal leaves the item in place but can still
        // change the trade, for example clear an accept.
        if (!PlayerTradeCheckItemMove(m_ptGame, hPlayer, hItem))
        {
            return false;
        }
        int32_t nCheat = 0;
        if (!ITEMSGridToCursor(m_ptGame, hPlayer, UnitGetId(hItem), &nCheat, 1, 0, nullptr, 0))
        {
            return false;
        }
        ITEMSSetInvPage(hItem, nPage);
        if (!ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 1,
                                      nullptr))
        {
            // If the target page has no room, the item goes to the main page, so that it doesn't
            // stay on the cursor and block the next move.
            ITEMSSetInvPage(hItem, kMainPage);
            EXPECT_TRUE(ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0,
                                                 0, 1, 1, nullptr));
            return false;
        }
        return true;
    }

    // Opens a trade of A with B (the item updates of earlier moves went out).
    void Open()
    {
        Frames(1);
        PlayerTradeRequest(m_ptGame, m_hA, m_hB);
        // A failed ASSERT in here leaves Open but not the test that called it.
        ASSERT_EQ(PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_ACCEPT_REQUEST, 0), 0);
        ASSERT_EQ(PlrTradeGetState(m_hA), TRADESTATE_OPEN);
        ASSERT_EQ(PlrTradeGetState(m_hB), TRADESTATE_OPEN);
    }

    // Runs the frames with their events; lets the item updates go out (the
    // items a rollback took away are freed then).
    void Frames(int32_t nFrames)
    {
        for (int32_t i = 0; i < nFrames; ++i)
        {
            // The counter moves first, so that an event due in this frame is run by the call
            // below.
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
            for (HUNIT hPlayer : {m_hA, m_hB})
            {
                // Null after a player left the game in the middle of a test.
                if (hPlayer != nullptr)
                {
                    InvModeClearItemFlags(m_ptGame, hPlayer);
                }
            }
        }
    }

    // Frames until neither trades (at most 400).
    void Settle()
    {
        // 400 frames of 40 ms are 16 s, more than the 10 s delay after a withdrawal, so a trade
        // that can end by itself has the time to do so.
        for (int32_t i = 0; i < 400 && (PlrTradeGetState(m_hA) != TRADESTATE_NONE ||
                                        PlrTradeGetState(m_hB) != TRADESTATE_NONE);
             ++i)
        {
            // The delay is measured in milliseconds but checked at frames, so the clock and the
            // frame counter have to move together.
            Win32AdvanceClock(40);
            Frames(1);
        }
    }

    // Takes the whole queue and keeps the trade codes. Commands of other kinds are lost with it,
    // so calling Notices right after this finds nothing for the same action.
    static std::vector<uint8_t> Actions(SCLIENT* ptClient)
    {
        std::vector<uint8_t> vCodes;
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, nullptr))
        {
            if (tCommand[0] == kTradeAction)
            {
                vCodes.push_back(tCommand[1]);
            }
        }
        return vCodes;
    }
    static std::vector<uint8_t> Notices(SCLIENT* ptClient)
    {
        std::vector<uint8_t> vCodes;
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, nullptr))
        {
            if (tCommand[0] == kNotice)
            {
                vCodes.push_back(tCommand[1]);
            }
        }
        return vCodes;
    }
    // Empties both queues, so that the next Actions or Notices shows just what the step under test
    // sent.
    void Drain()
    {
        katest::TakeQueuedCommands(m_ptA, nullptr);
        katest::TakeQueuedCommands(m_ptB, nullptr);
    }

    // Leaves out the unit id and the place, since both may change when a rollback or an exchange
    // makes the item anew.
    static ItemKey Key(HUNIT hItem)
    {
        const SITEMDATA* ptData = ITEMSGetItemData(hItem);
        if (ptData == nullptr)
        {
            ADD_FAILURE() << "not an item";
            return {};
        }
        return {ITEMSGetCode(hItem), static_cast<uint32_t>(ptData->nItemLevel), ptData->nQuality};
    }
    // The player's items (cursor included), and those on one page.
    static std::multiset<ItemKey> Items(HUNIT hPlayer, int32_t nPage = -1)
    {
        // A multiset, so that two equal items count as two and a doubled one is noticed.
        std::multiset<ItemKey> tItems;
        for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            // With no page given, items on the mirror page count too. The full set therefore
            // equals what a player owns only while no copies are shown.
            if (nPage < 0 || ITEMSGetInvPage(hItem) == nPage)
            {
                tItems.insert(Key(hItem));
            }
        }
        if (HUNIT hCursor = INVENTORYGetCursorItem(hPlayer->ptInventory); hCursor != nullptr && nPage < 0)
        {
            tItems.insert(Key(hCursor));
        }
        return tItems;
    }
    static int32_t Gold(HUNIT hPlayer) { return StatsGetUnitStat(hPlayer, STAT_GOLD, 0); }
    // Takes the first match in the order of the inventory list, which says nothing about its place
    // on the page.
    static HUNIT FirstOnPage(HUNIT hPlayer, uint8_t nPage)
    {
        for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            if (ITEMSGetInvPage(hItem) == nPage)
            {
                return hItem;
            }
        }
        return nullptr;
    }

    HUNIT m_hA = nullptr;
    HUNIT m_hB = nullptr;
    SCLIENT* m_ptA = nullptr;
    SCLIENT* m_ptB = nullptr;
    int32_t m_nSeed = 0;
};

TEST_F(PlrTradeTest, BothAcceptAndTheOffersAreExchangedExactly)
{
    Give(m_hA, "cap");
    HUNIT hAxe = Give(m_hA, "hax");
    HUNIT hRing = Give(m_hB, "rin");
    StatsSetUnitStat(m_hA, STAT_GOLD, 2000, 0);
    StatsSetUnitStat(m_hB, STAT_GOLD, 3000, 0);
    // The keys are taken before the trade, because hAxe and hRing need not be valid once the items
    // have changed hands.
    const auto tAxe = Key(hAxe);
    const auto tRing = Key(hRing);
    Open();
    ASSERT_TRUE(MoveTo(m_hA, hAxe, kTradePage));
    ASSERT_TRUE(MoveTo(m_hB, hRing, kTradePage));
    EXPECT_EQ(Items(m_hB, kMirrorPage), std::multiset<ItemKey>{tAxe}) << "B sees A's offer";
    EXPECT_EQ(Items(m_hA, kMirrorPage), std::multiset<ItemKey>{tRing});
    // The moves put the trade in a short waiting state; two frames bring it back to open, which
    // accepting needs.
    Frames(2);
    ASSERT_EQ(PlrTradeGetState(m_hA), TRADESTATE_OPEN);
    // Equal offers cancel out: 2000 - 500 + 500 leaves A with 2000, and likewise B with 3000. A
    // transfer made in one direction only would show.
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_GOLD, 500), 0);
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_GOLD, 500), 0);
    Drain();

    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_ACCEPT, 0), 0);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_ACCEPTED);
    EXPECT_EQ(Actions(m_ptB), std::vector<uint8_t>{TRADEACTION_PARTNER_ACCEPTED});
    // The second accept carries out the exchange within this call: what follows is checked without
    // another frame.
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_ACCEPT, 0), 0);

    EXPECT_EQ(Actions(m_ptA), (std::vector<uint8_t>{TRADEACTION_PARTNER_ACCEPTED, TRADEACTION_DONE}));
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_CLOSING);
    EXPECT_EQ(PlrTradeGetRecord(m_hA), nullptr);
    EXPECT_EQ(PlrTradeGetRecord(m_hB), nullptr);
    // Counted rather than compared as a set, because A also keeps the cap that was never offered.
    // B gave away its only item, so its set must be the axe alone.
    EXPECT_EQ(Items(m_hA).count(tRing), 1u);
    EXPECT_EQ(Items(m_hA).count(tAxe), 0u);
    EXPECT_EQ(Items(m_hB), std::multiset<ItemKey>{tAxe});
    EXPECT_TRUE(Items(m_hA, kTradePage).empty() && Items(m_hA, kMirrorPage).empty());
    EXPECT_TRUE(Items(m_hB, kTradePage).empty() && Items(m_hB, kMirrorPage).empty());
    EXPECT_EQ(Gold(m_hA), 2000);
    EXPECT_EQ(Gold(m_hB), 3000);
    // The closing takes two frames, first to CLOSING2 and then to NONE, while the records are
    // already gone.
    Frames(1);
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_CLOSING2);
    Frames(1);
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_NONE);
    EXPECT_FALSE(PlayerTradeIsActive(m_hA));
}

TEST_F(PlrTradeTest, GoldOffersMoveAsOneTransferAndAreCutToThePartnersRoom)
{
    StatsSetUnitStat(m_hA, STAT_GOLD, 99000, 0);
    StatsSetUnitStat(m_hB, STAT_GOLD, 99500, 0); // 500 below the limit of level 10
    Open();
    Drain();
    // A accepts first, so the gold offer below has an accept to take back.
    PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_ACCEPT, 0);
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_GOLD, 800), 0);
    // B carries 99500 and may hold 100000, so 800 is cut to 500. After both accept, A has 99000 -
    // 500 = 98500 and B is exactly at the limit.
    EXPECT_EQ(PlrTradeGetRecord(m_hA)->dwOfferedGold, 500u);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_OPEN) << "a changed offer is accepted anew";
    PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_ACCEPT, 0);
    PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_ACCEPT, 0);
    EXPECT_EQ(Gold(m_hA), 98500);
    EXPECT_EQ(Gold(m_hB), 100000);
}

TEST_F(PlrTradeTest, ReceiverWithoutRoomRollsBothBack)
{
    HUNIT hArmor = Give(m_hA, "qui");
    // Fills B's main page with caps until one finds no place, so the armor can't be taken in even
    // though its copy fits on the mirror page.
    while (Give(m_hB, "cap") != nullptr)
    {
    }
    StatsSetUnitStat(m_hA, STAT_GOLD, 1000, 0);
    const auto tA = Items(m_hA);
    const auto tB = Items(m_hB);
    Open();
    ASSERT_TRUE(MoveTo(m_hA, hArmor, kTradePage));
    Frames(2);
    PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_GOLD, 300);
    Drain();
    PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_ACCEPT, 0);
    PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_ACCEPT, 0);

    const auto vA = Actions(m_ptA);
    const auto vB = Actions(m_ptB);
    EXPECT_NE(std::find(vB.begin(), vB.end(), TRADEACTION_NO_ROOM), vB.end());
    EXPECT_NE(std::find(vA.begin(), vA.end(), TRADEACTION_PARTNER_NO_ROOM), vA.end());
    // The gold offer is dropped together with the items: the 300 must be offered again, and A
    // still has its 1000.
    EXPECT_EQ(PlrTradeGetRecord(m_hA)->dwOfferedGold, 0u);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_ROLLEDBACK);
    EXPECT_EQ(Items(m_hA), tA);
    EXPECT_EQ(Items(m_hB), tB);
    EXPECT_EQ(Gold(m_hA), 1000);
    // The rollback does not end the trade: after two frames both may try again.
    Frames(2);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_OPEN);
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_OPEN);
}

TEST_F(PlrTradeTest, TakingAnItemOffTheTradePageDelaysAcceptingTenSeconds)
{
    HUNIT hAxe = Give(m_hA, "hax");
    Open();
    // The item must lie on the trade page first: taking back something the partner has seen is
    // what starts the delay.
    ASSERT_TRUE(MoveTo(m_hA, hAxe, kTradePage));
    Frames(2);
    Drain();
    ASSERT_TRUE(MoveTo(m_hA, hAxe, kMainPage));
    const auto vB = Actions(m_ptB);
    EXPECT_NE(std::find(vB.begin(), vB.end(), TRADEACTION_WITHDRAWN), vB.end());
    EXPECT_TRUE(Items(m_hB, kMirrorPage).empty()) << "the copy left the mirror page";
    Frames(2);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_DELAY);
    // Checked 125 frames after the move, then every 25, until 10 s passed
    // (strictly: at 250 frames of 40 ms the delay is reached, not passed).
    int32_t nFrames = 0;
    while (PlrTradeGetState(m_hA) == TRADESTATE_DELAY && nFrames < 1000)
    {
        // The clock moves before the frame, so that the event reads the new time.
        Win32AdvanceClock(40);
        Frames(1);
        ++nFrames;
        if (nFrames == 124)
        {
            // One turn before the first check, the event has to be set for the very next frame.
            EXPECT_EQ(EventGetUnitEventFrame(m_hA, PLAYER_EVENT_TRADE),
                      static_cast<int32_t>(m_ptGame->dwFrame) + 1);
        }
    }
    // Frame 125 is at 5000 ms. Frame 250 is at 10000 ms, which is reached but not passed, so the
    // check at frame 275 (11000 ms) ends the delay: 125 + 6 * 25 = 275.
    EXPECT_EQ(nFrames, 125 + 6 * 25);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_OPEN);
    const auto vA = Actions(m_ptA);
    EXPECT_EQ(std::count(vA.begin(), vA.end(), TRADEACTION_DELAY_OVER), 1);
}

TEST_F(PlrTradeTest, AMoveAfterAcceptIsRefusedAndClearsBothAccepts)
{
    HUNIT hCap = Give(m_hA, "cap");
    Open();
    PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_ACCEPT, 0);
    ASSERT_EQ(PlrTradeGetState(m_hA), TRADESTATE_ACCEPTED);
    Drain();
    // The move is refused because A has accepted. Otherwise an offer could change after the
    // partner had seen it accepted.
    EXPECT_FALSE(MoveTo(m_hA, hCap, kTradePage));
    EXPECT_EQ(ITEMSGetInvPage(hCap), kMainPage);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_MOVED);
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_MOVED);
    // B gets one action for the refused move, and it isn't a withdrawal, so no ten-second delay
    // follows and two frames are enough to open again.
    EXPECT_EQ(Actions(m_ptB), std::vector<uint8_t>{TRADEACTION_SHOWN});
    Frames(2);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_OPEN);
}

TEST_F(PlrTradeTest, AcceptingARequestNeverMadeDropsTheClient)
{
    katest::HostCallbacks tHost;
    katest::LogCapture tLog;
    // Makes B look as if it were dealing with A, though no request was ever sent. The accept below
    // must then be judged by the trade state.
    SUnitSetInteract(m_hB, UNIT_PLAYER, UnitGetId(m_hA));
    // Kept as a number, since the client object is gone by the time of the last check.
    const uint32_t dwClient = ClientGetId(m_ptB);
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_ACCEPT_REQUEST, 0), 0);
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_BAD);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_NONE) << "A never asked";
    Frames(1);
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_BAD2);
    // After four frames in the bad state the client is still there; the fifth one removes it.
    Frames(3);
    EXPECT_TRUE(ClientIsInGame(m_ptGame, dwClient));
    // Cleared before that frame, because Frames goes over both players after the events and would
    // use the freed unit.
    m_hB = nullptr; // freed with its client
    Frames(1);
    EXPECT_FALSE(ClientIsInGame(m_ptGame, dwClient));
    EXPECT_EQ(tLog.Count("[HACKLIST]  PlayerTradeUpdate: Player Bob caught in bad trade state"), 1u);
    EXPECT_EQ(tLog.Count("TRADE   time:"), 2u);
}

TEST_F(PlrTradeTest, RequestsThatStartNoTrade)
{
    // A traded 3 s ago: B hears so at most once a second.
    UnitGetPlayerInfo(m_hA)->dwTradeTime = GetTickCount() - 3000;
    std::vector<uint8_t> vNotices;
    for (int32_t i = 0; i < 20; ++i)
    {
        PlayerTradeRequest(m_ptGame, m_hB, m_hA);
        const auto vNew = Notices(m_ptB);
        vNotices.insert(vNotices.end(), vNew.begin(), vNew.end());
        Win32AdvanceClock(100);
    }
    EXPECT_EQ(vNotices, (std::vector<uint8_t>{TRADE_NOTICE_TOO_SOON, TRADE_NOTICE_TOO_SOON}));
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_NONE);
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_NONE);

    // Oneself: nothing at all.
    Drain();
    PlayerTradeRequest(m_ptGame, m_hB, m_hB);
    EXPECT_TRUE(katest::TakeQueuedCommands(m_ptB, nullptr).empty());
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_NONE);
    EXPECT_FALSE(PlayerTradeIsActive(m_hB));

    // Outside town (here: in no room at all): both interactions end.
    Win32AdvanceClock(6000);
    UnitRemoveFromRoom(m_hA);
    PlayerTradeRequest(m_ptGame, m_hB, m_hA);
    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_NONE);
    EXPECT_EQ(PlrTradeGetState(m_hB), TRADESTATE_NONE);
    EXPECT_FALSE(PlayerIsBusy(m_hA));
    EXPECT_FALSE(PlayerIsBusy(m_hB));
}

TEST_F(PlrTradeTest, EndingTheTradeMidwayRollsBothBack)
{
    struct Case
    {
        const char* szCase;
        bool bLeave; // B leaves the game; else B's interaction is ended
    };
    for (const Case& tCase : {Case{"interaction ended", false}, Case{"partner leaves", true}})
    {
        // The second round trades with the same A again, so the time since the first trade must
        // have passed.
        Win32AdvanceClock(6000);
        HUNIT hAxe = Give(m_hA, "hax");
        HUNIT hRing = Give(m_hB, "rin");
        // Taken anew each round, because A keeps the items of the round before.
        const auto tA = Items(m_hA);
        const auto tB = Items(m_hB);
        Open();
        ASSERT_TRUE(MoveTo(m_hA, hAxe, kTradePage));
        ASSERT_TRUE(MoveTo(m_hB, hRing, kTradePage));
        Frames(2);
        if (tCase.bLeave)
        {
            // Removes the client and its player while the offers are on the table. B's items can't
            // be checked after that; A must still get its own back.
            ClientRemoveFromGame(m_ptGame, ClientGetId(m_ptB), 0);
            m_hB = nullptr;
        }
        else
        {
            PlayerEndInteraction(m_ptGame, m_hB);
            EXPECT_EQ(Items(m_hB), tB) << tCase.szCase;
        }
        EXPECT_EQ(Items(m_hA), tA) << tCase.szCase;
        EXPECT_EQ(PlrTradeGetRecord(m_hA), nullptr) << tCase.szCase;
        EXPECT_FALSE(PlayerTradeIsActive(m_hA)) << tCase.szCase;
        EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_CLOSING) << tCase.szCase;
        // Waits until the closing is over, since the next Open needs two players without a trade.
        Settle();
    }
}

TEST_F(PlrTradeTest, ACancelSentByTheClientGivesBothTheirItemsAndFreesTheReplacedOnesAfterTheUpdate)
{
    for (const char* szCode : {"cap", "hax"})
    {
        Give(m_hA, szCode);
    }
    Give(m_hB, "rin");
    const auto tA = Items(m_hA);
    const auto tB = Items(m_hB);
    // Ids and not pointers: these units are freed later, and an id can still be looked up then.
    std::vector<uint32_t> vReplaced;
    for (HUNIT hPlayer : {m_hA, m_hB})
    {
        for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            vReplaced.push_back(UnitGetId(hItem));
        }
    }
    Frames(1);
    // Takes the message by value, which gives the dispatcher bytes of its own to work on.
    const auto fnSend = [&](HUNIT hPlayer, std::vector<uint8_t> vMessage)
    { return PlayerMsgDispatch(m_ptGame, hPlayer, vMessage.data(), static_cast<int32_t>(vMessage.size())); };
    // The message carries the id of the partner from byte 5 on, lowest byte first. One byte is
    // enough while ids in this small game stay below 256.
    const auto bB = static_cast<uint8_t>(UnitGetId(m_hB));
    EXPECT_EQ(fnSend(m_hA, {19, 0, 0, 0, 0, bB, 0, 0, 0}), 0);
    ASSERT_EQ(PlrTradeGetState(m_hB), TRADESTATE_ASKED);
    EXPECT_EQ(fnSend(m_hB, {79, TRADECMD_ACCEPT_REQUEST, 0, 0, 0, 0, 0}), 0);
    ASSERT_EQ(PlrTradeGetState(m_hA), TRADESTATE_OPEN);
    EXPECT_EQ(fnSend(m_hB, {79, TRADECMD_CANCEL, 0, 0, 0, 0x61, 0}), 0);

    EXPECT_EQ(PlrTradeGetState(m_hA), TRADESTATE_CLOSING);
    EXPECT_EQ(PlrTradeGetRecord(m_hB), nullptr);
    EXPECT_EQ(Items(m_hA), tA);
    EXPECT_EQ(Items(m_hB), tB);
    // The items held before are out of every inventory, listed for the
    // clients' update and freed once it went out.
    for (const uint32_t dwId : vReplaced)
    {
        // The old units must outlive the cancel: the clients still have to hear that they are
        // gone, and the update finds them by id.
        HUNIT hItem = SUnitFindUnit(m_ptGame, UNIT_ITEM, dwId);
        ASSERT_NE(hItem, nullptr) << dwId;
        // Kind 0 means that the item hangs in no inventory list any more, although it still
        // exists.
        EXPECT_EQ(INVENTORYGetItemNodeKind(hItem), 0) << dwId;
        EXPECT_NE(ITEMSDataTestCmdFlags(hItem, 1), 0u) << dwId;
        EXPECT_TRUE(INVENTORYFindItemId(m_hA->ptInventory, static_cast<int32_t>(dwId)) ||
                    INVENTORYFindItemId(m_hB->ptInventory, static_cast<int32_t>(dwId)))
            << dwId;
    }
    Frames(1);
    for (const uint32_t dwId : vReplaced)
    {
        EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwId), nullptr) << dwId;
    }
    EXPECT_EQ(Items(m_hA), tA);
    EXPECT_EQ(Items(m_hB), tB);
}

TEST_F(PlrTradeTest, GoldThatArrivesDuringATradeStaysAfterTheRollback)
{
    // Carol gets no client slot, as nothing sent to her is looked at.
    HUNIT hCarol = Trader("Carol", nullptr);
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hCarol);
    PartyAddMember(m_ptGame, wParty, m_hA);
    StatsSetUnitStat(m_hA, STAT_GOLD, 1000, 0);
    Open();
    // Two members share: 600 gives A 300, and of the 500 that A picks up 250 stay. With the 1000
    // from the start that makes 1550, so the cancel must give back the items without putting the
    // purse back to 1000.
    EXPECT_EQ(PartyShareGold(m_ptGame, hCarol, 600), 0); // A's share as a member: 300
    EXPECT_EQ(PartyShareGold(m_ptGame, m_hA, 500), 0);   // A picks up: 250 stay with A
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_CANCEL, 0), 0);
    EXPECT_EQ(Gold(m_hA), 1550);

    // A change above the limit stops at the limit; the purse is not zeroed.
    PlayerTradeAddGold(m_hA, STAT_GOLD, 199000);
    EXPECT_EQ(Gold(m_hA), UnitGetInventoryGoldLimit(m_hA));
}

TEST_F(PlrTradeTest, ItemsBeyondTheCopyKeepTheTradeClosed)
{
    // Full grids, stash and cube of items rich in properties.
    for (const uint8_t nPage : {kMainPage, uint8_t{3}, uint8_t{4}})
    {
        // Gives rings until the page is full. The extra stats go in while the ring is already in
        // its place.
        while (HUNIT hItem = Give(m_hA, "rin", nPage))
        {
            SSTATLIST* ptList = StatsGetListByStateAndFlags(hItem, STATE_NONE, STATLIST_ITEM);
            ASSERT_NE(ptList, nullptr);
            for (int32_t nStat = 0; nStat < MAX_STATS; ++nStat)
            {
                const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
                // Picks stats that are saved together with a parameter. Three parameters for each
                // such stat make three saved entries, which makes the item long in the save.
                if (ptDesc != nullptr && ptDesc->nSaveBits > 0 && ptDesc->nSaveParamBits > 0)
                {
                    for (int32_t nParam = 1; nParam < 4; ++nParam)
                    {
                        StatsSetListStat(ptList, nStat, 1, nParam);
                    }
                }
            }
        }
    }
    std::vector<uint8_t> vList(64 * 1024);
    // Checks the setup itself: the list must really be larger than the copy a trade keeps, or the
    // test would prove nothing.
    ASSERT_GT(PLAYERSAVEWriteItemList(m_ptGame, m_hA, vList.data(), static_cast<int32_t>(vList.size()), 0, 0),
              TRADE_COPY_SIZE);
    const auto tA = Items(m_hA);
    // Open can't be used here, because it asserts that the trade opens.
    PlayerTradeRequest(m_ptGame, m_hA, m_hB);
    Drain();
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_ACCEPT_REQUEST, 0), 0);
    EXPECT_EQ(Actions(m_ptA), std::vector<uint8_t>{TRADEACTION_ENDED});
    EXPECT_EQ(Actions(m_ptB), std::vector<uint8_t>{TRADEACTION_ENDED});
    EXPECT_EQ(PlrTradeGetRecord(m_hA), nullptr);
    EXPECT_EQ(PlrTradeGetRecord(m_hB), nullptr);
    EXPECT_FALSE(PlayerTradeIsActive(m_hA));
    EXPECT_FALSE(PlayerTradeIsActive(m_hB));
    // The items are read again after the failed opening: giving up must not have replaced or
    // dropped any.
    EXPECT_EQ(Items(m_hA), tA);
}

TEST_F(PlrTradeTest, MovesTheTradeRefuses)
{
    HUNIT hCap = Give(m_hA, "cap");
    HUNIT hRing = Give(m_hB, "rin");
    Open();
    ASSERT_TRUE(MoveTo(m_hB, hRing, kTradePage));
    Frames(2);
    HUNIT hCopy = FirstOnPage(m_hA, kMirrorPage);
    ASSERT_NE(hCopy, nullptr);
    EXPECT_FALSE(PlayerTradeCheckItemMove(m_ptGame, m_hA, hCopy)) << "a copy of the partner's offer";
    Frames(2);
    EXPECT_TRUE(PlayerTradeCheckItemMove(m_ptGame, m_hA, hCap)) << "an own item";
    Frames(2);
    // Frees A's record and leaves B's, a half-open trade. The move of the cap that was allowed a
    // moment ago must now be refused.
    PlrTradeFreeRecord(m_ptGame, m_hA);
    EXPECT_FALSE(PlayerTradeCheckItemMove(m_ptGame, m_hA, hCap)) << "a partner's record but none of its own";
}

TEST_F(PlrTradeTest, CopiesOnTheMirrorPageCannotBeTakenSwappedOrFilled)
{
    HUNIT hAxe = Give(m_hA, "hax");
    Open();
    ASSERT_TRUE(MoveTo(m_hA, hAxe, kTradePage));
    Frames(2);
    HUNIT hCopy = FirstOnPage(m_hB, kMirrorPage);
    ASSERT_NE(hCopy, nullptr);
    const auto tMirror = Items(m_hB, kMirrorPage);
    HUNIT hGem = Give(m_hB, "gcv");
    int32_t nCheat = 0;
    // The gem has to be on the cursor, because swapping and socketing both start from there.
    ASSERT_TRUE(ITEMSGridToCursor(m_ptGame, m_hB, UnitGetId(hGem), &nCheat, 1, 0, nullptr, 0));

    EXPECT_FALSE(ITEMSGridToCursor(m_ptGame, m_hB, UnitGetId(hCopy), &nCheat, 1, 0, nullptr, 1)) << "taken";
    EXPECT_FALSE(ITEMSSwapCursorWithGrid(m_ptGame, m_hB, UnitGetId(hGem), UnitGetId(hCopy),
                                         UnitGetPosX(hCopy), UnitGetPosY(hCopy), &nCheat))
        << "swapped";
    EXPECT_FALSE(ITEMSSocketItem(m_ptGame, m_hB, UnitGetId(hGem), UnitGetId(hCopy), &nCheat, 1, 1, 1))
        << "filled";
    // Read after the last of the three attempts: trying to fill a copy with a gem is reported
    // through the flag as well as refused.
    EXPECT_EQ(nCheat, 1) << "a holder on the mirror page is a cheat";
    // None of the refused attempts may use up or drop the gem, or change what the mirror page
    // shows.
    EXPECT_EQ(INVENTORYGetCursorItem(m_hB->ptInventory), hGem);
    EXPECT_EQ(Items(m_hB, kMirrorPage), tMirror);
}

TEST_F(PlrTradeTest, ASaveDuringTheTradeHoldsTheItemsAsTheTradeFoundThem)
{
    HUNIT hAxe = Give(m_hA, "hax");
    std::vector<uint8_t> vBefore(TRADE_COPY_SIZE);
    const int32_t nBefore = PLAYERSAVEWriteItemList(m_ptGame, m_hA, vBefore.data(), TRADE_COPY_SIZE, 0, 0);
    Open();
    ASSERT_TRUE(MoveTo(m_hA, hAxe, kTradePage));
    std::vector<uint8_t> vDuring(TRADE_COPY_SIZE);
    // The axe now lies on the trade page, yet the list has the same length and bytes as before the
    // trade, so a save made midway loses nothing and holds no copy.
    EXPECT_EQ(PLAYERSAVEWriteItemList(m_ptGame, m_hA, vDuring.data(), TRADE_COPY_SIZE, 1, 0), nBefore);
    // Compares the written part only: beyond nBefore there is nothing to compare.
    EXPECT_TRUE(std::equal(vBefore.begin(), vBefore.begin() + nBefore, vDuring.begin()));
}

// The same two players, with a stash opened for A. B and the trade helpers stay available but
// aren't used.
class PlrStashTest : public PlrTradeTest
{
protected:
    void SetUp() override
    {
        // First, since the stash is placed in the game and opened for a player that the base class
        // makes.
        PlrTradeTest::SetUp();
        m_hStash = Place(UNIT_OBJECT, OBJECT_STASH, 0, 0);
        SOBJECTPARAM tParam{m_ptGame, m_hStash, m_hA, nullptr, 267};
        ASSERT_EQ(PlayerTradeOpenStash(&tParam), 1);
        EXPECT_EQ(Actions(m_ptA), std::vector<uint8_t>{TRADEACTION_STASH_OPEN});
    }
    HUNIT m_hStash = nullptr;
};

TEST_F(PlrStashTest, DepositsAndWithdrawalsKeepToBothLimits)
{
    const int32_t nCarriedLimit = UnitGetInventoryGoldLimit(m_hA);
    const int32_t nStashLimit = UnitGetStashGoldLimit(m_hA);
    struct Case
    {
        const char* szCase;
        int32_t nCommand;
        int32_t nCarried, nStash;
        uint32_t dwValue;
        int32_t nCarriedAfter, nStashAfter;
    };
    // A deposit is cut to the room left: 400 of the 1000 fit, so 5000 becomes 4600. A withdrawal
    // above the carried room is refused whole: with room for 100, asking for 800 moves nothing.
    // Asking for more than there is moves nothing either way.
    const Case tCases[] = {
        {"deposit into a stash 400 below its limit", TRADECMD_STASH_DEPOSIT, 5000, nStashLimit - 400, 1000,
         4600, nStashLimit},
        {"deposit into a full stash", TRADECMD_STASH_DEPOSIT, 5000, nStashLimit, 1000, 5000, nStashLimit},
        {"deposit more than carried", TRADECMD_STASH_DEPOSIT, 500, 0, 1000, 500, 0},
        {"withdraw", TRADECMD_STASH_WITHDRAW, 100, 900, 800, 900, 100},
        {"withdraw above the carried room", TRADECMD_STASH_WITHDRAW, nCarriedLimit - 100, 900, 800,
         nCarriedLimit - 100, 900},
        {"withdraw more than stashed", TRADECMD_STASH_WITHDRAW, 0, 900, 1000, 0, 900},
    };
    for (const Case& tCase : tCases)
    {
        StatsSetUnitStat(m_hA, STAT_GOLD, tCase.nCarried, 0);
        StatsSetUnitStat(m_hA, STAT_STASH_GOLD, tCase.nStash, 0);
        // The result is 0 for refused amounts too, so the gold is what tells whether anything
        // moved.
        EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hA, tCase.nCommand, tCase.dwValue), 0) << tCase.szCase;
        EXPECT_EQ(Gold(m_hA), tCase.nCarriedAfter) << tCase.szCase;
        EXPECT_EQ(StatsGetUnitStat(m_hA, STAT_STASH_GOLD, 0), tCase.nStashAfter) << tCase.szCase;
    }
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_STASH_CLOSE, 0), 0);
    EXPECT_FALSE(PlayerIsBusy(m_hA));
}

// Random scripts of trade commands, item moves, gold offers, accepts and
// departures between two players: afterwards both hold what they held, or
// that with the two offers exchanged, and no mirror copy is left.
TEST_F(PlrTradeTest, RandomScriptsNeitherMakeNorLoseItemsOrGold)
{
    const char* const szCodes[] = {"cap", "rin", "hax", "qui", "amu"};
    // A fixed seed gives the same scripts in each run, so a failure can be repeated by its script
    // number.
    std::mt19937 tRandom(20261215);
    int32_t nExchanged = 0;
    for (int32_t nScript = 0; nScript < 40; ++nScript)
    {
        SCOPED_TRACE("script " + std::to_string(nScript));
        if (m_hA == nullptr)
        {
            m_hA = Trader("Alice", &m_ptA);
        }
        if (m_hB == nullptr)
        {
            m_hB = Trader("Bob", &m_ptB);
        }
        for (HUNIT hPlayer : {m_hA, m_hB})
        {
            for (int32_t i = static_cast<int32_t>(tRandom() % 5); i > 0; --i)
            {
                // Items from earlier scripts stay in the grids, so these may fill up. A null
                // result is fine, since the starting sets are read afterwards.
                Give(hPlayer, szCodes[tRandom() % 5]);
            }
            StatsSetUnitStat(hPlayer, STAT_GOLD, static_cast<int32_t>(tRandom() % 3000), 0);
        }
        const auto tStartA = Items(m_hA);
        const auto tStartB = Items(m_hB);
        const int32_t nStartA = Gold(m_hA);
        const int32_t nStartB = Gold(m_hB);
        std::multiset<ItemKey> tOfferA;
        std::multiset<ItemKey> tOfferB;
        uint32_t dwGoldA = 0;
        uint32_t dwGoldB = 0;
        // Keeps the latest offers while both records exist. When an accept completes the trade the
        // records are gone, so the values stay those from before it, which is what the final check
        // needs.
        const auto fnNoteOffers = [&]()
        {
            if (PlayerTradeIsActive(m_hA) && PlrTradeGetRecord(m_hA) != nullptr &&
                PlrTradeGetRecord(m_hB) != nullptr)
            {
                // A mirror page shows exactly the partner's trade page.
                EXPECT_EQ(Items(m_hB, kMirrorPage), Items(m_hA, kTradePage));
                EXPECT_EQ(Items(m_hA, kMirrorPage), Items(m_hB, kTradePage));
                tOfferA = Items(m_hA, kTradePage);
                tOfferB = Items(m_hB, kTradePage);
                dwGoldA = PlrTradeGetRecord(m_hA)->dwOfferedGold;
                dwGoldB = PlrTradeGetRecord(m_hB)->dwOfferedGold;
            }
        };
        Win32AdvanceClock(6000);
        Open();
        for (int32_t nStep = 0; nStep < 30 && PlayerTradeIsActive(m_hA); ++nStep)
        {
            HUNIT hI = tRandom() % 2 != 0 ? m_hA : m_hB;
            // Out of ten draws, three move an item, one offers gold, two accept, one takes back an
            // accept and one lets up to two frames pass. A cancel comes about once in 40 steps and
            // a broken interaction once in 60, so that most scripts get far enough.
            switch (tRandom() % 10)
            {
            case 0:
            case 1:
            case 2:
            {
                // An item of the player's main page onto its trade page, or back.
                const uint8_t nFrom = tRandom() % 2 != 0 ? kMainPage : kTradePage;
                if (HUNIT hItem = FirstOnPage(hI, nFrom))
                {
                    // The result is not looked at: refused moves are part of the script and must
                    // be harmless too.
                    MoveTo(hI, hItem, nFrom == kMainPage ? kTradePage : kMainPage);
                }
                break;
            }
            case 3:
                // Goes up to 3999 while a purse was set below 3000, so offers above what the
                // player has are tried as well.
                PlayerTradeCommand(m_ptGame, hI, TRADECMD_GOLD, tRandom() % 4000);
                break;
            case 4:
            case 5:
                PlayerTradeCommand(m_ptGame, hI, TRADECMD_ACCEPT, 0);
                break;
            case 6:
                PlayerTradeCommand(m_ptGame, hI, TRADECMD_UNACCEPT, 0);
                break;
            case 7:
                if (tRandom() % 4 == 0)
                {
                    PlayerTradeCommand(m_ptGame, hI, TRADECMD_CANCEL, 0);
                }
                break;
            case 8:
                if (tRandom() % 6 == 0)
                {
                    PlayerEndInteraction(m_ptGame, hI);
                }
                break;
            default:
                Frames(static_cast<int32_t>(tRandom() % 3));
                break;
            }
            fnNoteOffers();
        }
        // Half the trades still open end with both accepting once the
        // window settled, the others with a cancel.
        const auto fnCalm = [&]()
        {
            // Waits for both players to leave the waiting states, which are numbered above
            // ACCEPTED, and for item updates to go out. The limit of 400 frames is 16 s and covers
            // the 10 s delay.
            for (int32_t i = 0;
                 i < 400 && PlayerTradeIsActive(m_hA) &&
                 (PlrTradeGetState(m_hA) > TRADESTATE_ACCEPTED ||
                  PlrTradeGetState(m_hB) > TRADESTATE_ACCEPTED || InvModeHasPendingUpdates(m_ptGame, m_hA) ||
                  InvModeHasPendingUpdates(m_ptGame, m_hB));
                 ++i)
            {
                Win32AdvanceClock(40);
                Frames(1);
            }
        };
        fnCalm();
        fnNoteOffers();
        // Two draws in three take this path. The second accept either exchanges the offers or,
        // without room, rolls back and leaves the trade open for the cancel below.
        if (PlayerTradeIsActive(m_hA) && tRandom() % 3 != 0)
        {
            PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_ACCEPT, 0);
            PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_ACCEPT, 0);
        }
        fnCalm();
        if (PlayerTradeIsActive(m_hA))
        {
            PlayerTradeCommand(m_ptGame, m_hA, TRADECMD_CANCEL, 0);
        }
        EXPECT_FALSE(PlayerTradeIsActive(m_hA));
        Settle();
        for (HUNIT hPlayer : {m_hA, m_hB})
        {
            EXPECT_TRUE(Items(hPlayer, kMirrorPage).empty());
            EXPECT_TRUE(Items(hPlayer, kTradePage).empty());
        }
        // Holds for every outcome. It also allows the check below to look at A's gold alone, since
        // B's then follows from the sum.
        EXPECT_EQ(Gold(m_hA) + Gold(m_hB), nStartA + nStartB);
        const auto tNowA = Items(m_hA);
        const auto tNowB = Items(m_hB);
        // Nothing changed: the trade was cancelled or broken off, or both sides accepted with
        // nothing that makes a difference.
        if (tNowA == tStartA && tNowB == tStartB && Gold(m_hA) == nStartA)
        {
            continue;
        }
        // Exchanged: each gave its last offer and got the other's.
        ++nExchanged;
        auto tExpectA = tStartA;
        auto tExpectB = tStartB;
        for (const ItemKey& tKey : tOfferA)
        {
            // Erases by iterator, which takes out one item; erasing by key would remove all equal
            // ones. The key must be in the set, which holds because an offer comes from the items
            // the player started with.
            tExpectA.erase(tExpectA.find(tKey));
            tExpectB.insert(tKey);
        }
        for (const ItemKey& tKey : tOfferB)
        {
            tExpectB.erase(tExpectB.find(tKey));
            tExpectA.insert(tKey);
        }
        EXPECT_EQ(tNowA, tExpectA);
        EXPECT_EQ(tNowB, tExpectB);
        // With 1000 at the start, 300 offered and 200 received, A must end with 900.
        EXPECT_EQ(Gold(m_hA), nStartA - static_cast<int32_t>(dwGoldA) + static_cast<int32_t>(dwGoldB));
    }
    // Without this, a run in which each trade fell through would pass without testing the
    // exchange.
    EXPECT_GT(nExchanged, 0) << "the scripts reach the exchange";
}

} // namespace
