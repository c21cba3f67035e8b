// Skill lists: adding, levelling and removing the skills of a unit, the
// skills that items grant, bonus levels from stats and states, the bound
// left, right and used skills, and the readers of one skill.
#include "KaCommon/SKILLS/Skills.h"

#include <algorithm>
#include <cstring>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// Levels from stat 97 that a skill of the unit's own use counts at most.
constexpr int32_t sgcMaxGrantedLevels = 3;
// Skill tabs of one class in the parameter of stat 188.
constexpr int32_t sgcSkillTabsPerClass = 8;

// Gives null both for a null unit and for a unit without a list, so callers can treat the two
// cases with one test.
SSKILLLIST* sSkillsGetList(HUNIT hUnit)
{
    return hUnit != nullptr ? hUnit->ptSkillList : nullptr;
}

int32_t sSkillsGetId(const SSKILL* ptSkill)
{
    return ptSkill->ptSkillStats->wSkillId;
}

// SKILLS_OWN_SKILL in the owner field marks the unit's own skill. Any other value is the owner id
// given to SkillsSetItemSkill.
bool sSkillsIsOwn(const SSKILL* ptSkill)
{
    return ptSkill->dwOwnerId == SKILLS_OWN_SKILL;
}

// The skills row of an id; an id outside the table fails "ptTable".
const SSKILLSTATS* sSkillsGetRowChecked(int32_t nSkillId)
{
    const SSKILLSTATS* ptTable = DataTablesGetSkillStats(nSkillId);
    PALU_ASSERT(ptTable);
    return ptTable;
}

// A skill is identified by id and owner together, so one list can hold the unit's own skill and
// several granted ones with the same id. A null unit or an empty list finds nothing.
HSKILL sSkillsFind(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId)
{
    const SSKILLLIST* ptList = sSkillsGetList(hUnit);
    for (SSKILL* ptSkill = ptList != nullptr ? ptList->hFirstSkill : nullptr; ptSkill != nullptr;
         ptSkill = ptSkill->hNext)
    {
        if (sSkillsGetId(ptSkill) == nSkillId && ptSkill->dwOwnerId == dwOwnerId)
        {
            return ptSkill;
        }
    }
    return nullptr;
}

HSKILL sSkillsFindOwn(HUNIT hUnit, int32_t nSkillId)
{
    return sSkillsFind(hUnit, nSkillId, SKILLS_OWN_SKILL);
}

// A zero-filled skill of the row from the list's pool, appended at the tail.
HSKILL sSkillsAppend(SSKILLLIST* ptList, const SSKILLSTATS* ptRow)
{
    auto* ptSkill =
        static_cast<SSKILL*>(PaluAllocPoolMemory(ptList->hPool, sizeof(SSKILL), __FILE__, __LINE__));
    if (ptSkill == nullptr)
    {
        return nullptr;
    }
    // The other fields stay zero, and the zero hNext is what ends the chain. Animation mode, level
    // and owner are left for the caller to fill in.
    ptSkill->ptSkillStats = ptRow;
    // Walking the links instead of the skills lets an empty list take the same path: the link that
    // gets written is then hFirstSkill itself.
    SSKILL** pptLink = &ptList->hFirstSkill;
    while (*pptLink != nullptr)
    {
        pptLink = &(*pptLink)->hNext;
    }
    *pptLink = ptSkill;
    return ptSkill;
}

// Takes the skill out of the chain and frees it to the unit's pool.
void sSkillsUnlinkAndFree(HUNIT hUnit, SSKILLLIST* ptList, HSKILL hSkill)
{
    // The link that leads to the skill is rewritten, so the head needs no special case. A skill
    // that is not in this chain is left alone and is not freed.
    for (SSKILL** pptLink = &ptList->hFirstSkill; *pptLink != nullptr; pptLink = &(*pptLink)->hNext)
    {
        if (*pptLink == hSkill)
        {
            *pptLink = hSkill->hNext;
            PaluFreePoolMemory(hUnit->hPool, hSkill, __FILE__, __LINE__);
            return;
        }
    }
}

// The left or right skill bound to a skill that goes away falls back to the
// unit's own skill 0.
void sSkillsUnbindButtons(HUNIT hUnit, SSKILLLIST* ptList, const SSKILL* ptGone)
{
    // Callers pass the result of a lookup, which may be null. Without this return, a null skill
    // would match an empty button and bind skill 0 to it.
    if (ptGone == nullptr)
    {
        return;
    }
    if (ptList->hLeftSkill == ptGone)
    {
        ptList->hLeftSkill = sSkillsFindOwn(hUnit, SKILL_PLAIN_BLOW);
    }
    if (ptList->hRightSkill == ptGone)
    {
        ptList->hRightSkill = sSkillsFindOwn(hUnit, SKILL_PLAIN_BLOW);
    }
}

