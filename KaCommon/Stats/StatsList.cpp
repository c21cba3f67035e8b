// Stat lists: allocation and freeing, attaching and detaching, the active and
// stored chains of a unit list, lookups, timed expiry, temporary lists and
// the enabling and disabling of item lists.
#include <new>

#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/StatsInternal.h"

namespace
{

// The only caller-supplied bit a unit list keeps.
constexpr uint32_t sgcUnitListCallerFlags = STATLIST_KEEP;
// Lists that survive StatsFreeAttachedLists.
constexpr uint32_t sgcKeptOnDeathFlags = STATLIST_KEEP | STATLIST_OVERLAY | STATLIST_MARK;

// The type test comes first because a body location is read only for items; any other unit, such
// as a player whose own list is being moved, counts as outside the second weapon set.
bool sIsSecondWeaponSet(HUNIT hItem)
{
    if (hItem->eType != UNIT_ITEM)
    {
        return false;
    }
    const uint8_t nBodyLoc = ITEMSGetBodyLocation(hItem);
    return nBodyLoc == INVBODYLOC_RARM2 || nBodyLoc == INVBODYLOC_LARM2;
}

// Only the stat half of the key matters, so all parameters of one stat are treated alike. A stat
// outside the table counts as not damage related and therefore moves together with the ordinary
// values.
bool sIsDamageRelated(int32_t nKey)
{
    const SSTATSDESC* ptRow = StatsGetRow(StatsKeyGetStat(nKey));
    return ptRow != nullptr && (ptRow->dwFlags & STATSDESCFLAG_DAMAGERELATED) != 0;
}

// The unit the change callbacks are told about when a list's values move.
HUNIT sCauseOf(SSTATLIST* ptList)
{
    SSTATLISTEX* ptUnitList = StatsAsUnitList(ptList);
    return ptUnitList != nullptr ? ptUnitList->hOwnerUnit : nullptr;
}

// Adds (nSign 1) or takes away (nSign -1) the list's values in the unit list:
// every entry, or only those with `damagerelated` (bDamageOnly), or only those
// without it (bSkipDamage).
void sMoveValues(SSTATLIST* ptList, SSTATLISTEX* ptInto, int nSign, bool bDamageOnly, bool bSkipDamage,
                 HUNIT hCause)
{
    // sDetach passes a null target for a list that was attached to nothing; there is then nothing
    // to adjust.
    if (ptInto == nullptr)
    {
        return;
    }
    // For a unit list this is the full array, so an item hands its wearer its own base values
    // together with those of the lists attached to the item. That is how values climb two levels.
    const SSTATARRAY& tSource = StatsSourceArray(ptList);
    // The count is read again each round: change callbacks may run in between.
    for (int nIndex = 0; nIndex < tSource.nCount; ++nIndex)
    {
        // Copied by value, because the propagation below can run change callbacks, and a reference
        // into the array would dangle if one of them made the block move.
        const SSTATENTRY tEntry = tSource.ptEntries[nIndex];
        const bool bDamage = sIsDamageRelated(tEntry.nKey);
        if ((bDamageOnly && !bDamage) || (bSkipDamage && bDamage))
        {
            continue;
        }
        // Negated in unsigned arithmetic so that the lowest 32-bit value wraps instead of
        // overflowing a signed integer. A value of 25 taken away becomes a delta of -25, which
        // cancels the earlier +25.
        const int32_t nDelta =
            nSign > 0 ? tEntry.nValue : static_cast<int32_t>(0u - static_cast<uint32_t>(tEntry.nValue));
        StatsPropagateInto(ptInto, tEntry.nKey, nDelta, hCause);
    }
}

// A unit list whose values read the unit it is attached to recomputes them
// when that unit changes.
void sRecalcOpUnitStats(SSTATLIST* ptList)
{
    SSTATLISTEX* ptUnitList = StatsAsUnitList(ptList);
    if (ptUnitList == nullptr || (ptUnitList->dwFlags & STATLIST_HASOPUNIT) == 0)
    {
        return;
    }
    // The keys are gathered before anything is recomputed, because storing a result can insert or
    // remove entries in the very array being walked. At most STATS_MAX_OPUNIT_STATS keys fit, and
    // the loop condition stops the scan there.
    int32_t anKeys[STATS_MAX_OPUNIT_STATS];
    int nKeys = 0;
    const SSTATARRAY& tFull = ptUnitList->tFullStats;
    for (int nIndex = 0; nIndex < tFull.nCount && nKeys < STATS_MAX_OPUNIT_STATS; ++nIndex)
    {
        const SSTATSDESC* ptRow = StatsGetRow(StatsKeyGetStat(tFull.ptEntries[nIndex].nKey));
        if (ptRow != nullptr && ptRow->bOpBaseOfUnit)
        {
            anKeys[nKeys++] = tFull.ptEntries[nIndex].nKey;
        }
    }
    for (int nIndex = 0; nIndex < nKeys; ++nIndex)
    {
        sStatsUpdateFullValue(ptUnitList, anKeys[nIndex], StatsGetRow(StatsKeyGetStat(anKeys[nIndex])),
                              ptUnitList->hOwnerUnit);
    }
}

// Takes a list off its chain and its values out of the parent. The record itself stays allocated,
// so the caller must attach it again or free it. On a list that is attached to nothing, no values
// move and no remove callback runs.
void sDetach(SSTATLIST* ptList)
{
    // Fetched before the link is cleared, since the values still have to be taken out of this
    // parent further down.
    SSTATLISTEX* ptParent = StatsAsUnitList(ptList->ptParent);
    if (ptParent != nullptr)
    {
        // Only a list at the head of a chain is pointed to by the parent; one further down is
        // bridged through its neighbours below. Both heads are tested, so the stored flag need not
        // be consulted here.
        if (ptParent->ptActiveChain == ptList)
        {
            ptParent->ptActiveChain = ptList->ptNext;
        }
        if (ptParent->ptStoredChain == ptList)
        {
            ptParent->ptStoredChain = ptList->ptNext;
        }
    }
    ptList->ptParent = nullptr;
    if (ptList->ptPrev != nullptr)
    {
        ptList->ptPrev->ptNext = ptList->ptNext;
    }
    if (ptList->ptNext != nullptr)
    {
        ptList->ptNext->ptPrev = ptList->ptPrev;
    }
    ptList->ptNext = nullptr;
    ptList->ptPrev = nullptr;
    // Remembered because the field is emptied next, while the alignment note and the remove
    // callback still need to know which unit lost the list.
    const HUNIT hWasAttachedTo = ptList->hUnit;
    ptList->hUnit = nullptr;
    StatsNoteAlignmentChange(ptList, hWasAttachedTo, STAT_ALIGNMENT);
    // A stored list never added its values to the parent, so there is nothing to take out.
    // Returning here also means that its remove callback does not run.
    if ((ptList->dwFlags & STATLIST_STORED) != 0)
    {
        return;
    }
    sRecalcOpUnitStats(ptList);
    // Must mirror what was added. If a disabled item holds 10 of a damage-related stat and 5 of
    // another, only the 5 counted toward the wearer, so only the 5 may be taken away.
    const bool bDisabled = (ptList->dwFlags & STATLIST_DISABLED) != 0;
    sMoveValues(ptList, ptParent, -1, false, bDisabled, sCauseOf(ptList));
    // Runs last, when the list is already unlinked and its values are gone, so the callback sees
    // the unit as it is without the list. The unit is passed separately because the list no longer
    // names it.
    if (hWasAttachedTo != nullptr && ptList->pfnRemove != nullptr)
    {
        ptList->pfnRemove(hWasAttachedTo, ptList->nState, ptList);
    }
}

// Unhooks every list of a chain; the plain ones are freed with their unit
// list, those of the unit form belong to their own units and stay.
void sReleaseChain(SSTATLIST* ptFirst);

// Frees a record of either form. Detaching comes first because it reads the arrays to take the
// values out of the parent. The owner unit's ptStatList is not touched, so whoever frees a unit
// list must empty or replace that field.
void sFreeListRecord(SSTATLIST* ptList)
{
    sDetach(ptList);
    // Kept in a local because the record that holds the pool handle is the last block returned to
    // it.
    const HPALUPOOL hPool = ptList->hPool;
    StatsArrayFree(hPool, ptList->tBaseStats);
    if (SSTATLISTEX* ptUnitList = StatsAsUnitList(ptList))
    {
        // Plain lists have no chains of their own, so the mutual recursion with sReleaseChain goes
        // only one level deep.
        sReleaseChain(ptUnitList->ptActiveChain);
        sReleaseChain(ptUnitList->ptStoredChain);
        ptUnitList->ptActiveChain = nullptr;
        ptUnitList->ptStoredChain = nullptr;
        StatsArrayFree(hPool, ptUnitList->tFullStats);
        if (ptUnitList->pnChangedKeys != nullptr)
        {
            PaluFreePoolMemory(hPool, ptUnitList->pnChangedKeys, __FILE__, __LINE__);
        }
        if (ptUnitList->pdwStateBits != nullptr)
        {
            PaluFreePoolMemory(hPool, ptUnitList->pdwStateBits, __FILE__, __LINE__);
        }
    }
    PaluFreePoolMemory(hPool, ptList, __FILE__, __LINE__);
}

void sReleaseChain(SSTATLIST* ptFirst)
{
    SSTATLIST* ptList = ptFirst;
    while (ptList != nullptr)
    {
        // Read before the links are cleared and the record possibly freed; afterwards the rest of
        // the chain could not be reached.
        SSTATLIST* const ptNext = ptList->ptNext;
        ptList->ptParent = nullptr;
        ptList->hUnit = nullptr;
        ptList->ptNext = nullptr;
        ptList->ptPrev = nullptr;
        if (!StatsIsUnitForm(ptList))
        {
            // Unhooked first, so no values move and no remove callback runs.
            sFreeListRecord(ptList);
        }
        ptList = ptNext;
    }
}

// The head is taken by reference so that one routine serves both the active and the stored chain.
// New lists go in front, so the chain searches meet the most recently attached list first.
void sLinkAtHead(SSTATLIST*& ptHead, SSTATLIST* ptList)
{
    ptList->ptPrev = nullptr;
    ptList->ptNext = ptHead;
    if (ptHead != nullptr)
    {
        ptHead->ptPrev = ptList;
    }
    ptHead = ptList;
}

// When several lists share a state, the one nearest the head, that is the latest attached, is the
// answer.
SSTATLIST* sFindByStateInChain(SSTATLIST* ptList, int32_t nState)
{
    for (; ptList != nullptr; ptList = ptList->ptNext)
    {
        if (ptList->nState == nState)
        {
            return ptList;
        }
    }
    return nullptr;
}

// One shared bit is enough for a match; a mask of 0 matches nothing.
SSTATLIST* sFindByFlagsInChain(SSTATLIST* ptList, uint32_t dwMask)
{
    for (; ptList != nullptr; ptList = ptList->ptNext)
    {
        if ((ptList->dwFlags & dwMask) != 0)
        {
            return ptList;
        }
    }
    return nullptr;
}

// In a lookup mask STATLIST_STORED selects the chain rather than describing a list, so a single
// lookup searches one chain, not both.
SSTATLIST* sChainOf(const SSTATLISTEX* ptUnitList, uint32_t dwMask)
{
    return (dwMask & STATLIST_STORED) != 0 ? ptUnitList->ptStoredChain : ptUnitList->ptActiveChain;
}

// Switches an attached item list on (bEnable) or off in the wearer's unit
// list: only its `damagerelated` values move.
int32_t sSwitchItemList(HUNIT hUnit, HUNIT hItem, bool bEnable)
{
    // Answers 1 only when something changed. It and StatsAttachItemList call each other, but that
    // does not loop: the attach routine calls back only for an item already attached to this unit
    // and outside the second weapon set, which is exactly the case that skips the branch below.
    if (hUnit == nullptr || hItem == nullptr || hItem->ptStatList == nullptr)
    {
        return 0;
    }
    SSTATLIST* ptItemList = hItem->ptStatList;
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr || ptItemList->ptParent != ptUnitList || sIsSecondWeaponSet(hItem))
    {
        // Not attached here (or in the second weapon set): attach or detach it.
        const SSTATLIST* const ptParentBefore = ptItemList->ptParent;
        // Parent and disabled flag are recorded beforehand because the attach routine returns
        // nothing; comparing them afterwards shows whether it had any effect.
        const uint32_t dwDisabledBefore = ptItemList->dwFlags & STATLIST_DISABLED;
        StatsAttachItemList(hUnit, hItem, bEnable ? 1 : 0);
        return ptItemList->ptParent != ptParentBefore ||
                       (ptItemList->dwFlags & STATLIST_DISABLED) != dwDisabledBefore
                   ? 1
                   : 0;
    }
    const bool bDisabled = (ptItemList->dwFlags & STATLIST_DISABLED) != 0;
    // The two flags have opposite meanings, so unequal means the list is already in the wanted
    // state. Enabling an enabled list compares false with true and answers 0; without this exit
    // its damage values would be added a second time.
    if (bDisabled != bEnable)
    {
        return 0;
    }
    if (bEnable)
    {
        ptItemList->dwFlags &= ~STATLIST_DISABLED;
    }
    else
    {
        ptItemList->dwFlags |= STATLIST_DISABLED;
    }
    // A list on the stored chain counts for nothing either way.
    if ((ptItemList->dwFlags & STATLIST_STORED) == 0)
    {
        // The values without `damagerelated` stayed counted while the list was disabled, so moving
        // them here would count them twice or remove them wrongly. An item with 10 damage-related
        // and 5 other changes the wearer by 10 only.
        sMoveValues(ptItemList, ptUnitList, bEnable ? 1 : -1, true, false, hItem);
    }
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Allocation and freeing
// ---------------------------------------------------------------------------

SSTATLIST* StatsAllocList(HPALUPOOL hPool, uint32_t dwFlags, int32_t nExpireFrame, int32_t eOwnerType,
                          uint32_t dwOwnerId)
{
    void* pBlock = PaluAllocPoolMemory(hPool, sizeof(SSTATLIST), __FILE__, __LINE__);
    if (pBlock == nullptr)
    {
        return nullptr;
    }
    // Value initialisation leaves the links, unit, state and callback empty, so the new list is
    // detached and counts toward nothing until StatsAttachList is called.
    auto* ptList = new (pBlock) SSTATLIST{};
    ptList->hPool = hPool;
    // The unit-form bit decides whether a record is cast to the larger SSTATLISTEX. Set on this
    // smaller block, it would make later code read and free fields beyond its end.
    ptList->dwFlags = dwFlags & ~STATLIST_UNITFORM;
    ptList->nExpireFrame = nExpireFrame;
    ptList->eOwnerType = eOwnerType;
    ptList->dwOwnerId = dwOwnerId;
    return ptList;
}

// Every path returns 0, so the result does not tell success from failure; hUnit->ptStatList is
// null afterwards when the record could not be allocated.
int32_t StatsAllocUnitList(HUNIT hUnit, uint32_t dwFlags, PFNSTATSCHANGE pfnChange, void* pChangeDatum)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    if (StatsIsUnitForm(hUnit->ptStatList))
    {
        // Frees the plain lists attached to the old unit list as well, while attached lists of the
        // unit form are only unhooked. Pointers a caller kept to those plain lists are invalid
        // after this.
        sFreeListRecord(hUnit->ptStatList);
    }
    hUnit->ptStatList = nullptr;
    void* pBlock = PaluAllocPoolMemory(hUnit->hPool, sizeof(SSTATLISTEX), __FILE__, __LINE__);
    if (pBlock == nullptr)
    {
        return 0;
    }
    auto* ptUnitList = new (pBlock) SSTATLISTEX{};
    ptUnitList->hPool = hUnit->hPool;
    ptUnitList->eOwnerType = hUnit->eType;
    ptUnitList->dwOwnerId = hUnit->dwUnitId;
    ptUnitList->hOwnerUnit = hUnit;
    // Other caller flags are dropped: bits such as stored, disabled or timed describe how a list
    // is attached or what hangs on it, and a fresh unit list has neither.
    ptUnitList->dwFlags = (dwFlags & sgcUnitListCallerFlags) | STATLIST_UNITFORM;
    ptUnitList->pfnChange = pfnChange;
    ptUnitList->pChangeDatum = pChangeDatum;
    // One block holds both bit sets. With 6 dwords per set it has 12, and the changed-state bits
    // begin at index 6.
    const int32_t nDwords = StatsGetStateDwordCount();
    if (nDwords > 0)
    {
        ptUnitList->pdwStateBits = static_cast<uint32_t*>(PaluAllocPoolMemory(
            hUnit->hPool, 2 * static_cast<size_t>(nDwords) * sizeof(uint32_t), __FILE__, __LINE__));
    }
    hUnit->ptStatList = ptUnitList;
    return 0;
}

