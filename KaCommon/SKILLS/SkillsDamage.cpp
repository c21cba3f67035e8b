// The numbers of a skill at a level: to-hit, mana cost, damage with the
// weapon's share and the kick rule, elemental damage and duration with the
// mastery bonuses, the parameter curves, item-type bonuses and the damage of
// the boots for kicks.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"

namespace
{

// The minimum kick damage is a quarter of the base and the maximum a third: strength 60 and
// dexterity 40 give a player a base of 80, so 20 to 26 points.
constexpr int32_t sgcKickMinDivisor = 4;
constexpr int32_t sgcKickMaxDivisor = 3;
constexpr int32_t sgcKickStrengthDexterityOffset = 20;
constexpr int32_t sgcKickMonsterLevelFactor = 3;
// The weapon's damage counts SrcDam / 128.
constexpr int32_t sgcSrcDamScale = 128;
// Boots give at least -90 % damage.
constexpr int32_t sgcMinBootsPercent = -90;
constexpr int32_t sgcItemTypeBonusKinds = 3;

// value << shift in 32 bits, the shift at most 31 (shifts of negative values
// keep their two's complement bits).
int32_t sSkillsShiftLeft(int32_t nValue, int32_t nShift)
{
    return static_cast<int32_t>(static_cast<uint32_t>(nValue) << std::clamp(nShift, 0, 31));
}

// The skill formula at the position with the unit, skill and level; 0 for an empty column.
int32_t sSkillsEvalColumn(HUNIT hUnit, int32_t nPosition, int32_t nSkillId, int32_t nLevel)
{
    return nPosition == SKILL_FORMULA_NONE ? 0 : SkillsEvalCalc(hUnit, nPosition, nSkillId, nLevel);
}

// value + the percent the formula at the position gives (when it is not empty and not 0).
int32_t sSkillsAddFormulaPercent(HUNIT hUnit, int32_t nValue, int32_t nPosition, int32_t nSkillId,
                                 int32_t nLevel)
{
    const int32_t nPercent = sSkillsEvalColumn(hUnit, nPosition, nSkillId, nLevel);
    return nPercent != 0 ? nValue + StatsPercentOf(nValue, nPercent) : nValue;
}

// The weapon's share, the level bands and the base column are summed in the row's own units,
// raised together by the formula's percent, and only then shifted by the row's hit shift to 1/256
// points.
int32_t sSkillsGetDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithWeapon, bool bMax)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (ptRow == nullptr)
    {
        return bMax ? 2 : 1;
    }
    // A kick skill returns here, so the skill's level, its damage columns and its percent formula
    // play no part.
    if (DataTablesTestSkillFlag(nSkillId, SKILLFLAG_KICK))
    {
        const int32_t nBase = hUnit != nullptr && hUnit->eType == UNIT_PLAYER
                                  ? StatsGetUnitStat(hUnit, STAT_DEXTERITY, 0) +
                                        StatsGetUnitStat(hUnit, STAT_STRENGTH, 0) -
                                        sgcKickStrengthDexterityOffset
                                  : sgcKickMonsterLevelFactor * StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
        // The base is raised to at least 1, which can still divide down to 0: a base of 3 gives
        // minimum 0 and maximum 1. The shift by 8 turns points into 1/256 points.
        return sSkillsShiftLeft(std::max(nBase, 1) / (bMax ? sgcKickMaxDivisor : sgcKickMinDivisor), 8);
    }
    int32_t nDamage = 0;
    if (ptRow->nSrcDam != 0 && bWithWeapon)
    {
        HUNIT hWeapon = UnitGetSkillWeapon(hUnit, 0);
        // Handling 2 with a weapon for the skill takes the damage of that weapon alone; otherwise
        // the unit's own damage stats are used.
        const bool bBothHands = hWeapon != nullptr && hUnit->ptInventory != nullptr &&
                                INVENTORYGetWeaponHandling(hUnit, hUnit->ptInventory) == 2;
        const int32_t nSource =
            bBothHands ? (bMax ? StatsGetMaxDamageStat(hWeapon, 1) : StatsGetMinDamageStat(hWeapon, 1))
                       : (bMax ? StatsGetMaxDamageStat(hUnit, 0) : StatsGetMinDamageStat(hUnit, 0));
        // A SrcDam of 64 lets half of the damage through: 30 becomes 15. The product is made in 64
        // bits so that it cannot overflow before the division.
        nDamage = static_cast<int32_t>(static_cast<int64_t>(nSource) * ptRow->nSrcDam / sgcSrcDamScale);
    }
    // At level 10 with columns 2 and 3 for the first two bands, the gain is 7 x 2 + 2 x 3 = 20; a
    // base of 5 makes it 25.
    nDamage += SkillsSumLevelBands(nLevel, bMax ? ptRow->nMaxLevDam : ptRow->nMinLevDam) +
               (bMax ? ptRow->nMaxDam : ptRow->nMinDam);
    nDamage = sSkillsAddFormulaPercent(hUnit, nDamage, ptRow->nDmgSymPerCalc, nSkillId, nLevel);
    // A shift of 7 counts the sum in half points: 5 becomes 640, which is 2.5 points.
    return sSkillsShiftLeft(nDamage, ptRow->nHitShift);
}

