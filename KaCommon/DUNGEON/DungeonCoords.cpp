// The conversions between the coordinate spaces of the world: tiles,
// subtiles, 1/32 subtiles and isometric screen pixels.
#include "KaCommon/DUNGEON/Dungeon.h"

namespace
{

// Truncating division, one lower when the dividend is negative (also when it
// divides exactly).
int32_t sDungeonBiasedDivide(int32_t nValue, int32_t nDivisor)
{
    // Dividing -5 by 32 gives 0 - 1 = -1, so small negative values do not share cell 0 with small
    // positive ones; -32 gives -2.
    return nValue / nDivisor - (nValue < 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Coordinate conversions
// ---------------------------------------------------------------------------

void DungeonTileToGame(int32_t* pnX, int32_t* pnY)
{
    *pnX *= 5;
    *pnY *= 5;
}

void DungeonGameToScreenCoords(int32_t* pnX, int32_t* pnY)
{
    // Both inputs are read before the first store, which overwrites the x that the y formula still
    // needs. Subtile (3, 1) gives pixel (32, 32).
    const int32_t nX = *pnX;
    const int32_t nY = *pnY;
    *pnX = (nX - nY) * 16;
    *pnY = (nX + nY) * 8;
}

// 32 units make one subtile: (32, 0) gives (16, 8), as subtile (1, 0) does above. The shifts round
// down, so -1 >> 1 stays -1.
void DungeonPreciseToScreenCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nX = *pnX;
    const int32_t nY = *pnY;
    *pnX = (nX - nY) >> 1;
    *pnY = (nX + nY) >> 2;
}

void DungeonTileToScreenCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nX = *pnX;
    const int32_t nY = *pnY;
    *pnX = (nX - nY) * 80;
    *pnY = ((nX + nY) * 80) >> 1;
}

// Tile (0, 0) gives (-80, 80), the lower left corner of the box around the tile's diamond, which
// spans x -80..80 and y 0..80.
void DungeonTileToScreenCorner(int32_t nTileX, int32_t nTileY, int32_t* pnScreenX, int32_t* pnScreenY)
{
    *pnScreenX = (nTileX - nTileY) * 80 - 80;
    *pnScreenY = (nTileX + nTileY) * 40 + 80;
}

void DungeonGameToScreenCorner(int32_t nX, int32_t nY, int32_t* pnScreenX, int32_t* pnScreenY)
{
    *pnScreenX = (nX - nY) * 16 - 16;
    *pnScreenY = (nX + nY) * 8 + 16;
}

// Inverts the tile formulas, where x + 2y is 160 times the tile x. The division truncates toward
// zero, so sums from -159 to 159 land on tile 0.
void DungeonScreenToTileCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nScreenX = *pnX;
    const int32_t nScreenY = *pnY;
    *pnX = (nScreenX + 2 * nScreenY) / 160;
    *pnY = (2 * nScreenY - nScreenX) / 160;
}

void DungeonScreenToTileCoordsBiased(int32_t nScreenX, int32_t nScreenY, int32_t* pnTileX, int32_t* pnTileY)
{
    *pnTileX = sDungeonBiasedDivide(nScreenX + 2 * nScreenY, 160);
    *pnTileY = sDungeonBiasedDivide(2 * nScreenY - nScreenX, 160);
}

void DungeonScreenToGameCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nScreenX = *pnX;
    const int32_t nScreenY = *pnY;
    *pnX = (nScreenX + 2 * nScreenY) >> 5;
    *pnY = (2 * nScreenY - nScreenX) >> 5;
}

// Differs from the shifting version only at exact negative multiples: a sum of -32 gives -2 here
// and -1 there.
void DungeonScreenToGameCoordsBiased(int32_t nScreenX, int32_t nScreenY, int32_t* pnX, int32_t* pnY)
{
    *pnX = sDungeonBiasedDivide(nScreenX + 2 * nScreenY, 32);
    *pnY = sDungeonBiasedDivide(2 * nScreenY - nScreenX, 32);
}

// Recovers the precise point except for bits the forward shifts dropped: (33, 0) goes to pixel
// (16, 8) and comes back as (32, 0).
void DungeonScreenToPreciseCoords(int32_t* pnX, int32_t* pnY)
{
    const int32_t nScreenX = *pnX;
    const int32_t nScreenY = *pnY;
    *pnX = nScreenX + 2 * nScreenY;
    *pnY = 2 * nScreenY - nScreenX;
}
