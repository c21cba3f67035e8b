// Collision searches: the line trace used for line of sight and missiles,
// and the ring and square searches for a free spot to place a unit.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/COLLISN/CollisionCells.h"
#include "KaCommon/DATATBLS/ExpField.h"

namespace
{

constexpr int32_t sgcSearchRadius = 50;
constexpr int32_t sgcSpiralPasses = 49;

bool sCollisionFitsInt32(int64_t nValue)
{
    return nValue >= INT32_MIN && nValue <= INT32_MAX;
}

int32_t sCollisionSign(int64_t nValue)
{
    return nValue < 0 ? -1 : 1;
}

// An inclusive rectangle of subtiles.
struct SCOLLISIONBOX
{
    int64_t nLeft = INT64_MAX;
    int64_t nTop = INT64_MAX;
    int64_t nRight = INT64_MIN;
    int64_t nBottom = INT64_MIN;

    void Add(HROOM hRoom)
    {
        if (hRoom == nullptr)
        {
            return;
        }
        const SCOORDS& tCoords = hRoom->tCoords;
        nLeft = std::min<int64_t>(nLeft, tCoords.nX);
        nTop = std::min<int64_t>(nTop, tCoords.nY);
        nRight = std::max<int64_t>(nRight, static_cast<int64_t>(tCoords.nX) + tCoords.nSizeGameX - 1);
        nBottom = std::max<int64_t>(nBottom, static_cast<int64_t>(tCoords.nY) + tCoords.nSizeGameY - 1);
    }
    void AddWithNear(HROOM hRoom)
    {
        Add(hRoom);
        for (int32_t nNear = 0; hRoom != nullptr && nNear < hRoom->nRoomsNear; ++nNear)
        {
            Add(hRoom->pptRoomsNear[nNear]);
        }
    }
};

// The box around every room that a lookup starting from the room can reach:
// the act's active rooms with their near rooms (the room's own near rooms
// when it has no act).
SCOLLISIONBOX sCollisionReachableBox(HROOM hRoom)
{
    SCOLLISIONBOX tBox;
    tBox.AddWithNear(hRoom);
    for (HROOM hActRoom = hRoom->ptAct != nullptr ? hRoom->ptAct->ptRoomFirst : nullptr; hActRoom != nullptr;
         hActRoom = hActRoom->ptNextRoom)
    {
        tBox.AddWithNear(hActRoom);
    }
    return tBox;
}

// The walk-field position of a search toward a source point.
struct SFIELDPOSFREE
{
    void operator()(SFIELDPOS* ptField) const { DataTablesFreeFieldPos(ptField); }
};
using FIELDPOSPTR = std::unique_ptr<SFIELDPOS, SFIELDPOSFREE>;

// The settings of one ring search.
struct SFREESEARCH
{
    int32_t nSize;
    uint32_t dwMask;
    uint32_t dwPathMask;
    SFIELDPOS* ptField; // null without a source
};

// A spot is free when its footprint is clear of the mask and, toward a
// source, the walk field leads from it to the source without meeting the
// path mask.
bool sCollisionIsFree(const SFREESEARCH& tSearch, HROOM hRoom, int32_t nX, int32_t nY)
{
    if (CollisionCheckMaskWithSize(hRoom, nX, nY, tSearch.nSize, tSearch.dwMask) != 0)
    {
        return false;
    }
    return tSearch.ptField == nullptr ||
           DataTablesTestExpFieldPath(tSearch.ptField, hRoom, nX, nY, tSearch.dwPathMask) == 0;
}

// The best free candidate of one ring so far.
struct SRINGWINNER
{
    HROOM hRoom = nullptr;
    int64_t nX = 0;
    int64_t nY = 0;
    int64_t nDistance = 0;
};

// Searches the start point, then square rings of half-width 1, 1 + step, ...
// below the radius; on each ring the free candidate nearest to the start (by
// |dx| + |dy|, the first visited on a tie) wins.
HROOM sCollisionFindFreeCoordinate(HROOM hRoom, SCOLLISIONPOINT* ptPoint, const SCOLLISIONPOINT* ptSource,
                                   int32_t nSize, uint32_t dwMask, uint32_t dwPathMask, BOOL bFallback,
                                   int32_t nRadius, int32_t nStep)
{
    if (ptPoint == nullptr)
    {
        PaluAssertFail("ptSpawnPoint", __FILE__, __LINE__);
    }
    FIELDPOSPTR ptField;
    if (ptSource != nullptr)
    {
        ptField.reset(DataTablesAllocFieldPos());
        if (ptField == nullptr)
        {
            PaluAssertFail("hField", __FILE__, __LINE__);
        }
        DataTablesSetFieldPos(ptField.get(), ptSource->nX, ptSource->nY);
    }
    const SFREESEARCH tSearch{nSize, dwMask, dwPathMask, ptField.get()};
    const int64_t nX0 = ptPoint->nX;
    const int64_t nY0 = ptPoint->nY;
    const HROOM hStart = CollisionFindRoomAt(hRoom, ptPoint->nX, ptPoint->nY);
    if (hStart == nullptr)
    {
        return nullptr; // no candidate is ever tested; the fallback room is none
    }
    // A size without a footprint shape finds every spot taken: the rings
    // would all be searched for nothing.
    if (!CollisionIsKnownSize(nSize))
    {
        return bFallback ? hStart : nullptr;
    }
    if (sCollisionIsFree(tSearch, hStart, ptPoint->nX, ptPoint->nY))
    {
        return hStart;
    }
    // A step below 1 would never widen the rings.
    const int64_t nRingStep = std::max(nStep, 1);
    HROOM hLast = hStart;
    bool bBoxKnown = false;
    SCOLLISIONBOX tBox;
    for (int64_t nR = 1; nR < nRadius; nR += nRingStep)
    {
        SRINGWINNER tWinner;
        bool bAnyInRoom = false;
        const auto sVisit = [&](int64_t nX, int64_t nY)
        {
            if (!sCollisionFitsInt32(nX) || !sCollisionFitsInt32(nY))
            {
                return;
            }
            const HROOM hCandidate =
                CollisionFindRoomAt(hLast, static_cast<int32_t>(nX), static_cast<int32_t>(nY));
            if (hCandidate == nullptr)
            {
                return;
            }
            bAnyInRoom = true;
            hLast = hCandidate;
            const int64_t nDistance = std::abs(nX - nX0) + std::abs(nY - nY0);
            if ((tWinner.hRoom == nullptr || nDistance < tWinner.nDistance) &&
                sCollisionIsFree(tSearch, hCandidate, static_cast<int32_t>(nX), static_cast<int32_t>(nY)))
            {
                tWinner = SRINGWINNER{hCandidate, nX, nY, nDistance};
            }
        };
        for (int64_t nY = nY0 - nR; nY <= nY0 + nR; nY += nRingStep)
        {
            sVisit(nX0 - nR, nY);
            sVisit(nX0 + nR, nY);
        }
        for (int64_t nX = nX0 - (nR - 1); nX <= nX0 + (nR - 1); nX += nRingStep)
        {
            sVisit(nX, nY0 - nR);
            sVisit(nX, nY0 + nR);
        }
        if (tWinner.hRoom != nullptr)
        {
            *ptPoint = SCOLLISIONPOINT{static_cast<int32_t>(tWinner.nX), static_cast<int32_t>(tWinner.nY)};
            return tWinner.hRoom;
        }
        // Once a ring encloses every room a lookup can reach, every later ring
        // lies outside them all: the search ends whatever its radius.
        if (!bAnyInRoom && !bBoxKnown)
        {
            tBox = sCollisionReachableBox(hStart);
            bBoxKnown = true;
        }
        if (bBoxKnown && nX0 - nR < tBox.nLeft && nX0 + nR > tBox.nRight && nY0 - nR < tBox.nTop &&
            nY0 + nR > tBox.nBottom)
        {
            break;
        }
    }
    return bFallback ? hStart : nullptr;
}

} // namespace

