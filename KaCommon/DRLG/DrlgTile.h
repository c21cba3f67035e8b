#pragma once
// The tile records of a generated room and of an act's town floor tile, and
// the three tile lists that an active room reads.
#include <cstdint>

#include "Platform/KaCMP/KaCMP.h"

constexpr int32_t DRLGTILE_ORIENTATION_FLOOR = 0;
constexpr int32_t DRLGTILE_ORIENTATION_SHADOW = 13;
// Tile flags taken from the tile library's flags, and the layer bits.
constexpr uint32_t DRLGTILE_FLAG_LIBRARY0 = 0x4;   // library flag bit 0
constexpr uint32_t DRLGTILE_FLAG_LIBRARY2 = 0x800; // library flag bit 2
constexpr uint32_t DRLGTILE_FLAG_HIDDEN = 0x8;     // not drawn
constexpr int DRLGTILE_LAYER_SHIFT = 14;           // layer number + 1 in bits 14-16

// One tile record.
struct SDRLGTILE
{
    int32_t nScreenX; // (x - y - 1) * 80 for the tile's level position
    int32_t nScreenY; // (x + y + 1) * 40 + 40
    int32_t nTileX;   // relative to the room's tile origin
    int32_t nTileY;
    uint32_t dwFlags;
    HKACMPTILE hTile;
    int32_t nOrientation;
    SDRLGTILE* ptNext;
    uint32_t dwFadeFlags;
    uint8_t bAlpha;
    uint8_t bFadeFrom;
    uint8_t bFadeTo;
    int32_t nFadeStart;
};

// A chain of tile records that neighbouring rooms share along their edges.
struct SDRLGTILELIST
{
    int32_t bFloor; // 1 floor tiles, 0 walls and shadows
    SDRLGTILE* ptTileFirst;
    SDRLGTILELIST* ptNext;
};

// The tiles of one generated room: after a build the three {array, count}
// pairs are what the active room reads.
struct SDRLGTILES
{
    SDRLGTILELIST* ptSharedFirst;
    struct SDRLGANIMTILE* ptAnimatedFirst;
    int32_t nWallsUsed;
    int32_t nFloorsUsed;
    int32_t nShadowsUsed;
    SDRLGTILE* ptWalls;
    int32_t nWalls;
    SDRLGTILE* ptFloors;
    int32_t nFloors;
    SDRLGTILE* ptShadows;
    int32_t nShadows;
};
