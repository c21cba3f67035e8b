#pragma once
// What the skill driver offers the rest of the server.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

// The skill driver. The start step of a skill (bFree skips the cost test and
// the payment) and its do step: bCosts pays what is due and starts the
// cooldown, bItemSkill lets a skill that is not the unit's own run,
// bItemEvent marks an item-event cast.
int32_t SkillsSrvStart(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bFree);
int32_t SkillsSrvDo(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bCosts,
                    BOOL bItemSkill, BOOL bItemEvent);
// The answer of SkillsCallDoFunc for a slot outside the do chart or an empty
// one (no handler ran).
constexpr int32_t SKILLS_NO_HANDLER = -2147483647 - 1;
// Calls a slot of the do chart directly; the unit may be any unit (missiles
// hand themselves to it).
int32_t SkillsCallDoFunc(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSlot, int32_t nSkill, int32_t nLevel);

// Costs: whether the unit can pay its skill in use now, one payment of a
// use, a given amount of mana (life while the unit pays with life), and a
// cost out of life.
BOOL SkillsCheckCost(HUNIT hUnit);
BOOL SkillsPayCost(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
BOOL SkillsPayMana(HUNIT hUnit, int32_t nAmount);
BOOL SkillsPayLifeCost(HUNIT hUnit, int32_t nCost);
// Ammunition and thrown weapons of a player: whether the skill in use may go,
// one item used (the quantity before, 0 for none), one taken from a stack.
BOOL SkillsCheckQuantity(HUNIT hUnit);
int32_t SkillsUseQuantity(SGAMEDATA* ptGame, HUNIT hUnit);
int32_t SkillsConsumeItemQuantity(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
// Cooldowns (players only): the skill's `delay` at the level, and a delay of
// frames (a running cooldown that ends later is kept).
void SkillsStartDelay(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
void SkillsSetDelay(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames);
// Periodic ticks of auras and periodic skills.
struct SSKILLSTATS;
int32_t SkillsGetPeriodFrame(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptSkillsRow, int32_t nSkill,
                             int32_t nLevel);
BOOL SkillsSchedulePeriodic(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bRightSkill);
BOOL SkillsScheduleItemPeriodic(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nKey, int32_t nSkill, int32_t nLevel,
                                BOOL bRightSkill);

struct SDAMAGE;
struct SSTATLIST;
struct SUNITEVENT;
struct SUNITFIND;

// A request to put a state with its stat list on a unit; the caller owns it
// (zero-filled before use). SkillsApplyState may lower nDuration.
struct SSKILLSTATEREQUEST
{
    HUNIT hSource; // owns the state's stat list (may be none)
    HUNIT hTarget;
    int32_t nSkill;
    int32_t nSkillLevel; // decides refresh and replacement
    int32_t nDuration;   // frames; 0 for a state without an end
    int32_t nStat;       // the one stat of the list, -1 for none
    int32_t nStatValue;
    int32_t nState;
    void (*pfnRemove)(HUNIT hUnit, int32_t nState, SSTATLIST* ptList); // null: SkillsRemoveStateCallback
};

// Timed states: the state's list put on the target, refreshed or replaced
// (null when refused); a request built from a skill's parameters; the
// default end of a state's list; the removal of the unit's other states of
// the state's group (TRUE when one went); a state carrying a skill's aura
// stats for its aura length.
SSTATLIST* SkillsApplyState(SSKILLSTATEREQUEST* ptRequest);
// Moves the end of a timed list of the unit to the frame, with its end
// timer: the timer of the old end goes unless another timed list of the
// unit ends then too, so renewals leave one timer, not one each.
void SkillsMoveStateEnd(SGAMEDATA* ptGame, HUNIT hUnit, SSTATLIST* ptList, int32_t nEnd);
SSTATLIST* SkillsApplySkillState(HUNIT hSource, HUNIT hTarget, int32_t nSkill, int32_t nLevel, int32_t nStat,
                                 int32_t nState, void (*pfnRemove)(HUNIT, int32_t, SSTATLIST*));
void SkillsRemoveStateCallback(HUNIT hUnit, int32_t nState, SSTATLIST* ptList);
BOOL SkillsRemoveStateGroup(HUNIT hUnit, int32_t nState, BOOL bIncludeSelf);
SSTATLIST* SkillsSetTimedAuraState(SGAMEDATA* ptGame, HUNIT hSource, HUNIT hTarget, int32_t nState,
                                   int32_t nSkill, int32_t nLevel);
// Puts the event chart's slot on the unit's handler list (data and user data
// go to the callback; the persistence and key find it again); null for an
// empty slot or one outside the chart.
SUNITEVENT* SkillsRegisterEventFunc(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nEvent, int32_t nData,
                                    int32_t nUserData, int32_t nSlot, int32_t nPersistence, int32_t nKey);
// Removes the states that the states table ends on a hit.
void SkillsRemoveFlaggedStates(SGAMEDATA* ptGame, HUNIT hUnit);
// Returns damage from the target's stat 131 to the attacker.
void SkillsReturnDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage);

// The target filter word of the area searches (bits: 0x1 players, 0x2
// monsters, 0x4 undead only, 0x8 missiles, 0x10 objects, 0x20 items, 0x80
// unit flag 0x4, 0x100 not in town, 0x200 line of sight, 0x400 unit flag
// 0x8, 0x1000 corpses, 0x2000 town rooms skipped, 0x4000 no bosses, 0x8000
// hostile, 0x10000 allied, 0x20000 in attack range, 0x40000 no archfiends,
// 0x80000 not in state 86) and its standard words.
constexpr uint32_t SKILLS_FILTER_RADIUS = 0x583;      // the radius walk's default
constexpr uint32_t SKILLS_FILTER_AREADAMAGE = 0x8583; // area damage's default
constexpr uint32_t SKILLS_FILTER_PICK = 0xA783;       // the count and pick searches
constexpr uint32_t SKILLS_FILTER_NEAREST = 0x8783;    // the nearest-unit search
BOOL SkillsTestTargetFilter(HUNIT hSource, HUNIT hTarget, uint32_t dwFilter);

// The context handed to each callback of a radius walk; a nonzero answer
// counts the unit.
struct SSKILLRADIUSCONTEXT
{
    SGAMEDATA* ptGame;
    HUNIT hSource;
    int32_t nCount;
    void* pData;
};
using PFN_SKILLSRADIUSCALLBACK = int32_t (*)(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit);
using PFN_SKILLSTARGETCALLBACK = void (*)(HUNIT hUnit, void* pData);
// Every admitted unit around (x, y) (the unit's position when either is 0),
// never the unit itself; bNoAura passes over monsters with `noaura`.
void SkillsForEachUnitInRadius(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t nRadius,
                               uint32_t dwFilter, PFN_SKILLSRADIUSCALLBACK pfnCallback, void* pData,
                               BOOL bNoAura, const char* szFile, int32_t nLine);
// Every admitted unit around the unit's path target (FALSE without one).
BOOL SkillsForEachUnitAroundTarget(SGAMEDATA* ptGame, uint32_t dwFilter, HUNIT hUnit, int32_t nRadius,
                                   PFN_SKILLSTARGETCALLBACK pfnCallback, void* pData);
int32_t SkillsApplyAreaCallbackToSelf(SGAMEDATA* ptGame, HUNIT hUnit, PFN_SKILLSRADIUSCALLBACK pfnCallback,
                                      void* pData);
// Area damage: a copy of the record on each admitted unit (0x8583 when the
// filter is 0); always 1. One unit's share of it.
int32_t SkillsAreaDamage(SGAMEDATA* ptGame, HUNIT hAttacker, int32_t nX, int32_t nY, int32_t nRadius,
                         SDAMAGE* ptDamage, uint32_t dwFilter);
void SkillsApplyAreaHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage);
// Counts and picks among the units admitted by 0xA783 and the extra bits:
// the count, a round-robin pick by unit id after the last one (the count to
// the optional out), the nearest hostile unit in sight that the optional
// test accepts.
int32_t SkillsCountUnitsInRadius(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t nRadius,
                                 uint32_t dwExtraFilter);
HUNIT SkillsFindUnitInRadius(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t nRadius,
                             uint32_t dwExtraFilter, uint32_t dwLastId, int32_t* pnCount);
HUNIT SkillsFindNearestUnit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius, BOOL (*pfnTest)(HUNIT hUnit));
// A unit find of players and monsters (0x583) around (x, y), collected; and
// its release.
SUNITFIND* SkillsCreateUnitFind(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius, int32_t nX, int32_t nY);
void SkillsFreeUnitFind(SGAMEDATA* ptGame, SUNITFIND* ptFind);

