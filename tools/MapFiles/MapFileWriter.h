#pragma once
// Builds preset map files (".km1", the format KaCommon's map-file parser
// reads, versions 1 to 18) from their readable listings, for the build step
// and for tests and fuzz seeds that need map files of their own.
//
// Listing: lines starting with '#' are comments and blank lines are skipped.
// Header lines (each at most once, before everything else they affect):
//   version <1..18>        default 18
//   size <width> <height>  tiles (0..1024), required
//   act <0..4>             needs version 8 when not 0
//   substitution <0..2>    needs version 10 when not 0
//   walls <0..4>           wall layers, default 1; not 1 needs version 4
//   floors <0..2>          floor layers, default 1; not 1 needs version 16
//   tilefile <name>        a tile-file name (version 3 and later), repeatable
// Cells and layers:
//   cell <char> <layer>=<value> ...
//       defines a grid character; layers are wall0..wall3, orientation0..
//       orientation3, floor0, floor1, shadow and tag; values decimal or 0x-hex.
//   grid
//       then exactly height + 1 lines of exactly width + 1 defined characters
//       (the extra column and row are the right and bottom edge), taken as
//       they are (a '#' there is a cell, not a comment). Without a grid every
//       cell of every layer is 0.
// Units, paths and clusters:
//   unit <monster|object|item|tile|number> <id> <x> <y> [<flags>]
//       x, y in subtiles from the top-left corner; flags need version 6
//   path <x> <y> <step> ...   a step is "x,y" or "x,y,action" (action 1 by
//       default; another one needs version 15); paths need version 14
//   cluster <x> <y> <w> <h> [<variants>]   substitution files of version 12
//       and later; variants need version 13
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t MAPFILE_NEWEST_VERSION = 18;
constexpr int32_t MAPFILE_MAX_WALL_LAYERS = 4;
constexpr int32_t MAPFILE_MAX_FLOOR_LAYERS = 2;

struct SMAPFILEUNIT
{
    int32_t nType;
    int32_t nId;
    int32_t nX;
    int32_t nY;
    uint32_t dwFlags;
};

struct SMAPFILESTEP
{
    int32_t nX;
    int32_t nY;
    int32_t nAction;
};

struct SMAPFILEPATH
{
    int32_t nX;
    int32_t nY;
    std::vector<SMAPFILESTEP> vSteps;
};

struct SMAPFILECLUSTER
{
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nVariants;
};

// What a map file holds. Each layer holds (nSizeX + 1) x (nSizeY + 1) cells
// row after row; the writer pads a shorter layer with zeros and cuts a longer
// one. The wall and orientation layers come in pairs; their count and the
// floors' are what the file declares (a test may declare more than the
// format allows). Versions 1 to 3 write the first wall, floor and orientation
// layer whatever the counts.
struct SMAPFILESOURCE
{
    int32_t nVersion = MAPFILE_NEWEST_VERSION;
    int32_t nSizeX = 0;
    int32_t nSizeY = 0;
    int32_t nAct = 0;
    int32_t nSubstType = 0;
    std::vector<std::string> vTileFiles;
    std::vector<std::vector<uint32_t>> vWalls;
    std::vector<std::vector<uint32_t>> vOrientations;
    std::vector<std::vector<uint32_t>> vFloors;
    std::vector<uint32_t> vShadow;
    std::vector<uint32_t> vTag;
    std::vector<SMAPFILEUNIT> vUnits;
    std::vector<SMAPFILEPATH> vPaths;
    std::vector<SMAPFILECLUSTER> vClusters;
};

// A source of the size with the layers zero-filled.
SMAPFILESOURCE MapFileNewSource(int32_t nVersion, int32_t nSizeX, int32_t nSizeY, int32_t nWalls = 1,
                                int32_t nFloors = 1);
// The cell (x, y) of a layer of the source's size.
uint32_t& MapFileCell(std::vector<uint32_t>& vLayer, const SMAPFILESOURCE& rtSource, int32_t nX, int32_t nY);
// Reads a listing; false with a message naming the line when it is malformed.
bool MapFileParseListing(const std::string& sText, SMAPFILESOURCE* ptSource, std::string* psError);
// The file image of the source, laid out as its version says (a version above
// 18 is laid out as 18).
std::vector<uint8_t> MapFileBuildImage(const SMAPFILESOURCE& rtSource);
// Reads the listing at one path and writes the map file at the other.
bool MapFileBuildFromListing(const std::string& sListingPath, const std::string& sOutputPath,
                             std::string* psError);
// Builds every listing "<name>.km1.txt" under "DATA/GLOBAL/TILES" of a data
// folder into "<name>.km1" at the same place under an output root.
bool MapFilesBuildBundled(const std::string& sDataFolder, const std::string& sOutputRoot,
                          std::string* psError);
