// Progressive charges: a skill keeps its charge count in a stat list of its
// caster (state `aurastate`, count in `aurastat1`, skill and level in stats
// 350 and 351). The count chooses the skill's missile and formula, every
// landed blow of the caster gains damage from it, and a finishing blow
// spends the charges through the skill's effect slots. Then the Shade's
// martial arts: kicks and claw blows, and the rings, blasts, scatters,
// missile fields and leaps that finishing blows release.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Upper bound of the charges a release spends; the clamp in SkillsReleaseProgressiveCharges uses
// it so that `nSrvPrgFunc[nCharges - 1]` stays within slots 0 to 2.
constexpr int32_t sgcMaxCharges = 3;
// Result bit of a hit roll that landed. The progressive damage routines and the release return at
// once without it, so it has to be set before they are called.
constexpr uint16_t sgcHitLanded = 0x1;
constexpr uint16_t sgcElementalCharges = 0x4000;
// Unit flag of a finished skill: a release sets it, while the multi-kick, the claw blows and the
// kick-and-leap clear it as long as further steps are to come.
constexpr uint32_t sgcSkillDoneFlag = 0x40;

// The charge list being spent by a release: it is off its unit while the
// effect slots run, and the missile and formula choices read it from here.
struct SRELEASE
{
    HUNIT hUnit;
    int32_t nState;
    // Detached from the unit while the entry exists. SkillsReleaseProgressiveCharges owns it and
    // frees it after taking the entry off the stack.
    SSTATLIST* ptList;
};
// A stack, one per thread: an effect may set off a release of another unit within this one, while
// a second release of the same unit is refused. Entries are pushed just before the effect slots
// run and popped right after.
thread_local std::vector<SRELEASE> sgvReleases;

bool sHasFlag(const SSKILLSTATS* ptRow, int32_t nBit)
{
    // The flags are spread over 32-bit words: bit 37 is bit 5 of word 1. The number is not checked
    // against the array, so callers pass only the SKILLFLAG constants.
    return ((ptRow->dwFlags[nBit / 32] >> (nBit % 32)) & 1) != 0;
}

int32_t sSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The sum is formed in 64 bits before it is clamped, so a field at 2147483600 plus 100 ends at
// 2147483647 instead of wrapping to a negative value.
void sAdd(int32_t* pnField, int64_t nValue)
{
    *pnField = sSaturate(*pnField + nValue);
}

// Guards against re-entry: an effect slot that strikes and releases again for the same unit must
// not start a second pass over its states.
bool sReleasing(HUNIT hUnit)
{
    return std::any_of(sgvReleases.begin(), sgvReleases.end(),
                       [hUnit](const SRELEASE& tRelease) { return tRelease.hUnit == hUnit; });
}

SSTATLIST* sChargeList(HUNIT hUnit, int32_t nState)
{
    // A list under release is looked for first, because it is already off its unit and a lookup by
    // state would not give it. Without this the effect slots would see no charges and pick the
    // first missile and formula.
    for (const SRELEASE& tRelease : sgvReleases)
    {
        if (tRelease.hUnit == hUnit && tRelease.nState == nState)
        {
            return tRelease.ptList;
        }
    }
    return StatsGetListByState(hUnit, nState);
}

// The charges of a progressive skill on the unit; 0 without any.
int32_t sCharges(HUNIT hUnit, const SSKILLSTATS* ptRow)
{
    // The row is checked before its state and stat numbers are used. A skill that is not
    // progressive counts as having no charges, so the missile and formula choices fall back to
    // their first entry.
    if (!sHasFlag(ptRow, SKILLFLAG_PROGRESSIVE) || !SkillsIsStateRow(ptRow->nAuraState) ||
        !SkillsIsStatRow(ptRow->nAuraStat[0]))
    {
        return 0;
    }
    SSTATLIST* ptList = sChargeList(hUnit, ptRow->nAuraState);
    return ptList != nullptr ? StatsGetListStat(ptList, ptRow->nAuraStat[0], 0) : 0;
}

// One charge list of the unit: its skill row, the level that counts (the
// larger of the stored one and the unit's own) and its charges.
struct SCHARGES
{
    const SSKILLSTATS* ptRow;
    int32_t nSkill;
    // The larger of the level stored when the charges were gathered and the level the unit has
    // now; a stored 5 and an own 8 give 8.
    int32_t nLevel;
    int32_t nCharges;
};

// Fills the record from a list and tells whether it can be used. It fails for an unknown skill, a
// level of zero or less, or a row without a valid charge stat; the record may then be partly
// filled and must not be read. A count of zero is no failure, so callers test it themselves.
bool sReadCharges(HUNIT hUnit, SSTATLIST* ptList, SCHARGES* ptOut)
{
    const int32_t nSkill = StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0);
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptRow == nullptr)
    {
        return false;
    }
    // The unit may not have the skill itself; its own level is then 0 and the stored level
    // decides.
    const HSKILL hOwn = SkillsGetSkillById(hUnit, nSkill);
    const int32_t nOwnLevel = hOwn != nullptr ? SkillsGetLevel(hUnit, hOwn, 1) : 0;
    ptOut->ptRow = ptRow;
    ptOut->nSkill = nSkill;
    ptOut->nLevel = std::max(StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0), nOwnLevel);
    ptOut->nCharges =
        SkillsIsStatRow(ptRow->nAuraStat[0]) ? StatsGetListStat(ptList, ptRow->nAuraStat[0], 0) : 0;
    return ptOut->nLevel > 0 && SkillsIsStatRow(ptRow->nAuraStat[0]);
}

// The pgsv states the unit has now, taken before any list goes.
std::vector<int32_t> sPgsvStatesOf(HUNIT hUnit)
{
    // Callers walk this copy and fetch each list again by its state, since the effects run inside
    // their loops can add or remove states while the walk goes on.
    std::vector<int32_t> vStates;
    for (int32_t n = 0; n < sgtDataTables.nPgsvStates; ++n)
    {
        const int32_t nState = sgtDataTables.pwPgsvStates[n];
        if (StatsGetState(hUnit, nState) != 0)
        {
            vStates.push_back(nState);
        }
    }
    return vStates;
}

// The extra damage of `prgdam` 4: elemental damage, and a share of the
// physical part turned into the skill's element.
void sSkillsAddProgressiveConversion(HUNIT hAttacker, SDAMAGE* ptDamage, const SCHARGES& tCharges)
{
    const SSKILLSTATS* ptRow = tCharges.ptRow;
    SkillsRollElementalDamage(hAttacker, ptDamage, tCharges.nSkill, tCharges.nLevel);
    // Only a full set of three charges freezes here, for a fraction of the cold length: a cold
    // length of 100 and a parameter of 4 add 25. The test for zero guards the division.
    if (ptRow->nEType == ELEMTYPE_COLD && tCharges.nCharges == 3 && ptRow->nParam[4] != 0)
    {
        sAdd(&ptDamage->nFreezeLength, ptDamage->nColdLength / ptRow->nParam[4]);
    }
    ptDamage->wResultFlags |= sgcElementalCharges;
    // Capped at 100, so the part converted below can't exceed the physical damage there is.
    const int32_t nPercent =
        std::min(SkillsEvalCalc(hAttacker, ptRow->nCalc[0], tCharges.nSkill, tCharges.nLevel), 100);
    if (nPercent > 0 && ptDamage->nPhysical > 0)
    {
        // With physical damage 2000 and 40 percent, 800 moves to the element and 1200 stays. The
        // product is formed in 64 bits, as damage times percent can pass the 32-bit range.
        const auto nPart = static_cast<int32_t>(std::min<int64_t>(
            static_cast<int64_t>(ptDamage->nPhysical) * nPercent / 100, ptDamage->nPhysical));
        ptDamage->nPhysical -= nPart;
        // The part taken off the physical damage is handed over unchanged, so the conversion
        // shifts damage between kinds; the extra damage comes from the elemental roll above.
        SkillsAddElementalDamage(hAttacker, ptDamage, ptRow->nEType, nPart, 0, nullptr, nullptr);
    }
}

} // namespace