// An area effect: the callback runs (game, owner, unit, level, param) for
// each unit the filter word finds around the centre; the caller owns the
// request (zero-filled before use).
using PFN_SKILLSAREAAFFECT = int32_t (*)(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hUnit, int32_t nLevel,
                                         int32_t nParam);
struct SSKILLAREAEFFECT
{
    uint32_t filter;
    HUNIT hOwner;
    int32_t nSkill;
    int32_t nX;
    int32_t nY;
    int32_t nRadius; // 0: from the skill's Param1 and Param2
    int32_t nSkillLevel;
    int32_t nParam;
    PFN_SKILLSAREAAFFECT pfnAreaAffect;
};
void SkillsAreaEffect(SGAMEDATA* ptGame, SSKILLAREAEFFECT* ptEffect);
void SkillsDoAreaEffect(SGAMEDATA* ptGame, uint32_t dwFilter, int32_t nX, int32_t nY, HUNIT hOwner,
                        int32_t nSkill, int32_t nLevel, PFN_SKILLSAREAAFFECT pfnCallback);
// A curse on each unit the filter word finds around the unit's path target:
// (game, caster, found unit, param).
using PFN_SKILLSCURSE = int32_t (*)(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit, int32_t nParam);
void SkillsCurseArea(SGAMEDATA* ptGame, uint32_t dwFilter, HUNIT hUnit, int32_t nParam, int32_t nRadius,
                     PFN_SKILLSCURSE pfnCurse);

