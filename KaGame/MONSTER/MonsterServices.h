#pragma once
// What the monster code offers the rest of the server: the monster class
// handler of the event wheel, monster units, their modes, events and flags,
// regions, preset spawning, the NPC interaction list and what a client is
// told about a monster.
#include <cstdint>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SLOGICALROOM;
struct SMONSTERINTERACT;
struct SMONSTERSTATS;
struct SMONUMODSTATS;

// The monster class handler of the event wheel.
void MonModeRunEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eEvent, int32_t nData, int32_t nValue);

// Monster units: made with their data, AI and region, freed with what their
// data owns and their events, and all freed with a game.
void MonsterInitUnit(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit, uint32_t dwUnitId);
void MonsterFree(SGAMEDATA* ptGame, HUNIT hUnit);
void MonsterFreeAll(SGAMEDATA* ptGame);

// Re-issues the current mode toward a unit or point (the result of setting
// the mode); schedules the AI think again unless the monster is dead; cancels
// its events.
int32_t MonsterRestartMode(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nX, int32_t nY);
void MonsterRestartAiEvent(SGAMEDATA* ptGame, HUNIT hUnit);
void MonsterCancelEvents(SGAMEDATA* ptGame, HUNIT hUnit);

// Sets or clears bits of the monster's second flag word.
void MonsterChangeFlagsEx(HUNIT hUnit, uint16_t wMask, BOOL bSet);

// Unlinks and frees the unit's node of an NPC's interaction list (nothing for
// a NULL head or an absent unit).
void MonsterAIInteractRemove(SGAMEDATA* ptGame, HUNIT hUnit, SMONSTERINTERACT** pptHead);

// The regions of a game: made at game creation, freed at its end.
void MonRegionCreateAll(SGAMEDATA* ptGame);
void MonRegionFreeAll(HPALUPOOL hPool, void** ppRegions);
// Moves the monster's count in its region from one side to the other.
void MonRegionOnAlignChange(SGAMEDATA* ptGame, HUNIT hMonster, int32_t eOld, int32_t eNew);

// A preset monster by id: a class, a superunique or a special id; negative
// ids place nothing.
HUNIT MonSpawnById(SGAMEDATA* ptGame, HROOM hRoom, int32_t nId, int32_t nX, int32_t nY, int32_t nMode);

// What a client is told of a monster: what it does, and its changes.
void MonMsgSendMode(SGAMEDATA* ptGame, HUNIT hMonster, SCLIENT* ptClient);
void MonMsgUpdateClient(SGAMEDATA* ptGame, HUNIT hMonster, SCLIENT* ptClient, BOOL bSkipStates);

struct SMONSTERSTATS2;

// The monster flags (MonsterTestFlags) and the second flag word
// (MonsterTestFlagsEx): nonzero when any bit of the mask is set.
constexpr uint16_t MONFLAG_UNIQUE = 0x1;
constexpr uint16_t MONFLAG_SUPERUNIQUE = 0x2;
constexpr uint16_t MONFLAG_CHAMPION = 0x4;
constexpr uint16_t MONFLAG_COUNTED_BOSS = 0x8; // counted once in its region's boss count
constexpr uint16_t MONFLAG_MINION = 0x10;
constexpr uint16_t MONFLAGEX_2 = 0x4;
BOOL MonsterTestFlags(HUNIT hMonster, uint16_t wMask);
BOOL MonsterTestFlagsEx(HUNIT hMonster, uint16_t wMask);

// What the monster data keeps: the region index, the name seed, the 9
// modifier ids (NULL without monster data) and the superunique index (0xFFFF
// for none).
int32_t MonsterGetRegionIndex(HUNIT hMonster);
uint16_t MonsterGetNameSeed(HUNIT hMonster);
const uint8_t* MonsterGetModifierIds(HUNIT hMonster);
uint16_t MonsterGetSuperUniqueId(HUNIT hMonster);
// The second monster table's row of a class, or NULL.
const SMONSTERSTATS2* MonsterGetStats2Row(int32_t nClass);

// Spawning at a point: nOption is the search reach around it (-1 the point
// only); NULL when no monster could be placed. A free spot for the class in
// the room.
HUNIT MonSpawnAtEx(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode,
                   uint32_t dwUnitId, int32_t nOption, uint32_t dwSpawnFlags);
