// The actions a think ends with: a mode aimed at a unit or point, a skill, a
// pause, the next AI event, the path values of the next move, and the moves
// (walk, run, step away, wander, circle, keep a distance).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Put on the unit by sSetMode just before the mode starts, and only when sDoSkill asks for it;
// AIDoSkillNow starts its skill without it.
constexpr uint32_t sgcUnitFlagSkillUsed = 0x40;
constexpr uint32_t sgcUnitFlagOverhead = 0x100;
constexpr int32_t sgcPathTypeFollow = 7;
// AISetPathParams never passes this type on: it puts sgcPathTypeFollow in its place, so a caller
// that gives 1 gets path type 7.
constexpr int32_t sgcPathTypeFromTable = 1;
constexpr int32_t sgcPathTypeType13 = 13;
constexpr int32_t sgcPathTypeCircleLeft = 5;
constexpr int32_t sgcPathTypeCircleRight = 6;
// The bound holds in both directions, so AISetPathParams keeps velocities from -126 to 126; a
// table value of 127 becomes 126.
constexpr int32_t sgcMaxVelocity = 126;
constexpr int32_t sgcFailedSkillWait = 10;
constexpr int32_t sgcUnitEventOverhead = 6;
constexpr uint8_t sgcNpcTextListId = 0x27;
constexpr size_t sgcNpcTextListSize = 40;

// Null for anything but a monster with its data, so callers can hand over whatever unit they hold;
// the result goes straight to MonsterSetNextModeInfo.
SMONMODEINFO* sModeInfo(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER && hUnit->uTypeData.ptMonsterData != nullptr
               ? hUnit->uTypeData.ptMonsterData->ptModeInfo
               : nullptr;
}

SAICONTROL* sControl(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER && hUnit->uTypeData.ptMonsterData != nullptr
               ? hUnit->uTypeData.ptMonsterData->ptAi
               : nullptr;
}

// A unit without a path is passed over. The range is set before the mode starts, so that the path
// it works with already has it.
void sSetTargetRange(HUNIT hUnit, int32_t nRange)
{
    if (hUnit->hPath != nullptr)
    {
        PathSetTargetRange(hUnit->hPath, nRange);
    }
}

// Starts the mode aimed at the unit (when given) or the point.
int32_t sSetMode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget, int32_t nX, int32_t nY,
                 BOOL bClearSkill, HSKILL hSkill = nullptr, bool bSkillUsed = false)
{
    // A point drawn around a unit near the map's edge may have a coordinate
    // of 0 or below: there is no cell there to go to, so the mode does not
    // start. (0, 0) stays "no point".
    if (hTarget == nullptr && (nX != 0 || nY != 0) && (nX <= 0 || nY <= 0))
    {
        return 0;
    }
    // Zero-filled, so a mode aimed at a unit carries the point (0, 0) and the target alone says
    // where to go.
    SMONSTERMODEPARAM tParam{};
    if (!MonModeInitParam(hUnit, eMode, &tParam))
    {
        return 0;
    }
    // The skill is stored only after MonModeInitParam has accepted the mode: a refused mode leaves
    // the unit's used skill as it was. It must be in place before MonModeSetMode runs.
    if (hSkill != nullptr)
    {
        UnitSetUsedSkill(hUnit, hSkill);
    }
    if (bSkillUsed)
    {
        hUnit->dwFlags |= sgcUnitFlagSkillUsed;
    }
    tParam.hTarget = hTarget;
    if (hTarget == nullptr)
    {
        tParam.nX = nX;
        tParam.nY = nY;
    }
    return MonModeSetMode(ptGame, &tParam, bClearSkill);
}

// A monster already in neutral mode is left alone, so repeated waits do not restart the mode. The
// unit is its own target here, which also keeps the call clear of the point check in sSetMode.
void sStandNeutral(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (hUnit != nullptr && UnitGetMode(hUnit) != MONMODE_NEUTRAL)
    {
        sSetMode(ptGame, hUnit, MONMODE_NEUTRAL, hUnit, 0, 0, 1);
    }
}

bool sSkillInTable(int32_t nSkill)
{
    return DataTablesGetSkillStats(nSkill) != nullptr;
}

