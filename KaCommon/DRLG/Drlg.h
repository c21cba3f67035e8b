#pragma once
// Act and level rules asked by level id.
// Null handles: none; every function takes a level id or an act number.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// The act of a level, counted from 0: below 40 act 0, below 75 act 1, below
// 103 act 2, below 109 act 3, below 1024 act 4, and 0 from 1024 on.
int32_t DrlgGetActNum(LEVELID eLevelId);
// 1 for the five town levels.
BOOL DrlgIsTownLevel(LEVELID eLevelId);
