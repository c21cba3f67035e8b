// The bundled world in each difficulty as a client meets it: a new character
// put on the first wild level comes near its monsters and they hurt him (in
// nightmare and hell by their own damage columns, beyond the little any strike
// takes), and the uniques made there can carry the cross-firing modifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterBundledFightTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 41;
constexpr int32_t kSight = 20;
constexpr int32_t kStrikeReach = 30; // a shooter's distance included
// In nightmare and hell a strike of the wild level's monsters takes more than
// a new character's few points of life a strike at the least deals.
constexpr int32_t kHardHit = 3 << 8;
constexpr int32_t kSeed = 4711;
constexpr uint32_t kDifficultyShift = 12;
// The modifiers that fire a cross of missiles: ids the unique draw alone gives.
constexpr uint8_t kCrossModifiers[] = {MONUMOD_SPARKCROSS, MONUMOD_FROSTCROSS, MONUMOD_VENOMCROSS};
constexpr int kUniques = 12;

struct SNEAREST
{
    HUNIT hPlayer = nullptr;
    HUNIT hMonster = nullptr;
    int32_t nDistance = 0x7FFFFFFF;
};

class MonsterBundledFightTest : public ::testing::TestWithParam<uint8_t>
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override { SrvSetFixedSeed(kSeed); }
    void TearDown() override { SrvSetFixedSeed(m_nHostSeed); }

    void Step(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            katest::TakeServerCommands(CLIENT, nullptr);
            Watch();
        }
    }

    // After each frame: the player's life, and whether it fell while a
    // monster near him stood in an attack, cast, skill or sequence mode.
    void Watch()
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        if (ptGame == nullptr)
        {
            return;
        }
        const HUNIT hPlayer = Player(ptGame);
        const int32_t nLife = hPlayer != nullptr ? StatsGetUnitStat(hPlayer, STAT_LIFE, 0) : m_nLife;
        if (m_nLife >= 0 && nLife < m_nLife && hPlayer != nullptr)
        {
            struct SSTRIKE
            {
                HUNIT hPlayer;
                bool bStriking;
            } tStrike{hPlayer, false};
            SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tStrike,
                              [](SGAMEDATA*, HUNIT hUnit, void* pData)
                              {
                                  auto* ptStrike = static_cast<SSTRIKE*>(pData);
                                  const int32_t eMode = UnitGetMode(hUnit);
                                  const bool bAction = (eMode >= MONMODE_ATTACK1 && eMode <= MONMODE_SKILL4 &&
                                                        eMode != MONMODE_BLOCK) ||
                                                       eMode == MONMODE_SEQUENCE;
                                  if (bAction && UnitGetDistance(hUnit, ptStrike->hPlayer) <= kStrikeReach)
                                  {
                                      ptStrike->bStriking = true;
                                  }
                                  return 0;
                              });
            if (tStrike.bStriking)
            {
                m_bStruck = true;
                m_nHardestHit = std::max(m_nHardestHit, m_nLife - nLife);
            }
        }
        if (hPlayer != nullptr)
        {
            m_nLife = nLife;
        }
        SrvUnlockGame(ptGame);
    }

    static HUNIT Player(SGAMEDATA* ptGame)
    {
        SCLIENT* ptClient = ClientGetFromId(ptGame, CLIENT);
        return ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
    }

    // The nearest living monster of the player's level, under the game's lock.
    static SNEAREST Nearest(SGAMEDATA* ptGame)
    {
        SNEAREST tNear;
        tNear.hPlayer = Player(ptGame);
        if (tNear.hPlayer == nullptr)
        {
            return tNear;
        }
        SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tNear,
                          [](SGAMEDATA*, HUNIT hUnit, void* pData)
                          {
                              auto* ptNear = static_cast<SNEAREST*>(pData);
                              const HROOM hRoom = UnitGetRoom(hUnit);
                              const int32_t nDistance = UnitGetDistance(hUnit, ptNear->hPlayer);
                              if (hRoom != nullptr && DungeonGetRoomLevelId(hRoom) == LEVEL_THORNFIELD &&
                                  !SUnitIsDead(hUnit) && nDistance < ptNear->nDistance)
                              {
                                  ptNear->hMonster = hUnit;
                                  ptNear->nDistance = nDistance;
                              }
                              return 0;
                          });
        return tNear;
    }

    // The client runs toward the nearest monster until it is within sight.
    bool ComeNear()
    {
        for (int nTry = 0; nTry < 80; ++nTry)
        {
            SGAMEDATA* ptGame = SrvLockGame(CLIENT);
            if (ptGame == nullptr)
            {
                return false;
            }
            const SNEAREST tNear = Nearest(ptGame);
            const bool bFound = tNear.hMonster != nullptr;
            const bool bNear = bFound && tNear.nDistance <= kSight;
            const int32_t nFromX = bFound ? UnitGetPosX(tNear.hPlayer) : 0;
            const int32_t nFromY = bFound ? UnitGetPosY(tNear.hPlayer) : 0;
            const int32_t nToX = bFound ? UnitGetPosX(tNear.hMonster) : 0;
            const int32_t nToY = bFound ? UnitGetPosY(tNear.hMonster) : 0;
            SrvUnlockGame(ptGame);
            if (!bFound || bNear)
            {
                return bNear;
            }
            katest::SendRunToward(CLIENT, nFromX, nFromY, nToX, nToY);
            Step(8);
        }
        return false;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    int32_t m_nHostSeed = SrvGetFixedSeed();
    int32_t m_nLife = -1; // -1 until the player stands on the wild level
    bool m_bStruck = false;
    int32_t m_nHardestHit = 0; // the most life one frame of strikes took
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
};

