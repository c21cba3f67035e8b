#pragma once
// The tile library: reads tile files into tile library areas that the callers
// own and answers questions about single tiles. An area is zero-filled before
// its first load (zero means empty); several files accumulate in one area;
// KaCMPFreeTileLibrary releases what an area holds and leaves it empty.
// Loads and the cache are thread-safe; an area belongs to one thread at a time.
#include <cstddef>
#include <cstdint>

#include "Platform/KaCMP/KaCMPFormat.h"

// The bytes of an area that KaCMP uses (every area the callers own is larger).
constexpr int KACMP_LIBRARY_SIZE = 8;

using HKACMPTILE = const SKACMPTILE*;

// Adds the tiles of one file to the area. A file that cannot be read or is
// malformed is logged with its path and adds nothing; answers 0 then, else 1.
// A file is read and parsed once per path for the process and shared,
// unchanged, by every area that loads it; the cache forgets its files when a
// data root is set.
int KaCMPLoadTileFile(void* pTileLibrary, const char* szPath);
// The same for a file image already read (not cached); szName names it in the log.
int KaCMPLoadTileImage(void* pTileLibrary, const uint8_t* pImage, size_t nSize, const char* szName);
// Forgets every cached tile file: the next load of a path reads it again
// (areas keep the files they hold). Thread-safe like the loads.
void KaCMPFlushTileCache();
// Tile files the cache holds.
int KaCMPGetCachedTileFileCount();
// Releases every tile the area holds; handles into it become invalid.
void KaCMPFreeTileLibrary(void* pTileLibrary);
// Tiles the area holds.
int KaCMPGetTileCount(const void* pTileLibrary);
// Writes the handles of at most nMax tiles of that orientation, style and
// sequence, in load order; answers how many it wrote.
int KaCMPFindTiles(const void* pTileLibrary, int32_t nOrientation, int32_t nStyle, int32_t nSequence,
                   HKACMPTILE* phTiles, int nMax);
int32_t KaCMPGetTileRarity(HKACMPTILE hTile);
int32_t KaCMPGetTileStyle(HKACMPTILE hTile);
int32_t KaCMPGetTileSequence(HKACMPTILE hTile);
uint32_t KaCMPGetTileFlags(HKACMPTILE hTile);
// 25 bytes: 5 rows of 5 subtiles.
const uint8_t* KaCMPGetTileCollisionMask(HKACMPTILE hTile);
