// The in-process transport: receive queues, outboxes, refused sends, game keys,
// the remove callback on another thread and what a client sent before it went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/KaNet/KaNet.h"
#include "Platform/KaNet/KaNetState.h"

namespace
{

// Drives the transport by direct calls with no socket: a test plays the client by queueing
// incoming messages and taking outgoing ones, and the server by receiving and sending. The
// transport's state is shared by the whole process, so the fixture resets it around each test, and
// tests whose table rows reuse a client id reset again per row. A received message carries its
// client's four-byte id ahead of the payload, so expected lengths are the payload plus 4, and -1
// means the queue is empty. A send answers the length it accepted, or 0 when refused.
class KaNetTest : public ::testing::Test
{
protected:
    void SetUp() override { KaNetReset(); }
    void TearDown() override { KaNetReset(); }
};

TEST_F(KaNetTest, ReceiveQueuesDeliverInOrderWithTheClientId)
{
    using PFNRECEIVE = int (*)(void*, int);
    const struct
    {
        int nChannel;
        PFNRECEIVE pfnReceive;
    } tCases[] = {{KANET_CHANNEL_SYSTEM, &KaNetReceiveSystemMessage},
                  {KANET_CHANNEL_GAME, &KaNetReceiveGameMessage},
                  {KANET_CHANNEL_MONITOR, &KaNetReceiveMonitorMessage}};
    for (const auto& tCase : tCases)
    {
        const uint8_t bFirst[] = {0x66, 1};
        const uint8_t bSecond[] = {0x67};
        KaNetQueueIncoming(tCase.nChannel, 7, bFirst, sizeof(bFirst));
        KaNetQueueIncoming(tCase.nChannel, 8, bSecond, sizeof(bSecond));
        uint8_t bBuffer[KANET_MAX_MESSAGE];
        // Four id bytes and the two of bFirst make 6; the one-byte bSecond then makes 5.
        ASSERT_EQ(tCase.pfnReceive(bBuffer, sizeof(bBuffer)), 6);
        uint32_t dwClient = 0;
        std::memcpy(&dwClient, bBuffer, 4);
        EXPECT_EQ(dwClient, 7u);
        EXPECT_EQ(bBuffer[4], 0x66);
        ASSERT_EQ(tCase.pfnReceive(bBuffer, sizeof(bBuffer)), 5);
        EXPECT_EQ(tCase.pfnReceive(bBuffer, sizeof(bBuffer)), -1);
    }
}

TEST_F(KaNetTest, RefusedSendsLeaveNothingQueued)
{
    const uint8_t bMessage[] = {1, 2, 3};
    // The count is used up by the next two sends, so the third goes through and answers its 3
    // bytes.
    KaNetRefuseSends(2);
    EXPECT_EQ(KaNetSendToClient(KANET_CHANNEL_GAME, 4, bMessage, 3), 0);
    EXPECT_EQ(KaNetSendToClient(KANET_CHANNEL_GAME, 4, bMessage, 3), 0);
    EXPECT_EQ(KaNetSendToClient(KANET_CHANNEL_GAME, 4, bMessage, 3), 3);
    // The two refusals are spent by now, so this 0 is for the channel number itself.
    EXPECT_EQ(KaNetSendToClient(3, 4, bMessage, 3), 0);
    std::vector<uint8_t> vTaken;
    ASSERT_TRUE(KaNetTakeOutgoing(KANET_CHANNEL_GAME, 4, &vTaken));
    EXPECT_EQ(vTaken, std::vector<uint8_t>({1, 2, 3}));
    // One message was accepted and one has been taken: a second here would mean a refused send had
    // still been queued.
    EXPECT_FALSE(KaNetTakeOutgoing(KANET_CHANNEL_GAME, 4, &vTaken));
    EXPECT_FALSE(KaNetTakeOutgoing(KANET_CHANNEL_SYSTEM, 4, &vTaken));
}

// The callback writes these without a lock and the test reads them as soon as KaNetDropClient
// returns, so the test relies on the callback having finished by then.
std::thread::id sgtCallbackThread;
uint32_t sgdwCallbackClient = 0;

void sRemoveCallback(uint32_t dwClientId, const char* szFile, int nLine)
{
    sgtCallbackThread = std::this_thread::get_id();
    sgdwCallbackClient = dwClientId;
    KaNetRemoveClient(dwClientId, szFile, nLine);
}

TEST_F(KaNetTest, DropCallsTheRemoveCallbackOnAnotherThread)
{
    KaNetSetClientGameKey(9, 55);
    EXPECT_EQ(KaNetGetClientGameKey(9), 55u);
    // A client that was never given a key reads as 0, the same value client 9 must fall back to
    // once it is removed.
    EXPECT_EQ(KaNetGetClientGameKey(10), 0u);
    KaNetSetRemoveClientCallback(&sRemoveCallback);
    KaNetDropClient(9, __FILE__, __LINE__);
    EXPECT_EQ(sgdwCallbackClient, 9u);
    EXPECT_NE(sgtCallbackThread, std::this_thread::get_id());
    EXPECT_TRUE(KaNetIsClientRemoved(9));
    EXPECT_EQ(KaNetGetClientGameKey(9), 0u);
    const uint8_t bByte = 0xAF;
    EXPECT_EQ(KaNetSendToClient(KANET_CHANNEL_SYSTEM, 9, &bByte, 1), 0);
}

// A new connection under the id of one the server removed or closed starts
// afresh; opening an id whose connection is still open changes nothing.
TEST_F(KaNetTest, ANewConnectionUnderAGoneOnesIdStartsAfresh)
{
    const uint8_t bByte = 0xAF;
    // Each row ends the connection in its own way, and bGone picks what is expected after the
    // reopening. The open row is the counterpart: there the key 55 and the queued byte must
    // survive.
    const struct
    {
        const char* szName;
        void (*pfnGo)(uint32_t);
        bool bGone;
    } tCases[] = {
        {"removed", [](uint32_t dwId) { KaNetRemoveClient(dwId, __FILE__, __LINE__); }, true},
        {"closed", [](uint32_t dwId) { KaNetCloseClient(dwId); }, true},
        {"open", [](uint32_t) {}, false},
    };
    for (const auto& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szName);
        // The fixture resets only once per test, while every row uses id 9 and needs it without
        // marks, key or messages from the row before.
        KaNetReset();
        KaNetSetClientGameKey(9, 55);
        ASSERT_EQ(KaNetSendToClient(KANET_CHANNEL_SYSTEM, 9, &bByte, 1), 1);
        tCase.pfnGo(9);
        KaNetOpenClient(9);
        EXPECT_FALSE(KaNetIsClientRemoved(9));
        EXPECT_FALSE(KaNetIsClientClosed(9));
        EXPECT_EQ(KaNetGetClientGameKey(9), tCase.bGone ? 0u : 55u);
        std::vector<uint8_t> vMessage;
        // The byte sent before the connection went must not reach whoever gets the id next.
        EXPECT_EQ(KaNetTakeOutgoing(KANET_CHANNEL_SYSTEM, 9, &vMessage), !tCase.bGone)
            << "what was left for the old connection";
        // Setting a key and sending again shows that the reopened id takes new state, not merely
        // that its old state is gone.
        KaNetSetClientGameKey(9, 56);
        EXPECT_EQ(KaNetGetClientGameKey(9), 56u);
        EXPECT_EQ(KaNetSendToClient(KANET_CHANNEL_SYSTEM, 9, &bByte, 1), 1);
    }
}

