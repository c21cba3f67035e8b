// The unique items table: rows numbered by the loader, their names indexed in
// hUniqueItemStatsLink in every mode (loading a compiled file adds no keys).
#include "KaCommon/DATATBLS/UniqueItems.h"

#include <string>

#include "Platform/KaLang/KaLang.h"

namespace
{

const SFIELDDESC* sBuildUniqueItemFields(SFIELDLIST& tList)
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFieldListAdd(tList, "index", FIELDTYPE_STRING, 31, offsetof(SUNIQUEITEMSTATS, szIndex),
                           nullptr);
    DataTablesFieldListAdd(tList, "version", FIELDTYPE_INT16, 0, offsetof(SUNIQUEITEMSTATS, nVersion),
                           nullptr);
    DataTablesFieldListAdd(tList, "code", FIELDTYPE_CODE, 0, offsetof(SUNIQUEITEMSTATS, dwCode), nullptr);
    DataTablesFieldListAdd(tList, "enabled", FIELDTYPE_FLAG, UNIQUEFLAG_ENABLED,
                           offsetof(SUNIQUEITEMSTATS, dwFlags), nullptr);
    DataTablesFieldListAdd(tList, "nolimit", FIELDTYPE_FLAG, UNIQUEFLAG_NOLIMIT,
                           offsetof(SUNIQUEITEMSTATS, dwFlags), nullptr);
    DataTablesFieldListAdd(tList, "carry1", FIELDTYPE_FLAG, UNIQUEFLAG_CARRY1,
                           offsetof(SUNIQUEITEMSTATS, dwFlags), nullptr);
    DataTablesFieldListAdd(tList, "ladder", FIELDTYPE_FLAG, UNIQUEFLAG_LADDER,
                           offsetof(SUNIQUEITEMSTATS, dwFlags), nullptr);
    DataTablesFieldListAdd(tList, "rarity", FIELDTYPE_INT16, 0, offsetof(SUNIQUEITEMSTATS, nRarity), nullptr);
    DataTablesFieldListAdd(tList, "lvl", FIELDTYPE_INT16, 0, offsetof(SUNIQUEITEMSTATS, nLevel), nullptr);
    DataTablesFieldListAdd(tList, "lvl req", FIELDTYPE_INT16, 0, offsetof(SUNIQUEITEMSTATS, nLevelReq),
                           nullptr);
    DataTablesFieldListAdd(tList, "chrtransform", FIELDTYPE_CODE_LOOKUP8, 0,
                           offsetof(SUNIQUEITEMSTATS, nChrTransform),
                           DataTablesLinkSlot(&tTables.hColorsLink));
    DataTablesFieldListAdd(tList, "invtransform", FIELDTYPE_CODE_LOOKUP8, 0,
                           offsetof(SUNIQUEITEMSTATS, nInvTransform),
                           DataTablesLinkSlot(&tTables.hColorsLink));
    DataTablesFieldListAdd(tList, "flippyfile", FIELDTYPE_STRING, 31,
                           offsetof(SUNIQUEITEMSTATS, szFlippyFile), nullptr);
    DataTablesFieldListAdd(tList, "invfile", FIELDTYPE_STRING, 31, offsetof(SUNIQUEITEMSTATS, szInvFile),
                           nullptr);
    DataTablesFieldListAdd(tList, "cost mult", FIELDTYPE_INT32, 0, offsetof(SUNIQUEITEMSTATS, nCostMult),
                           nullptr);
    DataTablesFieldListAdd(tList, "cost add", FIELDTYPE_INT32, 0, offsetof(SUNIQUEITEMSTATS, nCostAdd),
                           nullptr);
    DataTablesFieldListAdd(tList, "dropsound", FIELDTYPE_NAME_LOOKUP16, 0,
                           offsetof(SUNIQUEITEMSTATS, nDropSound), DataTablesLinkSlot(&tTables.hSoundsLink));
    DataTablesFieldListAdd(tList, "usesound", FIELDTYPE_NAME_LOOKUP16, 0,
                           offsetof(SUNIQUEITEMSTATS, nUseSound), DataTablesLinkSlot(&tTables.hSoundsLink));
    DataTablesFieldListAdd(tList, "dropsfxframe", FIELDTYPE_INT8, 0,
                           offsetof(SUNIQUEITEMSTATS, nDropSfxFrame), nullptr);
    for (int nProp = 0; nProp < UNIQUE_ITEM_PROPERTIES; ++nProp)
    {
        const std::string sNumber = std::to_string(nProp + 1);
        DataTablesFieldListAddProperty(tList, "prop" + sNumber, "par" + sNumber, "min" + sNumber,
                                       "max" + sNumber,
                                       offsetof(SUNIQUEITEMSTATS, tProperties) + nProp * sizeof(SPROPERTY));
    }
    return DataTablesFieldListFinish(tList);
}

} // namespace

void DataTablesLoadUniqueItems(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    tTables.hUniqueItemStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);

    SFIELDLIST tList;
    const SFIELDDESC* ptFields = sBuildUniqueItemFields(tList);
    int nRows = 0;
    tTables.ptUniqueItemStats = static_cast<SUNIQUEITEMSTATS*>(
        DataTablesLoadTable(pArchive, "uniqueitems", ptFields, &nRows, sizeof(SUNIQUEITEMSTATS)));
    tTables.nUniqueItemStats = nRows;
    if (nRows >= MAX_UNIQUE_ITEMS)
    {
        PaluAssertWarn("uniqueitems table exceeded maximum number of entries.", __FILE__, __LINE__);
    }

    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        SUNIQUEITEMSTATS& tRow = tTables.ptUniqueItemStats[nRow];
        DataTablesTerminateText(tRow.szIndex);
        DataTablesTerminateText(tRow.szFlippyFile);
        DataTablesTerminateText(tRow.szInvFile);
        tRow.wUniqueId = static_cast<uint16_t>(nRow);
        PaluAddLinkName(tTables.hUniqueItemStatsLink, tRow.szIndex);
        const uint16_t wStringId = DataTablesGetStringId16(tRow.szIndex);
        tRow.wStringId = wStringId != 0 ? wStringId : KALANG_STRING_ITEM_NAME;
    }
}

void DataTablesFreeUniqueItems()
{
    SDATATABLES& tTables = sgtDataTables;
    PaluFreeLinkTable(tTables.hUniqueItemStatsLink);
    tTables.hUniqueItemStatsLink = nullptr;
    DataTablesFreeRows(tTables.ptUniqueItemStats, tTables.nUniqueItemStats);
}

const SUNIQUEITEMSTATS* DataTablesGetUniqueItemStats(int nIndex)
{
    return DataTablesGetRow(sgtDataTables.ptUniqueItemStats, sgtDataTables.nUniqueItemStats, nIndex);
}
