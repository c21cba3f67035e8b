// Computing and walking steps over hand-made collision maps: the searches,
// the direct step functions, wall following, missile paths, stepping,
// placement and following, each with the worked cases of the system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/PATH/PathInternal.h"
#include "support/CollisionWorld.h"
#include "support/TestSupport.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PathFindTestLocal
{

namespace
{

// Runs path functions on units in one square room, whose cells the tests block by hand, and
// compares the steps with worked routes. SetUp builds the room, Walker gives a unit a path and
// puts it on the map, and Info copies the path's state into a request. The functions called with a
// request write their steps into the unit's path and return the count, which Steps needs to read
// them back. Later tests go through PathUpdate and then walk the steps, checking position,
// collision masks and room membership. Tests that make a room of their own must take their units
// out before it goes.
constexpr int32_t kLeft = 100; // the room: 100..159 x 100..159
constexpr int32_t kSize = 60;
constexpr uint32_t kWall = 0x0001;

using POINTS = std::vector<std::pair<int32_t, int32_t>>;

class PathFindTest : public katest::UnitRulesTest
{
protected:
    static void SetUpTestSuite()
    {
        // The style is a setting of the whole process, so the old one is kept here and put back at
        // the end. With "threadsafe" a death test starts the program afresh for its child instead
        // of just forking.
        sm_strDeathTestStyle = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        UnitRulesTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        UnitRulesTest::TearDownTestSuite();
        GTEST_FLAG_SET(death_test_style, sm_strDeathTestStyle);
    }
    void SetUp() override
    {
        UnitRulesTest::SetUp();
        m_pWorld = std::make_unique<katest::CollisionWorld>("path find test");
        m_hRoom = m_pWorld->AddRoom(kLeft, kLeft, kSize, kSize);
        // Rooms must be added before Build, which is why tests needing another layout make a world
        // of their own.
        m_pWorld->Build();
    }
    void TearDown() override
    {
        m_pWorld.reset();
        UnitRulesTest::TearDown();
    }

    // A player (or another walking unit) standing at (x, y) whose footprint
    // is the single cell unless a pattern is given.
    HUNIT Walker(int32_t eType, int32_t nX, int32_t nY, int32_t nPattern = 0)
    {
        const HUNIT hUnit = Unit(eType, 0);
        hUnit->nMode = PMODE_NEUTRAL;
        // The path starts without a room; PathPlaceUnit enters the unit only after the pattern is
        // set, so the footprint on the map is the one asked for.
        PathAlloc(m_hPool, nullptr, nX, nY, hUnit, 0);
        hUnit->hPath->nPattern = nPattern;
        PathPlaceUnit(hUnit->hPath, hUnit, m_hRoom, nX, nY);
        return hUnit;
    }
    void Block(int32_t nX, int32_t nY) { CollisionSetMask(m_hRoom, nX, nY, kWall); }
    // Blocks every cell of the rectangle but the listed ones.
    void BlockAllBut(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1, const POINTS& vOpen)
    {
        // Both corners belong to the rectangle, so the loops include the end values.
        for (int32_t nY = nY0; nY <= nY1; ++nY)
        {
            for (int32_t nX = nX0; nX <= nX1; ++nX)
            {
                bool bOpen = false;
                for (const auto& [nOpenX, nOpenY] : vOpen)
                {
                    bOpen = bOpen || (nOpenX == nX && nOpenY == nY);
                }
                if (!bOpen)
                {
                    Block(nX, nY);
                }
            }
        }
    }
    // The request PathUpdate would make for the unit toward (x, y).
    static SPATHINFO Info(HUNIT hUnit, int32_t nX, int32_t nY, uint8_t bKind = 1)
    {
        // The path is only read, and a target unit is not part of what is copied; a test that
        // needs one must set it on the path itself.
        SPATH* ptPath = hUnit->hPath;
        SPATHINFO tInfo{};
        tInfo.tStartCoord = {PathGetX(ptPath), PathGetY(ptPath)};
        tInfo.tTarget = {static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};
        tInfo.hRoomStart = ptPath->hRoom;
        tInfo.hRoomTarget = CollisionFindRoomAt(ptPath->hRoom, nX, nY);
        // The tests use kind 1 for a plain point and 2 for an object, where the route has to end
        // beside it.
        tInfo.bTargetKind = bKind;
        tInfo.nDistMax = ptPath->bDistMax;
        tInfo.bLimit = ptPath->bLimit;
        tInfo.ePathType = ptPath->eType;
        tInfo.nSizeClass = ptPath->nSizeClass;
        tInfo.nPattern = ptPath->nPattern;
        tInfo.dwBlockMask = ptPath->dwBlockMask;
        tInfo.ptPath = ptPath;
        return tInfo;
    }
    // Takes the count a function returned; the form without a count trusts the number stored in
    // the path.
    static POINTS Steps(HUNIT hUnit, int32_t nSteps)
    {
        POINTS vSteps;
        for (int32_t i = 0; i < nSteps; ++i)
        {
            vSteps.emplace_back(hUnit->hPath->tSteps[i].wX, hUnit->hPath->tSteps[i].wY);
        }
        return vSteps;
    }
    static POINTS Steps(HUNIT hUnit) { return Steps(hUnit, PathGetNumSteps(hUnit->hPath)); }

    static inline std::string sm_strDeathTestStyle;
    std::unique_ptr<katest::CollisionWorld> m_pWorld;
    HROOM m_hRoom = nullptr;
};

// ---------------------------------------------------------------------------
// Direction tables and distances
// ---------------------------------------------------------------------------

TEST(PathDirectionTest, CoarseDirectionsAndAlternatives)
{
    struct SCASE
    {
        int32_t nX;
        int32_t nY;
        int32_t anDirs[3];
    };
    for (const SCASE& tCase : {SCASE{10, 4, {0, 1, 7}}, SCASE{10, 3, {0, 1, 2}}, SCASE{10, -4, {0, 7, 6}},
                               SCASE{1, 6, {2, 1, 0}}, SCASE{-3, -3, {5, 4, 6}}})
    {
        int32_t anDirs[3] = {};
        // Direction 0 is +x and 2 is +y, with the diagonals on odd numbers: (-3, -3) gives 5. The
        // first entry is the best direction and the other two are alternatives; between (10, 4)
        // and (10, 3) just the last one changes.
        PathGetCoarseDirections(0, 0, tCase.nX, tCase.nY, anDirs);
        EXPECT_EQ(std::vector<int32_t>(anDirs, anDirs + 3),
                  std::vector<int32_t>(tCase.anDirs, tCase.anDirs + 3))
            << tCase.nX << ", " << tCase.nY;
        EXPECT_EQ(PathGetCoarseDirection(0, 0, tCase.nX, tCase.nY), tCase.anDirs[0]);
    }
    int32_t anOrthogonal[3] = {};
    PathGetOrthogonalDirections(0, 0, 0, 5, anOrthogonal);
    EXPECT_EQ(std::vector<int32_t>(anOrthogonal, anOrthogonal + 3), (std::vector<int32_t>{2, 0, 4}));
    PathGetOrthogonalDirections(0, 0, 5, 5, anOrthogonal);
    // For the diagonal (5, 5) two straight directions lead closer, and the third slot is marked as
    // empty.
    EXPECT_EQ(anOrthogonal[2], PATH_DIR_NULL);
}

TEST(PathDirectionTest, NearDistanceTableAndItsFarRule)
{
    EXPECT_EQ(PathStepDistance(0, 0, 1, 0), 0);
    EXPECT_EQ(PathStepDistance(0, 0, 3, 0), 1);
    // Inside the table the sign does not count and the values rise slowly: (7, 7) is 12. From 8 on
    // the values fit twice the longer side plus the shorter: 2 * 8 + 3 = 19.
    EXPECT_EQ(PathStepDistance(0, 0, 7, 7), 12);
    EXPECT_EQ(PathStepDistance(0, 0, -2, 1), 1);
    EXPECT_EQ(PathStepDistance(0, 0, 8, 3), 19);
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

TEST_F(PathFindTest, AStarKeepsOnlyTheTurningPointsOfItsRoute)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 120);
    // The only way: (0,0), (1,0), (2,0), (3,1), (4,2).
    BlockAllBut(117, 117, 127, 127, {{120, 120}, {121, 120}, {122, 120}, {123, 121}, {124, 122}});
    SPATHINFO tInfo = Info(hUnit, 124, 122);
    ASSERT_EQ(PathAStar(&tInfo), 2);
    // The cell (121, 120) is dropped because the direction does not change there. What remains is
    // the turn at (122, 120) and the end.
    EXPECT_EQ(Steps(hUnit, 2), (POINTS{{122, 120}, {124, 122}}));
}

TEST_F(PathFindTest, OneStraightRunIsOneAStarStepAndNoIdaStarSteps)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 120);
    SPATHINFO tAStar = Info(hUnit, 124, 120);
    ASSERT_EQ(PathAStar(&tAStar), 1);
    EXPECT_EQ(Steps(hUnit, 1), (POINTS{{124, 120}}));
    // Each search gets a new request, because a search may change the one it is given.
    SPATHINFO tIda = Info(hUnit, 124, 120);
    // 0 does not mean unreachable here: a plain straight run is a case that this search leaves
    // without steps.
    EXPECT_EQ(PathIdaStar(&tIda), 0);
}