// Missile A serves for no charge or one, B for two, C for three or more; an unknown skill gives
// -1. During a release the count is the one set on the list at that moment, so each stacked effect
// gets the missile of its own step.
int16_t SkillsGetProgressiveMissile(HUNIT hUnit, int32_t nSkill)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptRow == nullptr)
    {
        return -1;
    }
    const int32_t nCharges = hUnit != nullptr ? sCharges(hUnit, ptRow) : 0;
    if (nCharges >= 3)
    {
        return ptRow->nSrvMissileC;
    }
    return nCharges == 2 ? ptRow->nSrvMissileB : ptRow->nSrvMissileA;
}

// The same choice as for the missile, made among the three progressive formulas. An unknown skill
// gives 0, which sProgressiveOrRange takes as a sign to use the range formula instead.
int32_t SkillsGetProgressiveCalc(HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nCharges = hUnit != nullptr ? sCharges(hUnit, ptRow) : 0;
    const int32_t nCalc = nCharges >= 3   ? ptRow->nPrgCalc[2]
                          : nCharges == 2 ? ptRow->nPrgCalc[1]
                                          : ptRow->nPrgCalc[0];
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

// Handles the rows with `nPrgDam` 1, which raise the damage percent. It has to run before the
// percent is used, so the kick and claw routines call it ahead of their damage rolls, and
// SkillsAddProgressiveDamage after them.
void SkillsAddProgressiveDamagePercent(HUNIT hAttacker, SDAMAGE* ptDamage)
{
    if (hAttacker == nullptr || ptDamage == nullptr || (ptDamage->wResultFlags & sgcHitLanded) == 0)
    {
        return;
    }
    SGAMEDATA* ptGame = hAttacker->ptGame;
    for (const int32_t nState : sPgsvStatesOf(hAttacker))
    {
        // Fetched anew for each state, and null when the state has no list; such a state is
        // skipped.
        SSTATLIST* ptList = StatsGetListByState(hAttacker, nState);
        SCHARGES tCharges{};
        if (ptList == nullptr || !sReadCharges(hAttacker, ptList, &tCharges) ||
            tCharges.ptRow->nPrgDam != 1 || tCharges.nCharges <= 0)
        {
            continue;
        }
        // Each charge adds the whole formula once: a result of 60 with three charges gives 180
        // percent.
        const int64_t nPercent =
            static_cast<int64_t>(tCharges.nCharges) *
            SkillsEvalCalc(hAttacker, tCharges.ptRow->nCalc[0], tCharges.nSkill, tCharges.nLevel);
        sAdd(&ptDamage->nDamagePercent, nPercent);
        // The record doesn't name its target, so the overlay goes to the unit the attacker's path
        // points at. Without a target, or with an overlay number outside the table, only the
        // percent is added.
        const HUNIT hTarget = ptGame != nullptr ? SUnitGetPathTarget(ptGame, hAttacker) : nullptr;
        const int32_t nOverlay = tCharges.ptRow->nTgtOverlay;
        if (hTarget != nullptr && nOverlay >= 1 && nOverlay < sgtDataTables.nOverlayStats)
        {
            UnitSetStateStat(hTarget, nOverlay, 0);
        }
    }
}

// Adds what charges give beyond the damage percent: drains for `nPrgDam` 2, elemental damage for 3
// and elemental damage with conversion for 4. Several charged skills add up in the same record.
// The charges are only read here; spending them is left to the release.
void SkillsAddProgressiveDamage(HUNIT hAttacker, SDAMAGE* ptDamage)
{
    if (hAttacker == nullptr || ptDamage == nullptr || (ptDamage->wResultFlags & sgcHitLanded) == 0)
    {
        return;
    }
    for (const int32_t nState : sPgsvStatesOf(hAttacker))
    {
        SSTATLIST* ptList = StatsGetListByState(hAttacker, nState);
        SCHARGES tCharges{};
        if (ptList == nullptr || !sReadCharges(hAttacker, ptList, &tCharges) || tCharges.nCharges <= 0)
        {
            continue;
        }
        const SSKILLSTATS* ptRow = tCharges.ptRow;
        switch (ptRow->nPrgDam)
        {
        case 2:
        {
            // The base grows linearly with the level: 40 and 5 per level give 60 at level 5.
            const int64_t nSteal =
                ptRow->nParam[0] + static_cast<int64_t>(tCharges.nLevel - 1) * ptRow->nParam[1];
            if (tCharges.nCharges == 1)
            {
                sAdd(&ptDamage->nLifeDrain, nSteal);
            }
            else
            {
                // One charge drains life only. Two drain life and mana at the base value, and more
                // than two drain both at double: a base of 60 gives 60 life, then 60 of each, then
                // 120 of each.
                const int64_t nEach = tCharges.nCharges == 2 ? nSteal : 2 * nSteal;
                sAdd(&ptDamage->nLifeDrain, nEach);
                sAdd(&ptDamage->nManaDrain, nEach);
            }
            break;
        }
        case 3:
            SkillsRollElementalDamage(hAttacker, ptDamage, tCharges.nSkill, tCharges.nLevel);
            // Unlike the conversion of kind 4, freezing starts at two charges here and takes its
            // divisor from parameter 1. The divisor is tested because a zero would stop the
            // division.
            if (ptRow->nEType == ELEMTYPE_COLD && tCharges.nCharges >= 2 && tCharges.nCharges <= 3 &&
                ptRow->nParam[1] != 0)
            {
                sAdd(&ptDamage->nFreezeLength, ptDamage->nColdLength / ptRow->nParam[1]);
            }
            ptDamage->wResultFlags |= sgcElementalCharges;
            break;
        case 4:
            sSkillsAddProgressiveConversion(hAttacker, ptDamage, tCharges);
            break;
        // Kind 1 ends up here too, as its share was already added as a damage percent.
        default:
            break;
        }
    }
}

// Spends all charges of the attacker after a landed blow. For each charged state it takes the list
// off the unit, runs the effect slots for the count, queues the skill message and frees the list.
// It does nothing for a miss, for an attacker already releasing, or without a target in reach.
void SkillsReleaseProgressiveCharges(SGAMEDATA* ptGame, HUNIT hAttacker, SDAMAGE* ptDamage)
{
    if (ptGame == nullptr || hAttacker == nullptr || ptDamage == nullptr ||
        (ptDamage->wResultFlags & sgcHitLanded) == 0 || sReleasing(hAttacker))
    {
        return;
    }
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hAttacker);
    // Returning here leaves the lists and states untouched, so the charges are kept for a later
    // blow.
    if (hTarget == nullptr || !UnitIsInAttackRange(hAttacker, hTarget, 0))
    {
        return;
    }
    hAttacker->dwFlags |= sgcSkillDoneFlag;
    for (const int32_t nState : sPgsvStatesOf(hAttacker))
    {
        SSTATLIST* ptList = StatsGetListByState(hAttacker, nState);
        SCHARGES tCharges{};
        // An effect run for an earlier state may have changed the unit's lists, so a state from
        // the copy can have no list left by the time its turn comes.
        if (ptList == nullptr || !sReadCharges(hAttacker, ptList, &tCharges))
        {
            continue;
        }
        const SSKILLSTATS* ptRow = tCharges.ptRow;
        // Brings the count into 1 to 3: a list with a count of 0 still runs the first slot, and a
        // larger count never indexes past the third.
        const int32_t nCharges = std::clamp(tCharges.nCharges, 1, sgcMaxCharges);
        // The message seed: one draw, the attacker's seed left as it was.
        const SSEED tSaved = hAttacker->tSeed;
        const uint32_t dwMessageSeed = SeedNextRandom(&hAttacker->tSeed);
        hAttacker->tSeed = tSaved;
        // The list leaves the unit before its effects run, so that an effect
        // that finishes again finds nothing more to spend; the effects read
        // its count from the release.
        StatsDetachList(hAttacker, ptList);
        sgvReleases.push_back({hAttacker, nState, ptList});
        const int32_t nAuraStat = ptRow->nAuraStat[0];
        // A stacking skill also runs the effects of the lower counts, each with the list set to
        // that count. For three charges, slot 0 runs with 1, slot 1 with 2, and the shared call
        // below runs slot 2 with 3.
        if (sHasFlag(ptRow, SKILLFLAG_PRGSTACK))
        {
            for (int32_t j = 1; j < nCharges; ++j)
            {
                const int32_t nSlot = ptRow->nSrvPrgFunc[j - 1];
                if (nSlot >= 1 && nSlot < SKILL_DO_SLOTS)
                {
                    StatsSetListStat(ptList, nAuraStat, j, 0);
                    SkillsCallDoFunc(ptGame, hAttacker, nSlot, tCharges.nSkill, tCharges.nLevel);
                }
            }
            // Restores the full count, since the loop left the last lower one in the list and the
            // final effect picks its missile and formula from it.
            StatsSetListStat(ptList, nAuraStat, nCharges, 0);
        }
        const int32_t nSlot = ptRow->nSrvPrgFunc[nCharges - 1];
        // A slot number of 0 or one outside the table means no effect for this count; the charges
        // are spent all the same.
        if (nSlot >= 1 && nSlot < SKILL_DO_SLOTS)
        {
            SkillsCallDoFunc(ptGame, hAttacker, nSlot, tCharges.nSkill, tCharges.nLevel);
        }
        // The entry goes before the list is freed, so no lookup through sChargeList can reach
        // freed memory.
        sgvReleases.pop_back();
        SUnitMsgQueueSkillMsg(hAttacker, hTarget, static_cast<uint16_t>(tCharges.nSkill),
                              static_cast<uint16_t>(tCharges.nLevel), dwMessageSeed, 0,
                              static_cast<uint8_t>(nCharges));
        // After the detach nothing else holds the list, so it has to be freed here or it would
        // leak.
        StatsFreeList(ptList);
    }
    // Stands after the loop, because the walk above still needs the states to find their lists. It
    // also runs when a list was skipped as unusable.
    StatsClearPgsvStates(hAttacker);
}