void StatsFreeList(SSTATLIST* ptList)
{
    // A unit list is refused because its unit still points to it; freeing it here would leave
    // ptStatList dangling. StatsFreeUnitList is the way to free that form.
    if (ptList != nullptr && !StatsIsUnitForm(ptList))
    {
        sFreeListRecord(ptList);
    }
}

void StatsFreeUnitList(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    if (StatsIsUnitForm(hUnit->ptStatList))
    {
        sFreeListRecord(hUnit->ptStatList);
    }
    hUnit->ptStatList = nullptr;
}

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------

int32_t StatsGetListOwnerType(SSTATLIST* ptList)
{
    return ptList != nullptr ? ptList->eOwnerType : NUM_UNITTYPE;
}

uint32_t StatsGetListOwnerId(SSTATLIST* ptList)
{
    return ptList != nullptr ? ptList->dwOwnerId : 0;
}

int32_t StatsGetListStatCount(SSTATLIST* ptList)
{
    return ptList != nullptr ? ptList->tBaseStats.nCount : 0;
}

int32_t StatsGetListStatByIndex(SSTATLIST* ptList, int32_t nIndex)
{
    // The index is a position in key order within the list's own base entries, so adding or
    // removing a stat can shift what a given index means.
    if (ptList == nullptr || nIndex < 0 || nIndex >= ptList->tBaseStats.nCount)
    {
        return 0;
    }
    return ptList->tBaseStats.ptEntries[nIndex].nValue;
}

