// The item services that are not built yet (see ItemsInternal.h and ItemsServices.h).
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"

BOOL ITEMSEquipWeapon(SGAMEDATA*, HUNIT, HUNIT, int32_t)
{
    // Stand-in: nothing is equipped (FALSE); the caller then places the item
    // elsewhere. The real code equips a bought weapon, quiver or shield when
    // the hands allow it.
    return 0;
}

BOOL ITEMSHasSubItemUpdates(HUNIT hItem, const char*, int32_t)
{
    // Stand-in: whether the item's own inventory lists changed items.
    return hItem != nullptr && hItem->ptInventory != nullptr &&
                   INVENTORYGetFirstIdNode(hItem->ptInventory) != nullptr
               ? 1
               : 0;
}
