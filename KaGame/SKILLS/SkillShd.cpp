// Progressive charges: a skill keeps its charge count in a stat list of its
// caster (state `aurastate`, count in `aurastat1`, skill and level in stats
// 350 and 351). The count chooses the skill's missile and formula, every
// landed blow of the caster gains damage from it, and a finishing blow
// spends the charges through the skill's effect slots.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

constexpr int32_t sgcSkillStat = 350;
constexpr int32_t sgcSkillLevelStat = 351;
constexpr int32_t sgcMaxCharges = 3;
constexpr uint16_t sgcHitLanded = 0x1;
constexpr uint16_t sgcElementalCharges = 0x4000;
constexpr uint32_t sgcSkillDoneFlag = 0x40;

// The charge list being spent by a release: it is off its unit while the
// effect slots run, and the missile and formula choices read it from here.
struct SRELEASE
{
    HUNIT hUnit;
    int32_t nState;
    SSTATLIST* ptList;
};
thread_local std::vector<SRELEASE> sgvReleases;

bool sHasFlag(const SSKILLSTATS* ptRow, int32_t nBit)
{
    return ((ptRow->dwFlags[nBit / 32] >> (nBit % 32)) & 1) != 0;
}

int32_t sSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void sAdd(int32_t* pnField, int64_t nValue)
{
    *pnField = sSaturate(*pnField + nValue);
}

bool sReleasing(HUNIT hUnit)
{
    return std::any_of(sgvReleases.begin(), sgvReleases.end(),
                       [hUnit](const SRELEASE& tRelease) { return tRelease.hUnit == hUnit; });
}

SSTATLIST* sChargeList(HUNIT hUnit, int32_t nState)
{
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
    int32_t nLevel;
    int32_t nCharges;
};

bool sReadCharges(HUNIT hUnit, SSTATLIST* ptList, SCHARGES* ptOut)
{
    const int32_t nSkill = StatsGetListStat(ptList, sgcSkillStat, 0);
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptRow == nullptr)
    {
        return false;
    }
    const HSKILL hOwn = SkillsGetSkillById(hUnit, nSkill);
    const int32_t nOwnLevel = hOwn != nullptr ? SkillsGetLevel(hUnit, hOwn, 1) : 0;
    ptOut->ptRow = ptRow;
    ptOut->nSkill = nSkill;
    ptOut->nLevel = std::max(StatsGetListStat(ptList, sgcSkillLevelStat, 0), nOwnLevel);
    ptOut->nCharges =
        SkillsIsStatRow(ptRow->nAuraStat[0]) ? StatsGetListStat(ptList, ptRow->nAuraStat[0], 0) : 0;
    return ptOut->nLevel > 0 && SkillsIsStatRow(ptRow->nAuraStat[0]);
}

// The pgsv states the unit has now, taken before any list goes.
std::vector<int32_t> sPgsvStatesOf(HUNIT hUnit)
{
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
    if (ptRow->nEType == 4 && tCharges.nCharges == 3 && ptRow->nParam[4] != 0)
    {
        sAdd(&ptDamage->nFreezeLength, ptDamage->nColdLength / ptRow->nParam[4]);
    }
    ptDamage->wResultFlags |= sgcElementalCharges;
    const int32_t nPercent =
        std::min(SkillsEvalCalc(hAttacker, ptRow->nCalc[0], tCharges.nSkill, tCharges.nLevel), 100);
    if (nPercent > 0 && ptDamage->nPhysical > 0)
    {
        const auto nPart = static_cast<int32_t>(std::min<int64_t>(
            static_cast<int64_t>(ptDamage->nPhysical) * nPercent / 100, ptDamage->nPhysical));
        ptDamage->nPhysical -= nPart;
        SkillsAddElementalDamage(hAttacker, ptDamage, ptRow->nEType, nPart, 0, nullptr, nullptr);
    }
}

} // namespace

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

