// Item moves: the backends that move an item between the ground, the cursor,
// the page grids and the body (a swap with a grid item, the cube, the belt
// and sockets are in ItemsMoveStore.cpp). A client may name any item, so
// each repeats every rule check; a request that breaks a rule sets the cheat
// flag, one that merely cannot be done now is refused quietly, and a refused
// request leaves everything as it was. Moves only mark what happened on the
// item; the update sender tells the clients.
#include <cstdint>

#include "KaCommon/DATATBLS/Belts.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The four characters are packed with the first in the lowest byte: 0x62 is 'b', 0x6F 'o', 0x78
// 'x' and 0x20 the padding space.
constexpr uint32_t sgcCubeCode = 0x20786F62; // "box "
// Cleared on an item as it takes its new place on the cursor, in a grid, in the belt or on the
// body.
constexpr uint32_t sgcUnitFlagListed = 0x2;
constexpr uint32_t sgcUnitFlagDropped = 0x1000;
// Cleared once an item from the ground has reached the cursor, a grid page or the belt.
constexpr uint32_t sgcUnitFlagFromGround = 0x2000000;
constexpr int32_t sgcRoomEventUnitGone = 1;
// The page numbers are stored on the item itself and also choose the inventory record through
// sPageRecord, so both uses must keep the same values.
constexpr uint8_t sgcPageMain = 0;
// Holds copies of what a trade partner offers. They carry the cursor mode without being on a
// cursor, which is why ITEMSInsertInventoryGrid treats this page apart.
constexpr uint8_t sgcPageMirror = 1;
constexpr uint8_t sgcPageTrade = 2;
constexpr uint8_t sgcPageCube = 3;
constexpr uint8_t sgcPageStash = 4;
// The belt kind looked up for a unit that wears no belt, so that it still has a slot count.
constexpr int32_t sgcDefaultBeltKind = 2;
constexpr uint16_t sgcEventCodePickUp = 1;
constexpr uint16_t sgcEventCodeRefused = 19;
constexpr uint16_t sgcEventCodeRequirements = 20;
constexpr uint16_t sgcEventCodeNoRoom = 23;
constexpr uint32_t sgcItemFlagNew = 0x4;
constexpr uint32_t sgcItemFlagNoCursor = 0x20;
// Tells the two halves of a body swap apart: both items get the same command flag, and this mark
// goes on the one that was put on, sgcItemFlagSwapOff on the one that came off.
constexpr uint32_t sgcItemFlagSwapOn = 0x40;
constexpr uint32_t sgcItemFlagSwapOff = 0x80;
constexpr uint32_t sgcItemFlagDoubleSwap = 0x8;
// Has the same value as sgcItemFlagNoCursor but is a different thing: it is an argument of the
// client message, not a flag set on the item.
constexpr uint32_t sgcGoneFlags = 0x20;

struct SMOVECONTEXT
{
    SGAMEDATA* ptGame;
    HUNIT hUnit;
    SINVENTORY* ptInventory;
};

bool sIsPlayer(HUNIT hUnit)
{
    return UnitGetType(hUnit) == UNIT_PLAYER;
}

// Gives null both for a null unit and for a unit that is not a player, so callers can test the
// result instead of the unit type.
SCLIENT* sClientOf(HUNIT hUnit)
{
    return hUnit != nullptr && sIsPlayer(hUnit) ? UnitGetClient(hUnit, __FILE__, __LINE__) : nullptr;
}

// Callers that do not care about the verdict pass null, so every write to the flag goes through
// here.
void sSetCheat(int32_t* pnCheat, int32_t nValue)
{
    if (pnCheat != nullptr)
    {
        *pnCheat = nValue;
    }
}

// Returns 0 so that a backend can flag the request and refuse it in one return statement.
BOOL sCheat(int32_t* pnCheat)
{
    sSetCheat(pnCheat, 1);
    return 0;
}

// For units that must own an inventory: a missing one is an assertion here, not a refusal. Code
// that can meet a unit without one reads ptInventory directly, as sNewItemMarks does.
SINVENTORY* sInventoryOf(HUNIT hUnit)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hUnit->ptInventory != nullptr, "hInventory");
    return hUnit->ptInventory;
}

void sCheckGame(SGAMEDATA* ptGame, HUNIT hUnit)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
}

// The item unit of the id, or null (a unit that has no item data is none).
HUNIT sFindItem(SGAMEDATA* ptGame, uint32_t dwItemId)
{
    return INVENTORYUnitIsItem(SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId));
}

// Every item of the unit that was newly placed loses its mark; a player's
// client is told once per item.
void sNewItemMarks(HUNIT hUnit)
{
    SINVENTORY* ptInventory = hUnit->ptInventory;
    // A unit without an inventory has no items to unmark, so this may be called before the caller
    // has checked for one.
    if (ptInventory == nullptr)
    {
        return;
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (ITEMSCheckItemFlag(hItem, sgcItemFlagNew, __LINE__, __FILE__) == 0)
        {
            continue;
        }
        // The mark goes off whether or not there is a client to tell, and because it goes off, a
        // second call finds nothing and sends nothing.
        ITEMSSetItemFlag(hItem, sgcItemFlagNew, 0);
        if (SCLIENT* ptClient = sClientOf(hUnit))
        {
            SCmdSendItemNotice(ptClient, 1, 1, 0, 0xFFFF);
        }
    }
}

// The last step of a move that clients must see: the item's id is noted in the owner's inventory
// and the owner is flagged for update. Set the item's mode, page and command flags within the same
// move, since those are what the update has to describe.
void sEnterUpdate(HUNIT hOwner, HUNIT hItem)
{
    INVENTORYAddItemId(hOwner->ptInventory, hItem);
    UnitSetUpdateFlags(hOwner, 1);
}

// Does nothing for an item that is in no room. Callers that may need to put the item back must
// read its room and position beforehand, because afterwards it belongs to no room.
void sLeaveGround(HUNIT hItem)
{
    if (const HROOM hRoom = UnitGetRoom(hItem); hRoom != nullptr)
    {
        // The event is posted while the item is still in the room; after the removal the room
        // could no longer be read from the item.
        DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hItem);
        UnitResetCollision(hItem);
        UnitRemoveFromRoom(hItem);
    }
}

// The item is not moved: it stays in its room at its position. The gone event, the dropped flag
// and the ground mode set once more are only marks on it, and the player gets the event code that
// gives the reason.
void sRefusePickUp(HUNIT hPlayer, HUNIT hItem, uint16_t wCode)
{
    if (const HROOM hRoom = UnitGetRoom(hItem); hRoom != nullptr)
    {
        DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hItem);
    }
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    hItem->dwFlags |= sgcUnitFlagDropped;
    UnitSetMode(hItem, ITEM_MODE_ONGROUND);
    SUnitQueueEventCode(hPlayer, wCode, hPlayer);
}

// Removes an item that the caller knows to be in this inventory. Getting nothing back, or another
// item, means the inventory links are broken, so it asserts; szText is the text shown for the
// second case.
void sTakeOut(SINVENTORY* ptInventory, HUNIT hItem, const char* szText)
{
    const HUNIT hRemove = INVENTORYRemoveItem(ptInventory, hItem);
    PALU_ASSERT_TEXT(hRemove != nullptr, "hRemove");
    PALU_ASSERT_TEXT(hRemove == hItem, szText);
}

