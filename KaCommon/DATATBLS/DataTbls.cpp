// The generic table loader: text tables are translated into fixed-size row
// records, written as compiled files and loaded back from them.
#include "KaCommon/DATATBLS/DataTbls.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "KaHell/SRC/Archive/Archive.h"
#include "Platform/KaLang/KaLang.h"

SDATATABLES sgtDataTables{};
extern "C"
{
    SDATATABLES* sgptDataTables = &sgtDataTables;
}

namespace
{

constexpr uint16_t STRING_ID_MISSING = 5382;
constexpr size_t PATH_SIZE = 260;
constexpr size_t BIN_HEADER_SIZE = sizeof(int32_t);
// The largest compiled file: its row count is an int32 and its byte count
// passes through int32 sizes (DataTablesWriteBinFile).
constexpr uint64_t BIN_MAX_SIZE = INT32_MAX;

// Normal mode reads the compiled form of every table.
constexpr bool sgcbLoadCompiledForm = true;

PFNTABLELOADED sgpfnTableLoaded = nullptr;
PFNTABLECOLUMNS sgpfnTableColumns = nullptr;

// "leveldefs" has no text form of its own: it is translated from "levels".
const char* sDataTablesGetTextName(const char* szTable)
{
    return strcasecmp(szTable, "leveldefs") == 0 ? "levels" : szTable;
}

void sDataTablesBuildPath(char* szPath, const char* szTable, const char* szExtension)
{
    std::snprintf(szPath, PATH_SIZE, "%s\\%s%s", DATA_TABLES_FOLDER, szTable, szExtension);
}

// Ends the load with a fatal error that names a table file and what is wrong with it.
[[noreturn]] void sDataTablesRefuseFile(const char* szPath, const char* szWhy)
{
    char szMessage[PATH_SIZE + 256];
    std::snprintf(szMessage, sizeof(szMessage), "Table file %s: %s", szPath, szWhy);
    PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
}

// Reads a table file whole; a missing or empty file ends the load with a
// fatal error that names it (the archive layer's own reports do not).
void* sDataTablesLoadFile(void* pArchive, const char* szPath, uint32_t* pdwSize)
{
    char szRealPath[4096];
    if (!PaluResolveReadPath(szPath, szRealPath, sizeof(szRealPath)))
    {
        sDataTablesRefuseFile(szPath, "not found under the data folder");
    }
    struct stat tStat
    {
    };
    if (::stat(szRealPath, &tStat) == 0 && S_ISREG(tStat.st_mode) && tStat.st_size == 0)
    {
        sDataTablesRefuseFile(szPath, "the file is empty");
    }
    void* pbData = ARCHIVELoadFile(pArchive, szPath, pdwSize, __FILE__, __LINE__);
    if (pbData == nullptr)
    {
        sDataTablesRefuseFile(szPath, "cannot be read");
    }
    return pbData;
}

// Whether a byte can stand in a text table: tabs and line ends, printable
// characters, and the bytes of UTF-8 sequences; never other control bytes.
bool sDataTablesIsTextByte(unsigned char cByte)
{
    return cByte == '\t' || cByte == '\n' || cByte == '\r' || (cByte >= 0x20 && cByte != 0x7F);
}

// Refuses a text form that is no text (binary data, say): the first control
// byte is named with its row, since every cell around it would load as
// something the table never said.
void sDataTablesCheckText(const char* szPath, const char* pbText, uint32_t dwSize)
{
    const char* pEnd = pbText + dwSize;
    const char* pBad = std::find_if(
        pbText, pEnd, [](char cByte) { return !sDataTablesIsTextByte(static_cast<unsigned char>(cByte)); });
    if (pBad == pEnd)
    {
        return;
    }
    const auto nLine = 1 + std::count(pbText, pBad, '\n');
    char szWhy[160];
    std::snprintf(szWhy, sizeof(szWhy), "row %td (line %td%s) holds the control byte 0x%02X: a table is text",
                  nLine - 1, nLine, nLine == 1 ? ", the header" : "",
                  static_cast<unsigned>(static_cast<unsigned char>(*pBad)));
    sDataTablesRefuseFile(szPath, szWhy);
}

// Converts the text form of a table into freshly allocated rows. The rows are
// allocated from the general heap; the text image is freed here.
void* sDataTablesTranslateText(void* pArchive, const char* szTextName, const SFIELDDESC* ptFields,
                               int* pnRowCount, int nRowSize)
{
    char szPath[PATH_SIZE];
    sDataTablesBuildPath(szPath, szTextName, ".txt");
    uint32_t dwSize = 0;
    void* pbData = sDataTablesLoadFile(pArchive, szPath, &dwSize);
    sDataTablesCheckText(szPath, static_cast<const char*>(pbData), dwSize);

    HPALUTEXTTABLE hTable = PaluOpenTextTable(pbData, dwSize);
    PaluFreePoolMemory(nullptr, pbData, __FILE__, __LINE__);
    if (hTable == nullptr)
    {
        char szMessage[PATH_SIZE + 64];
        std::snprintf(szMessage, sizeof(szMessage), "Malformed text table: %s", szPath);
        PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
    }
    PaluSetTextTableName(hTable, szTextName);

    const int nRows = PaluGetTextTableRowCount(hTable);
    const uint64_t qwBytes = static_cast<uint64_t>(nRows) * static_cast<uint64_t>(nRowSize);
    if (nRows < 0 || BIN_HEADER_SIZE + qwBytes > BIN_MAX_SIZE)
    {
        char szMessage[PATH_SIZE + 128];
        std::snprintf(szMessage, sizeof(szMessage),
                      "Text table has too many rows for its compiled form (%d rows of %d bytes): %s", nRows,
                      nRowSize, szPath);
        PaluCloseTextTable(hTable);
        PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
    }
    const size_t nBytes = static_cast<size_t>(qwBytes);
    // One byte at least, so that an empty table still has a rows pointer.
    void* pRows = PaluAllocMemory(nBytes > 0 ? nBytes : 1, __FILE__, __LINE__);
    PALU_ASSERT(pRows);
    std::memset(pRows, 0, nBytes);
    PaluReadTextTableRecords(hTable, ptFields, pRows, nRows, nRowSize);
    PaluCloseTextTable(hTable);
    *pnRowCount = nRows;
    return pRows;
}

// Ends the process: a compiled table file does not hold what its header says.
[[noreturn]] void sDataTablesBadBinFile(const char* szPath)
{
    char szMessage[PATH_SIZE + 64];
    std::snprintf(szMessage, sizeof(szMessage), "Compiled table size does not match its row count: %s",
                  szPath);
    PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
}

} // namespace

