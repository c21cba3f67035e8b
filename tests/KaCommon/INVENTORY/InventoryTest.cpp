// The inventory record and its grids: the free-position search, placing and
// unlinking, the area tests, adding to an item's inventory, the id list, and
// the invariant that every item lies in exactly one place after any sequence
// of moves.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/InventoryTable.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "support/KaWorld.h"
#include "support/PoolLeak.h"

namespace
{

// Base item rows of the tests (the item's class is the row).
enum ETESTCLASS : int32_t
{
    // The values index both kClasses and the item rows built in SetUp, so the order here must
    // match the rows of kClasses.
    CLASS_1X1,
    CLASS_2X3,
    CLASS_2X2,
    CLASS_1X2,
    CLASS_BOX, // 2 x 2 with the cube's code
    // The class without a size has to stay last before the count: the random test draws classes
    // below NUM_TEST_CLASSES - 1 to leave it out.
    CLASS_NOSIZE,
    NUM_TEST_CLASSES,
};

struct SCLASSROW
{
    uint8_t nWidth;
    uint8_t nHeight;
    const char* szCode;
};
// Width and height are in grid cells. The 0 x 0 row is what the search and area tests use to show
// that an item without a size never fits.
constexpr std::array<SCLASSROW, NUM_TEST_CLASSES> kClasses = {{
    {1, 1, "rin "},
    {2, 3, "axe "},
    {2, 2, "hlm "},
    {1, 2, "wnd "},
    {2, 2, "box "},
    {0, 0, "gld "},
}};

// Layout rows with page grids of 10 x 4, 6 x 8 and 10 x 8.
constexpr int32_t kRow10x4 = 0;
constexpr int32_t kRow6x8 = 1;
// This grid has 80 cells, which makes it the page of more than 64 cells that the large-page search
// test needs.
constexpr int32_t kRow10x8 = 2;

// What x means depends on where the item lies: the left column on a page, the body location when
// worn, and the running number of the item inside another item's inventory.
int32_t PosX(HUNIT hItem)
{
    return hItem->ptStaticPath->nX;
}
int32_t PosY(HUNIT hItem)
{
    return hItem->ptStaticPath->nY;
}
// The node sits inside the item data, so the reference is valid only for an item unit and only
// until that data is freed.
const SITEMNODE& Node(HUNIT hItem)
{
    return hItem->uTypeData.ptItemData->tNode;
}

// The fixture names this type just by reference, so the declaration is enough here. ExpectFindCase
// is defined further down, once the struct is complete.
struct SFINDCASE;

// The fixture swaps the global item and layout tables for small ones of its own and keeps a record
// of every unit and inventory made through its helpers, so that TearDown can give all of them back
// to the pool.
class InventoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables are globals shared with other tests in the same program, so their old values
        // are kept and put back in TearDown.
        m_tSavedItems = sgtItemStatsDataTblDesc;
        m_ptSavedLayout = sgptInventoryInitStats;
        m_nSavedLayout = sgnInventoryInitStats;

        m_vRows.resize(NUM_TEST_CLASSES);
        for (size_t nClass = 0; nClass < kClasses.size(); ++nClass)
        {
            m_vRows[nClass].nInvWidth = kClasses[nClass].nWidth;
            m_vRows[nClass].nInvHeight = kClasses[nClass].nHeight;
            m_vRows[nClass].dwCode = PaluMakeCode(kClasses[nClass].szCode);
        }
        // The global descriptor points straight into the vector. Resizing m_vRows after this line
        // could move its memory and leave the pointer dangling; the same goes for m_vLayout below.
        sgtItemStatsDataTblDesc.ptItemStats = m_vRows.data();
        sgtItemStatsDataTblDesc.nItemStats = NUM_TEST_CLASSES;

        m_vLayout.resize(NUM_INVENTORY_ROWS);
        m_vLayout[kRow10x4].tGrid.nGridX = 10;
        m_vLayout[kRow10x4].tGrid.nGridY = 4;
        m_vLayout[kRow6x8].tGrid.nGridX = 6;
        m_vLayout[kRow6x8].tGrid.nGridY = 8;
        m_vLayout[kRow10x8].tGrid.nGridX = 10;
        m_vLayout[kRow10x8].tGrid.nGridY = 8;
        sgptInventoryInitStats = m_vLayout.data();
        sgnInventoryInitStats = NUM_INVENTORY_ROWS;
    }

    void TearDown() override
    {
        // Everything goes back to the pool: inventories first (they unlink
        // their items), then the units.
        for (SINVENTORY* hInventory : m_vInventories)
        {
            // Freeing an inventory writes to the nodes of the items it holds, so the item data
            // must still exist at this point.
            INVENTORYFree(hInventory);
        }
        for (HUNIT hUnit : m_vUnits)
        {
            // Item gives item data and a static path to item units alone, so players and monsters
            // have just their record to free.
            if (hUnit->eType == UNIT_ITEM)
            {
                ITEMSFreeItemData(m_hPool, hUnit);
                UnitFreeStaticPath(hUnit);
            }
            UnitFreeRecord(hUnit);
        }

        sgtItemStatsDataTblDesc = m_tSavedItems;
        sgptInventoryInitStats = m_ptSavedLayout;
        sgnInventoryInitStats = m_nSavedLayout;
    }

    HUNIT Unit(UNITTYPE eType)
    {
        HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        // Ids count up from 1, so no two units of a test share one, and the results 0 and -1 can't
        // be mistaken for a unit's id.
        hUnit->dwUnitId = m_dwNextId++;
        m_vUnits.push_back(hUnit);
        return hUnit;
    }

    HUNIT Item(int32_t nClass)
    {
        HUNIT hItem = Unit(UNIT_ITEM);
        // The class is the row in the item table, from which the size and the code are taken. The
        // static path is needed as well, since placing an item stores its position there.
        hItem->nClass = nClass;
        ITEMSDataInit(m_hPool, hItem);
        UnitAllocStaticPath(hItem);
        return hItem;
    }

    SINVENTORY* Inventory(HUNIT hOwner)
    {
        // A null owner is allowed and makes a scratch inventory. Each inventory made here is freed
        // by TearDown, so a test must not free one itself.
        SINVENTORY* hInventory = INVENTORYAlloc(m_hPool, hOwner);
        m_vInventories.push_back(hInventory);
        return hInventory;
    }

    // Fills page 0 (10 x 4) with 1 x 1 items at the '#' of the picture; on
    // the 10 x 8 page every cell below the picture too.
    void Fill(SINVENTORY* hInventory, const std::array<const char*, 4>& aszRows, int32_t nRecord = kRow10x4)
    {
        // Just the two rows with ten columns suit this helper: the column loop always runs to 10,
        // and every row other than kRow10x8 is taken to be 4 high.
        const int32_t nHeight = nRecord == kRow10x8 ? 8 : 4;
        for (int32_t nY = 0; nY < nHeight; ++nY)
        {
            for (int32_t nX = 0; nX < 10; ++nX)
            {
                // The row number is tested first because the picture has four rows. For rows 4 to
                // 7 the right side would read past its end.
                if (nY >= 4 || aszRows[nY][nX] == '#')
                {
                    // A failed ASSERT leaves Fill but not the test that called it, so the checks
                    // after it still run on a page that is only partly filled.
                    ASSERT_TRUE(
                        INVENTORYPlaceItemAtPosition(hInventory, Item(CLASS_1X1), nX, nY, nRecord, 0, 0));
                }
            }
        }
    }

    std::pair<SINVENTORY*, HUNIT> ExpectFindCase(const SFINDCASE& tCase, int32_t nRecord);

    // The cell of grid g at (x, y), or null when the grid has no cells.
    static HUNIT Cell(const SINVENTORY* hInventory, int32_t nGrid, int32_t nX, int32_t nY)
    {
        const SINVENTORYGRID& tGrid = hInventory->ptGrids[nGrid];
        // Cells are stored row by row. On a page 10 wide, (3, 1) is cell 1 * 10 + 3 = 13. In the
        // body grid the location is x and y is 0.
        return tGrid.phCells[nY * tGrid.nWidth + nX];
    }

    std::vector<SITEMSTATS> m_vRows;
    std::vector<SINVENTORYINITSTATS> m_vLayout;
    SITEMSTATSDATATBLDESC m_tSavedItems{};
    SINVENTORYINITSTATS* m_ptSavedLayout = nullptr;
    int m_nSavedLayout = 0;
    katest::TestPool m_tPool{"inventory test"};
    // The handle comes from m_tPool, so the pool must be declared before it: members are
    // initialised in the order of their declaration.
    HPALUPOOL m_hPool = m_tPool.Get();
    uint32_t m_dwNextId = 1;
    std::vector<HUNIT> m_vUnits;
    std::vector<SINVENTORY*> m_vInventories;
};

