// Outdoor levels: cell grids, preset placement, the level's rooms and the
// outdoor room type.
#include "KaCommon/DRLG/DrlgOutdoor.h"

#include <algorithm>
#include <cstdlib>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgDesert.h"
#include "KaCommon/DRLG/DrlgFileCycle.h"
#include "KaCommon/DRLG/DrlgJungle.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgOutdoorActs.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgRoomTile.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/DRLG/DrlgTileSub.h"

namespace
{

// Turns an outdoor level into rooms in two stages. DrlgInitOutdoorLevel divides the level's tile
// rectangle into cells held in four parallel grids, lets the act's generator fill them through the
// placement and marking functions, then walks the grids and makes the rooms. Later,
// OutdoorInitRoom draws a room's own tile grids and OutdoorBuildRoomTiles turns those into tiles,
// so they must run in that order and before OutdoorReleaseRoomGrids. Level functions work in cell
// coordinates, while rooms and rectangles use tile coordinates. Random choices draw on the level's
// seed, so the order of calls is part of the result.
constexpr uint32_t sgcOutdoorRoomFloor = 0x40002; // a plain floor of layer 1
// A floor cell with one of these bits keeps its look in the last pass of OutdoorInitRoom. The
// plain floor 0x40002 shares no bit with the mask, so it counts as unstyled.
constexpr uint32_t sgcStyledCellBits = 0x3F0FF80;
// Bits 16 and 17 of the room flags form a number from 0 to 3. sgcRoomFlagSpecial1 reads back as 1
// and sgcRoomFlagSpecial2 as 2.
constexpr uint32_t sgcRoomFlagWaypointShift = 16;
// Bits 12 to 15 form a second number. sgcRoomFlagMarked shifted left by a kind of 0 to 3 sets one
// of them, so the number reads back as 1, 2, 4 or 8.
constexpr uint32_t sgcRoomFlagShrineShift = 12;
constexpr uint32_t sgcRoomFlagSpecial1 = 0x10000;
constexpr uint32_t sgcRoomFlagSpecial2 = 0x20000;
constexpr uint32_t sgcRoomFlagMarked = 0x1000;
// Entry i here and entry i of sgcMarkerPresetsHigh bound one inclusive range, so the two arrays
// must stay the same length and in the same order.
constexpr int32_t sgcMarkerPresetsLow[2] = {PRESET_FENCE_BORDER_0, PRESET_DESERT_WALL_BORDER_0};
constexpr int32_t sgcMarkerPresetsHigh[2] = {PRESET_FENCE_BORDER_11, PRESET_DESERT_WALL_BORDER_11};

HPALUPOOL sPool(const SDRLGLEVEL* ptDrlgLevel)
{
    return ptDrlgLevel->ptDrlg->hPool;
}

SOUTDOORLEVEL* sLevel(const SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    PALU_ASSERT(ptOutdoor);
    return ptOutdoor;
}

// Null means a room of another type, or one whose data has been freed. Functions that cannot go on
// without the data assert on the result again.
SOUTDOORROOM* sRoom(const SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    return ptDrlgRoom->eType == DRLGROOM_TYPE_OUTDOOR ? static_cast<SOUTDOORROOM*>(ptDrlgRoom->pTypeData)
                                                      : nullptr;
}

// Positions outside the grid read as 0, so neighbours can be probed without a bounds test. Where 0
// would be mistaken for an empty cell, as in OutdoorCellIsFree, the caller must test the bounds
// itself.
uint32_t sCell(const SDRLGGRID& tGrid, int32_t nX, int32_t nY)
{
    return DrlgGridContains(&tGrid, nX, nY) ? static_cast<uint32_t>(DrlgGridGetCell(&tGrid, nX, nY)) : 0;
}

void sCellOp(SDRLGGRID& tGrid, int32_t nX, int32_t nY, uint32_t dwValue, int32_t eOp)
{
    if (DrlgGridContains(&tGrid, nX, nY))
    {
        DrlgGridCellOp(&tGrid, nX, nY, static_cast<int32_t>(dwValue), eOp);
    }
}

bool sIsMarkerPreset(int32_t nPreset)
{
    for (size_t i = 0; i < std::size(sgcMarkerPresetsLow); ++i)
    {
        if (nPreset >= sgcMarkerPresetsLow[i] && nPreset <= sgcMarkerPresetsHigh[i])
        {
            return true;
        }
    }
    return false;
}

// The interior cells (1 .. width - 2, 1 .. height - 2) in shuffled order;
// false for a level without interior cells.
bool sInterior(SDRLGLEVEL* ptDrlgLevel, int32_t* pnW, int32_t* pnH, const int32_t** ppnOrder)
{
    const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    *pnW = ptOutdoor->nWidth - 2;
    *pnH = ptOutdoor->nHeight - 2;
    // Leaves before the shuffle, so a level under three cells wide or high takes nothing from the
    // seed here and *ppnOrder is not set.
    if (*pnW <= 0 || *pnH <= 0)
    {
        return false;
    }
    *ppnOrder = DrlgShufflePositions(&ptDrlgLevel->tSeed, *pnW * *pnH);
    // Callers turn a position n back into a cell with n % width + 1 and n / width + 1. In a 10 by
    // 8 level the interior is 8 by 6, and position 13 is cell (6, 2).
    return true;
}

// Vertices on one cell are merged into one.
void sMergeOutlineCells(HPALUPOOL hPool, SDRLGVERTEX** pptFirst)
{
    // The outline is a ring, so a walk ends when it returns to its start. Only neighbours in the
    // ring are merged; two distant vertices on one cell both stay.
    SDRLGVERTEX* ptVertex = *pptFirst;
    if (ptVertex == nullptr)
    {
        return;
    }
    bool bChanged = true;
    while (bChanged)
    {
        bChanged = false;
        SDRLGVERTEX* ptStart = *pptFirst;
        ptVertex = ptStart;
        do
        {
            SDRLGVERTEX* ptNext = ptVertex->ptNext;
            // The first test stops a ring of one vertex from merging with itself.
            if (ptNext != ptVertex && ptNext->nX == ptVertex->nX && ptNext->nY == ptVertex->nY)
            {
                // The surviving vertex takes over the marks of the one removed, so the border
                // keeps what either of them carried.
                ptVertex->bFlag |= ptNext->bFlag;
                ptVertex->bEdgeKind |= ptNext->bEdgeKind;
                ptVertex->ptNext = ptNext->ptNext;
                // The vertex about to be freed can be the head of the ring, and the caller's
                // pointer must not be left on it.
                if (ptNext == *pptFirst)
                {
                    *pptFirst = ptVertex;
                }
                PaluFreePoolMemory(hPool, ptNext, __FILE__, __LINE__);
                bChanged = true;
                // The freed vertex may have been ptStart, which would leave the walk without an
                // end. Each merge therefore starts a new walk, and the work is done after one walk
                // without a merge.
                break;
            }
            ptVertex = ptNext;
        } while (ptVertex != ptStart);
    }
}

// Scales the tile outline down to cells. The integer division can put neighbouring corners on the
// same cell, which is why the merge has to come after it. The loop reads the first vertex before
// testing anything, so it relies on a closed ring that is not empty.
void sBuildOutline(SDRLGLEVEL* ptDrlgLevel, SOUTDOORLEVEL* ptOutdoor)
{
    const HPALUPOOL hPool = sPool(ptDrlgLevel);
    DrlgBuildOutline(hPool, &ptOutdoor->ptOutline, &ptDrlgLevel->tTileRect, 0, ptOutdoor->ptLinkFirst);
    SDRLGVERTEX* ptVertex = ptOutdoor->ptOutline;
    do
    {
        ptVertex->nX /= OUTDOOR_CELL_SIZE;
        ptVertex->nY /= OUTDOOR_CELL_SIZE;
        ptVertex = ptVertex->ptNext;
    } while (ptVertex != ptOutdoor->ptOutline);
    sMergeOutlineCells(hPool, &ptOutdoor->ptOutline);
}

// The act's generator; 0 when the level cannot be made from our data (the
// generator has reported it). Acts without a generator of their own get
// their exits and borders.
BOOL sRunActGenerator(SDRLGLEVEL* ptDrlgLevel)
{
    // bAct counts from 0. Case 3 and the default report success whatever happens, so only the
    // other generators can leave the level without rooms.
    switch (ptDrlgLevel->ptDrlg->bAct)
    {
    case 0:
        return OutdoorWildGenerate(ptDrlgLevel);
    case 1:
        return DesertGenerateLevel(ptDrlgLevel);
    case 2:
        return JungleGenerateLevel(ptDrlgLevel);
    case 3:
        OutdoorAct3Generate(ptDrlgLevel);
        return 1;
    case 4:
        return OutdoorSiegeGenerate(ptDrlgLevel);
    default:
        OutdoorMarkExits(ptDrlgLevel);
        OutdoorDrawBorders(ptDrlgLevel);
        return 1;
    }
}

// A cell ends up in one of three ways: a preset cell builds a map region, a covered cell builds
// nothing, and any other cell becomes one outdoor room of cell size.
void sBuildCellRooms(SDRLGLEVEL* ptDrlgLevel, SOUTDOORLEVEL* ptOutdoor)
{
    const uint32_t dwTileFileMask = OutdoorGetTileFileMask(ptDrlgLevel->eLevelType);
    for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
        {
            const int32_t nTileX = ptDrlgLevel->tTileRect.nX + OUTDOOR_CELL_SIZE * nX;
            const int32_t nTileY = ptDrlgLevel->tTileRect.nY + OUTDOOR_CELL_SIZE * nY;
            const uint32_t dwCell = sCell(ptOutdoor->tCellFlags, nX, nY);
            const uint32_t dwRoomFlags = sCell(ptOutdoor->tRoomFlags, nX, nY);
            const auto nPreset = static_cast<int32_t>(sCell(ptOutdoor->tPresets, nX, nY));
            if ((dwCell & OUTDOOR_CELL_PRESET) != 0)
            {
                // A preset larger than one cell flags its whole footprint but stores its number in
                // the first cell alone. A preset of 2 by 1 cells at (3, 2) is built at (3, 2),
                // while (4, 2) holds number 0 and is passed over.
                if (nPreset != 0 && PresetFindDef(nPreset) != nullptr)
                {
                    const SDRLGRECT tRect{nTileX, nTileY, PresetGetSizeX(nPreset), PresetGetSizeY(nPreset)};
                    SPRESETREGION* ptRegion =
                        PresetAddMapRegion(ptDrlgLevel, nPreset, &tRect, &ptDrlgLevel->tSeed);
                    // Unpacks the file number that OutdoorPlacePreset stored in the cell flags.
                    PresetSetRegionFile(ptRegion, static_cast<int32_t>((dwCell & OUTDOOR_CELL_FILE) >>
                                                                       OUTDOOR_CELL_FILE_SHIFT));
                    PresetBuildRegionRooms(ptDrlgLevel, ptRegion, dwRoomFlags, 0);
                }
                continue;
            }
            if ((dwCell & OUTDOOR_CELL_COVERED) == 0)
            {
                OutdoorAllocRoom(ptDrlgLevel, nTileX, nTileY, OUTDOOR_CELL_SIZE, OUTDOOR_CELL_SIZE,
                                 dwRoomFlags, dwCell, DrlgGridGetCell(&ptOutdoor->tRoomValues, nX, nY),
                                 dwTileFileMask);
            }
        }
    }
}