BOOL MonSpawnFindPosition(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nClass,
                          int32_t* pnX, int32_t* pnY, BOOL bAvoidWarps);
// Unique monsters brought back from storage, and adding a modifier.
HUNIT MonUniqueSpawnAt(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass,
                       uint32_t dwUnitId, const uint8_t* pbModifierIds);
HUNIT MonUniqueSpawnWithMods(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass,
                             uint32_t dwUnitId, uint16_t wNameSeed, BOOL bChampion, BOOL bSuperUnique,
                             uint16_t wSuperUniqueId, const uint8_t* pbModifierIds);
void MonUniqueAddModifier(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nModifier, BOOL bFlag);
// The modifier row of an id, null past the table; the six modifier events
// of a monster (the unit handed on is the missile for event 5).
const SMONUMODSTATS* MonUniqueGetModRow(int32_t nModifier);
void MonUniqueRaiseEvent(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nEvent);
void MonUniqueOnMissile(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hMissile);
// Moves a monster's counts between the regions of the game.
void MonRegionMoveMonster(void* ptRegions, int32_t nRegionIndex, int32_t nLevelId, int32_t eAlignment,
                          BOOL bDead, BOOL bFlag, HUNIT hMonster);
// Room population: a wanderer try for an active room, and the monsters of a
// room that becomes active for the first time.
void MonSpawnWanderer(SGAMEDATA* ptGame, HROOM hRoom);
void MonSpawnPopulateRoom(SGAMEDATA* ptGame, HROOM hRoom);

// The number of players dealing with an NPC.
int32_t MonsterAIInteractCount(SMONSTERINTERACT** pptList);

struct SDAMAGE;

// The monster's own changes of a damage record: a critical hit (marked on the
// record, or the target's overlay cleared, when a target is given), and the
// reaction flags (a stun with a knockback).
void MonsterApplyCritical(HUNIT hMonster, HUNIT hTarget, SDAMAGE* ptDamage);
void MonsterAdjustDamageFlags(HUNIT hMonster, SDAMAGE* ptDamage);
// A kill's experience, unless the victim is one that gives none (hirelings).
void MonsterGrantKillExperience(HUNIT hKiller, HUNIT hVictim, SGAMEDATA* ptGame);
// Whether the AI may use a skill at a unit or point (room, town, collision
// and line tests by skill).
struct SMONSTERSKILLUSE
{
    int32_t nSkill;
    HUNIT hTarget; // or NULL
    int32_t nX;
    int32_t nY;
};
BOOL MonsterCheckSkillUse(SGAMEDATA* ptGame, HUNIT hMonster, const SMONSTERSKILLUSE* ptUse);
// The mode a resurrected monster starts in (its used skill set when asked).
int32_t MonsterGetResurrectMode(HUNIT hUnit, BOOL bSetSkill);
// TRUE when the player is done dealing with the NPC.
BOOL MonsterAIInteractIsDone(HUNIT hNpc, HUNIT hPlayer);

// Setting a monster's mode: the request, one change through its mode's start
// handler (the start handler's result; 0 when nothing was started or the
// monster is uninterruptible), and the last-mode bookkeeping.
struct SMONSTERMODEPARAM
{
    int32_t eMode;
    HUNIT hMonster;
    HUNIT hTarget; // the mode's unit, or NULL
    int32_t nX;    // the target point without a unit
    int32_t nY;
    uint8_t bDirection; // given to a dying monster
    uint8_t bPathKind;  // MONMODE_PATH_NONE, MONMODE_PATH_MOVE or a path type
    int32_t nVelocity;  // velocity percent, 0 = unchanged
    uint8_t bDistance;  // path distance limit, 0 = the default
};
constexpr uint8_t MONMODE_PATH_NONE = 100;
constexpr uint8_t MONMODE_PATH_MOVE = 101;
// FALSE (and a log line) for a mode outside the mode table; else the request
// is filled for the mode.
BOOL MonModeInitParam(HUNIT hMonster, int32_t eMode, SMONSTERMODEPARAM* ptParam);
int32_t MonModeSetMode(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam, BOOL bClearSkill);
void MonsterSetLastMode(HUNIT hMonster, int32_t nMode);
int32_t MonsterGetLastMode(HUNIT hMonster);
// The current life as 0..128 of the maximum (128 for a NULL monster, a
// maximum below one point and full life).
int32_t MonsterGetLifeScale(HUNIT hMonster);

