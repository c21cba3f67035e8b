// Monsters whose fighting turns on their skill columns: casters with timed
// phases and cooldowns kept as frame numbers in the scratch fields, skills
// chosen by chances per slot, buffs that mark the monster with a state, an
// aura the monster grants itself, healers of their kin and a caster that
// picks the element its target resists least.
#include <algorithm>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Command number AILeaveRow15 looks up to learn whether a last cast is still owed.
constexpr int32_t sgcCommandCast = 14;
// Highest life percentage that still counts as wounded; the test includes it, so kin at 60 qualify
// and kin at 61 do not.
constexpr int32_t sgcHealLifeLimit = 60;
constexpr uint32_t sgcSelectableFlags = 0x02 | 0x04 | 0x08;
// Event number passed to EventGetUnitEventFrame for the frame on which the current mode ends; row
// 27 times its bursts by it.
constexpr int32_t sgcUnitEventModeEnd = 1;

// Slots count from 1. A negative id means the column is empty, so id 0 still counts as a skill.
bool sHasSkill(const SAIPARMS* ptParms, int32_t nSlot)
{
    return AIGetClassSkill(ptParms, nSlot) >= 0;
}

// Circling needs a unit to circle, so without a target the monster idles instead. Row 15 depends
// on this, as it also thinks with no target.
void sCircle(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nDistance)
{
    if (hTarget == nullptr)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    AICircleOrWait(ptGame, hUnit, hTarget, nDistance);
}

// Skill column nSlot in its mode at a unit and at a point.
void sSkillAt(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, int32_t nSlot, HUNIT hTarget,
              int32_t nX, int32_t nY)
{
    // Slots count from 1 but nSkillMode counts from 0, hence the minus one: slot 3 reads entry 2.
    // Passing slot 0 would read before the array. The caller must have checked that the slot holds
    // a skill.
    AIDoSkill(ptGame, hUnit, ptParms->ptMonsterStats->nSkillMode[nSlot - 1], AIGetClassSkill(ptParms, nSlot),
              hTarget, nX, nY);
}

bool sCanUse(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, HUNIT hTarget, int32_t nX, int32_t nY)
{
    const SMONSTERSKILLUSE tUse{nSkill, hTarget, nX, nY};
    // The id is tested first, so an empty slot gives false without asking MonsterCheckSkillUse.
    return nSkill >= 0 && MonsterCheckSkillUse(ptGame, hUnit, &tUse) != 0;
}

// The marker of row 16 and 142 by aip6: none, state 91, or state 90.
int32_t sMarker(SGAMEDATA* ptGame, const SAIPARMS* ptParms)
{
    // Any value other than 0 and 2 selects STATE_POISED: 0 gives no marker, 1 gives STATE_POISED,
    // 2 gives STATE_BRACED and 3 gives STATE_POISED again.
    const int32_t nChoice = AIGetAip(ptGame, ptParms, 6);
    return nChoice == 0 ? 0 : nChoice == 2 ? STATE_BRACED : STATE_POISED;
}

// Ends the marker set by sMarkedSkill. Rows 16 and 142 call it before they decide anything, so a
// marker lasts from the cast to the next think. nParam1 stays 1 afterwards, so once the monster
// has cast, later thinks clear the state again.
void sClearMarker(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms)
{
    const int32_t nMarker = sMarker(ptGame, ptParms);
    if (ptParms->ptAi->nParam1 != 0 && nMarker != 0)
    {
        StatsSetState(hUnit, nMarker, 0);
    }
}

// Row 16's skill attempt; TRUE when it cast.
bool sMarkedSkill(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    // The tests run from left to right and stop at the first failure, so the chance is rolled only
    // for a filled slot with the target nearer than aip2. MonsterCheckSkillUse has the last word.
    // Nothing has changed when this returns false, so the caller is free to pick another action.
    if (nSkill < 0 || ptParms->nDistance >= AIGetAip(ptGame, ptParms, 2) ||
        !AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)) ||
        !sCanUse(ptGame, hUnit, nSkill, hTarget, UnitGetPosX(hTarget), UnitGetPosY(hTarget)))
    {
        return false;
    }
    AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
    if (const int32_t nMarker = sMarker(ptGame, ptParms); nMarker != 0)
    {
        StatsSetState(hUnit, nMarker, 1);
    }
    // Tells sClearMarker that a cast has happened. It is set even when aip6 asks for no marker,
    // which is why sClearMarker tests the marker as well.
    ptParms->ptAi->nParam1 = 1;
    return true;
}

