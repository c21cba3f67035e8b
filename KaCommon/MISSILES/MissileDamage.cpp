// Missile damage: the damage record of a new missile, the damage-by-level of
// missile classes, and the missile formulas with their calc codes.
#include <algorithm>
#include <array>
#include <climits>
#include <iterator>

#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsBands.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"

namespace
{

// Builds the damage record of a fired missile and later turns it into stats on that missile.
// MissileCalcDamage takes the base numbers from a skill or from the missile class, adds either a
// share of the owner's weapon damage or a share of a source unit's damage, then adds elemental
// stats. MissileCalcElemDamage writes the finished record. Class damage grows by level and may run
// a percent formula; formulas read calc codes, and some codes compute damage again, so a
// per-thread depth counter bounds the recursion.
constexpr int32_t SHARE_WHOLE = 128;   // weapon and missile shares count 1/128
// Used as a shift count: left by 8 turns 5 points into 1280, right by 8 turns 1280 back into 5.
constexpr int32_t DAMAGE_FRACTION = 8; // damage stats count 1/256 point
constexpr int32_t BLUNT_UNDEAD_BONUS = 50;
constexpr int32_t SOURCE_DAMAGE_NONE = 255; // a row's SrcDamage that takes no weapon share
constexpr int32_t MAX_HIT_SHIFT = 31;
// Size of the stack array that MissileCalcElemDamage copies the owner's keyed stats through.
constexpr int32_t MAX_CARRIED_STATS = 128;
constexpr int32_t WEAPON_HANDLING_BOTH_HANDS = 2; // one weapon used with both hands
constexpr int32_t ITEMTYPE_BONUS_DAMAGE = 1;
constexpr int32_t ITEMTYPE_BONUS_SPECIAL_HIT = 2;
// Formulas may name damage whose own percent formula names them again: past
// this depth of nested evaluations the value is 0 instead of an endless descent.
constexpr int MAX_CALC_DEPTH = 8;

// Per thread, so formulas evaluated on one thread do not use up the depth of another.
thread_local int sgnCalcDepth = 0;

int32_t sWrap(int64_t nValue)
{
    // Keeps the low 32 bits. Callers compute in 64 bits first, so an oversized sum wraps here
    // instead of overflowing a signed type: 2147483648 becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(nValue)));
}

int32_t sStat(HUNIT hUnit, int32_t nStat)
{
    // A missing unit counts as having 0 of the stat, so callers need no test of their own.
    return hUnit != nullptr ? StatsGetUnitStat(hUnit, nStat, 0) : 0;
}

// The weapon whose damage a missile carries: the one a player swings for
// its skill, or a monster's hand weapon.
HUNIT sOwnerWeapon(HUNIT hOwner)
{
    // The owner must not be null. A null result is a normal answer: the weapon share then works
    // from the owner's plain damage stats.
    if (hOwner->eType == UNIT_PLAYER)
    {
        return UnitGetSkillWeapon(hOwner, 1);
    }
    if (hOwner->eType == UNIT_MONSTER && hOwner->ptInventory != nullptr)
    {
        return UnitGetMonsterWeapon(hOwner);
    }
    return nullptr;
}

// A weapon held alone in both hands reads the two-handed damage stats.
bool sHeldTwoHanded(HUNIT hOwner)
{
    return hOwner->ptInventory != nullptr &&
           INVENTORYGetWeaponHandling(hOwner, hOwner->ptInventory) == WEAPON_HANDLING_BOTH_HANDS;
}

// ---------------------------------------------------------------------------
// Defaults and formulas
// ---------------------------------------------------------------------------

struct SMISSILECALC
{
    // One formula run's context, passed to the formula functions as an untyped pointer. It lives
    // on the stack of MissileEvalCalc, so it must not be kept after the run. The missile may be
    // null.
    HUNIT hMissile;
    HUNIT hOwner;
    // Class and level are stored after the defaults were applied.
    int32_t nMissile;
    int32_t nLevel;
};

// The defaults of the damage functions and the evaluator: a given missile
// must be a missile; a negative class takes the missile's; a missing level
// takes the missile's level. False when the missile is not one.
bool sApplyDefaults(HUNIT hMissile, int32_t* pnMissile, int32_t* pnLevel, bool bZeroIsMissing)
{
    // A null missile passes; only a unit of another type is refused.
    if (hMissile != nullptr && hMissile->eType != UNIT_MISSILE)
    {
        return false;
    }
    // Without a missile a negative class stays negative and is left to the row lookup.
    if (*pnMissile < 0 && hMissile != nullptr)
    {
        *pnMissile = hMissile->nClass;
    }
    // The damage functions treat level 0 as missing, the evaluator does not: for a missile of
    // level 7, a level of 0 becomes 7 in sDamageByLevel but stays 0 in MissileEvalCalc. Without a
    // missile the default level is 0.
    if (*pnLevel < 0 || (bZeroIsMissing && *pnLevel == 0))
    {
        *pnLevel = MissileGetLevel(hMissile);
    }
    return true;
}

int32_t sFormulaParam(int32_t nCode, void* pContext)
{
    const auto* ptCalc = static_cast<const SMISSILECALC*>(pContext);
    // This call closes the loop between formulas and damage: a damage code read here can evaluate
    // another formula, which is why MissileEvalCalc counts its depth.
    return MissileGetCalcParam(ptCalc->hMissile, ptCalc->hOwner, nCode, ptCalc->nMissile, ptCalc->nLevel);
}

int32_t sFormulaMin(const int32_t* pnArgs, void*)
{
    return std::min(pnArgs[0], pnArgs[1]);
}

int32_t sFormulaMax(const int32_t* pnArgs, void*)
{
    return std::max(pnArgs[0], pnArgs[1]);
}

// a when a >= b, else a + a draw below b - a + 1 from the missile's seed (the
// owner's without a missile).
int32_t sFormulaRand(const int32_t* pnArgs, void* pContext)
{
    const auto* ptCalc = static_cast<const SMISSILECALC*>(pContext);
    const int32_t nLow = pnArgs[0];
    const int32_t nHigh = pnArgs[1];
    const HUNIT hDrawer = ptCalc->hMissile != nullptr ? ptCalc->hMissile : ptCalc->hOwner;
    // No number is drawn in this case, so the seed does not advance.
    if (nLow >= nHigh || hDrawer == nullptr)
    {
        return nLow;
    }
    // For rand(3, 7) the span is 5 and the draw of 0 to 4 gives 3 to 7. The 64-bit difference
    // keeps far-apart bounds from overflowing, and the cap keeps the span within the argument's
    // type.
    const int64_t nSpan = std::min<int64_t>(static_cast<int64_t>(nHigh) - nLow + 1, INT32_MAX);
    return sWrap(nLow + static_cast<int64_t>(SeedRandomRange(&hDrawer->tSeed, static_cast<int32_t>(nSpan))));
}

// skill(s, c): calc code c of skill s at the owner's level of it.
int32_t sFormulaSkill(const int32_t* pnArgs, void* pContext)
{
    const auto* ptCalc = static_cast<const SMISSILECALC*>(pContext);
    // The formula names the skill first and the code second, while the called function takes the
    // code first.
    return SkillsGetCalcValue(ptCalc->hOwner, pnArgs[1], pnArgs[0],
                              SkillsGetLevelById(ptCalc->hOwner, pnArgs[0]));
}

// miss(m, c): calc code c of missile class m at the level of the formula.
int32_t sFormulaMiss(const int32_t* pnArgs, void* pContext)
{
    const auto* ptCalc = static_cast<const SMISSILECALC*>(pContext);
    // No missile is passed on, because class m need not be the class of the missile at hand. Draws
    // made by formulas nested below this therefore come from the owner's seed.
    return MissileGetCalcParam(nullptr, ptCalc->hOwner, pnArgs[1], pnArgs[0], ptCalc->nLevel);
}

// In the numbering of the compiled code (MISSILEFORMULAFUNC).
constexpr SFORMULAFUNCTION sgcMissileFunctions[NUM_MISSFUNCS] = {
    {&sFormulaMin, 2}, {&sFormulaMax, 2}, {&sFormulaRand, 2}, {&sFormulaSkill, 2}, {&sFormulaMiss, 2},
};

// b := the band sum of the level plus the base column; plus the percent of
// the percent formula; shifted by the row's HitShift.
int32_t sDamageByLevel(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel,
                       int32_t SMISSILESTATS::*pnBase,
                       const int32_t (SMISSILESTATS::*panBands)[MISSILE_LEVEL_BANDS],
                       int32_t SMISSILESTATS::*pnPercentCalc)
{
    // From here on class and level are the resolved ones, and the percent formula below receives
    // the same values.
    if (!sApplyDefaults(hMissile, &nMissile, &nLevel, true))
    {
        return 0;
    }
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nMissile);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // With base plus bands at 12, a percent formula giving 50 and a HitShift of 8, the damage goes
    // 12, 18, then 18 * 256 = 4608.
    int32_t nDamage =
        sWrap(static_cast<int64_t>(SkillsSumLevelBands(nLevel, ptRow->*panBands)) + ptRow->*pnBase);
    // -1 marks a row without a percent formula.
    if (ptRow->*pnPercentCalc != -1)
    {
        // At the depth limit this answers 0, which leaves the damage without its percent and does
        // not fail the call.
        const int32_t nPercent = MissileEvalCalc(hMissile, hOwner, ptRow->*pnPercentCalc, nMissile, nLevel);
        if (nPercent != 0)
        {
            nDamage = MissileAddPercent(nDamage, nPercent);
        }
    }
    // A shift past the word's width would be undefined; the table may hold any byte.
    const int32_t nShift = std::min<int32_t>(ptRow->nHitShift, MAX_HIT_SHIFT);
    // Shifted as unsigned, so bits moved past the top are dropped and a negative value is no
    // special case.
    return static_cast<int32_t>(static_cast<uint32_t>(nDamage) << nShift);
}

