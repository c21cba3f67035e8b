// The monitoring exports: histograms, the game info record with its
// monster-mode statistics, game lists and counts, and notices that leave the
// caller's text untouched.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"

namespace
{

// Filled into output arrays before a call, so an entry the call left alone differs from one it
// wrote as 0.
constexpr uint16_t SENTINEL = 0xEEEE;

// GoogleTest builds a new fixture for each test, so host, callbacks and client numbering start
// afresh. The tests lean on that when they name client 1 or expect game ids 1, 2, 3.
class MonitorTest : public ::testing::Test
{
protected:
    // A game with the given frame count and clients (joined through the pump).
    uint16_t Game(uint32_t dwFrames, int nClients)
    {
        const uint16_t wGameId = m_tHost.CreateGame("watched");
        for (int nClient = 0; nClient < nClients; ++nClient)
        {
            // Raised before use and never reset between games, so the first client is 1 and two
            // games of one test share no client id. The name follows from it: client 1 is "Plb",
            // client 2 "Plc".
            ++m_dwNextClient;
            katest::ScriptedClient(m_dwNextClient, wGameId,
                                   std::string("Pl") + static_cast<char>('a' + m_dwNextClient))
                .Join();
            SrvPumpNetwork();
        }
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
        // Set after the joins, under the game's lock, so the frame count is exact whatever the
        // pump did before.
        ptGame->dwFrame = dwFrames;
        SrvUnlockGame(ptGame);
        return wGameId;
    }

    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
    uint32_t m_dwNextClient = 0;
};

TEST_F(MonitorTest, HistogramsCountGamesByClientsAndAge)
{
    Game(0, 0);
    Game(GAME_AGE_FRAMES_PER_STEP, 1);
    Game(3 * GAME_AGE_FRAMES_PER_STEP, 3);
    // The ages are 0, 1, 3 and 9 steps. With 4 entries the last one takes everything from 3 steps
    // up, so the games of 3 and 9 steps share it and entry 2 stays 0.
    Game(9 * GAME_AGE_FRAMES_PER_STEP, 3);
    std::array<uint16_t, 6> wAges{};
    wAges.fill(SENTINEL);
    SrvGetGameAgeHistogram(wAges.data(), 4);
    EXPECT_EQ(wAges, (std::array<uint16_t, 6>{1, 1, 0, 2, SENTINEL, SENTINEL}));
    wAges.fill(SENTINEL);
    SrvGetGameAgeHistogram(wAges.data(), 0);
    SrvGetGameAgeHistogram(wAges.data(), -1);
    EXPECT_EQ(wAges[0], SENTINEL) << "n of 0 or less writes nothing";
    std::array<uint16_t, 6> wClients{};
    wClients.fill(SENTINEL);
    // The games hold 0, 1, 3 and 3 clients; with n = 2 both games of three fall into the third
    // entry.
    SrvGetClientCountHistogram(wClients.data(), 2);
    EXPECT_EQ(wClients, (std::array<uint16_t, 6>{1, 1, 2, SENTINEL, SENTINEL, SENTINEL}))
        << "n + 1 entries, the last one for n clients or more";
    EXPECT_EQ(SrvGetGameCount(), 4);
    std::array<uint16_t, 3> wIds{};
    // Four games exist but the array has room for three, so the list stops at the limit given.
    EXPECT_EQ(SrvListGames(wIds.data(), 3), 3);
    EXPECT_EQ(wIds, (std::array<uint16_t, 3>{1, 2, 3}));
    EXPECT_EQ(SrvGetClientCount(3), 3);
    // No game has id 9 here, and the count is then 0.
    EXPECT_EQ(SrvGetClientCount(9), 0);
    SSERVERTOTALS tTotals{};
    SrvGetTotals(&tTotals);
    EXPECT_EQ(tTotals.dwGames, 4u);
}

// The per cents come with at least one counted change; a report that counted
// more than 200 restarts the statistics.
TEST_F(MonitorTest, GameInfoReportsModeStatisticsAndClearsThemPast200)
{
    const uint16_t wGameId = Game(250, 0);
    SGAMEINFO tInfo{};
    // A pattern no real count here would give, to tell fields left unwritten from fields set to 0.
    std::memset(&tInfo, 0xEE, sizeof(tInfo));
    ASSERT_EQ(SrvGetGameInfo(wGameId, &tInfo), 1);
    EXPECT_EQ(tInfo.dwModeChanges, 0xEEEEEEEEu) << "no change counted: not written";
    EXPECT_EQ(tInfo.dwGameId, wGameId);
    // 250 frames in whole hundreds.
    EXPECT_EQ(tInfo.dwFrames100, 2u);
    EXPECT_STREQ(tInfo.szName, "watched");
    EXPECT_EQ(tInfo.dwPoolId, wGameId);
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    // 201 is the smallest count past 200. Mode 2 gets the multiples of 3 from 0 to 198, 67 of
    // them, and mode 1 the other 134: 67 * 100 / 201 is 33 and 134 * 100 / 201 is 66, both rounded
    // down.
    for (int nChange = 0; nChange < 201; ++nChange)
    {
        SrvCountMonsterMode(ptGame, nChange % 3 == 0 ? 2 : 1);
    }
    SrvUnlockGame(ptGame);
    ASSERT_EQ(SrvGetGameInfo(wGameId, &tInfo), 1);
    EXPECT_EQ(tInfo.dwModeChanges, 201u);
    EXPECT_EQ(tInfo.dwModePercents[0], 33u); // mode 2
    EXPECT_EQ(tInfo.dwModePercents[3], 66u); // mode 1
    EXPECT_EQ(tInfo.dwModePercents[1], 0u);
    // Filled again because the report before wrote 201 here; that report still gave the full
    // figures and cleared them afterwards.
    std::memset(&tInfo, 0xEE, sizeof(tInfo));
    ASSERT_EQ(SrvGetGameInfo(wGameId, &tInfo), 1);
    EXPECT_EQ(tInfo.dwModeChanges, 0xEEEEEEEEu) << "the statistics started over";
    EXPECT_EQ(SrvGetGameInfo(77, &tInfo), 0);
}

// The monster code counts the path type a mode change ended with, and path
// types run past the 16 counters: those are not counted, and the word after
// the counters stays untouched.
TEST_F(MonitorTest, CountsBeyondTheSixteenCountersAreDropped)
{
    const uint16_t wGameId = Game(250, 0);
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    // Below the range, the first two indices past it, and one far out. The first past it would
    // land on dwSpareStat if it were counted.
    for (const int32_t nIndex : {-1, NUM_MONMODES, NUM_MONMODES + 1, 1000})
    {
        SrvCountMonsterMode(ptGame, nIndex);
    }
    SrvCountMonsterMode(ptGame, NUM_MONMODES - 1);
    EXPECT_EQ(ptGame->dwSpareStat, 0u);
    // Only the last valid index adds to the samples; the four dropped ones leave the total alone
    // too.
    EXPECT_EQ(ptGame->dwStatSamples, 1u);
    EXPECT_EQ(ptGame->dwMonModeStats[NUM_MONMODES - 1], 1u);
    EXPECT_EQ(ptGame->dwMonModeStats[0], 0u);
    SrvUnlockGame(ptGame);
}

// 300 bytes of text in a read-only page: nothing is written to it, and the
// clients get its first 255 characters.
TEST_F(MonitorTest, AGameMessageNeverWritesTheCallersText)
{
    const uint16_t wGameId = Game(0, 1);
    SGAMEDATA* ptGame = SrvLockGame(1);
    ASSERT_NE(ptGame, nullptr);
    // The state is set by hand, without playing out the rest of the join.
    ClientGetFromId(ptGame, 1)->eState = CLIENTSTATE_INGAME;
    SrvUnlockGame(ptGame);
    // Sends and discards what the join queued, so that the first byte taken later belongs to the
    // notice.
    SrvSendAllMsgs(1, 0);
    katest::TakeGameBytes(1);
    const auto nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Writable at first so the text can be filled in; after mprotect a write by the code under
    // test faults at once.
    void* pPage = mmap(nullptr, nPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pPage, MAP_FAILED);
    auto* szText = static_cast<char*>(pPage);
    std::memset(szText, 'n', 300);
    szText[300] = '\0';
    ASSERT_EQ(mprotect(pPage, nPage, PROT_READ), 0);
    SrvSendGameMessage(wGameId, szText);
    SrvBroadcastMessage(0, 0, szText);
    SrvSendAllMsgs(1, 0);
    const katest::Bytes vBytes = katest::TakeGameBytes(1);
    munmap(pPage, nPage);
    const std::string sAll(vBytes.begin(), vBytes.end());
    const std::string sNotice = std::string(255, 'n') + '\0';
    // A match ends in the zero byte, so the search from nFirst + 1 cannot find the same notice
    // again and must reach the second one.
    const size_t nFirst = sAll.find(sNotice);
    ASSERT_NE(nFirst, std::string::npos);
    EXPECT_NE(sAll.find(sNotice, nFirst + 1), std::string::npos) << "the broadcast too";
    // Needed besides the searches above, since a longer run of text would also end in 255
    // characters and a zero.
    EXPECT_EQ(sAll.find(std::string(256, 'n')), std::string::npos);
    EXPECT_EQ(vBytes[0], SCMD_CHAT);
}

TEST_F(MonitorTest, ABroadcastEventCarriesItsValue)
{
    Game(0, 1);
    SrvSendAllMsgs(1, 0);
    katest::TakeGameBytes(1);
    SrvBroadcastMessage(BROADCAST_KIND_EVENT, 0x11223344, nullptr);
    SrvSendAllMsgs(1, 0);
    const katest::Bytes vBytes = katest::TakeGameBytes(1);
    ASSERT_EQ(vBytes.size(), static_cast<size_t>(SCMD_SYSTEM_MESSAGE_SIZE));
    EXPECT_EQ(vBytes[0], SCMD_SYSTEM_MESSAGE);
    EXPECT_EQ(vBytes[1], EVENT_BROADCAST);
    // The value lies low byte first in bytes 3 to 6: 44 33 22 11.
    EXPECT_EQ(vBytes[3], 0x44);
    EXPECT_EQ(vBytes[6], 0x11);
}

} // namespace
