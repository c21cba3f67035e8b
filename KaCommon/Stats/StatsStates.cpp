// Unit states kept in the state-bit block of a unit list: setting and
// clearing states with their changed bits and the disguised flag, the death
// rules, the queries by state flag, and the unit's alignment, kept as a stat
// of the list of the alignment state.
#include <algorithm>

#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/Stats/StatsInternal.h"

namespace
{

// Width of one element of the state-bit block. It is used both to pick the dword and to pick the
// bit inside it, so it must match the uint32_t element type.
constexpr int sgcBitsPerDword = 32;

// The dword is the state divided by 32 and the bit is the remainder: state 37 is bit 5 of dword 1.
// There is no range check here, so callers must have passed the state through sIsStateInRange or
// looped below nStateStats.
bool sTestBit(const uint32_t* pdwBits, int nBit)
{
    return (pdwBits[nBit / sgcBitsPerDword] & (1u << (nBit % sgcBitsPerDword))) != 0;
}

void sWriteBit(uint32_t* pdwBits, int nBit, bool bSet)
{
    // The unsigned 1u keeps the shift well defined for bit 31, the highest one of a dword.
    const uint32_t dwMask = 1u << (nBit % sgcBitsPerDword);
    if (bSet)
    {
        pdwBits[nBit / sgcBitsPerDword] |= dwMask;
    }
    else
    {
        pdwBits[nBit / sgcBitsPerDword] &= ~dwMask;
    }
}

// Guards the bit helpers: an id outside 0..nStateStats-1 would index past the state bits, into the
// changed bits or beyond the block.
bool sIsStateInRange(int32_t nState)
{
    return nState >= 0 && nState < sgtDataTables.nStateStats;
}

// The state bits of the unit's list, or null when the unit has no states.
uint32_t* sStateBits(HUNIT hUnit)
{
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    return ptUnitList != nullptr ? ptUnitList->pdwStateBits : nullptr;
}

// The changed-state bits follow the state bits in the same block.
uint32_t* sChangedBits(HUNIT hUnit)
{
    // One block holds two runs of StatsGetStateDwordCount() dwords, so the changed bit of a state
    // lies exactly that many dwords after its state bit. The block must be sized for both runs.
    uint32_t* pdwBits = sStateBits(hUnit);
    return pdwBits != nullptr ? pdwBits + StatsGetStateDwordCount() : nullptr;
}

// Whether any state of the unit has the flag.
bool sHasStateWithFlag(const uint32_t* pdwStateBits, int nFlag)
{
    if (nFlag < 0 || nFlag >= NUM_STATE_FLAGS || pdwStateBits == nullptr)
    {
        return false;
    }
    // The mask of a flag has the same layout as the state bits, so one AND per dword tests 32
    // states at once. A flag without a mask counts as a flag no state has.
    const uint32_t* pdwMask = sgtDataTables.pdwStateFlagMask[nFlag];
    if (pdwMask == nullptr)
    {
        return false;
    }
    const int32_t nDwords = StatsGetStateDwordCount();
    for (int32_t nDword = 0; nDword < nDwords; ++nDword)
    {
        if ((pdwStateBits[nDword] & pdwMask[nDword]) != 0)
        {
            return true;
        }
    }
    return false;
}

int32_t sTestUnitFlag(HUNIT hUnit, int nFlag)
{
    return sHasStateWithFlag(sStateBits(hUnit), nFlag) ? 1 : 0;
}

// Writes one state bit; a real change also sets the changed bit and keeps the
// disguised flag true to the unit's disguise states.
void sWriteState(HUNIT hUnit, uint32_t* pdwStateBits, int32_t nState, bool bSet)
{
    // Writing the value a state already has leaves the changed bit alone, so repeated sets do not
    // report a change again. Callers pass a real bool, since this compares for equality.
    if (sTestBit(pdwStateBits, nState) == bSet)
    {
        return;
    }
    sWriteBit(pdwStateBits, nState, bSet);
    // The changed bit is set for a clear as well as for a set: it says that the state differs, not
    // what it is now.
    sWriteBit(pdwStateBits + StatsGetStateDwordCount(), nState, true);
    if (!DataTablesTestStateFlag(nState, STATEFLAG_DISGUISE))
    {
        return;
    }
    if (bSet)
    {
        // One disguise state is enough to raise the flag, so no scan is needed on a set.
        hUnit->dwFlags2 |= UNITFLAG2_DISGUISED;
    }
    else if (!sHasStateWithFlag(pdwStateBits, STATEFLAG_DISGUISE))
    {
        // The flag falls only with the last disguise state. The bit was cleared above, before the
        // scan, so the state does not find itself: with two disguise states on, clearing the first
        // keeps the flag and clearing the second drops it.
        hUnit->dwFlags2 &= ~UNITFLAG2_DISGUISED;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// State bits
// ---------------------------------------------------------------------------

int32_t StatsGetStateDwordCount()
{
    // Rounds up to whole dwords: 32 states need (32 + 31) / 32 = 1, while 33 need 2. Without any
    // state the count is 0 and the loops over the block do nothing.
    return sgtDataTables.nStateStats > 0 ? (sgtDataTables.nStateStats + sgcBitsPerDword - 1) / sgcBitsPerDword
                                         : 0;
}

// Ignores a null unit or a state out of range. Otherwise the unit is marked changed even if the
// state already had that value or the unit has no state bits; only the changed bits tell whether
// something really happened.
void StatsSetState(HUNIT hUnit, int32_t nState, BOOL bSet)
{
    if (hUnit == nullptr || !sIsStateInRange(nState))
    {
        return;
    }
    if (uint32_t* pdwStateBits = sStateBits(hUnit))
    {
        sWriteState(hUnit, pdwStateBits, nState, bSet != 0);
    }
    UnitMarkChanged(hUnit);
}

// Only players, monsters and missiles are answered from their bits; a unit of another type reads
// as 0 even if its list has a block.
int32_t StatsGetState(HUNIT hUnit, int32_t nState)
{
    if (hUnit == nullptr || !sIsStateInRange(nState) ||
        (hUnit->eType != UNIT_PLAYER && hUnit->eType != UNIT_MONSTER && hUnit->eType != UNIT_MISSILE))
    {
        return 0;
    }
    const uint32_t* pdwStateBits = sStateBits(hUnit);
    return pdwStateBits != nullptr && sTestBit(pdwStateBits, nState) ? 1 : 0;
}

// Touches the changed bit alone and leaves the state as it is, which lets a caller force or
// withdraw the report of one state. The unit is marked changed in both cases.
void StatsSetStateChanged(HUNIT hUnit, int32_t nState, BOOL bSet)
{
    if (hUnit == nullptr || !sIsStateInRange(nState))
    {
        return;
    }
    if (uint32_t* pdwChanged = sChangedBits(hUnit))
    {
        sWriteBit(pdwChanged, nState, bSet != 0);
    }
    UnitMarkChanged(hUnit);
}

int32_t StatsGetStateChanged(HUNIT hUnit, int32_t nState)
{
    const uint32_t* pdwChanged = sChangedBits(hUnit);
    return pdwChanged != nullptr && sIsStateInRange(nState) && sTestBit(pdwChanged, nState) ? 1 : 0;
}

// Resets the second half of the block only; the states themselves stay. Unlike the setters, this
// does not mark the unit as changed.
void StatsClearChangedStates(HUNIT hUnit)
{
    if (uint32_t* pdwChanged = sChangedBits(hUnit))
    {
        std::fill_n(pdwChanged, StatsGetStateDwordCount(), 0u);
    }
}

// Stops at the first dword that is not zero, so it tells that some state changed but not which
// one.
int32_t StatsHasChangedStates(HUNIT hUnit)
{
    const uint32_t* pdwChanged = sChangedBits(hUnit);
    if (pdwChanged == nullptr)
    {
        return 0;
    }
    const int32_t nDwords = StatsGetStateDwordCount();
    for (int32_t nDword = 0; nDword < nDwords; ++nDword)
    {
        if (pdwChanged[nDword] != 0)
        {
            return 1;
        }
    }
    return 0;
}

// Hands out a pointer into the live block, not a copy, with StatsGetStateDwordCount() dwords
// behind it. It is null for a unit without state bits.
uint32_t* StatsGetChangedStateBits(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    return sChangedBits(hUnit);
}

// The pointer is writable, but a write through it skips sWriteState and so sets neither the
// changed bits nor the disguised flag. Use StatsSetState for changes.
uint32_t* StatsGetStateBits(HUNIT hUnit)
{
    return sStateBits(hUnit);
}

// ---------------------------------------------------------------------------
// Death and the states that are sent
// ---------------------------------------------------------------------------

void StatsClearStatesOnDeath(HUNIT hUnit, BOOL bBoss)
{
    // Picks which flag lets a state survive. The boss argument wins over the unit type, then
    // players have their own flag, and whatever remains is treated as a monster.
    int nFlag = STATEFLAG_MONSTAYDEATH;
    if (bBoss)
    {
        nFlag = STATEFLAG_BOSSSTAYDEATH;
    }
    else if (hUnit != nullptr && hUnit->eType == UNIT_PLAYER)
    {
        nFlag = STATEFLAG_PLRSTAYDEATH;
    }
    if (uint32_t* pdwStateBits = sStateBits(hUnit))
    {
        const uint32_t* pdwStay = sgtDataTables.pdwStateFlagMask[nFlag];
        uint32_t* pdwChanged = sChangedBits(hUnit);
        const int32_t nDwords = StatsGetStateDwordCount();
        for (int32_t nDword = 0; nDword < nDwords; ++nDword)
        {
            // Without a mask for the flag nothing is kept, so every state of the unit is cleared.
            const uint32_t dwStay = pdwStay != nullptr ? pdwStay[nDword] : 0;
            // The lost states must be noted before the next line removes them. With states 0111
            // and a stay mask of 0101, the changed bits gain 0010 and the states become 0101.
            // Earlier changed bits are kept by the OR.
            pdwChanged[nDword] |= pdwStateBits[nDword] & ~dwStay;
            pdwStateBits[nDword] &= dwStay;
        }
    }
    if (hUnit != nullptr)
    {
        UnitMarkChanged(hUnit);
    }
}

// Clears state by state through sWriteState rather than by mask, so that each state that was on
// gets its changed bit and the disguised flag follows. The unit is marked changed even if none was
// on.
void StatsClearPgsvStates(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    if (uint32_t* pdwStateBits = sStateBits(hUnit))
    {
        for (int32_t nState = 0; nState < sgtDataTables.nStateStats; ++nState)
        {
            if (DataTablesTestStateFlag(nState, STATEFLAG_PGSV))
            {
                sWriteState(hUnit, pdwStateBits, nState, false);
            }
        }
    }
    UnitMarkChanged(hUnit);
}

// A question about the table, not about the unit's bits: the unit only selects the flag. Units
// other than monsters, and a null unit, are judged by the player flag, and the boss flag plays no
// part.
int32_t StatsIsStayDeathState(HUNIT hUnit, int32_t nState)
{
    const int nFlag =
        hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? STATEFLAG_MONSTAYDEATH : STATEFLAG_PLRSTAYDEATH;
    return DataTablesTestStateFlag(nState, nFlag);
}

// Answers from the unit flag that sWriteState maintains, so no state bits are scanned.
int32_t StatsIsDisguised(HUNIT hUnit)
{
    return hUnit != nullptr && (hUnit->dwFlags2 & UNITFLAG2_DISGUISED) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Queries by state flag
// ---------------------------------------------------------------------------

int32_t StatsTestStateFlag(HUNIT hUnit, int32_t nFlag)
{
    // A flag number outside the table gives 0, as does a unit without state bits. The named tests
    // below are the same query with a fixed flag and share these results.
    return sTestUnitFlag(hUnit, nFlag);
}

int32_t StatsTestAuraStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_AURA);
}

int32_t StatsTestHideStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_HIDE);
}

