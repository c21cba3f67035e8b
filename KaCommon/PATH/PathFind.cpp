// The two searches over the collision maps, A* and IDA*, with the direction
// tables they share with the direct step functions. Their state lives in
// one scratch area per thread, made once and sized to the searches' limits,
// so that games on worker threads never share it and never put it on the
// stack.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/PATH/PathInternal.h"
#include "KaCommon/UNITS/Units.h"

const int32_t gcPathDirX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int32_t gcPathDirY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

namespace
{

// ---------------------------------------------------------------------------
// Direction tables, indexed [dx + 2][dy + 2]
// ---------------------------------------------------------------------------

constexpr int32_t N = PATH_DIR_NULL;

constexpr int32_t sgcCoarse[5][5][3] = {
    {{5, 4, 6}, {4, 5, 6}, {4, 3, 5}, {4, 3, 2}, {3, 4, 2}},
    {{6, 5, 4}, {5, 4, 6}, {4, 3, 5}, {3, 4, 2}, {2, 3, 4}},
    {{6, 7, 5}, {6, 7, 5}, {6, 7, 5}, {2, 1, 3}, {2, 1, 3}},
    {{6, 7, 0}, {7, 0, 6}, {0, 1, 7}, {1, 0, 2}, {2, 1, 0}},
    {{7, 0, 6}, {0, 7, 6}, {0, 1, 7}, {0, 1, 2}, {1, 0, 2}},
};

constexpr int32_t sgcOrthogonal[5][5][3] = {
    {{4, 6, N}, {4, 6, N}, {4, 2, 6}, {4, 2, N}, {4, 2, N}},
    {{6, 4, N}, {4, 6, N}, {4, 2, 6}, {4, 2, N}, {2, 4, N}},
    {{6, 0, 4}, {6, 0, 4}, {6, 0, 4}, {2, 0, 4}, {2, 0, 4}},
    {{6, 0, N}, {0, 6, N}, {0, 2, 6}, {2, 0, N}, {2, 0, N}},
    {{0, 6, N}, {0, 6, N}, {0, 2, 6}, {0, 2, N}, {0, 2, N}},
};

// The table row and column of the way from one point to another: a nearly
// straight way keeps only the sign (or the low bit) of its small component.
void sPathCoarseIndex(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1, size_t* pnRow, size_t* pnColumn)
{
    int32_t nDX = nX1 - nX0;
    int32_t nDY = nY1 - nY0;
    const int32_t nAbsX = std::abs(nDX);
    const int32_t nAbsY = std::abs(nDY);
    if (nAbsX >= 2 * nAbsY)
    {
        nDY = nDY < 0 ? -1 : (nDY & 1);
    }
    else if (nAbsY >= 2 * nAbsX)
    {
        nDX = nDX < 0 ? -1 : (nDX & 1);
    }
    *pnRow = static_cast<size_t>(std::clamp(nDX, -2, 2) + 2);
    *pnColumn = static_cast<size_t>(std::clamp(nDY, -2, 2) + 2);
}

// ---------------------------------------------------------------------------
// Step lists
// ---------------------------------------------------------------------------

// Turns a route, read from its last cell back to the start, into the steps
// of the path: every cell whose move in differs from the move of the cell
// kept before it (the turning points and the last cell), in start-to-end
// order. Routes of fewer than nMinKept or of MAXPATHLEN or more such cells
// give no steps. pfnParent moves a cell to the one before it and answers
// false at the start.
template <typename PARENT>
int32_t sPathStepsFromRoute(SPATH* ptPath, int32_t nEnd, PARENT&& pfnParent, int32_t nMinKept)
{
    std::array<SPATHPOINT, MAXPATHLEN> tKept{};
    int32_t nKept = 0;
    int32_t nLastDX = 99;
    int32_t nLastDY = 99;
    int32_t nCell = nEnd;
    int32_t nX = 0;
    int32_t nY = 0;
    int32_t nParent = 0;
    int32_t nParentX = 0;
    int32_t nParentY = 0;
    pfnParent(nCell, &nX, &nY, nullptr, nullptr, nullptr);
    while (pfnParent(nCell, nullptr, nullptr, &nParent, &nParentX, &nParentY))
    {
        const int32_t nDX = nX - nParentX;
        const int32_t nDY = nY - nParentY;
        if (nDX != nLastDX || nDY != nLastDY)
        {
            if (nKept == MAXPATHLEN)
            {
                break;
            }
            tKept[static_cast<size_t>(nKept++)] = {static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};
            nLastDX = nDX;
            nLastDY = nDY;
        }
        nCell = nParent;
        nX = nParentX;
        nY = nParentY;
    }
    if (nKept < nMinKept || nKept >= MAXPATHLEN)
    {
        return 0;
    }
    for (int32_t i = 0; i < nKept; ++i)
    {
        ptPath->tSteps[i] = tKept[static_cast<size_t>(nKept - 1 - i)];
    }
    return nKept;
}

// ---------------------------------------------------------------------------
// Scratch of the searches
// ---------------------------------------------------------------------------

constexpr int32_t sgcAStarNodes = 200;
constexpr int32_t sgcAStarStack = 200;
// The cells one A* search looked at: at most 8 per node and the start, so
// a table of twice that many never fills.
constexpr size_t sgcAStarCells = 4096;
static_assert(sgcAStarCells >= 2 * (8 * sgcAStarNodes + 1) && (sgcAStarCells & (sgcAStarCells - 1)) == 0);
constexpr int32_t sgcIdaNodes = 900;
constexpr int32_t sgcIdaVisits = 10000;
constexpr int32_t MAXPROOM = 50000;
constexpr int32_t sgcIdaBorder = 3;
constexpr int32_t sgcIdaGrow = 10;
// Entry points into the A* open list, one per f above the start's.
constexpr int32_t sgcAStarFingers = 1024;
// How many lower f values an insertion looks at for an entry point.
constexpr int32_t sgcAStarFingerScan = 64;
// The cost grid covers the area's cells (width + 1 by height + 1) and a
// border of three on each side.
constexpr int32_t sgcIdaSpan = 1 + 2 * sgcIdaBorder + 1;

struct SASTARNODE
{
    int32_t nX;
    int32_t nY;
    int16_t nF;
    int16_t nG;
    int16_t nH;
    int16_t nParent;
    int16_t nOpenNext;
    int16_t nLinks;
    std::array<int16_t, 8> anLinks;
};

// A cell an A* search looked at: whether a unit fits there and its node.
struct SASTARCELL
{
    uint32_t dwStamp;
    int32_t nX;
    int32_t nY;
    int16_t nNode;
    int8_t nFree; // -1 not yet tested
};

struct SIDANODE
{
    int16_t nF;
    int16_t nH;
    int16_t nG;
    int16_t nTries;
    int32_t nX;
    int32_t nY;
    uint8_t bRow;
    uint8_t bCursor;
    uint8_t bHeading;
};

struct SPATHSCRATCH
{
    std::array<SASTARNODE, sgcAStarNodes> tAStar;
    std::array<SASTARCELL, sgcAStarCells> tCells;
    // Stamps the cells of the current search; older stamps read as empty.
    uint32_t dwCellStamp = 0;
    std::array<int16_t, sgcAStarStack> anStack;
    std::array<int16_t, sgcAStarFingers> anFingers;
    std::array<SIDANODE, sgcIdaNodes> tIda;
    std::vector<int32_t> vIdaGrid;
};

SPATHSCRATCH& sPathScratch()
{
    thread_local std::unique_ptr<SPATHSCRATCH> tlpScratch;
    if (tlpScratch == nullptr)
    {
        // The cost grid grows to what the thread's searches cover, so a
        // thread that never needs a large one holds none of its memory.
        tlpScratch = std::make_unique<SPATHSCRATCH>();
    }
    return *tlpScratch;
}

// ---------------------------------------------------------------------------
// A*
// ---------------------------------------------------------------------------

int32_t sPathMoveCost(int32_t nDX, int32_t nDY)
{
    return nDX != 0 && nDY != 0 ? 3 : 2;
}

class CAStar
{
public:
    CAStar(SPATHSCRATCH& tScratch, const SPATHINFO* ptInfo) : m_t(tScratch), m_ptInfo(ptInfo)
    {
        m_t.anFingers.fill(-1);
        if (++m_t.dwCellStamp == 0)
        {
            for (SASTARCELL& tCell : m_t.tCells)
            {
                tCell.dwStamp = 0;
            }
            m_t.dwCellStamp = 1;
        }
    }

