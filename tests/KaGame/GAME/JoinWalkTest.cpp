// A second client joins a game whose creator has not moved yet: it stands
// clear of the creator's body, and the creator then walks and runs 20
// subtiles by client commands and arrives. A join into a crowded town entry
// is refused while the game runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/PlayerRoute.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace JoinWalkTestLocal
{

namespace
{

using katest::Bytes;

constexpr uint32_t CREATOR = 41;
constexpr uint32_t GUEST = 42;
constexpr uint32_t SAVER = 43;
constexpr size_t UPLOAD_CHUNK = 200;
constexpr int32_t DISTANCE = 20;
constexpr uint32_t PLAYER_BLOCK = 0x1C09;
// A layout whose first town puts the creator at 1423,1583 and the guest one
// subtile from him.
constexpr int32_t FIXED_SEED = 3;

std::vector<Bytes> sgvSaves;

void sSave(uint32_t*, const char*, const char*, const void* pBlock, uint32_t dwSize, uint32_t)
{
    const auto* pbBlock = static_cast<const uint8_t*>(pBlock);
    sgvSaves.emplace_back(pbBlock, pbBlock + dwSize);
}

using SPOINT = katest::SROUTEPOINT;

class JoinWalkTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        m_nOldSeed = SrvGetFixedSeed();
        SrvSetFixedSeed(FIXED_SEED);
        sgvSaves.clear();
    }
    void TearDown() override { SrvSetFixedSeed(m_nOldSeed); }

    static void SendGame(uint32_t dwClientId, const Bytes& vCommand)
    {
        KaNetQueueIncoming(KANET_CHANNEL_GAME, dwClientId, vCommand.data(),
                           static_cast<int>(vCommand.size()));
        SrvPumpNetwork();
    }

    // Runs frames; answers whether the client was told it is in the game.
    bool Frames(int nFrames, uint32_t dwWatched = 0)
    {
        bool bInGame = false;
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            for (const uint32_t dwClientId : {CREATOR, GUEST, SAVER})
            {
                bool bValid = false;
                for (const katest::ServerCommand& tCommand : katest::TakeServerCommands(dwClientId, &bValid))
                {
                    bInGame = bInGame || (dwClientId == dwWatched && tCommand[0] == SYSBYTE_IN_GAME);
                }
            }
        }
        return bInGame;
    }

    bool EnterAct(uint32_t dwClientId)
    {
        katest::SendSystem(dwClientId, katest::SysByte(KaCLTSYS_JOINACT));
        SrvPumpNetwork();
        for (int nFrame = 0; nFrame < 50; ++nFrame)
        {
            if (Frames(1, dwClientId))
            {
                return true;
            }
        }
        return false;
    }

    static void Upload(uint32_t dwClientId, const Bytes& vSave)
    {
        for (size_t nAt = 0; nAt < vSave.size(); nAt += UPLOAD_CHUNK)
        {
            const size_t nLength = std::min(UPLOAD_CHUNK, vSave.size() - nAt);
            katest::SendSystem(
                dwClientId,
                katest::SysUpload(static_cast<uint8_t>(nLength), static_cast<uint32_t>(vSave.size()),
                                  Bytes(vSave.begin() + static_cast<std::ptrdiff_t>(nAt),
                                        vSave.begin() + static_cast<std::ptrdiff_t>(nAt + nLength))));
        }
        SrvPumpNetwork();
    }

    // A returning character's save: a new one enters a host game and leaves.
    Bytes MakeSave()
    {
        katest::HostCallbacks tCallbacks;
        tCallbacks.Table()->fpSaveDatabaseCharacter = &sSave;
        katest::ScriptedClient tClient(SAVER, m_tHost.CreateGame("Saver"), "Guest");
        tClient.Join();
        SrvPumpNetwork();
        EXPECT_TRUE(EnterAct(SAVER));
        tClient.Leave();
        SrvPumpNetwork();
        Frames(10);
        EXPECT_EQ(sgvSaves.size(), 1u);
        // The guest joins the first game, which the server makes next.
        m_tHost.Reset();
        return sgvSaves.empty() ? Bytes{} : Bytes(sgvSaves[0].begin() + 2, sgvSaves[0].end());
    }

    static HUNIT PlayerOf(SGAMEDATA* ptGame, uint32_t dwClientId)
    {
        SCLIENT* ptClient = ptGame != nullptr ? ClientGetFromId(ptGame, dwClientId) : nullptr;
        return ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
    }

    static SPOINT Where(uint32_t dwClientId)
    {
        SPOINT tPoint{0, 0};
        SGAMEDATA* ptGame = SrvLockGame(dwClientId);
        if (HUNIT hPlayer = PlayerOf(ptGame, dwClientId);
            hPlayer != nullptr && UnitGetRoom(hPlayer) != nullptr)
        {
            tPoint = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
        }
        if (ptGame != nullptr)
        {
            SrvUnlockGame(ptGame);
        }
        return tPoint;
    }

    // A route over subtiles free for a player, in the rooms the player sees,
    // to the first spot DISTANCE subtiles away on one axis.
    static std::vector<SPOINT> RouteAway(uint32_t dwClientId, SPOINT tDir)
    {
        SGAMEDATA* ptGame = SrvLockGame(dwClientId);
        std::vector<SPOINT> vRoute =
            katest::PlayerRouteAway(PlayerOf(ptGame, dwClientId), tDir, DISTANCE, PLAYER_BLOCK);
        if (ptGame != nullptr)
        {
            SrvUnlockGame(ptGame);
        }
        return vRoute;
    }

    // Walks the route by walk commands aimed a few subtiles ahead; answers
    // whether the player stands at its end.
    bool WalkAlong(uint32_t dwClientId, const std::vector<SPOINT>& vRoute, bool bRun)
    {
        constexpr size_t HOP = 6;
        size_t nAt = 0;
        for (int nTry = 0; nTry < 20 && nAt + 1 < vRoute.size(); ++nTry)
        {
            const size_t nAim = std::min(vRoute.size() - 1, nAt + HOP);
            Bytes vWalk(5, bRun ? 0x03 : 0x01);
            SCmdPutWord(vWalk.data(), 1, static_cast<uint32_t>(vRoute[nAim].nX));
            SCmdPutWord(vWalk.data(), 3, static_cast<uint32_t>(vRoute[nAim].nY));
            SendGame(dwClientId, vWalk);
            Frames(12);
            const SPOINT tHere = Where(dwClientId);
            for (size_t nPoint = nAt; nPoint <= nAim; ++nPoint)
            {
                if (std::abs(vRoute[nPoint].nX - tHere.nX) <= 1 &&
                    std::abs(vRoute[nPoint].nY - tHere.nY) <= 1)
                {
                    nAt = nPoint;
                }
            }
        }
        return nAt + 1 >= vRoute.size();
    }

    void CreatorWalksAfterAGuestJoins(const Bytes& vGuestSave)
    {
        katest::CreateRequest tCreate;
        tCreate.bGameType = 1;
        tCreate.sCharName = "Maker";
        katest::SendSystem(CREATOR, katest::SysCreate(tCreate));
        SrvPumpNetwork();
        ASSERT_TRUE(EnterAct(CREATOR));
        const SPOINT tStart = Where(CREATOR);

        katest::JoinRequest tJoin;
        tJoin.sCharName = "Guest";
        katest::SendSystem(GUEST, katest::SysJoin(tJoin));
        SrvPumpNetwork();
        if (!vGuestSave.empty())
        {
            Upload(GUEST, vGuestSave);
        }
        ASSERT_TRUE(EnterAct(GUEST));
        // The guest stands near the creator, their bodies (a plus each) apart.
        const SPOINT tGuest = Where(GUEST);
        EXPECT_LE(std::max(std::abs(tGuest.nX - tStart.nX), std::abs(tGuest.nY - tStart.nY)), 3);
        EXPECT_GE(std::abs(tGuest.nX - tStart.nX) + std::abs(tGuest.nY - tStart.nY), 3);

        // Walking away, then running back toward the guest's side.
        for (const SPOINT tDir : {SPOINT{1, 0}, SPOINT{-1, -1}})
        {
            const std::vector<SPOINT> vRoute = RouteAway(CREATOR, tDir);
            ASSERT_FALSE(vRoute.empty());
            EXPECT_TRUE(WalkAlong(CREATOR, vRoute, tDir.nX < 0)) << "toward " << tDir.nX << "," << tDir.nY;
        }
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost;
    int32_t m_nOldSeed = -1;
};

