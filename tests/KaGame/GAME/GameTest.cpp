// Game slots, names, creation limits, deletion windows and shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

// The log callback is a plain function pointer with no context argument, so the captured lines
// live at file scope, where both the callback and the tests can reach them.
std::vector<std::string> sgvServerLines;

void sCaptureLog(int, const char*, const char* szText)
{
    sgvServerLines.emplace_back(szText);
}

std::string sGameName(uint16_t wGameId)
{
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    if (ptGame == nullptr)
    {
        return "<none>";
    }
    std::string sName = ptGame->szGameName;
    SrvUnlockGame(ptGame);
    return sName;
}

class GameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The vector outlives each fixture, so lines from an earlier test must go before this one
        // reads the log.
        sgvServerLines.clear();
        m_tCallbacks.fpLogMessage = &sCaptureLog;
        SrvInstallCallbacks(&m_tCallbacks);
    }

    // The table is installed by address and CloseGameReportsIdProductAndAge sets a callback after
    // SetUp, so it has to stay alive and in place while games run. Declared before the host, it is
    // also destroyed after it.
    SEVENTCALLBACKTABLE m_tCallbacks{};
    katest::GameHost m_tHost;
};

TEST_F(GameTest, CollidingNamesGetNumberedSuffixes)
{
    struct SCASE
    {
        const char* szName;
        std::vector<std::string> vExpected;
    };
    // A suffix may shorten the name: the 14-character one is cut to 11 before "~0" is added,
    // giving 13, while the 12-character one is kept whole and reaches 14.
    const SCASE tCases[] = {
        {"Game", {"Game", "Game~0", "Game~1"}},
        {"FourteenChars!", {"FourteenChars!", "FourteenCha~0", "FourteenCha~1"}},
        {"TwelveChars!", {"TwelveChars!", "TwelveChars!~0", "TwelveChars!~1"}},
    };
    for (const SCASE& tCase : tCases)
    {
        // Games of a case are left running, so each creation collides with all the earlier ones.
        for (const std::string& sExpected : tCase.vExpected)
        {
            const uint16_t wGameId = m_tHost.CreateGame(tCase.szName);
            ASSERT_NE(wGameId, 0);
            EXPECT_EQ(sGameName(wGameId), sExpected) << tCase.szName;
        }
    }
}

// The names of running games are kept as the games come and go: a deleted
// game's name is free again, and names compare without regard to case.
TEST_F(GameTest, NamesOfDeletedGamesAreFreeAndCompareWithoutCase)
{
    const uint16_t wFirst = m_tHost.CreateGame("Room");
    const uint16_t wSecond = m_tHost.CreateGame("rOOM");
    EXPECT_EQ(sGameName(wSecond), "rOOM~0");
    // Only the plain name becomes free here; "rOOM~0" is still running, so the next "ROOM" needs
    // no suffix.
    SrvDeleteGame(SrvGetSlotKey(wFirst));
    EXPECT_EQ(sGameName(m_tHost.CreateGame("ROOM")), "ROOM");
    SrvDeleteGame(SrvGetSlotKey(wSecond));
    EXPECT_EQ(sGameName(m_tHost.CreateGame("room~0")), "room~0");
    // A game whose every suffix is taken is named after its game id.
    for (int nSuffix = 0; nSuffix < 99; ++nSuffix)
    {
        ASSERT_NE(m_tHost.CreateGame("Room"), 0);
    }
    const uint16_t wLast = m_tHost.CreateGame("Room");
    EXPECT_EQ(sGameName(wLast), "Room~" + std::to_string(wLast));
}

TEST_F(GameTest, SlotCursorContinuesAfterDeletion)
{
    for (int nGame = 1; nGame <= 10; ++nGame)
    {
        ASSERT_EQ(m_tHost.CreateGame("g"), nGame);
    }
    SrvDeleteGame(SrvGetSlotKey(3));
    EXPECT_EQ(SrvGetSlotKey(3), 0u);
    // Slot 3 is free again, yet the next game gets 11: the search goes on from the last slot
    // handed out.
    EXPECT_EQ(m_tHost.CreateGame("g"), 11);
}

TEST_F(GameTest, The1025thGameIsRefusedWithoutUsingAKey)
{
    // All these games share one name, so filling the table also depends on names built from the
    // game id once the suffixes run out.
    for (int nGame = 1; nGame <= MAX_GAMES; ++nGame)
    {
        ASSERT_EQ(m_tHost.CreateGame("full"), nGame);
    }
    const uint32_t dwKeys = m_tHost.Table()->dwKeyCounter;
    EXPECT_EQ(m_tHost.CreateGame("full"), 0);
    EXPECT_EQ(m_tHost.Table()->dwKeyCounter, dwKeys);
    ASSERT_FALSE(sgvServerLines.empty());
    // Checking the last line means nothing else may be logged after the refusal.
    EXPECT_EQ(sgvServerLines.back(), "[SERVER]  SrvCreateNewEmptyGame: *** Out of game slots! ***");
    EXPECT_EQ(katest::GameHost::LiveEntries(), MAX_GAMES);
}

TEST_F(GameTest, GameWithoutFlag4IsRefused)
{
    EXPECT_EQ(m_tHost.CreateGame("only2", 0x2), 0);
    EXPECT_EQ(SrvGetSlotKey(1), 0u);
    const uint16_t wGameId = m_tHost.CreateGame("both", 0x6);
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    ASSERT_NE(ptGame, nullptr);
    EXPECT_TRUE(ArenaTestFlag4(ptGame));
    EXPECT_TRUE(ArenaTestFlag2(ptGame));
    SrvUnlockGame(ptGame);
}

