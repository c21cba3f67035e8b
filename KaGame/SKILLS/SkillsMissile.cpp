// How skills fire missiles: one from the unit, a lobbed one, one that starts
// at a point, a ring of 64 and a fan, with the small vector helpers and the
// aim point that skill handlers share.
#include <array>
#include <cstdint>

#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "Platform/Palu/Palu.h"

namespace
{

// A pair of x and y values, used for target offsets in the ring and the fan, and for pairs of
// signs in sgcFanSigns.
struct SSKILLOFFSET
{
    int32_t nX;
    int32_t nY;
};

// The ring: entry i is (trunc(30 cos(2 pi i / 64)), trunc(30 sin(2 pi i / 64))).
constexpr int32_t sgcRingMissiles = 64;
// Entry 1 stands at 5.625 degrees: 30 cos is 29.86 and 30 sin is 2.94, which truncate to (29, 2).
// Cutting toward zero keeps the four quarters mirror images of each other.
constexpr std::array<SSKILLOFFSET, sgcRingMissiles> sgcRing = {
    {{30, 0},    {29, 2},    {29, 5},    {28, 8},    {27, 11},   {26, 14},   {24, 16},   {23, 19},
     {21, 21},   {19, 23},   {16, 24},   {14, 26},   {11, 27},   {8, 28},    {5, 29},    {2, 29},
     {0, 30},    {-2, 29},   {-5, 29},   {-8, 28},   {-11, 27},  {-14, 26},  {-16, 24},  {-19, 23},
     {-21, 21},  {-23, 19},  {-24, 16},  {-26, 14},  {-27, 11},  {-28, 8},   {-29, 5},   {-29, 2},
     {-30, 0},   {-29, -2},  {-29, -5},  {-28, -8},  {-27, -11}, {-26, -14}, {-24, -16}, {-23, -19},
     {-21, -21}, {-19, -23}, {-16, -24}, {-14, -26}, {-11, -27}, {-8, -28},  {-5, -29},  {-2, -29},
     {0, -30},   {2, -29},   {5, -29},   {8, -28},   {11, -27},  {14, -26},  {16, -24},  {19, -23},
     {21, -21},  {23, -19},  {24, -16},  {26, -14},  {27, -11},  {28, -8},   {29, -5},   {29, -2}}};

// The fan: the first missile, then per row four mirrored pairs of (A, B) and
// (B, A) and one (C, D) missile.
struct SFANROW
{
    int32_t nA;
    int32_t nB;
    int32_t nC;
    int32_t nD;
};
constexpr int32_t MISSILEARRAY_TABLE_LENGTH = 7;
constexpr std::array<SFANROW, MISSILEARRAY_TABLE_LENGTH> sgcFanRows = {{
    {18, 8, 20, 0},
    {20, 2, -20, 0},
    {17, 11, 0, 20},
    {20, 4, 0, -20},
    {15, 13, 14, 14},
    {19, 6, -14, 14},
    {18, 9, -14, -14},
}};
// Each sign pair applies to both (A, B) and (B, A). For the first row, (1, -1) gives (18, -8) and
// then (8, -18).
constexpr std::array<SSKILLOFFSET, 4> sgcFanSigns = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
constexpr SSKILLOFFSET sgcFanFirst = {14, -14};
// The most missiles a fan fires.
constexpr int32_t sgcFanMaxMissiles = 5 * MISSILEARRAY_TABLE_LENGTH + 5;

constexpr int32_t sgcMaxTargetDistance = 100;
constexpr uint32_t sgcPlaceMask = 0x5;

// The common request of a missile from the unit toward a point; false when
// no target point is known.
bool sAimedRequest(SGAMEDATA* ptGame, SMISSILEPARAM* ptParam, int32_t nMissile, HUNIT hUnit, int32_t nSkill,
                   int32_t nLevel, int32_t nTargetX, int32_t nTargetY)
{
    if (ptGame == nullptr || hUnit == nullptr)
    {
        return false;
    }
    // One zero coordinate is enough to drop both: a target of (0, 250) is replaced whole by the
    // unit's aim point.
    if (nTargetX == 0 || nTargetY == 0)
    {
        if (!SkillsGetAimPoint(ptGame, hUnit, &nTargetX, &nTargetY))
        {
            return false;
        }
    }
    // Fills only what the direct and the lobbed shot share. The callers add dwFlags and hSource
    // afterwards, and on a false return ptParam is untouched.
    ptParam->hOwner = hUnit;
    ptParam->nMissile = nMissile;
    ptParam->nTargetX = nTargetX;
    ptParam->nTargetY = nTargetY;
    ptParam->nSkill = nSkill;
    ptParam->nSkillLevel = nLevel;
    return true;
}

// Only a player with bUseQuantity set spends quantity, and it is spent before the missile is made.
// A null result can therefore mean that no quantity was left or that MissileCreate gave none.
HUNIT sCreate(SGAMEDATA* ptGame, const SMISSILEPARAM& tParam, HUNIT hUnit, BOOL bUseQuantity)
{
    if (bUseQuantity && UnitGetType(hUnit) == UNIT_PLAYER && SkillsUseQuantity(ptGame, hUnit) == 0)
    {
        return nullptr;
    }
    return MissileCreate(ptGame, &tParam);
}

void sFanMissile(SGAMEDATA* ptGame, const SMISSILEPARAM& tRequest, int32_t nX, int32_t nY)
{
    // Works on a copy, so the shared request keeps its own target from one fan missile to the
    // next.
    SMISSILEPARAM tParam = tRequest;
    tParam.nTargetX = nX;
    tParam.nTargetY = nY;
    MissileCreate(ptGame, &tParam);
}

} // namespace

