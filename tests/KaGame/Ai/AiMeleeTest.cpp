// The plain melee thinks through the driver: one monster, one player at a
// chosen distance, the aip columns of the class, and the one action a think
// starts with the frame of its next think.
#include <gtest/gtest.h>

#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiMeleeTestLocal
{

namespace
{

constexpr int32_t kNear = 11; // the player's x next to the monster at 10
constexpr int32_t kFar = 22;
// Returned by Wait when no think is queued. It is negative so that it can't be mistaken for a wait
// in frames.
constexpr int32_t kNoThink = -1;

class AiMeleeTest : public katest::AiFixture
{
protected:
    // The mode mask must allow the second attack and death, since some cases end in them. The
    // first entry of each aip column starts at zero, so a test that never calls SetAip, such as
    // those of rows 97 and 98, runs on zeros.
    AiMeleeTest()
    {
        m_tRow2->dwModes |= 1u << MONMODE_ATTACK2 | 1u << MONMODE_DEATH;
        for (auto& anAip : m_tRow->nAiParam)
        {
            anAip[0] = 0;
        }
    }
    // Values left out of a shorter list are zero, so {100, 30} also clears aip3 to aip8 and
    // nothing carries over from the case before.
    void SetAip(const std::array<int16_t, 8>& anAip)
    {
        for (size_t i = 0; i < anAip.size(); ++i)
        {
            m_tRow->nAiParam[i][0] = anAip[i];
        }
    }
    // A hostile monster of the row at (10, 60) with a life in percent.
    HUNIT Thinker(int32_t nRow, int32_t nLife = 100)
    {
        // The row number goes into the shared class row, so a monster made afterwards with
        // MonsterAt runs the same row.
        m_tRow->nAI = static_cast<int16_t>(nRow);
        HUNIT hUnit = MonsterAt(10, 60);
        SUnitSetAlignment(hUnit, 0, 0);
        Ai(hUnit)->wFlags |= AIFLAG_HAD_TARGET;
        // Life is stored in 1/256 points. The maximum is 100 points, so nLife counts as percent:
        // 50 gives 12800 of 25600.
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, nLife << 8, 0);
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        return hUnit;
    }
    // One think through the driver, from the neutral mode.
    void Think(HUNIT hUnit)
    {
        AIIdle(m_ptGame, hUnit, 1);
        // Clears any AI event still queued by the idle call or an earlier think, so that Wait sees
        // just what the think below queues.
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    int32_t Wait(HUNIT hUnit) const
    {
        // Turns the absolute frame into a distance from now: a think queued for frame 130 at frame
        // 100 gives 30. Frame 0 stands for no queued think.
        const int32_t nFrame = NextThink(hUnit);
        return nFrame == 0 ? kNoThink : nFrame - Now();
    }
    static int32_t NextVelocity(HUNIT hUnit) { return hUnit->uTypeData.ptMonsterData->ptModeInfo->nVelocity; }
};

TEST_F(AiMeleeTest, EachRowTakesItsOneAction)
{
    struct SCASE
    {
        int32_t nRow;
        std::array<int16_t, 8> anAip;
        int32_t nPlayerX;
        int32_t eMode; // the mode the think leaves the monster in
        int32_t nWait; // frames to its next think, kNoThink for none pending
    };
    // In these cases a started action leaves no think queued, while staying neutral queues one.
    // Chances of 0 and 100 fix the outcome whatever the seed. In row 2, aip3 decides whether it
    // attacks, aip4 picks the first attack (100) or the second (0), and aip2 is the wait of 30
    // when it does neither.
    const SCASE atCases[] = {
        {2, {0, 30, 100, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {2, {0, 30, 100, 0}, kNear, MONMODE_ATTACK2, kNoThink},
        {2, {0, 30, 0, 0}, kNear, MONMODE_NEUTRAL, 30},
        {2, {100, 30}, kFar, MONMODE_WALK, kNoThink},
        {3, {0, 100}, kFar, MONMODE_WALK, kNoThink}, // wanders: not on the run level
        {3, {100, 100}, kFar, MONMODE_RUN, kNoThink},
        {9, {0, 17, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {12, {-1, 33, 100}, kFar, MONMODE_NEUTRAL, 33},
        {12, {100, 33, 0}, kNear, MONMODE_NEUTRAL, 33},
        {19, {100, 33}, kFar, MONMODE_WALK, kNoThink},
        {47, {0, 0, 21, 0}, kFar, MONMODE_NEUTRAL, 21},
        {69, {100, 0, 100}, kNear, MONMODE_NEUTRAL, 5}, // the first think after a state change
        {72, {0, 0, 0, 24}, kFar, MONMODE_NEUTRAL, 24},
        {87, {100}, kFar, MONMODE_NEUTRAL, 40},
        {87, {100}, kNear, MONMODE_ATTACK1, kNoThink},
        {97, {}, kFar, MONMODE_NEUTRAL, 10},
        {98, {}, kNear, MONMODE_ATTACK1, kNoThink},
        {123, {0}, kFar, MONMODE_NEUTRAL, 15},
        {125, {0, 0, 0, 18}, kNear, MONMODE_NEUTRAL, 18},
        {125, {0, 100, 0, 18}, kFar, MONMODE_WALK, kNoThink},
    };
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "row " << tCase.nRow << " aip1 " << tCase.anAip[0] << " x " << tCase.nPlayerX);
        SetAip(tCase.anAip);
        HUNIT hPlayer = PlayerAt(tCase.nPlayerX, 60);
        HUNIT hUnit = Thinker(tCase.nRow);
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit), tCase.eMode);
        EXPECT_EQ(Wait(hUnit), tCase.nWait);
        // Both units go before the next case, so that each monster meets just the player placed
        // for it.
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

TEST_F(AiMeleeTest, Row3RunsWithoutARollOnItsRunLevel)
{
    SetAip({100, 5});
    PlayerAt(kFar, 60);
    HUNIT hUnit = Thinker(3);
    SDRLGLEVEL* ptLevel = UnitGetRoom(hUnit)->ptDrlgRoom->ptDrlgLevel;
    // The id is borrowed for a single think and put back before the checks.
    const LEVELID eSaved = ptLevel->eLevelId;
    ptLevel->eLevelId = LEVEL_DROWNED_CATACOMBS;
    const SSEED tSeed = hUnit->tSeed;
    Think(hUnit);
    ptLevel->eLevelId = eSaved;
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_RUN);
    // With aip1 at 100 a roll would also lead to running, so the mode alone proves little. The
    // untouched seed shows that no roll was made.
    EXPECT_EQ(hUnit->tSeed.dwLow, tSeed.dwLow);
    EXPECT_EQ(hUnit->tSeed.dwHigh, tSeed.dwHigh);
}

TEST_F(AiMeleeTest, ANegativeChanceNeverPasses)
{
    SetAip({-1, 33, 100});
    PlayerAt(kFar, 60);
    HUNIT hUnit = Thinker(12);
    // Repeated on a running seed, so that one lucky result can't pass the test.
    for (int32_t i = 0; i < 50; ++i)
    {
        Think(hUnit);
        ASSERT_EQ(UnitGetMode(hUnit), MONMODE_NEUTRAL) << i;
        ASSERT_EQ(Wait(hUnit), 33) << i;
    }
}

// nParam1 remembers the attack: the first think strikes and sets it to 1, the second waits aip2
// (12) frames and clears it, and the third strikes again.
TEST_F(AiMeleeTest, Row38PausesAfterEveryAttack)
{
    SetAip({100, 12, 0, 0});
    PlayerAt(kNear, 60);
    HUNIT hUnit = Thinker(38);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
    EXPECT_EQ(Ai(hUnit)->nParam1, 1);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_NEUTRAL);
    EXPECT_EQ(Wait(hUnit), 12);
    EXPECT_EQ(Ai(hUnit)->nParam1, 0);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
}

TEST_F(AiMeleeTest, Row97StrikesOnceThenOnlyPauses)
{
    PlayerAt(kNear, 60);
    HUNIT hUnit = Thinker(97);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
    // The player is still in reach, so the pause comes from the strike already made. It lasts 50
    // frames, against 10 for a player out of reach in the table above.
    for (int32_t i = 0; i < 3; ++i)
    {
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit), MONMODE_NEUTRAL);
        EXPECT_EQ(Wait(hUnit), 50);
    }
}

