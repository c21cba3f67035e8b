// The timed rules of the frame driver and the send step with the clock just
// before 2^31 (where the driver's 31-bit clock wraps and a signed comparison
// would break) and just before 2^32 (where the tick count wraps).
#include <gtest/gtest.h>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ClockWrapTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 3;
constexpr uint32_t WRAP_31 = 0x80000000u;

// The two wraps: each test starts its clock a little before one.
struct SWRAP
{
    const char* szCase;
    uint32_t dwWrap; // 2^31, or 2^32 (as 0)
};
constexpr SWRAP sgcWraps[] = {{"2^31", WRAP_31}, {"2^32", 0}};

uint32_t sStart(const SWRAP& tWrap, uint32_t dwBefore)
{
    return tWrap.dwWrap - dwBefore;
}

uint32_t sFrame(uint16_t wGameId)
{
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    const uint32_t dwFrame = ptGame != nullptr ? ptGame->dwFrame : 0;
    if (ptGame != nullptr)
    {
        SrvUnlockGame(ptGame);
    }
    return dwFrame;
}

// The driver keeps its 40 ms grid across the wrap: one frame per period,
// never one more for a call at the same time.
TEST(ClockWrapTest, FramesKeepTheirGridAcrossTheWrap)
{
    for (const SWRAP& tWrap : sgcWraps)
    {
        katest::GameHost tHost(true, sStart(tWrap, 100));
        const uint16_t wGameId = tHost.CreateGame("grid");
        for (uint32_t dwStep = 1; dwStep <= 6; ++dwStep)
        {
            Win32AdvanceClock(40);
            SrvProcessAllGames(0);
            SrvProcessAllGames(0);
            EXPECT_EQ(sFrame(wGameId), dwStep) << tWrap.szCase;
        }
    }
}

// The send step goes at most every 40 ms across the wrap.
TEST(ClockWrapTest, SendsArePacedAcrossTheWrap)
{
    for (const SWRAP& tWrap : sgcWraps)
    {
        katest::GameHost tHost(true, sStart(tWrap, 20));
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(tHost.CreateGame("paced")));
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptClient = ClientAddToGame(ptGame, CLIENT, 0, "Paced", "", 0, 0);
        SrvUnlockGame(ptGame);
        // Whether a send step at the clock's time sent the byte queued before it.
        const auto fnSent = [&]
        {
            ptGame = SrvLockGame(CLIENT);
            SCmdSendSysByte(ptClient, 9);
            SrvUnlockGame(ptGame);
            SrvSendAllMsgs(0, 0);
            return !katest::TakeGameBytes(CLIENT).empty();
        };
        KaNetSetClientGameKey(CLIENT, SrvGetSlotKey(1));
        EXPECT_TRUE(fnSent()) << tWrap.szCase;
        Win32AdvanceClock(39);
        EXPECT_FALSE(fnSent()) << tWrap.szCase;
        Win32AdvanceClock(1);
        EXPECT_TRUE(fnSent()) << tWrap.szCase;
    }
}

// A client's heartbeat times out after 45 s of silence, and a new client's
// first one three minutes later still, whatever wrap lies between.
TEST(ClockWrapTest, HeartbeatsTimeOutAcrossTheWrap)
{
    const struct
    {
        const char* szCase;
        bool bFresh;       // a new client: its heartbeat lies three minutes ahead
        uint32_t dwBefore; // ms before the wrap the client goes silent
        uint32_t dwKept;   // still there after this much silence
        uint32_t dwGone;   // dropped after this much
    } tCases[] = {
        {"silent client", false, 20000, 45000, 45040},
        {"new client", true, 100000, 225000, 225040},
    };
    for (const SWRAP& tWrap : sgcWraps)
    {
        for (const auto& tCase : tCases)
        {
            katest::GameHost tHost(true, sStart(tWrap, tCase.dwBefore));
            katest::HostCallbacks tCallbacks;
            katest::ScriptedClient(CLIENT, tHost.CreateGame("beats"), "Silent").Join();
            SrvPumpNetwork();
            if (!tCase.bFresh)
            {
                SGAMEDATA* ptGame = SrvLockGame(CLIENT);
                ASSERT_NE(ptGame, nullptr);
                ClientSetHeartbeatTick(ClientGetFromId(ptGame, CLIENT), GetTickCount());
                SrvUnlockGame(ptGame);
            }
            uint32_t dwSilent = 0;
            for (; dwSilent < tCase.dwKept; dwSilent += 40)
            {
                tHost.Step(40);
            }
            EXPECT_FALSE(ClientIsIdFree(CLIENT, nullptr)) << tWrap.szCase << ", " << tCase.szCase;
            for (; dwSilent < tCase.dwGone; dwSilent += 40)
            {
                tHost.Step(40);
            }
            EXPECT_TRUE(ClientIsIdFree(CLIENT, nullptr)) << tWrap.szCase << ", " << tCase.szCase;
        }
    }
}

// An empty game past its early window lives five minutes, counted across the
// wrap, also when it empties at tick 0 itself.
TEST(ClockWrapTest, EmptyGamesLiveFiveMinutesAcrossTheWrap)
{
    const uint32_t dwBefores[] = {100000, 0};
    for (const SWRAP& tWrap : sgcWraps)
    {
        for (const uint32_t dwBefore : dwBefores)
        {
            // The clock stands 1000 ms before the send that finds the game empty.
            katest::GameHost tHost(true, sStart(tWrap, dwBefore + 1000));
            const uint16_t wGameId = tHost.CreateGame("empty");
            SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
            ASSERT_NE(ptGame, nullptr);
            ptGame->dwFrame = EMPTY_GAME_EARLY_LAST + 1;
            SrvUnlockGame(ptGame);
            uint32_t dwEmpty = 0;
            for (Win32AdvanceClock(1000); dwEmpty <= EMPTY_GAME_LIFETIME_MS; dwEmpty += 1000)
            {
                SrvSendAllMsgs(0, 0);
                EXPECT_NE(SrvGetSlotKey(wGameId), 0u) << tWrap.szCase << ", " << dwBefore << ", " << dwEmpty;
                Win32AdvanceClock(1000);
            }
            SrvSendAllMsgs(0, 0);
            EXPECT_EQ(SrvGetSlotKey(wGameId), 0u) << tWrap.szCase << ", " << dwBefore;
        }
    }
}

} // namespace

} // namespace ClockWrapTestLocal
