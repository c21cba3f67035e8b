#pragma once
// Stat lists and stat values: the numeric stats of units, items, states and
// skills. A plain list holds the stats of one effect; a unit list (the larger
// form kept in the unit record) adds its own base values and the values of
// every list attached to it into its full array, so a read on a unit sees
// everything that counts toward it. Item unit lists attach to their wearer's
// unit list, so values travel up through two levels.
//
// Null handles: a null list, a null unit or a unit without a stat list reads
// as holding no stats: reads answer 0 or null and writes, attaches and frees
// do nothing. StatsGetChangedStateBits alone asserts "hUnit".
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

struct SSTATLIST;

// One stat of an array: key = stat << 16 | parameter, and its value.
struct SSTATENTRY
{
    int32_t nKey;
    int32_t nValue;
};
static_assert(sizeof(SSTATENTRY) == 8);

// Slots of an entry array's find cache.
constexpr int STATS_FIND_SLOTS = 32;

// An entry array sorted by key (as signed 32-bit integers), one entry a key.
// The block grows by STATS_ARRAY_STEP entries when full and shrinks by the
// same step when more than STATS_ARRAY_SPARE slots are free.
// The find cache remembers, per slot of a key hash, where a key was last
// found; a hit is checked against the entry's key, so a stale index (the
// array changed since) only costs the search it would have cost anyway.
struct SSTATARRAY
{
    SSTATENTRY* ptEntries;
    int16_t nCount;
    int16_t nCapacity;
    mutable int16_t nFindCache[STATS_FIND_SLOTS];
};

// Called when a list is detached from the unit it counted toward:
// (that unit, the list's state, the list).
using PFNSTATSREMOVE = void (*)(HUNIT hUnit, int32_t nState, SSTATLIST* ptList);
// Called when a full-array value of a stat with `fcallback` changes:
// (callback datum, owner unit of the unit list, unit that caused the change
// or null, key, old value, new value).
using PFNSTATSCHANGE = void (*)(void* pDatum, HUNIT hOwner, HUNIT hCause, int32_t nKey, int32_t nOld,
                                int32_t nNew);
// Called per changed stat: (unit, stat id, base value, caller's argument).
using PFNSTATSCHANGED = void (*)(HUNIT hUnit, int32_t nStat, int32_t nValue, void* pArgument);

// A plain stat list.
struct SSTATLIST
{
    HPALUPOOL hPool;      // the record and its arrays come from here
    HUNIT hUnit;          // the unit this list counts toward; null while detached
    int32_t eOwnerType;   // UNITTYPE of the owner, NUM_UNITTYPE for none
    uint32_t dwOwnerId;   // unit id of the owner, -1 for none
    uint32_t dwFlags;     // STATLIST_*
    int32_t nState;       // names the list; 0 for none
    int32_t nExpireFrame; // frame a timed list expires at (or frames left)
    int32_t nSkill;       // skill that made the list
    int32_t nSkillLevel;
    SSTATARRAY tBaseStats; // the list's own entries
    SSTATLIST* ptNext;     // siblings on the chain of the unit list it is attached to
    SSTATLIST* ptPrev;
    SSTATLIST* ptParent;      // the unit list it is attached to
    PFNSTATSREMOVE pfnRemove; // may be null
};

// The unit form: the plain fields, then the attached chains, the full array,
// the changed-stat ids and the state bits.
struct SSTATLISTEX : SSTATLIST
{
    SSTATLIST* ptActiveChain; // attached lists whose values count
    SSTATLIST* ptStoredChain; // attached lists with STATLIST_STORED
    HUNIT hOwnerUnit;
    SSTATARRAY tFullStats;  // own base values + attached values + op results
    int32_t* pnChangedKeys; // sorted keys recorded for sending
    int16_t nChangedCount;
    int16_t nChangedCapacity;
    uint32_t* pdwStateBits;   // state bits, then changed-state bits, each StatsGetStateDwordCount dwords
    PFNSTATSCHANGE pfnChange; // may be null
    void* pChangeDatum;       // first argument of the change callback
};

// Array steps: grow by 4 entries when full, shrink by 4 when more than 8 are spare.
constexpr int STATS_ARRAY_STEP = 4;
constexpr int STATS_ARRAY_SPARE = 8;
// A unit list that is attached or detached recomputes at most this many op-4/5 stats.
constexpr int STATS_MAX_OPUNIT_STATS = 16;

