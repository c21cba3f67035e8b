// The inventory record and its grids: grids come into being the first time
// they are asked for with a size; every move of an item goes through one
// unlink and one place, so an item is held in at most one spot at a time.
#include "KaCommon/INVENTORY/Inventory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "KaCommon/DATATBLS/InventoryTable.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryInternal.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// Written by the unlink, by INVENTORYAddItem, and by placing when the inventory's owner is not a
// player.
constexpr uint32_t sgcNoOwnerId = 0xFFFFFFFF;
// Second flag word: the room must hear when this ground item is picked up.
constexpr uint32_t sgcFlag2GroundPickupEvent = 0x4000000;
// A score that ends the search for the tightest place at once.
constexpr int32_t sgcTightestScore = 255;

// A size in cells, used both for grids and for the items laid on them. The members are bytes, so
// sums and products are taken in wider types.
struct SGRIDSIZE
{
    uint8_t nWidth;
    uint8_t nHeight;
};

// Body and belt are grids of one row: the column is the body location or the belt slot, and the
// row is 0.
constexpr SGRIDSIZE sgcBodyGridSize = {INVENTORY_BODY_CELLS, 1};
constexpr SGRIDSIZE sgcBeltGridSize = {INVENTORY_BELT_CELLS, 1};

// INVENTORYAlloc writes the magic and INVENTORYFree clears it as its last step before the memory
// goes back. The functions here that take an inventory from outside test this first and answer
// null, 0 or -1 when it fails.
bool sInventoryIsValid(const SINVENTORY* hInventory)
{
    return hInventory != nullptr && hInventory->dwMagic == INVENTORY_MAGIC;
}

// The node of an item with item data, else null.
SITEMNODE* sInventoryGetNode(HUNIT hItem)
{
    SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    return ptItemData != nullptr ? &ptItemData->tNode : nullptr;
}

// The node of an item that is linked into a list or grid: only items with
// item data are ever linked, so a missing node is a broken list.
SITEMNODE& sInventoryLinkedNode(HUNIT hItem)
{
    SITEMNODE* ptNode = sInventoryGetNode(hItem);
    PALU_ASSERT(ptNode != nullptr);
    return *ptNode;
}

// Pages share one array with the body and the belt: page p is grid p + INVENTORY_GRID_FIRST_PAGE.
// Only page grids use an item's real size and a layout row.
bool sInventoryIsPageGrid(int32_t nGrid)
{
    return nGrid >= INVENTORY_GRID_FIRST_PAGE;
}

// INVENTORY_MAX_PAGE is itself a valid page, so the upper bound is inclusive.
bool sInventoryIsValidPage(int32_t nPage)
{
    return nPage >= 0 && nPage <= INVENTORY_MAX_PAGE;
}

// The item's size in cells, 0 x 0 when it has none.
SGRIDSIZE sInventoryGetItemSize(HUNIT hItem)
{
    // Starting from zero gives the 0 x 0 answer when the call below leaves the outputs alone;
    // callers refuse such an item.
    uint8_t nWidth = 0;
    uint8_t nHeight = 0;
    ITEMSGetDimensions(hItem, &nWidth, &nHeight, __FILE__, __LINE__);
    return {nWidth, nHeight};
}

// The page grid size of a layout row; false for a row that does not exist.
bool sInventoryGetPageSize(int32_t nInventoryRecord, SGRIDSIZE* ptSize)
{
    const SINVENTORYINITSTATS* ptRow = DataTablesGetInventoryInitStats(nInventoryRecord);
    if (ptRow == nullptr)
    {
        return false;
    }
    *ptSize = {ptRow->tGrid.nGridX, ptRow->tGrid.nGridY};
    return true;
}

// Fixes the grid's size and allocates its cells. When the allocation fails, phCells stays null
// although the size is set, and callers test phCells; the next request with a size then tries
// again.
void sInventoryAllocCells(SINVENTORY* hInventory, SINVENTORYGRID* ptGrid, const SGRIDSIZE& tSize)
{
    ptGrid->nWidth = tSize.nWidth;
    ptGrid->nHeight = tSize.nHeight;
    // At least one cell, so that a grid of size 0 still counts as sized.
    const size_t nCells = std::max<size_t>(1, size_t{tSize.nWidth} * tSize.nHeight);
    // One pointer per cell: a 10 x 4 grid takes 40 handles, and a 0 x 0 grid still takes 1, since
    // a null phCells means that the grid was not made yet.
    ptGrid->phCells = static_cast<HUNIT*>(
        PaluAllocPoolMemory(hInventory->hPool, nCells * sizeof(HUNIT), __FILE__, __LINE__));
}

// Grid nGrid. Without a size: the grid when it exists with cells. With a
// size: created (array grown, cells cleared) when missing, and answered only
// when it has that size.
SINVENTORYGRID* sInventoryGetGrid(SINVENTORY* hInventory, int32_t nGrid, const SGRIDSIZE* ptSize)
{
    // A negative number would index before the array, and the count test below does not catch it.
    if (nGrid < 0)
    {
        return nullptr;
    }
    if (nGrid < hInventory->nGridCount)
    {
        SINVENTORYGRID* ptGrid = &hInventory->ptGrids[nGrid];
        if (ptSize == nullptr)
        {
            // A lookup without a size creates nothing. An entry without cells was only passed over
            // when the array grew for a higher grid number.
            return ptGrid->phCells != nullptr ? ptGrid : nullptr;
        }
        if (ptGrid->phCells == nullptr)
        {
            sInventoryAllocCells(hInventory, ptGrid, *ptSize);
        }
        // The size is fixed when the cells are made. Asking for the same page through a layout row
        // of another size gives null; the grid is neither resized nor replaced.
        const bool bSameSize = ptGrid->nWidth == ptSize->nWidth && ptGrid->nHeight == ptSize->nHeight;
        return bSameSize && ptGrid->phCells != nullptr ? ptGrid : nullptr;
    }
    if (ptSize == nullptr)
    {
        return nullptr;
    }
    // Growing may move the array, so a SINVENTORYGRID pointer obtained earlier must not be used
    // after a call that can create a grid. The cell arrays are separate blocks and stay where they
    // are.
    auto* ptGrids = static_cast<SINVENTORYGRID*>(PaluReallocPoolMemory(
        hInventory->hPool, hInventory->ptGrids, sizeof(SINVENTORYGRID) * (nGrid + 1), __FILE__, __LINE__));
    if (ptGrids == nullptr)
    {
        // The record still holds the old array and count at this point, so a failed growth changes
        // nothing.
        return nullptr;
    }
    // The new entries must be zero because a null phCells marks a grid as not made. With a count
    // of 1 and nGrid 3 the array grows to 4 entries, and entries 1 to 3 are cleared.
    std::memset(&ptGrids[hInventory->nGridCount], 0,
                sizeof(SINVENTORYGRID) * (nGrid + 1 - hInventory->nGridCount));
    hInventory->ptGrids = ptGrids;
    // Array and count are stored together before the cells are allocated, so that a failure there
    // leaves a consistent entry without cells.
    hInventory->nGridCount = nGrid + 1;
    sInventoryAllocCells(hInventory, &ptGrids[nGrid], *ptSize);
    return ptGrids[nGrid].phCells != nullptr ? &ptGrids[nGrid] : nullptr;
}

// The page grid of a page, sized by the layout row.
SINVENTORYGRID* sInventoryGetPageGrid(SINVENTORY* hInventory, int32_t nPage, int32_t nInventoryRecord)
{
    SGRIDSIZE tSize{};
    if (!sInventoryIsValidPage(nPage) || !sInventoryGetPageSize(nInventoryRecord, &tSize))
    {
        return nullptr;
    }
    // The size is passed on, so asking for a page creates its grid when it is missing, even when
    // the caller only wants to look.
    return sInventoryGetGrid(hInventory, nPage + INVENTORY_GRID_FIRST_PAGE, &tSize);
}

