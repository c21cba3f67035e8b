// Items that combine: a picked-up stack spread over the player's stacks of
// its kind, the cursor item stacked onto another, tomes taking the charges
// of other tomes and of scrolls of their spell, and the socketed items of one
// item copied into another. Every quantity that changes is told to the
// player's client.
#include <algorithm>
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr uint8_t sgcPageMirror = 1;
constexpr uint8_t sgcPageTrade = 2;
constexpr uint32_t sgcUnitFlagListed = 0x2;
constexpr uint32_t sgcItemFlagStacked = 0x8;
constexpr uint32_t sgcCmdFlagStacked = 0x100;

// Sets a stat of the item and tells the player's client.
void sTell(HUNIT hPlayer, HUNIT hItem, int32_t nStat, int32_t nValue)
{
    StatsSetUnitStat(hItem, nStat, nValue, 0);
    if (SCLIENT* ptClient = sItemsClientOf(hPlayer))
    {
        SCmdSendItemStat(ptClient, hItem, 0, nStat, static_cast<uint32_t>(nValue), 0);
    }
}

bool sBothTomes(HUNIT hA, HUNIT hB)
{
    return ITEMSGetType(hA) == ITEMTYPE_TOME && ITEMSGetType(hB) == ITEMTYPE_TOME;
}

int32_t sQuantity(HUNIT hItem)
{
    return StatsGetUnitStat(hItem, STAT_QUANTITY, 0);
}

// The target takes what fits of the source's quantity (and, when the source
// is used up, its lower durability). Answers the quantity the source keeps.
int32_t sMergeInto(HUNIT hPlayer, HUNIT hSource, HUNIT hTarget, int32_t nMax)
{
    const int32_t nSource = sQuantity(hSource);
    const int32_t nTarget = sQuantity(hTarget);
    PALU_ASSERT_TEXT(nSource >= 0, "nSrcValue >= 0");
    PALU_ASSERT_TEXT(nTarget >= 0, "nDstValue >= 0");
    PALU_ASSERT_TEXT(nMax >= 0, "nMaxStack >= 0");
    const int32_t nTaken = std::clamp(nMax - nTarget, 0, nSource);
    const int32_t nRest = nSource - nTaken;
    PALU_ASSERT_TEXT(nRest >= 0, "nQuantity >= 0");
    if (nRest == 0 && ITEMSHasDurability(hSource) &&
        StatsGetUnitStat(hSource, STAT_DURABILITY, 0) < StatsGetUnitStat(hTarget, STAT_DURABILITY, 0))
    {
        sTell(hPlayer, hTarget, STAT_DURABILITY, StatsGetUnitStat(hSource, STAT_DURABILITY, 0));
    }
    if (nTaken > 0)
    {
        sTell(hPlayer, hTarget, STAT_QUANTITY, nTarget + nTaken);
        if (sBothTomes(hSource, hTarget))
        {
            sItemsAddTomeCharges(hPlayer, hTarget, nTaken);
        }
    }
    return nRest;
}

// A used-up ground or cursor item leaves the world.
void sFreeUsedUp(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    if (ptInventory != nullptr && INVENTORYGetCursorItem(ptInventory) == hItem)
    {
        INVENTORYSetCursorItem(ptInventory, nullptr);
    }
    sItemsLeaveGround(hItem);
    hItem->dwFlags &= ~sgcUnitFlagListed;
    ITEMSFreeItem(ptGame, hItem);
}

} // namespace

