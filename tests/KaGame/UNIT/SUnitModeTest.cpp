// Unit modes on the event wheel: the marks and the end a mode start
// schedules, stretching, delaying and restarting a running mode, the dead
// test, the uninterruptable state with its held-off death, and the end of a
// freeze.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "support/UnitGame.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

namespace
{

using katest::UnitEvent;

constexpr int32_t kMark = UNIT_EVENT_FRAME_MARK;
constexpr int32_t kEnd = UNIT_EVENT_MODE_END;
constexpr int32_t kFrame = 1000;

// A mark at an animation frame index.
struct SMARK
{
    int32_t nIndex;
    uint8_t bCode;
};

class SUnitModeTest : public katest::ServerUnitFixture
{
protected:
    explicit SUnitModeTest(int32_t nLevel = 1) : ServerUnitFixture(3, 1, nLevel) {}

    void SetUp() override
    {
        m_ptGame->dwFrame = kFrame;
        m_hUnit = Monster();
        EventFreeUnitEvents(m_ptGame, m_hUnit);
    }

    // Drives the monster's mode by an animation of the frames and marks at
    // the rate.
    void Animate(int32_t nRate, int32_t nFrames, std::initializer_list<SMARK> tMarks)
    {
        m_tAnim = {};
        m_tAnim.dwFramesPerDir = static_cast<uint32_t>(nFrames);
        for (const SMARK& tMark : tMarks)
        {
            m_tAnim.nFrameEvent[tMark.nIndex] = tMark.bCode;
        }
        m_hUnit->ptSeqFrames = nullptr;
        m_hUnit->ptAnimData = &m_tAnim;
        m_hUnit->nAnimRate = static_cast<int16_t>(nRate);
        m_hUnit->nAnimLength = nFrames * 256;
    }

    std::vector<UnitEvent> ModeEvents() const { return Events(m_hUnit, {kMark, kEnd}); }

    // Starts the mode at the frame.
    std::vector<UnitEvent> Start(uint32_t dwFrame = kFrame)
    {
        m_ptGame->dwFrame = dwFrame;
        EventCancelModeEvents(m_ptGame, m_hUnit);
        SUnitScheduleModeEvents(m_ptGame, m_hUnit);
        return ModeEvents();
    }