    // The node nearest to the target that the search reached.
    int32_t Run()
    {
        const int16_t nStart = NewNode(m_ptInfo->tStartCoord.wX, m_ptInfo->tStartCoord.wY, -1, 0);
        Cell(Node(nStart).nX, Node(nStart).nY).nNode = nStart;
        m_nBaseF = Node(nStart).nF;
        AddOpen(nStart);
        int32_t nBest = -1;
        while (m_nOpenFirst >= 0)
        {
            const int16_t nNode = m_nOpenFirst;
            SASTARNODE& tNode = Node(nNode);
            m_nOpenFirst = tNode.nOpenNext;
            tNode.nOpenNext = sgcClosedMark;
            if (nBest < 0 || tNode.nH < Node(nBest).nH ||
                (tNode.nH == Node(nBest).nH && tNode.nG > Node(nBest).nG + 5))
            {
                nBest = nNode;
            }
            if (tNode.nH == 0 || !Expand(nNode))
            {
                break;
            }
        }
        return nBest;
    }

    // Reads a node's cell (pnX) or its parent (pnParent); false at the start.
    bool Parent(int32_t nNode, int32_t* pnX, int32_t* pnY, int32_t* pnParent, int32_t* pnParentX,
                int32_t* pnParentY)
    {
        const SASTARNODE& tNode = Node(nNode);
        if (pnX != nullptr)
        {
            *pnX = tNode.nX;
            *pnY = tNode.nY;
            return true;
        }
        if (tNode.nParent < 0)
        {
            return false;
        }
        *pnParent = tNode.nParent;
        *pnParentX = Node(tNode.nParent).nX;
        *pnParentY = Node(tNode.nParent).nY;
        return true;
    }

private:
    SASTARNODE& Node(int32_t nNode) { return m_t.tAStar[static_cast<size_t>(nNode)]; }