TEST_F(PathFindTest, SurroundedTargetUnitGivesNoAStarStepsButAPointGetsCloser)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 120);
    const HUNIT hTarget = Walker(UNIT_PLAYER, 130, 120);
    // Corners and mid-sides of the ring two cells out. The ring is not closed, as (132, 121) stays
    // open, and yet the search for the unit gives up.
    for (const auto& [nDX, nDY] :
         POINTS{{-2, -2}, {-2, 2}, {2, -2}, {2, 2}, {-2, 0}, {0, -2}, {2, 0}, {0, 2}})
    {
        Block(130 + nDX, 120 + nDY);
    }
    // Set on the path before the search, which learns from it that the target is a unit and not a
    // point.
    PathSetTargetUnit(hUnit->hPath, hTarget);
    SPATHINFO tFollow = Info(hUnit, 130, 120);
    EXPECT_EQ(PathAStar(&tFollow), 0);
    // The same coordinates as a plain point: now a route that just gets nearer is accepted.
    PathSetTargetPos(hUnit->hPath, 130, 120);
    SPATHINFO tPoint = Info(hUnit, 130, 120);
    const int32_t nSteps = PathAStar(&tPoint);
    ASSERT_GT(nSteps, 0);
    const auto [nLastX, nLastY] = Steps(hUnit, nSteps).back();
    // The start is 10 cells away, so less than 10 means the unit really gets closer.
    EXPECT_LT(std::abs(nLastX - 130) + std::abs(nLastY - 120), 10);
}