// ---------------------------------------------------------------------------
// Martial arts and kicks, and the effects a release of charges triggers
// ---------------------------------------------------------------------------

namespace
{

constexpr uint16_t sgcHitGetHit = 0x4;
constexpr uint16_t sgcHitKnockback = 0x8;
constexpr uint32_t sgcDamageRolled = 0x1;
constexpr uint32_t sgcDamageNoWeaponRoll = 0x2;
constexpr uint32_t sgcKickHitClass = 1;
constexpr int32_t sgcFullShare = 128;
constexpr int32_t sgcBodyRightHand = 4;
constexpr int32_t sgcBodyLeftHand = 5;
constexpr int32_t sgcRingPoints = 64;
// Longest life of a ring missile in frames, which is also the length its path is given.
constexpr int32_t sgcRingFrameCap = 77;
constexpr int32_t sgcRingPathType = 10;
constexpr int32_t sgcWanderTurnEvery = 15;
// X and Y are read with the same index, one of eight headings: index 0 moves by (2, 0), 1 by (2,
// 2), 4 by (-2, 0). Both tables have to change together.
constexpr std::array<int32_t, 8> sgcWanderX = {2, 2, 0, -2, -2, -2, 0, 2};
constexpr std::array<int32_t, 8> sgcWanderY = {0, 2, 2, 2, 0, -2, -2, -2};
constexpr int32_t sgcScatterSpread = 20;
constexpr uint32_t sgcLeapLineMask = 0x804;
// A level with this value refuses the leap outright, and one with value 2 demands a free line to
// the point. Other values skip the line test.
constexpr int32_t sgcTeleportNever = 0;
constexpr int32_t sgcTeleportInSight = 2;

// Limits the ring step message to one for the whole run of the program, whichever skill causes it.
// The atomic exchange lets just one thread write it.
std::atomic<bool> sgbRingStepLogged{false};

int32_t sEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

HUNIT sPathTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    return SkillsClassIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
}

// v + v x p / 100 in 64 bits, clamped.
int32_t sRaise(int64_t nValue, int64_t nPercent)
{
    // 200 raised by 50 percent gives 300; -100 percent gives 0. The division drops the fraction.
    return sSaturate(nValue + nValue * nPercent / 100);
}

// A draw below a span that may not fit 32 bits.
int32_t sDrawSpan(HUNIT hUnit, int64_t nSpan)
{
    return SkillsDrawBelow(
        hUnit, static_cast<int32_t>(std::min<int64_t>(nSpan, std::numeric_limits<int32_t>::max())));
}

// A progressive skill's formula by its charges, else `aurarangecalc`.
int32_t sProgressiveOrRange(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    // A formula result of 0 counts as no value: both a skill without such a formula and one whose
    // formula comes out as 0 use the range formula.
    const int32_t nValue = SkillsGetProgressiveCalc(hUnit, nSkill, nLevel);
    return nValue != 0 ? nValue : sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
}