int32_t StatsGetUnitFullStatCount(HUNIT hUnit)
{
    const SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    return ptUnitList != nullptr ? ptUnitList->tFullStats.nCount : 0;
}

void StatsSetListState(SSTATLIST* ptList, int32_t nState)
{
    if (ptList != nullptr)
    {
        // The old state is kept because giving up the alignment state matters as much as taking it
        // on; looking at the new value alone would miss that case.
        const int32_t nOldState = ptList->nState;
        ptList->nState = nState;
        if (nOldState == STATE_ALIGNMENT || nState == STATE_ALIGNMENT)
        {
            // An attached list that takes or gives up the alignment state changes its unit's side.
            UnitUpdatePlayerUnitCount(ptList->hUnit);
        }
    }
}

int32_t StatsGetListState(SSTATLIST* ptList)
{
    return ptList != nullptr ? ptList->nState : 0;
}

void StatsSetListExpireFrame(SSTATLIST* ptList, int32_t nFrame)
{
    if (ptList == nullptr)
    {
        return;
    }
    ptList->nExpireFrame = nFrame;
    // A frame of 0 or below leaves the flags alone, so it does not take back an earlier timed
    // mark. A list already marked and then set to 0 is due at the next StatsExpireTimedLists walk
    // that finds it on the active chain.
    if (nFrame > 0)
    {
        ptList->dwFlags |= STATLIST_TIMED;
    }
}