// ---------------------------------------------------------------------------
// Free-position search
// ---------------------------------------------------------------------------

struct SFINDCASE
{
    const char* szName;
    // The field is a plain integer because NUM_UNITTYPE, which isn't a unit type, has to fit in as
    // well.
    int32_t eOwnerType; // NUM_UNITTYPE: no owner
    std::array<const char*, 4> aszPage;
    int32_t nClass;
    BOOL bFound;
    // -1 goes with a case where nothing is found. ExpectFindCase also starts its results at -1, so
    // a refused search must not leave any other position behind.
    int32_t nX;
    int32_t nY;
};

constexpr std::array<const char*, 4> kEmpty = {"..........", "..........", "..........", ".........."};

// The order depends on the owner. For a player's 1x2, (0, 2) has four of its six sides against the
// edge or a filled cell (two left, one below, one above), while (9, 2) has three, so it wins. The
// enclosed cell (4, 1) beats the open row below it for the same reason. A monster's 1x1 goes to
// (9, 0) where a player's goes to (9, 3). Without an owner the search runs down a column before
// moving right: with (0, 0) taken, the 2x3 lands on (0, 1) and not on (1, 0).
const SFINDCASE kFindCases[] = {
    {"player 1x1 takes the first corner met", UNIT_PLAYER, kEmpty, CLASS_1X1, 1, 9, 3},
    {"player 2x3 takes the top-left corner", UNIT_PLAYER, kEmpty, CLASS_2X3, 1, 0, 0},
    {"player 1x1 takes the enclosed cell",
     UNIT_PLAYER,
     {"##########", "####.#####", "##########", "###......."},
     CLASS_1X1,
     1,
     4,
     1},
    {"player 1x1 takes the only free cell",
     UNIT_PLAYER,
     {"##########", "##########", "#####.####", "##########"},
     CLASS_1X1,
     1,
     5,
     2},
    {"player 1x2 goes where it touches most",
     UNIT_PLAYER,
     {"#.........", "#.........", "..........", ".........."},
     CLASS_1X2,
     1,
     0,
     2},
    {"monster 1x1 takes the top-right cell", UNIT_MONSTER, kEmpty, CLASS_1X1, 1, 9, 0},
    {"monster 2x2 takes the top-left corner", UNIT_MONSTER, kEmpty, CLASS_2X2, 1, 0, 0},
    {"scratch 2x3 takes the first free place",
     NUM_UNITTYPE,
     {"#.........", "..........", "..........", ".........."},
     CLASS_2X3,
     1,
     0,
     1},
    {"full page gives nothing",
     UNIT_PLAYER,
     {"##########", "##########", "##########", "##########"},
     CLASS_1X1,
     0,
     -1,
     -1},
    {"no room for 2x3 under a full row",
     UNIT_MONSTER,
     {"..........", "##########", "..........", ".........."},
     CLASS_2X3,
     0,
     -1,
     -1},
    {"item without a size", UNIT_PLAYER, kEmpty, CLASS_NOSIZE, 0, -1, -1},
};

// Fills a page of the record as the case says and expects the free position
// the case gives; returns the inventory and the item for further checks.
std::pair<SINVENTORY*, HUNIT> InventoryTest::ExpectFindCase(const SFINDCASE& tCase, int32_t nRecord)
{
    // Only a real unit type may be cast and allocated; NUM_UNITTYPE stands for the scratch
    // inventory and passes null on.
    HUNIT hOwner = tCase.eOwnerType != NUM_UNITTYPE ? Unit(static_cast<UNITTYPE>(tCase.eOwnerType)) : nullptr;
    SINVENTORY* hInventory = Inventory(hOwner);
    Fill(hInventory, tCase.aszPage, nRecord);
    HUNIT hItem = Item(tCase.nClass);
    int32_t nX = -1;
    int32_t nY = -1;
    EXPECT_EQ(INVENTORYFindFreePosition(hInventory, hItem, nRecord, &nX, &nY, 0), tCase.bFound);
    EXPECT_EQ(nX, tCase.nX);
    EXPECT_EQ(nY, tCase.nY);
    return {hInventory, hItem};
}

