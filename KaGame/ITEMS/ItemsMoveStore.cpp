// Item moves that store the cursor item: swapped with an item of a page grid,
// put in the cube, put in a belt slot, or socketed into a holder; and the
// belt trimmed to a smaller belt. The same rule checks as the other moves
// apply: a request that breaks a rule sets the cheat flag, one that cannot
// be done now is refused quietly and leaves everything as it was.
#include <algorithm>
#include <cstdint>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Carries an item from the cursor into a page grid, the cube, a belt slot or another item's
// sockets, and clears belt slots that a smaller belt no longer covers. The requests reset pnCheat,
// resolve unit ids to items and check where those items are held before the inventory changes;
// mode, page and flags follow once the item has its new place. A broken rule leaves through
// sItemsCheat, while a plain 0 is a quiet refusal and 1 means the move was made. Where the cursor
// is emptied before a placement that can fail, the failure path has to hand the item back.
constexpr uint32_t sgcCubeCode = 0x20786F62; // "box "
constexpr uint32_t sgcUnitFlagListed = 0x2;
// Page numbers as ITEMSGetInvPage reports them. Belt items, and an item lifted to the cursor by a
// swap, get ITEMS_NO_PAGE instead.
constexpr uint8_t sgcPageMain = 0;
constexpr uint8_t sgcPageMirror = 1;
constexpr uint8_t sgcPageTrade = 2;
constexpr uint8_t sgcPageCube = 3;
// Bounds both the explicit slot check and the trim loop, so valid slot numbers run from 0 to 15.
constexpr int32_t sgcBeltSlots = 16;
constexpr uint16_t sgcEventCodeRefused = 19;
constexpr uint32_t sgcGoneFlags = 0x20;

} // namespace

// ---------------------------------------------------------------------------
// The page grids and the cube
// ---------------------------------------------------------------------------

BOOL ITEMSSwapCursorWithGrid(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCursorId, uint32_t dwGridId,
                             int32_t nX, int32_t nY, int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    SINVENTORY* ptInventory = sItemsInventoryOf(hPlayer);
    sItemsSetCheat(pnCheat, 0);
    sItemsClearNewMarks(hPlayer);
    const HUNIT hCursor = sItemsFindItem(ptGame, dwCursorId);
    const HUNIT hGrid = sItemsFindItem(ptGame, dwGridId);
    // Unknown or equal ids, and an item that is not on the cursor, are refused with the cheat flag
    // still at 0.
    if (hCursor == nullptr || hGrid == nullptr || hCursor == hGrid || !sItemsOnCursor(ptInventory, hCursor))
    {
        return 0;
    }
    const uint8_t nPage = ITEMSGetInvPage(hGrid);
    // The cube cannot be put into its own grid; this too is a quiet refusal.
    if (nPage == sgcPageCube && UnitGetClass(hCursor) == ITEMSGetCubeClass())
    {
        return 0;
    }
    if (nPage == sgcPageTrade || nPage == sgcPageMirror)
    {
        return sItemsCheat(pnCheat);
    }
    if (!sItemsHeldInMode(ptInventory, hGrid, ITEM_MODE_STORED))
    {
        return 0;
    }
    // The way back needs the old position, so it is read while the item is still in the grid. The
    // record serves both placements because both use the same page.
    const int32_t nGridX = UnitGetPosX(hGrid);
    const int32_t nGridY = UnitGetPosY(hGrid);
    const int32_t nRecord = sItemsPageRecord(hPlayer, nPage);
    // Take the grid item out, then test the place: a refused place puts
    // everything back.
    ITEMSRemoveItemStats(ptGame, hGrid, hPlayer, 0, 1);
    // With this item gone its cells count as free, so the cursor item may overlap them, for
    // example when it is put at the very same position.
    INVENTORYRemoveItem(ptInventory, hGrid);
    INVENTORYSetCursorItem(ptInventory, nullptr);
    if (!INVENTORYPlaceItemAtPosition(ptInventory, hCursor, nX, nY, nRecord, 0, nPage) ||
        !sItemsAddToInventory(ptInventory, hCursor, INVNODE_STORED))
    {
        // The failure may have come from the second step, after the cells were taken. The cursor
        // item is therefore removed first, or it could block the grid item's return.
        INVENTORYRemoveItem(ptInventory, hCursor);
        const BOOL bBack =
            INVENTORYPlaceItemAtPosition(ptInventory, hGrid, nGridX, nGridY, nRecord, 0, nPage);
        PALU_ASSERT_TEXT(bBack, "hGridItem");
        sItemsAddActiveCharmStats(ptGame, hPlayer, hGrid);
        sItemsBackToCursor(ptInventory, hCursor);
        return sItemsCheat(pnCheat);
    }
    // No step from here on is rolled back: the two items now trade their page, mode and flags.
    ITEMSSetInvPage(hGrid, ITEMS_NO_PAGE);
    INVENTORYSetCursorItem(ptInventory, hGrid);
    sItemsGiveSkill(hPlayer, hGrid, 0);
    // Uses the page number saved earlier, since the item's own page has just been cleared.
    ITEMSSetSourcePage(hGrid, nPage);
    hGrid->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hGrid, ITEM_MODE_ONCURSOR);
    ITEMSDataSetCmdFlags(hGrid, 0x40000, 1);
    sItemsMarkChangedIfHolding(hGrid);
    ITEMSSetItemFlag(hGrid, ITEMFLAG_DISABLED, 0);
    sItemsEnterUpdate(hPlayer, hGrid);

    ITEMSSetSourcePage(hCursor, 0);
    ITEMSSetInvPage(hCursor, nPage);
    UnitSetStaticX(hCursor, nX);
    UnitSetStaticY(hCursor, nY);
    hCursor->dwFlags &= ~sgcUnitFlagListed;
    sItemsGiveSkill(hPlayer, hCursor, 1);
    UnitSetMode(hCursor, ITEM_MODE_STORED);
    sItemsAddActiveCharmStats(ptGame, hPlayer, hCursor);
    sItemsMarkChangedIfHolding(hCursor);
    ITEMSSetItemFlag(hCursor, ITEMFLAG_DISABLED, 0);
    ITEMSDataSetCmdFlags(hCursor, 0x40000, 1);
    sItemsEnterUpdate(hPlayer, hCursor);
    // One refresh after both items have settled serves the pair, whichever of them is an active
    // charm.
    if (ITEMSIsActiveCharm(hGrid, hPlayer) || ITEMSIsActiveCharm(hCursor, hPlayer))
    {
        ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
        UnitSetUpdateFlags(hPlayer, 1);
    }
    return 1;
}

