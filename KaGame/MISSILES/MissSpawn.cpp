// Missiles that spread further missiles in fixed patterns: aimed rings,
// every subtile of a radius, trails, random spots nearby, bursts, small
// rings, missiles toward the units around, and the spreading fan path.
#include <algorithm>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissTablesInternal.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Spawns missiles in patterns by filling one SMISSILEPARAM and handing it to MissileCreate,
// usually in a loop that changes just the point between calls. The point tables serve in two ways:
// the burst adds its offsets to the start position, while the rings start at one centre and use
// the offsets as targets. Patterns that begin at a flying missile take owner, skill and level
// through MissModeRequestFrom; the rings get theirs from the caller. Aiming at nearby units
// instead goes through a radius search, which calls back once per found unit with a context
// holding the running count.
constexpr uint32_t sgcBlockMissile = 0x4;
constexpr int32_t sgcSpreadPathType = 10;
constexpr int32_t sgcMaxSpreadSteps = 255;

// The square ring around a centre.
constexpr std::array<SMISSILEPOINT, 16> sgcSquareRing = {{
    {0, 2},
    {1, 2},
    {2, 2},
    {2, 1},
    {2, 0},
    {2, -1},
    {2, -2},
    {1, -2},
    {0, -2},
    {-1, -2},
    {-2, -2},
    {-2, -1},
    {-2, 0},
    {-2, 1},
    {-2, 2},
    {-1, 2},
}};

// The burst around a missile.
constexpr std::array<SMISSILEPOINT, 18> sgcBurst = {{
    {2, -2},
    {-2, -2},
    {0, 2},
    {0, 5},
    {-3, 3},
    {0, 3},
    {3, 3},
    {-1, 2},
    {1, 1},
    {-1, -1},
    {2, -1},
    {-4, -2},
    {-3, -2},
    {-1, -3},
    {0, -4},
    {1, -3},
    {3, -3},
    {4, -2},
}};

// The small ring around a centre.
constexpr std::array<SMISSILEPOINT, 8> sgcSmallRing = {{
    {0, 2},
    {2, 2},
    {2, 0},
    {2, -2},
    {0, -2},
    {-2, -2},
    {-2, 0},
    {-2, 2},
}};

// A velocity column of a row in path units.
int32_t sRowVelocity(const SMISSILESTATS& tRow, int32_t nParam)
{
    // The product is already in path units, so callers must pair it with MISSILEPARAM_RAWVELOCITY;
    // a column value of 12 gives 1536.
    return tRow.nParam[nParam] * 128;
}

// What the radius search carries from MissModeAimAtUnitsInRadius to sAimAtUnit. It is filled by
// position, so reordering the fields would silently swap values of the same type.
struct SAIMCONTEXT
{
    HUNIT hOwner;
    HUNIT hMissile;
    int32_t nSkill;
    int32_t nLevel;
    int32_t nLimit;
    int32_t nSubMissile;
    // Starts at 0 and rises with each request made, even when MissileCreate gives no missile, so
    // the limit bounds attempts.
    int32_t nServed;
    bool bUnlimited;
};

// Callback of the radius search: requests one sub-missile toward the found unit and answers 1, or
// 0 when the unit is skipped.
int32_t sAimAtUnit(SSKILLRADIUSCONTEXT* ptRadius, HUNIT hFound)
{
    SGAMEDATA* ptGame = ptRadius->ptGame;
    SAIMCONTEXT& tContext = *static_cast<SAIMCONTEXT*>(ptRadius->pData);
    // A limit of 0 or below means "no limit" just when bUnlimited is set. With bUnlimited false
    // and a limit of 0, the test 0 >= 0 already holds for the first unit and nothing is sent.
    const bool bLimited = !tContext.bUnlimited || tContext.nLimit > 0;
    if (hFound == nullptr || (bLimited && tContext.nServed >= tContext.nLimit))
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    // Without MISSILEPARAM_STARTPOS the sub-missile starts at hSource, the spawning missile. The
    // target is the unit's position at this moment, not the unit itself.
    tParam.dwFlags = MISSILEPARAM_TARGETPOS;
    tParam.hOwner = tContext.hOwner;
    tParam.hSource = tContext.hMissile;
    tParam.nMissile = tContext.nSubMissile;
    tParam.nTargetX = UnitGetPosX(hFound);
    tParam.nTargetY = UnitGetPosY(hFound);
    tParam.nSkill = tContext.nSkill;
    tParam.nSkillLevel = tContext.nLevel;
    MissileCreate(ptGame, &tParam);
    ++tContext.nServed;
    return 1;
}

} // namespace

