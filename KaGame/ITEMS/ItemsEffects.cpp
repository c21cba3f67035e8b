// What items do to the unit that holds them: their stat lists attached while
// worn (and while a charm lies in the grid), re-checked whenever the owner's
// stats change, the skills scrolls and tomes grant, broken and repaired
// items, and the change callback of player and monster stat lists that keeps
// life, mana and stamina in proportion and turns item stats into skills,
// auras, states and event functions.
#include <algorithm>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/ITEMS/ItemsSets.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t sgcGemModsKind = 2;
constexpr int32_t sgcRuneModsKind = 5;
// ITEMSUpdateItemEffects walks the body locations from 1 to 10 inclusive, so location 0 is never
// visited there.
constexpr int32_t sgcBodyFirst = 1;
constexpr int32_t sgcBodyLast = 10;
constexpr uint8_t sgcPageStash = 4;
constexpr uint32_t sgcUnitFlagEffects = 0x200;
// Serves two lookups: as a skill's owner it selects the skill that belongs to the unit itself
// rather than to an item, and as an item id it means the stat change came without an item.
constexpr uint32_t sgcNoOwner = 0xFFFFFFFFu;
constexpr int32_t sgcHandlerKindItem = 2;
constexpr int32_t sgcEventCodeBroken = 9;

bool sIsBroken(HUNIT hItem)
{
    return ITEMSCheckItemFlag(hItem, ITEMFLAG_BROKEN, __LINE__, __FILE__) != 0;
}

bool sIsInactive(HUNIT hItem)
{
    return ITEMSCheckItemFlag(hItem, ITEMFLAG_DISABLED, __LINE__, __FILE__) != 0;
}

// The null test on hUnit matters: an unattached item yields a null holder, which would otherwise
// compare equal to a null unit and count as attached.
bool sIsAttachedTo(HUNIT hItem, HUNIT hUnit)
{
    BOOL bEnabled = 0;
    return StatsGetAttachedToUnit(hItem, &bEnabled) == hUnit && hUnit != nullptr;
}

bool sIsAttached(HUNIT hItem)
{
    BOOL bEnabled = 0;
    return StatsGetAttachedToUnit(hItem, &bEnabled) != nullptr;
}

// Only players are held back by the corpse state. Adding and removing item stats both stop on it,
// so a corpse's lists stay as they are.
bool sInCorpseState(HUNIT hUnit)
{
    return UnitGetType(hUnit) == UNIT_PLAYER && StatsGetState(hUnit, STATE_CORPSE) != 0;
}

// Accepts null and non-player units and answers null for them, so callers can test the result once
// instead of checking the unit first.
SCLIENT* sClientOf(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER ? UnitGetClient(hUnit, __FILE__, __LINE__)
                                                                 : nullptr;
}

// Ammunition works only with a weapon of its quiver type in hand.
bool sHasAmmoWeapon(SINVENTORY* ptInventory, HUNIT hItem)
{
    // Items without a quiver type are not bound to a weapon and pass at once, which lets the same
    // test run on charms, armour and weapons alike.
    const int32_t nQuiver = ITEMSGetQuiverType(hItem);
    if (nQuiver <= 0)
    {
        return true;
    }
    // Looks in the hand opposite the ammunition: for an item in RARM the weapon must be in LARM,
    // and for an item at another location it must be in RARM.
    const int32_t nHand = ITEMSGetBodyLocation(hItem) == INVBODYLOC_RARM ? INVBODYLOC_LARM : INVBODYLOC_RARM;
    const HUNIT hWeapon = INVENTORYGetBodyItemByLocation(ptInventory, nHand);
    return hWeapon != nullptr && ITEMSIsA(hWeapon, nQuiver) != 0;
}

bool sMeetsRequirements(HUNIT hItem, HUNIT hUnit)
{
    return ITEMSCheckRequirements(hItem, hUnit, 0, nullptr, nullptr, nullptr) != 0;
}

// Passes bForce as 1, so the broken check in sITEMSAddStatsList does not stop the attachment.
// Items that are neither worn nor active charms in the grid are left alone.
void sAttachForEffects(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    const int32_t nMode = UnitGetCurrentAnimMode(hItem);
    if (nMode == ITEM_MODE_INVBODY || (nMode == ITEM_MODE_STORED && ITEMSIsActiveCharm(hItem, hUnit)))
    {
        sITEMSAddStatsList(ptGame, hItem, hUnit, 1);
    }
}

// The granted skill of a scroll or tome: its id, -1 for none.
int32_t sGrantedSkillId(HUNIT hItem, bool* pbTome)
{
    // An item that is both types counts as a scroll, for the tome flag as well as for the skill
    // that is picked. The magic suffix in slot 0 selects the book row, and a missing row means no
    // skill.
    const bool bScroll = ITEMSIsA(hItem, ITEMTYPE_SCROLL) != 0;
    const bool bTome = ITEMSIsA(hItem, ITEMTYPE_TOME) != 0;
    if (pbTome != nullptr)
    {
        *pbTome = bTome && !bScroll;
    }
    if (!bScroll && !bTome)
    {
        return -1;
    }
    const SBOOKITEMMODS* ptBook = DataTablesGetBookMods(ITEMSGetMagicSuffix(hItem, 0));
    if (ptBook == nullptr)
    {
        return -1;
    }
    return bScroll ? ptBook->nScrollSkill : ptBook->nBookSkill;
}

void sSendQuantity(HUNIT hUnit, int32_t nSkill, int32_t nQuantity)
{
    if (SCLIENT* ptClient = sClientOf(hUnit))
    {
        SCmdSendSkillQuantity(ptClient, hUnit, nSkill, static_cast<uint8_t>(nQuantity));
    }
}

