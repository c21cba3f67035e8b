// Packed stat values: by-time values over the day.
#include <gtest/gtest.h>

#include "KaCommon/ITEMS/ItemsPacked.h"

namespace
{

constexpr int32_t sPackByTime(int32_t nPeriod, int32_t nMin, int32_t nMax)
{
    return nPeriod | ((nMin + 256) << 2) | ((nMax + 256) << 12);
}

TEST(ItemsByTime, ValueFollowsTheDayAngle)
{
    struct SCASE
    {
        int32_t nPeriod, nMin, nMax, nAngle, nExpected;
    };
    const SCASE atCases[] = {
        {1, 10, 50, 90, 50},    // at the peak
        {1, 10, 50, 270, 10},   // half a day away
        {1, 10, 50, 180, 30},   // a quarter day away
        {1, 10, 50, 97, 50},    // 7 rounds to 0
        {1, 10, 50, 98, 47},    // 8 rounds to 15: 50 - 40 * 15 / 180
        {0, -20, 40, 359, 40},  // 359 rounds to 360 -> 359 -> 1 away
        {3, -256, 767, 0, 256}, // 270 away -> 90: 767 - 1023 * 90 / 180
        {2, 5, 5, 33, 5},
    };
    for (const SCASE& tCase : atCases)
    {
        int32_t nPeriod = -1;
        int32_t nMin = 0;
        int32_t nMax = 0;
        const int32_t nValue = sPackByTime(tCase.nPeriod, tCase.nMin, tCase.nMax);
        EXPECT_EQ(ITEMSGetByTimeValue(nValue, 123, tCase.nAngle, &nPeriod, &nMin, &nMax), tCase.nExpected)
            << tCase.nPeriod << " " << tCase.nAngle;
        EXPECT_EQ(nPeriod, tCase.nPeriod);
        EXPECT_EQ(nMin, tCase.nMin);
        EXPECT_EQ(nMax, tCase.nMax);
        EXPECT_EQ(ITEMSGetByTimeValue(nValue, 0, tCase.nAngle, nullptr, nullptr, nullptr), tCase.nExpected);
    }
}

} // namespace
