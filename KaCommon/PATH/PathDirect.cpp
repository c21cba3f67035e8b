// The step functions that do not search: straight at the target and sliding
// along what is in the way, side steps, knockbacks, one-segment steps, wall
// following around an obstacle, and the three missile paths.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/PATH/PathInternal.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Tested on each axis separately: an offset of 99 cells still gives a path, 100 does not.
constexpr int32_t sgcMissileRange = 99;
// The least length PathWallFollow works with when the path has a target unit, even if nDistMax is
// smaller.
constexpr int32_t sgcFollowLength = 40;
constexpr int32_t sgcFollowerCells = 200;
// A squared distance, 18 x 18. An offset of (18, 0) gives 324 and may still be searched; (18, 1)
// gives 325 and may not.
constexpr int32_t sgcAStarRangeSquared = 324;

bool sPathIsWalker(HUNIT hUnit)
{
    return hUnit != nullptr && (hUnit->eType == UNIT_PLAYER || hUnit->eType == UNIT_MONSTER);
}

SPATHPOINT sPathPoint(int32_t nX, int32_t nY)
{
    // Coordinates are cut to 16 bits, so a negative value wraps round: -1 becomes 65535.
    return {static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};
}

bool sPathSameCell(const SPATHPOINT& tA, const SPATHPOINT& tB)
{
    return tA.wX == tB.wX && tA.wY == tB.wY;
}

// Appends a step; false when the step slots a walking unit may use are full.
bool sPathAddStep(SPATH* ptPath, int32_t* pnSteps, int32_t nX, int32_t nY)
{
    // The count is left alone when the slots are full, so it stays a valid number of stored steps.
    if (*pnSteps >= sgcMaxSteps)
    {
        return false;
    }
    ptPath->tSteps[*pnSteps] = sPathPoint(nX, nY);
    ++*pnSteps;
    return true;
}

// The straight line from the unit toward the point: aims the path there
// first (a path standing still traces nothing).
BOOL sPathTraceToward(const SPATHINFO* ptInfo, SPATHPOINT* ptPoint)
{
    SPATH* ptPath = ptInfo->ptPath;
    if (!sPathIsWalker(ptPath->hUnit))
    {
        PaluAssertFail(
            "(UnitGetType(ptPath->hUnit) == UNIT_PLAYER) || (UnitGetType(ptPath->hUnit) == UNIT_MONSTER)",
            __FILE__, __LINE__);
    }
    PALU_ASSERT(ptPath->eType != PATH_TYPE_MISSILE);
    if (ptPoint->wX == 0)
    {
        PaluAssertFail("ptGameCoord->wX != 0", __FILE__, __LINE__);
    }
    if (ptPoint->wY == 0)
    {
        PaluAssertFail("ptGameCoord->wY != 0", __FILE__, __LINE__);
    }
    // The callers put the target into step slot 0 before they come here, so that there is a step
    // to aim at.
    if (ptPath->nVelocity > 0)
    {
        PathAimAtStep(ptPath, 1, 1);
    }
    // The velocity is read again after aiming, which covers a path that stood still before and one
    // that stands still now. The start cell handed back tells the caller that no ground was
    // gained.
    if (ptPath->nVelocity == 0)
    {
        *ptPoint = ptInfo->tStartCoord;
        return 0;
    }
    // On a blocked line this replaces *ptPoint with the cell reached; on a free line the point
    // stays as it was.
    return PathWalkLine(ptInfo, ptPoint, ptInfo->tStartCoord.wX, ptInfo->tStartCoord.wY);
}

// The first of the three directions whose next cell is free.
bool sPathPickFreeDirection(const SPATHINFO* ptInfo, const int32_t* pnDirs, int32_t nX, int32_t nY,
                            int32_t* pnDir)
{
    if (pnDirs[2] == PATH_DIR_NULL)
    {
        PaluAssertFail("pnTestDir[2] != PATH_DIR_NULL", __FILE__, __LINE__);
    }
    if (!sPathIsWalker(ptInfo->ptPath->hUnit))
    {
        PaluAssertFail(
            "(UnitGetType(ptPath->hUnit) == UNIT_PLAYER) || (UnitGetType(ptPath->hUnit) == UNIT_MONSTER)",
            __FILE__, __LINE__);
    }
    // The order of the directions is the order of preference. When none is free, *pnDir keeps the
    // caller's value.
    for (int32_t i = 0; i < 3; ++i)
    {
        const int32_t nDir = pnDirs[i];
        if (PathIsCellFree(ptInfo, nX + gcPathDirX[nDir], nY + gcPathDirY[nDir]))
        {
            *pnDir = nDir;
            return true;
        }
    }
    return false;
}