// The kick's damage: the skill's, the kick damage of the boots and the
// attacker's attack damage, raised by the damage percent. Both hands'
// weapons leave the attack roll and come back after it.
void sSkillsKickDamage(SGAMEDATA* ptGame, SDAMAGE* ptDamage, HUNIT hAttacker, HUNIT hTarget, int32_t nSkill,
                       int32_t nLevel)
{
    // Comes first, because the percent it adds goes into the skill's damage and the boots' damage
    // below.
    SkillsAddProgressiveDamagePercent(hAttacker, ptDamage);
    ptDamage->dwAttackFlags |= sgcDamageRolled | sgcDamageNoWeaponRoll;
    const int64_t nPercent = ptDamage->nDamagePercent;
    const int32_t nMin = sRaise(SkillsGetMinDamage(hAttacker, nSkill, nLevel, 0), nPercent);
    const int32_t nMax = sRaise(SkillsGetMaxDamage(hAttacker, nSkill, nLevel, 0), nPercent);
    int32_t nArmorMin = 0;
    int32_t nArmorMax = 0;
    // Passed by address with the kick's percent as its start, so the percent used for the boots
    // may differ from the one used for the skill's own damage.
    int32_t nArmorPercent = ptDamage->nDamagePercent;
    SkillsGetArmorItemDamage(hAttacker, &nArmorMin, &nArmorMax, &nArmorPercent);
    // The boots' values are multiplied by 256 to match the scale of the skill's damage before both
    // are added: 10 becomes 2560, and with 50 percent 3840.
    const int64_t nLow =
        static_cast<int64_t>(sRaise(static_cast<int64_t>(nArmorMin) * 256, nArmorPercent)) + nMin;
    const int64_t nHigh =
        static_cast<int64_t>(sRaise(static_cast<int64_t>(nArmorMax) * 256, nArmorPercent)) + nMax;
    // The draw lies below the span, so the low end can come up and the high end can't. Equal or
    // reversed bounds give the low end, without a draw.
    sAdd(&ptDamage->nPhysical, nLow + (nHigh > nLow ? sDrawSpan(hAttacker, nHigh - nLow) : 0));
    SkillsRollElementalDamage(hAttacker, ptDamage, nSkill, nLevel);
    // Neither hand's weapon counts toward the kick; afterwards the wielded
    // weapon counts again, and the other hand's stays off as the attack roll
    // left it (only one hand's weapon counts outside a blow).
    HUNIT hReenable = nullptr;
    if (SINVENTORY* ptInventory = hAttacker->ptInventory; ptInventory != nullptr)
    {
        const HUNIT hWeapon = INVENTORYGetWieldedWeapon(ptInventory);
        const HUNIT hRight = INVENTORYGetBodyItemByLocation(ptInventory, sgcBodyRightHand);
        // Looks in the hand the wielded weapon isn't in: the left one when it is in the right,
        // otherwise the right one.
        const HUNIT hOther = INVENTORYGetBodyItemByLocation(
            ptInventory, hWeapon != nullptr && hWeapon == hRight ? sgcBodyLeftHand : sgcBodyRightHand);
        // The second entry becomes null when both lookups gave the same item, so one weapon is not
        // taken off twice.
        for (const HUNIT hItem : {hWeapon, hOther != hWeapon ? hOther : nullptr})
        {
            // Only a weapon whose stats count at present is taken off. One that is disabled or
            // already detached is passed over and therefore not switched on again at the end.
            if (hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0 && ITEMSIsNotDisabled(hItem) &&
                StatsGetAttachedToUnit(hItem, nullptr) != nullptr)
            {
                StatsAttachItemList(hAttacker, hItem, 0);
                hReenable = hItem == hWeapon ? hItem : hReenable;
            }
        }
    }
    // Rolled while the weapons' lists are off. The charge damage is added after it and before the
    // wielded weapon's list goes back on, so it too is worked out without the weapons.
    SUnitDmgRollAttackDamage(ptGame, hAttacker, hTarget, ptDamage, 1, sgcFullShare);
    SkillsAddProgressiveDamage(hAttacker, ptDamage);
    if (hReenable != nullptr)
    {
        // Has to be reached on each way out after a detach; otherwise the attacker would lose the
        // weapon's stats for later blows.
        StatsAttachItemList(hAttacker, hReenable, 1);
    }
}

// One kick, queued; the knockback with bKnockback.
void sSkillsKickHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, const SSKILLSTATS* ptRow,
                    int32_t nSkill, int32_t nLevel, bool bKnockback)
{
    SDAMAGE tDamage{};
    // The hit is rolled first, and a landed one is filled with damage. A miss is queued as well,
    // with an empty record, so the later apply step finds an entry either way.
    tDamage.wResultFlags =
        SUnitDmgRollHit(ptGame, hAttacker, hTarget,
                        sSaturate(static_cast<int64_t>(SkillsGetToHit(hAttacker, nSkill, nLevel)) +
                                  StatsGetUnitStat(hAttacker, STAT_TO_HIT_BONUS, 0)),
                        0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        if (bKnockback)
        {
            tDamage.wResultFlags |= sgcHitGetHit | sgcHitKnockback;
        }
        // Parameter 0 at level 1 plus parameter 1 for each further level: 20 and 15 give 65 at
        // level 4. The charge percent is added on top in sSkillsKickDamage.
        tDamage.nDamagePercent =
            nLevel > 0 ? sSaturate(ptRow->nParam[0] + static_cast<int64_t>(nLevel - 1) * ptRow->nParam[1])
                       : 0;
        sSkillsKickDamage(ptGame, &tDamage, hAttacker, hTarget, nSkill, nLevel);
    }
    tDamage.dwHitClass = sgcKickHitClass;
    // The hit only waits in the queue here; it takes effect when a do step applies it.
    SUnitDmgQueueHit(ptGame, hAttacker, hTarget, &tDamage, SkillsClassShare(ptRow));
}

// The knockback of the last kick: by chance against players, special
// monsters, bosses and champions, certain against the rest; one draw always.
bool sLastKickKnocksBack(HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    // A negative formula number means the target's kind has no chance of its own, and the
    // knockback is certain. The draw is made before that is tested, so the unit's seed advances
    // equally for all kinds. A chance of 30 succeeds for draws 0 to 29.
    const int32_t nCalc = SkillsClassCalcByKind(hTarget, ptRow, -1);
    const int32_t nDraw = SkillsDrawBelow(hUnit, 100);
    return nCalc < 0 || nDraw < sEval(hUnit, nCalc, nSkill, nLevel);
}

// One blow with the weapon, queued (a miss too).
void sSkillsClawHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, const SSKILLSTATS* ptRow,
                    int32_t nSkill, int32_t nLevel)
{
    SDAMAGE tDamage{};
    tDamage.wResultFlags =
        SUnitDmgRollHit(ptGame, hAttacker, hTarget,
                        sSaturate(static_cast<int64_t>(SkillsGetToHit(hAttacker, nSkill, nLevel)) +
                                  StatsGetUnitStat(hAttacker, STAT_TO_HIT_BONUS, 0)),
                        0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        tDamage.dwAttackFlags |= sgcDamageNoWeaponRoll;
        // The charge percent and the formula's percent both have to be in the record before the
        // attack roll. Charge drains and elements follow after it, so they are not part of that
        // roll.
        SkillsAddProgressiveDamagePercent(hAttacker, &tDamage);
        sAdd(&tDamage.nDamagePercent, sEval(hAttacker, ptRow->nCalc[0], nSkill, nLevel));
        if (ptRow->nEType != 0)
        {
            SkillsClassConvert(hAttacker, ptRow, nSkill, nLevel, &tDamage);
            SkillsRollElementalDamage(hAttacker, &tDamage, nSkill, nLevel);
        }
        // The row's share is applied in this roll and the hit is then queued with the full share.
        // The kick does it the other way round, so the share counts once in both.
        SUnitDmgRollAttackDamage(ptGame, hAttacker, hTarget, &tDamage, 0, SkillsClassShare(ptRow));
        SkillsAddProgressiveDamage(hAttacker, &tDamage);
    }
    SUnitDmgQueueHit(ptGame, hAttacker, hTarget, &tDamage, sgcFullShare);
}

