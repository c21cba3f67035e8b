// The general heap and named pools. Every block carries a small header in
// front of the caller's bytes (pool, size, allocating file and line, list
// links) so that usage and block counts are exact and a block freed into the
// wrong pool is caught. Blocks are zero-filled and aligned to 16 bytes.
//
// A named pool keeps the small blocks given back to it on free lists by size
// class and hands them out again, so that the records a game makes and frees
// every frame (units, missiles, stat arrays, events) cost neither a system
// allocation nor a trip through the process's allocator. The lists go with the
// pool. The general heap keeps no lists (a forgotten block stays visible to
// leak checkers), nor does any pool under the address sanitizer, which must
// see every release to catch a use after it.
#include "Platform/Palu/Palu.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{

constexpr size_t sgcBlockAlignment = 16;
constexpr uint32_t sgcBlockMagic = 0x50414C55;      // live block
constexpr uint32_t sgcFreedBlockMagic = 0x46524545; // released block
constexpr size_t sgcPoolNameSize = 64;

struct alignas(sgcBlockAlignment) SPALUBLOCK
{
    PALUPOOL* ptPool;
    SPALUBLOCK* ptPrev;
    SPALUBLOCK* ptNext;
    size_t nBytes;
    const char* szFile;
    int32_t nLine;
    uint32_t dwMagic;
};
static_assert(sizeof(SPALUBLOCK) % sgcBlockAlignment == 0, "block header keeps the caller's bytes aligned");
static_assert(alignof(std::max_align_t) >= sgcBlockAlignment, "the system's blocks are aligned enough");

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sgcKeepFreeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sgcKeepFreeBlocks = false;
#else
constexpr bool sgcKeepFreeBlocks = true;
#endif
#else
constexpr bool sgcKeepFreeBlocks = true;
#endif

// Sizes up to this many bytes come in classes of 16 bytes; each class keeps
// at most this many free blocks.
constexpr size_t sgcLargestClassBytes = 512;
constexpr size_t sgcFreeClasses = sgcLargestClassBytes / sgcBlockAlignment;
constexpr size_t sgcMostFreeBlocks = 4096;

// The class of a block of nBytes (0 for none: too large, or nothing kept).
size_t sPaluSizeClass(size_t nBytes)
{
    if (!sgcKeepFreeBlocks || nBytes == 0 || nBytes > sgcLargestClassBytes)
    {
        return 0;
    }
    return (nBytes + sgcBlockAlignment - 1) / sgcBlockAlignment;
}

// The caller's bytes a block of the class has room for.
size_t sPaluClassBytes(size_t nClass)
{
    return nClass * sgcBlockAlignment;
}

// The process's allocator keeps what freed pools gave back and holds on to
// the pages even when they are wholly free. Freeing a pool only counts the
// bytes; its owner hands the pages back to the system outside its locks
// (PaluReturnFreeMemory), at once when nothing is left to run or once this
// much came back from pools since the last time.
constexpr size_t sgcTrimBytes = size_t{32} << 20;
std::atomic<size_t> sgnBytesSinceTrim{0};

void sPaluReturnFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

// A pool: its blocks are linked so that freeing the pool frees them all. The
// general heap uses the same record but does not link its blocks, so that a
// block the program forgets stays visible to leak checkers.
struct PALUPOOL
{
    std::mutex tLock;
    SPALUBLOCK* ptFirst = nullptr;
    size_t nUsage = 0;
    size_t nBlocks = 0;
    char szName[sgcPoolNameSize] = {};
    // Free blocks by size class (slot 0 unused), linked through ptNext.
    SPALUBLOCK* ptFree[sgcFreeClasses + 1] = {};
    size_t nFree[sgcFreeClasses + 1] = {};
};

