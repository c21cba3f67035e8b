#pragma once
// Unit paths: the moving position of players, monsters and missiles, with
// their room, target, steps, facing, velocity and collision settings.
//
// Null handles: a path function takes a path that exists (the plain field
// accessors read it without a test). These alone read null as "no path":
// PathFree; PathSetTargetPos, PathSetTargetRange, PathSetDistMax,
// PathSetDirection and PathSetUnitCollisionPattern do nothing, PathSetVelocity
// logs its caller; PathGetScreenX, PathTestMoved, PathGetTargetUnit,
// PathHasStepsLeft, PathGetDirection and PathGetUnitCollisionPattern answer 0
// or null, PathGetCollisionMask 0xFFFF. Of the unit functions,
// PathAddUnitCollisionChecked and PathForceRemoveUnitCollision do nothing for
// a null unit and PathGetScreenStep answers 0, 0; the others assert it.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

// Step slots of a path, and the saved-step slots.
constexpr int MAXPATHLEN = 78;
constexpr int PATH_SAVED_STEPS = 10;
// Facing directions count 64 to a turn.
constexpr int PATH_DIRECTIONS = 64;

// Path types; each has its flag word and per-type value (PathSetType).
enum PATHTYPE : int32_t
{
    PATH_TYPE_IDASTAR = 0,
    PATH_TYPE_ASTAR = 1,
    PATH_TYPE_TOWARD = 2,
    PATH_TYPE_TOWARD_RESTART = 3,
    PATH_TYPE_MISSILE = 4,
    PATH_TYPE_TOWARD_LEFT = 5,
    PATH_TYPE_TOWARD_RIGHT = 6,
    PATH_TYPE_PLAYER = 7,
    PATH_TYPE_KNOCKBACK_SERVER = 8,
    PATH_TYPE_SEGMENT = 9,
    PATH_TYPE_MISSILE_FUNC = 10,
    PATH_TYPE_KNOCKBACK_CLIENT = 11,
    PATH_TYPE_SIDESTEP = 12,
    PATH_TYPE_FOLLOW = 13,
    PATH_TYPE_MISSILE_FUNC2 = 14,
    PATH_TYPE_WALL = 15,
    PATH_TYPE_IDASTAR2 = 16,
    NUM_PATH_TYPES = 17,
};

// dwFlags of a path.
constexpr uint32_t PATH_RELOCATE_MASK = 0x00001;     // the room is looked up again on every move
constexpr uint32_t PATH_ROOM_CHANGED_MASK = 0x00002; // the unit changed rooms
constexpr uint32_t PATH_NO_COLLIDE_MASK = 0x00004;   // steps move the footprint without a test
constexpr uint32_t PATH_MOVED_MASK = 0x00008;        // the last move entered another subtile
constexpr uint32_t PATH_CREATE_FLAG_MASK = 0x00010;  // set at creation on request
constexpr uint32_t PATH_HAS_STEPS_MASK = 0x00020;
constexpr uint32_t PATH_DIR_LOCKED_MASK = 0x00040;
constexpr uint32_t PATH_TYPE_FLAGS_MASK = 0x7FF00; // replaced as a whole by each type change
constexpr uint32_t PATH_SAVE_TYPE_MASK = 0x02000;
constexpr uint32_t PATH_TYPE_SAVED_MASK = 0x04000;
constexpr uint32_t PATH_SAVE_VELOCITY_MASK = 0x08000;
constexpr uint32_t PATH_VELOCITY_SAVED_MASK = 0x10000;
constexpr uint32_t PATH_SAVE_STEPS_MASK = 0x20000;
constexpr uint32_t PATH_MISSILE_MASK = 0x40000;

// A subtile point of a step.
struct SPATHPOINT
{
    uint16_t wX;
    uint16_t wY;
};

