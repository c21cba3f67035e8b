// The item services that are not built yet (see ItemsInternal.h).
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/DATATBLS/RowIds.h"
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

int32_t sItemsFindBodyLocation(SGAMEDATA*, HUNIT, HUNIT, BOOL)
{
    // Stand-in: no free body location is found, so picked-up items go to the
    // belt or the grid.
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

BOOL ITEMSScrollToBook(SGAMEDATA*, HUNIT, uint32_t, uint32_t)
{
    // Stand-in: scrolls are not put into tomes; the pick-up goes on.
    return 0;
}