TEST_F(AiMeleeTest, Row98WalksFasterTheMoreItIsHurt)
{
    PlayerAt(kFar, 60);
    HUNIT hPlain = Thinker(98);
    // Walking at a plain 7 gives the velocity expected of an unhurt monster.
    AIWalkToUnit(m_ptGame, hPlain, nullptr, 7);
    const int32_t nPlainVelocity = NextVelocity(hPlain);
    SUnitFreeUnit(m_ptGame, hPlain);
    struct SCASE
    {
        int32_t nLife;
        int32_t nVelocity;
    };
    // The hurt values match half the missing percent, rounded down: 99 / 2 is 49 and 50 / 2 is 25.
    for (const SCASE& tCase : {SCASE{100, nPlainVelocity}, SCASE{1, 49}, SCASE{50, 25}})
    {
        HUNIT hUnit = Thinker(98, tCase.nLife);
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK) << tCase.nLife;
        EXPECT_EQ(NextVelocity(hUnit), tCase.nVelocity) << tCase.nLife;
        SUnitFreeUnit(m_ptGame, hUnit);
    }
}

TEST_F(AiMeleeTest, TheSelfDestructTimerKillsEvenOutOfRange)
{
    SetAip({0, 7, 0, 0, 30});
    HUNIT hPlayer = PlayerAt(kNear, 60);
    HUNIT hUnit = Thinker(117);
    Think(hUnit);
    // The first think with the target near sets the timer to the current frame plus aip5.
    EXPECT_EQ(Ai(hUnit)->nParam1, Now() + 30);
    EXPECT_EQ(Wait(hUnit), 7);
    // The target steps away; once the frame passes the timer the monster dies.
    SUnitFreeUnit(m_ptGame, hPlayer);
    PlayerAt(kFar, 60);
    // Now the frame equals the timer, which is not yet enough: a timer set at frame F lets the
    // monster live through F + 30 and kills it at F + 31.
    m_ptGame->dwFrame += 30;
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_NEUTRAL);
    ++m_ptGame->dwFrame;
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_DEATH);
}

