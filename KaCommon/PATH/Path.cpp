// The path record: creation and release, its fields and accessors, path
// types, facing directions and turning. The footprints (PathCollision.cpp)
// and computing and walking steps build on these.
#include "KaCommon/PATH/Path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/PathInternal.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Caps both the step count and the longest distance at 77, one below the 78 slots of tSteps.
// PathSetDistMax relies on it to stay under the MAXPATHLEN limit that PathSetType asserts for
// missile paths.
constexpr int sgcMaxSetSteps = MAXPATHLEN - 1;
constexpr int sgcMaxTargetRange = 19;

// Flag word and per-type value of every path type.
struct SPATHTYPEINFO
{
    // Replaces the PATH_TYPE_FLAGS_MASK part of the path's flag word on each type change.
    uint32_t dwFlags;
    // Copied into nTypeValue; types that pass to opposite sides differ in its sign.
    int32_t nValue;
};

// Indexed directly by PATHTYPE, so the rows must keep the order of the enum. The words combine the
// PATH_ masks: 0x60000 is PATH_SAVE_STEPS_MASK with PATH_MISSILE_MASK, and 0x1E600 holds the save
// and the saved bits of both type and velocity, which is how a knockback remembers what to return
// to.
constexpr std::array<SPATHTYPEINFO, NUM_PATH_TYPES> sgcPathTypes = {{
    {0x21900, 0}, // IDA*
    {0x01900, 0}, // A*
    {0, 0},       // toward
    {0, 0},       // toward, from the first step again
    {0x60000, 0}, // missile straight path
    {0, 2},       // toward, side offset
    {0, -2},      // toward, side offset
    {0x21900, 0}, // toward, else A* (players)
    {0x1E600, 0}, // knockback (server)
    {0x1E800, 0}, // one straight segment
    {0x60000, 0}, // missile path with its own function
    {0x1E604, 0}, // knockback segment (client)
    {0, -4},      // sidestep
    {0x00100, 0}, // toward, following a target
    {0x60000, 0}, // missile path with its own function
    {0x00800, 0}, // wall following
    {0, 0},       // IDA*
}};

// One row of the slope table: the components of a unit vector (scaled to
// 4096) along the minor and major axis, and the octant step.
struct SSLOPE
{
    int32_t nMinor;
    int32_t nMajor;
    // Whole direction sectors between the major axis and the vector, 0 to 7.
    int32_t nStep;
};

// One row for each value of minor * 127 / major, which runs from 0 (along an axis) to 127 (exact
// diagonal).
constexpr int sgcSlopeRows = 128;

// The table is computed on the first call and shared afterwards. Row 0 is the axis itself (0,
// 4096); row 127 is the diagonal, where both components are 2896.
const std::array<SSLOPE, sgcSlopeRows>& sPathSlopeTable()
{
    static const std::array<SSLOPE, sgcSlopeRows> sgtTable = []
    {
        std::array<SSLOPE, sgcSlopeRows> tTable{};
        const double dSector = 2.0 * std::numbers::pi / PATH_DIRECTIONS;
        for (int i = 0; i < sgcSlopeRows; ++i)
        {
            const double dAngle = std::atan(static_cast<double>(i) / 127.0);
            tTable[i].nMinor = static_cast<int32_t>(std::floor(4096.0 * std::sin(dAngle)));
            tTable[i].nMajor = static_cast<int32_t>(std::floor(4096.0 * std::cos(dAngle)));
            // A sector is 5.625 degrees, so the 45 degrees of the last row would count as 8
            // sectors. The cap keeps that row inside its octant.
            tTable[i].nStep = std::min(7, static_cast<int32_t>(std::floor(dAngle / dSector)));
        }
        return tTable;
    }();
    return sgtTable;
}

// The direction of a displacement, with the unit vector along it.
int32_t sPathDirectionOf(int64_t nDX, int64_t nDY, int32_t* pnVectorX, int32_t* pnVectorY)
{
    const int64_t nAbsX = nDX < 0 ? -nDX : nDX;
    const int64_t nAbsY = nDY < 0 ? -nDY : nDY;
    // Equal lengths count as y-major. Row 127 is therefore reached only from the y-major side, as
    // an x-major vector always has a ratio below 1.
    const bool bXMajor = nAbsX > nAbsY;
    const int64_t nMajor = bXMajor ? nAbsX : nAbsY;
    const int64_t nMinor = bXMajor ? nAbsY : nAbsX;
    // A zero displacement has no ratio and takes row 0, which ends as direction 7 with the vector
    // (0, 4096), not as a zero vector. The 64-bit type leaves room for the factor 127 on
    // fixed-point differences.
    const int64_t nIndex = nMajor == 0 ? 0 : nMinor * 127 / nMajor;
    const SSLOPE& tSlope = sPathSlopeTable()[static_cast<size_t>(nIndex)];

    int32_t nVectorX = bXMajor ? tSlope.nMajor : tSlope.nMinor;
    int32_t nVectorY = bXMajor ? tSlope.nMinor : tSlope.nMajor;
    // nM counts sectors over a half turn: 0 at +y, 15 beside the x axis. The x-major octant counts
    // back from 15 because its steps are measured from the x axis. Negative y mirrors the count to
    // 16..31 below.
    int32_t nM = bXMajor ? 15 - tSlope.nStep : tSlope.nStep;
    if (nDY < 0)
    {
        nVectorY = -nVectorY;
        nM = 31 - nM;
    }
    // The two halves join around directions 7 and 8: the side with x >= 0 counts down from 7 and
    // wraps, the other counts up from 8. So (+1, +1) gives 0, (0, +1) gives 7, (+1, 0) gives 56,
    // (-1, 0) gives 23 and (-1, -1) gives 32.
    int32_t nDirection = 0;
    if (nDX >= 0)
    {
        nDirection = (7 - nM) & (PATH_DIRECTIONS - 1);
    }
    else
    {
        nVectorX = -nVectorX;
        nDirection = (nM + 8) & (PATH_DIRECTIONS - 1);
    }
    if (pnVectorX != nullptr)
    {
        *pnVectorX = nVectorX;
    }
    if (pnVectorY != nullptr)
    {
        *pnVectorY = nVectorY;
    }
    return nDirection;
}

