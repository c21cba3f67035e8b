// The weapon whose stats count for a player's blow. A player of a class that
// holds a weapon in each hand has only the wielded weapon's stat list switched
// on; the skill in use may swing the other hand's weapon instead (its
// `weapsel` column), and the lists are switched around that blow.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/PLAYER/PlayerServices.h"

namespace
{

// The appearance components of the wielded and the other hand's weapon.
constexpr int32_t sgcWieldedComponent = 5;
constexpr int32_t sgcOtherHandComponent = 6;
// The skills column `weapsel`: which hand the skill swings.
constexpr int32_t sgcWeapSelOtherHand = 1;
constexpr int32_t sgcWeapSelWieldedFirst = 2;
constexpr int32_t sgcWeapSelAlternate = 3;
constexpr int32_t sgcWeapSelNone = 4;
// Skill record flag: with both hands armed, weapon choice 2 takes the other
// hand.
constexpr uint32_t sgcSkillFlagOtherHand = 0x2000;
// Alternating skills change hands with every whole frame of the sequence
// (the sequence position counts 1/256 frames).
constexpr int32_t sgcSequenceFrameShift = 8;

bool sIsWeapon(HUNIT hItem)
{
    return hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0;
}

// The hand the skill's `weapsel` names, before the weapon test.
HUNIT sChooseHand(HUNIT hUnit, SINVENTORY* ptInventory, HSKILL hSkill, int32_t nWeapSel)
{
    const HUNIT hWielded = INVENTORYGetBodyItemByComponent(ptInventory, sgcWieldedComponent);
    const HUNIT hOther = INVENTORYGetBodyItemByComponent(ptInventory, sgcOtherHandComponent);
    switch (nWeapSel)
    {
    case sgcWeapSelOtherHand:
        return hOther;
    case sgcWeapSelWieldedFirst:
        if (!sIsWeapon(hWielded))
        {
            return hOther;
        }
        return sIsWeapon(hOther) && (SkillsGetFlags(hSkill) & sgcSkillFlagOtherHand) != 0 ? hOther : hWielded;
    case sgcWeapSelAlternate:
    {
        const uint32_t dwFrame = static_cast<uint32_t>(hUnit->nSeqPosition) >> sgcSequenceFrameShift;
        return (dwFrame & 1) == 0 ? hWielded : hOther;
    }
    case sgcWeapSelNone:
        return nullptr;
    default:
        return sIsWeapon(hWielded) ? hWielded : hOther;
    }
}

// Switches an item's stat list on or off on the unit when it is attached to
// one; an item that is not attached counts for nothing either way.
void sSwitchItemList(HUNIT hUnit, HUNIT hItem, BOOL bOn)
{
    if (hItem != nullptr && StatsGetAttachedToUnit(hItem, nullptr) != nullptr)
    {
        StatsAttachItemList(hUnit, hItem, bOn);
    }
}

} // namespace

HUNIT PlayerGetActiveWeapon(SGAMEDATA*, HUNIT hPlayer)
{
    SINVENTORY* ptInventory = hPlayer != nullptr ? hPlayer->ptInventory : nullptr;
    if (ptInventory == nullptr)
    {
        return nullptr;
    }
    HUNIT hDefault = nullptr;
    INVENTORYGetHandWeapon(ptInventory, &hDefault, nullptr, nullptr);
    if (!UnitCanWieldTwoWeapons(hPlayer) || hPlayer->ptSkillList == nullptr)
    {
        return hDefault;
    }
    const HSKILL hSkill = UnitGetUsedSkill(hPlayer);
    if (hSkill == nullptr || hSkill->ptSkillStats == nullptr)
    {
        return hDefault;
    }
    const int32_t nWeapSel = hSkill->ptSkillStats->nWeapSel;
    const HUNIT hChosen = sChooseHand(hPlayer, ptInventory, hSkill, nWeapSel);
    if (sIsWeapon(hChosen) && ITEMSIsNotDisabled(hChosen))
    {
        return hChosen;
    }
    return nWeapSel == sgcWeapSelNone ? nullptr : hDefault;
}

void PlayerSwitchActiveWeapon(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nWeaponSwitch)
{
    SINVENTORY* ptInventory = hPlayer != nullptr ? hPlayer->ptInventory : nullptr;
    if (ptInventory == nullptr)
    {
        return;
    }
    // Every missile a player makes asks for this; a unit with one weapon
    // hand and no switch has nothing to look up.
    const bool bTwoWeapons = UnitCanWieldTwoWeapons(hPlayer) != 0;
    if (nWeaponSwitch == 0 && !bTwoWeapons)
    {
        return;
    }
    const HUNIT hWielded = INVENTORYGetWieldedWeapon(ptInventory);
    const HUNIT hOther = INVENTORYGetOtherHandWeapon(ptInventory);
    if (nWeaponSwitch != 0)
    {
        sSwitchItemList(hPlayer, hWielded, 0);
        if (hOther != hWielded)
        {
            sSwitchItemList(hPlayer, hOther, 0);
        }
    }
    if (!bTwoWeapons)
    {
        return;
    }
    const HUNIT hActive = PlayerGetActiveWeapon(ptGame, hPlayer);
    if (hActive == nullptr)
    {
        sSwitchItemList(hPlayer, hWielded, 1);
    }
    else if (hActive == hWielded)
    {
        sSwitchItemList(hPlayer, hWielded, 1);
        sSwitchItemList(hPlayer, hOther, 0);
    }
    else
    {
        sSwitchItemList(hPlayer, hActive, 1);
        sSwitchItemList(hPlayer, hWielded, 0);
    }
}

void PlayerActivateWeapon(SGAMEDATA*, HUNIT hPlayer, int32_t nWeaponSwitch)
{
    SINVENTORY* ptInventory = hPlayer != nullptr ? hPlayer->ptInventory : nullptr;
    if (ptInventory == nullptr || nWeaponSwitch == 0)
    {
        return;
    }
    const HUNIT hWielded = INVENTORYGetWieldedWeapon(ptInventory);
    const HUNIT hOther = INVENTORYGetOtherHandWeapon(ptInventory);
    sSwitchItemList(hPlayer, hWielded, 1);
    if (hOther != hWielded)
    {
        sSwitchItemList(hPlayer, hOther, 0);
    }
}
