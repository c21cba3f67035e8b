// Combat and equipment queries over the bundled tables: defense with
// negative and percent bonuses, attack rating, block chances, the weapon a
// two-weapon unit swings, gold limits, restore cost, inventory rows and the
// overlay stat.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "support/UnitRulesFixture.h"

namespace
{

// Combat and equipment rules are checked by giving a unit exact stats and items and comparing the
// result with hand-worked numbers. Player and Hold build the units: one sets class and dexterity,
// the other wears an item and can make it the wielded weapon. Class factors are read from the
// loaded tables instead of being written out, so those expectations follow the data. Tests that
// depend on a skill's weapon choice change its table row, and the unit's used skill selects that
// row.
constexpr int32_t kAlternatingSkill = 6; // any skill row: the tests set its weapon choice

class UnitCombatTest : public katest::UnitRulesTest
{
protected:
    HUNIT Player(int32_t nClass, int32_t nDexterity = 0)
    {
        HUNIT hUnit = SkillUnit(UNIT_PLAYER, nClass);
        StatsSetUnitStat(hUnit, STAT_DEXTERITY, nDexterity, 0);
        return hUnit;
    }

    // Wears a hand item and makes it the wielded weapon when asked.
    HUNIT Hold(HUNIT hUnit, const char* szCode, int32_t nLocation, bool bWielded)
    {
        // Wearing the item, recording its body location and naming it as wielded are separate
        // steps. The inventory refers to the wielded weapon by unit id, so without the last step
        // the item is worn but is not the weapon in use.
        HUNIT hItem = Item(szCode);
        Wear(hUnit, hItem, nLocation);
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nLocation));
        if (bWielded)
        {
            hUnit->ptInventory->nWieldedWeaponId = static_cast<int32_t>(hItem->dwUnitId);
        }
        return hItem;
    }
};

TEST_F(UnitCombatTest, DefenseWithNegativeAndPercentBonuses)
{
    // A quarter of the dexterity, rounded down, is added first: 100 with dexterity 40 gives 110,
    // and 3 adds nothing. The percentage is then taken of the size of that sum, so a bonus helps a
    // negative defense too: -10 with 50 percent becomes -5, and with -50 percent -15.
    const struct
    {
        int32_t nDefense;
        int32_t nDexterity;
        int32_t nPercent;
        int32_t nExtra;
        int32_t nResult;
    } kCases[] = {
        {0, 0, 50, 0, 0},     {-10, 0, 50, 0, -5},   {100, 0, 50, 0, 150}, {100, 40, 0, 0, 110},
        {100, 0, 0, 10, 110}, {-10, 3, -50, 0, -15}, {100, 0, -50, 0, 50},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.nDefense) + " / " + std::to_string(tCase.nPercent));
        HUNIT hUnit = Player(CHARCLASS_WARRIOR, tCase.nDexterity);
        StatsSetUnitStat(hUnit, STAT_DEFENSE, tCase.nDefense, 0);
        StatsSetUnitStat(hUnit, STAT_DEFENSE_PERCENT, tCase.nPercent, 0);
        StatsSetUnitStat(hUnit, STAT_DEFENSE_PERCENT_EXTRA, tCase.nExtra, 0);
        EXPECT_EQ(UnitGetDefense(hUnit), tCase.nResult);
    }
}

TEST_F(UnitCombatTest, AttackRatingIsForPlayers)
{
    HUNIT hUnit = Player(CHARCLASS_RANGER, 20);
    StatsSetUnitStat(hUnit, STAT_ATTACK_RATING, 7, 0);
    const int32_t nFactor = sgtDataTables.ptCharStats[CHARCLASS_RANGER].nToHitFactor;
    // The 100 is five times the dexterity of 20. With the stat of 7 and the fixed 35 taken off,
    // this makes 72 before the class factor.
    EXPECT_EQ(UnitGetAttackRating(hUnit), 7 + 100 - 35 + nFactor);
    EXPECT_DEATH(UnitGetAttackRating(Unit(UNIT_MONSTER, MONSTER_KESTREL)),
                 "UnitGetType \\( hAttacker \\) == UNIT_PLAYER");
}

