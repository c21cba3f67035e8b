// Client records, the client tables, the send queue and the position block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "support/GameHost.h"

namespace
{

// Exercises client records inside one locked game: entering and leaving, lookup by id and name,
// progress flags, and the chain of packet buffers that holds outgoing bytes. Packets enter the
// chain at its tail through SCmdQueuePacket and leave from its head through ClientPopBuffer;
// emptied buffers are handed back as spares for later packets. Unit positions go another way: they
// wait in the record and are written into the room left in the head buffer.
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wGameId = m_tHost.CreateGame("records");
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_wGameId));
        ASSERT_NE(m_ptGame, nullptr);
    }
    void TearDown() override { SrvUnlockGame(m_ptGame); }

    // The 7 is the token that is read back from the record as dwToken.
    SCLIENT* Add(uint32_t dwClientId, const char* szName)
    {
        return ClientAddToGame(m_ptGame, dwClientId, 1, szName, "acct", 7, 0);
    }

    katest::GameHost m_tHost;
    uint16_t m_wGameId = 0;
    SGAMEDATA* m_ptGame = nullptr;
};

TEST_F(ClientTest, ClientsSharingABucketStayFindableByIdAndName)
{
    // 0x101 and 0x201 share the id bucket 1.
    ASSERT_NE(Add(0x101, "First"), nullptr);
    ASSERT_NE(Add(0x201, "Second"), nullptr);
    char szName[CLIENT_NAME_SIZE] = {};
    EXPECT_FALSE(ClientIsIdFree(0x101, szName));
    EXPECT_STREQ(szName, "First");
    // Names are found regardless of case: the client was added as "Second".
    EXPECT_EQ(ClientFindIdByName("second"), 0x201u);

    // The return value is the number of clients left in the game: 1 here, 0 after the second
    // removal below.
    EXPECT_EQ(ClientRemoveFromGame(m_ptGame, 0x201, 0), 1);
    EXPECT_TRUE(ClientIsIdFree(0x201, nullptr));
    EXPECT_TRUE(ClientIsNameFree("Second", nullptr));
    EXPECT_FALSE(ClientIsIdFree(0x101, nullptr));
    EXPECT_EQ(ClientFindIdByName("First"), 0x101u);
    EXPECT_EQ(ClientGetFromId(m_ptGame, 0x101)->dwToken, 7u);

    EXPECT_EQ(ClientRemoveFromGame(m_ptGame, 0x101, 0), 0);
    EXPECT_TRUE(ClientIsIdFree(0x101, nullptr));
    EXPECT_EQ(m_ptGame->ptClientList, nullptr);
}

TEST_F(ClientTest, TheNinthClientOfAGameIsRefused)
{
    // One name for each place in the game; if MAX_CLIENTS_PER_GAME grows, this list must grow with
    // it.
    const char* szNames[] = {"Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh"};
    for (uint32_t dwId = 0; dwId < MAX_CLIENTS_PER_GAME; ++dwId)
    {
        ASSERT_NE(Add(dwId + 1, szNames[dwId]), nullptr);
    }
    EXPECT_EQ(Add(9, "Ii"), nullptr);
    // The refused client must leave no trace in the id table, or the same id could not enter once
    // a place is free.
    EXPECT_TRUE(ClientIsIdFree(9, nullptr));
    ClientRemoveFromGame(m_ptGame, 3, 0);
    EXPECT_NE(Add(9, "Ii"), nullptr);
    EXPECT_EQ(m_ptGame->nClients, MAX_CLIENTS_PER_GAME);
}

TEST_F(ClientTest, NewRecordStartsWithItsHeartbeatThreeMinutesAheadAndEmptyHotkeys)
{
    SCLIENT* ptClient = Add(5, "Fresh");
    ASSERT_NE(ptClient, nullptr);
    EXPECT_EQ(ptClient->dwHeartbeatTick, GetTickCount() + CLIENT_FIRST_HEARTBEAT_MS);
    EXPECT_EQ(ptClient->eState, CLIENTSTATE_NEW);
    for (int nKey = 0; nKey < CLIENT_HOTKEYS; ++nKey)
    {
        EXPECT_EQ(ClientGetHotkey(ptClient, nKey)->nSkill, -1);
        EXPECT_EQ(ClientGetHotkey(ptClient, nKey)->dwValue, 0xFFFFFFFFu);
    }
}

TEST_F(ClientTest, ProgressOnlyRises)
{
    SCLIENT* ptClient = Add(5, "Climber");
    // Progress sits above the low eight flag bits and counts acts across difficulties, five to a
    // difficulty with the expansion and four without: 2 * 5 + 4 = 14 and 2 * 4 + 4 = 12. In the
    // last case 1 * 4 + 1 = 5 is below the stored 12, so nothing changes.
    const struct
    {
        uint16_t wFlags;
        int32_t nAct;
        int32_t nDifficulty;
        uint16_t wExpected;
    } tCases[] = {
        {CLIENTFLAG_EXPANSION, 4, 2, CLIENTFLAG_EXPANSION | (14 << 8)},
        {0, 4, 2, 12 << 8},
        {CLIENTFLAG_HARDCORE | (12 << 8), 1, 1, CLIENTFLAG_HARDCORE | (12 << 8)},
    };
    for (const auto& tCase : tCases)
    {
        ClientSetFlags(ptClient, tCase.wFlags);
        ClientUpdateProgress(ptClient, tCase.nAct, tCase.nDifficulty);
        EXPECT_EQ(ClientGetFlags(ptClient), tCase.wExpected) << tCase.wFlags;
    }
}