    SANIMDATA m_tAnim{};
    HUNIT m_hUnit = nullptr;
};

TEST_F(SUnitModeTest, AModeStartSchedulesItsMarksAndItsEnd)
{
    const int32_t F = kFrame;
    struct SCASE
    {
        const char* szName;
        int32_t nRate;
        int32_t nFrames;
        std::vector<SMARK> vMarks;
        std::vector<UnitEvent> vExpected;
    };
    const SCASE tCases[] = {
        {"still", 0, 8, {{3, 1}}, {{kEnd, F + 1, 0, 0}}},
        {"one frame a frame",
         256,
         8,
         {{3, 1}, {5, 1}},
         {{kMark, F + 3, 1, 0}, {kMark, F + 5, 1, 1}, {kEnd, F + 8, 0, 0}}},
        // At twice the speed frames 3 and 4 are reached in one game frame.
        {"two marks share a frame",
         512,
         8,
         {{3, 1}, {4, 2}},
         {{kMark, F + 2, 1, 0}, {kMark, F + 2, 2, 1}, {kEnd, F + 4, 0, 0}}},
        // Frames 0 to 2 are all reached in the first game frame.
        {"first marks",
         512,
         8,
         {{0, 4}, {2, 1}},
         {{kMark, F + 1, 1, 1}, {kMark, F + 1, 4, 0}, {kEnd, F + 4, 0, 0}}},
        {"code 3 takes no ordinal",
         256,
         8,
         {{2, 3}, {4, 2}, {6, 3}},
         {{kMark, F + 2, 3, 0}, {kMark, F + 4, 2, 0}, {kMark, F + 6, 3, 0}, {kEnd, F + 8, 0, 0}}},
        {"other codes are no marks", 256, 4, {{1, 5}, {2, 0xFF}}, {{kEnd, F + 4, 0, 0}}},
        // A first step past the end ends the mode a frame later.
        {"one step", 2048, 4, {{1, 1}}, {{kEnd, F + 2, 0, 0}}},
    };
    for (const SCASE& tCase : tCases)
    {
        Animate(tCase.nRate, tCase.nFrames, {});
        for (const SMARK& tMark : tCase.vMarks)
        {
            m_tAnim.nFrameEvent[tMark.nIndex] = tMark.bCode;
        }
        EXPECT_EQ(Start(), tCase.vExpected) << tCase.szName;
    }
}

TEST_F(SUnitModeTest, MarksStopAtTheLastMarkedFrameButTheModeRunsItsLength)
{
    Animate(256, 150, {{143, 1}});
    // The record holds marks for 144 frames; a longer animation still ends
    // after all of its frames.
    const std::vector<UnitEvent> vEvents = Start();
    ASSERT_EQ(vEvents.size(), 2u);
    EXPECT_EQ(vEvents[0], (UnitEvent{kMark, kFrame + 143, 1, 0}));
    EXPECT_EQ(vEvents[1], (UnitEvent{kEnd, kFrame + 150, 0, 0}));
}

// A slow animation far longer than the marked frames: its last mark and its
// end keep their frames when it starts and when it is held up.
TEST_F(SUnitModeTest, ASlowLongAnimationEndsAfterAllItsFramesStartedOrDelayed)
{
    const int32_t F = kFrame;
    Animate(100, 300, {{143, 1}});
    // 768 game frames at 100/256 of a frame each; frame 143 is reached on the 367th.
    EXPECT_EQ(Start(), (std::vector<UnitEvent>{{kMark, F + 367, 1, 0}, {kEnd, F + 768, 0, 0}}));
    m_ptGame->dwFrame = F + 10;
    SUnitDelayMode(m_ptGame, m_hUnit, 3);
    EXPECT_EQ(ModeEvents(), (std::vector<UnitEvent>{{kMark, F + 370, 1, 0}, {kEnd, F + 771, 0, 0}}));
}

TEST_F(SUnitModeTest, TheModeStartKeepsCountingPastTwoToTheTwentyFourFrames)
{
    // 2^24 frames are 7.7 days of play; the start is kept in 64 bits.
    const uint32_t dwLate = (1u << 24) + 5;
    Animate(256, 8, {{2, 1}});
    Start(dwLate);
    EXPECT_EQ(m_hUnit->nModeStartFrame, static_cast<int64_t>(dwLate));
    m_ptGame->dwFrame = dwLate + 4;
    SUnitScaleModeTime(m_ptGame, m_hUnit, 50);
    EXPECT_EQ(m_hUnit->nModeStartFrame, static_cast<int64_t>(dwLate) + 2);
    // Resumed two frames in: frame 1 is read again, the mark of frame 2
    // falls on the next game frame.
    const int32_t F = static_cast<int32_t>(dwLate + 4);
    EXPECT_EQ(ModeEvents(), (std::vector<UnitEvent>{{kMark, F + 1, 1, 0}, {kEnd, F + 6, 0, 0}}));
}

TEST_F(SUnitModeTest, ScalingTheTimeRunKeepsRestartsOrHalvesIt)
{
    struct SCASE
    {
        int32_t nPercent;
        int32_t nResumeAt; // the elapsed frames the mode resumes from
    };
    // Four frames have run; the mark at index 1 shows which frames are read again.
    const SCASE tCases[] = {{0, 4}, {100, 0}, {50, 2}, {-50, 6}, {75, 1}};
    for (const SCASE& tCase : tCases)
    {
        Animate(256, 8, {{1, 1}});
        Start(kFrame);
        m_ptGame->dwFrame = kFrame + 4;
        SUnitScaleModeTime(m_ptGame, m_hUnit, tCase.nPercent);
        const int32_t F = kFrame + 4;
        EXPECT_EQ(m_hUnit->nModeStartFrame, F - tCase.nResumeAt) << tCase.nPercent;
        std::vector<UnitEvent> vExpected;
        if (tCase.nResumeAt <= 2)
        {
            // The first step reads from index resume - 1 to resume + 1.
            vExpected.push_back({kMark, F + 1, 1, 0});
        }
        vExpected.push_back({kEnd, F + 8 - tCase.nResumeAt, 0, 0});
        EXPECT_EQ(ModeEvents(), vExpected) << tCase.nPercent;
    }
}

// A slower animation resumes where its rate had brought it: eight game frames
// of a rate of half a frame reached frame 4; halved, the mode resumes at
// frame 2 with twelve game frames to go.
TEST_F(SUnitModeTest, ScalingTheTimeOfASlowAnimationResumesAtItsFrame)
{
    Animate(128, 8, {{1, 1}, {5, 2}});
    Start(kFrame);
    m_ptGame->dwFrame = kFrame + 8;
    SUnitScaleModeTime(m_ptGame, m_hUnit, 50);
    const int32_t F = kFrame + 8;
    EXPECT_EQ(m_hUnit->nModeStartFrame, F - 4);
    EXPECT_EQ(ModeEvents(),
              (std::vector<UnitEvent>{{kMark, F + 1, 1, 0}, {kMark, F + 6, 2, 0}, {kEnd, F + 12, 0, 0}}));
}

TEST_F(SUnitModeTest, DelaysHoldTheModeAndNothingOrLessChangesNothing)
{
    Animate(256, 8, {{5, 1}});
    Start(kFrame);
    m_ptGame->dwFrame = kFrame + 2;
    const std::vector<UnitEvent> vBefore = ModeEvents();
    for (const int32_t nFrames : {0, -3})
    {
        SUnitDelayMode(m_ptGame, m_hUnit, nFrames);
        EXPECT_EQ(ModeEvents(), vBefore) << nFrames;
        EXPECT_EQ(m_hUnit->nModeStartFrame, kFrame) << nFrames;
    }

    // Two frames have run; a delay of three holds the mode for three more.
    SUnitDelayMode(m_ptGame, m_hUnit, 3);
    EXPECT_EQ(m_hUnit->nModeStartFrame, kFrame + 3);
    EXPECT_EQ(ModeEvents(), (std::vector<UnitEvent>{{kMark, kFrame + 8, 1, 0}, {kEnd, kFrame + 11, 0, 0}}));
}

TEST_F(SUnitModeTest, ADelayLongerThanTheModeRanReadsNoMarksBeforeTheFirstFrame)
{
    Animate(256, 4, {{0, 1}, {2, 2}});
    Start(kFrame);
    m_ptGame->dwFrame = kFrame + 1;
    // Resumed at -5: five game frames pass before the animation's frame 0.
    SUnitDelayMode(m_ptGame, m_hUnit, 6);
    const int32_t F = kFrame + 1;
    EXPECT_EQ(ModeEvents(),
              (std::vector<UnitEvent>{{kMark, F + 5, 1, 0}, {kMark, F + 7, 2, 0}, {kEnd, F + 9, 0, 0}}));

    // A delay of years costs no more than a short one and stays on the wheel.
    SUnitDelayMode(m_ptGame, m_hUnit, 0x7FFFFFFF);
    const std::vector<UnitEvent> vEvents = ModeEvents();
    ASSERT_EQ(vEvents.size(), 3u);
    EXPECT_EQ(vEvents.back().eKind, kEnd);
    EXPECT_GT(vEvents.back().nFrame, F);
}

TEST_F(SUnitModeTest, RestartingFromAFrameReadsTheFrameBeforeItAgain)
{
    Animate(256, 8, {{2, 1}, {3, 3}, {6, 4}});
    Start(kFrame);
    m_ptGame->dwFrame = kFrame + 10;
    SUnitScheduleModeEventsFrom(m_ptGame, m_hUnit, 3);
    const int32_t F = kFrame + 10;
    EXPECT_EQ(m_hUnit->nModeStartFrame, F - 3);
    // Every mark counts ordinal 0 in a resumed mode.
    EXPECT_EQ(ModeEvents(),
              (std::vector<UnitEvent>{
                  {kMark, F + 1, 1, 0}, {kMark, F + 1, 3, 0}, {kMark, F + 3, 4, 0}, {kEnd, F + 5, 0, 0}}));
}

TEST_F(SUnitModeTest, ANegativeSequenceRateEndsTheModeAtOnceAndIsReported)
{
    std::array<SMONSEQSTATS, 8> atFrames{};
    atFrames[1].nEvent = 1;
    m_hUnit->ptSeqFrames = atFrames.data();
    m_hUnit->nSeqLength = 8 * 256;
    m_hUnit->nSeqRate = -256;
    katest::LogCapture tLog;
    m_ptGame->dwFrame = kFrame;
    SUnitScheduleModeEvents(m_ptGame, m_hUnit);
    EXPECT_EQ(ModeEvents(), (std::vector<UnitEvent>{{kEnd, kFrame + 1, 0, 0}}));
    SUnitScheduleModeEventsFrom(m_ptGame, m_hUnit, 2);
    EXPECT_EQ(ModeEvents(), (std::vector<UnitEvent>{{kEnd, kFrame + 1, 0, 0}}));
    EXPECT_EQ(tLog.Count("nRate >= 0"), 2u);

    // A sequence's own rate drives it otherwise.
    m_hUnit->nSeqRate = 256;
    EXPECT_EQ(Start(), (std::vector<UnitEvent>{{kMark, kFrame + 1, 1, 0}, {kEnd, kFrame + 8, 0, 0}}));
    m_hUnit->ptSeqFrames = nullptr;
}

TEST_F(SUnitModeTest, ContinuousUpdateReplacesTheMarksByOneUntimedEvent)
{
    Animate(256, 8, {{3, 1}});
    Start();
    SUnitSetContinuousUpdate(m_ptGame, m_hUnit);
    EXPECT_EQ(ModeEvents(), (std::vector<UnitEvent>{{kMark, -1, 0, 0}, {kEnd, kFrame + 8, 0, 0}}));
    EventCancelModeEvents(m_ptGame, m_hUnit);
    EXPECT_TRUE(ModeEvents().empty());
}

TEST_F(SUnitModeTest, TheDeadAreNullMarkedOrInTheirDeathModes)
{
    HUNIT hPlayer = Player();
    HUNIT hMissile = Missile();
    struct SCASE
    {
        HUNIT hUnit;
        int32_t nMode;
        uint32_t dwFlags;
        BOOL bDead;
    };
    const SCASE tCases[] = {
        {hPlayer, PMODE_NEUTRAL, 0, 0},
        {hPlayer, PMODE_DEATH, 0, 1},
        {hPlayer, PMODE_DEAD, 0, 1},
        {hPlayer, MONMODE_DEAD, 0, 0}, // a monster's number is no death for a player
        {hPlayer, PMODE_NEUTRAL, UNITFLAG_DEAD, 1},
        {m_hUnit, MONMODE_NEUTRAL, 0, 0},
        {m_hUnit, MONMODE_DEAD, 0, 1},
        {m_hUnit, MONMODE_DEATH, 0, 1},
        {m_hUnit, PMODE_DEAD, 0, 0}, // nor a player's for a monster
        {hMissile, 1, 0, 1},
    };
    for (const SCASE& tCase : tCases)
    {
        tCase.hUnit->nMode = tCase.nMode;
        tCase.hUnit->dwFlags = (tCase.hUnit->dwFlags & ~UNITFLAG_DEAD) | tCase.dwFlags;
        EXPECT_EQ(SUnitIsDead(tCase.hUnit), tCase.bDead) << tCase.hUnit->eType << " " << tCase.nMode;
        tCase.hUnit->dwFlags &= ~UNITFLAG_DEAD;
        tCase.hUnit->nMode = katest::StandingMode(tCase.hUnit->eType);
    }
    EXPECT_TRUE(SUnitIsDead(nullptr));
}

// Units outside town, where a player's blow reaches a monster.
class SUnitModeWildTest : public SUnitModeTest
{
protected:
    SUnitModeWildTest() : SUnitModeTest(LEVEL_THORNFIELD) {}
};

// A killing blow on an uninterruptable monster waits for the state to end.
TEST_F(SUnitModeWildTest, AHeldOffDeathComesWhenTheUninterruptableStateEnds)
{
    HUNIT hHitter = Player();
    for (const bool bHitterStays : {true, false})
    {
        HUNIT hVictim = Monster();
        SUnitSetUninterruptable(hVictim, 1);
        SDAMAGE tDamage{};
        tDamage.wResultFlags = HITFLAG_KILL;
        SUnitDmgApplyDamage(m_ptGame, hHitter, hVictim, &tDamage);
        ASSERT_TRUE(StatsGetState(hVictim, STATE_DOOMED));
        EXPECT_FALSE(SUnitIsDead(hVictim));
        UnitSetHitBy(hVictim, hHitter);
        if (!bHitterStays)
        {
            SUnitFreeUnit(m_ptGame, hHitter);
            hHitter = nullptr;
        }

        SUnitSetUninterruptable(hVictim, 0);
        EXPECT_FALSE(StatsGetState(hVictim, STATE_UNINTERRUPTABLE));
        EXPECT_FALSE(StatsGetState(hVictim, STATE_DOOMED));
        EXPECT_TRUE(SUnitIsDead(hVictim)) << bHitterStays;
        // The death is credited to the hitter while he exists.
        EXPECT_EQ(PathGetTargetUnit(hVictim->hPath), hHitter) << bHitterStays;
    }
}

TEST_F(SUnitModeTest, AThinkForAnUninterruptableMonsterEndsTheStateAndTheAiEventsGo)
{
    SUnitSetUninterruptable(m_hUnit, 1);
    EXPECT_TRUE(StatsGetState(m_hUnit, STATE_UNINTERRUPTABLE));
    EventAddUnitEvent(m_ptGame, m_hUnit, UNIT_EVENT_AI, kFrame + 5, 0, 0);
    EXPECT_FALSE(StatsGetState(m_hUnit, STATE_UNINTERRUPTABLE));
    EXPECT_EQ(EventGetUnitEventFrame(m_hUnit, UNIT_EVENT_AI), kFrame + 5);
    // Either switch removes the monster's thinks; no death was pending.
    SUnitSetUninterruptable(m_hUnit, 1);
    EXPECT_EQ(EventGetUnitEventFrame(m_hUnit, UNIT_EVENT_AI), 0);
    SUnitSetUninterruptable(m_hUnit, 0);
    EXPECT_FALSE(SUnitIsDead(m_hUnit));
    EXPECT_DEATH(SUnitSetUninterruptable(nullptr, 1), "hUnit");
}

TEST_F(SUnitModeTest, AFrozenMonsterThinksAgainAfterItsDelay)
{
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    ASSERT_NE(ptRow, nullptr);
    const katest::ScopedRow<SMONSTERSTATS> tRow(ptRow);
    struct SCASE
    {
        std::array<uint8_t, 3> anAiDel;
        uint8_t bGameType;
        uint32_t dwLadder;
        int32_t nDelay;
    };
    const SCASE tCases[] = {
        {{0, 0, 0}, 0, 0, 15}, // no delay in the table
        {{4, 7, 9}, 0, 0, 4},  // the plain column in a game without a type
        {{4, 7, 9}, 1, 0, 9},  // the game's difficulty otherwise
        {{4, 7, 9}, 0, 1, 9},  // also in a ladder game
        {{4, 7, 0}, 1, 0, 15},
    };
    m_ptGame->bDifficulty = 2;
    for (const SCASE& tCase : tCases)
    {
        std::copy(tCase.anAiDel.begin(), tCase.anAiDel.end(), tRow->nAiDel);
        m_ptGame->bGameType = tCase.bGameType;
        m_ptGame->dwLadder = tCase.dwLadder;
        m_hUnit->nMode = MONMODE_GETHIT;
        StatsSetState(m_hUnit, STATE_FROZEN, 1);
        EventAddUnitEvent(m_ptGame, m_hUnit, UNIT_EVENT_AI, kFrame + 100, 0, 0);

        sSUnitStateEndCb(m_hUnit, STATE_FROZEN, nullptr);
        EXPECT_FALSE(StatsGetState(m_hUnit, STATE_FROZEN));
        EXPECT_EQ(UnitGetMode(m_hUnit), MONMODE_NEUTRAL);
        EXPECT_EQ(Events(m_hUnit, {UNIT_EVENT_AI}),
                  (std::vector<UnitEvent>{{UNIT_EVENT_AI, kFrame + tCase.nDelay, 0, 0}}))
            << int(tCase.anAiDel[0]) << " " << int(tCase.bGameType);
        EventFreeUnitEvents(m_ptGame, m_hUnit);
    }
    m_ptGame->bGameType = 0;
    m_ptGame->dwLadder = 0;
}

TEST_F(SUnitModeTest, AFreezeThatStaysOnTheDeadIsKeptOnADeadUnit)
{
    m_hUnit->nMode = MONMODE_DEAD;
    // Find a state that stays through death for this unit, if the tables have one.
    int32_t nStay = -1;
    for (int32_t nState = 1; nState < 200 && nStay < 0; ++nState)
    {
        if (StatsIsStayDeathState(m_hUnit, nState))
        {
            nStay = nState;
        }
    }
    if (nStay < 0)
    {
        GTEST_SKIP() << "no state stays on the dead in the bundled tables";
    }
    StatsSetState(m_hUnit, nStay, 1);
    sSUnitStateEndCb(m_hUnit, nStay, nullptr);
    EXPECT_TRUE(StatsGetState(m_hUnit, nStay));
    EXPECT_EQ(UnitGetMode(m_hUnit), MONMODE_DEAD);
    EXPECT_EQ(EventGetUnitEventFrame(m_hUnit, UNIT_EVENT_AI), 0);
}

} // namespace