int32_t StatsGetListExpireFrame(SSTATLIST* ptList)
{
    return ptList != nullptr ? ptList->nExpireFrame : 0;
}

void StatsSetListSkill(SSTATLIST* ptList, int32_t nSkill)
{
    if (ptList != nullptr)
    {
        ptList->nSkill = nSkill;
    }
}

int32_t StatsGetListSkill(SSTATLIST* ptList)
{
    return ptList != nullptr ? ptList->nSkill : 0;
}

void StatsSetListSkillLevel(SSTATLIST* ptList, int32_t nLevel)
{
    if (ptList != nullptr)
    {
        ptList->nSkillLevel = nLevel;
    }
}

int32_t StatsGetListSkillLevel(SSTATLIST* ptList)
{
    return ptList != nullptr ? ptList->nSkillLevel : 0;
}

SSTATLIST* StatsSetListRemoveCallback(SSTATLIST* ptList, PFNSTATSREMOVE pfnRemove)
{
    if (ptList != nullptr)
    {
        ptList->pfnRemove = pfnRemove;
    }
    // Hands back its own argument, null included, so the call can be nested in another expression.
    return ptList;
}

// ---------------------------------------------------------------------------
// Attach and detach
// ---------------------------------------------------------------------------

void StatsAttachList(HUNIT hUnit, SSTATLIST* ptList, BOOL bEnabled)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr || ptList == nullptr)
    {
        return;
    }
    // The list can count toward one unit at a time. If it was active elsewhere, its values leave
    // that unit here and its remove callback runs for it.
    sDetach(ptList);
    // Walks from the target up through its parents. Attaching a list beneath itself would close a
    // loop, and every walk up the parents would then run forever; in that case the list is left
    // detached.
    for (SSTATLIST* ptAbove = ptUnitList; ptAbove != nullptr; ptAbove = ptAbove->ptParent)
    {
        if (ptAbove == ptList)
        {
            return;
        }
    }
    // Marks the unit list so that StatsFreeTemporaryLists knows there may be something to free;
    // without the mark it returns without looking at the chain.
    if ((ptList->dwFlags & STATLIST_TEMPORARY) != 0)
    {
        ptUnitList->dwFlags |= STATLIST_TIMED;
    }
    ptList->ptParent = ptUnitList;
    ptList->hUnit = hUnit;
    // A stored list is linked and names its unit but passes on no values, so bEnabled has no
    // effect here and the disabled flag keeps its earlier setting.
    if ((ptList->dwFlags & STATLIST_STORED) != 0)
    {
        sLinkAtHead(ptUnitList->ptStoredChain, ptList);
        StatsNoteAlignmentChange(ptList, hUnit, STAT_ALIGNMENT);
        return;
    }
    sLinkAtHead(ptUnitList->ptActiveChain, ptList);
    StatsNoteAlignmentChange(ptList, hUnit, STAT_ALIGNMENT);
    // Has to follow the setting of ptParent, because these stats are worked out from the unit the
    // list is attached to.
    sRecalcOpUnitStats(ptList);
    if (bEnabled)
    {
        ptList->dwFlags &= ~STATLIST_DISABLED;
    }
    else
    {
        ptList->dwFlags |= STATLIST_DISABLED;
    }
    // A disabled list still passes everything without `damagerelated`, and its flag is set just
    // above so that a later sDetach removes the same selection.
    sMoveValues(ptList, ptUnitList, 1, false, !bEnabled, sCauseOf(ptList));
}

