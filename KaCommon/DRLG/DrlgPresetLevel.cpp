// Preset levels and map regions: the level hooks of generation type 2, the
// regions that place a map file into a level, the rooms cut from them with
// the flags the map's scan finds, the map's units copied into the region and
// handed to the rooms they stand in, and the grids through which a room looks
// at its part of the shared map layers.
#include "KaCommon/DRLG/DrlgPresetLevel.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgVer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <type_traits>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTileCells.h"

namespace
{

// PresetInitRoomGrids ORs these bits into the outermost cells of a room's views of wall layer 0,
// every floor layer and the shadow layer.
constexpr uint32_t sgcRoomBorderBits = 0x84; // the no-merge bit 7 and the edge bit 2
// The layer number goes into a cell from this bit up: layer 1 gives 0x40000, layer 2 0x80000 and
// layer 3 0xC0000. Layer 0 needs no mark.
constexpr int sgcLayerShift = 18;
constexpr uint32_t sgcSpecialObjectFlags = 0x30000;
constexpr uint8_t sgcObjectSubClassSpecial = 0x40;
// The style of a warp cell decides what the scan makes of it: 0 to 7 are exits, 8 to 29 pop
// corners and 30 to 33 position markers. The ranges must not overlap, because sScanWallLayer tests
// them one after another.
constexpr int32_t sgcMaxPopStyle = 29;
constexpr int32_t sgcFirstPopStyle = 8;
constexpr int32_t sgcFirstMarkerStyle = 30;
constexpr int32_t sgcLastMarkerStyle = 33;
constexpr int32_t sgcMaxExitStyle = 7;
// In subtiles: 40 / 5 = 8 tiles between two objects of a column.
constexpr int32_t sgcColumnStep = 40;
constexpr int32_t sgcRegionMonsterFile = 3;
constexpr LEVELID sgcLevelMapLevels[] = {LEVEL_SANDREACH, LEVEL_ASHEN_GATE, LEVEL_FROSTHOLD};

// Regions, rooms, units and views of a level come from this one pool and must be given back to the
// same one.
HPALUPOOL sPool(const SDRLGLEVEL* ptDrlgLevel)
{
    return ptDrlgLevel->ptDrlg->hPool;
}

// A count of zero or less still yields room for one element, so the result can be stored and freed
// like any other block. Callers such as PresetAddMapRegion leave fields unset and later compare
// them with null, so they depend on the block arriving zeroed.
template <typename T> T* sAlloc(HPALUPOOL hPool, int32_t nCount = 1)
{
    auto* ptBlock = static_cast<T*>(
        PaluAllocPoolMemory(hPool, sizeof(T) * static_cast<size_t>(std::max(nCount, 1)), __FILE__, __LINE__));
    PALU_ASSERT(ptBlock);
    return ptBlock;
}

void sFree(HPALUPOOL hPool, void* pBlock)
{
    if (pBlock != nullptr)
    {
        PaluFreePoolMemory(hPool, pBlock, __FILE__, __LINE__);
    }
}

// Indexes the preset's file columns directly, so nFile must stay within 0 to PRESET_FILES - 1.
// PresetAddMapRegion and PresetSetRegionFile keep it there.
const char* sRegionFileName(const SPRESETREGION* ptRegion)
{
    return ptRegion->ptDef->szFile[ptRegion->nFile];
}

// Ends the process with a data error naming the region's map file.
[[noreturn]] void sDataError(const SPRESETREGION* ptRegion, const char* szWhy)
{
    char szMessage[512];
    std::snprintf(szMessage, sizeof(szMessage), "Map file '%s' does not fit its preset level: %s",
                  sRegionFileName(ptRegion), szWhy);
    PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
}

// ORs into a cell that other games may read and write at the same time.
void sAtomicOr(SDRLGGRID* ptGrid, int32_t nX, int32_t nY, uint32_t dwValue)
{
    auto* pCell = DrlgGridGetCellPtr(ptGrid, nX, nY);
    using CELL = std::remove_pointer_t<decltype(pCell)>;
    // Relaxed order is enough because the OR only adds bits and no other data is published through
    // the cell. Adding the same bits again changes nothing, so several rooms or games may mark one
    // cell in whatever order they come.
    std::atomic_ref<CELL>(*pCell).fetch_or(static_cast<CELL>(dwValue), std::memory_order_relaxed);
}

// With bBorderOnly just the outer ring is marked: of a 9 x 9 grid that is 32 cells out of 81. On a
// view of a map layer the bits land in the shared layer itself and outlive the view.
void sAtomicOrAll(SDRLGGRID* ptGrid, uint32_t dwValue, bool bBorderOnly)
{
    for (int32_t nY = 0; nY < ptGrid->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptGrid->nWidth; ++nX)
        {
            const bool bBorder = nX == 0 || nY == 0 || nX == ptGrid->nWidth - 1 || nY == ptGrid->nHeight - 1;
            if (bBorder || !bBorderOnly)
            {
                sAtomicOr(ptGrid, nX, nY, dwValue);
            }
        }
    }
}

// A grid over a rectangle of a map layer whose rows are nStride cells apart;
// only the row table is allocated.
void sAllocLayerView(HPALUPOOL hPool, SDRLGGRID* ptGrid, uint32_t* pdwLayer, const SDRLGRECT& rtRect,
                     int32_t nStride)
{
    // The cast only changes the signedness of the cells. The view points straight into the layer,
    // so the file reference must be held for as long as the view is in use.
    DrlgGridAllocView(hPool, ptGrid, reinterpret_cast<int32_t*>(pdwLayer), &rtRect, nStride);
}

void sFreeView(HPALUPOOL hPool, SDRLGGRID* ptGrid)
{
    DrlgGridFree(hPool, ptGrid);
}

// Goes over all slots, also those for which the map has no layer, and can run several times for
// one room: from PresetInitRoomGrids, PresetReleaseRoom and PresetFreeRoomData. The map's cells
// are untouched, since the views own no more than their row tables.
void sReleaseGrids(HPALUPOOL hPool, SPRESETROOM* ptPreset)
{
    for (int i = 0; i < DRLGFILE_MAX_WALLS; ++i)
    {
        sFreeView(hPool, &ptPreset->tWalls[i]);
        sFreeView(hPool, &ptPreset->tOrientations[i]);
    }
    for (SDRLGGRID& rtFloor : ptPreset->tFloors)
    {
        sFreeView(hPool, &rtFloor);
    }
    sFreeView(hPool, &ptPreset->tShadow);
}