// Damage rolls on the unit's seed: the skill's elemental damage (the value
// rolled), its physical damage; elemental damage of a type into the record
// (the stat and the type used to the optional outs); the length of the
// skill's element.
int32_t SkillsRollElementalDamage(HUNIT hUnit, SDAMAGE* ptDamage, int32_t nSkill, int32_t nLevel);
void SkillsRollPhysicalDamage(HUNIT hUnit, SDAMAGE* ptDamage, int32_t nSkill, int32_t nLevel);
void SkillsAddElementalDamage(HUNIT hUnit, SDAMAGE* ptDamage, int32_t nType, int32_t nValue, int32_t nLength,
                              int32_t* pnStat, int32_t* pnType);
void SkillsSetElemLength(HUNIT hUnit, SDAMAGE* ptDamage, int32_t nLength, int32_t nSkill);
// Hit rolls with a skill's to-hit and result flags, or with given ones.
int32_t SkillsRollHitWithSkill(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget,
                               const SSKILLSTATS* ptSkillsRow, int32_t nLevel, int32_t nSkill,
                               SDAMAGE* ptDamage, int32_t nBonus);
int32_t SkillsRollHitWithFlags(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nForcedFlags,
                               int32_t nToHit, SDAMAGE* ptDamage, int32_t nBonus);