// p + (level - 1) x q, and the diminishing curve of the same pair.
int32_t sLinear(int32_t nLevel, int32_t nFirst, int32_t nPerLevel)
{
    // Level 5 with the pair 10 and 3 gives 10 + 4 * 3 = 22; level 1 gives the first number alone.
    return sWrap(nFirst + (static_cast<int64_t>(nLevel) - 1) * nPerLevel);
}

int32_t sPairValue(int32_t nCode, int32_t nLevel, int32_t nFirst, int32_t nSecond)
{
    // The pair codes begin at the odd number 29, so in each two codes the odd one is linear and
    // the even one diminishing.
    return nCode % 2 != 0 ? sLinear(nLevel, nFirst, nSecond) : SkillsCalcDiminishing(nLevel, nFirst, nSecond);
}

// ---------------------------------------------------------------------------
// The damage record
// ---------------------------------------------------------------------------

// Where a damage source's values stand before they go into the record.
struct SMISSILESOURCE
{
    // Minimum and maximum go into the record unchanged before a share is added, so they must
    // already be in the record's 1/256 points.
    int32_t nMin;
    int32_t nMax;
    // Element type; it selects the record words that receive the three values below.
    int32_t nType;
    int32_t nElemMin;
    int32_t nElemMax;
    int32_t nElemLength;
    // Shares in 1/128, where 0 means none. The missile share counts only when the weapon share is
    // 0.
    int32_t nWeaponShare;
    int32_t nMissileShare;
};

// Chooses the owner stat whose percent raises the elemental damage of a type. Cold and freeze
// share one stat; -1 tells the caller that the type has none, which it treats as 0 percent.
int32_t sMasteryStat(int32_t nType)
{
    switch (nType)
    {
    case ELEMTYPE_FIRE:
        return STAT_FIRE_MASTERY_PERCENT;
    case ELEMTYPE_LIGHTNING:
        return STAT_LIGHTNING_MASTERY_PERCENT;
    case ELEMTYPE_COLD:
    case ELEMTYPE_FREEZE:
        return STAT_COLD_MASTERY_PERCENT;
    case ELEMTYPE_POISON:
        return STAT_POISON_MASTERY_PERCENT;
    default:
        return -1;
    }
}

