// Skill use checks and targeting rules: the use check with its result codes,
// learning prerequisites, corpses, item-type bonuses, line tests, the
// approach position of melee skills, ranged attack missiles, disguises and
// small readers of skill rows.
#include "KaCommon/SKILLS/SkillsUse.h"

#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"

namespace
{

// Matched against the graphics class of a player-look state in SkillsGetDisguiseAnim, where it
// changes the mode shown for a monster's first attack.
constexpr int32_t sgcPlayerClassShade = 6;
// The server function that a disguised unit may use without mana.
constexpr int32_t sgcSrvDoFuncDisguised = 116;
// Restrict rules of the skills column `restrict`.
constexpr int32_t sgcRestrictAny = 0;
// Any rule other than this one and sgcRestrictAny passes without a look at the unit's states.
constexpr int32_t sgcRestrictNeedState = 2;
// Item flags of items that only the basic attack may use.
constexpr uint32_t sgcAttackOnlyItemFlags = 0x4000 | 0x100;
// Both the size of the local buffer in sSkillsBestItemTypeBonus and the limit handed to the stat
// reader, so the two must stay equal.
constexpr int32_t sgcMaxBonusEntries = 32;
// The kind (0 to 2) is added to a base stat id, so each of the two bonus families relies on three
// consecutive stat ids.
constexpr int32_t sgcItemTypeBonusKinds = 3;
// Approach two subtiles beyond the target.
constexpr int32_t sgcApproachDistance = 2;
// Tested for the spot where the unit would stand, both for the point beyond the target and in the
// search for a free one.
constexpr uint32_t sgcApproachBlockMask = 0x1C09;
// Tested along the way to that spot. It shares only bit 0x0800 with the standing mask, so the two
// tests can disagree about the same subtile.
constexpr uint32_t sgcApproachLineMask = 0x0804;
// The seed of a reseeded skill grows by this when the key repeats.
constexpr int32_t sgcReseedStep = 7;
// Attack frames of a disguised player without a weapon.
constexpr int32_t sgcUnarmedAttackFrames = 19;
// The first row parameter counts in eighths of the state's damage percent.
constexpr int32_t sgcFervorParamDivisor = 8;

// Player mode -> monster mode, and monster mode -> player mode.
constexpr std::array<int32_t, 20> sgcPlayerToMonsterMode = {
    MONMODE_DEATH,   MONMODE_NEUTRAL, MONMODE_WALK,    MONMODE_RUN,      MONMODE_GETHIT,
    MONMODE_NEUTRAL, MONMODE_WALK,    MONMODE_ATTACK1, MONMODE_ATTACK2,  MONMODE_BLOCK,
    MONMODE_CAST,    MONMODE_ATTACK1, MONMODE_SKILL4,  MONMODE_SKILL1,   MONMODE_SKILL2,
    MONMODE_SKILL3,  MONMODE_SKILL4,  MONMODE_DEAD,    MONMODE_SEQUENCE, MONMODE_KNOCKBACK};
// Indexed by the monster mode, so the entries must stay in the order of the MONMODE values. The
// size is also the bound that SkillsGetDisguiseAnim checks before it reads.
constexpr std::array<int32_t, 16> sgcMonsterToPlayerMode = {
    PMODE_DEATH, PMODE_NEUTRAL,   PMODE_WALK,     PMODE_GETHIT, PMODE_ATTACK1, PMODE_ATTACK2,
    PMODE_BLOCK, PMODE_CAST,      PMODE_SKILL1,   PMODE_SKILL2, PMODE_SKILL3,  PMODE_SKILL4,
    PMODE_DEAD,  PMODE_KNOCKBACK, PMODE_SEQUENCE, PMODE_RUN};
// The mode a monster class without a mode plays instead (neutral ends the walk).
constexpr std::array<int32_t, 16> sgcMonsterModeFallback = {
    MONMODE_NEUTRAL, MONMODE_NEUTRAL, MONMODE_NEUTRAL, MONMODE_NEUTRAL, MONMODE_NEUTRAL, MONMODE_ATTACK1,
    MONMODE_GETHIT,  MONMODE_ATTACK1, MONMODE_NEUTRAL, MONMODE_SKILL1,  MONMODE_SKILL1,  MONMODE_SKILL1,
    MONMODE_NEUTRAL, MONMODE_NEUTRAL, MONMODE_NEUTRAL, MONMODE_WALK};

bool sSkillsRowHasFlag(const SSKILLSTATS* ptRow, int32_t nFlag)
{
    // Flags are numbered across 32-bit words: flag 37 is bit 5 of word 1.
    return ((ptRow->dwFlags[nFlag / 32] >> (nFlag % 32)) & 1u) != 0;
}

bool sSkillsIsOwnSkill(HSKILL hSkill)
{
    // For a skill granted by an item the same field holds the unit id of that item, which
    // sSkillsCheckCharges uses to find it.
    return hSkill->dwOwnerId == SKILLS_OWN_SKILL;
}

// Points the unit put into the skill itself. Skills granted by items do not count, and a skill the
// unit lacks gives 0.
int32_t sSkillsOwnBaseLevel(HUNIT hUnit, int32_t nSkillId)
{
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkillId, SKILLS_OWN_SKILL);
    return hSkill != nullptr ? hSkill->nBaseLevel : 0;
}

HSKILL sSkillsGetUsedSkill(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->ptSkillList != nullptr ? hUnit->ptSkillList->hUsedSkill : nullptr;
}

bool sSkillsHasQuantityOrIsThrowable(HUNIT hItem)
{
    return hItem != nullptr &&
           (ITEMSIsThrowable(hItem) || StatsGetUnitStat(hItem, STAT_QUANTITY_REPLENISH, 0) > 0);
}

