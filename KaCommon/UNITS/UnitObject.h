#pragma once
// Object units: the fields of the game server's object data that the rules
// read, and the small queries on object units and their objects rows.
//
// Null handles: these take an object unit that exists; a null unit fails an
// assertion and a unit of another type ends the process, except
// UnitTestObjectSubClass1, UnitHasModeCollision and UnitGetObjectFlags, which
// answer 0 for either.
#include <cstdint>

#include "KaCommon/UNITS/Units.h"

struct SOBJECTDATA;
struct SSHRINEDATA;

// The per-type data of an object unit. The game server fills it; the rules
// read the objects row, the flags and the shrine row.
struct SOBJECTUNITDATA
{
    const SOBJECTDATA* ptObjectData; // the object's objects row
    uint8_t bAttributes;             // the object's value by kind (trap, shrine, charges, destination)
    uint8_t bFlags;                  // meaning kept by the game server
    const SSHRINEDATA* ptShrineData; // none until set
    uint32_t nUserId;                // unit id + 1 of the last user of a shrine, 0 none
    // A portal's link, kept by the game server: the level it leads to, its
    // partner's position and the tile origin of the partner's room.
    int32_t eDestLevel;
    int32_t nPartnerX;
    int32_t nPartnerY;
    int32_t nTileX;
    int32_t nTileY;
};

// The objects row of an object; any other unit ends the process.
const SOBJECTDATA* UnitGetObjectRow(HUNIT hUnit);
const SSHRINEDATA* UnitGetShrineData(HUNIT hUnit);
void UnitSetShrineData(HUNIT hUnit, const SSHRINEDATA* ptShrine);
// The flags of an object (asserting that the unit is one).
uint8_t UnitGetObjectFlags(HUNIT hUnit);
void UnitSetObjectFlags(HUNIT hUnit, uint8_t bFlags);
BOOL UnitTestObjectFlags(HUNIT hUnit, uint8_t bFlags);
// Columns of an object's row; other units answer the neutral value named.
int32_t UnitIsDoor(HUNIT hUnit);              // 0
BOOL UnitTestObjectOrientation(HUNIT hUnit);  // asserts an object
BOOL UnitTestObjectSubClass1(HUNIT hUnit);    // 0
int32_t UnitHasModeCollision(HUNIT hUnit);    // 1
int32_t UnitGetObjectNameOffset(HUNIT hUnit); // 0
