// The send step with clients: refused sends and the heartbeats.
#include <gtest/gtest.h>

#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

using katest::Bytes;

// Drives the server's send step with a scripted client and checks what the transport was handed,
// when a client is dropped, and how pings are counted and answered. The fixture joins one client
// and throws away the bytes of the join, so a test sees its own output first. Client records are
// changed under the game's lock, and the pump or send step runs after the lock is released. The
// transport and the clock are simulated, so refusals and timeouts happen at exact points.
class SendStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wGameId = m_tHost.CreateGame("Sends");
        // The join is just queued here. The pump below makes the record, the send step flushes the
        // answers and the last call discards them.
        katest::ScriptedClient(CLIENT, m_wGameId, "Receiver").Join();
        SrvPumpNetwork();
        SrvSendAllMsgs(1, 0);
        katest::TakeGameBytes(CLIENT);
    }

    // Runs fn on the client's record under its game's lock.
    template <typename FN> void WithClient(FN&& fn)
    {
        // A failed ASSERT in this helper returns from the helper alone: fn is then not run and the
        // test goes on.
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        fn(ptGame, ClientGetFromId(ptGame, CLIENT));
        SrvUnlockGame(ptGame);
    }

    static constexpr uint32_t CLIENT = 3;
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
    uint16_t m_wGameId = 0;
};

TEST_F(SendStepTest, ARefusedSendIsRetriedFirstAndThreeInARowDropTheClient)
{
    WithClient(
        [](SGAMEDATA*, SCLIENT* ptClient)
        {
            ptClient->eState = CLIENTSTATE_INGAME;
            // Each packet is filled with its own number, so the bytes that arrive show the order
            // in which the packets were sent.
            for (uint8_t bPacket = 1; bPacket <= 3; ++bPacket)
            {
                const Bytes vPacket(300, bPacket);
                SCmdQueuePacket(ptClient, vPacket.data(), 300);
            }
        });
    // The refusal is used up by one send, so the next send step gets through.
    KaNetRefuseSends(1);
    SrvSendAllMsgs(1, 0);
    EXPECT_TRUE(katest::TakeGameBytes(CLIENT).empty());
    EXPECT_EQ(KaNetGetSendFailureCount(), 1);
    SrvSendAllMsgs(1, 0);
    const Bytes vAll = katest::TakeGameBytes(CLIENT);
    // Nothing was lost or sent twice: 3 * 300 = 900 bytes. Byte 0 comes from packet 1, byte 300
    // from packet 2 and byte 899 from packet 3, so the refused one went first.
    ASSERT_EQ(vAll.size(), 900u);
    EXPECT_EQ(vAll[0], 1);
    EXPECT_EQ(vAll[300], 2);
    EXPECT_EQ(vAll[899], 3);

    // One byte is queued because a refusal needs something to send. The success before it has
    // ended the first run of refusals, so the count starts again.
    WithClient([](SGAMEDATA*, SCLIENT* ptClient) { SCmdSendSysByte(ptClient, 9); });
    katest::LogCapture tLog;
    for (int nTry = 1; nTry <= 3; ++nTry)
    {
        KaNetRefuseSends(1);
        SrvSendAllMsgs(1, 0);
        // The id stays taken after refusals one and two and is free after the third.
        EXPECT_EQ(ClientIsIdFree(CLIENT, nullptr), nTry == 3) << nTry;
    }
    EXPECT_TRUE(KaNetIsClientClosed(CLIENT));
    EXPECT_EQ(tLog.Count("SrvDisconnectClient:   disconnect client 3 'Receiver'"), 1u);
}

