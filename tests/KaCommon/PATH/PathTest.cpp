// The path record: position, room, target, steps, velocity, types, facing
// directions and turning.
#include <gtest/gtest.h>

#include <vector>

#include "support/KaWorld.h"
#include "support/TestSupport.h"

namespace
{

// Checks the path record through its accessors, and in places through its raw fields. The fixture
// gives a player a path at subtile (12,27) of a small room, while the direction tests use bare
// records on the stack without a pool. Broken preconditions are expected to end the process with
// code 255; those statements run in a child process, so the fixture's own records stay usable
// afterwards. Setup goes pool, unit, path, and teardown frees the unit before the pool it came
// from.
class PathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hPool = PaluCreatePool("path test");
        m_hPlayer = UnitAllocRecord(m_hPool, UNIT_PLAYER);
        m_hPath = katest::GivePath(m_hPlayer, m_tRoom.Room(), 12, 27);
    }
    void TearDown() override
    {
        katest::FreeUnit(m_hPlayer);
        PaluFreePool(m_hPool);
    }
    HPALUPOOL m_hPool = nullptr;
    // Built with the fixture object, so the room already exists when SetUp places the path in it.
    katest::TestRoom m_tRoom{nullptr, 10, 25, 10, 10};
    HUNIT m_hPlayer = nullptr;
    HPATH m_hPath = nullptr;
};

TEST_F(PathTest, PositionAndRoom)
{
    EXPECT_EQ(PathGetX(m_hPath), 12);
    EXPECT_EQ(PathGetY(m_hPath), 27);
    // Fixed positions hold the subtile in the upper 16 bits and point at its centre: 12 * 65536 +
    // 32768 is 819200.
    EXPECT_EQ(PathGetFixedX(m_hPath), 12u * 65536 + 32768);
    EXPECT_EQ(PathGetFixedY(m_hPath), 27u * 65536 + 32768);
    EXPECT_EQ(PathGetRoom(m_hPath), m_tRoom.Room());
    EXPECT_EQ(UnitGetRoom(m_hPlayer), m_tRoom.Room());
    EXPECT_EQ(PathGetPrevRoom(m_hPath), nullptr);

    EXPECT_FALSE(PathTestRoomChanged(m_hPath));
    // A nonzero value other than 1 must set the flag too.
    PathSetRoomChangedFlag(m_hPath, 7);
    EXPECT_TRUE(PathTestRoomChanged(m_hPath));
    PathSetRoomChangedFlag(m_hPath, 0);
    EXPECT_FALSE(PathTestRoomChanged(m_hPath));

    PathSetScreenX(m_hPath, -48);
    PathSetScreenY(m_hPath, 312);
    EXPECT_EQ(PathGetScreenX(m_hPath), -48);
    EXPECT_EQ(PathGetScreenY(m_hPath), 312);

    EXPECT_EXIT(PathGetX(nullptr), ::testing::ExitedWithCode(255), "hPath != NULL");
    EXPECT_EXIT(PathGetFixedY(nullptr), ::testing::ExitedWithCode(255), "hPath != NULL");
}

