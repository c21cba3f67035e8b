// Client commands for a game run by the task queues: the pump queues them in
// the game's inbox and the game's worker dispatches them at the start of its
// next frame, in arrival order, with the results of a direct dispatch. A
// client that goes, a game freed and a full inbox leave nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvInbox.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/GAME/Task.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace ka_inbox_test
{

namespace
{

using katest::Bytes;

constexpr uint32_t CLIENT_A = 31;
constexpr uint32_t CLIENT_B = 32;
constexpr int32_t FIELD_LEVEL = 2;
constexpr uint8_t CMD_WALK = 0x01;
constexpr uint8_t CMD_LEFT_SKILL_XY = 0x05;
constexpr int JOIN_FRAMES = 100;

Bytes sPointCommand(uint8_t bCommand, int32_t nX, int32_t nY)
{
    return {bCommand, static_cast<uint8_t>(nX), static_cast<uint8_t>(nX >> 8), static_cast<uint8_t>(nY),
            static_cast<uint8_t>(nY >> 8)};
}

// One game on one task queue with two players in the field; the test runs
// the queue's due tasks itself, as a worker does.
class CQueuedGame
{
public:
    CQueuedGame()
    {
        m_nSlot = TaskCreateQueue();
        SrvSetFixedSeed(11);
        m_wGameId = m_tHost.CreateGame("inbox");
        m_dwKey = SrvGetSlotKey(m_wGameId);
        for (const uint32_t dwClientId : {CLIENT_A, CLIENT_B})
        {
            katest::ScriptedClient tClient(dwClientId, m_wGameId, dwClientId == CLIENT_A ? "Ina" : "Inb");
            tClient.Join();
            SrvPumpNetwork();
            tClient.JoinAct();
            SrvPumpNetwork();
        }
        for (int nFrame = 0; nFrame < JOIN_FRAMES && !BothInGame(); ++nFrame)
        {
            Frame();
        }
        EXPECT_TRUE(BothInGame());
        With(
            [](SGAMEDATA* ptGame)
            {
                for (const uint32_t dwClientId : {CLIENT_A, CLIENT_B})
                {
                    LevelWarpPlayer(ptGame, Player(ptGame, dwClientId), FIELD_LEVEL, 0);
                }
            });
        for (int nFrame = 0; nFrame < 25; ++nFrame)
        {
            Frame();
        }
        Take();
    }
    ~CQueuedGame() { TaskFreeQueues(); }
    CQueuedGame(const CQueuedGame&) = delete;
    CQueuedGame& operator=(const CQueuedGame&) = delete;

    static HUNIT Player(SGAMEDATA* ptGame, uint32_t dwClientId)
    {
        SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
        return ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
    }
    // Runs fn under the game's lock.
    template <typename FN> void With(FN&& fn)
    {
        SGAMEDATA* ptGame = SrvLockGameByKey(m_dwKey);
        ASSERT_NE(ptGame, nullptr);
        fn(ptGame);
        SrvUnlockGame(ptGame);
    }
    // The clock moves on 40 ms, the network is pumped and the due task runs.
    void Frame()
    {
        Win32AdvanceClock(TASK_PERIOD_MS);
        SrvPumpNetwork();
        STASK* ptTask = nullptr;
        while (TaskPopDueTask(m_nSlot, &ptTask) <= 0 && ptTask != nullptr)
        {
            sSrvTaskProcessGame(m_nSlot, ptTask);
        }
    }
    void Send(uint32_t dwClientId, const Bytes& vCommand)
    {
        KaNetQueueIncoming(KANET_CHANNEL_GAME, dwClientId, vCommand.data(),
                           static_cast<int>(vCommand.size()));
    }
    // What both clients were sent since the last call.
    std::vector<Bytes> Take() { return {katest::TakeGameBytes(CLIENT_A), katest::TakeGameBytes(CLIENT_B)}; }
    size_t Queued()
    {
        size_t nQueued = 0;
        With([&](SGAMEDATA* ptGame) { nQueued = SrvInboxCount(ptGame->ptInbox); });
        return nQueued;
    }
    bool InGame(uint32_t dwClientId)
    {
        bool bIn = false;
        With([&](SGAMEDATA* ptGame) { bIn = Player(ptGame, dwClientId) != nullptr; });
        return bIn;
    }
    uint32_t Key() const { return m_dwKey; }

private:
    bool BothInGame()
    {
        bool bIn = true;
        With(
            [&](SGAMEDATA* ptGame)
            {
                for (const uint32_t dwClientId : {CLIENT_A, CLIENT_B})
                {
                    SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
                    bIn = bIn && ptClient != nullptr && ClientGetState(ptClient) == CLIENTSTATE_INGAME;
                }
            });
        return bIn;
    }

    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
    int32_t m_nSlot = 0;
    uint16_t m_wGameId = 0;
    uint32_t m_dwKey = 0;
};

class InboxTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // The commands each player sends: a walk beside it, then a swing at a spot.
    static std::vector<std::pair<uint32_t, Bytes>> Commands(CQueuedGame& tGame)
    {
        std::vector<std::pair<uint32_t, Bytes>> vCommands;
        tGame.With(
            [&](SGAMEDATA* ptGame)
            {
                for (const uint32_t dwClientId : {CLIENT_A, CLIENT_B})
                {
                    HUNIT hPlayer = CQueuedGame::Player(ptGame, dwClientId);
                    const int32_t nX = UnitGetPosX(hPlayer);
                    const int32_t nY = UnitGetPosY(hPlayer);
                    vCommands.emplace_back(dwClientId, sPointCommand(CMD_WALK, nX + 4, nY + 3));
                    vCommands.emplace_back(dwClientId, sPointCommand(CMD_LEFT_SKILL_XY, nX - 3, nY + 1));
                }
            });
        return vCommands;
    }

    static std::unique_ptr<katest::BundledTables> sm_pTables;
};

std::unique_ptr<katest::BundledTables> InboxTest::sm_pTables;

constexpr int REPLY_FRAMES = 12;

TEST_F(InboxTest, CommandsRunOnTheGamesFrameWithTheRepliesOfADirectDispatch)
{
    // Dispatched straight to the players just before the frame, as the pump
    // did for every game.
    std::vector<Bytes> vDirect;
    {
        CQueuedGame tGame;
        for (const auto& tCommand : Commands(tGame))
        {
            tGame.With(
                [&](SGAMEDATA* ptGame)
                {
                    PlayerMsgDispatch(ptGame, CQueuedGame::Player(ptGame, tCommand.first),
                                      tCommand.second.data(), static_cast<int32_t>(tCommand.second.size()));
                });
        }
        for (int nFrame = 0; nFrame < REPLY_FRAMES; ++nFrame)
        {
            tGame.Frame();
            for (Bytes& vBytes : tGame.Take())
            {
                vDirect.push_back(std::move(vBytes));
            }
        }
    }
    std::vector<Bytes> vQueued;
    {
        CQueuedGame tGame;
        for (const auto& [dwClientId, vCommand] : Commands(tGame))
        {
            tGame.Send(dwClientId, vCommand);
        }
        SrvPumpNetwork();
        const uint32_t dwArrival = GetTickCount();
        EXPECT_EQ(tGame.Queued(), 4u) << "queued, not dispatched, by the pump";
        for (int nFrame = 0; nFrame < REPLY_FRAMES; ++nFrame)
        {
            tGame.Frame();
            EXPECT_EQ(tGame.Queued(), 0u);
            for (Bytes& vBytes : tGame.Take())
            {
                vQueued.push_back(std::move(vBytes));
            }
        }
        tGame.With(
            [&](SGAMEDATA* ptGame)
            {
                EXPECT_EQ(ClientGetHeartbeatTick(ClientGetFromId(ptGame, CLIENT_A)), dwArrival)
                    << "the heartbeat is the commands' arrival";
            });
    }
    ASSERT_EQ(vQueued.size(), vDirect.size());
    EXPECT_FALSE(vDirect.front().empty()) << "the commands were answered";
    for (size_t nAt = 0; nAt < vDirect.size(); ++nAt)
    {
        EXPECT_EQ(vQueued[nAt], vDirect[nAt]) << "frame " << nAt / 2 << ", client " << nAt % 2;
    }
}

// A client that leaves has what it sent before dispatched first (every
// queued command of the game is); one whose connection the transport drops
// has its commands dropped at the next frame.
TEST_F(InboxTest, AClientThatGoesWithQueuedCommands)
{
    for (const bool bLeaves : {true, false})
    {
        SCOPED_TRACE(bLeaves ? "leaves" : "dropped");
        CQueuedGame tGame;
        const std::vector<std::pair<uint32_t, Bytes>> vCommands = Commands(tGame);
        for (const auto& [dwClientId, vCommand] : vCommands)
        {
            tGame.Send(dwClientId, vCommand);
        }
        SrvPumpNetwork();
        const uint32_t dwArrival = GetTickCount();
        Win32AdvanceClock(1);
        ASSERT_EQ(tGame.Queued(), vCommands.size());
        if (bLeaves)
        {
            katest::SendSystem(CLIENT_A, katest::SysByte(KaCLTSYS_LEAVE));
            SrvPumpNetwork();
        }
        else
        {
            KaNetDropClient(CLIENT_A, __FILE__, __LINE__);
        }
        EXPECT_FALSE(tGame.InGame(CLIENT_A));
        EXPECT_EQ(tGame.Queued(), bLeaves ? 0u : vCommands.size());
        tGame.With(
            [&](SGAMEDATA* ptGame)
            {
                EXPECT_EQ(ClientGetHeartbeatTick(ClientGetFromId(ptGame, CLIENT_B)) == dwArrival, bLeaves)
                    << "the other player's commands ran with the leave";
            });
        tGame.Frame();
        EXPECT_EQ(tGame.Queued(), 0u);
        EXPECT_TRUE(tGame.InGame(CLIENT_B));
    }
}

TEST_F(InboxTest, AGameFreedWithQueuedCommandsFreesThem)
{
    // A first game fills what the process keeps for every game after it.
    std::make_unique<CQueuedGame>().reset();
    const size_t nBaseline = PaluGetPoolUsage(nullptr);
    {
        CQueuedGame tGame;
        for (const auto& [dwClientId, vCommand] : Commands(tGame))
        {
            tGame.Send(dwClientId, vCommand);
        }
        SrvPumpNetwork();
        ASSERT_EQ(tGame.Queued(), 4u);
        // The clients go first (their commands stay queued), so that only
        // the game's own memory is counted.
        KaNetDropClient(CLIENT_A, __FILE__, __LINE__);
        KaNetDropClient(CLIENT_B, __FILE__, __LINE__);
        ASSERT_EQ(tGame.Queued(), 4u);
        SrvDeleteGame(tGame.Key());
        EXPECT_EQ(SrvLockGameByKey(tGame.Key()), nullptr);
        // A command for the game gone finds nothing.
        tGame.Send(CLIENT_B, sPointCommand(CMD_WALK, 0, 0));
        SrvPumpNetwork();
    }
    EXPECT_EQ(PaluGetPoolUsage(nullptr), nBaseline);
}

TEST_F(InboxTest, AClientThatFillsTheInboxIsDropped)
{
    CQueuedGame tGame;
    const Bytes vWalk = sPointCommand(CMD_WALK, 0, 0);
    const size_t nFit = INBOX_MAX_BYTES / (INBOX_HEAD_SIZE + vWalk.size());
    for (size_t nSent = 0; nSent < nFit; ++nSent)
    {
        tGame.Send(CLIENT_A, vWalk);
    }
    SrvPumpNetwork();
    EXPECT_EQ(tGame.Queued(), nFit);
    EXPECT_TRUE(tGame.InGame(CLIENT_A)) << "a full inbox is within the limit";
    katest::LogCapture tLog;
    tGame.Send(CLIENT_A, vWalk);
    SrvPumpNetwork();
    EXPECT_FALSE(tGame.InGame(CLIENT_A));
    EXPECT_TRUE(KaNetIsClientRemoved(CLIENT_A));
    EXPECT_EQ(tLog.Count("[HACKLIST]  ProcessClientMessage: Client 31 floods its game"), 1u);
    tGame.Frame();
    EXPECT_EQ(tGame.Queued(), 0u);
    EXPECT_TRUE(tGame.InGame(CLIENT_B));
}

} // namespace

} // namespace ka_inbox_test
