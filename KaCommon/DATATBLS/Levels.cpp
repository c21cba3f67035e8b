// The level tables. Both are read from the text of "levels"; after loading,
// the levels rows get their localised texts and monster-list counts, and the
// leveldefs rows give the list of portal levels.
#include "KaCommon/DATATBLS/Levels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Rows of "leveldefs" as loaded (the same as the levels rows when both come
// from one text); every lookup is bounded by both counts.
int sgnLevelDefs = 0;
// Holds the level ids of the portal levels in increasing order, or null when there are none.
// sBuildPortalLevels allocates the array and DataTablesFreeLevelDefs releases it. The position of
// an id in it decides its mask bit, so the order must not change while masks are in use.
int32_t* sgpnPortalLevels = nullptr;
int32_t sgnPortalLevels = 0;

// The localised text of a key, cut to 39 characters; empty when the key has none.
void sLocalizeLevelText(Unicode* pDest, const char* szKey)
{
    // Clearing the whole field first makes a key without text leave an empty string, and leaves no
    // old characters behind a short text.
    std::memset(pDest, 0, sizeof(Unicode) * LEVEL_TEXT_SIZE);
    const Unicode* pText = KaLangGetStringByKey(szKey);
    if (pText != nullptr)
    {
        Unicode::strncpy(pDest, pText, LEVEL_TEXT_SIZE);
    }
    // The last element becomes 0 whatever the copy wrote there, so a text of 40 or more characters
    // ends after its 39th.
    pDest[LEVEL_TEXT_SIZE - 1] = 0;
}

// Entries from the first one while they name a monster (an empty cell or an
// unknown name leaves a negative value).
uint8_t sCountMonsters(const int16_t (&anMonsters)[LEVEL_MONSTER_SLOTS])
{
    // The search stops at the first negative entry, and valid entries behind such a gap are not
    // counted: 5, 9, -1, 12 gives 2. With no negative entry it ends at the array's end and gives
    // 25, which fits the byte.
    const auto pEnd = std::find_if(std::begin(anMonsters), std::end(anMonsters),
                                   [](int16_t nMonster) { return nMonster < 0; });
    return static_cast<uint8_t>(pEnd - std::begin(anMonsters));
}

// The smaller of the two row counts bounds the leveldefs lookups and the portal scan, so an id
// accepted here has a row in both tables. With 130 levels rows and 133 leveldefs rows, ids 130 to
// 132 are refused.
int sLevelDefCount()
{
    return std::min(sgtDataTables.nLevelData, sgnLevelDefs);
}

// Works in two passes: the first counts the portal rows so that the array can be allocated at its
// exact size, the second stores their ids. The levels rows must be loaded already, because
// sLevelDefCount would otherwise give 0 and the list would stay empty.
void sBuildPortalLevels()
{
    const int nRows = sLevelDefCount();
    int32_t nCount = 0;
    for (int nLevel = 0; nLevel < nRows; ++nLevel)
    {
        nCount += sgtDataTables.ptLevelDefs[nLevel].nPortal != 0 ? 1 : 0;
    }
    if (nCount > MAX_PORTAL_LEVELS)
    {
        // A portal-level mask has 32 bits: further levels would share no bit.
        PaluAssertWarn("More than 32 portal levels: the levels past the 32nd are not portal levels", __FILE__,
                       __LINE__);
        nCount = MAX_PORTAL_LEVELS;
    }
    sgnPortalLevels = nCount;
    // Without portal levels nothing is allocated and the pointer keeps its null, which
    // DataTablesGetPortalLevels hands out with the count 0.
    if (nCount == 0)
    {
        return;
    }
    sgpnPortalLevels = static_cast<int32_t*>(
        PaluAllocMemory(sizeof(int32_t) * static_cast<size_t>(nCount), __FILE__, __LINE__));
    PALU_ASSERT(sgpnPortalLevels);
    int32_t nPortalIndex = 0;
    // The second condition ends the scan when the array is full. It matters when the count was
    // cut: with 40 portal rows the array has 32 entries, and the 33rd portal row would be written
    // past its end.
    for (int nLevel = 0; nLevel < nRows && nPortalIndex < nCount; ++nLevel)
    {
        if (sgtDataTables.ptLevelDefs[nLevel].nPortal != 0)
        {
            // Rows are visited by rising id, so portal rows 3, 7 and 12 give the list 3, 7, 12,
            // and level 7 owns bit 1 of the mask.
            sgpnPortalLevels[nPortalIndex++] = nLevel;
        }
    }
}

