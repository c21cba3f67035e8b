#pragma once
// Room collision maps: one 16-bit mask per subtile of an active room. Masks
// travel as 16-bit values in 32-bit arguments.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// What a subtile in no room reads.
constexpr uint32_t COLLISION_OUTSIDE = 0x0027;

// A subtile point.
struct SCOLLISIONPOINT
{
    int32_t nX;
    int32_t nY;
};

// Declared only: the collision maps are not built yet, so these have no body
// and nothing calls them until they come.
uint32_t CollisionCheckMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask);
uint32_t CollisionCheckMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask);
void CollisionSetMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                            uint32_t dwMask);
void CollisionResetMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                              uint32_t dwMask);
uint32_t CollisionIsBlockedWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern,
                                       uint32_t dwMask);
// 0 when the line is free of the mask; otherwise 1 with ptTo moved to the cell that stops it.
BOOL CollisionTraceLine(HROOM hRoom, const SCOLLISIONPOINT* ptFrom, SCOLLISIONPOINT* ptTo, uint32_t dwMask);
// Searches around the point for a free spot; answers its room, or null.
HROOM CollisionGetFreeCoordinate(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize, uint32_t dwMask,
                                 BOOL bFallback);
// The room among the room and its near rooms whose rectangle holds the subtile.
HROOM CollisionFindRoomAt(HROOM hRoom, int32_t nX, int32_t nY);
