#pragma once
// The game table: the host's hash table of game records keyed by a 32-bit game
// key. The host makes the table and its entry factory; the server finds,
// inserts and deletes entries and grows the bucket array.
#include <cstdint>

#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SGAMEDATATBL;

// An intrusive two-way link; the end of a chain is a next that is not a
// positive address (0 here).
struct SGAMELINK
{
    SGAMEDATA* ptPrev;
    SGAMEDATA* ptNext;
};

// One bucket: the list of the entries whose key & mask picks it.
struct TSExplicitList
{
    SGAMEDATA* ptHead;
};

// The table's operations, owned by the host: delete an entry, create a
// zero-filled entry in a bucket.
struct SGAMETABLEOPS
{
    void (*pfnDelete)(SGAMEDATATBL* ptTable, SGAMEDATA* ptGame);
    SGAMEDATA* (*pfnCreate)(SGAMEDATATBL* ptTable, TSExplicitList* ptBucket, int32_t nArg1, int32_t nArg2);
};

struct SGAMEDATATBL
{
    const SGAMETABLEOPS* ptOps;
    SGAMEDATA* ptAllFirst; // list of all entries, through tTableLink
    int32_t nProbe;
    int32_t nCapacity;
    int32_t nBuckets;
    TSExplicitList* ptBuckets;
    int32_t nGranularity;
    uint32_t dwMask;
    uint32_t dwKeyCounter;
    BOOL bKeyWrapped;
    uint8_t bInsertByte;
    CRITICAL_SECTION tLock;
};

// The largest mask: at most 1024 buckets.
constexpr uint32_t GAMETABLE_MAX_MASK = 1023;

// Stores the table; answers phGameList.
void* SrvInstallGameTable(SGAMEDATATBL* ptGameDataTbl, void* phGameList);
// The installed table, or NULL.
SGAMEDATATBL* GameTableGet();
void GameTableForget();

void GameTableLock(SGAMEDATATBL* ptTable, BOOL* pbLocked, int nLine);
void GameTableUnlock(SGAMEDATATBL* ptTable, BOOL* pbLocked, int nLine);
SGAMEDATA* GameTableFind(SGAMEDATATBL* ptTable, uint32_t dwKey);
// Finds with the table left locked, or NULL with it unlocked.
SGAMEDATA* GameTableFindAndLock(SGAMEDATATBL* ptTable, uint32_t dwKey, int nLine);
// The caller holds the lock and knows the key is absent.
SGAMEDATA* GameTableInsert(SGAMEDATATBL* ptTable, uint32_t dwKey);
void GameTableDelete(SGAMEDATATBL* ptTable, SGAMEDATA* ptGame);
// The next unused key (never 0); the caller holds the lock.
uint32_t GameTableAllocKey(SGAMEDATATBL* ptTable);

// A host's table: initialises the record with the given first mask and the
// operations (tests and the host use it).
void GameTableInit(SGAMEDATATBL* ptTable, const SGAMETABLEOPS* ptOps, uint32_t dwMask);
// Frees the bucket array and the lock; the entries must be gone.
void GameTableRelease(SGAMEDATATBL* ptTable);