    int16_t NewNode(int32_t nX, int32_t nY, int16_t nParent, int32_t nG)
    {
        const int16_t nNode = m_nUsed++;
        SASTARNODE& tNode = Node(nNode);
        tNode = SASTARNODE{};
        tNode.nX = nX;
        tNode.nY = nY;
        tNode.nParent = nParent;
        tNode.nG = static_cast<int16_t>(nG);
        tNode.nH = static_cast<int16_t>(PathEstimate(nX, nY, m_ptInfo->tTarget.wX, m_ptInfo->tTarget.wY));
        tNode.nF = static_cast<int16_t>(tNode.nG + tNode.nH);
        tNode.nOpenNext = -1;
        return nNode;
    }

    // The cell's entry in this search's table, made empty on first sight.
    SASTARCELL& Cell(int32_t nX, int32_t nY)
    {
        size_t nAt =
            (static_cast<uint32_t>(nX) * 0x9E3779B1u ^ static_cast<uint32_t>(nY) * 0x85EBCA77u) >> 20;
        for (;; nAt = (nAt + 1) & (sgcAStarCells - 1))
        {
            SASTARCELL& tCell = m_t.tCells[nAt & (sgcAStarCells - 1)];
            if (tCell.dwStamp != m_t.dwCellStamp)
            {
                tCell = {m_t.dwCellStamp, nX, nY, -1, -1};
                return tCell;
            }
            if (tCell.nX == nX && tCell.nY == nY)
            {
                return tCell;
            }
        }
    }

    bool IsCellFree(SASTARCELL& tCell)
    {
        if (tCell.nFree < 0)
        {
            tCell.nFree = PathIsCellFree(m_ptInfo, tCell.nX, tCell.nY) ? 1 : 0;
        }
        return tCell.nFree != 0;
    }

