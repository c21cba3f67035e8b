// Worn items over the body grid: hand weapons and the wielded weapon id, the
// way the hands hold their items, the searches of worn items and the equip
// check with its result codes.
#include "KaCommon/INVENTORY/InventoryBody.h"

#include <algorithm>
#include <iterator>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/INVENTORY/InventoryInternal.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"

namespace
{

// The last location that counts as worn (the second weapon set does not).
constexpr int32_t sgcLastWornLocation = INVBODYLOC_GLOVES;
constexpr int32_t sgcNoWieldedWeapon = -1;
// Components of the wielded and the other one-handed weapon.
constexpr int32_t sgcWieldedComponent = 5;
constexpr int32_t sgcOtherHandComponent = 6;
// Weapon class numbers drawn by hand (one-handed swinging, thrusting, hand to hand).
constexpr int32_t sgcOneHandedClasses[] = {2, 3, 12};
// Player classes that may hold two weapons: any two, or two claws.
constexpr int32_t sgcDualWieldClass = 4;
constexpr int32_t sgcClawWieldClass = 6;

// Covers empty hands as well as held items that no rule applies to, so -1 does not prove that the
// hands are empty.
constexpr int32_t HANDLING_NONE = -1;
constexpr int32_t HANDLING_TWO_ITEMS = 1;
constexpr int32_t HANDLING_BOTH_HANDS = 2;

bool sIsHand(int32_t nBodyLoc)
{
    return nBodyLoc == INVBODYLOC_RARM || nBodyLoc == INVBODYLOC_LARM || nBodyLoc == INVBODYLOC_RARM2 ||
           nBodyLoc == INVBODYLOC_LARM2;
}

// The other hand of a hand location of either weapon set.
int32_t sOtherHand(int32_t nBodyLoc)
{
    // Callers make sure of a hand location first. Anything else would fall into the default and be
    // answered with the right hand of the second set.
    switch (nBodyLoc)
    {
    case INVBODYLOC_RARM:
        return INVBODYLOC_LARM;
    case INVBODYLOC_LARM:
        return INVBODYLOC_RARM;
    case INVBODYLOC_RARM2:
        return INVBODYLOC_LARM2;
    default:
        return INVBODYLOC_RARM2;
    }
}

bool sIsWeapon(HUNIT hItem)
{
    return hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0;
}

// Has no null test of its own, unlike its neighbours, so callers rule out null first.
bool sIsEnabled(HUNIT hItem)
{
    return ITEMSIsNotDisabled(hItem) != 0;
}

// Signed, so that it compares directly with the wielded weapon id, whose empty value is -1.
int32_t sItemId(HUNIT hItem)
{
    return static_cast<int32_t>(UnitGetId(hItem));
}

// The unit may hold the item with one or both hands.
bool sIsOneOrTwoHanded(HUNIT hUnit, HUNIT hItem)
{
    // Without a unit the answer is no, and a two-handed item then counts as strictly two-handed in
    // the hand rules.
    return hUnit != nullptr && hItem != nullptr && ITEMSCanBeWieldedOneOrTwoHanded(hUnit, hItem) != 0;
}

// Looks at the item alone. An item can pass this test and sIsOneOrTwoHanded as well, so a rule
// meant for strictly two-handed items has to ask both.
bool sIsTwoHanded(HUNIT hItem)
{
    return hItem != nullptr && ITEMSIsTwoHanded(hItem) != 0;
}

// The hand item (left hand first) with the unit id, whatever its type.
HUNIT sFindHandItemById(SINVENTORY* hInventory, int32_t nItemId)
{
    // Searches the first weapon set only. An id that belongs to an item of the second set finds
    // nothing.
    for (const int32_t nBodyLoc : {INVBODYLOC_LARM, INVBODYLOC_RARM})
    {
        HUNIT hItem = INVENTORYGetBodyItemByLocation(hInventory, nBodyLoc);
        if (hItem != nullptr && sItemId(hItem) == nItemId)
        {
            return hItem;
        }
    }
    return nullptr;
}

// The first enabled item of the right hand, else the left, that passes the test.
template <typename TEST>
HUNIT sFirstEnabledHandItem(SINVENTORY* hInventory, int32_t* pnBodyLoc, TEST&& fnTest)
{
    // The right hand comes first here, the reverse of sFindHandItemById. With weapons in both
    // hands the right one is reported even when the left one is wielded.
    for (const int32_t nBodyLoc : {INVBODYLOC_RARM, INVBODYLOC_LARM})
    {
        HUNIT hItem = INVENTORYGetBodyItemByLocation(hInventory, nBodyLoc);
        if (hItem != nullptr && sIsEnabled(hItem) && fnTest(hItem))
        {
            // Written on a hit only; after a miss the caller's variable keeps its old value.
            if (pnBodyLoc != nullptr)
            {
                *pnBodyLoc = nBodyLoc;
            }
            return hItem;
        }
    }
    return nullptr;
}

// Walks the body grid's items in placing order from the start item itself
// (null: the first) and answers the first worn one that passes the test.
template <typename TEST> HUNIT sFindWornItem(SINVENTORY* hInventory, HUNIT hStart, TEST&& fnTest)
{
    const SINVENTORYGRID* ptGrid = InventoryFindBodyGrid(hInventory);
    if (ptGrid == nullptr)
    {
        return nullptr;
    }
    if (hStart != nullptr)
    {
        // The walk follows the links of the start item, so an item of another inventory or grid
        // would lead it along a foreign chain. The node stores the grid number plus one.
        const SITEMNODE* ptNode = InventoryGetNode(hStart);
        if (ptNode == nullptr || ptNode->ptOwnerInventory != hInventory ||
            ptNode->nGridPlusOne != INVENTORY_GRID_BODY + 1)
        {
            return nullptr;
        }
    }
    // The start item is tested too. To go on after a hit, pass the item that follows it; passing
    // the hit itself returns it again.
    for (HUNIT hItem = hStart != nullptr ? hStart : ptGrid->hFirstItem; hItem != nullptr;
         hItem = InventoryGetNode(hItem)->ptGridNext)
    {
        // In the body grid x is the body location. Second-set items are skipped without ending the
        // walk, because the chain runs in placing order and worn items may follow them.
        if (UnitGetPosX(hItem) <= sgcLastWornLocation && fnTest(hItem))
        {
            return hItem;
        }
    }
    return nullptr;
}

// Whether a player or monster may hold two weapons together.
bool sCanHoldTwoWeapons(HUNIT hUnit, HUNIT hItemA, HUNIT hItemB)
{
    if (hUnit == nullptr)
    {
        return false;
    }
    // Class numbers mean something only together with the unit type, so they are compared inside
    // the switch.
    const int32_t nClass = UnitGetClass(hUnit);
    const bool bBothClaws = ITEMSIsA(hItemA, ITEMTYPE_CLAW) != 0 && ITEMSIsA(hItemB, ITEMTYPE_CLAW) != 0;
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        return nClass == sgcDualWieldClass || (nClass == sgcClawWieldClass && bBothClaws);
    case UNIT_MONSTER:
        if (nClass == MONSTER_TWIN_CLAW_STALKER || nClass == MONSTER_TWIN_CLAW_PROWLER)
        {
            return bBothClaws;
        }
        // Any two weapons will do for this range. It relies on the order of the monster numbers:
        // an entry inserted between the two ends gains the same right.
        return nClass >= MONSTER_PIT_JUMPER && nClass <= MONSTER_MIRE_WARDEN;
    default:
        return false;
    }
}

