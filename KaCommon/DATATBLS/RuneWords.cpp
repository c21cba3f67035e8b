// The rune words table. Rows can be replaced and the table grown after
// loading; the rows keep the compiled file's block layout (row count first) so
// that the generic free still releases them.
#include "KaCommon/DATATBLS/RuneWords.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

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

const SFIELDDESC* sBuildRuneWordFields(SFIELDLIST& tList)
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFieldListAdd(tList, "name", FIELDTYPE_STRING, 63, offsetof(SRUNEWORD, szName), nullptr);
    DataTablesFieldListAdd(tList, "rune name", FIELDTYPE_STRING, 63, offsetof(SRUNEWORD, szRuneName),
                           nullptr);
    DataTablesFieldListAdd(tList, "complete", FIELDTYPE_INT8, 0, offsetof(SRUNEWORD, bComplete), nullptr);
    DataTablesFieldListAdd(tList, "server", FIELDTYPE_INT8, 0, offsetof(SRUNEWORD, bServer), nullptr);
    for (int nType = 0; nType < RUNE_WORD_ITEM_TYPES; ++nType)
    {
        DataTablesFieldListAdd(tList, "itype" + std::to_string(nType + 1), FIELDTYPE_CODE_LOOKUP16, 0,
                               offsetof(SRUNEWORD, nIType) + nType * sizeof(int16_t),
                               DataTablesLinkSlot(&tTables.hItemTypeStatsLink));
    }
    for (int nType = 0; nType < RUNE_WORD_EXCLUDED_TYPES; ++nType)
    {
        DataTablesFieldListAdd(tList, "etype" + std::to_string(nType + 1), FIELDTYPE_CODE_LOOKUP16, 0,
                               offsetof(SRUNEWORD, nEType) + nType * sizeof(int16_t),
                               DataTablesLinkSlot(&tTables.hItemTypeStatsLink));
    }
    for (int nRune = 0; nRune < RUNE_WORD_RUNES; ++nRune)
    {
        DataTablesFieldListAdd(tList, "rune" + std::to_string(nRune + 1), FIELDTYPE_CODE_LOOKUP32, 0,
                               offsetof(SRUNEWORD, nRunes) + nRune * sizeof(int32_t),
                               DataTablesLinkSlot(&tTables.hItemStatsLink));
    }
    for (int nProp = 0; nProp < RUNE_WORD_PROPERTIES; ++nProp)
    {
        const std::string sNumber = std::to_string(nProp + 1);
        DataTablesFieldListAddProperty(tList, "t1code" + sNumber, "t1param" + sNumber, "t1min" + sNumber,
                                       "t1max" + sNumber,
                                       offsetof(SRUNEWORD, tProperties) + nProp * sizeof(SPROPERTY));
    }
    return DataTablesFieldListFinish(tList);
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

    SFIELDLIST tList;
    int nRows = 0;
    sgtRuneWordsTblDesc.ptRuneWords = static_cast<SRUNEWORD*>(
        DataTablesLoadTable(pArchive, "runes", sBuildRuneWordFields(tList), &nRows, sizeof(SRUNEWORD)));
    sgtRuneWordsTblDesc.nSize = nRows;
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        SRUNEWORD& tRow = sgtRuneWordsTblDesc.ptRuneWords[nRow];
        DataTablesTerminateText(tRow.szName);
        DataTablesTerminateText(tRow.szRuneName);
        tRow.wStringId = DataTablesGetStringId16(tRow.szName);
    }
}

void DataTablesFreeRuneWords()
{
    DataTablesFreeRows(sgtRuneWordsTblDesc.ptRuneWords, sgtRuneWordsTblDesc.nSize);
    PaluFreeLinkTable(sgtDataTables.hRuneWordLink);
    sgtDataTables.hRuneWordLink = nullptr;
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
