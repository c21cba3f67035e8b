// The starting items of a new character: the ten entries of its class row,
// created, given full stacks and durability, and put into the belt, onto the
// body or into the grid.
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t ITEM_QUALITY_NORMAL = 2;
// Arrows: a full quiver when equipped, a partial one in the pack.
constexpr int32_t ARROWS_EQUIPPED = 250;
constexpr int32_t ARROWS_IN_GRID = 100;

// Puts the cursor item into page 0 of the player's grid at its own x, y
// (bAuto: anywhere it fits).
BOOL sPlayerPutItemInGrid(HUNIT hItem, HUNIT hPlayer, SGAMEDATA* ptGame, BOOL bAuto)
{
    if (hItem == nullptr)
    {
        PaluAssertFail("hItem", __FILE__, __LINE__);
    }
    if (hPlayer == nullptr)
    {
        PaluAssertFail("hPlayer", __FILE__, __LINE__);
    }
    ITEMSSetInvPage(hItem, 0);
    return ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hItem), UnitGetPosX(hItem),
                                    UnitGetPosY(hItem), bAuto, 1, hPlayer->ptInventory);
}

bool sHasStartSkill(const SCHARSTATS& tRow)
{
    return tRow.nStartSkill >= 0 && DataTablesGetSkillStats(tRow.nStartSkill) != nullptr;
}

// Strips the item's rolled properties; the first entry's item carries +1 to
// the class's start skill instead.
void sSetStartProperties(HUNIT hItem, const SCHARSTATS& tRow, int32_t nEntry)
{
    if (SSTATLIST* ptList = StatsGetListByFlags(hItem, ITEMMODS_LIST_FLAGS))
    {
        StatsFreeList(ptList);
    }
    if (nEntry != 0 || !sHasStartSkill(tRow))
    {
        return;
    }
    if (SSTATLIST* ptList = sItemModsGetTargetList(hItem, 0, ITEMMODS_LIST_FLAGS))
    {
        StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVEL, 1, tRow.nStartSkill);
    }
}

// Places one new item; an item that fits nowhere is freed, since the new
// player has no floor yet to drop it on.
void sPlaceStartItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, const SCHARSTARTITEM& tEntry)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    const uint32_t dwItemId = UnitGetId(hItem);
    int32_t nCheat = 0;
    BOOL bPlaced = 0;
    if (ptInventory != nullptr && INVENTORYGetCursorItem(ptInventory) == nullptr)
    {
        INVENTORYSetCursorItem(ptInventory, hItem);
    }
    if (ITEMSIsBeltable(hItem))
    {
        bPlaced = ITEMSCursorToBelt(ptGame, hPlayer, dwItemId, UnitGetPosX(hItem), 1, &nCheat) ||
                  sPlayerPutItemInGrid(hItem, hPlayer, ptGame, 1);
    }
    else if (tEntry.nItemLoc > 0)
    {
        bPlaced = ITEMSCursorToBody(ptGame, hPlayer, dwItemId, ITEMSGetBodyLocation(hItem), 1, &nCheat) ||
                  sPlayerPutItemInGrid(hItem, hPlayer, ptGame, 1);
        if (ITEMSIsA(hItem, ITEMTYPE_ARROWS))
        {
            StatsSetUnitStat(hItem, STAT_QUANTITY, ARROWS_EQUIPPED, 0);
        }
        else
        {
            StatsSetUnitStat(hItem, STAT_DURABILITY, StatsGetMaxDurability(hItem), 0);
        }
    }
    else
    {
        bPlaced = sPlayerPutItemInGrid(hItem, hPlayer, ptGame, 1);
        if (ITEMSIsA(hItem, ITEMTYPE_ARROWS))
        {
            StatsSetUnitStat(hItem, STAT_QUANTITY, ARROWS_IN_GRID, 0);
        }
        else
        {
            StatsSetUnitStat(hItem, STAT_DURABILITY, StatsGetMaxDurability(hItem), 0);
        }
    }
    if (!bPlaced)
    {
        if (ptInventory != nullptr && INVENTORYGetCursorItem(ptInventory) == hItem)
        {
            INVENTORYSetCursorItem(ptInventory, nullptr);
        }
        const uint32_t dwCode = ITEMSGetCode(hItem);
        PaluWriteLog("[START ITEMS] item '%.4s' of %s fits nowhere and is freed",
                     reinterpret_cast<const char*>(&dwCode), UnitGetPlayerInfo(hPlayer)->szName);
        SUnitFreeUnit(ptGame, hItem);
    }
}

void sPlayerGiveStartItem(SGAMEDATA* ptGame, HUNIT hPlayer, const SCHARSTATS& tRow, int32_t nEntry,
                          const SCHARSTARTITEM& tEntry)
{
    int nItemIndex = -1;
    if (DataTablesGetItemStatsByCode(tEntry.dwItemCode, &nItemIndex) == nullptr || tEntry.nItemCount == 0)
    {
        return;
    }
    for (int32_t n = 0; n < tEntry.nItemCount; ++n)
    {
        HUNIT hItem =
            ITEMSCreateItemForOwner(hPlayer, nItemIndex, ptGame, ITEM_MODE_ONCURSOR, ITEM_QUALITY_NORMAL, 1,
                                    1, ITEMSGetDropLevel(hPlayer, 0), 0, 0, 0);
        // An item the game may not make gives nothing: the rest of the entry
        // would not be made either.
        if (hItem == nullptr)
        {
            return;
        }
        sSetStartProperties(hItem, tRow, nEntry);
        if (ITEMSIsStackable(hItem))
        {
            StatsSetUnitStat(hItem, STAT_QUANTITY, ITEMSGetTotalMaxStack(hItem), 0);
        }
        ITEMSSetItemFlag(hItem, ITEMFLAG_STARTITEM, 1);
        // Part of the character from the start, not a new find: a reloaded
        // save then matches the first one.
        ITEMSSetItemFlag(hItem, ITEMFLAG_NEWITEM, 0);
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(tEntry.nItemLoc > 0 ? tEntry.nItemLoc : 0));
        sPlaceStartItem(ptGame, hPlayer, hItem, tEntry);
    }
}

} // namespace

void PlayerGiveStartItems(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (hPlayer == nullptr || !PlayerHasClassRow(hPlayer))
    {
        return;
    }
    const SCHARSTATS& tRow = sgptDataTables->ptCharStats[UnitGetClass(hPlayer)];
    for (int32_t nEntry = 0; nEntry < CHARSTATS_START_ITEMS; ++nEntry)
    {
        sPlayerGiveStartItem(ptGame, hPlayer, tRow, nEntry, tRow.tItems[nEntry]);
    }
}
