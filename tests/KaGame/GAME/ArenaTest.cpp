// Arena scores from kills, by the bundled arena row (Suicide -10, PlayerKill 10,
// PlayerKillPercent 25, MonsterKill 1, PlayerDeath -5, PlayerDeathPercent 10, MonsterDeath -2).
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Game.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"

namespace
{

// Runs arena scoring on two players and a monster in one locked game, and reads the results back
// through the scores, the game's flags and a player's changed mark. The fixture builds the units
// by hand: both players get a player info and an arena record, the monster only its type. SetScore
// writes straight into that record, so it works only between ArenaAllocUnit and ArenaFreeUnit. The
// tables are loaded once and shared by the suite.
class ArenaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("arena")));
        ASSERT_NE(m_ptGame, nullptr);
        for (int nPlayer = 0; nPlayer < 2; ++nPlayer)
        {
            m_tPlayers[nPlayer].eType = UNIT_PLAYER;
            m_tPlayers[nPlayer].uTypeData.ptPlrInfo = &m_tInfos[nPlayer];
            // The type and the player info must be in place first, because the arena record hangs
            // off the info as ptArenaUnit.
            ArenaAllocUnit(m_ptGame, &m_tPlayers[nPlayer]);
        }
        m_tMonster.eType = UNIT_MONSTER;
    }
    void TearDown() override
    {
        for (SUNIT& tPlayer : m_tPlayers)
        {
            ArenaFreeUnit(m_ptGame, &tPlayer);
        }
        SrvUnlockGame(m_ptGame);
    }
    void SetScore(int nPlayer, int32_t nScore) { m_tInfos[nPlayer].ptArenaUnit->nScore = nScore; }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost;
    SGAMEDATA* m_ptGame = nullptr;
    SPLAYERINFO m_tInfos[2]{};
    SUNIT m_tPlayers[2]{};
    SUNIT m_tMonster{};
};

TEST_F(ArenaTest, KillsScoreByTheArenaRow)
{
    // A killer score of 55: 25 percent of it is 13 (truncated); then 10 percent of the
    // victim's new 43 gives the killer 4.
    SetScore(0, 20);
    SetScore(1, 55);
    // The order of the steps shows in the numbers: 25 percent is taken of 55, before the 5 points
    // go (of 50 it would be 12), and 10 percent of 43, after the gain (of 20 it would be 2).
    ArenaUnitKilled(m_ptGame, &m_tPlayers[0], &m_tPlayers[1]);
    EXPECT_EQ(ArenaGetScore(&m_tPlayers[0]), 20 + 10 + 13);
    EXPECT_EQ(ArenaGetScore(&m_tPlayers[1]), 55 - 5 + 4);
    EXPECT_TRUE(ArenaGetFlags(m_ptGame) & ARENA_FLAG_SCORES_CHANGED);

    const struct
    {
        SUNIT* ptVictim;
        SUNIT* ptKiller;
        int32_t nExpected0;
        int32_t nExpected1;
    } tCases[] = {
        {&m_tPlayers[0], &m_tPlayers[0], -10, 0}, {&m_tMonster, &m_tPlayers[1], 0, -2},
        {&m_tPlayers[0], &m_tMonster, 1, 0},      {&m_tPlayers[0], nullptr, 0, 0},
        {&m_tMonster, &m_tMonster, 0, 0},
    };
    for (const auto& tCase : tCases)
    {
        // With both scores at 0 no percent share can show, so the expected numbers are the row's
        // flat values alone.
        SetScore(0, 0);
        SetScore(1, 0);
        ArenaUnitKilled(m_ptGame, tCase.ptVictim, tCase.ptKiller);
        EXPECT_EQ(ArenaGetScore(&m_tPlayers[0]), tCase.nExpected0);
        EXPECT_EQ(ArenaGetScore(&m_tPlayers[1]), tCase.nExpected1);
    }
    ArenaUpdateUnit(m_ptGame, &m_tPlayers[0]);
    EXPECT_EQ(m_tInfos[0].ptArenaUnit->bChanged, 0);
    ArenaClearScoreFlag(m_ptGame);
    EXPECT_FALSE(ArenaGetFlags(m_ptGame) & ARENA_FLAG_SCORES_CHANGED);
}

TEST_F(ArenaTest, ScoreKindOutOfRangeIsFatal)
{
    EXPECT_DEATH(ArenaAddScore(m_ptGame, &m_tPlayers[0], &m_tPlayers[1], NUM_ARENA_SCORES),
                 "eScore < NUM_ARENA_SCORES");
    // Kind 0 is in range, so what stops this call is the check on the unit type.
    EXPECT_DEATH(ArenaAddScore(m_ptGame, &m_tMonster, &m_tPlayers[1], 0), "UNIT_PLAYER");
}

} // namespace
