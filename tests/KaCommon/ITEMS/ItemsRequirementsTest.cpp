// Item requirements over the bundled tables: the required level by quality,
// affixes, unique rows, granted skills and the level change; the strength
// and dexterity checks with the percentage and ethereal adjustments; class
// items; charms; the weapon speed without animation data.
#include <gtest/gtest.h>

#include <string>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ItemsRequirementsTestLocal
{

namespace
{

// The same number picks the row in ptSkillStats and serves as the parameter of the granted skill
// stats, so the row a test changes and the skill on the item stay the same one.
constexpr int32_t kPiercingShot = 6; // a ranger skill

// Adds two helpers to the shared unit fixture. Tests change table rows only through
// katest::ScopedRow, because the tables are shared and a changed row would otherwise leak into
// later tests.
class ItemsRequirementsTest : public katest::UnitRulesTest
{
protected:
    // Affix numbers start at 1, since 0 in a prefix or suffix slot means an empty slot: Affix(1)
    // is ptItemMods[0]. There is no range check, so 0 must not be passed. The reference lets a
    // caller take the address of the row itself and not of a copy.
    static SMAGICITEMMODS& Affix(int32_t nAffix)
    {
        return sgtMagicItemModsDataTblDesc.ptItemMods[nAffix - 1];
    }

    // A player of the class with enough of everything.
    HUNIT Player(int32_t nClass)
    {
        HUNIT hPlayer = Unit(UNIT_PLAYER, nClass);
        // The values are far above the requirements used here, so a check can fail only on the one
        // value a test lowers afterwards.
        StatsSetUnitStat(hPlayer, STAT_STRENGTH, 500, 0);
        StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 500, 0);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 90, 0);
        return hPlayer;
    }
};

TEST_F(ItemsRequirementsTest, RequiredLevelByQualityAndAffixes)
{
    katest::ScopedRow tAffix1(&Affix(1));
    katest::ScopedRow tAffix2(&Affix(2));
    katest::ScopedRow tAffix3(&Affix(3));
    katest::ScopedRow tAffix4(&Affix(4));
    katest::ScopedRow tBase(katest::ItemRow("ssd"));
    // Row 0 of the experience table holds the top level. The crafted cases read it: with 99 the
    // sum of 52 stands, with 40 the result is held to 39, one below the top.
    katest::ScopedRow tMaxLevel(&sgtDataTables.ptExperienceStats[0].dwClass[0]);
    for (SMAGICITEMMODS* ptAffix : {&*tAffix1, &*tAffix2, &*tAffix3, &*tAffix4})
    {
        // Clears whatever class the bundled rows name, so that the plain level requirement counts.
        // This has to run before affix 4 gets its class below.
        ptAffix->nClass = AFFIX_NONE;
    }
    tAffix1->nLevelReq = 12;
    tAffix2->nLevelReq = 20;
    tAffix3->nLevelReq = 30;
    tAffix4->nLevelReq = 14;
    // Affix 4 is the only one tied to a class: a warlock needs level 8 for it, while another
    // class, or no unit at all, needs 14.
    tAffix4->nClass = CHARCLASS_WARLOCK;
    tAffix4->nClassLevelReq = 8;
    // The base row acts as the floor. It shows only where every slot is empty, because each affix
    // level used here is larger than 5.
    tBase->nLevelReq = 5;
    // A magic item looks at the first prefix and the first suffix only, so affix 3 in the second
    // prefix slot is ignored and 12 remains. A rare item takes the largest of all slots. The
    // crafted item takes the largest, 30, adds 10 and then 3 for each of its four filled slots,
    // counting affix 1 twice: 52.
    const struct
    {
        const char* szCase;
        int32_t nQuality;
        uint16_t awPrefix[3];
        uint16_t awSuffix[3];
        int32_t nClass; // of the player; -1 for no unit
        uint32_t dwMaxLevel;
        int32_t nLevel;
    } kCases[] = {
        {"magic: the larger affix", ITEMQUALITY_MAGIC, {1, 0, 0}, {2, 0, 0}, CHARCLASS_RANGER, 99, 20},
        {"magic: the base row", ITEMQUALITY_MAGIC, {0, 0, 0}, {0, 0, 0}, CHARCLASS_RANGER, 99, 5},
        {"magic: other slots do not count", ITEMQUALITY_MAGIC, {1, 3, 0}, {0, 0, 0}, -1, 99, 12},
        {"class affix, its class", ITEMQUALITY_MAGIC, {4, 0, 0}, {0, 0, 0}, CHARCLASS_WARLOCK, 99, 8},
        {"class affix, another class", ITEMQUALITY_MAGIC, {4, 0, 0}, {0, 0, 0}, CHARCLASS_TEMPLAR, 99, 14},
        {"class affix, no unit", ITEMQUALITY_MAGIC, {4, 0, 0}, {0, 0, 0}, -1, 99, 14},
        {"rare: every slot", ITEMQUALITY_RARE, {1, 0, 0}, {2, 3, 0}, CHARCLASS_RANGER, 99, 30},
        {"crafted: 30 + 10 + 4 x 3", ITEMQUALITY_LEVELED, {1, 3, 0}, {2, 1, 0}, CHARCLASS_RANGER, 99, 52},
        {"crafted: below the top level", ITEMQUALITY_LEVELED, {1, 3, 0}, {2, 1, 0}, CHARCLASS_RANGER, 40, 39},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        *tMaxLevel = tCase.dwMaxLevel;
        HUNIT hItem = Item("ssd", tCase.nQuality);
        // All three slots are written, zeros included, so the item carries exactly the affixes of
        // the case.
        for (int32_t nSlot = 0; nSlot < 3; ++nSlot)
        {
            ITEMSSetMagicPrefix(hItem, tCase.awPrefix[nSlot], nSlot);
            ITEMSSetMagicSuffix(hItem, tCase.awSuffix[nSlot], nSlot);
        }
        HUNIT hUnit = tCase.nClass < 0 ? nullptr : Player(tCase.nClass);
        EXPECT_EQ(ITEMSGetRequiredLevel(hItem, hUnit), tCase.nLevel);
    }
}

