#pragma once
// What the missile handler tables share: the handler signatures, the checked
// calls of the three tables, the spawn patterns the handlers use and the
// small lookups every handler needs.
#include <array>
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SDAMAGE;
struct SMISSILESTATS;
struct SSKILLSTATS;

using PFNMISSILEDO = int32_t (*)(SGAMEDATA* ptGame, HUNIT hMissile);
using PFNMISSILEHIT = int32_t (*)(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit);
using PFNMISSILEDMG = void (*)(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage);

constexpr int32_t MISSILE_DO_SLOTS = 53;
constexpr int32_t MISSILE_HIT_SLOTS = 71;
constexpr int32_t MISSILE_DMG_SLOTS = 31;

// Whether a slot of a table holds a handler (for tests and the data checks).
bool MissModeHasDoFunc(int32_t nSlot);
bool MissModeHasHitFunc(int32_t nSlot);
bool MissModeHasDmgFunc(int32_t nSlot);

// Bits of a hit handler's result.
constexpr int32_t MISSILEHIT_END = 0x1;
constexpr int32_t MISSILEHIT_DAMAGE = 0x2;
constexpr int32_t MISSILEHIT_STOP = 0x4;

// Immediate hits of a new missile (a hit made from inside a handler) nest at
// most this deep; deeper ones are skipped.
constexpr int32_t MISSILE_MAX_HIT_NESTING = 16;
// MissModeHit for a missile just made by a handler; nothing (MISSILE_DONE)
// beyond the nesting bound.
int32_t MissModeHitNested(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, BOOL bEnd);

// The row of a missile unit; null for anything else.
const SMISSILESTATS* MissModeGetRow(HUNIT hMissile);
// The skills row of the missile's skill; null when it is not a valid row.
const SSKILLSTATS* MissModeGetSkillRow(HUNIT hMissile);
// A formula of the missile's skill for its owner; 0 without a skills row.
int32_t MissModeSkillCalc(HUNIT hMissile, HUNIT hOwner, int32_t nFormula);
// The skill's Param a + (level - 1) x Param b; 0 at level 0 or without a
// valid skill.
int32_t MissModeSkillByLevel(HUNIT hMissile, int32_t nA, int32_t nB);
// The hit handlers that put states on units or make monsters flee.
int32_t MissModeSrvHit16(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit);
int32_t MissModeSrvHit17(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit);
int32_t MissModeSrvHit18(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit);
int32_t MissModeSrvHit19(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit);
int32_t MissModeSrvHit21(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit);
int32_t MissModeSrvHit28(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit);
// A unit kept in a missile's words as type and id: found again every time;
// null for a type outside the unit types or a unit that is gone.
HUNIT MissModeFindUnit(SGAMEDATA* ptGame, int32_t eType, uint32_t dwUnitId);

// The 64 points of the radius-30 circle.
struct SMISSILEPOINT
{
    int32_t nX;
    int32_t nY;
};
constexpr int32_t MISSILE_CIRCLE_POINTS = 64;
extern const std::array<SMISSILEPOINT, MISSILE_CIRCLE_POINTS> gcMissileCircle;

// A request of the missile's owner, skill and level for a missile of the
// class, starting at the missile's position with it as source.
SMISSILEPARAM MissModeRequestFrom(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nMissile, uint32_t dwFlags);

// Spawn patterns shared by the do and hit handlers (the public ones are in
// MissileServices.h).
HUNIT MissModeCreateNearby(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nRadius, int32_t nPeriod,
                           int32_t nMissile, uint32_t dwMask);
void MissModeCreateBurst(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nMissile, int32_t nRange, int32_t nStep);
BOOL MissModeCreateRing(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hCenter, int32_t nMissile, int32_t nSkill,
                        int32_t nSkillLevel, int32_t nStep);
// Sends the missile's sub-missile toward each unit found around it, at most
// nLimit of them (no limit at 0 or below when bUnlimited).
void MissModeAimAtUnitsInRadius(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner, int32_t nRadius,
                                uint32_t dwFilter, int32_t nLimit, int32_t nSubMissile, bool bUnlimited);
// Creation callback of fans: the path spreads from its target.
void MissModeInitSpreadPath(HUNIT hMissile, void* pInitArg);
// A missile of the spawning missile's owner, skill and level from its
// position toward a point (flags 0x2 for an offset, 0x20 for a point).
HUNIT MissModeCreateToward(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner, int32_t nMissile,
                           uint32_t dwFlags, int32_t nX, int32_t nY);

// The handler of a table slot; null for slot 0, an empty slot or an index
// outside the table.
template <typename T, size_t N> T MissModeTableSlot(const std::array<T, N>& tTable, int32_t nSlot)
{
    return nSlot > 0 && static_cast<size_t>(nSlot) < N ? tTable[static_cast<size_t>(nSlot)] : nullptr;
}