TEST_F(PathTest, TargetsAndRanges)
{
    const HUNIT hMonster = UnitAllocRecord(m_hPool, UNIT_MONSTER);
    hMonster->dwUnitId = 77;
    PathSetTargetUnit(m_hPath, hMonster);
    int32_t eType = -1;
    uint32_t dwId = 0;
    PathGetTargetTypeAndId(m_hPath, &eType, &dwId);
    EXPECT_EQ(eType, UNIT_MONSTER);
    EXPECT_EQ(dwId, 77u);
    EXPECT_EQ(PathGetTargetUnit(m_hPath), hMonster);

    PathSetTargetPos(m_hPath, 14, 30);
    EXPECT_EQ(PathGetTargetX(m_hPath), 14);
    EXPECT_EQ(PathGetTargetY(m_hPath), 30);
    // Setting a point drops the unit target, which is why asking for the target's type and id ends
    // the process on the next line.
    EXPECT_EQ(PathGetTargetUnit(m_hPath), nullptr);
    EXPECT_EXIT(PathGetTargetTypeAndId(m_hPath, &eType, &dwId), ::testing::ExitedWithCode(255),
                "ptPath->hTarget");

    // Values of 1 and 19 are kept, while 0, 20 and 25 fall back to 1. 261 comes back as 5, so it
    // is cut to its low byte before the range is checked; the other order would give 1.
    const std::pair<int32_t, int32_t> atRanges[] = {{1, 1}, {19, 19}, {20, 1}, {25, 1}, {0, 1}, {256 + 5, 5}};
    for (const auto& [nSet, nGet] : atRanges)
    {
        PathSetTargetRange(m_hPath, nSet);
        EXPECT_EQ(PathGetTargetRange(m_hPath), nGet) << nSet;
    }
    PathSetDistMax(m_hPath, 200);
    // The limit of 77 applies here as it does to the number of steps, and setting the maximum sets
    // the current value with it.
    EXPECT_EQ(PathGetDistMax(m_hPath), 77);
    EXPECT_EQ(PathGetDist(m_hPath), 77);
    PathSetDistance(m_hPath, 250);
    // The answer is the plain sum, while the stored distance is held within 0 to 255: 250 + 10
    // answers 260 and stores 255, then 255 - 300 answers -45 and stores 0.
    EXPECT_EQ(PathAddDistance(m_hPath, 10), 260);
    EXPECT_EQ(PathGetDistance(m_hPath), 255);
    EXPECT_EQ(PathAddDistance(m_hPath, -300), -45);
    EXPECT_EQ(PathGetDistance(m_hPath), 0);
    EXPECT_EXIT(PathSetDistance(m_hPath, 256), ::testing::ExitedWithCode(255), "nDist >= 0 && nDist <= 255");
    // Squares hold past 46,341 subtiles; beyond what 64 bits hold the answer
    // stays at the largest value.
    const struct
    {
        int32_t nX0, nY0, nX1, nY1;
        // 46341 squared is just above the 32-bit maximum of 2147483647. In the last case the
        // difference of 3000000000 itself needs 64 bits, yet its square of 9e18 still fits and
        // must not be capped.
        int64_t nExpected;
    } kSquares[] = {
        {10, 10, 13, 6, 25},
        {0, 0, 46341, 0, 2147488281LL},
        {-50000, 7, 50000, 7, 10000000000LL},
        {0, -2000000000, 0, 2000000000, INT64_MAX}, // 1.6e19
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT64_MAX},
        {-1500000000, 0, 1500000000, 0, 9000000000000000000LL},
    };
    for (const auto& rtCase : kSquares)
    {
        EXPECT_EQ(PathDistanceSquared(rtCase.nX0, rtCase.nY0, rtCase.nX1, rtCase.nY1), rtCase.nExpected)
            << rtCase.nX0 << "," << rtCase.nY0 << " to " << rtCase.nX1 << "," << rtCase.nY1;
    }
    // Teardown frees the player alone, so this test frees the monster it made.
    UnitFreeRecord(hMonster);
}

TEST_F(PathTest, StepsAndSavedSteps)
{
    SPATHPOINT* ptSteps = nullptr;
    EXPECT_EQ(PathGetSteps(m_hPath, &ptSteps), 0);
    // The pointer is set even when the count is 0.
    EXPECT_EQ(ptSteps, m_hPath->tSteps);
    EXPECT_EQ(PathGetStepX(m_hPath), 0);
    m_hPath->tSteps[0] = {13, 28};
    m_hPath->tSteps[1] = {14, 29};
    // The count and the flag are set separately here; PathClearSteps must reset both.
    PathSetNumSteps(m_hPath, 2);
    PathSetHasStepsFlag(m_hPath, 1);
    EXPECT_EQ(PathGetStepX(m_hPath), 14);
    EXPECT_EQ(PathGetStepY(m_hPath), 29);
    EXPECT_TRUE(PathHasStepsLeft(m_hPlayer));
    PathClearSteps(m_hPath);
    EXPECT_EQ(PathGetNumSteps(m_hPath), 0);
    EXPECT_FALSE(PathTestHasSteps(m_hPath));
    EXPECT_FALSE(PathHasStepsLeft(m_hPlayer));
    PathSetNumSteps(m_hPath, 500);
    EXPECT_EQ(PathGetNumSteps(m_hPath), 77);

    // Saved steps may be read only under a path type that records them, and the fixture's starting
    // type does not.
    EXPECT_EXIT(PathGetLastSavedStepX(m_hPath), ::testing::ExitedWithCode(255), "PATH_SAVE_STEPS_MASK");
    PathSetType(m_hPath, PATH_TYPE_PLAYER); // the player type records entered subtiles
    EXPECT_EQ(PathGetLastSavedStepX(m_hPath), 0);
    m_hPath->tSavedSteps[0] = {12, 27};
    m_hPath->nSavedSteps = 1;
    EXPECT_EQ(PathGetLastSavedStepY(m_hPath), 27);
}

