// The log file "kalog.txt": line and packet formats, opening and closing,
// writers racing the switch, and the profile dump.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KaCommon/Logging/Logging.h"
#include "Platform/Win32/Win32.h"
#include "support/TestSupport.h"

namespace
{

// Runs each test with a scratch folder as the current directory, because the log opens its file by
// a relative name. Every test thereby gets its own file.
class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tPrevious = std::filesystem::current_path();
        std::filesystem::current_path(m_tFolder.Path());
    }
    void TearDown() override
    {
        // Closes the log while the scratch folder still exists, since the log is shared by the
        // whole process and would otherwise stay open into the next test. Closing an already
        // closed log is allowed.
        LogEnable(0);
        std::filesystem::current_path(m_tPrevious);
    }

    // Reads the file from disk, mostly while the log is still open, so the tests rely on each
    // write having reached the file when the call returns.
    std::string Text() const { return m_tFolder.Read("kalog.txt"); }

    // Empty lines are kept as empty strings, while the line end that closes the file adds no extra
    // entry.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> vLines;
        std::istringstream tText(Text());
        for (std::string sLine; std::getline(tText, sLine);)
        {
            vLines.push_back(sLine);
        }
        return vLines;
    }

    katest::ScratchDir m_tFolder;
    std::filesystem::path m_tPrevious;
};

const std::string kStamp = R"(\d\d:\d\d:\d\d\.\d\d\d\t)";

TEST_F(LoggingTest, ALineCarriesStampNumbersSourceAndText)
{
    // Opening writes the "Log Started" line by itself, so a test's own first line has index 1.
    LogEnable(1);
    // Longer than the source column, which keeps the first 50 of these 80 characters.
    const std::string sPath(80, 'p');
    LogWrite(1, 2, 3, 4, sPath.c_str(), 245, "value %d", 7);
    const std::vector<std::string> vLines = Lines();
    ASSERT_EQ(2u, vLines.size());
    EXPECT_TRUE(
        std::regex_match(vLines[0], std::regex(kStamp + R"(1\t8\t2\t524288\t.*\t\d{5}\tLog Started)")))
        << vLines[0];
    // The last of the leading numbers is padded to two digits (4 becomes 04) and the source line
    // to five (245 becomes 00245). The padding is a minimum: 524288 above is printed in full.
    EXPECT_TRUE(std::regex_match(
        vLines[1], std::regex(kStamp + "1\t2\t3\t04\t" + std::string(50, 'p') + "\t00245\tvalue 7")))
        << vLines[1];
}

TEST_F(LoggingTest, PacketLinesNameTheirKindAndEndWithAnEmptyLine)
{
    LogEnable(1);
    // Packet entries carry no time stamp, so everything after the start line can be compared
    // exactly.
    const std::string sBefore = Text();
    // The fourth argument picks the kind: 1 gives System, while 0 and 2 both give Game.
    LogWritePacket(3, 120, 4, 1, 16, "bytes %s", "00 01");
    LogWritePacket(3, 121, 4, 0, 2, "x");
    LogWritePacket(3, 122, 4, 2, 2, "y");
    EXPECT_EQ(sBefore + "Game:03\tFrame:120\tClient:04\tType:System\tSize:16\nbytes 00 01\n\n"
                        "Game:03\tFrame:121\tClient:04\tType:Game\tSize:2\nx\n\n"
                        "Game:03\tFrame:122\tClient:04\tType:Game\tSize:2\ny\n\n",
              Text());
}

TEST_F(LoggingTest, OverlongTextIsCutToTheLineBuffer)
{
    LogEnable(1);
    const std::string sLong(2000, 'x');
    LogWrite(1, 1, 1, 1, "f", 1, "%s", sLong.c_str());
    LogWritePacket(1, 1, 1, 1, 1, "%s", sLong.c_str());
    const std::string sText = Text();
    // The first run of x belongs to the LogWrite line, which was written before the packet.
    const size_t nLineEnd = sText.find('\n', sText.find("xxx"));
    const size_t nLineStart = sText.rfind('\n', sText.find("xxx")) + 1;
    EXPECT_EQ(502u, nLineEnd - nLineStart) << "504 bytes with the line end and the terminator";
    EXPECT_EQ("\n\n", sText.substr(sText.size() - 2));
    // The limit covers the header, the cut text and both closing line ends, so cutting must leave
    // room for the empty line.
    EXPECT_EQ(499u, sText.size() - sText.find("Game:")) << "500 bytes with the terminator";
}