// Placing links an item into the inventory of a unit; an item's own
// inventory (sockets) takes it through the add. Either way the item must
// then be held there in a node of the kind.
bool sAddToInventory(SINVENTORY* ptInventory, HUNIT hItem, int32_t nKind)
{
    // The owner's type decides the path. With an item as owner the call really adds; otherwise
    // nothing is added and the result only confirms an earlier placement, so a caller that skipped
    // the placing call gets false.
    if (ptInventory->hOwner != nullptr && UnitGetType(ptInventory->hOwner) == UNIT_ITEM)
    {
        return INVENTORYAddItem(ptInventory, hItem, nKind) != 0;
    }
    return INVENTORYGetOwnedItem(ptInventory, hItem) == hItem && INVENTORYGetItemNodeKind(hItem) == nKind;
}

// The item is this unit's cursor item.
bool sOnCursor(SINVENTORY* ptInventory, HUNIT hItem)
{
    // The mode alone proves little: ITEMSBodyToCursor with bNoCursor leaves an item in cursor mode
    // that is on no cursor, and so are the trade copies. The inventory's cursor item has to match
    // as well.
    return UnitGetMode(hItem) == ITEM_MODE_ONCURSOR && INVENTORYGetCursorItem(ptInventory) == hItem;
}

// The item is held in this inventory in the mode.
bool sHeldInMode(SINVENTORY* ptInventory, HUNIT hItem, int32_t nMode)
{
    // The mode says what kind of place the item is in, the ownership test says whose. Without the
    // second, a client could name an item stored by another unit.
    return UnitGetMode(hItem) == nMode && INVENTORYGetOwnedItem(ptInventory, hItem) == hItem;
}

// True for an item that holds others in its own inventory, such as filled sockets; an item that
// could hold some but is empty gives false.
bool sHasOwnItems(HUNIT hItem)
{
    return ITEMSHasInventory(hItem) && hItem->ptInventory != nullptr &&
           INVENTORYGetItemCount(hItem->ptInventory) > 0;
}

void sMarkChanged(HUNIT hItem)
{
    ITEMSSetItemFlag(hItem, ITEMFLAG_CHANGED, 1);
}

// An item that holds others is marked changed when it moves; an empty one is left alone.
void sMarkChangedIfHolding(HUNIT hItem)
{
    if (sHasOwnItems(hItem))
    {
        sMarkChanged(hItem);
    }
}

// The record depends on the unit, the page and whether the game is an expansion game. A unit with
// no game is treated as not being in one.
int32_t sPageRecord(HUNIT hUnit, int32_t nPage)
{
    const SGAMEDATA* ptGame = hUnit->ptGame;
    return UnitGetInventoryRecordIndex(hUnit, nPage, ptGame != nullptr && ptGame->dwExpansion != 0);
}

// Adds stats only when the item counts as an active charm for this unit, so it can be called for
// whatever item has just been stored. Taking the item out again must be paired with
// ITEMSRemoveItemStats.
void sAddActiveCharmStats(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    if (ITEMSIsActiveCharm(hItem, hUnit))
    {
        sITEMSAddStatsList(ptGame, hItem, hUnit, 0);
    }
}

// Granted skills are kept for players alone; for other units the call has no effect. bAdd is 1
// when the item comes in and 0 when it leaves.
void sGiveSkill(HUNIT hUnit, HUNIT hItem, BOOL bAdd)
{
    if (sIsPlayer(hUnit))
    {
        ITEMSSetGrantedSkill(hUnit, hItem, bAdd);
    }
}

// Every successful body move ends with this. It has to come after the items and their stats have
// settled, because it checks weapon skills and refreshes item effects from what the unit now
// wears.
void sWeaponCheck(SGAMEDATA* ptGame, HUNIT hUnit)
{
    sItemsCheckWeaponSkills(ptGame, hUnit);
    ITEMSUpdateItemEffects(ptGame, hUnit, 0);
}

// Call it before the body changes: it notes the weapon wielded at that moment, and after the
// change that would be a different one. With nothing wielded, the earlier record stays.
void sRecordSwitchWeapon(HUNIT hUnit, SINVENTORY* ptInventory)
{
    if (const HUNIT hWielded = INVENTORYGetWieldedWeapon(ptInventory);
        hWielded != nullptr && sIsPlayer(hUnit))
    {
        UnitSetSwitchWeaponId(hUnit, hWielded);
    }
}

// Puts an item on the body; false (nothing changed) when the location
// refuses it.
bool sPutOnBody(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, int32_t nLoc)
{
    SINVENTORY* ptInventory = hUnit->ptInventory;
    const bool bSecondSet = nLoc == INVBODYLOC_RARM2 || nLoc == INVBODYLOC_LARM2;
    // The item must already be off the cursor and out of its grid. A refusal here returns before
    // the mode, page, flags or stats are touched, which is what lets callers put the item back.
    if (!INVENTORYPlaceItemAtBodyLocation(ptInventory, hItem, nLoc))
    {
        return false;
    }
    if (!sAddToInventory(ptInventory, hItem, bSecondSet ? INVNODE_BODY2 : INVNODE_BODY))
    {
        // The placement went through but the item is not held as the expected kind of node, so it
        // is unlinked again and the caller gets it back loose.
        INVENTORYRemoveItem(ptInventory, hItem);
        return false;
    }
    ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nLoc));
    hItem->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hItem, ITEM_MODE_INVBODY);
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
    // The second weapon set is worn but not in use, so its items neither become the wielded weapon
    // nor add stats to the unit.
    if (!bSecondSet)
    {
        INVENTORYUpdateWieldedWeaponOnEquip(ptInventory, hItem);
        sITEMSAddStatsList(ptGame, hItem, hUnit, 0);
    }
    return true;
}

// Undoes a body placement that was refused after the item left the cursor.
void sBackToCursor(SINVENTORY* ptInventory, HUNIT hItem)
{
    // The inventory's cursor slot and the item's mode have to agree, or sOnCursor would refuse the
    // item in the next request.
    INVENTORYSetCursorItem(ptInventory, hItem);
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
}

// Whether the unit meets the new item's requirements once the old item's
// stats are off; when not, the old item's stats go back and every client
// learns why (event code 20).
bool sMeetsWithout(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hNew, HUNIT hOld, BOOL bSkipRequirements)
{
    // The old item's stats come off before the check, because they could be what meets the new
    // item's requirements. If the new item needs 50 strength and the unit has 50 only with 5 from
    // the old one, it counts as 45 and fails.
    ITEMSRemoveItemStats(ptGame, hOld, hUnit, 0, 1);
    if (bSkipRequirements || ITEMSCheckRequirements(hNew, hUnit, 0, nullptr, nullptr, nullptr))
    {
        // On success the old item's stats stay off. The caller must go on to sReplaceOnBody, which
        // either leaves the old item off the body or wears it again and so adds the stats back.
        return true;
    }
    sITEMSAddStatsList(ptGame, hOld, hUnit, 0);
    SUnitQueueEventCode(hUnit, sgcEventCodeRequirements, nullptr);
    return false;
}