// A skill mode at a unit or point; on failure the monster stands and thinks
// again in 10 frames.
BOOL sDoSkill(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, int32_t nSkill, HUNIT hTarget, int32_t nX,
              int32_t nY)
{
    // This exit comes before the fallback below: the monster neither stands nor gets a next think,
    // so the caller has to arrange the wait when it sees 0.
    if (eMode >= NUM_MONSTERMODES)
    {
        return 0;
    }
    // The table is asked first, so an id without a row is never looked up on the unit. A skill
    // missing from either place leads to the same fallback as a mode that does not start.
    HSKILL hSkill = sSkillInTable(nSkill) ? SkillsGetSkillByIdAndOwner(hUnit, nSkill, 0xFFFFFFFF) : nullptr;
    if (hSkill != nullptr)
    {
        sSetTargetRange(hUnit, 1);
        // Passes 0 for bClearSkill where the plain modes pass 1, because this mode depends on the
        // skill that the same call has just stored.
        if (sSetMode(ptGame, hUnit, eMode, hTarget, nX, nY, 0, hSkill, true) != 0)
        {
            return 1;
        }
    }
    // Standing comes first and scheduling last, since AIScheduleThink replaces the pending AI
    // event; the 10-frame wait is then the one that counts. A caller that gets 0 from here already
    // has its next think.
    sStandNeutral(ptGame, hUnit);
    AIScheduleThink(ptGame, hUnit, sgcFailedSkillWait);
    return 0;
}

int32_t sSign(int32_t n)
{
    return (n > 0) - (n < 0);
}

// A random point on the edge of the square of half-size r around (x, y).
void sEdgePoint(HUNIT hUnit, int32_t nRadius, int32_t nX, int32_t nY, int32_t* pnX, int32_t* pnY)
{
    // Only the low byte of the radius counts, so 256 acts as 0 and the point is drawn with no
    // fixed offset.
    const int32_t nR = nRadius & 0xFF;
    int32_t nDX = 0;
    int32_t nDY = 0;
    // One bit picks the axis that gets the full radius, while the other axis gets a random part of
    // it. Two more bits then choose the signs, so all four sides can come up. With radius 4, x
    // chosen, a draw of 1 and only x negated, the offset is (-4, 1).
    if ((SeedNextRandom(&hUnit->tSeed) & 1) != 0)
    {
        nDX = nR;
        nDY = AIDraw(hUnit, nR);
    }
    else
    {
        nDX = AIDraw(hUnit, nR);
        nDY = nR;
    }
    if ((SeedNextRandom(&hUnit->tSeed) & 1) != 0)
    {
        nDX = -nDX;
    }
    if ((SeedNextRandom(&hUnit->tSeed) & 1) != 0)
    {
        nDY = -nDY;
    }
    *pnX = nX + nDX;
    *pnY = nY + nDY;
}

// Each axis moves the full step count away from the other unit, by sign alone. From (100, 50) with
// the other at (103, 50), 4 steps lead to (96, 50); with both axes different the move is diagonal.
// On the same cell both signs are 0 and the goal is the unit's own position.
int32_t sStepFrom(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nSteps, BOOL bCancelEvents,
                  int32_t eMode)
{
    if (hUnit == nullptr || hOther == nullptr)
    {
        return 0;
    }
    const int32_t nS = nSteps & 0xFF;
    // Longer steps also hand their length to the mode info as the distance, which has to happen
    // before AIMoveUnit starts the mode.
    if (nS > 5)
    {
        MonsterSetNextModeInfo(sModeInfo(hUnit), 0, 0, nSteps);
    }
    const int32_t nX = UnitGetPosX(hUnit) + nS * sSign(UnitGetPosX(hUnit) - UnitGetPosX(hOther));
    const int32_t nY = UnitGetPosY(hUnit) + nS * sSign(UnitGetPosY(hUnit) - UnitGetPosY(hOther));
    return AIMoveUnit(ptGame, hUnit, nullptr, eMode, nX, nY, 1, bCancelEvents ? AIMOVE_CANCEL_EVENTS : 0);
}

int32_t sRangeOf(int32_t nRange)
{
    // Tests the low byte but returns the whole value: 0 and 256 become 1, while 5 stays 5. Callers
    // who want range 0 use AIWalkToPointExact instead.
    return (nRange & 0xFF) == 0 ? 1 : nRange;
}

} // namespace

// ---------------------------------------------------------------------------
// Modes and skills
// ---------------------------------------------------------------------------

int32_t AIDoModeAtUnit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget)
{
    return sSetMode(ptGame, hUnit, eMode, hTarget, 0, 0, 1);
}

