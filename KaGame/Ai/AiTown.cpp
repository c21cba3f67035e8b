// Town characters: they stand near a home point, step toward players who
// come close and greet them, keep still while someone talks or trades with
// them, walk to the point a player halts them at, follow their commands and
// scripted paths, and take the steps their quests dictate (the freed captive,
// the guide, the walker, the prisoner and the portal opener).
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Each command carries four arguments whose meaning depends on its type. For the exit they are x,
// y, stage and tries.
constexpr int32_t sgcCommandExit = 3;
// Arguments: x, y, thinks left and idle frames per think.
constexpr int32_t sgcCommandWalk = 4;
constexpr int32_t sgcCommandLoiter = 5;
// Arguments: mode, x, y and walk attempts left. Mode 0 means nothing is pending.
constexpr int32_t sgcCommandAct = 7;

constexpr uint16_t sgcEventGreet = 18;
constexpr uint32_t sgcFlagArrived = 0x20000;

// Counted in thinks, not frames: after a greeting sets 60, sixty further calls of sCountGreeting
// bring it to 0 and the one after that greets again.
constexpr int32_t sgcGreetEvery = 60;
// While nParam1 is above this, a halted character still walks to the halt point; at or below it,
// the character stands still.
constexpr int32_t sgcHoldWalkAbove = 36;
constexpr int32_t sgcHomeReach = 16;
constexpr int32_t sgcPathPlain = 1;
constexpr int32_t sgcPathAlternate = 5;
constexpr int32_t sgcPathExact = 7;

// Classes with steps of their own.

SMONSTERINTERACT** sTalkers(HUNIT hUnit)
{
    // The type test guards the read of the monster member of uTypeData. Other units get a null
    // list, which the callers take as a unit nobody can talk to.
    SMONSTERDATA* ptData = UnitGetType(hUnit) == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
    return ptData != nullptr ? ptData->pptInteractList : nullptr;
}

BOOL sAnyoneTalks(HUNIT hUnit)
{
    SMONSTERINTERACT** pptList = sTalkers(hUnit);
    return pptList != nullptr && MonsterAIInteractAny(pptList);
}

BOOL sIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}

void sClearSteps(HUNIT hUnit)
{
    if (hUnit->hPath != nullptr)
    {
        PathClearSteps(hUnit->hPath);
    }
}

// A walk that does not start would leave the character without a next
// think: it waits instead.
BOOL sWalkTo(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t nWait)
{
    return AIOrWait(ptGame, hUnit, AIWalkToPoint(ptGame, hUnit, nX, nY), nWait);
}

BOOL sWalkExact(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t nWait)
{
    return AIOrWait(ptGame, hUnit, AIWalkToPointExact(ptGame, hUnit, nX, nY), nWait);
}

// Replaces all four arguments at once, so counts left over from an earlier order of the same type
// are lost. If no command can be had, the order is dropped silently.
void sSetCommand(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eType, const std::array<int32_t, 4>& anArgs)
{
    if (SAICOMMAND* ptCommand = AIGetCommand(ptGame, hUnit, eType, 0))
    {
        for (size_t i = 0; i < anArgs.size(); ++i)
        {
            ptCommand->anArgs[i] = anArgs[i];
        }
    }
}

// The home command; a fresh one takes the character's position, and the
// character waits 20 frames for that think (answered NULL then).
SAICOMMAND* sHome(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SAICOMMAND* ptHome = AIGetCommand(ptGame, hUnit, AI_COMMAND_HOME, 0);
    if (ptHome == nullptr)
    {
        AIIdle(ptGame, hUnit, 20);
        return nullptr;
    }
    // Both coordinates at 0 mark a command that has not been filled in yet. The idle is already
    // set when NULL is returned, so callers must end their think there.
    if (ptHome->anArgs[0] == 0 && ptHome->anArgs[1] == 0)
    {
        ptHome->anArgs[0] = UnitGetPosX(hUnit);
        ptHome->anArgs[1] = UnitGetPosY(hUnit);
        AIIdle(ptGame, hUnit, 20);
        return nullptr;
    }
    return ptHome;
}

// The greeting countdown of a player met close by or far off: 0 starts it
// and greets him, other values count down.
void sCountGreeting(SAICONTROL* ptAi, HUNIT hUnit, HUNIT hPlayer)
{
    // A negative countdown is lifted to 0 first, which makes this very call greet.
    if (ptAi->nGreetCountdown < 0)
    {
        ptAi->nGreetCountdown = 0;
    }
    if (ptAi->nGreetCountdown == 0)
    {
        // The countdown restarts even when the unit met is not a player, in which case no greeting
        // event is queued.
        ptAi->nGreetCountdown = sgcGreetEvery;
        if (sIsPlayer(hPlayer))
        {
            SUnitQueueEventCode(hUnit, sgcEventGreet, hPlayer);
        }
    }
    else
    {
        --ptAi->nGreetCountdown;
    }
}

