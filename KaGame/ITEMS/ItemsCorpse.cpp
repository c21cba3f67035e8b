// Taking a corpse's items back: worn items return to the body where they
// fit, the rest goes to the body, the belt or the main grid as far as there
// is room. Each item leaves the corpse before it is placed and goes back
// when it finds no place, so no item is ever held by both.
#include <vector>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t sgcFirstWornLoc = 1;
constexpr int32_t sgcLastWornLoc = 12;
constexpr int32_t sgcMainPage = 0;
constexpr uint8_t sgcNoPage = 255;
constexpr uint32_t sgcCmdWorn = 0x8;
constexpr uint32_t sgcCmdBelt = 0x2000;
constexpr uint32_t sgcItemFlagChanged = 0x1;
constexpr uint32_t sgcUnitFlagSelectable = 0x2;
constexpr int32_t sgcClassTwoWeapons = 4;
constexpr int32_t sgcClassTwoClaws = 6;

int32_t sPairedLocation(int32_t nLoc)
{
    switch (nLoc)
    {
    case 4:
        return 5;
    case 5:
        return 4;
    case 6:
        return 7;
    case 7:
        return 6;
    case 11:
        return 12;
    case 12:
        return 11;
    default:
        return nLoc;
    }
}

bool sIsHand(int32_t nLoc)
{
    return nLoc == 4 || nLoc == 5 || nLoc == 11 || nLoc == 12;
}

bool sTooBigForOneHand(HUNIT hUnit, HUNIT hItem)
{
    return ITEMSIsTwoHanded(hItem) != 0 && ITEMSCanBeWieldedOneOrTwoHanded(hUnit, hItem) == 0;
}

// Whether the item may go into a free hand beside hOther.
bool sFitsBeside(HUNIT hUnit, HUNIT hItem, HUNIT hOther)
{
    const int32_t nShoots = ITEMSGetShootsType(hItem);
    if (nShoots >= 1)
    {
        return hOther == nullptr || ITEMSIsA(hOther, nShoots) != 0;
    }
    if (ITEMSGetQuiverType(hItem) >= 1)
    {
        if (hOther == nullptr)
        {
            return true;
        }
        const int32_t nOtherShoots = ITEMSGetShootsType(hOther);
        return nOtherShoots >= 1 && ITEMSIsA(hItem, nOtherShoots) != 0;
    }
    if (hOther == nullptr)
    {
        return true;
    }
    if (const int32_t nOtherShoots = ITEMSGetShootsType(hOther); nOtherShoots >= 1)
    {
        return ITEMSIsA(hItem, nOtherShoots) != 0;
    }
    if (const int32_t nOtherQuiver = ITEMSGetQuiverType(hOther); nOtherQuiver >= 1)
    {
        return ITEMSIsA(hItem, nOtherQuiver) != 0;
    }
    if (sTooBigForOneHand(hUnit, hItem) || sTooBigForOneHand(hUnit, hOther))
    {
        return false;
    }
    const bool bItemWeapon = ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0;
    const bool bOtherWeapon = ITEMSIsA(hOther, ITEMTYPE_WEAPON) != 0;
    if (bItemWeapon && bOtherWeapon)
    {
        if (UnitGetType(hUnit) == UNIT_MONSTER)
        {
            return true;
        }
        const int32_t nClass = UnitGetClass(hUnit);
        return nClass == sgcClassTwoWeapons ||
               (nClass == sgcClassTwoClaws && ITEMSIsA(hItem, ITEMTYPE_CLAW) != 0 &&
                ITEMSIsA(hOther, ITEMTYPE_CLAW) != 0);
    }
    return bItemWeapon != bOtherWeapon;
}

// The body location of the unit that takes the item worn at *pnLoc on the
// corpse: that one or its pair, when free and compatible with the other hand.
bool sItemsFindCorpseItemPlace(HUNIT hUnit, HUNIT hItem, int32_t* pnLoc)
{
    if (hUnit == nullptr || hUnit->ptInventory == nullptr || INVENTORYUnitIsItem(hItem) == nullptr)
    {
        return false;
    }
    int32_t nLoc = *pnLoc;
    const int32_t nPair = sPairedLocation(nLoc);
    HUNIT hAtLoc = INVENTORYGetBodyItemByLocation(hUnit->ptInventory, nLoc);
    HUNIT hAtPair = INVENTORYGetBodyItemByLocation(hUnit->ptInventory, nPair);
    if (hAtLoc != nullptr && hAtPair != nullptr)
    {
        return false;
    }
    if (hAtLoc != nullptr)
    {
        nLoc = nPair;
        hAtPair = hAtLoc;
    }
    *pnLoc = nLoc;
    if (!sIsHand(nLoc) || nLoc == nPair)
    {
        return true;
    }
    return sFitsBeside(hUnit, hItem, hAtPair);
}

