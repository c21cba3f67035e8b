// Colour transforms, built once: every (table, colour) pair has a palette map
// that shifts the palette by an amount of its own.
#include "Platform/KaCMP/KaCMPColor.h"

#include <array>
#include <cstddef>

namespace
{

// Builds one flat array of palette maps at start-up, ordered by table and then colour, and answers
// lookups with pointers into it.
constexpr int32_t KACMP_TRANSFORM_TABLES = KACMP_LAST_TRANSFORM_TABLE - KACMP_FIRST_TRANSFORM_TABLE + 1;

using COLORTRANSFORMS = std::array<SKACMPCOLORTRANSFORM, KACMP_TRANSFORM_TABLES * KACMP_COLOR_COUNT>;

COLORTRANSFORMS sBuildTransforms()
{
    COLORTRANSFORMS atTransforms{};
    for (size_t nEntry = 0; nEntry < atTransforms.size(); ++nEntry)
    {
        SKACMPCOLORTRANSFORM& tTransform = atTransforms[nEntry];
        // Undoes the flat index: entry 22 is table 22 / 21 + 1 = 2, colour 22 % 21 = 1.
        tTransform.nTable = static_cast<int32_t>(nEntry) / KACMP_COLOR_COUNT + KACMP_FIRST_TRANSFORM_TABLE;
        tTransform.nColor = static_cast<int32_t>(nEntry) % KACMP_COLOR_COUNT;
        for (size_t nIndex = 0; nIndex < sizeof(tTransform.abMap); ++nIndex)
        {
            // The cast wraps past 255: in entry 22, index 250 maps to 272 - 256 = 16. Entry 0 maps
            // each index to itself.
            tTransform.abMap[nIndex] = static_cast<uint8_t>(nIndex + nEntry);
        }
    }
    return atTransforms;
}

const COLORTRANSFORMS sgtColorTransforms = sBuildTransforms();

} // namespace

HKACMPCOLORTRANSFORM KaCMPGetColorTransform(int32_t nTable, int32_t nColor)
{
    // Keeps the index within the array: table 8, colour 20 gives 7 * 21 + 20 = 167, the last
    // entry.
    if (nTable < KACMP_FIRST_TRANSFORM_TABLE || nTable > KACMP_LAST_TRANSFORM_TABLE || nColor < 0 ||
        nColor >= KACMP_COLOR_COUNT)
    {
        return nullptr;
    }
    const size_t nEntry =
        static_cast<size_t>((nTable - KACMP_FIRST_TRANSFORM_TABLE) * KACMP_COLOR_COUNT + nColor);
    return &sgtColorTransforms[nEntry];
}
