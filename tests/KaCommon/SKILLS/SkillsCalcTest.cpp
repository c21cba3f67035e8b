// Skill numbers and formulas over the bundled tables: the damage curve and
// level bands, kick damage, mana costs, elemental damage with its formula
// percent, calc codes at their edges, the formula functions, and the
// lifecycle of a passive skill's state list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <string>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsCalcTestLocal
{

namespace
{

// SKILL_FALCONSIGHT: a passive skill with a passive state

class SkillsCalcTest : public katest::UnitRulesTest
{
protected:
    // Refers to the row in the shared table, not to a copy, so a write is seen by later readers.
    // The tests wrap the row in a ScopedRow before changing it. The number is not checked here.
    static SSKILLSTATS& Row(int32_t nSkill) { return sgtDataTables.ptSkillStats[nSkill]; }

    // Compiles a formula into the skills code and answers its position. The
    // tables are loaded compiled, without their name lists, so the few
    // names the tests use are resolved here.
    static int32_t Formula(const char* szText)
    {
        std::array<uint8_t, 256> abCode{};
        const int nLength =
            PaluCompileFormula(szText, abCode.data(), static_cast<int>(abCode.size()),
                               &sDataTablesSkillFuncIndex, &sDataTablesSkillFuncArgs, &sResolve);
        EXPECT_GT(nLength, 0) << szText;
        // Appends the code and answers its offset, which is what a row's formula column holds. The
        // buffer pointer is passed by address because growing may move it, so an offset stays
        // valid where a pointer would not.
        return sDataTablesGrowBuffer(&sgtDataTables.pSkillsCode, &sgtDataTables.nSkillsCodeSize,
                                     &sgtDataTables.nSkillsCodeCapacity, abCode.data(), nLength);
    }

    // Tells row names from calc codes by their place: in skill('Falconsight'.ln12) the first
    // argument is a row and gives the skill id, the second is a code and gives 0. A name it does
    // not know gives -1, so a test that uses a new code must add it to the map.
    static int sResolve(const char* szReference, int* pbIsRow, int nPosition, int nFunction)
    {
        constexpr int nSkillFunction = 3;
        constexpr int nSkillAtLevelFunction = 6;
        const std::string sName = szReference;
        *pbIsRow = nPosition == 1 && (nFunction == nSkillFunction || nFunction == nSkillAtLevelFunction);
        if (*pbIsRow && sName == "Falconsight")
        {
            return SKILL_FALCONSIGHT;
        }
        const std::map<std::string, int> kCodes = {{"ln12", 0}, {"par3", 10}, {"lvl", 16}, {"clc4", 58}};
        const auto itCode = kCodes.find(sName);
        return itCode != kCodes.end() ? itCode->second : -1;
    }

    // A row whose damage and formula columns are all empty.
    static void ClearNumbers(SSKILLSTATS& tRow)
    {
        tRow.nMinDam = tRow.nMaxDam = tRow.nEMin = tRow.nEMax = tRow.nELen = 0;
        for (int i = 0; i < 5; ++i)
        {
            tRow.nMinLevDam[i] = tRow.nMaxLevDam[i] = tRow.nEMinLev[i] = tRow.nEMaxLev[i] = 0;
        }
        tRow.nELevLen[0] = tRow.nELevLen[1] = tRow.nELevLen[2] = 0;
        // Empty formula columns need this marker, because they hold positions and 0 is the first
        // position of the code.
        tRow.nDmgSymPerCalc = tRow.nEDmgSymPerCalc = tRow.nELenSymPerCalc = SKILL_FORMULA_NONE;
        tRow.nToHitCalc = SKILL_FORMULA_NONE;
        tRow.nHitShift = 0;
        tRow.nSrcDam = 0;
        // With the kick flag set, damage would come from the unit's stats and the row's numbers
        // would not count. The other flags, the parameters and the mana columns keep their values,
        // so a test sets those itself.
        tRow.dwFlags[0] &= ~(1u << SKILLFLAG_KICK);
    }
};

TEST_F(SkillsCalcTest, DiminishingCurveAndLevelRatio)
{
    // The climb from the first bound to the second slows with level: level 1 already gives 15 of
    // 100, while level 20 gives 84.
    EXPECT_EQ(SkillsCalcDiminishing(1, 0, 100), 15);
    EXPECT_EQ(SkillsCalcDiminishing(20, 0, 100), 84);
    for (int32_t nLevel : {0, 1, 7, 20, 60})
    {
        // With the first bound above the second, the answer is the second at each level tried, 0
        // included.
        EXPECT_EQ(SkillsCalcDiminishing(nLevel, 100, 50), 50) << nLevel;
    }
    // The divisor is the level plus 8, so level 1 gives 200 / 9 = 22, and level -8 would divide by
    // zero without a guard.
    EXPECT_EQ(SkillsCalcLevelRatio(1), 200 / 9);
    EXPECT_EQ(SkillsCalcLevelRatio(-8), 0); // no division by zero
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    // The third and fourth parameters are the bounds SkillsCalcParam34 reads; 0 and 100 repeat the
    // case above, so level 20 must give 84 again.
    tRow->nParam[2] = 0;
    tRow->nParam[3] = 100;
    EXPECT_EQ(SkillsCalcParam34(20, SKILL_NEEDLE_DRAW), 84);
    EXPECT_EQ(SkillsCalcParam34(0, SKILL_NEEDLE_DRAW), 0);
    // An unknown skill gives 0 here.
    EXPECT_EQ(SkillsCalcParam12(1, -1), 0);
}

TEST_F(SkillsCalcTest, DamageCurveAtLevelsOneAndTwenty)
{
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    ClearNumbers(*tRow);
    tRow->nMinDam = 3;
    tRow->nMaxDam = 5;
    const int32_t anBands[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
    {
        tRow->nMinLevDam[i] = anBands[i];
        // Twice the minimum's bands, so mixing up the two columns would change the result.
        tRow->nMaxLevDam[i] = 2 * anBands[i];
    }
    // Shifts damage into 256ths of a point: 3 points become 768.
    tRow->nHitShift = 8;
    HUNIT hUnit = SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER);
    // Level 1 has no band share; level 20 has 7 x 1 + 8 x 2 + 4 x 3.
    EXPECT_EQ(SkillsGetMinDamage(hUnit, SKILL_NEEDLE_DRAW, 1, 0), 3 << 8);
    EXPECT_EQ(SkillsGetMinDamage(hUnit, SKILL_NEEDLE_DRAW, 20, 0), (3 + 7 + 16 + 12) << 8);
    EXPECT_EQ(SkillsGetMaxDamage(hUnit, SKILL_NEEDLE_DRAW, 20, 0), (5 + 2 * 35) << 8);
    // The bands cover levels 2 to 8, 9 to 16, 17 to 22, 23 to 28 and the rest. Level 29 therefore
    // takes 7 x 1 + 8 x 2 + 6 x 3 + 6 x 4 + 1 x 5 = 70.
    EXPECT_EQ(SkillsSumLevelBands(29, anBands), 7 + 16 + 18 + 24 + 5);
    // The damage formula adds its percent.
    tRow->nDmgSymPerCalc = Formula("50");
    // Half of 3 is cut to 1 before the shift, giving 4 << 8 = 1024. Taking the percent after the
    // shift would give 1152.
    EXPECT_EQ(SkillsGetMinDamage(hUnit, SKILL_NEEDLE_DRAW, 1, 0), (3 + 1) << 8);
    // An unknown skill gives 1 and 2.
    EXPECT_EQ(SkillsGetMinDamage(hUnit, -1, 1, 0), 1);
    EXPECT_EQ(SkillsGetMaxDamage(hUnit, 99999, 1, 0), 2);
}

TEST_F(SkillsCalcTest, KickDamageFromStrengthAndDexterity)
{
    // The cases fit strength plus dexterity less 20, divided by 4 for the minimum and by 3 for the
    // maximum. 40 and 40 leave 60, so 15 and 20 points, or 3840 and 5120 in 256ths. 10 and 5 fall
    // below zero and give 0.
    const struct
    {
        int32_t nStrength;
        int32_t nDexterity;
        int32_t nMin;
        int32_t nMax;
    } kCases[] = {{10, 5, 0, 0}, {40, 40, 3840, 5120}, {20, 20, 5 << 8, 6 << 8}};
    // Without the flag the damage would come from the row, and the numbers below would test
    // something else.
    ASSERT_TRUE(DataTablesTestSkillFlag(SKILL_KICK, SKILLFLAG_KICK));
    for (const auto& tCase : kCases)
    {
        HUNIT hUnit = SkillUnit(UNIT_PLAYER, CHARCLASS_WARRIOR);
        StatsSetUnitStat(hUnit, STAT_STRENGTH, tCase.nStrength, 0);
        StatsSetUnitStat(hUnit, STAT_DEXTERITY, tCase.nDexterity, 0);
        EXPECT_EQ(SkillsGetMinDamage(hUnit, SKILL_KICK, 1, 1), tCase.nMin) << tCase.nStrength;
        EXPECT_EQ(SkillsGetMaxDamage(hUnit, SKILL_KICK, 1, 1), tCase.nMax) << tCase.nStrength;
    }
    // Monsters kick by level, and a missing unit as a level-0 monster.
    HUNIT hMonster = SkillUnit(UNIT_MONSTER, MONSTER_KESTREL);
    StatsSetUnitStat(hMonster, STAT_LEVEL, 8, 0);
    EXPECT_EQ(SkillsGetMinDamage(hMonster, SKILL_KICK, 1, 1), 6 << 8);
    EXPECT_EQ(SkillsGetMaxDamage(nullptr, SKILL_KICK, 1, 1), 0);
}

TEST_F(SkillsCalcTest, ManaCostAndToHit)
{
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    ClearNumbers(*tRow);
    tRow->nMana = 10;
    tRow->nLvlMana = 1;
    tRow->nManaShift = 8;
    // 10 + 4 x 1 = 14, since the first level adds nothing. The fixed form keeps the 8 fraction
    // bits that the plain cost drops.
    EXPECT_EQ(SkillsGetManaCost(SKILL_NEEDLE_DRAW, 5), 14);
    EXPECT_EQ(SkillsGetManaCostFixed(SKILL_NEEDLE_DRAW, 5), 14 << 8);
    tRow->nMana = -20;
    // -20 + 4 is below zero, and a cost never becomes a gain.
    EXPECT_EQ(SkillsGetManaCost(SKILL_NEEDLE_DRAW, 5), 0);
    // The two functions differ on an unknown skill: the fixed form answers 0, the plain one ends
    // the process.
    EXPECT_EQ(SkillsGetManaCostFixed(-1, 5), 0);
    EXPECT_DEATH(SkillsGetManaCost(-1, 1), "ptSkill");

    tRow->nToHit = 10;
    tRow->nLevToHit = 5;
    // 10 + 2 x 5 = 20 at level 3, while level 0 gives 0 and not a value below the base.
    EXPECT_EQ(SkillsGetToHit(nullptr, SKILL_NEEDLE_DRAW, 3), 20);
    EXPECT_EQ(SkillsGetToHit(nullptr, SKILL_NEEDLE_DRAW, 0), 0);
    tRow->nToHitCalc = Formula("lvl * 7");
    // The formula takes the place of the two columns: 3 x 7 = 21 is not added to their 20.
    EXPECT_EQ(SkillsGetToHit(nullptr, SKILL_NEEDLE_DRAW, 3), 21);
}

TEST_F(SkillsCalcTest, ElementalMinimumSkipsItsPercentAtOnePoint)
{
    katest::ScopedRow tRow(&Row(SKILL_RIME_DART));
    ClearNumbers(*tRow);
    tRow->nEMin = 1;
    tRow->nEMax = 1;
    tRow->nEDmgSymPerCalc = Formula("100");
    // The same 100 percent doubles the maximum from 1 to 2 but leaves a minimum of 1 alone.
    EXPECT_EQ(SkillsGetElemMinDamage(nullptr, SKILL_RIME_DART, 1, 0), 1);
    EXPECT_EQ(SkillsGetElemMaxDamage(nullptr, SKILL_RIME_DART, 1, 0), 2);
    EXPECT_EQ(SkillsGetElemMinDamage(nullptr, SKILL_RIME_DART, 0, 0), 0);
    // The mastery of the element adds its percent.
    tRow->nEMin = 10;
    tRow->nHitShift = 8;
    // The element chooses which mastery stat of the unit is read.
    tRow->nEType = ELEMTYPE_COLD;
    HUNIT hUnit = SkillUnit(UNIT_PLAYER, CHARCLASS_MAGE);
    StatsSetUnitStat(hUnit, STAT_COLD_MASTERY_PERCENT, 50, 0);
    EXPECT_EQ(SkillsGetElemMinDamage(hUnit, SKILL_RIME_DART, 1, 0), 20 << 8);
    // The last argument switches the mastery on. It applies after the formula's percent: 10
    // doubles to 20, and half more makes 30. Adding both percents first would give 25.
    EXPECT_EQ(SkillsGetElemMinDamage(hUnit, SKILL_RIME_DART, 1, 1), 30 << 8);
    // Durations with three bands and their percent.
    tRow->nELen = 100;
    tRow->nELevLen[0] = 10;
    tRow->nELevLen[1] = 20;
    tRow->nELenSymPerCalc = Formula("10");
    // Level 9 takes seven levels of the first band and one of the second, 100 + 70 + 20 = 190, and
    // 10 percent more makes 209.
    EXPECT_EQ(SkillsGetElemLength(nullptr, SKILL_RIME_DART, 9, 0), (100 + 70 + 20) * 110 / 100);
}

TEST_F(SkillsCalcTest, CalcCodesAtTheirEdges)
{
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    ClearNumbers(*tRow);
    for (int i = 0; i < 8; ++i)
    {
        // The parameters run 10, 20 up to 80, so reading the wrong one gives a wrong number.
        tRow->nParam[i] = 10 * (i + 1);
    }
    tRow->nMana = 3;
    tRow->nLvlMana = 0;
    tRow->nManaShift = 8;
    // Codes are cut to their low byte: 256 + 16 acts as code 16 and gives the level. Code 0 gives
    // 10 + 2 x 20 = 50 at level 3. Level 0 gives 0 for code 1 but the smaller bound, 70, for code
    // 7, and code 16 passes a negative level through unchanged. Codes 73 and 255 give 0.
    const struct
    {
        int32_t nCode;
        int32_t nLevel;
        int32_t nValue;
    } kCases[] = {
        {0, 3, 10 + 2 * 20}, {256 + 16, 5, 5}, {73, 5, 0},        {1, 0, 0},  {7, 0, 70},
        {14, 0, 70},         {16, -2, -2},     {22, 1, 37},       {21, 1, 3}, {21, 0, 0},
        {42, 2, 3 << 8},     {8, 1, 10},       {255 + 256, 1, 0},
    };
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(SkillsGetCalcValue(nullptr, tCase.nCode, SKILL_NEEDLE_DRAW, tCase.nLevel), tCase.nValue)
            << "code " << tCase.nCode << " level " << tCase.nLevel;
    }
    tRow->nParam[7] = 5; // code 7 at level 0 gives the smaller bound
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 7, SKILL_NEEDLE_DRAW, 0), 5);
    // Even a code that merely repeats the level gives 0 for an unknown skill.
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 16, -1, 5), 0);
    // The unit's level and the base level of its skill.
    HUNIT hUnit = SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER);
    StatsSetUnitStat(hUnit, STAT_LEVEL, 12, 0);
    SkillsSetLevel(hUnit, SKILL_NEEDLE_DRAW, 4, 0, __FILE__, __LINE__);
    // These two codes read the unit and ignore the level passed in: 12 is the unit's level and 4
    // the skill's base level. Without a unit the answer is 0.
    EXPECT_EQ(SkillsGetCalcValue(hUnit, 40, SKILL_NEEDLE_DRAW, 1), 12);
    EXPECT_EQ(SkillsGetCalcValue(hUnit, 41, SKILL_NEEDLE_DRAW, 1), 4);
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 40, SKILL_NEEDLE_DRAW, 1), 0);
}