// A unique monster's modifiers react to its hit and to being hit.
void MonUniqueOnAttackHit(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hTarget);
void MonUniqueOnGetHit(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hAttacker);

// A player's hireling: its level-based stats recomputed for its new level,
// and its stats sent to the owner.
void MonsterAIUpdateHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling, int32_t nLevel);
void MonsterAISyncHirelingStats(SGAMEDATA* ptGame, HUNIT hPlayer, BOOL bForce);
// A hire: the name string id and the seed that picks the hireling's row and
// level (one seed always yields the same offer).
struct SHIRELINGHIRE
{
    uint16_t wNameId;
    uint32_t dwSeed;
};
// Makes the monster the player's hireling, replacing the one it had. A new
// hire (wRevive 0xFFFF) gets the stats of its level; others keep theirs.
void MonsterAIHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hMonster, uint16_t wRevive,
                       const SHIRELINGHIRE* ptHire, BOOL bNoTarget);

// The number of monster modes (their names are in RowIds.h).
constexpr int32_t NUM_MONSTERMODES = 16;
// A last mode past the monster modes stands for the mode that many below it:
// a hit the monster showed no reaction to counts as a get-hit.
constexpr int32_t MONSTER_LAST_MODE_REACTED = NUM_MONSTERMODES + MONMODE_GETHIT;

// A monster's path bookkeeping between mode changes, and the overrides of its
// next mode change (each 0 for none; the distance at most 77).
struct SMONMODEINFO
{
    uint8_t bRetry[2];
    HUNIT hLastTarget;
    int32_t nLastTargetX;
    int32_t nLastTargetY;
    int32_t nVelocity;
    int32_t nTargetState;
    int32_t nNextPathType;
    int32_t nNextVelocity;
    uint8_t bNextDistance;
};
SMONMODEINFO* MonModeAllocInfo(SGAMEDATA* ptGame);
void MonModeFreeInfo(SGAMEDATA* ptGame, SMONMODEINFO* ptModeInfo);
void MonsterSetNextModeInfo(SMONMODEINFO* ptModeInfo, int32_t nPathType, int32_t nVelocity,
                            int32_t nDistance);
void MonsterClearNextModeInfo(HUNIT hMonster);
// The timed stat lists of a unit that are due now end (event 12).
void MonModeExpireStatLists(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);

// The player-count scaling of a monster's life and experience.
struct SMONSTERSCALING
{
    int32_t nLifePercent;
    int32_t nExperiencePercent;
    int32_t nSkillBonus;
    int32_t nDifficulty;
    int32_t nPlayerCount;
};
int32_t MonsterGetPlayerCountBonus(int32_t nPlayers);
void MonsterGetPlayerScaling(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit, SMONSTERSCALING* ptScaling);
// value * percent / 100 without overflow for the values monsters carry.
int32_t MonsterPercent(int32_t nValue, int32_t nPercent);

// A monster's class changed in place: its data freed and made again (FALSE
// for a class outside the table or not enabled).
BOOL MonsterChangeClass(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nClass, int32_t nMode);

// A monster's creation-time stats, skills, inventory and look; the node is its
// class's region node or NULL.
struct SMONSTERNODE;
void MonsterInitStats(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit, const SMONSTERNODE* ptMonsterNode);
void MonsterChooseComponents(const SMONSTERNODE* ptMonsterNode, HUNIT hUnit);
const SMONSTERNODE* MonRegionGetRowForMonster(void* ptRegions, HROOM hRoom, HUNIT hUnit);

// What the monster data answers (the defaults for any other unit).
BOOL MonsterIsUnitMonster(HUNIT hUnit);
const SMONSTERSTATS* MonsterGetStatsRow(int32_t nClass);
int32_t MonsterValidateClass(int32_t nClass);
int32_t MonsterGetBaseId(HUNIT hUnit);
BOOL MonsterStats2TestFlag(int32_t nClass, int32_t nBit);
BOOL MonsterHasComponents(HUNIT hUnit);
BOOL MonsterHasModifiers(HUNIT hUnit);
int32_t MonsterGetSuperUniqueIdIfSet(HUNIT hUnit);
void MonsterChangeFlags(HUNIT hUnit, uint16_t wMask, BOOL bSet);
void MonsterSetRegionIndex(HUNIT hUnit, int32_t nIndex);

