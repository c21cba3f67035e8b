// Damaged compiled tables, then items read through them. The bundled tables
// are translated once; each input overwrites rows of one table's compiled
// file (the row count, and so the file's size, is kept), every table is
// loaded again from the compiled files, and items are read through them:
// the item the input carries and every item of the item stream corpus, each
// written again in both forms and read back.
//
// Input: byte 0 chooses the table, bytes 1-2 the first row (little endian,
// modulo the row count), bytes 3-4 the number n of bytes written over the
// rows from there (cut at the end of the file), then those n bytes; what
// follows is an item as the item stream target takes it (a byte for form and
// version, then the item). Only the tables up to the last one the items read
// are loaded again: the monster, level and object tables after them are not
// read here and were most of the load.
//
// The columns whose faults the loaders refuse by ending the process keep
// their bundled bytes (kafuzz::ItemStreamTables), so that each input runs to
// its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
// The last load step an item read or write needs.
constexpr const char* sgcLastItemStep = "experience";

std::vector<uint8_t> sReadFile(const std::filesystem::path& tPath)
{
    std::ifstream tIn(tPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
}

// Overwrites the file's bytes in place (its size never changes): a file cut
// to nothing and written again is flushed to the disk at its close, which
// made each input wait for the disk.
void sWriteFile(const std::filesystem::path& tPath, const std::vector<uint8_t>& vBytes)
{
    std::fstream tOut(tPath, std::ios::binary | std::ios::in | std::ios::out);
    tOut.write(reinterpret_cast<const char*>(vBytes.data()), static_cast<std::streamsize>(vBytes.size()));
}

// The bundled compiled files and the items of the item stream corpus, read once.
struct SBUNDLED
{
    std::vector<std::vector<uint8_t>> vFiles; // by table, as kafuzz::ItemStreamTables
    std::vector<std::vector<uint8_t>> vItems;
};

const SBUNDLED& sBundled()
{
    static const SBUNDLED stBundled = []
    {
        SBUNDLED tBundled;
        kafuzz::LoadBundledTables();
        DataTablesFreeAll();
        for (const kafuzz::SFUZZTABLE& tTable : kafuzz::ItemStreamTables())
        {
            tBundled.vFiles.push_back(sReadFile(kafuzz::CompiledTablePath(tTable.szName)));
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < sgcInputHeader)
    {
        return 0;
    }
    const SBUNDLED& tBundled = sBundled();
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
    std::vector<uint8_t> vFile = vBundled;
    const size_t nStart = sizeof(nRows) + nFirstRow * nRowSize;
    const size_t nCopied = std::min(nPatch, vFile.size() - nStart);
    std::copy_n(pData + sgcInputHeader, nCopied, vFile.begin() + static_cast<std::ptrdiff_t>(nStart));
    for (size_t nRow = 0; nRow < static_cast<size_t>(nRows) && tTable.nKeptSize > 0; ++nRow)
    {
        const size_t nAt = sizeof(nRows) + nRow * nRowSize + tTable.nKeptOffset;
        std::copy_n(vBundled.begin() + static_cast<std::ptrdiff_t>(nAt), tTable.nKeptSize,
                    vFile.begin() + static_cast<std::ptrdiff_t>(nAt));
    }

    const std::filesystem::path tPath = kafuzz::CompiledTablePath(tTable.szName);
    sWriteFile(tPath, vFile);
    DataTablesLoadFirstSteps(nullptr, 0, 0, sgcLastItemStep);
    sWriteFile(tPath, vBundled);

    HPALUPOOL hPool = PaluCreatePool("compiled table fuzz");
    const size_t nItemAt = sgcInputHeader + nPatch;
    sReadItem(hPool, pData + nItemAt, nSize - nItemAt);
    for (const std::vector<uint8_t>& vItem : tBundled.vItems)
    {
        sReadItem(hPool, vItem.data(), vItem.size());
    }
    PaluFreePool(hPool);
    DataTablesFreeAll();
    return 0;
}
