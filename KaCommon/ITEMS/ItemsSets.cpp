// Set items and set bonuses: the worn members of a set, the item's own bonus
// lists switched by the members worn, and the wearer's list of the set's
// partial and full bonuses.
#include "KaCommon/ITEMS/ItemsSets.h"

#include <bit>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// `add func` of a set item row.
constexpr uint8_t sgcAddFuncByMembers = 1; // one list per other member worn
constexpr uint8_t sgcAddFuncByCount = 2;   // lists by the number of members worn

const SSETSTATS* sItemsGetSet(const SSETITEMSTATS* ptRow)
{
    return ptRow != nullptr ? DataTablesGetSetStats(ptRow->nSetId) : nullptr;
}

// Switches list k (state 165 + k) of the item on or off.
void sItemsSwitchBonusList(HUNIT hItem, int32_t nList, bool bOn)
{
    // The flag is inverted: a bonus list that is on is written as 0, one that is off as 1.
    StatsSetListStored(hItem, STATE_ITEMSET1 + nList, bOn ? 0 : 1);
}

// Bits of dwMask are set positions worn. A mask of 0 switches off each list the row's add func
// covers; a row with another add func is left untouched.
void sItemsSwitchOwnLists(HUNIT hItem, const SSETITEMSTATS* ptRow, uint32_t dwMask)
{
    if (ptRow->nAddFunc == sgcAddFuncByMembers)
    {
        const int32_t nOwn = ptRow->nSetItemPos;
        for (int32_t nPosition = 0; nPosition < MAX_SET_ITEMS_PER_SET; ++nPosition)
        {
            if (nPosition != nOwn)
            {
                // The item has no list for itself, so positions above its own move down by one.
                // With own position 2, positions 0, 1, 3 and 4 use lists 0, 1, 2 and 3.
                sItemsSwitchBonusList(hItem, nPosition > nOwn ? nPosition - 1 : nPosition,
                                      (dwMask & (1u << nPosition)) != 0);
            }
        }
    }
    else if (ptRow->nAddFunc == sgcAddFuncByCount)
    {
        // A mask with bits beyond the set positions counts as no members worn.
        const int32_t nWorn = dwMask < (1u << MAX_SET_ITEMS_PER_SET) ? std::popcount(dwMask) : 0;
        for (int32_t nList = 0; nList < NUM_ITEMSET_STATES; ++nList)
        {
            // The first list needs two members: 3 worn switch on lists 0 and 1, while 0 or 1 worn
            // give a negative limit and switch all off.
            sItemsSwitchBonusList(hItem, nList, nList <= nWorn - 2);
        }
    }
}

// Makes, refreshes or removes the wearer's list of the item's set.
void sItemsUpdateWearerList(HUNIT hUnit, HUNIT hItem, const SSETITEMSTATS* ptRow, int32_t eOp)
{
    const int32_t nQuality = ITEMSGetItemQuality(hUnit);
    // The wearer may itself be an item; one of these qualities gets no wearer list.
    if (ITEMSGetItemData(hUnit) != nullptr && nQuality >= ITEMQUALITY_MAGIC && nQuality <= ITEMQUALITY_NAMED)
    {
        return;
    }
    SSTATLIST* ptSetList = nullptr;
    int32_t nFreeState = 0;
    // The scan runs on past a free state, because the set's list may sit in a later one. Stopping
    // early would create a second list for the same set.
    for (int32_t nState = STATE_ITEMSET1; nState < STATE_ITEMSET1 + NUM_WEARER_SET_STATES; ++nState)
    {
        SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
        if (ptList == nullptr)
        {
            nFreeState = nFreeState != 0 ? nFreeState : nState;
        }
        else if (ptSetList == nullptr && StatsGetListStat(ptList, STAT_BONUS_VALUE, 0) == ptRow->nSetId)
        {
            ptSetList = ptList;
        }
    }
    if (eOp == ITEMSSETOP_TAKEN_OFF)
    {
        if (ptSetList != nullptr)
        {
            StatsDetachList(hUnit, ptSetList);
            StatsFreeList(ptSetList);
        }
        return;
    }
    if (ptSetList == nullptr)
    {
        if (nFreeState == 0)
        {
            return; // six sets are already worn
        }
        ptSetList = StatsAllocList(hUnit->hPool, 0, 0, UNIT_ITEM, hItem->dwUnitId);
        if (ptSetList == nullptr)
        {
            return;
        }
        StatsAttachList(hUnit, ptSetList, 1);
        StatsSetListState(ptSetList, nFreeState);
    }
    else
    {
        // Reuses the list under its present state, emptied first so that old bonuses don't add to
        // the new ones.
        StatsClearList(ptSetList);
    }
    // The set id is the mark by which the scan above finds this list again, so it must be written
    // on both paths, before the bonuses.
    StatsAddListStat(ptSetList, STAT_BONUS_VALUE, ptRow->nSetId, 0);
    sItemModsApplySetBonuses(hUnit, hItem, StatsGetListState(ptSetList));
}

} // namespace