void StatsDetachList(HUNIT, SSTATLIST* ptList)
{
    if (ptList != nullptr)
    {
        sDetach(ptList);
    }
}

void StatsDetachUnitList(HUNIT, HUNIT hUnit)
{
    if (hUnit != nullptr && hUnit->ptStatList != nullptr)
    {
        sDetach(hUnit->ptStatList);
    }
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

SSTATLIST* StatsGetListByState(HUNIT hUnit, int32_t nState)
{
    const SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    // State 0 is what unnamed lists carry, so searching for it would return an arbitrary one. For
    // a real state the active chain is searched before the stored one.
    if (ptUnitList == nullptr || nState == 0)
    {
        return nullptr;
    }
    SSTATLIST* ptFound = sFindByStateInChain(ptUnitList->ptActiveChain, nState);
    return ptFound != nullptr ? ptFound : sFindByStateInChain(ptUnitList->ptStoredChain, nState);
}

SSTATLIST* StatsGetListByFlags(HUNIT hUnit, uint32_t dwMask)
{
    const SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr)
    {
        return nullptr;
    }
    // The stored bit has done its work once the chain is chosen and is removed; left in the mask,
    // it would match every list on the stored chain whatever other flags were asked for.
    return sFindByFlagsInChain(sChainOf(ptUnitList, dwMask), dwMask & ~STATLIST_STORED);
}

