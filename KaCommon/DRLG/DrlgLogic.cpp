// Logical rooms: regions of a room's tile cells separated by barrier walls.
// Every cell of the room, far edges included, gets a tag from a flood fill;
// cells of one tag are cut into rectangles, and regions that meet regions of
// the same kind in neighbouring rooms of the level take their id.
#include "KaCommon/DRLG/DrlgLogic.h"

#include <algorithm>
#include <array>
#include <vector>

#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTile.h"

namespace
{

constexpr int32_t sgcTagUsed = 0x10000000;
constexpr int32_t sgcTagKind = 0x20000000;
constexpr int32_t sgcTagIdMask = 0x0FFFFFFF;
// A tag cell of style 30 or 31 with sequence 0 makes a region of the kind.
constexpr int32_t sgcKindCellMask = 0x01E0FF00;
constexpr int32_t sgcKindCellValue = 0x01E00000;
constexpr int32_t sgcMarkBit = 8;
constexpr uint32_t sgcLayerMask = 0x7;
constexpr int32_t sgcNoBarrierOrientation = 15;

// The barrier rule row of each orientation kind; -1: no rule (the fill stops there).
constexpr std::array<int8_t, 21> sgcKindRows = {-1, 0, 1,  2, 2, 0, 1, 3, 0, 1, 0,
                                                1,  4, -1, 4, 0, 0, 0, 0, 0, 1};
// What a barrier cell does when the fill enters it from each direction
// (-1 for a fill's start, then 0..3): bit 1 the cell takes the tag, bits 2, 4,
// 8 and 16 the fill goes on in directions 0..3, bit 32 it goes on diagonally.
constexpr uint8_t sgcBarrierFlags[5][5] = {
    {23, 0, 5, 21, 17}, {15, 3, 0, 9, 7}, {39, 0, 0, 5, 3}, {31, 31, 31, 31, 31}, {31, 31, 31, 31, 31},
};
constexpr int sgcTakeTag = 1;
constexpr int sgcDiagonal = 32;

// The fill steps: the neighbour of a cell in each direction.
struct SSTEP
{
    int32_t nDX;
    int32_t nDY;
};
constexpr std::array<SSTEP, 4> sgcSteps = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
constexpr int sgcFreeCell = sgcTakeTag | 2 | 4 | 8 | 16 | 64; // 64: no barrier, no way back is barred

// One cell the fill enters, with the direction it came in (-1 for a start).
struct SFILL
{
    int32_t nX;
    int32_t nY;
    int32_t nDir;
};

uint32_t sLayer(const SDRLGTILE& tTile)
{
    return (tTile.dwFlags >> DRLGTILE_LAYER_SHIFT) & sgcLayerMask;
}

// A wall tile of the first layer that is neither see-through nor of the
// orientation without barriers.
bool sIsBarrierTile(const SDRLGTILE& tTile)
{
    return sLayer(tTile) == 1 && tTile.nOrientation != sgcNoBarrierOrientation &&
           (tTile.dwFlags & DRLGTILE_FLAG_LIBRARY2) == 0;
}

// The working state of one room's fill: the room's cells are 0..width by
// 0..height, both inclusive; the barrier cells are sized to the room.
class CLOGICFILL
{
public:
    CLOGICFILL(SDRLGROOM* ptRoom, SDRLGGRID* ptIdGrid, const SDRLGGRID* ptKindGrid)
        : m_ptRoom(ptRoom), m_ptIdGrid(ptIdGrid), m_ptKindGrid(ptKindGrid),
          m_nWidth(ptRoom->tTileRect.nWidth + 1), m_nHeight(ptRoom->tTileRect.nHeight + 1),
          m_vBarriers(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight), 0)
    {
    }

    bool Contains(int32_t nX, int32_t nY) const
    {
        return nX >= 0 && nX < m_nWidth && nY >= 0 && nY < m_nHeight;
    }

    void MarkBarrier(int32_t nX, int32_t nY)
    {
        if (Contains(nX, nY))
        {
            m_vBarriers[sIndex(nX, nY)] = 1;
        }
    }

