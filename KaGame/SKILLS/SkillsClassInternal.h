#pragma once
// Steps that the class skill handlers (bow and spear skills, martial arts
// and kicks, strikes and corpse skills) share: the row of a skill, the melee
// skill hit, the missile of the weapon class, the stored target of a
// multi-shot cast, local seeds and the most missiles or tries one cast may
// make.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SDAMAGE;
struct SSKILLSTATS;
struct SSKILLRADIUSCONTEXT;
struct SSEED;
struct SMONSEQSTATS;
struct SSKILL;
using HSKILL = SSKILL*;

// The most missiles, blows or point tries one cast makes: the size of the
// ring. Formulas asking for more are cut to it and their row is logged once.
constexpr int32_t SKILLS_CLASS_MAX_PER_CAST = 64;

// The skills row of a valid id, else null.
const SSKILLSTATS* SkillsClassRow(int32_t nSkill);
// The skill's formula for the unit at the level.
int32_t SkillsClassEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel);
// The weapon share of the row in 128ths (`SrcDam`, 0 counting as 128).
int32_t SkillsClassShare(const SSKILLSTATS* ptRow);
// A count from a formula cut to the most one cast may make; the row is
// logged the first time it asks for more.
int32_t SkillsClassCap(int32_t nCount, int32_t nSkill, const char* szWhat);
// Whether the class is a row of the missiles table.
bool SkillsIsMissileRow(int32_t nMissile);
// The missile of the unit's weapon class (`srvmissilea`, or `srvmissileb`
// for a weapon class other than 1); -1 when that is no missile row.
int32_t SkillsClassWeaponMissile(HUNIT hUnit, const SSKILLSTATS* ptRow);
// Whether the unit is a player or a monster (handlers may be handed
// missiles).
bool SkillsClassIsActor(HUNIT hUnit);
// The skill hit on the target: the hit roll with the skill's to-hit, and on
// a hit the damage percent, the conversion to the skill's element and, with
// bElemental, its elemental damage. The record is the caller's.
void SkillsClassRollHit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow,
                        int32_t nSkill, int32_t nLevel, int32_t nPercent, bool bElemental, SDAMAGE* ptDamage);
// The conversion of a landed hit: the percent `calc4`, the element `EType`.
void SkillsClassConvert(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel,
                        SDAMAGE* ptDamage);
// The target a multi-shot cast keeps in the skill record (type 1 with id -1
// for none), and the unit it names, found again by type and id.
void SkillsClassStoreTarget(HSKILL hSkill, HUNIT hTarget);
HUNIT SkillsClassStoredTarget(SGAMEDATA* ptGame, HSKILL hSkill);
// The skills row when the unit is a player or monster, else null.
const SSKILLSTATS* SkillsClassActorRow(HUNIT hUnit, int32_t nSkill);
// The skills row when the unit has a skill in use (given out), else null.
const SSKILLSTATS* SkillsClassCastRow(HUNIT hUnit, int32_t nSkill, HSKILL* phSkill);
// The path target with the count of units the filter takes around the
// unit; without one, the first such unit with that count.
HUNIT SkillsClassTargetAround(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius, uint32_t dwFilter,
                              int32_t* pnCount);
// The stored target while it is there (and, with bInReach, in attack
// range), else the first unit the filter takes around the unit other than
// the stored one.
HUNIT SkillsClassStoredOrNext(SGAMEDATA* ptGame, HUNIT hUnit, HSKILL hSkill, int32_t nRadius,
                              uint32_t dwFilter, bool bInReach);
// The formula a blow uses by the kind of target: calc4 for players and
// special monsters, calc3 for bosses, calc2 for champions, else nOther.
int32_t SkillsClassCalcByKind(HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nOther);
// The class rule's monster summoned as a pet of the unit, which is marked
// done (null when refused).
HUNIT SkillsClassSummonFighter(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill,
                               int32_t nLevel);
// The monster turns to the caster's side until the frame (at least the next
// one) under the timed state: it leaves its leader, drops to the caster's
// level with its life scaled, and gets all back when the state ends. 0 when
// no list could be made.
int32_t SkillsClassTakeControl(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit, int32_t nState, int64_t nEnd);
// A local seed started from one draw of the unit's seed.
void SkillsClassLocalSeed(HUNIT hUnit, SSEED* ptSeed);
// A draw below n from a seed (0 without a draw for n <= 0).
int32_t SkillsClassDraw(SSEED* ptSeed, int32_t nRange);
// Whether the integer part of the unit's sequence frame counter is odd.
bool SkillsClassSequenceOdd(HUNIT hUnit);
// The unit's charge list of a state is found or made, given the state, the
// remove callback and the unit; timed lists end at the frame. Null when no
// list can be made.
using PFNSKILLSCLASSREMOVE = void (*)(HUNIT hUnit, int32_t nState, struct SSTATLIST* ptList);
struct SSTATLIST* SkillsClassStateList(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOwner, int32_t nState,
                                       uint32_t dwFlags, int32_t nEndFrame, PFNSKILLSCLASSREMOVE pfnRemove,
                                       bool* pbNew);
// The ring's point i (0..63), 30 subtiles from the centre.
void SkillsGetRingPoint(int32_t nIndex, int32_t* pnX, int32_t* pnY);

// The kind of treasure a corpse's draw below 100 chooses: 2, 3 and 4 for
// the bands `Param2`, `Param3` and `Param4` after `Param1`, else 1.
int32_t SkillsTreasureKind(const SSKILLSTATS* ptRow, int32_t nDraw);

// The frame a charge strikes from: the one before the first frame of the
// sequence that carries an event (0 for the first frame), 7 without one.
int32_t SkillsChargeStrikeFrame(const SMONSEQSTATS* ptFrames, int32_t nFrames);

// The per-unit callback of an area walk whose data is a damage record: a
// copy of the record is applied to the unit.
int32_t SkillsAreaHitCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit);