SSTATLIST* StatsGetNextListByFlags(SSTATLIST* ptList, uint32_t dwMask)
{
    // Continues behind the given list on whichever chain holds it, so the list must still be
    // attached; a detached one has no successor and gives null.
    return ptList != nullptr ? sFindByFlagsInChain(ptList->ptNext, dwMask) : nullptr;
}

SSTATLIST* StatsGetListByStateOrFlags(HUNIT hUnit, int32_t nState, uint32_t dwMask)
{
    // The mask counts only when the state is 0; a nonzero state that is not found answers null and
    // does not fall back to the flags.
    return nState != 0 ? StatsGetListByState(hUnit, nState) : StatsGetListByFlags(hUnit, dwMask);
}

SSTATLIST* StatsGetListByStateAndFlags(HUNIT hUnit, int32_t nState, uint32_t dwMask)
{
    const SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr)
    {
        return nullptr;
    }
    const uint32_t dwFlags = dwMask & ~STATLIST_STORED;
    for (SSTATLIST* ptList = sChainOf(ptUnitList, dwMask); ptList != nullptr; ptList = ptList->ptNext)
    {
        // With no flags left besides the stored bit, the state alone decides; otherwise any one of
        // the flags is enough. Unlike StatsGetListByState, a state of 0 is allowed and finds
        // unnamed lists.
        if (ptList->nState == nState && (dwFlags == 0 || (ptList->dwFlags & dwFlags) != 0))
        {
            return ptList;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Item lists
// ---------------------------------------------------------------------------

void StatsAttachItemList(HUNIT hUnit, HUNIT hItem, BOOL bEnabled)
{
    if (hUnit == nullptr || hItem == nullptr || hItem->ptStatList == nullptr)
    {
        return;
    }
    SSTATLIST* ptItemList = hItem->ptStatList;
    // Takes precedence over bEnabled: an item held in the second weapon set gives nothing at all,
    // not even the values that a merely disabled item keeps passing on.
    if (sIsSecondWeaponSet(hItem))
    {
        sDetach(ptItemList);
        return;
    }
    const SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    // An item already attached here is only switched. Going through StatsAttachList again would
    // detach it first, which takes all its values out, can run its remove callback and puts it at
    // the head of the chain.
    if (ptUnitList != nullptr && ptItemList->ptParent == ptUnitList)
    {
        const bool bDisabled = (ptItemList->dwFlags & STATLIST_DISABLED) != 0;
        if (bEnabled && bDisabled)
        {
            StatsEnableItemList(hUnit, hItem);
        }
        else if (!bEnabled && !bDisabled)
        {
            StatsDisableItemList(hUnit, hItem);
        }
        return;
    }
    StatsAttachList(hUnit, ptItemList, bEnabled);
}

int32_t StatsEnableItemList(HUNIT hUnit, HUNIT hItem)
{
    return sSwitchItemList(hUnit, hItem, true);
}

int32_t StatsDisableItemList(HUNIT hUnit, HUNIT hItem)
{
    return sSwitchItemList(hUnit, hItem, false);
}

HUNIT StatsGetAttachedToUnit(HUNIT hUnit, BOOL* pbEnabled)
{
    if (pbEnabled != nullptr)
    {
        *pbEnabled = 0;
    }
    const SSTATLIST* ptList = hUnit != nullptr ? hUnit->ptStatList : nullptr;
    const SSTATLISTEX* ptParent = ptList != nullptr ? StatsAsUnitList(ptList->ptParent) : nullptr;
    // Covers a null unit, a unit without a list and a list attached to nothing; the enabled output
    // has already been set to 0 for all of them.
    if (ptParent == nullptr)
    {
        return nullptr;
    }
    if (pbEnabled != nullptr)
    {
        *pbEnabled = (ptList->dwFlags & STATLIST_DISABLED) == 0 ? 1 : 0;
    }
    return ptParent->hOwnerUnit;
}

// ---------------------------------------------------------------------------
// Removal walks
// ---------------------------------------------------------------------------

void StatsFreeTemporaryLists(HUNIT hUnit)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    // StatsAttachList sets this mark when a temporary list is attached, so units that have had
    // none since the last walk skip the chain.
    if (ptUnitList == nullptr || (ptUnitList->dwFlags & STATLIST_TIMED) == 0)
    {
        return;
    }
    SSTATLIST* ptList = ptUnitList->ptActiveChain;
    while (ptList != nullptr)
    {
        if ((ptList->dwFlags & STATLIST_TEMPORARY) == 0 || StatsIsUnitForm(ptList))
        {
            ptList = ptList->ptNext;
            continue;
        }
        if (ptList->nState != 0)
        {
            // Done before the free, because the state number is read from the record that the next
            // step releases.
            StatsSetState(hUnit, ptList->nState, 0);
        }
        sFreeListRecord(ptList);
        // Remove callbacks may have changed the chain: start again.
        ptList = ptUnitList->ptActiveChain;
    }
    // No temporary plain list remains on the active chain. One on the stored chain is not
    // forgotten: when StatsSetListStored brings it back, StatsAttachList sets the mark again.
    ptUnitList->dwFlags &= ~STATLIST_TIMED;
}

// Works in two ways. A nonzero nFrame is the current frame, compared with each list's expire
// frame; 0 means nExpireFrame holds frames left, and each call takes one off. Only the active
// chain is walked, so a stored list neither counts down nor expires until it is moved back.
void StatsExpireTimedLists(HUNIT hUnit, int32_t nFrame)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr)
    {
        return;
    }
    const auto sIsTimedPlain = [](const SSTATLIST* ptList)
    { return (ptList->dwFlags & STATLIST_TIMED) != 0 && !StatsIsUnitForm(ptList); };
    if (nFrame == 0)
    {
        // Every timed list counts down once; the frees follow in a second walk
        // so that restarting after a free counts nothing twice.
        for (SSTATLIST* ptList = ptUnitList->ptActiveChain; ptList != nullptr; ptList = ptList->ptNext)
        {
            if (sIsTimedPlain(ptList))
            {
                --ptList->nExpireFrame;
            }
        }
    }
    // Counting down, a list with 3 frames left goes to 2, 1 and 0 and is freed in the third call.
    // With absolute frames, a list set to 500 survives a call with 499 and is freed by one with
    // 500.
    const int32_t nLimit = nFrame != 0 ? nFrame : 0;
    SSTATLIST* ptList = ptUnitList->ptActiveChain;
    while (ptList != nullptr)
    {
        if (sIsTimedPlain(ptList) && ptList->nExpireFrame <= nLimit)
        {
            sFreeListRecord(ptList);
            // Freeing can run a remove callback that alters the chain, so a saved next pointer
            // could be stale. Restarting still comes to an end, as each restart follows a freed
            // list.
            ptList = ptUnitList->ptActiveChain;
            continue;
        }
        ptList = ptList->ptNext;
    }
}

