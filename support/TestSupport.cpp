#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "Platform/Palu/Palu.h"

namespace katest
{

LogCapture::LogCapture()
{
    PaluSetLogSink(&LogCapture::sSink, this);
}

LogCapture::~LogCapture()
{
    PaluSetLogSink(nullptr, nullptr);
}

size_t LogCapture::Count(const std::string& sText) const
{
    size_t nCount = 0;
    for (const std::string& sLine : m_vLines)
    {
        if (sLine.find(sText) != std::string::npos)
        {
            ++nCount;
        }
    }
    return nCount;
}

void LogCapture::sSink(const char* szLine, void* pContext)
{
    static_cast<LogCapture*>(pContext)->m_vLines.emplace_back(szLine);
}

ScratchDir::ScratchDir()
{
    static std::atomic<int> snCounter{0};
    std::ostringstream tName;
    tName << "katest-" << ::getpid() << "-" << snCounter++;
    m_tPath = std::filesystem::temp_directory_path() / tName.str();
    std::filesystem::remove_all(m_tPath);
    std::filesystem::create_directories(m_tPath);
}

ScratchDir::~ScratchDir()
{
    std::error_code tError;
    std::filesystem::remove_all(m_tPath, tError);
}

std::filesystem::path ScratchDir::Write(const std::string& sRelative, const std::string& sContent) const
{
    const std::filesystem::path tFile = m_tPath / sRelative;
    std::filesystem::create_directories(tFile.parent_path());
    std::ofstream tOut(tFile, std::ios::binary);
    tOut << sContent;
    return tFile;
}

std::string ScratchDir::Read(const std::string& sRelative) const
{
    std::ifstream tIn(m_tPath / sRelative, std::ios::binary);
    std::ostringstream tContent;
    tContent << tIn.rdbuf();
    return tContent.str();
}

uint32_t PropertySeeds(uint32_t nFull)
{
#ifdef KA_SANITIZED_BUILD
    uint64_t nPercent = 10;
#else
    uint64_t nPercent = 100;
#endif
    if (const char* szPercent = std::getenv("KA_PROPERTY_SEEDS_PERCENT"))
    {
        const long nAsked = std::strtol(szPercent, nullptr, 10);
        if (nAsked >= 1 && nAsked <= 100)
        {
            nPercent = static_cast<uint64_t>(nAsked);
        }
    }
    const uint64_t nShare = nFull * nPercent / 100;
    return static_cast<uint32_t>(std::max<uint64_t>(nShare, std::min<uint64_t>(nFull, 10)));
}

std::filesystem::path SourceDir()
{
    if (const char* szDir = std::getenv("KA_SOURCE_DIR"))
    {
        return szDir;
    }
    return KA_SOURCE_DIR_DEFAULT;
}

} // namespace katest

namespace
{

// Character saves of stand-alone games go to a folder of this test program
// that is removed at its end, never into the working folder. A process the
// program starts (a death test runs in a new copy of the program, which ends
// without its destructors) saves into the starter's folder, found through the
// environment, instead of leaving an empty folder of its own behind.
constexpr const char* sgcszSaveFolderVariable = "KATEST_SAVE_FOLDER";

std::unique_ptr<katest::ScratchDir> sMakeSaveFolder()
{
    const char* szInherited = std::getenv(sgcszSaveFolderVariable);
    if (szInherited != nullptr && szInherited[0] != '\0' && std::filesystem::is_directory(szInherited))
    {
        PaluSetSavePath(szInherited);
        return nullptr;
    }
    auto pFolder = std::make_unique<katest::ScratchDir>();
    ::setenv(sgcszSaveFolderVariable, pFolder->Path().c_str(), 1);
    PaluSetSavePath(pFolder->Path().c_str());
    return pFolder;
}

const std::unique_ptr<katest::ScratchDir> sgpSaveFolder = sMakeSaveFolder();

} // namespace