namespace
{

constinit PALUPOOL sgtGeneralHeap;

bool sPaluLinksBlocks(const PALUPOOL* ptPool)
{
    return ptPool != &sgtGeneralHeap;
}

PALUPOOL* sPaluPoolOrHeap(HPALUPOOL hPool)
{
    return hPool != nullptr ? hPool : &sgtGeneralHeap;
}

SPALUBLOCK* sPaluHeaderOf(void* pBlock)
{
    return reinterpret_cast<SPALUBLOCK*>(static_cast<uint8_t*>(pBlock) - sizeof(SPALUBLOCK));
}

void* sPaluPayloadOf(SPALUBLOCK* ptHeader)
{
    return reinterpret_cast<uint8_t*>(ptHeader) + sizeof(SPALUBLOCK);
}

// Frees the block to the system's allocator; answers the bytes it held.
size_t sPaluReleaseRaw(SPALUBLOCK* ptHeader)
{
    const size_t nClass = sPaluSizeClass(ptHeader->nBytes);
    const size_t nHeld = sizeof(SPALUBLOCK) + (nClass != 0 ? sPaluClassBytes(nClass) : ptHeader->nBytes);
    ptHeader->dwMagic = sgcFreedBlockMagic;
    std::free(ptHeader);
    return nHeld;
}

// A free block of the class taken off the pool's list (the pool is locked), or null.
SPALUBLOCK* sPaluTakeFree(PALUPOOL* ptPool, size_t nClass)
{
    SPALUBLOCK* ptHeader = ptPool->ptFree[nClass];
    if (ptHeader != nullptr)
    {
        ptPool->ptFree[nClass] = ptHeader->ptNext;
        --ptPool->nFree[nClass];
    }
    return ptHeader;
}

// Allocates a zero-filled block and accounts it to the pool.
void* sPaluAllocate(PALUPOOL* ptPool, size_t nBytes, const char* szFile, int nLine)
{
    if (nBytes > static_cast<size_t>(PTRDIFF_MAX) - sizeof(SPALUBLOCK))
    {
        return nullptr;
    }
    const size_t nClass = sPaluLinksBlocks(ptPool) ? sPaluSizeClass(nBytes) : 0;
    SPALUBLOCK* ptHeader = nullptr;
    if (nClass != 0)
    {
        std::lock_guard<std::mutex> tLock(ptPool->tLock);
        ptHeader = sPaluTakeFree(ptPool, nClass);
    }
    if (ptHeader != nullptr)
    {
        std::memset(ptHeader, 0, sizeof(SPALUBLOCK) + nBytes);
    }
    else
    {
        const size_t nTotal = sizeof(SPALUBLOCK) + (nClass != 0 ? sPaluClassBytes(nClass) : nBytes);
        // calloc hands out zeroed memory, often without writing it (fresh
        // pages); its alignment suits any type, the block header's included.
        void* pRaw = std::calloc(1, nTotal);
        if (pRaw == nullptr)
        {
            return nullptr;
        }
        ptHeader = static_cast<SPALUBLOCK*>(pRaw);
    }
    ptHeader->ptPool = ptPool;
    ptHeader->nBytes = nBytes;
    ptHeader->szFile = szFile;
    ptHeader->nLine = nLine;
    ptHeader->dwMagic = sgcBlockMagic;

    std::lock_guard<std::mutex> tLock(ptPool->tLock);
    if (sPaluLinksBlocks(ptPool))
    {
        ptHeader->ptNext = ptPool->ptFirst;
        if (ptPool->ptFirst != nullptr)
        {
            ptPool->ptFirst->ptPrev = ptHeader;
        }
        ptPool->ptFirst = ptHeader;
    }
    ptPool->nUsage += nBytes;
    ++ptPool->nBlocks;
    return sPaluPayloadOf(ptHeader);
}

// Checks that the block is live and belongs to the pool; answers its header.
SPALUBLOCK* sPaluCheckedHeader(PALUPOOL* ptPool, void* pBlock)
{
    SPALUBLOCK* ptHeader = sPaluHeaderOf(pBlock);
    PALU_ASSERT(ptHeader->dwMagic == sgcBlockMagic);
    PALU_ASSERT(ptHeader->ptPool == ptPool);
    return ptHeader;
}

void sPaluRelease(PALUPOOL* ptPool, SPALUBLOCK* ptHeader)
{
    {
        std::lock_guard<std::mutex> tLock(ptPool->tLock);
        const size_t nClass = sPaluLinksBlocks(ptPool) ? sPaluSizeClass(ptHeader->nBytes) : 0;
        if (sPaluLinksBlocks(ptPool))
        {
            if (ptHeader->ptPrev != nullptr)
            {
                ptHeader->ptPrev->ptNext = ptHeader->ptNext;
            }
            else
            {
                ptPool->ptFirst = ptHeader->ptNext;
            }
            if (ptHeader->ptNext != nullptr)
            {
                ptHeader->ptNext->ptPrev = ptHeader->ptPrev;
            }
        }
        ptPool->nUsage -= ptHeader->nBytes;
        --ptPool->nBlocks;
        if (nClass != 0 && ptPool->nFree[nClass] < sgcMostFreeBlocks)
        {
            ptHeader->dwMagic = sgcFreedBlockMagic;
            ptHeader->ptPrev = nullptr;
            ptHeader->ptNext = ptPool->ptFree[nClass];
            ptPool->ptFree[nClass] = ptHeader;
            ++ptPool->nFree[nClass];
            return;
        }
    }
    sPaluReleaseRaw(ptHeader);
}

} // namespace

