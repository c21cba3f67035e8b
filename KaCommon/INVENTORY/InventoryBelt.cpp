// The belt, the cursor item, the main-page searches, the corpse list and the
// trade fit test, over the grids of the inventory record.
#include "KaCommon/INVENTORY/InventoryBelt.h"

#include "KaCommon/DATATBLS/Belts.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/INVENTORY/InventoryInternal.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// Belt slots are numbered row by row, four to a row: slot 6 is column 2 of the second row, and the
// slot above it in the same column is 6 + 4 = 10.
constexpr int32_t sgcBeltColumns = 4;
// Items with an x from 11 on lie in the second weapon set.
constexpr int32_t sgcFirstSecondSetX = INVBODYLOC_RARM2;
// The page byte of an item offered in a trade.
constexpr uint8_t sgcTradePage = 2;
// Sides reported by INVENTORYTestTradeFit: the side is the player whose offer found no room, not
// the one who lacks the room.
constexpr int32_t sgcSideA = 0;
constexpr int32_t sgcSideB = 1;

// Marks a cell of a scratch page as taken without naming an item; never read
// as a unit.
SUNIT sgtReservedCell{};

// Tests the cell range of the belt grid, 0 to 15. How many of those slots the worn belt offers is
// a separate question, answered by sBeltSlotCount.
bool sIsBeltSlot(int32_t nSlot)
{
    return nSlot >= 0 && nSlot < INVENTORY_BELT_CELLS;
}

// The node test comes first, so a unit without item data is turned away before the item queries
// see it. The size is compared only after ITEMSGetDimensions has succeeded.
bool sIsBeltable1x1(HUNIT hItem)
{
    uint8_t nWidth = 0;
    uint8_t nHeight = 0;
    return InventoryGetNode(hItem) != nullptr && ITEMSIsBeltable(hItem) &&
           ITEMSGetDimensions(hItem, &nWidth, &nHeight, __FILE__, __LINE__) && nWidth == 1 && nHeight == 1;
}

// Slots that exist: those of the worn belt, else of the no-belt row.
int32_t sBeltSlotCount(SINVENTORY* hInventory)
{
    HUNIT hBelt = INVENTORYGetBodyItemByLocation(hInventory, INVBODYLOC_BELT);
    const SITEMSTATS* ptBelt = hBelt != nullptr ? DataTablesGetItemStats(UnitGetClass(hBelt)) : nullptr;
    // A bare belt location and a belt class without a stats row both fall back to BELT_KIND_NONE,
    // so the count still comes from the belt table.
    return DataTablesGetBeltBoxCount(ptBelt != nullptr ? ptBelt->nBelt : BELT_KIND_NONE);
}

// Page 0's grid: sized by a player owner's layout row (created when
// missing); for other owners only when it exists.
SINVENTORYGRID* sMainPageGrid(SINVENTORY* hInventory)
{
    if (!InventoryIsValid(hInventory))
    {
        return nullptr;
    }
    HUNIT hOwner = hInventory->hOwner;
    if (hOwner != nullptr && UnitGetType(hOwner) == UNIT_PLAYER)
    {
        return InventoryGetPageGrid(hInventory, 0, InventoryGetPageZeroRecord(hOwner));
    }
    return InventoryFindMainPageGrid(hInventory);
}

// The grid's first item from hFrom on (itself included) that passes the
// test; null when hFrom is not in this grid of this inventory.
template <typename TEST>
HUNIT sFindInGrid(SINVENTORY* hInventory, const SINVENTORYGRID* ptGrid, int32_t nGrid, HUNIT hFrom,
                  TEST&& fnTest)
{
    if (ptGrid == nullptr)
    {
        return nullptr;
    }
    if (hFrom != nullptr)
    {
        const SITEMNODE* ptNode = InventoryGetNode(hFrom);
        // The node stores the grid number plus one, so an item on page 0 (grid 2) must carry 3.
        // Without this test a start item from another grid would send the walk along that grid's
        // chain.
        if (ptNode == nullptr || ptNode->ptOwnerInventory != hInventory || ptNode->nGridPlusOne != nGrid + 1)
        {
            return nullptr;
        }
    }
    // ptGridNext links the items of one grid in the order of placing, so a search answers the
    // earliest placed match, not the one nearest the top-left cell.
    for (HUNIT hItem = hFrom != nullptr ? hFrom : ptGrid->hFirstItem; hItem != nullptr;
         hItem = InventoryGetNode(hItem)->ptGridNext)
    {
        if (fnTest(hItem))
        {
            return hItem;
        }
    }
    return nullptr;
}

