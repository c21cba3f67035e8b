// The item services that are not built yet (see ItemsServices.h).
#include "KaGame/ITEMS/ItemsServices.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

void ITEMSFireEvent(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: items have no behaviour yet, so an event does nothing.
}

void ITEMSRemoveItemStats(SGAMEDATA*, HUNIT, HUNIT, BOOL, BOOL)
{
    // Stand-in: items lend no stats yet.
}

uint32_t ITEMSGetFloorExpiry(SGAMEDATA*, HUNIT hItem)
{
    // Stand-in: the frame kept with the item (0, never, until one is set).
    // The real code gives a new ground item its time by quality and gold
    // amount and must keep answering the value set.
    const SITEMDATA* ptData = ITEMSGetItemData(hItem);
    return ptData != nullptr ? ptData->dwFloorExpiry : 0;
}

void ITEMSSetFloorExpiry(HUNIT hItem, uint32_t dwFrame)
{
    // Stand-in: keeps the frame with the item, as the real code must, since
    // stored ground items carry it.
    if (SITEMDATA* ptData = ITEMSGetItemData(hItem); ptData != nullptr)
    {
        ptData->dwFloorExpiry = dwFrame;
    }
}

void ITEMSSendGroundItem(HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void ITEMSSendUpdatedGroundItem(HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void ITEMSAddItemStats(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: items lend no stats yet.
}

BOOL ITEMSIsInInventory(HUNIT hUnit, HUNIT hItem, SINVENTORY* hInventory)
{
    // Stand-in: the cursor item of the inventory or an item listed in it, as
    // the real test answers; a missing inventory fails "hInventory" there too.
    if (hInventory == nullptr)
    {
        hInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    }
    PALU_ASSERT_TEXT(hInventory != nullptr, "hInventory");
    if (hItem == nullptr)
    {
        return 0;
    }
    return INVENTORYGetCursorItem(hInventory) == hItem || INVENTORYIsItemInInventory(hInventory, hItem);
}

void ITEMSRemoveExpiredGroundItems(SGAMEDATA* ptGame, int32_t nAct)
{
    // Stand-in: frees every item of the act's active rooms whose floor
    // expiry is set and not later than the current frame, telling the room.
    // The real code also takes the item out of every player's reach.
    SACT* ptAct = nAct >= 0 && nAct < SRV_NUM_ACTS ? ptGame->ptAct[nAct] : nullptr;
    if (ptAct == nullptr)
    {
        return;
    }
    for (HROOM hRoom = ptAct->ptRoomFirst; hRoom != nullptr; hRoom = hRoom->ptNextRoom)
    {
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr;)
        {
            const HUNIT hNext = hUnit->ptRoomNext;
            const uint32_t dwExpiry = ITEMSGetFloorExpiry(ptGame, hUnit);
            if (UnitGetType(hUnit) == UNIT_ITEM && dwExpiry != 0 && dwExpiry <= ptGame->dwFrame)
            {
                DungeonAddRoomEvent(hRoom, 0, hUnit);
                SUnitFreeUnit(ptGame, hUnit);
            }
            hUnit = hNext;
        }
    }
}

void ITEMSDamageDurability(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: items do not wear yet.
}

void ITEMSSetBroken(SGAMEDATA*, HUNIT, HUNIT hItem)
{
    // Stand-in: the item gets the broken flag and durability 0. The real code
    // also takes its stats off the wearer and tells the client.
    if (hItem == nullptr)
    {
        return;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_BROKEN, 1);
    StatsSetUnitStat(hItem, STAT_DURABILITY, 0, 0);
}

BOOL ITEMSBodyToCursor(SGAMEDATA*, HUNIT, int32_t, BOOL, BOOL* pbCheat)
{
    // Stand-in: nothing moves (FALSE, no cheat), so nothing is lost. The
    // real move checks the location and takes the item to the cursor.
    if (pbCheat != nullptr)
    {
        *pbCheat = 0;
    }
    return 0;
}

BOOL ITEMSGridToBody(SGAMEDATA*, HUNIT, uint32_t, int32_t)
{
    // Stand-in: nothing moves (FALSE); the item stays in the grid.
    return 0;
}

BOOL ITEMSFindBodyLocation(HUNIT, HUNIT, int32_t*, BOOL)
{
    // Stand-in: no location is named (FALSE), so nothing is equipped. The
    // real one tests requirements and hand pairs.
    return 0;
}

void ITEMSStatChangedCallback(void*, HUNIT, HUNIT, int32_t, int32_t, int32_t)
{
    // Stand-in: no item reacts to its owner's stats yet. The real code
    // re-checks the requirements of the owner's items when a stat changes.
}

BOOL ITEMSConsumeKey(SGAMEDATA*, HUNIT)
{
    // Stand-in: item use is not built yet, so no key is found (FALSE). The
    // real code uses up the first key of the inventory page and tells the
    // owner the new quantity.
    return 0;
}

namespace
{

constexpr int32_t sgcStandInGroundMode = 3;
constexpr int32_t sgcStandInCursorMode = 4;

} // namespace

void ITEMSGroundToCursor(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, BOOL* pbCheat)
{
    // Stand-in: a ground item goes to the empty cursor of a player with an
    // inventory; nothing else is checked or sent. The real pick-up also
    // applies the pick-up rules and tells the clients; a rule broken sets
    // *pbCheat.
    *pbCheat = 0;
    HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
    if (hItem == nullptr || hItem->nMode != sgcStandInGroundMode || hPlayer->ptInventory == nullptr ||
        INVENTORYGetCursorItem(hPlayer->ptInventory) != nullptr)
    {
        return;
    }
    UnitRemoveFromRoom(hItem);
    hItem->nMode = sgcStandInCursorMode;
    INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
}

void ITEMSGroundToInventory(SGAMEDATA*, HUNIT, uint32_t, BOOL* pbCheat)
{
    // Stand-in: nothing is picked up and no rule is broken; the real code
    // places the item in the grid, belt or body.
    *pbCheat = 0;
}

void ITEMSDropEar(SGAMEDATA*, HUNIT)
{
    // Stand-in: no ear item is made yet; the real code drops one named after
    // the player next to it.
}

void ITEMSDropToFloor(SGAMEDATA* ptGame, HUNIT, HUNIT hItem, HROOM hRoom, int32_t nX, int32_t nY)
{
    // Stand-in: an item held in no room lies in the room at the point (item
    // mode 3); nothing is sent. Nothing happens without a room.
    if (ptGame == nullptr || hItem == nullptr || hRoom == nullptr || UnitGetRoom(hItem) != nullptr)
    {
        return;
    }
    hItem->nMode = sgcStandInGroundMode;
    SUnitRestoreToRoom(ptGame, hItem, hRoom, nX, nY);
}

HROOM ITEMSFindDropPosition(HROOM hRoom, const SCOLLISIONPOINT* ptPoint, SCOLLISIONPOINT* ptOut,
                            int32_t nSize)
{
    // Stand-in: the free spot nearest to the point moved by (2, 3); the real
    // search also keeps the spot reachable from the point.
    *ptOut = SCOLLISIONPOINT{ptPoint->nX + 2, ptPoint->nY + 3};
    return hRoom != nullptr ? CollisionGetFreeCoordinate(hRoom, ptOut, nSize, 0x3E01, 0) : nullptr;
}

void ITEMSRemoveAndFree(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, BOOL)
{
    // Stand-in: the item leaves the owner's inventory and is freed; the real
    // code also tells the owner's client when asked to.
    if (hOwner != nullptr && hOwner->ptInventory != nullptr)
    {
        INVENTORYRemoveItem(hOwner->ptInventory, hItem);
    }
    SUnitFreeUnit(ptGame, hItem);
}

BOOL ITEMSDestroyCursorItem(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    // Stand-in: the cursor item is taken off and freed; the real code also
    // tells the unit's client that the cursor is empty.
    if (hUnit == nullptr || hUnit->ptInventory == nullptr || hItem == nullptr ||
        INVENTORYGetCursorItem(hUnit->ptInventory) != hItem)
    {
        return 0;
    }
    INVENTORYSetCursorItem(hUnit->ptInventory, nullptr);
    INVENTORYRemoveItem(hUnit->ptInventory, hItem);
    SUnitFreeUnit(ptGame, hItem);
    return 1;
}

namespace
{

// Index into the potion codes: the act of the unit's room, plus 2 above the
// first difficulty, at most the fourth code.
uint32_t sPotionCode(HUNIT hUnit, const char (&szBase)[4])
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    int32_t nIndex = hRoom != nullptr ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) : 0;
    if (hUnit != nullptr && hUnit->ptGame != nullptr && hUnit->ptGame->bDifficulty > 0)
    {
        nIndex += 2;
    }
    nIndex = nIndex < 0 ? 0 : nIndex > 3 ? 3 : nIndex;
    return static_cast<uint32_t>(szBase[0]) | static_cast<uint32_t>(szBase[1]) << 8 |
           static_cast<uint32_t>('1' + nIndex) << 16 | static_cast<uint32_t>(' ') << 24;
}

} // namespace

uint32_t ITEMSGetHealingPotionCode(HUNIT hUnit)
{
    // Stand-in: "hp1 " to "hp4 " by the act of the unit's room and the
    // difficulty, as the ground-item code will answer.
    return sPotionCode(hUnit, "hp?");
}

uint32_t ITEMSGetManaPotionCode(HUNIT hUnit)
{
    // Stand-in: "mp1 " to "mp4 ", the same way.
    return sPotionCode(hUnit, "mp?");
}
