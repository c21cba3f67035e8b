#pragma once
// What the missile code offers the rest of the server: the missile class
// handler of the event wheel, missile units and what a client is told about
// a missile.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SDAMAGE;

// Bits of SMISSILEPARAM::dwFlags; other bits are ignored.
constexpr uint32_t MISSILEPARAM_STARTPOS = 0x00001;      // start at (nX, nY), not at hSource
constexpr uint32_t MISSILEPARAM_TARGETOFFSET = 0x00002;  // target = start + (nTargetX, nTargetY)
constexpr uint32_t MISSILEPARAM_VELOCITY = 0x00004;      // nVelocity (x 256) instead of the row's
constexpr uint32_t MISSILEPARAM_LOOPS = 0x00008;         // the range grows by nLoops sub-loops
constexpr uint32_t MISSILEPARAM_RAWVELOCITY = 0x00010;   // nVelocity is in path units already
constexpr uint32_t MISSILEPARAM_TARGETPOS = 0x00020;     // target = (nTargetX, nTargetY)
constexpr uint32_t MISSILEPARAM_STARTFRAME = 0x00200;    // starts at animation frame nFrame
constexpr uint32_t MISSILEPARAM_RANGETOTARGET = 0x00400; // the range left is the time to the target
constexpr uint32_t MISSILEPARAM_ACTIVATE = 0x00800;      // nActivateFrame replaces the row's delay
constexpr uint32_t MISSILEPARAM_ATTACKRATING = 0x01000;  // the missile's attack rating is nAttackRating
constexpr uint32_t MISSILEPARAM_RANGE = 0x08000;         // the range is nRange
constexpr uint32_t MISSILEPARAM_DATAFLAG = 0x10000;      // its hits carry hit flag 0x80

// Called on a new missile before its skill is stored.
using PFNMISSILEINIT = void (*)(HUNIT hMissile, void* pInitArg);

// One missile creation request. The caller clears it, fills what it needs
// and keeps it; MissileCreate only reads it.
struct SMISSILEPARAM
{
    uint32_t dwFlags;
    HUNIT hOwner;  // a player or a monster
    HUNIT hSource; // where it starts without MISSILEPARAM_STARTPOS
    HUNIT hTarget; // null: a target point
    int32_t nMissile;
    int32_t nX;
    int32_t nY;
    int32_t nTargetX;
    int32_t nTargetY;
    int32_t nVelocity;
    int32_t nSkill;
    int32_t nSkillLevel;
    int32_t nLoops;
    int32_t nFrame;
    int32_t nActivateFrame;
    int32_t nAttackRating;
    int32_t nRange;
    PFNMISSILEINIT pfnInit;
    void* pInitArg;
};

// Results of the do handlers, MissileStep and MissModeHit.
constexpr int32_t MISSILE_FLIES = 1;
constexpr int32_t MISSILE_DONE = 2;

// A new missile for the request, or null (nothing created) when the owner,
// row, start, room or target distance does not allow it.
HUNIT MissileCreate(SGAMEDATA* ptGame, const SMISSILEPARAM* ptParam);
// A target coordinate kept on the map: the path holds its target in 16 bits
// (a point past the edge at 0 would wrap to the far end) and a coordinate of
// 0 gives no path. A missile aimed past the edge flies on past its target
// until something stops it, so only its heading changes.
int32_t MissileKeepOnMap(int32_t nCoordinate);
// One frame of flight: moves, counts the range down and tests for contact.
int32_t MissileStep(SGAMEDATA* ptGame, HUNIT hMissile);
// A contact with hHit (bEnd 0) or the end of flight (hHit null, bEnd 1).
int32_t MissModeHit(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, BOOL bEnd);

// The missile class handler of the event wheel (the third argument is not
// read).
void MissModeDoFrame(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nUnused);

// Missile units: made, freed with their data and events, and all freed with
// a game.
void MissileInitUnit(SGAMEDATA* ptGame, HUNIT hMissile, uint32_t dwUnitId);
void MissileFreeUnit(SGAMEDATA* ptGame, HUNIT hMissile);
void MissileFreeAll(SGAMEDATA* ptGame);

// Describes a missile to a client (0x73); bWithTarget is the path's velocity.
void MissileSendToClient(SCLIENT* ptClient, SGAMEDATA* ptGame, HUNIT hMissile, int32_t bWithTarget);

// Applies a missile's (or an area's) damage record to the unit hit.
void MissModeApplyDamage(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage);

// The missile handler tables: do (run every frame), hit and damage, chosen
// by the missile row's pSrvDoFunc, pSrvHitFunc and pSrvDmgFunc columns. An
// index outside a table or an empty slot means no handler:
// MISSILE_NO_HANDLER for the do and hit calls, FALSE for the damage call.
constexpr int32_t MISSILE_NO_HANDLER = -1;
int32_t MissModeCallDoFunc(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nSlot);
int32_t MissModeCallHitFunc(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, int32_t nSlot);
BOOL MissModeCallDmgFunc(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage, int32_t nSlot);

struct SSTATLIST;

// The remove callback of a timed state list: the list's state ends on the
// unit with it.
void MissModeClearStateCallback(HUNIT hUnit, int32_t nState, SSTATLIST* ptStatList);

// Spawn patterns that skills use too. MissileCreateAimed: FALSE for an
// invalid row or without owner or aim unit; otherwise missiles toward the
// square ring around hAim (every nStep1-th point, then from point 1 every
// nStep2-th with the second velocity when nStep2 is not 0).
BOOL MissileCreateAimed(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hAim, int32_t nMissile, int32_t nSkill,
                        int32_t nSkillLevel, int32_t nStep2, int32_t nStep1, int32_t nLoops);
// A missile on every subtile within the radius that the missile sees.
void MissileCreateInRadius(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nRadius, int32_t nMissile,
                           int32_t nRange);
// A standing missile where the missile stands, when it moved last step.
void MissileCreateTrail(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nMissile, int32_t nRange,
                        int32_t nLoopSwitch);

struct SMONSTERSTATS2;
// The monstats2 row of an index (a monstats row's MonStatsEx); null when it
// is negative or beyond the table.
const SMONSTERSTATS2* MonsterGetStats2RowByIndex(int32_t nIndex);