// Whether one item shoots what the other is.
bool sShootsOther(HUNIT hLauncher, HUNIT hAmmo)
{
    // The test above 0 keeps an item that shoots nothing from being matched against a type number
    // that is not a real one.
    const int32_t nShoots = ITEMSGetShootsType(hLauncher);
    return nShoots > 0 && ITEMSIsA(hAmmo, nShoots) != 0;
}

// The order of the rules matters. A two-handed launcher with its own ammunition must be accepted
// first, since the quiver rule and the two-handed rule below would each refuse that pair. Swapping
// the two items does not change the answer.
bool sInventoryHandItemsCompatible(HUNIT hUnit, HUNIT hItemA, HUNIT hItemB)
{
    if (hItemA == nullptr || hItemB == nullptr)
    {
        return true;
    }
    if (sShootsOther(hItemA, hItemB) || sShootsOther(hItemB, hItemA))
    {
        return true;
    }
    // A quiver that gets this far is not shot by the other item, so it fits with nothing.
    if (ITEMSGetQuiverType(hItemA) > 0 || ITEMSGetQuiverType(hItemB) > 0)
    {
        return false;
    }
    for (HUNIT hItem : {hItemA, hItemB})
    {
        if (sIsTwoHanded(hItem) && !sIsOneOrTwoHanded(hUnit, hItem))
        {
            return false;
        }
    }
    const bool bWeaponA = sIsWeapon(hItemA);
    const bool bWeaponB = sIsWeapon(hItemB);
    if (!bWeaponA || !bWeaponB)
    {
        // True for exactly one weapon: weapon and shield pass, two shields do not.
        return bWeaponA != bWeaponB;
    }
    return sCanHoldTwoWeapons(hUnit, hItemA, hItemB);
}

