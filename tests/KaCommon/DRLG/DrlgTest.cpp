// The act and the town rule of a level id.
#include <gtest/gtest.h>

#include <utility>

#include "KaCommon/DRLG/Drlg.h"

namespace
{

TEST(Drlg, ActOfALevel)
{
    // The values sit on both sides of each change of act, such as 39 and 40. Ids below 1 or above
    // 1023 fall back to act 0.
    const std::pair<LEVELID, int32_t> atCases[] = {
        {-1, 0},  {0, 0},   {1, 0},   {39, 0},  {40, 1},   {74, 1},   {75, 2},
        {102, 2}, {103, 3}, {108, 3}, {109, 4}, {1023, 4}, {1024, 0}, {5000, 0},
    };
    for (const auto& [eLevel, nAct] : atCases)
    {
        EXPECT_EQ(DrlgGetActNum(eLevel), nAct) << eLevel;
    }
}

TEST(Drlg, TownLevels)
{
    int nTowns = 0;
    for (LEVELID eLevel = 0; eLevel < 200; ++eLevel)
    {
        // Adds the rule's results, so it must return exactly 1 for a town.
        nTowns += DrlgIsTownLevel(eLevel);
    }
    EXPECT_EQ(nTowns, 5);
}

} // namespace
