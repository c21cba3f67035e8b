// Thinks of monsters that do more than walk up and hit: they keep a distance,
// back off after a blow, walk faster when hurt, charge far targets, flee when
// low, curl up or back off to regenerate under a temporary boost of their
// life regeneration, or run from players who finished a certain quest.
#include <algorithm>
#include <utility>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// A think picks the next action of its row from such things as distance, range, life, a recent hit
// and the aip numbers of the monster row, with dice between the choices. What has to last until
// the next think sits in nParam1 to nParam3 of the control record, and the rows give these their
// own meaning: a phase, a countdown or a pause. Rows 11 and 29 raise a stat while they recover, so
// each has a leave function that takes the raise off before the state changes.
constexpr int32_t sgcRetreatLifeLimit = 75;

constexpr uint32_t sgcCollisionFlee = 0x40;
// Row 48 runs from players who completed the hunt of act 3 while in this act.
constexpr int32_t sgcFearedQuestAct = 2;
// The component byte row 73 tests before its ranged skill.
constexpr int32_t sgcRow73Component = 10;
constexpr int32_t sgcRow73ComponentMax = 3;
// Row 28's aip5 flags: switch to the nearest enemy, use skill 2, use skill 3.
constexpr int32_t sgcRow28Switch = 1;
// The flags are separate bits: an aip5 of 5 allows the switch and skill 3 but not skill 2.
constexpr int32_t sgcRow28Skill2 = 2;
constexpr int32_t sgcRow28Skill3 = 4;
// Think counts, not frames. The pause is lowered at the start of a think, so after a use ten
// thinks pass without these skills and the eleventh may use one again.
constexpr int32_t sgcRow28SkillPause = 11;

// An action that could not start would leave the monster without a next
// think: it waits instead.
// A mode without a target, aimed at where the monster stands.
void sModeInPlace(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode)
{
    AIDoModeAtPoint(ptGame, hUnit, eMode, UnitGetPosX(hUnit), UnitGetPosY(hUnit));
}

bool sHasSkill(const SAIPARMS* ptParms, int32_t nSlot)
{
    // A negative id marks an empty slot. Rows ask this before they commit to a skill, so that a
    // monster without it takes another branch.
    return AIGetClassSkill(ptParms, nSlot) >= 0;
}

// The boost is stat 74 x aip5 / 8, remembered in nParam3 so that exactly it
// is taken off again.
void sAddRegenBoost(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    const int32_t nRegen = StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0);
    // A regeneration of 40 with aip5 at 24 gives a boost of 120 and a new value of 160. nParam3 is
    // overwritten here, so a boost that is still on has to be removed first or its amount would be
    // lost.
    const int32_t nBoost = nRegen * AIGetAip(ptGame, ptParms, 5) / 8;
    ptParms->ptAi->nParam3 = nBoost;
    if (nBoost != 0)
    {
        StatsSetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, nRegen + nBoost, 0);
    }
}

void sRemoveRegenBoost(HUNIT hUnit, SAICONTROL* ptAi)
{
    // Clearing nParam3 after the subtraction makes a second call harmless, so callers need not
    // know whether a boost is on.
    if (ptAi->nParam3 != 0)
    {
        StatsSetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME,
                         StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0) - ptAi->nParam3, 0);
        ptAi->nParam3 = 0;
    }
}

} // namespace

// Row 7: strikes or circles its target; walks faster the more it is hurt.
void AIThinkRow7(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (!ptParms->bInRange)
    {
        // The clamp limits the bonus to between 0 and 60: life of 70 percent gives 30, and
        // anything from 40 percent down gives 60.
        const int32_t nLife = std::clamp(AIGetLifePercent(hUnit), 40, 100);
        AISetPathParams(hUnit, 0, 100 - nLife, 0);
        AIWalkToUnitType13(ptGame, hUnit, ptParms->hTarget, 7);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AIAttackByAip(ptGame, hUnit, ptParms, 4);
        return;
    }
    // This roll happens only after the attack roll failed. An aip3 of 60 thus means a blow in 60
    // cases of 100, a circle in 24 and a pause in 16.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AICircleTarget(ptGame, hUnit, ptParms->hTarget, 4, 0);
        return;
    }
    AIIdle(ptGame, hUnit, 15);
}

// Row 10: charges far targets (farther away the harder the game), else walks up and strikes.
void AIThinkRow10(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SMONSTERSCALING tScaling{};
    MonsterGetPlayerScaling(ptGame, UnitGetRoom(hUnit), hUnit, &tScaling);
    // The difficulty enters the charge distance below, so the clamp keeps that distance within 14
    // and 20.
    const int32_t nDifficulty = std::clamp(tScaling.nDifficulty, 0, 2);
    const auto sCharge = [&]
    {
        AISetPathParams(hUnit, 13, AIGetAip(ptGame, ptParms, 4), 0);
        AIRunToUnitRange(ptGame, hUnit, ptParms->hTarget, 3);
    };
    // The limit is 20 at difficulty 0, 17 at 1 and 14 at 2. A target beyond it is charged without
    // any roll.
    if (ptParms->nDistance > 20 - 3 * nDifficulty)
    {
        sCharge();
        return;
    }
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    // In the middle distance two rolls decide: failing aip1 means a pause of aip2 length, and
    // after that failing aip5 means a walk, while passing both means a charge.
    if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 5))
    {
        AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
        return;
    }
    sCharge();
}

