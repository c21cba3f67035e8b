// The level types and their tile files, and the shared path rule.
#include "KaCommon/DATATBLS/LevelTypes.h"

#include <cstring>

#include "KaCommon/DATATBLS/ItemProperty.h"
#include "Platform/KaCMP/KaCMP.h"

namespace
{

// Reads the "lvltypes" rows, turns their tile file names into full paths, and loads those files
// into one block of memory cut into equal areas, one per row. The rows must be loaded before the
// tiles, because the tile loader walks them to size the block and find the files. A level type's
// number is its index both in the rows and in the block. Rows and areas are freed by separate
// calls, each with its own count.
SDRLGLEVELTYPEDEF* sgptDrlgLevelTypeDefs = nullptr;
int32_t sgnDrlgLevelTypeDefs = 0;
// One tile library area per row; kept with its own count, since free-all
// frees the rows before the areas.
uint8_t* sgpLevelTypeTiles = nullptr;
int32_t sgnLevelTypeTileAreas = 0;

SDRLGLEVELTYPEDEF* sGetLevelType(int32_t nLevelType)
{
    PALU_ASSERT(sgptDrlgLevelTypeDefs);
    return DataTablesGetRow(sgptDrlgLevelTypeDefs, sgnDrlgLevelTypeDefs, nLevelType);
}

// The file list of a row ends at the first field that is exactly "0".
bool sIsListEnd(const char* szFile)
{
    return std::strcmp(szFile, "0") == 0;
}

} // namespace

// Rewrites the field in place: slashes become backslashes and the tile folder goes in front. Also
// meant for other tables, hence the table name and row, which are used only to refuse a path that
// is too long.
void DataTablesApplyTilePath(char (&szFile)[TILE_PATH_FIELD_SIZE], const char* szTable, int nRow)
{
    DataTablesTerminateText(szFile);
    for (char& cChar : szFile)
    {
        if (cChar == '/')
        {
            cChar = '\\';
        }
    }
    // Empty fields and one-character ones stay as they are, so the "0" that ends a file list is
    // still exactly "0" when the tile loader looks for it.
    if (std::strlen(szFile) <= 1)
    {
        return;
    }
    // Built in a second buffer because snprintf must not read from the field it is writing.
    char szPath[TILE_PATH_FIELD_SIZE];
    const int nLength = std::snprintf(szPath, sizeof(szPath), "%s\\%s", TILE_FILES_FOLDER, szFile);
    // The terminator needs a byte too: a 59-character path fits, one of 60 is refused.
    if (nLength < 0 || nLength >= TILE_PATH_FIELD_SIZE)
    {
        DataTablesRefuseRow(szTable, nRow,
                            "a file name does not fit its 60-byte field with the folder before it");
    }
    std::memcpy(szFile, szPath, sizeof(szPath));
}

void DataTablesLoadLevelTypes(void* pArchive)
{
    SCOLUMNLIST<SDRLGLEVELTYPEDEF> tColumns;
    tColumns.Numbered("File %d", FIELDTYPE_STRING, &SDRLGLEVELTYPEDEF::szFile, 1, TILE_PATH_FIELD_SIZE - 1)
        .Add("Act", FIELDTYPE_INT8, &SDRLGLEVELTYPEDEF::nAct)
        .Add("Expansion", FIELDTYPE_INT32, &SDRLGLEVELTYPEDEF::nExpansion);
    DataTablesLoadRows(pArchive, "lvltypes", tColumns, sgptDrlgLevelTypeDefs, sgnDrlgLevelTypeDefs);
    for (int32_t nRow = 0; nRow < sgnDrlgLevelTypeDefs; ++nRow)
    {
        for (char(&szFile)[TILE_PATH_FIELD_SIZE] : sgptDrlgLevelTypeDefs[nRow].szFile)
        {
            DataTablesApplyTilePath(szFile, "lvltypes", nRow);
        }
    }
}

