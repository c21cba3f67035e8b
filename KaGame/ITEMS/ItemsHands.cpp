// Hands and weapon sets: the body location an item takes when nobody chooses
// one, which items the two hands may hold together, the automatic equip, the
// selected skills kept in line with the weapons held, and the exchange of the
// two weapon sets.
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The first class may hold two one-handed weapons of any kind, the second only two claws;
// sItemsGetHandProfile applies both rules.
constexpr int32_t sgcDualClass = 4;
constexpr int32_t sgcClawClass = 6;
// Passed as the owner id when no item stands behind a skill, and used as the starting value before
// a stored skill is read.
constexpr uint32_t sgcNoOwner = 0xFFFFFFFF;
constexpr uint32_t sgcUnitFlagListed = 0x2;
// This is the bit sPutOnFloor sets last on an item laid down; the automatic equip clears it along
// with 0x2.
constexpr uint32_t sgcUnitFlagFromGround = 0x2000000;
constexpr uint32_t sgcItemFlagSwapOn = 0x40;
constexpr uint32_t sgcItemFlagSwapOff = 0x80;
constexpr uint32_t sgcCmdFlagEquipped = 0x200;
// Set on an item while the exchange has it off the body and cleared once it sits in its new place.
constexpr uint32_t sgcCmdFlagSwapped = 0x200000;

// One row of the weapon-set exchange: from where to where, and the node
// kind at the new place.
struct SWEAPONSWAP
{
    int32_t nFrom;
    int32_t nTo;
    int32_t nNodeKind;
};
// Rows 0 and 1 empty the hands in use into the second set, rows 2 and 3 bring the second set
// forward. The order matters: the exchange treats the first two rows as the hands in use when it
// removes item stats.
constexpr std::array<SWEAPONSWAP, 4> sgcWeaponSwap = {{
    /* 0 */ {INVBODYLOC_RARM, INVBODYLOC_RARM2, INVNODE_BODY2},
    /* 1 */ {INVBODYLOC_LARM, INVBODYLOC_LARM2, INVNODE_BODY2},
    /* 2 */ {INVBODYLOC_RARM2, INVBODYLOC_RARM, INVNODE_BODY},
    /* 3 */ {INVBODYLOC_LARM2, INVBODYLOC_LARM, INVNODE_BODY},
}};

bool sIsOneHandedWeapon(const SITEMHANDPROFILE* ptProfile)
{
    return ptProfile->bWeapon != 0 && ptProfile->bTwoHanded == 0;
}

// Just these two results count as unusable. Any other refusal from SkillsCheckUse leaves the skill
// selected.
bool sIsUnusable(HUNIT hUnit, HSKILL hSkill)
{
    const int32_t nUse = SkillsCheckUse(hUnit, hSkill);
    return nUse == SKILLUSE_NO_ITEM || nUse == SKILLUSE_NO_LEVEL;
}

// A skill a missile weapon cannot serve: none, without a row, not for
// missile weapons, not ranged, or not usable now.
bool sUnfitForMissileWeapon(HUNIT hUnit, HSKILL hSkill)
{
    if (hSkill == nullptr)
    {
        return true;
    }
    const SSKILLSTATS* ptRow = SkillsGetData(hSkill);
    // The first item type decides alone. The test for a value below 1 comes before the type check,
    // so a skill naming no item type is unfit without asking further.
    if (ptRow == nullptr || ptRow->nITypeA[0] < 1 ||
        ITEMSCheckType(ptRow->nITypeA[0], ITEMTYPE_MISSILE_WEAPON) == 0 || ptRow->nRange != SKILLRANGE_RNG)
    {
        return true;
    }
    return sIsUnusable(hUnit, hSkill);
}

