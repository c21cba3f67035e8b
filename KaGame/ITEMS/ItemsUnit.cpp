// Item units between their creation and their release: their timed events
// (replenish, timed stat lists), what a client is told of a ground item,
// removing and freeing items that leave an inventory for good, and finding
// a player's items.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

namespace
{

// Must match the slot of sItemEventReplenish in scpfnEventFunctions, since ITEMSFireEvent uses the
// event kind as the index.
constexpr int32_t sgcItemEventReplenish = 3;
constexpr int32_t sgcReplenishPeriod = 2500;
constexpr int32_t sgcReplenishMinimum = 125;
constexpr uint32_t sgcListFlagProperties = 0x40;
constexpr uint32_t sgcUnitFlagListed = 0x2;
constexpr uint32_t sgcUnitFlagHidden = 0x10;
constexpr uint32_t sgcUnitFlagDropped = 0x1000;
constexpr uint32_t sgcUnitFlagChanged = 0x1;
constexpr uint8_t sgcPageTrade = 1;
constexpr uint32_t sgcGoneFlags = 0x20;

// Raises a stat by one toward its maximum and schedules the next step.
int32_t sItemsReplenishStat(SGAMEDATA* ptGame, HUNIT hItem, int32_t nRateStat, int32_t nStat,
                            int32_t nMaximum)
{
    // A rate of zero returns 0, which tells sItemEventReplenish that this stat does not replenish
    // and that it may try the next one.
    const int32_t nRate = StatsGetUnitStat(hItem, nRateStat, 0);
    if (nRate == 0)
    {
        return 0;
    }
    // An item already at its maximum ends the chain, because no new event is queued. With a
    // maximum of 20, a value of 19 is raised to 20 and queued once more; that next firing finds 21
    // > 20 and stops.
    const int32_t nValue = StatsGetUnitStat(hItem, nStat, 0) + 1;
    if (nValue > nMaximum)
    {
        return 1;
    }
    StatsSetUnitStat(hItem, nStat, nValue, 0);
    // The stat rises whether or not an owner is found. The owner only matters for telling a client
    // and for the repair below.
    const uint32_t dwOwnerId = ITEMSGetOwnerId(hItem);
    const HUNIT hOwner = dwOwnerId != 0xFFFFFFFFu ? SUnitFindUnit(ptGame, UNIT_PLAYER, dwOwnerId) : nullptr;
    if (SCLIENT* ptClient = hOwner != nullptr ? UnitGetClient(hOwner, __FILE__, __LINE__) : nullptr)
    {
        SCmdSendItemStat(ptClient, hItem, 0, nStat, static_cast<uint32_t>(nValue), 0);
        // The durability branch of the caller is skipped for broken items, so a broken item gets
        // here through the quantity branch.
        if (nValue >= 1 && ITEMSCheckItemFlag(hItem, ITEMFLAG_BROKEN, __LINE__, __FILE__) != 0)
        {
            ITEMSSetRepaired(ptGame, hOwner, hItem);
        }
    }
    // The delay in frames shrinks as the rate grows, down to a floor. A rate of 10 waits 2500 / 10
    // + 1 = 251 frames; a rate of 25 would give 101 and is lifted to 125.
    EventAddUnitEvent(ptGame, hItem, sgcItemEventReplenish,
                      static_cast<int32_t>(ptGame->dwFrame) +
                          std::max(sgcReplenishPeriod / nRate + 1, sgcReplenishMinimum),
                      0, 0);
    return 1;
}

// Durability comes first, and quantity is only tried when durability does not apply or has no
// replenish rate. An item with a durability rate therefore never replenishes its quantity from the
// same event, even when its durability is full.
int32_t sItemEventReplenish(SGAMEDATA* ptGame, HUNIT hItem)
{
    if (ITEMSCheckItemFlag(hItem, ITEMFLAG_BROKEN, __LINE__, __FILE__) == 0 && ITEMSHasDurability(hItem))
    {
        const int32_t nResult =
            sItemsReplenishStat(ptGame, hItem, STAT_DURABILITY_REPLENISH_RATE, STAT_DURABILITY,
                                StatsGetUnitStat(hItem, STAT_MAX_DURABILITY, 0));
        if (nResult != 0)
        {
            return nResult;
        }
    }
    if (ITEMSIsStackable(hItem))
    {
        return sItemsReplenishStat(ptGame, hItem, STAT_QUANTITY_REPLENISH_RATE, STAT_QUANTITY,
                                   ITEMSGetTotalMaxStack(hItem));
    }
    return 0;
}

int32_t sItemEventQuest(SGAMEDATA*, HUNIT)
{
    return 0;
}

// Drops the timed stat lists that have run out by the current frame. Nothing is queued again here.
int32_t sItemEventExpireStats(SGAMEDATA* ptGame, HUNIT hItem)
{
    StatsExpireTimedLists(hItem, static_cast<int32_t>(ptGame->dwFrame));
    return 0;
}

using PFNITEMEVENT = int32_t (*)(SGAMEDATA*, HUNIT);
constexpr size_t sgcItemEventSlots = 15;
// The index is the event kind, so an entry cannot move without changing the kind that callers
// pass. Empty slots are legal and are skipped by ITEMSFireEvent.
constexpr std::array<PFNITEMEVENT, sgcItemEventSlots> scpfnEventFunctions = {
    /* 0 */ nullptr,
    /* 1 */ nullptr,
    /* 2 */ nullptr,
    /* 3 */ sItemEventReplenish,
    /* 4 */ sItemEventQuest,
    /* 5 */ nullptr,
    /* 6 */ nullptr,
    /* 7 */ nullptr,
    /* 8 */ nullptr,
    /* 9 */ nullptr,
    /* 10 */ nullptr,
    /* 11 */ nullptr,
    /* 12 */ sItemEventExpireStats,
    /* 13 */ nullptr,
    /* 14 */ nullptr,
};
static_assert(scpfnEventFunctions.size() == sgcItemEventSlots);

// Adapts sItemsRemoveFromPlayer to the callback form that SUnitIterateLivePlayers takes; pData
// must be the item's handle.
void sRemoveFromPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, void* pData)
{
    sItemsRemoveFromPlayer(ptGame, hPlayer, static_cast<HUNIT>(pData));
}

