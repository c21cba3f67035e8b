#pragma once
// Room collision maps: one 16-bit mask per subtile of an active room, built
// from the tiles of the room and its near rooms and stamped by the footprints
// of units. Masks travel as 16-bit values in 32-bit arguments.
//
// Every operation finds the room that holds its point among the room passed
// and that room's near rooms; a subtile in no room (or in a room without a
// map) is outside and reads COLLISION_OUTSIDE, whatever mask is asked. Set,
// reset and move operations skip cells outside; a null room is outside.
//
// Footprint codes: by size, 0 and 1 are the cell (size 0 is tested but never
// stamped), 2 the plus (the cell and its four edge neighbours), 3 the 3 x 3
// square. By pattern, 0 is the cell (tested, never stamped), 1 and 3 the
// plus, 2 and 4 the square, 5 the plus; stamping pattern 1 or 3 with a
// nonzero mask adds 0x1000 or 0x2000 at the centre, 2 or 4 adds it over the
// plus. Other codes test as 0xFFFF and stamp nothing.
#include <cstdint>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// What a subtile in no room reads.
constexpr uint32_t COLLISION_OUTSIDE = 0x0027;
// What a test of an unknown footprint code reads.
constexpr uint32_t COLLISION_INVALID = 0xFFFF;

// Bits of the collision masks.
constexpr uint32_t COLLISION_WALL = 0x0001;      // tiles, tile flag 0x40, warp tiles
constexpr uint32_t COLLISION_MISSILE = 0x0004;   // tiles, tile flag 0x80, missile-blocking objects
constexpr uint32_t COLLISION_TILEFLAG2 = 0x0010; // tiles, tile flag 0x02
constexpr uint32_t COLLISION_PATTERN12 = 0x1000; // extra bit of patterns 1 and 2
constexpr uint32_t COLLISION_PATTERN34 = 0x2000; // extra bit of patterns 3 and 4

// Tile record flags that mark the whole tile.
constexpr uint32_t COLLISION_TILE_FLAG_2 = 0x02;  // gives 0x0010
constexpr uint32_t COLLISION_TILE_FLAG_40 = 0x40; // gives 0x0001
constexpr uint32_t COLLISION_TILE_FLAG_80 = 0x80; // gives 0x0004

// The collision map of an active room: its coordinate block and one 16-bit
// mask per subtile of its game rectangle, row by row (one allocation with the
// masks behind).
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

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

// Builds the room's map from the pool: clear, then the floor, wall and shadow
// tiles of every near room (the room included) whose top-left subtile lies in
// it, each tile's 25 mask bytes and the bits of its record's flags.
void CollisionAllocRoomCollision(HPALUPOOL hPool, HROOM hRoom);
// Returns the map to the pool; a room without a map is left as it is.
void CollisionFreeRoomCollision(HPALUPOOL hPool, HROOM hRoom);
// Takes the mask bytes of the record's current tile out of its 5 x 5 block
// and, with a new tile, ORs the new tile's bytes in. The record's position is
// relative to hRoom's tile origin; the block is looked for in hRoom and its
// near rooms. The bits of the record's flags stay.
void CollisionReplaceTileMask(HROOM hRoom, const SDRLGTILE* ptTile, HKACMPTILE hNewTile);

// ---------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------

// The room among the room and its near rooms (in list order) whose game
// rectangle holds the subtile; null when none or for a null room.
HROOM CollisionFindRoomAt(HROOM hRoom, int32_t nX, int32_t nY);
// The cell's mask ANDed with dwMask; COLLISION_OUTSIDE outside.
uint32_t CollisionCheckMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask);
void CollisionSetMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask);
void CollisionResetMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask);

// ---------------------------------------------------------------------------
// Rectangles: centred on (x, y), from x - w/2 for w cells and y - h/2 for h
// cells, possibly spread over several rooms.
// ---------------------------------------------------------------------------

// The OR of the cells' masks ANDed with dwMask, COLLISION_OUTSIDE for every
// piece that starts outside. Width and height both at most 1 test the cell
// (x, y); an empty rectangle otherwise reads COLLISION_OUTSIDE.
uint32_t CollisionCheckMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                                  uint32_t dwMask);
// OR or clear dwMask over the rectangle; pieces that start outside are skipped.
void CollisionSetMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                            uint32_t dwMask);
void CollisionResetMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                              uint32_t dwMask);

// ---------------------------------------------------------------------------
// Footprints by size and by pattern
// ---------------------------------------------------------------------------

// The OR over the footprint's cells of mask AND dwMask, COLLISION_OUTSIDE for
// each cell outside; COLLISION_INVALID for an unknown code.
uint32_t CollisionCheckMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask);
uint32_t CollisionCheckMaskWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern,
                                       uint32_t dwMask);
// Pattern 0: the cell's bits of dwMask (COLLISION_OUTSIDE outside). Other
// patterns: 1 when a cell of the footprint has a bit of dwMask or lies
// outside, or the code is unknown; else 0.
uint32_t CollisionIsBlockedWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern,
                                       uint32_t dwMask);
void CollisionSetMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask);
void CollisionResetMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask);
void CollisionSetMaskWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern, uint32_t dwMask);
void CollisionResetMaskWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern, uint32_t dwMask);

// ---------------------------------------------------------------------------
// Moving footprints
// ---------------------------------------------------------------------------

// Lifts the footprint from the old cell, tests the new cell against
// dwBlockMask and stamps the footprint back at the old cell when the test
// found 0x0001 or 0x0004, else at the new cell; answers the test bits.
// Unknown sizes change nothing and answer COLLISION_INVALID.
uint32_t CollisionTryMoveWithSize(HROOM hRoom, int32_t nXOld, int32_t nYOld, int32_t nXNew, int32_t nYNew,
                                  int32_t nSize, uint32_t dwOwnMask, uint32_t dwBlockMask);
// The same by pattern, moving only when the test found no bit at all.
uint32_t CollisionTryMoveWithPattern(HROOM hRoom, int32_t nXOld, int32_t nYOld, int32_t nXNew, int32_t nYNew,
                                     int32_t nPattern, uint32_t dwOwnMask, uint32_t dwBlockMask);
// Lifts the footprint in the old room and stamps it in the new one, untested;
// nothing without an old room.
void CollisionMoveWithPattern(HROOM hRoomOld, int32_t nXOld, int32_t nYOld, HROOM hRoomNew, int32_t nXNew,
                              int32_t nYNew, int32_t nPattern, uint32_t dwMask);
// For stepping: lifts the footprint at the old cell (with an old room),
// tests the new cell and stamps the footprint there whatever the test found;
// answers the test bits (COLLISION_INVALID, changing nothing, for an unknown size).
uint32_t CollisionMoveWithSize(HROOM hRoomOld, int32_t nXOld, int32_t nYOld, HROOM hRoomNew, int32_t nXNew,
                               int32_t nYNew, int32_t nSize, uint32_t dwOwnMask, uint32_t dwBlockMask);
// Lifts and stamps without a test; answers 0.
uint32_t CollisionForceMoveWithSize(HROOM hRoomOld, int32_t nXOld, int32_t nYOld, HROOM hRoomNew,
                                    int32_t nXNew, int32_t nYNew, int32_t nSize, uint32_t dwOwnMask);
// Lifts the footprint in the old room (when given) and tests the new cell by
// CollisionIsBlockedWithPattern in the new room: free, it stamps there and
// answers 0; else it stamps back at the old cell and answers the test.
uint32_t CollisionTryMoveWithPatternToRoom(HROOM hRoomOld, int32_t nXOld, int32_t nYOld, HROOM hRoomNew,
                                           int32_t nXNew, int32_t nYNew, int32_t nPattern, uint32_t dwOwnMask,
                                           uint32_t dwBlockMask);

// ---------------------------------------------------------------------------
// Lines and free spots
// ---------------------------------------------------------------------------

// 0 when no cell of the line from ptFrom to ptTo (both included) has a bit of
// dwMask; otherwise 1 with ptTo moved to the first cell that has one or lies
// outside. A null room, or a start in no room, answers 1 with ptTo := ptFrom.
BOOL CollisionTraceLine(HROOM hRoom, const SCOLLISIONPOINT* ptFrom, SCOLLISIONPOINT* ptTo, uint32_t dwMask);
// Free-spot searches: the start point when its footprint of nSize (0 and 1
// the cell, 2 the plus, 3 the square) is free of dwMask, else the free cell
// nearest to it on the first square ring around it that has one (rings of
// half-width 1, 1 + step, ... below the radius; 50 unless given). They answer
// the room of the spot and move ptPoint there; without a spot, the start
// point's room when bFallback is set, else null.
HROOM CollisionGetFreeCoordinate(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize, uint32_t dwMask,
                                 BOOL bFallback);
HROOM CollisionGetFreeCoordinateWithStep(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize,
                                         uint32_t dwMask, int32_t nStep);
HROOM CollisionGetFreeCoordinateInRadius(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize,
                                         uint32_t dwMask, BOOL bFallback, int32_t nRadius);
// The same, taking only spots from which the walk field leads to ptSource
// without meeting a bit of dwPathMask.
HROOM CollisionGetFreeCoordinateReachable(HROOM hRoom, SCOLLISIONPOINT* ptPoint,
                                          const SCOLLISIONPOINT* ptSource, int32_t nSize, uint32_t dwMask,
                                          uint32_t dwPathMask, BOOL bFallback);
// Square search in 49 passes of alternating parity around the point: the
// first point whose cell (nSize below 0) or centred square of side nSize + 2
// is free of dwMask. Writes its room, or null, to *phRoomOut; ptPoint holds
// the point found, or the last one tested.
void CollisionSpiralFindFreeCoordinate(HROOM hRoom, SCOLLISIONPOINT* ptPoint, int32_t nSize, uint32_t dwMask,
                                       HROOM* phRoomOut);

// Takes one value and answers 0.
int32_t CommonReturnZero(int32_t nValue);
