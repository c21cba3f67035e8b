// Text tables: parsing rules and the bytes every column kind stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

namespace
{

using namespace std::string_literals;

// An open text table that closes itself.
struct STableHolder
{
    // Null when the text did not open; the tests read this field directly to check that. The
    // destructor then hands null to PaluCloseTextTable, which MissingHeaderDoesNotOpen also calls
    // with null.
    HPALUTEXTTABLE hTable;
    // The length comes from size(), so a text with a NUL byte inside reaches the parser whole; the
    // NulEndsTheCell layout case depends on that.
    explicit STableHolder(const std::string& sText) : hTable(PaluOpenTextTable(sText.data(), sText.size())) {}
    STableHolder(const void* pData, size_t nBytes) : hTable(PaluOpenTextTable(pData, nBytes)) {}
    ~STableHolder() { PaluCloseTextTable(hTable); }
    // Two holders of one handle would each close it, so a holder cannot be copied.
    STableHolder(const STableHolder&) = delete;
    STableHolder& operator=(const STableHolder&) = delete;
};

// Opens the text and converts every row; the rows are zero-filled first.
std::vector<uint8_t> sReadRows(const std::string& sText, const std::vector<SFIELDDESC>& vFields, int nRowSize,
                               int* pnRows = nullptr)
{
    // The holder closes the table on return. The rows live in their own vector, so the result
    // outlasts the table.
    STableHolder tTable(sText);
    // An ASSERT_ macro cannot be used in a function that returns a value. After a failure here the
    // null handle counts 0 rows and the result is an empty vector.
    EXPECT_NE(tTable.hTable, nullptr);
    const int nRows = PaluGetTextTableRowCount(tTable.hTable);
    if (pnRows != nullptr)
    {
        *pnRows = nRows;
    }
    std::vector<SFIELDDESC> vList = vFields;
    // The field list has no length of its own; it closes with an entry named "end". It is added
    // here so that callers list only the columns they test.
    vList.push_back({"end", 0, 0, 0, nullptr});
    // The zero fill lets callers compare bytes that no field writes, and it gives flag fields a
    // word with no bits set to start from.
    std::vector<uint8_t> vRows(static_cast<size_t>(nRows) * static_cast<size_t>(nRowSize));
    PaluReadTextTableRecords(tTable.hTable, vList.data(), vRows.data(), nRows, nRowSize);
    return vRows;
}

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. Offsets count
// from the start of the whole buffer: row 2 of 8-byte rows at field offset 4 is 20.
int32_t sInt32At(const std::vector<uint8_t>& vRows, size_t nOffset)
{
    int32_t nValue = 0;
    std::memcpy(&nValue, vRows.data() + nOffset, sizeof(nValue));
    return nValue;
}

// The 16-bit twin of sInt32At. The result is signed, so stored bytes FF FF compare equal to -1.
int16_t sInt16At(const std::vector<uint8_t>& vRows, size_t nOffset)
{
    int16_t nValue = 0;
    std::memcpy(&nValue, vRows.data() + nOffset, sizeof(nValue));
    return nValue;
}

// ---------------------------------------------------------------------------
// The stored bytes of every kind
// ---------------------------------------------------------------------------

enum class LinkUse
{
    // Gives the field a null link pointer. This differs from Null below, where the pointer is
    // valid but the handle it points to is null; both must end as -1 in a lookup.
    None,
    Codes, // holds "ab" (0), "xyz" (1)
    Names, // holds "alpha" (0), "beta" (1)
    Null,  // the address of a null handle
};

struct SKindCase
{
    int32_t eType;
    // The character limit for text and the bit number for a flag; the other kinds in the list pass
    // 0.
    int32_t nParam;
    int32_t nOffset;
    LinkUse eLink;
    const char* szCell;
    // Usually equal to nOffset, but a flag can land in a later word: bit 37 of an array at offset
    // 16 shows up at byte 20.
    size_t nExpectAt;
    std::vector<uint8_t> vExpect; // the bytes at nExpectAt; the rest of the row stays 0
};

// GoogleTest finds this overload by argument type and uses it to describe a failing case; without
// it the report would show the struct as raw bytes.
void PrintTo(const SKindCase& tCase, std::ostream* pStream)
{
    *pStream << "kind " << tCase.eType << " param " << tCase.nParam << " offset " << tCase.nOffset
             << " cell [" << tCase.szCell << "]";
}

// Large enough for the furthest write in the list: flag 37 at offset 16 touches the word at bytes
// 20 to 23.
constexpr int sgcnKindRowSize = 24;

// Every case gets a fresh pair of link tables. The name key cases add "gamma" to theirs, and it
// must get index 2 each time, whatever ran before.
class PaluTextTableKinds : public ::testing::TestWithParam<SKindCase>
{
protected:
    // The order of the calls fixes the indexes that the cases expect: "ab" and "alpha" are 0,
    // "xyz" and "beta" are 1.
    void SetUp() override
    {
        m_hCodes = PaluCreateLinkTable(__FILE__, __LINE__);
        PaluAddLinkCode(m_hCodes, PaluMakeCode("ab"));
        PaluAddLinkCode(m_hCodes, PaluMakeCode("xyz"));
        m_hNames = PaluCreateLinkTable(__FILE__, __LINE__);
        PaluAddLinkName(m_hNames, "alpha");
        PaluAddLinkName(m_hNames, "beta");
    }
    // m_hNull is left out because the fixture creates no table for it.
    void TearDown() override
    {
        PaluFreeLinkTable(m_hCodes);
        PaluFreeLinkTable(m_hNames);
    }
    // Turns the case's choice into the link pointer of a field descriptor. A descriptor takes the
    // address of the handle, not the handle, so the members must stay alive during the conversion.
    // The case list is built before any fixture exists, which is why it names a choice instead of
    // holding an address.
    void* LinkAddress(LinkUse eLink)
    {
        switch (eLink)
        {
        case LinkUse::Codes:
            return &m_hCodes;
        case LinkUse::Names:
            return &m_hNames;
        case LinkUse::Null:
            return &m_hNull;
        case LinkUse::None:
            break;
        }
        return nullptr;
    }

