// The bundled data as a host runs it: a client joins, its player is put on
// the first wild level, and the monsters placed there walk up to it and
// strike it while it stands still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "Platform/KaNet/KaNet.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiHostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 23;
constexpr int32_t kWildLevel = 2;
constexpr int32_t kStatLife = 6;
constexpr int32_t kWolf = 10;
constexpr int32_t kSight = 25;
constexpr int32_t kSeed = 90210; // the same level, population and monster draws on every run

class AiHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // Games made in the test take the fixed seed; the host's setting comes back after.
    void SetUp() override { SrvSetFixedSeed(kSeed); }
    void TearDown() override { SrvSetFixedSeed(m_nHostSeed); }

    void Step(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            katest::TakeServerCommands(CLIENT, nullptr);
        }
    }
    bool StepUntilInGame(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            for (const katest::ServerCommand& tCommand : katest::TakeServerCommands(CLIENT, nullptr))
            {
                if (tCommand[0] == SYSBYTE_IN_GAME)
                {
                    return true;
                }
            }
        }
        return false;
    }

    // What the monsters do about the player this frame.
    struct SSEEN
    {
        std::set<uint32_t> vWalkers;
        std::set<uint32_t> vStrikers;
        std::set<uint32_t> vCharging; // minions under a leader's charge order
        int32_t nLife = 0;
    };
    void Look(SSEEN* ptSeen)
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptClient = ClientGetFromId(ptGame, CLIENT);
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (hPlayer != nullptr)
        {
            ptSeen->nLife = StatsGetUnitStat(hPlayer, kStatLife, 0);
            struct SVISIT
            {
                SSEEN* ptSeen;
                HUNIT hPlayer;
            } tVisit{ptSeen, hPlayer};
            SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tVisit,
                              [](SGAMEDATA* ptInGame, HUNIT hUnit, void* pData)
                              {
                                  auto* ptVisit = static_cast<SVISIT*>(pData);
                                  const SAICOMMAND* ptOrder = AIGetCurrentCommand(hUnit);
                                  HUNIT hLeader = AIGetOwner(hUnit);
                                  if (ptOrder != nullptr && ptOrder->eType == 1 && hLeader != nullptr &&
                                      hLeader != hUnit)
                                  {
                                      ptVisit->ptSeen->vCharging.insert(UnitGetId(hUnit));
                                  }
                                  if (SUnitGetPathTarget(ptInGame, hUnit) != ptVisit->hPlayer)
                                  {
                                      return 0;
                                  }
                                  const int32_t eMode = UnitGetMode(hUnit);
                                  if (eMode == MONMODE_WALK || eMode == MONMODE_RUN)
                                  {
                                      ptVisit->ptSeen->vWalkers.insert(UnitGetId(hUnit));
                                  }
                                  if (eMode == MONMODE_ATTACK1)
                                  {
                                      ptVisit->ptSeen->vStrikers.insert(UnitGetId(hUnit));
                                  }
                                  return 0;
                              });
        }
        SrvUnlockGame(ptGame);
    }

    // The nearest wolf to the client's player (the walkers of the level) and
    // its distance; 0 when there is none.
    uint32_t NearestWolf(int32_t* pnDistance, int32_t* pnX, int32_t* pnY)
    {
        struct SNEAR
        {
            HUNIT hPlayer;
            uint32_t dwId;
            int32_t nDistance;
            int32_t nX;
            int32_t nY;
        } tNear{nullptr, 0, 0x7FFFFFFF, 0, 0};
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        if (ptGame == nullptr)
        {
            return 0;
        }
        tNear.hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        m_nPlayerX = UnitGetPosX(tNear.hPlayer);
        m_nPlayerY = UnitGetPosY(tNear.hPlayer);
        SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tNear,
                          [](SGAMEDATA*, HUNIT hUnit, void* pData)
                          {
                              auto* ptNear = static_cast<SNEAR*>(pData);
                              const int32_t nDistance = UnitGetDistance(hUnit, ptNear->hPlayer);
                              if (UnitGetClass(hUnit) == kWolf && !SUnitIsDead(hUnit) &&
                                  nDistance < ptNear->nDistance)
                              {
                                  *ptNear = {ptNear->hPlayer, UnitGetId(hUnit), nDistance, UnitGetPosX(hUnit),
                                             UnitGetPosY(hUnit)};
                              }
                              return 0;
                          });
        SrvUnlockGame(ptGame);
        *pnDistance = tNear.nDistance;
        *pnX = tNear.nX;
        *pnY = tNear.nY;
        return tNear.dwId;
    }

    // The client runs toward the nearest wolf until it is in the wolves'
    // sight; false when there is none or it cannot get there.
    bool ComeIntoSight()
    {
        for (int nTry = 0; nTry < 60; ++nTry)
        {
            int32_t nDistance = 0;
            int32_t nX = 0;
            int32_t nY = 0;
            if (NearestWolf(&nDistance, &nX, &nY) == 0)
            {
                return false;
            }
            if (nDistance <= kSight)
            {
                return true;
            }
            const auto Toward = [](int32_t nFrom, int32_t nTo)
            { return nFrom + std::clamp(nTo - nFrom, -20, 20); };
            std::vector<uint8_t> vRun(5, 3);
            SCmdPutWord(vRun.data(), 1, static_cast<uint32_t>(Toward(m_nPlayerX, nX)));
            SCmdPutWord(vRun.data(), 3, static_cast<uint32_t>(Toward(m_nPlayerY, nY)));
            KaNetQueueIncoming(KANET_CHANNEL_GAME, CLIENT, vRun.data(), static_cast<int>(vRun.size()));
            SrvPumpNetwork();
            Step(8);
        }
        return false;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    int32_t m_nPlayerX = 0;
    int32_t m_nPlayerY = 0;
    int32_t m_nHostSeed = SrvGetFixedSeed();
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
};

