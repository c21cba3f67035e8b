// The rune words table. Rows can be replaced and the table grown after
// loading; the rows keep the compiled file's block layout (row count first) so
// that the generic free still releases them.
#include "KaCommon/DATATBLS/RuneWords.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "KaHell/SRC/Archive/Archive.h"

namespace
{

SRUNEWORDSDESC sgtRuneWordsTblDesc{};

// The row count that stands before the rows in a compiled table's block.
constexpr size_t RUNE_WORDS_BLOCK_HEADER = sizeof(int32_t);
// The largest row count whose block size still fits a signed 32-bit size.
constexpr int MAX_RUNE_WORD_ROWS =
    static_cast<int>((INT32_MAX - RUNE_WORDS_BLOCK_HEADER) / sizeof(SRUNEWORD));

struct SSERVERONLYFILE
{
    const char* szExtension;
    const char* szWarning;
};

// The server-only table must not be shipped; each form found is reported.
const SSERVERONLYFILE sgcServerOnlyFiles[] = {
    {".txt", "Found runessrv.txt in archive - This file should only be in server builds."},
    {".bin", "Found runessrv.bin in archive - This file should only be in server builds."},
    {".xls", "Found runessrv.xls in archive - This file should only be in server builds."},
};

void sWarnServerOnlyFiles(void* pArchive)
{
    for (const SSERVERONLYFILE& tFile : sgcServerOnlyFiles)
    {
        char szPath[260];
        std::snprintf(szPath, sizeof(szPath), "%s\\%s%s", DATA_TABLES_FOLDER, "runessrv", tFile.szExtension);
        HPALUFILE hFile = nullptr;
        if (ARCHIVEOpenFile(pArchive, szPath, &hFile, 1))
        {
            ARCHIVECloseFile(pArchive, hFile);
            PaluAssertWarn(tFile.szWarning, __FILE__, __LINE__);
        }
    }
}

// Grows the row block to nRows rows, keeping the row count in front of the
// rows and zeroing the rows added.
void sGrowRuneWords(int nRows)
{
    SRUNEWORDSDESC& tDesc = sgtRuneWordsTblDesc;
    uint8_t* pbOldBlock = tDesc.ptRuneWords != nullptr
                              ? reinterpret_cast<uint8_t*>(tDesc.ptRuneWords) - RUNE_WORDS_BLOCK_HEADER
                              : nullptr;
    const size_t nBytes = RUNE_WORDS_BLOCK_HEADER + static_cast<size_t>(nRows) * sizeof(SRUNEWORD);
    auto* pbBlock =
        static_cast<uint8_t*>(PaluReallocPoolMemory(nullptr, pbOldBlock, nBytes, __FILE__, __LINE__));
    PALU_ASSERT(pbBlock);
    const int32_t nCount = nRows;
    std::memcpy(pbBlock, &nCount, sizeof(nCount));
    auto* ptRows = reinterpret_cast<SRUNEWORD*>(pbBlock + RUNE_WORDS_BLOCK_HEADER);
    const int nOldRows = tDesc.ptRuneWords != nullptr ? tDesc.nSize : 0;
    std::memset(ptRows + nOldRows, 0, static_cast<size_t>(nRows - nOldRows) * sizeof(SRUNEWORD));
    tDesc.ptRuneWords = ptRows;
    tDesc.nSize = nRows;
}

} // namespace

void DataTablesLoadRuneWords(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    tTables.hRuneWordLink = PaluCreateLinkTable(__FILE__, __LINE__);
    sWarnServerOnlyFiles(pArchive);

    SCOLUMNLIST<SRUNEWORD> tColumns;
    tColumns.Text("name", &SRUNEWORD::szName)
        .Text("rune name", &SRUNEWORD::szRuneName)
        .Add("complete", FIELDTYPE_INT8, &SRUNEWORD::bComplete)
        .Add("server", FIELDTYPE_INT8, &SRUNEWORD::bServer)
        .NumberedLink("itype%d", FIELDTYPE_CODE_LOOKUP16, &SRUNEWORD::nIType, &tTables.hItemTypeStatsLink)
        .NumberedLink("etype%d", FIELDTYPE_CODE_LOOKUP16, &SRUNEWORD::nEType, &tTables.hItemTypeStatsLink)
        .NumberedLink("rune%d", FIELDTYPE_CODE_LOOKUP32, &SRUNEWORD::nRunes, &tTables.hItemStatsLink)
        .Group(&SRUNEWORD::tProperties,
               DataTablesPropertyColumns("t1code%s", "t1param%s", "t1min%s", "t1max%s"));
    DataTablesLoadRows(pArchive, "runes", tColumns, sgtRuneWordsTblDesc.ptRuneWords,
                       sgtRuneWordsTblDesc.nSize);
    for (int nRow = 0; nRow < sgtRuneWordsTblDesc.nSize; ++nRow)
    {
        SRUNEWORD& tRow = sgtRuneWordsTblDesc.ptRuneWords[nRow];
        DataTablesTerminateText(tRow.szName);
        DataTablesTerminateText(tRow.szRuneName);
        tRow.wStringId = DataTablesGetStringId16(tRow.szName);
    }
}

void DataTablesFreeRuneWords()
{
    DataTablesFreeRows(sgtRuneWordsTblDesc.ptRuneWords, sgtRuneWordsTblDesc.nSize,
                       sgtDataTables.hRuneWordLink);
}

SRUNEWORDSDESC* DataTablesGetRuneWordsDesc()
{
    return &sgtRuneWordsTblDesc;
}

SRUNEWORD* DataTablesGetRuneWord(int nIndex)
{
    // Every row counts, row 0 included: the matcher walks them all.
    if (nIndex < 0 || nIndex >= sgtRuneWordsTblDesc.nSize || sgtRuneWordsTblDesc.ptRuneWords == nullptr)
    {
        PaluAssertFail("nIndex >= 0 && nIndex < (int)sgtRuneWordsTblDesc.nSize", __FILE__, __LINE__);
    }
    return &sgtRuneWordsTblDesc.ptRuneWords[nIndex];
}

void DataTablesSetRuneWord(int nIndex, const SRUNEWORD* ptRow)
{
    if (ptRow == nullptr || nIndex < 0 || nIndex >= MAX_RUNE_WORD_ROWS)
    {
        PaluWriteLog("DataTablesSetRuneWord: refused row %d", nIndex);
        return;
    }
    // The row may lie in the table itself, which growing moves.
    const SRUNEWORD tRow = *ptRow;
    if (nIndex >= sgtRuneWordsTblDesc.nSize || sgtRuneWordsTblDesc.ptRuneWords == nullptr)
    {
        sGrowRuneWords(nIndex + 1);
    }
    sgtRuneWordsTblDesc.ptRuneWords[nIndex] = tRow;
}