// The queued hit on the target spends the attacker's charges and lands.
void sReleaseAndApply(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget)
{
    if (SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(hUnit, hTarget); ptQueued != nullptr)
    {
        // The release works on a copy, since an effect it runs can apply the queued hit itself, as
        // sSrvDoFunc038 does, and the pointer would then no longer be good. What the effects
        // change in the copy doesn't reach the queued hit.
        SDAMAGE tCopy = *ptQueued;
        SkillsReleaseProgressiveCharges(ptGame, hUnit, &tCopy);
    }
    // Runs even when no queued hit was found, and after the release, so the effects start before
    // the blow itself lands.
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
}

// The ring missiles' paths: at most 77 frames, their own seed, a path of the
// missile's frame count.
void sRingPathStart(HUNIT hMissile, uint32_t dwSeed)
{
    if (MissileGetTotalFrames(hMissile) > sgcRingFrameCap)
    {
        // Total and current frame are lowered together, so that the missile's remaining life
        // matches its new length. The path distance below uses the lowered value.
        MissileSetTotalFrames(hMissile, sgcRingFrameCap);
        MissileSetCurrentFrame(hMissile, sgcRingFrameCap);
    }
    SeedInit(&hMissile->tSeed, dwSeed);
    if (hMissile->hPath != nullptr)
    {
        PathSetType(hMissile->hPath, sgcRingPathType);
        PathSetDistMax(hMissile->hPath, MissileGetTotalFrames(hMissile));
    }
}

void sSkillsRingMissilePathCallback(HUNIT hMissile, void* pValue)
{
    // The argument carries a 32-bit seed in the pointer's bits, as sCreateRing packed it; it is no
    // address and must not be dereferenced.
    sRingPathStart(hMissile, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pValue)));
    if (hMissile->hPath != nullptr)
    {
        PathUpdate(hMissile->hPath, hMissile, 0);
    }
}

// A wandering path: the missile turns a few 64ths of a circle each step and
// swings the other way every 15 steps.
void sSkillsWanderingPathCallback(HUNIT hMissile, void* pValue)
{
    sRingPathStart(hMissile, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pValue)));
    HPATH hPath = hMissile->hPath;
    if (hPath == nullptr)
    {
        return;
    }
    SPATHPOINT* ptSteps = nullptr;
    PathGetSteps(hPath, &ptSteps);
    // The number of steps is bounded by MAXPATHLEN before anything is written to the step array,
    // and a negative frame count becomes zero steps.
    const int32_t nSteps = std::clamp(MissileGetTotalFrames(hMissile), 0, MAXPATHLEN);
    // The path starts out toward the target point; the turns below are then added to this heading.
    int32_t nDirection = UnitGetDirectionToPoint(hMissile, PathGetTargetX(hPath), PathGetTargetY(hPath));
    int32_t nSign = (SeedNextRandom(&hMissile->tSeed) & 1) != 0 ? 1 : -1;
    int32_t nTurn = 2 + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, 3));
    int32_t nX = UnitGetPosX(hMissile);
    int32_t nY = UnitGetPosY(hMissile);
    for (int32_t i = 0; i < nSteps; ++i)
    {
        nDirection += nTurn * nSign;
        // The double remainder keeps the heading within 0 to 63 after turns to the left: -5
        // becomes 59. The mask then holds the table's answer within the eight entries of the step
        // tables.
        const int32_t nWay = MonsterGetDirectionTableB(((nDirection % 64) + 64) % 64) & 7;
        nX += sgcWanderX[static_cast<size_t>(nWay)];
        nY += sgcWanderY[static_cast<size_t>(nWay)];
        ptSteps[i].wX = static_cast<uint16_t>(nX);
        ptSteps[i].wY = static_cast<uint16_t>(nY);
        // This is true for step 0 as well, so the first swing comes right after the first step and
        // the next ones after steps 15, 30 and so on. Each swing also draws a new turn width.
        if (i % sgcWanderTurnEvery == 0)
        {
            nSign = -nSign;
            nTurn = 2 + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, 3));
        }
    }
    PathSetNumSteps(hPath, nSteps);
}

// A ring of missiles from the point, every step-th point of 64, each with a
// seed of its own from the local seed.
void sCreateRing(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwSeed, int32_t nMissile, int32_t nX, int32_t nY,
                 int32_t nSkill, int32_t nLevel, int32_t nStep, PFNMISSILEINIT pfnPath, bool bWandering)
{
    if (nStep < 1)
    {
        // A step below 1 would never reach the end of the ring.
        if (!sgbRingStepLogged.exchange(true))
        {
            PaluWriteLog("skill %d: ring step %d taken as 1", nSkill, nStep);
        }
        nStep = 1;
    }
    // The parameter given to the missiles comes from this fixed skill's row, not from the skill
    // that makes the ring; if the row is not there, it is 1.
    const SSKILLSTATS* ptRingRow = DataTablesGetSkillStats(SKILL_ROAMING_CINDERS);
    const int32_t nParam =
        ptRingRow != nullptr ? sSaturate(static_cast<int64_t>(ptRingRow->nParam[1]) + 1) : 1;
    SSEED tSeed{};
    SeedInit(&tSeed, dwSeed);
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nX = nX;
    tParam.nY = nY;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    tParam.pfnInit = pfnPath;
    // The step sets the density: 1 gives 64 missiles, 4 gives 16, and 5 gives 13, from point 0 to
    // point 60.
    for (int32_t i = 0; i < sgcRingPoints; i += nStep)
    {
        SkillsGetRingPoint(i, &tParam.nTargetX, &tParam.nTargetY);
        // Drawn for each point before the missile is made, so a missile that fails to appear
        // doesn't change the seeds of those after it.
        tParam.pInitArg = reinterpret_cast<void*>(static_cast<uintptr_t>(SeedNextRandom(&tSeed)));
        const HUNIT hMissile = MissileCreate(ptGame, &tParam);
        // In a plain ring each missile gets the parameter; in a wandering ring only this one kind
        // does.
        if (hMissile != nullptr && (!bWandering || nMissile == MISSILE_FURNACE_WANDER))
        {
            MissileSetParam(hMissile, nParam);
        }
    }
}

