// The damage code's debugging hooks: they do nothing.
#include "KaGame/DEBUG/DebugDamage.h"

void DebugDamageHook(HUNIT, int32_t, int32_t) {}

void DebugDamageHookNamed(HUNIT, int32_t, int32_t, const char*) {}

void DebugDamageHookValues(HUNIT, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
