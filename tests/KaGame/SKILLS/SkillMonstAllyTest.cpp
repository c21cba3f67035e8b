// Monsters that bring others into play and help them: the split on death,
// burrowed spawns, healing of allies and of themselves, eating corpses,
// resurrection and rallies.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "SkillClassFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillMonstAllyTestLocal
{

namespace
{

constexpr int32_t kMonsterSkill = 161; // a monster skill row the tests fill
constexpr int32_t kRallyClass = 142;   // a class a rally strengthens
constexpr uint32_t kSpawnedFlag = 0x4000000;

class SkillMonstAllyTest : public katest::SkillClassFixture
{
protected:
    SkillMonstAllyTest()
        : SkillClassFixture(kMonsterSkill, UNIT_MONSTER),
          m_tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)))
    {
        for (int32_t& nCalc : Skill().nCalc)
        {
            nCalc = -1;
        }
        m_tClass->nSpawn = MONSTER_THRALL;
        m_tClass->nSpawnMode = 1;
    }
    static int32_t Life(HUNIT hUnit) { return StatsGetUnitStat(hUnit, STAT_LIFE, 0); }
    // A monster of a class a rally strengthens, on the caster's side.
    HUNIT Ally(int32_t nX, int32_t nY) { return PlaceMonster(kRallyClass, nX, nY, ALIGNMENT_GOOD); }
    // The caster rallies the allies around its own position.
    void Rally()
    {
        Skill().nParam[0] = 20;
        Skill().nParam[1] = 50;
        Skill().nParam[3] = 20;
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX, m_nY);
        EXPECT_EQ(sSrvDoFunc111(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    }
    std::vector<HUNIT> MonstersBut(HUNIT hExcept) const
    {
        std::vector<HUNIT> vUnits;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MONSTER])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (ptUnit != hExcept)
                {
                    vUnits.push_back(ptUnit);
                }
            }
        }
        return vUnits;
    }

    katest::ScopedRow<SMONSTERSTATS> m_tClass;
};

