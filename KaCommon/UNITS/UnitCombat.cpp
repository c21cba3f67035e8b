// Combat and equipment queries of a unit: defense, attack rating, block
// chance, the skill's weapon with a weapon in each hand, melee range, hit
// class, life percent, gold limits, restore cost, corpse and monster class
// tests and the inventory layout row of a page.
#include "KaCommon/UNITS/UnitCombat.h"

#include <algorithm>
#include <array>

#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// Attack rating: 5 per point of dexterity, less 35.
constexpr int32_t sgcAttackRatingPerDexterity = 5;
constexpr int32_t sgcAttackRatingOffset = 35;
// Block with the level: dexterity above 15 counts.
constexpr int32_t sgcBlockDexterityOffset = 15;
// Monster bases that block without a shield, and one that never blocks.
constexpr int32_t sgcShieldComponent = 7;
constexpr uint32_t sgcTorchCode = 0x20686374; // "tch "
// Components of the wielded and the other hand weapon.
constexpr int32_t sgcWieldedComponent = 5;
constexpr int32_t sgcOtherHandComponent = 6;
// Skill flag: weapon choice 2 prefers the other hand's weapon.
constexpr uint32_t sgcSkillFlagOtherHand = 0x2000;
// Weapon choices of the skills column `weapsel`.
constexpr int32_t sgcWeapSelOtherHand = 1;
constexpr int32_t sgcWeapSelPreferOther = 2;
constexpr int32_t sgcWeapSelAlternate = 3;
constexpr int32_t sgcWeapSelNone = 4;
// Alternating hands change after this many sequence frames (1/256 frames).
constexpr int32_t sgcAlternateSwitch = 1536;
// A melee range column of 255 is a marker, not a distance: it makes UnitGetMeleeRange go by the
// weapon class instead.
constexpr int32_t sgcMonsterMeleeRangeByWeapon = 255;
constexpr int32_t sgcTwoHandedThrustClass = 6;
constexpr int32_t sgcTwoHandedThrustRange = 2;
constexpr int32_t sgcGoldPerLevel = 10000;
constexpr int32_t sgcStashGoldStep = 50000;
// Up to and including this level the stash limit grows once in ten levels, above it once in two.
constexpr int32_t sgcStashLowLevels = 30;
// Inventory table rows: player pages 1 to 4 (slot 0 unused), the classes'
// own pages, monsters and the two chests.
constexpr std::array<int32_t, 5> sgcPlayerPageRows = {-1, 6, 7, 9, 8};
constexpr int32_t sgcExpansionPage = 4;
// Page 4 has two rows: this one when the caller asks for the expansion layout, else row 8 from the
// page table.
constexpr int32_t sgcExpansionPageRow = 12;
// Indexed by class number and used for a player when the page number is not 1 to 4.
constexpr std::array<int32_t, NUM_CHARACTER_CLASSES> sgcClassRows = {0, 1, 2, 3, 4, 14, 15};
constexpr int32_t sgcMonsterInventoryRow = 5;
constexpr int32_t sgcObjectChestARow = 10;
constexpr int32_t sgcObjectChestBRow = 11;

// Accepts null, so a hand that turned out empty can be passed in unchecked.
bool sUnitIsUsableWeapon(HUNIT hItem)
{
    return hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_WEAPON) && ITEMSIsNotDisabled(hItem);
}

HUNIT sUnitGetHandWeapon(SINVENTORY* ptInventory)
{
    HUNIT hWeapon = nullptr;
    INVENTORYGetHandWeapon(ptInventory, &hWeapon, nullptr, nullptr);
    return hWeapon;
}

// Gives null for a null unit and for anything but a monster, so callers need no type test of their
// own before using the row.
const SMONSTERSTATS2* sUnitGetMonStats2(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? DataTablesGetMonStats2ByClass(hUnit->nClass)
                                                            : nullptr;
}

bool sUnitHasMonStats2Flag(HUNIT hUnit, int32_t nFlag)
{
    const SMONSTERSTATS2* ptRow = sUnitGetMonStats2(hUnit);
    return ptRow != nullptr && DataTablesMonStats2HasFlag(*ptRow, nFlag);
}