struct SPATH
{
    // What every step of a moving unit reads or writes comes first, so that
    // a step touches the fewest cache lines of the record; then what a
    // walker's step reads besides.
    uint32_t dwFixedX; // 16.16 subtiles
    uint32_t dwFixedY;
    int32_t nScreenX; // isometric pixels, kept in step with the position
    int32_t nScreenY;
    HROOM hRoom;
    HUNIT hTarget; // the unit followed, or null
    uint32_t dwFlags;
    int32_t eType; // PATHTYPE
    int32_t nVelocity;
    int32_t nStepDX; // fixed-point displacement of the current move
    int32_t nStepDY;
    int32_t nVectorX; // unit vector toward the current step, scaled to 4096
    int32_t nVectorY;
    int32_t nSizeClass;
    uint32_t dwOwnMask;   // bits the footprint stamps
    uint32_t dwBlockMask; // bits that stop the unit
    int32_t nStepIndex;
    int32_t nNumSteps;
    int32_t nAcceleration;
    int32_t nAccelCounter;
    int32_t nMaxVelocity; // velocity limit
    uint16_t wCachedCollision;
    uint8_t bDist;
    uint8_t bTargetRange; // range - 1
    // The subtiles entered by the last move, cleared and written on every move.
    int32_t nSavedSteps;
    SPATHPOINT tSavedSteps[PATH_SAVED_STEPS];
    int32_t nPattern;  // collision pattern of the footprint
    uint16_t wOriginX; // planned target of the current steps
    uint16_t wOriginY;
    uint16_t wRequestedX; // the target when the current steps were computed
    uint16_t wRequestedY;
    uint16_t wTargetX; // subtile the path leads to
    uint16_t wTargetY;

    HROOM hPrevRoom;
    HUNIT hUnit;       // the unit that owns the path
    int32_t nCounter;  // 15 when the velocity changes
    int32_t ePrevType; // the type to return to
    int32_t eTargetType;
    uint32_t dwTargetId;
    uint8_t bDirection; // 0..63
    uint8_t bTargetDirection;
    int8_t nTurnStep;
    uint8_t bFollowAngle;
    uint8_t bFollowDistance;
    uint8_t bDistMax; // below MAXPATHLEN
    uint8_t bLimit;   // path-finder limit
    int32_t nSavedVelocity;
    int32_t nDist;      // distance budget 0..255
    int32_t nTypeValue; // side offset of the type
    SPATHPOINT tSteps[MAXPATHLEN];
};

// ---------------------------------------------------------------------------
// Life cycle and type
// ---------------------------------------------------------------------------

// Creates the path of a moving unit from the pool, standing at the centre of
// (x, y) with the defaults of its unit type; with a room, the footprint is
// stamped and the unit joins the room's unit list. bFlag sets
// PATH_CREATE_FLAG_MASK.
void PathAlloc(HPALUPOOL hPool, HROOM hRoom, int32_t nX, int32_t nY, HUNIT hUnit, BOOL bFlag);
void PathFree(HPALUPOOL hPool, HPATH hPath);
void PathSetType(HPATH hPath, int32_t eType);
void PathRestoreType(HPATH hPath);
int32_t PathGetType(HPATH hPath);
// Computes the unit's steps toward its target by the function of its path
// type and answers their number (0: the unit stays). bIntoTown lets a
// monster plan into a town room.
int32_t PathUpdate(HPATH hPath, HUNIT hUnit, BOOL bIntoTown);
// Clears position, screen position and steps; a path in a room remembers it
// as the previous room, leaves its unit list and raises the room-changed
// flag. The path stands in no room afterwards.
void PathResetPosition(HPATH hPath);

// ---------------------------------------------------------------------------
// Position
// ---------------------------------------------------------------------------

uint16_t PathGetX(HPATH hPath);
uint16_t PathGetY(HPATH hPath);
uint32_t PathGetFixedX(HPATH hPath);
uint32_t PathGetFixedY(HPATH hPath);
void PathSetFixedX(HPATH hPath, uint32_t dwValue);
void PathSetFixedY(HPATH hPath, uint32_t dwValue);
int32_t PathGetScreenX(HPATH hPath);
int32_t PathGetScreenY(HPATH hPath);
// The current step displacement in pixels while the unit walks steps in a
// moving mode, else 0, 0.
void PathGetScreenStep(HUNIT hUnit, int32_t* pnX, int32_t* pnY);
void PathSetScreenX(HPATH hPath, int32_t nValue);
void PathSetScreenY(HPATH hPath, int32_t nValue);
HROOM PathGetRoom(HPATH hPath);
void PathSetRoom(HPATH hPath, HROOM hRoom);
HROOM PathGetPrevRoom(HPATH hPath);
void PathClearPrevRoom(HPATH hPath);
BOOL PathTestRoomChanged(HPATH hPath);
void PathSetRoomChangedFlag(HPATH hPath, BOOL bSet);
void PathSetNoCollideFlag(HPATH hPath, BOOL bSet);
BOOL PathTestNoCollideFlag(HPATH hPath);
BOOL PathTestMoved(HPATH hPath);

