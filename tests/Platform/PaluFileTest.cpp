// Data files: roots, path resolution without regard to case, refusals, reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

namespace
{

class PaluFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sOldData = PaluGetDataRoot();
        m_tData.Write("Data/Global/Excel/Levels.txt", "data levels");
        m_tData.Write("Data/Global/Excel/armor.TXT", "data armor");
        m_tData.Write("Data/Global/Excel/Empty.bin", "");
        m_tOutput.Write("data/global/excel/levels.txt", "output levels");
        PaluSetDataRoot(m_tData.Path().c_str());
        PaluSetOutputRoot(m_tOutput.Path().c_str());
    }
    void TearDown() override
    {
        PaluSetDataRoot(m_sOldData.c_str());
        PaluSetOutputRoot(nullptr);
    }

    // Opens and reads a whole data file; empty when it does not open.
    static std::string sReadAll(const char* szPath)
    {
        HPALUFILE hFile = nullptr;
        if (!PaluOpenFile(szPath, &hFile))
        {
            return {};
        }
        uint32_t dwHigh = 1;
        const uint32_t nSize = PaluGetFileSize(hFile, &dwHigh);
        EXPECT_EQ(dwHigh, 0u);
        std::string sContent(nSize + 4, '\0');
        uint32_t nRead = 0;
        EXPECT_TRUE(PaluReadFile(hFile, sContent.data(), nSize + 4, &nRead));
        EXPECT_EQ(nRead, nSize) << "a read past the end stops at the end";
        PaluCloseFile(hFile);
        sContent.resize(nRead);
        return sContent;
    }

    katest::ScratchDir m_tData;
    katest::ScratchDir m_tOutput;
    std::string m_sOldData;
};

TEST_F(PaluFileTest, RootsDefaultAndFollow)
{
    EXPECT_STREQ(PaluGetDataRoot(), m_tData.Path().c_str());
    EXPECT_STREQ(PaluGetOutputRoot(), m_tOutput.Path().c_str());
    PaluSetOutputRoot(nullptr);
    EXPECT_STREQ(PaluGetOutputRoot(), m_tData.Path().c_str()) << "the output root follows the data root";
}

TEST_F(PaluFileTest, ReadsResolveAcrossSeparatorsAndCase)
{
    struct SCase
    {
        const char* szPath;
        const char* szContent;
    };
    const SCase atCases[] = {
        {"DATA\\GLOBAL\\EXCEL\\levels.txt", "output levels"}, // output root shadows the data root
        {"Data/Global/Excel/Levels.txt", "output levels"},
        {"data\\global/EXCEL\\ARMOR.txt", "data armor"}, // only under the data root
        {"DATA\\GLOBAL\\EXCEL\\Armor.Txt", "data armor"},
    };
    for (const SCase& tCase : atCases)
    {
        EXPECT_EQ(sReadAll(tCase.szPath), tCase.szContent) << tCase.szPath;
        EXPECT_EQ(PaluGetLastFileError(), PaluFileError::None) << tCase.szPath;
    }
    char szReal[512];
    ASSERT_TRUE(PaluResolveReadPath("data\\global\\excel\\armor.txt", szReal, sizeof(szReal)));
    EXPECT_EQ(std::filesystem::path(szReal), m_tData.Path() / "Data/Global/Excel/armor.TXT");
    EXPECT_FALSE(PaluResolveReadPath("data\\global\\excel\\armor.txt", szReal, 8)) << "too small a buffer";
}

