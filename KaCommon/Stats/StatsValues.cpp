// Stat values: the sorted entry arrays, set, add and get on lists and units,
// the propagation of every change into the unit lists above, the minimum
// rule, the change callback and the record of changed stats for sending.
#include <algorithm>
#include <cstring>
#include <limits>

#include "KaCommon/Stats/StatsInternal.h"

namespace
{

// Counts and capacities are stored as int16_t and grow in whole steps, so the limit is the largest
// multiple of the step that still fits. With a step of 10, for instance, it would be 32760 rather
// than 32767.
constexpr int sgcMaxArrayCapacity = std::numeric_limits<int16_t>::max() / STATS_ARRAY_STEP * STATS_ARRAY_STEP;

// Sums that wrap like the 32-bit arithmetic of the stored values.
int32_t sWrapAdd(int32_t nLeft, int32_t nRight)
{
    // The sum is made in unsigned arithmetic because signed overflow is undefined in C++. The
    // largest int32_t plus 1 becomes the smallest.
    return static_cast<int32_t>(static_cast<uint32_t>(nLeft) + static_cast<uint32_t>(nRight));
}

int32_t sWrapSub(int32_t nLeft, int32_t nRight)
{
    return static_cast<int32_t>(static_cast<uint32_t>(nLeft) - static_cast<uint32_t>(nRight));
}

// Gate for the writers: a stat needs a row in a loaded table. Refusing it here keeps keys without
// a row out of the arrays.
bool sIsValidStat(int32_t nStat)
{
    return nStat >= 0 && nStat < sgtDataTables.nNumStats && sgtDataTables.ptStatsDesc != nullptr;
}

// Stats that change every frame or are sent on their own are never recorded.
bool sIsNeverRecorded(int nStat)
{
    return nStat == STAT_LIFE || nStat == STAT_MANA || nStat == STAT_STAMINA || nStat == STAT_EXPERIENCE ||
           nStat == STAT_GOLD;
}

// A read of one array of the list with the minimum rule.
int32_t sReadArray(const SSTATLIST* ptList, const SSTATARRAY& tArray, int32_t nStat, int32_t nParam)
{
    // A stat without a row reads as 0 and skips the minimum rule, which needs the row.
    const SSTATSDESC* ptRow = StatsGetRow(nStat);
    if (ptRow == nullptr)
    {
        return 0;
    }
    return StatsApplyMinimum(ptList, ptRow, StatsArrayGet(tArray, StatsMakeKey(nStat, nParam)));
}

// The full array of a unit list, the base array of a plain list.
int32_t sReadFull(SSTATLIST* ptList, int32_t nStat, int32_t nParam)
{
    if (ptList == nullptr)
    {
        return 0;
    }
    return sReadArray(ptList, StatsSourceArray(ptList), nStat, nParam);
}

// Sets a base value and passes the difference on. It returns 1 only for a real change; 0 covers a
// null list, an unknown stat, an equal value and a failed allocation. Setting 10 to 25 sends +15
// upward, and setting 25 to 0 removes the entry and sends -25.
int32_t sSetListStat(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam, HUNIT hCause)
{
    if (ptList == nullptr || !sIsValidStat(nStat))
    {
        return 0;
    }
    const int32_t nKey = StatsMakeKey(nStat, nParam);
    SSTATARRAY& tBase = ptList->tBaseStats;
    int nIndex = StatsArrayFind(tBase, nKey, nullptr);
    if (nIndex < 0)
    {
        // Clearing a stat that is not held ends here, before an entry would be allocated only to
        // be removed again.
        if (nValue == 0)
        {
            return 0;
        }
        nIndex = StatsArrayFindOrInsert(ptList->hPool, tBase, nKey);
        if (nIndex < 0)
        {
            return 0;
        }
    }
    // A freshly inserted entry holds 0, so a new stat is handled as a change from 0 to the value.
    const int32_t nOld = tBase.ptEntries[nIndex].nValue;
    if (nValue == nOld)
    {
        return 0;
    }
    if (nValue != 0)
    {
        tBase.ptEntries[nIndex].nValue = nValue;
    }
    else
    {
        // Zero is never stored in a base array: a missing entry stands for it, which keeps the
        // arrays short. The index is invalid after this call.
        StatsArrayRemoveAt(ptList->hPool, tBase, nIndex);
    }
    // The base array is already final here, so recalculation and callbacks further up see the new
    // value.
    StatsPropagateFrom(ptList, nKey, sWrapSub(nValue, nOld), hCause);
    StatsNoteAlignmentChange(ptList, ptList->hUnit, nStat);
    SSTATLISTEX* ptUnitList = StatsAsUnitList(ptList);
    if (ptUnitList != nullptr && ptUnitList->eOwnerType == UNIT_PLAYER)
    {
        // Only a list in unit form that belongs to a player records its changes, and the key
        // includes the parameter, so each parameter of a stat is recorded separately.
        StatsRecordChanged(ptUnitList, nKey);
    }
    return 1;
}

// The caller must have checked the unit; a null stat list is rejected by sSetListStat, so nothing
// is recorded for it. For a player's own list the key may already be recorded, and
// StatsRecordChanged then ignores the second request.
int32_t sSetUnitStat(HUNIT hUnit, int32_t nStat, int32_t nValue, int32_t nParam)
{
    const int32_t bChanged = sSetListStat(hUnit->ptStatList, nStat, nValue, nParam, nullptr);
    if (bChanged && hUnit->eType == UNIT_PLAYER)
    {
        StatsRecordChanged(StatsAsUnitList(hUnit->ptStatList), StatsMakeKey(nStat, nParam));
    }
    return bChanged;
}

// Whether the array holds the stat's key without a parameter. A new unit's
// batch clears many stats above the few it holds: a key outside the range of
// the stored keys is answered without a search.
bool sArrayHolds(const SSTATARRAY& tArray, int32_t nStat)
{
    const int32_t nKey = StatsMakeKey(nStat, 0);
    // The count is tested first because an empty array may have no entries to read. The bounds
    // work only because the entries are sorted by key.
    if (tArray.nCount == 0 || nKey < tArray.ptEntries[0].nKey ||
        nKey > tArray.ptEntries[tArray.nCount - 1].nKey)
    {
        return false;
    }
    return StatsArrayFind(tArray, nKey, nullptr) >= 0;
}

// Reader for the getters at the end: the full value with parameter 0, and 0 for a unit that is
// null or has no stat list.
int32_t sFixedStat(HUNIT hUnit, int32_t nStat)
{
    if (hUnit == nullptr || hUnit->ptStatList == nullptr)
    {
        return 0;
    }
    return sReadFull(hUnit->ptStatList, nStat, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Entry arrays
// ---------------------------------------------------------------------------

int StatsArrayFindOrInsert(HPALUPOOL hPool, SSTATARRAY& tArray, int32_t nKey)
{
    // Receives the sorted position for a missing key. The result is an index rather than a pointer
    // because growing may move the block, so pointers to entries taken before this call must not
    // be used afterwards.
    int nInsert = 0;
    const int nIndex = StatsArrayFind(tArray, nKey, &nInsert);
    if (nIndex >= 0)
    {
        return nIndex;
    }
    if (tArray.nCount >= tArray.nCapacity)
    {
        const int nCapacity = tArray.nCapacity + STATS_ARRAY_STEP;
        if (nCapacity > sgcMaxArrayCapacity)
        {
            // Both failure exits return -1 before the array is touched: its old block, count and
            // capacity remain valid.
            return -1;
        }
        auto* ptGrown = static_cast<SSTATENTRY*>(
            PaluReallocPoolMemory(hPool, tArray.ptEntries,
                                  static_cast<size_t>(nCapacity) * sizeof(SSTATENTRY), __FILE__, __LINE__));
        if (ptGrown == nullptr)
        {
            return -1;
        }
        tArray.ptEntries = ptGrown;
        tArray.nCapacity = static_cast<int16_t>(nCapacity);
    }
    // Opens a gap at the sorted position. With 5 entries and position 2, the three entries 2 to 4
    // move to 3 to 5. The ranges overlap, hence memmove.
    std::memmove(&tArray.ptEntries[nInsert + 1], &tArray.ptEntries[nInsert],
                 static_cast<size_t>(tArray.nCount - nInsert) * sizeof(SSTATENTRY));
    // The new entry starts at 0; the caller either writes the real value or removes the entry
    // again.
    tArray.ptEntries[nInsert] = SSTATENTRY{nKey, 0};
    ++tArray.nCount;
    return nInsert;
}

// Closes the gap and keeps the order. An index outside the array is ignored, so the -1 of a failed
// search does no harm.
void StatsArrayRemoveAt(HPALUPOOL hPool, SSTATARRAY& tArray, int nIndex)
{
    if (nIndex < 0 || nIndex >= tArray.nCount)
    {
        return;
    }
    // The number moved excludes the removed entry: with 5 entries and index 2, two entries move
    // down. For the last entry the length is 0.
    std::memmove(&tArray.ptEntries[nIndex], &tArray.ptEntries[nIndex + 1],
                 static_cast<size_t>(tArray.nCount - nIndex - 1) * sizeof(SSTATENTRY));
    --tArray.nCount;
    // Gives back one step at a time, and only when the unused room exceeds the spare, so not every
    // removal leads to a reallocation.
    if (tArray.nCapacity - tArray.nCount > STATS_ARRAY_SPARE)
    {
        const int nCapacity = tArray.nCapacity - STATS_ARRAY_STEP;
        auto* ptShrunk = static_cast<SSTATENTRY*>(
            PaluReallocPoolMemory(hPool, tArray.ptEntries,
                                  static_cast<size_t>(nCapacity) * sizeof(SSTATENTRY), __FILE__, __LINE__));
        // A failed shrink keeps the larger block, which still holds the entries.
        if (ptShrunk != nullptr)
        {
            tArray.ptEntries = ptShrunk;
        }
        // The recorded capacity drops even if the block kept its size. It then understates the
        // block, and the next growth past it simply reallocates.
        tArray.nCapacity = static_cast<int16_t>(nCapacity);
    }
}

// Leaves an empty array behind instead of a dangling pointer, so the array can be filled again or
// freed a second time.
void StatsArrayFree(HPALUPOOL hPool, SSTATARRAY& tArray)
{
    if (tArray.ptEntries != nullptr)
    {
        PaluFreePoolMemory(hPool, tArray.ptEntries, __FILE__, __LINE__);
    }
    tArray = SSTATARRAY{};
}

// ---------------------------------------------------------------------------
// Propagation, minimum rule, changed stats
// ---------------------------------------------------------------------------

void StatsPropagateInto(SSTATLISTEX* ptUnitList, int32_t nKey, int32_t nDelta, HUNIT hCause)
{
    // Adds one change to the full array of this list and then of each unit list above it. The same
    // delta is used at every level. A zero delta or a stat without a row ends it at once.
    const SSTATSDESC* ptRow = StatsGetRow(StatsKeyGetStat(nKey));
    if (nDelta == 0 || ptRow == nullptr)
    {
        return;
    }
    const bool bDamageRelated = (ptRow->dwFlags & STATSDESCFLAG_DAMAGERELATED) != 0;
    SSTATLISTEX* ptCurrent = ptUnitList;
    while (ptCurrent != nullptr)
    {
        if (ptRow->bInOp || ptRow->bOpTarget)
        {
            // The full value of a stat that takes part in an operation depends on other stats too,
            // so adding the delta would not be enough. The helper gets the key and works out the
            // value for this list.
            sStatsUpdateFullValue(ptCurrent, nKey, ptRow, hCause);
        }
        else
        {
            SSTATARRAY& tFull = ptCurrent->tFullStats;
            const int nIndex = StatsArrayFindOrInsert(ptCurrent->hPool, tFull, nKey);
            if (nIndex < 0)
            {
                // If the entry cannot be made, the change also stops here and does not reach the
                // lists above.
                return;
            }
            // Kept for the callback, which is given both the old and the new value.
            const int32_t nOld = tFull.ptEntries[nIndex].nValue;
            const int32_t nNew = sWrapAdd(nOld, nDelta);
            tFull.ptEntries[nIndex].nValue = nNew;
            if (nNew > 0 && ptRow->bOpBaseOfUnit)
            {
                // Marks the list as holding a positive value of a stat that serves as the base of
                // an operation. This loop only sets the mark and does not take it back when the
                // value falls.
                ptCurrent->dwFlags |= STATLIST_HASOPUNIT;
            }
            // A full value of 0 is normally dropped like a base value; rows with nKeepZero keep
            // their entry. The index is still good because nothing was inserted since it was
            // found.
            if (nNew == 0 && !ptRow->nKeepZero)
            {
                StatsArrayRemoveAt(ptCurrent->hPool, tFull, nIndex);
            }
            // The callback comes last, when the array is settled and the index no longer needed,
            // so a read of the stat from inside it gives the new value. It runs only for rows with
            // the callback flag.
            if (ptCurrent->pfnChange != nullptr && (ptRow->dwFlags & STATSDESCFLAG_FCALLBACK) != 0)
            {
                ptCurrent->pfnChange(ptCurrent->pChangeDatum, ptCurrent->hOwnerUnit, hCause, nKey, nOld,
                                     nNew);
            }
        }
        // A stored list passes nothing on; a disabled list passes no damage.
        if ((ptCurrent->dwFlags & STATLIST_STORED) != 0 ||
            (bDamageRelated && (ptCurrent->dwFlags & STATLIST_DISABLED) != 0))
        {
            // Tested after the list's own values were updated: a stored or disabled list stays
            // correct in itself, and only the lists above miss the change.
            return;
        }
        // Climbs to the parent; the walk ends at the first parent that is not in unit form.
        ptCurrent = StatsAsUnitList(ptCurrent->ptParent);
    }
}

void StatsPropagateFrom(SSTATLIST* ptList, int32_t nKey, int32_t nDelta, HUNIT hCause)
{
    const SSTATSDESC* ptRow = StatsGetRow(StatsKeyGetStat(nKey));
    if (nDelta == 0 || ptRow == nullptr)
    {
        return;
    }
    // A unit list has a full array of its own, so its base change starts there. Starting at the
    // parent would leave the list's own full value stale.
    if (SSTATLISTEX* ptUnitList = StatsAsUnitList(ptList))
    {
        StatsPropagateInto(ptUnitList, nKey, nDelta, hCause);
        return;
    }
    // A plain list keeps to the same rules before its value reaches its unit list.
    if ((ptList->dwFlags & STATLIST_STORED) != 0 ||
        ((ptRow->dwFlags & STATSDESCFLAG_DAMAGERELATED) != 0 && (ptList->dwFlags & STATLIST_DISABLED) != 0))
    {
        return;
    }
    // A plain list has no full array, so the change enters at its parent. Raising a plain list's
    // value from 5 to 8 adds 3 to the parent's full value.
    StatsPropagateInto(StatsAsUnitList(ptList->ptParent), nKey, nDelta, hCause);
}

// Keeps the changed keys sorted and without duplicates. Stats without the saved flag are left out,
// as are those of sIsNeverRecorded. Only the key is kept: readers fetch the value later, so
// several changes of one stat cost one entry.
void StatsRecordChanged(SSTATLISTEX* ptUnitList, int32_t nKey)
{
    const int nStat = StatsKeyGetStat(nKey);
    const SSTATSDESC* ptRow = StatsGetRow(nStat);
    if (ptUnitList == nullptr || sIsNeverRecorded(nStat) || ptRow == nullptr ||
        (ptRow->dwFlags & STATSDESCFLAG_SAVED) == 0)
    {
        return;
    }
    // When the search ends without a match, nLow is the place to insert. For keys 3, 7, 9 and the
    // new key 8: the middle 7 is lower, so nLow becomes 2; then 9 is higher, so nHigh becomes 2,
    // and 8 goes to index 2.
    int nLow = 0;
    int nHigh = ptUnitList->nChangedCount;
    while (nLow < nHigh)
    {
        const int nMid = nLow + (nHigh - nLow) / 2;
        const int32_t nMidKey = ptUnitList->pnChangedKeys[nMid];
        if (nMidKey == nKey)
        {
            return;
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
    if (ptUnitList->nChangedCount >= ptUnitList->nChangedCapacity)
    {
        const int nCapacity = ptUnitList->nChangedCapacity + STATS_ARRAY_STEP;
        if (nCapacity > sgcMaxArrayCapacity)
        {
            // At the size limit or without memory the key is dropped silently; the stat itself has
            // already been changed by the caller.
            return;
        }
        auto* pnGrown = static_cast<int32_t*>(
            PaluReallocPoolMemory(ptUnitList->hPool, ptUnitList->pnChangedKeys,
                                  static_cast<size_t>(nCapacity) * sizeof(int32_t), __FILE__, __LINE__));
        if (pnGrown == nullptr)
        {
            return;
        }
        ptUnitList->pnChangedKeys = pnGrown;
        ptUnitList->nChangedCapacity = static_cast<int16_t>(nCapacity);
    }
    // Shifts the higher keys up by one to keep the order the binary search above relies on.
    std::memmove(&ptUnitList->pnChangedKeys[nLow + 1], &ptUnitList->pnChangedKeys[nLow],
                 static_cast<size_t>(ptUnitList->nChangedCount - nLow) * sizeof(int32_t));
    ptUnitList->pnChangedKeys[nLow] = nKey;
    ++ptUnitList->nChangedCount;
}

// ---------------------------------------------------------------------------
// Set and add
// ---------------------------------------------------------------------------

int32_t StatsSetListStat(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam)
{
    // No cause is given, so change callbacks triggered by this set receive a null unit as the
    // cause.
    return sSetListStat(ptList, nStat, nValue, nParam, nullptr);
}

int32_t StatsSetListStatChecked(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam)
{
    if (ptList == nullptr)
    {
        return 0;
    }
    return sSetListStat(ptList, nStat, nValue, nParam, nullptr);
}

// The cause is not stored; it only travels with the propagation to the recalculation and the
// change callbacks.
int32_t StatsSetListStatEx(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam, HUNIT hCause)
{
    return sSetListStat(ptList, nStat, nValue, nParam, hCause);
}

int32_t StatsSetListStatCheckedEx(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam,
                                  HUNIT hCause)
{
    if (ptList == nullptr)
    {
        return 0;
    }
    return sSetListStat(ptList, nStat, nValue, nParam, hCause);
}

// The last argument is ignored and parameter 0 is used, whatever the caller passes.
int32_t StatsSetListStatNoParam(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t)
{
    return sSetListStat(ptList, nStat, nValue, 0, nullptr);
}

// Sets each entry to 0 instead of freeing the array, so that the lists above lose the values and
// callbacks run. It takes the first entry each time, since every successful set removes the entry
// and shifts the rest.
void StatsClearList(SSTATLIST* ptList)
{
    if (ptList == nullptr)
    {
        return;
    }
    while (ptList->tBaseStats.nCount > 0)
    {
        const int32_t nKey = ptList->tBaseStats.ptEntries[0].nKey;
        if (!sSetListStat(ptList, StatsKeyGetStat(nKey), 0, StatsKeyGetParam(nKey), nullptr))
        {
            // An entry of a stat the table no longer has: drop it so the loop ends.
            StatsArrayRemoveAt(ptList->hPool, ptList->tBaseStats, 0);
        }
    }
}

// Adds to the base value. The result is 1 whenever the addition was made, and 0 for a null list, a
// zero amount, an unknown stat or a failed insert.
int32_t StatsAddListStat(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam)
{
    if (ptList == nullptr || nValue == 0 || !sIsValidStat(nStat))
    {
        return 0;
    }
    const int32_t nKey = StatsMakeKey(nStat, nParam);
    SSTATARRAY& tBase = ptList->tBaseStats;
    const int nIndex = StatsArrayFindOrInsert(ptList->hPool, tBase, nKey);
    if (nIndex < 0)
    {
        return 0;
    }
    // A new entry starts at 0, so its sum is the amount itself; only an existing entry can cancel
    // out. Base 5 plus -5 removes the entry, as no zeros are stored.
    const int32_t nNew = sWrapAdd(tBase.ptEntries[nIndex].nValue, nValue);
    if (nNew == 0)
    {
        StatsArrayRemoveAt(ptList->hPool, tBase, nIndex);
    }
    else
    {
        tBase.ptEntries[nIndex].nValue = nNew;
    }
    // Passes on the amount added, not the new value, because the full arrays above are sums to
    // which this list contributes only a part.
    StatsPropagateFrom(ptList, nKey, nValue, nullptr);
    StatsNoteAlignmentChange(ptList, ptList->hUnit, nStat);
    SSTATLISTEX* ptUnitList = StatsAsUnitList(ptList);
    if (ptUnitList != nullptr && ptUnitList->eOwnerType == UNIT_PLAYER)
    {
        StatsRecordChanged(ptUnitList, nKey);
    }
    return 1;
}

// Writes the base value of the unit's own list; what other lists add stays untouched. The
// difference then flows into the full value.
int32_t StatsSetUnitStat(HUNIT hUnit, int32_t nStat, int32_t nValue, int32_t nParam)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    return sSetUnitStat(hUnit, nStat, nValue, nParam);
}

int32_t StatsSetUnitStats(HUNIT hUnit, const SSTATVALUE* ptValues, int32_t nCount)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // Counts the entries that really changed something, not those processed. They are applied in
    // order with parameter 0, so a later entry for the same stat replaces an earlier one.
    int32_t nChanged = 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        const SSTATVALUE& tEntry = ptValues[i];
        // Clearing a value the list does not hold changes nothing.
        if (tEntry.nValue == 0 &&
            (hUnit->ptStatList == nullptr || !sArrayHolds(hUnit->ptStatList->tBaseStats, tEntry.nStat)))
        {
            // This shortcut gives the same result as sSetUnitStat would, without its calls, and it
            // also covers a unit without a stat list.
            continue;
        }
        nChanged += sSetUnitStat(hUnit, tEntry.nStat, tEntry.nValue, 0);
    }
    return nChanged;
}

// The changed stat is recorded inside StatsAddListStat through the owner type of the list, so no
// second call is needed here.
void StatsAddUnitStat(HUNIT hUnit, int32_t nStat, int32_t nValue, int32_t nParam)
{
    if (hUnit != nullptr && nValue != 0)
    {
        StatsAddListStat(hUnit->ptStatList, nStat, nValue, nParam);
    }
}

// ---------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------

int32_t StatsGetListStat(SSTATLIST* ptList, int32_t nStat, int32_t nParam)
{
    if (ptList == nullptr)
    {
        return 0;
    }
    // Reads the base array even of a unit list, so contributions of other lists are left out. The
    // minimum rule still applies.
    return sReadArray(ptList, ptList->tBaseStats, nStat, nParam);
}

// For a list in unit form this is the full value, with what the lists below passed up; for a plain
// list it is the base value.
int32_t StatsGetUnitStat(HUNIT hUnit, int32_t nStat, int32_t nParam)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    return sReadFull(hUnit->ptStatList, nStat, nParam);
}

// Fills in the values for the stats named in the array, all with parameter 0. Any order gives the
// right results; rising order merely saves searching. Each value equals what StatsGetUnitStat
// would return for that stat.
void StatsGetUnitStats(HUNIT hUnit, SSTATVALUE* ptValues, int32_t nCount)
{
    SSTATLIST* ptList = hUnit != nullptr ? hUnit->ptStatList : nullptr;
    if (ptList == nullptr)
    {
        for (int32_t i = 0; i < nCount; ++i)
        {
            ptValues[i].nValue = 0;
        }
        return;
    }
    // Stats asked in rising order are found by walking on from the last one.
    const SSTATARRAY& tArray = StatsSourceArray(ptList);
    const SSTATENTRY* ptEntries = tArray.ptEntries;
    const int nEntries = tArray.nCount;
    int nFrom = 0;
    int32_t nLastKey = 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        const int32_t nStat = ptValues[i].nStat;
        const SSTATSDESC* ptRow = StatsGetRow(nStat);
        if (ptRow == nullptr)
        {
            ptValues[i].nValue = 0;
            continue;
        }
        const int32_t nKey = StatsMakeKey(nStat, 0);
        // A key lower than the last one may lie before the current position, so the walk starts
        // over. An equal key can stay, as the position already points at its entry.
        if (nKey < nLastKey)
        {
            nFrom = 0;
        }
        nLastKey = nKey;
        // Up to four steps are tried one by one before the binary search takes over, since the
        // next stat asked for is often close by.
        constexpr int sgcWalk = 4;
        int nAt = nFrom;
        while (nAt < nEntries && nAt < nFrom + sgcWalk && ptEntries[nAt].nKey < nKey)
        {
            ++nAt;
        }
        // Still below the key after the walk, so the rest is halved. With 10 entries and the
        // wanted one at index 6, the walk stops at 4 and the search goes over 7 and 5 to 6.
        if (nAt < nEntries && ptEntries[nAt].nKey < nKey)
        {
            // The first entry not below the key, past the short walk.
            int nHigh = nEntries;
            while (nAt < nHigh)
            {
                const int nMid = nAt + (nHigh - nAt) / 2;
                if (ptEntries[nMid].nKey < nKey)
                {
                    nAt = nMid + 1;
                }
                else
                {
                    nHigh = nMid;
                }
            }
        }
        // Remembered even if the key is missing: the position is then that of the next higher
        // entry, a valid start for any higher key.
        nFrom = nAt;
        const int32_t nValue = nAt < nEntries && ptEntries[nAt].nKey == nKey ? ptEntries[nAt].nValue : 0;
        // A missing stat enters the minimum rule as 0, as it does in the single read.
        ptValues[i].nValue = StatsApplyMinimum(ptList, ptRow, nValue);
    }
}

