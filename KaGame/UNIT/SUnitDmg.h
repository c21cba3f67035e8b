#pragma once
// Damage of the server units: the record that carries one hit, the rolls of
// an attacker's damage and of whether an attack connects, the target's
// reductions, resistances and absorption, hits on every enemy around a
// point, the resolution of a hit against its target with the target's
// reaction and death, the hits that melee attacks queue until their attack
// frame, and the experience a kill is worth.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

// Attack bits of a hit (dwAttackFlags); other bits belong to the callers.
constexpr uint32_t DAMAGEFLAG_NOWEAPONROLL = 0x0001;    // no weapon damage and no critical strike
constexpr uint32_t DAMAGEFLAG_ROLLED = 0x0002;          // rolled already: a queued hit is not rolled again
constexpr uint32_t DAMAGEFLAG_NOLIFEDRAIN = 0x0004;     // no life drain is added
constexpr uint32_t DAMAGEFLAG_NOMANADRAIN = 0x0008;     // no mana drain is added
constexpr uint32_t DAMAGEFLAG_NOSTAMINADRAIN = 0x0010;  // no stamina drain is rolled
constexpr uint32_t DAMAGEFLAG_ATTACK = 0x0020;          // rolled from the attacker's stats
constexpr uint32_t DAMAGEFLAG_NOATTACKEREVENT = 0x0080; // the attacker's attack event is not fired
constexpr uint32_t DAMAGEFLAG_PIERCEUNDEAD = 0x0100;    // undead targets' positive resistances ignored
constexpr uint32_t DAMAGEFLAG_PIERCEDEMON = 0x0200;     // demon targets' positive resistances ignored
constexpr uint32_t DAMAGEFLAG_PIERCEOTHER = 0x0400;     // other targets' positive resistances ignored
constexpr uint32_t DAMAGEFLAG_ANYTARGET = 0x1000;       // resolved even between friends
constexpr uint32_t DAMAGEFLAG_CRITICAL = 0x2000;        // the physical part was doubled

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

// Answers of SUnitDmgRollBlock and SUnitDmgRollAvoid.
constexpr int32_t DMGAVOID_NONE = 0;
constexpr int32_t DMGAVOID_BLOCK = 0x1;
constexpr int32_t DMGAVOID_AVOID = 0x2;
constexpr int32_t DMGAVOID_DODGE = 0x4;
constexpr int32_t DMGAVOID_EVADE = 0x8;
constexpr int32_t DMGAVOID_WEAPONBLOCK = 0x10;

// dwHitClass: bits 0-3 the hit class, bits 4-7 the element class.
constexpr uint32_t HITCLASS_MASK = 0x0F;
constexpr uint32_t HITCLASS_ELEMENT_MASK = 0xF0;
constexpr uint32_t HITCLASS_DEFAULT = 13;
constexpr uint32_t HITCLASS_CRITICAL = 0x10;
constexpr uint32_t HITCLASS_FIRE = 0x20;
constexpr uint32_t HITCLASS_COLD = 0x30;
constexpr uint32_t HITCLASS_LIGHTNING = 0x40;
constexpr uint32_t HITCLASS_POISON = 0x50;

// Elements into which bConvertType turns part of the physical damage.
constexpr uint8_t DMGCONVERT_FIRE = 1;
constexpr uint8_t DMGCONVERT_LIGHTNING = 2;
constexpr uint8_t DMGCONVERT_MAGIC = 3;
constexpr uint8_t DMGCONVERT_COLD = 4;
constexpr uint8_t DMGCONVERT_POISON = 5;
constexpr uint8_t DMGCONVERT_RANDOM = 10; // one of 1..5 drawn from the attacker's seed
constexpr uint8_t DMGCONVERT_BURNING = 11;
constexpr uint8_t DMGCONVERT_FREEZE = 12;