// The two sides are tested separately because the same skill can be selected on both. Each side
// that held it falls back to SKILL_PLAIN_BLOW, so the unit is not left with a selected skill it
// cannot use.
void sDeselectIfSelected(HUNIT hUnit, HSKILL hSkill)
{
    SSKILLLIST* ptList = hUnit->ptSkillList;
    if (ptList == nullptr)
    {
        return;
    }
    if (SkillsGetLeftSkill(ptList) == hSkill)
    {
        SkillsSetActiveSkill(hUnit, 1, SKILL_PLAIN_BLOW, sgcNoOwner);
    }
    if (SkillsGetRightSkill(ptList) == hSkill)
    {
        SkillsSetActiveSkill(hUnit, 0, SKILL_PLAIN_BLOW, sgcNoOwner);
    }
}

// Current life, mana or stamina follows its maximum in proportion.
void sScaleCurrent(HUNIT hUnit, int32_t nCurrentStat, int32_t nOld, int32_t nNew)
{
    // Works on the base value and leaves it alone when the maximum is unchanged, or when the old
    // maximum or the current value is zero or less. A value that has reached 0 is therefore not
    // raised again by a growing maximum.
    const int32_t nCurrent = StatsGetUnitBaseStat(hUnit, nCurrentStat, 0);
    if (nOld == nNew || nOld <= 0 || nCurrent <= 0)
    {
        return;
    }
    // The divisor is at least 256, which damps growth from a tiny maximum. With 5120 of 10240 and
    // a new maximum of 20480 the result is 10240, keeping one half. With 128 of 128 and a new
    // maximum of 512 the result is 256, not 512.
    const double dDivisor = nOld <= 256 ? 256.0 : static_cast<double>(nOld);
    double dValue = static_cast<double>(nCurrent) / dDivisor * static_cast<double>(nNew);
    int64_t nValue = static_cast<int64_t>(dValue);
    // The order of the two limits matters. The floor of 1 keeps a shrinking maximum from rounding
    // the value down to nothing, and the upper limit comes last so that a new maximum of 0 still
    // gives 0. The 64-bit step holds products beyond the 32-bit range until they are cut.
    nValue = std::max<int64_t>(nValue, 1);
    nValue = std::min<int64_t>(nValue, nNew);
    StatsSetUnitStat(hUnit, nCurrentStat, static_cast<int32_t>(nValue), 0);
}

// Handles both skill-giving stats from ITEMSStatChangedCallback. The unit must own a skill entry
// before passive states and pet limits are refreshed, so a missing entry is created first at level
// 0. The cleanup at the end runs once the stat has dropped to zero or below.
void sItemGivenSkill(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nStat, int32_t nSkill, int32_t nNew)
{
    if (nSkill == 0)
    {
        return;
    }
    // This stat counts for a player whose class matches the skill's row. Monsters and other
    // classes get nothing from it, while STAT_GRANTED_SKILL_LEVEL skips the test and works for
    // whoever holds the item.
    if (nStat == STAT_CLASS_SKILL_LEVEL)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
        if (UnitGetType(hUnit) != UNIT_PLAYER || ptRow == nullptr || ptRow->nCharClass != UnitGetClass(hUnit))
        {
            return;
        }
    }
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, sgcNoOwner);
    if (hSkill == nullptr)
    {
        hSkill = SkillsAddSkill(hUnit, nSkill);
        SkillsSetLevel(hUnit, nSkill, 0, 0, __FILE__, __LINE__);
        if (SCLIENT* ptClient = sClientOf(hUnit))
        {
            SCmdSendUnitSkill(ptClient, hUnit, 0, nSkill);
        }
    }
    SkillsUpdatePassiveState(hUnit, nSkill);
    SkillsUpdatePetMax(ptGame, hUnit, nSkill);
    if (nNew > 0 || hSkill == nullptr)
    {
        return;
    }
    // Two level queries decide how much is undone. If the first gives 0 the level is written back
    // as 0, but the skill leaves its selected sides only if the second query, with the flag set,
    // gives 0 too.
    if (SkillsGetLevel(hUnit, hSkill, 0) == 0)
    {
        const bool bNoLevel = SkillsGetLevel(hUnit, hSkill, 1) == 0;
        if (bNoLevel)
        {
            sDeselectIfSelected(hUnit, hSkill);
        }
        SkillsSetLevel(hUnit, nSkill, 0, 1, __FILE__, __LINE__);
    }
}

// Acts on transitions, not on amounts. A value going from 1 to 2 while the state is held changes
// nothing and does not mark the state as changed. The range check is needed because the id comes
// straight from the stat's parameter.
void sItemGivenState(HUNIT hUnit, int32_t nState, int32_t nNew)
{
    if (nState < 0 || nState >= sgtDataTables.nStateStats)
    {
        return;
    }
    const bool bHas = StatsGetState(hUnit, nState) != 0;
    if (nNew != 0 && !bHas)
    {
        SkillsRemoveStateGroup(hUnit, nState, 0);
        StatsSetState(hUnit, nState, 1);
    }
    else if (nNew == 0 && bHas)
    {
        SkillsRemoveStateGroup(hUnit, nState, 1);
        StatsSetState(hUnit, nState, 0);
    }
    else
    {
        return;
    }
    StatsSetStateChanged(hUnit, nState, 1);
}

BOOL sSetGrantedSkill(HUNIT hUnit, HUNIT hItem, BOOL bAdd, BOOL bNotify);