const SCHARSTATS* sUnitGetCharStats(int32_t nClass)
{
    return nClass >= 0 && nClass < sgtDataTables.nCharStats && sgtDataTables.ptCharStats != nullptr
               ? &sgtDataTables.ptCharStats[nClass]
               : nullptr;
}

// The item code of the monster's shield component. The monster data queries
// that override a class's codes by act are not part of this library yet, so
// the code is the class's own one.
uint32_t sUnitGetShieldCode(HUNIT hUnit)
{
    const SMONSTERSTATS2* ptRow = sUnitGetMonStats2(hUnit);
    // The monster data is read without a type test here. The call path comes from
    // UnitGetBlockChance, which has already checked for UNIT_MONSTER; a new caller must do the
    // same.
    const SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
    if (ptRow == nullptr || ptData == nullptr)
    {
        return 0;
    }
    const uint8_t nVariant = ptData->abComponents[sgcShieldComponent];
    // The component byte is an index into the row's variants. With a count of 3 the values 0 to 2
    // are valid, and 3 gives code 0, which the caller takes as no shield.
    if (nVariant >= ptRow->nVariantCount[sgcShieldComponent])
    {
        return 0;
    }
    return DataTablesGetCompCode(ptRow->nVariants[sgcShieldComponent][nVariant]);
}

// Decides whether the block stat counts at all. The tests run from the unconditional cases to the
// shield lookup, and the first one that fits settles the answer.
int32_t sUnitGetMonsterBlock(HUNIT hUnit)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nBlock = StatsGetUnitStat(hUnit, STAT_BLOCK_CHANCE, 0);
    // These monsters keep their block stat whatever their shield component shows. This comes
    // before the hireling test, so the flag wins over that base.
    if (DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NOSHLDBLOCK) || ptRow->nBaseId == MONSTER_ASH_LORD ||
        ptRow->nBaseId == MONSTER_RESERVED310 || ptRow->nBaseId == MONSTER_ASH_CONSORT)
    {
        return nBlock;
    }
    if (ptRow->nBaseId == MONSTER_SHIELD_HIRELING)
    {
        return 0;
    }
    const uint32_t dwCode = sUnitGetShieldCode(hUnit);
    // Code 0 means no shield component was found. A torch can fill the same component and does not
    // block.
    if (dwCode == 0 || dwCode == sgcTorchCode)
    {
        return 0;
    }
    const SITEMSTATS* ptShield = DataTablesGetItemStatsByCode(dwCode, nullptr);
    // The component counts only if its code leads to an item row whose type is exactly the shield
    // type.
    return ptShield != nullptr && ptShield->nType == ITEMTYPE_SHIELD ? nBlock : 0;
}

// Whether the frame of the sequence position decides the hand of an
// alternating skill's swing.
bool sUnitIsSecondHalfOfSequence(HUNIT hUnit, int32_t nPosition)
{
    if (hUnit->dwFlags2 & UNITFLAG2_ALTHAND)
    {
        // Positions are in 1/256 frames, so this flag makes the hand change with every whole
        // frame: 256 to 511 is frame 1 and odd, 512 to 767 is frame 2 and even.
        return (nPosition / 256) % 2 != 0;
    }
    // Without the flag there is a single change, at 1536 / 256 = frame 6.
    return nPosition >= sgcAlternateSwitch;
}

