// Opening a trade between two players of 60 items each (the two item-list
// copies), and a full trade: open, one offer each, both accept, exchange.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/PLAYER/PlrTradeInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/UnitGame.h"

namespace
{

// Times the trade commands between two players who stand in one room with equal loads of items.
// TradeWorld builds the game and both players once per benchmark function, and the loops then
// drive PlayerTradeCommand on the same pair. State therefore carries over from one iteration to
// the next: a trade is asked for, opened, and cancelled or accepted, and Calm has to settle both
// players before the next request. The copy benchmark skips the trade and only writes one player's
// item list into a buffer.
constexpr int32_t kItemsEach = 60;

class TradeWorld
{
public:
    TradeWorld() : m_tGame(3, 1)
    {
        // The handles are filled here in the body because m_tGame is declared last and so is
        // constructed after their null initializers have run.
        m_ptGame = m_tGame.Game();
        m_hA = Trader(1, 2);
        m_hB = Trader(2, 12);
    }

    // Both players asked and asking, as a request leaves them.
    void Ask()
    {
        SUnitSetInteract(m_hA, UNIT_PLAYER, UnitGetId(m_hB));
        SUnitSetInteract(m_hB, UNIT_PLAYER, UnitGetId(m_hA));
        // The roles matter: A asks and B is asked, so it is B who sends the accepting command in
        // the benchmarks.
        PlrTradeSetState(m_hA, TRADESTATE_ASKING);
        PlrTradeSetState(m_hB, TRADESTATE_ASKED);
    }
    void Open()
    {
        Ask();
        PlayerTradeCommand(m_ptGame, m_hB, TRADECMD_ACCEPT_REQUEST, 0);
    }
    // The player's first main-page item onto its trade page.
    void Offer(HUNIT hPlayer)
    {
        // Without an item on page 0 the loop ends and nothing is offered, with no sign to the
        // caller.
        for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            if (ITEMSGetInvPage(hItem) == 0)
            {
                int32_t nCheat = 0;
                ITEMSGridToCursor(m_ptGame, hPlayer, UnitGetId(hItem), &nCheat, 1, 0, nullptr, 0);
                ITEMSSetInvPage(hItem, 2);
                ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 1,
                                         nullptr);
                // Leaves at once, so the walk never steps on from an item that has just been
                // moved.
                return;
            }
        }
    }
    // Lets the item updates go out and both trade states run out.
    void Calm()
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
            InvModeClearItemFlags(m_ptGame, m_hA);
            InvModeClearItemFlags(m_ptGame, m_hB);
        }
        for (HUNIT hPlayer : {m_hA, m_hB})
        {
            // Zeroed after the four frames, so a time set while they ran is cleared as well.
            UnitGetPlayerInfo(hPlayer)->dwTradeTime = 0;
        }
    }

    SGAMEDATA* m_ptGame = nullptr;
    HUNIT m_hA = nullptr;
    HUNIT m_hB = nullptr;

private:
    HUNIT Trader(uint32_t dwClientId, int32_t nOffset)
    {
        const HROOM hRoom = m_tGame.Rooms()[0];
        HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + nOffset, hRoom->tCoords.nY + 4,
                                       m_ptGame, hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        // The level set below needs a stat list, so one is made if the unit came without it.
        if (hPlayer->ptStatList == nullptr)
        {
            StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
        }
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 10, 0);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, dwClientId, 0, "Bencher", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        SUnitSetClient(hPlayer, ptClient);
        // Small items in the pack, the cube and the stash.
        for (int32_t i = 0; i < kItemsEach; ++i)
        {
            // The value 1 + i % 50 runs from 1 to 50 and starts over: i = 49 gives 50, i = 50
            // gives 1, i = 59 gives 10. Nothing here depends on the client id, so both players get
            // the same series.
            HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex("rin"), m_ptGame,
                                                  ITEM_MODE_ONCURSOR, 2, 1, 1, 1 + i % 50, 1,
                                                  static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i + 9));
            INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
            UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
            // Of 60 items, 0 to 29 go to page 0, 30 to 41 to page 3 and 42 to 59 to page 4, which
            // makes 30, 12 and 18. Offer draws on page 0 only. A larger kItemsEach would add to
            // page 4 alone.
            ITEMSSetInvPage(hItem, static_cast<uint8_t>(i < 30 ? 0 : i < 42 ? 3 : 4));
            ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 0,
                                     nullptr);
        }
        return hPlayer;
    }

    katest::UnitGame m_tGame;
};

void BM_TradeOpen(benchmark::State& tState)
{
    // Declared before the world, so the tables are there while its items are created and outlive
    // it.
    const katest::BundledTables tTables;
    TradeWorld tWorld;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        tWorld.Ask();
        tState.ResumeTiming();
        PlayerTradeCommand(tWorld.m_ptGame, tWorld.m_hB, TRADECMD_ACCEPT_REQUEST, 0);
        tState.PauseTiming();
        // Cancelling undoes the opening off the clock, so the next Ask starts from a closed trade.
        PlayerTradeCommand(tWorld.m_ptGame, tWorld.m_hA, TRADECMD_CANCEL, 0);
        tWorld.Calm();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_TradeOpen);

// One of the two copies an opening trade takes.
void BM_TradeItemListCopy(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    TradeWorld tWorld;
    // Allocated once outside the loop, so only the writing is timed.
    std::vector<uint8_t> vCopy(TRADE_COPY_SIZE);
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(
            PLAYERSAVEWriteItemList(tWorld.m_ptGame, tWorld.m_hA, vCopy.data(), TRADE_COPY_SIZE, 0, 0));
    }
}
BENCHMARK(BM_TradeItemListCopy);

void BM_TradeFullExchange(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    TradeWorld tWorld;
    for (auto _ : tState)
    {
        // Unlike in BM_TradeOpen, the Ask inside Open is timed here, and so is the item search in
        // each Offer.
        tWorld.Open();
        tWorld.Offer(tWorld.m_hA);
        tWorld.Offer(tWorld.m_hB);
        tState.PauseTiming();
        tWorld.Calm();
        tState.ResumeTiming();
        PlayerTradeCommand(tWorld.m_ptGame, tWorld.m_hA, TRADECMD_ACCEPT, 0);
        PlayerTradeCommand(tWorld.m_ptGame, tWorld.m_hB, TRADECMD_ACCEPT, 0);
        tState.PauseTiming();
        tWorld.Calm();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_TradeFullExchange);

} // namespace

BENCHMARK_MAIN();
