// Item type and base row queries over the bundled tables: the type test
// through the equivalence matrix and a second type, body locations with the
// second weapon set, potion groups, stacks and quantities, the column readers
// and the neutral answers for units that are not items.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ItemsQueryTestLocal
{

namespace
{

// Item type rows of the bundled table.
constexpr int kTypeCharm = ITEMTYPE_CHARM;
// Rows of the bundled code lists.
constexpr int kClassMag = 1;
// Store page numbers as ITEMSGetStorePage is expected to return them: the cap is on 0, bows and
// javelins on 1, and rings, keys and gold on 3.
constexpr int kStoreArmor = 0;
constexpr int kStoreWeapons = 1;
constexpr int kStoreMisc = 3;

using katest::ItemIndex;
using katest::ItemRow;
using katest::ScopedRow;

// The tables live for the whole suite, while the pool and its units live for one test. A table row
// changed in one test would still be changed in the next, so tests that write to a row hold it in
// a ScopedRow, and items can be changed freely because they go with the pool.
class ItemsQueryTest : public ::testing::Test
{
protected:
    // Translate the bundled tables, then load them again from the compiled
    // files as a normal start does.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    // Destroys the tables after the last test of the suite rather than at program exit, when the
    // order against other static objects is harder to control.
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // Runs before each test, so a test never sees units left by another one.
    void SetUp() override
    {
        m_hPool = PaluCreatePool("items query test");
        // The monster stands in for a valid unit that is not an item. It reaches the unit type
        // check, which a null handle does not.
        m_hMonster = UnitAllocRecord(m_hPool, UNIT_MONSTER);
    }
    // Units are not freed one by one. They come from the pool and end with it, so no handle may be
    // kept past the test.
    void TearDown() override { PaluFreePool(m_hPool); }

    // An item of the base row with its data and stat list.
    HUNIT Item(const char* szCode, int32_t nQuality = ITEMQUALITY_NORMAL)
    {
        // This check does not stop the test. An unknown code is reported by name, and the calls
        // below still run.
        EXPECT_GE(ItemIndex(szCode), 0) << szCode;
        HUNIT hItem = katest::NewItem(m_hPool, szCode);
        // Quality is set explicitly because several queries depend on it, such as ITEMSCanStack
        // and ITEMSIsMagicOrBetter. Tests that don't care get a normal item.
        ITEMSSetItemQuality(hItem, nQuality);
        return hItem;
    }

    HUNIT Player(int32_t nClass)
    {
        HUNIT hPlayer = UnitAllocRecord(m_hPool, UNIT_PLAYER);
        // For a player nClass is the character class. For an item the same field selects the base
        // row, which AssertingFormsNameTheirCheck uses to point an item outside the table.
        hPlayer->nClass = nClass;
        return hPlayer;
    }

    // Being inline, the member is defined here and needs no definition outside the class.
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    HPALUPOOL m_hPool = nullptr;
    HUNIT m_hMonster = nullptr;
};

// ---------------------------------------------------------------------------
// Item type tests
// ---------------------------------------------------------------------------

TEST_F(ItemsQueryTest, IsAFollowsTheMatrixAndTheSecondType)
{
    // The two expectations differ where the second type decides. For am1 the first type does not
    // lead to bow but `type2` does, so bFirstType is false and bIsA is true. For am3 neither type
    // leads to bow, so both are false.
    const struct
    {
        const char* szCode;
        int nType;
        bool bFirstType; // the base `type` counts as the type
        bool bIsA;       // the item counts as the type (through `type` or `type2`)
    } kCases[] = {
        {"hax", ITEMTYPE_AXE, true, true},          // its own type
        {"hax", ITEMTYPE_MELEE_WEAPON, true, true}, // axe -> melee
        {"hax", ITEMTYPE_WEAPON, true, true},       // melee -> weapon
        {"hax", ITEMTYPE_MISSILE_WEAPON, false, false},
        {"jav", ITEMTYPE_WEAPON, true, true}, // javelin -> melee and throwing
        {"am1", ITEMTYPE_BOW, false, true},   // ranger item, `type2` bow
        {"am1", ITEMTYPE_WEAPON, true, true}, // ranger item -> missile -> weapon
        {"am3", ITEMTYPE_BOW, false, false},  // `type2` javelin
        {"rin", ITEMTYPE_WEAPON, false, false},
        {"rin", ITEMTYPE_RING, true, true},
        {"cm1", kTypeCharm, true, true},             // small charm -> charm
        {"gcv", ITEMTYPE_SOCKET_FILLER, true, true}, // gem -> socket filler
        {"hp1", ITEMTYPE_SOCKET_FILLER, false, false},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::string(tCase.szCode) + " isa " + std::to_string(tCase.nType));
        HUNIT hItem = Item(tCase.szCode);
        // The answer is a bit of a matrix word rather than 0 or 1, so it is compared with zero
        // first.
        EXPECT_EQ(ITEMSIsA(hItem, tCase.nType) != 0, tCase.bIsA);
        EXPECT_EQ(ITEMSCheckItemTypeId(ItemIndex(tCase.szCode), tCase.nType) != 0, tCase.bIsA);
        // This form gets two type ids and no item, so it cannot know about `type2`. That is why it
        // is held against bFirstType.
        EXPECT_EQ(ITEMSCheckType(ItemRow(tCase.szCode)->nType, tCase.nType) != 0, tCase.bFirstType);
    }
    // The gem and the potion get the same answers here as in their ITEMTYPE_SOCKET_FILLER rows
    // above.
    EXPECT_NE(ITEMSIsOfType53(Item("gcv")), 0u);
    EXPECT_EQ(ITEMSIsOfType53(Item("hp1")), 0u);
}

TEST_F(ItemsQueryTest, SecondTypeCountsOnlyWhenTheFirstDoesNot)
{
    // A ring is no weapon by its first type, so after `type2` becomes axe a nonzero weapon answer
    // can come from the second type alone. The item is made before the column changes, which also
    // shows that the row is read at the time of the call.
    ScopedRow<SITEMSTATS> tRing(ItemRow("rin"));
    HUNIT hRing = Item("rin");
    tRing->nType2 = ITEMTYPE_AXE;
    const uint32_t dwBit = ITEMSIsA(hRing, ITEMTYPE_WEAPON);
    EXPECT_EQ(dwBit, 1u << (ITEMTYPE_WEAPON % 32)); // the matrix word's bit, not 1
    EXPECT_NE(ITEMSCheckItemTypeId(ItemIndex("rin"), ITEMTYPE_WEAPON), 0u);
    // With 0 in `type2` the ring is back to its first type and the weapon answer is gone.
    tRing->nType2 = 0;
    EXPECT_EQ(ITEMSIsA(hRing, ITEMTYPE_WEAPON), 0u);
}

TEST_F(ItemsQueryTest, TypeTestsOutsideTheTablesAnswerZero)
{
    HUNIT hAxe = Item("hax");
    // The row count is the first id past the end. Together with -1 it checks both edges of the
    // range, and the item row count below does the same for base rows.
    const int nTypes = sgtDataTables.nItemTypeStats;
    EXPECT_EQ(ITEMSIsA(hAxe, -1), 0u);
    EXPECT_EQ(ITEMSIsA(hAxe, nTypes), 0u);
    EXPECT_EQ(ITEMSIsA(nullptr, ITEMTYPE_AXE), 0u);
    EXPECT_EQ(ITEMSCheckItemTypeId(-1, ITEMTYPE_AXE), 0u);
    EXPECT_EQ(ITEMSCheckItemTypeId(sgtItemStatsDataTblDesc.nItemStats, ITEMTYPE_AXE), 0u);
    EXPECT_EQ(ITEMSCheckItemTypeId(ItemIndex("hax"), nTypes), 0u);
    EXPECT_EQ(ITEMSCheckType(-1, ITEMTYPE_AXE), 0u);
    EXPECT_EQ(ITEMSCheckType(ITEMTYPE_AXE, nTypes), 0u);
    // The relation runs one way: a bow is a weapon, but a weapon in general is not a bow.
    EXPECT_NE(ITEMSCheckType(ITEMTYPE_BOW, ITEMTYPE_WEAPON), 0u);
    EXPECT_EQ(ITEMSCheckType(ITEMTYPE_WEAPON, ITEMTYPE_BOW), 0u);

    // A row whose type is not a type row passes no test by index.
    ScopedRow<SITEMSTATS> tAxe(ItemRow("hax"));
    tAxe->nType = -1;
    EXPECT_EQ(ITEMSCheckItemTypeId(ItemIndex("hax"), ITEMTYPE_AXE), 0u);
}

TEST_F(ItemsQueryTest, TypeOfItemsAndIndexes)
{
    // Both forms must agree, the one that takes an item and the one that takes a base row index.
    const struct
    {
        const char* szCode;
        int nType;
    } kCases[] = {{"hax", ITEMTYPE_AXE},  {"aqv", ITEMTYPE_ARROWS}, {"rin", ITEMTYPE_RING},
                  {"gld", ITEMTYPE_GOLD}, {"tsc", ITEMTYPE_SCROLL}, {"tbk", ITEMTYPE_TOME}};
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(ITEMSGetType(Item(tCase.szCode)), tCase.nType) << tCase.szCode;
        EXPECT_EQ(ITEMSGetTypeOfIndex(ItemIndex(tCase.szCode)), tCase.nType) << tCase.szCode;
    }
    // A monster gets type 0 here, while a null handle ends the program, as
    // AssertingFormsNameTheirCheck expects.
    EXPECT_EQ(ITEMSGetType(m_hMonster), 0);
}