// Cells are stored row by row: in a grid 10 wide, (3, 2) is cell 2 * 10 + 3 = 23. Nothing is
// checked here, so the caller must keep x and y inside the grid.
HUNIT sInventoryCell(const SINVENTORYGRID* ptGrid, int32_t nX, int32_t nY)
{
    return ptGrid->phCells[nY * ptGrid->nWidth + nX];
}

// Sets the cells of the rectangle that lie inside the grid.
void sInventoryFillCells(SINVENTORYGRID* ptGrid, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                         HUNIT hValue)
{
    // The rectangle is clipped on all four sides: 3 cells from column 8 of a grid 10 wide end at
    // column 10, so only columns 8 and 9 are written. Without it a wide item would spill into the
    // next row.
    const int32_t nRight = std::min<int32_t>(nX + nWidth, ptGrid->nWidth);
    const int32_t nBottom = std::min<int32_t>(nY + nHeight, ptGrid->nHeight);
    for (int32_t nRow = std::max(nY, 0); nRow < nBottom; ++nRow)
    {
        for (int32_t nColumn = std::max(nX, 0); nColumn < nRight; ++nColumn)
        {
            ptGrid->phCells[nRow * ptGrid->nWidth + nColumn] = hValue;
        }
    }
}

// Inside the grid and every cell free.
bool sInventoryAreaIsFree(const SINVENTORYGRID* ptGrid, int32_t nX, int32_t nY, int32_t nWidth,
                          int32_t nHeight)
{
    // The bounds come first because reading a cell does not check them; a column past the right
    // edge would read the next row's cells.
    if (nX < 0 || nY < 0 || nX + nWidth > ptGrid->nWidth || nY + nHeight > ptGrid->nHeight)
    {
        return false;
    }
    for (int32_t nRow = nY; nRow < nY + nHeight; ++nRow)
    {
        for (int32_t nColumn = nX; nColumn < nX + nWidth; ++nColumn)
        {
            if (sInventoryCell(ptGrid, nColumn, nRow) != nullptr)
            {
                return false;
            }
        }
    }
    return true;
}

// Appends at the tail, so the list keeps the order of adding. The item must already be out of its
// former list, since its links are overwritten here. Setting ptOwnerInventory is what makes the
// item count as held.
void sInventoryAppendToItemList(SINVENTORY* hInventory, HUNIT hItem, SITEMNODE* ptNode)
{
    ptNode->ptOwnerInventory = hInventory;
    ptNode->ptPrevItem = hInventory->hLastItem;
    ptNode->ptNextItem = nullptr;
    if (hInventory->hLastItem != nullptr)
    {
        sInventoryLinkedNode(hInventory->hLastItem).ptNextItem = hItem;
    }
    else
    {
        hInventory->hFirstItem = hItem;
    }
    hInventory->hLastItem = hItem;
    ++hInventory->nItemCount;
}

// Takes the item out of the item list when it is linked there.
void sInventoryRemoveFromItemList(SINVENTORY* hInventory, HUNIT hItem, SITEMNODE* ptNode)
{
    // An item without a predecessor that is not the head either is not in the list. Going on would
    // set the head to that item's empty next link and lose the whole list. The links are cleared
    // at the end, so a second removal stops here too.
    if (ptNode->ptPrevItem == nullptr && hInventory->hFirstItem != hItem)
    {
        return;
    }
    if (ptNode->ptPrevItem != nullptr)
    {
        sInventoryLinkedNode(ptNode->ptPrevItem).ptNextItem = ptNode->ptNextItem;
    }
    else
    {
        hInventory->hFirstItem = ptNode->ptNextItem;
    }
    if (ptNode->ptNextItem != nullptr)
    {
        sInventoryLinkedNode(ptNode->ptNextItem).ptPrevItem = ptNode->ptPrevItem;
    }
    else
    {
        hInventory->hLastItem = ptNode->ptPrevItem;
    }
    ptNode->ptPrevItem = nullptr;
    ptNode->ptNextItem = nullptr;
    --hInventory->nItemCount;
}

// The grid's list runs through its own pair of links in the node, apart from the item list, so an
// item can be in both. Setting nGridPlusOne is left to the caller.
void sInventoryAppendToGrid(SINVENTORYGRID* ptGrid, HUNIT hItem, SITEMNODE* ptNode)
{
    ptNode->ptGridPrev = ptGrid->hLastItem;
    ptNode->ptGridNext = nullptr;
    if (ptGrid->hLastItem != nullptr)
    {
        sInventoryLinkedNode(ptGrid->hLastItem).ptGridNext = hItem;
    }
    else
    {
        ptGrid->hFirstItem = hItem;
    }
    ptGrid->hLastItem = hItem;
}

// Head and tail are changed only when they name this item, so an item with empty links that is not
// in the list leaves the grid as it is. The cells are not touched; the unlink clears those itself.
void sInventoryRemoveFromGrid(SINVENTORYGRID* ptGrid, HUNIT hItem, SITEMNODE* ptNode)
{
    if (ptNode->ptGridPrev != nullptr)
    {
        sInventoryLinkedNode(ptNode->ptGridPrev).ptGridNext = ptNode->ptGridNext;
    }
    else if (ptGrid->hFirstItem == hItem)
    {
        ptGrid->hFirstItem = ptNode->ptGridNext;
    }
    if (ptNode->ptGridNext != nullptr)
    {
        sInventoryLinkedNode(ptNode->ptGridNext).ptGridPrev = ptNode->ptGridPrev;
    }
    else if (ptGrid->hLastItem == hItem)
    {
        ptGrid->hLastItem = ptNode->ptGridPrev;
    }
    ptNode->ptGridPrev = nullptr;
    ptNode->ptGridNext = nullptr;
}

// A held item keeps its top left cell as its own position, and the unlink relies on that position
// to find the cells to clear. It must therefore change only after the item has left its former
// grid.
void sInventorySetStaticPos(HUNIT hItem, int32_t nX, int32_t nY)
{
    if (hItem->ptStaticPath != nullptr)
    {
        hItem->ptStaticPath->nX = nX;
        hItem->ptStaticPath->nY = nY;
    }
}

