#pragma once
// What the monster AI offers the rest of the server: the AI control record of
// every monster with its command ring, owner and minion links; the driver of
// the AI event and the state changes; target search and the primitive
// actions that thinks, skills and quests use.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SPRESETPATH;
struct SGAMEDATA;
struct SAIPARMS;

// ---------------------------------------------------------------------------
// The control record, its commands and links
// ---------------------------------------------------------------------------

// One queued AI command; the commands of a monster form a circular doubly
// linked ring.
struct SAICOMMAND
{
    SAICOMMAND* ptNext;
    SAICOMMAND* ptPrev;
    int32_t eType;
    int32_t anArgs[4];
};

// One minion of an owner's list, newest first; -1 for a minion given as NULL.
struct SAIMINIONNODE
{
    uint32_t dwUnitId;
    SAIMINIONNODE* ptNext;
};

// A think, init or leave function of the AI charts.
using PFNAIFUNCTION = void (*)(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// A monster's AI: its state, installed think, behaviour flags, forced target,
// scratch parameters, command ring, owner link, minions, town script, the
// class its summoning makes and a town character's greeting countdown (kept
// apart from nParam2 and nParam3, the point a halted character walks to).
struct SAICONTROL
{
    int32_t eState;
    PFNAIFUNCTION pfnAi;
    uint16_t wFlags;
    uint32_t dwForcedTargetId;
    int32_t eForcedTargetType;
    int32_t nParam1;
    int32_t nParam2;
    int32_t nParam3;
    SAICOMMAND* ptCurrentCommand;
    SAICOMMAND* ptFirstCommand;
    SGAMEDATA* ptOwnerGame;
    uint32_t dwOwnerId;
    int32_t eOwnerType;
    SAIMINIONNODE* ptMinions;
    SPRESETPATH* ptNpcScript;
    int32_t nSpawnClass;
    int32_t nGreetCountdown;
};

// Behaviour flags of SAICONTROL::wFlags.
constexpr uint16_t AIFLAG_GROUP = 0x01;        // the owner link is a group link
constexpr uint16_t AIFLAG_PASS_LEADER = 0x02;  // the group outlives its leader
constexpr uint16_t AIFLAG_HAD_TARGET = 0x08;   // later searches skip the line test
constexpr uint16_t AIFLAG_SIGHT_PAUSED = 0x10; // the first-sight pause was made
constexpr uint16_t AIFLAG_FLEE_WHEN_HURT = 0x20;
constexpr uint16_t AIFLAG_MOVE_FAILED = 0x40;   // the next search tests lines
constexpr uint16_t AIFLAG_LEAVE_PENDING = 0x80; // a leave function stands in for the next think

// Command types with fixed meanings for callers outside the AI.
constexpr int32_t AI_COMMAND_HOME = 10;
constexpr int32_t AI_COMMAND_HIRELING_ATTACK = 12;
constexpr int32_t AI_COMMAND_HIRELING_MOVE = 13;
// Leaves a parameter unchanged in AISetParams.
constexpr int32_t AI_PARAM_KEEP = -666;

SAICONTROL* AIAllocControl(SGAMEDATA* ptGame);
void AIFreeControl(SGAMEDATA* ptGame, SAICONTROL* ptAi);
int32_t AIGetState(SAICONTROL* ptAi);
void AISetParams(SAICONTROL* ptAi, int32_t nA, int32_t nB, int32_t nC);
void AISetParam(HUNIT hUnit, int32_t nParam, int32_t nValue);
int32_t AIGetParam(HUNIT hUnit, int32_t nParam);
BOOL AITestFlag(const SAICONTROL* ptAi, uint16_t wMask);
void AISetFlag(SAICONTROL* ptAi, uint16_t wMask, BOOL bSet);
void AISetFleeWhenHurt(HUNIT hUnit, BOOL bSet);
SPRESETPATH** AIGetNpcScriptSlot(HUNIT hUnit);
int32_t AIGetSpawnClass(HUNIT hMonster);
void AISetForcedTarget(HUNIT hUnit, HUNIT hTarget);

// The command ring (a unit that is not a monster or has no record does
// nothing and yields NULL).
SAICOMMAND* AIAllocCommand(SGAMEDATA* ptGame, HUNIT hUnit);
void AIPopCommand(SGAMEDATA* ptGame, HUNIT hUnit);
void AIClearCommands(SGAMEDATA* ptGame, HUNIT hUnit);
SAICOMMAND* AIGetCurrentCommand(HUNIT hUnit);
SAICOMMAND* AIFindCommand(HUNIT hUnit, int32_t eType, BOOL bMakeCurrent);
void AIPushCommand(SGAMEDATA* ptGame, HUNIT hUnit, const SAICOMMAND* ptTemplate);
SAICOMMAND* AIGetCommand(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eType, BOOL bMakeCurrent);
void AIBroadcastCommand(SGAMEDATA* ptGame, HUNIT hUnit, const SAICOMMAND* ptTemplate);
// The order a summoner gives its creature: attack hUnit until nLastFrame
// (a type-1 command naming the unit as (type, id), the frame third).
void AIOrderTimedAttack(SAICOMMAND* ptCommand, HUNIT hUnit, int32_t nLastFrame);

// Owner and minion links. Links name units by (game, type, id) and resolve
// only while the unit is found; a minion list never holds an id twice and
// drops ids that no longer resolve when it is walked.
void AISetOwner(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwOwnerId, int32_t eOwnerType, BOOL bGroup,
                BOOL bPassLeader);
void AIGetOwnerId(HUNIT hUnit, uint32_t* pdwId, int32_t* peType);
HUNIT AIGetOwner(HUNIT hUnit);
void AIAddMinion(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hMinion);
void AIRemoveFromOwner(HUNIT hUnit);
void AIReleaseMinions(HUNIT hUnit);
void AIFreeMinionList(SGAMEDATA* ptGame, SAIMINIONNODE* ptFirst);
using PFNAIMINIONCALLBACK = void (*)(HUNIT hMinion, void* pArgument, int32_t* pnResult);
void AIForEachMinion(HUNIT hUnit, void* pArgument, int32_t* pnResult, PFNAIMINIONCALLBACK pfnParty);
void AIDetachOwnerLinks(HUNIT hUnit, uint32_t* pdwId, int32_t* peType, BOOL* pbGroup, BOOL* pbPassLeader,
                        SAIMINIONNODE** pptMinions);
void AIAttachOwnerLinks(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwId, int32_t eType, BOOL bGroup,
                        BOOL bPassLeader, SAIMINIONNODE* ptMinions);
void AIPassLeadership(HUNIT hUnit);

// ---------------------------------------------------------------------------
// The driver and the states
// ---------------------------------------------------------------------------

constexpr int32_t NUM_AI_ROWS = 144;
constexpr int32_t NUM_AI_STATES = 18;
// Rows of the AI special state chart that other code asks for by number.
constexpr int32_t AI_SPECIAL_SLEEP = 1;
constexpr int32_t AI_SPECIAL_SUMMONED = 7; // a summoned fighter or caster
constexpr int32_t AI_SPECIAL_MELEE_ONLY = 10;
constexpr int32_t AI_SPECIAL_FLEE = 11;
constexpr int32_t AI_SPECIAL_ATTRACTED = 12;
constexpr int32_t AI_SPECIAL_GUARD_HOME = 13;
// AICanEnterState refuses any number above this one and always allows it.
constexpr int32_t AI_SPECIAL_ANY = 19;

// The AI event (unit event 2) of a monster.
void AIThink(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);
void AISetState(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t nState);
BOOL AIStateAllowed(HUNIT hUnit, int32_t nState, BOOL bTestSuperUnique);
BOOL AICanEnterState(HUNIT hUnit, int32_t nState);
// Flight from a caster for nFrames (the skill and distance are not used).
void AIMakeFlee(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit, int32_t nSkill, int32_t nDistance,
                int32_t nFrames);
// The body of two exports that answer 1 whatever they are given.
extern "C" int32_t AIReturnTrueExport(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
// Whether a monster is left without anything to wake it: no AI event pending,
// standing in its neutral mode and alive (a check for tests and debugging).
BOOL AIIsFrozen(HUNIT hUnit);

// ---------------------------------------------------------------------------
// Distances and searches
// ---------------------------------------------------------------------------

constexpr int32_t AI_NO_DISTANCE = 0x7FFFFFFF;

int32_t AIGetDistance(HUNIT hA, HUNIT hB);
int32_t AIGetEdgeDistanceToPoint(HUNIT hUnit, int32_t nX, int32_t nY);
int32_t AIGetDistanceToPoint(HUNIT hUnit, int32_t nX, int32_t nY);
int32_t AIGetPathDistanceToPoint(HUNIT hUnit, int32_t nX, int32_t nY);

// One unit search: the caller's record, callback and search kind (0..12).
using PFNAISEARCHCALLBACK = HUNIT (*)(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
struct SAISEARCH
{
    void* pUserData;
    PFNAISEARCHCALLBACK pfnCallback;
    int32_t nKind;
};
constexpr int32_t NUM_AI_SEARCH_KINDS = 13;
HUNIT AISearchUnits(SGAMEDATA* ptGame, HUNIT hUnit, const SAISEARCH* ptSearch);

HUNIT AIFindTarget(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t* pnDistance, BOOL* pbInRange);
HUNIT AIAcquireTarget(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t* pnDistance, BOOL* pbInRange);
HUNIT AIAcquireTargetOrWait(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t* pnDistance,
                            BOOL* pbInRange);
HUNIT AIFindTargetWithin(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t* pnDistance,
                         BOOL* pbInRange, int32_t nMax);
HUNIT AIFindTargetNear(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnDistance, BOOL* pbInRange);
BOOL AIGetCommandedTarget(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bLineCheck, BOOL bNearSearch, HUNIT* phTarget,
                          int32_t* pnDistance);
struct SAIALTERNATIVE
{
    int32_t* pnBest;
    HUNIT hAlternative;
    int32_t nAlternative;
};
BOOL AIPreferReachable(HUNIT hUnit, HUNIT* phBest, const SAIALTERNATIVE* ptAlternative);
HUNIT AIFindNearestPlayer(SGAMEDATA* ptGame, HUNIT hUnit, BOOL* pbClose);
BOOL AIHasApproachLine(HUNIT hUnit, HUNIT hTarget);
BOOL AIIsValidEnemy(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther);

// ---------------------------------------------------------------------------
// Primitive actions
// ---------------------------------------------------------------------------

// Move flags: cancel pending AI events on failure, mark a failed move, and
// wander or wait on failure (the move then counts as started).
constexpr int32_t AIMOVE_CANCEL_EVENTS = 0x4;
constexpr int32_t AIMOVE_MARK_FAILED = 0x1;
constexpr int32_t AIMOVE_FALLBACK = 0x2;

int32_t AIDoModeAtUnit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget);
int32_t AIDoModeAtPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, int32_t nX, int32_t nY);
int32_t AIDoModeAtPointPath(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t eMode);
int32_t AIDoModeAtPointExact(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t eMode);
int32_t AIDoSkillNow(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, HUNIT hTarget, int32_t nX, int32_t nY);
BOOL AIDoSkill(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, int32_t nSkill, HUNIT hTarget, int32_t nX,
               int32_t nY);
BOOL AIDoSkillAroundSelf(HUNIT hUnit, int32_t nRadius, int32_t nSkill, int32_t eMode);

void AIIdle(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames);
void AIScheduleThink(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames);
void AIScheduleThinkKeepEarlier(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames);
void AISetPathParams(HUNIT hUnit, int32_t ePathType, int32_t nVelocity, int32_t nDistance);

int32_t AIMoveUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t eMode, int32_t nX, int32_t nY,
                   int32_t nRange, int32_t nFlags);
