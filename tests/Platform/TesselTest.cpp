// String, memory, file-error and settings utilities of Tessel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"
#include "support/TestSupport.h"

namespace
{

// Reduces a comparison result to -1, 0 or 1, so the cases below fix only which text sorts first
// and not the size of the returned number.
int sSign(int nValue)
{
    return (nValue > 0) - (nValue < 0);
}

// Runs each row through TesselCompareString and checks the sign alone. The third argument limits
// how many characters count, and -1 lifts the limit; the call after the loop leaves it out and
// must then compare the whole texts as well.
TEST(TesselString, CompareOverAtMostNCharacters)
{
    struct SCASE
    {
        const char* szFirst;
        const char* szSecond;
        int nMax;
        int nSign;
    };
    // The 16-character row differs only from its 17th character on (X against Q), so it must count
    // as equal. In the last row 0xE9 is 233 as an unsigned byte and sorts after 'a' (97); read as
    // a signed char it would be negative and sort before it.
    const SCASE tCases[] = {
        {"min", "min", 32, 0},
        {"MIN", "min", 32, 0}, // letter case is ignored
        {"min", "max", 32, 1},
        {"max", "min", 32, -1},
        {"skill", "skills", 32, -1}, // the shorter text sorts first
        {"skill", "skills", 5, 0},   // only five characters count
        {"abcdefghijklmnopXYZ", "abcdefghijklmnopQRS", 16, 0},
        {"abc", "abd", 0, 0},  // nothing compared
        {"Bob", "bob", -1, 0}, // whole texts
        {"Bob", "Bobby", -1, -1},
        {nullptr, "", 16, 0}, // null reads as the empty text
        {nullptr, "a", 16, -1},
        {"\xE9", "a", 16, 1}, // bytes above 127 compare unsigned
    };
    for (const SCASE& tCase : tCases)
    {
        SCOPED_TRACE(std::string(tCase.szFirst ? tCase.szFirst : "(null)") + " / " + tCase.szSecond);
        EXPECT_EQ(sSign(TesselCompareString(tCase.szFirst, tCase.szSecond, tCase.nMax)), tCase.nSign);
    }
    EXPECT_EQ(TesselCompareString("same", "SAME"), 0);
}

// The size counts the terminator, so at most nSize - 1 characters are copied, and the return value
// is the number copied, not the source length. "SixteenCharsName" with size 16 gives 15 characters
// and a zero byte.
TEST(TesselString, CopyAlwaysTerminatesWithinTheBuffer)
{
    struct SCASE
    {
        const char* szSource;
        size_t nSize;
        const char* szExpected;
        size_t nCopied;
    };
    const SCASE tCases[] = {
        {"Hero", 16, "Hero", 4},
        {"ExactlyFifteen!", 16, "ExactlyFifteen!", 15},
        {"SixteenCharsName", 16, "SixteenCharsNam", 15},
        {"abc", 1, "", 0},
        {nullptr, 8, "", 0},
    };
    for (const SCASE& tCase : tCases)
    {
        // Larger than the biggest nSize in the table, so the guard byte at szBuffer[nSize] still
        // lies inside the array. The '#' fill makes a write one past the given size visible.
        char szBuffer[24];
        std::memset(szBuffer, '#', sizeof(szBuffer));
        EXPECT_EQ(TesselCopyString(szBuffer, tCase.szSource, tCase.nSize), tCase.nCopied);
        EXPECT_STREQ(szBuffer, tCase.szExpected);
        EXPECT_EQ(szBuffer[tCase.nSize], '#') << "wrote past the buffer";
    }
    char cUntouched = '#';
    // With size 0 there is no room even for the terminator, so the single byte must stay as it
    // was.
    EXPECT_EQ(TesselCopyString(&cUntouched, "abc", 0), 0u);
    EXPECT_EQ(cUntouched, '#');
}

TEST(TesselString, FormatCutsAtTheBufferAndLengthCounts)
{
    char szBuffer[32];
    std::memset(szBuffer, '#', sizeof(szBuffer));
    EXPECT_EQ(TesselFormatString(szBuffer, sizeof(szBuffer), "%s%d", "abc", 96), 5);
    EXPECT_STREQ(szBuffer, "abc96");

    std::memset(szBuffer, '#', sizeof(szBuffer));
    // The full text "LongGameName~12" has 15 characters. Size 8 leaves room for seven and the
    // terminator, and the answer is the 7 written, unlike snprintf, which would report 15.
    EXPECT_EQ(TesselFormatString(szBuffer, 8, "%s~%d", "LongGameName", 12), 7);
    EXPECT_STREQ(szBuffer, "LongGam");
    EXPECT_EQ(szBuffer[8], '#');
    EXPECT_EQ(TesselFormatString(szBuffer, 0, "%d", 1), 0);

    EXPECT_EQ(TesselStringLength("PlayerPos"), 9u);
    EXPECT_EQ(TesselStringLength(""), 0u);
    EXPECT_EQ(TesselStringLength(nullptr), 0u);
}

// Follows one block through shrink, growth in place, a refused growth and a move. The steps build
// on each other: the byte values checked after the move are those left by the earlier resizes.
TEST(TesselMemory, BlocksAreZeroFilledAlignedAndResize)
{
    auto* pBlock = static_cast<uint8_t*>(TesselAllocMemory(40, "buckets", -2));
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pBlock) % 16, 0u);
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_EQ(pBlock[i], 0);
    }
    std::memset(pBlock, 0xAB, 40);

    // Within the block's room the in-place resize succeeds; what a shrink gave
    // up reads zero after growing back.
    EXPECT_EQ(TesselReallocMemory(pBlock, 20, "buckets", -2, TESSEL_REALLOC_IN_PLACE), pBlock);
    // Asks for more than the 40 bytes first requested, so the block must have at least 48 bytes of
    // room. Bytes 0 to 19 keep 0xAB from before the shrink, while 20 to 47 must read zero although
    // 20 to 39 once held 0xAB.
    EXPECT_EQ(TesselReallocMemory(pBlock, 48, "buckets", -2, TESSEL_REALLOC_IN_PLACE), pBlock);
    EXPECT_EQ(pBlock[19], 0xAB);
    EXPECT_EQ(pBlock[20], 0);
    EXPECT_EQ(pBlock[47], 0);

    // Growing far fails in place and leaves the block as it was.
    EXPECT_EQ(TesselReallocMemory(pBlock, 4096, "buckets", -2, TESSEL_REALLOC_IN_PLACE), nullptr);
    EXPECT_EQ(pBlock[0], 0xAB);

    // Without the flag it may move: contents kept, new bytes zero.
    auto* pMoved = static_cast<uint8_t*>(TesselReallocMemory(pBlock, 4096, "buckets", -2, 0));
    ASSERT_NE(pMoved, nullptr);
    EXPECT_EQ(pMoved[0], 0xAB);
    EXPECT_EQ(pMoved[19], 0xAB);
    EXPECT_EQ(pMoved[20], 0);
    EXPECT_EQ(pMoved[4095], 0);
    TesselFreeMemory(pMoved, "delete", -1);

    // A null block turns the resize into a plain allocation, and freeing null below must simply
    // return.
    void* pFresh = TesselReallocMemory(nullptr, 8, "buckets", -2, 0);
    ASSERT_NE(pFresh, nullptr);
    TesselFreeMemory(pFresh, "delete", -1);
    TesselFreeMemory(nullptr, "delete", -1);
    // The largest size_t leaves no room for rounding up or extra bytes; the sum must not wrap
    // round to a small size that would succeed.
    EXPECT_EQ(TesselAllocMemory(static_cast<size_t>(-1), "huge", 1), nullptr);
}