// Loads the region's map file, checks it against the region and copies its
// units; false (reported with the level and the map) when the file could not
// be read or was refused.
bool sLoadRegionFile(HPALUPOOL hPool, SPRESETREGION* ptRegion, LEVELID eLevelId, SSEED* ptSeed)
{
    // The region holds one reference from here until PresetFreeLevelRegions drops it. An
    // unreadable file still fills the slot with an empty record, so a non-null ptFile means that
    // loading was tried, not that it succeeded.
    PresetLoadFile(&ptRegion->ptFile, hPool, sRegionFileName(ptRegion));
    const SDRLGFILE* ptFile = ptRegion->ptFile;
    if (!PresetFileIsLoaded(ptFile))
    {
        char szMessage[256];
        std::snprintf(szMessage, sizeof(szMessage),
                      "Level %d: map file '%s' gives nothing; its region has no rooms",
                      static_cast<int>(eLevelId), sRegionFileName(ptRegion));
        PaluAssertWarn(szMessage, __FILE__, __LINE__);
        return false;
    }
    // A difference in size is just warned about, and a larger map is accepted with its surplus
    // left unused. A smaller map ends the process below, because the views of the outer rooms
    // would run past its layers.
    if (ptFile->nSizeX != ptRegion->tCoords.nWidth)
    {
        PaluAssertWarn("ptRegion->ptFile->nSizeX == ptRegion->tCoords.nSizeTileX", __FILE__, __LINE__);
    }
    if (ptFile->nSizeY != ptRegion->tCoords.nHeight)
    {
        PaluAssertWarn("ptRegion->ptFile->nSizeY == ptRegion->tCoords.nSizeTileY", __FILE__, __LINE__);
    }
    // The rooms look at the map through the region's rectangle.
    if (ptFile->nSizeX < ptRegion->tCoords.nWidth || ptFile->nSizeY < ptRegion->tCoords.nHeight)
    {
        char szWhy[128];
        std::snprintf(szWhy, sizeof(szWhy), "the map is %d x %d tiles, smaller than its region of %d x %d",
                      ptFile->nSizeX, ptFile->nSizeY, ptRegion->tCoords.nWidth, ptRegion->tCoords.nHeight);
        sDataError(ptRegion, szWhy);
    }
    // The draws for optional units come from the caller's seed: the level's when PresetScanRegion
    // loads the map, the room's when PresetInitRoomUnits does.
    PresetAddRegionUnits(hPool, ptRegion, ptSeed);
    return true;
}

// False both before loading was tried and after it failed. Callers that must tell the two apart
// also test ptFile against null.
bool sIsRegionLoaded(const SPRESETREGION* ptRegion)
{
    return PresetFileIsLoaded(ptRegion->ptFile);
}

// Opens a pop of a style or moves its second corner (kept in the width and
// height until the scan ends).
void sAddPopMarker(SPRESETREGION* ptRegion, int32_t nStyle, int32_t nSequence, int32_t nX, int32_t nY)
{
    // During the scan pnPopIds holds the raw style, which is what pairs the two corners of a pop.
    // A further marker of the same style replaces the second corner.
    for (int32_t nPop = 0; nPop < ptRegion->nPops; ++nPop)
    {
        if (ptRegion->pnPopIds[nPop] == nStyle)
        {
            ptRegion->ptPopRects[nPop].nWidth = nX;
            ptRegion->ptPopRects[nPop].nHeight = nY;
            return;
        }
    }
    // The pop arrays are allocated with the preset's nPops entries, so this check has to come
    // before the new entry is written.
    if (ptRegion->nPops >= ptRegion->ptDef->nPops)
    {
        char szWhy[96];
        std::snprintf(szWhy, sizeof(szWhy), "more pop areas than its preset's Pops (%d)",
                      ptRegion->ptDef->nPops);
        sDataError(ptRegion, szWhy);
    }
    const int32_t nPop = ptRegion->nPops++;
    ptRegion->pnPopIds[nPop] = nStyle;
    // The number kept here is the sequence of the pop's first marker. The sequence of the later
    // marker is not recorded.
    ptRegion->pnPopStyles[nPop] = nSequence;
    ptRegion->ptPopRects[nPop] = SPRESETPOPRECT{nX, nY, 0, 0};
}

// Turns the two stored corners of each pop into a rectangle in level tiles, whichever corner was
// met first. With corners (10, 4) and (6, 9) in a region at (100, 200), the result starts at (106,
// 204) and is 5 x 6 tiles, both corners included. It must run once, after the scan, since it
// overwrites the corners it reads.
void sFinishPops(SPRESETREGION* ptRegion)
{
    for (int32_t nPop = 0; nPop < ptRegion->nPops; ++nPop)
    {
        SPRESETPOPRECT& rtRect = ptRegion->ptPopRects[nPop];
        const int32_t nX1 = rtRect.nX;
        const int32_t nY1 = rtRect.nY;
        const int32_t nX2 = rtRect.nWidth;
        const int32_t nY2 = rtRect.nHeight;
        rtRect = SPRESETPOPRECT{std::min(nX1, nX2) + ptRegion->tCoords.nX,
                                std::min(nY1, nY2) + ptRegion->tCoords.nY, std::abs(nX2 - nX1) + 1,
                                std::abs(nY2 - nY1) + 1};
        // Styles 8 to 11 become 1, 12 to 15 become 2, and 28 and 29 become 6. Converting any
        // earlier would break the pairing by raw style in sAddPopMarker.
        ptRegion->pnPopIds[nPop] = ptRegion->pnPopIds[nPop] / 4 - 1;
    }
}

// Stores the marker in level tiles. The array belongs to the level, so all its regions share the
// same limit.
void sAddMarker(SDRLGLEVEL* ptDrlgLevel, const SPRESETREGION* ptRegion, int32_t nX, int32_t nY, int32_t nKind)
{
    if (ptDrlgLevel->nMarkers >= DRLG_MAX_MARKERS)
    {
        sDataError(ptRegion, "more than 32 position markers in one level");
    }
    ptDrlgLevel->tMarkers[ptDrlgLevel->nMarkers++] =
        SDRLGMARKER{ptRegion->tCoords.nX + nX, ptRegion->tCoords.nY + nY, nKind};
}

// The room flag grid cell of a map cell; null for cells outside the region.
void sOrRoomFlags(SDRLGGRID* ptGrid, int32_t nTileX, int32_t nTileY, uint32_t dwFlags, BOOL bSingle)
{
    // A region built as a single room has its flags read from cell (0, 0), so everything found
    // anywhere in it is gathered there.
    const int32_t nX = bSingle ? 0 : nTileX / PRESET_ROOM_SIZE;
    const int32_t nY = bSingle ? 0 : nTileY / PRESET_ROOM_SIZE;
    // The tile is tested for being negative before the cell is looked up, because division rounds
    // towards zero and would put tile -1 into the first cell.
    if (nTileX >= 0 && nTileY >= 0 && DrlgGridContains(ptGrid, nX, nY))
    {
        *DrlgGridGetCellPtr(ptGrid, nX, nY) |= dwFlags;
    }
}

void sScanWallLayer(SDRLGLEVEL* ptDrlgLevel, SDRLGGRID* ptGrid, SPRESETREGION* ptRegion, int32_t nLayer,
                    BOOL bSingle)
{
    const SDRLGFILE* ptFile = ptRegion->ptFile;
    const SPRESETDEF* ptDef = ptRegion->ptDef;
    // Rows are one cell longer than the map is wide. In a map 16 tiles wide, cell (3, 2) is at 2 *
    // 17 + 3 = 37. The loops leave out the extra last column and row.
    const int32_t nStride = ptFile->nSizeX + 1;
    for (int32_t k = 0; k < ptFile->nSizeY; ++k)
    {
        for (int32_t i = 0; i < ptFile->nSizeX; ++i)
        {
            const uint32_t dwOrientation = TileCellLoad(&ptFile->apdwOrientations[nLayer][k * nStride + i]);
            // Only walls with a warp orientation carry marks for the scan; other cells are skipped
            // before their wall value is read.
            if (!TileCellIsWarpOrientation(static_cast<int32_t>(dwOrientation)))
            {
                continue;
            }
            const uint32_t dwCell = TileCellLoad(&ptFile->apdwWalls[nLayer][k * nStride + i]);
            const int32_t nStyle = TileCellStyle(dwCell);
            const int32_t nSequence = TileCellSequence(dwCell);
            // An exit cell counts with sequence 0 or 4, or when it is hidden. Any other exit cell
            // fits neither of the branches below and is ignored. When nScan is zero, only the pop
            // branch can be taken.
            if (ptDef->nScan != 0 && nStyle <= sgcMaxExitStyle &&
                (nSequence == 0 || nSequence == 4 || TileCellIsHidden(dwCell)))
            {
                // Style 0 sets 0x10 and style 7 sets 0x800 in the flags of the room that covers
                // the cell.
                sOrRoomFlags(ptGrid, i, k, 1u << (nStyle + 4), bSingle);
            }
            else if (ptDef->nPops != 0 && nStyle >= sgcFirstPopStyle && nStyle <= sgcMaxPopStyle)
            {
                sAddPopMarker(ptRegion, nStyle, nSequence, i, k);
            }
            else if (ptDef->nScan != 0 && nStyle >= sgcFirstMarkerStyle && nStyle <= sgcLastMarkerStyle)
            {
                // Styles 30 and 31 add the sequence to their base, the other two have one fixed
                // kind: style 30 with sequence 3 gives 3, style 31 with sequence 2 gives 7, style
                // 32 gives 10 and style 33 gives 11.
                constexpr int32_t sgcMarkerKinds[] = {0, 5, 10, 11};
                const int32_t nKind =
                    sgcMarkerKinds[nStyle - sgcFirstMarkerStyle] + (nStyle <= 31 ? nSequence : 0);
                sAddMarker(ptDrlgLevel, ptRegion, i, k, nKind);
            }
        }
    }
}

