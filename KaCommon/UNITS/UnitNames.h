#pragma once
// Plain 8-bit names of units for log lines and debug messages.
#include <cstddef>
#include <cstdint>

struct SUNIT;

// Buffers of this size hold every name (64 characters and the terminator).
constexpr size_t UNIT_NAME_BUFFER_SIZE = 65;

// The unit's name into the buffer of nSize bytes (cut to fit); answers the buffer.
char* DataTablesGetUnitName(const SUNIT* ptUnit, char* szBuffer, size_t nSize);
// The same from a unit type and a class taken as a signed 16-bit number.
char* DataTablesGetUnitNameByType(int32_t eType, int32_t nClass, char* szBuffer, size_t nSize);
