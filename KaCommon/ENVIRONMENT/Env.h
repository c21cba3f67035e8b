#pragma once
// Environment cycles: the day of each act.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

// The value of the act's current cycle, and the angle 0..359 of the time within it.
int32_t EnvGetCycleAngle(SACT* ptAct, int32_t* pnAngle);