// Refreshes passive states when a bonus to nClass can concern the unit: a player of that class, a
// monster with a nonzero special class, whatever nClass is, or a unit disguised as a player of
// that class.
void sClassPassives(HUNIT hUnit, int32_t nClass)
{
    bool bMatch = (UnitGetType(hUnit) == UNIT_PLAYER && UnitGetClass(hUnit) == nClass) ||
                  (UnitGetType(hUnit) == UNIT_MONSTER && MonsterGetSpecialClass(hUnit) != 0);
    if (!bMatch)
    {
        // Starting the type and class at -1 keeps a result that was not filled in from passing as
        // a player disguise.
        int32_t eType = -1;
        int32_t nDisguise = -1;
        int32_t nMode = 0;
        SkillsGetDisguiseAnim(hUnit, &eType, &nDisguise, &nMode, __FILE__, __LINE__);
        bMatch = eType == UNIT_PLAYER && nDisguise == nClass;
    }
    if (bMatch)
    {
        SkillsSetPassiveStates(hUnit);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Attaching and detaching
// ---------------------------------------------------------------------------

void sITEMSAddStatsList(SGAMEDATA*, HUNIT hItem, HUNIT hOwner, BOOL bForce)
{
    if (hOwner == nullptr || hItem == nullptr)
    {
        return;
    }
    if (UnitGetType(hItem) != UNIT_ITEM)
    {
        PaluWriteChannelLog(nullptr, "[sITEMSAddStatsList] tried to add stats for deleted/non item");
        return;
    }
    if (sInCorpseState(hOwner))
    {
        return;
    }
    // What a gem or rune gives depends on the kind of item it sits in, so its modifiers are worked
    // out here, from the holder's apply type, and not when the filler is created. Without a gem
    // row nothing is attached at all.
    const bool bInItem = UnitGetType(hOwner) == UNIT_ITEM;
    if (bInItem && ITEMSIsA(hItem, ITEMTYPE_GEM))
    {
        const SITEMSTATS* ptRow = ITEMSGetBaseRow(hItem);
        const SGEMITEMMODS* ptGem = ptRow != nullptr ? DataTablesGetGemMods(ptRow->nGemOffset) : nullptr;
        if (ptGem == nullptr)
        {
            return;
        }
        ITEMSApplyQualityMods(sgcGemModsKind, nullptr, hItem, ptGem, ITEMSGetGemApplyType(hOwner), 0);
    }
    else if (bInItem && ITEMSIsA(hItem, ITEMTYPE_RUNE))
    {
        const SITEMSTATS* ptRow = ITEMSGetBaseRow(hItem);
        const SGEMITEMMODS* ptGem = ptRow != nullptr ? DataTablesGetGemMods(ptRow->nGemOffset) : nullptr;
        if (ptGem == nullptr)
        {
            return;
        }
        ITEMSApplyQualityMods(sgcRuneModsKind, hOwner, hItem, ptGem, ITEMSGetGemApplyType(hOwner), 0);
    }
    else if (ITEMSGetItemQuality(hItem) == ITEMQUALITY_SET)
    {
        ITEMSUpdateSetBonuses(hOwner, hItem, 0, 0);
    }
    if (UnitGetType(hOwner) == UNIT_PLAYER)
    {
        ITEMSSetGrantedSkill(hOwner, hItem, 1);
    }
    // A player with two weapons gets both lists attached, but the one that is not currently
    // wielded is attached disabled. The wielded weapon must therefore be up to date before this
    // runs, which is why the callers update the inventory first.
    BOOL bEnable = 1;
    if (UnitCanWieldTwoWeapons(hOwner) && ITEMSIsA(hItem, ITEMTYPE_WEAPON) &&
        UnitGetType(hOwner) == UNIT_PLAYER && INVENTORYGetWieldedWeapon(hOwner->ptInventory) != hItem)
    {
        bEnable = 0;
    }
    // A broken item keeps its list off unless bForce is set. The set bonuses and the granted skill
    // above are handled before this test and do not depend on it.
    if (!sIsBroken(hItem) || bForce)
    {
        StatsAttachItemList(hOwner, hItem, bEnable);
    }
    const UNITTYPE eOwnerType = UnitGetType(hOwner);
    if ((eOwnerType == UNIT_PLAYER || eOwnerType == UNIT_MONSTER || eOwnerType == UNIT_MISSILE) &&
        hOwner->hPath != nullptr)
    {
        UnitUpdateAnimRateAndVel(hOwner, __FILE__, __LINE__);
    }
}

void ITEMSAddItemStats(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hOwner)
{
    sITEMSAddStatsList(ptGame, hItem, hOwner, 0);
}

// Undoes sITEMSAddStatsList. It returns early unless the list is attached to this very owner, so a
// second call for the same item does not take back its granted skill twice.
void ITEMSRemoveItemStats(SGAMEDATA*, HUNIT hItem, HUNIT hOwner, BOOL bForce, BOOL bClamp)
{
    if (hItem == nullptr || hOwner == nullptr || UnitGetType(hItem) != UNIT_ITEM || sInCorpseState(hOwner) ||
        !sIsAttachedTo(hItem, hOwner))
    {
        return;
    }
    if (ITEMSGetItemQuality(hItem) == ITEMQUALITY_SET)
    {
        ITEMSUpdateSetBonuses(hOwner, hItem, 1, 0);
    }
    // Without bForce a broken item's list stays where it is. ITEMSSetBroken sets the flag before
    // it calls here and so has to pass bForce.
    if (!sIsBroken(hItem) || bForce)
    {
        StatsDetachUnitList(hOwner, hItem);
    }
    if (UnitGetType(hOwner) == UNIT_PLAYER && UnitCanWieldTwoWeapons(hOwner))
    {
        // The other weapon may have been attached disabled while this one was wielded. Attaching
        // it again with 1 switches it on. This works only if the inventory already names it as
        // wielded, so INVENTORYUpdateWieldedWeaponOnRemove has to come before this call.
        const HUNIT hWielded = INVENTORYGetWieldedWeapon(hOwner->ptInventory);
        if (hWielded != nullptr && hWielded != hItem && ITEMSIsA(hItem, ITEMTYPE_WEAPON) &&
            (!sIsBroken(hWielded) || bForce) && sIsAttached(hWielded))
        {
            StatsAttachItemList(hOwner, hWielded, 1);
        }
    }
    if (UnitGetType(hOwner) == UNIT_PLAYER)
    {
        ITEMSSetGrantedSkill(hOwner, hItem, 0);
        if (bClamp)
        {
            StatsClampLifeManaStamina(hOwner);
        }
    }
}

// Puts a loaded item's effects on its owner. Requirements are not checked here; a later
// ITEMSUpdateItemEffects takes off worn items that fail them. An item that already has a list
// attached is skipped, except in a socket, where that test is not reached.
void ITEMSAttachLoadedItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem)
{
    if (hOwner == nullptr || hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM)
    {
        return;
    }
    if (UnitGetType(hOwner) == UNIT_ITEM)
    {
        // In a socket: the filler adds to its holder, as socketing does. A
        // rune word's own list was saved with the holder.
        sITEMSAddStatsList(ptGame, hItem, hOwner, 0);
        StatsRecalcOp6And7Stats(hItem, hOwner);
        return;
    }
    if (sInCorpseState(hOwner) || sIsAttached(hItem))
    {
        return;
    }
    const bool bPlayer = UnitGetType(hOwner) == UNIT_PLAYER;
    switch (INVENTORYGetItemNodeKind(hItem))
    {
    case INVNODE_BODY:
        // Drops the disabled mark that came with the item, so it starts as active and is judged
        // afresh by the next update.
        ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
        sITEMSAddStatsList(ptGame, hItem, hOwner, 0);
        break;
    case INVNODE_STORED:
    case INVNODE_BELT:
        // The owner has not joined yet: its client hears of the granted
        // skills with the rest of the character.
        if (bPlayer && ITEMSGetInvPage(hItem) != sgcPageStash)
        {
            sSetGrantedSkill(hOwner, hItem, 1, 0);
        }
        if (ITEMSIsActiveCharm(hItem, hOwner))
        {
            sITEMSAddStatsList(ptGame, hItem, hOwner, 0);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Re-evaluation
// ---------------------------------------------------------------------------

void sItemsSaveSelectedSkills(HUNIT hUnit, SITEMSKILLSNAPSHOT* ptSnapshot)
{
    *ptSnapshot = {0, 0, sgcNoOwner, sgcNoOwner};
    // With no skill list the snapshot keeps skill id 0 on both sides, which the restore reads as
    // nothing to do. The owner item id is kept with the skill id because the same skill can come
    // from the unit and from an item.
    SSKILLLIST* ptList = hUnit->ptSkillList;
    if (ptList == nullptr)
    {
        return;
    }
    if (const HSKILL hRight = SkillsGetRightSkill(ptList))
    {
        ptSnapshot->nRightSkill = SkillsGetType(hRight, __FILE__, __LINE__);
        ptSnapshot->dwRightOwner = SkillsGetOwnerItemId(hRight);
    }
    if (const HSKILL hLeft = SkillsGetLeftSkill(ptList))
    {
        ptSnapshot->nLeftSkill = SkillsGetType(hLeft, __FILE__, __LINE__);
        ptSnapshot->dwLeftOwner = SkillsGetOwnerItemId(hLeft);
    }
}

void sItemsRestoreSelectedSkills(HUNIT hUnit, const SITEMSKILLSNAPSHOT* ptSnapshot)
{
    SSKILLLIST* ptList = hUnit->ptSkillList;
    if (ptList == nullptr)
    {
        return;
    }
    const auto fnRestore = [&](int32_t nSkill, uint32_t dwOwner, HSKILL hCurrent, BOOL bLeft)
    {
        if (nSkill == 0)
        {
            return;
        }
        // The skill is looked up again by id and owner, since the handle from before the update
        // may no longer exist. A skill that is gone, or is still selected, needs no action.
        const HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, dwOwner);
        if (hSkill == nullptr || hSkill == hCurrent)
        {
            return;
        }
        // Just two answers block the reselection: a missing item and a missing level. Other
        // reasons for not being usable at the moment still let the skill return to its side.
        const int32_t nUse = SkillsCheckUse(hUnit, hSkill);
        if (nUse != SKILLUSE_NO_ITEM && nUse != SKILLUSE_NO_LEVEL)
        {
            SkillsSetActiveSkill(hUnit, bLeft, nSkill, dwOwner);
        }
    };
    fnRestore(ptSnapshot->nLeftSkill, ptSnapshot->dwLeftOwner, SkillsGetLeftSkill(ptList), 1);
    fnRestore(ptSnapshot->nRightSkill, ptSnapshot->dwRightOwner, SkillsGetRightSkill(ptList), 0);
}

// Brings the attached lists in line with the current requirements, in four steps whose order
// matters: charms first, then removal of worn items that fail, then activation, then set bonuses.
// Non-players take part only with sgcUnitFlagEffects set, and a unit without an inventory is left
// untouched.
void ITEMSUpdateItemEffects(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bSendState)
{
    if (hUnit == nullptr || (UnitGetType(hUnit) != UNIT_PLAYER && (hUnit->dwFlags & sgcUnitFlagEffects) == 0))
    {
        return;
    }
    SITEMSKILLSNAPSHOT tSnapshot{};
    // Detaching a list can drop a skill to level 0 through ITEMSStatChangedCallback and deselect
    // it, even if the item is attached again moments later. The selection is saved before the
    // first change and put back after the last.
    sItemsSaveSelectedSkills(hUnit, &tSnapshot);
    SINVENTORY* ptInventory = hUnit->ptInventory;
    if (ptInventory == nullptr)
    {
        return;
    }
    // 1. Charms in the grid.
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (INVENTORYGetItemNodeKind(hItem) != INVNODE_STORED || !ITEMSIsActiveCharm(hItem, hUnit) ||
            sIsAttached(hItem) || !sMeetsRequirements(hItem, hUnit) || !sHasAmmoWeapon(ptInventory, hItem))
        {
            continue;
        }
        ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
        const int32_t nLoc = ITEMSGetBodyLocation(hItem);
        if (nLoc != INVBODYLOC_RARM2 && nLoc != INVBODYLOC_LARM2)
        {
            INVENTORYUpdateWieldedWeaponOnEquip(ptInventory, hItem);
        }
        sAttachForEffects(ptGame, hUnit, hItem);
    }
    // 2. Worn items whose requirements no longer hold.
    for (int32_t nLoc = sgcBodyFirst; nLoc <= sgcBodyLast; ++nLoc)
    {
        const HUNIT hItem = INVENTORYGetBodyItemByLocation(ptInventory, nLoc);
        // A broken or disabled item with no list attached has nothing left to remove. One whose
        // list is still attached goes on to the check.
        if (hItem == nullptr || ((sIsBroken(hItem) || sIsInactive(hItem)) && !sIsAttached(hItem)))
        {
            continue;
        }
        if (!sMeetsRequirements(hItem, hUnit) || !sHasAmmoWeapon(ptInventory, hItem))
        {
            ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 1);
            // The wielded weapon is updated before the stats come off, so that
            // ITEMSRemoveItemStats finds the remaining weapon as the wielded one and can enable
            // it.
            INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hItem);
            if (UnitGetMode(hItem) == ITEM_MODE_INVBODY)
            {
                ITEMSRemoveItemStats(ptGame, hItem, hUnit, 1, 1);
            }
        }
    }
    // 3. Activation, until a pass changes nothing: one item's bonus may meet
    // another's requirements. An item counts only once its stats are
    // attached, so an owner that takes none (a corpse) ends the passes.
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (int32_t nLoc = sgcBodyFirst; nLoc <= sgcBodyLast; ++nLoc)
        {
            const HUNIT hItem = INVENTORYGetBodyItemByLocation(ptInventory, nLoc);
            if (hItem == nullptr || sIsBroken(hItem) || (!sIsInactive(hItem) && sIsAttached(hItem)) ||
                !sMeetsRequirements(hItem, hUnit) || !sHasAmmoWeapon(ptInventory, hItem))
            {
                continue;
            }
            // An item can be marked disabled while its list is still attached. It is cleared and
            // attached again but does not count as a change, because it adds no bonus that was not
            // there before.
            const bool bWasAttached = sIsAttachedTo(hItem, hUnit);
            ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
            if (nLoc != INVBODYLOC_RARM2 && nLoc != INVBODYLOC_LARM2)
            {
                INVENTORYUpdateWieldedWeaponOnEquip(ptInventory, hItem);
            }
            sAttachForEffects(ptGame, hUnit, hItem);
            if (!bWasAttached && sIsAttachedTo(hItem, hUnit))
            {
                bChanged = true;
            }
        }
    }
    // 4. Set items count the set's current members.
    for (int32_t nLoc = sgcBodyFirst; nLoc <= sgcBodyLast; ++nLoc)
    {
        const HUNIT hItem = INVENTORYGetBodyItemByLocation(ptInventory, nLoc);
        if (hItem != nullptr && ITEMSGetItemQuality(hItem) == ITEMQUALITY_SET && !sIsBroken(hItem) &&
            !sIsInactive(hItem))
        {
            // Members activated late in step 3 change the count for those attached earlier, so the
            // bonuses are rebuilt here, once the worn items have settled. Taking the list off and
            // adding it again runs ITEMSUpdateSetBonuses in both directions.
            ITEMSRemoveItemStats(ptGame, hItem, hUnit, 1, 1);
            sITEMSAddStatsList(ptGame, hItem, hUnit, 1);
        }
    }
    sItemsRestoreSelectedSkills(hUnit, &tSnapshot);
    UnitSetUpdateFlags(hUnit, 1);
    if (!bSendState)
    {
        return;
    }
    // For a monster the message goes to the client of its owner. A missing owner, or one that is
    // not a player, gives no client and nothing is sent.
    HUNIT hReceiver = UnitGetType(hUnit) == UNIT_PLAYER ? hUnit : AIGetOwner(hUnit);
    if (SCLIENT* ptClient = sClientOf(hReceiver))
    {
        SCmdSendUnitState48(ptClient, UnitGetType(hUnit), 0, UnitGetId(hUnit));
    }
}

