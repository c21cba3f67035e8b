// The animation data file. The file is 256 buckets one after another, each an
// int32 record count and its 160-byte records; it is loaded whole and used in
// place, and a name is looked up in the bucket of its byte sum.
#include "KaCommon/DATATBLS/AnimData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/UNITS/Units.h"
#include "KaHell/SRC/Archive/Archive.h"

namespace
{

constexpr const char* sgcszAnimDataPath = "DATA\\GLOBAL\\AnimData.ka";
constexpr size_t sgcCountSize = sizeof(int32_t);

[[noreturn]] void sAnimDataBadFile(const char* szWhat)
{
    char szMessage[128];
    std::snprintf(szMessage, sizeof(szMessage), "%s: %s", szWhat, sgcszAnimDataPath);
    PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
}

int32_t sReadCount(const uint8_t* pAt)
{
    int32_t nCount = 0;
    std::memcpy(&nCount, pAt, sizeof(nCount));
    return nCount;
}

// Walks the bucket counts; false when a count is negative or reaches past
// the end, or the buckets do not end exactly at the end.
bool sAnimDataWalk(const uint8_t* pImage, size_t nSize, int32_t** pptBuckets)
{
    size_t nOffset = 0;
    for (int nBucket = 0; nBucket < ANIMDATA_BUCKETS; ++nBucket)
    {
        if (nOffset > nSize || nSize - nOffset < sgcCountSize)
        {
            return false;
        }
        const int32_t nCount = sReadCount(pImage + nOffset);
        const size_t nRoom = (nSize - nOffset - sgcCountSize) / sizeof(SANIMDATA);
        if (nCount < 0 || static_cast<size_t>(nCount) > nRoom)
        {
            return false;
        }
        if (pptBuckets != nullptr)
        {
            // Buckets start at multiples of 4 bytes of a heap block.
            pptBuckets[nBucket] = reinterpret_cast<int32_t*>(const_cast<uint8_t*>(pImage + nOffset));
        }
        nOffset += sgcCountSize + static_cast<size_t>(nCount) * sizeof(SANIMDATA);
    }
    return nOffset == nSize;
}

void sUpperCase(char* szName)
{
    for (int nIndex = 0; nIndex < ANIMDATA_NAME_SIZE && szName[nIndex] != '\0'; ++nIndex)
    {
        if (szName[nIndex] >= 'a' && szName[nIndex] <= 'z')
        {
            szName[nIndex] = static_cast<char>(szName[nIndex] - 'a' + 'A');
        }
    }
}

// The record of an 8-byte zero-padded name (upper-cased in place), or null.
SANIMDATA* sAnimDataFind(char* szName)
{
    const SANIMDATATABLE* ptTable = sgtDataTables.pAnimData;
    if (ptTable == nullptr)
    {
        return nullptr;
    }
    sUpperCase(szName);
    const int32_t* pnBucket = ptTable->ptBuckets[DataTablesAnimDataBucket(szName)];
    if (pnBucket == nullptr)
    {
        return nullptr;
    }
    SANIMDATA* ptRecords = reinterpret_cast<SANIMDATA*>(const_cast<int32_t*>(pnBucket) + 1);
    for (int32_t nRecord = 0; nRecord < *pnBucket; ++nRecord)
    {
        // Names are compared within their 8 bytes: a name of exactly 8
        // characters has no terminator in its field, and the byte after it
        // is the record's frame count.
        SANIMDATA& tRecord = ptRecords[nRecord];
        if (std::memcmp(tRecord.szCmfName, szName, ANIMDATA_NAME_SIZE) == 0)
        {
            return &tRecord;
        }
    }
    return nullptr;
}

// The first 8 bytes of a built name, zero-padded, as the file compares them.
struct SANIMNAME
{
    char szName[ANIMDATA_NAME_SIZE + 1];
};

SANIMNAME sAnimNameFrom(const char* szBuilt)
{
    SANIMNAME tName{};
    std::memcpy(tName.szName, szBuilt, strnlen(szBuilt, ANIMDATA_NAME_SIZE));
    return tName;
}

// Appends a code's characters up to its first blank or zero byte (at most
// three, as names are built) while the name has room.
void sAppendCode(SANIMNAME* ptName, int* pnLength, uint32_t dwCode)
{
    for (int nChar = 0; nChar < 3 && *pnLength < ANIMDATA_NAME_SIZE; ++nChar)
    {
        const char cChar = static_cast<char>((dwCode >> (8 * nChar)) & 0xFF);
        if (cChar == ' ' || cChar == '\0')
        {
            return;
        }
        ptName->szName[(*pnLength)++] = cChar;
    }
}

// Each table image gets a new generation, so that answers kept for an
// earlier one are never used.
std::atomic<uint32_t> sgdwAnimGeneration{1};

// The answers a thread looked up, by the codes the name is made of. Mode
// changes ask for the same few animations over and over; the name need not
// be formatted and searched each time.
struct SANIMCACHEENTRY
{
    const SANIMDATATABLE* ptTable;
    const uint8_t* pImage;
    uint32_t dwGeneration;
    uint32_t dwTypeToken;
    uint32_t dwModeToken;
    uint32_t dwCode;
    const SANIMDATA* ptRecord;
};
constexpr size_t sgcAnimCacheSize = 256;
thread_local std::array<SANIMCACHEENTRY, sgcAnimCacheSize> sgtAnimCache{};

size_t sAnimCacheSlot(uint32_t dwType, uint32_t dwMode, uint32_t dwCode)
{
    const uint32_t dwHash = (dwType * 0x9E3779B1u) ^ (dwMode * 0x85EBCA77u) ^ (dwCode * 0xC2B2AE3Du);
    return (dwHash >> 24) % sgcAnimCacheSize;
}

} // namespace

