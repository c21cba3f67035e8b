#pragma once
// Set items and set bonuses: which members of a set a unit wears, the bonus
// lists of a worn set item switched on and off by the members worn, and the
// wearer's list of the set's partial and full bonuses.
//
// Null handles: a null unit, a unit without an inventory or a unit that is not
// a set item has no set: readers answer 0, -1 or null as their comments say
// and updates do nothing.
#include <cstdint>

#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/UNITS/Units.h"

// What happened to the set item.
enum ITEMSSETOP : int32_t
{
    ITEMSSETOP_PUT_ON = 0,
    ITEMSSETOP_TAKEN_OFF = 1,
};

// The set item row of a set item (quality 5 with a file index in the table), or null.
const SSETITEMSTATS* ITEMSGetSetItemRow(HUNIT hItem);
// The row's position in its set, -1 without a row.
int32_t ITEMSGetSetItemPosition(HUNIT hItem);
// Bit p for each worn member of the item's set at position p (broken and
// disabled members do not count; the item itself only with bIncludeSelf).
uint32_t ITEMSGetWornSetMask(HUNIT hUnit, HUNIT hItem, BOOL bIncludeSelf);
// Brings the item's own bonus lists and the wearer's set list in line after
// the item was put on or taken off. 0 without a unit with an inventory or an item.
BOOL ITEMSUpdateSetBonuses(HUNIT hUnit, HUNIT hItem, int32_t eOp, BOOL bForce);