int32_t StatsTestPgsvStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_PGSV);
}

// Like its neighbours, this reports whether at least one state with the flag is on. It cannot tell
// which state it was or how many there are.
int32_t StatsTestActiveStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_ACTIVE);
}

int32_t StatsTestRemhitStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_REMHIT);
}

int32_t StatsTestDamblueStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_DAMBLUE);
}

int32_t StatsTestDamredStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_DAMRED);
}

int32_t StatsTestAttblueStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_ATTBLUE);
}

int32_t StatsTestAttredStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_ATTRED);
}

int32_t StatsTestRestrictStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RESTRICT);
}

int32_t StatsTestBlueStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_BLUE);
}

int32_t StatsTestArmblueStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_ARMBLUE);
}

int32_t StatsTestRfblueStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RFBLUE);
}

int32_t StatsTestRcblueStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RCBLUE);
}

int32_t StatsTestRlblueStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RLBLUE);
}

int32_t StatsTestRpblueStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RPBLUE);
}

int32_t StatsTestArmredStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_ARMRED);
}

int32_t StatsTestRfredStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RFRED);
}

int32_t StatsTestRcredStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RCRED);
}

int32_t StatsTestRlredStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RLRED);
}

int32_t StatsTestRpredStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_RPRED);
}