// Tells the grid substitution whether it may change a cell. Outside the grid the answer is yes,
// but sClearCell and sCoverCell write nothing there.
BOOL sCellSubstitutable(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY)
{
    return (sCell(sLevel(ptDrlgLevel)->tCellFlags, nX, nY) & OUTDOOR_CELL_KEEP) == 0;
}

// With no flags left, the cell gets an ordinary outdoor room again in sBuildCellRooms. Its entry
// in tRoomFlags stays as it was.
void sClearCell(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    sCellOp(ptOutdoor->tPresets, nX, nY, 0, DRLGGRIDOP_SET);
    sCellOp(ptOutdoor->tCellFlags, nX, nY, 0, DRLGGRIDOP_SET);
}

// Differs from sClearCell in the flag it leaves: a covered cell gets no room. The flag replaces
// all earlier ones, including OUTDOOR_CELL_PRESET, which sBuildCellRooms tests first.
void sCoverCell(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    sCellOp(ptOutdoor->tPresets, nX, nY, 0, DRLGGRIDOP_SET);
    sCellOp(ptOutdoor->tCellFlags, nX, nY, OUTDOOR_CELL_COVERED, DRLGGRIDOP_SET);
}

// Frees what hangs off the room data but not the data itself. Both OutdoorReleaseRoomGrids and
// OutdoorFreeRoomData come here, so it can run twice for one room.
void sFreeRoomGrids(HPALUPOOL hPool, SOUTDOORROOM* ptRoom)
{
    DrlgGridFree(hPool, &ptRoom->tOrientations);
    DrlgGridFree(hPool, &ptRoom->tWalls);
    DrlgGridFree(hPool, &ptRoom->tFloors);
    DrlgGridFree(hPool, &ptRoom->tFlags);
    if (ptRoom->ptOutline != nullptr)
    {
        DrlgFreeOutline(hPool, &ptRoom->ptOutline);
    }
}

