// A monster as an attacker: its attack values by game kind, difficulty,
// alignment and player count, its elements, critical strikes, the
// kill-experience gate, the life scale and the resurrection mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterCombatTestLocal
{

namespace
{

using katest::ScopedRow;

// Serves both as the monster's STAT_LEVEL and as the index of the level row that SetLevelPercent
// edits. The two must agree, or the percents set here would not reach the monster under test.
constexpr int32_t kLevel = 1;

// Each test works by editing a MONSTER_THRALL row and a level row in place, calling a monster
// function on m_hMonster and reading the result back from its stats. The rows are const to other
// users, hence the const_casts.
class MonsterCombatTest : public katest::ServerUnitFixture
{
protected:
    // The base constructor runs before the member initialisers, and these already look into the
    // data tables, so the tables must be loaded by the time the base is built.
    MonsterCombatTest()
        : ServerUnitFixture(3, 1, 2),
          m_tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tLevel(&sgptDataTables->ptMonLevelStats[kLevel])
    {
    }

    void SetUp() override
    {
        // Plain values: every level percent 100, one attack row, no elements.
        SetLevelPercent(100);
        for (int d = 0; d < NUM_DIFFICULTIES; ++d)
        {
            m_tRow->nA1MinD[d] = 120;
            m_tRow->nA1MaxD[d] = 240;
            m_tRow->nA1TH[d] = 300;
            // A chance of 0 in each element slot keeps elements out of the plain damage checks;
            // ElementsOfTheModeApply turns slot 0 back on for itself.
            for (auto& tPercent : m_tRow->nElPct)
            {
                tPercent[d] = 0;
            }
        }
        m_tRow->nAlign = 0;
        // Created after the row edits. The tests rely on Monster() giving a unit of the class
        // whose row m_tRow holds.
        m_hMonster = Monster();
        StatsSetUnitStat(m_hMonster, STAT_LEVEL, kLevel, 0);
    }

    // Fills all cells of the level row with one percent, so a result does not depend on which
    // kind, expansion or difficulty cell gets read. 100 leaves the class row's values as they are;
    // 819200 multiplies them by 8192.
    void SetLevelPercent(int32_t nPercent)
    {
        for (auto& tByKind : m_tLevel->nPercent)
        {
            for (auto& tByExpansion : tByKind)
            {
                for (int32_t& n : tByExpansion)
                {
                    n = nPercent;
                }
            }
        }
    }
    // The player count goes on the monster as a stat, not on the game, so m_hMonster must exist
    // before this is called.
    void SetGame(bool bExpansion, int32_t nDifficulty, int32_t nPlayers)
    {
        m_ptGame->dwExpansion = bExpansion ? 1 : 0;
        m_ptGame->bDifficulty = static_cast<uint8_t>(nDifficulty);
        StatsSetUnitStat(m_hMonster, STAT_PLAYER_COUNT, nPlayers, 0);
    }
    // Reads only the monster's stat list found by flag 1, where MonsterSetAttackStats leaves its
    // values, rather than the unit's stat through StatsGetUnitStat.
    int32_t Attack(int32_t nStat) { return StatsGetListStat(StatsGetListByFlags(m_hMonster, 1), nStat, 0); }

    ScopedRow<SMONSTERSTATS> m_tRow;
    ScopedRow<SMONLEVELSTATS> m_tLevel;
    HUNIT m_hMonster = nullptr;
};

TEST_F(MonsterCombatTest, DamageBonusByPlayerCount)
{
    // Indexed by player count less one. Each player after the first adds 8 up to eight players (7
    // x 8 = 56); a ninth adds nothing and the tenth brings the next 8, giving 64.
    const int32_t nExpected[] = {0, 8, 16, 24, 32, 40, 48, 56, 56, 64};
    for (int32_t n = 1; n <= 10; ++n)
    {
        SetGame(true, 1, n);
        EXPECT_EQ(MonsterGetDamageBonus(m_ptGame, m_hMonster), nExpected[n - 1]) << n;
        SetGame(true, 0, n);
        EXPECT_EQ(MonsterGetDamageBonus(m_ptGame, m_hMonster), 0) << n;
    }
    SetGame(true, 1, 0);
    EXPECT_EQ(MonsterGetDamageBonus(m_ptGame, m_hMonster), 0); // counts as one player
    // Five players would give 32 here, so the 0 below comes from the alignment alone. It is read
    // from the unit's stat, not from the row's nAlign.
    SetGame(true, 1, 5);
    StatsSetUnitStat(m_hMonster, STAT_ALIGNMENT, 2, 0);
    EXPECT_EQ(MonsterGetDamageBonus(m_ptGame, m_hMonster), 0);
}

// The values of the A1 group by game: classic harder games cut them unless
// the class has Align 1, expansion games add the player-count bonus, and
// large values are raised without 32-bit overflow.
TEST_F(MonsterCombatTest, AttackValuesByGameAlignmentAndPlayers)
{
    struct Case
    {
        bool bExpansion;
        int32_t nDifficulty;
        uint8_t nAlign;
        int32_t nPlayers;
        int32_t nLevelPercent;
        int32_t nMin;
        int32_t nMax;
        int32_t nRating;
    };
    // The bonus counts in 128ths: three players give 16, so 120 gains 15, 240 gains 30 and 300
    // gains 37.5, cut to 37. The classic cut takes a sixth off the damage (120 to 100) but a third
    // off the rating (300 to 200), and eight players add nothing there.
    const Case tCases[] = {
        {false, 0, 0, 1, 100, 120, 240, 300},
        {false, 2, 1, 1, 100, 120, 240, 300},
        {false, 2, 0, 1, 100, 100, 200, 200},
        {false, 1, 0, 8, 100, 100, 200, 200},
        {true, 1, 0, 3, 100, 135, 270, 337},
        {true, 0, 0, 8, 100, 120, 240, 300},
        // 240 x 8192 = 1966080, 120 x 819200 / 100 = 983040 and 300 x 8192
        // = 2457600, each raised by half (ten players).
        {true, 2, 0, 10, 819200, 1474560, 2949120, 3686400},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message() << "expansion " << tCase.bExpansion << " difficulty "
                                        << tCase.nDifficulty << " align " << int(tCase.nAlign));
        m_tRow->nAlign = tCase.nAlign;
        SetLevelPercent(tCase.nLevelPercent);
        SetGame(tCase.bExpansion, tCase.nDifficulty, tCase.nPlayers);
        // The same monster serves all the cases, so each call has to replace the values of the one
        // before and not add to them.
        MonsterSetAttackStats(m_hMonster, MONMODE_ATTACK1);
        EXPECT_EQ(Attack(21), tCase.nMin);
        EXPECT_EQ(Attack(22), tCase.nMax);
        EXPECT_EQ(Attack(19), tCase.nRating);
    }
    // 30000 x 819200 / 100 = 245760000; x 64 overflows 32 bits.
    for (int d = 0; d < NUM_DIFFICULTIES; ++d)
    {
        m_tRow->nA1MinD[d] = 30000;
    }
    // The level percent of 819200 and the Align of 0 are left over from the last case above, so
    // that case must stay last. Ten players add 64/128: 245760000 + 122880000 = 368640000.
    SetGame(true, 2, 10);
    MonsterSetAttackStats(m_hMonster, MONMODE_ATTACK1);
    EXPECT_EQ(Attack(21), 368640000);
}

// A drawn element (type 10) always applies at 100 %: one type 1..5, a
// length of 0 made 25 (type 5 doubles it and multiplies its damage by 10).
// An element of another mode sets nothing.
TEST_F(MonsterCombatTest, ElementsOfTheModeApply)
{
    // The minimum, maximum and, for the last two types, length stats of the five elements. The
    // minimums are 48, 50, 52, 54 and 57; the lengths are 56 and 59.
    const std::vector<int32_t> vElementStats = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59};
    for (int d = 0; d < NUM_DIFFICULTIES; ++d)
    {
        m_tRow->nElPct[0][d] = 100;
        m_tRow->nElMinD[0][d] = 5;
        m_tRow->nElMaxD[0][d] = 9;
        m_tRow->nElDur[0][d] = 0;
    }
    m_tRow->nElType[0] = 10;
    m_tRow->nElMode[0] = MONMODE_ATTACK2;
    SetGame(false, 0, 1);
    MonsterSetAttackStats(m_hMonster, MONMODE_ATTACK1);
    for (const int32_t nStat : vElementStats)
    {
        EXPECT_EQ(Attack(nStat), 0) << nStat;
    }

    m_tRow->nElMode[0] = MONMODE_ATTACK1;
    int nWithLength = 0;
    for (uint32_t dwSeed = 1; dwSeed <= 40; ++dwSeed)
    {
        // A fresh seed on each pass varies the drawn type while keeping every run repeatable.
        m_hMonster->tSeed = SSEED{dwSeed, 0x29A};
        MonsterSetAttackStats(m_hMonster, MONMODE_ATTACK1);
        // Counts the elements by their non-zero minimums. Exactly one may be set, which also shows
        // that the element drawn on the previous pass was cleared.
        int nTypes = 0;
        for (const int32_t nMinStat : {48, 50, 52, 54, 57})
        {
            nTypes += Attack(nMinStat) != 0 ? 1 : 0;
        }
        EXPECT_EQ(nTypes, 1) << dwSeed;
        if (Attack(54) != 0)
        {
            EXPECT_EQ(Attack(56), 25);
            ++nWithLength;
        }
        if (Attack(57) != 0)
        {
            // From the row's 5 to 9 and length 0: 5 x 10 = 50, 9 x 10 = 90, and the default 25
            // doubled is 50.
            EXPECT_EQ(Attack(57), 50);
            EXPECT_EQ(Attack(58), 90);
            EXPECT_EQ(Attack(59), 50);
            ++nWithLength;
        }
    }
    // Without this the length checks above could pass simply because no seed drew one of those two
    // types.
    EXPECT_GT(nWithLength, 0);
}