// One item made for a monster: {item code, body location}.
struct SMONSTERITEMSPEC
{
    uint32_t dwCode;
    uint8_t bBodyLoc;
};
void MonsterCreateItem(SGAMEDATA* ptGame, HUNIT hUnit, const SMONSTERITEMSPEC* ptSpec, int32_t nLevel,
                       int32_t nQuality);

// The NPC interaction list head of a monster, and its pending AI command.
SMONSTERINTERACT** MonsterAIInteractAllocList(SGAMEDATA* ptGame);
void MonsterAIInteractFreeList(SGAMEDATA* ptGame, SMONSTERINTERACT** pptHead);
void MonsterAIClearCommand(HUNIT hMonster);

// The players talking to an NPC. A talk is opened (the player's record names
// the NPC), begun by the client, and done once the NPC served the request;
// it ends with the client, with the NPC (every talk at once) or with either
// unit. Count and Any read the players in the list; IsActive answers TRUE
// for a player not in it and FALSE for a unit without a list.
constexpr int32_t MONINTERACT_OPENED = 0;
constexpr int32_t MONINTERACT_ACTIVE = 1;
constexpr int32_t MONINTERACT_DONE = 2;
BOOL MonsterAIInteractAny(SMONSTERINTERACT** pptHead);
BOOL MonsterAIInteractContains(SMONSTERINTERACT** pptHead, HUNIT hUnit);
void MonsterAIInteractBegin(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, SMONSTERINTERACT** pptHead);
void MonsterAIInteractSetDone(HUNIT hNpc, HUNIT hPlayer);
BOOL MonsterAIInteractIsActive(HUNIT hNpc, HUNIT hPlayer);
// A player starts talking with an NPC (pptHead: the NPC's list); refused
// without a word for a busy player, one already interacting or in the list,
// a dead NPC or one that does not talk.
void MonsterAINpcInteractStart(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, SMONSTERINTERACT** pptHead,
                               int32_t nFlag);
void MonsterAINpcInteractEnd(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, SMONSTERINTERACT** pptHead);
using PFNNPCRELEASE = void (*)(HUNIT hPlayer);
void MonsterAIReleaseInteractions(SGAMEDATA* ptGame, HUNIT hNpc, PFNNPCRELEASE pfnOnRelease);
// The pending AI command (0 none, 1 a player, 2 a monster, 4 a missile by id
// in the argument, 3 a target of the AI's choice): set only for a class with
// switchai and a command below 5.
BOOL MonsterAISetCommand(HUNIT hUnit, int32_t nCommand, int32_t nArg);
int32_t MonsterAIGetCommand(HUNIT hUnit);
int32_t MonsterAIGetCommandArg(HUNIT hUnit);

// A monster's attack values for a mode, and its melee hit. The player-count
// damage bonus is in 128ths (0 for a monster with an alignment, in the first
// difficulty or alone).
int32_t MonsterGetDamageBonus(SGAMEDATA* ptGame, HUNIT hMonster);
void MonsterSetAttackStats(HUNIT hMonster, int32_t eMode);
void MonsterDoMeleeHit(SGAMEDATA* ptGame, HUNIT hMonster);

// Death and regeneration: the death mode's start and end, what every death
// does, and the life regeneration event (3).
int32_t MonModeStartDeath(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeEndDeath(SGAMEDATA* ptGame, HUNIT hUnit);
void MonsterDeathCommon(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nDirection);
void MonModeRegenEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);

// The unique modifiers' mode events (0 before a mode starts, 1 after) and
// their timer event (7).
void MonUniqueOnModeEvent0(SGAMEDATA* ptGame, HUNIT hMonster);
void MonUniqueOnModeEvent1(SGAMEDATA* ptGame, HUNIT hMonster);
void MonUniqueOnTimedEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);

// The monster classes of a level's monster region, in the region's order:
// up to nMax are copied, and their count is the result.
int32_t MonRegionGetClasses(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t* pnClasses, int32_t nMax);