int32_t AIDoModeAtPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, int32_t nX, int32_t nY)
{
    return sSetMode(ptGame, hUnit, eMode, nullptr, nX, nY, 1);
}

int32_t AIDoModeAtPointPath(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t eMode)
{
    sSetTargetRange(hUnit, 1);
    return AIDoModeAtPoint(ptGame, hUnit, eMode, nX, nY);
}

int32_t AIDoModeAtPointExact(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t eMode)
{
    sSetTargetRange(hUnit, 0);
    return AIDoModeAtPoint(ptGame, hUnit, eMode, nX, nY);
}

// Always uses the sequence mode and leaves failure to the caller: unlike AIDoSkill it does not
// make the monster stand or schedule a think when it returns 0.
int32_t AIDoSkillNow(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, HUNIT hTarget, int32_t nX, int32_t nY)
{
    if (!sSkillInTable(nSkill))
    {
        return 0;
    }
    sSetTargetRange(hUnit, 1);
    return sSetMode(ptGame, hUnit, MONMODE_SEQUENCE, hTarget, nX, nY, 0,
                    SkillsGetSkillByIdAndOwner(hUnit, nSkill, 0xFFFFFFFF));
}

BOOL AIDoSkill(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, int32_t nSkill, HUNIT hTarget, int32_t nX,
               int32_t nY)
{
    return sDoSkill(ptGame, hUnit, eMode, nSkill, hTarget, nX, nY);
}

BOOL AIDoSkillAroundSelf(HUNIT hUnit, int32_t nRadius, int32_t nSkill, int32_t eMode)
{
    int32_t nDX = 0;
    int32_t nDY = 0;
    // The bounds keep 2 * nRadius inside 32 bits: the largest radius let through, 2^30 - 1,
    // doubles to 2^31 - 2. A radius of 0 or one outside the bounds aims the skill at the monster's
    // own position.
    if (nRadius != 0 && nRadius < (1 << 30) && nRadius > -(1 << 30))
    {
        nDX = AIDraw(hUnit, 2 * nRadius) - nRadius;
        nDY = AIDraw(hUnit, 2 * nRadius) - nRadius;
    }
    if (eMode >= NUM_MONSTERMODES)
    {
        return 0;
    }
    return sDoSkill(hUnit->ptGame, hUnit, eMode, nSkill, nullptr, UnitGetPosX(hUnit) + nDX,
                    UnitGetPosY(hUnit) + nDY);
}

// ---------------------------------------------------------------------------
// Waiting and scheduling
// ---------------------------------------------------------------------------

void AIIdle(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames)
{
    sStandNeutral(ptGame, hUnit);
    AIScheduleThink(ptGame, hUnit, nFrames);
}

void AIScheduleThink(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // At least one frame ahead, so a wait of 0 or less still lands on a later frame than the
    // current one.
    const int32_t nWait = std::max(1, nFrames);
    // Pending AI events go before the new one is added, so the latest call decides when the
    // monster thinks next and thinks do not pile up.
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_AI, AINow(ptGame) + nWait, 0, 0);
}

void AIScheduleThinkKeepEarlier(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames)
{
    const uint32_t dwPending = static_cast<uint32_t>(EventGetUnitEventFrame(hUnit, UNIT_EVENT_AI));
    const uint32_t dwNow = ptGame->dwFrame;
    const uint32_t dwWanted = dwNow + static_cast<uint32_t>(std::max(1, nFrames));
    // Frame 0 counts as nothing pending, and an event for the current frame does not hold back a
    // new one. At frame 100 with a wait of 20, an event pending for 110 stays, while one for 130
    // is replaced by 120.
    if (dwPending != 0 && dwPending != dwNow && dwPending < dwWanted)
    {
        return;
    }
    AIScheduleThink(ptGame, hUnit, nFrames);
}

void AISetPathParams(HUNIT hUnit, int32_t ePathType, int32_t nVelocity, int32_t nDistance)
{
    // Table values reach here unchecked (aip columns up to 127): a velocity
    // outside the path's range is clamped, and the class named, rather than
    // ending the process.
    if (nVelocity < -sgcMaxVelocity || nVelocity > sgcMaxVelocity)
    {
        PaluWriteLog("[SERVER] AI path velocity %d of monster class %d clamped", nVelocity,
                     hUnit != nullptr ? UnitGetClass(hUnit) : -1);
        nVelocity = std::clamp(nVelocity, -sgcMaxVelocity, sgcMaxVelocity);
    }
    const int32_t eType = ePathType == sgcPathTypeFromTable ? sgcPathTypeFollow : ePathType;
    // These values are for the next mode, so this has to be called before the move they are meant
    // for.
    MonsterSetNextModeInfo(sModeInfo(hUnit), eType, nVelocity, nDistance);
}