// Checks the cube and the item, then leaves the placing to ITEMSInsertInventoryGrid. The cube must
// be stored in this player's own inventory and carry the cube code; an id that fails this counts
// as a broken rule, not as a quiet refusal.
BOOL ITEMSItemToCube(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, uint32_t dwCubeId, int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    SINVENTORY* ptInventory = sItemsInventoryOf(hPlayer);
    sItemsClearNewMarks(hPlayer);
    sItemsSetCheat(pnCheat, 0);
    const HUNIT hCube = sItemsFindItem(ptGame, dwCubeId);
    if (hCube == nullptr || !sItemsHeldInMode(ptInventory, hCube, ITEM_MODE_STORED) ||
        ITEMSGetCode(hCube) != sgcCubeCode)
    {
        return sItemsCheat(pnCheat);
    }
    // During a trade a cube on the main page can still be filled; on another page the player gets
    // an event code and no cheat flag.
    if (PlayerTradeIsActive(hPlayer) && ITEMSGetInvPage(hCube) != sgcPageMain)
    {
        SUnitQueueEventCode(hPlayer, sgcEventCodeRefused, hPlayer);
        return 0;
    }
    const HUNIT hItem = INVENTORYUnitIsItem(SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId));
    if (hItem == nullptr || hItem == hCube)
    {
        return sItemsCheat(pnCheat);
    }
    const int32_t nMode = UnitGetMode(hItem);
    // Tested ahead of the cursor check, which would otherwise flag a ground item as a broken rule.
    if (nMode == ITEM_MODE_ONGROUND)
    {
        // A ground item is picked up first.
        return 0;
    }
    if (!sItemsOnCursor(ptInventory, hItem))
    {
        return sItemsCheat(pnCheat);
    }
    // The page is changed before the insert is tried, so the old value is kept for the case where
    // it fails.
    const uint8_t nPage = ITEMSGetInvPage(hItem);
    ITEMSSetInvPage(hItem, sgcPageCube);
    if (!ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, dwItemId, 0, 0, 1, 1, nullptr))
    {
        // A full cube: the item stays in hand as it was.
        ITEMSSetInvPage(hItem, nPage);
        return 0;
    }
    return 1;
}

BOOL ITEMSRemoveFromStack(SGAMEDATA*, HUNIT, uint32_t, int32_t*)
{
    return 0;
}

// ---------------------------------------------------------------------------
// The belt
// ---------------------------------------------------------------------------