    HPALULINK m_hCodes = nullptr;
    HPALULINK m_hNames = nullptr;
    HPALULINK m_hNull = nullptr;
};

TEST_P(PaluTextTableKinds, StoresTheExpectedBytes)
{
    const SKindCase& tCase = GetParam();
    // The second column keeps the line from being empty when the tested cell is "". With one
    // column that line would be dropped as a trailing empty line, and there would be no row to
    // compare.
    const std::string sText = "col\tother\n"s + tCase.szCell + "\tz\n";
    const std::vector<uint8_t> vRow =
        sReadRows(sText, {{"col", tCase.eType, tCase.nParam, tCase.nOffset, LinkAddress(tCase.eLink)}},
                  sgcnKindRowSize);
    // The comparison covers all 24 bytes, so a conversion that writes too wide or at the wrong
    // place fails even when the expected bytes are right.
    std::vector<uint8_t> vExpected(sgcnKindRowSize, 0);
    std::copy(tCase.vExpect.begin(), tCase.vExpect.end(),
              vExpected.begin() + static_cast<long>(tCase.nExpectAt));
    EXPECT_EQ(vRow, vExpected);
}

// Bytes are in little-endian order: -300 is 0xFED4 and is stored as D4 FE. A 32-bit cell may run
// from -2147483648 to 4294967295, and outside that range it becomes 0 rather than its low bits:
// -2147483649 would leave 0x7FFFFFFF, but 0 is expected. Narrow integers do keep their low bits. A
// flag splits its bit number: 37 is word 1, bit 5, so 0x20 at byte 16 + 4; any nonzero integer
// sets it, including -7.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, PaluTextTableKinds,
    ::testing::Values(
        // 1: text of at most nParam characters and a NUL
        SKindCase{FIELDTYPE_STRING, 7, 2, LinkUse::None, "hi", 2, {'h', 'i', 0}},
        SKindCase{FIELDTYPE_STRING, 3, 1, LinkUse::None, "hello", 1, {'h', 'e', 'l', 0}},
        SKindCase{FIELDTYPE_STRING, 3, 1, LinkUse::None, " a b", 1, {' ', 'a', ' ', 0}},
        SKindCase{FIELDTYPE_STRING, 0, 0, LinkUse::None, "x", 0, {0}},
        // 2: signed 32-bit integers
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "-2", 4, {0xFE, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, " +42 ", 4, {42, 0, 0, 0}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "0x1F", 4, {0x1F, 0, 0, 0}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "-0X10", 4, {0xF0, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "4294967295", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "-2147483648", 4, {0, 0, 0, 0x80}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "4294967296", 4, {0, 0, 0, 0}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "-2147483649", 4, {0, 0, 0, 0}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "12abc", 4, {0, 0, 0, 0}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "1.5", 4, {0, 0, 0, 0}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "-", 4, {0, 0, 0, 0}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "0x", 4, {0, 0, 0, 0}},
        SKindCase{FIELDTYPE_INT32, 0, 4, LinkUse::None, "", 4, {0, 0, 0, 0}},
        // 3, 4, 6: narrower integers keep the low bits
        SKindCase{FIELDTYPE_INT16, 0, 2, LinkUse::None, "-300", 2, {0xD4, 0xFE}},
        SKindCase{FIELDTYPE_INT16, 0, 2, LinkUse::None, "65535", 2, {0xFF, 0xFF}},
        SKindCase{FIELDTYPE_INT8, 0, 3, LinkUse::None, "200", 3, {0xC8}},
        SKindCase{FIELDTYPE_INT8, 0, 3, LinkUse::None, "-1", 3, {0xFF}},
        SKindCase{FIELDTYPE_INT8_ALT, 0, 3, LinkUse::None, "-1", 3, {0xFF}},
        SKindCase{FIELDTYPE_INT8_ALT, 0, 3, LinkUse::None, "0x7f", 3, {0x7F}},
        // 8: 32-bit bit sets
        SKindCase{FIELDTYPE_BITS32, 0, 8, LinkUse::None, "0x80000001", 8, {0x01, 0, 0, 0x80}},
        SKindCase{FIELDTYPE_BITS32, 0, 8, LinkUse::None, "4294967295", 8, {0xFF, 0xFF, 0xFF, 0xFF}},
        // 9, 10: codes
        SKindCase{FIELDTYPE_CODE, 0, 0, LinkUse::None, "ab", 0, {0x61, 0x62, 0x20, 0x20}},
        SKindCase{FIELDTYPE_CODE, 0, 0, LinkUse::None, "", 0, {0x20, 0x20, 0x20, 0x20}},
        SKindCase{FIELDTYPE_CODE, 0, 0, LinkUse::None, "abcdef", 0, {'a', 'b', 'c', 'd'}},
        SKindCase{FIELDTYPE_CODE_KEY, 0, 4, LinkUse::Codes, "q", 4, {'q', 0x20, 0x20, 0x20}},
        SKindCase{FIELDTYPE_CODE_KEY, 0, 4, LinkUse::Null, "q", 4, {'q', 0x20, 0x20, 0x20}},
        // 11, 13, 15: code lookups
        SKindCase{FIELDTYPE_CODE_LOOKUP32, 0, 4, LinkUse::Codes, "xyz", 4, {1, 0, 0, 0}},
        SKindCase{FIELDTYPE_CODE_LOOKUP32, 0, 4, LinkUse::Codes, "", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_CODE_LOOKUP32, 0, 4, LinkUse::Codes, "zz", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_CODE_LOOKUP32, 0, 4, LinkUse::Null, "ab", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_CODE_LOOKUP32, 0, 4, LinkUse::None, "ab", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_CODE_LOOKUP8, 0, 5, LinkUse::Codes, "xyz", 5, {1}},
        SKindCase{FIELDTYPE_CODE_LOOKUP8, 0, 5, LinkUse::Codes, "", 5, {0xFF}},
        SKindCase{FIELDTYPE_CODE_LOOKUP16, 0, 6, LinkUse::Codes, "ab", 6, {0, 0}},
        SKindCase{FIELDTYPE_CODE_LOOKUP16, 0, 6, LinkUse::Codes, "", 6, {0xFF, 0xFF}},
        // 19, 20, 21: name lookups
        SKindCase{FIELDTYPE_NAME_LOOKUP32, 0, 4, LinkUse::Names, "beta", 4, {1, 0, 0, 0}},
        SKindCase{FIELDTYPE_NAME_LOOKUP32, 0, 4, LinkUse::Names, "", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_NAME_LOOKUP32, 0, 4, LinkUse::Names, "Beta", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        SKindCase{FIELDTYPE_NAME_LOOKUP16, 0, 2, LinkUse::Names, "", 2, {0xFF, 0xFF}},
        SKindCase{FIELDTYPE_NAME_LOOKUP16, 0, 2, LinkUse::Names, "beta", 2, {1, 0}},
        SKindCase{FIELDTYPE_NAME_LOOKUP8, 0, 1, LinkUse::Names, "alpha", 1, {0}},
        SKindCase{FIELDTYPE_NAME_LOOKUP8, 0, 1, LinkUse::Null, "alpha", 1, {0xFF}},
        // 17, 18: name keys (find-or-add)
        SKindCase{FIELDTYPE_NAME_KEY16, 0, 2, LinkUse::Names, "beta", 2, {1, 0}},
        SKindCase{FIELDTYPE_NAME_KEY16, 0, 2, LinkUse::Names, "gamma", 2, {2, 0}},
        SKindCase{FIELDTYPE_NAME_KEY32, 0, 4, LinkUse::Names, "gamma", 4, {2, 0, 0, 0}},
        SKindCase{FIELDTYPE_NAME_KEY32, 0, 4, LinkUse::Null, "gamma", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        // 26: bit nParam of the bit array at nOffset
        SKindCase{FIELDTYPE_FLAG, 37, 16, LinkUse::None, "1", 20, {0x20, 0, 0, 0}},
        SKindCase{FIELDTYPE_FLAG, 31, 0, LinkUse::None, "-7", 0, {0, 0, 0, 0x80}},
        SKindCase{FIELDTYPE_FLAG, 0, 0, LinkUse::None, "0x10", 0, {1}},
        SKindCase{FIELDTYPE_FLAG, 37, 16, LinkUse::None, "0", 20, {0}},
        SKindCase{FIELDTYPE_FLAG, 37, 16, LinkUse::None, "yes", 20, {0}},
        SKindCase{FIELDTYPE_FLAG, 37, 16, LinkUse::None, "", 20, {0}}));

// Setting a flag must add to the word and not replace it. Bit 3 gives 0x8 in the first word, bit
// 33 is bit 1 of the second word and gives 0x2, and the zero cell for bit 4 must leave bit 3
// standing.
TEST(PaluTextTable, FlagsOfOneArrayAccumulate)
{
    const std::vector<uint8_t> vRows = sReadRows("a\tb\tc\n1\t1\t0\n",
                                                 {{"a", FIELDTYPE_FLAG, 3, 0, nullptr},
                                                  {"b", FIELDTYPE_FLAG, 33, 0, nullptr},
                                                  {"c", FIELDTYPE_FLAG, 4, 0, nullptr}},
                                                 8);
    EXPECT_EQ(sInt32At(vRows, 0), 0x8);
    EXPECT_EQ(sInt32At(vRows, 4), 0x2);
}

// The first character goes into the lowest byte and missing ones are filled with blanks (0x20):
// "ab" is 0x61 + (0x62 << 8) + (0x20 << 16) + (0x20 << 24) = 0x20206261. A null pointer packs like
// an empty text, and a fifth character is ignored.
TEST(PaluTextTable, MakeCodePacksUpToFourCharacters)
{
    EXPECT_EQ(PaluMakeCode(""), 0x20202020u);
    EXPECT_EQ(PaluMakeCode(nullptr), 0x20202020u);
    EXPECT_EQ(PaluMakeCode("a"), 0x20202061u);
    EXPECT_EQ(PaluMakeCode("ab"), 0x20206261u);
    EXPECT_EQ(PaluMakeCode("abcd"), 0x64636261u);
    EXPECT_EQ(PaluMakeCode("abcde"), 0x64636261u);
}

// ---------------------------------------------------------------------------
// Key columns fill their link tables
// ---------------------------------------------------------------------------

TEST(PaluTextTable, CodeKeysAppendEveryRowIncludingEmptyCells)
{
    // The handle must exist before the conversion, because the key column fills the table behind
    // &hLink while the rows are read.
    HPALULINK hLink = PaluCreateLinkTable(__FILE__, __LINE__);
    const std::vector<uint8_t> vRows =
        sReadRows("code\nhp\n\nmp\n", {{"code", FIELDTYPE_CODE_KEY, 0, 0, &hLink}}, 4);
    EXPECT_EQ(static_cast<uint32_t>(sInt32At(vRows, 0)), PaluMakeCode("hp"));
    EXPECT_EQ(static_cast<uint32_t>(sInt32At(vRows, 4)), 0x20202020u);
    EXPECT_EQ(static_cast<uint32_t>(sInt32At(vRows, 8)), PaluMakeCode("mp"));
    // The empty line counts as a row because "mp" follows it, and its blank code is appended too.
    // That keeps a code's index equal to its row: "mp" is index 2, not 1.
    ASSERT_EQ(PaluGetLinkCount(hLink), 3);
    EXPECT_EQ(PaluFindLinkCode(hLink, 0x20202020u, 0), 1);
    EXPECT_EQ(PaluFindLinkCode(hLink, PaluMakeCode("mp"), 0), 2);
    PaluFreeLinkTable(hLink);
}

// Unlike code keys, a name key is added only when it is new, so the index numbers distinct names
// and not rows. The five rows give three names: walk 0, run 1, fly 2, and both later "walk" rows
// store 0 again.
TEST(PaluTextTable, NameKeysShareTheIndexOfTheFirstAppearance)
{
    HPALULINK hLink = PaluCreateLinkTable(__FILE__, __LINE__);
    const std::vector<uint8_t> vRows =
        sReadRows("seq\nwalk\nrun\nwalk\nwalk\nfly\n", {{"seq", FIELDTYPE_NAME_KEY16, 0, 0, &hLink}}, 2);
    const int16_t nExpected[] = {0, 1, 0, 0, 2};
    for (size_t nRow = 0; nRow < std::size(nExpected); ++nRow)
    {
        EXPECT_EQ(sInt16At(vRows, nRow * 2), nExpected[nRow]) << "row " << nRow;
    }
    ASSERT_EQ(PaluGetLinkCount(hLink), 3);
    EXPECT_EQ(PaluFindLinkName(hLink, "run", 0), 1);
    EXPECT_EQ(PaluFindLinkName(hLink, "fly", 0), 2);
    PaluFreeLinkTable(hLink);
}

// Rows are converted from first to last, and the key column stands before the lookup in the field
// list. So "b" finds "a" at index 0, and "c" finds the key its own row has just added at index 2.
// The first row's empty cell stores -1. The offsets are row * 8 + 4.
TEST(PaluTextTable, LookupsSeeKeysOfEarlierRowsOfTheSameTable)
{
    HPALULINK hLink = PaluCreateLinkTable(__FILE__, __LINE__);
    const std::vector<uint8_t> vRows = sReadRows(
        "code\tnext\na\t\nb\ta\nc\tc\n",
        {{"code", FIELDTYPE_CODE_KEY, 0, 0, &hLink}, {"next", FIELDTYPE_CODE_LOOKUP32, 0, 4, &hLink}}, 8);
    EXPECT_EQ(sInt32At(vRows, 4), -1);
    EXPECT_EQ(sInt32At(vRows, 12), 0);
    EXPECT_EQ(sInt32At(vRows, 20), 2);
    PaluFreeLinkTable(hLink);
}

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

std::vector<std::string> sgvKeyTexts;
// One recorded callback call. The text is copied into a string, so the record does not depend on
// how long the table keeps the cell it passed.
struct SCustomCall
{
    std::string sText;
    // The start of the row, not the place of the cell; a callback adds nOffset itself.
    void* pRow;
    int32_t nOffset;
    // sCustom gets this as an argument; sValue has no such parameter and asks PaluGetTextTableRow
    // instead.
    int32_t nRow;
};
// The callbacks are plain functions without a context argument, so they record into globals. A
// test that checks a list clears it first, since other tests in the same process also append to
// it.
std::vector<SCustomCall> sgvCustomCalls;
std::vector<SCustomCall> sgvValueCalls;

// The two result ranges tell an empty cell from a filled one: "" gives 5382, and "abc" gives 1000
// + 3 = 1003. The reader stores the result in the row as a 16-bit value.
uint16_t sStringKey(const char* szText)
{
    sgvKeyTexts.emplace_back(szText);
    return szText[0] == '\0' ? 5382 : static_cast<uint16_t>(1000 + std::strlen(szText));
}

// Records and writes nothing, so a test may give it an offset that overlaps another field or lies
// past the row.
void sCustom(const char* szText, void* pRow, int32_t nOffset, int32_t nRow)
{
    sgvCustomCalls.push_back({szText, pRow, nOffset, nRow});
}

// This kind of callback stores its own result: ten times the text length, as four bytes at pRow +
// nOffset. The row number is asked for here because it is only set while rows are being converted;
// afterwards it is -1.
void sValue(const char* szText, void* pRow, int32_t nOffset)
{
    sgvValueCalls.push_back({szText, pRow, nOffset, PaluGetTextTableRow()});
    const int32_t nValue = static_cast<int32_t>(std::strlen(szText)) * 10;
    std::memcpy(static_cast<uint8_t*>(pRow) + nOffset, &nValue, sizeof(nValue));
}

TEST(PaluTextTable, CallbacksReceiveEveryCellWithRowAndOffset)
{
    sgvKeyTexts.clear();
    sgvCustomCalls.clear();
    sgvValueCalls.clear();
    constexpr int nRowSize = 8;
    // The last line holds two tabs, so it is not an empty line and counts as a second row with
    // three empty cells.
    const std::string sText = "key\tcustom\tcalc\nabc\tin 1\tx+1\n\t\t\n";
    STableHolder tTable(sText);
    ASSERT_EQ(PaluGetTextTableRowCount(tTable.hTable), 2);
    // Key results take bytes 0-1 and 2-3, and the calc value takes 4-7. The custom offset 6 lies
    // inside the calc field, which does no harm because sCustom writes nothing.
    const SFIELDDESC tFields[] = {
        {"key", FIELDTYPE_STRING_KEY, 0, 0, PaluFieldCallback(&sStringKey)},
        {"custom", FIELDTYPE_CUSTOM, 0, 6, PaluFieldCallback(&sCustom)},
        {"calc", FIELDTYPE_CALLBACK, 0, 4, PaluFieldCallback(&sValue)},
        {"no such column", FIELDTYPE_STRING_KEY, 0, 2, PaluFieldCallback(&sStringKey)},
        {"end", 0, 0, 0, nullptr},
    };
    std::vector<uint8_t> vRows(2 * nRowSize);
    PaluReadTextTableRecords(tTable.hTable, tFields, vRows.data(), 2, nRowSize);

    // Four calls: two key fields times two rows. The column missing from the text still calls its
    // callback for each row, with an empty text, so its field gets 5382 instead of staying 0.
    EXPECT_EQ(sgvKeyTexts, (std::vector<std::string>{"abc", "", "", ""}));
    EXPECT_EQ(sInt16At(vRows, 0), 1003);
    EXPECT_EQ(sInt16At(vRows, 2), 5382);
    EXPECT_EQ(sInt16At(vRows, nRowSize), 5382);

    ASSERT_EQ(sgvCustomCalls.size(), 2u);
    EXPECT_EQ(sgvCustomCalls[0].sText, "in 1");
    EXPECT_EQ(sgvCustomCalls[0].pRow, vRows.data());
    EXPECT_EQ(sgvCustomCalls[0].nOffset, 6);
    EXPECT_EQ(sgvCustomCalls[0].nRow, 0);
    EXPECT_EQ(sgvCustomCalls[1].sText, "");
    EXPECT_EQ(sgvCustomCalls[1].pRow, vRows.data() + nRowSize);
    EXPECT_EQ(sgvCustomCalls[1].nRow, 1);

    ASSERT_EQ(sgvValueCalls.size(), 2u);
    EXPECT_EQ(sgvValueCalls[0].sText, "x+1");
    EXPECT_EQ(sgvValueCalls[0].pRow, vRows.data());
    EXPECT_EQ(sgvValueCalls[0].nOffset, 4);
    EXPECT_EQ(sgvValueCalls[0].nRow, 0);
    EXPECT_EQ(sgvValueCalls[1].nRow, 1);
    // The current row is reset after the conversion, so code outside a callback does not see the
    // last row's number.
    EXPECT_EQ(PaluGetTextTableRow(), -1);
    EXPECT_EQ(sInt32At(vRows, 4), 30);
    EXPECT_EQ(sInt32At(vRows, nRowSize + 4), 0);
}

// The offset is passed on unchecked: 6 reaches the callback although the row has 2 bytes. A custom
// callback that writes must therefore keep inside the row itself.
TEST(PaluTextTable, CustomOffsetIsNotCheckedAgainstTheRowSize)
{
    sgvCustomCalls.clear();
    sReadRows("in\nx\n", {{"in", FIELDTYPE_CUSTOM, 0, 6, PaluFieldCallback(&sCustom)}}, 2);
    ASSERT_EQ(sgvCustomCalls.size(), 1u);
    EXPECT_EQ(sgvCustomCalls[0].nOffset, 6);
}

// ---------------------------------------------------------------------------
// Text layout: lines, quotes, columns
// ---------------------------------------------------------------------------

struct SLayoutCase
{
    // Also becomes the name of the test case, so it must be unique in the list and use only
    // letters and digits.
    const char* szLabel;
    // A std::string instead of a char pointer, since one case carries a NUL byte in the middle of
    // its text.
    std::string sText;
    int nRows;
    std::vector<std::string> vA; // the "a" column of each row, read as kind 1
};

void PrintTo(const SLayoutCase& tCase, std::ostream* pStream)
{
    *pStream << tCase.szLabel;
}

class PaluTextTableLayout : public ::testing::TestWithParam<SLayoutCase>
{
};

TEST_P(PaluTextTableLayout, RowsAndCells)
{
    const SLayoutCase& tCase = GetParam();
    // Fifteen characters plus the terminator fill the row exactly.
    constexpr int nRowSize = 16;
    int nRows = 0;
    const std::vector<uint8_t> vRows =
        sReadRows(tCase.sText, {{"a", FIELDTYPE_STRING, 15, 0, nullptr}}, nRowSize, &nRows);
    // These two checks must stop the test on failure, because the loop below indexes both vRows
    // and vA by the row number.
    ASSERT_EQ(nRows, tCase.nRows);
    ASSERT_EQ(tCase.vA.size(), static_cast<size_t>(nRows));
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        EXPECT_STREQ(reinterpret_cast<const char*>(vRows.data() + nRow * nRowSize), tCase.vA[nRow].c_str())
            << "row " << nRow;
    }
}

// One pair of quotes is removed only when it encloses the whole cell. A line of three quotes
// therefore leaves one, a single quote has no partner and stays, and "x"y stays because it does
// not end with a quote. The header cell follows the same rule, so a quoted a still matches the
// column name. Empty lines are dropped at the end of the text only, and cells missing from a short
// row read as empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, PaluTextTableLayout,
    ::testing::Values(SLayoutCase{"Lf", "a\tb\nx\t1\ny\t2\n", 2, {"x", "y"}},
                      SLayoutCase{"CrLf", "a\tb\r\nx\t1\r\ny\t2\r\n", 2, {"x", "y"}},
                      SLayoutCase{"CrLfLastCell", "b\ta\r\n1\tx\r\n", 1, {"x"}},
                      SLayoutCase{"LoneCrIsText", "a\nx\ry\n", 1, {"x\ry"}},
                      SLayoutCase{"NoFinalLineEnd", "a\nx\ny", 2, {"x", "y"}},
                      SLayoutCase{"HeaderOnly", "a\tb", 0, {}},
                      SLayoutCase{"HeaderOnlyWithLineEnds", "a\tb\r\n\r\n\n", 0, {}},
                      SLayoutCase{"TrailingEmptyLines", "a\nx\n\n\r\n\n", 1, {"x"}},
                      SLayoutCase{"EmptyLineInTheMiddle", "a\nx\n\ny\n", 3, {"x", "", "y"}},
                      SLayoutCase{"QuotedCells",
                                  "\"a\"\nx\n\"q r\"\n\"\"\n\"\n\"\"\"\n\"x\"y\n",
                                  6,
                                  {"x", "q r", "", "\"", "\"", "\"x\"y"}},
                      SLayoutCase{"BlanksKeptInText", "a\n x \n", 1, {" x "}},
                      SLayoutCase{"ColumnNamesMatchExactly", "A\ta \ta\nX\tY\tz\n", 1, {"z"}},
                      SLayoutCase{"FirstOfTwoEqualNames", "a\ta\nfirst\tsecond\n", 1, {"first"}},
                      SLayoutCase{"ShortRow", "b\tc\ta\n1\n1\t2\n1\t2\tz\n", 3, {"", "", "z"}},
                      SLayoutCase{"ExtraCellsIgnored", "a\nx\ty\tz\n", 1, {"x"}},
                      SLayoutCase{"NulEndsTheCell", "a\tb\nx\0y\t1\n"s, 1, {"x"}},
                      SLayoutCase{"TextCut", "a\n0123456789abcdefghij\n", 1, {"0123456789abcde"}}),
    [](const ::testing::TestParamInfo<SLayoutCase>& tInfo) { return std::string(tInfo.param.szLabel); });

// An empty first line means no header, even when filled lines follow it, as in the text that
// starts with a line end before "a". The last three calls fix that a null handle is accepted: it
// counts 0 rows, converts nothing and can be closed.
TEST(PaluTextTable, MissingHeaderDoesNotOpen)
{
    EXPECT_EQ(PaluOpenTextTable(nullptr, 10), nullptr);
    for (const std::string& sText : {""s, "\n"s, "\r\n"s, "\na\n1\n"s, "\n\n\n"s})
    {
        const STableHolder tTable(sText);
        EXPECT_EQ(tTable.hTable, nullptr) << "text of " << sText.size() << " bytes";
    }
    EXPECT_EQ(PaluGetTextTableRowCount(nullptr), 0);
    PaluReadTextTableRecords(nullptr, nullptr, nullptr, 0, 0);
    PaluCloseTextTable(nullptr);
}

TEST(PaluTextTable, InputBufferIsCopied)
{
    std::string sText = "a\tb\nx\t7\n";
    STableHolder tTable(sText);
    // Overwrites the caller's text with the same number of characters. A table that pointed into
    // this buffer would now find neither the column "b" nor the value 7.
    sText.assign(sText.size(), '#');
    const SFIELDDESC tFields[] = {{"b", FIELDTYPE_INT32, 0, 0, nullptr}, {"end", 0, 0, 0, nullptr}};
    int32_t nValue = 0;
    PaluReadTextTableRecords(tTable.hTable, tFields, &nValue, 1, 4);
    EXPECT_EQ(nValue, 7);
}

// An absent column behaves like a column of empty cells, so a field still gets its kind's empty
// value: 0 for integers, blanks for a code, -1 for lookups, and the callback's answer for a string
// key. A descriptor with a null name leaves 0 as well.
TEST(PaluTextTable, MissingColumnConvertsAsEmptyCells)
{
    HPALULINK hCodes = PaluCreateLinkTable(__FILE__, __LINE__);
    HPALULINK hNames = PaluCreateLinkTable(__FILE__, __LINE__);
    // The blank code and the empty name are put in at index 0 on purpose. An empty cell must store
    // -1 without being searched for; a plain search would find these entries and store 0.
    PaluAddLinkCode(hCodes, 0x20202020u);
    PaluAddLinkName(hNames, "");
    sgvKeyTexts.clear();
    const std::vector<uint8_t> vRows =
        sReadRows("mod 1 chance\tunused\n5\t9\n",
                  {{"mod 1 chance", FIELDTYPE_INT32, 0, 0, nullptr},
                   {"gone int", FIELDTYPE_INT32, 0, 4, nullptr},
                   {"gone code", FIELDTYPE_CODE, 0, 8, nullptr},
                   {"gone lookup", FIELDTYPE_CODE_LOOKUP32, 0, 12, &hCodes},
                   {"gone name", FIELDTYPE_NAME_LOOKUP16, 0, 16, &hNames},
                   {"gone key", FIELDTYPE_STRING_KEY, 0, 18, PaluFieldCallback(&sStringKey)},
                   {nullptr, FIELDTYPE_INT32, 0, 20, nullptr}},
                  24);
    EXPECT_EQ(sInt32At(vRows, 0), 5);
    EXPECT_EQ(sInt32At(vRows, 4), 0);
    EXPECT_EQ(static_cast<uint32_t>(sInt32At(vRows, 8)), 0x20202020u);
    EXPECT_EQ(sInt32At(vRows, 12), -1);
    EXPECT_EQ(sInt16At(vRows, 16), -1);
    EXPECT_EQ(sInt16At(vRows, 18), 5382);
    EXPECT_EQ(sgvKeyTexts, (std::vector<std::string>{""}));
    EXPECT_EQ(sInt32At(vRows, 20), 0);
    PaluFreeLinkTable(hCodes);
    PaluFreeLinkTable(hNames);
}

TEST(PaluTextTable, RowsBeyondTheTableStayAsGiven)
{
    STableHolder tTable("n\n1\n2\n");
    const SFIELDDESC tFields[] = {{"n", FIELDTYPE_INT32, 0, 0, nullptr}, {"end", 0, 0, 0, nullptr}};
    // The two 77s mark rows the text does not have. Asking for four rows of a two-row table must
    // convert two and not clear the rest.
    int32_t nValues[4] = {0, 0, 77, 77};
    PaluReadTextTableRecords(tTable.hTable, tFields, nValues, 4, 4);
    EXPECT_EQ(nValues[0], 1);
    EXPECT_EQ(nValues[1], 2);
    EXPECT_EQ(nValues[2], 77);
    // Fewer rows than the table has convert only those.
    int32_t nOne = 0;
    PaluReadTextTableRecords(tTable.hTable, tFields, &nOne, 1, 4);
    EXPECT_EQ(nOne, 1);
}

// ---------------------------------------------------------------------------
// Descriptor checks
// ---------------------------------------------------------------------------

struct SBadFieldCase
{
    const char* szLabel;
    SFIELDDESC tField;
    int nRowSize;
    // A regular expression matched against the child's error output, which is why the plus signs
    // are escaped.
    const char* szMessage;
};

void PrintTo(const SBadFieldCase& tCase, std::ostream* pStream)
{
    *pStream << tCase.szLabel;
}

class PaluTextTableBadField : public ::testing::TestWithParam<SBadFieldCase>
{
};

// A bad descriptor ends the process with code 255, so the conversion runs in a child process. The
// table is opened inside the statement and is not closed, because the child does not come back
// from the read.
TEST_P(PaluTextTableBadField, IsAnAssertion)
{
    const SBadFieldCase& tCase = GetParam();
    const std::string sText = "c\n1\n";
    const SFIELDDESC tFields[] = {tCase.tField, {"end", 0, 0, 0, nullptr}};
    EXPECT_EXIT(
        {
            HPALUTEXTTABLE hTable = PaluOpenTextTable(sText.data(), sText.size());
            std::vector<uint8_t> vRow(static_cast<size_t>(tCase.nRowSize));
            PaluReadTextTableRecords(hTable, tFields, vRow.data(), 1, tCase.nRowSize);
        },
        ::testing::ExitedWithCode(255), tCase.szMessage);
}

// Each case breaks one rule for an 8-byte row. An int32 at 6 would end at 10; text of 8 characters
// needs a ninth byte for its terminator; flag 64 lies in the word at 8, which would end at 12; an
// int16 at 7 would end at 9. The last case names a column the text lacks, so a wrong descriptor is
// caught whatever columns a table has.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, PaluTextTableBadField,
    ::testing::Values(
        SBadFieldCase{
            "Int32PastTheRow", {"c", FIELDTYPE_INT32, 0, 6, nullptr}, 8, "nOffset \\+ nWidth <= nRowEnd"},
        SBadFieldCase{"NegativeOffset", {"c", FIELDTYPE_INT8, 0, -1, nullptr}, 8, "nOffset >= 0"},
        SBadFieldCase{
            "TextTerminatorPastTheRow", {"c", FIELDTYPE_STRING, 8, 0, nullptr}, 8, "nWidth <= nRowEnd"},
        SBadFieldCase{
            "FlagWordPastTheRow", {"c", FIELDTYPE_FLAG, 64, 0, nullptr}, 8, "nWordOffset \\+ 4 <= nRowEnd"},
        SBadFieldCase{"FlagNegativeBit", {"c", FIELDTYPE_FLAG, -1, 0, nullptr}, 8, "nParam >= 0"},
        SBadFieldCase{"UnknownKind", {"c", 5, 0, 0, nullptr}, 8, "bKnownKind"},
        SBadFieldCase{"MissingCallback", {"c", FIELDTYPE_CALLBACK, 0, 0, nullptr}, 8, "pLink != nullptr"},
        SBadFieldCase{"CheckedEvenForAbsentColumns",
                      {"absent", FIELDTYPE_INT16, 0, 7, nullptr},
                      8,
                      "nWidth <= nRowEnd"}),
    [](const ::testing::TestParamInfo<SBadFieldCase>& tInfo) { return std::string(tInfo.param.szLabel); });