// Row 11: retreats to regenerate when hurt, then fights again.
void AIThinkRow11(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nRunBonus = AIGetRunBonus(ptParms->ptMonsterStats);
    const int32_t nLife = AIGetLifePercent(hUnit);
    // A nonzero nParam1 counts the thinks left in the retreat. nParam2 notes during the fight that
    // a blow has been struck, and it is cleared here so that the next fight begins with one.
    if (ptAi->nParam1 != 0)
    {
        ptAi->nParam2 = 0;
        --ptAi->nParam1;
        // The boost ends with the last retreat think or as soon as life passes 75 percent. A
        // countdown of 2 leaves 1 after the first think and 0 after the second, which still plays
        // out as a retreat but without the boost.
        if (ptAi->nParam1 == 0 || nLife > sgcRetreatLifeLimit)
        {
            sRemoveRegenBoost(hUnit, ptAi);
        }
        if (ptParms->bInRange && AIChance(hUnit, 33))
        {
            AIAttackByAip(ptGame, hUnit, ptParms, 4);
            return;
        }
        // Recovered and out of reach, the monster ends the retreat early and comes back fast. The
        // boost is already off here, because the test above used the same life limit.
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
        // When no step away is possible the monster wanders if the target is out of range and
        // strikes if it is not, so being cornered does not leave it passive.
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
        if (nLife < AIGetAip(ptGame, ptParms, 1) && AIChance(hUnit, 50))
        {
            // The remainder of 0 to 4 plus 2 gives a retreat of 2 to 6 thinks. No boost can be on
            // at this point, since both ways out of a retreat remove it first.
            ptAi->nParam1 = static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % 5) + 2;
            sAddRegenBoost(ptGame, hUnit, ptParms);
            AISetPathParams(hUnit, 2, nRunBonus, 0);
            AIStepFromUnit(ptGame, hUnit, hTarget, 15, 0);
            return;
        }
        // The first hit after a pause or a circle is answered with a blow at once. Later hits have
        // a chance of 20 to make it circle instead.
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
    // Right after a blow the monster may pause, depending on aip3. With nParam2 at 0 this is
    // skipped and the blow below follows for certain.
    if (ptAi->nParam2 != 0 && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 3))
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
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
    // Only nParam3 knows how much was added, so the amount is taken off before AISetState gets the
    // control record.
    SAICONTROL* ptAi = ptParms->ptAi;
    sRemoveRegenBoost(hUnit, ptAi);
    AISetState(ptGame, hUnit, ptAi, ptAi->eState);
    AIIdle(ptGame, hUnit, 1);
}

// Row 21: wanders while its target is far; walks up and strikes when hit or near.
void AIThinkRow21(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // A hit from out of range skips the wandering and idling, and the monster walks straight at
    // its target.
    if (!AIWasJustHit(hUnit) || ptParms->bInRange)
    {
        if (ptParms->nDistance > AIGetAip(ptGame, ptParms, 1))
        {
            if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
            {
                AIWander(ptGame, hUnit, 3);
                return;
            }
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
            return;
        }
        if (ptParms->bInRange)
        {
            if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
            {
                AIAttackByAip(ptGame, hUnit, ptParms, 4);
                return;
            }
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
        }
    }
    AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
}

// Row 4: backs off when hurt and shoots with its second attack mode.
void AIThinkRow4(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nDistance = ptParms->nDistance;
    int32_t nNear = AI_NO_DISTANCE;
    BOOL bNearInRange = 0;
    // The lambda answers whether a shot is due. Where it returns false an action was already
    // given, so no second one may follow; where it returns true nothing has been started yet.
    const bool bShoot = [&]
    {
        if (AIWasJustHit(hUnit) && !ptParms->bInRange)
        {
            return true;
        }
        if (AIGetLifePercent(hUnit) < AIGetAip(ptGame, ptParms, 1))
        {
            if (nDistance <= 2)
            {
                AISetPathParams(hUnit, 0, 50, 0);
                // Within 2 the hurt monster steps away. Only if that step fails does it shoot at
                // close quarters, so the think does not end without an action.
                return AIStepFromUnit(ptGame, hUnit, hTarget, 5, 1) == 0;
            }
            if (nDistance > 15)
            {
                AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hTarget, 6), 10);
                return false;
            }
            // The search only decides whether some enemy is near enough to bother shooting; the
            // shot itself still goes to hTarget. Its distance and range results are not used
            // further. Failing aip4 leads to a circle or a short pause.
            if (AIFindTargetNear(ptGame, hUnit, &nNear, &bNearInRange) == nullptr ||
                AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 4))
            {
                if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
                {
                    AICircleOrWait(ptGame, hUnit, hTarget, 3);
                }
                else
                {
                    AIIdle(ptGame, hUnit, 10);
                }
                return false;
            }
            return true;
        }
        if (ptParms->bInRange)
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return false;
        }
        // For a monster with enough life the shot needs a target within 14, some enemy near and a
        // roll under aip3. Otherwise it closes in.
        if (nDistance > 14 || AIFindTargetNear(ptGame, hUnit, &nNear, &bNearInRange) == nullptr ||
            AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 3))
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
            return false;
        }
        return true;
    }();
    if (bShoot)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
    }
}

