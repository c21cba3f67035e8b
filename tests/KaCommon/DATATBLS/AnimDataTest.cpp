// The animation data file: lookups by name in the bucket layout, first event
// frames, and files whose counts do not match their size.
#include <gtest/gtest.h>

#include <cstring>

#include "AnimDataWriter.h"
#include "KaCommon/DATATBLS/AnimData.h"
#include "support/TableFolder.h"

namespace
{

// Drives the animation data table from written bytes to lookup answers. Load builds an image from
// entries, writes it under the test's data folder and keeps the loaded table in
// sgtDataTables.pAnimData, so it must run before Info asks the lookup for a name. The image tests
// skip the folder and hand bytes straight to the attach function, while the listing test covers
// the text parser that fills the same kind of entries.
class AnimDataTest : public katest::TableFolderTest
{
protected:
    void Load(const std::vector<SANIMDATAENTRY>& vEntries)
    {
        // A failed assertion returns from Load only; the calling test body would carry on without
        // a freshly loaded table.
        ASSERT_TRUE(AnimDataWriteFile((m_tData.Path() / "DATA/GLOBAL/AnimData.ka").string(),
                                      AnimDataBuildImage(vEntries)));
        sgtDataTables.pAnimData = DataTablesLoadAnimData(nullptr);
    }
    void TearDown() override
    {
        DataTablesFreeAnimData(sgtDataTables.pAnimData);
        // The pointer is cleared after the free so that later code cannot reach the released
        // table.
        sgtDataTables.pAnimData = nullptr;
    }
    struct SINFO
    {
        int nFound;
        int32_t nFrames, nRate, nFirst;
    };
    static SINFO Info(const char* szName)
    {
        // The lookup writes to its name argument, so a string literal must be copied into a
        // writable, zero-filled buffer first. A name of full length leaves no terminator.
        char szBuffer[ANIMDATA_NAME_SIZE] = {};
        std::memcpy(szBuffer, szName, strnlen(szName, ANIMDATA_NAME_SIZE));
        SINFO tInfo{};
        tInfo.nFound = DataTablesGetAnimDataFrameInfo(szBuffer, &tInfo.nFrames, &tInfo.nRate, &tInfo.nFirst);
        return tInfo;
    }
};

TEST_F(AnimDataTest, LookupsByNameFramesRatesAndFirstEvents)
{
    // "AB" and "BA" have the same byte sum and share a bucket.
    ASSERT_EQ(DataTablesAnimDataBucket("AB"), DataTablesAnimDataBucket("BA"));
    // Both orders sum to 65 + 66 = 131, so finding "AB" and "BA" apart needs a name comparison
    // inside the bucket.
    Load({{"AB", 20, 256, {}},
          {"BA", 200, 300, {}},
          {"XXA1HTH", 12, 128, {{7, 1}, {9, 2}}},
          {"EV", 300, 256, {{143, 4}}},
          {"XXA1HTHS", 16, 200, {{3, 1}}}});
    struct SCASE
    {
        const char* szName;
        SINFO tExpected;
    };
    // Without events the first frame is the smaller of the frame count and 144: 20 stays 20, 200
    // becomes 144. The default of an absent name is not capped and stays 2048.
    const SCASE kCases[] = {
        {"AB", {1, 20, 256, 20}},                                      // no events: the frame count
        {"BA", {1, 200, 300, 144}},                                    // no events past 144 frames: 144
        {"xxa1hth", {1, 12, 128, 7}},                                  // lower case finds the record
        {"EV", {1, 300, 256, 143}},    {"NOPE", {0, 2048, 256, 2048}}, // absent: the default
        {"xxa1hths", {1, 16, 200, 3}},                                 // eight letters fill the field
    };
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        const SINFO tInfo = Info(tCase.szName);
        EXPECT_EQ(tCase.tExpected.nFound, tInfo.nFound);
        EXPECT_EQ(tCase.tExpected.nFrames, tInfo.nFrames);
        EXPECT_EQ(tCase.tExpected.nRate, tInfo.nRate);
        EXPECT_EQ(tCase.tExpected.nFirst, tInfo.nFirst);
    }
    // The lookup upper-cases the caller's buffer in place, which the string comparison below pins
    // down.
    char szLower[ANIMDATA_NAME_SIZE] = {'x', 'x', 'a', '1', 'h', 't', 'h', 0};
    int32_t nFrames = 0, nRate = 0, nFirst = 0;
    DataTablesGetAnimDataFrameInfo(szLower, &nFrames, &nRate, &nFirst);
    EXPECT_STREQ("XXA1HTH", szLower);
}