// Shared by SkillsRemoveSkill, which takes one level, and SkillsSetLevel, which takes the whole
// skill away. Only the own skill is touched, never one granted by an item. The file and line are
// the caller's and serve the log texts.
void sSkillsRemoveSkill(HUNIT hUnit, int32_t nSkillId, BOOL bOneLevel, const char* szFile, int32_t nLine)
{
    if (hUnit == nullptr)
    {
        PaluWriteLog("sSkillsRemoveSkill(): NULL unit  FILE:%s  LINE:%d", szFile, nLine);
        return;
    }
    SSKILLLIST* ptList = hUnit->ptSkillList;
    if (ptList == nullptr)
    {
        PaluWriteLog("sSkillsRemoveSkill(): NULL skillinfo  (TYPE:%d  CLASS:%d)  FILE:%s  LINE:%d",
                     hUnit->eType, hUnit->nClass, szFile, nLine);
        return;
    }
    if (ptList->hFirstSkill == nullptr)
    {
        PaluWriteLog("sSkillsRemoveSkill(): NULL skilllist  (TYPE:%d  CLASS:%d)  FILE:%s  LINE:%d",
                     hUnit->eType, hUnit->nClass, szFile, nLine);
        return;
    }
    // The passive state is switched off before the skill is looked up, so it goes even when the
    // unit has no own skill of this id. SkillsUpdatePassiveState runs afterwards on each path from
    // here on.
    if (const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
        ptRow != nullptr && ptRow->nPassiveState > 0)
    {
        StatsSetState(hUnit, ptRow->nPassiveState, 0);
    }
    HSKILL hSkill = sSkillsFindOwn(hUnit, nSkillId);
    // The buttons and the used skill let go of it even when one level goes.
    sSkillsUnbindButtons(hUnit, ptList, hSkill);
    if (hSkill != nullptr && ptList->hUsedSkill == hSkill)
    {
        ptList->hUsedSkill = nullptr;
    }
    if (hSkill == nullptr)
    {
        SkillsUpdatePassiveState(hUnit, nSkillId);
        return;
    }
    // A skill at level 3 drops to 2 and stays in the list. One at level 1 drops to 0 and falls
    // through to be freed, as does a level 0 skill that was added only to carry bonus levels.
    if (bOneLevel)
    {
        const int32_t nOldLevel = hSkill->nBaseLevel;
        hSkill->nBaseLevel = nOldLevel - 1;
        if (nOldLevel >= 2)
        {
            SkillsUpdatePassiveState(hUnit, nSkillId);
            return;
        }
    }
    // Comes after the button and used-skill pointers have been dealt with, because they are
    // compared with hSkill while it still exists.
    sSkillsUnlinkAndFree(hUnit, ptList, hSkill);
    SkillsUpdatePassiveState(hUnit, nSkillId);
}

// The own skill of the id, added when missing.
HSKILL sSkillsGetOrAddOwn(HUNIT hUnit, int32_t nSkillId)
{
    HSKILL hSkill = sSkillsFindOwn(hUnit, nSkillId);
    return hSkill != nullptr ? hSkill : SkillsAddSkill(hUnit, nSkillId);
}

// The own skill of the id for the bonus-level setters: added at level 0 when
// missing and bCreate is set.
HSKILL sSkillsGetForBonus(HUNIT hUnit, int32_t nSkillId, bool bCreate)
{
    // SkillsSetLevel returns nothing, so the skill is looked up again after it was added. The
    // result is still null when bCreate is false or when the skill could not be added, for example
    // for an id without a row.
    HSKILL hSkill = sSkillsFindOwn(hUnit, nSkillId);
    if (hSkill == nullptr && bCreate)
    {
        SkillsSetLevel(hUnit, nSkillId, 0, 0, __FILE__, __LINE__);
        hSkill = sSkillsFindOwn(hUnit, nSkillId);
    }
    return hSkill;
}

int32_t sSkillsClampLevel(int32_t nLevel)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With a table maximum of -1 the range becomes 0..0.
    return std::clamp(nLevel, 0, std::max(0, DataTablesGetMaxLevel(0)));
}