// One hit. The caller owns it and clears it before filling it. Damage parts
// count in 1/256 points, lengths in frames.
struct SDAMAGE
{
    uint32_t dwAttackFlags; // DAMAGEFLAG_*
    uint16_t wResultFlags;  // HITFLAG_*
    int32_t nPhysical;
    int32_t nDamagePercent; // added to the physical part by the weapon roll
    int32_t nFire;
    int32_t nBurning; // per frame
    int32_t nBurnLength;
    int32_t nLightning;
    int32_t nMagic;
    int32_t nCold;
    int32_t nPoison; // per frame
    int32_t nPoisonLength;
    int32_t nColdLength;
    int32_t nFreezeLength;
    int32_t nLifeDrain; // a monster's amount; a player's or hireling's percent of the physical part
    int32_t nManaDrain;
    int32_t nStaminaDrain;
    int32_t nStunLength;
    int32_t nAbsorbed;       // absorbed by the target, given back to it as life
    int32_t nTotal;          // taken from the target's life
    int32_t nReductionScale; // 1/1024 of the target's flat reductions; 0 or less unscaled
    uint32_t dwHitClass;     // bits 0-3 hit class, bits 4-7 element class
    uint8_t bHitClassFixed;  // the hit class is final
    uint8_t bConvertType;    // DMGCONVERT_*, 0 none
    int32_t nConvertPercent;
    int32_t nHitOverlay; // overlay shown when a queued hit lands, 0 none
};

// One hit a melee attack queued until its attack frame, from the game's pool,
// on the attacker's list (newest first). Units are named by type and id so
// that the record stays sound when either unit goes.
struct SPENDINGHIT
{
    SGAMEDATA* ptGame;
    int32_t eAttackerType;
    uint32_t dwAttackerId;
    int32_t eTargetType;
    uint32_t dwTargetId;
    SDAMAGE tDamage;
    SPENDINGHIT* ptNext;
};

// The record of a party's share of a kill.
constexpr int MAX_PLAYERS_PER_GAME = 8;
struct SPARTYEXP
{
    HUNIT hVictim;
    HUNIT hMembers[MAX_PLAYERS_PER_GAME];
    int32_t nLevels[MAX_PLAYERS_PER_GAME];
    int32_t nMembers;
    int32_t nLevelSum;
};

// ---------------------------------------------------------------------------
// Percentages and scales without 32-bit overflow
// ---------------------------------------------------------------------------

// v x p / 100, truncated toward zero; (v / 100) x p for v above 1 048 576,
// v x (p / 100) for p above 65 536, else the 64-bit product. Results beyond
// 32 bits saturate.
int32_t SUnitDmgPercent(int32_t nValue, int32_t nPercent);
// The same rule with 1024, 256 and 128 in place of 100.
int32_t SUnitDmgScale1024(int32_t nValue, int32_t nScale);
int32_t SUnitDmgScale256(int32_t nValue, int32_t nScale);
int32_t SUnitDmgScale128(int32_t nValue, int32_t nScale);

// ---------------------------------------------------------------------------
// Damage rolls
// ---------------------------------------------------------------------------

// nBase plus a value between the bounds raised by their percentages; never
// below 0.
int32_t SUnitDmgRollRange(HUNIT hUnit, int32_t nMin, int32_t nMax, int32_t nMinPercent, int32_t nMaxPercent,
                          int32_t nBase);
// The physical damage of a weapon attack (1/256 points); bFromStats takes the
// bounds from the unit's weapon or bare hands, else nMin and nMax. bScale is
// in 1/128.
int32_t SUnitDmgRollWeaponDamage(HUNIT hUnit, BOOL bFromStats, HUNIT hWeapon, int32_t nMin, int32_t nMax,
                                 int32_t nPercent, int32_t nBase, int32_t bScale);
// Rolls everything the attacker's stats add to the record; bScale in 1/128
// (0 is 128). nWeaponSwitch goes to the player's weapon switch.
void SUnitDmgRollAttackDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage,
                              int32_t nWeaponSwitch, int32_t bScale);
// A skill's physical and then elemental damage.
void SUnitDmgRollSkillDamage(HUNIT hUnit, int32_t nSkill, int32_t nSkillLevel, SDAMAGE* ptDamage);
// A skill's damage bounds rolled as a weapon, then its elemental damage; an
// invalid skill leaves the record as it is.
void SUnitDmgRollSkillWeaponDamage(HUNIT hUnit, int32_t nSkill, int32_t nSkillLevel, SDAMAGE* ptDamage);
// Multipliers, flat reductions, resistances and absorption; fills nTotal.
void SUnitDmgApplyResistances(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage);
// Rolls the hit chance; TRUE when the attack connects.
BOOL SUnitDmgGetHitChance(HUNIT hAttacker, HUNIT hTarget, int32_t nBonus, BOOL bRanged);
// The HITFLAG_* outcome of a melee attack.
uint16_t SUnitDmgRollHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nBonus,
                         int32_t nExtraRange);