TEST_F(PathFindTest, IdaStarAroundAWallAndToANeighbourOfAnObject)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 130);
    // The wall spans y 125 to 135 and the line runs along y 130, so the route has to turn at least
    // once, hence two steps or more.
    for (int32_t nY = 125; nY <= 135; ++nY)
    {
        Block(125, nY);
    }
    SPATHINFO tInfo = Info(hUnit, 130, 130);
    const int32_t nSteps = PathIdaStar(&tInfo);
    ASSERT_GE(nSteps, 2);
    EXPECT_EQ(Steps(hUnit, nSteps).back(), std::make_pair(130, 130));
    // The kind passed in was 1. The request is changed by the call, so it cannot be used for a
    // second search.
    EXPECT_EQ(tInfo.bTargetKind, 2); // doubled in place

    SPATHINFO tNear = Info(hUnit, 130, 130, 2);
    const int32_t nNear = PathIdaStar(&tNear);
    ASSERT_GE(nNear, 2);
    const auto [nX, nY] = Steps(hUnit, nNear).back();
    const int32_t nH = PathEstimate(nX, nY, 130, 130);
    // Right beside the target the estimate is 2 in a straight line and 3 on a diagonal, so the
    // route ends next to the object and not on it.
    EXPECT_TRUE(nH == 2 || nH == 3) << nX << ", " << nY;
}

TEST_F(PathFindTest, IdaStarAreaTooLargeIsReportedAndGivesNoSteps)
{
    katest::CollisionWorld tWorld("large room");
    const HROOM hLarge = tWorld.AddRoom(0, 0, 250, 250);
    tWorld.Build();
    // Made without Walker, which would place the unit in the fixture's room.
    const HUNIT hUnit = Unit(UNIT_PLAYER, 0);
    PathAlloc(m_hPool, hLarge, 20, 20, hUnit, 0);
    // The target is just 20 by 10 cells off; the size of the room is what stops the search, which
    // works in the 60 by 60 room of the other tests.
    SPATHINFO tInfo = Info(hUnit, 40, 30);
    const katest::LogCapture tLog;
    EXPECT_EQ(PathIdaStar(&tInfo), 0);
    // The unit outlives tWorld, which ends with this test, so it must leave the room while the
    // room still exists.
    UnitRemoveFromRoom(hUnit);
}

