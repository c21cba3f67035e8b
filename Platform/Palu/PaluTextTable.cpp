// Text tables: tab-separated text whose first line names the columns, turned
// into fixed-size row records by a column descriptor list. The rules of the
// text form are written down in data/README.md ("Text tables").
#include "Platform/Palu/Palu.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct PALUTEXTTABLE
{
    // A copy of the input with one NUL added; every kept cell is cut in place
    // and ends with a NUL.
    std::vector<char> vText;
    // Offset in vText of every kept cell, line after line (line 0 the header).
    std::vector<uint32_t> vCells;
    // Index in vCells of each line's first cell; one more entry ends the last line.
    std::vector<uint32_t> vLineStart;
    // Header name to the first column of that name.
    std::unordered_map<std::string_view, int> tColumns;
    int nColumns = 0;
    // The name the messages about its cells give.
    std::string sName = "?";
};

namespace
{

// The largest input accepted: cell offsets are 32-bit and counts are int.
constexpr size_t sgcnMaxTextBytes = 0x7FFFFFFF;
constexpr uint32_t sgdwBlankCode = 0x20202020;
const char sgszEmptyCell[] = "";
// The row being converted on this thread (-1 outside a conversion).
thread_local int sgnConvertingRow = -1;

bool sPaluIsBlank(char cChar)
{
    return cChar == ' ' || cChar == '\t' || cChar == '\r' || cChar == '\n' || cChar == '\v' || cChar == '\f';
}

int sPaluDigitValue(char cChar)
{
    if (cChar >= '0' && cChar <= '9')
    {
        return cChar - '0';
    }
    if (cChar >= 'a' && cChar <= 'f')
    {
        return cChar - 'a' + 10;
    }
    if (cChar >= 'A' && cChar <= 'F')
    {
        return cChar - 'A' + 10;
    }
    return 99;
}

// An integer cell: optional blanks, an optional sign, decimal digits or "0x"
// and hex digits, optional blanks, nothing else, from -2^31 to 2^32-1. False
// for anything else, which reads 0.
bool sPaluParseInteger(const char* szText, int64_t* pnValue)
{
    *pnValue = 0;
    const char* pChar = szText;
    while (sPaluIsBlank(*pChar))
    {
        ++pChar;
    }
    bool bNegative = false;
    if (*pChar == '+' || *pChar == '-')
    {
        bNegative = *pChar == '-';
        ++pChar;
    }
    int nBase = 10;
    if (pChar[0] == '0' && (pChar[1] == 'x' || pChar[1] == 'X') && sPaluDigitValue(pChar[2]) < 16)
    {
        nBase = 16;
        pChar += 2;
    }
    int64_t nMagnitude = 0;
    int nDigits = 0;
    for (int nDigit = sPaluDigitValue(*pChar); nDigit < nBase; nDigit = sPaluDigitValue(*++pChar))
    {
        nMagnitude = nMagnitude * nBase + nDigit;
        if (nMagnitude > 0xFFFFFFFFll)
        {
            return false;
        }
        ++nDigits;
    }
    while (sPaluIsBlank(*pChar))
    {
        ++pChar;
    }
    if (nDigits == 0 || *pChar != '\0' || (bNegative && nMagnitude > 0x80000000ll))
    {
        return false;
    }
    *pnValue = bNegative ? -nMagnitude : nMagnitude;
    return true;
}

// True for a cell that holds nothing but blanks.
bool sPaluIsBlankCell(const char* szText)
{
    while (sPaluIsBlank(*szText))
    {
        ++szText;
    }
    return *szText == '\0';
}

// An integer cell of a field of nBits bits (8, 16 or 32): its value, kept as
// the field's low bits. A cell that is not an integer, or whose value the
// field cannot hold signed or unsigned, keeps that value and is logged with
// the table, row and column, so that a typo in a table is found at once.
uint32_t sPaluCellInteger(const PALUTEXTTABLE& tTable, const SFIELDDESC& tField, const char* szText, int nRow,
                          int nBits)
{
    int64_t nValue = 0;
    const bool bInteger = sPaluParseInteger(szText, &nValue);
    const int64_t nLowest = -(int64_t{1} << (nBits - 1));
    const int64_t nHighest = (int64_t{1} << nBits) - 1;
    if (bInteger ? nValue < nLowest || nValue > nHighest : !sPaluIsBlankCell(szText))
    {
        PaluWriteLog("Table '%s' row %d (line %d) column '%s': '%.100s' is not a %d-bit integer",
                     tTable.sName.c_str(), nRow, nRow + 2, tField.szName != nullptr ? tField.szName : "?",
                     szText, nBits);
    }
    return static_cast<uint32_t>(nValue);
}

// Stores the low bytes of a value at an offset of the row (rows need not be aligned).
void sPaluStore32(uint8_t* pRow, int32_t nOffset, uint32_t dwValue)
{
    std::memcpy(pRow + nOffset, &dwValue, sizeof(dwValue));
}

void sPaluStore16(uint8_t* pRow, int32_t nOffset, uint32_t dwValue)
{
    const uint16_t wValue = static_cast<uint16_t>(dwValue);
    std::memcpy(pRow + nOffset, &wValue, sizeof(wValue));
}

void sPaluStore8(uint8_t* pRow, int32_t nOffset, uint32_t dwValue)
{
    pRow[nOffset] = static_cast<uint8_t>(dwValue);
}

// The bytes a kind writes at nOffset; 0 for kind 23, which writes nothing
// there itself; -1 for a kind that does not exist. Kind 26 is checked apart.
int64_t sPaluFieldWidth(int32_t eType, int32_t nParam)
{
    switch (eType)
    {
    case FIELDTYPE_STRING:
        return static_cast<int64_t>(nParam) + 1;
    case FIELDTYPE_INT32:
    case FIELDTYPE_BITS32:
    case FIELDTYPE_CODE:
    case FIELDTYPE_CODE_KEY:
    case FIELDTYPE_CODE_LOOKUP32:
    case FIELDTYPE_NAME_KEY32:
    case FIELDTYPE_NAME_LOOKUP32:
    case FIELDTYPE_CALLBACK:
        return 4;
    case FIELDTYPE_INT16:
    case FIELDTYPE_CODE_LOOKUP16:
    case FIELDTYPE_NAME_KEY16:
    case FIELDTYPE_NAME_LOOKUP16:
    case FIELDTYPE_STRING_KEY:
        return 2;
    case FIELDTYPE_INT8:
    case FIELDTYPE_INT8_ALT:
    case FIELDTYPE_CODE_LOOKUP8:
    case FIELDTYPE_NAME_LOOKUP8:
        return 1;
    case FIELDTYPE_CUSTOM:
        return 0;
    default:
        return -1;
    }
}

// A descriptor must name a known kind and keep what it writes inside the row.
void sPaluCheckField(const SFIELDDESC& tField, int nRowSize)
{
    const int64_t nRowEnd = nRowSize;
    if (tField.eType == FIELDTYPE_FLAG)
    {
        PALU_ASSERT(tField.nParam >= 0);
        const int64_t nWordOffset = static_cast<int64_t>(tField.nOffset) + (tField.nParam / 32) * 4;
        PALU_ASSERT(tField.nOffset >= 0 && nWordOffset + 4 <= nRowEnd);
        return;
    }
    const int64_t nWidth = sPaluFieldWidth(tField.eType, tField.nParam);
    const bool bKnownKind = nWidth >= 0;
    PALU_ASSERT(bKnownKind);
    if (tField.eType == FIELDTYPE_STRING)
    {
        PALU_ASSERT(tField.nParam >= 0);
    }
    if (tField.eType == FIELDTYPE_STRING_KEY || tField.eType == FIELDTYPE_CUSTOM ||
        tField.eType == FIELDTYPE_CALLBACK)
    {
        PALU_ASSERT(tField.pLink != nullptr);
    }
    if (nWidth > 0)
    {
        PALU_ASSERT(tField.nOffset >= 0 && tField.nOffset + nWidth <= nRowEnd);
    }
}

// The link table whose handle the descriptor points to; null when either is missing.
HPALULINK sPaluLinkOf(const SFIELDDESC& tField)
{
    return tField.pLink != nullptr ? *static_cast<HPALULINK*>(tField.pLink) : nullptr;
}

// Find-or-add of a name key: the index of the name's first appearance.
int sPaluNameKey(HPALULINK hLink, const char* szText)
{
    if (hLink == nullptr)
    {
        return -1;
    }
    const int nIndex = PaluFindLinkName(hLink, szText, 0);
    return nIndex >= 0 ? nIndex : PaluAddLinkName(hLink, szText);
}

void sPaluReportUnmatched(const PALUTEXTTABLE& tTable, const SFIELDDESC& tField, const char* szText, int nRow)
{
    PaluReportUnmatchedCell(tTable.sName.c_str(), nRow, tField.szName, szText);
}

// A lookup answers -1 for an empty cell, a missing table or a missing key; a
// missing key is logged.
int sPaluCodeLookup(const PALUTEXTTABLE& tTable, const SFIELDDESC& tField, const char* szText, int nRow)
{
    const HPALULINK hLink = sPaluLinkOf(tField);
    if (szText[0] == '\0' || hLink == nullptr)
    {
        return -1;
    }
    const int nIndex = PaluFindLinkCode(hLink, PaluMakeCode(szText), 0);
    if (nIndex < 0)
    {
        sPaluReportUnmatched(tTable, tField, szText, nRow);
        return -1;
    }
    return nIndex;
}

int sPaluNameLookup(const PALUTEXTTABLE& tTable, const SFIELDDESC& tField, const char* szText, int nRow)
{
    const HPALULINK hLink = sPaluLinkOf(tField);
    if (szText[0] == '\0' || hLink == nullptr)
    {
        return -1;
    }
    const int nIndex = PaluFindLinkName(hLink, szText, 0);
    if (nIndex < 0)
    {
        sPaluReportUnmatched(tTable, tField, szText, nRow);
        return -1;
    }
    return nIndex;
}

// Converts one cell by its descriptor into the row.
void sPaluConvertCell(const PALUTEXTTABLE& tTable, const SFIELDDESC& tField, const char* szText,
                      uint8_t* pRow, int nRow)
{
    const int32_t nOffset = tField.nOffset;
    switch (tField.eType)
    {
    case FIELDTYPE_STRING:
    {
        const size_t nLength = strnlen(szText, static_cast<size_t>(tField.nParam));
        std::memcpy(pRow + nOffset, szText, nLength);
        pRow[static_cast<size_t>(nOffset) + nLength] = 0;
        break;
    }
    case FIELDTYPE_INT32:
    case FIELDTYPE_BITS32:
        sPaluStore32(pRow, nOffset, sPaluCellInteger(tTable, tField, szText, nRow, 32));
        break;
    case FIELDTYPE_INT16:
        sPaluStore16(pRow, nOffset, sPaluCellInteger(tTable, tField, szText, nRow, 16));
        break;
    case FIELDTYPE_INT8:
    case FIELDTYPE_INT8_ALT:
        sPaluStore8(pRow, nOffset, sPaluCellInteger(tTable, tField, szText, nRow, 8));
        break;
    case FIELDTYPE_CODE:
        sPaluStore32(pRow, nOffset, PaluMakeCode(szText));
        break;
    case FIELDTYPE_CODE_KEY:
    {
        const uint32_t dwCode = PaluMakeCode(szText);
        sPaluStore32(pRow, nOffset, dwCode);
        const HPALULINK hLink = sPaluLinkOf(tField);
        if (hLink != nullptr)
        {
            PaluAddLinkCode(hLink, dwCode);
        }
        break;
    }
    case FIELDTYPE_CODE_LOOKUP32:
        sPaluStore32(pRow, nOffset, static_cast<uint32_t>(sPaluCodeLookup(tTable, tField, szText, nRow)));
        break;
    case FIELDTYPE_CODE_LOOKUP16:
        sPaluStore16(pRow, nOffset, static_cast<uint32_t>(sPaluCodeLookup(tTable, tField, szText, nRow)));
        break;
    case FIELDTYPE_CODE_LOOKUP8:
        sPaluStore8(pRow, nOffset, static_cast<uint32_t>(sPaluCodeLookup(tTable, tField, szText, nRow)));
        break;
    case FIELDTYPE_NAME_KEY16:
        sPaluStore16(pRow, nOffset, static_cast<uint32_t>(sPaluNameKey(sPaluLinkOf(tField), szText)));
        break;
    case FIELDTYPE_NAME_KEY32:
        sPaluStore32(pRow, nOffset, static_cast<uint32_t>(sPaluNameKey(sPaluLinkOf(tField), szText)));
        break;
    case FIELDTYPE_NAME_LOOKUP32:
        sPaluStore32(pRow, nOffset, static_cast<uint32_t>(sPaluNameLookup(tTable, tField, szText, nRow)));
        break;
    case FIELDTYPE_NAME_LOOKUP16:
        sPaluStore16(pRow, nOffset, static_cast<uint32_t>(sPaluNameLookup(tTable, tField, szText, nRow)));
        break;
    case FIELDTYPE_NAME_LOOKUP8:
        sPaluStore8(pRow, nOffset, static_cast<uint32_t>(sPaluNameLookup(tTable, tField, szText, nRow)));
        break;
    case FIELDTYPE_STRING_KEY:
    {
        const auto pfnKey = reinterpret_cast<PFNFIELDSTRINGKEY>(tField.pLink);
        sPaluStore16(pRow, nOffset, pfnKey(szText));
        break;
    }
    case FIELDTYPE_CUSTOM:
    {
        const auto pfnCustom = reinterpret_cast<PFNFIELDCUSTOM>(tField.pLink);
        pfnCustom(szText, pRow, nOffset, nRow);
        break;
    }
    case FIELDTYPE_CALLBACK:
    {
        const auto pfnCallback = reinterpret_cast<PFNFIELDCALLBACK>(tField.pLink);
        pfnCallback(szText, pRow, nOffset);
        break;
    }
    case FIELDTYPE_FLAG:
        if (sPaluCellInteger(tTable, tField, szText, nRow, 32) != 0)
        {
            const int32_t nWordOffset = nOffset + (tField.nParam / 32) * 4;
            uint32_t dwWord = 0;
            std::memcpy(&dwWord, pRow + nWordOffset, sizeof(dwWord));
            dwWord |= 1u << (tField.nParam % 32);
            sPaluStore32(pRow, nWordOffset, dwWord);
        }
        break;
    default:
        break;
    }
}

// Splits the copied text into lines and cells. Answers false when there is
// no header (no text, or an empty first line).
bool sPaluSplitText(PALUTEXTTABLE& tTable)
{
    char* const pText = tTable.vText.data();
    const size_t nBytes = tTable.vText.size() - 1;
    size_t nPos = 0;
    size_t nLastFilledLine = 0;
    while (nPos < nBytes)
    {
        const char* pLineFeed = static_cast<const char*>(std::memchr(pText + nPos, '\n', nBytes - nPos));
        const size_t nNext = pLineFeed != nullptr ? static_cast<size_t>(pLineFeed - pText) + 1 : nBytes;
        size_t nLineEnd = pLineFeed != nullptr ? nNext - 1 : nBytes;
        if (nLineEnd > nPos && pText[nLineEnd - 1] == '\r')
        {
            --nLineEnd;
        }
        const bool bHeader = tTable.vLineStart.empty();
        if (bHeader && nLineEnd == nPos)
        {
            return false;
        }
        tTable.vLineStart.push_back(static_cast<uint32_t>(tTable.vCells.size()));
        if (nLineEnd > nPos)
        {
            nLastFilledLine = tTable.vLineStart.size() - 1;
            // The header keeps all its cells; a row no more than the header has.
            const size_t nMaxCells = bHeader ? SIZE_MAX : static_cast<size_t>(tTable.nColumns);
            size_t nCellStart = nPos;
            size_t nCells = 0;
            while (nCells < nMaxCells)
            {
                const char* pTab =
                    static_cast<const char*>(std::memchr(pText + nCellStart, '\t', nLineEnd - nCellStart));
                const size_t nCellEnd = pTab != nullptr ? static_cast<size_t>(pTab - pText) : nLineEnd;
                size_t nTextStart = nCellStart;
                size_t nTextEnd = nCellEnd;
                if (nTextEnd - nTextStart >= 2 && pText[nTextStart] == '"' && pText[nTextEnd - 1] == '"')
                {
                    ++nTextStart;
                    --nTextEnd;
                }
                pText[nTextEnd] = '\0';
                tTable.vCells.push_back(static_cast<uint32_t>(nTextStart));
                ++nCells;
                if (pTab == nullptr)
                {
                    break;
                }
                nCellStart = nCellEnd + 1;
            }
            if (bHeader)
            {
                tTable.nColumns = static_cast<int>(nCells);
            }
        }
        nPos = nNext;
    }
    if (tTable.vLineStart.empty())
    {
        return false;
    }
    // Trailing empty lines are no rows; their cells were never kept.
    tTable.vLineStart.resize(nLastFilledLine + 1);
    tTable.vLineStart.push_back(static_cast<uint32_t>(tTable.vCells.size()));
    return true;
}

// The text of a cell; columns a line lacks are empty.
const char* sPaluCell(const PALUTEXTTABLE& tTable, size_t nLine, int nColumn)
{
    if (nColumn < 0)
    {
        return sgszEmptyCell;
    }
    const uint32_t nFirst = tTable.vLineStart[nLine];
    const uint32_t nCount = tTable.vLineStart[nLine + 1] - nFirst;
    if (static_cast<uint32_t>(nColumn) >= nCount)
    {
        return sgszEmptyCell;
    }
    return tTable.vText.data() + tTable.vCells[nFirst + static_cast<uint32_t>(nColumn)];
}

} // namespace

