/*
 * Looks item codes up in the loaded base item table and builds bare item units; the overload
 * taking a code resolves it to a row index and passes that to the other.
 */
#include "support/ItemUnits.h"

#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "Platform/Palu/Palu.h"

namespace katest
{

int ItemIndex(const char* szCode)
{
    return DataTablesGetItemIndexByCode(PaluMakeCode(szCode));
}

SITEMSTATS* ItemRow(const char* szCode)
{
    return DataTablesGetItemStatsByCode(PaluMakeCode(szCode), nullptr);
}

HUNIT NewItem(HPALUPOOL hPool, int32_t nClass)
{
    HUNIT hItem = UnitAllocRecord(hPool, UNIT_ITEM);
    // Set before the item calls below, which are given the unit but no class.
    hItem->nClass = nClass;
    ITEMSDataInit(hPool, hItem);
    UnitAllocStaticPath(hItem);
    StatsAllocUnitList(hItem, 0, nullptr, nullptr);
    ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
    ITEMSSetItemLevel(hItem, 1);
    return hItem;
}

HUNIT NewItem(HPALUPOOL hPool, const char* szCode)
{
    return NewItem(hPool, ItemIndex(szCode));
}

} // namespace katest