// Row 5: rushes in, strikes and steps back after a hit.
void AIThinkRow5(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // nParam1 of 1 means that the last think began a rush. Arriving in range then brings a blow
    // without a roll.
    if (ptAi->nParam1 == 1 && ptParms->bInRange)
    {
        ptAi->nParam1 = 0;
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    // The rush mark lasts for one think. A monster that has not arrived must win the aip1 roll
    // again to keep rushing.
    ptAi->nParam1 = 0;
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AISetPathParams(hUnit, 0, AIGetAip(ptGame, ptParms, 5), ptParms->nDistance);
        ptAi->nParam1 = 1;
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    else if (ptParms->nDistance > 3)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            // The value of -50 is used for the wander of the aip2 case. The other wander sets it
            // back to 0, so an earlier setting from a rush or a step back does not carry over.
            AISetPathParams(hUnit, 0, -50, 0);
            AIWanderOrWait(ptGame, hUnit, 4);
            return;
        }
        AISetPathParams(hUnit, 0, 0, 0);
        AIWanderOrWait(ptGame, hUnit, 3);
        return;
    }
    // Two cases end here: in range with a lost attack roll, or within 3 with a lost rush roll. The
    // monster steps back, and if it has no room it strikes.
    AISetPathParams(hUnit, 0, AIGetAip(ptGame, ptParms, 4), 0);
    if (AIStepFromUnit(ptGame, hUnit, hTarget, 4, 1) == 0)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
    }
}

// Row 24: hits and runs.
void AIThinkRow24(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    if (ptParms->bInRange)
    {
        // In range nParam2 counts blows. At 0 a strike is certain, so the monster hits at least
        // once before it may pause or run.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)) || ptAi->nParam2 == 0)
        {
            ++ptAi->nParam2;
            if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)) && sHasSkill(ptParms, 1))
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
                return;
            }
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        if (AIRoll(hUnit) > 20)
        {
            AIIdle(ptGame, hUnit, 15);
            return;
        }
        // Lost rolls end in a pause unless the second is 20 or less. The phase set here is carried
        // out by the switch in this same think.
        ptAi->nParam1 = 2;
        ptAi->nParam2 = 0;
    }
    // The phases run from 2 (step away) to 1 (wander) to 0 (run in again). Being in range is
    // handled first, so a target that catches up during any phase can be struck.
    switch (ptAi->nParam1)
    {
    case 0:
        AISetPathParams(hUnit, 13, 100, 0);
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        break;
    case 1:
        AISetPathParams(hUnit, 0, 50, 0);
        AIWanderOrWait(ptGame, hUnit, 4);
        // In this phase nParam2 counts wanders. With aip5 at 3 the fourth one brings it to 4 and
        // sends the monster back in. It is cleared so that the first blow is certain again.
        if (++ptAi->nParam2 > AIGetAip(ptGame, ptParms, 5))
        {
            ptAi->nParam1 = 0;
            ptAi->nParam2 = 0;
        }
        break;
    case 2:
        AISetPathParams(hUnit, 2, 100, 0);
        // The phase moves on even if the step fails, so a monster with no room to back off is not
        // stuck in phase 2.
        AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 10, 1), 10);
        ptAi->nParam1 = 1;
        ptAi->nParam2 = 0;
        break;
    default:
        ptAi->nParam1 = 0;
        ptAi->nParam2 = 0;
        AIIdle(ptGame, hUnit, 10);
        break;
    }
}

