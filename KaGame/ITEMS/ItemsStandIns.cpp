// The item services that are not built yet (see ItemsInternal.h and ItemsServices.h).
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"

BOOL sItemsCanPickUp(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: every item may be picked up. The real rules refuse quest
    // items a player may not hold, a second unique of a kind and gold above
    // the limit, and must change nothing when they refuse.
    return 1;
}

BOOL sItemsPickUpGold(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: gold is not taken yet (the pile stays on the ground). The real
    // code adds the pile to the player's gold and frees it, or leaves it
    // where it lies; a pile is never lost.
    return 0;
}

BOOL ITEMSFindBodyLocation(HUNIT, HUNIT, int32_t*, BOOL)
{
    // Stand-in: no location is named (FALSE), so nothing is equipped. The
    // real one tests requirements and hand pairs.
    return 0;
}

void sItemsCheckWeaponSkills(SGAMEDATA*, HUNIT)
{
    // Stand-in: the selected skills are not checked against the weapons.
}

BOOL ITEMSAutoEquip(SGAMEDATA*, HUNIT, HUNIT, BOOL)
{
    // Stand-in: nothing is equipped automatically; the item stays where it
    // was.
    return 0;
}

BOOL sItemsAutoStack(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: picked-up stacks are not merged; the pick-up goes on.
    return 0;
}

BOOL sItemsMergeTome(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: picked-up tomes are not merged; the pick-up goes on.
    return 0;
}

BOOL ITEMSBeltToCursor(SGAMEDATA*, HUNIT, uint32_t, int32_t* pnCheat)
{
    // Stand-in: belt items are not taken onto the cursor yet (FALSE, no
    // cheat). The real move closes the column's gap (ITEMSBeltShiftColumn).
    *pnCheat = 0;
    return 0;
}

BOOL ITEMSSwapCursorWithBelt(SGAMEDATA*, HUNIT, uint32_t, uint32_t, int32_t* pnCheat)
{
    // Stand-in: no swap with a belt item yet (FALSE, no cheat); the real one
    // refuses a cursor item the slot does not take without any change.
    *pnCheat = 0;
    return 0;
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

void ITEMSBeltShiftColumn(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: the items above an emptied belt slot stay where they are;
    // the real code moves them down the column in order.
}

BOOL ITEMSCursorToStack(SGAMEDATA*, HUNIT, uint32_t, uint32_t, int32_t* pnCheat)
{
    // Stand-in: nothing is stacked (FALSE, no cheat); the real one must
    // refuse a source that is not the cursor item without touching the
    // cursor.
    *pnCheat = 0;
    return 0;
}

BOOL ITEMSSwapWeaponSet(SGAMEDATA*, HUNIT, int32_t* pnCheat)
{
    // Stand-in: the weapon sets are not swapped (FALSE, no cheat); the real
    // swap tests every placement first and on failure leaves both sets and
    // the switch skills as they were.
    *pnCheat = 0;
    return 0;
}