TEST_F(InventoryTest, FindFreePositionFollowsTheSearchOrder)
{
    for (const SFINDCASE& tCase : kFindCases)
    {
        SCOPED_TRACE(tCase.szName);
        const auto [hInventory, hItem] = ExpectFindCase(tCase, kRow10x4);
        // Placing automatically lands on the same spot.
        EXPECT_EQ(INVENTORYPlaceItemAutomatically(hInventory, hItem, kRow10x4, 0, 0), tCase.bFound);
        // After a refusal the item was never placed, so its position would say nothing about the
        // search.
        if (tCase.bFound)
        {
            EXPECT_EQ(PosX(hItem), tCase.nX);
            EXPECT_EQ(PosY(hItem), tCase.nY);
        }
    }
}

// A page of more than 64 cells whose lower half is full answers as the 10 x 4
// page does: the full rows below stand where the page's edge was.
TEST_F(InventoryTest, FindFreePositionFollowsTheSameOrderOnALargePage)
{
    for (const SFINDCASE& tCase : kFindCases)
    {
        SCOPED_TRACE(tCase.szName);
        // The search alone is compared here. Fill has put 40 single-cell items into rows 4 to 7,
        // so the expected positions of the small page hold unchanged.
        ExpectFindCase(tCase, kRow10x8);
    }
}

TEST_F(InventoryTest, RefusesWhatIsNotAnInventoryOrAnItem)
{
    SINVENTORY* hInventory = Inventory(Unit(UNIT_PLAYER));
    HUNIT hItem = Item(CLASS_1X1);
    HUNIT hMonster = Unit(UNIT_MONSTER);
    // The forged inventory is a copy with a different magic number and otherwise good contents,
    // pointers included. A function has to refuse it on the magic alone, as nothing else in it
    // looks wrong.
    SINVENTORY tForged = *hInventory;
    tForged.dwMagic = 0x04030201;
    int32_t nX = 0;
    int32_t nY = 0;
    for (SINVENTORY* hBad : {static_cast<SINVENTORY*>(nullptr), &tForged})
    {
        EXPECT_FALSE(INVENTORYFindFreePosition(hBad, hItem, kRow10x4, &nX, &nY, 0));
        EXPECT_FALSE(INVENTORYPlaceItemAtPosition(hBad, hItem, 0, 0, kRow10x4, 0, 0));
        EXPECT_FALSE(INVENTORYPlaceItemAtBodyLocation(hBad, hItem, 1));
        EXPECT_FALSE(INVENTORYReset(hBad));
        EXPECT_EQ(INVENTORYGetItemCount(hBad), 0);
        // An invalid inventory gives -1 as its owner id, while its count is 0 and its first item
        // null.
        EXPECT_EQ(INVENTORYGetOwnerId(hBad), -1);
        EXPECT_EQ(INVENTORYGetFirstItem(hBad), nullptr);
    }
    EXPECT_FALSE(INVENTORYPlaceItemAtPosition(hInventory, hMonster, 0, 0, kRow10x4, 0, 0));
    EXPECT_FALSE(
        INVENTORYPlaceItemAtPosition(hInventory, hItem, 0, 0, NUM_INVENTORY_ROWS, 0, 0)); // no such row
    EXPECT_FALSE(INVENTORYPlaceItemAtPosition(hInventory, hItem, 0, 0, kRow10x4, 0, INVENTORY_NO_PAGE));
    EXPECT_FALSE(INVENTORYPlaceItemAtPosition(hInventory, hItem, 9, 0, kRow10x4, 0, -1));
    // Valid body locations run from 0 to INVENTORY_BODY_CELLS - 1. Both values just outside that
    // range are tried.
    EXPECT_FALSE(INVENTORYPlaceItemAtBodyLocation(hInventory, hItem, -1));
    EXPECT_FALSE(INVENTORYPlaceItemAtBodyLocation(hInventory, hItem, INVENTORY_BODY_CELLS));
    EXPECT_EQ(INVENTORYUnitIsItem(hMonster), nullptr);
    EXPECT_EQ(INVENTORYUnitIsItem(hItem), hItem);
    EXPECT_EQ(INVENTORYGetItemUnitId(hMonster), 0u);
    EXPECT_EQ(INVENTORYGetItemUnitId(hItem), hItem->dwUnitId);
    // The refusals above must leave no trace: the item is still in no list, and nothing was
    // counted.
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 0);
}

// ---------------------------------------------------------------------------
// Placing and unlinking
// ---------------------------------------------------------------------------

struct SPLACECASE
{
    const char* szName;
    int32_t nX;
    int32_t nY;
    BOOL bPlaced;
};

TEST_F(InventoryTest, PlacingNeedsAFreeRectangleInsideThePage)
{
    HUNIT hOwner = Unit(UNIT_PLAYER);
    SINVENTORY* hInventory = Inventory(hOwner);
    HUNIT hBlocker = Item(CLASS_1X1);
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, hBlocker, 5, 2, kRow10x4, 0, 0));

    // The item is 2 wide and 3 high. At (4, 0) it would cover columns 4 and 5 and rows 0 to 2, and
    // so meet the blocker at (5, 2). At (0, 2) it would need row 4, one past the last. At (8, 1)
    // it fills columns 8 and 9 and rows 1 to 3 and just fits. This fitting case must stay last,
    // since the refused ones expect the item still on page 1.
    const SPLACECASE kCases[] = {
        {"overlaps the blocker", 4, 0, 0}, {"right edge", 9, 0, 0}, {"bottom edge", 0, 2, 0},
        {"negative x", -1, 0, 0},          {"fits", 8, 1, 1},
    };
    HUNIT hItem = Item(CLASS_2X3);
    // Starting on page 1 makes a refusal visible: had the item been unlinked before the test for
    // room, its page would no longer be 1.
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, hItem, 0, 0, kRow10x4, 0, 1)); // page 1 first
    for (const SPLACECASE& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        EXPECT_EQ(INVENTORYPlaceItemAtPosition(hInventory, hItem, tCase.nX, tCase.nY, kRow10x4, 0, 0),
                  tCase.bPlaced);
        // A refusal leaves the item where it was.
        EXPECT_EQ(ITEMSGetInvPage(hItem), tCase.bPlaced ? 0 : 1);
    }
    EXPECT_EQ(PosX(hItem), 8);
    EXPECT_EQ(PosY(hItem), 1);
    // The two are the blocker and the item. Moving from page 1 to page 0 of the same inventory
    // must not count the item twice.
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 2);
    EXPECT_EQ(INVENTORYGetItemNodeKind(hItem), INVNODE_STORED);
    EXPECT_EQ(ITEMSGetOwnerId(hItem), hOwner->dwUnitId); // a player's item carries its owner id
    int32_t nItemX = -1;
    int32_t nItemY = -1;
    // (9, 3) is the bottom right cell the item covers. The x and y handed back are the item's top
    // left corner and not the cell asked about.
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hInventory, 9, 3, &nItemX, &nItemY, kRow10x4, 0), hItem);
    EXPECT_EQ(nItemX, 8);
    EXPECT_EQ(nItemY, 1);
    // The position results may be null. Column 10 and row 4 are the first ones outside a 10 x 4
    // page and give no item.
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hInventory, 10, 0, nullptr, nullptr, kRow10x4, 0), nullptr);
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hInventory, 0, 4, nullptr, nullptr, kRow10x4, 0), nullptr);
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hInventory, 0, 0, nullptr, nullptr, kRow10x4, 0), nullptr);
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hInventory, 0, 0, nullptr, nullptr, kRow10x4, 1),
              nullptr); // moved away
}