// DO37 and DO143: a ring at the target point.
int32_t sRingAtTarget(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, PFNMISSILEINIT pfnPath,
                      bool bWandering)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // Drawn before the missile and the target point are checked, so the unit's seed moves on by
    // one even when the ring is refused.
    const uint32_t dwSeed = SeedNextRandom(&hUnit->tSeed);
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    int32_t nX = 0;
    int32_t nY = 0;
    if (nMissile <= 0 || !SkillsIsMissileRow(nMissile) || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    sCreateRing(ptGame, hUnit, dwSeed, nMissile, nX, nY, nSkill, nLevel,
                sProgressiveOrRange(hUnit, ptRow, nSkill, nLevel), pfnPath, bWandering);
    return 1;
}

// The record of the blasts around the unit (DO53, DO142).
SDAMAGE sBlastRecord(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    SDAMAGE tDamage{};
    tDamage.dwAttackFlags = sgcDamageNoWeaponRoll;
    SkillsRollPhysicalDamage(hUnit, &tDamage, nSkill, nLevel);
    SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    // The row's hit class replaces the one in the record only when it is set, so a class filled in
    // by the damage rolls is kept otherwise.
    if (ptRow->dwHitClass != 0)
    {
        tDamage.dwHitClass = ptRow->dwHitClass;
    }
    return tDamage;
}

// The area attack of DO142: each unit is attacked with a copy of the record.
struct SAREAATTACK
{
    SDAMAGE tDamage;
    int32_t nResultFlags;
    uint32_t dwHitFlags;
    // Share of the attacker's own attack damage; at 0 or less the attack roll is left out and only
    // the skill's damage counts.
    int32_t nShare;
    int32_t nToHit;
};

// Called for each unit in the radius. The skill's damage was rolled once for all of them, while
// the hit and the attack damage are rolled for each unit. The hit is queued and applied at once.
// It gives 1 for a unit that was hit and 0 for a miss.
int32_t sSkillsAreaAttackCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit)
{
    const auto* ptAttack = static_cast<const SAREAATTACK*>(ptContext->pData);
    SGAMEDATA* ptGame = ptContext->ptGame;
    HUNIT hAttacker = ptContext->hSource;
    // The shared record stays untouched, so the flags and damage of one unit don't carry over to
    // the next.
    SDAMAGE tCopy = ptAttack->tDamage;
    SkillsRollHitWithFlags(ptGame, hAttacker, hUnit, ptAttack->nResultFlags, ptAttack->nToHit, &tCopy, 0);
    if ((tCopy.wResultFlags & sgcHitLanded) == 0)
    {
        return 0;
    }
    tCopy.dwAttackFlags |= ptAttack->dwHitFlags;
    if (ptAttack->nShare > 0)
    {
        SUnitDmgRollAttackDamage(ptGame, hAttacker, hUnit, &tCopy, 0, ptAttack->nShare);
    }
    SUnitDmgQueueHit(ptGame, hAttacker, hUnit, &tCopy, sgcFullShare);
    SUnitDmgApplyQueuedHit(ptGame, hAttacker, hUnit);
    return 1;
}

} // namespace

int32_t SkillsCreateScatteredMissiles(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hSource, int32_t nMissile,
                                      int32_t nCount, int32_t nSpread, int32_t nSkill, int32_t nLevel)
{
    int32_t nX = 0;
    int32_t nY = 0;
    if (ptGame == nullptr || hUnit == nullptr || hSource == nullptr ||
        !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    // The scatter draws from a local seed: the target point comes from the
    // client, so it must not steer the unit's own later rolls.
    SSEED tSeed{};
    SkillsClassLocalSeed(hUnit, &tSeed);
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_TARGETPOS | MISSILEPARAM_RANGETOTARGET;
    // A missile cannot own missiles: a scatter out of a missile belongs to
    // the one who fired it.
    tParam.hOwner = SkillsClassIsActor(hUnit) ? hUnit : hSource;
    tParam.hSource = hSource;
    tParam.nMissile = nMissile;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    // With a count or a spread below 2 there is nothing to scatter, and one missile flies straight
    // to the target point. That holds for a count of 0 too, so callers that want none have to test
    // it first.
    if (nCount < 2 || nSpread < 2)
    {
        tParam.nTargetX = nX;
        tParam.nTargetY = nY;
        MissileCreate(ptGame, &tParam);
        return 1;
    }
    nCount = SkillsClassCap(nCount, nSkill, "missiles");
    // A spread of 6 gives a range of 12 and offsets from -6 to 5 on each axis. The cap keeps a
    // huge spread from overflowing the coordinates' arithmetic.
    const int32_t nRange =
        static_cast<int32_t>(std::min<int64_t>(2 * static_cast<int64_t>(nSpread), 1 << 20));
    const int32_t nHalf = nRange / 2;
    for (int32_t i = 0; i < nCount; ++i)
    {
        tParam.nTargetX = nX + SkillsClassDraw(&tSeed, nRange) - nHalf;
        tParam.nTargetY = nY + SkillsClassDraw(&tSeed, nRange) - nHalf;
        // Points on the unit's own spot or right beside it are dropped: (1, 1) has the squared
        // distance 2, (2, 0) has 4 and passes. Dropped points are not drawn again, so fewer
        // missiles than the count may appear.
        if (PathDistanceSquared(UnitGetPosX(hUnit), UnitGetPosY(hUnit), tParam.nTargetX, tParam.nTargetY) > 3)
        {
            MissileCreate(ptGame, &tParam);
        }
    }
    return 1;
}

// A multi-kick: calc1 kicks, the first now.
int32_t sSrvStFunc24(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HSKILL hSkill = SkillsClassIsActor(hUnit) ? UnitGetUsedSkill(hUnit) : nullptr;
    if (ptRow == nullptr || hSkill == nullptr)
    {
        return 0;
    }
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        // Without a target no kicks are left, so an old count must not stay in the skill for the
        // do step to read.
        SkillsSetValueA(hSkill, 0);
        return 0;
    }
    if (!UnitIsInAttackRange(hUnit, hTarget, 0))
    {
        return 0;
    }
    const int32_t nKicks = SkillsClassCap(sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "kicks");
    // Holds the kicks left after this one. For three kicks it starts at 2; sSrvDoFunc042 lands the
    // queued kick, makes the second and stores 1, then makes the third and stores 0.
    SkillsSetValueA(hSkill, nKicks - 1);
    sSkillsKickHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, nKicks == 1);
    return 1;
}

// A single kick: a miss refuses the start.
int32_t sSrvStFunc27(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    SkillsAttachStat68List(hUnit, ptRow->nParam[3]);
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags =
        SUnitDmgRollHit(ptGame, hUnit, hTarget,
                        sSaturate(static_cast<int64_t>(SkillsGetToHit(hUnit, nSkill, nLevel)) +
                                  StatsGetUnitStat(hUnit, STAT_TO_HIT_BONUS, 0)),
                        0);
    // Unlike the kicks of a multi-kick, a miss is not queued here; the start fails instead.
    if ((tDamage.wResultFlags & sgcHitLanded) == 0)
    {
        return 0;
    }
    sSkillsKickDamage(ptGame, &tDamage, hUnit, hTarget, nSkill, nLevel);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
    return 1;
}

