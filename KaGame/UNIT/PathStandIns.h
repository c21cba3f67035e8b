#pragma once
// Stand-ins for the path and footprint operations of the rules library that
// the server units call and that are not built there yet. They keep the names
// and arguments of the real operations; footprints are not stamped. This file
// and its source go when the rules library gives these operations.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// Forced removal of the footprint of a unit that has a path.
void PathForceRemoveUnitCollision(HUNIT hUnit);
// Lifts the footprint, stores the path's own mask and stamps it again.
void PathSetCollisionMask(HPATH hPath, uint32_t dwMask);