void* PaluAllocMemory(size_t nBytes, const char* szFile, int nLine)
{
    return sPaluAllocate(&sgtGeneralHeap, nBytes, szFile, nLine);
}

void PaluFreeMemory(void* pBlock, const char*, int)
{
    if (pBlock == nullptr)
    {
        return;
    }
    sPaluRelease(&sgtGeneralHeap, sPaluCheckedHeader(&sgtGeneralHeap, pBlock));
}

HPALUPOOL PaluCreatePool(const char* szName)
{
    auto* ptPool = new (std::nothrow) PALUPOOL{};
    if (ptPool == nullptr)
    {
        return nullptr;
    }
    if (szName != nullptr)
    {
        const size_t nLength = strnlen(szName, sgcPoolNameSize - 1);
        std::memcpy(ptPool->szName, szName, nLength);
        ptPool->szName[nLength] = '\0';
    }
    return ptPool;
}

void PaluFreePool(HPALUPOOL hPool)
{
    if (hPool == nullptr)
    {
        return;
    }
    size_t nReleased = 0;
    {
        std::lock_guard<std::mutex> tLock(hPool->tLock);
        SPALUBLOCK* ptHeader = hPool->ptFirst;
        while (ptHeader != nullptr)
        {
            SPALUBLOCK* ptNext = ptHeader->ptNext;
            nReleased += sPaluReleaseRaw(ptHeader);
            ptHeader = ptNext;
        }
        hPool->ptFirst = nullptr;
        hPool->nUsage = 0;
        hPool->nBlocks = 0;
        for (size_t nClass = 1; nClass <= sgcFreeClasses; ++nClass)
        {
            while (SPALUBLOCK* ptFree = sPaluTakeFree(hPool, nClass))
            {
                nReleased += sPaluReleaseRaw(ptFree);
            }
        }
    }
    delete hPool;
    sgnBytesSinceTrim.fetch_add(nReleased);
}

void* PaluAllocPoolMemory(HPALUPOOL hPool, size_t nBytes, const char* szFile, int nLine)
{
    return sPaluAllocate(sPaluPoolOrHeap(hPool), nBytes, szFile, nLine);
}

void PaluFreePoolMemory(HPALUPOOL hPool, void* pBlock, const char*, int)
{
    if (pBlock == nullptr)
    {
        return;
    }
    PALUPOOL* ptPool = sPaluPoolOrHeap(hPool);
    sPaluRelease(ptPool, sPaluCheckedHeader(ptPool, pBlock));
}

void* PaluReallocPoolMemory(HPALUPOOL hPool, void* pBlock, size_t nBytes, const char* szFile, int nLine)
{
    PALUPOOL* ptPool = sPaluPoolOrHeap(hPool);
    if (pBlock == nullptr)
    {
        return sPaluAllocate(ptPool, nBytes, szFile, nLine);
    }
    SPALUBLOCK* ptOld = sPaluCheckedHeader(ptPool, pBlock);
    if (nBytes == 0)
    {
        sPaluRelease(ptPool, ptOld);
        return nullptr;
    }
    // A fresh zero-filled block takes the old contents; growth stays zero.
    void* pNew = sPaluAllocate(ptPool, nBytes, szFile, nLine);
    if (pNew == nullptr)
    {
        return nullptr;
    }
    std::memcpy(pNew, pBlock, ptOld->nBytes < nBytes ? ptOld->nBytes : nBytes);
    sPaluRelease(ptPool, ptOld);
    return pNew;
}

size_t PaluGetPoolUsage(HPALUPOOL hPool)
{
    PALUPOOL* ptPool = sPaluPoolOrHeap(hPool);
    std::lock_guard<std::mutex> tLock(ptPool->tLock);
    return ptPool->nUsage;
}

size_t PaluGetPoolBlockCount(HPALUPOOL hPool)
{
    PALUPOOL* ptPool = sPaluPoolOrHeap(hPool);
    std::lock_guard<std::mutex> tLock(ptPool->tLock);
    return ptPool->nBlocks;
}

void PaluReturnFreeMemory(bool bAll)
{
    if (!bAll && sgnBytesSinceTrim.load(std::memory_order_relaxed) < sgcTrimBytes)
    {
        return;
    }
    sgnBytesSinceTrim.store(0);
    sPaluReturnFreePages();
}
