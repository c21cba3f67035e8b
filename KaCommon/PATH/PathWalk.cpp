// Computing a unit's steps (PathUpdate) and walking them: the fixed-point
// position moves toward the current step, the footprint follows subtile by
// subtile, the unit stops at obstacles, re-plans when its target moved and
// changes room at room edges. Also placing, teleporting and following.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/PATH/PathInternal.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

using PFNPATHFUNCTION = int32_t (*)(SPATHINFO*);

// The step function of every path type; missile types are run apart.
constexpr std::array<PFNPATHFUNCTION, NUM_PATH_TYPES> scpfnPathFunction = {
    &PathIdaStar,         // 0
    &PathAStar,           // 1
    &PathToward,          // 2
    &PathTowardRestart,   // 3
    nullptr,              // 4: missile
    &PathToward,          // 5
    &PathToward,          // 6
    &PathTowardOrAStar,   // 7
    &PathKnockbackServer, // 8
    &PathStraightStep,    // 9
    nullptr,              // 10: missile
    &PathKnockbackClient, // 11
    &PathSidestep,        // 12
    &PathToward,          // 13
    nullptr,              // 14: missile
    &PathWallFollow,      // 15
    &PathIdaStar,         // 16
};

// Per axis, and exactly 100 still passes: PathUpdate gives up only when the target is more than
// this many subtiles away in x or in y.
constexpr int32_t sgcMaxTargetDistance = 100;
// Per axis: PathStepUnit plans again once the point of a followed player or monster lies more than
// this from the point of the last plan.
constexpr int32_t sgcReplanDistance = 5;
constexpr int32_t sgcPlayerPushDistance = 5;
// Bounds the work of a single sPathStepMove; a longer move is cut short at this many subtiles.
constexpr int32_t sgcMaxEntered = 10;
// Upper bound on the rounds of sPathFreeTarget, so that its search ends even if the first probe
// never meets the unit's cell.
constexpr int32_t sgcWalkerSearch = 1024;
// Differs from sgcWalkersMask only in the bit 0x0800. PathUpdate plans with the path's own mask,
// so a plan may lead through cells with that bit, while sPathMoveFootprint swaps in the wider mask
// and stops the unit there.
constexpr uint32_t sgcDoorOpenersMask = 0x3401;
constexpr uint32_t sgcWalkersMask = 0x3C01;
// Just these two bits end a missile's move. Other bits found on the way are still gathered in
// wCachedCollision.
constexpr uint32_t sgcMissileStopMask = 0x0001 | 0x0004;
// Well above the threshold in PathFollowTick, so a unit placed with it is looked at on the very
// next tick instead of the second one, unless something resets the counter before.
constexpr int32_t sgcPlacedCounter = 15;

// Positions are 16.16 fixed point with the subtile in the high half: subtile 3 gives 0x00038000.
// The cast to unsigned comes before the multiplication because a subtile of 0x8000 or more would
// overflow a signed 32-bit product.
uint32_t sPathCentre(int32_t nSubtile)
{
    return static_cast<uint32_t>(nSubtile) * 0x10000 + sgcSubtileCentre;
}

// Goes by the type of the unit, whereas PathUpdate, PathStepUnit and sPathMoveFootprint go by
// PATH_MISSILE_MASK in the path. A path without a unit does not count as a missile here.
bool sPathIsMissileUnit(const SPATH* ptPath)
{
    return ptPath->hUnit != nullptr && ptPath->hUnit->eType == UNIT_MISSILE;
}

bool sPathIsWalkerUnit(HUNIT hUnit)
{
    return hUnit != nullptr && (hUnit->eType == UNIT_PLAYER || hUnit->eType == UNIT_MONSTER);
}

// Marks every step as walked but leaves the steps, their count and PATH_HAS_STEPS_MASK alone.
// PathStepUnit sees the index at the count and then stops the unit or plans again; sPathClearSteps
// is the one that really drops the plan.
void sPathEndSteps(SPATH* ptPath)
{
    ptPath->nStepIndex = ptPath->nNumSteps;
}

bool sPathInRoomRect(HROOM hRoom, int32_t nX, int32_t nY)
{
    return hRoom != nullptr && DungeonTestCoordsContain(&hRoom->tCoords, nX, nY);
}

// The unit leaves its room for the new one (or for none).
void sPathMoveToRoom(SPATH* ptPath, HROOM hNew)
{
    const HROOM hOld = ptPath->hRoom;
    // The room left stays readable here after the change. It is null for a unit that comes from
    // nowhere.
    ptPath->hPrevRoom = hOld;
    if (hOld != nullptr)
    {
        // Gets only the unit, so it has to run while the path still names the room being left;
        // hRoom is overwritten after it and before UnitAddToRoom.
        UnitRemoveFromRoom(ptPath->hUnit);
    }
    ptPath->hRoom = hNew;
    // Set for a move to no room as well, whereas UnitMarkChanged below runs only when there is a
    // new room.
    ptPath->dwFlags |= PATH_ROOM_CHANGED_MASK;
    if (hNew != nullptr)
    {
        UnitAddToRoom(ptPath->hUnit, hNew);
        UnitMarkChanged(ptPath->hUnit);
    }
}

// With a unit and the relocate flag: a position outside the path's room
// moves the unit to the room that holds it (found from the path's room,
// else from the fallback), or to none. A missile found in no room keeps its
// room and ends its steps.
void sPathChangeRoom(SPATH* ptPath, HROOM hFallback)
{
    // Without the flag the room stays as it is, even for a position outside it. Whoever moves a
    // unit across a room edge must therefore set PATH_RELOCATE_MASK first, as PathUpdate,
    // sPathMoveTo, PathTryMoveUnitTo and PathFollowHorse do. It is not cleared here; PathUpdate
    // does that when a new plan stays inside the room.
    if (ptPath->hUnit == nullptr || (ptPath->dwFlags & PATH_RELOCATE_MASK) == 0)
    {
        return;
    }
    const int32_t nX = PathGetX(ptPath);
    const int32_t nY = PathGetY(ptPath);
    // A unit put into a given room at a point of that room stands in it. The
    // levels of an act may share coordinates: asked first, the room left (or
    // its near rooms) could hold the same point in the level left behind.
    if (hFallback != nullptr && hFallback != ptPath->hRoom && sPathInRoomRect(hFallback, nX, nY))
    {
        sPathMoveToRoom(ptPath, hFallback);
        return;
    }
    // The common case of a move within the room ends here, without a search through other rooms.
    if (sPathInRoomRect(ptPath->hRoom, nX, nY))
    {
        return;
    }
    HROOM hNew = CollisionFindRoomAt(ptPath->hRoom, nX, nY);
    if (hNew == nullptr)
    {
        hNew = CollisionFindRoomAt(hFallback, nX, nY);
    }
    // Only missiles are held back. A player or monster found in no room goes on to sPathMoveToRoom
    // with null and ends up in no room.
    if (hNew == nullptr && sPathIsMissileUnit(ptPath))
    {
        sPathEndSteps(ptPath);
        return;
    }
    // Both may be null, for a unit that had no room and found none; there is nothing to leave or
    // enter then.
    if (hNew != ptPath->hRoom)
    {
        sPathMoveToRoom(ptPath, hNew);
    }
}