// Progressive charges: the missile and formula by the charges, the damage
// percent and the extra damage the charges give a landed hit, and the
// finishing blow that spends them.
int16_t SkillsGetProgressiveMissile(HUNIT hUnit, int32_t nSkill);
int32_t SkillsGetProgressiveCalc(HUNIT hUnit, int32_t nSkill, int32_t nLevel);
void SkillsAddProgressiveDamagePercent(HUNIT hAttacker, SDAMAGE* ptDamage);
void SkillsAddProgressiveDamage(HUNIT hAttacker, SDAMAGE* ptDamage);
void SkillsReleaseProgressiveCharges(SGAMEDATA* ptGame, HUNIT hAttacker, SDAMAGE* ptDamage);
// The plain attack of a unit in a shape-change state.
int32_t SkillsStartShapeAttack(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nLevel);

struct SMISSILEPARAM;
// A summon request: where and what to summon for whom, and how many pets of
// the type the owner may keep.
constexpr uint32_t SUMMON_AT_POINT = 0x1;         // nX/nY is the spawn point
constexpr uint32_t SUMMON_KEEP_ONE = 0x2;         // the owner's previous such summon is killed
constexpr uint32_t SUMMON_NO_SECOND_TRY = 0x4;    // no second spawn attempt
constexpr uint32_t SUMMON_NO_SUMMONED_FLAG = 0x8; // the summon does not get unit flag 0x80000000

struct SSKILLSUMMONREQUEST
{
    uint32_t dwSummonFlags;
    HUNIT hOwner;
    int32_t nMonsterClass;
    int32_t nAiParam;
    int32_t nMode;
    int32_t nX;
    int32_t nY;
    int32_t nPetType;
    int32_t nPetMax; // 0 or less counts as 1
};

// Auras and target states: the aura's state on a unit, a timed state of the
// owner's skill on a target, and an aura's stats in a list.
int32_t SkillsApplyAuraState(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOwner, int32_t nSkill, int32_t nLevel);
// A stacking state after a blow that landed (value A of the skill in use):
// one more stack, at most the skill level, and the stats of that many.
int32_t SkillsAddStackingState(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// The skill's target state on a unit its missile hit, for the frames, with
// the caster's aura stats and riding missile (0 without a caster or level).
int32_t SkillsApplyTargetState(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hTarget, int32_t nFrames,
                               int32_t nSkill, int32_t nLevel);
void SkillsSetAuraStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLSTATS* ptSkillsRow, int32_t nSkill,
                        int32_t nLevel);
void SkillsSetPassiveStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLSTATS* ptSkillsRow, int32_t nSkill,
                           int32_t nLevel);

// Missiles of skills: from the unit's position plus the offsets toward the
// target point (tx, ty), else toward the unit's path target (with
// bUseQuantity a player uses one item of ammunition); lobbed from the unit;
// ahead in the unit's facing direction; starting at and aimed at a point
// (the owner's path target when both are 0, none beyond 100 subtiles); a fan
// of a prepared request; scattered around the unit's target point (1 when
// made); a ring of 64 around the unit (the last one made); the missile of the
// skill kept in state 13's list.
HUNIT SkillsCreateMissile(SGAMEDATA* ptGame, int32_t nMissile, HUNIT hUnit, int32_t nSkill, int32_t nLevel,
                          int32_t nOffsetX, int32_t nOffsetY, int32_t nTargetX, int32_t nTargetY,
                          BOOL bUseQuantity);
HUNIT SkillsCreateLobMissile(SGAMEDATA* ptGame, int32_t nMissile, HUNIT hUnit, int32_t nSkill, int32_t nLevel,
                             int32_t nOffsetX, int32_t nOffsetY, int32_t nTargetX, int32_t nTargetY,
                             BOOL bUseQuantity);
HUNIT SkillsCreateMissileAhead(SGAMEDATA* ptGame, HUNIT hUnit);
HUNIT SkillsCreateMissileAtTarget(SGAMEDATA* ptGame, HUNIT hOwner, int32_t nSkill, int32_t nLevel,
                                  int32_t nMissile, int32_t nX, int32_t nY);
