// Localised strings and the 16-bit text helpers of KaLang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/KaLang/KaLang.h"
#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

namespace
{

// A zero-terminated 16-bit text from a literal.
std::vector<Unicode> sText(std::u16string_view sLiteral)
{
    // One element more than the literal holds, for the terminator.
    std::vector<Unicode> vText(sLiteral.size() + 1, Unicode(u'\0'));
    std::copy(sLiteral.begin(), sLiteral.end(), vText.begin());
    return vText;
}

std::u16string sString(const Unicode* pText)
{
    // Null and empty text both give an empty string here, so a test that must tell them apart
    // compares the pointer first.
    std::u16string sResult;
    for (; pText != nullptr && pText->wChar != 0; ++pText)
    {
        sResult += pText->wChar;
    }
    return sResult;
}

// Loads a table from text, dropping whatever was loaded before.
bool sLoad(const std::string& sTable)
{
    // A refused load keeps the table already in place, so without this the old strings would still
    // answer after a failure.
    KaLangFreeStrings();
    return KaLangLoadStringsFromMemory(sTable.data(), sTable.size(), "test");
}

// The string table is shared by the whole process, so it is dropped after each test to keep one
// test's keys out of the next. The tests of the text helpers load no table and do without this
// fixture.
class KaLangStrings : public ::testing::Test
{
protected:
    void TearDown() override { KaLangFreeStrings(); }
};

TEST(KaLangUnicode, CopyAppendAndLength)
{
    Unicode tBuffer[16];
    // The vector made by sText lives until the end of the full expression, long enough for the
    // call that reads its data.
    Unicode::strcpy(tBuffer, sText(u"<").data());
    Unicode::strcat(tBuffer, sText(u"Mage").data());
    EXPECT_EQ(Unicode::strcat(tBuffer, sText(u">").data()), tBuffer);
    EXPECT_EQ(sString(tBuffer), u"<Mage>");
    EXPECT_EQ(Unicode::strlen(tBuffer), 6u);
    EXPECT_EQ(Unicode::strlen(sText(u"").data()), 0u);
    // A null text counts as length 0 rather than being read.
    EXPECT_EQ(Unicode::strlen(nullptr), 0u);
}

TEST(KaLangUnicode, StrncpyWritesExactlyCountCharacters)
{
    struct SCASE
    {
        std::u16string_view sSource;
        int nCount;
        std::u16string_view sExpected; // the nCount characters written
    };
    // The expected texts with zeros in them are given an explicit length, since a view made from
    // the bare literal would end at the first zero.
    const SCASE tCases[] = {
        {u"Ranger", 8, std::u16string_view(u"Ranger\0\0", 8)}, // padded with zeros
        {u"Ranger of Wild Lands", 16, u"Ranger of Wild L"},    // cut, no terminator
        {u"Sixteen chars!!!", 16, u"Sixteen chars!!!"},
        {u"", 3, std::u16string_view(u"\0\0\0", 3)},
        {u"abc", 0, u""},
    };
    for (const SCASE& tCase : tCases)
    {
        // The buffer is longer than the largest count, 16, so the element just past the count
        // exists and shows by its '#' whether it was overwritten.
        Unicode tBuffer[20];
        std::fill(std::begin(tBuffer), std::end(tBuffer), Unicode(u'#'));
        Unicode::strncpy(tBuffer, sText(tCase.sSource).data(), tCase.nCount);
        // The comparison covers exactly nCount characters, padding included; sString would stop at
        // the first zero and miss it.
        EXPECT_EQ(std::u16string(tBuffer, tBuffer + tCase.nCount), tCase.sExpected);
        EXPECT_EQ(tBuffer[tCase.nCount].wChar, u'#') << "wrote past the count";
    }
}

TEST(KaLangUnicode, WidenAndNarrowStopAtTheCountAndTerminate)
{
    struct SCASE
    {
        const char* szSource;
        int nCount;
        std::u16string_view sWide;
    };
    // The count leaves out the terminator: with 15, the long name is cut after its 15th character,
    // the K, and the zero goes to index 15.
    const SCASE tCases[] = {
        {"Ranger", 15, u"Ranger"},
        {"AVeryLongClassKeyName", 15, u"AVeryLongClassK"},
        {"\xE9t\xE9", 15, u"\u00E9t\u00E9"}, // 8-bit Latin-1 widens byte by byte
        {"abc", 0, u""},
    };
    for (const SCASE& tCase : tCases)
    {
        Unicode tWide[20];
        std::fill(std::begin(tWide), std::end(tWide), Unicode(u'#'));
        EXPECT_EQ(Unicode::toUnicode(tWide, tCase.szSource, tCase.nCount),
                  static_cast<int>(tCase.sWide.size()));
        EXPECT_EQ(sString(tWide), tCase.sWide);
        // Index size() holds the terminator, so the next one must be untouched. With count 0 that
        // means a zero at index 0 and '#' at index 1.
        EXPECT_EQ(tWide[tCase.sWide.size() + 1].wChar, u'#');
    }

    // Narrowing: characters above 255 become '?'; 64 characters plus the terminator at most.
    char szNarrow[66];
    // 66 bytes are 64 characters, the terminator and one guard byte that must stay '#'.
    std::memset(szNarrow, '#', sizeof(szNarrow));
    EXPECT_EQ(Unicode::unicode2Win(szNarrow, sText(u"\u00FCber \u2192 north").data(), 64), 12);
    // The first character stands apart because a hex escape takes in all hex digits that follow,
    // and the b and e of "ber" are such digits.
    EXPECT_EQ(std::string(szNarrow), std::string(1, '\xFC') + "ber ? north");
    const std::vector<Unicode> vLong = sText(std::u16string(100, u'x'));
    std::memset(szNarrow, '#', sizeof(szNarrow));
    EXPECT_EQ(Unicode::unicode2Win(szNarrow, vLong.data(), 64), 64);
    EXPECT_EQ(std::strlen(szNarrow), 64u);
    EXPECT_EQ(szNarrow[65], '#');
}

TEST_F(KaLangStrings, LookupsByKeyAndId)
{
    // The table mixes the forms a loader must accept: CRLF line ends, a blank line, an empty text
    // and a last row without a line end. The literal is split before "e" so that the letter does
    // not join the hex escape.
    ASSERT_TRUE(sLoad("id\tkey\ttext\r\n"
                      "1\tRanger\tRanger of Wild Lands\r\n"
                      "\r\n"
                      "7\tEmpty\t\r\n"
                      "8\tWide\tGr\xC3\xBC\xC3\x9F"
                      "e \xE2\x86\x92 \xF0\x9F\x98\x80\r\n"
                      "5382\tMissingText\t(missing)"));
    struct SCASE
    {
        const char* szKey;
        uint32_t dwId;
        const char16_t* szText; // null: no text
    };
    // An id of 0 stands for a key that is not found; no row can have it, as ids start at 1. The
    // last character of "Wide" lies above 0xFFFF and takes two 16-bit units.
    const SCASE tCases[] = {
        {"Ranger", 1, u"Ranger of Wild Lands"},
        {"Empty", 7, u""},
        {"Wide", 8, u"Gr\u00FC\u00DFe \u2192 \U0001F600"},
        {"MissingText", 5382, u"(missing)"},
        {"ranger", 0, nullptr}, // keys compare exactly
        {"", 0, nullptr},
        {"Unknown", 0, nullptr},
    };
    for (const SCASE& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szKey);
        uint32_t dwOut = 0xDEADBEEF;
        EXPECT_EQ(KaLangGetStringId(tCase.szKey, &dwOut), tCase.dwId);
        EXPECT_EQ(dwOut, tCase.dwId != 0 ? tCase.dwId : 0xDEADBEEF); // an unknown key leaves the preset
        const Unicode* pText = KaLangGetStringByKey(tCase.szKey);
        if (tCase.szText == nullptr)
        {
            EXPECT_EQ(pText, nullptr);
            continue;
        }
        // An empty text is a real entry: "Empty" yields a pointer to a lone terminator, not null.
        ASSERT_NE(pText, nullptr);
        EXPECT_EQ(sString(pText), tCase.szText);
        // Lookup by id and by key must return the same pointer, not merely equal text.
        EXPECT_EQ(KaLangGetStringById(static_cast<uint16_t>(tCase.dwId)), pText);
    }
    EXPECT_EQ(KaLangGetStringById(0), nullptr);
    // Id 2 falls in the gap between the rows 1 and 7.
    EXPECT_EQ(KaLangGetStringById(2), nullptr);
    EXPECT_EQ(KaLangGetStringId(nullptr, nullptr), 0u);
    EXPECT_EQ(KaLangGetLanguage(), 0);

