// Making items: a magic and a rare long sword from a creation record (made
// and freed each time), and a boss drop of six items on the ground around a
// monster (the items freed after each drop).
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/UnitGame.h"

namespace
{

// Items are made in batches of 64; freeing them is not timed.
void sCreate(benchmark::State& tState, int32_t nQuality)
{
    // One pause and resume is shared by 64 creations, which keeps the cost of stopping the clock
    // small beside the work measured.
    constexpr int kBatch = 64;
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1);
    SGAMEDATA* ptGame = tGame.Game();
    ptGame->dwExpansion = 1;
    uint32_t dwSeed = 1;
    HUNIT ahItems[kBatch] = {};
    for (auto _ : tState)
    {
        for (HUNIT& hItem : ahItems)
        {
            // Starts from a zeroed record for each item, so fields not set below are zero and
            // nothing carries over from the item before.
            SITEMCREATE tCreate{};
            tCreate.ptGame = ptGame;
            tCreate.nItemIndex = katest::ItemIndex("lsd");
            tCreate.nItemLevel = 40;
            tCreate.nQuality = nQuality;
            tCreate.wUnitFlags = 1;
            tCreate.wVersion = 100;
            tCreate.dwUnitSeed = dwSeed;
            // The unit seed above takes dwSeed before this increment and the item seed uses it
            // after. The first item gets 1 and 2 * 2654435761, which wraps to 1013904226 in 32
            // bits, so successive items roll from different seeds.
            tCreate.dwItemSeed = ++dwSeed * 2654435761u;
            hItem = ITEMSCreateItem(ptGame, &tCreate, 1);
        }
        tState.PauseTiming();
        for (const HUNIT hItem : ahItems)
        {
            SUnitFreeUnit(ptGame, hItem);
        }
        tState.ResumeTiming();
    }
    // Reports the rate per item, not per pass: ten passes count as 640 items.
    tState.SetItemsProcessed(tState.iterations() * kBatch);
}

void BM_CreateMagicItem(benchmark::State& tState)
{
    sCreate(tState, ITEMQUALITY_MAGIC);
}
BENCHMARK(BM_CreateMagicItem);

void BM_CreateRareItem(benchmark::State& tState)
{
    sCreate(tState, ITEMQUALITY_RARE);
}
BENCHMARK(BM_CreateRareItem);

void BM_BossDropSixItems(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 3);
    SGAMEDATA* ptGame = tGame.Game();
    ptGame->dwExpansion = 1;
    const HROOM hRoom = tGame.Rooms()[4];
    HUNIT hMonster =
        SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + 20, hRoom->tCoords.nY + 20, ptGame,
                       hRoom, SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
    const STREASURECLASSEX* ptLord = DataTablesGetTreasureClassByName("Lord Drops");
    HUNIT ahItems[6] = {};
    for (auto _ : tState)
    {
        int32_t nItems = 0;
        // The limit of 6 matches the size of ahItems, and nItems, set back to zero each pass,
        // tells how many entries to free. Unlike in sCreate, the freeing is timed.
        ITEMSDropTreasureClass(ptGame, hMonster, nullptr, ptLord, 0, 40, 1, ahItems, &nItems, 6);
        for (int32_t i = 0; i < nItems; ++i)
        {
            SUnitFreeUnit(ptGame, ahItems[i]);
        }
        // Clears the game's record of dropped uniques, so that one drop does not influence the
        // next.
        std::fill(std::begin(ptGame->dwUniqueDropped), std::end(ptGame->dwUniqueDropped), 0u);
    }
    // Counts whole drops, not the items in them.
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_BossDropSixItems);

} // namespace

BENCHMARK_MAIN();