const SSETITEMSTATS* ITEMSGetSetItemRow(HUNIT hItem)
{
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    if (ptItemData == nullptr || ptItemData->nQuality != ITEMQUALITY_SET)
    {
        return nullptr;
    }
    // The file index is used as a set item row only after the quality test, as other qualities use
    // it for other tables.
    return DataTablesGetSetItemStats(ptItemData->nFileIndex);
}

int32_t ITEMSGetSetItemPosition(HUNIT hItem)
{
    const SSETITEMSTATS* ptRow = ITEMSGetSetItemRow(hItem);
    // Position 0 is a valid member, hence -1 for an item without a row.
    return ptRow != nullptr ? ptRow->nSetItemPos : -1;
}

// Builds one bit per set position, so two copies of the same member count once. Positions 0 and 2
// worn give 1 + 4 = 5.
uint32_t ITEMSGetWornSetMask(HUNIT hUnit, HUNIT hItem, BOOL bIncludeSelf)
{
    const SSETITEMSTATS* ptRow = ITEMSGetSetItemRow(hItem);
    // The set lookup also fails for a null ptRow, which lets the loop read ptRow->nSetId without a
    // test of its own.
    if (hUnit == nullptr || sItemsGetSet(ptRow) == nullptr || hUnit->ptInventory == nullptr)
    {
        return 0;
    }
    uint32_t dwMask = 0;
    for (HUNIT hWorn = INVENTORYGetFirstItem(hUnit->ptInventory); hWorn != nullptr;
         hWorn = INVENTORYGetNextItem(hWorn))
    {
        if ((hWorn == hItem && !bIncludeSelf) || INVENTORYGetItemNodeKind(hWorn) != INVNODE_BODY ||
            (ITEMSGetItemFlags(hWorn) & (ITEMFLAG_BROKEN | ITEMFLAG_DISABLED)) != 0)
        {
            continue;
        }
        const SSETITEMSTATS* ptWornRow = ITEMSGetSetItemRow(hWorn);
        // The range test keeps the shift within the bits that the count of members accepts.
        if (ptWornRow != nullptr && ptWornRow->nSetId == ptRow->nSetId && ptWornRow->nSetItemPos >= 0 &&
            ptWornRow->nSetItemPos < MAX_SET_ITEMS_PER_SET)
        {
            dwMask |= 1u << ptWornRow->nSetItemPos;
        }
    }
    return dwMask;
}

BOOL ITEMSUpdateSetBonuses(HUNIT hUnit, HUNIT hItem, int32_t eOp, BOOL bForce)
{
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    if (hUnit == nullptr || ptItemData == nullptr || hUnit->ptInventory == nullptr)
    {
        return 0;
    }
    // Both tests matter: the item must belong to this unit's inventory and lie in a body node.
    // Otherwise the mask stays 0.
    const bool bWorn = ptItemData->tNode.ptOwnerInventory == hUnit->ptInventory &&
                       INVENTORYGetItemNodeKind(hItem) == INVNODE_BODY;
    const uint32_t dwMask = bWorn ? ITEMSGetWornSetMask(hUnit, hItem, 1) : 0;
    const SSETITEMSTATS* ptRow = ITEMSGetSetItemRow(hItem);
    // Only hItem's own lists change here; the other worn members need their own call with bForce
    // to follow a changed mask.
    if (ptRow != nullptr && (bForce || eOp == ITEMSSETOP_PUT_ON))
    {
        sItemsSwitchOwnLists(hItem, ptRow, dwMask);
    }
    // bForce alone doesn't reach the wearer's list; that takes one of the two operations.
    if (sItemsGetSet(ptRow) != nullptr && (eOp == ITEMSSETOP_PUT_ON || eOp == ITEMSSETOP_TAKEN_OFF))
    {
        sItemsUpdateWearerList(hUnit, hItem, ptRow, eOp);
    }
    return 1;
}
