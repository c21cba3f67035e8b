#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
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

namespace
{

constexpr const char* sgcszScratchRootVariable = "KATEST_SCRATCH_ROOT";

// The folder that holds every scratch folder of a program: made by the first
// one and removed with the lot when the program ends, also when an assertion
// or a fatal error ends it without its destructors. A copy of the program
// that a death test starts inherits it through the environment and makes its
// folders in it, since such a copy ends without its destructors: what it made
// goes when its starter ends.
class CScratchRoot
{
public:
    CScratchRoot()
    {
        const char* szInherited = std::getenv(sgcszScratchRootVariable);
        std::error_code tError;
        if (szInherited != nullptr && szInherited[0] != '\0' &&
            std::filesystem::is_directory(szInherited, tError))
        {
            m_tPath = szInherited;
            return;
        }
        m_tPath = std::filesystem::temp_directory_path() / ("katest-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_tPath, tError);
        std::filesystem::create_directories(m_tPath);
        m_nOwner = ::getpid();
        ::setenv(sgcszScratchRootVariable, m_tPath.c_str(), 1);
        sgpOwnedRoot = this;
        PaluSetExitHook(&CScratchRoot::sRemoveOnFatalExit);
    }
    ~CScratchRoot()
    {
        if (sgpOwnedRoot == this)
        {
            PaluSetExitHook(nullptr);
            sgpOwnedRoot = nullptr;
        }
        Remove();
    }
    CScratchRoot(const CScratchRoot&) = delete;
    CScratchRoot& operator=(const CScratchRoot&) = delete;

    const std::filesystem::path& Path() const { return m_tPath; }

private:
    // Only the process that made it removes it: a forked copy that ends
    // through exit() or a fatal error runs this too.
    void Remove() const
    {
        if (m_nOwner == ::getpid())
        {
            std::error_code tError;
            std::filesystem::remove_all(m_tPath, tError);
        }
    }
    static void sRemoveOnFatalExit()
    {
        if (sgpOwnedRoot != nullptr)
        {
            sgpOwnedRoot->Remove();
        }
    }

    static inline const CScratchRoot* sgpOwnedRoot = nullptr;
    std::filesystem::path m_tPath;
    pid_t m_nOwner = 0;
};

const std::filesystem::path& sScratchRoot()
{
    // Made before the first scratch folder is, so it is removed after the
    // last one that lives until the program ends.
    static const CScratchRoot stRoot;
    return stRoot.Path();
}

} // namespace

FileSizeLimit::FileSizeLimit(uint64_t nBytes)
{
    rlimit tLimit{};
    ::getrlimit(RLIMIT_FSIZE, &tLimit);
    m_nSoftLimit = tLimit.rlim_cur;
    m_pfnSignal = std::signal(SIGXFSZ, SIG_IGN);
    tLimit.rlim_cur = std::min<rlim_t>(nBytes, tLimit.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &tLimit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit tLimit{};
    ::getrlimit(RLIMIT_FSIZE, &tLimit);
    tLimit.rlim_cur = m_nSoftLimit;
    ::setrlimit(RLIMIT_FSIZE, &tLimit);
    std::signal(SIGXFSZ, m_pfnSignal);
}

ScratchDir::ScratchDir() : m_nCreator(::getpid())
{
    static std::atomic<int> snCounter{0};
    std::ostringstream tName;
    tName << m_nCreator << "-" << snCounter++;
    m_tPath = sScratchRoot() / tName.str();
    std::filesystem::remove_all(m_tPath);
    std::filesystem::create_directories(m_tPath);
}

ScratchDir::~ScratchDir()
{
    if (m_nCreator == ::getpid())
    {
        std::error_code tError;
        std::filesystem::remove_all(m_tPath, tError);
    }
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
