// The bundled data as a host runs it: a client joins, its player is put on
// the first wild level, and the monsters placed there walk up to it and
// strike it while it stands still; the corpse users of the levels eat or
// raise a corpse beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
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
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiHostTestLocal
{

namespace
{

// The same id goes to the scripted client, SrvLockGame and StepFrames, so a test steps and looks
// into the game its own client joined.
constexpr uint32_t CLIENT = 23;
// This and kRaiserRow are AI rows, compared with a monster row's nAI in LevelClassOnRow; they are
// not monster classes.
constexpr int32_t kFeederRow = 71;
constexpr int32_t kRaiserRow = 13;
// Upper bound on the wait in the corpse test; its loop ends sooner, on the first frame that shows
// the corpse used.
constexpr int kCorpseFrames = 2000;
// Compared with UnitGetDistance in ComeIntoSight: at 25 the client stops running, at 26 it runs
// once more.
constexpr int32_t kSight = 25;
constexpr int32_t kSeed = 90210; // the same level, population and monster draws on every run

// The tests alternate between stepping the host and looking into the game. A look takes the game
// with SrvLockGame and gives it back with SrvUnlockGame, and Step is called only between such
// looks, never inside one. Unit handles are fetched again under each lock; what a test carries
// from one lock to the next is a unit's id, a position or a tally.
class AiHostTest : public ::testing::Test
{
protected:
    // The tables are made once per suite rather than once per test. AiCorpseHostTest inherits
    // these two functions and the one static pointer, so its suite fills the pointer anew after
    // this suite has cleared it.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // Games made in the test take the fixed seed; the host's setting comes back after.
    void SetUp() override { SrvSetFixedSeed(kSeed); }
    // m_nHostSeed was read while the fixture was being constructed, which is before SetUp put
    // kSeed in place, so it still holds the earlier setting.
    void TearDown() override { SrvSetFixedSeed(m_nHostSeed); }

    void Step(int nFrames) { m_tHost.StepFrames(nFrames, CLIENT); }

    // What the monsters do about the player this frame.
    struct SSEEN
    {
        // The three sets hold unit ids and only grow: a monster seen walking once stays in
        // vWalkers through later calls of Look, so the three kinds of behaviour need not show in
        // the same frame.
        std::set<uint32_t> vWalkers;
        std::set<uint32_t> vStrikers;
        std::set<uint32_t> vCharging; // minions under a leader's charge order
        // Unlike the sets, this is overwritten by each Look that finds the player, so it is the
        // life at the latest look.
        int32_t nLife = 0;
    };
    // Adds one frame's view to ptSeen. The result goes out through the pointer because ASSERT_NE
    // can only be used in a function that returns void; when it fails it ends this function, not
    // the calling test.
    void Look(SSEEN* ptSeen)
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptClient = ClientGetFromId(ptGame, CLIENT);
        // Without a client or a player unit the block below is skipped and ptSeen keeps what
        // earlier calls left in it.
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (hPlayer != nullptr)
        {
            ptSeen->nLife = StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
            struct SVISIT
            {
                SSEEN* ptSeen;
                HUNIT hPlayer;
            } tVisit{ptSeen, hPlayer};
            // The visitor captures nothing, so the set to fill and the player to compare with
            // travel through pData in tVisit.
            SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tVisit,
                              [](SGAMEDATA* ptInGame, HUNIT hUnit, void* pData)
                              {
                                  auto* ptVisit = static_cast<SVISIT*>(pData);
                                  const SAICOMMAND* ptOrder = AIGetCurrentCommand(hUnit);
                                  HUNIT hLeader = AIGetOwner(hUnit);
                                  // Counted before the path target is checked, so a minion under
                                  // the order is noted even if it is not yet heading for the
                                  // player. A leader is its own owner, and hLeader != hUnit keeps
                                  // it out of the count.
                                  if (ptOrder != nullptr && ptOrder->eType == 1 && hLeader != nullptr &&
                                      hLeader != hUnit)
                                  {
                                      ptVisit->ptSeen->vCharging.insert(UnitGetId(hUnit));
                                  }
                                  // From here on only monsters whose path leads to this player
                                  // count; one that wanders or goes for something else is neither
                                  // a walker nor a striker.
                                  if (SUnitGetPathTarget(ptInGame, hUnit) != ptVisit->hPlayer)
                                  {
                                      return 0;
                                  }
                                  const int32_t eMode = UnitGetMode(hUnit);
                                  if (eMode == MONMODE_WALK || eMode == MONMODE_RUN)
                                  {
                                      ptVisit->ptSeen->vWalkers.insert(UnitGetId(hUnit));
                                  }
                                  // Only the first attack mode counts as a strike here, while the
                                  // charging pack's test also accepts MONMODE_ATTACK2 and
                                  // MONMODE_SKILL1.
                                  if (eMode == MONMODE_ATTACK1)
                                  {
                                      ptVisit->ptSeen->vStrikers.insert(UnitGetId(hUnit));
                                  }
                                  return 0;
                              });
        }
        SrvUnlockGame(ptGame);
    }

    // The nearest lurcher to the client's player (the walkers of the level) and
    // its distance; 0 when there is none.
    uint32_t NearestLurcher(int32_t* pnDistance, int32_t* pnX, int32_t* pnY)
    {
        // Running best of the search. The distance starts at the largest int32_t, so the first
        // living lurcher always replaces it, and an id still 0 at the end means that none was
        // found.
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
            // The three outputs are left untouched on this path, so a caller must set them
            // beforehand or test the returned id first.
            return 0;
        }
        tNear.hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        // A side effect that ComeIntoSight relies on: the position stored here is the starting
        // point of its next run.
        m_nPlayerX = UnitGetPosX(tNear.hPlayer);
        m_nPlayerY = UnitGetPosY(tNear.hPlayer);
        SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tNear,
                          [](SGAMEDATA*, HUNIT hUnit, void* pData)
                          {
                              auto* ptNear = static_cast<SNEAR*>(pData);
                              const int32_t nDistance = UnitGetDistance(hUnit, ptNear->hPlayer);
                              // The distance test is strict, so of two lurchers equally far away
                              // the one visited first is kept.
                              if (UnitGetClass(hUnit) == MONSTER_PACK_LURCHER && !SUnitIsDead(hUnit) &&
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

    // The client runs toward the nearest lurcher until it is in the lurchers'
    // sight; false when there is none or it cannot get there.
    bool ComeIntoSight()
    {
        // At most 60 runs of 8 frames each, 480 frames in all. The nearest lurcher is looked up
        // afresh before each run, so the goal may change as the monsters move.
        for (int nTry = 0; nTry < 60; ++nTry)
        {
            int32_t nDistance = 0;
            int32_t nX = 0;
            int32_t nY = 0;
            if (NearestLurcher(&nDistance, &nX, &nY) == 0)
            {
                return false;
            }
            if (nDistance <= kSight)
            {
                return true;
            }
            // Uses the player's position that NearestLurcher has just stored; calling it with an
            // older one would aim the run from the wrong place.
            katest::SendRunToward(CLIENT, m_nPlayerX, m_nPlayerY, nX, nY);
            Step(8);
        }
        return false;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    int32_t m_nPlayerX = 0;
    int32_t m_nPlayerY = 0;
    // Initialised at construction, before SetUp runs; reading it any later would pick up kSeed and
    // TearDown would restore the wrong value.
    int32_t m_nHostSeed = SrvGetFixedSeed();
    katest::GameHost m_tHost;
    // Declared after m_tHost, so it is constructed after the host and destroyed before it.
    katest::HostCallbacks m_tCallbacks;
};

TEST_F(AiHostTest, TheWildLevelsMonstersWalkUpAndStrikeAPlayerWhoStandsStill)
{
    const uint16_t wGameId = m_tHost.CreateGame("Wild");
    katest::ScriptedClient tClient(CLIENT, wGameId, "Standing");
    ASSERT_TRUE(m_tHost.Enter(tClient));
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        ASSERT_NE(hPlayer, nullptr);
        // The warp is made directly under the lock, and the room is read back at once to prove the
        // player really changed level before any monster is watched.
        LevelWarpPlayer(ptGame, hPlayer, LEVEL_THORNFIELD, 0);
        const HROOM hRoom = UnitGetRoom(hPlayer);
        ASSERT_NE(hRoom, nullptr);
        EXPECT_EQ(DungeonGetRoomLevelId(hRoom), LEVEL_THORNFIELD);
        SrvUnlockGame(ptGame);
    }
    // Let the level's rooms around the player fill, then come near the wolves.
    Step(25);
    {
        // A pack with its boss in the player's room, as the population makes.
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        // A boss brings the leader and minions that vCharging needs, since a monster without a
        // leader is never counted there. It is placed 8 subtiles from the player along X.
        EXPECT_NE(MonUniqueSpawnBoss(ptGame, UnitGetRoom(hPlayer), nullptr, MONSTER_PACK_LURCHER, 0,
                                     UnitGetPosX(hPlayer) + 8, UnitGetPosY(hPlayer)),
                  nullptr);
        SrvUnlockGame(ptGame);
    }
    ASSERT_TRUE(ComeIntoSight()) << "no lurcher on the level";
    SSEEN tSeen;
    Look(&tSeen);
    // The life at the first look, taken before the watch starts, serves both as the value to heal
    // back to and as the mark that harm is measured against.
    const int32_t nFullLife = tSeen.nLife;
    int32_t nLowest = nFullLife;
    // Runs until each of the three sets holds at least one monster, or for 3000 frames; the
    // expectations after the loop then tell which behaviour was missing.
    for (int nFrame = 0;
         nFrame < 3000 && (tSeen.vWalkers.empty() || tSeen.vStrikers.empty() || tSeen.vCharging.empty());
         ++nFrame)
    {
        Step(1);
        // The client pings on frames 0, 100, 200 and so on, with a value that rises with the
        // frame: frame 200 sends 8000.
        if (nFrame % 100 == 0)
        {
            tClient.Ping(static_cast<uint32_t>(nFrame * 40));
            SrvPumpNetwork();
        }
        Look(&tSeen);
        // Must come before the healing below, otherwise the lowest life would be lost. With a full
        // life of 55 the halved limit is 27: a look that reads 26 is recorded in nLowest first,
        // and then the life goes back to 55.
        nLowest = std::min(nLowest, tSeen.nLife);
        if (tSeen.nLife < nFullLife / 2)
        {
            // The player stands until the pack has shown itself.
            SGAMEDATA* ptGame = SrvLockGame(CLIENT);
            ASSERT_NE(ptGame, nullptr);
            StatsSetUnitStat(ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0), STAT_LIFE, nFullLife,
                             0);
            SrvUnlockGame(ptGame);
        }
    }
    EXPECT_FALSE(tSeen.vWalkers.empty()) << "no monster walked up to the player";
    EXPECT_FALSE(tSeen.vStrikers.empty()) << "no monster struck the player";
    EXPECT_FALSE(tSeen.vCharging.empty()) << "no pack charged at its leader's order";
    // A striker is noted as soon as it is seen in its attack mode, which can be before the blow
    // has taken any life, so the last swing gets 50 more frames to land.
    Step(50);
    Look(&tSeen);
    // Either reading may show the harm: nLowest covers the frames of the loop, tSeen.nLife the
    // moment after the extra 50.
    EXPECT_LT(std::min(nLowest, tSeen.nLife), nFullLife) << "the strikes did no harm";
    tClient.Leave();
    SrvPumpNetwork();
    Step(5);
}

// A pack whose leader orders a charge: each monster that comes to stand
// beside the player strikes him, and does not keep starting walks that end
// where they began.
TEST_F(AiHostTest, AChargingPackBesideThePlayerStrikesAndStopsWalking)
{
    const uint16_t wGameId = m_tHost.CreateGame("Headlong Rush");
    katest::ScriptedClient tClient(CLIENT, wGameId, "Charged");
    ASSERT_TRUE(m_tHost.Enter(tClient));
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        LevelWarpPlayer(ptGame, hPlayer, LEVEL_THORNFIELD, 0);
        ASSERT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPlayer)), LEVEL_THORNFIELD);
        SrvUnlockGame(ptGame);
    }
    Step(25);
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        EXPECT_NE(MonUniqueSpawnBoss(ptGame, UnitGetRoom(hPlayer), nullptr, MONSTER_PACK_LURCHER, 0,
                                     UnitGetPosX(hPlayer) + 8, UnitGetPosY(hPlayer)),
                  nullptr);
        SrvUnlockGame(ptGame);
    }
    // Per monster: frames it stood beside the player, of those the frames it
    // was walking, and the frames it was striking.
    struct STALLY
    {
        int32_t nBeside = 0;
        int32_t nWalking = 0;
        int32_t nStriking = 0;
    };
    // Keyed by unit id, so a monster's tally lasts from frame to frame although its handle is
    // looked up anew under each lock.
    std::map<uint32_t, STALLY> tTallies;
    // A fixed length with no early end, because the shares of walking and striking frames only
    // mean something over a long stay.
    for (int nFrame = 0; nFrame < 600; ++nFrame)
    {
        Step(1);
        if (nFrame % 100 == 0)
        {
            tClient.Ping(static_cast<uint32_t>(nFrame * 40));
            SrvPumpNetwork();
        }
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        ASSERT_NE(hPlayer, nullptr);
        // The player stands and never falls.
        StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
        struct SVISIT
        {
            HUNIT hPlayer;
            std::map<uint32_t, STALLY>* ptTallies;
        } tVisit{hPlayer, &tTallies};
        SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tVisit,
                          [](SGAMEDATA*, HUNIT hUnit, void* pData)
                          {
                              auto* ptVisit = static_cast<SVISIT*>(pData);
                              // Beside means a distance of at most 1 as AIGetDistance measures it.
                              // Frames in which a monster is dead or further away leave its tally
                              // unchanged, so the walk up to the player is not held against it.
                              if (SUnitIsDead(hUnit) || AIGetDistance(hUnit, ptVisit->hPlayer) > 1)
                              {
                                  return 0;
                              }
                              // The map's operator[] makes an entry of zeros the first time a
                              // monster is beside the player, so monsters that never get there
                              // have no entry at all.
                              STALLY& tTally = (*ptVisit->ptTallies)[UnitGetId(hUnit)];
                              ++tTally.nBeside;
                              const int32_t eMode = UnitGetMode(hUnit);
                              tTally.nWalking += eMode == MONMODE_WALK || eMode == MONMODE_RUN ? 1 : 0;
                              tTally.nStriking += eMode == MONMODE_ATTACK1 || eMode == MONMODE_ATTACK2 ||
                                                          eMode == MONMODE_SKILL1
                                                      ? 1
                                                      : 0;
                              return 0;
                          });
        SrvUnlockGame(ptGame);
    }
    int32_t nLongBeside = 0;
    for (const auto& [dwId, tTally] : tTallies)
    {
        // Monsters beside the player for less than a third of the 600 frames are passed over; they
        // may have arrived late or only gone by.
        if (tTally.nBeside < 200)
        {
            continue;
        }
        ++nLongBeside;
        EXPECT_GT(tTally.nStriking, 0)
            << "monster " << dwId << " beside the player " << tTally.nBeside << " frames never struck";
        // Less than half the stay may be spent walking: with 200 frames beside the player 99
        // walking frames pass and 100 fail.
        EXPECT_LT(tTally.nWalking, tTally.nBeside / 2)
            << "monster " << dwId << " kept walking in place beside the player";
    }
    // Without this the test would pass with nothing checked if every monster had been skipped
    // above.
    EXPECT_GT(nLongBeside, 0) << "no monster came to stand beside the player";
    tClient.Leave();
    SrvPumpNetwork();
    Step(5);
}

