#pragma once
// Seeds: every game, unit, item and map generator owns one and draws all of
// its randomness from it, so a result depends only on the seed it came from.
//
// Null handles: none are accepted; every function takes a seed that exists
// (it lives inside its owner's record).
#include <cstdint>

// Two 32-bit words, low then high. Lives inside the record that owns it.
struct SSEED
{
    uint32_t dwLow;
    uint32_t dwHigh;
};
static_assert(sizeof(SSEED) == 8);

constexpr uint32_t SEED_MULTIPLIER = 0x6AC690C5;
constexpr uint32_t SEED_DEFAULT_HIGH = 666;

void SeedInitDefault(SSEED* ptSeed);
void SeedInit(SSEED* ptSeed, uint32_t dwValue);
void SeedSet(SSEED* ptSeed, uint32_t dwLow, uint32_t dwHigh);
void SeedGet(const SSEED* ptSeed, uint32_t* pdwLow, uint32_t* pdwHigh);
uint32_t SeedGetLow(const SSEED* ptSeed);
uint32_t SeedGetHigh(const SSEED* ptSeed);
// A seed value made from the value, the calendar time and the tick count.
uint32_t SeedMakeFromTime(uint32_t dwValue);

// One draw: low * SEED_MULTIPLIER + high as a 64-bit number; its halves become
// the new low and high words, and the new low word is the result. Small
// enough to be compiled in place wherever a draw is needed.
inline uint32_t SeedNextRandom(SSEED* ptSeed)
{
    const uint64_t qwValue = static_cast<uint64_t>(ptSeed->dwLow) * SEED_MULTIPLIER + ptSeed->dwHigh;
    ptSeed->dwLow = static_cast<uint32_t>(qwValue);
    ptSeed->dwHigh = static_cast<uint32_t>(qwValue >> 32);
    return ptSeed->dwLow;
}

// A draw below n: 0 without drawing when n is not positive; otherwise one
// draw, masked with n - 1 for a power of two, else taken modulo n.
inline uint32_t SeedRandomRange(SSEED* ptSeed, int32_t nRange)
{
    if (nRange <= 0)
    {
        return 0;
    }
    const uint32_t dwRange = static_cast<uint32_t>(nRange);
    const uint32_t dwDraw = SeedNextRandom(ptSeed);
    if ((dwRange & (dwRange - 1)) == 0)
    {
        return dwDraw & (dwRange - 1);
    }
    return dwDraw % dwRange;
}