HUNIT sSkillsGetOtherHandItem(SINVENTORY* ptInventory, int32_t nLocation)
{
    // Any location other than the left arm is answered with the left arm item.
    return INVENTORYGetBodyItemByLocation(ptInventory,
                                          nLocation == INVBODYLOC_LARM ? INVBODYLOC_RARM : INVBODYLOC_LARM);
}

// The special throwing and two-weapon skills need the right item in hand.
bool sSkillsCheckSpecialSkill(HUNIT hUnit, int32_t nSkillId)
{
    SINVENTORY* ptInventory = hUnit->ptInventory;
    // This test comes before the inventory tests so that ordinary skills pass even for a unit
    // without an inventory.
    if (nSkillId != SKILL_HURL && nSkillId != SKILL_OFFHAND_HURL && nSkillId != SKILL_OFFHAND_SWEEP)
    {
        return true;
    }
    HUNIT hWeapon = nullptr;
    int32_t nLocation = 0;
    BOOL bInUse = 0;
    // The call fills the weapon, its location and the in-use flag together. Without a hand weapon
    // none of the three special skills can be used.
    if (ptInventory == nullptr || !INVENTORYGetHandWeapon(ptInventory, &hWeapon, &nLocation, &bInUse))
    {
        return false;
    }
    HUNIT hOther = sSkillsGetOtherHandItem(ptInventory, nLocation);
    switch (nSkillId)
    {
    case SKILL_HURL:
        // With two weapons allowed, a weapon that is not in use hands the test over to the other
        // hand. Without that ability the weapon itself must be in use and throwable.
        if (UnitCanWieldTwoWeapons(hUnit))
        {
            return sSkillsHasQuantityOrIsThrowable(bInUse ? hWeapon : hOther);
        }
        return bInUse && sSkillsHasQuantityOrIsThrowable(hWeapon);
    case SKILL_OFFHAND_HURL:
        // The mirror of the case above: the hand that is not in use must hold the throwable item.
        return sSkillsHasQuantityOrIsThrowable(bInUse ? hOther : hWeapon);
    default: // SKILL_OFFHAND_SWEEP
        if (!UnitCanWieldTwoWeapons(hUnit))
        {
            return false;
        }
        // Picks the off-hand item in the same way as the off-hand throw, but any weapon will do.
        HUNIT hItem = bInUse ? hOther : hWeapon;
        return hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_WEAPON);
    }
}

// One weapon list of a skill row: two excluded and three included item types.
struct SSKILLITEMLIST
{
    // Both pointers lead into the skill row and are not owned. An entry of 0 or less ends a list
    // early.
    const int16_t* pnExcluded;
    const int16_t* pnIncluded;
};

// Whether the item is of one of the types, stopping at the first entry <= 0.
bool sSkillsItemIsOfAny(HUNIT hItem, const int16_t* pnTypes, int32_t nCount)
{
    // The count is still needed, because a completely filled list has no end entry.
    for (int32_t i = 0; i < nCount && pnTypes[i] > 0; ++i)
    {
        if (ITEMSIsA(hItem, pnTypes[i]))
        {
            return true;
        }
    }
    return false;
}

// The ammunition rule of an item that shoots.
bool sSkillsHasAmmunition(const SSKILLSTATS* ptRow, HUNIT hItem, HUNIT hOther)
{
    // The item type of the ammunition; 0 or less means that the item shoots nothing and needs no
    // ammunition.
    const int32_t nShoots = ITEMSGetShootsType(hItem);
    const bool bAttack = ptRow->wSkillId == SKILL_PLAIN_BLOW;
    // Magic arrows on the weapon replace ammunition for the basic attack only; other skills still
    // need it unless their row carries the no-ammo flag.
    if (nShoots <= 0 || sSkillsRowHasFlag(ptRow, SKILLFLAG_NOAMMO) ||
        (bAttack && StatsGetUnitStat(hItem, STAT_MAGIC_ARROWS, 0) != 0))
    {
        return true;
    }
    // Ammunition is looked for in the other hand, so a bow with an empty or wrong other hand fails
    // here.
    if (hOther == nullptr || !ITEMSIsA(hOther, nShoots))
    {
        return false;
    }
    // Ammunition that has no maximum stack cannot run out, so its quantity is not asked for.
    if ((bAttack && StatsGetUnitStat(hOther, STAT_MAGIC_ARROWS, 0) != 0) ||
        ITEMSGetTotalMaxStack(hOther) == 0)
    {
        return true;
    }
    return StatsGetUnitStat(hOther, STAT_QUANTITY, 0) > 0;
}