TEST(TesselMemoryDeathTest, FreeingAForeignBlockIsFatal)
{
    // The pointer passed is 16-byte aligned, as a real block would be, and has 32 zero bytes of
    // the same array in front of it. A check that looks just before the block thus reads memory
    // that belongs to the test. EXPECT_EXIT runs the call in a child process, so the exit does not
    // end the test program.
    alignas(16) static uint8_t sgForeign[64] = {};
    EXPECT_EXIT(TesselFreeMemory(sgForeign + 32, "delete", -1), ::testing::ExitedWithCode(255),
                "not a Tessel block");
}

// The opening fails because the data root is a new scratch folder without the file. The error text
// is fetched twice, so reading it must not clear the remembered error.
TEST(TesselFileError, TextOfTheLastFileError)
{
    katest::ScratchDir tDir;
    PaluSetDataRoot(tDir.Path().c_str());
    HPALUFILE hFile = nullptr;
    ASSERT_FALSE(PaluOpenFile("DATA\\missing.txt", &hFile));
    char szText[TESSEL_ERROR_TEXT_SIZE];
    std::memset(szText, '#', sizeof(szText));
    EXPECT_GT(TesselGetFileErrorText(szText, sizeof(szText)), 0u);
    EXPECT_STREQ(szText, "File not found");

    // Five bytes hold "File" and the terminator, so the text is cut and the answer is 4.
    char szShort[5];
    EXPECT_EQ(TesselGetFileErrorText(szShort, sizeof(szShort)), 4u);
    EXPECT_STREQ(szShort, "File");
}