// The position is in level subtiles, as for the units copied from the map. The object waits in the
// region's chain until PresetInitRoomGrids gives it to the room it stands in.
void sAddExtraObject(SPRESETREGION* ptRegion, HPALUPOOL hPool, int32_t nClass, int32_t nX, int32_t nY)
{
    SPRESETUNIT* ptUnit = DrlgAddPresetUnit(nullptr, hPool, UNIT_OBJECT, nClass, 0, nX, nY);
    ptUnit->dwFlags = 1;
    ptUnit->ptNext = ptRegion->ptUnitFirst;
    ptRegion->ptUnitFirst = ptUnit;
}

// Places objects down the full height of the map. For a region at row 100 with a map of 16 tiles,
// nY runs from 500 up to but not including 580, which gives objects at 500 and 540.
void sAddObjectColumn(SPRESETREGION* ptRegion, HPALUPOOL hPool, int32_t nX)
{
    const int32_t nEnd = (ptRegion->tCoords.nY + ptRegion->ptFile->nSizeY) * 5;
    for (int32_t nY = ptRegion->tCoords.nY * 5; nY < nEnd; nY += sgcColumnStep)
    {
        sAddExtraObject(ptRegion, hPool, OBJECT_RUBBLE_065, nX, nY);
    }
}

// A position outside the grid is a plain no, so callers need no bounds check of their own. The
// const_cast is there for the accessor's signature; the cell is only read.
bool sCellIs(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY, int32_t nStyle, int32_t nSequence)
{
    if (!DrlgGridContains(ptGrid, nX, nY))
    {
        return false;
    }
    const uint32_t dwCell = TileCellLoad(DrlgGridGetCellPtr(const_cast<SDRLGGRID*>(ptGrid), nX, nY));
    return TileCellStyle(dwCell) == nStyle && TileCellSequence(dwCell) == nSequence;
}

// Five objects across every row of the region at the column, leaving out the
// three rows after a cell of style 4 and one of the listed sequences.
void sAddObjectRow(SPRESETREGION* ptRegion, HPALUPOOL hPool, int32_t nColumn, const SDRLGGRID* ptGrid)
{
    // The column may be -1. In a region at column 40 that gives nX = 195, and the five objects of
    // a row stand at 190, 195, 200, 205 and 210.
    const int32_t nX = (ptRegion->tCoords.nX + nColumn) * 5;
    for (int32_t nRow = 0; nRow < ptRegion->tCoords.nHeight; ++nRow)
    {
        const int32_t nY = (ptRegion->tCoords.nY + nRow) * 5;
        sAddExtraObject(ptRegion, hPool, OBJECT_RUBBLE_040, nX - 5, nY); // the row's left end
        sAddExtraObject(ptRegion, hPool, OBJECT_RUBBLE_041, nX, nY);
        sAddExtraObject(ptRegion, hPool, OBJECT_RUBBLE_041, nX + 5, nY);
        sAddExtraObject(ptRegion, hPool, OBJECT_RUBBLE_041, nX + 10, nY);
        sAddExtraObject(ptRegion, hPool, OBJECT_RUBBLE_042, nX + 15, nY); // its right end
        for (const int32_t nSequence : {0, 4, 8, 16, 29, 39})
        {
            // Column -1 lies left of the grid, so column 0 is examined in its place.
            if (sCellIs(ptGrid, std::max(nColumn, 0), nRow, 4, nSequence))
            {
                // Together with the loop's own increment this resumes four rows on: a match in row
                // 5 still has its objects, rows 6 to 8 get none and row 9 is next.
                nRow += 3;
                break;
            }
        }
    }
}

// The extra objects and monster that some regions get when their first room
// is prepared.
void sAddFirstUseUnits(SDRLGROOM* ptDrlgRoom, SPRESETREGION* ptRegion)
{
    // Runs once per region, for whichever room is prepared first. If that room does not meet the
    // conditions below, a later room of the region does not get another chance.
    const HPALUPOOL hPool = sPool(ptDrlgRoom->ptDrlgLevel);
    const int32_t nDef = ptRegion->nDef;
    const bool bObjectRows = nDef == PRESET_HEARTHOLD || nDef == PRESET_WILD_TOWN_CORNER ||
                             nDef == PRESET_WILD_RIVER_LEFT || nDef == PRESET_WILD_RIVER_RIGHT ||
                             nDef == PRESET_WILD_BRIDGE || nDef == PRESETNOROW_WITH_OBJECT_ROWS;
    // The object rows depend on the client flag of this room and on floor layer 0, which is
    // searched for the cells that set their position.
    if (bObjectRows && (ptDrlgRoom->dwFlags & DRLGROOM_FLAG_CLIENT) != 0 && sIsRegionLoaded(ptRegion) &&
        ptRegion->ptFile->nFloors > 0)
    {
        SDRLGGRID tGrid{};
        const SDRLGRECT tWhole{0, 0, ptRegion->tCoords.nWidth, ptRegion->tCoords.nHeight};
        sAllocLayerView(hPool, &tGrid, ptRegion->ptFile->apdwFloors[0], tWhole, ptRegion->ptFile->nSizeX + 1);
        if (nDef == PRESET_WILD_RIVER_RIGHT)
        {
            // This preset has its column fixed at the region's left edge, so no cell is searched
            // for.
            sAddObjectColumn(ptRegion, hPool, ptRegion->tCoords.nX * 5);
            sAddObjectRow(ptRegion, hPool, -1, &tGrid);
        }
        else
        {
            for (int32_t i = 0; i < tGrid.nWidth; ++i)
            {
                // A cell of style 2 and sequence 24 in the top row marks the place. The column of
                // objects goes one tile to its right, the object rows are laid around the cell's
                // own column.
                if (sCellIs(&tGrid, i, 0, 2, 24))
                {
                    sAddObjectColumn(ptRegion, hPool, (ptRegion->tCoords.nX + i + 1) * 5);
                    sAddObjectRow(ptRegion, hPool, i, &tGrid);
                    // With the loop's increment the search goes on five columns further, so a
                    // match in column 6 is followed by column 11.
                    i += 4;
                }
            }
        }
        sFreeView(hPool, &tGrid);
    }
    if (nDef >= PRESET_FENCE_BORDER_0 && nDef <= PRESET_FENCE_BORDER_3 &&
        ptDrlgRoom->ptDrlgLevel->eLevelId == LEVEL_THORNFIELD && ptRegion->nFile == sgcRegionMonsterFile)
    {
        // One monster is put in the middle of the region, rounded down to a tile: a region 9 tiles
        // wide at column 40 gives (40 + 4) * 5 = 220.
        const SDRLGRECT& rtRect = ptRegion->tCoords;
        // A monster table too short to hold the row gives class -1 instead of an index past its
        // end.
        const int32_t nClass =
            MONSTER_WANDERING_BARD < sgtDataTables.nMonsterStats ? MONSTER_WANDERING_BARD : -1;
        SPRESETUNIT* ptUnit =
            DrlgAddPresetUnit(nullptr, hPool, UNIT_MONSTER, nClass, 1, (rtRect.nX + rtRect.nWidth / 2) * 5,
                              (rtRect.nY + rtRect.nHeight / 2) * 5);
        ptUnit->ptNext = ptRegion->ptUnitFirst;
        ptRegion->ptUnitFirst = ptUnit;
    }
}

