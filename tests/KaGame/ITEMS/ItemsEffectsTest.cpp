// What items do to their owner: life kept in proportion to its maximum,
// requirements met through other items, two weapons in two hands, granted
// skills, broken and repaired items.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "support/ScopedRow.h"

namespace
{

using katest::ScopedRow;

// The tests put items on a hero through the cursor and read the result in three places: the
// owner's stats, the item's disabled flag, and whether the item's stats are attached to the owner.
// An item can lie on the body and still give nothing, so a successful move proves little by
// itself. Items that need stats of their own get them before they are worn.
class ItemsEffectsTest : public katest::ItemsMoveFixture
{
protected:
    // Tells only whose stats the item is attached to and drops the enabled flag. An item attached
    // but disabled still returns true, so the test of two weapons reads the flag itself.
    static bool Attached(HUNIT hItem, HUNIT hOwner)
    {
        BOOL bEnabled = 0;
        return StatsGetAttachedToUnit(hItem, &bEnabled) == hOwner;
    }
    static bool Inactive(HUNIT hItem) { return (ITEMSGetItemFlags(hItem) & ITEMFLAG_DISABLED) != 0; }
    // Hands the item back through phItem before the move is tried, so the caller has it even when
    // the move is refused. The item is new from the cursor, so a test that must set its stats
    // first does these steps by hand.
    BOOL Wear(HUNIT hPlayer, const char* szCode, int32_t nLoc, HUNIT* phItem, BOOL bSkip = 1)
    {
        *phItem = OnCursor(hPlayer, szCode);
        int32_t nCheat = 0;
        return ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(*phItem), nLoc, bSkip, &nCheat);
    }
};

TEST_F(ItemsEffectsTest, CurrentValuesFollowTheirMaximumInProportion)
{
    struct SCASE
    {
        int32_t nOld;
        int32_t nCurrent;
        int32_t nNew;
        int32_t nExpected;
    };
    // Half of 2560 becomes half of 5120, or half of 1280. An old maximum of 0 leaves the value
    // alone, as no proportion exists. The last case would scale 1 down to a hundredth, yet it
    // stays 1 and doesn't reach 0. From the small maximum of 200 the result is 2000, not the plain
    // proportion of 2560.
    const SCASE atCases[] = {
        {2560, 1280, 5120, 2560}, {2560, 1280, 1280, 640}, {200, 100, 5120, 2000},
        {0, 100, 5120, 100},      {2560, 0, 5120, 0},      {25600, 1, 256, 1},
    };
    HUNIT hPlayer = Hero();
    for (const int32_t nStat : {STAT_MAX_LIFE, STAT_MAX_MANA, STAT_MAX_STAMINA})
    {
        for (const SCASE& tCase : atCases)
        {
            // Each current value has the stat id just below that of its maximum, for life, mana
            // and stamina alike.
            StatsSetUnitStat(hPlayer, nStat - 1, tCase.nCurrent, 0);
            // The stat id travels in the upper 16 bits. The maximum itself is never set on the
            // hero: the callback gets the old and new values as arguments.
            ITEMSStatChangedCallback(m_ptGame, hPlayer, nullptr, nStat << 16, tCase.nOld, tCase.nNew);
            EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, nStat - 1, 0), tCase.nExpected)
                << "stat " << nStat << " from " << tCase.nOld << " to " << tCase.nNew;
        }
    }
}

TEST_F(ItemsEffectsTest, AMonsterRegainsLifeByItsNewMaximum)
{
    ScopedRow tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    tRow->nDamageRegen = 16;
    HUNIT hMonster = Monster();
    // The old maximum is 0, so the rate can't come from a proportion between old and new.
    ITEMSStatChangedCallback(m_ptGame, hMonster, nullptr, STAT_MAX_LIFE << 16, 0, 100 * 256);
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_LIFE_REGEN_PER_FRAME, 0), 100);
}

