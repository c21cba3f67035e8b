// Room outlines: the corner ring split where linked rooms and levels touch
// its edges, the edge kinds of the linked edges, and the outline drawn into a
// grid edge by edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgVer.h"
#include "support/PoolLeak.h"
#include "support/TestSupport.h"

namespace
{

// The outline's rectangle: 10 x 10 tiles at (20, 30); its corners lie on its
// last cells, (0, 9) (0, 0) (9, 0) (9, 9) relative to it.
constexpr SDRLGRECT kRoom{20, 30, 10, 10};

struct SLinkSpec
{
    int32_t nDir;
    SDRLGRECT tRect;
    int32_t nValue;
    bool bOwnRect; // the link has no rectangle: the room's own is used
};

class DrlgVerTest : public ::testing::Test
{
protected:
    // Builds the outline of the rect with links made from the specs, in list
    // order; the link records live in the fixture.
    SDRLGVERTEX* Build(const SDRLGRECT& tRect, const std::vector<SLinkSpec>& vSpecs)
    {
        m_vRects.clear();
        m_vLinks.assign(vSpecs.size(), SDRLGLINK{});
        m_vRects.reserve(vSpecs.size());
        for (size_t nLink = 0; nLink < vSpecs.size(); ++nLink)
        {
            m_vRects.push_back(vSpecs[nLink].tRect);
            SDRLGLINK& tLink = m_vLinks[nLink];
            tLink.nDir = vSpecs[nLink].nDir;
            tLink.nValue = vSpecs[nLink].nValue;
            tLink.ptOtherRect = vSpecs[nLink].bOwnRect ? nullptr : &m_vRects[nLink];
            tLink.ptNext = nLink + 1 < vSpecs.size() ? &m_vLinks[nLink + 1] : nullptr;
        }
        SDRLGVERTEX* ptFirst = nullptr;
        DrlgBuildOutline(m_hPool, &ptFirst, &tRect, 7, m_vLinks.empty() ? nullptr : m_vLinks.data());
        return ptFirst;
    }

    // The ring as "x,y" per vertex, followed by "*" and the edge kind when it
    // is not 0.
    static std::string Ring(const SDRLGVERTEX* ptFirst)
    {
        std::string sRing;
        const SDRLGVERTEX* ptVertex = ptFirst;
        do
        {
            sRing += std::to_string(ptVertex->nX) + "," + std::to_string(ptVertex->nY);
            if (ptVertex->bEdgeKind != 0)
            {
                sRing += "*" + std::to_string(ptVertex->bEdgeKind);
            }
            sRing += " ";
            EXPECT_EQ(ptVertex->bFlag, 7);
            ptVertex = ptVertex->ptNext;
        } while (ptVertex != ptFirst);
        return sRing;
    }

    katest::TestPool m_tPool{"DrlgVerTest"};
    HPALUPOOL m_hPool = m_tPool.Get();
    std::vector<SDRLGRECT> m_vRects;
    std::vector<SDRLGLINK> m_vLinks;
};

TEST_F(DrlgVerTest, LinksSplitTheEdgesTheyTouchAndMarkTheSharedStretches)
{
    struct SCase
    {
        const char* szName;
        std::vector<SLinkSpec> vLinks;
        const char* szRing;
    };
    const std::vector<SCase> atCases = {
        {"no links", {}, "0,9 0,0 9,0 9,9 "},
        {"a whole edge", {{1, {20, 20, 10, 10}, 0, false}}, "0,9 0,0*1 9,0 9,9 "},
        {"the middle of an edge", {{2, {30, 33, 10, 4}, 2, false}}, "0,9 0,0 9,0 9,3*3 9,6 9,9 "},
        // An L-shaped level: one neighbour along the top from the corner on,
        // another along the lower part of the right side.
        {"L-shaped neighbours",
         {{1, {15, 20, 10, 10}, 0, false}, {2, {30, 35, 10, 10}, 1, false}},
         "0,9 0,0*1 4,0 9,0 9,5*3 9,9 "},
        {"wholly before the edge", {{0, {10, 40, 10, 5}, 0, false}}, "0,9 0,0 9,0 9,9 "},
        {"wholly past the edge", {{3, {5, 40, 10, 10}, 0, false}}, "0,9 0,0 9,0 9,9 "},
        // In the order of the level links (greater x first on edge 1) the
        // vertices come out in ring order.
        {"two links on one edge",
         {{1, {26, 20, 3, 10}, 0, false}, {1, {21, 20, 3, 10}, 0, false}},
         "0,9 0,0 1,0*1 3,0 6,0*1 8,0 9,0 9,9 "},
        {"no rectangle: the room's own", {{3, {}, 5, true}}, "0,9 0,0 9,0 9,9*3 "},
    };
    for (const SCase& tCase : atCases)
    {
        SDRLGVERTEX* ptFirst = Build(kRoom, tCase.vLinks);
        EXPECT_EQ(Ring(ptFirst), tCase.szRing) << tCase.szName;
        DrlgFreeOutline(m_hPool, &ptFirst);
        EXPECT_EQ(ptFirst, nullptr);
    }
}

TEST_F(DrlgVerTest, ALinkOfNoDirectionIsReportedAndLeftOut)
{
    katest::LogCapture tLog;
    SDRLGVERTEX* ptFirst = Build(kRoom, {{4, {20, 20, 10, 10}, 0, false}, {-1, {20, 20, 10, 10}, 0, false}});
    EXPECT_EQ(Ring(ptFirst), "0,9 0,0 9,0 9,9 ");
    EXPECT_EQ(tLog.Count("FALSE"), 2U);
    EXPECT_EQ(m_vRects[0].nWidth, 10) << "the linked rectangles are left as they were";
    DrlgFreeOutline(m_hPool, &ptFirst);
}

TEST_F(DrlgVerTest, TheEdgesDrawnOneByOneAreTheGridsBorderEachCellOnce)
{
    const SDRLGRECT tRect{0, 0, 10, 6};
    SDRLGVERTEX* ptFirst = Build(tRect, {{1, {-5, -10, 10, 10}, 0, false}, {2, {10, 2, 10, 10}, 1, false}});
    SDRLGGRID tDrawn{};
    SDRLGGRID tBorder{};
    DrlgGridAlloc(m_hPool, &tDrawn, 10, 6);
    DrlgGridAlloc(m_hPool, &tBorder, 10, 6);
    int32_t nVertices = 0;
    const SDRLGVERTEX* ptVertex = ptFirst;
    do
    {
        int32_t nDX = 0;
        int32_t nDY = 0;
        DrlgGetVertexDirection(ptVertex, &nDX, &nDY);
        EXPECT_TRUE((nDX == 0) != (nDY == 0)) << "every edge is axis-parallel and not empty";
        DrlgGridLineOp(&tDrawn, ptVertex, 1, DRLGGRIDOP_XOR, 0);
        ++nVertices;
        ptVertex = ptVertex->ptNext;
    } while (ptVertex != ptFirst);
    EXPECT_EQ(nVertices, 6);
    DrlgGridBorderOp(&tBorder, 1, DRLGGRIDOP_OR);
    for (int32_t nY = 0; nY < 6; ++nY)
    {
        for (int32_t nX = 0; nX < 10; ++nX)
        {
            EXPECT_EQ(DrlgGridGetCell(&tDrawn, nX, nY), DrlgGridGetCell(&tBorder, nX, nY)) << nX << "," << nY;
        }
    }
    DrlgGridFree(m_hPool, &tDrawn);
    DrlgGridFree(m_hPool, &tBorder);
    DrlgFreeOutline(m_hPool, &ptFirst);
}

} // namespace
