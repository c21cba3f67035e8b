// The belt: a belt item taken onto the cursor, the cursor item swapped with a
// belt item, and the items of a column moved down over an emptied slot.
#include <cstdint>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The column count has to stay a power of two, because ITEMSBeltShiftColumn gets the column by
// masking the slot number with this value minus one.
constexpr int32_t sgcBeltColumns = 4;
constexpr int32_t sgcBeltRows = 4;
constexpr uint32_t sgcUnitFlagListed = 0x2;
constexpr uint32_t sgcItemFlagBelt = 0x400;
constexpr uint32_t sgcCmdFlagToCursor = 0x800;
constexpr uint32_t sgcCmdFlagSwapped = 0x1000;

// The item is in this unit's belt.
bool sInBelt(SINVENTORY* ptInventory, HUNIT hItem)
{
    // Items are looked up in the whole game by an id the caller passes in, so a belt mode alone
    // does not show whose belt it is. The inventory must also own the item and hold it on a belt
    // node.
    return UnitGetMode(hItem) == ITEM_MODE_BELT && INVENTORYGetOwnedItem(ptInventory, hItem) == hItem &&
           INVENTORYGetItemNodeKind(hItem) == INVNODE_BELT;
}

// The belt item leaves its slot for the cursor.
void sBeltItemToCursor(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, uint32_t dwCmdFlag)
{
    SINVENTORY* ptInventory = hUnit->ptInventory;
    sItemsTakeOut(ptInventory, hItem, "hBeltItem == hRemove");
    INVENTORYSetCursorItem(ptInventory, hItem);
    sItemsGiveSkill(hUnit, hItem, 0);
    hItem->dwFlags &= ~sgcUnitFlagListed;
    ITEMSRemoveItemStats(ptGame, hItem, hUnit, 0, 1);
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    ITEMSDataSetCmdFlags(hItem, dwCmdFlag, 1);
    sItemsEnterUpdate(hUnit, hItem);
}

} // namespace

// Answers 0 without a cheat report when the unit has no inventory or its cursor is taken. An id
// that names no item, or an item outside this belt, goes through sItemsCheat instead.
BOOL ITEMSBeltToCursor(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    sItemsSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = hUnit->ptInventory;
    if (ptInventory == nullptr || INVENTORYGetCursorItem(ptInventory) != nullptr)
    {
        return 0;
    }
    const HUNIT hItem = sItemsFindItem(ptGame, dwItemId);
    if (hItem == nullptr || !sInBelt(ptInventory, hItem))
    {
        return sItemsCheat(pnCheat);
    }
    sItemsClearNewMarks(hUnit);
    // The slot is read while the item still lies in the belt, since the shift after the removal
    // needs to know which column lost an item.
    const int32_t nSlot = INVENTORYGetItemX(ptInventory, hItem);
    sBeltItemToCursor(ptGame, hUnit, hItem, sgcCmdFlagToCursor);
    ITEMSBeltShiftColumn(ptGame, hUnit, nSlot);
    return 1;
}

// Both items are checked before either moves, so a refusal leaves belt and cursor as they were.
// The column is not shifted afterwards, because the cursor item fills the very slot the belt item
// left.
BOOL ITEMSSwapCursorWithBelt(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwCursorId, uint32_t dwBeltId,
                             int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    sItemsSetCheat(pnCheat, 0);
    sItemsClearNewMarks(hUnit);
    SINVENTORY* ptInventory = hUnit->ptInventory;
    const HUNIT hCursor = sItemsFindItem(ptGame, dwCursorId);
    const HUNIT hBelt = sItemsFindItem(ptGame, dwBeltId);
    if (ptInventory == nullptr || hCursor == nullptr || hBelt == nullptr ||
        INVENTORYGetCursorItem(ptInventory) != hCursor || UnitGetMode(hCursor) != ITEM_MODE_ONCURSOR ||
        !ITEMSIsBeltable(hCursor))
    {
        return 0;
    }
    if (!sInBelt(ptInventory, hBelt))
    {
        return sItemsCheat(pnCheat);
    }
    // Only a 1x1 item takes a slot; a larger one marked beltable is refused
    // before anything moves.
    uint8_t nWidth = 0;
    uint8_t nHeight = 0;
    if (!ITEMSGetDimensions(hCursor, &nWidth, &nHeight, __FILE__, __LINE__) || nWidth != 1 || nHeight != 1)
    {
        return 0;
    }
    const int32_t nSlot = INVENTORYGetItemX(ptInventory, hBelt);
    // The cursor is emptied first, then the belt item takes it over and thereby frees nSlot for
    // hCursor. Placing hCursor earlier would find the slot still occupied.
    INVENTORYSetCursorItem(ptInventory, nullptr);
    sBeltItemToCursor(ptGame, hUnit, hBelt, sgcCmdFlagSwapped);
    PALU_ASSERT_TEXT(INVENTORYPlaceItemInBeltSlot(ptInventory, hCursor, nSlot), "0");
    PALU_ASSERT_TEXT(INVENTORYGetOwnedItem(ptInventory, hCursor) == hCursor &&
                         INVENTORYGetItemNodeKind(hCursor) == INVNODE_BELT,
                     "0");
    // A belt position is a single slot number kept in x, with y at 0, in line with the x read from
    // hBelt above.
    UnitSetStaticX(hCursor, nSlot);
    UnitSetStaticY(hCursor, 0);
    sItemsGiveSkill(hUnit, hCursor, 1);
    hCursor->dwFlags &= ~sgcUnitFlagListed;
    if (ITEMSIsActiveCharm(hCursor, hUnit))
    {
        sITEMSAddStatsList(ptGame, hCursor, hUnit, 0);
    }
    UnitSetMode(hCursor, ITEM_MODE_BELT);
    ITEMSSetInvPage(hCursor, ITEMS_NO_PAGE);
    ITEMSDataSetCmdFlags(hCursor, sgcCmdFlagSwapped, 1);
    sItemsEnterUpdate(hUnit, hCursor);
    ITEMSUpdateItemEffects(ptGame, hUnit, 0);
    return 1;
}

// Walks the column from row 0 up and moves each item found to the lowest row not yet counted,
// which keeps their order. With slot 6 emptied, the column is 2; items in slots 2, 10 and 14 end
// in 2, 6 and 10.
void ITEMSBeltShiftColumn(SGAMEDATA*, HUNIT hUnit, int32_t nSlot)
{
    SINVENTORY* ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    if (ptInventory == nullptr)
    {
        return;
    }
    // Masking keeps the low two bits: slot 13 gives column 1, whose slots are 1, 5, 9 and 13.
    const int32_t nColumn = nSlot & (sgcBeltColumns - 1);
    int32_t nFound = 0;
    for (int32_t nRow = 0; nRow < sgcBeltRows; ++nRow)
    {
        const HUNIT hItem = INVENTORYGetBeltItem(ptInventory, nColumn + sgcBeltColumns * nRow);
        if (hItem == nullptr)
        {
            continue;
        }
        // While no gap has been passed, nRow equals nFound and the item stays put without an
        // update being queued for it.
        if (nRow != nFound &&
            INVENTORYPlaceItemInBeltSlot(ptInventory, hItem, nColumn + sgcBeltColumns * nFound))
        {
            ITEMSSetItemFlag(hItem, sgcItemFlagBelt, 1);
            ITEMSSetItemFlag(hItem, ITEMFLAG_CHANGED, 1);
            ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
            sItemsEnterUpdate(hUnit, hItem);
        }
        ++nFound;
    }
}
