// One cube transmutation over the bundled recipes: a weapon and a cut red
// gem on the cube page are repaired into a new copy of the weapon (the sixth
// recipe, so the rows before it are tested and refused first); and a cube
// whose item matches no recipe.
#include <benchmark/benchmark.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/UnitGame.h"

namespace
{

constexpr uint8_t kPageCube = 3;

HUNIT sPlayer(SGAMEDATA* ptGame, HROOM hRoom)
{
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 4, hRoom->tCoords.nY + 4, ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 30, 0);
    return hPlayer;
}

bool sIntoCube(SGAMEDATA* ptGame, HUNIT hPlayer, const char* szCode)
{
    HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), ptGame, ITEM_MODE_ONCURSOR, 2,
                                          1, 1, 1, 1, 7, 8);
    INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    ITEMSSetInvPage(hItem, kPageCube);
    return ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 0,
                                    nullptr) != 0;
}

void BM_CubeTransmuteRepair(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hPlayer = sPlayer(ptGame, tGame.Rooms()[0]);
    if (!sIntoCube(ptGame, hPlayer, "hax"))
    {
        tState.SkipWithError("no cube page");
        return;
    }
    for (auto _ : tState)
    {
        // The weapon made last time stays; a new cut red gem joins it. The frame's
        // update would have cleared the changed items meanwhile.
        tState.PauseTiming();
        InvModeClearItemFlags(ptGame, hPlayer);
        sIntoCube(ptGame, hPlayer, "gsr");
        tState.ResumeTiming();
        if (PlayerTradeTransmute(ptGame, hPlayer) == nullptr)
        {
            tState.SkipWithError("the recipe did not run");
            break;
        }
    }
}
BENCHMARK(BM_CubeTransmuteRepair);

void BM_CubeNoRecipeMatches(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hPlayer = sPlayer(ptGame, tGame.Rooms()[0]);
    sIntoCube(ptGame, hPlayer, "cap");
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(PlayerTradeTransmute(ptGame, hPlayer));
    }
}
BENCHMARK(BM_CubeNoRecipeMatches);

} // namespace

BENCHMARK_MAIN();
