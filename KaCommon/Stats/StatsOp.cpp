// Full values of stats that take part in an op: computed afresh from the
// unit list's own base value and the values of its attached lists, and
// stored with the change callback. The op table itself (the thirteen ops
// that feed target stats from their sources) joins here.
#include "KaCommon/Stats/StatsInternal.h"

int32_t sStatsCalcFullValue(SSTATLISTEX* ptUnitList, int32_t nKey)
{
    const SSTATSDESC* ptRow = StatsGetRow(StatsKeyGetStat(nKey));
    if (ptUnitList == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    const bool bDamageRelated = (ptRow->dwFlags & STATSDESCFLAG_DAMAGERELATED) != 0;
    uint32_t dwSum = static_cast<uint32_t>(StatsArrayGet(ptUnitList->tBaseStats, nKey));
    for (SSTATLIST* ptAttached = ptUnitList->ptActiveChain; ptAttached != nullptr;
         ptAttached = ptAttached->ptNext)
    {
        if (bDamageRelated && (ptAttached->dwFlags & STATLIST_DISABLED) != 0)
        {
            continue;
        }
        dwSum += static_cast<uint32_t>(StatsArrayGet(StatsSourceArray(ptAttached), nKey));
    }
    return static_cast<int32_t>(dwSum);
}

int32_t sStatsUpdateFullValue(SSTATLISTEX* ptUnitList, int32_t nKey, const SSTATSDESC* ptRow, HUNIT hCause)
{
    const int32_t nValue = sStatsCalcFullValue(ptUnitList, nKey);
    sStatsStoreFullValue(ptUnitList, nKey, nValue, ptRow, hCause);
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