TEST_F(ItemsEffectsTest, AnItemWorksThroughAnotherItemsBonusAndStopsWithoutIt)
{
    ScopedRow tGloves(katest::ItemRow("lgl"));
    // The hero has 20 strength, so the gloves lack 10, exactly what the cap adds. Their own 10
    // dexterity serves as the marker: 20 on the hero means they don't count, 30 means they do.
    tGloves->nReqStr = 30;
    HUNIT hPlayer = Hero();
    HUNIT hCap = Make(hPlayer, "cap");
    HUNIT hGloves = Make(hPlayer, "lgl");
    StatsSetUnitStat(hCap, STAT_STRENGTH, 10, 0);
    StatsSetUnitStat(hGloves, STAT_DEXTERITY, 10, 0);
    int32_t nCheat = 0;
    INVENTORYSetCursorItem(hPlayer->ptInventory, hGloves);
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hGloves), INVBODYLOC_GLOVES, 1, &nCheat));
    EXPECT_TRUE(Inactive(hGloves));
    EXPECT_FALSE(Attached(hGloves, hPlayer));
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_DEXTERITY, 0), 20);

    INVENTORYSetCursorItem(hPlayer->ptInventory, hCap);
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hCap), INVBODYLOC_HEAD, 0, &nCheat));
    // Nothing asks for an update here. Putting on the cap must itself check the gloves again, and
    // so must taking it off below.
    EXPECT_FALSE(Inactive(hGloves));
    EXPECT_TRUE(Attached(hCap, hPlayer) && Attached(hGloves, hPlayer));
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_DEXTERITY, 0), 30);

    ASSERT_TRUE(ITEMSBodyToCursor(m_ptGame, hPlayer, INVBODYLOC_HEAD, 0, &nCheat));
    EXPECT_TRUE(Inactive(hGloves));
    EXPECT_FALSE(Attached(hGloves, hPlayer));
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_DEXTERITY, 0), 20);
}

TEST_F(ItemsEffectsTest, AnOwnerThatTakesNoStatsEndsTheActivation)
{
    HUNIT hPlayer = Hero();
    HUNIT hCap = nullptr;
    ASSERT_TRUE(Wear(hPlayer, "cap", INVBODYLOC_HEAD, &hCap));
    // Switches the worn cap off by hand, flag and stats, so that the update has an item to
    // activate.
    ITEMSSetItemFlag(hCap, ITEMFLAG_DISABLED, 1);
    ITEMSRemoveItemStats(m_ptGame, hCap, hPlayer, 1, 0);
    StatsSetState(hPlayer, STATE_CORPSE, 1); // a corpse takes no item stats
    ITEMSUpdateItemEffects(m_ptGame, hPlayer, 0);
    EXPECT_FALSE(Attached(hCap, hPlayer));
    StatsSetState(hPlayer, STATE_CORPSE, 0);
    // The same call now succeeds with only the state changed, so it was the owner, not the cap,
    // that held the activation back.
    ITEMSUpdateItemEffects(m_ptGame, hPlayer, 0);
    EXPECT_TRUE(Attached(hCap, hPlayer));
    EXPECT_FALSE(Inactive(hCap));
}

TEST_F(ItemsEffectsTest, ABrokenItemCountsForNothingUntilRepaired)
{
    HUNIT hPlayer = Hero();
    HUNIT hCap = Make(hPlayer, "cap");
    StatsSetUnitStat(hCap, STAT_STRENGTH, 5, 0);
    StatsSetUnitStat(hCap, STAT_MAX_DURABILITY, 12, 0);
    StatsSetUnitStat(hCap, STAT_DURABILITY, 3, 0);
    INVENTORYSetCursorItem(hPlayer->ptInventory, hCap);
    int32_t nCheat = 0;
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hCap), INVBODYLOC_HEAD, 1, &nCheat));
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_STRENGTH, 0), 25);
    ITEMSSetBroken(m_ptGame, hPlayer, hCap);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_STRENGTH, 0), 20);
    EXPECT_EQ(StatsGetUnitStat(hCap, STAT_DURABILITY, 0), 0);
    // A general update must not switch the broken cap on again, though it is still worn.
    ITEMSUpdateItemEffects(m_ptGame, hPlayer, 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_STRENGTH, 0), 20);
    ITEMSSetRepaired(m_ptGame, hPlayer, hCap);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_STRENGTH, 0), 25);
    // Repair fills durability to the maximum of 12, not to the 3 it had before breaking.
    EXPECT_EQ(StatsGetUnitStat(hCap, STAT_DURABILITY, 0), 12);
}