// Tests one hand against one list. The item in the other hand matters for ammunition and for the
// rule of the empty hand.
bool sSkillsItemFitsList(const SSKILLSTATS* ptRow, const SSKILLITEMLIST& tList, HUNIT hItem, HUNIT hOther)
{
    if (hItem == nullptr)
    {
        // An empty hand fits a list that neither excludes nor demands a type.
        if (tList.pnExcluded[0] <= 0 && tList.pnIncluded[0] <= 0)
        {
            return true;
        }
        // Lets a weapon skill be used unarmed. The row's own lists are read here, not tList, so
        // the answer is the same whichever list is being tried. With A = melee weapon and B empty,
        // a unit with two empty hands passes; with a weapon in the other hand this test fails and
        // the swapped order in sSkillsCheckWeaponList has to match that weapon to A.
        const int32_t nFirst = ptRow->nITypeA[0];
        return (nFirst == ITEMTYPE_WEAPON || nFirst == ITEMTYPE_MELEE_WEAPON || nFirst == ITEMTYPE_CLAW) &&
               ptRow->nITypeB[0] <= 0 && (hOther == nullptr || !ITEMSIsA(hOther, ITEMTYPE_WEAPON));
    }
    // Exclusions come first, so an item that matches both halves of a list is refused.
    if (sSkillsItemIsOfAny(hItem, tList.pnExcluded, 2))
    {
        return false;
    }
    // An empty included list accepts every type that was not excluded.
    if (tList.pnIncluded[0] > 0 && !sSkillsItemIsOfAny(hItem, tList.pnIncluded, 3))
    {
        return false;
    }
    // Items with one of these flags are decided here: the basic attack is accepted without an
    // ammunition test and every other skill is refused.
    if (ITEMSCheckItemFlag(hItem, sgcAttackOnlyItemFlags, __LINE__, __FILE__))
    {
        return ptRow->wSkillId == SKILL_PLAIN_BLOW;
    }
    return sSkillsHasAmmunition(ptRow, hItem, hOther);
}

bool sSkillsCheckWeaponList(HUNIT hUnit, const SSKILLSTATS* ptRow)
{
    // Only list A decides whether the row asks for anything; a row with entries in list B alone
    // passes here.
    if (ptRow->nETypeA[0] <= 0 && ptRow->nITypeA[0] <= 0)
    {
        return true;
    }
    SINVENTORY* ptInventory = hUnit->ptInventory;
    if (ptInventory == nullptr)
    {
        return false;
    }
    HUNIT hRight = INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_RARM);
    HUNIT hLeft = INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_LARM);
    // These two skills act with the off hand, so the wielded weapon is treated as an empty hand
    // and cannot satisfy a list by itself.
    if (ptRow->wSkillId == SKILL_OFFHAND_HURL || ptRow->wSkillId == SKILL_OFFHAND_SWEEP)
    {
        HUNIT hWielded = INVENTORYGetWieldedWeapon(ptInventory);
        hRight = hRight == hWielded ? nullptr : hRight;
        hLeft = hLeft == hWielded ? nullptr : hLeft;
    }
    const SSKILLITEMLIST tListA{ptRow->nETypeA, ptRow->nITypeA};
    const SSKILLITEMLIST tListB{ptRow->nETypeB, ptRow->nITypeB};
    // The lists are not tied to a hand. Both ways of handing them out are tried, and within one
    // way both hands must fit.
    return (sSkillsItemFitsList(ptRow, tListA, hRight, hLeft) &&
            sSkillsItemFitsList(ptRow, tListB, hLeft, hRight)) ||
           (sSkillsItemFitsList(ptRow, tListB, hRight, hLeft) &&
            sSkillsItemFitsList(ptRow, tListA, hLeft, hRight));
}

bool sSkillsCheckMana(HUNIT hUnit, HSKILL hSkill, int32_t nLevel)
{
    // A skill from an item costs no mana; the item value kept in the skill must be above zero
    // instead.
    if (!sSkillsIsOwnSkill(hSkill))
    {
        return hSkill->nItemValue > 0;
    }
    const SSKILLSTATS* ptRow = hSkill->ptSkillStats;
    const int32_t nCost = sSkillsManaCost(ptRow, nLevel, 2);
    // Under this state the cost is compared with life instead of mana. The test stands before the
    // disguise exemption, so a disguised unit in this state still needs enough life.
    if (StatsGetState(hUnit, STATE_BLOODPACT))
    {
        return StatsGetUnitStat(hUnit, STAT_LIFE, 0) >= nCost;
    }
    if (ptRow->nSrvDoFunc == sgcSrvDoFuncDisguised && StatsIsDisguised(hUnit))
    {
        return true;
    }
    return StatsGetUnitStat(hUnit, STAT_MANA, 0) >= nCost;
}

bool sSkillsCheckRestrict(HUNIT hUnit, const SSKILLSTATS* ptRow)
{
    // Rule 0 means that the skill is refused while the unit has a restricting state.
    if (ptRow->nRestrict == sgcRestrictAny)
    {
        return !StatsTestRestrictStates(hUnit);
    }
    if (ptRow->nRestrict != sgcRestrictNeedState)
    {
        return true;
    }
    // Rule 2 is the reverse: a restricting state must be present, and one of the states named in
    // the row must be active too.
    if (!StatsTestRestrictStates(hUnit))
    {
        return false;
    }
    for (const int16_t nState : ptRow->nState)
    {
        // The first negative entry ends the list. Unlike in the item type lists, 0 is a real entry
        // here. A list that is empty from the start refuses the skill.
        if (nState < 0)
        {
            break;
        }
        if (StatsGetState(hUnit, nState))
        {
            return true;
        }
    }
    return false;
}

bool sSkillsCheckStartMana(HUNIT hUnit, const SSKILLSTATS* ptRow)
{
    // Monsters and other units that are not players skip the starting cost.
    if (hUnit->eType != UNIT_PLAYER || ptRow->nStartMana <= 0)
    {
        return true;
    }
    // The row holds whole points while the stat counts in 1/256 of a point, so a start cost of 5
    // is compared as 1280. A unit that is already channeling has begun the skill and is not held
    // to the starting cost again.
    return StatsGetUnitStat(hUnit, STAT_MANA, 0) >= (ptRow->nStartMana << 8) ||
           StatsGetState(hUnit, STATE_CHANNELING);
}

