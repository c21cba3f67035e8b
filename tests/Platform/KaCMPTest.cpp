// The tile library and the tile file writer: listings, images, accumulating
// loads, lookups and the files KaCMP refuses.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "Platform/KaCMP/KaCMP.h"
#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"
#include "tools/TileFiles/TileFileWriter.h"

namespace
{

// Each test gets a scratch directory that serves as both data root and output root, so a file
// written by WriteListing can be loaded by its name relative to that directory. The tile area is
// caller-owned memory: loads add to it, and it must be given back through KaCMPFreeTileLibrary.
class KaCMPTest : public ::testing::Test
{
protected:
    // Setting the data root also forgets the cached files, so the cache counts a test checks do
    // not include files loaded by an earlier one.
    void SetUp() override
    {
        PaluSetDataRoot(m_tData.Path().c_str());
        PaluSetOutputRoot(m_tData.Path().c_str());
    }
    // Tests may already have freed the area themselves; it is all zeros then, and freeing it again
    // must do no harm.
    void TearDown() override { KaCMPFreeTileLibrary(m_abArea.data()); }

    // A failed ASSERT leaves this helper but not the calling test, which goes on without the file.
    void WriteListing(const std::string& sName, const std::string& sListing) const
    {
        std::vector<SKACMPTILE> vTiles;
        std::string sError;
        ASSERT_TRUE(TileFileParseListing(sListing, &vTiles, &sError)) << sError;
        ASSERT_TRUE(TileFileWrite((m_tData.Path() / sName).string(), vTiles, &sError)) << sError;
    }