constexpr int sgcLevelActs = 5;

// In these lists the position of a name is the array element that its column fills. The order must
// therefore match the difficulty numbers 0, 1 and 2 with which the arrays are indexed.
const char* const sgcMonDenColumns[] = {"MonDen", "MonDen(N)", "MonDen(H)"};
const char* const sgcMonUMinColumns[] = {"MonUMin", "MonUMin(N)", "MonUMin(H)"};
const char* const sgcMonUMaxColumns[] = {"MonUMax", "MonUMax(N)", "MonUMax(H)"};
const char* const sgcSizeXColumns[] = {"SizeX", "SizeX(N)", "SizeX(H)"};
const char* const sgcSizeYColumns[] = {"SizeY", "SizeY(N)", "SizeY(H)"};

} // namespace

void DataTablesLoadLevels(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    // The four monster lists share this link, which turns the names in their cells into monstats
    // rows. The monster tables must therefore be loaded before this step.
    HPALULINK* phMonsters = &tTables.hMonsterStatsLink;

    // Each entry ties a text column to a row field. Numbered columns fill an array one element per
    // number, counting from 1 unless a last argument of 0 is given: MonLvl1 goes to nMonLvl[0],
    // but ObjGrp0 goes to nObjGrp[0].
    SCOLUMNLIST<SLEVELDATA> tColumns;
    tColumns.Add("Id", FIELDTYPE_INT8, &SLEVELDATA::nId)
        .Add("Pal", FIELDTYPE_INT8, &SLEVELDATA::nPal)
        .Add("Act", FIELDTYPE_INT8, &SLEVELDATA::nAct)
        .Add("Teleport", FIELDTYPE_INT8, &SLEVELDATA::nTeleport)
        .Add("Rain", FIELDTYPE_INT8, &SLEVELDATA::nRain)
        .Add("Mud", FIELDTYPE_INT8, &SLEVELDATA::nMud)
        .Add("NoPer", FIELDTYPE_INT8, &SLEVELDATA::nNoPer)
        .Add("IsInside", FIELDTYPE_INT8, &SLEVELDATA::nIsInside)
        .Add("DrawEdges", FIELDTYPE_INT8, &SLEVELDATA::nDrawEdges)
        .Add("WarpDist", FIELDTYPE_INT32, &SLEVELDATA::nWarpDist)
        .Numbered("MonLvl%d", FIELDTYPE_INT16, &SLEVELDATA::nMonLvl)
        .Numbered("MonLvl%dEx", FIELDTYPE_INT16, &SLEVELDATA::nMonLvlEx)
        .Named(sgcMonDenColumns, FIELDTYPE_INT32, &SLEVELDATA::nMonDen)
        .Named(sgcMonUMinColumns, FIELDTYPE_INT8, &SLEVELDATA::nMonUMin)
        .Named(sgcMonUMaxColumns, FIELDTYPE_INT8, &SLEVELDATA::nMonUMax)
        .Add("MonWndr", FIELDTYPE_INT8, &SLEVELDATA::nMonWndr)
        .Add("MonSpcWalk", FIELDTYPE_INT8, &SLEVELDATA::nMonSpcWalk)
        .Numbered("ObjGrp%d", FIELDTYPE_INT8, &SLEVELDATA::nObjGrp, 0)
        .Numbered("ObjPrb%d", FIELDTYPE_INT8, &SLEVELDATA::nObjPrb, 0)
        .Add("Quest", FIELDTYPE_INT8, &SLEVELDATA::nQuest)
        .Add("NumMon", FIELDTYPE_INT8, &SLEVELDATA::nNumMon)
        .NumberedLink("mon%d", FIELDTYPE_NAME_LOOKUP16, &SLEVELDATA::nMon, phMonsters)
        .Add("rangedspawn", FIELDTYPE_INT8, &SLEVELDATA::nRangedSpawn)
        .NumberedLink("nmon%d", FIELDTYPE_NAME_LOOKUP16, &SLEVELDATA::nNMon, phMonsters)
        .NumberedLink("umon%d", FIELDTYPE_NAME_LOOKUP16, &SLEVELDATA::nUMon, phMonsters)
        .NumberedLink("cmon%d", FIELDTYPE_NAME_LOOKUP16, &SLEVELDATA::nCMon, phMonsters)
        .Numbered("cpct%d", FIELDTYPE_INT16, &SLEVELDATA::nCPct)
        .Numbered("camt%d", FIELDTYPE_INT16, &SLEVELDATA::nCAmt)
        .Add("Themes", FIELDTYPE_INT32, &SLEVELDATA::nThemes)
        .Add("FloorFilter", FIELDTYPE_INT32, &SLEVELDATA::nFloorFilter)
        .Add("BlankScreen", FIELDTYPE_INT32, &SLEVELDATA::nBlankScreen)
        .Add("SoundEnv", FIELDTYPE_INT8, &SLEVELDATA::nSoundEnv)
        .Add("Waypoint", FIELDTYPE_INT8, &SLEVELDATA::nWaypoint)
        .Text("LevelName", &SLEVELDATA::szLevelName)
        .Text("LevelWarp", &SLEVELDATA::szLevelWarp)
        .Text("EntryFile", &SLEVELDATA::szEntryFile);

    DataTablesLoadRows(pArchive, "levels", tColumns, tTables.ptLevelData, tTables.nLevelData);
    // The bound is strict: 1023 rows pass and 1024 do not.
    PALU_ASSERT(sgtDataTables.nLevelData < MAX_LEVEL_ID);
    for (int nLevel = 0; nLevel < tTables.nLevelData; ++nLevel)
    {
        SLEVELDATA& tRow = tTables.ptLevelData[nLevel];
        // The act indexes the game's five acts: a row outside them is refused.
        if (tRow.nAct >= sgcLevelActs)
        {
            char szWhy[64];
            // For an act value of 5 the reason reads "Act 5 lies outside 0..4".
            std::snprintf(szWhy, sizeof(szWhy), "Act %d lies outside 0..%d", tRow.nAct, sgcLevelActs - 1);
            DataTablesRefuseRow("levels", nLevel, szWhy);
        }
        sLocalizeLevelText(tRow.wszLevelName, tRow.szLevelName);
        sLocalizeLevelText(tRow.wszLevelWarp, tRow.szLevelWarp);
        // The counts have no text column and are derived from the lists just loaded, so they must
        // follow the row load. Code that changes a list later has to renew its count too.
        tRow.nMonCount = sCountMonsters(tRow.nMon);
        tRow.nNMonCount = sCountMonsters(tRow.nNMon);
        tRow.nUMonCount = sCountMonsters(tRow.nUMon);
    }
}