    // Marks the barrier tiles of the room's wall list and those that the
    // shared tile chains of its other near rooms hold on its cells.
    void MarkBarriers()
    {
        const SDRLGTILES* ptTiles = m_ptRoom->ptTiles;
        for (int32_t i = 0; ptTiles != nullptr && i < ptTiles->nWallsUsed; ++i)
        {
            const SDRLGTILE& tTile = ptTiles->ptWalls[i];
            if (sIsBarrierTile(tTile))
            {
                MarkBarrier(tTile.nTileX, tTile.nTileY);
            }
        }
        const SDRLGRECT& tRect = m_ptRoom->tTileRect;
        for (int32_t nNear = 0; nNear < m_ptRoom->nRoomsNear; ++nNear)
        {
            const SDRLGROOM* ptNear = m_ptRoom->pptRoomsNear[nNear];
            if (ptNear == nullptr || ptNear == m_ptRoom || ptNear->ptTiles == nullptr)
            {
                continue;
            }
            for (const SDRLGTILELIST* ptList = ptNear->ptTiles->ptSharedFirst; ptList != nullptr;
                 ptList = ptList->ptNext)
            {
                for (const SDRLGTILE* ptTile = ptList->bFloor ? nullptr : ptList->ptTileFirst;
                     ptTile != nullptr; ptTile = ptTile->ptNext)
                {
                    if (sIsBarrierTile(*ptTile))
                    {
                        MarkBarrier(ptNear->tTileRect.nX + ptTile->nTileX - tRect.nX,
                                    ptNear->tTileRect.nY + ptTile->nTileY - tRect.nY);
                    }
                }
            }
        }
    }

    // Tags every cell reachable from (x, y). Depth first with an explicit
    // stack, visiting the neighbours in the order of the rules.
    void Fill(int32_t nStartX, int32_t nStartY, int32_t nTag)
    {
        std::vector<SFILL> vStack = {{nStartX, nStartY, -1}};
        while (!vStack.empty())
        {
            const SFILL tFill = vStack.back();
            vStack.pop_back();
            if (!Contains(tFill.nX, tFill.nY) || DrlgGridGetCell(m_ptIdGrid, tFill.nX, tFill.nY) != 0)
            {
                continue;
            }
            const int nFlags = CellFlags(tFill);
            if ((nFlags & sgcTakeTag) != 0)
            {
                *DrlgGridGetCellPtr(m_ptIdGrid, tFill.nX, tFill.nY) = nTag;
            }
            // Pushed in reverse so that the first rule is taken first.
            if ((nFlags & sgcDiagonal) != 0)
            {
                vStack.push_back({tFill.nX + 1, tFill.nY + 1, -1});
            }
            for (int32_t nDir = 3; nDir >= 0; --nDir)
            {
                const bool bBack = nFlags != sgcFreeCell && tFill.nDir == ((nDir + 2) & 3);
                if ((nFlags & (2 << nDir)) != 0 && !bBack)
                {
                    const SSTEP& tStep = sgcSteps[static_cast<size_t>(nDir)];
                    vStack.push_back({tFill.nX + tStep.nDX, tFill.nY + tStep.nDY, nDir});
                }
            }
        }
    }

private:
    size_t sIndex(int32_t nX, int32_t nY) const
    {
        return static_cast<size_t>(nY) * static_cast<size_t>(m_nWidth) + static_cast<size_t>(nX);
    }

    // A free cell takes the tag and passes on everywhere; a barrier cell
    // follows the rule of its orientation kind.
    int CellFlags(const SFILL& tFill) const
    {
        if (m_vBarriers[sIndex(tFill.nX, tFill.nY)] == 0)
        {
            return sgcFreeCell;
        }
        int32_t nKind = 0;
        if (DrlgGridIsValid(m_ptKindGrid) && DrlgGridContains(m_ptKindGrid, tFill.nX, tFill.nY))
        {
            nKind = DrlgGridGetCell(m_ptKindGrid, tFill.nX, tFill.nY);
        }
        if (nKind < 0 || static_cast<size_t>(nKind) >= sgcKindRows.size() ||
            sgcKindRows[static_cast<size_t>(nKind)] < 0)
        {
            return 0;
        }
        return sgcBarrierFlags[sgcKindRows[static_cast<size_t>(nKind)]][tFill.nDir + 1];
    }

