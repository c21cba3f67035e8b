#pragma once
// The two AI charts (the main table by the monstats AI column, the special
// states by state number), the record a think gets, and the think, init and
// leave functions the charts name. Each topic file of the AI declares its
// chart functions here, in its own block, and fills their rows in AiThink.cpp.
#include <array>
#include <cstdint>

#include "KaCommon/UNITS/Seed.h"
#include "KaGame/Ai/AiServices.h"

struct SMONSTERSTATS;
struct SMONSTERSTATS2;
struct SUNITPOINT;
struct SSTATLIST;

// What one think is handed: the monster's record, the target the driver found
// (or NULL), its distance (without a target, the smallest player distance the
// search saw), whether it is in melee reach, and the monster's table rows.
struct SAIPARMS
{
    SAICONTROL* ptAi;
    HUNIT hTarget;
    int32_t nDistance;
    BOOL bInRange;
    const SMONSTERSTATS* ptMonsterStats;
    const SMONSTERSTATS2* ptMonsterStats2;
};

// How the driver looks for a target before the think (nTargetMode).
constexpr int32_t AITARGET_NONE = 0;            // the think runs without a target
constexpr int32_t AITARGET_ACQUIRE = 1;         // AIAcquireTarget; nothing found ends the event
constexpr int32_t AITARGET_FIND = 2;            // AIFindTarget; the think runs without one
constexpr int32_t AITARGET_SKIP = 3;            // no think and nothing scheduled
constexpr int32_t AITARGET_ACQUIRE_OR_WAIT = 4; // AIAcquireTargetOrWait; nothing found ends the event
constexpr int32_t AITARGET_WAIT_THEN_THINK = 5; // AIAcquireTargetOrWait; the think runs without one

// One row of either chart; a NULL think installs the sleep think.
struct SAIFUNCTIONENTRY
{
    int32_t nTargetMode;
    PFNAIFUNCTION pfnInit;
    PFNAIFUNCTION pfnThink;
    PFNAIFUNCTION pfnLeave;
};

using AIMAINCHART = std::array<SAIFUNCTIONENTRY, NUM_AI_ROWS>;
using AISTATECHART = std::array<SAIFUNCTIONENTRY, NUM_AI_STATES>;

// The charts in force: the built-in ones, or those a test installed (NULL
// puts the built-in ones back).
struct SAICHARTS
{
    const AIMAINCHART* ptMain;
    const AISTATECHART* ptStates;
};
const SAICHARTS& AIGetCharts();
const SAICHARTS& AIGetBuiltInCharts();
void AIInstallCharts(const SAICHARTS* ptCharts);

// The entry in force for a state of the monster: state 0 its main row (AI
// values outside the chart give row 0), states 10 to 12 the state row only
// for a class that can switch AI, other states their state row.
const SAIFUNCTIONENTRY* AIGetFunctionEntry(HUNIT hUnit, int32_t nState);

// The logical regions of rooms; rooms made without them answer none (0, or
// FALSE) instead of failing.
BOOL AIHasLogicalRegions(HROOM hRoom);
int32_t AIGetLogicalRegionAt(HROOM hRoom, int32_t nX, int32_t nY);

// Rolls and draws on the monster's own seed: one step whose low word modulo
// 100 is the roll; a bounded draw; and the aip column n (1..8) for the game's
// difficulty.
int32_t AIRoll(HUNIT hUnit);
uint32_t AISeedStep(HUNIT hUnit);
int32_t AIDraw(HUNIT hUnit, int32_t nRange);
int32_t AIGetAip(SGAMEDATA* ptGame, const SAIPARMS* ptParms, int32_t nParam);