TEST_F(LoggingTest, EnablingTwiceOpensOnceAndClosedLogsWriteNothing)
{
    LogEnable(0); // closed: nothing happens
    EXPECT_FALSE(LogIsOpen());
    LogWrite(1, 1, 1, 1, "f", 1, "lost");
    EXPECT_FALSE(std::filesystem::exists(m_tFolder.Path() / "kalog.txt"));

    LogEnable(1);
    LogWrite(1, 1, 1, 1, "f", 1, "first");
    LogEnable(1);
    LogWrite(1, 1, 1, 1, "f", 1, "second");
    // Three lines are the start line, "first" and "second".
    EXPECT_EQ(3u, Lines().size()) << "the second enable neither truncated nor started again";
    LogEnable(0);
    EXPECT_FALSE(LogIsOpen());
    LogWrite(1, 1, 1, 1, "f", 1, "after");
    EXPECT_EQ(3u, Lines().size());
    LogEnable(1);
    EXPECT_EQ(1u, Lines().size()) << "each opening truncates";
}

TEST_F(LoggingTest, WritersRacingTheSwitchNeverBreakALine)
{
    std::atomic<bool> bStop{false};
    std::vector<std::thread> vWriters;
    for (int nThread = 0; nThread < 4; ++nThread)
    {
        // The flag is shared by reference, but the thread number is copied because the loop goes
        // on changing it.
        vWriters.emplace_back(
            [&bStop, nThread]
            {
                while (!bStop)
                {
                    LogWrite(1, 1, 1, nThread, "writer", 1, "line of thread %d", nThread);
                }
            });
    }
    // Even rounds open and odd rounds close, so round 199 leaves the log closed and the call after
    // the loop opens it afresh.
    for (int nRound = 0; nRound < 200; ++nRound)
    {
        LogEnable(nRound % 2 == 0 ? 1 : 0);
    }
    LogEnable(1);
    for (int nLine = 0; nLine < 50; ++nLine)
    {
        LogWrite(1, 1, 1, 9, "main", 1, "main line");
    }
    // Has to come before the joins, as the writers loop until they see it. The file is read only
    // after all of them have ended.
    bStop = true;
    for (std::thread& tWriter : vWriters)
    {
        tWriter.join();
    }
    const std::regex tLine(
        kStamp +
        R"(1\t(8\t2\t524288\t.*Log Started|1\t1\t0\d\t(writer|main)\t00001\t(line of thread \d|main line)))");
    for (const std::string& sLine : Lines())
    {
        EXPECT_TRUE(std::regex_match(sLine, tLine)) << sLine;
    }
}

TEST_F(LoggingTest, TheProfileDumpListsEverySlotAndResetClearsThem)
{
    LogEnable(1);
    LARGE_INTEGER tStart{};
    QueryPerformanceCounter(&tStart);
    ProfileAddTime(3, tStart.QuadPart);
    // Valid slots run from 0 to PROFILE_SLOTS - 1, so this is the first index too high.
    ProfileAddTime(PROFILE_SLOTS, tStart.QuadPart); // outside the table: ignored
    ProfileAddTime(-1, tStart.QuadPart);
    ProfileDumpAndReset();
    const std::string sDumped = Text();
    EXPECT_NE(std::string::npos, sDumped.find("FUNCTION:          Srv Process All Games, TIME")) << sDumped;
    EXPECT_NE(std::string::npos, sDumped.find("1\t2\t1\t524288\tLogging\\ProfCore\t"));

    // Reopening truncates the file, which leaves only the second dump in it. That dump must show
    // zeros, including slot 3, which was filled before the reset.
    LogEnable(0);
    LogEnable(1);
    ProfileDump();
    const std::vector<std::string> vLines = Lines();
    ASSERT_EQ(1u + 2u + PROFILE_SLOTS, vLines.size()) << "start, frequency line and its empty line, slots";
    EXPECT_NE(std::string::npos, vLines[1].find("PROFILING DUMP FREQUENCY "));
    EXPECT_EQ("", vLines[2]);
    // Names are right-aligned to 30 characters: "Srv Process All Games" has 21 and gets 9 spaces
    // in front.
    const std::regex tSlot(".*FUNCTION: [A-Za-z -]{30}, TIME +0, COUNT +0");
    for (size_t nLine = 3; nLine < vLines.size(); ++nLine)
    {
        EXPECT_TRUE(std::regex_match(vLines[nLine], tSlot)) << vLines[nLine];
    }
    EXPECT_NE(std::string::npos, vLines.back().find("FUNCTION:                  Com Path Step"));
}

} // namespace