void DataTablesWriteCompiledFile(const char* szFileName, const void* pData, size_t nBytes)
{
    char szPath[PATH_SIZE];
    std::snprintf(szPath, sizeof(szPath), "%s\\%s", DATA_TABLES_FOLDER, szFileName);
    char szRealPath[4096];
    if (!PaluResolveWritePath(szPath, szRealPath, sizeof(szRealPath)))
    {
        return;
    }
    bool bMade = false;
    const int nError = PaluWriteWholeFile(szRealPath, pData, nBytes, &bMade);
    if (nError != 0 && bMade)
    {
        char szMessage[sizeof(szRealPath) + 128];
        std::snprintf(szMessage, sizeof(szMessage), "Cannot write the compiled file %s: %s", szRealPath,
                      std::strerror(nError));
        PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
    }
}

void DataTablesWriteBinFile(const char* szFileName, const void* pData, int nBytes, int nRowCount)
{
    const int32_t nCount = nRowCount;
    const size_t nDataBytes = nBytes > 0 ? static_cast<size_t>(nBytes) : 0;
    std::vector<uint8_t> vImage(sizeof(nCount) + nDataBytes);
    std::memcpy(vImage.data(), &nCount, sizeof(nCount));
    if (nDataBytes > 0)
    {
        std::memcpy(vImage.data() + sizeof(nCount), pData, nDataBytes);
    }
    DataTablesWriteCompiledFile(szFileName, vImage.data(), vImage.size());
}

void DataTablesSetLoadObserver(PFNTABLELOADED pfnObserver)
{
    sgpfnTableLoaded = pfnObserver;
}

void DataTablesSetColumnsObserver(PFNTABLECOLUMNS pfnObserver)
{
    sgpfnTableColumns = pfnObserver;
}