// ---------------------------------------------------------------------------
// Type row columns
// ---------------------------------------------------------------------------

TEST_F(ItemsQueryTest, TypeRowColumnsOfBundledItems)
{
    // In the shoots and quiver columns -1 means the type has no partner. The bow and its quiver
    // point at each other: sbw shoots ITEMTYPE_ARROWS and aqv names ITEMTYPE_BOW. Items that are
    // not worn have 0 for both body locations, and the cap has the same location twice.
    const struct
    {
        const char* szCode;
        int nShoots, nQuiver, nAutoStack, nStorePage, nThrowable, nBeltable, nStaffMods, nClass;
        int nLoc1, nLoc2, nBody;
    } kCases[] = {
        // code  shoots       quiver    auto store          thr belt staff      class      loc1 loc2 body
        {"sbw", ITEMTYPE_ARROWS, -1, 0, kStoreWeapons, 0, 0, ITEMS_NO_CLASS, ITEMS_NO_CLASS, 4, 5, 1},
        {"aqv", -1, ITEMTYPE_BOW, 1, kStoreMisc, 0, 0, ITEMS_NO_CLASS, ITEMS_NO_CLASS, 4, 5, 1},
        {"key", -1, -1, 1, kStoreMisc, 0, 0, ITEMS_NO_CLASS, ITEMS_NO_CLASS, 0, 0, 0},
        {"jav", -1, -1, 0, kStoreWeapons, 1, 0, ITEMS_NO_CLASS, ITEMS_NO_CLASS, 4, 5, 1},
        {"tsc", -1, -1, 0, kStoreMisc, 0, 1, ITEMS_NO_CLASS, ITEMS_NO_CLASS, 0, 0, 0},
        {"ob1", -1, -1, 0, kStoreWeapons, 0, 0, kClassMag, kClassMag, 4, 5, 1},
        {"rin", -1, -1, 0, kStoreMisc, 0, 0, ITEMS_NO_CLASS, ITEMS_NO_CLASS, 6, 7, 1},
        {"cap", -1, -1, 0, kStoreArmor, 0, 0, ITEMS_NO_CLASS, ITEMS_NO_CLASS, 1, 1, 1},
        {"gld", -1, -1, 0, kStoreMisc, 0, 0, ITEMS_NO_CLASS, ITEMS_NO_CLASS, 0, 0, 0},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCode);
        HUNIT hItem = Item(tCase.szCode);
        // The type id from the base row feeds the forms that take a type, so they must give the
        // same answers as the forms that take the item.
        const int nType = ItemRow(tCase.szCode)->nType;
        EXPECT_EQ(ITEMSGetShootsType(hItem), tCase.nShoots);
        EXPECT_EQ(ITEMSGetItemTypeShoots(nType), tCase.nShoots);
        EXPECT_EQ(ITEMSGetQuiverType(hItem), tCase.nQuiver);
        EXPECT_EQ(ITEMSGetItemTypeQuiver(nType), tCase.nQuiver);
        EXPECT_EQ(ITEMSIsAutoStack(hItem), tCase.nAutoStack);
        EXPECT_EQ(ITEMSItemTypeIsAutoStack(nType), tCase.nAutoStack);
        EXPECT_EQ(ITEMSGetStorePage(hItem), tCase.nStorePage);
        EXPECT_EQ(ITEMSIsThrowable(hItem), tCase.nThrowable);
        EXPECT_EQ(ITEMSItemTypeIsThrowable(nType), tCase.nThrowable);
        EXPECT_EQ(ITEMSIsBeltable(hItem), tCase.nBeltable);
        EXPECT_EQ(ITEMSGetStaffModsClass(hItem), tCase.nStaffMods);
        EXPECT_EQ(ITEMSGetClassRestriction(hItem), tCase.nClass);
        // The right side is a bool that compares as 0 or 1, so the query must answer exactly 1 for
        // a class item and not just something nonzero.
        EXPECT_EQ(ITEMSIsClassSpecificItem(hItem), tCase.nClass != ITEMS_NO_CLASS);
        EXPECT_EQ(ITEMSIsClassSpecific(ItemIndex(tCase.szCode)), tCase.nClass != ITEMS_NO_CLASS);
        // -5 is no expected location, so a call that leaves the outputs unwritten is caught even
        // for items whose locations are 0.
        int32_t nLoc1 = -5;
        int32_t nLoc2 = -5;
        ITEMSGetBodyLocations(hItem, &nLoc1, &nLoc2);
        EXPECT_EQ(nLoc1, tCase.nLoc1);
        EXPECT_EQ(nLoc2, tCase.nLoc2);
        EXPECT_EQ(ITEMSIsBodyItem(hItem), tCase.nBody);
    }
}

