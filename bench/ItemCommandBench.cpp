// Item commands of a player carrying 40 items: a ground pick-up into the
// inventory (stack search, belt, grid placement), a potion moved from the
// grid to the belt and drunk from there (commands 99 and 38), and a tome
// read from the grid (command 32).
#include <benchmark/benchmark.h>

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
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/UnitGame.h"

namespace
{

// Times three things a loaded player does: picking up a gem, moving a potion to the belt and
// drinking it, and reading a tome. SCARRIER builds that player once per benchmark, with sMake
// creating each item and sStore passing it over the cursor into page 0 of the grid. The loops then
// undo or remake what their commands used up, so that the next pass starts from a like state.
// Mode, unit lookup or quantity shows whether the commands took effect, and a failure marks the
// run as skipped with an error.
HUNIT sMake(SGAMEDATA* ptGame, HUNIT hOwner, const char* szCode)
{
    return ITEMSCreateItemForOwner(hOwner, katest::ItemIndex(szCode), ptGame, ITEM_MODE_ONCURSOR, 2, 1, 1, 1,
                                   1, 7, 8);
}

// Passes the item through the cursor, because the insertion is given only the unit id and not the
// handle. The cursor slot, the cursor mode and the page are therefore set first, and the result
// tells whether the grid took the item.
bool sStore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    ITEMSSetInvPage(hItem, 0);
    return ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 0,
                                    nullptr) != 0;
}

// A player carrying 37 small items, a tome, and a free cell or two.
struct SCARRIER
{
    // Declared first, so it is constructed before the other members and destroyed after them. The
    // handles below point into this game and must not be used once the carrier is gone.
    katest::UnitGame tGame{1, 1, 16};
    SGAMEDATA* ptGame = nullptr;
    HUNIT hPlayer = nullptr;
    HUNIT hTome = nullptr;
    // Counts only the insertions that succeeded, so it is at most 38: 37 from the loop and one for
    // the tome.
    int nItems = 0;

    SCARRIER()
    {
        ptGame = tGame.Game();
        const HROOM hRoom = tGame.Rooms()[0];
        hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 4, hRoom->tCoords.nY + 4, ptGame, hRoom,
                                 SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 30, 0);
        const char* const aszCodes[] = {"gcv", "gcw", "gcr", "gcb", "gcy", "gcg", "rin", "amu"};
        // The eight codes are taken in turn. With 37 items, i runs to 36 and 36 % 8 is 4, so the
        // first five codes are made five times and the last three four times.
        for (int i = 0; i < 37; ++i)
        {
            nItems += sStore(ptGame, hPlayer, sMake(ptGame, hPlayer, aszCodes[i % 8])) ? 1 : 0;
        }
        hTome = sMake(ptGame, hPlayer, "tbk");
        // BM_ReadTomeFromGrid compares the quantity with this 20 after its loop, so the two
        // numbers must be changed together.
        StatsSetUnitStat(hTome, STAT_QUANTITY, 20, 0);
        nItems += sStore(ptGame, hPlayer, hTome) ? 1 : 0;
    }
    // The search starts at the player's own position and yields both a room and a spot. The drop
    // uses that pair together, since the room found need not be the player's.
    HUNIT OnGround(const char* szCode) const
    {
        HUNIT hItem = sMake(ptGame, hPlayer, szCode);
        const SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
        SCOLLISIONPOINT tSpot{};
        const HROOM hDrop = ITEMSFindDropPosition(UnitGetRoom(hPlayer), &tPoint, &tSpot, 1);
        ITEMSDropToFloor(ptGame, nullptr, hItem, hDrop, tSpot.nX, tSpot.nY);
        return hItem;
    }
};