void SkillsGetRingPoint(int32_t nIndex, int32_t* pnX, int32_t* pnY)
{
    // The index wraps: 70 gives entry 6. A negative one works too, since the unsigned range is a
    // multiple of 64, so -1 gives entry 63.
    const SSKILLOFFSET& tEntry = sgcRing[static_cast<size_t>(nIndex) % sgcRing.size()];
    *pnX = tEntry.nX;
    *pnY = tEntry.nY;
}

BOOL SkillsGetTargetCoords(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnX, int32_t* pnY)
{
    return SkillsGetAimPoint(ptGame, hUnit, pnX, pnY) ? 1 : 0;
}

HUNIT SkillsCreateMissile(SGAMEDATA* ptGame, int32_t nMissile, HUNIT hUnit, int32_t nSkill, int32_t nLevel,
                          int32_t nOffsetX, int32_t nOffsetY, int32_t nTargetX, int32_t nTargetY,
                          BOOL bUseQuantity)
{
    SMISSILEPARAM tParam{};
    if (!sAimedRequest(ptGame, &tParam, nMissile, hUnit, nSkill, nLevel, nTargetX, nTargetY))
    {
        return nullptr;
    }
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
    tParam.hSource = hUnit;
    tParam.nX = UnitGetPosX(hUnit) + nOffsetX;
    tParam.nY = UnitGetPosY(hUnit) + nOffsetY;
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        const int32_t nToHit = StatsGetUnitStat(hUnit, STAT_ATTACK_RATING, 0);
        // The rating is sent together with its flag or not at all, so a monster whose stat is 0
        // does not pass on a rating of 0.
        if (nToHit != 0)
        {
            tParam.dwFlags |= MISSILEPARAM_ATTACKRATING;
            tParam.nAttackRating = nToHit;
        }
    }
    return sCreate(ptGame, tParam, hUnit, bUseQuantity);
}

// Takes the same argument list as SkillsCreateMissile but ignores the two start offsets, and it
// sets no start position flag.
HUNIT SkillsCreateLobMissile(SGAMEDATA* ptGame, int32_t nMissile, HUNIT hUnit, int32_t nSkill, int32_t nLevel,
                             int32_t, int32_t, int32_t nTargetX, int32_t nTargetY, BOOL bUseQuantity)
{
    SMISSILEPARAM tParam{};
    if (!sAimedRequest(ptGame, &tParam, nMissile, hUnit, nSkill, nLevel, nTargetX, nTargetY))
    {
        return nullptr;
    }
    tParam.dwFlags = MISSILEPARAM_RANGETOTARGET | MISSILEPARAM_TARGETPOS;
    tParam.hSource = hUnit;
    return sCreate(ptGame, tParam, hUnit, bUseQuantity);
}

