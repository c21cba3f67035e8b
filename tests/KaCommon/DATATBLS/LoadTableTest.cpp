// The generic table loader: translation into compiled files, loading them
// back, and the failures that end the load.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/KaLang/KaLang.h"
#include "support/PoolLeak.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace LoadTableTestLocal
{

namespace
{

// Drives the generic table loader through small tables written for each test. A test puts a text
// table or a compiled file in the fixture's folders, picks the mode, calls DataTablesLoadTable
// with a column list, and then checks the rows, the link tables, the log or the compiled bytes.
// kAllKinds describes SALLKINDS and works with the file-level link tables, which SetUp must create
// and fill before a load and TearDown frees. kOneInt serves the tests where only the file's size
// or content matters. Failures that end the process are run in a child process and judged by exit
// code and message.
constexpr const char* kExcel = "DATA/GLOBAL/EXCEL/";

// A row with one field of every column kind, at the offsets the descriptors give.
struct SALLKINDS
{
    // The descriptor's limit of 7 leaves room for the terminator, so "LongerThan7" is stored as
    // "LongerT".
    char szName[8];       // 0   kind 1, at most 7 characters
    int32_t nInt;         // 8   kind 2
    int16_t nShort;       // 12  kind 3
    int8_t nByte;         // 14  kind 4
    // Takes signed and unsigned text alike: 200 is stored as 200, and -128 as the byte 0x80.
    uint8_t bByte;        // 15  kind 6
    uint32_t dwBits;      // 16  kind 8
    uint32_t dwCode;      // 20  kind 9
    uint32_t dwCodeKey;   // 24  kind 10
    // A lookup stores the index of the key in its link table, or -1 when the cell is empty or the
    // key is unknown. The narrower lookups below follow the same rule.
    int32_t nCodeLook;    // 28  kind 11
    int8_t nCodeLook8;    // 32  kind 13
    // The padding is a named field so that the expected rows can set it to 0. The tests compare
    // whole rows with memcmp, which would trip over unnamed bytes of unknown content.
    uint8_t nPad1;        // 33
    int16_t nCodeLook16;  // 34  kind 15
    uint16_t wNameKey;    // 36  kind 17
    int16_t nNameLook16;  // 38  kind 20
    uint32_t dwNameKey;   // 40  kind 18
    int32_t nNameLook;    // 44  kind 19
    int8_t nNameLook8;    // 48  kind 21
    uint8_t nPad2;        // 49
    // All three rows expect 5382: the cell is empty in rows 0 and 2 and holds an unknown key in
    // row 1.
    uint16_t wString;     // 50  kind 22
    int32_t nCallback;    // 52  kind 25
    // The descriptor gives a bit number counted across both words. Bit 37 is 32 + 5, so it lands
    // in the second word as 1 << 5. Any non-zero cell sets the bit: 5 and 7 do the same as 1.
    uint32_t adwFlags[2]; // 56 kind 26 (bits 0 and 37)
    int32_t nCustom;      // 64  kind 23
};
// The last field starts at 64 and takes 4 bytes. A size of 68 therefore shows that the compiler
// added no padding and that the offsets in the comments hold.
static_assert(sizeof(SALLKINDS) == 68);

// The handles are globals because kAllKinds stores their addresses. The addresses stay fixed while
// SetUp puts a new link table behind each one for every test.
HPALULINK sghCodeKeys = nullptr;
HPALULINK sghNameKeys16 = nullptr;
HPALULINK sghNameKeys32 = nullptr;
HPALULINK sghCodes = nullptr; // pre-filled: "aa", "bb"
HPALULINK sghNames = nullptr; // pre-filled: "one", "two"

// Stores 1000 times the text length, so "abc" gives 3000. An empty cell gives -1, which shows that
// the loader calls the function for empty cells too and does not leave the field at zero.
void sCallbackValue(const char* szText, void* pRow, int32_t nOffset)
{
    const int32_t nValue = szText[0] == '\0' ? -1 : static_cast<int32_t>(std::strlen(szText)) * 1000;
    std::memcpy(static_cast<uint8_t*>(pRow) + nOffset, &nValue, sizeof(nValue));
}

// The loader passes the descriptor's offset, here 3, which is no position in the row, so the
// function finds nCustom itself. Row 0 with "q" gives 0 + 3 + 10 = 13, and row 1 with an empty
// cell gives 100 + 3 = 103.
void sCustom(const char* szText, void* pRow, int32_t nOffset, int32_t nRow)
{
    const int32_t nValue = nRow * 100 + nOffset + (szText[0] != '\0' ? 10 : 0);
    std::memcpy(static_cast<uint8_t*>(pRow) + offsetof(SALLKINDS, nCustom), &nValue, sizeof(nValue));
}

// The third value is the longest text for a string and the bit number for a flag. The last is the
// address of a link handle for keys and lookups, or a wrapped function for the callback kinds. The
// END entry closes the list and must stay last.
const SFIELDDESC kAllKinds[] = {
    {"name", FIELDTYPE_STRING, 7, offsetof(SALLKINDS, szName), nullptr},
    {"int", FIELDTYPE_INT32, 0, offsetof(SALLKINDS, nInt), nullptr},
    {"short", FIELDTYPE_INT16, 0, offsetof(SALLKINDS, nShort), nullptr},
    {"byte", FIELDTYPE_INT8, 0, offsetof(SALLKINDS, nByte), nullptr},
    {"byte alt", FIELDTYPE_INT8_ALT, 0, offsetof(SALLKINDS, bByte), nullptr},
    {"bits", FIELDTYPE_BITS32, 0, offsetof(SALLKINDS, dwBits), nullptr},
    {"code", FIELDTYPE_CODE, 0, offsetof(SALLKINDS, dwCode), nullptr},
    {"code key", FIELDTYPE_CODE_KEY, 0, offsetof(SALLKINDS, dwCodeKey), &sghCodeKeys},
    {"look", FIELDTYPE_CODE_LOOKUP32, 0, offsetof(SALLKINDS, nCodeLook), &sghCodes},
    {"look8", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SALLKINDS, nCodeLook8), &sghCodes},
    {"look16", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SALLKINDS, nCodeLook16), &sghCodes},
    {"name key", FIELDTYPE_NAME_KEY16, 0, offsetof(SALLKINDS, wNameKey), &sghNameKeys16},
    {"nlook16", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SALLKINDS, nNameLook16), &sghNames},
    {"name key32", FIELDTYPE_NAME_KEY32, 0, offsetof(SALLKINDS, dwNameKey), &sghNameKeys32},
    {"nlook", FIELDTYPE_NAME_LOOKUP32, 0, offsetof(SALLKINDS, nNameLook), &sghNames},
    {"nlook8", FIELDTYPE_NAME_LOOKUP8, 0, offsetof(SALLKINDS, nNameLook8), &sghNames},
    {"string", FIELDTYPE_STRING_KEY, 0, offsetof(SALLKINDS, wString),
     PaluFieldCallback(&sDataTablesStringKeyToId)},
    {"calc", FIELDTYPE_CALLBACK, 0, offsetof(SALLKINDS, nCallback), PaluFieldCallback(&sCallbackValue)},
    {"flag low", FIELDTYPE_FLAG, 0, offsetof(SALLKINDS, adwFlags), nullptr},
    {"flag high", FIELDTYPE_FLAG, 37, offsetof(SALLKINDS, adwFlags), nullptr},
    {"custom", FIELDTYPE_CUSTOM, 3, 3, PaluFieldCallback(&sCustom)},
    {"end", FIELDTYPE_END, 0, 0, nullptr},
};