void DataTablesLoadLevelTypeTiles()
{
    PALU_ASSERT(sgptDrlgLevelTypeDefs);
    const size_t nBytes = static_cast<size_t>(sgnDrlgLevelTypeDefs) * LEVEL_TYPE_TILE_AREA_SIZE;
    // An empty table still asks for one byte, so the request is never for zero bytes.
    sgpLevelTypeTiles = static_cast<uint8_t*>(PaluAllocMemory(nBytes > 0 ? nBytes : 1, __FILE__, __LINE__));
    PALU_ASSERT(sgpLevelTypeTiles);
    std::memset(sgpLevelTypeTiles, 0, nBytes);
    // Must be set before the loop, since the area lookup below checks against this count and would
    // return null for each row.
    sgnLevelTypeTileAreas = sgnDrlgLevelTypeDefs;
    const int bExpansion = PaluIsExpansion();
    for (int32_t nRow = 0; nRow < sgnDrlgLevelTypeDefs; ++nRow)
    {
        const SDRLGLEVELTYPEDEF& tRow = sgptDrlgLevelTypeDefs[nRow];
        // A skipped row keeps its zeroed area, so later rows still match their index.
        if (!bExpansion && tRow.nExpansion != 0)
        {
            continue;
        }
        for (const char* szFile : tRow.szFile)
        {
            if (sIsListEnd(szFile))
            {
                break;
            }
            KaCMPLoadTileFile(DataTablesGetLevelTypeTileArea(nRow), szFile);
        }
    }
}

void DataTablesFreeLevelTypes()
{
    DataTablesFreeRows(sgptDrlgLevelTypeDefs, sgnDrlgLevelTypeDefs);
}

void DataTablesFreeLevelTypeTiles()
{
    if (sgpLevelTypeTiles == nullptr)
    {
        return;
    }
    for (int32_t nArea = 0; nArea < sgnLevelTypeTileAreas; ++nArea)
    {
        KaCMPFreeTileLibrary(sgpLevelTypeTiles + static_cast<size_t>(nArea) * LEVEL_TYPE_TILE_AREA_SIZE);
    }
    PaluFreeMemory(sgpLevelTypeTiles, __FILE__, __LINE__);
    // Cleared, so that a load without tiles after this one frees nothing twice.
    sgpLevelTypeTiles = nullptr;
    sgnLevelTypeTileAreas = 0;
}

SDRLGLEVELTYPEDEF* DataTablesGetLevelTypeDef(int32_t nLevelType)
{
    return sGetLevelType(nLevelType);
}

BOOL DataTablesLevelTypeInAct(int32_t nLevelType, int32_t nAct)
{
    const SDRLGLEVELTYPEDEF* ptRow = sGetLevelType(nLevelType);
    return ptRow != nullptr && ptRow->nAct == static_cast<uint8_t>(nAct) ? 1 : 0;
}

// The buffer must hold a whole 60-byte field; a bad type or file number leaves an empty string.
void DataTablesGetLevelTypeFile(int32_t nLevelType, int32_t nFile, char* szBuffer)
{
    szBuffer[0] = '\0';
    const SDRLGLEVELTYPEDEF* ptRow = sGetLevelType(nLevelType);
    if (ptRow != nullptr && nFile >= 0 && nFile < LEVEL_TYPE_FILES)
    {
        std::memcpy(szBuffer, ptRow->szFile[nFile], TILE_PATH_FIELD_SIZE);
    }
}

int32_t DataTablesGetLevelTypeCount()
{
    return sgnDrlgLevelTypeDefs;
}

void* DataTablesGetLevelTypeTileArea(int32_t nLevelType)
{
    if (sgpLevelTypeTiles == nullptr || nLevelType < 0 || nLevelType >= sgnLevelTypeTileAreas)
    {
        return nullptr;
    }
    return sgpLevelTypeTiles + static_cast<size_t>(nLevelType) * LEVEL_TYPE_TILE_AREA_SIZE;
}