TEST_F(ItemsRequirementsTest, UniqueLevelsCountForNewItemsOrMarkedUnits)
{
    // Row 1 is the one the item is pointed at below through its file index; the two numbers must
    // agree.
    katest::ScopedRow tUnique(&sgtDataTables.ptUniqueItemStats[1]);
    tUnique->nLevelReq = 40;
    // The unique row's level is left out in one case only: an item of version 0 asked about for a
    // unit without the mark. No unit, a marked unit or version 100 each bring the 40 back.
    const struct
    {
        uint16_t wVersion;
        bool bUnit, bMarked;
        int32_t nLevel;
    } kCases[] = {{0, true, false, 0}, {0, true, true, 40}, {0, false, false, 40}, {100, true, false, 40}};
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.wVersion) + (tCase.bUnit ? " unit" : "") +
                     (tCase.bMarked ? " marked" : ""));
        HUNIT hItem = Item("rin", ITEMQUALITY_UNIQUE, tCase.wVersion);
        ITEMSSetFileIndex(hItem, 1);
        HUNIT hUnit = tCase.bUnit ? Player(CHARCLASS_RANGER) : nullptr;
        // hUnit is null in the cases without a unit, so bMarked may be set only together with
        // bUnit.
        if (tCase.bMarked)
        {
            hUnit->dwFlags2 |= UNITFLAG2_REQUIREMENTS;
        }
        EXPECT_EQ(ITEMSGetRequiredLevel(hItem, hUnit), tCase.nLevel);
    }
}

TEST_F(ItemsRequirementsTest, GrantedSkillsSocketsAndTheLevelChange)
{
    katest::ScopedRow tSkill(&sgtDataTables.ptSkillStats[kPiercingShot]);
    tSkill->nReqLevel = 18;
    HUNIT hItem = Item("rin");
    StatsSetUnitStat(hItem, STAT_GRANTED_SKILL_LEVEL, 1, kPiercingShot);
    // For a class that does not own the skill, the requirement is 6 above the skill's own 18; the
    // ranger, whose skill it is, needs just the 18.
    EXPECT_EQ(ITEMSGetRequiredLevel(hItem, Player(CHARCLASS_MAGE)), 24);
    EXPECT_EQ(ITEMSGetRequiredLevel(hItem, Player(CHARCLASS_RANGER)), 18);
    HUNIT hClassItem = Item("rin");
    // The class skill stat carries no such surcharge: the mage is asked for 18 here, where the
    // other stat asked for 24.
    StatsSetUnitStat(hClassItem, STAT_CLASS_SKILL_LEVEL, 1, kPiercingShot);
    EXPECT_EQ(ITEMSGetRequiredLevel(hClassItem, Player(CHARCLASS_MAGE)), 18);

    // A socketed item asks for its own level.
    katest::ScopedRow tBase(katest::ItemRow("ssd"));
    tBase->nLevelReq = 30;
    HUNIT hHolder = Item("qui");
    // The inventory must exist before the sword can be added, since INVENTORYAddItem is given the
    // holder's ptInventory.
    INVENTORYAlloc(m_hPool, hHolder);
    ASSERT_TRUE(INVENTORYAddItem(hHolder->ptInventory, Item("ssd"), 0));
    EXPECT_EQ(ITEMSGetRequiredLevel(hHolder, nullptr), 30);
    // 30 - 50 would be -20; the result stops at 0.
    StatsSetUnitStat(hHolder, STAT_REQUIRED_LEVEL_CHANGE, -50, 0);
    EXPECT_EQ(ITEMSGetRequiredLevel(hHolder, nullptr), 0);
}