// A ring of 64 around the target, faster by calc1.
int32_t sSrvDoFunc036(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hTarget == nullptr || nLevel <= 0)
    {
        return 0;
    }
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    if (nMissile <= 0 || !SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    // The formula is added to the missile's own velocity at this level, so a result of 0 leaves
    // the speed as it is.
    SkillsCreateMissileRing(ptGame, hUnit, hTarget, nMissile, nSkill, nLevel,
                            sSaturate(static_cast<int64_t>(DataTablesGetMissileVelocity(nMissile, nLevel)) +
                                      sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel)));
    return 1;
}

int32_t sSrvDoFunc037(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sRingAtTarget(ptGame, hUnit, nSkill, nLevel, sSkillsRingMissilePathCallback, false);
}

// A blast at the target point.
int32_t sSrvDoFunc038(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    if (const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit); hTarget != nullptr)
    {
        // The waiting blow lands on the target before the blast is rolled, so the target takes the
        // blow first and the blast after it.
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    }
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    SDAMAGE tDamage{};
    SkillsRollPhysicalDamage(hUnit, &tDamage, nSkill, nLevel);
    SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    // Marked as landed without a hit roll, because the radius routine passes this one record on
    // for each unit it reaches.
    tDamage.wResultFlags |= sgcHitLanded;
    tDamage.dwAttackFlags |= sgcDamageRolled;
    SkillsForEachUnitInRadius(ptGame, hUnit, nX, nY, sProgressiveOrRange(hUnit, ptRow, nSkill, nLevel),
                              static_cast<uint32_t>(ptRow->nAuraFilter), SkillsAreaHitCallback, &tDamage, 0,
                              __FILE__, __LINE__);
    return 1;
}

// A field of missiles on random points of a disc around the target point.
int32_t sSrvDoFunc039(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    SSEED tSeed{};
    SkillsClassLocalSeed(hUnit, &tSeed);
    int32_t nX = 0;
    int32_t nY = 0;
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY) || nMissile <= 0 || !SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    const int32_t nRadius = std::clamp(sProgressiveOrRange(hUnit, ptRow, nSkill, nLevel), 0, 1 << 20);
    // The number of tries grows with the square of the radius, as the area does. It is held to 1
    // << 30 first, so that it fits 32 bits when the general cap is applied.
    const int64_t nTries = SkillsClassCap(
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(nRadius) * nRadius, 1 << 30)), nSkill,
        "tries");
    const int64_t nRadiusSquared = static_cast<int64_t>(nRadius) * nRadius;
    const HROOM hRoom = UnitGetRoom(hUnit);
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    for (int64_t i = 0; i < nTries; ++i)
    {
        // Both offsets run from the radius down to one above its negative, which covers a square.
        // The test below keeps those in the disc, about four in five: a radius of 5 makes 25 tries
        // and roughly 20 missiles.
        const int64_t nE = nRadius - SkillsClassDraw(&tSeed, 2 * nRadius);
        const int64_t nW = nRadius - SkillsClassDraw(&tSeed, 2 * nRadius);
        if (nE * nE + nW * nW > nRadiusSquared)
        {
            continue;
        }
        tParam.nX = nX + static_cast<int32_t>(nE);
        tParam.nY = nY + static_cast<int32_t>(nW);
        // A point outside the rooms that can be found from the unit's own gets no missile, and its
        // try is not repeated.
        if (hRoom != nullptr && CollisionFindRoomAt(hRoom, tParam.nX, tParam.nY) != nullptr)
        {
            MissileCreate(ptGame, &tParam);
        }
    }
    return 1;
}

// A missile standing at the target point.
int32_t sSrvDoFunc040(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nX = 0;
    int32_t nY = 0;
    if (SkillsClassRow(nSkill) == nullptr || !SkillsClassIsActor(hUnit) || nLevel <= 0 ||
        !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    if (nMissile <= 0 || !SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    SkillsCreateMissileAtTarget(ptGame, hUnit, nSkill, nLevel, nMissile, nX, nY);
    return 1;
}

// Missiles scattered from the target point, never with a zero offset.
int32_t sSrvDoFunc041(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (SkillsClassRow(nSkill) == nullptr || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    SSEED tSeed{};
    SkillsClassLocalSeed(hUnit, &tSeed);
    int32_t nX = 0;
    int32_t nY = 0;
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY) || nMissile <= 0 || !SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    const int32_t nCount =
        SkillsClassCap(SkillsGetProgressiveCalc(hUnit, nSkill, nLevel), nSkill, "missiles");
    if (nCount == 0)
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nX = nX;
    tParam.nY = nY;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    for (int32_t i = 0; i < nCount; ++i)
    {
        // Offsets run from -20 to 19 on each axis, relative to the start point and not as map
        // coordinates.
        tParam.nTargetX = SkillsClassDraw(&tSeed, 2 * sgcScatterSpread) - sgcScatterSpread;
        tParam.nTargetY = SkillsClassDraw(&tSeed, 2 * sgcScatterSpread) - sgcScatterSpread;
        // An offset of (0, 0) would give the missile no direction, so it is sent along the X axis
        // instead.
        if (tParam.nTargetX == 0 && tParam.nTargetY == 0)
        {
            tParam.nTargetX = sgcScatterSpread;
        }
        if (const HUNIT hMissile = MissileCreate(ptGame, &tParam); hMissile != nullptr)
        {
            MissileSetParam(hMissile, static_cast<int32_t>(SeedGetLow(&tSeed)));
            // Packs both offsets into one number, Y in the upper 16 bits and X in the lower: X -3
            // and Y 5 give 0x0005FFFD. The mask keeps the sign bits of a negative X out of Y's
            // half.
            MissileSetCounter(hMissile,
                              static_cast<int32_t>((static_cast<uint32_t>(tParam.nTargetY) << 16) |
                                                   (static_cast<uint32_t>(tParam.nTargetX) & 0xFFFF)));
        }
    }
    return 1;
}

// One kick of a multi-kick; the mode restarts until the last.
int32_t sSrvDoFunc042(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    const HSKILL hSkill = hTarget != nullptr ? UnitGetUsedSkill(hUnit) : nullptr;
    if (ptRow == nullptr || hTarget == nullptr || hSkill == nullptr)
    {
        return 0;
    }
    // Lands the kick queued by the start or by the previous round before the next one is rolled,
    // and lets it spend the charges.
    sReleaseAndApply(ptGame, hUnit, hTarget);
    const int32_t nLeft = SkillsGetValueA(hSkill);
    if (nLeft - 1 >= 0)
    {
        SkillsSetValueA(hSkill, nLeft - 1);
    }
    const bool bLast = nLeft - 1 < 0 || nLeft == 1;
    // The chance is drawn only for the last kick, so the earlier ones use up no random number for
    // it.
    const bool bKnockback = bLast && sLastKickKnocksBack(hUnit, hTarget, ptRow, nSkill, nLevel);
    sSkillsKickHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, bKnockback);
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    if (bLast)
    {
        return 1;
    }
    // The release may have set this flag. It has to be cleared, and the mode's time set again, for
    // the next kick to follow.
    hUnit->dwFlags &= ~sgcSkillDoneFlag;
    SUnitScaleModeTime(ptGame, hUnit, 100);
    return 1;
}

// Missiles scattered around the target point.
int32_t sSrvDoFunc043(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    const int32_t nCount = SkillsGetProgressiveCalc(hUnit, nSkill, nLevel);
    if (!SkillsIsMissileRow(nMissile) || nCount <= 0)
    {
        return 0;
    }
    // The count comes from the progressive formula and the spread from the range formula, so
    // charges change how many missiles fly but not how wide they scatter.
    return SkillsCreateScatteredMissiles(ptGame, hUnit, hUnit, nMissile, nCount,
                                         sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel), nSkill, nLevel);
}

