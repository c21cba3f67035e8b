// The tile substitutions, their type starts, working areas and map files.
#include "KaCommon/DATATBLS/TileSubs.h"

#include <algorithm>
#include <new>

#include "KaCommon/DRLG/DrlgPreset.h"

// Loads the "lvlsub" rows and keeps arrays beside them: a work record and a map file per row, and
// the first row of each type. Loading reads the rows, builds the type starts, then makes the lock
// or loads the map files as its flags ask. The getters lead from a type to its first row, from a
// row pointer to its work record and from a row number to its map file. Freeing goes through files
// and rows while the row count still holds.
CRITICAL_SECTION* gptSubsFilesCS = nullptr;

namespace
{

STILESUB* sgptTileSubs = nullptr;
int32_t sgnTileSubs = 0;
STILESUBWORK* sgptTileSubsWork = nullptr;
// Indexed by type and not by row. A type below the highest one may have no rows, so an entry alone
// does not prove that the type exists.
int32_t* sgpnTileSubsTypeStart = nullptr;
int32_t sgnTileSubsTypes = 0; // entries of sgpnTileSubsTypeStart
SDRLGFILE** sgpptSubsFiles = nullptr;

// Asks for at least one element, so an empty table still gets a real block and the assertion does
// not fail on it.
template <typename T> T* sAllocCleared(int32_t nCount)
{
    auto* ptBlock = static_cast<T*>(
        PaluAllocMemory(sizeof(T) * static_cast<size_t>(std::max(nCount, 1)), __FILE__, __LINE__));
    PALU_ASSERT(ptBlock);
    return ptBlock;
}

// Takes the pointer by reference and nulls it, so a second release does nothing and the getters
// see the table as gone.
template <typename T> void sFreeBlock(T*& ptBlock)
{
    if (ptBlock != nullptr)
    {
        PaluFreeMemory(ptBlock, __FILE__, __LINE__);
        ptBlock = nullptr;
    }
}

// Checks the types, then notes where each run of equal types begins. Types 1, 1, 3 give four
// entries, with 0 stored for type 1 and 2 for type 3; nothing is stored for type 2. Rows of a type
// must stand together, as a later run would replace the start of an earlier one.
void sBuildTypeStarts()
{
    int32_t nMaxType = 0;
    int32_t nRun = 0;
    for (int32_t nRow = 0; nRow < sgnTileSubs; ++nRow)
    {
        // The type serves as an array index below, so negative values have to be refused first.
        if (sgptTileSubs[nRow].nType < 0)
        {
            DataTablesRefuseRow("lvlsub", nRow, "a substitution type must not be negative");
        }
        // A room keeps one mask bit per row of a type.
        nRun = nRow > 0 && sgptTileSubs[nRow - 1].nType == sgptTileSubs[nRow].nType ? nRun + 1 : 1;
        // nRun counts neighbouring rows of one type: types 4, 4, 5 count 1, 2, 1.
        if (nRun > TILE_SUB_MAX_TYPE_ROWS)
        {
            DataTablesRefuseRow("lvlsub", nRow, "a substitution type has more than 32 rows");
        }
        nMaxType = std::max(nMaxType, sgptTileSubs[nRow].nType);
    }
    // Without a type above 0 no array is made and the type count stays 0, so
    // DataTablesTileSubTypeHasRows answers 0 for every type, type 0 included.
    if (nMaxType <= 0)
    {
        return;
    }
    sgnTileSubsTypes = nMaxType + 1;
    sgpnTileSubsTypeStart = sAllocCleared<int32_t>(sgnTileSubsTypes);
    int32_t nPrevious = 0;
    for (int32_t nRow = 0; nRow < sgnTileSubs; ++nRow)
    {
        const int32_t nType = sgptTileSubs[nRow].nType;
        if (nType != nPrevious)
        {
            sgpnTileSubsTypeStart[nType] = nRow;
            nPrevious = nType;
        }
    }
}

// A lock that already exists means a second load without DataTablesFreeTileSubs between, which is
// reported as a failed assertion.
void sCreateSubsFilesLock()
{
    if (gptSubsFilesCS != nullptr)
    {
        PaluAssertFail("gptSubsFilesCS == FALSE", __FILE__, __LINE__);
    }
    gptSubsFilesCS =
        static_cast<CRITICAL_SECTION*>(PaluAllocMemory(sizeof(CRITICAL_SECTION), __FILE__, __LINE__));
    PALU_ASSERT(gptSubsFilesCS);
    InitializeCriticalSection(gptSubsFilesCS);
}

} // namespace