// hFrom is itself a candidate. For a player owner the lookup may create the page 0 grid, so even a
// search can change the inventory record.
template <typename TEST> HUNIT sFindOnMainPage(SINVENTORY* hInventory, HUNIT hFrom, TEST&& fnTest)
{
    return sFindInGrid(hInventory, sMainPageGrid(hInventory), INVENTORY_GRID_FIRST_PAGE, hFrom, fnTest);
}

// Strictly below the maximum: with a maximum of 20, a stack of 19 passes and a full one of 20 does
// not.
bool sIsBelowMaxStack(HUNIT hItem)
{
    return StatsGetUnitStat(hItem, STAT_QUANTITY, 0) < ITEMSGetTotalMaxStack(hItem);
}

// Marks the item's rectangle taken at the first free place of the scratch page.
bool sInventoryReserveItemSpace(SINVENTORY* hScratch, HUNIT hItem, int32_t nInventoryRecord)
{
    int32_t nX = 0;
    int32_t nY = 0;
    uint8_t nWidth = 0;
    uint8_t nHeight = 0;
    // The search sees the copied page plus the rectangles reserved so far, which keeps two offered
    // items from claiming the same cells.
    if (!INVENTORYFindFreePosition(hScratch, hItem, nInventoryRecord, &nX, &nY, 0) ||
        !ITEMSGetDimensions(hItem, &nWidth, &nHeight, __FILE__, __LINE__))
    {
        return false;
    }
    // Just the cells are filled; the item is not linked into the scratch inventory, so its own
    // node and its place in the player's inventory stay as they are. A 2 x 2 item at (3, 0) takes
    // cells (3, 0), (4, 0), (3, 1) and (4, 1).
    InventoryFillCells(InventoryGetPageGrid(hScratch, 0, nInventoryRecord), nX, nY, nWidth, nHeight,
                       &sgtReservedCell);
    return true;
}

// Copies the player's main page cells into the scratch inventory's page 0.
bool sInventoryCopyMainPage(SINVENTORY* hScratch, HUNIT hPlayer)
{
    const int32_t nRecord = InventoryGetPageZeroRecord(hPlayer);
    SINVENTORYGRID* ptCopy = InventoryGetPageGrid(hScratch, 0, nRecord);
    const SINVENTORYGRID* ptPage = InventoryGetPageGrid(hPlayer->ptInventory, 0, nRecord);
    // The loops below run over the player's page and use the same coordinates in the copy, so both
    // grids must have equal, non-zero sizes.
    if (ptCopy == nullptr || ptPage == nullptr || ptCopy->nWidth == 0 || ptCopy->nHeight == 0 ||
        ptCopy->nWidth != ptPage->nWidth || ptCopy->nHeight != ptPage->nHeight)
    {
        return false;
    }
    for (int32_t nY = 0; nY < ptPage->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptPage->nWidth; ++nX)
        {
            // Cell pointers are copied one by one, and a null cell stays free. The scratch item
            // list stays empty, which matters later: INVENTORYFree unlinks listed items, and these
            // still belong to the player.
            InventoryFillCells(ptCopy, nX, nY, 1, 1, InventoryGetCell(ptPage, nX, nY));
        }
    }
    return true;
}

// Every item the player offers finds room in the other player's copy.
bool sInventoryOfferFits(HUNIT hPlayer, SINVENTORY* hOtherCopy, HUNIT hOtherPlayer)
{
    // The receiving player's layout row is used, because the copy was sized by it.
    const int32_t nRecord = InventoryGetPageZeroRecord(hOtherPlayer);
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        // The item list also holds worn, belt and stored items, so the page byte picks out the
        // offered ones. They are reserved in list order, and none is moved again to make room for
        // a later one.
        if (ITEMSGetInvPage(hItem) == sgcTradePage && !sInventoryReserveItemSpace(hOtherCopy, hItem, nRecord))
        {
            return false;
        }
    }
    return true;
}