    // Into the open list before the first node whose
    // f is equal or greater. Costs only fall, so every node before an open
    // node has an f at most the one that node entered with: the walk may
    // start after an open node that entered with a lower f (its finger).
    void AddOpen(int16_t nNode)
    {
        const int32_t nF = Node(nNode).nF;
        int16_t* pnLink = &m_nOpenFirst;
        if (const int16_t nFrom = FingerBelow(nF); nFrom >= 0)
        {
            pnLink = &Node(nFrom).nOpenNext;
        }
        while (*pnLink >= 0 && Node(*pnLink).nF < Node(nNode).nF)
        {
            pnLink = &Node(*pnLink).nOpenNext;
        }
        Node(nNode).nOpenNext = *pnLink;
        *pnLink = nNode;
        if (const int32_t nAt = nF - m_nBaseF; nAt >= 0 && nAt < sgcAStarFingers)
        {
            m_t.anFingers[static_cast<size_t>(nAt)] = nNode;
        }
    }

    // An open node that entered the list with an f below nF, or -1.
    int16_t FingerBelow(int32_t nF)
    {
        const int32_t nTop = std::min(nF - m_nBaseF, sgcAStarFingers) - 1;
        for (int32_t nAt = nTop; nAt >= 0 && nAt > nTop - sgcAStarFingerScan; --nAt)
        {
            int16_t& nFinger = m_t.anFingers[static_cast<size_t>(nAt)];
            if (nFinger >= 0 && Node(nFinger).nOpenNext == sgcClosedMark)
            {
                nFinger = -1;
            }
            if (nFinger >= 0)
            {
                return nFinger;
            }
        }
        return -1;
    }

    void Link(int16_t nFrom, int16_t nTo)
    {
        SASTARNODE& tFrom = Node(nFrom);
        if (tFrom.nLinks < static_cast<int16_t>(tFrom.anLinks.size()))
        {
            tFrom.anLinks[static_cast<size_t>(tFrom.nLinks++)] = nTo;
        }
    }

    // Whether the node gets the cheaper way through the parent.
    bool Improve(int16_t nNode, int16_t nParent, int32_t nG)
    {
        SASTARNODE& tNode = Node(nNode);
        if (nG >= tNode.nG)
        {
            return false;
        }
        tNode.nParent = nParent;
        tNode.nG = static_cast<int16_t>(nG);
        tNode.nF = static_cast<int16_t>(nG + tNode.nH);
        return true;
    }

    // Passes a closed node's lower cost on to the nodes it reached. A full
    // stack drops further improvements: every parent stays a neighbour, so
    // the route stays valid, only less short.
    void Propagate(int16_t nImproved)
    {
        int32_t nDepth = 0;
        m_t.anStack[static_cast<size_t>(nDepth++)] = nImproved;
        while (nDepth > 0)
        {
            const int16_t nNode = m_t.anStack[static_cast<size_t>(--nDepth)];
            const SASTARNODE& tNode = Node(nNode);
            for (int16_t i = 0; i < tNode.nLinks; ++i)
            {
                const int16_t nLinked = tNode.anLinks[static_cast<size_t>(i)];
                const SASTARNODE& tLinked = Node(nLinked);
                const int32_t nG = tNode.nG + sPathMoveCost(tLinked.nX - tNode.nX, tLinked.nY - tNode.nY);
                if (Improve(nLinked, nNode, nG) && nDepth < sgcAStarStack)
                {
                    m_t.anStack[static_cast<size_t>(nDepth++)] = nLinked;
                }
            }
        }
    }

