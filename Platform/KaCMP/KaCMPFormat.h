#pragma once
// The tile file format that KaCMP reads (".kt1"), shared with the writer that
// builds tile files from their listings. All numbers are little-endian.
//
//   header (12 bytes): magic "KT1F", int32 version (1), int32 tile count
//   then one 48-byte record per tile (SKACMPTILE)
//
// A file is exactly its header and its records.
#include <cstddef>
#include <cstdint>

inline constexpr char KACMP_MAGIC[4] = {'K', 'T', '1', 'F'};
constexpr int32_t KACMP_VERSION = 1;
constexpr int KACMP_COLLISION_ROWS = 5;
constexpr int KACMP_COLLISION_SIZE = KACMP_COLLISION_ROWS * KACMP_COLLISION_ROWS;
// Flag bits of a tile.
constexpr uint32_t KACMP_TILE_FLAG_ANIMATED = 0x100;

struct SKACMPHEADER
{
    char szMagic[4];
    int32_t nVersion;
    int32_t nTiles;
};
static_assert(sizeof(SKACMPHEADER) == 12);
static_assert(offsetof(SKACMPHEADER, nTiles) == 8);

// One tile of a tile file.
struct SKACMPTILE
{
    int32_t nOrientation; // 0  wall shape or floor (0) the map cells name
    int32_t nStyle;       // 4
    int32_t nSequence;    // 8
    int32_t nRarity;      // 12 weight among tiles of equal orientation, style and sequence
    uint32_t dwFlags;     // 16 KACMP_TILE_FLAG bits
    uint8_t abCollision[KACMP_COLLISION_SIZE]; // 20 5 rows of 5 subtiles
    uint8_t abPad[3];                          // 45
};
static_assert(sizeof(SKACMPTILE) == 48);
static_assert(offsetof(SKACMPTILE, nRarity) == 12);
static_assert(offsetof(SKACMPTILE, dwFlags) == 16);
static_assert(offsetof(SKACMPTILE, abCollision) == 20);