// Puts an item that found no place back where it lay on the corpse.
void sReturnToCorpse(SGAMEDATA* ptGame, HUNIT hCorpse, HUNIT hItem, int32_t nNodeKind, int32_t nBodyLoc)
{
    SINVENTORY* ptInventory = hCorpse->ptInventory;
    BOOL bBack = 0;
    if (nNodeKind == INVNODE_BODY || nNodeKind == INVNODE_BODY2)
    {
        bBack = INVENTORYPlaceItemAtBodyLocation(ptInventory, hItem, nBodyLoc);
        if (bBack != 0)
        {
            INVENTORYUpdateWieldedWeaponOnEquip(ptInventory, hItem);
        }
    }
    else if (nNodeKind == INVNODE_BELT)
    {
        bBack = INVENTORYPlaceItemInBelt(ptInventory, hItem);
    }
    if (bBack == 0)
    {
        const int32_t nRecord = UnitGetInventoryRecordIndex(hCorpse, sgcMainPage, ptGame->dwExpansion != 0);
        bBack = INVENTORYPlaceItemAutomatically(ptInventory, hItem, nRecord, 0, sgcMainPage);
    }
    // The corpse held it a moment ago, so a place is always found again.
    PALU_ASSERT_TEXT(bBack != 0, "hItem back on the corpse");
}

// Takes the item out of the corpse; answers how it was held there.
int32_t sTakeFromCorpse(HUNIT hCorpse, HUNIT hItem, int32_t* pnBodyLoc)
{
    const int32_t nNodeKind = INVENTORYGetItemNodeKind(hItem);
    *pnBodyLoc = ITEMSGetBodyLocation(hItem);
    if (nNodeKind == INVNODE_BODY || nNodeKind == INVNODE_BODY2)
    {
        INVENTORYUpdateWieldedWeaponOnRemove(hCorpse->ptInventory, hItem);
    }
    PALU_ASSERT_TEXT(INVENTORYRemoveItem(hCorpse->ptInventory, hItem) == hItem, "hItem == hRemove");
    return nNodeKind;
}

// A looted item is the player's now: its replenish events run and the
// clients learn of it.
void sTaken(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    UnitMarkChanged(hPlayer);
    ITEMSScheduleDurabilityReplenish(ptGame, hItem);
    ITEMSScheduleReplenish(ptGame, hItem);
    ITEMSSetItemFlag(hItem, sgcItemFlagChanged, 1);
}

bool sPutOnBody(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, int32_t nLoc)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    PALU_ASSERT_TEXT(INVENTORYGetBodyItemByLocation(ptInventory, nLoc) == nullptr,
                     "INVENTORYGetBodyItemByLocation( hPlayerInventory, eLoc ) == NULL");
    // The shared placement adds the item (node kind by weapon set), and for
    // the first set updates the wielded weapon and attaches the stats.
    if (sItemsPutOnBody(ptGame, hPlayer, hItem, nLoc) == 0)
    {
        return false;
    }
    ITEMSDataSetCmdFlags(hItem, sgcCmdWorn, 1);
    sItemsEnterUpdate(hPlayer, hItem);
    hItem->dwFlags2 &= ~UNITFLAG2_REQUIREMENTS;
    if (INVENTORYGetItemNodeKind(hItem) == INVNODE_BODY)
    {
        if (UnitGetType(hPlayer) == UNIT_PLAYER)
        {
            ITEMSSetGrantedSkill(hPlayer, hItem, 1);
        }
        sItemsCheckWeaponSkills(ptGame, hPlayer);
    }
    QUESTSItemPickedUp(ptGame, hPlayer, hItem);
    sTaken(ptGame, hPlayer, hItem);
    return true;
}

// The grid placement of a picked-up item: a tome grants its skill, an
// active charm adds its stats.
bool sPutInGrid(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    if (sItemsPlaceInGrid(ptGame, hPlayer, hItem, 0, sgcMainPage, __FILE__, __LINE__) == 0)
    {
        return false;
    }
    sTaken(ptGame, hPlayer, hItem);
    return true;
}

// The automatic equip with the player's requirements.
bool sPutOnBodyAuto(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    if (ITEMSAutoEquip(ptGame, hPlayer, hItem, 0) == 0)
    {
        return false;
    }
    sTaken(ptGame, hPlayer, hItem);
    return true;
}