void* DataTablesLoadTable(void* pArchive, const char* szTable, const SFIELDDESC* ptFields, int* pnRowCount,
                          int nRowSize)
{
    PALU_ASSERT(nRowSize > 0);
    LARGE_INTEGER tStart{};
    QueryPerformanceCounter(&tStart);
    const char* szTextName = sDataTablesGetTextName(szTable);
    if (sgpfnTableColumns != nullptr)
    {
        sgpfnTableColumns(szTextName, ptFields);
    }

    if (sgtDataTables.bCompileTxt)
    {
        PaluWriteLog("Translating data from: %s", szTextName);
        int nRows = 0;
        void* pRows = sDataTablesTranslateText(pArchive, szTextName, ptFields, &nRows, nRowSize);
        char szBinName[PATH_SIZE];
        std::snprintf(szBinName, sizeof(szBinName), "%s.bin", szTable);
        // The translation refused rows past BIN_MAX_SIZE: the byte count fits an int.
        DataTablesWriteBinFile(szBinName, pRows, static_cast<int>(static_cast<int64_t>(nRows) * nRowSize),
                               nRows);
        PaluFreePoolMemory(nullptr, pRows, __FILE__, __LINE__);
    }

    if (!sgcbLoadCompiledForm)
    {
        int nRows = 0;
        void* pRows = sDataTablesTranslateText(pArchive, szTextName, ptFields, &nRows, nRowSize);
        if (pnRowCount != nullptr)
        {
            *pnRowCount = nRows;
        }
        return pRows;
    }

    char szPath[PATH_SIZE];
    sDataTablesBuildPath(szPath, szTable, ".bin");
    uint32_t dwSize = 0;
    uint8_t* pbData = static_cast<uint8_t*>(sDataTablesLoadFile(pArchive, szPath, &dwSize));

    // The rows are used in place: the file must be exactly the count and its
    // rows, or a file of another row layout would be read at the wrong stride.
    if (dwSize < BIN_HEADER_SIZE)
    {
        sDataTablesBadBinFile(szPath);
    }
    int32_t nRows = 0;
    std::memcpy(&nRows, pbData, sizeof(nRows));
    const uint64_t qwNeeded =
        BIN_HEADER_SIZE + static_cast<uint64_t>(nRows) * static_cast<uint64_t>(nRowSize);
    if (nRows < 0 || qwNeeded != dwSize)
    {
        sDataTablesBadBinFile(szPath);
    }
    if (pnRowCount != nullptr)
    {
        *pnRowCount = nRows;
    }
    if (sgpfnTableLoaded != nullptr)
    {
        LARGE_INTEGER tEnd{};
        LARGE_INTEGER tFrequency{};
        QueryPerformanceCounter(&tEnd);
        QueryPerformanceFrequency(&tFrequency);
        sgpfnTableLoaded(szTable, nRows, nRowSize,
                         static_cast<double>(tEnd.QuadPart - tStart.QuadPart) /
                             static_cast<double>(tFrequency.QuadPart));
    }
    return pbData + BIN_HEADER_SIZE;
}

void DataTablesRequireRowCount(const char* szTable, int nRows, int nRequired)
{
    if (nRows == nRequired)
    {
        return;
    }
    char szPath[PATH_SIZE];
    sDataTablesBuildPath(szPath, szTable, ".bin");
    char szMessage[PATH_SIZE + 64];
    std::snprintf(szMessage, sizeof(szMessage), "Compiled table has %d rows, %d required: %s", nRows,
                  nRequired, szPath);
    PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
}

void DataTablesRefuseRow(const char* szTable, int nRow, const char* szWhy)
{
    char szMessage[PATH_SIZE + 128];
    std::snprintf(szMessage, sizeof(szMessage), "Table '%s' row %d: %s", szTable, nRow, szWhy);
    PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
}

void DataTablesFreeTable(void* pRows)
{
    if (pRows == nullptr)
    {
        return;
    }
    void* pBlock = sgcbLoadCompiledForm ? static_cast<uint8_t*>(pRows) - BIN_HEADER_SIZE : pRows;
    PaluFreePoolMemory(nullptr, pBlock, __FILE__, __LINE__);
}

