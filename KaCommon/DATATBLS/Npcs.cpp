// The town characters' trade multipliers.
#include "KaCommon/DATATBLS/Npcs.h"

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