TEST_F(KaNetTest, ClientsForgottenInAnyOrderLeaveEveryOtherClientFound)
{
    // Thousands of clients, many of one shard and of neighbouring ids, each
    // with its game key; a scattered half goes and is forgotten, in rounds
    // between which the rest are looked up: every client left keeps its key
    // and its message, every one forgotten has neither, and a forgotten id
    // comes back afresh.
    std::vector<uint32_t> vIds;
    for (uint32_t dwId = 1; dwId <= 3000; ++dwId)
    {
        // Every third id is scaled by the shard count, so 3 becomes 3 * KANET_TABLE_SHARDS, while
        // 1 and 2 stay neighbours. Scaled ids remain multiples of 3 and the others are not, so the
        // two kinds do not collide.
        vIds.push_back(dwId % 3 == 0 ? dwId * KANET_TABLE_SHARDS : dwId);
    }
    for (const uint32_t dwId : vIds)
    {
        // The smallest key is 1 + 7 = 8, so a kept key cannot be mistaken for the 0 of a forgotten
        // client.
        KaNetSetClientGameKey(dwId, dwId + 7);
        ASSERT_EQ(KaNetSendToClient(KANET_CHANNEL_GAME, dwId, &dwId, sizeof(dwId)), 4);
    }
    std::vector<bool> vGone(vIds.size());
    uint32_t dwMix = 12345;
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        for (size_t nAt = 0; nAt < vIds.size(); ++nAt)
        {
            // A fixed seed makes the same clients go on every run. The step is taken for clients
            // already gone too, and the choice uses the upper bits because the low bits of such a
            // generator repeat after short periods.
            dwMix = dwMix * 1103515245u + 12345u;
            if (!vGone[nAt] && (dwMix >> 16) % 6 == 0)
            {
                vGone[nAt] = true;
                KaNetRemoveClient(vIds[nAt], __FILE__, __LINE__);
                // Opening the id again clears its removed mark, so the lookups below meet a fresh
                // client with no key.
                KaNetOpenClient(vIds[nAt]);
            }
        }
        // All clients are looked up after every round, not only those just removed, so an entry
        // lost through another's removal shows up in the round that lost it.
        for (size_t nAt = 0; nAt < vIds.size(); ++nAt)
        {
            ASSERT_EQ(KaNetGetClientGameKey(vIds[nAt]), vGone[nAt] ? 0u : vIds[nAt] + 7) << vIds[nAt];
        }
    }
    std::vector<uint8_t> vTaken;
    for (size_t nAt = 0; nAt < vIds.size(); ++nAt)
    {
        ASSERT_EQ(KaNetTakeOutgoing(KANET_CHANNEL_GAME, vIds[nAt], &vTaken), !vGone[nAt]) << vIds[nAt];
        if (!vGone[nAt])
        {
            uint32_t dwSent = 0;
            ASSERT_EQ(vTaken.size(), sizeof(dwSent));
            std::memcpy(&dwSent, vTaken.data(), sizeof(dwSent));
            EXPECT_EQ(dwSent, vIds[nAt]);
        }
    }
    const size_t nGone = static_cast<size_t>(std::count(vGone.begin(), vGone.end(), true));
    // One chance in six over three rounds takes about 1 - (5/6)^3 = 42% of the clients, some 1260
    // of 3000, well inside the bounds of 1000 and 2000.
    EXPECT_GT(nGone, vIds.size() / 3);
    EXPECT_LT(nGone, vIds.size() * 2 / 3);
    const uint32_t dwBack =
        vIds[static_cast<size_t>(std::find(vGone.begin(), vGone.end(), true) - vGone.begin())];
    EXPECT_FALSE(KaNetIsClientRemoved(dwBack));
    KaNetSetClientGameKey(dwBack, 3);
    EXPECT_EQ(KaNetGetClientGameKey(dwBack), 3u);
}