// Writes the fixed position (a missile only within its room or a near room,
// else its steps end) with the room change.
void sPathSetPosition(SPATH* ptPath, uint32_t dwFixedX, uint32_t dwFixedY, HROOM hFallback)
{
    // Tested before anything is written, so a missile that would leave the known rooms keeps its
    // last position. The search starts from the room it is in now, not from the fallback.
    if (sPathIsMissileUnit(ptPath) && CollisionFindRoomAt(ptPath->hRoom, static_cast<int32_t>(dwFixedX >> 16),
                                                          static_cast<int32_t>(dwFixedY >> 16)) == nullptr)
    {
        sPathEndSteps(ptPath);
        return;
    }
    ptPath->dwFixedX = dwFixedX;
    ptPath->dwFixedY = dwFixedY;
    // Must follow every direct write of dwFixedX and dwFixedY, or the pixel position keeps showing
    // the old place.
    PathUpdateScreenPos(ptPath);
    // Comes last because sPathChangeRoom reads the position back from the path.
    sPathChangeRoom(ptPath, hFallback);
}

// Drops the plan but keeps target, velocity and vector, so a later PathUpdate can plan again from
// them.
void sPathClearSteps(SPATH* ptPath)
{
    ptPath->dwFlags &= ~PATH_HAS_STEPS_MASK;
    ptPath->nNumSteps = 0;
    ptPath->nStepIndex = 0;
    ptPath->nStepDX = 0;
    ptPath->nStepDY = 0;
}

// Stops the unit at the centre of its subtile without steps.
void sPathStop(SPATH* ptPath)
{
    // The mask keeps the subtile and replaces the fraction: 0x00123456 becomes 0x00128000. The
    // footprint needs no move, since the subtile stays the same.
    sPathSetPosition(ptPath, (ptPath->dwFixedX & 0xFFFF0000u) | sgcSubtileCentre,
                     (ptPath->dwFixedY & 0xFFFF0000u) | sgcSubtileCentre, nullptr);
    // After the position, because sPathSetPosition may itself touch the step index when a missile
    // is in no known room.
    sPathClearSteps(ptPath);
}

// The point a followed unit is reached at: its cell, moved by the follow
// distance for followed players and monsters.
SPATHPOINT sPathTargetPoint(const SPATH* ptPath, HUNIT hTarget)
{
    int32_t nX = UnitGetPosX(hTarget);
    int32_t nY = UnitGetPosY(hTarget);
    // Objects, items and targets without a path have no facing to use, so their plain cell is the
    // answer.
    if (ptPath->bFollowDistance != 0 && sPathIsWalkerUnit(hTarget) && hTarget->hPath != nullptr)
    {
        // Angles wrap at 512, so only the parity of the follow distance matters in the second
        // term: an odd distance turns the angle by 256, an even one leaves it. Direction 10 with
        // distance 3 gives 80 - 768 = -688, masked to 336, which is 80 + 256.
        const int32_t nAngle = (PathGetDirection(hTarget->hPath) * 8 - ptPath->bFollowDistance * 256) & 511;
        // The cast cuts toward zero, so an offset of 2.9 moves the point by 2 and one of -2.9 by
        // -2.
        nX += static_cast<int32_t>(PaluGetCosine(nAngle) * static_cast<float>(ptPath->bFollowDistance));
        nY += static_cast<int32_t>(PaluGetSine(nAngle) * static_cast<float>(ptPath->bFollowDistance));
    }
    return {static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};
}

// The kind goes into SPATHINFO::bTargetKind. Objects and items get 2, since standing beside them
// is enough; a plain point, a player or a monster gets 1. PathUpdate raises doors to 2 itself.
uint8_t sPathTargetKind(HUNIT hTarget)
{
    if (hTarget == nullptr)
    {
        return 1;
    }
    return hTarget->eType == UNIT_OBJECT || hTarget->eType == UNIT_ITEM ? 2 : 1;
}

bool sPathOnCell(SPATH* ptPath, int32_t nX, int32_t nY)
{
    return PathGetX(ptPath) == nX && PathGetY(ptPath) == nY;
}

int32_t sPathSign(int32_t nValue)
{
    return (nValue > 0) - (nValue < 0);
}

// Moves a blocked target to a free cell on the way to the unit; false when
// there is no such cell.
bool sPathFreeTarget(const SPATHINFO* ptInfo, const SPATH* ptPath, SPATHPOINT* ptTarget)
{
    const int32_t nUnitX = ptInfo->tStartCoord.wX;
    const int32_t nUnitY = ptInfo->tStartCoord.wY;
    int32_t anDirs[3] = {};
    // Directions run from the target toward the unit, so the search backs away from the obstacle
    // on the unit's side.
    PathGetOrthogonalDirections(ptTarget->wX, ptTarget->wY, nUnitX, nUnitY, anDirs);
    // Three probes start on the blocked target and each walks a line of its own, one cell per
    // round. The first free cell met wins, and within a round the lower index is asked first.
    std::array<int32_t, 3> anX = {ptTarget->wX, ptTarget->wX, ptTarget->wX};
    std::array<int32_t, 3> anY = {ptTarget->wY, ptTarget->wY, ptTarget->wY};
    bool bFound = false;
    for (int32_t nRound = 0; nRound < sgcWalkerSearch && !bFound; ++nRound)
    {
        // The first probe has come all the way to the unit without meeting a free cell, so there
        // is nowhere to send it.
        if (anX[0] == nUnitX && anY[0] == nUnitY)
        {
            return false;
        }
        for (size_t i = 0; i < 3 && !bFound; ++i)
        {
            // A missing direction can only be the third one, so leaving the loop skips no other
            // probe.
            if (anDirs[i] == PATH_DIR_NULL)
            {
                break;
            }
            anX[i] += gcPathDirX[anDirs[i]];
            anY[i] += gcPathDirY[anDirs[i]];
            if (PathIsCellFree(ptInfo, anX[i], anY[i]))
            {
                *ptTarget = {static_cast<uint16_t>(anX[i]), static_cast<uint16_t>(anY[i])};
                // In the call from PathUpdate ptTarget points at the tTarget of the same request,
                // so the request changes here although ptInfo is const.
                bFound = true;
            }
        }
        // Only the first probe is aimed anew each round and so homes in on the unit. The other two
        // keep their first direction for the whole search.
        int32_t anFirst[3] = {};
        PathGetOrthogonalDirections(anX[0], anY[0], nUnitX, nUnitY, anFirst);
        anDirs[0] = anFirst[0];
    }
    // The unit's footprint is lifted during this search, so its own cell can test free; a target
    // there would give nothing to walk and counts as not found.
    if (!bFound || (ptTarget->wX == nUnitX && ptTarget->wY == nUnitY))
    {
        return false;
    }
    int32_t nDX = ptTarget->wX - nUnitX;
    int32_t nDY = ptTarget->wY - nUnitY;
    // Monsters take the free cell as it is, and so does a player when the cell is already five or
    // more subtiles away on either axis.
    if (ptPath->hUnit->eType != UNIT_PLAYER || std::abs(nDX) >= sgcPlayerPushDistance ||
        std::abs(nDY) >= sgcPlayerPushDistance)
    {
        return true;
    }
    // A player is not sent to a spot right beside itself: push the spot away.
    const int32_t nStepX = std::abs(nDX) >= std::abs(nDY) ? sPathSign(nDX) : 0;
    // The push goes along the longer axis, and along both on a tie: an offset of (3, 1) steps by
    // (1, 0), one of (2, -2) by (1, -1). The offset is never (0, 0) here, so at least one step is
    // not zero and the loop below ends.
    const int32_t nStepY = std::abs(nDY) >= std::abs(nDX) ? sPathSign(nDY) : 0;
    for (;;)
    {
        const int32_t nX = ptTarget->wX + nStepX;
        const int32_t nY = ptTarget->wY + nStepY;
        // The target moves only to cells that passed this test, so it stays on a free cell. With
        // an offset of (2, 1) and free ground it goes to (3, 1) and (4, 1); the try at 5 ends the
        // loop, leaving (4, 1).
        if (std::abs(nX - nUnitX) >= sgcPlayerPushDistance ||
            std::abs(nY - nUnitY) >= sgcPlayerPushDistance || !PathIsCellFree(ptInfo, nX, nY))
        {
            return true;
        }
        *ptTarget = {static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};
    }
}

