// The thinks of the special states other code puts a monster into for a
// while: patrolling and waiting as a group, fighting in the neutral stance,
// attacking the nearest enemy, striking only what is in reach, fleeing from a
// unit, following a unit that attracts it, and guarding a home point with a
// scripted skill sequence. Rows 60 and 62 of the main chart share two of them.
#include <cstdint>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Carries the leader's destination in the first two arguments; sLeadPatrol sends it and
// sFollowPatrol uses it up.
constexpr int32_t sgcCommandGroupMove = 2;
// Carries no arguments. A member that finds it as its current command leaves the group on its next
// think, from either group state.
constexpr int32_t sgcCommandGroupBreak = 8;
// Used by AIFleeThink when nParam1 is zero, so a caller can set its own distance there.
constexpr int32_t sgcDefaultFleeDistance = 30;
constexpr int32_t sgcFleeSteps = 30;
constexpr int32_t sgcPathTypeHome = 1;
constexpr int32_t sgcGuardHomeReach = 40;
// Applies only while the monster stands exactly on its home point and the target is in another
// region.
constexpr int32_t sgcGuardSkillReach = 24;
// Frames since the last scripted cast that must be exceeded before the sequence starts over.
constexpr uint32_t sgcGuardSequenceRest = 700;
// Pending AI command kinds by the unit type of the unit fled from.
constexpr int32_t sgcFleeFromPlayer = 1;
constexpr int32_t sgcFleeFromMonster = 2;
constexpr int32_t sgcFleeFromMissile = 4;

// The shift binds before the mask, so bit eMode is moved down to bit 0 and tested. A class without
// a second stats row counts as having no modes at all.
bool sHasMode(const SAIPARMS* ptParms, int32_t eMode)
{
    return ptParms->ptMonsterStats2 != nullptr && (ptParms->ptMonsterStats2->dwModes >> eMode & 1) != 0;
}

// A monster strikes in reach when its class neither talks nor lacks the
// first attack mode.
bool sMayStrike(const SAIPARMS* ptParms)
{
    // The null test must stay ahead of the flag lookup, which dereferences the row.
    return ptParms->bInRange && ptParms->ptMonsterStats != nullptr &&
           !DataTablesMonStatsHasFlag(*ptParms->ptMonsterStats, MONSTATSFLAG_INTERACT) &&
           sHasMode(ptParms, MONMODE_ATTACK1);
}

// A move that could not start would leave the monster without a next think.
void sOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nStarted, int32_t nFrames)
{
    // The start attempt is made while the arguments are evaluated, so only its result arrives
    // here. A nonzero result adds no idle, leaving the started action to run.
    if (nStarted == 0)
    {
        AIIdle(ptGame, hUnit, nFrames);
    }
}

bool sInTown(HUNIT hUnit)
{
    // A unit without a room counts as outside town.
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0;
}

bool sCurrentCommandIs(HUNIT hUnit, int32_t eType)
{
    // Looks at the current command only; one of the same type queued behind another is not seen.
    const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit);
    return ptCommand != nullptr && ptCommand->eType == eType;
}

// Back to the monster's own row, thinking again on the next frame with
// exactly one AI event pending.
void sBackToOwnRow(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi)
{
    AISetState(ptGame, hUnit, ptAi, 0);
    AIScheduleThink(ptGame, hUnit, 1);
}

void sLeaveGroup(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi)
{
    // This drops the link to the leader, so a caller that also breaks the group must call
    // sBreakGroup first, while the owner can still be looked up.
    AIRemoveFromOwner(hUnit);
    AISetState(ptGame, hUnit, ptAi, 0);
    AIIdle(ptGame, hUnit, 10);
}

// Every member and the leader get the break command.
void sBreakGroup(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SAICOMMAND tCommand{};
    tCommand.eType = sgcCommandGroupBreak;
    AIBroadcastCommand(ptGame, hUnit, &tCommand);
    // The leader is sent its own copy. When the caller is itself the leader nothing is pushed, as
    // it goes straight on to sLeaveGroup. A null or non-monster owner is skipped.
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner != nullptr && hOwner != hUnit && UnitGetType(hOwner) == UNIT_MONSTER)
    {
        AIPushCommand(ptGame, hOwner, &tCommand);
    }
}

