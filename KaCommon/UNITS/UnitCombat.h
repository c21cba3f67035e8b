#pragma once
// Combat and equipment queries of a unit: defense, attack rating and chance
// to block, the weapon a unit swings for its current skill (with a weapon in
// each hand), melee range and hit class, life percent, gold limits and the
// healer's cost, corpse and monster class tests, and the inventory layout row
// of a unit's pages.
#include <cstdint>

#include "KaCommon/UNITS/Units.h"

// Block chances stop here.
constexpr int32_t UNIT_MAX_BLOCK_CHANCE = 75;

int32_t UnitGetDefense(HUNIT hUnit);
// Players only (others fail the assertion).
int32_t UnitGetAttackRating(HUNIT hAttacker);
// Percent, at most UNIT_MAX_BLOCK_CHANCE; bUseLevel scales a player's chance
// by dexterity and level.
int32_t UnitGetBlockChance(HUNIT hUnit, BOOL bUseLevel);
// The usable weapon the unit swings for its skill in use; null without one.
HUNIT UnitGetSkillWeapon(HUNIT hUnit, BOOL bFlag);
// Switches the stat lists of a two-weapon unit's hand weapons so that the
// skill's weapon counts and the other does not.
void UnitActivateSkillWeapon(HUNIT hUnit, BOOL bFlag);
HUNIT UnitGetMonsterWeapon(HUNIT hUnit);
// Subtiles; asserts the unit.
int32_t UnitGetMeleeRange(HUNIT hUnit);
int32_t UnitGetHitClass(HUNIT hUnit);
// The weapon class number of the skill weapon, 0 without one.
int32_t UnitGetWeaponClass(HUNIT hUnit);
// The appearance component the item is drawn in.
int32_t UnitGetItemComponent(HUNIT hUnit, HUNIT hItem);
BOOL UnitCanWieldTwoWeapons(HUNIT hUnit);
int32_t UnitGetBeltType(HUNIT hItem);
int32_t UnitGetLifePercent(HUNIT hUnit);
int32_t UnitGetRestoreCost(HUNIT hUnit);
int32_t UnitGetInventoryGoldLimit(HUNIT hUnit);
int32_t UnitGetStashGoldLimit(HUNIT hUnit);
BOOL MonsterCanSwitchAi(int32_t nClass);
BOOL UnitIsSelectableCorpse(HUNIT hUnit);
BOOL UnitIsSoftMonster(HUNIT hUnit);
int32_t UnitGetOverlayHeight(HUNIT hUnit);
// The inventory table row of a page (low 8 bits) of the unit, -1 for none;
// asserts the unit.
int32_t UnitGetInventoryRecordIndex(HUNIT hUnit, int32_t nPage, BOOL bExpansion);
// Records the overlay id as stat 178 of the unit's overlay list (made when
// missing) and marks the unit changed; ids outside the overlay table are
// ignored. The value is not used.
void UnitSetStateStat(HUNIT hUnit, int32_t nOverlay, int32_t nIgnored);
