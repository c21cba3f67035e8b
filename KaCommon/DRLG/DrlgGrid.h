#pragma once
// Cell grids of the map generator: two-dimensional arrays of 32-bit cells
// reached through a row-offset table, and the cell operations (or, and, xor,
// set, set-if-zero, clear) applied to single cells, borders, outline edges,
// thick lines, point lists and whole grids.
// Null handles: a null grid is a fatal assertion unless a function says
// otherwise. Points outside a grid are never read or written: the single-cell
// calls report them (non-fatal) and answer 0 / null / do nothing.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "Platform/Palu/Palu.h"

struct SDRLGVERTEX;

// A grid; the record is the caller's.
struct SDRLGGRID
{
    int32_t* pnCells;      // cell (x, y) is pnCells[pnRowOffsets[y] + x]
    int32_t* pnRowOffsets; // offset of each row
    int32_t nWidth;        // columns
    int32_t nHeight;       // rows
    BOOL bView;            // 1: the cells belong to another array
};

// The cell operations, by operation number.
enum DRLGGRIDOP : int32_t
{
    DRLGGRIDOP_OR = 0,
    DRLGGRIDOP_AND = 1,
    DRLGGRIDOP_XOR = 2,
    DRLGGRIDOP_SET = 3,
    DRLGGRIDOP_SETIFZERO = 4,
    DRLGGRIDOP_CLEAR = 5,
    DRLGGRIDOP_COUNT = 6,
};

// A zeroed grid in one pool block: nHeight row offsets, then the cells. A
// negative size is reported and taken as 0; a grid of no cells holds nothing.
void DrlgGridAlloc(HPALUPOOL hPool, SDRLGGRID* ptGrid, int32_t nWidth, int32_t nHeight);
// The same over the caller's storage (nWidth x nHeight cells, nHeight
// offsets), cells zeroed. Such a grid is let go with DrlgGridClear.
void DrlgGridInitWithBuffer(SDRLGGRID* ptGrid, int32_t nWidth, int32_t nHeight, int32_t* pnCells,
                            int32_t* pnRowOffsets);
// A view of the rectangle of a cell array whose rows are nStride cells apart;
// the row offsets come from the pool (AllocView) or the caller (InitView).
void DrlgGridAllocView(HPALUPOOL hPool, SDRLGGRID* ptGrid, int32_t* pnCells, const SDRLGRECT* ptRect,
                       int32_t nStride);
void DrlgGridInitView(SDRLGGRID* ptGrid, int32_t* pnCells, const SDRLGRECT* ptRect, int32_t nStride,
                      int32_t* pnRowOffsets);
// Frees the row-offset block (with the cells of an allocated grid) and forgets
// both pointers. Only for grids whose offsets came from the pool.
void DrlgGridFree(HPALUPOOL hPool, SDRLGGRID* ptGrid);
// Forgets the pointers without freeing.
void DrlgGridClear(SDRLGGRID* ptGrid);
// The grid exists and has cells (a null grid answers 0).
BOOL DrlgGridIsValid(const SDRLGGRID* ptGrid);
BOOL DrlgGridContains(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY);
int32_t DrlgGridGetCell(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY);
int32_t* DrlgGridGetCellPtr(SDRLGGRID* ptGrid, int32_t nX, int32_t nY);
// Applies operation eOp with the value to one cell; an operation outside the
// table is reported and does nothing.
void DrlgGridCellOp(SDRLGGRID* ptGrid, int32_t nX, int32_t nY, int32_t nValue, int32_t eOp);
// Every cell, row by row.
void DrlgGridFillOp(SDRLGGRID* ptGrid, int32_t nValue, int32_t eOp);
// Every cell of the first and last row and column.
void DrlgGridBorderOp(SDRLGGRID* ptGrid, int32_t nValue, int32_t eOp);
// The axis-parallel outline edge from the vertex to its successor: the start
// cell, the cells between and, with bLast, the end cell.
void DrlgGridLineOp(SDRLGGRID* ptGrid, const SDRLGVERTEX* ptVertex, int32_t nValue, int32_t eOp, BOOL bLast);
// A Bresenham line nWidth cells thick from the vertex to its successor, in
// coordinates relative to the rect; only cells inside the rect are operated.
void DrlgGridThickLineOp(SDRLGGRID* ptGrid, const SDRLGVERTEX* ptVertex, const SDRLGRECT* ptRect,
                         int32_t nValue, int32_t eOp, int32_t nWidth);
// ORs the value into the cell of every vertex of the list that lies in the grid.
void DrlgGridPointListOp(SDRLGGRID* ptGrid, const SDRLGVERTEX* ptVertices, int32_t nValue);
