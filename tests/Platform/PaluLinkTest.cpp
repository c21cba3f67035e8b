// Link tables: keys in the order of addition, first-match finds, reports of misses.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

namespace
{

// Frees the link table at the end of a test.
struct SLinkHolder
{
    // Every holder makes a table of its own, so one test can hold two without mixing their
    // indexes.
    HPALULINK hLink = PaluCreateLinkTable(__FILE__, __LINE__);
    // This also runs when a failed ASSERT_ macro returns early from the test, so the table is
    // freed on that path too.
    ~SLinkHolder() { PaluFreeLinkTable(hLink); }
};

TEST(PaluLink, CodesTakeIndexesInOrderAndFindAnswersTheFirstMatch)
{
    SLinkHolder tLink;
    ASSERT_NE(tLink.hLink, nullptr);
    EXPECT_EQ(PaluAddLinkCode(tLink.hLink, PaluMakeCode("ab")), 0);
    EXPECT_EQ(PaluAddLinkCode(tLink.hLink, PaluMakeCode("cd")), 1);
    // A repeated key is not merged with its earlier entry: it takes index 2 and counts, though the
    // find from below still answers 0.
    EXPECT_EQ(PaluAddLinkCode(tLink.hLink, PaluMakeCode("ab")), 2);
    EXPECT_EQ(PaluGetLinkCount(tLink.hLink), 3);

    EXPECT_EQ(PaluFindLinkCode(tLink.hLink, PaluMakeCode("ab"), 0), 0);
    EXPECT_EQ(PaluFindLinkCode(tLink.hLink, PaluMakeCode("cd"), 0), 1);
    EXPECT_EQ(PaluFindLinkCode(tLink.hLink, PaluMakeCode("zz"), 0), -1);
    EXPECT_EQ(PaluGetLinkCode(tLink.hLink, 2), PaluMakeCode("ab"));
    // Index 1 is in range but holds a code, so it has no name to give.
    EXPECT_EQ(PaluGetLinkName(tLink.hLink, 1), nullptr);
}

TEST(PaluLink, NamesCompareExactlyAndStayInPlace)
{
    SLinkHolder tLink;
    EXPECT_EQ(PaluAddLinkName(tLink.hLink, "cinder shot"), 0);
    EXPECT_EQ(PaluAddLinkName(tLink.hLink, "Cinder shot"), 1);
    EXPECT_EQ(PaluAddLinkName(tLink.hLink, "cinder shot"), 2);
    // An empty name is an ordinary key with its own index, while a null name is refused with -1 by
    // both add and find.
    EXPECT_EQ(PaluAddLinkName(tLink.hLink, ""), 3);

    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "cinder shot", 0), 0);
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "Cinder shot", 0), 1);
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "CINDER SHOT", 0), -1);
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "cinder shot ", 0), -1);
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "", 0), 3);
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, nullptr, 0), -1);
    EXPECT_EQ(PaluAddLinkName(tLink.hLink, nullptr), -1);

    // A name given back stays valid while the table grows.
    const char* szFirst = PaluGetLinkName(tLink.hLink, 0);
    for (int nName = 0; nName < 5000; ++nName)
    {
        PaluAddLinkName(tLink.hLink, ("n" + std::to_string(nName)).c_str());
    }
    EXPECT_STREQ(szFirst, "cinder shot");
    // Compares the pointers, not the text: the 5000 additions must not have moved the stored name.
    EXPECT_EQ(PaluGetLinkName(tLink.hLink, 0), szFirst);
    // An entry added by name reads as code 0, so a 0 from this call does not by itself prove that
    // the index is out of range.
    EXPECT_EQ(PaluGetLinkCode(tLink.hLink, 0), 0u);
}

TEST(PaluLink, CodesAndNamesShareOneIndexSequence)
{
    SLinkHolder tLink;
    EXPECT_EQ(PaluAddLinkCode(tLink.hLink, PaluMakeCode("x")), 0);
    EXPECT_EQ(PaluAddLinkName(tLink.hLink, "x"), 1);
    // The same text was added as a code at 0 and as a name at 1; each find must pass over the
    // entry of the other kind.
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "x", 0), 1);
    EXPECT_EQ(PaluFindLinkCode(tLink.hLink, PaluMakeCode("x"), 0), 0);
}

