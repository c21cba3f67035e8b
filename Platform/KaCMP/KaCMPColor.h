#pragma once
// Item colour transforms: a transform table (1 to 8) and a colour (0 to 20)
// name one palette map.
#include <cstdint>

struct SKACMPCOLORTRANSFORM
{
    int32_t nTable;
    int32_t nColor;
    uint8_t abMap[256]; // palette index -> palette index
};

using HKACMPCOLORTRANSFORM = const SKACMPCOLORTRANSFORM*;

constexpr int32_t KACMP_FIRST_TRANSFORM_TABLE = 1;
constexpr int32_t KACMP_LAST_TRANSFORM_TABLE = 8;
constexpr int32_t KACMP_COLOR_COUNT = 21;

// The transform of that table and colour, or null when it does not exist.
HKACMPCOLORTRANSFORM KaCMPGetColorTransform(int32_t nTable, int32_t nColor);
