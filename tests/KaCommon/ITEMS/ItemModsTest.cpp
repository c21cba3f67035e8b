// Property functions and the version-0 stat modifier chart over the bundled
// tables: the two roll forms, steps that reuse the first result, the damage
// rules, charged skills, sockets, by-time values and the chart's rows.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KaCommon/DATATBLS/Properties.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ItemModsTestLocal
{

namespace
{

// Rows of the bundled properties table.
constexpr int32_t kDefense = 0;
constexpr int32_t kStrength = 7;
constexpr int32_t kMaxLife = 13;
constexpr int32_t kMinDamageBonus = 27;
constexpr int32_t kMaxDamageBonus = 28;
constexpr int32_t kEnhancedDamage = 29;
constexpr int32_t kAllResist = 41;
constexpr int32_t kChargedSkill = 243;
constexpr int32_t kScratch = 124; // an unused row the tests give steps of their own
// Unlike the constants above it, this one indexes the skill table, and the tests pass it as a
// property's parameter.
constexpr int32_t kPiercingShot = 6;

// Runs single property entries against items from the base fixture. A test picks the item's
// version, sends an entry through Apply, then reads the result with Stat or from the item's
// modifier list.
class ItemModsTest : public katest::UnitRulesTest
{
protected:
    // Applies one entry to the item as an affix would.
    int32_t Apply(HUNIT hItem, SPROPERTY tProperty, BOOL bNegate = 0)
    {
        return sItemModsApplyProperty(ITEMMOD_AFFIX, nullptr, hItem, nullptr, 0, 0, bNegate, &tProperty, 0,
                                      ITEMMODS_LIST_FLAGS, nullptr);
    }
    static int32_t Stat(HUNIT hUnit, int32_t nStat, int32_t nParam = 0)
    {
        return StatsGetUnitStat(hUnit, nStat, nParam);
    }
    // The scratch property row with one step.
    static SPROPERTYSTATS& ScratchRow() { return sgtDataTables.ptPropertyStats[kScratch]; }
    // Writes step 0 and zeroes the function of step 1, which leaves a single step; other fields
    // keep their values. The row sits in the shared tables, so a caller holds a ScopedRow on it
    // first.
    static void SetStep(SPROPERTYSTATS& tRow, uint8_t nFunc, int16_t nStat)
    {
        tRow.anFunc[0] = nFunc;
        tRow.anStat[0] = nStat;
        tRow.anFunc[1] = 0;
    }
};

TEST_F(ItemModsTest, RollFormsOfOneRange)
{
    // Version 100 includes both ends and takes them in either order, so 5..3 gives 3, 4 or 5.
    // Version 0 leaves out the larger end, so the same range gives 3 or 4. With equal ends both
    // forms give that one value.
    const struct
    {
        uint16_t wVersion;
        int32_t nMin, nMax;
        std::set<int32_t> tValues;
    } kCases[] = {
        {100, 5, 3, {3, 4, 5}}, {0, 5, 3, {3, 4}}, {100, 3, 5, {3, 4, 5}},
        {0, 3, 5, {3, 4}},      {100, 4, 4, {4}},  {0, 4, 4, {4}},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE("version " + std::to_string(tCase.wVersion) + " " + std::to_string(tCase.nMin) + ".." +
                     std::to_string(tCase.nMax));
        std::set<int32_t> tSeen;
        // The sets must match exactly, so a value that never turns up fails the test too. Sixty
        // rolls over at most three values make that very unlikely by chance.
        for (int nItem = 0; nItem < 60; ++nItem)
        {
            HUNIT hItem = Item("rin", ITEMQUALITY_MAGIC, tCase.wVersion);
            Apply(hItem, {kStrength, 0, tCase.nMin, tCase.nMax});
            tSeen.insert(Stat(hItem, STAT_STRENGTH));
        }
        EXPECT_EQ(tSeen, tCase.tValues);
    }
}

TEST_F(ItemModsTest, LaterStepsReuseTheFirstResult)
{
    // Ten items guard against luck: four separate rolls over the 21 values from 10 to 30 would
    // hardly agree on each of them.
    for (int nItem = 0; nItem < 10; ++nItem)
    {
        HUNIT hItem = Item("rin", ITEMQUALITY_MAGIC);
        const int32_t nAnswer = Apply(hItem, {kAllResist, 0, 10, 30});
        const int32_t nFire = Stat(hItem, STAT_FIRE_RESIST);
        EXPECT_GE(nFire, 10);
        EXPECT_LE(nFire, 30);
        EXPECT_EQ(nAnswer, nFire);
        for (const int32_t nStat : {41, 43, 45})
        {
            EXPECT_EQ(Stat(hItem, nStat), nFire) << nStat;
        }
    }
}

TEST_F(ItemModsTest, ValuesAreShiftedAndEntriesWithoutAPropertyDoNothing)
{
    HUNIT hItem = Item("rin", ITEMQUALITY_MAGIC);
    Apply(hItem, {kMaxLife, 0, 10, 10});
    EXPECT_EQ(Stat(hItem, STAT_MAX_LIFE), 2560);
    EXPECT_EQ(ITEMSApplyProperty(0, nullptr, hItem, nullptr, 0, 0, nullptr, 0, ITEMMODS_LIST_FLAGS, nullptr),
              0);
    // The row count is the first number with no row behind it. The call must hand it back
    // unchanged instead of reading past the table.
    const SPROPERTY tOutside{sgtDataTables.nPropertyStats, 0, 1, 1};
    EXPECT_EQ(
        ITEMSApplyProperty(0, nullptr, hItem, nullptr, 0, 0, &tOutside, 0, ITEMMODS_LIST_FLAGS, nullptr),
        sgtDataTables.nPropertyStats);
    // Units that are not items roll from their own seed and take the current form.
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    ITEMSApplyExtraProperty(hMonster, nullptr, 0);
    const SPROPERTY tStrength{kStrength, 0, 6, 6};
    ITEMSApplyExtraProperty(hMonster, &tStrength, 0);
    EXPECT_EQ(Stat(hMonster, STAT_STRENGTH), 6);
}

TEST_F(ItemModsTest, DamageRulesKeepTheWeaponAboveZero)
{
    katest::ScopedRow tRow(katest::ItemRow("ssd"));
    // A cut is limited by the base: -5 on a minimum of 3 becomes -2, leaving 1, and -9 on a
    // maximum of 7 becomes -7, leaving 0. Fifty percent of a maximum of 1 would be lost in whole
    // numbers, so the item gets a flat +1 and no percent. On a maximum of 10 it is worth 5, and
    // the percent is kept for both ends.
    const struct
    {
        const char* szCase;
        int32_t nProperty;
        int32_t nValue;
        uint8_t nMinDam, nMaxDam;
        int32_t nStat;
        int32_t nExpected;
    } kCases[] = {
        {"minimum -5 on 3", kMinDamageBonus, -5, 3, 7, STAT_MIN_DAMAGE, -2},
        {"minimum +4", kMinDamageBonus, 4, 3, 7, STAT_MIN_DAMAGE, 4},
        {"maximum -9 on 7", kMaxDamageBonus, -9, 3, 7, STAT_MAX_DAMAGE, -7},
        {"percent 50 on 1: +1 maximum", kEnhancedDamage, 50, 1, 1, STAT_MAX_DAMAGE, 1},
        {"percent 50 on 1: no percent", kEnhancedDamage, 50, 1, 1, STAT_MAX_DAMAGE_PERCENT, 0},
        {"percent 50 on 10", kEnhancedDamage, 50, 1, 10, STAT_MAX_DAMAGE_PERCENT, 50},
        {"percent 50 on 10, minimum too", kEnhancedDamage, 50, 1, 10, STAT_MIN_DAMAGE_PERCENT, 50},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        tRow->nMinDam = tCase.nMinDam;
        tRow->nMaxDam = tCase.nMaxDam;
        HUNIT hItem = Item("ssd", ITEMQUALITY_MAGIC);
        Apply(hItem, {tCase.nProperty, 0, tCase.nValue, tCase.nValue});
        // Reading the modifier list gives the bonus by itself, apart from any damage the item
        // holds elsewhere.
        SSTATLIST* ptList = StatsGetListByFlags(hItem, ITEMMODS_LIST_FLAGS);
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(StatsGetListStat(ptList, tCase.nStat, 0), tCase.nExpected);
        // A one-handed sword has no two-handed or throwing damage to change.
        EXPECT_EQ(StatsGetListStat(ptList, STAT_TWOHAND_MIN_DAMAGE, 0), 0);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_THROW_MAX_DAMAGE, 0), 0);
    }
}

