// Skill formulas: evaluation of the compiled formula columns for a unit, a
// skill and a level, the calc codes that formulas and the game server read,
// and the stat lists of passive skills' states.
#include "KaCommon/SKILLS/SkillsCalc.h"

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// The formula context; the unit comes first, as the shared item functions expect.
struct SSKILLCALCCONTEXT
{
    HUNIT hUnit;
    int32_t nSkillId;
    int32_t nLevel;
};

// Formulas may name calc codes that evaluate other formulas; a table whose
// formulas refer to each other in a circle ends at this depth with 0.
constexpr int32_t sgcMaxCalcDepth = 16;
// Each thread counts for itself, so an evaluation on one thread does not use up the depth of
// another.
thread_local int32_t sgnCalcDepth = 0;

// Counts one level of formula nesting for as long as it lives.
class SCALCDEPTH
{
public:
    SCALCDEPTH() { ++sgnCalcDepth; }
    ~SCALCDEPTH() { --sgnCalcDepth; }
    SCALCDEPTH(const SCALCDEPTH&) = delete;
    SCALCDEPTH& operator=(const SCALCDEPTH&) = delete;
    // Asked before the count is raised: counts 0 to 15 pass, so 16 evaluations can nest and the
    // next one inside them gives 0.
    static bool IsTooDeep() { return sgnCalcDepth >= sgcMaxCalcDepth; }
};

// Answers a calc code named in a formula, for the skill and level whose formula is running. The
// code may lead to another formula column and so back into sSkillsEvalCode, the recursion that the
// depth limit bounds.
int32_t sSkillsCalcReference(int32_t nCode, void* pContext)
{
    const auto* ptContext = static_cast<const SSKILLCALCCONTEXT*>(pContext);
    return SkillsGetCalcValue(ptContext->hUnit, nCode, ptContext->nSkillId, ptContext->nLevel);
}

// "skill" (skill, code): the code for the unit's own level of that skill.
int32_t sSkillsCalcSkill(const int32_t* pnArgs, void* pContext)
{
    HUNIT hUnit = static_cast<const SSKILLCALCCONTEXT*>(pContext)->hUnit;
    // The level comes from the unit and not from the running formula. At level 0 the plain
    // parameters (codes 8 to 15) still answer.
    return SkillsGetCalcValue(hUnit, pnArgs[1], pnArgs[0], SkillsGetLevelById(hUnit, pnArgs[0]));
}

// "miss" (missile, code): a missile calc code with the unit as the owner.
int32_t sSkillsCalcMissile(const int32_t* pnArgs, void* pContext)
{
    const auto* ptContext = static_cast<const SSKILLCALCCONTEXT*>(pContext);
    return MissileGetCalcParam(nullptr, ptContext->hUnit, pnArgs[1], pnArgs[0], ptContext->nLevel);
}

// "sklvl" (skill, code 1, code 2): code 2 of that skill at the level that
// code 1 gives for the current skill.
int32_t sSkillsCalcSkillAtLevel(const int32_t* pnArgs, void* pContext)
{
    const auto* ptContext = static_cast<const SSKILLCALCCONTEXT*>(pContext);
    // The first code only supplies a level: code 16, for one, answers the current level, so the
    // other skill is then read at the level of this one, whatever the unit's own level in it.
    const int32_t nLevel =
        SkillsGetCalcValue(ptContext->hUnit, pnArgs[1], ptContext->nSkillId, ptContext->nLevel);
    return SkillsGetCalcValue(ptContext->hUnit, pnArgs[2], pnArgs[0], nLevel);
}

// In the order of the skill formula functions' numbers.
constexpr std::array<SFORMULAFUNCTION, 7> sgctSkillCalcFunctions = {{
    {ITEMSCalcMin, 2},
    {ITEMSCalcMax, 2},
    {ITEMSCalcRand, 2},
    {sSkillsCalcSkill, 2},
    {sSkillsCalcMissile, 2},
    {ITEMSCalcStat, 2},
    {sSkillsCalcSkillAtLevel, 3},
}};

int32_t sSkillsEvalCode(const uint8_t* pCode, int32_t nSize, HUNIT hUnit, int32_t nPosition, int32_t nSkillId,
                        int32_t nLevel)
{
    // Compared as unsigned, so a negative position becomes a huge one and fails too: with a size
    // of 100, position 99 passes while 100 and -1 give 0.
    if (pCode == nullptr || static_cast<uint32_t>(nPosition) >= static_cast<uint32_t>(nSize) ||
        SCALCDEPTH::IsTooDeep())
    {
        return 0;
    }
    const SCALCDEPTH tDepth;
    SSKILLCALCCONTEXT tContext{hUnit, nSkillId, nLevel};
    // The evaluator gets the bytes from the position to the end of the whole code block, not the
    // length of this one formula.
    return PaluEvaluateFormula(pCode + nPosition, static_cast<uint32_t>(nSize - nPosition),
                               sSkillsCalcReference, sgctSkillCalcFunctions.data(),
                               static_cast<int>(sgctSkillCalcFunctions.size()), &tContext);
}