// The skill's or the missile class's damage; false when the skill is unknown.
bool sDamageSource(HUNIT hOwner, HUNIT hMissile, const SMISSILESTATS& tRow, int32_t nLevel,
                   SMISSILESOURCE* ptOut)
{
    const bool bMissileSkill = (tRow.dwFlags & MISSILEFLAG_MISSILESKILL) != 0;
    // A row that names a skill, or is flagged to take one from the missile, uses skill damage; the
    // class columns are read only otherwise.
    if (tRow.nSkill > 0 || bMissileSkill)
    {
        int32_t nSkill = tRow.nSkill;
        // The skill stored on the missile wins over the row's: with 12 in the row and 40 on the
        // missile, 40 is used. A stored 0 keeps the row's skill.
        if (bMissileSkill && MissileGetSkill(hMissile) > 0)
        {
            nSkill = MissileGetSkill(hMissile);
        }
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        if (ptSkill == nullptr)
        {
            // The caller stops on this and leaves the record zeroed.
            return false;
        }
        // The weapon share goes in below, so the skill's own damage is taken without it.
        *ptOut = SMISSILESOURCE{SkillsGetMinDamage(hOwner, nSkill, nLevel, 0),
                                SkillsGetMaxDamage(hOwner, nSkill, nLevel, 0),
                                ptSkill->nEType,
                                SkillsGetElemMinDamage(hOwner, nSkill, nLevel, 1),
                                SkillsGetElemMaxDamage(hOwner, nSkill, nLevel, 1),
                                SkillsGetElemLength(hOwner, nSkill, nLevel, 1),
                                tRow.nSrcDamage == SOURCE_DAMAGE_NONE ? 0 : ptSkill->nSrcDam,
                                0};
        return true;
    }
    const int32_t nClass = hMissile->nClass;
    *ptOut = SMISSILESOURCE{MissileGetMinDamage(hMissile, hOwner, nClass, nLevel),
                            MissileGetMaxDamage(hMissile, hOwner, nClass, nLevel),
                            tRow.nEType,
                            MissileGetElemMinDamage(hMissile, hOwner, nClass, nLevel),
                            MissileGetElemMaxDamage(hMissile, hOwner, nClass, nLevel),
                            MissileGetElemLength(nullptr, nClass, nLevel),
                            tRow.nSrcDamage,
                            tRow.nSrcMissDmg};
    // Reached only for class damage, as the skill branch has returned by now. Mastery raises the
    // elemental minimum and maximum but not the length.
    if ((tRow.dwFlags & MISSILEFLAG_APPLYMASTERY) != 0)
    {
        const int32_t nMasteryStat = sMasteryStat(ptOut->nType);
        const int32_t nMastery = nMasteryStat >= 0 ? sStat(hOwner, nMasteryStat) : 0;
        ptOut->nElemMin = MissileAddPercent(ptOut->nElemMin, nMastery);
        ptOut->nElemMax = MissileAddPercent(ptOut->nElemMax, nMastery);
    }
    return true;
}

// A draw below 100 that succeeds against the chance.
bool sRoll(HUNIT hUnit, int32_t nChance)
{
    // The draw lies in 0 to 99, so a chance of 0 cannot succeed and 100 cannot fail. The seed
    // advances in either case.
    return static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, 100)) < nChance;
}

// The special-hit roll of the damage unit: its critical strike, else its
// deadly strike, else the weapon's item-type bonus.
bool sSpecialHitRoll(HUNIT hUnit, HUNIT hWeapon)
{
    // Up to three draws are made in a fixed order. Reordering them or skipping one changes later
    // results from the same seed.
    if (sRoll(hUnit, sStat(hUnit, STAT_CRITICAL_STRIKE_CHANCE)))
    {
        return true;
    }
    // A nonzero deadly strike settles the matter alone: when its roll fails, the item-type bonus
    // is not tried.
    if (const int32_t nDeadly = sStat(hUnit, STAT_DEADLY_STRIKE_CHANCE); nDeadly != 0)
    {
        return sRoll(hUnit, nDeadly);
    }
    return hWeapon != nullptr &&
           sRoll(hUnit, SkillsGetItemTypeBonus(hUnit, hWeapon, nullptr, ITEMTYPE_BONUS_SPECIAL_HIT));
}

// The bonuses a damage unit adds: percent (d, e), words 27 to 29.
void sAddUnitBonuses(SMISSILEDAMAGE* ptDamage, HUNIT hUnit, int32_t* pnMinPercent, int32_t* pnMaxPercent)
{
    std::array<SSTATVALUE, 5> atValues = {{{STAT_MAX_DAMAGE_PERCENT, 0},
                                           {STAT_MIN_DAMAGE_PERCENT, 0},
                                           {STAT_TARGET_DEFENSE_CHANGE, 0},
                                           {STAT_DEMON_DAMAGE_PERCENT, 0},
                                           {STAT_UNDEAD_DAMAGE_PERCENT, 0}}};
    // For a null unit the prepared zeros stay, so both percents become 0 and the words keep their
    // values.
    if (hUnit != nullptr)
    {
        StatsGetUnitStats(hUnit, atValues.data(), static_cast<int32_t>(atValues.size()));
    }
    *pnMaxPercent = atValues[0].nValue;
    *pnMinPercent = atValues[1].nValue;
    // These words are added to, not set, so the blunt bonus that sWeaponShare put into MDW_STAT122
    // before this call is kept.
    ptDamage->nWords[MDW_STAT120] += atValues[2].nValue;
    ptDamage->nWords[MDW_STAT121] += atValues[3].nValue;
    ptDamage->nWords[MDW_STAT122] += atValues[4].nValue;
}

void sAddPierceFlags(SMISSILEDAMAGE* ptDamage, HUNIT hUnit)
{
    std::array<SSTATVALUE, 3> atValues = {
        {{STAT_PIERCE_UNDEAD, 0}, {STAT_PIERCE_DEMON, 0}, {STAT_PIERCE_OTHER, 0}}};
    if (hUnit == nullptr)
    {
        return;
    }
    StatsGetUnitStats(hUnit, atValues.data(), static_cast<int32_t>(atValues.size()));
    // Matched by position with the stats above: undead gives 0x100, demon 0x200 and other 0x400.
    // Reordering one list alone would mix up the flags.
    constexpr int32_t sgcFlags[] = {MISSILEDMG_HOLY1, MISSILEDMG_HOLY2, MISSILEDMG_HOLY4};
    for (size_t i = 0; i < atValues.size(); ++i)
    {
        if (atValues[i].nValue != 0)
        {
            // Joined to the flags already present, so the bits from the row's Holy column remain.
            ptDamage->nWords[MDW_FLAGS] |= sgcFlags[i];
        }
    }
}

