#pragma once
// What the monster code offers the rest of the server: the monster class
// handler of the event wheel, monster units, their modes, events and flags,
// regions, preset spawning, the NPC interaction list and what a client is
// told about a monster.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SMONSTERINTERACT;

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
BOOL MonSpawnFindPosition(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t* pnX, int32_t* pnY);
// Unique monsters brought back from storage, and adding a modifier.
HUNIT MonUniqueSpawnAt(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass,
                       uint32_t dwUnitId, const uint8_t* pbModifierIds);
HUNIT MonUniqueSpawnWithMods(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass,
                             uint32_t dwUnitId, uint16_t wNameSeed, BOOL bChampion, BOOL bSuperUnique,
                             uint16_t wSuperUniqueId, const uint8_t* pbModifierIds);
void MonUniqueAddModifier(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nModifier, BOOL bFlag);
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

// The monster's own changes of a damage record: a critical hit, and the
// reaction flags (knockback).
void MonsterApplyCritical(HUNIT hMonster, SDAMAGE* ptDamage);
void MonsterAdjustDamageFlags(HUNIT hMonster, SDAMAGE* ptDamage);

// A request to set a monster's mode toward a unit or a point.
struct SMONMODEPARAM
{
    HUNIT hMonster;
    int32_t nMode;
    HUNIT hTarget; // the mode's unit, or NULL
    int32_t nX;
    int32_t nY;
    int32_t nDirection; // -1 to keep the monster's own
};
void MonModeInitParam(SMONMODEPARAM* ptParam, HUNIT hMonster, int32_t nMode, HUNIT hTarget, int32_t nX,
                      int32_t nY, int32_t nDirection);
// Sets the mode; counts it in the game's mode statistics.
void MonModeSetMode(SGAMEDATA* ptGame, SMONMODEPARAM* ptParam);
void MonsterSetLastMode(HUNIT hMonster, int32_t nMode);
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

// The monster classes of a level's monster region, in the region's order:
// up to nMax are copied, and their count is the result.
int32_t MonRegionGetClasses(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t* pnClasses, int32_t nMax);
