// Level presets, warps and mazes.
#include "KaCommon/DATATBLS/LevelPresets.h"

#include <cstdio>
#include <cstring>

#include "KaCommon/DATATBLS/ItemProperty.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/DrlgMaze.h"
#include "KaCommon/DRLG/DrlgPreset.h"

namespace
{

// Warp and maze rows stay private to this file and are reached through the lookups below, while
// the preset rows live in the shared sgtDataTables. A null pointer here means the table is not
// loaded, which the LookUp functions treat as no match.
SWARPDEF* sgptWarpDefs = nullptr;
int32_t sgnWarpDefs = 0;
SMAZEDEF* sgptMazeDefs = nullptr;
int32_t sgnMazeDefs = 0;
// Six map-file slots per lvlprest row, present only with the load-map-files flag.
SDRLGFILE** sgpptPresetFiles = nullptr;
// Length of the slot array, kept on its own so that freeing walks exactly what was allocated
// without consulting the preset row count.
int32_t sgnPresetFileSlots = 0;

// Wildcard direction: it matches either as the direction asked for or as the one held in a row.
constexpr char WARP_BOTH = 'b';

} // namespace

// Loads the preset rows, then rewrites their map paths in place. With bLoadMaps set it also loads
// the map files themselves, so that DataTablesGetLevelPresetFile has something to return; without
// it that accessor returns null.
void DataTablesLoadLevelPresets(void* pArchive, int bLoadMaps)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SPRESETDEF> tColumns;
    tColumns.Add("Def", FIELDTYPE_INT32, &SPRESETDEF::nDef)
        .Add("LevelId", FIELDTYPE_INT32, &SPRESETDEF::nLevelId)
        .Add("Populate", FIELDTYPE_INT32, &SPRESETDEF::nPopulate)
        .Add("Logicals", FIELDTYPE_INT32, &SPRESETDEF::nLogicals)
        .Add("Outdoors", FIELDTYPE_INT32, &SPRESETDEF::nOutdoors)
        .Add("Animate", FIELDTYPE_INT32, &SPRESETDEF::nAnimate)
        .Add("KillEdge", FIELDTYPE_INT32, &SPRESETDEF::nKillEdge)
        .Add("FillBlanks", FIELDTYPE_INT32, &SPRESETDEF::nFillBlanks)
        .Add("SizeX", FIELDTYPE_INT32, &SPRESETDEF::nSizeX)
        .Add("SizeY", FIELDTYPE_INT32, &SPRESETDEF::nSizeY)
        .Add("AutoMap", FIELDTYPE_INT32, &SPRESETDEF::nAutoMap)
        .Add("Scan", FIELDTYPE_INT32, &SPRESETDEF::nScan)
        .Add("Pops", FIELDTYPE_INT32, &SPRESETDEF::nPops)
        .Add("PopPad", FIELDTYPE_INT32, &SPRESETDEF::nPopPad)
        .Add("Files", FIELDTYPE_INT32, &SPRESETDEF::nFiles)
        .Numbered("File%d", FIELDTYPE_STRING, &SPRESETDEF::szFile, 1, TILE_PATH_FIELD_SIZE - 1)
        .Add("Kt1Mask", FIELDTYPE_INT32, &SPRESETDEF::nKt1Mask)
        .Add("Expansion", FIELDTYPE_INT32, &SPRESETDEF::nExpansion);
    DataTablesLoadRows(pArchive, "lvlprest", tColumns, tTables.ptPresetDefs, tTables.nPresetDefs);

    if (bLoadMaps)
    {
        // Slots are laid out row by row: with six files per row, file 3 of row 2 sits in slot 2 *
        // 6 + 3 = 15.
        sgnPresetFileSlots = tTables.nPresetDefs * PRESET_FILES;
        // An empty table still asks for one pointer, so the request is never for zero bytes and
        // the assert below tests a real allocation.
        sgpptPresetFiles = static_cast<SDRLGFILE**>(PaluAllocMemory(
            sizeof(SDRLGFILE*) * static_cast<size_t>(sgnPresetFileSlots > 0 ? sgnPresetFileSlots : 1),
            __FILE__, __LINE__));
        PALU_ASSERT(sgpptPresetFiles);
    }
    const int bExpansion = PaluIsExpansion();
    for (int32_t nRow = 0; nRow < tTables.nPresetDefs; ++nRow)
    {
        SPRESETDEF& tRow = tTables.ptPresetDefs[nRow];
        if (!bExpansion && tRow.nExpansion != 0)
        {
            continue; // kept as written: the classic game never reads it
        }
        for (int nFile = 0; nFile < PRESET_FILES; ++nFile)
        {
            // The path must be completed before the load below, which opens the file by this text.
            // It is done even when no maps are loaded, since the row itself keeps the result.
            DataTablesApplyTilePath(tRow.szFile[nFile], "lvlprest", nRow);
            // An empty field or a single character, such as "0", names no map file, so nothing is
            // loaded for that slot.
            if (bLoadMaps && std::strlen(tRow.szFile[nFile]) > 1)
            {
                PresetLoadFile(&sgpptPresetFiles[nRow * PRESET_FILES + nFile], nullptr, tRow.szFile[nFile]);
            }
        }
    }
}

