// The item bit stream: any bytes read as one item. The first byte chooses the
// form (bit 0: save form) and the stream version (72 + the upper bits mod 25);
// the rest is the item. An item read without error is written again in both
// forms, and each must read back without error and to the byte it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Stats/Stats.h"
#include "Platform/KaLang/KaLang.h"
#include "Platform/Palu/Palu.h"
#include "tools/ExpField/ExpFieldWriter.h"

namespace
{

constexpr int sgcVersions = ITEMS_STREAM_VERSION - ITEMS_STREAM_OLDEST_VERSION + 1;
constexpr uint32_t sgcBufferSize = 1024;

std::filesystem::path sgOutputRoot;

void sRemoveOutputRoot()
{
    std::error_code tError;
    std::filesystem::remove_all(sgOutputRoot, tError);
}

// The source tree: KA_SOURCE_DIR, else the tree this file was compiled from.
std::filesystem::path sSourceDir()
{
    if (const char* szDir = std::getenv("KA_SOURCE_DIR"))
    {
        return szDir;
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path();
}

// Loads the bundled tables once: translated into a temporary folder, then
// loaded again from the compiled files as a normal start does.
void sLoadTablesOnce()
{
    static bool sbLoaded = false;
    if (sbLoaded)
    {
        return;
    }
    sbLoaded = true;
    std::error_code tError;
    sgOutputRoot = std::filesystem::temp_directory_path(tError) /
                   ("ka-itemstream-fuzz-" + std::to_string(static_cast<unsigned long>(std::rand())) + "-" +
                    std::to_string(reinterpret_cast<uintptr_t>(&sgOutputRoot) & 0xFFFFFF));
    std::filesystem::create_directories(sgOutputRoot, tError);
    std::atexit(&sRemoveOutputRoot);

    PaluSetDataRoot((sSourceDir() / "data").c_str());
    PaluSetOutputRoot(sgOutputRoot.c_str());
    std::string sError;
    ExpFieldBuildBundled((sSourceDir() / "data").string(), sgOutputRoot.string(), &sError);
    KaLangLoadStrings(nullptr);
    DataTablesSetCompileMode(0);
    DataTablesLoadAll(nullptr, 0, 0);
    DataTablesFreeAll();
    DataTablesSetCompileMode(1);
    DataTablesLoadAll(nullptr, 0, 0);
}

// An item unit as the caller of the reader makes it: of the class the
// header names when it is known.
HUNIT sMakeItem(HPALUPOOL hPool, const uint8_t* pData, uint32_t nSize, int32_t bSave)
{
    HUNIT hItem = UnitAllocRecord(hPool, UNIT_ITEM);
    ITEMSDataInit(hPool, hItem);
    UnitAllocStaticPath(hItem);
    StatsAllocUnitList(hItem, 0, nullptr, nullptr);
    SITEMSTREAMHEADER tHeader{};
    if (ITEMSPeekBitStreamHeader(pData, nSize, bSave, &tHeader) && tHeader.nItemIndex >= 0)
    {
        hItem->nClass = tHeader.nItemIndex;
    }
    return hItem;
}

// Writes the item in one form and reads it back; a refusal is a finding.
void sRewrite(HPALUPOOL hPool, HUNIT hItem, int32_t bSave)
{
    static uint8_t sabBuffer[sgcBufferSize];
    const uint32_t nWritten = ITEMSWriteToBitStream(hItem, sabBuffer, sgcBufferSize, bSave, 0, 0);
    if (nWritten == 0)
    {
        return;
    }
    HUNIT hCopy = sMakeItem(hPool, sabBuffer, nWritten, bSave);
    int32_t nError = 1;
    const uint32_t nRead =
        ITEMSReadFromBitStream(hCopy, sabBuffer, nWritten, bSave, nullptr, ITEMS_STREAM_VERSION, &nError);
    if (nError != 0 || nRead != nWritten)
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1 || nSize > sgcBufferSize)
    {
        return 0;
    }
    sLoadTablesOnce();
    const int32_t bSave = pData[0] & 1;
    const int32_t nVersion = ITEMS_STREAM_OLDEST_VERSION + (pData[0] >> 1) % sgcVersions;
    const uint8_t* pItem = pData + 1;
    const auto nItemSize = static_cast<uint32_t>(nSize - 1);

    HPALUPOOL hPool = PaluCreatePool("item stream fuzz");
    HUNIT hItem = sMakeItem(hPool, pItem, nItemSize, bSave);
    int32_t nSocketed = 0;
    int32_t nError = 1;
    const uint32_t nRead =
        ITEMSReadFromBitStream(hItem, pItem, nItemSize, bSave, &nSocketed, nVersion, &nError);
    if (nRead > nItemSize)
    {
        std::abort();
    }
    // A simple item is read as position and code alone, so only a fully read
    // item must survive being written again.
    SITEMSTREAMHEADER tHeader{};
    const bool bSimple = ITEMSPeekBitStreamHeader(pItem, nItemSize, bSave, &tHeader) &&
                         (tHeader.dwFlags & ITEMFLAG_SIMPLE) != 0;
    if (nError == 0 && !bSimple)
    {
        sRewrite(hPool, hItem, 1);
        sRewrite(hPool, hItem, 0);
    }
    PaluFreePool(hPool);
    return 0;
}
