// The item ratio and gamble tables.
#include "KaCommon/DATATBLS/ItemRatio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"

namespace
{

// Loads two tables into the descriptors below and answers queries on them. The item ratio rows
// stay in memory as loaded, and each query scans them for the best match. The gamble rows are only
// working memory: their codes are resolved to base items, sorted by level and reduced to an index
// array and a table of positions by level. The base item tables and their link table must
// therefore be loaded before the gamble list.
SITEMRATIODATATBLDESC sgtItemRatioDesc{};
SGAMBLEDATATBLDESC sgtGambleDesc{};

bool sDataTablesCompareGambleLevel(const SGAMBLESTATS& tFirst, const SGAMBLESTATS& tSecond)
{
    // Levels compare as unsigned, so a negative one would sort last. The sort and the binary
    // search share this function because the search needs exactly the order the sort made.
    return static_cast<uint32_t>(tFirst.nLevel) < static_cast<uint32_t>(tSecond.nLevel);
}

// Each entry of the level table: the position of the first item above the level.
void sDataTablesBuildGambleLevels(const SGAMBLESTATS* ptRows, int nRows)
{
    // This entry is a fixed start value and not a count, which is why the loop begins at 1.
    sgtGambleDesc.anLevelTable[0] = GAMBLE_LEVEL_TABLE_FIRST;
    for (int nLevel = 1; nLevel < GAMBLE_LEVELS; ++nLevel)
    {
        const SGAMBLESTATS tProbe{0, nLevel, 0};
        const SGAMBLESTATS* ptAbove =
            std::upper_bound(ptRows, ptRows + nRows, tProbe, sDataTablesCompareGambleLevel);
        // With sorted levels 1, 3, 3, 7, entries 1 and 2 are 1, entries 3 to 6 are 3, and entries
        // from 7 on are 4.
        sgtGambleDesc.anLevelTable[nLevel] = static_cast<int32_t>(ptAbove - ptRows);
    }
}

} // namespace

void DataTablesLoadItemRatio(void* pArchive)
{
    SCOLUMNLIST<SITEMRATIO> tColumns;
    tColumns.Add("Unique", FIELDTYPE_INT32, &SITEMRATIO::nUnique)
        .Add("UniqueDivisor", FIELDTYPE_INT32, &SITEMRATIO::nUniqueDivisor)
        .Add("UniqueMin", FIELDTYPE_INT32, &SITEMRATIO::nUniqueMin)
        .Add("Rare", FIELDTYPE_INT32, &SITEMRATIO::nRare)
        .Add("RareDivisor", FIELDTYPE_INT32, &SITEMRATIO::nRareDivisor)
        .Add("RareMin", FIELDTYPE_INT32, &SITEMRATIO::nRareMin)
        .Add("Set", FIELDTYPE_INT32, &SITEMRATIO::nSet)
        .Add("SetDivisor", FIELDTYPE_INT32, &SITEMRATIO::nSetDivisor)
        .Add("SetMin", FIELDTYPE_INT32, &SITEMRATIO::nSetMin)
        .Add("Magic", FIELDTYPE_INT32, &SITEMRATIO::nMagic)
        .Add("MagicDivisor", FIELDTYPE_INT32, &SITEMRATIO::nMagicDivisor)
        .Add("MagicMin", FIELDTYPE_INT32, &SITEMRATIO::nMagicMin)
        .Add("HiQuality", FIELDTYPE_INT32, &SITEMRATIO::nHiQuality)
        .Add("HiQualityDivisor", FIELDTYPE_INT32, &SITEMRATIO::nHiQualityDivisor)
        .Add("Normal", FIELDTYPE_INT32, &SITEMRATIO::nNormal)
        .Add("NormalDivisor", FIELDTYPE_INT32, &SITEMRATIO::nNormalDivisor)
        .Add("Version", FIELDTYPE_INT16, &SITEMRATIO::wVersion)
        .Add("Uber", FIELDTYPE_INT8, &SITEMRATIO::nUber)
        .Add("Class Specific", FIELDTYPE_INT8, &SITEMRATIO::nClassSpecific);
    DataTablesLoadRows(pArchive, "itemratio", tColumns, sgtItemRatioDesc.ptItemRatios,
                       sgtItemRatioDesc.nItemRatios);
}

void DataTablesFreeItemRatio()
{
    DataTablesFreeRows(sgtItemRatioDesc.ptItemRatios, sgtItemRatioDesc.nItemRatios);
}