TEST_F(SkillsCalcTest, MissileCodesReadTheDescriptionMissiles)
{
    // The lookup hands out a const row, but the test has to change its missile slots. This is
    // again the shared table, hence the ScopedRow below.
    auto* ptDesc =
        const_cast<SSKILLDESCSTATS*>(DataTablesGetSkillDescStats(Row(SKILL_NEEDLE_DRAW).nSkillDesc));
    ASSERT_NE(ptDesc, nullptr);
    katest::ScopedRow tDesc(ptDesc);
    const SMISSILESTATS* ptMissile = DataTablesGetMissileStats(1);
    ASSERT_NE(ptMissile, nullptr);
    // The three slots hold a real missile, none, and the first number past the table. Codes 35, 36
    // and 37 read them in that order, and the last two must give 0 instead of reading outside the
    // table.
    tDesc->nDescMissile[0] = 1;
    tDesc->nDescMissile[1] = -1;
    tDesc->nDescMissile[2] = static_cast<int16_t>(sgtDataTables.nMissileStats);
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 35, SKILL_NEEDLE_DRAW, 4),
              ptMissile->nRange + 4 * ptMissile->nLevRange);
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 36, SKILL_NEEDLE_DRAW, 4), 0);
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 37, SKILL_NEEDLE_DRAW, 4), 0);
    // Level 0 gives 0 without a look at the missile's numbers; above it the code answers what the
    // missile function does.
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 28, SKILL_NEEDLE_DRAW, 0), 0);
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 28, SKILL_NEEDLE_DRAW, 3), MissileGetElemLength(nullptr, 1, 3));
}