// The item of the skill's `weapsel` choice before the usability test.
HUNIT sUnitChooseSkillWeapon(HUNIT hUnit, SINVENTORY* ptInventory, HSKILL hSkill, BOOL bFlag)
{
    HUNIT hWielded = INVENTORYGetBodyItemByComponent(ptInventory, sgcWieldedComponent);
    HUNIT hOther = INVENTORYGetBodyItemByComponent(ptInventory, sgcOtherHandComponent);
    // The skill's row is read unchecked; UnitGetSkillWeapon has made sure that it is there.
    switch (hSkill->ptSkillStats->nWeapSel)
    {
    case sgcWeapSelOtherHand:
        return hOther;
    case sgcWeapSelPreferOther:
        if (hWielded != nullptr && ITEMSIsA(hWielded, ITEMTYPE_WEAPON))
        {
            // The other hand wins only if it holds a weapon too and the skill carries the flag.
            // Without a weapon in the wielded hand the other hand's item is returned whatever it
            // is, even null, and the caller's usability test sorts that out.
            const bool bOther = hOther != nullptr && ITEMSIsA(hOther, ITEMTYPE_WEAPON) &&
                                (hSkill->dwFlags & sgcSkillFlagOtherHand) != 0;
            return bOther ? hOther : hWielded;
        }
        return hOther;
    case sgcWeapSelAlternate:
    {
        const int32_t nPosition = hUnit->nSeqPosition;
        // The first whole frame belongs to the wielded weapon. After it a clear bFlag picks the
        // other hand, while a set bFlag follows the sequence. At position 600 without
        // UNITFLAG2_ALTHAND, bFlag gives the wielded weapon, since 600 is below 1536, and no bFlag
        // gives the other one; at 2000 both give the other one.
        const bool bFirstFrame = nPosition >= 0 && nPosition < 256;
        return bFirstFrame || (bFlag && !sUnitIsSecondHalfOfSequence(hUnit, nPosition)) ? hWielded : hOther;
    }
    case sgcWeapSelNone:
        return nullptr;
    default:
        return hWielded != nullptr && ITEMSIsA(hWielded, ITEMTYPE_WEAPON) ? hWielded : hOther;
    }
}

// Turns an item's stat list on or off when it is attached to a unit.
void sUnitSwitchItemList(HUNIT hUnit, HUNIT hItem, BOOL bOn)
{
    // An empty hand is accepted and ignored, so callers can pass on what the inventory returned.
    if (hItem != nullptr && StatsGetAttachedToUnit(hItem, nullptr) != nullptr)
    {
        StatsAttachItemList(hUnit, hItem, bOn);
    }
}

// The extra defense percent of a shield skill while its state lasts.
int32_t sUnitGetShieldSkillPercent(HUNIT hUnit)
{
    if (!StatsGetState(hUnit, STATE_BULWARK))
    {
        return 0;
    }
    SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_BULWARK);
    // The state can be set without a list to describe it. Skill id and level are then 0, and the
    // test below turns that into no bonus.
    const int32_t nSkillId = ptList != nullptr ? StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0) : 0;
    const int32_t nLevel = ptList != nullptr ? StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0) : 0;
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    HUNIT hShield = nullptr;
    // The bonus also needs the hand item, so it drops to 0 as soon as that is taken off, even
    // while the state still runs.
    if (nSkillId <= 0 || nLevel <= 0 || ptRow == nullptr || hUnit->ptInventory == nullptr ||
        !INVENTORYGetHandItemType51(hUnit->ptInventory, &hShield))
    {
        return 0;
    }
    // The first calc of the skill's row is evaluated at the level stored in the state's list.
    return SkillsEvalCalc(hUnit, ptRow->nCalc[0], nSkillId, nLevel);
}

} // namespace

// Adds a quarter of dexterity to the defense stat, applies the summed percent bonuses to that,
// then the extra percent to the result. Defense 100 with dexterity 43 gives 100 + 10 = 110, and 50
// percent makes it 165.
int32_t UnitGetDefense(HUNIT hUnit)
{
    int64_t nDefense =
        StatsGetUnitStat(hUnit, STAT_DEFENSE, 0) + StatsGetUnitStat(hUnit, STAT_DEXTERITY, 0) / 4;
    const int64_t nPercent =
        static_cast<int64_t>(StatsGetUnitFullStat(hUnit, STAT_DEFENSE_PERCENT_BONUS, 0)) +
        StatsGetUnitFullStat(hUnit, STAT_DEFENSE_PERCENT, 0) + sUnitGetShieldSkillPercent(hUnit);
    // Dividing by -100 lets a bonus raise a negative defense as well: -50 with 20 percent gives
    // -1000 / -100 = 10, so -40. The 64-bit type keeps the product from overflowing before the
    // division.
    nDefense += nDefense > 0 ? nDefense * nPercent / 100 : nDefense * nPercent / -100;
    const auto nResult = static_cast<int32_t>(nDefense);
    const int32_t nExtra = StatsGetUnitStat(hUnit, STAT_DEFENSE_PERCENT_EXTRA, 0);
    // This percent is taken of the value already raised, so it compounds with the bonuses above
    // and is not added to them.
    return nExtra != 0 ? nResult + StatsPercentOf(nResult, nExtra) : nResult;
}

