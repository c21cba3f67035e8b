#pragma once
// Environment cycles: the day of each act.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

// The value of the act's current cycle, and the angle 0..359 of the time
// within it (stored when pnAngle is not null). Until the day cycle is built
// every act answers cycle 0 at angle 0.
int32_t EnvGetCycleAngle(SACT* ptAct, int32_t* pnAngle);