TEST_F(UnitCombatTest, BlockNeedsAShieldAndDexterityAboveFifteen)
{
    const int32_t nFactor = sgtDataTables.ptCharStats[CHARCLASS_WARRIOR].nBlockFactor;
    HUNIT hUnit = Player(CHARCLASS_WARRIOR, 15);
    StatsSetUnitStat(hUnit, STAT_BLOCK_CHANCE, 40, 0);
    StatsSetUnitStat(hUnit, STAT_LEVEL, 10, 0);
    // The block stat is already 40, so the missing shield alone makes this 0.
    EXPECT_EQ(UnitGetBlockChance(hUnit, 0), 0); // no shield
    Hold(hUnit, "buc", INVBODYLOC_LARM, false);
    EXPECT_EQ(UnitGetBlockChance(hUnit, 1), 0); // dexterity 15 adds nothing
    // With flag 0 dexterity and level play no part: the result is the stat plus the class factor,
    // up to the cap.
    EXPECT_EQ(UnitGetBlockChance(hUnit, 0), std::min(40 + nFactor, UNIT_MAX_BLOCK_CHANCE));
    StatsSetUnitStat(hUnit, STAT_DEXTERITY, 35, 0);
    // With flag 1 the sum is scaled by dexterity above 15 over twice the level. Here that is 35 -
    // 15 = 20 over 2 * 10 = 20, so the sum comes through unchanged.
    EXPECT_EQ(UnitGetBlockChance(hUnit, 1), std::min(20 * (40 + nFactor) / 20, UNIT_MAX_BLOCK_CHANCE));
    StatsSetUnitStat(hUnit, STAT_LEVEL, 40, 0);
    // At level 40 the divisor is 80, so only a quarter of the sum is left.
    EXPECT_EQ(UnitGetBlockChance(hUnit, 1), 20 * (40 + nFactor) / 80);
    // A quarter of 400 plus the factor is beyond the cap, which is applied after the scaling.
    StatsSetUnitStat(hUnit, STAT_BLOCK_CHANCE, 400, 0);
    EXPECT_EQ(UnitGetBlockChance(hUnit, 1), UNIT_MAX_BLOCK_CHANCE);
    EXPECT_EQ(UnitGetBlockChance(nullptr, 1), 0);
}