// The accepted side of the same limits: 7 characters plus the terminator, an int32 ending at byte
// 8, and flag 63 in the last bit of the second word. One column feeds all three fields. The int32
// stores 1 at offset 4 and the flag adds 0x80000000, which gives 0x80000001.
TEST(PaluTextTable, FieldsThatJustFitAreAccepted)
{
    const std::vector<uint8_t> vRows = sReadRows("c\n1\n",
                                                 {{"c", FIELDTYPE_STRING, 7, 0, nullptr},
                                                  {"c", FIELDTYPE_INT32, 0, 4, nullptr},
                                                  {"c", FIELDTYPE_FLAG, 63, 0, nullptr}},
                                                 8);
    EXPECT_EQ(vRows[0], '1');
    EXPECT_EQ(static_cast<uint32_t>(sInt32At(vRows, 4)), 0x80000001u);
}

TEST(PaluTextTable, IntegerCellsThatDoNotFitAreLoggedAndKeepTheirValue)
{
    // One integer column of each width (and a flag); each case puts one text
    // into one column and expects the stored value and whether it is logged.
    const std::vector<SFIELDDESC> vFields = {
        {"n32", FIELDTYPE_INT32, 0, 0, nullptr},    {"b32", FIELDTYPE_BITS32, 0, 4, nullptr},
        {"n16", FIELDTYPE_INT16, 0, 8, nullptr},    {"n8", FIELDTYPE_INT8, 0, 10, nullptr},
        {"u8", FIELDTYPE_INT8_ALT, 0, 11, nullptr}, {"flag", FIELDTYPE_FLAG, 3, 12, nullptr},
    };
    // A cell fits when it lies between the smallest signed and the largest unsigned value of its
    // width; for 8 bits that is -128 to 255, so "255" is stored as -1 without a message. Outside
    // it the low bits are kept and logged: 70000 - 65536 = 4464, and -129 becomes 127. Past 32
    // bits, or when the text is no integer, the stored value is 0. Empty and blank cells are 0 and
    // stay quiet.
    const struct
    {
        int nColumn;
        const char* szText;
        int32_t nStored; // read back at the column's width, sign-extended
        bool bLogged;
    } kCases[] = {
        {0, "abc", 0, true},          {0, "12abc", 0, true},       {0, "1.5", 0, true},
        {0, "4294967296", 0, true},   {0, "-2147483649", 0, true}, {0, "-2147483648", INT32_MIN, false},
        {1, "4294967295", -1, false}, {1, "0x", 0, true},          {2, "70000", 70000 - 65536, true},
        {2, "65535", -1, false},      {2, "-32769", 32767, true},  {3, "300", 300 - 256, true},
        {3, "-129", 127, true},       {3, "-128", -128, false},    {4, "255", -1, false},
        {4, "256", 0, true},          {5, "yes", 0, true},         {5, "2", 1 << 3, false},
        {0, " 7 ", 7, false},         {0, "", 0, false},           {0, "  ", 0, false},
    };
    // The flag's text is read as a 32-bit integer, and its message names that width. The stored
    // value for "2" is the whole word with bit 3 set, which is 8.
    const int anBits[] = {32, 32, 16, 8, 8, 32}; // the field each column stores
    for (const auto& tCase : kCases)
    {
        const SFIELDDESC& tField = vFields[static_cast<size_t>(tCase.nColumn)];
        SCOPED_TRACE(std::string(tField.szName) + " '" + tCase.szText + "'");
        std::string sText = "n32\tb32\tn16\tn8\tu8\tflag\n0\t0\t0\t0\t0\t0\n";
        for (int nColumn = 0; nColumn < 6; ++nColumn)
        {
            sText += (nColumn > 0 ? "\t" : "") + std::string(nColumn == tCase.nColumn ? tCase.szText : "1");
        }
        STableHolder tTable(sText + "\n");
        PaluSetTextTableName(tTable.hTable, "weapons");
        std::vector<SFIELDDESC> vList = vFields;
        vList.push_back({"end", 0, 0, 0, nullptr});
        std::vector<uint8_t> vRows(2 * 16);
        katest::LogCapture tLog;
        PaluReadTextTableRecords(tTable.hTable, vList.data(), vRows.data(), 2, 16);

        const int nBits = anBits[tCase.nColumn];
        // Skips the first 16-byte row to reach the field in the row under test.
        const size_t nOffset = 16 + static_cast<size_t>(tField.nOffset);
        const int32_t nStored = nBits == 32   ? sInt32At(vRows, nOffset)
                                : nBits == 16 ? sInt16At(vRows, nOffset)
                                              : static_cast<int8_t>(vRows[nOffset]);
        EXPECT_EQ(nStored, tCase.nStored);
        std::vector<std::string> vExpected;
        if (tCase.bLogged)
        {
            vExpected.push_back("Table 'weapons' row 1 (line 3) column '"s + tField.szName + "': '" +
                                tCase.szText + "' is not a " + std::to_string(nBits) + "-bit integer");
        }
        // Compares the whole log, so a message about one of the valid cells around the tested one
        // fails the case too.
        EXPECT_EQ(tLog.Lines(), vExpected);
    }
}