// Row 26: engages, retreats and buffs itself by its life.
void AIThinkRow26(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nLife = AIGetLifePercent(hUnit);
    // Phase 1 is the retreat, and it is the only value told apart from the rest. nParam2 is
    // cleared so that a new approach has to be decided afresh.
    if (ptAi->nParam1 == 1)
    {
        ptAi->nParam2 = 0;
        if (nLife <= 75)
        {
            const int32_t nAip1 = AIGetAip(ptGame, ptParms, 1);
            // While hurt, the attack chance is aip1 less 25: 60 becomes 35. At 25 or below the
            // monster does not strike during the retreat.
            if (ptParms->bInRange && nAip1 > 25 && AIChance(hUnit, nAip1 - 25))
            {
                AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            }
            else if (ptParms->nDistance >= AIGetAip(ptGame, ptParms, 4) && !AIWasJustHit(hUnit))
            {
                // Far enough away and not just hit, it gives up the retreat although its life is
                // still 75 percent or less.
                ptAi->nParam1 = 0;
                AICircleOrWait(ptGame, hUnit, hTarget, 12);
            }
            else
            {
                AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 4, 0), 10);
            }
            return;
        }
        ptAi->nParam1 = 0;
        // Above 75 percent life the retreat is over. Failing aip3 makes it circle first; passing
        // leads to the walk at the end of the function.
        if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 3))
        {
            AICircleOrWait(ptGame, hUnit, hTarget, 6);
            return;
        }
        ptAi->nParam1 = 2;
    }
    else if (ptParms->bInRange)
    {
        ptAi->nParam1 = 2;
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        }
        else if (nLife < AIGetAip(ptGame, ptParms, 5))
        {
            // Low life starts the retreat. Skill 1 is used first, without a target, and if the
            // slot is empty or STATE_HARDENED is already on, the monster steps away at once.
            ptAi->nParam1 = 1;
            if (sHasSkill(ptParms, 1) && StatsGetState(hUnit, STATE_HARDENED) == 0)
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 1, nullptr);
            }
            else
            {
                AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 8, 0), 10);
            }
        }
        else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AICircleOrWait(ptGame, hUnit, hTarget, 4);
        }
        else
        {
            AIIdle(ptGame, hUnit, 15);
        }
        return;
    }
    else
    {
        if (!AIWasJustHit(hUnit) && ptAi->nParam2 != 1)
        {
            // The counter runs from 0 to 20 and starts over, so it stands at 1 in one of 21 such
            // thinks. Only then may the aip3 roll start an approach; otherwise the monster waits
            // or wanders.
            if (++ptAi->nParam3 > 20)
            {
                ptAi->nParam3 = 0;
            }
            ptAi->nParam2 = 0;
            if (!(ptAi->nParam3 == 1 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3))))
            {
                if (AIRoll(hUnit) > 19)
                {
                    AIIdle(ptGame, hUnit, 15);
                }
                else
                {
                    AIWanderOrWait(ptGame, hUnit, 6);
                }
                return;
            }
        }
        // Once set, this keeps the monster walking at its target whenever it is out of range,
        // until a retreat clears it. A hit from a distance sets it too.
        ptAi->nParam2 = 1;
    }
    AIOrWait(ptGame, hUnit, AIWalkToUnitType13(ptGame, hUnit, hTarget, 0), 10);
}

namespace
{

// Row 28's pick: skill 1 or skill 4 at the unit.
void sRow28Pick(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, HUNIT hAt)
{
    AIUseClassSkill(ptGame, hUnit, ptParms, AIChance(hUnit, 50) ? 1 : 4, hAt);
}

// Skill 2 or 3 by the flags of aip5 while the skill pause is over; true
// when one was used.
bool sRow28FlagSkills(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, int32_t nFlags)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    for (const auto& [nFlag, nSlot] : {std::pair{sgcRow28Skill2, 2}, std::pair{sgcRow28Skill3, 3}})
    {
        // Skill 2 is tried before skill 3 and each has its own aip4 roll, so with both flags set
        // skill 2 comes up more often. One pause covers both skills.
        if ((nFlags & nFlag) != 0 && ptAi->nParam3 < 1 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, nSlot, ptParms->hTarget);
            ptAi->nParam3 = sgcRow28SkillPause;
            return true;
        }
    }
    return false;
}

} // namespace

