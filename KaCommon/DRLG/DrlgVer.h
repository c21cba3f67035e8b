#pragma once
// Room outlines: the closed ring of vertices around a room's rectangle, split
// where linked rooms or levels touch its edges; the outdoor generator draws
// them into its grids.
// Null handles: a null pool means the general heap; every other null argument
// is a fatal assertion.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "Platform/Palu/Palu.h"

struct SDRLGLINK;

// bEdgeKind of a vertex: the edge to the next vertex is shared with a link,
// and that link has a nonzero value.
constexpr uint8_t DRLGVERTEX_EDGE_LINKED = 0x1;
constexpr uint8_t DRLGVERTEX_EDGE_VALUE = 0x2;

// One outline vertex; the vertices of an outline form a ring.
struct SDRLGVERTEX
{
    int32_t nX; // relative to the outline's rectangle once built
    int32_t nY;
    uint8_t bFlag;     // the caller's flag
    uint8_t bEdgeKind; // DRLGVERTEX_EDGE_*
    SDRLGVERTEX* ptNext;
};

// A zeroed vertex of the pool carrying the flag.
SDRLGVERTEX* DrlgAllocVertex(HPALUPOOL hPool, uint8_t bFlag);
// Builds the ring around the rectangle (width and height counted one less, so
// that a rectangle of w x h cells has its corners on its last cells) with a
// vertex where each link of the list starts or ends inside an edge; links in
// the order of DrlgAddLevelLink come out in ring order. *pptVertexFirst gets
// the vertex at (x, y + h).
void DrlgBuildOutline(HPALUPOOL hPool, SDRLGVERTEX** pptVertexFirst, const SDRLGRECT* ptRect, uint8_t bFlag,
                      const SDRLGLINK* ptLinks);
// Frees every vertex of the ring and empties the head.
void DrlgFreeOutline(HPALUPOOL hPool, SDRLGVERTEX** pptVertexFirst);
// The signs (-1, 0, 1) of the successor's position minus the vertex's.
void DrlgGetVertexDirection(const SDRLGVERTEX* ptVertex, int32_t* pnDX, int32_t* pnDY);