void DataTablesFreeLevels()
{
    // Once the levels count is 0, sLevelDefCount is 0 as well, so DataTablesGetLevelDef also
    // answers null even if the leveldefs rows are still loaded.
    DataTablesFreeRows(sgtDataTables.ptLevelData, sgtDataTables.nLevelData);
}

void DataTablesLoadLevelDefs(void* pArchive)
{
    SCOLUMNLIST<SLEVELDEF> tColumns;
    tColumns.Add("QuestFlag", FIELDTYPE_INT32, &SLEVELDEF::nQuestFlag)
        .Add("QuestFlagEx", FIELDTYPE_INT32, &SLEVELDEF::nQuestFlagEx)
        .Add("Layer", FIELDTYPE_INT32, &SLEVELDEF::nLayer)
        .Named(sgcSizeXColumns, FIELDTYPE_INT32, &SLEVELDEF::nSizeX)
        .Named(sgcSizeYColumns, FIELDTYPE_INT32, &SLEVELDEF::nSizeY)
        .Add("OffsetX", FIELDTYPE_INT32, &SLEVELDEF::nOffsetX)
        .Add("OffsetY", FIELDTYPE_INT32, &SLEVELDEF::nOffsetY)
        .Add("Depend", FIELDTYPE_INT32, &SLEVELDEF::nDepend)
        .Add("DrlgType", FIELDTYPE_INT32, &SLEVELDEF::nDrlgType)
        .Add("LevelType", FIELDTYPE_INT32, &SLEVELDEF::nLevelType)
        .Add("SubType", FIELDTYPE_INT32, &SLEVELDEF::nSubType)
        .Add("SubTheme", FIELDTYPE_INT32, &SLEVELDEF::nSubTheme)
        .Add("SubWaypoint", FIELDTYPE_INT32, &SLEVELDEF::nSubWaypoint)
        .Add("SubShrine", FIELDTYPE_INT32, &SLEVELDEF::nSubShrine)
        .Numbered("Vis%d", FIELDTYPE_INT32, &SLEVELDEF::nVis, 0)
        .Numbered("Warp%d", FIELDTYPE_INT32, &SLEVELDEF::nWarp, 0)
        .Add("Intensity", FIELDTYPE_INT8, &SLEVELDEF::nIntensity)
        .Add("Red", FIELDTYPE_INT8, &SLEVELDEF::nRed)
        .Add("Green", FIELDTYPE_INT8, &SLEVELDEF::nGreen)
        .Add("Blue", FIELDTYPE_INT8, &SLEVELDEF::nBlue)
        .Add("Portal", FIELDTYPE_INT32, &SLEVELDEF::nPortal)
        .Add("Position", FIELDTYPE_INT32, &SLEVELDEF::nPosition)
        .Add("SaveMonsters", FIELDTYPE_INT32, &SLEVELDEF::nSaveMonsters)
        .Add("LOSDraw", FIELDTYPE_INT32, &SLEVELDEF::nLOSDraw);

    // The row count goes to this file's own variable and not to the levels count, since the two
    // tables can differ in length.
    DataTablesLoadRows(pArchive, "leveldefs", tColumns, sgtDataTables.ptLevelDefs, sgnLevelDefs);
    sBuildPortalLevels();
}

