#pragma once
// The bundled rules tables (data/ of the source tree) translated into a
// scratch folder and loaded, for test programs that link KaCommon.
#include <filesystem>

#include "support/TestSupport.h"

namespace katest
{

// Points the data root at the bundled data/ and the output root at a scratch
// folder, and loads the localised strings (a failure is a fatal test failure).
// Then, as asked, translates every table with load-all in compile mode and
// loads them again from the compiled files in normal mode, as a host starts.
// The destructor frees the tables it loaded, leaves normal mode on and frees
// the strings.
class BundledTables
{
public:
    enum class Load
    {
        Nothing,     // roots and strings only: the test runs load-all itself
        CompileOnly, // load-all in compile mode
        Normal,      // load-all in compile mode, free-all, load-all in normal mode
    };

    explicit BundledTables(Load eLoad = Load::Normal);
    ~BundledTables();
    BundledTables(const BundledTables&) = delete;
    BundledTables& operator=(const BundledTables&) = delete;

    // Load-all in compile mode: translates every table, then loads it.
    void Translate();
    // Free-all, then load-all in normal mode from the compiled files.
    void LoadCompiled();

    const std::filesystem::path& OutputDir() const { return m_tOut.Path(); }

private:
    void LoadStrings();

    ScratchDir m_tOut;
    bool m_bStrings = false;
    bool m_bLoaded = false;
};

} // namespace katest
