// The item formulas of the base item tables: the compiled code of their
// formula columns evaluated for a unit and a value.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/ItemFormula.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/Stats/Stats.h"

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

int32_t sItemCalcMin(const int32_t* pnArgs, void* /*pContext*/)
{
    return std::min(pnArgs[0], pnArgs[1]);
}

int32_t sItemCalcMax(const int32_t* pnArgs, void* /*pContext*/)
{
    return std::max(pnArgs[0], pnArgs[1]);
}

int32_t sItemCalcRand(const int32_t* pnArgs, void* pContext)
{
    const auto* ptContext = static_cast<const SITEMCALCCONTEXT*>(pContext);
    const int32_t nLow = pnArgs[0];
    const int32_t nHigh = pnArgs[1];
    if (nLow >= nHigh || ptContext->hUnit == nullptr)
    {
        return nLow;
    }
    const int64_t nRange = std::min<int64_t>(static_cast<int64_t>(nHigh) - nLow + 1, 0x7FFFFFFF);
    return nLow +
           static_cast<int32_t>(SeedRandomRange(&ptContext->hUnit->tSeed, static_cast<int32_t>(nRange)));
}

// The attack rating that the formulas read as stat 19. The combat queries
// that add the dexterity and class shares are not built yet; until then the
// stat's own value.
int32_t sItemCalcAttackRating(HUNIT hUnit)
{
    return StatsGetUnitStat(hUnit, STAT_ATTACK_RATING, 0);
}

int32_t sItemCalcStat(const int32_t* pnArgs, void* pContext)
{
    const auto* ptContext = static_cast<const SITEMCALCCONTEXT*>(pContext);
    const int32_t nStat = pnArgs[0];
    if (ptContext->hUnit == nullptr || nStat < 0 || nStat >= sgtDataTables.nNumStats)
    {
        return 0;
    }
    if (nStat == STAT_ATTACK_RATING)
    {
        return sItemCalcAttackRating(ptContext->hUnit);
    }
    return pnArgs[1] == 1 ? StatsGetUnitBaseStat(ptContext->hUnit, nStat, 0)
                          : StatsGetUnitStat(ptContext->hUnit, nStat, 0);
}

// In the order of the item formula functions' numbers.
constexpr std::array<SFORMULAFUNCTION, NUM_ITEMFUNCS> sgctItemCalcFunctions = {{
    {sItemCalcMin, 2},
    {sItemCalcMax, 2},
    {sItemCalcRand, 2},
    {sItemCalcStat, 2},
}};

} // namespace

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