// The start position is filled in whatever the flags, but counts only if dwFlags holds
// MISSILEPARAM_STARTPOS. The owner is stored unchecked, so callers that need one test it
// themselves. Fields not set here stay zero.
SMISSILEPARAM MissModeRequestFrom(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nMissile, uint32_t dwFlags)
{
    SMISSILEPARAM tParam{};
    tParam.dwFlags = dwFlags;
    tParam.hOwner = SUnitGetOwner(ptGame, hMissile);
    tParam.hSource = hMissile;
    tParam.nMissile = nMissile;
    tParam.nX = UnitGetPosX(hMissile);
    tParam.nY = UnitGetPosY(hMissile);
    tParam.nSkill = MissileGetSkill(hMissile);
    tParam.nSkillLevel = MissileGetLevel(hMissile);
    return tParam;
}

// Point i lies at i x 5.625 degrees with both coordinates cut toward zero: point 1 is (29.86,
// 2.94) and becomes (29, 2). A quarter turn is 16 entries and the opposite point is 32 further on.
// The extern declaration in the header gives this const array external linkage.
const std::array<SMISSILEPOINT, MISSILE_CIRCLE_POINTS> gcMissileCircle = {{
    {30, 0},    {29, 2},    {29, 5},    {28, 8},    {27, 11},   {26, 14},   {24, 16},   {23, 19},
    {21, 21},   {19, 23},   {16, 24},   {14, 26},   {11, 27},   {8, 28},    {5, 29},    {2, 29},
    {0, 30},    {-2, 29},   {-5, 29},   {-8, 28},   {-11, 27},  {-14, 26},  {-16, 24},  {-19, 23},
    {-21, 21},  {-23, 19},  {-24, 16},  {-26, 14},  {-27, 11},  {-28, 8},   {-29, 5},   {-29, 2},
    {-30, 0},   {-29, -2},  {-29, -5},  {-28, -8},  {-27, -11}, {-26, -14}, {-24, -16}, {-23, -19},
    {-21, -21}, {-19, -23}, {-16, -24}, {-14, -26}, {-11, -27}, {-8, -28},  {-5, -29},  {-2, -29},
    {0, -30},   {2, -29},   {5, -29},   {8, -28},   {11, -27},  {14, -26},  {16, -24},  {19, -23},
    {21, -21},  {23, -19},  {24, -16},  {26, -14},  {27, -11},  {28, -8},   {29, -5},   {29, -2},
}};

// The missiles start at hAim, not at hOwner, and fly outward to the ring points. The answer 1
// means the request was valid, not that each missile was made.
BOOL MissileCreateAimed(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hAim, int32_t nMissile, int32_t nSkill,
                        int32_t nSkillLevel, int32_t nStep2, int32_t nStep1, int32_t nLoops)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nMissile);
    if (ptRow == nullptr || hOwner == nullptr || hAim == nullptr)
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags =
        MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET | MISSILEPARAM_VELOCITY | MISSILEPARAM_RAWVELOCITY;
    if (nLoops > 0)
    {
        tParam.dwFlags |= MISSILEPARAM_LOOPS;
        tParam.nLoops = nLoops;
    }
    tParam.hOwner = hOwner;
    tParam.hSource = hAim;
    tParam.nMissile = nMissile;
    tParam.nX = UnitGetPosX(hAim);
    tParam.nY = UnitGetPosY(hAim);
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nSkillLevel;
    tParam.nVelocity = sRowVelocity(*ptRow, 0);
    // A step of 0 or below becomes 1, so the loop ends. Step 1 uses all 16 points; step 4 uses
    // points 0, 4, 8 and 12.
    const size_t nStep = static_cast<size_t>(std::max(1, nStep1));
    for (size_t i = 0; i < sgcSquareRing.size(); i += nStep)
    {
        tParam.nTargetX = sgcSquareRing[i].nX;
        tParam.nTargetY = sgcSquareRing[i].nY;
        MissileCreate(ptGame, &tParam);
    }
    if (nStep2 != 0)
    {
        // The second pass reuses the request with the velocity of column 1. With nStep2 = 4 it
        // takes points 1, 5, 9 and 13, between those of a first pass with step 4.
        tParam.nVelocity = sRowVelocity(*ptRow, 1);
        // A negative step would never leave the ring: the points then end
        // after the first.
        for (int32_t i = 1;
             i >= 0 && i<static_cast<int32_t>(sgcSquareRing.size()); i = nStep2> 0 ? i + nStep2 : -1)
        {
            tParam.nTargetX = sgcSquareRing[static_cast<size_t>(i)].nX;
            tParam.nTargetY = sgcSquareRing[static_cast<size_t>(i)].nY;
            MissileCreate(ptGame, &tParam);
        }
    }
    return 1;
}

