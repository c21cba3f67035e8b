// The special states through the driver: the one action of each state, a
// group that breaks when one of it is hit, a patrol without a leader, a
// leader whose walk cannot start, a flight that ends in the monster's own
// row with one AI event pending, and a guard that keeps to its home and
// restarts its scripted skills 700 frames after the last one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiThinkStatesTestLocal
{

namespace
{

// Puts monsters into special AI states and checks what one think, or a run of game frames, makes
// of them. Monster creates a unit in its main row; a test then moves it with AISetState,
// AIMakeFlee or a group set up through Join, and looks at its state, mode, commands and pending AI
// events. Several tests end with the monster back in state 0, where a single pending event matters
// because a second one would make it think twice. The main row is read from the shared table, so
// it has to be set before Monster is called.
constexpr int32_t kNear = 11;
constexpr int32_t kFar = 22;
constexpr int32_t kNoThink = -1;
// The main row that monsters fall back to when a special state ends; its think function is
// AIThinkRow12.
constexpr int32_t kOwnRow = 12;
constexpr uint32_t kWall = 0x1;

class AiThinkStatesTest : public katest::AiFixture
{
protected:
    // The parameters start at 0 and the main row at kOwnRow. Tests that put another row into nAI
    // do so before creating their monster.
    AiThinkStatesTest()
    {
        m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
        m_tRow2->dwModes |= 1u << MONMODE_ATTACK2;
        for (auto& anAip : m_tRow->nAiParam)
        {
            anAip[0] = 0;
        }
        m_tRow->nAI = kOwnRow;
    }
    void SetAip(const std::array<int16_t, 8>& anAip)
    {
        for (size_t i = 0; i < anAip.size(); ++i)
        {
            m_tRow->nAiParam[i][0] = anAip[i];
        }
    }
    // Gives a monster at full life, 100 with 8 fractional bits, that counts as having had a
    // target. Setting state 0 last makes the main row the starting point for any later change.
    HUNIT Monster(int32_t nDX, int32_t nDY)
    {
        HUNIT hUnit = MonsterAt(nDX, nDY);
        SUnitSetAlignment(hUnit, 0, 0);
        Ai(hUnit)->wFlags |= AIFLAG_HAD_TARGET;
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, 100 << 8, 0);
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        return hUnit;
    }
    // Thinks at once from an idle mode. Events pending until now are dropped, so the counts and
    // waits read afterwards belong to this think.
    void Think(HUNIT hUnit)
    {
        AIIdle(m_ptGame, hUnit, 1);
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    void ThinkHit(HUNIT hUnit)
    {
        AIIdle(m_ptGame, hUnit, 1);
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        // Has to follow AIIdle and precede AIThink, so that the think finds the blow as the last
        // mode.
        hUnit->uTypeData.ptMonsterData->nLastMode = MONMODE_GETHIT;
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    // A pending event gives its distance from the current frame, and no event gives -1, so a wait
    // of 0 still means a think in this frame.
    int32_t Wait(HUNIT hUnit) const
    {
        const int32_t nFrame = NextThink(hUnit);
        return nFrame == 0 ? kNoThink : nFrame - Now();
    }
    static int32_t State(HUNIT hUnit) { return AIGetState(Ai(hUnit)); }
    // Returns -1 for a monster without a command, which no expected command type here equals.
    static int32_t CurrentCommand(HUNIT hUnit)
    {
        const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit);
        return ptCommand != nullptr ? ptCommand->eType : -1;
    }
    // Ties both ends of the bond: the member learns its owner by id, and the leader gets the
    // member in its list, which is how a break can reach the others.
    void Join(HUNIT hLeader, HUNIT hMember)
    {
        AISetOwner(m_ptGame, hMember, UnitGetId(hLeader), UNIT_MONSTER, 0, 0);
        AIAddMinion(m_ptGame, hLeader, hMember);
    }
};

TEST_F(AiThinkStatesTest, EachStateTakesItsOneAction)
{
    struct SCASE
    {
        int32_t nState; // a special state, or -row for a main row
        std::array<int16_t, 8> anAip;
        int32_t nPlayerX;
        int32_t eMode;
        int32_t nWait;
    };
    // The cases of state 13 show two parameters at work: with the player 12 away, an aip1 of -1
    // leads to a wait of aip2, 27 frames, and an aip1 of 100 to a run.
    const SCASE atCases[] = {
        {8, {}, kNear, MONMODE_ATTACK1, kNoThink},
        {8, {}, 40, MONMODE_NEUTRAL, 50}, // nearest 30 away: too far
        {-62, {}, kNear, MONMODE_ATTACK1, kNoThink},
        {10, {}, kNear, MONMODE_ATTACK1, kNoThink},
        {17, {}, kNear, MONMODE_ATTACK1, kNoThink},
        {13, {0, 0, 90}, kNear, MONMODE_ATTACK1, kNoThink}, // aip3 + 10 = 100
        {13, {-1, 27}, kFar, MONMODE_NEUTRAL, 27},
        {13, {100, 27}, kFar, MONMODE_RUN, kNoThink},
    };
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "state " << tCase.nState << " x " << tCase.nPlayerX);
        SetAip(tCase.anAip);
        HUNIT hPlayer = PlayerAt(tCase.nPlayerX, 60);
        // A negative nState names a main row, so -62 puts 62 into the table. Special states keep
        // kOwnRow underneath.
        m_tRow->nAI = static_cast<int16_t>(tCase.nState < 0 ? -tCase.nState : kOwnRow);
        HUNIT hUnit = Monster(10, 60);
        if (tCase.nState > 0)
        {
            // Comes after Monster, which would otherwise set the state back to 0.
            AISetState(m_ptGame, hUnit, Ai(hUnit), tCase.nState);
            ASSERT_EQ(State(hUnit), tCase.nState);
        }
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit), tCase.eMode);
        EXPECT_EQ(Wait(hUnit), tCase.nWait);
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