TEST_F(ItemModsTest, ChargedSkillsRollTheirCharges)
{
    katest::ScopedRow tSkill(&sgtDataTables.ptSkillStats[kPiercingShot]);
    // The range fields carry charges and level. A positive minimum is the charge count, 0 stands
    // for 5, and a negative one ties the count to the level: -8 at level 4 gives 12. A positive
    // maximum is the level; at 0 or below, the level follows from the item level and the skill's
    // required level.
    const struct
    {
        const char* szCase;
        int32_t nMin, nMax;
        int16_t nReqLevel;
        int32_t nItemLevel;
        int32_t nLevel, nCharges;
    } kCases[] = {
        {"five charges at level 4", 0, 4, 1, 10, 4, 5},
        {"-10 for a level-9 skill at item level 45", 0, -10, 9, 45, 4, 5},
        {"level from the item level", 12, 0, 9, 21, 4, 12},
        {"charges per level", -8, 4, 1, 10, 4, 12},
        {"at most 255", 900, 4, 1, 10, 4, 255},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        tSkill->nReqLevel = tCase.nReqLevel;
        HUNIT hItem = Item("wnd", ITEMQUALITY_MAGIC, 100, tCase.nItemLevel);
        EXPECT_EQ(Apply(hItem, {kChargedSkill, kPiercingShot, tCase.nMin, tCase.nMax}), tCase.nCharges);
        // The skill is packed above the level, so a wrong level would be stored under another
        // parameter and missed by the read below.
        const int32_t nParam = (kPiercingShot << sgtDataTables.nStatParamBits) + tCase.nLevel;
        const int32_t nValue = Stat(hItem, STAT_CHARGED_SKILL, nParam);
        // The maximum sits above the low byte and the charges left sit in it. This fits the cap:
        // 900 becomes 255, the most one byte holds.
        EXPECT_EQ(nValue >> 8, tCase.nCharges);
        // The charges left can vary, so they are checked against bounds: a maximum of 5 allows 1
        // to 5, and 255 allows 255 / 8 + 1 = 32 to 255.
        EXPECT_GE(nValue & 0xFF, tCase.nCharges / 8 + 1);
        EXPECT_LE(nValue & 0xFF, tCase.nCharges);
    }
}