// Walks the square around the missile and keeps the points inside the circle, the centre included.
// Radius 0 leaves the centre alone, and a negative radius makes nothing.
void MissileCreateInRadius(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nRadius, int32_t nMissile,
                           int32_t nRange)
{
    const HROOM hRoom = UnitGetRoom(hMissile);
    if (hRoom == nullptr)
    {
        return;
    }
    // A negative range counts as 0, which leaves MISSILEPARAM_RANGE unset so that nRange is not
    // used.
    nRange = std::max(0, nRange);
    SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, nMissile,
                                               MISSILEPARAM_STARTPOS | (nRange > 0 ? MISSILEPARAM_RANGE : 0));
    tParam.nRange = nRange;
    const int32_t nX = UnitGetPosX(hMissile);
    const int32_t nY = UnitGetPosY(hMissile);
    const SCOLLISIONPOINT tFrom{nX, nY};
    for (int32_t i = -nRadius; i <= nRadius; ++i)
    {
        for (int32_t j = -nRadius; j <= nRadius; ++j)
        {
            // Comparing squares avoids a root. With radius 2, (1, 1) gives 2 <= 4 and stays, while
            // (2, 1) gives 5 and is dropped; 13 of the 25 points remain.
            if (i * i + j * j > nRadius * nRadius)
            {
                continue;
            }
            SCOLLISIONPOINT tTo{nX + i, nY + j};
            if (CollisionTraceLine(hRoom, &tFrom, &tTo, sgcBlockMissile) != 0)
            {
                continue;
            }
            // The point can lie in another room than the missile, so its own room is looked up for
            // the town test. Points without a room are skipped too.
            const HROOM hAt = CollisionFindRoomAt(hRoom, nX + i, nY + j);
            if (hAt == nullptr || DungeonIsRoomInTown(hAt) != 0)
            {
                continue;
            }
            tParam.nX = nX + i;
            tParam.nY = nY + j;
            MissileCreate(ptGame, &tParam);
        }
    }
}

void MissileCreateTrail(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nMissile, int32_t nRange,
                        int32_t nLoopSwitch)
{
    if (hMissile->hPath == nullptr || PathTestMoved(hMissile->hPath) == 0 ||
        SUnitGetOwner(ptGame, hMissile) == nullptr)
    {
        return;
    }
    uint32_t dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_VELOCITY;
    if (nRange > 0)
    {
        dwFlags |= MISSILEPARAM_RANGE;
    }
    SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, nMissile, dwFlags);
    tParam.nRange = nRange;
    // Together with MISSILEPARAM_VELOCITY, the 0 replaces the row's velocity and makes the new
    // missile stand still.
    tParam.nVelocity = 0;
    if (nLoopSwitch > 0)
    {
        tParam.dwFlags |= MISSILEPARAM_LOOPS;
        // Two more sub-loops per level above the first: level 1 adds 0, level 5 adds 8.
        tParam.nLoops = 2 * tParam.nSkillLevel - 2;
    }
    MissileCreate(ptGame, &tParam);
}

HUNIT MissModeCreateNearby(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nRadius, int32_t nPeriod,
                           int32_t nMissile, uint32_t dwMask)
{
    const int32_t nFlown = MissileGetRemainingFrames(hMissile);
    const HROOM hRoom = UnitGetRoom(hMissile);
    // The zero test must stay first, since it keeps the remainder from dividing by zero. With a
    // period of 5, frame counts such as 20, 15 and 10 pass.
    if (nPeriod == 0 || nFlown % nPeriod != 0 || hRoom == nullptr ||
        SUnitGetOwner(ptGame, hMissile) == nullptr)
    {
        return nullptr;
    }
    const int32_t nX = UnitGetPosX(hMissile);
    const int32_t nY = UnitGetPosY(hMissile);
    // Reseeding from position and frame count makes the point repeatable for the same inputs. It
    // also replaces the missile's seed, so later draws from it continue from here.
    SeedInit(&hMissile->tSeed, static_cast<uint32_t>(nX + nFlown));
    const int32_t nR = nRadius - 1;
    // Shifts the draw to centre it on the missile. With radius 5, nR is 4 and the bound is 8: a
    // draw of 0 gives -4 and a draw of 7 gives +3. X is drawn before Y, and swapping them would
    // change the points.
    const int32_t nPointX = nX + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, 2 * nR)) - nR;
    const int32_t nPointY = nY + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, 2 * nR)) - nR;
    // A blocked point is given up without a second draw in this call.
    if ((CollisionCheckMask(hRoom, nPointX, nPointY, dwMask) & dwMask) != 0)
    {
        return nullptr;
    }
    // The target offset stays at zero, so the new missile's target is its own start point.
    SMISSILEPARAM tParam =
        MissModeRequestFrom(ptGame, hMissile, nMissile, MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET);
    tParam.nX = nPointX;
    tParam.nY = nPointY;
    return MissileCreate(ptGame, &tParam);
}