// Extra bits that OutdoorInitRoom adds to unstyled floor cells. In the desert a plain floor goes
// from 0x40002 to 0x40102; types not listed keep the plain value.
uint32_t sFloorBits(const SDRLGLEVEL* ptDrlgLevel)
{
    switch (ptDrlgLevel->eLevelType)
    {
    case LVLTYPE_ACT_2_DESERT:
        return 0x100;
    case LVLTYPE_ACT_3_JUNGLE:
        return 0x120000;
    case LVLTYPE_ACT_3_DUNGEON:
        return 0x100000;
    case LVLTYPE_ACT_4_MESA:
        return 0xA00000;
    case LVLTYPE_ACT_4_LAVA:
        return 0x1600000;
    case LVLTYPE_ACT_5_RUINS:
        return ptDrlgLevel->eLevelId == LEVEL_SHARDGLASS_CAVERNS_LEVEL_2 ? 0x600000 : 0;
    default:
        return 0;
    }
}

// OutdoorInitRoom passes one context through several calls. The grids in it are set once, and only
// these three fields are changed here between passes.
void sApplyRoomKind(SROOMSUBST* ptContext, int32_t nKind, int32_t nIndex, uint32_t dwMask)
{
    ptContext->nKind = nKind;
    ptContext->nIndex = nIndex;
    ptContext->dwMask = dwMask;
    TileSubApplyRoom(ptContext);
}

} // namespace

// ---------------------------------------------------------------------------
// Level hooks
// ---------------------------------------------------------------------------

SOUTDOORLEVEL* OutdoorGetLevel(const SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    return ptDrlgLevel->eDrlgType == DRLGTYPE_OUTDOOR
               ? static_cast<SOUTDOORLEVEL*>(ptDrlgLevel->pGeneratorData)
               : nullptr;
}

void DrlgAllocOutdoorLevel(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    auto* ptOutdoor = static_cast<SOUTDOORLEVEL*>(
        PaluAllocPoolMemory(sPool(ptDrlgLevel), sizeof(SOUTDOORLEVEL), __FILE__, __LINE__));
    PALU_ASSERT(ptOutdoor);
    // The level owns this block until DrlgFreeOutdoorLevel runs with bKeepFlags 0.
    // DrlgInitOutdoorLevel frees the grids and outlines held here before it makes new ones, so it
    // counts on a fresh block reading as empty.
    ptDrlgLevel->pGeneratorData = ptOutdoor;
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}

void DrlgInitOutdoorLevel(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const HPALUPOOL hPool = sPool(ptDrlgLevel);
    // A level generated again without a reset (it made no rooms) starts over.
    DrlgFreeOutdoorLevel(ptDrlgLevel, 1);
    // DrlgFreeOutdoorLevel does not reset these two, so a repeated generation has to do it here.
    ptOutdoor->nSubst[0] = 0;
    ptOutdoor->nSubst[1] = 0;
    // Rounds down: tiles beyond the last whole cell belong to no cell and get no room from the
    // grids.
    ptOutdoor->nWidth = ptDrlgLevel->tTileRect.nWidth / OUTDOOR_CELL_SIZE;
    ptOutdoor->nHeight = ptDrlgLevel->tTileRect.nHeight / OUTDOOR_CELL_SIZE;
    for (SDRLGGRID* ptGrid :
         {&ptOutdoor->tPresets, &ptOutdoor->tRoomFlags, &ptOutdoor->tCellFlags, &ptOutdoor->tRoomValues})
    {
        DrlgGridAlloc(hPool, ptGrid, ptOutdoor->nWidth, ptOutdoor->nHeight);
    }
    // The outline is built from the link chain, which the freeing call above leaves in place when
    // bKeepFlags is 1. It must be ready before the act generator runs.
    sBuildOutline(ptDrlgLevel, ptOutdoor);
    if (!sRunActGenerator(ptDrlgLevel))
    {
        // Reported with the level and its seed: the level stays without rooms.
        DrlgFreeOutdoorLevel(ptDrlgLevel, 1);
        return;
    }
    sBuildCellRooms(ptDrlgLevel, ptOutdoor);
}

