// The game table's operations: lookups, inserts with bucket growth, deletes.
#include "KaGame/GAME/GameTable.h"

#include <new>

#include "KaGame/GAME/Game.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// Keeps records in a chained hash table whose links sit inside the records: one link for the
// bucket chain, one for the list of all entries. Inserts keep a running measure of chain length
// and double the buckets when it grows too high, rebuilding the chains from the list of all
// entries. The table's operation pointers create and delete the records; the code here links and
// unlinks them. GameTableInit has to run first, and among the find, insert, delete and key calls
// only GameTableFindAndLock takes the lock itself.
SGAMEDATATBL* sgptGameDataTbl = nullptr;

constexpr const char* sgcBucketName = "TSExplicitList<SGAMEDATA>";
// Each counted insert takes 3 off the running count, then adds the chain's length. Chains of up to
// 3 entries therefore never build up, while chains of 5 give 5, 7, 9, 11, 13, 15, and the sixth
// insert passes the limit.
constexpr int GAMETABLE_PROBE_DECAY = 3;
constexpr int GAMETABLE_PROBE_LIMIT = 13;

// Works as a modulo because the bucket count is dwMask + 1, a power of two: key 0x25 with mask 15
// picks bucket 5.
TSExplicitList* sBucket(SGAMEDATATBL* ptTable, uint32_t dwKey)
{
    return &ptTable->ptBuckets[dwKey & ptTable->dwMask];
}

// Unlinks an entry from the list that runs through one of its two links.
void sUnlink(SGAMEDATA** pptHead, SGAMEDATA* ptGame, SGAMELINK SGAMEDATA::*pLink)
{
    SGAMELINK& tLink = ptGame->*pLink;
    // A null ptPrev means either the head or an entry not in this list, so the head moves only
    // when it really is this entry.
    if (tLink.ptPrev != nullptr)
    {
        (tLink.ptPrev->*pLink).ptNext = tLink.ptNext;
    }
    else if (*pptHead == ptGame)
    {
        *pptHead = tLink.ptNext;
    }
    if (tLink.ptNext != nullptr)
    {
        (tLink.ptNext->*pLink).ptPrev = tLink.ptPrev;
    }
    // sIsLinkedInTable and the head insert in GameTableInsert both rely on an unlinked entry
    // having a null ptPrev.
    tLink = {};
}

// Pushes to the front and overwrites both links without reading them, which lets sRehash relink
// entries that still hold old chain links.
void sLinkHash(TSExplicitList* ptBucket, SGAMEDATA* ptGame)
{
    ptGame->tHashLink.ptPrev = nullptr;
    ptGame->tHashLink.ptNext = ptBucket->ptHead;
    if (ptBucket->ptHead != nullptr)
    {
        ptBucket->ptHead->tHashLink.ptPrev = ptGame;
    }
    ptBucket->ptHead = ptGame;
}

bool sIsLinkedInTable(const SGAMEDATATBL* ptTable, const SGAMEDATA* ptGame)
{
    // The first entry has no predecessor either, so it is recognised by comparing it with the list
    // head.
    return ptGame->tTableLink.ptPrev != nullptr || ptTable->ptAllFirst == ptGame;
}

// The capacity for nNeed buckets by the growth rules.
int32_t sCapacityFor(SGAMEDATATBL* ptTable, int32_t nNeed)
{
    if (nNeed <= ptTable->nCapacity)
    {
        return ptTable->nCapacity;
    }
    if (ptTable->nGranularity == 0)
    {
        if (nNeed > 20)
        {
            // The granularity is stored in the table, so later growth also goes in steps of 21.
            ptTable->nGranularity = 21;
        }
        else
        {
            int32_t nPower = 1;
            while (nPower * 2 <= nNeed)
            {
                nPower *= 2;
            }
            return nPower < nNeed ? nNeed : nPower;
        }
    }
    // Rounds up to a multiple of the granularity: with 21, a need of 32 gives 42 and a need of 64
    // gives 84.
    return (nNeed + ptTable->nGranularity - 1) / ptTable->nGranularity * ptTable->nGranularity;
}