TEST_F(UnitCombatTest, TwoWeaponSkillWeaponByWeaponChoice)
{
    // The skill tables are shared by all units, so the weapon choice is edited through this holder
    // of the row.
    katest::ScopedRow tRow(&sgtDataTables.ptSkillStats[kAlternatingSkill]);
    HUNIT hUnit = Player(CHARCLASS_WARRIOR);
    // The alternating cases mean nothing for a class that cannot hold two weapons, so the test
    // stops here if that changes.
    ASSERT_TRUE(UnitCanWieldTwoWeapons(hUnit));
    HUNIT hRight = Hold(hUnit, "ssd", INVBODYLOC_RARM, true);
    HUNIT hLeft = Hold(hUnit, "axe", INVBODYLOC_LARM, false);
    HSKILL hSkill = SkillsAddSkill(hUnit, kAlternatingSkill);
    // The weapon choice is read from the skill in use; adding the skill does not yet make it that.
    UnitSetUsedSkill(hUnit, hSkill);
    // Alternating hands: the first frame of the sequence swings the wielded
    // weapon whatever the flag says; later frames the other one unless the
    // flag asks for the first half.
    tRow->nWeapSel = 3;
    hUnit->nSeqPosition = 100;
    EXPECT_EQ(UnitGetSkillWeapon(hUnit, 0), hRight);
    EXPECT_EQ(UnitGetSkillWeapon(hUnit, 1), hRight);
    // 512 is past the first frame but still in the first half, so only here do the two flag values
    // give different weapons.
    hUnit->nSeqPosition = 512;
    EXPECT_EQ(UnitGetSkillWeapon(hUnit, 0), hLeft);
    EXPECT_EQ(UnitGetSkillWeapon(hUnit, 1), hRight);
    // In the second half the flag no longer holds back the change of hands.
    hUnit->nSeqPosition = 2048;
    EXPECT_EQ(UnitGetSkillWeapon(hUnit, 1), hLeft);
    // The position stays at 2048 for the remaining choices: 1 gives the other hand's weapon, 4
    // gives none, and 0 the wielded one.
    tRow->nWeapSel = 1;
    EXPECT_EQ(UnitGetSkillWeapon(hUnit, 0), hLeft);
    tRow->nWeapSel = 4;
    EXPECT_EQ(UnitGetSkillWeapon(hUnit, 0), nullptr);
    tRow->nWeapSel = 0;
    EXPECT_EQ(UnitGetSkillWeapon(hUnit, 0), hRight);
    // The other hand's weapon is drawn in component 6.
    EXPECT_EQ(UnitGetItemComponent(hUnit, hLeft), 6);
    // A unit with one weapon swings its hand weapon.
    HUNIT hRanger = Player(CHARCLASS_RANGER);
    HUNIT hSword = Hold(hRanger, "ssd", INVBODYLOC_RARM, true);
    EXPECT_EQ(UnitGetSkillWeapon(hRanger, 0), hSword);
    // The unit's weapon class holds only the low 16 bits of the item's id, so the expected value
    // is masked likewise.
    EXPECT_EQ(UnitGetWeaponClass(hRanger), ITEMSGetWeaponClassId(hSword) & 0xFFFF);
}

TEST_F(UnitCombatTest, GoldLimitsLifePercentAndRestoreCost)
{
    const struct
    {
        int32_t nLevel;
        int32_t nStash;
    } kCases[] = {{1, 50000}, {30, 200000}, {31, 16 * 50000}, {99, 50 * 50000}};
    for (const auto& tCase : kCases)
    {
        HUNIT hUnit = Player(CHARCLASS_MAGE);
        StatsSetUnitStat(hUnit, STAT_LEVEL, tCase.nLevel, 0);
        EXPECT_EQ(UnitGetStashGoldLimit(hUnit), tCase.nStash) << tCase.nLevel;
        EXPECT_EQ(UnitGetInventoryGoldLimit(hUnit), tCase.nLevel * 10000);
    }
    HUNIT hUnit = Player(CHARCLASS_MAGE);
    StatsSetUnitStat(hUnit, STAT_LEVEL, 8, 0);
    // Life and mana are kept with eight fractional bits, hence the shifts; the results are in
    // whole points.
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 200 << 8, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, 50 << 8, 0);
    StatsSetUnitStat(hUnit, STAT_MAX_MANA, 100 << 8, 0);
    StatsSetUnitStat(hUnit, STAT_MANA, 100 << 8, 0);
    EXPECT_EQ(UnitGetLifePercent(hUnit), 25);
    // 150 life is missing and the mana is full, so the cost is 8 * 150 / 4 = 300. With nothing
    // missing it falls to 0 below.
    EXPECT_EQ(UnitGetRestoreCost(hUnit), 8 * 150 / 4);
    StatsSetUnitStat(hUnit, STAT_LIFE, 200 << 8, 0);
    EXPECT_EQ(UnitGetRestoreCost(hUnit), 0);
    // This player was given no life stats, and a maximum of 0 must not be divided by.
    EXPECT_EQ(UnitGetLifePercent(Player(CHARCLASS_MAGE)), 0);
}