// Life goes to 0 before the dead mode starts, so the body is not left in that mode with life
// remaining.
void sDieInPlace(SGAMEDATA* ptGame, HUNIT hUnit)
{
    StatsSetUnitStat(hUnit, STAT_LIFE, 0, 0);
    AIDoModeAtPoint(ptGame, hUnit, MONMODE_DEAD, UnitGetPosX(hUnit), UnitGetPosY(hUnit));
}

// The exit hooks of row 31: the freed captive's, or the prisoner's of the
// last act.
BOOL sExitStart(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // The prisoner's start reports success unconditionally, so the refusal handled in
    // AIExitingNpcThink can come only from the other class hook.
    if (UnitGetClass(hUnit) == MONSTER_CHAINED_PRISONER)
    {
        A5Q3NpcExitStart(ptGame, hUnit);
        return 1;
    }
    return A1Q4NpcExitStart(ptGame, hUnit);
}
BOOL sOpenExit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    return UnitGetClass(hUnit) == MONSTER_CHAINED_PRISONER ? A5Q3NpcOpenExit(ptGame, hUnit)
                                                           : A1Q4NpcOpenExit(ptGame, hUnit);
}
BOOL sExitPoint(SGAMEDATA* ptGame, HUNIT hUnit, SUNITPOINT* ptPoint)
{
    return UnitGetClass(hUnit) == MONSTER_CHAINED_PRISONER ? A5Q3NpcGetExitPoint(ptGame, hUnit, ptPoint)
                                                           : A1Q4NpcGetExitPoint(ptGame, hUnit, ptPoint);
}
// The quest is told first and the character then dies on the spot, whichever class it is.
void sExitDone(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (UnitGetClass(hUnit) == MONSTER_CHAINED_PRISONER)
    {
        A5Q3NpcExitDone(ptGame, hUnit);
    }
    else
    {
        A1Q4NpcExitDone(ptGame);
    }
    sDieInPlace(ptGame, hUnit);
}

// The script step actions, by the step's action code.
struct SNPCACTION
{
    // Null means the code has no action of its own; AINpcScriptStep then reports that nothing was
    // done.
    PFNAINPCACTION pfnAction;
    int32_t eMode;
};
// The position in the table is the action code, so entries must not be reordered. Codes 1 and 3
// share one walk, and 4 and 5 differ only in the mode they play on arrival.
constexpr std::array<SNPCACTION, AI_NPC_ACTIONS> sgNpcActionTable = {{
    {nullptr, 0},
    {AINpcWalkStep, 0},
    {AINpcWalkWaitStep, 0},
    {AINpcWalkStep, 0},
    {AINpcWalkSkillStep, MONMODE_SKILL1},
    {AINpcWalkSkillStep, MONMODE_SKILL2},
    {nullptr, 0},
}};

// The path turn some classes take before they play a scripted mode.
void sTurnForMode(HUNIT hUnit, int32_t eMode)
{
    if (hUnit->hPath == nullptr)
    {
        return;
    }
    switch (UnitGetClass(hUnit))
    {
    case MONSTER_TOWN_SMITH:
        PathSetDirectionChecked(hUnit->hPath, 56);
        break;
    case MONSTER_VILLAGE_ELDER:
        PathSetDirectionChecked(hUnit->hPath, 52);
        break;
    case MONSTER_CARAVAN_SMITH:
        PathSetDirectionChecked(hUnit->hPath, 4);
        break;
    case MONSTER_PILGRIM_HEALER:
        // This class faces 52 for the first skill mode and 48 for the other modes.
        PathSetDirectionChecked(hUnit->hPath, eMode == MONMODE_SKILL1 ? 52 : 48);
        break;
    default:
        break;
    }
}

// Handles one think of a stored walk. It returns 1 on both paths because either an idle or a walk
// has been set by then.
BOOL sWalkCommand(SGAMEDATA* ptGame, HUNIT hUnit, SAICOMMAND* ptWalk)
{
    const int32_t nX = ptWalk->anArgs[0];
    const int32_t nY = ptWalk->anArgs[1];
    const int32_t nIdle = ptWalk->anArgs[3];
    // The count drops before the arrival test, so thinks spent standing at the goal use it up too.
    // An order of {x, y, 12, 10} lasts twelve thinks in total, and a character that arrives early
    // idles 10 frames in each of those left.
    --ptWalk->anArgs[2];
    if ((nX == 0 && nY == 0) || AIGetPathDistanceToPoint(hUnit, nX, nY) <= 3)
    {
        AIIdle(ptGame, hUnit, nIdle);
        return 1;
    }
    // The counter belongs to the game, not the character: walks started at counts 0, 4, 8 and so
    // on, whoever makes them, take the alternate path type.
    const int32_t ePath = ptGame->dwNpcWalkCount % 4 == 0 ? sgcPathAlternate : sgcPathPlain;
    AISetPathParams(hUnit, ePath, 0, 0);
    ++ptGame->dwNpcWalkCount;
    sWalkExact(ptGame, hUnit, nX, nY, nIdle);
    return 1;
}

