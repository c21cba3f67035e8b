// The start and do steps of the skill driver: who pays when, the town and
// line-of-sight rules, the server missile and the cooldown.
#include <gtest/gtest.h>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "SkillsFixture.h"

namespace
{

using katest::ScopedRow;
using katest::TestCharts;

// Fixture for the driver tests. Each test reshapes the row of kSkill with Shape, arms a player or
// monster with it and runs the start step, the do step or both. The handlers in the test slot
// answer with the static values of TestCharts, so a test chooses whether a step accepts or
// refuses.
class SkillsDriverTest : public katest::SkillsFixture
{
protected:
    // The test skill: cost 2 points at level 1 (minimum 1 point), a server
    // missile unless bMissile is false, the test slots when asked.
    void Shape(SSKILLSTATS* ptRow, bool bStart, bool bDo, bool bMissile)
    {
        // Slot 0 stands for no handler, which changes the step at which the mana is paid.
        ptRow->nSrvStFunc = bStart ? TestCharts::kSlot : 0;
        ptRow->nSrvDoFunc = bDo ? TestCharts::kSlot : 0;
        ptRow->nSrvMissile = bMissile ? static_cast<int16_t>(m_nMissile) : -1;
        ptRow->nMana = 2;
        ptRow->nLvlMana = 1;
        ptRow->nManaShift = 8;
        ptRow->nMinMana = 1;
        ptRow->nLineOfSight = 0;
        // No cooldown unless a test puts a delay formula here.
        ptRow->nDelay = -1;
        ptRow->nAnim = 10;
        // The flags are cleared by hand so that whatever the bundled row carries can't change the
        // payment or the town rule.
        SetFlag(ptRow, SKILLFLAG_USEMANAONDO, false);
        SetFlag(ptRow, SKILLFLAG_INTOWN, false);
        SetFlag(ptRow, SKILLFLAG_LOB, false);
    }
    // Makes a new player on each call, so mana spent or a cooldown begun by an earlier one doesn't
    // carry over.
    HUNIT ArmedPlayer(int32_t nMana = 50 * kPoint)
    {
        HUNIT hPlayer = Player();
        Arm(hPlayer);
        SetMana(hPlayer, nMana);
        return hPlayer;
    }
    // A delay formula of the bundled table (a constant 50 frames).
    static int32_t Delay50() { return Row(73)->nDelay; }

