// Environment cycles: the day of an act, its cycle switches and speeds, the
// special cycles and the light of level 120.
#include <gtest/gtest.h>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ENVIRONMENT/Env.h"

namespace
{

// Drives the day clock of an act through its public calls and checks the resulting cycle, time,
// angle and light. The fixture allocates an environment from its own pool and hangs it on a bare
// act, and the environment is freed before the pool that holds it. Time counts in units of which
// nLength make one degree, so a normal day is 360 * 128 units and a special day 360 * 4.
class EnvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hPool = PaluCreatePool("EnvTest");
        m_tAct.hPool = m_hPool;
        m_tAct.ptEnvironment = EnvAlloc(m_hPool);
    }
    void TearDown() override
    {
        EnvFree(m_hPool, m_tAct.ptEnvironment);
        PaluFreePool(m_hPool);
    }
    SENVIRONMENT& Env() { return *m_tAct.ptEnvironment; }

    HPALUPOOL m_hPool = nullptr;
    SACT m_tAct{};
};

TEST_F(EnvTest, AFreshDayStandsAtNoonOfCycleTwoInWhiteLight)
{
    int32_t nCycle = -1;
    int32_t nTime = -1;
    BOOL bSpecial = -1;
    EnvGetState(&m_tAct, &nCycle, &nTime, &bSpecial);
    EXPECT_EQ(nCycle, 2);
    EXPECT_EQ(nTime, 0);
    EXPECT_EQ(bSpecial, 0);
    EXPECT_EQ(EnvGetCycleLength(&m_tAct), 128);
    EXPECT_EQ(EnvGetIntensity(&m_tAct), 128);
    uint8_t bRed = 0, bGreen = 0, bBlue = 0;
    EnvGetColour(&m_tAct, &bRed, &bGreen, &bBlue);
    EXPECT_EQ(bRed, 255);
    EXPECT_EQ(bGreen, 255);
    EXPECT_EQ(bBlue, 255);
}

TEST_F(EnvTest, TheCycleSwitchesAtTheFirstTickPastItsStart)
{
    int32_t nTicks = 0;
    while (Env().nCycle == 2)
    {
        EnvUpdate(&m_tAct, 0);
        ++nTicks;
    }
    // After 160 * 128 = 20480 ticks the time stands exactly on the start of cycle 3, yet cycle 2
    // still holds. The next tick switches the cycle without moving the time, hence the + 1 here
    // and not below.
    EXPECT_EQ(nTicks, 160 * 128 + 1);
    EXPECT_EQ(Env().nCycle, 3);
    EXPECT_EQ(Env().nTime, 160 * 128);
    int32_t nAngle = 0;
    EXPECT_EQ(EnvGetCycleAngle(&m_tAct, &nAngle), 1);
    EXPECT_EQ(nAngle, 160);
}

TEST_F(EnvTest, CycleOneLastsOneTick)
{
    EnvSetCycle(&m_tAct, nullptr, 1, 340 * 128, 0);
    EXPECT_EQ(EnvUpdate(&m_tAct, 0), 1);
    EXPECT_EQ(Env().nCycle, 2);
    EXPECT_EQ(Env().nTime, 0);
}

TEST_F(EnvTest, TicksRunFasterAtNightAndInTheSiegeAct)
{
    struct SCASE
    {
        int32_t nCycle;
        int32_t nTime;
        int32_t nAct;
        int32_t nStep;
    };
    // The step depends on cycle and act: cycle 5 doubles it in act 0 and makes it 10 in act 2,
    // while act 3 takes 16 in both cycles.
    const SCASE atCases[] = {
        {2, 5, 0, 1},  {5, 200 * 128 + 5, 0, 2},  {5, 200 * 128 + 5, 2, 10},
        {2, 5, 3, 16}, {5, 200 * 128 + 5, 3, 16},
    };
    for (const SCASE& tCase : atCases)
    {
        EnvSetCycle(&m_tAct, nullptr, tCase.nCycle, tCase.nTime, 0);
        const int32_t nBefore = Env().nTime;
        EnvUpdate(&m_tAct, tCase.nAct);
        EXPECT_EQ(Env().nTime - nBefore, tCase.nStep) << tCase.nCycle << " " << tCase.nAct;
    }
}

