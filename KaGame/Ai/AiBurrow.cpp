// Burrowers and bound forms: two monsters that go underground (untargetable,
// not blocking the map), travel hidden toward a spot near their target and
// surface there, and two form-switchers that alternate two skills on timers,
// one of them bound to an owner and dying with it. The burrowers schedule
// their next think themselves after most moves, every 12 frames, so that
// they reconsider while a move is still running.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// The unit flags a monster on the surface carries (seen, found by searches).
constexpr uint32_t sgcSurfaceFlags = 0x02 | 0x04 | 0x08;
// Its collision bits, and the bits it leaves when it burrows.
constexpr uint32_t sgcSurfaceCollision = 0x100;
// This mask includes the 0x100 bit that AIBurrowEmerge sets again, plus 0x1000, which the code
// here clears but does not put back itself.
constexpr uint32_t sgcBurrowCleared = 0x1000 | 0x100;
constexpr uint32_t sgcSurfaceBlocking = 0x3C01;
// A subset of the surface blocking bits, without 0x3000. Row 52 tests it under a monster that did
// not rise, to decide whether it may start to fight.
constexpr uint32_t sgcRow52Ground = 0x0C01;
constexpr int32_t sgcPatternSurface = 1;
// The pattern doubles as the record of being underground: AIBurrowEmerge does its work unless the
// surface pattern is set, so sHide has to set this one.
constexpr int32_t sgcPatternBurrowed = 5;
constexpr int32_t sgcBurrowWait = 12;
// Row 23: far is a squared distance above 144; the weak-unit search starts
// at 121 (11 subtiles); destinations are at least 12 and at most 36 path
// units away, pushed out at most 64 subtiles.
constexpr int32_t sgcFarSquared = 144;
// The limit is inclusive: a unit at exactly 121 still counts.
constexpr int32_t sgcWeakLimit = 121;
constexpr int32_t sgcMinDestination = 12;
constexpr int32_t sgcMaxDestination = 36;
constexpr int32_t sgcMaxPushSteps = 64;
// Form timers are a row parameter times this, so a parameter of 4 gives a form that lasts 100
// ticks of AINow.
constexpr int32_t sgcFormTime = 25;

// Callers compare against squared limits, which avoids a root. An offset of 12 and 0 gives 144,
// which is not yet far because that test is strict.
int64_t sSquared(HUNIT hA, HUNIT hB)
{
    const int64_t nDX = UnitGetPosX(hA) - UnitGetPosX(hB);
    const int64_t nDY = UnitGetPosY(hA) - UnitGetPosY(hB);
    return nDX * nDX + nDY * nDY;
}

void sMode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget)
{
    AIOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, eMode, hTarget), 10);
}

// The monster goes underground: no longer seen or found, and no longer
// blocking the map or blocked by units.
void sHide(HUNIT hUnit)
{
    UnitChangeFlags(hUnit, sgcSurfaceFlags, 0);
    if (HROOM hRoom = UnitGetRoom(hUnit))
    {
        CollisionResetMask(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), sgcBurrowCleared);
    }
    PathSetUnitCollisionPattern(hUnit, sgcPatternBurrowed);
    // A unit may have no path object, and then there is no blocking mask to clear.
    if (hUnit->hPath != nullptr)
    {
        PathSetBlockingMask(hUnit->hPath, 0);
    }
}

// The rectangle of the rooms around the monster's and the target's rooms:
// a burrower's destination stays inside it.
struct SBOUNDS
{
    // All four edges are inclusive, so they can serve directly as clamp limits.
    int32_t nMinX;
    int32_t nMinY;
    int32_t nMaxX;
    int32_t nMaxY;
};

// Only widens the rectangle, so calls for several rooms add up in any order. A missing room leaves
// it as it was.
void sAddRooms(HROOM hRoom, SBOUNDS* ptBounds)
{
    if (hRoom == nullptr)
    {
        return;
    }
    for (int32_t i = 0; i < hRoom->nRoomsNear; ++i)
    {
        const SCOORDS& tCoords = hRoom->pptRoomsNear[i]->tCoords;
        ptBounds->nMinX = std::min(ptBounds->nMinX, tCoords.nX);
        ptBounds->nMinY = std::min(ptBounds->nMinY, tCoords.nY);
        // The last column inside the room, hence the minus one: a room starting at 40 with size 40
        // ends at 79.
        ptBounds->nMaxX = std::max(ptBounds->nMaxX, tCoords.nX + tCoords.nSizeGameX - 1);
        ptBounds->nMaxY = std::max(ptBounds->nMaxY, tCoords.nY + tCoords.nSizeGameY - 1);
    }
}

