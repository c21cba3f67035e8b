// Tile substitution of outdoor rooms and outdoor cell grids.
#include "KaCommon/DRLG/DrlgTileSub.h"

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgRoomTile.h"
#include "KaCommon/DRLG/DrlgTileCells.h"

namespace
{

// Style and sequence bits of a cell word.
constexpr uint32_t sgcStyleSequenceMask = 0x3F0FF00;
// The layer number sits in bits 18 and 19 of a cell word. This shift has to agree with
// TileCellLayer, which reads the number back as 0 to 3.
constexpr int32_t sgcLayerShift = 18;
// The nSubstType for which sCheckAll replaces matching cells with a variant; with type 1 it places
// the pattern itself where it fits.
constexpr int32_t sgcSubTypeReplace = 2;
constexpr int32_t sgcPercent = 100;

HPALUPOOL sRoomPool(const SDRLGROOM* ptDrlgRoom)
{
    return DrlgRoomGetDrlg(ptDrlgRoom)->hPool;
}

// An index outside the array gives 0 instead of a read past its end. A 0 for nMax makes
// sPlaceRandom return before it draws from the seed.
int32_t sIndexValue(const int32_t (&anValues)[TILE_SUB_CLUSTERS], int32_t nIndex)
{
    return nIndex >= 0 && nIndex < TILE_SUB_CLUSTERS ? anValues[nIndex] : 0;
}

// The row's file and grids, once they exist.
STILESUBWORK* sWork(const STILESUB* ptRow)
{
    return DataTablesGetTileSubWork(ptRow);
}

// Gate for the use of a row: the count is 0 until both the file and its grids exist, so code that
// stops at 0 can dereference ptFile and ptGrids afterwards without tests of its own.
int32_t sClusterCount(const STILESUBWORK* ptWork)
{
    return ptWork != nullptr && PresetFileIsLoaded(ptWork->ptFile) && ptWork->ptGrids != nullptr
               ? ptWork->ptFile->nClusters
               : 0;
}

// Lays a grid view over the file's cell array, whose rows hold nSizeX + 1 cells. With nSizeX 8 the
// row step is 9, so cell (2, 1) is entry 1 * 9 + 2 = 11.
void sMakeGrid(SDRLGGRID* ptGrid, uint32_t* pdwCells, const SDRLGFILE* ptFile)
{
    const SDRLGRECT tRect{0, 0, ptFile->nSizeX + 1, ptFile->nSizeY + 1};
    DrlgGridAllocView(nullptr, ptGrid, reinterpret_cast<int32_t*>(pdwCells), &tRect, ptFile->nSizeX + 1);
}

// Runs inside the call_once of TileSubLoadFile. ptGrids is set last, when the views are complete;
// if the file fails to load it is left unset and sClusterCount gives 0 for the row.
void sMakeRow(HPALUPOOL hPool, STILESUB* ptRow, STILESUBWORK* ptWork)
{
    PresetLoadFile(&ptWork->ptFile, hPool, ptRow->szFile);
    SDRLGFILE* ptFile = ptWork->ptFile;
    if (!PresetFileIsLoaded(ptFile))
    {
        return;
    }
    // A file without clusters brings only a warning. Its grids are still made, and the cluster
    // count of 0 makes the callers skip the row.
    if (ptFile->nClusters == 0)
    {
        PaluAssertWarn("Substitution File was not saved with substitution groups", __FILE__, __LINE__);
    }
    // The grids are cleared before they are filled, so layers that the file lacks stay empty.
    // Later code depends on this: sPlaceCluster reads tShadow and sClusterMatches reads
    // tOrientations[0] without asking whether the file has them.
    auto* ptGrids = static_cast<STILESUBGRIDS*>(PaluAllocMemory(sizeof(STILESUBGRIDS), __FILE__, __LINE__));
    PALU_ASSERT(ptGrids);
    *ptGrids = STILESUBGRIDS{};
    for (int32_t i = 0; i < ptFile->nWalls; ++i)
    {
        sMakeGrid(&ptGrids->tWalls[i], ptFile->apdwWalls[i], ptFile);
        sMakeGrid(&ptGrids->tOrientations[i], ptFile->apdwOrientations[i], ptFile);
        // Puts the layer number into the cells of the upper wall layers, so that it travels with
        // each wall cell copied into a room. Layer 2 gets 2 << 18 = 0x80000; layer 0 is left out
        // because its number adds no bits.
        if (i > 0)
        {
            PresetAtomicOrAll(&ptGrids->tWalls[i], static_cast<uint32_t>(i) << sgcLayerShift, 0);
        }
    }
    if (ptFile->nFloors > 0)
    {
        sMakeGrid(&ptGrids->tFloor, ptFile->apdwFloors[0], ptFile);
    }
    if (ptFile->pdwShadow != nullptr)
    {
        sMakeGrid(&ptGrids->tShadow, ptFile->pdwShadow, ptFile);
    }
    ptWork->ptGrids = ptGrids;
}

// Null for a file without wall layers; sClusterFits and sClusterMatches test for this before they
// act on a wall bit.
const SDRLGGRID* sRowWall0(const STILESUBWORK* ptWork)
{
    return ptWork->ptFile->nWalls > 0 ? &ptWork->ptGrids->tWalls[0] : nullptr;
}

// sMakeRow makes a grid of the first floor layer alone, so further floor layers of a file take no
// part in tests or placements.
const SDRLGGRID* sRowFloor(const STILESUBWORK* ptWork)
{
    return ptWork->ptFile->nFloors > 0 ? &ptWork->ptGrids->tFloor : nullptr;
}

// ---------------------------------------------------------------------------
// Room substitution
// ---------------------------------------------------------------------------

void sPlaceCluster(int32_t nX, int32_t nY, const SROOMSUBST* ptContext, const SDRLGCLUSTER& tCluster,
                   const STILESUBWORK* ptWork, int32_t nOffsetX)
{
    // nX and nY are cells relative to the room, while nOffsetX moves the source rectangle sideways
    // to a variant. The position is not tested again here, so the caller must have checked it with
    // sClusterFits or sClusterMatches.
    SDRLGROOM* ptRoom = ptContext->ptRoom;
    const SDRLGFILE* ptFile = ptWork->ptFile;
    const STILESUBGRIDS* ptGrids = ptWork->ptGrids;
    const int32_t nSourceX = tCluster.nX + nOffsetX;
    const int32_t nSourceY = tCluster.nY;

    // Shadows are counted in a pass of their own, because the room's shadow array has to be grown
    // by the full number before the second pass adds the records.
    int32_t nShadows = 0;
    for (int32_t j = 0; j < tCluster.nHeight; ++j)
    {
        for (int32_t i = 0; i < tCluster.nWidth; ++i)
        {
            nShadows +=
                (RoomTileGetCell(&ptGrids->tShadow, nSourceX + i, nSourceY + j) & TILECELL_SHADOW) != 0;
        }
    }
    RoomTileAllocTiles(ptRoom);
    RoomTileGrowShadows(sRoomPool(ptRoom), ptRoom->ptTiles, nShadows);

    for (int32_t j = 0; j < tCluster.nHeight; ++j)
    {
        for (int32_t i = 0; i < tCluster.nWidth; ++i)
        {
            const int32_t nFromX = nSourceX + i;
            const int32_t nFromY = nSourceY + j;
            const int32_t nToX = nX + i;
            const int32_t nToY = nY + j;
            const uint32_t dwFloor = RoomTileGetCell(sRowFloor(ptWork), nFromX, nFromY);
            // The copied floor also gets the no-merge bit, which lets a neighbouring room reuse
            // the tile unchanged.
            if (ptFile->nFloors > 0 && (dwFloor & TILECELL_FLOOR) != 0 && ptContext->ptFloor != nullptr)
            {
                DrlgGridCellOp(ptContext->ptFloor, nToX, nToY,
                               static_cast<int32_t>(dwFloor | TILECELL_NO_MERGE), DRLGGRIDOP_SET);
            }
            for (int32_t k = 0; k < ptFile->nWalls; ++k)
            {
                const uint32_t dwWall = RoomTileGetCell(&ptGrids->tWalls[k], nFromX, nFromY);
                // A source cell without the wall bit leaves the room's cell as it was, so a
                // pattern is laid over the room and does not blank what lies between its walls.
                if ((dwWall & TILECELL_WALL) != 0 && ptContext->ptWalls[k] != nullptr)
                {
                    DrlgGridCellOp(ptContext->ptWalls[k], nToX, nToY, static_cast<int32_t>(dwWall),
                                   DRLGGRIDOP_SET);
                }
                // Orientations are copied on their own condition, not on the wall bit: a nonzero
                // orientation is written even where the wall layer has no wall.
                const uint32_t dwOrientation = RoomTileGetCell(&ptGrids->tOrientations[k], nFromX, nFromY);
                if (dwOrientation != 0 && ptContext->ptOrientations[k] != nullptr)
                {
                    DrlgGridCellOp(ptContext->ptOrientations[k], nToX, nToY,
                                   static_cast<int32_t>(dwOrientation), DRLGGRIDOP_SET);
                }
            }
            const uint32_t dwShadow = RoomTileGetCell(&ptGrids->tShadow, nFromX, nFromY);
            if ((dwShadow & TILECELL_SHADOW) != 0)
            {
                // Shadow records take level positions, unlike the grid writes above, so the room's
                // origin is added: in a room at x 40, cell 3 becomes 43.
                RoomTileAddShadowAt(ptRoom, ptRoom->tTileRect.nX + nToX, ptRoom->tTileRect.nY + nToY,
                                    dwShadow);
            }
        }
    }

    // The pattern's units (not the variant's), strictly inside it.
    const int32_t nLeft = tCluster.nX * 5;
    const int32_t nTop = tCluster.nY * 5;
    const int32_t nRight = (tCluster.nX + tCluster.nWidth) * 5;
    const int32_t nBottom = (tCluster.nY + tCluster.nHeight) * 5;
    for (const SPRESETUNIT* ptUnit = ptFile->ptUnitFirst; ptUnit != nullptr; ptUnit = ptUnit->ptNext)
    {
        // Unit positions count five steps to a tile, and units on the border are left out. For a
        // pattern at tile 4, 3 tiles wide, x must lie between 20 and 35; a unit at 22 placed with
        // nX 6 lands at 22 - 20 + 30 = 32 in the room.
        if (ptUnit->nX > nLeft && ptUnit->nX < nRight && ptUnit->nY > nTop && ptUnit->nY < nBottom)
        {
            DrlgAddPresetUnit(ptRoom, sRoomPool(ptRoom), ptUnit->eType, ptUnit->nClass, ptUnit->eMode,
                              ptUnit->nX - nLeft + nX * 5, ptUnit->nY - nTop + nY * 5);
        }
    }
}

// Tests whether the pattern can go on plain ground: under each pattern cell that has a floor or a
// wall, the room needs a floor with style and sequence 0 and no wall in its layers. Pattern cells
// with neither are not tested.
BOOL sClusterFits(int32_t nX, int32_t nY, const SROOMSUBST* ptContext, const SDRLGCLUSTER& tCluster,
                  const STILESUBWORK* ptWork)
{
    const SDRLGGRID* ptRowWall = sRowWall0(ptWork);
    for (int32_t j = 0; j < tCluster.nHeight; ++j)
    {
        for (int32_t i = 0; i < tCluster.nWidth; ++i)
        {
            const bool bFloor =
                (RoomTileGetCell(sRowFloor(ptWork), tCluster.nX + i, tCluster.nY + j) & TILECELL_FLOOR) != 0;
            const bool bWall =
                ptRowWall != nullptr &&
                (RoomTileGetCell(ptRowWall, tCluster.nX + i, tCluster.nY + j) & TILECELL_WALL) != 0;
            if (!bFloor && !bWall)
            {
                continue;
            }
            // Without a room floor grid the cell reads as 0, which has no floor bit, so the
            // pattern is refused at its first occupied cell.
            const auto dwRoomFloor = static_cast<uint32_t>(
                ptContext->ptFloor != nullptr ? DrlgGridGetCell(ptContext->ptFloor, nX + i, nY + j) : 0);
            if ((dwRoomFloor & TILECELL_FLOOR) == 0 || (dwRoomFloor & sgcStyleSequenceMask) != 0)
            {
                return 0;
            }
            // All wall layers of the room count here, not just the first, since a wall in an upper
            // layer would also stand in the pattern's way.
            for (int32_t k = 0; k < std::min(ptContext->nWallGrids, DRLGFILE_MAX_WALLS); ++k)
            {
                const SDRLGGRID* ptWall = ptContext->ptWalls[k];
                if (ptWall != nullptr && (DrlgGridGetCell(ptWall, nX + i, nY + j) & TILECELL_WALL) != 0)
                {
                    return 0;
                }
            }
        }
    }
    return 1;
}

// Tests whether the room already shows the pattern, as the replacing type of sCheckAll needs.
// Unlike sClusterFits it looks for equal tiles instead of blank ones, and it compares walls and
// orientations in layer 0 only.
BOOL sClusterMatches(int32_t nX, int32_t nY, const SROOMSUBST* ptContext, const SDRLGCLUSTER& tCluster,
                     const STILESUBWORK* ptWork)
{
    const SDRLGFILE* ptFile = ptWork->ptFile;
    const SDRLGGRID* ptRowWall = sRowWall0(ptWork);
    auto sRoomCell = [](const SDRLGGRID* ptGrid, int32_t nCellX, int32_t nCellY)
    { return static_cast<uint32_t>(ptGrid != nullptr ? DrlgGridGetCell(ptGrid, nCellX, nCellY) : 0); };
    for (int32_t j = 0; j < tCluster.nHeight; ++j)
    {
        for (int32_t i = 0; i < tCluster.nWidth; ++i)
        {
            const int32_t nFromX = tCluster.nX + i;
            const int32_t nFromY = tCluster.nY + j;
            const int32_t nToX = nX + i;
            const int32_t nToY = nY + j;
            // Orientations must be equal at every cell, empty ones included: where the pattern has
            // 0, the room must have 0 too. A missing room grid also reads as 0.
            if (RoomTileGetCell(&ptWork->ptGrids->tOrientations[0], nFromX, nFromY) !=
                sRoomCell(ptContext->ptOrientations[0], nToX, nToY))
            {
                return 0;
            }
            const uint32_t dwFloor = RoomTileGetCell(sRowFloor(ptWork), nFromX, nFromY);
            if (ptFile->nFloors > 0 && (dwFloor & TILECELL_FLOOR) != 0)
            {
                const uint32_t dwRoom = sRoomCell(ptContext->ptFloor, nToX, nToY);
                // Only style and sequence are compared. Other bits, such as the edge, no-merge and
                // layer bits, may differ between room and file without spoiling the match.
                if ((dwRoom & TILECELL_FLOOR) == 0 ||
                    (dwRoom & sgcStyleSequenceMask) != (dwFloor & sgcStyleSequenceMask))
                {
                    return 0;
                }
            }
            const uint32_t dwWall = RoomTileGetCell(ptRowWall, nFromX, nFromY);
            if (ptRowWall != nullptr && (dwWall & TILECELL_WALL) != 0)
            {
                const uint32_t dwRoom = sRoomCell(ptContext->ptWalls[0], nToX, nToY);
                if ((dwRoom & TILECELL_WALL) == 0 ||
                    (dwRoom & sgcStyleSequenceMask) != (dwWall & sgcStyleSequenceMask))
                {
                    return 0;
                }
            }
        }
    }
    return 1;
}

// Makes up to nMax placements, each with a cluster drawn from the room's seed. The draws are part
// of the result: adding, dropping or reordering one changes everything that is later drawn from
// the same seed.
void sPlaceRandom(SROOMSUBST* ptContext, const STILESUB* ptRow, const STILESUBWORK* ptWork)
{
    SDRLGROOM* ptRoom = ptContext->ptRoom;
    SSEED* ptSeed = &ptRoom->tSeed;
    const int32_t nClusters = sClusterCount(ptWork);
    const int32_t nMax = sIndexValue(ptRow->nMax, ptContext->nIndex);
    if (nClusters == 0 || nMax <= 0)
    {
        return;
    }
    const int32_t nTrials = sIndexValue(ptRow->nTrials, ptContext->nIndex);
    for (int32_t nRepeat = 0; nRepeat < nMax; ++nRepeat)
    {
        const SDRLGCLUSTER& tCluster = ptWork->ptFile->ptClusters[SeedRandomRange(ptSeed, nClusters)];
        // These are counts of start positions from 1 upwards, which keeps row 0 and column 0 clear
        // of patterns. A room 8 wide and a pattern 3 wide give nW 5, so x runs from 1 to 5 and the
        // last position covers cells 5 to 7.
        const int32_t nW = ptRoom->tTileRect.nWidth - tCluster.nWidth;
        const int32_t nH = ptRoom->tTileRect.nHeight - tCluster.nHeight;
        // A pattern too large for the room uses up this repeat; no other cluster is drawn in its
        // place.
        if (nW < 1 || nH < 1)
        {
            continue;
        }
        // With -1 trials each position is tried once in shuffled order, so a place is found if
        // there is one. Other values give that many independent draws, which may repeat a position
        // or miss a free one.
        if (nTrials == -1)
        {
            const int32_t nCount = nW * nH;
            const int32_t* pnOrder = DrlgShufflePositions(ptSeed, nCount);
            for (int32_t n = 0; n < nCount; ++n)
            {
                // Splits a position number into column and row. With nW 5, number 7 gives x = 7 %
                // 5 + 1 = 3 and y = 7 / 5 + 1 = 2. The shuffled buffer is not read again after a
                // placement, so it needs no copy here.
                const int32_t nX = pnOrder[n] % nW + 1;
                const int32_t nY = pnOrder[n] / nW + 1;
                if (sClusterFits(nX, nY, ptContext, tCluster, ptWork))
                {
                    sPlaceCluster(nX, nY, ptContext, tCluster, ptWork, 0);
                    break;
                }
            }
            continue;
        }
        for (int32_t nTry = 0; nTry < nTrials; ++nTry)
        {
            const int32_t nX = 1 + static_cast<int32_t>(SeedRandomRange(ptSeed, nW));
            const int32_t nY = 1 + static_cast<int32_t>(SeedRandomRange(ptSeed, nH));
            if (sClusterFits(nX, nY, ptContext, tCluster, ptWork))
            {
                sPlaceCluster(nX, nY, ptContext, tCluster, ptWork, 0);
                break;
            }
        }
    }
}

// Goes over the room position by position for each cluster, where sPlaceRandom draws positions. A
// placement changes the cells that later positions and clusters are tested against, so the scan
// order affects the result.
void sCheckAll(SROOMSUBST* ptContext, const STILESUB* ptRow, const STILESUBWORK* ptWork)
{
    SDRLGROOM* ptRoom = ptContext->ptRoom;
    const SDRLGFILE* ptFile = ptWork->ptFile;
    for (int32_t c = 0; c < sClusterCount(ptWork); ++c)
    {
        const SDRLGCLUSTER& tCluster = ptFile->ptClusters[c];
        // One more than in sPlaceRandom, because position 0 counts here: a room 8 wide and a
        // pattern 3 wide give nW 6, x from 0 to 5.
        const int32_t nW = ptRoom->tTileRect.nWidth - tCluster.nWidth + 1;
        const int32_t nH = ptRoom->tTileRect.nHeight - tCluster.nHeight + 1;
        if (nW <= 0 || nH <= 0)
        {
            continue;
        }
        if (ptFile->nSubstType == sgcSubTypeReplace)
        {
            for (int32_t nY = 0; nY < nH; ++nY)
            {
                for (int32_t nX = 0; nX < nW; ++nX)
                {
                    if (!sClusterMatches(nX, nY, ptContext, tCluster, ptWork))
                    {
                        continue;
                    }
                    // Drawn once for each match, before the row's value is looked at, so the seed
                    // moves on even when the cells stay as they are.
                    const uint32_t dwDraw = SeedNextRandom(&ptRoom->tSeed);
                    if (static_cast<int32_t>(dwDraw % sgcPercent) >
                        sIndexValue(ptRow->nProb, ptContext->nIndex))
                    {
                        const auto nVariant =
                            static_cast<int32_t>(SeedRandomRange(&ptRoom->tSeed, tCluster.nVariants));
                        // Variants stand to the right of the pattern in the file, each one column
                        // apart. For a pattern 3 wide, variant 0 starts 4 columns to the right and
                        // variant 1 starts 8.
                        sPlaceCluster(nX, nY, ptContext, tCluster, ptWork,
                                      (tCluster.nWidth + 1) * (nVariant + 1));
                    }
                }
            }
        }
        else if (ptFile->nSubstType == 1)
        {
            // Starts at 1 to keep the first row and column clear, as sPlaceRandom does. No seed is
            // used: the pattern goes wherever it fits.
            for (int32_t nY = 1; nY < nH; ++nY)
            {
                for (int32_t nX = 1; nX < nW; ++nX)
                {
                    if (sClusterFits(nX, nY, ptContext, tCluster, ptWork))
                    {
                        sPlaceCluster(nX, nY, ptContext, tCluster, ptWork, 0);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Grid substitution
// ---------------------------------------------------------------------------

int32_t sGridCell(int32_t nPosition, int32_t nGrid, int32_t nIndex)
{
    // Rounds the position down to a multiple of nGrid and steps on by whole grid cells. Position
    // 13 with nGrid 8 and index 2 gives 13 - 5 + 16 = 24. sGridFits and sGridPlace both use this,
    // so they address the same cells.
    return nPosition - nPosition % nGrid + nIndex * nGrid;
}

// Checks each pattern cell against the level through the context's callbacks and stops at the
// first refusal. Each pattern cell stands for one grid cell of nGrid steps.
BOOL sGridFits(int32_t nPX, int32_t nPY, const SGRIDSUBST* ptContext, const SDRLGCLUSTER& tCluster,
               const STILESUBWORK* ptWork, int32_t nGrid)
{
    if (tCluster.nHeight <= 0)
    {
        return 1;
    }
    const SDRLGGRID* ptRowWall = sRowWall0(ptWork);
    for (int32_t j = 0; j < tCluster.nHeight; ++j)
    {
        for (int32_t i = 0; i < tCluster.nWidth; ++i)
        {
            const uint32_t dwFloor = RoomTileGetCell(sRowFloor(ptWork), tCluster.nX + i, tCluster.nY + j);
            const uint32_t dwWall = RoomTileGetCell(ptRowWall, tCluster.nX + i, tCluster.nY + j);
            const int32_t nX = sGridCell(nPX, nGrid, i);
            const int32_t nY = sGridCell(nPY, nGrid, j);
            // A position outside the preset grid counts as preset 0 and is still passed to the
            // tests; it is not refused here.
            const int32_t nCell = DrlgGridContains(ptContext->ptPresets, nX, nY)
                                      ? DrlgGridGetCell(ptContext->ptPresets, nX, nY)
                                      : 0;
            BOOL bPass = 1;
            // A context with its own test replaces the wall and floor rules below completely, and
            // it is also asked about pattern cells that are empty.
            if (ptContext->pfnTest != nullptr)
            {
                bPass = ptContext->pfnTest(ptContext->ptLevel, nX, nY, nCell, dwFloor, dwWall);
            }
            else if ((dwWall & TILECELL_WALL) != 0)
            {
                const int32_t nSequence = TileCellSequence(dwWall);
                // Sequence nLimit + 1 accepts any preset. Otherwise the cell must hold preset
                // nBase + sequence - 1: with nBase 10, sequence 3 asks for preset 12. In both
                // cases pfnMayChange has to agree.
                bPass = (nSequence == ptContext->nLimit + 1 || nSequence == nCell + 1 - ptContext->nBase) &&
                        ptContext->pfnMayChange(ptContext->ptLevel, nX, nY);
            }
            else if ((dwFloor & TILECELL_FLOOR) != 0)
            {
                bPass = ptContext->pfnFits(ptContext->ptLevel, nX, nY, 0, 0, 0);
            }
            if (!bPass)
            {
                return 0;
            }
        }
    }
    return 1;
}

// Carries out a variant with the callbacks: a wall cell places a preset, a floor cell is cleared
// and an empty cell is covered. A wall takes precedence when a cell has both bits.
void sGridPlace(int32_t nPX, int32_t nPY, const SGRIDSUBST* ptContext, const SDRLGCLUSTER& tCluster,
                const STILESUBWORK* ptWork, int32_t nGrid, int32_t nOffsetX)
{
    const SDRLGGRID* ptRowWall = sRowWall0(ptWork);
    for (int32_t j = 0; j < tCluster.nHeight; ++j)
    {
        for (int32_t i = 0; i < tCluster.nWidth; ++i)
        {
            const int32_t nFromX = tCluster.nX + nOffsetX + i;
            const int32_t nFromY = tCluster.nY + j;
            const uint32_t dwWall = RoomTileGetCell(ptRowWall, nFromX, nFromY);
            const uint32_t dwFloor = RoomTileGetCell(sRowFloor(ptWork), nFromX, nFromY) & 0xFF;
            const int32_t nX = sGridCell(nPX, nGrid, i);
            const int32_t nY = sGridCell(nPY, nGrid, j);
            if ((dwWall & TILECELL_WALL) != 0)
            {
                const int32_t nSequence = TileCellSequence(dwWall);
                // Without a map callback this is the reverse of the test in sGridFits: sequence 1
                // gives nBase itself, and sequence 3 with nBase 10 gives 12.
                const int32_t nPreset =
                    ptContext->pfnMap != nullptr
                        ? ptContext->pfnMap(ptContext->ptLevel, TileCellStyle(dwWall), nSequence)
                        : ptContext->nBase + nSequence - 1;
                // Sequence nLimit + 1, which accepts any preset in sGridFits, leaves the present
                // one standing here. So does a map callback that returns TILESUB_MAP_NONE.
                if (nPreset != TILESUB_MAP_NONE && nSequence != ptContext->nLimit + 1)
                {
                    ptContext->pfnPlace(ptContext->ptLevel, nX, nY, nPreset, 0, 1);
                }
            }
            else if ((dwFloor & TILECELL_FLOOR) != 0)
            {
                ptContext->pfnClear(ptContext->ptLevel, nX, nY);
            }
            else
            {
                ptContext->pfnCover(ptContext->ptLevel, nX, nY);
            }
        }
    }
}

// Tries the row's clusters at shuffled positions. nBordType sets how often: 0 ends the row after
// one placement, 1 allows one placement per cluster, and other values go on through all positions.
void sApplyGridRow(SGRIDSUBST* ptContext, STILESUB* ptRow)
{
    SSEED* ptSeed = &ptContext->ptLevel->tSeed;
    const STILESUBWORK* ptWork = sWork(ptRow);
    const int32_t nClusters = sClusterCount(ptWork);
    if (nClusters == 0)
    {
        return;
    }
    // At least 1, because sGridCell divides by it.
    const int32_t nGrid = std::max(ptRow->nGridSize, 1);
    // A row that places just one cluster starts at a random one, so the first in the file is not
    // favoured; the loop wraps around, for example 3, 0, 1, 2 for four clusters. Other rows start
    // at 0 and make no draw.
    const auto nStart = ptRow->nBordType == 0 ? static_cast<int32_t>(SeedRandomRange(ptSeed, nClusters)) : 0;
    const uint32_t dwLevelFlags = ptContext->pdwLevelFlags != nullptr ? *ptContext->pdwLevelFlags : 0;
    const LEVELID eLevelId = ptContext->ptLevel->eLevelId;
    for (int32_t k = 0; k < nClusters; ++k)
    {
        const SDRLGCLUSTER& tCluster = ptWork->ptFile->ptClusters[(nStart + k) % nClusters];
        // For kind 1 with either of these level flags, the range of columns is two shorter. A
        // width of 10 with a pattern of 2 and nGrid 1 gives nW 7 instead of 9; the rows are
        // unaffected.
        const int32_t nM = ptContext->nKind == 1 && (dwLevelFlags & 0xC) != 0 ? -1 : 1;
        const int32_t nW = ptContext->nWidth - tCluster.nWidth * nGrid + nM;
        const int32_t nH = ptContext->nHeight - tCluster.nHeight * nGrid + 1;
        if (nW <= 0 || nH <= 0)
        {
            continue; // larger than the grid
        }
        const int32_t nCount = nW * nH;
        // In these levels a small range leaves out position (2, 2). With nW 5 that is number 12,
        // since 12 % 5 and 12 / 5 are both 2.
        const bool bSmall = ptContext->nKind == 1 && eLevelId >= LEVEL_THORNFIELD &&
                            eLevelId <= LEVEL_TANGLEWOOD && nW < 6 && nH < 6;
        const int32_t* pnOrder = DrlgShufflePositions(ptSeed, nCount);
        // The order is copied: a placement may shuffle again on this thread.
        const std::vector<int32_t> tOrder(pnOrder, pnOrder + nCount);
        for (const int32_t nPosition : tOrder)
        {
            const int32_t nPX = nPosition % nW;
            const int32_t nPY = nPosition / nW;
            if (bSmall && nPX == 2 && nPY == 2)
            {
                continue;
            }
            if (!sGridFits(nPX, nPY, ptContext, tCluster, ptWork, nGrid))
            {
                continue;
            }
            // Drawn only after the pattern fits, so refused positions do not move the seed. The
            // test used the pattern's own cells; the placement takes those of the variant.
            const auto nVariant = static_cast<int32_t>(SeedRandomRange(ptSeed, tCluster.nVariants));
            sGridPlace(nPX, nPY, ptContext, tCluster, ptWork, nGrid, (tCluster.nWidth + 1) * (nVariant + 1));
            if (ptRow->nBordType == 0)
            {
                return;
            }
            if (ptRow->nBordType == 1)
            {
                break;
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Rows and their grids
// ---------------------------------------------------------------------------

STILESUB* TileSubGetKindRows(int32_t nKind, int32_t* pnRows)
{
    // Gives the first row of a kind and the number of rows that follow with the same kind, so the
    // rows of a kind must be adjacent in the table. The count is 0 whenever null is returned, and
    // loops over it then do nothing.
    PALU_ASSERT(pnRows);
    *pnRows = 0;
    if (nKind < 0 || DataTablesGetTileSubCount() == 0)
    {
        return nullptr;
    }
    STILESUB* ptFirst = DataTablesGetTileSubsByType(nKind);
    if (ptFirst == nullptr || ptFirst->nType != nKind)
    {
        return nullptr;
    }
    int32_t nRows = 0;
    // Work data is asked for before the row's type is read, so the scan stops at a row without
    // work data and does not look at its fields.
    while (sWork(ptFirst + nRows) != nullptr && ptFirst[nRows].nType == nKind)
    {
        ++nRows;
    }
    *pnRows = nRows;
    return ptFirst;
}

// Must run before a row's clusters are used. Returns null when the row has no work data or its
// file did not load.
STILESUBGRIDS* TileSubLoadFile(HPALUPOOL hPool, STILESUB* ptRow)
{
    STILESUBWORK* ptWork = sWork(ptRow);
    if (ptWork == nullptr)
    {
        return nullptr;
    }
    // Threads that ask for the same row at once wait here until one of them has made the grids, so
    // none sees them half built. A failed load returns normally and therefore counts as done: it
    // is not tried again.
    std::call_once(ptWork->tMade, [&] { sMakeRow(hPool, ptRow, ptWork); });
    return ptWork->ptGrids;
}

// Releases the grids but leaves the row's file alone. It takes no lock, so no other thread may be
// using the row meanwhile.
void TileSubFreeGrids(STILESUB* ptRow)
{
    STILESUBWORK* ptWork = sWork(ptRow);
    if (ptWork == nullptr || ptWork->ptGrids == nullptr)
    {
        return;
    }
    STILESUBGRIDS* ptGrids = ptWork->ptGrids;
    // Goes through all wall slots, not just the file's nWalls; the unused ones are still the empty
    // grids that sMakeRow cleared.
    for (int32_t i = 0; i < DRLGFILE_MAX_WALLS; ++i)
    {
        DrlgGridFree(nullptr, &ptGrids->tWalls[i]);
        DrlgGridFree(nullptr, &ptGrids->tOrientations[i]);
    }
    DrlgGridFree(nullptr, &ptGrids->tFloor);
    DrlgGridFree(nullptr, &ptGrids->tShadow);
    PaluFreeMemory(ptGrids, __FILE__, __LINE__);
    // Makes a second call return early and brings sClusterCount back to 0 for the row.
    ptWork->ptGrids = nullptr;
}

// Returns the numbers 0 to nCount - 1 in an order drawn from the seed. The result points into a
// buffer of this thread, so it holds only until the next call on the same thread, and only its
// first nCount entries belong to this call.
const int32_t* DrlgShufflePositions(SSEED* ptSeed, int32_t nCount)
{
    // Per thread, grown to the largest count asked for.
    thread_local std::vector<int32_t> tPositions;
    const auto nSize = static_cast<size_t>(std::max(nCount, 0));
    // Never shrinks, so a small request after a large one needs no new allocation.
    tPositions.resize(std::max(tPositions.size(), nSize));
    for (int32_t i = 0; i < nCount; ++i)
    {
        tPositions[static_cast<size_t>(i)] = i;
    }
    // Each step swaps two drawn places, so a call costs 2 * nCount draws from the seed; a count of
    // 0 or less costs none.
    for (int32_t i = 0; i < nCount; ++i)
    {
        const auto nA = SeedRandomRange(ptSeed, nCount);
        const auto nB = SeedRandomRange(ptSeed, nCount);
        std::swap(tPositions[nA], tPositions[nB]);
    }
    return tPositions.data();
}

// ---------------------------------------------------------------------------
// Room substitution
// ---------------------------------------------------------------------------

uint32_t TileSubRollRoomMask(SDRLGROOM* ptDrlgRoom, int32_t nKind, int32_t nIndex)
{
    // Decides which rows apply to a room: bit k of the mask stands for row k of the kind.
    // TileSubApplyRoom reads the mask in that same row order.
    PALU_ASSERT(ptDrlgRoom);
    if (nKind == -1 || nIndex == -1)
    {
        return 0;
    }
    int32_t nRows = 0;
    const STILESUB* ptRows = TileSubGetKindRows(nKind, &nRows);
    uint32_t dwMask = 0;
    for (int32_t k = 0; k < nRows; ++k)
    {
        // One draw per row, even when its chance is 0, so the number of draws depends only on the
        // number of rows. A chance of 30 accepts remainders 0 to 29, and 100 accepts all.
        const uint32_t dwDraw = SeedNextRandom(&ptDrlgRoom->tSeed);
        if (static_cast<int32_t>(dwDraw % sgcPercent) < sIndexValue(ptRows[k].nProb, nIndex))
        {
            dwMask |= 1u << k;
            // ORed in, so bits that the room already has from elsewhere are kept.
            ptDrlgRoom->dwTileFileMask |= static_cast<uint32_t>(ptRows[k].nKt1Mask);
        }
    }
    return dwMask;
}

void TileSubApplyRoom(SROOMSUBST* ptContext)
{
    PALU_ASSERT(ptContext);
    if (ptContext->nKind == -1)
    {
        return;
    }
    int32_t nRows = 0;
    STILESUB* ptRows = TileSubGetKindRows(ptContext->nKind, &nRows);
    const HPALUPOOL hPool = sRoomPool(ptContext->ptRoom);
    // Stops once no higher bit is set. Mask 0x5 handles rows 0 and 2, skips row 1 and ends at k =
    // 3.
    for (int32_t k = 0; k < nRows && (ptContext->dwMask >> k) != 0; ++k)
    {
        if ((ptContext->dwMask & (1u << k)) == 0)
        {
            continue;
        }
        STILESUB* ptRow = &ptRows[k];
        TileSubLoadFile(hPool, ptRow);
        const STILESUBWORK* ptWork = sWork(ptRow);
        // Covers a file that did not load as well as one without clusters, so both functions below
        // can rely on the file and grids.
        if (sClusterCount(ptWork) == 0)
        {
            continue;
        }
        if (ptRow->nCheckAll == 0)
        {
            sPlaceRandom(ptContext, ptRow, ptWork);
        }
        else
        {
            sCheckAll(ptContext, ptRow, ptWork);
        }
    }
}

// Loads nothing itself: until TileSubLoadFile has made the row's grids, the answer is 0, the same
// as for a pattern that does not fit.
BOOL TileSubClusterFits(int32_t nX, int32_t nY, const SROOMSUBST* ptContext, const SDRLGCLUSTER* ptCluster,
                        STILESUB* ptRow)
{
    const STILESUBWORK* ptWork = sWork(ptRow);
    return sClusterCount(ptWork) > 0 ? sClusterFits(nX, nY, ptContext, *ptCluster, ptWork) : 0;
}

// Like TileSubClusterFits, this gives 0 for a row whose grids are not made yet, so 0 does not
// prove that the cells differ.
BOOL TileSubClusterMatches(int32_t nX, int32_t nY, const SROOMSUBST* ptContext, const SDRLGCLUSTER* ptCluster,
                           STILESUB* ptRow)
{
    const STILESUBWORK* ptWork = sWork(ptRow);
    return sClusterCount(ptWork) > 0 ? sClusterMatches(nX, nY, ptContext, *ptCluster, ptWork) : 0;
}

// ---------------------------------------------------------------------------
// Grid substitution
// ---------------------------------------------------------------------------

void TileSubApplyGrid(SGRIDSUBST* ptContext)
{
    // Applies all rows of the kind in table order with draws from the level's seed. There is no
    // mask as for rooms; each row's own fields decide how much is placed.
    PALU_ASSERT(ptContext);
    PALU_ASSERT(ptContext->ptLevel);
    int32_t nRows = 0;
    STILESUB* ptRows = TileSubGetKindRows(ptContext->nKind, &nRows);
    // The default is written back into the context, because sGridFits and sGridPlace read nLimit
    // from there and a left-over -1 would make sequence 0 the one that accepts any preset.
    if (ptContext->nLimit == -1)
    {
        ptContext->nLimit = TILESUB_DEFAULT_LIMIT;
    }
    const HPALUPOOL hPool = ptContext->ptLevel->ptDrlg->hPool;
    for (int32_t k = 0; k < nRows; ++k)
    {
        TileSubLoadFile(hPool, &ptRows[k]);
        sApplyGridRow(ptContext, &ptRows[k]);
    }
}
