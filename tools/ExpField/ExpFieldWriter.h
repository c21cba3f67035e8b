#pragma once
// Builds walk-field files ("expfield.ka") from their readable listing, for
// the build step and for tests that need a field of their own.
//
// Listing: lines starting with '#' are comments and blank lines are skipped;
// the first other line is "<width> <height>", then one line per row holding
// one digit 0-8 per cell (the direction of the cell, 8 the centre).
#include <cstdint>
#include <string>
#include <vector>

struct SEXPFIELDGRID
{
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    std::vector<uint8_t> vCells; // row by row
};

// A grid whose every cell steps toward the centre cell (width / 2, height / 2).
SEXPFIELDGRID ExpFieldMakeCentred(int32_t nWidth, int32_t nHeight);
// Reads a listing; false with a message naming the line when it is malformed.
bool ExpFieldParseListing(const std::string& sText, SEXPFIELDGRID* ptGrid, std::string* psError);
// The listing of a grid (the inverse of ExpFieldParseListing).
std::string ExpFieldFormatListing(const SEXPFIELDGRID& tGrid, const std::string& sComment);
// The file image: 2 zero bytes, int32 height, int32 width, the cells.
std::vector<uint8_t> ExpFieldBuildImage(const SEXPFIELDGRID& tGrid);
// Builds the listing of a data folder ("DATA/GLOBAL/expfield.txt" under it)
// into "DATA/GLOBAL/expfield.ka" under an output root, where the loader
// finds it: what every program that loads the bundled tables does first.
bool ExpFieldBuildBundled(const std::string& sDataFolder, const std::string& sOutputRoot,
                          std::string* psError);
// Reads the listing at one path and writes the file at the other, creating
// its folders; false with a message on failure.
bool ExpFieldBuildFromListing(const std::string& sListingPath, const std::string& sOutputPath,
                              std::string* psError);
