// The hireling's items (command 97): the player equips the hireling from the
// cursor, makes it drink potions, or takes a worn item back. Items change
// owner as copies; the copy is made before the source leaves, and a source
// that leaves is marked to be freed with the frame's item updates, so that
// no item is lost, doubled or left without an owner.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t sgcMsgDone = 0;
constexpr int32_t sgcMsgRefused = 2;
constexpr int32_t sgcMsgMalformed = 3;
constexpr int32_t sgcMessageSize = 3;
constexpr int32_t sgcLastBodyLoc = 10;

constexpr uint16_t sgcCodeRefuses = 85;
constexpr uint16_t sgcCodeRefusedAfterSwap = 86;
constexpr uint16_t sgcCodeEquipped = 87;

// Command flags: freed with the frame's item updates; taken off a unit; put
// on the own cursor. Item flag: taken off.
constexpr uint32_t sgcCmdFree = 0x1;
constexpr uint32_t sgcCmdTakenOff = 0x10;
constexpr uint32_t sgcCmdToCursor = 0x40;
constexpr uint32_t sgcItemFlagTakenOff = 0x20;
constexpr uint32_t sgcItemFlagGivable = 0x10;
constexpr uint32_t sgcItemFlagRefused = 0x100;
constexpr int32_t sgcRegenEvent = 3;

// Items the hireling drinks rather than wears.
constexpr std::array<int32_t, 3> sgcUsedTypes = {ITEMTYPE_HEALING_POTION, ITEMTYPE_THAWING_POTION,
                                                 ITEMTYPE_RESTORING_DRAUGHT};

bool sIsA(HUNIT hItem, int32_t nType)
{
    return ITEMSIsA(hItem, nType) != 0;
}

// Whether the hireling's class may wear the item (body armour and helms for
// every class).
bool sClassAllows(int32_t nClass, HUNIT hItem)
{
    if (sIsA(hItem, ITEMTYPE_BODY_ARMOR) || sIsA(hItem, ITEMTYPE_HELM))
    {
        return true;
    }
    const bool bTwoHanded = ITEMSIsTwoHanded(hItem) != 0;
    switch (nClass)
    {
    case MONSTER_BOW_HIRELING:
        return sIsA(hItem, ITEMTYPE_BOW);
    case MONSTER_SPEAR_HIRELING:
        return sIsA(hItem, ITEMTYPE_SPEAR) || sIsA(hItem, ITEMTYPE_POLEARM);
    case MONSTER_SHIELD_HIRELING:
        return sIsA(hItem, ITEMTYPE_SHIELD) || (sIsA(hItem, ITEMTYPE_SWORD) && !bTwoHanded);
    case MONSTER_GUARD_HIRELING:
        return (sIsA(hItem, ITEMTYPE_AXE) && !bTwoHanded) || sIsA(hItem, ITEMTYPE_WARBAND_HELM);
    case MONSTER_WARDEN_HIRELING:
        return sIsA(hItem, ITEMTYPE_SWORD) || sIsA(hItem, ITEMTYPE_WARBAND_HELM);
    default:
        return false;
    }
}

bool sMeetsRequirements(HUNIT hItem, HUNIT hUnit)
{
    return ITEMSCheckRequirements(hItem, hUnit, 0, nullptr, nullptr, nullptr) != 0;
}

// A worn item taken out of an inventory with its stats; false (nothing
// changed) when the inventory hands back another item.
bool sTakeOffBody(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem)
{
    SINVENTORY* ptInventory = hOwner->ptInventory;
    if (INVENTORYGetOwnedItem(ptInventory, hItem) != hItem)
    {
        return false;
    }
    INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hItem);
    if (INVENTORYRemoveItem(ptInventory, hItem) != hItem)
    {
        return false;
    }
    ITEMSRemoveItemStats(ptGame, hItem, hOwner, 0, 1);
    return true;
}

// A taken-off item back where it was worn, with its stats.
void sPutBackOnBody(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, int32_t nBodyLoc)
{
    SINVENTORY* ptInventory = hOwner->ptInventory;
    INVENTORYPlaceItemAtBodyLocation(ptInventory, hItem, nBodyLoc);
    INVENTORYUpdateWieldedWeaponOnEquip(ptInventory, hItem);
    ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nBodyLoc));
    UnitSetMode(hItem, ITEM_MODE_INVBODY);
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    ITEMSAddItemStats(ptGame, hItem, hOwner);
}

