// Shooters: the tactician's volley skill by skill count, roll, difficulty and
// line, an empty column taking the skill start's failure path, the turret's
// facing, the sweeping aim, the level's attack choice, the limited caster
// held back by its kin, the burst rhythm and the search ties.
#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

namespace
{

// Checks how shooting monsters pick a skill, a facing, an aim and the moment to fire. The choice
// functions are called directly with values at their boundaries. The think tests first fill the
// class row with skills and aip values, then place a player and a monster from Thinker and run
// single thinks. The outcome is read from the monster's mode, its wait and the nParam fields of
// its AI control, which carry its progress from one think to the next.
class AiShooterTest : public katest::AiRowFixture
{
};

TEST_F(AiShooterTest, TheVolleySkillFollowsCountRollDifficultyAndLine)
{
    struct SCASE
    {
        int32_t nSkills;
        int32_t nRoll;
        BOOL bHard;
        BOOL bBlocked;
        int32_t nDistance;
        int32_t nSlot;
    };
    // The first eight cases sit on both sides of the two roll boundaries, which fit 192 / nSkills
    // and 288 / nSkills: 32 and 48 for six skills, 24 and 36 for eight. Below the first the slot
    // is 4, between them 2, and from the second on 1.
    const SCASE atCases[] = {
        {6, 31, 0, 0, 10, 4},
        {6, 32, 0, 0, 10, 2},
        {6, 47, 0, 0, 10, 2},
        {6, 48, 0, 0, 10, 1},
        {8, 23, 0, 0, 10, 4},
        {8, 24, 0, 0, 10, 2},
        {8, 35, 0, 0, 10, 2},
        {8, 36, 0, 0, 10, 1},
        // The first difficulty never uses skills 5 and 6.
        {6, 5, 0, 1, 40, 4},
        {6, 5, 1, 0, 10, 5},
        {6, 5, 1, 0, 15, 4},
        {6, 90, 1, 1, 10, 6},
        {6, 90, 1, 0, 31, 6},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(
            AIChooseVolleySkill(tCase.nSkills, tCase.nRoll, tCase.bHard, tCase.bBlocked, tCase.nDistance),
            tCase.nSlot)
            << tCase.nSkills << " " << tCase.nRoll << " " << tCase.bHard << " " << tCase.nDistance;
    }
}

TEST_F(AiShooterTest, AnEmptyVolleyColumnTakesTheFailurePath)
{
    // One skill column: the first difficulty always picks column 4, empty.
    GiveSkills({{1, MONMODE_CAST}});
    PlayerAt(16, 60);
    HUNIT hUnit = Thinker(50);
    // Repeated so that the result does not rest on a single roll; the nParam values are set afresh
    // because a think may change them.
    for (int32_t i = 0; i < 20; ++i)
    {
        Ai(hUnit)->nParam1 = 4;
        Ai(hUnit)->nParam2 = 3;
        Ai(hUnit)->nParam3 = 2;
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit), MONMODE_NEUTRAL);
        EXPECT_EQ(Wait(hUnit), 10);
        EXPECT_EQ(Ai(hUnit)->eState, 0);
    }
}

TEST_F(AiShooterTest, TheTurretFacesAlongTheAxes)
{
    // The pairs mark both ends of four ranges of 16 directions. The range for 31 wraps around
    // zero: 57 to 63 and 0 to 8.
    const std::array<std::pair<int32_t, int32_t>, 10> atCases = {
        {{0, 31}, {8, 31}, {9, 49}, {24, 49}, {25, 0}, {40, 0}, {41, 17}, {56, 17}, {57, 31}, {63, 31}}};
    for (const auto& [nDirection, nFacing] : atCases)
    {
        EXPECT_EQ(AIGetTurretFacing(nDirection), nFacing) << nDirection;
    }
}

