// The general heap and named pools. Every block carries a small tag in front
// of the caller's bytes (its pool, size and a magic word) so that usage and
// block counts are exact and a block freed into the wrong pool is caught.
// Blocks are zero-filled and aligned to 16 bytes.
//
// A named pool carves its small blocks out of slabs of its own, by size
// class, and keeps the blocks given back to it on free stacks to hand out
// again, so that the records a game makes and frees every frame (units,
// paths, missiles, stat arrays, events) cost neither a system allocation nor
// a visit to other blocks, and a game's records lie close together. Larger
// blocks come from the process's allocator and are linked to their pool.
// Freeing a pool frees its slabs, free stacks and large blocks; until then a
// slab's memory stays with the pool. Blocks made during a run (records made
// together, such as a missile's) are carved in turn out of one larger block,
// which goes back to its own free stack once they are all freed. The
// general heap keeps no lists (a
// forgotten block stays visible to leak checkers), nor does any pool under
// the address sanitizer, which must see every release to catch a use after it.
// A test may turn reuse off (PaluSetPoolReuse): freed blocks then stay with
// their pool until it is freed, so that no address is handed out twice.
#include "Platform/Palu/Palu.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PALU_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PALU_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(PALU_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace
{

constexpr size_t sgcBlockAlignment = 16;
constexpr uint32_t sgcBlockMagic = 0x50414C55;      // live block
constexpr uint32_t sgcFreedBlockMagic = 0x46524545; // released block
constexpr size_t sgcPoolNameSize = 64;

// What sits right in front of the caller's bytes of every block.
struct SPALUTAG
{
    PALUPOOL* ptPool;
    uint16_t wSlabBytes; // the caller's bytes of a slab block; 0 for a linked block
    // For a block carved out of a run: how far (in 16 bytes) its tag lies
    // behind the run block's tag; 0 otherwise.
    uint16_t wRunOffset;
    uint32_t dwMagic;
};
static_assert(sizeof(SPALUTAG) == sgcBlockAlignment, "the tag keeps the caller's bytes aligned");

// A block from the process's allocator: list links, then the tag.
struct alignas(sgcBlockAlignment) SPALUBLOCK
{
    SPALUBLOCK* ptPrev;
    SPALUBLOCK* ptNext;
    size_t nBytes;
    const char* szFile; // where it was allocated, for a debugger
    SPALUTAG tTag;
};
static_assert(offsetof(SPALUBLOCK, tTag) + sizeof(SPALUTAG) == sizeof(SPALUBLOCK),
              "the tag sits right in front of the caller's bytes");
static_assert(alignof(std::max_align_t) >= sgcBlockAlignment, "the system's blocks are aligned enough");

#if defined(PALU_ADDRESS_SANITIZER)
constexpr bool sgcKeepFreeBlocks = false;
#else
constexpr bool sgcKeepFreeBlocks = true;
#endif

// A freed block kept with its pool (reuse off): under the address sanitizer
// its bytes are marked unreadable, so that a use after the release is still
// reported; the system's free at the pool's end takes the mark off.
void sPaluMarkKeptFree(void* pPayload, size_t nBytes)
{
#if defined(PALU_ADDRESS_SANITIZER)
    __asan_poison_memory_region(pPayload, nBytes);
#else
    static_cast<void>(pPayload);
    static_cast<void>(nBytes);
#endif
}

// Sizes up to this many bytes come from slabs in classes of 16 bytes.
constexpr size_t sgcLargestClassBytes = 1024;
constexpr size_t sgcSlabClasses = sgcLargestClassBytes / sgcBlockAlignment;
// A run block: its slot, tag included, and the caller's bytes of the slab
// blocks carved out of it (a missile's unit, data, path and stats fit).
constexpr size_t sgcRunSlotBytes = 2048;
constexpr size_t sgcCacheLineBytes = 64;
static_assert(sgcLargestClassBytes < 0x10000 && sgcRunSlotBytes / sgcBlockAlignment < 0x10000,
              "slab sizes and run offsets fit the tag");
// A class's first slab holds this many blocks, each next one twice as many
// as the one before, up to this many bytes: a small game takes little, a busy
// one gets its records in large runs.
constexpr size_t sgcFirstSlabBlocks = 8;
constexpr size_t sgcLargestSlabBytes = size_t{64} << 10;

// The class of a pool block of nBytes (0 for none: too large, or no slabs).
size_t sPaluSizeClass(size_t nBytes)
{
    if (!sgcKeepFreeBlocks || nBytes == 0 || nBytes > sgcLargestClassBytes)
    {
        return 0;
    }
    return (nBytes + sgcBlockAlignment - 1) / sgcBlockAlignment;
}

// The bytes a slab block of the class takes, its tag included.
size_t sPaluSlotBytes(size_t nClass)
{
    return sizeof(SPALUTAG) + nClass * sgcBlockAlignment;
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

// A run of slab blocks; the blocks follow this header.
struct alignas(sgcBlockAlignment) SPALUSLAB
{
    SPALUSLAB* ptNext;
    size_t nBytes; // the whole slab, header included
};

// The lock of a pool. Its holders only move a few links and counters, and a
// game's pool is nearly always taken by the one thread running the game:
// a spin on an atomic flag costs a fraction of a system mutex, and a holder
// that lost the processor is waited for by yielding.
class CPALULOCK
{
public:
    void lock()
    {
        while (m_bHeld.exchange(true, std::memory_order_acquire))
        {
            for (int nSpin = 0; m_bHeld.load(std::memory_order_relaxed); ++nSpin)
            {
                if (nSpin >= 64)
                {
                    std::this_thread::yield();
                }
            }
        }
    }
    void unlock() { m_bHeld.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_bHeld{false};
};

// One size class of a pool: the blocks given back, on a stack of their
// addresses, and the unused rest of the class's newest slab. The stack is
// kept apart from the blocks: taking a block then reads nothing of it (with
// many games a block given back a frame ago is in no cache), and a freed
// block keeps its bytes, tag included, as its last owner left them.
struct SPALUCLASS
{
    uint8_t** ppbFree = nullptr;
    size_t nFree = 0;
    size_t nFreeCapacity = 0;
    uint8_t* pbNext = nullptr;
    uint8_t* pbEnd = nullptr;
    size_t nNextSlabBlocks = sgcFirstSlabBlocks;
};

// Off while a test wants every block at a new address (PaluSetPoolReuse).
std::atomic<bool> sgbReuseFreedBlocks{true};

// The free stack's first size; it doubles when full.
constexpr size_t sgcFirstFreeCapacity = 64;

// The head of a run block's caller bytes: the carved blocks follow.
struct alignas(sgcBlockAlignment) SPALURUN
{
    uint32_t nLive; // carved blocks not yet freed
    uint32_t nUsed; // bytes of the run block taken, this head included
};

} // namespace

// A pool: its slabs and its linked blocks, so that freeing the pool frees
// them all. The general heap uses the same record but neither links its
// blocks nor keeps slabs, so that a block the program forgets stays visible
// to leak checkers.
struct PALUPOOL
{
    CPALULOCK tLock;
    SPALUBLOCK* ptFirst = nullptr;
    SPALUSLAB* ptSlabs = nullptr;
    size_t nUsage = 0;
    size_t nBlocks = 0;
    char szName[sgcPoolNameSize] = {};
    SPALUCLASS tClasses[sgcSlabClasses + 1] = {}; // slot 0 unused
    SPALUCLASS tRunClass;                         // the run blocks
    SPALURUN* ptRun = nullptr;                    // the open run, if any
    int nRunDepth = 0;                            // PaluBeginPoolRun calls not yet ended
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

SPALUTAG* sPaluTagOf(void* pBlock)
{
    return reinterpret_cast<SPALUTAG*>(static_cast<uint8_t*>(pBlock) - sizeof(SPALUTAG));
}

SPALUBLOCK* sPaluBlockOf(SPALUTAG* ptTag)
{
    return reinterpret_cast<SPALUBLOCK*>(reinterpret_cast<uint8_t*>(ptTag) - offsetof(SPALUBLOCK, tTag));
}

void* sPaluPayloadOf(SPALUTAG* ptTag)
{
    return reinterpret_cast<uint8_t*>(ptTag) + sizeof(SPALUTAG);
}

// The caller's bytes of a live block.
size_t sPaluBytesOf(SPALUTAG* ptTag)
{
    return ptTag->wSlabBytes != 0 ? ptTag->wSlabBytes : sPaluBlockOf(ptTag)->nBytes;
}

// Frees a linked block to the system's allocator; answers the bytes it held.
size_t sPaluReleaseRaw(SPALUBLOCK* ptHeader)
{
    const size_t nHeld = sizeof(SPALUBLOCK) + ptHeader->nBytes;
    ptHeader->tTag.dwMagic = sgcFreedBlockMagic;
    std::free(ptHeader);
    return nHeld;
}

// A slot of nSlot bytes of the class for the pool (locked): one given
// back, else the next of the newest slab, else the first of a new slab; null
// when the system has no memory. bReused tells whether it may hold old bytes.
uint8_t* sPaluTakeSlot(PALUPOOL* ptPool, SPALUCLASS& tClass, size_t nSlot, bool* pbReused)
{
    if (tClass.nFree != 0)
    {
        *pbReused = true;
        return tClass.ppbFree[--tClass.nFree];
    }
    if (tClass.pbNext == tClass.pbEnd)
    {
        const size_t nMostBlocks = (sgcLargestSlabBytes - sizeof(SPALUSLAB)) / nSlot;
        const size_t nBlocks = tClass.nNextSlabBlocks < nMostBlocks ? tClass.nNextSlabBlocks : nMostBlocks;
        const size_t nSlabBytes = sizeof(SPALUSLAB) + nBlocks * nSlot;
        // calloc hands out zeroed memory, often without writing it (fresh pages).
        auto* ptSlab = static_cast<SPALUSLAB*>(std::calloc(1, nSlabBytes));
        if (ptSlab == nullptr)
        {
            return nullptr;
        }
        ptSlab->ptNext = ptPool->ptSlabs;
        ptSlab->nBytes = nSlabBytes;
        ptPool->ptSlabs = ptSlab;
        tClass.pbNext = reinterpret_cast<uint8_t*>(ptSlab + 1);
        tClass.pbEnd = tClass.pbNext + nBlocks * nSlot;
        tClass.nNextSlabBlocks = nBlocks * 2;
    }
    uint8_t* pbSlot = tClass.pbNext;
    tClass.pbNext += nSlot;
    *pbReused = false;
    return pbSlot;
}

// Marks a slab slot live: its pool, the caller's bytes and, for a block
// carved out of a run, how far its run block's tag lies behind.
SPALUTAG* sPaluWriteSlabTag(uint8_t* pbSlot, PALUPOOL* ptPool, size_t nBytes, uint16_t wRunOffset)
{
    auto* ptTag = reinterpret_cast<SPALUTAG*>(pbSlot);
    ptTag->ptPool = ptPool;
    ptTag->wSlabBytes = static_cast<uint16_t>(nBytes);
    ptTag->wRunOffset = wRunOffset;
    ptTag->dwMagic = sgcBlockMagic;
    return ptTag;
}

// The tag of the run block that holds a run's head.
SPALUTAG* sPaluRunTag(SPALURUN* ptRun)
{
    return reinterpret_cast<SPALUTAG*>(ptRun) - 1;
}

// The next slot of the open run for a block of the class (pool locked), null
// when there is no run or the block does not fit; the slot's tag records
// where the run block lies.
uint8_t* sPaluCarveFromRun(PALUPOOL* ptPool, size_t nClass, uint16_t* pwRunOffset)
{
    SPALURUN* ptRun = ptPool->ptRun;
    const size_t nSlot = sPaluSlotBytes(nClass);
    if (ptRun == nullptr || ptRun->nUsed + nSlot > sgcRunSlotBytes - sizeof(SPALUTAG))
    {
        return nullptr;
    }
    uint8_t* pbSlot = reinterpret_cast<uint8_t*>(ptRun) + ptRun->nUsed;
    *pwRunOffset = static_cast<uint16_t>((pbSlot - reinterpret_cast<uint8_t*>(sPaluRunTag(ptRun))) /
                                         static_cast<ptrdiff_t>(sgcBlockAlignment));
    ptRun->nUsed += static_cast<uint32_t>(nSlot);
    ++ptRun->nLive;
    return pbSlot;
}

// Allocates a zero-filled block and accounts it to the pool.
void* sPaluAllocate(PALUPOOL* ptPool, size_t nBytes, const char* szFile)
{
    if (nBytes > static_cast<size_t>(PTRDIFF_MAX) - sizeof(SPALUBLOCK))
    {
        return nullptr;
    }
    const size_t nClass = sPaluLinksBlocks(ptPool) ? sPaluSizeClass(nBytes) : 0;
    if (nClass != 0)
    {
        bool bReused = true;
        uint16_t wRunOffset = 0;
        uint8_t* pbSlot = nullptr;
        {
            std::lock_guard<CPALULOCK> tLock(ptPool->tLock);
            pbSlot = sPaluCarveFromRun(ptPool, nClass, &wRunOffset);
            if (pbSlot == nullptr)
            {
                pbSlot = sPaluTakeSlot(ptPool, ptPool->tClasses[nClass], sPaluSlotBytes(nClass), &bReused);
            }
            if (pbSlot == nullptr)
            {
                return nullptr;
            }
            ptPool->nUsage += nBytes;
            ++ptPool->nBlocks;
        }
        SPALUTAG* ptTag = sPaluWriteSlabTag(pbSlot, ptPool, nBytes, wRunOffset);
        void* pPayload = sPaluPayloadOf(ptTag);
        if (bReused)
        {
            std::memset(pPayload, 0, nBytes);
        }
        return pPayload;
    }

    // calloc's alignment suits any type, the block header's included.
    auto* ptHeader = static_cast<SPALUBLOCK*>(std::calloc(1, sizeof(SPALUBLOCK) + nBytes));
    if (ptHeader == nullptr)
    {
        return nullptr;
    }
    ptHeader->nBytes = nBytes;
    ptHeader->szFile = szFile;
    ptHeader->tTag.ptPool = ptPool;
    ptHeader->tTag.dwMagic = sgcBlockMagic;

    std::lock_guard<CPALULOCK> tLock(ptPool->tLock);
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
    return sPaluPayloadOf(&ptHeader->tTag);
}

// Checks that the block is live and belongs to the pool; answers its tag.
SPALUTAG* sPaluCheckedTag(PALUPOOL* ptPool, void* pBlock)
{
    SPALUTAG* ptTag = sPaluTagOf(pBlock);
    PALU_ASSERT(ptTag->dwMagic == sgcBlockMagic);
    PALU_ASSERT(ptTag->ptPool == ptPool);
    return ptTag;
}

// Puts a slab block on its class's free stack (pool locked). When the stack
// cannot grow the block stays out of use until its pool is freed with its
// slabs: nothing is lost but its room meanwhile.
void sPaluPushFree(SPALUCLASS& tClass, uint8_t* pbSlot)
{
    if (!sgbReuseFreedBlocks.load(std::memory_order_relaxed))
    {
        return; // kept out of use until the pool is freed with its slabs
    }
    if (tClass.nFree == tClass.nFreeCapacity)
    {
        const size_t nCapacity = tClass.nFreeCapacity != 0 ? tClass.nFreeCapacity * 2 : sgcFirstFreeCapacity;
        auto* ppbGrown = static_cast<uint8_t**>(std::realloc(tClass.ppbFree, nCapacity * sizeof(uint8_t*)));
        if (ppbGrown == nullptr)
        {
            return;
        }
        tClass.ppbFree = ppbGrown;
        tClass.nFreeCapacity = nCapacity;
    }
    tClass.ppbFree[tClass.nFree++] = pbSlot;
}

// A run block whose run ended and whose blocks are all freed goes back to
// the pool's run blocks (pool locked).
void sPaluGiveBackRun(PALUPOOL* ptPool, SPALURUN* ptRun)
{
    SPALUTAG* ptRunTag = sPaluRunTag(ptRun);
    ptRunTag->dwMagic = sgcFreedBlockMagic;
    sPaluPushFree(ptPool->tRunClass, reinterpret_cast<uint8_t*>(ptRunTag));
}

// A block carved out of a run is freed (pool locked): the run block goes back
// with its last block unless the run is still open.
void sPaluReleaseFromRun(PALUPOOL* ptPool, SPALUTAG* ptTag)
{
    auto* ptRunTag = reinterpret_cast<SPALUTAG*>(reinterpret_cast<uint8_t*>(ptTag) -
                                                 size_t{ptTag->wRunOffset} * sgcBlockAlignment);
    auto* ptRun = static_cast<SPALURUN*>(sPaluPayloadOf(ptRunTag));
    PALU_ASSERT(ptRunTag->dwMagic == sgcBlockMagic && ptRun->nLive != 0);
    if (--ptRun->nLive == 0 && ptRun != ptPool->ptRun)
    {
        sPaluGiveBackRun(ptPool, ptRun);
    }
}

void sPaluRelease(PALUPOOL* ptPool, SPALUTAG* ptTag)
{
    if (ptTag->wSlabBytes != 0)
    {
        const size_t nClass = sPaluSizeClass(ptTag->wSlabBytes);
        ptTag->dwMagic = sgcFreedBlockMagic;
        std::lock_guard<CPALULOCK> tLock(ptPool->tLock);
        ptPool->nUsage -= ptTag->wSlabBytes;
        --ptPool->nBlocks;
        if (ptTag->wRunOffset != 0)
        {
            sPaluReleaseFromRun(ptPool, ptTag);
            return;
        }
        sPaluPushFree(ptPool->tClasses[nClass], reinterpret_cast<uint8_t*>(ptTag));
        return;
    }
    SPALUBLOCK* ptHeader = sPaluBlockOf(ptTag);
    {
        std::lock_guard<CPALULOCK> tLock(ptPool->tLock);
        if (sPaluLinksBlocks(ptPool) && !sgbReuseFreedBlocks.load(std::memory_order_relaxed))
        {
            // Without reuse the block stays linked, marked freed, and goes
            // to the system with its pool: the allocator cannot hand its
            // address out again meanwhile.
            ptPool->nUsage -= ptHeader->nBytes;
            --ptPool->nBlocks;
            ptTag->dwMagic = sgcFreedBlockMagic;
            sPaluMarkKeptFree(sPaluPayloadOf(ptTag), ptHeader->nBytes);
            return;
        }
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
    }
    sPaluReleaseRaw(ptHeader);
}

} // namespace

void* PaluAllocMemory(size_t nBytes, const char* szFile, int)
{
    return sPaluAllocate(&sgtGeneralHeap, nBytes, szFile);
}

void PaluFreeMemory(void* pBlock, const char*, int)
{
    if (pBlock == nullptr)
    {
        return;
    }
    sPaluRelease(&sgtGeneralHeap, sPaluCheckedTag(&sgtGeneralHeap, pBlock));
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
        std::lock_guard<CPALULOCK> tLock(hPool->tLock);
        SPALUBLOCK* ptHeader = hPool->ptFirst;
        while (ptHeader != nullptr)
        {
            SPALUBLOCK* ptNext = ptHeader->ptNext;
            nReleased += sPaluReleaseRaw(ptHeader);
            ptHeader = ptNext;
        }
        SPALUSLAB* ptSlab = hPool->ptSlabs;
        while (ptSlab != nullptr)
        {
            SPALUSLAB* ptNext = ptSlab->ptNext;
            nReleased += ptSlab->nBytes;
            std::free(ptSlab);
            ptSlab = ptNext;
        }
        for (SPALUCLASS& tClass : hPool->tClasses)
        {
            std::free(tClass.ppbFree);
            tClass = SPALUCLASS{};
        }
        std::free(hPool->tRunClass.ppbFree);
        hPool->tRunClass = SPALUCLASS{};
        hPool->ptRun = nullptr;
        hPool->ptFirst = nullptr;
        hPool->ptSlabs = nullptr;
        hPool->nUsage = 0;
        hPool->nBlocks = 0;
    }
    delete hPool;
    sgnBytesSinceTrim.fetch_add(nReleased);
}

void* PaluAllocPoolMemory(HPALUPOOL hPool, size_t nBytes, const char* szFile, int)
{
    return sPaluAllocate(sPaluPoolOrHeap(hPool), nBytes, szFile);
}

void PaluFreePoolMemory(HPALUPOOL hPool, void* pBlock, const char*, int)
{
    if (pBlock == nullptr)
    {
        return;
    }
    PALUPOOL* ptPool = sPaluPoolOrHeap(hPool);
    sPaluRelease(ptPool, sPaluCheckedTag(ptPool, pBlock));
}

void* PaluReallocPoolMemory(HPALUPOOL hPool, void* pBlock, size_t nBytes, const char* szFile, int)
{
    PALUPOOL* ptPool = sPaluPoolOrHeap(hPool);
    if (pBlock == nullptr)
    {
        return sPaluAllocate(ptPool, nBytes, szFile);
    }
    SPALUTAG* ptOld = sPaluCheckedTag(ptPool, pBlock);
    if (nBytes == 0)
    {
        sPaluRelease(ptPool, ptOld);
        return nullptr;
    }
    // A fresh zero-filled block takes the old contents; growth stays zero.
    void* pNew = sPaluAllocate(ptPool, nBytes, szFile);
    if (pNew == nullptr)
    {
        return nullptr;
    }
    const size_t nOld = sPaluBytesOf(ptOld);
    std::memcpy(pNew, pBlock, nOld < nBytes ? nOld : nBytes);
    sPaluRelease(ptPool, ptOld);
    return pNew;
}

void PaluBeginPoolRun(HPALUPOOL hPool)
{
    if (hPool == nullptr || !sgcKeepFreeBlocks)
    {
        return;
    }
    std::lock_guard<CPALULOCK> tLock(hPool->tLock);
    if (hPool->nRunDepth++ != 0)
    {
        return;
    }
    bool bReused = false;
    uint8_t* pbSlot = sPaluTakeSlot(hPool, hPool->tRunClass, sgcRunSlotBytes, &bReused);
    if (pbSlot == nullptr)
    {
        return; // the blocks come from their classes as without a run
    }
    SPALUTAG* ptTag = sPaluWriteSlabTag(pbSlot, hPool, sgcRunSlotBytes - sizeof(SPALUTAG), 0);
    auto* ptRun = static_cast<SPALURUN*>(sPaluPayloadOf(ptTag));
    ptRun->nLive = 0;
    // The first block's bytes start a cache line: its front, which its
    // owner reads first, is then one line.
    const uintptr_t nFirst = reinterpret_cast<uintptr_t>(ptRun) + sizeof(SPALURUN) + sizeof(SPALUTAG);
    ptRun->nUsed = static_cast<uint32_t>(sizeof(SPALURUN) + (sgcCacheLineBytes - nFirst % sgcCacheLineBytes) %
                                                                sgcCacheLineBytes);
    hPool->ptRun = ptRun;
}

void PaluEndPoolRun(HPALUPOOL hPool)
{
    if (hPool == nullptr || !sgcKeepFreeBlocks)
    {
        return;
    }
    std::lock_guard<CPALULOCK> tLock(hPool->tLock);
    PALU_ASSERT(hPool->nRunDepth > 0);
    if (--hPool->nRunDepth != 0)
    {
        return;
    }
    SPALURUN* ptRun = hPool->ptRun;
    hPool->ptRun = nullptr;
    if (ptRun != nullptr && ptRun->nLive == 0)
    {
        sPaluGiveBackRun(hPool, ptRun);
    }
}

void PaluSetPoolReuse(bool bReuse)
{
    sgbReuseFreedBlocks.store(bReuse);
}

bool PaluGetPoolReuse()
{
    return sgbReuseFreedBlocks.load();
}

size_t PaluGetPoolUsage(HPALUPOOL hPool)
{
    PALUPOOL* ptPool = sPaluPoolOrHeap(hPool);
    std::lock_guard<CPALULOCK> tLock(ptPool->tLock);
    return ptPool->nUsage;
}

size_t PaluGetPoolBlockCount(HPALUPOOL hPool)
{
    PALUPOOL* ptPool = sPaluPoolOrHeap(hPool);
    std::lock_guard<CPALULOCK> tLock(ptPool->tLock);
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