int32_t UnitGetAttackRating(HUNIT hAttacker)
{
    if (hAttacker == nullptr || UnitGetType(hAttacker) != UNIT_PLAYER)
    {
        PaluAssertFail("UnitGetType ( hAttacker ) == UNIT_PLAYER", __FILE__, __LINE__);
        return 0;
    }
    // Dexterity 20 adds 5 * 20 - 35 = 65. There is no lower bound: dexterity 5 adds 25 - 35 = -10.
    int32_t nRating = StatsGetUnitStat(hAttacker, STAT_ATTACK_RATING, 0) +
                      sgcAttackRatingPerDexterity * StatsGetUnitStat(hAttacker, STAT_DEXTERITY, 0) -
                      sgcAttackRatingOffset;
    // A class outside the table, or a table not loaded, leaves the class factor out instead of
    // failing.
    if (const SCHARSTATS* ptClass = sUnitGetCharStats(hAttacker->nClass))
    {
        nRating += ptClass->nToHitFactor;
    }
    return nRating;
}

// Players are computed from their stats and class, monsters through sUnitGetMonsterBlock; null and
// other unit types stay at 0. bUseLevel has no effect on monsters.
int32_t UnitGetBlockChance(HUNIT hUnit, BOOL bUseLevel)
{
    int32_t nChance = 0;
    if (hUnit != nullptr && hUnit->eType == UNIT_PLAYER)
    {
        HUNIT hShield = nullptr;
        // The block stat and the class factor count only with this item in hand; without it a
        // player's chance is 0.
        if (hUnit->ptInventory == nullptr || !INVENTORYGetHandItemType51(hUnit->ptInventory, &hShield))
        {
            return 0;
        }
        const SCHARSTATS* ptClass = sUnitGetCharStats(hUnit->nClass);
        nChance =
            StatsGetUnitStat(hUnit, STAT_BLOCK_CHANCE, 0) + (ptClass != nullptr ? ptClass->nBlockFactor : 0);
        if (bUseLevel)
        {
            const int64_t nDexterity = StatsGetUnitStat(hUnit, STAT_DEXTERITY, 0) - sgcBlockDexterityOffset;
            // The level is at least 1 here, since it becomes the divisor below.
            const int64_t nLevel = std::max(StatsGetUnitStat(hUnit, STAT_LEVEL, 0), 1);
            // With a chance of 40, dexterity 65 and level 20 this is (65 - 15) * 40 / (2 * 20) =
            // 50. Multiplying first in 64 bits keeps the precision and avoids an overflow.
            nChance = static_cast<int32_t>(nDexterity * nChance / (2 * nLevel));
        }
    }
    else if (hUnit != nullptr && hUnit->eType == UNIT_MONSTER)
    {
        nChance = sUnitGetMonsterBlock(hUnit);
    }
    // The cap comes after the level scaling and covers monsters too, so 90 becomes 75.
    return std::min(nChance, UNIT_MAX_BLOCK_CHANCE);
}

// Starts from the plain hand weapon and departs from it only for a two-weapon unit with a skill in
// use, whose row then picks the hand. bFlag matters only to alternating skills.
HUNIT UnitGetSkillWeapon(HUNIT hUnit, BOOL bFlag)
{
    SINVENTORY* ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    if (ptInventory == nullptr)
    {
        return nullptr;
    }
    HUNIT hDefault = sUnitGetHandWeapon(ptInventory);
    HSKILL hSkill = hUnit->ptSkillList != nullptr ? hUnit->ptSkillList->hUsedSkill : nullptr;
    if (!UnitCanWieldTwoWeapons(hUnit) || hSkill == nullptr || hSkill->ptSkillStats == nullptr)
    {
        return hDefault;
    }
    HUNIT hChosen = sUnitChooseSkillWeapon(hUnit, ptInventory, hSkill, bFlag);
    if (sUnitIsUsableWeapon(hChosen))
    {
        return hChosen;
    }
    // A choice that is missing, disabled or no weapon falls back to the hand weapon. The exception
    // is the choice of none, where null is the intended answer and must not be replaced.
    return hSkill->ptSkillStats->nWeapSel == sgcWeapSelNone ? nullptr : hDefault;
}