// Row 15's casts: skill nSlot, then the phase, cooldown and next think.
void sRow15Cast(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, int32_t nSlot, HUNIT hOn, int32_t nWait,
                int32_t nPhase)
{
    // A null hOn is allowed: the skill is then used without a target unit and with 0, 0 as its
    // point.
    if (hOn != nullptr)
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, nSlot, hOn);
    }
    else
    {
        sSkillAt(ptGame, hUnit, ptParms, nSlot, nullptr, 0, 0);
    }
    AIScheduleThinkKeepEarlier(ptGame, hUnit, nWait);
    ptParms->ptAi->nParam1 = nPhase;
    // The cooldown is the frame it runs out on, and AIThinkRow15 wants that frame to be strictly
    // past. With frame 1000 and aip5 at 50 this stores 1050, and the next cast is allowed from
    // frame 1051.
    ptParms->ptAi->nParam2 = AINow(ptGame) + AIGetAip(ptGame, ptParms, 5);
}

} // namespace

// Search callback for AIThinkRow49 that finds the kin with the lowest life within reach. It
// returns null for each candidate and hands its result back through hBest in the record, so the
// caller reads the record and not a return value.
HUNIT AISearchWoundedKin(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHNEAREST*>(pUserData);
    // The searcher itself, units that are not monsters, units of another alignment, units of
    // alignment 2 and the dead are passed over. The null and type tests come before MonsterIsDead,
    // so that call gets monsters only.
    if (hCandidate == hSearcher || hCandidate == nullptr || UnitGetType(hCandidate) != UNIT_MONSTER ||
        StatsIsSameAlignment(hSearcher, hCandidate) == 0 || StatsGetAlignment(hCandidate) == 2 ||
        MonsterIsDead(hCandidate) != 0)
    {
        return nullptr;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hCandidate));
    // The base id is compared, not the class, so every monster row built on one of the two bases
    // counts as kin.
    if (ptRow == nullptr || (ptRow->nBaseId != MONSTER_RESERVED235 && ptRow->nBaseId != MONSTER_RESERVED238))
    {
        return nullptr;
    }
    // Distances are compared as squares, which spares a root, and 64 bits keep the squares from
    // overflowing. With a reach of 10 the limit is 100, so kin 6 and 8 away on the two axes (36 +
    // 64 = 100) are just within it.
    const int64_t nDX = UnitGetPosX(hSearcher) - UnitGetPosX(hCandidate);
    const int64_t nDY = UnitGetPosY(hSearcher) - UnitGetPosY(hCandidate);
    // nBest is only read here, so it remains the squared distance limit for the whole search. The
    // lowest life so far is taken afresh from hBest. On equal life the candidate found first
    // stays.
    const int32_t nLife = AIGetLifePercent(hCandidate);
    // nBest is the limit on entry and the lowest life percentage once one is found.
    if (nDX * nDX + nDY * nDY <= ptRecord->nBest && nLife <= sgcHealLifeLimit &&
        (ptRecord->hBest == nullptr || nLife < AIGetLifePercent(ptRecord->hBest)))
    {
        ptRecord->hBest = hCandidate;
    }
    return nullptr;
}

// Row 15: circles its target and casts in phases, even before it has a target.
void AIThinkRow15(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // nParam1 holds the phase: skill 2 leads to 3, skill 1 brings it back to 1, and 2 means the
    // monster has circled and may use skill 3 next. nParam2 is the frame the cooldown ends on, and
    // nParam3 counts the skill 3 passes.
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    int32_t nNear = AI_NO_DISTANCE;
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, &nNear, nullptr);
    // Some tests below look at nNear without looking at hNear, so the distance must read as none
    // when no unit was found.
    if (hNear == nullptr)
    {
        nNear = AI_NO_DISTANCE;
    }
    const bool bAllowed = ptAi->nParam2 < AINow(ptGame);
    // With no target and nobody within 10, the monster uses skill 2 on no unit and enters phase 3.
    // The phase test keeps it from repeating this before skill 1 has followed.
    if (hTarget == nullptr && ptAi->nParam1 < 3 && !(hNear != nullptr && nNear <= 10) && bAllowed &&
        sHasSkill(ptParms, 2))
    {
        sRow15Cast(ptGame, hUnit, ptParms, 2, nullptr, 30, 3);
        return;
    }
    // The way out of phase 3: once there is a target or someone within 15, skill 1 is used and the
    // phase falls back to 1. hTarget can still be null here, in which case sRow15Cast uses the
    // skill without a unit.
    if ((hTarget != nullptr || nNear <= 15) && ptAi->nParam1 == 3 && bAllowed && sHasSkill(ptParms, 1))
    {
        sRow15Cast(ptGame, hUnit, ptParms, 1, hTarget, 25, 1);
        return;
    }
    // Until skill 1 can be used, phase 3 blocks everything below and just looks again after 20.
    if (ptAi->nParam1 == 3)
    {
        AIScheduleThinkKeepEarlier(ptGame, hUnit, 20);
        return;
    }
    // At low life with a foe close by, skill 2 is used again, which leads back to phase 3 and so
    // to another skill 1.
    if (AIGetLifePercent(hUnit) < 25 && sHasSkill(ptParms, 2) && nNear < 7 && bAllowed && AIRoll(hUnit) < 20)
    {
        sRow15Cast(ptGame, hUnit, ptParms, 2, hTarget, 30, 3);
        return;
    }
    if (ptParms->bInRange && hTarget != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    // Aims at the nearest unit found, which need not be hTarget and may exist when hTarget does
    // not.
    if (hNear != nullptr && nNear <= 14 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hNear);
        return;
    }
    if (AIRoll(hUnit) < 20)
    {
        sCircle(ptGame, hUnit, hTarget, 6);
        return;
    }
    // Skill 3 takes two passes through this block: the first circles and sets phase 2, the second
    // uses the skill and sets phase 1. aip3 caps the uses: with 2, the block is closed once
    // nParam3 has reached 2. A monster without skill 3 circles here on both passes.
    if (ptAi->nParam3 < AIGetAip(ptGame, ptParms, 3) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        if (ptAi->nParam1 != 2 || !sHasSkill(ptParms, 3))
        {
            sCircle(ptGame, hUnit, hTarget, 6);
            ptAi->nParam1 = 2;
            return;
        }
        ptAi->nParam1 = 1;
        ++ptAi->nParam3;
        if (hTarget != nullptr)
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 3, hTarget);
        }
        AIScheduleThinkKeepEarlier(ptGame, hUnit, 20);
        return;
    }
    AIScheduleThinkKeepEarlier(ptGame, hUnit, 12);
}