// The turn increment for a turn of (target - current) mod 64 directions.
int8_t sPathTurnStepFor(int32_t nDifference)
{
    // The mask turns a negative difference into its equivalent in 0..63, so values from 32 up mean
    // the shorter way is backwards: -3 becomes 61 and yields -1. An exact half turn, 32, also goes
    // backwards. Wider turns get larger increments.
    const int32_t nTurn = nDifference & (PATH_DIRECTIONS - 1);
    if (nTurn == 0)
    {
        return 0;
    }
    if (nTurn <= 8)
    {
        return 1;
    }
    if (nTurn <= 16)
    {
        return 4;
    }
    if (nTurn <= 31)
    {
        return 8;
    }
    if (nTurn <= 47)
    {
        return -8;
    }
    if (nTurn <= 55)
    {
        return -4;
    }
    return -1;
}

// The line is passed in so that a failure reports the accessor that was called, not this helper.
void sPathAssertNotNull(HPATH hPath, int nLine)
{
    if (hPath == nullptr)
    {
        PaluAssertFail("hPath != NULL", __FILE__, nLine);
    }
}

void sPathChangeFlag(HPATH hPath, uint32_t dwMask, BOOL bSet)
{
    if (bSet)
    {
        hPath->dwFlags |= dwMask;
    }
    else
    {
        hPath->dwFlags &= ~dwMask;
    }
}

// Reading the saved steps is allowed only while the current path type carries
// PATH_SAVE_STEPS_MASK.
void sPathAssertSavesSteps(HPATH hPath, int nLine)
{
    if ((hPath->dwFlags & PATH_SAVE_STEPS_MASK) == 0)
    {
        PaluAssertFail("PATH_TEST_FLAG(ptPath, PATH_SAVE_STEPS_MASK )", __FILE__, nLine);
    }
}

// ---------------------------------------------------------------------------
// Creation defaults
// ---------------------------------------------------------------------------

constexpr uint32_t sgcPlayerMask = 0x0080;
// Marks that the pattern PathAlloc derived from the unit's size stays in place.
constexpr int32_t sgcPatternBySize = -1;

// What a new path of a unit type starts with.
struct SPATHDEFAULTS
{
    uint32_t dwOwnMask;
    uint32_t dwBlockMask;
    int32_t eType;
    int32_t nPattern; // sgcPatternBySize: from the unit's size
    uint8_t bDistMax;
    uint8_t bLimit;
};

constexpr SPATHDEFAULTS sgcPlayerDefaults{sgcPlayerMask, 0x1C09, PATH_TYPE_PLAYER, sgcPatternBySize, 73, 70};
constexpr SPATHDEFAULTS sgcMissileDefaults{0, 0, PATH_TYPE_MISSILE, sgcPatternBySize, 0, 0};
constexpr SPATHDEFAULTS sgcOtherDefaults{0, 0, PATH_TYPE_IDASTAR, sgcPatternBySize, 0, 0};

SPATHDEFAULTS sPathMonsterDefaults(HUNIT hUnit)
{
    // These values also serve a monster without a stats row.
    SPATHDEFAULTS tDefaults{sgcMonsterMask, 0x3C01, PATH_TYPE_TOWARD, sgcPatternBySize, 14, 0};
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
    if (ptRow == nullptr)
    {
        return tDefaults;
    }
    // The tests run in order of precedence: the base class wins over the flying flag, and flying
    // wins over opening doors. A class that opens doors differs from the default only in lacking
    // block bit 0x0800. The base id is compared so that variants of the class are treated alike.
    if (ptRow->nBaseId == MONSTER_CROSS_CRAWLER)
    {
        tDefaults.dwBlockMask = 0x0804;
        tDefaults.nPattern = sgcPlainPlusPattern;
    }
    else if (DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_FLYING))
    {
        tDefaults.dwBlockMask = 0x1804;
    }
    else if (DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_OPENDOORS))
    {
        tDefaults.dwBlockMask = 0x3401;
    }
    return tDefaults;
}