// Search records shared with the thinks (distances AI_NO_DISTANCE for none).
struct SAISEARCHENEMY // kind 6
{
    HUNIT hBest;
    int32_t nBest;
    HUNIT hWeak;
    int32_t nWeak;
};
struct SAISEARCHREACHABLE // kinds 7 and 11
{
    HUNIT hBest;
    int32_t nBest;
    HUNIT hExcluded;
};
struct SAISEARCHFRIENDS // kind 3
{
    HUNIT hBest;
    int32_t nBest;
    int32_t nCount;
    int32_t nMax;
};
struct SAISEARCHDOOR // kind 8
{
    HUNIT hBest;
    int32_t nBestSquared;
};
struct SAISEARCHDEADMINION // kind 9
{
    HUNIT hLast;
    int32_t nCount;
    int32_t nDistance;
    int32_t nMax;
};
struct SAISEARCHCLASS // kind 12
{
    int32_t nClass;
    int32_t nMax;
    int32_t nCount;
};

// Search records of the group, caster and shooter rows (distances squared,
// AI_NO_DISTANCE for none).
struct SAISEARCHNEAREST
{
    HUNIT hBest;
    int32_t nBest;
};
struct SAISEARCHHEAL
{
    HUNIT hCorpse;
    HUNIT hHurt;
    int32_t nSeen;
    int32_t nCount;
    int32_t nMax;
    BOOL bUndeadMode;
    BOOL bUniquesAllowed;
};
struct SAISEARCHCORPSEORKIN
{
    HUNIT hCorpse;
    int32_t nCorpse;
    int32_t nMax;
    HUNIT hLive;
    int32_t nLive;
    int32_t nLiveCount;
    int32_t nMode;
};
struct SAISEARCHSUPPORT
{
    HUNIT hWeak;
    HUNIT hCommon;
    int32_t nCount;
    int32_t nWeakMax;
    int32_t nCommonMax;
    int32_t nLifeBelow;
};

