// The small rows that stand alone: the single strike, the timed summon, the
// directional attacker's quadrants and the home guard that runs home.
#include <gtest/gtest.h>

#include "KaCommon/UNITS/Units.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiSmallRowsTestLocal
{

namespace
{

class AiSmallRowsTest : public katest::AiRowFixture
{
protected:
    AiSmallRowsTest() { m_tRow2->dwModes |= 1u << MONMODE_DEATH; }
    static bool Dying(HUNIT hUnit) { return UnitGetMode(hUnit) == MONMODE_DEATH; }
};

// Row 88 strikes once and dies without drop at its next think; row 86
// without an end frame dies at its first think.
TEST_F(AiSmallRowsTest, TheSingleStrikerAndTheTimedSummonEnd)
{
    RunFrames(1);
    HUNIT hPlayer = PlayerAt(11, 60);
    HUNIT hUnit = Thinker(88);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
    EXPECT_EQ(hUnit->dwFlags & UNIT_MASK_SPAWNNOITEM, 0u);
    Think(hUnit);
    EXPECT_TRUE(Dying(hUnit));
    EXPECT_NE(hUnit->dwFlags & UNIT_MASK_SPAWNNOITEM, 0u);
    SUnitFreeUnit(m_ptGame, hUnit);

    hUnit = Thinker(86);
    Think(hUnit);
    EXPECT_TRUE(Dying(hUnit));
    SUnitFreeUnit(m_ptGame, hUnit);
    SUnitFreeUnit(m_ptGame, hPlayer);
}

// Row 99 picks its attack by the target's quadrant, compared unsigned.
TEST_F(AiSmallRowsTest, TheDirectionalAttackerChoosesByQuadrant)
{
    struct SCASE
    {
        SUNITPOINT tMonster;
        SUNITPOINT tTarget;
        int32_t eMode;
    };
    const SCASE atCases[] = {
        {{10, 10}, {9, 11}, MONMODE_ATTACK1}, {{10, 10}, {10, 10}, MONMODE_ATTACK1},
        {{10, 10}, {11, 9}, MONMODE_ATTACK2}, {{10, 10}, {11, 11}, MONMODE_SKILL1},
        {{10, 10}, {9, 9}, MONMODE_SKILL1},   {{10, 10}, {-1, 11}, MONMODE_SKILL1},
        {{-5, 10}, {3, 11}, MONMODE_ATTACK1},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(AIGetDirectionalAttackMode(tCase.tMonster, tCase.tTarget), tCase.eMode)
            << tCase.tTarget.nX << "," << tCase.tTarget.nY;
    }
}

// Row 59 with its target 50 from home runs home and does not attack until
// it is within 5 of home.
TEST_F(AiSmallRowsTest, TheHomeGuardRunsHomeBeforeItFights)
{
    HUNIT hPlayer = PlayerAt(72, 60);
    HUNIT hUnit = Thinker(59, 50, 60);
    Think(hUnit); // takes its home here
    const SAICOMMAND* ptHome = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
    ASSERT_NE(ptHome, nullptr);
    EXPECT_EQ(ptHome->anArgs[0], UnitGetPosX(hUnit));
    // Home 30 behind the monster: the target is 50 or more from it.
    SAICOMMAND* ptCommand = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
    ptCommand->anArgs[0] -= 30;
    for (int32_t nThink = 0; nThink < 10; ++nThink)
    {
        Think(hUnit);
        EXPECT_EQ(Ai(hUnit)->nParam3, 1);
        EXPECT_NE(UnitGetMode(hUnit), MONMODE_ATTACK1);
    }
    SUnitFreeUnit(m_ptGame, hPlayer);
    SUnitFreeUnit(m_ptGame, hUnit);
}

} // namespace

} // namespace AiSmallRowsTestLocal