constexpr int32_t StatsMakeKey(int nStat, int nParam)
{
    return static_cast<int32_t>((static_cast<uint32_t>(nStat) << 16) |
                                (static_cast<uint32_t>(nParam) & 0xFFFFu));
}
constexpr int StatsKeyGetStat(int32_t nKey)
{
    return static_cast<int>(static_cast<uint32_t>(nKey) >> 16);
}
constexpr int StatsKeyGetParam(int32_t nKey)
{
    return static_cast<int>(static_cast<uint32_t>(nKey) & 0xFFFFu);
}

// ---------------------------------------------------------------------------
// Lists: allocation, attaching, chains and lookups
// ---------------------------------------------------------------------------

// A zero-filled plain list from the pool with flags, expire frame, owner type
// and owner id set (the unit-form bit is never taken from the caller).
SSTATLIST* StatsAllocList(HPALUPOOL hPool, uint32_t dwFlags, int32_t nExpireFrame, int32_t eOwnerType,
                          uint32_t dwOwnerId);
// Gives the unit a new unit list (freeing an old one of the unit form).
int32_t StatsAllocUnitList(HUNIT hUnit, uint32_t dwFlags, PFNSTATSCHANGE pfnChange, void* pChangeDatum);
// Frees a plain list (detaching it first); a unit list is left alone.
void StatsFreeList(SSTATLIST* ptList);
// Frees the unit's list when it is of the unit form; the field is emptied anyway.
void StatsFreeUnitList(HUNIT hUnit);

int32_t StatsGetListOwnerType(SSTATLIST* ptList);
uint32_t StatsGetListOwnerId(SSTATLIST* ptList);
int32_t StatsGetListStatCount(SSTATLIST* ptList);
int32_t StatsGetListStatByIndex(SSTATLIST* ptList, int32_t nIndex);
int32_t StatsGetUnitFullStatCount(HUNIT hUnit);
void StatsSetListState(SSTATLIST* ptList, int32_t nState);
int32_t StatsGetListState(SSTATLIST* ptList);
// Stores the frame; a frame above 0 also marks the list timed.
void StatsSetListExpireFrame(SSTATLIST* ptList, int32_t nFrame);
int32_t StatsGetListExpireFrame(SSTATLIST* ptList);
void StatsSetListSkill(SSTATLIST* ptList, int32_t nSkill);
int32_t StatsGetListSkill(SSTATLIST* ptList);
void StatsSetListSkillLevel(SSTATLIST* ptList, int32_t nLevel);
int32_t StatsGetListSkillLevel(SSTATLIST* ptList);
SSTATLIST* StatsSetListRemoveCallback(SSTATLIST* ptList, PFNSTATSREMOVE pfnRemove);

// Attaches the list to the unit's unit list (moving it when attached
// elsewhere); a disabled list passes only its stats without `damagerelated`.
void StatsAttachList(HUNIT hUnit, SSTATLIST* ptList, BOOL bEnabled);
// Detaches the list from wherever it is; the unit argument is not used.
void StatsDetachList(HUNIT hUnit, SSTATLIST* ptList);
// Detaches the unit's own list from the unit list it is attached to.
void StatsDetachUnitList(HUNIT hIgnored, HUNIT hUnit);

SSTATLIST* StatsGetListByState(HUNIT hUnit, int32_t nState);
SSTATLIST* StatsGetListByFlags(HUNIT hUnit, uint32_t dwMask);
SSTATLIST* StatsGetNextListByFlags(SSTATLIST* ptList, uint32_t dwMask);
SSTATLIST* StatsGetListByStateOrFlags(HUNIT hUnit, int32_t nState, uint32_t dwMask);
SSTATLIST* StatsGetListByStateAndFlags(HUNIT hUnit, int32_t nState, uint32_t dwMask);

// Attaches an item's unit list to the wearer (items in the second weapon
// set's hands are only detached), or switches it on or off when attached.
void StatsAttachItemList(HUNIT hUnit, HUNIT hItem, BOOL bEnabled);
// 1 when the item list's state changed.
int32_t StatsEnableItemList(HUNIT hUnit, HUNIT hItem);
int32_t StatsDisableItemList(HUNIT hUnit, HUNIT hItem);
// The owner unit of the unit list the unit's own list is attached to.
HUNIT StatsGetAttachedToUnit(HUNIT hUnit, BOOL* pbEnabled);

void StatsFreeTemporaryLists(HUNIT hUnit);
void StatsExpireTimedLists(HUNIT hUnit, int32_t nFrame);
void StatsFreeAttachedLists(HUNIT hUnit);
// Moves the list of the state to the stored chain or back; 1 when moved.
int32_t StatsSetListStored(HUNIT hUnit, int32_t nState, BOOL bStored);
int32_t StatsTestUnitListMark(HUNIT hUnit);
void StatsSetUnitListMark(HUNIT hUnit);
void StatsClearUnitListMark(HUNIT hUnit);

