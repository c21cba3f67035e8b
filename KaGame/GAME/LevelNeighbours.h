#pragma once
// Stand-in for the path placement of the rules library, which is not built
// yet.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// The path placement moves the path to the room only.
BOOL PathPlaceUnit(HPATH hPath, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY);
