// The item services that are not built yet (see ItemsServices.h).
#include "KaGame/ITEMS/ItemsServices.h"

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/UNITS/Units.h"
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

uint32_t ITEMSGetFloorExpiry(SGAMEDATA*, HUNIT)
{
    // Stand-in: a ground item never expires (0).
    return 0;
}

void ITEMSSetFloorExpiry(HUNIT, uint32_t)
{
    // Stand-in: no floor expiry is kept yet. The real code must keep the
    // value set, since stored ground items carry it.
}

void ITEMSSendGroundItem(HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void ITEMSSendUpdatedGroundItem(HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void ITEMSDamageDurability(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: items do not wear yet.
}