TEST_F(ItemModsTest, SocketsAndByTimeValues)
{
    katest::ScopedRow tScratch(&ScratchRow());
    katest::ScopedRow tArmor(katest::ItemRow("qui")); // 2 x 3; its type allows 3 sockets at level 30
    tArmor->nGemSockets = 4;
    SetStep(*tScratch, 14, STAT_SOCKETS);
    HUNIT hArmor = Item("qui", ITEMQUALITY_NORMAL, 100, 30);
    // The parameter asks for 4 and the base row now permits 4, so the type's limit of 3 decides.
    // The answer is the number granted.
    EXPECT_EQ(Apply(hArmor, {kScratch, 4, 0, 0}), 3);
    EXPECT_EQ(Stat(hArmor, STAT_SOCKETS), 3);
    EXPECT_TRUE(ITEMSGetItemFlags(hArmor) & ITEMFLAG_SOCKETED);
    // Rings take no sockets.
    HUNIT hRing = Item("rin");
    EXPECT_EQ(Apply(hRing, {kScratch, 4, 0, 0}), 0);
    EXPECT_FALSE(ITEMSGetItemFlags(hRing) & ITEMFLAG_SOCKETED);

    constexpr int16_t nByTimeStat = 268;
    SetStep(*tScratch, 18, nByTimeStat);
    HUNIT hItem = Item("rin");
    // The packed form has two bits for the period and ten for each bound, stored as bound + 256.
    // Period 7 therefore comes back as 3 and -300 as -256, which is stored as 0; the 5 fits
    // unchanged.
    Apply(hItem, {kScratch, 7, -300, 5});
    int32_t nPeriod = 0;
    int32_t nMin = 0;
    int32_t nMax = 0;
    ITEMSGetByTimeValue(Stat(hItem, nByTimeStat), 0, 0, &nPeriod, &nMin, &nMax);
    EXPECT_EQ(nPeriod, 3);
    EXPECT_EQ(nMin, -256);
    EXPECT_EQ(nMax, 5);
}