// An item-granted skill needs a charge left on its item. A skill whose item
// the inventory does not list passes: the item may be held elsewhere (on
// the cursor), and the skill's own item value was already checked with the
// mana rule.
bool sSkillsCheckCharges(HUNIT hUnit, HSKILL hSkill)
{
    if (sSkillsIsOwnSkill(hSkill) || hUnit->ptInventory == nullptr)
    {
        return true;
    }
    const int32_t nSkillId = hSkill->ptSkillStats->wSkillId;
    // Clamped to the range from 0 to the maximum level before it goes into the stat parameter, so
    // a negative level cannot set the skill bits.
    const int32_t nLevel = std::min(std::max(hSkill->nBaseLevel, 0), DataTablesGetMaxLevel(0));
    // The parameter keeps the level in the low six bits and the skill id above them: skill 36 at
    // level 5 gives 36 * 64 + 5 = 2309.
    const int32_t nParam = (nLevel & 63) | nSkillId << 6;
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (hItem->dwUnitId == hSkill->dwOwnerId)
        {
            // Only the low byte of the value counts here: 0x0A03 passes with 3, while 0x0A00 is
            // refused although the value is not zero.
            return (StatsGetUnitStat(hItem, STAT_CHARGED_SKILL, nParam) & 0xFF) != 0;
        }
    }
    return true;
}

bool sSkillsCheckDelay(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nLevel)
{
    // Without the compiled skill formulas the delay cannot be evaluated, so the skill passes.
    if (hUnit->eType != UNIT_PLAYER || !StatsGetState(hUnit, STATE_COOLDOWN) ||
        sgtDataTables.pSkillsCode == nullptr)
    {
        return true;
    }
    // The cooldown state alone does not block a skill. One whose own delay formula gives 0 or less
    // can still be used while the state runs.
    return SkillsEvalCalc(hUnit, ptRow->nDelay, ptRow->wSkillId, nLevel) <= 0;
}

// A monster corpse a skill may use: dead (or dying when allowed), not kept
// from use by a state, with both monster rows and a selectable corpse.
bool sSkillsIsUsableCorpse(HUNIT hUnit, bool bAllowDying)
{
    // The death mode is accepted only on request; the dead mode is accepted for every caller.
    if (hUnit == nullptr || hUnit->eType != UNIT_MONSTER ||
        !(hUnit->nMode == MONMODE_DEAD || (bAllowDying && hUnit->nMode == MONMODE_DEATH)) ||
        StatsTestUdeadStates(hUnit))
    {
        return false;
    }
    // Callers read both monster rows without a null test of their own after this returns true, so
    // both lookups must stay part of this check.
    const SMONSTERSTATS2* ptDisplay = DataTablesGetMonStats2ByClass(hUnit->nClass);
    return DataTablesGetMonStats(hUnit->nClass) != nullptr && ptDisplay != nullptr &&
           DataTablesMonStats2HasFlag(*ptDisplay, MONSTATS2FLAG_CORPSESEL);
}

// The highest value of the stat's entries whose parameter is a type of the item.
int32_t sSkillsBestItemTypeBonus(HUNIT hUnit, HUNIT hItem, int32_t nStat)
{
    // Only the first nCount entries are filled and read.
    std::array<SSTATENTRY, sgcMaxBonusEntries> atEntries{};
    const int32_t nCount = StatsGetUnitStatArray(hUnit, nStat, atEntries.data(), sgcMaxBonusEntries);
    int32_t nBest = 0;
    bool bFound = false;
    for (int32_t i = 0; i < nCount; ++i)
    {
        // The found flag lets a negative value win when there is nothing better: matching entries
        // of -10 and -5 give -5, not 0. Without a match the result is 0.
        if (ITEMSIsA(hItem, StatsKeyGetParam(atEntries[i].nKey)) && (!bFound || atEntries[i].nValue > nBest))
        {
            nBest = atEntries[i].nValue;
            bFound = true;
        }
    }
    return nBest;
}

int32_t sSkillsGetUnitPos(HUNIT hUnit, bool bX)
{
    return bX ? UnitGetPosX(hUnit) : UnitGetPosY(hUnit);
}

} // namespace

// ---------------------------------------------------------------------------
// Use check and requirements
// ---------------------------------------------------------------------------

int32_t SkillsCheckUse(HUNIT hUnit, HSKILL hSkill)
{
    const SSKILL* ptSkill = hSkill;
    PALU_ASSERT(ptSkill);
    const SSKILLSTATS* ptRow = hSkill->ptSkillStats;
    // The order of the tests decides which code the caller sees when several rules fail at once,
    // so moving a test changes the reported reason.
    if (ptRow == nullptr || !sSkillsRowHasFlag(ptRow, SKILLFLAG_INGAME))
    {
        return SKILLUSE_NOT_IN_GAME;
    }
    if (hUnit == nullptr)
    {
        return SKILLUSE_NO_LEVEL;
    }
    // This level is reused below for the mana cost and the delay formula, so all tests judge the
    // skill at the same level.
    const int32_t nLevel = SkillsGetLevel(hUnit, hSkill, 1);
    if (nLevel == 0)
    {
        return SKILLUSE_NO_LEVEL;
    }
    if (sSkillsRowHasFlag(ptRow, SKILLFLAG_AURA))
    {
        return SKILLUSE_AURA;
    }
    if (sSkillsRowHasFlag(ptRow, SKILLFLAG_PASSIVE))
    {
        return SKILLUSE_PASSIVE;
    }
    // Scroll skills are checked by the quantity stored in the skill and skip the rules of the
    // throwing and two-weapon skills. The weapon lists below still apply to them.
    if (sSkillsRowHasFlag(ptRow, SKILLFLAG_SCROLL))
    {
        if (hUnit->ptInventory == nullptr || hSkill->nQuantity <= 0)
        {
            return SKILLUSE_NO_ITEM;
        }
    }
    else if (!sSkillsCheckSpecialSkill(hUnit, ptRow->wSkillId))
    {
        return SKILLUSE_NO_ITEM;
    }
    if (!sSkillsCheckWeaponList(hUnit, ptRow))
    {
        return SKILLUSE_NO_ITEM;
    }
    if (!sSkillsCheckMana(hUnit, hSkill, nLevel))
    {
        return SKILLUSE_NO_MANA;
    }
    if (!sSkillsCheckRestrict(hUnit, ptRow))
    {
        return SKILLUSE_RESTRICTED;
    }
    // The starting cost is a separate minimum on top of the per-use cost tested above, and it
    // reports the same code.
    if (!sSkillsCheckStartMana(hUnit, ptRow))
    {
        return SKILLUSE_NO_MANA;
    }
    // A used-up charge is reported like a missing item.
    if (!sSkillsCheckCharges(hUnit, hSkill))
    {
        return SKILLUSE_NO_ITEM;
    }
    return sSkillsCheckDelay(hUnit, ptRow, nLevel) ? SKILLUSE_OK : SKILLUSE_DELAY;
}

