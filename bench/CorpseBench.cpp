// A player's death with a full body, a belt of potions and a cursor item
// (the corpse is made, every worn item copied onto it and the gold dropped
// as a pile), and the owner taking that corpse back.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/UnitGame.h"

namespace
{

// Times two halves of a player's death: making the corpse from a fully equipped player, and moving
// the items back from it. CorpseScene keeps one game and one player for the whole run, while the
// items and the corpse are renewed in each iteration. A round has a fixed order: Dress,
// NoteOriginals, Die, TakeBack in the second benchmark, then Clear. Handles to the items that the
// death takes off are held in m_vOriginals, because after the death the inventory can no longer be
// asked for them.
struct SWorn
{
    const char* szCode;
    int32_t nBodyLoc;
};
// Each location from 1 to 10 appears once, so no item is placed on top of another; the same code
// serves for 6 and 7.
constexpr SWorn sgcBody[] = {{"cap", 1}, {"amu", 2}, {"qui", 3}, {"hax", 4}, {"buc", 5},
                             {"rin", 6}, {"rin", 7}, {"lbl", 8}, {"lbt", 9}, {"lgl", 10}};
constexpr int32_t sgcBeltPotions = 8;

class CorpseScene
{
public:
    CorpseScene() : m_tGame(3, 1, 8, LEVEL_THORNFIELD)
    {
        m_ptGame = m_tGame.Game();
        const HROOM hRoom = m_tGame.Rooms()[1];
        m_hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 10, hRoom->tCoords.nY + 10, m_ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        StatsAllocUnitList(m_hPlayer, 0, nullptr, nullptr);
        m_hPlayer->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, m_hPlayer);
        // These stats and the level are set once for the run; the gold is the one stat that Dress
        // sets again each round.
        for (const int32_t nStat : {STAT_STRENGTH, STAT_DEXTERITY})
        {
            StatsSetUnitStat(m_hPlayer, nStat, 300, 0);
        }
        StatsSetUnitStat(m_hPlayer, STAT_LEVEL, 90, 0);
    }