// One 32-bit column at offset 0.
const SFIELDDESC kOneInt[] = {
    {"int", FIELDTYPE_INT32, 0, 0, nullptr},
    {"end", FIELDTYPE_END, 0, 0, nullptr},
};

// Adjacent literals are joined, so "name " at the end of one and "key32" at the start of the next
// form the single column "name key32". The cells of each row follow the order of the header, and
// two tabs in a row mean an empty cell.
const char* const kAllKindsText =
    "name\tint\tshort\tbyte\tbyte alt\tbits\tcode\tcode key\tlook\tlook8\tlook16\tname key\tnlook16\tname "
    "key32\t"
    "nlook\tnlook8\tstring\tcalc\tflag low\tflag high\tcustom\n"
    "Alpha\t-5\t300\t-2\t200\t0x80000001\tab\tk1\tbb\taa\t\tfirst\ttwo\tx\tone\ttwo\t\tabc\t1\t0\tq\n"
    "LongerThan7\t2147483647\t-1\t127\t-128\t0\t\t\tzz\t\taa\tsecond\t\tx\tnone\t\tunknown key\t\t0\t5\t\n"
    "Gamma\t0\t0\t0\t0\t0\tabcd\tk3\taa\tbb\tbb\tfirst\tone\ty\t\tone\t\t\t7\t1\t\n";

