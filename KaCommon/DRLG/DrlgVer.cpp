// Room outlines: the ring of a rectangle's corners, split at the ends of the
// room and level links that touch its edges.
#include "KaCommon/DRLG/DrlgVer.h"

#include "KaCommon/DRLG/DrlgRoom.h"

namespace
{

// Turns a room's rectangle into a closed ring of vertices and cuts its edges where linked
// rectangles begin and end. The builder makes four corners, closes them into a ring, then handles
// each link by inserting vertices and marking the one where the shared stretch starts. Edge n runs
// from corner n to corner n + 1, and a link's direction is used directly as that edge number.
// Coordinates stay absolute while links are compared and become relative in a last pass. The ring
// has no null end, so walkers must stop on returning to the head.
constexpr int32_t DRLGVER_EDGES = 4;

// Puts a new vertex of the flag at (x, y) right after the given one.
SDRLGVERTEX* sDrlgInsertVertexAfter(HPALUPOOL hPool, SDRLGVERTEX* ptAfter, uint8_t bFlag, int32_t nX,
                                    int32_t nY)
{
    SDRLGVERTEX* ptVertex = DrlgAllocVertex(hPool, bFlag);
    ptVertex->nX = nX;
    ptVertex->nY = nY;
    ptVertex->ptNext = ptAfter->ptNext;
    ptAfter->ptNext = ptVertex;
    return ptVertex;
}

// The point at coordinate nAlong on edge nEdge of the corner ring.
void sDrlgEdgePoint(const SDRLGRECT& tRect, int32_t nEdge, int32_t nAlong, int32_t* pnX, int32_t* pnY)
{
    const bool bAlongY = nEdge == 0 || nEdge == 2;
    *pnX = bAlongY ? (nEdge == 0 ? tRect.nX : tRect.nX + tRect.nWidth) : nAlong;
    *pnY = bAlongY ? nAlong : (nEdge == 1 ? tRect.nY : tRect.nY + tRect.nHeight);
}

// The rectangle counted one cell less wide and high.
SDRLGRECT sDrlgShrink(const SDRLGRECT& tRect)
{
    // The origin stays put; a size of 1 becomes 0, so opposite corners then share a coordinate.
    return SDRLGRECT{tRect.nX, tRect.nY, tRect.nWidth - 1, tRect.nHeight - 1};
}

} // namespace

SDRLGVERTEX* DrlgAllocVertex(HPALUPOOL hPool, uint8_t bFlag)
{
    auto* ptVertex =
        static_cast<SDRLGVERTEX*>(PaluAllocPoolMemory(hPool, sizeof(SDRLGVERTEX), __FILE__, __LINE__));
    PALU_ASSERT(ptVertex);
    // Position and successor are left to the caller, which must set both before the ring is
    // walked.
    ptVertex->bFlag = bFlag;
    return ptVertex;
}

