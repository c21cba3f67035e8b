#pragma once
// What the builders of binary data files share: reading a listing, writing a
// built file with its folders, and building every listing of one kind found
// under a data folder into the same place under an output root.
#include <cstdint>
#include <string>
#include <vector>

// A decimal or 0x-hex number within [nMin, nMax], the whole text.
bool ListingParseNumber(const std::string& sText, int64_t nMin, int64_t nMax, int64_t* pnValue);
// The whole file as text; false when it cannot be read.
bool ListingReadText(const std::string& sPath, std::string* psText);
// Writes the bytes at a path, creating its folders; a file that cannot be
// written whole is not left (the message says which and why).
bool ListingWriteFile(const std::string& sPath, const std::vector<uint8_t>& vBytes, std::string* psError);
// Builds one listing into one output file.
using PFNLISTINGBUILD = bool (*)(const std::string& sListingPath, const std::string& sOutputPath,
                                 std::string* psError);
// Builds every listing "<name><szKindEnd>.txt" under "DATA/GLOBAL/TILES" of a
// data folder into "<name><szKindEnd>" at the same place under an output root.
// A data folder without that folder has nothing to build.
bool ListingsBuildTiles(const std::string& sDataFolder, const std::string& sOutputRoot, const char* szKindEnd,
                        PFNLISTINGBUILD pfnBuild, std::string* psError);
// The main program of a builder: "<program> LISTING OUTPUT" builds one file;
// a failure is printed with the program's name.
int ListingToolMain(int argc, char** argv, PFNLISTINGBUILD pfnBuild);