void ITEMSRefreshItemEffects(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bSendState)
{
    ITEMSUpdateItemEffects(ptGame, hUnit, bSendState);
}

void ITEMSRefreshItemEffectsMark(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bMark)
{
    ITEMSUpdateItemEffects(ptGame, hUnit, 0);
    // A completed update has already set these flags. The mark makes a difference for a unit the
    // update turned away early, such as one without an inventory.
    if (bMark)
    {
        UnitSetUpdateFlags(hUnit, 1);
    }
}

// Detaches and attaches lists that are already in place, without touching set bonuses, granted
// skills or requirements. The selected skills are saved around it because a detached list can
// deselect them for a moment.
void ITEMSReattachItemStats(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->ptInventory == nullptr)
    {
        return;
    }
    SITEMSKILLSNAPSHOT tSnapshot{};
    sItemsSaveSelectedSkills(hUnit, &tSnapshot);
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        // The enabled state is read before detaching and handed back, so a second weapon that was
        // attached disabled does not become active.
        BOOL bEnabled = 0;
        if (StatsGetAttachedToUnit(hItem, &bEnabled) != nullptr)
        {
            StatsDetachUnitList(hUnit, hItem);
            StatsAttachItemList(hUnit, hItem, bEnabled);
        }
    }
    sItemsRestoreSelectedSkills(hUnit, &tSnapshot);
}

