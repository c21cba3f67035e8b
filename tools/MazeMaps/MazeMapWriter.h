#pragma once
// Builds the map files of maze rooms from one short listing, so that the
// hundreds of rooms that the maze presets name need not be written by hand.
//
// Every room map is W x H tiles of floor, walled on each side that its exits
// mask leaves closed (bit 1 west, 2 east, 4 south, 8 north) and open on the
// others. A special room holds one hidden marker cell at its centre: an
// entrance (a warp cell towards the level's first neighbour), an exit
// (towards the second) or a point (a level position marker).
//
// Listing: lines starting with '#' and blank lines are skipped; the folders
// and names are relative to "DATA/GLOBAL/TILES" and get ".km1" added.
//   rooms <folder> <act> <width> <height> <variants>
//       the plain rooms "<folder>/E<mm><v>" for every exits mask mm (two
//       digits, 00 to 15) and variant v ('a', 'b', ...; 1 to 26 variants):
//       odd variants lay the other floor sequence, variants from 'c' on
//       stand a pillar in the room
//   specials <folder> <act> <width> <height> <entrance|exit|point> <mask> ...
//       the special rooms "<folder>/S<mm><k>" (k the kind's first letter)
//   map <name> <act> <width> <height> <mask> [<entrance|exit|point>]
//       one room of its own name
//   unit <monster|object|item|tile|number> <id> <x> <y> [<flags>]
//       a preset unit of the map named by the map line above (any number of
//       unit lines may follow one); x, y in subtiles from the top-left corner,
//       inside the map. The ids are the map file's (objects of 150 and more
//       are class + 150).
//   series <prefix> <act> <width> <height> <mask> <count>
//       the rooms "<prefix><nn>" for nn = 00 .. count - 1 (1 to 100)
// Sizes are 3 to 64 tiles, acts 0 to 4, masks 0 to 15.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/MapFiles/MapFileWriter.h"

enum class EMAZEMARKER
{
    None,
    Entrance,
    Exit,
    Point,
};

// One map file that a listing names.
struct SMAZEMAP
{
    std::string sName; // relative to DATA/GLOBAL/TILES, with ".km1"
    int32_t nAct = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    uint32_t dwExits = 0;
    int32_t nVariant = 0;
    EMAZEMARKER eMarker = EMAZEMARKER::None;
    std::vector<SMAPFILEUNIT> vUnits;
};

// The cell words of the marker kinds: hidden wall cells of orientation 10
// with the style that the preset scan reads (0 and 1 the exits towards the
// level's neighbours 0 and 1, 32 a position marker of kind 10).
constexpr int32_t MAZEMAP_MARKER_ORIENTATION = 10;
int32_t MazeMapMarkerStyle(EMAZEMARKER eMarker);

// Reads a listing; false with a message naming the line when it is malformed.
bool MazeMapParseListing(const std::string& sText, std::vector<SMAZEMAP>* pvMaps, std::string* psError);
// The file image of one room map.
std::vector<uint8_t> MazeMapBuildImage(const SMAZEMAP& rtMap);
// Builds every map of the listing under the output root.
bool MazeMapBuildFromListing(const std::string& sListingPath, const std::string& sOutputRoot,
                             std::string* psError);
// Builds the bundled listing "DATA/GLOBAL/TILES/MazeRooms.txt" of a data
// folder, when it has one, into "DATA/GLOBAL/TILES" under an output root.
bool MazeMapsBuildBundled(const std::string& sDataFolder, const std::string& sOutputRoot,
                          std::string* psError);
