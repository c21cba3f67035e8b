#pragma once
// The fields of a tile cell word of the map layers and room grids.
#include <atomic>
#include <cstdint>
#include <type_traits>

constexpr uint32_t TILECELL_WALL = 0x1;          // bit 0: a wall
constexpr uint32_t TILECELL_FLOOR = 0x2;         // bit 1: a floor
constexpr uint32_t TILECELL_EDGE = 0x4;          // bit 2: on a room's shared edge
constexpr uint32_t TILECELL_NO_MERGE = 0x80;     // bit 7: a neighbour reuses the tile unchanged
constexpr uint32_t TILECELL_SHADOW = 0x08000000; // bit 27
constexpr uint32_t TILECELL_HIDDEN = 0x80000000; // bit 31
constexpr int32_t TILECELL_STYLE_BLANK = 30;     // blank floors: sequence 0 or 1

constexpr int32_t TileCellStyle(uint32_t dwCell)
{
    return static_cast<int32_t>((dwCell >> 20) & 0x3F);
}
constexpr int32_t TileCellSequence(uint32_t dwCell)
{
    return static_cast<int32_t>((dwCell >> 8) & 0xFF);
}
constexpr int32_t TileCellLayer(uint32_t dwCell)
{
    return static_cast<int32_t>((dwCell >> 18) & 0x3);
}
constexpr bool TileCellIsHidden(uint32_t dwCell)
{
    return (dwCell & TILECELL_HIDDEN) != 0;
}
// Orientations 10 and 11: warp, pop and marker cells.
constexpr bool TileCellIsWarpOrientation(int32_t nOrientation)
{
    return nOrientation == 10 || nOrientation == 11;
}
// Orientations 8 and 9: door walls.
constexpr bool TileCellIsDoorOrientation(int32_t nOrientation)
{
    return nOrientation == 8 || nOrientation == 9;
}

// Reads a cell of a shared map layer, which other games may be ORing bits
// into at the same time.
template <typename CELL> uint32_t TileCellLoad(const CELL* pCell)
{
    using WORD = std::remove_const_t<CELL>;
    return static_cast<uint32_t>(
        std::atomic_ref<WORD>(*const_cast<WORD*>(pCell)).load(std::memory_order_relaxed));
}
