// Unit states kept in the state-bit block of a unit list: setting and
// clearing a state with its changed bit and the disguised flag, and the
// stay-on-death test that the list rules use.
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/Stats/StatsInternal.h"

namespace
{

constexpr int sgcBitsPerDword = 32;

bool sTestBit(const uint32_t* pdwBits, int nBit)
{
    return (pdwBits[nBit / sgcBitsPerDword] & (1u << (nBit % sgcBitsPerDword))) != 0;
}

void sWriteBit(uint32_t* pdwBits, int nBit, bool bSet)
{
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

// Whether any state of the unit has the flag.
bool sHasStateWithFlag(const SSTATLISTEX* ptUnitList, int nFlag)
{
    const uint32_t* pdwMask = sgtDataTables.pdwStateFlagMask[nFlag];
    if (pdwMask == nullptr || ptUnitList->pdwStateBits == nullptr)
    {
        return false;
    }
    const int32_t nDwords = StatsGetStateDwordCount();
    for (int32_t nDword = 0; nDword < nDwords; ++nDword)
    {
        if ((ptUnitList->pdwStateBits[nDword] & pdwMask[nDword]) != 0)
        {
            return true;
        }
    }
    return false;
}

} // namespace

int32_t StatsGetStateDwordCount()
{
    return sgtDataTables.nStateStats > 0 ? (sgtDataTables.nStateStats + sgcBitsPerDword - 1) / sgcBitsPerDword
                                         : 0;
}

void StatsSetState(HUNIT hUnit, int32_t nState, BOOL bSet)
{
    if (hUnit == nullptr || nState < 0 || nState >= sgtDataTables.nStateStats)
    {
        return;
    }
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hUnit);
    if (ptUnitList != nullptr && ptUnitList->pdwStateBits != nullptr &&
        sTestBit(ptUnitList->pdwStateBits, nState) != (bSet != 0))
    {
        sWriteBit(ptUnitList->pdwStateBits, nState, bSet != 0);
        uint32_t* pdwChanged = ptUnitList->pdwStateBits + StatsGetStateDwordCount();
        sWriteBit(pdwChanged, nState, true);
        if (DataTablesTestStateFlag(nState, STATEFLAG_DISGUISE))
        {
            if (bSet)
            {
                hUnit->dwFlags2 |= UNITFLAG2_DISGUISED;
            }
            else if (!sHasStateWithFlag(ptUnitList, STATEFLAG_DISGUISE))
            {
                hUnit->dwFlags2 &= ~UNITFLAG2_DISGUISED;
            }
        }
    }
    UnitMarkChanged(hUnit);
}

int32_t StatsIsStayDeathState(HUNIT hUnit, int32_t nState)
{
    const int nFlag =
        hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? STATEFLAG_MONSTAYDEATH : STATEFLAG_PLRSTAYDEATH;
    return DataTablesTestStateFlag(nState, nFlag);
}
