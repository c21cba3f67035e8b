// Seeds: initialisation, the draw and the draw below a bound.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>

#include "KaCommon/UNITS/Seed.h"
#include "Platform/Win32/Win32.h"

namespace
{

TEST(Seed, InitialisationAndAccessors)
{
    SSEED tSeed{};
    SeedInitDefault(&tSeed);
    EXPECT_EQ(SeedGetLow(&tSeed), 1u);
    EXPECT_EQ(SeedGetHigh(&tSeed), 666u);
    SeedInit(&tSeed, 12345);
    uint32_t dwLow = 0;
    uint32_t dwHigh = 0;
    SeedGet(&tSeed, &dwLow, &dwHigh);
    EXPECT_EQ(dwLow, 12345u);
    EXPECT_EQ(dwHigh, 666u);
    SeedSet(&tSeed, 7, 9);
    EXPECT_EQ(SeedGetLow(&tSeed), 7u);
    EXPECT_EQ(SeedGetHigh(&tSeed), 9u);
}

TEST(Seed, DrawsFollowTheProduct)
{
    // low * 0x6AC690C5 + high, kept in full 64 bits and split in two.
    struct SDRAW
    {
        uint32_t dwLow;
        uint32_t dwHigh;
    };
    const SDRAW atFromDefault[] = {
        {0x6AC690C5u + 666u, 0x00000000u},
        {0x2F2ED81Bu, 0x2C890AFDu},
        {0x280687C4u, 0x13ADFE65u},
    };
    SSEED tSeed{};
    SeedInitDefault(&tSeed);
    for (const SDRAW& tExpected : atFromDefault)
    {
        EXPECT_EQ(SeedNextRandom(&tSeed), tExpected.dwLow);
        EXPECT_EQ(tSeed.dwLow, tExpected.dwLow);
        EXPECT_EQ(tSeed.dwHigh, tExpected.dwHigh);
    }
    SeedInit(&tSeed, 12345);
    EXPECT_EQ(SeedNextRandom(&tSeed), 0x015B2E77u);
    EXPECT_EQ(tSeed.dwHigh, 0x141Du);
}

TEST(Seed, DrawBelowABound)
{
    struct SCASE
    {
        int32_t nRange;
        uint32_t dwExpected;
        bool bDraws;
    };
    const SCASE atCases[] = {
        {10, 1, true}, // 0x6AC6935F modulo 10
        {8, 7, true},  // a power of two masks the low bits
        {1, 0, true},  // draws, yet only 0 lies below 1
        {0, 0, false}, // not positive: no draw
        {-5, 0, false}, {INT_MIN, 0, false}, {INT_MAX, 0x6AC6935Fu, true},
    };
    for (const SCASE& tCase : atCases)
    {
        SSEED tSeed{};
        SeedInitDefault(&tSeed);
        EXPECT_EQ(SeedRandomRange(&tSeed, tCase.nRange), tCase.dwExpected) << tCase.nRange;
        EXPECT_EQ(tSeed.dwLow != 1, tCase.bDraws) << tCase.nRange;
    }
}

// The value is added to the calendar seconds and the tick count: a value that
// cancels both leaves the constants alone. Sampled while neither clock moves.
TEST(Seed, SeedFromTimeAddsTheValueToBothClocks)
{
    const struct
    {
        uint32_t dwOffset; // the sum of value and clocks
        uint32_t dwExpected;
    } atCases[] = {
        {0, 0x51CCF6E9u},           // -0x2E330917, the top bit cleared
        {1, 0x0116017Eu},           // 0x2F490A95 - 0x2E330917
        {0x80000000u, 0x51CCF6E9u}, // the product's top bit is cleared
        {0xFFFFFFFFu, 0x2283EC54u}, // -0x2F490A95 - 0x2E330917, the top bit cleared
    };
    for (const auto& tCase : atCases)
    {
        bool bSteady = false;
        for (int nTry = 0; nTry < 1000 && !bSteady; ++nTry)
        {
            const auto dwTime = static_cast<uint32_t>(std::time(nullptr));
            const DWORD dwTicks = GetTickCount();
            const uint32_t dwSeed = SeedMakeFromTime(tCase.dwOffset - dwTime - dwTicks);
            bSteady = dwTime == static_cast<uint32_t>(std::time(nullptr)) && dwTicks == GetTickCount();
            if (bSteady)
            {
                EXPECT_EQ(dwSeed, tCase.dwExpected) << tCase.dwOffset;
            }
        }
        EXPECT_TRUE(bSteady) << "the clocks never held still for one call";
    }
}

} // namespace
