// CRC-32 with one table lookup per byte.
#include "KaHell/SRC/CRC/CRC.h"

#include <array>

#include "Platform/Palu/Palu.h"

namespace
{

// Folds each input byte into a 32-bit register through a 256-entry table worked out at compile
// time.
constexpr uint32_t sgcdwPolynomial = 0xEDB88320;

constexpr std::array<uint32_t, 256> sMakeTable()
{
    std::array<uint32_t, 256> tTable{};
    for (uint32_t i = 0; i < tTable.size(); ++i)
    {
        uint32_t dwValue = i;
        for (int nBit = 0; nBit < 8; ++nBit)
        {
            // Each pass handles one bit, lowest first: entry 128 is down to 1 after seven shifts,
            // and the eighth turns it into 0xEDB88320.
            dwValue = (dwValue & 1) != 0 ? (dwValue >> 1) ^ sgcdwPolynomial : dwValue >> 1;
        }
        tTable[i] = dwValue;
    }
    return tTable;
}

constexpr std::array<uint32_t, 256> sgcdwTable = sMakeTable();

} // namespace

uint32_t CrcCompute(const void* pData, uint32_t dwSize)
{
    PALU_ASSERT_TEXT(dwSize != 0, "dwSize");
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    uint32_t dwCrc = 0xFFFFFFFF;
    for (uint32_t i = 0; i < dwSize; ++i)
    {
        // The register's low byte, mixed with the input, picks the entry.
        dwCrc = sgcdwTable[(dwCrc ^ pBytes[i]) & 0xFF] ^ (dwCrc >> 8);
    }
    return ~dwCrc;
}
