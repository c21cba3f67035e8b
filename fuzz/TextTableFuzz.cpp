// Text tables: any bytes, converted through a descriptor list of every kind.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/Palu/Palu.h"

namespace
{

struct SFUZZROW
{
    // One byte longer than the 11 that field "a" passes, which leaves room for a terminator.
    char szText[12];
    int32_t nInt;
    int16_t nShort;
    int8_t nByte;
    int8_t nLookup8;
    uint32_t dwCode;
    uint32_t dwCodeKey;
    int32_t nLookup;
    int16_t nLookup16;
    uint16_t wNameKey;
    uint32_t dwNameKey;
    int32_t nNameLookup;
    int16_t nNameLookup16;
    int8_t nNameLookup8;
    uint8_t bPad;
    uint16_t wString;
    uint16_t wPad;
    int32_t nCallback;
    // Three words hold 96 bits, enough for the 70 that field "r" passes; field "s" writes to the
    // same place.
    uint32_t adwFlags[3];
};

// The descriptors hold the addresses of these handles, not their values, so the constant field
// list can name link tables that are made anew for each input.
HPALULINK sghCodes = nullptr;
HPALULINK sghNames = nullptr;

// The key is the text length cut to 16 bits: "abc" gives 3, and a text of 65536 characters gives
// 0.
uint16_t sStringKey(const char* szText)
{
    return static_cast<uint16_t>(std::strlen(szText));
}

// Writes to the address it is given, without an offset, so its bytes share the start of the row
// with szText. The row number is added to the length: "abc" in row 2 gives 5.
void sCustom(const char* szText, void* pRow, int32_t, int32_t nRow)
{
    const int32_t nValue = static_cast<int32_t>(std::strlen(szText)) + nRow;
    std::memcpy(pRow, &nValue, sizeof(nValue));
}

// Unlike sCustom, this one gets the offset as an argument and must add it to the row pointer
// itself.
void sCallback(const char* szText, void* pRow, int32_t nOffset)
{
    const int32_t nValue = static_cast<int32_t>(std::strlen(szText));
    std::memcpy(static_cast<uint8_t*>(pRow) + nOffset, &nValue, sizeof(nValue));
}

// Fields "f" to "i" share one link table and "j" to "n" another, so keys and lookups of different
// columns meet. The reader is passed no field count, so the FIELDTYPE_END entry must stay last.
const SFIELDDESC sgcFields[] = {
    {"a", FIELDTYPE_STRING, 11, offsetof(SFUZZROW, szText), nullptr},
    {"b", FIELDTYPE_INT32, 0, offsetof(SFUZZROW, nInt), nullptr},
    {"c", FIELDTYPE_INT16, 0, offsetof(SFUZZROW, nShort), nullptr},
    {"d", FIELDTYPE_INT8, 0, offsetof(SFUZZROW, nByte), nullptr},
    {"e", FIELDTYPE_CODE, 0, offsetof(SFUZZROW, dwCode), nullptr},
    {"f", FIELDTYPE_CODE_KEY, 0, offsetof(SFUZZROW, dwCodeKey), &sghCodes},
    {"g", FIELDTYPE_CODE_LOOKUP32, 0, offsetof(SFUZZROW, nLookup), &sghCodes},
    {"h", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SFUZZROW, nLookup8), &sghCodes},
    {"i", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SFUZZROW, nLookup16), &sghCodes},
    {"j", FIELDTYPE_NAME_KEY16, 0, offsetof(SFUZZROW, wNameKey), &sghNames},
    {"k", FIELDTYPE_NAME_KEY32, 0, offsetof(SFUZZROW, dwNameKey), &sghNames},
    {"l", FIELDTYPE_NAME_LOOKUP32, 0, offsetof(SFUZZROW, nNameLookup), &sghNames},
    {"m", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SFUZZROW, nNameLookup16), &sghNames},
    {"n", FIELDTYPE_NAME_LOOKUP8, 0, offsetof(SFUZZROW, nNameLookup8), &sghNames},
    {"o", FIELDTYPE_STRING_KEY, 0, offsetof(SFUZZROW, wString), PaluFieldCallback(&sStringKey)},
    {"p", FIELDTYPE_CUSTOM, 0, 0, PaluFieldCallback(&sCustom)},
    {"q", FIELDTYPE_CALLBACK, 0, offsetof(SFUZZROW, nCallback), PaluFieldCallback(&sCallback)},
    {"r", FIELDTYPE_FLAG, 70, offsetof(SFUZZROW, adwFlags), nullptr},
    {"s", FIELDTYPE_BITS32, 0, offsetof(SFUZZROW, adwFlags), nullptr},
    {"end", FIELDTYPE_END, 0, 0, nullptr},
};

// Keeps a run's memory bounded: very large row counts are not converted.
constexpr int MAX_FUZZ_ROWS = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    HPALUTEXTTABLE hTable = PaluOpenTextTable(pData, nSize);
    if (hTable == nullptr)
    {
        return 0;
    }
    const int nRows = PaluGetTextTableRowCount(hTable);
    // A count outside the range skips only the conversion; the table is still closed below. At 68
    // bytes a row, the limit of 4096 rows comes to 272 KiB.
    if (nRows >= 0 && nRows <= MAX_FUZZ_ROWS)
    {
        // Both link tables must exist before the read, and being new they hold no keys of an
        // earlier input.
        sghCodes = PaluCreateLinkTable(__FILE__, __LINE__);
        sghNames = PaluCreateLinkTable(__FILE__, __LINE__);
        // An empty table still gets one row, so the reader receives the address of a real row. The
        // parentheses zero the rows, so no field starts out indeterminate.
        auto* ptRows = new SFUZZROW[nRows > 0 ? nRows : 1]();
        PaluReadTextTableRecords(hTable, sgcFields, ptRows, nRows, sizeof(SFUZZROW));
        delete[] ptRows;
        PaluFreeLinkTable(sghCodes);
        PaluFreeLinkTable(sghNames);
    }
    PaluCloseTextTable(hTable);
    return 0;
}