TEST(PaluTextTable, LookupCellsThatMatchNoRowAreLoggedAndStoreMinusOne)
{
    // A code column and a name column of each width; each case puts one text
    // into one column. An empty cell and a match stay quiet; a miss (names
    // compare exactly) is logged with the table, row, column and text.
    HPALULINK hCodes = PaluCreateLinkTable(__FILE__, __LINE__);
    // Each link table holds a single entry, so a match stores 0 and a miss stores -1 at every
    // width.
    PaluAddLinkCode(hCodes, PaluMakeCode("ab"));
    HPALULINK hNames = PaluCreateLinkTable(__FILE__, __LINE__);
    PaluAddLinkName(hNames, "alpha");
    const std::vector<SFIELDDESC> vFields = {
        {"code32", FIELDTYPE_CODE_LOOKUP32, 0, 0, &hCodes},
        {"code16", FIELDTYPE_CODE_LOOKUP16, 0, 4, &hCodes},
        {"code8", FIELDTYPE_CODE_LOOKUP8, 0, 6, &hCodes},
        {"AI", FIELDTYPE_NAME_LOOKUP32, 0, 8, &hNames},
        {"mon1", FIELDTYPE_NAME_LOOKUP16, 0, 12, &hNames},
        {"name8", FIELDTYPE_NAME_LOOKUP8, 0, 14, &hNames},
        {"end", 0, 0, 0, nullptr},
    };
    // A code is compared as a whole, so "abc" does not match "ab". A name must agree in case and
    // in blanks, so "Alpha" and "alpha " both miss.
    const struct
    {
        int nColumn;
        const char* szText;
        bool bLogged;
    } kCases[] = {
        {0, "zz", true},    {1, "abc", true}, {2, "xy", true}, {3, "Alpha", true},  {4, "alpha ", true},
        {5, "gamma", true}, {0, "ab", false}, {2, "", false},  {3, "alpha", false}, {4, "", false},
    };
    for (const auto& tCase : kCases)
    {
        const SFIELDDESC& tField = vFields[static_cast<size_t>(tCase.nColumn)];
        SCOPED_TRACE(std::string(tField.szName) + " '" + tCase.szText + "'");
        std::string sText = "code32\tcode16\tcode8\tAI\tmon1\tname8\nab\tab\tab\talpha\talpha\talpha\n";
        for (int nColumn = 0; nColumn < 6; ++nColumn)
        {
            const char* szOther = nColumn < 3 ? "ab" : "alpha";
            sText +=
                (nColumn > 0 ? "\t" : "") + std::string(nColumn == tCase.nColumn ? tCase.szText : szOther);
        }
        STableHolder tTable(sText + "\n");
        PaluSetTextTableName(tTable.hTable, "monstats");
        std::vector<uint8_t> vRows(2 * 16);
        katest::LogCapture tLog;
        PaluReadTextTableRecords(tTable.hTable, vFields.data(), vRows.data(), 2, 16);

        const size_t nOffset = 16 + static_cast<size_t>(tField.nOffset);
        const int32_t nStored =
            tField.eType == FIELDTYPE_CODE_LOOKUP32 || tField.eType == FIELDTYPE_NAME_LOOKUP32
                ? sInt32At(vRows, nOffset)
            : tField.eType == FIELDTYPE_CODE_LOOKUP16 || tField.eType == FIELDTYPE_NAME_LOOKUP16
                ? sInt16At(vRows, nOffset)
                : static_cast<int8_t>(vRows[nOffset]);
        // The condition groups as (logged or empty) ? -1 : 0. An empty cell stores the same -1 as
        // a miss, and only the log tells the two apart.
        EXPECT_EQ(nStored, tCase.bLogged || tCase.szText[0] == '\0' ? -1 : 0);
        std::vector<std::string> vExpected;
        if (tCase.bLogged)
        {
            vExpected.push_back("Table 'monstats' row 1 (line 3) column '"s + tField.szName + "': '" +
                                tCase.szText + "' matches no row");
        }
        EXPECT_EQ(tLog.Lines(), vExpected);
    }
    PaluFreeLinkTable(hCodes);
    PaluFreeLinkTable(hNames);
}