// Resizes the bucket array to nBuckets; new buckets start empty.
void sResizeBuckets(SGAMEDATATBL* ptTable, int32_t nBuckets)
{
    const int32_t nCapacity = sCapacityFor(ptTable, nBuckets);
    if (nCapacity != ptTable->nCapacity || ptTable->ptBuckets == nullptr)
    {
        const size_t nBytes = sizeof(TSExplicitList) * static_cast<size_t>(nCapacity);
        void* pNew =
            ptTable->ptBuckets == nullptr
                ? nullptr
                : TesselReallocMemory(ptTable->ptBuckets, nBytes, sgcBucketName, -2, TESSEL_REALLOC_IN_PLACE);
        // When the block cannot grow in place, or there is none yet, a new one is allocated and
        // the old bucket heads are copied before the old block is freed.
        if (pNew == nullptr)
        {
            pNew = TesselAllocMemory(nBytes, sgcBucketName, -2);
            PALU_ASSERT(pNew != nullptr);
            auto* ptNew = static_cast<TSExplicitList*>(pNew);
            for (int32_t nBucket = 0; nBucket < ptTable->nBuckets && nBucket < nCapacity; ++nBucket)
            {
                ptNew[nBucket] = ptTable->ptBuckets[nBucket];
            }
            if (ptTable->ptBuckets != nullptr)
            {
                TesselFreeMemory(ptTable->ptBuckets, sgcBucketName, -2);
            }
        }
        ptTable->ptBuckets = static_cast<TSExplicitList*>(pNew);
        ptTable->nCapacity = nCapacity;
    }
    // Slots between nBuckets and nCapacity stay unset until the count reaches them, so they are
    // emptied here.
    for (int32_t nBucket = ptTable->nBuckets; nBucket < nBuckets; ++nBucket)
    {
        ptTable->ptBuckets[nBucket] = {};
    }
    ptTable->nBuckets = nBuckets;
}

// Doubles the buckets and moves every entry to the bucket of its key.
void sRehash(SGAMEDATATBL* ptTable)
{
    const uint32_t dwNewMask = ptTable->dwMask * 2 + 1;
    sResizeBuckets(ptTable, static_cast<int32_t>(dwNewMask + 1));
    // The old chains are dropped whole, as a wider mask can move a key: 0x15 is in bucket 5 under
    // mask 15 but in bucket 21 under mask 31.
    for (int32_t nBucket = 0; nBucket < ptTable->nBuckets; ++nBucket)
    {
        ptTable->ptBuckets[nBucket] = {};
    }
    // Has to be set before the relinking below, because sBucket reads it.
    ptTable->dwMask = dwNewMask;
    for (SGAMEDATA* ptGame = ptTable->ptAllFirst; ptGame != nullptr; ptGame = ptGame->tTableLink.ptNext)
    {
        sLinkHash(sBucket(ptTable, ptGame->dwGameKey), ptGame);
    }
}

} // namespace

void* SrvInstallGameTable(SGAMEDATATBL* ptGameDataTbl, void* phGameList)
{
    PALU_ASSERT_TEXT(ptGameDataTbl != nullptr, "ptGameDataTbl");
    PALU_ASSERT_TEXT(phGameList != nullptr, "phGameList");
    sgptGameDataTbl = ptGameDataTbl;
    return phGameList;
}

SGAMEDATATBL* GameTableGet()
{
    return sgptGameDataTbl;
}

void GameTableForget()
{
    sgptGameDataTbl = nullptr;
}

void GameTableLock(SGAMEDATATBL* ptTable, BOOL* pbLocked, int nLine)
{
    PaluEnterCriticalSection(&ptTable->tLock, nLine);
    *pbLocked = 1;
}

void GameTableUnlock(SGAMEDATATBL* ptTable, BOOL* pbLocked, int nLine)
{
    if (*pbLocked)
    {
        PaluLeaveCriticalSection(&ptTable->tLock, nLine);
        *pbLocked = 0;
    }
}

SGAMEDATA* GameTableFind(SGAMEDATATBL* ptTable, uint32_t dwKey)
{
    if (ptTable->ptBuckets == nullptr)
    {
        return nullptr;
    }
    for (SGAMEDATA* ptGame = sBucket(ptTable, dwKey)->ptHead; ptGame != nullptr;
         ptGame = ptGame->tHashLink.ptNext)
    {
        if (ptGame->dwGameKey == dwKey)
        {
            return ptGame;
        }
    }
    return nullptr;
}

// On a hit the lock stays held but the local flag is gone, so the caller must release it, for
// instance through GameTableUnlock with its own flag set to 1.
SGAMEDATA* GameTableFindAndLock(SGAMEDATATBL* ptTable, uint32_t dwKey, int nLine)
{
    BOOL bLocked = 0;
    GameTableLock(ptTable, &bLocked, nLine);
    SGAMEDATA* ptGame = GameTableFind(ptTable, dwKey);
    if (ptGame == nullptr)
    {
        GameTableUnlock(ptTable, &bLocked, nLine);
    }
    return ptGame;
}