// ---------------------------------------------------------------------------
// Targets
// ---------------------------------------------------------------------------

uint16_t PathGetTargetX(HPATH hPath);
uint16_t PathGetTargetY(HPATH hPath);
void PathSetTargetPos(HPATH hPath, int32_t nX, int32_t nY);
void PathSetTargetUnit(HPATH hPath, HUNIT hUnit);
HUNIT PathGetTargetUnit(HPATH hPath);
void PathGetTargetTypeAndId(HPATH hPath, int32_t* peType, uint32_t* pdwId);
void PathClearRequestedTarget(HPATH hPath);
uint16_t PathGetOriginX(HPATH hPath);
uint16_t PathGetOriginY(HPATH hPath);
void PathSetTargetRange(HPATH hPath, int32_t nRange);
int32_t PathGetTargetRange(HPATH hPath);

// ---------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------

void PathSetHasStepsFlag(HPATH hPath, BOOL bSet);
BOOL PathTestHasSteps(HPATH hPath);
int32_t PathGetNumSteps(HPATH hPath);
void PathSetNumSteps(HPATH hPath, int32_t nSteps);
void PathClearSteps(HPATH hPath);
// The number of steps, and the address of the step slots.
int32_t PathGetSteps(HPATH hPath, SPATHPOINT** pptSteps);
int32_t PathGetStepIndex(HPATH hPath);
BOOL PathHasStepsLeft(HUNIT hUnit);
uint16_t PathGetStepX(HPATH hPath);
uint16_t PathGetStepY(HPATH hPath);
int32_t PathGetSavedSteps(HPATH hPath, SPATHPOINT** pptSaved);
uint16_t PathGetLastSavedStepX(HPATH hPath);
uint16_t PathGetLastSavedStepY(HPATH hPath);

// ---------------------------------------------------------------------------
// Velocity and distances
// ---------------------------------------------------------------------------

// A null path is logged with the caller's file and line.
void PathSetVelocity(HPATH hPath, int32_t nVelocity, const char* szFile, int nLine);
int32_t PathGetVelocity(HPATH hPath);
void PathSetMaxVelocity(HPATH hPath, int32_t nVelocity);
int32_t PathGetMaxVelocity(HPATH hPath);
void PathSetAcceleration(HPATH hPath, int32_t nAcceleration);
int32_t PathGetAcceleration(HPATH hPath);
void PathSetDist(HPATH hPath, int32_t nDist);
int32_t PathGetDist(HPATH hPath);
void PathSetDistMax(HPATH hPath, int32_t nDistMax);
int32_t PathGetDistMax(HPATH hPath);
void PathSetIdaStarLimit(HPATH hPath, int32_t nLimit);
void PathSetDistance(HPATH hPath, int32_t nDist);
int32_t PathGetDistance(HPATH hPath);
int32_t PathAddDistance(HPATH hPath, int32_t nAdd);
void PathSetFollowOffset(HPATH hPath, int32_t nAngle, int32_t nDistance);
// The square of the distance, exact up to INT64_MAX (points of any two
// subtiles a map holds), INT64_MAX beyond.
int64_t PathDistanceSquared(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1);

// ---------------------------------------------------------------------------
// Collision settings and footprints
// ---------------------------------------------------------------------------

uint32_t PathGetCollisionMask(HPATH hPath);
// Lifts the footprint, stores the new own mask and stamps it again (only the
// mask when the path is in no room).
void PathSetCollisionMask(HPATH hPath, uint32_t dwMask);
uint32_t PathGetBlockingMask(HPATH hPath);
void PathSetBlockingMask(HPATH hPath, uint32_t dwMask);
int32_t PathGetUnitCollisionPattern(HUNIT hUnit);
void PathSetUnitCollisionPattern(HUNIT hUnit, int32_t nPattern);
uint16_t PathGetCachedCollision(HPATH hPath);
// While the path stands still, refreshes the cached collision from every bit
// but the corpse bit under its size footprint; answers the cached collision.
uint16_t PathGetPositionCollision(HPATH hPath);

