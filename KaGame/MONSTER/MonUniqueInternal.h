#pragma once
// Shared between the boss modifier adder and its event handlers: the modifier
// rows and constants, the level damage and the event handler lookup.
#include <cstdint>

#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"

constexpr int NUM_MONUNIQUE_EVENTS = 6;
constexpr int NUM_MONUNIQUE_INIT_ROWS = 44;
constexpr int NUM_MONUNIQUE_EVENT_ROWS = 43;

using PFNMONUNIQUEEVENT = void (*)(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nModifier, BOOL bBoss);

// The constant k of the modifier rows: the `constants` column of row k, 0
// past the table.
int32_t MonUniqueGetConstant(int32_t nIndex);
// The level damage D of the monster's level for the game's difficulty.
int32_t MonUniqueGetLevelDamage(SGAMEDATA* ptGame, HUNIT hUnit);
// The event handler of a modifier id and event; null outside the table.
PFNMONUNIQUEEVENT MonUniqueGetEventHandler(int32_t nModifier, int32_t nEvent);

// The aura a boss gets from modifier 30: skill and level.
struct SMONUNIQUEAURA
{
    int32_t nSkill;
    int32_t nLevel;
};
SMONUNIQUEAURA MonUniquePickAura(HUNIT hMonster);