void StatsFreeAttachedLists(HUNIT hUnit)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr)
    {
        return;
    }
    SSTATLIST* ptList = ptUnitList->ptActiveChain;
    while (ptList != nullptr)
    {
        // Lists of the unit form belong to their own units, and lists owned by items stay with
        // them. A plain list also survives through one of the kept flags or through a state that
        // stays on death for this unit.
        if (StatsIsUnitForm(ptList) || ptList->eOwnerType == UNIT_ITEM ||
            (ptList->dwFlags & sgcKeptOnDeathFlags) != 0 ||
            (ptList->nState != 0 && StatsIsStayDeathState(hUnit, ptList->nState)))
        {
            ptList = ptList->ptNext;
            continue;
        }
        sFreeListRecord(ptList);
        ptList = ptUnitList->ptActiveChain;
    }
}

int32_t StatsSetListStored(HUNIT hUnit, int32_t nState, BOOL bStored)
{
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    if (ptList == nullptr)
    {
        return 0;
    }
    const bool bIsStored = (ptList->dwFlags & STATLIST_STORED) != 0;
    if (bIsStored == (bStored != 0))
    {
        return 0;
    }
    // Must come before the flag changes. sDetach uses the flag to decide whether values were
    // counted; with the stored bit set too early it would return without taking them out, and they
    // would stay in the unit for good.
    sDetach(ptList);
    if (bStored)
    {
        ptList->dwFlags |= STATLIST_STORED;
    }
    else
    {
        ptList->dwFlags &= ~STATLIST_STORED;
    }
    // The new flag sends the list to the right chain. Coming back to the active chain it is
    // attached as enabled, so an earlier disabled flag is cleared and all of its values count.
    StatsAttachList(hUnit, ptList, 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Unit list mark
// ---------------------------------------------------------------------------

int32_t StatsTestUnitListMark(HUNIT hUnit)
{
    const SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    return ptUnitList != nullptr && (ptUnitList->dwFlags & STATLIST_MARK) != 0 ? 1 : 0;
}

void StatsSetUnitListMark(HUNIT hUnit)
{
    if (SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit))
    {
        ptUnitList->dwFlags |= STATLIST_MARK;
    }
}

void StatsClearUnitListMark(HUNIT hUnit)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList == nullptr)
    {
        return;
    }
    ptUnitList->dwFlags &= ~STATLIST_MARK;
    // Clearing the mark also empties the first overlay list on the active chain; that list stays
    // attached, ready to be filled again.
    StatsClearList(sFindByFlagsInChain(ptUnitList->ptActiveChain, STATLIST_OVERLAY));
}