BOOL sItemsAutoStack(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    if (ptInventory == nullptr || sQuantity(hItem) < 1)
    {
        return 0;
    }
    // Ammunition goes to the worn stacks first, then to the main page.
    bool bBody = ITEMSGetQuiverType(hItem) > 0;
    HUNIT hCandidate = nullptr;
    for (;;)
    {
        hCandidate = bBody ? INVENTORYFindStackableBodyItem(ptInventory, hItem, hCandidate)
                           : INVENTORYFindStackableItem(ptInventory, hItem, hCandidate);
        if (hCandidate == nullptr && bBody)
        {
            bBody = false;
            continue;
        }
        if (hCandidate == nullptr)
        {
            return 0;
        }
        // The searches start at the previous candidate, which is full by now.
        if (hCandidate == hItem || !ITEMSCanStack(hItem, hCandidate) ||
            sQuantity(hCandidate) >= ITEMSGetTotalMaxStack(hCandidate))
        {
            return 0;
        }
        const int32_t nRest = sMergeInto(hPlayer, hItem, hCandidate, ITEMSGetTotalMaxStack(hCandidate));
        StatsSetUnitStat(hItem, STAT_QUANTITY, nRest, 0);
        sItemsEnterUpdate(hPlayer, hCandidate);
        if (nRest == 0)
        {
            sFreeUsedUp(ptGame, hPlayer, hItem);
            return 1;
        }
    }
}

BOOL sItemsMergeTome(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hTome)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    const HUNIT hTarget =
        ptInventory != nullptr ? INVENTORYFindMatchingTome(ptInventory, hTome, nullptr) : nullptr;
    if (hTarget == nullptr || hTarget == hTome)
    {
        return 0;
    }
    const int32_t nSource = sQuantity(hTome);
    const int32_t nTarget = sQuantity(hTarget);
    const int32_t nMax = ITEMSGetTotalMaxStack(hTarget);
    PALU_ASSERT_TEXT(nSource >= 0, "nSrcValue >= 0");
    PALU_ASSERT_TEXT(nTarget >= 0, "nDstValue >= 0");
    PALU_ASSERT_TEXT(nMax >= 0, "nDstMaxValue >= 0");
    if (nSource + nTarget > nMax)
    {
        // The picked tome stays on the ground with what did not fit.
        const int32_t nTaken = std::max(nMax - nTarget, 0);
        sTell(hPlayer, hTarget, STAT_QUANTITY, nMax);
        sTell(hPlayer, hTome, STAT_QUANTITY, nSource - nTaken);
        sItemsAddTomeCharges(hPlayer, hTarget, nTaken);
        sItemsEnterUpdate(hPlayer, hTarget);
        return 1;
    }
    sTell(hPlayer, hTarget, STAT_QUANTITY, nSource + nTarget);
    sItemsAddTomeCharges(hPlayer, hTarget, nSource);
    sItemsEnterUpdate(hPlayer, hTarget);
    sFreeUsedUp(ptGame, hPlayer, hTome);
    return 1;
}

BOOL ITEMSCursorToStack(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwSourceId, uint32_t dwTargetId,
                        int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hUnit");
    if (pnCheat != nullptr)
    {
        *pnCheat = 0;
    }
    sItemsClearNewMarks(hPlayer);
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    if (dwSourceId == dwTargetId || ptInventory == nullptr)
    {
        return sItemsCheat(pnCheat);
    }
    const HUNIT hSource = sItemsFindItem(ptGame, dwSourceId);
    const HUNIT hTarget = sItemsFindItem(ptGame, dwTargetId);
    // The source is the player's own cursor item and the target an item the
    // player holds outside the trade pages; anything else is a cheat that
    // changes nothing (no other cursor item is let go).
    if (hSource == nullptr || hTarget == nullptr || INVENTORYGetCursorItem(ptInventory) != hSource ||
        UnitGetMode(hSource) != ITEM_MODE_ONCURSOR ||
        INVENTORYGetOwnedItem(ptInventory, hTarget) != hTarget || ITEMSGetInvPage(hTarget) == sgcPageTrade ||
        ITEMSGetInvPage(hTarget) == sgcPageMirror)
    {
        return sItemsCheat(pnCheat);
    }
    if (!ITEMSCanStack(hSource, hTarget))
    {
        return 0;
    }
    const int32_t nRest = sMergeInto(hPlayer, hSource, hTarget, ITEMSGetTotalMaxStack(hTarget));
    if (nRest > 0)
    {
        sTell(hPlayer, hSource, STAT_QUANTITY, nRest);
        ITEMSSetItemFlag(hTarget, sgcItemFlagStacked, 1);
    }
    else
    {
        StatsSetUnitStat(hSource, STAT_QUANTITY, 0, 0);
        INVENTORYSetCursorItem(ptInventory, nullptr);
        if (SCLIENT* ptClient = sItemsClientOf(hPlayer))
        {
            SCmdSendClearCursor(ptClient, UNIT_PLAYER, UnitGetId(hPlayer));
        }
        hSource->dwFlags &= ~sgcUnitFlagListed;
        ITEMSFreeItem(ptGame, hSource);
    }
    ITEMSDataSetCmdFlags(hTarget, sgcCmdFlagStacked, 1);
    sItemsEnterUpdate(hPlayer, hTarget);
    return 1;
}