// The result of the hand rules for a hand location.
int32_t sCanEquipInHand(HUNIT hUnit, SINVENTORY* hInventory, int32_t nBodyLoc, HUNIT hItem)
{
    // Expects one of the four hand locations. The checks on the item itself are done earlier, in
    // INVENTORYCanEquipItem.
    HUNIT hCurrent = INVENTORYGetBodyItemByLocation(hInventory, nBodyLoc);
    HUNIT hOther = INVENTORYGetBodyItemByLocation(hInventory, sOtherHand(nBodyLoc));
    if (hItem == nullptr)
    {
        if (hCurrent != nullptr)
        {
            return INVEQUIP_OCCUPIED;
        }
        // An empty hand may still be taken up by a weapon in the other one. The unit is not asked,
        // so a weapon it could hold in one hand is reported as well.
        return sIsTwoHanded(hOther) ? INVEQUIP_OTHER_TWOHANDED : INVEQUIP_NO;
    }
    // Compared with the other hand only, because the item in this hand would make way. An empty
    // other hand always fits.
    const bool bCompatible = sInventoryHandItemsCompatible(hUnit, hItem, hOther);
    if (hCurrent == nullptr)
    {
        return bCompatible ? INVEQUIP_FREE : INVEQUIP_REMOVE_OTHER;
    }
    // Tested before compatibility, so a stackable item joins the stack whatever the other hand
    // holds.
    if (ITEMSCanStack(hCurrent, hItem))
    {
        return INVEQUIP_STACK;
    }
    if (bCompatible)
    {
        return INVEQUIP_SWAP;
    }
    int32_t nX = 0;
    int32_t nY = 0;
    // Two items have to leave here. With sword and shield worn, a strictly two-handed axe for the
    // sword hand clashes with the shield: the result is 7 if the shield finds room on the main
    // page, else 0. The position found is dropped and nothing is moved.
    if (hOther != nullptr &&
        INVENTORYFindFreePosition(hInventory, hOther, InventoryGetPageZeroRecord(hUnit), &nX, &nY, 0))
    {
        return INVEQUIP_SWAP_OTHER_TO_PAGE;
    }
    return INVEQUIP_NO;
}

} // namespace

HUNIT INVENTORYGetBodyItemByLocation(SINVENTORY* hInventory, int32_t nBodyLoc)
{
    const SINVENTORYGRID* ptGrid = InventoryFindBodyGrid(hInventory);
    // The grid's own width is checked besides the fixed limit, so that a narrower body grid is not
    // read past its end.
    if (ptGrid == nullptr || nBodyLoc < 0 || nBodyLoc >= INVENTORY_BODY_CELLS || nBodyLoc >= ptGrid->nWidth)
    {
        return nullptr;
    }
    return InventoryGetCell(ptGrid, nBodyLoc, 0);
}

int32_t INVENTORYGetItemBodyCell(SINVENTORY* hInventory, HUNIT hItem)
{
    const int32_t nX = INVENTORYGetItemX(hInventory, hItem);
    // A 0 is ambiguous: it also stands for second-set locations, units that are not items and
    // invalid inventories.
    return nX <= sgcLastWornLocation ? nX : 0;
}

int32_t INVENTORYGetItemX(SINVENTORY* hInventory, HUNIT hItem)
{
    // Only the validity of the inventory is checked, not that the item lies in it or in its body
    // grid. For an item on a page the result is a page column.
    if (!InventoryIsValid(hInventory) || InventoryGetNode(hItem) == nullptr)
    {
        return 0;
    }
    return UnitGetPosX(hItem);
}

HUNIT INVENTORYGetWieldedWeapon(SINVENTORY* hInventory)
{
    if (!InventoryIsValid(hInventory) || hInventory->nWieldedWeaponId == sgcNoWieldedWeapon)
    {
        return nullptr;
    }
    // The id is looked up in the hands on each call, so an id whose item has left them gives null.
    // The weapon test is needed because INVENTORYUpdateWieldedWeaponOnRemove may store the id of a
    // shield.
    HUNIT hItem = sFindHandItemById(hInventory, hInventory->nWieldedWeaponId);
    return sIsWeapon(hItem) ? hItem : nullptr;
}

