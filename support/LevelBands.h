#pragma once
// The level-band rule of the tables' damage columns, read from the columns
// alone, for the tests that check the damage the game deals against its rows.
#include <algorithm>
#include <cstdint>

namespace katest
{

// The bands of a damage column ("MinLevDam1".."MinLevDam5", "EMinLev1"..
// "EMinLev5", "MinELev1".."MinELev5").
inline constexpr int32_t kDamageLevelBands = 5;

// What a damage column's bands add at the level: each level past the first
// adds its band's column, levels 2 to 8 the first, 9 to 16 the second, 17 to
// 22 the third, 23 to 28 the fourth and every level from 29 on the fifth.
// Nothing below level 2.
inline int64_t DamageLevelBandsGain(int32_t nLevel, const int32_t (&anBands)[kDamageLevelBands])
{
    // The last level of each band but the last, which has no end.
    constexpr int64_t anLast[kDamageLevelBands - 1] = {8, 16, 22, 28};
    int64_t nSum = 0;
    int64_t nFirst = 2; // the first level the band adds at
    for (int32_t nBand = 0; nBand < kDamageLevelBands && nFirst <= nLevel; ++nBand)
    {
        const int64_t nLast =
            nBand < kDamageLevelBands - 1 ? std::min<int64_t>(nLevel, anLast[nBand]) : nLevel;
        nSum += (nLast - nFirst + 1) * anBands[nBand];
        nFirst = nLast + 1;
    }
    return nSum;
}

} // namespace katest