SBOUNDS sGetBounds(HUNIT hUnit, HUNIT hTarget)
{
    // Starting from the monster's own point keeps each minimum at or below its maximum, as
    // std::clamp requires, even when neither unit has a room. In that case the destination
    // collapses onto the monster itself.
    SBOUNDS tBounds{UnitGetPosX(hUnit), UnitGetPosY(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit)};
    sAddRooms(UnitGetRoom(hUnit), &tBounds);
    sAddRooms(UnitGetRoom(hTarget), &tBounds);
    return tBounds;
}

int32_t sSign(int32_t nValue)
{
    return (nValue > 0) - (nValue < 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Surfacing and the weak-unit search
// ---------------------------------------------------------------------------

BOOL AIBurrowEmerge(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // The flags come back before the pattern test, so a monster that is already up regains them
    // too. Zero is returned both for that monster and for one that could not surface; callers
    // can't tell the two apart.
    UnitChangeFlags(hUnit, sgcSurfaceFlags, 1);
    if (PathGetUnitCollisionPattern(hUnit) == sgcPatternSurface)
    {
        return 0;
    }
    HROOM hRoom = UnitGetRoom(hUnit);
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    // The monster is warped to the place where it already stands. If that fails, the burrowed
    // pattern and the empty blocking mask stay, so a later call tries again.
    if (hRoom == nullptr || !SUnitWarpUnit(ptGame, hUnit, hRoom, nX, nY, 0, 0))
    {
        return 0;
    }
    // Room and position are read again because the warp may have put the monster elsewhere; the
    // collision bit must go where it now stands.
    hRoom = UnitGetRoom(hUnit);
    if (hRoom != nullptr)
    {
        CollisionSetMaskWithPattern(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), sgcPatternSurface,
                                    sgcSurfaceCollision);
    }
    PathSetUnitCollisionPattern(hUnit, sgcPatternSurface);
    PathSetBlockingMask(hUnit->hPath, sgcSurfaceBlocking);
    AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
    return 1;
}

// Search callback whose result travels through the record, not the return value, which is null on
// each path. Each match lowers nLimit to its own distance, so later candidates must be as near or
// nearer, and the record ends up with the nearest weak unit. On a tie the later one wins.
HUNIT AISearchWeakUnit(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHWEAK*>(pUserData);
    if (hCandidate == nullptr || hCandidate == hSearcher ||
        (UnitGetType(hCandidate) != UNIT_PLAYER && UnitGetType(hCandidate) != UNIT_MONSTER) ||
        MonsterIsDead(hCandidate) != 0)
    {
        return nullptr;
    }
    const int64_t nSquared = sSquared(hSearcher, hCandidate);
    if (nSquared > ptRecord->nLimit)
    {
        return nullptr;
    }
    const int64_t nLife = StatsGetUnitStat(hCandidate, STAT_LIFE, 0);
    const int64_t nMax = StatsGetMaxLife(hCandidate);
    // The division comes first, so maximum life is rounded down to whole hundreds: 25650 at 30
    // percent gives 256 * 30 = 7680. A maximum below 100 gives a threshold of 0.
    if (nLife <= nMax / 100 * ptRecord->nPercent)
    {
        ptRecord->hUnit = hCandidate;
        ptRecord->nLimit = static_cast<int32_t>(nSquared);
    }
    return nullptr;
}

// The random draws come in as arguments, so the same positions and numbers give the same spot. The
// draws are expected to span 2 * (nMoves + 8) values, which centres the spot on the target once nK
// is subtracted.
void AIPickBurrowDestination(HUNIT hUnit, HUNIT hTarget, int32_t nMoves, int32_t nDrawX, int32_t nDrawY,
                             int32_t* pnX, int32_t* pnY)
{
    const int32_t nK = nMoves + 8;
    // The more moves are left, the farther the burrower must go: 2 moves give nK 10 and a minimum
    // of 20, while 10 moves or more reach the cap of 36.
    const int32_t nFloor = std::clamp(2 * nK, sgcMinDestination, sgcMaxDestination);
    const SBOUNDS tBounds = sGetBounds(hUnit, hTarget);
    int32_t nX = std::clamp(UnitGetPosX(hTarget) + nDrawX - nK, tBounds.nMinX, tBounds.nMaxX);
    int32_t nY = std::clamp(UnitGetPosY(hTarget) + nDrawY - nK, tBounds.nMinY, tBounds.nMaxY);
    const int32_t nOwnX = UnitGetPosX(hUnit);
    const int32_t nOwnY = UnitGetPosY(hUnit);
    // Away from the monster on each axis; an axis that meets the edge of the
    // rooms turns back, so that a burrower at an edge still finds a spot.
    int32_t nDirX = sSign(nX - nOwnX);
    int32_t nDirY = sSign(nY - nOwnY);
    // The spot fell on the monster itself, so there is no direction to push in. Without a made-up
    // diagonal the loop would step in place until its limit.
    if (nDirX == 0 && nDirY == 0)
    {
        nDirX = 1;
        nDirY = 1;
    }
    // The step limit ends the search when the rooms are too small to hold a spot that far away;
    // the result may then be nearer than nFloor.
    for (int32_t nStep = 0; nStep < sgcMaxPushSteps && AIGetPathDistanceToPoint(hUnit, nX, nY) < nFloor;
         ++nStep)
    {
        // The turn happens before the step: at 100 with a maximum of 100 and direction 1, the
        // direction becomes -1 and the next position is 99.
        if (nX + nDirX < tBounds.nMinX || nX + nDirX > tBounds.nMaxX)
        {
            nDirX = -nDirX;
        }
        if (nY + nDirY < tBounds.nMinY || nY + nDirY > tBounds.nMaxY)
        {
            nDirY = -nDirY;
        }
        // The clamp still matters after a turn: in a rectangle one unit wide, the reversed step
        // would leave it on the other side.
        nX = std::clamp(nX + nDirX, tBounds.nMinX, tBounds.nMaxX);
        nY = std::clamp(nY + nDirY, tBounds.nMinY, tBounds.nMaxY);
    }
    *pnX = nX;
    *pnY = nY;
}

// ---------------------------------------------------------------------------
// Row 23: travels underground to a spot near its target
// ---------------------------------------------------------------------------

namespace
{

// Back on the surface: the monster shows itself toward its target.
BOOL sSurface(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, HUNIT hTarget)
{
    // A zero also comes back for a monster that was already up; the caller then goes on without
    // the surfacing move.
    if (!AIBurrowEmerge(ptGame, hUnit))
    {
        return 0;
    }
    AIKeepDistance(ptGame, hUnit, hTarget, MONMODE_SKILL2, 2, 3);
    AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
    // Marks a monster that has just surfaced. The next think then can't burrow again at once, and
    // it skips the roll that might make it stand idle.
    ptAi->nParam1 = -1;
    return 1;
}

// One underground move. nParam2 and nParam3 hold the current destination and nParam1 the moves
// left. While the spot is more than one unit away the monster keeps heading for it; otherwise it
// picks a new one around the target. Both ways use up one move.
void sRow23Travel(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, HUNIT hTarget)
{
    sHide(hUnit);
    AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
    // Zero in either coordinate means that no destination has been stored.
    if (ptAi->nParam2 != 0 && ptAi->nParam3 != 0 &&
        AIGetPathDistanceToPoint(hUnit, ptAi->nParam2, ptAi->nParam3) > 1)
    {
        // The lookup works on a copy because it may change the point. The stored spot is replaced
        // only when a free place was found; otherwise the monster keeps heading for the old one.
        SCOLLISIONPOINT tPoint{ptAi->nParam2, ptAi->nParam3};
        HROOM hSpot = nullptr;
        if (HROOM hRoom = UnitGetRoom(hTarget))
        {
            hSpot = CollisionGetFreeCoordinate(hRoom, &tPoint, UnitGetSizeX(hUnit), 0xFFFF, 1);
        }
        if (hSpot == nullptr)
        {
            // The first lookup may have altered the point, so it is restored before trying again
            // from the monster's own room.
            tPoint = {ptAi->nParam2, ptAi->nParam3};
            if (HROOM hRoom = UnitGetRoom(hUnit))
            {
                hSpot = CollisionGetFreeCoordinate(hRoom, &tPoint, UnitGetSizeX(hUnit), 0xFFFF, 1);
            }
        }
        if (hSpot != nullptr)
        {
            ptAi->nParam2 = tPoint.nX;
            ptAi->nParam3 = tPoint.nY;
        }
        --ptAi->nParam1;
        AISetPathParams(hUnit, 7, 0, 0);
        AIDoModeAtPointPath(ptGame, hUnit, ptAi->nParam2, ptAi->nParam3, MONMODE_SKILL1);
        AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
        return;
    }
    // Must match the nK that AIPickBurrowDestination derives from the same count. With 24 moves
    // left nK is 32, and the draws are made over 64 values.
    const int32_t nK = ptAi->nParam1 + 8;
    const int32_t nDrawX = AIDraw(hUnit, 2 * nK);
    const int32_t nDrawY = AIDraw(hUnit, 2 * nK);
    int32_t nX = 0;
    int32_t nY = 0;
    AIPickBurrowDestination(hUnit, hTarget, ptAi->nParam1, nDrawX, nDrawY, &nX, &nY);
    ptAi->nParam2 = nX;
    ptAi->nParam3 = nY;
    AISetPathParams(hUnit, 1, 0, 0);
    AIDoModeAtPointPath(ptGame, hUnit, nX, nY, MONMODE_SKILL1);
    AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
    // Counted down after the pick, which needs the count as it was when the draws were made.
    --ptAi->nParam1;
}

} // namespace

// Row 23: a burrower that travels underground to a point near its target.
void AIThinkRow23(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // nParam1 is the state: -1 just surfaced, 0 walking above ground, 1 due to surface, 2 or more
    // underground with that many moves counted. The value at entry is kept because the steps below
    // change the field while later tests still ask how the think began.
    const int32_t nStart = ptAi->nParam1;
    const BOOL bFar = sSquared(hUnit, hTarget) > sgcFarSquared;
    // The target is far off in another room: a monster above ground walks after it, and a burrowed
    // one tries to come up first. If it can't, it carries on with the normal steps below.
    if (UnitGetRoom(hTarget) != UnitGetRoom(hUnit) && bFar)
    {
        if (nStart < 1)
        {
            AIOrWait(ptGame, hUnit, AIWalkKeepDistance(ptGame, hUnit, hTarget, 9, 0), 10);
            return;
        }
        if (AIBurrowEmerge(ptGame, hUnit))
        {
            // The monster is its own target here, since the real one is too far away to face.
            AIKeepDistance(ptGame, hUnit, hUnit, MONMODE_SKILL2, 2, 3);
            AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
            ptAi->nParam1 = -1;
            return;
        }
    }
    // Only a monster without an owner starts a burrow, and only from the plain walking state, so
    // one that has just surfaced walks or fights first.
    if (nStart == 0 && AIGetOwner(hUnit) == nullptr && bFar && AIChance(hUnit, 60))
    {
        sHide(hUnit);
        AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
        // Gives 24 to 31. Each travel think takes one off, so a start of 24 allows 23 moves before
        // the count reaches 1 and the monster surfaces, unless a weak or close target brings it up
        // sooner.
        ptAi->nParam1 = 24 + static_cast<int32_t>(AISeedStep(hUnit) & 0xFFFF & 7);
        AIKeepDistance(ptGame, hUnit, hTarget, MONMODE_SKILL1, 8, 8);
        AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
        return;
    }
    SAISEARCHWEAK tWeak{nullptr, sgcWeakLimit, AIGetAip(ptGame, ptParms, 3)};
    const SAISEARCH tSearch{&tWeak, AISearchWeakUnit, 1};
    AISearchUnits(ptGame, hUnit, &tSearch);
    if (nStart >= 2)
    {
        // Stays below while no weak unit is within reach, unless the target is within 5 and the
        // roll comes out under 15. Otherwise the count drops to 1, and the next block surfaces in
        // this same think.
        if (tWeak.hUnit == nullptr && (ptParms->nDistance > 5 || AIRoll(hUnit) >= 15))
        {
            sRow23Travel(ptGame, hUnit, ptAi, hTarget);
            return;
        }
        ptAi->nParam1 = 1;
    }
    if (ptAi->nParam1 == 1)
    {
        if (sSurface(ptGame, hUnit, ptAi, hTarget))
        {
            return;
        }
        ptAi->nParam1 = 8;
        AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
    }
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            sMode(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    // A monster that has just surfaced skips this roll and moves straight away; others wait when
    // the roll reaches parameter 5.
    if (nStart != -1 && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 5))
    {
        AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AICircleTarget(ptGame, hUnit, hTarget, 6, 0);
    }
    else
    {
        AIWalkKeepDistance(ptGame, hUnit, hTarget, 9, 0);
    }
    // Back to the walking state, from which a later think may burrow again.
    ptAi->nParam1 = 0;
    AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
}

// ---------------------------------------------------------------------------
// Row 52: burrows with one skill and rises with another
// ---------------------------------------------------------------------------

namespace
{

// Sets state 1 whatever the skill call returns, so from here on the monster counts as burrowed and
// AIThinkRow52 looks for a moment to rise.
void sRow52Burrow(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    AIUseClassSkill(ptGame, hUnit, ptParms, 1, ptParms->hTarget);
    AIScheduleThink(ptGame, hUnit, 8);
    ptParms->ptAi->nParam3 = 1;
    sHide(hUnit);
    AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
}

void sRow52Rise(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // Modes are indexed from zero and class skills from one, so entry 1 belongs to skill 2.
    const int32_t eMode = ptParms->ptMonsterStats->nSkillMode[1];
    AIOrWait(ptGame, hUnit,
             AIDoSkill(ptGame, hUnit, eMode, AIGetClassSkill(ptParms, 2), hUnit, UnitGetPosX(hUnit),
                       UnitGetPosY(hUnit)),
             sgcBurrowWait);
    ptParms->ptAi->nParam3 = 2;
}

// Splits by distance: in melee range, at parameter 6 or beyond, and the band between. Nothing here
// burrows; a fighting row 52 monster goes under again through AILeaveRow52.
void sRow52Fight(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    if (hTarget == nullptr)
    {
        AIScheduleThink(ptGame, hUnit, 32);
        return;
    }
    if (ptParms->bInRange)
    {
        // The chances are tried in turn, so each one applies to what the earlier ones left over:
        // with 50 and 50, the first attack gets half of the thinks and the second a quarter.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            sMode(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
        }
        else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            sMode(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        }
        else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIOrWait(ptGame, hUnit, AICircleTarget(ptGame, hUnit, hTarget, 3, 0), 10);
        }
        else
        {
            AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 7));
        }
        return;
    }
    if (ptParms->nDistance >= AIGetAip(ptGame, ptParms, 6))
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            AIOrWait(ptGame, hUnit, AICircleTarget(ptGame, hUnit, hTarget, 3, 0), 10);
        }
        else
        {
            AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hTarget, 4), 10);
        }
        return;
    }
    // Between the two ranges the monster may still use its second attack without closing in.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
    {
        sMode(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AIOrWait(ptGame, hUnit, AICircleTarget(ptGame, hUnit, hTarget, 4, 0), 10);
    }
    else
    {
        AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 7));
    }
}

} // namespace