// Footprint patterns: sizes 0, 1, 2, 3 give patterns 0, 1, 1, 2 (others 1);
// a town monster that does not interact gets 3 for 1 and 4 for 2, which
// players walk through.
int32_t PathGetUnitSizePattern(HUNIT hUnit, int32_t nSize);
// The pattern of a monster class from its display row; 1 without a row.
int32_t PathGetMonsterClassPattern(int32_t nClass);
// Takes the pattern anew from the unit's size, lifting and stamping the
// footprint around the change when the unit is in a room.
void PathUpdateSize(HUNIT hUnit);

// Stamps the unit's footprint into its room's collision map: players and
// monsters by their path's pattern, objects as their rectangle, missiles,
// items and warp tiles by their size. A unit in no room stamps nothing.
void PathAddUnitCollision(HUNIT hUnit);
void PathAddUnitCollisionChecked(HUNIT hUnit);
// Clears the footprint again; 1 when cleared. Dead players and monsters and
// objects whose mode has no collision keep no footprint and are skipped
// unless bForce.
BOOL PathRemoveUnitCollision(HUNIT hUnit, BOOL bForce);
void PathForceRemoveUnitCollision(HUNIT hUnit);
// Turns the footprint into a corpse: a monster (without bFlag) stamps the
// corpse bit in the plain plus, any other unit leaves it in the 3 x 3 square.
void PathSetCorpseCollision(HUNIT hUnit, BOOL bFlag);
// Gives a monster corpse its living footprint back (nothing with bFlag).
void PathRestoreMonsterCollision(HUNIT hUnit, BOOL bFlag);

// ---------------------------------------------------------------------------
// Directions
// ---------------------------------------------------------------------------

// The direction 0..63 from one subtile centre to another.
int32_t PathComputeDirection(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1);
void PathSetDirectionToPoint(HPATH hPath, int32_t nX, int32_t nY, BOOL bNow);
void PathSetDirectionChecked(HPATH hPath, int32_t nDir);
void PathSetDirection(HPATH hPath, int32_t nDir);
uint8_t PathGetDirection(HPATH hPath);
uint8_t PathGetTargetDirection(HPATH hPath);
void PathTurnStep(HPATH hPath);
void PathSetCanTurn(HPATH hPath, BOOL bCanTurn);

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

// The coarse main direction of eight (0 is +x, 2 is +y, counting clockwise)
// from one subtile toward another.
int32_t PathGetCoarseDirection(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1);

// ---------------------------------------------------------------------------
// Walking, re-planning and placement
// ---------------------------------------------------------------------------

// Moves the unit one movement event further along its steps (nScale 1024 for
// one event; 0 or less counts as 1024), moving its footprint subtile by
// subtile, stopping at obstacles, re-planning when its target moved, and
// changing its room at room edges. 1 while steps remain.
BOOL PathStepUnit(HUNIT hUnit, int32_t nScale);
// Plans anew from where the unit stands; the number of steps.
int32_t PathRecompute(HUNIT hUnit, BOOL bHasTarget);
// 1 when the unit has no path, is within its target range of its target
// unit, or stands on its target cell.
BOOL PathIsAtTarget(HUNIT hUnit);
// Follow mode: every second tick re-plans toward the target unit and puts
// the unit into its walking mode when that gives steps.
void PathSetFollowMode(HUNIT hUnit, BOOL bOn);
void PathFollowTick(HUNIT hUnit);
// Puts the unit at the centre of (x, y) in hRoomDest (or one of its near
// rooms) and clears its steps; (0, 0) takes it off the map. Both answer 1;
// the marked form also sets the path counter to 15. The placements work on
// hPath, else on the unit's path; with neither they change nothing.
BOOL PathPlaceUnit(HPATH hPath, HUNIT hUnit, HROOM hRoomDest, int32_t nX, int32_t nY);
BOOL PathPlaceUnitMarked(HPATH hPath, HUNIT hUnit, HROOM hRoomDest, int32_t nX, int32_t nY);
// The same placement, missiles moving their footprint without a test.
BOOL PathMoveUnitTo(HPATH hPath, HUNIT hUnit, HROOM hRoomDest, int32_t nX, int32_t nY);
// Moves the unit there only when its footprint is free there; 1 when moved
// (0 also without a path).
BOOL PathTryMoveUnitTo(HPATH hPath, HUNIT hUnit, HROOM hRoomDest, int32_t nX, int32_t nY);
// Centres the position in its subtile, changing the room when it lies in
// another.
void PathSnapToCenter(HPATH hPath);
// The rider takes the horse's position and room.
void PathFollowHorse(HUNIT hRiderUnit, HUNIT hHorseUnit);