// Takes out worn items and active charms one by one with their stats, then leaves the rest, such
// as belt items and plain stored ones, to the reset at the end.
void ITEMSStripInventory(HUNIT hUnit, SGAMEDATA* ptGame)
{
    SINVENTORY* ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    if (ptInventory == nullptr)
    {
        return;
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;)
    {
        // The next item is fetched first because the current one may leave the list inside the
        // loop, and its link with it.
        const HUNIT hNext = INVENTORYGetNextItem(hItem);
        const int32_t nKind = INVENTORYGetItemNodeKind(hItem);
        if (nKind == INVNODE_BODY || (nKind == INVNODE_STORED && ITEMSIsActiveCharm(hItem, hUnit)))
        {
            INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hItem);
            // Taking an item out detaches its list, so its stats come off first.
            ITEMSRemoveItemStats(ptGame, hItem, hUnit, 0, 1);
            const HUNIT hRemove = INVENTORYRemoveItem(ptInventory, hItem);
            PALU_ASSERT_TEXT(hRemove != nullptr, "hRemove");
            PALU_ASSERT_TEXT(hItem == hRemove, "hInvItem == hRemove");
            // Each removal may cost another item its requirements, so the remaining ones are
            // judged again before the next is taken out.
            ITEMSUpdateItemEffects(ptGame, hUnit, 0);
        }
        hItem = hNext;
    }
    INVENTORYReset(ptInventory);
}

