// The damage record's rolls: an attacker's damage from its stats and weapon,
// whether an attack connects, the target's reductions, resistances and
// absorption, and area hits.
#include "KaGame/UNIT/SUnitDmg.h"

#include "KaCommon/DATATBLS/RowIds.h"

#include <algorithm>
#include <array>
#include <limits>

#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonTypes.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/DEBUG/Debug.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmgInternal.h"
#include "KaGame/UNIT/SUnitEvent.h"

using namespace sunitdmg;

namespace
{

// Above this value (2 to the 20th) sScaleOf divides before it multiplies and gives up the
// remainder.
constexpr int32_t sgcBigValue = 1048576;
constexpr int32_t sgcBigPercent = 65536;
constexpr int32_t sgcFullScale = 128;
// Floor of the summed damage percentage in SUnitDmgRollWeaponDamage: at -90 a bound of 1000 still
// keeps 100. The separate minimum and maximum percentages are added after this floor and can go
// below it.
constexpr int32_t sgcMinPercent = -90;
// Size of the stack buffer in sMonTypeBonus and also the limit handed to StatsGetUnitStatArray;
// the two must stay the same number, or the call could write past the buffer.
constexpr int32_t sgcMaxArrayEntries = 128;
constexpr int32_t sgcMaxWeaponBlockEntries = 32;
// The multipliers here are percentages for SUnitDmgPercent: 17 turns 1000 into 170, 200 doubles a
// part and 400 makes it four times as large.
constexpr int32_t sgcMultiplierPlayerTarget = 17;
constexpr int32_t sgcMultiplierSpecialPair = 25;
constexpr int32_t sgcArchfiendOnSpecialPet = 200;
constexpr int32_t sgcArchfiendOnPet = 400;
constexpr int32_t sgcResistBase = 75;
constexpr int32_t sgcResistCeiling = 85;
// The lowest resistance a row may use; at -100 the damage is doubled, since 100 - (-100) is 200
// percent.
constexpr int32_t sgcResistFloor = -100;
constexpr int32_t sgcClassicPenaltyNightmare = 20;
constexpr int32_t sgcClassicPenaltyHell = 50;
// Used as the duration of the STATE_FESTERING request that a successful roll in
// SUnitDmgGetHitChance sends.
constexpr int32_t sgcBlindFrames = 120000;
// Shortest cold, poison, burning or freeze length left after a conversion, so that converted
// damage does not arrive with a length of zero.
constexpr int32_t sgcConvertMinLength = 50;
constexpr int32_t sgcWeaponClassBlocker = 13;
constexpr int32_t sgcBodyLocRightArm = 4;
constexpr int32_t sgcBodyLocLeftArm = 5;
// Taken by SUnitDmgIterateArea when the caller passes 0 as the find flags, so 0 cannot be used to
// ask for an empty filter.
constexpr uint32_t sgcDefaultFindFlags = 1411;
constexpr uint32_t sgcAreaLineMask = 0x0805;

// Which flat reduction a damage part takes.
enum class Reduction : uint8_t
{
    // Used by the length rows, poison and the drains, which lose nothing to either flat reduction.
    None,
    Damage,
    Magic,
};

// One damage part as the resistances treat it.
struct SDAMAGETYPE
{
    // A pointer to member, so that one routine can read and write whichever part of the record the
    // row names.
    int32_t SDAMAGE::*pnPart;
    // The stat columns hold sgcNone where the part has no such stat; each must be tested against
    // it before it is used to read a stat.
    int16_t nResist;
    int16_t nMaxResist;
    int16_t nPierce;
    int16_t nAbsorbPercent;
    int16_t nAbsorb;
    Reduction eReduction;
    // Rows with this set are skipped unless the attacker is a plain monster; for other attackers
    // the drain values pass through the resistances unchanged.
    bool bMonsterAttackersOnly;
    // Says whether sUnitMultiplier's percentage applies. The length rows leave it off, so a 17
    // percent rule shrinks the cold damage but not the time the cold lasts.
    bool bMultiplied;
    const char* szLabel;
};

constexpr int16_t sgcNone = -1;

// The damage parts in the order the resistances take them.
constexpr std::array<SDAMAGETYPE, 12> sgcDamageTypeTable = {{
    {&SDAMAGE::nPhysical, STAT_DAMAGE_RESIST_PERCENT, sgcNone, sgcNone, sgcNone, sgcNone, Reduction::Damage,
     false, true, "Dam"},
    {&SDAMAGE::nFire, STAT_FIRE_RESIST, STAT_FIRE_MAX_RESIST, STAT_FIRE_PIERCE, STAT_FIRE_ABSORB_PERCENT,
     STAT_FIRE_ABSORB, Reduction::Magic, false, true, "Fire"},
    {&SDAMAGE::nLightning, STAT_LIGHTNING_RESIST, STAT_LIGHTNING_MAX_RESIST, STAT_LIGHTNING_PIERCE,
     STAT_LIGHTNING_ABSORB_PERCENT, STAT_LIGHTNING_ABSORB, Reduction::Magic, false, true, "Ligt"},
    {&SDAMAGE::nCold, STAT_COLD_RESIST, STAT_COLD_MAX_RESIST, STAT_COLD_PIERCE, STAT_COLD_ABSORB_PERCENT,
     STAT_COLD_ABSORB, Reduction::Magic, false, true, "Cold"},
    {&SDAMAGE::nMagic, STAT_MAGIC_RESIST, STAT_MAGIC_MAX_RESIST, sgcNone, STAT_MAGIC_ABSORB_PERCENT,
     STAT_MAGIC_ABSORB, Reduction::Magic, false, true, "Magc"},
    {&SDAMAGE::nColdLength, STAT_COLD_RESIST, STAT_COLD_MAX_RESIST, STAT_COLD_PIERCE, sgcNone, sgcNone,
     Reduction::None, false, false, "CLen"},
    {&SDAMAGE::nFreezeLength, STAT_COLD_RESIST, STAT_COLD_MAX_RESIST, STAT_COLD_PIERCE, sgcNone, sgcNone,
     Reduction::None, false, false, "FLen"},
    {&SDAMAGE::nPoisonLength, STAT_AILMENT_LENGTH_REDUCTION, sgcNone, STAT_POISON_PIERCE, sgcNone, sgcNone,
     Reduction::None, false, false, "PLen"},
    {&SDAMAGE::nPoison, STAT_POISON_RESIST, STAT_POISON_MAX_RESIST, STAT_POISON_PIERCE, sgcNone, sgcNone,
     Reduction::None, false, true, "Pois"},
    {&SDAMAGE::nLifeDrain, sgcNone, sgcNone, sgcNone, sgcNone, sgcNone, Reduction::None, true, true, "Life"},
    {&SDAMAGE::nManaDrain, sgcNone, sgcNone, sgcNone, sgcNone, sgcNone, Reduction::None, true, true, "Mana"},
    {&SDAMAGE::nStaminaDrain, sgcNone, sgcNone, sgcNone, sgcNone, sgcNone, Reduction::None, true, true,
     "Stam"},
}};

// One element the attacker's stats add: its bounds, its percent and its part.
struct SELEMENTROLL
{
    int32_t nMinStat;
    int32_t nMaxStat;
    // One percentage raises both bounds of the roll, so it widens the spread as well as moving it.
    int32_t nPercentStat;
    int32_t SDAMAGE::*pnPart;
};

// Each row with a positive maximum may draw from the attacker's seed, so changing the row order
// changes the results a given seed produces. Poison is missing because it is rolled by
// sRollPerFrame, without the shift to 256ths.
constexpr std::array<SELEMENTROLL, 4> sgcElementRolls = {{
    {STAT_FIRE_MIN_DAMAGE, STAT_FIRE_MAX_DAMAGE, STAT_FIRE_MASTERY_PERCENT, &SDAMAGE::nFire},
    {STAT_LIGHTNING_MIN_DAMAGE, STAT_LIGHTNING_MAX_DAMAGE, STAT_LIGHTNING_MASTERY_PERCENT,
     &SDAMAGE::nLightning},
    {STAT_COLD_MIN_DAMAGE, STAT_COLD_MAX_DAMAGE, STAT_COLD_MASTERY_PERCENT, &SDAMAGE::nCold},
    {STAT_MAGIC_MIN_DAMAGE, STAT_MAGIC_MAX_DAMAGE, STAT_MAGIC_MASTERY_PERCENT, &SDAMAGE::nMagic},
}};

// A monster's drains: bounds, the flag that stops it and its part.
struct SDRAINROLL
{
    // The lower bound for plain monsters. For players and special units sRollDrains reads the same
    // stat as the complete amount and rolls nothing.
    int32_t nMinStat;
    int32_t nMaxStat;
    uint32_t dwSkipFlag;
    int32_t SDAMAGE::*pnPart;
};

// sRollDrains also reaches rows 0 and 1 by index for life and mana, so those two must keep their
// places.
constexpr std::array<SDRAINROLL, 3> sgcDrainRolls = {{
    {STAT_LIFE_DRAIN_MIN, STAT_LIFE_DRAIN_MAX, DAMAGEFLAG_NOLIFEDRAIN, &SDAMAGE::nLifeDrain},
    {STAT_MANA_DRAIN_MIN, STAT_MANA_DRAIN_MAX, DAMAGEFLAG_NOMANADRAIN, &SDAMAGE::nManaDrain},
    {STAT_STAMINA_DRAIN_MIN, STAT_STAMINA_DRAIN_MAX, DAMAGEFLAG_NOSTAMINADRAIN, &SDAMAGE::nStaminaDrain},
}};

// Brings a 64-bit result back to 32 bits by holding it at the limit. Without it a very large hit
// could wrap round to a negative number.
int32_t sSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// v x p / divisor by the overflow-safe rule of every percentage and scale.
int32_t sScaleOf(int32_t nValue, int32_t nFactor, int32_t nDivisor, int32_t nThreshold)
{
    // Large values are divided first, which drops the remainder: 2000050 at 50 percent gives 20000
    // x 50 = 1000000, not 1000025. Large negative values do not come this way and keep full
    // precision.
    if (nValue > sgcBigValue)
    {
        return sSaturate(static_cast<int64_t>(nValue / nDivisor) * nFactor);
    }
    // A very large factor is divided first instead: 1000 at 70050 percent is 1000 x 700 = 700000,
    // where the exact answer would be 700500.
    if (nFactor > sgcBigPercent && nFactor >= nThreshold)
    {
        return sSaturate(static_cast<int64_t>(nValue) * (nFactor / nDivisor));
    }
    // The ordinary case multiplies in 64 bits and divides last, so that only the final fraction is
    // lost: 255 at 50 percent is 12750 / 100 = 127.
    return sSaturate(static_cast<int64_t>(nValue) * nFactor / nDivisor);
}

// Multiplying by bScale / 128, truncated toward zero.
int32_t sApplyScale(int32_t nValue, int32_t bScale)
{
    // 128 stands for the whole value, so a scale of 64 turns 300 into 150 and a scale of 192 turns
    // it into 450.
    return sSaturate(static_cast<int64_t>(nValue) * bScale / sgcFullScale);
}

int32_t sNotNegative(int32_t nValue)
{
    return nValue < 0 ? 0 : nValue;
}

// The value raised by its percentage: v + PCT(v, p).
int32_t sRaise(int32_t nValue, int32_t nPercent)
{
    // 1000 raised by 50 is 1500 and by -100 is 0. Percentages under -100 give a negative result,
    // which callers cut off with sNotNegative where it matters.
    return sSaturate(static_cast<int64_t>(nValue) + SUnitDmgPercent(nValue, nPercent));
}

// nBase + min plus a draw below (max - min) when max is above min.
int32_t sRollBetween(HUNIT hUnit, int32_t nBase, int32_t nMin, int32_t nMax)
{
    int64_t nValue = static_cast<int64_t>(nBase) + nMin;
    // Bounds that are equal or reversed give nBase + nMin without a draw, so the seed does not
    // advance. With 256 and 512 and no base the result runs from 256 to 511; the maximum itself is
    // not reached.
    if (nMax > nMin)
    {
        nValue += SeedRandomRange(&hUnit->tSeed, sSaturate(static_cast<int64_t>(nMax) - nMin));
    }
    return sSaturate(nValue);
}

// Reads the game from the unit, so hUnit must not be null. The answer depends on the weapon
// currently switched in, and callers must expect null when there is none.
HUNIT sActiveWeapon(HUNIT hUnit)
{
    return PlayerGetActiveWeapon(hUnit->ptGame, hUnit);
}

// TRUE when monster type nType counts among the kinds of nTargetType.
BOOL sUnitDmgMonTypeIsA(int32_t nType, int32_t nTargetType)
{
    // Zero or less stands for no monster type and matches nothing, not even another zero.
    if (nType <= 0 || nTargetType <= 0)
    {
        return 0;
    }
    // The arguments change places here: the target's own type goes first, the kind asked about
    // second.
    return DataTablesMonTypeIsA(nTargetType, nType) != 0;
}

// Answers 0 both for a unit that is not a monster and for a class without a table row;
// sMonTypeBonus takes that as no bonus.
int32_t sTargetMonType(HUNIT hTarget)
{
    if (!IsMonster(hTarget))
    {
        return 0;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hTarget));
    return ptRow != nullptr ? ptRow->nMonType : 0;
}

