#pragma once
// The handlers of the start chart (slot n: sSrvStFunc with n in two digits), by the source file that holds
// them.
//
// Each group's comment line names the source file that defines its
// handlers. Slot 18 holds the player code's PlayerModeReturnTrue and slot 64
// shares sSrvStFunc25.
#include <cstdint>

#include "KaGame/SKILLS/SkillsInternal.h"

// Skills: generic attack handlers
int32_t sSrvStFunc01(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc02(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc03(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc04(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc05(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc06(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc65(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillMag: elemental spells
int32_t sSrvStFunc11(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc12(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc13(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc14(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillRan: bow, spear and javelin skills
int32_t sSrvStFunc07(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc08(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc09(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc10(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc22(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc23(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc37(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillShd: melee strikes, kicks and release effects
int32_t sSrvStFunc24(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc27(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillWar: strikes, corpse skills, taunt and two summons
int32_t sSrvStFunc32(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc33(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc34(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc39(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillShd: channelled missiles, summons, self states and control of monsters
int32_t sSrvStFunc26(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc28(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillWar: spinning run, leap attack and charge
int32_t sSrvStFunc38(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc40(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc41(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillTem: strikes, charge, missiles and conversion
int32_t sSrvStFunc29(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc31(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc35(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc36(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillShaman: shape-change, summoning and stacking skills
int32_t sSrvStFunc56(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc57(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc58(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc59(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc60(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillMonst: monster blows, movement, summons and healing
int32_t sSrvStFunc25(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc42(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc43(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc44(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc45(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc47(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc48(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc49(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc50(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc51(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc52(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc54(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc55(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillWlk: corpse and summon handlers
int32_t sSrvStFunc15(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc16(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc17(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc19(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc20(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc21(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillShaman: mounts, class changes and death spawns
int32_t sSrvStFunc61(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc62(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc63(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillMonst: monster missiles
int32_t sSrvStFunc46(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvStFunc53(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
