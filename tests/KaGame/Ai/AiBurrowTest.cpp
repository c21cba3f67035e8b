// Burrowers and bound forms: who burrows, where a burrower travels, when it
// surfaces, the leave that burrows once more, and the two-form monsters with
// their owner.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiBurrowTestLocal
{

namespace
{

constexpr uint32_t kSurfaceFlags = 0x02 | 0x04 | 0x08;
constexpr int32_t kPatternSurface = 1;
constexpr int32_t kPatternBurrowed = 5;

class AiBurrowTest : public katest::AiRowFixture
{
protected:
    AiBurrowTest() { m_tRow->dwFlags |= 1u << MONSTATSFLAG_KILLABLE; }
    static bool Burrowed(HUNIT hUnit)
    {
        return (hUnit->dwFlags & kSurfaceFlags) == 0 &&
               PathGetUnitCollisionPattern(hUnit) == kPatternBurrowed;
    }
    static void Surface(HUNIT hUnit)
    {
        hUnit->dwFlags |= kSurfaceFlags;
        PathSetUnitCollisionPattern(hUnit, kPatternSurface);
    }
    static bool Dying(HUNIT hUnit)
    {
        return UnitGetMode(hUnit) == MONMODE_DEATH || UnitGetMode(hUnit) == MONMODE_DEAD;
    }
};

// Row 23 on the surface: with an owner it never burrows and fights; without
// one it burrows when far, for 24 to 31 moves.
TEST_F(AiBurrowTest, AnOwnedBurrowerStaysOnTheSurface)
{
    SetAip({100, 10, 50, 50, 100});
    HUNIT hPlayer = PlayerAt(30, 60);
    int32_t nBurrowed = 0;
    for (int32_t nSeed = 0; nSeed < 40; ++nSeed)
    {
        HUNIT hOwner = MonsterAt(10, 90);
        HUNIT hUnit = Thinker(23);
        Surface(hUnit);
        hUnit->tSeed = {static_cast<uint32_t>(nSeed * 7919 + 1), 3};
        AISetOwner(m_ptGame, hUnit, UnitGetId(hOwner), UNIT_MONSTER, 0, 0);
        Think(hUnit);
        EXPECT_FALSE(Burrowed(hUnit)) << nSeed;
        EXPECT_EQ(Ai(hUnit)->nParam1, 0) << nSeed;
        SUnitFreeUnit(m_ptGame, hOwner); // a gone owner is no owner
        Surface(hUnit);
        Ai(hUnit)->nParam1 = 0;
        Think(hUnit);
        if (Burrowed(hUnit))
        {
            ++nBurrowed;
            EXPECT_GE(Ai(hUnit)->nParam1, 24);
            EXPECT_LE(Ai(hUnit)->nParam1, 31);
            EXPECT_EQ(Wait(hUnit), 12);
        }
        SUnitFreeUnit(m_ptGame, hUnit);
    }
    // A roll below 60 burrows.
    EXPECT_GT(nBurrowed, 14);
    EXPECT_LT(nBurrowed, 36);
    SUnitFreeUnit(m_ptGame, hPlayer);
}

// A destination is at least 2k (12 to 36) path units from the burrower and
// inside the rooms around it and its target, also for a target at the edge.
TEST_F(AiBurrowTest, DestinationsAreFarEnoughAndInsideTheLevel)
{
    struct SCASE
    {
        int32_t nUnitX, nUnitY, nTargetX, nTargetY;
    };
    const SCASE atCases[] = {{60, 60, 70, 60}, {2, 2, 4, 3}, {117, 117, 110, 118}, {60, 2, 60, 1}};
    for (const SCASE& tCase : atCases)
    {
        HUNIT hUnit = MonsterAt(tCase.nUnitX, tCase.nUnitY);
        HUNIT hTarget = PlayerAt(tCase.nTargetX, tCase.nTargetY);
        for (int32_t nMoves = 1; nMoves <= 31; nMoves += 3)
        {
            const int32_t nK = nMoves + 8;
            const int32_t nFloor = std::clamp(2 * nK, 12, 36);
            for (const auto& [nDrawX, nDrawY] : {std::pair{0, 0}, std::pair{nK, nK}, std::pair{2 * nK - 1, 0},
                                                 std::pair{0, 2 * nK - 1}, std::pair{nK - 1, nK + 1}})
            {
                SCOPED_TRACE(testing::Message() << tCase.nUnitX << "," << tCase.nUnitY << " moves " << nMoves
                                                << " draw " << nDrawX << "," << nDrawY);
                int32_t nX = 0;
                int32_t nY = 0;
                AIPickBurrowDestination(hUnit, hTarget, nMoves, nDrawX, nDrawY, &nX, &nY);
                EXPECT_GE(AIGetPathDistanceToPoint(hUnit, nX, nY), nFloor);
                EXPECT_GE(nX, OriginX());
                EXPECT_GE(nY, OriginY());
                EXPECT_LT(nX, OriginX() + 120);
                EXPECT_LT(nY, OriginY() + 120);
            }
        }
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hTarget);
    }
}

// Row 23 underground: travels toward a stored destination; surfaces at once
// when a weak unit is within 11, even with its target far; a failed
// surfacing leaves 8 moves and the monster fights this think.
TEST_F(AiBurrowTest, TheBurrowerSurfacesNearAWeakUnitAndFightsWhenItCannot)
{
    SetAip({100, 10, 30, 0, 100});
    HUNIT hPlayer = PlayerAt(76, 60);
    HUNIT hUnit = Thinker(23, 60, 60);
    HUNIT hWeak = MonsterAt(66, 62);
    SetLife(hWeak, 80);
    SetLife(hPlayer, 100);
    PathSetUnitCollisionPattern(hUnit, kPatternBurrowed);
    hUnit->dwFlags &= ~kSurfaceFlags;
    Ai(hUnit)->nParam1 = 20;
    Think(hUnit);
    EXPECT_TRUE(Burrowed(hUnit));
    EXPECT_EQ(Ai(hUnit)->nParam1, 19);
    EXPECT_NE(Ai(hUnit)->nParam2, 0);
    EXPECT_EQ(Wait(hUnit), 12);

    SetLife(hWeak, 20);
    Think(hUnit);
    EXPECT_FALSE(Burrowed(hUnit));
    EXPECT_EQ(PathGetUnitCollisionPattern(hUnit), kPatternSurface);
    EXPECT_EQ(Ai(hUnit)->nParam1, -1);
    EXPECT_EQ(Wait(hUnit), 12);

    // Already on the surface, ready to surface: surfacing fails.
    SUnitFreeUnit(m_ptGame, hPlayer);
    hPlayer = PlayerAt(UnitGetPosX(hUnit) - OriginX() + 2, UnitGetPosY(hUnit) - OriginY());
    Ai(hUnit)->nParam1 = 1;
    Think(hUnit);
    EXPECT_EQ(Ai(hUnit)->nParam1, 8);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
    SUnitFreeUnit(m_ptGame, hUnit);
    SUnitFreeUnit(m_ptGame, hWeak);
    SUnitFreeUnit(m_ptGame, hPlayer);
}

// Row 52: the leave burrows once more before a change, except to flight
// (11) or state 10, which complete at once; without its rise skill it
// fights once its ground is clear; without a target it waits 32 frames.
TEST_F(AiBurrowTest, TheRow52LeaveBurrowsExceptForFlight)
{
    GiveSkills({{1, MONMODE_SKILL1}, {2, MONMODE_SKILL2}});
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    HUNIT hPlayer = PlayerAt(14, 60);
    for (const int32_t nState : {11, 10, 8})
    {
        SCOPED_TRACE(nState);
        HUNIT hUnit = Thinker(52);
        Ai(hUnit)->nParam3 = 2;
        AISetState(m_ptGame, hUnit, Ai(hUnit), nState);
        Think(hUnit);
        const bool bAtOnce = nState != 8;
        EXPECT_EQ((Ai(hUnit)->wFlags & AIFLAG_LEAVE_PENDING) == 0, bAtOnce);
        EXPECT_EQ(Ai(hUnit)->eState, nState);
        if (!bAtOnce)
        {
            EXPECT_EQ(Ai(hUnit)->nParam3, 1);
        }
        EXPECT_EQ(Burrowed(hUnit), !bAtOnce);
        SUnitFreeUnit(m_ptGame, hUnit);
    }
    m_tRow->nSkill[1] = -1;
    HUNIT hUnit = Thinker(52);
    Think(hUnit);
    EXPECT_EQ(Ai(hUnit)->nParam3, 2);
    EXPECT_EQ(Wait(hUnit), 12);
    SUnitFreeUnit(m_ptGame, hPlayer);
    Think(hUnit);
    EXPECT_EQ(Wait(hUnit), 32);
    SUnitFreeUnit(m_ptGame, hUnit);
}

// Row 56 dies without an owner at its first think, and with a dead owner
// with a chance of 40 % on each think; rows 56 and 57 use skill 1 at their
// first think whatever the distance, for 25 x aip3 frames.
TEST_F(AiBurrowTest, TheBoundFormDiesWithItsOwner)
{
    SetAip({0, 0, 4, 4, 10});
    HUNIT hPlayer = PlayerAt(100, 100);
    HUNIT hUnit = Thinker(56);
    Think(hUnit);
    EXPECT_TRUE(Dying(hUnit));
    SUnitFreeUnit(m_ptGame, hUnit);

    int32_t nDied = 0;
    constexpr int32_t kTrials = 300;
    for (int32_t nTrial = 0; nTrial < kTrials; ++nTrial)
    {
        HUNIT hOwner = MonsterAt(30, 30);
        hOwner->nMode = MONMODE_DEAD;
        hUnit = Thinker(56);
        hUnit->tSeed = {static_cast<uint32_t>(nTrial * 104729 + 11), 5};
        AISetOwner(m_ptGame, hUnit, UnitGetId(hOwner), UNIT_MONSTER, 0, 0);
        Think(hUnit);
        nDied += Dying(hUnit) ? 1 : 0;
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hOwner);
    }
    EXPECT_GT(nDied, kTrials * 30 / 100);
    EXPECT_LT(nDied, kTrials * 50 / 100);

    GiveSkills({{1, MONMODE_SKILL1}, {2, MONMODE_SKILL2}});
    for (const int32_t nRow : {56, 57})
    {
        SCOPED_TRACE(nRow);
        HUNIT hOwner = MonsterAt(30, 30);
        hUnit = Thinker(nRow);
        AISetOwner(m_ptGame, hUnit, UnitGetId(hOwner), UNIT_MONSTER, 0, 0);
        Think(hUnit);
        EXPECT_FALSE(Dying(hUnit));
        EXPECT_EQ(Ai(hUnit)->nParam3, 1);
        EXPECT_EQ(Ai(hUnit)->nParam2, Now() + 100);
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hOwner);
    }
    SUnitFreeUnit(m_ptGame, hPlayer);
}

} // namespace

} // namespace AiBurrowTestLocal