// ---------------------------------------------------------------------------
// Malformed input
// ---------------------------------------------------------------------------

// The rows a text holds by the layout rules: the lines after the header (split
// at '\n', a '\r' before it dropped) without the empty lines at the end; -1
// when the header line is empty, so that the text does not open.
int sExpectedRows(std::string_view sText)
{
    std::vector<std::string_view> vLines;
    // nPos moves past the line end in the body. A text ending in a line feed leaves the loop
    // there, so no extra empty line is added after it.
    for (size_t nPos = 0; nPos < sText.size();)
    {
        const size_t nFeed = sText.find('\n', nPos);
        const size_t nEnd = nFeed == std::string_view::npos ? sText.size() : nFeed;
        std::string_view sLine = sText.substr(nPos, nEnd - nPos);
        // One carriage return is dropped, also from a last line that has no line feed. A header of
        // just "\r" becomes empty and gives -1 below.
        if (!sLine.empty() && sLine.back() == '\r')
        {
            sLine.remove_suffix(1);
        }
        vLines.push_back(sLine);
        nPos = nEnd + 1;
    }
    if (vLines.empty() || vLines.front().empty())
    {
        return -1;
    }
    // Cannot run out of lines: the header is known to be non-empty here, so the loop stops there
    // at the latest.
    while (vLines.back().empty())
    {
        vLines.pop_back();
    }
    return static_cast<int>(vLines.size()) - 1;
}