// Keeps the item stat lists in step with UnitGetSkillWeapon, so bFlag must be the one used for the
// swing in question. Units that cannot wield two weapons are left alone.
void UnitActivateSkillWeapon(HUNIT hUnit, BOOL bFlag)
{
    if (!UnitCanWieldTwoWeapons(hUnit) || hUnit->ptInventory == nullptr)
    {
        return;
    }
    HUNIT hSkillWeapon = UnitGetSkillWeapon(hUnit, bFlag);
    HUNIT hWielded = INVENTORYGetWieldedWeapon(hUnit->ptInventory);
    if (hSkillWeapon == nullptr)
    {
        // Without a skill weapon the wielded one is switched back on, and the other hand's list
        // keeps the state it had.
        sUnitSwitchItemList(hUnit, hWielded, 1);
    }
    else if (hSkillWeapon == hWielded)
    {
        sUnitSwitchItemList(hUnit, hWielded, 1);
        sUnitSwitchItemList(hUnit, INVENTORYGetOtherHandWeapon(hUnit->ptInventory), 0);
    }
    else
    {
        // The skill swings a weapon that is not the wielded one, so the two lists trade places.
        // The wielded weapon may be null here, which the helper ignores.
        sUnitSwitchItemList(hUnit, hSkillWeapon, 1);
        sUnitSwitchItemList(hUnit, hWielded, 0);
    }
}

// Goes by the hand weapon alone; the skill in use plays no part, unlike in UnitGetSkillWeapon.
HUNIT UnitGetMonsterWeapon(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_MONSTER || hUnit->ptInventory == nullptr)
    {
        return nullptr;
    }
    return sUnitGetHandWeapon(hUnit->ptInventory);
}

int32_t UnitGetMeleeRange(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    if (hUnit->eType == UNIT_PLAYER)
    {
        HUNIT hWeapon = hUnit->ptInventory != nullptr ? sUnitGetHandWeapon(hUnit->ptInventory) : nullptr;
        // Only the low byte of the range adder counts, so the result is 0 to 255, and bare hands
        // give 0.
        return hWeapon != nullptr ? ITEMSGetRangeAdder(hWeapon) & 0xFF : 0;
    }
    const SMONSTERSTATS2* ptRow = sUnitGetMonStats2(hUnit);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // Any other column value is the range itself.
    if (ptRow->nMeleeRng != sgcMonsterMeleeRangeByWeapon)
    {
        return ptRow->nMeleeRng;
    }
    int32_t nNumber = 0;
    // Only the class number is wanted from this call. The two-handed thrust class 6 gives range 2,
    // and other classes give 0.
    CompositGetWeaponClassCode(hUnit, hUnit->ptInventory, &nNumber, hUnit->nMode, 0);
    return nNumber == sgcTwoHandedThrustClass ? sgcTwoHandedThrustRange : 0;
}

int32_t UnitGetHitClass(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    if (hUnit->eType == UNIT_PLAYER)
    {
        // With bFlag 0 an alternating skill chooses the other hand after its first frame, whereas
        // UnitGetWeaponClass passes 1 and follows the sequence.
        HUNIT hWeapon = UnitGetSkillWeapon(hUnit, 0);
        // A player without a weapon has hit class 1, not the 0 that stands for a null unit or a
        // missing row.
        return hWeapon != nullptr ? ITEMSGetHitClass(hWeapon) : 1;
    }
    const SMONSTERSTATS2* ptRow = sUnitGetMonStats2(hUnit);
    return ptRow != nullptr ? ptRow->nHitClass : 0;
}

int32_t UnitGetWeaponClass(HUNIT hUnit)
{
    HUNIT hWeapon = UnitGetSkillWeapon(hUnit, 1);
    return hWeapon != nullptr ? ITEMSGetWeaponClassId(hWeapon) & 0xFFFF : 0;
}