// ---------------------------------------------------------------------------
// Monster regions and spawning
// ---------------------------------------------------------------------------

struct SSEED;
struct SLOGICALROOM;

constexpr int MONSTER_NODES = 13;
constexpr int MONSTER_NODE_SETS = 3;
constexpr int MONSTER_COMPONENTS = 16;
// The monster's second flag word: not counted in its region.
constexpr uint16_t MONFLAGEX_UNCOUNTED = 0x2;

// A monster class of a level with its rarity and up to three remembered
// component sets, so that monsters of one class in one level look alike.
struct SMONSTERNODE
{
    uint16_t wClass;
    uint8_t bRarity;
    uint8_t bSetCount;
    uint8_t abSets[MONSTER_NODE_SETS][MONSTER_COMPONENTS];
};

// The monsters of one level of a game.
struct SREGIONSTATS
{
    uint8_t bAct;
    int32_t nRoomsActivated;
    int32_t nRoomsPopulated;
    int32_t nRoomCount; // rooms that may hold spawns; -1 until the first population
    uint8_t bLevelClasses;
    uint8_t bTotalRarity; // a byte: larger sums wrap
    uint8_t bNodeCount;
    SMONSTERNODE tNodes[MONSTER_NODES];
    int32_t nDensity;
    uint8_t bUniqueMin;
    uint8_t bUniqueMax;
    uint8_t bWandererChance;
    int32_t nLevelId;
    int32_t nUniques;
    int32_t nLiveCount;
    int32_t nKillCount;
    int32_t nWanderers;
    int32_t nAttackChoice; // how rows 78 and 79 fire on the level, -1 until the first shot
    uint8_t bQuestLevel;
    int32_t nMonsterLevel[2];
};

// Spawn flags of SMONSTERSPAWNPARAM.
constexpr uint16_t MONSPAWN_TEST = 0x1;
constexpr uint16_t MONSPAWN_NO_MODIFIERS = 0x2;
constexpr uint16_t MONSPAWN_MINION_RING = 0x4;
constexpr uint16_t MONSPAWN_UNCOUNTED = 0x8;
constexpr uint16_t MONSPAWN_ALLOC3 = 0x20;
constexpr uint16_t MONSPAWN_NO_MINIONS = 0x40;
constexpr uint16_t MONSPAWN_IGNORE_COLLISION = 0x80;

// One placement request.
struct SMONSTERSPAWNPARAM
{
    SGAMEDATA* ptGame;
    HROOM hRoom;
    SLOGICALROOM* ptLogicalRoom;
    int32_t nClass;
    int32_t nMode;
    int32_t nExtra;
    int32_t nX;
    int32_t nY;
    int32_t nDistance; // steps of 3 subtiles; negative: the exact point only
    uint16_t wFlags;
};

// A formation: entries placed at offsets from a point. Entry kinds: 0 plain,
// 1 leader, 2 leader that hands its owner on, 3 minion of the last leader,
// 4 plain and required (a failure ends the formation), 5 owned by the
// caller's unit; above 5 skipped.
constexpr uint8_t MONFORMATION_GROWING_CLASS = 0x1; // each entry takes the next class
constexpr uint8_t MONFORMATION_PLAIN = 0;
constexpr uint8_t MONFORMATION_LEADER = 1;
constexpr uint8_t MONFORMATION_LEADER_HANDOVER = 2;
constexpr uint8_t MONFORMATION_MINION = 3;
constexpr uint8_t MONFORMATION_REQUIRED = 4;
constexpr uint8_t MONFORMATION_OWNED = 5;

struct SMONFORMATIONENTRY
{
    int8_t nDX;
    int8_t nDY;
    uint8_t nKind;
};

struct SMONFORMATION
{
    uint8_t nCount;
    uint8_t bFlags;
    const SMONFORMATIONENTRY* ptEntries;
};

// The region array of a game (entry 0 unused) and one region (NULL outside
// the array or for a level without one).
SREGIONSTATS* MonRegionGet(void* ptRegions, int32_t nLevelId);
void MonRegionFill(HPALUPOOL hPool, void** ppRegions, SSEED* hRand, uint32_t dwSeed, int32_t nDifficulty,
                   BOOL bExpansion);