TEST_F(MonsterCombatTest, CriticalDoublesByTheRowsChance)
{
    HUNIT hTarget = Player(1);
    // Chances of 0 and 100 make the outcome certain, so it must hold for every seed.
    for (const uint8_t nCrit : {0, 100})
    {
        m_tRow->nCrit = nCrit;
        for (uint32_t dwSeed = 1; dwSeed <= 100; ++dwSeed)
        {
            m_hMonster->tSeed = SSEED{dwSeed, dwSeed * 7};
            SDAMAGE tDamage{};
            tDamage.nPhysical = 10;
            tDamage.nFire = 3;
            tDamage.nPoison = 5;
            tDamage.nStaminaDrain = 4;
            MonsterApplyCritical(m_hMonster, hTarget, &tDamage);
            const int32_t nFactor = nCrit == 100 ? 2 : 1;
            ASSERT_EQ(tDamage.nPhysical, 10 * nFactor) << dwSeed;
            EXPECT_EQ(tDamage.nFire, 3 * nFactor);
            EXPECT_EQ(tDamage.nPoison, 5 * nFactor);
            // Stamina drain is left out of the doubling.
            EXPECT_EQ(tDamage.nStaminaDrain, 4);
            // The damage starts zeroed, so the call itself sets these bits, whether or not the
            // strike was critical.
            EXPECT_EQ(tDamage.dwHitClass & 0xF0, 0x10u);
        }
    }
}