TEST_F(SkillsCalcTest, FormulasReferToOtherSkillsAndCodes)
{
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    katest::ScopedRow tOther(&Row(SKILL_FALCONSIGHT));
    HUNIT hUnit = SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER);
    SkillsSetLevel(hUnit, SKILL_FALCONSIGHT, 3, 0, __FILE__, __LINE__);
    // At the unit's own level of 3 this row's ln12 is 100 + 2 x 1 = 102. Using the level 9 passed
    // in would give 108, so the expected value tells the two apart.
    tOther->nParam[0] = 100;
    tOther->nParam[1] = 1;
    // skill() reads the unit's own level of that skill.
    tRow->nCalc[1] = Formula("skill('Falconsight'.ln12)");
    // Codes 56, 57 and 58 evaluate nCalc[1], nCalc[2] and nCalc[3].
    EXPECT_EQ(SkillsGetCalcValue(hUnit, 56, SKILL_NEEDLE_DRAW, 9), 102);
    // sklvl(): the second code at the level the first gives; a first code
    // of 0 gives the second at level 0.
    tRow->nParam[2] = 0;
    tRow->nCalc[2] = Formula("sklvl('Falconsight'.par3.lvl)");
    EXPECT_EQ(SkillsGetCalcValue(hUnit, 57, SKILL_NEEDLE_DRAW, 9), 0);
    tRow->nParam[2] = 6;
    // The level comes from the third parameter of the calling skill, not of Falconsight: it is set
    // on tRow, and 6 comes back although the level passed in is 9.
    EXPECT_EQ(SkillsGetCalcValue(hUnit, 57, SKILL_NEEDLE_DRAW, 9), 6);
    // A formula that names itself ends instead of recursing forever.
    tRow->nCalc[3] = Formula("clc4 + 1");
    // Code 58 evaluates nCalc[3], which refers to code 58 again. The check asks for a positive
    // number and leaves the depth at which the evaluation stops open.
    EXPECT_GT(SkillsGetCalcValue(hUnit, 58, SKILL_NEEDLE_DRAW, 1), 0);
    // Positions outside the code give 0.
    EXPECT_EQ(SkillsEvalCalc(hUnit, -1, SKILL_NEEDLE_DRAW, 1), 0);
    // The size itself is the first position past the code.
    EXPECT_EQ(SkillsEvalCalc(hUnit, sgtDataTables.nSkillsCodeSize, SKILL_NEEDLE_DRAW, 1), 0);
    EXPECT_EQ(SkillsEvalDescCalc(hUnit, -1, SKILL_NEEDLE_DRAW, 1), 0);
}