void DrlgBuildOutline(HPALUPOOL hPool, SDRLGVERTEX** pptVertexFirst, const SDRLGRECT* ptRect, uint8_t bFlag,
                      const SDRLGLINK* ptLinks)
{
    PALU_ASSERT(pptVertexFirst);
    PALU_ASSERT(ptRect);
    // The rectangles are shrunk in local copies; the callers' stay as they are.
    const SDRLGRECT tRect = sDrlgShrink(*ptRect);
    SDRLGVERTEX* aptCorners[DRLGVER_EDGES] = {};
    const int32_t anCornerX[DRLGVER_EDGES] = {tRect.nX, tRect.nX, tRect.nX + tRect.nWidth,
                                              tRect.nX + tRect.nWidth};
    const int32_t anCornerY[DRLGVER_EDGES] = {tRect.nY + tRect.nHeight, tRect.nY, tRect.nY,
                                              tRect.nY + tRect.nHeight};
    for (int32_t nCorner = 0; nCorner < DRLGVER_EDGES; ++nCorner)
    {
        aptCorners[nCorner] = DrlgAllocVertex(hPool, bFlag);
        aptCorners[nCorner]->nX = anCornerX[nCorner];
        aptCorners[nCorner]->nY = anCornerY[nCorner];
    }
    for (int32_t nCorner = 0; nCorner < DRLGVER_EDGES; ++nCorner)
    {
        aptCorners[nCorner]->ptNext = aptCorners[(nCorner + 1) % DRLGVER_EDGES];
    }

    for (const SDRLGLINK* ptLink = ptLinks; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        const int32_t nEdge = ptLink->nDir;
        if (nEdge < 0 || nEdge >= DRLGVER_EDGES)
        {
            PaluAssertWarn("FALSE", __FILE__, __LINE__);
            continue;
        }
        // A link without a rectangle of its own takes the room's, so it spans the whole edge and
        // adds no vertices.
        const SDRLGRECT tOther = sDrlgShrink(ptLink->ptOtherRect != nullptr ? *ptLink->ptOtherRect : *ptRect);
        // Edges 0 and 3 run toward lower coordinates, 1 and 2 toward higher.
        const int32_t nSign = (nEdge == 0 || nEdge == 3) ? -1 : 1;
        const bool bAlongY = nEdge == 0 || nEdge == 2;
        const int32_t nLow = bAlongY ? tOther.nY : tOther.nX;
        const int32_t nHigh = bAlongY ? tOther.nY + tOther.nHeight : tOther.nX + tOther.nWidth;
        // Near and far follow the direction of travel. Example: the shrunk room spans y 20 to 27
        // and the link y 22 to 25 on edge 0, so near is 25, far 22, and the edge reads 27, 25
        // (marked), 22, 20.
        const int32_t nNear = nSign < 0 ? nHigh : nLow;
        const int32_t nFar = nSign < 0 ? nLow : nHigh;
        SDRLGVERTEX* ptStart = aptCorners[nEdge];
        const SDRLGVERTEX* ptEnd = aptCorners[(nEdge + 1) % DRLGVER_EDGES];
        const int32_t nStart = bAlongY ? ptStart->nY : ptStart->nX;
        const int32_t nEndAt = bAlongY ? ptEnd->nY : ptEnd->nX;

        SDRLGVERTEX* ptMarked = nullptr;
        // Multiplying by the sign lets one comparison serve edges running either way.
        if (nNear * nSign > nStart * nSign)
        {
            if (nNear * nSign > nEndAt * nSign)
            {
                continue; // wholly past the edge
            }
            int32_t nX = 0;
            int32_t nY = 0;
            sDrlgEdgePoint(tRect, nEdge, nNear, &nX, &nY);
            // Insertion is right behind the corner, ahead of vertices from earlier links, so the
            // links of one edge must arrive farthest first to keep the ring in order.
            ptMarked = sDrlgInsertVertexAfter(hPool, ptStart, bFlag, nX, nY);
        }
        else
        {
            if (nFar * nSign < nStart * nSign)
            {
                continue; // wholly before the edge
            }
            ptMarked = ptStart;
        }
        // The mark covers the stretch up to the next vertex; the far vertex inserted below stays
        // unmarked and begins the unshared rest.
        ptMarked->bEdgeKind |= DRLGVERTEX_EDGE_LINKED;
        if (ptLink->nValue != 0)
        {
            ptMarked->bEdgeKind |= DRLGVERTEX_EDGE_VALUE;
        }
        if (nFar * nSign < nEndAt * nSign)
        {
            int32_t nX = 0;
            int32_t nY = 0;
            sDrlgEdgePoint(tRect, nEdge, nFar, &nX, &nY);
            sDrlgInsertVertexAfter(hPool, ptMarked, bFlag, nX, nY);
        }
    }

    // Relative to the rectangle's origin.
    SDRLGVERTEX* ptVertex = aptCorners[0];
    // Runs only after all links, whose rectangles are compared in absolute coordinates.
    do
    {
        ptVertex->nX -= tRect.nX;
        ptVertex->nY -= tRect.nY;
        ptVertex = ptVertex->ptNext;
    } while (ptVertex != aptCorners[0]);
    *pptVertexFirst = aptCorners[0];
}

void DrlgFreeOutline(HPALUPOOL hPool, SDRLGVERTEX** pptVertexFirst)
{
    PALU_ASSERT(pptVertexFirst);
    SDRLGVERTEX* ptFirst = *pptVertexFirst;
    SDRLGVERTEX* ptVertex = ptFirst;
    while (ptVertex != nullptr)
    {
        // The successor is read before its vertex is freed; the head is afterwards compared by
        // address alone. An empty outline skips the loop.
        SDRLGVERTEX* ptNext = ptVertex->ptNext;
        PaluFreePoolMemory(hPool, ptVertex, __FILE__, __LINE__);
        ptVertex = ptNext == ptFirst ? nullptr : ptNext;
    }
    *pptVertexFirst = nullptr;
}

void DrlgGetVertexDirection(const SDRLGVERTEX* ptVertex, int32_t* pnDX, int32_t* pnDY)
{
    PALU_ASSERT(ptVertex);
    PALU_ASSERT(ptVertex->ptNext);
    PALU_ASSERT(pnDX);
    PALU_ASSERT(pnDY);
    // From (0, 5) to (0, 2) the result is (0, -1); two vertices on one point give (0, 0).
    const int32_t nDX = ptVertex->ptNext->nX - ptVertex->nX;
    const int32_t nDY = ptVertex->ptNext->nY - ptVertex->nY;
    *pnDX = (nDX > 0) - (nDX < 0);
    *pnDY = (nDY > 0) - (nDY < 0);
}
