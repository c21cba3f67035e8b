// Missile streams: the elements laid along the path's steps (the two
// worked examples, fewer steps than segments, shrinking paths), the refused
// segment lengths, the stream record's life and the hit test over the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/MISSILES/MisStream.h"
#include "KaCommon/MISSILES/Missile.h"
#include "support/DeathTests.h"
#include "support/KaWorld.h"
#include "support/TestSupport.h"

namespace
{

struct SCREATECALL
{
    int32_t nX;
    int32_t nRemaining;
    int32_t eKind;
    uint8_t nDirection;
};

// The caller's context: every create call, in order.
struct SRECORDER
{
    std::vector<SCREATECALL> vCalls;
};

// An element tells how it was last made: 1000 * (kind + 1) + remaining.
uint32_t sCreate(void* pContext, uint32_t, int32_t nX, int32_t, int32_t nRemaining, int32_t eKind,
                 uint8_t nDirection)
{
    static_cast<SRECORDER*>(pContext)->vCalls.push_back({nX, nRemaining, eKind, nDirection});
    return static_cast<uint32_t>(1000 * (eKind + 1) + nRemaining);
}

std::vector<uint32_t> sgvFreed;

void sFree(uint32_t dwElement)
{
    sgvFreed.push_back(dwElement);
}

std::vector<HUNIT> sgvHits;

void sHit(HUNIT, HUNIT hHit)
{
    sgvHits.push_back(hHit);
}

class MisStreamTest : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    void SetUp() override
    {
        sgvFreed.clear();
        sgvHits.clear();
        m_hMissile = m_tUnits.Place(UNIT_MISSILE, 0, 15, 15);
        MissileAllocData(m_hMissile);
    }
    void TearDown() override { MisStreamFree(m_hMissile); }

    // Aims the missile where the path that the stream recomputes (a search
    // of type 16) has nSteps steps, keeping the missile's seed so that the
    // stream's own recompute finds the same steps; answers them.
    std::vector<SPATHPOINT> SetSteps(int32_t nSteps)
    {
        const HPATH hPath = m_hMissile->hPath;
        const SSEED tSeed = m_hMissile->tSeed;
        for (int32_t nY = 1; nY < 20; ++nY)
        {
            for (int32_t nX = 1; nX < 20; ++nX)
            {
                m_hMissile->tSeed = tSeed;
                PathSetTargetPos(hPath, nX, nY);
                PathSetType(hPath, PATH_TYPE_IDASTAR2);
                const int32_t nFound = PathUpdate(hPath, m_hMissile, 0);
                SPATHPOINT* ptSteps = nullptr;
                PathGetSteps(hPath, &ptSteps);
                const std::vector<SPATHPOINT> vSteps(ptSteps, ptSteps + nFound);
                m_hMissile->tSeed = tSeed;
                PathSetTargetPos(hPath, nX, nY);
                if (nFound == nSteps)
                {
                    return vSteps;
                }
            }
        }
        ADD_FAILURE() << "no target gives " << nSteps << " steps";
        return {};
    }

    std::vector<uint32_t> Elements() const
    {
        const SMISSTREAM* ptStream = MissileGetStream(m_hMissile);
        return {ptStream->pdwElements, ptStream->pdwElements + ptStream->nCount};
    }

    int32_t Update(int32_t nTotal, int32_t nSegment)
    {
        return MisStreamUpdate(&m_tRecorder, m_hMissile, nTotal, nSegment, &sCreate, &sFree);
    }

    katest::UnitsInRoom m_tUnits{"missile stream test", 0, 0, 20, 20};
    HUNIT m_hMissile = nullptr;
    SRECORDER m_tRecorder;
};

TEST_F(MisStreamTest, PathWithoutStepsMakesNothing)
{
    MisStreamAlloc(m_hMissile);
    PathSetTargetPos(m_hMissile->hPath, 15, 15); // its own cell: no steps
    EXPECT_EQ(Update(8, 2), 0);
    EXPECT_TRUE(m_tRecorder.vCalls.empty());
    EXPECT_TRUE(sgvFreed.empty());
}

TEST_F(MisStreamTest, SegmentsStartEveryStepsPerSegmentSteps)
{
    MisStreamAlloc(m_hMissile);
    const std::vector<SPATHPOINT> vSteps = SetSteps(9); // M = 8; T = 8, L = 2: N = 4, Q = 2
    EXPECT_EQ(Update(8, 2), 8);
    EXPECT_EQ(Elements(), (std::vector<uint32_t>{1008, 1008, 2008, 1006, 2006, 1004, 2004, 1002}));
    EXPECT_EQ(m_tRecorder.vCalls.size(), 8u);
    // Each element faces from the next step back to its own.
    ASSERT_EQ(vSteps.size(), 9u);
    EXPECT_EQ(m_tRecorder.vCalls[0].nDirection,
              PathComputeDirection(vSteps[1].wX, vSteps[1].wY, vSteps[0].wX, vSteps[0].wY));
    EXPECT_TRUE(sgvFreed.empty());
}