// ---------------------------------------------------------------------------
// Moves
// ---------------------------------------------------------------------------

int32_t AIMoveUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t eMode, int32_t nX, int32_t nY,
                   int32_t nRange, int32_t nFlags)
{
    // A hobbled monster cannot run. The mode info prepared for the run is dropped with it, so the
    // walk does not take over values such as the run's velocity.
    if (eMode == MONMODE_RUN && StatsGetState(hUnit, STATE_HOBBLED) != 0)
    {
        MonsterClearNextModeInfo(hUnit);
        eMode = MONMODE_WALK;
    }
    sSetTargetRange(hUnit, nRange);
    // The flags matter only when the mode did not start: a successful move returns here and leaves
    // events and AI flags untouched, even with AIMOVE_CANCEL_EVENTS given.
    if (const int32_t nResult = sSetMode(ptGame, hUnit, eMode, hTarget, nX, nY, 1); nResult != 0)
    {
        return nResult;
    }
    // Has to stay ahead of the fallback, which may schedule a think through AIIdle; cancelling
    // afterwards would remove that think and leave the monster without one.
    if ((nFlags & AIMOVE_CANCEL_EVENTS) != 0)
    {
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    }
    if ((nFlags & AIMOVE_MARK_FAILED) != 0)
    {
        if (SAICONTROL* ptAi = sControl(hUnit))
        {
            ptAi->wFlags |= AIFLAG_MOVE_FAILED;
        }
    }
    if ((nFlags & AIMOVE_FALLBACK) != 0)
    {
        // A wander that cannot start either leaves the monster waiting, not
        // without a next think.
        const bool bWander = AIRoll(hUnit) < 70;
        // AIWander calls back into AIMoveUnit with no flags, so a failed wander cannot start
        // another fallback. A roll of 70 or more skips the wander and waits at once.
        if (!bWander || AIWander(ptGame, hUnit, 4) == 0)
        {
            AIIdle(ptGame, hUnit, 10);
        }
        // Reports success although the requested move did not start, because the monster is
        // already wandering or waiting and the caller need not add a wait.
        return 1;
    }
    return 0;
}

int32_t AIWalkToUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nFlags)
{
    return AIMoveUnit(ptGame, hUnit, hTarget, MONMODE_WALK, 0, 0, 1, nFlags);
}

int32_t AIWalkToUnitPlain(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget)
{
    return AIWalkToUnit(ptGame, hUnit, hTarget, 0);
}

int32_t AIRunToUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nFlags)
{
    return AIMoveUnit(ptGame, hUnit, hTarget, MONMODE_RUN, 0, 0, 1, nFlags);
}

int32_t AIRunToUnitPlain(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget)
{
    return AIRunToUnit(ptGame, hUnit, hTarget, 0);
}

int32_t AIWalkToUnitType13(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nFlags)
{
    // Path type 13 is set ahead of the walk, as it applies to the next mode. If that walk fails,
    // nFlags decides what follows, as in AIMoveUnit.
    MonsterSetNextModeInfo(sModeInfo(hUnit), sgcPathTypeType13, 0, 0);
    return AIWalkToUnit(ptGame, hUnit, hTarget, nFlags);
}

int32_t AIWalkToPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    return AIMoveUnit(ptGame, hUnit, nullptr, MONMODE_WALK, nX, nY, 1, 0);
}

int32_t AIRunToPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    return AIMoveUnit(ptGame, hUnit, nullptr, MONMODE_RUN, nX, nY, 1, 0);
}

int32_t AIWalkToPointDrop(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    return AIMoveUnit(ptGame, hUnit, nullptr, MONMODE_WALK, nX, nY, 1, AIMOVE_CANCEL_EVENTS);
}

int32_t AIRunToPointDrop(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    return AIMoveUnit(ptGame, hUnit, nullptr, MONMODE_RUN, nX, nY, 1, AIMOVE_CANCEL_EVENTS);
}

int32_t AIWalkToPointExact(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    // Target range 0 is the only difference from AIWalkToPoint, which uses 1.
    return AIMoveUnit(ptGame, hUnit, nullptr, MONMODE_WALK, nX, nY, 0, 0);
}