TEST(SendStepHeartbeatTest, HeartbeatsTimeOutAfter45SecondsAnd10ForBusyHardcoreClients)
{
    const struct
    {
        const char* szCase;
        uint16_t wFlags;
        int32_t nPings;
        uint32_t dwSilentMs;
        bool bDropped;
    } tCases[] = {
        {"45 s", 0, 0, 45000, false},
        {"past 45 s", 0, 0, 45040, true},
        {"hardcore past 10 s", CLIENTFLAG_HARDCORE, 11, 10040, true},
        {"hardcore at 10 s", CLIENTFLAG_HARDCORE, 11, 10000, false},
        {"hardcore with 10 pings", CLIENTFLAG_HARDCORE, 10, 10040, false},
        {"softcore past 10 s", 0, 11, 10040, false},
    };
    constexpr uint32_t dwClientId = 3;
    for (const auto& tCase : tCases)
    {
        katest::GameHost tHost;
        katest::HostCallbacks tCallbacks;
        katest::ScriptedClient(dwClientId, tHost.CreateGame("Beats"), "Receiver").Join();
        SrvPumpNetwork();
        SGAMEDATA* ptGame = SrvLockGame(dwClientId);
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
        ptClient->wFlags = tCase.wFlags;
        ptClient->nPingCount = tCase.nPings;
        // The silence is counted from this tick, not from the join.
        ptClient->dwHeartbeatTick = GetTickCount();
        SrvUnlockGame(ptGame);
        katest::LogCapture tLog;
        // Steps of 40 ms: 45000 is 1125 steps and is still allowed, 45040 is one step more and
        // drops the client. The limit itself does not count as late.
        for (uint32_t dwMs = 0; dwMs < tCase.dwSilentMs; dwMs += 40)
        {
            tHost.Step(40);
        }
        EXPECT_EQ(ClientIsIdFree(dwClientId, nullptr), tCase.bDropped) << tCase.szCase;
        EXPECT_EQ(tLog.Count("[DISCONNECT]  PLAYER:Receiver  REASON:Heartbeat Timeout"),
                  tCase.bDropped ? 1u : 0u)
            << tCase.szCase;
    }
}

TEST_F(SendStepTest, APingInGameRefreshesTheHeartbeatAndIsAnswered)
{
    m_tHost.Step(40);
    katest::TakeGameBytes(CLIENT);
    const uint32_t dwNow = GetTickCount();
    // Sent 30 ms ago with 10 as the second value, so the latency is 30 - 10 = 20.
    katest::SendSystem(CLIENT, katest::SysPing(dwNow - 30, 10));
    SrvPumpNetwork();
    WithClient(
        [&](SGAMEDATA*, SCLIENT* ptClient)
        {
            EXPECT_EQ(ptClient->dwHeartbeatTick, dwNow);
            EXPECT_EQ(ptClient->nPingCount, 1);
            EXPECT_EQ(ptClient->nAverageLatency, 20);
            SrvSendClientMsgs(ptClient->ptGame, ptClient, 0, 0);
        });
    const Bytes vPong = katest::TakeGameBytes(CLIENT);
    ASSERT_EQ(vPong.size(), 33u);
    EXPECT_EQ(vPong[0], 0x8F);
}

TEST_F(SendStepTest, PingsBeforeTheTransportPlacesTheClientCountTwiceAndTheRingKeeps16)
{
    // The transport has not placed the client in its game: the id table finds it.
    KaNetSetClientGameKey(CLIENT, 0);
    const uint32_t dwNow = GetTickCount();
    katest::SendSystem(CLIENT, katest::SysPing(dwNow - 50, 0));
    SrvPumpNetwork();
    const uint32_t dwKey = SrvGetSlotKey(m_wGameId);
    SGAMEDATA* ptGame = SrvLockGameByKey(dwKey);
    ASSERT_NE(ptGame, nullptr);
    SCLIENT* ptClient = ClientGetFromId(ptGame, CLIENT);
    // One ping message counts twice on this path. Both samples are 50, so the average is still 50.
    EXPECT_EQ(ptClient->nPingCount, 2);
    EXPECT_EQ(ptClient->nAverageLatency, 50);
    // The answer has 33 bytes, so its first byte lies 33 before the end of the used part.
    EXPECT_EQ(ClientGetLastBuffer(ptClient)->bData[ClientGetLastBuffer(ptClient)->dwUsed - 33], 0x8F);
    SrvUnlockGame(ptGame);

    // In game: 17 pings, the last one overwriting the ring's first entry.
    KaNetSetClientGameKey(CLIENT, dwKey);
    // The count also picks the ring slot, so with 0 the first ping goes to slot 0 and the 17th, at
    // 16, wraps round to it.
    WithClient([](SGAMEDATA*, SCLIENT* ptRecord) { ptRecord->nPingCount = 0; });
    for (int nPing = 0; nPing < 17; ++nPing)
    {
        katest::SendSystem(CLIENT, katest::SysPing(dwNow - (nPing == 16 ? 170u : 10u), 0));
    }
    SrvPumpNetwork();
    WithClient(
        [](SGAMEDATA*, SCLIENT* ptRecord)
        {
            EXPECT_EQ(ptRecord->nPingCount, 17);
            EXPECT_EQ(ptRecord->dwPingSamples[0], 170u);
            // The ring holds the 170 and fifteen 10s: 320 / 16 = 20.
            EXPECT_EQ(ptRecord->nAverageLatency, (170 + 15 * 10) / 16);
        });
}

} // namespace