TEST(PaluLink, MissesAreLoggedOnlyWithTheReportFlag)
{
    SLinkHolder tLink;
    PaluAddLinkCode(tLink.hLink, PaluMakeCode("hp"));
    PaluAddLinkName(tLink.hLink, "axe");
    katest::LogCapture tLog;

    EXPECT_EQ(PaluFindLinkCode(tLink.hLink, PaluMakeCode("mp"), 0), -1);
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "Axe", 0), -1);
    EXPECT_TRUE(tLog.Lines().empty());

    EXPECT_EQ(PaluFindLinkCode(tLink.hLink, PaluMakeCode("mp"), 1), -1);
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "Axe", 1), -1);
    // Hits stay silent even with the flag set, so these four calls leave two lines.
    EXPECT_EQ(PaluFindLinkCode(tLink.hLink, PaluMakeCode("hp"), 1), 0);
    EXPECT_EQ(PaluFindLinkName(tLink.hLink, "axe", 1), 1);
    // Stops the test on a wrong count, because the lines below index the list directly.
    ASSERT_EQ(tLog.Lines().size(), 2u);
    EXPECT_EQ(tLog.Lines()[0], "Couldn't find link code: mp");
    EXPECT_EQ(tLog.Lines()[1], "Couldn't find link name: Axe");
}

TEST(PaluLink, OutOfRangeIndexesAndNullHandlesAreTolerated)
{
    SLinkHolder tLink;
    PaluAddLinkCode(tLink.hLink, 7);
    EXPECT_EQ(PaluGetLinkCode(tLink.hLink, -1), 0u);
    // With one entry only index 0 is valid, so 1 is the first index past the end.
    EXPECT_EQ(PaluGetLinkCode(tLink.hLink, 1), 0u);
    EXPECT_EQ(PaluGetLinkName(tLink.hLink, 5), nullptr);

    EXPECT_EQ(PaluFindLinkCode(nullptr, 7, 0), -1);
    EXPECT_EQ(PaluFindLinkName(nullptr, "a", 0), -1);
    EXPECT_EQ(PaluGetLinkCount(nullptr), 0);
    EXPECT_EQ(PaluAddLinkCode(nullptr, 7), -1);
    EXPECT_EQ(PaluAddLinkName(nullptr, "a"), -1);
    EXPECT_EQ(PaluGetLinkCode(nullptr, 0), 0u);
    EXPECT_EQ(PaluGetLinkName(nullptr, 0), nullptr);
    PaluFreeLinkTable(nullptr);
}

TEST(PaluLink, LargeTablesFindEveryKeyAtItsIndex)
{
    constexpr int nKeys = 20000;
    SLinkHolder tCodes;
    SLinkHolder tNames;
    for (int nKey = 0; nKey < nKeys; ++nKey)
    {
        // The odd multiplier, wrapping modulo 2^32, gives each key a different scattered code: 0,
        // 2654435761, 1013904226 and so on. A duplicate would make the find below answer the lower
        // index.
        ASSERT_EQ(PaluAddLinkCode(tCodes.hLink, static_cast<uint32_t>(nKey) * 2654435761u), nKey);
        ASSERT_EQ(PaluAddLinkName(tNames.hLink, ("row " + std::to_string(nKey)).c_str()), nKey);
    }
    for (int nKey = 0; nKey < nKeys; ++nKey)
    {
        ASSERT_EQ(PaluFindLinkCode(tCodes.hLink, static_cast<uint32_t>(nKey) * 2654435761u, 0), nKey);
        ASSERT_EQ(PaluFindLinkName(tNames.hLink, ("row " + std::to_string(nKey)).c_str(), 0), nKey);
        // The string passed to the add was a temporary, so this match shows that the table keeps
        // its own copy.
        ASSERT_STREQ(PaluGetLinkName(tNames.hLink, nKey), ("row " + std::to_string(nKey)).c_str());
    }
    EXPECT_EQ(PaluGetLinkCount(tNames.hLink), nKeys);
}

} // namespace
