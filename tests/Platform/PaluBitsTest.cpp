// Bit buffers and plain bit arrays.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Platform/Palu/Palu.h"

namespace
{

// One value and its width. The same table drives the writes and the reads back, because the buffer
// stores no field borders.
struct SField
{
    uint32_t dwValue;
    int nBits;
};

TEST(PaluBits, LeastSignificantBitFirstLayout)
{
    // The widths add up to 27 bits, so the last field crosses into a fourth, partly used byte.
    // Byte 0 is 0x5 | 0x19 << 3 = 0xCD; 0x2 | 0x155 << 2 = 0x556 fills byte 2 and starts byte 3.
    const SField atFields[] = {{0x5, 3}, {0x19, 5}, {0xAB, 8}, {0x2, 2}, {0x155, 9}};
    std::array<uint8_t, 8> abData{};
    abData.fill(0xEE); // writing replaces the bits, whatever was there
    SBITBUFFER tBuffer;
    PaluInitBitBuffer(&tBuffer, abData.data(), static_cast<uint32_t>(abData.size()));
    for (const SField& tField : atFields)
    {
        PaluWriteBits(&tBuffer, tField.dwValue, tField.nBits);
    }
    EXPECT_EQ(tBuffer.nBitPos, 27u);
    EXPECT_EQ(PaluGetBitBufferSize(&tBuffer), 4u);
    PaluAlignBitBuffer(&tBuffer);
    EXPECT_EQ(tBuffer.nBitPos, 32u);
    PaluAlignBitBuffer(&tBuffer);
    EXPECT_EQ(tBuffer.nBitPos, 32u) << "aligning an aligned buffer stays";
    PaluWriteBits(&tBuffer, 0x12345678, 32);
    EXPECT_EQ(PaluGetBitBufferSize(&tBuffer), 8u);
    EXPECT_EQ(tBuffer.bOverflow, 0u);

    // Byte 3 is 0xED: its low three bits are the 5 left of 0x556, its upper five still hold the
    // 0xEE fill. Aligning moves the position without clearing the bits it skips.
    const std::array<uint8_t, 8> abGolden = {0xCD, 0xAB, 0x56, 0xED, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(abData, abGolden);

    PaluInitBitBuffer(&tBuffer, abData.data(), static_cast<uint32_t>(abData.size()));
    for (const SField& tField : atFields)
    {
        EXPECT_EQ(PaluReadBits(&tBuffer, tField.nBits), tField.dwValue);
    }
    PaluAlignBitBuffer(&tBuffer);
    EXPECT_EQ(PaluReadBits(&tBuffer, 32), 0x12345678u);
    EXPECT_EQ(tBuffer.bOverflow, 0u);
}

TEST(PaluBits, EveryWidthRoundTrips)
{
    // Four values of each width take 4 * (1 + ... + 32) = 2112 bits, or 264 bytes, so no write
    // overflows.
    std::vector<uint8_t> vbData(512);
    SBITBUFFER tBuffer;
    PaluInitBitBuffer(&tBuffer, vbData.data(), static_cast<uint32_t>(vbData.size()));
    auto sPattern = [](int nBits, int nVariant)
    {
        // Shifting a 32-bit value by 32 is undefined in C++, so the full width needs its own case.
        const uint32_t dwMask = nBits == 32 ? 0xFFFFFFFFu : (1u << nBits) - 1;
        // All ones, a mixed pattern, the lowest bit alone and the width's top bit alone; for 3
        // bits the last is 0x80000000 >> 29 = 4.
        const uint32_t adwSeeds[] = {0xFFFFFFFFu, 0x9E3779B9u, 0x1u, 0x80000000u >> (32 - nBits)};
        return adwSeeds[nVariant] & dwMask;
    };
    for (int nBits = 1; nBits <= 32; ++nBits)
    {
        for (int nVariant = 0; nVariant < 4; ++nVariant)
        {
            // Sets every bit above the width too. The write has to drop them, or they would spill
            // into the next value.
            PaluWriteBits(&tBuffer, sPattern(nBits, nVariant) | (nBits < 32 ? 0xFFFFFFFFu << nBits : 0),
                          nBits);
        }
    }
    ASSERT_EQ(tBuffer.bOverflow, 0u);
    PaluInitBitBuffer(&tBuffer, vbData.data(), static_cast<uint32_t>(vbData.size()));
    for (int nBits = 1; nBits <= 32; ++nBits)
    {
        for (int nVariant = 0; nVariant < 4; ++nVariant)
        {
            EXPECT_EQ(PaluReadBits(&tBuffer, nBits), sPattern(nBits, nVariant)) << nBits << " bits";
        }
    }
}

// Twelve bytes in which no two neighbouring bytes are alike.
std::array<uint8_t, 12> sMixedBytes()
{
    std::array<uint8_t, 12> abBytes{};
    for (size_t i = 0; i < abBytes.size(); ++i)
    {
        // The cast keeps the low eight bits of the result: entry 1 is 0x13A ^ 0x5A = 0x160, stored
        // as 0x60.
        abBytes[i] = static_cast<uint8_t>(0x9D * (i + 1) ^ 0x5A);
    }
    return abBytes;
}

// Compares each read with a value gathered bit by bit through PaluTestBit, so both must agree on
// the bit order. The last position for a width ends exactly at bit 96 and must not count as
// overflow.
TEST(PaluBits, ReadsAtEveryPositionAndWidthMatchTheBitsUpToTheEnd)
{
    std::array<uint8_t, 12> abData = sMixedBytes();
    const auto nTotal = static_cast<int>(abData.size() * 8);
    for (int nBits = 1; nBits <= 32; ++nBits)
    {
        for (int nAt = 0; nAt + nBits <= nTotal; ++nAt)
        {
            uint32_t dwExpected = 0;
            for (int nBit = 0; nBit < nBits; ++nBit)
            {
                dwExpected |= static_cast<uint32_t>(PaluTestBit(abData.data(), nAt + nBit)) << nBit;
            }
            SBITBUFFER tBuffer;
            PaluInitBitBuffer(&tBuffer, abData.data(), static_cast<uint32_t>(abData.size()));
            tBuffer.nBitPos = static_cast<uint32_t>(nAt);
            ASSERT_EQ(PaluReadBits(&tBuffer, nBits), dwExpected) << nBits << " bits at " << nAt;
            EXPECT_EQ(tBuffer.nBitPos, static_cast<uint32_t>(nAt + nBits));
            EXPECT_EQ(tBuffer.bOverflow, 0u);
        }
    }
}

TEST(PaluBits, WritesAtEveryPositionAndWidthReplaceOnlyTheirBits)
{
    const std::array<uint8_t, 12> abBefore = sMixedBytes();
    const auto nTotal = static_cast<int>(abBefore.size() * 8);
    for (int nBits = 1; nBits <= 32; ++nBits)
    {
        for (int nAt = 0; nAt + nBits <= nTotal; ++nAt)
        {
            // Bits above the width are dropped.
            const uint32_t dwValue = 0xC3A5F00Fu ^ static_cast<uint32_t>(nAt * 0x01010101);
            // Changing a copy bit by bit leaves the other bits as they were, so comparing whole
            // arrays also catches a write that touches its neighbours.
            std::array<uint8_t, 12> abExpected = abBefore;
            for (int nBit = 0; nBit < nBits; ++nBit)
            {
                if ((dwValue >> nBit) & 1)
                {
                    PaluSetBit(abExpected.data(), nAt + nBit);
                }
                else
                {
                    PaluClearBit(abExpected.data(), nAt + nBit);
                }
            }
            std::array<uint8_t, 12> abData = abBefore;
            SBITBUFFER tBuffer;
            PaluInitBitBuffer(&tBuffer, abData.data(), static_cast<uint32_t>(abData.size()));
            tBuffer.nBitPos = static_cast<uint32_t>(nAt);
            PaluWriteBits(&tBuffer, dwValue, nBits);
            ASSERT_EQ(abData, abExpected) << nBits << " bits at " << nAt;
            EXPECT_EQ(tBuffer.nBitPos, static_cast<uint32_t>(nAt + nBits));
            EXPECT_EQ(tBuffer.bOverflow, 0u);
        }
    }
}

// The top bit of a field is its sign: 0x200 in 10 bits reads as 512 - 1024 = -512, while 0x3 in 3
// bits stays 3.
TEST(PaluBits, SignedReadsExtendTheTopBit)
{
    struct SCase
    {
        uint32_t dwValue;
        int nBits;
        int32_t nExpected;
    };
    const SCase atCases[] = {
        {0x1, 1, -1},   {0x0, 1, 0},     {0x7, 3, -1},      {0x3, 3, 3},          {0x80, 8, -128},
        {0x7F, 8, 127}, {0x3FF, 10, -1}, {0x200, 10, -512}, {0xFFFFFFFF, 32, -1}, {0x7FFFFFFF, 32, INT32_MAX},
    };
    std::array<uint8_t, 32> abData{};
    SBITBUFFER tBuffer;
    PaluInitBitBuffer(&tBuffer, abData.data(), static_cast<uint32_t>(abData.size()));
    for (const SCase& tCase : atCases)
    {
        PaluWriteBits(&tBuffer, tCase.dwValue, tCase.nBits);
    }
    PaluInitBitBuffer(&tBuffer, abData.data(), static_cast<uint32_t>(abData.size()));
    for (const SCase& tCase : atCases)
    {
        EXPECT_EQ(PaluReadSignedBits(&tBuffer, tCase.nBits), tCase.nExpected) << tCase.dwValue;
    }
}

TEST(PaluBits, OverflowDropsWritesAndReadsZero)
{
    // Capacity 2 bytes; the bytes after it must never change.
    std::array<uint8_t, 4> abData = {0, 0, 0x5A, 0x5A};
    SBITBUFFER tBuffer;
    PaluInitBitBuffer(&tBuffer, abData.data(), 2);
    PaluWriteBits(&tBuffer, 0xABC, 12);
    EXPECT_EQ(tBuffer.bOverflow, 0u);
    PaluWriteBits(&tBuffer, 0xFF, 8); // 4 bits fit
    EXPECT_EQ(tBuffer.bOverflow, 1u);
    PaluWriteBits(&tBuffer, 0x1, 1);
    EXPECT_EQ(PaluGetBitBufferSize(&tBuffer), 2u);
    EXPECT_EQ(abData, (std::array<uint8_t, 4>{0xBC, 0xFA, 0x5A, 0x5A}));

    // A new init clears the overflow flag and goes back to bit 0.
    PaluInitBitBuffer(&tBuffer, abData.data(), 2);
    EXPECT_EQ(PaluReadBits(&tBuffer, 12), 0xABCu);
    EXPECT_EQ(tBuffer.bOverflow, 0u);
    EXPECT_EQ(PaluReadBits(&tBuffer, 8), 0xFu) << "the 4 bits inside, zeros beyond";
    EXPECT_EQ(tBuffer.bOverflow, 1u);
    EXPECT_EQ(PaluReadBits(&tBuffer, 32), 0u);
    // The position stops at the capacity of 16 bits, though 12 + 8 + 32 = 52 were asked for.
    EXPECT_EQ(tBuffer.nBitPos, 16u);

    SBITBUFFER tEmpty;
    // With no bytes at all the first read already runs over.
    PaluInitBitBuffer(&tEmpty, nullptr, 0);
    EXPECT_EQ(PaluReadBits(&tEmpty, 5), 0u);
    EXPECT_EQ(tEmpty.bOverflow, 1u);
    EXPECT_EQ(PaluGetBitBufferSize(&tEmpty), 0u);
}

TEST(PaluBitsDeathTest, BitCountsOutsideOneTo32Assert)
{
    // This style runs the test program again for each death check, which then goes through the
    // test from its top to reach the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::array<uint8_t, 8> abData{};
    SBITBUFFER tBuffer;
    PaluInitBitBuffer(&tBuffer, abData.data(), static_cast<uint32_t>(abData.size()));
    for (const int nBits : {0, -1, 33})
    {
        // The call runs in a child process, so its exit leaves the loop and tBuffer here
        // untouched.
        EXPECT_EXIT(PaluWriteBits(&tBuffer, 1, nBits), ::testing::ExitedWithCode(255),
                    "Assertion failed: nBits")
            << nBits;
        EXPECT_EXIT(PaluReadBits(&tBuffer, nBits), ::testing::ExitedWithCode(255), "Assertion failed: nBits")
            << nBits;
    }
}

TEST(PaluBits, PlainBitArraysAndMasks)
{
    std::array<uint8_t, 6> abBits{};
    for (const int nBit : {0, 7, 9, 37, 47})
    {
        PaluSetBit(abBits.data(), nBit);
    }
    // Bit n lies in byte n / 8 at place n % 8: 0 and 7 give 0x81, and 37 gives byte 4 the value 1
    // << 5 = 0x20.
    EXPECT_EQ(abBits, (std::array<uint8_t, 6>{0x81, 0x02, 0x00, 0x00, 0x20, 0x80}));
    EXPECT_EQ(PaluTestBit(abBits.data(), 37), 1);
    EXPECT_EQ(PaluTestBit(abBits.data(), 36), 0);
    PaluClearBit(abBits.data(), 37);
    PaluClearBit(abBits.data(), 36);
    EXPECT_EQ(abBits[4], 0x00);
    EXPECT_EQ(PaluTestBit(abBits.data(), 37), 0);
    for (int n = 0; n < 32; ++n)
    {
        EXPECT_EQ(gdwBitMasks[n], 1u << n);
        EXPECT_EQ(gdwInvBitMasks[n], ~(1u << n));
    }
}

// The setting is shared by the whole process: the first check relies on no earlier test having
// turned it off, and the last call leaves it on for the next.
TEST(PaluSettings, ExpansionIsOnByDefault)
{
    EXPECT_EQ(PaluIsExpansion(), 1);
    PaluSetExpansion(0);
    EXPECT_EQ(PaluIsExpansion(), 0);
    PaluSetExpansion(1);
    EXPECT_EQ(PaluIsExpansion(), 1);
}

} // namespace