TEST_F(AiHostTest, TheWildLevelsMonstersWalkUpAndStrikeAPlayerWhoStandsStill)
{
    const uint16_t wGameId = m_tHost.CreateGame("Wild");
    katest::ScriptedClient tClient(CLIENT, wGameId, "Standing");
    tClient.Join();
    SrvPumpNetwork();
    tClient.JoinAct();
    SrvPumpNetwork();
    ASSERT_TRUE(StepUntilInGame(50));
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        ASSERT_NE(hPlayer, nullptr);
        LevelWarpPlayer(ptGame, hPlayer, kWildLevel, 0);
        const HROOM hRoom = UnitGetRoom(hPlayer);
        ASSERT_NE(hRoom, nullptr);
        EXPECT_EQ(DungeonGetRoomLevelId(hRoom), kWildLevel);
        SrvUnlockGame(ptGame);
    }
    // Let the level's rooms around the player fill, then come near the wolves.
    Step(25);
    {
        // A pack with its boss in the player's room, as the population makes.
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        EXPECT_NE(MonUniqueSpawnBoss(ptGame, UnitGetRoom(hPlayer), nullptr, kWolf, 0,
                                     UnitGetPosX(hPlayer) + 8, UnitGetPosY(hPlayer)),
                  nullptr);
        SrvUnlockGame(ptGame);
    }
    ASSERT_TRUE(ComeIntoSight()) << "no wolf on the level";
    SSEEN tSeen;
    Look(&tSeen);
    const int32_t nFullLife = tSeen.nLife;
    int32_t nLowest = nFullLife;
    for (int nFrame = 0;
         nFrame < 3000 && (tSeen.vWalkers.empty() || tSeen.vStrikers.empty() || tSeen.vCharging.empty());
         ++nFrame)
    {
        Step(1);
        if (nFrame % 100 == 0)
        {
            tClient.Ping(static_cast<uint32_t>(nFrame * 40));
            SrvPumpNetwork();
        }
        Look(&tSeen);
        nLowest = std::min(nLowest, tSeen.nLife);
        if (tSeen.nLife < nFullLife / 2)
        {
            // The player stands until the pack has shown itself.
            SGAMEDATA* ptGame = SrvLockGame(CLIENT);
            ASSERT_NE(ptGame, nullptr);
            StatsSetUnitStat(ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0), kStatLife, nFullLife,
                             0);
            SrvUnlockGame(ptGame);
        }
    }
    EXPECT_FALSE(tSeen.vWalkers.empty()) << "no monster walked up to the player";
    EXPECT_FALSE(tSeen.vStrikers.empty()) << "no monster struck the player";
    EXPECT_FALSE(tSeen.vCharging.empty()) << "no pack charged at its leader's order";
    Step(50);
    Look(&tSeen);
    EXPECT_LT(std::min(nLowest, tSeen.nLife), nFullLife) << "the strikes did no harm";
    tClient.Leave();
    SrvPumpNetwork();
    Step(5);
}

} // namespace

} // namespace AiHostTestLocal