// Slides from the cell toward the target for at most bDistMax moves, each
// time the first free of the coarse directions (turned by nTurn), appending
// the turning cells and the last cell. bStartIsStep records the cell moved
// from even when it is the unit's own.
void sPathSlide(const SPATHINFO* ptInfo, int32_t nX, int32_t nY, int32_t nTurn, bool bStartIsStep,
                int32_t* pnSteps)
{
    SPATH* ptPath = ptInfo->ptPath;
    const SPATHPOINT& tStart = ptInfo->tStartCoord;
    int32_t nPrevDir = PATH_DIR_NULL;
    int32_t nMoves = 0;
    bool bLastTurn = false;
    bool bBlocked = false;
    while (nMoves < ptInfo->nDistMax)
    {
        // Tested before any direction is asked for, so a slide that begins on the target makes no
        // move and adds no step.
        if (nX == ptInfo->tTarget.wX && nY == ptInfo->tTarget.wY)
        {
            break;
        }
        int32_t anDirs[3] = {};
        // Asked anew from every cell, so the slide keeps bending toward the target as it gets
        // round something.
        PathGetCoarseDirections(nX, nY, ptInfo->tTarget.wX, ptInfo->tTarget.wY, anDirs);
        for (int32_t& nDir : anDirs)
        {
            // The mask wraps negative turns as well: direction 1 turned by -4 is -3, and -3 & 7 is
            // 5, the opposite direction.
            nDir = (nDir + nTurn) & 7;
        }
        int32_t nDir = PATH_DIR_NULL;
        // Besides having no free cell, turning straight back also ends the slide; otherwise it
        // would swing between two cells until the moves ran out. After direction 1 the pick 5
        // stops it, as (1 + 4) & 7 is 5.
        if (!sPathPickFreeDirection(ptInfo, anDirs, nX, nY, &nDir) ||
            (nPrevDir != PATH_DIR_NULL && nDir == ((nPrevDir + 4) & 7)))
        {
            bBlocked = true;
            break;
        }
        bLastTurn = nDir != nPrevDir;
        // A turn is stored as the cell it starts from, before the move is made. The first move
        // counts as a turn too, because no earlier direction equals it; the unit's own cell is
        // then left out unless bStartIsStep asks for it.
        if (bLastTurn && (bStartIsStep || nX != tStart.wX || nY != tStart.wY))
        {
            if (!sPathAddStep(ptPath, pnSteps, nX, nY))
            {
                return;
            }
        }
        nX += gcPathDirX[nDir];
        nY += gcPathDirY[nDir];
        nPrevDir = nDir;
        ++nMoves;
    }
    if ((bBlocked && nMoves > 0) || (!bBlocked && !bLastTurn && nMoves > 0))
    {
        sPathAddStep(ptPath, pnSteps, nX, nY);
    }
}

// Slides from the unit's own cell with the directions turned by the path's
// per-type value, appending to the steps the path already has.
int32_t sPathTowardSide(SPATHINFO* ptInfo)
{
    SPATH* ptPath = ptInfo->ptPath;
    // Clamped because the count is used as the index of the next slot: a negative one would write
    // before the array.
    int32_t nSteps = std::clamp(ptPath->nNumSteps, 0, sgcMaxSteps);
    sPathSlide(ptInfo, ptInfo->tStartCoord.wX, ptInfo->tStartCoord.wY, ptPath->nTypeValue, true, &nSteps);
    return nSteps;
}

// ---------------------------------------------------------------------------
// Wall following
// ---------------------------------------------------------------------------

