// The item formulas of the base item tables: the compiled code of their
// formula columns evaluated for a unit and a value.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/ItemFormula.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"

namespace
{

struct SITEMCALCCONTEXT
{
    HUNIT hUnit;
    int32_t nValue;
};

int32_t sItemCalcParam(int32_t /*nParam*/, void* /*pContext*/)
{
    return 0;
}

// The unit at the head of a formula context record.
HUNIT sItemCalcUnit(const void* pContext)
{
    return *static_cast<const HUNIT*>(pContext);
}

// The attack rating that the formulas read as stat 19: a player's with its
// dexterity and class shares; other units have only the stat.
int32_t sItemCalcAttackRating(HUNIT hUnit)
{
    return hUnit->eType == UNIT_PLAYER ? UnitGetAttackRating(hUnit)
                                       : StatsGetUnitStat(hUnit, STAT_ATTACK_RATING, 0);
}

// In the order of the item formula functions' numbers.
constexpr std::array<SFORMULAFUNCTION, NUM_ITEMFUNCS> sgctItemCalcFunctions = {{
    {ITEMSCalcMin, 2},
    {ITEMSCalcMax, 2},
    {ITEMSCalcRand, 2},
    {ITEMSCalcStat, 2},
}};

} // namespace

int32_t ITEMSCalcMin(const int32_t* pnArgs, void* /*pContext*/)
{
    return std::min(pnArgs[0], pnArgs[1]);
}

int32_t ITEMSCalcMax(const int32_t* pnArgs, void* /*pContext*/)
{
    return std::max(pnArgs[0], pnArgs[1]);
}

int32_t ITEMSCalcRand(const int32_t* pnArgs, void* pContext)
{
    HUNIT hUnit = sItemCalcUnit(pContext);
    const int32_t nLow = pnArgs[0];
    const int32_t nHigh = pnArgs[1];
    if (nLow >= nHigh || hUnit == nullptr)
    {
        return nLow;
    }
    const int64_t nRange = std::min<int64_t>(static_cast<int64_t>(nHigh) - nLow + 1, 0x7FFFFFFF);
    return nLow + static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, static_cast<int32_t>(nRange)));
}

int32_t ITEMSCalcStat(const int32_t* pnArgs, void* pContext)
{
    HUNIT hUnit = sItemCalcUnit(pContext);
    const int32_t nStat = pnArgs[0];
    if (hUnit == nullptr || nStat < 0 || nStat >= sgtDataTables.nNumStats)
    {
        return 0;
    }
    if (nStat == STAT_ATTACK_RATING)
    {
        return sItemCalcAttackRating(hUnit);
    }
    return pnArgs[1] == 1 ? StatsGetUnitBaseStat(hUnit, nStat, 0) : StatsGetUnitStat(hUnit, nStat, 0);
}

int32_t ITEMSEvaluateCalc(HUNIT hUnit, int32_t nValue, int32_t nOffset)
{
    const uint8_t* pCode = sgtDataTables.pItemsCode;
    const int32_t nSize = sgtDataTables.nItemsCodeSize;
    if (pCode == nullptr || nOffset < 0 || nOffset >= nSize)
    {
        return 0;
    }
    SITEMCALCCONTEXT tContext{hUnit, nValue};
    return PaluEvaluateFormula(pCode + nOffset, static_cast<uint32_t>(nSize - nOffset), sItemCalcParam,
                               sgctItemCalcFunctions.data(), NUM_ITEMFUNCS, &tContext);
}
