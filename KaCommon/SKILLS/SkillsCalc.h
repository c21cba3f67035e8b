#pragma once
// The numbers of a skill at a level: to-hit, mana cost, damage and elemental
// damage with their level bands, durations, parameter curves, item-type
// bonuses and the damage of boots; the skill formulas with their calc codes,
// and the stat lists of passive skills' states.
#include <cstdint>

#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsBands.h"

// Calc codes 0 to this are known; higher codes (after the modulo 256) give 0.
constexpr int32_t SKILLS_MAX_CALC_CODE = 72;

// ---------------------------------------------------------------------------
// Skill damage, cost and parameter numbers
// ---------------------------------------------------------------------------

int32_t SkillsGetToHit(HUNIT hUnit, int32_t nSkillId, int32_t nLevel);
// (lvlmana x (level - 1) + mana) << manashift, in 1/256 points.
int32_t SkillsGetManaCostFixed(int32_t nSkillId, int32_t nLevel);
// The fixed cost >> 8, 0 when negative; a skill outside the table fails "ptSkill".
int32_t SkillsGetManaCost(int32_t nSkillId, int32_t nLevel);
// Damage in 1/256 points, with the weapon's share when bWithWeapon; 1 and 2
// for a skill outside the table.
int32_t SkillsGetMinDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithWeapon);
int32_t SkillsGetMaxDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithWeapon);
int32_t SkillsGetElemMinDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithMastery);
int32_t SkillsGetElemMaxDamage(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bWithMastery);
// Frames.
int32_t SkillsGetElemLength(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, int32_t nIgnored);
// The element's mastery percent of the value; 0 for an element without one.
int32_t SkillsGetElemMastery(HUNIT hUnit, int32_t nEType, int32_t nValue);
// The diminishing curve over the skill's parameter pairs; 0 for a skill
// outside the table or a level below 1.
int32_t SkillsCalcParam12(int32_t nLevel, int32_t nSkillId);
int32_t SkillsCalcParam34(int32_t nLevel, int32_t nSkillId);
int32_t SkillsCalcParam56(int32_t nLevel, int32_t nSkillId);
int32_t SkillsCalcLevelRatio(int32_t nLevel);
// The skill's passive formula for item-type bonus stat kind 0 to 2.
int32_t SkillsGetItemTypeBonusCalc(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, int32_t nKind);
// Adds the damage of the boots worn (with stat 137 and the bonuses that go
// with kicking) to the three values.
void SkillsGetArmorItemDamage(HUNIT hUnit, int32_t* pnMin, int32_t* pnMax, int32_t* pnPercent);
// ((level - 1) x lvlmana + mana) x halves / 2, shifted left by manashift
// (at most 31) in 32 bits: the mana cost (halves 2) and its 12.5-fold.
int32_t sSkillsManaCost(const SSKILLSTATS* ptRow, int32_t nLevel, int32_t nHalves);

// ---------------------------------------------------------------------------
// Calc codes, formulas and passive states
// ---------------------------------------------------------------------------

int32_t SkillsGetCalcValue(HUNIT hUnit, int32_t nCode, int32_t nSkillId, int32_t nLevel);
// The skills-code formula at the position for (unit, skill, level); 0
// without code or for a position at or past its end.
int32_t SkillsEvalCalc(HUNIT hUnit, int32_t nPosition, int32_t nSkillId, int32_t nLevel);
// The same over the skill description code.
int32_t SkillsEvalDescCalc(HUNIT hUnit, int32_t nPosition, int32_t nSkillId, int32_t nLevel);
int32_t SkillsGetPassiveState(int32_t nSkillId);
// Updates every passive state of the unit; answers the length of the
// passive skill list.
int32_t SkillsUpdateAllPassiveStates(HUNIT hUnit);