TEST_F(MonsterCombatTest, KilledHirelingGivesNoExperience)
{
    HUNIT hPlayer = Player(1);
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 1, 0);
    // Gives the monster experience to grant, so that no gain in the first call can be put down to
    // the flag. The second call repeats the same kill with the flag cleared.
    StatsSetUnitStat(m_hMonster, STAT_EXPERIENCE, 500, 0);
    const int32_t nBefore = StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0);
    m_hMonster->dwFlags |= 0x4000000;
    MonsterGrantKillExperience(hPlayer, m_hMonster, m_ptGame);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0), nBefore);
    m_hMonster->dwFlags &= ~0x4000000u;
    MonsterGrantKillExperience(hPlayer, m_hMonster, m_ptGame);
    EXPECT_GT(StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0), nBefore);
}

TEST_F(MonsterCombatTest, LifeScaleStaysWithin0And128)
{
    struct Case
    {
        int32_t nLife;
        int32_t nMax;
        int32_t nScale;
    };
    // The scale is life x 128 / maximum, rounded down and held within its ends: 1 of 100 gives
    // 1.28, so 1, while 150 of 100 stops at 128 and -20 at 0.
    const Case tCases[] = {{100, 100, 128}, {150, 100, 128}, {50, 100, 64},
                           {1, 100, 1},     {0, 100, 0},     {-20, 100, 0}};
    for (const Case& tCase : tCases)
    {
        StatsSetUnitStat(m_hMonster, STAT_MAX_LIFE, tCase.nMax << 8, 0);
        // Life is stored in 256ths. Multiplying instead of shifting keeps the -20 case well
        // defined, as left-shifting a negative value is undefined before C++20.
        StatsSetUnitStat(m_hMonster, STAT_LIFE, tCase.nLife * 256, 0);
        EXPECT_EQ(MonsterGetLifeScale(m_hMonster), tCase.nScale) << tCase.nLife;
    }
    EXPECT_EQ(MonsterGetLifeScale(nullptr), 128);
}

TEST_F(MonsterCombatTest, ResurrectModeAndSkillFromTheSecondTable)
{
    ScopedRow<SMONSTERSTATS2> tRow2(
        const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)));
    // The monster must own the row's skill for it to become the used one. The used skill is
    // cleared next so that a change can be seen.
    HSKILL hSkill = SkillsAddSkill(m_hMonster, 1);
    ASSERT_NE(hSkill, nullptr);
    UnitSetUsedSkill(m_hMonster, nullptr);
    tRow2->nResurrectMode = 8;
    tRow2->nResurrectSkill = 1;
    // With 0 as second argument the row is ignored and the used skill stays untouched; with 1 both
    // the mode and the skill come from the row.
    EXPECT_EQ(MonsterGetResurrectMode(m_hMonster, 0), MONMODE_NEUTRAL);
    EXPECT_EQ(UnitGetUsedSkill(m_hMonster), nullptr);
    EXPECT_EQ(MonsterGetResurrectMode(m_hMonster, 1), 8);
    EXPECT_EQ(UnitGetUsedSkill(m_hMonster), hSkill);
    // Modes outside the valid range, above or below, fall back to neutral.
    for (const int8_t nMode : {16, -1})
    {
        tRow2->nResurrectMode = nMode;
        EXPECT_EQ(MonsterGetResurrectMode(m_hMonster, 1), MONMODE_NEUTRAL) << int(nMode);
    }
}

