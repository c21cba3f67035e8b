// Cosine and sine of angles counted 512 to a turn, from one table built once.
#include <array>
#include <cmath>
#include <numbers>

#include "Platform/Palu/Palu.h"

namespace
{

constexpr int sgcAnglesPerTurn = 512;

const std::array<float, sgcAnglesPerTurn>& sPaluCosineTable()
{
    static const std::array<float, sgcAnglesPerTurn> sgtTable = []
    {
        std::array<float, sgcAnglesPerTurn> tTable{};
        for (int i = 0; i < sgcAnglesPerTurn; ++i)
        {
            tTable[static_cast<size_t>(i)] =
                static_cast<float>(std::cos(2.0 * std::numbers::pi * i / sgcAnglesPerTurn));
        }
        return tTable;
    }();
    return sgtTable;
}

size_t sPaluAngleIndex(int32_t nAngle)
{
    return static_cast<size_t>(nAngle & (sgcAnglesPerTurn - 1));
}

} // namespace

float PaluGetCosine(int32_t nAngle)
{
    return sPaluCosineTable()[sPaluAngleIndex(nAngle)];
}

float PaluGetSine(int32_t nAngle)
{
    // sin(a) = cos(a - a quarter turn).
    return sPaluCosineTable()[sPaluAngleIndex(nAngle - sgcAnglesPerTurn / 4)];
}