// The creator's walk toward the side where the guest is placed, sent in the
// frame in which the guest joins: the guest, placed while the walk is under
// way, stands clear of the creator's body and so of its first step. (A guest
// standing further along the way may still stop the walk there.)
TEST_F(JoinWalkTest, AWalkUnderWayWhenAGuestIsPlacedTakesItsFirstStep)
{
    for (const SPOINT tAim : {SPOINT{-12, 0}, SPOINT{0, -12}, SPOINT{-9, -3}, SPOINT{-3, -9}})
    {
        SCOPED_TRACE(testing::Message() << "toward " << tAim.nX << "," << tAim.nY);
        m_tHost.Reset();
        katest::CreateRequest tCreate;
        tCreate.bGameType = 1;
        tCreate.sCharName = "Maker";
        katest::SendSystem(CREATOR, katest::SysCreate(tCreate));
        SrvPumpNetwork();
        ASSERT_TRUE(EnterAct(CREATOR));
        const SPOINT tStart = Where(CREATOR);
        const SPOINT tTarget{tStart.nX + tAim.nX, tStart.nY + tAim.nY};
        Bytes vWalk(5, 0x01);
        SCmdPutWord(vWalk.data(), 1, static_cast<uint32_t>(tTarget.nX));
        SCmdPutWord(vWalk.data(), 3, static_cast<uint32_t>(tTarget.nY));
        KaNetQueueIncoming(KANET_CHANNEL_GAME, CREATOR, vWalk.data(), static_cast<int>(vWalk.size()));
        katest::JoinRequest tJoin;
        tJoin.sCharName = "Guest";
        katest::SendSystem(GUEST, katest::SysJoin(tJoin));
        SrvPumpNetwork();
        ASSERT_TRUE(EnterAct(GUEST));
        Frames(40);
        const SPOINT tEnd = Where(CREATOR);
        EXPECT_LT(std::max(std::abs(tEnd.nX - tTarget.nX), std::abs(tEnd.nY - tTarget.nY)),
                  std::max(std::abs(tAim.nX), std::abs(tAim.nY)))
            << "stands at " << tEnd.nX << "," << tEnd.nY;
    }
}

