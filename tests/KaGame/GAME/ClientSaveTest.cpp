// Character save transfer: uploads collected in the client record, and the
// download of a finished save in chunks of at most 255 bytes.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/ClientSave.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvJoin.h"
#include "Platform/KaNet/KaNet.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

// Drives save transfer in both directions on one client in a locked game. Downloads call the send
// step directly, a counted number of times, and then split what the network layer was given into
// commands; uploads go in through ClientAppendSaveData by client id. The network layer can be told
// to refuse sends, which leads to a retry or, at the third refusal, to the loss of the client
// record. The last test works without the fixture: it sets up a fresh host for each caller and
// lets that caller meet the refusals.
constexpr uint32_t CLIENT_ID = 4242;

class ClientSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Refusals are set for the network layer as a whole, not for one client, so it is reset on
        // both sides of a test to keep one test's settings out of the next.
        KaNetReset();
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("saves")));
        ASSERT_NE(m_ptGame, nullptr);
        m_ptClient = ClientAddToGame(m_ptGame, CLIENT_ID, 1, "Aldric", "", 0, 0);
        ASSERT_NE(m_ptClient, nullptr);
    }
    void TearDown() override
    {
        // A test may already have lost the client to refused sends, so it is removed only if it is
        // still there.
        if (ClientIsInGame(m_ptGame, CLIENT_ID))
        {
            ClientRemoveFromGame(m_ptGame, CLIENT_ID, 0);
        }
        SrvUnlockGame(m_ptGame);
        KaNetReset();
    }

    static std::vector<uint8_t> Save(int nSize)
    {
        std::vector<uint8_t> vSave(static_cast<size_t>(nSize));
        // The bytes count up from 7 and wrap after 255, a cycle of 256 against chunks of 255.
        // Neighbouring chunks therefore start differently (bytes 0, 255 and 510 are 7, 6 and 5),
        // and a repeated or swapped chunk shows up in the comparison.
        std::iota(vSave.begin(), vSave.end(), uint8_t{7});
        return vSave;
    }

    // Runs the send step n times and returns the chunks the client got.
    std::vector<katest::ServerCommand> Download(int nSteps)
    {
        // The client is looked up before each step because a third refusal frees the record, and
        // m_ptClient would then point at freed memory.
        for (int i = 0; i < nSteps && ClientIsInGame(m_ptGame, CLIENT_ID); ++i)
        {
            SrvSendSaveChunk(m_ptGame, m_ptClient);
        }
        std::vector<katest::ServerCommand> vChunks;
        for (const katest::Bytes& vMessage : katest::TakeSystemMessages(CLIENT_ID))
        {
            EXPECT_TRUE(katest::SplitServerCommands(vMessage.data(), vMessage.size(), &vChunks));
        }
        return vChunks;
    }

    katest::GameHost m_tHost;
    SGAMEDATA* m_ptGame = nullptr;
    // The record belongs to the game. Once the client has been removed this pointer must not be
    // used; ask ClientIsInGame first.
    SCLIENT* m_ptClient = nullptr;
};

TEST_F(ClientSaveTest, SaveGoesOutInChunksOf255)
{
    const std::vector<uint8_t> vSave = Save(600);
    ClientSetSaveBuffer(m_ptClient, vSave.data(), 600);
    ClientBeginSaveSend(m_ptClient);
    // The first chunk waits five steps; then one goes every sixth step.
    EXPECT_TRUE(Download(5).empty());
    // Chunks go at steps 6, 12 and 18. With the five steps above, 13 more reach step 18 exactly,
    // so the third chunk leaves in the last one.
    const std::vector<katest::ServerCommand> vChunks = Download(13);
    ASSERT_EQ(vChunks.size(), 3u);
    std::vector<uint8_t> vJoined;
    const size_t nSizes[] = {255, 255, 90};
    for (size_t i = 0; i < 3; ++i)
    {
        const katest::ServerCommand& vChunk = vChunks[i];
        // Seven header bytes come before the data: the command, the chunk's length in one byte, a
        // mark that is 1 on the first chunk only, and the size of the whole save in four bytes.
        ASSERT_EQ(vChunk.size(), 7 + nSizes[i]);
        EXPECT_EQ(vChunk[0], 0xB2);
        EXPECT_EQ(vChunk[1], nSizes[i]);
        EXPECT_EQ(vChunk[2], i == 0 ? 1 : 0);
        // The total is the same in each chunk and little-endian: 58 02 00 00 is 0x258, or 600.
        EXPECT_EQ(katest::ServerCommand(vChunk.begin() + 3, vChunk.begin() + 7),
                  katest::HexBytes("58020000"));
        vJoined.insert(vJoined.end(), vChunk.begin() + 7, vChunk.end());
    }
    EXPECT_EQ(vJoined, vSave);
    EXPECT_FALSE(ClientIsSendingSave(m_ptClient));
    EXPECT_EQ(ClientGetSaveBuffer(m_ptClient), nullptr);
}