TEST_F(InventoryTest, BodyLocationsSetTheNodeKind)
{
    SINVENTORY* hInventory = Inventory(Unit(UNIT_MONSTER));
    // Locations 11 and 12 form the second set and get their own node kind. The cases take both
    // ends of each range, where a wrong bound would show.
    const std::pair<int32_t, int32_t> kCases[] = {
        {0, INVNODE_BODY}, {10, INVNODE_BODY}, {11, INVNODE_BODY2}, {12, INVNODE_BODY2}};
    for (const auto& [nLoc, nKind] : kCases)
    {
        HUNIT hItem = Item(CLASS_2X3);
        EXPECT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hItem, nLoc));
        EXPECT_EQ(INVENTORYGetItemNodeKind(hItem), nKind) << nLoc;
        // The item carries its owner's id only when a player holds it. For a monster the field
        // stays at 0xFFFFFFFF, so it can't be used to ask whether the item is held at all.
        EXPECT_EQ(ITEMSGetOwnerId(hItem), 0xFFFFFFFFu); // not a player's
        EXPECT_FALSE(INVENTORYPlaceItemAtBodyLocation(hInventory, Item(CLASS_1X1), nLoc)) << "taken";
    }
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 4);
}

TEST_F(InventoryTest, UnlinkingClearsTheCellsTheItemCovers)
{
    SINVENTORY* hInventory = Inventory(Unit(UNIT_PLAYER));
    HUNIT hItem = Item(CLASS_2X3);
    HUNIT hHelm = Item(CLASS_2X2);
    // The helm is worn right beside location 1. A worn 2x3 item takes one cell whatever its size,
    // so a removal that cleared the item's full width would wipe cell 2 and lose the helm.
    ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hHelm, 2));
    ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hItem, 1)); // worn: one cell
    EXPECT_EQ(Cell(hInventory, INVENTORY_GRID_BODY, 1, 0), hItem);
    EXPECT_EQ(INVENTORYRemoveItem(hInventory, hItem), hItem);
    EXPECT_EQ(Cell(hInventory, INVENTORY_GRID_BODY, 1, 0), nullptr);
    EXPECT_EQ(Cell(hInventory, INVENTORY_GRID_BODY, 2, 0), hHelm); // the neighbour stays

    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, hItem, 3, 1, kRow10x4, 0, 0));
    int nCovered = 0;
    const int32_t nPageGrid = INVENTORY_GRID_FIRST_PAGE;
    for (int32_t nY = 0; nY < 4; ++nY)
    {
        for (int32_t nX = 0; nX < 10; ++nX)
        {
            nCovered += Cell(hInventory, nPageGrid, nX, nY) == hItem ? 1 : 0;
        }
    }
    // On a page the full size counts: 2 columns by 3 rows make 6 cells, all pointing to the same
    // item.
    EXPECT_EQ(nCovered, 6);
    INVENTORYUnlinkItem(hItem);
    for (int32_t nY = 0; nY < 4; ++nY)
    {
        for (int32_t nX = 0; nX < 10; ++nX)
        {
            EXPECT_EQ(Cell(hInventory, nPageGrid, nX, nY), nullptr);
        }
    }
    // Unlinking resets the node, the kind and the owner id together. The helm is then the one item
    // still counted.
    EXPECT_EQ(Node(hItem).ptOwnerInventory, nullptr);
    EXPECT_EQ(INVENTORYGetItemNodeKind(hItem), INVNODE_NONE);
    EXPECT_EQ(ITEMSGetOwnerId(hItem), 0xFFFFFFFFu);
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 1);
    EXPECT_EQ(INVENTORYRemoveItem(hInventory, hItem), nullptr); // no longer held here
}

TEST_F(InventoryTest, APageGridOfAnotherSizeIsRefused)
{
    SINVENTORY* hInventory = Inventory(Unit(UNIT_PLAYER));
    HUNIT hItem = Item(CLASS_1X1);
    // The first item placed on a page fixes the size of its grid. (5, 7) is the last cell of a 6 x
    // 8 page and lies outside 10 x 4, so page 0 is 6 x 8 from here on.
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, Item(CLASS_1X1), 5, 7, kRow6x8, 0, 0)); // 6 x 8
    int32_t nX = 0;
    int32_t nY = 0;
    HUNIT hUnder = nullptr;
    int32_t nCount = 0;
    EXPECT_FALSE(INVENTORYFindFreePosition(hInventory, hItem, kRow10x4, &nX, &nY, 0));
    EXPECT_FALSE(INVENTORYPlaceItemAutomatically(hInventory, hItem, kRow10x4, 0, 0));
    EXPECT_FALSE(INVENTORYPlaceItemAtPosition(hInventory, hItem, 0, 0, kRow10x4, 0, 0));
    // (5, 3) lies inside both sizes, so the null comes from the different page size and not from
    // the range test.
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hInventory, 5, 3, nullptr, nullptr, kRow10x4, 0), nullptr);
    EXPECT_FALSE(INVENTORYTestFreeArea(hInventory, hItem, 0, 0, kRow10x4, &hUnder, &nCount, 0));
    EXPECT_FALSE(INVENTORYCanPlaceOrSwap(hInventory, hItem, 0, 0, kRow10x4, &hUnder, 0, 0));
    // The same page with its own size still works, and page 1 takes the other size.
    EXPECT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, hItem, 0, 0, kRow6x8, 0, 0));
    // Each page has a size of its own. (9, 3) is the last cell of a 10 x 4 page and would lie
    // outside 6 x 8.
    EXPECT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, hItem, 9, 3, kRow10x4, 0, 1));
}

// ---------------------------------------------------------------------------
// Area tests
// ---------------------------------------------------------------------------

struct SAREACASE
{
    const char* szName;
    int32_t nClass;
    int32_t nX;
    int32_t nY;
    int32_t nPage;
    // This and the count are what INVENTORYTestFreeArea must give. The count is of different items
    // underneath and not of covered cells.
    BOOL bFree;
    int32_t nCount;
    // This is what INVENTORYCanPlaceOrSwap must give: true for a free area and also when exactly
    // one item lies underneath.
    BOOL bSwap;
    int32_t nSwapItem; // index into the placed items, -1 null, -2 the caller's value
};