// A client-made game with flag 0x2 alone runs without flag 0x4: it is
// warned about once, not on every frame.
TEST_F(GameTest, AGameWithoutFlag4IsWarnedAboutOnce)
{
    katest::CreateRequest tRequest;
    tRequest.dwFlags = 0x2;
    // The request goes in as a client message because the host's CreateGame refuses 0x2 alone, as
    // the test above shows.
    katest::SendSystem(5, katest::SysCreate(tRequest));
    SrvPumpNetwork();
    ASSERT_NE(SrvGetSlotKey(1), 0u);
    katest::LogCapture tLog;
    for (int nFrame = 0; nFrame < 50; ++nFrame)
    {
        m_tHost.Step(40);
    }
    EXPECT_EQ(tLog.Count("ArenaTestFlag4"), 1u);
}

TEST_F(GameTest, FixedSeedIsEveryGamesInitSeed)
{
    SrvSetFixedSeed(0x1234);
    for (int nGame = 0; nGame < 2; ++nGame)
    {
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("seeded")));
        ASSERT_NE(ptGame, nullptr);
        EXPECT_EQ(ptGame->dwInitSeed, 0x1234u);
        EXPECT_EQ(ptGame->dwFixedSeed, 1u);
        SrvUnlockGame(ptGame);
    }
}

// A game nobody joins goes once its frame counter passes 1500; one that stays
// empty after frame 7500 lives 5 minutes.
TEST_F(GameTest, EmptyGamesAreDeletedInTheirWindows)
{
    SrvSetFramesPerSecond(25);
    const uint16_t wGameId = m_tHost.CreateGame("empty");
    const uint32_t dwKey = SrvGetSlotKey(wGameId);
    // At 25 frames per second a 40 ms step is one frame, so the game must survive frame 1500 and
    // go on the next step.
    for (int nFrame = 0; nFrame < 1500; ++nFrame)
    {
        m_tHost.Step(40);
    }
    EXPECT_EQ(SrvGetSlotKey(wGameId), dwKey);
    m_tHost.Step(40);
    EXPECT_EQ(SrvGetSlotKey(wGameId), 0u);
    EXPECT_EQ(katest::GameHost::LiveEntries(), 0);

    const uint16_t wLate = m_tHost.CreateGame("late");
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wLate));
    ASSERT_NE(ptGame, nullptr);
    // Setting the counter directly skips the early window without stepping through 7500 frames.
    ptGame->dwFrame = 7500;
    SrvUnlockGame(ptGame);
    // The empty-since tick is taken at the first send; 5 minutes after it the game goes.
    m_tHost.Step(40);
    // Runs 300 times, for dwWaited 40 to 299040, which adds up to the full 300000 ms with the game
    // still present; the step after the loop removes it.
    for (uint32_t dwWaited = 40; dwWaited <= EMPTY_GAME_LIFETIME_MS; dwWaited += 1000)
    {
        m_tHost.Step(1000);
        ASSERT_NE(SrvGetSlotKey(wLate), 0u) << dwWaited;
    }
    m_tHost.Step(1000);
    EXPECT_EQ(SrvGetSlotKey(wLate), 0u);
}

TEST_F(GameTest, ShutdownWithRunningGamesFreesEveryPool)
{
    const size_t nHeapBefore = PaluGetPoolUsage(nullptr);
    for (int nGame = 0; nGame < 20; ++nGame)
    {
        ASSERT_NE(m_tHost.CreateGame("run"), 0);
    }
    for (int nFrame = 0; nFrame < 50; ++nFrame)
    {
        m_tHost.Step(40);
    }
    // Proves that the games really took pool memory, so the equality after shutdown means
    // something.
    EXPECT_GT(PaluGetPoolUsage(nullptr), nHeapBefore);
    SrvShutdownAllGames();
    EXPECT_EQ(katest::GameHost::LiveEntries(), 0);
    EXPECT_EQ(PaluGetPoolUsage(nullptr), nHeapBefore);
    for (int nSlot = 1; nSlot <= MAX_GAMES; ++nSlot)
    {
        ASSERT_EQ(SrvGetSlotKey(static_cast<uint16_t>(nSlot)), 0u);
    }
}

TEST_F(GameTest, CloseGameReportsIdProductAndAge)
{
    // A lambda converts to a plain function pointer only if it captures nothing, so the results go
    // into statics.
    static uint16_t swClosedId;
    static uint32_t sdwProduct;
    static uint32_t sdwAge;
    m_tCallbacks.fpCloseGame = [](uint16_t wGameId, uint32_t dwProduct, uint32_t, uint32_t dwAge)
    {
        swClosedId = wGameId;
        sdwProduct = dwProduct;
        sdwAge = dwAge;
    };
    const uint16_t wGameId = m_tHost.CreateGame("closing", GAMEFLAG_REQUIRED | GAMEFLAG_EXPANSION);
    for (int nFrame = 0; nFrame < 60; ++nFrame)
    {
        m_tHost.Step(40);
    }
    SrvDeleteGame(SrvGetSlotKey(wGameId));
    EXPECT_EQ(swClosedId, wGameId);
    EXPECT_EQ(sdwProduct, 0x4B615850u);
    // 60 steps of 40 ms make 2400 ms, reported as 2 whole seconds.
    EXPECT_EQ(sdwAge, 2u);
}

} // namespace