TEST_F(MisStreamTest, FewerStepsThanSegmentsAddExtraElements)
{
    MisStreamAlloc(m_hMissile);
    SetSteps(3); // M = 2; T = 10, L = 2: N = 5, Q = 0, F = 6
    EXPECT_EQ(Update(10, 2), 5);
    std::vector<std::pair<int32_t, int32_t>> vKindAndRemaining;
    for (const SCREATECALL& tCall : m_tRecorder.vCalls)
    {
        vKindAndRemaining.emplace_back(tCall.eKind, tCall.nRemaining);
    }
    EXPECT_EQ(vKindAndRemaining, (std::vector<std::pair<int32_t, int32_t>>{{1, 10}, {2, 8}, {1, 6}, {2, 4}}));
    EXPECT_EQ(Elements(), (std::vector<uint32_t>{3008, 3004, 0, 0, 0}));
    EXPECT_EQ(sgvFreed, (std::vector<uint32_t>{0, 0, 0})); // the entries beyond the steps
}

TEST_F(MisStreamTest, ShorterPathFreesTheEntriesBeyondIt)
{
    MisStreamAlloc(m_hMissile);
    SetSteps(9);
    Update(8, 2);
    SetSteps(4); // M = 3
    EXPECT_EQ(Update(8, 2), 8);
    EXPECT_EQ(sgvFreed, (std::vector<uint32_t>{1006, 2006, 1004, 2004, 1002}));
    const std::vector<uint32_t> vElements = Elements();
    EXPECT_EQ(std::vector<uint32_t>(vElements.begin() + 3, vElements.end()), std::vector<uint32_t>(5, 0));
}

TEST_F(MisStreamTest, SegmentLengthsThatCannotDivideAreRefused)
{
    MisStreamAlloc(m_hMissile);
    SetSteps(5);
    const katest::LogCapture tLog;
    for (const auto& [nTotal, nSegment] : {std::pair{8, 0}, std::pair{1, 2}, std::pair{8, -2}})
    {
        EXPECT_EQ(Update(nTotal, nSegment), 0);
    }
    EXPECT_TRUE(m_tRecorder.vCalls.empty());
    EXPECT_EQ(MissileGetStream(m_hMissile)->nCount, 0);
}

TEST_F(MisStreamTest, UpdateNeedsTheStreamAndACreateCallback)
{
    SetSteps(3);
    EXPECT_DEATH(Update(8, 2), "ptStream");
    MisStreamAlloc(m_hMissile);
    EXPECT_DEATH(MisStreamUpdate(&m_tRecorder, m_hMissile, 8, 2, nullptr, &sFree), "pfnCreate");
}

TEST_F(MisStreamTest, StreamIsKeptUntilFreedAndThenForgotten)
{
    SMISSTREAM* ptStream = MisStreamAlloc(m_hMissile);
    EXPECT_EQ(MisStreamAlloc(m_hMissile), ptStream);
    EXPECT_EQ(MissileGetStream(m_hMissile), ptStream);
    MisStreamFree(m_hMissile);
    EXPECT_EQ(MissileGetStream(m_hMissile), nullptr);
    MisStreamFree(m_hMissile); // nothing left to free

    // A unit that is not a missile keeps no stream: each call makes a fresh record.
    const HUNIT hMonster = m_tUnits.Place(UNIT_MONSTER, 0, 1, 1);
    EXPECT_NE(MisStreamAlloc(hMonster), MisStreamAlloc(hMonster));
}

TEST_F(MisStreamTest, HitTestReportsUnitsOnStepsWhoseBitsMeetTheMask)
{
    constexpr uint32_t kMissileBlock = 0x4;
    const std::vector<SPATHPOINT> vSteps = SetSteps(7);
    ASSERT_EQ(vSteps.size(), 7u);
    // Three steps apart, so that footprints of size 1 do not meet.
    auto fnApart = [](const SPATHPOINT& tA, const SPATHPOINT& tB)
    { return std::abs(tA.wX - tB.wX) > 1 || std::abs(tA.wY - tB.wY) > 1; };
    const SPATHPOINT tStruck = vSteps[2];
    const auto itEmpty = std::find_if(vSteps.begin(), vSteps.end(),
                                      [&](const SPATHPOINT& tStep) { return fnApart(tStep, tStruck); });
    ASSERT_NE(itEmpty, vSteps.end());
    const auto itPassed = std::find_if(vSteps.begin(), vSteps.end(),
                                       [&](const SPATHPOINT& tStep)
                                       { return fnApart(tStep, tStruck) && fnApart(tStep, *itEmpty); });
    ASSERT_NE(itPassed, vSteps.end());
    std::vector<uint16_t> vMasks(20 * 20, 0);
    auto fnCell = [&vMasks](const SPATHPOINT& tPoint) -> uint16_t&
    { return vMasks[tPoint.wY * 20u + tPoint.wX]; };
    fnCell(tStruck) = kMissileBlock;  // a unit stands here: hit
    fnCell(*itEmpty) = kMissileBlock; // nobody here
    SCOLLISIONMAP tMap{m_tUnits.Room()->tCoords, vMasks.data()};
    m_tUnits.Room()->ptCollisionMap = &tMap;
    // Players: their size needs no tables.
    const HUNIT hStruck = m_tUnits.Place(UNIT_PLAYER, 0, tStruck.wX, tStruck.wY);
    m_tUnits.Place(UNIT_PLAYER, 0, itPassed->wX, itPassed->wY); // no bits under it: passed by
    MisStreamHitTest(m_hMissile, kMissileBlock, 1, &sHit);
    EXPECT_EQ(sgvHits, std::vector<HUNIT>{hStruck});
    MisStreamHitTest(m_hMissile, 0x1, 1, &sHit); // other bits: nothing more
    EXPECT_EQ(sgvHits.size(), 1u);
    m_tUnits.Room()->ptCollisionMap = nullptr;
}

} // namespace