// Loiter: {wander count, wander radius (low byte), idle count, idle frames},
// all inside the command.
BOOL sLoiterCommand(SGAMEDATA* ptGame, HUNIT hUnit, SAICOMMAND* ptLoiter)
{
    // The two counts are references into the command, so the decrements below last from one think
    // to the next.
    int32_t& nWander = ptLoiter->anArgs[0];
    const int32_t nRadius = ptLoiter->anArgs[1] & 0xFF;
    int32_t& nIdleCount = ptLoiter->anArgs[2];
    const int32_t nIdleFrames = ptLoiter->anArgs[3];
    if (nWander > 0)
    {
        // Odd counts wander and even ones idle. With a wander count of 3 and one idle, the thinks
        // go wander, idle, wander, and then 0 is returned.
        if (nWander % 2 == 1)
        {
            AIWanderOrWait(ptGame, hUnit, nRadius);
            --nWander;
            return 1;
        }
        if (nIdleCount > 0)
        {
            AIIdle(ptGame, hUnit, nIdleFrames);
            --nWander;
            --nIdleCount;
            return 1;
        }
        // An even count with no idles left is skipped: 2 becomes 1, this think returns 0 to let
        // later steps run, and the next call wanders.
        --nWander;
    }
    if (nWander == 0 && nIdleCount > 0)
    {
        AIIdle(ptGame, hUnit, nIdleFrames);
        --nIdleCount;
        return 1;
    }
    return 0;
}

BOOL sActCommand(SGAMEDATA* ptGame, HUNIT hUnit, SAICOMMAND* ptAct)
{
    // A reference, so writing 0 to it retires the stored command.
    int32_t& eMode = ptAct->anArgs[0];
    if (eMode == 0)
    {
        return 0;
    }
    if (eMode < MONMODE_SKILL1 || eMode > MONMODE_SKILL4)
    {
        eMode = 0;
        AIIdle(ptGame, hUnit, 50);
        return 1;
    }
    const int32_t nX = ptAct->anArgs[1];
    const int32_t nY = ptAct->anArgs[2];
    const BOOL bAway = AIGetDistanceToPoint(hUnit, nX, nY) > 1;
    // Each think spent walking costs one attempt, even if the walk did not start. The 4 attempts
    // stored by AINpcWalkSkillStep thus allow at most four walks before the order is dropped.
    if (bAway && ptAct->anArgs[3] > 0)
    {
        AISetPathParams(hUnit, sgcPathExact, 0, 0);
        if (!AIWalkToPointExact(ptGame, hUnit, nX, nY))
        {
            AIIdle(ptGame, hUnit, 25);
        }
        --ptAct->anArgs[3];
        return 1;
    }
    if (bAway)
    {
        // Out of attempts: the order is retired and 0 returned, so the caller may still use this
        // think for something else.
        eMode = 0;
        return 0;
    }
    sTurnForMode(hUnit, eMode);
    // This class plays its mode only on a roll below 5; otherwise the order is used up by a pause
    // of 50.
    if (UnitGetClass(hUnit) == MONSTER_RUNESMITH && AIRoll(hUnit) >= 5)
    {
        eMode = 0;
        AIIdle(ptGame, hUnit, 50);
        return 1;
    }
    // The mode is already playing, so the order stays pending and is looked at again on a later
    // think.
    if (eMode == UnitGetMode(hUnit))
    {
        return 0;
    }
    // The mode is copied and the command cleared before playing, so that one order plays once.
    const int32_t ePlay = eMode;
    eMode = 0;
    AIOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, ePlay, hUnit), 50);
    // This class plays its mode again on most thinks.
    if (UnitGetClass(hUnit) == MONSTER_CARAVAN_SMITH && AIRoll(hUnit) < 66)
    {
        // Written through the reference after the clear, which arms the command again. It stores
        // the first skill mode whichever mode was just played.
        eMode = MONMODE_SKILL1;
    }
    return 1;
}