// Missiles skip targets, footprints and searches altogether. The step functions write count and
// steps into the path themselves, and this function only sets PATH_HAS_STEPS_MASK to match.
int32_t sPathUpdateMissile(SPATH* ptPath, HUNIT hUnit)
{
    switch (ptPath->eType)
    {
    case PATH_TYPE_MISSILE:
        // Only the straight path reports its result; the other two return nothing, so their paths
        // are flagged as having steps in any case.
        if (PathMissileStraight(ptPath, hUnit) > 0)
        {
            ptPath->dwFlags |= PATH_HAS_STEPS_MASK;
        }
        else
        {
            ptPath->dwFlags &= ~PATH_HAS_STEPS_MASK;
        }
        return ptPath->nNumSteps;
    case PATH_TYPE_MISSILE_FUNC:
        ptPath->nStepIndex = 0;
        PathMissileZigzag(ptPath, &hUnit->tSeed);
        ptPath->dwFlags |= PATH_HAS_STEPS_MASK;
        return ptPath->nNumSteps;
    case PATH_TYPE_MISSILE_FUNC2:
        ptPath->nStepIndex = 0;
        PathMissileSpiral(ptPath);
        ptPath->dwFlags |= PATH_HAS_STEPS_MASK;
        return ptPath->nNumSteps;
    default:
        PaluAssertWarn("Not a missile path!", __FILE__, __LINE__);
        ptPath->dwFlags &= ~PATH_HAS_STEPS_MASK;
        return 0;
    }
}

// The footprint moves one subtile on; the bits found, and whether they stop
// the unit.
uint32_t sPathMoveFootprint(SPATH* ptPath, int32_t nOldX, int32_t nOldY, int32_t nNewX, int32_t nNewY,
                            bool* pbBlocked)
{
    // Both cells are looked up from the path's room, which stays the same throughout a move:
    // sPathStepMove changes rooms only after its last subtile.
    const HROOM hRoom = ptPath->hRoom;
    // The footprint is carried along untested, so the unit is never stopped and nothing reaches
    // wCachedCollision.
    if ((ptPath->dwFlags & PATH_NO_COLLIDE_MASK) != 0)
    {
        if (!sPathIsWalkerUnit(ptPath->hUnit))
        {
            PaluAssertWarn(
                "(UnitGetType(ptPath->hUnit) == UNIT_PLAYER) || (UnitGetType(ptPath->hUnit) == UNIT_MONSTER)",
                __FILE__, __LINE__);
        }
        CollisionMoveWithPattern(hRoom, nOldX, nOldY, hRoom, nNewX, nNewY, ptPath->nPattern,
                                 ptPath->dwOwnMask);
        *pbBlocked = false;
        return 0;
    }
    if ((ptPath->dwFlags & PATH_MISSILE_MASK) != 0)
    {
        // Missiles test by size class and not by pattern. A result of 0x0100 is reported but lets
        // the missile fly on; 0x0004 is reported and stops it.
        const uint32_t dwBits = CollisionTryMoveWithSize(
            hRoom, nOldX, nOldY, nNewX, nNewY, ptPath->nSizeClass, ptPath->dwOwnMask, ptPath->dwBlockMask);
        *pbBlocked = (dwBits & sgcMissileStopMask) != 0;
        return dwBits;
    }
    // Monsters that open doors are still stopped by closed doors while walking.
    const uint32_t dwBlock = ptPath->dwBlockMask == sgcDoorOpenersMask ? sgcWalkersMask : ptPath->dwBlockMask;
    // Here any bit of the block mask stops the unit. The caller then settles it in the last cell
    // it entered, so position and footprint have to agree on the old cell.
    const uint32_t dwBits = CollisionTryMoveWithPattern(hRoom, nOldX, nOldY, nNewX, nNewY, ptPath->nPattern,
                                                        ptPath->dwOwnMask, dwBlock);
    *pbBlocked = dwBits != 0;
    return dwBits;
}