int32_t StatsGetUnitFullStat(HUNIT hUnit, int32_t nStat, int32_t nParam)
{
    return StatsGetUnitStat(hUnit, nStat, nParam);
}

int32_t StatsGetUnitBaseStat(HUNIT hUnit, int32_t nStat, int32_t nParam)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    return StatsGetListStat(hUnit->ptStatList, nStat, nParam);
}

// What the full value has beyond the base: a full 130 over a base of 100 gives 30. Both reads
// apply the minimum rule first. The result may be negative when other lists lower the stat.
int32_t StatsGetUnitStatBonus(HUNIT hUnit, int32_t nStat, int32_t nParam)
{
    return sWrapSub(StatsGetUnitStat(hUnit, nStat, nParam), StatsGetUnitBaseStat(hUnit, nStat, nParam));
}

int32_t StatsGetListFullStat(SSTATLIST* ptList, int32_t nStat)
{
    return sReadFull(ptList, nStat, 0);
}

// The first unit is ignored; the stat is read from the second.
int32_t StatsGetUnitStatNoParam(HUNIT, HUNIT hUnit, int32_t nStat)
{
    return StatsGetUnitStat(hUnit, nStat, 0);
}

// Works the value out anew instead of reading the stored full array, and applies no minimum rule
// here. It needs a list in unit form and gives 0 otherwise.
int32_t StatsCalcUnitFullStat(HUNIT hUnit, int32_t nStat)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr || !sIsValidStat(nStat))
    {
        return 0;
    }
    return sStatsCalcFullValue(ptUnitList, StatsMakeKey(nStat, 0));
}