TEST_F(ItemsQueryTest, TypeRowFlagColumnsAreReadAsTheyStand)
{
    // The ring item reaches this row through its type, so changing the type row changes the
    // answers for an item that exists already.
    ScopedRow<SITEMTYPESTATS> tType(&sgtDataTables.ptItemTypeStats[ITEMTYPE_RING]);
    HUNIT hRing = Item("rin");
    // Both values are tried so that a query with a constant answer cannot pass.
    for (uint8_t nValue : {0, 1})
    {
        tType->nMagic = nValue;
        tType->nRare = nValue;
        tType->nNormal = nValue;
        tType->nReload = nValue;
        tType->nReEquip = nValue;
        EXPECT_EQ(ITEMSTypeIsMagic(hRing), nValue);
        EXPECT_EQ(ITEMSTypeAllowsRare(hRing), nValue);
        EXPECT_EQ(ITEMSTypeAllowsNormal(hRing), nValue);
        EXPECT_EQ(ITEMSGetReload(hRing), nValue);
        EXPECT_EQ(ITEMSGetReequip(hRing), nValue);
    }
}

TEST_F(ItemsQueryTest, InvGfxVariantIsClampedToTheNames)
{
    ScopedRow<SITEMTYPESTATS> tType(&sgtDataTables.ptItemTypeStats[ITEMTYPE_RING]);
    for (int nGfx = 0; nGfx < ITEMTYPE_INVGFX_COUNT; ++nGfx)
    {
        // Names are numbered from 1 while variants count from 0, so variant 1 has the name
        // invgfx2.
        std::snprintf(tType->szInvGfx[nGfx], ITEMTYPE_INVGFX_SIZE, "invgfx%d", nGfx + 1);
    }
    HUNIT hRing = Item("rin");
    // The variant is clamped to 0 and the last usable name. With 3 names variant 9 becomes 2 and
    // gives invgfx3, and -2 becomes 0 and gives invgfx1. A count of 0 still gives the first name.
    // A count of 40 is cut to the names the row can hold, so variant 30 ends at invgfx6.
    const struct
    {
        int nVarInvGfx;
        int nVariant;
        const char* szName;
    } kCases[] = {{3, 9, "invgfx3"}, {3, -2, "invgfx1"}, {3, 1, "invgfx2"},
                  {0, 4, "invgfx1"}, {6, 5, "invgfx6"},  {40, 30, "invgfx6"}};
    for (const auto& tCase : kCases)
    {
        tType->nVarInvGfx = static_cast<uint8_t>(tCase.nVarInvGfx);
        EXPECT_STREQ(ITEMSGetInvGfxFile(hRing, tCase.nVariant), tCase.szName)
            << tCase.nVarInvGfx << " " << tCase.nVariant;
        // The count query returns the column unclamped: 40 stays 40, although the file query above
        // cuts it down.
        EXPECT_EQ(ITEMSGetVarInvGfxCount(hRing), tCase.nVarInvGfx);
    }
    // Units that are not items get an empty string and not a null pointer.
    EXPECT_STREQ(ITEMSGetInvGfxFile(m_hMonster, 0), "");
    EXPECT_STREQ(ITEMSGetInvGfxFile(nullptr, 0), "");
}

// ---------------------------------------------------------------------------
// Base row columns
// ---------------------------------------------------------------------------

TEST_F(ItemsQueryTest, BaseRowColumnsOfBundledItems)
{
    // Columns that matter as literals are written out here. Others, such as level, component and
    // hit class, are compared with the loaded row in the loop. The 9ar row shows a normal code
    // that differs from the item's own, ktr.
    const struct
    {
        const char* szCode;
        const char* szNormCode;
        const char* szWClass;
        int nWClassId;
        int nWidth, nHeight, nTwoHanded, nStackable, nQuest, nUseable, nMinStack, nMaxStack, nHasInv;
    } kCases[] = {
        // code  norm   wclass  id  w  h  2h st qu us min max inv
        {"sbw", "sbw", "bow", 1, 2, 3, 1, 0, 0, 0, 0, 0, 0},
        {"hax", "hax", "1hs", 2, 1, 3, 0, 0, 0, 0, 0, 0, 0},
        {"dgr", "dgr", "1ht", 3, 1, 2, 0, 0, 0, 0, 0, 0, 0},
        {"sst", "sst", "stf", 4, 1, 3, 1, 0, 0, 0, 0, 0, 0},
        {"tsw", "tsw", "2hs", 5, 2, 4, 1, 0, 0, 0, 0, 0, 0},
        {"spr", "spr", "2ht", 6, 2, 4, 1, 0, 0, 0, 0, 0, 0},
        {"lxb", "lxb", "xbw", 7, 2, 3, 1, 0, 0, 0, 0, 0, 0},
        {"9ar", "ktr", "ht1", 12, 1, 3, 0, 0, 0, 0, 0, 0, 0},
        {"tkf", "tkf", "1ht", 3, 1, 2, 0, 1, 0, 0, 60, 160, 0},
        {"leg", "leg", "1hs", 2, 1, 3, 0, 0, 1, 0, 0, 0, 0},
        {"hp1", "hp1", "", 0, 1, 1, 0, 0, 0, 1, 0, 0, 0},
        {"box", "box", "", 0, 2, 2, 0, 0, 10, 1, 0, 0, 1}, // quest 9 follows it
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCode);
        HUNIT hItem = Item(tCase.szCode);
        const int nIndex = ItemIndex(tCase.szCode);
        const SITEMSTATS* ptRow = ItemRow(tCase.szCode);
        // The potion and the box have no weapon class name in the table above, so the code to
        // expect is taken from their row instead of being built from an empty string.
        const uint32_t dwWClass =
            tCase.szWClass[0] != '\0' ? PaluMakeCode(tCase.szWClass) : ptRow->dwWeapClass;
        EXPECT_EQ(ITEMSGetCode(hItem), PaluMakeCode(tCase.szCode));
        EXPECT_EQ(ITEMSGetAltGfxCode(hItem), PaluMakeCode(tCase.szCode)); // no alternate graphics bundled
        EXPECT_EQ(ITEMSGetNormalCode(hItem), PaluMakeCode(tCase.szNormCode));
        EXPECT_EQ(ITEMSGetWeaponClassCode(hItem), dwWClass);
        EXPECT_EQ(ITEMSGetTwoHandedWeaponClassCode(hItem), ptRow->dwWeapClass2Hand);
        // Holds for the potion and the box too: an item matches the class code of its own row even
        // when it is no weapon. A unit that is not an item gets 0 from the same query.
        EXPECT_TRUE(ITEMSHasWeaponClass(hItem, dwWClass));
        EXPECT_TRUE(ITEMSHasWeaponClassOfIndex(nIndex, dwWClass));
        EXPECT_FALSE(ITEMSHasWeaponClass(hItem, PaluMakeCode("zzz")));
        EXPECT_EQ(ITEMSGetWeaponClassId(hItem), tCase.nWClassId);
        // No row of the table has a width or height of 0, so a call that does not write its
        // outputs shows up.
        uint8_t nWidth = 0;
        uint8_t nHeight = 0;
        EXPECT_EQ(ITEMSGetDimensions(hItem, &nWidth, &nHeight, __FILE__, __LINE__), 1);
        EXPECT_EQ(nWidth, tCase.nWidth);
        EXPECT_EQ(nHeight, tCase.nHeight);
        EXPECT_EQ(ITEMSIsTwoHanded(hItem), tCase.nTwoHanded);
        EXPECT_EQ(ITEMSIsTwoHandedOfIndex(nIndex), tCase.nTwoHanded);
        EXPECT_EQ(ITEMSIsStackable(hItem), tCase.nStackable);
        EXPECT_EQ(ITEMSIsQuestItem(hItem), tCase.nQuest);
        EXPECT_EQ(ITEMSIsUseable(hItem, __FILE__, __LINE__), tCase.nUseable);
        EXPECT_EQ(ITEMSGetMinStack(hItem), tCase.nMinStack);
        EXPECT_EQ(ITEMSGetMinStackOfIndex(nIndex), tCase.nMinStack);
        // This is the plain column of the row, looked up by index. ITEMSGetTotalMaxStack takes the
        // item, adds its bonus stat and applies the cap.
        EXPECT_EQ(ITEMSGetMaxStack(nIndex), tCase.nMaxStack);
        EXPECT_EQ(ITEMSGetSpawnStack(hItem), ptRow->nSpawnStack);
        EXPECT_EQ(ITEMSGetSpawnStackOfIndex(nIndex), ptRow->nSpawnStack);
        EXPECT_EQ(ITEMSHasInventory(hItem), tCase.nHasInv);
        EXPECT_EQ(ITEMSHasInventoryOfIndex(nIndex), tCase.nHasInv);
        EXPECT_EQ(ITEMSGetBaseLevel(hItem), ptRow->nLevel);
        EXPECT_EQ(ITEMSGetComponent(hItem), ptRow->nComponent);
        EXPECT_EQ(ITEMSGetHitClass(hItem), ptRow->nHitClass);
        EXPECT_EQ(ITEMSGetGemSocketsOfIndex(nIndex), ptRow->nGemSockets);
        EXPECT_EQ(ITEMSGetMissileType(hItem), ptRow->nMissileType);
    }
}