TEST_F(SkillsCalcTest, PassiveStateLifecycle)
{
    katest::ScopedRow tRow(&Row(SKILL_FALCONSIGHT));
    const int32_t nState = tRow->nPassiveState;
    // A state of 0 means the skill has no passive state, as the needle skill shows below, and the
    // rest of the test would then check nothing.
    ASSERT_GT(nState, 0);
    tRow->nPassiveStat[0] = STAT_ATTACK_RATING;
    // -1 ends the row's stats, so the list carries one stat from a formula.
    tRow->nPassiveStat[1] = -1;
    // Makes the level readable from the stat: 10 at level 1, 20 at level 2, 30 at level 3.
    tRow->nPassiveCalc[0] = Formula("lvl * 10");
    tRow->nPassiveIType = 0;
    EXPECT_EQ(SkillsGetPassiveState(SKILL_FALCONSIGHT), nState);
    EXPECT_EQ(SkillsGetPassiveState(SKILL_NEEDLE_DRAW), 0);

    HUNIT hUnit = SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER);
    SkillsAddSkill(hUnit, SKILL_FALCONSIGHT);
    // Adding the skill creates the list by itself, with no separate update call. The list also
    // records the skill's id and level.
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_TRUE(StatsGetState(hUnit, nState));
    EXPECT_EQ(StatsGetListStat(ptList, STAT_ATTACK_RATING, 0), 10);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0), SKILL_FALCONSIGHT);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0), 1);
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_ATTACK_RATING, 0), 10);

    // A new level refreshes the list; the same level leaves it untouched.
    SkillsAddSkill(hUnit, SKILL_FALCONSIGHT);
    // The same pointer shows that the list is refreshed in place and not replaced.
    EXPECT_EQ(StatsGetListByState(hUnit, nState), ptList);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_ATTACK_RATING, 0), 20);
    // A marker value that the formula would never give. It survives the update because the level
    // has not changed, so a change of the formula alone is not picked up either.
    StatsSetListStat(ptList, STAT_ATTACK_RATING, 5, 0);
    SkillsUpdatePassiveState(hUnit, SKILL_FALCONSIGHT);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_ATTACK_RATING, 0), 5);
    // Answers how many skills of the table have a passive state, not how many lists changed.
    EXPECT_EQ(SkillsUpdateAllPassiveStates(hUnit), sgtDataTables.nPassiveStateSkills);

    // Bonus levels count.
    StatsSetUnitStat(hUnit, STAT_ALL_SKILL_LEVELS, 1, 0);
    SkillsUpdatePassiveState(hUnit, SKILL_FALCONSIGHT);
    // Base level 2 and one bonus level make 3, so 30. The list is looked up again in case the
    // update replaced it.
    EXPECT_EQ(StatsGetListStat(StatsGetListByState(hUnit, nState), STAT_ATTACK_RATING, 0), 30);
    // Taken back, so that the levels set below are not raised by the bonus.
    StatsSetUnitStat(hUnit, STAT_ALL_SKILL_LEVELS, 0, 0);

    // Level 0 frees the list but keeps the state bit.
    SkillsSetLevel(hUnit, SKILL_FALCONSIGHT, 0, 0, __FILE__, __LINE__);
    // SkillsSetLevel updates the list itself. ptList points at a freed list from here on and must
    // not be used again.
    EXPECT_EQ(StatsGetListByState(hUnit, nState), nullptr);
    EXPECT_TRUE(StatsGetState(hUnit, nState));
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_ATTACK_RATING, 0), 0);

    // The skill's aura state takes the list away as well.
    SkillsSetLevel(hUnit, SKILL_FALCONSIGHT, 2, 0, __FILE__, __LINE__);
    // Makes sure the list is back, so its absence after the next update can be put down to the
    // aura state.
    ASSERT_NE(StatsGetListByState(hUnit, nState), nullptr);
    tRow->nAuraState = STATE_BULWARK;
    StatsSetState(hUnit, STATE_BULWARK, 1);
    SkillsUpdatePassiveState(hUnit, SKILL_FALCONSIGHT);
    EXPECT_EQ(StatsGetListByState(hUnit, nState), nullptr);
    // The unit still has STATE_BULWARK. With no aura state named in the row, that no longer
    // matters and the update builds the list again.
    tRow->nAuraState = -1;
    SkillsUpdatePassiveState(hUnit, SKILL_FALCONSIGHT);
    ASSERT_NE(StatsGetListByState(hUnit, nState), nullptr);

    // Removing the skill clears the state and frees the list.
    SkillsSetLevel(hUnit, SKILL_FALCONSIGHT, 0, 1, __FILE__, __LINE__);
    EXPECT_EQ(StatsGetListByState(hUnit, nState), nullptr);
    // The fourth argument of SkillsSetLevel makes the difference: level 0 with 0 there left the
    // state bit set, with 1 it is cleared.
    EXPECT_FALSE(StatsGetState(hUnit, nState));
}

