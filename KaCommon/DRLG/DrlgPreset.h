#pragma once
// Preset map files: the parser of their byte images into layers, preset units
// with their paths and substitution clusters, and the process-wide cache that
// lets every game share one parsed copy of each file.
#include <cstdint>

#include "Platform/Palu/Palu.h"

struct STILESUB;

constexpr int DRLGFILE_MAX_WALLS = 4;
constexpr int DRLGFILE_MAX_FLOORS = 2;
// The newest format; a file of a later version is read as this one.
constexpr int32_t DRLGFILE_VERSION = 18;

// One step of a scripted path: an action code and a position in subtiles.
struct SPRESETPATHSTEP
{
    int32_t nAction;
    int32_t nX;
    int32_t nY;
};

// The scripted path of a preset unit.
struct SPRESETPATH
{
    int32_t nSteps;
    SPRESETPATHSTEP* ptSteps;
};

// A unit placed on a map, waiting to be created. Inside a map file x and y
// are subtiles from the map's top-left corner.
struct SPRESETUNIT
{
    int32_t eType;  // UNITTYPE
    int32_t nClass; // row of the type's table
    int32_t eMode;  // 1 monsters, 0 objects and warp tiles, 3 items
    int32_t nX;
    int32_t nY;
    uint32_t dwFlags; // bit 0: not created by the server's preset pass
    SPRESETPATH* ptPath;
    SPRESETUNIT* ptNext;
};

// A substitution pattern: a rectangle of the map's grid (tiles) and the number
// of replacement versions stored to its right, each nWidth + 1 columns further.
struct SDRLGCLUSTER
{
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nVariants;
};

// A parsed map file. Every layer holds (nSizeX + 1) x (nSizeY + 1) cells, row
// after row. The layers live in one aligned block copied from the image at
// parse time, so that the atomic ORs of the room builders write aligned words.
// A file that could not be read leaves the record empty: no image, no layers,
// no units (PresetFileIsLoaded answers false).
struct SDRLGFILE
{
    int32_t nSubstType;  // 0 none, 1 or 2
    uint8_t* pFileImage; // the whole file as read; owned
    int32_t nSizeX;      // tiles
    int32_t nSizeY;
    int32_t nWalls;  // 0..4
    int32_t nFloors; // 0..2
    uint32_t* apdwOrientations[DRLGFILE_MAX_WALLS];
    uint32_t* apdwWalls[DRLGFILE_MAX_WALLS];
    uint32_t* apdwFloors[DRLGFILE_MAX_FLOORS];
    uint32_t* pdwShadow;
    uint32_t* pdwTag; // substitution types 1 and 2, and versions 1 to 3
    int32_t nClusters;
    SDRLGCLUSTER* ptClusters; // owned
    SPRESETUNIT* ptUnitFirst; // owned with their paths; the unit read last first
    uint32_t* pdwLayerBlock;  // owned: the block every layer pointer points into
};

// Sets the slot to the parsed record of the named file, loading and parsing it
// on first use; every call takes one reference. The cache compares names
// exactly and runs under gptSubsFilesCS when that lock exists. The pool is not
// used: cached files live on the process-wide heap. A file that cannot be
// read is reported and gives an empty record; a malformed file ends the
// process with a data error naming the file.
void PresetLoadFile(SDRLGFILE** ppFile, HPALUPOOL hPool, const char* szName);
// Drops the slot's reference; the last one frees the file and clears the
// slot. An empty slot does nothing.
void PresetFreeFile(SDRLGFILE** ppFile);
// Reads the named file through the archive reader and fills the zeroed record
// (used by PresetLoadFile).
void PresetParseMapFile(SDRLGFILE* ptFile, HPALUPOOL hPool, const char* szName);
// Fills the zeroed record from a file image of nSize bytes (the record does
// not take the image). A malformed image answers false with the reason and
// leaves the record zeroed.
bool PresetParseMapImage(SDRLGFILE* ptFile, const uint8_t* pImage, uint32_t nSize, const char** pszError);
// Frees everything the record owns and zeroes it.
void PresetFreeFileContents(SDRLGFILE* ptFile);
// Orientation numbers of files older than version 7 in today's numbering;
// a number outside the old table (0..24) is answered unchanged.
int32_t PresetConvertOrientation(int32_t nOld);
// False for the empty record of a file that could not be read.
inline bool PresetFileIsLoaded(const SDRLGFILE* ptFile)
{
    return ptFile != nullptr && ptFile->pdwLayerBlock != nullptr;
}

// Releases a substitution row's working area: its grids and its file
// reference.
void DrlgFreeSubstitution(STILESUB* ptRow);
// Records in the cache (for tests).
int32_t PresetGetCachedFileCount();