// Leaves the current behaviour in up to two runs. If the cast command's fourth argument is 1, the
// first run uses skill 1 and keeps the leave pending. The next run finds the argument cleared and
// resets the state. Without such a command, or without skill 1, the reset comes at once.
void AILeaveRow15(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    SAICOMMAND* ptCommand = AIGetCommand(ptGame, hUnit, sgcCommandCast, 0);
    if (ptCommand != nullptr && ptCommand->anArgs[3] == 1 && sHasSkill(ptParms, 1))
    {
        HUNIT hOn = SUnitGetPathTarget(ptGame, hUnit);
        // The cast needs a point even when the path has no target unit, so the monster's own
        // position stands in.
        const int32_t nX = hOn != nullptr ? UnitGetPosX(hOn) : UnitGetPosX(hUnit);
        const int32_t nY = hOn != nullptr ? UnitGetPosY(hOn) : UnitGetPosY(hUnit);
        sSkillAt(ptGame, hUnit, ptParms, 1, hOn, nX, nY);
        AIScheduleThinkKeepEarlier(ptGame, hUnit, 30);
        // Must be cleared before the leave runs again; otherwise each run would cast once more and
        // the reset below would not be reached.
        ptCommand->anArgs[3] = 0;
        // The leave runs again at the next event.
        ptAi->wFlags |= AIFLAG_LEAVE_PENDING;
        return;
    }
    // The count of skill 3 uses is carried across AISetState, so the cap from aip3 holds over the
    // change and does not start anew.
    const int32_t nUses = ptAi->nParam3;
    AISetState(ptGame, hUnit, ptAi, ptAi->eState);
    ptAi->nParam3 = nUses;
    AIScheduleThinkKeepEarlier(ptGame, hUnit, 1);
}

// Row 16: uses its skills and marks itself with a state.
void AIThinkRow16(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // Comes before any choice, so the marker from the last cast is gone whatever this think does;
    // sMarkedSkill may set it again below.
    sClearMarker(ptGame, hUnit, ptParms);
    // In range the marked skill is not tried: the monster attacks by the aip3 chance or idles for
    // aip5.
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIAttackByAip(ptGame, hUnit, ptParms, 4);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
        return;
    }
    if (sMarkedSkill(ptGame, hUnit, ptParms))
    {
        return;
    }
    // Reached when the skill was not used. A roll below 50 closes in, and otherwise the monster
    // waits for aip5.
    if (AIRoll(hUnit) < 50)
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
}

// Row 142: as row 16, with a pause between its attacks.
void AIThinkRow142(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    sClearMarker(ptGame, hUnit, ptParms);
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
        return;
    }
    // Two ways lead into the skill and walk branch: the target is at aip7 or farther, or the roll
    // fails against aip4. What is left, a near target and a good roll, goes on to the timed attack
    // below.
    if (ptParms->nDistance >= AIGetAip(ptGame, ptParms, 7) || AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 4))
    {
        if (sMarkedSkill(ptGame, hUnit, ptParms))
        {
            return;
        }
        if (AIRoll(hUnit) > 49)
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
            return;
        }
        AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        return;
    }
    // nParam2 holds the frame the pause ends on. With aip8 at 40, an attack on frame 500 stores
    // 540, and the next one can start on frame 541. Until then the monster idles here and does not
    // walk.
    if (ptAi->nParam2 < AINow(ptGame))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        ptAi->nParam2 = AINow(ptGame) + AIGetAip(ptGame, ptParms, 8);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
}