// Runs a test inside a scratch folder and restores the working folder and the
// environment variable afterwards.
class TesselSettings : public ::testing::Test
{
protected:
    // The reader is given no path, so the working folder decides which "kaserver.ini" it finds.
    // The variable is cleared too, since a value inherited from the shell would win over the file.
    void SetUp() override
    {
        m_tOldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_tDir.Path());
        ::unsetenv("KA_VORN_PLAYERPOS");
    }
    // Runs before the fixture's members are destroyed, so the process has left the scratch folder
    // while m_tDir still exists.
    void TearDown() override
    {
        ::unsetenv("KA_VORN_PLAYERPOS");
        std::filesystem::current_path(m_tOldDir);
    }

    katest::ScratchDir m_tDir;
    std::filesystem::path m_tOldDir;
};

// A variable that is set decides alone: "0x10" gives 16 although the file says 3, and "yes" fails
// although the file holds a valid 1. A failed read must leave the caller's number untouched, which
// the starting value 77 shows.
TEST_F(TesselSettings, EnvironmentFirstThenSettingsFile)
{
    struct SCASE
    {
        const char* szEnv;  // null: unset
        const char* szFile; // null: no file
        bool bFound;
        uint32_t dwValue;
        const char* szLog; // expected log text or null
    };
    // Section and key ignore letter case, and blanks and carriage returns around them are dropped.
    // 4294967295 is the largest 32-bit value; one more must be refused, not wrapped to 0. A
    // missing key or file is silent, while malformed input is logged.
    const SCASE tCases[] = {
        {nullptr, nullptr, false, 77, nullptr},
        {"1", nullptr, true, 1, nullptr},
        {"0x10", "[Vorn]\nPlayerPos=3\n", true, 16, nullptr},
        {nullptr, "; host settings\n[Other]\nPlayerPos=9\n\n[vorn]\r\n  playerpos = 1 \r\n", true, 1,
         nullptr},
        {nullptr, "[Vorn]\nOther=1\n", false, 77, nullptr},
        {nullptr, "[Vorn]\nPlayerPos=4294967295\n", true, 0xFFFFFFFFu, nullptr},
        {nullptr, "[Vorn]\nPlayerPos=4294967296\n", false, 77, "is not a number"},
        {"yes", "[Vorn]\nPlayerPos=1\n", false, 77, "is not a number"},
        {nullptr, "[Vorn]\nPlayerPos=\n", false, 77, "is not a number"},
        {nullptr, "PlayerPos=1\n", false, 77, "bad line 1"},
        {nullptr, "[Vorn\nPlayerPos=1\n", false, 77, "bad section at line 1"},
        {nullptr, "[Vorn]\nPlayerPos 1\n", false, 77, "bad line 2"},
    };
    for (const SCASE& tCase : tCases)
    {
        SCOPED_TRACE(std::string("env ") + (tCase.szEnv ? tCase.szEnv : "-") + ", file " +
                     (tCase.szFile ? tCase.szFile : "-"));
        if (tCase.szEnv != nullptr)
        {
            ::setenv("KA_VORN_PLAYERPOS", tCase.szEnv, 1);
        }
        else
        {
            ::unsetenv("KA_VORN_PLAYERPOS");
        }
        // Removes what the previous row left, so a row without a file really runs without one.
        std::filesystem::remove(m_tDir.Path() / "kaserver.ini");
        if (tCase.szFile != nullptr)
        {
            m_tDir.Write("kaserver.ini", tCase.szFile);
        }
        // Created anew for each row, so a message counts only for this row's read.
        katest::LogCapture tLog;
        uint32_t dwValue = 77;
        EXPECT_EQ(TesselReadRegistryValue("Vorn", "PlayerPos", &dwValue), tCase.bFound);
        EXPECT_EQ(dwValue, tCase.dwValue);
        if (tCase.szLog != nullptr)
        {
            EXPECT_EQ(tLog.Count(tCase.szLog), 1u);
        }
        else
        {
            EXPECT_TRUE(tLog.Lines().empty());
        }
    }
}