// Row 32's quest steps by class; true when the think ends here.
BOOL sTownQuestStep(SGAMEDATA* ptGame, HUNIT hUnit, SAICOMMAND* ptHome)
{
    SUNITPOINT tPoint{};
    switch (UnitGetClass(hUnit))
    {
    case MONSTER_FREED_SCOUT:
        if (A1Q4GetNpcPoint(ptGame, &tPoint))
        {
            // More than 2 away from the quest point, the walk takes the think. Closer than that,
            // the quest is told and 0 is returned, so the normal town steps still run.
            if (AIGetDistanceToPoint(hUnit, tPoint.nX, tPoint.nY) > 2)
            {
                sWalkTo(ptGame, hUnit, tPoint.nX, tPoint.nY, 20);
                return 1;
            }
            A1Q4SetNpcDone(ptGame);
        }
        return 0;
    case MONSTER_CHRONICLER:
        A5Q4OpenNpcPortal(ptGame, hUnit);
        return 0;
    case MONSTER_REED_SHAMAN:
        if (!A3Q3GetNpcPoint(ptGame, &tPoint))
        {
            return 0;
        }
        // Within 3 of the point the skill mode starts and the quest object is activated; farther
        // off the character walks there. Both ways end the think.
        if (AIGetDistanceToPoint(hUnit, tPoint.nX, tPoint.nY) < 4)
        {
            AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_SKILL1, 0, 0), 20);
            A3Q3NpcActivateObject(ptGame);
        }
        else
        {
            sWalkTo(ptGame, hUnit, tPoint.nX, tPoint.nY, 20);
        }
        return 1;
    case MONSTER_CARAVAN_GUIDE:
    {
        if (!A2Q4NpcCanProceed(ptGame))
        {
            AIIdle(ptGame, hUnit, 40);
            return 1;
        }
        // The quest hook answers through two separate flags: it can ask for an idle and still let
        // the think continue, or end the think without one.
        BOOL bContinue = 1;
        BOOL bIdle = 0;
        A2Q4NpcMove(ptGame, hUnit, &bContinue, &bIdle);
        if (bIdle)
        {
            AIIdle(ptGame, hUnit, 20);
        }
        if (!bContinue)
        {
            return 1;
        }
        // Home moves to 9 east of where the guide now stands, written straight into the home
        // command, so later distance checks measure from the new place.
        if (A2Q4NpcMoveHomeOnce(ptGame))
        {
            ptHome->anArgs[0] = UnitGetPosX(hUnit) + 9;
            ptHome->anArgs[1] = UnitGetPosY(hUnit);
            AIIdle(ptGame, hUnit, 50);
            return 1;
        }
        return 0;
    }
    case MONSTER_FORTUNE_TELLER:
        if (A3Q4TestNpcSignal(ptGame))
        {
            AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_SKILL1, 0, 0), 20);
            // The signal is cleared once the mode has been requested, so one signal gives one
            // performance.
            A3Q4ClearNpcSignal(ptGame);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

PFNAINPCACTION AIGetNpcAction(int32_t nCode, int32_t* peMode)
{
    // The code comes from script data, so it is checked before it indexes the table. On a bad code
    // *peMode is left untouched, and callers should set it beforehand.
    if (nCode < 0 || nCode >= AI_NPC_ACTIONS)
    {
        return nullptr;
    }
    if (peMode != nullptr)
    {
        *peMode = sgNpcActionTable[nCode].eMode;
    }
    return sgNpcActionTable[nCode].pfnAction;
}