BOOL ITEMSCursorToBelt(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nSlot, BOOL bAuto,
                       int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    SINVENTORY* ptInventory = sItemsInventoryOf(hUnit);
    sItemsSetCheat(pnCheat, 0);
    sItemsClearNewMarks(hUnit);
    const HUNIT hItem = sItemsFindItem(ptGame, dwItemId);
    if (hItem == nullptr || !sItemsOnCursor(ptInventory, hItem))
    {
        return sItemsCheat(pnCheat);
    }
    // An item of the wrong kind is refused quietly and is still on the cursor, as nothing has been
    // moved yet.
    if (!ITEMSIsBeltable(hItem))
    {
        return 0;
    }
    // The item leaves the cursor before it is placed, so both failure exits below must put it
    // back.
    INVENTORYSetCursorItem(ptInventory, nullptr);
    // A stored slot may be any free one of the 16 (as the save holds it);
    // automatic placing keeps to the usable ones.
    const BOOL bPlaced = bAuto ? INVENTORYPlaceItemInBelt(ptInventory, hItem)
                               : (nSlot >= 0 && nSlot < sgcBeltSlots &&
                                  INVENTORYPlaceItemInBeltSlot(ptInventory, hItem, nSlot));
    // An explicit slot outside the range ends here as well: 16 fails the range test before the
    // belt is touched, and the cheat flag stays 0.
    if (!bPlaced)
    {
        sItemsBackToCursor(ptInventory, hItem);
        return 0;
    }
    if (!sItemsAddToInventory(ptInventory, hItem, INVNODE_BELT))
    {
        // Here the slot is already taken, unlike in the failure above, so it is freed before the
        // item returns to the cursor.
        INVENTORYRemoveItem(ptInventory, hItem);
        sItemsBackToCursor(ptInventory, hItem);
        return sItemsCheat(pnCheat);
    }
    sItemsGiveSkill(hUnit, hItem, 1);
    hItem->dwFlags &= ~sgcUnitFlagListed;
    sItemsAddActiveCharmStats(ptGame, hUnit, hItem);
    UnitSetMode(hItem, ITEM_MODE_BELT);
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    ITEMSDataSetCmdFlags(hItem, 0x400, 1);
    sItemsEnterUpdate(hUnit, hItem);
    return 1;
}

// Moves each item beyond the new belt's slots to the main page, or to the floor if the page has no
// room. Room is tested anew for each item, because one moved earlier may have used up the space.
// The new belt is read just for its slot count.
void sItemsTrimBelt(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hNewBelt)
{
    SINVENTORY* ptInventory = sItemsInventoryOf(hUnit);
    const int32_t nSlots = sItemsBeltSlots(hNewBelt);
    SCLIENT* ptClient = sItemsClientOf(hUnit);
    // A belt of 8 slots has slots 8 to 15 cleared, and one of 16 clears nothing. A negative count
    // is raised to 0, which keeps the index in range.
    for (int32_t nSlot = std::max(nSlots, 0); nSlot < sgcBeltSlots; ++nSlot)
    {
        const HUNIT hItem = INVENTORYGetBeltItem(ptInventory, nSlot);
        if (hItem == nullptr)
        {
            continue;
        }
        // Room first: an item that fits neither the grid nor the floor stays
        // in its slot rather than be lost.
        SCOLLISIONPOINT tSpot{};
        const bool bGrid = sItemsHasGridRoom(hUnit, hItem, sgcPageMain);
        // A floor spot is looked for just when the grid has no room, so tSpot has meaning in the
        // floor branch alone.
        const HROOM hRoom = bGrid ? nullptr : sItemsDropSpot(hUnit, &tSpot);
        if (!bGrid && hRoom == nullptr)
        {
            PaluWriteLog("[sItemsTrimBelt] belt item %u finds no place and stays in slot %d",
                         UnitGetId(hItem), nSlot);
            continue;
        }
        if (ptClient != nullptr)
        {
            SCmdSendItemAction0F(ptClient, hItem, sgcGoneFlags);
        }
        // An item bound for the floor leaves the unit, so its stats come off while it is still
        // held; one bound for the grid stays carried.
        if (!bGrid)
        {
            ITEMSRemoveItemStats(ptGame, hItem, hUnit, 0, 1);
        }
        sItemsTakeOut(ptInventory, hItem, "hItem == hRemove");
        UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
        sItemsGiveSkill(hUnit, hItem, 0);
        if (bGrid)
        {
            ITEMSSetInvPage(hItem, sgcPageMain);
            // The item passes through the cursor on its way to the grid, so whatever the player
            // was holding is remembered here and put back afterwards.
            const HUNIT hHeld = INVENTORYGetCursorItem(ptInventory);
            INVENTORYSetCursorItem(ptInventory, hItem);
            ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hUnit, UnitGetId(hItem), 0, 0, 1, 1,
                                     nullptr);
            if (hHeld != nullptr)
            {
                INVENTORYSetCursorItem(ptInventory, hHeld);
            }
        }
        else
        {
            ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
            ITEMSDropToFloor(ptGame, hUnit, hItem, hRoom, tSpot.nX, tSpot.nY);
        }
    }
}