    SDRLGROOM* m_ptRoom;
    SDRLGGRID* m_ptIdGrid;
    const SDRLGGRID* m_ptKindGrid;
    int32_t m_nWidth;
    int32_t m_nHeight;
    std::vector<uint8_t> m_vBarriers;
};

HPALUPOOL sLogicPool(const SDRLGROOM* ptDrlgRoom)
{
    return DrlgRoomGetDrlg(ptDrlgRoom)->hPool;
}

SLOGICALROOMINFO* sAllocInfo(SDRLGROOM* ptDrlgRoom, uint32_t dwFlags)
{
    DrlgFreeLogicalRoomInfo(ptDrlgRoom);
    auto* ptInfo = static_cast<SLOGICALROOMINFO*>(
        PaluAllocPoolMemory(sLogicPool(ptDrlgRoom), sizeof(SLOGICALROOMINFO), __FILE__, __LINE__));
    PALU_ASSERT(ptInfo);
    ptInfo->dwFlags = dwFlags;
    ptDrlgRoom->ptLogicalRoomInfo = ptInfo;
    return ptInfo;
}

// A region of act tiles x0..x1, y0..y1 (far edges exclusive), clipped to the
// room; prepended to the room's list.
SLOGICALROOM* sAddRegion(SDRLGROOM* ptDrlgRoom, int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1,
                         BOOL bKind, int32_t nRegionId)
{
    SLOGICALROOMINFO* ptInfo = ptDrlgRoom->ptLogicalRoomInfo;
    auto* ptRegion = static_cast<SLOGICALROOM*>(
        PaluAllocPoolMemory(sLogicPool(ptDrlgRoom), sizeof(SLOGICALROOM), __FILE__, __LINE__));
    PALU_ASSERT(ptRegion);
    ptRegion->nX0 = nX0;
    ptRegion->nY0 = nY0;
    ptRegion->nX1 = nX1;
    ptRegion->nY1 = nY1;
    const SDRLGRECT& tRect = ptDrlgRoom->tTileRect;
    const int32_t nEndX = tRect.nX + tRect.nWidth;
    const int32_t nEndY = tRect.nY + tRect.nHeight;
    if (nX0 < nEndX && nY0 < nEndY)
    {
        ptRegion->nClipX0 = nX0;
        ptRegion->nClipY0 = nY0;
        ptRegion->nClipX1 = std::min(nX1, nEndX);
        ptRegion->nClipY1 = std::min(nY1, nEndY);
    }
    ptRegion->bKind = bKind;
    ptRegion->nRegionId = nRegionId;
    ptRegion->ptNext = ptInfo->ptRegionFirst;
    ptInfo->ptRegionFirst = ptRegion;
    return ptRegion;
}

SLOGICALROOM*& sRegionCell(SLOGICALREGIONGRID& tGrid, int32_t nX, int32_t nY)
{
    return tGrid
        .pptCells[static_cast<size_t>(nY) * static_cast<size_t>(tGrid.nWidth) + static_cast<size_t>(nX)];
}

// The region of a cell of the room (relative cells, far edges included); the
// single region of a uniform room.
SLOGICALROOM* sRegionAtCell(const SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY)
{
    SLOGICALROOMINFO* ptInfo = ptDrlgRoom->ptLogicalRoomInfo;
    if ((ptInfo->dwFlags & LOGICALROOM_FLAG_UNIFORM) != 0)
    {
        return ptInfo->ptRegionFirst;
    }
    SLOGICALREGIONGRID& tGrid = ptInfo->tRegionGrid;
    if (tGrid.pptCells == nullptr || nX < 0 || nX >= tGrid.nWidth || nY < 0 || nY >= tGrid.nHeight)
    {
        return nullptr;
    }
    return sRegionCell(tGrid, nX, nY);
}