// The sum of the attacker's array stat entries whose monster type the
// target belongs to.
int32_t sMonTypeBonus(HUNIT hAttacker, HUNIT hTarget, int32_t nStat)
{
    const int32_t nTargetType = sTargetMonType(hTarget);
    if (nTargetType <= 0)
    {
        return 0;
    }
    std::array<SSTATENTRY, sgcMaxArrayEntries> tEntries{};
    const int32_t nCount = StatsGetUnitStatArray(hAttacker, nStat, tEntries.data(), sgcMaxArrayEntries);
    int32_t nBonus = 0;
    for (int32_t nEntry = 0; nEntry < nCount; ++nEntry)
    {
        // The entry's key carries the monster type and its value the bonus. Every matching entry
        // counts, so a target that belongs to two listed kinds with 20 and 30 gives 50.
        if (sUnitDmgMonTypeIsA(StatsKeyGetParam(tEntries[nEntry].nKey), nTargetType))
        {
            nBonus += tEntries[nEntry].nValue;
        }
    }
    return nBonus;
}

bool sIsBoss(HUNIT hUnit)
{
    return IsMonster(hUnit) && MonsterIsBoss(nullptr, hUnit) != 0;
}

// The first unit multiplier rule that applies between the two units, 0 for none.
int32_t sUnitMultiplier(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget)
{
    // Damage a unit does to itself takes no multiplier. The rules below are tried in order and the
    // first that fits wins; they are not combined.
    if (hAttacker == nullptr || hTarget == nullptr || hAttacker == hTarget)
    {
        return 0;
    }
    const bool bAttackerSpecial = IsSpecial(hAttacker);
    // This test comes first, so a player target gets the 17 percent rule from special and summoned
    // attackers too, before any of the later rules is looked at.
    if (IsPlayer(hTarget) &&
        (IsPlayer(hAttacker) || bAttackerSpecial || (hAttacker->dwFlags & UNITFLAG_SUMMONED) != 0))
    {
        return sgcMultiplierPlayerTarget;
    }
    if (IsSpecial(hTarget) && bAttackerSpecial)
    {
        return sgcMultiplierSpecialPair;
    }
    // Special units against bosses take their percentage from the difficulty table. A missing row
    // or a value of 100 is answered as 0, which tells the caller to leave the parts as they are.
    if (bAttackerSpecial && sIsBoss(hTarget))
    {
        const SDIFFICULTYLEVEL* ptRow = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
        if (ptRow == nullptr || ptRow->nHireableBossDamagePercent == 100)
        {
            return 0;
        }
        return ptRow->nHireableBossDamagePercent;
    }
    if (IsMonster(hAttacker) && MonsterIsArchfiend(hAttacker) != 0 &&
        (hTarget->dwFlags & UNITFLAG_SUMMONED) != 0)
    {
        // A summoned target takes more from an archfiend: a part of 1000 becomes 2000 on a special
        // unit and 4000 on any other.
        return IsSpecial(hTarget) ? sgcArchfiendOnSpecialPet : sgcArchfiendOnPet;
    }
    return 0;
}

// Matches the piercing flags to the kind of target. A monster that is both undead and demon is
// pierced by either flag; PIERCEOTHER covers monsters that are neither, and all targets that are
// not monsters.
bool sIgnoresResistances(HUNIT hTarget, uint32_t dwFlags)
{
    if (!IsMonster(hTarget))
    {
        return (dwFlags & DAMAGEFLAG_PIERCEOTHER) != 0;
    }
    const bool bUndead = MonsterIsUndead(hTarget) != 0;
    const bool bDemon = MonsterIsDemon(hTarget) != 0;
    return (bUndead && (dwFlags & DAMAGEFLAG_PIERCEUNDEAD) != 0) ||
           (bDemon && (dwFlags & DAMAGEFLAG_PIERCEDEMON) != 0) ||
           (!bUndead && !bDemon && (dwFlags & DAMAGEFLAG_PIERCEOTHER) != 0);
}