// Row 17: uses its first skill up close, wanders near far targets, else walks up and strikes.
void AIThinkRow17(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    // The skill comes before the range test, so it can be used in melee range as well as a few
    // steps outside it.
    if (nSkill >= 0 && ptParms->nDistance < 5 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)) &&
        sCanUse(ptGame, hUnit, nSkill, hTarget, UnitGetPosX(hTarget), UnitGetPosY(hTarget)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
        return;
    }
    // A failed roll in range leads straight to the idle at the end, as the walking choices belong
    // to targets out of range.
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
            return;
        }
    }
    else
    {
        if (ptParms->nDistance > 10)
        {
            AISetPathParams(hUnit, 0, 75, 0);
            AIOrWait(ptGame, hUnit, AIWanderNear(ptGame, hUnit, hTarget, 5), 10);
            return;
        }
        // The second chance is rolled only when the first has failed. With aip3 at 50 and aip4 at
        // 40 as percentages, the monster walks up 50 times in 100, circles 20 times and idles 30
        // times.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
            return;
        }
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            sCircle(ptGame, hUnit, hTarget, 4);
            return;
        }
    }
    AIIdle(ptGame, hUnit, 10);
}

// Row 27: fires its skill in bursts.
void AIThinkRow27(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // nParam1 counts the burst shots still to come. nParam2 counts the plain attacks owed before
    // another burst may start.
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // Fires one shot and sets the next think by the end of its mode, so that shots follow each
    // other at a steady gap of aip5.
    const auto sBurstStep = [&]
    {
        AIDoSkill(ptGame, hUnit, MONMODE_ATTACK2, AIGetClassSkill(ptParms, 1), hTarget, UnitGetPosX(hTarget),
                  UnitGetPosY(hTarget));
        // Read after AIDoSkill, since the shot just started decides when the mode ends.
        const int32_t nEnd = EventGetUnitEventFrame(hUnit, sgcUnitEventModeEnd);
        // AIScheduleThink takes a delay, not a frame: with the end at 120, aip5 at 3 and the
        // present frame 100, the next think comes after 23. An end that is not in the future is
        // left out, as it would give no sensible delay.
        if (nEnd > AINow(ptGame))
        {
            AIScheduleThink(ptGame, hUnit, nEnd + AIGetAip(ptGame, ptParms, 5) - AINow(ptGame));
        }
    };
    // Losing range or target cancels the rest of a burst. The return also keeps a null target away
    // from sBurstStep, which reads its position.
    if (!ptParms->bInRange || hTarget == nullptr)
    {
        ptAi->nParam1 = 0;
        AIOrWait(ptGame, hUnit, AIWalkToUnitType13(ptGame, hUnit, hTarget, 7), 10);
        return;
    }
    if (ptAi->nParam1 > 0)
    {
        sBurstStep();
        // Compares the old value and then lowers it, so the last shot is the one that sets the
        // three plain attacks. With aip6 at 3, a burst is the opening shot plus three more.
        if (ptAi->nParam1-- == 1)
        {
            ptAi->nParam2 = 3;
        }
        return;
    }
    if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            sCircle(ptGame, hUnit, hTarget, 4);
            return;
        }
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    // A burst opens only when no plain attacks are owed, and this first shot is not counted in
    // nParam1.
    if (ptAi->nParam2 <= 0 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        sBurstStep();
        ptAi->nParam1 = AIGetAip(ptGame, ptParms, 6);
        return;
    }
    // After a burst this runs 3, 2, 1 down to 0 over three plain attacks. It can also drop below 0
    // when the aip4 roll fails, which is why the test above accepts any value up to 0.
    --ptAi->nParam2;
    AIModeOrWait(ptGame, hUnit,
                 AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) ? MONMODE_ATTACK2 : MONMODE_ATTACK1, hTarget);
}

// Row 34: uses its skills from afar and strikes up close.
void AIThinkRow34(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    if (!ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIIdle(ptGame, hUnit, 5);
            return;
        }
        // One aip3 roll opens both skills: skill 1 needs a second roll against aip4, and skill 2
        // is tried when that fails. If neither starts, the monster walks up as if the first roll
        // had failed.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            if (sHasSkill(ptParms, 1) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
                return;
            }
            if (AITrySkill(ptGame, hUnit, ptParms, 2, hTarget))
            {
                return;
            }
        }
        AISetPathParams(hUnit, 1, 0, 0);
        AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        return;
    }
    if (!sHasSkill(ptParms, 1) || AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
}