int32_t AIWalkToUnitRange(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nRange)
{
    return AIMoveUnit(ptGame, hUnit, hTarget, MONMODE_WALK, 0, 0, sRangeOf(nRange), 0);
}

int32_t AIRunToUnitRange(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nRange)
{
    return AIMoveUnit(ptGame, hUnit, hTarget, MONMODE_RUN, 0, 0, sRangeOf(nRange), 0);
}

int32_t AIStepFromUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nSteps, BOOL bCancelEvents)
{
    return sStepFrom(ptGame, hUnit, hOther, nSteps, bCancelEvents, MONMODE_WALK);
}

int32_t AIRunFromUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nSteps, BOOL bCancelEvents)
{
    return sStepFrom(ptGame, hUnit, hOther, nSteps, bCancelEvents, MONMODE_RUN);
}

int32_t AIWander(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius)
{
    int32_t nX = 0;
    int32_t nY = 0;
    sEdgePoint(hUnit, nRadius, UnitGetPosX(hUnit), UnitGetPosY(hUnit), &nX, &nY);
    return AIMoveUnit(ptGame, hUnit, nullptr, MONMODE_WALK, nX, nY, 1, 0);
}

int32_t AIWanderIgnoring(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT, int32_t nRadius)
{
    // The unit passed in has no effect on the point drawn; this is a plain wander.
    return AIWander(ptGame, hUnit, nRadius);
}

int32_t AIWanderNear(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nRadius)
{
    if (hOther == nullptr)
    {
        // Without the other unit the radius is fixed at 2 and nRadius is ignored, whereas
        // AIRunNear keeps the caller's radius.
        return AIWander(ptGame, hUnit, 2);
    }
    int32_t nX = 0;
    int32_t nY = 0;
    // The point lies around the other unit, but the random draws come from the moving monster's
    // own seed.
    sEdgePoint(hUnit, nRadius, UnitGetPosX(hOther), UnitGetPosY(hOther), &nX, &nY);
    return AIMoveUnit(ptGame, hUnit, nullptr, MONMODE_WALK, nX, nY, 1, 0);
}

int32_t AIRunNear(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nRadius)
{
    // Without the other unit there is nothing to run near: wander instead.
    if (hOther == nullptr)
    {
        return AIWander(ptGame, hUnit, nRadius);
    }
    int32_t nX = 0;
    int32_t nY = 0;
    sEdgePoint(hUnit, nRadius, UnitGetPosX(hOther), UnitGetPosY(hOther), &nX, &nY);
    return AIMoveUnit(ptGame, hUnit, nullptr, MONMODE_RUN, nX, nY, 1, 0);
}

int32_t AICircleTarget(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nDistance, BOOL bCancelEvents)
{
    const uint32_t dwRoll = SeedNextRandom(&hUnit->tSeed);
    // The low byte splits the roll into two equal halves: 0 to 127 circles left, 128 to 255 right.
    // A roll of 0x1C0 has low byte 192 and gives type 6.
    const int32_t eType = (dwRoll & 0xFF) >= 128 ? sgcPathTypeCircleRight : sgcPathTypeCircleLeft;
    MonsterSetNextModeInfo(sModeInfo(hUnit), eType, 0, nDistance);
    return AIMoveUnit(ptGame, hUnit, hTarget, MONMODE_WALK, 0, 0, 1,
                      bCancelEvents ? AIMOVE_CANCEL_EVENTS : 0);
}

// Moves along the line to the other unit, nearer when too far and away when too close, by at most
// about nMaxStep cells counted over both axes. At exactly the wanted distance the step is 0 and
// the goal is the monster's own position.
int32_t AIKeepDistance(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t eMode, int32_t nMaxStep,
                       int32_t nWanted)
{
    const int32_t nDistance = AIGetDistance(hUnit, hOther);
    const int32_t nSide = nDistance < nWanted ? -1 : 1;
    const int32_t nStep = std::min(std::abs(nDistance - nWanted), nMaxStep);
    const int32_t nAX = std::abs(UnitGetPosX(hOther) - UnitGetPosX(hUnit));
    const int32_t nAY = std::abs(UnitGetPosY(hOther) - UnitGetPosY(hUnit));
    // Taking the larger value keeps the shares below from exceeding the real offsets when the
    // units are closer together than the step.
    const int32_t nR = std::max(nAX + nAY, nStep);
    int32_t nT = 0;
    int32_t nU = 0;
    if (nR >= 1)
    {
        nT = nStep * nAX / nR;
        nU = nStep * nAY / nR;
        // Makes up for what integer division cut off. With offsets 6 and 2 and step 3, the shares
        // are 18 / 8 = 2 and 6 / 8 = 0; one round makes them 3 and 1, so the sum may pass the step
        // by one.
        while (nT + nU < nStep)
        {
            ++nT;
            ++nU;
        }
    }
    const int32_t nX = UnitGetPosX(hUnit) + nT * sSign(UnitGetPosX(hOther) - UnitGetPosX(hUnit)) * nSide;
    const int32_t nY = UnitGetPosY(hUnit) + nU * sSign(UnitGetPosY(hOther) - UnitGetPosY(hUnit)) * nSide;
    sSetTargetRange(hUnit, 1);
    return sSetMode(ptGame, hUnit, eMode, nullptr, nX, nY, 1);
}

