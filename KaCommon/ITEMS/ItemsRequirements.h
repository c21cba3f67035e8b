#pragma once
// Item requirements: the strength, dexterity, level and class an item asks
// of the unit that uses it, the required level that its quality, affixes,
// unique or set row, socketed items and granted skills make up, the charm
// test, and the attack speed of a weapon.
//
// Null handles: the item must exist for the required level ("hItem"); the
// other readers answer 0 for a null unit or a unit that is not an item, and
// the using unit may be null wherever a comment says so.
#include <cstdint>

#include "KaCommon/UNITS/Units.h"

// The attack duration of a weapon whose animation is not known.
constexpr int32_t ITEMS_DEFAULT_ATTACK_SPEED = 45;
// At most this many entries of one stat are read for the granted skills.
constexpr int32_t ITEMS_MAX_SKILL_ENTRIES = 64;

// 1 when the unit meets every requirement of the identified item; the
// outputs (each may be null, set to 0 first) say which of strength,
// dexterity and level are met. With bExcludeSocketed the strength and
// dexterity that the item's socketed items give do not count.
BOOL ITEMSCheckRequirements(HUNIT hItem, HUNIT hUnit, BOOL bExcludeSocketed, BOOL* pbStrength,
                            BOOL* pbDexterity, BOOL* pbLevel);
// The level the item asks of the unit (which may be null). Asserts "hItem"
// and "UnitGetType(hItem) == UNIT_ITEM".
int32_t ITEMSGetRequiredLevel(HUNIT hItem, HUNIT hUnit);
// A charm on page 0 that is neither broken nor disabled and whose
// requirements the unit meets.
BOOL ITEMSIsActiveCharm(HUNIT hItem, HUNIT hUnit);
// The attack duration of the weapon for the unit in frames x 256.
int32_t ITEMSGetWeaponAttackSpeed(HUNIT hUnit, HUNIT hItem);