// Undoes a placing in one go: grid links, cells, item or cursor link, then owner, kind, stats and
// wielded weapon. An item that no valid inventory holds is left as it is, so callers need not ask
// first. The item itself is not freed.
void sInventoryUnlinkItem(HUNIT hItem)
{
    SITEMNODE* ptNode = sInventoryGetNode(hItem);
    if (ptNode == nullptr || !sInventoryIsValid(ptNode->ptOwnerInventory))
    {
        return;
    }
    // Kept in a local because the node's owner pointer is cleared before the last steps, which
    // still need the inventory.
    SINVENTORY* hInventory = ptNode->ptOwnerInventory;

    // The node stores the grid number plus one, so that 0 means no grid: grid 0 is stored as 1.
    const int32_t nGrid = ptNode->nGridPlusOne - 1;
    if (ptNode->nGridPlusOne > 0 && nGrid < hInventory->nGridCount)
    {
        SINVENTORYGRID* ptGrid = &hInventory->ptGrids[nGrid];
        sInventoryRemoveFromGrid(ptGrid, hItem, ptNode);
        if (ptGrid->phCells != nullptr)
        {
            // Body and belt items cover one cell whatever their size.
            const SGRIDSIZE tSize =
                sInventoryIsPageGrid(nGrid) ? sInventoryGetItemSize(hItem) : SGRIDSIZE{1, 1};
            // Uses the position and size the item has now, which must still be those it was placed
            // with. For this reason sInventoryPlaceItem writes the new position only after this
            // call.
            sInventoryFillCells(ptGrid, UnitGetPosX(hItem), UnitGetPosY(hItem), tSize.nWidth, tSize.nHeight,
                                nullptr);
        }
        ptNode->nGridPlusOne = 0;
    }

    // The cursor item is not counted in the item list, so dropping it clears the one pointer and
    // leaves nItemCount alone.
    if (hInventory->hCursorItem == hItem)
    {
        hInventory->hCursorItem = nullptr;
    }
    else
    {
        sInventoryRemoveFromItemList(hInventory, hItem, ptNode);
    }

    // From here on INVENTORYGetOwnedItem answers null for this item, and another unlink returns at
    // once.
    ptNode->ptOwnerInventory = nullptr;
    ptNode->nNodeKind = INVNODE_NONE;
    ITEMSSetOwnerId(hItem, sgcNoOwnerId);
    if (hInventory->hOwner != nullptr)
    {
        StatsDetachUnitList(nullptr, hItem);
    }
    // The wielded weapon is remembered by unit id, with -1 for none. Placing an item anew passes
    // through here too, so a move within the same inventory also drops the id.
    if (static_cast<int32_t>(UnitGetId(hItem)) == hInventory->nWieldedWeaponId)
    {
        hInventory->nWieldedWeaponId = -1;
    }
}

// A ground item being picked up leaves its room first.
void sInventoryTakeFromGround(HUNIT hItem)
{
    if (UnitGetMode(hItem) != ITEM_MODE_ONGROUND)
    {
        return;
    }
    HROOM hRoom = UnitGetRoom(hItem);
    // An item in ground mode that is in no room has nothing to leave.
    if (hRoom == nullptr)
    {
        return;
    }
    // The event is added while the item is still in the room, before it is removed from it.
    if ((hItem->dwFlags2 & sgcFlag2GroundPickupEvent) != 0)
    {
        DungeonAddRoomEvent(hRoom, UnitGetType(hItem), hItem);
    }
    UnitRemoveFromRoom(hItem);
}

// The common step of every placing: the whole rectangle must be free.
BOOL sInventoryPlaceItem(SINVENTORY* hInventory, HUNIT hItem, int32_t nX, int32_t nY, int32_t nGrid,
                         int32_t nInventoryRecord)
{
    // Every refusal comes before the first change to the item, so when this answers 0 the item is
    // still where it was. The item's own old cells count as occupied as well: shifting a 2 x 2
    // item by one column on the same page fails unless it was unlinked first.
    SITEMNODE* ptNode = sInventoryGetNode(hItem);
    if (!sInventoryIsValid(hInventory) || ptNode == nullptr)
    {
        return 0;
    }
    SGRIDSIZE tItemSize = sInventoryGetItemSize(hItem);
    // An item without a size would cover no cell and so could never be found on a grid.
    if (tItemSize.nWidth == 0 || tItemSize.nHeight == 0)
    {
        return 0;
    }

    SGRIDSIZE tGridSize{};
    // Here the row number is not used, which is why body and belt callers pass -1. The item's own
    // size gives way to a single cell, just as the unlink clears only one.
    if (nGrid == INVENTORY_GRID_BODY || nGrid == INVENTORY_GRID_BELT)
    {
        tItemSize = {1, 1};
        tGridSize = nGrid == INVENTORY_GRID_BODY ? sgcBodyGridSize : sgcBeltGridSize;
    }
    else if (!sInventoryGetPageSize(nInventoryRecord, &tGridSize))
    {
        return 0;
    }
    // Tested against the wanted size before the grid is asked for, so a bad position does not
    // create a grid. For a 2 wide item on a page 10 wide the last column allowed is 8.
    if (nX < 0 || nY < 0 || nX + tItemSize.nWidth > tGridSize.nWidth ||
        nY + tItemSize.nHeight > tGridSize.nHeight)
    {
        return 0;
    }
    SINVENTORYGRID* ptGrid = sInventoryGetGrid(hInventory, nGrid, &tGridSize);
    if (ptGrid == nullptr || !sInventoryAreaIsFree(ptGrid, nX, nY, tItemSize.nWidth, tItemSize.nHeight))
    {
        return 0;
    }

    // The item leaves the ground and its former inventory before it is linked here; linking first
    // would overwrite the links its old neighbours depend on.
    sInventoryTakeFromGround(hItem);
    // Unlinking never resizes a grid array, so ptGrid stays valid.
    sInventoryUnlinkItem(hItem);
    // Even a move within the same inventory puts the item at the end of the list, so placing
    // changes the order in which the items are walked.
    sInventoryAppendToItemList(hInventory, hItem, ptNode);
    sInventoryAppendToGrid(ptGrid, hItem, ptNode);
    sInventoryFillCells(ptGrid, nX, nY, tItemSize.nWidth, tItemSize.nHeight, hItem);
    ptNode->nGridPlusOne = static_cast<uint8_t>(nGrid + 1);
    sInventorySetStaticPos(hItem, nX, nY);

    const HUNIT hOwner = hInventory->hOwner;
    // The owner id names a unit only when a player holds the item; with any other owner, or none,
    // it is the no-owner value.
    ITEMSSetOwnerId(hItem, hOwner != nullptr && UnitGetType(hOwner) == UNIT_PLAYER ? UnitGetId(hOwner)
                                                                                   : sgcNoOwnerId);
    if (sInventoryIsPageGrid(nGrid))
    {
        ITEMSSetInvPage(hItem, static_cast<uint8_t>(nGrid - INVENTORY_GRID_FIRST_PAGE));
        ptNode->nNodeKind = INVNODE_STORED;
    }
    else if (nGrid == INVENTORY_GRID_BELT)
    {
        ptNode->nNodeKind = INVNODE_BELT;
    }
    else
    {
        // For the body grid nX is the body location. Locations from INVBODYLOC_RARM2 on get a node
        // kind of their own.
        ptNode->nNodeKind = nX < INVBODYLOC_RARM2 ? INVNODE_BODY : INVNODE_BODY2;
    }
    return 1;
}

// A grid of at most 64 cells as one bit per cell (bit y * width + x set when
// occupied), with the masks of the item's rectangle, of a column as high and
// of a row as wide as the item, all at (0, 0). The searches test every
// position of the grid: with the grid in one word a position's area and
// borders are counted from a mask rather than read cell by cell.
struct SGRIDBITS
{
    bool bValid; // the grid fits in the word and the item in the grid
    int32_t nGridWidth;
    uint64_t qwOccupied;
    uint64_t qwArea;
    uint64_t qwColumn;
    uint64_t qwRow;
};
// The number of bits in the word: a 10 x 4 grid has 40 cells and fits, while a 10 x 10 grid has
// 100 and is searched cell by cell.
constexpr int32_t sgcGridBitsCells = 64;