HUNIT INVENTORYGetOtherHandWeapon(SINVENTORY* hInventory)
{
    HUNIT hWielded = INVENTORYGetWieldedWeapon(hInventory);
    if (hWielded == nullptr)
    {
        return nullptr;
    }
    HUNIT hLeft = INVENTORYGetBodyItemByLocation(hInventory, INVBODYLOC_LARM);
    HUNIT hRight = INVENTORYGetBodyItemByLocation(hInventory, INVBODYLOC_RARM);
    // The wielded weapon lies in one of the two hands, so the remaining hand is the other one.
    HUNIT hOther = hWielded == hLeft ? hRight : hLeft;
    return sIsWeapon(hOther) ? hOther : nullptr;
}

BOOL INVENTORYGetHandWeapon(SINVENTORY* hInventory, HUNIT* phItem, int32_t* pnBodyLoc, BOOL* pbInUse)
{
    if (pbInUse != nullptr)
    {
        *pbInUse = 0;
    }
    HUNIT hItem = sFirstEnabledHandItem(hInventory, pnBodyLoc, &sIsWeapon);
    if (phItem != nullptr)
    {
        *phItem = hItem;
    }
    if (hItem == nullptr)
    {
        return 0;
    }
    // An item was found, so the inventory has a body grid and its id field can be read.
    if (pbInUse != nullptr)
    {
        *pbInUse = sItemId(hItem) == hInventory->nWieldedWeaponId ? 1 : 0;
    }
    return 1;
}

BOOL INVENTORYGetHandItemType51(SINVENTORY* hInventory, HUNIT* phItem)
{
    HUNIT hItem = sFirstEnabledHandItem(
        hInventory, nullptr, [](HUNIT hCandidate) { return ITEMSIsA(hCandidate, ITEMTYPE_ANY_SHIELD) != 0; });
    if (phItem != nullptr)
    {
        *phItem = hItem;
    }
    return hItem != nullptr ? 1 : 0;
}

BOOL INVENTORYHasHandWeaponClass(SINVENTORY* hInventory, uint32_t dwWeaponClass)
{
    for (const int32_t nBodyLoc : {INVBODYLOC_LARM, INVBODYLOC_RARM})
    {
        HUNIT hItem = INVENTORYGetBodyItemByLocation(hInventory, nBodyLoc);
        if (hItem != nullptr && sIsEnabled(hItem) && ITEMSHasWeaponClass(hItem, dwWeaponClass))
        {
            return 1;
        }
    }
    return 0;
}

BOOL INVENTORYHasTorsoArmor(SINVENTORY* hInventory)
{
    HUNIT hItem = INVENTORYGetBodyItemByLocation(hInventory, INVBODYLOC_TORSO);
    // Whether the armor is enabled plays no part, unlike in the hand searches.
    return hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_BODY_ARMOR) != 0 ? 1 : 0;
}

HUNIT INVENTORYGetBodyItemByComponent(SINVENTORY* hInventory, int32_t nComponent)
{
    // With no wielded weapon this is null and matches no item, so one-handed weapons in both hands
    // count as component 6.
    HUNIT hWielded = INVENTORYGetWieldedWeapon(hInventory);
    // Goes by location number, not placing order: of several matches the lowest location wins.
    for (int32_t nBodyLoc = INVBODYLOC_NONE; nBodyLoc <= sgcLastWornLocation; ++nBodyLoc)
    {
        HUNIT hItem = INVENTORYGetBodyItemByLocation(hInventory, nBodyLoc);
        if (hItem == nullptr)
        {
            continue;
        }
        const int32_t nWeaponClass = ITEMSGetWeaponClassId(hItem);
        const bool bOneHanded = std::find(std::begin(sgcOneHandedClasses), std::end(sgcOneHandedClasses),
                                          nWeaponClass) != std::end(sgcOneHandedClasses);
        // A weapon of these classes is judged by its hand role alone and never falls back to its
        // base component.
        if (bOneHanded)
        {
            const int32_t nDrawnAs = hItem == hWielded ? sgcWieldedComponent : sgcOtherHandComponent;
            if (nComponent == nDrawnAs)
            {
                return hItem;
            }
        }
        else if (ITEMSGetComponent(hItem) == nComponent)
        {
            return hItem;
        }
    }
    return nullptr;
}