bool sHasInventory(HUNIT hPlayer)
{
    return hPlayer != nullptr && InventoryIsValid(hPlayer->ptInventory);
}

} // namespace

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

void INVENTORYSetCursorItem(SINVENTORY* hInventory, HUNIT hItem)
{
    if (!InventoryIsValid(hInventory))
    {
        return;
    }
    // A null item means "empty the cursor": the item there is unlinked but stays alive.
    if (hItem == nullptr)
    {
        if (hInventory->hCursorItem != nullptr)
        {
            INVENTORYUnlinkItem(hInventory->hCursorItem);
        }
        return;
    }
    // The node is fetched before anything is changed, so passing a unit that is not an item leaves
    // the current cursor item in place.
    SITEMNODE* ptNode = InventoryGetNode(hItem);
    if (ptNode == nullptr)
    {
        return;
    }
    // An item lies in one place only: it leaves its previous one first, and
    // an item already on the cursor leaves the cursor, so that no item names
    // this inventory without being held by it.
    INVENTORYUnlinkItem(hItem);
    // Tested after hItem was unlinked: if hItem was the cursor item, the field is already null
    // here. A different item found here is unlinked and ends up held by no inventory, so a caller
    // that wants to keep it must fetch it first.
    if (hInventory->hCursorItem != nullptr)
    {
        INVENTORYUnlinkItem(hInventory->hCursorItem);
    }
    hInventory->hCursorItem = hItem;
    // The cursor field and this owner link must be set together. The cursor item is not in the
    // item list, so INVENTORYGetFirstItem and its successors do not reach it.
    ptNode->ptOwnerInventory = hInventory;
}

HUNIT INVENTORYGetCursorItem(SINVENTORY* hInventory)
{
    return InventoryIsValid(hInventory) ? hInventory->hCursorItem : nullptr;
}

// ---------------------------------------------------------------------------
// Belt
// ---------------------------------------------------------------------------

BOOL INVENTORYPlaceItemInBeltSlot(SINVENTORY* hInventory, HUNIT hItem, int32_t nSlot)
{
    // The beltable test is made here as well as in the slot search, because callers may name a
    // slot directly.
    if (!sIsBeltable1x1(hItem) || !sIsBeltSlot(nSlot))
    {
        return 0;
    }
    return InventoryPlaceInBelt(hInventory, hItem, nSlot);
}

BOOL INVENTORYPlaceItemInBelt(SINVENTORY* hInventory, HUNIT hItem)
{
    int32_t nSlot = 0;
    // nSlot is used only when the search answered 1.
    return INVENTORYGetFreeBeltSlot(hInventory, hItem, &nSlot)
               ? INVENTORYPlaceItemInBeltSlot(hInventory, hItem, nSlot)
               : 0;
}

// Works in two passes: first a free slot in a column whose first-row item is compatible, then, for
// items with nAutoBelt set, an empty first-row slot. On failure *pnSlot is not written.
BOOL INVENTORYGetFreeBeltSlot(SINVENTORY* hInventory, HUNIT hItem, int32_t* pnSlot)
{
    if (!InventoryIsValid(hInventory) || pnSlot == nullptr || !sIsBeltable1x1(hItem))
    {
        return 0;
    }
    const int32_t nSlots = sBeltSlotCount(hInventory);
    for (int32_t nColumn = 0; nColumn < sgcBeltColumns; ++nColumn)
    {
        // The first-row item decides what its column accepts. The slot count is tested first, so
        // columns the belt does not have are skipped.
        if (nColumn >= nSlots || !ITEMSAreBeltCompatible(INVENTORYGetBeltItem(hInventory, nColumn), hItem))
        {
            continue;
        }
        // Climbs the column one row at a time. With 8 slots and a compatible item in slot 1, it
        // tries 1 (taken) and then 5, and stops before 9.
        for (int32_t nSlot = nColumn; nSlot < nSlots; nSlot += sgcBeltColumns)
        {
            if (INVENTORYGetBeltItem(hInventory, nSlot) == nullptr)
            {
                *pnSlot = nSlot;
                return 1;
            }
        }
    }
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (ptItemStats == nullptr || ptItemStats->nAutoBelt == 0)
    {
        return 0;
    }
    // No compatible column had room, so a new column is started. Just the first row is searched,
    // since that row determines what a column accepts.
    for (int32_t nSlot = 0; nSlot < sgcBeltColumns; ++nSlot)
    {
        if (INVENTORYGetBeltItem(hInventory, nSlot) == nullptr)
        {
            *pnSlot = nSlot;
            return 1;
        }
    }
    return 0;
}