SGRIDBITS sInventoryGridBits(const SINVENTORYGRID* ptGrid, const SGRIDSIZE& tSize)
{
    SGRIDBITS tBits{};
    const int32_t nWidth = ptGrid->nWidth;
    const int32_t nCells = nWidth * ptGrid->nHeight;
    // The answer is then all zero with bValid false, and the callers fall back to reading cells.
    // An item larger than the grid ends here as well, and the cell search finds no place for it.
    if (nCells > sgcGridBitsCells || tSize.nWidth > nWidth || tSize.nHeight > ptGrid->nHeight)
    {
        return tBits;
    }
    tBits.bValid = true;
    tBits.nGridWidth = nWidth;
    for (int32_t nCell = 0; nCell < nCells; ++nCell)
    {
        // Bit and cell share one index, so the word has the same row by row layout as phCells.
        if (ptGrid->phCells[nCell] != nullptr)
        {
            tBits.qwOccupied |= uint64_t{1} << nCell;
        }
    }
    // Shifting a 64 bit word by 64 is undefined in C++, so a row of the full 64 cells gets its
    // mask directly. A width of 2 gives binary 11.
    tBits.qwRow = tSize.nWidth == sgcGridBitsCells ? ~uint64_t{0} : (uint64_t{1} << tSize.nWidth) - 1;
    for (int32_t nRow = 0; nRow < tSize.nHeight; ++nRow)
    {
        // Each row of the item lies nWidth bits further on. For a 2 x 3 item on a grid 10 wide the
        // area is bits 0, 1, 10, 11, 20 and 21, the column bits 0, 10 and 20, and the row bits 0
        // and 1.
        tBits.qwArea |= tBits.qwRow << (nRow * nWidth);
        tBits.qwColumn |= uint64_t{1} << (nRow * nWidth);
    }
    return tBits;
}

// Occupied cells under a mask moved to (x, y); the moved mask stays inside the grid.
int32_t sInventoryCountBits(const SGRIDBITS& tBits, uint64_t qwMask, int32_t nX, int32_t nY)
{
    // The shift binds tighter than the and, so the mask is moved first and then laid over the
    // occupied cells.
    return std::popcount(tBits.qwOccupied & qwMask << (nY * tBits.nGridWidth + nX));
}

// Occupied cells directly beside the rectangle; a side on the grid's edge
// counts as fully occupied. Corners are not looked at.
int32_t sInventoryScorePosition(const SINVENTORYGRID* ptGrid, int32_t nX, int32_t nY, int32_t nWidth,
                                int32_t nHeight)
{
    // The rectangle must lie inside the grid. A 1 x 1 item in the corner of an empty grid scores
    // 2, one for each edge it touches, and against a side wall 1.
    int32_t nScore = 0;
    const auto sCountColumn = [&](int32_t nColumn)
    {
        int32_t nCount = 0;
        for (int32_t nRow = nY; nRow < nY + nHeight; ++nRow)
        {
            nCount += sInventoryCell(ptGrid, nColumn, nRow) != nullptr ? 1 : 0;
        }
        return nCount;
    };
    const auto sCountRow = [&](int32_t nRow)
    {
        int32_t nCount = 0;
        for (int32_t nColumn = nX; nColumn < nX + nWidth; ++nColumn)
        {
            nCount += sInventoryCell(ptGrid, nColumn, nRow) != nullptr ? 1 : 0;
        }
        return nCount;
    };
    // The edge test comes before the count because the column or row next to an edge lies outside
    // the grid and must not be read.
    nScore += nX == 0 ? nHeight : sCountColumn(nX - 1);
    nScore += nX + nWidth == ptGrid->nWidth ? nHeight : sCountColumn(nX + nWidth);
    nScore += nY == 0 ? nWidth : sCountRow(nY - 1);
    nScore += nY + nHeight == ptGrid->nHeight ? nWidth : sCountRow(nY + nHeight);
    // The full border is 2 * (width + height), which is 10 for a 2 x 3 item. Reaching it means
    // that no free cell is left beside the item, so no other place can beat it.
    return nScore >= 2 * (nWidth + nHeight) ? sgcTightestScore : nScore;
}

bool sInventoryCanTake(const SINVENTORYGRID* ptGrid, const SGRIDBITS& tBits, int32_t nX, int32_t nY,
                       const SGRIDSIZE& tSize)
{
    if (tBits.bValid)
    {
        // The bounds must be tested before the mask is moved. On a grid 10 wide, a 2 wide item at
        // x 9 would cover bits 9 and 10, and bit 10 is the first cell of the next row.
        return nX + tSize.nWidth <= ptGrid->nWidth && nY + tSize.nHeight <= ptGrid->nHeight &&
               sInventoryCountBits(tBits, tBits.qwArea, nX, nY) == 0;
    }
    // The single cell is looked at first, which turns down an occupied starting cell without the
    // walk over the rectangle.
    return sInventoryCell(ptGrid, nX, nY) == nullptr &&
           sInventoryAreaIsFree(ptGrid, nX, nY, tSize.nWidth, tSize.nHeight);
}

// Visits the grid's positions in the order of the search; the visitor answers
// true to stop.
template <typename FN>
void sInventoryVisitPositions(const SINVENTORYGRID* ptGrid, bool bColumnsFromLast, bool bRowsFromLast,
                              bool bColumnMajor, FN&& fnVisit)
{
    // Visits every cell of the grid as a possible top left corner, including those where the item
    // would stick out; the visitor has to refuse them. With all three flags set, a 10 x 4 grid is
    // walked (9, 3), (9, 2), (9, 1), (9, 0), then (8, 3).
    const int32_t nWidth = ptGrid->nWidth;
    const int32_t nHeight = ptGrid->nHeight;
    const int32_t nOuter = bColumnMajor ? nWidth : nHeight;
    const int32_t nInner = bColumnMajor ? nHeight : nWidth;
    for (int32_t nA = 0; nA < nOuter; ++nA)
    {
        for (int32_t nB = 0; nB < nInner; ++nB)
        {
            int32_t nX = bColumnMajor ? nA : nB;
            int32_t nY = bColumnMajor ? nB : nA;
            nX = bColumnsFromLast ? nWidth - 1 - nX : nX;
            nY = bRowsFromLast ? nHeight - 1 - nY : nY;
            if (fnVisit(nX, nY))
            {
                return;
            }
        }
    }
}

// The tightest place on a grid held in bits: the positions where the item
// fits, in the order and with the scores of the cell search below.
bool sInventoryFindTightestInBits(const SINVENTORYGRID* ptGrid, const SGRIDBITS& tBits,
                                  const SGRIDSIZE& tSize, int32_t* pnX, int32_t* pnY)
{
    const int32_t nGridWidth = ptGrid->nWidth;
    const int32_t nWidth = tSize.nWidth;
    const int32_t nHeight = tSize.nHeight;
    // The last column and row where the item still fits. The loops below stay within them, so the
    // masks need no bounds test: a 2 wide item on a grid 10 wide gives 8.
    const int32_t nLastX = nGridWidth - nWidth;
    const int32_t nLastY = ptGrid->nHeight - nHeight;
    const uint64_t qwOccupied = tBits.qwOccupied;
    int32_t nBestScore = 0;
    // Answers true when the place is the tightest there is.
    const auto fnTry = [&](int32_t nX, int32_t nY)
    {
        // The bit of the item's top left cell. For a 2 x 2 item at (3, 1) on a 10 x 4 grid it is
        // 13: the area is bits 13, 14, 23 and 24, the left border 12 and 22, the right 15 and 25,
        // the top 3 and 4, the bottom 33 and 34.
        const int32_t nShift = nY * nGridWidth + nX;
        if ((qwOccupied & tBits.qwArea << nShift) != 0)
        {
            return false;
        }
        // On an edge the side counts in full and the shift is not computed; at (0, 0) the left and
        // upper borders would otherwise need a negative shift, which is undefined.
        int32_t nScore = nX == 0 ? nHeight : std::popcount(qwOccupied & tBits.qwColumn << (nShift - 1));
        nScore += nX == nLastX ? nHeight : std::popcount(qwOccupied & tBits.qwColumn << (nShift + nWidth));
        nScore += nY == 0 ? nWidth : std::popcount(qwOccupied & tBits.qwRow << (nShift - nGridWidth));
        nScore += nY == nLastY ? nWidth
                               : std::popcount(qwOccupied & tBits.qwRow << (nShift + nHeight * nGridWidth));
        nScore = nScore >= 2 * (nWidth + nHeight) ? sgcTightestScore : nScore;
        // Only a better score replaces the best, so among equal places the first one visited wins.
        // On an empty 10 x 4 grid a 2 x 2 item scores 4 in each corner and stays at (0, 0).
        if (nScore > nBestScore)
        {
            nBestScore = nScore;
            *pnX = nX;
            *pnY = nY;
        }
        return nScore == sgcTightestScore;
    };
    // Items one cell high start at the bottom right and go up each column. On an empty 10 x 4 grid
    // a 1 x 1 item gets (9, 3), because the other corners only equal its score of 2.
    if (nHeight == 1)
    {
        for (int32_t nX = nLastX; nX >= 0; --nX)
        {
            for (int32_t nY = nLastY; nY >= 0; --nY)
            {
                if (fnTry(nX, nY))
                {
                    return true;
                }
            }
        }
    }
    else
    {
        for (int32_t nY = 0; nY <= nLastY; ++nY)
        {
            for (int32_t nX = 0; nX <= nLastX; ++nX)
            {
                if (fnTry(nX, nY))
                {
                    return true;
                }
            }
        }
    }
    // A score above 0 is the same as a place being found. An item that fits somewhere could slide
    // left until it meets the edge or an occupied cell, and that position scores at least 1.
    return nBestScore > 0;
}

