#pragma once
// Equipment appearance: for each of the 16 components of a unit, which
// graphic token its worn equipment shows and in which colour, through the
// process-wide appearance token table.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

constexpr int APPEARANCE_TOKENS = 255;
// The token and colour of a component that shows nothing.
constexpr uint8_t APPEARANCE_NONE = 255;

// One entry of the appearance token table.
struct SAPPEARANCETOKEN
{
    uint32_t dwCode;   // graphic code, 0 for an empty entry
    int32_t nItemType; // item type of the base item it came from
};

// Builds the token table from the base item and item type tables; load-all
// calls it once the tables are in place, so game threads only read it.
void INVENTORYBuildAppearanceTokens();
// Empties the token table (free-all).
void INVENTORYClearAppearanceTokens();
// The table entry, or null outside 0..254.
const SAPPEARANCETOKEN* INVENTORYGetAppearanceToken(int32_t nToken);
// The first token from 1 to 254 with the code, or APPEARANCE_NONE.
uint8_t INVENTORYFindAppearanceToken(uint32_t dwCode);

// Fills the tokens and colours of the components the unit's equipped items
// show; entries it does not decide keep what the caller put there (255).
void INVENTORYGetEquipmentComponents(HUNIT hUnit, uint8_t* pbTokens, uint8_t* pbColors);