TEST_F(PathTest, VelocityAndNullPathLog)
{
    PathSetVelocity(m_hPath, 2048, __FILE__, __LINE__);
    EXPECT_EQ(PathGetVelocity(m_hPath), 2048);
    EXPECT_EQ(PathGetMaxVelocity(m_hPath), 2048);
    EXPECT_EQ(m_hPath->nCounter, 15);
    // Zeroed by hand, so a second call with the same velocity would show if it restarted the
    // counter at 15.
    m_hPath->nCounter = 0;
    PathSetVelocity(m_hPath, 2048, __FILE__, __LINE__);
    EXPECT_EQ(m_hPath->nCounter, 0); // unchanged velocity

    katest::LogCapture tLog;
    // Unlike the position getters, the setter survives a null path and logs the file and line its
    // caller passed in.
    PathSetVelocity(nullptr, 10, "caller.cpp", 12);
    ASSERT_EQ(tLog.Lines().size(), 1u);
    EXPECT_NE(tLog.Lines()[0].find("PathSetVelocity passed NULL hPath from FILE:caller.cpp  LINE:12"),
              std::string::npos);
}

TEST_F(PathTest, KnockbackSavesTypeAndVelocityOnce)
{
    PathSetType(m_hPath, PATH_TYPE_PLAYER);
    PathSetVelocity(m_hPath, 2048, __FILE__, __LINE__);
    PathSetType(m_hPath, PATH_TYPE_KNOCKBACK_SERVER);
    EXPECT_EQ(m_hPath->ePrevType, PATH_TYPE_PLAYER);
    EXPECT_EQ(m_hPath->nSavedVelocity, 2048);
    PathSetVelocity(m_hPath, 4096, __FILE__, __LINE__);
    // A second knockback during the first must not save again. Otherwise the saved type would be
    // the first knockback and the saved velocity 4096, and PathRestoreType would never bring back
    // the player type.
    PathSetType(m_hPath, PATH_TYPE_KNOCKBACK_CLIENT);
    EXPECT_EQ(m_hPath->ePrevType, PATH_TYPE_PLAYER);
    EXPECT_EQ(m_hPath->nSavedVelocity, 2048);
    EXPECT_EQ(PathGetType(m_hPath), PATH_TYPE_KNOCKBACK_CLIENT);
    PathRestoreType(m_hPath);
    EXPECT_EQ(PathGetType(m_hPath), PATH_TYPE_PLAYER);
    EXPECT_EQ(PathGetVelocity(m_hPath), 2048);
    // The mask leaves other flags out of the comparison, so this checks just the flags that belong
    // to the type.
    EXPECT_EQ(m_hPath->dwFlags & PATH_TYPE_FLAGS_MASK, 0x21900u);
    EXPECT_EXIT(PathSetType(m_hPath, PATH_TYPE_TOWARD), ::testing::ExitedWithCode(255), "UNIT_PLAYER");
}