SPATHDEFAULTS sPathDefaultsOf(HUNIT hUnit)
{
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
        return sgcPlayerDefaults;
    case UNIT_MONSTER:
        return sPathMonsterDefaults(hUnit);
    case UNIT_MISSILE:
        return sgcMissileDefaults;
    default:
        return sgcOtherDefaults;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Helpers of the path sources
// ---------------------------------------------------------------------------

HPATH PathGetUnitPath(HUNIT hUnit)
{
    // Static unit types have no path to hand out, so callers that accept any unit test the result
    // for null instead of testing the type.
    if (hUnit == nullptr || UnitIsStaticType(hUnit->eType))
    {
        return nullptr;
    }
    return hUnit->hPath;
}

// Must follow every change of the fixed position, or the pixel position goes stale. The shift
// leaves 5 fraction bits, 32 units to a subtile: 10.5 subtiles is 688128 in 16.16 and becomes 336
// before the projection.
void PathUpdateScreenPos(SPATH* ptPath)
{
    int32_t nX = static_cast<int32_t>(ptPath->dwFixedX >> 11);
    int32_t nY = static_cast<int32_t>(ptPath->dwFixedY >> 11);
    DungeonPreciseToScreenCoords(&nX, &nY);
    ptPath->nScreenX = nX;
    ptPath->nScreenY = nY;
}

// Opens the file-local direction computation to the other path sources. Either vector pointer may
// be null.
int32_t PathDirectionOf(int64_t nDX, int64_t nDY, int32_t* pnVectorX, int32_t* pnVectorY)
{
    return sPathDirectionOf(nDX, nDY, pnVectorX, pnVectorY);
}

// Only the fraction is replaced, so the unit stays in the same subtile.
void PathCentreInSubtile(SPATH* ptPath)
{
    ptPath->dwFixedX = (ptPath->dwFixedX & 0xFFFF0000u) | sgcSubtileCentre;
    ptPath->dwFixedY = (ptPath->dwFixedY & 0xFFFF0000u) | sgcSubtileCentre;
    PathUpdateScreenPos(ptPath);
}

// ---------------------------------------------------------------------------
// Life cycle and type
// ---------------------------------------------------------------------------

void PathAlloc(HPALUPOOL hPool, HROOM hRoom, int32_t nX, int32_t nY, HUNIT hUnit, BOOL bFlag)
{
    PALU_ASSERT(hUnit);
    PALU_ASSERT(!UnitIsStaticType(hUnit->eType));
    auto* ptPath = static_cast<SPATH*>(PaluAllocPoolMemory(hPool, sizeof(SPATH), __FILE__, __LINE__));
    PALU_ASSERT(ptPath);
    *ptPath = SPATH{};
    // The links in both directions come first, because the calls below work from the unit or read
    // the path's owner.
    ptPath->hUnit = hUnit;
    hUnit->hPath = ptPath;

    ptPath->nSizeClass = UnitGetSizeX(hUnit);
    ptPath->nPattern = PathGetUnitSizePattern(hUnit, ptPath->nSizeClass);
    ptPath->nVelocity = 2048;
    ptPath->dwFixedX = static_cast<uint32_t>(nX) * 0x10000 + sgcSubtileCentre;
    ptPath->dwFixedY = static_cast<uint32_t>(nY) * 0x10000 + sgcSubtileCentre;
    ptPath->hRoom = hRoom;
    // The starting subtile counts as a saved step, so there is a last saved step even before the
    // first move.
    ptPath->nSavedSteps = 1;
    ptPath->tSavedSteps[0] = {static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};

    const SPATHDEFAULTS tDefaults = sPathDefaultsOf(hUnit);
    ptPath->dwOwnMask = tDefaults.dwOwnMask;
    ptPath->dwBlockMask = tDefaults.dwBlockMask;
    // Needs hUnit set, since it checks the type against the unit type. It also runs while bDistMax
    // is still zero from the initialisation above, so its missile distance check passes here.
    PathSetType(ptPath, tDefaults.eType);
    if (tDefaults.nPattern != sgcPatternBySize)
    {
        ptPath->nPattern = tDefaults.nPattern;
    }
    ptPath->bDistMax = tDefaults.bDistMax;
    ptPath->bLimit = tDefaults.bLimit;

    // Masks and pattern must be final before this point, because the footprint is stamped from
    // them. Without a room the path exists but occupies nothing.
    if (hRoom != nullptr)
    {
        PathAddUnitCollision(hUnit);
        UnitAddToRoom(hUnit, hRoom);
    }
    PathUpdateScreenPos(ptPath);
    if (bFlag)
    {
        // The bit lies outside PATH_TYPE_FLAGS_MASK, so later type changes keep it.
        ptPath->dwFlags |= PATH_CREATE_FLAG_MASK;
    }
}

void PathResetPosition(HPATH hPath)
{
    SPATH* ptPath = hPath;
    PALU_ASSERT(ptPath);
    ptPath->dwFixedX = 0;
    ptPath->dwFixedY = 0;
    ptPath->nScreenX = 0;
    ptPath->nScreenY = 0;
    ptPath->nStepIndex = 0;
    PathClearSteps(ptPath);
    // A path that stands in no room keeps its earlier hPrevRoom and raises no room-changed flag.
    if (ptPath->hRoom == nullptr)
    {
        return;
    }
    ptPath->hPrevRoom = ptPath->hRoom;
    if (ptPath->hUnit != nullptr)
    {
        UnitRemoveFromRoom(ptPath->hUnit);
    }
    // Also when the unit was not listed in the room: it stands in none now.
    ptPath->hRoom = nullptr;
    ptPath->dwFlags |= PATH_ROOM_CHANGED_MASK;
}

// Gives back only the record. The unit's hPath is not cleared here, so the caller must not use it
// afterwards.
void PathFree(HPALUPOOL hPool, HPATH hPath)
{
    if (hPath != nullptr)
    {
        PaluFreePoolMemory(hPool, hPath, __FILE__, __LINE__);
    }
}

void PathSetType(HPATH hPath, int32_t eType)
{
    PALU_ASSERT(eType >= 0 && eType < NUM_PATH_TYPES);
    const HUNIT hUnit = hPath->hUnit;
    // Players walk with PATH_TYPE_PLAYER instead; the plain toward type is refused for them.
    if (hUnit != nullptr && hUnit->eType == UNIT_PLAYER && eType == PATH_TYPE_TOWARD)
    {
        PaluAssertFail("!(UnitGetType(ptPath->hUnit) == UNIT_PLAYER && eType == PATH_TYPE_TOWARD)", __FILE__,
                       __LINE__);
    }
    const SPATHTYPEINFO& tInfo = sgcPathTypes[static_cast<size_t>(eType)];
    // The current type is kept only on entering the first temporary type. Going from toward to
    // server knockback stores toward; changing on to a segment finds PATH_TYPE_SAVED_MASK already
    // set and leaves it, so the knockback never becomes the type to return to.
    if ((tInfo.dwFlags & PATH_SAVE_TYPE_MASK) != 0 && (hPath->dwFlags & PATH_TYPE_SAVED_MASK) == 0)
    {
        hPath->ePrevType = hPath->eType;
    }
    // The same rule for the velocity: a second temporary type must not overwrite the walking
    // velocity with a temporary one.
    if ((tInfo.dwFlags & PATH_SAVE_VELOCITY_MASK) != 0 && (hPath->dwFlags & PATH_VELOCITY_SAVED_MASK) == 0)
    {
        hPath->nSavedVelocity = hPath->nVelocity;
    }
    hPath->eType = eType;
    // Comes after both tests above, which need the flags of the old type. Bits outside the mask,
    // such as the room-changed and direction-lock bits, survive.
    hPath->dwFlags = tInfo.dwFlags | (hPath->dwFlags & ~PATH_TYPE_FLAGS_MASK);
    hPath->nTypeValue = tInfo.nValue;

    SPATH* ptPath = hPath;
    // Restoring must never lead back into a knockback, so neither knockback type may be the
    // remembered one.
    PALU_ASSERT(ptPath->ePrevType != PATH_TYPE_KNOCKBACK_CLIENT);
    PALU_ASSERT(ptPath->ePrevType != PATH_TYPE_KNOCKBACK_SERVER);
    if (ptPath->eType == PATH_TYPE_MISSILE && ptPath->bDistMax >= MAXPATHLEN)
    {
        PaluAssertFail("(ptPath->eType != PATH_TYPE_MISSILE) || ( ptPath->bDistMax < MAXPATHLEN )", __FILE__,
                       __LINE__);
    }
}

void PathRestoreType(HPATH hPath)
{
    const HUNIT hUnit = hPath->hUnit;
    PALU_ASSERT(hUnit);
    // The velocity is restored before PathSetType, which replaces the flag word tested here.
    // nMaxVelocity is left as it is.
    if ((hPath->dwFlags & PATH_SAVE_VELOCITY_MASK) != 0)
    {
        hPath->nVelocity = hPath->nSavedVelocity;
    }
    // A player returns to the player type whatever was remembered. Other units return to ePrevType
    // only if the current type saves one, and otherwise keep their type.
    if (hUnit->eType == UNIT_PLAYER)
    {
        PathSetType(hPath, PATH_TYPE_PLAYER);
    }
    else if ((hPath->dwFlags & PATH_SAVE_TYPE_MASK) != 0)
    {
        PathSetType(hPath, hPath->ePrevType);
    }
}

int32_t PathGetType(HPATH hPath)
{
    return hPath->eType;
}

// ---------------------------------------------------------------------------
// Position
// ---------------------------------------------------------------------------

uint16_t PathGetX(HPATH hPath)
{
    sPathAssertNotNull(hPath, __LINE__);
    // The upper 16 bits are the whole subtile; the fraction is dropped, so 10.5 reads as 10.
    return static_cast<uint16_t>(hPath->dwFixedX >> 16);
}

uint16_t PathGetY(HPATH hPath)
{
    sPathAssertNotNull(hPath, __LINE__);
    return static_cast<uint16_t>(hPath->dwFixedY >> 16);
}

uint32_t PathGetFixedX(HPATH hPath)
{
    sPathAssertNotNull(hPath, __LINE__);
    return hPath->dwFixedX;
}

uint32_t PathGetFixedY(HPATH hPath)
{
    sPathAssertNotNull(hPath, __LINE__);
    return hPath->dwFixedY;
}

void PathSetFixedX(HPATH hPath, uint32_t dwValue)
{
    // Stores the raw 16.16 value only. Screen position, room and footprint are not updated.
    hPath->dwFixedX = dwValue;
}

void PathSetFixedY(HPATH hPath, uint32_t dwValue)
{
    hPath->dwFixedY = dwValue;
}

int32_t PathGetScreenX(HPATH hPath)
{
    return hPath != nullptr ? hPath->nScreenX : 0;
}

int32_t PathGetScreenY(HPATH hPath)
{
    return hPath->nScreenY;
}

void PathGetScreenStep(HUNIT hUnit, int32_t* pnX, int32_t* pnY)
{
    const HPATH hPath = PathGetUnitPath(hUnit);
    int32_t nX = 0;
    int32_t nY = 0;
    if (hPath != nullptr && UnitIsInMovingMode(hUnit) && PathTestHasSteps(hPath))
    {
        // Scaled like the position in PathUpdateScreenPos, but signed, since a displacement can be
        // negative.
        nX = hPath->nStepDX >> 11;
        nY = hPath->nStepDY >> 11;
        DungeonPreciseToScreenCoords(&nX, &nY);
    }
    *pnX = nX;
    *pnY = nY;
}

void PathSetScreenX(HPATH hPath, int32_t nValue)
{
    hPath->nScreenX = nValue;
}

void PathSetScreenY(HPATH hPath, int32_t nValue)
{
    hPath->nScreenY = nValue;
}

HROOM PathGetRoom(HPATH hPath)
{
    return hPath->hRoom;
}

void PathSetRoom(HPATH hPath, HROOM hRoom)
{
    // Changes the pointer alone: hPrevRoom, the room-changed flag and the room's unit list are up
    // to the caller.
    hPath->hRoom = hRoom;
}

HROOM PathGetPrevRoom(HPATH hPath)
{
    return hPath->hPrevRoom;
}

void PathClearPrevRoom(HPATH hPath)
{
    hPath->hPrevRoom = nullptr;
}

BOOL PathTestRoomChanged(HPATH hPath)
{
    return (hPath->dwFlags & PATH_ROOM_CHANGED_MASK) != 0;
}

void PathSetRoomChangedFlag(HPATH hPath, BOOL bSet)
{
    sPathChangeFlag(hPath, PATH_ROOM_CHANGED_MASK, bSet);
}

void PathSetNoCollideFlag(HPATH hPath, BOOL bSet)
{
    sPathChangeFlag(hPath, PATH_NO_COLLIDE_MASK, bSet);
}

BOOL PathTestNoCollideFlag(HPATH hPath)
{
    return (hPath->dwFlags & PATH_NO_COLLIDE_MASK) != 0;
}

BOOL PathTestMoved(HPATH hPath)
{
    return hPath != nullptr && (hPath->dwFlags & PATH_MOVED_MASK) != 0;
}

// ---------------------------------------------------------------------------
// Targets
// ---------------------------------------------------------------------------

uint16_t PathGetTargetX(HPATH hPath)
{
    return hPath->wTargetX;
}

uint16_t PathGetTargetY(HPATH hPath)
{
    return hPath->wTargetY;
}

void PathSetTargetPos(HPATH hPath, int32_t nX, int32_t nY)
{
    if (hPath == nullptr)
    {
        return;
    }
    // Coordinates are cut to 16 bits. A point target replaces a unit target, so hTarget is dropped
    // too.
    hPath->wTargetX = static_cast<uint16_t>(nX);
    hPath->wTargetY = static_cast<uint16_t>(nY);
    hPath->hTarget = nullptr;
}

void PathSetTargetUnit(HPATH hPath, HUNIT hUnit)
{
    // Null ends the following but leaves the old type and id behind, which is why
    // PathGetTargetTypeAndId insists on a target. The target subtile is not touched.
    hPath->hTarget = hUnit;
    if (hUnit != nullptr)
    {
        hPath->eTargetType = hUnit->eType;
        hPath->dwTargetId = hUnit->dwUnitId;
        // The game looks for the paths that hold a unit only when it frees one so marked.
        hUnit->bPathTarget = 1;
    }
}

HUNIT PathGetTargetUnit(HPATH hPath)
{
    return hPath != nullptr ? hPath->hTarget : nullptr;
}

void PathGetTargetTypeAndId(HPATH hPath, int32_t* peType, uint32_t* pdwId)
{
    const SPATH* ptPath = hPath;
    PALU_ASSERT(ptPath->hTarget);
    *peType = ptPath->eTargetType;
    *pdwId = ptPath->dwTargetId;
}

void PathClearRequestedTarget(HPATH hPath)
{
    hPath->wRequestedX = 0;
    hPath->wRequestedY = 0;
}

uint16_t PathGetOriginX(HPATH hPath)
{
    return hPath->wOriginX;
}

uint16_t PathGetOriginY(HPATH hPath)
{
    return hPath->wOriginY;
}

void PathSetTargetRange(HPATH hPath, int32_t nRange)
{
    if (hPath == nullptr)
    {
        return;
    }
    // The value is cut to a byte and stored less one, so that a zeroed record means range 1. Range
    // 5 is stored as 4 and reads back as 5; 0 or 20 falls outside 1..19 and reads back as 1.
    const auto bRange = static_cast<uint8_t>(nRange);
    hPath->bTargetRange = (bRange >= 1 && bRange <= sgcMaxTargetRange) ? static_cast<uint8_t>(bRange - 1) : 0;
}

int32_t PathGetTargetRange(HPATH hPath)
{
    return hPath->bTargetRange + 1;
}

// ---------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------

void PathSetHasStepsFlag(HPATH hPath, BOOL bSet)
{
    sPathChangeFlag(hPath, PATH_HAS_STEPS_MASK, bSet);
}

BOOL PathTestHasSteps(HPATH hPath)
{
    return (hPath->dwFlags & PATH_HAS_STEPS_MASK) != 0;
}

int32_t PathGetNumSteps(HPATH hPath)
{
    return hPath->nNumSteps;
}

void PathSetNumSteps(HPATH hPath, int32_t nSteps)
{
    // Changes the count only; PATH_HAS_STEPS_MASK has to be set or cleared separately.
    hPath->nNumSteps = std::clamp(nSteps, 0, sgcMaxSetSteps);
}

void PathClearSteps(HPATH hPath)
{
    // Count and flag are cleared together. nStepIndex stays, so PathResetPosition zeroes it
    // itself.
    hPath->nNumSteps = 0;
    hPath->dwFlags &= ~PATH_HAS_STEPS_MASK;
}

// The pointer leads into the path record itself: writes change the path, and it is valid only as
// long as the path is. Slots at or past the returned count hold no current step.
int32_t PathGetSteps(HPATH hPath, SPATHPOINT** pptSteps)
{
    *pptSteps = hPath->tSteps;
    return hPath->nNumSteps;
}

int32_t PathGetStepIndex(HPATH hPath)
{
    return hPath->nStepIndex;
}

BOOL PathHasStepsLeft(HUNIT hUnit)
{
    const HPATH hPath = PathGetUnitPath(hUnit);
    // Compares index and count and does not look at PATH_HAS_STEPS_MASK.
    return hPath != nullptr && hPath->nStepIndex < hPath->nNumSteps;
}

uint16_t PathGetStepX(HPATH hPath)
{
    // Reads the last step, the end of the planned way: with 3 steps, tSteps[2]. The cap keeps the
    // index inside the array, and an empty path answers 0.
    const int32_t nSteps = std::min(hPath->nNumSteps, MAXPATHLEN);
    return nSteps > 0 ? hPath->tSteps[nSteps - 1].wX : 0;
}

uint16_t PathGetStepY(HPATH hPath)
{
    const int32_t nSteps = std::min(hPath->nNumSteps, MAXPATHLEN);
    return nSteps > 0 ? hPath->tSteps[nSteps - 1].wY : 0;
}

int32_t PathGetSavedSteps(HPATH hPath, SPATHPOINT** pptSaved)
{
    sPathAssertSavesSteps(hPath, __LINE__);
    *pptSaved = hPath->tSavedSteps;
    return hPath->nSavedSteps;
}

uint16_t PathGetLastSavedStepX(HPATH hPath)
{
    sPathAssertSavesSteps(hPath, __LINE__);
    // The same reading of the last entry as in PathGetStepX, capped at the 10 saved slots.
    const int32_t nSaved = std::min(hPath->nSavedSteps, PATH_SAVED_STEPS);
    return nSaved > 0 ? hPath->tSavedSteps[nSaved - 1].wX : 0;
}

uint16_t PathGetLastSavedStepY(HPATH hPath)
{
    sPathAssertSavesSteps(hPath, __LINE__);
    const int32_t nSaved = std::min(hPath->nSavedSteps, PATH_SAVED_STEPS);
    return nSaved > 0 ? hPath->tSavedSteps[nSaved - 1].wY : 0;
}

// ---------------------------------------------------------------------------
// Velocity and distances
// ---------------------------------------------------------------------------

void PathSetVelocity(HPATH hPath, int32_t nVelocity, const char* szFile, int nLine)
{
    if (hPath == nullptr)
    {
        PaluWriteLog("PathSetVelocity passed NULL hPath from FILE:%s  LINE:%d", szFile, nLine);
        return;
    }
    // Must compare before the new value is stored. Setting the same velocity again does not
    // restart the counter.
    if (hPath->nVelocity != nVelocity)
    {
        hPath->nCounter = 15;
    }
    hPath->nVelocity = nVelocity;
    // The limit follows the velocity, so a different limit has to be set with PathSetMaxVelocity
    // after this call.
    hPath->nMaxVelocity = nVelocity;
}

int32_t PathGetVelocity(HPATH hPath)
{
    return hPath->nVelocity;
}

void PathSetMaxVelocity(HPATH hPath, int32_t nVelocity)
{
    hPath->nMaxVelocity = nVelocity;
}

int32_t PathGetMaxVelocity(HPATH hPath)
{
    return hPath->nMaxVelocity;
}

void PathSetAcceleration(HPATH hPath, int32_t nAcceleration)
{
    hPath->nAcceleration = nAcceleration;
}

int32_t PathGetAcceleration(HPATH hPath)
{
    return hPath->nAcceleration;
}

void PathSetDist(HPATH hPath, int32_t nDist)
{
    hPath->bDist = static_cast<uint8_t>(nDist);
}

int32_t PathGetDist(HPATH hPath)
{
    return hPath->bDist;
}

void PathSetDistMax(HPATH hPath, int32_t nDistMax)
{
    if (hPath == nullptr)
    {
        return;
    }
    // Cut to a byte first, then capped: 200 becomes 77, but 300 becomes 44. The current distance
    // is reset to the new maximum as well.
    const int32_t nByte = static_cast<uint8_t>(nDistMax);
    const auto bDistMax = static_cast<uint8_t>(std::min(nByte, sgcMaxSetSteps));
    hPath->bDistMax = bDistMax;
    hPath->bDist = bDistMax;
}

int32_t PathGetDistMax(HPATH hPath)
{
    return hPath->bDistMax;
}

void PathSetIdaStarLimit(HPATH hPath, int32_t nLimit)
{
    const SPATH* ptPath = hPath;
    // Only PATH_TYPE_IDASTAR is accepted, not PATH_TYPE_IDASTAR2, so the type has to be set first.
    PALU_ASSERT(ptPath->eType == PATH_TYPE_IDASTAR);
    hPath->bLimit = static_cast<uint8_t>(nLimit);
}

void PathSetDistance(HPATH hPath, int32_t nDist)
{
    PALU_ASSERT(nDist >= 0 && nDist <= 255);
    hPath->nDist = nDist;
}

int32_t PathGetDistance(HPATH hPath)
{
    return hPath->nDist;
}

int32_t PathAddDistance(HPATH hPath, int32_t nAdd)
{
    // The stored budget is clamped, but the raw sum is returned so the caller can see an overrun:
    // 250 + 10 stores 255 and answers 260; 10 - 15 stores 0 and answers -5.
    const int32_t nSum = hPath->nDist + nAdd;
    hPath->nDist = std::clamp(nSum, 0, 255);
    return nSum;
}

void PathSetFollowOffset(HPATH hPath, int32_t nAngle, int32_t nDistance)
{
    hPath->bFollowAngle = static_cast<uint8_t>(nAngle);
    hPath->bFollowDistance = static_cast<uint8_t>(nDistance);
}

int64_t PathDistanceSquared(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1)
{
    // Each difference is below 2^32, so its square fits 64 unsigned bits.
    const auto nDX = static_cast<uint64_t>(std::abs(static_cast<int64_t>(nX1) - nX0));
    const auto nDY = static_cast<uint64_t>(std::abs(static_cast<int64_t>(nY1) - nY0));
    const uint64_t nSquareX = nDX * nDX;
    const uint64_t nSquareY = nDY * nDY;
    constexpr auto nMax = static_cast<uint64_t>(INT64_MAX);
    // Tests by subtraction, because adding the squares could wrap. The first condition has to come
    // first, as it keeps nMax - nSquareX from going below zero.
    if (nSquareX > nMax || nSquareY > nMax - nSquareX)
    {
        return INT64_MAX;
    }
    return static_cast<int64_t>(nSquareX + nSquareY);
}

// ---------------------------------------------------------------------------
// Collision settings
// ---------------------------------------------------------------------------

uint32_t PathGetCollisionMask(HPATH hPath)
{
    return hPath != nullptr ? hPath->dwOwnMask : 0xFFFF;
}

uint32_t PathGetBlockingMask(HPATH hPath)
{
    return hPath->dwBlockMask;
}

void PathSetBlockingMask(HPATH hPath, uint32_t dwMask)
{
    hPath->dwBlockMask = dwMask;
}

int32_t PathGetUnitCollisionPattern(HUNIT hUnit)
{
    const HPATH hPath = PathGetUnitPath(hUnit);
    return hPath != nullptr ? hPath->nPattern : 0;
}

void PathSetUnitCollisionPattern(HUNIT hUnit, int32_t nPattern)
{
    const HPATH hPath = PathGetUnitPath(hUnit);
    if (hPath != nullptr)
    {
        // Stores the pattern only. A footprint already on the map was stamped with the old one, so
        // lift it before and stamp it after, or use PathUpdateSize.
        hPath->nPattern = nPattern;
    }
}

uint16_t PathGetCachedCollision(HPATH hPath)
{
    return hPath->wCachedCollision;
}

// ---------------------------------------------------------------------------
// Directions
// ---------------------------------------------------------------------------

int32_t PathComputeDirection(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1)
{
    // Both points are taken at their subtile centres, whose offsets cancel.
    const int64_t nDX = (static_cast<int64_t>(nX1) - nX0) * 0x10000;
    const int64_t nDY = (static_cast<int64_t>(nY1) - nY0) * 0x10000;
    return sPathDirectionOf(nDX, nDY, nullptr, nullptr);
}

void PathSetDirectionToPoint(HPATH hPath, int32_t nX, int32_t nY, BOOL bNow)
{
    // Measured from the exact position, fraction included, to the centre of the target subtile.
    // The result can therefore differ from PathComputeDirection, which goes from centre to centre.
    const int64_t nDX = static_cast<int64_t>(nX) * 0x10000 + sgcSubtileCentre - hPath->dwFixedX;
    const int64_t nDY = static_cast<int64_t>(nY) * 0x10000 + sgcSubtileCentre - hPath->dwFixedY;
    const int32_t nDirection = sPathDirectionOf(nDX, nDY, nullptr, nullptr);
    // Turning at once sets both directions and skips the direction lock and the unit type rules of
    // PathSetDirectionChecked.
    if (bNow)
    {
        hPath->bDirection = static_cast<uint8_t>(nDirection);
        hPath->bTargetDirection = static_cast<uint8_t>(nDirection);
        return;
    }
    PathSetDirectionChecked(hPath, nDirection);
}

void PathSetDirectionChecked(HPATH hPath, int32_t nDir)
{
    // The unsigned cast makes a negative direction fail the same test.
    if (static_cast<uint32_t>(nDir) >= PATH_DIRECTIONS)
    {
        PaluAssertFail("bDir < 64", __FILE__, __LINE__);
    }
    const auto bDir = static_cast<uint8_t>(nDir);
    const HUNIT hUnit = hPath->hUnit;
    // Players, monsters and paths without a unit turn gradually: only the goal and the increment
    // are set here, and PathTurnStep moves bDirection.
    if (hUnit == nullptr || hUnit->eType == UNIT_PLAYER || hUnit->eType == UNIT_MONSTER)
    {
        // Repeating the same goal keeps the increment chosen when the turn began, instead of
        // slowing it as the remainder shrinks.
        if (hPath->bTargetDirection != bDir)
        {
            hPath->bTargetDirection = bDir;
            // The difference may be negative; it is taken around the circle. From 60 to 4 it is
            // -56, which is 8 forward and gives an increment of 1.
            hPath->nTurnStep = sPathTurnStepFor(bDir - hPath->bDirection);
        }
        return;
    }
    // A locked missile ignores the request; the remaining unit types face the new direction at
    // once.
    if (hUnit->eType == UNIT_MISSILE && (hPath->dwFlags & PATH_DIR_LOCKED_MASK) != 0)
    {
        return;
    }
    hPath->bDirection = bDir;
    hPath->bTargetDirection = bDir;
}

void PathSetDirection(HPATH hPath, int32_t nDir)
{
    if (hPath == nullptr)
    {
        return;
    }
    // Wraps instead of asserting: 64 becomes 0 and -1 becomes 63. With both directions equal, any
    // turn in progress ends. The lock is not consulted.
    const auto bDir = static_cast<uint8_t>(nDir & (PATH_DIRECTIONS - 1));
    hPath->bDirection = bDir;
    hPath->bTargetDirection = bDir;
}

uint8_t PathGetDirection(HPATH hPath)
{
    return hPath != nullptr ? hPath->bDirection : 0;
}

uint8_t PathGetTargetDirection(HPATH hPath)
{
    return hPath->bTargetDirection;
}

void PathTurnStep(HPATH hPath)
{
    if (hPath->bDirection == hPath->bTargetDirection || (hPath->dwFlags & PATH_DIR_LOCKED_MASK) != 0)
    {
        return;
    }
    const int32_t nStep = hPath->nTurnStep;
    int32_t nNew = (hPath->bDirection + nStep) & (PATH_DIRECTIONS - 1);
    // How far the new direction lies beyond the goal, around the circle. Going forward, a small
    // value means reached or passed; going backward, a value above 31 means passed. The facing
    // then stops at the goal: from 10 to 21 with increment 4 it goes 14, 18, and then 21 instead
    // of 22.
    const int32_t nPast = (nNew - hPath->bTargetDirection) & (PATH_DIRECTIONS - 1);
    if ((nStep > 0 && nPast < 31) || (nStep < 0 && nPast > 31))
    {
        nNew = hPath->bTargetDirection;
    }
    hPath->bDirection = static_cast<uint8_t>(nNew);
}

void PathSetCanTurn(HPATH hPath, BOOL bCanTurn)
{
    // The flag stores the opposite, a lock. It halts PathTurnStep and the checked setting for
    // missiles, while PathSetDirection still works.
    sPathChangeFlag(hPath, PATH_DIR_LOCKED_MASK, !bCanTurn);
}
