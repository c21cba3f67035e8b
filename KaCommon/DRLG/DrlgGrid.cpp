// Cell grids: allocation over a pool, caller storage or a view of another
// array, and the cell operations through one function table.
#include "KaCommon/DRLG/DrlgGrid.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "KaCommon/DRLG/DrlgVer.h"

namespace
{

using PFNGRIDCELLOP = void (*)(int32_t* pnCell, int32_t nValue);

void sGridCellOr(int32_t* pnCell, int32_t nValue)
{
    *pnCell |= nValue;
}
void sGridCellAnd(int32_t* pnCell, int32_t nValue)
{
    *pnCell &= nValue;
}
void sGridCellXor(int32_t* pnCell, int32_t nValue)
{
    *pnCell ^= nValue;
}
void sGridCellSet(int32_t* pnCell, int32_t nValue)
{
    *pnCell = nValue;
}
// The first non-zero value wins: a later call leaves a filled cell as it is, and a value of 0
// changes nothing.
void sGridCellSetIfZero(int32_t* pnCell, int32_t nValue)
{
    if (*pnCell == 0)
    {
        *pnCell = nValue;
    }
}
// Takes the value's bits out of the cell and keeps the others: a cell of 7 cleared with 5 becomes
// 2.
void sGridCellClear(int32_t* pnCell, int32_t nValue)
{
    *pnCell &= ~nValue;
}

// Indexed by operation number, so the order here must match DRLGGRIDOP. A new operation needs its
// entry at the same position, since a missing one would leave a null pointer at the end of the
// table.
constexpr std::array<PFNGRIDCELLOP, DRLGGRIDOP_COUNT> sgcpfnGridCellOps = {
    &sGridCellOr, &sGridCellAnd, &sGridCellXor, &sGridCellSet, &sGridCellSetIfZero, &sGridCellClear,
};

// The operation's function, or null (reported) outside the table.
PFNGRIDCELLOP sGridGetOp(int32_t eOp)
{
    if (eOp < 0 || eOp >= DRLGGRIDOP_COUNT)
    {
        PaluAssertWarn("eOp < DRLGGRIDOP_COUNT", __FILE__, __LINE__);
        return nullptr;
    }
    return sgcpfnGridCellOps[static_cast<size_t>(eOp)];
}

// Checks neither bounds nor pointers; the callers do that first. The row offset carries the
// stride, so the same sum serves allocated grids and views.
int32_t* sGridCell(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY)
{
    return ptGrid->pnCells + ptGrid->pnRowOffsets[nY] + nX;
}

// Operates a cell that lies in the grid; cells outside are skipped silently
// (the callers clip on purpose).
void sGridOpIfInside(SDRLGGRID* ptGrid, int32_t nX, int32_t nY, int32_t nValue, PFNGRIDCELLOP pfnOp)
{
    if (DrlgGridContains(ptGrid, nX, nY))
    {
        pfnOp(sGridCell(ptGrid, nX, nY), nValue);
    }
}

int32_t sGridSign(int32_t nValue)
{
    return (nValue > 0) - (nValue < 0);
}

// A negative size is a caller's fault: reported and taken as 0.
int32_t sGridSize(int32_t nSize)
{
    if (nSize < 0)
    {
        PaluAssertWarn("nSize >= 0", __FILE__, __LINE__);
        return 0;
    }
    return nSize;
}

// Offsets count from pnCells, and nStride may be larger than nWidth: a view 3 cells wide on rows
// 10 apart gets offsets 0, 10, 20. The table must have room for nHeight entries.
void sGridSetRows(SDRLGGRID* ptGrid, int32_t nWidth, int32_t nHeight, int32_t nStride)
{
    ptGrid->nWidth = nWidth;
    ptGrid->nHeight = nHeight;
    for (int32_t nY = 0; nY < nHeight; ++nY)
    {
        ptGrid->pnRowOffsets[nY] = nY * nStride;
    }
}

} // namespace