// One move by the step displacement (to the step's centre when it reaches
// it), through every subtile on the way; at most ten are entered.
void sPathStepMove(SPATH* ptPath)
{
    // Collected anew for each move: afterwards it holds the bits of all subtiles tried in this
    // one.
    ptPath->wCachedCollision = 0;
    int64_t nMoveX = ptPath->nStepDX;
    int64_t nMoveY = ptPath->nStepDY;
    bool bStepDone = false;
    // A PATH_TYPE_MISSILE path does not stop at step centres; it keeps flying along its vector.
    if (ptPath->eType != PATH_TYPE_MISSILE && ptPath->nStepIndex < ptPath->nNumSteps)
    {
        const SPATHPOINT& tStep = ptPath->tSteps[ptPath->nStepIndex];
        // Widened to 64 bits before subtracting, as the unsigned difference would wrap for a step
        // to the left or above.
        const int64_t nRestX = static_cast<int64_t>(sPathCentre(tStep.wX)) - ptPath->dwFixedX;
        const int64_t nRestY = static_cast<int64_t>(sPathCentre(tStep.wY)) - ptPath->dwFixedY;
        const int64_t nLarger = std::max(std::abs(nMoveX), std::abs(nMoveY));
        // The larger part of the move is held against the rest on both axes, so rounding on the
        // shorter axis cannot make the unit miss the centre. A move of (0x6000, 0x2000) with a
        // rest of (0x5000, 0x3000) finishes the step exactly.
        if (nLarger >= std::abs(nRestX) && nLarger >= std::abs(nRestY))
        {
            nMoveX = nRestX;
            nMoveY = nRestY;
            bStepDone = true;
        }
    }
    const int64_t nFromX = ptPath->dwFixedX;
    const int64_t nFromY = ptPath->dwFixedY;
    const int64_t nToX = nFromX + nMoveX;
    const int64_t nToY = nFromY + nMoveY;
    // Still in the same subtile: no footprint, room, distance or moved flag is touched, only the
    // position and perhaps the step index.
    if ((nToX >> 16) == (nFromX >> 16) && (nToY >> 16) == (nFromY >> 16))
    {
        ptPath->dwFixedX = static_cast<uint32_t>(nToX);
        ptPath->dwFixedY = static_cast<uint32_t>(nToY);
        PathUpdateScreenPos(ptPath);
        if (bStepDone)
        {
            ++ptPath->nStepIndex;
        }
        return;
    }
    // Counts moves that leave a subtile, not the subtiles themselves, and stops at 0. Being
    // knocked back does not use it up.
    if (ptPath->eType != PATH_TYPE_KNOCKBACK_SERVER && ptPath->eType != PATH_TYPE_KNOCKBACK_CLIENT &&
        ptPath->bDist > 0)
    {
        --ptPath->bDist;
    }
    ptPath->nSavedSteps = 0;
    int32_t nShift = 0;
    // Halves the move until no part is longer than one subtile on either axis, so that no subtile
    // is jumped over. A move of 0x28000 is still 0x14000 after one halving and 0xA000 after two,
    // which gives four parts.
    while (std::abs(nMoveX >> nShift) > 0x10000 || std::abs(nMoveY >> nShift) > 0x10000)
    {
        ++nShift;
    }
    const int64_t nParts = int64_t{1} << nShift;
    int32_t nCellX = static_cast<int32_t>(nFromX >> 16);
    int32_t nCellY = static_cast<int32_t>(nFromY >> 16);
    int32_t nEntered = 0;
    bool bBlocked = false;
    bool bCut = false;
    for (int64_t i = 1; i <= nParts; ++i)
    {
        // Each point is worked out from the start and multiplied before dividing, so rounding does
        // not add up and the last part lands exactly on the destination.
        const auto nX = static_cast<int32_t>((nFromX + nMoveX * i / nParts) >> 16);
        const auto nY = static_cast<int32_t>((nFromY + nMoveY * i / nParts) >> 16);
        // Short parts often end in the cell already held; testing it again would find no new
        // ground.
        if (nX == nCellX && nY == nCellY)
        {
            continue;
        }
        ptPath->wCachedCollision |=
            static_cast<uint16_t>(sPathMoveFootprint(ptPath, nCellX, nCellY, nX, nY, &bBlocked));
        // Leaves before nCellX and nCellY are updated, so they still name the last cell the unit
        // really entered.
        if (bBlocked)
        {
            break;
        }
        nCellX = nX;
        nCellY = nY;
        // Only the first PATH_SAVED_STEPS subtiles are noted; the move itself goes on without
        // them.
        if ((ptPath->dwFlags & PATH_SAVE_STEPS_MASK) != 0 && ptPath->nSavedSteps < PATH_SAVED_STEPS)
        {
            ptPath->tSavedSteps[ptPath->nSavedSteps++] = {static_cast<uint16_t>(nX),
                                                          static_cast<uint16_t>(nY)};
        }
        // A longer move stops in the tenth subtile, where its footprint is.
        if (++nEntered == sgcMaxEntered && i < nParts)
        {
            bCut = true;
            break;
        }
    }
    // Holds for a move that was blocked later as well, as long as one new subtile was entered
    // first.
    if (nEntered > 0)
    {
        ptPath->dwFlags |= PATH_MOVED_MASK;
    }
    if (bBlocked || bCut)
    {
        // The step index stays where it is, since the step's centre was not reached. After a cut
        // the next call carries on toward the same step.
        sPathSetPosition(ptPath, sPathCentre(nCellX), sPathCentre(nCellY), nullptr);
    }
    else
    {
        sPathSetPosition(ptPath, static_cast<uint32_t>(nToX), static_cast<uint32_t>(nToY), nullptr);
        // Asked again because sPathSetPosition may just have ended the steps of a missile; adding
        // one then would push the index past the count.
        if (bStepDone && ptPath->nStepIndex < ptPath->nNumSteps)
        {
            ++ptPath->nStepIndex;
        }
    }
    if (!bBlocked)
    {
        return;
    }
    const HUNIT hUnit = ptPath->hUnit;
    if (hUnit != nullptr && hUnit->eType == UNIT_MONSTER && (ptPath->dwFlags & PATH_CREATE_FLAG_MASK) != 0)
    {
        // These monsters plan a new way at once from the cell where they were stopped. Everyone
        // else loses the remaining steps, and PathStepUnit stops them in the same call.
        PathRecompute(hUnit, ptPath->hTarget != nullptr);
    }
    else
    {
        sPathEndSteps(ptPath);
    }
}

// Changes the velocity on every fifth call. The counter runs only while there is an acceleration,
// because the first test cuts the second one off. Going above the maximum ends the acceleration:
// velocity 98 plus 8 with a maximum of 100 becomes 100 with acceleration 0. Slowing down ends at 0
// and never turns into walking backward.
void sPathAccelerate(SPATH* ptPath)
{
    if (ptPath->nAcceleration == 0 || ++ptPath->nAccelCounter < 5)
    {
        return;
    }
    ptPath->nAccelCounter = 0;
    ptPath->nVelocity += ptPath->nAcceleration;
    if (ptPath->nVelocity > ptPath->nMaxVelocity)
    {
        ptPath->nVelocity = ptPath->nMaxVelocity;
        ptPath->nAcceleration = 0;
    }
    else if (ptPath->nVelocity < 0)
    {
        ptPath->nVelocity = 0;
    }
}

// Read only in the missile branch of sPathMoveTo; for any other unit both modes do the same.
enum class PLACEMODE
{
    PLACE, // missiles test the destination of their footprint
    MOVE,  // missiles move it without a test
};

// The line is handed in so that the report names the calling place and not this helper.
void sPathAssertDestination(HROOM hRoomDest, int32_t nX, int32_t nY, const char* szText, int nLine)
{
    if (CollisionFindRoomAt(hRoomDest, nX, nY) == nullptr)
    {
        PaluAssertFail(szText, __FILE__, nLine);
    }
}