SGAMEDATA* GameTableInsert(SGAMEDATATBL* ptTable, uint32_t dwKey)
{
    if (ptTable->dwMask < GAMETABLE_MAX_MASK)
    {
        ptTable->nProbe =
            ptTable->nProbe <= GAMETABLE_PROBE_DECAY ? 0 : ptTable->nProbe - GAMETABLE_PROBE_DECAY;
        for (SGAMEDATA* ptGame = sBucket(ptTable, dwKey)->ptHead; ptGame != nullptr;
             ptGame = ptGame->tHashLink.ptNext)
        {
            ++ptTable->nProbe;
        }
        if (ptTable->nProbe > GAMETABLE_PROBE_LIMIT)
        {
            ptTable->nProbe = 0;
            sRehash(ptTable);
        }
    }
    // Looked up only after a possible rehash, which can change both the array's address and the
    // key's bucket.
    TSExplicitList* ptBucket = sBucket(ptTable, dwKey);
    SGAMEDATA* ptGame = ptTable->ptOps->pfnCreate(ptTable, ptBucket, 0, 0);
    if (ptGame == nullptr)
    {
        return nullptr;
    }
    // pfnCreate may hand back a record already on the list of all entries; it is taken off first
    // so that it is not linked twice.
    if (sIsLinkedInTable(ptTable, ptGame))
    {
        sUnlink(&ptTable->ptAllFirst, ptGame, &SGAMEDATA::tTableLink);
    }
    ptGame->tTableLink.ptNext = ptTable->ptAllFirst;
    if (ptTable->ptAllFirst != nullptr)
    {
        ptTable->ptAllFirst->tTableLink.ptPrev = ptGame;
    }
    ptTable->ptAllFirst = ptGame;
    sLinkHash(ptBucket, ptGame);
    ptGame->dwGameKey = dwKey;
    ptGame->bInsertByte = ptTable->bInsertByte;
    return ptGame;
}

// The key must be unchanged since the insert, as it picks the bucket. Both unlinks come before
// pfnDelete, after which the record may be gone.
void GameTableDelete(SGAMEDATATBL* ptTable, SGAMEDATA* ptGame)
{
    sUnlink(&sBucket(ptTable, ptGame->dwGameKey)->ptHead, ptGame, &SGAMEDATA::tHashLink);
    sUnlink(&ptTable->ptAllFirst, ptGame, &SGAMEDATA::tTableLink);
    ptTable->ptOps->pfnDelete(ptTable, ptGame);
}

uint32_t GameTableAllocKey(SGAMEDATATBL* ptTable)
{
    for (;;)
    {
        ++ptTable->dwKeyCounter;
        if (ptTable->dwKeyCounter == 0)
        {
            ptTable->bKeyWrapped = 1;
            continue;
        }
        // Until the counter first wraps past 0 it cannot repeat a value, so the table is searched
        // only after that.
        if (!ptTable->bKeyWrapped || GameTableFind(ptTable, ptTable->dwKeyCounter) == nullptr)
        {
            return ptTable->dwKeyCounter;
        }
    }
}

void GameTableInit(SGAMEDATATBL* ptTable, const SGAMETABLEOPS* ptOps, uint32_t dwMask)
{
    ptTable->ptOps = ptOps;
    ptTable->ptAllFirst = nullptr;
    ptTable->nProbe = 0;
    ptTable->nCapacity = 0;
    ptTable->nBuckets = 0;
    ptTable->ptBuckets = nullptr;
    ptTable->nGranularity = 0;
    ptTable->dwMask = dwMask;
    ptTable->dwKeyCounter = 0;
    ptTable->bKeyWrapped = 0;
    ptTable->bInsertByte = 0;
    // Starts the lock's lifetime inside the caller's record; GameTableRelease ends it with the
    // matching destructor call.
    new (&ptTable->tLock) CRITICAL_SECTION();
    // Comes last because it reads the capacity, count, pointer and granularity set above; a mask
    // of 15 makes 16 buckets.
    sResizeBuckets(ptTable, static_cast<int32_t>(dwMask + 1));
}

void GameTableRelease(SGAMEDATATBL* ptTable)
{
    if (ptTable->ptBuckets != nullptr)
    {
        TesselFreeMemory(ptTable->ptBuckets, sgcBucketName, -2);
    }
    ptTable->ptBuckets = nullptr;
    ptTable->nBuckets = 0;
    ptTable->nCapacity = 0;
    ptTable->tLock.~CRITICAL_SECTION();
}