TEST_F(ClientSaveTest, SaveOfWholeChunksEndsWithoutAnEmptyOne)
{
    const std::vector<uint8_t> vSave = Save(510);
    ClientSetSaveBuffer(m_ptClient, vSave.data(), 510);
    ClientBeginSaveSend(m_ptClient);
    // 510 is twice 255, so the save is out at step 12. The remaining 48 steps leave time for a
    // needless third chunk to appear.
    const std::vector<katest::ServerCommand> vChunks = Download(60);
    ASSERT_EQ(vChunks.size(), 2u);
    EXPECT_EQ(vChunks[1][1], 255);
    EXPECT_FALSE(ClientIsSendingSave(m_ptClient));
}

TEST_F(ClientSaveTest, RefusedChunkIsSentAgainSixStepsLater)
{
    const std::vector<uint8_t> vSave = Save(300);
    ClientSetSaveBuffer(m_ptClient, vSave.data(), 300);
    ClientBeginSaveSend(m_ptClient);
    KaNetRefuseSends(1);
    // The refused attempt falls on step 6, so the client has received nothing, yet the save must
    // still count as being sent.
    EXPECT_TRUE(Download(6).empty());
    EXPECT_TRUE(ClientIsSendingSave(m_ptClient));
    std::vector<katest::ServerCommand> vChunks = Download(6);
    ASSERT_EQ(vChunks.size(), 1u);
    EXPECT_EQ(vChunks[0][2], 1); // still the first chunk
    EXPECT_EQ(vChunks[0][7], vSave[0]);
}

TEST_F(ClientSaveTest, ThreeRefusalsDisconnectTheClient)
{
    const std::vector<uint8_t> vSave = Save(300);
    ClientSetSaveBuffer(m_ptClient, vSave.data(), 300);
    ClientBeginSaveSend(m_ptClient);
    KaNetRefuseSends(3);
    // The three attempts fall on steps 6, 12 and 18, so the client is lost in the last of these
    // steps.
    Download(18);
    EXPECT_FALSE(ClientIsInGame(m_ptGame, CLIENT_ID));
    EXPECT_TRUE(KaNetIsClientClosed(CLIENT_ID));
}

TEST_F(ClientSaveTest, UploadInOneChunkCompletesAndLogsItsChecksum)
{
    // The host's log slot receives the line.
    katest::LogCapture tLog;
    const std::vector<uint8_t> vSave = Save(100);
    {
        const katest::HostCallbacks tCallbacks;
        // True means that the upload is now complete, here 100 of 100 bytes. A chunk that is
        // accepted but leaves bytes outstanding returns false, just as a dropped one does.
        EXPECT_TRUE(ClientAppendSaveData(CLIENT_ID, vSave.data(), 100, 100, 1));
    }
    EXPECT_EQ(ClientGetSaveSize(m_ptClient), 100);
    EXPECT_EQ(std::vector<uint8_t>(ClientGetSaveBuffer(m_ptClient), ClientGetSaveBuffer(m_ptClient) + 100),
              vSave);
    EXPECT_NE(m_ptClient->dwStateFlags & CLIENTSTATEFLAG_UPLOAD_DONE, 0u);
    // The change-detection checksum: too short for a save header, so the
    // plain CRC-32 of the bytes 7 to 106.
    constexpr uint32_t dwChecksum = 0x9A9B83D9;
    EXPECT_EQ(ClientGetSaveChecksum(m_ptClient), dwChecksum);
    char szLine[64];
    snprintf(szLine, sizeof(szLine), "[LOAD]   CKSUM:%08X len:100  Aldric", dwChecksum);
    EXPECT_EQ(tLog.Count(szLine), 1u);
    EXPECT_EQ(m_ptClient->dwUnlockOnLeave, 1u);
}