// The taken-off source leaves for good: its clients hear of it, and the
// frame's item updates free it.
void sRetire(HUNIT hOwner, HUNIT hItem)
{
    ITEMSDataSetCmdFlags(hItem, sgcCmdTakenOff | sgcCmdFree, 1);
    ITEMSSetItemFlag(hItem, sgcItemFlagTakenOff, 1);
    INVENTORYAddItemId(hOwner->ptInventory, hItem);
    UnitSetUpdateFlags(hOwner, 1);
}

// A copy onto the player's empty cursor, for the player's client.
void sToPlayerCursor(HUNIT hPlayer, HUNIT hCopy)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    INVENTORYSetCursorItem(ptInventory, hCopy);
    UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
    ITEMSSetInvPage(hCopy, ITEMS_NO_PAGE);
    ITEMSDataSetCmdFlags(hCopy, sgcCmdToCursor, 1);
    INVENTORYAddItemId(ptInventory, hCopy);
    UnitSetUpdateFlags(hPlayer, 1);
}

void sRestartRegeneration(SGAMEDATA* ptGame, HUNIT hHireling)
{
    EventRemoveUnitEvents(ptGame, hHireling, sgcRegenEvent, 0);
    EventAddUnitEvent(ptGame, hHireling, sgcRegenEvent, static_cast<int32_t>(ptGame->dwFrame + 1), 0, 0);
}

// Puts a copy of the new item on the hireling at nBodyLoc, from its own
// cursor; false (the copy freed) when it cannot be worn there.
bool sEquipCopy(SGAMEDATA* ptGame, HUNIT hHireling, HUNIT hCopy, int32_t nBodyLoc)
{
    SINVENTORY* ptInventory = hHireling->ptInventory;
    INVENTORYSetCursorItem(ptInventory, hCopy);
    UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
    int32_t nCheat = 0;
    if (ITEMSCursorToBody(ptGame, hHireling, UnitGetId(hCopy), nBodyLoc, 1, &nCheat))
    {
        return true;
    }
    if (INVENTORYGetCursorItem(ptInventory) == hCopy)
    {
        INVENTORYSetCursorItem(ptInventory, nullptr);
    }
    SUnitFreeUnit(ptGame, hCopy);
    return false;
}

// Equips the hireling with a copy of the player's cursor item: 1 done, 0 not
// (everything as it was), 3 outside expansion games.
int32_t sHirelingEquipItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling, HUNIT hItem)
{
    if (ptGame->dwExpansion == 0)
    {
        return sgcMsgMalformed;
    }
    if (hPlayer->ptInventory == nullptr)
    {
        return 0;
    }
    if (hHireling->ptInventory == nullptr)
    {
        hHireling->ptInventory = INVENTORYAlloc(ptGame->hMemPool, hHireling);
        if (hHireling->ptInventory == nullptr)
        {
            return 0;
        }
    }
    int32_t nFirstLoc = 0;
    int32_t nSecondLoc = 0;
    ITEMSGetBodyLocations(hItem, &nFirstLoc, &nSecondLoc);
    const int32_t nBodyLoc =
        UnitGetClass(hHireling) == MONSTER_SHIELD_HIRELING && sIsA(hItem, ITEMTYPE_SHIELD) ? nSecondLoc
                                                                                           : nFirstLoc;

    HUNIT hOld = INVENTORYGetBodyItemByLocation(hHireling->ptInventory, nBodyLoc);
    HUNIT hOldCopy = nullptr;
    if (hOld != nullptr)
    {
        // The player's copy exists before the old item leaves the hireling.
        hOldCopy = ITEMSCopyItem(ptGame, hOld, 0, 1);
        if (hOldCopy == nullptr)
        {
            return 0;
        }
        if (!sTakeOffBody(ptGame, hHireling, hOld))
        {
            SUnitFreeUnit(ptGame, hOldCopy);
            return 0;
        }
        ITEMSRefreshItemEffects(ptGame, hHireling, 0, 0);
    }
    const auto sUndo = [&]
    {
        if (hOld != nullptr)
        {
            sPutBackOnBody(ptGame, hHireling, hOld, nBodyLoc);
            ITEMSRefreshItemEffects(ptGame, hHireling, 0, 0);
            SUnitFreeUnit(ptGame, hOldCopy);
        }
    };
    if (hOld != nullptr && !sMeetsRequirements(hItem, hHireling))
    {
        sUndo();
        return 0;
    }
    HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
    if (hCopy == nullptr || !sEquipCopy(ptGame, hHireling, hCopy, nBodyLoc))
    {
        sUndo();
        return 0;
    }
    if (hOld != nullptr)
    {
        sRetire(hHireling, hOld);
    }
    ITEMSDestroyCursorItem(ptGame, hPlayer, hItem);
    if (hOldCopy != nullptr)
    {
        sToPlayerCursor(hPlayer, hOldCopy);
    }
    ITEMSRefreshItemEffects(ptGame, hHireling, 0, 0);
    sRestartRegeneration(ptGame, hHireling);
    return 1;
}