TEST_F(EnvTest, UpdateReportsAnAngleMovedBySeventeenDegrees)
{
    int32_t nReports = 0;
    int32_t nReportTick = 0;
    // At one unit per tick, 17 degrees take 17 * 128 = 2176 ticks. The loop ends on that tick, so
    // a single report is expected and it must be the last tick.
    for (int32_t nTick = 1; nTick <= 17 * 128; ++nTick)
    {
        if (EnvUpdate(&m_tAct, 0))
        {
            ++nReports;
            nReportTick = nTick;
        }
    }
    EXPECT_EQ(nReports, 1);
    EXPECT_EQ(nReportTick, 17 * 128);
    EXPECT_EQ(Env().nLastAngle, 17);
}

TEST_F(EnvTest, SetCycleKeepsATimeOfAFullDayAndWrapsOneMore)
{
    // The wrap tests for more than a full day: 46080 is kept as it is, and 46081 goes back to 0.
    EnvSetCycle(&m_tAct, nullptr, 4, 360 * 128, 0);
    EXPECT_EQ(Env().nTime, 360 * 128);
    EnvSetCycle(&m_tAct, nullptr, 4, 360 * 128 + 1, 0);
    EXPECT_EQ(Env().nTime, 0);
    EXPECT_EQ(Env().nValue, 1);
    EXPECT_EXIT(EnvSetCycle(&m_tAct, nullptr, -1, 0, 0), ::testing::ExitedWithCode(255), "nIndex >= 0");
    EXPECT_EXIT(EnvSetCycle(&m_tAct, nullptr, NUM_CYCLES, 0, 0), ::testing::ExitedWithCode(255),
                "nIndex < NUM_CYCLES");
    EXPECT_EXIT(EnvSetCycle(&m_tAct, nullptr, 0, -1, 0), ::testing::ExitedWithCode(255), "nAngle >= 0");
}

TEST_F(EnvTest, SpecialCyclesAreShortAndDarkUntilNormalCyclesReturn)
{
    EnvSetSpecialCycles(&m_tAct);
    // The special cycle 0 starts at 300 degrees of the short day.
    EXPECT_EQ(Env().nCycle, 0);
    EXPECT_EQ(Env().nTime, 300 * 4);
    EXPECT_EQ(Env().bSpecial, 1);
    EXPECT_EQ(Env().nLength, 4);
    const int32_t nFirst = Env().nIntensity;
    EnvNextCycle(&m_tAct, nullptr);
    EXPECT_EQ(Env().nIntensity, nFirst - 8);
    // Each step takes 8 off the intensity until it reaches 32. Forty more steps could take off
    // 320, so the loop shows that the light stays at that floor.
    for (int32_t i = 0; i < 40; ++i)
    {
        EnvNextCycle(&m_tAct, nullptr);
    }
    EXPECT_EQ(Env().nIntensity, 32);
    // Outside the siege act cycle 0 of the special table lasts one tick.
    EnvSetCycle(&m_tAct, nullptr, 0, 300 * 4, 1);
    EnvUpdate(&m_tAct, 0);
    EXPECT_EQ(Env().nCycle, 1);

    EnvSetNormalCycles(&m_tAct);
    EXPECT_EQ(Env().nCycle, 2);
    EXPECT_EQ(Env().nLength, 128);
    EXPECT_EQ(Env().bSpecial, 0);
}

TEST_F(EnvTest, CycleSpeedsRunThroughTheirThreeLengths)
{
    // A fresh environment has length 128, so the first call wraps round to 4 and the third returns
    // to 128.
    for (const int32_t nLength : {4, 8, 128})
    {
        EnvNextCycleSpeed(&m_tAct, nullptr);
        EXPECT_EQ(EnvGetCycleLength(&m_tAct), nLength);
    }
}

TEST(EnvWithoutEnvironment, AnswersZero)
{
    SACT tAct{};
    // The preset 123 proves that the angle is written as 0 even when the act has no environment.
    int32_t nAngle = 123;
    EXPECT_EQ(EnvGetCycleAngle(&tAct, &nAngle), 0);
    EXPECT_EQ(nAngle, 0);
    EXPECT_EQ(EnvUpdate(&tAct, 0), 0);
    EXPECT_EQ(EnvGetIntensity(&tAct), 0);
    EXPECT_EXIT(EnvGetCycle(nullptr), ::testing::ExitedWithCode(255), "ptAct");
}

} // namespace
