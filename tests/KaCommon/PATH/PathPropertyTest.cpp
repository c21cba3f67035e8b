// Properties of computed and walked steps on random collision maps (seeded,
// so a failure repeats), for every path type of walking units; and two games
// searching at once on two threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/PATH/PathInternal.h"
#include "support/CollisionWorld.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PathPropertyTestLocal
{

namespace
{

// Builds random rooms, lets each path type plan a route through them, and checks properties of the
// result instead of exact routes. MakeMap fills one room and places a player; a test then sets the
// type and the target, calls PathUpdate and reads the steps back from the unit's path. The first
// test goes on to walk the path with PathStepUnit, the second repeats searches on two threads. One
// generator is passed through the helpers, so an extra draw anywhere changes the maps that follow.
constexpr int32_t kLeft = 100;
constexpr int32_t kSize = 40;
constexpr uint32_t kWall = 0x0001;
// Caps the walk at 400 calls of PathStepUnit, so a path that keeps answering nonzero ends the loop
// instead of hanging the test.
constexpr int32_t kMaxEvents = 400;

class PathPropertyTest : public katest::UnitRulesTest
{
protected:
    // A room with a share of its cells walled, and a player (footprint of
    // the single cell) at a free cell.
    HUNIT MakeMap(katest::CollisionWorld& tWorld, std::mt19937& tRandom, HROOM* phRoom)
    {
        const HROOM hRoom = tWorld.AddRoom(kLeft, kLeft, kSize, kSize);
        tWorld.Build();
        // One share is drawn per map, and a cell is walled when its own draw of 0 to 99 lies below
        // it: a share of 25 walls about a quarter of the cells, a share of 0 none.
        const int32_t nBlockedPercent = std::uniform_int_distribution<int32_t>(0, 40)(tRandom);
        std::uniform_int_distribution<int32_t> tPercent(0, 99);
        for (int32_t nY = kLeft; nY < kLeft + kSize; ++nY)
        {
            for (int32_t nX = kLeft; nX < kLeft + kSize; ++nX)
            {
                if (tPercent(tRandom) < nBlockedPercent)
                {
                    CollisionSetMask(hRoom, nX, nY, kWall);
                }
            }
        }
        // Drawn after the walls are set, so the unit cannot start inside one.
        const auto [nX, nY] = FreeCell(hRoom, tRandom);
        const HUNIT hUnit = Unit(UNIT_PLAYER, 0);
        hUnit->nMode = PMODE_WALK;
        PathAlloc(m_hPool, nullptr, nX, nY, hUnit, 0);
        hUnit->hPath->nPattern = 0;
        PathPlaceUnit(hUnit->hPath, hUnit, hRoom, nX, nY);
        *phRoom = hRoom;
        return hUnit;
    }
    // Draws cells until one is not walled. The range 101 to 138 leaves out the room's outer ring.
    // The loop needs a free cell to end, which a wall share of at most 40 percent leaves in
    // practice.
    static std::pair<int32_t, int32_t> FreeCell(HROOM hRoom, std::mt19937& tRandom)
    {
        std::uniform_int_distribution<int32_t> tCell(kLeft + 1, kLeft + kSize - 2);
        for (;;)
        {
            const int32_t nX = tCell(tRandom);
            const int32_t nY = tCell(tRandom);
            if (CollisionCheckMask(hRoom, nX, nY, kWall) == 0)
            {
                return {nX, nY};
            }
        }
    }
    // Copies all 1600 masks, so that a later state of the room can be compared with this one.
    static std::vector<uint16_t> Masks(HROOM hRoom)
    {
        return {hRoom->ptCollisionMap->pwMasks, hRoom->ptCollisionMap->pwMasks + kSize * kSize};
    }
};

TEST_F(PathPropertyTest, StepsAreFreeBoundedAndWalkable)
{
    // Types whose first step is the unit's own cell by design are checked for
    // everything else.
    constexpr int32_t aeTypes[] = {PATH_TYPE_IDASTAR,          PATH_TYPE_ASTAR,    PATH_TYPE_TOWARD_RESTART,
                                   PATH_TYPE_PLAYER,           PATH_TYPE_SEGMENT,  PATH_TYPE_KNOCKBACK_CLIENT,
                                   PATH_TYPE_KNOCKBACK_SERVER, PATH_TYPE_SIDESTEP, PATH_TYPE_WALL,
                                   PATH_TYPE_IDASTAR2};
    std::mt19937 tRandom(20240611);
    int32_t nWithSteps = 0;
    for (int32_t nMap = 0; nMap < 60; ++nMap)
    {
        for (const int32_t eType : aeTypes)
        {
            katest::CollisionWorld tWorld("path property");
            HROOM hRoom = nullptr;
            const HUNIT hUnit = MakeMap(tWorld, tRandom, &hRoom);
            SPATH* ptPath = hUnit->hPath;
            const auto [nTargetX, nTargetY] = FreeCell(hRoom, tRandom);
            PathSetType(ptPath, eType);
            PathSetTargetPos(ptPath, nTargetX, nTargetY);
            const int32_t nStartX = PathGetX(ptPath);
            const int32_t nStartY = PathGetY(ptPath);
            // Taken with the unit already placed, so a search that lifts the unit's own mask and
            // does not put it back would show as a difference.
            const std::vector<uint16_t> vBefore = Masks(hRoom);
            const int32_t nSteps = PathUpdate(ptPath, hUnit, 0);
            SCOPED_TRACE(testing::Message() << "map " << nMap << " type " << eType);
            ASSERT_EQ(Masks(hRoom), vBefore);
            // Fatal, because the loop below indexes tSteps up to this count.
            ASSERT_LE(nSteps, 77);
            nWithSteps += nSteps > 0 ? 1 : 0;
            int32_t nPrevX = nStartX;
            int32_t nPrevY = nStartY;
            for (int32_t i = 0; i < nSteps; ++i)
            {
                const int32_t nX = ptPath->tSteps[i].wX;
                const int32_t nY = ptPath->tSteps[i].wY;
                // Uses the path's own pattern and block mask, so a step is judged by what blocks
                // this path and not by kWall alone.
                EXPECT_EQ(CollisionIsBlockedWithPattern(hRoom, nX, nY, ptPath->nPattern, ptPath->dwBlockMask),
                          0u)
                    << "step " << i;
                if (eType != PATH_TYPE_SIDESTEP)
                {
                    EXPECT_FALSE(nX == nStartX && nY == nStartY) << "step " << i;
                }
                if (eType == PATH_TYPE_ASTAR || eType == PATH_TYPE_IDASTAR || eType == PATH_TYPE_IDASTAR2)
                {
                    // A search's steps are the ends of straight runs of free cells.
                    const int32_t nDX = nX - nPrevX;
                    const int32_t nDY = nY - nPrevY;
                    // From (110,110) to (113,107) the differences are 3 and -3, a clean diagonal.
                    // A step of 2 and 1 must stop the test here: the cell loop below moves both
                    // axes together, would pass (2,2) and never meet its end.
                    ASSERT_TRUE(nDX == 0 || nDY == 0 || std::abs(nDX) == std::abs(nDY)) << "step " << i;
                    for (int32_t nCellX = nPrevX, nCellY = nPrevY; nCellX != nX || nCellY != nY;)
                    {
                        // Each difference of comparisons gives 1, 0 or -1, the direction on that
                        // axis.
                        nCellX += (nDX > 0) - (nDX < 0);
                        nCellY += (nDY > 0) - (nDY < 0);
                        EXPECT_EQ(CollisionCheckMask(hRoom, nCellX, nCellY, kWall), 0u) << "step " << i;
                    }
                }
                nPrevX = nX;
                nPrevY = nY;
            }
            // A client's knockback moves untested (only its end was traced).
            const bool bTested = !PathTestNoCollideFlag(ptPath);
            for (int32_t nEvent = 0; nEvent < kMaxEvents && PathStepUnit(hUnit, 1024); ++nEvent)
            {
                ASSERT_TRUE(!bTested ||
                            CollisionCheckMask(hRoom, PathGetX(ptPath), PathGetY(ptPath), kWall) == 0)
                    << "event " << nEvent;
            }
            ASSERT_EQ(CollisionCheckMask(hRoom, PathGetX(ptPath), PathGetY(ptPath), kWall), 0u);
            // Takes the unit out of the room while tWorld still exists, since the world goes out
            // of scope at the end of this turn.
            PathPlaceUnit(ptPath, hUnit, nullptr, 0, 0);
        }
    }
    EXPECT_GT(nWithSteps, 100); // the maps are not so crowded that nothing moves
}

TEST_F(PathPropertyTest, TwoGamesSearchAtOnce)
{
    // Each game has its own world, room, unit and result list, so the test's threads write to
    // nothing in common. Both units come from the fixture, on the main thread, before the threads
    // start.
    struct SGAME
    {
        std::unique_ptr<katest::CollisionWorld> pWorld;
        HROOM hRoom = nullptr;
        HUNIT hUnit = nullptr;
        std::vector<int32_t> vCounts;
    };
    std::mt19937 tRandom(77);
    // Sized once, because the threads hold pointers to its elements and growth would move them.
    std::vector<SGAME> vGames(2);
    for (SGAME& tGame : vGames)
    {
        tGame.pWorld = std::make_unique<katest::CollisionWorld>("threaded game");
        tGame.hUnit = MakeMap(*tGame.pWorld, tRandom, &tGame.hRoom);
    }
    auto fnSearch = [](SGAME* ptGame)
    {
        SPATH* ptPath = ptGame->hUnit->hPath;
        for (int32_t i = 0; i < 200; ++i)
        {
            PathSetType(ptPath, i % 2 == 0 ? PATH_TYPE_IDASTAR : PATH_TYPE_ASTAR);
            // Targets sweep a 30 by 30 square: turn 5 aims at (107,107), as 35 % 30 is 5. The unit
            // is never walked, so each run starts from the same cell and its counts can be
            // compared.
            PathSetTargetPos(ptPath, kLeft + 2 + i % 30, kLeft + 2 + (i * 7) % 30);
            ptGame->vCounts.push_back(PathUpdate(ptPath, ptGame->hUnit, 0));
        }
    };
    // Alone first, then both at once: each game gets the same steps.
    std::vector<std::vector<int32_t>> vAlone;
    for (SGAME& tGame : vGames)
    {
        fnSearch(&tGame);
        vAlone.push_back(std::move(tGame.vCounts));
        // A moved-from vector has no promised content, so it is emptied before the second run
        // appends to it.
        tGame.vCounts.clear();
    }
    std::thread tFirst(fnSearch, &vGames[0]);
    std::thread tSecond(fnSearch, &vGames[1]);
    // Both joins come before the counts are read, since the threads are still appending until
    // then.
    tFirst.join();
    tSecond.join();
    EXPECT_EQ(vGames[0].vCounts, vAlone[0]);
    EXPECT_EQ(vGames[1].vCounts, vAlone[1]);
    for (SGAME& tGame : vGames)
    {
        PathPlaceUnit(tGame.hUnit->hPath, tGame.hUnit, nullptr, 0, 0);
    }
}

} // namespace

} // namespace PathPropertyTestLocal