// Both paths must agree in order, score and tie rule, or the place chosen would depend on whether
// the grid fits in 64 bits. A change to one has to be made in the other.
bool sInventoryFindTightestPlace(const SINVENTORYGRID* ptGrid, const SGRIDSIZE& tSize, int32_t* pnX,
                                 int32_t* pnY)
{
    const SGRIDBITS tBits = sInventoryGridBits(ptGrid, tSize);
    if (tBits.bValid)
    {
        return sInventoryFindTightestInBits(ptGrid, tBits, tSize, pnX, pnY);
    }
    int32_t nBestScore = 0;
    const bool bFlat = tSize.nHeight == 1;
    // Flat items: columns from the last, rows from the bottom; others row by row from the top left.
    sInventoryVisitPositions(ptGrid, bFlat, bFlat, bFlat,
                             [&](int32_t nX, int32_t nY)
                             {
                                 // Only grids without a valid bit form come this far, so this test
                                 // reads the cells.
                                 if (!sInventoryCanTake(ptGrid, tBits, nX, nY, tSize))
                                 {
                                     return false;
                                 }
                                 const int32_t nScore =
                                     sInventoryScorePosition(ptGrid, nX, nY, tSize.nWidth, tSize.nHeight);
                                 if (nScore > nBestScore)
                                 {
                                     nBestScore = nScore;
                                     *pnX = nX;
                                     *pnY = nY;
                                 }
                                 return nScore == sgcTightestScore;
                             });
    return nBestScore > 0;
}

// Takes the first fitting place column by column, without scores. On an empty 10 x 4 grid a 1 x 1
// item gets (9, 0), a 2 x 1 item (8, 0) and a 2 x 2 item (0, 0). The outputs are written only when
// a place is found.
bool sInventoryFindFirstPlace(const SINVENTORYGRID* ptGrid, const SGRIDSIZE& tSize, int32_t* pnX,
                              int32_t* pnY)
{
    const SGRIDBITS tBits = sInventoryGridBits(ptGrid, tSize);
    bool bFound = false;
    // Flat items: columns from the last; others from the first; rows from the top.
    sInventoryVisitPositions(ptGrid, tSize.nHeight == 1, false, true,
                             [&](int32_t nX, int32_t nY)
                             {
                                 if (!sInventoryCanTake(ptGrid, tBits, nX, nY, tSize))
                                 {
                                     return false;
                                 }
                                 *pnX = nX;
                                 *pnY = nY;
                                 bFound = true;
                                 return true;
                             });
    return bFound;
}

// The checks shared by the area tests: the page grid and the item's size.
SINVENTORYGRID* sInventoryGetAreaGrid(SINVENTORY* hInventory, HUNIT hItem, int32_t nX, int32_t nY,
                                      int32_t nInventoryRecord, int32_t nPage, SGRIDSIZE* ptItemSize)
{
    // Negative positions are refused here; the upper bounds depend on the grid and are left to the
    // callers.
    if (!sInventoryIsValid(hInventory) || sInventoryGetNode(hItem) == nullptr || nX < 0 || nY < 0)
    {
        return nullptr;
    }
    *ptItemSize = sInventoryGetItemSize(hItem);
    if (ptItemSize->nWidth == 0 || ptItemSize->nHeight == 0)
    {
        return nullptr;
    }
    // Creates the page when it is missing, so even a mere test of an area can allocate and can
    // move the grid array.
    return sInventoryGetPageGrid(hInventory, nPage, nInventoryRecord);
}

// Player classes in order; their main pages have layout rows of their own.
constexpr int32_t sgcPlayerPageRecords[] = {0, 1, 2, 3, 4, 14, 15};
constexpr int32_t sgcMonsterPageRecord = 5;
constexpr int32_t sgcContainerRecordA = 10;
constexpr int32_t sgcContainerRecordB = 11;

} // namespace

// ---------------------------------------------------------------------------
// Shared with the other inventory sources
// ---------------------------------------------------------------------------

bool InventoryIsValid(const SINVENTORY* hInventory)
{
    return sInventoryIsValid(hInventory);
}

SITEMNODE* InventoryGetNode(HUNIT hItem)
{
    return sInventoryGetNode(hItem);
}

// Null until the body grid has been made, which happens here when the first item is placed on a
// body location. Callers must expect that for a unit with nothing equipped.
SINVENTORYGRID* InventoryFindBodyGrid(SINVENTORY* hInventory)
{
    return sInventoryIsValid(hInventory) ? sInventoryGetGrid(hInventory, INVENTORY_GRID_BODY, nullptr)
                                         : nullptr;
}

// Without bCreate a missing belt gives null; with it the belt grid is made, and null then means
// that the inventory is not valid or memory ran out.
SINVENTORYGRID* InventoryGetBeltGrid(SINVENTORY* hInventory, bool bCreate)
{
    if (!sInventoryIsValid(hInventory))
    {
        return nullptr;
    }
    return sInventoryGetGrid(hInventory, INVENTORY_GRID_BELT, bCreate ? &sgcBeltGridSize : nullptr);
}

SINVENTORYGRID* InventoryGetPageGrid(SINVENTORY* hInventory, int32_t nPage, int32_t nInventoryRecord)
{
    return sInventoryIsValid(hInventory) ? sInventoryGetPageGrid(hInventory, nPage, nInventoryRecord)
                                         : nullptr;
}

// Needs no layout row because it only looks: the main page is answered with whatever size it was
// created with, or null when it was not made yet.
SINVENTORYGRID* InventoryFindMainPageGrid(SINVENTORY* hInventory)
{
    return sInventoryIsValid(hInventory) ? sInventoryGetGrid(hInventory, INVENTORY_GRID_FIRST_PAGE, nullptr)
                                         : nullptr;
}

HUNIT InventoryGetCell(const SINVENTORYGRID* ptGrid, int32_t nX, int32_t nY)
{
    return sInventoryCell(ptGrid, nX, nY);
}

// Changes cells only. The item's links, position and nGridPlusOne stay as they are, so the caller
// must keep them in step with the cells.
void InventoryFillCells(SINVENTORYGRID* ptGrid, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                        HUNIT hValue)
{
    sInventoryFillCells(ptGrid, nX, nY, nWidth, nHeight, hValue);
}

