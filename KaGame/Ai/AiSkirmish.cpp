// Thinks of monsters that do more than walk up and hit: they walk faster when
// hurt, charge far targets, wander when the target is far, or back off to
// regenerate under a temporary boost of their life regeneration.
#include <algorithm>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"

namespace
{

constexpr int32_t sgcStatLifeRegen = 74;
constexpr int32_t sgcRetreatLifeLimit = 75;

int32_t sAip(SGAMEDATA* ptGame, const SAIPARMS* ptParms, int32_t nParam)
{
    return AIGetAip(ptGame, ptParms, nParam);
}

// The boost is stat 74 x aip5 / 8, remembered in nParam3 so that exactly it
// is taken off again.
void sAddRegenBoost(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    const int32_t nRegen = StatsGetUnitStat(hUnit, sgcStatLifeRegen, 0);
    const int32_t nBoost = nRegen * sAip(ptGame, ptParms, 5) / 8;
    ptParms->ptAi->nParam3 = nBoost;
    if (nBoost != 0)
    {
        StatsSetUnitStat(hUnit, sgcStatLifeRegen, nRegen + nBoost, 0);
    }
}

void sRemoveRegenBoost(HUNIT hUnit, SAICONTROL* ptAi)
{
    if (ptAi->nParam3 != 0)
    {
        StatsSetUnitStat(hUnit, sgcStatLifeRegen,
                         StatsGetUnitStat(hUnit, sgcStatLifeRegen, 0) - ptAi->nParam3, 0);
        ptAi->nParam3 = 0;
    }
}

} // namespace

void AIThinkRow7(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (!ptParms->bInRange)
    {
        const int32_t nLife = std::clamp(AIGetLifePercent(hUnit), 40, 100);
        AISetPathParams(hUnit, 0, 100 - nLife, 0);
        AIWalkToUnitType13(ptGame, hUnit, ptParms->hTarget, 7);
        return;
    }
    if (AIChance(hUnit, sAip(ptGame, ptParms, 3)))
    {
        AIAttackByAip(ptGame, hUnit, ptParms, 4);
        return;
    }
    if (AIChance(hUnit, sAip(ptGame, ptParms, 3)))
    {
        AICircleTarget(ptGame, hUnit, ptParms->hTarget, 4, 0);
        return;
    }
    AIIdle(ptGame, hUnit, 15);
}

void AIThinkRow10(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SMONSTERSCALING tScaling{};
    MonsterGetPlayerScaling(ptGame, UnitGetRoom(hUnit), hUnit, &tScaling);
    const int32_t nDifficulty = std::clamp(tScaling.nDifficulty, 0, 2);
    const auto sCharge = [&]
    {
        AISetPathParams(hUnit, 13, sAip(ptGame, ptParms, 4), 0);
        AIRunToUnitRange(ptGame, hUnit, ptParms->hTarget, 3);
    };
    if (ptParms->nDistance > 20 - 3 * nDifficulty)
    {
        sCharge();
        return;
    }
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, sAip(ptGame, ptParms, 3)))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, sAip(ptGame, ptParms, 2));
        return;
    }
    if (AIRoll(hUnit) >= sAip(ptGame, ptParms, 1))
    {
        AIIdle(ptGame, hUnit, sAip(ptGame, ptParms, 2));
        return;
    }
    if (AIRoll(hUnit) >= sAip(ptGame, ptParms, 5))
    {
        AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
        return;
    }
    sCharge();
}

void AIThinkRow11(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nRunBonus = AIGetRunBonus(ptParms->ptMonsterStats);
    const int32_t nLife = AIGetLifePercent(hUnit);
    if (ptAi->nParam1 != 0)
    {
        ptAi->nParam2 = 0;
        --ptAi->nParam1;
        if (ptAi->nParam1 == 0 || nLife > sgcRetreatLifeLimit)
        {
            sRemoveRegenBoost(hUnit, ptAi);
        }
        if (ptParms->bInRange && AIChance(hUnit, 33))
        {
            AIAttackByAip(ptGame, hUnit, ptParms, 4);
            return;
        }
        if (!ptParms->bInRange && nLife > sgcRetreatLifeLimit)
        {
            ptAi->nParam1 = 0;
            AISetPathParams(hUnit, 13, nRunBonus, 0);
            AIWalkToUnitType13(ptGame, hUnit, hTarget, 7);
            return;
        }
        if (ptParms->nDistance >= 24 && !AIWasJustHit(hUnit))
        {
            if (AIChance(hUnit, 33))
            {
                AICircleTarget(ptGame, hUnit, hTarget, 4, 0);
            }
            AIIdle(ptGame, hUnit, 20);
            return;
        }
        AISetPathParams(hUnit, 2, nRunBonus, 0);
        if (AIStepFromUnit(ptGame, hUnit, hTarget, 15, 1) != 0)
        {
            return;
        }
        if (!ptParms->bInRange)
        {
            AIWander(ptGame, hUnit, 5);
            return;
        }
        AIAttackByAip(ptGame, hUnit, ptParms, 4);
        return;
    }
    if (!ptParms->bInRange)
    {
        AIWalkToUnitType13(ptGame, hUnit, hTarget, 7);
        return;
    }
    if (AIWasJustHit(hUnit))
    {
        if (nLife < sAip(ptGame, ptParms, 1) && AIChance(hUnit, 50))
        {
            ptAi->nParam1 = static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % 5) + 2;
            sAddRegenBoost(ptGame, hUnit, ptParms);
            AISetPathParams(hUnit, 2, nRunBonus, 0);
            AIStepFromUnit(ptGame, hUnit, hTarget, 15, 0);
            return;
        }
        if (ptAi->nParam2 == 0)
        {
            ptAi->nParam2 = 1;
            AIAttackByAip(ptGame, hUnit, ptParms, 4);
            return;
        }
        if (AIChance(hUnit, 20))
        {
            AICircleTarget(ptGame, hUnit, hTarget, 3, 0);
            ptAi->nParam2 = 0;
            return;
        }
    }
    if (ptAi->nParam2 != 0 && AIRoll(hUnit) >= sAip(ptGame, ptParms, 3))
    {
        if (AIChance(hUnit, sAip(ptGame, ptParms, 2)))
        {
            AICircleTarget(ptGame, hUnit, hTarget, 3, 0);
            ptAi->nParam2 = 0;
        }
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    ptAi->nParam2 = 1;
    AIAttackByAip(ptGame, hUnit, ptParms, 4);
}

// A state change in the middle of a retreat takes the boost off before the
// change goes through, so a later retreat cannot stack a second one.
void AILeaveRow11(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    sRemoveRegenBoost(hUnit, ptAi);
    AISetState(ptGame, hUnit, ptAi, ptAi->eState);
    AIIdle(ptGame, hUnit, 1);
}

void AIThinkRow21(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (!AIWasJustHit(hUnit) || ptParms->bInRange)
    {
        if (ptParms->nDistance > sAip(ptGame, ptParms, 1))
        {
            if (AIChance(hUnit, sAip(ptGame, ptParms, 2)))
            {
                AIWander(ptGame, hUnit, 3);
                return;
            }
            AIIdle(ptGame, hUnit, sAip(ptGame, ptParms, 5));
            return;
        }
        if (ptParms->bInRange)
        {
            if (AIChance(hUnit, sAip(ptGame, ptParms, 3)))
            {
                AIAttackByAip(ptGame, hUnit, ptParms, 4);
                return;
            }
            AIIdle(ptGame, hUnit, sAip(ptGame, ptParms, 5));
        }
    }
    AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
}