int32_t AIWalkKeepDistance(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nMaxStep, int32_t nWanted)
{
    return AIKeepDistance(ptGame, hUnit, hOther, MONMODE_WALK, nMaxStep, nWanted);
}

int32_t AIWalkToDistanceFrom(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL*, HUNIT hOther, int32_t nDistance)
{
    const int32_t nCurrent = UnitGetDistanceToUnit(hUnit, hOther);
    // On the same spot there is no direction to scale, and the divisions below would be by zero.
    if (nCurrent == 0)
    {
        return 0;
    }
    const int32_t nOX = UnitGetPosX(hOther);
    const int32_t nOY = UnitGetPosY(hOther);
    // Scales the offset from the other unit by wanted over current distance, multiplying first to
    // keep precision. With the other at x 100, the monster at 108 and a current distance of 8, a
    // wanted 4 gives 104 and a wanted 12 gives 112.
    const int32_t nX = nOX + (UnitGetPosX(hUnit) - nOX) * nDistance / nCurrent;
    const int32_t nY = nOY + (UnitGetPosY(hUnit) - nOY) * nDistance / nCurrent;
    return sSetMode(ptGame, hUnit, MONMODE_WALK, nullptr, nX, nY, 1);
}

// ---------------------------------------------------------------------------
// Overhead numbers
// ---------------------------------------------------------------------------

void AIShowOverheadNumber(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hPlayer, uint16_t wNumber, BOOL bToClient)
{
    if (wNumber == 0)
    {
        return;
    }
    if (bToClient)
    {
        SCLIENT* ptClient = hPlayer != nullptr ? SCmdGetPlayerClient(hPlayer) : nullptr;
        if (ptClient == nullptr)
        {
            return;
        }
        // Zero-filled, so the bytes not written below go out as 0. The unit id takes bytes 2 to 5
        // and the number bytes 10 and 11.
        std::array<uint8_t, sgcNpcTextListSize> abPacket{};
        abPacket[0] = sgcNpcTextListId;
        abPacket[1] = UNIT_MONSTER;
        SCmdPutDword(abPacket.data(), 2, hUnit != nullptr ? UnitGetId(hUnit) : 0xFFFFFFFF);
        abPacket[6] = 1;
        abPacket[8] = 3;
        SCmdPutWord(abPacket.data(), 10, wNumber);
        SCmdSendNpcTextList(ptClient, abPacket.data());
        return;
    }
    if (hUnit == nullptr)
    {
        return;
    }
    // Room enough for the largest 16-bit number: 65535 needs five digits and the terminator.
    std::array<char, 16> szText{};
    std::snprintf(szText.data(), szText.size(), "%d", static_cast<int32_t>(wNumber));
    // The unit holds one overhead message, so the old one goes back to the unit's pool before its
    // pointer is overwritten; otherwise it would be lost.
    if (hUnit->ptOverheadMsg != nullptr)
    {
        ChatFreeMessage(hUnit->hPool, hUnit->ptOverheadMsg);
    }
    hUnit->ptOverheadMsg = ChatAllocMessage(hUnit->hPool, szText.data(), AINow(ptGame));
    UnitMarkChanged(hUnit);
    hUnit->dwFlags |= sgcUnitFlagOverhead;
    // The event is set for the frame at which the message expires. Without a message there is no
    // expiry time to read, so no event is added.
    if (hUnit->ptOverheadMsg != nullptr)
    {
        EventAddUnitEvent(ptGame, hUnit, sgcUnitEventOverhead, ChatGetExpireTime(hUnit->ptOverheadMsg), 0, 0);
    }
}