    katest::ScratchDir m_tData;
    katest::LogCapture m_tLog;
    std::array<uint8_t, 128> m_abArea{}; // zero-filled: empty
};

TEST_F(KaCMPTest, FilesAccumulateInOneAreaAndAreFoundByOrientationStyleAndSequence)
{
    WriteListing("TILES/a.kt1", "# floors\n0 0 0 4 0 -\n0 0 1 1 0 -\n\n0 0 0 2 0x100 -\n");
    // The columns are orientation, style, sequence, rarity, flags and collision mask, where "-"
    // gives no mask. A mask is five groups of five bytes, so the FF in group 2 at place 2 becomes
    // byte 2 * 5 + 2 = 12, and the last group fills bytes 20 to 24.
    WriteListing("TILES/b.kt1", "1 0 0 3 5 0000000000/0000000000/0000FF0000/0000000000/01020304A5\n");
    EXPECT_EQ(KaCMPGetTileCount(m_abArea.data()), 0);
    EXPECT_EQ(KaCMPLoadTileFile(m_abArea.data(), "TILES\\a.kt1"), 1);
    EXPECT_EQ(KaCMPLoadTileFile(m_abArea.data(), "tiles/B.KT1"), 1); // backslashes and case do not matter
    // Three tiles from the first file, whose comment and blank line count for nothing, plus one
    // from the second.
    EXPECT_EQ(KaCMPGetTileCount(m_abArea.data()), 4);

    std::array<HKACMPTILE, 40> ahTiles{};
    // The first and third rows of a.kt1 share the key 0, 0, 0 and come back in file order: rarity
    // 4 first, then the one with flag 0x100.
    ASSERT_EQ(KaCMPFindTiles(m_abArea.data(), 0, 0, 0, ahTiles.data(), 40), 2);
    EXPECT_EQ(KaCMPGetTileRarity(ahTiles[0]), 4);
    EXPECT_EQ(KaCMPGetTileFlags(ahTiles[1]), KACMP_TILE_FLAG_ANIMATED);
    // Two tiles match, but the result is capped at the room in the caller's array.
    EXPECT_EQ(KaCMPFindTiles(m_abArea.data(), 0, 0, 0, ahTiles.data(), 1), 1);
    ASSERT_EQ(KaCMPFindTiles(m_abArea.data(), 1, 0, 0, ahTiles.data(), 40), 1);
    const uint8_t* pbMask = KaCMPGetTileCollisionMask(ahTiles[0]);
    EXPECT_EQ(pbMask[12], 0xFF);
    EXPECT_EQ(pbMask[20], 0x01);
    EXPECT_EQ(pbMask[24], 0xA5);
    EXPECT_EQ(KaCMPGetTileStyle(ahTiles[0]), 0);
    EXPECT_EQ(KaCMPGetTileSequence(ahTiles[0]), 0);

    KaCMPFreeTileLibrary(m_abArea.data());
    // Freeing puts the area back to its empty state of all zeros, so lookups on it find nothing
    // instead of following old handles.
    EXPECT_EQ(m_abArea, (std::array<uint8_t, 128>{}));
    EXPECT_EQ(KaCMPFindTiles(m_abArea.data(), 0, 0, 0, ahTiles.data(), 40), 0);
}

TEST_F(KaCMPTest, UnreadableOrMalformedFilesAddNothingAndAreLogged)
{
    WriteListing("good.kt1", "0 0 0 1 0 -\n");
    std::string sImage = m_tData.Read("good.kt1");
    // One byte too few and one too many are both refused: the size must match the contents
    // exactly.
    m_tData.Write("short.kt1", sImage.substr(0, sImage.size() - 1));
    m_tData.Write("long.kt1", sImage + "x");
    m_tData.Write("magic.kt1", "XXXX" + sImage.substr(4));
    m_tData.Write("header.kt1", sImage.substr(0, 6));
    std::string sNegative = sImage;
    // Read as a little-endian signed 32-bit number, bytes 8 to 11 are now negative, because the
    // top byte is 0xFF.
    sNegative[8] = '\xFF';
    sNegative[11] = '\xFF';
    m_tData.Write("negative.kt1", sNegative);
    for (const char* szName :
         {"missing.kt1", "short.kt1", "long.kt1", "magic.kt1", "header.kt1", "negative.kt1"})
    {
        EXPECT_EQ(KaCMPLoadTileFile(m_abArea.data(), szName), 0) << szName;
        // None of the names contains another, so each count belongs to its own file although one
        // capture spans the loop.
        EXPECT_EQ(m_tLog.Count(szName), 1u) << szName;
    }
    EXPECT_EQ(KaCMPGetTileCount(m_abArea.data()), 0);
}

TEST_F(KaCMPTest, AFileIsReadOnceAndSharedUntilARootIsSet)
{
    WriteListing("TILES/shared.kt1", "0 0 0 4 0 -\n0 0 0 2 0 -\n");
    // TearDown frees the fixture's area alone, so these two are freed at the end of the test.
    std::array<uint8_t, 128> abSecond{};
    std::array<uint8_t, 128> abThird{};
    ASSERT_EQ(KaCMPLoadTileFile(m_abArea.data(), "TILES\\shared.kt1"), 1);
    EXPECT_EQ(KaCMPGetCachedTileFileCount(), 1);
    // Changed on disk, the file is not read again: the second area shares the
    // first one's tiles, handle for handle.
    WriteListing("TILES/shared.kt1", "0 0 0 9 0 -\n");
    ASSERT_EQ(KaCMPLoadTileFile(abSecond.data(), "TILES\\shared.kt1"), 1);
    std::array<HKACMPTILE, 40> ahFirst{};
    std::array<HKACMPTILE, 40> ahSecond{};
    ASSERT_EQ(KaCMPFindTiles(m_abArea.data(), 0, 0, 0, ahFirst.data(), 40), 2);
    ASSERT_EQ(KaCMPFindTiles(abSecond.data(), 0, 0, 0, ahSecond.data(), 40), 2);
    // Whole arrays are compared: two equal handles, then the 38 slots left null in both.
    EXPECT_EQ(ahFirst, ahSecond);
    EXPECT_EQ(KaCMPGetCachedTileFileCount(), 1);

    // The first area lets its tiles go; the second keeps them.
    KaCMPFreeTileLibrary(m_abArea.data());
    // The handle was shared with the area just freed. Its tile still reads as rarity 2, so the
    // parsed file lives as long as one area holds it.
    EXPECT_EQ(KaCMPGetTileRarity(ahSecond[1]), 2);

    // A root set again (here the same one) forgets the cache, not the areas.
    PaluSetDataRoot(m_tData.Path().c_str());
    ASSERT_EQ(KaCMPLoadTileFile(abThird.data(), "TILES\\shared.kt1"), 1);
    ASSERT_EQ(KaCMPFindTiles(abThird.data(), 0, 0, 0, ahFirst.data(), 40), 1);
    EXPECT_EQ(KaCMPGetTileRarity(ahFirst[0]), 9);
    // Two copies of the file now exist side by side: the third area sees the rewritten rarity 9,
    // the second still the old 4.
    EXPECT_EQ(KaCMPGetTileRarity(ahSecond[0]), 4);
    KaCMPFlushTileCache();
    EXPECT_EQ(KaCMPGetCachedTileFileCount(), 0);
    // Flushing empties the cache, but an area that has loaded the file keeps its tile.
    EXPECT_EQ(KaCMPGetTileCount(abThird.data()), 1);
    KaCMPFreeTileLibrary(abSecond.data());
    KaCMPFreeTileLibrary(abThird.data());
}

TEST_F(KaCMPTest, ThreadsLoadingOneFileShareOneCopy)
{
    WriteListing("TILES/many.kt1", "0 0 0 1 0 -\n0 1 0 1 0 -\n");
    constexpr int kThreads = 4;
    std::array<HKACMPTILE, kThreads> ahSeen{};
    {
        // The threads join when the vector goes out of scope, so the handles are complete before
        // they are compared below.
        std::vector<std::jthread> vThreads;
        for (HKACMPTILE& rhSeen : ahSeen)
        {
            // Each thread writes to its own element of ahSeen, so the results need no lock.
            vThreads.emplace_back(
                [&rhSeen]
                {
                    for (int nRound = 0; nRound < 50; ++nRound)
                    {
                        // A fresh area each round makes 4 * 50 = 200 loads and frees that overlap
                        // across the threads.
                        std::array<uint8_t, 128> abArea{};
                        EXPECT_EQ(KaCMPLoadTileFile(abArea.data(), "TILES/many.kt1"), 1);
                        EXPECT_EQ(KaCMPFindTiles(abArea.data(), 0, 1, 0, &rhSeen, 1), 1);
                        KaCMPFreeTileLibrary(abArea.data());
                    }
                });
        }
    }
    for (HKACMPTILE hSeen : ahSeen)
    {
        EXPECT_EQ(hSeen, ahSeen[0]) << "one parsed copy for every thread";
    }
    // By now each thread has freed its areas, so no area holds this tile any more.
    EXPECT_EQ(KaCMPGetTileStyle(ahSeen[0]), 1) << "the cache keeps the file alive";
}

TEST_F(KaCMPTest, ListingErrorsNameTheLine)
{
    const struct
    {
        const char* szListing;
        const char* szError;
    } atCases[] = {
        {"0 0 0 1 0\n", "line 1: expected"},
        {"# c\n0 0 0 1 0 - extra\n", "line 2: expected"},
        {"0 0 x 1 0 -\n", "line 1: 'x' is not a 32-bit number"},
        {"0 0 0 1 0x100000000 -\n", "line 1: '0x100000000' is not a 32-bit number"},
        {"0 0 0 1 0 00000000/0000000000/0000000000/0000000000/0000000000\n", "line 1: the collision"},
        {"0 0 0 1 0 0000000000/0000000000/00000000zz/0000000000/0000000000\n", "line 1: the collision"},
    };
    for (const auto& tCase : atCases)
    {
        std::vector<SKACMPTILE> vTiles;
        std::string sError;
        EXPECT_FALSE(TileFileParseListing(tCase.szListing, &vTiles, &sError)) << tCase.szListing;
        // Finding the text at position 0 makes this a prefix test; the rest of the message is left
        // open.
        EXPECT_EQ(sError.rfind(tCase.szError, 0), 0u) << sError;
    }
}

TEST_F(KaCMPTest, BundledListingsBuildIntoTheOutputRoot)
{
    m_tData.Write("data/DATA/GLOBAL/TILES/Act9/x.kt1.txt", "0 0 0 1 0 -\n0 0 0 1 0 -\n");
    // This name lacks the .kt1.txt ending, and its text would not parse as a listing, so the build
    // succeeds only if it passes the file over.
    m_tData.Write("data/DATA/GLOBAL/TILES/Act9/notes.txt", "not a listing");
    std::string sError;
    ASSERT_TRUE(
        TileFilesBuildBundled((m_tData.Path() / "data").string(), (m_tData.Path() / "out").string(), &sError))
        << sError;
    // The build drops .txt and keeps the directories below the output directory. The data root is
    // the scratch directory, hence the leading "out". Both identical rows survive as separate
    // tiles.
    EXPECT_EQ(KaCMPLoadTileFile(m_abArea.data(), "out\\DATA\\GLOBAL\\TILES\\Act9\\x.kt1"), 1);
    EXPECT_EQ(KaCMPGetTileCount(m_abArea.data()), 2);
}

} // namespace