TEST_F(ItemsQueryTest, BonusesBitsAndSmallColumnsOfAChangedRow)
{
    ScopedRow<SITEMSTATS> tRow(ItemRow("hax"));
    HUNIT hAxe = Item("hax");
    const int nIndex = ItemIndex("hax");
    // A column value of 1 reads as 100. Other values pass through unchanged, including 0 and
    // negative ones, so 75 stays 75 and -20 stays -20.
    const struct
    {
        int16_t nColumn;
        int32_t nBonus;
    } kBonuses[] = {{1, 100}, {0, 0}, {75, 75}, {-20, -20}};
    for (const auto& tCase : kBonuses)
    {
        tRow->nStrBonus = tCase.nColumn;
        tRow->nDexBonus = tCase.nColumn;
        EXPECT_EQ(ITEMSGetStrengthBonus(hAxe), tCase.nBonus) << tCase.nColumn;
        EXPECT_EQ(ITEMSGetDexterityBonus(hAxe), tCase.nBonus) << tCase.nColumn;
    }
    // 0xA is binary 1010, so bits 1 and 3 are set. The queries return the masked bit in its place,
    // 2 and 8, and not a 0 or 1 flag. The query for bit 3 takes the item, the other three take the
    // row index.
    tRow->dwBitfield1 = 0xA;
    EXPECT_EQ(ITEMSGetBitfield1Bit0(nIndex), 0u);
    EXPECT_EQ(ITEMSGetBitfield1Bit1(nIndex), 2u);
    EXPECT_EQ(ITEMSGetBitfield1Bit2(nIndex), 0u);
    EXPECT_EQ(ITEMSGetBitfield1Bit3(hAxe), 8u);
    // A filled alternate code replaces the item's own code. With the column empty the query falls
    // back to the item's code, as the bundled rows show.
    tRow->dwAlternateGfx = PaluMakeCode("alt");
    EXPECT_EQ(ITEMSGetAltGfxCode(hAxe), PaluMakeCode("alt"));
    // Both an all-zero code and one made of four spaces (0x20 each) count as empty, and the normal
    // code is then the item's own.
    for (uint32_t dwEmpty : {0u, 0x20202020u})
    {
        tRow->dwNormCode = dwEmpty;
        EXPECT_EQ(ITEMSGetNormalCode(hAxe), PaluMakeCode("hax"));
    }
    tRow->nDurWarning = 3;
    tRow->nQntWarning = 4;
    tRow->nUnique = 1;
    tRow->nGemApplyType = 2;
    // A value other than 0 or 1 shows that the transmogrify queries below turn the column into a
    // flag: 7 is answered as 1.
    tRow->nTransmogrify = 7;
    tRow->nRangeAdder = 2;
    EXPECT_EQ(ITEMSGetDurabilityWarning(hAxe), 3);
    EXPECT_EQ(ITEMSGetQuantityWarning(hAxe), 4);
    EXPECT_EQ(ITEMSGetUniqueFlag(hAxe), 1);
    EXPECT_EQ(ITEMSGetGemApplyType(hAxe), 2);
    EXPECT_EQ(ITEMSGetGemApplyTypeOfIndex(nIndex), 2);
    EXPECT_EQ(ITEMSCanTransmogrify(hAxe), 1);
    EXPECT_EQ(ITEMSCanTransmogrifyOfIndex(nIndex), 1);
    EXPECT_EQ(ITEMSGetRangeAdder(hAxe), 2);
}

// ---------------------------------------------------------------------------
// Body locations and the belt
// ---------------------------------------------------------------------------

TEST_F(ItemsQueryTest, BodyLocationsIncludeTheSecondWeaponSetForHandItems)
{
    // The axe has the hand locations 4 and 5 in its type row and fits both hands of either weapon
    // set. Rings and caps have other locations and do not gain the second set. Gold has 0 for both
    // locations and fits nowhere, not even at INVBODYLOC_NONE.
    const struct
    {
        const char* szCode;
        int nBodyLoc;
        BOOL bFits;
    } kCases[] = {
        {"hax", INVBODYLOC_RARM, 1},  {"hax", INVBODYLOC_LARM, 1},  {"hax", INVBODYLOC_LARM2, 1},
        {"hax", INVBODYLOC_RARM2, 1}, {"hax", INVBODYLOC_HEAD, 0},  {"rin", INVBODYLOC_RRIN, 1},
        {"rin", INVBODYLOC_LRIN, 1},  {"rin", INVBODYLOC_RARM2, 0}, {"rin", INVBODYLOC_LARM2, 0},
        {"cap", INVBODYLOC_HEAD, 1},  {"cap", INVBODYLOC_RARM2, 0}, {"aqv", INVBODYLOC_LARM2, 1},
        {"gld", INVBODYLOC_NONE, 0},  {"gld", INVBODYLOC_RARM2, 0},
    };
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(ITEMSCheckBodyLocation(Item(tCase.szCode), tCase.nBodyLoc, __FILE__, __LINE__), tCase.bFits)
            << tCase.szCode << " at " << tCase.nBodyLoc;
    }

    // Capturing starts after the loop, so the counts below cover just the two calls with units
    // that are not items.
    katest::LogCapture tLog;
    EXPECT_EQ(ITEMSCheckBodyLocation(m_hMonster, INVBODYLOC_RARM, "caller.cpp", 77), 0);
    EXPECT_EQ(ITEMSCheckBodyLocation(nullptr, INVBODYLOC_RARM, "caller.cpp", 78), 0);
    // Both the monster and the null handle are logged under the query's name. The caller's file
    // and line are part of the message, and the two line numbers tell the entries apart.
    EXPECT_EQ(tLog.Count("ITEMSCheckBodyLocation"), 2u);
    EXPECT_EQ(tLog.Count("caller.cpp, line 77"), 1u);
}

