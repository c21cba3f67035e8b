#pragma once
// Rules tables translated from a data folder into an output folder and
// loaded, as a host starts: for the tests, benchmarks, fuzz targets and the
// host program, all of which link KaCommon.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace katest
{

struct BundledTableText;

// The file that marks a finished prepared bundle.
inline constexpr const char* kBundleStamp = "bundle.stamp";

// The bundled data translated once by the build (KA_BINARY_DIR/bundled, made
// by KaBundlePrep), or an empty path outside the build's tests (no
// KA_BINARY_DIR). Throws std::runtime_error when the build's tests find no
// finished bundle there: its translation failed, and the tables it would
// hold are not those of the data folder.
std::filesystem::path PreparedBundleDir();
// Translates the bundled data into the folder (built aside, then renamed);
// what the folder held is removed first, so a failed translation leaves no
// bundle behind.
void PrepareBundle(const std::filesystem::path& tDir);

// Points the data root at a data folder (the bundled data/ of the source
// tree unless named) and the output root at an output folder (a scratch
// folder unless named), builds the walk field, the animation data file, the
// tile files and the map files there from their listings, and loads the
// localised strings; throws std::runtime_error when any of these fails. Then,
// as asked, translates every table with load-all in compile mode and loads
// them again from the compiled files in normal mode. The destructor frees the
// tables it loaded, leaves normal mode on and frees the strings. A normal
// load of the bundled data into a scratch folder takes the prepared bundle
// as its data root when the build made one (the scratch folder stays the
// output root, for whatever the caller writes).
class BundledTables
{
public:
    enum class Load
    {
        Nothing,     // roots and strings only: the caller runs load-all itself
        CompileOnly, // load-all in compile mode
        Normal,      // load-all in compile mode, free-all, load-all in normal mode
        Compiled,    // roots and strings, then load-all in normal mode from what an
                     // earlier translation left in the output folder
    };

    explicit BundledTables(Load eLoad = Load::Normal);
    BundledTables(Load eLoad, const std::filesystem::path& tData, const std::filesystem::path& tOut);
    ~BundledTables();
    BundledTables(const BundledTables&) = delete;
    BundledTables& operator=(const BundledTables&) = delete;

    // Load-all in compile mode: translates every table, then loads it.
    void Translate();
    // Free-all, then load-all in normal mode from the compiled files.
    void LoadCompiled();

    const std::filesystem::path& OutputDir() const { return m_tOut; }

private:
    void Start(Load eLoad, const std::filesystem::path& tData);

    std::optional<ScratchDir> m_tScratch;
    std::filesystem::path m_tOut;
    bool m_bLoaded = false;
};

// The bundled data as a host loads it, with files of the caller's own in
// front of it: a table written here replaces the bundled one. Load runs
// load-all in compile mode, free-all and load-all in normal mode with every
// fatal error caught. The prepared bundle is the data root (without one, the
// bundled data is translated once into a scratch folder that lasts for the
// program); the output folder is a scratch folder of its own. The destructor
// frees what loaded, leaves normal mode on and frees the strings.
class OverlaidBundle
{
public:
    OverlaidBundle();
    ~OverlaidBundle();
    OverlaidBundle(const OverlaidBundle&) = delete;
    OverlaidBundle& operator=(const OverlaidBundle&) = delete;

    // Writes a file below the output folder (a path such as
    // "DATA/GLOBAL/EXCEL/levels.txt").
    void Write(const std::string& sRelative, const std::string& sContent) const;
    // Loads the tables: the report line of the fatal error that refused them
    // (everything loaded so far freed again), or an empty text when they
    // loaded. Without bTranslate only the normal load runs, from the compiled
    // files (a host's start that reuses its translated tables).
    std::string Load(bool bTranslate = true);

private:
    ScratchDir m_tOut;
    bool m_bLoaded = false;
};

// A bundled table's text with cells changed: the callback edits the rows,
// which are then joined with tabs again under the header.
std::string EditedBundledTable(const std::string& sTable,
                               const std::function<void(BundledTableText&)>& fnEdit);

// A bundled rules table as text (data/DATA/GLOBAL/EXCEL/<name>.txt): the
// cells of its first line and of every line after it, split at tabs, with a
// carriage return at a line's end dropped. An empty line is a row without
// cells.
struct BundledTableText
{
    std::vector<std::string> vHeader;
    std::vector<std::vector<std::string>> vRows;

    // The index of the column of that name; the header's size when none.
    size_t Column(const std::string& sName) const;
    // The row's cell of a column, empty where the row is short.
    static std::string Cell(const std::vector<std::string>& vRow, size_t nColumn);
    // The index of the one row whose first cell is the name; -1 when no row,
    // or more than one, has it.
    int32_t RowNamed(const std::string& sName) const;
};
BundledTableText ReadBundledTable(const std::string& sTable);

} // namespace katest