bool sPutInBelt(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    if (ITEMSIsBeltable(hItem) == 0 || INVENTORYPlaceItemInBelt(hPlayer->ptInventory, hItem) == 0)
    {
        return false;
    }
    if (UnitGetType(hPlayer) == UNIT_PLAYER)
    {
        ITEMSSetGrantedSkill(hPlayer, hItem, 1);
    }
    hItem->dwFlags &= ~sgcUnitFlagSelectable;
    if (ITEMSIsActiveCharm(hItem, hPlayer))
    {
        ITEMSAddItemStats(ptGame, hItem, hPlayer);
    }
    UnitSetMode(hItem, ITEM_MODE_BELT);
    hItem->dwFlags2 &= ~UNITFLAG2_REQUIREMENTS;
    ITEMSDataSetCmdFlags(hItem, sgcCmdBelt, 1);
    ITEMSSetInvPage(hItem, sgcNoPage);
    sItemsEnterUpdate(hPlayer, hItem);
    sTaken(ptGame, hPlayer, hItem);
    return true;
}

// Step 1: a worn item whose requirements the player meets goes onto the
// body, or else into the main grid.
bool sTakeWornItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCorpse, int32_t nLoc)
{
    HUNIT hItem = INVENTORYGetBodyItemByLocation(hCorpse->ptInventory, nLoc);
    if (hItem == nullptr || ITEMSCheckRequirements(hItem, hPlayer, 0, nullptr, nullptr, nullptr) == 0)
    {
        return false;
    }
    int32_t nPlace = nLoc;
    const bool bOnBody = sItemsFindCorpseItemPlace(hPlayer, hItem, &nPlace);
    int32_t nBodyLoc = 0;
    const int32_t nNodeKind = sTakeFromCorpse(hCorpse, hItem, &nBodyLoc);
    if ((bOnBody && sPutOnBody(ptGame, hPlayer, hItem, nPlace)) ||
        (!bOnBody && sPutInGrid(ptGame, hPlayer, hItem)))
    {
        return true;
    }
    sReturnToCorpse(ptGame, hCorpse, hItem, nNodeKind, nBodyLoc);
    return false;
}

bool sHasWornItems(HUNIT hCorpse)
{
    for (int32_t nLoc = sgcFirstWornLoc; nLoc <= sgcLastWornLoc; ++nLoc)
    {
        if (INVENTORYGetBodyItemByLocation(hCorpse->ptInventory, nLoc) != nullptr)
        {
            return true;
        }
    }
    return false;
}

} // namespace

BOOL ITEMSTakeCorpseItems(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCorpse)
{
    if (ptGame == nullptr || hPlayer == nullptr || hCorpse == nullptr || hPlayer->ptInventory == nullptr ||
        hCorpse->ptInventory == nullptr)
    {
        return 0;
    }
    // The placements clear the cursor: nothing moves while the looter holds
    // an item there.
    if (INVENTORYGetCursorItem(hPlayer->ptInventory) != nullptr)
    {
        return 0;
    }
    for (bool bMoved = true; bMoved && sHasWornItems(hCorpse);)
    {
        bMoved = false;
        for (int32_t nLoc = sgcFirstWornLoc; nLoc <= sgcLastWornLoc; ++nLoc)
        {
            bMoved = sTakeWornItem(ptGame, hPlayer, hCorpse, nLoc) || bMoved;
        }
    }
    BOOL bAll = 1;
    for (bool bGrid = false;;)
    {
        bool bMoved = false;
        bAll = 1;
        // Items that go back are listed again, so each pass works on a
        // list taken before it.
        std::vector<HUNIT> vItems;
        for (HUNIT hItem = INVENTORYGetFirstItem(hCorpse->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            vItems.push_back(hItem);
        }
        for (HUNIT hItem : vItems)
        {
            // An item the player may not carry (a second carry-once unique,
            // a quest item of the wrong state) stays untouched.
            if (sItemsCanPickUp(ptGame, hPlayer, hItem) == 0)
            {
                bAll = 0;
                continue;
            }
            int32_t nBodyLoc = 0;
            const int32_t nNodeKind = sTakeFromCorpse(hCorpse, hItem, &nBodyLoc);
            if (sPutOnBodyAuto(ptGame, hPlayer, hItem) || sPutInBelt(ptGame, hPlayer, hItem) ||
                (bGrid && sPutInGrid(ptGame, hPlayer, hItem)))
            {
                bMoved = true;
            }
            else
            {
                sReturnToCorpse(ptGame, hCorpse, hItem, nNodeKind, nBodyLoc);
                bAll = 0;
            }
        }
        if (!bMoved)
        {
            if (bGrid)
            {
                break;
            }
            bGrid = true;
        }
    }
    ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
    return bAll != 0 && INVENTORYGetFirstItem(hCorpse->ptInventory) == nullptr;
}