int32_t sSkillsClampLevel(int32_t nLevel)
{
    return std::clamp(nLevel, 0, std::max(0, DataTablesGetMaxLevel(0)));
}

// first + (level - 1) x per level, wrapped to 32 bits.
int32_t sSkillsLinear(int32_t nLevel, int32_t nFirst, int32_t nPerLevel)
{
    // With first 10 and 3 per level, level 5 gives 10 + 4 x 3 = 22, and level 0 gives 7, one step
    // below the first value.
    return static_cast<int32_t>(nFirst + (static_cast<int64_t>(nLevel) - 1) * nPerLevel);
}

// Missile k (0 to 2) of the skill's description row; -1 when the row or the
// missile is not in its table.
int32_t sSkillsGetDescMissile(const SSKILLSTATS* ptRow, int32_t nIndex)
{
    const SSKILLDESCSTATS* ptDesc = DataTablesGetSkillDescStats(ptRow->nSkillDesc);
    if (ptDesc == nullptr)
    {
        return -1;
    }
    const int32_t nMissile = ptDesc->nDescMissile[nIndex];
    return DataTablesGetMissileStats(nMissile) != nullptr ? nMissile : -1;
}

// Codes 26 to 34 and 43 to 48: minimum, maximum damage or length of missile
// 1 to 3; bShifted gives whole points of the damage.
int32_t sSkillsGetMissileValue(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nIndex, int32_t nWhat,
                               int32_t nLevel, bool bShifted)
{
    const int32_t nMissile = sSkillsGetDescMissile(ptRow, nIndex);
    if (nMissile < 0 || nLevel < 1)
    {
        return 0;
    }
    // Damage is held in 1/256 points: 640 >> 8 gives 2. The length is not shifted in either case.
    const int32_t nShift = bShifted ? 8 : 0;
    switch (nWhat)
    {
    case 0:
        return MissileGetElemMinDamage(nullptr, hUnit, nMissile, nLevel) >> nShift;
    case 1:
        return MissileGetElemMaxDamage(nullptr, hUnit, nMissile, nLevel) >> nShift;
    default:
        return MissileGetElemLength(nullptr, nMissile, nLevel);
    }
}

int32_t sSkillsGetMissileRange(const SSKILLSTATS* ptRow, int32_t nIndex, int32_t nLevel)
{
    const SMISSILESTATS* ptMissile = DataTablesGetMissileStats(sSkillsGetDescMissile(ptRow, nIndex));
    // The whole level is multiplied here, not level - 1: range 50 with 5 per level gives 65 at
    // level 3 and the plain 50 at level 0.
    return ptMissile != nullptr ? ptMissile->nRange + nLevel * ptMissile->nLevRange : 0;
}

// The codes that need a level of 1 or more.
bool sSkillsCodeNeedsLevel(int32_t nCode)
{
    // Codes such as 17 to 19 are not listed because the functions they lead to test the level
    // themselves. Code 7 is not listed either: the curve is 0 at level 0, so it answers the
    // smaller of its two parameters.
    return nCode <= 6 || nCode == 20 || nCode == 21 || nCode == 22 || (nCode >= 26 && nCode <= 34) ||
           (nCode >= 42 && nCode <= 48);
}

} // namespace

int32_t SkillsEvalCalc(HUNIT hUnit, int32_t nPosition, int32_t nSkillId, int32_t nLevel)
{
    return sSkillsEvalCode(sgtDataTables.pSkillsCode, sgtDataTables.nSkillsCodeSize, hUnit, nPosition,
                           nSkillId, nLevel);
}

int32_t SkillsEvalDescCalc(HUNIT hUnit, int32_t nPosition, int32_t nSkillId, int32_t nLevel)
{
    return sSkillsEvalCode(sgtDataTables.pSkillDescCode, sgtDataTables.nSkillDescCodeSize, hUnit, nPosition,
                           nSkillId, nLevel);
}

