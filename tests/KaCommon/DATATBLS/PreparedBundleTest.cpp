// The bundle the build translates for the tests: a translation that fails on
// a table leaves no bundle behind, and the build's tests refuse to run
// without a finished one instead of loading tables that are not those of the
// data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/BundledTables.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PreparedBundleTestLocal
{

namespace
{

// Sets an environment variable for its lifetime, then puts the old value back.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* szName, const std::string& sValue) : m_szName(szName)
    {
        if (const char* szOld = std::getenv(szName))
        {
            m_sOld = szOld;
        }
        ::setenv(szName, sValue.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_sOld)
        {
            ::setenv(m_szName, m_sOld->c_str(), 1);
        }
        else
        {
            ::unsetenv(m_szName);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_szName;
    std::optional<std::string> m_sOld;
};

// What PreparedBundleDir answers for a build folder: the bundle's folder, or
// the text of the error it throws.
std::string sPrepared(const std::filesystem::path& tBuild)
{
    const ScopedEnvironment tBinary("KA_BINARY_DIR", tBuild.string());
    try
    {
        return katest::PreparedBundleDir().string();
    }
    catch (const std::runtime_error& tError)
    {
        return std::string("error: ") + tError.what();
    }
}

TEST(PreparedBundleTest, TheBuildsTestsTakeOnlyAFinishedBundle)
{
    const katest::ScratchDir tBuild;
    const std::filesystem::path tBundle = tBuild.Path() / "bundled";
    // No bundle, or one whose translation never finished (no stamp): refused,
    // naming the folder and what to do.
    for (const bool bHalfMade : {false, true})
    {
        if (bHalfMade)
        {
            tBuild.Write("bundled/DATA/GLOBAL/EXCEL/levels.bin", "old");
        }
        const std::string sAnswer = sPrepared(tBuild.Path());
        EXPECT_EQ(sAnswer.rfind("error: no translated tables in " + tBundle.string(), 0), 0u) << sAnswer;
        EXPECT_NE(sAnswer.find("build again"), std::string::npos) << sAnswer;
    }
    tBuild.Write(std::string("bundled/") + katest::kBundleStamp, "done\n");
    EXPECT_EQ(sPrepared(tBuild.Path()), tBundle.string());
}

class PreparedBundleDeathTest : public ::testing::Test
{
};

// A table the translation refuses ends KaBundlePrep, and the bundle of an
// earlier build is gone with it: the tests cannot take it for current.
TEST_F(PreparedBundleDeathTest, AFailedTranslationLeavesNoEarlierBundle)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const katest::ScratchDir tSource;
    std::filesystem::copy(katest::SourceDir() / "data", tSource.Path() / "data",
                          std::filesystem::copy_options::recursive);
    const std::string sBroken =
        katest::EditedBundledTable("levels",
                                   [](katest::BundledTableText& rtText)
                                   {
                                       std::vector<std::string>& vRow = rtText.vRows.at(5);
                                       vRow.resize(std::max(vRow.size(), rtText.Column("DrlgType") + 1));
                                       vRow[rtText.Column("DrlgType")] = "0";
                                   });
    tSource.Write("data/DATA/GLOBAL/EXCEL/levels.txt", sBroken);
    const katest::ScratchDir tBuild;
    const std::filesystem::path tBundle = tBuild.Path() / "bundled";
    tBuild.Write(std::string("bundled/") + katest::kBundleStamp, "an earlier build\n");
    tBuild.Write("bundled/DATA/GLOBAL/EXCEL/levels.bin", "old");

    EXPECT_EXIT(
        {
            ::setenv("KA_SOURCE_DIR", tSource.Path().c_str(), 1);
            katest::PrepareBundle(tBundle);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(255), "Table 'levels' row 5: DrlgType 0 builds nothing");
    EXPECT_FALSE(std::filesystem::exists(tBundle / katest::kBundleStamp));
    EXPECT_FALSE(std::filesystem::exists(tBundle / "DATA/GLOBAL/EXCEL/levels.bin"));
    EXPECT_EQ(sPrepared(tBuild.Path()).rfind("error: ", 0), 0u);
}

} // namespace

} // namespace PreparedBundleTestLocal