// ---------------------------------------------------------------------------
// Changed stats
// ---------------------------------------------------------------------------

void StatsForEachChangedStat(HUNIT hUnit, void* pArgument, int32_t nStat, PFNSTATSCHANGED pfnCallback)
{
    // Despite the loop in the name, the callback runs at most once, for the given stat with
    // parameter 0.
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr || pfnCallback == nullptr)
    {
        return;
    }
    const int32_t nKey = StatsMakeKey(nStat, 0);
    const int32_t* pnChangedKeys = ptUnitList->pnChangedKeys;
    const int32_t* pnChangedEnd = pnChangedKeys + ptUnitList->nChangedCount;
    // Most units changed none of the stats asked about: the base stats are
    // searched only for one that changed.
    if (ptUnitList->nChangedCount <= 0 || std::find(pnChangedKeys, pnChangedEnd, nKey) == pnChangedEnd)
    {
        return;
    }
    const int nBase = StatsArrayFind(ptUnitList->tBaseStats, nKey, nullptr);
    if (nBase >= 0)
    {
        // Reports the base value, not the full one. A changed stat whose base entry is gone,
        // because it was set to 0, is not reported here.
        pfnCallback(hUnit, nStat, ptUnitList->tBaseStats.ptEntries[nBase].nValue, pArgument);
    }
}