TEST_F(AiShooterTest, TheTurretFiresOnlyNearAnAxis)
{
    GiveSkills({{1, MONMODE_CAST}});
    SetAip({100, 100, 7, 11});
    // An offset of (5, 30) is close to the y axis, while (6, 6) is a diagonal. Firing leaves the
    // third aip value, 7, in nParam1; holding fire waits for the fourth, 11.
    for (const auto& [nDX, nDY, bFires] : {std::tuple{5, 30, true}, std::tuple{6, 6, false}})
    {
        SCOPED_TRACE(testing::Message() << nDX << " " << nDY);
        HUNIT hPlayer = PlayerAt(20 + nDX, 20 + nDY);
        HUNIT hUnit = Thinker(63, 20, 20);
        Think(hUnit);
        EXPECT_EQ(Ai(hUnit)->nParam1, bFires ? 7 : 0);
        if (!bFires)
        {
            EXPECT_EQ(Wait(hUnit), 11);
        }
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

TEST_F(AiShooterTest, TheAimTurnsOnePlaceAStep)
{
    int32_t nAim = 0;
    for (const int32_t nExpected : {1, 2, 3, 4, 4})
    {
        nAim = AIGetNextAim(4, nAim);
        EXPECT_EQ(nAim, nExpected);
    }
    // An aim that has reached its class stays there, so a settled aim does not drift.
    for (int32_t nClass = 0; nClass < 8; ++nClass)
    {
        EXPECT_EQ(AIGetNextAim(nClass, nClass), nClass);
    }
}

TEST_F(AiShooterTest, TheSweepingCasterTurnsItsAimStepByStepTowardItsTarget)
{
    GiveSkills({{1, MONMODE_CAST}});
    SetAip({5, 100, 50, 40, 6});
    HUNIT hUnit = Thinker(94, 30, 60);
    // A spot for the target whose direction class is 4.
    HUNIT hPlayer = nullptr;
    // Tries offsets in steps of 3 and stops at the first match. The monster must already stand in
    // place, as directions are measured from its real position; the zero offset has no direction.
    for (int32_t nDX = -12; nDX <= 12 && hPlayer == nullptr; nDX += 3)
    {
        for (int32_t nDY = -12; nDY <= 12 && hPlayer == nullptr; nDY += 3)
        {
            const int32_t nDirection =
                UnitGetDirectionToPoint(hUnit, UnitGetPosX(hUnit) + nDX, UnitGetPosY(hUnit) + nDY);
            if ((nDX != 0 || nDY != 0) && MonsterGetDirectionTableB(nDirection) % 8 == 4)
            {
                hPlayer = PlayerAt(30 + nDX, 60 + nDY);
            }
        }
    }
    ASSERT_NE(hPlayer, nullptr);
    m_ptGame->dwFrame += 5;
    Think(hUnit); // the opening cast
    EXPECT_EQ(Ai(hUnit)->nParam1, Now());
    for (const int32_t nAim : {1, 2, 3, 4, 4})
    {
        // Restores what the opening cast left, nParam1 equal to the current frame, so each think
        // continues the sweep from the same condition.
        Ai(hUnit)->nParam1 = Now();
        Think(hUnit);
        EXPECT_EQ(Ai(hUnit)->nParam3, nAim);
    }
}

TEST_F(AiShooterTest, LinedUpShootersOfEarlyLevelsAttackWithChoiceZero)
{
    SetAip({0, 100, 20});
    m_ptGame->dwFrame += 5;
    PlayerAt(11, 70);
    SREGIONSTATS* ptRegion = MonRegionGet(m_ptGame->ptMonsterRegions, LEVEL_THORNFIELD);
    ASSERT_NE(ptRegion, nullptr);
    // The region starts without a choice, so the 0 found later must come from the think.
    EXPECT_EQ(ptRegion->nAttackChoice, -1);
    HUNIT hUnit = Thinker(78);
    Think(hUnit);
    EXPECT_EQ(ptRegion->nAttackChoice, 0);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
    EXPECT_EQ(Ai(hUnit)->nParam1, Now() + 20);
    // Not lined up on y: it waits.
    m_tRow->nAI = 79;
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    // The attack left nParam1 20 frames ahead; clearing it keeps that time out of the next check.
    Ai(hUnit)->nParam1 = 0;
    Think(hUnit);
    EXPECT_EQ(Wait(hUnit), 30);
}

TEST_F(AiShooterTest, TheLimitedCasterNeverCastsAmongEnoughKin)
{
    GiveSkills({{1, MONMODE_CAST}});
    m_tRow->nBaseId = 453;
    SetAip({5, 2, 1, 50});
    PlayerAt(20, 60);
    HUNIT hUnit = Thinker(121);
    Thinker(121, 6, 64);
    HUNIT hKin = Thinker(121, 6, 56);
    m_tRow->nAI = 121;
    for (int32_t i = 0; i < 30; ++i)
    {
        Think(hUnit);
    }
    EXPECT_EQ(Ai(hUnit)->nParam2, 0);
    // Two kin held the cast back through 30 thinks; with one left, the very next think casts and
    // counts it in nParam2.
    SUnitFreeUnit(m_ptGame, hKin);
    Think(hUnit);
    EXPECT_EQ(Ai(hUnit)->nParam2, 1);
}

TEST_F(AiShooterTest, BurstsAlternateOneSkillShotWithTheAttackShots)
{
    GiveSkills({{1, MONMODE_CAST}});
    SetAip({1, 0, 0, 2, 0, 0});
    PlayerAt(11, 60);
    HUNIT hUnit = Thinker(93);
    // The value found before each think, not after it: one 0 for the skill shot, then two 1s for
    // attack shots, and the cycle repeats.
    const int32_t anAttack[] = {0, 1, 1, 0, 1, 1};
    for (const int32_t nAttack : anAttack)
    {
        EXPECT_EQ(Ai(hUnit)->nParam1, nAttack);
        Think(hUnit);
    }
}

TEST_F(AiShooterTest, SearchesKeepTheirTies)
{
    HUNIT hSearcher = Thinker(85);
    SetLife(hSearcher, 60);
    SAISEARCHNEAREST tWounded{nullptr, 75};
    AISearchWoundedAlly(m_ptGame, hSearcher, hSearcher, &tWounded);
    EXPECT_EQ(tWounded.hBest, hSearcher); // itself, below 75 %
    HUNIT hFirst = PlayerAt(14, 60);
    HUNIT hSecond = PlayerAt(6, 60);
    // Both players stand 4 from the searcher and get equal life, so neither distance nor life
    // separates them and the later one must not replace the first.
    StatsSetUnitStat(hFirst, STAT_LIFE, 40 << 8, 0);
    StatsSetUnitStat(hSecond, STAT_LIFE, 40 << 8, 0);
    SAISEARCHNEAREST tHostile{nullptr, AI_NO_DISTANCE};
    AISearchHostiles(m_ptGame, hSearcher, hFirst, &tHostile);
    AISearchHostiles(m_ptGame, hSearcher, hSecond, &tHostile);
    EXPECT_EQ(tHostile.hBest, hFirst); // the first of equals
}

} // namespace
