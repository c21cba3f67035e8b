/*
 * Declares the 152 functions that the built-in do chart, sgSkillSrvDoFuncTable, can point at, so
 * that one table can name code spread over several source files. A caller passes the chart from
 * SkillsGetDoChart and a slot number to SkillsChartHandler, then calls the pointer it gets with
 * the game, the unit, the skill id and the level. The numbers run from 001 to 152 without a gap or
 * a repeat, though the groups mix their order. The chart has 191 slots, so slot 0 and slots 153 to
 * 190 have no handler and look up as null, which callers must test for.
 */
#pragma once
// The handlers of the do chart (slot n: sSrvDoFunc with n in three digits), by the source file that holds
// them.
//
// Each group's comment line names the source file that defines its
// handlers.
#include <cstdint>

#include "KaGame/SKILLS/SkillsInternal.h"

// Skills: generic attack handlers
int32_t sSrvDoFunc001(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The signature has to stay the same as PTSKILLDOFUNC, because the chart stores plain function
// pointers of that type. Change a parameter type or the return type of one handler and its chart
// entry no longer compiles. Parameter names play no part in the match.
int32_t sSrvDoFunc002(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// Nothing in the language ties the number in the name to the place in the chart: an entry put one
// place off still has the right type and compiles. The chart counts from 0, so sSrvDoFunc003
// belongs in the fourth element.
int32_t sSrvDoFunc003(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// Start handlers take the same parameters and return the same type, so the compiler would accept
// one in this chart. Their answers differ in meaning, though: 0 from a start handler refuses the
// skill, while a do handler's value is the result of the skill's action.
int32_t sSrvDoFunc004(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The slot number and nSkill are separate values. The lookup uses the slot, and the skill id
// arrives as an argument, so one handler can serve several skills and tell them apart by nSkill.
int32_t sSrvDoFunc005(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillItem: item skill events and casts
int32_t sSrvDoFunc113(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillMag: elemental spells
int32_t sSrvDoFunc017(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc018(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc019(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc020(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc021(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The skill id and the level come by value, so a handler can hand something back only through its
// int32_t result or through what it changes by way of ptGame and hUnit.
int32_t sSrvDoFunc022(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc023(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc024(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc025(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc026(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc027(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc028(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc029(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The unbroken run 017 to 029 ends here, and the group goes on with 144 and 151. Groups follow the
// source files, so a handler's position in this header tells nothing about its neighbours in the
// chart.
int32_t sSrvDoFunc144(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc151(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillRan: bow, spear and javelin skills
int32_t sSrvDoFunc006(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc007(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc008(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// 009 is left out of this run because the SkillWar group holds it; search by number before
// concluding that a slot is empty.
int32_t sSrvDoFunc010(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc011(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc012(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc013(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc014(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc015(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc016(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// Of the slots between 016 and 033, SkillMag holds 017 to 029 and SkillWlk holds 030 to 032.
int32_t sSrvDoFunc033(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc034(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc035(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillShd: melee strikes, kicks and release effects
int32_t sSrvDoFunc036(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc037(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc038(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc039(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc040(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc041(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc042(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc043(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// 044 and 045 are in the second SkillShd group further down. The two groups name the same source
// file and together cover 036 to 054 without a gap, plus 142 and 143.
int32_t sSrvDoFunc046(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc050(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc052(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc053(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc054(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc142(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc143(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillWar: strikes, corpse skills, taunt and two summons
int32_t sSrvDoFunc009(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc068(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc069(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// SkillsSetDoChart swaps the whole chart, not one slot. A test that wants to replace a single
// handler therefore has to start from a copy of the built-in chart, or the slots it leaves empty
// look up as null.
int32_t sSrvDoFunc070(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc071(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc072(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc074(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc075(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc114(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc115(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillTem: auras and returned damage
int32_t sSrvDoFunc065(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc066(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// SkillTem is also split in two: with the later group it holds 064 to 067, 073, 079 to 082, and
// 150.
int32_t sSrvDoFunc081(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc082(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillShd: channelled missiles, summons, self states and control of monsters
int32_t sSrvDoFunc044(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc045(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc047(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc048(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc049(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc051(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillWar: spinning run, leap attack and charge
int32_t sSrvDoFunc076(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// A chart entry takes the address of its handler, so a declaration whose definition is absent
// still compiles and fails only at link time. Moving a handler to another source file needs no
// change to the chart, only to the grouping here.
int32_t sSrvDoFunc077(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc078(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillTem: strikes, charge, missiles and conversion
int32_t sSrvDoFunc064(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc067(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// This slot lies between 072 and 074, which both belong to SkillWar.
int32_t sSrvDoFunc073(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc079(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc080(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The end of the used range shows how mixed the slots are: 149 and 152 belong to SkillMonst, 150
// is here, and 151 is in SkillMag.
int32_t sSrvDoFunc150(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillShaman: shape-change, summoning and stacking skills
int32_t sSrvDoFunc116(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc117(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc118(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc119(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc120(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc121(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc122(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc123(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc124(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc125(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc126(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc127(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// From here the numbers skip, because 128, 129, 131, 133, 135 and 140 are in the second
// SkillShaman group. Both groups together fill 116 to 141 and 145 to 147.
int32_t sSrvDoFunc130(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc132(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc134(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc136(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc137(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc138(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc139(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc141(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The jump from 141 to 145 passes over 142 and 143, which SkillShd holds, and 144, which SkillMag
// holds.
int32_t sSrvDoFunc145(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc146(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillMonst: monster blows, movement, summons and healing
int32_t sSrvDoFunc083(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc084(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// 085 is one of the missile handlers in the last group of this header. The two SkillMonst groups
// interleave and together cover 083 to 112 without a gap, plus 148, 149 and 152.
int32_t sSrvDoFunc086(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc087(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc089(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc090(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc091(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc094(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc096(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc097(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc098(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc100(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc103(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc104(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc107(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc108(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc109(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc111(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc112(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillWlk: corpse and summon handlers
int32_t sSrvDoFunc031(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc032(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The jump from 032 to 055 passes over slots of SkillRan and SkillShd. With the curses of the next
// group, SkillWlk holds 030 to 032 and 055 to 063.
int32_t sSrvDoFunc055(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc056(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc057(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc058(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc060(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc062(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc063(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillWlk: curses
int32_t sSrvDoFunc030(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The handlers are ordinary functions with external linkage, so each name exists once in the whole
// program. Defining the same number with the same parameters in a second source file breaks the
// link.
int32_t sSrvDoFunc059(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc061(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillShaman: mounts, class changes and death spawns
int32_t sSrvDoFunc128(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc129(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc131(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc133(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc135(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc140(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// SkillsChartHandler takes the slot as int64_t, so a bad number is not narrowed into a valid one
// on the way in: 147 reaches this handler, while -1 and 191 both lie outside the chart and give
// null.
int32_t sSrvDoFunc147(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// SkillMonst: monster missiles
int32_t sSrvDoFunc085(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc088(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc092(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc093(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc095(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc099(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc101(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc102(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc105(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc106(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc110(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc148(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
int32_t sSrvDoFunc149(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The highest number in use. A further handler could take 153 without a change to SKILL_DO_SLOTS,
// whose last valid index is 190. It needs a definition, a declaration here and an entry in the
// chart; without the entry the lookup still answers null.
int32_t sSrvDoFunc152(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