TEST_P(MonsterBundledFightTest, TheWildLevelsMonstersHurtANewCharacterAndItsUniquesCanFireCrosses)
{
    const uint8_t bDifficulty = GetParam();
    const uint16_t wGameId = m_tHost.CreateGame(
        "Fight", GAMEFLAG_REQUIRED | (static_cast<uint32_t>(bDifficulty) << kDifficultyShift));
    ASSERT_NE(wGameId, 0);
    katest::ScriptedClient tClient(CLIENT, wGameId, "Newcomer");
    ASSERT_TRUE(m_tHost.Enter(tClient));
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        EXPECT_EQ(ptGame->bDifficulty, bDifficulty);
        HUNIT hPlayer = Player(ptGame);
        ASSERT_NE(hPlayer, nullptr);
        LevelWarpPlayer(ptGame, hPlayer, LEVEL_THORNFIELD, 0);
        m_nLife = StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
        SrvUnlockGame(ptGame);
    }
    ASSERT_GT(m_nLife, 0);
    // The level's rooms around the player fill; he comes near a monster and
    // stands still while the monsters come and strike.
    Step(25);
    if (!m_bStruck)
    {
        ASSERT_TRUE(ComeNear()) << "no monster on level " << LEVEL_THORNFIELD;
    }
    for (int nFrame = 0; nFrame < 3000 && !m_bStruck; ++nFrame)
    {
        Step(1);
        if (nFrame % 100 == 0)
        {
            tClient.Ping(static_cast<uint32_t>(nFrame * 40));
            SrvPumpNetwork();
        }
    }
    EXPECT_TRUE(m_bStruck) << "no monster of level " << LEVEL_THORNFIELD << " hurt the player in difficulty "
                           << static_cast<int>(bDifficulty);
    if (bDifficulty > 0)
    {
        EXPECT_GE(m_nHardestHit, kHardHit) << "the strikes of difficulty " << static_cast<int>(bDifficulty)
                                           << " took no more than the least a strike takes";
    }

    // Uniques of the nearest monster's class, made as the population makes
    // them: the draw gives the cross-firing modifiers to some.
    std::set<int> sGiven;
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        const SNEAREST tNear = Nearest(ptGame);
        ASSERT_NE(tNear.hMonster, nullptr);
        const int32_t nClass = UnitGetClass(tNear.hMonster);
        const HROOM hRoom = UnitGetRoom(tNear.hMonster);
        for (int nUnique = 0; nUnique < kUniques; ++nUnique)
        {
            const HUNIT hBoss = MonUniqueSpawnBoss(ptGame, hRoom, nullptr, nClass, 0, 0, 0);
            const uint8_t* pbIds = hBoss != nullptr ? MonsterGetModifierIds(hBoss) : nullptr;
            for (int nSlot = 0; pbIds != nullptr && nSlot < 9 && pbIds[nSlot] != 0; ++nSlot)
            {
                sGiven.insert(pbIds[nSlot]);
            }
        }
        SrvUnlockGame(ptGame);
    }
    EXPECT_TRUE(std::any_of(std::begin(kCrossModifiers), std::end(kCrossModifiers),
                            [&](uint8_t bId) { return sGiven.count(bId) != 0; }))
        << "no unique drew a cross modifier";
    tClient.Leave();
    SrvPumpNetwork();
    Step(5);
}

INSTANTIATE_TEST_SUITE_P(EachDifficulty, MonsterBundledFightTest, ::testing::Values(0, 1, 2));

} // namespace

} // namespace MonsterBundledFightTestLocal