// Unlike MissileCreateInRadius, this tests neither the line of sight nor the town. With nStep = 4
// it uses points 0, 4, 8, 12 and 16, five missiles.
void MissModeCreateBurst(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nMissile, int32_t nRange, int32_t nStep)
{
    if (nMissile < 0)
    {
        return;
    }
    SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, nMissile,
                                               MISSILEPARAM_STARTPOS | (nRange > 0 ? MISSILEPARAM_RANGE : 0));
    tParam.nRange = nRange;
    const int32_t nX = UnitGetPosX(hMissile);
    const int32_t nY = UnitGetPosY(hMissile);
    for (size_t i = 0; i < sgcBurst.size(); i += static_cast<size_t>(std::max(1, nStep)))
    {
        tParam.nX = nX + sgcBurst[i].nX;
        tParam.nY = nY + sgcBurst[i].nY;
        MissileCreate(ptGame, &tParam);
    }
}

// hOwner is passed on unchecked; only the row and hCenter are tested here. With nStep = 2 the
// missiles head for (0, 2), (2, 0), (0, -2) and (-2, 0).
BOOL MissModeCreateRing(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hCenter, int32_t nMissile, int32_t nSkill,
                        int32_t nSkillLevel, int32_t nStep)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nMissile);
    if (ptRow == nullptr || hCenter == nullptr)
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET | MISSILEPARAM_VELOCITY |
                     MISSILEPARAM_LOOPS | MISSILEPARAM_RAWVELOCITY;
    tParam.hOwner = hOwner;
    tParam.hSource = hCenter;
    tParam.nMissile = nMissile;
    tParam.nX = UnitGetPosX(hCenter);
    tParam.nY = UnitGetPosY(hCenter);
    tParam.nVelocity = sRowVelocity(*ptRow, 0);
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nSkillLevel;
    // One more sub-loop per level above the first: level 1 adds 0, level 5 adds 4.
    tParam.nLoops = nSkillLevel - 1;
    for (size_t i = 0; i < sgcSmallRing.size(); i += static_cast<size_t>(std::max(1, nStep)))
    {
        tParam.nTargetX = sgcSmallRing[i].nX;
        tParam.nTargetY = sgcSmallRing[i].nY;
        MissileCreate(ptGame, &tParam);
    }
    return 1;
}

void MissModeAimAtUnitsInRadius(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner, int32_t nRadius,
                                uint32_t dwFilter, int32_t nLimit, int32_t nSubMissile, bool bUnlimited)
{
    // The context lives on this stack frame, so it is valid only while the search below runs.
    SAIMCONTEXT tContext{
        hOwner, hMissile,  MissileGetSkill(hMissile), MissileGetLevel(hMissile), nLimit, nSubMissile,
        0,      bUnlimited};
    SkillsForEachUnitInRadius(ptGame, hOwner, UnitGetPosX(hMissile), UnitGetPosY(hMissile), nRadius, dwFilter,
                              sAimAtUnit, &tContext, 0, __FILE__, __LINE__);
}

// Runs as pfnInit, before the new missile's skill is stored, so it must not rely on the skill or
// level.
void MissModeInitSpreadPath(HUNIT hMissile, void*)
{
    const HPATH hPath = hMissile->hPath;
    if (hPath == nullptr)
    {
        return;
    }
    // Missiles with the same target x get the same seed, and different targets in a fan give
    // different seeds.
    SeedInit(&hMissile->tSeed, PathGetTargetX(hPath));
    PathSetType(hPath, sgcSpreadPathType);
    // Caps the path distance: 400 total frames give 255, 90 stay 90. Type and distance are set
    // before PathUpdate so that it works with them.
    PathSetDistMax(hPath, std::min(MissileGetTotalFrames(hMissile), sgcMaxSpreadSteps));
    PathUpdate(hPath, hMissile, 0);
}

HUNIT MissModeCreateToward(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner, int32_t nMissile,
                           uint32_t dwFlags, int32_t nX, int32_t nY)
{
    SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, nMissile, dwFlags);
    // Replaces the owner that MissModeRequestFrom looked up with the caller's.
    tParam.hOwner = hOwner;
    // dwFlags decides how the pair is read. For a start at (100, 50), the pair (3, 4) means (103,
    // 54) with MISSILEPARAM_TARGETOFFSET and the map point (3, 4) with MISSILEPARAM_TARGETPOS.
    tParam.nTargetX = nX;
    tParam.nTargetY = nY;
    return MissileCreate(ptGame, &tParam);
}
