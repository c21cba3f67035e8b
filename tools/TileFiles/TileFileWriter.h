#pragma once
// Builds tile files (".kt1", the format of Platform/KaCMP/KaCMPFormat.h) from
// their readable listings, for the build step and for tests that need tile
// files of their own.
//
// Listing: lines starting with '#' are comments and blank lines are skipped;
// every other line is one tile:
//   <orientation> <style> <sequence> <rarity> <flags> <collision>
// Numbers are decimal or 0x-hex. The collision is "-" (all subtiles free) or
// five rows of five two-digit hex bytes separated by '/', e.g.
// "0000000000/0001010100/0001010100/0001010100/0000000000".
#include <string>
#include <vector>

#include "Platform/KaCMP/KaCMPFormat.h"

// Reads a listing; false with a message naming the line when it is malformed.
bool TileFileParseListing(const std::string& sText, std::vector<SKACMPTILE>* pvTiles, std::string* psError);
// The file image of the tiles.
std::vector<uint8_t> TileFileBuildImage(const std::vector<SKACMPTILE>& vTiles);
// Writes the file image at a path, creating its folders.
bool TileFileWrite(const std::string& sPath, const std::vector<SKACMPTILE>& vTiles, std::string* psError);
// Reads the listing at one path and writes the tile file at the other.
bool TileFileBuildFromListing(const std::string& sListingPath, const std::string& sOutputPath,
                              std::string* psError);
// Builds every listing "<name>.kt1.txt" under "DATA/GLOBAL/TILES" of a data
// folder into "<name>.kt1" at the same place under an output root, where the
// tile loaders find them.
bool TileFilesBuildBundled(const std::string& sDataFolder, const std::string& sOutputRoot,
                           std::string* psError);