TEST(PathDirections, FromPointToPoint)
{
    struct SCASE
    {
        int32_t nX1, nY1, nDirection;
    };
    // From (10,10), the diagonal toward larger x and y is direction 0. Near-straight targets share
    // the straight answer: (30,11) gives 56 like (12,10). The point itself gives 7, the same as
    // straight toward larger y.
    const SCASE atCases[] = {
        {12, 10, 56}, {12, 12, 0}, {10, 12, 7}, {8, 10, 23},  {8, 8, 32},
        {10, 8, 40},  {12, 8, 47}, {10, 10, 7}, {30, 11, 56}, {11, 30, 7},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(PathComputeDirection(10, 10, tCase.nX1, tCase.nY1), tCase.nDirection)
            << tCase.nX1 << "," << tCase.nY1;
    }
}

TEST(PathDirections, TurningStepsTowardTheTarget)
{
    struct SCASE
    {
        int32_t nFrom, nTo;
        std::vector<int32_t> vSteps;
    };
    // Turns take the shorter way round the 64 directions: 0 to 40 goes down through 56. The stride
    // is 1 for turns of 5 or 6, 4 for 10 and 8 for 20 or 24, and the last step is cut short to
    // land on the target. It comes from the whole turn, not from what is left: 0 to 10 still moves
    // by 4 with 6 to go.
    const SCASE atCases[] = {
        {0, 40, {56, 48, 40}}, {0, 5, {1, 2, 3, 4, 5}},        {0, 10, {4, 8, 10}},
        {0, 44, {56, 48, 44}}, {60, 2, {61, 62, 63, 0, 1, 2}},
    };
    for (const SCASE& tCase : atCases)
    {
        SPATH tPath{};
        PathSetDirection(&tPath, tCase.nFrom);
        PathSetDirectionChecked(&tPath, tCase.nTo); // no unit: turns step by step
        for (const int32_t nExpected : tCase.vSteps)
        {
            PathTurnStep(&tPath);
            EXPECT_EQ(PathGetDirection(&tPath), nExpected) << tCase.nFrom << "->" << tCase.nTo;
        }
        // One more step after arrival must not move past the target.
        PathTurnStep(&tPath);
        EXPECT_EQ(PathGetDirection(&tPath), tCase.nTo);
    }

    SPATH tLocked{};
    PathSetDirectionChecked(&tLocked, 20);
    // Locking stops the turning but keeps the wanted direction, 20, on record.
    PathSetCanTurn(&tLocked, 0);
    PathTurnStep(&tLocked);
    EXPECT_EQ(PathGetDirection(&tLocked), 0);
    EXPECT_EQ(PathGetTargetDirection(&tLocked), 20);
    EXPECT_EXIT(PathSetDirectionChecked(&tLocked, 64), ::testing::ExitedWithCode(255), "bDir < 64");
}

TEST(PathDirections, PointDirectionTakesEffectAtOnceOrByTurning)
{
    SUNIT tItem{};
    tItem.eType = UNIT_ITEM;
    SPATH tPath{};
    tPath.hUnit = &tItem;
    // Written straight into the record, at the centre of subtile (10,10), because this path is
    // never placed in a room.
    tPath.dwFixedX = 10 * 65536 + 32768;
    tPath.dwFixedY = 10 * 65536 + 32768;
    PathSetDirectionToPoint(&tPath, 10, 12, 0); // items face at once
    EXPECT_EQ(PathGetDirection(&tPath), 7);

    SUNIT tMonster{};
    tMonster.eType = UNIT_MONSTER;
    tPath.hUnit = &tMonster;
    PathSetDirectionToPoint(&tPath, 12, 10, 0); // monsters turn toward it
    // Still 7 from the item's call above, since the same path is reused; only the wanted direction
    // has moved to 56.
    EXPECT_EQ(PathGetDirection(&tPath), 7);
    EXPECT_EQ(PathGetTargetDirection(&tPath), 56);
    // A last argument of 1 makes even a monster face the point at once, so both directions agree.
    PathSetDirectionToPoint(&tPath, 8, 8, 1);
    EXPECT_EQ(PathGetDirection(&tPath), 32);
    EXPECT_EQ(PathGetTargetDirection(&tPath), 32);
}

} // namespace