// Opens any bytes and converts them with a small list of every family of
// kinds: the rows are those of the layout rules, every row is converted once
// and in order, each text cell keeps its terminator inside its field, and the
// code key column adds one key per row. Answers the row count, -1 when the
// text did not open.
int sOpenAndConvert(const void* pData, size_t nBytes)
{
    // Worked out before opening, so the checks below hold the table against the rules and not
    // against its own answers.
    const int nExpected = sExpectedRows(std::string_view(static_cast<const char*>(pData), nBytes));
    sgvValueCalls.clear();
    STableHolder tTable(pData, nBytes);
    EXPECT_EQ(tTable.hTable != nullptr, nExpected >= 0);
    // Returns before the link tables are created, so there is nothing to free on this path.
    if (tTable.hTable == nullptr)
    {
        return -1;
    }
    HPALULINK hCodes = PaluCreateLinkTable(__FILE__, __LINE__);
    HPALULINK hNames = PaluCreateLinkTable(__FILE__, __LINE__);
    // The descriptors read a, b and c several times under different kinds. Header cells lose their
    // enclosing quotes, so the name "b" with its quotes is normally absent; its callback must
    // still run once per row, which is what the checks on sgvValueCalls count.
    const SFIELDDESC tFields[] = {
        {"a", FIELDTYPE_STRING, 5, 0, nullptr},
        {"b", FIELDTYPE_INT32, 0, 8, nullptr},
        {"c", FIELDTYPE_CODE_KEY, 0, 12, &hCodes},
        {"a", FIELDTYPE_CODE_LOOKUP16, 0, 16, &hCodes},
        {"b", FIELDTYPE_NAME_KEY16, 0, 18, &hNames},
        {"c", FIELDTYPE_NAME_LOOKUP8, 0, 20, &hNames},
        {"a", FIELDTYPE_FLAG, 40, 24, nullptr},
        {"\"b\"", FIELDTYPE_CALLBACK, 0, 28, PaluFieldCallback(&sValue)},
        {"end", 0, 0, 0, nullptr},
    };
    constexpr int nRowSize = 32;
    const int nRows = PaluGetTextTableRowCount(tTable.hTable);
    EXPECT_EQ(nRows, nExpected);
    // A negative count would turn into a huge size in the cast; it is held at 0 so that a failed
    // check above does not end in a giant allocation.
    std::vector<uint8_t> vRows(static_cast<size_t>(std::max(nRows, 0)) * nRowSize);
    PaluReadTextTableRecords(tTable.hTable, tFields, vRows.data(), std::max(nRows, 0), nRowSize);
    EXPECT_EQ(sgvValueCalls.size(), static_cast<size_t>(std::max(nRows, 0)));
    for (size_t nCall = 0; nCall < sgvValueCalls.size(); ++nCall)
    {
        EXPECT_EQ(sgvValueCalls[nCall].nRow, static_cast<int32_t>(nCall));
        EXPECT_EQ(sgvValueCalls[nCall].pRow, vRows.data() + nCall * nRowSize);
    }
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        // The text field takes at most five characters, so its terminator must lie in the first
        // six bytes of the row, whatever the cell held.
        EXPECT_NE(std::memchr(vRows.data() + nRow * nRowSize, 0, 6), nullptr) << "row " << nRow;
    }
    // Code keys are appended for each row, empty or repeated, so the counts are equal. Name keys
    // are shared between equal cells, so their count can only be the same or lower.
    EXPECT_EQ(PaluGetLinkCount(hCodes), nRows);
    EXPECT_LE(PaluGetLinkCount(hNames), nRows);
    PaluFreeLinkTable(hCodes);
    PaluFreeLinkTable(hNames);
    return nRows;
}