// The wall follower's directions: 0 is -y, counting clockwise.
constexpr int32_t sgcWallDirX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Read together with sgcWallDirX by index: 0 is (0, -1), 2 is (1, 0), 4 is (0, 1) and 6 is (-1,
// 0). The odd entries are the diagonals between them.
constexpr int32_t sgcWallDirY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Per follower: the direction taken when blocked, and after a move.
constexpr int32_t sgcWallBlockedTurn[2][8] = {{2, 2, 4, 4, 6, 6, 0, 0}, {6, 0, 0, 2, 2, 4, 4, 6}};
// The two rows mirror each other. Follower 0 turns clockwise when blocked and back
// counterclockwise after a move, which keeps the obstacle on its left; follower 1 keeps it on its
// right. The entries are all even, so a follower moves diagonally on its opening move at most.
constexpr int32_t sgcWallMovedTurn[2][8] = {{6, 6, 0, 0, 2, 2, 4, 4}, {2, 2, 4, 4, 6, 6, 0, 0}};
// A route holds the line and the detours spliced into it.
constexpr int32_t sgcRouteCells = 2 * sgcFollowerCells + MAXPATHLEN;

// The planned walk cell by cell, with the unit's own cell left out. Entries from nCells on hold
// nothing meaningful.
struct SWALLROUTE
{
    std::array<SPATHPOINT, sgcRouteCells> tCells;
    int32_t nCells = 0;
};

// One of the two walkers sent round an obstacle. Its cells are collected here and reach the route
// only if its way is chosen.
struct SWALLFOLLOWER
{
    int32_t nDir = 0;
    int32_t nX = 0;
    int32_t nY = 0;
    // Set when all four tries are blocked, or when the walker has used up its share of cells.
    // Either one ends the detour for both walkers.
    bool bStuck = false;
    std::array<SPATHPOINT, sgcFollowerCells> tCells;
    int32_t nLoopLen = 0;
};

// Turns the offset between neighbouring cells into an index of the direction tables. An offset
// that is not in them, such as (0, 0), gives 0.
int32_t sWallDirection(int32_t nDX, int32_t nDY)
{
    for (int32_t nDir = 0; nDir < 8; ++nDir)
    {
        if (sgcWallDirX[nDir] == nDX && sgcWallDirY[nDir] == nDY)
        {
            return nDir;
        }
    }
    return 0;
}

// The way the line runs along its longer axis, with y growing downward, so UP is toward smaller y.
enum class WALLSIDE
{
    UP,
    RIGHT,
    DOWN,
    LEFT
};

// Progress along the line's side, from the cell before the obstacle.
int32_t sWallProgress(WALLSIDE eSide, const SPATHPOINT& tFrom, int32_t nX, int32_t nY)
{
    // Counted in cells along the longer axis and negative behind the start: for RIGHT from x 10, a
    // follower at x 13 has progress 3 and one at x 9 has -1.
    switch (eSide)
    {
    case WALLSIDE::UP:
        return tFrom.wY - nY;
    case WALLSIDE::RIGHT:
        return nX - tFrom.wX;
    case WALLSIDE::DOWN:
        return nY - tFrom.wY;
    default:
        return tFrom.wX - nX;
    }
}

enum class DETOUR
{
    REJOINED, // the route continues on the line after the follower's cells
    ENDED,    // the follower's cells end the route
    FAILED,
};

// Gets a blocked route round an obstacle by sending two mirrored followers along its edge in
// turns. The first to meet the line again has its cells spliced into the route; if one gets stuck
// before that, the nearer of the two supplies the end of the route. The object works directly on
// the caller's route and keeps just pointers, so the route and the path info must outlive it.
class CWallFollow
{
public:
    CWallFollow(const SPATHINFO* ptInfo, SWALLROUTE* ptRoute, WALLSIDE eSide)
        : m_ptInfo(ptInfo), m_ptRoute(ptRoute), m_eSide(eSide)
    {
    }

    // Goes around the obstacle at route cell k from the cell before it;
    // *pnResume is the route index where the walk goes on after a rejoin.
    DETOUR Detour(int32_t nBlocked, int32_t nAllowance, int32_t* pnResume)
    {
        // When the very first cell is blocked, the unit's own cell takes the place of the cell
        // before it.
        const SPATHPOINT tFrom =
            nBlocked > 0 ? m_ptRoute->tCells[static_cast<size_t>(nBlocked - 1)] : m_ptInfo->tStartCoord;
        const SPATHPOINT& tInto = m_ptRoute->tCells[static_cast<size_t>(nBlocked)];
        const int32_t nDir = sWallDirection(tInto.wX - tFrom.wX, tInto.wY - tFrom.wY);
        std::array<SWALLFOLLOWER, 2> tFollowers;
        // The followers set out one eighth turn to either side of the blocked direction. Heading 2
        // gives 3 and 9; Move masks the latter to 1.
        tFollowers[0].nDir = nDir + 1;
        tFollowers[1].nDir = nDir + 7;
        for (SWALLFOLLOWER& tFollower : tFollowers)
        {
            tFollower.nX = tFrom.wX;
            tFollower.nY = tFrom.wY;
        }
        m_tFrom = tFrom;
        m_nBlocked = nBlocked;
        m_nAllowance = nAllowance;
        for (;;)
        {
            // The followers alternate so that neither way round gets a head start of more than one
            // turn.
            for (size_t nWho = 0; nWho < 2; ++nWho)
            {
                const DETOUR eResult = Turn(tFollowers, nWho, pnResume);
                if (eResult != DETOUR::ENDED)
                {
                    return eResult;
                }
                // One stuck follower is enough to stop. The other gets no further turns, even if
                // it might still have come round.
                if (tFollowers[0].bStuck || tFollowers[1].bStuck)
                {
                    return PickNearer(tFollowers);
                }
            }
        }
    }

private:
    // One turn of a follower: ENDED when the detour goes on.
    DETOUR Turn(std::array<SWALLFOLLOWER, 2>& tFollowers, size_t nWho, int32_t* pnResume)
    {
        SWALLFOLLOWER& tSelf = tFollowers[nWho];
        const SWALLFOLLOWER& tOther = tFollowers[1 - nWho];
        bool bOnOther = false;
        for (;;)
        {
            // A follower that cannot move records nothing, so its cells end where it stands.
            if (!Move(tSelf, nWho))
            {
                tSelf.bStuck = true;
                return DETOUR::ENDED;
            }
            // Tested before Record, because a rejoin appends the current cell itself and the cell
            // would otherwise be stored twice.
            if (Rejoins(tSelf, pnResume))
            {
                return DETOUR::REJOINED;
            }
            const bool bOtherMoved = tOther.nLoopLen > 1;
            // The other follower does not move during this turn, so it still has the two cells or
            // more that were required when bOnOther was set, and the index below stays in range.
            if (bOnOther)
            {
                const SPATHPOINT& tOtherCameFrom = tOther.tCells[static_cast<size_t>(tOther.nLoopLen - 2)];
                if (tSelf.nX == tOtherCameFrom.wX && tSelf.nY == tOtherCameFrom.wY)
                {
                    return DETOUR::FAILED; // the two met going round the obstacle
                }
                bOnOther = false;
            }
            else if (bOtherMoved && tSelf.nX == tOther.nX && tSelf.nY == tOther.nY)
            {
                bOnOther = true;
            }
            // A follower that has just stepped onto the other one moves again at once. That extra
            // move shows whether it is walking back along the other's trail, meaning they met head
            // on, or merely crossing it.
            if (!Record(tSelf) || tSelf.bStuck || !bOnOther)
            {
                return DETOUR::ENDED;
            }
        }
    }

    // One move: the current direction, else up to three turns away from the
    // wall; false when all four are blocked.
    bool Move(SWALLFOLLOWER& tSelf, size_t nWho) const
    {
        // The starting directions can lie above 7, and the mask brings them into the tables'
        // range.
        int32_t nDir = tSelf.nDir & 7;
        for (int32_t nTry = 0; nTry < 4; ++nTry)
        {
            const int32_t nX = tSelf.nX + sgcWallDirX[nDir];
            const int32_t nY = tSelf.nY + sgcWallDirY[nDir];
            if (PathIsCellFree(m_ptInfo, nX, nY))
            {
                tSelf.nX = nX;
                tSelf.nY = nY;
                // Turns back toward the wall for the next move: follower 0 going 2 (+x) tries 0
                // (-y) next, so it rounds the corner as soon as the wall ends.
                tSelf.nDir = sgcWallMovedTurn[nWho][nDir];
                return true;
            }
            // With the line heading 2 blocked, follower 0 starts at 3 and tries 3, 4, 6, 0, while
            // follower 1 tries 1, 0, 6, 4. Neither spends a try on the cell already known to be
            // blocked.
            nDir = sgcWallBlockedTurn[nWho][nDir];
        }
        return false;
    }

    // Records the follower's cell; false (stuck) when its loop has used its
    // share of the allowance or its cells.
    bool Record(SWALLFOLLOWER& tSelf) const
    {
        if (tSelf.nLoopLen >= sgcFollowerCells)
        {
            tSelf.bStuck = true;
            return false;
        }
        tSelf.tCells[static_cast<size_t>(tSelf.nLoopLen++)] = sPathPoint(tSelf.nX, tSelf.nY);
        // The line's cells are charged against the allowance too. With length 40, the obstacle at
        // cell 5 and a route of 12 cells, the share is 35 - 12 - 1 = 22, and recording the 22nd
        // cell makes the follower stuck. That cell is still kept, so the result is true.
        if (tSelf.nLoopLen >= m_nAllowance - m_ptRoute->nCells - 1 || tSelf.nLoopLen >= sgcFollowerCells)
        {
            tSelf.bStuck = true;
        }
        return true;
    }

    // Whether the follower stands on the line further on; then its cells
    // (this one included) replace the line's cells up to there.
    bool Rejoins(SWALLFOLLOWER& tSelf, int32_t* pnResume)
    {
        const int32_t nProgress = sWallProgress(m_eSide, m_tFrom, tSelf.nX, tSelf.nY);
        if (nProgress < 1)
        {
            return false;
        }
        // The line advances exactly one cell per index along its longer axis, so progress gives
        // the index without a search: blocked at 4 with progress 3 means cell 6.
        const int32_t nIndex = m_nBlocked + nProgress - 1;
        if (nIndex >= m_ptRoute->nCells)
        {
            return false;
        }
        const SPATHPOINT& tLine = m_ptRoute->tCells[static_cast<size_t>(nIndex)];
        // Equal progress is not enough, since the follower may be level with that line cell but
        // off to its side.
        if (tLine.wX != tSelf.nX || tLine.wY != tSelf.nY)
        {
            return false;
        }
        if (tSelf.nLoopLen >= sgcFollowerCells)
        {
            return false;
        }
        tSelf.tCells[static_cast<size_t>(tSelf.nLoopLen++)] = sPathPoint(tSelf.nX, tSelf.nY);
        const int32_t nTail = m_ptRoute->nCells - (nIndex + 1);
        // The cells before the obstacle, the detour and the rest of the line. Blocked at 4,
        // rejoined at 6 in a route of 12 after 7 follower cells: 4 + 7 + 5 = 16.
        const int32_t nNewCells = m_nBlocked + tSelf.nLoopLen + nTail;
        if (nNewCells > sgcRouteCells)
        {
            return false;
        }
        // The tail is copied aside first, because a detour longer than the stretch it replaces
        // would overwrite line cells that are still needed.
        std::array<SPATHPOINT, sgcRouteCells> tTail;
        std::copy_n(m_ptRoute->tCells.begin() + nIndex + 1, nTail, tTail.begin());
        std::copy_n(tSelf.tCells.begin(), tSelf.nLoopLen, m_ptRoute->tCells.begin() + m_nBlocked);
        std::copy_n(tTail.begin(), nTail, m_ptRoute->tCells.begin() + m_nBlocked + tSelf.nLoopLen);
        m_ptRoute->nCells = nNewCells;
        // The walk goes on with the line cell after the rejoin cell, tested
        // like every other line cell.
        *pnResume = m_nBlocked + tSelf.nLoopLen;
        return true;
    }

    // A follower is stuck: the one that got nearer the target ends the
    // route, unless both are farther than the start.
    DETOUR PickNearer(std::array<SWALLFOLLOWER, 2>& tFollowers)
    {
        const SPATHPOINT& tTarget = m_ptInfo->tTarget;
        const SPATHPOINT& tStart = m_ptInfo->tStartCoord;
        // Squared distances are enough for comparing. They are 64 bits wide because the square of
        // a 16-bit difference can exceed a signed 32-bit value.
        auto fnDistance = [&tTarget](int32_t nX, int32_t nY)
        {
            return static_cast<int64_t>(nX - tTarget.wX) * (nX - tTarget.wX) +
                   static_cast<int64_t>(nY - tTarget.wY) * (nY - tTarget.wY);
        };
        const int64_t nStart = fnDistance(tStart.wX, tStart.wY);
        const int64_t nFirst = fnDistance(tFollowers[0].nX, tFollowers[0].nY);
        const int64_t nSecond = fnDistance(tFollowers[1].nX, tFollowers[1].nY);
        // On a tie the second follower is taken.
        const SWALLFOLLOWER& tNearer = nFirst < nSecond ? tFollowers[0] : tFollowers[1];
        // Measured against the unit's own cell, not the cell before the obstacle. A follower that
        // ended exactly as far away as the start is still accepted.
        if (std::min(nFirst, nSecond) > nStart || m_nBlocked + tNearer.nLoopLen > sgcRouteCells)
        {
            return DETOUR::FAILED;
        }
        std::copy_n(tNearer.tCells.begin(), tNearer.nLoopLen, m_ptRoute->tCells.begin() + m_nBlocked);
        // The remaining line cells are dropped, because the follower's end is not on the line and
        // they would no longer connect.
        m_ptRoute->nCells = m_nBlocked + tNearer.nLoopLen;
        return DETOUR::ENDED;
    }

    const SPATHINFO* m_ptInfo;
    SWALLROUTE* m_ptRoute;
    WALLSIDE m_eSide;
    // This member and the two below are set afresh by every Detour call, and Rejoins and Record
    // rely on them.
    SPATHPOINT m_tFrom{};
    int32_t m_nBlocked = 0;
    int32_t m_nAllowance = 0;
};

// The route compressed into steps: drops the cells inside straight runs
// and single kinks; the last cell is always a step.
int32_t sWallCompress(const SPATHINFO* ptInfo, const SWALLROUTE& tRoute)
{
    SPATH* ptPath = ptInfo->ptPath;
    if (tRoute.nCells == 0)
    {
        return 0;
    }
    int32_t nSteps = 0;
    // The direction into the first cell is taken from the unit's own cell, which the route does
    // not contain.
    int32_t nPrevDX = tRoute.tCells[0].wX - ptInfo->tStartCoord.wX;
    int32_t nPrevDY = tRoute.tCells[0].wY - ptInfo->tStartCoord.wY;
    int32_t nRun = 0;
    for (int32_t i = 0; i + 1 < tRoute.nCells; ++i)
    {
        const SPATHPOINT& tCell = tRoute.tCells[static_cast<size_t>(i)];
        const SPATHPOINT& tNext = tRoute.tCells[static_cast<size_t>(i + 1)];
        int32_t nOutDX = tNext.wX - tCell.wX;
        const int32_t nOutDY = tNext.wY - tCell.wY;
        if (nOutDX == nPrevDX && nOutDY == nPrevDY)
        {
            ++nRun;
        }
        else if (nRun > 0 || nOutDX == nPrevDX || nOutDY == nPrevDY)
        {
            // A corner becomes a step. When the slots run out the result is 0, so a route with too
            // many corners gives no path instead of a cut one.
            if (!sPathAddStep(ptPath, &nSteps, tCell.wX, tCell.wY))
            {
                return 0;
            }
            nRun = 0;
        }
        else
        {
            // A lone turn in which both offsets change, such as (1, 0) to (0, 1), is skipped. The
            // -2 matches no offset between neighbours and the run of 1 is above zero, so the next
            // inner cell is certain to become a step and two kinks in a row are never both
            // dropped.
            nRun = 1;
            nOutDX = -2;
        }
        nPrevDX = nOutDX;
        nPrevDY = nOutDY;
    }
    const SPATHPOINT& tLast = tRoute.tCells[static_cast<size_t>(tRoute.nCells - 1)];
    return sPathAddStep(ptPath, &nSteps, tLast.wX, tLast.wY) ? nSteps : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Lines and distances
// ---------------------------------------------------------------------------

BOOL PathWalkLine(const SPATHINFO* ptInfo, SPATHPOINT* ptPoint, int32_t nFromX, int32_t nFromY)
{
    // The offsets and the end are taken from *ptPoint before fnStop can overwrite it.
    const int32_t nDX = ptPoint->wX - nFromX;
    const int32_t nDY = ptPoint->wY - nFromY;
    const int32_t nSX = nDX < 0 ? -1 : 1;
    const int32_t nSY = nDY < 0 ? -1 : 1;
    const int32_t nAbsX = std::abs(nDX);
    const int32_t nAbsY = std::abs(nDY);
    int32_t nX = nFromX;
    int32_t nY = nFromY;
    int32_t nPrevX = nX;
    int32_t nPrevY = nY;
    // A walk that stops hands back the cell it reached; when that is a
    // diagonal cell the walk passed without testing it and it is blocked,
    // the cell before it instead, so that no step ever stands in a wall.
    auto fnStop = [&]()
    {
        // The starting cell is exempt from the test, since the walker's own position must be
        // returnable even if it reads as blocked.
        const bool bUntested = (nX != nFromX || nY != nFromY) && !PathIsCellFree(ptInfo, nX, nY);
        *ptPoint = bUntested ? sPathPoint(nPrevX, nPrevY) : sPathPoint(nX, nY);
        return 0;
    };
    // Pure diagonals test each cell they enter. A line of no length comes here too and succeeds
    // without a test.
    if (nAbsX == nAbsY)
    {
        while (nX != ptPoint->wX)
        {
            if (!PathIsCellFree(ptInfo, nX + nSX, nY + nSY))
            {
                return fnStop();
            }
            nX += nSX;
            nY += nSY;
        }
        return 1;
    }
    const bool bXMajor = nAbsX > nAbsY;
    const int32_t nMajor = bXMajor ? nAbsX : nAbsY;
    const int32_t nMinor = bXMajor ? nAbsY : nAbsX;
    // References to the two coordinates let one loop serve both orientations; moving along the
    // major axis changes nX or nY directly.
    int32_t& nMajorPos = bXMajor ? nX : nY;
    int32_t& nMinorPos = bXMajor ? nY : nX;
    const int32_t nMajorStep = bXMajor ? nSX : nSY;
    const int32_t nMinorStep = bXMajor ? nSY : nSX;
    const int32_t nEnd = bXMajor ? ptPoint->wX : ptPoint->wY;
    const int32_t nA = nMajor + 1;
    const int32_t nB = nMinor + 1;
    // The running remainder decides between straight and diagonal moves. From (0, 0) to (4, 2), nA
    // is 5 and nB is 3, and the cells tested are (1, 0), (1, 1), (2, 1), (3, 1), (3, 2) and (4,
    // 2).
    int32_t nR = nB;
    auto fnFree = [&](int32_t nAlongMajor, int32_t nAlongMinor)
    {
        return bXMajor ? PathIsCellFree(ptInfo, nAlongMajor, nAlongMinor)
                       : PathIsCellFree(ptInfo, nAlongMinor, nAlongMajor);
    };
    while (nMajorPos != nEnd)
    {
        // The straight neighbour must be free even if the move turns out diagonal, so a line does
        // not cut past a blocked cell on that side.
        if (!fnFree(nMajorPos + nMajorStep, nMinorPos))
        {
            return fnStop();
        }
        nPrevX = nX;
        nPrevY = nY;
        if (nR + nB < nA)
        {
            nR += nB;
            nMajorPos += nMajorStep;
            continue;
        }
        nR += nMinor - nMajor;
        // At exactly 0 the line passes through the corner between cells and the diagonal cell goes
        // untested. From (0, 0) to (5, 2) the first move to (1, 1) is of this kind; if the walk
        // then stops there, fnStop checks that cell and falls back to (0, 0) when it is blocked.
        if (nR > 0 && !fnFree(nMajorPos + nMajorStep, nMinorPos + nMinorStep))
        {
            return fnStop();
        }
        nMajorPos += nMajorStep;
        nMinorPos += nMinorStep;
    }
    // The last move also has remainder 0 and shifts the minor coordinate past the end, which does
    // no harm: the target was already tested as the straight neighbour, and *ptPoint is not
    // rewritten.
    return 1;
}

int32_t PathStepDistance(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1)
{
    static constexpr int8_t sgcNear[8][8] = {
        {-1, -1, -1, 0, 2, 4, 6, 8}, {-1, -1, 0, 1, 2, 4, 6, 8}, {-1, 0, 0, 2, 3, 5, 7, 8},
        {0, 1, 2, 2, 4, 5, 7, 8},    {2, 2, 3, 4, 5, 6, 7, 9},   {4, 4, 5, 5, 6, 7, 8, 9},
        {6, 6, 7, 7, 7, 8, 10, 10},  {8, 8, 8, 8, 9, 9, 10, 11},
    };
    const int32_t nC = std::abs(nX1 - nX0);
    const int32_t nD = std::abs(nY1 - nY0);
    // Beyond the table the measure is twice the longer offset plus the shorter: (8, 2) gives 18.
    // It grows on another scale than the table, as (7, 0) gives 9 and (8, 0) gives 16, so it suits
    // thresholds better than sums.
    if (nC > 7 || nD > 7)
    {
        return 2 * std::max(nC, nD) + std::min(nC, nD);
    }
    const int32_t nEntry = sgcNear[nD][nC];
    // Negative entries mean no distance at all, and the others are raised by one so that 0 stays
    // reserved for them.
    return nEntry < 0 ? 0 : nEntry + 1;
}

// ---------------------------------------------------------------------------
// Path functions
// ---------------------------------------------------------------------------

int32_t PathToward(SPATHINFO* ptInfo)
{
    SPATH* ptPath = ptInfo->ptPath;
    // A path with a turn value does not try the straight line; it slides with its directions
    // turned from the first move on.
    if (ptPath->nTypeValue != 0)
    {
        return sPathTowardSide(ptInfo);
    }
    ptPath->tSteps[0] = ptInfo->tTarget;
    SPATHPOINT tReached = ptInfo->tTarget;
    if (sPathTraceToward(ptInfo, &tReached))
    {
        return 1;
    }
    // A blocked line still counts as arrival when it ends within bTargetKind of the target,
    // measured by PathStepDistance, and the reached cell becomes the single step.
    if (PathStepDistance(tReached.wX, tReached.wY, ptInfo->tTarget.wX, ptInfo->tTarget.wY) <=
        ptInfo->bTargetKind)
    {
        ptPath->tSteps[0] = tReached;
        return 1;
    }
    int32_t nSteps = 0;
    if (!sPathSameCell(tReached, ptInfo->tStartCoord))
    {
        sPathAddStep(ptPath, &nSteps, tReached.wX, tReached.wY);
    }
    // Otherwise the walk goes on from where the line stopped, now choosing cell by cell with no
    // extra turn.
    sPathSlide(ptInfo, tReached.wX, tReached.wY, 0, false, &nSteps);
    return nSteps;
}

int32_t PathTowardRestart(SPATHINFO* ptInfo)
{
    // Walking begins again at the first slot, which PathToward is about to refill.
    ptInfo->ptPath->nStepIndex = 0;
    return PathToward(ptInfo);
}

int32_t PathTowardOrAStar(SPATHINFO* ptInfo)
{
    SPATH* ptPath = ptInfo->ptPath;
    const int32_t nToward = PathToward(ptInfo);
    if (nToward > 0)
    {
        const SPATHPOINT& tLast = ptPath->tSteps[nToward - 1];
        // The cheap walk is kept when it ends close enough to the target and does not end on the
        // unit's own cell.
        if (PathStepDistance(tLast.wX, tLast.wY, ptInfo->tTarget.wX, ptInfo->tTarget.wY) <=
                ptInfo->bTargetKind &&
            !sPathSameCell(tLast, ptInfo->tStartCoord))
        {
            return nToward;
        }
    }
    const int64_t nDX = ptInfo->tTarget.wX - ptInfo->tStartCoord.wX;
    const int64_t nDY = ptInfo->tTarget.wY - ptInfo->tStartCoord.wY;
    // Too far for a search: the partial walk is returned as it is, even if that is 0 steps.
    if (nDX * nDX + nDY * nDY > sgcAStarRangeSquared)
    {
        return nToward;
    }
    const int32_t nAStar = PathAStar(ptInfo);
    if (nAStar > 0)
    {
        return nAStar;
    }
    // The search works on the same path and may have used the step slots, so the walk is made
    // again to put its steps back.
    return nToward > 0 ? PathToward(ptInfo) : 0;
}

int32_t PathStraightStep(SPATHINFO* ptInfo)
{
    SPATH* ptPath = ptInfo->ptPath;
    ptPath->tSteps[0] = ptInfo->tTarget;
    SPATHPOINT tReached = ptInfo->tTarget;
    sPathTraceToward(ptInfo, &tReached);
    // The trace result itself does not matter. What counts is whether any ground was gained, as a
    // blocked line still gives one shorter step.
    if (sPathSameCell(tReached, ptInfo->tStartCoord))
    {
        return 0;
    }
    ptPath->tSteps[0] = tReached;
    return 1;
}

int32_t PathKnockbackClient(SPATHINFO* ptInfo)
{
    SPATH* ptPath = ptInfo->ptPath;
    ptPath->tSteps[0] = ptInfo->tTarget;
    // Traces right in the step slot, so the slot ends up with the cell reached. One step is
    // reported even if that is the unit's own cell.
    sPathTraceToward(ptInfo, &ptPath->tSteps[0]);
    return 1;
}

int32_t PathKnockbackServer(SPATHINFO* ptInfo)
{
    SPATH* ptPath = ptInfo->ptPath;
    const SPATHPOINT& tStart = ptInfo->tStartCoord;
    SPATHPOINT tPush = ptInfo->tTarget;
    if (ptPath->hTarget != nullptr)
    {
        const int32_t nDX = tStart.wX - UnitGetPosX(ptPath->hTarget);
        const int32_t nDY = tStart.wY - UnitGetPosY(ptPath->hTarget);
        const int32_t nLarger = std::max(std::abs(nDX), std::abs(nDY));
        // Standing on the very same cell as the target unit gives no direction to be pushed in, so
        // the push stays at the start and the result is 0.
        tPush = tStart;
        if (nLarger > 0)
        {
            // The offset from the target unit is scaled until its longer side has this length.
            // With bDist 7 the length is 4, and a unit standing (2, 1) from its target is pushed
            // by (4, 2).
            const int32_t nLength = ptPath->bDist / 2 + 1;
            tPush = sPathPoint(tStart.wX + nDX * nLength / nLarger, tStart.wY + nDY * nLength / nLarger);
        }
    }
    // The line is walked without aiming first, so unlike the client's knockback this one does not
    // depend on the path's velocity.
    PathWalkLine(ptInfo, &tPush, tStart.wX, tStart.wY);
    // The path's target moves to where the push ends, even when that is the start and no step
    // follows.
    PathSetTargetPos(ptPath, tPush.wX, tPush.wY);
    if (sPathSameCell(tPush, tStart))
    {
        return 0;
    }
    ptPath->tSteps[0] = tPush;
    return 1;
}

int32_t PathSidestep(SPATHINFO* ptInfo)
{
    SPATH* ptPath = ptInfo->ptPath;
    // A turn of -4 reverses the directions, so the first slide leads away from the target.
    ptPath->nTypeValue = -4;
    int32_t nSteps = sPathTowardSide(ptInfo);
    if (nSteps > 0)
    {
        // Stored so that the next slide appends behind these steps instead of overwriting them.
        ptPath->nNumSteps = nSteps;
        ptPath->nTypeValue = -2;
        const int32_t nMore = sPathTowardSide(ptInfo);
        // An unchanged count means the quarter turn to one side added nothing, so the other side
        // is tried.
        if (nMore == nSteps)
        {
            ptPath->nTypeValue = 2;
            nSteps = sPathTowardSide(ptInfo);
        }
        else
        {
            nSteps = nMore;
        }
    }
    // The value is put back to -4 on every way out, so the quarter turns do not linger in the
    // path.
    ptPath->nTypeValue = -4;
    return nSteps;
}

int32_t PathWallFollow(SPATHINFO* ptInfo)
{
    if (!sPathIsWalker(ptInfo->ptPath->hUnit))
    {
        PaluAssertFail("(UnitGetType(ptPathInfo->ptPath->hUnit) == UNIT_PLAYER) || "
                       "(UnitGetType(ptPathInfo->ptPath->hUnit) == UNIT_MONSTER)",
                       __FILE__, __LINE__);
    }
    int32_t nLength = ptInfo->nDistMax;
    if (ptInfo->ptPath->hTarget != nullptr)
    {
        nLength = std::max(nLength, sgcFollowLength);
    }
    const SPATHPOINT& tStart = ptInfo->tStartCoord;
    const int32_t nDX = ptInfo->tTarget.wX - tStart.wX;
    const int32_t nDY = ptInfo->tTarget.wY - tStart.wY;
    const bool bXMajor = std::abs(nDX) >= std::abs(nDY);
    const int32_t nMajor = bXMajor ? std::abs(nDX) : std::abs(nDY);
    // The line must fit the length and be worth a detour: with length 40, the longer offset has to
    // lie between 3 and 39.
    if (nMajor > nLength - 1 || nMajor <= 2)
    {
        return 0;
    }
    // The straight line of cells, the start excluded and the target included.
    SWALLROUTE tRoute;
    const int32_t nMinor = bXMajor ? nDY : nDX;
    const int32_t nMajorSign = (bXMajor ? nDX : nDY) < 0 ? -1 : 1;
    for (int32_t i = 1; i <= nMajor; ++i)
    {
        // floor(i x minor / major), also for a minor offset below zero
        const int32_t nScaled = i * nMinor;
        // Integer division rounds toward zero, so negative offsets are rounded down by hand: -3
        // over 5 gives -((3 + 4) / 5) = -1. At i = nMajor the result is exactly nMinor, so the
        // line ends on the target.
        const int32_t nAlongMinor = nScaled >= 0 ? nScaled / nMajor : -((-nScaled + nMajor - 1) / nMajor);
        const int32_t nX = tStart.wX + (bXMajor ? i * nMajorSign : nAlongMinor);
        const int32_t nY = tStart.wY + (bXMajor ? nAlongMinor : i * nMajorSign);
        tRoute.tCells[static_cast<size_t>(tRoute.nCells++)] = sPathPoint(nX, nY);
    }
    const WALLSIDE eSide =
        bXMajor ? (nDX > 0 ? WALLSIDE::RIGHT : WALLSIDE::LEFT) : (nDY > 0 ? WALLSIDE::DOWN : WALLSIDE::UP);
    CWallFollow tFollow(ptInfo, &tRoute, eSide);
    // The bound is read again each time round, because a detour changes the number of cells.
    for (int32_t k = 0; k < tRoute.nCells;)
    {
        const SPATHPOINT& tCell = tRoute.tCells[static_cast<size_t>(k)];
        if (PathIsCellFree(ptInfo, tCell.wX, tCell.wY))
        {
            ++k;
            continue;
        }
        int32_t nResume = k;
        // The cells already walked are taken off the length, so later detours get a smaller
        // allowance.
        const DETOUR eDetour = tFollow.Detour(k, nLength - k, &nResume);
        if (eDetour == DETOUR::FAILED)
        {
            // The route is cut just before the obstacle and the unit walks up to it. Blocked at
            // the first cell, this leaves no cells and no path.
            tRoute.nCells = k;
            break;
        }
        if (eDetour == DETOUR::ENDED)
        {
            // The follower tested its cells as it moved, so they need no second pass.
            break;
        }
        k = nResume;
    }
    return sWallCompress(ptInfo, tRoute);
}

// ---------------------------------------------------------------------------
// Missile paths
// ---------------------------------------------------------------------------

int32_t PathMissileStraight(SPATH* ptPath, HUNIT hMissile)
{
    // Cleared before the checks, so the early returns leave an empty path and not the steps of an
    // earlier one.
    ptPath->nStepIndex = 0;
    ptPath->nNumSteps = 0;
    // A target unit overrides the stored target position with the place where it stands now.
    if (ptPath->hTarget != nullptr)
    {
        ptPath->wTargetX = static_cast<uint16_t>(UnitGetPosX(ptPath->hTarget));
        ptPath->wTargetY = static_cast<uint16_t>(UnitGetPosY(ptPath->hTarget));
    }
    const int32_t nDX = ptPath->wTargetX - static_cast<int32_t>(PathGetX(ptPath));
    const int32_t nDY = ptPath->wTargetY - static_cast<int32_t>(PathGetY(ptPath));
    if (std::abs(nDX) > sgcMissileRange || std::abs(nDY) > sgcMissileRange)
    {
        // Missile targets come from client commands: a far one gives no path.
        char szText[64];
        std::snprintf(szText, sizeof(szText), "Missile Firing too far : %d",
                      hMissile != nullptr ? hMissile->nClass : -1);
        PaluAssertWarn(szText, __FILE__, __LINE__);
        return 0;
    }
    // A zero coordinate stands for no target.
    if (ptPath->wTargetX == 0 || ptPath->wTargetY == 0)
    {
        return 0;
    }
    ptPath->tSteps[0] = {ptPath->wTargetX, ptPath->wTargetY};
    ptPath->nNumSteps = 1;
    ptPath->nCounter = 0;
    // Aiming has to wait until the step and the counts are in place.
    PathAimAtStep(ptPath, 1, 1);
    // Flags the path when its end lies outside the present room, or when it has no room to compare
    // with.
    if (ptPath->hRoom == nullptr ||
        !DungeonTestCoordsContain(&ptPath->hRoom->tCoords, ptPath->wTargetX, ptPath->wTargetY))
    {
        ptPath->dwFlags |= PATH_RELOCATE_MASK;
    }
    return 1;
}

void PathMissileZigzag(SPATH* ptPath, SSEED* ptSeed)
{
    static constexpr std::array<int8_t, 32> sgcZigzag = {-1, 0,  1,  -1, 0,  1,  -1, 0,  1,  -1, 0,
                                                         1,  -1, 0,  1,  -1, 0,  1,  -1, 0,  1,  -1,
                                                         0,  1,  -1, 0,  1,  -1, 0,  1,  -1, 1};
    // Each segment covers two cells, so the distance is halved: bDistMax 10 gives 5 segments and 6
    // steps, the missile's own cell being the first.
    const int32_t nSegments = ptPath->bDistMax / 2;
    int32_t nX = PathGetX(ptPath);
    int32_t nY = PathGetY(ptPath);
    const int32_t nMain = PathGetCoarseDirection(nX, nY, ptPath->wTargetX, ptPath->wTargetY);
    int32_t nSteps = 0;
    // One slot is held back for the end point stored after the loop.
    for (int32_t i = 0; i < nSegments && nSteps < sgcMaxSteps - 1; ++i)
    {
        ptPath->tSteps[nSteps++] = sPathPoint(nX, nY);
        // The turn is taken from the main direction and not from the previous segment, so the
        // missile stays within an eighth turn of its heading however the draws fall. The mask
        // wraps 0 - 1 to 7.
        const int32_t nDir = (nMain + sgcZigzag[SeedNextRandom(ptSeed) & 31]) & 7;
        nX += 2 * gcPathDirX[nDir];
        nY += 2 * gcPathDirY[nDir];
    }
    ptPath->tSteps[nSteps++] = sPathPoint(nX, nY);
    ptPath->nNumSteps = nSteps;
}

void PathMissileSpiral(SPATH* ptPath)
{
    constexpr int64_t sgcRadiusStep = 9600;
    constexpr int32_t sgcAngleStep = 16;
    // The centre keeps its fraction of a cell, so the curve winds round the missile's exact
    // position.
    const int64_t nCentreX = ptPath->dwFixedX;
    const int64_t nCentreY = ptPath->dwFixedY;
    SPATHPOINT tPrevious = sPathPoint(PathGetX(ptPath), PathGetY(ptPath));
    int32_t nSteps = 0;
    // Runs until the slots are full. The radius grows on every pass, so new cells keep turning up
    // and the loop ends.
    for (int32_t i = 1; nSteps < sgcMaxSteps; ++i)
    {
        // The radius is in 16.16 units, about 0.15 cell more per pass; it first exceeds one whole
        // cell at i = 7, with 67200 against 65536.
        const int64_t nRadius = sgcRadiusStep * i;
        const int64_t nX =
            nCentreX + static_cast<int64_t>(PaluGetCosine(sgcAngleStep * i) * static_cast<float>(nRadius));
        const int64_t nY =
            nCentreY + static_cast<int64_t>(PaluGetSine(sgcAngleStep * i) * static_cast<float>(nRadius));
        const SPATHPOINT tPoint = sPathPoint(static_cast<int32_t>(nX >> 16), static_cast<int32_t>(nY >> 16));
        // Points in the same cell as the last one are skipped, so the tight inner turns do not use
        // up slots.
        if (!sPathSameCell(tPoint, tPrevious))
        {
            ptPath->tSteps[nSteps++] = tPoint;
            tPrevious = tPoint;
        }
    }
    ptPath->nNumSteps = nSteps;
}