TEST_F(ItemModsTest, StatModifierChartRows)
{
    // Rolled rows have equal ends, so their results are fixed, while row 134 sends its 4 and 9 to
    // two stats. The by-time value is written out as packed: period 2, then 10 + 256 = 266 from
    // bit 2 and 20 + 256 = 276 from bit 12.
    const struct
    {
        int32_t nRow;
        int32_t nParam, nMin, nMax;
        int32_t nStat, nStatParam, nValue;
    } kCases[] = {
        {kDefense, 0, 7, 7, STAT_DEFENSE, 0, 7},                              // ROLL
        {kMaxLife, 0, 10, 10, STAT_MAX_LIFE, 0, 2560},                        // ROLL, 1/256 points
        {5, 0, 20, 20, STAT_DEFENSE_PERCENT, 0, 20},                          // ROLLBASE
        {67, 0, 2, 2, STAT_CLASS_SKILL_LEVELS, 0, 2},                         // CLASS 83
        {71, 0, 1, 1, STAT_CLASS_SKILL_LEVELS, 4, 1},                         // CLASS 87
        {103, 0, 1, 1, STAT_ELEMENTAL_SKILL_LEVEL, 1, 1},                     // STAT126
        {104, 0, 2, 2, STAT_ALL_SKILL_LEVELS, 0, 2},                          // STAT127
        {123, kPiercingShot, 3, 3, STAT_CLASS_SKILL_LEVEL, kPiercingShot, 3}, // SKILL
        {134, 0, 4, 9, 48, 0, 4},                                             // PAIR 48
        {134, 0, 4, 9, 49, 0, 9},                                             // PAIR 49
        {137, 6, 4, 9, 56, 0, 6},                                             // TRIPLE 54
        {141, 3, 0, 0, 214, 0, 3},                                            // FIXED 214
        {195, 2, 10, 20, 268, 0, 2 + 266 * 4 + 276 * 4096},                   // BYTIME 268
        {kAllResist, 0, 12, 12, 45, 0, 12},                                   // ALLRES
        {42, 0, 3, 3, 46, 0, 3},                                              // ALLMAXRES
        {kChargedSkill, kPiercingShot, 6, 2, STAT_CHARGED_SKILL,
         (kPiercingShot << sgtDataTables.nStatParamBits) + 2, 0},
        {124, 5, 5, 5, STAT_STRENGTH, 0, 0}, // NONE
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE("row " + std::to_string(tCase.nRow) + " stat " + std::to_string(tCase.nStat));
        HUNIT hItem = Item("rin", ITEMQUALITY_MAGIC, 0);
        Apply(hItem, {tCase.nRow, tCase.nParam, tCase.nMin, tCase.nMax});
        const int32_t nValue = Stat(hItem, tCase.nStat, tCase.nStatParam);
        // The case does not fix the charges left, so just the maximum above the low byte is
        // compared: a minimum of 6 gives 6 charges. The case's own value of 0 goes unread.
        if (tCase.nStat == STAT_CHARGED_SKILL)
        {
            EXPECT_EQ(nValue >> 8, 6);
            continue;
        }
        EXPECT_EQ(nValue, tCase.nValue);
    }
}

TEST_F(ItemModsTest, ChartNegatesWhatTheListHolds)
{
    HUNIT hItem = Item("rin", ITEMQUALITY_MAGIC, 0);
    Apply(hItem, {kStrength, 0, 6, 6});
    ASSERT_EQ(Stat(hItem, STAT_STRENGTH), 6);
    // The entry's own 1 does not count when negating: the held 6 is taken away, leaving 0 and not
    // 5.
    Apply(hItem, {kStrength, 0, 1, 1}, 1);
    EXPECT_EQ(Stat(hItem, STAT_STRENGTH), 0);
}

TEST_F(ItemModsTest, ChartMaximumDamageFollowsTheMaximumColumns)
{
    // A one-handed weapon: the two-handed maximum takes nothing, whatever its minimum.
    katest::ScopedRow tRow(katest::ItemRow("ssd"));
    // With a minimum of 0, the base maximum of 5 alone must be enough for the +3 to apply.
    tRow->nMinDam = 0;
    tRow->nMaxDam = 5;
    HUNIT hItem = Item("ssd", ITEMQUALITY_MAGIC, 0);
    Apply(hItem, {kMaxDamageBonus, 0, 3, 3});
    SSTATLIST* ptList = StatsGetListByFlags(hItem, ITEMMODS_LIST_FLAGS);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_MAX_DAMAGE, 0), 3);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_TWOHAND_MAX_DAMAGE, 0), 0);
}

TEST_F(ItemModsTest, ItemFormulasStayInsideTheCode)
{
    HUNIT hItem = Item("rin");
    // The code size is the first offset past the end, and -1 lies before the start. Both must
    // answer 0, as must an offset farther out with no unit.
    EXPECT_EQ(ITEMSEvaluateCalc(hItem, 5, sgtDataTables.nItemsCodeSize), 0);
    EXPECT_EQ(ITEMSEvaluateCalc(hItem, 5, -1), 0);
    EXPECT_EQ(ITEMSEvaluateCalc(nullptr, 5, sgtDataTables.nItemsCodeSize + 100), 0);
}

} // namespace

} // namespace ItemModsTestLocal