TEST_F(PaluFileTest, ResolvedPathsAreRememberedUntilARootIsSetOrAFileIsWritten)
{
    // Of names equal without regard to case the least one wins: "SHOP.TXT"
    // before "SHOP.txt". A file appearing behind the resolver's back is not
    // seen while the earlier answer is remembered.
    m_tData.Write("Data/Global/Excel/SHOP.txt", "lower");
    EXPECT_EQ(sReadAll("data\\global\\excel\\shop.txt"), "lower");
    m_tData.Write("Data/Global/Excel/SHOP.TXT", "upper");
    EXPECT_EQ(sReadAll("data\\global\\excel\\shop.txt"), "lower") << "remembered";
    EXPECT_EQ(sReadAll("DATA\\GLOBAL\\EXCEL\\Shop.txt"), "upper") << "another path is resolved afresh";

    PaluSetDataRoot(m_tData.Path().c_str()); // the same root, set again
    EXPECT_EQ(sReadAll("data\\global\\excel\\shop.txt"), "upper") << "forgotten with the root";

    // A remembered file that has gone is looked for again.
    std::filesystem::remove(m_tData.Path() / "Data/Global/Excel/SHOP.TXT");
    EXPECT_EQ(sReadAll("data\\global\\excel\\shop.txt"), "lower");
    char szReal[512];
    m_tData.Write("Data/Global/Excel/SHOP.TXT", "upper");
    std::filesystem::remove(m_tData.Path() / "Data/Global/Excel/SHOP.txt");
    ASSERT_TRUE(PaluResolveReadPath("data\\global\\excel\\shop.txt", szReal, sizeof(szReal)));
    EXPECT_EQ(std::filesystem::path(szReal), m_tData.Path() / "Data/Global/Excel/SHOP.TXT");

    // A file written under the output root stands in front of the data root's.
    ASSERT_TRUE(PaluResolveWritePath("Data/Global/Excel/shop.txt", szReal, sizeof(szReal)));
    m_tOutput.Write("data/global/excel/shop.txt", "output");
    EXPECT_EQ(sReadAll("data\\global\\excel\\shop.txt"), "output");
}

TEST_F(PaluFileTest, RefusedAndMissingPathsDoNotOpen)
{
    m_tData.Write("secret.txt", "outside");
    struct SCase
    {
        const char* szPath;
        PaluFileError eError;
    };
    const SCase atCases[] = {
        {"Data\\..\\secret.txt", PaluFileError::Other},
        {"..\\secret.txt", PaluFileError::Other},
        {"/etc/passwd", PaluFileError::Other},
        {"\\Data\\Global\\Excel\\Levels.txt", PaluFileError::Other},
        {"C:\\Data\\Global\\Excel\\Levels.txt", PaluFileError::Other},
        {"Data\\\\Global\\Excel\\Levels.txt", PaluFileError::Other},
        {"Data\\Global\\Excel\\", PaluFileError::Other},
        {"", PaluFileError::Other},
        {"Data\\Global\\Excel\\Missing.txt", PaluFileError::NotFound},
        {"Data\\Global\\Excel", PaluFileError::NotFound}, // a folder is not a file
        {"Data\\Nowhere\\Levels.txt", PaluFileError::NotFound},
    };
    for (const SCase& tCase : atCases)
    {
        HPALUFILE hFile = reinterpret_cast<HPALUFILE>(1);
        EXPECT_FALSE(PaluOpenFile(tCase.szPath, &hFile)) << tCase.szPath;
        EXPECT_EQ(hFile, nullptr) << tCase.szPath;
        EXPECT_EQ(PaluGetLastFileError(), tCase.eError) << tCase.szPath;
        char szReal[512];
        EXPECT_FALSE(PaluResolveReadPath(tCase.szPath, szReal, sizeof(szReal))) << tCase.szPath;
    }
}

TEST_F(PaluFileTest, EmptyFileHasSizeZero)
{
    HPALUFILE hFile = nullptr;
    ASSERT_TRUE(PaluOpenFile("data\\global\\excel\\empty.bin", &hFile));
    EXPECT_EQ(PaluGetFileSize(hFile, nullptr), 0u);
    EXPECT_NE(PaluGetLastFileError(), PaluFileError::None);
    PaluCloseFile(hFile);
}

