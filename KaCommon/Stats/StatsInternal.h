#pragma once
// What the stat sources share among themselves: the sorted entry arrays, the
// propagation of changes into unit lists, the minimum rule, the record of
// changed stats and the op-stat computations.
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"

inline bool StatsIsUnitForm(const SSTATLIST* ptList)
{
    return ptList != nullptr && (ptList->dwFlags & STATLIST_UNITFORM) != 0;
}
inline SSTATLISTEX* StatsAsUnitList(SSTATLIST* ptList)
{
    return StatsIsUnitForm(ptList) ? static_cast<SSTATLISTEX*>(ptList) : nullptr;
}
// The unit's list when it is of the unit form.
inline SSTATLISTEX* StatsGetUnitList(HUNIT hUnit)
{
    return hUnit != nullptr ? StatsAsUnitList(hUnit->ptStatList) : nullptr;
}

// The row of a stat, or null outside the table.
inline const SSTATSDESC* StatsGetRow(int nStat)
{
    // One unsigned compare covers both ends: every read goes through here.
    if (static_cast<uint32_t>(nStat) >= static_cast<uint32_t>(sgtDataTables.nNumStats) ||
        sgtDataTables.ptStatsDesc == nullptr)
    {
        return nullptr;
    }
    return &sgtDataTables.ptStatsDesc[nStat];
}

// The values a list passes on: the full array of a unit list, else its base array.
inline SSTATARRAY& StatsSourceArray(SSTATLIST* ptList)
{
    SSTATLISTEX* ptUnitList = StatsAsUnitList(ptList);
    return ptUnitList != nullptr ? ptUnitList->tFullStats : ptList->tBaseStats;
}

// The find-cache slot of a key: its stat and parameter folded together.
inline int StatsFindSlot(int32_t nKey)
{
    const auto dwKey = static_cast<uint32_t>(nKey);
    return static_cast<int>(((dwKey >> 16) ^ dwKey) % STATS_FIND_SLOTS);
}

// Index of the key, or -1; *pnInsert (may be null) receives the insertion point.
// Inline: every stat read and write goes through it. The cache is tried
// first: a unit's hot stats (and the absent ones it asks for) are looked up
// every frame, and a search touches several cache lines of the array where a
// checked cache entry touches one. A slot holds the index where the key was
// found, or -1 - the insertion point where it was missing; either is used
// only after the entries around it confirm it.
inline int StatsArrayFind(const SSTATARRAY& tArray, int32_t nKey, int* pnInsert)
{
    const SSTATENTRY* ptEntries = tArray.ptEntries;
    const int nCount = tArray.nCount;
    int16_t& nCached = tArray.nFindCache[StatsFindSlot(nKey)];
    if (nCached >= 0)
    {
        if (nCached < nCount && ptEntries[nCached].nKey == nKey)
        {
            if (pnInsert != nullptr)
            {
                *pnInsert = nCached;
            }
            return nCached;
        }
    }
    else
    {
        const int nAt = -1 - nCached;
        if (nAt <= nCount && (nAt == 0 || ptEntries[nAt - 1].nKey < nKey) &&
            (nAt == nCount || ptEntries[nAt].nKey > nKey))
        {
            if (pnInsert != nullptr)
            {
                *pnInsert = nAt;
            }
            return -1;
        }
    }
    int nLow = 0;
    int nHigh = nCount;
    while (nLow < nHigh)
    {
        const int nMid = nLow + (nHigh - nLow) / 2;
        const int32_t nMidKey = ptEntries[nMid].nKey;
        if (nMidKey == nKey)
        {
            if (pnInsert != nullptr)
            {
                *pnInsert = nMid;
            }
            nCached = static_cast<int16_t>(nMid);
            return nMid;
        }
        if (nMidKey < nKey)
        {
            nLow = nMid + 1;
        }
        else
        {
            nHigh = nMid;
        }
    }
    if (pnInsert != nullptr)
    {
        *pnInsert = nLow;
    }
    nCached = static_cast<int16_t>(-1 - nLow);
    return -1;
}
// Index of the key, inserted with value 0 when missing; -1 when the array is at its limit.
int StatsArrayFindOrInsert(HPALUPOOL hPool, SSTATARRAY& tArray, int32_t nKey);
// Removes the entry at the index, returning memory when more than 8 slots are spare.
void StatsArrayRemoveAt(HPALUPOOL hPool, SSTATARRAY& tArray, int nIndex);
void StatsArrayFree(HPALUPOOL hPool, SSTATARRAY& tArray);
// The stored value of the key, 0 when missing.
inline int32_t StatsArrayGet(const SSTATARRAY& tArray, int32_t nKey)
{
    const int nIndex = StatsArrayFind(tArray, nKey, nullptr);
    return nIndex >= 0 ? tArray.ptEntries[nIndex].nValue : 0;
}

// The minimum rule: a unit list of a player or monster reads `fmin` stats
// below `minaccr` as `minaccr` << `valshift`.
inline int32_t StatsApplyMinimum(const SSTATLIST* ptList, const SSTATSDESC* ptRow, int32_t nValue)
{
    // The stat's flag first: few stats have it, and every read asks.
    if ((ptRow->dwFlags & STATSDESCFLAG_FMIN) == 0 || nValue >= ptRow->nMinAccr || !StatsIsUnitForm(ptList) ||
        (ptList->eOwnerType != UNIT_PLAYER && ptList->eOwnerType != UNIT_MONSTER))
    {
        return nValue;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(ptRow->nMinAccr) << ptRow->nValShift);
}

// Adds the delta of the key into the unit list and every unit list above it
// that the value reaches; hCause goes to the change callbacks.
void StatsPropagateInto(SSTATLISTEX* ptUnitList, int32_t nKey, int32_t nDelta, HUNIT hCause);
// Propagates a change of the list's own base value: into its own full array
// for a unit list, else into the unit list it is attached to.
void StatsPropagateFrom(SSTATLIST* ptList, int32_t nKey, int32_t nDelta, HUNIT hCause);
// Records the key for sending (unit lists, stats with `saved`, never 6, 8, 10, 13, 14).
void StatsRecordChanged(SSTATLISTEX* ptUnitList, int32_t nKey);

// Op stats: the value of the key computed afresh from the list's base value
// and its attached lists.
int32_t sStatsCalcFullValue(SSTATLISTEX* ptUnitList, int32_t nKey);
// Computes the key afresh, stores it and brings dependent stats up to date.
int32_t sStatsUpdateFullValue(SSTATLISTEX* ptUnitList, int32_t nKey, const SSTATSDESC* ptRow, HUNIT hCause);
// Stores one full-array value, calling the change callback when it changed.
void sStatsStoreFullValue(SSTATLISTEX* ptUnitList, int32_t nKey, int32_t nValue, const SSTATSDESC* ptRow,
                          HUNIT hCause);