// Row 28: flees when its life runs low; may switch targets and use its other skills.
void AIThinkRow28(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nDistance = ptParms->nDistance;
    const int32_t nFlags = AIGetAip(ptGame, ptParms, 5);
    const bool bMaySwitch = (nFlags & sgcRow28Switch) != 0;
    // The pause is counted down here, ahead of all branches, so it also runs out while the monster
    // walks, strikes or flees.
    if (ptAi->nParam3 > 0)
    {
        --ptAi->nParam3;
    }
    int32_t nNear = AI_NO_DISTANCE;
    BOOL bNearInRange = 0;
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, &nNear, &bNearInRange);
    int32_t nThreshold = 50;
    if (AIWasJustHit(hUnit))
    {
        // Phase 0 is a monster not yet engaged, 1 one that fights and 2 one that flees. A hit
        // wakes phase 0 but does not end a flight.
        if (ptAi->nParam1 == 0)
        {
            ptAi->nParam1 = 1;
        }
        // nParam2 keeps the farthest distance, below 30, at which a hit was taken. Hits at 18 and
        // then at 12 leave 18, and a fleeing monster keeps stepping away until the target is
        // farther than that.
        if (nDistance < 30 && nDistance > ptAi->nParam2)
        {
            ptAi->nParam2 = nDistance;
        }
        if (ptParms->bInRange)
        {
            // Without the switch flag a hit in range is always answered with the plain blow. With
            // it, a roll of 30 or less uses skill 1 or 4 instead.
            if (AIRoll(hUnit) > 30 || !bMaySwitch)
            {
                AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
                return;
            }
            sRow28Pick(ptGame, hUnit, ptParms, hTarget);
            return;
        }
    }
    if (ptAi->nParam1 != 2)
    {
        // Flight starts below 33 percent and ends only above 74. The wide gap keeps the monster
        // from changing its mind at each small wound or gain.
        if (AIGetLifePercent(hUnit) < 33)
        {
            ptAi->nParam1 = 2;
            if (AIStepFromUnit(ptGame, hUnit, hTarget, 8, 0) != 0)
            {
                return;
            }
        }
        if (ptParms->bInRange)
        {
            ptAi->nParam1 = 1;
            // In range the closing roll for a circle is 33, out of range it stays at 50. It is
            // reached when the attack roll fails or the nearest enemy is farther than 20.
            nThreshold = 33;
            if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
            {
                if (!bMaySwitch || hNear == nullptr || AIRoll(hUnit) > 30)
                {
                    AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
                    return;
                }
                if (nNear <= 20)
                {
                    sRow28Pick(ptGame, hUnit, ptParms, hNear);
                    return;
                }
            }
        }
        else
        {
            // Beyond aip3 only an engaged monster follows its target. One in phase 0, or one whose
            // flight just failed to start, stays where it is.
            if (nDistance >= AIGetAip(ptGame, ptParms, 3))
            {
                if (ptAi->nParam1 == 1)
                {
                    AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
                }
                else
                {
                    AIIdle(ptGame, hUnit, 15);
                }
                return;
            }
            ptAi->nParam1 = 1;
            if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
            {
                if (sRow28FlagSkills(ptGame, hUnit, ptParms, nFlags))
                {
                    return;
                }
                // Skills 1 and 4 go to the nearest enemy, so one must exist within 20 and the
                // switch flag must be set. Otherwise the monster walks at its own target.
                if (!bMaySwitch || hNear == nullptr || nNear > 20)
                {
                    AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
                }
                else if (AIChance(hUnit, 75))
                {
                    sRow28Pick(ptGame, hUnit, ptParms, hNear);
                }
                else
                {
                    AICircleOrWait(ptGame, hUnit, hTarget, 4);
                }
                return;
            }
            if (nDistance > 20)
            {
                AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
                return;
            }
            if (nDistance < 9 && AIChance(hUnit, 50) && AIStepFromUnit(ptGame, hUnit, hTarget, 8, 0) != 0)
            {
                return;
            }
        }
    }
    else
    {
        if (AIGetLifePercent(hUnit) > 74)
        {
            ptAi->nParam1 = 1;
            AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
            return;
        }
        // The target must be at least 14 away and also beyond the farthest recorded hit before the
        // flight pauses. If no step is possible, the code below lets the monster use skills,
        // circle or wait.
        if (nDistance < 14 || nDistance <= ptAi->nParam2)
        {
            AISetPathParams(hUnit, 0, AIGetRunBonus(ptParms->ptMonsterStats), 0);
            if (AIStepFromUnit(ptGame, hUnit, hTarget, 8, 1) != 0)
            {
                return;
            }
        }
        if (nDistance >= AIGetAip(ptGame, ptParms, 3) || AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 2))
        {
            AIIdle(ptGame, hUnit, 15);
            return;
        }
        if (sRow28FlagSkills(ptGame, hUnit, ptParms, nFlags))
        {
            return;
        }
        if (!bMaySwitch || hNear == nullptr || nNear > 20)
        {
            AICircleOrWait(ptGame, hUnit, hTarget, 4);
        }
        else
        {
            sRow28Pick(ptGame, hUnit, ptParms, hNear);
        }
        return;
    }
    if (AIChance(hUnit, nThreshold))
    {
        AICircleOrWait(ptGame, hUnit, hTarget, 4);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

namespace
{

// Row 29 curls up (mode 10) under a fresh regeneration boost.
void sRow29Curl(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    sModeInPlace(ptGame, hUnit, MONMODE_SKILL3); // curls up
    // The next think comes 8 after the curl begins and finds phase 1. nParam2 counts the thinks
    // spent curled and starts at 0.
    AIScheduleThink(ptGame, hUnit, 8);
    ptAi->nParam1 = 1;
    ptAi->nParam2 = 0;
    // A boost still on (a curl broken off) goes first: never two at once.
    sRemoveRegenBoost(hUnit, ptAi);
    sAddRegenBoost(ptGame, hUnit, ptParms);
}

bool sRow29Retreat(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // The step is tried only when life is below aip1. Success sets phase 4, which curls up at the
    // next think; without room the phase stays and the fight goes on.
    if (AIGetLifePercent(hUnit) < AIGetAip(ptGame, ptParms, 1) &&
        AIStepFromUnit(ptGame, hUnit, ptParms->hTarget, 15, 0) != 0)
    {
        ptParms->ptAi->nParam1 = 4;
        return true;
    }
    return false;
}

} // namespace

// Row 29: curls into its shell when threatened and comes out to strike.
void AIThinkRow29(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nDistance = ptParms->nDistance;
    switch (ptAi->nParam1)
    {
    case 0:
    case 4:
        sRow29Curl(ptGame, hUnit, ptParms);
        return;
    case 1:
    {
        const bool bNear = ptParms->bInRange || nDistance < 7 || AIWasJustHit(hUnit) ||
                           (nDistance < 14 && AIGetLifePercent(hUnit) > 50);
        // nParam2 must reach 2 first, so two curled thinks pass even with an enemy beside the
        // shell. With nothing near it stays curled for as long as that lasts.
        if (ptAi->nParam2 > 1 && bNear)
        {
            // The boost goes before the shell opens, so regeneration is raised only while the
            // monster is curled.
            sRemoveRegenBoost(hUnit, ptAi);
            sModeInPlace(ptGame, hUnit, MONMODE_SKILL2); // uncurls
            AIScheduleThink(ptGame, hUnit, 6);
            ptAi->nParam1 = 3;
            return;
        }
        sModeInPlace(ptGame, hUnit, MONMODE_SKILL4); // stays curled
        // The first curled think waits 10 and the later ones 15. The count has to rise after this
        // line, which still needs the old value.
        AIScheduleThink(ptGame, hUnit, ptAi->nParam2 != 0 ? 15 : 10);
        ++ptAi->nParam2;
        return;
    }
    case 2:
        if (sRow29Retreat(ptGame, hUnit, ptParms))
        {
            return;
        }
        // This phase follows a step back after a hit. A roll above 32 keeps the monster waiting or
        // wandering, and otherwise it walks in and returns to phase 3.
        if (AIRoll(hUnit) > 32)
        {
            if (AIRoll(hUnit) > 14)
            {
                AIIdle(ptGame, hUnit, 10);
            }
            else
            {
                AIWanderOrWait(ptGame, hUnit, 6);
            }
            return;
        }
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        ptAi->nParam1 = 3;
        return;
    case 3:
        if (sRow29Retreat(ptGame, hUnit, ptParms))
        {
            return;
        }
        if (!ptParms->bInRange)
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
            return;
        }
        // nParam2 is at least 2 when the shell opens, so the first blow after uncurling skips
        // these rolls and is the second attack. That blow sets it to 0, and from then on the rolls
        // decide.
        if (ptAi->nParam2 < 1)
        {
            // A hit can make it step 12 away and go to phase 2. The phase changes only if the step
            // started; without room it may still strike back in this think.
            if (AIWasJustHit(hUnit) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) &&
                AIStepFromUnit(ptGame, hUnit, hTarget, 12, 0) != 0)
            {
                ptAi->nParam1 = 2;
                return;
            }
            if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 3))
            {
                AIIdle(ptGame, hUnit, 10);
                return;
            }
            AIModeOrWait(ptGame, hUnit,
                         AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)) ? MONMODE_ATTACK2 : MONMODE_ATTACK1,
                         hTarget);
            return;
        }
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
        ptAi->nParam2 = 0;
        return;
    default:
        // For a phase outside 0 to 4. It leads back into the cycle: a target within 15 is
        // approached, otherwise the next think curls up.
        if (nDistance < 15)
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
            ptAi->nParam1 = 3;
            return;
        }
        ptAi->nParam1 = 4;
        AIIdle(ptGame, hUnit, 15);
        return;
    }
}