TEST_F(PathFindTest, IdaStarSeesTheSameStepsTwiceAndWandersBySeed)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 130);
    for (int32_t nY = 125; nY <= 135; ++nY)
    {
        Block(125, nY);
    }
    SPATHINFO tFirst = Info(hUnit, 130, 130);
    // The steps are copied out at once, because the next search writes over them in the same path.
    const POINTS vFirst = Steps(hUnit, PathIdaStar(&tFirst));
    ASSERT_FALSE(vFirst.empty());
    SPATHINFO tSecond = Info(hUnit, 130, 130);
    EXPECT_EQ(Steps(hUnit, PathIdaStar(&tSecond)), vFirst);

    // The wandering search draws its turns from the unit's seed.
    std::vector<POINTS> vWanders;
    for (const uint32_t dwSeed : {1u, 2u, 3u, 4u})
    {
        // The draws advance the unit's seed, so it is set again for each run.
        SeedInit(&hUnit->tSeed, dwSeed);
        SPATHINFO tWander = Info(hUnit, 130, 130);
        tWander.ePathType = PATH_TYPE_IDASTAR2;
        vWanders.push_back(Steps(hUnit, PathIdaStar(&tWander)));
    }
    // Two seeds may happen to draw the same route, so one difference among the three is enough.
    EXPECT_TRUE(vWanders[0] != vWanders[1] || vWanders[0] != vWanders[2] || vWanders[0] != vWanders[3]);
}

// ---------------------------------------------------------------------------
// Direct step functions
// ---------------------------------------------------------------------------

TEST_F(PathFindTest, LineWalkTestsOnlyTheCellsOfItsRule)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 120);
    const SPATHINFO tInfo = Info(hUnit, 123, 121);
    Block(121, 121); // passed through, never tested
    // Also beside the line and untested: with two walls nearby the walk still succeeds. Blocking
    // (122, 121), which lies on the tested way, ends it.
    Block(123, 122);
    SPATHPOINT tPoint = {123, 121};
    EXPECT_TRUE(PathWalkLine(&tInfo, &tPoint, 120, 120));
    Block(122, 121);
    EXPECT_FALSE(PathWalkLine(&tInfo, &tPoint, 120, 120));
    // It stopped in the diagonal cell it passed untested; that one is a wall,
    // so the walk hands back the cell before it.
    EXPECT_EQ(tPoint.wX, 120);
    EXPECT_EQ(tPoint.wY, 120);
    CollisionResetMask(m_hRoom, 121, 121, kWall);
    // A failed walk writes its last good cell into the point, so the target has to be filled in
    // again before the next try.
    tPoint = {123, 121};
    EXPECT_FALSE(PathWalkLine(&tInfo, &tPoint, 120, 120));
    // With the diagonal cell open again, the walk can hand back that cell instead of the start.
    EXPECT_EQ(tPoint.wX, 121);
    EXPECT_EQ(tPoint.wY, 121);
}

TEST_F(PathFindTest, TowardSlidesAlongAWallAndStopsBesideAnObject)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 120);
    SPATHINFO tFree = Info(hUnit, 130, 124);
    ASSERT_EQ(PathToward(&tFree), 1);
    EXPECT_EQ(Steps(hUnit, 1), (POINTS{{130, 124}}));

    Block(124, 120); // blocked three cells before the object's neighbour
    // The neighbour of the object at (125, 120) is itself the blocked cell, so the last free cell
    // of the line, (123, 120), is the answer.
    SPATHINFO tObject = Info(hUnit, 125, 120, 2);
    ASSERT_EQ(PathToward(&tObject), 1);
    EXPECT_EQ(Steps(hUnit, 1), (POINTS{{123, 120}}));
}

TEST_F(PathFindTest, PlayerRunsAStarOnlyWithin18Subtiles)
{
    for (const auto& [nDX, nDY, bSearches] : {std::tuple{18, 0, true}, std::tuple{19, 0, false}})
    {
        // A new world for each distance, as the walls of the first round would otherwise stand in
        // the second.
        m_pWorld = std::make_unique<katest::CollisionWorld>("player range");
        m_hRoom = m_pWorld->AddRoom(kLeft, kLeft, kSize, kSize);
        m_pWorld->Build();
        const HUNIT hUnit = Walker(UNIT_PLAYER, 110, 130);
        // The target is walled in on three sides: the slide cannot get near it.
        BlockAllBut(110 + nDX - 4, 128, 110 + nDX + 2, 132,
                    {{110 + nDX, 130},
                     {110 + nDX + 1, 130},
                     {110 + nDX + 2, 130},
                     {110 + nDX + 1, 129},
                     {110 + nDX + 1, 131}});
        SPATHINFO tInfo = Info(hUnit, 110 + nDX, 130);
        const int32_t nSteps = PathTowardOrAStar(&tInfo);
        // The straight try stops five cells short; only the search gets nearer.
        const bool bNearer =
            nSteps > 0 && PathEstimate(Steps(hUnit, nSteps).back().first, Steps(hUnit, nSteps).back().second,
                                       110 + nDX, 130) < 10;
        // Five cells short means an estimate of 2 * 5 = 10, so a value below 10 can only come from
        // the search: 18 subtiles still get it, 19 do not.
        EXPECT_EQ(bNearer, bSearches) << nDX;
        // The next round replaces the world, and the unit must not stay linked to a room that is
        // gone.
        UnitRemoveFromRoom(hUnit);
    }
}