// The sequence number of a monster's skill: the `wSkillSeq` of the first
// `Skill1` .. `Skill8` slot of its monster statistics row that holds the
// skill; 0 when no slot holds it or the class has no row.
int32_t sSkillsGetMonsterSeqNum(HUNIT hUnit, int32_t nSkillId)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // The slot order matters when a skill is listed twice: the first match decides, even if its
    // sequence number is 0.
    for (int32_t nSlot = 0; nSlot < NUM_MONSTER_SKILLS; ++nSlot)
    {
        if (ptRow->nSkill[nSlot] == nSkillId)
        {
            return ptRow->wSkillSeq[nSlot];
        }
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Lists and skills
// ---------------------------------------------------------------------------

SSKILLLIST* SkillsAllocList(HPALUPOOL hPool)
{
    // The pool is stored in the list because sSkillsAppend takes each new skill from it. A failed
    // allocation is passed on as null.
    auto* ptList =
        static_cast<SSKILLLIST*>(PaluAllocPoolMemory(hPool, sizeof(SSKILLLIST), __FILE__, __LINE__));
    if (ptList != nullptr)
    {
        ptList->hPool = hPool;
    }
    return ptList;
}

// Skills and list go back to hUnit->hPool, so that must be the pool the list was made with. A unit
// without a list is left as it is, which makes a second call harmless.
void SkillsFreeList(HUNIT hUnit)
{
    SSKILLLIST* ptList = sSkillsGetList(hUnit);
    if (ptList == nullptr)
    {
        return;
    }
    for (SSKILL* ptSkill = ptList->hFirstSkill; ptSkill != nullptr;)
    {
        // The link is read before the skill that holds it is freed.
        SSKILL* ptNext = ptSkill->hNext;
        PaluFreePoolMemory(hUnit->hPool, ptSkill, __FILE__, __LINE__);
        ptSkill = ptNext;
    }
    PaluFreePoolMemory(hUnit->hPool, ptList, __FILE__, __LINE__);
    // With the pointer cleared, later lookups through sSkillsGetList see a unit without skills
    // instead of freed memory.
    hUnit->ptSkillList = nullptr;
}

void SkillsInitClassSkills(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->nClass < 0 || hUnit->nClass >= sgtDataTables.nCharStats ||
        sgtDataTables.ptCharStats == nullptr)
    {
        return;
    }
    const SCHARSTATS& tClass = sgtDataTables.ptCharStats[hUnit->nClass];
    // Having the own plain blow means the class skills were added before. Without this test a
    // second call would raise the level of each of them, since SkillsAddSkill adds a level to a
    // skill that exists.
    if (sSkillsFindOwn(hUnit, SKILL_PLAIN_BLOW) == nullptr)
    {
        SkillsAddSkill(hUnit, SKILL_PLAIN_BLOW);
        for (const int16_t nSkill : tClass.nSkill)
        {
            if (DataTablesGetSkillStats(nSkill) != nullptr)
            {
                SkillsAddSkill(hUnit, nSkill);
            }
        }
    }
    SSKILLLIST* ptList = sSkillsGetList(hUnit);
    if (ptList == nullptr)
    {
        return;
    }
    // Only empty buttons are filled, so a binding that was already made survives a repeated call.
    if (ptList->hLeftSkill == nullptr)
    {
        // Called for its assertion alone; the row it returns is not needed.
        sSkillsGetRowChecked(SKILL_PLAIN_BLOW);
        ptList->hLeftSkill = sSkillsFindOwn(hUnit, SKILL_PLAIN_BLOW);
    }
    if (ptList->hRightSkill == nullptr)
    {
        sSkillsGetRowChecked(SKILL_PLAIN_BLOW);
        ptList->hRightSkill = sSkillsFindOwn(hUnit, SKILL_PLAIN_BLOW);
    }
}

// Does two jobs: a missing own skill is appended at level 1, an existing one gains a level.
// Returns null for a null unit, an id without a row, a unit without a list or a failed allocation.
HSKILL SkillsAddSkill(HUNIT hUnit, int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (hUnit == nullptr || ptRow == nullptr)
    {
        return nullptr;
    }
    // State numbers of 0 and below mean that the skill has no passive state. The state is set
    // before the list is looked at, so it is also set when no skill can be added.
    if (ptRow->nPassiveState > 0)
    {
        StatsSetState(hUnit, ptRow->nPassiveState, 1);
    }
    if (HSKILL hSkill = sSkillsFindOwn(hUnit, nSkillId))
    {
        const int32_t nMaxLevel = ptRow->nMaxLvl < 1 ? SKILLS_DEFAULT_MAX_LEVEL : ptRow->nMaxLvl;
        // With nMaxLvl 20, a player's skill at 20 stays there while a monster's goes on to 21. A
        // row without a maximum of at least 1 uses SKILLS_DEFAULT_MAX_LEVEL.
        if (hSkill->nBaseLevel < nMaxLevel || hUnit->eType == UNIT_MONSTER)
        {
            ++hSkill->nBaseLevel;
        }
        SkillsUpdatePassiveState(hUnit, nSkillId);
        return hSkill;
    }
    SSKILLLIST* ptList = sSkillsGetList(hUnit);
    if (ptList == nullptr)
    {
        return nullptr;
    }
    HSKILL hSkill = sSkillsAppend(ptList, ptRow);
    if (hSkill == nullptr)
    {
        return nullptr;
    }
    // The animation mode is chosen once, when the skill is added; later level changes leave it
    // alone. Monsters use their own column of the row, and one skill of one player class has a
    // fixed mode in place of the row's.
    if (hUnit->eType == UNIT_MONSTER)
    {
        hSkill->nAnimMode = ptRow->nMonAnim;
    }
    else if (hUnit->eType == UNIT_PLAYER && hUnit->nClass == CHARCLASS_SHADE &&
             nSkillId == SKILL_OFFHAND_SWEEP)
    {
        hSkill->nAnimMode = PMODE_SKILL4;
    }
    else
    {
        hSkill->nAnimMode = ptRow->nAnim;
    }
    hSkill->nBaseLevel = 1;
    hSkill->dwOwnerId = SKILLS_OWN_SKILL;
    SkillsUpdatePassiveState(hUnit, nSkillId);
    return hSkill;
}

