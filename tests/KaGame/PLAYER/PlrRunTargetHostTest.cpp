// Two players of a host game go for one gold pile by their clients' interact
// command: the nearer one takes it while the other still runs to it, and the
// frame's send step tells the taker's client of the runner's run.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrRunTargetHostTestLocal
{

namespace
{

using katest::Bytes;

constexpr uint32_t kRunner = 61;
constexpr uint32_t kTaker = 62;
// A fixed town layout, the same in every run.
constexpr int32_t kSeed = 3;
constexpr uint8_t kInteract = 22;
constexpr int32_t kItemReach = 4;

class PlrRunTargetHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        m_nOldSeed = SrvGetFixedSeed();
        SrvSetFixedSeed(kSeed);
    }
    void TearDown() override { SrvSetFixedSeed(m_nOldSeed); }

    static void SendInteract(uint32_t dwClientId, uint32_t dwItem)
    {
        Bytes vCommand(13, 0);
        vCommand[0] = kInteract;
        SCmdPutDword(vCommand.data(), 1, UNIT_ITEM);
        SCmdPutDword(vCommand.data(), 5, dwItem);
        KaNetQueueIncoming(KANET_CHANNEL_GAME, dwClientId, vCommand.data(),
                           static_cast<int>(vCommand.size()));
        SrvPumpNetwork();
    }

    // Runs a frame; answers what the taker's client was sent in it.
    std::vector<katest::ServerCommand> Frame()
    {
        m_tHost.Step(40);
        katest::TakeServerCommands(kRunner);
        bool bValid = false;
        std::vector<katest::ServerCommand> vCommands = katest::TakeServerCommands(kTaker, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }

    // Runs fn(game, runner, taker) under the game's lock.
    template <typename Fn> void WithGame(Fn&& fn)
    {
        SGAMEDATA* ptGame = SrvLockGame(kRunner);
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptRunner = ClientGetFromId(ptGame, kRunner);
        SCLIENT* ptTaker = ClientGetFromId(ptGame, kTaker);
        HUNIT hRunner = ptRunner != nullptr ? ClientGetPlayerUnit(ptRunner, 0) : nullptr;
        HUNIT hTaker = ptTaker != nullptr ? ClientGetPlayerUnit(ptTaker, 0) : nullptr;
        if (hRunner != nullptr && hTaker != nullptr)
        {
            fn(ptGame, hRunner, hTaker);
        }
        SrvUnlockGame(ptGame);
        ASSERT_NE(hRunner, nullptr);
        ASSERT_NE(hTaker, nullptr);
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks; // takes the clients' join tokens
    int32_t m_nOldSeed = -1;
};

// The runner clicks the pile again every frame, as a held button does, so
// that his run is new (and told to the others) in the very frame in which
// the taker arrives and picks the pile up: the others hear of a run to the
// point where it lay.
TEST_F(PlrRunTargetHostTest, APileTakenWhileAnotherRunsToItLeavesHimARunToItsPlace)
{
    const uint16_t wGameId = m_tHost.CreateGame("Pile");
    ASSERT_TRUE(m_tHost.Enter(katest::ScriptedClient(kRunner, wGameId, "Runner")));
    ASSERT_TRUE(m_tHost.Enter(katest::ScriptedClient(kTaker, wGameId, "Taker")));

    // The pile lies a short run from the taker; the runner is put further
    // from it, on the taker's other side.
    uint32_t dwPile = 0;
    uint32_t dwRunner = 0;
    int32_t nPileX = 0;
    int32_t nPileY = 0;
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hRunner, HUNIT hTaker)
        {
            const SCOLLISIONPOINT tNear{UnitGetPosX(hTaker) + 6, UnitGetPosY(hTaker)};
            HUNIT hPile = ITEMSDropGoldAt(ptGame, UnitGetRoom(hTaker), &tNear);
            ASSERT_NE(hPile, nullptr);
            dwPile = UnitGetId(hPile);
            nPileX = UnitGetPosX(hPile);
            nPileY = UnitGetPosY(hPile);
            SUnitWarpUnit(ptGame, hRunner, nullptr, UnitGetPosX(hTaker) - 6, UnitGetPosY(hTaker), 0, 1);
            dwRunner = UnitGetId(hRunner);
            ASSERT_GT(UnitGetDistance(hTaker, hPile), kItemReach);
            ASSERT_GT(UnitGetDistance(hRunner, hPile), UnitGetDistance(hTaker, hPile) + kItemReach);
        });
    ASSERT_NE(dwPile, 0u);
    for (int nFrame = 0; nFrame < 3; ++nFrame)
    {
        Frame();
    }

    SendInteract(kTaker, dwPile);
    bool bTaken = false;
    std::vector<katest::ServerCommand> vLast;
    for (int nFrame = 0; nFrame < 50 && !bTaken; ++nFrame)
    {
        SendInteract(kRunner, dwPile);
        vLast = Frame();
        WithGame([&](SGAMEDATA* ptGame, HUNIT, HUNIT)
                 { bTaken = SUnitFindUnit(ptGame, UNIT_ITEM, dwPile) == nullptr; });
    }
    ASSERT_TRUE(bTaken) << "the taker never reached the pile";
    WithGame(
        [&](SGAMEDATA*, HUNIT hRunner, HUNIT hTaker)
        {
            EXPECT_GT(StatsGetUnitStat(hTaker, STAT_GOLD, 0), 0) << "the taker has the gold";
            EXPECT_GT(UnitGetDistance(hRunner, hTaker), kItemReach) << "the runner was still on his way";
        });

    int nRunsToPoint = 0;
    for (const katest::ServerCommand& tCommand : vLast)
    {
        const bool bRunner =
            tCommand.size() > 5 && tCommand[1] == UNIT_PLAYER && SCmdGetDword(tCommand.data(), 2) == dwRunner;
        EXPECT_FALSE(bRunner && tCommand[0] == SCMD_UNITMOVETOUNIT) << "a run to the pile that is gone";
        if (bRunner && tCommand[0] == SCMD_UNITMOVETOXY)
        {
            ++nRunsToPoint;
            EXPECT_EQ(SCmdGetWord(tCommand.data(), 7), nPileX);
            EXPECT_EQ(SCmdGetWord(tCommand.data(), 9), nPileY);
        }
    }
    EXPECT_EQ(nRunsToPoint, 1);
}

} // namespace

} // namespace PlrRunTargetHostTestLocal