// Row 35: keeps a range band around the nearest foe and casts its skills.
void AIThinkRow35(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // Distances in this row are measured to the nearest foe, not to hTarget, so nDistance is not
    // used here.
    int32_t nNear = AI_NO_DISTANCE;
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, &nNear, nullptr);
    if (hNear == nullptr)
    {
        if (AIRoll(hUnit) > 49)
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
            return;
        }
        sCircle(ptGame, hUnit, hTarget, 3);
        return;
    }
    if (AIWasJustHit(hUnit) && !ptParms->bInRange)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNear);
        return;
    }
    // A retreat that cannot start returns 0, and the think then goes on to the choices below
    // instead of ending without an action.
    if (nNear < 6 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AISetPathParams(hUnit, 0, 100, 0);
        if (AIRunFromUnit(ptGame, hUnit, hNear, 12, 1) != 0)
        {
            return;
        }
    }
    // aip8 at 0 turns the walking approach off. With aip8 at 8 and aip5 at 15, a foe at 12 is
    // approached to 8 by the aip1 chance. A foe at 20 is run up to 15 when that roll fails.
    const int32_t nFar = AIGetAip(ptGame, ptParms, 8);
    if (nFar > 0 && nNear > nFar && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AISetPathParams(hUnit, 0, 10, 0);
        AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hNear, nFar), 10);
        return;
    }
    if (nNear > AIGetAip(ptGame, ptParms, 5))
    {
        AISetPathParams(hUnit, 0, 100, 0);
        AIOrWait(ptGame, hUnit, AIRunToUnitRange(ptGame, hUnit, hNear, AIGetAip(ptGame, ptParms, 5)), 10);
        return;
    }
    // From here on the foe is near enough, and aip2 decides between casting and waiting.
    if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 2))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
        return;
    }
    // Tried in the order 2, 3, 1, each only after the one before has failed, with a plain attack
    // last. The think therefore ends in some action even for a monster with no skills.
    if (sHasSkill(ptParms, 2) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 6)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 2, hNear);
    }
    else if (sHasSkill(ptParms, 3) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 7)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 3, hNear);
    }
    else if (!AITrySkill(ptGame, hUnit, ptParms, 1, hNear))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNear);
    }
}

// Row 36: runs up to melee range and strikes with its skills.
void AIThinkRow36(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // Without a second stats row the reach is 0, so the monster runs right up to its target.
    const int32_t nReach = ptParms->ptMonsterStats2 != nullptr ? ptParms->ptMonsterStats2->nMeleeRng : 0;
    // Sets the path's target range before the run starts, so that both use the same reach. A unit
    // without a path skips that step.
    const auto sRun = [&]
    {
        if (hUnit->hPath != nullptr)
        {
            PathSetTargetRange(hUnit->hPath, nReach);
        }
        AISetPathParams(hUnit, 13, 100, 0);
        AIOrWait(ptGame, hUnit, AIRunToUnitRange(ptGame, hUnit, hTarget, nReach), 10);
    };
    if (ptParms->nDistance > AIGetAip(ptGame, ptParms, 5))
    {
        sRun();
        // Remembers the charge, so that the first think in range strikes at once without the aip2
        // roll.
        ptAi->nParam1 = 1;
        return;
    }
    if (ptParms->bInRange)
    {
        if (ptAi->nParam1 == 0 && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 2))
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
            return;
        }
        // The charge is used up by one strike; later thinks in range roll against aip2 again.
        ptAi->nParam1 = 0;
        // Slots 1, 2 and 3 take their chances from aip6, aip7 and aip8. Earlier slots go first:
        // with 50 and 50 as percentages for the first two, slot 1 is used half the time and slot 2
        // a quarter of it.
        for (const int32_t nSlot : {1, 2, 3})
        {
            if (sHasSkill(ptParms, nSlot) && AIChance(hUnit, AIGetAip(ptGame, ptParms, nSlot + 5)))
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, nSlot, hTarget);
                return;
            }
        }
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    // The middle ground, out of melee range but no farther than aip5: idle, run or walk. A run
    // from here does not set nParam1, so the strike at its end still has to pass the aip2 roll.
    if (!AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        sRun();
        return;
    }
    if (hUnit->hPath != nullptr)
    {
        PathSetTargetRange(hUnit->hPath, nReach);
    }
    AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hTarget, 3), 10);
}