// With bKeepFlags set, drops only what generation made: the level data, its link chain and the
// flags outside OUTDOOR_LEVEL_RESET_FLAGS survive for another run. With 0 the chain and the data
// go too.
void DrlgFreeOutdoorLevel(SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    if (ptOutdoor == nullptr)
    {
        return;
    }
    const HPALUPOOL hPool = sPool(ptDrlgLevel);
    ptOutdoor->dwFlags &= ~OUTDOOR_LEVEL_RESET_FLAGS;
    for (SDRLGGRID* ptGrid :
         {&ptOutdoor->tPresets, &ptOutdoor->tRoomFlags, &ptOutdoor->tCellFlags, &ptOutdoor->tRoomValues})
    {
        DrlgGridFree(hPool, ptGrid);
    }
    if (ptOutdoor->ptOutline != nullptr)
    {
        DrlgFreeOutline(hPool, &ptOutdoor->ptOutline);
    }
    for (SDRLGVERTEX*& ptPath : ptOutdoor->aptPathVertices)
    {
        if (ptPath != nullptr)
        {
            DrlgFreeOutline(hPool, &ptPath);
        }
    }
    // Clears the two-dimensional array as one flat run of OUTDOOR_PATH_ARRAYS * OUTDOOR_PATHS
    // numbers, so those constants must match its declared size.
    std::fill(&ptOutdoor->anPathPoints[0][0],
              &ptOutdoor->anPathPoints[0][0] + OUTDOOR_PATH_ARRAYS * OUTDOOR_PATHS, 0);
    ptOutdoor->nPaths = 0;
    if (bKeepFlags)
    {
        return;
    }
    // The chain's head is stored in the level data, so the chain has to be freed first.
    DrlgFreeChain(hPool, ptOutdoor->ptLinkFirst);
    PaluFreePoolMemory(hPool, ptOutdoor, __FILE__, __LINE__);
    // OutdoorGetLevel now returns null, and a second call to this function ends at its first test.
    ptDrlgLevel->pGeneratorData = nullptr;
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

void OutdoorPlacePreset(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY, int32_t nPreset, int32_t nFile,
                        BOOL bMarker)
{
    // Writes over whatever the footprint holds. Callers that must not overwrite other content
    // check with OutdoorPresetFits first.
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const int32_t nColumns = PresetGetSizeX(nPreset) / OUTDOOR_CELL_SIZE;
    const int32_t nRows = PresetGetSizeY(nPreset) / OUTDOOR_CELL_SIZE;
    // A file of -1 asks for the next one in the preset's cycle, taken from the number of files in
    // its definition, or from 0 if it has none.
    if (nFile == -1)
    {
        const SPRESETDEF* ptDef = PresetFindDef(nPreset);
        nFile = DrlgNextCycleFile(ptDrlgLevel, nPreset, ptDef != nullptr ? ptDef->nFiles : 0);
    }
    uint32_t dwSet = (static_cast<uint32_t>(nFile) << OUTDOOR_CELL_FILE_SHIFT) + OUTDOOR_CELL_PRESET;
    if (bMarker && sIsMarkerPreset(nPreset))
    {
        dwSet |= OUTDOOR_CELL_LINE;
    }
    // Cut at the grid: cells outside it are never written.
    for (int32_t j = std::max(nY, 0); j < std::min(nY + nRows, ptOutdoor->nHeight); ++j)
    {
        for (int32_t i = std::max(nX, 0); i < std::min(nX + nColumns, ptOutdoor->nWidth); ++i)
        {
            // The old file number must go before the new one is added with OR: file 1 over an old
            // file 2 would otherwise read as 3. The cell's other flags are kept.
            DrlgGridCellOp(&ptOutdoor->tCellFlags, i, j, static_cast<int32_t>(~OUTDOOR_CELL_FILE),
                           DRLGGRIDOP_AND);
            DrlgGridCellOp(&ptOutdoor->tCellFlags, i, j, static_cast<int32_t>(dwSet), DRLGGRIDOP_OR);
            DrlgGridCellOp(&ptOutdoor->tPresets, i, j, 0, DRLGGRIDOP_SET);
        }
    }
    // The number goes in after the loop, which has just set the whole footprint to 0. If the first
    // cell lies outside the grid the number is dropped, and sBuildCellRooms builds nothing for the
    // cells that were flagged.
    sCellOp(ptOutdoor->tPresets, nX, nY, static_cast<uint32_t>(nPreset), DRLGGRIDOP_SET);
}

BOOL OutdoorCellIsFree(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY)
{
    const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    // The bounds test is needed because sCell gives 0 outside the grid, which would pass as free.
    return DrlgGridContains(&ptOutdoor->tCellFlags, nX, nY) &&
           (sCell(ptOutdoor->tCellFlags, nX, nY) & OUTDOOR_CELL_BUSY) == 0;
}

// Tests the footprint widened by nMargin on the sides named in nSides: 1 is towards lower y, 2
// higher x, 4 higher y and 8 lower x. A preset of 2 by 1 cells at (5, 5) with margin 1 and sides
// 15 needs columns 4 to 7 and rows 4 to 6. Cells outside the grid are not free, so the margin also
// keeps a distance from the level's edge.
BOOL OutdoorPresetFits(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY, int32_t nPreset, int32_t nMargin,
                       int32_t nSides)
{
    // Preset 0 stands for a single cell, so its size is not looked up.
    int32_t nColumns = nPreset == 0 ? 1 : PresetGetSizeX(nPreset) / OUTDOOR_CELL_SIZE;
    int32_t nRows = nPreset == 0 ? 1 : PresetGetSizeY(nPreset) / OUTDOOR_CELL_SIZE;
    if ((nSides & 1) != 0)
    {
        nY -= nMargin;
        nRows += nMargin;
    }
    if ((nSides & 2) != 0)
    {
        nColumns += nMargin;
    }
    if ((nSides & 4) != 0)
    {
        nRows += nMargin;
    }
    if ((nSides & 8) != 0)
    {
        nX -= nMargin;
        nColumns += nMargin;
    }
    for (int32_t j = nY; j < nY + nRows; ++j)
    {
        for (int32_t i = nX; i < nX + nColumns; ++i)
        {
            if (!OutdoorCellIsFree(ptDrlgLevel, i, j))
            {
                return 0;
            }
        }
    }
    return 1;
}

// Gives the number for a preset's first cell only; the rest of its footprint returns 0, just like
// a cell without a preset.
int32_t OutdoorGetCellPreset(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY)
{
    const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    return (sCell(ptOutdoor->tCellFlags, nX, nY) & OUTDOOR_CELL_PRESET) != 0
               ? static_cast<int32_t>(sCell(ptOutdoor->tPresets, nX, nY))
               : 0;
}

// Tries the whole interior and takes the fitting cell farthest from the middle of ptRect, which is
// in tile coordinates. Returns 0 without placing anything if no cell fits.
BOOL OutdoorPlacePresetFar(SDRLGLEVEL* ptDrlgLevel, const SDRLGRECT* ptRect, int32_t nPreset, int32_t nFile,
                           int32_t nMargin, int32_t nSides)
{
    PALU_ASSERT(ptRect);
    const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const int32_t nW = ptOutdoor->nWidth - 2;
    const int32_t nH = ptOutdoor->nHeight - 2;
    if (nW <= 0 || nH <= 0)
    {
        return 0; // no interior cells to divide among
    }
    const auto nOX = static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, nW));
    const auto nOY = static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, nH));
    const int32_t nCX = ptRect->nX + ptRect->nWidth / 2;
    const int32_t nCY = ptRect->nY + ptRect->nHeight / 2;
    // Starts below 0 so that a fitting cell with a score of 0 is still accepted, and so that a
    // negative value afterwards means nothing fitted.
    int32_t nBest = -1;
    int32_t nBestX = 0;
    int32_t nBestY = 0;
    for (int32_t i = 0; i < nH; ++i)
    {
        for (int32_t j = 0; j < nW; ++j)
        {
            // Starts the scan at a random cell and wraps round. With nW = 8 and nOX = 5, j = 4
            // gives column 2. As only a higher score replaces the best, the random start decides
            // between equal cells.
            const int32_t nX = (j + nOX) % nW + 1;
            const int32_t nY = (i + nOY) % nH + 1;
            if (!OutdoorPresetFits(ptDrlgLevel, nX, nY, nPreset, nMargin, nSides))
            {
                continue;
            }
            const int32_t nDX = std::abs(nX * OUTDOOR_CELL_SIZE + ptDrlgLevel->tTileRect.nX + 4 - nCX);
            const int32_t nDY = std::abs(nY * OUTDOOR_CELL_SIZE + ptDrlgLevel->tTileRect.nY + 4 - nCY);
            // Estimates the distance without a square root, as the longer side plus half the
            // shorter. For 40 and 24 it gives (80 + 24) / 2 = 52, where the true distance is about
            // 46.6.
            const int32_t nScore = (2 * std::max(nDX, nDY) + std::min(nDX, nDY)) / 2;
            if (nScore > nBest)
            {
                nBest = nScore;
                nBestX = nX;
                nBestY = nY;
            }
        }
    }
    if (nBest < 0)
    {
        return 0;
    }
    OutdoorPlacePreset(ptDrlgLevel, nBestX, nBestY, nPreset, nFile, 0);
    return 1;
}