void SkillsCreateMissileFan(SGAMEDATA* ptGame, int32_t nCount, SMISSILEPARAM* ptParam);
int32_t SkillsCreateScatteredMissiles(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hSource, int32_t nMissile,
                                      int32_t nCount, int32_t nSpread, int32_t nSkill, int32_t nLevel);
HUNIT SkillsCreateMissileRing(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hUnit, int32_t nMissile, int32_t nSkill,
                              int32_t nLevel, int32_t nVelocity);
void SkillsFireStateSkillMissile(SGAMEDATA* ptGame, HUNIT hUnit);
// Whether the missile's square at the unit's path target point is free of
// walls; the point a unit aims at (FALSE when a coordinate is 0); a short
// vector made longer, and a short vector at a right angle.
BOOL SkillsIsMissilePlaceFree(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nMissile);
BOOL SkillsGetTargetCoords(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnX, int32_t* pnY);
void SkillsExtendVector(int32_t* pnX, int32_t* pnY);
void SkillsPerpendicularVector(int32_t* pnX, int32_t* pnY);
// The missile creation callback: range, seed and path of a new missile.
void SkillsInitMissilePath(HUNIT hMissile, int32_t nArgument);
// The charged stream of a missile class: its start (the charging state, or
// one missile more while charging) and one fire step (FALSE without a
// missile class or target point); and the remove callback of the self-buff
// states that react to hits.
BOOL SkillsStartChargedStream(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel,
                              int32_t nMissile);
BOOL SkillsFireChargedStream(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel,
                             int32_t nMissile);
void SkillsSorStateRemoveCallback(HUNIT hUnit, int32_t nState, SSTATLIST* ptList);

// The caster consumes a corpse for life and mana: by the chance `calc1`
// unless forced (TRUE when consumed).
BOOL SkillsTryHealUnit(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hCorpse, int32_t nSkill, int32_t nLevel,
                       BOOL bForce);

// Portals: a portal object of the class near the point with its partner in
// the destination level of the same act (nonzero when made; the portal to
// the optional out, which is null on failure), and the partner of a portal
// in the destination level (none when it cannot be placed; the portal is
// left to the caller).
int32_t SkillsCreatePortal(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY,
                           int32_t nDestination, HUNIT* phPortal, int32_t nObjectClass, BOOL bExact);
HUNIT SkillsCreatePartnerPortal(SGAMEDATA* ptGame, HUNIT hPortal, int32_t nDestination, int32_t nSource);

// The skill in use of a unit: its start step (a failure puts a player back
// to standing; the answer is the start's) and its do step with its periodic
// timer.
int32_t SkillsStartUnitSkill(SGAMEDATA* ptGame, HUNIT hUnit);
void SkillsDoUnitSkill(SGAMEDATA* ptGame, HUNIT hUnit);

// Monsters of skills: their items, the owner's damage of the summoning
// skill, the class a skill summons, a summoned pet and its set-up.
struct SMONSKILLDAMAGE
{
    int32_t nMinDamage;
    int32_t nMaxDamage;
    int32_t nAttackRating;
};
void SkillsEquipSummonedMonster(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hMonster, int32_t nSkill,
                                int32_t nLevel, int32_t nItemLevel, BOOL bOnInit);
void SkillsGetMonsterSkillDamage(HUNIT hMonster, SMONSKILLDAMAGE* ptOut);
// The end of an owner's one kept summon; the class a skill summons (from a
// monster's own spawn columns with bFromMonster), else a monster's AI spawn
// class, else -1 (each out filled only when given); a summon made a pet of
// its owner (none when no spot or room is found).
void SkillsKillPreviousSummon(SGAMEDATA* ptGame, HUNIT hOwner);
int32_t SkillsGetSummonClass(HUNIT hUnit, int32_t bFromMonster, int32_t nSkill, int32_t nLevel,
                             int32_t* pnMode, int32_t* pnX, int32_t* pnY);
