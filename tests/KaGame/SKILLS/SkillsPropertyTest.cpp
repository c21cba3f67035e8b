// Every bundled skill through both steps, for a player, a monster and a
// missile as the acting unit, aimed at a unit, at a point and at nothing:
// mana never goes below 0 and the game's pool holds what it held before.
#include <gtest/gtest.h>

#include "SkillsFixture.h"
#include "support/PoolLeak.h"

namespace
{

using SkillsPropertyTest = katest::SkillsFixture;

TEST_F(SkillsPropertyTest, EveryBundledSkillRunsCleanForEveryUnit)
{
    // The first pass warms the game's pools up (event blocks stay once
    // made); the second counts.
    for (int32_t nPass = 0; nPass < 2; ++nPass)
        for (int32_t nSkill = 0; nSkill < sgptDataTables->nSkillStats; ++nSkill)
        {
            for (const int32_t eType : {UNIT_PLAYER, UNIT_MONSTER, UNIT_MISSILE})
            {
                for (const int32_t nAim : {0, 1, 2})
                {
                    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
                    {
                        HUNIT hUnit = eType == UNIT_PLAYER    ? Player(1)
                                      : eType == UNIT_MONSTER ? Monster(1)
                                                              : Missile(1);
                        ASSERT_NE(hUnit, nullptr);
                        HUNIT hOther = Monster(1);
                        if (eType != UNIT_MISSILE)
                        {
                            Arm(hUnit, nSkill, 3);
                            SetMana(hUnit, 3 * kPoint);
                        }
                        if (nAim == 1)
                        {
                            UnitSetTargetUnit(hUnit, hOther);
                        }
                        else if (nAim == 2)
                        {
                            PathSetTargetPos(hUnit->hPath, UnitGetPosX(hUnit) + 4, UnitGetPosY(hUnit) + 2);
                        }
                        else if (hUnit->hPath != nullptr)
                        {
                            PathSetTargetPos(hUnit->hPath, 0, 0);
                        }
                        if (eType != UNIT_MISSILE)
                        {
                            SkillsStartUnitSkill(m_ptGame, hUnit);
                            SkillsDoUnitSkill(m_ptGame, hUnit);
                            EXPECT_GE(Mana(hUnit), 0) << nSkill;
                        }
                        SkillsSrvDo(m_ptGame, hUnit, nSkill, 3, 1, 1, 1);
                        SkillsSrvStart(m_ptGame, hUnit, nSkill, 3, 1);
                        SkillsCallDoFunc(m_ptGame, hUnit, DataTablesGetSkillStats(nSkill)->nSrvDoFunc, nSkill,
                                         3);
                        if (eType != UNIT_MISSILE)
                        {
                            EXPECT_GE(Mana(hUnit), 0) << nSkill;
                        }
                        m_tGame.FreeAllUnits();
                    }
                    EXPECT_TRUE(nPass == 0 || tBlocks.Unchanged())
                        << "skill " << nSkill << " type " << eType << " aim " << nAim;
                }
            }
        }
}

} // namespace