// Row 2 with a distant player shows that the death comes from the state, not from the row used in
// the test before.
TEST_F(AiMeleeTest, StateFifteenRunsTheSameTimer)
{
    SetAip({0, 7, 0, 0, 30});
    PlayerAt(kFar, 60);
    HUNIT hUnit = Thinker(2);
    m_ptGame->dwFrame += 100;
    AISetState(m_ptGame, hUnit, Ai(hUnit), 15);
    ASSERT_EQ(Ai(hUnit)->eState, 15);
    // Written after the state change, as a timer that ran out one frame ago.
    Ai(hUnit)->nParam1 = Now() - 1;
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_DEATH);
}

TEST_F(AiMeleeTest, EqualSeedsDecideAlike)
{
    SetAip({50, 9, 50, 50});
    PlayerAt(14, 62);
    HUNIT hA = Thinker(12);
    // The player at (14, 62) is 4 across and 2 down or up from either monster, so both see the
    // same distance. The row is already 12 from the Thinker call.
    HUNIT hB = MonsterAt(10, 64);
    SUnitSetAlignment(hB, 0, 0);
    Ai(hB)->wFlags |= AIFLAG_HAD_TARGET;
    AISetState(m_ptGame, hB, Ai(hB), 0);
    // Seeds are made equal once both monsters exist, so nothing drawn while creating them counts.
    hA->tSeed = SSEED{4242, 7};
    hB->tSeed = hA->tSeed;
    // Chances of 50 let the thinks branch. Comparing the seed too catches an extra roll that
    // happens to lead to the same action.
    for (int32_t i = 0; i < 500; ++i)
    {
        Think(hA);
        Think(hB);
        ASSERT_EQ(UnitGetMode(hA), UnitGetMode(hB)) << i;
        ASSERT_EQ(Wait(hA), Wait(hB)) << i;
        ASSERT_EQ(hA->tSeed.dwLow, hB->tSeed.dwLow) << i;
    }
}

} // namespace

} // namespace AiMeleeTestLocal