// Whether a unit of the map is copied: some classes only by a draw.
bool sTakeUnit(const SPRESETUNIT* ptUnit, SSEED* ptSeed)
{
    // A number is drawn just for the classes listed here. The seed therefore advances by an amount
    // that depends on the map's units, and adding or removing a class changes whatever is drawn
    // from that seed afterwards.
    const int32_t nClass = ptUnit->nClass;
    if (ptUnit->eType == UNIT_MONSTER)
    {
        // Monster classes from this number on are not table rows but placement codes, counted
        // after the monster rows and the super uniques. With 700 monsters and 60 super uniques the
        // codes would start at 760.
        const int32_t nPlaces = sgtDataTables.nMonsterStats + DataTablesGetSuperUniqueCount();
        if (nClass == MONSTER_RESERVED204 || nClass == MONSTER_RESERVED205 || nClass == MONSTER_RESERVED371 ||
            nClass == MONSTER_RESERVED372)
        {
            return SeedNextRandom(ptSeed) % 3 == 0;
        }
        if (nClass == nPlaces + PRESETPLACE_THREE_IN_FOUR)
        {
            // Two bits of the draw are looked at and one of their four values refuses the unit, so
            // it is kept three times in four.
            return (SeedNextRandom(ptSeed) & 3) != 0;
        }
        if (nClass == nPlaces + PRESETPLACE_ONE_IN_TWO)
        {
            return (SeedNextRandom(ptSeed) & 1) != 0;
        }
        if (nClass == nPlaces + PRESETPLACE_ONE_IN_FOUR)
        {
            // The reverse of the test above: one value of four keeps the unit.
            return (SeedNextRandom(ptSeed) & 3) == 0;
        }
    }
    else if (ptUnit->eType == UNIT_OBJECT)
    {
        if (nClass == OBJECT_RUBBLE_196 || nClass == OBJECT_RUBBLE_261)
        {
            return (SeedNextRandom(ptSeed) & 1) == 0;
        }
        if (nClass == PRESETOBJECT_BY_ACT)
        {
            return (SeedNextRandom(ptSeed) & 3) != 0;
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Level hooks
// ---------------------------------------------------------------------------

void DrlgInitPresetLevel(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    // The record belongs to the level and is freed by DrlgFreePresetLevel. It carries the chosen
    // file number from here to DrlgGeneratePresetLevel.
    auto* ptPreset = sAlloc<SPRESETLEVEL>(sPool(ptDrlgLevel));
    ptDrlgLevel->pGeneratorData = ptPreset;
    const SPRESETDEF* ptDef = DataTablesFindLevelPresetByDef(ptDrlgLevel->eLevelId);
    if (ptDef == nullptr)
    {
        PaluFatalError("Level labeled as Preset, but no preset claims the level", __FILE__, __LINE__);
    }
    if (ptDef->nFiles > 0)
    {
        // The draw gives 0 to the smaller of nFiles and PRESET_FILES, less one, so a row that
        // claims more files than there are columns cannot pick a missing one.
        ptPreset->nFile =
            static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, std::min(ptDef->nFiles, PRESET_FILES)));
    }
    else
    {
        // With no files, -1 tells DrlgGeneratePresetLevel to take over the number of the region it
        // creates. A negative count fixes file 0.
        ptPreset->nFile = ptDef->nFiles == 0 ? -1 : 0;
    }
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}

void DrlgGeneratePresetLevel(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    auto* ptPreset = static_cast<SPRESETLEVEL*>(ptDrlgLevel->pGeneratorData);
    PALU_ASSERT(ptPreset);
    const SPRESETDEF* ptDef = DataTablesFindLevelPresetByDef(ptDrlgLevel->eLevelId);
    PALU_ASSERT(ptDef);
    // When the preset has files, PresetAddMapRegion draws a file number of its own, which is
    // replaced below by the one chosen at initialisation. That draw still advances the level's
    // seed, so leaving it out would change what is generated next.
    SPRESETREGION* ptRegion =
        PresetAddMapRegion(ptDrlgLevel, ptDef->nDef, &ptDrlgLevel->tTileRect, &ptDrlgLevel->tSeed);
    if (ptPreset->nFile == -1)
    {
        ptPreset->nFile = ptRegion->nFile;
    }
    else
    {
        PresetSetRegionFile(ptRegion, ptPreset->nFile);
    }
    ptPreset->ptRegion = ptRegion;
    // The region's file number must be final by now: the scan may load that file, and each room
    // copies the number.
    PresetBuildRegionRooms(ptDrlgLevel, ptRegion, 0, 0);

    SDRLG* ptDrlg = ptDrlgLevel->ptDrlg;
    if (ptDef->nAutoMap == 0)
    {
        return;
    }
    // For these levels a single call with the file number and the centre of the level takes the
    // place of the room-by-room calls below, and no room is activated here.
    if (std::ranges::find(sgcLevelMapLevels, ptDrlgLevel->eLevelId) != std::end(sgcLevelMapLevels))
    {
        if (ptDrlg->pfnAutomapLevel != nullptr)
        {
            const SDRLGRECT& rtRect = ptDrlgLevel->tTileRect;
            ptDrlg->pfnAutomapLevel(ptDrlgLevel->eLevelId, ptPreset->nFile, rtRect.nX + rtRect.nWidth / 2,
                                    rtRect.nY + rtRect.nHeight / 2);
        }
        return;
    }
    if (ptDrlg->pfnAutomapRoom == nullptr)
    {
        return;
    }
    // The neighbour ids are copied so that generating a level cannot disturb the list while it is
    // being walked.
    const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, ptDrlgLevel->eLevelId);
    LEVELID eVis[DRLG_LEVEL_NEIGHBOURS];
    std::copy(peVis, peVis + DRLG_LEVEL_NEIGHBOURS, eVis);
    for (const LEVELID eLevelId : eVis)
    {
        SDRLGLEVEL* ptOther = eLevelId != LEVEL_ID_NONE ? DrlgGetLevel(ptDrlg, eLevelId) : nullptr;
        // Only neighbours without rooms are generated, and all of them before the first room of
        // this level is activated.
        if (ptOther != nullptr && ptOther->ptRoomFirst == nullptr)
        {
            DrlgGenerateLevel(ptOther);
        }
    }
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        ptDrlg->pfnAutomapRoom(DrlgEnsureActiveRoom(ptRoom));
    }
}

