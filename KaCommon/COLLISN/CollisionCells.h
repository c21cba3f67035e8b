#pragma once
// Cell access shared by the collision sources (not exported).
#include <cstdint>

#include "KaCommon/COLLISN/Collision.h"

// The mask word of subtile (x, y) in the map; null when the map has no such cell.
uint16_t* CollisionMapCell(SCOLLISIONMAP* ptMap, int64_t nX, int64_t nY);
// The mask word of subtile (x, y) in the room (or near room) that holds it;
// null when it lies outside.
uint16_t* CollisionFindCell(HROOM hRoom, int32_t nX, int32_t nY);
// ORs or clears the bits in the cell; nothing for a null cell.
void CollisionChangeCell(uint16_t* pwCell, uint32_t dwMask, bool bSet);
// Whether the size code has a footprint shape (sizes 0 to 3).
bool CollisionIsKnownSize(int32_t nSize);