// Row 44: grants itself an aura, then fights with its skills.
void AIThinkRow44(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nAura = AIGetClassSkill(ptParms, 4);
    // An empty right skill means the aura has not been taken up yet. Once a skill is in place
    // there, later thinks skip the grant.
    if (nAura >= 0 && UnitGetRightSkill(hUnit) == nullptr)
    {
        // An aura starts only at a level above 0.
        SkillsGiveSkill(hUnit, nAura, std::max(1, AIGetAip(ptGame, ptParms, 1)), 0);
        // Must follow the grant, since it makes active the skill the monster has just been given.
        SkillsSetActiveSkill(hUnit, 0, nAura, 0xFFFFFFFF);
    }
    if (ptParms->bInRange)
    {
        // With aip2 at 30 and aip3 at 50 as percentages, skill 3 is used 30 times in 100 and skill
        // 2 35 times, which leaves 35 for plain attacks.
        if (sHasSkill(ptParms, 3) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 3, hTarget);
            return;
        }
        if (sHasSkill(ptParms, 2) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 2, hTarget);
            return;
        }
        AIModeOrWait(ptGame, hUnit,
                     AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)) ? MONMODE_ATTACK2 : MONMODE_ATTACK1,
                     hTarget);
        return;
    }
    if (sHasSkill(ptParms, 1) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
        return;
    }
    AISetPathParams(hUnit, 13, 0, 0);
    AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
}

// Row 49: a support caster among its kin of base classes 235 and 238.
void AIThinkRow49(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // Three cooldowns are kept as frames: nParam1 for skill 3, nParam2 for skill 4 and nParam3 for
    // skill 2.
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nNow = AINow(ptGame);
    if (ptParms->bInRange || AIWasJustHit(hUnit))
    {
        if (sHasSkill(ptParms, 3) && AIGetLifePercent(hUnit) < 33 && ptAi->nParam1 < nNow)
        {
            // Set before the skill is checked, so a refused attempt also starts the cooldown, and
            // the check is not repeated on each think. With aip5 at 25 on frame 1000 it stores
            // 1100.
            ptAi->nParam1 = nNow + 4 * AIGetAip(ptGame, ptParms, 5);
            // The point lies beyond the target on the line from the monster through it. With the
            // monster at 10 and the target at 13, factor 4 gives 13 + 3 * 4 = 25 and factor 1
            // gives 16. In range the two are close together, so the larger factor keeps the point
            // from falling too near.
            const int32_t nFactor = ptParms->bInRange ? 4 : 1;
            const int32_t nX = UnitGetPosX(hTarget) + (UnitGetPosX(hTarget) - UnitGetPosX(hUnit)) * nFactor;
            const int32_t nY = UnitGetPosY(hTarget) + (UnitGetPosY(hTarget) - UnitGetPosY(hUnit)) * nFactor;
            if (sCanUse(ptGame, hUnit, AIGetClassSkill(ptParms, 3), nullptr, nX, nY))
            {
                sSkillAt(ptGame, hUnit, ptParms, 3, nullptr, nX, nY);
                return;
            }
        }
        if (ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
    }
    const int32_t nReach = AIGetAip(ptGame, ptParms, 6);
    // The reach is squared because AISearchWoundedKin compares squared distances. hBest must start
    // as null, which lets the first wounded kin in.
    SAISEARCHNEAREST tRecord{nullptr, nReach * nReach};
    const SAISEARCH tSearch{&tRecord, AISearchWoundedKin, 1};
    AISearchUnits(ptGame, hUnit, &tSearch);
    if (sHasSkill(ptParms, 1) && tRecord.hBest != nullptr && AIRoll(hUnit) < 25)
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, tRecord.hBest);
        return;
    }
    // Shared by the branches with and without line of sight. The chance is rolled last, and the
    // cooldown starts only when the skill is used, so a false return leaves nothing changed.
    const auto sTrySkill4 = [&]
    {
        if (sHasSkill(ptParms, 4) && ptAi->nParam2 < nNow && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 4, hTarget);
            ptAi->nParam2 = nNow + AIGetAip(ptGame, ptParms, 5);
            return true;
        }
        return false;
    };
    // With a clear line, aip4 opens skills 4 and 2; without one only skill 4 is tried, opened by
    // aip1. A failure in either branch ends in the idle or circle below.
    if (AIHasLineOfSight(hUnit, hTarget))
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            if (sTrySkill4())
            {
                return;
            }
            if (sHasSkill(ptParms, 2) && ptAi->nParam3 < nNow &&
                AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 2, hTarget);
                ptAi->nParam3 = nNow + 20;
                return;
            }
        }
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)) && sTrySkill4())
    {
        return;
    }
    if (AIRoll(hUnit) > 29)
    {
        AIIdle(ptGame, hUnit, 20);
        return;
    }
    sCircle(ptGame, hUnit, hTarget, 4);
}