// The owner's weapon share: the weapon's damage stats (or the owner's own)
// times w / 128, with the weapon's bonuses. Answers the percent bonus P.
int32_t sWeaponShare(SMISSILEDAMAGE* ptDamage, HUNIT hOwner, const SMISSILESTATS& tRow, int32_t* pnShare,
                     int32_t* pnMinPart, int32_t* pnMaxPart, int32_t* pnMinPercent, int32_t* pnMaxPercent)
{
    // Set whenever a weapon share is taken, even if no weapon is found; MissileCalcElemDamage
    // copies it into the missile data.
    ptDamage->nWords[MDW_FLAGS] |= MISSILEDMG_WEAPON;
    const HUNIT hWeapon = sOwnerWeapon(hOwner);
    // The roll needs the weapon only for its last chance and accepts null.
    if (sSpecialHitRoll(hOwner, hWeapon))
    {
        ptDamage->nWords[MDW_FLAGS] |= MISSILEDMG_SPECIAL;
    }
    int32_t nBonus = 0;
    int32_t nMinStat = STAT_MIN_DAMAGE;
    int32_t nMaxStat = STAT_MAX_DAMAGE;
    if (hWeapon != nullptr)
    {
        // The halved share goes back through the pointer, so 128 becomes 64 here and the caller
        // scales the elemental words by 64 too.
        if ((tRow.dwFlags & MISSILEFLAG_HALF2HSRC) != 0 && ITEMSIsTwoHanded(hWeapon))
        {
            *pnShare /= 2;
        }
        nBonus = SkillsGetItemTypeBonus(hOwner, hWeapon, nullptr, ITEMTYPE_BONUS_DAMAGE);
        // The item's bonus is a percentage of the attribute: a bonus of 75 with 60 strength adds
        // 45. The dexterity bonus works the same way, and both add to the item-type bonus.
        if (const int32_t nStrBonus = ITEMSGetStrengthBonus(hWeapon); nStrBonus != 0)
        {
            nBonus = sWrap(nBonus + static_cast<int64_t>(nStrBonus) * sStat(hOwner, STAT_STRENGTH) / 100);
        }
        if (const int32_t nDexBonus = ITEMSGetDexterityBonus(hWeapon); nDexBonus != 0)
        {
            nBonus = sWrap(nBonus + static_cast<int64_t>(nDexBonus) * sStat(hOwner, STAT_DEXTERITY) / 100);
        }
        // Tested before the two-handed case, so a throwable weapon reads the throw stats however
        // it is held.
        if (ITEMSIsThrowable(hWeapon))
        {
            nMinStat = STAT_THROW_MIN_DAMAGE;
            nMaxStat = STAT_THROW_MAX_DAMAGE;
        }
        else if (sHeldTwoHanded(hOwner))
        {
            nMinStat = STAT_TWOHAND_MIN_DAMAGE;
            nMaxStat = STAT_TWOHAND_MAX_DAMAGE;
        }
        if (ITEMSIsA(hWeapon, ITEMTYPE_BLUNT))
        {
            ptDamage->nWords[MDW_STAT122] += BLUNT_UNDEAD_BONUS;
        }
    }
    else if (MonsterGetSpecialClass(hOwner) != 0)
    {
        // Without a weapon, an owner with a nonzero special class gets one percent for each point
        // of dexterity.
        nBonus = sStat(hOwner, STAT_DEXTERITY);
    }
    // The stats are whole points and are raised to 1/256 points in 64 bits. A stat of 10 becomes
    // 2560, and a share of 64 leaves 2560 * 64 / 128 = 1280, which is 5 points.
    const int64_t nLow = static_cast<int64_t>(sStat(hOwner, nMinStat)) << DAMAGE_FRACTION;
    const int64_t nHigh = static_cast<int64_t>(sStat(hOwner, nMaxStat)) << DAMAGE_FRACTION;
    sAddUnitBonuses(ptDamage, hOwner, pnMinPercent, pnMaxPercent);
    sAddPierceFlags(ptDamage, hOwner);
    *pnMinPart = sWrap(nLow * *pnShare / SHARE_WHOLE);
    *pnMaxPart = sWrap(nHigh * *pnShare / SHARE_WHOLE);
    // The percent is only returned, not applied to the two parts; it ends up in MDW_PERCENT.
    return sWrap(static_cast<int64_t>(nBonus) + sStat(hOwner, STAT_DAMAGE_PERCENT));
}

// The source's missile share: its damage stats times m / 128.
int32_t sMissileShare(SMISSILEDAMAGE* ptDamage, HUNIT hSource, int32_t nShare, int32_t* pnMinPart,
                      int32_t* pnMaxPart, int32_t* pnMinPercent, int32_t* pnMaxPercent)
{
    // Rolled from the source's seed. With no weapon passed, only critical and deadly strike can
    // succeed.
    if (sSpecialHitRoll(hSource, nullptr))
    {
        ptDamage->nWords[MDW_FLAGS] |= MISSILEDMG_SPECIAL;
    }
    *pnMinPart = sWrap(static_cast<int64_t>(nShare) * sStat(hSource, STAT_MIN_DAMAGE) / SHARE_WHOLE);
    *pnMaxPart = sWrap(static_cast<int64_t>(nShare) * sStat(hSource, STAT_MAX_DAMAGE) / SHARE_WHOLE);
    // The parts above were not shifted as in sWeaponShare: damage that MissileCalcElemDamage has
    // written onto a missile is already in the record's units.
    sAddUnitBonuses(ptDamage, hSource, pnMinPercent, pnMaxPercent);
    return sStat(hSource, STAT_DAMAGE_PERCENT);
}

// Minimum, maximum and length words of each elemental type (-1: none).
struct SELEMWORDS
{
    int32_t nMin;
    int32_t nMax;
    int32_t nLength;
};

// Tells where a type's own damage goes in the record. Cold and freeze share the same words, stun
// has a length only, and an unlisted type yields -1 throughout, so sSetWord stores nothing for it.
SELEMWORDS sElemWords(int32_t nType)
{
    switch (nType)
    {
    case ELEMTYPE_FIRE:
        return {MDW_FIRE_MIN, MDW_FIRE_MAX, MDW_FIRE_LEN};
    case ELEMTYPE_LIGHTNING:
        return {MDW_TYPE2_MIN, MDW_TYPE2_MAX, -1};
    case ELEMTYPE_MAGIC:
        return {MDW_TYPE3_MIN, MDW_TYPE3_MAX, -1};
    case ELEMTYPE_COLD:
    case ELEMTYPE_FREEZE:
        return {MDW_TYPE4_MIN, MDW_TYPE4_MAX, MDW_TYPE4_LEN};
    case ELEMTYPE_POISON:
        return {MDW_TYPE5_MIN, MDW_TYPE5_MAX, MDW_TYPE5_LEN};
    case ELEMTYPE_LIFE_DRAIN:
        return {MDW_TYPE6_MIN, MDW_TYPE6_MAX, -1};
    case ELEMTYPE_MANA_DRAIN:
        return {MDW_TYPE7_MIN, MDW_TYPE7_MAX, -1};
    case ELEMTYPE_STAMINA_DRAIN:
        return {MDW_TYPE8_MIN, MDW_TYPE8_MAX, -1};
    case ELEMTYPE_STUN:
        return {-1, -1, MDW_TYPE9_LEN};
    case ELEMTYPE_BURNING:
        return {MDW_TYPE11_MIN, MDW_TYPE11_MAX, MDW_TYPE11_LEN};
    default:
        return {-1, -1, -1};
    }
}