// What the rows of one hit have in common, filled once by SUnitDmgApplyResistances and only read
// by sUnitDmgApplyResistRow.
struct SRESISTCONTEXT
{
    SGAMEDATA* ptGame;
    HUNIT hAttacker;
    HUNIT hTarget;
    // May be null when the difficulty has no row; the penalty is then taken as 0.
    const SDIFFICULTYLEVEL* ptDifficulty;
    // Both reductions are in 256ths of a point, like the damage parts, and have already been
    // scaled by the record's nReductionScale.
    int32_t nDamageReduction;
    int32_t nMagicReduction;
    // Set when the attack pierces this target: positive resistances, flat reductions and
    // absorption are left out, but a negative resistance still raises the damage.
    bool bIgnore;
};

// Takes one part through resistance, flat reduction and absorption in that order of use:
// reduction, percentage, percent absorb, flat absorb. Fire of 25600 with 10 points of reduction,
// 50 resistance, 10 percent absorb and 5 points of flat absorb goes 23040, 11520, 10368, 9088, and
// nAbsorbed grows by 2432.
void sUnitDmgApplyResistRow(const SRESISTCONTEXT& tContext, const SDAMAGETYPE& tRow, SDAMAGE* ptDamage)
{
    int32_t& nPart = ptDamage->*tRow.pnPart;
    int32_t nValue = nPart;
    // An empty or negative part is stored as 0 and leaves before the stats are read, so absorption
    // cannot add to nAbsorbed for damage that was not there.
    if (nValue <= 0)
    {
        nPart = 0;
        return;
    }
    HUNIT hTarget = tContext.hTarget;
    const bool bPlainTarget = IsPlainMonster(hTarget);
    int32_t nResist = tRow.nResist != sgcNone ? Stat(hTarget, tRow.nResist) : 0;
    // A plain monster with a resistance of 100 or more keeps all of it: pierce is subtracted only
    // below 100. For other targets pierce counts at any height.
    if (tRow.nPierce != sgcNone && (nResist < 100 || !bPlainTarget))
    {
        nResist -= Stat(tContext.hAttacker, tRow.nPierce);
    }
    // Plain monsters take no difficulty penalty, and neither do the physical and magic resistances
    // of the others.
    if (!bPlainTarget && tRow.nResist != STAT_DAMAGE_RESIST_PERCENT && tRow.nResist != STAT_MAGIC_RESIST)
    {
        if (tContext.ptGame->dwExpansion != 0)
        {
            // The table value is added as it stands, so a negative entry lowers the resistance,
            // while the two constants for games without the expansion are subtracted.
            nResist += tContext.ptDifficulty != nullptr ? tContext.ptDifficulty->nResistPenalty : 0;
        }
        else if (tContext.ptGame->bDifficulty == 1)
        {
            nResist -= sgcClassicPenaltyNightmare;
        }
        else if (tContext.ptGame->bDifficulty == 2)
        {
            nResist -= sgcClassicPenaltyHell;
        }
    }
    if (nResist > 0)
    {
        if (!bPlainTarget)
        {
            const int32_t nCap =
                std::min(sgcResistBase + (tRow.nMaxResist != sgcNone ? Stat(hTarget, tRow.nMaxResist) : 0),
                         sgcResistCeiling);
            nResist = std::min(nResist, nCap);
        }
        // An attacker in STATE_SANCTIFY cancels the physical resistance of undead monsters. The
        // test sits in the positive branch, so a negative resistance, which favours the attacker,
        // is kept.
        if (tRow.pnPart == &SDAMAGE::nPhysical && tContext.hAttacker != nullptr &&
            StatsGetState(tContext.hAttacker, STATE_SANCTIFY) && IsMonster(hTarget) &&
            MonsterIsUndead(hTarget) != 0)
        {
            nResist = 0;
        }
    }
    else
    {
        nResist = std::max(nResist, sgcResistFloor);
    }
    if (tContext.bIgnore)
    {
        // A resistance of 40 becomes 0 while -30 stays -30, so piercing does not take away an
        // advantage the attacker already has. Being the first branch of the chain, it also
        // bypasses both flat reductions.
        nResist = std::min(nResist, 0);
    }
    else if (tRow.eReduction == Reduction::Damage)
    {
        // Subtracted before the percentage, so the resistance works only on what the flat
        // reduction leaves. Swapping the two would make the reduction worth more.
        nValue -= tContext.nDamageReduction;
    }
    else if (tRow.eReduction == Reduction::Magic)
    {
        nValue -= tContext.nMagicReduction;
    }
    if (nValue > 0 && nResist != 0)
    {
        // Turns the resistance into the share that gets through: 40 makes 1000 into 600, and -50
        // makes it 1500.
        nValue = SUnitDmgPercent(nValue, 100 - std::min(nResist, sgcResistBase));
    }
    if (!tContext.bIgnore && nValue > 0)
    {
        if (tRow.nAbsorbPercent != sgcNone)
        {
            const int32_t nAbsorbPercent = Stat(hTarget, tRow.nAbsorbPercent);
            if (nAbsorbPercent >= 1)
            {
                const int32_t nAbsorbed = SUnitDmgPercent(nValue, std::min(nAbsorbPercent, sgcResistBase));
                // nAbsorbed collects over all rows of the hit, so it must be added to and not
                // assigned.
                ptDamage->nAbsorbed += nAbsorbed;
                nValue -= nAbsorbed;
            }
        }
        if (tRow.nAbsorb != sgcNone)
        {
            // The stat is in whole points and the damage in 256ths: 5 points absorb 1280.
            const int32_t nFlat = sSaturate(static_cast<int64_t>(Stat(hTarget, tRow.nAbsorb)) << 8);
            if (nFlat > 0)
            {
                // Limited to what the percent absorb left, so that the flat absorb cannot push the
                // part below zero or record more than was taken.
                const int32_t nAbsorbed = std::min(nFlat, nValue);
                ptDamage->nAbsorbed += nAbsorbed;
                nValue -= nAbsorbed;
            }
        }
    }
    // nPart is a reference into the record and still holds the value from before the row, so the
    // hook must run ahead of the store below.
    DebugDamageHookNamed(hTarget, nPart, nValue, tRow.szLabel);
    nPart = nValue;
}

// The chance in percent that stat 348 gives the unit to block with a weapon.
int32_t sUnitDmgGetWeaponBlockChance(HUNIT hUnit)
{
    std::array<SSTATENTRY, sgcMaxWeaponBlockEntries> tEntries{};
    const int32_t nCount =
        StatsGetUnitStatArray(hUnit, STAT_ITEMTYPE_BLOCK_CHANCE, tEntries.data(), sgcMaxWeaponBlockEntries);
    if (nCount <= 0)
    {
        return 0;
    }
    HUNIT hRight = nullptr;
    HUNIT hLeft = nullptr;
    // Without an inventory both hands stay null and only entries of type 0 can give a chance.
    if (hUnit->ptInventory != nullptr)
    {
        hRight = INVENTORYGetBodyItemByLocation(hUnit->ptInventory, sgcBodyLocRightArm);
        hLeft = INVENTORYGetBodyItemByLocation(hUnit->ptInventory, sgcBodyLocLeftArm);
    }
    int32_t nChance = 0;
    for (int32_t nEntry = 0; nEntry < nCount; ++nEntry)
    {
        const int32_t nType = StatsKeyGetParam(tEntries[nEntry].nKey);
        const int32_t nValue = tEntries[nEntry].nValue;
        // An entry of type 0 needs no weapon and sets the chance outright, while typed entries
        // need a matching item in either arm and can only raise it. After a 20 of type 0, a
        // matching 30 gives 30 and a matching 10 leaves 20.
        if (nType == 0)
        {
            nChance = nValue;
        }
        else if ((hRight != nullptr && ITEMSIsA(hRight, nType) != 0) ||
                 (hLeft != nullptr && ITEMSIsA(hLeft, nType) != 0))
        {
            nChance = std::max(nChance, nValue);
        }
    }
    return nChance;
}

// Chooses the branch in SUnitDmgRollAvoid: a moving target may only evade, a standing one may
// block with its weapon, avoid or dodge. Units that are neither player nor monster count as
// standing.
bool sIsMovingForAvoid(HUNIT hTarget)
{
    const int32_t nMode = UnitGetMode(hTarget);
    if (IsPlayer(hTarget))
    {
        return nMode == PMODE_WALK || nMode == PMODE_RUN;
    }
    if (IsMonster(hTarget))
    {
        return nMode == MONMODE_WALK || nMode == MONMODE_RUN;
    }
    return false;
}