// Takes the old item off the body and puts the cursor item at the location;
// when the location refuses it, the old item goes back and the new one stays
// in hand (false).
bool sReplaceOnBody(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hNew, HUNIT hOld, int32_t nLoc, const char* szText)
{
    SINVENTORY* ptInventory = hUnit->ptInventory;
    // Read first, since it is needed to put the old item back, and it can differ from nLoc when
    // the item of the other hand is being replaced.
    const int32_t nOldLoc = ITEMSGetBodyLocation(hOld);
    INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hOld);
    sTakeOut(ptInventory, hOld, szText);
    // The new item leaves the cursor before it is placed, so that it is not held in two places at
    // once.
    INVENTORYSetCursorItem(ptInventory, nullptr);
    if (sPutOnBody(ptGame, hUnit, hNew, nLoc))
    {
        return true;
    }
    // The old location was emptied a few steps ago, so it has to accept its item again; sPutOnBody
    // also restores the stats that sMeetsWithout took off.
    const bool bBack = sPutOnBody(ptGame, hUnit, hOld, nOldLoc);
    PALU_ASSERT_TEXT(bBack, szText);
    sBackToCursor(ptInventory, hNew);
    return false;
}

// The number of usable belt slots with the belt item (null: no belt).
int32_t sBeltSlots(HUNIT hBelt)
{
    SBELTINITSTATS tBelt{};
    // With no belt the default kind still gives a slot count, so the result can be used for units
    // without a belt too.
    DataTablesGetBeltData(hBelt != nullptr ? UnitGetBeltType(hBelt) : sgcDefaultBeltKind, 0, &tBelt);
    return tBelt.nNumBoxes;
}

// Only asks: the position found is thrown away and nothing is reserved, so a later placement
// searches again.
bool sHasGridRoom(HUNIT hUnit, HUNIT hItem, int32_t nPage)
{
    int32_t nX = 0;
    int32_t nY = 0;
    return INVENTORYFindFreePosition(hUnit->ptInventory, hItem, sPageRecord(hUnit, nPage), &nX, &nY, nPage) !=
           0;
}

// Looks for a free spot around the unit's own position. A null room means there is none, and
// callers must test that before they take the item from where it is.
HROOM sDropSpot(HUNIT hUnit, SCOLLISIONPOINT* ptSpot)
{
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hUnit), UnitGetPosY(hUnit)};
    return ITEMSFindDropPosition(UnitGetRoom(hUnit), &tPoint, ptSpot, 1);
}

} // namespace

// The exported forms here and at the end of the file only forward to the local helpers, so a
// change to a helper also changes the moves in the other files.
void sItemsSetCheat(int32_t* pnCheat, int32_t nValue)
{
    sSetCheat(pnCheat, nValue);
}

BOOL sItemsCheat(int32_t* pnCheat)
{
    return sCheat(pnCheat);
}

bool sItemsHeldInMode(SINVENTORY* ptInventory, HUNIT hItem, int32_t nMode)
{
    return sHeldInMode(ptInventory, hItem, nMode);
}

int32_t ITEMSGetCubeClass()
{
    return DataTablesGetItemIndexByCode(sgcCubeCode);
}

// ---------------------------------------------------------------------------
// Ground and cursor
// ---------------------------------------------------------------------------

void ITEMSGroundToCursor(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t* pnCheat)
{
    sCheckGame(ptGame, hPlayer);
    sSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hPlayer);
    // Refused quietly, because an honest client can ask for this when its view is a little behind.
    // It comes before sNewItemMarks, so a refusal here leaves the marks alone.
    if (INVENTORYGetCursorItem(ptInventory) != nullptr || PlayerIsBusy(hPlayer))
    {
        return;
    }
    sNewItemMarks(hPlayer);
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    // An id that names no item is not held against the client here, whereas ITEMSGroundToInventory
    // sets the cheat flag for it.
    if (hItem == nullptr)
    {
        return;
    }
    // The item exists but does not lie on the ground in a room, so the request breaks the rules.
    if (UnitGetMode(hItem) != ITEM_MODE_ONGROUND || UnitGetRoom(hItem) == nullptr)
    {
        sSetCheat(pnCheat, 1);
        return;
    }
    if (!sItemsCanPickUp(ptGame, hPlayer, hItem))
    {
        sRefusePickUp(hPlayer, hItem, sgcEventCodeRefused);
        return;
    }
    // Gold does not go on the cursor: it is handed to sItemsPickUpGold, and the pick-up event is
    // sent only when that reports success.
    if (ITEMSGetType(hItem) == ITEMTYPE_GOLD)
    {
        if (sItemsPickUpGold(ptGame, hPlayer, hItem))
        {
            SUnitQueueEventCode(hPlayer, sgcEventCodePickUp, hPlayer);
        }
        return;
    }
    // Has to come before the mode changes hands: the room is told and the collision cleared while
    // the item still counts as lying there.
    sLeaveGround(hItem);
    hItem->dwFlags &= ~sgcUnitFlagListed;
    INVENTORYSetCursorItem(ptInventory, hItem);
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    // The command flag says which move took place; the other moves set bits of their own, for
    // example 0x80 for ground to grid and 0x4 for grid to cursor.
    ITEMSDataSetCmdFlags(hItem, 0x40, 1);
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    UnitSetUpdateFlags(hPlayer, 1);
    hItem->dwFlags &= ~sgcUnitFlagFromGround;
    sEnterUpdate(hPlayer, hItem);
    QUESTSItemPickedUp(ptGame, hPlayer, hItem);
    SUnitQueueEventCode(hPlayer, sgcEventCodePickUp, hPlayer);
}

// Stores an item in a page at the first position that fits. It returns 0 with nothing changed when
// there is none. The caller decides with bFromGround whether the item must also be taken out of
// its room.
BOOL sItemsPlaceInGrid(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, BOOL bFromGround, int32_t nPage,
                       const char* szFile, int32_t nLine)
{
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    SINVENTORY* ptInventory = sInventoryOf(hPlayer);
    (void)szFile;
    (void)nLine;
    // Placing comes before leaving the ground, so when the page is full the item still lies in its
    // room with its collision in place.
    if (!INVENTORYPlaceItemAutomatically(ptInventory, hItem, sPageRecord(hPlayer, nPage), 0, nPage))
    {
        return 0;
    }
    if (bFromGround)
    {
        sLeaveGround(hItem);
    }
    // The inventory belongs to a player, so this adds nothing; it confirms that the placement
    // above linked the item as a stored one.
    PALU_ASSERT_TEXT(sAddToInventory(ptInventory, hItem, INVNODE_STORED), "0");
    ITEMSSetInvPage(hItem, static_cast<uint8_t>(nPage));
    sGiveSkill(hPlayer, hItem, 1);
    sAddActiveCharmStats(ptGame, hPlayer, hItem);
    hItem->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hItem, ITEM_MODE_STORED);
    ITEMSDataSetCmdFlags(hItem, 0x80, 1);
    sEnterUpdate(hPlayer, hItem);
    hItem->dwFlags &= ~sgcUnitFlagFromGround;
    QUESTSItemPickedUp(ptGame, hPlayer, hItem);
    // The charm's stats were added above; the effects that follow from them are refreshed once the
    // item is in its final mode.
    if (ITEMSIsActiveCharm(hItem, hPlayer))
    {
        ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
        UnitSetUpdateFlags(hPlayer, 1);
    }
    return 1;
}