// Returns 1 when it has taken the think and set the next action, and 0 when there is nobody to
// react to. Talking or a hold comes first, then greeting on the spot, then stepping toward the
// player.
BOOL AINpcGreetPlayer(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SMONSTERINTERACT** pptTalkers = sTalkers(hUnit);
    if (pptTalkers == nullptr)
    {
        return 0;
    }
    SAICONTROL* ptAi = ptParms->ptAi;
    BOOL bClose = 0;
    HUNIT hPlayer = AIFindNearestPlayer(ptGame, hUnit, &bClose);
    const int32_t nDistance = hPlayer != nullptr ? AIGetDistance(hUnit, hPlayer) : AI_NO_DISTANCE;
    // A player counts as talking when he is on this character's list, or when he is busy with
    // anything at all.
    const BOOL bTalking = hPlayer != nullptr && (MonsterAIInteractContains(pptTalkers, hPlayer) ||
                                                 (sIsPlayer(hPlayer) && PlayerIsBusy(hPlayer)));
    if (MonsterAIInteractAny(pptTalkers) || bTalking || ptAi->nParam1 > 0)
    {
        // A hold of 50 gives 14 thinks, 50 down to 37, in which the character may walk to the halt
        // point, then 36 thinks of standing still.
        if (ptAi->nParam1 > sgcHoldWalkAbove && AIGetDistanceToPoint(hUnit, ptAi->nParam2, ptAi->nParam3) > 2)
        {
            sWalkTo(ptGame, hUnit, ptAi->nParam2, ptAi->nParam3, 8);
        }
        else
        {
            // Kept still, and thinking again soon even once the hold ran out
            // while someone still talks.
            if (ptAi->nParam1 > 0)
            {
                sClearSteps(hUnit);
            }
            AIIdle(ptGame, hUnit, 8);
        }
        // While someone keeps talking after the hold ran out, the value swings between 0 and -1,
        // so it never becomes a new hold by itself.
        ptAi->nParam1 = ptAi->nParam1 < 0 ? 0 : ptAi->nParam1 - 1;
        return 1;
    }
    if (hPlayer == nullptr || hPlayer == hUnit)
    {
        return 0;
    }
    // Closer than 3 or farther than 23 the character stops and only runs the greeting countdown;
    // from 3 to 23 it goes on to approach.
    if (nDistance < 3 || nDistance > 23)
    {
        sClearSteps(hUnit);
        sCountGreeting(ptAi, hUnit, hPlayer);
        AIIdle(ptGame, hUnit, 20);
        return 1;
    }
    SAICOMMAND* ptHome = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
    if (ptHome == nullptr)
    {
        sHome(ptGame, hUnit);
        return 1;
    }
    // More than 16 from home it stops approaching and stores home as a walk order of up to 12
    // thinks with 10 idle frames each.
    if (AIGetDistanceToPoint(hUnit, ptHome->anArgs[0], ptHome->anArgs[1]) > sgcHomeReach)
    {
        sSetCommand(ptGame, hUnit, sgcCommandWalk, {ptHome->anArgs[0], ptHome->anArgs[1], 12, 10});
        AIIdle(ptGame, hUnit, 10);
        return 1;
    }
    AISetPathParams(hUnit, sgcPathPlain, 0, 0);
    // The distance is at least 3 here, so the gap to keep stays positive: 1 at distance 3, 2 at
    // distance 4 and 3 from 5 upwards.
    AIOrWait(ptGame, hUnit, AIWalkKeepDistance(ptGame, hUnit, hPlayer, nDistance < 5 ? nDistance - 2 : 3, 2),
             20);
    return 1;
}

// Stored orders have a fixed rank: a walk with thinks left blocks the loiter, and a loiter that
// acted blocks the mode order. A skill step depends on this, as its walk has to finish before its
// mode plays.
BOOL AINpcCommandStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*)
{
    if (SAICOMMAND* ptWalk = AIFindCommand(hUnit, sgcCommandWalk, 0);
        ptWalk != nullptr && ptWalk->anArgs[2] >= 1)
    {
        return sWalkCommand(ptGame, hUnit, ptWalk);
    }
    if (SAICOMMAND* ptLoiter = AIFindCommand(hUnit, sgcCommandLoiter, 0);
        ptLoiter != nullptr && sLoiterCommand(ptGame, hUnit, ptLoiter))
    {
        return 1;
    }
    if (SAICOMMAND* ptAct = AIFindCommand(hUnit, sgcCommandAct, 0))
    {
        return sActCommand(ptGame, hUnit, ptAct);
    }
    return 0;
}

BOOL AINpcScriptStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    const SPRESETPATH* ptScript = ptParms->ptAi->ptNpcScript;
    // A script without steps has nothing to pick.
    if (ptScript == nullptr || ptScript->ptSteps == nullptr || ptScript->nSteps <= 0 || AIRoll(hUnit) > 65)
    {
        return 0;
    }
    // The draw yields an index from 0 to nSteps - 1, which is why an empty script has to be turned
    // away above.
    const SPRESETPATHSTEP& tStep = ptScript->ptSteps[AIDraw(hUnit, ptScript->nSteps)];
    int32_t eMode = 0;
    PFNAINPCACTION pfnAction = AIGetNpcAction(tStep.nAction, &eMode);
    return pfnAction != nullptr ? pfnAction(ptGame, hUnit, ptParms, tStep, eMode) : 0;
}

BOOL AINpcWalkStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*, const SPRESETPATHSTEP& tStep, int32_t)
{
    // A step with either coordinate at 0 has no destination, and a character already on the spot
    // has nothing to walk; both return 0 so that the caller can idle.
    if (tStep.nX == 0 || tStep.nY == 0 || AIGetDistanceToPoint(hUnit, tStep.nX, tStep.nY) == 0)
    {
        return 0;
    }
    AISetPathParams(hUnit, sgcPathExact, 0, 0);
    sWalkExact(ptGame, hUnit, tStep.nX, tStep.nY, 10);
    // The walk starts now, and the same goal is stored as an order, so that AINpcCommandStep takes
    // the walk up again on later thinks if it was cut short.
    sSetCommand(ptGame, hUnit, sgcCommandWalk, {tStep.nX, tStep.nY, 12, 10});
    return 1;
}

