/*
 * Declares the 31 functions that the event chart, sgSkillEventFuncTable, can point at.
 * PTSKILLEVENTFUNC is another name for PFNUNITEVENT, so a handler looked up with
 * SkillsChartHandler fits the unit event list without a wrapper. The numbers run from 01 to 31
 * without a gap; the chart has 50 slots, so slot 0 and slots 32 to 49 have no handler and look up
 * as null. The last two arguments are plain 32-bit values, named as data and user data in the item
 * and elemental groups and as skill and level in the others.
 */
#pragma once
// The handlers of the event chart (slot n: sEventFunc with n in two digits), by the source file that holds
// them.
//
// Each group's comment line names the source file that defines its
// handlers.
#include <cstdint>

#include "KaGame/SKILLS/SkillsInternal.h"

// SkillItem: item stat events
int32_t sEventFunc06(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
// ptDamage points to a record that is not const, so a handler can change it in place, and whoever
// passed the record sees the change after the call.
int32_t sEventFunc07(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc08(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc09(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc10(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc11(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc12(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc13(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc14(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
// nEvent carries the event kind into the call, so a function registered for more than one kind can
// tell which one has happened.
int32_t sEventFunc15(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc16(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc17(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc18(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc19(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc20(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc21(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
// The slots between 21 and 28 are spread over three files: SkillWlk holds 22, 23, 26 and 27,
// SkillMag holds 24, and SkillShaman holds 25.
int32_t sEventFunc28(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc29(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc30(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);
int32_t sEventFunc31(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);

// SkillMag: elemental spells
int32_t sEventFunc24(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwData, uint32_t dwUserData);

// SkillTem: aura events
int32_t sEventFunc01(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
// Skill and level have the same type, so swapping them compiles without complaint; the code that
// registers the event must supply the skill first and the level second. They are unsigned here,
// while the do handlers take both as int32_t.
int32_t sEventFunc02(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc03(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);

// SkillShaman: shape-change skills
int32_t sEventFunc25(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);

// SkillWlk: curses
int32_t sEventFunc04(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc05(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
// The different names of the last two parameters do not change the function's type, which is why
// these handlers share one chart with the item events.
int32_t sEventFunc22(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc23(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc26(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
// Slot 27 ends the SkillWlk part, not the chart's used range: the item events go on to 31, so the
// next unused number is 32.
int32_t sEventFunc27(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