void DataTablesFreeLevelDefs()
{
    DataTablesFreeRows(sgtDataTables.ptLevelDefs, sgnLevelDefs);
    if (sgpnPortalLevels != nullptr)
    {
        PaluFreeMemory(sgpnPortalLevels, __FILE__, __LINE__);
    }
    // Clearing pointer and count makes a second call harmless for the list and lets a later load
    // without portal levels start from null. Free the old list before loading again, because
    // sBuildPortalLevels overwrites the pointer.
    sgpnPortalLevels = nullptr;
    sgnPortalLevels = 0;
}

SLEVELDATA* DataTablesGetLevelData(LEVELID eLevelId)
{
    // Id 0 is refused here although row 0 may exist, whereas DataTablesGetLevelDef accepts it. A
    // caller that uses both must expect null from this one alone.
    return eLevelId > 0 ? DataTablesGetRow(sgtDataTables.ptLevelData, sgtDataTables.nLevelData, eLevelId)
                        : nullptr;
}

uint8_t DataTablesGetLevelRain(LEVELID eLevelId)
{
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevelId);
    // A result of 0 means either a cleared flag or an id without a row; the caller cannot tell
    // which. The mud and NoPer accessors behave the same way.
    return ptLevel != nullptr ? ptLevel->nRain : 0;
}

uint8_t DataTablesGetLevelMud(LEVELID eLevelId)
{
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevelId);
    return ptLevel != nullptr ? ptLevel->nMud : 0;
}

uint8_t DataTablesGetLevelNoPer(LEVELID eLevelId)
{
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevelId);
    return ptLevel != nullptr ? ptLevel->nNoPer : 0;
}

int DataTablesGetLevelMonsterLevel(LEVELID eLevelId, uint8_t nDifficulty, int bExpansion)
{
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevelId);
    // The difficulty is checked before it serves as an index, as both level arrays have only
    // NUM_DIFFICULTIES elements.
    if (nDifficulty >= NUM_DIFFICULTIES || ptLevel == nullptr)
    {
        return 1;
    }
    // Difficulty 1 reads the column MonLvl2Ex in the expansion and MonLvl2 otherwise.
    return bExpansion ? ptLevel->nMonLvlEx[nDifficulty] : ptLevel->nMonLvl[nDifficulty];
}

SLEVELDEF* DataTablesGetLevelDef(LEVELID eLevelId)
{
    return DataTablesGetRow(sgtDataTables.ptLevelDefs, sLevelDefCount(), eLevelId);
}

// The returned array still belongs to this file: callers must not free it, nor keep it beyond
// DataTablesFreeLevelDefs. The count pointer may be null if only the array is wanted.
const int32_t* DataTablesGetPortalLevels(int32_t* pnCount)
{
    if (pnCount != nullptr)
    {
        *pnCount = sgnPortalLevels;
    }
    return sgpnPortalLevels;
}
