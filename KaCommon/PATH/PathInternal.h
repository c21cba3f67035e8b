#pragma once
// What the path sources share beyond the module's interface: the standard
// footprint values, the position helpers, the request record of the step
// functions and the functions of each path type.
#include <cstdint>

#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Seed.h"

constexpr uint32_t sgcMonsterMask = 0x0100; // monster footprints
constexpr uint32_t sgcCorpseMask = 0x8000;  // corpse footprints
constexpr int32_t sgcPlainPlusPattern = 5;  // the plus without a centre bit
constexpr uint32_t sgcSubtileCentre = 0x8000;
// At most this many steps are handed to a walking unit.
constexpr int32_t sgcMaxSteps = MAXPATHLEN - 1;
// Eight walk directions, +x first and clockwise: none.
constexpr int32_t PATH_DIR_NULL = -1;

// The path of a moving unit; null for a null unit, a static unit and a unit
// without one.
HPATH PathGetUnitPath(HUNIT hUnit);
// Keeps the pixel position in step with the fixed position (through its
// precise coordinates, 1/32 subtile).
void PathUpdateScreenPos(SPATH* ptPath);
// Puts the position at the centre of its subtile; the subtile, and so the
// room, stays the same.
void PathCentreInSubtile(SPATH* ptPath);
// The facing direction of a fixed-point displacement, with the unit vector
// (scaled to 4096) along it.
int32_t PathDirectionOf(int64_t nDX, int64_t nDY, int32_t* pnVectorX, int32_t* pnVectorY);

// The request a step function works on (filled by PathUpdate).
struct SPATHINFO
{
    SPATHPOINT tStartCoord; // the unit's subtile; never changed
    SPATHPOINT tTarget;
    HROOM hRoomStart;    // every collision test starts from it
    HROOM hRoomTarget;   // the room that holds the target, or null
    uint8_t bTargetKind; // 1: reach the cell; 2: a neighbour is enough
    int32_t nDistMax;
    uint8_t bLimit; // path-finder limit
    int32_t ePathType;
    int32_t nSizeClass;
    int32_t nPattern;
    uint32_t dwBlockMask;
    SPATH* ptPath; // receives the steps
};

// Whether the unit of the request may stand on (x, y).
bool PathIsCellFree(const SPATHINFO* ptInfo, int32_t nX, int32_t nY);
// The estimate of the searches: 2 x max(|dx|, |dy|) + min(|dx|, |dy|).
int32_t PathEstimate(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1);
// Offsets of the eight walk directions.
extern const int32_t gcPathDirX[8];
extern const int32_t gcPathDirY[8];
// The coarse main direction with its two alternatives, and the (up to three)
// orthogonal directions, from one point toward another; a missing third
// orthogonal direction is PATH_DIR_NULL.
void PathGetCoarseDirections(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1, int32_t* pnDirs);
void PathGetOrthogonalDirections(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1, int32_t* pnDirs);

// The two searches.
int32_t PathAStar(SPATHINFO* ptInfo);
int32_t PathIdaStar(SPATHINFO* ptInfo);

// The direct step functions.
int32_t PathToward(SPATHINFO* ptInfo);
int32_t PathTowardRestart(SPATHINFO* ptInfo);
int32_t PathTowardOrAStar(SPATHINFO* ptInfo);
int32_t PathKnockbackServer(SPATHINFO* ptInfo);
int32_t PathStraightStep(SPATHINFO* ptInfo);
int32_t PathKnockbackClient(SPATHINFO* ptInfo);
int32_t PathSidestep(SPATHINFO* ptInfo);
int32_t PathWallFollow(SPATHINFO* ptInfo);
// Missile paths; they leave the number of steps in the path.
int32_t PathMissileStraight(SPATH* ptPath, HUNIT hMissile);
void PathMissileZigzag(SPATH* ptPath, SSEED* ptSeed);
void PathMissileSpiral(SPATH* ptPath);
// The near distance of two cells.
int32_t PathStepDistance(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1);
// Walks the line from (x, y) toward the point; 1 when every tested cell is
// free, else 0 with the point moved to the cell last reached.
BOOL PathWalkLine(const SPATHINFO* ptInfo, SPATHPOINT* ptPoint, int32_t nFromX, int32_t nFromY);

// Aims the path at its current step: direction, vector and displacement;
// skips steps whose centre is the position (all skipped: the path stands
// still, velocity 0). Answers whether this move arrives in the step's cell,
// or 1 when every step was skipped.
BOOL PathAimAtStep(SPATH* ptPath, BOOL bTurnWhenArrived, BOOL bTurn);