// Which skills the AI may use where: ids outside the table and skill 167
// never, 164 only at a unit, a point skill only at a point in a room near the
// monster, a leap only past a living target, the wall only where it fits;
// any other skill always.
TEST_F(MonsterCombatTest, SkillUseByTargetAndPlace)
{
    constexpr int32_t kPlain = 1;
    constexpr int32_t kLeap = 2;
    std::vector<std::unique_ptr<ScopedRow<SSKILLSTATS>>> vRows;
    for (const int32_t nSkill : {kPlain, kLeap, 164, 167, 199, 203})
    {
        auto* ptRow = const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(nSkill));
        ASSERT_NE(ptRow, nullptr) << nSkill;
        vRows.push_back(std::make_unique<ScopedRow<SSKILLSTATS>>(ptRow));
        // Function 77 is what makes a skill a leap here, not its id. The place-check flag is
        // cleared as well, so the results do not hang on what the table holds for these rows.
        ptRow->nSrvDoFunc = nSkill == kLeap ? 77 : 0;
        ptRow->dwFlags[SKILLFLAG_TGTPLACECHECK / 32] &= ~(1u << (SKILLFLAG_TGTPLACECHECK % 32));
    }
    // Our tables keep the wall's rows reserved: they stand in for a placeable class.
    std::vector<std::unique_ptr<ScopedRow<SMONSTERSTATS>>> vWall;
    // Classes 340 to 343 each get a copy of the MONSTER_THRALL row; the copies are held in vWall
    // until the test ends.
    for (int32_t nClass = 340; nClass <= 343; ++nClass)
    {
        vWall.push_back(std::make_unique<ScopedRow<SMONSTERSTATS>>(
            const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(nClass))));
        **vWall.back() = *DataTablesGetMonStats(MONSTER_THRALL);
    }
    HUNIT hTarget = Monster(1);
    HUNIT hDead = Monster(1);
    SUnitSetMode(m_ptGame, hDead, MONMODE_DEAD);
    // The wall of skill 199 fits around a unit in the open, not around one
    // at the top edge of the rooms.
    HUNIT hOpen =
        SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, Room(1)->tCoords.nX + 20, Room(1)->tCoords.nY + 20,
                       m_ptGame, Room(1), SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
    ASSERT_NE(hOpen, nullptr);
    const int32_t nInX = UnitGetPosX(hTarget) + 2;
    const int32_t nInY = UnitGetPosY(hTarget);
    struct Case
    {
        int32_t nSkill;
        HUNIT hTarget;
        int32_t nX;
        int32_t nY;
        BOOL bAllowed;
    };
    // The first two ids lie just outside the table on either side. Where a unit is given, the
    // point 0,0 does not matter to 164, the leap or 199. Skill 203 takes the point beside the
    // target but not one 500 further off on both axes, while the plain skill passes even at -7,-7
    // with no unit.
    const Case tCases[] = {
        {-1, hTarget, nInX, nInY, 0},
        {sgptDataTables->nSkillStats, hTarget, nInX, nInY, 0},
        {167, hTarget, nInX, nInY, 0},
        {164, nullptr, nInX, nInY, 0},
        {164, hTarget, 0, 0, 1},
        {203, nullptr, nInX, nInY, 1},
        {203, nullptr, nInX + 500, nInY + 500, 0},
        {kLeap, hTarget, 0, 0, 1},
        {kLeap, hDead, 0, 0, 0},
        {kLeap, nullptr, nInX, nInY, 0},
        {kPlain, nullptr, -7, -7, 1},
        {199, hOpen, 0, 0, 1},
        {199, hTarget, 0, 0, 0},
        {199, nullptr, nInX, nInY, 0},
    };
    for (const Case& tCase : tCases)
    {
        const SMONSTERSKILLUSE tUse{tCase.nSkill, tCase.hTarget, tCase.nX, tCase.nY};
        EXPECT_EQ(MonsterCheckSkillUse(m_ptGame, m_hMonster, &tUse), tCase.bAllowed)
            << "skill " << tCase.nSkill << " at " << tCase.nX << "," << tCase.nY;
    }
}

} // namespace

} // namespace MonsterCombatTestLocal