TEST_F(InventoryTest, TestFreeAreaAndCanPlaceOrSwapCountTheItemsUnderneath)
{
    SINVENTORY* hInventory = Inventory(Unit(UNIT_PLAYER));
    // Row 0: A at (0,0), B at (1,0); a 2 x 2 helm at (4,0); a cube at (7,0).
    const std::array<HUNIT, 4> ahPlaced = {Item(CLASS_1X1), Item(CLASS_1X1), Item(CLASS_2X2),
                                           Item(CLASS_BOX)};
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, ahPlaced[0], 0, 0, kRow10x4, 0, 0));
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, ahPlaced[1], 1, 0, kRow10x4, 0, 0));
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, ahPlaced[2], 4, 0, kRow10x4, 0, 0));
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, ahPlaced[3], 7, 0, kRow10x4, 0, 0));

    // At (5, 1) the 2x3 covers columns 5 and 6 and rows 1 to 3 and meets the helm in the one cell
    // (5, 1): count 1, swap allowed. At (0, 0) the 2x2 meets A and B: count 2, no swap, and the
    // swap item is set to null. An area that leaves the page gives count 0 and is still not free,
    // so a count of 0 alone doesn't mean that the item fits.
    const SAREACASE kCases[] = {
        {"over A and B", CLASS_2X2, 0, 0, 0, 0, 2, 0, -1},
        {"over the helm alone", CLASS_2X2, 4, 0, 0, 0, 1, 1, 2},
        {"over part of the helm", CLASS_2X3, 5, 1, 0, 0, 1, 1, 2},
        {"free", CLASS_2X2, 0, 2, 0, 1, 0, 1, -2},
        {"past the bottom", CLASS_2X3, 0, 2, 0, 0, 0, 0, -2},
        {"past the right edge", CLASS_2X2, 9, 2, 0, 0, 0, 0, -2},
        {"over the cube", CLASS_2X2, 7, 0, 0, 0, 1, 1, 3},
        {"no page", CLASS_1X1, 0, 3, INVENTORY_NO_PAGE, 0, 0, 0, -2},
        {"item without a size", CLASS_NOSIZE, 0, 3, 0, 0, 0, 0, -2},
    };
    HUNIT hCallers = Item(CLASS_1X1); // a value the caller left in the out item
    for (const SAREACASE& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        HUNIT hItem = Item(tCase.nClass);
        HUNIT hMet = nullptr;
        // The count starts at -1, so the cases that expect 0 also prove that the function writes
        // it on a refusal.
        int32_t nCount = -1;
        EXPECT_EQ(INVENTORYTestFreeArea(hInventory, hItem, tCase.nX, tCase.nY, kRow10x4, &hMet, &nCount,
                                        tCase.nPage),
                  tCase.bFree);
        EXPECT_EQ(nCount, tCase.nCount);

        // Each case starts with a foreign item in the result. It tells apart a function that sets
        // null, as over two items, from one that leaves the value alone, as over a free area or
        // off the page.
        HUNIT hSwap = hCallers;
        EXPECT_EQ(
            INVENTORYCanPlaceOrSwap(hInventory, hItem, tCase.nX, tCase.nY, kRow10x4, &hSwap, tCase.nPage, 0),
            tCase.bSwap);
        const HUNIT hExpected = tCase.nSwapItem >= 0    ? ahPlaced[tCase.nSwapItem]
                                : tCase.nSwapItem == -1 ? nullptr
                                                        : hCallers;
        EXPECT_EQ(hSwap, hExpected);
    }
    // The refuse-box flag turns the cube down.
    HUNIT hSwap = nullptr;
    // The cube is known by its code "box " and not by its size: the helm is also 2 x 2 and is
    // still accepted for a swap under the same flag.
    EXPECT_FALSE(INVENTORYCanPlaceOrSwap(hInventory, Item(CLASS_2X2), 7, 0, kRow10x4, &hSwap, 0, 1));
    EXPECT_TRUE(INVENTORYCanPlaceOrSwap(hInventory, Item(CLASS_2X2), 4, 0, kRow10x4, &hSwap, 0, 1));
}

// ---------------------------------------------------------------------------
// Item inventories, cursor, reset
// ---------------------------------------------------------------------------

TEST_F(InventoryTest, AddItemServesOnlyTheInventoryOfAnItem)
{
    // The inventories belong to a player, to nobody and to an item. The gem lies in the player's
    // first, so each refusal can be checked for having left it there.
    HUNIT hPlayer = Unit(UNIT_PLAYER);
    SINVENTORY* hPlayerInventory = Inventory(hPlayer);
    SINVENTORY* hScratch = Inventory(nullptr);
    SINVENTORY* hSockets = Inventory(Item(CLASS_2X3));
    HUNIT hGem = Item(CLASS_1X1);
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hPlayerInventory, hGem, 3, 2, kRow10x4, 0, 0));

    // Anything but an item's inventory refuses, and the gem stays where it was.
    EXPECT_FALSE(INVENTORYAddItem(hPlayerInventory, hGem, 0));
    EXPECT_FALSE(INVENTORYAddItem(hScratch, hGem, 0));
    EXPECT_FALSE(INVENTORYAddItem(hSockets, Unit(UNIT_MONSTER), 0));
    EXPECT_FALSE(INVENTORYAddItem(nullptr, hGem, 0));
    EXPECT_EQ(Node(hGem).ptOwnerInventory, hPlayerInventory);
    EXPECT_EQ(PosX(hGem), 3);
    EXPECT_EQ(INVENTORYGetItemCount(hPlayerInventory), 1);
    EXPECT_EQ(INVENTORYGetItemCount(hScratch), 0);

    HUNIT hSecond = Item(CLASS_1X1);
    // The gem is still held by the player here. Adding it to the item's inventory takes it out of
    // the old one first, so the caller doesn't have to unlink it.
    EXPECT_TRUE(INVENTORYAddItem(hSockets, hGem, 0));
    EXPECT_TRUE(INVENTORYAddItem(hSockets, hSecond, 0));
    EXPECT_EQ(INVENTORYGetItemCount(hPlayerInventory), 0);
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hPlayerInventory, 3, 2, nullptr, nullptr, kRow10x4, 0), nullptr);
    EXPECT_EQ(INVENTORYGetItemCount(hSockets), 2);
    EXPECT_EQ(PosX(hGem), 0); // x is the item count at the time of adding
    EXPECT_EQ(PosX(hSecond), 1);
    EXPECT_EQ(PosY(hSecond), 0);
    // Items added this way are linked in the inventory's list but lie in no grid, so 0 is stored
    // as the grid number. Their node kind is INVNODE_STORED all the same, and the kind alone
    // doesn't tell whether there is a grid cell.
    EXPECT_EQ(Node(hGem).nGridPlusOne, 0);
    EXPECT_EQ(INVENTORYGetItemNodeKind(hGem), INVNODE_STORED);
    EXPECT_EQ(ITEMSGetOwnerId(hGem), 0xFFFFFFFFu);
    EXPECT_EQ(INVENTORYGetFirstItem(hSockets), hGem);
    EXPECT_EQ(INVENTORYGetNextItem(hGem), hSecond);
    EXPECT_EQ(INVENTORYGetLastItem(hSockets), hSecond);
    EXPECT_TRUE(INVENTORYIsItemInInventory(hSockets, hGem));
    EXPECT_FALSE(INVENTORYIsItemInInventory(hPlayerInventory, hGem));
    EXPECT_EQ(INVENTORYGetOwnedItem(hSockets, hSecond), hSecond);
}

