#pragma once
// Helpers shared by the tests, benchmarks, fuzz targets and the host: a log
// capture, scratch folders and the source tree. No GoogleTest in here.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace katest
{

// Collects the log lines written while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_vLines; }
    // Lines that contain the text.
    size_t Count(const std::string& sText) const;
    void Clear() { m_vLines.clear(); }

private:
    static void sSink(const char* szLine, void* pContext);
    std::vector<std::string> m_vLines;
};

// A fresh folder under the system's temporary folder, removed with its
// content. The folders of one program share a folder of their own
// (katest-<pid>), which goes when the program ends; folders made by a copy of
// the program that a death test starts go into its starter's.
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_tPath; }
    // Writes a file below the folder, creating its folders.
    std::filesystem::path Write(const std::string& sRelative, const std::string& sContent) const;
    std::string Read(const std::string& sRelative) const;

private:
    std::filesystem::path m_tPath;
    // The process that made it, the only one that removes it.
    int m_nCreator;
};

// A file size limit on this process while it lives (as ulimit -f sets one),
// with the signal such a limit sends ignored, so that a write past it fails
// with EFBIG: the limit and the signal's handling are put back after. Files
// written meanwhile by others of the process meet the limit too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(uint64_t nBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t m_nSoftLimit;
    void (*m_pfnSignal)(int);
};

// How many seeds a property test walks of the full count it names: all of
// them in an ordinary build; under the sanitizers, whose point is memory
// faults rather than the seeds' coverage, a tenth (never fewer than ten, nor
// more than the full count). KA_PROPERTY_SEEDS_PERCENT (1..100) overrides the
// share.
uint32_t PropertySeeds(uint32_t nFull);

// The source tree (for the bundled data/), from KA_SOURCE_DIR or the build's definition.
std::filesystem::path SourceDir();

} // namespace katest
