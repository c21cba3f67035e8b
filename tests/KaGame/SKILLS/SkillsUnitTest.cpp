// The unit helpers that skill handlers share.
#include <gtest/gtest.h>

#include "SkillsFixture.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

using SkillsUnitTest = katest::SkillsFixture;

TEST_F(SkillsUnitTest, BaseVelocityAndMeleeReachComeFromTheRows)
{
    HUNIT hPlayer = Player();
    HUNIT hMonster = Monster();
    // Velocities are scaled by 256, so a walk velocity of 6 in the row reads as 1536.
    EXPECT_EQ(SkillsGetBaseVelocity(hPlayer), sgtDataTables.ptCharStats[hPlayer->nClass].nWalkVelocity * 256);
    EXPECT_EQ(SkillsGetBaseVelocity(hMonster), DataTablesGetMonStats(MONSTER_THRALL)->nVelocity * 256);
    // 1536 is 6 * 256, the value given both for a missile and for no unit at all.
    EXPECT_EQ(SkillsGetBaseVelocity(Missile()), 1536);
    EXPECT_EQ(SkillsGetBaseVelocity(nullptr), 1536);
    EXPECT_EQ(SkillsGetMeleeReach(hMonster), UnitGetMeleeRange(hMonster) + 4);
}

TEST_F(SkillsUnitTest, VitalsAboveTheirMaximaComeDown)
{
    HUNIT hPlayer = Player();
    for (const int32_t nStat : {STAT_MAX_LIFE, STAT_MAX_MANA, STAT_MAX_STAMINA})
    {
        StatsSetUnitStat(hPlayer, nStat, 100 * kPoint, 0);
    }
    // Life and stamina start above their maxima and mana below, so the clamp has to lower two of
    // them and leave mana at 40 points.
    StatsSetUnitStat(hPlayer, STAT_LIFE, 150 * kPoint, 0);
    StatsSetUnitStat(hPlayer, STAT_MANA, 40 * kPoint, 0);
    StatsSetUnitStat(hPlayer, STAT_STAMINA, 101 * kPoint, 0);
    SkillsClampVitals(hPlayer);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_LIFE, 0), StatsGetMaxLife(hPlayer));
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_MANA, 0), 40 * kPoint);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_STAMINA, 0), StatsGetMaxStamina(hPlayer));
}

TEST_F(SkillsUnitTest, AStunLastsAHundredFramesAndIsMovedWhenRenewed)
{
    HUNIT hMonster = Monster();
    // The game does not step during this test, so one frame number serves as the base for both
    // stuns.
    const auto nNow = static_cast<int32_t>(m_ptGame->dwFrame);
    SkillsStunMonster(m_ptGame, Player(), hMonster, 100);
    ASSERT_TRUE(StatsGetState(hMonster, STATE_STUNNED));
    SSTATLIST* ptList = StatsGetListByState(hMonster, STATE_STUNNED);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), nNow + 100);
    EXPECT_EQ(UnitGetMode(hMonster), MONMODE_NEUTRAL);
    SkillsStunMonster(m_ptGame, Player(), hMonster, 40);
    // Renewing keeps the same list and overwrites its expiry, even with an earlier frame. Stunned
    // at frame 10 for 100 frames, the list ends at 110; renewed for 40, it ends at 50.
    EXPECT_EQ(StatsGetListByState(hMonster, STATE_STUNNED), ptList);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), nNow + 40);
    bool bEnd = false;
    // The expiry frame on the list is not enough: an event must also be due at the new frame.
    for (const katest::UnitEvent& tEvent : Events(hMonster, {UNIT_EVENT_LIST_EXPIRES}))
    {
        bEnd = bEnd || tEvent.nFrame == nNow + 40;
    }
    EXPECT_TRUE(bEnd);
    // Players, and monsters that cannot be interrupted, are not stunned.
    HUNIT hPlayer = Player();
    SkillsStunMonster(m_ptGame, hMonster, hPlayer, 100);
    EXPECT_FALSE(StatsGetState(hPlayer, STATE_STUNNED));
    // A fresh monster is needed, as the first one already carries the stunned state.
    HUNIT hSteady = Monster();
    StatsSetState(hSteady, STATE_UNINTERRUPTABLE, 1);
    SkillsStunMonster(m_ptGame, hPlayer, hSteady, 100);
    EXPECT_FALSE(StatsGetState(hSteady, STATE_STUNNED));
}

TEST_F(SkillsUnitTest, AForcedAttackStartsTheAttackModeAtTheTarget)
{
    HUNIT hMonster = Monster();
    HUNIT hTarget = Player();
    EXPECT_EQ(SkillsForceAttack(m_ptGame, hMonster, hTarget), 1);
    EXPECT_EQ(UnitGetMode(hMonster), MONMODE_ATTACK1);
    // The attack mode is entered directly, without a used skill on the monster.
    EXPECT_EQ(UnitGetUsedSkill(hMonster), nullptr);
}

TEST_F(SkillsUnitTest, AMinionLeavesItsMonsterOwner)
{
    HUNIT hLeader = Monster();
    HUNIT hMinion = Monster();
    // The link has two sides: the minion records its owner by id and type, and the leader takes
    // the minion into its own group. The assertion below makes sure the link exists, so a null
    // owner afterwards comes from the detaching.
    AISetOwner(m_ptGame, hMinion, UnitGetId(hLeader), UNIT_MONSTER, 0, 0);
    AIAddMinion(m_ptGame, hLeader, hMinion);
    ASSERT_EQ(AIGetOwner(hMinion), hLeader);
    SkillsDetachFromMonsterOwner(hMinion);
    EXPECT_EQ(AIGetOwner(hMinion), nullptr);
}

TEST_F(SkillsUnitTest, ThePermanentVelocityListAndTheCorpseSearch)
{
    HUNIT hMonster = Monster();
    // The rate is read first because the change is relative: the attached list adds -25 to
    // whatever the monster already has.
    const int32_t nBefore = StatsGetUnitStat(hMonster, STAT_ATTACK_RATE, 0);
    SkillsAttachStat68List(hMonster, -25);
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_ATTACK_RATE, 0), nBefore - 25);
    // No corpse near, and none at all below level 1.
    EXPECT_EQ(SkillsFindTargetNear(hMonster, hMonster, kSkill, 1), nullptr);
    EXPECT_EQ(SkillsFindTargetNear(hMonster, hMonster, kSkill, 0), nullptr);
    // Without a unit in the second argument the search also returns null, even at level 1.
    EXPECT_EQ(SkillsFindTargetNear(hMonster, nullptr, kSkill, 1), nullptr);
}

} // namespace