// Bulk copies; each answers the number of entries copied.
int32_t StatsCopyListStats(SSTATLIST* ptList, SSTATENTRY* ptOut, int32_t nMax);
int32_t StatsCopyUnitFullStats(HUNIT hUnit, SSTATENTRY* ptOut, int32_t nMax);
int32_t StatsGetListStatEntries(SSTATLIST* ptList, int32_t nStat, SSTATENTRY* ptOut, int32_t nMax);
int32_t StatsGetUnitStatArray(HUNIT hUnit, int32_t nStat, SSTATENTRY* ptOut, int32_t nMax);
void StatsAddListStats(SSTATLIST* ptTarget, SSTATLIST* ptSource);

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

// 1 when the value changed.
int32_t StatsSetListStat(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam);
int32_t StatsSetListStatChecked(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam);
int32_t StatsSetListStatEx(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam, HUNIT hCause);
int32_t StatsSetListStatCheckedEx(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam,
                                  HUNIT hCause);
int32_t StatsSetListStatNoParam(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nIgnored);
void StatsClearList(SSTATLIST* ptList);
int32_t StatsAddListStat(SSTATLIST* ptList, int32_t nStat, int32_t nValue, int32_t nParam);
int32_t StatsSetUnitStat(HUNIT hUnit, int32_t nStat, int32_t nValue, int32_t nParam);
// A stat (parameter 0) and its value, for the batch reads and writes below.
struct SSTATVALUE
{
    int32_t nStat;
    int32_t nValue;
};
// StatsSetUnitStat(hUnit, stat, value, 0) for each entry in turn, with the
// writes that change nothing (0 on a stat the unit lacks) passed cheaply;
// answers how many changed a value.
int32_t StatsSetUnitStats(HUNIT hUnit, const SSTATVALUE* ptValues, int32_t nCount);
void StatsAddUnitStat(HUNIT hUnit, int32_t nStat, int32_t nValue, int32_t nParam);

int32_t StatsGetListStat(SSTATLIST* ptList, int32_t nStat, int32_t nParam);
// The accumulated value (full array of a unit list).
int32_t StatsGetUnitStat(HUNIT hUnit, int32_t nStat, int32_t nParam);
// StatsGetUnitStat(hUnit, stat, 0) into each entry's value.
void StatsGetUnitStats(HUNIT hUnit, SSTATVALUE* ptValues, int32_t nCount);
// The same value under the name the callers of the accumulated list use.
int32_t StatsGetUnitFullStat(HUNIT hUnit, int32_t nStat, int32_t nParam);
int32_t StatsGetUnitBaseStat(HUNIT hUnit, int32_t nStat, int32_t nParam);
int32_t StatsGetUnitStatBonus(HUNIT hUnit, int32_t nStat, int32_t nParam);
int32_t StatsGetListFullStat(SSTATLIST* ptList, int32_t nStat);
int32_t StatsGetUnitStatNoParam(HUNIT hIgnored, HUNIT hUnit, int32_t nStat);
int32_t StatsCalcUnitFullStat(HUNIT hUnit, int32_t nStat);

void StatsForEachChangedStat(HUNIT hUnit, void* pArgument, int32_t nStat, PFNSTATSCHANGED pfnCallback);
void StatsForEachChangedStatValue(HUNIT hUnit, void* pArgument, PFNSTATSCHANGED pfnCallback);
void StatsClearChangedStats(HUNIT hUnit);
void StatsClampLifeManaStamina(HUNIT hUnit);

int32_t StatsGetMaxLife(HUNIT hUnit);
int32_t StatsGetMaxMana(HUNIT hUnit);
int32_t StatsGetMaxStamina(HUNIT hUnit);
int32_t StatsGetMaxDurability(HUNIT hUnit);
int32_t StatsGetMaxDamageStat(HUNIT hUnit, BOOL bSecond);
int32_t StatsGetMinDamageStat(HUNIT hUnit, BOOL bSecond);
int32_t StatsGetStat160(HUNIT hUnit);
int32_t StatsGetStat159(HUNIT hUnit);
int32_t StatsGetDefenseStat(HUNIT hUnit);
// The percent product without overflow: (a / 100) x b for a base above
// 0x100000, else (b / 100) x a for a percentage above 0x10000, else a x b / 100.
int32_t StatsPercentOf(int32_t nBase, int32_t nPercent);

// ---------------------------------------------------------------------------
// Op stats
// ---------------------------------------------------------------------------