// The shift comes before the percents here, unlike in sSkillsGetDamage, so they work on 1/256
// points: 1 point is 256, and 50 percent more makes 384.
int32_t sSkillsGetElemDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithMastery, bool bMax)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (ptRow == nullptr || nLevel < 1)
    {
        return 0;
    }
    const int32_t nBase = SkillsSumLevelBands(nLevel, bMax ? ptRow->nEMaxLev : ptRow->nEMinLev) +
                          (bMax ? ptRow->nEMax : ptRow->nEMin);
    int32_t nDamage = sSkillsShiftLeft(nBase, ptRow->nHitShift);
    // The minimum takes the formula's percent only when it has more than a
    // point or grows with the level.
    if (bMax || nDamage > 256 || ptRow->nEMinLev[0] != 0)
    {
        nDamage = sSkillsAddFormulaPercent(hUnit, nDamage, ptRow->nEDmgSymPerCalc, nSkillId, nLevel);
    }
    if (bWithMastery && hUnit != nullptr)
    {
        // Mastery is taken of the damage after the formula's percent, so the two multiply: 256
        // raised by 50 percent is 384, and 50 percent mastery makes that 576.
        nDamage += SkillsGetElemMastery(hUnit, ptRow->nEType, nDamage);
    }
    return nDamage;
}

// D(level, first, second) of a parameter pair; 0 for a skill outside the
// table or a level below 1.
int32_t sSkillsCalcParamPair(int32_t nLevel, int32_t nSkillId, int32_t nFirst)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (ptRow == nullptr || nLevel <= 0)
    {
        return 0;
    }
    // At level 4 with the pair 10 and 50, the curve is 440 / 10 = 44 and the answer 10 + 44 x 40 /
    // 100 = 27. At level 60 the curve reaches 100, and from there the second value caps a rising
    // pair.
    return SkillsCalcDiminishing(nLevel, ptRow->nParam[nFirst], ptRow->nParam[nFirst + 1]);
}

// The percent of a bonus column (strbonus, dexbonus) of the unit's stat; 0
// when the column is 0.
int32_t sSkillsBonusPercent(HUNIT hUnit, int32_t nStat, int32_t nBonus)
{
    // The column scales the stat into a percent: strength 50 with a column of 120 gives 60.
    return nBonus != 0 ? StatsPercentOf(StatsGetUnitStat(hUnit, nStat, 0), nBonus) : 0;
}

} // namespace

int32_t sSkillsManaCost(const SSKILLSTATS* ptRow, int32_t nLevel, int32_t nHalves)
{
    // Level 5 with lvlmana 2 and mana 10 gives 18; with halves 2 and shift 7 that is 2304, or 9
    // points.
    const int64_t nBase = (static_cast<int64_t>(nLevel) - 1) * ptRow->nLvlMana + ptRow->nMana;
    return sSkillsShiftLeft(static_cast<int32_t>(nBase * nHalves / 2), ptRow->nManaShift);
}