int32_t StatsTestExpStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_EXP);
}

int32_t StatsTestShatterStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_SHATTER);
}

int32_t StatsTestLifeStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_LIFE);
}

int32_t StatsTestUdeadStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_UDEAD);
}

int32_t StatsTestGreenStates(HUNIT hUnit)
{
    return sTestUnitFlag(hUnit, STATEFLAG_GREEN);
}

// From here on the queries take a state id instead of a unit: they ask whether the table gives
// that state the flag, whether or not some unit has it on.
int32_t StatsIsAuraState(int32_t nState)
{
    return DataTablesTestStateFlag(nState, STATEFLAG_AURA);
}

int32_t StatsIsHideState(int32_t nState)
{
    return DataTablesTestStateFlag(nState, STATEFLAG_HIDE);
}

int32_t StatsIsPgsvState(int32_t nState)
{
    return DataTablesTestStateFlag(nState, STATEFLAG_PGSV);
}

int32_t StatsIsCurseState(int32_t nState)
{
    return DataTablesTestStateFlag(nState, STATEFLAG_CURSE);
}

int32_t StatsIsCurableState(int32_t nState)
{
    return DataTablesTestStateFlag(nState, STATEFLAG_CURABLE);
}

int32_t StatsIsExpState(int32_t nState)
{
    return DataTablesTestStateFlag(nState, STATEFLAG_EXP);
}

