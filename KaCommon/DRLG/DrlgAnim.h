#pragma once
// Animated tiles: a tile that its tile file marks animated gets one extra,
// hidden tile record per frame (its tiles of rarity 1, 2, ...), and the frame
// shown cycles at a rate as the rooms around a client are stepped.
// Null handles: a null room is a fatal assertion unless a function says
// otherwise.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"

struct SDRLGGRID;
struct SDRLGTILE;
struct SDRLGTILES;

// The step added per frame when the room's row gives none (8.8 fixed point:
// a frame every 3.2 steps).
constexpr int32_t DRLGANIM_DEFAULT_RATE = 80;
constexpr int32_t DRLGANIM_FRAME_SHIFT = 8;

// The frames of one animated tile; the records of a room hang in its tile
// record's list.
struct SDRLGANIMTILE
{
    SDRLGTILE** pptFrames; // frame 0 is the tile built from the cell
    int32_t nFrames;
    int32_t nCounter; // 8.8 fixed point: the frame shown is nCounter >> 8
    int32_t nRate;    // added per step
    SDRLGANIMTILE* ptNext;
};

// Before the tile arrays are allocated: adds the extra frames of every
// animated cell of the grid (within the room, plus the shared last column and
// row unless told not to) to the room's floor, wall or shadow capacity and
// marks the room animated. The orientation comes from the orientation grid,
// or is nOrientation without one.
void DrlgCountAnimatedTiles(SDRLGROOM* ptDrlgRoom, const SDRLGGRID* ptCells, const SDRLGGRID* ptOrientations,
                            int32_t nOrientation, BOOL bNoExtraColumn, BOOL bNoExtraRow);
// After the tile lists were built: gives every animated tile of the wall,
// floor and shadow lists its frames (rate 0 means the default). Each grid
// array is indexed by a tile's layer number minus one (shadow tiles read the
// first shadow grid); the counts bound the arrays. Frames that no longer fit
// the counted capacity are reported and left out.
void DrlgAddAnimatedTiles(SDRLGROOM* ptDrlgRoom, int32_t nRate, const SDRLGGRID* ptWallGrids,
                          int32_t nWallGrids, const SDRLGGRID* ptFloorGrids, int32_t nFloorGrids,
                          const SDRLGGRID* ptShadowGrids, int32_t nShadowGrids);
// Steps every animated tile of the room's near rooms by its rate: the frame
// shown is hidden and the next one shown. A null room does nothing.
void DrlgAnimateRoomTiles(SDRLGROOM* ptDrlgRoom);
// Every animated tile around the new room takes the counter of the first one
// around the old room (0 without one); nothing for a null new room.
void DrlgSyncAnimatedTiles(SDRLGROOM* ptDrlgRoomOld, SDRLGROOM* ptDrlgRoomNew);
// Frees every animated-tile record of the tile record with its frame array
// (the frame tiles themselves live in the tile arrays).
void DrlgFreeAnimatedTiles(HPALUPOOL hPool, SDRLGTILES* ptTiles);
