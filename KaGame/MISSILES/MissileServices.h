#pragma once
// What the missile code offers the rest of the server: the missile class
// handler of the event wheel, missile units and what a client is told about
// a missile.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;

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

struct SDAMAGE;

// Applies a missile's (or an area's) damage record to the unit hit.
void MissModeApplyDamage(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage);

struct SSTATLIST;

// The remove callback of a timed state list: the list's state ends on the
// unit with it.
void MissModeClearStateCallback(HUNIT hUnit, int32_t nState, SSTATLIST* ptStatList);