HUNIT SkillsSummonPet(SGAMEDATA* ptGame, SSKILLSUMMONREQUEST* ptRequest);
void SkillsUpdatePetMax(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill);

// The set-up every summoning skill gives its pet: its level from the owner's
// level (nLevel 0 or less) with the level's defence and to-hit, then the
// skill's stats, skills, events, modifier, overlay and gear (nItemLevel 0:
// from the owner's level). Each answers 1 when done, 0 when refused.
int32_t SkillsSetPetLevel(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nLevel, int32_t nSkillLevel);
int32_t SkillsInitPet(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nSkill, int32_t nLevel,
                      int32_t nItemLevel);
// The player's gore colossus takes its share of a potion's healing (an
// amount of 0 fills it); the answer is what is left for the player.
int32_t SkillsShareHealingWithPet(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAmount);

// A curse request, applied unit by unit by SkillsCurseUnitCallback; its
// builder zero-fills it before filling it.
constexpr int32_t SKILLS_CURSE_STATS = 6;
constexpr int32_t SKILLS_CURSE_EVENTS = 3;
struct SSKILLCURSE
{
    SGAMEDATA* ptGame;
    HUNIT hCaster;        // the source of the state
    BOOL bAiCurse;        // the curse changes the monster's AI state
    BOOL bUpdateAnimRate; // a stat changes the animation rate and velocity
    int32_t nSkill;
    int32_t nSkillLevel;
    int32_t nDuration;                 // frames
    int32_t nStat[SKILLS_CURSE_STATS]; // -1 (or an invalid id) for none
    int32_t nValue[SKILLS_CURSE_STATS];
    int32_t nState;
    int32_t nEvent[SKILLS_CURSE_EVENTS];     // unit event kinds; below 0 for none
    int32_t nEventFunc[SKILLS_CURSE_EVENTS]; // event chart slots; below 1 for none
};
// The curse on one unit (1 when it took), whether the caster may curse the
// target, the softened resistance reduction against strong monsters, the
// end of an AI-changing curse, and the curse that an item's hit casts.
int32_t SkillsCurseUnitCallback(HUNIT hUnit, SSKILLCURSE* ptCurse);
BOOL SkillsCanCurseTarget(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hTarget);
int32_t SkillsScaleResistReduction(HUNIT hUnit, int32_t nStat, int32_t nValue);
void SkillsRemoveAiCurseCallback(HUNIT hUnit, int32_t nState, SSTATLIST* ptList);
void SkillsApplyItemCurse(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hTarget, int32_t nLevel);

// A unit's own skills: a base level set or added (then refreshed), the
// class-skill test, the refresh of passive states (and a player's pet
// maxima), the passive state of every skill set, the left (bLeft) or right
// skill selected (a right aura starts, the previous one ends; a skill
// without a level is not selected), and a skill point spent (FALSE when too
// few are left or the skill cannot be raised; nothing is taken then).
void SkillsGiveSkill(HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bAdd);
BOOL SkillsIsClassSkill(HUNIT hUnit, int32_t nSkill);
void SkillsRefreshUnitSkills(HUNIT hUnit);
void SkillsSetPassiveStates(HUNIT hUnit);
void SkillsSetActiveSkill(HUNIT hUnit, BOOL bLeft, int32_t nSkill, uint32_t dwOwnerItemId);
// The same without telling the player's client: a player being loaded has a
// client that does not know his unit yet and learns his selections after it.
void SkillsSetActiveSkillUntold(HUNIT hUnit, BOOL bLeft, int32_t nSkill, uint32_t dwOwnerItemId);
BOOL SkillsSpendSkillPoint(HUNIT hUnit, int32_t nSkill);