// Groups of neighbouring codes are turned into an index by arithmetic first, and the switch takes
// the codes left over. A new code needs a place in one of them, and in sSkillsCodeNeedsLevel when
// it has no answer below level 1.
int32_t SkillsGetCalcValue(HUNIT hUnit, int32_t nCode, int32_t nSkillId, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    // Keeps the low byte of negative codes too: 272 is read as 16, and -1 becomes 255, which is
    // above the last code and gives 0.
    const int32_t nCalc = static_cast<int32_t>(static_cast<uint32_t>(nCode) & 0xFF);
    if (ptRow == nullptr || nCalc > SKILLS_MAX_CALC_CODE || (sSkillsCodeNeedsLevel(nCalc) && nLevel < 1))
    {
        return 0;
    }
    const int32_t* pnParam = ptRow->nParam;
    const int32_t L = nLevel;
    // Halving finds the pair: codes 4 and 5 both give index 4 and use parameters 4 and 5, the
    // first on a straight line and the second on the curve.
    if (nCalc <= 7)
    {
        // Pairs of parameters: linear in the level for even codes, the
        // diminishing curve for odd ones.
        const int32_t nFirst = pnParam[nCalc / 2 * 2];
        const int32_t nSecond = pnParam[nCalc / 2 * 2 + 1];
        return nCalc % 2 == 0 ? sSkillsLinear(L, nFirst, nSecond) : SkillsCalcDiminishing(L, nFirst, nSecond);
    }
    if (nCalc <= 15)
    {
        return pnParam[nCalc - 8];
    }
    // Three codes for each missile: 31 - 26 = 5 gives missile index 1 and value 2, the length of
    // the second missile.
    if (nCalc >= 26 && nCalc <= 34)
    {
        return sSkillsGetMissileValue(hUnit, ptRow, (nCalc - 26) / 3, (nCalc - 26) % 3, L, true);
    }
    if (nCalc >= 35 && nCalc <= 37)
    {
        return sSkillsGetMissileRange(ptRow, nCalc - 35, L);
    }
    if (nCalc >= 43 && nCalc <= 48)
    {
        return sSkillsGetMissileValue(hUnit, ptRow, (nCalc - 43) / 2, (nCalc - 43) % 2, L, false);
    }
    // The codes 55 to 58 and 60 to 70 run another formula column of the same row at the same
    // level. A formula that names its own column this way calls itself until the depth limit
    // answers 0.
    if (nCalc >= 55 && nCalc <= 58)
    {
        return SkillsEvalCalc(hUnit, ptRow->nCalc[nCalc - 55], nSkillId, L);
    }
    if (nCalc >= 60 && nCalc <= 65)
    {
        return SkillsEvalCalc(hUnit, ptRow->nAuraStatCalc[nCalc - 60], nSkillId, L);
    }
    if (nCalc >= 66 && nCalc <= 70)
    {
        return SkillsEvalCalc(hUnit, ptRow->nPassiveCalc[nCalc - 66], nSkillId, L);
    }
    switch (nCalc)
    {
    case 16:
        return L;
    // Codes 17, 18, 38 and 39 leave mastery out; 49, 50, 52 and 53 include it. In both sets the
    // lower pair drops the fraction of the 1/256 points and the higher pair keeps it.
    case 17:
        return SkillsGetElemMinDamage(hUnit, nSkillId, L, 0) >> 8;
    case 18:
        return SkillsGetElemMaxDamage(hUnit, nSkillId, L, 0) >> 8;
    case 19:
    case 51:
        return SkillsGetElemLength(hUnit, nSkillId, L, 0);
    case 20:
        return ptRow->nToHitCalc != SKILL_FORMULA_NONE ? SkillsEvalCalc(hUnit, ptRow->nToHitCalc, nSkillId, L)
                                                       : sSkillsLinear(L, ptRow->nToHit, ptRow->nLevToHit);
    case 21:
        return sSkillsManaCost(ptRow, L, 2) >> 8;
    case 22:
        return sSkillsManaCost(ptRow, L, 25) >> 8;
    case 23:
    case 24:
    case 25:
        return SkillsGetItemTypeBonusCalc(hUnit, nSkillId, L, nCalc - 23);
    case 38:
        return SkillsGetElemMinDamage(hUnit, nSkillId, L, 0);
    case 39:
        return SkillsGetElemMaxDamage(hUnit, nSkillId, L, 0);
    case 40:
        return hUnit != nullptr ? StatsGetUnitStat(hUnit, STAT_LEVEL, 0) : 0;
    case 41:
    {
        HSKILL hSkill = SkillsGetSkillById(hUnit, nSkillId);
        return hSkill != nullptr ? sSkillsClampLevel(hSkill->nBaseLevel) : 0;
    }
    case 42:
        return sSkillsManaCost(ptRow, L, 2);
    case 49:
        return SkillsGetElemMinDamage(hUnit, nSkillId, L, 1) >> 8;
    case 50:
        return SkillsGetElemMaxDamage(hUnit, nSkillId, L, 1) >> 8;
    case 52:
        return SkillsGetElemMinDamage(hUnit, nSkillId, L, 1);
    case 53:
        return SkillsGetElemMaxDamage(hUnit, nSkillId, L, 1);
    case 54:
        return SkillsEvalCalc(hUnit, ptRow->nAuraLenCalc, nSkillId, L);
    case 59:
        return SkillsEvalCalc(hUnit, ptRow->nAuraRangeCalc, nSkillId, L);
    case 71:
        return SkillsEvalCalc(hUnit, ptRow->nPetMax, nSkillId, L);
    default: // 72
        return SkillsEvalCalc(hUnit, ptRow->nSkPoints, nSkillId, L);
    }
}