// Melee only and the neutral stances never leave a monster without a next
// think, whatever their rolls.
TEST_F(AiThinkStatesTest, RollDrivenStatesAlwaysActOrWait)
{
    for (const int32_t nState : {5, 6, 10, 17, -60})
    {
        for (const int32_t nPlayerX : {kNear, kFar})
        {
            HUNIT hPlayer = PlayerAt(nPlayerX, 60);
            m_tRow->nAI = static_cast<int16_t>(nState < 0 ? -nState : kOwnRow);
            HUNIT hUnit = Monster(10, 60);
            if (nState > 0)
            {
                AISetState(m_ptGame, hUnit, Ai(hUnit), nState);
            }
            // The monster is kept through the 39 seeds, so later thinks also start from whatever
            // parameters earlier ones left. The multiplier merely spreads the seeds: 7919, 15838
            // and so on.
            for (uint32_t dwSeed = 1; dwSeed < 40; ++dwSeed)
            {
                hUnit->tSeed = SSEED{dwSeed * 7919, 5};
                Think(hUnit);
                ASSERT_FALSE(AIIsFrozen(hUnit)) << nState << " x " << nPlayerX << " seed " << dwSeed;
            }
            SUnitFreeUnit(m_ptGame, hUnit);
            SUnitFreeUnit(m_ptGame, hPlayer);
        }
    }
}

TEST_F(AiThinkStatesTest, AHitMemberBreaksTheWholeGroup)
{
    PlayerAt(40, 60);
    HUNIT hLeader = Monster(10, 60);
    HUNIT hHit = Monster(12, 60);
    HUNIT hOther = Monster(10, 63);
    // The leader is its own owner; the members are tied to it by the two calls below.
    AISetOwner(m_ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, 0);
    Join(hLeader, hHit);
    Join(hLeader, hOther);
    for (HUNIT hUnit : {hLeader, hHit, hOther})
    {
        AISetState(m_ptGame, hUnit, Ai(hUnit), 3);
        ASSERT_EQ(State(hUnit), 3);
    }
    // On entering the patrol a member stores its offset from the leader: the hit one stands at (2,
    // 0), the other at (0, 3).
    EXPECT_EQ(Ai(hHit)->nParam1, 2);
    EXPECT_EQ(Ai(hOther)->nParam2, 3);
    // Only the hit member leaves at once. The others receive command 8 and are still to act on it,
    // which they do at their own next thinks below.
    ThinkHit(hHit);
    EXPECT_EQ(State(hHit), 0);
    EXPECT_EQ(Wait(hHit), 10);
    EXPECT_EQ(CurrentCommand(hOther), 8);
    EXPECT_EQ(CurrentCommand(hLeader), 8);
    for (HUNIT hUnit : {hOther, hLeader})
    {
        Think(hUnit);
        EXPECT_EQ(State(hUnit), 0);
        EXPECT_EQ(Wait(hUnit), 10);
    }
    EXPECT_EQ(AIGetOwner(hOther), nullptr);
}

