// Seeds: initialisation, the draw and the draw below a bound.
#include <gtest/gtest.h>

#include <climits>

#include "KaCommon/UNITS/Seed.h"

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

TEST(Seed, SeedFromTimeIsPositive)
{
    for (const uint32_t dwValue : {0u, 1u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(SeedMakeFromTime(dwValue) & 0x80000000u, 0u);
    }
}

} // namespace
