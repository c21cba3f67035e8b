// Settings, the log line, the game table's growth and the frame driver's grid.
#include <gtest/gtest.h>

#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvHost.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

// Checks the host layer around the games: the frame rate and its period, how log lines are
// filtered and cleaned, how the frame driver follows the clock, how the game table grows, and what
// removing the callback table does. Rate and callbacks are settings shared by the whole process,
// so tests that change them set or restore them themselves. Frame tests advance a simulated clock
// and read the frame number under the game's lock.
TEST(SrvHostTest, FramePeriodFromTheRate)
{
    const struct
    {
        int32_t nRate;
        int32_t nExpectedRate;
        // The period is whole milliseconds, cut down: 1000 / 30 = 33, and 1000 / 25 = 40. Rates of
        // 0 and below end up as 25.
        uint32_t dwExpectedPeriod;
    } tCases[] = {{30, 30, 33}, {25, 25, 40}, {0, 25, 40}, {-3, 25, 40}, {1000, 1000, 1}};
    for (const auto& tCase : tCases)
    {
        // Each case starts from 25, so its result does not depend on the row before.
        SrvSetFramesPerSecond(25);
        SrvSetFramesPerSecond(tCase.nRate);
        EXPECT_EQ(SrvGetConfiguredFramesPerSecond(), tCase.nExpectedRate) << tCase.nRate;
        EXPECT_EQ(SrvGetFramePeriod(), tCase.dwExpectedPeriod) << tCase.nRate;
    }
    SrvSetFramesPerSecond(25);
}

TEST(SrvHostTest, WithoutCallbacksOnlyLevel1LinesReachTheLog)
{
    SrvInstallCallbacks(nullptr);
    katest::LogCapture tLog;
    SrvLog(1, "level one %d", 1);
    SrvLog(3, "[HACKLIST] three");
    SrvLog(6, "[SERVER] six");
    EXPECT_EQ(tLog.Count("level one 1"), 1u);
    EXPECT_EQ(tLog.Count("three"), 0u);
    EXPECT_EQ(tLog.Count("six"), 0u);
}

// A server log line holds printable ASCII only, with or without a host table:
// a name's line end, control or high byte shows as '?', and a line's own end
// is dropped.
TEST(SrvHostTest, LogLinesShowWhatIsNotPrintableAsQuestionMarks)
{
    for (const bool bHost : {false, true})
    {
        katest::HostCallbacks tCallbacks(bHost);
        katest::LogCapture tLog;
        SrvLog(1, "[SERVER] game '%s' of '%s'\r\n", "A\r\n1 [HACKLIST] forged\x1b\x7f", "Caf\xc3\xa9");
        // The literal is split because two question marks before an apostrophe form a trigraph.
        // The two bytes of the accented letter give two marks.
        const std::string sShown = "[SERVER] game 'A??1 [HACKLIST] forged?"
                                   "?' of 'Caf?"
                                   "?'";
        // With a host table the line carries its level in front.
        const std::vector<std::string> vExpected = {bHost ? "1 " + sShown : sShown};
        EXPECT_EQ(tLog.Lines(), vExpected) << bHost;
    }
    SrvInstallCallbacks(nullptr);
}

TEST(SrvHostTest, ThirtyFramesASecondRunOnA33MillisecondGrid)
{
    katest::GameHost tHost;
    SrvSetFramesPerSecond(30);
    const uint16_t wGameId = tHost.CreateGame("grid");
    // 33 steps of 1 ms make one frame and 66 more make two, so 99 ms end at frame 3.
    for (int nStep = 0; nStep < 33; ++nStep)
    {
        tHost.Step(1);
    }
    for (int nStep = 0; nStep < 66; ++nStep)
    {
        tHost.Step(1);
    }
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    ASSERT_NE(ptGame, nullptr);
    EXPECT_EQ(ptGame->dwFrame, 3u);
    EXPECT_EQ(ptGame->dwFrameLoad, FRAME_LOAD_FIGURE);
    EXPECT_NE(ptGame->dwCreationTick, FRAME_LOAD_FIGURE);
    SrvUnlockGame(ptGame);
}

TEST(SrvHostTest, CatchUpRunsAtMostOneExtraFramePerCall)
{
    katest::GameHost tHost;
    const uint16_t wGameId = tHost.CreateGame("lag");
    // 400 ms are ten periods of 40 ms, yet three calls bring the game to frame 2 and not to 10.
    Win32AdvanceClock(400);
    SrvProcessAllGames(1);
    SrvProcessAllGames(1);
    SrvProcessAllGames(1);
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    ASSERT_NE(ptGame, nullptr);
    EXPECT_EQ(ptGame->dwFrame, 2u);
    SrvUnlockGame(ptGame);
}

TEST(SrvHostTest, GameTableRehashesWhenABucketChainGrowsLong)
{
    katest::GameHost tHost;
    const uint32_t dwMaskBefore = tHost.Table()->dwMask;
    for (int nGame = 0; nGame < 200; ++nGame)
    {
        ASSERT_NE(tHost.CreateGame("many"), 0);
    }
    EXPECT_GT(tHost.Table()->dwMask, dwMaskBefore);
    // Growth moves entries to other buckets, so each key must still lead to its own game. Ids are
    // handed out from 1 upwards.
    for (int nSlot = 1; nSlot <= 200; ++nSlot)
    {
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(static_cast<uint16_t>(nSlot)));
        ASSERT_NE(ptGame, nullptr);
        EXPECT_EQ(ptGame->wGameId, nSlot);
        SrvUnlockGame(ptGame);
    }
}

} // namespace

namespace
{

// The callback is a plain function pointer and cannot carry state, so it counts here.
int sgnClosedGames = 0;

void sCountClose(uint16_t, uint32_t, uint32_t, uint32_t)
{
    ++sgnClosedGames;
}

TEST(SrvHostTest, RemovingTheCallbackTableStopsEveryCallback)
{
    katest::GameHost tHost;
    SEVENTCALLBACKTABLE tCallbacks{};
    tCallbacks.fpCloseGame = &sCountClose;
    SrvInstallCallbacks(&tCallbacks);
    SrvDeleteGame(SrvGetSlotKey(tHost.CreateGame("one")));
    EXPECT_EQ(sgnClosedGames, 1);
    // The table is a local of this test, so it has to be removed before it goes out of scope.
    SrvInstallCallbacks(nullptr);
    SrvDeleteGame(SrvGetSlotKey(tHost.CreateGame("two")));
    // The second game closes without a call, so the count stays at 1.
    EXPECT_EQ(sgnClosedGames, 1);
}

} // namespace