// Claw blows with both hands in turn.
int32_t sSrvDoFunc046(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    sSkillsClawHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel);
    sReleaseAndApply(ptGame, hUnit, hTarget);
    // The odd step of the sequence ends the skill, and the even one keeps it open for the other
    // hand. This is set after the release, which would otherwise leave the flag raised after the
    // first blow.
    if (SkillsClassSequenceOdd(hUnit))
    {
        hUnit->dwFlags |= sgcSkillDoneFlag;
    }
    else
    {
        hUnit->dwFlags &= ~sgcSkillDoneFlag;
    }
    return 1;
}

// A fire burst around the target out of the blow's physical damage.
int32_t sSrvDoFunc050(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    const SDAMAGE* ptQueued = hTarget != nullptr ? SUnitDmgFindQueuedHit(hUnit, hTarget) : nullptr;
    if (ptRow == nullptr || ptQueued == nullptr)
    {
        return 0;
    }
    // Copied, with the target's place, before the blow is applied: applying uses up the queued hit
    // and may move or kill the target, while the burst needs the damage and the spot as they were.
    const SDAMAGE tKept = *ptQueued;
    const int32_t nX = UnitGetPosX(hTarget);
    const int32_t nY = UnitGetPosY(hTarget);
    sReleaseAndApply(ptGame, hUnit, hTarget);
    // The blow can cost the attacker its own life, and a dead unit makes no burst.
    if (SUnitIsDead(hUnit))
    {
        return 1;
    }
    SDAMAGE tDamage{};
    // Formula and fire mastery are added, not multiplied: 60 and 40 turn all of the blow's
    // physical damage into fire for the burst. The target still takes the physical damage itself.
    const int64_t nPercent = static_cast<int64_t>(sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel)) +
                             StatsGetUnitStat(hUnit, STAT_FIRE_MASTERY_PERCENT, 0);
    tDamage.nFire = sSaturate(static_cast<int64_t>(tKept.nPhysical) * nPercent / 100);
    tDamage.wResultFlags = sgcHitLanded | sgcHitKnockback;
    SkillsAreaDamage(ptGame, hUnit, nX, nY, sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel), &tDamage, 0);
    return 1;
}

// A kick on odd sequence frames, a leap to the target point on even ones.
int32_t sSrvDoFunc052(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    if (SkillsClassSequenceOdd(hUnit))
    {
        sSkillsKickHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, false);
        sReleaseAndApply(ptGame, hUnit, hTarget);
        return 1;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return 0;
    }
    // Cleared before the checks below, so the sequence goes on to its kick even when the leap is
    // refused.
    hUnit->dwFlags &= ~sgcSkillDoneFlag;
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom));
    const int32_t nTeleport = ptLevel != nullptr ? ptLevel->nTeleport : sgcTeleportNever;
    if (nTeleport == sgcTeleportNever)
    {
        return 0;
    }
    if (nTeleport == sgcTeleportInSight && UnitTestLineToPoint(hUnit, nX, nY, sgcLeapLineMask))
    {
        return 0;
    }
    // The point comes from the client: the leap goes no farther than the
    // skill's range, and only into the rooms around the unit.
    const int64_t nRange = sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    // Both sides are squared, which saves a root: a range of 10 allows an offset of (6, 8) with
    // 100 but not (8, 8) with 128.
    if (CollisionFindRoomAt(hRoom, nX, nY) == nullptr ||
        PathDistanceSquared(UnitGetPosX(hUnit), UnitGetPosY(hUnit), nX, nY) > nRange * nRange)
    {
        return 0;
    }
    SUnitWarpUnit(ptGame, hUnit, nullptr, nX, nY, 0, 0);
    return 1;
}

// A blast around the unit.
int32_t sSrvDoFunc053(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage = sBlastRecord(hUnit, ptRow, nSkill, nLevel);
    // A blast lands on what it reaches (the area hit still rolls the
    // block), with the row's result and damage flags: a record without a
    // landed hit would hurt nobody.
    tDamage.wResultFlags = static_cast<uint16_t>(sgcHitLanded | static_cast<uint16_t>(ptRow->nResultFlags));
    tDamage.dwAttackFlags |= ptRow->dwHitFlags;
    SkillsForEachUnitInRadius(ptGame, hUnit, 0, 0, sProgressiveOrRange(hUnit, ptRow, nSkill, nLevel),
                              static_cast<uint32_t>(ptRow->nAuraFilter), SkillsAreaHitCallback, &tDamage, 0,
                              __FILE__, __LINE__);
    return 1;
}

// The attack around the unit, outside town, for a skill the unit has.
int32_t sSrvDoFunc054(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState) || !SkillsClassIsActor(hUnit) ||
        SkillsGetSkillById(hUnit, nSkill) == nullptr)
    {
        return 0;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    // In town the skill reports success without attacking, so the caller doesn't take it for a
    // failed use.
    if (hRoom != nullptr && !DungeonIsRoomInTown(hRoom))
    {
        sSrvDoFunc142(ptGame, hUnit, nSkill, nLevel);
    }
    return 1;
}

// An attack on every unit around the unit with the row's result and hit
// flags.
int32_t sSrvDoFunc142(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    SAREAATTACK tAttack{};
    tAttack.tDamage = sBlastRecord(hUnit, ptRow, nSkill, nLevel);
    tAttack.nResultFlags = ptRow->nResultFlags;
    tAttack.dwHitFlags = ptRow->dwHitFlags;
    tAttack.nShare = ptRow->nSrcDam;
    // A row that already marks its hits as landed needs no chance to hit, so 0 is passed.
    // Otherwise the chance is worked out once here and used for each unit in the radius.
    tAttack.nToHit = (ptRow->nResultFlags & sgcHitLanded) == 0 ? SkillsGetToHit(hUnit, nSkill, nLevel) : 0;
    SkillsForEachUnitInRadius(ptGame, hUnit, 0, 0, sProgressiveOrRange(hUnit, ptRow, nSkill, nLevel),
                              static_cast<uint32_t>(ptRow->nAuraFilter), sSkillsAreaAttackCallback, &tAttack,
                              0, __FILE__, __LINE__);
    return 1;
}

int32_t sSrvDoFunc143(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // Differs from sSrvDoFunc037 only in the path callback, which writes a winding course step by
    // step, and in which missiles receive the ring parameter.
    return sRingAtTarget(ptGame, hUnit, nSkill, nLevel, sSkillsWanderingPathCallback, true);
}
