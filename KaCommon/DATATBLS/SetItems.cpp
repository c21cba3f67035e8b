// The sets and set items tables and the linking of set items into their sets.
// A set's member slots hold setitems row indexes (the row layout is a file
// format with 32-bit slots, too narrow for a pointer).
#include "KaCommon/DATATBLS/SetItems.h"

#include <string>

#include "Platform/KaLang/KaLang.h"

namespace
{

// Suffixes of the "a"/"b" bonus pairs: partial bonuses for 2 to 5 items, set
// item bonuses for 1 to 5 items worn.
const char* const sgcPartialSuffixes[SET_PARTIAL_PROPERTIES] = {"2a", "2b", "3a", "3b",
                                                                "4a", "4b", "5a", "5b"};
const char* const sgcAddSuffixes[SET_ITEM_ADD_PROPERTIES] = {"1a", "1b", "2a", "2b", "3a",
                                                             "3b", "4a", "4b", "5a", "5b"};

const SFIELDDESC* sBuildSetFields(SFIELDLIST& tList)
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFieldListAdd(tList, "index", FIELDTYPE_NAME_KEY16, 0, offsetof(SSETSTATS, wSetId),
                           DataTablesLinkSlot(&tTables.hSetStatsLink));
    DataTablesFieldListAdd(tList, "name", FIELDTYPE_STRING_KEY, 0, offsetof(SSETSTATS, wStringId),
                           PaluFieldCallback(&sDataTablesStringKeyToId));
    DataTablesFieldListAdd(tList, "version", FIELDTYPE_INT16, 0, offsetof(SSETSTATS, nVersion), nullptr);
    for (int nProp = 0; nProp < SET_PARTIAL_PROPERTIES; ++nProp)
    {
        const std::string sSuffix = sgcPartialSuffixes[nProp];
        DataTablesFieldListAddProperty(tList, "pcode" + sSuffix, "pparam" + sSuffix, "pmin" + sSuffix,
                                       "pmax" + sSuffix,
                                       offsetof(SSETSTATS, tPartial) + nProp * sizeof(SPROPERTY));
    }
    for (int nProp = 0; nProp < SET_FULL_PROPERTIES; ++nProp)
    {
        const std::string sNumber = std::to_string(nProp + 1);
        DataTablesFieldListAddProperty(tList, "fcode" + sNumber, "fparam" + sNumber, "fmin" + sNumber,
                                       "fmax" + sNumber,
                                       offsetof(SSETSTATS, tFull) + nProp * sizeof(SPROPERTY));
    }
    return DataTablesFieldListFinish(tList);
}

const SFIELDDESC* sBuildSetItemFields(SFIELDLIST& tList)
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFieldListAdd(tList, "index", FIELDTYPE_STRING, 31, offsetof(SSETITEMSTATS, szIndex), nullptr);
    DataTablesFieldListAdd(tList, "item", FIELDTYPE_CODE, 0, offsetof(SSETITEMSTATS, dwItemCode), nullptr);
    DataTablesFieldListAdd(tList, "set", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSETITEMSTATS, nSetId),
                           DataTablesLinkSlot(&tTables.hSetStatsLink));
    DataTablesFieldListAdd(tList, "lvl", FIELDTYPE_INT16, 0, offsetof(SSETITEMSTATS, nLevel), nullptr);
    DataTablesFieldListAdd(tList, "lvl req", FIELDTYPE_INT16, 0, offsetof(SSETITEMSTATS, nLevelReq), nullptr);
    DataTablesFieldListAdd(tList, "rarity", FIELDTYPE_INT32, 0, offsetof(SSETITEMSTATS, nRarity), nullptr);
    DataTablesFieldListAdd(tList, "cost mult", FIELDTYPE_INT32, 0, offsetof(SSETITEMSTATS, nCostMult),
                           nullptr);
    DataTablesFieldListAdd(tList, "cost add", FIELDTYPE_INT32, 0, offsetof(SSETITEMSTATS, nCostAdd), nullptr);
    DataTablesFieldListAdd(tList, "chrtransform", FIELDTYPE_CODE_LOOKUP8, 0,
                           offsetof(SSETITEMSTATS, nChrTransform), DataTablesLinkSlot(&tTables.hColorsLink));
    DataTablesFieldListAdd(tList, "invtransform", FIELDTYPE_CODE_LOOKUP8, 0,
                           offsetof(SSETITEMSTATS, nInvTransform), DataTablesLinkSlot(&tTables.hColorsLink));
    DataTablesFieldListAdd(tList, "flippyfile", FIELDTYPE_STRING, 31, offsetof(SSETITEMSTATS, szFlippyFile),
                           nullptr);
    DataTablesFieldListAdd(tList, "invfile", FIELDTYPE_STRING, 31, offsetof(SSETITEMSTATS, szInvFile),
                           nullptr);
    DataTablesFieldListAdd(tList, "dropsound", FIELDTYPE_NAME_LOOKUP16, 0,
                           offsetof(SSETITEMSTATS, nDropSound), DataTablesLinkSlot(&tTables.hSoundsLink));
    DataTablesFieldListAdd(tList, "usesound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSETITEMSTATS, nUseSound),
                           DataTablesLinkSlot(&tTables.hSoundsLink));
    DataTablesFieldListAdd(tList, "dropsfxframe", FIELDTYPE_INT8, 0, offsetof(SSETITEMSTATS, nDropSfxFrame),
                           nullptr);
    DataTablesFieldListAdd(tList, "add func", FIELDTYPE_INT8, 0, offsetof(SSETITEMSTATS, nAddFunc), nullptr);
    for (int nProp = 0; nProp < SET_ITEM_PROPERTIES; ++nProp)
    {
        const std::string sNumber = std::to_string(nProp + 1);
        DataTablesFieldListAddProperty(tList, "prop" + sNumber, "par" + sNumber, "min" + sNumber,
                                       "max" + sNumber,
                                       offsetof(SSETITEMSTATS, tProperties) + nProp * sizeof(SPROPERTY));
    }
    for (int nProp = 0; nProp < SET_ITEM_ADD_PROPERTIES; ++nProp)
    {
        const std::string sSuffix = sgcAddSuffixes[nProp];
        DataTablesFieldListAddProperty(tList, "aprop" + sSuffix, "apar" + sSuffix, "amin" + sSuffix,
                                       "amax" + sSuffix,
                                       offsetof(SSETITEMSTATS, tAddProperties) + nProp * sizeof(SPROPERTY));
    }
    return DataTablesFieldListFinish(tList);
}

