// Skill users: phases and cooldowns of the caster without a target, the leave
// that casts a pending order before it completes the change, bursts of zero
// steps, healing the weakest kin, the aura a monster grants itself, the pause
// after a skill and the flags a row keeps on itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/Units.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

namespace
{

constexpr int32_t kCast = 14;

class AiCasterTest : public katest::AiRowFixture
{
protected:
    // Builds by hand the parameters a row's think function receives, so a test can call one row
    // directly, even with no target. The block points at the unit's live control, so later changes
    // to its fields are seen without rebuilding it. The stats rows are those of the fixture's
    // monster class.
    SAIPARMS Parms(HUNIT hUnit, HUNIT hTarget)
    {
        SAIPARMS tParms{};
        tParms.ptAi = Ai(hUnit);
        tParms.hTarget = hTarget;
        tParms.nDistance = hTarget != nullptr ? AIGetDistance(hUnit, hTarget) : AI_NO_DISTANCE;
        tParms.ptMonsterStats = DataTablesGetMonStats(MONSTER_THRALL);
        tParms.ptMonsterStats2 = MonsterGetStats2Row(MONSTER_THRALL);
        return tParms;
    }
};

// Table test: chances of 0 or 100 leave little to the unit's seed. Each case that strikes or walks
// expects kNoThink; each that stays neutral expects a wait in frames, in some rows read from a
// parameter: the fifth one, 14, comes back as row 16's wait.
TEST_F(AiCasterTest, EachRowTakesItsOneAction)
{
    struct SCASE
    {
        int32_t nRow;
        std::array<int16_t, 8> anAip;
        int32_t nPlayerX;
        int32_t eMode;
        int32_t nWait;
    };
    constexpr int32_t kNear = 11;
    constexpr int32_t kFar = 30;
    const SCASE atCases[] = {
        {16, {0, 0, 100, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {16, {0, 0, 0, 0, 14}, kNear, MONMODE_NEUTRAL, 14},
        {17, {0, 100}, kNear, MONMODE_ATTACK2, kNoThink},
        {17, {0, 0, 100}, 18, MONMODE_WALK, kNoThink},
        {27, {}, kFar, MONMODE_WALK, kNoThink},
        {34, {}, kNear, MONMODE_ATTACK1, kNoThink},
        {34, {0, 100}, kFar, MONMODE_NEUTRAL, 5},
        {36, {0, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {44, {0, 0, 0, 100}, kNear, MONMODE_ATTACK2, kNoThink},
        {44, {}, kFar, MONMODE_WALK, kNoThink},
        {55, {100}, kNear, MONMODE_ATTACK1, kNoThink},
        {89, {0, 0, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {89, {}, kFar, MONMODE_NEUTRAL, 10},
        {114, {100}, kNear, MONMODE_ATTACK1, kNoThink},
        {114, {0, 0, 0, 0, 0, 0, 9}, kFar, MONMODE_NEUTRAL, 9},
        {124, {100}, kNear, MONMODE_ATTACK1, kNoThink},
        {124, {0, 0, 0, 13}, kFar, MONMODE_NEUTRAL, 13},
        {142, {0, 0, 100}, kNear, MONMODE_ATTACK2, kNoThink},
    };
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "row " << tCase.nRow << " player at " << tCase.nPlayerX);
        SetAip(tCase.anAip);
        HUNIT hPlayer = PlayerAt(tCase.nPlayerX, 60);
        HUNIT hUnit = Thinker(tCase.nRow);
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit), tCase.eMode);
        EXPECT_EQ(Wait(hUnit), tCase.nWait);
        // Both units go before the next case: a player left at 11 would still be a near target for
        // a case that wants him at 30.
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

// The cooldown test is strict: an end frame equal to the current frame still blocks the cast, one
// frame earlier allows it. The cast leaves phase 3 and a new end frame, 40 frames on, from the
// fifth parameter.
TEST_F(AiCasterTest, WithoutATargetTheCasterCastsItsSecondSkillOnceItsCooldownIsOver)
{
    GiveSkills({{1, MONMODE_CAST}, {2, MONMODE_CAST}});
    SetAip({0, 0, 0, 0, 40});
    HUNIT hUnit = Thinker(15);
    // Moves the clock on so that Now() - 1 below is still a positive frame number.
    m_ptGame->dwFrame += 10;
    Ai(hUnit)->nParam2 = Now(); // not yet over
    SAIPARMS tParms = Parms(hUnit, nullptr);
    AIThinkRow15(m_ptGame, hUnit, &tParms);
    EXPECT_NE(Ai(hUnit)->nParam1, 3);
    Ai(hUnit)->nParam2 = Now() - 1;
    AIThinkRow15(m_ptGame, hUnit, &tParms);
    EXPECT_EQ(Ai(hUnit)->nParam1, 3);
    EXPECT_EQ(Ai(hUnit)->nParam2, Now() + 40);
    EXPECT_NE(Wait(hUnit), kNoThink);
}

TEST_F(AiCasterTest, TheLeaveCastsAPendingOrderThenCompletesTheChangeWithinTwoEvents)
{
    GiveSkills({{1, MONMODE_CAST}});
    HUNIT hPlayer = PlayerAt(20, 60);
    HUNIT hUnit = Thinker(15);
    UnitSetTargetUnit(hUnit, hPlayer);
    Ai(hUnit)->nParam3 = 2;
    SAICOMMAND* ptCommand = AIGetCommand(m_ptGame, hUnit, kCast, 0);
    ASSERT_NE(ptCommand, nullptr);
    ptCommand->anArgs[3] = 1;
    AISetState(m_ptGame, hUnit, Ai(hUnit), 8);
    // Without a pending leave the loop below would not run and the test would prove nothing.
    ASSERT_NE(Ai(hUnit)->wFlags & AIFLAG_LEAVE_PENDING, 0);
    int32_t nEvents = 0;
    // The cap of 5 turns a leave that never completes into a failed check instead of an endless
    // loop.
    while (Ai(hUnit)->pfnAi == &AILeaveRow15 && nEvents < 5)
    {
        AIThink(m_ptGame, hUnit, 0, 0);
        ++nEvents;
    }
    EXPECT_LE(nEvents, 2);
    EXPECT_EQ(Ai(hUnit)->eState, 8);
    EXPECT_EQ(Ai(hUnit)->nParam3, 2);
    EXPECT_FALSE(AIIsFrozen(hUnit));
}

// The first think opens a burst with no steps, leaving both counters at 0. The second must get
// past that empty burst, strike, and set nParam2 to -1.
TEST_F(AiCasterTest, ABurstOfZeroStepsLeavesTheNextThinkToAttack)
{
    GiveSkills({{1, MONMODE_CAST}});
    PlayerAt(11, 60);
    SetAip({100, 0, 0, 100, 0, 0});
    HUNIT hUnit = Thinker(27);
    Think(hUnit);
    EXPECT_EQ(Ai(hUnit)->nParam1, 0);
    EXPECT_EQ(Ai(hUnit)->nParam2, 0);
    // Edits the shared row in place, so the same unit keeps its burst counters. A chance still at
    // 100 could open another burst instead of the strike.
    m_tRow->nAiParam[3][0] = 0; // no second burst
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
    EXPECT_EQ(Ai(hUnit)->nParam2, -1);
}

TEST_F(AiCasterTest, TheHealerChoosesTheKinWithTheLowestLife)
{
    m_tRow->nBaseId = 235;
    HUNIT hHealer = Thinker(49);
    std::vector<HUNIT> vKin;
    for (const int32_t nLife : {50, 30, 40, 70})
    {
        // The kin stand at x 12, 14, 16 and 18. The weakest, with life 30, is neither the first
        // nor the last created, so taking either end of the list fails.
        vKin.push_back(Thinker(49, 12 + static_cast<int32_t>(vKin.size()) * 2, 62));
        SetLife(vKin.back(), nLife);
    }
    SAISEARCHNEAREST tRecord{nullptr, 400};
    const SAISEARCH tSearch{&tRecord, AISearchWoundedKin, 1};
    AISearchUnits(m_ptGame, hHealer, &tSearch);
    EXPECT_EQ(tRecord.hBest, vKin[1]);
}

TEST_F(AiCasterTest, TheSelfGrantedAuraStartsAtLevelOneAtLeast)
{
    GiveSkills({{4, MONMODE_CAST}});
    PlayerAt(30, 60);
    for (const int16_t nLevel : {int16_t{0}, int16_t{-3}, int16_t{5}})
    {
        SCOPED_TRACE(nLevel);
        SetAip({nLevel});
        HUNIT hUnit = Thinker(44);
        Think(hUnit);
        HSKILL hRight = UnitGetRightSkill(hUnit);
        ASSERT_NE(hRight, nullptr);
        // Levels 0 and -3 are both raised to 1, while 5 is kept.
        EXPECT_EQ(SkillsGetLevel(hUnit, hRight, 0), std::max<int32_t>(1, nLevel));
        SUnitFreeUnit(m_ptGame, hUnit);
    }
}

TEST_F(AiCasterTest, PausesAndFlagsKeptByTheirRows)
{
    PlayerAt(11, 60);
    HUNIT hUnit = Thinker(55);
    Ai(hUnit)->nParam1 = 1;
    Ai(hUnit)->nParam2 = 17;
    Think(hUnit);
    EXPECT_EQ(Wait(hUnit), 17);
    // The stored pause is used up by the think that waits for it.
    EXPECT_EQ(Ai(hUnit)->nParam2, 0);
    m_tRow->nAI = 114;
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    // Cleared after the state change, so only row 114's think can set the three bits again.
    hUnit->dwFlags &= ~0xEu;
    Think(hUnit);
    EXPECT_EQ(hUnit->dwFlags & 0xEu, 0xEu);
}

} // namespace