BOOL ITEMSScrollToBook(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwScrollId, uint32_t dwTomeId,
                       int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hUnit");
    sItemsClearNewMarks(hPlayer);
    if (pnCheat != nullptr)
    {
        *pnCheat = 0;
    }
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    PALU_ASSERT_TEXT(ptInventory != nullptr, "hInventory");
    const HUNIT hScroll = sItemsFindItem(ptGame, dwScrollId);
    const HUNIT hTome = sItemsFindItem(ptGame, dwTomeId);
    if (hScroll == nullptr || hTome == nullptr || !ITEMSIsA(hScroll, ITEMTYPE_SCROLL))
    {
        return sItemsCheat(pnCheat);
    }
    const int32_t nScrollMode = UnitGetMode(hScroll);
    const bool bOnCursor =
        nScrollMode == ITEM_MODE_ONCURSOR && INVENTORYGetCursorItem(ptInventory) == hScroll;
    const bool bOnGround = nScrollMode == ITEM_MODE_ONGROUND && UnitGetRoom(hScroll) != nullptr;
    // The tome is one the player stores outside the trade pages, of the
    // scroll's spell; another spell changes nothing.
    if ((!bOnCursor && !bOnGround) || UnitGetMode(hTome) != ITEM_MODE_STORED ||
        ITEMSGetType(hTome) != ITEMTYPE_TOME || INVENTORYGetOwnedItem(ptInventory, hTome) != hTome ||
        ITEMSGetInvPage(hTome) == sgcPageMirror || ITEMSGetInvPage(hTome) == sgcPageTrade ||
        ITEMSGetMagicSuffix(hTome, 0) != ITEMSGetMagicSuffix(hScroll, 0))
    {
        return sItemsCheat(pnCheat);
    }
    const int32_t nCharges = sQuantity(hTome);
    if (nCharges >= ITEMSGetTotalMaxStack(hTome))
    {
        return 0;
    }
    if (bOnCursor)
    {
        if (SCLIENT* ptClient = sItemsClientOf(hPlayer))
        {
            SCmdSendClearCursor(ptClient, UNIT_PLAYER, UnitGetId(hPlayer));
        }
    }
    sFreeUsedUp(ptGame, hPlayer, hScroll);
    sTell(hPlayer, hTome, STAT_QUANTITY, nCharges + 1);
    sItemsAddTomeCharges(hPlayer, hTome, 1);
    sItemsEnterUpdate(hPlayer, hTome);
    return 1;
}

BOOL ITEMSCopySocketedItems(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hSource, HUNIT hTarget, BOOL bNotify)
{
    if (!ITEMSHasInventory(hSource))
    {
        return 1;
    }
    if (hSource->ptInventory == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    for (HUNIT hSocketed = INVENTORYGetFirstItem(hSource->ptInventory); hSocketed != nullptr;
         hSocketed = INVENTORYGetNextItem(hSocketed))
    {
        const HUNIT hCopy = ITEMSCopyItem(ptGame, hSocketed, 0, 1);
        if (hCopy == nullptr)
        {
            return 0;
        }
        UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
        UnitSetStaticX(hCopy, UnitGetPosX(hSocketed));
        UnitSetStaticY(hCopy, UnitGetPosY(hSocketed));
        int32_t nCheat = 0;
        if (!ITEMSSocketItem(ptGame, hUnit, UnitGetId(hCopy), UnitGetId(hTarget), &nCheat, bNotify, 0, 1))
        {
            // A copy no socket took is held by nothing: it goes.
            ITEMSFreeItem(ptGame, hCopy);
            return 0;
        }
    }
    return 1;
}