void SkillsSetLevel(HUNIT hUnit, int32_t nSkillId, int32_t nLevel, BOOL bRemove, const char* szFile,
                    int32_t nLine)
{
    // Level 0 has two meanings: with bRemove the skill is taken out, without it the skill is kept,
    // or added, at level 0.
    if (nLevel == 0 && bRemove)
    {
        sSkillsRemoveSkill(hUnit, nSkillId, 0, szFile, nLine);
    }
    else if (HSKILL hSkill = sSkillsGetOrAddOwn(hUnit, nSkillId))
    {
        // Replaces the level, including the 1 that SkillsAddSkill gives a new skill. The value is
        // stored as passed, with no maximum applied; SkillsGetLevel clamps when it is read.
        hSkill->nBaseLevel = nLevel;
    }
    SkillsUpdatePassiveState(hUnit, nSkillId);
}

void SkillsRemoveSkill(HUNIT hUnit, int32_t nSkillId, const char* szFile, int32_t nLine)
{
    sSkillsRemoveSkill(hUnit, nSkillId, 1, szFile, nLine);
}

void SkillsSetItemSkill(HUNIT hPlayer, uint32_t dwOwnerId, int32_t nSkillId, int32_t nLevel, int32_t nValue,
                        BOOL bRemove)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    SSKILLLIST* ptList = sSkillsGetList(hPlayer);
    // The level must be at least 1 for a removal too, or the call does nothing.
    if (hPlayer == nullptr || hPlayer->eType != UNIT_PLAYER || nLevel < 1 || ptRow == nullptr ||
        ptList == nullptr)
    {
        return;
    }
    HSKILL hSkill = sSkillsFind(hPlayer, nSkillId, dwOwnerId);
    if (bRemove)
    {
        // Must come before the skill is freed below, since a button would otherwise keep pointing
        // at it. The row check only asserts that the fallback skill exists in the table.
        if (hSkill != nullptr && (ptList->hLeftSkill == hSkill || ptList->hRightSkill == hSkill))
        {
            sSkillsGetRowChecked(SKILL_PLAIN_BLOW);
            sSkillsUnbindButtons(hPlayer, ptList, hSkill);
        }
        // Any skill of the id in use stops, the unit's own one too.
        if (ptList->hUsedSkill != nullptr && sSkillsGetId(ptList->hUsedSkill) == nSkillId)
        {
            ptList->hUsedSkill = nullptr;
        }
        if (hSkill != nullptr)
        {
            sSkillsUnlinkAndFree(hPlayer, ptList, hSkill);
        }
        return;
    }
    // A second call for the same item and skill reuses the entry: level 3 followed by level 5
    // gives 5, not 8. Owner and animation mode are set only when the entry is new.
    if (hSkill == nullptr)
    {
        hSkill = sSkillsAppend(ptList, ptRow);
        if (hSkill == nullptr)
        {
            return;
        }
        hSkill->dwOwnerId = dwOwnerId;
        const int32_t nAnim = ptRow->nAnim;
        // Only these five modes are taken over from the row; a granted skill with any other one is
        // played as a cast.
        const bool bOwnMode = nAnim == PMODE_ATTACK1 || nAnim == PMODE_ATTACK2 || nAnim == PMODE_CAST ||
                              nAnim == PMODE_THROW || nAnim == PMODE_SEQUENCE;
        hSkill->nAnimMode = bOwnMode ? nAnim : PMODE_CAST;
    }
    hSkill->nBaseLevel = nLevel;
    hSkill->nItemValue = nValue;
}

HSKILL SkillsGetSkillByIdAndOwner(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId)
{
    return sSkillsFind(hUnit, nSkillId, dwOwnerId);
}

