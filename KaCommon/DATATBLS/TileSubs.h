#pragma once
// The tile substitutions ("lvlsub"): map files whose clusters of tiles the
// map generator stamps over generated rooms, grouped by substitution type;
// and the lock of the shared map-file cache.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "KaCommon/DATATBLS/LevelTypes.h"
#include "Platform/Win32/Win32.h"

constexpr int TILE_SUB_CLUSTERS = 5;
// Rows of one substitution type at most: a room's mask has a bit per row.
constexpr int32_t TILE_SUB_MAX_TYPE_ROWS = 32;
// Bytes of the compiled row that the map generator's working area takes in
// the original layout; zero in the file and unused in memory.
constexpr int TILE_SUB_FILE_WORK_SIZE = 204;

// One row of "lvlsub" (348 bytes, the compiled file format).
struct STILESUB
{
    int32_t nType;                               // 0   "Type": rows of one type form one run
    char szFile[TILE_PATH_FIELD_SIZE];           // 4   "File"; the full path once loaded
    int32_t nCheckAll;                           // 64  "CheckAll"
    int32_t nBordType;                           // 68  "BordType"
    int32_t nKt1Mask;                            // 72  "Kt1Mask"
    int32_t nGridSize;                           // 76  "GridSize"
    uint8_t abFileWork[TILE_SUB_FILE_WORK_SIZE]; // 80  zero (the working area is STILESUBWORK)
    int32_t nProb[TILE_SUB_CLUSTERS];            // 284 "Prob0".."Prob4"
    int32_t nTrials[TILE_SUB_CLUSTERS];          // 304 "Trials0".."Trials4"
    int32_t nMax[TILE_SUB_CLUSTERS];             // 324 "Max0".."Max4"
    int32_t nExpansion;                          // 344 "Expansion": expansion game only
};
static_assert(sizeof(STILESUB) == 348);
static_assert(offsetof(STILESUB, szFile) == 4);
static_assert(offsetof(STILESUB, nCheckAll) == 64);
static_assert(offsetof(STILESUB, nGridSize) == 76);
static_assert(offsetof(STILESUB, abFileWork) == 80);
static_assert(offsetof(STILESUB, nProb) == 284);
static_assert(offsetof(STILESUB, nTrials) == 304);
static_assert(offsetof(STILESUB, nMax) == 324);
static_assert(offsetof(STILESUB, nExpansion) == 344);

// The map generator's working area of one row, kept beside the rows (one per
// row, cleared at load) so that the compiled layout holds no pointers.
// The file and grids are made once per process, whichever game asks first.
struct SDRLGFILE;
struct STILESUBGRIDS;
struct STILESUBWORK
{
    SDRLGFILE* ptFile;      // the row's map file, once the generator loaded it
    STILESUBGRIDS* ptGrids; // the grids over the file's layers, made with it
    std::once_flag tMade;
};

// The lock of the shared map-file cache: present only when the substitution
// files are not loaded at start-up.
extern CRITICAL_SECTION* gptSubsFilesCS;

// bLoadMaps: load every file now, no lock; bTileSubs alone: the lock and the
// files; neither: the lock only. A negative type is refused naming the row.
void DataTablesLoadTileSubs(void* pArchive, int bLoadMaps, int bTileSubs);
void DataTablesFreeTileSubs();

// The first row of a substitution type. Asserts "nType >= 0",
// "sgptTileSubs" and "sgpnTileSubsTypeStart"; null for a type above the
// largest one in the table.
STILESUB* DataTablesGetTileSubsByType(int32_t nType);
// Whether the rows hold the substitution type so that the lookup above finds
// its run (it asserts for none of the types this answers 1 for).
int DataTablesTileSubTypeHasRows(int32_t nType);
int32_t DataTablesGetTileSubCount();
// The working area of a row, or null for anything that is not a loaded row.
STILESUBWORK* DataTablesGetTileSubWork(const STILESUB* ptRow);
// The map-file record loaded at start-up for a row, or null.
SDRLGFILE* DataTablesGetTileSubFile(int32_t nRow);