// The derived fields start over on every load, whatever the file holds.
void sResetSetLinks()
{
    SDATATABLES& tTables = sgtDataTables;
    for (int nSet = 0; nSet < tTables.nSetStats; ++nSet)
    {
        SSETSTATS& tSet = tTables.ptSetStats[nSet];
        tSet.nSetItems = 0;
        for (int32_t& nSlot : tSet.nSetItemRows)
        {
            nSlot = SET_NO_ITEM;
        }
    }
}

// Numbers and names a set item row, then links it into its set.
void sLinkSetItem(int nRow)
{
    SDATATABLES& tTables = sgtDataTables;
    SSETITEMSTATS& tItem = tTables.ptSetItemStats[nRow];
    DataTablesTerminateText(tItem.szIndex);
    DataTablesTerminateText(tItem.szFlippyFile);
    DataTablesTerminateText(tItem.szInvFile);
    tItem.wSetItemId = static_cast<uint16_t>(nRow);
    PaluAddLinkName(tTables.hSetItemStatsLink, tItem.szIndex);
    const uint16_t wStringId = DataTablesGetStringId16(tItem.szIndex);
    tItem.wStringId = wStringId != 0 ? wStringId : KALANG_STRING_ITEM_NAME;
    tItem.nVersion = 0;
    tItem.nSetItemPos = 0;

    const int nSet = tItem.nSetId;
    if (nSet < 0 || nSet >= tTables.nSetStats)
    {
        return;
    }
    SSETSTATS& tSet = tTables.ptSetStats[nSet];
    if (tSet.nSetItems >= MAX_SET_ITEMS_PER_SET)
    {
        PaluWriteLog("Error: too many items in set %d", tSet.wSetId);
        return;
    }
    tItem.nVersion = tSet.nVersion;
    tItem.nSetItemPos = static_cast<int16_t>(tSet.nSetItems);
    tSet.nSetItemRows[tSet.nSetItems] = nRow;
    ++tSet.nSetItems;
}

} // namespace

void DataTablesLoadSets(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    tTables.hSetStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    {
        SFIELDLIST tList;
        int nRows = 0;
        tTables.ptSetStats = static_cast<SSETSTATS*>(
            DataTablesLoadTable(pArchive, "sets", sBuildSetFields(tList), &nRows, sizeof(SSETSTATS)));
        tTables.nSetStats = nRows;
    }
    if (tTables.nSetStats >= MAX_SETS)
    {
        PaluAssertWarn("sets table exceeded maximum number of entries.", __FILE__, __LINE__);
    }

    tTables.hSetItemStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    {
        SFIELDLIST tList;
        int nRows = 0;
        tTables.ptSetItemStats = static_cast<SSETITEMSTATS*>(DataTablesLoadTable(
            pArchive, "setitems", sBuildSetItemFields(tList), &nRows, sizeof(SSETITEMSTATS)));
        tTables.nSetItemStats = nRows;
    }
    if (tTables.nSetItemStats >= MAX_SET_ITEM_ROWS)
    {
        PaluAssertWarn("setitems table exceeded maximum number of entries.", __FILE__, __LINE__);
    }

    sResetSetLinks();
    for (int nRow = 0; nRow < tTables.nSetItemStats; ++nRow)
    {
        sLinkSetItem(nRow);
    }
}

void DataTablesFreeSets()
{
    SDATATABLES& tTables = sgtDataTables;
    PaluFreeLinkTable(tTables.hSetStatsLink);
    tTables.hSetStatsLink = nullptr;
    PaluFreeLinkTable(tTables.hSetItemStatsLink);
    tTables.hSetItemStatsLink = nullptr;
    DataTablesFreeRows(tTables.ptSetStats, tTables.nSetStats);
    DataTablesFreeRows(tTables.ptSetItemStats, tTables.nSetItemStats);
}

const SSETSTATS* DataTablesGetSetStats(int nIndex)
{
    return DataTablesGetRow(sgtDataTables.ptSetStats, sgtDataTables.nSetStats, nIndex);
}

const SSETITEMSTATS* DataTablesGetSetItemStats(int nIndex)
{
    return DataTablesGetRow(sgtDataTables.ptSetItemStats, sgtDataTables.nSetItemStats, nIndex);
}

const SSETITEMSTATS* DataTablesGetSetMember(const SSETSTATS* ptSet, int nPosition)
{
    if (ptSet == nullptr || nPosition < 0 || nPosition >= MAX_SET_ITEMS_PER_SET ||
        nPosition >= ptSet->nSetItems)
    {
        return nullptr;
    }
    return DataTablesGetSetItemStats(ptSet->nSetItemRows[nPosition]);
}