void DataTablesFreeLevelPresets()
{
    // Without the load-map-files flag there is no slot array, and only the rows are freed.
    if (sgpptPresetFiles != nullptr)
    {
        // The files go before the array, which holds the pointers to them.
        for (int32_t nSlot = 0; nSlot < sgnPresetFileSlots; ++nSlot)
        {
            if (sgpptPresetFiles[nSlot] != nullptr)
            {
                PresetFreeFile(&sgpptPresetFiles[nSlot]);
            }
        }
        PaluFreeMemory(sgpptPresetFiles, __FILE__, __LINE__);
        sgpptPresetFiles = nullptr;
        sgnPresetFileSlots = 0;
    }
    DataTablesFreeRows(sgtDataTables.ptPresetDefs, sgtDataTables.nPresetDefs);
}

void DataTablesLoadWarpDefs(void* pArchive)
{
    SCOLUMNLIST<SWARPDEF> tColumns;
    tColumns.Add("Id", FIELDTYPE_INT32, &SWARPDEF::nId)
        .Add("SelectX", FIELDTYPE_INT32, &SWARPDEF::nSelectX)
        .Add("SelectY", FIELDTYPE_INT32, &SWARPDEF::nSelectY)
        .Add("SelectDX", FIELDTYPE_INT32, &SWARPDEF::nSelectDX)
        .Add("SelectDY", FIELDTYPE_INT32, &SWARPDEF::nSelectDY)
        .Add("ExitWalkX", FIELDTYPE_INT32, &SWARPDEF::nExitWalkX)
        .Add("ExitWalkY", FIELDTYPE_INT32, &SWARPDEF::nExitWalkY)
        .Add("OffsetX", FIELDTYPE_INT32, &SWARPDEF::nOffsetX)
        .Add("OffsetY", FIELDTYPE_INT32, &SWARPDEF::nOffsetY)
        .Add("LitVersion", FIELDTYPE_INT32, &SWARPDEF::nLitVersion)
        .Add("Tiles", FIELDTYPE_INT32, &SWARPDEF::nTiles)
        .Add("Direction", FIELDTYPE_STRING, &SWARPDEF::szDirection, WARP_DIRECTION_SIZE - 1);
    DataTablesLoadRows(pArchive, "lvlwarp", tColumns, sgptWarpDefs, sgnWarpDefs);
    for (int32_t nRow = 0; nRow < sgnWarpDefs; ++nRow)
    {
        DataTablesTerminateText(sgptWarpDefs[nRow].szDirection);
    }
}

void DataTablesFreeWarpDefs()
{
    DataTablesFreeRows(sgptWarpDefs, sgnWarpDefs);
}

// Loads the maze rows and then checks the levels table against the maze recipes. The levels must
// already be loaded for that check; with no level rows it is skipped.
void DataTablesLoadMazeDefs(void* pArchive)
{
    SCOLUMNLIST<SMAZEDEF> tColumns;
    tColumns.Add("Level", FIELDTYPE_INT32, &SMAZEDEF::nLevel)
        .Add("Rooms", FIELDTYPE_INT32, &SMAZEDEF::nRooms)
        .Add("Rooms(N)", FIELDTYPE_INT32, &SMAZEDEF::nRoomsN)
        .Add("Rooms(H)", FIELDTYPE_INT32, &SMAZEDEF::nRoomsH)
        .Add("SizeX", FIELDTYPE_INT32, &SMAZEDEF::nSizeX)
        .Add("SizeY", FIELDTYPE_INT32, &SMAZEDEF::nSizeY)
        .Add("Merge", FIELDTYPE_INT32, &SMAZEDEF::nMerge);
    DataTablesLoadRows(pArchive, "lvlmaze", tColumns, sgptMazeDefs, sgnMazeDefs);
    // A maze level whose type has no recipe could never be generated: refused
    // here, naming the level, rather than when a game first meets it.
    for (int32_t nLevel = 1; sgtDataTables.ptLevelDefs != nullptr; ++nLevel)
    {
        // The walk starts at level 1 and ends at the first id without a row, so it needs no level
        // count.
        const SLEVELDEF* ptLevel = DataTablesGetLevelDef(nLevel);
        if (ptLevel == nullptr)
        {
            break;
        }
        if (ptLevel->nDrlgType == DRLGTYPE_MAZE && !MazeHasRecipe(ptLevel->nLevelType))
        {
            char szWhy[128];
            std::snprintf(szWhy, sizeof(szWhy),
                          "maze level %d has the level type %d, which no maze recipe builds", nLevel,
                          ptLevel->nLevelType);
            DataTablesRefuseRow("levels", nLevel, szWhy);
        }
    }
}

