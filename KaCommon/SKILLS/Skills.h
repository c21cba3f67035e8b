#pragma once
// Skill lists: the skills a unit knows with their levels, its own skills
// (learned, or given by its class or by the monster tables) and the skills
// granted by items it wears, and the left, right and used skill that the
// game server's commands, skill driver and AI read and set.
//
// Null handles: a null unit, or a unit without a skill list, has no skills:
// finds and reads answer null or 0 and changes do nothing. A null skill reads
// as no skill (SkillsGetType logs its caller). The left, right and used
// skill accessors of a list take a list that exists and assert "ptInfo".
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/UNITS/Units.h"
#include "Platform/Palu/Palu.h"

// The owner item id of a unit's own skill.
constexpr uint32_t SKILLS_OWN_SKILL = 0xFFFFFFFF;
// A skill row whose `maxlvl` is below 1 caps the levels of players at this.
constexpr int32_t SKILLS_DEFAULT_MAX_LEVEL = 20;
// Anim modes of a skill lie in 0 to this.
constexpr int32_t SKILLS_MAX_ANIM_MODE = 32;
// The answer of the required-level readers for a skill outside the table.
constexpr int32_t SKILLS_NO_REQ_LEVEL = 2147483647;

// One skill of a unit.
struct SSKILL
{
    const SSKILLSTATS* ptSkillStats; // the skills row; its first field is the skill id
    SSKILL* hNext;
    int32_t nAnimMode; // the player or monster mode the skill plays (0 to 32)
    uint32_t dwFlags;  // the caller's per-skill flags
    int32_t nValueC;   // per-skill values of the caller's
    int32_t nValueD;
    int32_t nValueA;     // per-use values set when a skill starts
    int32_t nTargetType; // target unit type of the current use
    uint32_t dwTargetId; // target unit id of the current use
    int32_t nValueB;
    int32_t nBaseLevel;
    int32_t nBonusLevels; // levels added by the caller
    int32_t nQuantity;    // uses left
    uint32_t dwOwnerId;   // SKILLS_OWN_SKILL, or the unit id of the item that grants it
    int32_t nItemValue;   // the caller's value of an item-granted skill (its charges)
};

// The skill list of a unit.
struct SSKILLLIST
{
    HPALUPOOL hPool; // its skills come from here
    SSKILL* hFirstSkill;
    SSKILL* hLeftSkill;
    SSKILL* hRightSkill;
    SSKILL* hUsedSkill;
    uint32_t dwExtra; // a free slot of the caller's
};

// One reader serves the skill chain and the head of a skill list (and the
// next node of an inventory's id list): each keeps that link as its second
// pointer-sized field.
constexpr size_t SKILLS_LINK_OFFSET = sizeof(void*);
static_assert(offsetof(SSKILL, hNext) == SKILLS_LINK_OFFSET);
static_assert(offsetof(SSKILLLIST, hFirstSkill) == SKILLS_LINK_OFFSET);

// ---------------------------------------------------------------------------
// Lists and skills
// ---------------------------------------------------------------------------

// A new zero-filled list whose skills come from the pool.
SSKILLLIST* SkillsAllocList(HPALUPOOL hPool);
// Frees every skill and the list to the unit's pool and empties the field.
void SkillsFreeList(HUNIT hUnit);
// Skill 0 and the `Skill 1` .. `Skill 10` skills of the class's charstats row,
// unless the unit already has its own skill 0; then the left and right skill
// default to skill 0.
void SkillsInitClassSkills(HUNIT hUnit);
// Adds the own skill, or raises its level by one (up to `maxlvl` for
// players, without a cap for monsters). Null for a null unit, an id outside
// the skills table or a unit without a skill list.
HSKILL SkillsAddSkill(HUNIT hUnit, int32_t nSkillId);
// Level 0 with bRemove removes the own skill; level 0 without keeps it at
// level 0; any other level is stored (the skill is added when missing).
void SkillsSetLevel(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bRemove, const char* szFile,
                    int32_t nLine);
// Removes one level of the own skill, the skill itself below level 2.
void SkillsRemoveSkill(HUNIT hUnit, int32_t nSkillId, const char* szFile, int32_t nLine);
// Adds, changes or removes the skill that the item of the owner id grants a
// player.
void SkillsSetItemSkill(HUNIT hPlayer, uint32_t dwOwnerId, int32_t nSkillId, int32_t nLevel, int32_t nValue,
                        BOOL bRemove);

HSKILL SkillsGetSkillByIdAndOwner(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId);
// The own skill of the id, else the item-granted one of the highest base
// level (the first of equals).
HSKILL SkillsGetSkillById(HUNIT hUnit, int32_t nSkillId);
// The next skill of a skill, or the first skill of a skill list (the same
// field of both records); null for null.
void* SkillsGetNext(const void* pRecord);