// Turns part of the physical damage into the element the record names.
void sConvertPhysical(HUNIT hAttacker, SDAMAGE* ptDamage)
{
    // The part is worked out before the physical damage changes: at 40 percent a physical 1000
    // becomes 600 and 400 goes to the element. As the call comes after the other rolls, that 400
    // includes a critical's doubling but no elemental mastery.
    const int32_t nPart = SUnitDmgPercent(ptDamage->nPhysical, ptDamage->nConvertPercent);
    ptDamage->nPhysical = sNotNegative(ptDamage->nPhysical - nPart);
    int32_t nType = ptDamage->bConvertType;
    if (nType == DMGCONVERT_RANDOM)
    {
        // Draws a value from 1 to 5 off the attacker's seed, so the numbers given to the
        // DMGCONVERT values decide which elements can come up.
        nType = 1 + static_cast<int32_t>(SeedNextRandom(&hAttacker->tSeed) % 5u);
    }
    switch (nType)
    {
    case DMGCONVERT_FIRE:
        ptDamage->nFire += nPart;
        break;
    case DMGCONVERT_LIGHTNING:
        ptDamage->nLightning += nPart;
        break;
    case DMGCONVERT_MAGIC:
        ptDamage->nMagic += nPart;
        break;
    case DMGCONVERT_COLD:
        ptDamage->nCold += nPart;
        // The minimum only fills in a short length: a record with 80 keeps 80 and one with 0 gets
        // 50. The lengths are not added together.
        ptDamage->nColdLength = std::max(ptDamage->nColdLength, sgcConvertMinLength);
        break;
    case DMGCONVERT_POISON:
        // Poison takes an eighth of the part, so 800 taken from the physical damage adds 100 here.
        ptDamage->nPoison += nPart / 8;
        ptDamage->nPoisonLength = std::max(ptDamage->nPoisonLength, sgcConvertMinLength);
        break;
    case DMGCONVERT_BURNING:
        ptDamage->nFire += nPart;
        ptDamage->nBurnLength = std::max(ptDamage->nBurnLength, sgcConvertMinLength);
        break;
    case DMGCONVERT_FREEZE:
        ptDamage->nCold += nPart;
        ptDamage->nFreezeLength = std::max(ptDamage->nFreezeLength, sgcConvertMinLength);
        break;
    default:
        // Any other element takes the part nowhere: it is lost.
        break;
    }
}

// The bonuses a player (or a unit of the players' side) gets against a
// monster target; its defence change is kept on the target.
void sAddMonsterTargetBonuses(HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    // Written to the target's stat at every attack roll, before it is known what the target
    // resists, so repeated attacks apply the change again each time.
    SUnitDmgChangeDefense(hTarget, StatsGetUnitFullStat(hAttacker, STAT_TARGET_DEFENSE_CHANGE, 0));
    if (MonsterIsDemon(hTarget) != 0)
    {
        const int32_t nBonus = StatsGetUnitFullStat(hAttacker, STAT_DEMON_DAMAGE_PERCENT, 0);
        if (nBonus > 0)
        {
            // Goes into the record's percentage, which the weapon roll reads afterwards. A bonus
            // added after that roll would have no effect on the physical damage.
            ptDamage->nDamagePercent += nBonus;
        }
    }
    if (MonsterIsUndead(hTarget) != 0)
    {
        HUNIT hWeapon = sActiveWeapon(hAttacker);
        // A blunt weapon gives 50 against undead and the stat is added to it, so a stat of 30
        // makes 80. A negative stat can use up the 50, and a sum of zero or less is dropped.
        int32_t nBonus = hWeapon != nullptr && ITEMSIsA(hWeapon, ITEMTYPE_BLUNT) != 0 ? 50 : 0;
        nBonus += StatsGetUnitFullStat(hAttacker, STAT_UNDEAD_DAMAGE_PERCENT, 0);
        if (nBonus > 0)
        {
            ptDamage->nDamagePercent += nBonus;
        }
    }
    // Unlike the two bonuses above, this sum is added whatever its sign, so a negative entry
    // lowers the damage.
    ptDamage->nDamagePercent += sMonTypeBonus(hAttacker, hTarget, STAT_MONSTER_TYPE_DAMAGE_PERCENT);
}

// A critical strike doubles the physical part: the weapon's own chance, else
// the critical chance, else the deadly strike chance.
void sRollCritical(HUNIT hAttacker, SDAMAGE* ptDamage, int32_t nWeaponSwitch)
{
    int32_t nChance = 0;
    // With a non-zero nWeaponSwitch the weapon's own chance is not considered and the choice
    // starts at the critical chance.
    HUNIT hWeapon = nWeaponSwitch == 0 ? sActiveWeapon(hAttacker) : nullptr;
    // The sources do not add up; the first positive one is used alone. A weapon bonus of 20 hides
    // a critical chance of 30.
    if (hWeapon != nullptr && SkillsGetItemTypeBonus(hAttacker, hWeapon, nullptr, 2) > 0)
    {
        nChance = SkillsGetItemTypeBonus(hAttacker, hWeapon, nullptr, 2);
    }
    else if (Stat(hAttacker, STAT_CRITICAL_STRIKE_CHANCE) > 0)
    {
        nChance = Stat(hAttacker, STAT_CRITICAL_STRIKE_CHANCE);
    }
    else
    {
        nChance = StatsGetUnitFullStat(hAttacker, STAT_DEADLY_STRIKE_CHANCE, 0);
    }
    // Without a chance there is no draw, so attackers that cannot strike critically leave the seed
    // where it was.
    if (nChance > 0 && Draw100(hAttacker) < nChance)
    {
        ptDamage->nPhysical = sSaturate(static_cast<int64_t>(ptDamage->nPhysical) * 2);
        ptDamage->dwAttackFlags |= DAMAGEFLAG_CRITICAL;
    }
}

void sRollDrains(HUNIT hAttacker, SDAMAGE* ptDamage, int32_t bScale)
{
    if (IsPlainMonster(hAttacker))
    {
        for (const SDRAINROLL& tRoll : sgcDrainRolls)
        {
            // The flag stops the draw as well as the drain, so it also affects what later rolls
            // take from the seed.
            if ((ptDamage->dwAttackFlags & tRoll.dwSkipFlag) != 0)
            {
                continue;
            }
            int32_t& nPart = ptDamage->*tRoll.pnPart;
            const int32_t nMax = Stat(hAttacker, tRoll.nMaxStat);
            const int32_t nRoll =
                nMax > 0
                    ? SUnitDmgRollRange(hAttacker,
                                        sSaturate(static_cast<int64_t>(Stat(hAttacker, tRoll.nMinStat)) << 8),
                                        sSaturate(static_cast<int64_t>(nMax) << 8), 0, 0, nPart)
                    : sNotNegative(nPart);
            nPart += sApplyScale(nRoll, bScale);
        }
        return;
    }
    // Attackers of any other kind get neither drains nor the piercing flags set below; plain
    // monsters have already returned above.
    if (!IsPlayer(hAttacker) && !IsSpecial(hAttacker))
    {
        return;
    }
    if ((ptDamage->dwAttackFlags & DAMAGEFLAG_NOLIFEDRAIN) == 0)
    {
        // Added directly from the stat, without a roll, the shift to 256ths or bScale.
        ptDamage->nLifeDrain += Stat(hAttacker, sgcDrainRolls[0].nMinStat);
    }
    if ((ptDamage->dwAttackFlags & DAMAGEFLAG_NOMANADRAIN) == 0)
    {
        ptDamage->nManaDrain += Stat(hAttacker, sgcDrainRolls[1].nMinStat);
    }
    // The three piercing stats become flags in the record, which is how they reach
    // sIgnoresResistances when the same record is later taken through the resistances.
    if (Stat(hAttacker, STAT_PIERCE_UNDEAD) != 0)
    {
        ptDamage->dwAttackFlags |= DAMAGEFLAG_PIERCEUNDEAD;
    }
    if (Stat(hAttacker, STAT_PIERCE_DEMON) != 0)
    {
        ptDamage->dwAttackFlags |= DAMAGEFLAG_PIERCEDEMON;
    }
    if (Stat(hAttacker, STAT_PIERCE_OTHER) != 0)
    {
        ptDamage->dwAttackFlags |= DAMAGEFLAG_PIERCEOTHER;
    }
}

// A part rolled between the attacker's stat bounds raised by a percentage,
// added to the current value, scaled by bScale / 128.
int32_t sRollPerFrame(HUNIT hAttacker, int32_t nCurrent, int32_t nMinStat, int32_t nMaxStat,
                      int32_t nPercentStat, int32_t bScale)
{
    // The stats are used as they stand, without the shift by 8 that the other elements get.
    const int32_t nMax = Stat(hAttacker, nMaxStat);
    int32_t nValue = nCurrent;
    if (nMax > 0)
    {
        // A negative stat number means that the part has no percentage; burning is rolled this
        // way.
        const int32_t nPercent = nPercentStat >= 0 ? Stat(hAttacker, nPercentStat) : 0;
        nValue = sRollBetween(hAttacker, nValue, sRaise(Stat(hAttacker, nMinStat), nPercent),
                              sRaise(nMax, nPercent));
    }
    // Reached with or without a roll, so an amount already in the record is scaled too: 100 at a
    // scale of 64 becomes 50.
    return sApplyScale(sNotNegative(nValue), bScale);
}

} // namespace

