// The rising corpse class on the bundled data, in a game a client has joined:
// one killed beside the player gets up again after its delay, and so does the
// corpse laid by the special placement of the class; a field level lists it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterRiseTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 31;
constexpr int32_t kSpecialRisingCorpse = 32;
constexpr int kRiseFrames = 1000; // the class rises 801 frames after its death

enum class eLAID
{
    KILLED,
    SPECIAL_CORPSE,
};

class MonsterRiseTest : public ::testing::TestWithParam<eLAID>
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void Step(int nFrames) { m_tHost.StepFrames(nFrames, CLIENT); }

    // The riser's state under the game's lock: -1 gone, 0 dead, else its life;
    // its mode goes to *peMode.
    int32_t Life(uint32_t dwId, int32_t* peMode = nullptr)
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        EXPECT_NE(ptGame, nullptr);
        HUNIT hRiser = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId);
        int32_t nLife = -1;
        if (hRiser != nullptr)
        {
            nLife = SUnitIsDead(hRiser) ? 0 : StatsGetUnitStat(hRiser, STAT_LIFE, 0);
            if (peMode != nullptr)
            {
                *peMode = UnitGetMode(hRiser);
            }
        }
        SrvUnlockGame(ptGame);
        return nLife;
    }

    // Kills the riser, credited to the client's player.
    void Kill(uint32_t dwId)
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hRiser = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        ASSERT_NE(hRiser, nullptr);
        SUnitDmgKillUnit(ptGame, hRiser, hPlayer, 0);
        SrvUnlockGame(ptGame);
    }

    // Steps until the dead riser lives again; the frames it took, or -1.
    int StepUntilRisen(uint32_t dwId)
    {
        for (int nFrame = 0; nFrame < kRiseFrames; nFrame += 5)
        {
            if (Life(dwId) > 0)
            {
                return nFrame;
            }
            Step(5);
        }
        return -1;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost;
};

TEST_P(MonsterRiseTest, TheCorpseGetsUpAgain)
{
    const uint16_t wGameId = m_tHost.CreateGame("Risen");
    katest::ScriptedClient tClient(CLIENT, wGameId, "Witness");
    ASSERT_TRUE(m_tHost.Enter(tClient));
    Step(10);
    uint32_t dwRiser = 0;
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, CLIENT), 0);
        ASSERT_NE(hPlayer, nullptr);
        HUNIT hRiser = nullptr;
        if (GetParam() == eLAID::KILLED)
        {
            hRiser = MonSpawnAtUnit(ptGame, hPlayer, MONSTER_GRAVE_RISER, MONMODE_NEUTRAL, 6, 0);
            ASSERT_NE(hRiser, nullptr);
            ASSERT_FALSE(SUnitIsDead(hRiser));
            SUnitDmgKillUnit(ptGame, hRiser, hPlayer, 0);
        }
        else
        {
            const int32_t nId =
                sgtDataTables.nMonsterStats + DataTablesGetSuperUniqueCount() + kSpecialRisingCorpse;
            hRiser = MonSpawnById(ptGame, UnitGetRoom(hPlayer), nId, UnitGetPosX(hPlayer) + 6,
                                  UnitGetPosY(hPlayer), MONMODE_NEUTRAL);
            ASSERT_NE(hRiser, nullptr);
        }
        EXPECT_EQ(UnitGetClass(hRiser), MONSTER_GRAVE_RISER);
        dwRiser = UnitGetId(hRiser);
        SrvUnlockGame(ptGame);
    }
    Step(5);
    ASSERT_EQ(Life(dwRiser), 0) << "the riser lies dead first";
    const int nFrames = StepUntilRisen(dwRiser);
    ASSERT_GT(nFrames, 0) << "still a corpse after " << kRiseFrames << " frames";
    EXPECT_GT(nFrames, 100) << "it rose at once";
    // It finishes getting up and stands among the living.
    Step(60);
    int32_t eMode = MONMODE_DEAD;
    EXPECT_GT(Life(dwRiser, &eMode), 0);
    EXPECT_NE(eMode, MONMODE_SKILL1);
    EXPECT_NE(eMode, MONMODE_DEATH);
    EXPECT_NE(eMode, MONMODE_DEAD);
    // Killed again it rises a second time, and after that stays down.
    Kill(dwRiser);
    EXPECT_GT(StepUntilRisen(dwRiser), 0) << "the second rise";
    Step(60);
    Kill(dwRiser);
    Step(5);
    EXPECT_EQ(StepUntilRisen(dwRiser), -1) << "a third rise";
    EXPECT_EQ(Life(dwRiser), 0);
}

INSTANTIATE_TEST_SUITE_P(Laid, MonsterRiseTest, testing::Values(eLAID::KILLED, eLAID::SPECIAL_CORPSE));

TEST(MonsterRise, AFieldLevelListsTheRiser)
{
    const katest::BundledTables tTables;
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(LEVEL_DUNE_ROAD);
    ASSERT_NE(ptLevel, nullptr);
    bool bListed = false;
    for (int32_t nSlot = 0; nSlot < LEVEL_MONSTER_SLOTS; ++nSlot)
    {
        bListed = bListed || ptLevel->nMon[nSlot] == MONSTER_GRAVE_RISER;
    }
    EXPECT_TRUE(bListed);
}

} // namespace

} // namespace MonsterRiseTestLocal