// DMGAVOID_*: shield block, else what SUnitDmgRollAvoid answers.
int32_t SUnitDmgRollBlock(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, BOOL bRanged, BOOL bCanBlock);
// DMGAVOID_* without the shield block.
int32_t SUnitDmgRollAvoid(HUNIT hAttacker, HUNIT hTarget, BOOL bRanged);
// Replaces *pnA and then *pnB by a draw below each (0 when not positive) from
// the unit's seed; TRUE when *pnA >= *pnB.
BOOL SUnitDmgRollContest(HUNIT hUnit, int* pnA, int* pnB);

// Decides for a unit of an area hit whether the copy of the record is applied.
using PFNDMGAREA = BOOL (*)(SGAMEDATA* ptGame, HUNIT hSource, HUNIT hUnit);
// Applies a copy of the record to every enemy of the source's owner around a
// point (find flags 0: players and monsters out of town); TRUE when any was hit.
BOOL SUnitDmgIterateArea(SGAMEDATA* ptGame, HUNIT hSource, int32_t nX, int32_t nY, int32_t nRadius,
                         SDAMAGE* ptDamage, BOOL bHitOwner, BOOL bHitOwnersOwner, PFNDMGAREA pfnCallBack,
                         uint32_t nFindFlags);
// Adds a hit's defence change to the monster target's defence, never below 0.
void SUnitDmgChangeDefense(HUNIT hTarget, int32_t nChange);
// The sum of the unit's entries of an array stat whose parameter is a
// monster type that the monster target belongs to (0 for other targets).
int32_t SUnitDmgMonTypeBonus(HUNIT hUnit, HUNIT hTarget, int32_t nStat);
// ORs dwFlags into the hit class unless it carries an element class already
// (FALSE then).
BOOL SUnitDmgSetHitFlags(SDAMAGE* ptDamage, uint32_t dwFlags);

// ---------------------------------------------------------------------------
// Hit resolution, reactions, death and queued hits
// ---------------------------------------------------------------------------

// Rolls a melee hit and keeps it until the attack frame.
void SUnitDmgQueueHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage, int32_t bScale);
// The record of the attacker's newest queued hit on the target, or null.
SDAMAGE* SUnitDmgFindQueuedHit(HUNIT hAttacker, HUNIT hTarget);
// Lands the newest queued hit of the pair and frees the pair's hits.
void SUnitDmgApplyQueuedHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget);
// Frees every queued hit of the attacker on the target.
void SUnitDmgRemoveQueuedHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget);
// Frees the hits queued by the unit as attacker (a mode change ends them).
void SUnitDmgFreeQueuedHits(SGAMEDATA* ptGame, HUNIT hUnit);
// Resolves a record against its target: life, drains, stealing, stun and
// the timed states, with the hit and kill events.
void SUnitDmgResolveHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, BOOL bApplyResistances,
                        SDAMAGE* ptDamage);
// Plays the target's reaction to a resolved hit.
void SUnitDmgApplyDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage);
// The death of a player or monster, credited to the killer when there is one.
void SUnitDmgKillUnit(SGAMEDATA* ptGame, HUNIT hVictim, HUNIT hKiller, BOOL bPetDeath);

// ---------------------------------------------------------------------------
// Experience
// ---------------------------------------------------------------------------

// Hands out the experience of a kill: to the killer or a monster killer's
// owning player, the party members near the victim and the hireling.
void SUnitDmgAwardKillExperience(SGAMEDATA* ptGame, HUNIT hKiller, HUNIT hVictim);
// Gives an amount unscaled to a player, or to a player's hireling.
void SUnitDmgAwardExperience(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nAmount);
// Raises a player, or a player's hireling, to the level by the experience it
// lacks; nothing at that level or above.
void SUnitDmgAwardPetExperience(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nLevel);
// The amount a receiver of the level gets of a base amount for a victim of
// the level (level difference, ratio, bonus, hireling cap).
uint32_t SUnitDmgScaleExperience(SGAMEDATA* ptGame, HUNIT hReceiver, int32_t nReceiverLevel,
                                 int32_t nVictimLevel, uint32_t nAmount);