// The rows the text above must give, field by field.
SALLKINDS sExpectedRow(int nRow)
{
    SALLKINDS tRow{};
    switch (nRow)
    {
    case 0:
        // Codes are packed with the first character in the lowest byte and filled up with spaces:
        // "ab" is 0x61, 0x62, 0x20, 0x20, read as 0x20206261.
        tRow = {.szName = {},
                .nInt = -5,
                .nShort = 300,
                .nByte = -2,
                .bByte = 200,
                .dwBits = 0x80000001u,
                .dwCode = 0x20206261u,
                .dwCodeKey = 0x2020316Bu,
                .nCodeLook = 1,
                .nCodeLook8 = 0,
                .nPad1 = 0,
                .nCodeLook16 = -1,
                .wNameKey = 0,
                .nNameLook16 = 1,
                .dwNameKey = 0,
                .nNameLook = 0,
                .nNameLook8 = 1,
                .nPad2 = 0,
                .wString = 5382,
                .nCallback = 3000,
                .adwFlags = {1u, 0u},
                .nCustom = 13};
        // Copied after the assignment has zeroed the array, so the bytes behind the terminator are
        // 0, as the memcmp of the whole row needs.
        std::strcpy(tRow.szName, "Alpha");
        break;
    case 1:
        // Mostly empty or unknown cells: an empty code becomes four spaces, 0x20202020, not 0,
        // while empty lookups and "zz" become -1.
        tRow = {.szName = {},
                .nInt = 2147483647,
                .nShort = -1,
                .nByte = 127,
                .bByte = 0x80,
                .dwBits = 0,
                .dwCode = 0x20202020u,
                .dwCodeKey = 0x20202020u,
                .nCodeLook = -1,
                .nCodeLook8 = -1,
                .nPad1 = 0,
                .nCodeLook16 = 0,
                .wNameKey = 1,
                .nNameLook16 = -1,
                .dwNameKey = 0,
                .nNameLook = -1,
                .nNameLook8 = -1,
                .nPad2 = 0,
                .wString = 5382,
                .nCallback = -1,
                .adwFlags = {0u, 1u << 5},
                .nCustom = 103};
        std::strcpy(tRow.szName, "LongerT");
        break;
    default:
        // "abcd" fills all four bytes and needs no spaces. "first" was already added by row 0 and
        // gets index 0 again, while "y" is the second distinct 32-bit name and gets 1.
        tRow = {.szName = {},
                .nInt = 0,
                .nShort = 0,
                .nByte = 0,
                .bByte = 0,
                .dwBits = 0,
                .dwCode = 0x64636261u,
                .dwCodeKey = 0x2020336Bu,
                .nCodeLook = 0,
                .nCodeLook8 = 1,
                .nPad1 = 0,
                .nCodeLook16 = 1,
                .wNameKey = 0,
                .nNameLook16 = 0,
                .dwNameKey = 1,
                .nNameLook = -1,
                .nNameLook8 = 0,
                .nPad2 = 0,
                .wString = 5382,
                .nCallback = -1,
                .adwFlags = {1u, 1u << 5},
                .nCustom = 203};
        std::strcpy(tRow.szName, "Gamma");
        break;
    }
    return tRow;
}

// Creates fresh link tables for every test, so that keys added by one load cannot shift the
// indices that another test expects.
class LoadTableTest : public katest::TableFolderTest
{
protected:
    void SetUp() override
    {
        TableFolderTest::SetUp();
        sghCodeKeys = PaluCreateLinkTable(__FILE__, __LINE__);
        sghNameKeys16 = PaluCreateLinkTable(__FILE__, __LINE__);
        sghNameKeys32 = PaluCreateLinkTable(__FILE__, __LINE__);
        sghCodes = PaluCreateLinkTable(__FILE__, __LINE__);
        sghNames = PaluCreateLinkTable(__FILE__, __LINE__);
        // The order of these calls fixes the indices that sExpectedRow relies on: "aa" is 0 and
        // "bb" is 1, and likewise "one" is 0 and "two" is 1.
        PaluAddLinkCode(sghCodes, PaluMakeCode("aa"));
        PaluAddLinkCode(sghCodes, PaluMakeCode("bb"));
        PaluAddLinkName(sghNames, "one");
        PaluAddLinkName(sghNames, "two");
    }