void INVENTORYGetOtherHandItem(HUNIT hUnit, SINVENTORY* hInventory, HUNIT* phItem, int32_t nBodyLoc)
{
    const int32_t nHandling = INVENTORYGetWeaponHandling(hUnit, hInventory);
    // A value already in the output is kept, so callers must set it to null beforehand. Handling 2
    // also covers a launcher with its quiver; with a single weapon, asking from the hand that
    // holds it yields null.
    if (phItem == nullptr || *phItem != nullptr ||
        (nBodyLoc != INVBODYLOC_RARM && nBodyLoc != INVBODYLOC_LARM) || nHandling != HANDLING_BOTH_HANDS)
    {
        return;
    }
    *phItem = INVENTORYGetBodyItemByLocation(hInventory, sOtherHand(nBodyLoc));
}

int32_t INVENTORYGetWeaponHandling(HUNIT hUnit, SINVENTORY* hInventory)
{
    HUNIT hLeft = INVENTORYGetBodyItemByLocation(hInventory, INVBODYLOC_LARM);
    HUNIT hRight = INVENTORYGetBodyItemByLocation(hInventory, INVBODYLOC_RARM);
    if (hLeft == nullptr && hRight == nullptr)
    {
        return HANDLING_NONE;
    }
    if (hLeft != nullptr && hRight != nullptr)
    {
        // Must come before the two-handed test. A sword usable either way gives 2 when held alone
        // and 1 beside a shield, while a strictly two-handed launcher with its ammunition gives 2.
        if (sIsOneOrTwoHanded(hUnit, hLeft) || sIsOneOrTwoHanded(hUnit, hRight))
        {
            return HANDLING_TWO_ITEMS;
        }
        return sIsTwoHanded(hLeft) || sIsTwoHanded(hRight) ? HANDLING_BOTH_HANDS : HANDLING_NONE;
    }
    HUNIT hItem = hLeft != nullptr ? hLeft : hRight;
    return sIsTwoHanded(hItem) || sIsOneOrTwoHanded(hUnit, hItem) ? HANDLING_BOTH_HANDS : HANDLING_NONE;
}

void INVENTORYUpdateWieldedWeaponOnEquip(SINVENTORY* hInventory, HUNIT hItem)
{
    if (!InventoryIsValid(hInventory) || !sIsWeapon(hItem))
    {
        return;
    }
    // Read from the item, so it must already name the new hand when this is called.
    const uint8_t nBodyLoc = ITEMSGetBodyLocation(hItem);
    if (nBodyLoc != INVBODYLOC_RARM && nBodyLoc != INVBODYLOC_LARM)
    {
        return;
    }
    HUNIT hCurrent = hInventory->nWieldedWeaponId != sgcNoWieldedWeapon
                         ? sFindHandItemById(hInventory, hInventory->nWieldedWeaponId)
                         : nullptr;
    // A real weapon in use keeps its place when a second one arrives. The id passes on when it
    // names no hand item, a non-weapon or a throwing potion.
    const bool bReplace =
        hCurrent == nullptr || !sIsWeapon(hCurrent) || ITEMSIsA(hCurrent, ITEMTYPE_THROWING_POTION) != 0;
    if (sIsEnabled(hItem) && bReplace)
    {
        hInventory->nWieldedWeaponId = sItemId(hItem);
    }
    else if (hInventory->nWieldedWeaponId == sItemId(hItem))
    {
        hInventory->nWieldedWeaponId = sgcNoWieldedWeapon;
    }
}

void INVENTORYUpdateWieldedWeaponOnRemove(SINVENTORY* hInventory, HUNIT hItem)
{
    if (!InventoryIsValid(hInventory) || !sIsWeapon(hItem))
    {
        return;
    }
    // Cleared before the other hand is looked at, so the id is empty if nothing there can take
    // over.
    if (hInventory->nWieldedWeaponId == sItemId(hItem))
    {
        hInventory->nWieldedWeaponId = sgcNoWieldedWeapon;
    }
    // The item must still carry the location it is leaving, since that decides which hand is
    // asked.
    const uint8_t nBodyLoc = ITEMSGetBodyLocation(hItem);
    if (nBodyLoc != INVBODYLOC_RARM && nBodyLoc != INVBODYLOC_LARM)
    {
        return;
    }
    // The other hand's item takes over, whatever its type.
    HUNIT hOther = INVENTORYGetBodyItemByLocation(hInventory, sOtherHand(nBodyLoc));
    // If axe 17 is removed beside shield 23, the id becomes 23 and INVENTORYGetWieldedWeapon gives
    // null. Equipping mace 31 then replaces it, because 23 is not a weapon.
    if (hOther != nullptr && hOther != hItem && sIsEnabled(hOther))
    {
        hInventory->nWieldedWeaponId = sItemId(hOther);
    }
}