bool sGroupLostMember(HUNIT hUnit)
{
    // A flag rather than a count: the callback sets it to 1 for a dead or vanished minion and
    // leaves it alone otherwise, so it has to start at zero.
    int32_t nDead = 0;
    AIForEachMinion(hUnit, nullptr, &nDead, AIGroupMemberDeadCallback);
    return nDead != 0;
}

// The leader walks the sides of a square around itself, one quarter per
// step; a walk that cannot start skips to the next quarter.
void sLeadPatrol(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi)
{
    if (AIRoll(hUnit) < 30)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // The phase picks the side: 0 to 24 steps to lower y, 25 to 49 to higher x, 50 to 74 to higher
    // y, 75 to 99 to lower x. It moves on by one per attempted step and wraps from 99 to 0.
    int32_t nPhase = (ptAi->nParam3 + 1) % 100;
    // Sideways drift of 0 to 9 with a random sign, applied on the axis the step does not use.
    int32_t nM = AIRoll(hUnit) % 10;
    if ((AIRoll(hUnit) & 1) != 0)
    {
        nM = -nM;
    }
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    // The target starts out as the last quarter's; the branches below replace it for the other
    // three.
    int32_t nToX = nX - 5;
    int32_t nToY = nY + nM;
    if (nPhase < 25)
    {
        nToX = nX + nM;
        nToY = nY - 5;
    }
    else if (nPhase < 50)
    {
        nToX = nX + 5;
        nToY = nY + nM;
    }
    else if (nPhase < 75)
    {
        nToX = nX + nM;
        nToY = nY + 5;
    }
    // The move is broadcast only after the leader's own walk has started, so the followers are not
    // sent to a point it is not heading for.
    if (AIWalkToPointDrop(ptGame, hUnit, nToX, nToY) != 0)
    {
        SAICOMMAND tCommand{};
        tCommand.eType = sgcCommandGroupMove;
        tCommand.anArgs[0] = nToX;
        tCommand.anArgs[1] = nToY;
        AIBroadcastCommand(ptGame, hUnit, &tCommand);
    }
    else
    {
        // Example: phase 30 fails and is stored as 55, so the next attempt uses 56 and tries
        // higher y. Phase 80 is stored as 105, and the modulo brings the next attempt to 6.
        nPhase += 25;
        AIIdle(ptGame, hUnit, 10);
    }
    ptAi->nParam3 = nPhase;
}

void sFollowPatrol(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi)
{
    const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit);
    if (ptCommand == nullptr || ptCommand->eType != sgcCommandGroupMove)
    {
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    // Adding the offset saved by AIGroupPatrolInit keeps the formation. A follower that began at
    // (103, 98) beside a leader at (100, 100) has offsets 3 and -2, so a move to (105, 104) sends
    // it to (108, 102).
    const int32_t nX = ptCommand->anArgs[0] + ptAi->nParam1;
    const int32_t nY = ptCommand->anArgs[1] + ptAi->nParam2;
    // The arguments are read before the pop because they live in the command being removed.
    // Without the pop the next think would find the same move again.
    AIPopCommand(ptGame, hUnit);
    sOrWait(ptGame, hUnit, AIWalkToPoint(ptGame, hUnit, nX, nY), 15);
}

// The velocity bonus of a flight, from the class's walk and run speeds.
int32_t sFleeVelocity(const SAIPARMS* ptParms)
{
    return AIGetRunBonus(ptParms->ptMonsterStats);
}

int32_t sFleeFrom(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, BOOL bCancelEvents)
{
    // The path settings go in before the move is started. A class without a run mode takes the
    // step variant instead, with the same number of steps.
    AISetPathParams(hUnit, 2, sFleeVelocity(ptParms), 0);
    return sHasMode(ptParms, MONMODE_RUN)
               ? AIRunFromUnit(ptGame, hUnit, ptParms->hTarget, sgcFleeSteps, bCancelEvents)
               : AIStepFromUnit(ptGame, hUnit, ptParms->hTarget, sgcFleeSteps, bCancelEvents);
}