// Percentages truncate toward zero, so 250 at 40 is 100 and -5 at 50 is -2.
int32_t SUnitDmgPercent(int32_t nValue, int32_t nPercent)
{
    return sScaleOf(nValue, nPercent, 100, 1600);
}

// Here 1024 stands for the whole value: 2560 with a scale of 512 gives 1280.
int32_t SUnitDmgScale1024(int32_t nValue, int32_t nScale)
{
    return sScaleOf(nValue, nScale, 1024, 16384);
}

int32_t SUnitDmgScale256(int32_t nValue, int32_t nScale)
{
    return sScaleOf(nValue, nScale, 256, 4096);
}

int32_t SUnitDmgScale128(int32_t nValue, int32_t nScale)
{
    return sScaleOf(nValue, nScale, 128, 2048);
}

void SUnitDmgChangeDefense(HUNIT hTarget, int32_t nChange)
{
    if (hTarget == nullptr || nChange == 0)
    {
        return;
    }
    // Added in 64 bits and held at 0 or above: a defence of 30 changed by -50 is stored as 0. A
    // change of 0 has already returned without writing the stat.
    const int64_t nDefense = static_cast<int64_t>(Stat(hTarget, STAT_DEFENSE)) + nChange;
    StatsSetUnitStat(hTarget, STAT_DEFENSE, sNotNegative(sSaturate(nDefense)), 0);
}

int32_t SUnitDmgMonTypeBonus(HUNIT hUnit, HUNIT hTarget, int32_t nStat)
{
    return sMonTypeBonus(hUnit, hTarget, nStat);
}

int32_t SUnitDmgRollRange(HUNIT hUnit, int32_t nMin, int32_t nMax, int32_t nMinPercent, int32_t nMaxPercent,
                          int32_t nBase)
{
    // Without a positive maximum there is no roll; the base is returned, or 0 if it is negative,
    // and the seed does not move.
    if (nMax <= 0)
    {
        return sNotNegative(nBase);
    }
    // Each bound has its own percentage and the base is not raised. With 256 to 512, 50 percent on
    // both and a base of 100, the bounds become 384 and 768 and the result lies between 484 and
    // 867.
    const int32_t nLow = sRaise(nMin, nMinPercent);
    const int32_t nHigh = sRaise(nMax, nMaxPercent);
    return sNotNegative(sRollBetween(hUnit, nBase, nLow, nHigh));
}

int32_t SUnitDmgRollWeaponDamage(HUNIT hUnit, BOOL bFromStats, HUNIT hWeapon, int32_t nMin, int32_t nMax,
                                 int32_t nPercent, int32_t nBase, int32_t bScale)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    int64_t nLow = nMin;
    int64_t nHigh = nMax;
    HUNIT hUsed = nullptr;
    // With bFromStats the nMin and nMax given are ignored and read from the unit's stats. Without
    // it they are used directly and must already be in 256ths, because the flat damage below is
    // added in that unit.
    if (bFromStats)
    {
        hUsed = hWeapon != nullptr ? hWeapon : sActiveWeapon(hUnit);
        if (hUsed != nullptr)
        {
            // A weapon handled with two hands has its own pair of damage stats; reading the
            // one-handed pair for it would give the wrong bounds.
            const bool bTwoHanded = INVENTORYGetWeaponHandling(hUnit, hUnit->ptInventory) == 2;
            nLow = Stat(hUnit, bTwoHanded ? STAT_TWOHAND_MIN_DAMAGE : STAT_MIN_DAMAGE);
            nHigh = Stat(hUnit, bTwoHanded ? STAT_TWOHAND_MAX_DAMAGE : STAT_MAX_DAMAGE);
        }
        else
        {
            // Without a weapon the bounds are at least 1 and 2, so a unit with no damage stats
            // still hits for something.
            nLow = std::max(Stat(hUnit, STAT_MIN_DAMAGE), 1);
            nHigh = Stat(hUnit, STAT_MAX_DAMAGE);
            if (nHigh <= 1)
            {
                nHigh = 2;
            }
        }
        nLow <<= 8;
        nHigh <<= 8;
    }
    const int64_t nAdd = static_cast<int64_t>(StatsGetUnitFullStat(hUnit, STAT_FLAT_PHYSICAL_DAMAGE, 0)) << 8;
    nLow += nAdd;
    nHigh += nAdd;
    // A low bound under 1 becomes one whole point (256), and a high bound that does not exceed the
    // low one is set one point above it: a weapon of 5 to 5 rolls between 1280 and 1536 before
    // percentages.
    if (nLow < 1)
    {
        nLow = 256;
    }
    if (nHigh <= nLow)
    {
        nHigh = nLow + 256;
    }
    int64_t nPercentSum = static_cast<int64_t>(nPercent) + Stat(hUnit, STAT_DAMAGE_PERCENT);
    if (hUsed != nullptr)
    {
        const int32_t nStrengthBonus = ITEMSGetStrengthBonus(hUsed);
        if (nStrengthBonus != 0)
        {
            // The item says how much of the attribute counts: strength 120 with a bonus of 110
            // adds 132 percent. Dexterity is treated the same way and both can apply at once.
            nPercentSum += SUnitDmgPercent(Stat(hUnit, STAT_STRENGTH), nStrengthBonus);
        }
        const int32_t nDexterityBonus = ITEMSGetDexterityBonus(hUsed);
        if (nDexterityBonus != 0)
        {
            nPercentSum += SUnitDmgPercent(Stat(hUnit, STAT_DEXTERITY), nDexterityBonus);
        }
        nPercentSum += SkillsGetItemTypeBonus(hUnit, hUsed, nullptr, 1);
    }
    else if (bFromStats)
    {
        // Bare-handed, the whole strength counts as percent. Bounds given by a skill reach neither
        // branch and get no attribute bonus.
        nPercentSum += Stat(hUnit, STAT_STRENGTH);
    }
    const int32_t nPercentTotal = std::max(sSaturate(nPercentSum), sgcMinPercent);
    const int32_t nMinPercent =
        sSaturate(static_cast<int64_t>(Stat(hUnit, STAT_MIN_DAMAGE_PERCENT)) + nPercentTotal);
    const int32_t nMaxPercent =
        sSaturate(static_cast<int64_t>(Stat(hUnit, STAT_MAX_DAMAGE_PERCENT)) + nPercentTotal);
    int32_t nResult = nBase;
    if (nHigh > 0)
    {
        const int32_t nLowRaised = sRaise(sSaturate(nLow), nMinPercent);
        const int32_t nHighRaised = sRaise(sSaturate(nHigh), nMaxPercent);
        // The base is added after the percentages, so damage already in the record is not raised a
        // second time.
        nResult = sRollBetween(hUnit, nBase, nLowRaised, nHighRaised);
    }
    nResult = sNotNegative(nResult);
    // The scale covers the base as well as the roll: with a base of 256, a roll of 768 and a scale
    // of 64 the result is 512.
    return bScale == sgcFullScale ? nResult : sApplyScale(nResult, bScale);
}

