// Item colour transforms on the bundled tables: what gives an item its colour
// and the packed colour byte.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/ITEMS/ItemsColor.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "support/UnitRulesFixture.h"

namespace
{

constexpr int32_t kWeaponTransform = 2;    // every weapon's `Transform`
constexpr int32_t kWeaponInvTransform = 6; // and `InvTrans`
// Start value that shows whether a call wrote the colour byte. With weapon table 2 a packed colour
// lies between 0x40 and 0x54, and a failed pack is 0, so 0xAB cannot be mistaken for either.
constexpr uint8_t kUntouched = 0xAB;

class ItemsColorTest : public katest::UnitRulesTest
{
protected:
    // The n-th (from 0) magic affix of a sub-list with a colour, as a 1-based number.
    static uint16_t ColoredAffix(const SMAGICITEMMODS* ptFirst, int nSkip)
    {
        const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
        for (const SMAGICITEMMODS* ptRow = ptFirst; ptRow < ptDesc->ptItemMods + ptDesc->nItemMods; ++ptRow)
        {
            // 0xFF marks a row without a colour. The test for it comes first, so such rows do not
            // use up nSkip: with nSkip 1, the second coloured row matches.
            if (ptRow->nTransformColor != 0xFF && nSkip-- == 0)
            {
                return static_cast<uint16_t>(ptRow - ptDesc->ptItemMods + 1);
            }
        }
        // Records the failure without leaving the method, as gtest's fatal checks need a void
        // function. The 0 returned stands for no affix.
        ADD_FAILURE() << "no coloured affix";
        return 0;
    }
    static int32_t AffixColor(uint16_t wAffix) { return DataTablesGetMagicAffix(wAffix)->nTransformColor; }

    // A weapon whose magic prefix slot 1 and suffix slot 2 have different colours.
    HUNIT PrefixAndSuffixItem(int32_t nQuality)
    {
        HUNIT hItem = Item("hfh", nQuality);
        const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
        m_wSuffix = ColoredAffix(ptDesc->ptSuffix, 0);
        m_wPrefix = ColoredAffix(ptDesc->ptPrefix, 0);
        // The colours must differ, or the tests could not tell which affix the item took its
        // colour from.
        EXPECT_NE(AffixColor(m_wSuffix), AffixColor(m_wPrefix));
        ITEMSSetMagicPrefix(hItem, m_wPrefix, 1);
        ITEMSSetMagicSuffix(hItem, m_wSuffix, 2);
        return hItem;
    }

    uint16_t m_wPrefix = 0;
    uint16_t m_wSuffix = 0;
};

TEST_F(ItemsColorTest, ColorsPackWithTheirTransformTable)
{
    struct SCASE
    {
        int32_t nTransform;
        int32_t nColor;
        uint8_t bPacked;
    };
    // The table number goes above the low five bits and the colour into them: 2 and 3 give 2 * 32
    // + 3 = 0x43, and 7 and 20 give 224 + 20 = 0xF4. A number out of range packs to 0, which no
    // valid pair gives because tables start at 1.
    const SCASE atCases[] = {
        {1, 0, 0x20}, {2, 3, 0x43}, {7, 20, 0xF4}, {9, 3, 0}, {0, 3, 0}, {2, 21, 0}, {2, -1, 0},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(tCase.bPacked, ITEMSPackColor(tCase.nTransform, tCase.nColor))
            << tCase.nTransform << " " << tCase.nColor;
    }
}

TEST_F(ItemsColorTest, AStateColourGoesBeforeTheUniqueColour)
{
    HUNIT hPlayer = Unit(UNIT_PLAYER, 0);
    HUNIT hItem = Item("hfh", ITEMQUALITY_UNIQUE);
    ITEMSSetFileIndex(hItem, 0);
    katest::ScopedRow tUnique(const_cast<SUNIQUEITEMSTATS*>(DataTablesGetUniqueItemStats(0)));
    tUnique->nChrTransform = 4;
    const int32_t nUniqueColor = 4;

    uint8_t bColor = kUntouched;
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponTransform, nUniqueColor),
              ITEMSGetItemColor(hPlayer, hItem, &bColor, 0));
    EXPECT_EQ(ITEMSPackColor(kWeaponTransform, nUniqueColor), bColor);

    StatsSetState(hPlayer, STATE_BLADE_FIRE, 1);
    const int32_t nStateColor = DataTablesGetStateStats(STATE_BLADE_FIRE)->nItemTrans;
    // With equal colours the table checks below would pass whichever of the two was chosen.
    ASSERT_NE(nStateColor, nUniqueColor);
    for (const BOOL bInventory : {0, 1})
    {
        bColor = kUntouched;
        EXPECT_EQ(KaCMPGetColorTransform(kWeaponTransform, nStateColor),
                  ITEMSGetItemColor(hPlayer, hItem, &bColor, bInventory))
            << "the worn table in both views";
        EXPECT_EQ(kUntouched, bColor) << "a state's colour writes no byte";
    }
    // Without a player there is no state to look at, so the unique colour comes back although the
    // state is still set.
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponTransform, nUniqueColor),
              ITEMSGetItemColor(nullptr, hItem, &bColor, 0));
}

