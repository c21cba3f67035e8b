#pragma once
// Tile substitution: map files whose clusters are small patterns with
// replacement versions, stamped into the grids of one outdoor room (room
// substitution) or matched against the cell grid of a whole outdoor level,
// where callbacks place presets into cells, clear them or cover them (grid
// substitution). Also the roll of the rows a room uses and the grids of a
// substitution row, made once per process.
#include <cstdint>

#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

struct STILESUB;
struct SDRLGROOM;
struct SDRLGLEVEL;

// The grids of a substitution row over its whole map file ((nSizeX + 1) x
// (nSizeY + 1) cells), with row tables from the process-wide heap.
struct STILESUBGRIDS
{
    SDRLGGRID tOrientations[DRLGFILE_MAX_WALLS];
    SDRLGGRID tWalls[DRLGFILE_MAX_WALLS];
    SDRLGGRID tFloor;
    SDRLGGRID tShadow;
};

// Room substitution over one room's grids; zeroed and filled by the room's
// maker.
struct SROOMSUBST
{
    SDRLGROOM* ptRoom;
    SDRLGGRID* ptOrientations[DRLGFILE_MAX_WALLS]; // null when absent
    SDRLGGRID* ptWalls[DRLGFILE_MAX_WALLS];        // null when absent
    SDRLGGRID* ptFloor;
    int32_t nWallGrids; // wall grids the fit test looks at
    int32_t nKind;      // lvlsub "Type", -1 none
    int32_t nIndex;     // 0..4: the "Prob", "Trials" and "Max" column
    uint32_t dwMask;    // bit k: row k of the kind is used
};

// Grid substitution callbacks; each is given the level first.
using PFNGRIDSUBMAYCHANGE = BOOL (*)(SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY);
using PFNGRIDSUBFITS = BOOL (*)(SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY, int32_t nPreset, int32_t nMargin,
                                int32_t nSides);
using PFNGRIDSUBTEST = BOOL (*)(SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY, int32_t nCell, uint32_t dwFloor,
                                uint32_t dwWall);
using PFNGRIDSUBMAP = int32_t (*)(SDRLGLEVEL* ptLevel, int32_t nStyle, int32_t nSequence);
using PFNGRIDSUBCELL = void (*)(SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY);
using PFNGRIDSUBPLACE = void (*)(SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY, int32_t nPreset, int32_t nFile,
                                 BOOL bMarker);

// A preset map of pfnMap that stands for nothing.
constexpr int32_t TILESUB_MAP_NONE = -5;
// The sequence limit that -1 stands for; limit + 1 matches any cell.
constexpr int32_t TILESUB_DEFAULT_LIMIT = 62;

// Grid substitution over a level's cell grid; zeroed and filled by the
// level's generator.
struct SGRIDSUBST
{
    SDRLGLEVEL* ptLevel; // its seed is drawn from
    const uint32_t* pdwLevelFlags;
    int32_t nWidth; // cells
    int32_t nHeight;
    SDRLGGRID* ptPresets;   // lvlprest row per cell
    SDRLGGRID* ptCellFlags; // not read here
    int32_t nBase;          // lvlprest row of sequence 1
    int32_t nLimit;         // -1: 62
    int32_t nKind;
    PFNGRIDSUBMAYCHANGE pfnMayChange;
    PFNGRIDSUBFITS pfnFits;
    PFNGRIDSUBTEST pfnTest; // optional
    PFNGRIDSUBMAP pfnMap;   // optional
    PFNGRIDSUBCELL pfnClear;
    PFNGRIDSUBCELL pfnCover;
    PFNGRIDSUBPLACE pfnPlace;
};

// The rows of a kind a new room uses, one draw from the room's seed per row;
// the used rows' tile files join the room's. 0 for kind or index -1.
uint32_t TileSubRollRoomMask(SDRLGROOM* ptDrlgRoom, int32_t nKind, int32_t nIndex);
void TileSubApplyRoom(SROOMSUBST* ptContext);
void TileSubApplyGrid(SGRIDSUBST* ptContext);
// Makes sure the row's file and grids exist: made once per process, from any
// thread. Answers the grids, null for a row that is not a loaded row.
STILESUBGRIDS* TileSubLoadFile(HPALUPOOL hPool, STILESUB* ptRow);
// Frees the row's grids (the file reference goes with DrlgFreeSubstitution).
void TileSubFreeGrids(STILESUB* ptRow);

// The rows of a kind: the first row and their count (0 when the table has
// no row of the kind).
STILESUB* TileSubGetKindRows(int32_t nKind, int32_t* pnRows);

// The positions 0 .. nCount - 1 shuffled by nCount swaps of two entries, each
// drawn below nCount from the seed; per-thread storage, valid until the next
// call on the same thread.
const int32_t* DrlgShufflePositions(SSEED* ptSeed, int32_t nCount);

// Steps of the room substitution, for tests.
BOOL TileSubClusterFits(int32_t nX, int32_t nY, const SROOMSUBST* ptContext, const SDRLGCLUSTER* ptCluster,
                        STILESUB* ptRow);
BOOL TileSubClusterMatches(int32_t nX, int32_t nY, const SROOMSUBST* ptContext, const SDRLGCLUSTER* ptCluster,
                           STILESUB* ptRow);