// Returns the item's own component except in one case: the second of two one-handed items on a
// unit that can wield two weapons is drawn as the other hand.
int32_t UnitGetItemComponent(HUNIT hUnit, HUNIT hItem)
{
    const int32_t nLocation = ITEMSGetBodyLocation(hItem);
    SINVENTORY* ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    if ((nLocation == INVBODYLOC_RARM || nLocation == INVBODYLOC_LARM) && ptInventory != nullptr)
    {
        HUNIT hRight = INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_RARM);
        HUNIT hLeft = INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_LARM);
        // Both arms must hold an item that is enabled and one-handed; otherwise there is no second
        // weapon to move to the other component.
        const bool bBothUsable = hRight != nullptr && hLeft != nullptr && ITEMSIsNotDisabled(hRight) &&
                                 ITEMSIsNotDisabled(hLeft) && !ITEMSIsTwoHanded(hRight) &&
                                 !ITEMSIsTwoHanded(hLeft);
        if (bBothUsable && UnitCanWieldTwoWeapons(hUnit) && hItem != INVENTORYGetWieldedWeapon(ptInventory))
        {
            return sgcOtherHandComponent;
        }
    }
    return ITEMSGetComponent(hItem);
}

BOOL UnitCanWieldTwoWeapons(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    if (hUnit->eType == UNIT_PLAYER)
    {
        return hUnit->nClass == CHARCLASS_WARRIOR || hUnit->nClass == CHARCLASS_SHADE;
    }
    // A monster of these classes also needs its row in the monster table.
    return hUnit->eType == UNIT_MONSTER &&
           (hUnit->nClass == MONSTER_TWIN_CLAW_STALKER || hUnit->nClass == MONSTER_TWIN_CLAW_PROWLER) &&
           DataTablesGetMonStats(hUnit->nClass) != nullptr;
}

int32_t UnitGetBeltType(HUNIT hItem)
{
    if (hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM)
    {
        PaluAssertFail("UnitGetType(hItem) == UNIT_ITEM", __FILE__, __LINE__);
        return 0;
    }
    // The class number is a row of the item table only for items, so the type test above has to
    // come first.
    const SITEMSTATS* ptStats = DataTablesGetItemStats(hItem->nClass);
    PALU_ASSERT(ptStats);
    return ptStats->nBelt;
}

int32_t UnitGetLifePercent(HUNIT hUnit)
{
    const int32_t nMax = StatsGetMaxLife(hUnit);
    // Life is kept in 1/256 points. A maximum below one whole point would become 0 after the shift
    // and then be the divisor.
    if (nMax < 256)
    {
        return 0;
    }
    // Both values are cut to whole points first: life 12928 is 50.5 points and counts as 50, so
    // with a maximum of 25600, or 100 points, the result is 50.
    return static_cast<int32_t>(static_cast<int64_t>(StatsGetUnitStat(hUnit, STAT_LIFE, 0) >> 8) * 100 /
                                (nMax >> 8));
}

// The cost is the level times the missing whole points of life and mana, divided by 4. At level 10
// with 30 life and 12 mana missing it is 10 * 42 / 4 = 105.
int32_t UnitGetRestoreCost(HUNIT hUnit)
{
    const int32_t nLife = StatsGetUnitStat(hUnit, STAT_LIFE, 0);
    const int32_t nMaxLife = StatsGetMaxLife(hUnit);
    const int32_t nMana = StatsGetUnitStat(hUnit, STAT_MANA, 0);
    const int32_t nMaxMana = StatsGetMaxMana(hUnit);
    // Life above the maximum counts as nothing missing, and a gap of less than 256, under one
    // point, is free.
    const int64_t nMissingLife = nLife < nMaxLife ? (static_cast<int64_t>(nMaxLife) - nLife) >> 8 : 0;
    const int64_t nMissingMana = nMana < nMaxMana ? (static_cast<int64_t>(nMaxMana) - nMana) >> 8 : 0;
    if (nMissingLife == 0 && nMissingMana == 0)
    {
        return 0;
    }
    return static_cast<int32_t>((StatsGetUnitStat(hUnit, STAT_LEVEL, 0) * (nMissingLife + nMissingMana)) >>
                                2);
}

int32_t UnitGetInventoryGoldLimit(HUNIT hUnit)
{
    return StatsGetUnitStat(hUnit, STAT_LEVEL, 0) * sgcGoldPerLevel;
}