BOOL OutdoorPlacePresetRandom(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nFile, int32_t nMargin,
                              int32_t nSides)
{
    int32_t nW = 0;
    int32_t nH = 0;
    const int32_t* pnOrder = nullptr;
    if (!sInterior(ptDrlgLevel, &nW, &nH, &pnOrder))
    {
        return 0;
    }
    // The order is already shuffled, so the first cell that fits is a random choice among those
    // that do.
    for (int32_t n = 0; n < nW * nH; ++n)
    {
        const int32_t nX = pnOrder[n] % nW + 1;
        const int32_t nY = pnOrder[n] / nW + 1;
        if (OutdoorPresetFits(ptDrlgLevel, nX, nY, nPreset, nMargin, nSides))
        {
            OutdoorPlacePreset(ptDrlgLevel, nX, nY, nPreset, nFile, 0);
            return 1;
        }
    }
    return 0;
}

BOOL OutdoorPlacePresetNearMark(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nFile)
{
    // Straight neighbours come before diagonal ones. The step gives the preset's first cell, and a
    // larger preset extends from there towards higher x and y.
    static constexpr int32_t anSteps[8][2] = {{-1, 0},  {0, -1}, {0, 1},  {1, 0},
                                              {-1, -1}, {1, 1},  {1, -1}, {-1, 1}};
    int32_t nW = 0;
    int32_t nH = 0;
    const int32_t* pnOrder = nullptr;
    if (sInterior(ptDrlgLevel, &nW, &nH, &pnOrder))
    {
        const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
        for (int32_t n = 0; n < nW * nH; ++n)
        {
            const int32_t nX = pnOrder[n] % nW + 1;
            const int32_t nY = pnOrder[n] / nW + 1;
            if ((sCell(ptOutdoor->tCellFlags, nX, nY) & OUTDOOR_CELL_LANDMARK) == 0)
            {
                continue;
            }
            for (const auto& anStep : anSteps)
            {
                if (OutdoorPresetFits(ptDrlgLevel, nX + anStep[0], nY + anStep[1], nPreset, 0, 15))
                {
                    OutdoorPlacePreset(ptDrlgLevel, nX + anStep[0], nY + anStep[1], nPreset, nFile, 0);
                    return 1;
                }
            }
        }
    }
    // Reached when no landmark has a fitting neighbour or there is no interior. The random
    // placement makes a shuffle of its own.
    return OutdoorPlacePresetRandom(ptDrlgLevel, nPreset, nFile, 0, 15);
}