// Row 52: a burrower with a burrow skill and a rise skill.
void AIThinkRow52(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // nParam3 is the state: 0 not yet settled, 1 burrowed, anything else fighting. nParam2 counts
    // the thinks spent waiting underground.
    SAICONTROL* ptAi = ptParms->ptAi;
    const BOOL bSkill1 = AIGetClassSkill(ptParms, 1) >= 0;
    const BOOL bSkill2 = AIGetClassSkill(ptParms, 2) >= 0;
    // No target counts as distance 0, so the monster does not burrow for lack of one, and while
    // burrowed it passes the distance tests for rising whenever parameter 8 is above 0.
    const int32_t nDistance = ptParms->hTarget != nullptr ? ptParms->nDistance : 0;
    if (ptAi->nParam3 == 0)
    {
        if (bSkill1 && nDistance > 12)
        {
            sRow52Burrow(ptGame, hUnit, ptParms);
            return;
        }
        // Also taken by a monster that already stands on the surface, for which AIBurrowEmerge
        // returns 0. If the ground under it is free of the tested bits, or it has no room, it
        // starts to fight at its next think; otherwise it stays in state 0 and tries again.
        if (!bSkill2 || !AIBurrowEmerge(ptGame, hUnit))
        {
            HROOM hRoom = UnitGetRoom(hUnit);
            if (hRoom == nullptr ||
                CollisionCheckMask(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), sgcRow52Ground) == 0)
            {
                ptAi->nParam3 = 2;
            }
            AIIdle(ptGame, hUnit, sgcBurrowWait);
            return;
        }
        sRow52Rise(ptGame, hUnit, ptParms);
        return;
    }
    if (ptAi->nParam3 == 1)
    {
        // Two ways up: the target is nearer than parameter 8, or it is within 19 after 65 counted
        // waits. With a parameter of 6, distance 5 rises at once, 15 only after the long wait, and
        // 25 stays below. The emerge call stands last in each test because it changes the monster
        // and must not run when the distance is wrong.
        if (bSkill2 && ((nDistance < AIGetAip(ptGame, ptParms, 8) && AIBurrowEmerge(ptGame, hUnit)) ||
                        (nDistance <= 19 && ptAi->nParam2 >= 65 && AIBurrowEmerge(ptGame, hUnit))))
        {
            sRow52Rise(ptGame, hUnit, ptParms);
            return;
        }
        sHide(hUnit);
        AIScheduleThink(ptGame, hUnit, sgcBurrowWait);
        AIScheduleThink(ptGame, hUnit, 24);
        ptAi->nParam3 = 1;
        ++ptAi->nParam2;
        return;
    }
    sRow52Fight(ptGame, hUnit, ptParms);
}

