// Level bands and the diminishing curve shared by the skill and missile rules.
#include "KaCommon/SKILLS/SkillsBands.h"

#include <algorithm>
#include <array>

namespace
{

// The last level of each band; the last band has no end.
constexpr std::array<int64_t, NUM_DAMAGE_LEVEL_BANDS - 1> sgcnDamageBandEnds = {8, 16, 22, 28};
constexpr std::array<int64_t, NUM_LENGTH_LEVEL_BANDS - 1> sgcnLengthBandEnds = {8, 16};

// Levels 2 and up count from level 1: each band adds its column once for
// every level of it that the level has passed. In 64 bits, wrapped to 32.
template <size_t N, size_t M>
int32_t sSumBands(int32_t nLevel, const int32_t (&anColumns)[N], const std::array<int64_t, M>& anEnds)
{
    static_assert(M + 1 == N);
    int64_t nSum = 0;
    int64_t nStart = 1;
    for (size_t nBand = 0; nBand < N && nLevel > nStart; ++nBand)
    {
        const int64_t nEnd = nBand < M ? std::min<int64_t>(nLevel, anEnds[nBand]) : nLevel;
        nSum += (nEnd - nStart) * anColumns[nBand];
        nStart = nEnd;
    }
    return static_cast<int32_t>(nSum);
}

} // namespace

int32_t SkillsSumLevelBands(int32_t nLevel, const int32_t (&anColumns)[NUM_DAMAGE_LEVEL_BANDS])
{
    return sSumBands(nLevel, anColumns, sgcnDamageBandEnds);
}

int32_t SkillsSumLengthBands(int32_t nLevel, const int32_t (&anColumns)[NUM_LENGTH_LEVEL_BANDS])
{
    return sSumBands(nLevel, anColumns, sgcnLengthBandEnds);
}

int32_t SkillsCalcDiminishing(int32_t nLevel, int32_t nLow, int32_t nHigh)
{
    const int64_t nDivisor = static_cast<int64_t>(nLevel) + 6;
    if (nDivisor == 0)
    {
        return nHigh;
    }
    const int64_t nCurve = static_cast<int64_t>(nLevel) * 110 / nDivisor;
    const int64_t nValue = nLow + nCurve * (static_cast<int64_t>(nHigh) - nLow) / 100;
    return static_cast<int32_t>(std::min<int64_t>(nHigh, nValue));
}