// A split stands its count of marked monsters and kills the caster; a
// formula asking for hundreds is cut to what one cast may make.
TEST_F(SkillMonstAllyTest, ASplitSpawnsItsCountAndKillsTheCaster)
{
    for (const auto& [szCount, nLeast, nMost] : {std::tuple{"3", 3, 3}, std::tuple{"500", 1, 64}})
    {
        SCOPED_TRACE(szCount);
        Skill().nCalc[0] = Calc(szCount);
        Use(1);
        EXPECT_EQ(sSrvDoFunc084(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_TRUE(SUnitIsDead(m_hCaster));
        const auto vSpawns = MonstersBut(m_hCaster);
        EXPECT_GE(static_cast<int32_t>(vSpawns.size()), nLeast);
        EXPECT_LE(static_cast<int32_t>(vSpawns.size()), nMost);
        for (HUNIT hSpawn : vSpawns)
        {
            EXPECT_NE(hSpawn->dwFlags & kSpawnedFlag, 0u);
            EXPECT_EQ(UnitGetClass(hSpawn), MONSTER_THRALL);
        }
        m_tGame.FreeAllUnits();
        m_hCaster = SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, m_nX, m_nY, m_ptGame, Room(0),
                                   SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
        ASSERT_NE(m_hCaster, nullptr);
        if (m_hCaster->ptStatList == nullptr)
        {
            StatsAllocUnitList(m_hCaster, 0, nullptr, nullptr);
        }
        StatsSetUnitStat(m_hCaster, STAT_MAX_LIFE, kFullLife, 0);
        StatsSetUnitStat(m_hCaster, STAT_LIFE, kFullLife, 0);
    }
}

// Healing an ally: a percent drawn between calc1 and calc2 (limited to
// 0..100) of its maximum, within 1..the maximum, in 64 bits.
TEST_F(SkillMonstAllyTest, HealingAnAllyTakesAPercentOfItsMaximum)
{
    const HUNIT hAlly = Foe(2, 0);
    constexpr int32_t kHuge = 2000000000;
    for (const auto& [szLow, szHigh, nMax, nLife, nExpected] :
         {std::tuple{"20", "20", 1000 * 256, 100 * 256, 300 * 256},
          std::tuple{"150", "150", 1000 * 256, 256, 1000 * 256}, std::tuple{"-5", "0", 1000 * 256, 0, 1},
          std::tuple{"50", "50", kHuge, kHuge / 4, kHuge / 4 * 3},
          std::tuple{"20", "20", 1000 * 256, 900 * 256, 1000 * 256}})
    {
        SCOPED_TRACE(szLow);
        Skill().nCalc[0] = Calc(szLow);
        Skill().nCalc[1] = Calc(szHigh);
        StatsSetUnitStat(hAlly, STAT_MAX_LIFE, nMax, 0);
        StatsSetUnitStat(hAlly, STAT_LIFE, nLife, 0);
        Use(1, hAlly);
        EXPECT_EQ(sSrvDoFunc096(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(Life(hAlly), nExpected);
    }
    Use(1);
    EXPECT_EQ(sSrvDoFunc096(m_ptGame, m_hCaster, m_nSkill, 1), 0);
}

// A self heal grows life by calc1 percent of what the unit has, up to its
// maximum.
TEST_F(SkillMonstAllyTest, ASelfHealGrowsLifeByAShareOfItself)
{
    for (const auto& [szPercent, nLife, nExpected] :
         {std::tuple{"50", 1000 * 256, 1500 * 256}, std::tuple{"50", kFullLife - 256, kFullLife},
          std::tuple{"0", 1000 * 256, 1000 * 256}})
    {
        Skill().nCalc[0] = Calc(szPercent);
        StatsSetUnitStat(m_hCaster, STAT_LIFE, nLife, 0);
        Use(1);
        EXPECT_EQ(sSrvDoFunc086(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(Life(m_hCaster), nExpected) << szPercent;
        EXPECT_NE(m_hCaster->dwFlags & 0x40u, 0u);
    }
}

// Eating a corpse frees it and heals by calc1 percent of its maximum life; a
// living monster is refused.
TEST_F(SkillMonstAllyTest, EatingACorpseFreesItAndHeals)
{
    Skill().nCalc[0] = Calc("50");
    const HUNIT hLiving = Foe(2, 0);
    Use(1, hLiving);
    EXPECT_EQ(sSrvDoFunc108(m_ptGame, m_hCaster, m_nSkill, 1), 0);

    const HUNIT hCorpse = Foe(-2, 0);
    StatsSetUnitStat(hCorpse, STAT_MAX_LIFE, 200 * 256, 0);
    hCorpse->nMode = MONMODE_DEAD;
    const uint32_t dwId = UnitGetId(hCorpse);
    StatsSetUnitStat(m_hCaster, STAT_LIFE, 1000 * 256, 0);
    Use(1, hCorpse);
    EXPECT_EQ(sSrvDoFunc108(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId), nullptr);
    EXPECT_EQ(Life(m_hCaster), 1100 * 256);
}

// A resurrection brings a dead monster back whole and selectable; a living
// one is refused.
TEST_F(SkillMonstAllyTest, AResurrectionRestoresADeadMonster)
{
    const HUNIT hAlly = Foe(3, 0);
    Use(1, hAlly);
    EXPECT_EQ(sSrvDoFunc097(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    SUnitDmgKillUnit(m_ptGame, hAlly, m_hCaster, 0);
    ASSERT_TRUE(MonsterIsDead(hAlly));
    Use(1, hAlly);
    EXPECT_EQ(sSrvDoFunc097(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(Life(hAlly), StatsGetUnitStat(hAlly, STAT_MAX_LIFE, 0));
    EXPECT_EQ(hAlly->dwFlags & 0xEu, 0xEu);
    EXPECT_NE(hAlly->dwFlags & kSpawnedFlag, 0u);
}

// A rally reaches every fitting ally around the point, more than the first
// fifteen a search holds; others and foes get nothing.
TEST_F(SkillMonstAllyTest, ARallyReachesEveryFittingAlly)
{
    std::vector<HUNIT> vAllies;
    for (int32_t n = 0; n < 20; ++n)
    {
        const HUNIT hUnit = Ally(m_nX - 8 + 4 * (n % 5), m_nY - 8 + 4 * (n / 5));
        ASSERT_NE(hUnit, nullptr);
        vAllies.push_back(hUnit);
    }
    const HUNIT hFoe = Foe(0, 6);
    const HUNIT hOther = Foe(6, 6);
    SUnitSetAlignment(hOther, ALIGNMENT_GOOD, 0);
    Rally();
    int32_t nRallied = 0;
    for (HUNIT hAlly : vAllies)
    {
        nRallied += StatsGetState(hAlly, STATE_RALLIED) != 0 ? 1 : 0;
    }
    EXPECT_EQ(nRallied, 20);
    EXPECT_EQ(StatsGetState(hFoe, STATE_RALLIED), 0);
    EXPECT_EQ(StatsGetState(hOther, STATE_RALLIED), 0) << "not a rallied class";
}

// A rally strengthens: it is no curse, so it neither lifts the curse a foe
// laid on the ally nor stops at an ally warded against curses.
TEST_F(SkillMonstAllyTest, ARallyIsNoCurse)
{
    int32_t nCurse = 1;
    while (DataTablesGetStateStats(nCurse) != nullptr &&
           (StatsIsCurseState(nCurse) == 0 || nCurse == STATE_RALLIED))
    {
        ++nCurse;
    }
    ASSERT_NE(DataTablesGetStateStats(nCurse), nullptr) << "the tables hold a curse";
    const HUNIT hCursed = Ally(m_nX - 4, m_nY);
    const HUNIT hWarded = Ally(m_nX + 4, m_nY);
    ASSERT_NE(hCursed, nullptr);
    ASSERT_NE(hWarded, nullptr);
    SSKILLSTATEREQUEST tCurse{};
    tCurse.hTarget = hCursed;
    tCurse.nSkill = m_nSkill;
    tCurse.nSkillLevel = 1;
    tCurse.nDuration = 100;
    tCurse.nStat = -1;
    tCurse.nState = nCurse;
    ASSERT_NE(SkillsApplyState(&tCurse), nullptr);
    StatsSetState(hWarded, STATE_CURSEWARD, 1);
    Rally();
    EXPECT_NE(StatsGetState(hCursed, STATE_RALLIED), 0);
    EXPECT_NE(StatsGetState(hCursed, nCurse), 0) << "the curse stays";
    EXPECT_NE(StatsGetState(hWarded, STATE_RALLIED), 0) << "a ward against curses lets a rally in";
}

// A burrowed spawn reserves its spot at the start and spawns a marked
// monster on it at the do step.
TEST_F(SkillMonstAllyTest, ABurrowedSpawnComesUpWhereTheStartChose)
{
    m_tClass->nSpawnX = 4;
    m_tClass->nSpawnY = 0;
    const HSKILL hSkill = Use(1);
    ASSERT_EQ(sSrvStFunc49(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetValueA(hSkill), MONSTER_THRALL);
    EXPECT_EQ(SkillsGetTargetType(hSkill), UnitGetPosX(m_hCaster) + 4);
    EXPECT_NE(StatsGetState(m_hCaster, STATE_UNINTERRUPTABLE), 0);
    EXPECT_EQ(sSrvDoFunc091(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_UNINTERRUPTABLE), 0);
    const auto vSpawns = MonstersBut(m_hCaster);
    ASSERT_EQ(vSpawns.size(), 1u);
    EXPECT_EQ(vSpawns[0]->dwFlags & (kSpawnedFlag | 0x20000u), kSpawnedFlag | 0x20000u);
}

} // namespace

} // namespace SkillMonstAllyTestLocal