    int32_t m_nMissile = 2;
    TestCharts m_tCharts;
};

// The start step pays only if it has a handler that accepts and SKILLFLAG_USEMANAONDO is clear;
// otherwise the do step pays. Either way the 2 points leave once, so a skill paid at its start
// must not be charged again when it is done.
TEST_F(SkillsDriverTest, ManaIsPaidOnceAtTheRightStep)
{
    struct Case
    {
        bool bStart;
        int32_t nStartAnswer;
        bool bUseManaOnDo;
        int32_t nAfterStart; // mana spent by the start
        int32_t nAfterDo;    // mana spent after both steps
        int32_t nStartResult;
    };
    const Case atCases[] = {
        {false, 1, false, 0, 2 * kPoint, 1}, // no start handler: paid at the do step
        {true, 1, false, 2 * kPoint, 2 * kPoint, 1},
        {true, 0, false, 0, 0, 0}, // refused: nothing paid, the player stands
        {true, 1, true, 0, 2 * kPoint, 1},
    };
    for (const Case& tCase : atCases)
    {
        ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
        Shape(&*tRow, tCase.bStart, false, true);
        SetFlag(&*tRow, SKILLFLAG_USEMANAONDO, tCase.bUseManaOnDo);
        // The answer is a static shared by all cases, so each case has to set its own before the
        // start.
        TestCharts::sm_nStartAnswer = tCase.nStartAnswer;
        HUNIT hPlayer = ArmedPlayer();
        // Both differences below are taken from this one reading, which makes nAfterDo the total
        // of the two steps and would show a double payment.
        const int32_t nMana = Mana(hPlayer);
        EXPECT_EQ(SkillsStartUnitSkill(m_ptGame, hPlayer), tCase.nStartResult);
        EXPECT_EQ(nMana - Mana(hPlayer), tCase.nAfterStart);
        // A refused start also drops the used skill and returns the player to neutral, so there is
        // no do step left to run.
        if (tCase.nStartResult == 0)
        {
            EXPECT_EQ(UnitGetUsedSkill(hPlayer), nullptr);
            EXPECT_EQ(UnitGetMode(hPlayer), PMODE_NEUTRAL);
            continue;
        }
        SkillsDoUnitSkill(m_ptGame, hPlayer);
        EXPECT_EQ(nMana - Mana(hPlayer), tCase.nAfterDo);
    }
}

// The do handler answers 0 in both rounds. With a server missile the step still counts as done: it
// answers 1, sets flag 0x40, takes the 2 points and begins the cooldown. Without one the 0 stands
// and nothing is paid or set.
TEST_F(SkillsDriverTest, TheServerMissileCountsAsDone)
{
    for (const bool bMissile : {true, false})
    {
        ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
        Shape(&*tRow, false, true, bMissile);
        tRow->nDelay = Delay50();
        TestCharts::sm_nDoAnswer = 0;
        HUNIT hPlayer = ArmedPlayer();
        const int32_t nMana = Mana(hPlayer);
        const int32_t nMissiles = MissileCount();
        const int32_t nResult = SkillsSrvDo(m_ptGame, hPlayer, kSkill, 1, 1, 0, 0);
        EXPECT_EQ(nResult, bMissile ? 1 : 0);
        EXPECT_EQ(MissileCount() - nMissiles, bMissile ? 1 : 0);
        EXPECT_EQ((hPlayer->dwFlags & 0x40) != 0, bMissile);
        EXPECT_EQ(nMana - Mana(hPlayer), bMissile ? 2 * kPoint : 0);
        EXPECT_EQ(StatsGetState(hPlayer, STATE_COOLDOWN) != 0, bMissile);
        StatsSetState(hPlayer, STATE_COOLDOWN, 0);
        StatsFreeList(StatsGetListByState(hPlayer, STATE_COOLDOWN));
    }
}

// The minimum is both a threshold and a price. With a raw cost of 2 and a minimum of 5, a player
// with 3 points is turned away at the start, and one with 5 pays all 5 and ends at 0.
TEST_F(SkillsDriverTest, ACostBelowTheMinimumIsRefused)
{
    ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    Shape(&*tRow, false, false, true);
    tRow->nMinMana = 5;
    HUNIT hPlayer = ArmedPlayer(3 * kPoint); // above the raw cost, below the minimum
    EXPECT_EQ(SkillsCheckCost(hPlayer), 0);
    EXPECT_EQ(SkillsStartUnitSkill(m_ptGame, hPlayer), 0);
    EXPECT_EQ(Mana(hPlayer), 3 * kPoint);
    HUNIT hRich = ArmedPlayer(5 * kPoint);
    EXPECT_EQ(SkillsStartUnitSkill(m_ptGame, hRich), 1);
    // Without a start handler the payment falls in the do step, so the mana can be checked only
    // after this call.
    SkillsDoUnitSkill(m_ptGame, hRich);
    EXPECT_EQ(Mana(hRich), 0);
}

TEST_F(SkillsDriverTest, TheCooldownRefusesStartsAndKeepsTheLaterEnd)
{
    ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    Shape(&*tRow, false, false, true);
    tRow->nDelay = Delay50();
    HUNIT hPlayer = ArmedPlayer();
    ASSERT_EQ(SkillsStartUnitSkill(m_ptGame, hPlayer), 1);
    SkillsDoUnitSkill(m_ptGame, hPlayer);
    ASSERT_TRUE(StatsGetState(hPlayer, STATE_COOLDOWN));
    const int32_t nEnd = StatsGetListExpireFrame(StatsGetListByState(hPlayer, STATE_COOLDOWN));
    EXPECT_EQ(nEnd, static_cast<int32_t>(m_ptGame->dwFrame) + 50);
    // Armed again so that the start has a skill to work on and the cooldown is what refuses it.
    Arm(hPlayer);
    EXPECT_EQ(SkillsStartUnitSkill(m_ptGame, hPlayer), 0) << "a repeat during the cooldown";
    // The end frame only moves later: 10 frames from now lies before the running end at 50 and
    // changes nothing, while 80 replaces it. The frame counter doesn't move during the test, so
    // all three count from the same frame.
    SkillsSetDelay(m_ptGame, hPlayer, 10);
    EXPECT_EQ(StatsGetListExpireFrame(StatsGetListByState(hPlayer, STATE_COOLDOWN)), nEnd);
    SkillsSetDelay(m_ptGame, hPlayer, 80);
    EXPECT_EQ(StatsGetListExpireFrame(StatsGetListByState(hPlayer, STATE_COOLDOWN)),
              static_cast<int32_t>(m_ptGame->dwFrame) + 80);
}

TEST_F(SkillsDriverTest, ATimedListOnAPlayerEnds)
{
    HUNIT hPlayer = Player();
    SkillsSetDelay(m_ptGame, hPlayer, 5);
    ASSERT_TRUE(StatsGetState(hPlayer, STATE_COOLDOWN));
    for (int32_t i = 0; i < 5; ++i)
    {
        // The frame goes up before the events run, so the fifth pass handles the frame on which
        // the delay of 5 is due. By then both the state and its list must be gone.
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    EXPECT_FALSE(StatsGetState(hPlayer, STATE_COOLDOWN));
    EXPECT_EQ(StatsGetListByState(hPlayer, STATE_COOLDOWN), nullptr);
}

// The sequence position counts in 256ths of a frame: 0 and 255 are still in frame 0, 256 is frame
// 1 and 1024 is frame 4. Only the first two may begin the cooldown, or a sequence that runs the do
// step repeatedly would keep renewing it.
TEST_F(SkillsDriverTest, ASequenceSkillCoolsDownOnItsFirstFrameOnly)
{
    ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    Shape(&*tRow, false, false, true);
    tRow->nDelay = Delay50();
    tRow->nAnim = PMODE_SEQUENCE;
    for (const int32_t nPosition : {0, 255, 256, 1024})
    {
        // A new player for each position, as the cooldown from position 0 would otherwise still
        // show at 256.
        HUNIT hPlayer = ArmedPlayer();
        hPlayer->nSeqPosition = nPosition;
        SkillsSrvDo(m_ptGame, hPlayer, kSkill, 1, 1, 0, 0);
        EXPECT_EQ(StatsGetState(hPlayer, STATE_COOLDOWN) != 0, nPosition < 256) << nPosition;
    }
}

// The row has a start handler, a cost, a delay and SKILLFLAG_DECQUANT, yet a monster with no mana
// starts, fires its missile and gets no cooldown.
TEST_F(SkillsDriverTest, MonstersNeitherPayNorCoolDown)
{
    ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    Shape(&*tRow, true, false, true);
    tRow->nDelay = Delay50();
    SetFlag(&*tRow, SKILLFLAG_DECQUANT, true);
    HUNIT hMonster = Monster();
    Arm(hMonster);
    StatsSetUnitStat(hMonster, STAT_MANA, 0, 0);
    const int32_t nMissiles = MissileCount();
    EXPECT_EQ(SkillsStartUnitSkill(m_ptGame, hMonster), 1);
    SkillsDoUnitSkill(m_ptGame, hMonster);
    EXPECT_EQ(MissileCount() - nMissiles, 1);
    EXPECT_EQ(Mana(hMonster), 0);
    EXPECT_FALSE(StatsGetState(hMonster, STATE_COOLDOWN));
}

TEST_F(SkillsDriverTest, AStartNeedsTheSkillAtALevel)
{
    ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    Shape(&*tRow, false, false, true);
    HUNIT hPlayer = ArmedPlayer();
    // At level 0 the unit counts as not having the skill. The do step checks this for itself, so
    // calling it without a start doesn't get round the rule.
    SkillsSetLevel(hPlayer, kSkill, 0, 0, __FILE__, __LINE__);
    EXPECT_EQ(SkillsStartUnitSkill(m_ptGame, hPlayer), 0);
    EXPECT_EQ(SkillsSrvDo(m_ptGame, hPlayer, kSkill, 1, 1, 0, 0), 0);
}

TEST_F(SkillsDriverTest, LineOfSightPicksItsMask)
{
    struct Case
    {
        uint8_t nLineOfSight;
        uint32_t dwWall;
        int32_t nResult;
    };
    // Read by nLineOfSight: 0 looks at nothing, 1 stops at 0x4, 2 at 0x1 and 0x800, 3 at 0x100, 4
    // at 0x4 and 0x800, 5 at 0x1, 0x4 and 0x800. Values past 5 are refused even on a clear line,
    // as the rows with 6 and 255 show.
    const Case atCases[] = {
        {1, 0x4, 0},   {4, 0x4, 0},   {5, 0x4, 0},   {1, 0x1, 1},   {2, 0x1, 0},   {4, 0x1, 1},
        {5, 0x1, 0},   {1, 0x100, 1}, {3, 0x100, 0}, {4, 0x100, 1}, {1, 0x800, 1}, {2, 0x800, 0},
        {4, 0x800, 0}, {5, 0x800, 0}, {6, 0x0, 0},   {255, 0x0, 0}, {0, 0x4, 1},
    };
    for (const Case& tCase : atCases)
    {
        ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
        Shape(&*tRow, false, false, true);
        tRow->nLineOfSight = tCase.nLineOfSight;
        HUNIT hPlayer = ArmedPlayer();
        // The wall stands 3 east of the caster and the target 6 east, so the line has to cross the
        // wall. The position is read again for each case because each has its own player.
        const int32_t nX = UnitGetPosX(hPlayer) + 3;
        const int32_t nY = UnitGetPosY(hPlayer);
        PathSetTargetPos(hPlayer->hPath, nX + 3, nY);
        const HROOM hRoom = UnitGetRoom(hPlayer);
        CollisionSetMask(hRoom, nX, nY, tCase.dwWall);
        EXPECT_EQ(SkillsSrvStart(m_ptGame, hPlayer, kSkill, 1, 0), tCase.nResult)
            << int(tCase.nLineOfSight) << " " << tCase.dwWall;
        // The collision map outlives the case, so a mask left behind could block the line of a
        // later one.
        CollisionResetMask(hRoom, nX, nY, tCase.dwWall);
    }
}

// The footprints of the caster and of the unit it aims at are not in the
// way of its own line: every mask lets a clear line pass, aimed at a point
// or at a monster, and the footprints are back in the map afterwards.
TEST_F(SkillsDriverTest, TheLineOfSightPassesOverTheCasterAndItsTarget)
{
    HUNIT hMonster = Monster();
    // The same bit that BundledMonstersAreAttackable checks.
    hMonster->dwFlags |= 0x4;
    HUNIT hPlayer = ArmedPlayer(); // the next spot on the monster's row
    for (const bool bAtUnit : {false, true})
    {
        for (uint8_t nLineOfSight = 1; nLineOfSight <= 5; ++nLineOfSight)
        {
            ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
            Shape(&*tRow, false, false, true);
            tRow->nLineOfSight = nLineOfSight;
            if (bAtUnit)
            {
                UnitSetTargetUnit(hPlayer, hMonster);
            }
            const HROOM hRoom = UnitGetRoom(hPlayer);
            // All 16 bits are read before the start and compared afterwards, so the driver must
            // put back exactly what it lifted, with no bit lost or added.
            const uint32_t dwUnder =
                CollisionCheckMask(hRoom, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer), 0xFFFF);
            const uint32_t dwUnderTarget = CollisionCheckMask(UnitGetRoom(hMonster), UnitGetPosX(hMonster),
                                                              UnitGetPosY(hMonster), 0xFFFF);
            // If the caster had no footprint in the map, a clear line would prove nothing about
            // stepping over it.
            ASSERT_NE(dwUnder & 0x80, 0u) << "the caster stands on its footprint";
            // One player serves all ten starts, since with no start handler this step takes no
            // mana and sets no cooldown.
            EXPECT_EQ(SkillsSrvStart(m_ptGame, hPlayer, kSkill, 1, 0), 1)
                << int(nLineOfSight) << (bAtUnit ? " at a monster" : " at a point");
            EXPECT_EQ(CollisionCheckMask(hRoom, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer), 0xFFFF), dwUnder);
            EXPECT_EQ(CollisionCheckMask(UnitGetRoom(hMonster), UnitGetPosX(hMonster), UnitGetPosY(hMonster),
                                         0xFFFF),
                      dwUnderTarget);
            UnitSetTargetUnit(hPlayer, nullptr);
        }
    }
}