TEST_F(PathFindTest, KnockbackPushesAwayFromTheAttacker)
{
    const HUNIT hAttacker = Walker(UNIT_MONSTER, 120, 120);
    const HUNIT hUnit = Walker(UNIT_PLAYER, 123, 120);
    // The function finds the attacker through the path's target unit, so this comes before the
    // call. The attacker stands at x 120 and the unit at 123, so the push goes toward +x.
    PathSetTargetUnit(hUnit->hPath, hAttacker);
    PathSetDist(hUnit->hPath, 6);
    SPATHINFO tInfo = Info(hUnit, 120, 120);
    ASSERT_EQ(PathKnockbackServer(&tInfo), 1);
    EXPECT_EQ(Steps(hUnit, 1), (POINTS{{127, 120}}));
    // The push also forgets the target; a caller that still needs the attacker must keep it
    // elsewhere.
    EXPECT_EQ(PathGetTargetUnit(hUnit->hPath), nullptr);
}

TEST_F(PathFindTest, MissileZigzagAndSpiral)
{
    const HUNIT hMissile = Unit(UNIT_MISSILE, 0);
    PathAlloc(m_hPool, m_hRoom, 130, 130, hMissile, 0);
    SPATH* ptPath = hMissile->hPath;
    ptPath->bDistMax = 20;
    PathSetTargetPos(ptPath, 150, 130);
    PathMissileZigzag(ptPath, &hMissile->tSeed);
    ASSERT_EQ(PathGetNumSteps(ptPath), 11);
    // The first zigzag point is the missile's own starting cell.
    EXPECT_EQ(Steps(hMissile, 1), (POINTS{{130, 130}}));
    // The spiral replaces the zigzag in the same path, so the count below is its own and not a
    // sum.
    PathMissileSpiral(ptPath);
    EXPECT_EQ(PathGetNumSteps(ptPath), 77);
    const POINTS vSpiral = Steps(hMissile);
    // The ring number is the larger of the two axis distances from the start; a first ring smaller
    // than the last means that the spiral winds outward.
    auto fnRing = [](const std::pair<int32_t, int32_t>& tStep)
    { return std::max(std::abs(tStep.first - 130), std::abs(tStep.second - 130)); };
    EXPECT_LT(fnRing(vSpiral.front()), fnRing(vSpiral.back()));
}

TEST_F(PathFindTest, MissileBeyond99SubtilesIsReportedWithoutSteps)
{
    const HUNIT hMissile = Unit(UNIT_MISSILE, 0);
    PathAlloc(m_hPool, m_hRoom, 110, 110, hMissile, 0);
    // 210 - 110 = 100 subtiles, one more than allowed. The later target is 40 away and shows that
    // a refusal does not spoil the path.
    PathSetTargetPos(hMissile->hPath, 210, 110);
    const katest::LogCapture tLog;
    EXPECT_EQ(PathUpdate(hMissile->hPath, hMissile, 0), 0);
    EXPECT_FALSE(PathTestHasSteps(hMissile->hPath));
    PathSetTargetPos(hMissile->hPath, 150, 110);
    EXPECT_EQ(PathUpdate(hMissile->hPath, hMissile, 0), 1);
}

