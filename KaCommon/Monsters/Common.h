#pragma once
// Entry points that accept arguments and do nothing, kept for their callers.
#include <cstdint>

// An entry point that takes nothing and does nothing (a step of load-all and free-all).
void CommonNullFunction();
void CommonNullFunction1Arg(void* pIgnored);
void CommonNullFunction2Args(void* pFirst, int32_t nSecond);
void CommonNullFunction3Args(void* pFirst, int32_t nSecond, int32_t nThird);