BOOL AINpcWalkWaitStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, const SPRESETPATHSTEP& tStep,
                       int32_t eMode)
{
    const BOOL bActed = AINpcWalkStep(ptGame, hUnit, ptParms, tStep, eMode);
    // Must follow AINpcWalkStep, which stores 12 thinks of its own. Raising that to 20 makes the
    // character linger, since thinks left after arrival are spent idling at the goal.
    sSetCommand(ptGame, hUnit, sgcCommandWalk, {tStep.nX, tStep.nY, 20, 10});
    return bActed;
}

BOOL AINpcWalkSkillStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, const SPRESETPATHSTEP& tStep,
                        int32_t eMode)
{
    const BOOL bActed = AINpcWalkStep(ptGame, hUnit, ptParms, tStep, eMode);
    const SMONSTERSTATS2* ptRow2 = ptParms->ptMonsterStats2;
    int32_t ePlay = eMode;
    // A class whose mode mask lacks this mode gets the neutral mode in its order instead of a
    // skill it cannot play.
    if (ptRow2 == nullptr || (ptRow2->dwModes & (1u << eMode)) == 0)
    {
        PaluWriteLog("NPC: %d tried to skill1", UnitGetClass(hUnit));
        ePlay = MONMODE_NEUTRAL;
    }
    sSetCommand(ptGame, hUnit, sgcCommandAct, {ePlay, tStep.nX, tStep.nY, 4});
    return bActed;
}

// The steps run in order of urgency: home, quest, greeting, stored orders, script. Each returns
// true once it has set the next action, and the short circuit keeps a later step from overwriting
// it; the idle covers the case where none acted.
void AITownNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICOMMAND* ptHome = sHome(ptGame, hUnit);
    if (ptHome == nullptr || sTownQuestStep(ptGame, hUnit, ptHome))
    {
        return;
    }
    if (!AINpcGreetPlayer(ptGame, hUnit, ptParms) && !AINpcCommandStep(ptGame, hUnit, ptParms) &&
        !AINpcScriptStep(ptGame, hUnit, ptParms))
    {
        AIIdle(ptGame, hUnit, 8);
    }
}

// Like the town think, but without quest steps and without reacting to players.
void AIScriptedNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (sHome(ptGame, hUnit) == nullptr)
    {
        return;
    }
    if (!AINpcCommandStep(ptGame, hUnit, ptParms) && !AINpcScriptStep(ptGame, hUnit, ptParms))
    {
        AIIdle(ptGame, hUnit, 12);
    }
}

// While a player is found the character stays and greets. It leaves only when none is found,
// nobody is talking and the quest for its class agrees.
void AILeavingNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    BOOL bClose = 0;
    HUNIT hPlayer = AIFindNearestPlayer(ptGame, hUnit, &bClose);
    if (hPlayer != nullptr)
    {
        if ((sIsPlayer(hPlayer) && PlayerIsBusy(hPlayer)) || sAnyoneTalks(hUnit))
        {
            AIIdle(ptGame, hUnit, 10);
            return;
        }
        if (AIGetDistance(hUnit, hPlayer) > 23)
        {
            // For a distant player the countdown runs without greeting: at 0 it wraps to 60 and
            // drops to 59. A player who then comes near is greeted when the rest has run out.
            if (ptAi->nGreetCountdown <= 0)
            {
                ptAi->nGreetCountdown = sgcGreetEvery;
            }
            --ptAi->nGreetCountdown;
        }
        else
        {
            sCountGreeting(ptAi, hUnit, hPlayer);
        }
    }
    else if (!sAnyoneTalks(hUnit))
    {
        const int32_t nClass = UnitGetClass(hUnit);
        if (nClass == MONSTER_TOMB_SERVANT && A2Q6CanNpcLeave(ptGame, hUnit))
        {
            // The death mode is requested before the quest is notified, and the early return keeps
            // the idle below from replacing it.
            AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_DEATH, 0, 0), 20);
            A2Q6NotifyNpcLeave(ptGame);
            return;
        }
        if (nClass == MONSTER_FREED_SPIRIT && A4Q1CanNpcLeave(ptGame, hUnit))
        {
            AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_DEATH, 0, 0), 20);
            A4Q1NotifyNpcLeave(ptGame);
            return;
        }
    }
    AIIdle(ptGame, hUnit, 20);
}

void AIGuardNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (sAnyoneTalks(hUnit))
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    BOOL bClose = 0;
    HUNIT hPlayer = AIFindNearestPlayer(ptGame, hUnit, &bClose);
    // The seed is stepped only for a player who is not busy, and two of three remainders pass. On
    // the third the guard looks for a target even with a player beside it.
    if (hPlayer != nullptr && !(sIsPlayer(hPlayer) && PlayerIsBusy(hPlayer)) && AISeedStep(hUnit) % 3 != 0 &&
        AIGetDistance(hUnit, hPlayer) < 4)
    {
        sCountGreeting(ptParms->ptAi, hUnit, hPlayer);
        AIIdle(ptGame, hUnit, 20);
        return;
    }
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetNear(ptGame, hUnit, &nDistance, &bInRange);
    // Targets at 25 or beyond are ignored and the guard rests for 50.
    if (hTarget != nullptr && nDistance < 25)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, 50);
}

// Has two phases: while the quest keeps it home it hovers around a spot by the home point, and
// after that it walks to the points the quest names.
void AIQuestFollowerNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICOMMAND* ptHome = sHome(ptGame, hUnit);
    if (ptHome == nullptr)
    {
        return;
    }
    const int32_t nNow = static_cast<int32_t>(ptGame->dwFrame);
    if (A2Q4NpcStayHome(ptGame))
    {
        const int32_t nX = ptHome->anArgs[0];
        const int32_t nY = ptHome->anArgs[1] - 3;
        const int32_t nAway = AIGetDistanceToPoint(hUnit, nX, nY);
        // The allowed distance from the spot 3 above home is 7, or 2 while the quest wants the
        // character close.
        if ((A2Q4NpcKeepClose(ptGame) && nAway > 2) || nAway > 7)
        {
            sWalkTo(ptGame, hUnit, nX, nY, 20);
            return;
        }
        // A greeting that acted has started its own action.
        if (AINpcGreetPlayer(ptGame, hUnit, ptParms))
        {
            return;
        }
        BOOL bClose = 0;
        if (HUNIT hPlayer = AIFindNearestPlayer(ptGame, hUnit, &bClose))
        {
            if (AIGetDistance(hUnit, hPlayer) < 12)
            {
                // A chance of 100 in 1000 to wander near a player within 12; the seed is stepped
                // once for this test.
                if (AISeedStep(hUnit) % 1000 < 100)
                {
                    AIWanderNear(ptGame, hUnit, hPlayer, 2);
                }
                AIIdle(ptGame, hUnit, 200);
                return;
            }
        }
        if (AISeedStep(hUnit) % 1000 < 50)
        {
            AIWander(ptGame, hUnit, 3);
        }
        AIIdle(ptGame, hUnit, 120);
        return;
    }
    SUNITPOINT tPoint{};
    if (A2Q4GetNpcPoint(ptGame, &tPoint))
    {
        const int32_t nLast = ptHome->anArgs[3];
        // The last argument of the home command holds the frame of the last walk or greeting.
        // After a stamp of 1000 the next walk order comes at frame 1200 at the earliest; a stamp
        // that is not in the past counts as expired.
        if ((nLast >= nNow || nNow - nLast >= 200) && AIGetDistanceToPoint(hUnit, tPoint.nX, tPoint.nY) > 1)
        {
            ptHome->anArgs[3] = nNow;
            sWalkTo(ptGame, hUnit, tPoint.nX, tPoint.nY, 20);
            return;
        }
    }
    else if (AINpcGreetPlayer(ptGame, hUnit, ptParms))
    {
        // The greeting leaves the same stamp, so a point named right after it waits out the 200
        // frames too.
        ptHome->anArgs[3] = nNow;
        return;
    }
    AIIdle(ptGame, hUnit, 20);
}