void sSetWord(SMISSILEDAMAGE* ptDamage, int32_t nWord, int32_t nValue)
{
    // -1 stands for a word the type lacks; writing it would land in front of the array.
    if (nWord >= 0)
    {
        ptDamage->nWords[nWord] = nValue;
    }
}

// A unit's elemental stats added to the record, the damage ones shifted by k.
void sAddElementalStats(SMISSILEDAMAGE* ptDamage, HUNIT hUnit, int32_t nShift)
{
    // Read in one go, in rising order: 48 to 62, the poison override, the
    // burning stats and the poison length divisor.
    constexpr int32_t sgcFirstRun = STAT_FIRE_MIN_DAMAGE;
    // Both ends count, so stats 48 to 62 give 15 entries; the five single stats follow at indexes
    // 15 to 19.
    constexpr int32_t sgcRunLength = STAT_MANA_DRAIN_MIN - STAT_FIRE_MIN_DAMAGE + 1;
    constexpr int32_t sgcOverride = sgcRunLength;
    constexpr int32_t sgcBurningLength = sgcRunLength + 1;
    constexpr int32_t sgcBurningMin = sgcRunLength + 2;
    constexpr int32_t sgcBurningMax = sgcRunLength + 3;
    constexpr int32_t sgcDivisor = sgcRunLength + 4;
    std::array<SSTATVALUE, sgcRunLength + 5> atValues{};
    for (int32_t i = 0; i < sgcRunLength; ++i)
    {
        // Consecutive stat numbers make the index equal to the stat minus the first one, which
        // sValue relies on.
        atValues[static_cast<size_t>(i)].nStat = sgcFirstRun + i;
    }
    atValues[sgcOverride].nStat = STAT_POISON_LENGTH_OVERRIDE;
    atValues[sgcDivisor].nStat = STAT_POISON_LENGTH_DIVISOR;
    atValues[sgcBurningMin].nStat = STAT_BURNING_MIN_DAMAGE;
    atValues[sgcBurningMax].nStat = STAT_BURNING_MAX_DAMAGE;
    atValues[sgcBurningLength].nStat = STAT_BURNING_LENGTH;
    if (hUnit != nullptr)
    {
        StatsGetUnitStats(hUnit, atValues.data(), static_cast<int32_t>(atValues.size()));
    }
    // Valid for stats of the first run only; the five others must be read through their index
    // constants.
    const auto sValue = [&](int32_t nStat)
    { return atValues[static_cast<size_t>(nStat - sgcFirstRun)].nValue; };
    // The owner's stats are shifted by 8 and a source's by 0. The unsigned type drops bits moved
    // past the top.
    const auto sShifted = [&](int32_t nStat)
    { return static_cast<int32_t>(static_cast<uint32_t>(sValue(nStat)) << nShift); };

    int32_t* pnWords = ptDamage->nWords;
    pnWords[MDW_FIRE_MIN] += sShifted(STAT_FIRE_MIN_DAMAGE);
    pnWords[MDW_FIRE_MAX] += sShifted(STAT_FIRE_MAX_DAMAGE);
    // Works because words 6 to 11 and stats 50 to 55 list the same values in the same order: word
    // 6 takes stat 50 and word 11 takes stat 55. Changing either numbering breaks the pairing.
    for (int32_t nWord = MDW_TYPE2_MIN; nWord <= MDW_TYPE4_MAX; ++nWord)
    {
        pnWords[nWord] += sShifted(STAT_LIGHTNING_MIN_DAMAGE + nWord - MDW_TYPE2_MIN);
    }
    // Lengths, poison, drain and burning values are added unshifted, even for an owner's stats.
    pnWords[MDW_TYPE4_LEN] += sValue(STAT_COLD_LENGTH);
    pnWords[MDW_TYPE5_MIN] += sValue(STAT_POISON_MIN_DAMAGE);
    pnWords[MDW_TYPE5_MAX] += sValue(STAT_POISON_MAX_DAMAGE);
    // A positive override takes the place of the unit's poison length and also keeps its divisor
    // out: with an override of 100 and a length of 75, 100 is added and the divisor word stays as
    // it is.
    if (const int32_t nOverride = atValues[sgcOverride].nValue; nOverride > 0)
    {
        pnWords[MDW_TYPE5_LEN] += nOverride;
    }
    else
    {
        pnWords[MDW_TYPE5_LEN] += sValue(STAT_POISON_LENGTH);
        pnWords[MDW_TYPE5_DIVISOR] += atValues[sgcDivisor].nValue;
    }
    // For both drains only the minimum word receives a stat; sgcScaledWords likewise lists only
    // their minimum.
    pnWords[MDW_TYPE6_MIN] += sValue(STAT_LIFE_DRAIN_MIN);
    pnWords[MDW_TYPE7_MIN] += sValue(STAT_MANA_DRAIN_MIN);
    pnWords[MDW_TYPE11_MIN] += atValues[sgcBurningMin].nValue;
    pnWords[MDW_TYPE11_MAX] += atValues[sgcBurningMax].nValue;
    pnWords[MDW_TYPE11_LEN] += atValues[sgcBurningLength].nValue;
}

// The words that a share scales, n / 128 each (nothing for a whole share).
constexpr int32_t sgcScaledWords[] = {
    MDW_FIRE_MIN,  MDW_FIRE_MAX,  MDW_TYPE2_MIN,  MDW_TYPE2_MAX,  MDW_TYPE3_MIN, MDW_TYPE3_MAX,
    MDW_TYPE4_MIN, MDW_TYPE4_MAX, MDW_TYPE4_LEN,  MDW_TYPE5_MIN,  MDW_TYPE5_MAX, MDW_TYPE5_DIVISOR,
    MDW_TYPE6_MIN, MDW_TYPE7_MIN, MDW_TYPE11_MIN, MDW_TYPE11_MAX, MDW_TYPE11_LEN};