void OutdoorPlaceSpecialPoint(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    // The size test protects the clamps below: std::clamp needs its upper bound, width - 2 or
    // height - 2, to be at least 1.
    if (ptDrlgLevel->eLevelId == LEVEL_ASHMOOR && ptOutdoor->nWidth > 2 && ptOutdoor->nHeight > 2)
    {
        const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlgLevel->ptDrlg, ptDrlgLevel->eLevelId);
        // If no slot leads to LEVEL_THORNFIELD, this value stays and dwExit becomes the bit just
        // past those of the slots.
        int32_t nSlot = DRLG_LEVEL_NEIGHBOURS;
        for (int32_t i = 0; i < DRLG_LEVEL_NEIGHBOURS; ++i)
        {
            if (peVis[i] == LEVEL_THORNFIELD)
            {
                nSlot = i;
                break;
            }
        }
        const uint32_t dwExit = DRLGROOM_FLAG_EXIT0 << nSlot;
        for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
        {
            for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
            {
                if ((sCell(ptOutdoor->tRoomFlags, nX, nY) & dwExit) == 0 ||
                    (sCell(ptOutdoor->tCellFlags, nX, nY) & OUTDOOR_CELL_KEEP) == 0)
                {
                    continue;
                }
                // Moves an exit on the edge one cell inwards. In a level ten cells wide, column 0
                // becomes 1 and column 9 becomes 8.
                const int32_t nAtX = std::clamp(nX, 1, ptOutdoor->nWidth - 2);
                const int32_t nAtY = std::clamp(nY, 1, ptOutdoor->nHeight - 2);
                // The room made from this cell inherits the flag, and OutdoorInitRoom reads it as
                // waypoint number 2. The random choice further down leads to number 1.
                sCellOp(ptOutdoor->tRoomFlags, nAtX, nAtY, sgcRoomFlagSpecial2, DRLGGRIDOP_OR);
                sCellOp(ptOutdoor->tCellFlags, nAtX, nAtY, OUTDOOR_CELL_SPECIAL, DRLGGRIDOP_OR);
                return;
            }
        }
    }
    // Other levels come here, and so does LEVEL_ASHMOOR when no cell matched. If no interior cell
    // is free, nothing is marked.
    int32_t nW = 0;
    int32_t nH = 0;
    const int32_t* pnOrder = nullptr;
    if (!sInterior(ptDrlgLevel, &nW, &nH, &pnOrder))
    {
        return;
    }
    for (int32_t n = 0; n < nW * nH; ++n)
    {
        const int32_t nX = pnOrder[n] % nW + 1;
        const int32_t nY = pnOrder[n] / nW + 1;
        if (OutdoorCellIsFree(ptDrlgLevel, nX, nY))
        {
            sCellOp(ptOutdoor->tRoomFlags, nX, nY, sgcRoomFlagSpecial1, DRLGGRIDOP_OR);
            sCellOp(ptOutdoor->tCellFlags, nX, nY, OUTDOOR_CELL_SPECIAL, DRLGGRIDOP_OR);
            return;
        }
    }
}

// Marks up to nCount free interior cells, fewer if the level runs out. The kinds take turns from a
// random start: starting at 3, five cells get the flags 0x8000, 0x1000, 0x2000, 0x4000 and 0x8000.
void OutdoorMarkRandomCells(SDRLGLEVEL* ptDrlgLevel, int32_t nCount)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    // Drawn before the interior test, so the seed moves on even in a level too small to be marked.
    uint32_t dwKind = SeedNextRandom(&ptDrlgLevel->tSeed) & 3;
    int32_t nW = 0;
    int32_t nH = 0;
    const int32_t* pnOrder = nullptr;
    if (!sInterior(ptDrlgLevel, &nW, &nH, &pnOrder))
    {
        return;
    }
    int32_t nMarked = 0;
    for (int32_t n = 0; n < nW * nH && nMarked < nCount; ++n)
    {
        const int32_t nX = pnOrder[n] % nW + 1;
        const int32_t nY = pnOrder[n] / nW + 1;
        if (!OutdoorCellIsFree(ptDrlgLevel, nX, nY))
        {
            continue;
        }
        sCellOp(ptOutdoor->tRoomFlags, nX, nY, sgcRoomFlagMarked << dwKind, DRLGGRIDOP_OR);
        // OutdoorAllocRoom copies this flag into the room, where DrlgTestOutdoorRoomNoPopulate
        // looks for it.
        sCellOp(ptOutdoor->tCellFlags, nX, nY, OUTDOOR_CELL_MARKED, DRLGGRIDOP_OR);
        dwKind = (dwKind + 1) & 3;
        ++nMarked;
    }
}

void OutdoorApplyGridSubst(SDRLGLEVEL* ptDrlgLevel, int32_t nKind, int32_t nBase)
{
    OutdoorApplyGridSubstWith(ptDrlgLevel, nKind, nBase, nullptr, nullptr);
}