// A state change waits while the shell is closed (mode 11) and lets a curl
// begun after a retreat finish; then the boost comes off whatever the phase,
// so none outlives the row.
void AILeaveRow29(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // The flag and the short think keep the change pending while the mode lasts. The boost stays
    // on, and removal is left to the call that gets past this test.
    if (UnitGetMode(hUnit) == MONMODE_SKILL4) // curled
    {
        ptAi->nParam1 = 1;
        ptAi->wFlags |= AIFLAG_LEAVE_PENDING;
        AIScheduleThink(ptGame, hUnit, 1);
        return;
    }
    if (ptAi->nParam1 == 4)
    {
        // Moving from phase 4 to 1 makes this branch run once. A second call finds phase 1 and
        // goes on to remove the boost instead of starting another curl.
        ptAi->nParam1 = 1;
        ptAi->wFlags |= AIFLAG_LEAVE_PENDING;
        sModeInPlace(ptGame, hUnit, MONMODE_SKILL3); // curls up
        AIScheduleThink(ptGame, hUnit, 8);
        return;
    }
    sRemoveRegenBoost(hUnit, ptAi);
    AISetState(ptGame, hUnit, ptAi, ptAi->eState);
    AIIdle(ptGame, hUnit, 1);
}

// Row 37: retaliates when hit; otherwise keeps its distance from or circles the nearest foe.
void AIThinkRow37(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    int32_t nNear = AI_NO_DISTANCE;
    BOOL bNearInRange = 0;
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, &nNear, &bNearInRange);
    // The blow goes to the nearest enemy, which need not be the one that hit or the think's own
    // target. Without any enemy near, the hit is ignored.
    if (AIWasJustHit(hUnit) && hNear != nullptr)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNear);
        return;
    }
    HUNIT hTarget = ptParms->hTarget;
    // With nobody within 20, aip3 is the chance to move, and aip4 and aip5 go to
    // AIWalkKeepDistance. Here the think's own target counts, since there may be no nearest one.
    if (hNear == nullptr || nNear >= 20)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIOrWait(ptGame, hUnit,
                     AIWalkKeepDistance(ptGame, hUnit, hTarget, AIGetAip(ptGame, ptParms, 4),
                                        AIGetAip(ptGame, ptParms, 5)),
                     20);
            return;
        }
        AIIdle(ptGame, hUnit, 20);
        return;
    }
    // aip1 is the chance to strike the nearest enemy. After a lost roll, a second one below 20
    // makes it circle, and otherwise it waits for aip2.
    if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
    {
        if (AIRoll(hUnit) >= 20)
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
            return;
        }
        AICircleOrWait(ptGame, hUnit, hTarget, 3);
        return;
    }
    AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNear);
}

