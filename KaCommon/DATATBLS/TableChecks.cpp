// The tables checked together after load-all: a row the code names by number
// or a broken link between two tables would otherwise end the first game that
// meets it, long after the start said the tables loaded.
#include "KaCommon/DATATBLS/TableChecks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgActObjects.h"

namespace
{

[[noreturn]] __attribute__((format(printf, 3, 4))) void sRefuse(const char* szTable, int nRow,
                                                                const char* szFormat, ...)
{
    char szWhy[256];
    va_list tArgs;
    va_start(tArgs, szFormat);
    std::vsnprintf(szWhy, sizeof(szWhy), szFormat, tArgs);
    va_end(tArgs);
    DataTablesRefuseRow(szTable, nRow, szWhy);
}

// Rows 1 and on that both level tables hold.
LEVELID sLevelRows()
{
    LEVELID eLevel = 1;
    while (DataTablesGetLevelData(eLevel) != nullptr && DataTablesGetLevelDef(eLevel) != nullptr)
    {
        ++eLevel;
    }
    return eLevel;
}

// Every act starts in its town, at the level id the generator gives it.
void sCheckTowns(LEVELID eRows)
{
    for (LEVELID eLevel = 1; eLevel < MAX_LEVEL_ID; ++eLevel)
    {
        if (DrlgTestTownLevel(eLevel) && eLevel >= eRows)
        {
            sRefuse("levels", eLevel, "the town of Act %d is missing: the table ends at row %d",
                    DrlgGetActNum(eLevel), eRows - 1);
        }
    }
}

// A generator, the act the level id lies in, and neighbours of that act.
void sCheckLevelRow(LEVELID eLevel, LEVELID eRows)
{
    const SLEVELDEF& tDef = *DataTablesGetLevelDef(eLevel);
    if (tDef.nDrlgType < DRLGTYPE_MAZE || tDef.nDrlgType > DRLGTYPE_OUTDOOR)
    {
        sRefuse("levels", eLevel, "DrlgType %d builds nothing (1 maze, 2 preset, 3 outdoor)", tDef.nDrlgType);
    }
    const int32_t nAct = DrlgGetActNum(eLevel);
    if (DataTablesGetLevelData(eLevel)->nAct != nAct)
    {
        sRefuse("levels", eLevel, "Act %d, but the map generator builds level %d in Act %d",
                DataTablesGetLevelData(eLevel)->nAct, eLevel, nAct);
    }
    for (int nSlot = 0; nSlot < LEVEL_NEIGHBOURS; ++nSlot)
    {
        const int32_t nVis = tDef.nVis[nSlot];
        if (nVis != LEVEL_ID_NONE && (nVis < 1 || nVis >= eRows || DrlgGetActNum(nVis) != nAct))
        {
            sRefuse("levels", eLevel, "Vis%d names level %d, which is no level of Act %d", nSlot, nVis, nAct);
        }
    }
}

// The rows the level's generator reads from the other level tables.
void sCheckLevelLinks(LEVELID eLevel)
{
    const SLEVELDEF& tDef = *DataTablesGetLevelDef(eLevel);
    if (tDef.nDrlgType == DRLGTYPE_PRESET && DataTablesFindLevelPresetByDef(eLevel) == nullptr)
    {
        sRefuse("levels", eLevel, "preset level %d has no lvlprest row whose LevelId is %d", eLevel, eLevel);
    }
    if (tDef.nDrlgType == DRLGTYPE_MAZE && DataTablesLookUpMazeDef(eLevel) == nullptr)
    {
        sRefuse("levels", eLevel, "maze level %d has no lvlmaze row whose Level is %d", eLevel, eLevel);
    }
    // A warp is turned to the side its tile faces: both sides must be rows.
    for (int nSlot = 0; nSlot < LEVEL_NEIGHBOURS; ++nSlot)
    {
        const int32_t nWarp = tDef.nWarp[nSlot];
        if (nWarp >= 0 && (DataTablesLookUpWarpDef(nWarp, 'l') == nullptr ||
                           DataTablesLookUpWarpDef(nWarp, 'r') == nullptr))
        {
            sRefuse("levels", eLevel,
                    "Warp%d names warp %d, which lvlwarp holds for no side or one side only", nSlot, nWarp);
        }
    }
    if (tDef.nDrlgType != DRLGTYPE_OUTDOOR)
    {
        return;
    }
    const struct
    {
        const char* szColumn;
        int32_t nType;
    } atKinds[] = {
        {"SubType", tDef.nSubType}, {"SubWaypoint", tDef.nSubWaypoint}, {"SubShrine", tDef.nSubShrine}};
    for (const auto& tKind : atKinds)
    {
        if (tKind.nType >= 0 && !DataTablesTileSubTypeHasRows(tKind.nType))
        {
            sRefuse("levels", eLevel, "%s %d names a substitution type that no lvlsub row has",
                    tKind.szColumn, tKind.nType);
        }
    }
}

// The map files and the wilderness generator name objects through the acts'
// object lists: every class there must be a row. Maps name any other class
// below the preset choices by its number and the code places some of the
// last ones (the pillars' bases): each of those must be a row as well.
void sCheckActObjects()
{
    const int32_t nCount = sgtObjectDataTable.nObjectCount;
    for (int32_t nAct = 0; nAct < DRLG_ACT_OBJECT_LISTS; ++nAct)
    {
        const int32_t nEntries = DrlgGetActObjectCount(nAct);
        for (int32_t nIndex = 0; nIndex < nEntries; ++nIndex)
        {
            const int32_t nClass = DrlgGetActObject(nAct, nIndex);
            if (nClass >= nCount)
            {
                sRefuse("objects", nClass,
                        "missing: entry %d of Act %d's object list names it, and the table ends at row %d",
                        nIndex, nAct, nCount - 1);
            }
        }
    }
    if (nCount < NUM_OBJECTS)
    {
        sRefuse("objects", nCount,
                "missing: maps and the code place object classes 0 to %d by number, and the table ends at "
                "row %d",
                NUM_OBJECTS - 1, nCount - 1);
    }
}

// The rules read a class's row by its number, unchecked.
void sCheckClassRows()
{
    if (sgtDataTables.nCharStats < NUM_CHARSTATS_CLASSES)
    {
        sRefuse("charstats", sgtDataTables.nCharStats,
                "missing: the %d character classes each need their row, and the table ends at row %d",
                NUM_CHARSTATS_CLASSES, sgtDataTables.nCharStats - 1);
    }
}

// A start item is a code the base item tables are read after charstats to
// resolve: a code that names no base item is logged like a lookup cell that
// matches no row (the class then starts without it).
void sReportStartItems()
{
    for (int nClass = 0; nClass < sgtDataTables.nCharStats; ++nClass)
    {
        const SCHARSTATS& tRow = sgtDataTables.ptCharStats[nClass];
        for (int nEntry = 0; nEntry < CHARSTATS_START_ITEMS; ++nEntry)
        {
            const uint32_t dwCode = tRow.tItems[nEntry].dwItemCode;
            int nIndex = -1;
            if (dwCode == PaluMakeCode("") || DataTablesGetItemStatsByCode(dwCode, &nIndex) != nullptr)
            {
                continue;
            }
            char szCode[5] = {};
            std::memcpy(szCode, &dwCode, 4);
            for (int nChar = 3; nChar >= 0 && szCode[nChar] == ' '; --nChar)
            {
                szCode[nChar] = '\0';
            }
            const std::string sColumn = "item" + std::to_string(nEntry + 1);
            PaluReportUnmatchedCell("charstats", nClass, sColumn.c_str(), szCode);
        }
    }
}

} // namespace

void DataTablesCheckRowsAndLinks()
{
    if (sgtDataTables.ptCharStats != nullptr)
    {
        sCheckClassRows();
        if (sgtItemStatsDataTblDesc.ptItemStats != nullptr)
        {
            sReportStartItems();
        }
    }
    if (sgtDataTables.ptLevelData != nullptr && sgtDataTables.ptLevelDefs != nullptr)
    {
        const LEVELID eRows = sLevelRows();
        for (LEVELID eLevel = 1; eLevel < eRows; ++eLevel)
        {
            sCheckLevelRow(eLevel, eRows);
        }
        sCheckTowns(eRows);
        for (LEVELID eLevel = 1; eLevel < eRows; ++eLevel)
        {
            sCheckLevelLinks(eLevel);
        }
    }
    if (sgtObjectDataTable.ptRows != nullptr)
    {
        sCheckActObjects();
    }
}