// Prefers the unit's own skill, wherever it stands in the chain and whatever its level. Without
// one, the granted skill with the highest base level is chosen.
HSKILL SkillsGetSkillById(HUNIT hUnit, int32_t nSkillId)
{
    const SSKILLLIST* ptList = sSkillsGetList(hUnit);
    HSKILL hBest = nullptr;
    for (SSKILL* ptSkill = ptList != nullptr ? ptList->hFirstSkill : nullptr; ptSkill != nullptr;
         ptSkill = ptSkill->hNext)
    {
        if (sSkillsGetId(ptSkill) != nSkillId)
        {
            continue;
        }
        if (sSkillsIsOwn(ptSkill))
        {
            return ptSkill;
        }
        // The strict comparison keeps the earlier skill on a tie: granted levels 2, 5 and 5 give
        // the first 5.
        if (hBest == nullptr || ptSkill->nBaseLevel > hBest->nBaseLevel)
        {
            hBest = ptSkill;
        }
    }
    return hBest;
}

void* SkillsGetNext(const void* pRecord)
{
    void* pNext = nullptr;
    if (pRecord != nullptr)
    {
        // Works on any record that has a pointer at SKILLS_LINK_OFFSET. UnitGetFirstSkill passes a
        // skill list, so the list's first link has to stay at that offset. The copy avoids reading
        // the untyped bytes through a pointer of another type.
        std::memcpy(&pNext, static_cast<const char*>(pRecord) + SKILLS_LINK_OFFSET, sizeof(pNext));
    }
    return pNext;
}

// An unknown id asserts, but a known skill that the unit does not have under this owner leaves the
// old binding in place.
void SkillsSetLeftSkill(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId)
{
    sSkillsGetRowChecked(nSkillId);
    if (HSKILL hSkill = sSkillsFind(hUnit, nSkillId, dwOwnerId))
    {
        // A skill was found, so the unit and its list are known to exist here.
        hUnit->ptSkillList->hLeftSkill = hSkill;
    }
}

void SkillsSetRightSkill(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId)
{
    sSkillsGetRowChecked(nSkillId);
    if (HSKILL hSkill = sSkillsFind(hUnit, nSkillId, dwOwnerId))
    {
        hUnit->ptSkillList->hRightSkill = hSkill;
    }
}

HSKILL SkillsGetLeftSkill(SSKILLLIST* ptInfo)
{
    PALU_ASSERT(ptInfo);
    return ptInfo->hLeftSkill;
}

HSKILL SkillsGetRightSkill(SSKILLLIST* ptInfo)
{
    PALU_ASSERT(ptInfo);
    return ptInfo->hRightSkill;
}

HSKILL SkillsGetUsedSkill(SSKILLLIST* ptInfo)
{
    PALU_ASSERT(ptInfo);
    return ptInfo->hUsedSkill;
}

// Stores the pointer without checking that the skill belongs to this list; null means that no
// skill is in use.
void SkillsSetUsedSkill(SSKILLLIST* ptInfo, HSKILL hSkill)
{
    PALU_ASSERT(ptInfo);
    ptInfo->hUsedSkill = hSkill;
}

// ---------------------------------------------------------------------------
// Reading a skill
// ---------------------------------------------------------------------------

int32_t SkillsGetType(HSKILL hSkill, const char* szFile, int32_t nLine)
{
    // The 0 answered for null looks the same as the id of a row numbered 0, so the log entry is
    // what tells the two apart.
    if (hSkill == nullptr)
    {
        PaluWriteLog("Null skill passed to SkillsGetType() from FILE:%s  LINE:%d", szFile, nLine);
        return 0;
    }
    return sSkillsGetId(hSkill);
}

const SSKILLSTATS* SkillsGetData(HSKILL hSkill)
{
    return hSkill != nullptr ? hSkill->ptSkillStats : nullptr;
}

int32_t SkillsGetSeqNum(HUNIT hUnit, HSKILL hSkill)
{
    if (hUnit == nullptr || hSkill == nullptr)
    {
        return 0;
    }
    // Players take the number from the skills row. Every other unit is looked up as a monster by
    // its class, except for one skill that always gives 0.
    if (hUnit->eType == UNIT_PLAYER)
    {
        return hSkill->ptSkillStats->nSeqNum;
    }
    const int32_t nSkillId = sSkillsGetId(hSkill);
    return nSkillId == SKILL_CALL_KIN ? 0 : sSkillsGetMonsterSeqNum(hUnit, nSkillId);
}