// Tries the destinations in a fixed order and stops at the first that takes the item: gold to the
// purse; a scroll into a tome, a tome into a tome, or a stack onto a stack; then the body, the
// belt and the main page. Until one succeeds the item must still be lying on the ground, because
// the last step refuses it where it lies.
void ITEMSGroundToInventory(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t* pnCheat)
{
    sCheckGame(ptGame, hPlayer);
    sSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hPlayer);
    if (INVENTORYGetCursorItem(ptInventory) != nullptr || PlayerIsBusy(hPlayer))
    {
        return;
    }
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    // The three faults are treated alike: no such item, not in ground mode, or in no room all set
    // the cheat flag.
    if (hItem == nullptr || UnitGetMode(hItem) != ITEM_MODE_ONGROUND || UnitGetRoom(hItem) == nullptr)
    {
        sSetCheat(pnCheat, 1);
        return;
    }
    sNewItemMarks(hPlayer);
    if (!sItemsCanPickUp(ptGame, hPlayer, hItem))
    {
        sRefusePickUp(hPlayer, hItem, sgcEventCodeRefused);
        return;
    }
    // Queued before a destination is known, so a player whose inventory is full gets this code
    // first and the no-room code after it.
    SUnitQueueEventCode(hPlayer, sgcEventCodePickUp, hPlayer);
    if (ITEMSGetType(hItem) == ITEMTYPE_GOLD)
    {
        // A pile is never an item the player keeps: what did not fit stays
        // on the ground.
        sItemsPickUpGold(ptGame, hPlayer, hItem);
        return;
    }
    if (ITEMSIsA(hItem, ITEMTYPE_SCROLL))
    {
        const HUNIT hTome = INVENTORYFindMatchingTome(ptInventory, hItem, nullptr);
        // The scroll move gets a flag of its own. If it refuses, the request goes on to the belt
        // or the grid, and the client must not be flagged for a tome it did not name.
        int32_t nScrollCheat = 0;
        if (hTome != nullptr &&
            ITEMSScrollToBook(ptGame, hPlayer, UnitGetId(hItem), UnitGetId(hTome), &nScrollCheat))
        {
            return;
        }
    }
    else if (ITEMSIsA(hItem, ITEMTYPE_TOME))
    {
        // When no merge takes place, the tome goes on through the steps below like another item.
        if (sItemsMergeTome(ptGame, hPlayer, hItem))
        {
            return;
        }
    }
    else if (ITEMSIsStackable(hItem) && ITEMSIsAutoStack(hItem) && sItemsAutoStack(ptGame, hPlayer, hItem))
    {
        return;
    }
    // A location counts only when it is above 0; with 0 the body is skipped and the belt is tried
    // next.
    if (int32_t nLoc = 0; sItemsFindBodyLocation(hPlayer, hItem, &nLoc, 0) && nLoc > 0)
    {
        if (INVENTORYCanEquipItem(hPlayer, nLoc, hItem, 0) != INVEQUIP_FREE)
        {
            sSetCheat(pnCheat, 1);
            return;
        }
        // Room and position are saved because sLeaveGround takes the item out of its room, and
        // ITEMSDropToFloor needs them should the equipping fail. The item is then back on the
        // ground, so the belt and grid steps below can take it from there.
        const HROOM hRoom = UnitGetRoom(hItem);
        const int32_t nX = UnitGetPosX(hItem);
        const int32_t nY = UnitGetPosY(hItem);
        sLeaveGround(hItem);
        if (ITEMSAutoEquip(ptGame, hPlayer, hItem, 0))
        {
            QUESTSItemPickedUp(ptGame, hPlayer, hItem);
            return;
        }
        // Not equipped after all: the item lies where it lay.
        ITEMSDropToFloor(ptGame, nullptr, hItem, hRoom, nX, nY);
    }
    // The order of the conditions matters: the first two only ask, the third really places the
    // item, so it may run only when both have agreed.
    if (ITEMSIsBeltable(hItem) && ITEMSCanGoToBelt(ptInventory, hItem) &&
        INVENTORYPlaceItemInBelt(ptInventory, hItem))
    {
        sLeaveGround(hItem);
        PALU_ASSERT_TEXT(sAddToInventory(ptInventory, hItem, INVNODE_BELT), "0");
        sGiveSkill(hPlayer, hItem, 1);
        // Asked once and kept, so that adding the stats and refreshing the effects rest on the
        // same answer although the item's mode changes in between.
        const bool bCharm = ITEMSIsActiveCharm(hItem, hPlayer) != 0;
        if (bCharm)
        {
            sITEMSAddStatsList(ptGame, hItem, hPlayer, 0);
        }
        hItem->dwFlags &= ~sgcUnitFlagListed;
        UnitSetMode(hItem, ITEM_MODE_BELT);
        ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
        ITEMSDataSetCmdFlags(hItem, 0x2000, 1);
        hItem->dwFlags &= ~sgcUnitFlagFromGround;
        sEnterUpdate(hPlayer, hItem);
        if (bCharm)
        {
            ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
            UnitSetUpdateFlags(hPlayer, 1);
        }
        return;
    }
    if (sItemsPlaceInGrid(ptGame, hPlayer, hItem, 1, sgcPageMain, __FILE__, __LINE__))
    {
        return;
    }
    // Reached when neither the stacks, the body, the belt nor the main page took the item; it
    // stays on the ground and the player learns that there is no room.
    sRefusePickUp(hPlayer, hItem, sgcEventCodeNoRoom);
}

void ITEMSCursorToGround(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId)
{
    sCheckGame(ptGame, hPlayer);
    SINVENTORY* ptInventory = sInventoryOf(hPlayer);
    sNewItemMarks(hPlayer);
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    // There is no cheat flag in this move, so an item that is not in this player's hand is simply
    // ignored.
    if (hItem == nullptr || !sOnCursor(ptInventory, hItem))
    {
        return;
    }
    SCOLLISIONPOINT tSpot{};
    // The spot is found before the cursor is emptied; with no free spot the item stays in hand.
    const HROOM hRoom = sDropSpot(hPlayer, &tSpot);
    if (hRoom == nullptr)
    {
        return;
    }
    INVENTORYSetCursorItem(ptInventory, nullptr);
    ITEMSDropToFloor(ptGame, hPlayer, hItem, hRoom, tSpot.nX, tSpot.nY);
    sMarkChangedIfHolding(hItem);
    ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
    PALU_ASSERT_TEXT(ITEMSGetBaseRow(hItem) != nullptr, "ptItemStats");
    // Other items are finished here; the rest deals with what the cube held, because its page
    // belongs to the player's inventory and not to the cube.
    if (ITEMSGetCode(hItem) != sgcCubeCode)
    {
        return;
    }
    // The cube's contents follow it out: into the main grid, else onto the
    // floor. One that finds neither stays in its page rather than be lost.
    SCLIENT* ptClient = sClientOf(hPlayer);
    for (HUNIT hInvItem = INVENTORYGetFirstItem(ptInventory); hInvItem != nullptr;)
    {
        // Fetched before the item is moved, since taking it out of the inventory breaks its link.
        // Should the walk meet an item again that was put into the main grid, its page is no
        // longer the cube's and it is skipped.
        const HUNIT hNext = INVENTORYGetNextItem(hInvItem);
        if (ITEMSGetInvPage(hInvItem) != sgcPageCube || INVENTORYGetItemNodeKind(hInvItem) != INVNODE_STORED)
        {
            hInvItem = hNext;
            continue;
        }
        SCOLLISIONPOINT tItemSpot{};
        // A place is secured before the item is touched. The floor is tried only when the main
        // grid has no room, and an item with neither is left alone.
        const bool bGrid = sHasGridRoom(hPlayer, hInvItem, sgcPageMain);
        const HROOM hItemRoom = bGrid ? nullptr : sDropSpot(hPlayer, &tItemSpot);
        if (!bGrid && hItemRoom == nullptr)
        {
            PaluWriteLog(
                "[ITEMSCursorToGround] item %u of the cube finds no place and stays in the cube page",
                UnitGetId(hInvItem));
            hInvItem = hNext;
            continue;
        }
        // The earlier page is noted, and the client told, while the item is still in the cube
        // page; after sTakeOut it is held nowhere.
        ITEMSSetPrevInvPage(hInvItem, sgcPageCube);
        if (ptClient != nullptr)
        {
            SCmdSendOwnedItemAction05(ptClient, hPlayer, ptClient, hInvItem, sgcGoneFlags);
        }
        sTakeOut(ptInventory, hInvItem, "hInvItem == hRemove");
        // ITEMSInsertInventoryGrid accepts only items in cursor mode.
        UnitSetMode(hInvItem, ITEM_MODE_ONCURSOR);
        if (bGrid)
        {
            // The insertion reads the target page from the item itself, so it has to be set first;
            // there is no parameter for it.
            ITEMSSetInvPage(hInvItem, sgcPageMain);
            // The cube left the cursor already, so the insertion below may
            // take the item as if it were held in hand.
            INVENTORYSetCursorItem(ptInventory, hInvItem);
            // The first 1 asks for automatic placement, so the two zeros for the position go
            // unused; the second asks for the update marks. The null inventory stands for the
            // player's own.
            ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hInvItem), 0, 0, 1, 1,
                                     nullptr);
        }
        else
        {
            ITEMSSetInvPage(hInvItem, ITEMS_NO_PAGE);
            ITEMSDropToFloor(ptGame, hPlayer, hInvItem, hItemRoom, tItemSpot.nX, tItemSpot.nY);
        }
        hInvItem = hNext;
    }
}