    void TearDown() override
    {
        // Loops over the addresses of the handles, so that each global is cleared as well as its
        // table freed.
        for (HPALULINK* phLink : {&sghCodeKeys, &sghNameKeys16, &sghNameKeys32, &sghCodes, &sghNames})
        {
            PaluFreeLinkTable(*phLink);
            *phLink = nullptr;
        }
        // The mode is global and outlives the test. Tests that set none, such as the one for a
        // missing compiled file, count on normal mode.
        DataTablesSetCompileMode(1);
    }
};

TEST_F(LoadTableTest, EveryColumnKindStoresItsBytesInTheCompiledFile)
{
    WriteTable("allkinds", kAllKindsText);
    DataTablesSetCompileMode(0);
    int nRows = 0;
    auto* ptRows = static_cast<SALLKINDS*>(
        DataTablesLoadTable(nullptr, "allkinds", kAllKinds, &nRows, sizeof(SALLKINDS)));
    ASSERT_EQ(nRows, 3);

    const std::string sBin = m_tOut.Read(std::string(kExcel) + "allkinds.bin");
    // The file is a 4-byte row count followed by the plain rows: 4 + 3 * 68 = 208 bytes.
    ASSERT_EQ(sBin.size(), 4 + 3 * sizeof(SALLKINDS));
    int32_t nCount = 0;
    std::memcpy(&nCount, sBin.data(), 4);
    EXPECT_EQ(nCount, 3);
    for (int nRow = 0; nRow < 3; ++nRow)
    {
        SCOPED_TRACE(nRow);
        const SALLKINDS tExpected = sExpectedRow(nRow);
        EXPECT_EQ(std::memcmp(sBin.data() + 4 + nRow * sizeof(SALLKINDS), &tExpected, sizeof(SALLKINDS)), 0);
        EXPECT_EQ(std::memcmp(&ptRows[nRow], &tExpected, sizeof(SALLKINDS)), 0);
        EXPECT_STREQ(ptRows[nRow].szName, tExpected.szName);
        EXPECT_EQ(ptRows[nRow].nCodeLook8, tExpected.nCodeLook8);
        EXPECT_EQ(ptRows[nRow].adwFlags[1], tExpected.adwFlags[1]);
    }
    // Keys were added in row order; a repeated name keeps its first index.
    EXPECT_EQ(PaluGetLinkCount(sghCodeKeys), 3);
    EXPECT_EQ(PaluFindLinkName(sghNameKeys16, "second", 0), 1);
    // "first" stands in rows 0 and 2, so three rows give two names, and "x" repeats in the same
    // way in the 32-bit list. The code list counts 3 because the empty cell of row 1 is added as a
    // key of four spaces.
    EXPECT_EQ(PaluGetLinkCount(sghNameKeys16), 2);
    EXPECT_EQ(PaluGetLinkCount(sghNameKeys32), 2);
    // Only the non-empty unknown string key is logged.
    EXPECT_EQ(m_tLog.Count("Couldn't find string hash:"), 1u);
    EXPECT_EQ(m_tLog.Count("Couldn't find string hash: unknown key"), 1u);
    EXPECT_EQ(m_tLog.Count("Translating data from: allkinds"), 1u);
    DataTablesFreeTable(ptRows);

    // Normal mode reads the same rows back without converting anything.
    DataTablesSetCompileMode(1);
    // Drops the lines of the first load, so that the check for no "Translating" line covers only
    // the second.
    m_tLog.Clear();
    nRows = 0;
    ptRows = static_cast<SALLKINDS*>(
        DataTablesLoadTable(nullptr, "allkinds", kAllKinds, &nRows, sizeof(SALLKINDS)));
    ASSERT_EQ(nRows, 3);
    EXPECT_EQ(std::memcmp(ptRows, sBin.data() + 4, 3 * sizeof(SALLKINDS)), 0);
    EXPECT_EQ(PaluGetLinkCount(sghCodeKeys), 3);
    EXPECT_EQ(m_tLog.Count("Translating"), 0u);
    DataTablesFreeTable(ptRows);
}