void DrlgGridAlloc(HPALUPOOL hPool, SDRLGGRID* ptGrid, int32_t nWidth, int32_t nHeight)
{
    PALU_ASSERT(ptGrid);
    *ptGrid = SDRLGGRID{};
    nWidth = sGridSize(nWidth);
    nHeight = sGridSize(nHeight);
    // Without rows there is nothing to allocate; the record stays all zero, so DrlgGridFree finds
    // no block to free.
    if (nHeight == 0)
    {
        return;
    }
    // One word per row for the offset and one per cell: a 4 x 3 grid takes 3 * (4 + 1) = 15 words,
    // 3 offsets followed by 12 cells.
    const size_t nWords = static_cast<size_t>(nHeight) * (static_cast<size_t>(nWidth) + 1);
    auto* pnBlock =
        static_cast<int32_t*>(PaluAllocPoolMemory(hPool, nWords * sizeof(int32_t), __FILE__, __LINE__));
    PALU_ASSERT(pnBlock);
    // The offsets must stay at the start of the block, because DrlgGridFree hands this very
    // pointer back to the pool and the cells go with it.
    ptGrid->pnRowOffsets = pnBlock;
    ptGrid->pnCells = pnBlock + nHeight;
    sGridSetRows(ptGrid, nWidth, nHeight, nWidth);
}

void DrlgGridInitWithBuffer(SDRLGGRID* ptGrid, int32_t nWidth, int32_t nHeight, int32_t* pnCells,
                            int32_t* pnRowOffsets)
{
    PALU_ASSERT(ptGrid);
    nWidth = sGridSize(nWidth);
    nHeight = sGridSize(nHeight);
    *ptGrid = SDRLGGRID{pnCells, pnRowOffsets, 0, 0, 0};
    // An empty grid keeps its sizes and returns before the pointer checks, so the caller may pass
    // null storage for it.
    if (nHeight == 0 || nWidth == 0)
    {
        ptGrid->nHeight = nHeight;
        ptGrid->nWidth = nWidth;
        return;
    }
    PALU_ASSERT(pnCells);
    PALU_ASSERT(pnRowOffsets);
    std::memset(pnCells, 0, static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * sizeof(int32_t));
    sGridSetRows(ptGrid, nWidth, nHeight, nWidth);
}

// Only the offsets are allocated; the cells stay with the array's owner. A view without rows gets
// a null table, which DrlgGridFree skips.
void DrlgGridAllocView(HPALUPOOL hPool, SDRLGGRID* ptGrid, int32_t* pnCells, const SDRLGRECT* ptRect,
                       int32_t nStride)
{
    PALU_ASSERT(ptGrid);
    PALU_ASSERT(ptRect);
    const int32_t nHeight = sGridSize(ptRect->nHeight);
    auto* pnOffsets = nHeight > 0
                          ? static_cast<int32_t*>(PaluAllocPoolMemory(
                                hPool, static_cast<size_t>(nHeight) * sizeof(int32_t), __FILE__, __LINE__))
                          : nullptr;
    DrlgGridInitView(ptGrid, pnCells, ptRect, nStride, pnOffsets);
}

// Moves the origin to the rectangle's corner, so cell (0, 0) of the view is the rectangle's first
// cell. With the rectangle at (2, 3) and a stride of 10 that is cell 32 of the array, and the
// view's (1, 1) is cell 43. The rectangle is not checked against the array, and the cells are not
// zeroed.
void DrlgGridInitView(SDRLGGRID* ptGrid, int32_t* pnCells, const SDRLGRECT* ptRect, int32_t nStride,
                      int32_t* pnRowOffsets)
{
    PALU_ASSERT(ptGrid);
    PALU_ASSERT(ptRect);
    PALU_ASSERT(pnCells);
    const int32_t nHeight = sGridSize(ptRect->nHeight);
    *ptGrid =
        SDRLGGRID{pnCells + static_cast<ptrdiff_t>(ptRect->nY) * nStride + ptRect->nX, pnRowOffsets, 0, 0, 1};
    if (nHeight > 0)
    {
        PALU_ASSERT(pnRowOffsets);
    }
    sGridSetRows(ptGrid, sGridSize(ptRect->nWidth), nHeight, nStride);
}

void DrlgGridFree(HPALUPOOL hPool, SDRLGGRID* ptGrid)
{
    PALU_ASSERT(ptGrid);
    // DrlgGridClear nulls the pointer afterwards, so freeing the same record again does nothing.
    if (ptGrid->pnRowOffsets != nullptr)
    {
        PaluFreePoolMemory(hPool, ptGrid->pnRowOffsets, __FILE__, __LINE__);
    }
    DrlgGridClear(ptGrid);
}

// The sizes stay as they were. That is why the cell functions test pnCells as well as the bounds.
void DrlgGridClear(SDRLGGRID* ptGrid)
{
    PALU_ASSERT(ptGrid);
    ptGrid->pnCells = nullptr;
    ptGrid->pnRowOffsets = nullptr;
}

BOOL DrlgGridIsValid(const SDRLGGRID* ptGrid)
{
    return ptGrid != nullptr && ptGrid->pnCells != nullptr;
}

