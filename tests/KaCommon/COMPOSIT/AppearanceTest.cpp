// Equipment appearance components on the bundled tables: the token table
// load-all builds, and the tokens and colours of worn items.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "KaCommon/INVENTORY/InventoryRulesFixture.h"
#include "KaCommon/COMPOSIT/Appearance.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsColor.h"
#include "KaCommon/Monsters/MonsterData.h"

namespace
{

// Each test puts items on a unit, prefills two arrays with a marker byte, lets
// INVENTORYGetEquipmentComponents write into them and then reads single components back. The
// marker tells two outcomes apart: a component that was skipped keeps it, while one that was
// cleared holds APPEARANCE_NONE. Expected tokens are mostly looked up by item code in the same
// token table, so they follow the tables and not fixed numbers.
constexpr int32_t kClassWarrior = 4; // may hold two swords
// Has to differ from APPEARANCE_NONE and from the tokens under test, or an untouched component
// would pass for a written one.
constexpr uint8_t kPrefill = 0x77;

using COMPONENTS = std::array<uint8_t, NUM_COMPONENTS>;

class AppearanceTest : public katest::InventoryRulesTest
{
protected:
    // A new item of the code worn in the location, in the equipped mode.
    HUNIT Equip(HUNIT hOwner, int32_t nBodyLoc, const char* szCode)
    {
        HUNIT hItem = Wear(hOwner, nBodyLoc, szCode);
        // Being worn is not enough to be shown: the cap that AUnitWearingNothingLeavesTheArrays
        // wears without this mode leaves its component untouched.
        hItem->nMode = ITEM_MODE_INVBODY;
        return hItem;
    }

    // Refills both arrays on each call, so bytes from an earlier unit in the same test cannot pass
    // for new results.
    void Components(HUNIT hUnit)
    {
        m_abTokens.fill(kPrefill);
        m_abColors.fill(kPrefill);
        INVENTORYGetEquipmentComponents(hUnit, m_abTokens.data(), m_abColors.data());
    }

    static uint8_t Token(const char* szCode)
    {
        return INVENTORYFindAppearanceToken(katest::ItemRow(szCode)->dwCode);
    }