TEST_F(LoadTableTest, EmptyTableGivesFourByteFileAndRows)
{
    WriteTable("empty", "name\tint\n");
    DataTablesSetCompileMode(0);
    // Starts at -1 to show that the loader writes the count even when it is 0.
    int nRows = -1;
    void* pRows = DataTablesLoadTable(nullptr, "empty", kAllKinds, &nRows, sizeof(SALLKINDS));
    // An empty table still gives a pointer, so callers must go by the count and not by null.
    EXPECT_NE(pRows, nullptr);
    EXPECT_EQ(nRows, 0);
    EXPECT_EQ(m_tOut.Read(std::string(kExcel) + "empty.bin"), std::string(4, '\0'));
    DataTablesFreeTable(pRows);
}

TEST_F(LoadTableTest, LevelDefsAreTranslatedFromLevels)
{
    // The last cell ends in the letter O, not in a zero. It is stored as 0 and logged, and the
    // load goes on.
    WriteTable("levels", "int\n7\n8\n9O\n");
    DataTablesSetCompileMode(0);
    int nRows = 0;
    auto* pnRows = static_cast<int32_t*>(DataTablesLoadTable(nullptr, "leveldefs", kOneInt, &nRows, 4));
    ASSERT_EQ(nRows, 3);
    EXPECT_EQ(pnRows[1], 8);
    EXPECT_EQ(m_tLog.Count("Translating data from: levels"), 1u);
    // A typo names the text table, the file to edit.
    EXPECT_EQ(pnRows[2], 0);
    EXPECT_EQ(m_tLog.Count("Table 'levels' row 2 (line 4) column 'int': '9O' is not a 32-bit integer"), 1u);
    // The compiled file takes the name that was asked for, not that of its source: 4 + 3 * 4 = 16
    // bytes in leveldefs.bin, and nothing under levels.
    EXPECT_EQ(m_tOut.Read(std::string(kExcel) + "leveldefs.bin").size(), 16u);
    EXPECT_TRUE(m_tOut.Read(std::string(kExcel) + "levels.bin").empty());
    DataTablesFreeTable(pnRows);

    // Normal mode reads the compiled form of "leveldefs" itself.
    DataTablesSetCompileMode(1);
    // A count of 1 and one row of 0x2A, which is 42, a value the text does not hold, so it can
    // only come from this file. The length is given because the literal contains zero bytes.
    m_tOut.Write(std::string(kExcel) + "leveldefs.bin", std::string("\x01\0\0\0\x2A\0\0\0", 8));
    pnRows = static_cast<int32_t*>(DataTablesLoadTable(nullptr, "leveldefs", kOneInt, &nRows, 4));
    ASSERT_EQ(nRows, 1);
    EXPECT_EQ(pnRows[0], 42);
    DataTablesFreeTable(pnRows);
}

// Only 0 turns translation on. Any other value, 2 and -1 included, means normal mode.
TEST_F(LoadTableTest, CompileModeArgumentIsInverted)
{
    const struct
    {
        int nArgument;
        int32_t bExpected;
    } kCases[] = {{0, 1}, {1, 0}, {2, 0}, {-1, 0}};
    for (const auto& tCase : kCases)
    {
        DataTablesSetCompileMode(tCase.nArgument);
        EXPECT_EQ(sgtDataTables.bCompileTxt, tCase.bExpected) << tCase.nArgument;
    }
}

TEST_F(LoadTableTest, TranslationLeavesNothingAllocated)
{
    WriteTable("allkinds", kAllKindsText);
    // Taken after the table text is written, so that the comparison covers just the load and the
    // two frees.
    const katest::PoolBlocks tHeap = katest::HeapBlocks();
    DataTablesSetCompileMode(0);
    // The row count may be passed as null by a caller that does not need it.
    void* pRows = DataTablesLoadTable(nullptr, "allkinds", kAllKinds, nullptr, sizeof(SALLKINDS));
    DataTablesFreeTable(pRows);
    DataTablesFreeTable(nullptr);
    EXPECT_TRUE(tHeap.Unchanged());
}

