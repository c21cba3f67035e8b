// Full values of stats that take part in an op: computed afresh from the
// unit list's own base value, the values of its attached lists and the ops
// that feed the stat from their source stats, and stored with the change
// callback; an update also brings the op stats and the stats based on the
// changed one up to date.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/Stats/StatsInternal.h"

namespace
{

enum STATOP : uint8_t
{
    STATOP_NONE = 0,
    STATOP_PERCENT = 1,         // percent of the item's own (or the summed) value
    STATOP_BYBASE = 2,          // source x op base of the list >> param
    STATOP_BYBASEPERCENT = 3,   // ... as a percent
    STATOP_BYUNIT = 4,          // source x op base of the unit the list is attached to >> param
    STATOP_BYUNITPERCENT = 5,   // ... as a percent
    STATOP_BYTIME = 6,          // by-time value of the source
    STATOP_BYTIMEPERCENT = 7,   // ... as a percent
    STATOP_MANAPERMAGIC = 8,    // class mana per point of the source's bonus
    STATOP_LIFEPERVITALITY = 9, // class life (stamina for stat 11) per point of the bonus
    STATOP_UNUSED10 = 10,
    STATOP_UNITPERCENT = 11, // percent for players and monsters
    STATOP_UNUSED12 = 12,
    STATOP_ITEMPERCENT = 13, // percent of the item's own value
};

// Class values per point count 1/256 life, mana or stamina; a point adds 64
// of them for each step of the table's value.
constexpr int32_t sgcPerPointScale = 64;

constexpr uint32_t sgcPercentBaseLimit = 0x100000;
constexpr int sgcMaxShift = 63;
constexpr int32_t sgcPercentLimit = 0x10000;

bool sIsValidStat(uint16_t wStat)
{
    return wStat < sgtDataTables.nNumStats && sgtDataTables.ptStatsDesc != nullptr;
}

int32_t sWrapAdd(int32_t nLeft, int64_t nRight)
{
    return static_cast<int32_t>(static_cast<uint32_t>(nLeft) + static_cast<uint32_t>(nRight));
}

bool sIsPlayerOrMonster(int32_t eType)
{
    return eType == UNIT_PLAYER || eType == UNIT_MONSTER;
}

// The unit the list is attached to when it is a player or a monster.
HUNIT sAttachedPlayerOrMonster(const SSTATLISTEX* ptList)
{
    const HUNIT hUnit = ptList->hUnit;
    return hUnit != nullptr && sIsPlayerOrMonster(hUnit->eType) ? hUnit : nullptr;
}

// The op base's value that scales an op of kind 2 or 3 (in the list itself)
// or 4 or 5 (in the unit the list is attached to), shifted by its `valshift`;
// 0 when the op has nothing to read.
int32_t sOpBaseValue(SSTATLISTEX* ptList, uint8_t nOp, uint16_t wOpBase)
{
    if (!sIsValidStat(wOpBase))
    {
        return 0;
    }
    const SSTATSDESC* ptBase = StatsGetRow(wOpBase);
    if (nOp == STATOP_BYBASE || nOp == STATOP_BYBASEPERCENT)
    {
        if (!sIsPlayerOrMonster(ptList->eOwnerType))
        {
            return 0;
        }
        return StatsArrayGet(ptList->tFullStats, StatsMakeKey(wOpBase, 0)) >> ptBase->nValShift;
    }
    const HUNIT hUnit = sAttachedPlayerOrMonster(ptList);
    return hUnit != nullptr ? StatsGetUnitStat(hUnit, wOpBase, 0) >> ptBase->nValShift : 0;
}

// The own base value of an item owner, with the minimum rule; 0 otherwise.
int32_t sItemOwnValue(const SSTATLISTEX* ptList, int nStat)
{
    const HUNIT hOwner = ptList->hOwnerUnit;
    return hOwner != nullptr && hOwner->eType == UNIT_ITEM ? StatsGetUnitBaseStat(hOwner, nStat, 0) : 0;
}

// The character stats row of a player owner, or null.
const SCHARSTATS* sPlayerClassRow(const SSTATLISTEX* ptList)
{
    const HUNIT hOwner = ptList->hOwnerUnit;
    const SCHARSTATS* ptRows = DataTablesGetCharStatsTable();
    if (hOwner == nullptr || hOwner->eType != UNIT_PLAYER || ptRows == nullptr || hOwner->nClass < 0 ||
        hOwner->nClass >= sgtDataTables.nCharStats)
    {
        return nullptr;
    }
    return &ptRows[hOwner->nClass];
}

// The by-time value of the source at the current day angle of the owner's act.
bool sByTimeValue(const SSTATLISTEX* ptList, int32_t nSource, int32_t* pnValue)
{
    const HUNIT hOwner = ptList->hOwnerUnit;
    if (hOwner == nullptr || hOwner->ptAct == nullptr)
    {
        return false;
    }
    int32_t nAngle = 0;
    const int32_t nCycle = EnvGetCycleAngle(hOwner->ptAct, &nAngle);
    *pnValue = ITEMSGetByTimeValue(nSource, nCycle, nAngle, nullptr, nullptr, nullptr);
    return true;
}

// The stats that hold a value in a unit list: in its base or full array or
// in an attached list it sums. Keys with a parameter count for their stat.
struct SSTATSPRESENT
{
    std::array<uint64_t, (MAX_STATS + 63) / 64> adwBits{};
};

void sMarkPresent(SSTATSPRESENT& tPresent, const SSTATARRAY& tArray)
{
    for (int nIndex = 0; nIndex < tArray.nCount; ++nIndex)
    {
        // Keys beyond the rows are never part of an op, and no row reads them.
        const auto nStat = static_cast<uint32_t>(StatsKeyGetStat(tArray.ptEntries[nIndex].nKey));
        if (nStat < static_cast<uint32_t>(MAX_STATS))
        {
            tPresent.adwBits[nStat / 64] |= uint64_t{1} << (nStat % 64);
        }
    }
}

void sGatherPresent(SSTATLISTEX* ptUnitList, SSTATSPRESENT& tPresent)
{
    tPresent = SSTATSPRESENT{};
    sMarkPresent(tPresent, ptUnitList->tBaseStats);
    sMarkPresent(tPresent, ptUnitList->tFullStats);
    for (SSTATLIST* ptAttached = ptUnitList->ptActiveChain; ptAttached != nullptr;
         ptAttached = ptAttached->ptNext)
    {
        sMarkPresent(tPresent, StatsSourceArray(ptAttached));
    }
}

// Deeper op chains than this are not looked into: they take the full update.
constexpr int sgcMaxSettledDepth = 16;

// Whether the stat computes to 0 and has no full entry: neither it nor any
// stat its ops read holds a value in the list (every op adds nothing
// without a source value).
bool sIsAbsentTree(const SSTATSPRESENT& tPresent, uint16_t wStat, int nDepth)
{
    if (nDepth > sgcMaxSettledDepth || !sIsValidStat(wStat) || wStat >= MAX_STATS ||
        (tPresent.adwBits[wStat / 64] & (uint64_t{1} << (wStat % 64))) != 0)
    {
        return false;
    }
    const SSTATSDESC* ptRow = StatsGetRow(wStat);
    if (ptRow == nullptr || !ptRow->bOpTarget)
    {
        return ptRow != nullptr;
    }
    for (const SSTATOPENTRY& tEntry : ptRow->atOpEntries)
    {
        if (tEntry.nOp == STATOP_NONE)
        {
            break;
        }
        if (!sIsAbsentTree(tPresent, tEntry.wStat, nDepth + 1))
        {
            return false;
        }
    }
    return true;
}

// Whether bringing the stat up to date would change nothing and call no
// callback: it stays 0 without an entry, and so do the op stats it feeds.
// A new missile's level reaches some thirty stats based on it, all absent.
bool sIsSettledZero(const SSTATSPRESENT& tPresent, uint16_t wStat, int nDepth)
{
    if (!sIsAbsentTree(tPresent, wStat, nDepth))
    {
        return false;
    }
    const SSTATSDESC* ptRow = StatsGetRow(wStat);
    if (ptRow == nullptr || !ptRow->bInOp)
    {
        return ptRow != nullptr;
    }
    for (const uint16_t wTarget : ptRow->awOpStat)
    {
        if (!sIsValidStat(wTarget))
        {
            break;
        }
        if (!sIsSettledZero(tPresent, wTarget, nDepth + 1))
        {
            return false;
        }
    }
    return true;
}

// Whether the list holds values of this stat alone, with nothing attached:
// a new unit's list when its first stat is set.
bool sHoldsOnlyStat(const SSTATLISTEX* ptUnitList, int nStat)
{
    if (ptUnitList->ptActiveChain != nullptr)
    {
        return false;
    }
    for (const SSTATARRAY* ptArray : {&ptUnitList->tBaseStats, &ptUnitList->tFullStats})
    {
        for (int nIndex = 0; nIndex < ptArray->nCount; ++nIndex)
        {
            if (StatsKeyGetStat(ptArray->ptEntries[nIndex].nKey) != nStat)
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace

int32_t StatsPercentOf(int32_t nBase, int32_t nPercent)
{
    int64_t nProduct = 0;
    if (nBase > static_cast<int32_t>(sgcPercentBaseLimit))
    {
        nProduct = static_cast<int64_t>(nBase / 100) * nPercent;
    }
    else if (nPercent > sgcPercentLimit)
    {
        nProduct = static_cast<int64_t>(nPercent / 100) * nBase;
    }
    else
    {
        nProduct = static_cast<int64_t>(nBase) * nPercent / 100;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(nProduct));
}

int32_t sStatsCalcFullValue(SSTATLISTEX* ptUnitList, int32_t nKey)
{
    const int nStat = StatsKeyGetStat(nKey);
    const SSTATSDESC* ptRow = StatsGetRow(nStat);
    if (ptUnitList == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    const bool bDamageRelated = (ptRow->dwFlags & STATSDESCFLAG_DAMAGERELATED) != 0;
    int32_t nValue = StatsArrayGet(ptUnitList->tBaseStats, nKey);
    for (SSTATLIST* ptAttached = ptUnitList->ptActiveChain; ptAttached != nullptr;
         ptAttached = ptAttached->ptNext)
    {
        if (bDamageRelated && (ptAttached->dwFlags & STATLIST_DISABLED) != 0)
        {
            continue;
        }
        nValue = sWrapAdd(nValue, StatsArrayGet(StatsSourceArray(ptAttached), nKey));
    }
    if (!ptRow->bOpTarget)
    {
        return nValue;
    }

    // The base of the percentage ops: the summed value, or the item's own.
    int32_t nPercentBase = nValue;
    for (const SSTATOPENTRY& tEntry : ptRow->atOpEntries)
    {
        if (tEntry.nOp == STATOP_NONE)
        {
            break;
        }
        const auto sSource = [&]() { return sStatsCalcFullValue(ptUnitList, StatsMakeKey(tEntry.wStat, 0)); };
        switch (tEntry.nOp)
        {
        case STATOP_PERCENT:
        case STATOP_ITEMPERCENT:
        {
            const HUNIT hOwner = ptUnitList->hOwnerUnit;
            if (hOwner == nullptr || (tEntry.nOp == STATOP_ITEMPERCENT && hOwner->eType != UNIT_ITEM))
            {
                break;
            }
            if (hOwner->eType == UNIT_ITEM)
            {
                nPercentBase = sItemOwnValue(ptUnitList, nStat);
            }
            if (nPercentBase != 0)
            {
                if (const int32_t nSource = sSource(); nSource != 0)
                {
                    nValue = sWrapAdd(nValue, StatsPercentOf(nPercentBase, nSource));
                }
            }
            break;
        }
        case STATOP_BYBASE:
        case STATOP_BYBASEPERCENT:
        case STATOP_BYUNIT:
        case STATOP_BYUNITPERCENT:
        {
            const int32_t nBase = sOpBaseValue(ptUnitList, tEntry.nOp, tEntry.wOpBase);
            if (nBase <= 0)
            {
                break;
            }
            const int32_t nSource = sSource();
            if (nSource == 0)
            {
                break;
            }
            const int nShift = std::min<int>(tEntry.nOpParam, sgcMaxShift);
            const auto nScaled = static_cast<int32_t>((static_cast<int64_t>(nBase) * nSource) >> nShift);
            const bool bPercent = tEntry.nOp == STATOP_BYBASEPERCENT || tEntry.nOp == STATOP_BYUNITPERCENT;
            nValue = sWrapAdd(nValue, bPercent ? StatsPercentOf(nPercentBase, nScaled) : nScaled);
            break;
        }
        case STATOP_BYTIME:
        case STATOP_BYTIMEPERCENT:
        {
            const int32_t nSource = sSource();
            int32_t nByTime = 0;
            if (nSource != 0 && sByTimeValue(ptUnitList, nSource, &nByTime))
            {
                nValue =
                    sWrapAdd(nValue, tEntry.nOp == STATOP_BYTIME ? nByTime : StatsPercentOf(nValue, nByTime));
            }
            break;
        }
        case STATOP_MANAPERMAGIC:
        case STATOP_LIFEPERVITALITY:
        {
            const SCHARSTATS* ptClass = sPlayerClassRow(ptUnitList);
            if (ptClass == nullptr)
            {
                break;
            }
            const int32_t nBonus =
                sSource() - StatsArrayGet(ptUnitList->tBaseStats, StatsMakeKey(tEntry.wStat, 0));
            int32_t nPerPoint = ptClass->nManaPerMagic;
            if (tEntry.nOp == STATOP_LIFEPERVITALITY)
            {
                nPerPoint =
                    nStat == STAT_MAX_STAMINA ? ptClass->nStaminaPerVitality : ptClass->nLifePerVitality;
            }
            nValue = sWrapAdd(nValue, static_cast<int64_t>(nBonus) * nPerPoint * sgcPerPointScale);
            break;
        }
        case STATOP_UNITPERCENT:
        {
            const HUNIT hOwner = ptUnitList->hOwnerUnit;
            if (nPercentBase != 0 && hOwner != nullptr && sIsPlayerOrMonster(hOwner->eType))
            {
                if (const int32_t nSource = sSource(); nSource != 0)
                {
                    nValue = sWrapAdd(nValue, StatsPercentOf(nPercentBase, nSource));
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return nValue;
}

int32_t sStatsUpdateFullValue(SSTATLISTEX* ptUnitList, int32_t nKey, const SSTATSDESC* ptRow, HUNIT hCause)
{
    const int32_t nValue = sStatsCalcFullValue(ptUnitList, nKey);
    if (ptUnitList == nullptr || ptRow == nullptr || !ptRow->bInOp)
    {
        sStatsStoreFullValue(ptUnitList, nKey, nValue, ptRow, hCause);
        return nValue;
    }
    if (nValue == 0)
    {
        sStatsStoreFullValue(ptUnitList, nKey, 0, ptRow, hCause);
    }

    // Whether the stat keeps its own entry: not when its op took effect on a target.
    bool bKept = true;
    for (const uint16_t wTarget : ptRow->awOpStat)
    {
        if (!sIsValidStat(wTarget))
        {
            break;
        }
        const SSTATSDESC* ptTarget = StatsGetRow(wTarget);
        const int32_t nTargetKey = StatsMakeKey(wTarget, 0);
        const int32_t nTargetValue = sStatsUpdateFullValue(ptUnitList, nTargetKey, ptTarget, hCause);
        sStatsStoreFullValue(ptUnitList, nTargetKey, nTargetValue, ptTarget, hCause);
        if (nTargetValue == 0)
        {
            continue;
        }
        switch (ptRow->nOp)
        {
        case STATOP_NONE:
        case STATOP_MANAPERMAGIC:
        case STATOP_LIFEPERVITALITY:
        case STATOP_UNUSED10:
        case STATOP_UNITPERCENT:
            break;
        case STATOP_BYBASE:
        case STATOP_BYBASEPERCENT:
        case STATOP_BYUNIT:
        case STATOP_BYUNITPERCENT:
            // The op took effect where its base had a value to scale by.
            if (sOpBaseValue(ptUnitList, ptRow->nOp, ptRow->wOpBase) > 0)
            {
                bKept = false;
            }
            break;
        case STATOP_BYTIME:
        case STATOP_BYTIMEPERCENT:
            if (sIsPlayerOrMonster(ptUnitList->eOwnerType))
            {
                bKept = false;
            }
            break;
        case STATOP_ITEMPERCENT:
            if (ptUnitList->eOwnerType == UNIT_ITEM)
            {
                bKept = false;
            }
            break;
        default:
            bKept = false;
            break;
        }
    }
    // A stat whose op went into its targets gets no entry of its own here; an
    // entry it already has stays, so that a list attached to another unit
    // still finds its op-4/5 stats to recompute.
    if (bKept && nValue != 0)
    {
        sStatsStoreFullValue(ptUnitList, nKey, nValue, ptRow, hCause);
        // What the list holds is gathered once and again after each update
        // that may have changed it (a callback may write any stat).
        SSTATSPRESENT tPresent;
        bool bGathered = false;
        // A stat that is neither fed by an op nor feeds one is read by its
        // dependents only as their op base: in a list holding nothing else
        // every one of them stays 0 and feeds nothing.
        const bool bNothingElse = !ptRow->bOpTarget && !sIsValidStat(ptRow->awOpStat[0]) &&
                                  sHoldsOnlyStat(ptUnitList, StatsKeyGetStat(nKey));
        for (const uint16_t wDependent : ptRow->awBaseList)
        {
            if (bNothingElse)
            {
                break;
            }
            if (wDependent == STATSDESC_NO_STAT)
            {
                break;
            }
            if (!sIsValidStat(wDependent))
            {
                continue;
            }
            if (!bGathered)
            {
                sGatherPresent(ptUnitList, tPresent);
                bGathered = true;
            }
            if (sIsSettledZero(tPresent, wDependent, 0))
            {
                continue;
            }
            bGathered = false;
            const SSTATSDESC* ptDependent = StatsGetRow(wDependent);
            const int32_t nDependentKey = StatsMakeKey(wDependent, 0);
            sStatsStoreFullValue(ptUnitList, nDependentKey,
                                 sStatsUpdateFullValue(ptUnitList, nDependentKey, ptDependent, hCause),
                                 ptDependent, hCause);
        }
    }
    return nValue;
}

void sStatsStoreFullValue(SSTATLISTEX* ptUnitList, int32_t nKey, int32_t nValue, const SSTATSDESC* ptRow,
                          HUNIT hCause)
{
    if (ptUnitList == nullptr || ptRow == nullptr)
    {
        return;
    }
    SSTATARRAY& tFull = ptUnitList->tFullStats;
    int nIndex = StatsArrayFind(tFull, nKey, nullptr);
    if (nIndex < 0)
    {
        if (nValue == 0)
        {
            return;
        }
        nIndex = StatsArrayFindOrInsert(ptUnitList->hPool, tFull, nKey);
        if (nIndex < 0)
        {
            return;
        }
    }
    const int32_t nOld = tFull.ptEntries[nIndex].nValue;
    if (nValue != 0 || ptRow->nKeepZero)
    {
        tFull.ptEntries[nIndex].nValue = nValue;
        if (ptRow->bOpBaseOfUnit)
        {
            ptUnitList->dwFlags |= STATLIST_HASOPUNIT;
        }
    }
    else
    {
        StatsArrayRemoveAt(ptUnitList->hPool, tFull, nIndex);
    }
    if (nOld != nValue && ptUnitList->pfnChange != nullptr && (ptRow->dwFlags & STATSDESCFLAG_FCALLBACK) != 0)
    {
        ptUnitList->pfnChange(ptUnitList->pChangeDatum, ptUnitList->hOwnerUnit, hCause, nKey, nOld, nValue);
    }
}

void StatsRecalcOp6And7Stats(HUNIT hUnit, HUNIT hOther)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    const SSTATLISTEX* ptOtherList = StatsGetUnitList(hOther);
    if (ptUnitList == nullptr || ptOtherList == nullptr || !sIsPlayerOrMonster(hUnit->eType))
    {
        return;
    }
    // The targets are gathered first: storing may change the other unit's
    // array when both units are the same.
    std::array<bool, MAX_STATS> abTargets{};
    for (int nIndex = 0; nIndex < ptOtherList->tFullStats.nCount; ++nIndex)
    {
        const SSTATSDESC* ptRow =
            StatsGetRow(StatsKeyGetStat(ptOtherList->tFullStats.ptEntries[nIndex].nKey));
        if (ptRow == nullptr || (ptRow->nOp != STATOP_BYTIME && ptRow->nOp != STATOP_BYTIMEPERCENT))
        {
            continue;
        }
        for (const uint16_t wTarget : ptRow->awOpStat)
        {
            if (!sIsValidStat(wTarget) || wTarget >= MAX_STATS)
            {
                break;
            }
            abTargets[wTarget] = true;
        }
    }
    for (int nStat = 0; nStat < MAX_STATS; ++nStat)
    {
        if (abTargets[nStat])
        {
            const int32_t nKey = StatsMakeKey(nStat, 0);
            sStatsStoreFullValue(ptUnitList, nKey, sStatsCalcFullValue(ptUnitList, nKey), StatsGetRow(nStat),
                                 hUnit);
        }
    }
}
