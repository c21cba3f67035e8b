// The inventory services that are not built yet (see InventoryServices.h).
#include "KaGame/INVENTORY/InventoryServices.h"

void InvModeClearItemFlags(SGAMEDATA*, HUNIT)
{
    // Stand-in: no transient item flags are kept yet.
}

void InvModeSendItemUpdates(SGAMEDATA*, HUNIT, SCLIENT*, SINVENTORY*)
{
    // Stand-in: no item updates are sent yet.
}