// ---------------------------------------------------------------------------
// Granted skills of scrolls and tomes
// ---------------------------------------------------------------------------

namespace
{

// Adds or takes back the skill an item grants; the unit's client hears the
// new quantity when bNotify is set.
BOOL sSetGrantedSkill(HUNIT hUnit, HUNIT hItem, BOOL bAdd, BOOL bNotify)
{
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    bool bTome = false;
    const int32_t nSkill = sGrantedSkillId(hItem, &bTome);
    if (nSkill < 0 || hUnit == nullptr)
    {
        return 0;
    }
    // A scroll without a quantity counts as one, while an empty tome gives nothing and ends the
    // call with 0, before a skill entry is created for it.
    int32_t nCount = StatsGetUnitStat(hItem, STAT_QUANTITY, 0);
    if (nCount == 0)
    {
        if (bTome)
        {
            return 0;
        }
        nCount = 1;
    }
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, sgcNoOwner);
    int32_t nQuantity = 0;
    if (!bAdd)
    {
        if (hSkill == nullptr)
        {
            PaluWriteLog("[ITEMSSetGrantedSkill] unit %u has no skill %d to take back", UnitGetId(hUnit),
                         nSkill);
            return 0;
        }
        // Items that grant the same skill share one quantity. With a tome of 12 and a scroll the
        // unit holds 13, and taking the tome away leaves 1. The result is not allowed to fall
        // below 0.
        nQuantity = std::max(SkillsGetQuantity(hSkill) - nCount, 0);
    }
    else if (hSkill != nullptr)
    {
        nQuantity = SkillsGetQuantity(hSkill) + nCount;
    }
    else
    {
        // A granted skill is given outright: it costs no skill points.
        SkillsSetLevel(hUnit, nSkill, 1, 0, __FILE__, __LINE__);
        hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, sgcNoOwner);
        PALU_ASSERT_TEXT(hSkill != nullptr, "hSkill");
        nQuantity = nCount;
    }
    SkillsSetQuantity(hSkill, nQuantity);
    if (bNotify)
    {
        sSendQuantity(hUnit, nSkill, nQuantity);
    }
    // At 0 the skill leaves the selected sides but its entry stays, so the next item that grants
    // it simply adds to the quantity.
    if (nQuantity == 0)
    {
        sDeselectIfSelected(hUnit, hSkill);
    }
    return 1;
}

} // namespace

BOOL ITEMSSetGrantedSkill(HUNIT hUnit, HUNIT hItem, BOOL bAdd)
{
    return sSetGrantedSkill(hUnit, hItem, bAdd, 1);
}

int32_t sItemsGetGrantedSkill(HUNIT hItem)
{
    return sGrantedSkillId(hItem, nullptr);
}

// Changes the unit's skill quantity and tells the client, but not the item's STAT_QUANTITY. Since
// sSetGrantedSkill takes back whatever that stat holds, the caller has to keep the two in step.
// Nothing happens if the unit lacks the skill.
void sItemsAddTomeCharges(HUNIT hUnit, HUNIT hItem, int32_t nCharges)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    const int32_t nSkill = sGrantedSkillId(hItem, nullptr);
    const HSKILL hSkill = nSkill >= 0 ? SkillsGetSkillByIdAndOwner(hUnit, nSkill, sgcNoOwner) : nullptr;
    if (hSkill != nullptr)
    {
        const int32_t nQuantity = SkillsGetQuantity(hSkill) + nCharges;
        SkillsSetQuantity(hSkill, nQuantity);
        sSendQuantity(hUnit, nSkill, nQuantity);
    }
}