// The fixture for the town rule; its units stand in town, chosen through the argument to the base
// constructor.
class SkillsTownTest : public katest::SkillsFixture
{
protected:
    SkillsTownTest() : SkillsFixture(1) {}
    TestCharts m_tCharts;
};

// Both steps apply the town rule by themselves: a refusal in either one drops the used skill. The
// do step makes an exception when bit 1 is set in the skill's flags, and then fires its missile as
// it would in the field.
TEST_F(SkillsTownTest, SkillsWithoutInTownAreRefusedInTown)
{
    ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    SetFlag(&*tRow, SKILLFLAG_INTOWN, false);
    HUNIT hPlayer = Player();
    Arm(hPlayer);
    SetMana(hPlayer, 50 * kPoint);
    EXPECT_EQ(SkillsStartUnitSkill(m_ptGame, hPlayer), 0);
    EXPECT_EQ(UnitGetUsedSkill(hPlayer), nullptr);
    for (const bool bMoves : {false, true})
    {
        // The refusal before this cleared the used skill, so it is armed again for each round.
        HSKILL hSkill = Arm(hPlayer);
        SkillsSetFlags(hSkill, bMoves ? 1 : 0);
        const int32_t nMissiles = MissileCount();
        const int32_t nResult = SkillsSrvDo(m_ptGame, hPlayer, kSkill, 1, 1, 0, 0);
        EXPECT_EQ(nResult, bMoves ? 1 : 0);
        EXPECT_EQ(MissileCount() - nMissiles, bMoves ? 1 : 0);
        EXPECT_EQ(UnitGetUsedSkill(hPlayer) == nullptr, !bMoves);
    }
    // With the flag set on the row, the same player in the same place may start the skill.
    SetFlag(&*tRow, SKILLFLAG_INTOWN, true);
    Arm(hPlayer);
    EXPECT_EQ(SkillsStartUnitSkill(m_ptGame, hPlayer), 1);
}