void OutdoorApplyGridSubstWith(SDRLGLEVEL* ptDrlgLevel, int32_t nKind, int32_t nBase, PFNGRIDSUBTEST pfnTest,
                               PFNGRIDSUBMAP pfnMap)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    // The context lives only for this call and points straight at the level's grids, so
    // substitutions change the level in place. The callbacks make the same fit tests and writes as
    // the rest of the level code.
    SGRIDSUBST tContext{};
    tContext.ptLevel = ptDrlgLevel;
    tContext.pdwLevelFlags = &ptOutdoor->dwFlags;
    tContext.nWidth = ptOutdoor->nWidth;
    tContext.nHeight = ptOutdoor->nHeight;
    tContext.ptPresets = &ptOutdoor->tPresets;
    tContext.ptCellFlags = &ptOutdoor->tCellFlags;
    tContext.nBase = nBase;
    tContext.nLimit = -1;
    tContext.nKind = nKind;
    tContext.pfnMayChange = sCellSubstitutable;
    tContext.pfnFits = OutdoorPresetFits;
    tContext.pfnClear = sClearCell;
    tContext.pfnCover = sCoverCell;
    tContext.pfnPlace = OutdoorPlacePreset;
    tContext.pfnTest = pfnTest;
    tContext.pfnMap = pfnMap;
    TileSubApplyGrid(&tContext);
}

// ---------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------

uint32_t OutdoorGetTileFileMask(int32_t eLevelType)
{
    // sBuildCellRooms looks the mask up once per level and gives it to all the plain outdoor rooms
    // it makes. Level types not listed get 0.
    switch (eLevelType)
    {
    case LVLTYPE_ACT_1_WILDERNESS:
        return 0x44103;
    case LVLTYPE_ACT_2_DESERT:
    case LVLTYPE_ACT_3_DUNGEON:
    case LVLTYPE_ACT_4_MESA:
    case LVLTYPE_ACT_4_LAVA:
        return 1;
    case LVLTYPE_ACT_3_JUNGLE:
        return 4;
    case LVLTYPE_ACT_5_HIGHLANDS:
    case LVLTYPE_ACT_5_RUINS:
        return 0x11;
    default:
        return 0;
    }
}

// Here nX and nY are tile coordinates, not cells. The cell's flags and value are copied into the
// room, so the room no longer depends on the level's grids.
SDRLGROOM* OutdoorAllocRoom(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                            uint32_t dwRoomFlags, uint32_t dwCellFlags, int32_t nRoomValue,
                            uint32_t dwTileFileMask)
{
    SDRLGROOM* ptDrlgRoom = DrlgAllocRoom(ptDrlgLevel, DRLGROOM_TYPE_OUTDOOR);
    ptDrlgRoom->tTileRect = SDRLGRECT{nX, nY, nWidth, nHeight};
    DrlgAddRoomToLevel(ptDrlgLevel, ptDrlgRoom);
    ptDrlgRoom->dwTileFileMask = dwTileFileMask;
    ptDrlgRoom->dwFlags |= dwRoomFlags | DRLGROOM_FLAG_OUTDOORS;
    SOUTDOORROOM* ptRoom = sRoom(ptDrlgRoom);
    PALU_ASSERT(ptRoom);
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(ptDrlgLevel->eLevelId);
    ptRoom->dwCellFlags = dwCellFlags;
    ptRoom->nRoomValue = nRoomValue;
    // Without a level definition both become -1, and they are still handed to the substitution
    // code.
    ptRoom->nSubType = ptDef != nullptr ? ptDef->nSubType : -1;
    ptRoom->nSubTheme = ptDef != nullptr ? ptDef->nSubTheme : -1;
    // Rolled once and stored. OutdoorInitRoom uses this mask instead of rolling again, so drawing
    // the room does not change the choice.
    ptRoom->dwSubMask = TileSubRollRoomMask(ptDrlgRoom, ptRoom->nSubType, ptRoom->nSubTheme);
    return ptDrlgRoom;
}

