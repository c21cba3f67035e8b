#pragma once
// Sockets of an item: how many it may have and how the count is set, the rune
// word that the runes socketed in a normal item spell, and the tests by which
// vendors decide whether they may upgrade, name or socket an item.
//
// Null handles: a null unit, a unit that is not an item or an item without a
// type row reads as an item that may have no sockets (0, null, no change);
// ITEMSGetSockets and the vendor tests assert "hItem" instead. An item
// whose class has no base row fails "ptItemStats" everywhere.
#include <cstdint>

#include "KaCommon/DATATBLS/RuneWords.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/Units.h"

// The socket count is stat STAT_SOCKETS (ItemsQuery.h), set with ITEMFLAG_SOCKETED.
// No item has more sockets than this, whatever its size.
constexpr int32_t ITEMS_MAX_SOCKETS = 6;

// The maximum sockets for the item level: the type row's `maxsock1` up to
// level 25, `maxsock25` for 26 to 40, `maxsock40` above, lowered to the base
// row's `gemsockets`. 0 for null, a unit that is not an item or an item
// without a type row; an item without a base row fails "ptItemStats".
int32_t ITEMSGetMaxSockets(HUNIT hItem);
// Stat 194. Asserts "hItem" and "UnitGetType(hItem) == UNIT_ITEM".
int32_t ITEMSGetSockets(HUNIT hItem);
// Gives the item the wanted count raised to 1 and lowered to its cap: its
// size (width x height, at most 6), the quality's cap (magic 4, rare 2,
// crafted 3; set and unique 1, or the count they already have) and the
// maximum for its level. Sets ITEMFLAG_SOCKETED and stat 194; nothing
// happens when the cap is 0 or the unit is not an item.
void ITEMSSetSockets(HUNIT hItem, int32_t nWanted);
// The same without the quality's cap; a cap of 0 for the level still sets
// the flag with a count of 0.
void ITEMSSetSocketsAnyQuality(HUNIT hItem, int32_t nWanted);

// The first complete rune word row whose runes the item's socketed items are,
// in socket order, filling every socket, on an item of one of its types and
// of none of its excluded types; null for none. Only items below magic
// quality that are not quest items can spell one.
SRUNEWORD* ITEMSFindRuneWord(HUNIT hItem);

// Vendor tests. A null unit fails "hItem"; a unit that is not an item
// answers 0; an item without a base row fails "ptItemStats".
BOOL ITEMSCanUpgradeQuality(HUNIT hItem);
BOOL ITEMSIsNameable(HUNIT hItem);
BOOL ITEMSCanAddSockets(HUNIT hItem);