// One hand's skill kept in line with the weapon of that side.
void sCheckHandSkill(HUNIT hUnit, HUNIT hWeapon, BOOL bLeft)
{
    // A function rather than a stored value, because the active skill can change halfway through
    // and must be read again.
    const auto fnCurrent = [&] { return bLeft ? UnitGetLeftSkill(hUnit) : UnitGetRightSkill(hUnit); };
    // A weapon that is of both the missile and the melee type keeps its skill; the change applies
    // to pure missile weapons.
    if (hWeapon != nullptr && ITEMSIsA(hWeapon, ITEMTYPE_MISSILE_WEAPON) &&
        !ITEMSIsA(hWeapon, ITEMTYPE_MELEE_WEAPON) && sUnfitForMissileWeapon(hUnit, fnCurrent()))
    {
        if (bLeft)
        {
            // The old skill is stored before it is replaced, so that the second half of this
            // function, now or on a later call, can bring it back.
            UnitStoreLeftSkill(hUnit);
        }
        else
        {
            UnitStoreRightSkill(hUnit);
        }
        SkillsSetActiveSkill(hUnit, bLeft, bLeft ? SKILL_HURL : SKILL_OFFHAND_HURL, sgcNoOwner);
    }
    // From here on the weapon no longer matters, which is why a null weapon still gets its hand's
    // unusable skill replaced.
    const HSKILL hCurrent = fnCurrent();
    if (hCurrent == nullptr || !sIsUnusable(hUnit, hCurrent))
    {
        return;
    }
    int32_t nStored = 0;
    uint32_t dwOwner = sgcNoOwner;
    if (bLeft)
    {
        UnitGetStoredLeftSkill(hUnit, &nStored, &dwOwner);
    }
    else
    {
        UnitGetStoredRightSkill(hUnit, &nStored, &dwOwner);
    }
    const HSKILL hStored = SkillsGetSkillByIdAndOwner(hUnit, nStored, dwOwner);
    // The stored skill returns only if the unit still has it, it differs from the current one and
    // it is usable. Otherwise the unusable skill stays selected.
    if (hStored != nullptr && hStored != hCurrent && !sIsUnusable(hUnit, hStored))
    {
        SkillsSetActiveSkill(hUnit, bLeft, nStored, dwOwner);
    }
}

// The item of a row of the exchange; false when the row's item cannot move.
bool sSwapRowItem(HUNIT hUnit, SINVENTORY* ptInventory, int32_t nFrom, HUNIT* phItem)
{
    *phItem = INVENTORYGetBodyItemByLocation(ptInventory, nFrom);
    if (*phItem == nullptr)
    {
        // An empty place is no obstacle: the row succeeds with a null item and the exchange later
        // skips it.
        return true;
    }
    // This call receives the item pointer itself and may change it, so null is tested again
    // afterwards. The item must also be in body mode and be owned by this inventory.
    INVENTORYGetOtherHandItem(hUnit, ptInventory, phItem, nFrom);
    return *phItem != nullptr && UnitGetMode(*phItem) == ITEM_MODE_INVBODY &&
           INVENTORYGetOwnedItem(ptInventory, *phItem) == *phItem;
}

// The selected skill of a hand after the exchange: the switch skill when the
// unit has it and may use it, else the current one; every client is told.
void sSelectSwitchSkill(HUNIT hUnit, int32_t nSkill, uint32_t dwOwner, BOOL bLeft)
{
    const HSKILL hSwitch = SkillsGetSkillByIdAndOwner(hUnit, nSkill, dwOwner);
    if (hSwitch != nullptr && !sIsUnusable(hUnit, hSwitch))
    {
        SkillsSetActiveSkill(hUnit, bLeft, nSkill, dwOwner);
    }
    // The message names the skill that is selected now, whether or not the switch skill was taken.
    // With no skill at all it carries skill 0 and no owner.
    const HSKILL hTold = hSwitch != nullptr && !sIsUnusable(hUnit, hSwitch)
                             ? hSwitch
                             : (bLeft ? UnitGetLeftSkill(hUnit) : UnitGetRightSkill(hUnit));
    const int32_t nTold = hTold != nullptr ? SkillsGetType(hTold, __FILE__, __LINE__) : 0;
    const uint32_t dwTold = hTold != nullptr ? SkillsGetOwnerItemId(hTold) : sgcNoOwner;
    SUnitMsgQueueSelectSkill(hUnit, bLeft ? 1 : 0, static_cast<uint16_t>(nTold), dwTold);
}

} // namespace

