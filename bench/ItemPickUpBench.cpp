// Picking up from the ground into an inventory holding 40 items (a key that
// joins a key stack, a potion that goes into the belt, a gem that goes into
// the grid), and the exchange of the two weapon sets.
#include <benchmark/benchmark.h>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/PacketReader.h"
#include "support/UnitGame.h"

namespace
{

// A player of level 30 with a client, a belt, 36 items in the main page (a
// key stack among them) and 4 in the belt's first row.
struct SPickUpWorld
{
    // The order of the members matters: the tables and the game come first because the
    // initialisers of ptGame and hRoom read tGame, and in reverse order they are destroyed last.
    katest::BundledTables tTables;
    katest::UnitGame tGame{1, 1, 16};
    SGAMEDATA* ptGame = tGame.Game();
    HROOM hRoom = tGame.Rooms()[0];
    HUNIT hPlayer = nullptr;
    SCLIENT* ptClient = nullptr;
    HUNIT hKeys = nullptr;

    SPickUpWorld()
    {
        hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 4, hRoom->tCoords.nY + 4, ptGame, hRoom,
                                 SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 30, 0);
        StatsSetUnitStat(hPlayer, STAT_STRENGTH, 200, 0);
        StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 200, 0);
        ptClient = ClientAddToGame(ptGame, 1, 0, "Bencher", "", 0, 0);
        // Client and player are linked in both directions: the client is given its unit here, and
        // the unit its client two lines below.
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        int32_t nWorn = 0;
        // OnCursor runs while the arguments are evaluated, so the belt is already the cursor item
        // when the call starts. It is worn before the potions are added, since the potion
        // benchmark needs room beyond the first row.
        ITEMSCursorToBody(ptGame, hPlayer, UnitGetId(OnCursor("vbl")), INVBODYLOC_BELT, 1, &nWorn);
        hKeys = Stored("key");
        // Rings fall on even i and amulets on odd, giving 18 and 17, which with the key stack
        // makes the 36 items of the main page.
        for (int i = 0; i < 35; ++i)
        {
            Stored(i % 2 == 0 ? "rin" : "amu");
        }
        // Together with the mp1 after the loop these make up the four potions of the first row, so
        // that an hp1 picked up later finds its kind there.
        for (int i = 0; i < 3; ++i)
        {
            int32_t nCheat = 0;
            ITEMSCursorToBelt(ptGame, hPlayer, UnitGetId(OnCursor("hp1")), 0, 1, &nCheat);
        }
        int32_t nCheat = 0;
        ITEMSCursorToBelt(ptGame, hPlayer, UnitGetId(OnCursor("mp1")), 0, 1, &nCheat);
    }
    // Runs while the game member still exists. The queue is emptied first, because ptClient must
    // not be used after the client has been removed.
    ~SPickUpWorld()
    {
        katest::TakeQueuedCommands(ptClient);
        ClientRemoveFromGame(ptGame, ClientGetId(ptClient), 0);
    }

    // Gives the item the cursor mode but does not make it the player's cursor item. OnCursor adds
    // that step, while OnGround drops the new item directly.
    HUNIT Make(const char* szCode)
    {
        return ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), ptGame, ITEM_MODE_ONCURSOR, 2, 1,
                                       1, 1, 1, 7, 8);
    }
    HUNIT OnCursor(const char* szCode)
    {
        HUNIT hItem = Make(szCode);
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
        return hItem;
    }
    // Returns the handle so that the constructor can keep the key stack, whose quantity the key
    // benchmark sets and reads.
    HUNIT Stored(const char* szCode)
    {
        HUNIT hItem = OnCursor(szCode);
        ITEMSSetInvPage(hItem, 0);
        ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 0, nullptr);
        return hItem;
    }
    // Searches outward from the player's position and drops the item in the room and at the spot
    // that the search gives back.
    HUNIT OnGround(const char* szCode)
    {
        HUNIT hItem = Make(szCode);
        const SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
        SCOLLISIONPOINT tSpot{};
        const HROOM hDrop = ITEMSFindDropPosition(hRoom, &tPoint, &tSpot, 1);
        ITEMSDropToFloor(ptGame, nullptr, hItem, hDrop, tSpot.nX, tSpot.nY);
        return hItem;
    }
};

void BM_PickUpKeyOntoAStack(benchmark::State& tState)
{
    SPickUpWorld tWorld;
    int32_t nCheat = 0;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        // Puts the stack back to one key on each pass. It therefore never fills up, and a count of
        // exactly 2 afterwards shows that the new key joined it.
        StatsSetUnitStat(tWorld.hKeys, STAT_QUANTITY, 1, 0);
        // A new key is laid down each pass, since the one before went into the stack.
        const uint32_t dwKey = UnitGetId(tWorld.OnGround("key"));
        tState.ResumeTiming();
        ITEMSGroundToInventory(tWorld.ptGame, tWorld.hPlayer, dwKey, &nCheat);
        tState.PauseTiming();
        if (StatsGetUnitStat(tWorld.hKeys, STAT_QUANTITY, 0) != 2)
        {
            tState.SkipWithError("the key did not join the stack");
            break;
        }
        InvModeClearItemFlags(tWorld.ptGame, tWorld.hPlayer);
        // Takes out what the pick-up queued for the client, so that the queue does not grow with
        // the number of passes.
        katest::TakeQueuedCommands(tWorld.ptClient);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_PickUpKeyOntoAStack);