int32_t AIWalkToUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nFlags);
int32_t AIWalkToUnitPlain(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget);
int32_t AIRunToUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nFlags);
int32_t AIRunToUnitPlain(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget);
int32_t AIWalkToUnitType13(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nFlags);
int32_t AIWalkToPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY);
int32_t AIRunToPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY);
int32_t AIWalkToPointDrop(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY);
int32_t AIRunToPointDrop(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY);
int32_t AIWalkToPointExact(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY);
int32_t AIWalkToUnitRange(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nRange);
int32_t AIRunToUnitRange(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nRange);
int32_t AIStepFromUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nSteps, BOOL bCancelEvents);
int32_t AIRunFromUnit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nSteps, BOOL bCancelEvents);
int32_t AIWander(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius);
int32_t AIWanderIgnoring(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hIgnored, int32_t nRadius);
int32_t AIWanderNear(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nRadius);
int32_t AIRunNear(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nRadius);
int32_t AICircleTarget(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nDistance, BOOL bCancelEvents);
int32_t AIKeepDistance(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t eMode, int32_t nMaxStep,
                       int32_t nWanted);
int32_t AIWalkKeepDistance(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nMaxStep, int32_t nWanted);
int32_t AIWalkToDistanceFrom(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, HUNIT hOther,
                             int32_t nDistance);

// Predicates and small actions.
BOOL AIWasJustHit(HUNIT hUnit);
BOOL AIHasLineOfSight(HUNIT hA, HUNIT hB);
int32_t AIGetLifePercent(HUNIT hUnit);
BOOL AIMonsterHasSkill(HUNIT hUnit, int32_t nSkill);
HUNIT AIGetLastAttacker(SGAMEDATA* ptGame, HUNIT hUnit);
void AIShowOverheadNumber(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hPlayer, uint16_t wNumber, BOOL bToClient);