TEST_F(ItemsRequirementsTest, StrengthAndDexterityWithTheirAdjustments)
{
    katest::ScopedRow tBase(katest::ItemRow("ssd"));
    tBase->nReqStr = 100;
    // With dexterity and level at 0, strength alone decides the result.
    tBase->nReqDex = 0;
    tBase->nLevelReq = 0;
    // The percentage is applied to the 100 of the base row, and ethereal takes off another 10:
    // -20% gives 80, ethereal 70, and +50% gives 150. Each limit is tried at the exact value and
    // one below it.
    const struct
    {
        int32_t nStrength, nPercent;
        bool bEthereal;
        BOOL bMet;
    } kCases[] = {
        {100, 0, false, 1}, {99, 0, false, 0},  {80, -20, false, 1}, {79, -20, false, 0},
        {70, -20, true, 1}, {69, -20, true, 0}, {150, 50, false, 1}, {149, 50, false, 0},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.nStrength) + " at " + std::to_string(tCase.nPercent) + "%" +
                     (tCase.bEthereal ? " ethereal" : ""));
        HUNIT hItem = Item("ssd");
        StatsSetUnitStat(hItem, STAT_REQUIREMENT_PERCENT, tCase.nPercent, 0);
        ITEMSSetItemFlag(hItem, ITEMFLAG_ETHEREAL, tCase.bEthereal);
        HUNIT hPlayer = Player(CHARCLASS_RANGER);
        // Replaces the 500 that Player has set.
        StatsSetUnitStat(hPlayer, STAT_STRENGTH, tCase.nStrength, 0);
        // -1 is neither answer, so an output that the call leaves unwritten shows up as a failure.
        BOOL bStrength = -1;
        BOOL bDexterity = -1;
        BOOL bLevel = -1;
        EXPECT_EQ(ITEMSCheckRequirements(hItem, hPlayer, 0, &bStrength, &bDexterity, &bLevel), tCase.bMet);
        EXPECT_EQ(bStrength, tCase.bMet);
        // Each output reports its own requirement: dexterity and level stay 1 even where missing
        // strength fails the whole check.
        EXPECT_EQ(bDexterity, 1);
        EXPECT_EQ(bLevel, 1);
    }
}

TEST_F(ItemsRequirementsTest, SocketedStrengthCanBeLeftOut)
{
    katest::ScopedRow tBase(katest::ItemRow("ssd"));
    tBase->nReqStr = 95;
    tBase->nLevelReq = 0;
    tBase->nHasInv = 1;
    HUNIT hPlayer = Player(CHARCLASS_RANGER);
    // The numbers straddle the requirement of 95: the full 100 meets it, but 100 less the jewel's
    // 10 is 90 and does not.
    StatsSetUnitStat(hPlayer, STAT_STRENGTH, 100, 0);
    HUNIT hSword = Item("ssd");
    INVENTORYAlloc(m_hPool, hSword);
    HUNIT hJewel = Item("jew");
    StatsSetUnitStat(hJewel, STAT_STRENGTH, 10, 0);
    ASSERT_TRUE(INVENTORYAddItem(hSword->ptInventory, hJewel, 0));
    hSword->nMode = ITEM_MODE_INVBODY; // on the body
    Wear(hPlayer, hSword, INVBODYLOC_RARM);
    EXPECT_TRUE(ITEMSCheckRequirements(hSword, hPlayer, 0, nullptr, nullptr, nullptr));
    // With the third argument set, the strength from the sword's own sockets is not counted, so
    // the sword cannot hold itself up.
    EXPECT_FALSE(ITEMSCheckRequirements(hSword, hPlayer, 1, nullptr, nullptr, nullptr));
    // The deduction applies only while the sword is worn. Once its mode is stored, the same call
    // passes with the full 100.
    hSword->nMode = ITEM_MODE_STORED;
    EXPECT_TRUE(ITEMSCheckRequirements(hSword, hPlayer, 1, nullptr, nullptr, nullptr));
}