    COMPONENTS m_abTokens{};
    COMPONENTS m_abColors{};
};

TEST_F(AppearanceTest, TheTokenTableHoldsEveryShownBaseItemOnce)
{
    EXPECT_EQ(0u, INVENTORYGetAppearanceToken(0)->dwCode);
    const char* const aszArmor[] = {"lit ", "med ", "hvy "};
    // Entry 0 holds code 0, so the three armour codes start at entry 1 and the array index is one
    // less.
    for (int nEntry = 1; nEntry <= 3; ++nEntry)
    {
        EXPECT_EQ(PaluMakeCode(aszArmor[nEntry - 1]), INVENTORYGetAppearanceToken(nEntry)->dwCode);
        EXPECT_EQ(ITEMTYPE_BODY_ARMOR, INVENTORYGetAppearanceToken(nEntry)->nItemType);
    }
    // Valid entries run from 0 to APPEARANCE_TOKENS - 1; the first index past them gives null.
    EXPECT_EQ(nullptr, INVENTORYGetAppearanceToken(APPEARANCE_TOKENS));

    std::array<SAPPEARANCETOKEN, APPEARANCE_TOKENS> atBuilt{};
    std::set<uint32_t> tCodes;
    for (int nEntry = 0; nEntry < APPEARANCE_TOKENS; ++nEntry)
    {
        // Copied by value, because a kept pointer would read the table after the rebuild below and
        // compare it with itself.
        atBuilt[static_cast<size_t>(nEntry)] = *INVENTORYGetAppearanceToken(nEntry);
        const uint32_t dwCode = atBuilt[static_cast<size_t>(nEntry)].dwCode;
        // Code 0 may repeat, as it marks an entry without an item; any other code must be new to
        // the set.
        EXPECT_TRUE(dwCode == 0 || tCodes.insert(dwCode).second) << "entry " << nEntry << " repeats a code";
    }
    EXPECT_NE(APPEARANCE_NONE, Token("ssd"));
    EXPECT_NE(APPEARANCE_NONE, Token("buc"));
    EXPECT_NE(APPEARANCE_NONE, Token("cap"));
    EXPECT_EQ(APPEARANCE_NONE, Token("ci0")) << "circlets are not drawn";
    EXPECT_EQ(APPEARANCE_NONE, Token("lgl")) << "gloves are not drawn";

    // Building again over a filled table must put each code back at the same entry, neither
    // appending nor shifting.
    INVENTORYBuildAppearanceTokens();
    for (int nEntry = 0; nEntry < APPEARANCE_TOKENS; ++nEntry)
    {
        EXPECT_EQ(atBuilt[static_cast<size_t>(nEntry)].dwCode, INVENTORYGetAppearanceToken(nEntry)->dwCode);
    }
}

TEST_F(AppearanceTest, AUnitWearingNothingLeavesTheArrays)
{
    HUNIT hPlayer = Player(kClassWarrior);
    Wear(hPlayer, INVBODYLOC_HEAD, "cap"); // not in the equipped mode
    Components(hPlayer);
    for (const uint8_t bByte : m_abTokens)
    {
        EXPECT_EQ(kPrefill, bByte);
    }
    Components(Unit(UNIT_PLAYER, kClassWarrior)); // no inventory
    EXPECT_EQ(kPrefill, m_abTokens[0]);
}

TEST_F(AppearanceTest, BodyArmourShowsItsArmourTypeInEveryPiece)
{
    struct SCASE
    {
        const char* szCode;
        uint8_t bToken;
    };
    // The token is the armour's entry in the token table: fld gives 3, the entry of "hvy ", and
    // chn gives 2, the entry of "med ".
    for (const SCASE& tCase : {SCASE{"fld", 3}, SCASE{"chn", 2}})
    {
        HUNIT hPlayer = Player(kClassWarrior);
        Equip(hPlayer, INVBODYLOC_TORSO, tCase.szCode);
        Components(hPlayer);
        for (const int nPiece : {1, 2, 3, 4, 8, 9})
        {
            EXPECT_EQ(tCase.bToken, m_abTokens[static_cast<size_t>(nPiece)]) << tCase.szCode << " " << nPiece;
            EXPECT_EQ(APPEARANCE_NONE, m_abColors[static_cast<size_t>(nPiece)]) << "no colour";
        }
        // Body armour must not reach component 0, which belongs to the head item.
        EXPECT_EQ(kPrefill, m_abTokens[0]);
    }
}

TEST_F(AppearanceTest, HeadAndHandItemsFillTheirComponents)
{
    HUNIT hPlayer = Player(kClassWarrior);
    HUNIT hCap = Equip(hPlayer, INVBODYLOC_HEAD, "cap");
    ITEMSSetItemQuality(hCap, ITEMQUALITY_UNIQUE);
    // Quality and file index together lead from the cap to unique row 4, whose colour is set to 5
    // below and comes back packed in m_abColors[0].
    ITEMSSetFileIndex(hCap, 4);
    katest::ScopedRow tUnique(const_cast<SUNIQUEITEMSTATS*>(DataTablesGetUniqueItemStats(4)));
    tUnique->nChrTransform = 5;
    Equip(hPlayer, INVBODYLOC_LARM, "buc");
    Components(hPlayer);
    EXPECT_EQ(Token("cap"), m_abTokens[0]);
    EXPECT_EQ(ITEMSPackColor(1, 5) + 1, m_abColors[0]) << "the packed colour plus 1";
    EXPECT_EQ(Token("buc"), m_abTokens[7]) << "a shield in the left hand is component 7";
    // The plain shield has no colour, yet its component is written as none, while the unused
    // component 6 keeps the marker.
    EXPECT_EQ(APPEARANCE_NONE, m_abColors[7]);
    EXPECT_EQ(kPrefill, m_abTokens[6]);
}

TEST_F(AppearanceTest, TwoSwordsGoToTheWieldedAndTheOtherHand)
{
    HUNIT hPlayer = Player(kClassWarrior);
    HUNIT hFirst = Equip(hPlayer, INVBODYLOC_RARM, "ssd");
    // Called before the second sword is worn, so the first one is the wielded weapon and takes
    // component 5; the other hand's sword then takes 6.
    INVENTORYUpdateWieldedWeaponOnEquip(hPlayer->ptInventory, hFirst);
    HUNIT hSecond = Equip(hPlayer, INVBODYLOC_LARM, "scm");
    ASSERT_EQ(hFirst, INVENTORYGetBodyItemByComponent(hPlayer->ptInventory, 5));
    ASSERT_EQ(hSecond, INVENTORYGetBodyItemByComponent(hPlayer->ptInventory, 6));
    Components(hPlayer);
    EXPECT_EQ(Token("ssd"), m_abTokens[5]);
    EXPECT_EQ(Token("scm"), m_abTokens[6]);
    // If both swords shared a token, the two checks above would also pass with the hands swapped.
    EXPECT_NE(Token("ssd"), Token("scm"));
}

TEST_F(AppearanceTest, AGraphicOutsideTheTableClearsItsComponent)
{
    HUNIT hPlayer = Player(kClassWarrior);
    Equip(hPlayer, INVBODYLOC_HEAD, "cap");
    katest::ScopedRow tRow(katest::ItemRow("cap"));
    // Both the code and the alternate graphic are replaced, so neither leads to an entry of the
    // token table.
    tRow->dwCode = PaluMakeCode("zzz");
    tRow->dwAlternateGfx = PaluMakeCode("zzz");
    Components(hPlayer);
    // The component is cleared, not skipped: it must hold none and no longer the marker.
    EXPECT_EQ(APPEARANCE_NONE, m_abTokens[0]);
    EXPECT_EQ(APPEARANCE_NONE, m_abColors[0]);
}

TEST_F(AppearanceTest, TheBowCaseChangesNothingWithoutAZeroLedCode)
{
    HUNIT hPlayer = Player(kClassWarrior);
    HUNIT hBow = Equip(hPlayer, INVBODYLOC_RARM, "sbw");
    INVENTORYUpdateWieldedWeaponOnEquip(hPlayer->ptInventory, hBow);
    Equip(hPlayer, INVBODYLOC_LARM, "aqv");
    Components(hPlayer);
    EXPECT_EQ(Token("sbw"), m_abTokens[5]);
}

} // namespace
