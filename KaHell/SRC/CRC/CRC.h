#pragma once
// CRC-32 of a byte buffer: the standard reflected form (polynomial
// 0xEDB88320, start 0xFFFFFFFF, result inverted).
#include <cstdint>

// A size of 0 is a fatal assertion ("dwSize").
uint32_t CrcCompute(const void* pData, uint32_t dwSize);