// Cuts the tagged cells into rectangles: a run to the right, then down while
// the whole run below has the same id.
void sBuildRegions(SDRLGROOM* ptDrlgRoom)
{
    SLOGICALROOMINFO* ptInfo = ptDrlgRoom->ptLogicalRoomInfo;
    SLOGICALREGIONGRID& tGrid = ptInfo->tRegionGrid;
    tGrid.nWidth = ptInfo->tIdGrid.nWidth;
    tGrid.nHeight = ptInfo->tIdGrid.nHeight;
    tGrid.pptCells = static_cast<SLOGICALROOM**>(PaluAllocPoolMemory(
        sLogicPool(ptDrlgRoom),
        sizeof(SLOGICALROOM*) * static_cast<size_t>(tGrid.nWidth) * static_cast<size_t>(tGrid.nHeight),
        __FILE__, __LINE__));
    PALU_ASSERT(tGrid.pptCells);
    const SDRLGGRID* ptIds = &ptInfo->tIdGrid;
    const auto sFree = [&](int32_t nX, int32_t nY, int32_t nId) {
        return sRegionCell(tGrid, nX, nY) == nullptr &&
               (DrlgGridGetCell(ptIds, nX, nY) & sgcTagIdMask) == nId;
    };
    for (int32_t nY = 0; nY < tGrid.nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < tGrid.nWidth; ++nX)
        {
            if (sRegionCell(tGrid, nX, nY) != nullptr)
            {
                continue;
            }
            const int32_t nTag = DrlgGridGetCell(ptIds, nX, nY);
            const int32_t nId = nTag & sgcTagIdMask;
            int32_t nX1 = nX + 1;
            while (nX1 < tGrid.nWidth && sFree(nX1, nY, nId))
            {
                ++nX1;
            }
            int32_t nY1 = nY + 1;
            while (nY1 < tGrid.nHeight)
            {
                bool bRun = true;
                for (int32_t nRunX = nX; nRunX < nX1 && bRun; ++nRunX)
                {
                    bRun = sFree(nRunX, nY1, nId);
                }
                if (!bRun)
                {
                    break;
                }
                ++nY1;
            }
            const SDRLGRECT& tRect = ptDrlgRoom->tTileRect;
            SLOGICALROOM* ptRegion = sAddRegion(ptDrlgRoom, tRect.nX + nX, tRect.nY + nY, tRect.nX + nX1,
                                                tRect.nY + nY1, (nTag & sgcTagKind) != 0 ? 1 : 0, nId);
            for (int32_t nCellY = nY; nCellY < nY1; ++nCellY)
            {
                for (int32_t nCellX = nX; nCellX < nX1; ++nCellX)
                {
                    sRegionCell(tGrid, nCellX, nCellY) = ptRegion;
                }
            }
        }
    }
}

// Gives every region of the room with the old id the new one; answers
// whether any had it.
bool sRenameRegions(SDRLGROOM* ptDrlgRoom, int32_t nOldId, int32_t nNewId)
{
    bool bRenamed = false;
    for (SLOGICALROOM* ptRegion = ptDrlgRoom->ptLogicalRoomInfo->ptRegionFirst; ptRegion != nullptr;
         ptRegion = ptRegion->ptNext)
    {
        if (ptRegion->nRegionId == nOldId)
        {
            ptRegion->nRegionId = nNewId;
            bRenamed = true;
        }
    }
    return bRenamed;
}

void sRenameAround(SDRLGROOM* ptDrlgRoom, int32_t nOldId, int32_t nNewId)
{
    if (!sRenameRegions(ptDrlgRoom, nOldId, nNewId))
    {
        return;
    }
    for (int32_t nNear = 0; nNear < ptDrlgRoom->nRoomsNear; ++nNear)
    {
        SDRLGROOM* ptNear = ptDrlgRoom->pptRoomsNear[nNear];
        if (ptNear != nullptr && ptNear != ptDrlgRoom && ptNear->ptDrlgLevel == ptDrlgRoom->ptDrlgLevel &&
            ptNear->ptLogicalRoomInfo != nullptr &&
            (ptNear->ptLogicalRoomInfo->dwFlags & LOGICALROOM_FLAG_UNIFORM) == 0)
        {
            sRenameRegions(ptNear, nOldId, nNewId);
        }
    }
}