// Unlike taking a skill back, this leaves the selection alone, so a recount that clears and
// refills the quantity does not cost the player the selected skill.
void ITEMSClearGrantedSkillQuantity(HUNIT hUnit, HUNIT hItem)
{
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    const int32_t nSkill = sGrantedSkillId(hItem, nullptr);
    const HSKILL hSkill = nSkill >= 0 ? SkillsGetSkillByIdAndOwner(hUnit, nSkill, sgcNoOwner) : nullptr;
    if (hSkill != nullptr)
    {
        SkillsSetQuantity(hSkill, 0);
        sSendQuantity(hUnit, nSkill, 0);
    }
}

// Recounts granted skills from the stored items in two passes. Clearing has to finish before
// adding starts: with tomes of 5 and 7 the second pass builds up 12, whereas a single pass would
// wipe the 5 when it cleared for the second tome.
void ITEMSUpdateGrantedSkills(SGAMEDATA*, HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->ptInventory == nullptr)
    {
        return;
    }
    int32_t nStored = 0;
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
        if (UnitGetMode(hItem) != ITEM_MODE_STORED)
        {
            continue;
        }
        if (sGrantedSkillId(hItem, nullptr) >= 0)
        {
            ITEMSClearGrantedSkillQuantity(hUnit, hItem);
        }
        // Clearing covers stored items on all pages, but just those on page 0 are added back.
        // Their count lets the second loop stop as soon as the last one is done.
        if (ITEMSGetInvPage(hItem) == 0)
        {
            ++nStored;
        }
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr && nStored > 0;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (UnitGetMode(hItem) == ITEM_MODE_STORED && ITEMSGetInvPage(hItem) == 0)
        {
            ITEMSSetGrantedSkill(hUnit, hItem, 1);
            --nStored;
        }
    }
}

// ---------------------------------------------------------------------------
// Broken, repaired and identified items
// ---------------------------------------------------------------------------

void ITEMSSetBroken(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    // The flag is set first so that step 3 of the update below passes the item over and does not
    // attach it again. It is also why the removal is forced.
    ITEMSSetItemFlag(hItem, ITEMFLAG_BROKEN, 1);
    SINVENTORY* ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hItem);
    if (UnitGetCurrentAnimMode(hItem) == ITEM_MODE_INVBODY)
    {
        ITEMSRemoveItemStats(ptGame, hItem, hUnit, 1, 1);
    }
    ITEMSUpdateItemEffects(ptGame, hUnit, 0);
    if (ptInventory != nullptr)
    {
        INVENTORYAddItemId(ptInventory, hItem);
        UnitSetUpdateFlags(hUnit, 1);
    }
    // Durability is written after the effects are gone and then sent to the owner's client, so
    // both sides agree on 0 whatever value was left when the item broke.
    StatsSetUnitStat(hItem, STAT_DURABILITY, 0, 0);
    if (SCLIENT* ptClient = sClientOf(hUnit))
    {
        SCmdSendItemStat(ptClient, hItem, 0, STAT_DURABILITY, 0, 0);
    }
    ITEMSUpdateSetBonuses(hUnit, hItem, 1, 1);
    if (hUnit != nullptr)
    {
        SUnitQueueEventCode(hUnit, sgcEventCodeBroken, hUnit);
    }
}

void ITEMSSetRepaired(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    ITEMSSetItemFlag(hItem, ITEMFLAG_REPAIRED, 1);
    // The broken flag has to go before the update further down, because its activation step skips
    // broken items.
    ITEMSSetItemFlag(hItem, ITEMFLAG_BROKEN, 0);
    SINVENTORY* ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    if (ptInventory != nullptr)
    {
        const int32_t nLoc = ITEMSGetBodyLocation(hItem);
        // An item in RARM2 or LARM2 does not change the wielded weapon and gets no list from this
        // branch. The update that follows still runs for the whole unit.
        if (nLoc != INVBODYLOC_RARM2 && nLoc != INVBODYLOC_LARM2)
        {
            INVENTORYUpdateWieldedWeaponOnEquip(ptInventory, hItem);
            const int32_t nMode = UnitGetMode(hItem);
            if (nMode == ITEM_MODE_INVBODY || (nMode == ITEM_MODE_STORED && ITEMSIsActiveCharm(hItem, hUnit)))
            {
                sITEMSAddStatsList(ptGame, hItem, hUnit, 1);
            }
        }
        ITEMSUpdateItemEffects(ptGame, hUnit, 0);
        INVENTORYAddItemId(ptInventory, hItem);
        UnitSetUpdateFlags(hUnit, 1);
    }
    const int32_t nMax = StatsGetMaxDurability(hItem);
    // Items with no maximum durability keep the stat as it is, and no message is sent for them.
    if (nMax >= 1)
    {
        StatsSetUnitStat(hItem, STAT_DURABILITY, nMax, 0);
        if (SCLIENT* ptClient = sClientOf(hUnit))
        {
            SCmdSendItemStat(ptClient, hItem, 0, STAT_DURABILITY, static_cast<uint32_t>(nMax), 0);
        }
    }
    ITEMSUpdateSetBonuses(hUnit, hItem, 0, 0);
    if (hUnit != nullptr)
    {
        sItemsCheckWeaponSkills(ptGame, hUnit);
    }
}

// Identifying an item brings stats at once only for an active charm lying in the grid. The update
// after it lets worn items profit from what the charm adds to their requirements.
void ITEMSActivateItem(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hUnit)
{
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    if (UnitGetMode(hItem) == ITEM_MODE_STORED && ITEMSIsActiveCharm(hItem, hUnit))
    {
        sITEMSAddStatsList(ptGame, hItem, hUnit, 0);
        ITEMSUpdateItemEffects(ptGame, hUnit, 0);
        UnitSetUpdateFlags(hUnit, 1);
    }
}

