// Town stores: opening a store that fills from a 30-entry template, one
// purchase of an unlimited item, and building one player's gamble offers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Npcs.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/Npc.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace
{

// Runs the town store code against a small town built anew for each benchmark. Town prepares the
// table rows, the proxies, two NPCs and a player, and fills the smith's template from these codes.
// A benchmark first calls Deal to make the player interact with one NPC, then times
// NpcProcessTalkAction or NpcBuyItem. With the clock paused it undoes the result, so that every
// iteration does the same work again.
constexpr std::array<const char*, 30> sgcCodes = {
    "cap ", "skp ", "qui ", "lea ", "buc ", "sml ", "lgl ", "hgl ", "lbt ", "hbt ",
    "lbl ", "vbl ", "hax ", "axe ", "clb ", "scm ", "ssd ", "dgr ", "tkf ", "jav ",
    "spr ", "vou ", "sst ", "wnd ", "scp ", "sbw ", "lbw ", "lxb ", "gcv ", "skc "};

// Packs four characters with the first in the lowest byte: "hp1 " becomes 0x20317068. The trailing
// space counts, as without it the top byte would be 0 and the code would differ. The casts to
// uint8_t prevent sign extension where char is signed.
uint32_t sCode(const char* szCode)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(szCode[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(szCode[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(szCode[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(szCode[3])) << 24;
}

// Two town NPCs with stores, and a level-10 player dealing with them.
class Town
{
public:
    // Edits the rows first, then rebuilds the proxy table, then places the units, and only then
    // fills the smith's entry, because rebuilding the table replaces its entries.
    Town() : m_tGame(1, 1, 16)
    {
        for (int32_t nClass : {MONSTER_TOWN_SMITH, MONSTER_TRINKET_SELLER})
        {
            auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(nClass));
            // The holder is made before the row's first edit, so it sees the row in its unedited
            // state.
            m_vMonRows.push_back(std::make_unique<katest::ScopedRow<SMONSTERSTATS>>(ptRow));
            ptRow->dwFlags |= 1u << MONSTATSFLAG_NPC | 1u << MONSTATSFLAG_ENABLED |
                              1u << MONSTATSFLAG_INTERACT | 1u << MONSTATSFLAG_INVENTORY;
        }
        for (int32_t nRow : {0, 1})
        {
            auto* ptRow = const_cast<SNPCSTATS*>(DataTablesFindNpcStats(nRow));
            m_vNpcRows.push_back(std::make_unique<katest::ScopedRow<SNPCSTATS>>(ptRow));
            ptRow->nNpc = nRow == 0 ? MONSTER_TOWN_SMITH : MONSTER_TRINKET_SELLER;
        }
        m_ptGame = m_tGame.Game();
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
        const HROOM hRoom = m_tGame.Rooms()[0];
        m_hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 4, hRoom->tCoords.nY + 4, m_ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        StatsSetUnitStat(m_hPlayer, STAT_LEVEL, 10, 0);
        m_hSmith = sNpc(hRoom, MONSTER_TOWN_SMITH, 8);
        m_hGambler = sNpc(hRoom, MONSTER_TRINKET_SELLER, 12);
        SNPCPROXY* ptEntry = ProxyFindEntry(m_ptGame, MONSTER_TOWN_SMITH, nullptr);
        ptEntry->nTemplateItems = static_cast<int32_t>(sgcCodes.size());
        ptEntry->ptTemplateItems = static_cast<SNPCTEMPLATEITEM*>(
            SrvAllocGameMemory(m_ptGame, sizeof(SNPCTEMPLATEITEM) * sgcCodes.size(), __LINE__));
        for (size_t i = 0; i < sgcCodes.size(); ++i)
        {
            ptEntry->ptTemplateItems[i] = {{1, 2, 0, 1}, sCode(sgcCodes[i]), 1};
        }
        // The single entry of this second list is the potion that BM_BuyOneUnlimitedItem looks
        // for.
        ptEntry->nTemplateCodes = 1;
        ptEntry->pdwTemplateCodes =
            static_cast<uint32_t*>(SrvAllocGameMemory(m_ptGame, sizeof(uint32_t), __LINE__));
        ptEntry->pdwTemplateCodes[0] = sCode("hp1 ");
    }
    ~Town()
    {
        // The stores are the proxies': the NPC units let go of them first.
        m_hSmith->ptInventory = nullptr;
        m_hGambler->ptInventory = nullptr;
        // Runs in the destructor's body, while m_tGame and the edited rows still exist.
        ProxyTableFree(m_ptGame);
    }

    // Ends any earlier interaction before starting the new one, so the player deals with one NPC
    // at a time. Each benchmark calls it before its first talk action.
    void Deal(HUNIT hNpc)
    {
        SUnitClearInteract(m_hPlayer);
        SUnitSetInteract(m_hPlayer, UNIT_MONSTER, UnitGetId(hNpc));
    }
    SNPCPROXY* Entry(int32_t nClass) { return ProxyFindEntry(m_ptGame, nClass, nullptr); }

    SGAMEDATA* m_ptGame = nullptr;
    HUNIT m_hPlayer = nullptr;
    HUNIT m_hSmith = nullptr;
    HUNIT m_hGambler = nullptr;

private:
    // The offset applies to both axes. With the player at (4, 4), the smith at (8, 8) and the
    // gambler at (12, 12), the three start on different subtiles.
    HUNIT sNpc(HROOM hRoom, int32_t nClass, int32_t nOffset)
    {
        return SUnitAllocUnit(UNIT_MONSTER, nClass, hRoom->tCoords.nX + nOffset, hRoom->tCoords.nY + nOffset,
                              m_ptGame, hRoom, SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
    }

    std::vector<std::unique_ptr<katest::ScopedRow<SMONSTERSTATS>>> m_vMonRows;
    std::vector<std::unique_ptr<katest::ScopedRow<SNPCSTATS>>> m_vNpcRows;
    // Members are destroyed in reverse order, so declaring the game last makes it go before the
    // row holders above.
    katest::UnitGame m_tGame;
};

void BM_OpenStoreFillsFromThirtyEntries(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    Town tTown;
    tTown.Deal(tTown.m_hSmith);
    int64_t nItems = 0;
    for (auto _ : tState)
    {
        NpcProcessTalkAction(tTown.m_ptGame, tTown.m_hPlayer, 1, UnitGetId(tTown.m_hSmith), 0);
        tState.PauseTiming();
        // The count has to be read before the reset, which clears the store so that the next talk
        // action fills it again.
        nItems += INVENTORYGetItemCount(tTown.Entry(MONSTER_TOWN_SMITH)->ptStore);
        ProxyResetStore(tTown.m_ptGame, tTown.Entry(MONSTER_TOWN_SMITH), tTown.m_hSmith);
        tState.ResumeTiming();
    }
    // kAvgIterations divides the total by the iterations: 310 items over 10 iterations would show
    // as 31.
    tState.counters["items"] =
        benchmark::Counter(static_cast<double>(nItems), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenStoreFillsFromThirtyEntries);

void BM_BuyOneUnlimitedItem(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    Town tTown;
    tTown.Deal(tTown.m_hSmith);
    // The store is filled once, outside the timing, as the loop measures only purchases from it.
    NpcProcessTalkAction(tTown.m_ptGame, tTown.m_hPlayer, 1, UnitGetId(tTown.m_hSmith), 0);
    HUNIT hPotion = nullptr;
    for (HUNIT hItem = INVENTORYGetFirstItem(tTown.Entry(MONSTER_TOWN_SMITH)->ptStore); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        // Keeps the previous match when the code differs, so after the full walk hPotion is the
        // last matching item, or null if there was none.
        hPotion = ITEMSGetCode(hItem) == sCode("hp1 ") ? hItem : hPotion;
    }
    if (hPotion == nullptr)
    {
        tState.SkipWithError("no unlimited potion in the store");
        return;
    }
    // The same identifier is used for every purchase, which works because an unlimited item stays
    // in the store after it is sold.
    const uint32_t dwPotion = UnitGetId(hPotion);
    for (auto _ : tState)
    {
        // Sets the gold back to 10000 each time, so earlier purchases cannot leave the player
        // short. This small cost is part of the measured time.
        StatsSetUnitStat(tTown.m_hPlayer, STAT_GOLD, 10000, 0);
        // Any result other than 0 counts as a refusal and ends the run with an error instead of
        // timing failed purchases.
        if (NpcBuyItem(tTown.m_ptGame, tTown.m_hPlayer, UnitGetId(tTown.m_hSmith), dwPotion, 0, 0, 0, 0) != 0)
        {
            tState.SkipWithError("the purchase was refused");
            break;
        }
        tState.PauseTiming();
        // Asks for the first item again after each removal, because a freed item cannot lead to
        // the next one. This also keeps the inventory from filling up over many iterations.
        for (HUNIT hItem = INVENTORYGetFirstItem(tTown.m_hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetFirstItem(tTown.m_hPlayer->ptInventory))
        {
            ITEMSRemoveAndFree(tTown.m_ptGame, tTown.m_hPlayer, hItem, 0);
        }
        // A frame sends the changes and clears these lists.
        INVENTORYClearIdList(tTown.m_hPlayer->ptInventory);
        INVENTORYClearIdList(tTown.Entry(MONSTER_TOWN_SMITH)->ptStore);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_BuyOneUnlimitedItem);

void BM_BuildOneGambleList(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    Town tTown;
    tTown.Deal(tTown.m_hGambler);
    for (auto _ : tState)
    {
        // Talk action 2 asks for gamble offers, where the other benchmarks pass 1 to open the
        // store.
        NpcProcessTalkAction(tTown.m_ptGame, tTown.m_hPlayer, 2, UnitGetId(tTown.m_hGambler), 0);
        tState.PauseTiming();
        // The offers belong to this player, so they are looked up by player and NPC together. A
        // null result means the timed call built nothing, and the run stops.
        if (ProxyGetPlayerStore(tTown.m_ptGame, tTown.m_hPlayer, tTown.m_hGambler) == nullptr)
        {
            tState.SkipWithError("no gamble offers were built");
            break;
        }
        // Frees this player's offers so that the next iteration has to build them anew.
        ProxyFreeNpcItems(tTown.m_ptGame, tTown.m_hGambler, tTown.m_hPlayer);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_BuildOneGambleList);

} // namespace

BENCHMARK_MAIN();