TEST_F(KaNetTest, MessagesOfAGoneClientAreNeverTakenAfterItWent)
{
    using PFNGO = void (*)(uint32_t);
    const struct
    {
        const char* szName;
        PFNGO pfnGo;
    } tCases[] = {
        {"dropped by the transport", [](uint32_t dwId) { KaNetDropClient(dwId, __FILE__, __LINE__); }},
        {"removed by the server", [](uint32_t dwId) { KaNetRemoveClient(dwId, __FILE__, __LINE__); }}};
    for (const auto& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szName);
        KaNetReset();
        const uint8_t bCreate[] = {0x66, 1, 2};
        const uint8_t bOther[] = {0x67};
        // Client 9's system messages lie on both sides of client 10's, and one more waits on the
        // game channel, so the purge has to pick from the middle of a queue and cover more than
        // one channel.
        KaNetQueueIncoming(KANET_CHANNEL_SYSTEM, 9, bCreate, sizeof(bCreate));
        KaNetQueueIncoming(KANET_CHANNEL_SYSTEM, 10, bOther, sizeof(bOther));
        KaNetQueueIncoming(KANET_CHANNEL_GAME, 9, bCreate, sizeof(bCreate));
        KaNetQueueIncoming(KANET_CHANNEL_SYSTEM, 9, bOther, sizeof(bOther));
        tCase.pfnGo(9);
        // Only the other client's message is left, and a message queued later is taken.
        KaNetQueueIncoming(KANET_CHANNEL_SYSTEM, 9, bOther, sizeof(bOther));
        uint8_t bBuffer[KANET_MAX_MESSAGE];
        uint32_t dwClient = 0;
        ASSERT_EQ(KaNetReceiveSystemMessage(bBuffer, sizeof(bBuffer)), 5);
        std::memcpy(&dwClient, bBuffer, 4);
        EXPECT_EQ(dwClient, 10u);
        // Length 5 is the one-byte message queued after the client went; the earlier create would
        // have given 7.
        ASSERT_EQ(KaNetReceiveSystemMessage(bBuffer, sizeof(bBuffer)), 5);
        std::memcpy(&dwClient, bBuffer, 4);
        EXPECT_EQ(dwClient, 9u);
        EXPECT_EQ(KaNetReceiveSystemMessage(bBuffer, sizeof(bBuffer)), -1);
        EXPECT_EQ(KaNetReceiveGameMessage(bBuffer, sizeof(bBuffer)), -1);
    }
}

