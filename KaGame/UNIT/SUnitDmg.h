#pragma once
// Damage of the server units: the record that carries one hit, and the hit
// resolution that plays a target's reaction, kills units and keeps the hits
// that land later.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

// Outcome bits of a hit (wResultFlags).
constexpr uint16_t HITFLAG_HIT = 0x0001;
constexpr uint16_t HITFLAG_KILL = 0x0002;
constexpr uint16_t HITFLAG_GETHIT = 0x0004;
constexpr uint16_t HITFLAG_KNOCKBACK = 0x0008;
constexpr uint16_t HITFLAG_BLOCK = 0x0010;
constexpr uint16_t HITFLAG_SILENT = 0x0020;
constexpr uint16_t HITFLAG_DODGE = 0x0080;
constexpr uint16_t HITFLAG_AVOID = 0x0100;
constexpr uint16_t HITFLAG_EVADE = 0x0200;
constexpr uint16_t HITFLAG_NOREACTION = 0x4000;
constexpr uint16_t HITFLAG_WEAPONBLOCK = 0x8000;

// One hit. The caller owns it and clears it before filling it. Damage parts
// count in 1/256 points, lengths in frames.
struct SDAMAGE
{
    uint32_t dwAttackFlags;
    uint16_t wResultFlags;
    int32_t nPhysical;
    int32_t nDamagePercent;
    int32_t nFire;
    int32_t nBurning;
    int32_t nBurnLength;
    int32_t nLightning;
    int32_t nMagic;
    int32_t nCold;
    int32_t nPoison;
    int32_t nPoisonLength;
    int32_t nColdLength;
    int32_t nFreezeLength;
    int32_t nLifeDrain;
    int32_t nManaDrain;
    int32_t nStaminaDrain;
    int32_t nStunLength;
    int32_t nAbsorbed;
    int32_t nTotal;
    int32_t nReductionScale;
    uint32_t dwHitClass; // bits 0-3 hit class, bits 4-7 element class
    uint8_t bHitClassFixed;
    uint8_t bConvertType;
    int32_t nConvertPercent;
    uint32_t nHitOverlay;
};

// Frees the hits queued by the unit as attacker (a mode change ends them).
void SUnitDmgFreeQueuedHits(SGAMEDATA* ptGame, HUNIT hUnit);
// Plays the target's reaction to a resolved hit.
void SUnitDmgApplyDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage);
// The death of a player or monster, credited to the killer when there is one.
void SUnitDmgKillUnit(SGAMEDATA* ptGame, HUNIT hVictim, HUNIT hKiller, BOOL bPetDeath);