// A guard hired in town follows its player as he runs across the town and
// goes with him through a warp to the wild level.
TEST_F(AiHostTest, AHiredGuardFollowsItsPlayerAcrossTheLevelAndThroughAWarp)
{
    const uint16_t wGameId = m_tHost.CreateGame("Hired");
    katest::ScriptedClient tClient(CLIENT, wGameId, "Employer");
    ASSERT_TRUE(m_tHost.Enter(tClient));
    Step(10);
    uint32_t dwGuard = 0;
    int32_t nStartX = 0;
    int32_t nStartY = 0;
    // The player and his guard under the game's lock; the guard's distance
    // to him (-1 when it is gone or on another level).
    const auto Look = [&](int32_t* pnX, int32_t* pnY)
    {
        // This local Look hides the fixture's function of the same name for the rest of the test.
        // It returns a value, so it has to use EXPECT_NE, as ASSERT_NE would not compile here.
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        EXPECT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        // dwGuard is captured by reference, so the lambda may be defined before the guard exists;
        // each call uses the id stored by then.
        HUNIT hGuard = SUnitFindUnit(ptGame, UNIT_MONSTER, dwGuard);
        // Refreshes the fixture's player position, from which the next leg's target is reckoned.
        m_nPlayerX = UnitGetPosX(hPlayer);
        m_nPlayerY = UnitGetPosY(hPlayer);
        int32_t nDistance = -1;
        // The guard must have a room and that room must be on the player's level; otherwise the
        // result stays -1 and the caller's coordinates keep their previous values.
        if (hGuard != nullptr && UnitGetRoom(hGuard) != nullptr &&
            DungeonGetRoomLevelId(UnitGetRoom(hGuard)) == DungeonGetRoomLevelId(UnitGetRoom(hPlayer)))
        {
            nDistance = AIGetDistance(hGuard, hPlayer);
            *pnX = UnitGetPosX(hGuard);
            *pnY = UnitGetPosY(hGuard);
        }
        SrvUnlockGame(ptGame);
        return nDistance;
    };
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        ASSERT_NE(hPlayer, nullptr);
        ASSERT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPlayer)), LEVEL_HEARTHOLD);
        HUNIT hGuard = MonSpawnAtUnit(ptGame, hPlayer, MONSTER_GUARD_HIRELING, MONMODE_NEUTRAL, 4, 0);
        ASSERT_NE(hGuard, nullptr);
        const SHIRELINGHIRE tHire{0, 4242};
        MonsterAIHireling(ptGame, hPlayer, hGuard, 0xFFFF, &tHire, 0);
        // Confirms that the call above made the guard the player's hireling, so what follows
        // watches a pet and not just a monster that happens to stand near.
        ASSERT_EQ(PlayerPetsGetFirstOfType(ptGame, hPlayer, PLAYER_PET_HIRELING, 0), hGuard);
        dwGuard = UnitGetId(hGuard);
        // Kept to prove at the end that the guard itself moved; being close to the player would
        // not show that if neither had gone anywhere.
        nStartX = UnitGetPosX(hGuard);
        nStartY = UnitGetPosY(hGuard);
        SrvUnlockGame(ptGame);
    }
    int32_t nGuardX = 0;
    int32_t nGuardY = 0;
    // Besides checking that the guard is there, this first call stores the player's position that
    // leg 0 starts from.
    ASSERT_GE(Look(&nGuardX, &nGuardY), 0);
    // The player runs in steps of up to 12 subtiles, one way and another.
    const int32_t anDX[] = {12, 12, 0, -12, 0, 12, 12, 12, 0, 0, -12, -12};
    // Read in pairs with anDX: leg 1 aims 12 along both axes, leg 3 aims 12 back along X. A full
    // round of 12 legs adds up to 24 along X and 36 along Y if nothing blocks the way.
    const int32_t anDY[] = {0, 12, 12, 0, -12, 0, 12, 0, -12, 12, 12, 0};
    int32_t nFrame = 0;
    // Goes through the 12 steps twice. Each target is set from where the player really stands, so
    // a blocked leg does not throw the later ones off.
    for (int32_t nLeg = 0; nLeg < 24; ++nLeg)
    {
        // Five bytes, all 3. The first stays as the command byte; the two words written below
        // replace bytes 1 to 2 with X and bytes 3 to 4 with Y.
        std::vector<uint8_t> vRun(5, 3);
        SCmdPutWord(vRun.data(), 1, static_cast<uint32_t>(m_nPlayerX + anDX[nLeg % 12]));
        SCmdPutWord(vRun.data(), 3, static_cast<uint32_t>(m_nPlayerY + anDY[nLeg % 12]));
        // The packet only waits in the queue until SrvPumpNetwork takes it in, so the pump has to
        // come before the frames in which the player runs.
        KaNetQueueIncoming(KANET_CHANNEL_GAME, CLIENT, vRun.data(), static_cast<int>(vRun.size()));
        SrvPumpNetwork();
        Step(25);
        nFrame += 25;
        tClient.Ping(static_cast<uint32_t>(nFrame * 40));
        SrvPumpNetwork();
        const int32_t nDistance = Look(&nGuardX, &nGuardY);
        // Must stop the test before the upper bound is checked, because the -1 of a lost guard
        // would satisfy a distance below 101.
        ASSERT_GE(nDistance, 0) << "the guard was lost at leg " << nLeg;
        EXPECT_LT(nDistance, 101) << "leg " << nLeg;
    }
    Step(200);
    // This call also refreshes nGuardX and nGuardY, which the next line compares with the start,
    // so the two lines must keep their order.
    EXPECT_LE(Look(&nGuardX, &nGuardY), 24) << "the guard stays near a player who stands";
    // The offsets along both axes are added: 6 and 4 make 10 and fail, 6 and 5 make 11 and pass.
    EXPECT_GT(std::abs(nGuardX - nStartX) + std::abs(nGuardY - nStartY), 10) << "the guard never moved";
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        LevelWarpPlayer(ptGame, hPlayer, LEVEL_THORNFIELD, 0);
        EXPECT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPlayer)), LEVEL_THORNFIELD);
        SrvUnlockGame(ptGame);
    }
    int32_t nNear = -1;
    // Waits up to 100 times 5 frames. A negative value means the guard is not yet on the player's
    // new level, so the wait goes on for that as well as for a guard still further off than 50.
    for (int32_t i = 0; i < 100 && (nNear < 0 || nNear > 50); ++i)
    {
        Step(5);
        nNear = Look(&nGuardX, &nGuardY);
    }
    // Checked apart from the upper bound, which -1 would also meet, so a guard left behind is told
    // from one that came through but stayed too far away.
    EXPECT_GE(nNear, 0) << "the guard did not come through the warp";
    EXPECT_LE(nNear, 50);
    tClient.Leave();
    SrvPumpNetwork();
    Step(5);
}

