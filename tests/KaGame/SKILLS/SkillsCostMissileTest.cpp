// Skill costs, cooldown ticks and the missile patterns of skills.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "SkillsFixture.h"
#include "support/TestSupport.h"

namespace
{

using katest::ScopedRow;

using SkillsCostTest = katest::SkillsFixture;

// The cost in points is nMana plus nLvlMana for each level past the first, shifted left by
// nManaShift and raised to nMinMana if it falls below that. With 3 and 2 at level 4 it is 3 + 2 *
// 3 = 9 points; at level 1 a minimum of 10 lifts the 3 to 10.
TEST_F(SkillsCostTest, APaymentTakesTheCostOfTheLevel)
{
    struct Case
    {
        int16_t nMana, nLvlMana, nShift, nMinMana;
        int32_t nLevel;
        int64_t nCost; // -1: nothing is due
    };
    // The edge rows: shifts of 30 and 40 must saturate at INT32_MAX instead of wrapping, a
    // negative cost becomes 0, and a row with neither nMana nor nLvlMana owes nothing, even with a
    // minimum of 10.
    const Case atCases[] = {
        {3, 2, 8, 0, 1, 3 * kPoint},     {3, 2, 8, 0, 4, 9 * kPoint}, {3, 2, 0, 0, 1, 3},
        {3, 2, 8, 10, 1, 10 * kPoint},   {0, 0, 8, 10, 5, -1},        {1000, 0, 30, 0, 1, INT32_MAX},
        {100, 100, 40, 0, 9, INT32_MAX}, {-5, 0, 8, 0, 1, 0},         {0, 1, 8, 0, 1, 0},
    };
    for (const Case& tCase : atCases)
    {
        ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
        tRow->nMana = tCase.nMana;
        tRow->nLvlMana = tCase.nLvlMana;
        tRow->nManaShift = tCase.nShift;
        tRow->nMinMana = tCase.nMinMana;
        HUNIT hPlayer = Player();
        Arm(hPlayer, kSkill, tCase.nLevel);
        const int32_t nStart = 1000 * kPoint;
        SetMana(hPlayer, nStart);
        const BOOL bPaid = SkillsPayCost(m_ptGame, hPlayer, kSkill, tCase.nLevel);
        // A skill that costs nothing and one the player can't afford both answer 0 and leave the
        // mana alone. Only SkillsCheckCost tells them apart: 1 for the free one, 0 for the other.
        if (tCase.nCost < 0 || tCase.nCost > nStart)
        {
            EXPECT_EQ(bPaid, 0) << tCase.nMana << " " << tCase.nShift;
            EXPECT_EQ(Mana(hPlayer), nStart);
            EXPECT_EQ(SkillsCheckCost(hPlayer), tCase.nCost < 0 ? 1 : 0);
            continue;
        }
        EXPECT_EQ(nStart - Mana(hPlayer), tCase.nCost) << tCase.nMana << " " << tCase.nShift;
        EXPECT_GE(Mana(hPlayer), 0);
    }
}

// A cost of 200 points against 100 points of life is not paid in full: the call answers 0, leaves
// exactly one point so the payment never kills, and takes the state's list off the player.
TEST_F(SkillsCostTest, PayingWithLifeEndsTheStateWhenLifeRunsShort)
{
    HUNIT hPlayer = Player();
    SSTATLIST* ptList = StatsAllocList(m_ptGame->hMemPool, 0, 0, UnitGetType(hPlayer), UnitGetId(hPlayer));
    StatsSetListState(ptList, STATE_BLOODPACT);
    StatsAttachList(hPlayer, ptList, 1);
    // The list and the state bit are set separately; attaching the list comes first, and the check
    // at the end looks for the list.
    StatsSetState(hPlayer, STATE_BLOODPACT, 1);
    StatsSetUnitStat(hPlayer, STAT_LIFE, 100 * kPoint, 0);
    EXPECT_EQ(SkillsPayLifeCost(hPlayer, 200 * kPoint), 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_LIFE, 0), kPoint);
    EXPECT_EQ(StatsGetListByState(hPlayer, STATE_BLOODPACT), nullptr);
}

// The expected frames all lie one past a multiple of the period, whatever frame the caller starts
// from, so users of the same period tick together. With 25 frames, 100 gives 101 and 101 gives
// 126.
TEST_F(SkillsCostTest, TicksFallOnSharedFrames)
{
    struct Case
    {
        uint32_t dwFrame;
        int32_t nSkill;
        int32_t nNext;
    };
    // Skill 47 has no period (5 frames); skill 97 ticks every 25.
    const Case atCases[] = {{100, 47, 101}, {101, 47, 106}, {0, 47, 1}, {100, 97, 101}, {101, 97, 126}};
    HUNIT hPlayer = Player();
    for (const Case& tCase : atCases)
    {
        m_ptGame->dwFrame = tCase.dwFrame;
        EXPECT_EQ(
            SkillsGetPeriodFrame(m_ptGame, hPlayer, DataTablesGetSkillStats(tCase.nSkill), tCase.nSkill, 1),
            tCase.nNext);
    }
}