TEST_F(ItemsColorTest, SetItemsColourByTheirRowInEachView)
{
    HUNIT hItem = Item("sbw", ITEMQUALITY_SET);
    ITEMSSetFileIndex(hItem, 1);
    katest::ScopedRow tSetItem(const_cast<SSETITEMSTATS*>(DataTablesGetSetItemStats(1)));
    uint8_t bColor = kUntouched;
    // A negative transform means no colour. The checks below rely on the bundled row starting that
    // way in both views.
    ASSERT_LT(tSetItem->nChrTransform, 0);
    ASSERT_LT(tSetItem->nInvTransform, 0);
    EXPECT_EQ(nullptr, ITEMSGetItemColor(nullptr, hItem, &bColor, 0)) << "a set item with no transform";
    EXPECT_EQ(nullptr, ITEMSGetItemColor(nullptr, hItem, &bColor, 1));
    EXPECT_EQ(kUntouched, bColor);

    tSetItem->nChrTransform = 3;
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponTransform, 3), ITEMSGetItemColor(nullptr, hItem, &bColor, 0));
    EXPECT_EQ(ITEMSPackColor(kWeaponTransform, 3), bColor);
    // The worn view has just written the byte, so it is reset to show that the inventory view,
    // still without a colour, leaves it alone.
    bColor = kUntouched;
    EXPECT_EQ(nullptr, ITEMSGetItemColor(nullptr, hItem, &bColor, 1));
    EXPECT_EQ(kUntouched, bColor);

    tSetItem->nInvTransform = 4;
    // The returned table follows the inventory colour, but the byte stays 2 * 32 + 3 = 0x43 and
    // does not become 6 * 32 + 4 = 0xC4.
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponInvTransform, 4), ITEMSGetItemColor(nullptr, hItem, &bColor, 1));
    EXPECT_EQ(ITEMSPackColor(kWeaponTransform, 3), bColor) << "the byte packs the worn colour";

    ITEMSSetFileIndex(hItem, 100000);
    EXPECT_EQ(nullptr, ITEMSGetItemColor(nullptr, hItem, &bColor, 0));
}

TEST_F(ItemsColorTest, ARareItemTakesItsSuffixColour)
{
    HUNIT hItem = PrefixAndSuffixItem(ITEMQUALITY_RARE);
    uint8_t bColor = kUntouched;
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponTransform, AffixColor(m_wSuffix)),
              ITEMSGetItemColor(nullptr, hItem, &bColor, 0));
    EXPECT_EQ(ITEMSPackColor(kWeaponTransform, AffixColor(m_wSuffix)), bColor);
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponInvTransform, AffixColor(m_wSuffix)),
              ITEMSGetItemColor(nullptr, hItem, &bColor, 1));

    // Affix number 0 empties the suffix slot, and the prefix, present all along, now gives the
    // colour.
    ITEMSSetMagicSuffix(hItem, 0, 2);
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponTransform, AffixColor(m_wPrefix)),
              ITEMSGetItemColor(nullptr, hItem, &bColor, 0));
}

TEST_F(ItemsColorTest, ACraftedItemTakesOnlyItsGemOrAutomagicColour)
{
    HUNIT hItem = PrefixAndSuffixItem(ITEMQUALITY_LEVELED);
    uint8_t bColor = kUntouched;
    EXPECT_EQ(nullptr, ITEMSGetItemColor(nullptr, hItem, &bColor, 0)) << "its affixes do not colour it";

    const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    // Affix numbers count from 1 over the whole affix array, so the first automagic row's offset
    // needs the + 1.
    const uint16_t wAuto = static_cast<uint16_t>(ptDesc->ptAutoMagic - ptDesc->ptItemMods + 1);
    katest::ScopedRow tAuto(const_cast<SMAGICITEMMODS*>(DataTablesGetMagicAffix(wAuto)));
    tAuto->nTransformColor = 7;
    ITEMSSetAutoAffix(hItem, wAuto);
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponTransform, 7), ITEMSGetItemColor(nullptr, hItem, &bColor, 0));
    EXPECT_EQ(ITEMSPackColor(kWeaponTransform, 7), bColor);

    katest::ScopedRow tBase(katest::ItemRow("hfh"));
    // The gem needs a base row with an inventory and sockets, the socketed flag and an allocated
    // inventory before it can be added. The automagic affix stays on the item, so both colour
    // sources compete.
    tBase->nHasInv = 1;
    tBase->nGemSockets = 2;
    ASSERT_GT(ITEMSGetMaxSockets(hItem), 0);
    ITEMSSetItemFlag(hItem, ITEMFLAG_SOCKETED, 1);
    INVENTORYAlloc(m_hPool, hItem);
    ASSERT_TRUE(INVENTORYAddItem(hItem->ptInventory, Item("gcw"), 0));
    const int32_t nGemColor = DataTablesGetGemMods(katest::ItemRow("gcw")->nGemOffset)->nTransform;
    EXPECT_EQ(KaCMPGetColorTransform(kWeaponTransform, nGemColor),
              ITEMSGetItemColor(nullptr, hItem, &bColor, 0))
        << "the gem goes before the automagic affix";
    EXPECT_EQ(ITEMSPackColor(kWeaponTransform, nGemColor), bColor);
}

TEST_F(ItemsColorTest, TablesOutsideTheirRangePackToZero)
{
    HUNIT hItem = Item("hfh", ITEMQUALITY_UNIQUE);
    ITEMSSetFileIndex(hItem, 0);
    katest::ScopedRow tBase(katest::ItemRow("hfh"));
    tBase->nTransform = 9;
    uint8_t bColor = kUntouched;
    EXPECT_EQ(nullptr, ITEMSGetItemColor(nullptr, hItem, &bColor, 0)) << "no such transform";
    // The item has a colour but table 9 cannot be packed, so the byte is overwritten with 0. An
    // item without a colour leaves it untouched instead.
    EXPECT_EQ(0, bColor);
    EXPECT_EQ(nullptr, ITEMSGetItemColor(nullptr, nullptr, &bColor, 0));
}

} // namespace