// Shared by the placing functions. (0, 0) stands for off the map and is exempt from the
// destination check. The order matters: the footprint moves first, while the path still holds the
// old position and room, then position and room change, and at the end the steps are dropped.
void sPathMoveTo(SPATH* ptPath, HROOM hRoomDest, int32_t nX, int32_t nY, PLACEMODE eMode)
{
    const bool bOff = nX == 0 && nY == 0;
    if (!bOff)
    {
        sPathAssertDestination(
            hRoomDest, nX, nY,
            "COORD_TEST_EQUAL(tDest, sgctZeroGameCoord) || DungeonFindRoomGame( hRoomDest, "
            "tDest.wX, tDest.wY )",
            __LINE__);
    }
    const int32_t nOldX = PathGetX(ptPath);
    const int32_t nOldY = PathGetY(ptPath);
    const bool bMissile = sPathIsMissileUnit(ptPath);
    if (bMissile)
    {
        if (bOff)
        {
            CollisionResetMaskWithSize(ptPath->hRoom, nOldX, nOldY, ptPath->nSizeClass, ptPath->dwOwnMask);
            ptPath->wCachedCollision = 0;
        }
        else
        {
            // The moved flag is set or cleared here for missiles only; PathStepUnit clears it for
            // every unit on its next call.
            if (nX != nOldX || nY != nOldY)
            {
                ptPath->dwFlags |= PATH_MOVED_MASK;
            }
            else
            {
                ptPath->dwFlags &= ~PATH_MOVED_MASK;
            }
            // Only PLACE hands over the block mask. Either way the result is cached, cut to 16
            // bits.
            ptPath->wCachedCollision = static_cast<uint16_t>(
                eMode == PLACEMODE::PLACE
                    ? CollisionMoveWithSize(ptPath->hRoom, nOldX, nOldY, hRoomDest, nX, nY,
                                            ptPath->nSizeClass, ptPath->dwOwnMask, ptPath->dwBlockMask)
                    : CollisionForceMoveWithSize(ptPath->hRoom, nOldX, nOldY, hRoomDest, nX, nY,
                                                 ptPath->nSizeClass, ptPath->dwOwnMask));
            // A placed missile has exactly one cell to its record, the destination.
            ptPath->nSavedSteps = 1;
            ptPath->tSavedSteps[0] = {static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};
        }
    }
    else if (bOff)
    {
        CollisionResetMaskWithPattern(ptPath->hRoom, nOldX, nOldY, ptPath->nPattern, ptPath->dwOwnMask);
    }
    else if (ptPath->hRoom != nullptr)
    {
        CollisionMoveWithPattern(ptPath->hRoom, nOldX, nOldY, hRoomDest, nX, nY, ptPath->nPattern,
                                 ptPath->dwOwnMask);
    }
    else
    {
        // A unit coming from no room has no footprint to lift, but gets one.
        CollisionSetMaskWithPattern(hRoomDest, nX, nY, ptPath->nPattern, ptPath->dwOwnMask);
    }
    // Has to happen before the position is set, since sPathChangeRoom does nothing without the
    // flag.
    if (hRoomDest != ptPath->hRoom || !sPathInRoomRect(ptPath->hRoom, nX, nY))
    {
        ptPath->dwFlags |= PATH_RELOCATE_MASK;
    }
    if (bOff && !bMissile)
    {
        // Off the map: the unit stands nowhere and in no room.
        ptPath->dwFixedX = sgcSubtileCentre;
        ptPath->dwFixedY = sgcSubtileCentre;
        PathUpdateScreenPos(ptPath);
        // Leaving a room needs a unit to take out of it; a path without one just has its room
        // cleared below.
        if (ptPath->hRoom != nullptr && ptPath->hUnit != nullptr)
        {
            sPathMoveToRoom(ptPath, nullptr);
        }
        ptPath->hRoom = nullptr;
    }
    else
    {
        // The destination room goes along as the fallback and is asked first, so a point inside it
        // puts the unit into that very room.
        sPathSetPosition(ptPath, sPathCentre(nX), sPathCentre(nY), hRoomDest);
        PathCentreInSubtile(ptPath);
        sPathChangeRoom(ptPath, hRoomDest);
    }
    // The old steps started from the old place. A placed unit stands still until PathUpdate gives
    // it new ones.
    sPathClearSteps(ptPath);
}

// The path a placement works on: the one given, else the unit's; null when
// neither exists (the unit stands nowhere to be moved).
SPATH* sPathOfUnit(HPATH hPath, HUNIT hUnit)
{
    return hPath != nullptr ? hPath : PathGetUnitPath(hUnit);
}

} // namespace

// ---------------------------------------------------------------------------
// Aiming
// ---------------------------------------------------------------------------