// Row 53: casts the element its target resists least (quest 12's hook).
void AIThinkRow53(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nNow = AINow(ptGame);
    const int32_t nX = UnitGetPosX(hTarget);
    const int32_t nY = UnitGetPosY(hTarget);
    // nParam1 lets the quest call go out once, on the first think, and not on later ones.
    if (ptAi->nParam1 == 0)
    {
        A2Q5AiRaiseStatus(ptGame);
        ptAi->nParam1 = 1;
    }
    if (ptParms->nDistance < 5 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 6)))
    {
        AIStepFromUnit(ptGame, hUnit, hTarget, 6, 0);
    }
    const int32_t nResistA = StatsGetUnitStat(hTarget, STAT_COLD_RESIST, 0);
    const int32_t nResistB = StatsGetUnitStat(hTarget, STAT_FIRE_RESIST, 0);
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        if (sHasSkill(ptParms, 5) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            sSkillAt(ptGame, hUnit, ptParms, 5, hTarget, nX, nY);
            return;
        }
        HUNIT hNear = AIFindTargetNear(ptGame, hUnit, nullptr, nullptr);
        // True favours skills 2 and 1, false favours 4 and 3. With fire resistance 20, cold 50 and
        // aip3 at 25, a roll of 80 gives true, while a roll of 10 turns the choice round. On equal
        // resistances a roll above aip3 gives false.
        const bool bFlag =
            AIRoll(hUnit) > AIGetAip(ptGame, ptParms, 3) ? nResistB < nResistA : !(nResistB < nResistA);
        // Skill 2 can be tried at two places, so its cooldown in nParam2 and its distance limit in
        // aip7 are kept together here. It returns true only when the skill was used.
        const auto sTrySkill2 = [&]
        {
            if (sHasSkill(ptParms, 2) && ptAi->nParam2 < nNow &&
                ptParms->nDistance < AIGetAip(ptGame, ptParms, 7))
            {
                ptAi->nParam2 = nNow + AIGetAip(ptGame, ptParms, 4);
                sSkillAt(ptGame, hUnit, ptParms, 2, hTarget, nX, nY);
                return true;
            }
            return false;
        };
        const int32_t nReach = AIGetAip(ptGame, ptParms, 8);
        if (bFlag)
        {
            if (sTrySkill2())
            {
                return;
            }
            if (sHasSkill(ptParms, 1) && hNear != nullptr && ptParms->nDistance < nReach)
            {
                sSkillAt(ptGame, hUnit, ptParms, 1, hNear, nX, nY);
                return;
            }
        }
        // Also reached when bFlag is true but neither skill 2 nor skill 1 could be used, so the
        // favoured pair is a preference and not a limit.
        if (sHasSkill(ptParms, 4) && ptAi->nParam3 < nNow)
        {
            ptAi->nParam3 = nNow + AIGetAip(ptGame, ptParms, 5);
            sSkillAt(ptGame, hUnit, ptParms, 4, hTarget, nX, nY);
            return;
        }
        if (sHasSkill(ptParms, 3) && hNear != nullptr && ptParms->nDistance < nReach)
        {
            sSkillAt(ptGame, hUnit, ptParms, 3, hNear, nX, nY);
            return;
        }
        // The other half of the order: when skills 4 and 3 were favoured, skill 2 gets its turn
        // after them.
        if (!bFlag && sTrySkill2())
        {
            return;
        }
        // Last resort, without a roll this time, so a monster that has skill 5 does not wander
        // once the aip1 roll has let it cast.
        if (sHasSkill(ptParms, 5))
        {
            sSkillAt(ptGame, hUnit, ptParms, 5, hTarget, nX, nY);
            return;
        }
    }
    AIOrWait(ptGame, hUnit, AIWander(ptGame, hUnit, 4), 10);
}

// Row 55: uses its skill with a pause and a cooldown (quest 22's hook).
void AIThinkRow55(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // The index is capped at 2, so any higher difficulty reads the same entry as 2.
    const int32_t nDelay = ptParms->ptMonsterStats->nAiDel[std::min<int32_t>(ptGame->bDifficulty, 2)];
    if (ptAi->nParam1 == 0)
    {
        A4Q1AiRaiseStatus(ptGame);
        ptAi->nParam1 = 1;
    }
    // The pause a cast leaves behind. It is served once, on the next think, and cleared so that
    // the think after that can act. The value must be read before it is cleared.
    if (ptAi->nParam2 != 0)
    {
        AIIdle(ptGame, hUnit, ptAi->nParam2);
        ptAi->nParam2 = 0;
        return;
    }
    // Uses the skill and sets both brakes: nParam2 is the pause for the next think, and nParam3
    // the number of plain attacks to make before the skill may be used again.
    const auto sCast = [&]
    {
        sSkillAt(ptGame, hUnit, ptParms, 1, hTarget, UnitGetPosX(hTarget), UnitGetPosY(hTarget));
        ptAi->nParam2 = AIGetAip(ptGame, ptParms, 5);
        ptAi->nParam3 = AIGetAip(ptGame, ptParms, 6);
    };
    if (ptParms->bInRange)
    {
        // While attacks are still owed, the rolls are skipped and the monster strikes. With aip6
        // at 3 it strikes on three thinks in range, and only then can a roll of aip1 or more lead
        // to the skill or a wait.
        if (ptAi->nParam3 < 1 && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
        {
            ptAi->nParam3 = 0;
            if (sHasSkill(ptParms, 1) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
            {
                sCast();
                return;
            }
            AIIdle(ptGame, hUnit, nDelay);
            return;
        }
        if (ptAi->nParam3 > 0)
        {
            --ptAi->nParam3;
        }
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    if (sHasSkill(ptParms, 1) && ptParms->nDistance < 10)
    {
        // nParam3 goes down with attacks in range, not with time, so a monster that still owes
        // some walks in to make them.
        if (ptAi->nParam3 > 0)
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
            return;
        }
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            sCast();
            return;
        }
    }
    // When attacks are owed this is passed over and the monster walks up. Otherwise a failed aip2
    // roll makes it wait if the target is nearer than 11, or move to keep its distance.
    if (ptAi->nParam3 < 1 && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 2))
    {
        if (ptParms->nDistance < 11)
        {
            AIIdle(ptGame, hUnit, nDelay);
            return;
        }
        AIOrWait(ptGame, hUnit, AIWalkKeepDistance(ptGame, hUnit, hTarget, 6, 9), 10);
        return;
    }
    AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
}