TEST_F(LoadTableTest, RangeErrorNamesTheColumn)
{
    // The column is found by its offset: 12 belongs to "short". Offset 1000 in the next call
    // matches no column, and the name is then given as question marks.
    DataTablesReportRangeError(4, "allkinds", kAllKinds, offsetof(SALLKINDS, nShort), 0, 10);
    DataTablesReportRangeError(5, "allkinds", kAllKinds, 1000, -1, 1);
    ASSERT_EQ(m_tLog.Lines().size(), 2u);
    EXPECT_EQ(m_tLog.Lines()[0],
              "Range error in entry 4 in table 'allkinds' field 'short'.  Value must be between 0 and 10.");
    EXPECT_EQ(m_tLog.Lines()[1],
              "Range error in entry 5 in table 'allkinds' field '?\?\?'.  Value must be between -1 and 1.");
}

using LoadTableDeathTest = LoadTableTest;

// Sets no mode, so the load looks for the compiled file. EXPECT_EXIT runs the call in a child
// process, which lets the loader exit without ending the test run, and matches the pattern against
// the child's error output.
TEST_F(LoadTableDeathTest, MissingCompiledFileEndsTheProcessNamingIt)
{
    EXPECT_EXIT(DataTablesLoadTable(nullptr, "absent", kAllKinds, nullptr, sizeof(SALLKINDS)),
                ::testing::ExitedWithCode(255), "absent\\.bin: not found");
}

TEST_F(LoadTableDeathTest, MissingTextFileEndsTheProcessNamingIt)
{
    DataTablesSetCompileMode(0);
    EXPECT_EXIT(DataTablesLoadTable(nullptr, "absent", kAllKinds, nullptr, sizeof(SALLKINDS)),
                ::testing::ExitedWithCode(255), "absent\\.txt: not found");
}

// Text that no table holds ends the translation naming the file, the row and
// the reason, rather than loading rows of zeros that the rules cannot use.
TEST_F(LoadTableDeathTest, TextThatIsNoTableEndsTheProcessNamingFileRowAndReason)
{
    const struct
    {
        const char* szCase;
        // A std::string, because one case contains a zero byte at which a plain C string would
        // end.
        std::string sText;
        const char* szExpected;
    } kCases[] = {
        {"empty file", "", "broken\\.txt: the file is empty"},
        {"NUL byte in a row", std::string("int\n1\n2\0\n", 10),
         "broken\\.txt: row 2 \\(line 3\\) holds the control byte 0x00"},
        {"binary header", std::string("\x01\x9f\tint\n1\n", 9),
         "broken\\.txt: row 0 \\(line 1, the header\\) holds the control byte 0x01"},
        {"escape in a cell", "int\n\x1b\n", "row 1 \\(line 2\\) holds the control byte 0x1B"},
    };
    DataTablesSetCompileMode(0);
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        WriteTable("broken", tCase.sText);
        EXPECT_EXIT(DataTablesLoadTable(nullptr, "broken", kOneInt, nullptr, 4),
                    ::testing::ExitedWithCode(255), tCase.szExpected);
    }
}

// The counterpart to the refused texts: tabs, carriage returns and bytes from 0x80 up must not be
// taken for forbidden control bytes. The "name" column has no entry in kOneInt, and the table
// loads all the same.
TEST_F(LoadTableTest, TextWithTabsCarriageReturnsAndUtf8Loads)
{
    DataTablesSetCompileMode(0);
    WriteTable("utf8", "name\tint\r\nK\xc3\xa9ro\t7\r\n");
    int nRows = 0;
    void* pRows = DataTablesLoadTable(nullptr, "utf8", kOneInt, &nRows, 4);
    EXPECT_EQ(nRows, 1);
    DataTablesFreeTable(pRows);
}

TEST_F(LoadTableDeathTest, CompiledFileOfTheWrongSizeEndsTheProcess)
{
    // The size has to fit the count exactly. Two rows of 4 bytes need 4 + 8 = 12 bytes, so files
    // of 11 and 16 bytes are both refused, and four 0xFF bytes read as a count of -1.
    const struct
    {
        const char* szCase;
        std::string sBytes;
    } kCases[] = {
        {"short header", std::string("\x02\0", 2)},
        {"one row short", std::string("\x02\0\0\0", 4) + std::string(4 + 3, 'x')},
        {"negative count", std::string("\xFF\xFF\xFF\xFF", 4)},
        // Rows of another layout: read at this stride they would be garbage.
        {"one row too many", std::string("\x02\0\0\0", 4) + std::string(4 * 3, 'x')},
        {"rows of 6 bytes", std::string("\x02\0\0\0", 4) + std::string(6 * 2, 'x')},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        m_tOut.Write(std::string(kExcel) + "broken.bin", tCase.sBytes);
        EXPECT_EXIT(DataTablesLoadTable(nullptr, "broken", kOneInt, nullptr, 4),
                    ::testing::ExitedWithCode(255), "broken.bin");
    }
}