TEST_F(AnimDataTest, AnEmptyFileLoadsAndAnswersTheDefault)
{
    Load({});
    EXPECT_EQ(0, Info("AB").nFound);
    EXPECT_EQ(2048u, sgtDataTables.pAnimData->tDefault.dwFramesPerDir);
    EXPECT_EQ(256, sgtDataTables.pAnimData->tDefault.dwAnimSpeed);
}

// Taking the image by value gives each call its own writable bytes, and only the verdict outlives
// them.
bool sAttaches(std::vector<uint8_t> vImage)
{
    SANIMDATATABLE tTable{};
    return DataTablesAnimDataAttachImage(&tTable, vImage.data(), vImage.size());
}

TEST(AnimDataImage, CountsMustAccountForTheWholeFile)
{
    const std::vector<uint8_t> vGood = AnimDataBuildImage({{"AB", 20, 256, {}}});
    EXPECT_TRUE(sAttaches(vGood));
    // The counts take 1024 bytes at four bytes each, and the single record adds 160.
    EXPECT_EQ(1024u + 160u, vGood.size());

    EXPECT_FALSE(sAttaches(std::vector<uint8_t>(vGood.begin(), vGood.end() - 1)));
    std::vector<uint8_t> vLong = vGood;
    vLong.push_back(0);
    EXPECT_FALSE(sAttaches(vLong));
    // The image holds no records, so each first count is a lie: negative, two records too many, or
    // a number whose product with 160 does not fit 32 bits.
    for (const int32_t nLie : {-1, 2, 0x7FFFFFFF})
    {
        std::vector<uint8_t> vLying = AnimDataBuildImage({});
        std::memcpy(vLying.data(), &nLie, sizeof(nLie));
        EXPECT_FALSE(sAttaches(vLying)) << nLie;
    }
    // 100 bytes do not even hold the 1024 bytes of counts.
    EXPECT_FALSE(sAttaches(std::vector<uint8_t>(vGood.begin(), vGood.begin() + 100)));
    EXPECT_FALSE(sAttaches({}));
}

TEST_F(AnimDataTest, ALyingFileEndsTheProcess)
{
    std::vector<uint8_t> vImage = AnimDataBuildImage({});
    const int32_t nLie = 5;
    // Overwrites the count at index 10, claiming five records, or 800 bytes, that the file does
    // not hold.
    std::memcpy(vImage.data() + 4 * 10, &nLie, sizeof(nLie));
    ASSERT_TRUE(AnimDataWriteFile((m_tData.Path() / "DATA/GLOBAL/AnimData.ka").string(), vImage));
    EXPECT_EXIT(DataTablesLoadAnimData(nullptr), ::testing::ExitedWithCode(255), "truncated or corrupt");
    EXPECT_EXIT(
        {
            std::filesystem::remove(m_tData.Path() / "DATA/GLOBAL/AnimData.ka");
            DataTablesLoadAnimData(nullptr);
        },
        ::testing::ExitedWithCode(255), "missing");
}

TEST(AnimDataListing, MalformedLinesAreNamed)
{
    const std::string sHeader = "CmfName\tFramesPerDir\tAnimSpeed\tEvents\n";
    std::vector<SANIMDATAENTRY> vEntries;
    std::string sError;
    ASSERT_TRUE(AnimDataParseListing(sHeader + "hkwlhth\t8\t256\t3:1 5:2\n", &vEntries, &sError)) << sError;
    ASSERT_EQ(1u, vEntries.size());
    EXPECT_EQ("HKWLHTH", vEntries[0].sName);
    // Each entry breaks one rule: a name above eight letters, a frame count that is no number, an
    // event frame above 143, an event value of zero, and a repeated name.
    const char* const kBad[] = {"TOOLONGNAME\t8\t256\n", "AB\tx\t256\n", "AB\t8\t256\t144:1\n",
                                "AB\t8\t256\t3:0\n", "AB\t8\t256\nAB\t8\t256\n"};
    for (const char* szBad : kBad)
    {
        vEntries.clear();
        EXPECT_FALSE(AnimDataParseListing(sHeader + szBad, &vEntries, &sError)) << szBad;
        EXPECT_NE(std::string::npos, sError.find("line ")) << sError;
    }
    EXPECT_FALSE(AnimDataParseListing("Name\tFrames\n", &vEntries, &sError));
}

} // namespace
