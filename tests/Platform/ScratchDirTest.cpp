// Scratch folders of the tests: copies of the program that death tests start
// leave nothing behind and take nothing of their starter's away.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

} // namespace
