// Scratch folders of the tests: copies of the program that death tests start
// leave nothing behind and take nothing of their starter's away, and a program
// that an assertion or a fatal error ends removes its folders all the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

namespace
{

class ScratchDirDeathTest : public ::testing::Test
{
};

// A copy started by a threadsafe death test ends without its destructors: its
// scratch folders go into the folder its starter removes at the end.
TEST_F(ScratchDirDeathTest, ACopysFoldersLiveInItsStartersFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const katest::ScratchDir tOwn;
    const std::string sStarterRoot = tOwn.Path().parent_path().string();
    EXPECT_EXIT(
        {
            const katest::ScratchDir tChild;
            std::fprintf(stderr, "scratch <%s>\n", tChild.Path().c_str());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "scratch <" + sStarterRoot + "/[0-9]+-[0-9]+>");
}

// A forked copy that ends through exit() runs the destructors of the
// program's lasting folders: they stay, as they are its starter's.
TEST_F(ScratchDirDeathTest, AForkedCopyLeavesItsStartersFoldersInPlace)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const katest::ScratchDir tOwn;
    char szSaves[1024];
    PaluGetSavePath(szSaves, sizeof(szSaves));
    ASSERT_NE(szSaves[0], '\0');
    ASSERT_TRUE(std::filesystem::is_directory(szSaves));
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_directory(tOwn.Path()));
    EXPECT_TRUE(std::filesystem::is_directory(szSaves));
    EXPECT_TRUE(std::filesystem::is_directory(tOwn.Path().parent_path()));
}

// A forked copy that a fatal error ends leaves its starter's folders too.
TEST_F(ScratchDirDeathTest, AForkedCopyEndedByAFatalErrorLeavesItsStartersFoldersInPlace)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const katest::ScratchDir tOwn;
    EXPECT_EXIT(PaluFatalError("the copy ends", __FILE__, __LINE__), ::testing::ExitedWithCode(255),
                "the copy ends");
    EXPECT_TRUE(std::filesystem::is_directory(tOwn.Path()));
    EXPECT_TRUE(std::filesystem::is_directory(tOwn.Path().parent_path()));
}

// Run only by the test below, in a program of its own: makes a folder and a
// file in it, then ends through an assertion or a fatal error.
TEST_F(ScratchDirDeathTest, DISABLED_MakesAFolderThenEnds)
{
    const katest::ScratchDir tFolder;
    tFolder.Write("left.txt", "what the program wrote\n");
    const char* szHow = std::getenv("KATEST_END_BY");
    if (szHow != nullptr && std::string(szHow) == "assert")
    {
        PaluAssertFail("the program ends", __FILE__, __LINE__);
    }
    PaluFatalError("the program ends", __FILE__, __LINE__);
}

// The program itself, started with a temporary folder of its own, makes its
// scratch folders there and ends through an assertion or a fatal error: what
// it made is gone, as when it ends normally.
TEST_F(ScratchDirDeathTest, AProgramThatEndsWithoutItsDestructorsRemovesItsFolders)
{
    const std::filesystem::path tProgram = std::filesystem::read_symlink("/proc/self/exe");
    for (const char* szHow : {"assert", "fatal"})
    {
        SCOPED_TRACE(szHow);
        const katest::ScratchDir tTemp;
        const std::string sCommand =
            std::string("env -u KATEST_SCRATCH_ROOT -u KATEST_SAVE_FOLDER KATEST_END_BY=") + szHow +
            " TMPDIR='" + tTemp.Path().string() + "' '" + tProgram.string() +
            "' --gtest_also_run_disabled_tests"
            " --gtest_filter=ScratchDirDeathTest.DISABLED_MakesAFolderThenEnds"
            " >/dev/null 2>&1";
        const int nStatus = std::system(sCommand.c_str());
        ASSERT_TRUE(WIFEXITED(nStatus));
        EXPECT_EQ(WEXITSTATUS(nStatus), 255);
        std::string sLeft;
        for (const std::filesystem::directory_entry& tEntry :
             std::filesystem::recursive_directory_iterator(tTemp.Path()))
        {
            sLeft += tEntry.path().string() + "\n";
        }
        EXPECT_EQ(sLeft, "");
    }
}

} // namespace