// Gathers what the pairing rules need to know about one item in this unit's hands. The numbered
// fields read as follows: bType27 bow, bType35 crossbow, bType5 arrows, bType6 bolts, bType51
// shield, bType10 ring.
void sItemsGetHandProfile(HUNIT hUnit, HUNIT hItem, SITEMHANDPROFILE* ptProfile)
{
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    *ptProfile = {};
    ptProfile->bType27 = ITEMSIsA(hItem, ITEMTYPE_BOW) != 0;
    ptProfile->bType35 = ITEMSIsA(hItem, ITEMTYPE_CROSSBOW) != 0;
    ptProfile->bType5 = ITEMSIsA(hItem, ITEMTYPE_ARROWS) != 0;
    ptProfile->bType6 = ITEMSIsA(hItem, ITEMTYPE_BOLTS) != 0;
    ptProfile->bType51 = ITEMSIsA(hItem, ITEMTYPE_ANY_SHIELD) != 0;
    ptProfile->bWeapon = ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0;
    ptProfile->bTwoHanded = ITEMSIsTwoHanded(hItem) != 0;
    const bool bPlayer = UnitGetType(hUnit) == UNIT_PLAYER;
    // The answer depends on the item as well as the holder: for sgcClawClass a claw sets it and a
    // sword does not. Units other than players do not get it.
    ptProfile->bDualHolder =
        bPlayer && (UnitGetClass(hUnit) == sgcDualClass ||
                    (UnitGetClass(hUnit) == sgcClawClass && ITEMSIsA(hItem, ITEMTYPE_CLAW)));
    ptProfile->bType10 = ITEMSIsA(hItem, ITEMTYPE_RING) != 0;
}

// Tells whether two items may be held side by side; the order of the arguments does not matter. A
// pair that matches none of the rules is refused, such as a bow with bolts or two shields.
BOOL sItemsHandsCompatible(const SITEMHANDPROFILE* ptA, const SITEMHANDPROFILE* ptB)
{
    // Takes two profile fields and tests them both ways round, so bow with arrows and arrows with
    // bow need one call.
    const auto fnEither = [&](uint32_t SITEMHANDPROFILE::*pX, uint32_t SITEMHANDPROFILE::*pY)
    { return (ptA->*pX != 0 && ptB->*pY != 0) || (ptA->*pY != 0 && ptB->*pX != 0); };
    if (fnEither(&SITEMHANDPROFILE::bType27, &SITEMHANDPROFILE::bType5) ||
        fnEither(&SITEMHANDPROFILE::bType35, &SITEMHANDPROFILE::bType6))
    {
        return 1;
    }
    // A two-handed weapon fails sIsOneHandedWeapon, and that is what keeps it from going with a
    // shield.
    if ((sIsOneHandedWeapon(ptA) && ptB->bType51 != 0) || (sIsOneHandedWeapon(ptB) && ptA->bType51 != 0))
    {
        return 1;
    }
    // Both profiles must allow it. A claw beside a sword is refused for sgcClawClass because the
    // sword's profile lacks bDualHolder.
    if (sIsOneHandedWeapon(ptA) && sIsOneHandedWeapon(ptB) && ptA->bDualHolder != 0 && ptB->bDualHolder != 0)
    {
        return 1;
    }
    return ptA->bType10 != 0 && ptB->bType10 != 0 ? 1 : 0;
}

