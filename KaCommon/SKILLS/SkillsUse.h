#pragma once
// Whether a unit may use a skill now (with the result codes of the refusal),
// learning prerequisites, corpse tests, item-type bonuses, line tests, the
// position to approach before a melee skill, the missile of a ranged
// attack, the look and modes of a disguised unit, and small skill-row
// queries.
#include <cstdint>

#include "KaCommon/SKILLS/Skills.h"

// Results of SkillsCheckUse.
enum SKILLUSE : int32_t
{
    SKILLUSE_OK = 0,
    SKILLUSE_NO_MANA = 1,     // not enough mana (or life), or below the start mana
    SKILLUSE_NO_ITEM = 2,     // weapon, ammunition, inventory, quantity or item charges missing
    SKILLUSE_NOT_IN_GAME = 3, // no row, or not usable in a game
    SKILLUSE_RESTRICTED = 4,  // refused by a restricting state
    SKILLUSE_PASSIVE = 5,
    SKILLUSE_AURA = 6,
    SKILLUSE_NO_LEVEL = 7, // no unit, or level 0
    SKILLUSE_DELAY = 8,
};

// The class answer of a skill that belongs to no character class.
constexpr int32_t SKILLS_NO_CLASS = 7;

// A null skill fails "ptSkill".
int32_t SkillsCheckUse(HUNIT hUnit, HSKILL hSkill);
BOOL SkillsCheckPrerequisites(HUNIT hUnit, int32_t nSkillId);
BOOL SkillsCheckStatRequirements(HUNIT hUnit, int32_t nSkillId);

BOOL SkillsIsCorpseWithVelocity(HUNIT hUnit, BOOL bAllowNeutral);
BOOL SkillsIsSoftCorpse(HUNIT hUnit);
BOOL SkillsIsSelectableCorpse(HUNIT hUnit);

// The best value of the item-type bonus stats (kind 0 attack rating, 1
// damage, 2 critical chance) whose parameter is a type of the item; the
// ranged form (thrown items of a ranged skill) sets *pbApplies, when given,
// when it applies.
int32_t SkillsGetItemTypeBonus(HUNIT hUnit, HUNIT hItem, HSKILL hSkill, int32_t nKind);
int32_t SkillsGetRangedItemTypeBonus(HUNIT hUnit, HUNIT hItem, HSKILL hSkill, int32_t nKind, BOOL* pbApplies);

BOOL SkillsIsLineClear(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, HROOM hRoom, uint32_t dwMask);
BOOL SkillsIsLineClearToUnit(int32_t nX, int32_t nY, HUNIT hUnit, uint32_t dwMask);
BOOL SkillsFindApproachPosition(HUNIT hUnit, HUNIT hTarget, int32_t* pnX, int32_t* pnY);
// The missile of the unit's ranged attack (its stat value to the out); 0
// for none, -1 for a player whose weapon shoots its own missiles.
int32_t SkillsGetRangedAttackMissile(HUNIT hUnit, int32_t* pnValue);

void SkillsGetDisguiseAnim(HUNIT hUnit, int32_t* peType, int32_t* pnClass, int32_t* pnMode,
                           const char* szFile, int32_t nLine);
int32_t SkillsGetDisguiseMonsterMode(int32_t nPlayerMode, int32_t nMonsterClass);
BOOL SkillsRemoveDisguiseStates(HUNIT hUnit);
int32_t SkillsGetDisguiseSpeedRatio(HUNIT hUnit);
// Answers the key in the low and the seed in the high 32 bits. The unit
// must have the skill as its own ("ptSkill").
uint64_t SkillsReseedUnit(HUNIT hUnit, BOOL bByUnit, int32_t nSkillId);
int32_t SkillsGetRangeType(HUNIT hUnit, HSKILL hSkill);
int32_t SkillsGetCharClass(int32_t nSkillId);
BOOL SkillsGetCharClassEx(int32_t nSkillId, int32_t* pnPlayerClass);
BOOL SkillsIsEnhanceable(int32_t nSkillId);
int32_t SkillsGetClassSkill(int32_t nClass, int32_t nIndex);
int32_t SkillsGetClassSkillCount(int32_t nClass);
int32_t SkillsGetState42Param(HUNIT hUnit, int32_t nSkillId);