// Adds up the bonus from all sources without clamping; SkillsGetLevel limits the total after
// adding the base level. The owner is not looked at here, so leaving out item skills is the
// caller's part.
int32_t SkillsGetBonusLevels(HUNIT hUnit, HSKILL hSkill)
{
    if (hUnit == nullptr || hSkill == nullptr)
    {
        return 0;
    }
    const SSKILLSTATS* ptRow = hSkill->ptSkillStats;
    const int32_t nSkillId = ptRow->wSkillId;
    // These three apply to every skill: the bonus stored on the skill itself, the stat for all
    // skills and the levels from the state.
    int32_t nBonus = hSkill->nBonusLevels + StatsGetUnitStat(hUnit, STAT_ALL_SKILL_LEVELS, 0) +
                     SkillsGetStateBonusLevels(hUnit);
    const int32_t nGranted = StatsGetUnitStat(hUnit, STAT_GRANTED_SKILL_LEVEL, nSkillId);
    // Granted levels of a skill the unit uses as its own count at most three.
    bool bCapGranted = false;
    if (hUnit->eType == UNIT_PLAYER)
    {
        // Class and tab bonuses count only for skills of the player's own class. A skill of
        // another class skips both, and its granted levels are not capped.
        if (ptRow->nCharClass == hUnit->nClass)
        {
            nBonus += StatsGetUnitStat(hUnit, STAT_CLASS_SKILL_LEVELS, hUnit->nClass);
            const SSKILLDESCSTATS* ptDesc = DataTablesGetSkillDescStats(ptRow->nSkillDesc);
            if (ptDesc != nullptr && ptDesc->nSkillPage != 0)
            {
                // Pages count from 1 and each class takes eight numbers, so page 2 of class 3 is
                // parameter 2 + 3 * 8 - 1 = 25. Page 0 means no tab and is skipped above, as it
                // would fall into the range of the class before.
                nBonus += StatsGetUnitStat(hUnit, STAT_SKILL_TAB_LEVEL,
                                           ptDesc->nSkillPage + hUnit->nClass * sgcSkillTabsPerClass - 1);
            }
            bCapGranted = true;
        }
    }
    else
    {
        // For other units, a base level above 0 is what makes the skill count as its own.
        bCapGranted = hSkill->nBaseLevel > 0;
    }
    // With 5 granted levels, a capped skill gains 3 and an uncapped one gains 5.
    nBonus += bCapGranted ? std::min(nGranted, sgcMaxGrantedLevels) : nGranted;
    if (ptRow->nEType != 0)
    {
        nBonus += StatsGetUnitStat(hUnit, STAT_ELEMENTAL_SKILL_LEVEL, ptRow->nEType);
    }
    return nBonus + StatsGetUnitStat(hUnit, STAT_CLASS_SKILL_LEVEL, nSkillId);
}

int32_t SkillsGetLevel(HUNIT hUnit, HSKILL hSkill, BOOL bWithBonus)
{
    if (hSkill == nullptr)
    {
        return 0;
    }
    int32_t nLevel = hSkill->nBaseLevel;
    // Item skills keep the level their item gave them. For an own skill, base 2 with a bonus of -5
    // makes -3, which the clamp turns into 0.
    if (bWithBonus && sSkillsIsOwn(hSkill))
    {
        nLevel += SkillsGetBonusLevels(hUnit, hSkill);
    }
    return sSkillsClampLevel(nLevel);
}

int32_t SkillsGetLevelById(HUNIT hUnit, int32_t nSkillId)
{
    // The own skill is used even when an item grants the same skill at a higher level.
    HSKILL hSkill = SkillsGetSkillById(hUnit, nSkillId);
    return hSkill != nullptr ? SkillsGetLevel(hUnit, hSkill, 1) : 0;
}

int32_t SkillsGetBonusLevelsById(HUNIT hUnit, int32_t nSkillId)
{
    // Gives only the bonus stored on the own skill; what stats and states add is part of
    // SkillsGetBonusLevels.
    const SSKILL* ptSkill = sSkillsFindOwn(hUnit, nSkillId);
    return ptSkill != nullptr ? ptSkill->nBonusLevels : 0;
}

int32_t SkillsGetStateBonusLevels(HUNIT hUnit)
{
    constexpr int32_t nShrineLevels = 2;
    return StatsGetState(hUnit, STATE_SHRINE_SKILL) ? nShrineLevels : 0;
}

void SkillsSetBonusLevels(HUNIT hUnit, int32_t nSkillId, int32_t nLevels)
{
    // A missing skill is added only for a positive bonus, so setting 0 on a skill the unit lacks
    // does not put it in the list.
    HSKILL hSkill = sSkillsGetForBonus(hUnit, nSkillId, nLevels > 0);
    if (hSkill == nullptr)
    {
        return;
    }
    hSkill->nBonusLevels = nLevels;
    SkillsUpdatePassiveState(hUnit, nSkillId);
}

int32_t SkillsAddBonusLevels(HUNIT hUnit, int32_t nSkillId, int32_t nDelta)
{
    HSKILL hSkill = sSkillsGetForBonus(hUnit, nSkillId, nDelta > 0);
    if (hSkill == nullptr)
    {
        return 0;
    }
    // The stored bonus stops at 0, but the sum is returned as it came out: a bonus of 1 with a
    // delta of -3 stores 0 and returns -2.
    const int32_t nSum = hSkill->nBonusLevels + nDelta;
    hSkill->nBonusLevels = std::max(nSum, 0);
    return nSum;
}