BOOL SkillsCheckPrerequisites(HUNIT hUnit, int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    // Every point already spent raises the needed level by one: a row with required level 12 and 3
    // own points asks for unit level 15.
    if (ptRow == nullptr || hUnit == nullptr ||
        StatsGetUnitStat(hUnit, STAT_LEVEL, 0) < ptRow->nReqLevel + sSkillsOwnBaseLevel(hUnit, nSkillId))
    {
        return 0;
    }
    for (const int16_t nRequired : ptRow->nReqSkill)
    {
        // Negative entries are skipped and do not end the list, so the row may have gaps.
        if (nRequired < 0)
        {
            continue;
        }
        // Reached only when the row names a prerequisite, so a unit without any skills can still
        // pass for a skill that has none.
        const SSKILL* ptSkills = hUnit->ptSkillList != nullptr ? hUnit->ptSkillList->hFirstSkill : nullptr;
        PALU_ASSERT(ptSkills);
        // The last condition demands the unit's own points; a prerequisite that comes only from an
        // item does not count.
        if (DataTablesGetSkillStats(nRequired) == nullptr ||
            SkillsGetSkillById(hUnit, nRequired) == nullptr || sSkillsOwnBaseLevel(hUnit, nRequired) <= 0)
        {
            return 0;
        }
    }
    return 1;
}

// Covers the unit's level and its four attributes. Prerequisite skills are left to
// SkillsCheckPrerequisites, so a full learning check needs both.
BOOL SkillsCheckStatRequirements(HUNIT hUnit, int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (ptRow == nullptr || !sSkillsRowHasFlag(ptRow, SKILLFLAG_INGAME))
    {
        return 0;
    }
    return StatsGetUnitStat(hUnit, STAT_LEVEL, 0) >=
               ptRow->nReqLevel + sSkillsOwnBaseLevel(hUnit, nSkillId) &&
           StatsGetUnitStat(hUnit, STAT_STRENGTH, 0) >= ptRow->nReqStr &&
           StatsGetUnitStat(hUnit, STAT_DEXTERITY, 0) >= ptRow->nReqDex &&
           StatsGetUnitStat(hUnit, STAT_ENERGY, 0) >= ptRow->nReqInt &&
           StatsGetUnitStat(hUnit, STAT_VITALITY, 0) >= ptRow->nReqVit;
}

// ---------------------------------------------------------------------------
// Corpses and item-type bonuses
// ---------------------------------------------------------------------------

BOOL SkillsIsCorpseWithVelocity(HUNIT hUnit, BOOL bAllowNeutral)
{
    // A nonzero flag admits units in the death mode, not units in the neutral mode. The corpse
    // check must stand first, because it proves that the monster row read after it exists.
    return sSkillsIsUsableCorpse(hUnit, bAllowNeutral != 0) &&
           DataTablesGetMonStats(hUnit->nClass)->nVelocity != 0;
}

BOOL SkillsIsSoftCorpse(HUNIT hUnit)
{
    // Here too the corpse check guards the read of the display row that follows it.
    return sSkillsIsUsableCorpse(hUnit, false) &&
           DataTablesMonStats2HasFlag(*DataTablesGetMonStats2ByClass(hUnit->nClass), MONSTATS2FLAG_SOFT);
}

BOOL SkillsIsSelectableCorpse(HUNIT hUnit)
{
    return sSkillsIsUsableCorpse(hUnit, false);
}

int32_t SkillsGetRangedItemTypeBonus(HUNIT hUnit, HUNIT hItem, HSKILL hSkill, int32_t nKind, BOOL* pbApplies)
{
    // A caller that only wants the bonus passes no flag to fill.
    if (pbApplies != nullptr)
    {
        *pbApplies = 0;
    }
    // Without a given skill, the skill the unit is using decides.
    HSKILL hUsed = hSkill != nullptr ? hSkill : sSkillsGetUsedSkill(hUnit);
    const SSKILLSTATS* ptRow = hUsed != nullptr ? hUsed->ptSkillStats : nullptr;
    // The bonus applies when a throwable item is used with a skill whose row is ranged and whose
    // first item type is a kind of missile weapon. The bounds on the kind keep the stat id below
    // inside its family of three.
    if (ptRow == nullptr || !ITEMSIsThrowable(hItem) || ptRow->nITypeA[0] <= 0 ||
        !ITEMSCheckType(ptRow->nITypeA[0], ITEMTYPE_MISSILE_WEAPON) || ptRow->nRange != SKILLRANGE_RNG ||
        nKind < 0 || nKind >= sgcItemTypeBonusKinds)
    {
        return 0;
    }
    // Set even when the bonus turns out to be 0, so that a caller can tell an applicable bonus of
    // nothing from a rule that does not apply.
    if (pbApplies != nullptr)
    {
        *pbApplies = 1;
    }
    return sSkillsBestItemTypeBonus(hUnit, hItem, STAT_THROW_ITEMTYPE_ATTACK_RATING_PERCENT + nKind);
}

