// The item services that are not built yet (see ItemsServices.h).
#include "KaGame/ITEMS/ItemsServices.h"

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"

void ITEMSFireEvent(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: items have no behaviour yet, so an event does nothing.
}

void ITEMSInitUnit(HUNIT, SGAMEDATA*, uint32_t, HROOM)
{
    // Stand-in: an item unit carries its item data only.
}

void ITEMSFreeUnit(SGAMEDATA* ptGame, HUNIT hItem)
{
    // Stand-in: frees the socketed items and the item's own inventory, as the
    // real code must, which also frees the item's events.
    if (hItem->ptInventory != nullptr)
    {
        SUnitFreeInventory(ptGame, hItem);
        INVENTORYFree(hItem->ptInventory);
    }
}

void ITEMSFreeAll(SGAMEDATA* ptGame)
{
    // Stand-in: frees every item unit with SUnitFreeUnit. The real code skips
    // items held in sockets: they go with their holder.
    SUnitFreeAllOfType(ptGame, UNIT_ITEM);
}

BOOL ITEMSInitBaseStats(SGAMEDATA*, HUNIT, SITEMCREATE*, BOOL)
{
    // Stand-in: no base stats are rolled; the set-up always succeeds.
    return 1;
}

void ITEMSRemoveItemStats(SGAMEDATA*, HUNIT, HUNIT, BOOL, BOOL)
{
    // Stand-in: items lend no stats yet.
}

uint32_t ITEMSGetFloorExpiry(SGAMEDATA*, HUNIT hItem)
{
    // Stand-in: the frame kept with the item (0, never, until one is set).
    // The real code gives a new ground item its time by quality and gold
    // amount and must keep answering the value set.
    const SITEMDATA* ptData = ITEMSGetItemData(hItem);
    return ptData != nullptr ? ptData->dwFloorExpiry : 0;
}

void ITEMSSetFloorExpiry(HUNIT hItem, uint32_t dwFrame)
{
    // Stand-in: keeps the frame with the item, as the real code must, since
    // stored ground items carry it.
    if (SITEMDATA* ptData = ITEMSGetItemData(hItem); ptData != nullptr)
    {
        ptData->dwFloorExpiry = dwFrame;
    }
}

void ITEMSSendGroundItem(HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void ITEMSSendUpdatedGroundItem(HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

HUNIT ITEMSReadItem(SGAMEDATA* ptGame, HROOM hRoom, const uint8_t* pBuffer, uint32_t nBufferSize,
                    BOOL bCheckMarker, const SITEMSTREAMHEADER* ptHeader, uint32_t* pnBytesRead,
                    int32_t nStreamVersion)
{
    // Stand-in: an item unit of the header's row, filled by the rules
    // library's stream reader and placed in the room at the position read
    // (held nowhere without a room). The real code also checks the owner and
    // the ear, quest and gold rules of a read item.
    *pnBytesRead = 0;
    if (ptHeader == nullptr || ptHeader->nItemIndex < 0)
    {
        return nullptr;
    }
    HUNIT hItem = SUnitAllocUnit(UNIT_ITEM, ptHeader->nItemIndex, ptHeader->wX, ptHeader->wY, ptGame, nullptr,
                                 0, ptHeader->nMode, 0);
    if (hItem == nullptr)
    {
        return nullptr;
    }
    int32_t nError = 0;
    const uint32_t nUsed =
        ITEMSReadFromBitStream(hItem, pBuffer, nBufferSize, bCheckMarker, nullptr, nStreamVersion, &nError);
    if (nError != 0 || nUsed == 0)
    {
        SUnitFreeUnit(ptGame, hItem);
        return nullptr;
    }
    if (hRoom != nullptr)
    {
        SUnitAddToGame(hItem, ptHeader->wX, ptHeader->wY, ptGame, hRoom, 0);
    }
    *pnBytesRead = nUsed;
    return hItem;
}

void ITEMSAddItemStats(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: items lend no stats yet.
}

void ITEMSRemoveExpiredGroundItems(SGAMEDATA* ptGame, int32_t nAct)
{
    // Stand-in: frees every item of the act's active rooms whose floor
    // expiry is set and not later than the current frame, telling the room.
    // The real code also takes the item out of every player's reach.
    SACT* ptAct = nAct >= 0 && nAct < SRV_NUM_ACTS ? ptGame->ptAct[nAct] : nullptr;
    if (ptAct == nullptr)
    {
        return;
    }
    for (HROOM hRoom = ptAct->ptRoomFirst; hRoom != nullptr; hRoom = hRoom->ptNextRoom)
    {
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr;)
        {
            const HUNIT hNext = hUnit->ptRoomNext;
            const uint32_t dwExpiry = ITEMSGetFloorExpiry(ptGame, hUnit);
            if (UnitGetType(hUnit) == UNIT_ITEM && dwExpiry != 0 && dwExpiry <= ptGame->dwFrame)
            {
                DungeonAddRoomEvent(hRoom, 0, hUnit);
                SUnitFreeUnit(ptGame, hUnit);
            }
            hUnit = hNext;
        }
    }
}

void ITEMSDamageDurability(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: items do not wear yet.
}

void ITEMSStatChangedCallback(void*, HUNIT, HUNIT, int32_t, int32_t, int32_t)
{
    // Stand-in: no item reacts to its owner's stats yet. The real code
    // re-checks the requirements of the owner's items when a stat changes.
}

BOOL ITEMSConsumeKey(SGAMEDATA*, HUNIT)
{
    // Stand-in: item use is not built yet, so no key is found (FALSE). The
    // real code uses up the first key of the inventory page and tells the
    // owner the new quantity.
    return 0;
}