// Answers whether some column already takes this kind of item, not whether that column has a free
// slot. The two scroll codes give 0 whatever the belt holds.
BOOL INVENTORYHasBeltGroupItem(SINVENTORY* hInventory, HUNIT hItem)
{
    static const uint32_t sgcInsightScroll = PaluMakeCode("isc ");
    static const uint32_t sgcReturnScroll = PaluMakeCode("tsc ");
    if (InventoryGetNode(hItem) == nullptr)
    {
        return 0;
    }
    const uint32_t dwCode = ITEMSGetCode(hItem);
    if (dwCode == sgcInsightScroll || dwCode == sgcReturnScroll)
    {
        return 0;
    }
    // Slots 0 to 3 are enough, because compatibility is judged by the first row, as in
    // INVENTORYGetFreeBeltSlot.
    for (int32_t nSlot = 0; nSlot < sgcBeltColumns; ++nSlot)
    {
        if (ITEMSAreBeltCompatible(INVENTORYGetBeltItem(hInventory, nSlot), hItem))
        {
            return 1;
        }
    }
    return 0;
}

// Null means an empty slot, but also a missing belt grid or a slot out of range, so it does not
// prove that the slot exists.
HUNIT INVENTORYGetBeltItem(SINVENTORY* hInventory, int32_t nSlot)
{
    const SINVENTORYGRID* ptGrid = InventoryGetBeltGrid(hInventory, false);
    if (ptGrid == nullptr || !sIsBeltSlot(nSlot) || nSlot >= ptGrid->nWidth)
    {
        return nullptr;
    }
    // The belt grid is a single row of cells, so the slot number is the x and y is 0: slot 5 is
    // cell (5, 0), although the column logic counts it as column 1 of the second row.
    return InventoryGetCell(ptGrid, nSlot, 0);
}