int32_t sGiveItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling, HUNIT hItem)
{
    if (ITEMSIsQuestItem(hItem) || ptGame->dwExpansion == 0 ||
        ITEMSCheckItemFlag(hItem, sgcItemFlagGivable, __LINE__, __FILE__) == 0 ||
        ITEMSCheckItemFlag(hItem, sgcItemFlagRefused, __LINE__, __FILE__) != 0)
    {
        return sgcMsgDone;
    }
    if (std::any_of(sgcUsedTypes.begin(), sgcUsedTypes.end(),
                    [hItem](int32_t nType) { return sIsA(hItem, nType); }))
    {
        // Only an item the hireling really used is consumed.
        if (SkillsUseItem(ptGame, hHireling, hItem, hItem, UnitGetPosX(hHireling), UnitGetPosY(hHireling)))
        {
            ITEMSDestroyCursorItem(ptGame, hPlayer, hItem);
        }
        return sgcMsgDone;
    }
    if (!sClassAllows(UnitGetClass(hHireling), hItem) || !sMeetsRequirements(hItem, hHireling))
    {
        SUnitQueueEventCode(hHireling, sgcCodeRefuses, hPlayer);
        return sgcMsgDone;
    }
    const int32_t nResult = sHirelingEquipItem(ptGame, hPlayer, hHireling, hItem);
    SUnitQueueEventCode(hHireling, nResult == 1 ? sgcCodeEquipped : sgcCodeRefusedAfterSwap, hPlayer);
    return sgcMsgDone;
}

int32_t sTakeItemBack(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling, int32_t nBodyLoc)
{
    if (nBodyLoc == 0)
    {
        return sgcMsgDone;
    }
    if (hHireling->ptInventory == nullptr || nBodyLoc > sgcLastBodyLoc)
    {
        return sgcMsgMalformed;
    }
    HUNIT hItem = INVENTORYGetBodyItemByLocation(hHireling->ptInventory, nBodyLoc);
    if (hItem == nullptr || UnitGetMode(hItem) != ITEM_MODE_INVBODY)
    {
        return sgcMsgRefused;
    }
    // The player's copy exists before the item leaves the hireling.
    HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
    if (hCopy == nullptr)
    {
        return sgcMsgRefused;
    }
    if (!sTakeOffBody(ptGame, hHireling, hItem))
    {
        SUnitFreeUnit(ptGame, hCopy);
        return sgcMsgRefused;
    }
    sRetire(hHireling, hItem);
    sToPlayerCursor(hPlayer, hCopy);
    ITEMSRefreshItemEffects(ptGame, hHireling, 0, 0);
    return sgcMsgDone;
}

} // namespace

int32_t sHirelingItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcMessageSize || ptGame->dwExpansion == 0)
    {
        return sgcMsgMalformed;
    }
    if (PlayerIsBusy(hPlayer) && PlayerTradeIsActive(hPlayer))
    {
        PaluWriteLog("Player %s should be banned\n", UnitGetPlayerInfoChecked(hPlayer)->szName);
        return sgcMsgMalformed;
    }
    const bool bSkillInUse = hPlayer->ptSkillList != nullptr && UnitGetUsedSkill(hPlayer) != nullptr;
    if (bSkillInUse || SUnitIsDead(hPlayer))
    {
        return sgcMsgDone;
    }
    HUNIT hHireling = PlayerPetsGetFirstOfType(ptGame, hPlayer, PLAYER_PET_HIRELING, 0);
    if (hHireling == nullptr || SUnitIsDead(hHireling) || !UnitFindsIsInNearRoom(hHireling, hPlayer))
    {
        return sgcMsgDone;
    }
    if (hPlayer->ptInventory == nullptr)
    {
        return sgcMsgMalformed;
    }
    if (HUNIT hItem = INVENTORYGetCursorItem(hPlayer->ptInventory))
    {
        return sGiveItem(ptGame, hPlayer, hHireling, hItem);
    }
    return sTakeItemBack(ptGame, hPlayer, hHireling, SCmdGetWord(pbMessage, 1));
}