int32_t SkillsGetToHit(HUNIT hUnit, int32_t nSkillId, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (ptRow == nullptr || nLevel <= 0)
    {
        return 0;
    }
    if (ptRow->nToHitCalc == SKILL_FORMULA_NONE)
    {
        return static_cast<int32_t>(ptRow->nToHit + (static_cast<int64_t>(nLevel) - 1) * ptRow->nLevToHit);
    }
    return SkillsEvalCalc(hUnit, ptRow->nToHitCalc, nSkillId, nLevel);
}

int32_t SkillsGetManaCostFixed(int32_t nSkillId, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    return ptRow != nullptr ? sSkillsManaCost(ptRow, nLevel, 2) : 0;
}

int32_t SkillsGetManaCost(int32_t nSkillId, int32_t nLevel)
{
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkillId);
    PALU_ASSERT(ptSkill);
    // A negative lvlmana can take the cost below 0 at high levels: mana 5 with -1 per level is -2
    // at level 8 and costs 0. SkillsGetManaCostFixed passes such a value on as it is.
    return std::max(sSkillsManaCost(ptSkill, nLevel, 2) >> 8, 0);
}

int32_t SkillsGetMinDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithWeapon)
{
    return sSkillsGetDamage(hUnit, nSkillId, nLevel, bWithWeapon, false);
}

int32_t SkillsGetMaxDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithWeapon)
{
    return sSkillsGetDamage(hUnit, nSkillId, nLevel, bWithWeapon, true);
}

int32_t SkillsGetElemMinDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithMastery)
{
    return sSkillsGetElemDamage(hUnit, nSkillId, nLevel, bWithMastery, false);
}

int32_t SkillsGetElemMaxDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithMastery)
{
    return sSkillsGetElemDamage(hUnit, nSkillId, nLevel, bWithMastery, true);
}

int32_t SkillsGetElemLength(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, int32_t /*nIgnored*/)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (ptRow == nullptr || nLevel < 1)
    {
        return 0;
    }
    // A length of 50 with 10 and 5 per level in the first two bands gives 50 + 7 x 10 + 2 x 5 =
    // 130 at level 10, before the formula's percent.
    const int32_t nLength = ptRow->nELen + SkillsSumLengthBands(nLevel, ptRow->nELevLen);
    return sSkillsAddFormulaPercent(hUnit, nLength, ptRow->nELenSymPerCalc, nSkillId, nLevel);
}

int32_t SkillsGetElemMastery(HUNIT hUnit, int32_t nEType, int32_t nValue)
{
    int32_t nStat = -1;
    switch (nEType)
    {
    case ELEMTYPE_FIRE:
        nStat = STAT_FIRE_MASTERY_PERCENT;
        break;
    case ELEMTYPE_LIGHTNING:
        nStat = STAT_LIGHTNING_MASTERY_PERCENT;
        break;
    case ELEMTYPE_COLD:
    case ELEMTYPE_FREEZE:
        nStat = STAT_COLD_MASTERY_PERCENT;
        break;
    case ELEMTYPE_POISON:
        nStat = STAT_POISON_MASTERY_PERCENT;
        break;
    default:
        return 0;
    }
    const int32_t nMastery = StatsGetUnitStat(hUnit, nStat, 0);
    return nMastery != 0 ? StatsPercentOf(nValue, nMastery) : 0;
}

int32_t SkillsCalcParam12(int32_t nLevel, int32_t nSkillId)
{
    return sSkillsCalcParamPair(nLevel, nSkillId, 0);
}

int32_t SkillsCalcParam34(int32_t nLevel, int32_t nSkillId)
{
    return sSkillsCalcParamPair(nLevel, nSkillId, 2);
}

int32_t SkillsCalcParam56(int32_t nLevel, int32_t nSkillId)
{
    return sSkillsCalcParamPair(nLevel, nSkillId, 4);
}

int32_t SkillsCalcLevelRatio(int32_t nLevel)
{
    // From level 1 up the ratio climbs toward 100 without reaching it: 200 / 9 = 22 at level 1 and
    // 1300 / 20 = 65 at level 12.
    const int64_t nDivisor = static_cast<int64_t>(nLevel) + 8;
    // Level -8 would divide by zero.
    return nDivisor != 0 ? static_cast<int32_t>((static_cast<int64_t>(nLevel) * 100 + 100) / nDivisor) : 0;
}