TEST_F(ItemsQueryTest, PotionGroupsMakeItemsBeltCompatible)
{
    // Items with different codes go together when they share a potion group: hp2 with hp5, or rvl
    // with rvs. Healing does not mix with mana or with rejuvenation. Keys and elixirs match their
    // own code, while two different potions such as vps and yps, or two different scrolls, do not
    // match.
    const struct
    {
        const char* szA;
        const char* szB;
        BOOL bCompatible;
    } kCases[] = {
        {"hp2", "hp5", 1}, {"hp1", "hp4", 1}, {"mp1", "mp5", 1}, {"rvl", "rvs", 1}, {"hp2", "mp2", 0},
        {"hp1", "rvs", 0}, {"key", "key", 1}, {"elx", "elx", 1}, {"vps", "yps", 0}, {"tsc", "isc", 0},
    };
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(ITEMSAreBeltCompatible(Item(tCase.szA), Item(tCase.szB)), tCase.bCompatible)
            << tCase.szA << " " << tCase.szB;
    }
    EXPECT_EQ(ITEMSAreBeltCompatible(Item("hp1"), nullptr), 0);
    EXPECT_EQ(ITEMSAreBeltCompatible(nullptr, Item("hp1")), 0);
    // The same monster twice still gets 0, so being equal is not enough without being an item.
    EXPECT_EQ(ITEMSAreBeltCompatible(m_hMonster, m_hMonster), 0);
}

TEST_F(ItemsQueryTest, EveryItemMayGoToTheBelt)
{
    // This query does not look at the belt column. The key has 0 for ITEMSIsBeltable and still
    // gets 1 here, and so does an axe. The first argument may be null.
    for (const char* szCode : {"hp1", "rvl", "tsc", "key", "hax"})
    {
        EXPECT_EQ(ITEMSCanGoToBelt(nullptr, Item(szCode)), 1) << szCode;
    }
    // The call runs in a child process, because the failed check ends the program. The child must
    // exit with 255 and its error output must match the pattern, so the test names the check that
    // failed.
    EXPECT_EXIT(ITEMSCanGoToBelt(nullptr, nullptr), ::testing::ExitedWithCode(255), "hItem");
    // The pattern is a regular expression, so the parentheses of the checked condition have to be
    // escaped.
    EXPECT_EXIT(ITEMSCanGoToBelt(nullptr, m_hMonster), ::testing::ExitedWithCode(255),
                "UnitGetType\\(hItem\\) == UNIT_ITEM");
}

// ---------------------------------------------------------------------------
// Stacks and quantities
// ---------------------------------------------------------------------------

TEST_F(ItemsQueryTest, TotalMaxStackIsCappedAt511)
{
    ScopedRow<SITEMSTATS> tRow(ItemRow("aqv"));
    // The total is the column plus the bonus stat, cut at 511. 350 + 100 gives 450, 500 + 20 would
    // be 520 and gives 511, and 350 + 161 reaches 511 exactly. A stack size of 0 stays 0.
    const struct
    {
        int32_t nMaxStack;
        int32_t nAdded;
        int32_t nTotal;
    } kCases[] = {{350, 0, 350}, {350, 100, 450}, {500, 20, 511}, {511, 0, 511}, {350, 161, 511}, {0, 0, 0}};
    for (const auto& tCase : kCases)
    {
        tRow->nMaxStack = tCase.nMaxStack;
        // A new quiver for each case keeps the bonus of the previous case out of the sum.
        HUNIT hQuiver = Item("aqv");
        StatsSetUnitStat(hQuiver, STAT_MAX_STACK_BONUS, tCase.nAdded, 0);
        EXPECT_EQ(ITEMSGetTotalMaxStack(hQuiver), tCase.nTotal) << tCase.nMaxStack << " + " << tCase.nAdded;
    }
    EXPECT_EXIT(ITEMSGetTotalMaxStack(nullptr), ::testing::ExitedWithCode(255), "hItem");
    EXPECT_EXIT(ITEMSGetTotalMaxStack(m_hMonster), ::testing::ExitedWithCode(255), "UNIT_ITEM");
}

TEST_F(ItemsQueryTest, QuantityLeftReplenishedOrWithoutStack)
{
    HUNIT hQuiver = Item("aqv");
    EXPECT_EQ(ITEMSHasQuantity(hQuiver), 0); // stack item, nothing left
    StatsSetUnitStat(hQuiver, STAT_QUANTITY, 5, 0);
    EXPECT_EQ(ITEMSHasQuantity(hQuiver), 1);

    HUNIT hReplenishing = Item("aqv");
    StatsSetUnitStat(hReplenishing, STAT_QUANTITY_REPLENISH, 1, 0);
    // A quantity below zero would count as used up on a plain quiver. The replenish stat makes the
    // answer 1 all the same.
    StatsSetUnitStat(hReplenishing, STAT_QUANTITY, -3, 0);
    EXPECT_EQ(ITEMSHasQuantity(hReplenishing), 1);
    // The query changes the item: for a replenishing stack it writes the negative quantity back as
    // 0. Callers cannot treat it as a pure read.
    EXPECT_EQ(StatsGetUnitStat(hReplenishing, STAT_QUANTITY, 0), 0);

    EXPECT_EQ(ITEMSHasQuantity(Item("hax")), 1); // no stack at all
    EXPECT_EQ(ITEMSHasQuantity(nullptr), 0);
    EXPECT_EQ(ITEMSHasQuantity(m_hMonster), 0);
}