int DataTablesAnimDataBucket(const char* szName)
{
    uint32_t dwSum = 0;
    for (int nIndex = 0; nIndex < ANIMDATA_NAME_SIZE && szName[nIndex] != '\0'; ++nIndex)
    {
        dwSum += static_cast<uint8_t>(szName[nIndex]);
    }
    return static_cast<int>(dwSum & 0xFF);
}

bool DataTablesAnimDataAttachImage(SANIMDATATABLE* ptTable, uint8_t* pImage, size_t nSize)
{
    if (ptTable == nullptr || pImage == nullptr || !sAnimDataWalk(pImage, nSize, nullptr))
    {
        return false;
    }
    sAnimDataWalk(pImage, nSize, ptTable->ptBuckets);
    ptTable->pFileImage = pImage;
    ++sgdwAnimGeneration;
    ptTable->tDefault = SANIMDATA{};
    ptTable->tDefault.dwFramesPerDir = ANIMDATA_DEFAULT_FRAMES;
    ptTable->tDefault.dwAnimSpeed = ANIMDATA_DEFAULT_SPEED;
    return true;
}

SANIMDATATABLE* DataTablesLoadAnimData(void* pArchive)
{
    uint32_t dwSize = 0;
    uint8_t* pImage =
        static_cast<uint8_t*>(ARCHIVELoadFile(pArchive, sgcszAnimDataPath, &dwSize, __FILE__, __LINE__));
    if (pImage == nullptr)
    {
        sAnimDataBadFile("Animation data file missing");
    }
    SANIMDATATABLE* ptTable =
        static_cast<SANIMDATATABLE*>(PaluAllocMemory(sizeof(SANIMDATATABLE), __FILE__, __LINE__));
    PALU_ASSERT(ptTable);
    std::memset(ptTable, 0, sizeof(SANIMDATATABLE));
    if (!DataTablesAnimDataAttachImage(ptTable, pImage, dwSize))
    {
        // Nothing is kept of a file refused (a host that goes on after the
        // refusal has nothing to free).
        PaluFreeMemory(pImage, __FILE__, __LINE__);
        PaluFreeMemory(ptTable, __FILE__, __LINE__);
        sAnimDataBadFile("Animation data file is truncated or corrupt");
    }
    return ptTable;
}

void DataTablesFreeAnimData(SANIMDATATABLE* ptTable)
{
    if (ptTable == nullptr)
    {
        return;
    }
    ++sgdwAnimGeneration;
    PaluFreeMemory(ptTable->pFileImage, __FILE__, __LINE__);
    PaluFreeMemory(ptTable, __FILE__, __LINE__);
}

