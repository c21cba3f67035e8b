// The creator of a game walks after a second client joined beside him, played
// as people play it: a server listening on TCP, its games on worker threads
// fed by the task queues, the clients sending bytes on their own time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/ClientSave.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/KaNet/KaNetTcp.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/NetServer.h"
#include "support/PacketReader.h"
#include "support/PlayerRoute.h"
#include "support/ScriptedClient.h"
#include "support/TcpClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace JoinWalkNetTestLocal
{

namespace
{

using katest::Bytes;
using katest::NetFrame;
using katest::ServerCommand;
using katest::TcpClient;
using Clock = std::chrono::steady_clock;

constexpr int WAIT_MS = 10000;
constexpr int WORKERS = 2;
constexpr size_t UPLOAD_CHUNK = 200;
constexpr int32_t DISTANCE = 20;
constexpr uint32_t PLAYER_BLOCK = 0x1C09;
constexpr uint8_t CMD_WALK = 0x01;
constexpr uint8_t CMD_RUN = 0x03;
// A layout whose first town puts the creator at 1423,1583, where a guest was
// once placed on the creator's body.
constexpr int32_t FIXED_SEED = 3;

using SPOINT = katest::SROUTEPOINT;

// One client on its own connection, with what the server sent it.
struct SNETCLIENT
{
    TcpClient tLink;
    uint32_t dwId = 0;
    std::vector<ServerCommand> vCommands;
    Bytes vSave;
    uint32_t dwSaveTotal = 0;
};

bool sWaitFor(const std::function<bool()>& fnDone, int nTimeoutMs = WAIT_MS)
{
    const auto tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!fnDone())
    {
        if (Clock::now() >= tEnd)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Reads what arrived; a save sent in chunks is put together.
void sDrain(SNETCLIENT* ptClient)
{
    NetFrame tFrame;
    while (ptClient->tLink.Receive(&tFrame, 0))
    {
        std::vector<ServerCommand> vCommands;
        katest::SplitServerCommands(tFrame.vMessage.data(), tFrame.vMessage.size(), &vCommands);
        for (ServerCommand& vCommand : vCommands)
        {
            if (tFrame.nChannel == KANET_CHANNEL_SYSTEM && vCommand[0] == SCMD_SAVE_CHUNK &&
                vCommand.size() >= static_cast<size_t>(CLIENT_SAVE_CHUNK_HEADER))
            {
                if (vCommand[2] != 0)
                {
                    ptClient->vSave.clear();
                }
                ptClient->dwSaveTotal = SCmdGetDword(vCommand.data(), 3);
                ptClient->vSave.insert(ptClient->vSave.end(), vCommand.begin() + CLIENT_SAVE_CHUNK_HEADER,
                                       vCommand.end());
            }
            ptClient->vCommands.push_back(std::move(vCommand));
        }
    }
}

bool sHeard(SNETCLIENT* ptClient, uint8_t bKind)
{
    sDrain(ptClient);
    return std::any_of(ptClient->vCommands.begin(), ptClient->vCommands.end(),
                       [bKind](const ServerCommand& v) { return v.size() == 1 && v[0] == bKind; });
}

HUNIT sPlayerOf(SGAMEDATA* ptGame, uint32_t dwClientId)
{
    SCLIENT* ptClient = ptGame != nullptr ? ClientGetFromId(ptGame, dwClientId) : nullptr;
    return ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
}

// Runs fn on the client's player under its game's lock; false without one.
bool sWithPlayer(uint32_t dwClientId, const std::function<void(SGAMEDATA*, HUNIT)>& fn)
{
    SGAMEDATA* ptGame = SrvLockGame(dwClientId);
    HUNIT hPlayer = sPlayerOf(ptGame, dwClientId);
    const bool bFound = hPlayer != nullptr && UnitGetRoom(hPlayer) != nullptr;
    if (bFound)
    {
        fn(ptGame, hPlayer);
    }
    if (ptGame != nullptr)
    {
        SrvUnlockGame(ptGame);
    }
    return bFound;
}

SPOINT sWhere(uint32_t dwClientId)
{
    SPOINT tPoint{0, 0};
    sWithPlayer(dwClientId,
                [&](SGAMEDATA*, HUNIT hPlayer) {
                    tPoint = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
                });
    return tPoint;
}

// A route over subtiles free for a player, in the rooms the player sees, to
// the first spot DISTANCE subtiles away along the direction.
std::vector<SPOINT> sRouteAway(uint32_t dwClientId, SPOINT tDir)
{
    std::vector<SPOINT> vRoute;
    sWithPlayer(dwClientId, [&](SGAMEDATA*, HUNIT hPlayer)
                { vRoute = katest::PlayerRouteAway(hPlayer, tDir, DISTANCE, PLAYER_BLOCK); });
    return vRoute;
}

// Walks (or runs) along the route by commands aimed a few subtiles ahead;
// answers whether the player stands at its end.
bool sWalkAlong(SNETCLIENT* ptClient, const std::vector<SPOINT>& vRoute, bool bRun)
{
    constexpr size_t HOP = 6;
    size_t nAt = 0;
    for (int nTry = 0; nTry < 20 && nAt + 1 < vRoute.size(); ++nTry)
    {
        const size_t nAim = std::min(vRoute.size() - 1, nAt + HOP);
        Bytes vWalk(5, bRun ? CMD_RUN : CMD_WALK);
        SCmdPutWord(vWalk.data(), 1, static_cast<uint32_t>(vRoute[nAim].nX));
        SCmdPutWord(vWalk.data(), 3, static_cast<uint32_t>(vRoute[nAim].nY));
        EXPECT_TRUE(ptClient->tLink.Send(KANET_CHANNEL_GAME, vWalk));
        const auto fnNear = [&](size_t nPoint, SPOINT tHere) {
            return std::abs(vRoute[nPoint].nX - tHere.nX) <= 1 && std::abs(vRoute[nPoint].nY - tHere.nY) <= 1;
        };
        sWaitFor([&] { return fnNear(nAim, sWhere(ptClient->dwId)); }, 2000);
        sDrain(ptClient);
        const SPOINT tHere = sWhere(ptClient->dwId);
        for (size_t nPoint = nAt; nPoint <= nAim; ++nPoint)
        {
            if (fnNear(nPoint, tHere))
            {
                nAt = nPoint;
            }
        }
    }
    return nAt + 1 >= vRoute.size();
}

class JoinWalkNetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        m_nOldSeed = SrvGetFixedSeed();
        SrvSetFixedSeed(FIXED_SEED);
        Start();
    }
    void TearDown() override
    {
        m_tServer.Shutdown(WAIT_MS);
        SrvSetFixedSeed(m_nOldSeed);
    }

    void Start()
    {
        SKANETTCPSETTINGS tSettings;
        tSettings.dwCloseTimeoutMs = 2000;
        std::string sError;
        ASSERT_TRUE(m_tServer.Start(tSettings, &sError, WORKERS)) << sError;
    }

    // Connects a client and learns the id the transport gave it.
    void Connect(SNETCLIENT* ptClient)
    {
        const std::vector<uint32_t> vBefore = KaNetTcpListClients();
        ASSERT_TRUE(ptClient->tLink.Connect("127.0.0.1", m_tServer.Port()));
        ASSERT_TRUE(sWaitFor(
            [&]
            {
                for (const uint32_t dwId : KaNetTcpListClients())
                {
                    if (std::find(vBefore.begin(), vBefore.end(), dwId) == vBefore.end())
                    {
                        ptClient->dwId = dwId;
                    }
                }
                return ptClient->dwId != 0;
            }));
    }

    // A new character makes a game of type 1 and enters its act.
    void Create(SNETCLIENT* ptClient, const std::string& sGame, const std::string& sName)
    {
        Connect(ptClient);
        katest::CreateRequest tCreate;
        tCreate.sGameName = sGame;
        tCreate.bGameType = 1;
        tCreate.sCharName = sName;
        ASSERT_TRUE(ptClient->tLink.Send(KANET_CHANNEL_SYSTEM, katest::SysCreate(tCreate)));
        ASSERT_TRUE(ptClient->tLink.Send(KANET_CHANNEL_SYSTEM, katest::SysByte(KaCLTSYS_JOINACT)));
        ASSERT_TRUE(sWaitFor([&] { return sHeard(ptClient, SYSBYTE_IN_GAME); })) << sName << " entered";
    }

    // A client joins the game of another, as a new character or from its
    // save, and enters its act.
    void Join(SNETCLIENT* ptClient, uint16_t wGameId, const std::string& sName, const Bytes& vSave)
    {
        Connect(ptClient);
        katest::JoinRequest tJoin;
        tJoin.wGameId = wGameId;
        tJoin.sCharName = sName;
        ASSERT_TRUE(ptClient->tLink.Send(KANET_CHANNEL_SYSTEM, katest::SysJoin(tJoin)));
        for (size_t nAt = 0; nAt < vSave.size(); nAt += UPLOAD_CHUNK)
        {
            const size_t nLength = std::min(UPLOAD_CHUNK, vSave.size() - nAt);
            ASSERT_TRUE(ptClient->tLink.Send(
                KANET_CHANNEL_SYSTEM,
                katest::SysUpload(static_cast<uint8_t>(nLength), static_cast<uint32_t>(vSave.size()),
                                  Bytes(vSave.begin() + static_cast<std::ptrdiff_t>(nAt),
                                        vSave.begin() + static_cast<std::ptrdiff_t>(nAt + nLength)))));
        }
        ASSERT_TRUE(ptClient->tLink.Send(KANET_CHANNEL_SYSTEM, katest::SysByte(KaCLTSYS_JOINACT)));
        const bool bIn = sWaitFor([&] { return sHeard(ptClient, SYSBYTE_IN_GAME); });
        ASSERT_TRUE(bIn);
    }

    // A character's save as the client keeps it: it plays a game of its own
    // and ends it, and the server sends it the save.
    Bytes MakeSave(const std::string& sName)
    {
        SNETCLIENT tSaver;
        Create(&tSaver, "Saver", sName);
        EXPECT_TRUE(tSaver.tLink.Send(KANET_CHANNEL_SYSTEM, katest::SysByte(KaCLTSYS_ENDGAME)));
        EXPECT_TRUE(sWaitFor(
            [&]
            {
                sDrain(&tSaver);
                return tSaver.dwSaveTotal != 0 && tSaver.vSave.size() == tSaver.dwSaveTotal;
            }));
        // A local server takes joins into its first game only: the guest's
        // game is made by a server started again.
        m_tServer.Shutdown(WAIT_MS);
        m_tHost.Reset();
        Start();
        return tSaver.vSave;
    }

    static uint16_t GameIdOf(uint32_t dwClientId)
    {
        uint16_t wGameId = 0;
        if (SGAMEDATA* ptGame = SrvLockGame(dwClientId))
        {
            wGameId = ptGame->wGameId;
            SrvUnlockGame(ptGame);
        }
        return wGameId;
    }

    void CreatorWalksAfterAGuestJoins(const Bytes& vGuestSave)
    {
        SNETCLIENT tCreator;
        SNETCLIENT tGuest;
        Create(&tCreator, "Walk", "Maker");
        Join(&tGuest, GameIdOf(tCreator.dwId), "Guest", vGuestSave);
        // The guest stands near the creator, their bodies (a plus each) apart.
        const SPOINT tStart = sWhere(tCreator.dwId);
        const SPOINT tBeside = sWhere(tGuest.dwId);
        EXPECT_LE(std::max(std::abs(tBeside.nX - tStart.nX), std::abs(tBeside.nY - tStart.nY)), 3);
        EXPECT_GE(std::abs(tBeside.nX - tStart.nX) + std::abs(tBeside.nY - tStart.nY), 3)
            << "creator at " << tStart.nX << "," << tStart.nY << ", guest at " << tBeside.nX << ","
            << tBeside.nY;
        // Walking away, then running back toward the guest's side.
        for (const SPOINT tDir : {SPOINT{1, 0}, SPOINT{-1, -1}})
        {
            const std::vector<SPOINT> vRoute = sRouteAway(tCreator.dwId, tDir);
            ASSERT_FALSE(vRoute.empty());
            EXPECT_TRUE(sWalkAlong(&tCreator, vRoute, tDir.nX < 0))
                << "toward " << tDir.nX << "," << tDir.nY << " from " << sWhere(tCreator.dwId).nX << ","
                << sWhere(tCreator.dwId).nY;
        }
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost{false};
    katest::NetServer m_tServer;
    int32_t m_nOldSeed = -1;
};

TEST_F(JoinWalkNetTest, TheCreatorWalksAfterANewCharacterJoins)
{
    CreatorWalksAfterAGuestJoins({});
}

TEST_F(JoinWalkNetTest, TheCreatorWalksAfterACharacterJoinsFromItsSave)
{
    const Bytes vSave = MakeSave("Guest");
    ASSERT_FALSE(vSave.empty());
    CreatorWalksAfterAGuestJoins(vSave);
}

} // namespace

} // namespace JoinWalkNetTestLocal