TEST_F(SkillsCalcTest, ItemTypeBonusFormulaByKind)
{
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    // The kind is the offset from the first stat of the group, so this row answers for kind 1.
    // Kinds 0 and 3 must give 0.
    tRow->nPassiveStat[0] = STAT_THROW_ITEMTYPE_ATTACK_RATING_PERCENT + 1;
    tRow->nPassiveCalc[0] = Formula("lvl + 40");
    tRow->nPassiveStat[1] = -1;
    EXPECT_EQ(SkillsGetItemTypeBonusCalc(nullptr, SKILL_NEEDLE_DRAW, 2, 1), 42);
    // Level 0 gives 0, although the formula alone would answer 40.
    EXPECT_EQ(SkillsGetItemTypeBonusCalc(nullptr, SKILL_NEEDLE_DRAW, 2, 0), 0);
    EXPECT_EQ(SkillsGetItemTypeBonusCalc(nullptr, SKILL_NEEDLE_DRAW, 2, 3), 0);
    EXPECT_EQ(SkillsGetItemTypeBonusCalc(nullptr, SKILL_NEEDLE_DRAW, 0, 1), 0);
    // Calc code 24 gives the same value as kind 1.
    EXPECT_EQ(SkillsGetCalcValue(nullptr, 24, SKILL_NEEDLE_DRAW, 2), 42);
}