TEST_F(InventoryTest, TheCursorItemIsNotCounted)
{
    SINVENTORY* hInventory = Inventory(Unit(UNIT_PLAYER));
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, Item(CLASS_1X1), 0, 0, kRow10x4, 0, 0));
    HUNIT hCursor = Item(CLASS_2X2);
    // Both sides of the link are set by hand: the inventory names the cursor item, and the item's
    // node names the inventory. The item is in neither the list nor a grid.
    hInventory->hCursorItem = hCursor; // as the cursor rules hold it
    hCursor->uTypeData.ptItemData->tNode.ptOwnerInventory = hInventory;

    EXPECT_TRUE(INVENTORYIsItemInInventory(hInventory, hCursor));
    // Removing the cursor item clears the cursor field and must not lower the count, since the
    // item was never counted. The stored item stays the only one.
    EXPECT_EQ(INVENTORYRemoveItem(hInventory, hCursor), hCursor);
    EXPECT_EQ(hInventory->hCursorItem, nullptr);
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 1);
    EXPECT_NE(INVENTORYGetFirstItem(hInventory), nullptr);
}

TEST_F(InventoryTest, FreeingAHeldItemTakesItOutFirst)
{
    SINVENTORY* hInventory = Inventory(Unit(UNIT_PLAYER));
    HUNIT hKept = Item(CLASS_1X1);
    HUNIT hFreed = Item(CLASS_2X2);
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, hKept, 0, 0, kRow10x4, 0, 0));
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, hFreed, 1, 0, kRow10x4, 0, 0));
    // The item covers (1, 0) to (2, 1). Its cells and both of its list links have to be cleared
    // before the data goes, or the inventory would keep pointers to freed memory.
    ITEMSFreeItemData(m_hPool, hFreed);
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 1);
    EXPECT_EQ(INVENTORYGetLastItem(hInventory), hKept);
    EXPECT_EQ(INVENTORYGetItemAtGridCell(hInventory, 2, 1, nullptr, nullptr, kRow10x4, 0), nullptr);
    // Each grid has an item list of its own beside the inventory's. The freed item was last in
    // both, so both ends must go back to hKept.
    EXPECT_EQ(hInventory->ptGrids[INVENTORY_GRID_FIRST_PAGE].hLastItem, hKept);
}

TEST_F(InventoryTest, LeavingAnOwnedInventoryDetachesTheItemsStats)
{
    HUNIT hOwner = Unit(UNIT_PLAYER);
    SINVENTORY* hInventory = Inventory(hOwner);
    HUNIT hRing = Item(CLASS_1X1);
    // The owner and the ring both need a stat list before one can be attached to the other.
    StatsAllocUnitList(hOwner, 0, nullptr, nullptr);
    StatsAllocUnitList(hRing, 0, nullptr, nullptr);
    ASSERT_NE(hRing->ptStatList, nullptr);
    ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hRing, INVBODYLOC_RRIN));
    StatsAttachItemList(hOwner, hRing, 1); // as equipping does
    ASSERT_EQ(StatsGetAttachedToUnit(hRing, nullptr), hOwner);
    // Unlinking ends the attachment too. Otherwise the owner's stats would still count a ring that
    // is no longer worn.
    INVENTORYUnlinkItem(hRing);
    EXPECT_EQ(StatsGetAttachedToUnit(hRing, nullptr), nullptr);
}

TEST_F(InventoryTest, PickingUpAGroundItemTakesItOutOfItsRoom)
{
    katest::TestRoom tRoom(m_hPool, 100, 200, 40, 40);
    SINVENTORY* hInventory = Inventory(Unit(UNIT_PLAYER));
    // The run without the flag comes first, and the check below compares the unit as well, so an
    // event can't be credited to the wrong item.
    for (const bool bEvent : {false, true})
    {
        SCOPED_TRACE(bEvent ? "with the room event" : "without");
        HUNIT hItem = Item(CLASS_2X2);
        hItem->nMode = ITEM_MODE_ONGROUND; // on the ground
        // This bit in dwFlags2 decides whether leaving the room adds a room event. With 0 the item
        // leaves the room silently.
        hItem->dwFlags2 = bEvent ? 0x4000000 : 0;
        // The position (110, 210) lies inside the room, which starts at (100, 200) and is 40 x 40.
        // It must be set before the item is added to the room.
        katest::GiveStaticPath(hItem, tRoom.Room(), 110, 210);
        ASSERT_TRUE(UnitAddToRoom(hItem, tRoom.Room()));
        ASSERT_TRUE(INVENTORYPlaceItemAutomatically(hInventory, hItem, kRow10x4, 0, 0));
        EXPECT_FALSE(UnitIsInRoomList(tRoom.Room(), hItem));
        EXPECT_EQ(UnitGetRoom(hItem), nullptr);
        const SROOMEVENT* ptEvent = DungeonGetRoomEvents(tRoom.Room());
        // The event must be there exactly when the flag was set: it names the item, and its value
        // is the unit type.
        EXPECT_EQ(ptEvent != nullptr && ptEvent->hUnit == hItem && ptEvent->nValue == UNIT_ITEM, bEvent);
    }
}