void StatsForEachChangedStatValue(HUNIT hUnit, void* pArgument, PFNSTATSCHANGED pfnCallback)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr || pfnCallback == nullptr || pArgument == nullptr)
    {
        return;
    }
    // The count is read again each round: the callback may change the unit's stats.
    for (int nIndex = 0; nIndex < ptUnitList->nChangedCount; ++nIndex)
    {
        // The key pointer is also fetched anew each round, because recording another change may
        // move the block. If the callback clears the changed stats, the count is 0 and the loop
        // ends.
        const int32_t nKey = ptUnitList->pnChangedKeys[nIndex];
        // Passes the stat and its base value; the parameter in the key is used for the lookup but
        // not handed to the callback.
        pfnCallback(hUnit, StatsKeyGetStat(nKey), StatsArrayGet(ptUnitList->tBaseStats, nKey), pArgument);
    }
}

// Frees the block instead of only resetting the count; the next recorded change allocates it
// again.
void StatsClearChangedStats(HUNIT hUnit)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr)
    {
        return;
    }
    if (ptUnitList->pnChangedKeys != nullptr)
    {
        PaluFreePoolMemory(ptUnitList->hPool, ptUnitList->pnChangedKeys, __FILE__, __LINE__);
    }
    // Needed after the free: StatsRecordChanged reallocates from this pointer, and with the
    // capacity at 0 it starts from nothing.
    ptUnitList->pnChangedKeys = nullptr;
    ptUnitList->nChangedCount = 0;
    ptUnitList->nChangedCapacity = 0;
}