    bool Expand(int16_t nNode)
    {
        static constexpr int32_t sgcOrderX[8] = {-1, -1, 1, 1, -1, 0, 1, 0};
        static constexpr int32_t sgcOrderY[8] = {-1, 1, -1, 1, 0, -1, 0, 1};
        for (size_t i = 0; i < 8; ++i)
        {
            const int32_t nX = Node(nNode).nX + sgcOrderX[i];
            const int32_t nY = Node(nNode).nY + sgcOrderY[i];
            SASTARCELL& tCell = Cell(nX, nY);
            if (!IsCellFree(tCell))
            {
                continue;
            }
            const int32_t nG = Node(nNode).nG + sPathMoveCost(sgcOrderX[i], sgcOrderY[i]);
            if (const int16_t nKnown = tCell.nNode; nKnown >= 0 && Node(nKnown).nOpenNext != sgcClosedMark)
            {
                Link(nNode, nKnown);
                Improve(nKnown, nNode, nG);
            }
            else if (nKnown >= 0)
            {
                Link(nNode, nKnown);
                if (Improve(nKnown, nNode, nG))
                {
                    Propagate(nKnown);
                }
            }
            else
            {
                if (m_nUsed >= sgcAStarNodes)
                {
                    return false;
                }
                const int16_t nNew = NewNode(nX, nY, nNode, nG);
                tCell.nNode = nNew;
                AddOpen(nNew);
                Link(nNode, nNew);
            }
        }
        return true;
    }

    SPATHSCRATCH& m_t;
    const SPATHINFO* m_ptInfo;
    // A closed node's open-list link.
    static constexpr int16_t sgcClosedMark = -2;