HUNIT SkillsCreateMissileAtTarget(SGAMEDATA* ptGame, HUNIT hOwner, int32_t nSkill, int32_t nLevel,
                                  int32_t nMissile, int32_t nX, int32_t nY)
{
    if (ptGame == nullptr || hOwner == nullptr)
    {
        return nullptr;
    }
    // Unlike sAimedRequest, this falls back to the aim point only when both coordinates are 0;
    // with a single 0 the next check refuses. That check also covers a failed aim point, so the
    // result is not tested here. A distance of exactly 100 still passes.
    if (nX == 0 && nY == 0)
    {
        SkillsGetAimPoint(ptGame, hOwner, &nX, &nY);
    }
    if (nX == 0 || nY == 0 || UnitGetDistanceToPoint(hOwner, nX, nY) > sgcMaxTargetDistance)
    {
        return nullptr;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS;
    tParam.hOwner = hOwner;
    tParam.hSource = hOwner;
    tParam.nMissile = nMissile;
    tParam.nX = nX;
    tParam.nY = nY;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    return MissileCreate(ptGame, &tParam);
}

// The missiles start at hUnit and belong to hOwner, which is passed on without a null check.
// Single failures do not stop the ring: the answer is the last missile made, or null when none
// was.
HUNIT SkillsCreateMissileRing(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hUnit, int32_t nMissile, int32_t nSkill,
                              int32_t nLevel, int32_t nVelocity)
{
    if (ptGame == nullptr || hUnit == nullptr)
    {
        return nullptr;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET;
    if (nVelocity != 0)
    {
        tParam.dwFlags |= MISSILEPARAM_VELOCITY;
        tParam.nVelocity = nVelocity;
    }
    tParam.hOwner = hOwner;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nX = UnitGetPosX(hUnit);
    tParam.nY = UnitGetPosY(hUnit);
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    HUNIT hLast = nullptr;
    for (const SSKILLOFFSET& tEntry : sgcRing)
    {
        tParam.nTargetX = tEntry.nX;
        tParam.nTargetY = tEntry.nY;
        if (HUNIT hMissile = MissileCreate(ptGame, &tParam); hMissile != nullptr)
        {
            hLast = hMissile;
        }
    }
    return hLast;
}

void SkillsCreateMissileFan(SGAMEDATA* ptGame, int32_t nMissiles, SMISSILEPARAM* ptParam)
{
    if (ptGame == nullptr || ptParam == nullptr || nMissiles <= 0)
    {
        return;
    }
    // The first missile and the seven rows of nine give 64 places, so a count capped at 40 cannot
    // run past the table.
    if (nMissiles > sgcFanMaxMissiles)
    {
        // The count comes from the missiles table; a fan never fires more.
        PaluWriteLog("SkillsCreateMissileFan: missile %d asks for %d missiles, fires %d", ptParam->nMissile,
                     nMissiles, sgcFanMaxMissiles);
        nMissiles = sgcFanMaxMissiles;
    }
    const SMISSILEPARAM& tRequest = *ptParam;
    // The fan replaces only the target fields, so the caller's flags decide how they are read; the
    // ring uses MISSILEPARAM_TARGETOFFSET for such offsets. A count of 3 fires at (14, -14), (-18,
    // -8) and (-8, -18).
    sFanMissile(ptGame, tRequest, sgcFanFirst.nX, sgcFanFirst.nY);
    int32_t nLeft = nMissiles - 1;
    for (const SFANROW& tRow : sgcFanRows)
    {
        for (const SSKILLOFFSET& tSign : sgcFanSigns)
        {
            if (nLeft <= 0)
            {
                return;
            }
            sFanMissile(ptGame, tRequest, tSign.nX * tRow.nA, tSign.nY * tRow.nB);
            // An even count ends in the middle of a mirrored pair, so the second half needs its
            // own test.
            if (--nLeft > 0)
            {
                sFanMissile(ptGame, tRequest, tSign.nX * tRow.nB, tSign.nY * tRow.nA);
                --nLeft;
            }
        }
        if (nLeft <= 0)
        {
            return;
        }
        sFanMissile(ptGame, tRequest, tRow.nC, tRow.nD);
        --nLeft;
    }
}

BOOL SkillsIsMissilePlaceFree(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nMissile)
{
    const SMISSILESTATS* ptStats = DataTablesGetMissileStats(nMissile);
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    int32_t nX = 0;
    int32_t nY = 0;
    // An unknown missile, a null unit, a unit without a room and a missing aim point all answer 0,
    // the same as a blocked place.
    if (ptStats == nullptr || hRoom == nullptr || !SkillsGetAimPoint(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    return CollisionCheckMaskInRect(hRoom, nX, nY, ptStats->nSize, ptStats->nSize, sgcPlaceMask) == 0 ? 1 : 0;
}

void SkillsExtendVector(int32_t* pnX, int32_t* pnY)
{
    // Reads the vector anew at each call, so the second test sees the first one's scaling. The
    // products are 64-bit because squares of large coordinates overflow int32_t.
    const auto sLength = [&] { return int64_t{*pnX} * *pnX + int64_t{*pnY} * *pnY; };
    // (1, 0) becomes (4, 0) and stops there; (2, 0) skips this step and is doubled to (4, 0)
    // below; (3, 0) becomes (6, 0). A zero vector stays zero.
    if (sLength() < 4)
    {
        *pnX *= 4;
        *pnY *= 4;
    }
    if (sLength() < 16)
    {
        *pnX *= 2;
        *pnY *= 2;
    }
}

void SkillsPerpendicularVector(int32_t* pnX, int32_t* pnY)
{
    // Both new values are taken before either is written, since each comes from the other
    // coordinate.
    const int32_t nX = *pnY;
    const int32_t nY = -*pnX;
    *pnX = nX;
    *pnY = nY;
    // Halves until each component is -1, 0 or 1: (10, 4) turns into (4, -10), then (2, -5), (1,
    // -2) and (0, -1). A squared length above 3 needs a component of at least 2 in size, so
    // halving never turns a nonzero vector into zero.
    while (int64_t{*pnX} * *pnX + int64_t{*pnY} * *pnY > 3)
    {
        *pnX /= 2;
        *pnY /= 2;
    }
}
