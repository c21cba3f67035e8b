#pragma once
// The empty hooks the damage code calls, where a debugging build can watch a
// unit's damage: two values, two values with the name of a damage part, and
// six values.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

void DebugDamageHook(HUNIT hUnit, int32_t nValueA, int32_t nValueB);
void DebugDamageHookNamed(HUNIT hUnit, int32_t nValueA, int32_t nValueB, const char* szName);
void DebugDamageHookValues(HUNIT hUnit, int32_t nValue1, int32_t nValue2, int32_t nValue3, int32_t nValue4,
                           int32_t nValue5, int32_t nValue6);