void DataTablesLoadGamble(void* pArchive)
{
    SCOLUMNLIST<SGAMBLESTATS> tColumns;
    // Only the code is read from the table; the level and item index are filled in below.
    tColumns.Add("code", FIELDTYPE_CODE, &SGAMBLESTATS::dwCode);
    SGAMBLESTATS* ptRows = nullptr;
    int nRows = 0;
    DataTablesLoadRows(pArchive, "gamble", tColumns, ptRows, nRows);

    SGAMBLEDATATBLDESC& tDesc = sgtGambleDesc;
    tDesc.nGambleItems = nRows;
    tDesc.pnItems = nullptr;
    if (nRows > 0)
    {
        // This array outlives the rows and belongs to the descriptor until DataTablesFreeGamble
        // releases it.
        tDesc.pnItems = static_cast<int32_t*>(
            PaluAllocMemory(static_cast<size_t>(nRows) * sizeof(int32_t), __FILE__, __LINE__));
        PALU_ASSERT(tDesc.pnItems);
        for (int nRow = 0; nRow < nRows; ++nRow)
        {
            SGAMBLESTATS& tRow = ptRows[nRow];
            const int nIndex = PaluFindLinkCode(sgtDataTables.hItemStatsLink, tRow.dwCode, 0);
            const SITEMSTATS* ptItemStats = DataTablesGetItemStats(nIndex);
            if (ptItemStats == nullptr)
            {
                // A code the base item tables lack (or lost: a damaged
                // compiled file).
                char szCode[sizeof(tRow.dwCode) + 1] = {};
                // The code fills its four bytes without a terminator; the extra zeroed byte ends
                // the string.
                std::memcpy(szCode, &tRow.dwCode, sizeof(tRow.dwCode));
                std::replace_if(
                    szCode, szCode + sizeof(tRow.dwCode),
                    [](char cByte) { return cByte < ' ' || cByte > '~'; }, '?');
                char szWhy[96];
                std::snprintf(szWhy, sizeof(szWhy),
                              "code names no base item: '%s' is no row of weapons, armor or misc", szCode);
                // The message is already copied into szWhy, so the rows can go first. The refusal
                // must not return, because the lines after this block use both the rows and
                // ptItemStats.
                DataTablesFreeTable(ptRows);
                DataTablesRefuseRow("gamble", nRow, szWhy);
            }
            tRow.nItemIndex = nIndex;
            tRow.nLevel = ptItemStats->nLevel;
        }
        // Sorting has to wait until every row has its level. The order among items of equal level
        // is unspecified.
        std::sort(ptRows, ptRows + nRows, sDataTablesCompareGambleLevel);
        for (int nRow = 0; nRow < nRows; ++nRow)
        {
            tDesc.pnItems[nRow] = ptRows[nRow].nItemIndex;
        }
    }
    // Runs for an empty table too, setting entries 1 to 99 to 0, and must come before the rows are
    // freed because it searches them.
    sDataTablesBuildGambleLevels(ptRows, nRows);
    DataTablesFreeTable(ptRows);
}

void DataTablesFreeGamble()
{
    if (sgtGambleDesc.pnItems != nullptr)
    {
        PaluFreeMemory(sgtGambleDesc.pnItems, __FILE__, __LINE__);
        // Clearing the pointer makes a second call do nothing.
        sgtGambleDesc.pnItems = nullptr;
        sgtGambleDesc.nGambleItems = 0;
    }
}

SITEMRATIODATATBLDESC* DataTablesGetItemRatioDesc()
{
    return &sgtItemRatioDesc;
}

const SITEMRATIO* DataTablesGetItemRatio(int32_t nItemIndex, int32_t /*nDifficulty*/, uint16_t wVersion)
{
    // Both answers become exactly 0 or 1 to compare with the row's bytes, so a row holding any
    // other value there matches no item.
    const int nClassSpecific = ITEMSIsClassSpecific(nItemIndex) ? 1 : 0;
    const int nUber = ITEMSIsUberOrUltraCode(nItemIndex) ? 1 : 0;
    if (wVersion != ITEMS_PRE_EXPANSION_VERSION && wVersion != ITEMS_EXPANSION_VERSION_BASE)
    {
        PaluAssertFail("wVersion == ITEMS_PRE_EXPANSION_VERSION || wVersion == ITEMS_EXPANSION_VERSION_BASE",
                       __FILE__, __LINE__);
    }
    const SITEMRATIO* ptBest = nullptr;
    for (int nRow = 0; nRow < sgtItemRatioDesc.nItemRatios; ++nRow)
    {
        const SITEMRATIO& tRow = sgtItemRatioDesc.ptItemRatios[nRow];
        if (tRow.nClassSpecific != nClassSpecific || tRow.nUber != nUber || tRow.wVersion > wVersion)
        {
            continue;
        }
        // The >= lets a later row replace an earlier one of the same version. For matching rows of
        // versions 0, 100 and 0 and a request for 100, the second row wins; a request for 0 skips
        // it and ends on the third.
        if (ptBest == nullptr || tRow.wVersion >= ptBest->wVersion)
        {
            ptBest = &tRow;
        }
    }
    return ptBest;
}

SGAMBLEDATATBLDESC* DataTablesGetGambleDesc()
{
    return &sgtGambleDesc;
}