int32_t UnitGetStashGoldLimit(HUNIT hUnit)
{
    const int32_t nLevel = StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
    // Level 30 gives 30 / 10 + 1 = 4 steps, or 200000; level 31 gives 31 / 2 + 1 = 16 steps, or
    // 800000.
    return (nLevel <= sgcStashLowLevels ? nLevel / 10 + 1 : nLevel / 2 + 1) * sgcStashGoldStep;
}

// A boss is refused even if its row has the switch flag, and a class without a walk mode is
// refused too.
BOOL MonsterCanSwitchAi(int32_t nClass)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    const SMONSTERSTATS2* ptDisplay = DataTablesGetMonStats2ByClass(nClass);
    return ptRow != nullptr && ptDisplay != nullptr &&
           !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_BOSS) &&
           DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_SWITCHAI) &&
           (ptDisplay->dwModes & (1u << MONMODE_WALK)) != 0;
}

// The monster must have reached the dead mode; one still in its death animation does not qualify.
BOOL UnitIsSelectableCorpse(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER && hUnit->nMode == MONMODE_DEAD &&
           sUnitHasMonStats2Flag(hUnit, MONSTATS2FLAG_CORPSESEL) &&
           !sUnitHasMonStats2Flag(hUnit, MONSTATS2FLAG_DEADCOL) && !StatsTestUdeadStates(hUnit);
}

BOOL UnitIsSoftMonster(HUNIT hUnit)
{
    return sUnitHasMonStats2Flag(hUnit, MONSTATS2FLAG_SOFT);
}

int32_t UnitGetOverlayHeight(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    if (hUnit->eType == UNIT_PLAYER)
    {
        return 1;
    }
    const SMONSTERSTATS2* ptRow = sUnitGetMonStats2(hUnit);
    // The column is one higher than the result: 3 gives 2. A missing row gives 0.
    return ptRow != nullptr ? ptRow->nOverlayHeight - 1 : 0;
}

int32_t UnitGetInventoryRecordIndex(HUNIT hUnit, int32_t nPage, BOOL bExpansion)
{
    PALU_ASSERT(hUnit);
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
    {
        const int32_t nPageNumber = nPage & 0xFF;
        // Tested before the page table, which has its own row for page 4.
        if (nPageNumber == sgcExpansionPage && bExpansion)
        {
            return sgcExpansionPageRow;
        }
        // The higher bits are already gone, so page 0x102 is read as 2 and gives row 7.
        if (nPageNumber >= 1 && nPageNumber < static_cast<int32_t>(sgcPlayerPageRows.size()))
        {
            return sgcPlayerPageRows[nPageNumber];
        }
        // Page 0 and pages above 4 lead to the row of the player's class: class 5 gives 14, and a
        // class outside the table gives -1.
        const int32_t nClass = hUnit->nClass;
        return nClass >= 0 && nClass < static_cast<int32_t>(sgcClassRows.size()) ? sgcClassRows[nClass] : -1;
    }
    case UNIT_MONSTER:
        return sgcMonsterInventoryRow;
    case UNIT_OBJECT:
        if (hUnit->nClass == OBJECT_CONTAINER_A)
        {
            return sgcObjectChestARow;
        }
        return hUnit->nClass == OBJECT_CONTAINER_B ? sgcObjectChestBRow : -1;
    default:
        return -1;
    }
}

void UnitSetStateStat(HUNIT hUnit, int32_t nOverlay, int32_t /*nIgnored*/)
{
    if (hUnit == nullptr || hUnit->ptStatList == nullptr || nOverlay < 0 ||
        nOverlay >= sgtDataTables.nOverlayStats)
    {
        return;
    }
    SSTATLIST* ptList = StatsGetListByFlags(hUnit, STATLIST_OVERLAY);
    // The list is made once and reused, so a later overlay id replaces the earlier one.
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(hUnit->hPool, STATLIST_OVERLAY, 0, hUnit->eType, hUnit->dwUnitId);
        if (ptList == nullptr)
        {
            // Without a list the unit is left as it was and is not marked as changed.
            return;
        }
        StatsAttachList(hUnit, ptList, 1);
    }
    StatsSetUnitListMark(hUnit);
    StatsSetListStat(ptList, STAT_OVERLAY_ID, nOverlay, 0);
    UnitMarkChanged(hUnit);
}
