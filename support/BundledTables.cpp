/*
 * Puts the bundled game data in place for tests and tools, as tables loaded in memory or as a
 * folder built for later runs. BundledTables::Start sets the roots and then reads compiled files
 * or builds and translates them first, while OverlaidBundle loads on demand over one shared bundle
 * and returns a refused load as text. Roots, compile mode, strings and tables belong to the whole
 * process, so two of these objects must not be alive together: the destructor of one frees what
 * the other uses. The text functions at the end touch none of that state and work on the source
 * tables alone.
 */
#include "support/BundledTables.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "AnimDataWriter.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/KaLang/KaLang.h"
#include "Platform/Palu/Palu.h"
#include "tools/ExpField/ExpFieldWriter.h"
#include "tools/MapFiles/MapFileWriter.h"
#include "tools/MazeMaps/MazeMapWriter.h"
#include "tools/TileFiles/TileFileWriter.h"

namespace katest
{

// Holding its own scratch folder is also one of the conditions on which Start may use the prepared
// bundle.
BundledTables::BundledTables(Load eLoad) : m_tScratch(std::in_place)
{
    m_tOut = m_tScratch->Path();
    Start(eLoad, SourceDir() / "data");
}

// Leaves m_tScratch empty, so Start does not look for a prepared bundle. PrepareBundle depends on
// this: it has just removed that bundle and is here to build it.
BundledTables::BundledTables(Load eLoad, const std::filesystem::path& tData,
                             const std::filesystem::path& tOut)
    : m_tOut(tOut)
{
    Start(eLoad, tData);
}

// An empty path means that KA_BINARY_DIR is unset or empty, and callers then translate for
// themselves. Once the variable is set, a missing stamp throws instead of falling back.
std::filesystem::path PreparedBundleDir()
{
    const char* szBinary = std::getenv("KA_BINARY_DIR");
    if (szBinary == nullptr || szBinary[0] == '\0')
    {
        return {};
    }
    const std::filesystem::path tDir = std::filesystem::path(szBinary) / "bundled";
    std::error_code tError;
    // With the error code argument a missing folder counts as "no stamp" instead of throwing a
    // filesystem error, so the message below is the one reported.
    if (!std::filesystem::is_regular_file(tDir / kBundleStamp, tError))
    {
        throw std::runtime_error("no translated tables in " + tDir.string() +
                                 ": the build did not translate data/ (its output names the table it "
                                 "refused); mend the table and build again before the tests");
    }
    return tDir;
}

// Builds in a sibling folder, "bundled.building" for "bundled", and renames it at the end, so tDir
// appears only when complete. The copy of the data folder skips existing files, so what was built
// wins over a source file of the same name.
void PrepareBundle(const std::filesystem::path& tDir)
{
    // The old bundle goes first: a translation that fails leaves none that
    // the tests would take for the tables of the data folder as it is now.
    std::filesystem::remove_all(tDir);
    std::filesystem::path tBuilding = tDir;
    tBuilding += ".building";
    // An interrupted run may have left this folder behind, and its files would mix with the new
    // ones.
    std::filesystem::remove_all(tBuilding);
    std::filesystem::create_directories(tBuilding);
    {
        // Constructing the object does the whole work: the normal load translates and then reads
        // the compiled files back, so a bundle that cannot be loaded throws here. The block ends
        // its life, and frees the tables, before the copy starts.
        const BundledTables tTables(BundledTables::Load::Normal, SourceDir() / "data", tBuilding);
    }
    // The data folder itself beside what was built from it, so that the bundle
    // alone serves as a data root.
    std::filesystem::copy(SourceDir() / "data", tBuilding,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::skip_existing);
    // The stamp comes after all other files because PreparedBundleDir takes it as proof of a whole
    // bundle. The temporary stream closes at the end of the statement, before the rename.
    std::ofstream(tBuilding / kBundleStamp)
        << "bundled tables translated from " << (SourceDir() / "data").string() << "\n";
    std::filesystem::rename(tBuilding, tDir);
}

// Takes one of three routes: the prepared bundle, compiled files only, or a full build from the
// listings. The strings are loaded before any table on each of them.
void BundledTables::Start(Load eLoad, const std::filesystem::path& tData)
{
    PaluSetDataRoot(tData.c_str());
    PaluSetOutputRoot(m_tOut.c_str());
    // The bundled data translated once by the build serves as the data root:
    // every table is read from there and what a test writes goes to its own
    // output folder, so only the normal load is left to do.
    const std::filesystem::path tPrepared =
        eLoad == Load::Normal && m_tScratch && tData == SourceDir() / "data" ? PreparedBundleDir()
                                                                             : std::filesystem::path();
    if (!tPrepared.empty())
    {
        PaluSetDataRoot(tPrepared.c_str());
        if (!KaLangLoadStrings(nullptr))
        {
            throw std::runtime_error("the localised strings under " + tPrepared.string() + " did not load");
        }
        LoadCompiled();
        return;
    }
    // Nothing is built on this route, so the compiled files must already be there under the roots
    // set above.
    if (eLoad == Load::Compiled)
    {
        if (!KaLangLoadStrings(nullptr))
        {
            throw std::runtime_error("the localised strings under " + tData.string() + " did not load");
        }
        LoadCompiled();
        return;
    }
    // The walk field and the tile files are binary: they are built from their
    // listings, as the build does.
    std::string sError;
    // Each builder reads from tData, writes below m_tOut and fills sError for the exception. The
    // first failure ends the start, so no table is translated beside half-built files.
    if (!ExpFieldBuildBundled(tData.string(), m_tOut.string(), &sError))
    {
        throw std::runtime_error("the walk field did not build: " + sError);
    }
    // So is the animation data file.
    if (!AnimDataBuildFile((tData / "DATA/GLOBAL/AnimData.txt").string(),
                           (m_tOut / "DATA/GLOBAL/AnimData.ka").string(), &sError))
    {
        throw std::runtime_error("the animation data did not build: " + sError);
    }
    // So are the tile files.
    if (!TileFilesBuildBundled(tData.string(), m_tOut.string(), &sError))
    {
        throw std::runtime_error("the tile files did not build: " + sError);
    }
    // So are the preset map files.
    if (!MapFilesBuildBundled(tData.string(), m_tOut.string(), &sError))
    {
        throw std::runtime_error("the map files did not build: " + sError);
    }
    if (!MazeMapsBuildBundled(tData.string(), m_tOut.string(), &sError))
    {
        throw std::runtime_error("the maze room maps did not build: " + sError);
    }
    if (!KaLangLoadStrings(nullptr))
    {
        throw std::runtime_error("the localised strings under " + tData.string() + " did not load");
    }
    // This mode ends with the binary files built and the strings loaded but no tables, so
    // m_bLoaded is not set and the destructor frees none.
    if (eLoad == Load::Nothing)
    {
        return;
    }
    Translate();
    // Other modes keep the tables as the translation left them in memory; the normal load swaps
    // them for the compiled ones.
    if (eLoad == Load::Normal)
    {
        LoadCompiled();
    }
}

BundledTables::~BundledTables()
{
    if (m_bLoaded)
    {
        DataTablesFreeAll();
    }
    // Translate leaves the mode at 0, which would otherwise carry over to whatever loads tables
    // next in this process.
    DataTablesSetCompileMode(1);
    KaLangFreeStrings();
}

void BundledTables::Translate()
{
    DataTablesSetCompileMode(0);
    DataTablesLoadAll(nullptr, 0, 0);
    m_bLoaded = true;
}

void BundledTables::LoadCompiled()
{
    // On the full normal route the tables of Translate are still loaded here and must go before
    // the second load replaces them.
    if (m_bLoaded)
    {
        DataTablesFreeAll();
    }
    DataTablesSetCompileMode(1);
    DataTablesLoadAll(nullptr, 0, 0);
    m_bLoaded = true;
}

namespace
{

// A load that a fatal error refused, with the error's report line.
struct SREFUSEDLOAD
{
    std::string sLine;
};

// Leaves the table loader by exception, back to OverlaidBundle::Load. The line is copied, so it
// need not outlive the unwinding, and null becomes an empty string because std::string cannot be
// built from null.
[[noreturn]] void sThrowRefusedLoad(const char* szLine)
{
    throw SREFUSEDLOAD{szLine != nullptr ? szLine : ""};
}

// The data root of an overlaid bundle: the prepared bundle, or one translated
// once for the program.
const std::filesystem::path& sOverlaidBundleData()
{
    // Set up on the first call only. If that throws, the static stays unset and the next call
    // tries again.
    static const std::filesystem::path stData = []
    {
        std::filesystem::path tPrepared = PreparedBundleDir();
        if (!tPrepared.empty())
        {
            return tPrepared;
        }
        // Static, so that the folder outlives this lambda and lasts as long as the path that
        // points into it.
        static const ScratchDir stOwn;
        PrepareBundle(stOwn.Path() / "bundle");
        return stOwn.Path() / "bundle";
    }();
    return stData;
}

} // namespace

// Loads only the strings. Tables wait for Load, which gives a test time to write its files first.
OverlaidBundle::OverlaidBundle()
{
    PaluSetDataRoot(sOverlaidBundleData().c_str());
    PaluSetOutputRoot(m_tOut.Path().c_str());
    if (!KaLangLoadStrings(nullptr))
    {
        throw std::runtime_error("the localised strings of the bundle did not load");
    }
}

OverlaidBundle::~OverlaidBundle()
{
    if (m_bLoaded)
    {
        DataTablesFreeAll();
    }
    DataTablesSetCompileMode(1);
    KaLangFreeStrings();
}

// The path is relative to the output root. A file counts only for a Load that comes after it.
void OverlaidBundle::Write(const std::string& sRelative, const std::string& sContent) const
{
    m_tOut.Write(sRelative, sContent);
}

// Returns an empty string on success and the report line when a fatal error refused the load. It
// may be called again: earlier tables are freed and the roots set anew.
std::string OverlaidBundle::Load(bool bTranslate)
{
    if (m_bLoaded)
    {
        DataTablesFreeAll();
    }
    PaluSetDataRoot(sOverlaidBundleData().c_str());
    PaluSetOutputRoot(m_tOut.Path().c_str());
    // Set before loading because a refused load can leave some tables behind; if another exception
    // escapes, the destructor still frees them.
    m_bLoaded = true;
    PaluSetFatalHandler(&sThrowRefusedLoad);
    try
    {
        if (bTranslate)
        {
            DataTablesSetCompileMode(0);
            DataTablesLoadAll(nullptr, 0, 0);
            // Drops the translated tables, so that the load below starts empty and reads the
            // compiled files.
            DataTablesFreeAll();
        }
        DataTablesSetCompileMode(1);
        DataTablesLoadAll(nullptr, 0, 0);
    }
    catch (const SREFUSEDLOAD& tRefused)
    {
        // The handler goes first, so that a fatal error while freeing cannot throw out of this
        // catch block.
        PaluSetFatalHandler(nullptr);
        // What loaded before the refusal is freed as a host that goes on would.
        DataTablesFreeAll();
        m_bLoaded = false;
        // An empty result means success, so a refusal without a line needs a text of its own.
        return tRefused.sLine.empty() ? std::string("(a fatal error without a report line)") : tRefused.sLine;
    }
    PaluSetFatalHandler(nullptr);
    return {};
}

// Returns the edited table as text and leaves the source file alone. Cells are joined by tabs and
// each line ends in a bare newline: "a", "" and "b" become "a", two tabs, "b".
std::string EditedBundledTable(const std::string& sTable,
                               const std::function<void(BundledTableText&)>& fnEdit)
{
    BundledTableText tText = ReadBundledTable(sTable);
    fnEdit(tText);
    std::string sOut;
    const auto sJoin = [&sOut](const std::vector<std::string>& vCells)
    {
        for (size_t nCell = 0; nCell < vCells.size(); ++nCell)
        {
            sOut += (nCell > 0 ? "\t" : "") + vCells[nCell];
        }
        sOut += "\n";
    };
    sJoin(tText.vHeader);
    for (const std::vector<std::string>& vRow : tText.vRows)
    {
        sJoin(vRow);
    }
    return sOut;
}

// An unknown name gives the header's size, one past the last column: 5 for five columns. Cell
// turns that into an empty string for rows no longer than the header.
size_t BundledTableText::Column(const std::string& sName) const
{
    return static_cast<size_t>(std::find(vHeader.begin(), vHeader.end(), sName) - vHeader.begin());
}

// Rows can be shorter than the header, because the reader drops an empty last cell.
std::string BundledTableText::Cell(const std::vector<std::string>& vRow, size_t nColumn)
{
    return nColumn < vRow.size() ? vRow[nColumn] : std::string();
}

// Matches the first cell and counts data rows from 0, without the header. The result is -1 both
// when no row has the name and when more than one has.
int32_t BundledTableText::RowNamed(const std::string& sName) const
{
    int32_t nFound = -1;
    for (size_t nRow = 0; nRow < vRows.size(); ++nRow)
    {
        if (!vRows[nRow].empty() && vRows[nRow].front() == sName)
        {
            if (nFound >= 0)
            {
                return -1;
            }
            nFound = static_cast<int32_t>(nRow);
        }
    }
    return nFound;
}

// Reads the source text, not a prepared bundle. A file that does not open gives an empty header
// and no rows, without an error.
BundledTableText ReadBundledTable(const std::string& sTable)
{
    std::ifstream tFile(SourceDir() / "data/DATA/GLOBAL/EXCEL" / (sTable + ".txt"), std::ios::binary);
    BundledTableText tText;
    bool bHeader = true;
    for (std::string sLine; std::getline(tFile, sLine);)
    {
        // Binary mode keeps the carriage return of a CRLF line, which would otherwise stick to the
        // last cell and stop Column from finding that header.
        if (!sLine.empty() && sLine.back() == '\r')
        {
            sLine.pop_back();
        }
        std::vector<std::string> vRow;
        std::stringstream tLine(sLine);
        // Empty cells between tabs are kept, but a tab at the very end adds none. An empty line
        // yields a row without cells, which still counts in the row numbers.
        for (std::string sCell; std::getline(tLine, sCell, '\t');)
        {
            vRow.push_back(sCell);
        }
        if (bHeader)
        {
            tText.vHeader = std::move(vRow);
            bHeader = false;
        }
        else
        {
            tText.vRows.push_back(std::move(vRow));
        }
    }
    return tText;
}

} // namespace katest