// Adds the attacker's whole damage to the record in a fixed order: monster bonuses, physical and
// critical, elements, drains, poison, lengths, burning, the event, then conversion. Most steps
// draw from the attacker's seed and later ones use what earlier ones stored, so moving one changes
// the results.
void SUnitDmgRollAttackDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage,
                              int32_t nWeaponSwitch, int32_t bScale)
{
    if (hAttacker == nullptr || hTarget == nullptr || ptDamage == nullptr)
    {
        return;
    }
    // A scale of 0 stands for full damage, so callers cannot use it to ask for none.
    if (bScale == 0)
    {
        bScale = sgcFullScale;
    }
    // Must come before anything that asks for the active weapon, as the monster bonuses, the
    // weapon roll and the critical roll do. The null test above returns ahead of both weapon
    // calls, which keeps this one paired with PlayerActivateWeapon at the end.
    PlayerSwitchActiveWeapon(ptGame, hAttacker, nWeaponSwitch);
    ptDamage->dwAttackFlags |= DAMAGEFLAG_ATTACK;
    if (IsMonster(hTarget) && (IsPlayer(hAttacker) || StatsGetAlignment(hAttacker) == ALIGNMENT_GOOD))
    {
        sAddMonsterTargetBonuses(hAttacker, hTarget, ptDamage);
    }
    // With this flag the physical damage stays exactly as the caller set it: no roll, no critical
    // and no bScale.
    if ((ptDamage->dwAttackFlags & DAMAGEFLAG_NOWEAPONROLL) == 0)
    {
        // The physical damage already in the record goes in as the base and comes back as part of
        // the result, which is why this assigns instead of adding.
        ptDamage->nPhysical = SUnitDmgRollWeaponDamage(hAttacker, 1, nullptr, 0, 0, ptDamage->nDamagePercent,
                                                       ptDamage->nPhysical, bScale);
        sRollCritical(hAttacker, ptDamage, nWeaponSwitch);
    }
    for (const SELEMENTROLL& tRoll : sgcElementRolls)
    {
        int32_t& nPart = ptDamage->*tRoll.pnPart;
        const int32_t nMax = sSaturate(static_cast<int64_t>(Stat(hAttacker, tRoll.nMaxStat)) << 8);
        int32_t nValue = sNotNegative(nPart);
        if (nMax > 0)
        {
            const int32_t nPercent = Stat(hAttacker, tRoll.nPercentStat);
            nValue = SUnitDmgRollRange(hAttacker,
                                       sSaturate(static_cast<int64_t>(Stat(hAttacker, tRoll.nMinStat)) << 8),
                                       nMax, nPercent, nPercent, nPart);
        }
        // Assigned, not added, because the roll already started from the old value. An element
        // without a maximum stat still has its old value scaled.
        nPart = sApplyScale(nValue, bScale);
    }
    sRollDrains(hAttacker, ptDamage, bScale);
    ptDamage->nPoison = sRollPerFrame(hAttacker, ptDamage->nPoison, STAT_POISON_MIN_DAMAGE,
                                      STAT_POISON_MAX_DAMAGE, STAT_POISON_MASTERY_PERCENT, bScale);
    if (ptDamage->nPoison != 0)
    {
        // An override replaces the attacker's own poison length and its divisor, yet is added to
        // what the record holds.
        const int32_t nOverride = Stat(hAttacker, STAT_POISON_LENGTH_OVERRIDE);
        if (nOverride > 0)
        {
            ptDamage->nPoisonLength += nOverride;
        }
        else
        {
            ptDamage->nPoisonLength += Stat(hAttacker, STAT_POISON_LENGTH);
            const int32_t nDivisor = Stat(hAttacker, STAT_POISON_LENGTH_DIVISOR);
            if (nDivisor > 1)
            {
                // Divides the sum, not just the attacker's share: 50 in the record plus 100 from
                // the stat with a divisor of 2 gives 75.
                ptDamage->nPoisonLength /= nDivisor;
            }
        }
    }
    // The attacker's cold length counts only when there is cold damage to carry it. It follows
    // bScale, which the poison length does not.
    if (ptDamage->nCold > 0)
    {
        ptDamage->nColdLength += sApplyScale(Stat(hAttacker, STAT_COLD_LENGTH), bScale);
    }
    // A stun length already in the record wins; the attacker's own is used only in its absence.
    if (ptDamage->nStunLength == 0)
    {
        ptDamage->nStunLength += sApplyScale(Stat(hAttacker, STAT_STUN_LENGTH), bScale);
    }
    // Burning is rolled like poison, from its own bounds, and lasts as long
    // as the record says plus the attacker's own burning length.
    ptDamage->nBurning = sRollPerFrame(hAttacker, ptDamage->nBurning, STAT_BURNING_MIN_DAMAGE,
                                       STAT_BURNING_MAX_DAMAGE, -1, bScale);
    // A record without a burning length stays without one, even when the attacker has the stat.
    if (ptDamage->nBurnLength != 0)
    {
        ptDamage->nBurnLength += sApplyScale(Stat(hAttacker, STAT_BURNING_LENGTH), bScale);
    }
    if ((IsPlayer(hAttacker) || IsSpecial(hAttacker)) && (ptDamage->wResultFlags & HITFLAG_SILENT) == 0)
    {
        // Fired with the rolls finished but before the conversion, so a handler sees the physical
        // damage still in one piece, and changes it makes to the record are carried into the
        // conversion.
        SUnitEventFire(ptGame, UNITEVT_STRUCK, hTarget, hAttacker, ptDamage);
    }
    if (ptDamage->bConvertType != 0)
    {
        sConvertPhysical(hAttacker, ptDamage);
    }
    MonsterApplyCritical(hAttacker, hTarget, ptDamage);
    PlayerActivateWeapon(ptGame, hAttacker, nWeaponSwitch);
}

void SUnitDmgRollSkillDamage(HUNIT hUnit, int32_t nSkill, int32_t nSkillLevel, SDAMAGE* ptDamage)
{
    SkillsRollPhysicalDamage(hUnit, ptDamage, nSkill, nSkillLevel);
    SkillsRollElementalDamage(hUnit, ptDamage, nSkill, nSkillLevel);
}

void SUnitDmgRollSkillWeaponDamage(HUNIT hUnit, int32_t nSkill, int32_t nSkillLevel, SDAMAGE* ptDamage)
{
    // An unknown skill leaves the record untouched.
    if (hUnit == nullptr || ptDamage == nullptr || DataTablesGetSkillStats(nSkill) == nullptr)
    {
        return;
    }
    // Replaces the physical damage instead of adding to it. The bounds come from the skill and not
    // the weapon, so strength and dexterity do not count, but the unit's flat damage and
    // percentage stats do.
    ptDamage->nPhysical =
        SUnitDmgRollWeaponDamage(hUnit, 0, nullptr, SkillsGetMinDamage(hUnit, nSkill, nSkillLevel, 0),
                                 SkillsGetMaxDamage(hUnit, nSkill, nSkillLevel, 0), 0, 0, sgcFullScale);
    SkillsRollElementalDamage(hUnit, ptDamage, nSkill, nSkillLevel);
}

// Brings a rolled record down to what the target takes and sums it into nTotal. The multiplier
// comes first, then the event, the length rules, the table rows and the sum. Running it twice on
// one record would reduce the parts twice.
void SUnitDmgApplyResistances(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    if (ptGame == nullptr || hTarget == nullptr || ptDamage == nullptr)
    {
        return;
    }
    SRESISTCONTEXT tContext{};
    tContext.ptGame = ptGame;
    tContext.hAttacker = hAttacker;
    tContext.hTarget = hTarget;
    tContext.ptDifficulty = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
    tContext.nDamageReduction = sSaturate(static_cast<int64_t>(Stat(hTarget, STAT_DAMAGE_REDUCTION)) << 8);
    tContext.nMagicReduction =
        sSaturate(static_cast<int64_t>(Stat(hTarget, STAT_MAGIC_DAMAGE_REDUCTION)) << 8);
    // In 1024ths, where 512 halves the target's flat reductions and 0 leaves them whole. A
    // negative reduction, which raises the damage, is not scaled.
    if (ptDamage->nReductionScale > 0)
    {
        if (tContext.nDamageReduction > 0)
        {
            tContext.nDamageReduction =
                SUnitDmgScale1024(tContext.nDamageReduction, ptDamage->nReductionScale);
        }
        if (tContext.nMagicReduction > 0)
        {
            tContext.nMagicReduction = SUnitDmgScale1024(tContext.nMagicReduction, ptDamage->nReductionScale);
        }
    }
    // Applied before anything is subtracted, so a flat reduction weighs more against a part that
    // was cut: 10000 at 17 percent is 1700, and the reduction comes off that.
    const int32_t nMultiplier = sUnitMultiplier(ptGame, hAttacker, hTarget);
    if (nMultiplier != 0)
    {
        for (const SDAMAGETYPE& tRow : sgcDamageTypeTable)
        {
            int32_t& nPart = ptDamage->*tRow.pnPart;
            if (tRow.bMultiplied && nPart > 0)
            {
                nPart = SUnitDmgPercent(nPart, nMultiplier);
            }
        }
    }
    // Handlers get the record with the multiplier applied and the resistances still to come. The
    // flags for bIgnore are read after this call, so a handler that changes them affects the rows
    // below.
    SUnitEventFire(ptGame, UNITEVT_RESISTING, hTarget, hAttacker, ptDamage);
    if (ptDamage->nColdLength > 0 || ptDamage->nFreezeLength > 0)
    {
        // Full protection is tested first, so a target with both stats loses the lengths
        // altogether. Only the durations change; the cold damage still goes through its row.
        if (StatsGetUnitFullStat(hTarget, STAT_CANNOT_BE_FROZEN, 0) != 0)
        {
            ptDamage->nColdLength = 0;
            ptDamage->nFreezeLength = 0;
        }
        else if (StatsGetUnitFullStat(hTarget, STAT_HALF_FREEZE_LENGTH, 0) != 0)
        {
            ptDamage->nColdLength /= 2;
            ptDamage->nFreezeLength /= 2;
        }
    }
    if (ptDamage->nPoisonLength > 0 && StatsGetState(hTarget, STATE_SHRINE_VENOM))
    {
        // Clears the duration only: the poison amount is still resisted and counted in nTotal. The
        // same holds for the burning length below and the fire damage.
        ptDamage->nPoisonLength = 0;
    }
    if (ptDamage->nBurnLength > 0 && StatsGetState(hTarget, STATE_SHRINE_FLAME))
    {
        ptDamage->nBurnLength = 0;
    }
    tContext.bIgnore = sIgnoresResistances(hTarget, ptDamage->dwAttackFlags);
    const bool bPlainAttacker = IsPlainMonster(hAttacker);
    for (const SDAMAGETYPE& tRow : sgcDamageTypeTable)
    {
        if (!tRow.bMonsterAttackersOnly || bPlainAttacker)
        {
            sUnitDmgApplyResistRow(tContext, tRow, ptDamage);
        }
    }
    // Summed in 64 bits so that several large parts cannot overflow. Burning and the mana and
    // stamina drains are not part of the total; the life drain is, for plain monster attackers.
    int64_t nTotal = static_cast<int64_t>(ptDamage->nPhysical) + ptDamage->nFire + ptDamage->nLightning +
                     ptDamage->nMagic + ptDamage->nCold + ptDamage->nPoison;
    if (bPlainAttacker)
    {
        nTotal += ptDamage->nLifeDrain;
    }
    ptDamage->nTotal = sSaturate(nTotal);
    DebugDamageHook(hTarget, ptDamage->nTotal, ptDamage->nAbsorbed);
}