void DrlgFreePresetLevel(SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags)
{
    auto* ptPreset = static_cast<SPRESETLEVEL*>(ptDrlgLevel->pGeneratorData);
    if (ptPreset == nullptr)
    {
        return;
    }
    // The region is only forgotten here. It belongs to the level's ptPresetRegions chain and is
    // freed by PresetFreeLevelRegions.
    ptPreset->ptRegion = nullptr;
    // When the flags are kept, the record stays with its file number, so generating the level
    // again uses the same map.
    if (!bKeepFlags)
    {
        sFree(sPool(ptDrlgLevel), ptPreset);
        ptDrlgLevel->pGeneratorData = nullptr;
    }
}

void PresetFreeLevelRegions(SDRLGLEVEL* ptDrlgLevel)
{
    // The level's rooms keep pointers to these regions, their outdoor cells and their map layers,
    // so nothing may follow those pointers after this call.
    const HPALUPOOL hPool = sPool(ptDrlgLevel);
    auto* ptRegion = static_cast<SPRESETREGION*>(ptDrlgLevel->ptPresetRegions);
    while (ptRegion != nullptr)
    {
        SPRESETREGION* ptNext = ptRegion->ptNext;
        // A region without outdoor cells has no row table, and its grid is left alone.
        if (ptRegion->tOutdoorCells.pnRowOffsets != nullptr)
        {
            DrlgGridFree(hPool, &ptRegion->tOutdoorCells);
        }
        if (ptRegion->ptOutline != nullptr)
        {
            auto* ptOutline = static_cast<SDRLGVERTEX*>(ptRegion->ptOutline);
            DrlgFreeOutline(hPool, &ptOutline);
            ptRegion->ptOutline = nullptr;
        }
        // Drops the region's reference to the cached map; a region whose map was never requested
        // has an empty slot, for which this does nothing.
        PresetFreeFile(&ptRegion->ptFile);
        // What is left in the chain are units that no room has taken; those handed to a room are
        // no longer linked here.
        PresetFreeUnitChain(hPool, ptRegion->ptUnitFirst);
        sFree(hPool, ptRegion->pnPopIds);
        sFree(hPool, ptRegion->pnPopStyles);
        sFree(hPool, ptRegion->pnPopTimes);
        sFree(hPool, ptRegion->ptPopRects);
        sFree(hPool, ptRegion);
        ptRegion = ptNext;
    }
    ptDrlgLevel->ptPresetRegions = nullptr;
}

// ---------------------------------------------------------------------------
// Regions and rooms
// ---------------------------------------------------------------------------

const SPRESETDEF* PresetFindDef(int32_t nDef)
{
    // Our rows come in the order of their Defs: a halving search finds them;
    // a table in another order is then searched row by row.
    int32_t nLow = 0;
    int32_t nHigh = sgtDataTables.nPresetDefs - 1;
    while (nLow <= nHigh)
    {
        // Written as a difference so that the sum of the two bounds cannot overflow.
        const int32_t nMiddle = nLow + (nHigh - nLow) / 2;
        const int32_t nMiddleDef = sgtDataTables.ptPresetDefs[nMiddle].nDef;
        if (nMiddleDef == nDef)
        {
            return &sgtDataTables.ptPresetDefs[nMiddle];
        }
        if (nMiddleDef < nDef)
        {
            nLow = nMiddle + 1;
        }
        else
        {
            nHigh = nMiddle - 1;
        }
    }
    // A number that no row has also ends up here, so each failed search costs a pass over the
    // whole table.
    for (int32_t nRow = 0; nRow < sgtDataTables.nPresetDefs; ++nRow)
    {
        if (sgtDataTables.ptPresetDefs[nRow].nDef == nDef)
        {
            return &sgtDataTables.ptPresetDefs[nRow];
        }
    }
    return nullptr;
}

// Zero can mean an unknown preset as well as a row without a fixed width, whose region takes the
// size of the caller's rectangle.
int32_t PresetGetSizeX(int32_t nDef)
{
    const SPRESETDEF* ptDef = PresetFindDef(nDef);
    return ptDef != nullptr ? ptDef->nSizeX : 0;
}

int32_t PresetGetSizeY(int32_t nDef)
{
    const SPRESETDEF* ptDef = PresetFindDef(nDef);
    return ptDef != nullptr ? ptDef->nSizeY : 0;
}

SPRESETREGION* PresetAddMapRegion(SDRLGLEVEL* ptDrlgLevel, int32_t nDef, const SDRLGRECT* ptRect,
                                  SSEED* ptSeed)
{
    // Creates the region without loading its map. That happens in PresetScanRegion, or else when
    // the first room's units are prepared.
    PALU_ASSERT(ptDrlgLevel);
    const SPRESETDEF* ptDef = PresetFindDef(nDef);
    if (ptDef == nullptr)
    {
        PaluFatalError("A map region names a preset that lvlprest does not hold", __FILE__, __LINE__);
    }
    auto* ptRegion = sAlloc<SPRESETREGION>(sPool(ptDrlgLevel));
    ptRegion->nDef = nDef;
    ptRegion->ptDef = ptDef;
    // A file index past the six file columns would name no file.
    ptRegion->nFile =
        ptDef->nFiles > 0
            ? static_cast<int32_t>(SeedRandomRange(ptSeed, std::min(ptDef->nFiles, PRESET_FILES)))
            : 0;
    // The preset's size counts only when both sides are set; otherwise both come from the caller's
    // rectangle. The position is the caller's in either case.
    const bool bSized = ptDef->nSizeX != 0 && ptDef->nSizeY != 0;
    ptRegion->tCoords = SDRLGRECT{ptRect->nX, ptRect->nY, bSized ? ptDef->nSizeX : ptRect->nWidth,
                                  bSized ? ptDef->nSizeY : ptRect->nHeight};
    ptRegion->bFirstUse = 1;
    // New regions go to the front, so the chain runs from the newest to the oldest.
    ptRegion->ptNext = static_cast<SPRESETREGION*>(ptDrlgLevel->ptPresetRegions);
    ptDrlgLevel->ptPresetRegions = ptRegion;
    return ptRegion;
}

void PresetSetRegionFile(SPRESETREGION* ptRegion, int32_t nFile)
{
    PALU_ASSERT(ptRegion);
    // Must be called before the map is loaded: a later change would alter the name that is
    // reported but not the map already held in ptFile.
    ptRegion->nFile = std::clamp(nFile, 0, PRESET_FILES - 1);
}

