#pragma once
// What the damage files share: stat and state numbers, the unit tests they
// all ask and the draws from a unit's seed.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace sunitdmg
{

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