// An answer of 1 speaks for the item, not for a free slot: the caller must look at *phSlotItem,
// which is null when nothing was found there. On 0 it is not written.
BOOL INVENTORYCheckBeltSlot(SINVENTORY* hInventory, HUNIT hItem, int32_t nSlot, HUNIT* phSlotItem)
{
    if (InventoryGetBeltGrid(hInventory, true) == nullptr || phSlotItem == nullptr || !sIsBeltable1x1(hItem))
    {
        return 0;
    }
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (ptItemStats == nullptr || ptItemStats->nUseable != 1 || ptItemStats->nBelt != 1)
    {
        return 0;
    }
    *phSlotItem = INVENTORYGetBeltItem(hInventory, nSlot);
    return 1;
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

HUNIT INVENTORYFindStackableItem(SINVENTORY* hInventory, HUNIT hItem, HUNIT hStart)
{
    // hStart is itself tested, so a caller that wants the match after a known one must pass that
    // item's successor.
    if (InventoryGetNode(hItem) == nullptr)
    {
        return nullptr;
    }
    return sFindOnMainPage(hInventory, hStart,
                           [hItem](HUNIT hCandidate)
                           { return ITEMSCanStack(hCandidate, hItem) && sIsBelowMaxStack(hCandidate); });
}

HUNIT INVENTORYFindStackableBodyItem(SINVENTORY* hInventory, HUNIT hItem, HUNIT hStart)
{
    if (InventoryGetNode(hItem) == nullptr)
    {
        return nullptr;
    }
    // Same rule as the main-page search, but hStart must be a worn item: one lying on a page fails
    // the grid test and gives null.
    return sFindInGrid(hInventory, InventoryFindBodyGrid(hInventory), INVENTORY_GRID_BODY, hStart,
                       [hItem](HUNIT hCandidate)
                       { return ITEMSCanStack(hCandidate, hItem) && sIsBelowMaxStack(hCandidate); });
}

HUNIT INVENTORYFindMatchingTome(SINVENTORY* hInventory, HUNIT hItem, HUNIT hStart)
{
    if (InventoryGetNode(hItem) == nullptr)
    {
        return nullptr;
    }
    // Magic suffix 0 tells which kind of tome matches. It is read once from the item and compared
    // with that of each tome that still has room.
    const uint16_t wKind = ITEMSGetMagicSuffix(hItem, 0);
    return sFindOnMainPage(hInventory, hStart,
                           [wKind](HUNIT hCandidate)
                           {
                               return ITEMSGetType(hCandidate) == ITEMTYPE_TOME &&
                                      ITEMSGetMagicSuffix(hCandidate, 0) == wKind &&
                                      sIsBelowMaxStack(hCandidate);
                           });
}

HUNIT INVENTORYFindPageItemByCode(SINVENTORY* hInventory, uint32_t dwCode, HUNIT hStart)
{
    // An item unit's class is its index in the item table, so the code is resolved once and the
    // candidates are compared by number. An unknown code ends the search here.
    const int nItemIndex = DataTablesGetItemIndexByCode(dwCode);
    if (nItemIndex < 0)
    {
        return nullptr;
    }
    return sFindOnMainPage(hInventory, hStart,
                           [nItemIndex](HUNIT hCandidate) {
                               return UnitGetClass(hCandidate) == nItemIndex &&
                                      UnitGetPosX(hCandidate) < sgcFirstSecondSetX;
                           });
}

// Unlike the other searches, this one starts after the item passed in, so a caller can feed each
// result back in to visit all matches. Null starts at the first item.
HUNIT INVENTORYFindItemOfType(SINVENTORY* hInventory, int32_t nItemType, HUNIT hPrevious)
{
    const auto fnIsA = [nItemType](HUNIT hCandidate) { return ITEMSIsA(hCandidate, nItemType) != 0; };
    if (hPrevious == nullptr)
    {
        return sFindOnMainPage(hInventory, nullptr, fnIsA);
    }
    // The previous item must lie on the page; the search goes on after it.
    if (sFindOnMainPage(hInventory, hPrevious, [](HUNIT) { return true; }) == nullptr)
    {
        // The test that accepts any item turns the search into a membership check: null means
        // hPrevious is not on this page, so its chain must not be followed.
        return nullptr;
    }
    HUNIT hNext = InventoryGetNode(hPrevious)->ptGridNext;
    // The null check is needed because a null start means "from the first item": without it,
    // passing the last item would restart the search and a caller's loop would never end.
    return hNext != nullptr ? sFindOnMainPage(hInventory, hNext, fnIsA) : nullptr;
}

// ---------------------------------------------------------------------------
// Corpses
// ---------------------------------------------------------------------------

void INVENTORYAddCorpse(SINVENTORY* hInventory, uint32_t dwUnitId, int32_t nValue, int32_t nFlag)
{
    if (!InventoryIsValid(hInventory))
    {
        return;
    }
    // The record comes from the inventory's own pool, the same one INVENTORYRemoveCorpse gives it
    // back to.
    auto* ptCorpse =
        static_cast<SCORPSE*>(PaluAllocPoolMemory(hInventory->hPool, sizeof(SCORPSE), __FILE__, __LINE__));
    PALU_ASSERT(ptCorpse);
    *ptCorpse = SCORPSE{nFlag, dwUnitId, nValue, nullptr};
    if (hInventory->ptLastCorpse != nullptr)
    {
        hInventory->ptLastCorpse->ptNext = ptCorpse;
    }
    else
    {
        hInventory->ptFirstCorpse = ptCorpse;
    }
    hInventory->ptLastCorpse = ptCorpse;
    // The counter covers flagged records only: after adding flags 1, 0 and 1 the list has three
    // records and the count is 2.
    hInventory->nCorpseCount += nFlag != 0 ? 1 : 0;
}

// Removes the first record that matches both id and flag and answers 1. A record of the same unit
// with another flag stays, as do later duplicates.
BOOL INVENTORYRemoveCorpse(SINVENTORY* hInventory, uint32_t dwUnitId, int32_t nFlag)
{
    if (!InventoryIsValid(hInventory))
    {
        return 0;
    }
    // Stays null while no record has been passed, which tells the unlinking below to move the list
    // head instead of a predecessor's link.
    SCORPSE* ptPrevious = nullptr;
    for (SCORPSE* ptCorpse = hInventory->ptFirstCorpse; ptCorpse != nullptr; ptCorpse = ptCorpse->ptNext)
    {
        if (ptCorpse->dwUnitId != dwUnitId || ptCorpse->nFlag != nFlag)
        {
            ptPrevious = ptCorpse;
            continue;
        }
        (ptPrevious != nullptr ? ptPrevious->ptNext : hInventory->ptFirstCorpse) = ptCorpse->ptNext;
        if (hInventory->ptLastCorpse == ptCorpse)
        {
            // When the removed record was the only one, this sets the tail to null, matching the
            // head, so the next INVENTORYAddCorpse starts a new list.
            hInventory->ptLastCorpse = ptPrevious;
        }
        // The flag must be read before the record is freed. Returning right after the free also
        // keeps the loop from reading ptNext of freed memory.
        hInventory->nCorpseCount -= ptCorpse->nFlag != 0 ? 1 : 0;
        PaluFreePoolMemory(hInventory->hPool, ptCorpse, __FILE__, __LINE__);
        return 1;
    }
    return 0;
}

SCORPSE* INVENTORYGetFirstCorpse(SINVENTORY* hInventory)
{
    return InventoryIsValid(hInventory) ? hInventory->ptFirstCorpse : nullptr;
}

// The number of records with a non-zero flag, which can be smaller than the length of the list.
int32_t INVENTORYGetCorpseCount(SINVENTORY* hInventory)
{
    return InventoryIsValid(hInventory) ? hInventory->nCorpseCount : 0;
}

// Fetch the successor before removing a record, because INVENTORYRemoveCorpse frees it.
SCORPSE* INVENTORYGetNextNode(const SCORPSE* ptCorpse)
{
    return ptCorpse != nullptr ? ptCorpse->ptNext : nullptr;
}

// ---------------------------------------------------------------------------
// Trade
// ---------------------------------------------------------------------------

BOOL INVENTORYTestTradeFit(HPALUPOOL hPool, HUNIT hPlayerA, HUNIT hPlayerB, int32_t* pnFailedSide)
{
    if (!sHasInventory(hPlayerA) || !sHasInventory(hPlayerB))
    {
        return 0;
    }
    // Each player's main page is rebuilt in an ownerless scratch inventory, so the trial changes
    // neither player's cells. Without a player owner, the position search takes the first free
    // place.
    SINVENTORY* hCopyA = INVENTORYAlloc(hPool, nullptr);
    SINVENTORY* hCopyB = INVENTORYAlloc(hPool, nullptr);
    BOOL bFits = 0;
    // If a copy cannot be made, the answer is 0 and *pnFailedSide is not written, so the caller
    // cannot tell a side from it.
    if (hCopyA != nullptr && hCopyB != nullptr && sInventoryCopyMainPage(hCopyA, hPlayerA) &&
        sInventoryCopyMainPage(hCopyB, hPlayerB))
    {
        int32_t nFailedSide = sgcSideA;
        bFits = 1;
        // The offers are tested crosswise, A's against B's page first. Side B is therefore
        // reported only when A's offer fits; if both fail, the answer is side A.
        if (!sInventoryOfferFits(hPlayerA, hCopyB, hPlayerB))
        {
            bFits = 0;
        }
        else if (!sInventoryOfferFits(hPlayerB, hCopyA, hPlayerA))
        {
            bFits = 0;
            nFailedSide = sgcSideB;
        }
        if (!bFits && pnFailedSide != nullptr)
        {
            *pnFailedSide = nFailedSide;
        }
    }
    // Reached on every path after the allocations, including when one of them gave null, which
    // INVENTORYFree ignores.
    INVENTORYFree(hCopyA);
    INVENTORYFree(hCopyB);
    return bFits;
}
