// Reports and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

namespace
{

class PaluReportDeathTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PaluReportDeathTest, FatalReportsExitWith255AndPrintTheText)
{
    EXPECT_EXIT(PaluAssertFail("nCount == 3", "Units.cpp", 42), ::testing::ExitedWithCode(255),
                "Assertion failed: nCount == 3 \\(Units.cpp:42\\)");
    EXPECT_EXIT(PaluFatalErrorEx(3, "cannot read the table", "Archive.cpp", 7),
                ::testing::ExitedWithCode(255), "cannot read the table \\(Archive.cpp:7\\)");
    EXPECT_EXIT(PaluFatalError("out of memory", "Pool.cpp", 9), ::testing::ExitedWithCode(255),
                "out of memory \\(Pool.cpp:9\\)");
    EXPECT_EXIT(PALU_ASSERT(1 + 1 == 3), ::testing::ExitedWithCode(255), "Assertion failed: 1 \\+ 1 == 3");
}

// A death test runs in a new copy of the program, which ends without its
// destructors: it saves into the folder of the program that started it
// instead of making a folder of its own that nobody removes.
TEST_F(PaluReportDeathTest, ADeathTestSavesIntoItsStartersFolder)
{
    char szFolder[1024];
    PaluGetSavePath(szFolder, sizeof(szFolder));
    ASSERT_NE(szFolder[0], '\0');
    EXPECT_EXIT(
        {
            char szChild[1024];
            PaluGetSavePath(szChild, sizeof(szChild));
            std::fprintf(stderr, "save folder <%s>\n", szChild);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), std::string("save folder <") + szFolder + ">");
}

namespace ka_palu_report_test
{

struct SFATAL
{
    std::string sLine;
};

[[noreturn]] void sThrowFatal(const char* szLine)
{
    throw SFATAL{szLine};
}

} // namespace ka_palu_report_test

// A handler that leaves by an exception keeps the process and gets the whole
// report line; an assertion still ends the process, and without a handler
// fatal errors end it again.
TEST_F(PaluReportDeathTest, FatalHandlerThatThrowsKeepsTheProcess)
{
    using ka_palu_report_test::SFATAL;
    PaluSetFatalHandler(&ka_palu_report_test::sThrowFatal);
    std::string sCaught;
    try
    {
        PaluFatalErrorEx(3, "Table 'gamble' row 1: code names no base item", "Tbl.cpp", 5);
    }
    catch (const SFATAL& tFatal)
    {
        sCaught = tFatal.sLine;
    }
    EXPECT_EQ(sCaught, "Fatal error (level 3): Table 'gamble' row 1: code names no base item (Tbl.cpp:5)");
    EXPECT_THROW(PaluFatalError("out of memory", "Pool.cpp", 9), SFATAL);
    EXPECT_EXIT(PaluAssertFail("nCount == 3", "Units.cpp", 42), ::testing::ExitedWithCode(255),
                "Assertion failed: nCount == 3");
    PaluSetFatalHandler(nullptr);
    EXPECT_EXIT(PaluFatalError("out of memory", "Pool.cpp", 9), ::testing::ExitedWithCode(255),
                "out of memory \\(Pool.cpp:9\\)");
}

TEST(PaluReport, WarningsReturnAndReachTheLog)
{
    katest::LogCapture tLog;
    PaluAssertWarn("odd value", "Stats.cpp", 11);
    ASSERT_EQ(tLog.Lines().size(), 1u);
    EXPECT_EQ(tLog.Count("odd value (Stats.cpp:11)"), 1u);
}

TEST(PaluReport, LogLinesReachTheCaptureWithoutTheirLineEnd)
{
    katest::LogCapture tLog;
    PaluWriteLog("Error opening file: %s", "DATA\\GLOBAL\\EXCEL\\levels.bin");
    PaluWriteLog("%d rows\r\n", 12);
    PaluWriteLog("plain\n");
    const std::vector<std::string> vExpected = {"Error opening file: DATA\\GLOBAL\\EXCEL\\levels.bin",
                                                "12 rows", "plain"};
    EXPECT_EQ(tLog.Lines(), vExpected);
}

// A log file that cannot be opened is answered with its error number, so
// that a host never reports lines written into a file that is not there; the
// lines still reach the sink.
TEST(PaluReport, ALogFileThatCannotBeOpenedIsAnswered)
{
    const katest::ScratchDir tFolder;
    const std::filesystem::path tFile = tFolder.Write("afile", "a regular file");
    const std::filesystem::path tLogFile = tFolder.Path() / "log.txt";
    struct SCASE
    {
        std::filesystem::path tPath;
        int nError;
    };
    for (const SCASE& tCase : {SCASE{tFile / "log.txt", ENOTDIR}, SCASE{tFolder.Path(), EISDIR},
                               SCASE{tFolder.Path() / "missing" / "log.txt", ENOENT}, SCASE{tLogFile, 0}})
    {
        katest::LogCapture tLog;
        EXPECT_EQ(PaluSetLogFile(tCase.tPath.c_str()), tCase.nError) << tCase.tPath;
        PaluWriteLog("line for %s", tCase.tPath.c_str());
        EXPECT_EQ(tLog.Count("line for " + tCase.tPath.string()), 1u);
        EXPECT_EQ(PaluSetLogFile(nullptr), 0);
    }
    // The file holds the one line written while it was open, after its time.
    const std::string sWritten = tFolder.Read("log.txt");
    EXPECT_EQ(std::count(sWritten.begin(), sWritten.end(), '\n'), 1) << sWritten;
    EXPECT_NE(sWritten.find(" line for " + tLogFile.string() + "\n"), std::string::npos) << sWritten;
}

// A log file that opens but takes no line (a full device) counts every line
// it lost and keeps the error of the first; the lines still reach the sink,
// and setting the file again starts the count again.
TEST(PaluReport, LinesALogFileCannotTakeAreCounted)
{
    const katest::ScratchDir tFolder;
    const std::filesystem::path tLogFile = tFolder.Path() / "log.txt";
    katest::LogCapture tLog;
    ASSERT_EQ(PaluSetLogFile("/dev/full"), 0);
    int nError = -1;
    EXPECT_EQ(PaluGetLogLinesLost(&nError), 0);
    EXPECT_EQ(nError, 0);
    PaluWriteLog("first");
    PaluWriteChannelLog("[items]", "second");
    PaluAssertWarn("third", "Stats.cpp", 3);
    EXPECT_EQ(PaluGetLogLinesLost(&nError), 3);
    EXPECT_EQ(nError, ENOSPC);
    EXPECT_EQ(tLog.Lines().size(), 3u);
    ASSERT_EQ(PaluSetLogFile(tLogFile.c_str()), 0);
    PaluWriteLog("kept");
    EXPECT_EQ(PaluGetLogLinesLost(&nError), 0);
    EXPECT_EQ(nError, 0);
    EXPECT_EQ(PaluSetLogFile(nullptr), 0);
    EXPECT_NE(tFolder.Read("log.txt").find(" kept\n"), std::string::npos);
}

TEST(PaluReport, ChannelLinesLeadWithTheirChannel)
{
    katest::LogCapture tLog;
    PaluWriteChannelLog("[items]", "deleted %s", "unit");
    PaluWriteChannelLog(nullptr, "no channel\n");
    const std::vector<std::string> vExpected = {"[items] deleted unit", "no channel"};
    EXPECT_EQ(tLog.Lines(), vExpected);
}

} // namespace