namespace
{

// The player behind a target: the target itself, or a monster's player
// owner.
HUNIT sPlayerBehind(SGAMEDATA* ptGame, HUNIT hTarget)
{
    if (hTarget != nullptr && UnitGetType(hTarget) == UNIT_MONSTER)
    {
        // The id starts at 0xFFFFFFFF, so a monster without an owner can be recognised. If the
        // owner is no player or cannot be found, the target itself is returned and the caller
        // tests its type.
        uint32_t dwId = 0xFFFFFFFF;
        int32_t eType = UNIT_MONSTER;
        AIGetOwnerId(hTarget, &dwId, &eType);
        if (dwId != 0xFFFFFFFF && eType == UNIT_PLAYER)
        {
            if (HUNIT hOwner = SUnitFindUnit(ptGame, UNIT_PLAYER, dwId))
            {
                return hOwner;
            }
        }
    }
    return hTarget;
}

bool sFearsPlayer(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget)
{
    HUNIT hPlayer = sPlayerBehind(ptGame, hTarget);
    const HROOM hRoom = UnitGetRoom(hUnit);
    // Act numbers count from 0 here, so the constant 2 is the third act. The room is needed to
    // find the level and is tested before it is used.
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER || hRoom == nullptr ||
        DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) != sgcFearedQuestAct)
    {
        return false;
    }
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // The difficulty indexes the quest records, so a value past the player difficulties is refused
    // before the access. Such a player is not feared.
    if (ptInfo == nullptr || ptGame->bDifficulty >= NUM_PLAYER_DIFFICULTIES)
    {
        return false;
    }
    HQUESTRECORD hRecord = ptInfo->ptQuestRecord[ptGame->bDifficulty];
    return hRecord != nullptr && QuestRecordGetFlag(hRecord, QUESTINDEX_A3_HUNT, QUESTFLAG_COMPLETED) != 0;
}

} // namespace

// Row 48: fears the players who finished its quest and fights the others.
void AIThinkRow48(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nRunBonus = AIGetRunBonus(ptParms->ptMonsterStats);
    if (sFearsPlayer(ptGame, hUnit, hTarget))
    {
        AISetPathParams(hUnit, 0, nRunBonus, 0);
        // A feared player is fled from even when in range, ahead of hits, blows and pauses. If no
        // run is possible the monster wanders, and no blow is struck on this path.
        if (AIRunFromUnit(ptGame, hUnit, hTarget, 8, 1) == 0)
        {
            AIWanderOrWait(ptGame, hUnit, 6);
        }
        return;
    }
    if (AIWasJustHit(hUnit))
    {
        // A nonzero nParam2 blocks a new flight. This way a monster whose last attempt failed
        // fights for a while instead of trying to run at each hit.
        if (ptAi->nParam2 == 0 && AIGetLifePercent(hUnit) < AIGetAip(ptGame, ptParms, 3))
        {
            ptAi->nParam1 = 0;
            AISetPathParams(hUnit, 0, nRunBonus, 0);
            if (AIRunFromUnit(ptGame, hUnit, hTarget, 8, 1) != 0)
            {
                return;
            }
            // The count set here already drops to 4 in this think if the code below lets it pass.
            // It is lowered once in each later think that gets that far.
            ptAi->nParam2 = 5;
        }
        const HROOM hRoom = UnitGetRoom(hUnit);
        // If the spot it stands on matches the mask, the monster moves after a hit instead of
        // striking: around a target in range, or toward one that is not.
        if (hRoom != nullptr &&
            CollisionCheckMask(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), sgcCollisionFlee) != 0)
        {
            if (ptParms->bInRange)
            {
                AICircleOrWait(ptGame, hUnit, hTarget, 4);
            }
            else
            {
                AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
            }
            return;
        }
    }
    if (ptAi->nParam2 > 0)
    {
        --ptAi->nParam2;
    }
    if (ptParms->bInRange)
    {
        // nParam1 says that the last think in range struck. Only then can the aip1 roll bring a
        // pause, and the pause clears the mark, so two pauses never follow each other in range.
        if (ptAi->nParam1 != 0 && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
        {
            ptAi->nParam1 = 0;
            if (AIRoll(hUnit) > 79)
            {
                AICircleOrWait(ptGame, hUnit, hTarget, 4);
            }
            else
            {
                AIIdle(ptGame, hUnit, 10);
            }
            return;
        }
        ptAi->nParam1 = 1;
        AIModeOrWait(ptGame, hUnit,
                     AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) ? MONMODE_ATTACK2 : MONMODE_ATTACK1,
                     hTarget);
        return;
    }
    // Out of range the mark is cleared, which makes the first blow after arriving certain.
    ptAi->nParam1 = 0;
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AISetPathParams(hUnit, 0, nRunBonus, 0);
        AIOrWait(ptGame, hUnit, AIRunToUnitPlain(ptGame, hUnit, hTarget), 10);
        return;
    }
    AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
}