// The skill with the id and owner becomes the left (right) skill; nothing
// when absent. An id outside the table fails "ptTable".
void SkillsSetLeftSkill(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId);
void SkillsSetRightSkill(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId);
// The left, right and used skill of a list; a null list fails "ptInfo".
HSKILL SkillsGetLeftSkill(SSKILLLIST* ptInfo);
HSKILL SkillsGetRightSkill(SSKILLLIST* ptInfo);
HSKILL SkillsGetUsedSkill(SSKILLLIST* ptInfo);
void SkillsSetUsedSkill(SSKILLLIST* ptInfo, HSKILL hSkill);

// ---------------------------------------------------------------------------
// Reading a skill
// ---------------------------------------------------------------------------

// The skill id; a null skill writes a log line naming the caller and gives 0.
int32_t SkillsGetType(HSKILL hSkill, const char* szFile, int32_t nLine);
const SSKILLSTATS* SkillsGetData(HSKILL hSkill);
int32_t SkillsGetSeqNum(HUNIT hUnit, HSKILL hSkill);
// The base level, plus the bonus levels for an own skill when bWithBonus,
// clamped to 0 .. the maximum character level.
int32_t SkillsGetLevel(HUNIT hUnit, HSKILL hSkill, BOOL bWithBonus);
int32_t SkillsGetLevelById(HUNIT hUnit, int32_t nSkillId);
// The bonus levels that stats and states add to a skill of the unit.
int32_t SkillsGetBonusLevels(HUNIT hUnit, HSKILL hSkill);
int32_t SkillsGetBonusLevelsById(HUNIT hUnit, int32_t nSkillId);
// 2 while the unit has the skill-shrine state, else 0.
int32_t SkillsGetStateBonusLevels(HUNIT hUnit);
void SkillsSetBonusLevels(HUNIT hUnit, int32_t nSkillId, int32_t nLevels);
// Adds to the bonus levels (stored as 0 when the sum is negative) and answers
// the sum.
int32_t SkillsAddBonusLevels(HUNIT hUnit, int32_t nSkillId, int32_t nDelta);
int32_t SkillsGetReqLevel(int32_t nSkillId);
int32_t SkillsGetNextReqLevel(HUNIT hUnit, int32_t nSkillId);

int32_t SkillsGetAnimMode(HUNIT hUnit, HSKILL hSkill);
int32_t SkillsGetMode(HSKILL hSkill);
void SkillsSetAnimMode(HSKILL hSkill, int32_t nMode);
int32_t SkillsGetRange(HSKILL hSkill);
uint32_t SkillsGetOwnerItemId(HSKILL hSkill);
// 0 for an own skill (the outputs untouched); 1 with the outputs (each may
// be null) filled.
BOOL SkillsGetItemSkillInfo(HSKILL hSkill, uint32_t* pdwOwnerId, int32_t* pnSkillId, int32_t* pnLevel,
                            int32_t* pnItemValue);
BOOL SkillsSetItemSkillValue(HSKILL hSkill, int32_t nValue);

// The caller's values; the setters and the value getters assert the skill.
uint32_t SkillsGetFlags(HSKILL hSkill);
void SkillsSetFlags(HSKILL hSkill, uint32_t dwFlags);
int32_t SkillsGetValueA(HSKILL hSkill);
void SkillsSetValueA(HSKILL hSkill, int32_t nValue);
int32_t SkillsGetTargetType(HSKILL hSkill);
void SkillsSetTargetType(HSKILL hSkill, int32_t nType);
uint32_t SkillsGetTargetId(HSKILL hSkill);
void SkillsSetTargetId(HSKILL hSkill, uint32_t dwId);
int32_t SkillsGetValueB(HSKILL hSkill);
void SkillsSetValueB(HSKILL hSkill, int32_t nValue);
int32_t SkillsGetValueC(HSKILL hSkill);
void SkillsSetValueC(HSKILL hSkill, int32_t nValue);
int32_t SkillsGetValueD(HSKILL hSkill);
void SkillsSetValueD(HSKILL hSkill, int32_t nValue);
void SkillsClearValuesCD(HSKILL hSkill);
int32_t SkillsGetQuantity(HSKILL hSkill);
void SkillsSetQuantity(HSKILL hSkill, int32_t nQuantity);
// The list's extra slot: the previous value after storing one, or the value;
// 0 without a unit or list.
uint32_t SkillsSwapListExtra(HUNIT hUnit, uint32_t dwValue);
uint32_t SkillsGetListExtra(HUNIT hUnit);

// Brings the stat list of the skill's passive state in line with the
// skill's level: made or refreshed while the unit has the skill at a level
// above 0 (and not the skill's aura state), freed otherwise.
void SkillsUpdatePassiveState(HUNIT hUnit, int32_t nSkillId);

// Entry points kept for their callers: they ignore their argument.
int32_t CommonReturnOne1Arg(void* pIgnored);
int32_t CommonReturnZero1Arg(void* pIgnored);