void OutdoorInitRoom(SDRLGROOM* ptDrlgRoom)
{
    SOUTDOORROOM* ptRoom = sRoom(ptDrlgRoom);
    PALU_ASSERT(ptRoom);
    SDRLGLEVEL* ptDrlgLevel = ptDrlgRoom->ptDrlgLevel;
    const HPALUPOOL hPool = sPool(ptDrlgLevel);
    const int32_t nWidth = ptDrlgRoom->tTileRect.nWidth;
    const int32_t nHeight = ptDrlgRoom->tTileRect.nHeight;
    // The grids have one row and one column more than the room has tiles. The fill below stops at
    // the room's size or the cell size, whichever is smaller, and does not reach them.
    DrlgGridAlloc(hPool, &ptRoom->tOrientations, nWidth + 1, nHeight + 1);
    DrlgGridAlloc(hPool, &ptRoom->tWalls, nWidth + 1, nHeight + 1);
    DrlgGridAlloc(hPool, &ptRoom->tFloors, nWidth + 1, nHeight + 1);
    for (int32_t nY = 0; nY < std::min(nHeight, OUTDOOR_CELL_SIZE); ++nY)
    {
        for (int32_t nX = 0; nX < std::min(nWidth, OUTDOOR_CELL_SIZE); ++nX)
        {
            DrlgGridCellOp(&ptRoom->tFloors, nX, nY, static_cast<int32_t>(sgcOutdoorRoomFloor),
                           DRLGGRIDOP_SET);
        }
    }
    // Roads go down before the substitutions and the floor pass, so both work on a floor that
    // already has them.
    if (DrlgGetActNum(ptDrlgLevel->eLevelId) == 0)
    {
        OutdoorWildDrawRoads(ptDrlgRoom, &ptRoom->tFlags, &ptRoom->tFloors);
    }
    RoomTileAllocTiles(ptDrlgRoom);

    SROOMSUBST tContext{};
    tContext.ptRoom = ptDrlgRoom;
    tContext.ptOrientations[0] = &ptRoom->tOrientations;
    tContext.ptWalls[0] = &ptRoom->tWalls;
    tContext.ptFloor = &ptRoom->tFloors;
    tContext.nWallGrids = 1;
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(ptDrlgLevel->eLevelId);
    // Takes the numbers out of the room flags: 0x20000 gives waypoint 2, and 0x4000 gives shrine
    // 4. A value of 0 means the cell was not marked, and that pass is skipped.
    const auto nWaypoint = static_cast<int32_t>((ptDrlgRoom->dwFlags >> sgcRoomFlagWaypointShift) & 0x3);
    const auto nShrine = static_cast<int32_t>((ptDrlgRoom->dwFlags >> sgcRoomFlagShrineShift) & 0xF);
    if (ptDef != nullptr && nWaypoint > 0)
    {
        sApplyRoomKind(&tContext, ptDef->nSubWaypoint, nWaypoint, ~0u);
    }
    if (ptDef != nullptr && nShrine > 0)
    {
        sApplyRoomKind(&tContext, ptDef->nSubShrine, nShrine, ~0u);
    }
    // Runs for all outdoor rooms, after the waypoint and shrine passes, and with the stored mask
    // where those two use a full one.
    sApplyRoomKind(&tContext, ptRoom->nSubType, ptRoom->nSubTheme, ptRoom->dwSubMask);

    const uint32_t dwFloorBits = sFloorBits(ptDrlgLevel);
    for (int32_t nY = 0; nY < ptRoom->tFloors.nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptRoom->tFloors.nWidth; ++nX)
        {
            // Roads or substitutions may have given a cell a style by now, and that cell must keep
            // it. This is why the pass comes after them.
            if ((static_cast<uint32_t>(DrlgGridGetCell(&ptRoom->tFloors, nX, nY)) & sgcStyledCellBits) == 0)
            {
                DrlgGridCellOp(&ptRoom->tFloors, nX, nY, static_cast<int32_t>(dwFloorBits), DRLGGRIDOP_OR);
            }
        }
    }
    DrlgGridBorderOp(&ptRoom->tWalls, TILECELL_EDGE, DRLGGRIDOP_OR);
    DrlgGridBorderOp(&ptRoom->tFloors, TILECELL_EDGE, DRLGGRIDOP_OR);
}

// Needs the grids from OutdoorInitRoom. Tiles are counted first, then the arrays are allocated,
// then filled, so the counting calls must cover the same grids as the building calls.
void OutdoorBuildRoomTiles(SDRLGROOM* ptDrlgRoom)
{
    SOUTDOORROOM* ptRoom = sRoom(ptDrlgRoom);
    PALU_ASSERT(ptRoom);
    RoomTileAllocTiles(ptDrlgRoom);
    RoomTileCountExtras(ptDrlgRoom, &ptRoom->tWalls, &ptRoom->tOrientations, 0, 0);
    RoomTileCountCells(ptDrlgRoom, &ptRoom->tWalls, 0, 0, 0);
    RoomTileCountCells(ptDrlgRoom, &ptRoom->tFloors, 0, 0, 0);
    RoomTileAllocArrays(ptDrlgRoom);
    RoomTileBuildFromGrid(ptDrlgRoom, &ptRoom->tWalls, &ptRoom->tOrientations, 0, 0, 0);
    RoomTileBuildFromGrid(ptDrlgRoom, &ptRoom->tFloors, nullptr, 0, 0, 0);
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    // Sets the totals to the number of entries really filled, since the counts made beforehand may
    // be higher.
    ptTiles->nWalls = ptTiles->nWallsUsed;
    ptTiles->nFloors = ptTiles->nFloorsUsed;
    ptTiles->nShadows = ptTiles->nShadowsUsed;
    // An outdoor room is walkable as one region.
    DrlgBuildUniformLogicalRoom(ptDrlgRoom);
}

// Frees the grids but keeps the room data, so the copied cell flags can still be read. Rooms of
// other types are left alone.
void OutdoorReleaseRoomGrids(SDRLGROOM* ptDrlgRoom)
{
    SOUTDOORROOM* ptRoom = sRoom(ptDrlgRoom);
    if (ptRoom != nullptr)
    {
        sFreeRoomGrids(sPool(ptDrlgRoom->ptDrlgLevel), ptRoom);
    }
}

void OutdoorAllocRoomData(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    // The room's type is not set here, yet sRoom finds this block only if eType is
    // DRLGROOM_TYPE_OUTDOOR.
    ptDrlgRoom->pTypeData =
        PaluAllocPoolMemory(sPool(ptDrlgRoom->ptDrlgLevel), sizeof(SOUTDOORROOM), __FILE__, __LINE__);
    PALU_ASSERT(ptDrlgRoom->pTypeData);
}

void OutdoorFreeRoomData(SDRLGROOM* ptDrlgRoom)
{
    SOUTDOORROOM* ptRoom = sRoom(ptDrlgRoom);
    if (ptRoom == nullptr)
    {
        return;
    }
    const HPALUPOOL hPool = sPool(ptDrlgRoom->ptDrlgLevel);
    sFreeRoomGrids(hPool, ptRoom);
    PaluFreePoolMemory(hPool, ptRoom, __FILE__, __LINE__);
    // A later call finds null through sRoom and returns early.
    ptDrlgRoom->pTypeData = nullptr;
}

// Reads the flags copied when the room was made, so it still answers after the level's grids or
// the room's own have been freed. Rooms of other types give 0.
BOOL DrlgTestOutdoorRoomNoPopulate(SDRLGROOM* ptDrlgRoom)
{
    const SOUTDOORROOM* ptRoom = sRoom(ptDrlgRoom);
    return ptRoom != nullptr && (ptRoom->dwCellFlags & OUTDOOR_CELL_MARKED) != 0;
}