// The monster's home: the type-10 command, made at its position when it has
// none; a zero coordinate takes the position once and is kept.
void sGuardHome(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnX, int32_t* pnY)
{
    SAICOMMAND* ptHome = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
    if (ptHome == nullptr)
    {
        SAICOMMAND tCommand{};
        tCommand.eType = AI_COMMAND_HOME;
        tCommand.anArgs[0] = UnitGetPosX(hUnit);
        tCommand.anArgs[1] = UnitGetPosY(hUnit);
        AIPushCommand(ptGame, hUnit, &tCommand);
        // Looked up again because the pushed command was a local; the corrections below must land
        // in the monster's stored entry.
        ptHome = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
    }
    // If the command still cannot be found, the current position serves for this think only and
    // nothing is remembered.
    if (ptHome == nullptr)
    {
        *pnX = UnitGetPosX(hUnit);
        *pnY = UnitGetPosY(hUnit);
        return;
    }
    // Zero means unset, and each axis is filled by itself: a stored (0, 120) with the monster at
    // (40, 60) becomes (40, 120).
    if (ptHome->anArgs[0] == 0)
    {
        ptHome->anArgs[0] = UnitGetPosX(hUnit);
    }
    if (ptHome->anArgs[1] == 0)
    {
        ptHome->anArgs[1] = UnitGetPosY(hUnit);
    }
    *pnX = ptHome->anArgs[0];
    *pnY = ptHome->anArgs[1];
}

// Runs home; true when the run started (the think ends there).
bool sRunHome(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    AISetPathParams(hUnit, sgcPathTypeHome, 0, 0);
    if (AIRunToPoint(ptGame, hUnit, nX, nY) != 0)
    {
        return true;
    }
    // After a false the callers go on to choose another action, so AI events still pending are
    // removed before that action can bring its own.
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Group patrol and group wait
// ---------------------------------------------------------------------------

void AIGroupPatrolInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        // A restored monster or one whose leader died has no group to walk
        // with: it keeps its own row.
        AISetState(ptGame, hUnit, ptAi, 0);
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // Offsets from the leader at the time the state begins, used by sFollowPatrol for each move.
    // For the leader itself both come out as zero.
    ptAi->nParam1 = UnitGetPosX(hUnit) - UnitGetPosX(hOwner);
    ptAi->nParam2 = UnitGetPosY(hUnit) - UnitGetPosY(hOwner);
    if (hOwner == hUnit)
    {
        // Random starting phase, so the leader's first side varies. Followers do not use this
        // parameter.
        ptAi->nParam3 = AIRoll(hUnit);
    }
}

// Writes only on a loss and never clears the result, so a live minion visited later cannot hide a
// dead one. The caller must pass in a zero.
void AIGroupMemberDeadCallback(HUNIT hMinion, void*, int32_t* pnResult)
{
    if (hMinion == nullptr || MonsterIsDead(hMinion) != 0)
    {
        *pnResult = 1;
    }
}

void AIGroupPatrolThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = AIGetOwner(hUnit);
    // The break command is checked before the hit and loss tests, so a monster told to break
    // leaves quietly instead of sending the command round again.
    if (hOwner == nullptr || sCurrentCommandIs(hUnit, sgcCommandGroupBreak))
    {
        sLeaveGroup(ptGame, hUnit, ptAi);
        return;
    }
    // A hit on one member or the loss of a minion ends the patrol for the group. The break goes
    // out first because sLeaveGroup removes the owner link it needs.
    if (AIWasJustHit(hUnit) || sGroupLostMember(hUnit))
    {
        sBreakGroup(ptGame, hUnit);
        sLeaveGroup(ptGame, hUnit, ptAi);
        return;
    }
    if (hOwner == hUnit)
    {
        sLeadPatrol(ptGame, hUnit, ptAi);
        return;
    }
    sFollowPatrol(ptGame, hUnit, ptAi);
}

void AIGroupWaitThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // A break command already received skips the broadcast and goes straight to leaving.
    if (!sCurrentCommandIs(hUnit, sgcCommandGroupBreak))
    {
        // Waiting lasts only while all three hold: no recent hit, no lost minion, and the target
        // at 20 or more. A distance of 19 breaks the group.
        if (!AIWasJustHit(hUnit) && !sGroupLostMember(hUnit) && ptParms->nDistance >= 20)
        {
            AIIdle(ptGame, hUnit, 10);
            return;
        }
        sBreakGroup(ptGame, hUnit);
    }
    sLeaveGroup(ptGame, hUnit, ptParms->ptAi);
}