TEST_F(PaluFileTest, WritePathsGoUnderTheOutputRoot)
{
    struct SCase
    {
        const char* szPath;
        const char* szExpected; // relative to the output root
    };
    const SCase atCases[] = {
        {"DATA\\GLOBAL\\EXCEL\\Levels.bin",
         "data/global/excel/Levels.bin"}, // existing folders keep their case
        {"DATA\\GLOBAL\\EXCEL\\LEVELS.TXT",
         "data/global/excel/levels.txt"},    // an existing file keeps its name
        {"Save\\Hero.sav", "Save/Hero.sav"}, // missing folders are made
    };
    for (const SCase& tCase : atCases)
    {
        char szReal[512];
        ASSERT_TRUE(PaluResolveWritePath(tCase.szPath, szReal, sizeof(szReal))) << tCase.szPath;
        EXPECT_EQ(std::filesystem::path(szReal), m_tOutput.Path() / tCase.szExpected) << tCase.szPath;
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_tOutput.Path() / "Save"));

    char szReal[512];
    EXPECT_FALSE(PaluResolveWritePath("..\\escape.bin", szReal, sizeof(szReal)));
    EXPECT_FALSE(PaluResolveWritePath("Deep\\Folder\\File.bin", szReal, 10)) << "too long";
    EXPECT_FALSE(std::filesystem::exists(m_tOutput.Path() / "Deep")) << "nothing is made for a refused path";
}

// A file is written whole or not left: a write cut short (a full device, a
// file size limit) removes what it made, and a device written through its
// own name stays. The answer is the error number, and whether the file was made.
TEST_F(PaluFileTest, AWholeFileIsWrittenOrNoneIsLeft)
{
    const std::string sBytes(3000, 'k');
    const std::filesystem::path tFolder = m_tOutput.Path();
    std::filesystem::create_symlink("/dev/full", tFolder / "full.bin");
    m_tOutput.Write("old.bin", std::string(5000, 'o'));
    struct SCASE
    {
        const char* szCase;
        std::filesystem::path tPath;
        uint64_t nLimit; // a file size limit, 0 for none
        int nError;
        bool bMade;
        bool bLeft; // whether a file (or link) is there afterwards
    };
    const SCASE atCases[] = {
        {"written", tFolder / "new.bin", 0, 0, true, true},
        {"over an older, longer one", tFolder / "old.bin", 0, 0, true, true},
        {"a missing folder", tFolder / "missing" / "new.bin", 0, ENOENT, false, false},
        {"a folder in the way", tFolder / "data", 0, EISDIR, false, true},
        {"past a file size limit", tFolder / "limited.bin", 1024, EFBIG, true, false},
        {"an older one past a file size limit", tFolder / "old.bin", 1024, EFBIG, true, false},
        {"through a link to a full device", tFolder / "full.bin", 0, ENOSPC, true, false},
        {"a full device", "/dev/full", 0, ENOSPC, true, true},
    };
    for (const SCASE& tCase : atCases)
    {
        bool bMade = !tCase.bMade;
        int nError = 0;
        {
            std::optional<katest::FileSizeLimit> tLimit;
            if (tCase.nLimit != 0)
            {
                tLimit.emplace(tCase.nLimit);
            }
            nError = PaluWriteWholeFile(tCase.tPath.c_str(), sBytes.data(), sBytes.size(), &bMade);
        }
        EXPECT_EQ(nError, tCase.nError) << tCase.szCase;
        EXPECT_EQ(bMade, tCase.bMade) << tCase.szCase;
        std::error_code tError;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(tCase.tPath, tError)), tCase.bLeft)
            << tCase.szCase;
        if (nError == 0)
        {
            EXPECT_EQ(std::filesystem::file_size(tCase.tPath), sBytes.size()) << tCase.szCase;
        }
    }
    EXPECT_EQ(PaluWriteWholeFile((tFolder / "empty.bin").c_str(), nullptr, 0), 0);
    EXPECT_EQ(std::filesystem::file_size(tFolder / "empty.bin"), 0u);
}

} // namespace