SDRLGROOM* PresetBuildRegionRooms(SDRLGLEVEL* ptDrlgLevel, SPRESETREGION* ptRegion, uint32_t dwFlags,
                                  BOOL bSingle)
{
    // Returns the room made last, or null when none was made.
    PALU_ASSERT(ptDrlgLevel);
    PALU_ASSERT(ptRegion);
    const SDRLGRECT& rtCoords = ptRegion->tCoords;
    if (rtCoords.nWidth < 0 || rtCoords.nHeight < 0)
    {
        sDataError(ptRegion, "a region of negative size");
    }
    // The extra cell covers a remainder. A region two and a half rooms wide needs three columns;
    // one exactly two rooms wide also gets three, the last of which becomes no room.
    const int32_t nCellsX = rtCoords.nWidth / PRESET_ROOM_SIZE + 1;
    const int32_t nCellsY = rtCoords.nHeight / PRESET_ROOM_SIZE + 1;
    // The product is taken in 64 bits, since two large sides could overflow 32 bits and slip under
    // the limit.
    if (static_cast<int64_t>(nCellsX) * nCellsY > PRESET_MAX_ROOM_CELLS)
    {
        sDataError(ptRegion, "the region needs more than 1024 rooms");
    }
    const HPALUPOOL hPool = sPool(ptDrlgLevel);
    // A scratch grid with one flag word per room, filled by the scan, read when the rooms are
    // created and freed before returning.
    SDRLGGRID tFlags{};
    DrlgGridAlloc(hPool, &tFlags, nCellsX, nCellsY);
    if (ptRegion->ptDef->nOutdoors != 0)
    {
        dwFlags |= DRLGROOM_FLAG_OUTDOORS;
    }
    PresetScanRegion(ptDrlgLevel, &tFlags, dwFlags, ptRegion, bSingle);

    SDRLGROOM* ptLast = nullptr;
    const auto dwKt1Mask = static_cast<uint32_t>(ptRegion->ptDef->nKt1Mask);
    // A null ptFile means that the scan had no need of the map, so rooms are made and loading
    // waits for PresetInitRoomUnits. Just a load that was tried and failed leaves the region
    // without rooms.
    if (ptRegion->ptFile != nullptr && !sIsRegionLoaded(ptRegion))
    {
        // The map could not be read: the region gets no rooms.
    }
    else if (bSingle)
    {
        // One room takes the whole region, and with it the flags that the scan gathered in cell
        // (0, 0).
        ptLast = PresetAllocRoom(ptDrlgLevel, ptRegion, &rtCoords, dwKt1Mask,
                                 static_cast<uint32_t>(DrlgGridGetCell(&tFlags, 0, 0)), 1, nullptr);
    }
    else
    {
        for (int32_t nRow = 0; nRow * PRESET_ROOM_SIZE < rtCoords.nHeight; ++nRow)
        {
            for (int32_t nColumn = 0; nColumn * PRESET_ROOM_SIZE < rtCoords.nWidth; ++nColumn)
            {
                const int32_t nDX = nColumn * PRESET_ROOM_SIZE;
                const int32_t nDY = nRow * PRESET_ROOM_SIZE;
                // Rooms in the last column and row are cut to what remains of the region, so that
                // none reaches past its edge.
                const SDRLGRECT tRect{rtCoords.nX + nDX, rtCoords.nY + nDY,
                                      std::min(PRESET_ROOM_SIZE, rtCoords.nWidth - nDX),
                                      std::min(PRESET_ROOM_SIZE, rtCoords.nHeight - nDY)};
                // Rooms are tied to an outdoor cell only in regions with an outline, and only
                // where the cell grid covers them.
                void* pCell = ptRegion->ptOutline != nullptr &&
                                      DrlgGridContains(&ptRegion->tOutdoorCells, nColumn, nRow)
                                  ? DrlgGridGetCellPtr(&ptRegion->tOutdoorCells, nColumn, nRow)
                                  : nullptr;
                ptLast =
                    PresetAllocRoom(ptDrlgLevel, ptRegion, &tRect, dwKt1Mask,
                                    static_cast<uint32_t>(DrlgGridGetCell(&tFlags, nColumn, nRow)), 0, pCell);
            }
        }
    }
    DrlgGridFree(hPool, &tFlags);
    return ptLast;
}

void PresetScanRegion(SDRLGLEVEL* ptDrlgLevel, SDRLGGRID* ptRoomFlags, uint32_t dwFlags,
                      SPRESETREGION* ptRegion, BOOL bSingle)
{
    const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlgLevel->ptDrlg, ptDrlgLevel->eLevelId);
    for (int i = 0; i < DRLG_LEVEL_NEIGHBOURS; ++i)
    {
        // A visible neighbour that has no warp sets its exit bit in all rooms of the region, since
        // there is no single cell in the map that marks the way there.
        if (peVis[i] != LEVEL_ID_NONE && DrlgGetLevelWarpId(ptDrlgLevel, i) == -1)
        {
            dwFlags |= DRLGROOM_FLAG_EXIT0 << i;
        }
    }
    for (int32_t nY = 0; nY < ptRoomFlags->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptRoomFlags->nWidth; ++nX)
        {
            *DrlgGridGetCellPtr(ptRoomFlags, nX, nY) |= dwFlags;
        }
    }
    const SPRESETDEF* ptDef = ptRegion->ptDef;
    // Nothing is wanted from the map, so it is not loaded yet and the level's seed is not used for
    // its units.
    if (ptDef->nScan == 0 && ptDef->nPops == 0)
    {
        return;
    }
    const HPALUPOOL hPool = sPool(ptDrlgLevel);
    if (!sLoadRegionFile(hPool, ptRegion, ptDrlgLevel->eLevelId, &ptDrlgLevel->tSeed))
    {
        return;
    }
    if (ptDef->nPops > 0)
    {
        // Sized for the limit that sAddPopMarker enforces, and allocated before the first layer is
        // scanned. PresetFreeLevelRegions frees them.
        ptRegion->pnPopIds = sAlloc<int32_t>(hPool, ptDef->nPops);
        ptRegion->pnPopStyles = sAlloc<int32_t>(hPool, ptDef->nPops);
        ptRegion->pnPopTimes = sAlloc<int32_t>(hPool, ptDef->nPops);
        ptRegion->ptPopRects = sAlloc<SPRESETPOPRECT>(hPool, ptDef->nPops);
    }
    for (int32_t nLayer = 0; nLayer < ptRegion->ptFile->nWalls; ++nLayer)
    {
        sScanWallLayer(ptDrlgLevel, ptRoomFlags, ptRegion, nLayer, bSingle);
    }
    // Waits for all wall layers, because the two corners of a pop may lie in different ones.
    if (ptDef->nPops != 0)
    {
        sFinishPops(ptRegion);
    }
    if (ptDef->nScan == 0)
    {
        return;
    }
    // Walks the units of the map file rather than the region's copies. The flags thus do not
    // depend on which optional units were drawn, and positions are still relative to the map.
    for (const SPRESETUNIT* ptUnit = ptRegion->ptFile->ptUnitFirst; ptUnit != nullptr;
         ptUnit = ptUnit->ptNext)
    {
        // Object classes from PRESETOBJECT_INVALID on are kept away from the table lookup.
        if (ptUnit->eType != UNIT_OBJECT || ptUnit->nClass >= PRESETOBJECT_INVALID)
        {
            continue;
        }
        const SOBJECTDATA* ptObject = DataTablesGetObjectData(ptUnit->nClass);
        if (ptObject != nullptr && (ptObject->nSubClass & sgcObjectSubClassSpecial) != 0 && ptUnit->nX >= 0 &&
            ptUnit->nY >= 0)
        {
            // Five subtiles make a tile: an object at subtile 47 stands in tile 9, and
            // sOrRoomFlags finds the room from that.
            sOrRoomFlags(ptRoomFlags, ptUnit->nX / 5, ptUnit->nY / 5, sgcSpecialObjectFlags, bSingle);
        }
    }
}

