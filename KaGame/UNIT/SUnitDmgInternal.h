#pragma once
// What the damage files share: stat and state numbers, the unit tests they
// all ask and the draws from a unit's seed.
#include <cstdint>

#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace sunitdmg
{

// Stats read or written by the damage code.
constexpr int32_t DMGSTAT_STRENGTH = 0;
constexpr int32_t DMGSTAT_DEXTERITY = 2;
constexpr int32_t DMGSTAT_LIFE = 6;
constexpr int32_t DMGSTAT_MANA = 8;
constexpr int32_t DMGSTAT_STAMINA = 10;
constexpr int32_t DMGSTAT_LEVEL = 12;
constexpr int32_t DMGSTAT_EXPERIENCE = 13;
constexpr int32_t DMGSTAT_MAX_DAMAGE_PERCENT = 17;
constexpr int32_t DMGSTAT_MIN_DAMAGE_PERCENT = 18;
constexpr int32_t DMGSTAT_ATTACK_RATING = 19;
constexpr int32_t DMGSTAT_MIN_DAMAGE = 21;
constexpr int32_t DMGSTAT_MAX_DAMAGE = 22;
constexpr int32_t DMGSTAT_MIN_DAMAGE_TWOHANDED = 23;
constexpr int32_t DMGSTAT_MAX_DAMAGE_TWOHANDED = 24;
constexpr int32_t DMGSTAT_DAMAGE_PERCENT = 25;
constexpr int32_t DMGSTAT_LAST_EXPERIENCE = 29;
constexpr int32_t DMGSTAT_DEFENSE = 31;
constexpr int32_t DMGSTAT_DEFENSE_VS_RANGED = 32;
constexpr int32_t DMGSTAT_DEFENSE_VS_MELEE = 33;
constexpr int32_t DMGSTAT_DAMAGE_REDUCTION = 34;
constexpr int32_t DMGSTAT_MAGIC_REDUCTION = 35;
constexpr int32_t DMGSTAT_POISON_LENGTH = 59;
constexpr int32_t DMGSTAT_COLD_LENGTH = 56;
constexpr int32_t DMGSTAT_STUN_LENGTH = 66;
constexpr int32_t DMGSTAT_CHILL_VELOCITY = 67;
constexpr int32_t DMGSTAT_CHILL_ATTACK_RATE = 68;
constexpr int32_t DMGSTAT_CHILL_ANIM_RATE = 69;
constexpr int32_t DMGSTAT_LIFE_REGEN = 74;
constexpr int32_t DMGSTAT_EXPERIENCE_BONUS = 85;
constexpr int32_t DMGSTAT_LAST_BLOCK_FRAME = 95;
constexpr int32_t DMGSTAT_POISON_LENGTH_OVERRIDE = 101;
constexpr int32_t DMGSTAT_FASTER_BLOCK = 102;
constexpr int32_t DMGSTAT_PIERCE_UNDEAD = 103;
constexpr int32_t DMGSTAT_PIERCE_DEMON = 104;
constexpr int32_t DMGSTAT_PIERCE_OTHER = 106;
constexpr int32_t DMGSTAT_FLAT_DAMAGE = 111;
constexpr int32_t DMGSTAT_IGNORE_DEFENSE = 115;
constexpr int32_t DMGSTAT_DEFENSE_IGNORED_PERCENT = 116;
constexpr int32_t DMGSTAT_HIT_BLINDS = 117;
constexpr int32_t DMGSTAT_HALF_FREEZE = 118;
constexpr int32_t DMGSTAT_ATTACK_RATING_PERCENT = 119;
constexpr int32_t DMGSTAT_TARGET_DEFENSE_CHANGE = 120;
constexpr int32_t DMGSTAT_DEMON_DAMAGE_PERCENT = 121;
constexpr int32_t DMGSTAT_UNDEAD_DAMAGE_PERCENT = 122;
constexpr int32_t DMGSTAT_DEMON_ATTACK_RATING = 123;
constexpr int32_t DMGSTAT_UNDEAD_ATTACK_RATING = 124;
constexpr int32_t DMGSTAT_DEADLY_STRIKE = 141;
constexpr int32_t DMGSTAT_CANNOT_BE_FROZEN = 153;
constexpr int32_t DMGSTAT_MONTYPE_ATTACK_RATING = 179;
constexpr int32_t DMGSTAT_MONTYPE_DAMAGE_PERCENT = 180;
constexpr int32_t DMGSTAT_BURNING_LENGTH = 315;
constexpr int32_t DMGSTAT_BURNING_MIN = 316;
constexpr int32_t DMGSTAT_BURNING_MAX = 317;
constexpr int32_t DMGSTAT_POISON_LENGTH_DIVISOR = 326;
constexpr int32_t DMGSTAT_POISON_PERCENT = 332;
constexpr int32_t DMGSTAT_CRITICAL_CHANCE = 337;
constexpr int32_t DMGSTAT_DODGE = 338;
constexpr int32_t DMGSTAT_AVOID = 339;
constexpr int32_t DMGSTAT_EVADE = 340;
constexpr int32_t DMGSTAT_WEAPON_BLOCK = 348;
constexpr int32_t DMGSTAT_COUNTER_SKILL = 350;
constexpr int32_t DMGSTAT_LIFE_SHOWN = 352;

// Overlays shown on an attacker that steals life or mana.
constexpr int32_t DMG_OVERLAY_LIFE_STOLEN = 151;
constexpr int32_t DMG_OVERLAY_MANA_STOLEN = 152;

// Unit events fired by the damage code.
constexpr int32_t UNITEVT_HIT = 1;
constexpr int32_t UNITEVT_ATTACKED = 2;
constexpr int32_t UNITEVT_STRUCK = 3;
constexpr int32_t UNITEVT_HITTING = 5;
constexpr int32_t UNITEVT_ATTACKING = 6;
constexpr int32_t UNITEVT_LANDING = 7;
constexpr int32_t UNITEVT_KILL = 9;
constexpr int32_t UNITEVT_KILLED = 10;
constexpr int32_t UNITEVT_RESISTING = 11;
constexpr int32_t UNITEVT_LEVELUP = 12;

// Event-wheel kinds.
constexpr int32_t WHEEL_AI = 2;
constexpr int32_t WHEEL_REGEN = 3;

// The first flag word's bits the damage code reads or writes.
constexpr uint32_t UNITFLAG_REACTED = 0x8000;
constexpr uint32_t UNITFLAG_NOKILLEXP = 0x4000000;
constexpr uint32_t UNITFLAG_SUMMONED = 0x80000000;

// Player modes.
constexpr int32_t PLRMODE_GETHIT = 4;
constexpr int32_t PLRMODE_WALK = 2;
constexpr int32_t PLRMODE_RUN = 3;
constexpr int32_t PLRMODE_BLOCK = 9;
constexpr int32_t PLRMODE_SKILL = 13;
constexpr int32_t PLRMODE_KNOCKBACK = 19;

// Monster modes.
constexpr int32_t MONMODE_DT = 0;
constexpr int32_t MONMODE_WL = 2;
constexpr int32_t MONMODE_GH = 3;
constexpr int32_t MONMODE_BL = 6;
constexpr int32_t MONMODE_DD = 12;
constexpr int32_t MONMODE_KB = 13;
constexpr int32_t MONMODE_RN = 15;
constexpr int32_t MONSTER_LAST_MODE_REACTED = 19;

// Unit kinds.
inline bool IsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}
inline bool IsMonster(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER;
}
// A monster of a special class (the hirelings and their kin).
inline bool IsSpecial(HUNIT hUnit)
{
    return IsMonster(hUnit) && MonsterGetSpecialClass(hUnit) != 0;
}
inline bool IsPlainMonster(HUNIT hUnit)
{
    return IsMonster(hUnit) && MonsterGetSpecialClass(hUnit) == 0;
}

inline int32_t Stat(HUNIT hUnit, int32_t nStat)
{
    return StatsGetUnitStat(hUnit, nStat, 0);
}

// A draw of 100: one step of the seed, the new low word modulo 100.
inline int32_t Draw100(HUNIT hUnit)
{
    return static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % 100u);
}

// The current frame of the unit's game (0 without one).
int32_t GameFrame(SGAMEDATA* ptGame);

} // namespace sunitdmg