TEST_F(ClientSaveTest, UploadChunksThatDoNotBelongAreDropped)
{
    const std::vector<uint8_t> vSave = Save(300);
    EXPECT_FALSE(ClientAppendSaveData(CLIENT_ID, vSave.data(), 200, 300, 0));
    // Another total, a chunk past the end, an unknown client: dropped.
    EXPECT_FALSE(ClientAppendSaveData(CLIENT_ID, vSave.data() + 200, 100, 400, 0));
    // 200 bytes are stored, so 101 more would end at 301, one past the total of 300.
    EXPECT_FALSE(ClientAppendSaveData(CLIENT_ID, vSave.data() + 200, 101, 300, 0));
    EXPECT_FALSE(ClientAppendSaveData(CLIENT_ID + 1, vSave.data() + 200, 100, 300, 0));
    // The return value cannot tell a dropped chunk from a stored one, so the unchanged size is the
    // proof that nothing was added.
    EXPECT_EQ(ClientGetSaveSize(m_ptClient), 200);
    EXPECT_TRUE(ClientAppendSaveData(CLIENT_ID, vSave.data() + 200, 100, 300, 0));
    EXPECT_EQ(std::vector<uint8_t>(ClientGetSaveBuffer(m_ptClient), ClientGetSaveBuffer(m_ptClient) + 300),
              vSave);
    // A total larger than any save is refused before anything is allocated.
    ClientFreeSaveBuffer(m_ptClient);
    // The limit is exclusive: a total of exactly CHARACTER_SAVE_SIZE is refused as well.
    for (const int32_t nTotal : {CHARACTER_SAVE_SIZE, CHARACTER_SAVE_SIZE + 1})
    {
        EXPECT_FALSE(ClientAppendSaveData(CLIENT_ID, vSave.data(), 10, nTotal, 0)) << nTotal;
        EXPECT_EQ(ClientGetSaveBuffer(m_ptClient), nullptr) << nTotal;
    }
    // An empty first chunk fixes the total as any first chunk does.
    EXPECT_FALSE(ClientAppendSaveData(CLIENT_ID, vSave.data(), 0, 300, 0));
    // Taken alone, 100 of 100 would complete an upload. It is dropped because the total already
    // stands at 300.
    EXPECT_FALSE(ClientAppendSaveData(CLIENT_ID, vSave.data(), 100, 100, 0));
    EXPECT_EQ(ClientGetSaveSize(m_ptClient), 0);
    EXPECT_TRUE(ClientAppendSaveData(CLIENT_ID, vSave.data(), 300, 300, 0));
}

// Every caller that sends a save on: the third refused chunk disconnects and
// frees the client, and the caller lets go of the record (under ASan a use
// of the freed record ends the test).
TEST(ClientSaveDropTest, ARefusedSaveDropsTheClientAndEveryCallerLetsGoOfIt)
{
    constexpr uint32_t FIRST = 31;
    constexpr uint32_t SECOND = 32;
    const struct
    {
        const char* szCase;
        void (*pfnRun)(uint16_t wGameId);
        // Whether the caller reaches the second client too; ending one client's stay must leave
        // the other in the game.
        bool bSecondDropped;
    } tCases[] = {
        {"send step",
         [](uint16_t)
         {
             // The third refusal comes at the 18th send step, so 20 passes are enough to drop both
             // clients.
             for (int nStep = 0; nStep < 20; ++nStep)
             {
                 SrvSendAllMsgs(1, 0);
             }
         },
         true},
        {"end of a stay", [](uint16_t) { SrvEndGame(FIRST, 1); }, false},
        {"saving every player",
         [](uint16_t wGameId)
         {
             SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
             SrvSaveAllPlayers(ptGame);
             SrvUnlockGame(ptGame);
         },
         true},
        {"shutdown", [](uint16_t) { SrvShutdownAllGames(); }, true},
    };
    for (const auto& tCase : tCases)
    {
        katest::GameHost tHost;
        const katest::HostCallbacks tCallbacks;
        const uint16_t wGameId = tHost.CreateGame("standalone");
        const uint32_t dwKey = SrvGetSlotKey(wGameId);
        SGAMEDATA* ptGame = SrvLockGameByKey(dwKey);
        ASSERT_NE(ptGame, nullptr);
        ptGame->bGameType = 1;
        // 600 bytes need three chunks, so both saves are still pending when the caller runs.
        const std::vector<uint8_t> vSave(600, 0x5A);
        for (const uint32_t dwClientId : {FIRST, SECOND})
        {
            SCLIENT* ptClient =
                ClientAddToGame(ptGame, dwClientId, 1, dwClientId == FIRST ? "First" : "Second", "", 0, 0);
            ASSERT_NE(ptClient, nullptr);
            KaNetSetClientGameKey(dwClientId, dwKey);
            ClientSetState(ptClient, CLIENTSTATE_INGAME);
            ClientSetSaveBuffer(ptClient, vSave.data(), 600);
            ClientBeginSaveSend(ptClient);
        }
        // The caller gets only the game id and locks the game itself if it needs to. ptGame is not
        // used after this, since the caller may end the game.
        SrvUnlockGame(ptGame);
        katest::LogCapture tLog;
        // Far more refusals than two clients can use up at three each, so no send gets through
        // while the caller runs.
        KaNetRefuseSends(1000);
        tCase.pfnRun(wGameId);
        // The records may be freed by now, so the check goes by id and not through a client
        // pointer.
        EXPECT_TRUE(ClientIsIdFree(FIRST, nullptr)) << tCase.szCase;
        EXPECT_EQ(ClientIsIdFree(SECOND, nullptr), tCase.bSecondDropped) << tCase.szCase;
        EXPECT_EQ(tLog.Count("SrvDisconnectClient:   disconnect client 31 'First'"), 1u) << tCase.szCase;
        // Refusals left over would spill into the next case.
        KaNetRefuseSends(0);
    }
}

} // namespace
