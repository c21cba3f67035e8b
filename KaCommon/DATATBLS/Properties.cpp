// The properties table: a plain table without processing after loading.
#include "KaCommon/DATATBLS/Properties.h"

void DataTablesLoadProperties(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    // `code` first, then the four column groups of the steps, each from 1 to 7.
    SCOLUMNLIST<SPROPERTYSTATS> tColumns;
    tColumns.Link("code", FIELDTYPE_NAME_KEY16, &SPROPERTYSTATS::wCode, &tTables.hPropertyStatsLink)
        .Numbered("set%d", FIELDTYPE_INT8, &SPROPERTYSTATS::anSet)
        .Numbered("val%d", FIELDTYPE_INT16, &SPROPERTYSTATS::anVal)
        .Numbered("func%d", FIELDTYPE_INT8, &SPROPERTYSTATS::anFunc)
        .NumberedLink("stat%d", FIELDTYPE_NAME_LOOKUP16, &SPROPERTYSTATS::anStat, &tTables.hStatsDescLink);
    DataTablesLoadRows(pArchive, "properties", tColumns, tTables.ptPropertyStats, tTables.nPropertyStats,
                       tTables.hPropertyStatsLink);
}

void DataTablesFreeProperties()
{
    DataTablesFreeRows(sgtDataTables.ptPropertyStats, sgtDataTables.nPropertyStats,
                       sgtDataTables.hPropertyStatsLink);
}

const SPROPERTYSTATS* DataTablesGetPropertyStats(int nProperty)
{
    return DataTablesGetRow(sgtDataTables.ptPropertyStats, sgtDataTables.nPropertyStats, nProperty);
}