TEST_F(ItemsQueryTest, StacksNeedOneKindOfItem)
{
    // Each case starts from two normal items, the first an aqv, and fnChange brings in the
    // difference. A change made to both items tests whether the shared value itself forbids
    // stacking; a change to one tests whether a mismatch does.
    const struct
    {
        const char* szName;
        const char* szOther;
        std::function<void(HUNIT hA, HUNIT hB)> fnChange;
        BOOL bStacks;
    } kCases[] = {
        {"two normal arrows", "aqv", [](HUNIT, HUNIT) {}, 1},
        {"equal damage", "aqv",
         [](HUNIT hA, HUNIT hB)
         {
             StatsSetUnitStat(hA, STAT_MIN_DAMAGE, 2, 0);
             StatsSetUnitStat(hB, STAT_MIN_DAMAGE, 2, 0);
         },
         1},
        {"low quality both", "aqv",
         [](HUNIT hA, HUNIT hB)
         {
             // Low quality on both sides still stacks, so the rule is wider than normal quality
             // alone.
             ITEMSSetItemQuality(hA, ITEMQUALITY_LOW);
             ITEMSSetItemQuality(hB, ITEMQUALITY_LOW);
         },
         1},
        {"magic and normal", "aqv", [](HUNIT, HUNIT hB) { ITEMSSetItemQuality(hB, ITEMQUALITY_MAGIC); }, 0},
        {"both magic", "aqv",
         [](HUNIT hA, HUNIT hB)
         {
             // Equal quality is not enough: two magic quivers stay apart, as do two with quality 0
             // below.
             ITEMSSetItemQuality(hA, ITEMQUALITY_MAGIC);
             ITEMSSetItemQuality(hB, ITEMQUALITY_MAGIC);
         },
         0},
        {"both quality 0", "aqv",
         [](HUNIT hA, HUNIT hB)
         {
             ITEMSSetItemQuality(hA, 0);
             ITEMSSetItemQuality(hB, 0);
         },
         0},
        {"another class", "cqv", [](HUNIT, HUNIT) {}, 0},
        {"another file index", "aqv", [](HUNIT, HUNIT hB) { ITEMSSetFileIndex(hB, 3); }, 0},
        {"one ethereal", "aqv", [](HUNIT, HUNIT hB) { ITEMSSetItemFlag(hB, ITEMFLAG_ETHEREAL, 1); }, 0},
        {"other damage", "aqv", [](HUNIT, HUNIT hB) { StatsSetUnitStat(hB, STAT_THROW_MAX_DAMAGE, 4, 0); },
         0},
        {"other secondary damage", "aqv",
         [](HUNIT, HUNIT hB) { StatsSetUnitStat(hB, STAT_TWOHAND_MAX_DAMAGE, 4, 0); }, 0},
        {"sockets", "aqv",
         [](HUNIT hA, HUNIT hB)
         {
             // Sockets forbid stacking even when both items have the same number.
             StatsSetUnitStat(hA, STAT_SOCKETS, 1, 0);
             StatsSetUnitStat(hB, STAT_SOCKETS, 1, 0);
         },
         0},
        {"socket count above the low byte", "aqv",
         [](HUNIT hA, HUNIT hB)
         {
             // 0x100 is 256, and its low byte is 0. The expected answer is 1, so the stacking
             // check sees just the low byte and takes the items as having no sockets.
             StatsSetUnitStat(hA, STAT_SOCKETS, 0x100, 0);
             StatsSetUnitStat(hB, STAT_SOCKETS, 0x100, 0);
         },
         1},
    };
    for (const auto& tCase : kCases)
    {
        // Both items are made again for each case, because fnChange leaves stats, flags and
        // quality on them.
        HUNIT hA = Item("aqv");
        HUNIT hB = Item(tCase.szOther);
        tCase.fnChange(hA, hB);
        EXPECT_EQ(ITEMSCanStack(hA, hB), tCase.bStacks) << tCase.szName;
    }
    // Two equal axes differ in nothing, so the refusal comes from the stackable column of their
    // row.
    EXPECT_EQ(ITEMSCanStack(Item("hax"), Item("hax")), 0); // not stackable
    EXPECT_EQ(ITEMSCanStack(nullptr, nullptr), 0);
    EXPECT_EQ(ITEMSCanStack(Item("aqv"), nullptr), 0);
}