int32_t SkillsGetItemTypeBonus(HUNIT hUnit, HUNIT hItem, HSKILL hSkill, int32_t nKind)
{
    if (hUnit == nullptr || hItem == nullptr)
    {
        return 0;
    }
    BOOL bApplies = 0;
    const int32_t nRanged = SkillsGetRangedItemTypeBonus(hUnit, hItem, hSkill, nKind, &bApplies);
    // The ranged bonus replaces the general one; the two are never added, even when the ranged one
    // is 0.
    if (bApplies)
    {
        return nRanged;
    }
    // The kind is tested again because an invalid kind also makes the ranged lookup report that it
    // does not apply.
    return nKind >= 0 && nKind < sgcItemTypeBonusKinds
               ? sSkillsBestItemTypeBonus(hUnit, hItem, STAT_ITEMTYPE_ATTACK_RATING_PERCENT + nKind)
               : 0;
}

// ---------------------------------------------------------------------------
// Lines and positions
// ---------------------------------------------------------------------------

BOOL SkillsIsLineClear(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, HROOM hRoom, uint32_t dwMask)
{
    // Both ends are local copies, so whatever the trace does to its end point stays hidden from
    // the caller. The trace reports a hit, hence the negation.
    const SCOLLISIONPOINT tFrom{nX1, nY1};
    SCOLLISIONPOINT tTo{nX2, nY2};
    return !CollisionTraceLine(hRoom, &tFrom, &tTo, dwMask);
}

BOOL SkillsIsLineClearToUnit(int32_t nX, int32_t nY, HUNIT hUnit, uint32_t dwMask)
{
    // The trace starts in the room of the target unit, not in a room looked up for the start
    // point.
    return SkillsIsLineClear(nX, nY, sSkillsGetUnitPos(hUnit, true), sSkillsGetUnitPos(hUnit, false),
                             UnitGetRoom(hUnit), dwMask);
}

BOOL SkillsFindApproachPosition(HUNIT hUnit, HUNIT hTarget, int32_t* pnX, int32_t* pnY)
{
    // A target already in reach needs no approach, so 0 here means that no move is required, while
    // the later zeros mean that no usable position was found.
    if (hTarget != nullptr && UnitIsInAttackRange(hUnit, hTarget, 0))
    {
        return 0;
    }
    const int32_t nUnitX = UnitGetPosX(hUnit);
    const int32_t nUnitY = UnitGetPosY(hUnit);
    int32_t nTargetX = 0;
    int32_t nTargetY = 0;
    if (hTarget != nullptr)
    {
        nTargetX = UnitGetPosX(hTarget);
        nTargetY = UnitGetPosY(hTarget);
    }
    else if (hUnit->hPath != nullptr)
    {
        // Without a target unit the goal of the unit's path takes its place.
        nTargetX = PathGetTargetX(hUnit->hPath);
        nTargetY = PathGetTargetY(hUnit->hPath);
    }
    const int32_t nDistance = UnitGetDistanceToPoint(hUnit, nTargetX, nTargetY);
    // Guards the division below, and with both positions equal there is no direction to extend.
    if (nDistance == 0)
    {
        return 0;
    }
    // Extends the line from the unit through the target. A unit at x 10 with a target at x 16 and
    // a distance of 6 gets 16 + 6 * 2 / 6 = 18. Multiplying before dividing matters, since the
    // integer division would otherwise turn any offset shorter than the distance into 0.
    SCOLLISIONPOINT tPoint{nTargetX + (nTargetX - nUnitX) * sgcApproachDistance / nDistance,
                           nTargetY + (nTargetY - nUnitY) * sgcApproachDistance / nDistance};
    HROOM hRoom = UnitGetRoom(hUnit);
    PALU_ASSERT(hRoom);
    if (CollisionIsBlockedWithPattern(hRoom, tPoint.nX, tPoint.nY, PathGetUnitCollisionPattern(hUnit),
                                      sgcApproachBlockMask))
    {
        // When the point beyond the target is blocked, the search for a free spot starts from the
        // target's own position, and its result is what the line test below uses.
        tPoint = SCOLLISIONPOINT{nTargetX, nTargetY};
        if (CollisionGetFreeCoordinate(hRoom, &tPoint, UnitGetSizeX(hUnit), sgcApproachBlockMask, 0) ==
            nullptr)
        {
            return 0;
        }
    }
    // A free spot is of no use when the straight way to it is blocked.
    if (!SkillsIsLineClear(nUnitX, nUnitY, tPoint.nX, tPoint.nY, hRoom, sgcApproachLineMask))
    {
        return 0;
    }
    *pnX = tPoint.nX;
    *pnY = tPoint.nY;
    // The point may lie in another room than the unit, so its room is looked up anew. The
    // coordinates are already written by now, so a caller must go by the return value and not by
    // changed outputs.
    HROOM hPointRoom = CollisionFindRoomAt(hRoom, tPoint.nX, tPoint.nY);
    return hPointRoom != nullptr && !DungeonIsRoomInTown(hPointRoom);
}

