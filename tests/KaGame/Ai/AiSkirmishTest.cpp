// Skirmishers and retreaters: the run bonus, the charge at far targets, the
// walk that speeds up when hurt, and the regeneration boost of a retreat that
// never outlives the retreat.
#include <gtest/gtest.h>

#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiFixture.h"

namespace
{

constexpr int32_t kStatLife = 6;
constexpr int32_t kStatMaxLife = 7;
constexpr int32_t kStatRegen = 74;
constexpr int32_t kFleeState = 11;

class AiSkirmishTest : public katest::AiFixture
{
protected:
    AiSkirmishTest()
    {
        m_tRow2->dwModes |= 1u << MONMODE_ATTACK2;
        for (auto& anAip : m_tRow->nAiParam)
        {
            anAip[0] = 0;
        }
    }
    HUNIT Thinker(int32_t nRow, int32_t nLife)
    {
        m_tRow->nAI = static_cast<int16_t>(nRow);
        HUNIT hUnit = MonsterAt(10, 60);
        SUnitSetAlignment(hUnit, 0, 0);
        Ai(hUnit)->wFlags |= AIFLAG_HAD_TARGET;
        StatsSetUnitStat(hUnit, kStatMaxLife, 100 << 8, 0);
        StatsSetUnitStat(hUnit, kStatLife, nLife << 8, 0);
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        return hUnit;
    }
    void Think(HUNIT hUnit)
    {
        AIIdle(m_ptGame, hUnit, 1);
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    // A think right after a blow.
    void ThinkHit(HUNIT hUnit)
    {
        AIIdle(m_ptGame, hUnit, 1);
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        hUnit->uTypeData.ptMonsterData->nLastMode = MONMODE_GETHIT;
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    static const SMONMODEINFO* ModeInfo(HUNIT hUnit) { return hUnit->uTypeData.ptMonsterData->ptModeInfo; }
};

TEST_F(AiSkirmishTest, TheRunBonusFollowsVelocityAndRun)
{
    struct SCASE
    {
        int16_t nVelocity;
        int16_t nRun;
        int32_t nBonus;
    };
    for (const SCASE& tCase : {SCASE{6, 9, 50}, SCASE{6, 15, 120}, SCASE{6, 6, 0}, SCASE{0, 9, 0},
                               SCASE{-3, 9, 0}, SCASE{10, 5, 0}})
    {
        SMONSTERSTATS tStats{};
        tStats.nVelocity = tCase.nVelocity;
        tStats.nRun = tCase.nRun;
        EXPECT_EQ(AIGetRunBonus(&tStats), tCase.nBonus) << tCase.nVelocity << " " << tCase.nRun;
    }
}

TEST_F(AiSkirmishTest, Row10ChargesFarTargetsOnPathType13)
{
    m_tRow->nAiParam[3][0] = 40;
    PlayerAt(40, 60);
    HUNIT hUnit = Thinker(10, 100);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_RUN);
    EXPECT_EQ(ModeInfo(hUnit)->nVelocity, 40);
}

TEST_F(AiSkirmishTest, Row7WalksFasterWhenHurt)
{
    PlayerAt(22, 60);
    HUNIT hUnit = Thinker(7, 10);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
    EXPECT_EQ(ModeInfo(hUnit)->nVelocity, 60);
}

// A retreat of row 11 broken by a state change, then a second retreat: the
// regeneration carries one boost at most.
TEST_F(AiSkirmishTest, ARetreatBrokenByAStateChangeTakesItsBoostAlong)
{
    m_tRow->nAiParam[0][0] = 100; // life below aip1 retreats
    m_tRow->nAiParam[4][0] = 8;   // boost = regen x 8 / 8
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    PlayerAt(11, 60);
    HUNIT hUnit = Thinker(11, 20);
    constexpr int32_t kBase = 40;
    StatsSetUnitStat(hUnit, kStatRegen, kBase, 0);
    const auto sRetreat = [&]
    {
        // Just hit and a 50 % roll: try seeds until a retreat starts.
        for (uint32_t dwSeed = 1; Ai(hUnit)->nParam1 == 0 && dwSeed < 200; ++dwSeed)
        {
            hUnit->tSeed = SSEED{dwSeed, 3};
            ThinkHit(hUnit);
        }
        ASSERT_NE(Ai(hUnit)->nParam1, 0);
    };
    sRetreat();
    EXPECT_EQ(StatsGetUnitStat(hUnit, kStatRegen, 0), 2 * kBase);
    AISetState(m_ptGame, hUnit, Ai(hUnit), kFleeState);
    Think(hUnit); // the leave runs in place of the think
    EXPECT_EQ(StatsGetUnitStat(hUnit, kStatRegen, 0), kBase);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    sRetreat();
    EXPECT_EQ(StatsGetUnitStat(hUnit, kStatRegen, 0), 2 * kBase);
}

TEST_F(AiSkirmishTest, Row11WithoutRegenerationRetreatsWithoutABoost)
{
    m_tRow->nAiParam[0][0] = 100;
    m_tRow->nAiParam[4][0] = 8;
    PlayerAt(11, 60);
    HUNIT hUnit = Thinker(11, 20);
    StatsSetUnitStat(hUnit, kStatRegen, 0, 0);
    for (uint32_t dwSeed = 1; Ai(hUnit)->nParam1 == 0 && dwSeed < 200; ++dwSeed)
    {
        hUnit->tSeed = SSEED{dwSeed, 3};
        ThinkHit(hUnit);
    }
    ASSERT_NE(Ai(hUnit)->nParam1, 0);
    EXPECT_EQ(Ai(hUnit)->nParam3, 0);
    for (int32_t i = 0; i < 8; ++i)
    {
        Think(hUnit);
        ASSERT_EQ(StatsGetUnitStat(hUnit, kStatRegen, 0), 0) << i;
    }
}

} // namespace
