// The tile library: any bytes as the image of a tile file, added to an area
// that already holds a tile, then every lookup over what the area holds.
#include <array>
#include <cstddef>
#include <cstdint>

#include "Platform/KaCMP/KaCMP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::array<uint8_t, 128> abArea{};
    std::array<uint8_t, sizeof(SKACMPHEADER) + sizeof(SKACMPTILE)> abOne{'K', 'T', '1', 'F', 1, 0, 0, 0, 1};
    KaCMPLoadTileImage(abArea.data(), abOne.data(), abOne.size(), "one tile");
    KaCMPLoadTileImage(abArea.data(), pData, nSize, "fuzz input");
    std::array<HKACMPTILE, 40> ahTiles{};
    for (int32_t nOrientation = 0; nOrientation < 16; ++nOrientation)
    {
        const int nFound = KaCMPFindTiles(abArea.data(), nOrientation, 0, 0, ahTiles.data(), 40);
        for (int nTile = 0; nTile < nFound; ++nTile)
        {
            KaCMPGetTileRarity(ahTiles[static_cast<size_t>(nTile)]);
            KaCMPGetTileFlags(ahTiles[static_cast<size_t>(nTile)]);
            KaCMPGetTileCollisionMask(ahTiles[static_cast<size_t>(nTile)]);
        }
    }
    KaCMPFreeTileLibrary(abArea.data());
    return 0;
}