// Works out the chance and also rolls it: the answer is whether the attack connects. Each call
// with two units draws from the attacker's seed and may put a state on the target, so it cannot be
// used just to look the chance up.
BOOL SUnitDmgGetHitChance(HUNIT hAttacker, HUNIT hTarget, int32_t nBonus, BOOL bRanged)
{
    if (hAttacker == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    const int64_t nTargetLevel = Stat(hTarget, STAT_LEVEL);
    int64_t nDefense = static_cast<int64_t>(UnitGetDefense(hTarget)) +
                       Stat(hTarget, bRanged ? STAT_DEFENSE_VS_MISSILES : STAT_DEFENSE_VS_MELEE);
    const int64_t nAttackerLevel = Stat(hAttacker, STAT_LEVEL);
    int64_t nRating = 0;
    int64_t nPercent = 0;
    if (IsPlayer(hAttacker))
    {
        nRating = UnitGetAttackRating(hAttacker);
        // Bosses, super uniques and special units keep their defence against this stat, as do
        // players.
        if (StatsGetUnitFullStat(hAttacker, STAT_IGNORE_TARGET_DEFENSE, 0) != 0 && IsMonster(hTarget) &&
            MonsterTestFlags(hTarget, MONFLAG_SUPERUNIQUE | MONFLAG_COUNTED_BOSS) == 0 && !sIsBoss(hTarget) &&
            !IsSpecial(hTarget))
        {
            nDefense = 0;
        }
        int32_t nIgnored = StatsGetUnitFullStat(hAttacker, STAT_TARGET_DEFENSE_IGNORED_PERCENT, 0);
        if (nIgnored > 0)
        {
            if (IsPlayer(hTarget) ||
                (IsMonster(hTarget) &&
                 (sIsBoss(hTarget) || MonsterTestFlags(hTarget, MONFLAG_SUPERUNIQUE) != 0 ||
                  IsSpecial(hTarget))))
            {
                // Half strength against players, bosses, super uniques and special units: 50
                // becomes 25, so a defence of 400 falls to 300 instead of 200.
                nIgnored /= 2;
            }
            nIgnored = std::clamp(nIgnored, 0, 100);
            nDefense -= SUnitDmgPercent(sSaturate(nDefense), nIgnored);
        }
        if (IsMonster(hTarget) && MonsterIsDemon(hTarget) != 0)
        {
            // Flat rating bonuses go in before the percentage is applied, so the percentage raises
            // them too.
            nRating += StatsGetUnitFullStat(hAttacker, STAT_DEMON_ATTACK_RATING, 0);
        }
        if (IsMonster(hTarget) && MonsterIsUndead(hTarget) != 0)
        {
            nRating += StatsGetUnitFullStat(hAttacker, STAT_UNDEAD_ATTACK_RATING, 0);
        }
        HUNIT hWeapon = bRanged ? nullptr : sActiveWeapon(hAttacker);
        // For a player nBonus is a percentage; for other attackers, in the branch below, it is
        // added to the rating as points. Ranged attacks get no bonus from the weapon type.
        nPercent = (hWeapon != nullptr ? SkillsGetItemTypeBonus(hAttacker, hWeapon, nullptr, 0) : 0) +
                   static_cast<int64_t>(StatsGetUnitFullStat(hAttacker, STAT_ATTACK_RATING_PERCENT, 0)) +
                   nBonus;
        nPercent += sMonTypeBonus(hAttacker, hTarget, STAT_MONSTER_TYPE_ATTACK_RATING);
    }
    else
    {
        // Each point of dexterity is worth 5 rating here: 100 rating with 20 dexterity gives 200
        // before nBonus.
        nRating = static_cast<int64_t>(Stat(hAttacker, STAT_ATTACK_RATING)) +
                  5LL * Stat(hAttacker, STAT_DEXTERITY) + nBonus;
        nPercent = StatsGetUnitFullStat(hAttacker, STAT_ATTACK_RATING_PERCENT, 0);
    }
    nRating += SUnitDmgPercent(sSaturate(nRating), sSaturate(nPercent));
    // A negative defence is handed to the other side as rating, and a negative rating below as
    // defence: 200 against -50 becomes 250 against 0. Both end at zero or more, which the division
    // needs.
    if (nDefense < 0)
    {
        nRating -= nDefense;
        nDefense = 0;
    }
    if (nRating < 0)
    {
        nDefense -= nRating;
        nRating = 0;
    }
    // Two zeros would divide by zero and count as 100. Otherwise it is the rating's share of the
    // sum: 300 against 100 gives 75.
    int64_t nChance = nRating + nDefense == 0 ? 100 : nRating * 100 / (nRating + nDefense);
    // Units of level 0 on both sides keep the chance without the level factor.
    if (nAttackerLevel + nTargetLevel > 0)
    {
        // Weighs the chance by level: 75 for an attacker of level 20 against level 30 is 75 x 40 /
        // 50 = 60. Equal levels leave it unchanged.
        nChance = nChance * nAttackerLevel * 2 / (nAttackerLevel + nTargetLevel);
    }
    // Holds the chance between 5 and 95, so neither a hit nor a miss is ever certain here.
    nChance = std::clamp<int64_t>(nChance, 5, 95);
    DebugDamageHookValues(hAttacker, sSaturate(nRating), sSaturate(nDefense), static_cast<int32_t>(nChance),
                          static_cast<int32_t>(nAttackerLevel), static_cast<int32_t>(nTargetLevel), bRanged);
    if (Draw100(hAttacker) >= nChance)
    {
        return 0;
    }
    // Sent as soon as the roll succeeds. In SUnitDmgRollHit that is before the block roll, so a
    // target that then blocks has the state request made against it all the same.
    if (IsPlayer(hAttacker) && IsMonster(hTarget) &&
        StatsGetUnitFullStat(hAttacker, STAT_PREVENT_MONSTER_HEAL, 0) != 0)
    {
        SSKILLSTATEREQUEST tRequest{};
        tRequest.hSource = hAttacker;
        tRequest.hTarget = hTarget;
        tRequest.nSkill = 0;
        tRequest.nSkillLevel = 1;
        tRequest.nDuration = sgcBlindFrames;
        tRequest.nStat = STAT_DEFENSE;
        tRequest.nStatValue = 0;
        tRequest.nState = STATE_FESTERING;
        SkillsApplyState(&tRequest);
    }
    return 1;
}

uint16_t SUnitDmgRollHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nBonus,
                         int32_t nExtraRange)
{
    if (hAttacker == nullptr || hTarget == nullptr || (!IsPlayer(hAttacker) && !IsMonster(hAttacker)) ||
        (!IsPlayer(hTarget) && !IsMonster(hTarget)) || !SUnitAreHostile(ptGame, hAttacker, hTarget))
    {
        return 0;
    }
    uint16_t wResult = 0;
    // A running player is hit without a chance roll, so no hit draw is made and the state request
    // of SUnitDmgGetHitChance is not sent. Range, block and evade still apply.
    if (IsPlayer(hTarget) && UnitGetMode(hTarget) == PMODE_RUN)
    {
        wResult = HITFLAG_HIT;
    }
    int32_t nRange = IsMonster(hAttacker) ? 3 : 1;
    if (nExtraRange != 0)
    {
        // An extra range takes the attacker's melee range off as well: a monster with melee range
        // 2 and an extra range of 1 goes from 3 to 0.
        nRange -= UnitGetMeleeRange(hAttacker) + nExtraRange;
    }
    // Tested ahead of the roll, so an attack out of reach uses no draw and sends no state.
    if (!UnitIsInAttackRange(hAttacker, hTarget, nRange))
    {
        return 0;
    }
    if (wResult == 0 && SUnitDmgGetHitChance(hAttacker, hTarget, nBonus, 0))
    {
        wResult = HITFLAG_HIT;
    }
    if (wResult == 0)
    {
        return 0;
    }
    // The results below replace wResult instead of adding to it, so the hit is exchanged for the
    // way it was stopped.
    switch (SUnitDmgRollBlock(ptGame, hAttacker, hTarget, 0, 1))
    {
    case DMGAVOID_NONE:
        break;
    case DMGAVOID_AVOID:
        wResult = HITFLAG_AVOID;
        break;
    case DMGAVOID_DODGE:
        wResult = HITFLAG_DODGE;
        break;
    case DMGAVOID_WEAPONBLOCK:
        wResult = HITFLAG_WEAPONBLOCK;
        break;
    case DMGAVOID_BLOCK:
        wResult = HITFLAG_BLOCK;
        break;
    default:
        // An evade only takes the hit away.
        wResult = 0;
        break;
    }
    if ((wResult & HITFLAG_HIT) != 0 && !StatsGetState(hTarget, STATE_UNINTERRUPTABLE))
    {
        wResult |= HITFLAG_GETHIT;
    }
    return wResult;
}