// A join whose player finds no free spot at the town entry is refused: the
// client hears the join error and goes, the game runs on with its creator,
// and once the entry is free again the next client enters.
TEST_F(JoinWalkTest, AJoinIntoACrowdedTownIsRefusedAndTheGameRunsOn)
{
    constexpr uint32_t CROWD_BIT = 0x0800;
    constexpr uint8_t JOIN_ERROR = 0xB3;
    katest::CreateRequest tCreate;
    tCreate.bGameType = 1;
    tCreate.sCharName = "Maker";
    katest::SendSystem(CREATOR, katest::SysCreate(tCreate));
    SrvPumpNetwork();
    ASSERT_TRUE(EnterAct(CREATOR));
    // Every cell of the creator's room and the rooms near it that a player
    // could stand on is taken.
    struct SCELL
    {
        HROOM hRoom;
        int32_t nX;
        int32_t nY;
    };
    std::vector<SCELL> vTaken;
    {
        SGAMEDATA* ptGame = SrvLockGame(CREATOR);
        HUNIT hPlayer = PlayerOf(ptGame, CREATOR);
        ASSERT_NE(hPlayer, nullptr);
        HROOM hRoom = UnitGetRoom(hPlayer);
        HROOM* phNear = nullptr;
        int32_t nNear = 0;
        DungeonGetNearRooms(hRoom, &phNear, &nNear);
        std::vector<HROOM> vRooms(phNear, phNear + nNear);
        vRooms.push_back(hRoom);
        for (HROOM h : vRooms)
        {
            for (int32_t nY = h->tCoords.nY; nY < h->tCoords.nY + h->tCoords.nSizeGameY; ++nY)
            {
                for (int32_t nX = h->tCoords.nX; nX < h->tCoords.nX + h->tCoords.nSizeGameX; ++nX)
                {
                    if (CollisionCheckMask(h, nX, nY, CROWD_BIT) == 0)
                    {
                        CollisionSetMask(h, nX, nY, CROWD_BIT);
                        vTaken.push_back({h, nX, nY});
                    }
                }
            }
        }
        SrvUnlockGame(ptGame);
    }
    ASSERT_FALSE(vTaken.empty());

    katest::JoinRequest tJoin;
    tJoin.sCharName = "Guest";
    katest::SendSystem(GUEST, katest::SysJoin(tJoin));
    SrvPumpNetwork();
    EXPECT_FALSE(EnterAct(GUEST));
    bool bRefused = false;
    for (const Bytes& vMessage : katest::TakeSystemMessages(GUEST))
    {
        bRefused = bRefused || (!vMessage.empty() && vMessage[0] == JOIN_ERROR);
    }
    EXPECT_TRUE(bRefused) << "the guest heard the join error";
    {
        SGAMEDATA* ptGame = SrvLockGame(CREATOR);
        ASSERT_NE(ptGame, nullptr) << "the game runs on";
        EXPECT_EQ(ClientGetFromId(ptGame, GUEST), nullptr) << "the guest is gone";
        EXPECT_NE(PlayerOf(ptGame, CREATOR), nullptr);
        EXPECT_EQ(ptGame->nClients, 1);
        for (const SCELL& tCell : vTaken)
        {
            CollisionResetMask(tCell.hRoom, tCell.nX, tCell.nY, CROWD_BIT);
        }
        SrvUnlockGame(ptGame);
    }
    Frames(10);
    EXPECT_NE(Where(CREATOR).nX, 0) << "the creator still stands in town";

    tJoin.sCharName = "Later";
    katest::SendSystem(SAVER, katest::SysJoin(tJoin));
    SrvPumpNetwork();
    EXPECT_TRUE(EnterAct(SAVER)) << "the next client enters";
}

TEST_F(JoinWalkTest, TheCreatorWalksAfterANewCharacterJoins)
{
    CreatorWalksAfterAGuestJoins({});
}

TEST_F(JoinWalkTest, TheCreatorWalksAfterACharacterJoinsFromItsSave)
{
    const Bytes vSave = MakeSave();
    ASSERT_FALSE(vSave.empty());
    CreatorWalksAfterAGuestJoins(vSave);
}

} // namespace

} // namespace JoinWalkTestLocal
