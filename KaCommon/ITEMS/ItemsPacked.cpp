// Packed stat values: the unpacking and evaluation of values that keep more
// than one number in one stat.
#include "KaCommon/ITEMS/ItemsPacked.h"

#include <cstdlib>

namespace
{

constexpr uint32_t sgcByTimeFieldMask = (1u << ITEM_BYTIME_VAL_BITS) - 1;
constexpr int32_t sgcByTimeBias = 256;
constexpr int32_t sgcDegreesPerPeriod = 90;
constexpr int32_t sgcAngleStep = 15;
constexpr int32_t sgcHalfDay = 180;
constexpr int32_t sgcLastAngle = 359;

} // namespace

int32_t ITEMSGetByTimeValue(int32_t nValue, int32_t /*nIgnored*/, int32_t nAngle, int32_t* pnPeriod,
                            int32_t* pnMin, int32_t* pnMax)
{
    const auto dwValue = static_cast<uint32_t>(nValue);
    const int32_t nPeriod = static_cast<int32_t>(dwValue & 0x3);
    const int32_t nMin = static_cast<int32_t>((dwValue >> 2) & sgcByTimeFieldMask) - sgcByTimeBias;
    const int32_t nMax = static_cast<int32_t>((dwValue >> (2 + ITEM_BYTIME_VAL_BITS)) & sgcByTimeFieldMask) -
                         sgcByTimeBias;
    if (pnPeriod != nullptr)
    {
        *pnPeriod = nPeriod;
    }
    if (pnMin != nullptr)
    {
        *pnMin = nMin;
    }
    if (pnMax != nullptr)
    {
        *pnMax = nMax;
    }
    // Distance from the peak, rounded to the nearest step of 15 degrees.
    const int64_t nAway = std::llabs(static_cast<int64_t>(nAngle) - nPeriod * sgcDegreesPerPeriod);
    int64_t nDistance = (nAway + sgcAngleStep / 2) / sgcAngleStep * sgcAngleStep;
    if (nDistance < 1)
    {
        nDistance = 0;
    }
    else if (nDistance >= sgcLastAngle)
    {
        nDistance = sgcLastAngle;
    }
    if (nDistance > sgcHalfDay)
    {
        nDistance = 2 * sgcHalfDay - nDistance;
    }
    return static_cast<int32_t>(nMax - (static_cast<int64_t>(nMax) - nMin) * nDistance / sgcHalfDay);
}