void BM_GroundPickUpFortyItems(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    SCARRIER tCarrier;
    HUNIT hGem = tCarrier.OnGround("gsv");
    const uint32_t dwGem = UnitGetId(hGem);
    int32_t nCheat = 0;
    for (auto _ : tState)
    {
        ITEMSGroundToInventory(tCarrier.ptGame, tCarrier.hPlayer, dwGem, &nCheat);
        tState.PauseTiming();
        // The check and the way back are not timed. SkipWithError does not leave the loop by
        // itself, so the break is needed.
        if (UnitGetMode(hGem) != ITEM_MODE_STORED)
        {
            tState.SkipWithError("the gem was not picked up");
            break;
        }
        // Takes the gem back by way of the cursor to the ground, since the next pass picks up the
        // same unit by the same id.
        ITEMSGridToCursor(tCarrier.ptGame, tCarrier.hPlayer, dwGem, &nCheat, 1, 0, nullptr, 0);
        ITEMSCursorToGround(tCarrier.ptGame, tCarrier.hPlayer, dwGem);
        InvModeClearItemFlags(tCarrier.ptGame, tCarrier.hPlayer);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_GroundPickUpFortyItems);

void BM_GridToBeltAndDrinkFortyItems(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    SCARRIER tCarrier;
    const uint8_t abUse[13] = {38};
    for (auto _ : tState)
    {
        // Making and storing the potion is kept out of the timing; a new one is needed each pass
        // because the last was drunk.
        tState.PauseTiming();
        HUNIT hPotion = sMake(tCarrier.ptGame, tCarrier.hPlayer, "hp1");
        if (!sStore(tCarrier.ptGame, tCarrier.hPlayer, hPotion))
        {
            tState.SkipWithError("no room for the potion");
            break;
        }
        const uint32_t dwPotion = UnitGetId(hPotion);
        uint8_t abToBelt[5] = {99};
        uint8_t abDrink[13] = {};
        for (int i = 0; i < 4; ++i)
        {
            // Both messages carry the id after the command byte, low byte first: an id of 0x0102
            // gives 2, 1, 0, 0. The last eight bytes of the drink message stay zero.
            abToBelt[1 + i] = static_cast<uint8_t>(dwPotion >> (8 * i));
            abDrink[1 + i] = abToBelt[1 + i];
        }
        abDrink[0] = abUse[0];
        tState.ResumeTiming();
        // The order matters: the second command names the same id and is meant to find the potion
        // in the belt, where the first has put it.
        PlayerMsgDispatch(tCarrier.ptGame, tCarrier.hPlayer, abToBelt, sizeof(abToBelt));
        PlayerMsgDispatch(tCarrier.ptGame, tCarrier.hPlayer, abDrink, sizeof(abDrink));
        tState.PauseTiming();
        // Looks the potion up by id instead of reading hPotion, since a drunk potion leaves that
        // handle pointing at a unit that is gone.
        if (SUnitFindUnit(tCarrier.ptGame, UNIT_ITEM, dwPotion) != nullptr)
        {
            tState.SkipWithError("the potion was not drunk from the belt");
            break;
        }
        InvModeClearItemFlags(tCarrier.ptGame, tCarrier.hPlayer);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_GridToBeltAndDrinkFortyItems);

void BM_ReadTomeFromGrid(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    SCARRIER tCarrier;
    const uint32_t dwTome = UnitGetId(tCarrier.hTome);
    uint8_t abUse[13] = {32};
    for (int i = 0; i < 4; ++i)
    {
        // The message is the command byte, then the tome's id in bytes 1 to 4, the player's x in 5
        // to 8 and y in 9 to 12, each low byte first. An x of 300 is 0x12C and becomes 0x2C, 1, 0,
        // 0.
        abUse[1 + i] = static_cast<uint8_t>(dwTome >> (8 * i));
        abUse[5 + i] = static_cast<uint8_t>(static_cast<uint32_t>(UnitGetPosX(tCarrier.hPlayer)) >> (8 * i));
        abUse[9 + i] = static_cast<uint8_t>(static_cast<uint32_t>(UnitGetPosY(tCarrier.hPlayer)) >> (8 * i));
    }
    for (auto _ : tState)
    {
        PlayerMsgDispatch(tCarrier.ptGame, tCarrier.hPlayer, abUse, sizeof(abUse));
        // Gives back the charge that the read took, 20 to 19 and up to 20 again, so the tome does
        // not run out however many passes are made. This refill is part of the measured time.
        ITEMSAddQuantity(tCarrier.ptGame, tCarrier.hPlayer, tCarrier.hTome, 1);
        InvModeClearItemFlags(tCarrier.ptGame, tCarrier.hPlayer);
    }
    if (StatsGetUnitStat(tCarrier.hTome, STAT_QUANTITY, 0) != 20)
    {
        tState.SkipWithError("the tome was not read");
    }
}
BENCHMARK(BM_ReadTomeFromGrid);

} // namespace

BENCHMARK_MAIN();