BOOL CollisionTraceLine(HROOM hRoom, const SCOLLISIONPOINT* ptFrom, SCOLLISIONPOINT* ptTo, uint32_t dwMask)
{
    PALU_ASSERT(ptFrom);
    PALU_ASSERT(ptTo);
    const SCOLLISIONPOINT tFrom = *ptFrom;
    HROOM hCurrent = CollisionFindRoomAt(hRoom, tFrom.nX, tFrom.nY);
    if (hCurrent == nullptr)
    {
        *ptTo = tFrom;
        return 1;
    }
    const int64_t nDX = static_cast<int64_t>(ptTo->nX) - tFrom.nX;
    const int64_t nDY = static_cast<int64_t>(ptTo->nY) - tFrom.nY;
    const bool bXMajor = std::abs(nDX) >= std::abs(nDY);
    const int64_t nMajor = bXMajor ? std::abs(nDX) : std::abs(nDY);
    const int64_t nMinor = bXMajor ? std::abs(nDY) : std::abs(nDX);
    const int32_t nMajorStep = sCollisionSign(bXMajor ? nDX : nDY);
    const int32_t nMinorStep = sCollisionSign(bXMajor ? nDY : nDX);
    int32_t nMajorPos = bXMajor ? tFrom.nX : tFrom.nY;
    int32_t nMinorPos = bXMajor ? tFrom.nY : tFrom.nX;
    // The minor coordinate of the i-th cell is floor(i * minor / major): the
    // error sum starts at 0.
    int64_t nError = 0;
    for (int64_t i = 0; i <= nMajor; ++i)
    {
        const int32_t nX = bXMajor ? nMajorPos : nMinorPos;
        const int32_t nY = bXMajor ? nMinorPos : nMajorPos;
        hCurrent = CollisionFindRoomAt(hCurrent, nX, nY);
        const uint16_t* pwCell =
            hCurrent != nullptr ? CollisionMapCell(hCurrent->ptCollisionMap, nX, nY) : nullptr;
        if (pwCell == nullptr || (*pwCell & dwMask) != 0)
        {
            *ptTo = SCOLLISIONPOINT{nX, nY};
            return 1;
        }
        if (i == nMajor)
        {
            break;
        }
        nMajorPos += nMajorStep;
        nError += nMinor;
        if (nError >= nMajor)
        {
            nMinorPos += nMinorStep;
            nError -= nMajor;
        }
    }
    return 0;
}