int sOpenAndConvert(const std::string& sText)
{
    return sOpenAndConvert(sText.data(), sText.size());
}

TEST(PaluTextTable, RandomBytesFollowTheLayoutRules)
{
    // A fixed seed gives the same 3000 texts on each run, so a failure can be repeated and the
    // counts at the end stay stable.
    std::mt19937 tRandom(20240611);
    // An array of single characters and not a string literal: sizeof then counts exactly the
    // listed pieces, with the NUL as one of them and no terminator added.
    const char cPieces[] = {'\t', '\n', '\r', '"', '\0', '0', '1', '-', 'x', 'a', 'b', 'c', ' '};
    int nOpened = 0;
    int nWithRows = 0;
    for (int nRound = 0; nRound < 3000; ++nRound)
    {
        const size_t nLength = tRandom() % 200;
        std::string sText;
        // Even rounds start with a good header and so always open; odd rounds also put the header
        // itself at the mercy of the random bytes.
        if (nRound % 2 == 0)
        {
            sText = "a\tb\tc\n";
        }
        for (size_t nByte = 0; nByte < nLength; ++nByte)
        {
            const uint32_t dwDraw = tRandom();
            // Every third round draws from all 256 byte values. The others draw from the
            // characters the parser treats specially, which gives far more line ends, tabs and
            // quotes.
            sText.push_back(nRound % 3 == 0 ? static_cast<char>(dwDraw & 0xFF)
                                            : cPieces[dwDraw % sizeof(cPieces)]);
        }
        // A buffer of exactly the text's size, so that ASan sees any read past it.
        const std::vector<char> vExact(sText.begin(), sText.end());
        const int nRows = sOpenAndConvert(vExact.data(), vExact.size());
        nOpened += nRows >= 0 ? 1 : 0;
        nWithRows += nRows > 0 ? 1 : 0;
    }
    // The texts reach past the header checks into the rows.
    EXPECT_GT(nOpened, 2000);
    // The even rounds number 1500, so both limits can only be passed when enough texts without the
    // prepared header also open, and some of those have rows.
    EXPECT_GT(nWithRows, 1500);
}