// No think is run here. AISetState itself refuses the patrol for a monster without an owner, and
// must still leave it with its row's function and exactly one event, 10 frames ahead.
TEST_F(AiThinkStatesTest, APatrolWithoutALeaderKeepsItsOwnRow)
{
    PlayerAt(40, 60);
    HUNIT hUnit = Monster(10, 60);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 3);
    EXPECT_EQ(State(hUnit), 0);
    EXPECT_EQ(Ai(hUnit)->pfnAi, &AIThinkRow12);
    EXPECT_EQ(Wait(hUnit), 10);
    EXPECT_EQ(AiEvents(hUnit), 1);
}

TEST_F(AiThinkStatesTest, ALeaderWhoseWalkCannotStartSkipsAQuarter)
{
    PlayerAt(25, 60);
    HUNIT hLeader = Monster(10, 60);
    AISetOwner(m_ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, 0);
    AISetState(m_ptGame, hLeader, Ai(hLeader), 3);
    // Walled in: no patrol walk can start.
    const int32_t nX = UnitGetPosX(hLeader);
    const int32_t nY = UnitGetPosY(hLeader);
    for (int32_t nDX = -3; nDX <= 3; ++nDX)
    {
        for (int32_t nDY = -3; nDY <= 3; ++nDY)
        {
            // Blocks the cells at distance 2 and 3 and leaves the 3 by 3 square around the leader
            // free, so the monster's own ground is not marked as wall.
            if (std::max(std::abs(nDX), std::abs(nDY)) >= 2)
            {
                CollisionSetMask(RoomAt(nX + nDX, nY + nDY), nX + nDX, nY + nDY, kWall);
            }
        }
    }
    Ai(hLeader)->nParam3 = 80;
    // Whether a think tries to walk depends on the roll, so seeds are tried until nParam3 moves
    // away from 80. The bound keeps the loop finite when it never does.
    for (uint32_t dwSeed = 1; Ai(hLeader)->nParam3 == 80 && dwSeed < 100; ++dwSeed)
    {
        hLeader->tSeed = SSEED{dwSeed * 104729, 9};
        Think(hLeader);
    }
    // The think counts 80 up to 81, and the walk that could not start adds a quarter of 100: 81 +
    // 25 = 106.
    EXPECT_EQ(Ai(hLeader)->nParam3, 81 + 25);
    EXPECT_EQ(Wait(hLeader), 10);
}

TEST_F(AiThinkStatesTest, FlightStepsOrRunsAwayAndEndsInTheOwnRow)
{
    for (const bool bCanRun : {false, true})
    {
        SCOPED_TRACE(bCanRun ? "with mRN" : "without mRN");
        // The run mode is set or cleared in both passes, because the row record keeps its bits
        // from one pass to the next.
        if (bCanRun)
        {
            m_tRow2->dwModes |= 1u << MONMODE_RUN;
        }
        else
        {
            m_tRow2->dwModes &= ~(1u << MONMODE_RUN);
        }
        HUNIT hPlayer = PlayerAt(kNear, 60);
        HUNIT hUnit = Monster(10, 60);
        constexpr int32_t kFrames = 30;
        AIMakeFlee(m_ptGame, hPlayer, hUnit, 0, 0, kFrames);
        ASSERT_EQ(State(hUnit), 11);
        ASSERT_NE(StatsGetState(hUnit, STATE_BEWILDER), 0);
        // Real frames are run instead of Think, so the flight depends on the events it schedules
        // itself and on the fear state running out.
        RunFrames(1);
        EXPECT_EQ(UnitGetMode(hUnit), bCanRun ? MONMODE_RUN : MONMODE_WALK);
        int32_t nFrames = 1;
        // nFrames starts at 1 for the frame already run. The bound of 120 frames ends the loop if
        // the flight never does, and the state check below then fails.
        for (; State(hUnit) == 11 && nFrames < 4 * kFrames; ++nFrames)
        {
            RunFrames(1);
        }
        EXPECT_EQ(State(hUnit), 0);
        // The flight must last at least the 30 frames asked for; a few more are allowed, since its
        // end is noticed at a think.
        EXPECT_GT(nFrames, kFrames - 1);
        EXPECT_EQ(StatsGetState(hUnit, STATE_BEWILDER), 0);
        EXPECT_EQ(AiEvents(hUnit), 1);
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

// The fear state gone before the next think (as when it ran out while the
// monster was stored): the flight ends at once with one event pending.
TEST_F(AiThinkStatesTest, FlightWhoseFearEndedLeavesWithOneEvent)
{
    HUNIT hPlayer = PlayerAt(kNear, 60);
    HUNIT hUnit = Monster(10, 60);
    UnitSetTargetUnit(hUnit, hPlayer);
    // Entered directly and not through AIMakeFlee, so the monster is in flight without the fear
    // state that would keep it there.
    AISetState(m_ptGame, hUnit, Ai(hUnit), 11);
    AIScheduleThink(m_ptGame, hUnit, 3);
    Think(hUnit);
    EXPECT_EQ(State(hUnit), 0);
    EXPECT_EQ(AiEvents(hUnit), 1);
    EXPECT_EQ(Wait(hUnit), 1);
}

TEST_F(AiThinkStatesTest, AttractionEndsWithoutItsLure)
{
    PlayerAt(kFar, 60);
    HUNIT hUnit = Monster(10, 60);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 12);
    // The monster was given no lure, so the first think has to end the attraction and leave one
    // event for the main row.
    Think(hUnit);
    EXPECT_EQ(State(hUnit), 0);
    EXPECT_EQ(AiEvents(hUnit), 1);
}

TEST_F(AiThinkStatesTest, AGuardKeepsToItsHome)
{
    SetAip({100, 20, 0});
    PlayerAt(40, 60);
    HUNIT hUnit = Monster(20, 60);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 13);
    // A home with a zero coordinate takes the monster's own there.
    SAICOMMAND tHome{};
    tHome.eType = AI_COMMAND_HOME;
    // The zero x is to be replaced by the monster's own, offset 20, while the given y stays. Home
    // then lies straight along y, at 60 - 10 = 50.
    tHome.anArgs[0] = 0;
    tHome.anArgs[1] = OriginY() + 10;
    AIPushCommand(m_ptGame, hUnit, &tHome);
    Think(hUnit);
    const SAICOMMAND* ptHome = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
    ASSERT_NE(ptHome, nullptr);
    EXPECT_EQ(ptHome->anArgs[0], OriginX() + 20);
    EXPECT_EQ(ptHome->anArgs[1], OriginY() + 10);
    // Home is 50 subtiles away: it runs back.
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_RUN);
}