// The slot is the column of the belt's only row, and the bounds test of the placing refuses a slot
// outside it. The row number -1 is not read for the belt.
BOOL InventoryPlaceInBelt(SINVENTORY* hInventory, HUNIT hItem, int32_t nSlot)
{
    return sInventoryPlaceItem(hInventory, hItem, nSlot, 0, INVENTORY_GRID_BELT, -1);
}

// Chooses the layout row of a unit's main page by type and class; -1 means that the unit has none.
// The row sets the size of the page, so the same one has to be used each time the page is asked
// for.
int32_t InventoryGetPageZeroRecord(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return -1;
    }
    const int32_t nClass = UnitGetClass(hUnit);
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        // The class is used as an index, so it is checked on both sides; a class past the end of
        // the table gets -1.
        return nClass >= 0 && nClass < static_cast<int32_t>(std::size(sgcPlayerPageRecords))
                   ? sgcPlayerPageRecords[nClass]
                   : -1;
    case UNIT_MONSTER:
        return sgcMonsterPageRecord;
    case UNIT_OBJECT:
        // Only two object classes have a page here; all other objects answer -1.
        return nClass == OBJECT_CONTAINER_A   ? sgcContainerRecordA
               : nClass == OBJECT_CONTAINER_B ? sgcContainerRecordB
                                              : -1;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Record
// ---------------------------------------------------------------------------

SINVENTORY* INVENTORYAlloc(HPALUPOOL hPool, HUNIT hOwner)
{
    // A null pool falls back to the pool of the owner. The pool is kept in the record, and grids,
    // cells and id nodes come from it later.
    if (hPool == nullptr && hOwner != nullptr)
    {
        hPool = hOwner->hPool;
    }
    auto* hInventory =
        static_cast<SINVENTORY*>(PaluAllocPoolMemory(hPool, sizeof(SINVENTORY), __FILE__, __LINE__));
    if (hInventory == nullptr)
    {
        return nullptr;
    }
    // Zero is the empty state of the record: no items, no cursor item, no grids, no ids and no
    // corpses.
    std::memset(hInventory, 0, sizeof(SINVENTORY));
    hInventory->dwMagic = INVENTORY_MAGIC;
    hInventory->hPool = hPool;
    hInventory->hOwner = hOwner;
    if (hOwner != nullptr)
    {
        hInventory->nOwnerId = static_cast<int32_t>(UnitGetId(hOwner));
        // Owner and inventory point at each other; INVENTORYFree takes this pointer back.
        hOwner->ptInventory = hInventory;
    }
    return hInventory;
}

void INVENTORYFree(SINVENTORY* hInventory)
{
    if (!sInventoryIsValid(hInventory))
    {
        return;
    }
    // Items leave first, while the magic, the grids and the cells still exist, because the unlink
    // needs them all. The items are only let go, not freed. The cursor item needs its own call
    // since the item list does not include it.
    sInventoryUnlinkItem(hInventory->hCursorItem);
    INVENTORYRemoveAllItems(hInventory);

    const HPALUPOOL hPool = hInventory->hPool;
    for (int32_t nGrid = 0; nGrid < hInventory->nGridCount; ++nGrid)
    {
        // Each cell array is a block of its own and must go before the array that holds the
        // pointers to them.
        if (hInventory->ptGrids[nGrid].phCells != nullptr)
        {
            PaluFreePoolMemory(hPool, hInventory->ptGrids[nGrid].phCells, __FILE__, __LINE__);
        }
    }
    if (hInventory->ptGrids != nullptr)
    {
        PaluFreePoolMemory(hPool, hInventory->ptGrids, __FILE__, __LINE__);
    }
    // The owner may have been given another inventory meanwhile; its pointer is cleared only when
    // it still names this one.
    if (hInventory->hOwner != nullptr && hInventory->hOwner->ptInventory == hInventory)
    {
        hInventory->hOwner->ptInventory = nullptr;
    }
    // Must run before the magic is cleared, since it does nothing for an inventory that is not
    // valid.
    INVENTORYClearIdList(hInventory);
    for (SCORPSE* ptCorpse = hInventory->ptFirstCorpse; ptCorpse != nullptr;)
    {
        // The next pointer is read before the node is freed.
        SCORPSE* ptNext = ptCorpse->ptNext;
        PaluFreePoolMemory(hPool, ptCorpse, __FILE__, __LINE__);
        ptCorpse = ptNext;
    }
    hInventory->dwMagic = 0;
    PaluFreePoolMemory(hPool, hInventory, __FILE__, __LINE__);
}

void INVENTORYRemoveAllItems(SINVENTORY* hInventory)
{
    if (!sInventoryIsValid(hInventory))
    {
        return;
    }
    // Takes the head again each time instead of following next links, because the unlink clears
    // the links of the item it removes.
    while (hInventory->hFirstItem != nullptr)
    {
        const HUNIT hItem = hInventory->hFirstItem;
        sInventoryUnlinkItem(hItem);
        // When the unlink left the head in place, this loop would otherwise never end.
        if (hInventory->hFirstItem == hItem)
        {
            // An item whose node names another inventory: drop it from the list.
            sInventoryRemoveFromItemList(hInventory, hItem, &sInventoryLinkedNode(hItem));
        }
    }
}

// Empties the inventory but keeps the record in use: the owner, the grids with their sizes, the id
// list and the corpses all stay.
BOOL INVENTORYReset(SINVENTORY* hInventory)
{
    if (!sInventoryIsValid(hInventory))
    {
        return 0;
    }
    sInventoryUnlinkItem(hInventory->hCursorItem);
    // The unlink follows the item's node, so a cursor item whose node names another inventory
    // would still be set here.
    hInventory->hCursorItem = nullptr;
    hInventory->nWieldedWeaponId = -1;
    INVENTORYRemoveAllItems(hInventory);
    return hInventory->hFirstItem == nullptr ? 1 : 0;
}

// Changes only the stored id. hOwner, which the placing and the search look at, stays the same.
void INVENTORYSetOwnerId(SINVENTORY* hInventory, int32_t nOwnerId)
{
    if (sInventoryIsValid(hInventory))
    {
        hInventory->nOwnerId = nOwnerId;
    }
}

int32_t INVENTORYGetOwnerId(SINVENTORY* hInventory)
{
    return sInventoryIsValid(hInventory) ? hInventory->nOwnerId : -1;
}

// Counts the item list, so an item on the cursor is not included.
int32_t INVENTORYGetItemCount(SINVENTORY* hInventory)
{
    return sInventoryIsValid(hInventory) ? hInventory->nItemCount : 0;
}

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------

void INVENTORYUnlinkItem(HUNIT hItem)
{
    sInventoryUnlinkItem(hItem);
}

BOOL INVENTORYAddItem(SINVENTORY* hInventory, HUNIT hItem, int32_t /*nIgnored*/)
{
    // Links the item into the list without a grid: no cell is taken and no size is checked.
    SITEMNODE* ptNode = sInventoryGetNode(hItem);
    if (!sInventoryIsValid(hInventory) || ptNode == nullptr)
    {
        return 0;
    }
    // Only an item's inventory takes items this way; nothing was added otherwise.
    if (hInventory->hOwner == nullptr || UnitGetType(hInventory->hOwner) != UNIT_ITEM)
    {
        return 0;
    }
    // Comes before the position is set, for two reasons: the old position is still needed to clear
    // the old cells, and an item that was already in this inventory must not count itself. With
    // two other items held, it gets x 2.
    sInventoryUnlinkItem(hItem);
    sInventorySetStaticPos(hItem, hInventory->nItemCount, 0);
    sInventoryAppendToItemList(hInventory, hItem, ptNode);
    // No grid, so a later unlink skips the cells and only takes the item out of the list.
    ptNode->nGridPlusOne = 0;
    ptNode->nNodeKind = INVNODE_STORED;
    ITEMSSetOwnerId(hItem, sgcNoOwnerId);
    return 1;
}

