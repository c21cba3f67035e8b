#pragma once
// The outdoor levels of act index 2: the jungle of three pieces planned in
// blocks once per act, and the generator that turns the plan and the fixed
// recipes of the levels above it into presets on the cells.
#include "KaCommon/DRLG/Drlg.h"

// Blocks of the jungle plan, in tiles; the plan is made for pieces of
// exactly this many blocks.
constexpr int32_t JUNGLE_BLOCK_TILES = 32;
constexpr int32_t JUNGLE_PIECE_BLOCKS_X = 2;
constexpr int32_t JUNGLE_PIECE_BLOCKS_Y = 6;
constexpr int32_t JUNGLE_MAX_ATTACH = 3;
// Redraws of an overlapping piece, attempts of a piece's path and passes of
// the plan before it is given up (reported; the pieces then get exits only).
constexpr int32_t JUNGLE_MAX_TRIES = 1000;

// Fills the level's cells (every outdoor level of the act); always 1.
BOOL JungleGenerateLevel(SDRLGLEVEL* ptDrlgLevel);