int32_t SkillsGetItemTypeBonusCalc(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, int32_t nKind)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (ptRow == nullptr || nLevel <= 0 || nKind < 0 || nKind >= sgcItemTypeBonusKinds)
    {
        return 0;
    }
    const int32_t nStat = STAT_ITEMTYPE_ATTACK_RATING_PERCENT + nKind;
    const int32_t nThrowStat = STAT_THROW_ITEMTYPE_ATTACK_RATING_PERCENT + nKind;
    for (int32_t k = 0; k < 5; ++k)
    {
        // The first passive stat that matches, plain or throwing, decides. An empty column does
        // not end the search as it does in SkillsUpdatePassiveState.
        if (ptRow->nPassiveStat[k] == nStat || ptRow->nPassiveStat[k] == nThrowStat)
        {
            return SkillsEvalCalc(hUnit, ptRow->nPassiveCalc[k], nSkillId, nLevel);
        }
    }
    return 0;
}

// The three values are added to, so they must hold a start value. The order inside matters:
// weapons off, unit stats read for the boots, weapons on again.
void SkillsGetArmorItemDamage(HUNIT hUnit, int32_t* pnMin, int32_t* pnMax, int32_t* pnPercent)
{
    const int32_t nKick = StatsGetUnitFullStat(hUnit, STAT_KICK_DAMAGE, 0);
    *pnMin += nKick;
    *pnMax += nKick;
    SINVENTORY* ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    if (ptInventory == nullptr)
    {
        return;
    }
    // The weapons in hand are switched off for the boots' damage, so that
    // their damage stats do not count toward it.
    HUNIT hWielded = INVENTORYGetWieldedWeapon(ptInventory);
    const int32_t nOtherLocation = hWielded != nullptr && ITEMSGetBodyLocation(hWielded) == INVBODYLOC_RARM
                                       ? INVBODYLOC_LARM
                                       : INVBODYLOC_RARM;
    HUNIT hOther = INVENTORYGetBodyItemByLocation(ptInventory, nOtherLocation);
    std::array<HUNIT, 2> ahDisabled = {};
    int32_t nDisabled = 0;
    // The same item found twice enters once, so it is neither switched off nor on twice.
    for (HUNIT hWeapon : {hWielded, hOther != hWielded ? hOther : nullptr})
    {
        // A weapon whose stats are already off is passed over and not noted, so that the last loop
        // does not switch it on.
        if (hWeapon != nullptr && ITEMSIsA(hWeapon, ITEMTYPE_WEAPON) && ITEMSIsNotDisabled(hWeapon) &&
            StatsGetAttachedToUnit(hWeapon, nullptr) != nullptr)
        {
            StatsAttachItemList(hUnit, hWeapon, 0);
            ahDisabled[nDisabled++] = hWeapon;
        }
    }
    HUNIT hBoots = INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_FEET);
    const SITEMSTATS* ptBase =
        hBoots != nullptr && hBoots->eType == UNIT_ITEM ? DataTablesGetItemStats(hBoots->nClass) : nullptr;
    if (ptBase != nullptr)
    {
        const int32_t nLow = nKick + ptBase->nMinDam;
        const int32_t nHigh = std::max(nKick + ptBase->nMaxDam, nLow);
        int32_t nPercent = sSkillsBonusPercent(hUnit, STAT_STRENGTH, ITEMSGetStrengthBonus(hBoots)) +
                           sSkillsBonusPercent(hUnit, STAT_DEXTERITY, ITEMSGetDexterityBonus(hBoots)) +
                           StatsGetUnitStat(hUnit, STAT_DAMAGE_PERCENT, 0);
        // The floor applies before the maximum damage percent is added: -120 becomes -90, and with
        // 10 of that stat -80 goes to the caller.
        nPercent = std::max(nPercent, sgcMinBootsPercent);
        *pnPercent += nPercent + StatsGetUnitStat(hUnit, STAT_MAX_DAMAGE_PERCENT, 0);
        *pnMin += nLow;
        *pnMax += nHigh;
    }
    // Runs with or without boots. A return between the two loops would leave the unit without its
    // weapons' stats.
    for (int32_t i = 0; i < nDisabled; ++i)
    {
        StatsAttachItemList(hUnit, ahDisabled[i], 1);
    }
}
