#pragma once
// What the missile source files share: the stats and states they read, the
// collide types and the damage rolls that the handlers of a missile use.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SDAMAGE;

// Flags of the missile data.
constexpr uint32_t MISSILEDATA_FLAG_HITFLAG20 = 0x1;
constexpr uint32_t MISSILEDATA_FLAG_HITFLAG80 = 0x2;

// The collide types (a missile's mode).
constexpr int32_t NUM_MISSILE_COLLIDE_TYPES = 9;

// The collision mask of a collide type; 0 outside 0..8.
uint32_t MissModeGetCollideMask(int32_t nCollideType);

// Damage rolls from a missile's stats; every draw takes the missile's seed.
void MissileRollDamage(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage);
int32_t MissileRollStatRange(HUNIT hUnit, int32_t nMinStat, int32_t nMaxStat, int32_t nPercentStat);
// Fills only the element of the row's EType; answers its weight.
int32_t MissileRollElemDamage(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage);
void MissileClearDamage(SGAMEDATA* ptGame, HUNIT hMissile, SDAMAGE* ptDamage);
void MissileAddElemDamage(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage,
                          int32_t nValue);