TEST_F(AiThinkStatesTest, TheGuardsScriptedSkillsRestart700FramesAfterTheLastStep)
{
    HUNIT hUnit = Monster(10, 60);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 13);
    int32_t nSkill = 0;
    while (DataTablesGetSkillStats(nSkill) == nullptr)
    {
        ++nSkill;
    }
    m_tRow->nSkill[0] = static_cast<int16_t>(nSkill);
    std::array<SPRESETPATHSTEP, 2> atSteps = {
        {{0, OriginX() + 12, OriginY() + 60}, {0, OriginX() + 8, OriginY() + 60}}};
    SPRESETPATH tScript{static_cast<int32_t>(atSteps.size()), atSteps.data()};
    SAICONTROL* ptAi = Ai(hUnit);
    ptAi->ptNpcScript = &tScript;
    // The function is called without the driver, so the parameters it reads are filled in by hand.
    SAIPARMS tParms{};
    tParms.ptAi = ptAi;
    tParms.ptMonsterStats = DataTablesGetMonStats(MONSTER_THRALL);
    tParms.ptMonsterStats2 = MonsterGetStats2Row(MONSTER_THRALL);

    // Steps near the wrap of the frame counter: a signed difference would
    // see them 4 billion frames apart.
    m_ptGame->dwFrame = 0x7FFFFF00u;
    // Two calls 100 frames apart use up the two steps, and nParam1 counts them.
    EXPECT_TRUE(AIGuardScriptSkill(m_ptGame, hUnit, &tParms));
    m_ptGame->dwFrame += 100;
    EXPECT_TRUE(AIGuardScriptSkill(m_ptGame, hUnit, &tParms));
    EXPECT_EQ(ptAi->nParam1, 2);
    // Carries the counter from 0x7FFFFF64 to 0x80000220, across the sign bit. Exactly 700 frames
    // after the last step is still too early, so nParam1 stays 2.
    m_ptGame->dwFrame += 700;
    EXPECT_FALSE(AIGuardScriptSkill(m_ptGame, hUnit, &tParms));
    EXPECT_EQ(ptAi->nParam1, 2);
    // Frame 701 resets the count but uses no skill yet, hence the false result; the call after it
    // starts again with the first step.
    m_ptGame->dwFrame += 1;
    EXPECT_FALSE(AIGuardScriptSkill(m_ptGame, hUnit, &tParms));
    EXPECT_EQ(ptAi->nParam1, 0);
    EXPECT_TRUE(AIGuardScriptSkill(m_ptGame, hUnit, &tParms));
    // The script lives on this function's stack and the monster is not freed here, so the pointer
    // must be cleared before the script goes out of scope.
    ptAi->ptNpcScript = nullptr;
}

} // namespace

} // namespace AiThinkStatesTestLocal
