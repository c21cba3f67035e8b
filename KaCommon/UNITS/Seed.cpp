// Seed initialisation, accessors and the seed made from the clock.
#include "KaCommon/UNITS/Seed.h"

#include <ctime>

#include "Platform/Win32/Win32.h"

// Fills and reads the two words of a seed the caller owns. Each of the three setters writes both
// words, so nothing of an earlier sequence survives, while SeedMakeFromTime only returns a number
// and touches no seed.
void SeedInitDefault(SSEED* ptSeed)
{
    ptSeed->dwLow = 1;
    ptSeed->dwHigh = SEED_DEFAULT_HIGH;
}

void SeedInit(SSEED* ptSeed, uint32_t dwValue)
{
    ptSeed->dwLow = dwValue;
    ptSeed->dwHigh = SEED_DEFAULT_HIGH;
}

void SeedSet(SSEED* ptSeed, uint32_t dwLow, uint32_t dwHigh)
{
    ptSeed->dwLow = dwLow;
    ptSeed->dwHigh = dwHigh;
}

void SeedGet(const SSEED* ptSeed, uint32_t* pdwLow, uint32_t* pdwHigh)
{
    *pdwLow = ptSeed->dwLow;
    *pdwHigh = ptSeed->dwHigh;
}

uint32_t SeedGetLow(const SSEED* ptSeed)
{
    return ptSeed->dwLow;
}

uint32_t SeedGetHigh(const SSEED* ptSeed)
{
    return ptSeed->dwHigh;
}

uint32_t SeedMakeFromTime(uint32_t dwValue)
{
    const auto dwTime = static_cast<uint32_t>(std::time(nullptr));
    const uint32_t dwSum = dwValue + dwTime + GetTickCount();
    // The unsigned arithmetic wraps modulo 2^32, and the mask clears the top bit.
    return (dwSum * 0x2F490A95u - 0x2E330917u) & 0x7FFFFFFFu;
}
