// Moving items: a cap from the ground to the cursor, into the grid, back to
// the cursor, onto the head and back to the cursor with its effects, then
// down again; and the re-evaluation of a player wearing ten items and
// carrying ten charms.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/COLLISN/Collision.h"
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

// Times a cap's trip from the ground through cursor, grid and head, and the re-evaluation of a
// fully equipped player. sPlayer and sMake prepare the units for both benchmarks. The round trip
// depends on its order, since each call takes the cap from where the one before left it, and the
// closing drop puts it where the next pass begins. The second benchmark makes its moves beforehand
// and times a single call over an unchanging set of items.
HUNIT sPlayer(SGAMEDATA* ptGame, HROOM hRoom)
{
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 4, hRoom->tCoords.nY + 4, ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 30, 0);
    StatsSetUnitStat(hPlayer, STAT_STRENGTH, 200, 0);
    StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 200, 0);
    return hPlayer;
}

// Each item gets 2 strength of its own, so that wearing or carrying it has a stat to bring to the
// player.
HUNIT sMake(SGAMEDATA* ptGame, HUNIT hOwner, const char* szCode)
{
    HUNIT hItem = ITEMSCreateItemForOwner(hOwner, katest::ItemIndex(szCode), ptGame, ITEM_MODE_ONCURSOR, 2, 1,
                                          1, 1, 1, 7, 8);
    StatsSetUnitStat(hItem, STAT_STRENGTH, 2, 0);
    return hItem;
}

void BM_GroundCursorGridBodyRoundTrip(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hPlayer = sPlayer(ptGame, hRoom);
    HUNIT hCap = sMake(ptGame, hPlayer, "cap");
    const uint32_t dwCap = UnitGetId(hCap);
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    SCOLLISIONPOINT tSpot{};
    const HROOM hDrop = ITEMSFindDropPosition(hRoom, &tPoint, &tSpot, 1);
    // The cap has to lie on the ground before the loop, because the first timed call picks it up
    // from there.
    ITEMSDropToFloor(ptGame, nullptr, hCap, hDrop, tSpot.nX, tSpot.nY);
    int32_t nCheat = 0;
    for (auto _ : tState)
    {
        ITEMSGroundToCursor(ptGame, hPlayer, dwCap, &nCheat);
        // The page is chosen while the cap is still on the cursor, ahead of the insertion that
        // places it in the grid.
        ITEMSSetInvPage(hCap, 0);
        ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, dwCap, 0, 0, 1, 1, nullptr);
        ITEMSGridToCursor(ptGame, hPlayer, dwCap, &nCheat, 1, 0, nullptr, 0);
        // Putting the cap on and taking it off again are both timed, so a pass covers its effects
        // being added as well as removed.
        ITEMSCursorToBody(ptGame, hPlayer, dwCap, INVBODYLOC_HEAD, 0, &nCheat);
        ITEMSBodyToCursor(ptGame, hPlayer, INVBODYLOC_HEAD, 0, &nCheat);
        InvModeClearItemFlags(ptGame, hPlayer);
        tState.PauseTiming();
        // Only this last step is outside the timing. It leaves the cap on the ground, which is
        // both what the check below asks for and where the next pass starts.
        ITEMSCursorToGround(ptGame, hPlayer, dwCap);
        if (UnitGetMode(hCap) != ITEM_MODE_ONGROUND)
        {
            tState.SkipWithError("the cap did not go round");
            break;
        }
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_GroundCursorGridBodyRoundTrip);

void BM_UpdateItemEffectsTenWornTenCharms(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    ptGame->dwExpansion = 1;
    HUNIT hPlayer = sPlayer(ptGame, tGame.Rooms()[0]);
    struct SWORN
    {
        const char* szCode;
        int32_t nLoc;
    };
    // Pairs each item code with its body location, one for each number from 1 to 10. The ring code
    // appears twice, for locations 6 and 7.
    const SWORN atWorn[] = {{"cap", 1}, {"amu", 2}, {"qui", 3}, {"hax", 4}, {"buc", 5},
                            {"rin", 6}, {"rin", 7}, {"vbl", 8}, {"lbt", 9}, {"lgl", 10}};
    int32_t nCheat = 0;
    int nWorn = 0;
    for (const SWORN& tWorn : atWorn)
    {
        HUNIT hItem = sMake(ptGame, hPlayer, tWorn.szCode);
        // The call below names the item only by its id and takes it from the cursor, so it must be
        // made the cursor item first.
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        nWorn += ITEMSCursorToBody(ptGame, hPlayer, UnitGetId(hItem), tWorn.nLoc, 1, &nCheat) ? 1 : 0;
    }
    int nCharms = 0;
    for (int i = 0; i < 10; ++i)
    {
        HUNIT hCharm = sMake(ptGame, hPlayer, "cm1");
        INVENTORYSetCursorItem(hPlayer->ptInventory, hCharm);
        ITEMSSetInvPage(hCharm, 0);
        nCharms += ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hCharm), 0, 0, 1,
                                            0, nullptr)
                       ? 1
                       : 0;
    }
    // A refused item would leave less to evaluate and make the time look better than it is, so the
    // benchmark ends here before any timing unless all twenty are in place.
    if (nWorn != 10 || nCharms != 10)
    {
        tState.SkipWithError("the player does not wear ten items and carry ten charms");
        return;
    }
    for (auto _ : tState)
    {
        // Nothing changes between passes, so each one evaluates the same ten worn items and ten
        // charms.
        ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
    }
}
BENCHMARK(BM_UpdateItemEffectsTenWornTenCharms);

} // namespace

BENCHMARK_MAIN();
