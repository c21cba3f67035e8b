// The item services that are not built yet (see ItemsInternal.h and ItemsServices.h).
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"

BOOL ITEMSConsumeKey(SGAMEDATA*, HUNIT)
{
    // Stand-in: item use is not built yet, so no key is found (FALSE). The
    // real code uses up the first key of the inventory page and tells the
    // owner the new quantity.
    return 0;
}

HUNIT ITEMSFindBookForScroll(SGAMEDATA*, HUNIT hPlayer, HUNIT hScroll, int32_t* pnRoom)
{
    // Stand-in: the first tome of the player's inventory that takes this
    // scroll and has room, with that room. The real code keeps the same
    // answer and looks only where the player may use a tome.
    *pnRoom = 0;
    if (hPlayer == nullptr || hPlayer->ptInventory == nullptr || ITEMSIsA(hScroll, ITEMTYPE_SCROLL) == 0)
    {
        return nullptr;
    }
    const int32_t nBook = ITEMSGetBookIndex(hScroll, 1);
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (ITEMSIsA(hItem, ITEMTYPE_TOME) == 0 || ITEMSGetBookIndex(hItem, 0) != nBook)
        {
            continue;
        }
        const int32_t nRoom = ITEMSGetTotalMaxStack(hItem) - StatsGetUnitStat(hItem, STAT_QUANTITY, 0);
        if (nRoom > 0)
        {
            *pnRoom = nRoom;
            return hItem;
        }
    }
    return nullptr;
}

void ITEMSSetQuantity(SGAMEDATA*, HUNIT hPlayer, HUNIT hItem, int32_t nAdd)
{
    // Stand-in: the quantity changes and the owner's client is told. The real
    // code also updates the skill a tome grants.
    if (hItem == nullptr)
    {
        return;
    }
    const int32_t nQuantity = StatsGetUnitStat(hItem, STAT_QUANTITY, 0) + nAdd;
    StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
    if (SCLIENT* ptClient = SCmdGetPlayerClient(hPlayer); ptClient != nullptr)
    {
        SCmdSendItemStat(ptClient, hItem, 0, STAT_QUANTITY, static_cast<uint32_t>(nQuantity), 0);
    }
}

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

void ITEMSIdentifyItem(SGAMEDATA*, HUNIT, HUNIT hItem)
{
    // Stand-in: the identified flag is set and the item marked changed. The
    // real code also applies the item's stats to its owner and queues it for
    // sending.
    if (hItem != nullptr)
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED | ITEMFLAG_CHANGED, 1);
    }
}

BOOL ITEMSRechargeSkills(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: charged skills are not refilled yet (FALSE). The real code
    // sets each charged skill's charges to its maximum and tells the owner's
    // client of every entry it changed.
    return 0;
}