TEST_F(KaNetTest, ReceiveQueuesKeepOrderPastTheirGrowth)
{
    // More messages than the queue first holds, taken while more arrive.
    uint8_t bBuffer[KANET_MAX_MESSAGE];
    uint32_t dwNextOut = 0;
    for (uint32_t dwIn = 0; dwIn < 100; ++dwIn)
    {
        const uint8_t bByte = static_cast<uint8_t>(dwIn);
        KaNetQueueIncoming(KANET_CHANNEL_GAME, dwIn, &bByte, 1);
        // Taking one message for every three queued removes 34 of the 100, so the queue grows
        // while partly drained and 66 are left for the loop below.
        if (dwIn % 3 == 0)
        {
            ASSERT_EQ(KaNetReceiveGameMessage(bBuffer, sizeof(bBuffer)), 5);
            uint32_t dwClient = 0;
            std::memcpy(&dwClient, bBuffer, 4);
            EXPECT_EQ(dwClient, dwNextOut);
            EXPECT_EQ(bBuffer[4], static_cast<uint8_t>(dwNextOut));
            ++dwNextOut;
        }
    }
    while (KaNetReceiveGameMessage(bBuffer, sizeof(bBuffer)) == 5)
    {
        uint32_t dwClient = 0;
        std::memcpy(&dwClient, bBuffer, 4);
        EXPECT_EQ(dwClient, dwNextOut++);
    }
    EXPECT_EQ(dwNextOut, 100u);
    // A message longer than the buffer is cut.
    const uint8_t bLong[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    KaNetQueueIncoming(KANET_CHANNEL_MONITOR, 1, bLong, sizeof(bLong));
    // Six bytes hold the id and two payload bytes, so the last one kept is the 2 of bLong.
    EXPECT_EQ(KaNetReceiveMonitorMessage(bBuffer, 6), 6);
    EXPECT_EQ(bBuffer[5], 2);
}

TEST_F(KaNetTest, AResetGivesBackTheReceiveQueuesSlots)
{
    // A busy pump grows the queue; a reset (the end of a session) gives its
    // memory back, and the queue works on as before.
    const uint8_t bByte = 7;
    for (uint32_t dwIn = 0; dwIn < 5000; ++dwIn)
    {
        KaNetQueueIncoming(KANET_CHANNEL_GAME, dwIn, &bByte, 1);
    }
    // Nothing was taken, so all 5000 messages need slots; without this check the zero capacity
    // after the reset would prove little.
    ASSERT_GE(KaNetGetState().tIncoming[KANET_CHANNEL_GAME].vSlots.capacity(), 5000u);
    KaNetReset();
    EXPECT_EQ(KaNetGetState().tIncoming[KANET_CHANNEL_GAME].vSlots.capacity(), 0u);
    uint8_t bBuffer[KANET_MAX_MESSAGE];
    EXPECT_EQ(KaNetReceiveGameMessage(bBuffer, sizeof(bBuffer)), -1); // nothing queued
    KaNetQueueIncoming(KANET_CHANNEL_GAME, 9, &bByte, 1);
    ASSERT_EQ(KaNetReceiveGameMessage(bBuffer, sizeof(bBuffer)), 5);
    // The id is stored in host byte order, so on a little-endian machine its first byte is 9.
    EXPECT_EQ(bBuffer[0], 9);
}

TEST_F(KaNetTest, OutboxesKeepOrderAndBytesWhileTakenAsTheyFill)
{
    // Messages of many lengths to two clients, taken now and then while more
    // are sent: each client gets its own, whole and in order, on each channel.
    const uint32_t dwClients[] = {4, 5};
    uint32_t dwNextOut[2] = {};
    const auto fnMessage = [](uint32_t dwClient, uint32_t dwNumber)
    {
        // Lengths run from 1 to 300: for client 4, message 42 has 1 + 298 = 299 bytes and message
        // 43 has 1 + 5 = 6. Message and client number fix the whole content, so the check rebuilds
        // what it expects instead of keeping what was sent.
        std::vector<uint8_t> vMessage(1 + (dwNumber * 7 + dwClient) % 300);
        for (size_t nAt = 0; nAt < vMessage.size(); ++nAt)
        {
            vMessage[nAt] = static_cast<uint8_t>(dwNumber + nAt + dwClient);
        }
        return vMessage;
    };
    std::vector<uint8_t> vTaken;
    const auto fnTakeAndCheck = [&](size_t nClient)
    {
        ASSERT_TRUE(KaNetTakeOutgoing(KANET_CHANNEL_GAME, dwClients[nClient], &vTaken));
        EXPECT_EQ(vTaken, fnMessage(dwClients[nClient], dwNextOut[nClient]));
        ++dwNextOut[nClient];
    };
    for (uint32_t dwIn = 0; dwIn < 200; ++dwIn)
    {
        for (size_t nClient = 0; nClient < 2; ++nClient)
        {
            const std::vector<uint8_t> vMessage = fnMessage(dwClients[nClient], dwIn);
            ASSERT_EQ(KaNetSendToClient(KANET_CHANNEL_GAME, dwClients[nClient], vMessage.data(),
                                        static_cast<int>(vMessage.size())),
                      static_cast<int>(vMessage.size()));
            // Client 4 is served on every second pass and client 5 on every third, which leaves
            // backlogs of 100 and 133 messages for the final drain.
            if (dwIn % (2 + nClient) == 0)
            {
                fnTakeAndCheck(nClient);
            }
        }
    }
    // Sent while game messages still wait for the same client, this byte must stay out of the game
    // drain and be found afterwards on its own channel.
    const uint8_t bSystem[] = {0x7E};
    KaNetSendToClient(KANET_CHANNEL_SYSTEM, 4, bSystem, sizeof(bSystem));
    for (size_t nClient = 0; nClient < 2; ++nClient)
    {
        while (dwNextOut[nClient] < 200)
        {
            fnTakeAndCheck(nClient);
        }
        EXPECT_FALSE(KaNetTakeOutgoing(KANET_CHANNEL_GAME, dwClients[nClient], &vTaken));
    }
    ASSERT_TRUE(KaNetTakeOutgoing(KANET_CHANNEL_SYSTEM, 4, &vTaken));
    EXPECT_EQ(vTaken, std::vector<uint8_t>({0x7E}));
    EXPECT_FALSE(KaNetTakeOutgoing(KANET_CHANNEL_SYSTEM, 4, &vTaken));
}

} // namespace