void sScaleElemental(SMISSILEDAMAGE* ptDamage, int32_t nShare)
{
    // Multiplying by 128 / 128 would change nothing, so the loop is skipped.
    if (nShare == SHARE_WHOLE)
    {
        return;
    }
    for (const int32_t nWord : sgcScaledWords)
    {
        // The word already holds the base damage as well as the added stats, and both are scaled:
        // a base of 256 plus 512 from stats at a share of 64 becomes 768 * 64 / 128 = 384.
        ptDamage->nWords[nWord] = sWrap(static_cast<int64_t>(nShare) * ptDamage->nWords[nWord] / SHARE_WHOLE);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Damage by level and calc codes
// ---------------------------------------------------------------------------

int32_t MissileAddPercent(int32_t nValue, int32_t nPercent)
{
    int64_t nPart;
    // A value above 1048576 is divided first and loses its remainder: 2000050 plus 10 percent adds
    // 20000 * 10 and gives 2200050.
    if (nValue > 0x100000)
    {
        nPart = static_cast<int64_t>(nValue / 100) * nPercent;
    }
    else if (nPercent > 0x10000)
    {
        // A large percent is divided first instead: 200 with 70000 percent adds 200 * 700 and
        // gives 140200.
        nPart = static_cast<int64_t>(nValue) * (nPercent / 100);
    }
    else
    {
        // Smaller numbers are multiplied first, which keeps precision: 150 plus 33 percent adds 49
        // and gives 199.
        nPart = static_cast<int64_t>(nValue) * nPercent / 100;
    }
    // Stops at the limits of the type rather than wrapping as sWrap does.
    return static_cast<int32_t>(std::clamp<int64_t>(nValue + nPart, INT32_MIN, INT32_MAX));
}

int32_t MissileGetMinDamage(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel)
{
    // Minimum and maximum use the same percent formula but evaluate it in separate calls, so a
    // formula that draws random numbers may give each a different percent.
    return sDamageByLevel(hMissile, hOwner, nMissile, nLevel, &SMISSILESTATS::nMinDamage,
                          &SMISSILESTATS::nMinLevDam, &SMISSILESTATS::nDmgSymPerCalc);
}

int32_t MissileGetMaxDamage(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel)
{
    return sDamageByLevel(hMissile, hOwner, nMissile, nLevel, &SMISSILESTATS::nMaxDamage,
                          &SMISSILESTATS::nMaxLevDam, &SMISSILESTATS::nDmgSymPerCalc);
}

int32_t MissileGetElemMinDamage(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel)
{
    // The elemental pair has a percent formula of its own, separate from the one for plain damage.
    return sDamageByLevel(hMissile, hOwner, nMissile, nLevel, &SMISSILESTATS::nEMin, &SMISSILESTATS::nMinELev,
                          &SMISSILESTATS::nEDmgSymPerCalc);
}

int32_t MissileGetElemMaxDamage(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel)
{
    return sDamageByLevel(hMissile, hOwner, nMissile, nLevel, &SMISSILESTATS::nEMax, &SMISSILESTATS::nMaxELev,
                          &SMISSILESTATS::nEDmgSymPerCalc);
}

int32_t MissileGetElemLength(HUNIT /*hIgnored*/, int32_t nMissile, int32_t nLevel)
{
    // The defaults are not applied here: a negative class goes straight to the lookup, and no
    // level is taken from a missile.
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nMissile);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // Without a positive level only the base length counts, with no band sum.
    if (nLevel <= 0)
    {
        return ptRow->nELen;
    }
    return sWrap(static_cast<int64_t>(ptRow->nELen) + SkillsSumLengthBands(nLevel, ptRow->nELevLen));
}

int32_t MissileGetElemType(int32_t nMissile)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nMissile);
    return ptRow != nullptr ? ptRow->nEType : 0;
}

int32_t MissileGetCalcParam(HUNIT hMissile, HUNIT hOwner, int32_t nCode, int32_t nMissile, int32_t nLevel)
{
    if (hMissile != nullptr && hMissile->eType != UNIT_MISSILE)
    {
        return 0;
    }
    // Class and level are used as given. The damage codes below still replace a level of 0 or less
    // by the missile's, while code 18 returns the level unchanged.
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nMissile);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const SMISSILESTATS& tRow = *ptRow;
    // Only the low byte selects, so 274 reads the same value as 18.
    const int32_t nIndex = static_cast<int32_t>(static_cast<uint32_t>(nCode) & 0xFF);
    // The parameter columns in code order, then the pairs of codes 29 to 42.
    const int32_t* const apnColumns[] = {tRow.nParam, tRow.nCltParam, tRow.nSHitPar, tRow.nCHitPar,
                                         tRow.nDParam};
    // These lengths add up to 18 and so cover codes 0 to 17; they must match the column lengths,
    // as the array read below has no other bound.
    constexpr int32_t sgcColumnCounts[] = {5, 5, 3, 3, 2};
    int32_t nFirst = 0;
    for (size_t nGroup = 0; nGroup < std::size(apnColumns); ++nGroup)
    {
        // Code 11 passes the first two groups, which end at 5 and 10, and lands in the third as
        // nSHitPar[1].
        if (nIndex < nFirst + sgcColumnCounts[nGroup])
        {
            return apnColumns[nGroup][nIndex - nFirst];
        }
        nFirst += sgcColumnCounts[nGroup];
    }
    // Seven pairs with two codes each give codes 29 to 42. Pairs start at even indexes, so the
    // last value of an odd-length column belongs to none.
    const int32_t* const apnPairs[] = {&tRow.nParam[0],    &tRow.nParam[2],   &tRow.nCltParam[0],
                                       &tRow.nCltParam[2], &tRow.nSHitPar[0], &tRow.nCHitPar[0],
                                       &tRow.nDParam[0]};
    constexpr int32_t sgcFirstPairCode = 29;
    if (nIndex >= sgcFirstPairCode &&
        nIndex < sgcFirstPairCode + 2 * static_cast<int32_t>(std::size(apnPairs)))
    {
        // Code 32 gives (32 - 29) / 2 = 1, the pair nParam[2] and nParam[3]; being even, it takes
        // the diminishing curve.
        const int32_t* pnPair = apnPairs[(nIndex - sgcFirstPairCode) / 2];
        return sPairValue(nIndex, nLevel, pnPair[0], pnPair[1]);
    }
    switch (nIndex)
    {
    case 18:
        return nLevel;
    case 19:
        // Codes 19, 20, 24 and 25 give whole points, so 4608 reads as 18; codes 22, 23, 26 and 27
        // give the same damage unshifted.
        return MissileGetElemMinDamage(hMissile, hOwner, nMissile, nLevel) >> DAMAGE_FRACTION;
    case 20:
        return MissileGetElemMaxDamage(hMissile, hOwner, nMissile, nLevel) >> DAMAGE_FRACTION;
    case 21:
        return MissileGetElemLength(hMissile, nMissile, nLevel);
    case 22:
        return MissileGetElemMinDamage(hMissile, hOwner, nMissile, nLevel);
    case 23:
        return MissileGetElemMaxDamage(hMissile, hOwner, nMissile, nLevel);
    case 24:
        return MissileGetMinDamage(hMissile, hOwner, nMissile, nLevel) >> DAMAGE_FRACTION;
    case 25:
        return MissileGetMaxDamage(hMissile, hOwner, nMissile, nLevel) >> DAMAGE_FRACTION;
    case 26:
        return MissileGetMinDamage(hMissile, hOwner, nMissile, nLevel);
    case 27:
        return MissileGetMaxDamage(hMissile, hOwner, nMissile, nLevel);
    case 28:
        // The level counts in full, not less one as in sLinear: a range of 20 with 2 per level
        // gives 30 at level 5.
        return sWrap(tRow.nRange + static_cast<int64_t>(nLevel) * tRow.nLevRange);
    default:
        return 0;
    }
}

