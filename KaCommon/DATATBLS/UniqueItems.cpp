// The unique items table: rows numbered by the loader, their names indexed in
// hUniqueItemStatsLink in every mode (loading a compiled file adds no keys).
#include "KaCommon/DATATBLS/UniqueItems.h"

#include "Platform/KaLang/KaLang.h"

// Describes the columns, loads the rows, then completes every row in a second pass. The colour and
// sound columns resolve their text through hColorsLink and hSoundsLink, so those two tables have
// to be filled before this runs.
void DataTablesLoadUniqueItems(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SUNIQUEITEMSTATS> tColumns;
    tColumns.Text("index", &SUNIQUEITEMSTATS::szIndex)
        .Add("version", FIELDTYPE_INT16, &SUNIQUEITEMSTATS::nVersion)
        .Add("code", FIELDTYPE_CODE, &SUNIQUEITEMSTATS::dwCode)
        .Flag("enabled", UNIQUEFLAG_ENABLED, &SUNIQUEITEMSTATS::dwFlags)
        .Flag("nolimit", UNIQUEFLAG_NOLIMIT, &SUNIQUEITEMSTATS::dwFlags)
        .Flag("carry1", UNIQUEFLAG_CARRY1, &SUNIQUEITEMSTATS::dwFlags)
        .Flag("ladder", UNIQUEFLAG_LADDER, &SUNIQUEITEMSTATS::dwFlags)
        .Add("rarity", FIELDTYPE_INT16, &SUNIQUEITEMSTATS::nRarity)
        .Add("lvl", FIELDTYPE_INT16, &SUNIQUEITEMSTATS::nLevel)
        .Add("lvl req", FIELDTYPE_INT16, &SUNIQUEITEMSTATS::nLevelReq)
        .Link("chrtransform", FIELDTYPE_CODE_LOOKUP8, &SUNIQUEITEMSTATS::nChrTransform, &tTables.hColorsLink)
        .Link("invtransform", FIELDTYPE_CODE_LOOKUP8, &SUNIQUEITEMSTATS::nInvTransform, &tTables.hColorsLink)
        .Text("flippyfile", &SUNIQUEITEMSTATS::szFlippyFile)
        .Text("invfile", &SUNIQUEITEMSTATS::szInvFile)
        .Add("cost mult", FIELDTYPE_INT32, &SUNIQUEITEMSTATS::nCostMult)
        .Add("cost add", FIELDTYPE_INT32, &SUNIQUEITEMSTATS::nCostAdd)
        .Link("dropsound", FIELDTYPE_NAME_LOOKUP16, &SUNIQUEITEMSTATS::nDropSound, &tTables.hSoundsLink)
        .Link("usesound", FIELDTYPE_NAME_LOOKUP16, &SUNIQUEITEMSTATS::nUseSound, &tTables.hSoundsLink)
        .Add("dropsfxframe", FIELDTYPE_INT8, &SUNIQUEITEMSTATS::nDropSfxFrame)
        .Group(&SUNIQUEITEMSTATS::tProperties,
               DataTablesPropertyColumns("prop%s", "par%s", "min%s", "max%s"));
    DataTablesLoadRows(pArchive, "uniqueitems", tColumns, tTables.ptUniqueItemStats, tTables.nUniqueItemStats,
                       tTables.hUniqueItemStatsLink, MAX_UNIQUE_ITEMS - 1,
                       "uniqueitems table exceeded maximum number of entries.");

    // The row's own index and the string id have no column above, so this pass derives them from
    // the row's position and its name.
    for (int nRow = 0; nRow < tTables.nUniqueItemStats; ++nRow)
    {
        SUNIQUEITEMSTATS& tRow = tTables.ptUniqueItemStats[nRow];
        // The texts are terminated first because the name is read as a string twice below, as link
        // key and for the string lookup.
        DataTablesTerminateText(tRow.szIndex);
        DataTablesTerminateText(tRow.szFlippyFile);
        DataTablesTerminateText(tRow.szInvFile);
        tRow.wUniqueId = static_cast<uint16_t>(nRow);
        PaluAddLinkName(tTables.hUniqueItemStatsLink, tRow.szIndex);
        const uint16_t wStringId = DataTablesGetStringId16(tRow.szIndex);
        // An id of 0 counts as not found, and the row then takes the general item name string
        // instead.
        tRow.wStringId = wStringId != 0 ? wStringId : KALANG_STRING_ITEM_NAME;
    }
}

// Pointers handed out by DataTablesGetUniqueItemStats must not be used after this call.
void DataTablesFreeUniqueItems()
{
    DataTablesFreeRows(sgtDataTables.ptUniqueItemStats, sgtDataTables.nUniqueItemStats,
                       sgtDataTables.hUniqueItemStatsLink);
}

// The result points into the loaded table, so the caller neither owns nor frees it.
const SUNIQUEITEMSTATS* DataTablesGetUniqueItemStats(int nIndex)
{
    return DataTablesGetRow(sgtDataTables.ptUniqueItemStats, sgtDataTables.nUniqueItemStats, nIndex);
}