// Finds a free body location for the item without moving anything. An item already worn is not
// replaced. pnBodyLoc is written on success alone, so a caller must not read it after 0.
BOOL sItemsFindBodyLocation(HUNIT hUnit, HUNIT hItem, int32_t* pnBodyLoc, BOOL bSkipRequirements)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    // bSkipRequirements lifts just the requirements check. An item that is unidentified, disabled,
    // not made for the body or a throwing potion is still refused.
    if ((!bSkipRequirements && !ITEMSCheckRequirements(hItem, hUnit, 0, nullptr, nullptr, nullptr)) ||
        !ITEMSIsBodyItem(hItem) || ITEMSCheckItemFlag(hItem, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) == 0 ||
        !ITEMSIsNotDisabled(hItem) || ITEMSIsA(hItem, ITEMTYPE_THROWING_POTION))
    {
        return 0;
    }
    SINVENTORY* ptInventory = hUnit->ptInventory;
    if (ptInventory == nullptr)
    {
        return 0;
    }
    if (ITEMSGetQuiverType(hItem) > 0)
    {
        // Ammunition goes on the body only beside a weapon that shoots it.
        const auto fnShoots = [&](int32_t nLoc)
        {
            const HUNIT hWeapon = INVENTORYGetBodyItemByLocation(ptInventory, nLoc);
            return hWeapon != nullptr && ITEMSIsA(hWeapon, ITEMTYPE_WEAPON) &&
                   ITEMSIsA(hItem, ITEMSGetShootsType(hWeapon));
        };
        // The locations asked are those of the set in use, so a fitting weapon in the second set
        // does not help.
        if (!fnShoots(INVBODYLOC_RARM) && !fnShoots(INVBODYLOC_LARM))
        {
            return 0;
        }
    }
    int32_t nFirst = 0;
    int32_t nSecond = 0;
    ITEMSGetBodyLocations(hItem, &nFirst, &nSecond);
    if (nFirst <= INVBODYLOC_NONE || nSecond <= INVBODYLOC_NONE)
    {
        return 0;
    }
    const HUNIT hFirst = INVENTORYGetBodyItemByLocation(ptInventory, nFirst);
    // Equal locations mean the item has a single place, so there is no other side to pair with and
    // an empty place is enough.
    if (nFirst == nSecond)
    {
        if (hFirst != nullptr)
        {
            return 0;
        }
        *pnBodyLoc = nFirst;
        return 1;
    }
    const HUNIT hSecond = INVENTORYGetBodyItemByLocation(ptInventory, nSecond);
    if (hFirst != nullptr && hSecond != nullptr)
    {
        return 0;
    }
    if (hFirst == nullptr && hSecond == nullptr)
    {
        *pnBodyLoc = nFirst;
        return 1;
    }
    // One side is taken here, so the pairing rules decide. Rings pass through here too: a second
    // ring gets the other place because two ring profiles are compatible.
    SITEMHANDPROFILE tItem{};
    SITEMHANDPROFILE tHeld{};
    sItemsGetHandProfile(hUnit, hItem, &tItem);
    sItemsGetHandProfile(hUnit, hFirst != nullptr ? hFirst : hSecond, &tHeld);
    if (!sItemsHandsCompatible(&tItem, &tHeld))
    {
        return 0;
    }
    *pnBodyLoc = hFirst != nullptr ? nSecond : nFirst;
    return 1;
}

BOOL ITEMSFindBodyLocation(HUNIT hUnit, HUNIT hItem, int32_t* pnBodyLoc, BOOL bSkipRequirements)
{
    return sItemsFindBodyLocation(hUnit, hItem, pnBodyLoc, bSkipRequirements);
}

// Places the item where sItemsFindBodyLocation allows and returns 0, with nothing changed, when
// there is no such place. The chosen location must belong to the weapon set in use, never the
// second one.
BOOL ITEMSAutoEquip(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, BOOL bSkipRequirements)
{
    int32_t nLoc = 0;
    if (!sItemsFindBodyLocation(hUnit, hItem, &nLoc, bSkipRequirements))
    {
        return 0;
    }
    PALU_ASSERT_TEXT(nLoc != INVBODYLOC_RARM2 && nLoc != INVBODYLOC_LARM2,
                     "eWeaponPlace != INVBODYLOC_RARM2 && eWeaponPlace != INVBODYLOC_LARM2");
    SINVENTORY* ptInventory = hUnit->ptInventory;
    const bool bWasCursor = INVENTORYGetCursorItem(ptInventory) == hItem;
    // The item leaves the cursor before it goes on the body, so the inventory does not hold it in
    // two places.
    if (bWasCursor)
    {
        INVENTORYSetCursorItem(ptInventory, nullptr);
    }
    // The location was tested free, so the placing cannot fail.
    PALU_ASSERT_TEXT(sItemsPutOnBody(ptGame, hUnit, hItem, nLoc), "0");
    hItem->dwFlags &= ~sgcUnitFlagListed;
    ITEMSDataSetCmdFlags(hItem, sgcCmdFlagEquipped, 1);
    hItem->dwFlags &= ~sgcUnitFlagFromGround;
    sItemsEnterUpdate(hUnit, hItem);
    // The skill check reads the weapons from the body, so it has to follow the placing.
    sItemsCheckWeaponSkills(ptGame, hUnit);
    return 1;
}