int32_t MissileEvalCalc(HUNIT hMissile, HUNIT hOwner, int32_t nPosition, int32_t nMissile, int32_t nLevel)
{
    // Eight evaluations may be open at once on a thread and a ninth answers 0. This exit comes
    // before the increment, so the counter stays balanced.
    if (!sApplyDefaults(hMissile, &nMissile, &nLevel, false) || sgnCalcDepth >= MAX_CALC_DEPTH)
    {
        return 0;
    }
    SMISSILECALC tCalc{hMissile, hOwner, nMissile, nLevel};
    // The increment and the decrement must stay paired; a return put between them would leave less
    // depth for later formulas on this thread.
    ++sgnCalcDepth;
    const int32_t nValue =
        DataTablesEvaluateFormula(sgtDataTables.pMissilesCode, sgtDataTables.nMissilesCodeSize, nPosition,
                                  &sFormulaParam, sgcMissileFunctions, NUM_MISSFUNCS, &tCalc);
    --sgnCalcDepth;
    return nValue;
}

// ---------------------------------------------------------------------------
// The damage record
// ---------------------------------------------------------------------------

void MissileCalcDamage(SMISSILEDAMAGE* ptDamage, HUNIT hOwner, HUNIT hSource, HUNIT hMissile, int32_t nLevel)
{
    *ptDamage = SMISSILEDAMAGE{};
    // The record was zeroed just before, so each early return hands back a record without damage.
    if (hOwner == nullptr || hMissile == nullptr || hMissile->eType != UNIT_MISSILE)
    {
        return;
    }
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(hMissile->nClass);
    SMISSILESOURCE tSource{};
    if (ptRow == nullptr || !sDamageSource(hOwner, hMissile, *ptRow, nLevel, &tSource))
    {
        return;
    }
    int32_t* pnWords = ptDamage->nWords;
    constexpr int32_t sgcHolyFlags[] = {MISSILEDMG_HOLY1, MISSILEDMG_HOLY2, MISSILEDMG_HOLY4};
    for (int nBit = 0; nBit < 3; ++nBit)
    {
        // Bits 0 to 2 of the column map to the three flags, so a Holy value of 5 sets 0x100 and
        // 0x400.
        if ((ptRow->nHoly & (1 << nBit)) != 0)
        {
            pnWords[MDW_FLAGS] |= sgcHolyFlags[nBit];
        }
    }

    int32_t nPercent = 0;
    int32_t nMinPart = 0;
    int32_t nMaxPart = 0;
    int32_t nMinPercent = 0;
    int32_t nMaxPercent = 0;
    // A copy, because sWeaponShare may halve it and the elemental part below must use the halved
    // value.
    int32_t nWeaponShare = tSource.nWeaponShare;
    // The two shares exclude each other: a source's missile share is looked at only when there is
    // no weapon share.
    if (nWeaponShare != 0)
    {
        nPercent = sWeaponShare(ptDamage, hOwner, *ptRow, &nWeaponShare, &nMinPart, &nMaxPart, &nMinPercent,
                                &nMaxPercent);
    }
    else if (tSource.nMissileShare != 0 && hSource != nullptr)
    {
        nPercent = sMissileShare(ptDamage, hSource, tSource.nMissileShare, &nMinPart, &nMaxPart, &nMinPercent,
                                 &nMaxPercent);
    }
    // Of the minimum and maximum percent only the larger counts: 40 from the share, 10 on the
    // missile and percents of 20 and 30 make 80.
    const int64_t nTotalPercent = static_cast<int64_t>(nPercent) + sStat(hMissile, STAT_DAMAGE_PERCENT) +
                                  std::max(nMinPercent, nMaxPercent);
    // A total of -120 is stored as -90. The percent is kept as its own word and not worked into
    // the minimum and maximum.
    pnWords[MDW_PERCENT] =
        static_cast<int32_t>(std::clamp<int64_t>(nTotalPercent, MISSILE_MIN_DAMAGE_PERCENT, INT32_MAX));
    pnWords[MDW_MIN] = sWrap(static_cast<int64_t>(tSource.nMin) + nMinPart);
    pnWords[MDW_MAX] = sWrap(static_cast<int64_t>(tSource.nMax) + nMaxPart);

    const SELEMWORDS tElem = sElemWords(tSource.nType);
    // These words are set, not added to, so this has to come before the elemental stats, which add
    // on top.
    sSetWord(ptDamage, tElem.nMin, tSource.nElemMin);
    sSetWord(ptDamage, tElem.nMax, tSource.nElemMax);
    sSetWord(ptDamage, tElem.nLength, tSource.nElemLength);

    // Tests the share after any halving: a share of 1 that was halved to 0 adds no elemental stats
    // and takes no other branch that uses the weapon.
    if (nWeaponShare != 0)
    {
        // Only the skill's weapon of a unit with a weapon in each hand adds its elements.
        UnitActivateSkillWeapon(hOwner, 1);
        // Comes after the weapon activation above, so that the stats read are those with only that
        // weapon active.
        sAddElementalStats(ptDamage, hOwner, DAMAGE_FRACTION);
        sScaleElemental(ptDamage, nWeaponShare);
    }
    else if (tSource.nMissileShare != 0 && hSource != nullptr)
    {
        // The source's stats go in unshifted, in line with how sMissileShare reads its damage.
        sAddElementalStats(ptDamage, hSource, 0);
        sScaleElemental(ptDamage, tSource.nMissileShare);
    }
}