// Puts the cursor item into the page that is already set on the item. Callers must set that page
// first. With bAuto the position is searched for, otherwise nX and nY are used. When the place is
// refused, an item from the cursor goes back there and the result is 0.
BOOL ITEMSInsertInventoryGrid(const char* szFile, int32_t nLine, SGAMEDATA* ptGame, HUNIT hPlayer,
                              uint32_t dwItemId, int32_t nX, int32_t nY, BOOL bAuto, BOOL bNotify,
                              SINVENTORY* ptInventory)
{
    (void)szFile;
    (void)nLine;
    // Missing arguments are refused here, not asserted as in the other moves.
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    sNewItemMarks(hPlayer);
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    if (ptInventory == nullptr)
    {
        ptInventory = hPlayer->ptInventory;
    }
    if (hItem == nullptr || ptInventory == nullptr || UnitGetMode(hItem) != ITEM_MODE_ONCURSOR)
    {
        return 0;
    }
    const int32_t nPage = ITEMSGetInvPage(hItem);
    const bool bPlayer = sIsPlayer(hPlayer);
    // Only for a player does this page mean trade copies; for other units the cursor rule below
    // applies on every page.
    const bool bMirror = bPlayer && nPage == sgcPageMirror;
    // Only the unit's own cursor item moves (the trade mirror holds copies
    // that are on no cursor).
    if (!bMirror && INVENTORYGetCursorItem(ptInventory) != hItem)
    {
        return 0;
    }
    // Taken from hPlayer even when the caller passes another inventory.
    const int32_t nRecord = sPageRecord(hPlayer, nPage);
    if (bMirror)
    {
        // The cursor stays as it is: take the copy out of the way first.
        INVENTORYUnlinkItem(hItem);
    }
    else
    {
        INVENTORYSetCursorItem(ptInventory, nullptr);
    }
    // Negative coordinates are raised to 0: a request for column -3, row 2 is tried at column 0,
    // row 2.
    const BOOL bPlaced = bAuto ? INVENTORYPlaceItemAutomatically(ptInventory, hItem, nRecord, 0, nPage)
                               : INVENTORYPlaceItemAtPosition(ptInventory, hItem, std::max(nX, 0),
                                                              std::max(nY, 0), nRecord, 0, nPage);
    if (!bPlaced || !sAddToInventory(ptInventory, hItem, INVNODE_STORED))
    {
        // Covers both failures, a place refused and an item not held as stored. A trade copy has
        // no cursor to return to and is left unlinked.
        INVENTORYRemoveItem(ptInventory, hItem);
        if (!bMirror)
        {
            sBackToCursor(ptInventory, hItem);
        }
        return 0;
    }
    // An item put into the stash grants no skill; on the other pages it does.
    if (nPage != sgcPageStash)
    {
        sGiveSkill(hPlayer, hItem, 1);
    }
    hItem->dwFlags &= ~sgcUnitFlagListed;
    sAddActiveCharmStats(ptGame, hPlayer, hItem);
    UnitSetMode(hItem, ITEM_MODE_STORED);
    // Without bNotify the item is stored correctly but nothing marks it for the clients, so the
    // caller has to see to that.
    if (bNotify)
    {
        ITEMSDataSetCmdFlags(hItem, 0x2, 1);
        sMarkChangedIfHolding(hItem);
        ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
        sEnterUpdate(hPlayer, hItem);
    }
    // An item that lands in the trade page also becomes part of the offer; ITEMSGridToCursor
    // withdraws it again.
    if (bPlayer && nPage == sgcPageTrade)
    {
        PlayerTradeOfferItem(ptGame, hPlayer, hItem);
    }
    if (ITEMSIsActiveCharm(hItem, hPlayer))
    {
        ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
        UnitSetUpdateFlags(hPlayer, 1);
    }
    return 1;
}