// For callers that know the item is in this inventory: a failed removal is an assertion, unlike in
// sItemsRemoveFromPlayer, where it is an ordinary result.
void sTakeOut(SINVENTORY* ptInventory, HUNIT hItem)
{
    const HUNIT hRemove = INVENTORYRemoveItem(ptInventory, hItem);
    PALU_ASSERT_TEXT(hRemove != nullptr, "hRemove");
    PALU_ASSERT_TEXT(hItem == hRemove, "hItem == hRemove");
}

// Only items whose row has both nQuest and nQuestDiffCheck are tested; the rest pass, as does an
// item without a row. A tested item with difficulty stat 1 passes in games of difficulty 0 and 1
// and fails in difficulty 2.
bool sPassesQuestTest(SGAMEDATA* ptGame, HUNIT hItem)
{
    const SITEMSTATS* ptRow = ITEMSGetBaseRow(hItem);
    if (ptRow == nullptr || ptRow->nQuest == 0 || ptRow->nQuestDiffCheck == 0)
    {
        return true;
    }
    return StatsGetUnitStat(hItem, STAT_QUEST_DIFFICULTY, 0) >= ptGame->bDifficulty;
}

// Returns null for a missing unit or one that is not a player, so callers can skip the message and
// still do the rest of their work.
SCLIENT* sClientOf(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER ? UnitGetClient(hUnit, __FILE__, __LINE__)
                                                                 : nullptr;
}

} // namespace

// The handler's return value is dropped, so a repeating event has to queue its own next firing, as
// sItemsReplenishStat does.
void ITEMSFireEvent(SGAMEDATA* ptGame, HUNIT hItem, int32_t eKind)
{
    // Like every unit event table: outside the table or an empty slot does
    // nothing; a slot that holds a function must hold a callable one.
    const PFNITEMEVENT* ppfnEvent = ChartGetRow(scpfnEventFunctions, eKind);
    if (ppfnEvent == nullptr || *ppfnEvent == nullptr)
    {
        return;
    }
    PALU_ASSERT_TEXT(!IsBadCodePtr(reinterpret_cast<const void*>(*ppfnEvent)),
                     "scpfnEventFunctions[eEventType]");
    (*ppfnEvent)(ptGame, hItem);
}

// The players' inventories and cursors let go of the item before the unit is freed; in the other
// order they would be left with a handle to a freed unit.
void ITEMSFreeItem(SGAMEDATA* ptGame, HUNIT hItem)
{
    if (ptGame == nullptr || hItem == nullptr)
    {
        return;
    }
    SUnitIterateLivePlayers(ptGame, sRemoveFromPlayer, hItem);
    SUnitFreeUnit(ptGame, hItem);
}

