// The item bit stream: any bytes read as one item. The first byte chooses the
// form (bit 0: save form) and the stream version (72 + the upper bits mod 25);
// the rest is the item. An item read without error is written again in both
// forms, and each must read back without error and to the byte it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "KaCommon/ITEMS/ItemsStream.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"

namespace
{

constexpr int sgcVersions = ITEMS_STREAM_VERSION - ITEMS_STREAM_OLDEST_VERSION + 1;
constexpr uint32_t sgcBufferSize = 1024;

// Writes the item in one form and reads it back; a refusal is a finding.
void sRewrite(HPALUPOOL hPool, HUNIT hItem, int32_t bSave)
{
    static uint8_t sabBuffer[sgcBufferSize];
    const uint32_t nWritten = ITEMSWriteToBitStream(hItem, sabBuffer, sgcBufferSize, bSave, 0, 0);
    if (nWritten == 0)
    {
        return;
    }
    HUNIT hCopy = kafuzz::NewItemForStream(hPool, sabBuffer, nWritten, bSave);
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
    kafuzz::LoadBundledTables();
    const int32_t bSave = pData[0] & 1;
    const int32_t nVersion = ITEMS_STREAM_OLDEST_VERSION + (pData[0] >> 1) % sgcVersions;
    const uint8_t* pItem = pData + 1;
    const auto nItemSize = static_cast<uint32_t>(nSize - 1);

    HPALUPOOL hPool = PaluCreatePool("item stream fuzz");
    HUNIT hItem = kafuzz::NewItemForStream(hPool, pItem, nItemSize, bSave);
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