HROOM CollisionGetFreeCoordinate(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize, uint32_t dwMask,
                                 BOOL bFallback)
{
    return sCollisionFindFreeCoordinate(hRoom, ptPoint, nullptr, nSize, dwMask, dwMask, bFallback,
                                        sgcSearchRadius, 1);
}

HROOM CollisionGetFreeCoordinateWithStep(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize,
                                         uint32_t dwMask, int32_t nStep)
{
    return sCollisionFindFreeCoordinate(hRoom, ptPoint, nullptr, nSize, dwMask, dwMask, 0, sgcSearchRadius,
                                        nStep);
}

HROOM CollisionGetFreeCoordinateInRadius(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize,
                                         uint32_t dwMask, BOOL bFallback, int32_t nRadius)
{
    return sCollisionFindFreeCoordinate(hRoom, ptPoint, nullptr, nSize, dwMask, dwMask, bFallback, nRadius,
                                        1);
}

HROOM CollisionGetFreeCoordinateReachable(HROOM hRoom, SCOLLISIONPOINT* ptPoint,
                                          const SCOLLISIONPOINT* ptSource, int32_t nSize, uint32_t dwMask,
                                          uint32_t dwPathMask, BOOL bFallback)
{
    return sCollisionFindFreeCoordinate(hRoom, ptPoint, ptSource, nSize, dwMask, dwPathMask, bFallback,
                                        sgcSearchRadius, 1);
}

void CollisionSpiralFindFreeCoordinate(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize, uint32_t dwMask,
                                       HROOM* phRoomOut)
{
    PALU_ASSERT(ptPoint);
    const int64_t nX0 = ptPoint->nX;
    const int64_t nY0 = ptPoint->nY;
    // The square of side nSize + 2 around each point (sizes below 0: the cell).
    const int32_t nSide =
        nSize < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(int64_t{nSize} + 2, INT32_MAX));
    HROOM hFound = nullptr;
    // Pass k tests the offsets -k, -k + 2, ... below k in both axes.
    for (int32_t k = 1; k <= sgcSpiralPasses && hFound == nullptr; ++k)
    {
        for (int32_t j = -k; j < k && hFound == nullptr; j += 2)
        {
            for (int32_t i = -k; i < k; i += 2)
            {
                if (!sCollisionFitsInt32(nX0 + i) || !sCollisionFitsInt32(nY0 + j))
                {
                    continue;
                }
                const int32_t nX = static_cast<int32_t>(nX0 + i);
                const int32_t nY = static_cast<int32_t>(nY0 + j);
                *ptPoint = SCOLLISIONPOINT{nX, nY};
                const uint32_t dwBits = nSize < 0
                                            ? CollisionCheckMask(hRoom, nX, nY, dwMask)
                                            : CollisionCheckMaskInRect(hRoom, nX, nY, nSide, nSide, dwMask);
                if (dwBits == 0)
                {
                    hFound = CollisionFindRoomAt(hRoom, nX, nY);
                    if (hFound != nullptr)
                    {
                        break;
                    }
                }
            }
        }
    }
    if (phRoomOut != nullptr)
    {
        *phRoomOut = hFound;
    }
}