HUNIT INVENTORYRemoveItem(SINVENTORY* hInventory, HUNIT hItem)
{
    // Refuses an item held elsewhere, because the unlink alone would take it out of whichever
    // inventory it is in.
    if (INVENTORYGetOwnedItem(hInventory, hItem) == nullptr)
    {
        return nullptr;
    }
    sInventoryUnlinkItem(hItem);
    // An item armed for a second step of its use waits for nothing once it
    // has left its owner.
    ITEMSSetItemFlag(hItem, ITEMFLAG_INUSE, 0);
    return hItem;
}

BOOL INVENTORYIsItemInInventory(SINVENTORY* hInventory, HUNIT hItem)
{
    return INVENTORYGetOwnedItem(hInventory, hItem) != nullptr ? 1 : 0;
}

// Goes by the owner pointer in the item's node and does not walk the list, so the cost does not
// grow with the number of items.
HUNIT INVENTORYGetOwnedItem(SINVENTORY* hInventory, HUNIT hItem)
{
    const SITEMNODE* ptNode = sInventoryGetNode(hItem);
    if (!sInventoryIsValid(hInventory) || ptNode == nullptr)
    {
        return nullptr;
    }
    return ptNode->ptOwnerInventory == hInventory ? hItem : nullptr;
}

HUNIT INVENTORYGetFirstItem(SINVENTORY* hInventory)
{
    return sInventoryIsValid(hInventory) ? hInventory->hFirstItem : nullptr;
}

HUNIT INVENTORYGetLastItem(SINVENTORY* hInventory)
{
    return sInventoryIsValid(hInventory) ? hInventory->hLastItem : nullptr;
}

// The unlink clears this link, so a loop that removes items must fetch the next one before it
// unlinks the current one.
HUNIT INVENTORYGetNextItem(HUNIT hItem)
{
    const SITEMNODE* ptNode = sInventoryGetNode(hItem);
    return ptNode != nullptr ? ptNode->ptNextItem : nullptr;
}

// A unit counts as an item when it has item data; its unit type is not looked at.
HUNIT INVENTORYUnitIsItem(HUNIT hUnit)
{
    return sInventoryGetNode(hUnit) != nullptr ? hUnit : nullptr;
}

uint32_t INVENTORYGetItemUnitId(HUNIT hUnit)
{
    return sInventoryGetNode(hUnit) != nullptr ? UnitGetId(hUnit) : 0;
}

int32_t INVENTORYGetItemNodeKind(HUNIT hItem)
{
    const SITEMNODE* ptNode = sInventoryGetNode(hItem);
    return ptNode != nullptr ? int32_t{ptNode->nNodeKind} : int32_t{INVNODE_NONE};
}

// ---------------------------------------------------------------------------
// Grids
// ---------------------------------------------------------------------------

BOOL INVENTORYFindFreePosition(SINVENTORY* hInventory, HUNIT hItem, int32_t nInventoryRecord, int32_t* pnX,
                               int32_t* pnY, int32_t nPage)
{
    SGRIDSIZE tSize{};
    // Position (0, 0) is passed only to satisfy the shared check. The call also creates the page
    // when needed, so the search runs on a grid of the right size.
    const SINVENTORYGRID* ptGrid =
        sInventoryGetAreaGrid(hInventory, hItem, 0, 0, nInventoryRecord, nPage, &tSize);
    if (ptGrid == nullptr || pnX == nullptr || pnY == nullptr)
    {
        return 0;
    }
    const HUNIT hOwner = hInventory->hOwner;
    // A player's pages are filled tightly to keep larger gaps open; every other inventory takes
    // the first place that fits.
    const bool bTightest = hOwner != nullptr && UnitGetType(hOwner) == UNIT_PLAYER;
    const bool bFound = bTightest ? sInventoryFindTightestPlace(ptGrid, tSize, pnX, pnY)
                                  : sInventoryFindFirstPlace(ptGrid, tSize, pnX, pnY);
    return bFound ? 1 : 0;
}

BOOL INVENTORYPlaceItemAutomatically(SINVENTORY* hInventory, HUNIT hItem, int32_t nInventoryRecord,
                                     int32_t /*nIgnored*/, int32_t nPage)
{
    int32_t nX = 0;
    int32_t nY = 0;
    // An item already lying on this page blocks its own cells during the search, so it is given
    // another place or none.
    if (!INVENTORYFindFreePosition(hInventory, hItem, nInventoryRecord, &nX, &nY, nPage))
    {
        return 0;
    }
    return sInventoryPlaceItem(hInventory, hItem, nX, nY, nPage + INVENTORY_GRID_FIRST_PAGE,
                               nInventoryRecord);
}

BOOL INVENTORYPlaceItemAtPosition(SINVENTORY* hInventory, HUNIT hItem, int32_t nX, int32_t nY,
                                  int32_t nInventoryRecord, int32_t /*nIgnored*/, int32_t nPage)
{
    // Checked here because the placing takes a grid number: a negative page would no longer name a
    // page grid once the first page's number is added.
    if (!sInventoryIsValidPage(nPage))
    {
        return 0;
    }
    return sInventoryPlaceItem(hInventory, hItem, nX, nY, nPage + INVENTORY_GRID_FIRST_PAGE,
                               nInventoryRecord);
}

BOOL INVENTORYPlaceItemAtBodyLocation(SINVENTORY* hInventory, HUNIT hItem, int32_t nBodyLoc)
{
    // The location becomes the column of the body grid, whose single row has INVENTORY_BODY_CELLS
    // cells.
    if (nBodyLoc < 0 || nBodyLoc >= INVENTORY_BODY_CELLS)
    {
        return 0;
    }
    return sInventoryPlaceItem(hInventory, hItem, nBodyLoc, 0, INVENTORY_GRID_BODY, -1);
}

HUNIT INVENTORYGetItemAtGridCell(SINVENTORY* hInventory, int32_t nX, int32_t nY, int32_t* pnItemX,
                                 int32_t* pnItemY, int32_t nInventoryRecord, int32_t nPage)
{
    if (!sInventoryIsValid(hInventory))
    {
        return nullptr;
    }
    const SINVENTORYGRID* ptGrid = sInventoryGetPageGrid(hInventory, nPage, nInventoryRecord);
    if (ptGrid == nullptr || nX < 0 || nY < 0 || nX >= ptGrid->nWidth || nY >= ptGrid->nHeight)
    {
        return nullptr;
    }
    // Every cell of an item holds its handle, so any of them finds it. The outputs get the item's
    // top left cell, not the one asked for: a 2 x 2 item at (3, 1) found through (4, 2) gives 3
    // and 1. For an empty cell they are left alone.
    const HUNIT hItem = sInventoryCell(ptGrid, nX, nY);
    if (hItem != nullptr)
    {
        if (pnItemX != nullptr)
        {
            *pnItemX = UnitGetPosX(hItem);
        }
        if (pnItemY != nullptr)
        {
            *pnItemY = UnitGetPosY(hItem);
        }
    }
    return hItem;
}