HUNIT INVENTORYFindWornItemOfType(SINVENTORY* hInventory, int32_t nItemType, HUNIT hStart)
{
    return sFindWornItem(hInventory, hStart,
                         [nItemType](HUNIT hItem) { return ITEMSIsA(hItem, nItemType) != 0; });
}

HUNIT INVENTORYFindBodyItemByCode(SINVENTORY* hInventory, uint32_t dwCode, HUNIT hStart)
{
    // The code is resolved once to an item table row, which is what the class of an item unit
    // holds. An unknown code ends the search here.
    const int nItemIndex = DataTablesGetItemIndexByCode(dwCode);
    if (nItemIndex < 0)
    {
        return nullptr;
    }
    return sFindWornItem(hInventory, hStart,
                         [nItemIndex](HUNIT hItem) { return UnitGetClass(hItem) == nItemIndex; });
}

int32_t INVENTORYCountWornSetItems(SINVENTORY* hInventory, int32_t nFileIndex)
{
    const SINVENTORYGRID* ptGrid = InventoryFindBodyGrid(hInventory);
    int32_t nCount = 0;
    for (HUNIT hItem = ptGrid != nullptr ? ptGrid->hFirstItem : nullptr; hItem != nullptr;
         hItem = InventoryGetNode(hItem)->ptGridNext)
    {
        const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
        // Counts pieces, not different ones: two worn items of the same row count as 2.
        if (ptItemData != nullptr && UnitGetPosX(hItem) <= sgcLastWornLocation &&
            ptItemData->nQuality == ITEMQUALITY_SET && ptItemData->nFileIndex == nFileIndex)
        {
            ++nCount;
        }
    }
    return nCount;
}

BOOL INVENTORYFindFreePositionForBodyItem(SINVENTORY* hInventory, void* /*pIgnored*/, int32_t nBodyLoc,
                                          int32_t nInventoryRecord)
{
    HUNIT hItem = INVENTORYGetBodyItemByLocation(hInventory, nBodyLoc);
    int32_t nX = 0;
    int32_t nY = 0;
    // Only asks whether there is room; the position is discarded. An empty location gives 0, just
    // like a full page.
    return hItem != nullptr ? INVENTORYFindFreePosition(hInventory, hItem, nInventoryRecord, &nX, &nY, 0) : 0;
}

int32_t INVENTORYCanEquipItem(HUNIT hUnit, int32_t nBodyLoc, HUNIT hItem, BOOL bSkipRequirements)
{
    if (hUnit == nullptr || !InventoryIsValid(hUnit->ptInventory))
    {
        return INVEQUIP_NO;
    }
    SINVENTORY* hInventory = hUnit->ptInventory;
    if (hItem != nullptr)
    {
        if (InventoryGetNode(hItem) == nullptr ||
            !ITEMSCheckBodyLocation(hItem, nBodyLoc, __FILE__, __LINE__))
        {
            return INVEQUIP_NO;
        }
        // The flag waives only the requirements; the body location must suit the item in either
        // case.
        if (!bSkipRequirements && !ITEMSCheckRequirements(hItem, hUnit, 0, nullptr, nullptr, nullptr))
        {
            return INVEQUIP_NO;
        }
    }
    // Stricter than INVENTORYGetBodyItemByLocation, which also reads location INVBODYLOC_NONE.
    // This also covers calls without an item, which skip the checks above.
    if (nBodyLoc <= INVBODYLOC_NONE || nBodyLoc >= INVENTORY_BODY_CELLS)
    {
        return INVEQUIP_NO;
    }
    if (sIsHand(nBodyLoc))
    {
        return sCanEquipInHand(hUnit, hInventory, nBodyLoc, hItem);
    }
    // Outside the hands no second location matters and stacking is not considered, so an occupied
    // location always means a swap.
    const bool bOccupied = INVENTORYGetBodyItemByLocation(hInventory, nBodyLoc) != nullptr;
    if (hItem != nullptr)
    {
        return bOccupied ? INVEQUIP_SWAP : INVEQUIP_FREE;
    }
    return bOccupied ? INVEQUIP_OCCUPIED : INVEQUIP_NO;
}
