#pragma once
// Room collision maps: one 16-bit mask per subtile of an active room. Masks
// travel as 16-bit values in 32-bit arguments.
#include <cstdint>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// What a subtile in no room reads.
constexpr uint32_t COLLISION_OUTSIDE = 0x0027;

// The collision map of an active room: its game rectangle and one 16-bit
// mask per subtile of it, row by row (one allocation with the masks behind).
struct SCOLLISIONMAP
{
    SCOORDS tCoords;
    uint16_t* pwMasks; // nSizeGameX x nSizeGameY
};

// A subtile point.
struct SCOLLISIONPOINT
{
    int32_t nX;
    int32_t nY;
};

// The mask word of the subtile ANDed with the mask, read from the room or the
// near room that holds the point; COLLISION_OUTSIDE when no room holds it or
// the room has no map.
uint32_t CollisionCheckMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask);
// Gives the active room a collision map over its game rectangle, every
// subtile clear, and frees it again.
void CollisionAllocRoomCollision(HROOM hRoom);
void CollisionFreeRoomCollision(HROOM hRoom);
// The OR of CollisionCheckMask over a footprint: size 0 or 1 the point, 2 the
// point and its four neighbours, 3 the 3 x 3 square; 0xFFFF for other sizes.
uint32_t CollisionCheckMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask);
// Declared only, until the collision maps are built: nothing calls these yet.
void CollisionSetMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                            uint32_t dwMask);
void CollisionResetMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                              uint32_t dwMask);
// The searches below answer for an empty map until the collision maps are
// built: nothing blocks and a searched point stays where it is.
uint32_t CollisionIsBlockedWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern,
                                       uint32_t dwMask);
// 0 when the line is free of the mask; otherwise 1 with ptTo moved to the cell that stops it.
BOOL CollisionTraceLine(HROOM hRoom, const SCOLLISIONPOINT* ptFrom, SCOLLISIONPOINT* ptTo, uint32_t dwMask);
// Searches around the point for a free spot; answers its room, or null.
HROOM CollisionGetFreeCoordinate(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize, uint32_t dwMask,
                                 BOOL bFallback);
// The room among the room and its near rooms whose rectangle holds the subtile.
HROOM CollisionFindRoomAt(HROOM hRoom, int32_t nX, int32_t nY);