void SkillsAddProgressiveDamagePercent(HUNIT hAttacker, SDAMAGE* ptDamage)
{
    if (hAttacker == nullptr || ptDamage == nullptr || (ptDamage->wResultFlags & sgcHitLanded) == 0)
    {
        return;
    }
    SGAMEDATA* ptGame = hAttacker->ptGame;
    for (const int32_t nState : sPgsvStatesOf(hAttacker))
    {
        SSTATLIST* ptList = StatsGetListByState(hAttacker, nState);
        SCHARGES tCharges{};
        if (ptList == nullptr || !sReadCharges(hAttacker, ptList, &tCharges) ||
            tCharges.ptRow->nPrgDam != 1 || tCharges.nCharges <= 0)
        {
            continue;
        }
        const int64_t nPercent =
            static_cast<int64_t>(tCharges.nCharges) *
            SkillsEvalCalc(hAttacker, tCharges.ptRow->nCalc[0], tCharges.nSkill, tCharges.nLevel);
        sAdd(&ptDamage->nDamagePercent, nPercent);
        const HUNIT hTarget = ptGame != nullptr ? SUnitGetPathTarget(ptGame, hAttacker) : nullptr;
        const int32_t nOverlay = tCharges.ptRow->nTgtOverlay;
        if (hTarget != nullptr && nOverlay >= 1 && nOverlay < sgtDataTables.nOverlayStats)
        {
            UnitSetStateStat(hTarget, nOverlay, 0);
        }
    }
}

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
            const int64_t nSteal =
                ptRow->nParam[0] + static_cast<int64_t>(tCharges.nLevel - 1) * ptRow->nParam[1];
            if (tCharges.nCharges == 1)
            {
                sAdd(&ptDamage->nLifeDrain, nSteal);
            }
            else
            {
                const int64_t nEach = tCharges.nCharges == 2 ? nSteal : 2 * nSteal;
                sAdd(&ptDamage->nLifeDrain, nEach);
                sAdd(&ptDamage->nManaDrain, nEach);
            }
            break;
        }
        case 3:
            SkillsRollElementalDamage(hAttacker, ptDamage, tCharges.nSkill, tCharges.nLevel);
            if (ptRow->nEType == 4 && tCharges.nCharges >= 2 && tCharges.nCharges <= 3 &&
                ptRow->nParam[1] != 0)
            {
                sAdd(&ptDamage->nFreezeLength, ptDamage->nColdLength / ptRow->nParam[1]);
            }
            ptDamage->wResultFlags |= sgcElementalCharges;
            break;
        case 4:
            sSkillsAddProgressiveConversion(hAttacker, ptDamage, tCharges);
            break;
        default:
            break;
        }
    }
}

void SkillsReleaseProgressiveCharges(SGAMEDATA* ptGame, HUNIT hAttacker, SDAMAGE* ptDamage)
{
    if (ptGame == nullptr || hAttacker == nullptr || ptDamage == nullptr ||
        (ptDamage->wResultFlags & sgcHitLanded) == 0 || sReleasing(hAttacker))
    {
        return;
    }
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hAttacker);
    if (hTarget == nullptr || !UnitIsInAttackRange(hAttacker, hTarget, 0))
    {
        return;
    }
    hAttacker->dwFlags |= sgcSkillDoneFlag;
    for (const int32_t nState : sPgsvStatesOf(hAttacker))
    {
        SSTATLIST* ptList = StatsGetListByState(hAttacker, nState);
        SCHARGES tCharges{};
        if (ptList == nullptr || !sReadCharges(hAttacker, ptList, &tCharges))
        {
            continue;
        }
        const SSKILLSTATS* ptRow = tCharges.ptRow;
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
            StatsSetListStat(ptList, nAuraStat, nCharges, 0);
        }
        const int32_t nSlot = ptRow->nSrvPrgFunc[nCharges - 1];
        if (nSlot >= 1 && nSlot < SKILL_DO_SLOTS)
        {
            SkillsCallDoFunc(ptGame, hAttacker, nSlot, tCharges.nSkill, tCharges.nLevel);
        }
        sgvReleases.pop_back();
        SUnitMsgQueueSkillMsg(hAttacker, hTarget, static_cast<uint16_t>(tCharges.nSkill),
                              static_cast<uint16_t>(tCharges.nLevel), dwMessageSeed, 0,
                              static_cast<uint8_t>(nCharges));
        StatsFreeList(ptList);
    }
    StatsClearPgsvStates(hAttacker);
}