// ---------------------------------------------------------------------------
// Sockets
// ---------------------------------------------------------------------------

BOOL ITEMSSocketItem(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwFillerId, uint32_t dwHolderId,
                     int32_t* pnCheat, BOOL bNotify, BOOL bClearCursor, BOOL bHolderPlaced)
{
    // The unit may be null: the cursor, ownership and update steps are then skipped, but the
    // filler must still be in cursor mode.
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    sItemsSetCheat(pnCheat, 0);
    if (hUnit != nullptr)
    {
        sItemsClearNewMarks(hUnit);
    }
    const HUNIT hFiller = sItemsFindItem(ptGame, dwFillerId);
    if (hFiller == nullptr || UnitGetMode(hFiller) != ITEM_MODE_ONCURSOR)
    {
        return sItemsCheat(pnCheat);
    }
    // A unit's filler is its own cursor item (unless the caller places a read
    // item itself).
    if (hUnit != nullptr && hUnit->ptInventory != nullptr && bClearCursor &&
        INVENTORYGetCursorItem(hUnit->ptInventory) != hFiller)
    {
        return sItemsCheat(pnCheat);
    }
    const HUNIT hHolder = sItemsFindItem(ptGame, dwHolderId);
    if (hHolder == nullptr || hHolder == hFiller ||
        (hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER && ITEMSGetInvPage(hHolder) == sgcPageMirror))
    {
        return sItemsCheat(pnCheat);
    }
    if (ITEMSCheckItemFlag(hHolder, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) == 0)
    {
        return 0;
    }
    // A caller that has not placed the holder yet passes false and skips this. Otherwise the
    // holder must be stored or worn, and owned by the unit if that has an inventory.
    if (bHolderPlaced)
    {
        const int32_t nMode = UnitGetMode(hHolder);
        const bool bHeld = hUnit == nullptr || hUnit->ptInventory == nullptr ||
                           INVENTORYGetOwnedItem(hUnit->ptInventory, hHolder) == hHolder;
        if ((nMode != ITEM_MODE_STORED && nMode != ITEM_MODE_INVBODY) || !bHeld)
        {
            return 0;
        }
    }
    if (!ITEMSIsOfType53(hFiller) ||
        ITEMSCheckItemFlag(hFiller, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) == 0 ||
        ITEMSCheckItemFlag(hHolder, ITEMFLAG_SOCKETED, __LINE__, __FILE__) == 0 ||
        !ITEMSHasInventory(hHolder))
    {
        return 0;
    }
    // A holder may not have an inventory yet; it is created here because the count below reads it.
    if (hHolder->ptInventory == nullptr && INVENTORYAlloc(hHolder->hPool, hHolder) == nullptr)
    {
        return 0;
    }
    // With 2 sockets, a holder of 1 filler passes and one of 2 is refused.
    if (INVENTORYGetItemCount(hHolder->ptInventory) >= ITEMSGetSockets(hHolder))
    {
        return 0;
    }
    // The refusals all lie above this point, so the cursor needs no restoring. It is cleared only
    // if it really holds the filler.
    if (bClearCursor && hUnit != nullptr && hUnit->ptInventory != nullptr &&
        INVENTORYGetCursorItem(hUnit->ptInventory) == hFiller)
    {
        INVENTORYSetCursorItem(hUnit->ptInventory, nullptr);
    }
    PALU_ASSERT_TEXT(INVENTORYAddItem(hHolder->ptInventory, hFiller, INVNODE_STORED), "0");
    hFiller->dwFlags &= ~sgcUnitFlagListed;
    sITEMSAddStatsList(ptGame, hFiller, hHolder, 0);
    StatsRecalcOp6And7Stats(hFiller, hHolder);
    UnitSetMode(hFiller, ITEM_MODE_SOCKETED);
    // Looked up after the filler is added, so the last piece of a rune word counts.
    if (ITEMSFindRuneWord(hHolder) != nullptr)
    {
        ITEMSApplyRuneWord(hHolder, hFiller, 0);
        ITEMSScheduleDurabilityReplenish(ptGame, hHolder);
        ITEMSScheduleReplenish(ptGame, hHolder);
    }
    else if (!bNotify)
    {
        // A plain filler without bNotify stops here and leaves the holder's flags alone; a rune
        // word goes on to the update whatever bNotify says.
        return 1;
    }
    ITEMSSetItemFlag(hHolder, ITEMFLAG_CHANGED, 1);
    ITEMSSetItemFlag(hHolder, ITEMFLAG_DISABLED, 0);
    if (hUnit != nullptr && hUnit->ptInventory != nullptr)
    {
        sItemsEnterUpdate(hUnit, hHolder);
    }
    return 1;
}