// Gives each packet a single fill value, so that a byte in a buffer tells which packet it came
// from.
std::vector<uint8_t> sPacket(int nLength, uint8_t bFill)
{
    return std::vector<uint8_t>(static_cast<size_t>(nLength), bFill);
}

TEST_F(ClientTest, APacketThatDoesNotFitOpensANewBuffer)
{
    // A buffer holds 512 bytes and a packet is not split: 510 + 3 is one too many and the whole
    // packet moves to a second buffer, while 510 + 2 fits exactly.
    const struct
    {
        int nLength;
        int nBuffers;
        uint32_t dwTailUsed;
    } tCases[] = {{3, 2, 3}, {2, 1, 512}};
    for (const auto& tCase : tCases)
    {
        SCLIENT* ptClient = Add(20, "Queue");
        SCmdQueuePacket(ptClient, sPacket(510, 1).data(), 510);
        SCmdQueuePacket(ptClient, sPacket(tCase.nLength, 2).data(), tCase.nLength);
        int nBuffers = 0;
        for (SPACKETBUFFER* ptBuffer = ClientGetFirstBuffer(ptClient); ptBuffer != nullptr;
             ptBuffer = ptBuffer->ptNext)
        {
            ++nBuffers;
        }
        EXPECT_EQ(nBuffers, tCase.nBuffers) << tCase.nLength;
        EXPECT_EQ(ClientGetFirstBuffer(ptClient)->dwUsed, tCase.nBuffers == 2 ? 510u : 512u);
        EXPECT_EQ(ClientGetLastBuffer(ptClient)->dwUsed, tCase.dwTailUsed);
        EXPECT_EQ(ClientGetLastBuffer(ptClient)->bData[tCase.dwTailUsed - 1], 2);
        // The next case adds id 20 again and needs an empty queue.
        ClientRemoveFromGame(m_ptGame, 20, 0);
    }
}

TEST_F(ClientTest, SentBuffersAreReusedAndARefusedOneGoesBackInFront)
{
    SCLIENT* ptClient = Add(21, "Reuse");
    // Two packets of 400 bytes cannot share 512, so each gets its own buffer.
    SCmdQueuePacket(ptClient, sPacket(400, 1).data(), 400);
    SCmdQueuePacket(ptClient, sPacket(400, 2).data(), 400);
    SPACKETBUFFER* ptFirst = ClientPopBuffer(ptClient);
    ASSERT_NE(ptFirst, nullptr);
    EXPECT_EQ(ptFirst->bData[0], 1);
    ClientPushBufferFront(ptClient, ptFirst);
    EXPECT_EQ(ClientGetFirstBuffer(ptClient), ptFirst);
    ClientSpareBuffer(ptClient, ClientPopBuffer(ptClient));
    SPACKETBUFFER* ptSecond = ClientPopBuffer(ptClient);
    EXPECT_EQ(ClientGetFirstBuffer(ptClient), nullptr);
    EXPECT_EQ(ClientGetLastBuffer(ptClient), nullptr);
    ClientSpareBuffer(ptClient, ptSecond);
    // The newest spare is taken first, cleared.
    SCmdQueuePacket(ptClient, sPacket(5, 3).data(), 5);
    EXPECT_EQ(ClientGetFirstBuffer(ptClient), ptSecond);
    EXPECT_EQ(ptSecond->dwUsed, 5u);
    // This buffer held 400 bytes of value 2 before, so a 0 just past the new packet shows that it
    // was cleared.
    EXPECT_EQ(ptSecond->bData[5], 0);
}

TEST_F(ClientTest, PositionBlockRoomFollowsTheHeadBuffer)
{
    SCLIENT* ptClient = Add(22, "Block");
    // A block takes 13 bytes plus 9 for each entry. 490 used bytes leave 22, enough for one entry;
    // 491 leave 21, enough for none; 481 leave 31, enough for two. With nothing queued the full
    // MAX_UPDATES are allowed.
    const struct
    {
        int nUsed;
        int nEntries;
    } tCases[] = {{490, 1}, {491, 0}, {0, MAX_UPDATES}, {481, 2}};
    for (const auto& tCase : tCases)
    {
        ClientFreeBuffers(ptClient);
        if (tCase.nUsed > 0)
        {
            SCmdQueuePacket(ptClient, sPacket(tCase.nUsed, 1).data(), tCase.nUsed);
        }
        EXPECT_EQ(ClientGetUpdateRoom(ptClient), tCase.nEntries) << tCase.nUsed;
    }
    // One entry written into the head buffer with 490 bytes fills it to 512.
    ClientFreeBuffers(ptClient);
    SCmdQueuePacket(ptClient, sPacket(490, 1).data(), 490);
    ptClient->tUpdates[0] = {0, 0x11223344, 100, 200};
    ptClient->nUpdates = 1;
    SCmdWriteUnitUpdates(ptClient);
    const SPACKETBUFFER* ptHead = ClientGetFirstBuffer(ptClient);
    EXPECT_EQ(ptHead->dwUsed, 512u);
    // The command, the block's length 22 in two bytes, the entry count, then the entry: type, id,
    // x and y, with the numbers little-endian. These are the first 13 of the 22 bytes.
    const uint8_t bExpected[] = {0x16, 22, 0, 1, 0, 0x44, 0x33, 0x22, 0x11, 100, 0, 200, 0};
    EXPECT_EQ(std::memcmp(ptHead->bData + 490, bExpected, sizeof(bExpected)), 0);
}

} // namespace