void MonChooseComponentSets(SSEED* hRand, SMONSTERNODE* ptMonsterNode, int32_t nSets);
void MonRegionOnSpawn(void* ptRegions, HROOM hRoom, HUNIT hUnit, BOOL bNotCounted);
void MonRegionOnDeath(void* ptRegions, HUNIT hUnit);
void MonRegionOnRemove(void* ptRegions, HUNIT hUnit);

HUNIT MonSpawnPlace(SMONSTERSPAWNPARAM* ptParam);
HUNIT MonSpawnAt(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode,
                 int32_t nDistance, uint16_t wFlags);
HUNIT MonSpawnAtDefault(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode,
                        uint16_t wFlags);
HUNIT MonSpawnAtLogical(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nX, int32_t nY,
                        int32_t nClass, int32_t nMode, int32_t nDistance, uint16_t wFlags);
HUNIT MonSpawnAtUnit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t nDistance,
                     uint16_t wFlags);
HUNIT MonSpawnNearUnit(SGAMEDATA* ptGame, SLOGICALROOM* ptLogicalRoom, HUNIT hUnit, int32_t nClass,
                       int32_t nMode, int32_t nDistance, uint16_t wFlags);
BOOL MonSpawnAroundUnit(SGAMEDATA* ptGame, HUNIT hLeader, int32_t nClass, int32_t nMode, int32_t nCount,
                        int32_t nRing, uint16_t wFlags);
BOOL MonSpawnMinionsOf(SGAMEDATA* ptGame, HUNIT hLeader, int32_t nClass, int32_t nMode, int32_t nDistance,
                       int32_t nCount, uint16_t wFlags);
HUNIT MonSpawnNearUnitByType(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t nDistance,
                             uint16_t wFlags);
// The monster a dying marked monster leaves near it: the class in the mode
// (0..15, else the neutral mode), else the grave mite while its row exists.
HUNIT MonSpawnDeathSpawn(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nClass, int32_t nMode);
BOOL MonSpawnRandomForLevel(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY);
HUNIT MonSpawnGroup(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nClass, int32_t nMin,
                    int32_t nMax);
int32_t MonChooseClass(SGAMEDATA* ptGame, SREGIONSTATS* ptRegion, HROOM hRoom,
                       const SMONSTERSTATS** pptMonsterStats, int32_t nKeepPercent, BOOL bUniqueList);
int32_t MonChooseSpawnKind(SREGIONSTATS* ptRegion, HROOM hRoom);
BOOL MonsterCanPlaceAt(int32_t nClass, HROOM hRoom, int32_t nX, int32_t nY, BOOL bFlag);
BOOL MonSpawnFormation(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, HUNIT hOwner, int32_t nClass,
                       int32_t nMode, const SMONFORMATION* ptFormation, uint16_t wFlags);
BOOL MonSpawnSpecialClass(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit, int32_t nClass, uint16_t wFlags);

// Unique, champion and superunique spawning used by the population: a boss
// of the class with its modifiers and minions (x and y both 0: a searched
// spot); an existing monster made a champion with one modifier (TRUE when it
// became one); the superunique of an index, once per game unless its row
// stacks.
HUNIT MonUniqueSpawnBoss(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nClass,
                         BOOL bChampionAllowed, int32_t nX = 0, int32_t nY = 0, BOOL bSearch = 1);
BOOL MonUniqueMakeChampion(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nModifier);
HUNIT MonUniqueSpawnSuperUnique(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nId);

// Death drops: the drop check of a dying monster, its drop for a killer.
void MonsterDeathDropCheck(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam, BOOL bFlag);
void MonsterDropItems(SGAMEDATA* ptGame, HUNIT hMonster, BOOL bFlag, SMONSTERMODEPARAM* ptParam);
void MonsterDropItemsOnKill(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hKiller);
// The death effects of the classes that hurt around them when they die.
void MonsterDeathDamage(SGAMEDATA* ptGame, HUNIT hMonster);
void MonsterDeathOwnerCast(SGAMEDATA* ptGame, HUNIT hMonster);

// Turns an existing monster into a counted boss with random modifiers.
void MonUniqueMakeBoss(SGAMEDATA* ptGame, HUNIT hMonster);
