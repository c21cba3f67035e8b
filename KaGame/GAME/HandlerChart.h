#pragma once
// The one checked lookup of every handler chart: an index outside the chart
// or an empty row finds nothing, and a row that holds a handler must hold a
// callable one (a fatal assertion with the chart's text otherwise).
#include <array>
#include <cstddef>
#include <cstdint>

#include "Platform/Palu/Palu.h"

// The row of nIndex, or null when the index lies outside the chart.
template <typename Row, std::size_t N>
constexpr const Row* ChartGetRow(const std::array<Row, N>& tChart, int64_t nIndex)
{
    return nIndex >= 0 && static_cast<std::size_t>(nIndex) < N ? &tChart[static_cast<std::size_t>(nIndex)]
                                                               : nullptr;
}

// Checks a handler about to be called; szText names the chart's entry.
template <typename Fn> void ChartCheckHandler(Fn pfnHandler, const char* szText)
{
    PALU_ASSERT_TEXT(pfnHandler != nullptr, szText);
}