// The exit runs in stages kept in the command: stage 1 walks to a point near the start and tries
// to open the exit, and from stage 2 on the character heads for the exit itself. Attempt limits in
// both walks keep an obstructed character from trying forever.
void AIExitingNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICOMMAND* ptExit = AIGetCommand(ptGame, hUnit, sgcCommandExit, 0);
    if (ptExit == nullptr)
    {
        AIIdle(ptGame, hUnit, 20);
        return;
    }
    int32_t& nStage = ptExit->anArgs[2];
    int32_t& nTries = ptExit->anArgs[3];
    // A command still at (0, 0) is new, so this think only sets the first goal 3 off in both
    // directions, starts the quest side and resets the counters.
    if (ptExit->anArgs[0] == 0 && ptExit->anArgs[1] == 0)
    {
        ptExit->anArgs[0] = UnitGetPosX(hUnit) + 3;
        ptExit->anArgs[1] = UnitGetPosY(hUnit) + 3;
        if (!sExitStart(ptGame, hUnit))
        {
            sExitDone(ptGame, hUnit);
        }
        nStage = 1;
        nTries = 0;
        AIIdle(ptGame, hUnit, 1);
        return;
    }
    const BOOL bPrisoner = UnitGetClass(hUnit) == MONSTER_CHAINED_PRISONER;
    if (bPrisoner)
    {
        A5Q3AiRaiseStatus(ptGame);
    }
    if (sAnyoneTalks(hUnit))
    {
        AIIdle(ptGame, hUnit, 40);
        return;
    }
    // A dead character gets no further idle, which ends its thinking here.
    if (UnitGetMode(hUnit) == MONMODE_DEAD)
    {
        return;
    }
    AINpcGreetPlayer(ptGame, hUnit, ptParms);
    if (nStage < 2)
    {
        // Tries 0 to 5 allow six walks; after that the character goes on from where it stands, as
        // if it had arrived.
        if (AIGetDistanceToPoint(hUnit, ptExit->anArgs[0], ptExit->anArgs[1]) > 1 && nTries <= 5)
        {
            ++nTries;
            if (bPrisoner && A5Q3NpcMustWait(ptGame))
            {
                AIIdle(ptGame, hUnit, 20);
                // Waiting on the quest resets the count, so time spent waiting does not use up the
                // walks.
                nTries = 0;
            }
            else
            {
                sWalkTo(ptGame, hUnit, ptExit->anArgs[0], ptExit->anArgs[1], 20);
            }
            return;
        }
        if (nStage == 1)
        {
            const BOOL bOpened = sOpenExit(ptGame, hUnit);
            nStage = bOpened ? 2 : 1;
            // If the exit did not open, the count goes back to 1 rather than 0, and the stage
            // stays at 1 for another attempt on the next think.
            nTries = bOpened ? nTries : 1;
        }
    }
    if (nStage >= 2)
    {
        // From here the stage doubles as a think counter. Opening sets 2 and this same think makes
        // it 3, so stages 3 to 7 may walk, and at 8 the exit finishes wherever the character
        // stands. Thinks without an exit point count as well.
        ++nStage;
        SUNITPOINT tPoint{};
        if (sExitPoint(ptGame, hUnit, &tPoint))
        {
            const BOOL bThere = AIGetDistanceToPoint(hUnit, tPoint.nX, tPoint.nY) <= 1;
            if (nStage < 8 && !bThere)
            {
                sWalkTo(ptGame, hUnit, tPoint.nX, tPoint.nY, 20);
                return;
            }
            sExitDone(ptGame, hUnit);
            return;
        }
    }
    AIIdle(ptGame, hUnit, 20);
}

// nParam1 holds the progress: 0 not begun, 1 ready to walk, 2 walking, 3 reported. The cases are
// tested in that order, so a first think with the target near passes from 0 through 1 to 2 at
// once.
void AIQuestWalkerNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    SUNITPOINT tPoint{};
    if (A3Q7GetNpcPoint(ptGame, hUnit, &tPoint) && ptParms->hTarget != nullptr)
    {
        if (ptAi->nParam1 == 0)
        {
            ptAi->nParam1 = 1;
            ptAi->nParam2 = 0;
            ptAi->nParam3 = 0;
        }
        // The walk waits for company: with the target 20 or more away the character pauses and
        // keeps its progress.
        if (ptParms->nDistance >= 20)
        {
            AIIdle(ptGame, hUnit, 40);
            return;
        }
        if (ptAi->nParam1 == 1)
        {
            sWalkTo(ptGame, hUnit, tPoint.nX, tPoint.nY, 10);
            ptAi->nParam1 = 2;
            return;
        }
        if (ptAi->nParam1 == 2)
        {
            // nParam2 counts renewed walks. With the first one that makes four at most, after
            // which the point counts as reached even from afar.
            if (AIGetDistanceToPoint(hUnit, tPoint.nX, tPoint.nY) > 1 && ptAi->nParam2 < 3)
            {
                ++ptAi->nParam2;
                AISetPathParams(hUnit, sgcPathPlain, 0, 0);
                sWalkTo(ptGame, hUnit, tPoint.nX, tPoint.nY, 10);
                return;
            }
            // Arrived (or gave up walking): reported once.
            ptAi->nParam1 = 3;
            // Runs after nParam1 became 3, so later thinks fall through to the idle and the quest
            // is told only this once.
            hUnit->dwFlags |= sgcFlagArrived;
            AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_DEATH, 0, 0), 10);
            A3Q7NpcReachedPoint(ptGame, hUnit);
            return;
        }
    }
    AIIdle(ptGame, hUnit, 10);
}