// Lowers current stamina, mana and life to their maximum, for instance after a bonus to the
// maximum was lost. Values below the maximum are not raised.
void StatsClampLifeManaStamina(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->ptStatList == nullptr)
    {
        return;
    }
    static constexpr int32_t sgcPairs[][2] = {
        {STAT_STAMINA, STAT_MAX_STAMINA}, {STAT_MANA, STAT_MAX_MANA}, {STAT_LIFE, STAT_MAX_LIFE}};
    for (const auto& anPair : sgcPairs)
    {
        const int32_t nCurrent = sReadFull(hUnit->ptStatList, anPair[0], 0);
        const int32_t nMaximum = sReadFull(hUnit->ptStatList, anPair[1], 0);
        if (nMaximum < nCurrent)
        {
            // The comparison uses full values, but the correction goes to the base value as a
            // negative amount and reaches the full value by propagation. With life 100 and a
            // maximum of 80, it adds -20.
            StatsAddListStat(hUnit->ptStatList, anPair[0], sWrapSub(nMaximum, nCurrent), 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Fixed stats
// ---------------------------------------------------------------------------

int32_t StatsGetMaxLife(HUNIT hUnit)
{
    return sFixedStat(hUnit, STAT_MAX_LIFE);
}

int32_t StatsGetMaxMana(HUNIT hUnit)
{
    return sFixedStat(hUnit, STAT_MAX_MANA);
}

int32_t StatsGetMaxStamina(HUNIT hUnit)
{
    return sFixedStat(hUnit, STAT_MAX_STAMINA);
}

// The base value decides first: without a maximum of its own the unit has none, even if other
// lists add to the stat. A base of 0 with 10 added gives 0, while a base of 20 with 10 added gives
// 30.
int32_t StatsGetMaxDurability(HUNIT hUnit)
{
    if (StatsGetUnitBaseStat(hUnit, STAT_MAX_DURABILITY, 0) == 0)
    {
        return 0;
    }
    return sFixedStat(hUnit, STAT_MAX_DURABILITY);
}

// The second argument selects the two-handed stat instead of the normal one; StatsGetMinDamageStat
// makes the same choice, so pass both the same value to get a matching pair.
int32_t StatsGetMaxDamageStat(HUNIT hUnit, BOOL bSecond)
{
    return sFixedStat(hUnit, bSecond ? STAT_TWOHAND_MAX_DAMAGE : STAT_MAX_DAMAGE);
}

int32_t StatsGetMinDamageStat(HUNIT hUnit, BOOL bSecond)
{
    return sFixedStat(hUnit, bSecond ? STAT_TWOHAND_MIN_DAMAGE : STAT_MIN_DAMAGE);
}

// Reads the maximum throw damage; StatsGetStat159 below reads the minimum that belongs to it.
int32_t StatsGetStat160(HUNIT hUnit)
{
    return sFixedStat(hUnit, STAT_THROW_MAX_DAMAGE);
}

int32_t StatsGetStat159(HUNIT hUnit)
{
    return sFixedStat(hUnit, STAT_THROW_MIN_DAMAGE);
}

// Gives the full stat as stored, with the minimum rule applied and nothing else added here.
int32_t StatsGetDefenseStat(HUNIT hUnit)
{
    return sFixedStat(hUnit, STAT_DEFENSE);
}