int32_t SkillsGetRangedAttackMissile(HUNIT hUnit, int32_t* pnValue)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // Units that are not players are treated as bow users whatever they hold.
    const int32_t nWeaponClass = hUnit->eType == UNIT_PLAYER ? UnitGetWeaponClass(hUnit) : WEAPONCLASS_BOW;
    if (nWeaponClass != WEAPONCLASS_BOW && nWeaponClass != WEAPONCLASS_CROSSBOW)
    {
        // -1 means that the weapon is neither a bow nor a crossbow, while 0 means that there is no
        // missile to name.
        return -1;
    }
    // Magic arrows are tested first and win over explosive ones when a unit has both. The value
    // output is written only in these two cases.
    const int32_t nMagic = StatsGetUnitStat(hUnit, STAT_MAGIC_ARROWS, 0);
    if (nMagic > 0)
    {
        *pnValue = nMagic;
        return MISSILE_BRIGHT_FLETCH;
    }
    const int32_t nExplosive = StatsGetUnitStat(hUnit, STAT_EXPLOSIVE_ARROWS, 0);
    if (nExplosive > 0)
    {
        *pnValue = nExplosive;
        return MISSILE_BURSTING_FLETCH;
    }
    return nWeaponClass == WEAPONCLASS_CROSSBOW && hUnit->eType == UNIT_PLAYER ? MISSILE_CROSSBOW_BOLT : 0;
}

// ---------------------------------------------------------------------------
// Disguises
// ---------------------------------------------------------------------------

void SkillsGetDisguiseAnim(HUNIT hUnit, int32_t* peType, int32_t* pnClass, int32_t* pnMode,
                           const char* /*szFile*/, int32_t /*nLine*/)
{
    // The three outputs also carry the caller's present values, and they stay as they are when no
    // disguise applies.
    if (hUnit == nullptr || !StatsIsDisguised(hUnit) || sgtDataTables.pwDisguiseStates == nullptr)
    {
        return;
    }
    for (int32_t i = 0; i < sgtDataTables.nDisguiseStates; ++i)
    {
        const int32_t nState = sgtDataTables.pwDisguiseStates[i];
        const SSTATESTATS* ptState = DataTablesGetStateStats(nState);
        // The first active state in table order with a look of type 1 (monster) or 2 (player)
        // wins; later ones are not looked at.
        if (ptState == nullptr || !StatsGetState(hUnit, nState) ||
            (ptState->nGfxType != 1 && ptState->nGfxType != 2))
        {
            continue;
        }
        const int32_t nMode = *pnMode;
        if (ptState->nGfxType == 2)
        {
            *peType = UNIT_PLAYER;
            *pnClass = ptState->nGfxClass;
            // The mode is translated only when the unit's kind differs from the kind of the look.
            // A player in a player look keeps the mode as it is.
            if (hUnit->eType == UNIT_MONSTER)
            {
                // A shade's look plays its kick for a monster's first attack.
                const bool bShadeHit = ptState->nGfxClass == sgcPlayerClassShade && nMode == MONMODE_ATTACK1;
                // A mode outside the table is passed on unchanged, unlike in the other direction,
                // where it becomes neutral.
                const bool bKnown = nMode >= 0 && nMode < static_cast<int32_t>(sgcMonsterToPlayerMode.size());
                *pnMode = bShadeHit ? PMODE_KICK : (bKnown ? sgcMonsterToPlayerMode[nMode] : nMode);
            }
        }
        else
        {
            *peType = UNIT_MONSTER;
            *pnClass = ptState->nGfxClass;
            if (hUnit->eType == UNIT_PLAYER)
            {
                *pnMode = SkillsGetDisguiseMonsterMode(nMode, ptState->nGfxClass);
            }
        }
        return;
    }
}

int32_t SkillsGetDisguiseMonsterMode(int32_t nPlayerMode, int32_t nMonsterClass)
{
    if (nPlayerMode < 0 || nPlayerMode >= static_cast<int32_t>(sgcPlayerToMonsterMode.size()))
    {
        return MONMODE_NEUTRAL;
    }
    int32_t nMode = sgcPlayerToMonsterMode[nPlayerMode];
    const SMONSTERSTATS2* ptDisplay = DataTablesGetMonStats2ByClass(nMonsterClass);
    // Steps down until the class has the mode: a run becomes a walk and then neutral, a cast
    // becomes the first attack and then neutral. A missing display row goes all the way to
    // neutral. The loop ends because every chain in the fallback table leads to neutral, so a new
    // entry must not form a circle.
    while (nMode != MONMODE_NEUTRAL && (ptDisplay == nullptr || (ptDisplay->dwModes & (1u << nMode)) == 0))
    {
        nMode = sgcMonsterModeFallback[nMode];
    }
    return nMode;
}

BOOL SkillsRemoveDisguiseStates(HUNIT hUnit)
{
    if (hUnit == nullptr || !StatsIsDisguised(hUnit))
    {
        return 0;
    }
    // Goes through the whole table, since more than one disguise state can be active at once.
    for (int32_t i = 0; i < sgtDataTables.nDisguiseStates && sgtDataTables.pwDisguiseStates != nullptr; ++i)
    {
        const int32_t nState = sgtDataTables.pwDisguiseStates[i];
        if (!StatsGetState(hUnit, nState))
        {
            continue;
        }
        // The stat list is released where there is one, and the state is cleared in either case,
        // so a state without a list is removed too.
        if (SSTATLIST* ptList = StatsGetListByState(hUnit, nState))
        {
            StatsFreeList(ptList);
        }
        StatsSetState(hUnit, nState, 0);
    }
    return 1;
}