// Recomputes in the unit's list the op stats of the stats with op 6 or 7 that
// the other unit's full array holds (players and monsters only).
void StatsRecalcOp6And7Stats(HUNIT hUnit, HUNIT hOther);

// ---------------------------------------------------------------------------
// Unit states
// ---------------------------------------------------------------------------

// The sides of units: players stand on ALIGNMENT_GOOD; a neutral unit is on nobody's side.
enum ALIGNMENT : int32_t
{
    ALIGNMENT_EVIL = 0,
    ALIGNMENT_NEUTRAL = 1,
    ALIGNMENT_GOOD = 2,
    NUM_ALIGNMENT = 3,
};

// Sets or clears a state of a unit with a unit list, marking it changed.
void StatsSetState(HUNIT hUnit, int32_t nState, BOOL bSet);
// Nonzero when set; players, monsters and missiles only.
int32_t StatsGetState(HUNIT hUnit, int32_t nState);
void StatsSetStateChanged(HUNIT hUnit, int32_t nState, BOOL bSet);
int32_t StatsGetStateChanged(HUNIT hUnit, int32_t nState);
void StatsClearChangedStates(HUNIT hUnit);
int32_t StatsHasChangedStates(HUNIT hUnit);
// The state bits and the changed-state bits, StatsGetStateDwordCount dwords each.
uint32_t* StatsGetChangedStateBits(HUNIT hUnit);
uint32_t* StatsGetStateBits(HUNIT hUnit);
// Dwords of the state bits (and of the changed-state bits).
int32_t StatsGetStateDwordCount();
// Keeps only the states that stay on death (the boss mask for bosses).
void StatsClearStatesOnDeath(HUNIT hUnit, BOOL bBoss);
void StatsClearPgsvStates(HUNIT hUnit);
// Whether the state stays on death for this unit.
int32_t StatsIsStayDeathState(HUNIT hUnit, int32_t nState);
int32_t StatsIsDisguised(HUNIT hUnit);
// 1 when the unit has any state with the flag (0..39).
int32_t StatsTestStateFlag(HUNIT hUnit, int32_t nFlag);
int32_t StatsGetAlignment(HUNIT hUnit);
int32_t StatsIsSameAlignment(HUNIT hUnit, HUNIT hOther);
// Tells the rooms of a unit that its alignment may have changed: the list
// was attached or detached, or its alignment stat changed.
void StatsNoteAlignmentChange(const SSTATLIST* ptList, HUNIT hUnit, int32_t nStat);

// Whether the unit has a state of the flag.
int32_t StatsTestAuraStates(HUNIT hUnit);
int32_t StatsTestHideStates(HUNIT hUnit);
int32_t StatsTestPgsvStates(HUNIT hUnit);
int32_t StatsTestActiveStates(HUNIT hUnit);
int32_t StatsTestRemhitStates(HUNIT hUnit);
int32_t StatsTestDamblueStates(HUNIT hUnit);
int32_t StatsTestDamredStates(HUNIT hUnit);
int32_t StatsTestAttblueStates(HUNIT hUnit);
int32_t StatsTestAttredStates(HUNIT hUnit);
int32_t StatsTestRestrictStates(HUNIT hUnit);
int32_t StatsTestBlueStates(HUNIT hUnit);
int32_t StatsTestArmblueStates(HUNIT hUnit);
int32_t StatsTestRfblueStates(HUNIT hUnit);
int32_t StatsTestRcblueStates(HUNIT hUnit);
int32_t StatsTestRlblueStates(HUNIT hUnit);
int32_t StatsTestRpblueStates(HUNIT hUnit);
int32_t StatsTestArmredStates(HUNIT hUnit);
int32_t StatsTestRfredStates(HUNIT hUnit);
int32_t StatsTestRcredStates(HUNIT hUnit);
int32_t StatsTestRlredStates(HUNIT hUnit);
int32_t StatsTestRpredStates(HUNIT hUnit);
int32_t StatsTestExpStates(HUNIT hUnit);
int32_t StatsTestShatterStates(HUNIT hUnit);
int32_t StatsTestLifeStates(HUNIT hUnit);
int32_t StatsTestUdeadStates(HUNIT hUnit);
int32_t StatsTestGreenStates(HUNIT hUnit);

// Whether the state has the flag; 0 for a state out of range.
int32_t StatsIsAuraState(int32_t nState);
int32_t StatsIsHideState(int32_t nState);
int32_t StatsIsPgsvState(int32_t nState);
int32_t StatsIsCurseState(int32_t nState);
int32_t StatsIsCurableState(int32_t nState);
int32_t StatsIsExpState(int32_t nState);
int32_t StatsIsShatterState(int32_t nState);
