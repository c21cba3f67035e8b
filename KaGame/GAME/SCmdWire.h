#pragma once
// Byte helpers of the wire, in both directions (server commands written,
// client messages read): little-endian fields at any byte offset, written and
// read one byte at a time so that no record layout, byte order or alignment
// of the host enters the bytes.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

// A unit reference for "no unit".
constexpr uint8_t SCMD_NO_UNIT_TYPE = NUM_UNITTYPE;
constexpr uint32_t SCMD_NO_UNIT_ID = 0xFFFFFFFF;

inline void SCmdPutByte(uint8_t* pData, int nOffset, uint32_t dwValue)
{
    pData[nOffset] = static_cast<uint8_t>(dwValue);
}

inline void SCmdPutWord(uint8_t* pData, int nOffset, uint32_t dwValue)
{
    pData[nOffset] = static_cast<uint8_t>(dwValue);
    pData[nOffset + 1] = static_cast<uint8_t>(dwValue >> 8);
}

inline void SCmdPutDword(uint8_t* pData, int nOffset, uint32_t dwValue)
{
    for (int i = 0; i < 4; ++i)
    {
        pData[nOffset + i] = static_cast<uint8_t>(dwValue >> (8 * i));
    }
}

inline uint16_t SCmdGetWord(const uint8_t* pData, int nOffset)
{
    return static_cast<uint16_t>(pData[nOffset] | pData[nOffset + 1] << 8);
}

inline uint32_t SCmdGetDword(const uint8_t* pData, int nOffset)
{
    uint32_t dwValue = 0;
    for (int i = 3; i >= 0; --i)
    {
        dwValue = dwValue << 8 | pData[nOffset + i];
    }
    return dwValue;
}

// A unit reference: the 8-bit type at nOffset and the 32-bit id after it.
inline void SCmdPutUnitRef(uint8_t* pData, int nOffset, uint32_t eType, uint32_t dwId)
{
    SCmdPutByte(pData, nOffset, eType);
    SCmdPutDword(pData, nOffset + 1, dwId);
}