SDRLGROOM* PresetAllocRoom(SDRLGLEVEL* ptDrlgLevel, SPRESETREGION* ptRegion, const SDRLGRECT* ptRect,
                           uint32_t dwKt1Mask, uint32_t dwFlags, BOOL bSingle, void* pOutdoorCell)
{
    SDRLGROOM* ptDrlgRoom = DrlgAllocRoom(ptDrlgLevel, DRLGROOM_TYPE_PRESET);
    ptDrlgRoom->dwTileFileMask = dwKt1Mask;
    // ORed, so that flags already set by DrlgAllocRoom survive.
    ptDrlgRoom->dwFlags |= dwFlags;
    ptDrlgRoom->tTileRect = *ptRect;
    // Expects the type data to be attached by the time DrlgAllocRoom returns; a room without it
    // stops at the assertion.
    SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    PALU_ASSERT(ptPreset != nullptr);
    ptPreset->ptRegion = ptRegion;
    ptPreset->nDef = ptRegion->nDef;
    // A copy taken now; changing the region's file later does not reach rooms that already exist.
    ptPreset->nFile = ptRegion->nFile;
    ptPreset->bSingle = bSingle;
    ptPreset->pOutdoorCell = pOutdoorCell;
    if (pOutdoorCell != nullptr)
    {
        *static_cast<uint32_t*>(pOutdoorCell) |= OUTDOOR_CELL_TAKEN;
    }
    if (ptRegion->ptDef->nPopulate == 0)
    {
        ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_NOSPAWN;
    }
    // The room joins the level once its rectangle, flags and preset data are complete.
    DrlgAddRoomToLevel(ptDrlgLevel, ptDrlgRoom);
    return ptDrlgRoom;
}

void PresetAddRegionUnits(HPALUPOOL hPool, SPRESETREGION* ptRegion, SSEED* ptSeed)
{
    // Without a readable map there are no units to copy, and the seed stays as it is.
    if (!sIsRegionLoaded(ptRegion))
    {
        return;
    }
    for (const SPRESETUNIT* ptUnit = ptRegion->ptFile->ptUnitFirst; ptUnit != nullptr;
         ptUnit = ptUnit->ptNext)
    {
        if (sTakeUnit(ptUnit, ptSeed))
        {
            // The region's corner is turned into subtiles in 64 bits, so the multiplication by 5
            // cannot overflow before the range is checked.
            SPRESETUNIT* ptCopy =
                PresetCopyUnit(hPool, ptUnit, static_cast<int64_t>(ptRegion->tCoords.nX) * 5,
                               static_cast<int64_t>(ptRegion->tCoords.nY) * 5);
            if (ptCopy == nullptr)
            {
                sDataError(ptRegion, "a unit's position in the level leaves the 32-bit range");
            }
            // Putting each copy in front reverses the order. The file's chain starts with the unit
            // read last, so the copies come out with the one read first in front.
            ptCopy->ptNext = ptRegion->ptUnitFirst;
            ptRegion->ptUnitFirst = ptCopy;
        }
    }
}

SPRESETUNIT* PresetCopyUnit(HPALUPOOL hPool, const SPRESETUNIT* ptUnit, int64_t nDX, int64_t nDY)
{
    // Tells whether a position still fits 32 bits after the move. The sums are made in 64 bits.
    const auto fnFits = [nDX, nDY](int32_t nX, int32_t nY)
    {
        const int64_t nMovedX = nX + nDX;
        const int64_t nMovedY = nY + nDY;
        return nMovedX >= INT32_MIN && nMovedX <= INT32_MAX && nMovedY >= INT32_MIN && nMovedY <= INT32_MAX;
    };
    const SPRESETPATH* ptPath = ptUnit->ptPath;
    const int32_t nSteps = ptPath != nullptr ? std::max(ptPath->nSteps, 0) : 0;
    // The unit and all steps of its path are checked before anything is allocated, so a null
    // answer leaves nothing to free. A unit without a path gives an empty range, which passes.
    if (!fnFits(ptUnit->nX, ptUnit->nY) ||
        !std::all_of(ptPath != nullptr ? ptPath->ptSteps : nullptr,
                     ptPath != nullptr ? ptPath->ptSteps + nSteps : nullptr,
                     [&fnFits](const SPRESETPATHSTEP& rtStep) { return fnFits(rtStep.nX, rtStep.nY); }))
    {
        return nullptr;
    }
    SPRESETUNIT* ptCopy =
        DrlgAddPresetUnit(nullptr, hPool, ptUnit->eType, ptUnit->nClass, ptUnit->eMode,
                          static_cast<int32_t>(ptUnit->nX + nDX), static_cast<int32_t>(ptUnit->nY + nDY));
    // DrlgAddPresetUnit is not given the flags, so they are copied separately.
    ptCopy->dwFlags = ptUnit->dwFlags;
    // The copy gets a path of its own. The original belongs to the cached map that other games
    // share, and moving its steps in place would shift them for everyone.
    ptCopy->ptPath = PresetCopyUnitList(hPool, ptPath);
    if (ptCopy->ptPath != nullptr)
    {
        for (int32_t nStep = 0; nStep < ptCopy->ptPath->nSteps; ++nStep)
        {
            SPRESETPATHSTEP& rtStep = ptCopy->ptPath->ptSteps[nStep];
            rtStep.nX = static_cast<int32_t>(rtStep.nX + nDX);
            rtStep.nY = static_cast<int32_t>(rtStep.nY + nDY);
        }
    }
    return ptCopy;
}

void PresetFreeUnit(HPALUPOOL hPool, SPRESETUNIT* ptUnit)
{
    if (ptUnit != nullptr)
    {
        // Frees this unit and its path and ignores ptNext, so a linked unit must be taken out of
        // its chain first.
        PresetFreeUnitList(hPool, ptUnit->ptPath);
        sFree(hPool, ptUnit);
    }
}

void PresetFreeUnitChain(HPALUPOOL hPool, SPRESETUNIT* ptFirst)
{
    while (ptFirst != nullptr)
    {
        // The link is read first, because it is gone once the unit is freed.
        SPRESETUNIT* ptNext = ptFirst->ptNext;
        PresetFreeUnit(hPool, ptFirst);
        ptFirst = ptNext;
    }
}

SPRESETROOM* PresetGetRoom(const SDRLGROOM* ptDrlgRoom)
{
    // The type decides what pTypeData points to, so the cast is made for preset rooms alone.
    // Others get null, which the callers test for or assert against.
    if (ptDrlgRoom == nullptr || ptDrlgRoom->eType != DRLGROOM_TYPE_PRESET)
    {
        return nullptr;
    }
    return static_cast<SPRESETROOM*>(ptDrlgRoom->pTypeData);
}

void PresetAllocRoomData(SDRLGROOM* ptDrlgRoom)
{
    ptDrlgRoom->pTypeData = sAlloc<SPRESETROOM>(sPool(ptDrlgRoom->ptDrlgLevel));
}

void PresetFreeRoomData(SDRLGROOM* ptDrlgRoom)
{
    SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    if (ptPreset == nullptr)
    {
        return;
    }
    const HPALUPOOL hPool = sPool(ptDrlgRoom->ptDrlgLevel);
    // The row tables are reached through the preset record and must go before it does.
    sReleaseGrids(hPool, ptPreset);
    sFree(hPool, ptPreset->pnPoints);
    sFree(hPool, ptPreset);
    ptDrlgRoom->pTypeData = nullptr;
}

void PresetReleaseRoom(SDRLGROOM* ptDrlgRoom)
{
    SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    if (ptPreset != nullptr)
    {
        // Gives up the views but keeps the preset record, so PresetInitRoomGrids can build them
        // again.
        sReleaseGrids(sPool(ptDrlgRoom->ptDrlgLevel), ptPreset);
    }
}

void PresetInitRoomUnits(SDRLGROOM* ptDrlgRoom)
{
    SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    PALU_ASSERT(ptPreset);
    SPRESETREGION* ptRegion = ptPreset->ptRegion;
    PALU_ASSERT(ptRegion);
    // An empty record from a failed load is not null, so loading is not tried again for each room
    // of the region.
    if (ptRegion->ptFile == nullptr)
    {
        sLoadRegionFile(sPool(ptDrlgRoom->ptDrlgLevel), ptRegion, ptDrlgRoom->ptDrlgLevel->eLevelId,
                        &ptDrlgRoom->tSeed);
    }
    if (ptRegion->bFirstUse == 1)
    {
        // Cleared by the first room prepared, so the extra units are added once however many rooms
        // the region has.
        ptRegion->bFirstUse = 0;
        sAddFirstUseUnits(ptDrlgRoom, ptRegion);
    }
    // Set even when the map could not be read; such a room simply gets no views.
    ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_PRESET_READY;
}