TEST_F(LoadTableDeathTest, TextTableTooLargeForItsCompiledFormIsRefused)
{
    // Rows whose compiled form would pass 2^31 - 1 bytes are refused, naming
    // the text file, before anything of that size is allocated.
    const struct
    {
        // Blank lines ahead of a filled row count as rows, so 2100 of them and the final "1" make
        // 2,101.
        int nBlankRows;
        // A large row size reaches the limit with a tiny text file: 2,101 * 1,048,576 is
        // 2,203,058,176, above 2,147,483,647.
        int nRowSize;
    } kCases[] = {
        {2100, 1 << 20}, // 2,101 rows of 1 MiB: the int product overflows
        {1, 1 << 30},    // 2 rows of 1 GiB: 2 GiB and the count pass the limit
    };
    DataTablesSetCompileMode(0);
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.nBlankRows);
        WriteTable("huge", "int\n" + std::string(static_cast<size_t>(tCase.nBlankRows), '\n') + "1\n");
        EXPECT_EXIT(DataTablesLoadTable(nullptr, "huge", kOneInt, nullptr, tCase.nRowSize),
                    ::testing::ExitedWithCode(255), "too many rows.*huge\\.txt");
    }
}

// A file of no bytes is not an empty table. That one has four zero bytes, its count, and loads
// normally.
TEST_F(LoadTableDeathTest, EmptyFileIsFatal)
{
    m_tOut.Write(std::string(kExcel) + "zero.bin", "");
    EXPECT_EXIT(DataTablesLoadTable(nullptr, "zero", kOneInt, nullptr, 4), ::testing::ExitedWithCode(255),
                "zero\\.bin: the file is empty");
}

// A compiled file that a full disk or a file size limit cuts short is not left
// to be read as a table later: it is removed, and the load ends naming the
// file and why. Tables and formula code files are written alike.
TEST_F(LoadTableDeathTest, ACompiledFileThatCannotBeWrittenWholeEndsTheLoadNamingItAndWhy)
{
    // Gives 2,001 rows, so the compiled file needs 4 + 2,001 * 4 = 8,008 bytes, well over the
    // limit of 1,024 set below.
    WriteTable("big", "int\n" + std::string(2000, '\n') + "1\n");
    DataTablesSetCompileMode(0);
    const struct
    {
        const char* szFile;
        std::function<void()> fnWrite;
    } kCases[] = {
        {"big.bin", [] { DataTablesLoadTable(nullptr, "big", kOneInt, nullptr, 4); }},
        {"bigcode.bin",
         []
         {
             // An empty buffer is a null pointer with size and capacity 0. The grow call below
             // fills it with 3,000 bytes, again more than the limit allows.
             uint8_t* pCode = nullptr;
             int32_t nSize = 0;
             int32_t nCapacity = 0;
             const std::string sCode(3000, '\x01');
             sDataTablesGrowBuffer(&pCode, &nSize, &nCapacity, sCode.data(),
                                   static_cast<int32_t>(sCode.size()));
             sDataTablesOpenBin(nullptr, "bigcode", &pCode, &nSize, &nCapacity);
         }},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szFile);
        // The limit is created inside the statement, so it applies in the child process only and
        // leaves the test's own writes alone.
        EXPECT_EXIT(
            {
                const katest::FileSizeLimit tLimit(1024);
                tCase.fnWrite();
            },
            ::testing::ExitedWithCode(255),
            std::string("Cannot write the compiled file [^ ]*") + tCase.szFile + ": File too large");
        // Checked from the parent once the child has exited, so it sees what was really left on
        // disk.
        EXPECT_FALSE(std::filesystem::exists(m_tOut.Path() / kExcel / tCase.szFile));
    }
}

} // namespace

} // namespace LoadTableTestLocal