// ---------------------------------------------------------------------------
// The change callback of unit stat lists
// ---------------------------------------------------------------------------

void ITEMSStatChangedCallback(void* pDatum, HUNIT hUnit, HUNIT hItem, int32_t nKey, int32_t nOld,
                              int32_t nNew)
{
    SGAMEDATA* ptGame = static_cast<SGAMEDATA*>(pDatum);
    // The key holds the stat in its upper half and the parameter in its lower 16 bits. Key 131077
    // is stat 2 with parameter 5, as 2 * 65536 + 5.
    const int32_t nStat = nKey >> 16;
    const int32_t nParam = nKey & 0xFFFF;
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
    if (ptGame == nullptr || hUnit == nullptr || ptDesc == nullptr)
    {
        return;
    }
    const uint32_t dwItemId = hItem != nullptr ? UnitGetId(hItem) : sgcNoOwner;
    if (ptDesc->nItemEvent1 > 0)
    {
        if (nNew != 0)
        {
            // Handlers are keyed and identified by the stat's full identifier.
            if (SUnitEventFindHandler(ptGame, hUnit, sgcHandlerKindItem, static_cast<uint32_t>(nKey),
                                      static_cast<uint32_t>(nKey)) == nullptr)
            {
                SkillsRegisterEventFunc(ptGame, hUnit, ptDesc->nItemEvent1, nKey, 0, ptDesc->nItemEventFunc1,
                                        sgcHandlerKindItem, nKey);
                if (ptDesc->nItemEvent2 > 0)
                {
                    // Both events are registered under the same key, so the one lookup above
                    // guards the pair against being added twice, and the removal needs nothing but
                    // that key.
                    SkillsRegisterEventFunc(ptGame, hUnit, ptDesc->nItemEvent2, nKey, 0,
                                            ptDesc->nItemEventFunc2, sgcHandlerKindItem, nKey);
                }
            }
        }
        else
        {
            SUnitEventRemoveHandler(ptGame, hUnit, sgcHandlerKindItem, static_cast<uint32_t>(nKey));
        }
    }
    switch (nStat)
    {
    case STAT_MAX_LIFE:
        sScaleCurrent(hUnit, STAT_LIFE, nOld, nNew);
        if (UnitGetType(hUnit) == UNIT_MONSTER)
        {
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
            if (ptRow != nullptr && ptRow->nDamageRegen != 0)
            {
                // Maximum life carries 8 fraction bits, which are shifted off first. A maximum of
                // 25600 is 100 whole points; with a regeneration of 2 that gives 200, and 200 >> 4
                // sets 12 per frame. It is worked out again whenever the maximum changes.
                StatsSetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, ((nNew >> 8) * ptRow->nDamageRegen) >> 4,
                                 0);
            }
        }
        break;
    case STAT_MAX_MANA:
        sScaleCurrent(hUnit, STAT_MANA, nOld, nNew);
        break;
    case STAT_MAX_STAMINA:
        sScaleCurrent(hUnit, STAT_STAMINA, nOld, nNew);
        break;
    case STAT_CLASS_SKILL_LEVELS:
        sClassPassives(hUnit, nParam);
        break;
    case STAT_SKILL_TAB_LEVEL:
        // Skill tabs are numbered in blocks of 8 per class, so parameter 17 belongs to class 2.
        sClassPassives(hUnit, nParam / 8);
        break;
    case STAT_ELEMENTAL_SKILL_LEVEL:
    case STAT_ALL_SKILL_LEVELS:
        SkillsSetPassiveStates(hUnit);
        break;
    case STAT_GRANTED_SKILL_LEVEL:
    case STAT_CLASS_SKILL_LEVEL:
        sItemGivenSkill(ptGame, hUnit, nStat, nParam, nNew);
        break;
    case STAT_GRANTED_STATE:
        sItemGivenState(hUnit, nParam, nNew);
        break;
    case STAT_ITEM_AURA_LEVEL:
        // A change from one nonzero level to another goes through the start call again with the
        // new level; the aura is stopped only when the level reaches 0.
        if (nNew != 0)
        {
            SkillsStartItemAura(ptGame, hUnit, dwItemId, nParam, nNew);
        }
        else
        {
            SkillsStopItemAura(ptGame, hUnit, dwItemId, nParam);
        }
        break;
    case STAT_CHARGED_SKILL:
    {
        if (hItem == nullptr)
        {
            break;
        }
        // The parameter packs skill and level together. With 6 level bits and a mask of 63,
        // parameter 3459 gives skill 54 and level 3, as 54 * 64 + 3.
        const int32_t nSkill = nParam >> sgtDataTables.nStatParamBits;
        const int32_t nLevel =
            static_cast<int32_t>(static_cast<uint32_t>(nParam) & sgtDataTables.dwStatParamMask);
        // The charges are read from the item itself, not from nNew, and sit in the low byte: a
        // value of 0x1405 means 5 charges. An item that still has charges but is no longer
        // attached to this unit takes the other branch, where its skill is set with none.
        const int32_t nCharges = StatsGetUnitStat(hItem, STAT_CHARGED_SKILL, nParam) & 0xFF;
        if (nCharges != 0 && sIsAttachedTo(hItem, hUnit))
        {
            SkillsSetItemSkill(hUnit, dwItemId, nSkill, nLevel, nCharges, 0);
        }
        else
        {
            SkillsSetItemSkill(hUnit, dwItemId, nSkill, nLevel, 0, 1);
            SkillsUpdatePetMax(ptGame, hUnit, nSkill);
        }
        break;
    }
    default:
        break;
    }
}