TEST_F(PathFindTest, WallFollowGoesAroundAndNeverThroughABlockedCell)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 130);
    // A target two cells away is too near for wall following, which then gives no steps even on
    // open ground.
    SPATHINFO tShort = Info(hUnit, 122, 130);
    EXPECT_EQ(PathWallFollow(&tShort), 0);

    // A wall across the line, and right behind the point where the follower
    // comes back onto the line a second one-cell block.
    for (int32_t nY = 128; nY <= 132; ++nY)
    {
        Block(124, nY);
    }
    Block(126, 130);
    SPATHINFO tInfo = Info(hUnit, 135, 130);
    const int32_t nSteps = PathWallFollow(&tInfo);
    ASSERT_GT(nSteps, 0);
    // Retraces the route cell by cell from the start, since the steps hold just its corner points
    // and a wall could lie between two of them.
    int32_t nX = 120;
    int32_t nY = 130;
    for (const auto& [nStepX, nStepY] : Steps(hUnit, nSteps))
    {
        // Between two steps the unit walks a straight or nearly straight run.
        while (nX != nStepX || nY != nStepY)
        {
            // The difference of the two comparisons is -1, 0 or 1, so the walk moves one cell
            // toward the step on each axis and stops on an axis that already fits.
            nX += (nStepX > nX) - (nStepX < nX);
            nY += (nStepY > nY) - (nStepY < nY);
            EXPECT_EQ(CollisionCheckMask(m_hRoom, nX, nY, kWall), 0u) << nX << ", " << nY;
        }
    }
}

// ---------------------------------------------------------------------------
// Computing steps
// ---------------------------------------------------------------------------

TEST_F(PathFindTest, UpdateGivesUpOnFarTargetsAndMonstersIntoTown)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 110, 110);
    // Set beforehand so that the refusal has something to clear; old steps must not stay in use
    // after a failed update.
    PathSetHasStepsFlag(hUnit->hPath, 1);
    // 211 - 110 = 101 subtiles, too far for any steps.
    PathSetTargetPos(hUnit->hPath, 211, 110);
    EXPECT_EQ(PathUpdate(hUnit->hPath, hUnit, 0), 0);
    EXPECT_FALSE(PathTestHasSteps(hUnit->hPath));

    SDRLGLEVEL tTown{};
    tTown.eLevelId = 1;
    SDRLGROOM tDrlgRoom{};
    tDrlgRoom.ptDrlgLevel = &tTown;
    // The room now points at locals of this test, so the link has to be cut again before they go
    // out of scope.
    m_hRoom->ptDrlgRoom = &tDrlgRoom;
    const HUNIT hMonster = Walker(UNIT_MONSTER, 120, 120);
    PathSetTargetPos(hMonster->hPath, 130, 120);
    EXPECT_EQ(PathUpdate(hMonster->hPath, hMonster, 0), 0);
    PathSetTargetPos(hMonster->hPath, 130, 120);
    // The unit and target are those just refused; the last argument is what lets the monster into
    // town.
    EXPECT_EQ(PathUpdate(hMonster->hPath, hMonster, 1), 1);
    m_hRoom->ptDrlgRoom = nullptr;
}

TEST_F(PathFindTest, UpdateLeavesTheMapAsItFoundItOnEveryWay)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 120, 1);
    const HUNIT hTarget = Walker(UNIT_PLAYER, 126, 120, 1);
    // A full copy of the 60 * 60 masks, so a change anywhere in the room shows, not just near the
    // two units.
    const std::vector<uint16_t> vBefore(m_hRoom->ptCollisionMap->pwMasks,
                                        m_hRoom->ptCollisionMap->pwMasks + kSize * kSize);
    for (const int32_t eType :
         {PATH_TYPE_PLAYER, PATH_TYPE_WALL, PATH_TYPE_KNOCKBACK_SERVER, PATH_TYPE_ASTAR})
    {
        PathSetType(hUnit->hPath, eType);
        // Set in each round, because the knockback type clears the target unit and the next type
        // needs it again.
        PathSetTargetUnit(hUnit->hPath, hTarget);
        PathUpdate(hUnit->hPath, hUnit, 0);
        EXPECT_EQ(std::vector<uint16_t>(m_hRoom->ptCollisionMap->pwMasks,
                                        m_hRoom->ptCollisionMap->pwMasks + kSize * kSize),
                  vBefore)
            << eType;
        PathRestoreType(hUnit->hPath);
    }
}

// ---------------------------------------------------------------------------
// Walking and placement
// ---------------------------------------------------------------------------

