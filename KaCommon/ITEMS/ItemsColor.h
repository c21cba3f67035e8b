#pragma once
// Item colour transforms: which colour makes an item special and the packed
// colour byte carried in packets and appearance arrays.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/KaCMP/KaCMPColor.h"
#include "Platform/Win32/Win32.h"

// The colours of the "colors" list.
constexpr int32_t ITEMS_COLOR_COUNT = 21;

// (transform table << 5) | colour, or 0 when the table is not 1..8 or the
// colour not 0..20.
uint8_t ITEMSPackColor(int32_t nTransform, int32_t nColor);
// The colour transform of an item, held by the unit (may be null), as worn or
// in the inventory view; null when the item has no colour. Where a colour is
// found by quality, affix or gem, its packed byte goes to pbColor (when not
// null); a state's colour leaves pbColor as it was.
HKACMPCOLORTRANSFORM ITEMSGetItemColor(HUNIT hUnit, HUNIT hItem, uint8_t* pbColor, BOOL bInventory);
