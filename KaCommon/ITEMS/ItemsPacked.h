#pragma once
// Stat values that keep more than one number: skills with levels, charges
// and chances, skill tabs, and the by-time values that follow the day.
//
// Null handles: the packers take plain values; null outputs are skipped. The
// charged-skill functions answer 0 for a null unit or a unit that is not an
// item, and change nothing.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SSTATLIST;

// By-time value: period in bits 0-1, minimum + 256 in bits 2-11, maximum +
// 256 in bits 12-21.
constexpr int ITEM_BYTIME_VAL_BITS = 10;

// The value at a day angle (0..359): the maximum at the period's peak angle
// (period * 90), falling linearly to the minimum half a day away, with the
// distance rounded to the nearest 15 degrees. The outs (each may be null)
// receive the period, minimum and maximum.
int32_t ITEMSGetByTimeValue(int32_t nValue, int32_t nIgnored, int32_t nAngle, int32_t* pnPeriod,
                            int32_t* pnMin, int32_t* pnMax);

// ---------------------------------------------------------------------------
// Skill values
// ---------------------------------------------------------------------------
// Layouts (bit 0 the lowest): skill bits 0-8 and level bits 9-13; chance bits
// 14-20; an older charged skill keeps charges in bits 14-21 and the maximum in
// bits 22-29; a skill tab keeps class * 3 + tab in bits 0-4 and the level in
// bits 5-9. The packers add without masking: callers pass fields that fit.

constexpr int ITEMS_SKILL_BITS = 9;
constexpr int ITEMS_SKILL_LEVEL_BITS = 5;
constexpr int ITEMS_SKILL_CHANCE_BITS = 7;
constexpr int ITEMS_CHARGES_BITS = 8;
constexpr int ITEMS_SKILLTAB_BITS = 5;
constexpr int ITEMS_SKILLTABS_PER_CLASS = 3;

// Null outputs are skipped. Each answers the last field.
int32_t ITEMSUnpackSkillLevel(int32_t nPacked, int32_t* pnSkill, int32_t* pnLevel);
int32_t ITEMSUnpackSkillChance(int32_t nPacked, int32_t* pnSkill, int32_t* pnLevel, int32_t* pnChance);
int32_t ITEMSUnpackChargedSkill(int32_t nPacked, int32_t* pnSkill, int32_t* pnLevel, int32_t* pnCharges,
                                int32_t* pnMaxCharges);
// All three outputs must be given ("pePlayer && pnTab && pnLevel").
void ITEMSUnpackSkillTab(int32_t nPacked, int32_t* pePlayer, int32_t* pnTab, int32_t* pnLevel);

int32_t ITEMSPackSkillLevel(int32_t nSkill, int32_t nLevel);
int32_t ITEMSPackSkillChance(int32_t nSkill, int32_t nLevel, int32_t nChance);
int32_t ITEMSPackSkillTab(int32_t ePlayer, int32_t nTab, int32_t nLevel);

// ---------------------------------------------------------------------------
// Charged skills
// ---------------------------------------------------------------------------
// Stat STAT_CHARGED_SKILL on an item list: parameter (skill <<
// nStatParamBits) + (level AND dwStatParamMask), value maximum charges << 8
// plus the remaining charges in the low byte.

constexpr int32_t ITEMS_CHARGED_SKILL_MAX_LEVEL = 63;

// 1 when the item, or else one of its socketed items, has the charged skill
// in a list with flag 0x40; the outputs (each may be null, cleared first)
// receive the remaining charges and the list. 0 for a unit that is not an
// item, a skill outside the skills table, or a level outside 1..63.
BOOL ITEMSFindChargedSkill(HUNIT hItem, int32_t nSkill, int32_t nLevel, int32_t* pnCharges,
                           SSTATLIST** pptList);
// Sets the remaining charges of the first such stat (negative taken as 0,
// capped at the maximum) through the checked setter with the item as cause.
// 0 when there is none or its value holds no maximum or is 0x10000 or more.
BOOL ITEMSSetChargedSkillCharges(HUNIT hItem, int32_t nSkill, int32_t nLevel, int32_t nCharges);