// Unit helpers of skill handlers: a forced attack at the target (1), a stun
// of a monster that can be stunned, the mode time scaled, whether a monster
// may enter an AI special state, a selectable corpse within 10 subtiles of
// the centre unit (none below level 1), the melee reach, a permanent list of
// stat 68, leaving a monster owner, the walking velocity × 256 and life,
// mana and stamina kept at their maxima.
int32_t SkillsForceAttack(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget);
// Ends a leap, charge or spinning run in progress: the landing spot given
// back, the unit stoppable again and its client told. Called whenever the
// unit changes mode, dies, is warped or leaves the game; nothing without one.
void SkillsEndMovement(SGAMEDATA* ptGame, HUNIT hUnit);
void SkillsStunMonster(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hMonster, int32_t nLength);
void SkillsScaleModeTime(HUNIT hUnit, int32_t nPercent);
BOOL SkillsCanApplySpecialState(HUNIT hMonster, int32_t nSpecialState);
HUNIT SkillsFindTargetNear(HUNIT hUnit, HUNIT hCentre, int32_t nSkill, int32_t nLevel);
// The first hostile selectable corpse within nRadius of the unit (the value
// is not read); NULL when there is none. Whether a unit is a living monster
// of an ordinary class that a hunter may chase (the game is not read).
HUNIT SkillsFindTargetInRadius(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hValue, int32_t nRadius);
BOOL SkillsTestMonsterTarget(SGAMEDATA* ptGame, HUNIT hUnit);
int32_t SkillsGetMeleeReach(HUNIT hUnit);
void SkillsAttachStat68List(HUNIT hUnit, int32_t nValue);
void SkillsDetachFromMonsterOwner(HUNIT hUnit);
int32_t SkillsGetBaseVelocity(HUNIT hUnit);
void SkillsClampVitals(HUNIT hUnit);

// Auras that items grant.
void SkillsStartItemAura(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nSkill, int32_t nLevel);
void SkillsStopItemAura(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nSkill);
// Skills cast from an item or an item event (not the unit's own): aimed by
// the skill's `ItemTarget` (the chosen target to the outs: type 6, id -1 and
// point 0, 0 when none was chosen), the do step's result; the caster's path
// target and its action flag are as before afterwards. At a unit or a point:
// TRUE when the cast went, the clients told. A free spot within 20 subtiles
// becomes the unit's path target (FALSE when 10 tries find none).
int32_t SkillsCastFromItem(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, HUNIT hTarget,
                           int32_t nX, int32_t nY, int32_t* peTargetType, uint32_t* pdwTargetId,
                           int32_t* pnXOut, int32_t* pnYOut, BOOL bItemEvent);
struct SSKILLITEMUNITCAST
{
    int32_t nLevel;
    HUNIT hTarget;
    BOOL bItemEvent;
};
struct SSKILLITEMPOINTCAST
{
    int32_t nLevel;
    int32_t nX;
    int32_t nY;
    BOOL bItemEvent;
};
BOOL SkillsCastItemSkillAtUnit(HUNIT hUnit, int32_t nSkill, SSKILLITEMUNITCAST tCast);
BOOL SkillsCastItemSkillAtPoint(HUNIT hUnit, int32_t nSkill, SSKILLITEMPOINTCAST tCast);
BOOL SkillsPickRandomFreeSpot(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);

// The unit event handlers of kinds 5 (a state's active tick), 8 (an aura's
// or item skill's periodic tick) and 9 (an item-granted skill's tick).
void SkillsStateActiveEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);
void SkillsPeriodicEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);
void SkillsItemPeriodicEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);

// Items used through skills: an item's use (TRUE when it took place), and an
// inventory item as the target of a skill used on items: it acts only once
// per selection of such a skill (the mark below, in the second flags word),
// and the client always hears back.
BOOL SkillsUseItem(SGAMEDATA* ptGame, HUNIT hUser, HUNIT hItem, HUNIT hTargetItem, int32_t nX, int32_t nY);
constexpr uint32_t SKILLS_TARGETITEM_ARMED = 0x40;
void SkillsUseTargetItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