// The first class a level draws whose AI is the row, or -1.
int32_t LevelClassOnRow(int32_t nAi)
{
    // Levels are searched in table order and each list from its start, so the result depends only
    // on the tables and not on the seed.
    for (int32_t nLevel = 0; nLevel < sgtDataTables.nLevelData; ++nLevel)
    {
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(static_cast<LEVELID>(nLevel));
        for (int32_t i = 0; ptLevel != nullptr && i < ptLevel->nMonCount; ++i)
        {
            // The level's list holds classes, and the AI row is found through the class's own
            // monster row; a class without a row is skipped.
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(ptLevel->nMon[i]);
            if (ptRow != nullptr && ptRow->nAI == nAi)
            {
                return ptLevel->nMon[i];
            }
        }
    }
    // No class can be -1, so callers test for a result of at least 0 before they spawn anything.
    return -1;
}

// Corpse users that the levels place, beside a player on a wild level and a
// fresh corpse: the feeder eats a beast's corpse; the raiser turns to a fallen
// member of its pack with its raising sequence and comes out of it again.
enum class eCORPSEUSE
{
    // Taken as done when the corpse can no longer be found as a unit in the game.
    EAT,
    // Taken as done when the user has been in its sequence with the corpse as its target and is
    // then seen out of that sequence.
    RAISE,
};