// Runs for players who may not hold the item at all, so finding nothing is normal. The cursor is
// looked at only when the inventory had nothing to remove, and is cleared only if it holds this
// very item.
void sItemsRemoveFromPlayer(SGAMEDATA*, HUNIT hPlayer, HUNIT hItem)
{
    SINVENTORY* ptInventory = hPlayer != nullptr ? hPlayer->ptInventory : nullptr;
    if (ptInventory == nullptr)
    {
        return;
    }
    if (INVENTORYRemoveItem(ptInventory, hItem) == nullptr && INVENTORYGetCursorItem(ptInventory) == hItem)
    {
        INVENTORYSetCursorItem(ptInventory, nullptr);
    }
}

// A null ptInventory means the unit's own inventory, which must then exist. An item on the cursor
// counts as being in the inventory.
BOOL ITEMSIsInInventory(HUNIT hUnit, HUNIT hItem, SINVENTORY* ptInventory)
{
    if (ptInventory == nullptr)
    {
        ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
        PALU_ASSERT_TEXT(ptInventory != nullptr, "hInventory");
    }
    return INVENTORYGetCursorItem(ptInventory) == hItem || INVENTORYIsItemInInventory(ptInventory, hItem) ? 1
                                                                                                          : 0;
}

// The cursor item is preferred over stored ones, and after it the first match in list order wins.
// Items on the trade page are passed over, as are items that fail the quest difficulty test.
HUNIT ITEMSFindPlayerItemByCode(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    SINVENTORY* ptInventory = hPlayer != nullptr ? hPlayer->ptInventory : nullptr;
    if (ptGame == nullptr || ptInventory == nullptr)
    {
        return nullptr;
    }
    if (const HUNIT hCursor = INVENTORYGetCursorItem(ptInventory);
        hCursor != nullptr && ITEMSGetCode(hCursor) == dwCode && sPassesQuestTest(ptGame, hCursor))
    {
        return hCursor;
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (INVENTORYUnitIsItem(hItem) != nullptr && ITEMSGetInvPage(hItem) != sgcPageTrade &&
            ITEMSGetCode(hItem) == dwCode && sPassesQuestTest(ptGame, hItem))
        {
            return hItem;
        }
    }
    return nullptr;
}

// Undoes the three marks of a rune word: the item flag, the first magic prefix and the stat list
// kept under STATE_RUNEWORD. Other items are left alone, so a second call does nothing.
void ITEMSRemoveRuneWord(SGAMEDATA*, HUNIT hItem)
{
    if (INVENTORYUnitIsItem(hItem) == nullptr ||
        ITEMSCheckItemFlag(hItem, ITEMFLAG_RUNEWORD, __LINE__, __FILE__) == 0)
    {
        return;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_RUNEWORD, 0);
    ITEMSSetMagicPrefix(hItem, 0, 0);
    if (SSTATLIST* ptList = StatsGetListByStateAndFlags(hItem, STATE_RUNEWORD, sgcListFlagProperties))
    {
        // The list has to be unhooked from the item before it is freed, or the item would still
        // point to it.
        StatsDetachList(hItem, ptList);
        StatsFreeList(ptList);
    }
}

// The base row is only read for real items. The row must allow an inventory, the unit must have
// one, and it must hold at least one item.
BOOL ITEMSHasSocketedItems(HUNIT hItem)
{
    const SITEMSTATS* ptRow = INVENTORYUnitIsItem(hItem) != nullptr ? ITEMSGetBaseRow(hItem) : nullptr;
    return ptRow != nullptr && ptRow->nHasInv != 0 && hItem->ptInventory != nullptr &&
                   INVENTORYGetItemCount(hItem->ptInventory) > 0
               ? 1
               : 0;
}

void ITEMSSendGroundItem(HUNIT hItem, SCLIENT* ptClient)
{
    if (hItem == nullptr || ptClient == nullptr || UnitGetMode(hItem) != ITEM_MODE_ONGROUND ||
        (hItem->dwFlags & sgcUnitFlagHidden) != 0)
    {
        return;
    }
    const HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    // The dropped flag chooses between two messages for the same item: action 02 when it is set,
    // action 03 otherwise.
    if ((hItem->dwFlags & sgcUnitFlagDropped) != 0)
    {
        SCmdSendItemAction02(ptClient, hPlayer, ptClient, hItem, 0);
    }
    else
    {
        SCmdSendItemAction03(ptClient, hPlayer, ptClient, hItem, 0);
    }
}