void PresetInitRoomGrids(SDRLGROOM* ptDrlgRoom)
{
    SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    PALU_ASSERT(ptPreset);
    SPRESETREGION* ptRegion = ptPreset->ptRegion;
    const HPALUPOOL hPool = sPool(ptDrlgRoom->ptDrlgLevel);
    const SDRLGRECT& rtRoom = ptDrlgRoom->tTileRect;
    // Lets the function run again for the same room without losing the earlier row tables. Units
    // must already be in the region's chain, which PresetInitRoomUnits sees to.
    sReleaseGrids(hPool, ptPreset);
    if (sIsRegionLoaded(ptRegion))
    {
        SDRLGFILE* ptFile = ptRegion->ptFile;
        // The window is relative to the map and one cell larger than the room each way, so
        // adjoining rooms overlap by a row or column. A room of 8 x 8 at (108, 200) in a region at
        // (100, 200) looks at 9 x 9 cells from (8, 0). The extra row and column of each layer keep
        // this within the map.
        const SDRLGRECT tWindow{rtRoom.nX - ptRegion->tCoords.nX, rtRoom.nY - ptRegion->tCoords.nY,
                                rtRoom.nWidth + 1, rtRoom.nHeight + 1};
        const int32_t nStride = ptFile->nSizeX + 1;
        for (int32_t i = 0; i < ptFile->nWalls; ++i)
        {
            sAllocLayerView(hPool, &ptPreset->tWalls[i], ptFile->apdwWalls[i], tWindow, nStride);
            sAllocLayerView(hPool, &ptPreset->tOrientations[i], ptFile->apdwOrientations[i], tWindow,
                            nStride);
            // Layer 0 gets the border bits along the window's edge, the other wall layers their
            // number in every cell. The marks go into the shared layers, where repeating them for
            // another room or game does no harm.
            if (i == 0)
            {
                sAtomicOrAll(&ptPreset->tWalls[0], sgcRoomBorderBits, true);
            }
            else
            {
                sAtomicOrAll(&ptPreset->tWalls[i], static_cast<uint32_t>(i) << sgcLayerShift, false);
            }
        }
        for (int32_t i = 0; i < ptFile->nFloors; ++i)
        {
            sAllocLayerView(hPool, &ptPreset->tFloors[i], ptFile->apdwFloors[i], tWindow, nStride);
            if (i != 0)
            {
                sAtomicOrAll(&ptPreset->tFloors[i], static_cast<uint32_t>(i) << sgcLayerShift, false);
            }
            // Unlike the walls, all floor layers get the border bits, also those that carry a
            // layer number.
            sAtomicOrAll(&ptPreset->tFloors[i], sgcRoomBorderBits, true);
        }
        // A map may come without a shadow layer, in which case the room's shadow grid stays
        // released.
        if (ptFile->pdwShadow != nullptr)
        {
            sAllocLayerView(hPool, &ptPreset->tShadow, ptFile->pdwShadow, tWindow, nStride);
            sAtomicOrAll(&ptPreset->tShadow, sgcRoomBorderBits, true);
        }
    }

    // The region's units that stand in the room move into it.
    const int32_t nLeft = rtRoom.nX * 5;
    const int32_t nTop = rtRoom.nY * 5;
    // Points at the link that leads to the current unit, so a unit can be taken out without
    // treating the head of the chain as a special case.
    SPRESETUNIT** pptUnit = &ptRegion->ptUnitFirst;
    while (*pptUnit != nullptr)
    {
        SPRESETUNIT* ptUnit = *pptUnit;
        // The right and bottom edges are excluded, so a unit on the border between two rooms goes
        // to one of them. A room at column 108 that is 8 tiles wide takes x from 540 to 579.
        if (ptUnit->nX >= nLeft && ptUnit->nX < nLeft + rtRoom.nWidth * 5 && ptUnit->nY >= nTop &&
            ptUnit->nY < nTop + rtRoom.nHeight * 5)
        {
            *pptUnit = ptUnit->ptNext;
            // The unit's own position becomes relative to the room: x 560 in a room that starts at
            // 540 becomes 20. The steps of its path are not changed here and stay in level
            // subtiles.
            ptUnit->nX -= nLeft;
            ptUnit->nY -= nTop;
            ptUnit->ptNext = ptDrlgRoom->ptPresetUnitFirst;
            ptDrlgRoom->ptPresetUnitFirst = ptUnit;
        }
        else
        {
            // The link moves on only when the unit stays; after a removal it already leads to the
            // next one.
            pptUnit = &ptUnit->ptNext;
        }
    }
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

int32_t PresetGetRoomDef(SDRLGROOM* ptDrlgRoom)
{
    const SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    return ptPreset != nullptr ? ptPreset->nDef : 0;
}

const char* PresetGetRoomFileName(SDRLGROOM* ptDrlgRoom)
{
    const SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    // Covers rooms of other types as well as preset rooms that have no region.
    if (ptPreset == nullptr || ptPreset->ptRegion == nullptr)
    {
        return nullptr;
    }
    return sRegionFileName(ptPreset->ptRegion);
}

const char* DrlgGetRoomPresetName(SDRLGROOM* ptDrlgRoom)
{
    // Gives text in place of a null name, so callers can print the result directly.
    const char* szName = PresetGetRoomFileName(ptDrlgRoom);
    return szName != nullptr ? szName : "None";
}

SPRESETPATH* PresetCopyUnitList(HPALUPOOL hPool, const SPRESETPATH* ptPath)
{
    if (ptPath == nullptr)
    {
        return nullptr;
    }
    auto* ptCopy = sAlloc<SPRESETPATH>(hPool);
    // A negative count is stored as zero, so loops over the copy need no check of their own.
    ptCopy->nSteps = std::max(ptPath->nSteps, 0);
    // For zero steps sAlloc still hands out a block, so ptSteps is set in every copy and freed the
    // same way.
    ptCopy->ptSteps = sAlloc<SPRESETPATHSTEP>(hPool, ptCopy->nSteps);
    std::copy(ptPath->ptSteps, ptPath->ptSteps + ptCopy->nSteps, ptCopy->ptSteps);
    return ptCopy;
}

SPRESETPATH* PresetTakeList(SPRESETPATH** pptFrom, SPRESETPATH** pptTo)
{
    *pptTo = *pptFrom;
    *pptFrom = nullptr;
    // Ownership has moved to the second slot and the first is empty, so the path is not freed
    // twice. A path that the second slot held before is not freed here, so it should be empty on
    // entry.
    return *pptTo;
}

void PresetFreeUnitList(HPALUPOOL hPool, SPRESETPATH* ptPath)
{
    if (ptPath != nullptr)
    {
        // The steps are a block of their own and can only be reached through the record, so they
        // go first.
        sFree(hPool, ptPath->ptSteps);
        sFree(hPool, ptPath);
    }
}

void PresetAtomicOrAll(SDRLGGRID* ptGrid, uint32_t dwValue, BOOL bBorderOnly)
{
    // Gives code outside this namespace the same marking, with any nonzero bBorderOnly limiting it
    // to the outer ring.
    sAtomicOrAll(ptGrid, dwValue, bBorderOnly != 0);
}