HPALUTEXTTABLE PaluOpenTextTable(const void* pData, size_t nBytes)
{
    if (pData == nullptr || nBytes == 0 || nBytes > sgcnMaxTextBytes)
    {
        return nullptr;
    }
    HPALUTEXTTABLE hTable = new (std::nothrow) PALUTEXTTABLE{};
    if (hTable == nullptr)
    {
        return nullptr;
    }
    try
    {
        hTable->vText.resize(nBytes + 1);
        std::memcpy(hTable->vText.data(), pData, nBytes);
        hTable->vText[nBytes] = '\0';
        if (!sPaluSplitText(*hTable))
        {
            delete hTable;
            return nullptr;
        }
        for (int nColumn = 0; nColumn < hTable->nColumns; ++nColumn)
        {
            hTable->tColumns.emplace(std::string_view(sPaluCell(*hTable, 0, nColumn)), nColumn);
        }
    }
    catch (const std::bad_alloc&)
    {
        delete hTable;
        return nullptr;
    }
    return hTable;
}

int PaluGetTextTableRowCount(HPALUTEXTTABLE hTable)
{
    if (hTable == nullptr)
    {
        return 0;
    }
    // vLineStart holds the header, the rows and one closing entry.
    return static_cast<int>(hTable->vLineStart.size()) - 2;
}