// With bLoadMaps the map files are loaded now and no lock is made. Without it the lock is made,
// and bTileSubs alone decides whether the files are loaded. With both off, sgpptSubsFiles stays
// null and DataTablesGetTileSubFile returns null for every row.
void DataTablesLoadTileSubs(void* pArchive, int bLoadMaps, int bTileSubs)
{
    SCOLUMNLIST<STILESUB> tColumns;
    tColumns.Add("Type", FIELDTYPE_INT32, &STILESUB::nType)
        .Add("File", FIELDTYPE_STRING, &STILESUB::szFile, TILE_PATH_FIELD_SIZE - 1)
        .Add("CheckAll", FIELDTYPE_INT32, &STILESUB::nCheckAll)
        .Add("BordType", FIELDTYPE_INT32, &STILESUB::nBordType)
        .Add("GridSize", FIELDTYPE_INT32, &STILESUB::nGridSize)
        .Add("Kt1Mask", FIELDTYPE_INT32, &STILESUB::nKt1Mask)
        .Numbered("Prob%d", FIELDTYPE_INT32, &STILESUB::nProb, 0)
        .Numbered("Trials%d", FIELDTYPE_INT32, &STILESUB::nTrials, 0)
        .Numbered("Max%d", FIELDTYPE_INT32, &STILESUB::nMax, 0)
        .Add("Expansion", FIELDTYPE_INT32, &STILESUB::nExpansion);
    DataTablesLoadRows(pArchive, "lvlsub", tColumns, sgptTileSubs, sgnTileSubs);
    sgptTileSubsWork = sAllocCleared<STILESUBWORK>(sgnTileSubs);
    for (int32_t nRow = 0; nRow < sgnTileSubs; ++nRow)
    {
        // The block is raw memory; building each record in place gives it its initial values.
        new (&sgptTileSubsWork[nRow]) STILESUBWORK{};
    }
    sBuildTypeStarts();

    if (!bLoadMaps)
    {
        sCreateSubsFilesLock();
    }
    const bool bLoadFiles = bLoadMaps || bTileSubs;
    if (bLoadFiles)
    {
        sgpptSubsFiles = sAllocCleared<SDRLGFILE*>(sgnTileSubs);
    }
    const int bExpansion = PaluIsExpansion();
    for (int32_t nRow = 0; nRow < sgnTileSubs; ++nRow)
    {
        STILESUB& tRow = sgptTileSubs[nRow];
        // Done before the skip below, so each row has its final path even when its file is not
        // loaded here.
        DataTablesApplyTilePath(tRow.szFile, "lvlsub", nRow);
        // An expansion row in a game without the expansion loses only its map file. It stays in
        // the table, so row numbers and type starts do not shift.
        if ((!bExpansion && tRow.nExpansion != 0) || !bLoadFiles)
        {
            continue;
        }
        PresetLoadFile(&sgpptSubsFiles[nRow], nullptr, tRow.szFile);
        if (!PresetFileIsLoaded(sgpptSubsFiles[nRow]))
        {
            // The row then substitutes nothing; the other rows still load.
            PaluWriteLog("Table 'lvlsub' row %d: the map file '%s' cannot be read", nRow, tRow.szFile);
            continue;
        }
        if (sgpptSubsFiles[nRow]->nClusters == 0)
        {
            PaluAssertFail("sgpptSubsFiles[ii]->nClusters", __FILE__, __LINE__);
        }
    }
}

void DataTablesFreeTileSubs()
{
    // The files go first because sgnTileSubs, which bounds this loop, is handed to
    // DataTablesFreeRows further down.
    if (sgpptSubsFiles != nullptr)
    {
        for (int32_t nRow = 0; nRow < sgnTileSubs; ++nRow)
        {
            PresetFreeFile(&sgpptSubsFiles[nRow]);
        }
        sFreeBlock(sgpptSubsFiles);
    }
    if (sgptTileSubs != nullptr)
    {
        for (int32_t nRow = 0; nRow < sgnTileSubs; ++nRow)
        {
            // Needs the row itself, so it has to run before the rows are released.
            DrlgFreeSubstitution(&sgptTileSubs[nRow]);
        }
        DataTablesFreeRows(sgptTileSubs, sgnTileSubs);
    }
    sFreeBlock(sgptTileSubsWork);
    sFreeBlock(sgpnTileSubsTypeStart);
    sgnTileSubsTypes = 0;
    if (gptSubsFilesCS != nullptr)
    {
        // The system must let go of the critical section before its memory is freed.
        DeleteCriticalSection(gptSubsFilesCS);
        sFreeBlock(gptSubsFilesCS);
    }
}

// Requires a loaded table with type starts. A type above the highest gives null, but a gap below
// it still gives some row, so ask DataTablesTileSubTypeHasRows first.
STILESUB* DataTablesGetTileSubsByType(int32_t nType)
{
    PALU_ASSERT(nType >= 0);
    PALU_ASSERT(sgptTileSubs);
    PALU_ASSERT(sgpnTileSubsTypeStart);
    return nType < sgnTileSubsTypes ? &sgptTileSubs[sgpnTileSubsTypeStart[nType]] : nullptr;
}

// Compares the type of the row found with the one asked for, which unmasks gaps: with types 1, 1,
// 3, no row found for 2 can match. The null tests come first, so it may be called before loading.
int DataTablesTileSubTypeHasRows(int32_t nType)
{
    return nType >= 0 && sgptTileSubs != nullptr && sgpnTileSubsTypeStart != nullptr &&
                   nType < sgnTileSubsTypes && sgptTileSubs[sgpnTileSubsTypeStart[nType]].nType == nType
               ? 1
               : 0;
}

int32_t DataTablesGetTileSubCount()
{
    return sgnTileSubs;
}

// The row's distance from the start of the table is its index in the work array, so the third row
// gets record 2. ptRow must point into the table itself; a copy of a row gives null.
STILESUBWORK* DataTablesGetTileSubWork(const STILESUB* ptRow)
{
    if (ptRow == nullptr || sgptTileSubs == nullptr || ptRow < sgptTileSubs ||
        ptRow >= sgptTileSubs + sgnTileSubs)
    {
        return nullptr;
    }
    return &sgptTileSubsWork[ptRow - sgptTileSubs];
}

// Also null for a row whose file was skipped, so callers must test the result.
SDRLGFILE* DataTablesGetTileSubFile(int32_t nRow)
{
    return sgpptSubsFiles != nullptr && nRow >= 0 && nRow < sgnTileSubs ? sgpptSubsFiles[nRow] : nullptr;
}
