// End bosses: the weighted choice, the threat score that draws the boss to
// a hidden, dying player, target lists it cannot score, the ranged weights
// of a boss that has made its copies, the copy that dies with its boss, and
// the twin boss's forced actions.
#include <gtest/gtest.h>

#include <array>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

namespace
{

class AiBossTest : public katest::AiRowFixture
{
protected:
    AiBossTest()
    {
        m_tRow2->dwModes |= 1u << MONMODE_DEATH;
        m_tRow->dwFlags |= 1u << MONSTATSFLAG_KILLABLE;
        RunFrames(1);
    }
    static bool Dying(HUNIT hUnit)
    {
        return UnitGetMode(hUnit) == MONMODE_DEATH || UnitGetMode(hUnit) == MONMODE_DEAD;
    }
};

TEST_F(AiBossTest, WeightedChoiceFollowsTheWeights)
{
    HUNIT hUnit = MonsterAt(10, 60);
    const std::array<int32_t, 4> anNone = {0, 0, 0, 0};
    EXPECT_EQ(AIWeightedChoice(hUnit, anNone.data(), 4), 1);
    EXPECT_EQ(AIWeightedChoiceOr(hUnit, anNone.data(), 4, 11), 11);
    const std::array<int32_t, 4> anWeights = {10, 0, 30, 60};
    std::array<int32_t, 4> anSeen{};
    constexpr int32_t kDraws = 10000;
    for (int32_t i = 0; i < kDraws; ++i)
    {
        ++anSeen[AIWeightedChoice(hUnit, anWeights.data(), 4)];
    }
    for (size_t i = 0; i < anWeights.size(); ++i)
    {
        EXPECT_NEAR(anSeen[i] * 100.0 / kDraws, anWeights[i], 2.0) << i;
    }
}

// A hidden player below a fifth of his life outscores a healthy one at the
// same distance; a monster of threat 1 never scores.
TEST_F(AiBossTest, TheHiddenDyingPlayerIsChosen)
{
    HUNIT hBoss = Thinker(135, 30, 60);
    HUNIT hHealthy = PlayerAt(38, 60);
    HUNIT hDying = PlayerAt(30, 68);
    SetLife(hHealthy, 100);
    SetLife(hDying, 10);
    StatsSetState(hDying, STATE_CHILLED, 1);
    int32_t nScore = 0;
    int32_t nCount = 0;
    EXPECT_EQ(AIBossChooseTarget(m_ptGame, hBoss, &nScore, &nCount, nullptr, AIBossCullTarget), hDying);
    EXPECT_EQ(nCount, 2);
    EXPECT_GE(nScore, AIBossScoreTarget(hBoss, hHealthy, nullptr) + 700 / 22);

    // Without a cull nobody is scored; a missing boss or target is culled.
    EXPECT_EQ(AIBossChooseTarget(m_ptGame, hBoss, &nScore, &nCount, nullptr, nullptr), nullptr);
    EXPECT_EQ(nCount, 0);
    EXPECT_FALSE(AIBossCullTarget(nullptr, hDying));
    EXPECT_FALSE(AIBossCullTarget(hBoss, nullptr));

    HUNIT hPet = MonsterAt(34, 60);
    m_tRow->nThreat = 1;
    EXPECT_EQ(AIBossScoreTarget(hBoss, hPet, nullptr), 0);
    m_tRow->nThreat = 5;
    EXPECT_GE(AIBossScoreTarget(hBoss, hPet, nullptr), 1);
}

// A list whose head is not a player is passed over, the other lists count.
TEST_F(AiBossTest, AListHeadedByAMonsterIsSkipped)
{
    HUNIT hBoss = Thinker(135, 30, 60);
    HUNIT hPlayer = PlayerAt(38, 60);
    HUNIT hHead = MonsterAt(34, 64);
    STARGETNODE* ptHead = nullptr;
    for (STARGETNODE* ptList : m_ptGame->ptTargetLists)
    {
        ptHead = ptList != nullptr && ptList->hUnit == hPlayer ? ptList : ptHead;
    }
    ASSERT_NE(ptHead, nullptr);
    ptHead->hUnit = hHead;
    int32_t nScore = 0;
    int32_t nCount = 0;
    EXPECT_EQ(AIBossChooseTarget(m_ptGame, hBoss, &nScore, &nCount, nullptr, AIBossCullTarget), nullptr);
    EXPECT_EQ(nCount, 0);
    ptHead->hUnit = hPlayer;
}

// After two copies the ranged choice never makes a third; before, it may.
TEST_F(AiBossTest, TwoCopiesEndTheCopyWeight)
{
    HUNIT hBoss = Thinker(135, 30, 60);
    HUNIT hPlayer = PlayerAt(60, 60);
    for (const auto& [nCopies, bMayCopy] : {std::pair{0, true}, std::pair{2, false}, std::pair{3, false}})
    {
        Ai(hBoss)->nParam2 = nCopies;
        bool bCopied = false;
        for (int32_t i = 0; i < 2000; ++i)
        {
            bCopied |= AIBossChooseRangedAction(m_ptGame, Ai(hBoss), hBoss, hPlayer, 1, 0, 0, 10) == 15;
        }
        EXPECT_EQ(bCopied, bMayCopy) << nCopies;
    }
}

// Row 135 and row 140 think again 25 frames later whatever they did; a copy
// whose boss is dead or freed dies at its next think.
TEST_F(AiBossTest, TheCopyDiesWithItsBoss)
{
    PlayerAt(40, 60);
    for (const bool bFree : {false, true})
    {
        SCOPED_TRACE(bFree);
        HUNIT hBoss = Thinker(135, 30, 60);
        Think(hBoss);
        EXPECT_EQ(Wait(hBoss), 25);
        HUNIT hCopy = Thinker(140, 30, 66);
        AISetOwner(m_ptGame, hBoss, UnitGetId(hBoss), UNIT_MONSTER, 1, 0);
        AIAddMinion(m_ptGame, hBoss, hCopy);
        AISetOwner(m_ptGame, hCopy, UnitGetId(hBoss), UNIT_MONSTER, 1, 0);
        Think(hCopy);
        EXPECT_FALSE(Dying(hCopy));
        EXPECT_EQ(Wait(hCopy), 25);
        if (bFree)
        {
            SUnitFreeUnit(m_ptGame, hBoss);
        }
        else
        {
            SUnitDmgKillUnit(m_ptGame, hBoss, nullptr, 1);
            ASSERT_TRUE(Dying(hBoss));
        }
        Think(hCopy);
        EXPECT_TRUE(Dying(hCopy));
        SUnitFreeUnit(m_ptGame, hCopy);
        if (!bFree)
        {
            SUnitFreeUnit(m_ptGame, hBoss);
        }
    }
}

// The copy: a third of the boss's life, linked both ways, counted once; a
// boss with a live copy makes no other.
TEST_F(AiBossTest, TheBossMakesOneCopyAtATime)
{
    katest::ScopedRow<SMONSTERSTATS> tCopyRow(
        const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_EMBERHULK_DOUBLE)));
    *tCopyRow = *DataTablesGetMonStats(MONSTER_THRALL);
    tCopyRow->wId = MONSTER_EMBERHULK_DOUBLE;
    tCopyRow->nAI = 140;
    PlayerAt(40, 60);
    HUNIT hBoss = Thinker(135, 30, 60, 90);
    for (int32_t nTry = 0; nTry < 2; ++nTry)
    {
        Ai(hBoss)->nParam1 = 15;
        Think(hBoss);
    }
    EXPECT_EQ(Ai(hBoss)->nParam2, 1);
    ASSERT_NE(Ai(hBoss)->ptMinions, nullptr);
    HUNIT hCopy = SUnitFindUnit(m_ptGame, UNIT_MONSTER, Ai(hBoss)->ptMinions->dwUnitId);
    ASSERT_NE(hCopy, nullptr);
    EXPECT_EQ(UnitGetClass(hCopy), MONSTER_EMBERHULK_DOUBLE);
    EXPECT_EQ(AIGetOwner(hCopy), hBoss);
    EXPECT_EQ(StatsGetUnitStat(hCopy, STAT_MAX_LIFE, 0), (100 << 8) / 3);
    EXPECT_EQ(StatsGetUnitStat(hCopy, STAT_LIFE, 0), (90 << 8) / 3);
    EXPECT_NE(hCopy->dwFlags & 0x04000000u, 0u);
}