// Row 70: fights with its skills and flees when its life runs low.
void AIThinkRow70(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nDistance = ptParms->nDistance;
    const int32_t nLife = AIGetLifePercent(hUnit);
    if (AIWasJustHit(hUnit))
    {
        // A hit breaks off a flight and puts the monster back in its fighting phase, where it
        // strikes or uses skill 1 at once if it can. Low life may still start a new flight below.
        ptAi->nParam1 = 0;
        if (ptParms->bInRange)
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        if (sHasSkill(ptParms, 1) && nDistance < AIGetAip(ptGame, ptParms, 5))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
            return;
        }
    }
    if (ptAi->nParam1 == 0)
    {
        // Only a monster without an owner flees below aip4, so a summoned one fights to the end.
        // nParam2 starts at 0 to count the thinks of the flight.
        if (AIGetOwner(hUnit) == nullptr && nLife < AIGetAip(ptGame, ptParms, 4))
        {
            ptAi->nParam1 = 1;
            ptAi->nParam2 = 0;
            AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 9, 0), 15);
            return;
        }
        if (ptParms->bInRange)
        {
            if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
            {
                AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            }
            else if (!sHasSkill(ptParms, 1) || AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 2))
            {
                AICircleOrWait(ptGame, hUnit, hTarget, 5);
            }
            else
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
            }
            return;
        }
        // aip5 is the reach of skill 1 and aip7 the limit for following. With 12 and 30, a target
        // at 20 is walked at and one at 35 is left alone.
        if (nDistance >= AIGetAip(ptGame, ptParms, 5))
        {
            if (nDistance < AIGetAip(ptGame, ptParms, 7))
            {
                AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
            }
            else
            {
                AIIdle(ptGame, hUnit, 15);
            }
            return;
        }
        if (!sHasSkill(ptParms, 1) || AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 2))
        {
            // If the skill is missing or its roll fails, the monster closes in only on a target
            // with STATE_EXPOSED. Otherwise it keeps its place and waits for aip8.
            if (StatsGetState(hTarget, STATE_EXPOSED) != 0)
            {
                AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
            }
            else
            {
                AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 8));
            }
            return;
        }
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
        return;
    }
    ++ptAi->nParam2;
    // Flight ends when life is above aip3, by a chance of 25 in each think, or once the count
    // passes aip6. With aip6 at 5 that is the sixth think at the latest.
    if (nLife > AIGetAip(ptGame, ptParms, 3) || AIChance(hUnit, 25) ||
        ptAi->nParam2 > AIGetAip(ptGame, ptParms, 6))
    {
        ptAi->nParam1 = 0;
    }
    else if (nDistance < 14)
    {
        // Only a target within 14 is stepped away from. If the step fails or the target is farther
        // off, the monster waits but stays in flight.
        AISetPathParams(hUnit, 0, AIGetRunBonus(ptParms->ptMonsterStats), 0);
        if (AIStepFromUnit(ptGame, hUnit, hTarget, 14, 0) != 0)
        {
            return;
        }
    }
    AIIdle(ptGame, hUnit, 15);
}

// Row 73: buffs itself, then uses its ranged skill with a pause between uses.
void AIThinkRow73(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nDistance = ptParms->nDistance;
    if (const int32_t nBuff = AIGetClassSkill(ptParms, 2); nBuff >= 0)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nBuff);
        // The buff is tried only while its state is missing, which keeps the monster from renewing
        // it endlessly. A row with a negative state is skipped, because its effect could not be
        // tested.
        if (ptSkill != nullptr && ptSkill->nAuraState >= 0 &&
            StatsGetState(hUnit, ptSkill->nAuraState) == 0 &&
            AIGetLifePercent(hUnit) < AIGetAip(ptGame, ptParms, 1) &&
            AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 2, nullptr);
            return;
        }
    }
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
        return;
    }
    // A target closer than aip5 reloads the pause whenever it has run out. As long as aip6 is
    // above 0, the ranged skill is thereby held back until the target has kept away for a whole
    // pause.
    if (nDistance < AIGetAip(ptGame, ptParms, 5) && ptAi->nParam1 < 1)
    {
        ptAi->nParam1 = AIGetAip(ptGame, ptParms, 6);
    }
    const SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
    // Without monster data the component byte cannot be read, and the skill is then withheld.
    const bool bMayCast =
        ptData != nullptr && ptData->abComponents[sgcRow73Component] <= sgcRow73ComponentMax;
    if (sHasSkill(ptParms, 1) && ptAi->nParam1 == 0 && bMayCast)
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
        // With aip6 at 4, the next four thinks that come this far lower the pause to 0 and the
        // fifth may use the skill again. Thinks that end in a buff or with the target in range do
        // not count.
        ptAi->nParam1 = AIGetAip(ptGame, ptParms, 6);
        return;
    }
    if (ptAi->nParam1 > 0)
    {
        --ptAi->nParam1;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 7)))
    {
        // The remainder is 0 or 1, so the last argument is 6 or 7 at random.
        AISetPathParams(hUnit, 2, 0, 6 + AIRoll(hUnit) % 2);
        AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        return;
    }
    // Inside aip8 the monster circles its target instead of standing still. Farther out it waits
    // for the next think.
    if (nDistance < AIGetAip(ptGame, ptParms, 8))
    {
        AICircleOrWait(ptGame, hUnit, hTarget, 3);
        return;
    }
    AIIdle(ptGame, hUnit, 15);
}