// Tests the pointers, then equips as ITEMSAutoEquip does; nFlag is passed on as bSkipRequirements.
BOOL ITEMSEquipWeapon(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, int32_t nFlag)
{
    return hPlayer != nullptr && hItem != nullptr && hPlayer->ptInventory != nullptr &&
                   ITEMSAutoEquip(ptGame, hPlayer, hItem, nFlag)
               ? 1
               : 0;
}

// Looks at the inventory the item itself carries. An item without one, or with no id node waiting
// in it, gives 0. The two unnamed parameters are not used.
BOOL ITEMSHasSubItemUpdates(HUNIT hItem, const char*, int32_t)
{
    return hItem != nullptr && hItem->ptInventory != nullptr &&
                   INVENTORYGetFirstIdNode(hItem->ptInventory) != nullptr
               ? 1
               : 0;
}

// Brings both selected skills in line with the weapons held: the wielded weapon governs the left
// skill, the weapon in the other hand the right one. Without a wielded weapon neither skill is
// touched.
void sItemsCheckWeaponSkills(SGAMEDATA*, HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_PLAYER || hUnit->ptInventory == nullptr)
    {
        return;
    }
    SINVENTORY* ptInventory = hUnit->ptInventory;
    const HUNIT hWielded = INVENTORYGetWieldedWeapon(ptInventory);
    if (hWielded == nullptr)
    {
        return;
    }
    const HUNIT hRight = INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_RARM);
    // If the right arm holds the wielded weapon the other one is looked up in the left arm, else
    // the right arm is the other side.
    HUNIT hOther = hWielded == hRight ? INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_LARM) : hRight;
    if (hOther != nullptr && !ITEMSIsA(hOther, ITEMTYPE_WEAPON))
    {
        // A shield or ammunition in the other hand counts as no weapon, but the right skill is
        // still checked for being usable.
        hOther = nullptr;
    }
    sCheckHandSkill(hUnit, hWielded, 1);
    sCheckHandSkill(hUnit, hOther, 0);
}

