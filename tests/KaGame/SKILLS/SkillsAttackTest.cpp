// The generic attack handlers: what each needs before it acts, and the
// unsummon that only takes the owner's own pet.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"
#include "KaGame/UNIT/SUnit.h"

#include "SkillsFixture.h"

namespace
{

using SkillsAttackTest = katest::SkillsFixture;

// Without a target the melee attack, the knockback blow, the target check
// and the melee hit refuse; without an item in hand a throw does; a missile
// handed to a slot never attacks.
TEST_F(SkillsAttackTest, AttacksNeedATargetOrAnItem)
{
    HUNIT hPlayer = Player();
    Arm(hPlayer, kSkill, 1);
    PathSetTargetPos(hPlayer->hPath, 0, 0);
    EXPECT_EQ(sSrvDoFunc001(m_ptGame, hPlayer, kSkill, 1), 0);
    EXPECT_NE(hPlayer->dwFlags & 0x40, 0u) << "the action counts as done";
    EXPECT_EQ(sSrvStFunc02(m_ptGame, hPlayer, kSkill, 1), 0);
    EXPECT_EQ(sSrvStFunc05(m_ptGame, hPlayer, kSkill, 1), 0);
    EXPECT_EQ(sSrvStFunc06(m_ptGame, hPlayer, kSkill, 1), 0);
    EXPECT_EQ(sSrvDoFunc003(m_ptGame, hPlayer, kSkill, 1), 0);
    EXPECT_EQ(sSrvDoFunc005(m_ptGame, hPlayer, kSkill, 1), 0);
    HUNIT hMonster = Monster();
    UnitSetTargetUnit(hPlayer, hMonster);
    EXPECT_EQ(sSrvStFunc05(m_ptGame, hPlayer, kSkill, 1), 1);
    EXPECT_EQ(sSrvStFunc05(m_ptGame, hPlayer, 100000, 1), 0);
    // DO2 without a queued hit on the target: 1, and no state.
    katest::ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    tRow->nAuraTargetState = 29;
    EXPECT_EQ(sSrvDoFunc002(m_ptGame, hPlayer, kSkill, 1), 1);
    EXPECT_EQ(StatsGetState(hMonster, STATE_ARMORWARD), 0);

    HUNIT hMissile = Missile();
    for (const PTSKILLDOFUNC pfnDo :
         {sSrvDoFunc001, sSrvDoFunc002, sSrvDoFunc003, sSrvDoFunc004, sSrvDoFunc005})
    {
        EXPECT_EQ(pfnDo(m_ptGame, hMissile, kSkill, 1), 0);
    }
}

// A to-hit bonus helps the plain blow land; it does not shorten the blow's
// reach, so that a foe beside the player is still struck.
TEST_F(SkillsAttackTest, APlainBlowWithAToHitBonusStrikesTheFoeBeside)
{
    HUNIT hPlayer = Player();
    Arm(hPlayer, kSkill, 1);
    HUNIT hMonster = Monster();
    // At the edge of a player's reach: a blow lands there.
    const int32_t nX = UnitGetPosX(hPlayer) + 4;
    const int32_t nY = UnitGetPosY(hPlayer);
    ASSERT_TRUE(SUnitWarpUnit(m_ptGame, hMonster, UnitGetRoom(hPlayer), nX, nY, 1, 1));
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 30, 0);
    StatsSetUnitStat(hPlayer, STAT_ATTACK_RATING, 5000, 0);
    StatsSetUnitStat(hPlayer, STAT_TO_HIT_BONUS, 50, 0);
    StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 100000 << 8, 0);
    StatsSetUnitStat(hMonster, STAT_LIFE, 100000 << 8, 0);
    UnitSetTargetUnit(hPlayer, hMonster);
    for (int nBlow = 0; nBlow < 10; ++nBlow)
    {
        EXPECT_EQ(sSrvDoFunc001(m_ptGame, hPlayer, kSkill, 1), 1);
    }
    EXPECT_LT(StatsGetUnitStat(hMonster, STAT_LIFE, 0), 100000 << 8) << "the blows landed";
}

// The unsummon keeps the pet's id from its start; the do step takes the pet
// only while it is still this player's.
TEST_F(SkillsAttackTest, UnsummonTakesOnlyTheOwnersPet)
{
    HUNIT hPlayer = Player();
    HUNIT hOther = Player();
    HSKILL hSkill = Arm(hPlayer, kSkill, 1);
    HUNIT hPet = Monster();
    AISetOwner(m_ptGame, hPet, UnitGetId(hOther), UNIT_PLAYER, 0, 0);
    SkillsSetValueA(hSkill, static_cast<int32_t>(UnitGetId(hPet)));
    EXPECT_EQ(sSrvDoFunc004(m_ptGame, hPlayer, kSkill, 1), 1);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, UnitGetId(hPet)), hPet) << "another's pet stays";
    UnitSetTargetUnit(hPlayer, hPet);
    EXPECT_EQ(sSrvStFunc03(m_ptGame, hPlayer, kSkill, 1), 0) << "not this player's pet";
    UnitSetUsedSkill(hPlayer, nullptr);
    EXPECT_EQ(sSrvDoFunc004(m_ptGame, hPlayer, kSkill, 1), 0) << "no skill in use";
}

} // namespace