TEST_F(InventoryTest, ResetEmptiesTheGridsButKeepsThem)
{
    HUNIT hOwner = Unit(UNIT_PLAYER);
    SINVENTORY* hInventory = Inventory(hOwner);
    EXPECT_EQ(hOwner->ptInventory, hInventory);
    EXPECT_EQ(INVENTORYGetOwnerId(hInventory), static_cast<int32_t>(hOwner->dwUnitId));
    // A new inventory starts with id 0, while -1 appears once the wielded weapon has left or after
    // a reset. Code that looks for "none" has to expect both values.
    EXPECT_EQ(hInventory->nWieldedWeaponId, 0);
    INVENTORYSetOwnerId(hInventory, 77);
    EXPECT_EQ(INVENTORYGetOwnerId(hInventory), 77);

    HUNIT hWeapon = Item(CLASS_2X3);
    ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hWeapon, 4));
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, Item(CLASS_2X2), 0, 0, kRow10x4, 0, 0));
    hInventory->nWieldedWeaponId = static_cast<int32_t>(hWeapon->dwUnitId);
    EXPECT_EQ(INVENTORYRemoveItem(hInventory, hWeapon), hWeapon);
    EXPECT_EQ(hInventory->nWieldedWeaponId, -1); // the weapon in use left
    ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hWeapon, 4));

    // The weapon is back in its location and an item lies on page 0, so the reset has both a body
    // cell and page cells to clear.
    EXPECT_TRUE(INVENTORYReset(hInventory));
    EXPECT_EQ(INVENTORYGetItemCount(hInventory), 0);
    EXPECT_EQ(INVENTORYGetFirstItem(hInventory), nullptr);
    EXPECT_EQ(hInventory->nWieldedWeaponId, -1);
    // The grids stay allocated with their sizes, so page 0 keeps its 10 x 4 cells. Only the cells
    // and the list ends in each grid become null.
    ASSERT_EQ(hInventory->nGridCount, 3);
    EXPECT_EQ(Cell(hInventory, INVENTORY_GRID_BODY, 4, 0), nullptr);
    EXPECT_EQ(Cell(hInventory, INVENTORY_GRID_FIRST_PAGE, 1, 1), nullptr);
    EXPECT_EQ(hInventory->ptGrids[INVENTORY_GRID_FIRST_PAGE].hFirstItem, nullptr);
}

TEST_F(InventoryTest, IdListKeepsEachIdOnceAndEverythingIsFreed)
{
    HUNIT hOwner = Unit(UNIT_PLAYER);
    // The inventory is allocated directly and not through the fixture's helper because this test
    // frees it itself. TearDown would otherwise free it a second time.
    SINVENTORY* hInventory = INVENTORYAlloc(nullptr, hOwner); // the owner's pool
    HUNIT hA = Item(CLASS_1X1);
    HUNIT hB = Item(CLASS_1X1);
    INVENTORYAddItemId(hInventory, hA);
    INVENTORYAddItemId(hInventory, hB);
    INVENTORYAddItemId(hInventory, hA);
    INVENTORYAddItemId(hInventory, hOwner); // not an item
    const SINVENTORYIDNODE* ptNode = INVENTORYGetFirstIdNode(hInventory);
    ASSERT_NE(ptNode, nullptr);
    // The ids stand in the order in which they were first added. Adding hA again neither appends a
    // node nor moves the old one.
    EXPECT_EQ(INVENTORYGetNodeValue(ptNode), static_cast<int32_t>(hA->dwUnitId));
    ASSERT_NE(ptNode->ptNext, nullptr);
    EXPECT_EQ(INVENTORYGetNodeValue(ptNode->ptNext), static_cast<int32_t>(hB->dwUnitId));
    EXPECT_EQ(ptNode->ptNext->ptNext, nullptr);
    EXPECT_EQ(INVENTORYGetNodeValue(nullptr), 0);
    EXPECT_TRUE(INVENTORYFindItemId(hInventory, static_cast<int32_t>(hB->dwUnitId)));
    EXPECT_FALSE(INVENTORYFindItemId(hInventory, static_cast<int32_t>(hOwner->dwUnitId)));
    INVENTORYClearIdList(hInventory);
    EXPECT_EQ(INVENTORYGetFirstIdNode(hInventory), nullptr);
    INVENTORYAddItemId(hInventory, hB);

    // Free with items, grids, id nodes and corpse records: all of it goes
    // back, the items stay alive and unlinked.
    ASSERT_TRUE(INVENTORYPlaceItemAtPosition(hInventory, hA, 0, 0, kRow10x4, 0, 3));
    ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hB, 6));
    hInventory->hCursorItem = Item(CLASS_1X1);
    hInventory->hCursorItem->uTypeData.ptItemData->tNode.ptOwnerInventory = hInventory;
    for (int nCorpse = 0; nCorpse < 2; ++nCorpse)
    {
        // The corpse records come from the same pool the inventory uses through its owner, since
        // INVENTORYFree gives them back there. Each is put in front of the chain.
        auto* ptCorpse =
            static_cast<SCORPSE*>(PaluAllocPoolMemory(m_hPool, sizeof(SCORPSE), __FILE__, __LINE__));
        ptCorpse->ptNext = hInventory->ptFirstCorpse;
        hInventory->ptFirstCorpse = ptCorpse;
    }
    // The pointer is copied now because hInventory, and with it hCursorItem, is gone after the
    // free.
    HUNIT hCursor = hInventory->hCursorItem;
    INVENTORYFree(hInventory);
    EXPECT_EQ(hOwner->ptInventory, nullptr);
    EXPECT_EQ(Node(hA).ptOwnerInventory, nullptr);
    EXPECT_EQ(Node(hB).ptOwnerInventory, nullptr);
    EXPECT_EQ(Node(hCursor).ptOwnerInventory, nullptr);
    // TearDown checks that the pool holds nothing more than the units.
}

// ---------------------------------------------------------------------------
// Invariant: after any sequence of moves every item lies in exactly one place
// and the cells agree with the items' positions.
// ---------------------------------------------------------------------------