TEST_F(SkillsCostTest, ARightSkillTickStopsOnDeselection)
{
    HUNIT hPlayer = Player();
    Arm(hPlayer, SKILL_BANNER_OF_THE_OX);
    // Skill 0 is added so that the right hand has something else to switch to later.
    SkillsAddSkill(hPlayer, 0);
    SkillsSetRightSkill(hPlayer, SKILL_BANNER_OF_THE_OX, SKILLS_OWN_SKILL);
    ASSERT_EQ(SkillsSchedulePeriodic(m_ptGame, hPlayer, SKILL_BANNER_OF_THE_OX, 1, 1), 1);
    EXPECT_NE(EventGetUnitEventFrame(hPlayer, 8), 0);
    // The handler is called directly and the frame counter stands still, so the selected skill is
    // the only thing that differs between this call and the next one.
    SkillsPeriodicEvent(m_ptGame, hPlayer, -1, 0);
    EXPECT_NE(EventGetUnitEventFrame(hPlayer, 8), 0) << "rescheduled";
    SkillsSetRightSkill(hPlayer, 0, SKILLS_OWN_SKILL);
    SkillsPeriodicEvent(m_ptGame, hPlayer, -1, 0);
    EXPECT_EQ(EventGetUnitEventFrame(hPlayer, 8), 0);
}

class SkillsMissileTest : public katest::SkillsFixture
{
protected:
    static constexpr int32_t kMissile = 0;
    SMISSILEPARAM Request(HUNIT hOwner) const
    {
        // The braces zero the fields not set below; the start position is the owner's own.
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET;
        tParam.hOwner = hOwner;
        tParam.nMissile = kMissile;
        tParam.nX = UnitGetPosX(hOwner);
        tParam.nY = UnitGetPosY(hOwner);
        tParam.nSkillLevel = 1;
        return tParam;
    }
};

// Counts below zero fire nothing and counts above 40 are cut to 40 with one log entry: 45 gives 40
// missiles and one line, 40 gives 40 and none.
TEST_F(SkillsMissileTest, AFanFiresExactlyItsCount)
{
    HUNIT hPlayer = Player(1);
    for (int32_t n = -1; n <= 45; ++n)
    {
        katest::LogCapture tLog;
        const int32_t nBefore = MissileCount();
        SMISSILEPARAM tParam = Request(hPlayer);
        SkillsCreateMissileFan(m_ptGame, n, &tParam);
        EXPECT_EQ(MissileCount() - nBefore, std::clamp(n, 0, 40)) << n;
        EXPECT_EQ(tLog.Count("SkillsCreateMissileFan"), n > 40 ? 1u : 0u);
        // Freeing all units keeps missiles from piling up over the rounds, but it takes the player
        // too, so a new one has to be made before the next request.
        m_tGame.FreeAllUnits();
        hPlayer = Player(1);
    }
}

TEST_F(SkillsMissileTest, ARingFires64FromTheCircle)
{
    HUNIT hMonster = Monster(1);
    const int32_t nBefore = MissileCount();
    EXPECT_NE(SkillsCreateMissileRing(m_ptGame, hMonster, hMonster, kMissile, 0, 1, 0), nullptr);
    EXPECT_EQ(MissileCount() - nBefore, 64);
    for (HUNIT hMissile : Missiles())
    {
        const double dX = PathGetTargetX(hMissile->hPath) - UnitGetPosX(hMonster);
        const double dY = PathGetTargetY(hMissile->hPath) - UnitGetPosY(hMonster);
        // Targets sit on a circle of radius 30 around the monster; the slack of 2 covers rounding
        // to whole positions, as an offset of 21, 21 is 29.7 long.
        EXPECT_NEAR(std::hypot(dX, dY), 30.0, 2.0);
    }
}

// A target 101 away in x gets no missile and a null result, one 5 away gets its missile.
TEST_F(SkillsMissileTest, AMissileAtATargetReachesAtMost100)
{
    HUNIT hPlayer = Player(0);
    const int32_t nX = UnitGetPosX(hPlayer);
    const int32_t nY = UnitGetPosY(hPlayer);
    EXPECT_EQ(SkillsCreateMissileAtTarget(m_ptGame, hPlayer, 0, 1, kMissile, nX + 101, nY), nullptr);
    EXPECT_NE(SkillsCreateMissileAtTarget(m_ptGame, hPlayer, 0, 1, kMissile, nX + 5, nY), nullptr);
    EXPECT_EQ(SkillsIsMissilePlaceFree(m_ptGame, hPlayer, 100000), 0);
}

TEST_F(SkillsMissileTest, VectorHelpers)
{
    struct Case
    {
        int32_t nX, nY, nExtX, nExtY, nPerpX, nPerpY;
    };
    // Extending doubles a short vector until its longer side reaches 4, so 2, 1 becomes 4, 2, and
    // leaves longer ones and zero alone. The perpendicular is y, -x cut down to single steps: 2, 1
    // turns to 1, -2 and ends as 0, -1, so it is only roughly at a right angle.
    const Case atCases[] = {{1, 0, 4, 0, 0, -1},
                            {2, 1, 4, 2, 0, -1},
                            {4, 0, 4, 0, 0, -1},
                            {0, 0, 0, 0, 0, 0},
                            {10, 10, 10, 10, 1, -1}};
    for (const Case& tCase : atCases)
    {
        int32_t nX = tCase.nX;
        int32_t nY = tCase.nY;
        SkillsExtendVector(&nX, &nY);
        EXPECT_EQ(nX, tCase.nExtX);
        EXPECT_EQ(nY, tCase.nExtY);
        // Both helpers write their result over the input, so the vector is loaded afresh for the
        // second one.
        nX = tCase.nX;
        nY = tCase.nY;
        SkillsPerpendicularVector(&nX, &nY);
        EXPECT_EQ(nX, tCase.nPerpX) << tCase.nX << "," << tCase.nY;
        EXPECT_EQ(nY, tCase.nPerpY);
    }
}

} // namespace
