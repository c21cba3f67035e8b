// Quality mods, rune words and affix eligibility over the bundled tables:
// entries up to the first without a property, version-0 set items, rune
// words applied once, ethereal items, which affixes and quality rows fit an
// item, and the random file index.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KaCommon/DATATBLS/Properties.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ItemModsQualityTestLocal
{

namespace
{

constexpr int32_t kStrength = 7; // rows of the bundled properties table
constexpr int32_t kDexterity = 8;
// A row that AffixEligibility rewrites to give the sockets stat, so no test here may count on its
// bundled contents.
constexpr int32_t kScratch = 124;
constexpr int32_t kEmberCrown = 0; // a set item row with two properties

// Adds two helpers to the shared fixture. The tests build an item, apply mods to it and read the
// result back through Stat, so they check effects on the unit and not the table rows.
class ItemModsQualityTest : public katest::UnitRulesTest
{
protected:
    static int32_t Stat(HUNIT hUnit, int32_t nStat) { return StatsGetUnitStat(hUnit, nStat, 0); }

    // A magic affix that fits weapons and gives the entries.
    static SMAGICITEMMODS Affix(SPROPERTY tFirst, SPROPERTY tSecond = {-1, 0, 0, 0},
                                SPROPERTY tThird = {-1, 0, 0, 0})
    {
        // Value-initialised, so the fields not set here, such as the excluded types, are zero.
        // Empty property entries need an explicit -1 instead, which is why the default arguments
        // spell it out.
        SMAGICITEMMODS tAffix{};
        tAffix.tMods[0] = tFirst;
        tAffix.tMods[1] = tSecond;
        tAffix.tMods[2] = tThird;
        tAffix.nIType[0] = ITEMTYPE_WEAPON;
        return tAffix;
    }
};

TEST_F(ItemModsQualityTest, AffixEntriesEndAtTheFirstWithoutAProperty)
{
    HUNIT hItem = Item("ssd", ITEMQUALITY_MAGIC);
    // The gap sits in the middle on purpose: strength comes before the -1 entry and dexterity
    // after it, so a loop that skipped empty entries instead of stopping would give 4 dexterity.
    // Equal minimum and maximum keep the rolled value fixed.
    const SMAGICITEMMODS tAffix = Affix({kStrength, 0, 3, 3}, {-1, 0, 0, 0}, {kDexterity, 0, 4, 4});
    ITEMSApplyQualityMods(ITEMMOD_AFFIX, nullptr, hItem, &tAffix, 0, 0);
    EXPECT_EQ(Stat(hItem, STAT_STRENGTH), 3);
    EXPECT_EQ(Stat(hItem, STAT_DEXTERITY), 0);
    // Unknown kinds apply nothing.
    EXPECT_EQ(ITEMSApplyQualityMods(9, nullptr, hItem, &tAffix, 0, 0), 0);
    EXPECT_EQ(Stat(hItem, STAT_STRENGTH), 3);
}

TEST_F(ItemModsQualityTest, VersionZeroSetItemsGetTheirFirstTwoProperties)
{
    // The row belongs to the global tables, so the edit goes through ScopedRow and not straight
    // into the array.
    katest::ScopedRow tRow(&sgtDataTables.ptSetItemStats[kEmberCrown]);
    // Index 2 is the third entry, the first one past the two that a version-0 item receives.
    // Version 0 therefore ends with 0 strength and version 100 with 5, while both get the 15 fire
    // resist.
    tRow->tProperties[2] = SPROPERTY{kStrength, 0, 5, 5};
    for (const uint16_t wVersion : {0, 100})
    {
        SCOPED_TRACE(wVersion);
        HUNIT hItem = Item("crn", ITEMQUALITY_SET, wVersion);
        // The file index has to be set before the mods are applied: the set kind is passed no
        // affix row, so the item itself must say which set row to use.
        ITEMSSetFileIndex(hItem, kEmberCrown);
        ITEMSApplyQualityMods(ITEMMOD_SET, nullptr, hItem, nullptr, 0, 0);
        EXPECT_EQ(Stat(hItem, STAT_FIRE_RESIST), 15); // fire resist, the first property
        EXPECT_EQ(Stat(hItem, STAT_STRENGTH), wVersion == 0 ? 0 : 5);
    }
    // The bonus pairs wait on the stored chain of their states.
    HUNIT hItem = Item("crn", ITEMQUALITY_SET);
    ITEMSSetFileIndex(hItem, kEmberCrown);
    ITEMSApplyQualityMods(ITEMMOD_SET, nullptr, hItem, nullptr, 0, 0);
    SSTATLIST* ptList = StatsGetListByState(hItem, STATE_ITEMSET1);
    ASSERT_NE(ptList, nullptr);
    // The list exists and can be found by its state, but while it is flagged as stored its stats
    // stay out of the unit's totals.
    EXPECT_TRUE(ptList->dwFlags & STATLIST_STORED);
    EXPECT_EQ(Stat(hItem, STAT_ENERGY), 0); // its energy does not count yet
}

TEST_F(ItemModsQualityTest, RuneWordsApplyOnce)
{
    HUNIT hItem = Item("ssd");
    INVENTORYAlloc(m_hPool, hItem);
    for (const char* szRune : {"r01", "r03"})
    {
        ASSERT_TRUE(INVENTORYAddItem(hItem->ptInventory, Item(szRune), 0));
    }
    // The socket count equals the number of runes inserted above, r01 first and then r03.
    StatsSetUnitStat(hItem, STAT_SOCKETS, 2, 0);
    EXPECT_TRUE(ITEMSApplyRuneWord(hItem, hItem, 0));
    EXPECT_TRUE(ITEMSGetItemFlags(hItem) & ITEMFLAG_RUNEWORD);
    SSTATLIST* ptList = StatsGetListByState(hItem, STATE_RUNEWORD);
    ASSERT_NE(ptList, nullptr);
    // Counted before the second call, so that a repeat which added stats to the same list would
    // show up even if it returned false.
    const int32_t nCount = StatsGetListStatCount(ptList);
    EXPECT_GT(nCount, 0);
    EXPECT_FALSE(ITEMSApplyRuneWord(hItem, hItem, 0));
    EXPECT_EQ(StatsGetListStatCount(ptList), nCount);
    EXPECT_FALSE(ITEMSApplyRuneWord(Item("ssd"), nullptr, 0)); // no runes
}

TEST_F(ItemModsQualityTest, EtherealItemsGainHalfTheirBase)
{
    HUNIT hSword = Item("ssd");
    // Odd base values pin down the rounding: half is rounded down, so 7 becomes 7 + 3 = 10, 11
    // becomes 11 + 5 = 16, and the armor's 21 becomes 21 + 10 = 31.
    StatsSetUnitStat(hSword, STAT_MIN_DAMAGE, 7, 0);
    StatsSetUnitStat(hSword, STAT_MAX_DAMAGE, 11, 0);
    ITEMSMakeEthereal(hSword);
    EXPECT_TRUE(ITEMSIsEthereal(hSword));
    EXPECT_EQ(Stat(hSword, STAT_MIN_DAMAGE), 10);
    EXPECT_EQ(Stat(hSword, STAT_MAX_DAMAGE), 16);
    HUNIT hArmor = Item("qui");
    StatsSetUnitStat(hArmor, STAT_DEFENSE, 21, 0);
    ITEMSMakeEthereal(hArmor);
    EXPECT_EQ(Stat(hArmor, STAT_DEFENSE), 31);
}

TEST_F(ItemModsQualityTest, AffixEligibility)
{
    katest::ScopedRow tScratch(&sgtDataTables.ptPropertyStats[kScratch]);
    // Makes an affix that uses this property a socket affix. The ring case below matches on item
    // type and is still refused because of this stat.
    tScratch->anStat[0] = STAT_SOCKETS;
    SMAGICITEMMODS tExcluding = Affix({kStrength, 0, 1, 1});
    // The affix still lists weapons as an allowed type, so the case shows that an excluded type
    // wins over an allowed one.
    tExcluding.nEType[0] = 30; // swords
    SRAREITEMMODS tRare{};
    tRare.nIType[0] = ITEMTYPE_WEAPON;
    SRAREITEMMODS tNewRare = tRare;
    // Differs from tRare only in its version, so the refusal on a version-0 sword can come from
    // nothing else.
    tNewRare.nVersion = 100;
    const struct
    {
        const char* szCase;
        const char* szCode;
        uint16_t wVersion;
        SMAGICITEMMODS tMagic;
        // Replaces the weapon type that Affix fills in, which lets the ring case reuse the helper.
        int16_t nIType; // the magic affix's one item type
        const SRAREITEMMODS* ptRare;
        // Expected results for the two checks. They are separate because a case can pass one and
        // fail the other, as the excluded type and the expansion rare do.
        BOOL bMagic, bRare;
    } kCases[] = {
        {"a sword", "ssd", 100, Affix({kStrength, 0, 1, 1}), ITEMTYPE_WEAPON, &tRare, 1, 1},
        {"throwable, version 99", "tkf", 99, Affix({kStrength, 0, 1, 1}), ITEMTYPE_WEAPON, &tRare, 0, 0},
        {"throwable, version 100", "tkf", 100, Affix({kStrength, 0, 1, 1}), ITEMTYPE_WEAPON, &tRare, 1, 1},
        {"excluded type", "ssd", 100, tExcluding, ITEMTYPE_WEAPON, &tRare, 0, 1},
        {"not of its types", "rin", 100, Affix({kStrength, 0, 1, 1}), ITEMTYPE_WEAPON, &tRare, 0, 0},
        {"sockets on a ring", "rin", 100, Affix({kScratch, 0, 1, 1}), ITEMTYPE_RING, &tRare, 0, 0},
        {"expansion rare on an old item", "ssd", 0, Affix({kStrength, 0, 1, 1}), ITEMTYPE_WEAPON, &tNewRare,
         1, 0},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        HUNIT hItem = Item(tCase.szCode, ITEMQUALITY_MAGIC, tCase.wVersion);
        // A copy, because the case table is const and the item type has to be written in.
        SMAGICITEMMODS tMagic = tCase.tMagic;
        tMagic.nIType[0] = tCase.nIType;
        EXPECT_EQ(ITEMSCanHaveMagicAffix(hItem, &tMagic), tCase.bMagic);
        EXPECT_EQ(ITEMSCanHaveRareAffix(hItem, tCase.ptRare), tCase.bRare);
    }
}

TEST_F(ItemModsQualityTest, QualityRowsAdmitTheirKinds)
{
    // The refused pairs mark the borders between kinds: the weapon kind takes neither bows nor
    // wands, and the armor kind leaves "buc" to the shield kind.
    const struct
    {
        QUALITYITEMKIND eKind;
        const char* szCode;
        BOOL bAdmitted;
    } kCases[] = {
        {QUALITYITEMKIND_BOW, "sbw", 1},    {QUALITYITEMKIND_BOW, "lxb", 1},
        {QUALITYITEMKIND_BOW, "ssd", 0},    {QUALITYITEMKIND_WEAPON, "ssd", 1},
        {QUALITYITEMKIND_WEAPON, "sbw", 0}, {QUALITYITEMKIND_WEAPON, "wnd", 0},
        {QUALITYITEMKIND_ARMOR, "qui", 1},  {QUALITYITEMKIND_ARMOR, "buc", 0},
        {QUALITYITEMKIND_SHIELD, "buc", 1}, {QUALITYITEMKIND_WAND, "wnd", 1},
        {QUALITYITEMKIND_STAFF, "sst", 1},  {QUALITYITEMKIND_SCEPTER, "scp", 1},
        {QUALITYITEMKIND_BELT, "lbl", 1},   {QUALITYITEMKIND_BOOTS, "lbt", 1},
        {QUALITYITEMKIND_GLOVES, "lgl", 1}, {QUALITYITEMKIND_GLOVES, "lbt", 0},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::string(tCase.szCode) + " kind " + std::to_string(tCase.eKind));
        SHIQUALITYITEMMODS tRow{};
        // Just one kind is set in an otherwise zeroed row, so a match can come only from the kind
        // under test.
        tRow.nKinds[tCase.eKind] = 1;
        EXPECT_EQ(ITEMSMatchesTypeFlags(Item(tCase.szCode), &tRow), tCase.bAdmitted);
    }
}

TEST_F(ItemModsQualityTest, RandomFileIndexesComeWithTheirBonusValue)
{
    std::set<int32_t> tSeen;
    // The final comparison needs all six indexes to turn up, so the loop must stay long enough for
    // random picks to reach each of them.
    for (int nItem = 0; nItem < 60; ++nItem)
    {
        HUNIT hItem = Item("cm1");
        ITEMSPickRandomFileIndex(hItem);
        const int32_t nIndex = ITEMSGetFileIndex(hItem);
        const int32_t nBonus = Stat(hItem, STAT_BONUS_VALUE);
        tSeen.insert(nIndex);
        // These two indexes carry a bonus of 256 times 1 to 4; the others carry a plain 1.
        if (nIndex == 7 || nIndex == 9)
        {
            EXPECT_TRUE(nBonus == 256 || nBonus == 512 || nBonus == 768 || nBonus == 1024) << nBonus;
        }
        else
        {
            EXPECT_EQ(nBonus, 1);
        }
    }
    // Exact equality works both ways: it fails if an expected index was never picked and also if
    // another one, such as 4 or 8, was.
    EXPECT_EQ(tSeen, (std::set<int32_t>{0, 1, 2, 3, 7, 9}));
}

} // namespace

} // namespace ItemModsQualityTestLocal
