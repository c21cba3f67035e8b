// The belts table. Rows are read as they are; the readers copy a row or one
// slot rectangle into the caller's record.
#include "KaCommon/DATATBLS/Belts.h"

#include <algorithm>
#include <cstdio>

namespace
{

SBELTINITSTATS* sgptBeltInitStats = nullptr;
int sgnBeltInitStats = 0;

// The row of a belt kind and resolution; ends the process when the table is
// missing or the kind or resolution lies outside its range.
const SBELTINITSTATS& sGetBeltRow(int nBeltKind, int nResolution)
{
    PALU_ASSERT(sgptBeltInitStats);
    const bool bInRange = nBeltKind >= 0 && nBeltKind < NUM_BELT_STATS && nResolution >= 0 &&
                          nResolution < NUM_GAME_RESOLUTIONS;
    const int nIndex = bInRange ? nBeltKind + NUM_BELT_STATS * nResolution : 0;
    const SBELTINITSTATS* ptRow =
        bInRange ? DataTablesGetRow(sgptBeltInitStats, sgnBeltInitStats, nIndex) : nullptr;
    if (ptRow == nullptr)
    {
        PaluAssertFail("sgptBeltInitStats + nIndex", __FILE__, __LINE__);
    }
    return *ptRow;
}

} // namespace

void DataTablesLoadBelts(void* pArchive)
{
    SCOLUMNLIST<SBELTINITSTATS> tColumns;
    tColumns.Add("numboxes", FIELDTYPE_INT8, &SBELTINITSTATS::nNumBoxes)
        .Numbered("box%dleft", FIELDTYPE_INT32, &SBELTINITSTATS::ptBoxStats, &SBELTBOX::nLeft)
        .Numbered("box%dright", FIELDTYPE_INT32, &SBELTINITSTATS::ptBoxStats, &SBELTBOX::nRight)
        .Numbered("box%dtop", FIELDTYPE_INT32, &SBELTINITSTATS::ptBoxStats, &SBELTBOX::nTop)
        .Numbered("box%dbottom", FIELDTYPE_INT32, &SBELTINITSTATS::ptBoxStats, &SBELTBOX::nBottom);
    DataTablesLoadRows(pArchive, "belts", tColumns, sgptBeltInitStats, sgnBeltInitStats);
    // Row b + 7r is belt kind b at resolution r: the rows of both resolutions
    // must be there (a fifteenth row is left unread).
    if (sgnBeltInitStats / NUM_GAME_RESOLUTIONS != NUM_BELT_STATS)
    {
        constexpr int nNeeded = NUM_BELT_STATS * NUM_GAME_RESOLUTIONS;
        char szWhy[128];
        std::snprintf(szWhy, sizeof(szWhy), "the table has %d rows; %d belt kinds in %d resolutions need %d",
                      sgnBeltInitStats, NUM_BELT_STATS, NUM_GAME_RESOLUTIONS, nNeeded);
        // The row named is the first one missing, or the last one too many.
        DataTablesRefuseRow("belts", sgnBeltInitStats < nNeeded ? sgnBeltInitStats : sgnBeltInitStats - 1,
                            szWhy);
    }
}

void DataTablesFreeBelts()
{
    DataTablesFreeRows(sgptBeltInitStats, sgnBeltInitStats);
}

void DataTablesGetBeltData(int nBeltKind, int nResolution, SBELTINITSTATS* ptBeltData)
{
    PALU_ASSERT(ptBeltData);
    *ptBeltData = sGetBeltRow(nBeltKind, nResolution);
}

int32_t DataTablesGetBeltBox(int nBeltKind, int nResolution, SBELTBOX* ptBoxStats, int nBox)
{
    const SBELTINITSTATS& tRow = sGetBeltRow(nBeltKind, nResolution);
    PALU_ASSERT(ptBoxStats);
    PALU_ASSERT(nBox >= 0 && nBox < NUM_BELT_BOXES);
    *ptBoxStats = tRow.ptBoxStats[nBox];
    return ptBoxStats->nBottom;
}

int32_t DataTablesGetBeltBoxCount(int nBeltKind)
{
    if (nBeltKind < 0 || nBeltKind >= NUM_BELT_STATS)
    {
        return 0;
    }
    const SBELTINITSTATS* ptRow = DataTablesGetRow(sgptBeltInitStats, sgnBeltInitStats, nBeltKind);
    return ptRow != nullptr ? std::min<int32_t>(ptRow->nNumBoxes, NUM_BELT_BOXES) : 0;
}