// ---------------------------------------------------------------------------
// Bulk copies
// ---------------------------------------------------------------------------

namespace
{

int32_t sCopyArray(const SSTATARRAY& tArray, SSTATENTRY* ptOut, int32_t nMax)
{
    if (ptOut == nullptr || nMax <= 0)
    {
        return 0;
    }
    // A short buffer is filled with the lowest keys and the rest is left out without notice. With
    // 10 entries and room for 4 the answer is 4, so a result equal to nMax may mean that there was
    // more.
    const int32_t nCopied = tArray.nCount < nMax ? tArray.nCount : nMax;
    for (int32_t nIndex = 0; nIndex < nCopied; ++nIndex)
    {
        ptOut[nIndex] = tArray.ptEntries[nIndex];
    }
    return nCopied;
}

int32_t sCopyStatEntries(const SSTATARRAY& tArray, int32_t nStat, SSTATENTRY* ptOut, int32_t nMax)
{
    // The array is sorted by signed keys. A stat above 0x7FFF would set the sign bit of its key
    // and sort before all others, so such ids are refused along with negative ones.
    if (ptOut == nullptr || nMax <= 0 || nStat < 0 || nStat > 0x7FFF)
    {
        return 0;
    }
    int nIndex = 0;
    // Parameter 0 gives the lowest key a stat can have, so the found index or insertion point is
    // where its entries begin. With (5,2), (7,1), (7,3), (8,0), stat 7 starts at index 1, and the
    // loop copies two entries and stops at stat 8.
    StatsArrayFind(tArray, StatsMakeKey(nStat, 0), &nIndex);
    int32_t nCopied = 0;
    for (;
         nIndex < tArray.nCount && nCopied < nMax && StatsKeyGetStat(tArray.ptEntries[nIndex].nKey) == nStat;
         ++nIndex)
    {
        ptOut[nCopied++] = tArray.ptEntries[nIndex];
    }
    return nCopied;
}

} // namespace

int32_t StatsCopyListStats(SSTATLIST* ptList, SSTATENTRY* ptOut, int32_t nMax)
{
    // Reads the list's own base entries even for a unit list; StatsCopyUnitFullStats gives the
    // accumulated ones.
    return ptList != nullptr ? sCopyArray(ptList->tBaseStats, ptOut, nMax) : 0;
}

int32_t StatsCopyUnitFullStats(HUNIT hUnit, SSTATENTRY* ptOut, int32_t nMax)
{
    const SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    return ptUnitList != nullptr ? sCopyArray(ptUnitList->tFullStats, ptOut, nMax) : 0;
}

int32_t StatsGetListStatEntries(SSTATLIST* ptList, int32_t nStat, SSTATENTRY* ptOut, int32_t nMax)
{
    // Unlike StatsCopyListStats, this reads the accumulated array when the list is a unit list and
    // the base entries when it is plain.
    return ptList != nullptr ? sCopyStatEntries(StatsSourceArray(ptList), nStat, ptOut, nMax) : 0;
}

int32_t StatsGetUnitStatArray(HUNIT hUnit, int32_t nStat, SSTATENTRY* ptOut, int32_t nMax)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    return ptUnitList != nullptr ? sCopyStatEntries(ptUnitList->tFullStats, nStat, ptOut, nMax) : 0;
}

void StatsAddListStats(SSTATLIST* ptTarget, SSTATLIST* ptSource)
{
    if (ptTarget == nullptr || ptSource == nullptr)
    {
        return;
    }
    // The count is read again each round: the target may be the source.
    for (int nIndex = 0; nIndex < ptSource->tBaseStats.nCount; ++nIndex)
    {
        // Copied first, because adding to the target can change this same array when source and
        // target are one list. In that case a value of 5 becomes 10.
        const SSTATENTRY tEntry = ptSource->tBaseStats.ptEntries[nIndex];
        StatsAddListStat(ptTarget, StatsKeyGetStat(tEntry.nKey), tEntry.nValue,
                         StatsKeyGetParam(tEntry.nKey));
    }
}