// A name or code that matches no row of the table its column names is logged
// so that a typo or a renamed row is found at load, not in a game.
void PaluReportCell(const char* szTable, int nRow, const char* szColumn, const char* szText,
                    const char* szWhy, const char* szLead)
{
    PaluWriteLog("%sTable '%s' row %d (line %d) column '%s': '%.100s' %s", szLead != nullptr ? szLead : "",
                 szTable != nullptr ? szTable : "?", nRow, nRow + 2, szColumn != nullptr ? szColumn : "?",
                 szText != nullptr ? szText : "", szWhy != nullptr ? szWhy : "");
}

void PaluReportUnmatchedCell(const char* szTable, int nRow, const char* szColumn, const char* szText,
                             const char* szLead)
{
    PaluReportCell(szTable, nRow, szColumn, szText, "matches no row", szLead);
}

void PaluReadTextTableRecords(HPALUTEXTTABLE hTable, const SFIELDDESC* ptFields, void* pRows, int nRows,
                              int nRowSize)
{
    if (hTable == nullptr || ptFields == nullptr)
    {
        return;
    }
    PALU_ASSERT(nRows >= 0 && nRowSize >= 0);
    PALU_ASSERT(pRows != nullptr || nRows == 0);

    struct SCOLUMNPLAN
    {
        const SFIELDDESC* ptField;
        int nColumn; // -1 when the header lacks the column
    };
    std::vector<SCOLUMNPLAN> vPlan;
    for (const SFIELDDESC* ptField = ptFields; ptField->eType != FIELDTYPE_END; ++ptField)
    {
        sPaluCheckField(*ptField, nRowSize);
        int nColumn = -1;
        if (ptField->szName != nullptr)
        {
            const auto tFound = hTable->tColumns.find(std::string_view(ptField->szName));
            if (tFound != hTable->tColumns.end())
            {
                nColumn = tFound->second;
            }
        }
        vPlan.push_back({ptField, nColumn});
    }

    // Rows are converted in order, each row's columns in the order of the list.
    const int nConvert = std::min(nRows, PaluGetTextTableRowCount(hTable));
    // A callback may itself convert a table: the outer row comes back afterwards.
    const int nOuterRow = sgnConvertingRow;
    for (int nRow = 0; nRow < nConvert; ++nRow)
    {
        uint8_t* const pRow =
            static_cast<uint8_t*>(pRows) + static_cast<size_t>(nRow) * static_cast<size_t>(nRowSize);
        for (const SCOLUMNPLAN& tPlan : vPlan)
        {
            sgnConvertingRow = nRow;
            const char* szText = sPaluCell(*hTable, static_cast<size_t>(nRow) + 1, tPlan.nColumn);
            sPaluConvertCell(*hTable, *tPlan.ptField, szText, pRow, nRow);
        }
    }
    sgnConvertingRow = nOuterRow;
}

void PaluSetTextTableName(HPALUTEXTTABLE hTable, const char* szName)
{
    if (hTable != nullptr && szName != nullptr)
    {
        hTable->sName = szName;
    }
}

int PaluGetTextTableRow()
{
    return sgnConvertingRow;
}

void PaluCloseTextTable(HPALUTEXTTABLE hTable)
{
    delete hTable;
}

uint32_t PaluMakeCode(const char* szText)
{
    uint32_t dwCode = sgdwBlankCode;
    if (szText == nullptr)
    {
        return dwCode;
    }
    for (int nChar = 0; nChar < 4 && szText[nChar] != '\0'; ++nChar)
    {
        const uint32_t nShift = 8u * static_cast<uint32_t>(nChar);
        dwCode = (dwCode & ~(0xFFu << nShift)) |
                 (static_cast<uint32_t>(static_cast<unsigned char>(szText[nChar])) << nShift);
    }
    return dwCode;
}