BOOL INVENTORYTestFreeArea(SINVENTORY* hInventory, HUNIT hItem, int32_t nX, int32_t nY,
                           int32_t nInventoryRecord, HUNIT* phItem, int32_t* pnCount, int32_t nPage)
{
    int32_t nCount = 0;
    // The item passed in counts as already met. When only that item is in the way, the count stays
    // 0 although the area is not free, so the two answers must be read separately.
    HUNIT hMet = phItem != nullptr ? *phItem : nullptr;
    BOOL bFree = 0;
    SGRIDSIZE tSize{};
    const SINVENTORYGRID* ptGrid =
        nPage != INVENTORY_NO_PAGE
            ? sInventoryGetAreaGrid(hInventory, hItem, nX, nY, nInventoryRecord, nPage, &tSize)
            : nullptr;
    // Without a grid the answer is 0 with a count of 0, and the item handed in is passed back
    // unchanged.
    if (ptGrid != nullptr)
    {
        bFree = 1;
        for (int32_t nRow = nY; nRow < nY + tSize.nHeight; ++nRow)
        {
            if (nRow >= ptGrid->nHeight)
            {
                // Sticking out below ends the scan, while sticking out on the right ends only the
                // row. Items in the part that does lie on the grid are still met and counted.
                bFree = 0;
                break;
            }
            for (int32_t nColumn = nX; nColumn < nX + tSize.nWidth; ++nColumn)
            {
                if (nColumn >= ptGrid->nWidth)
                {
                    bFree = 0;
                    break;
                }
                const HUNIT hCell = sInventoryCell(ptGrid, nColumn, nRow);
                if (hCell == nullptr)
                {
                    continue;
                }
                bFree = 0;
                // Compares with the last item met only, so the count goes up with each change
                // along the scan: a single item gives 1 however many cells it covers.
                if (hCell != hMet)
                {
                    hMet = hCell;
                    ++nCount;
                }
            }
        }
    }
    if (phItem != nullptr)
    {
        *phItem = hMet;
    }
    if (pnCount != nullptr)
    {
        *pnCount = nCount;
    }
    return bFree;
}

BOOL INVENTORYCanPlaceOrSwap(SINVENTORY* hInventory, HUNIT hItem, int32_t nX, int32_t nY,
                             int32_t nInventoryRecord, HUNIT* phItem, int32_t nPage, BOOL bRefuseBox)
{
    SGRIDSIZE tSize{};
    const SINVENTORYGRID* ptGrid =
        sInventoryGetAreaGrid(hInventory, hItem, nX, nY, nInventoryRecord, nPage, &tSize);
    // Unlike INVENTORYTestFreeArea, an area that sticks out of the grid is refused at once, before
    // phItem is written.
    if (ptGrid == nullptr || phItem == nullptr || nX + tSize.nWidth > ptGrid->nWidth ||
        nY + tSize.nHeight > ptGrid->nHeight)
    {
        return 0;
    }
    static const uint32_t sgcBoxCode = PaluMakeCode("box ");
    int32_t nCount = 0;
    HUNIT hLastCounted = nullptr;
    for (int32_t nRow = nY; nRow < nY + tSize.nHeight; ++nRow)
    {
        for (int32_t nColumn = nX; nColumn < nX + tSize.nWidth; ++nColumn)
        {
            // Answers 1 for a free area and for one with a single item to swap. In a free area
            // phItem is not written, so the caller must set it to null beforehand to tell the two
            // apart.
            const HUNIT hCell = sInventoryCell(ptGrid, nColumn, nRow);
            if (hCell == nullptr)
            {
                continue;
            }
            *phItem = hCell;
            // Leaves with phItem naming the box, so the caller can see what was in the way.
            if (bRefuseBox && ITEMSGetCode(hCell) == sgcBoxCode)
            {
                return 0;
            }
            // Empty cells are skipped, so one item counts once over all its cells, and a second
            // one brings the count to at least 2. That is all the test below needs.
            if (hCell != hLastCounted)
            {
                hLastCounted = hCell;
                ++nCount;
            }
        }
    }
    // With two or more items in the way there is no single one to swap, so none is named.
    if (nCount > 1)
    {
        *phItem = nullptr;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Item-id list
// ---------------------------------------------------------------------------

SINVENTORYIDNODE* INVENTORYGetFirstIdNode(SINVENTORY* hInventory)
{
    return sInventoryIsValid(hInventory) ? hInventory->ptFirstIdNode : nullptr;
}

void INVENTORYAddItemId(SINVENTORY* hInventory, HUNIT hItem)
{
    if (!sInventoryIsValid(hInventory) || sInventoryGetNode(hItem) == nullptr)
    {
        return;
    }
    const auto nItemId = static_cast<int32_t>(UnitGetId(hItem));
    // Each id is kept once; adding an item a second time changes nothing.
    if (INVENTORYFindItemId(hInventory, nItemId))
    {
        return;
    }
    auto* ptNode = static_cast<SINVENTORYIDNODE*>(
        PaluAllocPoolMemory(hInventory->hPool, sizeof(SINVENTORYIDNODE), __FILE__, __LINE__));
    // A failed allocation is an assertion here, while the grids and the record answer null or 0 in
    // that case.
    PALU_ASSERT(ptNode);
    ptNode->nItemId = nItemId;
    ptNode->ptNext = nullptr;
    // Appending through the tail pointer keeps the ids in the order they were added, without a
    // walk to the end.
    if (hInventory->ptLastIdNode != nullptr)
    {
        hInventory->ptLastIdNode->ptNext = ptNode;
    }
    else
    {
        hInventory->ptFirstIdNode = ptNode;
    }
    hInventory->ptLastIdNode = ptNode;
}

// Walks the list from the start, so the cost grows with the number of ids; INVENTORYAddItemId pays
// it on every call.
BOOL INVENTORYFindItemId(SINVENTORY* hInventory, int32_t nItemId)
{
    if (!sInventoryIsValid(hInventory))
    {
        return 0;
    }
    for (const SINVENTORYIDNODE* ptNode = hInventory->ptFirstIdNode; ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        if (ptNode->nItemId == nItemId)
        {
            return 1;
        }
    }
    return 0;
}

void INVENTORYClearIdList(SINVENTORY* hInventory)
{
    if (!sInventoryIsValid(hInventory))
    {
        return;
    }
    for (SINVENTORYIDNODE* ptNode = hInventory->ptFirstIdNode; ptNode != nullptr;)
    {
        // Read before the node is freed, since the node's memory must not be touched afterwards.
        SINVENTORYIDNODE* ptNext = ptNode->ptNext;
        PaluFreePoolMemory(hInventory->hPool, ptNode, __FILE__, __LINE__);
        ptNode = ptNext;
    }
    // Both ends are cleared, otherwise the next id would be appended to a freed node.
    hInventory->ptFirstIdNode = nullptr;
    hInventory->ptLastIdNode = nullptr;
}

// Reads the first four bytes of the node as a number, whatever its type. Copying them puts no
// demand on the pointer's alignment. A null node gives 0.
int32_t INVENTORYGetNodeValue(const void* pNode)
{
    int32_t nValue = 0;
    if (pNode != nullptr)
    {
        std::memcpy(&nValue, pNode, sizeof(nValue));
    }
    return nValue;
}

void INVENTORYDebugValidate(SINVENTORY* /*hInventory*/, const char* /*szFile*/, int32_t /*nLine*/,
                            int32_t /*nValue1*/, int32_t /*nValue2*/, int32_t /*nValue3*/,
                            int32_t /*nValue4*/, int32_t /*nValue5*/)
{
}

// Answers 0 for a null corpse, so the end of a corpse list can be passed in without a test.
uint32_t INVENTORYGetCorpseUnitId(const SCORPSE* ptCorpse)
{
    return ptCorpse != nullptr ? ptCorpse->dwUnitId : 0;
}

int32_t INVENTORYGetCorpseValue(const SCORPSE* ptCorpse)
{
    return ptCorpse != nullptr ? ptCorpse->nValue : 0;
}
