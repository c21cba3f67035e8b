// Damaged compiled tables, then items read through them. The bundled tables
// are translated and loaded once; each input overwrites rows of one table's
// compiled file (the row count, and so the file's size, is kept), that table
// is loaded again from the compiled file through its own loader (with the
// later loaders that read its rows), and items are read through it: the item
// the input carries and every item of the item stream corpus, each written
// again in both forms and read back. Every input starts from the bundled
// tables: the table an input damaged is loaded again from its bundled file
// before the next input damages another.
//
// Input: byte 0 chooses the table, bytes 1-2 the first row (little endian,
// modulo the row count), bytes 3-4 the number n of bytes written over the
// rows from there (cut at the end of the file), then those n bytes; what
// follows is an item as the item stream target takes it (a byte for form and
// version, then the item).
//
// A table the loaders refuse (a cycle of item types or stat ops, a minac
// above its maxac, a gamble code that names no item) ends in the loader's
// fatal error, which here throws instead of ending the process: the bundled
// table is loaded again and the input ends there.
//
// An input that damages the tables just as they are loaded (the same bytes
// at the same place as the input before, or bytes equal to the bundled ones)
// loads nothing and reads only its own item: the corpus items were read
// through these tables already.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "support/TestSupport.h"

namespace
{

constexpr int sgcVersions = ITEMS_STREAM_VERSION - ITEMS_STREAM_OLDEST_VERSION + 1;
constexpr uint32_t sgcBufferSize = 1024;
constexpr size_t sgcInputHeader = 5;
// The last load step an item read or write needs: the monster, level and
// object tables after it are not read here.
constexpr const char* sgcLastItemStep = "experience";

std::vector<uint8_t> sReadFile(const std::filesystem::path& tPath)
{
    std::ifstream tIn(tPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
}

// Writes bytes over a compiled file at an offset, in place: its size never
// changes (a file cut to nothing and written again is flushed to the disk at
// its close, which made each input wait for the disk). One positioned write,
// without a stream's buffer: it runs twice for every input.
void sWriteAt(const std::string& sPath, size_t nOffset, const uint8_t* pBytes, size_t nBytes)
{
    const int nFile = ::open(sPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (nFile < 0)
    {
        std::abort();
    }
    size_t nDone = 0;
    while (nDone < nBytes)
    {
        const ssize_t nWritten =
            ::pwrite(nFile, pBytes + nDone, nBytes - nDone, static_cast<off_t>(nOffset + nDone));
        if (nWritten <= 0)
        {
            std::abort();
        }
        nDone += static_cast<size_t>(nWritten);
    }
    ::close(nFile);
}

// The damage the loaded tables carry: the table whose damaged file is loaded
// (the one the last input chose), or -1 when every table is as bundled, and
// the bytes written at an offset of it. Loading the bundled file again waits
// for the next input, which mostly damages the same table again (inputs are
// mutations of each other) and then needs one load only.
struct SDAMAGE
{
    int nTable = -1;
    size_t nStart = 0;
    std::vector<uint8_t> vBytes;
};
SDAMAGE sgtLoaded;

// A load that the loaders refused with a fatal error.
struct SREFUSED
{
};

[[noreturn]] void sThrowRefused(const char*)
{
    throw SREFUSED{};
}

// Loads the table again from its compiled file; a table that cannot be
// loaded on its own has every item table loaded again.
void sReloadTable(const char* szTable)
{
    if (DataTablesReloadTable(nullptr, szTable) == 0)
    {
        DataTablesFreeAll();
        DataTablesLoadFirstSteps(nullptr, 0, 0, sgcLastItemStep);
    }
}

// The bundled compiled files, their paths and the items of the item stream
// corpus, read once.
struct SBUNDLED
{
    std::vector<std::vector<uint8_t>> vFiles; // by table, as kafuzz::ItemStreamTables
    std::vector<std::string> vPaths;          // the same
    std::vector<std::vector<uint8_t>> vItems;
};

const SBUNDLED& sBundled()
{
    static const SBUNDLED stBundled = []
    {
        SBUNDLED tBundled;
        kafuzz::LoadBundledTables();
        DataTablesFreeAll();
        DataTablesLoadFirstSteps(nullptr, 0, 0, sgcLastItemStep);
        PaluSetFatalHandler(&sThrowRefused);
        for (const kafuzz::SFUZZTABLE& tTable : kafuzz::ItemStreamTables())
        {
            tBundled.vPaths.push_back(kafuzz::CompiledTablePath(tTable.szName).string());
            tBundled.vFiles.push_back(sReadFile(tBundled.vPaths.back()));
        }
        std::error_code tError;
        for (const auto& tEntry : std::filesystem::directory_iterator(
                 katest::SourceDir() / "fuzz" / "corpus" / "ItemStream", tError))
        {
            if (tEntry.is_regular_file())
            {
                tBundled.vItems.push_back(sReadFile(tEntry.path()));
            }
        }
        return tBundled;
    }();
    return stBundled;
}

// Reads an item (form and version byte, then the item), then writes it again
// in both forms and reads each back: nothing may fail but softly.
void sReadItem(HPALUPOOL hPool, const uint8_t* pData, size_t nSize)
{
    if (nSize < 1 || nSize > sgcBufferSize)
    {
        return;
    }
    const int32_t bSave = pData[0] & 1;
    const int32_t nVersion = ITEMS_STREAM_OLDEST_VERSION + (pData[0] >> 1) % sgcVersions;
    const auto nItemSize = static_cast<uint32_t>(nSize - 1);
    HUNIT hItem = kafuzz::NewItemForStream(hPool, pData + 1, nItemSize, bSave);
    int32_t nError = 1;
    if (ITEMSReadFromBitStream(hItem, pData + 1, nItemSize, bSave, nullptr, nVersion, &nError) > nItemSize)
    {
        std::abort();
    }
    if (nError != 0)
    {
        return;
    }
    static uint8_t sabBuffer[sgcBufferSize];
    for (const BOOL bForm : {1, 0})
    {
        const uint32_t nWritten = ITEMSWriteToBitStream(hItem, sabBuffer, sgcBufferSize, bForm, 0, 0);
        HUNIT hCopy = kafuzz::NewItemForStream(hPool, sabBuffer, nWritten, bForm);
        if (ITEMSReadFromBitStream(hCopy, sabBuffer, nWritten, bForm, nullptr, ITEMS_STREAM_VERSION,
                                   &nError) > nWritten)
        {
            std::abort();
        }
    }
}

// Every item of the item stream corpus, read through the tables as loaded.
void sReadCorpusItems(HPALUPOOL hPool, const SBUNDLED& tBundled)
{
    for (const std::vector<uint8_t>& vItem : tBundled.vItems)
    {
        sReadItem(hPool, vItem.data(), vItem.size());
    }
}

// The corpus items read once through the bundled tables, which later inputs
// that load nothing take as read.
const SBUNDLED& sPrepared()
{
    static const SBUNDLED& stBundled = []() -> const SBUNDLED&
    {
        const SBUNDLED& tBundled = sBundled();
        HPALUPOOL hPool = PaluCreatePool("compiled table fuzz");
        sReadCorpusItems(hPool, tBundled);
        PaluFreePool(hPool);
        return tBundled;
    }();
    return stBundled;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < sgcInputHeader)
    {
        return 0;
    }
    const SBUNDLED& tBundled = sPrepared();
    const kafuzz::SFUZZTABLE& tTable =
        kafuzz::ItemStreamTables()[pData[0] % kafuzz::ItemStreamTables().size()];
    const size_t nTable = static_cast<size_t>(&tTable - kafuzz::ItemStreamTables().data());
    const std::vector<uint8_t>& vBundled = tBundled.vFiles[nTable];
    if (vBundled.size() < sizeof(int32_t))
    {
        return 0;
    }
    int32_t nRows = 0;
    std::copy_n(vBundled.data(), sizeof(nRows), reinterpret_cast<uint8_t*>(&nRows));
    const size_t nRowBytes = vBundled.size() - sizeof(nRows);
    if (nRows <= 0 || nRowBytes % static_cast<size_t>(nRows) != 0)
    {
        return 0;
    }
    const size_t nRowSize = nRowBytes / static_cast<size_t>(nRows);

    // The damaged file: the input's bytes over the rows from the first row on.
    const size_t nFirstRow = (pData[1] | static_cast<size_t>(pData[2]) << 8) % static_cast<size_t>(nRows);
    const size_t nPatch =
        std::min<size_t>(pData[3] | static_cast<size_t>(pData[4]) << 8, nSize - sgcInputHeader);
    const size_t nStart = sizeof(nRows) + nFirstRow * nRowSize;
    const size_t nCopied = std::min(nPatch, vBundled.size() - nStart);

    const uint8_t* pbDamage = pData + sgcInputHeader;
    const bool bAsBundled =
        std::equal(pbDamage, pbDamage + nCopied, vBundled.begin() + static_cast<std::ptrdiff_t>(nStart));
    const bool bAsLoaded =
        bAsBundled
            ? sgtLoaded.nTable < 0
            : sgtLoaded.nTable == static_cast<int>(nTable) && sgtLoaded.nStart == nStart &&
                  std::equal(pbDamage, pbDamage + nCopied, sgtLoaded.vBytes.begin(), sgtLoaded.vBytes.end());
    if (!bAsLoaded)
    {
        // The table the input before left damaged is loaded again from its
        // bundled file first, unless this input loads it anew.
        if (sgtLoaded.nTable >= 0 && (bAsBundled || static_cast<size_t>(sgtLoaded.nTable) != nTable))
        {
            sReloadTable(kafuzz::ItemStreamTables()[static_cast<size_t>(sgtLoaded.nTable)].szName);
        }
        sgtLoaded = SDAMAGE{};
        if (!bAsBundled)
        {
            const std::string& sPath = tBundled.vPaths[nTable];
            sWriteAt(sPath, nStart, pbDamage, nCopied);
            bool bRefused = false;
            try
            {
                sReloadTable(tTable.szName);
            }
            catch (const SREFUSED&)
            {
                bRefused = true;
            }
            sWriteAt(sPath, nStart, vBundled.data() + nStart, nCopied);
            if (bRefused)
            {
                sReloadTable(tTable.szName);
                return 0;
            }
            sgtLoaded =
                SDAMAGE{static_cast<int>(nTable), nStart, std::vector<uint8_t>(pbDamage, pbDamage + nCopied)};
        }
    }

    HPALUPOOL hPool = PaluCreatePool("compiled table fuzz");
    const size_t nItemAt = sgcInputHeader + nPatch;
    sReadItem(hPool, pData + nItemAt, nSize - nItemAt);
    if (!bAsLoaded)
    {
        sReadCorpusItems(hPool, tBundled);
    }
    PaluFreePool(hPool);
    return 0;
}