TEST_F(ItemsEffectsTest, ScrollsGrantTheirSkillWithoutSkillPoints)
{
    HUNIT hPlayer = Hero();
    StatsSetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 3, 0);
    HUNIT hScroll = Make(hPlayer, "tsc");
    // A suffix without a book row gives -1, so the check below fails with its message before a
    // null row is read.
    const int32_t nSkill = [&]
    {
        const SBOOKITEMMODS* ptBook = DataTablesGetBookMods(ITEMSGetMagicSuffix(hScroll, 0));
        return ptBook != nullptr ? ptBook->nScrollSkill : -1;
    }();
    ASSERT_GT(nSkill, 0) << "the scroll names a skill";
    ASSERT_TRUE(ITEMSSetGrantedSkill(hPlayer, hScroll, 1));
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hPlayer, nSkill, 0xFFFFFFFFu);
    ASSERT_NE(hSkill, nullptr);
    EXPECT_EQ(SkillsGetQuantity(hSkill), 1);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), 3);
    // A second grant raises the quantity of the same skill entry, so hSkill stays in use. Two
    // grants and two removals go 1, 2, 0, and the 3 unspent points never change.
    ASSERT_TRUE(ITEMSSetGrantedSkill(hPlayer, hScroll, 1));
    EXPECT_EQ(SkillsGetQuantity(hSkill), 2);
    ASSERT_TRUE(ITEMSSetGrantedSkill(hPlayer, hScroll, 0));
    ASSERT_TRUE(ITEMSSetGrantedSkill(hPlayer, hScroll, 0));
    EXPECT_EQ(SkillsGetQuantity(hSkill), 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), 3);

    // Taking back a skill the unit never had is refused and logged.
    HUNIT hOther = Hero();
    // Makes sure the second hero lacks the skill. If he had it, the removal below would not reach
    // the refusal.
    SkillsSetLevel(hOther, nSkill, 0, 1, __FILE__, __LINE__);
    ASSERT_EQ(SkillsGetSkillByIdAndOwner(hOther, nSkill, 0xFFFFFFFFu), nullptr);
    EXPECT_FALSE(ITEMSSetGrantedSkill(hOther, hScroll, 0));
    EXPECT_TRUE(Logged("[ITEMSSetGrantedSkill]"));
}

} // namespace

namespace
{

TEST_F(ItemsEffectsTest, ASecondWeaponCountsOnlyOnceTheWieldedOneComesOff)
{
    HUNIT hWarrior = Place(UNIT_PLAYER, CHARCLASS_WARRIOR);
    StatsSetUnitStat(hWarrior, STAT_LEVEL, 10, 0);
    StatsSetUnitStat(hWarrior, STAT_STRENGTH, 50, 0);
    StatsSetUnitStat(hWarrior, STAT_DEXTERITY, 50, 0);
    HUNIT hRight = nullptr;
    HUNIT hLeft = nullptr;
    ASSERT_TRUE(Wear(hWarrior, "hax", INVBODYLOC_RARM, &hRight));
    ASSERT_TRUE(Wear(hWarrior, "hax", INVBODYLOC_LARM, &hLeft));
    // The test doesn't assume which hand wields. It asks, and takes the other weapon as the
    // second.
    const HUNIT hWielded = INVENTORYGetWieldedWeapon(hWarrior->ptInventory);
    ASSERT_TRUE(hWielded == hRight || hWielded == hLeft);
    const HUNIT hSecond = hWielded == hRight ? hLeft : hRight;
    // Starts as 1, so a call that left it untouched would fail the check for a disabled weapon.
    BOOL bEnabled = 1;
    EXPECT_EQ(StatsGetAttachedToUnit(hSecond, &bEnabled), hWarrior);
    EXPECT_FALSE(bEnabled) << "the second weapon is attached disabled";
    EXPECT_EQ(StatsGetAttachedToUnit(hWielded, &bEnabled), hWarrior);
    EXPECT_TRUE(bEnabled);

    int32_t nCheat = 0;
    // Takes off whichever weapon was wielded, by its own location. The other must be enabled by
    // this move alone, as no update is called.
    ASSERT_TRUE(ITEMSBodyToCursor(m_ptGame, hWarrior, ITEMSGetBodyLocation(hWielded), 0, &nCheat));
    EXPECT_EQ(StatsGetAttachedToUnit(hSecond, &bEnabled), hWarrior);
    EXPECT_TRUE(bEnabled) << "the other weapon counts again";
}

} // namespace