// Takes a stored item out of its page and into the hand. A null ptInventory means the player's
// own. Only a player's item goes on the cursor slot; for other units it just gets the cursor mode
// and the caller has to place it.
BOOL ITEMSGridToCursor(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t* pnCheat, BOOL bNotify,
                       BOOL bMarkRemoved, SINVENTORY* ptInventory, BOOL bAllowWithCursor)
{
    sCheckGame(ptGame, hPlayer);
    sSetCheat(pnCheat, 0);
    if (ptInventory == nullptr)
    {
        ptInventory = sInventoryOf(hPlayer);
    }
    const bool bPlayer = sIsPlayer(hPlayer);
    // A full hand is refused without a cheat flag. bAllowWithCursor lifts this for callers that
    // deal with the item in hand themselves.
    if (bPlayer && !bAllowWithCursor && INVENTORYGetCursorItem(ptInventory) != nullptr)
    {
        return 0;
    }
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    if (hItem == nullptr)
    {
        return sCheat(pnCheat);
    }
    // Kept because the page on the item is cleared further down. A player who is not busy may take
    // only from page 0: a request for page 4 is then a cheat, but passes this test while the
    // player is busy. Page 1 is refused in both cases.
    const uint8_t nPage = ITEMSGetInvPage(hItem);
    // A copy of a trade partner's offer is only shown, never taken.
    if (bPlayer && ((!PlayerIsBusy(hPlayer) && nPage != sgcPageMain) || nPage == sgcPageMirror))
    {
        return sCheat(pnCheat);
    }
    // This also stops a client from naming an item that is stored by somebody else or that lies in
    // the belt or on the body.
    if (!sHeldInMode(ptInventory, hItem, ITEM_MODE_STORED))
    {
        return sCheat(pnCheat);
    }
    sNewItemMarks(hPlayer);
    hItem->dwFlags &= ~sgcUnitFlagListed;
    // Taking an item out detaches its list, so its stats come off first.
    ITEMSRemoveItemStats(ptGame, hItem, hPlayer, 0, 1);
    sTakeOut(ptInventory, hItem, "hItem == hRemove");
    // The charm's stats are off by now, so the effects refreshed here no longer include it.
    if (ITEMSIsActiveCharm(hItem, hPlayer))
    {
        ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
        UnitSetUpdateFlags(hPlayer, 1);
    }
    // Undoes the grant made when the item was stored.
    sGiveSkill(hPlayer, hItem, 0);
    ITEMSSetPrevInvPage(hItem, nPage);
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    if (bPlayer && nPage != sgcPageMirror)
    {
        INVENTORYSetCursorItem(ptInventory, hItem);
    }
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    if (bNotify)
    {
        // Works only together with bNotify; without it the mark is not set.
        if (bMarkRemoved)
        {
            ITEMSSetItemFlag(hItem, sgcItemFlagNoCursor, 1);
        }
        // Uses the saved page, since the item's own was reset above.
        if (bPlayer && nPage == sgcPageTrade)
        {
            PlayerTradeWithdrawItem(ptGame, hPlayer, hItem);
        }
        ITEMSDataSetCmdFlags(hItem, 0x4, 1);
        sMarkChangedIfHolding(hItem);
        ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
        sEnterUpdate(hPlayer, hItem);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The body
// ---------------------------------------------------------------------------

BOOL ITEMSCursorToBody(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc,
                       BOOL bSkipRequirements, int32_t* pnCheat)
{
    sCheckGame(ptGame, hUnit);
    sSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hUnit);
    sNewItemMarks(hUnit);
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    // Naming an item that is not in this unit's hand counts as a cheat here, while
    // ITEMSCursorToGround only ignores it.
    if (hItem == nullptr || !sOnCursor(ptInventory, hItem))
    {
        return sCheat(pnCheat);
    }
    // An occupied location is refused quietly; the swaps below are the moves for that case.
    if (INVENTORYCanEquipItem(hUnit, nBodyLoc, hItem, bSkipRequirements) != INVEQUIP_FREE)
    {
        return 0;
    }
    // Unlike a taken location, unmet requirements set the cheat flag. sMeetsWithout is milder and
    // sends an event code, because there the shortfall can come from taking the old item off.
    if (!bSkipRequirements && !ITEMSCheckRequirements(hItem, hUnit, 0, nullptr, nullptr, nullptr))
    {
        return sCheat(pnCheat);
    }
    const bool bSecondSet = nBodyLoc == INVBODYLOC_RARM2 || nBodyLoc == INVBODYLOC_LARM2;
    // Putting something into the second set does not change the weapon in use, so the record is
    // left as it is.
    if (!bSecondSet)
    {
        sRecordSwitchWeapon(hUnit, ptInventory);
    }
    INVENTORYSetCursorItem(ptInventory, nullptr);
    if (!sPutOnBody(ptGame, hUnit, hItem, nBodyLoc))
    {
        // Refused after every check passed: the item stays in hand.
        sBackToCursor(ptInventory, hItem);
        return 0;
    }
    ITEMSDataSetCmdFlags(hItem, 0x8, 1);
    sMarkChanged(hItem);
    sEnterUpdate(hUnit, hItem);
    sWeaponCheck(ptGame, hUnit);
    return 1;
}

// Puts the cursor item into one hand and takes the item of the other hand into the cursor, for the
// case where the new item cannot be worn beside it. It is valid only when INVENTORYCanEquipItem
// answers INVEQUIP_REMOVE_OTHER.
BOOL ITEMSCursorToBodyRemoveOpposite(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc,
                                     BOOL bSkipRequirements, int32_t* pnCheat)
{
    sCheckGame(ptGame, hUnit);
    sSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hUnit);
    sNewItemMarks(hUnit);
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    if (hItem == nullptr || !sOnCursor(ptInventory, hItem) ||
        (nBodyLoc != INVBODYLOC_RARM && nBodyLoc != INVBODYLOC_LARM))
    {
        return sCheat(pnCheat);
    }
    // For a request on INVBODYLOC_RARM the item to remove is looked up at INVBODYLOC_LARM, and the
    // other way round.
    const int32_t nOther = nBodyLoc == INVBODYLOC_RARM ? INVBODYLOC_LARM : INVBODYLOC_RARM;
    HUNIT hOpposite = INVENTORYGetBodyItemByLocation(ptInventory, nOther);
    if (hOpposite == nullptr)
    {
        return sCheat(pnCheat);
    }
    // The item pointer is passed by address and may come back changed or null, so it is tested
    // again below.
    INVENTORYGetOtherHandItem(hUnit, ptInventory, &hOpposite, nOther);
    if (hOpposite == nullptr ||
        INVENTORYCanEquipItem(hUnit, nBodyLoc, hItem, bSkipRequirements) != INVEQUIP_REMOVE_OTHER)
    {
        return sCheat(pnCheat);
    }
    // A shortfall here is not a cheat: the stats are back on and the player has been told by event
    // code.
    if (!sMeetsWithout(ptGame, hUnit, hItem, hOpposite, bSkipRequirements))
    {
        return 0;
    }
    // Must come before sReplaceOnBody, which changes the wielded weapon.
    sRecordSwitchWeapon(hUnit, ptInventory);
    if (!sReplaceOnBody(ptGame, hUnit, hItem, hOpposite, nBodyLoc, "hOpposite == hRemove"))
    {
        return 0;
    }
    if (ITEMSIsA(hOpposite, ITEMTYPE_BELT))
    {
        sItemsTrimBelt(ptGame, hUnit, nullptr);
    }
    // The cursor is free now because sReplaceOnBody moved the new item from it to the body.
    INVENTORYSetCursorItem(ptInventory, hOpposite);
    hOpposite->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hOpposite, ITEM_MODE_ONCURSOR);
    // One command flag on the new item covers the whole exchange; the item that came off is not
    // entered for update itself.
    ITEMSDataSetCmdFlags(hItem, 0x10000, 1);
    sMarkChanged(hItem);
    sEnterUpdate(hUnit, hItem);
    sWeaponCheck(ptGame, hUnit);
    UnitSetUpdateFlags(hUnit, 1);
    return 1;
}

