// Environment cycles: until the day cycle is built every act stands at
// angle 0 of cycle 0.
#include <gtest/gtest.h>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ENVIRONMENT/Env.h"

namespace
{

TEST(EnvTest, EveryActStandsAtAngleZeroOfCycleZero)
{
    SACT tAct{};
    for (SACT* ptAct : {&tAct, static_cast<SACT*>(nullptr)})
    {
        int32_t nAngle = 123;
        EXPECT_EQ(EnvGetCycleAngle(ptAct, &nAngle), 0);
        EXPECT_EQ(nAngle, 0);
        EXPECT_EQ(EnvGetCycleAngle(ptAct, nullptr), 0);
    }
}

} // namespace