TEST_F(PathFindTest, StepsMoveHalfASubtilePerEventAndSnapWithoutVelocity)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 120, 1);
    SPATH* ptPath = hUnit->hPath;
    PathSetTargetPos(ptPath, 126, 120);
    ASSERT_EQ(PathUpdate(ptPath, hUnit, 0), 1);
    // Fixed-point positions carry 16 fraction bits: 0x10000 is one subtile and 0x8000 is half of
    // one, the centre.
    const uint32_t dwStart = PathGetFixedX(ptPath);
    EXPECT_TRUE(PathStepUnit(hUnit, 1024)); // from the centre onto the edge of the next subtile
    EXPECT_EQ(PathGetFixedX(ptPath) - dwStart, 0x8000u);
    EXPECT_TRUE(PathTestMoved(ptPath));
    // From the centre of 120, half a subtile more is exactly 121 with no fraction, so the subtile
    // already changes on the first event. The second event just reaches its centre.
    EXPECT_EQ(PathGetX(ptPath), 121);
    EXPECT_TRUE(PathStepUnit(hUnit, 1024));
    EXPECT_EQ(PathGetFixedX(ptPath) - dwStart, 0x10000u);
    EXPECT_FALSE(PathTestMoved(ptPath));                               // still in its subtile
    EXPECT_EQ(CollisionCheckMask(m_hRoom, 121, 120, 0x1000), 0x1000u); // the footprint came along
    EXPECT_EQ(CollisionCheckMask(m_hRoom, 120, 120, 0x1000), 0u);

    PathSetVelocity(ptPath, 0, __FILE__, __LINE__);
    // Moves the unit off the centre, so that the snap back to 0x8000 can be seen.
    PathSetFixedX(ptPath, PathGetFixedX(ptPath) + 0x1234);
    EXPECT_FALSE(PathStepUnit(hUnit, 1024));
    EXPECT_EQ(PathGetFixedX(ptPath) & 0xFFFF, 0x8000u);
    // A step without velocity drops the planned steps as well, so the unit does not start again by
    // itself.
    EXPECT_FALSE(PathTestHasSteps(ptPath));
}

TEST_F(PathFindTest, DoorOpenersAreStoppedByClosedDoorsWhileWalking)
{
    const HUNIT hUnit = Walker(UNIT_MONSTER, 120, 120, 1);
    SPATH* ptPath = hUnit->hPath;
    // The mask does not contain 0x0800, the door bit set below, and yet the door has to stop the
    // unit.
    PathSetBlockingMask(ptPath, 0x3401);
    PathSetTargetPos(ptPath, 126, 120);
    ASSERT_EQ(PathUpdate(ptPath, hUnit, 0), 1);
    CollisionSetMask(m_hRoom, 123, 120, 0x0800); // closed after the steps were planned
    // The loop ends at the first event that does not move the unit; 20 is only a limit against
    // running on.
    for (int32_t i = 0; i < 20 && PathStepUnit(hUnit, 1024); ++i)
    {
    }
    // At 121 the arm of the footprint covers 122. One subtile further it would lie on the door at
    // 123.
    EXPECT_EQ(PathGetX(ptPath), 121); // the plus may not touch the door
    EXPECT_EQ(PathGetFixedX(ptPath) & 0xFFFF, 0x8000u);
}

TEST_F(PathFindTest, LongMoveIsCutInTheTenthSubtile)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 110, 120, 1);
    SPATH* ptPath = hUnit->hPath;
    PathSetTargetPos(ptPath, 150, 120);
    ASSERT_EQ(PathUpdate(ptPath, hUnit, 0), 1);
    PathSetVelocity(ptPath, 2048 * 30, __FILE__, __LINE__); // fifteen subtiles an event
    PathAimAtStep(ptPath, 1, 1);
    PathStepUnit(hUnit, 1024);
    // Fifteen subtiles would end at 125; the event is cut at 110 + 10 = 120 and leaves the unit on
    // the centre of that subtile, with its footprint there.
    EXPECT_EQ(PathGetX(ptPath), 120);
    EXPECT_EQ(PathGetFixedX(ptPath) & 0xFFFF, 0x8000u);
    EXPECT_EQ(CollisionCheckMask(m_hRoom, 120, 120, 0x1000), 0x1000u);
}