// ---------------------------------------------------------------------------
// Neutral fight, attack nearest, melee only
// ---------------------------------------------------------------------------

namespace
{

void sNeutralNoTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // The wander is attempted only on a roll under 20; if it cannot start, the idle below still
    // supplies the next think.
    if (AIRoll(hUnit) < 20 && AIWander(ptGame, hUnit, 5) != 0)
    {
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

} // namespace

void AINeutralFightNearThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // In another mode nothing new is chosen; the monster just looks again 5 frames later.
    if (UnitGetMode(hUnit) != MONMODE_NEUTRAL)
    {
        AIIdle(ptGame, hUnit, 5);
        return;
    }
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetNear(ptGame, hUnit, &nDistance, &bInRange);
    // Town is checked here as well as the target, so a monster standing in town does not fight
    // even with an enemy near. A target at 19 still counts, one at 20 does not.
    if (sInTown(hUnit) || hTarget == nullptr || nDistance > 19)
    {
        sNeutralNoTarget(ptGame, hUnit);
        return;
    }
    if (AIRoll(hUnit) < 30)
    {
        if (UnitGetClass(hUnit) == MONSTER_BOW_HIRELING)
        {
            const SMONSTERSTATS* ptStats = ptParms->ptMonsterStats;
            AIDoSkill(ptGame, hUnit, ptStats->nSkillMode[0], ptStats->nSkill[0], hTarget,
                      UnitGetPosX(hTarget), UnitGetPosY(hTarget));
            return;
        }
        sOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget), 10);
        return;
    }
    // A second, separate roll, made only when the attack roll failed. With rolls spread evenly
    // over 0 to 99, about 30 thinks in 100 attack, 21 circle and 49 idle.
    if (AIRoll(hUnit) < 30)
    {
        sOrWait(ptGame, hUnit, AICircleTarget(ptGame, hUnit, hTarget, 4, 0), 10);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

void AINeutralFightThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (UnitGetMode(hUnit) != MONMODE_NEUTRAL)
    {
        AIIdle(ptGame, hUnit, 5);
        return;
    }
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    // Unlike AINeutralFightNearThink, no distance limit is applied to the target; reach alone
    // decides between striking and walking closer.
    HUNIT hTarget = AIFindTarget(ptGame, hUnit, ptParms->ptAi, &nDistance, &bInRange);
    if (sInTown(hUnit) || hTarget == nullptr)
    {
        sNeutralNoTarget(ptGame, hUnit);
        return;
    }
    if (bInRange)
    {
        // A roll of 80 or more drops through to the idle, not to the walk, since the monster is
        // already in reach.
        if (AIRoll(hUnit) < 80)
        {
            sOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget), 10);
            return;
        }
    }
    else if (AIRoll(hUnit) < 30)
    {
        sOrWait(ptGame, hUnit, AIWalkToUnit(ptGame, hUnit, hTarget, 7), 10);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

void AIAttackNearestThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*)
{
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetNear(ptGame, hUnit, &nDistance, &bInRange);
    // Distance under 25 is enough to order the attack; reach is not consulted. Both outcomes that
    // start nothing wait 50 frames, so this state thinks slowly.
    if (hTarget != nullptr && nDistance < 25)
    {
        sOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget), 50);
        return;
    }
    AIIdle(ptGame, hUnit, 50);
}

void AIMeleeOnlyThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // The target is never walked towards. An attack that is not allowed or cannot start falls
    // through to a short wander or an idle.
    if (sMayStrike(ptParms) && AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget) != 0)
    {
        return;
    }
    if (AIRoll(hUnit) < 20 && AIWander(ptGame, hUnit, 3) != 0)
    {
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

// ---------------------------------------------------------------------------
// Flight and attraction
// ---------------------------------------------------------------------------

void AIFleeInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*)
{
    // The unit to flee from is the monster's path target at this moment. It is recorded as a
    // command kind plus a unit id, and a unit of any other type leaves no command.
    HUNIT hFrom = SUnitGetPathTarget(ptGame, hUnit);
    if (hFrom == nullptr)
    {
        return;
    }
    int32_t nCommand = 0;
    switch (UnitGetType(hFrom))
    {
    case UNIT_PLAYER:
        nCommand = sgcFleeFromPlayer;
        break;
    case UNIT_MONSTER:
        nCommand = sgcFleeFromMonster;
        break;
    case UNIT_MISSILE:
        nCommand = sgcFleeFromMissile;
        break;
    default:
        return;
    }
    MonsterAISetCommand(hUnit, nCommand, static_cast<int32_t>(UnitGetId(hFrom)));
}

void AIFleeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // The flight lasts exactly as long as this state; the first think after it ends hands the
    // monster back to its own row.
    if (StatsGetState(hUnit, STATE_BEWILDER) == 0)
    {
        sBackToOwnRow(ptGame, hUnit, ptAi);
        return;
    }
    const int32_t nFleeDistance = ptAi->nParam1 != 0 ? ptAi->nParam1 : sgcDefaultFleeDistance;
    // At exactly the flee distance the monster still runs: with the default, 30 flees and 31
    // idles.
    if (ptParms->nDistance > nFleeDistance)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // nParam3 marks the first flight as done. That pass clears the pending command and the AI
    // events itself, so it asks sFleeFrom not to cancel events; later passes ask it to.
    if (ptAi->nParam3 == 0)
    {
        ptAi->nParam3 = 1;
        MonsterAIClearCommand(hUnit);
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
        sOrWait(ptGame, hUnit, sFleeFrom(ptGame, hUnit, ptParms, 0), 10);
        return;
    }
    // From the second flight on, a target in reach is struck before running is tried. Wandering is
    // the last resort when the flight cannot start.
    if (sMayStrike(ptParms) && AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget) != 0)
    {
        return;
    }
    if (sFleeFrom(ptGame, hUnit, ptParms, 1) != 0)
    {
        return;
    }
    sOrWait(ptGame, hUnit, AIWander(ptGame, hUnit, 6), 10);
}

void AIAttractedThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hLure = SUnitGetPathTarget(ptGame, hUnit);
    // The attraction ends when the lure is gone or stands in town; the monster's own position does
    // not matter.
    if (hLure == nullptr || sInTown(hLure))
    {
        sBackToOwnRow(ptGame, hUnit, ptAi);
        return;
    }
    // Zero on the first think, which therefore only walks towards the lure. Fighting is considered
    // from the next think on.
    if (ptAi->nParam1 != 0)
    {
        if (UnitIsInAttackRange(hUnit, hLure, 0))
        {
            if (AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hLure) != 0)
            {
                return;
            }
        }
        else
        {
            int32_t nDistance = AI_NO_DISTANCE;
            BOOL bInRange = 0;
            HUNIT hTarget = AIAcquireTarget(ptGame, hUnit, ptAi, &nDistance, &bInRange);
            if (hTarget != nullptr && bInRange)
            {
                // Cleared before striking another enemy, so the think after a started attack skips
                // this block and resumes the walk to the lure.
                ptAi->nParam1 = 0;
                if (AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget) != 0)
                {
                    return;
                }
            }
            // Reached when no other enemy was struck: the flag is restored and the monster is
            // aimed back at the lure before walking on.
            ptAi->nParam1 = 1;
            UnitSetTargetUnit(hUnit, hLure);
        }
    }
    ptAi->nParam1 = 1;
    sOrWait(ptGame, hUnit, AIWalkToUnitType13(ptGame, hUnit, hLure, 7), 10);
}

// ---------------------------------------------------------------------------
// Guarding a home point
// ---------------------------------------------------------------------------