    int16_t m_nUsed = 0;
    int16_t m_nOpenFirst = -1;
    int32_t m_nBaseF = 0;
};

// Whether the eight cells two away from the target are all blocked.
bool sPathTargetSurrounded(const SPATHINFO* ptInfo)
{
    static constexpr int32_t sgcRingX[8] = {-2, -2, 2, 2, -2, 0, 2, 0};
    static constexpr int32_t sgcRingY[8] = {-2, 2, -2, 2, 0, -2, 0, 2};
    for (size_t i = 0; i < 8; ++i)
    {
        if (PathIsCellFree(ptInfo, ptInfo->tTarget.wX + sgcRingX[i], ptInfo->tTarget.wY + sgcRingY[i]))
        {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// IDA*
// ---------------------------------------------------------------------------

// Heading rows: the first heading of a node adds entry 0 to its parent's
// heading, each later one the next entry to its own.
constexpr int8_t sgcHeadingRows[8][8] = {
    {0, 1, 6, 3, 4, 5, 2, 7}, {0, 1, 6, 3, 1, 3, 6, 1}, {0, 1, 1, 1, 1, 1, 2, 7}, {1, 1, 1, 1, 1, 3, 6, 1},
    {6, 4, 3, 6, 1, 3, 2, 7}, {7, 7, 7, 7, 7, 5, 2, 7}, {0, 7, 7, 7, 7, 5, 2, 7}, {0, 7, 2, 5, 7, 5, 2, 7},
};

// Random heading changes of the wandering search.
constexpr std::array<int8_t, 32> sgcRandomTurns = {-2, -1, 0, 1, 2,  -2, -1, 0, 1, 2,  -2, -1, 0, 1, 2,  -2,
                                                   -1, 0,  1, 2, -2, -1, 0,  1, 2, -2, -1, 0,  1, 2, -1, 1};

// The search area: the start room joined with the target room, grown by 10
// along each axis the target room did not widen.
struct SIDAAREA
{
    int32_t nLeft;
    int32_t nTop;
    int32_t nWidth;
    int32_t nHeight;
};

SIDAAREA sPathIdaArea(const SPATHINFO* ptInfo)
{
    const SCOORDS& tStart = ptInfo->hRoomStart->tCoords;
    SIDAAREA tArea{tStart.nX, tStart.nY, tStart.nSizeGameX, tStart.nSizeGameY};
    if (ptInfo->hRoomTarget != nullptr && ptInfo->hRoomTarget != ptInfo->hRoomStart)
    {
        const SCOORDS& tTarget = ptInfo->hRoomTarget->tCoords;
        // From the lesser left edge to the other room's right edge; the same in y.
        const bool bStartLeft = tStart.nX <= tTarget.nX;
        tArea.nLeft = bStartLeft ? tStart.nX : tTarget.nX;
        tArea.nWidth =
            (bStartLeft ? tTarget.nX + tTarget.nSizeGameX : tStart.nX + tStart.nSizeGameX) - tArea.nLeft;
        const bool bStartTop = tStart.nY <= tTarget.nY;
        tArea.nTop = bStartTop ? tStart.nY : tTarget.nY;
        tArea.nHeight =
            (bStartTop ? tTarget.nY + tTarget.nSizeGameY : tStart.nY + tStart.nSizeGameY) - tArea.nTop;
    }
    if (tArea.nWidth == tStart.nSizeGameX)
    {
        tArea.nLeft -= sgcIdaGrow;
        tArea.nWidth += 2 * sgcIdaGrow;
    }
    if (tArea.nHeight == tStart.nSizeGameY)
    {
        tArea.nTop -= sgcIdaGrow;
        tArea.nHeight += 2 * sgcIdaGrow;
    }
    return tArea;
}

enum class IDARESULT
{
    FOUND,
    FAILED,    // this bound found nothing
    EXHAUSTED, // the nodes or the visits ran out: no larger bound either
};

class CIdaStar
{
public:
    CIdaStar(SPATHSCRATCH& tScratch, SPATHINFO* ptInfo, const SIDAAREA& tArea)
        : m_t(tScratch), m_ptInfo(ptInfo), m_tArea(tArea), m_nGridWidth(tArea.nWidth + sgcIdaSpan)
    {
        const size_t nCells =
            static_cast<size_t>(m_nGridWidth) * static_cast<size_t>(tArea.nHeight + sgcIdaSpan);
        if (m_t.vIdaGrid.size() < nCells)
        {
            m_t.vIdaGrid.resize(nCells);
        }
        std::fill_n(m_t.vIdaGrid.begin(), nCells, 0);
        // The start is never entered again, so it never becomes a step.
        const SPATHPOINT& tStart = ptInfo->tStartCoord;
        if (tStart.wX >= tArea.nLeft && tStart.wX <= tArea.nLeft + tArea.nWidth && tStart.wY >= tArea.nTop &&
            tStart.wY <= tArea.nTop + tArea.nHeight)
        {
            Grid(tStart.wX, tStart.wY) = 1;
        }
        const HUNIT hUnit = ptInfo->ptPath->hUnit;
        if (ptInfo->ePathType == PATH_TYPE_IDASTAR2 && hUnit != nullptr)
        {
            m_ptSeed = &hUnit->tSeed;
        }
    }

    // The number of steps found.
    int32_t Run()
    {
        const int32_t nH = Estimate(m_ptInfo->tStartCoord.wX, m_ptInfo->tStartCoord.wY);
        int32_t nBound = m_ptSeed != nullptr ? nH + nH / 2 : nH;
        const int32_t nLimit = std::max<int32_t>(nBound, m_ptInfo->bLimit);
        for (;;)
        {
            int32_t nEnd = 0;
            const IDARESULT eResult = Search(nBound, &nEnd);
            if (eResult == IDARESULT::FOUND)
            {
                return sPathStepsFromRoute(
                    m_ptInfo->ptPath, nEnd,
                    [this](int32_t nNode, int32_t* pnX, int32_t* pnY, int32_t* pnParent, int32_t* pnParentX,
                           int32_t* pnParentY)
                    {
                        if (pnX != nullptr)
                        {
                            *pnX = Node(nNode).nX;
                            *pnY = Node(nNode).nY;
                            return true;
                        }
                        if (nNode == 0)
                        {
                            return false;
                        }
                        *pnParent = nNode - 1;
                        *pnParentX = Node(nNode - 1).nX;
                        *pnParentY = Node(nNode - 1).nY;
                        return true;
                    },
                    2);
            }
            nBound += 5;
            if (eResult == IDARESULT::EXHAUSTED || nBound >= nLimit)
            {
                return 0;
            }
        }
    }

private:
    SIDANODE& Node(int32_t nNode) { return m_t.tIda[static_cast<size_t>(nNode)]; }

    int32_t Estimate(int32_t nX, int32_t nY) const
    {
        return PathEstimate(nX, nY, m_ptInfo->tTarget.wX, m_ptInfo->tTarget.wY);
    }

    int32_t RandomTurn() { return m_ptSeed != nullptr ? sgcRandomTurns[SeedNextRandom(m_ptSeed) & 31] : 0; }

    int32_t& Grid(int32_t nX, int32_t nY)
    {
        const int32_t nColumn = nX - m_tArea.nLeft + sgcIdaBorder;
        const int32_t nRow = nY - m_tArea.nTop + sgcIdaBorder;
        return m_t.vIdaGrid[static_cast<size_t>(nRow) * static_cast<size_t>(m_nGridWidth) +
                            static_cast<size_t>(nColumn)];
    }

    bool IsOutside(const SIDANODE& tNode) const
    {
        return tNode.nX < m_tArea.nLeft || tNode.nX > m_tArea.nLeft + m_tArea.nWidth ||
               tNode.nY < m_tArea.nTop || tNode.nY > m_tArea.nTop + m_tArea.nHeight;
    }

    // Moves the node on to its next heading; false when it has tried all.
    bool NextHeading(SIDANODE& tNode)
    {
        if (++tNode.nTries > 4)
        {
            return false;
        }
        const int32_t nTurn = sgcHeadingRows[tNode.bRow][tNode.bCursor++] + RandomTurn();
        tNode.bHeading = static_cast<uint8_t>((tNode.bHeading + nTurn) & 7);
        return true;
    }

    IDARESULT Search(int32_t nBound, int32_t* pnEnd)
    {
        SIDANODE& tRoot = Node(0);
        tRoot.nX = m_ptInfo->tStartCoord.wX;
        tRoot.nY = m_ptInfo->tStartCoord.wY;
        tRoot.nG = 0;
        tRoot.nH = static_cast<int16_t>(Estimate(tRoot.nX, tRoot.nY));
        tRoot.nF = tRoot.nH;
        tRoot.bHeading = static_cast<uint8_t>(
            PathGetCoarseDirection(tRoot.nX, tRoot.nY, m_ptInfo->tTarget.wX, m_ptInfo->tTarget.wY));
        tRoot.bRow = 0;
        tRoot.bCursor = 1;
        tRoot.nTries = -3;

        const int32_t nKindLimit = m_ptInfo->bTargetKind;
        int32_t nDepth = 0;
        for (int32_t nVisits = 0;; ++nVisits)
        {
            SIDANODE& tNode = Node(nDepth);
            if (tNode.nX == m_ptInfo->tTarget.wX && tNode.nY == m_ptInfo->tTarget.wY)
            {
                *pnEnd = nDepth;
                return IDARESULT::FOUND;
            }
            if (nVisits >= sgcIdaVisits)
            {
                return IDARESULT::EXHAUSTED;
            }
            if (IsOutside(tNode))
            {
                *pnEnd = nDepth;
                return IDARESULT::FOUND;
            }
            const int32_t nX = tNode.nX + gcPathDirX[tNode.bHeading];
            const int32_t nY = tNode.nY + gcPathDirY[tNode.bHeading];
            int32_t& nCell = Grid(nX, nY);
            const int32_t nG =
                tNode.nG + sPathMoveCost(gcPathDirX[tNode.bHeading], gcPathDirY[tNode.bHeading]);
            bool bEnter = false;
            if (nCell == 0 && !PathIsCellFree(m_ptInfo, nX, nY))
            {
                nCell = 1;
            }
            else if (nCell == 0 || nCell >= nG)
            {
                nCell = nG;
                bEnter = nG + Estimate(nX, nY) <= nBound;
            }
            if (bEnter)
            {
                if (nDepth + 1 >= sgcIdaNodes)
                {
                    return IDARESULT::EXHAUSTED;
                }
                SIDANODE& tChild = Node(nDepth + 1);
                tChild.nX = nX;
                tChild.nY = nY;
                tChild.nG = static_cast<int16_t>(nG);
                tChild.nH = static_cast<int16_t>(Estimate(nX, nY));
                tChild.nF = static_cast<int16_t>(nG + tChild.nH);
                tChild.nTries = 0;
                tChild.bRow = static_cast<uint8_t>(
                    (PathGetCoarseDirection(nX, nY, m_ptInfo->tTarget.wX, m_ptInfo->tTarget.wY) -
                     tNode.bHeading) &
                    7);
                tChild.bCursor = 1;
                tChild.bHeading = static_cast<uint8_t>(
                    (tNode.bHeading + sgcHeadingRows[tChild.bRow][0] + RandomTurn()) & 7);
                ++nDepth;
                if (tChild.nH < nKindLimit)
                {
                    *pnEnd = nDepth;
                    return IDARESULT::FOUND;
                }
                continue;
            }
            // This heading leads nowhere: the next one, going back up the
            // walk past every node that has tried all of its headings.
            while (!NextHeading(Node(nDepth)))
            {
                if (--nDepth < 0)
                {
                    return IDARESULT::FAILED;
                }
            }
        }
    }

    SPATHSCRATCH& m_t;
    SPATHINFO* m_ptInfo;
    SIDAAREA m_tArea;
    int32_t m_nGridWidth;
    SSEED* m_ptSeed = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

bool PathIsCellFree(const SPATHINFO* ptInfo, int32_t nX, int32_t nY)
{
    return CollisionIsBlockedWithPattern(ptInfo->hRoomStart, nX, nY, ptInfo->nPattern, ptInfo->dwBlockMask) ==
           0;
}

int32_t PathEstimate(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1)
{
    const int32_t nDX = std::abs(nX1 - nX0);
    const int32_t nDY = std::abs(nY1 - nY0);
    return 2 * std::max(nDX, nDY) + std::min(nDX, nDY);
}

int32_t PathGetCoarseDirection(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1)
{
    size_t nRow = 0;
    size_t nColumn = 0;
    sPathCoarseIndex(nX0, nY0, nX1, nY1, &nRow, &nColumn);
    return sgcCoarse[nRow][nColumn][0];
}

void PathGetCoarseDirections(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1, int32_t* pnDirs)
{
    size_t nRow = 0;
    size_t nColumn = 0;
    sPathCoarseIndex(nX0, nY0, nX1, nY1, &nRow, &nColumn);
    std::copy_n(sgcCoarse[nRow][nColumn], 3, pnDirs);
}

void PathGetOrthogonalDirections(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1, int32_t* pnDirs)
{
    size_t nRow = 0;
    size_t nColumn = 0;
    sPathCoarseIndex(nX0, nY0, nX1, nY1, &nRow, &nColumn);
    std::copy_n(sgcOrthogonal[nRow][nColumn], 3, pnDirs);
}

// ---------------------------------------------------------------------------
// The searches
// ---------------------------------------------------------------------------

int32_t PathAStar(SPATHINFO* ptInfo)
{
    if (ptInfo->ptPath->hTarget != nullptr && sPathTargetSurrounded(ptInfo))
    {
        return 0;
    }
    CAStar tSearch(sPathScratch(), ptInfo);
    const int32_t nBest = tSearch.Run();
    return sPathStepsFromRoute(
        ptInfo->ptPath, nBest,
        [&tSearch](int32_t nNode, int32_t* pnX, int32_t* pnY, int32_t* pnParent, int32_t* pnParentX,
                   int32_t* pnParentY)
        { return tSearch.Parent(nNode, pnX, pnY, pnParent, pnParentX, pnParentY); },
        1);
}

int32_t PathIdaStar(SPATHINFO* ptInfo)
{
    ptInfo->bTargetKind = static_cast<uint8_t>(ptInfo->bTargetKind * 2);
    const SIDAAREA tArea = sPathIdaArea(ptInfo);
    if (tArea.nWidth <= 0 || tArea.nHeight <= 0 ||
        static_cast<int64_t>(tArea.nWidth) * tArea.nHeight > MAXPROOM)
    {
        // One large room must not end a server of many games: this unit
        // simply gets no steps.
        PaluAssertWarn("ptRoomCoords->nSizeGameX * ptRoomCoords->nSizeGameY <= MAXPROOM", __FILE__, __LINE__);
        return 0;
    }
    CIdaStar tSearch(sPathScratch(), ptInfo, tArea);
    return tSearch.Run();
}