// --- AiThink.cpp: the row that does nothing, the sleep think of special
// state 1 (rows 1 and 100 and every row without a think of its own).
void AIEmptyThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AISleepThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
// The small rows that stand alone (42, 59, 86, 88, 90, 99); row 99's attack
// mode by where the target stands (unsigned comparisons of unit coordinates).
void AIOccasionalCastThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIHomeGuardInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIHomeGuardThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AITimedCasterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AISingleStrikeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIPlainMeleeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
int32_t AIGetDirectionalAttackMode(const SUNITPOINT& tMonster, const SUNITPOINT& tTarget);
void AIDirectionalAttackThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiMelee.cpp: the steps the thinks share and the plain melee thinks.
// A chance of nPercent on the seed (negative never passes); mode 5 at the
// target when a roll is at least aip nParam, else mode 4; skill column nSlot
// (1..8, -1 none) and its use in its mode column; the run bonus of the class.
BOOL AIChance(HUNIT hUnit, int32_t nPercent);
void AIAttackByAip(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, int32_t nParam);
int32_t AIGetClassSkill(const SAIPARMS* ptParms, int32_t nSlot);
BOOL AIUseClassSkill(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, int32_t nSlot, HUNIT hTarget);
int32_t AIGetRunBonus(const SMONSTERSTATS* ptStats);
// An action that could not start would leave the monster without a next
// think: it waits nFrames instead. Returns whether the action started.
BOOL AIOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nStarted, int32_t nFrames);
// The common last actions of a think, each waiting 10 frames when it does
// not start: a mode at a unit, a walk to a unit, circling it, a wander.
void AIModeOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget);
void AIWalkToOrWait(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nFlags);
void AICircleOrWait(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nDistance);
void AIWanderOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius);
// Whether the unit is a monster; the squared distance of two unit positions
// (at most AI_NO_DISTANCE); the monstats BaseId of a monster's class (-1
// without a row).
BOOL AIIsMonster(HUNIT hUnit);
int32_t AIGetSquaredDistance(HUNIT hA, HUNIT hB);
int32_t AIGetBaseId(HUNIT hUnit);
// Skill column nSlot used at hTarget when the column is 0 or more (FALSE
// when it is not, nothing done).
BOOL AITrySkill(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, int32_t nSlot, HUNIT hTarget);
// The level with bonuses of the monster's own skill, or 0 without one.
int32_t AIGetOwnSkillLevel(HUNIT hUnit, int32_t nSkill);
void AIThinkRow2(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow3(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow9(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow12(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow38(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow39(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow47(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow69(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow72(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow87(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow97(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow98(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow123(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow125(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkState14(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkState15(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiSkirmish.cpp: skirmishers, retreaters and regenerating fighters.
void AIThinkRow7(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow10(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow11(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AILeaveRow11(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow21(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow4(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow5(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow24(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow26(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow28(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow29(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AILeaveRow29(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow37(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow48(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow70(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow73(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiThinkStates.cpp: the special states (group patrol and wait, neutral
// fight, attack nearest, melee only, flight, attraction, guarding home) and
// main rows 60 and 62. The dead-member callback flags a dead or missing
// group member; the guard's scripted skill reports whether it acted.
void AIGroupPatrolInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIGroupPatrolThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIGroupMemberDeadCallback(HUNIT hMinion, void* pArgument, int32_t* pnResult);
void AINeutralFightNearThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AINeutralFightThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIAttackNearestThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIGroupWaitThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIMeleeOnlyThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIFleeInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIFleeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIAttractedThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIGuardHomeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
BOOL AIGuardScriptSkill(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiGroup.cpp: group leaders and followers, corpse users, special state 2.
// Orders name a unit by (id, type) (rows 65's charge and corpse orders) or by
// (type, id) (row 75's charge, the timed attack order of a summoner); each
// reader resolves in its producer's order and answers NULL for a gone unit.
void AIOrderNameIdType(SAICOMMAND* ptCommand, HUNIT hUnit);
HUNIT AIOrderUnitIdType(SGAMEDATA* ptGame, const SAICOMMAND* ptCommand);
void AIOrderNameTypeId(SAICOMMAND* ptCommand, HUNIT hUnit);
HUNIT AIOrderUnitTypeId(SGAMEDATA* ptGame, const SAICOMMAND* ptCommand);
HUNIT AISearchNearestAlly(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AISearchRaisableCorpse(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AISearchNearestKin(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AISearchHealTarget(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AISearchCorpseOrKin(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AISearchSoftCorpse(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AISearchSupportTargets(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
void AIThinkRow6(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow8(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow13(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow14(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow18(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow20(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow22(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow30(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow65(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow71(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow75(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow95(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow96(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow116(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow120(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkState2(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiCaster.cpp: skill users with cooldowns and phases. Row 15's leave
// casts a pending order's skill before it completes the change, keeping
// nParam3 over it.
HUNIT AISearchWoundedKin(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
void AILeaveRow15(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow15(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow16(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow17(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow27(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow34(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow35(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow36(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow44(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow49(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow53(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow55(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow89(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow114(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow124(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow142(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiShooter.cpp: shooters, turrets and tacticians. The timer init of
// rows 43, 45 and 121 (first cast allowed at once); the weakest hostile of
// row 50 (or hTarget); row 63's facing by the direction to its facing point;
// row 94's next aim index by the target's direction class and the last aim.
void AIInitTimerParams(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
HUNIT AISearchHostiles(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AISearchGuardian(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AISearchWoundedAlly(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AICountKin(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
HUNIT AIChooseWeakestHostile(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, HUNIT hTarget);
// Row 50's volley skill column by the count of leading skill columns, the roll,
// the difficulty (not the first), a blocked line to the victim and the distance.
int32_t AIChooseVolleySkill(int32_t nSkills, int32_t nRoll, BOOL bHard, BOOL bBlocked, int32_t nDistance);
int32_t AIGetTurretFacing(int32_t nDirection);
int32_t AIGetNextAim(int32_t nClass, int32_t nAim);
void AIThinkRow33(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow50(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow63(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow64(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow74(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow78(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow79(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow85(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow93(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow94(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow118(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow119(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow121(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiBurrow.cpp: burrowers and bound forms. Surfacing answers 1 when the
// monster is back on the surface; the weak-unit search keeps the nearest
// player or monster within nLimit (squared) whose life is at most nPercent
// of its maximum; a burrow destination near the target (nDrawX, nDrawY below
// 2 (nMoves + 8)) is pushed away from the monster until far enough, inside
// the rooms around both.
struct SAISEARCHWEAK
{
    HUNIT hUnit;
    int32_t nLimit;
    int32_t nPercent;
};
BOOL AIBurrowEmerge(SGAMEDATA* ptGame, HUNIT hUnit);
HUNIT AISearchWeakUnit(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
void AIPickBurrowDestination(HUNIT hUnit, HUNIT hTarget, int32_t nMoves, int32_t nDrawX, int32_t nDrawY,
                             int32_t* pnX, int32_t* pnY);
void AIThinkRow23(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow52(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AILeaveRow52(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow56(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow57(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiSpawn.cpp: spawners, nests, timed and self-destroying monsters. Row
// 68's summon class for a summoner of the class (-1 when the table is too
// short); row 84's init takes its life time from its first skill.
int32_t AIGetRow68SummonClass(int32_t nOwnClass);
void AIInitRow84(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow40(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow43(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow45(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow46(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow66(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow68(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow76(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow77(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow80(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow82(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow83(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow84(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiFollow.cpp: monsters that follow a player. A move request names the
// pet, the kind of move, whether it runs, its speed (0: the kind's own) and
// the kind's parameter; the moves answer whether they started something or
// paused the pet. The kind chosen for a pet (AIPETMOVE_NONE: do not move)
// and its spread; the crowd count over the owner's pets; the hireling's attack
// chance after nMisses misses.
constexpr int32_t AIPETMOVE_NONE = -1;
constexpr int32_t AIPETMOVE_AHEAD = 0;
constexpr int32_t AIPETMOVE_TRAIL = 1;
constexpr int32_t AIPETMOVE_IDLE = 2;
constexpr int32_t AIPETMOVE_TELEPORT = 3;
constexpr int32_t AIPETMOVE_UNCROWD = 4;
constexpr int32_t AIPETMOVE_CLOSE = 5;
struct SAIPETMOVE
{
    HUNIT hPet;
    int32_t eKind;
    BOOL bRun;
    int32_t nSpeed;
    int32_t nParam;
};
struct SAICROWD
{
    HUNIT hPet;
    HUNIT hLast;
    int32_t nCount;
};

BOOL AIPetMoveNearOwner(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove);
BOOL AIHirelingMoveNearOwner(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove);
void AICountCrowdingPets(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet, void* pData);
int32_t AIPetChooseKind(SGAMEDATA* ptGame, HUNIT hPet, HUNIT hTarget, HUNIT hOwner, BOOL bInRange, BOOL bFlag,
                        int32_t nParam, int32_t* pnSpread);
BOOL AIPetChooseMove(SGAMEDATA* ptGame, HUNIT hPet, HUNIT hTarget, HUNIT hOwner, BOOL bInRange,
                     const SAIPARMS* ptParms, BOOL bFlag, int32_t nParam);
void AIThinkState7(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkState4(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AILeaveState4(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
int32_t AIHirelingAttackChance(HUNIT hHireling, int32_t nMisses);
// A pet's run speed over its walk speed as a velocity bonus (100 at most).
int32_t AIGetPetSpeedBonus(const SMONSTERSTATS* ptStats);
void AIHirelingFight(SGAMEDATA* ptGame, HUNIT hHireling, int32_t nClass, HUNIT hOwner, HUNIT hTarget,
                     SSEED* ptSeed, SAIPARMS* ptParms);
void AIHirelingChooseSkill(SGAMEDATA* ptGame, HUNIT hHireling, int32_t nClass, int32_t nHirelingId,
                           HUNIT hTarget, SSEED* ptSeed);

// --- AiPets.cpp: summoned pets of rows 101 to 105 and 107 to 112. Whether a
// pet may use a skill that summons (never one making its own kind or the kind
// of pet it is); whether the mimic may use its copy of an owner's skill now
// (class, situation, mana and fatigue; using it adds fatigue).
void AIChargedPetInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIChargedShooterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AICorpseShooterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIShuttleInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIShuttleThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIOwnerCasterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
BOOL AIPetMayUseSummonSkill(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nSkill);
BOOL AIMimicCanUseSkill(SGAMEDATA* ptGame, HUNIT hPet, HUNIT hOwner, HSKILL hSkill, int32_t nSkill,
                        const SAIPARMS* ptParms);
void AIMimicInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIMimicThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIFamiliarInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIFamiliarThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIWarpingPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIHelperPetInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIPoisonerPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AISupportPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIGuardianPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AICompanionThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiSkillPet.cpp: skill-choosing pets (rows 106 and 143). What one search
// around the pet finds (squared distances, AI_NO_DISTANCE for none); the
// scored candidates of one think, whose scores rise along the list: a record
// is kept only when it beats the last one, and a full list gives its last
// place to it; whether a unit is worth hunting first; a skill of the pet used
// at a unit or point (never at its owner or itself).
struct SAISKILLPETSEARCH
{
    HUNIT hOwner;
    HUNIT hNearest;
    int32_t nNearestDist2;
    int32_t nNearCount;
    HUNIT hNearestToOwner;
    int32_t nNearestToOwnerDist2;
    int32_t nNearOwnerCount;
    int32_t nReachCount;
    int32_t nTrapCount;
    HUNIT hPriority;
};
struct SAISKILLCANDIDATE
{
    HUNIT hTarget;
    int32_t nSkill;
    int32_t nScore;
    int32_t nX;
    int32_t nY;
};
constexpr int32_t AI_SKILL_CANDIDATES = 47;
struct SAISKILLCANDIDATES
{
    std::array<SAISKILLCANDIDATE, AI_SKILL_CANDIDATES> atRecords;
    int32_t nCount;
};
void AISkillCandidatesAppend(SAISKILLCANDIDATES* ptList, const SAISKILLCANDIDATE& tRecord);
BOOL AIIsPriorityTarget(HUNIT hPet, HUNIT hOther);
HUNIT AISkillPetSearchCallback(SGAMEDATA* ptGame, HUNIT hPet, HUNIT hOther, void* pRecord);
BOOL AIPetUseSkillAt(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nSkill, BOOL bInRange,
                     HUNIT hTarget, int32_t nX, int32_t nY);
void AISkillPetInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AISkillPetBasicInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AISkillPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiBoss.cpp: end bosses. A weighted choice draws below the sum of the
// weights (those below 0 count as 0) and answers the first index whose
// running sum exceeds the draw, nNone (1 for the plain form) when none does.
// The target choice walks the game's target lists with a cull and a score;
// the home command (type 10) is made where the boss stands when missing.
struct SAIBOSSACTION
{
    SAICONTROL* ptAi;
    HUNIT hTarget;
    int32_t nAction;
    const SAICOMMAND* ptHome;
};
using PFNAIBOSSCULL = BOOL (*)(HUNIT hBoss, HUNIT hTarget);
using PFNAIBOSSSCORE = int32_t (*)(HUNIT hBoss, HUNIT hTarget, const SAICOMMAND* ptHome);
int32_t AIWeightedChoice(HUNIT hUnit, const int32_t* pnWeights, int32_t nCount);
int32_t AIWeightedChoiceOr(HUNIT hUnit, const int32_t* pnWeights, int32_t nCount, int32_t nNone);
BOOL AIBossCullTarget(HUNIT hBoss, HUNIT hTarget);
int32_t AIBossScoreTarget(HUNIT hBoss, HUNIT hTarget, const SAICOMMAND* ptHome);
int32_t AIBossScoreTargetWithin(HUNIT hBoss, HUNIT hTarget, const SAICOMMAND* ptHome, int32_t nHomeRange);
HUNIT AIBossChooseTargetBy(SGAMEDATA* ptGame, HUNIT hBoss, int32_t* pnScore, int32_t* pnCount,
                           const SAICOMMAND* ptHome, PFNAIBOSSCULL pfnCull, PFNAIBOSSSCORE pfnScore);
HUNIT AIBossChooseTarget(SGAMEDATA* ptGame, HUNIT hBoss, int32_t* pnScore, int32_t* pnCount,
                         const SAICOMMAND* ptHome, PFNAIBOSSCULL pfnCull);
BOOL AIBossTargetHasEscapeSkill(HUNIT hTarget);
void AIBossCountOthers(HUNIT hMinion, void* pArgument, int32_t* pnResult);
SAICOMMAND* AIBossGetHome(SGAMEDATA* ptGame, HUNIT hBoss);
int32_t AIBossChooseRangedAction(SGAMEDATA* ptGame, SAICONTROL* ptAi, HUNIT hBoss, HUNIT hTarget,
                                 int32_t nCount, BOOL bFar, BOOL bVeryFar, int32_t nScore);
int32_t AIBossChooseAction(SGAMEDATA* ptGame, HUNIT hBoss, SAICONTROL* ptAi, HUNIT hTarget, int32_t nScore,
                           int32_t nCount, const SAICOMMAND* ptHome);
void AIBossDoAction(SGAMEDATA* ptGame, HUNIT hBoss, const SAIBOSSACTION& tAction);
void AIBossThink(SGAMEDATA* ptGame, HUNIT hBoss, SAIPARMS* ptParms);
void AIBossCloneThink(SGAMEDATA* ptGame, HUNIT hClone, SAIPARMS* ptParms);
void AIBossLeave(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
// Row 51, the twin boss (AiThinkTwin.cpp).
int32_t AIBossTwinScoreTarget(HUNIT hBoss, HUNIT hTarget, const SAICOMMAND* ptHome);
HUNIT AIBossTwinChooseTarget(SGAMEDATA* ptGame, HUNIT hBoss, int32_t* pnScore, int32_t* pnCount,
                             const SAICOMMAND* ptHome);
void AIBossTwinThink(SGAMEDATA* ptGame, HUNIT hBoss, SAIPARMS* ptParms);
void AIBossTwinLeave(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiRitual.cpp: ritual dancers, riders and mounts. The ritual's kin test;
// the bonus list a ritual left on a player (one per player); the search for
// a free rider within a squared distance.
struct SAISEARCHRIDER
{
    int32_t nLimit;
};
BOOL AITestRitualMember(HUNIT hUnit);
SSTATLIST* AIFindRitualBonus(HUNIT hTarget);
HUNIT AISearchUnclaimedRider(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData);
void AIThinkRow25(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow113(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow115(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIInitRow122(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkRow122(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIInitState16(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIThinkState16(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);

// --- AiTown.cpp: town characters (rows 31, 32, 41, 54, 58, 81 and 91). The
// greeting, command and script steps answer whether they acted; a script
// step's action code picks its function from the NPC action table (NULL for
// codes without one or outside it), with the mode a skill step plays.
struct SPRESETPATHSTEP;
using PFNAINPCACTION = BOOL (*)(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms,
                                const SPRESETPATHSTEP& tStep, int32_t eMode);
constexpr int32_t AI_NPC_ACTIONS = 7;
PFNAINPCACTION AIGetNpcAction(int32_t nCode, int32_t* peMode);
BOOL AINpcGreetPlayer(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
BOOL AINpcCommandStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
BOOL AINpcScriptStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
BOOL AINpcWalkStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, const SPRESETPATHSTEP& tStep,
                   int32_t eMode);
BOOL AINpcWalkWaitStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, const SPRESETPATHSTEP& tStep,
                       int32_t eMode);
BOOL AINpcWalkSkillStep(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, const SPRESETPATHSTEP& tStep,
                        int32_t eMode);
void AITownNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIScriptedNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AILeavingNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIGuardNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIQuestFollowerNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIExitingNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
void AIQuestWalkerNpcThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms);