// Looks at the sizes alone, so it can answer 1 for a grid whose pointers have been cleared.
BOOL DrlgGridContains(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY)
{
    PALU_ASSERT(ptGrid);
    return nX >= 0 && nX < ptGrid->nWidth && nY >= 0 && nY < ptGrid->nHeight;
}

int32_t DrlgGridGetCell(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY)
{
    PALU_ASSERT(ptGrid);
    if (!DrlgGridContains(ptGrid, nX, nY) || ptGrid->pnCells == nullptr)
    {
        PaluAssertWarn("DrlgGridContains(ptGrid, nX, nY)", __FILE__, __LINE__);
        return 0;
    }
    return *sGridCell(ptGrid, nX, nY);
}

int32_t* DrlgGridGetCellPtr(SDRLGGRID* ptGrid, int32_t nX, int32_t nY)
{
    PALU_ASSERT(ptGrid);
    if (!DrlgGridContains(ptGrid, nX, nY) || ptGrid->pnCells == nullptr)
    {
        PaluAssertWarn("DrlgGridContains(ptGrid, nX, nY)", __FILE__, __LINE__);
        return nullptr;
    }
    return sGridCell(ptGrid, nX, nY);
}

void DrlgGridCellOp(SDRLGGRID* ptGrid, int32_t nX, int32_t nY, int32_t nValue, int32_t eOp)
{
    const PFNGRIDCELLOP pfnOp = sGridGetOp(eOp);
    // Operation and point are checked independently; when both are bad, both get reported.
    int32_t* pnCell = DrlgGridGetCellPtr(ptGrid, nX, nY);
    if (pfnOp != nullptr && pnCell != nullptr)
    {
        pfnOp(pnCell, nValue);
    }
}

void DrlgGridFillOp(SDRLGGRID* ptGrid, int32_t nValue, int32_t eOp)
{
    PALU_ASSERT(ptGrid);
    const PFNGRIDCELLOP pfnOp = sGridGetOp(eOp);
    if (pfnOp == nullptr || ptGrid->pnCells == nullptr)
    {
        return;
    }
    for (int32_t nY = 0; nY < ptGrid->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptGrid->nWidth; ++nX)
        {
            pfnOp(sGridCell(ptGrid, nX, nY), nValue);
        }
    }
}

void DrlgGridBorderOp(SDRLGGRID* ptGrid, int32_t nValue, int32_t eOp)
{
    PALU_ASSERT(ptGrid);
    const PFNGRIDCELLOP pfnOp = sGridGetOp(eOp);
    if (pfnOp == nullptr || ptGrid->pnCells == nullptr || ptGrid->nWidth <= 0 || ptGrid->nHeight <= 0)
    {
        return;
    }
    // Inclusive indices of the last column and row; both are at least 0 because empty grids have
    // returned above.
    const int32_t nLastX = ptGrid->nWidth - 1;
    const int32_t nLastY = ptGrid->nHeight - 1;
    for (int32_t nX = 0; nX <= nLastX; ++nX)
    {
        pfnOp(sGridCell(ptGrid, nX, 0), nValue);
        // In a one-row grid the first row is also the last. Operating it twice would undo an
        // exclusive or.
        if (nLastY != 0)
        {
            pfnOp(sGridCell(ptGrid, nX, nLastY), nValue);
        }
    }
    // The corners belong to the rows; a one-row or one-column grid operates
    // every cell once.
    for (int32_t nY = 1; nY < nLastY; ++nY)
    {
        pfnOp(sGridCell(ptGrid, 0, nY), nValue);
        if (nLastX != 0)
        {
            pfnOp(sGridCell(ptGrid, nLastX, nY), nValue);
        }
    }
}