TEST_F(UnitCombatTest, InventoryRecordIndexByUnitAndPage)
{
    const struct
    {
        int32_t eType;
        int32_t nClass;
        int32_t nPage;
        BOOL bExpansion;
        int32_t nRow;
    } kCases[] = {
        {UNIT_PLAYER, 0, 1, 0, 6},   {UNIT_PLAYER, 0, 2, 0, 7},      {UNIT_PLAYER, 0, 3, 0, 9},
        {UNIT_PLAYER, 0, 4, 0, 8},   {UNIT_PLAYER, 0, 4, 1, 12},     {UNIT_PLAYER, 3, 0, 0, 3},
        {UNIT_PLAYER, 5, 0, 1, 14},  {UNIT_PLAYER, 6, 0x100, 0, 15}, {UNIT_PLAYER, 7, 0, 0, -1},
        {UNIT_MONSTER, 12, 4, 1, 5}, {UNIT_OBJECT, 338, 0, 0, 10},   {UNIT_OBJECT, 339, 0, 0, 11},
        {UNIT_OBJECT, 1, 0, 0, -1},  {UNIT_MISSILE, 0, 0, 0, -1},
    };
    for (const auto& tCase : kCases)
    {
        HUNIT hUnit = Unit(tCase.eType, tCase.nClass);
        EXPECT_EQ(UnitGetInventoryRecordIndex(hUnit, tCase.nPage, tCase.bExpansion), tCase.nRow)
            << tCase.eType << " " << tCase.nClass << " page " << tCase.nPage;
    }
    EXPECT_DEATH(UnitGetInventoryRecordIndex(nullptr, 0, 0), "hUnit");
}

TEST_F(UnitCombatTest, OverlayStatListAndSmallQueries)
{
    // The test uses row 1 of the overlay table, so that row has to exist.
    ASSERT_GT(sgtDataTables.nOverlayStats, 1);
    HUNIT hUnit = Player(CHARCLASS_SHADE);
    UnitSetStateStat(hUnit, 1, 99);
    SSTATLIST* ptList = StatsGetListByFlags(hUnit, STATLIST_OVERLAY);
    // The list is created by the call above, and the later checks read through this pointer.
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_OVERLAY_ID, 0), 1);
    // The count itself is the first index outside the table; the call changes nothing, and the
    // overlay id stays 1.
    UnitSetStateStat(hUnit, sgtDataTables.nOverlayStats, 0); // outside the table
    EXPECT_EQ(StatsGetListStat(ptList, STAT_OVERLAY_ID, 0), 1);
    EXPECT_EQ(UnitGetOverlayHeight(hUnit), 1);
    EXPECT_TRUE(UnitCanWieldTwoWeapons(hUnit));
    EXPECT_FALSE(UnitCanWieldTwoWeapons(Player(CHARCLASS_MAGE)));
    EXPECT_FALSE(UnitCanWieldTwoWeapons(nullptr));
    EXPECT_EQ(UnitGetHitClass(Player(CHARCLASS_MAGE)), 1);
    EXPECT_EQ(UnitGetMeleeRange(Player(CHARCLASS_MAGE)), 0);
    EXPECT_FALSE(MonsterCanSwitchAi(-1));
}

TEST_F(UnitCombatTest, ItemFormulasReadTheAttackRatingAsStat19)
{
    HUNIT hUnit = Player(CHARCLASS_RANGER, 10);
    StatsSetUnitStat(hUnit, STAT_ATTACK_RATING, 5, 0);
    // The first argument names the stat to read. For a player the attack rating goes through
    // UnitGetAttackRating, so dexterity and class factor are included. For a monster the plain
    // stat of 5 comes back, since that function ends the process for units that are not players.
    const int32_t anArgs[2] = {STAT_ATTACK_RATING, 0};
    EXPECT_EQ(ITEMSCalcStat(anArgs, &hUnit), UnitGetAttackRating(hUnit));
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    StatsSetUnitStat(hMonster, STAT_ATTACK_RATING, 5, 0);
    EXPECT_EQ(ITEMSCalcStat(anArgs, &hMonster), 5);
}

} // namespace
