// The item services that are not built yet (see ItemsInternal.h and ItemsServices.h).
#include "KaCommon/Stats/Stats.h"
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

BOOL ITEMSScrollToBook(SGAMEDATA*, HUNIT, uint32_t, uint32_t)
{
    // Stand-in: scrolls are not put into tomes; the pick-up goes on.
    return 0;
}

BOOL ITEMSConsumeKey(SGAMEDATA*, HUNIT)
{
    // Stand-in: item use is not built yet, so no key is found (FALSE). The
    // real code uses up the first key of the inventory page and tells the
    // owner the new quantity.
    return 0;
}

BOOL ITEMSRechargeSkills(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: charged skills are not refilled yet (FALSE). The real code
    // sets each charged skill's charges to its maximum and tells the owner's
    // client of every entry it changed.
    return 0;
}