void MissileCalcElemDamage(HUNIT hOwner, HUNIT hMissile, const SMISSILEDAMAGE* ptDamage, int32_t nLevel)
{
    if (hMissile == nullptr || hMissile->eType != UNIT_MISSILE || ptDamage == nullptr)
    {
        return;
    }
    const int32_t* pnWords = ptDamage->nWords;
    // Missing data only skips these flags; the stats below are written anyway. Bits are added and
    // not cleared, so an earlier call's flags stay.
    if (SMISSILEDATA* ptData = hMissile->uTypeData.ptMissileData; ptData != nullptr)
    {
        if ((pnWords[MDW_FLAGS] & MISSILEDMG_WEAPON) != 0)
        {
            ptData->dwDamageFlags |= MISSILEDAMAGE_WEAPON;
        }
        if ((pnWords[MDW_FLAGS] & MISSILEDMG_FLAG4) != 0)
        {
            ptData->dwDamageFlags |= MISSILEDAMAGE_FLAG4;
        }
    }
    // Pairs a stat with the word it comes from, for words whose stat numbers do not run in step
    // with the word numbers.
    struct SWORDSTAT
    {
        int32_t nStat;
        int32_t nWord;
    };
    static constexpr SWORDSTAT sgcWordStats[] = {
        {STAT_MIN_DAMAGE, MDW_MIN},
        {STAT_MAX_DAMAGE, MDW_MAX},
        {STAT_FIRE_MIN_DAMAGE, MDW_FIRE_MIN},
        {STAT_FIRE_MAX_DAMAGE, MDW_FIRE_MAX},
        {STAT_POISON_LENGTH_DIVISOR, MDW_TYPE5_DIVISOR},
        {STAT_BURNING_MIN_DAMAGE, MDW_TYPE11_MIN},
        {STAT_BURNING_MAX_DAMAGE, MDW_TYPE11_MAX},
        {STAT_BURNING_LENGTH, MDW_TYPE11_LEN},
        {STAT_DEMON_DAMAGE_PERCENT, MDW_STAT121},
        {STAT_UNDEAD_DAMAGE_PERCENT, MDW_STAT122},
        {STAT_TARGET_DEFENSE_CHANGE, MDW_STAT120},
        {STAT_DAMAGE_PERCENT, MDW_PERCENT},
    };
    // Written in one go (most are 0 on a stat the fresh missile lacks), in this order.
    constexpr size_t sgcRun1 = MDW_TYPE5_LEN - MDW_TYPE2_MIN + 1;
    constexpr size_t sgcRun2 = MDW_TYPE9_LEN - MDW_TYPE6_MIN + 1;
    // One level, the listed pairs and the two runs make up the exact size. A word added to the
    // list grows the array by itself, while a longer loop below needs its run constant changed
    // too.
    std::array<SSTATVALUE, 1 + std::size(sgcWordStats) + sgcRun1 + sgcRun2> atValues{};
    size_t nValues = 0;
    atValues[nValues++] = {STAT_LEVEL, nLevel};
    for (const SWORDSTAT& tEntry : sgcWordStats)
    {
        atValues[nValues++] = {tEntry.nStat, pnWords[tEntry.nWord]};
    }
    // Stats 50 to 59 from words 6 to 15, and 60 to 66 from words 17 to 23.
    for (int32_t nWord = MDW_TYPE2_MIN; nWord <= MDW_TYPE5_LEN; ++nWord)
    {
        // The offset maps word 6 to stat 50 and word 15 to stat 59. The divisor in word 16
        // interrupts the numbering, so it is in the list above and a second run begins at word 17.
        atValues[nValues++] = {STAT_LIGHTNING_MIN_DAMAGE + nWord - MDW_TYPE2_MIN, pnWords[nWord]};
    }
    for (int32_t nWord = MDW_TYPE6_MIN; nWord <= MDW_TYPE9_LEN; ++nWord)
    {
        atValues[nValues++] = {STAT_LIFE_DRAIN_MIN + nWord - MDW_TYPE6_MIN, pnWords[nWord]};
    }
    StatsSetUnitStats(hMissile, atValues.data(), static_cast<int32_t>(nValues));
    constexpr struct
    {
        int32_t nFlag;
        int32_t nStat;
    } sgcFlagStats[] = {{MISSILEDMG_HOLY1, STAT_PIERCE_UNDEAD},
                        {MISSILEDMG_HOLY2, STAT_PIERCE_DEMON},
                        {MISSILEDMG_HOLY4, STAT_PIERCE_OTHER},
                        {MISSILEDMG_SPECIAL, STAT_DEADLY_STRIKE_CHANCE}};
    // A set flag is stored as a stat of 1; for a clear flag the stat is not written, so an earlier
    // value on the missile remains.
    for (const auto& tFlag : sgcFlagStats)
    {
        if ((pnWords[MDW_FLAGS] & tFlag.nFlag) != 0)
        {
            StatsSetUnitStat(hMissile, tFlag.nStat, 1, 0);
        }
    }
    // Tested this late because the damage stats need no owner; only the copy below does.
    if (hOwner == nullptr)
    {
        return;
    }
    SSTATENTRY atEntries[MAX_CARRIED_STATS];
    const int32_t nEntries =
        StatsGetUnitStatArray(hOwner, STAT_MONSTER_TYPE_DAMAGE_PERCENT, atEntries, MAX_CARRIED_STATS);
    for (int32_t nEntry = 0; nEntry < nEntries; ++nEntry)
    {
        // An owner may hold this stat several times under different keys. Passing on the low 16
        // bits of each entry's key keeps the copies apart on the missile.
        StatsSetUnitStat(hMissile, STAT_MONSTER_TYPE_DAMAGE_PERCENT, atEntries[nEntry].nValue,
                         atEntries[nEntry].nKey & 0xFFFF);
    }
}