int32_t StatsIsShatterState(int32_t nState)
{
    return DataTablesTestStateFlag(nState, STATEFLAG_SHATTER);
}

// ---------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------

int32_t StatsGetAlignment(HUNIT hUnit)
{
    // This test comes before the type test, so a unit without a stat list counts as evil whatever
    // its type.
    if (hUnit == nullptr || hUnit->ptStatList == nullptr)
    {
        return ALIGNMENT_EVIL;
    }
    if (hUnit->eType != UNIT_PLAYER && hUnit->eType != UNIT_MONSTER)
    {
        // Units that are neither players nor monsters never have their alignment list looked up;
        // with a stat list they count as good.
        return ALIGNMENT_GOOD;
    }
    if (!StatsIsUnitForm(hUnit->ptStatList))
    {
        return ALIGNMENT_EVIL;
    }
    SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_ALIGNMENT);
    const SSTATSDESC* ptRow = StatsGetRow(STAT_ALIGNMENT);
    if (ptList == nullptr || ptRow == nullptr)
    {
        // A player or monster without an alignment list falls back to evil, so being good or
        // neutral has to be set explicitly.
        return ALIGNMENT_EVIL;
    }
    const int32_t nValue = StatsArrayGet(StatsSourceArray(ptList), StatsMakeKey(STAT_ALIGNMENT, 0));
    // The minimum rule is applied only when the alignment list is itself in unit form; the value
    // of a plain list is returned as stored.
    return StatsIsUnitForm(ptList) ? StatsApplyMinimum(ptList, ptRow, nValue) : nValue;
}

int32_t StatsIsSameAlignment(HUNIT hUnit, HUNIT hOther)
{
    if (hUnit == nullptr || hOther == nullptr)
    {
        return 0;
    }
    // Must come before the alignment test: a neutral unit is on its own side, although two
    // different neutral units are not on the same one.
    if (hUnit == hOther)
    {
        return 1;
    }
    // A neutral unit is on nobody's side.
    const int32_t nAlignment = StatsGetAlignment(hUnit);
    const bool bSide = nAlignment == ALIGNMENT_EVIL || nAlignment == ALIGNMENT_GOOD;
    return bSide && nAlignment == StatsGetAlignment(hOther) ? 1 : 0;
}

// Called by the setters after a base value changed. Both the list's state and the stat must match,
// so the same stat in a list of another state does not trigger the count.
void StatsNoteAlignmentChange(const SSTATLIST* ptList, HUNIT hUnit, int32_t nStat)
{
    if (ptList != nullptr && hUnit != nullptr && ptList->nState == STATE_ALIGNMENT && nStat == STAT_ALIGNMENT)
    {
        UnitUpdatePlayerUnitCount(hUnit);
    }
}