int32_t SkillsGetReqLevel(int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    return ptRow != nullptr ? ptRow->nReqLevel : SKILLS_NO_REQ_LEVEL;
}

int32_t SkillsGetNextReqLevel(HUNIT hUnit, int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (ptRow == nullptr)
    {
        return SKILLS_NO_REQ_LEVEL;
    }
    // Each base level raises the requirement by one: a row asking for 6 with the skill at base
    // level 3 gives 9. Bonus levels do not count.
    const SSKILL* ptSkill = sSkillsFindOwn(hUnit, nSkillId);
    return ptRow->nReqLevel + (ptSkill != nullptr ? ptSkill->nBaseLevel : 0);
}

int32_t SkillsGetAnimMode(HUNIT hUnit, HSKILL hSkill)
{
    return hUnit != nullptr && hSkill != nullptr ? hSkill->nAnimMode : 0;
}

int32_t SkillsGetMode(HSKILL hSkill)
{
    return hSkill != nullptr ? hSkill->nAnimMode : 0;
}

void SkillsSetAnimMode(HSKILL hSkill, int32_t nMode)
{
    // A mode out of range is ignored and the old one stays.
    if (hSkill != nullptr && nMode >= 0 && nMode <= SKILLS_MAX_ANIM_MODE)
    {
        hSkill->nAnimMode = nMode;
    }
}

int32_t SkillsGetRange(HSKILL hSkill)
{
    return hSkill != nullptr ? hSkill->ptSkillStats->nRange : 0;
}

uint32_t SkillsGetOwnerItemId(HSKILL hSkill)
{
    // For the unit's own skill the answer is SKILLS_OWN_SKILL, which is a marker and not an item
    // id.
    PALU_ASSERT(hSkill);
    return hSkill->dwOwnerId;
}

BOOL SkillsGetItemSkillInfo(HSKILL hSkill, uint32_t* pdwOwnerId, int32_t* pnSkillId, int32_t* pnLevel,
                            int32_t* pnItemValue)
{
    PALU_ASSERT(hSkill);
    // An own skill has no item behind it: the answer is 0 and the outputs are not written. For a
    // granted skill, a caller can pass null for each value it does not need.
    if (sSkillsIsOwn(hSkill))
    {
        return 0;
    }
    if (pdwOwnerId != nullptr)
    {
        *pdwOwnerId = hSkill->dwOwnerId;
    }
    if (pnSkillId != nullptr)
    {
        *pnSkillId = sSkillsGetId(hSkill);
    }
    if (pnLevel != nullptr)
    {
        *pnLevel = hSkill->nBaseLevel;
    }
    if (pnItemValue != nullptr)
    {
        *pnItemValue = hSkill->nItemValue;
    }
    return 1;
}

BOOL SkillsSetItemSkillValue(HSKILL hSkill, int32_t nValue)
{
    PALU_ASSERT(hSkill);
    // The item value is kept only for granted skills, so an own skill is refused and stays
    // unchanged.
    if (sSkillsIsOwn(hSkill))
    {
        return 0;
    }
    hSkill->nItemValue = nValue;
    return 1;
}

uint32_t SkillsGetFlags(HSKILL hSkill)
{
    return hSkill != nullptr ? hSkill->dwFlags : 0;
}

void SkillsSetFlags(HSKILL hSkill, uint32_t dwFlags)
{
    SSKILL* ptSkill = hSkill;
    PALU_ASSERT(ptSkill);
    ptSkill->dwFlags = dwFlags;
}

namespace
{

// The caller's values of a skill, each asserting "ptSkill".
template <typename T> T sSkillsGetValue(HSKILL hSkill, T SSKILL::*pField)
{
    // The field is named by a member pointer, so one body serves signed and unsigned fields, and
    // the local variable keeps the assertion text the same for all of them.
    const SSKILL* ptSkill = hSkill;
    PALU_ASSERT(ptSkill);
    return ptSkill->*pField;
}

// T is deduced from both the field and the value, so the two types must match exactly or the call
// does not compile.
template <typename T> void sSkillsSetValue(HSKILL hSkill, T SSKILL::*pField, T tValue)
{
    SSKILL* ptSkill = hSkill;
    PALU_ASSERT(ptSkill);
    ptSkill->*pField = tValue;
}

} // namespace

int32_t SkillsGetValueA(HSKILL hSkill)
{
    return sSkillsGetValue(hSkill, &SSKILL::nValueA);
}

void SkillsSetValueA(HSKILL hSkill, int32_t nValue)
{
    sSkillsSetValue(hSkill, &SSKILL::nValueA, nValue);
}

int32_t SkillsGetTargetType(HSKILL hSkill)
{
    return sSkillsGetValue(hSkill, &SSKILL::nTargetType);
}