// Leaving takes two passes for a monster above ground that has a burrow skill: the first burrows
// and marks the change as pending, and the next finds nParam3 at 1 and switches the state. Without
// the test on nParam3 it would burrow again each time and not get to the switch.
void AILeaveRow52(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nState = ptAi->eState;
    if (nState != 10 && nState != 11 && AIGetClassSkill(ptParms, 1) >= 0 && ptAi->nParam3 > 1)
    {
        sRow52Burrow(ptGame, hUnit, ptParms);
        ptAi->wFlags |= AIFLAG_LEAVE_PENDING;
        return;
    }
    AISetState(ptGame, hUnit, ptAi, nState);
    AIScheduleThink(ptGame, hUnit, 1);
}

// ---------------------------------------------------------------------------
// Rows 56 and 57: two forms on timers
// ---------------------------------------------------------------------------

namespace
{

// Both form helpers store the form in nParam3 and the time it may end in nParam2. They don't look
// at whether the skill succeeded.
void sFirstForm(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, int32_t nWait)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    AIUseClassSkill(ptGame, hUnit, ptParms, 1, ptParms->hTarget);
    AIScheduleThink(ptGame, hUnit, nWait);
    ptAi->nParam3 = 1;
    // With parameter 3 at 4, a switch made at 1000 stores 1100. The thinks test for strictly less
    // than now, so the form can change from 1101 on.
    ptAi->nParam2 = AINow(ptGame) + sgcFormTime * AIGetAip(ptGame, ptParms, 3);
}