// The changed flag is read but not cleared, so the same change can be sent to several clients in
// turn.
void ITEMSSendUpdatedGroundItem(HUNIT hItem, SCLIENT* ptClient)
{
    if (hItem != nullptr && (hItem->dwFlags & sgcUnitFlagChanged) != 0)
    {
        ITEMSSendGroundItem(hItem, ptClient);
    }
}

BOOL InvModeReturnTrue(HUNIT)
{
    return 1;
}

// Neither handle is checked, and hItem must be in the inventory of hOwner or sTakeOut asserts. The
// item handle is dead on return.
void ITEMSRemoveAndFree(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, BOOL bNotify)
{
    hItem->dwFlags &= ~sgcUnitFlagListed;
    sTakeOut(hOwner->ptInventory, hItem);
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    if (bNotify)
    {
        // The message needs the item unit, so it goes out before ITEMSFreeItem.
        if (SCLIENT* ptClient = sClientOf(hOwner))
        {
            SUnitMsgSendRemove(hItem, ptClient);
        }
    }
    ITEMSFreeItem(ptGame, hItem);
}

// Sends nothing to the client: a caller that wants the owner told must do so first, while the item
// still exists.
void sItemsDeleteItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem)
{
    hItem->dwFlags &= ~sgcUnitFlagListed;
    sTakeOut(hOwner->ptInventory, hItem);
    ITEMSFreeItem(ptGame, hItem);
}

void ITEMSDeleteInventoryItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem)
{
    if (SCLIENT* ptClient = sClientOf(hOwner))
    {
        SCmdSendItemAction0F(ptClient, hItem, sgcGoneFlags);
    }
    sItemsDeleteItem(ptGame, hOwner, hItem);
}

// Returns 0 and changes nothing unless hItem is the item on the unit's cursor.
BOOL ITEMSDestroyCursorItem(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    if (hUnit == nullptr || hUnit->ptInventory == nullptr || hItem == nullptr ||
        INVENTORYGetCursorItem(hUnit->ptInventory) != hItem)
    {
        return 0;
    }
    if (SCLIENT* ptClient = sClientOf(hUnit))
    {
        SCmdSendClearCursor(ptClient, UnitGetType(hUnit), UnitGetId(hUnit));
    }
    // Cleared here because ITEMSFreeItem only visits players, and hUnit may be another kind of
    // unit.
    INVENTORYSetCursorItem(hUnit->ptInventory, nullptr);
    ITEMSFreeItem(ptGame, hItem);
    return 1;
}

// What happens depends on the item's mode. A stored item is freed, a worn one is handed to
// ITEMSBodyToCursor, and a cursor item is destroyed; an item in any other mode is left as it is.
void ITEMSDeletePlayerItem(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    if (ptGame == nullptr || hUnit == nullptr || INVENTORYUnitIsItem(hItem) == nullptr ||
        hUnit->ptInventory == nullptr)
    {
        return;
    }
    switch (UnitGetMode(hItem))
    {
    case ITEM_MODE_STORED:
        // The page is saved now because ITEMSRemoveAndFree overwrites it with ITEMS_NO_PAGE.
        ITEMSSetPrevInvPage(hItem, ITEMSGetInvPage(hItem));
        if (SCLIENT* ptClient = sClientOf(hUnit))
        {
            SCmdSendOwnedItemAction05(ptClient, hUnit, ptClient, hItem, sgcGoneFlags);
        }
        // No further notice is asked for, as the owner has just been told by action 05.
        ITEMSRemoveAndFree(ptGame, hUnit, hItem, 0);
        break;
    case ITEM_MODE_INVBODY:
    {
        int32_t nCheat = 0;
        ITEMSBodyToCursor(ptGame, hUnit, INVENTORYGetItemX(hUnit->ptInventory, hItem), 1, &nCheat);
        break;
    }
    case ITEM_MODE_ONCURSOR:
        if (INVENTORYGetCursorItem(hUnit->ptInventory) == hItem)
        {
            ITEMSDestroyCursorItem(ptGame, hUnit, hItem);
        }
        break;
    default:
        break;
    }
}

// Sets the mode, the command flag and the update marks only. It does not put the item in the
// inventory's cursor slot, so that has to be done separately.
BOOL ITEMSSetHandItem(SGAMEDATA*, HUNIT hUnit, HUNIT hItem)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    ITEMSDataSetCmdFlags(hItem, ITEM_CMDFLAG_SETHANDITEM, 1);
    INVENTORYAddItemId(hUnit->ptInventory, hItem);
    UnitSetUpdateFlags(hUnit, 1);
    return 1;
}