// Exchanges the two weapon sets in steps: check all four places, trade the skills, take everything
// out, put everything back crosswise, then tell the client. A refusal returns 0 and sets pnCheat
// to 1 when the caller passed it. The unit must have a client, which is asserted near the end.
BOOL ITEMSSwapWeaponSet(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    const auto fnCheat = [&]
    {
        if (pnCheat != nullptr)
        {
            *pnCheat = 1;
        }
        return 0;
    };
    if (pnCheat != nullptr)
    {
        *pnCheat = 0;
    }
    sItemsClearNewMarks(hUnit);
    SINVENTORY* ptInventory = hUnit->ptInventory;
    if (ptInventory == nullptr)
    {
        return fnCheat();
    }
    // Every row's item is known and movable before anything changes, so a
    // refused exchange leaves both sets and the switch skills as they were.
    std::array<HUNIT, sgcWeaponSwap.size()> ahItems{};
    for (size_t i = 0; i < sgcWeaponSwap.size(); ++i)
    {
        if (!sSwapRowItem(hUnit, ptInventory, sgcWeaponSwap[i].nFrom, &ahItems[i]))
        {
            return fnCheat();
        }
        // The same item found for two rows would be taken out and placed twice, so it refuses the
        // exchange.
        for (size_t j = 0; j < i; ++j)
        {
            if (ahItems[i] != nullptr && ahItems[i] == ahItems[j])
            {
                return fnCheat();
            }
        }
    }
    int32_t nLeft = 0;
    int32_t nRight = 0;
    uint32_t dwLeftOwner = sgcNoOwner;
    uint32_t dwRightOwner = sgcNoOwner;
    // The skills kept for the other set must be read before the current ones are stored, because
    // both use the same switch storage. In this way a second exchange finds the skills of the
    // first set again.
    UnitTakeSwitchLeftSkill(hUnit, &nLeft, &dwLeftOwner);
    UnitTakeSwitchRightSkill(hUnit, &nRight, &dwRightOwner);
    UnitStoreSwitchRightSkill(hUnit);
    UnitStoreSwitchLeftSkill(hUnit);
    // Stats come off while the items are still on the body, and just for the two hands in use.
    for (size_t i = 0; i < 2; ++i)
    {
        if (ahItems[i] != nullptr)
        {
            ITEMSRemoveItemStats(ptGame, ahItems[i], hUnit, 0, 1);
        }
    }
    // All rows are emptied before any is filled: the target of row 0 is the source of row 2, so
    // moving row by row would meet an occupied place.
    for (size_t i = 0; i < sgcWeaponSwap.size(); ++i)
    {
        const HUNIT hItem = ahItems[i];
        if (hItem == nullptr)
        {
            continue;
        }
        // The inventory's record of the wielded weapon is updated before the item is taken out,
        // and this concerns only the hands in use.
        if (sgcWeaponSwap[i].nFrom == INVBODYLOC_RARM || sgcWeaponSwap[i].nFrom == INVBODYLOC_LARM)
        {
            INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hItem);
        }
        sItemsTakeOut(ptInventory, hItem, "hItem == hRemove");
        ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
        ITEMSDataSetCmdFlags(hItem, sgcCmdFlagSwapped, 1);
        ITEMSSetItemFlag(hItem, ITEMFLAG_CHANGED, 1);
        ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
        // The marks are set before the item enters the update, so it is already flagged as swapped
        // and changed at that moment.
        sItemsEnterUpdate(hUnit, hItem);
    }
    for (size_t i = 0; i < sgcWeaponSwap.size(); ++i)
    {
        const HUNIT hItem = ahItems[i];
        if (hItem == nullptr)
        {
            continue;
        }
        // All four hands are empty now, so each place is free.
        PALU_ASSERT_TEXT(sItemsPutOnBody(ptGame, hUnit, hItem, sgcWeaponSwap[i].nTo), "0");
        // The new place decides the flag: an item arriving in a hand in use gets
        // sgcItemFlagSwapOn, one moving to the second set gets sgcItemFlagSwapOff.
        const bool bInUse =
            sgcWeaponSwap[i].nTo == INVBODYLOC_RARM || sgcWeaponSwap[i].nTo == INVBODYLOC_LARM;
        ITEMSSetItemFlag(hItem, bInUse ? sgcItemFlagSwapOn : sgcItemFlagSwapOff, 1);
        ITEMSSetItemFlag(hItem, ITEMFLAG_CHANGED, 0);
        ITEMSDataSetCmdFlags(hItem, sgcCmdFlagSwapped, 0);
        if (i < 2)
        {
            sItemsCheckWeaponSkills(ptGame, hUnit);
        }
    }
    // Effects are refreshed once, after all four items have their final places.
    ITEMSUpdateItemEffects(ptGame, hUnit, 0);
    SCLIENT* ptClient = UnitGetClient(hUnit, __FILE__, __LINE__);
    PALU_ASSERT_TEXT(ptClient != nullptr, "hClient");
    // The client's switch value flips between 0 and 1, before the command is sent to it.
    ClientSetWeaponSwitch(ptClient, ClientGetWeaponSwitch(ptClient) == 0 ? 1 : 0);
    SCmdSendCmd97(ptClient);
    // Skills are selected last, with the new weapons in hand, since whether a skill is usable can
    // depend on the item held.
    sSelectSwitchSkill(hUnit, nLeft, dwLeftOwner, 1);
    sSelectSwitchSkill(hUnit, nRight, dwRightOwner, 0);
    return 1;
}