// ---------------------------------------------------------------------------
// Passive states
// ---------------------------------------------------------------------------

int32_t SkillsGetPassiveState(int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    return ptRow != nullptr && ptRow->nPassiveState > 0 ? ptRow->nPassiveState : 0;
}

// The skill level stored in the state's stat list tells whether the list is current, so the
// formulas run again only when that level differs.
void SkillsUpdatePassiveState(HUNIT hUnit, int32_t nSkillId)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkillId);
    if (hUnit == nullptr || hUnit->ptStatList == nullptr || ptRow == nullptr)
    {
        return;
    }
    const int32_t nState = ptRow->nPassiveState;
    if (nState < 1 || nState >= sgtDataTables.nStateStats)
    {
        return;
    }
    HSKILL hSkill = SkillsGetSkillById(hUnit, nSkillId);
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    // Counts as level 0 below, so the passive list leaves the unit as long as the aura state is
    // on.
    const bool bAuraHeld = ptRow->nAuraState > 0 && StatsGetState(hUnit, ptRow->nAuraState);
    const int32_t nLevel = hSkill != nullptr && !bAuraHeld ? SkillsGetLevel(hUnit, hSkill, 1) : 0;
    if (nLevel == 0)
    {
        if (ptList != nullptr)
        {
            StatsFreeList(ptList);
        }
        return;
    }
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(hUnit->hPool, 0, 0, hUnit->eType, hUnit->dwUnitId);
        if (ptList == nullptr)
        {
            return;
        }
        // The next call finds the list by this state number; without it, each call would add
        // another list.
        StatsSetListState(ptList, nState);
        StatsAttachList(hUnit, ptList, 1);
    }
    if (StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0) == nLevel)
    {
        return;
    }
    const int32_t nParam = ptRow->nPassiveIType > 0 ? ptRow->nPassiveIType : 0;
    for (int32_t k = 0; k < 5; ++k)
    {
        // The first empty or unknown stat ends the list of columns; columns behind a gap are not
        // read.
        const int32_t nStat = ptRow->nPassiveStat[k];
        if (nStat < 0 || nStat >= sgtDataTables.nNumStats)
        {
            break;
        }
        StatsSetListStatChecked(ptList, nStat,
                                SkillsEvalCalc(hUnit, ptRow->nPassiveCalc[k], nSkillId, nLevel), nParam);
    }
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkillId, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, nLevel, 0);
    StatsSetStateChanged(hUnit, nState, 1);
}

int32_t SkillsUpdateAllPassiveStates(HUNIT hUnit)
{
    const int32_t nCount = sgtDataTables.nPassiveStateSkills;
    if (hUnit == nullptr || hUnit->ptSkillList == nullptr || sgtDataTables.pwPassiveStateSkills == nullptr)
    {
        // The answer is the length of the table's list and says nothing about what was updated; a
        // null unit gets it too.
        return nCount;
    }
    for (int32_t i = 0; i < nCount; ++i)
    {
        const int32_t nSkillId = sgtDataTables.pwPassiveStateSkills[i];
        const int32_t nState = SkillsGetPassiveState(nSkillId);
        // Only states the unit already has are refreshed; a passive whose state is missing is not
        // started here. The loop runs over the table, so a list freed inside
        // SkillsUpdatePassiveState does not disturb it.
        if (nState > 0 && SkillsGetSkillById(hUnit, nSkillId) != nullptr && StatsGetState(hUnit, nState))
        {
            SkillsUpdatePassiveState(hUnit, nSkillId);
        }
    }
    return nCount;
}