BOOL AIGuardScriptSkill(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // nParam1 is the next script step and nParam2 the frame of the last cast. AIGuardHomeThink
    // relies on the result: 1 means this think is used up, 0 means it must choose something else.
    SAICONTROL* ptAi = ptParms->ptAi;
    const SPRESETPATH* ptScript = ptAi->ptNpcScript;
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    // The index is checked at both ends before the step is read. With three steps, casts use 0, 1
    // and 2; index 3 then fails here until the rest below resets it.
    if (ptScript != nullptr && ptScript->ptSteps != nullptr && ptAi->nParam1 >= 0 &&
        ptAi->nParam1 < ptScript->nSteps && nSkill >= 0 && DataTablesGetSkillStats(nSkill) != nullptr)
    {
        const SPRESETPATHSTEP& tStep = ptScript->ptSteps[ptAi->nParam1];
        // Cast at the step's coordinates with no target unit, so the sequence does not follow the
        // enemy.
        AIDoSkill(ptGame, hUnit, MONMODE_ATTACK1, nSkill, nullptr, tStep.nX, tStep.nY);
        ++ptAi->nParam1;
        ptAi->nParam2 = static_cast<int32_t>(ptGame->dwFrame);
        return 1;
    }
    // Frames compared unsigned: the distance stays right when the frame
    // counter wraps.
    const uint32_t dwSince = ptGame->dwFrame - static_cast<uint32_t>(ptAi->nParam2);
    // The smaller of the two differences is the true gap, whichever frame is later. Last cast at
    // 1000 and now 1701 gives 701 and a huge wrapped value, so the sequence resets; at 1700 it
    // does not. The reset itself still returns 0, and casting resumes on a later call.
    const uint32_t dwBefore = static_cast<uint32_t>(ptAi->nParam2) - ptGame->dwFrame;
    if ((dwSince < dwBefore ? dwSince : dwBefore) > sgcGuardSequenceRest)
    {
        ptAi->nParam1 = 0;
    }
    return 0;
}

// The choices run from most to least bound to home: return to the home region, deal with a target
// outside it, keep the leash, run the script, and only then fight. A run home that cannot start
// falls through to the next choice.
void AIGuardHomeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    int32_t nHomeX = 0;
    int32_t nHomeY = 0;
    sGuardHome(ptGame, hUnit, &nHomeX, &nHomeY);
    const HROOM hRoom = UnitGetRoom(hUnit);
    const int32_t nHomeRegion = AIGetLogicalRegionAt(hRoom, nHomeX, nHomeY);
    if (AIGetLogicalRegionAt(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit)) != nHomeRegion &&
        sRunHome(ptGame, hUnit, nHomeX, nHomeY))
    {
        return;
    }
    HUNIT hTarget = ptParms->hTarget;
    // A target outside the home region is not chased: the monster holds the exact home point, or
    // heads back to it.
    if (AIGetLogicalRegionAt(hRoom, UnitGetPosX(hTarget), UnitGetPosY(hTarget)) != nHomeRegion)
    {
        if (UnitGetPosX(hUnit) == nHomeX && UnitGetPosY(hUnit) == nHomeY)
        {
            // Beyond 24 the script is not called at all, so its rest is not checked either. Each
            // way through here either casts or idles, so the return leaves no gap.
            if (ptParms->nDistance > sgcGuardSkillReach || !AIGuardScriptSkill(ptGame, hUnit, ptParms))
            {
                AIIdle(ptGame, hUnit, 10);
            }
            return;
        }
        if (sRunHome(ptGame, hUnit, nHomeX, nHomeY))
        {
            return;
        }
    }
    // The leash applies inside the home region too, and measures path distance rather than the
    // straight line.
    if (AIGetPathDistanceToPoint(hUnit, nHomeX, nHomeY) > sgcGuardHomeReach &&
        sRunHome(ptGame, hUnit, nHomeX, nHomeY))
    {
        return;
    }
    if (AIGuardScriptSkill(ptGame, hUnit, ptParms))
    {
        return;
    }
    if (ptParms->bInRange)
    {
        // Parameter 3 is raised by 10 before the roll, so a value of 50 is tried as 60 and a value
        // of 0 still leaves some chance to attack.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3) + 10) &&
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget) != 0)
        {
            return;
        }
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        // Set just before the chase, replacing the path settings a failed run home may have left.
        AISetPathParams(hUnit, 0, 100, 0);
        if (AIRunToUnitPlain(ptGame, hUnit, hTarget) != 0)
        {
            return;
        }
    }
    // Shared end for failed rolls and moves that did not start; parameter 2 sets the frames until
    // the next think.
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}