BOOL PathAimAtStep(SPATH* ptPath, BOOL bTurnWhenArrived, BOOL bTurn)
{
    // The step at this index is read before it is held against nNumSteps, so callers must make
    // sure a step is left, as PathUpdate and PathStepUnit do.
    int32_t nIndex = std::max(ptPath->nStepIndex, 0);
    for (;;)
    {
        if (nIndex < MAXPATHLEN)
        {
            const SPATHPOINT& tStep = ptPath->tSteps[nIndex];
            // A step whose centre is the exact position has no direction to aim at, so it is
            // passed over.
            if (sPathCentre(tStep.wX) != ptPath->dwFixedX || sPathCentre(tStep.wY) != ptPath->dwFixedY)
            {
                break;
            }
        }
        ++nIndex;
        if (nIndex >= ptPath->nNumSteps || nIndex >= MAXPATHLEN)
        {
            ptPath->nVectorX = 0;
            ptPath->nVectorY = 0;
            ptPath->nStepDX = 0;
            ptPath->nStepDY = 0;
            // With velocity 0 the next PathStepUnit clears the path, and the index at the count
            // tells PathUpdate that nothing is left to walk. Walking again takes a new velocity as
            // well as new steps.
            ptPath->nVelocity = 0;
            ptPath->nStepIndex = ptPath->nNumSteps;
            return 1;
        }
    }
    ptPath->nStepIndex = nIndex;
    const SPATHPOINT& tStep = ptPath->tSteps[nIndex];
    int32_t nVectorX = 0;
    int32_t nVectorY = 0;
    int32_t nDirection =
        PathDirectionOf(static_cast<int64_t>(sPathCentre(tStep.wX)) - ptPath->dwFixedX,
                        static_cast<int64_t>(sPathCentre(tStep.wY)) - ptPath->dwFixedY, &nVectorX, &nVectorY);
    // Turns only the facing by half a circle; the vector below still points at the step, so the
    // unit moves with its back to it. The mask wraps the sum and needs PATH_DIRECTIONS to be a
    // power of two.
    if ((ptPath->dwFlags & 0x200) != 0)
    {
        nDirection = (nDirection + PATH_DIRECTIONS / 2) & (PATH_DIRECTIONS - 1);
    }
    ptPath->nVectorX = nVectorX;
    ptPath->nVectorY = nVectorY;
    // The unit vector is scaled to 4096, so a full axis moves by 16 times the velocity: 256 gives
    // 4096, a sixteenth of a subtile. PathStepUnit arrives at the same amount with a scale of
    // 1024.
    ptPath->nStepDX = static_cast<int32_t>((static_cast<int64_t>(nVectorX) * ptPath->nVelocity) >> 8);
    ptPath->nStepDY = static_cast<int32_t>((static_cast<int64_t>(nVectorY) * ptPath->nVelocity) >> 8);
    // Arriving means ending in the step's subtile, which can be short of its centre.
    const bool bArrived = ((static_cast<int64_t>(ptPath->dwFixedX) + ptPath->nStepDX) >> 16) == tStep.wX &&
                          ((static_cast<int64_t>(ptPath->dwFixedY) + ptPath->nStepDY) >> 16) == tStep.wY;
    if (bTurn || (bArrived && bTurnWhenArrived))
    {
        PathSetDirectionChecked(ptPath, nDirection);
    }
    return bArrived ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Computing steps
// ---------------------------------------------------------------------------

int32_t PathUpdate(HPATH hPath, HUNIT hUnit, BOOL bIntoTown)
{
    if (hPath == nullptr)
    {
        return 0;
    }
    SPATH* ptPath = hPath;
    // Everything below reads position and flags from the path but type and footprint from the
    // unit, so the two must belong together.
    PALU_ASSERT(ptPath->hUnit == hUnit);
    if ((ptPath->dwFlags & PATH_MISSILE_MASK) != 0)
    {
        return sPathUpdateMissile(ptPath, hUnit);
    }
    ptPath->wCachedCollision = 0;
    const HUNIT hTarget = ptPath->hTarget;
    // A target that stands nowhere cannot be planned for. Unlike fnGiveUp this leaves the earlier
    // steps and the steps flag as they were.
    if (hTarget != nullptr && ((!UnitIsStaticType(hTarget->eType) && hTarget->hPath == nullptr) ||
                               UnitGetPosX(hTarget) == 0 || UnitGetPosY(hTarget) == 0))
    {
        return 0;
    }
    auto fnGiveUp = [ptPath]()
    {
        ptPath->nNumSteps = 0;
        ptPath->nStepIndex = 0;
        ptPath->dwFlags &= ~PATH_HAS_STEPS_MASK;
        return 0;
    };
    const int32_t nUnitX = PathGetX(ptPath);
    const int32_t nUnitY = PathGetY(ptPath);
    if (nUnitX == 0 && nUnitY == 0)
    {
        return fnGiveUp();
    }

    SPATHPOINT tTarget = {ptPath->wTargetX, ptPath->wTargetY};
    uint8_t bKind = 1;
    if (hTarget != nullptr)
    {
        // A target unit overrides the stored point, which is written back below so that
        // PathIsAtTarget compares with the latest one.
        tTarget = sPathTargetPoint(ptPath, hTarget);
        bKind = sPathTargetKind(hTarget);
        if (hTarget->eType == UNIT_OBJECT && UnitIsDoor(hTarget))
        {
            // Reach a door from the unit's side of it.
            const bool bAlongY = UnitTestObjectOrientation(hTarget) != 0;
            // A reference, so that the shift below changes tTarget itself on the chosen axis.
            uint16_t& wAxis = bAlongY ? tTarget.wY : tTarget.wX;
            const int32_t nUnitAxis = bAlongY ? nUnitY : nUnitX;
            // With the door at 40 a unit at 35 aims for 38, and one at 40 or beyond for 42.
            wAxis = static_cast<uint16_t>(wAxis + (nUnitAxis < wAxis ? -2 : 2));
            bKind = 2;
        }
        ptPath->wTargetX = tTarget.wX;
        ptPath->wTargetY = tTarget.wY;
    }
    if ((tTarget.wX == 0 && tTarget.wY == 0) || (tTarget.wX == nUnitX && tTarget.wY == nUnitY) ||
        std::abs(tTarget.wX - nUnitX) > sgcMaxTargetDistance ||
        std::abs(tTarget.wY - nUnitY) > sgcMaxTargetDistance)
    {
        return fnGiveUp();
    }

    SPATHINFO tPathInfo{};
    tPathInfo.tStartCoord = {static_cast<uint16_t>(nUnitX), static_cast<uint16_t>(nUnitY)};
    tPathInfo.tTarget = tTarget;
    tPathInfo.hRoomStart = ptPath->hRoom;
    if (tPathInfo.hRoomStart == nullptr)
    {
        PaluAssertFail("tPathInfo.hRoomStart", __FILE__, __LINE__);
    }
    tPathInfo.hRoomTarget = CollisionFindRoomAt(tPathInfo.hRoomStart, tTarget.wX, tTarget.wY);
    // Such monsters may not plan a way into town unless the caller allows it.
    if (hUnit->eType == UNIT_MONSTER && !MonsterIsNpcOrInTown(hUnit) && !bIntoTown)
    {
        HROOM hTown = tPathInfo.hRoomTarget;
        if (hTown == nullptr)
        {
            // Rooms are found only from a room near them, so a far target is looked up again from
            // the room halfway. This serves the town test alone; hRoomTarget stays null.
            const HROOM hMiddle = CollisionFindRoomAt(tPathInfo.hRoomStart, (nUnitX + tTarget.wX) / 2,
                                                      (nUnitY + tTarget.wY) / 2);
            hTown = CollisionFindRoomAt(hMiddle, tTarget.wX, tTarget.wY);
        }
        if (hTown != nullptr && DungeonIsRoomInTown(hTown))
        {
            return fnGiveUp();
        }
    }
    tPathInfo.bTargetKind = bKind;
    tPathInfo.nDistMax = ptPath->bDistMax;
    tPathInfo.bLimit = ptPath->bLimit;
    tPathInfo.ePathType = ptPath->eType;
    tPathInfo.nSizeClass = ptPath->nSizeClass;
    tPathInfo.nPattern = ptPath->nPattern;
    tPathInfo.dwBlockMask = ptPath->dwBlockMask;
    tPathInfo.ptPath = ptPath;

    // The unit's own footprint (and the target's) must not block the way.
    const bool bUnitLifted = PathRemoveUnitCollision(hUnit, 0) != 0;
    // The target is lifted only when flag 0x800 asks for it. The result is remembered because only
    // a footprint that was really taken away may be put back.
    const bool bTargetLifted = (ptPath->dwFlags & 0x800) != 0 && hTarget != nullptr &&
                               UnitGetSizeX(hTarget) != 0 && PathRemoveUnitCollision(hTarget, 0) != 0;

    bool bNoPath = false;
    // Must come after the lifting above, or the footprint of the unit or of its target could make
    // the cell look blocked.
    if ((ptPath->dwFlags & 0x1000) != 0 && !PathIsCellFree(&tPathInfo, tTarget.wX, tTarget.wY))
    {
        bNoPath = !sPathFreeTarget(&tPathInfo, ptPath, &tPathInfo.tTarget);
        // The target may have moved into another room, so the room found before no longer has to
        // match.
        tPathInfo.hRoomTarget =
            CollisionFindRoomAt(tPathInfo.hRoomStart, tPathInfo.tTarget.wX, tPathInfo.tTarget.wY);
    }
    // Three points are kept apart: wOrigin is the cell the plan really aims for, wRequested the
    // target before it was moved to a free cell, wTarget the goal used by PathIsAtTarget.
    // PathStepUnit compares with the first two, and PathRecompute restores the third from the
    // first.
    ptPath->wOriginX = tPathInfo.tTarget.wX;
    ptPath->wOriginY = tPathInfo.tTarget.wY;
    ptPath->nStepIndex = 0;
    ptPath->nNumSteps = 0;
    int32_t nSteps = 0;
    // Without a reachable target no step function runs, but the footprints below still have to be
    // put back.
    if (!bNoPath)
    {
        const PFNPATHFUNCTION pfnFunction = ptPath->eType >= 0 && ptPath->eType < NUM_PATH_TYPES
                                                ? scpfnPathFunction[static_cast<size_t>(ptPath->eType)]
                                                : nullptr;
        if (pfnFunction == nullptr)
        {
            PaluAssertFail("scpfnPathFunction[tPathInfo.ePathType]", __FILE__, __LINE__);
        }
        const SPATHPOINT tStart = tPathInfo.tStartCoord;
        nSteps = pfnFunction(&tPathInfo);
        if (tStart.wX != tPathInfo.tStartCoord.wX || tStart.wY != tPathInfo.tStartCoord.wY)
        {
            PaluAssertFail("COORD_TEST_EQUAL(tPathInfo.tStartCoord, tStart)", __FILE__, __LINE__);
        }
    }
    // Put back before any of the returns below; otherwise a failed plan would leave the units
    // without a footprint and others could walk through them.
    if (bTargetLifted)
    {
        PathAddUnitCollision(hTarget);
    }
    if (bUnitLifted)
    {
        PathAddUnitCollision(hUnit);
    }
    // A negative answer counts as no steps, and a longer one is cut to what a walking unit may
    // get.
    ptPath->nNumSteps = std::clamp(nSteps, 0, sgcMaxSteps);
    if (ptPath->nNumSteps == 0)
    {
        ptPath->dwFlags &= ~PATH_HAS_STEPS_MASK;
        return 0;
    }
    // Turns the unit and sets its vector at once. It may also pass over steps, and when none is
    // left the plan is dropped.
    PathAimAtStep(ptPath, 1, 1);
    if (ptPath->nStepIndex >= ptPath->nNumSteps)
    {
        return fnGiveUp();
    }
    // Room changes are needed only if some step leaves the present room. For a plan wholly inside,
    // clearing the flag lets sPathChangeRoom return right away.
    bool bOutside = false;
    for (int32_t i = 0; i < ptPath->nNumSteps; ++i)
    {
        bOutside = bOutside || !sPathInRoomRect(ptPath->hRoom, ptPath->tSteps[i].wX, ptPath->tSteps[i].wY);
    }
    if (bOutside)
    {
        ptPath->dwFlags |= PATH_RELOCATE_MASK;
    }
    else
    {
        ptPath->dwFlags &= ~PATH_RELOCATE_MASK;
    }
    ptPath->wRequestedX = tTarget.wX;
    ptPath->wRequestedY = tTarget.wY;
    ptPath->nCounter = 0;
    // The goal becomes the cell where the steps end, so a unit that could not get all the way
    // still counts as at its target there.
    if ((ptPath->dwFlags & PATH_CREATE_FLAG_MASK) == 0 && ptPath->hTarget == nullptr)
    {
        ptPath->wTargetX = ptPath->tSteps[ptPath->nNumSteps - 1].wX;
        ptPath->wTargetY = ptPath->tSteps[ptPath->nNumSteps - 1].wY;
    }
    ptPath->dwFlags |= PATH_HAS_STEPS_MASK;
    return ptPath->nNumSteps;
}

// Plans again from where the unit stands. Direct types first try the straight way and fall back to
// following walls; other types simply run once more. Answers the number of steps, 0 when there is
// no way or no distance left.
int32_t PathRecompute(HUNIT hUnit, BOOL bHasTarget)
{
    SPATH* ptPath = PathGetUnitPath(hUnit);
    if (ptPath == nullptr)
    {
        return 0;
    }
    if ((ptPath->dwFlags & PATH_CREATE_FLAG_MASK) == 0)
    {
        // nDist is what such a monster may still walk; at 0 it gets no further plan.
        if (hUnit->eType == UNIT_MONSTER && ptPath->nDist == 0)
        {
            return 0;
        }
        UnitMarkChanged(hUnit);
        hUnit->dwFlags |= UNITFLAG_SENDUPDATE;
        // Takes off the steps already walked and must run before PathUpdate sets the index back to
        // 0: 12 left with index 5 leaves 7.
        ptPath->nDist = std::max(0, ptPath->nDist - ptPath->nStepIndex);
    }
    // PATH_TYPE_WALL is among them, so a unit that followed a wall last time tries the direct way
    // again first.
    if (ptPath->eType == PATH_TYPE_TOWARD || ptPath->eType == PATH_TYPE_FOLLOW ||
        ptPath->eType == PATH_TYPE_WALL)
    {
        if (bHasTarget)
        {
            PathSetType(ptPath, PATH_TYPE_FOLLOW);
        }
        else
        {
            PathSetType(ptPath, PATH_TYPE_TOWARD);
            // PathUpdate may have replaced the goal by the end of a shorter plan; wOrigin still
            // holds the cell that was aimed for.
            ptPath->wTargetX = ptPath->wOriginX;
            ptPath->wTargetY = ptPath->wOriginY;
        }
        const int32_t nSteps = PathUpdate(ptPath, hUnit, 0);
        if (nSteps > 0)
        {
            return nSteps;
        }
        PathSetType(ptPath, PATH_TYPE_WALL);
    }
    return PathUpdate(ptPath, hUnit, 0);
}

// ---------------------------------------------------------------------------
// Walking
// ---------------------------------------------------------------------------

BOOL PathStepUnit(HUNIT hUnit, int32_t nScale)
{
    SPATH* ptPath = PathGetUnitPath(hUnit);
    if (ptPath == nullptr)
    {
        return 0;
    }
    // The flag tells about this call alone: sPathStepMove sets it again when a new subtile is
    // entered.
    ptPath->dwFlags &= ~PATH_MOVED_MASK;
    const bool bMissile = (ptPath->dwFlags & PATH_MISSILE_MASK) != 0;
    if (bMissile)
    {
        ptPath->wCachedCollision = 0;
    }
    if ((ptPath->dwFlags & PATH_HAS_STEPS_MASK) == 0 || ptPath->nNumSteps == 0 || ptPath->nVelocity == 0)
    {
        PathCentreInSubtile(ptPath);
        sPathClearSteps(ptPath);
        return 0;
    }
    // These two types do not plan again at the end of their steps; they fall through to the stop
    // below.
    const bool bSideWalked =
        (ptPath->eType == PATH_TYPE_TOWARD_LEFT || ptPath->eType == PATH_TYPE_TOWARD_RIGHT) &&
        ptPath->nStepIndex >= ptPath->nNumSteps;
    if (!bMissile && !bSideWalked)
    {
        const bool bAllWalked = ptPath->nStepIndex >= ptPath->nNumSteps;
        const bool bOnPlanned = sPathOnCell(ptPath, ptPath->wOriginX, ptPath->wOriginY);
        // -1 means that no new plan was tried and the old steps go on; 0 means that one was tried
        // and failed, which stops the unit.
        int32_t nPlanned = -1;
        if (const HUNIT hTarget = ptPath->hTarget; hTarget != nullptr)
        {
            if (UnitGetDistance(hTarget, hUnit) <= ptPath->bTargetRange)
            {
                sPathStop(ptPath);
                return 0;
            }
            const SPATHPOINT tPoint = sPathTargetPoint(ptPath, hTarget);
            // Measured from the point of the last plan: with 50 requested, a target point at 55
            // keeps the steps and one at 56 makes a new plan. Objects and items are not followed
            // this way.
            if (sPathIsWalkerUnit(hTarget) &&
                (std::abs(ptPath->wRequestedX - tPoint.wX) > sgcReplanDistance ||
                 std::abs(ptPath->wRequestedY - tPoint.wY) > sgcReplanDistance))
            {
                nPlanned = PathRecompute(hUnit, 1);
            }
            else if (bAllWalked && !bOnPlanned)
            {
                nPlanned = PathRecompute(hUnit, 1);
            }
        }
        else if (bAllWalked && !bOnPlanned)
        {
            nPlanned = PathRecompute(hUnit, 0);
        }
        if (nPlanned == 0)
        {
            sPathStop(ptPath);
            return 0;
        }
    }
    if (ptPath->nStepIndex >= ptPath->nNumSteps)
    {
        sPathStop(ptPath);
        return 0;
    }
    // Before the rate is worked out, so a change of velocity already counts for this move.
    sPathAccelerate(ptPath);
    // A scale of 1024 is normal speed, and 0 or less means the same. Velocity 256 gives a rate of
    // 4096 and moves a full axis by 4096, a sixteenth of a subtile; a scale of 512 halves that.
    const int64_t nRate = (static_cast<int64_t>(nScale > 0 ? nScale : 1024) * ptPath->nVelocity) >> 6;
    ptPath->nStepDX = static_cast<int32_t>((ptPath->nVectorX * nRate) >> 12);
    ptPath->nStepDY = static_cast<int32_t>((ptPath->nVectorY * nRate) >> 12);
    // Too slow to move even one fixed-point unit, so the unit would never get to its step.
    if (ptPath->nStepDX == 0 && ptPath->nStepDY == 0)
    {
        sPathStop(ptPath);
        return 0;
    }
    sPathStepMove(ptPath);
    // The position has changed, so direction and vector are worked out anew. PATH_TYPE_MISSILE
    // keeps the vector it has.
    if (ptPath->eType != PATH_TYPE_MISSILE && ptPath->nStepIndex < ptPath->nNumSteps)
    {
        PathAimAtStep(ptPath, 1, 1);
    }
    if (ptPath->nStepIndex < ptPath->nNumSteps)
    {
        return 1;
    }
    sPathStop(ptPath);
    return 0;
}

// A unit without a path counts as arrived, so PathFollowTick does not try to plan for it. Being
// within range of the target unit is enough; otherwise the exact target cell is needed.
BOOL PathIsAtTarget(HUNIT hUnit)
{
    SPATH* ptPath = PathGetUnitPath(hUnit);
    if (ptPath == nullptr)
    {
        return 1;
    }
    if (ptPath->hTarget != nullptr && UnitGetDistance(ptPath->hTarget, hUnit) <= ptPath->bTargetRange)
    {
        return 1;
    }
    return sPathOnCell(ptPath, ptPath->wTargetX, ptPath->wTargetY) ? 1 : 0;
}

void PathSetFollowMode(HUNIT hUnit, BOOL bOn)
{
    SPATH* ptPath = PathGetUnitPath(hUnit);
    PALU_ASSERT(ptPath);
    if (bOn)
    {
        hUnit->dwFlags2 |= UNITFLAG2_FOLLOW;
    }
    else
    {
        hUnit->dwFlags2 &= ~UNITFLAG2_FOLLOW;
    }
    // Starts the count anew, so the first check comes on the second tick.
    ptPath->nCounter = 0;
}

void PathFollowTick(HUNIT hUnit)
{
    if (hUnit == nullptr || (hUnit->dwFlags & UNITFLAG_NOFOLLOW) != 0 ||
        (hUnit->dwFlags2 & UNITFLAG2_FOLLOW) == 0)
    {
        return;
    }
    SPATH* ptPath = PathGetUnitPath(hUnit);
    PALU_ASSERT(ptPath);
    // Acts on every second tick only, which halves the number of plans.
    if (++ptPath->nCounter <= 1)
    {
        return;
    }
    ptPath->nCounter = 0;
    // The walk mode is set only when there are steps, so a unit without a way keeps its present
    // mode.
    if (!PathIsAtTarget(hUnit) && PathRecompute(hUnit, ptPath->hTarget != nullptr) > 0)
    {
        UnitSetMode(hUnit, hUnit->eType == UNIT_PLAYER ? PMODE_WALK : MONMODE_WALK);
    }
}

// ---------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------

BOOL PathPlaceUnit(HPATH hPath, HUNIT hUnit, HROOM hRoomDest, int32_t nX, int32_t nY)
{
    // With no path there is nothing to move, and the answer is still 1.
    if (SPATH* ptPath = sPathOfUnit(hPath, hUnit); ptPath != nullptr)
    {
        sPathMoveTo(ptPath, hRoomDest, nX, nY, PLACEMODE::PLACE);
    }
    return 1;
}

BOOL PathPlaceUnitMarked(HPATH hPath, HUNIT hUnit, HROOM hRoomDest, int32_t nX, int32_t nY)
{
    if (SPATH* ptPath = sPathOfUnit(hPath, hUnit); ptPath != nullptr)
    {
        sPathMoveTo(ptPath, hRoomDest, nX, nY, PLACEMODE::PLACE);
        // Set after the move and only for a unit that has a path; it makes the next PathFollowTick
        // act at once.
        ptPath->nCounter = sgcPlacedCounter;
    }
    return 1;
}

BOOL PathMoveUnitTo(HPATH hPath, HUNIT hUnit, HROOM hRoomDest, int32_t nX, int32_t nY)
{
    if (SPATH* ptPath = sPathOfUnit(hPath, hUnit); ptPath != nullptr)
    {
        sPathMoveTo(ptPath, hRoomDest, nX, nY, PLACEMODE::MOVE);
    }
    return 1;
}

// The one placement that can refuse: when something in the block mask is in the way it answers 0
// and leaves position, room and steps alone. The others move the unit regardless.
BOOL PathTryMoveUnitTo(HPATH hPath, HUNIT hUnit, HROOM hRoomDest, int32_t nX, int32_t nY)
{
    SPATH* ptPath = sPathOfUnit(hPath, hUnit);
    if (ptPath == nullptr)
    {
        return 0;
    }
    if (!sPathIsWalkerUnit(hUnit))
    {
        PaluAssertWarn("UnitGetType(hUnit) == UNIT_PLAYER || UnitGetType(hUnit) == UNIT_MONSTER", __FILE__,
                       __LINE__);
    }
    sPathAssertDestination(hRoomDest, nX, nY, "DungeonFindRoomGame( hRoomDest, nX, nY )", __LINE__);
    if (CollisionTryMoveWithPatternToRoom(ptPath->hRoom, PathGetX(ptPath), PathGetY(ptPath), hRoomDest, nX,
                                          nY, ptPath->nPattern, ptPath->dwOwnMask, ptPath->dwBlockMask) != 0)
    {
        return 0;
    }
    // As in sPathMoveTo, the flag comes before the position so that the room change takes effect.
    if (hRoomDest != ptPath->hRoom || !sPathInRoomRect(ptPath->hRoom, nX, nY))
    {
        ptPath->dwFlags |= PATH_RELOCATE_MASK;
    }
    sPathSetPosition(ptPath, sPathCentre(nX), sPathCentre(nY), hRoomDest);
    PathCentreInSubtile(ptPath);
    sPathClearSteps(ptPath);
    return 1;
}

void PathSnapToCenter(HPATH hPath)
{
    SPATH* ptPath = hPath;
    // A missile outside all rooms near its own keeps its place and only has its steps ended.
    if (sPathIsMissileUnit(ptPath) &&
        CollisionFindRoomAt(ptPath->hRoom, PathGetX(ptPath), PathGetY(ptPath)) == nullptr)
    {
        sPathEndSteps(ptPath);
        return;
    }
    PathCentreInSubtile(ptPath);
    sPathChangeRoom(ptPath, nullptr);
}

void PathFollowHorse(HUNIT hRiderUnit, HUNIT hHorseUnit)
{
    PALU_ASSERT(hRiderUnit);
    PALU_ASSERT(hHorseUnit);
    SPATH* ptRider = PathGetUnitPath(hRiderUnit);
    SPATH* ptHorse = PathGetUnitPath(hHorseUnit);
    PALU_ASSERT(ptRider);
    PALU_ASSERT(ptHorse);
    // Compared before the position is copied, as the two would always be equal afterwards.
    if (PathGetX(ptRider) != PathGetX(ptHorse) || PathGetY(ptRider) != PathGetY(ptHorse))
    {
        ptRider->dwFlags |= PATH_MOVED_MASK;
    }
    else
    {
        ptRider->dwFlags &= ~PATH_MOVED_MASK;
    }
    // Lets sPathChangeRoom move the rider into the horse's room, which is passed below as the
    // fallback.
    if (ptRider->hRoom != ptHorse->hRoom)
    {
        ptRider->dwFlags |= PATH_RELOCATE_MASK;
    }
    // Copies the position with its fraction, so both stand on the same spot to the pixel. The
    // rider's footprint and steps are not touched.
    sPathSetPosition(ptRider, ptHorse->dwFixedX, ptHorse->dwFixedY, ptHorse->hRoom);
}
