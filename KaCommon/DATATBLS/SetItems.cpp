// The sets and set items tables and the linking of set items into their sets.
// A set's member slots hold setitems row indexes (the row layout is a file
// format with 32-bit slots, too narrow for a pointer).
#include "KaCommon/DATATBLS/SetItems.h"

#include "Platform/KaLang/KaLang.h"

namespace
{

// Labels of the "a"/"b" bonus pairs: partial bonuses for 2 to 5 items, set
// item bonuses for 1 to 5 items worn.
const char* const sgcszPartialLabels[SET_PARTIAL_PROPERTIES] = {"2a", "2b", "3a", "3b",
                                                                "4a", "4b", "5a", "5b"};
// The order matters, and the two label lists are not interchangeable: "3a" is entry 4 here but
// entry 2 among the partial labels, which start at two items.
const char* const sgcszAddLabels[SET_ITEM_ADD_PROPERTIES] = {"1a", "1b", "2a", "2b", "3a",
                                                             "3b", "4a", "4b", "5a", "5b"};

void sAddSetColumns(SCOLUMNLIST<SSETSTATS>& tColumns)
{
    SDATATABLES& tTables = sgtDataTables;
    // The "index" column is the key held in hSetStatsLink, the same link through which the set
    // items' "set" column finds its set.
    tColumns.Link("index", FIELDTYPE_NAME_KEY16, &SSETSTATS::wSetId, &tTables.hSetStatsLink)
        .Callback("name", FIELDTYPE_STRING_KEY, &SSETSTATS::wStringId, &sDataTablesStringKeyToId)
        .Add("version", FIELDTYPE_INT16, &SSETSTATS::nVersion)
        .Group(&SSETSTATS::tPartial, DataTablesPropertyColumns("pcode%s", "pparam%s", "pmin%s", "pmax%s"),
               sgcszPartialLabels)
        .Group(&SSETSTATS::tFull, DataTablesPropertyColumns("fcode%s", "fparam%s", "fmin%s", "fmax%s"));
}

void sAddSetItemColumns(SCOLUMNLIST<SSETITEMSTATS>& tColumns)
{
    SDATATABLES& tTables = sgtDataTables;
    // Here "index" is read as plain text and not as a key; sLinkSetItem enters it into
    // hSetItemStatsLink later. The row id, string id, version and set position have no column
    // either and are filled in there.
    tColumns.Text("index", &SSETITEMSTATS::szIndex)
        .Add("item", FIELDTYPE_CODE, &SSETITEMSTATS::dwItemCode)
        .Link("set", FIELDTYPE_NAME_LOOKUP16, &SSETITEMSTATS::nSetId, &tTables.hSetStatsLink)
        .Add("lvl", FIELDTYPE_INT16, &SSETITEMSTATS::nLevel)
        .Add("lvl req", FIELDTYPE_INT16, &SSETITEMSTATS::nLevelReq)
        .Add("rarity", FIELDTYPE_INT32, &SSETITEMSTATS::nRarity)
        .Add("cost mult", FIELDTYPE_INT32, &SSETITEMSTATS::nCostMult)
        .Add("cost add", FIELDTYPE_INT32, &SSETITEMSTATS::nCostAdd)
        .Link("chrtransform", FIELDTYPE_CODE_LOOKUP8, &SSETITEMSTATS::nChrTransform, &tTables.hColorsLink)
        .Link("invtransform", FIELDTYPE_CODE_LOOKUP8, &SSETITEMSTATS::nInvTransform, &tTables.hColorsLink)
        .Text("flippyfile", &SSETITEMSTATS::szFlippyFile)
        .Text("invfile", &SSETITEMSTATS::szInvFile)
        .Link("dropsound", FIELDTYPE_NAME_LOOKUP16, &SSETITEMSTATS::nDropSound, &tTables.hSoundsLink)
        .Link("usesound", FIELDTYPE_NAME_LOOKUP16, &SSETITEMSTATS::nUseSound, &tTables.hSoundsLink)
        .Add("dropsfxframe", FIELDTYPE_INT8, &SSETITEMSTATS::nDropSfxFrame)
        .Add("add func", FIELDTYPE_INT8, &SSETITEMSTATS::nAddFunc)
        .Group(&SSETITEMSTATS::tProperties, DataTablesPropertyColumns("prop%s", "par%s", "min%s", "max%s"))
        .Group(&SSETITEMSTATS::tAddProperties,
               DataTablesPropertyColumns("aprop%s", "apar%s", "amin%s", "amax%s"), sgcszAddLabels);
}

// The derived fields start over on every load, whatever the file holds.
void sResetSetLinks()
{
    SDATATABLES& tTables = sgtDataTables;
    for (int nSet = 0; nSet < tTables.nSetStats; ++nSet)
    {
        SSETSTATS& tSet = tTables.ptSetStats[nSet];
        // sLinkSetItem uses this count as the next free slot, so it has to be 0 before the first
        // item is linked.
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
    // The texts are terminated before anything else because the link and string lookups below read
    // szIndex as a C string.
    DataTablesTerminateText(tItem.szIndex);
    DataTablesTerminateText(tItem.szFlippyFile);
    DataTablesTerminateText(tItem.szInvFile);
    tItem.wSetItemId = static_cast<uint16_t>(nRow);
    // Done ahead of the set checks, so an item that ends up in no set still has its name, id and
    // string id.
    PaluAddLinkName(tTables.hSetItemStatsLink, tItem.szIndex);
    const uint16_t wStringId = DataTablesGetStringId16(tItem.szIndex);
    tItem.wStringId = wStringId != 0 ? wStringId : KALANG_STRING_ITEM_NAME;
    // Defaults for the early returns below. Position 0 is also that of a set's first member, so it
    // does not by itself show that an item was linked.
    tItem.nVersion = 0;
    tItem.nSetItemPos = 0;

    const int nSet = tItem.nSetId;
    // Catches a "set" value that names no loaded set; the item stays in the table as a row without
    // a set.
    if (nSet < 0 || nSet >= tTables.nSetStats)
    {
        return;
    }
    SSETSTATS& tSet = tTables.ptSetStats[nSet];
    // Further items are logged and left out of the slots. They keep their nSetId, so that field
    // alone does not prove membership.
    if (tSet.nSetItems >= MAX_SET_ITEMS_PER_SET)
    {
        PaluWriteLog("Error: too many items in set %d", tSet.wSetId);
        return;
    }
    tItem.nVersion = tSet.nVersion;
    // The position is the count before it goes up. The third item of a set gets position 2, its
    // row goes into slot 2, and the count becomes 3. Members therefore follow the row order of
    // "setitems".
    tItem.nSetItemPos = static_cast<int16_t>(tSet.nSetItems);
    tSet.nSetItemRows[tSet.nSetItems] = nRow;
    ++tSet.nSetItems;
}

} // namespace

// Sets load first, since the "set" column of "setitems" is looked up through hSetStatsLink.
// Linking comes last because it needs the rows and counts of both tables.
void DataTablesLoadSets(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SSETSTATS> tSetColumns;
    sAddSetColumns(tSetColumns);
    DataTablesLoadRows(pArchive, "sets", tSetColumns, tTables.ptSetStats, tTables.nSetStats,
                       tTables.hSetStatsLink, MAX_SETS - 1, "sets table exceeded maximum number of entries.");

    SCOLUMNLIST<SSETITEMSTATS> tSetItemColumns;
    sAddSetItemColumns(tSetItemColumns);
    DataTablesLoadRows(pArchive, "setitems", tSetItemColumns, tTables.ptSetItemStats, tTables.nSetItemStats,
                       tTables.hSetItemStatsLink, MAX_SET_ITEM_ROWS - 1,
                       "setitems table exceeded maximum number of entries.");

    // Must come before the loop: clearing the slots afterwards would drop the links just made.
    sResetSetLinks();
    for (int nRow = 0; nRow < tTables.nSetItemStats; ++nRow)
    {
        sLinkSetItem(nRow);
    }
}

// Releases both tables together, as the set rows hold indexes into the set item rows.
void DataTablesFreeSets()
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFreeRows(tTables.ptSetStats, tTables.nSetStats, tTables.hSetStatsLink);
    DataTablesFreeRows(tTables.ptSetItemStats, tTables.nSetItemStats, tTables.hSetItemStatsLink);
}

const SSETSTATS* DataTablesGetSetStats(int nIndex)
{
    return DataTablesGetRow(sgtDataTables.ptSetStats, sgtDataTables.nSetStats, nIndex);
}

const SSETITEMSTATS* DataTablesGetSetItemStats(int nIndex)
{
    return DataTablesGetRow(sgtDataTables.ptSetItemStats, sgtDataTables.nSetItemStats, nIndex);
}

// Turns a member position into its row by way of the slot's index. With four linked items,
// positions 0 to 3 give a row and 4 gives null, so callers can walk upwards until null.
const SSETITEMSTATS* DataTablesGetSetMember(const SSETSTATS* ptSet, int nPosition)
{
    // The count bound keeps unused SET_NO_ITEM slots from being read as row indexes, and the
    // MAX_SET_ITEMS_PER_SET bound keeps the read inside the array whatever the count holds.
    if (ptSet == nullptr || nPosition < 0 || nPosition >= MAX_SET_ITEMS_PER_SET ||
        nPosition >= ptSet->nSetItems)
    {
        return nullptr;
    }
    return DataTablesGetSetItemStats(ptSet->nSetItemRows[nPosition]);
}
