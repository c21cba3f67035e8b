// The stat fillers of skill states (a state list gets the skill's aura or
// passive stats at a level) and the plain attack of a unit in a
// shape-change state.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

constexpr int32_t sgcSkillStat = 350;
constexpr int32_t sgcFullShare = 128;
// A value for this stat is written to the next one as well.
constexpr int32_t sgcPairedStat = 68;

template <size_t N>
void sSetStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel,
               const int16_t (&nStats)[N], const int32_t (&nCalcs)[N])
{
    if (hUnit == nullptr || ptList == nullptr)
    {
        return;
    }
    if (ptRow == nullptr)
    {
        ptRow = DataTablesGetSkillStats(nSkill);
        if (ptRow == nullptr)
        {
            return;
        }
    }
    for (size_t i = 0; i < N; ++i)
    {
        const int32_t nStat = nStats[i];
        if (!SkillsIsStatRow(nStat))
        {
            continue;
        }
        const int32_t nValue = SkillsEvalCalc(hUnit, nCalcs[i], nSkill, nLevel);
        if (nValue == 0)
        {
            continue;
        }
        StatsSetListStat(ptList, nStat, nValue, 0);
        if (nStat == sgcPairedStat)
        {
            StatsSetListStat(ptList, sgcPairedStat + 1, nValue, 0);
        }
    }
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
}

const SSKILLSTATS* sRowOr(const SSKILLSTATS* ptRow, int32_t nSkill)
{
    return ptRow != nullptr ? ptRow : DataTablesGetSkillStats(nSkill);
}

} // namespace

void SkillsSetAuraStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLSTATS* ptSkillsRow, int32_t nSkill,
                        int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sRowOr(ptSkillsRow, nSkill);
    if (ptRow != nullptr)
    {
        sSetStats(hUnit, ptList, ptRow, nSkill, nLevel, ptRow->nAuraStat, ptRow->nAuraStatCalc);
    }
}

void SkillsSetPassiveStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLSTATS* ptSkillsRow, int32_t nSkill,
                           int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sRowOr(ptSkillsRow, nSkill);
    if (ptRow != nullptr)
    {
        sSetStats(hUnit, ptList, ptRow, nSkill, nLevel, ptRow->nPassiveStat, ptRow->nPassiveCalc);
    }
}

int32_t SkillsStartShapeAttack(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nLevel)
{
    const HUNIT hTarget = ptGame != nullptr && hUnit != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    int64_t nToHit = 0;
    int32_t nShare = sgcFullShare;
    for (int32_t n = 0; n < sgtDataTables.nDisguiseStates; ++n)
    {
        const int32_t nState = sgtDataTables.pwDisguiseStates[n];
        SSTATLIST* ptList = StatsGetState(hUnit, nState) != 0 ? StatsGetListByState(hUnit, nState) : nullptr;
        const int32_t nSkill = ptList != nullptr ? StatsGetListStat(ptList, sgcSkillStat, 0) : -1;
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
        if (ptRow == nullptr)
        {
            continue;
        }
        nToHit += SkillsGetToHit(hUnit, nSkill, nLevel);
        if (ptRow->nSrcDam != 0)
        {
            nShare = ptRow->nSrcDam;
        }
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags = SUnitDmgRollHit(
        ptGame, hUnit, hTarget, static_cast<int32_t>(std::clamp<int64_t>(nToHit, INT32_MIN, INT32_MAX)), 0);
    tDamage.dwHitClass = 1;
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, nShare);
    return 1;
}