void DrlgGridLineOp(SDRLGGRID* ptGrid, const SDRLGVERTEX* ptVertex, int32_t nValue, int32_t eOp, BOOL bLast)
{
    PALU_ASSERT(ptVertex);
    PALU_ASSERT(ptVertex->ptNext);
    const SDRLGVERTEX* ptEnd = ptVertex->ptNext;
    int32_t nDX = 0;
    int32_t nDY = 0;
    DrlgGetVertexDirection(ptVertex, &nDX, &nDY);
    // A slanted edge is refused before the first cell is touched, so no half-drawn line stays
    // behind.
    if (nDX != 0 && nDY != 0)
    {
        PaluAssertWarn("nDX == 0 || nDY == 0", __FILE__, __LINE__);
        return;
    }
    int32_t nX = ptVertex->nX;
    int32_t nY = ptVertex->nY;
    DrlgGridCellOp(ptGrid, nX, nY, nValue, eOp);
    if (nDX == 0 && nDY == 0)
    {
        return; // a one-cell edge: its cell once
    }
    nX += nDX;
    nY += nDY;
    // Ends on an exact match with the end vertex, so the direction must lead straight onto it.
    // From (2, 5) to (5, 5) this covers x = 3 and 4, after the start cell at 2.
    while (nX != ptEnd->nX || nY != ptEnd->nY)
    {
        DrlgGridCellOp(ptGrid, nX, nY, nValue, eOp);
        nX += nDX;
        nY += nDY;
    }
    // Without bLast the end cell is left to the next edge, which starts there; a closed outline
    // then operates its corners once.
    if (bLast)
    {
        DrlgGridCellOp(ptGrid, nX, nY, nValue, eOp);
    }
}

// Unlike DrlgGridLineOp it takes slanted lines and clips silently. Of the rectangle only width and
// height are used, as the clipping range for coordinates that are already relative to it.
void DrlgGridThickLineOp(SDRLGGRID* ptGrid, const SDRLGVERTEX* ptVertex, const SDRLGRECT* ptRect,
                         int32_t nValue, int32_t eOp, int32_t nWidth)
{
    PALU_ASSERT(ptGrid);
    PALU_ASSERT(ptVertex);
    PALU_ASSERT(ptVertex->ptNext);
    PALU_ASSERT(ptRect);
    const PFNGRIDCELLOP pfnOp = sGridGetOp(eOp);
    if (pfnOp == nullptr || ptGrid->pnCells == nullptr)
    {
        return;
    }
    // One run of nWidth cells across the line's main axis, clipped to the rect.
    const auto sRun = [&](int32_t nX, int32_t nY, bool bAlongX)
    {
        for (int32_t nStep = 0; nStep < nWidth; ++nStep)
        {
            const int32_t nCellX = bAlongX ? nX + nStep : nX;
            const int32_t nCellY = bAlongX ? nY : nY + nStep;
            if (nCellX >= 0 && nCellX < ptRect->nWidth && nCellY >= 0 && nCellY < ptRect->nHeight)
            {
                sGridOpIfInside(ptGrid, nCellX, nCellY, nValue, pfnOp);
            }
        }
    };
    int32_t nX = ptVertex->nX;
    int32_t nY = ptVertex->nY;
    const int32_t nDX = ptVertex->ptNext->nX - nX;
    const int32_t nDY = ptVertex->ptNext->nY - nY;
    const int32_t nAbsDX = std::abs(nDX);
    const int32_t nAbsDY = std::abs(nDY);
    // Steps along the longer axis; the shorter one moves when the accumulator
    // passes the longer length. Runs lie across the longer axis.
    const bool bSteep = nAbsDY > nAbsDX;
    const int32_t nLong = bSteep ? nAbsDY : nAbsDX;
    const int32_t nShort = bSteep ? nAbsDX : nAbsDY;
    // The start gets its run before the loop, so a line of zero length still operates one run.
    sRun(nX, nY, bSteep);
    int32_t nAccumulator = 0;
    for (int32_t nStep = 0; nStep < nLong; ++nStep)
    {
        // With lengths 4 and 2 the accumulator goes 2, 4, 6: the third step passes 4, moves the
        // shorter axis by one and leaves 2. Equality does not count as passing.
        nAccumulator += nShort;
        if (nAccumulator > nLong)
        {
            nAccumulator -= nLong;
            (bSteep ? nX : nY) += bSteep ? sGridSign(nDX) : sGridSign(nDY);
        }
        (bSteep ? nY : nX) += bSteep ? sGridSign(nDY) : sGridSign(nDX);
        sRun(nX, nY, bSteep);
    }
}

void DrlgGridPointListOp(SDRLGGRID* ptGrid, const SDRLGVERTEX* ptVertices, int32_t nValue)
{
    PALU_ASSERT(ptGrid);
    if (ptGrid->pnCells == nullptr)
    {
        return;
    }
    // A list ends at null, a ring where it started.
    const SDRLGVERTEX* ptVertex = ptVertices;
    while (ptVertex != nullptr)
    {
        sGridOpIfInside(ptGrid, ptVertex->nX, ptVertex->nY, nValue, &sGridCellOr);
        ptVertex = ptVertex->ptNext;
        // Compared after the advance; tested at the top of the loop it would stop a ring before
        // its first vertex.
        if (ptVertex == ptVertices)
        {
            break;
        }
    }
}
