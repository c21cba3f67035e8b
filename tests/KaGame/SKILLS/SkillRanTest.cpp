// The bow, spear and javelin handlers: volleys and multi-strikes that keep
// their count and next target in the skill record, fans, guided arrows and
// charging blows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "SkillClassFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillRanTestLocal
{

namespace
{

// STATE_CHARGE_GATHER: a pgsv state
constexpr int32_t kChargeStat = 333;
constexpr uint32_t kDataFlag = 0x2; // the missile flag of request flag 0x10000

class SkillRanTest : public katest::SkillClassFixture
{
protected:
    explicit SkillRanTest(int32_t eCaster = UNIT_MONSTER) : SkillClassFixture(SKILL_BRAMBLE_HAIL, eCaster)
    {
        Skill().nSrvMissileA = MISSILE_ARROW;
        Skill().nSrvMissileB = MISSILE_ARROW;
        Skill().nAuraRangeCalc = Calc("12");
        m_ptGame->dwFrame = 1000;
    }
    std::vector<HUNIT> Sorted() const
    {
        std::vector<HUNIT> vUnits = MissilesOf(MISSILE_ARROW);
        std::sort(vUnits.begin(), vUnits.end(), [](HUNIT a, HUNIT b) { return UnitGetId(a) < UnitGetId(b); });
        return vUnits;
    }
    // The mode began 10 frames ago; answers how many of them are left after
    // a step (10 when the step did not shorten it).
    int32_t ElapsedAfter(int32_t (*pfnStep)(SGAMEDATA*, HUNIT, int32_t, int32_t), int32_t* pnResult)
    {
        m_hCaster->nModeStartFrame = static_cast<int64_t>(m_ptGame->dwFrame) - 10;
        *pnResult = pfnStep(m_ptGame, m_hCaster, m_nSkill, 1);
        return static_cast<int32_t>(static_cast<int64_t>(m_ptGame->dwFrame) - m_hCaster->nModeStartFrame);
    }

    static constexpr int32_t kSpots[8][2] = {{3, 0}, {0, 3},   {-3, 0}, {0, -3},
                                             {3, 3}, {-3, -3}, {3, -3}, {-3, 3}};
};

// The count lies between calc3 and calc1: the enemies in range when there
// are more than calc3, never more than calc1 (and never more than 64, the
// most one cast fires).
TEST_F(SkillRanTest, AVolleyCountsTheEnemiesBetweenItsBounds)
{
    struct Case
    {
        const char* szMost;
        const char* szLeast;
        int32_t nFoes;
        bool bPathTarget;
        int32_t nShots;
    };
    const Case atCases[] = {{"3", "5", 2, true, 3},
                            {"6", "2", 4, true, 4},
                            {"6", "2", 1, false, 2},
                            {"6", "2", 8, false, 6},
                            {"500", "500", 1, true, 64}};
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(::testing::Message() << tCase.szMost << "/" << tCase.szLeast << " foes " << tCase.nFoes);
        Skill().nCalc[0] = Calc(tCase.szMost);
        Skill().nCalc[2] = Calc(tCase.szLeast);
        std::vector<HUNIT> vFoes;
        for (int32_t i = 0; i < tCase.nFoes; ++i)
        {
            vFoes.push_back(Foe(kSpots[i][0], kSpots[i][1]));
        }
        const HSKILL hSkill = Use(1, tCase.bPathTarget ? vFoes[0] : nullptr);
        EXPECT_EQ(sSrvStFunc08(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(SkillsGetValueA(hSkill), tCase.nShots);
        EXPECT_EQ(SkillsClassStoredTarget(m_ptGame, hSkill) != nullptr, true);
        for (HUNIT hFoe : vFoes)
        {
            SUnitFreeUnit(m_ptGame, hFoe);
        }
    }
    // No enemy at all: the stored target is none.
    const HSKILL hSkill = Use(1);
    EXPECT_EQ(sSrvStFunc08(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetTargetType(hSkill), 1);
    EXPECT_EQ(SkillsGetTargetId(hSkill), 0xFFFFFFFFu);
}

// One shot per do step at each of three targets in turn; the mode is
// shortened after the first two shots, the third ends the cast.
TEST_F(SkillRanTest, AVolleyShootsEachTargetOnceAndRepeatsItsMode)
{
    Skill().nCalc[0] = Calc("3");
    Skill().nCalc[2] = Calc("3");
    Skill().nParam[5] = 50;
    const HUNIT ahFoes[] = {Foe(4, 0), Foe(0, 4), Foe(-4, 0)};
    const HSKILL hSkill = Use(1, ahFoes[0]);
    ASSERT_EQ(sSrvStFunc08(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    ASSERT_EQ(SkillsGetValueA(hSkill), 3);
    std::vector<HUNIT> vShot;
    const int32_t anLeft[] = {5, 5, 10};
    const int32_t anResult[] = {1, 1, 0};
    for (int32_t i = 0; i < 3; ++i)
    {
        int32_t nResult = -1;
        EXPECT_EQ(ElapsedAfter(sSrvDoFunc012, &nResult), anLeft[i]) << "shot " << i;
        EXPECT_EQ(nResult, anResult[i]);
        EXPECT_EQ(Sorted().size(), static_cast<size_t>(i + 1));
        vShot.push_back(SUnitGetPathTarget(m_ptGame, m_hCaster));
    }
    std::sort(vShot.begin(), vShot.end());
    EXPECT_EQ(std::unique(vShot.begin(), vShot.end()) - vShot.begin(), 3) << "three different targets";
    int32_t nResult = -1;
    EXPECT_EQ(ElapsedAfter(sSrvDoFunc012, &nResult), 10);
    EXPECT_EQ(nResult, 0) << "the count is spent";
    EXPECT_EQ(Sorted().size(), 3u);
}

// A multi-strike answers 0 in every case, also after a blow that shortened
// the mode for the next one.
TEST_F(SkillRanTest, AMultiStrikeAlwaysAnswersZero)
{
    Skill().nCalc[1] = Calc("50");
    Skill().nParam[1] = 40;
    const HUNIT hFoe = Foe(1, 0);
    Foe(-1, 0);
    const HSKILL hSkill = Use(1, hFoe);
    SkillsClassStoreTarget(hSkill, hFoe);
    SkillsSetValueA(hSkill, 2);
    SeedForHit(hFoe, SkillsGetToHit(m_hCaster, m_nSkill, 1), true);
    int32_t nResult = -1;
    EXPECT_EQ(ElapsedAfter(sSrvDoFunc013, &nResult), 6) << "shortened by 40 percent";
    EXPECT_EQ(nResult, 0);
    EXPECT_LT(StatsGetUnitStat(hFoe, STAT_LIFE, 0), kFullLife) << "the blow landed at once";
    EXPECT_EQ(SkillsGetValueA(hSkill), 1);
    EXPECT_NE(SkillsGetTargetId(hSkill), UnitGetId(hFoe)) << "the next blow goes to the other foe";
    EXPECT_EQ(ElapsedAfter(sSrvDoFunc013, &nResult), 10);
    EXPECT_EQ(nResult, 0);
    SkillsClassStoreTarget(hSkill, nullptr);
    UnitSetTargetUnit(m_hCaster, nullptr);
}

class SkillRanFanTest : public SkillRanTest
{
protected:
    SkillRanFanTest() : SkillRanTest(UNIT_PLAYER) {}
};

// The fan: (n - m) / 2 outer missiles on each side carry the data flag, the
// m in the middle do not; m = 0 means all of them; aimed at the caster's own
// spot every missile aims at that one point.
TEST_F(SkillRanFanTest, AFanFlagsItsOuterMissiles)
{
    struct Case
    {
        const char* szCount;
        const char* szPlain;
        int32_t nDX;
        std::vector<bool> vFlagged;
    };
    const Case atCases[] = {{"5", "1", 10, {true, true, false, true, true}},
                            {"4", "0", 10, {false, false, false, false}},
                            {"3", "3", 10, {false, false, false}},
                            {"7", "3", 10, {true, true, false, false, false, true, true}}};
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(::testing::Message() << tCase.szCount << " with " << tCase.szPlain << " plain");
        Skill().nCalc[0] = Calc(tCase.szCount);
        Skill().nCalc[2] = Calc(tCase.szPlain);
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + tCase.nDX, m_nY);
        EXPECT_EQ(sSrvDoFunc008(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        std::vector<bool> vFlagged;
        std::vector<int32_t> vAimY;
        for (HUNIT hMissile : Sorted())
        {
            vFlagged.push_back((MissileGetFlags(hMissile) & kDataFlag) != 0);
            vAimY.push_back(PathGetTargetY(hMissile->hPath));
        }
        EXPECT_EQ(vFlagged, tCase.vFlagged);
        EXPECT_TRUE(std::is_sorted(vAimY.begin(), vAimY.end()) ||
                    std::is_sorted(vAimY.rbegin(), vAimY.rend()));
        EXPECT_NE(vAimY.front(), vAimY.back()) << "the fan spreads across the aim line";
        MissileFreeAll(m_ptGame);
    }
}

// A guided arrow keeps the aim's offset in 16 bits each: a point farther
// than that is refused rather than wrapped around.
TEST_F(SkillRanFanTest, AGuidedArrowRefusesAPointBeyondItsCounter)
{
    Skill().nCalc[0] = Calc("7");
    Use(1);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 6, m_nY - 5);
    EXPECT_EQ(sSrvDoFunc010(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    const std::vector<HUNIT> vMade = Sorted();
    ASSERT_EQ(vMade.size(), 1u);
    EXPECT_EQ(MissileGetParam(vMade[0]), 2) << "a point, no unit";
    EXPECT_EQ(MissileGetCounter(vMade[0]), -5 * 65536 + 6);
    EXPECT_EQ(StatsGetUnitStat(vMade[0], STAT_DAMAGE_PERCENT, 0), 7) << "the damage bonus of calc1";
    MissileFreeAll(m_ptGame);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 33000, m_nY);
    EXPECT_EQ(sSrvDoFunc010(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_TRUE(Sorted().empty());
}

// Charging blows: a miss adds nothing; landed blows add a charge up to
// three, and each landed one renews the expiry.
TEST_F(SkillRanTest, ChargingBlowsBuildThreeChargesAndRenewThem)
{
    Skill().nAuraState = STATE_CHARGE_GATHER;
    Skill().nAuraStat[0] = kChargeStat;
    Skill().nAuraLenCalc = Calc("100");
    const HUNIT hFoe = Foe(1, 0);
    Use(1, hFoe);
    const int32_t nToHit = SkillsGetToHit(m_hCaster, m_nSkill, 1);
    SeedForHit(hFoe, nToHit, false);
    EXPECT_EQ(sSrvDoFunc034(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(StatsGetListByState(m_hCaster, STATE_CHARGE_GATHER), nullptr) << "a miss makes no charge";
    for (int32_t nBlow = 1; nBlow <= 4; ++nBlow)
    {
        m_ptGame->dwFrame += 10;
        SeedForHit(hFoe, nToHit, true);
        EXPECT_EQ(sSrvDoFunc034(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        SSTATLIST* ptList = StatsGetListByState(m_hCaster, STATE_CHARGE_GATHER);
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(StatsGetListStat(ptList, kChargeStat, 0), std::min(nBlow, 3)) << "blow " << nBlow;
        EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 100);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0), m_nSkill);
        EXPECT_NE(StatsGetState(m_hCaster, STATE_CHARGE_GATHER), 0);
    }
    m_ptGame->dwFrame += 10;
    SeedForHit(hFoe, nToHit, false);
    sSrvDoFunc034(m_ptGame, m_hCaster, m_nSkill, 1);
    EXPECT_EQ(StatsGetListExpireFrame(StatsGetListByState(m_hCaster, STATE_CHARGE_GATHER)),
              static_cast<int32_t>(m_ptGame->dwFrame) - 10 + 100)
        << "a miss does not extend";
}

} // namespace

} // namespace SkillRanTestLocal
