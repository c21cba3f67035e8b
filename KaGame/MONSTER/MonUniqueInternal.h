#pragma once
// Shared between the boss modifier adder and its event handlers: the modifier
// rows and constants, the level damage and the event handler lookup.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"

constexpr int NUM_MONUNIQUE_EVENTS = 6;
// The init and event handler tables hold a row for every modifier row.
constexpr int NUM_MONUNIQUE_ROWS = MONUMOD_RESERVED43 + 1;

using PFNMONUNIQUEEVENT = void (*)(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nModifier, BOOL bBoss);

// The constant k of the modifier rows: the `constants` column of row k, 0
// past the table.
int32_t MonUniqueGetConstant(int32_t nIndex);
// The level damage D of the monster's level for the game's difficulty.
int32_t MonUniqueGetLevelDamage(SGAMEDATA* ptGame, HUNIT hUnit);
// Runs the init handler of a modifier id for a monster with monster data;
// nothing for an id without one or outside the table.
void MonUniqueRunInit(HUNIT hMonster, int32_t nModifier, BOOL bBoss);
// The event handler of a modifier id and event; null outside the table.
PFNMONUNIQUEEVENT MonUniqueGetEventHandler(int32_t nModifier, int32_t nEvent);

// The aura a boss gets from MONUMOD_AURABORNE: skill and level.
struct SMONUNIQUEAURA
{
    int32_t nSkill;
    int32_t nLevel;
};
SMONUNIQUEAURA MonUniquePickAura(HUNIT hMonster);

struct SLOGICALROOM;
// The steps of a boss spawn: the boss placed and counted (unit id -1 for a
// new one; x and y both 0 for a searched spot), its random modifiers (a
// champion's single one, or a unique's by difficulty), and its minions
// (only when bSpawn) with the init handlers of the whole group.
HUNIT MonUniqueSpawnOne(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nX, int32_t nY,
                        uint32_t dwUnitId, int32_t nClass, BOOL bSearch);
void MonUniqueSetModifiers(SGAMEDATA* ptGame, HUNIT hMonster, BOOL bChampionAllowed);
void MonUniqueSpawnMinions(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, HUNIT hBoss,
                           BOOL bSpawn, int32_t nMin, int32_t nMax);