void SkillsSetTargetType(HSKILL hSkill, int32_t nType)
{
    sSkillsSetValue(hSkill, &SSKILL::nTargetType, nType);
}

uint32_t SkillsGetTargetId(HSKILL hSkill)
{
    return sSkillsGetValue(hSkill, &SSKILL::dwTargetId);
}

void SkillsSetTargetId(HSKILL hSkill, uint32_t dwId)
{
    sSkillsSetValue(hSkill, &SSKILL::dwTargetId, dwId);
}

int32_t SkillsGetValueB(HSKILL hSkill)
{
    return sSkillsGetValue(hSkill, &SSKILL::nValueB);
}

void SkillsSetValueB(HSKILL hSkill, int32_t nValue)
{
    sSkillsSetValue(hSkill, &SSKILL::nValueB, nValue);
}

int32_t SkillsGetValueC(HSKILL hSkill)
{
    return sSkillsGetValue(hSkill, &SSKILL::nValueC);
}

void SkillsSetValueC(HSKILL hSkill, int32_t nValue)
{
    sSkillsSetValue(hSkill, &SSKILL::nValueC, nValue);
}

int32_t SkillsGetValueD(HSKILL hSkill)
{
    return sSkillsGetValue(hSkill, &SSKILL::nValueD);
}

void SkillsSetValueD(HSKILL hSkill, int32_t nValue)
{
    sSkillsSetValue(hSkill, &SSKILL::nValueD, nValue);
}

void SkillsClearValuesCD(HSKILL hSkill)
{
    SSKILL* ptSkill = hSkill;
    PALU_ASSERT(ptSkill);
    ptSkill->nValueC = 0;
    ptSkill->nValueD = 0;
}

int32_t SkillsGetQuantity(HSKILL hSkill)
{
    return sSkillsGetValue(hSkill, &SSKILL::nQuantity);
}

void SkillsSetQuantity(HSKILL hSkill, int32_t nQuantity)
{
    sSkillsSetValue(hSkill, &SSKILL::nQuantity, nQuantity);
}

uint32_t SkillsSwapListExtra(HUNIT hUnit, uint32_t dwValue)
{
    SSKILLLIST* ptList = sSkillsGetList(hUnit);
    // Without a list the value is dropped, and the 0 returned looks the same as a previous value
    // of 0.
    if (ptList == nullptr)
    {
        return 0;
    }
    const uint32_t dwPrevious = ptList->dwExtra;
    ptList->dwExtra = dwValue;
    return dwPrevious;
}

uint32_t SkillsGetListExtra(HUNIT hUnit)
{
    const SSKILLLIST* ptList = sSkillsGetList(hUnit);
    return ptList != nullptr ? ptList->dwExtra : 0;
}

// ---------------------------------------------------------------------------
// The skills of a unit record
// ---------------------------------------------------------------------------

HSKILL UnitGetFirstSkill(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    // A unit without a list gives null here, while the left, right and used skill readers below
    // assert on it.
    return static_cast<HSKILL>(SkillsGetNext(hUnit->ptSkillList));
}

HSKILL UnitGetLeftSkill(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    return SkillsGetLeftSkill(hUnit->ptSkillList);
}

HSKILL UnitGetRightSkill(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    return SkillsGetRightSkill(hUnit->ptSkillList);
}

HSKILL UnitGetUsedSkill(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    return SkillsGetUsedSkill(hUnit->ptSkillList);
}

void UnitSetUsedSkill(HUNIT hUnit, HSKILL hSkill)
{
    PALU_ASSERT(hUnit);
    SkillsSetUsedSkill(hUnit->ptSkillList, hSkill);
}

HSKILL UnitFindSkill(HUNIT hUnit, int32_t nSkillId)
{
    PALU_ASSERT(hUnit);
    // An id without a row asserts, unlike in SkillsGetSkillById, which answers null.
    const SSKILLSTATS* ptRow = sSkillsGetRowChecked(nSkillId);
    for (SSKILL* ptSkill = UnitGetFirstSkill(hUnit); ptSkill != nullptr; ptSkill = ptSkill->hNext)
    {
        // Compares row addresses, which works because each skill keeps the pointer the table gave
        // out. The owner is ignored, so the first skill in chain order wins, even when it is a
        // granted one and an own one follows.
        if (ptSkill->ptSkillStats == ptRow)
        {
            return ptSkill;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Entry points that ignore their argument
// ---------------------------------------------------------------------------

int32_t CommonReturnOne1Arg(void* /*pIgnored*/)
{
    // The argument is never read, so any pointer may be passed, null included; the same holds for
    // CommonReturnZero1Arg.
    return 1;
}

int32_t CommonReturnZero1Arg(void* /*pIgnored*/)
{
    return 0;
}