// The item is picked up, then put back on the ground outside the timing.
void sPickUpAndReturn(benchmark::State& tState, const char* szCode, int32_t nMode)
{
    SPickUpWorld tWorld;
    // One unit serves all passes, so its id can be read once before the loop.
    HUNIT hItem = tWorld.OnGround(szCode);
    const uint32_t dwItem = UnitGetId(hItem);
    int32_t nCheat = 0;
    for (auto _ : tState)
    {
        ITEMSGroundToInventory(tWorld.ptGame, tWorld.hPlayer, dwItem, &nCheat);
        tState.PauseTiming();
        if (UnitGetMode(hItem) != nMode)
        {
            tState.SkipWithError("the item did not go where it should");
            break;
        }
        // The expected mode also picks the way back, because belt and grid have separate calls for
        // moving an item to the cursor. Both branches leave it there for the drop to the ground.
        if (nMode == ITEM_MODE_BELT)
        {
            ITEMSBeltToCursor(tWorld.ptGame, tWorld.hPlayer, dwItem, &nCheat);
        }
        else
        {
            ITEMSGridToCursor(tWorld.ptGame, tWorld.hPlayer, dwItem, &nCheat, 1, 0, nullptr, 0);
        }
        ITEMSCursorToGround(tWorld.ptGame, tWorld.hPlayer, dwItem);
        InvModeClearItemFlags(tWorld.ptGame, tWorld.hPlayer);
        katest::TakeQueuedCommands(tWorld.ptClient);
        tState.ResumeTiming();
    }
}

void BM_PickUpGemIntoTheGrid(benchmark::State& tState)
{
    sPickUpAndReturn(tState, "gcv", ITEM_MODE_STORED);
}
BENCHMARK(BM_PickUpGemIntoTheGrid);

void BM_PickUpPotionIntoTheBelt(benchmark::State& tState)
{
    SPickUpWorld tWorld;
    int32_t nCheat = 0;
    // The belt's first row is full; the picked potion goes below its kind.
    for (auto _ : tState)
    {
        tState.PauseTiming();
        HUNIT hPotion = tWorld.OnGround("hp1");
        const uint32_t dwPotion = UnitGetId(hPotion);
        tState.ResumeTiming();
        ITEMSGroundToInventory(tWorld.ptGame, tWorld.hPlayer, dwPotion, &nCheat);
        tState.PauseTiming();
        // The mode is read before the clean-up, which moves the potion out of the belt and
        // destroys it; hPotion must not be read after that. The result is tested last, so the
        // potion is removed even when the check fails.
        const bool bBelted = UnitGetMode(hPotion) == ITEM_MODE_BELT;
        ITEMSBeltToCursor(tWorld.ptGame, tWorld.hPlayer, dwPotion, &nCheat);
        ITEMSDestroyCursorItem(tWorld.ptGame, tWorld.hPlayer, hPotion);
        InvModeClearItemFlags(tWorld.ptGame, tWorld.hPlayer);
        katest::TakeQueuedCommands(tWorld.ptClient);
        if (!bBelted)
        {
            tState.SkipWithError("the potion did not go into the belt");
            break;
        }
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_PickUpPotionIntoTheBelt);

void BM_WeaponSetSwap(benchmark::State& tState)
{
    SPickUpWorld tWorld;
    int32_t nCheat = 0;
    // Locations 4 and 5 and location 11 are filled, so the exchange has items to move on both
    // sides.
    for (const auto& [szCode, nLoc] : {std::pair{"ssd", 4}, std::pair{"buc", 5}, std::pair{"hax", 11}})
    {
        HUNIT hItem = tWorld.OnCursor(szCode);
        ITEMSCursorToBody(tWorld.ptGame, tWorld.hPlayer, UnitGetId(hItem), nLoc, 1, &nCheat);
    }
    int nSwaps = 0;
    for (auto _ : tState)
    {
        if (!ITEMSSwapWeaponSet(tWorld.ptGame, tWorld.hPlayer, &nCheat))
        {
            tState.SkipWithError("the sets were not exchanged");
            break;
        }
        // Cleans up only after every 64 swaps, since stopping the clock each time would weigh
        // heavily on so short a call. The flags and queued commands of at most 64 swaps pile up,
        // and as 64 is even, the sets are back in their starting places.
        if (++nSwaps == 64)
        {
            tState.PauseTiming();
            InvModeClearItemFlags(tWorld.ptGame, tWorld.hPlayer);
            katest::TakeQueuedCommands(tWorld.ptClient);
            nSwaps = 0;
            tState.ResumeTiming();
        }
    }
}
BENCHMARK(BM_WeaponSetSwap);

} // namespace

BENCHMARK_MAIN();