// Takes off whatever occupies the location and puts it in hand. With bNoCursor the item leaves the
// body but is not linked to the cursor, so the caller must take charge of it.
BOOL ITEMSBodyToCursor(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nBodyLoc, BOOL bNoCursor, int32_t* pnCheat)
{
    sCheckGame(ptGame, hUnit);
    sSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hUnit);
    if (INVENTORYGetCursorItem(ptInventory) != nullptr)
    {
        return 0;
    }
    HUNIT hItem = INVENTORYGetBodyItemByLocation(ptInventory, nBodyLoc);
    if (hItem == nullptr || INVENTORYUnitIsItem(hItem) == nullptr)
    {
        return 0;
    }
    sNewItemMarks(hUnit);
    // With a null item the question is about the location itself. Something must be there to take
    // off: either the location is occupied or the other hand holds a two-handed item that covers
    // it.
    const int32_t nCheck = INVENTORYCanEquipItem(hUnit, nBodyLoc, nullptr, 0);
    if (nCheck != INVEQUIP_OCCUPIED && nCheck != INVEQUIP_OTHER_TWOHANDED)
    {
        return sCheat(pnCheat);
    }
    // For an item that takes both hands the one to remove may sit at the other location, so hItem
    // can change here and everything below works on the result.
    INVENTORYGetOtherHandItem(hUnit, ptInventory, &hItem, nBodyLoc);
    if (hItem == nullptr)
    {
        return sCheat(pnCheat);
    }
    INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hItem);
    // The stats come off before the item is taken out, for the reason given in ITEMSGridToCursor.
    ITEMSRemoveItemStats(ptGame, hItem, hUnit, 0, 1);
    sTakeOut(ptInventory, hItem, "hItem == hRemove");
    // The belt is already off the body, and the null says that no new one replaces it, so what no
    // longer fits in the slots can be dealt with.
    if (ITEMSIsA(hItem, ITEMTYPE_BELT))
    {
        sItemsTrimBelt(ptGame, hUnit, nullptr);
    }
    if (bNoCursor)
    {
        ITEMSSetItemFlag(hItem, sgcItemFlagNoCursor, 1);
    }
    else
    {
        INVENTORYSetCursorItem(ptInventory, hItem);
    }
    hItem->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    ITEMSDataSetCmdFlags(hItem, 0x10, 1);
    sMarkChangedIfHolding(hItem);
    ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
    sEnterUpdate(hUnit, hItem);
    sWeaponCheck(ptGame, hUnit);
    return 1;
}

BOOL ITEMSSwapCursorWithBody(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc,
                             BOOL bSkipRequirements, int32_t* pnCheat)
{
    sCheckGame(ptGame, hUnit);
    // The second weapon set takes no part in this swap. The return comes before the cheat flag is
    // reset, so the caller's value stays as it was.
    if (nBodyLoc >= INVBODYLOC_RARM2)
    {
        return 0;
    }
    sSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hUnit);
    sNewItemMarks(hUnit);
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    // A different answer than INVEQUIP_SWAP means this is the wrong move for the situation, which
    // is refused without a flag.
    if (hItem == nullptr || !sOnCursor(ptInventory, hItem) ||
        INVENTORYCanEquipItem(hUnit, nBodyLoc, hItem, bSkipRequirements) != INVEQUIP_SWAP)
    {
        return 0;
    }
    HUNIT hBodyItem = INVENTORYGetBodyItemByLocation(ptInventory, nBodyLoc);
    INVENTORYGetOtherHandItem(hUnit, ptInventory, &hBodyItem, nBodyLoc);
    // Checked again after the lookup for the other hand, which may have changed the item or
    // cleared it.
    if (hBodyItem == nullptr || !sHeldInMode(ptInventory, hBodyItem, ITEM_MODE_INVBODY))
    {
        return sCheat(pnCheat);
    }
    if (!sMeetsWithout(ptGame, hUnit, hItem, hBodyItem, bSkipRequirements))
    {
        return 0;
    }
    sRecordSwitchWeapon(hUnit, ptInventory);
    if (!sReplaceOnBody(ptGame, hUnit, hItem, hBodyItem, nBodyLoc, "hBodyItem == hRemove"))
    {
        return sCheat(pnCheat);
    }
    // The new belt is passed along, since it is the one that sets how many slots remain.
    if (ITEMSIsA(hItem, ITEMTYPE_BELT))
    {
        sItemsTrimBelt(ptGame, hUnit, hItem);
    }
    INVENTORYSetCursorItem(ptInventory, hBodyItem);
    hBodyItem->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hBodyItem, ITEM_MODE_ONCURSOR);
    // Both items get command flag 0x20 and both are entered for update; the marks SwapOff and
    // SwapOn tell which one left the body and which one went on.
    ITEMSSetItemFlag(hBodyItem, sgcItemFlagSwapOff, 1);
    ITEMSDataSetCmdFlags(hBodyItem, 0x20, 1);
    sMarkChanged(hBodyItem);
    ITEMSSetItemFlag(hBodyItem, ITEMFLAG_DISABLED, 0);
    sEnterUpdate(hUnit, hBodyItem);
    ITEMSSetItemFlag(hItem, sgcItemFlagSwapOn, 1);
    sMarkChanged(hItem);
    ITEMSDataSetCmdFlags(hItem, 0x20, 1);
    sEnterUpdate(hUnit, hItem);
    sWeaponCheck(ptGame, hUnit);
    return 1;
}

// For a cursor item that displaces the items of both hands: the one at nBodyLoc goes to the cursor
// and the one in the other hand into the main page. It is done in two stages, first the other
// hand, then the swap.
BOOL ITEMSDoubleSwapCursorWithBody(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc,
                                   int32_t* pnCheat)
{
    sCheckGame(ptGame, hUnit);
    sSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hUnit);
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    // The requirements are checked here with both old items still on. They are checked again by
    // sMeetsWithout when both are off, because each may have helped to meet them.
    if (hItem == nullptr || !sOnCursor(ptInventory, hItem) ||
        INVENTORYCanEquipItem(hUnit, nBodyLoc, hItem, 0) != INVEQUIP_SWAP_OTHER_TO_PAGE ||
        !ITEMSCheckRequirements(hItem, hUnit, 0, nullptr, nullptr, nullptr))
    {
        return 0;
    }
    sNewItemMarks(hUnit);
    const int32_t nOther = nBodyLoc == INVBODYLOC_LARM ? INVBODYLOC_RARM : INVBODYLOC_LARM;
    // Room in the main page for the other hand's item is confirmed before something is moved.
    if (!INVENTORYFindFreePositionForBodyItem(ptInventory, nullptr, nOther, sPageRecord(hUnit, sgcPageMain)))
    {
        return sCheat(pnCheat);
    }
    const HUNIT hOpposite = INVENTORYGetBodyItemByLocation(ptInventory, nOther);
    const HUNIT hSelected = INVENTORYGetBodyItemByLocation(ptInventory, nBodyLoc);
    PALU_ASSERT_TEXT(hOpposite != nullptr, "hOpposite");
    PALU_ASSERT_TEXT(hSelected != nullptr, "hSelected");
    if (!sHeldInMode(ptInventory, hOpposite, ITEM_MODE_INVBODY) ||
        !sHeldInMode(ptInventory, hSelected, ITEM_MODE_INVBODY))
    {
        return sCheat(pnCheat);
    }
    // Wielded weapon, stats, then removal: each step needs the item to be still on the body or its
    // stats still attached.
    INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hOpposite);
    ITEMSRemoveItemStats(ptGame, hOpposite, hUnit, 0, 1);
    sTakeOut(ptInventory, hOpposite, "hOpposite == hRemove");
    if (!INVENTORYPlaceItemAutomatically(ptInventory, hOpposite, sPageRecord(hUnit, sgcPageMain), 0,
                                         sgcPageMain) ||
        !sAddToInventory(ptInventory, hOpposite, INVNODE_STORED))
    {
        // The free place was found above; should it vanish, the item goes back.
        INVENTORYRemoveItem(ptInventory, hOpposite);
        // Wearing it again also gives back the stats removed above, so the unit ends as it began.
        const bool bBack = sPutOnBody(ptGame, hUnit, hOpposite, nOther);
        PALU_ASSERT_TEXT(bBack, "hOpposite");
        return sCheat(pnCheat);
    }
    ITEMSSetInvPage(hOpposite, sgcPageMain);
    hOpposite->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hOpposite, ITEM_MODE_STORED);
    ITEMSSetItemFlag(hOpposite, ITEMFLAG_DISABLED, 0);
    // The item is entered for update on its own, because this stage stands even if the second one
    // is refused.
    ITEMSDataSetCmdFlags(hOpposite, 0x4000, 1);
    sMarkChanged(hOpposite);
    sEnterUpdate(hUnit, hOpposite);
    if (!sMeetsWithout(ptGame, hUnit, hItem, hSelected, 0))
    {
        // The other hand's item stays in the grid; the new one is announced
        // in hand again.
        UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
        ITEMSDataSetCmdFlags(hItem, ITEM_CMDFLAG_SETHANDITEM, 1);
        sEnterUpdate(hUnit, hItem);
        return 0;
    }
    // On refusal the selected item is worn again and the new one is back in hand.
    if (!sReplaceOnBody(ptGame, hUnit, hItem, hSelected, nBodyLoc, "hSelected == hRemove"))
    {
        return sCheat(pnCheat);
    }
    INVENTORYSetCursorItem(ptInventory, hSelected);
    hSelected->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hSelected, ITEM_MODE_ONCURSOR);
    ITEMSDataSetCmdFlags(hSelected, 0x10, 1);
    sMarkChanged(hSelected);
    ITEMSSetItemFlag(hSelected, ITEMFLAG_DISABLED, 0);
    sEnterUpdate(hUnit, hSelected);
    // The two items carry the same command flags as a plain equip (0x8) and a plain removal
    // (0x10); this mark shows that the equip was part of a double swap.
    ITEMSSetItemFlag(hItem, sgcItemFlagDoubleSwap, 1);
    ITEMSDataSetCmdFlags(hItem, 0x8, 1);
    sMarkChanged(hItem);
    sEnterUpdate(hUnit, hItem);
    sWeaponCheck(ptGame, hUnit);
    return 1;
}