// Tries the shield block first and then SUnitDmgRollAvoid, so a failed block still leaves the
// target its second chance. These draws come from the target's seed, unlike the hit roll.
int32_t SUnitDmgRollBlock(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, BOOL bRanged, BOOL bCanBlock)
{
    if (hTarget == nullptr)
    {
        return DMGAVOID_NONE;
    }
    if (!bCanBlock)
    {
        return SUnitDmgRollAvoid(hAttacker, hTarget, bRanged);
    }
    int32_t nChance = UnitGetBlockChance(hTarget, ptGame != nullptr && ptGame->dwExpansion != 0);
    if (nChance <= 0)
    {
        return SUnitDmgRollAvoid(hAttacker, hTarget, bRanged);
    }
    // A player moving in any mode but walking blocks a third as often: 45 becomes 15. A chance of
    // 1 or 2 falls to 0.
    if (IsPlayer(hTarget) && UnitIsInMovingMode(hTarget) && UnitGetMode(hTarget) != PMODE_WALK)
    {
        nChance /= 3;
    }
    if (Draw100(hTarget) < nChance)
    {
        return DMGAVOID_BLOCK;
    }
    return SUnitDmgRollAvoid(hAttacker, hTarget, bRanged);
}

int32_t SUnitDmgRollAvoid(HUNIT, HUNIT hTarget, BOOL bRanged)
{
    if (hTarget == nullptr)
    {
        return DMGAVOID_NONE;
    }
    // A moving target returns here either way, so it gets no weapon block, avoid or dodge even
    // when the evade fails.
    if (sIsMovingForAvoid(hTarget))
    {
        const int32_t nEvade = Stat(hTarget, STAT_EVADE_CHANCE);
        return nEvade > 0 && Draw100(hTarget) < nEvade ? DMGAVOID_EVADE : DMGAVOID_NONE;
    }
    const int32_t nWeaponBlock = sUnitDmgGetWeaponBlockChance(hTarget);
    // The draw stands last in the condition, so the seed moves only when there is a chance and the
    // weapon class fits.
    if (nWeaponBlock > 0 &&
        CompositGetWeaponClassCode(hTarget, hTarget->ptInventory, nullptr, UnitGetMode(hTarget), 0) ==
            static_cast<uint32_t>(sgcWeaponClassBlocker) &&
        Draw100(hTarget) < nWeaponBlock)
    {
        return DMGAVOID_WEAPONBLOCK;
    }
    // The two stats exclude each other: avoid is for ranged attacks and dodge for the rest, and
    // the result says which one was used.
    const int32_t nChance = Stat(hTarget, bRanged ? STAT_AVOID_CHANCE : STAT_DODGE_CHANCE);
    if (nChance > 0 && Draw100(hTarget) < nChance)
    {
        return bRanged ? DMGAVOID_AVOID : DMGAVOID_DODGE;
    }
    return DMGAVOID_NONE;
}

// Replaces both numbers with draws below them, first pnA and then pnB, so callers read the rolled
// values afterwards. A number of zero or less becomes 0 without a draw, and a tie, two zeros
// included, goes to pnA.
BOOL SUnitDmgRollContest(HUNIT hUnit, int* pnA, int* pnB)
{
    *pnA = *pnA > 0 ? static_cast<int>(SeedRandomRange(&hUnit->tSeed, *pnA)) : 0;
    *pnB = *pnB > 0 ? static_cast<int>(SeedRandomRange(&hUnit->tSeed, *pnB)) : 0;
    return *pnA >= *pnB;
}

BOOL SUnitDmgIterateArea(SGAMEDATA* ptGame, HUNIT hSource, int32_t nX, int32_t nY, int32_t nRadius,
                         SDAMAGE* ptDamage, BOOL bHitOwner, BOOL bHitOwnersOwner, PFNDMGAREA pfnCallBack,
                         uint32_t nFindFlags)
{
    if (ptGame == nullptr || hSource == nullptr || ptDamage == nullptr)
    {
        return 0;
    }
    HROOM hRoom = UnitGetRoom(hSource);
    // The search needs the room that holds the point, which may differ from the source's own. Only
    // that room and its near ones are tried; a point outside them hits nothing.
    if (hRoom != nullptr && !DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        HROOM* phRooms = nullptr;
        int32_t nRooms = 0;
        DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
        HROOM hFound = nullptr;
        for (int32_t nRoom = 0; nRoom < nRooms && hFound == nullptr; ++nRoom)
        {
            if (phRooms[nRoom] != nullptr && DungeonTestCoordsContain(&phRooms[nRoom]->tCoords, nX, nY))
            {
                hFound = phRooms[nRoom];
            }
        }
        hRoom = hFound;
    }
    if (hRoom == nullptr)
    {
        return 0;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hSource);
    // Hostility below is judged from the owner's side, so a source without one hits nothing.
    if (hOwner == nullptr)
    {
        return 0;
    }
    HUNIT hOwnersOwner = SUnitGetOwner(ptGame, hOwner);
    SUNITFINDFILTER tFilter{};
    tFilter.dwFlags = nFindFlags != 0 ? nFindFlags : sgcDefaultFindFlags;
    tFilter.nX = nX;
    tFilter.nY = nY;
    tFilter.nRadius = nRadius;
    SUNITFIND tFind{};
    // The collected list must be given back with UnitFindsFree, so nothing between here and that
    // call may return early; units that are passed over use continue.
    UnitFindsInit(ptGame->hMemPool, &tFind, hRoom, nX, nY, nRadius, nullptr, &tFilter);
    UnitFindsCollect(&tFind);
    BOOL bHit = 0;
    for (int32_t nUnit = 0; nUnit < tFind.nCount; ++nUnit)
    {
        HUNIT hUnit = tFind.phUnitsArray[nUnit];
        // The two flags only lift the exclusion of the owner and of its owner; the hostility and
        // clear-line tests still apply to them.
        if ((hUnit == hOwnersOwner && !bHitOwnersOwner) || (hUnit == hOwner && !bHitOwner) ||
            !SUnitAreHostile(ptGame, hOwner, hUnit) ||
            !SkillsIsLineClearToUnit(nX, nY, hUnit, sgcAreaLineMask))
        {
            continue;
        }
        // Each target gets a fresh copy, so that what one target's handling does to the record
        // does not carry over to the next and the caller's record stays as it was.
        SDAMAGE tCopy = *ptDamage;
        if (pfnCallBack != nullptr)
        {
            PALU_ASSERT_TEXT(IsBadCodePtr(reinterpret_cast<const void*>(pfnCallBack)) == 0, "pfnCallBack");
            // A callback answering 0 spares the unit, and it does not count towards the result.
            if (!pfnCallBack(ptGame, hSource, hUnit))
            {
                continue;
            }
        }
        MissModeApplyDamage(ptGame, hSource, hUnit, &tCopy);
        bHit = 1;
    }
    UnitFindsFree(&tFind);
    return bHit;
}

// The first element mark stays: when one is set already, nothing is written and the answer is 0.
// Otherwise the flags are added to the bits that are there. ptDamage must not be null.
BOOL SUnitDmgSetHitFlags(SDAMAGE* ptDamage, uint32_t dwFlags)
{
    if ((ptDamage->dwHitClass & HITCLASS_ELEMENT_MASK) != 0)
    {
        return 0;
    }
    ptDamage->dwHitClass |= dwFlags;
    return 1;
}