// Row 89: uses its skill on targets within its skill level's reach.
void AIThinkRow89(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nNow = AINow(ptGame);
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    // The skill level doubles as the reach: at level 8, targets at distance 7 or less can be hit.
    // The minimum of 1 applies to a level of 0, and the value matters only when the slot is
    // filled.
    const int32_t nReach = std::max(1, AIGetOwnSkillLevel(hUnit, nSkill));
    // Read once before the state is cleared below, so a monster that was channeling skips the
    // ranged cast for this think and is free to make it on the next.
    const bool bChanneling = StatsGetState(hUnit, STATE_CHANNELING) != 0;
    const auto sCast = [&]
    {
        ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 6);
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
    };
    bool bSkipToWalk = false;
    if (nSkill >= 0 && !ptParms->bInRange && ptParms->nDistance < nReach && !bChanneling)
    {
        if (ptAi->nParam1 < nNow && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            sCast();
            return;
        }
        bSkipToWalk = true;
    }
    else if (bChanneling)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 0);
    }
    if (!bSkipToWalk && ptParms->bInRange)
    {
        // The level's reach is not tested here, as being in range is enough. The cooldown in
        // nParam1 is the same one the ranged cast uses, so the two cannot follow each other at
        // once.
        if (nSkill >= 0 && ptAi->nParam1 < nNow && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            sCast();
        }
        else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        }
        else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
        {
            sCircle(ptGame, hUnit, hTarget, 3);
        }
        else
        {
            AIIdle(ptGame, hUnit, 5);
        }
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

// Row 114: strikes in range and uses its second skill along a clear approach.
void AIThinkRow114(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // Set again on each think, so the flags return if something has cleared them in between. The
    // OR leaves the other flags alone.
    hUnit->dwFlags |= sgcSelectableFlags;
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    // Both distance limits are exclusive: with aip3 at 20 the skill is used at distances 6 to 19.
    // Nearer targets are left to the walking choices below.
    if (sHasSkill(ptParms, 2) && AIHasApproachLine(hUnit, hTarget) && ptParms->nDistance > 5 &&
        ptParms->nDistance < AIGetAip(ptGame, ptParms, 3) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 2, hTarget);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 6)))
    {
        AIOrWait(ptGame, hUnit, AIWalkKeepDistance(ptGame, hUnit, hTarget, 4, 0), 10);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 7));
}

// Row 124: uses its skill within its skill level's reach, else walks up and strikes.
void AIThinkRow124(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    // A reach of 0 makes the distance test below fail, so an empty slot or a skill the monster
    // does not own leads to no cast. Level 5 covers distances 0 to 4.
    int32_t nReach = 0;
    if (nSkill >= 0)
    {
        HSKILL hSkill = SkillsGetSkillById(hUnit, nSkill);
        nReach = hSkill != nullptr ? std::max(0, SkillsGetLevel(hUnit, hSkill, 1)) : 0;
    }
    if (nSkill >= 0 && ptParms->nDistance < nReach && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)) &&
        StatsGetState(hUnit, STATE_CHANNELING) == 0)
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
        return;
    }
    // Comes after the cast test, so a think that finds the monster channeling does not cast but
    // ends the state, and the next think may cast again.
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 0);
    }
    // A failed roll in either case leads to the idle for aip4; a monster in range does not try to
    // walk.
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AIOrWait(ptGame, hUnit, AIWalkToUnitPlain(ptGame, hUnit, hTarget), 10);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
}