void DataTablesFreeMazeDefs()
{
    DataTablesFreeRows(sgptMazeDefs, sgnMazeDefs);
}

// nIndex is the row's position in the table, not a value of its Def column.
SPRESETDEF* DataTablesGetLevelPreset(int32_t nIndex)
{
    return DataTablesGetRow(sgtDataTables.ptPresetDefs, sgtDataTables.nPresetDefs, nIndex);
}

// Matches the LevelId column, not Def. The first match in table order wins: if rows 3 and 7 hold
// the same level id, row 3 is returned. Null when no row matches or the table is not loaded.
SPRESETDEF* DataTablesFindLevelPresetByDef(int32_t nLevelId)
{
    for (int32_t nRow = 0; sgtDataTables.ptPresetDefs != nullptr && nRow < sgtDataTables.nPresetDefs; ++nRow)
    {
        if (sgtDataTables.ptPresetDefs[nRow].nLevelId == nLevelId)
        {
            return &sgtDataTables.ptPresetDefs[nRow];
        }
    }
    return nullptr;
}

// Quiet lookup: null for an unknown warp or an unloaded table, with nothing reported.
SWARPDEF* DataTablesLookUpWarpDef(int32_t nId, char cDirection)
{
    for (int32_t nRow = 0; sgptWarpDefs != nullptr && nRow < sgnWarpDefs; ++nRow)
    {
        SWARPDEF& tRow = sgptWarpDefs[nRow];
        const char cHeld = tRow.szDirection[0];
        // The first fitting row wins, so table order matters. With rows (5, 'l') and (5, 'r'),
        // asking for 'r' gives the second and asking for 'b' the first; a row (5, 'b') placed
        // ahead of both would answer every request for id 5.
        if (tRow.nId == nId && (cDirection == WARP_BOTH || cHeld == WARP_BOTH || cHeld == cDirection))
        {
            return &tRow;
        }
    }
    return nullptr;
}

// For callers that require the warp to exist: an unloaded table and a missing row are each
// reported as a failure, where DataTablesLookUpWarpDef returns null for both.
SWARPDEF* DataTablesFindWarpDef(int32_t nId, char cDirection)
{
    PALU_ASSERT(sgptWarpDefs);
    SWARPDEF* ptRow = DataTablesLookUpWarpDef(nId, cDirection);
    if (ptRow == nullptr)
    {
        PaluAssertFail("Error in DRLG related to stairs that connect levels", __FILE__, __LINE__);
    }
    return ptRow;
}

// Quiet lookup by level id, usable for levels that may have no maze row; the first matching row
// wins.
SMAZEDEF* DataTablesLookUpMazeDef(int32_t nLevelId)
{
    for (int32_t nRow = 0; sgptMazeDefs != nullptr && nRow < sgnMazeDefs; ++nRow)
    {
        if (sgptMazeDefs[nRow].nLevel == nLevelId)
        {
            return &sgptMazeDefs[nRow];
        }
    }
    return nullptr;
}

// Strict form of DataTablesLookUpMazeDef, for levels that must have a maze row.
SMAZEDEF* DataTablesFindMazeDef(int32_t nLevelId)
{
    PALU_ASSERT(sgptMazeDefs);
    SMAZEDEF* ptRow = DataTablesLookUpMazeDef(nLevelId);
    if (ptRow == nullptr)
    {
        PaluAssertFail("ii < sgnMazeDefs", __FILE__, __LINE__);
    }
    return ptRow;
}

SDRLGFILE* DataTablesGetLevelPresetFile(int32_t nIndex, int32_t nFile)
{
    // nFile needs its own bound: with six slots per row, file 6 of row 0 would otherwise land in
    // slot 6, which is file 0 of row 1.
    if (sgpptPresetFiles == nullptr || nIndex < 0 || nIndex >= sgtDataTables.nPresetDefs || nFile < 0 ||
        nFile >= PRESET_FILES)
    {
        return nullptr;
    }
    // The table keeps ownership: the file is released by DataTablesFreeLevelPresets, so the
    // pointer must not be used after that.
    return sgpptPresetFiles[nIndex * PRESET_FILES + nFile];
}
