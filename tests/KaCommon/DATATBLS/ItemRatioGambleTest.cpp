// The item ratio rows chosen by class, upgrade kind and version, and the
// gamble list sorted by level with its level table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/ItemRatio.h"
#include "KaCommon/DATATBLS/Items.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/TestSupport.h"

namespace
{

// Replaces the gamble or item ratio table with a small one written by the test and checks the
// list, the level table and the rows chosen from it. The bundled tables are loaded once for the
// whole suite, because item codes and levels are looked up in them. A test therefore calls
// UseTable, frees the one table it replaces and loads it again, in that order. TearDown restores
// the data root and the mode but not the replaced table, so no test may count on the bundled
// version of it. The last test loads bundled tables of its own.
class ItemRatioGambleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    void TearDown() override
    {
        // The root must leave the scratch folder here, since m_tData is destroyed after TearDown.
        PaluSetDataRoot((katest::SourceDir() / "data").c_str());
        DataTablesSetCompileMode(1);
    }

    // Translates a table of our own from a scratch folder.
    void UseTable(const std::string& sName, const std::string& sText)
    {
        m_tData.Write("DATA/GLOBAL/EXCEL/" + sName + ".txt", sText);
        // The root now points at a folder that holds just the written tables, so only those can be
        // loaded until TearDown. Mode 0 makes the load read the text.
        PaluSetDataRoot(m_tData.Path().c_str());
        DataTablesSetCompileMode(0);
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::ScratchDir m_tData;
    katest::LogCapture m_tLog;
};

TEST_F(ItemRatioGambleTest, ItemsSortByLevelWithTheLevelTable)
{
    // Levels 3, 1, 3, 10.
    UseTable("gamble", "code\nhax\nclb\ndgr\nces\n");
    // The suite's tables already hold a gamble list; it is freed before the new one takes its
    // place.
    DataTablesFreeGamble();
    DataTablesLoadGamble(nullptr);
    const SGAMBLEDATATBLDESC* ptDesc = DataTablesGetGambleDesc();
    ASSERT_EQ(ptDesc->nGambleItems, 4);
    EXPECT_EQ(ptDesc->pnItems[0], katest::ItemIndex("clb"));
    // hax and dgr both have level 3. Their order is left open, so the levels are checked and not
    // the items.
    EXPECT_EQ(DataTablesGetItemStats(ptDesc->pnItems[1])->nLevel, 3);
    EXPECT_EQ(DataTablesGetItemStats(ptDesc->pnItems[2])->nLevel, 3);
    EXPECT_EQ(ptDesc->pnItems[3], katest::ItemIndex("ces"));
    // From entry 1 on, an entry counts the items whose level is not above it: 1 for levels 1 and
    // 2, 3 for levels 3 to 9, and 4 from level 10. Entry 0 is no such count: it holds 2 here and
    // also in an empty table.
    EXPECT_EQ(ptDesc->anLevelTable[0], 2);
    EXPECT_EQ(ptDesc->anLevelTable[1], 1);
    EXPECT_EQ(ptDesc->anLevelTable[2], 1);
    for (int nLevel = 3; nLevel < GAMBLE_LEVELS; ++nLevel)
    {
        EXPECT_EQ(ptDesc->anLevelTable[nLevel], nLevel < 10 ? 3 : 4) << nLevel;
    }
}

TEST_F(ItemRatioGambleTest, EmptyGambleTable)
{
    UseTable("gamble", "code\n");
    DataTablesFreeGamble();
    DataTablesLoadGamble(nullptr);
    const SGAMBLEDATATBLDESC* ptDesc = DataTablesGetGambleDesc();
    EXPECT_EQ(ptDesc->nGambleItems, 0);
    // An empty list has no array at all, so a reader must look at nGambleItems before it touches
    // pnItems.
    EXPECT_EQ(ptDesc->pnItems, nullptr);
    EXPECT_EQ(ptDesc->anLevelTable[0], 2);
    for (int nLevel = 1; nLevel < GAMBLE_LEVELS; ++nLevel)
    {
        EXPECT_EQ(ptDesc->anLevelTable[nLevel], 0) << nLevel;
    }
}

TEST_F(ItemRatioGambleTest, UnknownGambleCodeIsFatal)
{
    // Rows count from 0 without the header, so zz9 is row 1. The message shows the code filled up
    // to four characters with a blank, and the dots in the pattern stand for the quotes.
    UseTable("gamble", "code\nhax\nzz9\n");
    EXPECT_EXIT(
        {
            DataTablesFreeGamble();
            DataTablesLoadGamble(nullptr);
        },
        ::testing::ExitedWithCode(255),
        "Table .gamble. row 1: code names no base item: .zz9 . is no row of weapons, armor or misc");
}

// Rows (version 0), (version 100), (version 0) of plain items, then one of
// upgradable items: the highest version not above the asked one, the later
// of equals; the difficulty takes no part.
TEST_F(ItemRatioGambleTest, RatioRowByVersionClassAndUpgrade)
{
    // The Unique cells number the rows 1 to 4, so the value read back tells which row was chosen.
    UseTable("itemratio", "Version\tUber\tClass Specific\tUnique\n"
                          "0\t0\t0\t1\n100\t0\t0\t2\n0\t0\t0\t3\n0\t1\t0\t4\n");
    DataTablesFreeItemRatio();
    DataTablesLoadItemRatio(nullptr);
    ASSERT_EQ(DataTablesGetItemRatioDesc()->nItemRatios, 4);
    const int nAmulet = katest::ItemIndex("amu"); // plain
    const int nAxe = katest::ItemIndex("axe");    // a weapon that upgrades to itself
    const int nBow = katest::ItemIndex("am1");    // a class item
    struct SCASE
    {
        int nItem;
        int nDifficulty;
        uint16_t wVersion;
        int nUnique; // the chosen row's `Unique`, 0 for none
    };
    // The amulet takes the version 100 row when asked for 100, and the later of the two version 0
    // rows when asked for 0. The axe has just the version 0 row of its kind and gets it for
    // version 100 as well. No row is class specific, so the bow gets null, written here as 0.
    const SCASE atCases[] = {
        {nAmulet, 0, 100, 2}, {nAmulet, 2, 100, 2}, {nAmulet, 0, 0, 3}, {nAxe, 1, 100, 4}, {nBow, 0, 100, 0},
    };
    for (const SCASE& tCase : atCases)
    {
        const SITEMRATIO* ptRow = DataTablesGetItemRatio(tCase.nItem, tCase.nDifficulty, tCase.wVersion);
        EXPECT_EQ(ptRow != nullptr ? ptRow->nUnique : 0, tCase.nUnique)
            << tCase.nItem << " " << tCase.wVersion;
    }
    // A version between the two known ones ends the process; it does not fall back to the version
    // 0 row.
    EXPECT_EXIT(DataTablesGetItemRatio(nAmulet, 0, 50), ::testing::ExitedWithCode(255),
                "wVersion == ITEMS_PRE_EXPANSION_VERSION \\|\\| wVersion == ITEMS_EXPANSION_VERSION_BASE");
}

TEST(ItemRatioGambleBundledTest, GambleListIsSortedAndRatiosCoverEveryKind)
{
    katest::BundledTables tTables;
    const SGAMBLEDATATBLDESC* ptDesc = DataTablesGetGambleDesc();
    ASSERT_GT(ptDesc->nGambleItems, 0);
    for (int nItem = 1; nItem < ptDesc->nGambleItems; ++nItem)
    {
        EXPECT_LE(DataTablesGetItemStats(ptDesc->pnItems[nItem - 1])->nLevel,
                  DataTablesGetItemStats(ptDesc->pnItems[nItem])->nLevel);
    }
    // The last entry counts the whole list, which holds only if no gamble item has a level above
    // GAMBLE_LEVELS - 1.
    EXPECT_EQ(ptDesc->anLevelTable[GAMBLE_LEVELS - 1], ptDesc->nGambleItems);
    // One item of each kind: plain, upgradable and class specific.
    for (const char* szCode : {"amu", "axe", "am1"})
    {
        for (const uint16_t wVersion : {ITEMS_PRE_EXPANSION_VERSION, ITEMS_EXPANSION_VERSION_BASE})
        {
            const SITEMRATIO* ptRow = DataTablesGetItemRatio(katest::ItemIndex(szCode), 0, wVersion);
            ASSERT_NE(ptRow, nullptr) << szCode;
            // An equal version is required, so a version 0 row standing in for a missing version
            // 100 row would fail here.
            EXPECT_EQ(ptRow->wVersion, wVersion);
        }
    }
}

} // namespace