// Every skill row that carries damage of its own (kicks aside) deals whole points from
// level 1, more at level 20, never a maximum below its minimum, and names
// the element of its elemental damage.
class SkillsDamageBundledRules : public katest::UnitRulesTest
{
};

TEST_F(SkillsDamageBundledRules, EveryDamageRowHurtsInWholePointsAndGrows)
{
    int nRows = 0;
    for (int32_t nSkill = 0; nSkill < sgtDataTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS& tRow = sgtDataTables.ptSkillStats[nSkill];
        // A kick's damage comes from its kicker's stats, not its row.
        const bool bKick = (tRow.dwFlags[0] & (1u << SKILLFLAG_KICK)) != 0;
        // A kick row is left out of the physical checks only; elemental damage it carries is still
        // tested.
        const bool bPhysical = !bKick && (tRow.nMinDam != 0 || tRow.nMaxDam != 0);
        const bool bElemental = tRow.nEMin != 0 || tRow.nEMax != 0;
        if (!bPhysical && !bElemental)
        {
            continue;
        }
        ++nRows;
        SCOPED_TRACE(::testing::Message() << "skill " << nSkill);
        for (const int32_t nLevel : {1, 8, 20})
        {
            if (bPhysical)
            {
                const int32_t nMin = SkillsGetMinDamage(nullptr, nSkill, nLevel, 0);
                const int32_t nMax = SkillsGetMaxDamage(nullptr, nSkill, nLevel, 0);
                // Damage is counted in 256ths, so 256 is one whole point.
                EXPECT_GE(nMin, 256) << "level " << nLevel << ": less than a point";
                EXPECT_GE(nMax, nMin) << "level " << nLevel;
            }
            if (bElemental)
            {
                const int32_t nMin = SkillsGetElemMinDamage(nullptr, nSkill, nLevel, 0);
                const int32_t nMax = SkillsGetElemMaxDamage(nullptr, nSkill, nLevel, 0);
                // Damage over time counts over its length.
                const int32_t nFrames = std::max(SkillsGetElemLength(nullptr, nSkill, nLevel, 0), 1);
                // A minimum of 20 over 25 frames makes 500 and passes, though 20 alone is below a
                // point. A length of 0 counts as one frame, and the 64-bit product cannot
                // overflow.
                EXPECT_GE(int64_t{nMin} * nFrames, 256) << "level " << nLevel << ": less than a point";
                EXPECT_GE(nMax, nMin) << "level " << nLevel;
                EXPECT_GT(tRow.nEType, 0) << "elemental damage without its element";
            }
        }
        if (bPhysical)
        {
            // Strictly more, so a row whose damage stays flat from level 1 to 20 fails.
            EXPECT_GT(SkillsGetMaxDamage(nullptr, nSkill, 20, 0), SkillsGetMaxDamage(nullptr, nSkill, 1, 0));
        }
        if (bElemental)
        {
            EXPECT_GT(SkillsGetElemMaxDamage(nullptr, nSkill, 20, 0),
                      SkillsGetElemMaxDamage(nullptr, nSkill, 1, 0));
        }
    }
    // Keeps the test from passing with nothing checked, as it would over an empty table or one
    // whose damage columns are all zero.
    EXPECT_GE(nRows, 100) << "the damage rows were not found";
}

} // namespace

} // namespace SkillsCalcTestLocal