void DataTablesPreloadKeys(void* pArchive, const char* szTable, const SFIELDDESC* ptKeyColumnList,
                           int nRowSize)
{
    PALU_ASSERT(nRowSize > 0);
    char szPath[PATH_SIZE];
    sDataTablesBuildPath(szPath, szTable, ".txt");
    char szRealPath[4096];
    if (!PaluResolveReadPath(szPath, szRealPath, sizeof(szRealPath)))
    {
        return; // the load itself reports the missing file
    }
    uint32_t dwSize = 0;
    void* pbData = ARCHIVELoadFile(pArchive, szPath, &dwSize, __FILE__, __LINE__);
    if (pbData == nullptr)
    {
        return;
    }
    HPALUTEXTTABLE hTable = PaluOpenTextTable(pbData, dwSize);
    PaluFreePoolMemory(nullptr, pbData, __FILE__, __LINE__);
    if (hTable == nullptr)
    {
        return;
    }
    const int nRows = std::max(PaluGetTextTableRowCount(hTable), 0);
    // The rows themselves are thrown away: only the link table keeps the keys.
    std::vector<uint8_t> vRows(static_cast<size_t>(nRows) * static_cast<size_t>(nRowSize));
    PaluReadTextTableRecords(hTable, ptKeyColumnList, vRows.data(), nRows, nRowSize);
    PaluCloseTextTable(hTable);
}

void DataTablesSetCompileMode(int bNormalMode)
{
    sgtDataTables.bCompileTxt = bNormalMode == 0 ? 1 : 0;
}

std::vector<int> DataTablesFindCycle(int nRows, int nFirst,
                                     const std::function<void(int, std::vector<int>&)>& fnNext)
{
    enum class EVisit : uint8_t
    {
        New,
        Open,
        Done,
    };
    // The successors of the open rows sit in one list, each row's after those
    // of the row below it on the stack (the top row's run to the list's end),
    // so that the walk allocates nothing per row.
    struct SFRAME
    {
        int nRow;
        size_t nBegin; // its first successor in vNext
        size_t nNext;  // the next one to follow
    };
    std::vector<EVisit> vState(static_cast<size_t>(std::max(nRows, 0)), EVisit::New);
    std::vector<int> vNext;
    std::vector<SFRAME> vStack;
    const auto sOpen = [&](int nRow)
    {
        const size_t nBegin = vNext.size();
        fnNext(nRow, vNext);
        vStack.push_back({nRow, nBegin, nBegin});
        vState[nRow] = EVisit::Open;
    };
    for (int nStart = std::max(nFirst, 0); nStart < nRows; ++nStart)
    {
        if (vState[nStart] != EVisit::New)
        {
            continue;
        }
        sOpen(nStart);
        while (!vStack.empty())
        {
            SFRAME& tFrame = vStack.back();
            if (tFrame.nNext == vNext.size())
            {
                vState[tFrame.nRow] = EVisit::Done;
                vNext.resize(tFrame.nBegin);
                vStack.pop_back();
                continue;
            }
            const int nNext = vNext[tFrame.nNext++];
            if (nNext < 0 || nNext >= nRows)
            {
                continue;
            }
            if (vState[nNext] == EVisit::Open)
            {
                std::vector<int> vCycle;
                auto itFrom = std::find_if(vStack.begin(), vStack.end(),
                                           [nNext](const SFRAME& tOpen) { return tOpen.nRow == nNext; });
                for (; itFrom != vStack.end(); ++itFrom)
                {
                    vCycle.push_back(itFrom->nRow);
                }
                vCycle.push_back(nNext);
                return vCycle;
            }
            if (vState[nNext] == EVisit::New)
            {
                sOpen(nNext);
            }
        }
    }
    return {};
}

void DataTablesReportRangeError(int nRow, const char* szTable, const SFIELDDESC* ptFields, int nOffset,
                                int nMin, int nMax)
{
    const char* szColumn = "???";
    for (const SFIELDDESC* ptField = ptFields; ptField != nullptr && ptField->eType != FIELDTYPE_END;
         ++ptField)
    {
        if (ptField->nOffset == nOffset)
        {
            szColumn = ptField->szName;
            break;
        }
    }
    PaluWriteLog("Range error in entry %d in table '%s' field '%s'.  Value must be between %d and %d.", nRow,
                 szTable, szColumn, nMin, nMax);
}

uint16_t sDataTablesStringKeyToId(const char* szKey)
{
    uint32_t dwId = 0;
    const uint32_t dwAnswer = KaLangGetStringId(szKey, &dwId);
    if ((dwAnswer & 0xFFFF) != 0)
    {
        return static_cast<uint16_t>(dwAnswer);
    }
    if (szKey != nullptr && szKey[0] != '\0')
    {
        PaluWriteLog("Couldn't find string hash: %s", szKey);
    }
    return STRING_ID_MISSING;
}