TEST_F(PathFindTest, PlacementTakesUnitsOffTheMapAndTryMoveRespectsOthers)
{
    const HUNIT hUnit = Walker(UNIT_MONSTER, 120, 120, 1);
    const HUNIT hOther = Walker(UNIT_MONSTER, 130, 120, 1);
    // The spot is taken by hOther. The refusal has to leave the position alone and the unit's own
    // footprint on the map, which the next two lines check.
    EXPECT_EQ(PathTryMoveUnitTo(hUnit->hPath, hUnit, m_hRoom, 130, 120), 0);
    EXPECT_EQ(PathGetX(hUnit->hPath), 120);
    EXPECT_EQ(CollisionCheckMask(m_hRoom, 120, 120, 0x1000), 0x1000u);
    EXPECT_EQ(PathTryMoveUnitTo(hUnit->hPath, hUnit, m_hRoom, 125, 125), 1);
    EXPECT_EQ(CollisionCheckMask(m_hRoom, 125, 125, 0x1000), 0x1000u);

    // A null room means off the map: footprint, room and list entry all go, while the path stays
    // usable for the next placement.
    EXPECT_EQ(PathPlaceUnit(hUnit->hPath, hUnit, nullptr, 0, 0), 1);
    EXPECT_EQ(PathGetRoom(hUnit->hPath), nullptr);
    // Tested with all 16 bits, so no part of the footprint may stay behind.
    EXPECT_EQ(CollisionCheckMask(m_hRoom, 125, 125, 0xFFFF), 0u);
    EXPECT_FALSE(UnitIsInRoomList(m_hRoom, hUnit));
    EXPECT_EQ(PathPlaceUnitMarked(hUnit->hPath, hUnit, m_hRoom, 140, 140), 1);
    EXPECT_EQ(PathGetRoom(hUnit->hPath), m_hRoom);
    EXPECT_TRUE(UnitIsInRoomList(m_hRoom, hUnit));
    EXPECT_EQ(CollisionCheckMask(m_hRoom, 140, 140, 0x0100), 0x0100u);
    // (500, 500) lies in no room of this world. Such a placement ends the process instead of
    // returning 0, so it runs in a child.
    EXPECT_DEATH(PathPlaceUnit(hOther->hPath, hOther, m_hRoom, 500, 500), "DungeonFindRoomGame");
}

TEST_F(PathFindTest, FollowTickReplansEverySecondCall)
{
    const HUNIT hUnit = Walker(UNIT_PLAYER, 120, 120, 1);
    const HUNIT hTarget = Walker(UNIT_PLAYER, 130, 125, 1);
    PathSetTargetUnit(hUnit->hPath, hTarget);
    hUnit->nMode = PMODE_WALK; // walking already: the walk keeps its velocity
    PathSetFollowMode(hUnit, 1);
    PathFollowTick(hUnit);
    // The first call plans nothing; steps appear on the second.
    EXPECT_FALSE(PathTestHasSteps(hUnit->hPath));
    PathFollowTick(hUnit);
    EXPECT_TRUE(PathTestHasSteps(hUnit->hPath));
    // Cleared by hand, so that steps after the third call could only come from a new plan.
    PathClearSteps(hUnit->hPath);
    PathFollowTick(hUnit);
    EXPECT_FALSE(PathTestHasSteps(hUnit->hPath));
    // The next call is the fourth and would plan again; the flag has to prevent that.
    hUnit->dwFlags |= UNITFLAG_NOFOLLOW;
    PathFollowTick(hUnit);
    EXPECT_FALSE(PathTestHasSteps(hUnit->hPath));
}

TEST_F(PathFindTest, WalkingAcrossARoomEdgeChangesTheRoom)
{
    katest::CollisionWorld tWorld("two rooms");
    const HROOM hWest = tWorld.AddRoom(0, 0, 20, 20);
    // The rooms meet at x 20: the west one ends at 19, and the unit walks from 17 to 24 across the
    // edge.
    const HROOM hEast = tWorld.AddRoom(20, 0, 20, 20);
    tWorld.Build();
    const HUNIT hUnit = Unit(UNIT_PLAYER, 0);
    hUnit->nMode = PMODE_NEUTRAL;
    PathAlloc(m_hPool, hWest, 17, 10, hUnit, 0);
    PathSetTargetPos(hUnit->hPath, 24, 10);
    ASSERT_GT(PathUpdate(hUnit->hPath, hUnit, 0), 0);
    // Seven subtiles at half a subtile per event take 14 events, so 40 leaves room to spare, and
    // the loop ends when the unit stops.
    for (int32_t i = 0; i < 40 && PathStepUnit(hUnit, 1024); ++i)
    {
    }
    EXPECT_EQ(PathGetX(hUnit->hPath), 24);
    EXPECT_EQ(PathGetRoom(hUnit->hPath), hEast);
    // Crossing has to update the room, the previous room, the change flag and the unit list
    // together, as they are checked one after another here.
    EXPECT_EQ(PathGetPrevRoom(hUnit->hPath), hWest);
    EXPECT_TRUE(PathTestRoomChanged(hUnit->hPath));
    EXPECT_TRUE(UnitIsInRoomList(hEast, hUnit));
    // Both rooms end with this test while the unit lives on in the fixture, so it is taken out
    // first.
    UnitRemoveFromRoom(hUnit);
}

} // namespace

} // namespace PathFindTestLocal