    KaLangFreeStrings();
    EXPECT_EQ(KaLangGetStringId("Ranger", nullptr), 0u);
    EXPECT_EQ(KaLangGetStringById(1), nullptr);
}

TEST_F(KaLangStrings, MalformedTablesAreRejectedAndKeepTheOldTable)
{
    // Kept as an array so that its size is known: a string built from the bare literal would end
    // at the zero byte and lose the very thing tested.
    static constexpr char sgcZeroByte[] = "id\tkey\ttext\n5\tA\tx\0y\n";
    struct SCASE
    {
        std::string sTable;
        const char* szLog;
    };
    const SCASE tCases[] = {
        {"", "line 0: the file is empty"},
        {"1\tRanger\tRanger\n", "line 1: the header"},
        {"id\tkey\n", "line 1: the header"},
        {"id\tkey\ttext\n1\tRanger\n", "line 2: a row has exactly three"},
        {"id\tkey\ttext\n1\tRanger\tA\tB\n", "line 2: a row has exactly three"},
        {"id\tkey\ttext\n0\tZero\tA\n", "line 2: the id must be"},
        {"id\tkey\ttext\n65536\tBig\tA\n", "line 2: the id must be"},
        {"id\tkey\ttext\n-1\tNeg\tA\n", "line 2: the id must be"},
        {"id\tkey\ttext\n\t\tA\n", "line 2: the id must be"},
        {"id\tkey\ttext\n5\t\tA\n", "line 2: empty key"},
        {"id\tkey\ttext\n5\tA\tA\n5\tB\tB\n", "line 3: duplicate id"},
        {"id\tkey\ttext\n5\tA\tA\n6\tA\tB\n", "line 3: duplicate key"},
        {"id\tkey\ttext\n5\tA\tbad \xC3\n", "line 2: the text is not valid UTF-8"},
        {"id\tkey\ttext\n5\tA\t\xC0\xAF\n", "line 2: the text is not valid UTF-8"},     // overlong
        {"id\tkey\ttext\n5\tA\t\xED\xA0\x80\n", "line 2: the text is not valid UTF-8"}, // surrogate
        {std::string(sgcZeroByte, sizeof(sgcZeroByte) - 1), "line 2: zero byte"},
    };
    // Loaded once before the loop, this row must outlive each refusal below.
    ASSERT_TRUE(sLoad("id\tkey\ttext\n3\tKept\tstill here\n"));
    for (const SCASE& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szLog);
        // A new capture for each case keeps messages of earlier cases out of the count of one.
        katest::LogCapture tLog;
        EXPECT_FALSE(KaLangLoadStringsFromMemory(tCase.sTable.data(), tCase.sTable.size(), "bad.txt"));
        EXPECT_EQ(tLog.Count(std::string("String table bad.txt rejected at ") + tCase.szLog), 1u);
        EXPECT_EQ(KaLangGetStringId("Kept", nullptr), 3u);
    }
    EXPECT_FALSE(KaLangLoadStringsFromMemory(nullptr, 4, "null"));
    // A leading byte-order mark and a header alone make a valid, empty table.
    EXPECT_TRUE(KaLangLoadStringsFromMemory("\xEF\xBB\xBFid\tkey\ttext", 14, "bom"));
    // The 14 bytes were 3 of byte-order mark and 11 of header. A load that succeeds replaces the
    // old table even when it brings no rows.
    EXPECT_EQ(KaLangGetStringId("Kept", nullptr), 0u);
}

TEST_F(KaLangStrings, BundledTableHoldsTheIdsWithMeaning)
{
    PaluSetDataRoot((katest::SourceDir() / "data").c_str());
    // With a null path the loader picks its default table below the data root.
    ASSERT_TRUE(KaLangLoadStrings(nullptr));
    EXPECT_NE(KaLangGetStringById(KALANG_STRING_MISSING), nullptr);
    EXPECT_NE(KaLangGetStringById(KALANG_STRING_ITEM_NAME), nullptr);
    // 20 is the length of "Ranger of Wild Lands", the text the tests above give this key.
    EXPECT_EQ(Unicode::strlen(KaLangGetStringByKey("Ranger")), 20u);

    katest::LogCapture tLog;
    EXPECT_FALSE(KaLangLoadStrings("DATA\\LOCAL\\LNG\\absent.txt"));
    EXPECT_EQ(tLog.Count("absent.txt could not be opened"), 1u);
    // A file that cannot be opened leaves the loaded table in place, just as a malformed one does.
    EXPECT_NE(KaLangGetStringById(KALANG_STRING_MISSING), nullptr);
}

} // namespace