// Takes the id of a neighbour's region at one border cell (act tiles) of the
// room when both regions have ids and the same kind in one level.
void sMergeAtCell(SDRLGROOM* ptDrlgRoom, const SDRLGROOM* ptOther, int32_t nX, int32_t nY)
{
    if (!DrlgRectContainsInclusive(&ptOther->tTileRect, nX, nY))
    {
        return;
    }
    const SLOGICALROOM* ptTheirs =
        sRegionAtCell(ptOther, nX - ptOther->tTileRect.nX, nY - ptOther->tTileRect.nY);
    const SLOGICALROOM* ptMine =
        sRegionAtCell(ptDrlgRoom, nX - ptDrlgRoom->tTileRect.nX, nY - ptDrlgRoom->tTileRect.nY);
    if (ptTheirs == nullptr || ptMine == nullptr || ptTheirs->nRegionId == 0 || ptMine->nRegionId == 0 ||
        ptOther->ptDrlgLevel != ptDrlgRoom->ptDrlgLevel || ptTheirs->nRegionId == ptMine->nRegionId ||
        ptTheirs->bKind != ptMine->bKind)
    {
        return;
    }
    sRenameAround(ptDrlgRoom, ptMine->nRegionId, ptTheirs->nRegionId);
}

void sMergeWithNearRooms(SDRLGROOM* ptDrlgRoom)
{
    const SDRLGRECT& tRect = ptDrlgRoom->tTileRect;
    for (int32_t nNear = 0; nNear < ptDrlgRoom->nRoomsNear; ++nNear)
    {
        const SDRLGROOM* ptOther = ptDrlgRoom->pptRoomsNear[nNear];
        if (ptOther == nullptr || ptOther == ptDrlgRoom || ptOther->ptLogicalRoomInfo == nullptr ||
            DrlgTestRectsApart(&tRect, &ptOther->tTileRect, 1))
        {
            continue;
        }
        for (int32_t nX = tRect.nX; nX <= tRect.nX + tRect.nWidth; ++nX)
        {
            sMergeAtCell(ptDrlgRoom, ptOther, nX, tRect.nY);
            sMergeAtCell(ptDrlgRoom, ptOther, nX, tRect.nY + tRect.nHeight);
        }
        for (int32_t nY = tRect.nY; nY <= tRect.nY + tRect.nHeight; ++nY)
        {
            sMergeAtCell(ptDrlgRoom, ptOther, tRect.nX, nY);
            sMergeAtCell(ptDrlgRoom, ptOther, tRect.nX + tRect.nWidth, nY);
        }
    }
}

SLOGICALROOMINFO* sInfoOf(const SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    SLOGICALROOMINFO* ptLogicalRoomInfo = ptDrlgRoom->ptLogicalRoomInfo;
    PALU_ASSERT(ptLogicalRoomInfo);
    return ptLogicalRoomInfo;
}

} // namespace