int DataTablesGetAnimDataFrameInfo(char* szName, int32_t* pnFrames, int32_t* pnRate, int32_t* pnFirstEvent)
{
    const SANIMDATA* ptRecord = sAnimDataFind(szName);
    if (ptRecord == nullptr)
    {
        *pnFrames = static_cast<int32_t>(ANIMDATA_DEFAULT_FRAMES);
        *pnRate = ANIMDATA_DEFAULT_SPEED;
        *pnFirstEvent = static_cast<int32_t>(ANIMDATA_DEFAULT_FRAMES);
        return 0;
    }
    *pnFrames = static_cast<int32_t>(ptRecord->dwFramesPerDir);
    *pnRate = ptRecord->dwAnimSpeed;
    const uint32_t dwEnd = std::min<uint32_t>(ptRecord->dwFramesPerDir, ANIMDATA_MAX_FRAMES);
    uint32_t dwFrame = 0;
    while (dwFrame < dwEnd && ptRecord->nFrameEvent[dwFrame] == 0)
    {
        ++dwFrame;
    }
    *pnFirstEvent = static_cast<int32_t>(dwFrame);
    return 1;
}

const SANIMDATA* DataTablesGetUnitAnimData(HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t eUnitType,
                                           SINVENTORY* hInventory)
{
    const SANIMDATA* ptDefault =
        sgtDataTables.pAnimData != nullptr ? &sgtDataTables.pAnimData->tDefault : nullptr;
    uint32_t dwType = 0;
    uint32_t dwMode = 0;
    uint32_t dwCode = 0;
    SANIMNAME tName{};
    if (CompositGetCmfCodes(hUnit, nClass, nMode, eUnitType, hInventory, &dwType, &dwMode, &dwCode))
    {
        const SANIMDATATABLE* ptTable = sgtDataTables.pAnimData;
        const uint8_t* pImage = ptTable != nullptr ? ptTable->pFileImage : nullptr;
        const uint32_t dwGeneration = sgdwAnimGeneration.load(std::memory_order_relaxed);
        SANIMCACHEENTRY& tEntry = sgtAnimCache[sAnimCacheSlot(dwType, dwMode, dwCode)];
        if (tEntry.ptTable == ptTable && tEntry.pImage == pImage && tEntry.dwGeneration == dwGeneration &&
            tEntry.dwTypeToken == dwType && tEntry.dwModeToken == dwMode && tEntry.dwCode == dwCode)
        {
            return tEntry.ptRecord != nullptr ? tEntry.ptRecord : ptDefault;
        }
        int nLength = 0;
        sAppendCode(&tName, &nLength, dwType);
        sAppendCode(&tName, &nLength, dwMode);
        sAppendCode(&tName, &nLength, dwCode);
        const SANIMDATA* ptRecord = sAnimDataFind(tName.szName);
        tEntry = SANIMCACHEENTRY{ptTable, pImage, dwGeneration, dwType, dwMode, dwCode, ptRecord};
        return ptRecord != nullptr ? ptRecord : ptDefault;
    }
    // No name: the search of an empty name, as before.
    const SANIMDATA* ptRecord = sAnimDataFind(tName.szName);
    return ptRecord != nullptr ? ptRecord : ptDefault;
}

void DataTablesUnitAnimInfoDebugSet(HUNIT hUnit, int32_t nRate)
{
    char szBuilt[COMPOSIT_NAME_SIZE] = {};
    uint32_t dwCode = 0;
    CompositBuildUnitCmfName(hUnit, szBuilt, &dwCode, 0, 1, hUnit != nullptr ? hUnit->ptInventory : nullptr,
                             -1);
    SANIMNAME tName = sAnimNameFrom(szBuilt);
    SANIMDATA* ptRecord = sAnimDataFind(tName.szName);
    if (ptRecord == nullptr)
    {
        PaluFatalError("DataTablesUnitAnimInfoDebugSet", __FILE__, __LINE__);
    }
    ptRecord->dwAnimSpeed = nRate;
}