TEST_F(ItemsQueryTest, DurabilityNeedsTheColumnAMaximumAndNoIndestructibility)
{
    HUNIT hAxe = Item("hax");
    EXPECT_EQ(ITEMSHasDurability(hAxe), 0); // no maximum yet
    // The same axe goes through all three states, so each answer changes because of the one stat
    // set just before it.
    StatsSetUnitStat(hAxe, STAT_MAX_DURABILITY, 30, 0);
    EXPECT_EQ(ITEMSHasDurability(hAxe), 1);
    StatsSetUnitStat(hAxe, STAT_INDESTRUCTIBLE, 1, 0);
    EXPECT_EQ(ITEMSHasDurability(hAxe), 0);

    // The knife gets the same maximum as the axe had, which leaves its column as the reason for
    // the 0.
    HUNIT hKnife = Item("tkf"); // `nodurability`
    StatsSetUnitStat(hKnife, STAT_MAX_DURABILITY, 30, 0);
    EXPECT_EQ(ITEMSHasDurability(hKnife), 0);
    EXPECT_EQ(ITEMSHasDurability(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Selling, upgrades, qualities and classes
// ---------------------------------------------------------------------------

TEST_F(ItemsQueryTest, SellingAndUpgradeCodes)
{
    // The upgrade answer is 1 for hax, 9ar and cap, and 0 for ktr, whose upgrade codes point to
    // other rows. Sale is refused for quest items whether the weapon or the item type makes them
    // one.
    const struct
    {
        const char* szCode;
        BOOL bSold;
        BOOL bUberOrUltra;
    } kCases[] = {
        {"hax", 1, 1},                               // upgrades name itself
        {"ktr", 1, 0},                               // upgrades name other rows
        {"9ar", 1, 1}, {"cap", 1, 1}, {"opm", 1, 0}, // throwing potion type
        {"leg", 0, 0},                               // quest weapon
        {"tr1", 0, 0},                               // quest type
        {"hp1", 1, 0},                               // neither armor nor weapon
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCode);
        HUNIT hItem = Item(tCase.szCode);
        EXPECT_EQ(ITEMSCanBeSold(hItem), tCase.bSold);
        EXPECT_EQ(ITEMSCanBeSoldOfIndex(ItemIndex(tCase.szCode)), tCase.bSold);
        EXPECT_EQ(ITEMSIsUberOrUltraItem(hItem), tCase.bUberOrUltra);
        EXPECT_EQ(ITEMSIsUberOrUltraCode(ItemIndex(tCase.szCode)), tCase.bUberOrUltra);
    }
    // The no-sell flag sits on the single item, so the form that takes an item refuses it although
    // its row can be sold. The form that takes a row index has no item to look at.
    HUNIT hAxe = Item("hax");
    ITEMSSetItemFlag(hAxe, ITEMFLAG_NOSELL, 1);
    EXPECT_EQ(ITEMSCanBeSold(hAxe), 0);
    // The pattern has a space before the parenthesis. The text differs between queries and has to
    // match the condition as each one prints it.
    EXPECT_EXIT(ITEMSIsUberOrUltraItem(m_hMonster), ::testing::ExitedWithCode(255),
                "UnitGetType \\(hItem\\) == UNIT_ITEM");
}

TEST_F(ItemsQueryTest, QualitiesAndDisabledItems)
{
    // Runs one step past both ends of the accepted range: qualities 4 to 9 count, 0 to 3 and 10 do
    // not.
    for (int32_t nQuality = 0; nQuality <= 10; ++nQuality)
    {
        EXPECT_EQ(ITEMSIsMagicOrBetter(Item("rin", nQuality)), nQuality >= 4 && nQuality <= 9) << nQuality;
    }
    HUNIT hRing = Item("rin");
    EXPECT_EQ(ITEMSIsNotDisabled(hRing), 1);
    for (uint32_t dwFlag : {ITEMFLAG_BROKEN, ITEMFLAG_DISABLED})
    {
        ITEMSSetItemFlag(hRing, dwFlag, 1);
        EXPECT_EQ(ITEMSIsNotDisabled(hRing), 0) << dwFlag;
        // Clears the flag again so that the next one is tested by itself.
        ITEMSSetItemFlag(hRing, dwFlag, 0);
    }
    // A unit that is not an item counts as not disabled, while a null handle does not.
    EXPECT_EQ(ITEMSIsNotDisabled(m_hMonster), 1);
    EXPECT_EQ(ITEMSIsNotDisabled(nullptr), 0);
}

TEST_F(ItemsQueryTest, SpellIconsOfBooksAndOtherItems)
{
    HUNIT hScroll = Item("tsc");
    HUNIT hTome = Item("ibk");
    // For scrolls and tomes the magic suffix is the row number in the books table, and the icon
    // comes from that row.
    ITEMSSetMagicSuffix(hScroll, 0, 0);
    ITEMSSetMagicSuffix(hTome, 1, 0);
    EXPECT_EQ(ITEMSGetSpellIcon(hScroll), 1); // books row 0
    EXPECT_EQ(ITEMSGetSpellIcon(hTome), 2);   // books row 1
    // Suffix 9 leads to no books row, and the answer is -1 rather than an icon.
    ITEMSSetMagicSuffix(hTome, 9, 0);
    EXPECT_EQ(ITEMSGetSpellIcon(hTome), -1);

    ScopedRow<SITEMSTATS> tRow(ItemRow("hp1"));
    // Items other than books take the icon from their own base row.
    tRow->nSpellIcon = 5;
    EXPECT_EQ(ITEMSGetSpellIcon(Item("hp1")), 5);
    EXPECT_EXIT(ITEMSGetSpellIcon(nullptr), ::testing::ExitedWithCode(255), "hItem");
}

TEST_F(ItemsQueryTest, OneOrTwoHandedOnlyForClassFour)
{
    // Both conditions must hold, the player class and the kind of weapon. The calls below change
    // one of them at a time: an axe fails for class 4, and the bsd sword fails for class 0.
    EXPECT_EQ(ITEMSCanBeWieldedOneOrTwoHanded(Player(4), Item("bsd")), 1);
    EXPECT_EQ(ITEMSCanBeWieldedOneOrTwoHanded(Player(4), Item("hax")), 0);
    EXPECT_EQ(ITEMSCanBeWieldedOneOrTwoHanded(Player(0), Item("bsd")), 0);
    EXPECT_EQ(ITEMSCanBeWieldedOneOrTwoHanded(m_hMonster, Item("bsd")), 0);
    // A null item or a null player ends the program, unlike the monster above, which is answered
    // with 0.
    EXPECT_EXIT(ITEMSCanBeWieldedOneOrTwoHanded(Player(4), nullptr), ::testing::ExitedWithCode(255), "hItem");
    EXPECT_EXIT(ITEMSCanBeWieldedOneOrTwoHanded(nullptr, Item("bsd")), ::testing::ExitedWithCode(255),
                "hPlayer");
}

TEST_F(ItemsQueryTest, LifeAndManaGainsScaleByClass)
{
    // With a gain of 7 the factors can be read off: 14 is double, 10 is one and a half times (10.5
    // rounded down), and 7 is unchanged. Class 7 is scaled in neither column. A monster and a null
    // unit get the same as class 4, double life and plain mana.
    const struct
    {
        int nClass; // -1: a monster, -2: no unit
        int32_t nLife;
        int32_t nMana;
    } kCases[] = {{0, 10, 10}, {1, 7, 14},  {2, 7, 14}, {3, 10, 10}, {4, 14, 7},
                  {5, 7, 14},  {6, 10, 10}, {7, 7, 7},  {-1, 14, 7}, {-2, 14, 7}};
    for (const auto& tCase : kCases)
    {
        HUNIT hUnit = tCase.nClass >= 0 ? Player(tCase.nClass) : tCase.nClass == -1 ? m_hMonster : nullptr;
        EXPECT_EQ(ITEMSScaleLifeGain(hUnit, 7), tCase.nLife) << tCase.nClass;
        EXPECT_EQ(ITEMSScaleManaGain(hUnit, 7), tCase.nMana) << tCase.nClass;
    }
    // -7 times one and a half is -10.5, which becomes -11. Cutting off the fraction would give
    // -10, so this pins the direction of the rounding.
    EXPECT_EQ(ITEMSScaleLifeGain(Player(0), -7), -11); // the half rounds toward minus infinity
    EXPECT_EQ(ITEMSScaleManaGain(Player(3), -7), -11);
}

// ---------------------------------------------------------------------------
// Carried items
// ---------------------------------------------------------------------------

TEST_F(ItemsQueryTest, UnidentifiedItemsCountWhenWornOrOnPagesZeroAndThree)
{
    HUNIT hPlayer = Player(0);
    // The inventory is a local object and not part of the pool. The player and the items point
    // into it, so those links must be undone before the test returns.
    SINVENTORY tInventory = {};
    tInventory.dwMagic = INVENTORY_MAGIC;
    tInventory.hOwner = hPlayer;
    hPlayer->ptInventory = &tInventory;

    // Worn items count, but not those of kind INVNODE_BODY2 or in the belt. Stored items count on
    // pages 0 and 3 and not on 1 or 4. Identified items are added at places that do count, to show
    // that the flag alone takes them out.
    const struct
    {
        uint8_t nKind;
        uint8_t nPage;
        bool bIdentified;
        bool bCounts;
    } kItems[] = {
        {INVNODE_BODY, ITEMS_NO_PAGE, false, true},
        {INVNODE_BODY, ITEMS_NO_PAGE, true, false},
        {INVNODE_BODY2, ITEMS_NO_PAGE, false, false},
        {INVNODE_BELT, ITEMS_NO_PAGE, false, false},
        {INVNODE_STORED, 0, false, true},
        {INVNODE_STORED, 3, false, true},
        {INVNODE_STORED, 3, true, false},
        {INVNODE_STORED, 1, false, false},
        {INVNODE_STORED, 4, false, false},
    };
    int32_t nExpected = 0;
    HUNIT hPrevious = nullptr;
    // Keeps the data of the linked items in order: the last entry is needed to attach the next
    // item, and all of them to undo the links at the end.
    std::vector<SITEMDATA*> vLinked;
    for (const auto& tItem : kItems)
    {
        HUNIT hItem = Item("rin");
        SITEMDATA* ptData = ITEMSGetItemData(hItem);
        // Stops the test here if the item has no data, because the lines below write through the
        // pointer.
        ASSERT_NE(ptData, nullptr);
        // The list is linked by hand in both directions. Owner, kind and previous item are set
        // here; the next link of the item before is set once this item exists.
        ptData->tNode.ptOwnerInventory = &tInventory;
        ptData->tNode.nNodeKind = tItem.nKind;
        ptData->tNode.ptPrevItem = hPrevious;
        ptData->nInvPage = tItem.nPage;
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, tItem.bIdentified);
        if (vLinked.empty())
        {
            // The first item has no one before it, so it becomes the head of the list instead of
            // someone's next item.
            tInventory.hFirstItem = hItem;
        }
        else
        {
            vLinked.back()->tNode.ptNextItem = hItem;
        }
        tInventory.hLastItem = hItem;
        ++tInventory.nItemCount;
        hPrevious = hItem;
        vLinked.push_back(ptData);
        nExpected += tItem.bCounts ? 1 : 0;
    }
    EXPECT_EQ(ITEMSCountUnidentified(hPlayer), nExpected);
    // Checks the table itself: one worn item and the ones on pages 0 and 3 make 3.
    EXPECT_EQ(nExpected, 3);

    // The records are the test's: take them out before the pool goes.
    for (SITEMDATA* ptData : vLinked)
    {
        ptData->tNode = SITEMNODE{};
    }
    // The player lives until TearDown, but tInventory ends with this function. Clearing the
    // pointer also sets up the next check, a player without an inventory.
    hPlayer->ptInventory = nullptr;
    EXPECT_EQ(ITEMSCountUnidentified(hPlayer), 0);
    EXPECT_EQ(ITEMSCountUnidentified(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Neutral answers and assertions
// ---------------------------------------------------------------------------

TEST_F(ItemsQueryTest, UnitsThatAreNotItemsGetNeutralAnswers)
{
    // The cast gives both list elements the type HUNIT. A bare nullptr has its own type, and the
    // element type could not be deduced.
    for (HUNIT hUnit : {static_cast<HUNIT>(nullptr), m_hMonster})
    {
        SCOPED_TRACE(hUnit == nullptr ? "null" : "monster");
        // 0 is the answer for no item at all. An item whose type has no partner gets -1 from the
        // same two queries.
        EXPECT_EQ(ITEMSGetShootsType(hUnit), 0);
        EXPECT_EQ(ITEMSGetQuiverType(hUnit), 0);
        EXPECT_EQ(ITEMSIsAutoStack(hUnit), 0);
        EXPECT_EQ(ITEMSGetReload(hUnit), 0);
        EXPECT_EQ(ITEMSGetReequip(hUnit), 0);
        // Not every neutral answer is 0: no store page is 255, normal quality is allowed, no class
        // is ITEMS_NO_CLASS, the missile type is -1 and the attribute bonuses are 100.
        EXPECT_EQ(ITEMSGetStorePage(hUnit), 255);
        EXPECT_EQ(ITEMSGetVarInvGfxCount(hUnit), 0);
        EXPECT_EQ(ITEMSTypeIsMagic(hUnit), 0);
        EXPECT_EQ(ITEMSTypeAllowsRare(hUnit), 0);
        EXPECT_EQ(ITEMSTypeAllowsNormal(hUnit), 1);
        EXPECT_EQ(ITEMSIsThrowable(hUnit), 0);
        EXPECT_EQ(ITEMSIsBeltable(hUnit), 0);
        EXPECT_EQ(ITEMSGetStaffModsClass(hUnit), ITEMS_NO_CLASS);
        EXPECT_EQ(ITEMSGetClassRestriction(hUnit), ITEMS_NO_CLASS);
        EXPECT_EQ(ITEMSIsClassSpecificItem(hUnit), 0);
        int32_t nLoc1 = -5;
        int32_t nLoc2 = -5;
        // Writes 0 to both outputs even for a null unit, so callers can read them without a check.
        ITEMSGetBodyLocations(hUnit, &nLoc1, &nLoc2);
        EXPECT_EQ(nLoc1, 0);
        EXPECT_EQ(nLoc2, 0);
        EXPECT_EQ(ITEMSIsBodyItem(hUnit), 0);
        EXPECT_EQ(ITEMSGetWeaponClassCode(hUnit), 0u);
        // The class code query above gives 0 for these units, yet asking for class 0 does not
        // match. The unit has to be an item first.
        EXPECT_EQ(ITEMSHasWeaponClass(hUnit, 0), 0);
        uint8_t nWidth = 9;
        uint8_t nHeight = 9;
        // Unlike the body locations, the outputs are left alone when the call answers 0, so a
        // caller has to check the result before using the size.
        EXPECT_EQ(ITEMSGetDimensions(hUnit, &nWidth, &nHeight, __FILE__, __LINE__), 0);
        EXPECT_EQ(nWidth, 9);
        EXPECT_EQ(nHeight, 9);
        EXPECT_EQ(ITEMSGetMissileType(hUnit), -1);
        EXPECT_EQ(ITEMSGetRangeAdder(hUnit), 0);
        EXPECT_EQ(ITEMSIsTwoHanded(hUnit), 0);
        EXPECT_EQ(ITEMSIsStackable(hUnit), 0);
        EXPECT_EQ(ITEMSGetStrengthBonus(hUnit), 100);
        EXPECT_EQ(ITEMSGetDexterityBonus(hUnit), 100);
        EXPECT_EQ(ITEMSHasInventory(hUnit), 0);
        EXPECT_EQ(ITEMSHasDurability(hUnit), 0);
        EXPECT_EQ(ITEMSCanBeSold(hUnit), 0);
        EXPECT_EQ(ITEMSIsMagicOrBetter(hUnit), 0);
        EXPECT_EQ(ITEMSCountUnidentified(hUnit), 0);
    }
    // Asked for the monster alone, because a null handle ends the program in this query.
    EXPECT_EQ(ITEMSGetWeaponClassId(m_hMonster), 0);
    EXPECT_EQ(CommonReturnZero2Args(m_hMonster, m_hMonster), 0);

    // Opened after the loop so that messages from the calls above do not enter the counts.
    katest::LogCapture tLog;
    EXPECT_EQ(ITEMSIsUseable(m_hMonster, "caller.cpp", 12), 0);
    EXPECT_EQ(tLog.Count("ITEMSIsUseable"), 1u);
    EXPECT_EQ(tLog.Count("caller.cpp, line 12"), 1u);

    // Type and index forms outside the tables.
    EXPECT_EQ(ITEMSGetItemTypeShoots(-1), 0);
    // The row count is the first type id past the table, the upper edge to the -1 used in the
    // other calls.
    EXPECT_EQ(ITEMSGetItemTypeQuiver(sgtDataTables.nItemTypeStats), 0);
    EXPECT_EQ(ITEMSItemTypeIsAutoStack(-1), 0);
    EXPECT_EQ(ITEMSItemTypeIsThrowable(-1), 0);
}

TEST_F(ItemsQueryTest, AssertingFormsNameTheirCheck)
{
    // A real item with a class one past the last base row. It passes the null and unit type
    // checks, so the row lookup is what fails.
    const int nNoRow = sgtItemStatsDataTblDesc.nItemStats;
    HUNIT hNoRow = Item("hax");
    hNoRow->nClass = nNoRow;

    EXPECT_EXIT(ITEMSGetCode(nullptr), ::testing::ExitedWithCode(255), "hItem");
    // This check prints without a space before the parenthesis and the next one with a space, so
    // the two patterns are not interchangeable.
    EXPECT_EXIT(ITEMSGetCode(m_hMonster), ::testing::ExitedWithCode(255),
                "UnitGetType\\(hItem\\) == UNIT_ITEM");
    EXPECT_EXIT(ITEMSGetNormalCode(m_hMonster), ::testing::ExitedWithCode(255),
                "UnitGetType \\(hItem\\) == UNIT_ITEM");
    EXPECT_EXIT(ITEMSGetCode(hNoRow), ::testing::ExitedWithCode(255), "ptItemStats");
    // With an item the missing row ends the program. The same question by row index,
    // ITEMSCheckItemTypeId, answers 0 for a row outside the table.
    EXPECT_EXIT(ITEMSIsA(hNoRow, ITEMTYPE_AXE), ::testing::ExitedWithCode(255), "ptItemStats");
    EXPECT_EXIT(ITEMSGetType(nullptr), ::testing::ExitedWithCode(255), "hItem");
    EXPECT_EXIT(ITEMSGetType(hNoRow), ::testing::ExitedWithCode(255), "ptItemStats");
    EXPECT_EXIT(ITEMSGetTypeOfIndex(nNoRow), ::testing::ExitedWithCode(255), "ptItemStats");
    EXPECT_EXIT(ITEMSGetMaxStack(-1), ::testing::ExitedWithCode(255), "ptItemStats");
    EXPECT_EXIT(ITEMSIsBeltable(hNoRow), ::testing::ExitedWithCode(255), "ptItemStats");
    // A null handle is reported here as a missing row, not as a missing item.
    EXPECT_EXIT(ITEMSGetWeaponClassId(nullptr), ::testing::ExitedWithCode(255), "ptItemStats");
    // The message must hold the failed check and, after it, the file passed in by the caller. The
    // outputs can be null because the row check fails before any size is written.
    EXPECT_EXIT(ITEMSGetDimensions(hNoRow, nullptr, nullptr, "caller.cpp", 31),
                ::testing::ExitedWithCode(255), "ptItemStats.*caller.cpp");
}

} // namespace

} // namespace ItemsQueryTestLocal