void ExpectConsistent(const std::vector<SINVENTORY*>& vInventories, const std::vector<HUNIT>& vItems)
{
    // The count goes by the inventories' item lists and not by the grids, because items inside
    // another item's inventory lie in no grid.
    std::map<HUNIT, int> tHeld; // how many places hold each item
    for (SINVENTORY* hInventory : vInventories)
    {
        int32_t nListed = 0;
        HUNIT hPrev = nullptr;
        for (HUNIT hItem = hInventory->hFirstItem; hItem != nullptr; hItem = Node(hItem).ptNextItem)
        {
            ASSERT_EQ(Node(hItem).ptOwnerInventory, hInventory);
            // The back link is compared with the item just visited, so one walk proves both
            // directions of the list; at its end hPrev must be the last item.
            ASSERT_EQ(Node(hItem).ptPrevItem, hPrev);
            ++tHeld[hItem];
            ++nListed;
            hPrev = hItem;
        }
        ASSERT_EQ(hInventory->hLastItem, hPrev);
        ASSERT_EQ(hInventory->nItemCount, nListed);

        for (int32_t nGrid = 0; nGrid < hInventory->nGridCount; ++nGrid)
        {
            const SINVENTORYGRID& tGrid = hInventory->ptGrids[nGrid];
            // The expected cells are rebuilt from the items' positions alone and start out empty.
            // They owe nothing to the real cells they are compared with below.
            std::vector<HUNIT> vExpected(size_t{tGrid.nWidth} * tGrid.nHeight, nullptr);
            for (HUNIT hItem = tGrid.hFirstItem; hItem != nullptr; hItem = Node(hItem).ptGridNext)
            {
                ASSERT_EQ(Node(hItem).ptOwnerInventory, hInventory);
                ASSERT_EQ(Node(hItem).nGridPlusOne, nGrid + 1);
                // Grids before the first page hold one cell per item whatever its size; on a page
                // the item fills its whole rectangle.
                const bool bPage = nGrid >= INVENTORY_GRID_FIRST_PAGE;
                const int32_t nWidth = bPage ? kClasses[hItem->nClass].nWidth : 1;
                const int32_t nHeight = bPage ? kClasses[hItem->nClass].nHeight : 1;
                for (int32_t nY = PosY(hItem); nY < PosY(hItem) + nHeight; ++nY)
                {
                    for (int32_t nX = PosX(hItem); nX < PosX(hItem) + nWidth; ++nX)
                    {
                        ASSERT_LT(nX, tGrid.nWidth);
                        ASSERT_LT(nY, tGrid.nHeight);
                        // An overlap has to be caught while the picture is built. Later the second
                        // item would simply have written over the first.
                        ASSERT_EQ(vExpected[nY * tGrid.nWidth + nX], nullptr) << "two items in one cell";
                        vExpected[nY * tGrid.nWidth + nX] = hItem;
                    }
                }
            }
            for (size_t nCell = 0; nCell < vExpected.size(); ++nCell)
            {
                // Comparing every cell finds both kinds of damage: a covered cell that doesn't
                // name its item, and a stale pointer left behind by an item that moved away.
                ASSERT_EQ(tGrid.phCells[nCell], vExpected[nCell]) << "grid " << nGrid << " cell " << nCell;
            }
        }
    }
    for (HUNIT hItem : vItems)
    {
        const SITEMNODE& tNode = Node(hItem);
        if (tNode.ptOwnerInventory == nullptr)
        {
            // A loose item must be in no list, and its node must be fully reset: no grid number
            // and no kind.
            ASSERT_EQ(tHeld.count(hItem), 0u);
            ASSERT_EQ(tNode.nGridPlusOne, 0);
            ASSERT_EQ(tNode.nNodeKind, INVNODE_NONE);
        }
        else
        {
            // An item in no list reads as 0 here and fails as well, so a node that names an
            // inventory which doesn't list it is also found.
            ASSERT_EQ(tHeld[hItem], 1);
            ASSERT_NE(tNode.nNodeKind, INVNODE_NONE);
        }
    }
}

TEST_F(InventoryTest, RandomMovesKeepEveryItemInExactlyOnePlace)
{
    // The owners are a player, a monster, an item and nobody. INVENTORYAddItem succeeds for the
    // third alone, so the same moves meet different rules.
    const std::vector<SINVENTORY*> vInventories = {Inventory(Unit(UNIT_PLAYER)),
                                                   Inventory(Unit(UNIT_MONSTER)), Inventory(Item(CLASS_2X3)),
                                                   Inventory(nullptr)};
    // The seed is fixed, so a failing step number can be reproduced by running the test again.
    std::mt19937 tRandom(20240611);
    std::vector<HUNIT> vItems;
    for (int nItem = 0; nItem < 24; ++nItem)
    {
        vItems.push_back(Item(static_cast<int32_t>(tRandom() % (NUM_TEST_CLASSES - 1)))); // all with a size
    }
    const auto sPick = [&](int32_t nBound) { return static_cast<int32_t>(tRandom() % nBound); };
    const int32_t kRows[] = {kRow10x4, kRow6x8};

    int nMoves = 0;
    for (int nStep = 0; nStep < 2000; ++nStep)
    {
        SINVENTORY* hInventory = vInventories[sPick(static_cast<int32_t>(vInventories.size()))];
        HUNIT hItem = vItems[sPick(static_cast<int32_t>(vItems.size()))];
        // The page number also picks the layout row, so each page is always used with one size.
        // With mixed sizes most placings would be refused for the size of the grid.
        const int32_t nPage = sPick(2); // page 0 is 10 x 4, page 1 is 6 x 8
        BOOL bDone = 0;
        switch (sPick(6))
        {
        case 0:
            bDone = INVENTORYPlaceItemAutomatically(hInventory, hItem, kRows[nPage], 0, nPage);
            break;
        // x runs from -1 to 10 and y from -1 to 8, so positions just outside both page sizes are
        // tried too.
        case 1:
            bDone = INVENTORYPlaceItemAtPosition(hInventory, hItem, sPick(12) - 1, sPick(10) - 1,
                                                 kRows[nPage], 0, nPage);
            break;
        case 2:
            // The location runs from -1 to 13, which takes in an invalid value at either end of
            // the body cells 0 to 12.
            bDone = INVENTORYPlaceItemAtBodyLocation(hInventory, hItem, sPick(15) - 1);
            break;
        case 3:
            bDone = INVENTORYAddItem(hInventory, hItem, 0);
            break;
        case 4:
            // The item often lies in another inventory or in none. The call then gives null and
            // must leave the item where it is.
            bDone = INVENTORYRemoveItem(hInventory, hItem) != nullptr;
            break;
        default:
            // Unlinking returns nothing, so this step isn't counted as a move. It also meets items
            // that are already loose, for which it must change nothing.
            INVENTORYUnlinkItem(hItem);
            break;
        }
        nMoves += bDone ? 1 : 0;
        // The check runs after refused moves too, since a refusal that has already unlinked the
        // item or cleared its cells would show up right here.
        ExpectConsistent(vInventories, vItems);
        // An ASSERT inside ExpectConsistent ends only that function. Without this test the loop
        // would carry on with damaged lists and hide the step that broke them.
        if (HasFatalFailure())
        {
            FAIL() << "after step " << nStep;
        }
    }
    // If nearly every move were refused, the invariant would hold without having been tested. More
    // than 400 of the 2000 steps must have changed something.
    EXPECT_GT(nMoves, 400); // the sequence really moved items around
}

} // namespace
