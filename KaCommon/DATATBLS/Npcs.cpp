// The town characters' trade multipliers.
#include "KaCommon/DATATBLS/Npcs.h"

namespace
{

// Loads the npc table of trade multipliers and finds a row by monster class with a linear search;
// the npc names resolve through the monster class link, so that table must be loaded first.
const char* const sgcszMaxBuyColumns[NUM_DIFFICULTIES] = {"max buy", "max buy (N)", "max buy (H)"};

} // namespace

void DataTablesLoadNpcs(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    using ROW = SNPCSTATS;
    SCOLUMNLIST<ROW> tColumns;
    // The quest columns are lettered from 'A': "questflag A" to "questflag C" fill nQuestFlag[0]
    // to [2], and the same index in the three quest multiplier arrays belongs to that flag.
    tColumns.Link("npc", FIELDTYPE_NAME_LOOKUP32, &ROW::nNpc, &tTables.hMonsterStatsLink)
        .Add("sell mult", FIELDTYPE_INT32, &ROW::nSellMult)
        .Add("buy mult", FIELDTYPE_INT32, &ROW::nBuyMult)
        .Add("rep mult", FIELDTYPE_INT32, &ROW::nRepMult)
        .Numbered("questflag %c", FIELDTYPE_INT32, &ROW::nQuestFlag, 'A')
        .Numbered("questsellmult %c", FIELDTYPE_INT32, &ROW::nQuestSellMult, 'A')
        .Numbered("questbuymult %c", FIELDTYPE_INT32, &ROW::nQuestBuyMult, 'A')
        .Numbered("questrepmult %c", FIELDTYPE_INT32, &ROW::nQuestRepMult, 'A')
        .Named(sgcszMaxBuyColumns, FIELDTYPE_INT32, &ROW::nMaxBuy);
    DataTablesLoadRows(pArchive, "npc", tColumns, tTables.ptNpcStats, tTables.nNpcStats);
}

void DataTablesFreeNpcs()
{
    DataTablesFreeRows(sgtDataTables.ptNpcStats, sgtDataTables.nNpcStats);
}

const SNPCSTATS* DataTablesFindNpcStats(int32_t nClass)
{
    for (int nRow = 0; nRow < sgtDataTables.nNpcStats && sgtDataTables.ptNpcStats != nullptr; ++nRow)
    {
        if (sgtDataTables.ptNpcStats[nRow].nNpc == nClass)
        {
            return &sgtDataTables.ptNpcStats[nRow];
        }
    }
    return nullptr;
}