// Moves a stored item straight to the body without passing the cursor. It takes no cheat flag, so
// a request that cannot be done just returns 0. Whether the location is free is left to
// sPutOnBody.
BOOL ITEMSGridToBody(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc)
{
    sCheckGame(ptGame, hUnit);
    SINVENTORY* ptInventory = sInventoryOf(hUnit);
    sNewItemMarks(hUnit);
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    if (hItem == nullptr || !sHeldInMode(ptInventory, hItem, ITEM_MODE_STORED) ||
        !ITEMSCheckRequirements(hItem, hUnit, 0, nullptr, nullptr, nullptr))
    {
        return 0;
    }
    // Page and cell are read before the item is taken out, because the way back needs them. For a
    // stored item the unit position is its cell in the grid.
    const uint8_t nPage = ITEMSGetInvPage(hItem);
    const int32_t nX = UnitGetPosX(hItem);
    const int32_t nY = UnitGetPosY(hItem);
    ITEMSRemoveItemStats(ptGame, hItem, hUnit, 0, 1);
    sTakeOut(ptInventory, hItem, "hGridItem == hRemove");
    if (!sPutOnBody(ptGame, hUnit, hItem, nBodyLoc))
    {
        // The location is taken: the weapon stays where it lay.
        const BOOL bBack =
            INVENTORYPlaceItemAtPosition(ptInventory, hItem, nX, nY, sPageRecord(hUnit, nPage), 0, nPage);
        PALU_ASSERT_TEXT(bBack, "0");
        // Gives back what ITEMSRemoveItemStats took. The mode and page need no repair: sPutOnBody
        // changes them only after it has accepted the item.
        sAddActiveCharmStats(ptGame, hUnit, hItem);
        return 0;
    }
    // Only a warning; the move is completed all the same.
    if (ITEMSIsA(hItem, ITEMTYPE_CHARM))
    {
        PaluAssertWarn("!ITEMSIsA(hGridItem,ITEMTYPE_CHARM)", __FILE__, __LINE__);
    }
    ITEMSDataSetCmdFlags(hItem, 0x8000, 1);
    sMarkChangedIfHolding(hItem);
    ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
    sEnterUpdate(hUnit, hItem);
    sWeaponCheck(ptGame, hUnit);
    return 1;
}

// ---------------------------------------------------------------------------
// Steps the other move files share
// ---------------------------------------------------------------------------

void sItemsClearNewMarks(HUNIT hUnit)
{
    sNewItemMarks(hUnit);
}

void sItemsEnterUpdate(HUNIT hOwner, HUNIT hItem)
{
    sEnterUpdate(hOwner, hItem);
}

void sItemsLeaveGround(HUNIT hItem)
{
    sLeaveGround(hItem);
}

HUNIT sItemsFindItem(SGAMEDATA* ptGame, uint32_t dwItemId)
{
    return sFindItem(ptGame, dwItemId);
}

void sItemsTakeOut(SINVENTORY* ptInventory, HUNIT hItem, const char* szText)
{
    sTakeOut(ptInventory, hItem, szText);
}

SCLIENT* sItemsClientOf(HUNIT hUnit)
{
    return sClientOf(hUnit);
}

BOOL sItemsPutOnBody(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, int32_t nBodyLoc)
{
    // The result is what callers must act on: 0 means the item is held nowhere and has to be put
    // back by them.
    return sPutOnBody(ptGame, hUnit, hItem, nBodyLoc) ? 1 : 0;
}

int32_t sItemsBeltSlots(HUNIT hBelt)
{
    // Null is allowed and gives the slots of a unit without a belt.
    return sBeltSlots(hBelt);
}

SINVENTORY* sItemsInventoryOf(HUNIT hUnit)
{
    return sInventoryOf(hUnit);
}

bool sItemsOnCursor(SINVENTORY* ptInventory, HUNIT hItem)
{
    return sOnCursor(ptInventory, hItem);
}

void sItemsBackToCursor(SINVENTORY* ptInventory, HUNIT hItem)
{
    // The cursor has to be empty beforehand, since whatever was there is replaced without being
    // looked at.
    sBackToCursor(ptInventory, hItem);
}

bool sItemsAddToInventory(SINVENTORY* ptInventory, HUNIT hItem, int32_t nKind)
{
    // For a unit's inventory this only confirms a placement; the item has to be placed first.
    return sAddToInventory(ptInventory, hItem, nKind);
}

void sItemsGiveSkill(HUNIT hUnit, HUNIT hItem, BOOL bAdd)
{
    sGiveSkill(hUnit, hItem, bAdd);
}

void sItemsAddActiveCharmStats(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    sAddActiveCharmStats(ptGame, hUnit, hItem);
}

bool sItemsHasGridRoom(HUNIT hUnit, HUNIT hItem, int32_t nPage)
{
    // The answer holds only until the inventory changes, so place the item right after asking.
    return sHasGridRoom(hUnit, hItem, nPage);
}

HROOM sItemsDropSpot(HUNIT hUnit, SCOLLISIONPOINT* ptSpot)
{
    // The room returned belongs together with ptSpot; with a null room the spot must not be used.
    return sDropSpot(hUnit, ptSpot);
}

int32_t sItemsPageRecord(HUNIT hUnit, int32_t nPage)
{
    return sPageRecord(hUnit, nPage);
}

void sItemsMarkChangedIfHolding(HUNIT hItem)
{
    sMarkChangedIfHolding(hItem);
}