TEST_F(TesselSettings, OnlyRegularFilesAreRead)
{
    // A device would be read without end and a FIFO without writer would block.
    const std::filesystem::path tIni = m_tDir.Path() / "kaserver.ini";
    // Each maker puts something other than a regular file at the settings path. They return void
    // because ASSERT_EQ returns from the enclosing function; in the FIFO maker that leaves only
    // the lambda, not the test.
    const std::function<void()> kMakers[] = {
        [&] { std::filesystem::create_symlink("/dev/zero", tIni); },
        [&] { ASSERT_EQ(::mkfifo(tIni.c_str(), 0600), 0); },
        [&] { std::filesystem::create_directory(tIni); },
    };
    for (const auto& fnMake : kMakers)
    {
        // Removes the link itself and not the device it points to, and the directory can go
        // because it is empty.
        std::filesystem::remove(tIni);
        fnMake();
        katest::LogCapture tLog;
        uint32_t dwValue = 5;
        EXPECT_FALSE(TesselReadRegistryValue("Vorn", "PlayerPos", &dwValue));
        EXPECT_EQ(dwValue, 5u);
        EXPECT_EQ(tLog.Count("not a regular file"), 1u);
    }
    std::filesystem::remove(tIni);
}

// The limit is inclusive: 65536 bytes are read and 65537 are refused whole, leaving dwValue at 5.
TEST_F(TesselSettings, FilesOverSixtyFourKiBAreRejected)
{
    const std::string sSettings = "[Vorn]\nPlayerPos=1\n";
    for (const size_t nSize : {size_t{65536}, size_t{65537}, size_t{70000}})
    {
        SCOPED_TRACE(nSize);
        // The settings text takes 19 bytes, so the first size adds 65517 semicolons. They form a
        // third line that reads as a comment, which changes the size without changing the
        // settings.
        m_tDir.Write("kaserver.ini", sSettings + std::string(nSize - sSettings.size(), ';'));
        katest::LogCapture tLog;
        uint32_t dwValue = 5;
        EXPECT_EQ(TesselReadRegistryValue("Vorn", "PlayerPos", &dwValue), nSize == 65536);
        EXPECT_EQ(dwValue, nSize == 65536 ? 1u : 5u);
        EXPECT_EQ(tLog.Count("larger than 65536 bytes"), nSize == 65536 ? 0u : 1u);
    }
    uint32_t dwValue = 5;
    EXPECT_FALSE(TesselReadRegistryValue(nullptr, "PlayerPos", &dwValue));
}

} // namespace