TEST_F(ItemsRequirementsTest, IdentificationTomesAndClasses)
{
    HUNIT hPlayer = Player(CHARCLASS_TEMPLAR);
    HUNIT hSword = Item("ssd");
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED, 0);
    // Starting from 0 proves that the call writes 1 to all three, although it returns false: an
    // unidentified item fails without blaming a requirement.
    BOOL bStrength = 0;
    BOOL bDexterity = 0;
    BOOL bLevel = 0;
    EXPECT_FALSE(ITEMSCheckRequirements(hSword, hPlayer, 0, &bStrength, &bDexterity, &bLevel));
    EXPECT_TRUE(bStrength && bDexterity && bLevel);

    HUNIT hTome = Item("tbk");
    // An empty tome fails the check; a quantity of 1 is enough to pass.
    EXPECT_FALSE(ITEMSCheckRequirements(hTome, hPlayer, 0, nullptr, nullptr, nullptr));
    StatsSetUnitStat(hTome, STAT_QUANTITY, 1, 0);
    EXPECT_TRUE(ITEMSCheckRequirements(hTome, hPlayer, 0, nullptr, nullptr, nullptr));

    HUNIT hHelm = Item("ba1"); // a warrior's helm
    HUNIT hHireling = Unit(UNIT_MONSTER, MONSTER_GUARD_HIRELING);
    // High values again, so that only the class of the helm can decide.
    StatsSetUnitStat(hHireling, STAT_STRENGTH, 500, 0);
    StatsSetUnitStat(hHireling, STAT_DEXTERITY, 500, 0);
    StatsSetUnitStat(hHireling, STAT_LEVEL, 90, 0);
    // The class limit does not stop the hireling, while a player of another class is refused.
    EXPECT_TRUE(ITEMSCheckRequirements(hHelm, hHireling, 0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(ITEMSCheckRequirements(hHelm, hPlayer, 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(ITEMSCheckRequirements(hHelm, Player(CHARCLASS_WARRIOR), 0, nullptr, nullptr, nullptr));
    // bStrength still holds 1 from the first call, so the 0 afterwards shows that the output is
    // written for a null unit too.
    EXPECT_FALSE(ITEMSCheckRequirements(hHelm, nullptr, 0, &bStrength, nullptr, nullptr));
    EXPECT_FALSE(bStrength);
    EXPECT_FALSE(ITEMSCheckRequirements(hPlayer, hPlayer, 0, &bStrength, nullptr, nullptr));
}

TEST_F(ItemsRequirementsTest, ActiveCharmsLieOnTheMainPage)
{
    HUNIT hPlayer = Player(CHARCLASS_RANGER);
    HUNIT hCharm = Item("cm1");
    ITEMSSetInvPage(hCharm, 0);
    EXPECT_TRUE(ITEMSIsActiveCharm(hCharm, hPlayer));
    ITEMSSetInvPage(hCharm, 1);
    EXPECT_FALSE(ITEMSIsActiveCharm(hCharm, hPlayer));
    // Back on page 0, so the disabled flag is the only thing left that can make the charm
    // inactive.
    ITEMSSetInvPage(hCharm, 0);
    ITEMSSetItemFlag(hCharm, ITEMFLAG_DISABLED, 1);
    EXPECT_FALSE(ITEMSIsActiveCharm(hCharm, hPlayer));
    HUNIT hRing = Item("rin");
    ITEMSSetInvPage(hRing, 0);
    EXPECT_FALSE(ITEMSIsActiveCharm(hRing, hPlayer));
    EXPECT_FALSE(ITEMSIsActiveCharm(nullptr, hPlayer));
}

TEST_F(ItemsRequirementsTest, WeaponSpeedWithoutAnimationData)
{
    // In this style the death test child starts the test program anew and runs up to the
    // statement, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HUNIT hPlayer = Player(CHARCLASS_RANGER);
    // A claw in a ranger's hands has no attack animation.
    EXPECT_EQ(ITEMSGetWeaponAttackSpeed(hPlayer, Item("ktr")), ITEMS_DEFAULT_ATTACK_SPEED);
    // The patterns are regular expressions matched against the assertion text on stderr, hence the
    // escaped parentheses. Rewording an assertion means changing its pattern here.
    EXPECT_DEATH(ITEMSGetWeaponAttackSpeed(hPlayer, Item("rin")),
                 "ITEMSIsA\\(hItem, ITEMTYPE_WEAPON_TYPE\\)");
    EXPECT_DEATH(ITEMSGetWeaponAttackSpeed(hPlayer, hPlayer), "UnitGetType \\(hItem\\) == UNIT_ITEM");
    EXPECT_DEATH(ITEMSGetWeaponAttackSpeed(nullptr, Item("ssd")), "hControlUnit");
}

} // namespace

} // namespace ItemsRequirementsTestLocal