void sSecondForm(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // Entry 1 is the mode of skill 2, which is used on the monster itself at its own position.
    const int32_t eMode = ptParms->ptMonsterStats->nSkillMode[1];
    AIOrWait(ptGame, hUnit,
             AIDoSkill(ptGame, hUnit, eMode, AIGetClassSkill(ptParms, 2), hUnit, UnitGetPosX(hUnit),
                       UnitGetPosY(hUnit)),
             10);
    ptAi->nParam3 = 2;
    ptAi->nParam2 = AINow(ptGame) + sgcFormTime * AIGetAip(ptGame, ptParms, 4);
}

} // namespace

// Row 56: a form-switcher bound to its owner; it dies when the owner is gone.
void AIThinkRow56(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        SUnitDmgKillUnit(ptGame, hUnit, nullptr, 1);
        return;
    }
    // Rolled anew at each think, so the monster may outlive its owner by a few thinks and act
    // normally meanwhile.
    if (UnitGetMode(hOwner) == MONMODE_DEAD && AIChance(hUnit, 40))
    {
        // The owner's path target is looked up only when the owner has a path; otherwise null is
        // passed.
        SUnitDmgKillUnit(ptGame, hUnit,
                         hOwner->hPath != nullptr ? SUnitGetPathTarget(ptGame, hOwner) : nullptr, 1);
        return;
    }
    const int32_t nNow = AINow(ptGame);
    // An owner in this mode pushes the monster toward its first form and rules out the
    // chance-based return to the second.
    const BOOL bOwnerSkill = UnitGetMode(hOwner) == MONMODE_SEQUENCE;
    if (AIGetClassSkill(ptParms, 1) >= 0)
    {
        // A new monster takes its first form at once, without regard to distance or timer.
        if (ptAi->nParam3 == 0)
        {
            sFirstForm(ptGame, hUnit, ptParms, 8);
            return;
        }
        // Once the second form's time is up, one of three reasons is still needed to switch: a
        // distant target, a lucky roll while out of range, or the busy owner.
        if (ptAi->nParam3 == 2 && ptAi->nParam2 < nNow &&
            (ptParms->nDistance > AIGetAip(ptGame, ptParms, 6) ||
             (!ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2))) ||
             (bOwnerSkill && AIChance(hUnit, 50))))
        {
            sFirstForm(ptGame, hUnit, ptParms, 8);
            return;
        }
    }
    // With no second skill there is nothing to switch to, so a monster in its first form just
    // keeps waiting.
    if (AIGetClassSkill(ptParms, 2) < 0)
    {
        if (ptAi->nParam3 == 1)
        {
            AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
            return;
        }
    }
    else if (ptAi->nParam3 == 1)
    {
        // The mirror of the switch above: time is up and the target is close, or the owner is not
        // busy and a small chance of 5 comes up.
        if (ptAi->nParam2 < nNow && (ptParms->bInRange || ptParms->nDistance < AIGetAip(ptGame, ptParms, 6) ||
                                     (!bOwnerSkill && AIChance(hUnit, 5))))
        {
            sSecondForm(ptGame, hUnit, ptParms);
            return;
        }
        AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
        return;
    }
    // A monster in its first form has returned by now, so attacks belong to the second form or to
    // a monster that never took one.
    if (ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        sMode(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
}

// Row 57: a form-switcher without an owner.
void AIThinkRow57(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nNow = AINow(ptGame);
    if (AIGetClassSkill(ptParms, 1) >= 0)
    {
        if (ptAi->nParam3 == 0)
        {
            sFirstForm(ptGame, hUnit, ptParms, 8);
            return;
        }
        // The same test as row 56 without the owner's part, and with a longer wait of 20 after the
        // switch.
        if (ptAi->nParam3 == 2 && ptAi->nParam2 < nNow &&
            (ptParms->nDistance > AIGetAip(ptGame, ptParms, 6) ||
             (!ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))))
        {
            sFirstForm(ptGame, hUnit, ptParms, 20);
            return;
        }
    }
    if (AIGetClassSkill(ptParms, 2) >= 0 && ptAi->nParam3 == 1 && ptAi->nParam2 < nNow &&
        (ptParms->bInRange || ptParms->nDistance < AIGetAip(ptGame, ptParms, 6)))
    {
        sSecondForm(ptGame, hUnit, ptParms);
        return;
    }
    // Covers both a first form whose time or distance is not right yet and a monster with no
    // second skill; neither attacks.
    if (ptAi->nParam3 == 1)
    {
        AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
        return;
    }
    int32_t nNear = AI_NO_DISTANCE;
    BOOL bNearInRange = 0;
    // Attacks go to the unit found by this search, not to the target in ptParms, which serves only
    // for the distance tests above.
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, &nNear, &bNearInRange);
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        if (hNear != nullptr)
        {
            sMode(ptGame, hUnit, MONMODE_ATTACK1, hNear);
        }
        else
        {
            // With nobody near, the attack is still made, aimed at the monster's own position.
            AIOrWait(ptGame, hUnit,
                     AIDoModeAtPoint(ptGame, hUnit, MONMODE_ATTACK1, UnitGetPosX(hUnit), UnitGetPosY(hUnit)),
                     10);
        }
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
}