// As bundled, the copy's class is a fighter of its own that thinks as a
// boss's copy (row 140) and stands with its boss.
TEST_F(AiBossTest, TheBundledCopyClassIsAFighterThatThinksAsTheCopy)
{
    const SMONSTERSTATS* ptCopyRow = DataTablesGetMonStats(MONSTER_EMBERHULK_DOUBLE);
    ASSERT_NE(ptCopyRow, nullptr);
    EXPECT_EQ(ptCopyRow->nAI, 140);
    PlayerAt(40, 60);
    HUNIT hBoss = Thinker(135, 30, 60, 90);
    for (int32_t nTry = 0; nTry < 2; ++nTry)
    {
        Ai(hBoss)->nParam1 = 15;
        Think(hBoss);
    }
    ASSERT_NE(Ai(hBoss)->ptMinions, nullptr) << "the boss made a copy";
    HUNIT hCopy = SUnitFindUnit(m_ptGame, UNIT_MONSTER, Ai(hBoss)->ptMinions->dwUnitId);
    ASSERT_NE(hCopy, nullptr);
    EXPECT_EQ(UnitGetClass(hCopy), MONSTER_EMBERHULK_DOUBLE);
    EXPECT_EQ(AIGetOwner(hCopy), hBoss);
    EXPECT_GT(StatsGetUnitStat(hCopy, STAT_LIFE, 0), 0);
}

// The twin's forced actions: a second blow clears the forced action, its
// first skill keeps it, and a skill column below 0 idles.
TEST_F(AiBossTest, TheTwinDoesItsForcedAction)
{
    GiveSkills({{1, MONMODE_SKILL1}});
    HUNIT hPlayer = PlayerAt(31, 60);
    struct SCASE
    {
        int32_t nForced;
        int32_t eMode;
        int32_t nForcedAfter;
    };
    const SCASE atCases[] = {{3, MONMODE_ATTACK2, 0}, {5, -1, 5}, {7, MONMODE_NEUTRAL, 0}};
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(tCase.nForced);
        HUNIT hBoss = Thinker(51, 30, 60);
        Ai(hBoss)->nParam1 = tCase.nForced;
        Think(hBoss);
        if (tCase.eMode >= 0)
        {
            EXPECT_EQ(UnitGetMode(hBoss), tCase.eMode);
        }
        EXPECT_EQ(Ai(hBoss)->nParam1, tCase.nForcedAfter);
        EXPECT_NE(AIFindCommand(hBoss, AI_COMMAND_HOME, 0), nullptr);
        SUnitFreeUnit(m_ptGame, hBoss);
    }
    (void)hPlayer;
}

} // namespace