void DrlgBuildLogicalRooms(SDRLGROOM* ptDrlgRoom, SDRLGGRID* ptKindGrid, SDRLGGRID* ptTagGrid,
                           SDRLGGRID* ptMarkGrid)
{
    PALU_ASSERT(ptDrlgRoom);
    const SDRLGRECT& tRect = ptDrlgRoom->tTileRect;
    if (tRect.nWidth < 0 || tRect.nHeight < 0)
    {
        PaluAssertWarn("ptRoom->tTileRect.nWidth >= 0 && ptRoom->tTileRect.nHeight >= 0", __FILE__, __LINE__);
        DrlgBuildUniformLogicalRoom(ptDrlgRoom);
        return;
    }
    SLOGICALROOMINFO* ptInfo = sAllocInfo(ptDrlgRoom, LOGICALROOM_FLAG_GRID);
    const SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    for (int32_t i = 0; ptTiles != nullptr && i < ptTiles->nWallsUsed; ++i)
    {
        const SDRLGTILE& tTile = ptTiles->ptWalls[i];
        if ((tTile.dwFlags & DRLGTILE_FLAG_LIBRARY0) != 0 && sLayer(tTile) == 0 &&
            DrlgGridIsValid(ptMarkGrid) && DrlgGridContains(ptMarkGrid, tTile.nTileX, tTile.nTileY))
        {
            *DrlgGridGetCellPtr(ptMarkGrid, tTile.nTileX, tTile.nTileY) |= sgcMarkBit;
        }
    }

    DrlgGridAlloc(sLogicPool(ptDrlgRoom), &ptInfo->tIdGrid, tRect.nWidth + 1, tRect.nHeight + 1);
    SDRLGLEVEL* ptLevel = ptDrlgRoom->ptDrlgLevel;
    if (ptLevel->nRegionIds == 0)
    {
        ptLevel->nRegionIds = 1;
    }
    const int32_t nFirstId = ptLevel->nRegionIds;

    CLOGICFILL tFill(ptDrlgRoom, &ptInfo->tIdGrid, ptKindGrid);
    tFill.MarkBarriers();
    int32_t nCounter = nFirstId;
    for (int32_t nY = 0; nY <= tRect.nHeight; ++nY)
    {
        for (int32_t nX = 0; nX <= tRect.nWidth; ++nX)
        {
            if (DrlgGridGetCell(&ptInfo->tIdGrid, nX, nY) != 0)
            {
                continue;
            }
            ++nCounter;
            int32_t nTag = (nCounter & sgcTagIdMask) | sgcTagUsed;
            if (DrlgGridIsValid(ptTagGrid) && DrlgGridContains(ptTagGrid, nX, nY))
            {
                const int32_t nCell = DrlgGridGetCell(ptTagGrid, nX, nY);
                if ((nCell & sgcKindCellMask) == sgcKindCellValue || nCell < 0)
                {
                    nTag |= sgcTagKind;
                }
            }
            tFill.Fill(nX, nY, nTag);
        }
    }
    ptInfo->nRegions = nCounter - nFirstId + 1;
    ptLevel->nRegionIds += ptInfo->nRegions;

    sBuildRegions(ptDrlgRoom);
    sMergeWithNearRooms(ptDrlgRoom);
}

void DrlgBuildUniformLogicalRoom(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    SLOGICALROOMINFO* ptInfo = sAllocInfo(ptDrlgRoom, LOGICALROOM_FLAG_UNIFORM);
    ptInfo->nRegions = 1;
    ptDrlgRoom->ptDrlgLevel->nRegionIds = 1;
    const SDRLGRECT& tRect = ptDrlgRoom->tTileRect;
    sAddRegion(ptDrlgRoom, tRect.nX, tRect.nY, tRect.nX + tRect.nWidth, tRect.nY + tRect.nHeight, 0, 1);
}

void DrlgFreeLogicalRoomInfo(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    SLOGICALROOMINFO* ptInfo = ptDrlgRoom->ptLogicalRoomInfo;
    if (ptInfo == nullptr)
    {
        return;
    }
    const HPALUPOOL hPool = sLogicPool(ptDrlgRoom);
    DrlgGridFree(hPool, &ptInfo->tIdGrid);
    PaluFreePoolMemory(hPool, ptInfo->tRegionGrid.pptCells, __FILE__, __LINE__);
    DrlgFreeChain(hPool, ptInfo->ptRegionFirst);
    PaluFreePoolMemory(hPool, ptInfo, __FILE__, __LINE__);
    ptDrlgRoom->ptLogicalRoomInfo = nullptr;
}

SLOGICALROOM* DrlgGetLogicalRegion(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY)
{
    sInfoOf(ptDrlgRoom);
    return sRegionAtCell(ptDrlgRoom, nX / 5 - ptDrlgRoom->tTileRect.nX, nY / 5 - ptDrlgRoom->tTileRect.nY);
}

int32_t DrlgGetLogicalRegionId(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY)
{
    const SLOGICALROOM* ptRegion = DrlgGetLogicalRegion(ptDrlgRoom, nX, nY);
    return ptRegion != nullptr ? ptRegion->nRegionId : -1;
}

SLOGICALROOM* DrlgGetLogicalRegions(SDRLGROOM* ptDrlgRoom)
{
    return sInfoOf(ptDrlgRoom)->ptRegionFirst;
}