    // Puts on a full body, fills the belt and holds an item.
    void Dress()
    {
        SINVENTORY* ptInventory = m_hPlayer->ptInventory;
        for (const SWorn& tWorn : sgcBody)
        {
            HUNIT hItem = Item(tWorn.szCode);
            INVENTORYPlaceItemAtBodyLocation(ptInventory, hItem, tWorn.nBodyLoc);
            // The inventory slot, the location stored on the item and the item's mode describe the
            // same fact, so they are set together.
            ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(tWorn.nBodyLoc));
            hItem->nMode = ITEM_MODE_INVBODY;
        }
        for (int32_t i = 0; i < sgcBeltPotions; ++i)
        {
            HUNIT hItem = Item("hp1");
            if (INVENTORYPlaceItemInBelt(ptInventory, hItem) != 0)
            {
                hItem->nMode = ITEM_MODE_BELT;
            }
            else
            {
                // A potion the belt refuses belongs to no inventory, so the sweep in Clear would
                // not find it; noting it here gets it freed.
                m_vOriginals.push_back(hItem);
            }
        }
        HUNIT hCursor = Item("hax");
        INVENTORYSetCursorItem(ptInventory, hCursor);
        hCursor->nMode = ITEM_MODE_ONCURSOR;
        // Set anew in each round, since the death drops the gold.
        StatsSetUnitStat(m_hPlayer, STAT_GOLD, 5000, 0);
    }
    HUNIT Die()
    {
        return PlayerModeCreateCorpse(m_ptGame, m_hPlayer, UnitGetPosX(m_hPlayer), UnitGetPosY(m_hPlayer),
                                      UnitGetRoom(m_hPlayer));
    }
    BOOL TakeBack(HUNIT hCorpse) { return ITEMSTakeCorpseItems(m_ptGame, m_hPlayer, hCorpse); }
    // Ends the frame: frees the originals the death left to it, the corpse,
    // the gold and everything the player holds.
    void Clear(HUNIT hCorpse)
    {
        // These handles are freed directly, as they are no longer reached through the inventory.
        // The list is then emptied so that the next round does not free them a second time.
        for (HUNIT hItem : m_vOriginals)
        {
            SUnitFreeUnit(m_ptGame, hItem);
        }
        m_vOriginals.clear();
        if (hCorpse != nullptr)
        {
            // The corpse has to leave the player's list while the unit still exists, because its
            // id is read from it.
            INVENTORYRemoveCorpse(m_hPlayer->ptInventory, UnitGetId(hCorpse), 1);
            SUnitFreeUnit(m_ptGame, hCorpse);
        }
        SINVENTORY* ptInventory = m_hPlayer->ptInventory;
        // The frame's update would send and clear the list of moved items.
        INVENTORYClearIdList(ptInventory);
        // Removing the first item before freeing it keeps the inventory from linking to a freed
        // unit and lets the loop reach its end.
        while (HUNIT hItem = INVENTORYGetFirstItem(ptInventory))
        {
            INVENTORYRemoveItem(ptInventory, hItem);
            SUnitFreeUnit(m_ptGame, hItem);
        }
        for (HROOM hRoom : m_tGame.Rooms())
        {
            for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr;)
            {
                // Read before the unit may be freed, since the link is stored in the unit itself.
                HUNIT hNext = hUnit->ptRoomNext;
                // Only items are freed here; the player stands in one of these rooms too and must
                // survive for the next round.
                if (UnitGetType(hUnit) == UNIT_ITEM)
                {
                    SUnitFreeUnit(m_ptGame, hUnit);
                }
                hUnit = hNext;
            }
        }
    }
    // The items a death takes off, kept for freeing.
    void NoteOriginals()
    {
        // Call this after Dress and before Die: it reads the slots while they are still filled.
        SINVENTORY* ptInventory = m_hPlayer->ptInventory;
        // The range is wider than the locations in sgcBody; an empty slot gives null and is
        // skipped.
        for (int32_t nLoc = 0; nLoc <= 12; ++nLoc)
        {
            if (HUNIT hItem = INVENTORYGetBodyItemByLocation(ptInventory, nLoc))
            {
                m_vOriginals.push_back(hItem);
            }
        }
        // Pushed without a null test, which relies on Dress having put an item on the cursor.
        m_vOriginals.push_back(INVENTORYGetCursorItem(ptInventory));
    }

private:
    HUNIT Item(const char* szCode)
    {
        // Zeroed first, so that fields not set below hold zero and not stack garbage.
        SITEMCREATE tCreate{};
        tCreate.ptGame = m_ptGame;
        tCreate.nItemIndex = katest::ItemIndex(szCode);
        tCreate.nItemLevel = 10;
        tCreate.wUnitFlags = 1;
        return ITEMSCreateItem(m_ptGame, &tCreate, 0);
    }

    // Declared before the pointers taken from it, so it is built first and destroyed last.
    katest::UnitGame m_tGame;
    SGAMEDATA* m_ptGame = nullptr;
    HUNIT m_hPlayer = nullptr;
    std::vector<HUNIT> m_vOriginals;
};

void BM_DeathWithFullBody(benchmark::State& tState)
{
    // Built before the scene and so destroyed after it; the tables outlast the game that uses
    // them.
    const katest::BundledTables tTables;
    CorpseScene tScene;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        tScene.Dress();
        tScene.NoteOriginals();
        tState.ResumeTiming();
        // The only call inside the timing; dressing, noting and clearing run while the clock is
        // paused.
        HUNIT hCorpse = tScene.Die();
        benchmark::DoNotOptimize(hCorpse);
        tState.PauseTiming();
        tScene.Clear(hCorpse);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_DeathWithFullBody);

void BM_TakingTheCorpseBack(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    CorpseScene tScene;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        tScene.Dress();
        tScene.NoteOriginals();
        // The death is setup here, so it happens before the clock resumes and only the return of
        // the items is measured.
        HUNIT hCorpse = tScene.Die();
        tState.ResumeTiming();
        benchmark::DoNotOptimize(tScene.TakeBack(hCorpse));
        tState.PauseTiming();
        tScene.Clear(hCorpse);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_TakingTheCorpseBack);

} // namespace
BENCHMARK_MAIN();