int32_t SkillsGetDisguiseSpeedRatio(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_PLAYER || !StatsIsDisguised(hUnit))
    {
        return 0;
    }
    // Drops the low eight bits and keeps the rest in place, so the result stays scaled by 256: a
    // length of 0x1380 becomes 4864, and 4864 / 19 = 256 for an unarmed player.
    const int32_t nFrames = hUnit->nAnimLength & ~0xFF;
    HUNIT hWeapon = UnitGetSkillWeapon(hUnit, 0);
    if (hWeapon == nullptr)
    {
        return nFrames / sgcUnarmedAttackFrames;
    }
    const int32_t nSpeed = ITEMSGetWeaponAttackSpeed(hUnit, hWeapon);
    // A weapon speed of 0 or less gives a ratio of 0 instead of a division by it.
    return nSpeed > 0 ? nFrames / nSpeed : 0;
}

// ---------------------------------------------------------------------------
// Small readers
// ---------------------------------------------------------------------------

uint64_t SkillsReseedUnit(HUNIT hUnit, BOOL bByUnit, int32_t nSkillId)
{
    SSKILL* ptSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkillId, SKILLS_OWN_SKILL);
    PALU_ASSERT(ptSkill);
    int32_t nKey = 0;
    if (bByUnit)
    {
        // The unit type sits above the low 16 bits, so type 1 with id 5 gives 65541.
        nKey = static_cast<int32_t>((static_cast<uint32_t>(hUnit->eType) << 16) + hUnit->dwUnitId);
    }
    else if (hUnit->hPath != nullptr)
    {
        // A position is folded into one number: x 100 and y 50 give 250. Different points can
        // share a key, for example x 103 and y 49. Without a path the key stays 0.
        nKey = PathGetTargetX(hUnit->hPath) + 3 * PathGetTargetY(hUnit->hPath);
    }
    // The skill keeps the last key in nValueA and the running seed in nTargetType. Three uses in a
    // row with key 250 seed with 250, 257 and 264; a different key starts over from that key. Both
    // fields must change together, or the next comparison would continue the wrong series.
    if (nKey == ptSkill->nValueA)
    {
        ptSkill->nTargetType += sgcReseedStep;
    }
    else
    {
        ptSkill->nValueA = nKey;
        ptSkill->nTargetType = nKey;
    }
    SeedInit(&hUnit->tSeed, static_cast<uint32_t>(ptSkill->nTargetType));
    // Packs the key into the low half and the seed into the high half. The casts to unsigned keep
    // a negative key from spreading its sign into the seed.
    return static_cast<uint32_t>(nKey) | static_cast<uint64_t>(static_cast<uint32_t>(ptSkill->nTargetType))
                                             << 32;
}

int32_t SkillsGetRangeType(HUNIT hUnit, HSKILL hSkill)
{
    const SSKILLSTATS* ptRow = hSkill != nullptr ? hSkill->ptSkillStats : nullptr;
    if (ptRow == nullptr)
    {
        return 0;
    }
    // A definite range in the row is returned as it is; only rows that allow both are settled by
    // the weapon.
    if (ptRow->nRange != SKILLRANGE_BOTH)
    {
        return ptRow->nRange;
    }
    const bool bRanged = CompositHasRangedWeapon(hUnit);
    // For a player this state flag overrules the ranged weapon and makes the skill count as melee.
    if (bRanged && hUnit->eType == UNIT_PLAYER && StatsTestStateFlag(hUnit, STATEFLAG_MELEEONLY))
    {
        return SKILLRANGE_H2H;
    }
    return bRanged ? SKILLRANGE_RNG : SKILLRANGE_H2H;
}

int32_t SkillsGetCharClass(int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    // A missing row and a class outside the known range both give SKILLS_NO_CLASS, so any other
    // result lies between 0 and NUM_CHARACTER_CLASSES - 1.
    return ptRow != nullptr && ptRow->nCharClass >= 0 && ptRow->nCharClass < NUM_CHARACTER_CLASSES
               ? ptRow->nCharClass
               : SKILLS_NO_CLASS;
}

BOOL SkillsGetCharClassEx(int32_t nSkillId, int32_t* pnPlayerClass)
{
    PALU_ASSERT(pnPlayerClass);
    *pnPlayerClass = SkillsGetCharClass(nSkillId);
    // The output is written in both cases and holds SKILLS_NO_CLASS when 0 is returned.
    return *pnPlayerClass != SKILLS_NO_CLASS;
}

BOOL SkillsIsEnhanceable(int32_t nSkillId)
{
    return DataTablesTestSkillFlag(nSkillId, SKILLFLAG_ENHANCEABLE);
}

int32_t SkillsGetClassSkill(int32_t nClass, int32_t nIndex)
{
    return DataTablesGetClassSkill(nClass, nIndex);
}

int32_t SkillsGetClassSkillCount(int32_t nClass)
{
    return DataTablesGetClassSkillCount(nClass);
}

int32_t SkillsGetState42Param(HUNIT hUnit, int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    // A missing row also leaves the list null, so the one test below covers the row that is read
    // after it.
    SSTATLIST* ptList = ptRow != nullptr && StatsGetState(hUnit, STATE_FERVOR)
                            ? StatsGetListByState(hUnit, STATE_FERVOR)
                            : nullptr;
    if (ptList == nullptr)
    {
        return 0;
    }
    // The percent is read from the state's own list, not from the unit's total. The product is
    // built in 64 bits so that it cannot overflow before the division: 50 percent with a parameter
    // of 20 gives 1000 / 8 = 125.
    const int64_t nValue =
        static_cast<int64_t>(StatsGetListStat(ptList, STAT_DAMAGE_PERCENT, 0)) * ptRow->nParam[0];
    return static_cast<int32_t>(nValue / sgcFervorParamDivisor);
}