// Adds only the parameter to the fixture, so the seed, the tables, the host and Step work as in
// the plain tests.
class AiCorpseHostTest : public AiHostTest, public testing::WithParamInterface<eCORPSEUSE>
{
};

TEST_P(AiCorpseHostTest, ALevelsCorpseUserUsesACorpseNearIt)
{
    const bool bEat = GetParam() == eCORPSEUSE::EAT;
    const int32_t nUser = LevelClassOnRow(bEat ? kFeederRow : kRaiserRow);
    ASSERT_GE(nUser, 0) << "no level places the corpse user";
    const uint16_t wGameId = m_tHost.CreateGame("Corpses");
    katest::ScriptedClient tClient(CLIENT, wGameId, "Watcher");
    ASSERT_TRUE(m_tHost.Enter(tClient));
    uint32_t dwCorpse = 0;
    uint32_t dwUser = 0;
    int32_t nFullLife = 0;
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        ASSERT_NE(hPlayer, nullptr);
        LevelWarpPlayer(ptGame, hPlayer, LEVEL_THORNFIELD, 0);
        // Read before any monster is spawned beside the player; the watch below puts the life back
        // to this value on each frame.
        nFullLife = StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
        HUNIT hUser = MonSpawnAtUnit(ptGame, hPlayer, nUser, MONMODE_NEUTRAL, 6, 0);
        ASSERT_NE(hUser, nullptr);
        dwUser = UnitGetId(hUser);
        HUNIT hDead = nullptr;
        if (bEat)
        {
            // The feeder needs a corpse from outside, so a lurcher is spawned just to be killed.
            hDead = MonSpawnAtUnit(ptGame, hPlayer, MONSTER_PACK_LURCHER, MONMODE_NEUTRAL, 8, 0);
        }
        else
        {
            // The raiser came with its pack; one of them falls.
            SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &hDead,
                              [](SGAMEDATA*, HUNIT hUnit, void* pData)
                              {
                                  // Picks a minion: it has an owner other than itself, and that
                                  // owner is its own owner, which marks a leader. Each match
                                  // overwrites hDead, so the last one visited is the one that
                                  // falls.
                                  HUNIT hLeader = AIGetOwner(hUnit);
                                  if (hLeader != nullptr && hLeader != hUnit &&
                                      AIGetOwner(hLeader) == hLeader)
                                  {
                                      *static_cast<HUNIT*>(pData) = hUnit;
                                  }
                                  return 0;
                              });
        }
        // Catches both ways to end up without a victim: the lurcher did not spawn, or no minion
        // was found.
        ASSERT_NE(hDead, nullptr);
        // The id is taken before the kill and is what the watch searches by, since an eaten corpse
        // is recognised by the search coming back empty.
        dwCorpse = UnitGetId(hDead);
        SUnitDmgKillUnit(ptGame, hDead, hPlayer, 0);
        SrvUnlockGame(ptGame);
    }
    bool bUsed = false;
    bool bRaising = false;
    for (int nFrame = 0; nFrame < kCorpseFrames && !bUsed; ++nFrame)
    {
        Step(1);
        if (nFrame % 100 == 0)
        {
            tClient.Ping(static_cast<uint32_t>(nFrame * 40));
            SrvPumpNetwork();
        }
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hCorpse = SUnitFindUnit(ptGame, UNIT_MONSTER, dwCorpse);
        HUNIT hUser = SUnitFindUnit(ptGame, UNIT_MONSTER, dwUser);
        ASSERT_NE(hUser, nullptr);
        // For the raiser, use takes at least two frames to see. A frame in the sequence aimed at
        // the corpse sets bRaising, which then stays set, and a later frame out of the sequence
        // sets bUsed. A sequence aimed at something else does not count.
        const bool bInSequence = UnitGetMode(hUser) == MONMODE_SEQUENCE;
        bUsed = bEat ? hCorpse == nullptr : bRaising && !bInSequence;
        bRaising = bRaising || (bInSequence && SUnitGetPathTarget(ptGame, hUser) == hCorpse);
        // The player stands until the corpse has been used.
        StatsSetUnitStat(ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0), STAT_LIFE, nFullLife, 0);
        SrvUnlockGame(ptGame);
    }
    // The message tells two failures apart: with bRaising set the user began on the corpse but did
    // not finish, without it the corpse was never taken up.
    EXPECT_TRUE(bUsed) << (bRaising ? "the raiser never left its sequence" : "the corpse was left alone");
    tClient.Leave();
    SrvPumpNetwork();
    Step(5);
}

// Runs the test body once per value, each time with a new fixture and so with a host and a game of
// its own.
INSTANTIATE_TEST_SUITE_P(Uses, AiCorpseHostTest, testing::Values(eCORPSEUSE::EAT, eCORPSEUSE::RAISE));

} // namespace

} // namespace AiHostTestLocal