// Valid slots run from 0 to SKILL_DO_SLOTS - 1. The numbers just outside, -1 and SKILL_DO_SLOTS,
// answer SKILLS_NO_HANDLER, and so does slot 0, which is in range but empty. The last slot holds
// the test handler, whose 7 comes back unchanged.
TEST_F(SkillsDriverTest, CallDoFuncAnswersNoHandlerOutsideTheChart)
{
    HUNIT hPlayer = Player();
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, hPlayer, -1, kSkill, 1), SKILLS_NO_HANDLER);
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, hPlayer, SKILL_DO_SLOTS, kSkill, 1), SKILLS_NO_HANDLER);
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, hPlayer, 0, kSkill, 1), SKILLS_NO_HANDLER);
    TestCharts::sm_nDoAnswer = 7;
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, hPlayer, SKILL_DO_SLOTS - 1, kSkill, 1), 7);
    HUNIT hMissile = Missile();
    // Runs each slot and both numbers outside the chart with a missile as the unit. No answer is
    // checked; the handlers only have to return when the unit is neither player nor monster.
    for (int32_t nSlot = -1; nSlot <= SKILL_DO_SLOTS; ++nSlot)
    {
        SkillsCallDoFunc(m_ptGame, hMissile, nSlot, kSkill, 1);
    }
}

} // namespace

namespace
{

// The bundled monster rows are attackable, so missiles and skill searches
// find their monsters.
TEST_F(SkillsDriverTest, BundledMonstersAreAttackable)
{
    // Nothing here sets the bit, so it has to come from the making of the monster itself.
    EXPECT_NE(Monster()->dwFlags & 0x4, 0u);
}

} // namespace
