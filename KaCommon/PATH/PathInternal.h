#pragma once
// What the path sources share beyond the module's interface: the standard
// footprint values and the position helpers.
#include <cstdint>

#include "KaCommon/PATH/Path.h"

constexpr uint32_t sgcMonsterMask = 0x0100; // monster footprints
constexpr uint32_t sgcCorpseMask = 0x8000;  // corpse footprints
constexpr int32_t sgcPlainPlusPattern = 5;  // the plus without a centre bit

// The path of a moving unit; null for a null unit, a static unit and a unit
// without one.
HPATH PathGetUnitPath(HUNIT hUnit);
// Keeps the pixel position in step with the fixed position (through its
// precise coordinates, 1/32 subtile).
void PathUpdateScreenPos(SPATH* ptPath);
// Puts the position at the centre of its subtile; the subtile, and so the
// room, stays the same.
void PathCentreInSubtile(SPATH* ptPath);