TEST(PaluTextTable, HugeRowsAndHeadersKeepTheirShape)
{
    // A row of far more cells than the header, and a header of many columns over short rows.
    EXPECT_EQ(sOpenAndConvert("a\tb\tc\n" + std::string(200000, '\t') + "x\n1\t2\t3"), 2);
    // The 10000 empty lines count as rows because "z" follows them, which makes 10001. Each is far
    // shorter than the header of 50001 columns; storing every column for each row would take about
    // 500 million cells.
    std::string sWide;
    for (int nColumn = 0; nColumn < 50000; ++nColumn)
    {
        sWide += "col" + std::to_string(nColumn) + "\t";
    }
    sWide += "c\n" + std::string(10000, '\n') + "z\n";
    EXPECT_EQ(sOpenAndConvert(sWide), 10001);
    // A single long line is only a header, so the table opens with 0 rows.
    EXPECT_EQ(sOpenAndConvert(std::string(100000, 'a')), 0);
    EXPECT_EQ(sOpenAndConvert("a\n" + std::string(100000, '"')), 1);

    // The long quoted cell is cut to its field.
    const std::vector<uint8_t> vRow =
        sReadRows("a\n" + std::string(100000, '"') + "\n", {{"a", FIELDTYPE_STRING, 5, 0, nullptr}}, 6);
    // The enclosing pair is removed first, which leaves 99998 quotes, and the field then keeps
    // five of them and its terminator.
    EXPECT_STREQ(reinterpret_cast<const char*>(vRow.data()), "\"\"\"\"\"");
}

} // namespace
