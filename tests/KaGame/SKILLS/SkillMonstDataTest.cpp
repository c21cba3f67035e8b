// The bundled rows of the spell and monster missile skills in play: the
// field's hounds fire their missile skills under their own AI, and the
// triple summon calls its three consecutive classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "SkillClassFixture.h"
#include "tests/KaGame/Ai/AiFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillMonstDataTestLocal
{

namespace
{

constexpr int32_t kFullLife = 100000 * 256;
constexpr int32_t kVolleyMissile = 24; // wandering_bolt
constexpr uint32_t kSeed = 0x5EED;

class SkillMonstFieldTest : public katest::AiFixture
{
protected:
    bool SawMissile(int32_t nMissile) const
    {
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (UnitGetClass(ptUnit) == nMissile)
                {
                    return true;
                }
            }
        }
        return false;
    }
};

// The field level places the hounds, and each fires its skills' missiles
// under its own AI row: the claw sweep and the square ring close to a
// player, the breath and the wandering volley from afar.
TEST_F(SkillMonstFieldTest, TheFieldHoundsFireTheirMissileSkills)
{
    struct Case
    {
        int32_t nClass;
        int32_t nDistance;
        int32_t nMissile;
    };
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(LEVEL_THORNFIELD);
    ASSERT_NE(ptLevel, nullptr);
    const std::vector<int16_t> vPlaced(ptLevel->nMon, ptLevel->nMon + ptLevel->nMonCount);
    for (const Case& tCase : {Case{MONSTER_CINDER_HOUND, 2, MISSILE_CLAW_SWEEP},
                              Case{MONSTER_CINDER_HOUND, 10, MISSILE_KILN_BREATH},
                              Case{MONSTER_QUILL_HOUND, 3, MISSILE_SQUARE_RING_BOLT},
                              Case{MONSTER_QUILL_HOUND, 14, kVolleyMissile}})
    {
        SCOPED_TRACE(testing::Message() << "class " << tCase.nClass << " at " << tCase.nDistance);
        EXPECT_NE(std::find(vPlaced.begin(), vPlaced.end(), tCase.nClass), vPlaced.end());
        HUNIT hPlayer = PlayerAt(30 + tCase.nDistance, 30);
        StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kFullLife, 0);
        StatsSetUnitStat(hPlayer, STAT_LIFE, kFullLife, 0);
        HUNIT hHound = At(UNIT_MONSTER, tCase.nClass, 30, 30);
        ASSERT_NE(hHound, nullptr);
        hHound->tSeed = SSEED{kSeed, kSeed};
        AIScheduleThink(m_ptGame, hHound, 1);
        bool bFired = false;
        for (int32_t nFrame = 0; nFrame < 600 && !bFired; ++nFrame)
        {
            RunFrames(1);
            bFired = SawMissile(tCase.nMissile);
        }
        EXPECT_TRUE(bFired);
        MissileFreeAll(m_ptGame);
        SUnitFreeUnit(m_ptGame, hHound);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

class SkillTripleSummonTest : public katest::SkillClassFixture
{
protected:
    SkillTripleSummonTest() : SkillClassFixture(SKILL_TRIAD_OF_WISPS) {}

    // (class, dx, dy, AI end frame) of the caster's pets, by class.
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> Pets(int32_t nX, int32_t nY) const
    {
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> vPets;
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNITKIND_MONSTER])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (AIGetOwner(ptUnit) == m_hCaster && !SUnitIsDead(ptUnit))
                {
                    vPets.emplace_back(UnitGetClass(ptUnit), UnitGetPosX(ptUnit) - nX,
                                       UnitGetPosY(ptUnit) - nY, AIGetParam(ptUnit, 1));
                }
            }
        }
        std::sort(vPets.begin(), vPets.end());
        return vPets;
    }
};

// The bundled triple summon: a player's cast calls the row's class and the
// next two, each near its offset from the point, each ending on its life
// frames; casting again keeps to the row's three.
TEST_F(SkillTripleSummonTest, ABundledCastCallsThreeWisps)
{
    ASSERT_EQ(Skill().nSrvDoFunc, 144);
    ASSERT_GE(Skill().nPetType, 0);
    ASSERT_LT(Skill().nPetType, sgtDataTables.nPetTypeStats);
    const int32_t nFirst = Skill().nSummon;
    EXPECT_EQ(nFirst, MONSTER_EMBER_WISP);
    Use(2);
    const int32_t nX = m_nX + 10;
    const int32_t nY = m_nY + 4;
    PathSetTargetPos(m_hCaster->hPath, nX, nY);
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, m_hCaster, Skill().nSrvDoFunc, m_nSkill, 2), 1);
    const auto vPets = Pets(nX, nY);
    ASSERT_EQ(vPets.size(), 3u);
    const std::array<std::pair<int32_t, int32_t>, 3> tOffsets = {{{-1, -1}, {0, 0}, {1, -1}}};
    // Param1 + Param2 x (level - 1) frames of life.
    const int32_t nEnd = static_cast<int32_t>(m_ptGame->dwFrame) + Skill().nParam[0] + Skill().nParam[1];
    for (size_t i = 0; i < vPets.size(); ++i)
    {
        const auto& [nClass, nDX, nDY, nAiEnd] = vPets[i];
        EXPECT_EQ(nClass, nFirst + static_cast<int32_t>(i));
        EXPECT_LE(std::abs(nDX - tOffsets[i].first) + std::abs(nDY - tOffsets[i].second), 2) << i;
        EXPECT_EQ(nAiEnd, nEnd) << i;
    }
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, m_hCaster, Skill().nSrvDoFunc, m_nSkill, 2), 1);
    EXPECT_EQ(Pets(nX, nY).size(), 3u);
}

} // namespace

} // namespace SkillMonstDataTestLocal
