#pragma once
// Stat values that keep more than one number: skills with levels, charges
// and chances, skill tabs, and the by-time values that follow the day.
#include <cstdint>

// By-time value: period in bits 0-1, minimum + 256 in bits 2-11, maximum +
// 256 in bits 12-21.
constexpr int ITEM_BYTIME_VAL_BITS = 10;

// The value at a day angle (0..359): the maximum at the period's peak angle
// (period * 90), falling linearly to the minimum half a day away, with the
// distance rounded to the nearest 15 degrees. The outs (each may be null)
// receive the period, minimum and maximum.
int32_t ITEMSGetByTimeValue(int32_t nValue, int32_t nIgnored, int32_t nAngle, int32_t* pnPeriod, int32_t* pnMin,
                            int32_t* pnMax);
