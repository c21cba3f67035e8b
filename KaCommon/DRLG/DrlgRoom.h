#pragma once
// Generated rooms: the rectangles of tiles that a level's generator makes,
// with their flags, links to neighbouring rooms and levels, warp links, preset
// units, near rooms (the rooms a room sees) and the active room built from
// them; and the rectangle tests the generators share.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

struct SDRLGTILE;
struct SDRLGTILES;
struct SWARPDEF;
struct SLOGICALROOMINFO;

// dwFlags of a generated room.
constexpr uint32_t DRLGROOM_FLAG_EXITS = 0x00000FF0; // 0x10 << j: borders vis level j
constexpr uint32_t DRLGROOM_FLAG_EXIT0 = 0x00000010;
constexpr uint32_t DRLGROOM_FLAG_SPECIAL = 0x00030000; // holds a level's special object
constexpr uint32_t DRLGROOM_FLAG_CLIENT = 0x00040000;
constexpr uint32_t DRLGROOM_FLAG_OUTDOORS = 0x00080000;
constexpr uint32_t DRLGROOM_FLAG_BUILT = 0x00100000; // tiles built, an active room may exist
constexpr uint32_t DRLGROOM_FLAG_RELEASED = 0x00200000;
constexpr uint32_t DRLGROOM_FLAG_KEEP = 0x00400000; // the active room may not be released
constexpr uint32_t DRLGROOM_FLAG_NOSPAWN = 0x00800000;
constexpr uint32_t DRLGROOM_FLAG_TILES_LOADED = 0x01000000;
constexpr uint32_t DRLGROOM_FLAG_PRESET_READY = 0x02000000;
constexpr uint32_t DRLGROOM_FLAG_UNITS_GIVEN = 0x04000000; // a server took the preset units
constexpr uint32_t DRLGROOM_FLAG_ANIMATED = 0x08000000;
// dwFlags2: the saved populated bit.
constexpr uint32_t DRLGROOM_FLAG2_POPULATED = 0x1;

// eType of a generated room.
constexpr int32_t DRLGROOM_TYPE_OUTDOOR = 1;
constexpr int32_t DRLGROOM_TYPE_PRESET = 2;

// Activation status values 0..4: the ring the room is listed in, or none.
constexpr uint8_t DRLGROOM_STATUS_RING0 = 0;
constexpr uint8_t DRLGROOM_STATUS_RING1 = 1;
constexpr uint8_t DRLGROOM_STATUS_RING2 = 2;
constexpr uint8_t DRLGROOM_STATUS_RING3 = 3;
constexpr uint8_t DRLGROOM_STATUS_NONE = 4;
constexpr int DRLGROOM_RINGS = 4;

// Rooms of a level whose gaps are both below this many tiles see each other.
constexpr int32_t DRLG_NEAR_ROOM_GAP = 6;
// The lvlwarp direction that fits both ends of a warp.
constexpr char DRLG_WARP_BOTH = 'b';

struct SDRLGROOM;

// A warp link: a connection to a room of another level that is not walked over.
struct SDRLGWARP
{
    SDRLGROOM* ptOtherRoom;
    const SWARPDEF* ptDef; // the lvlwarp row of this side
    BOOL bEnabled;
    SDRLGTILE* ptTilesFirst; // two tile chains shown in turn
    SDRLGTILE* ptTilesSecond;
    SDRLGWARP* ptNext;
};

// A link to a neighbouring room (bRoomLink 1) or level (0), with the side
// (0..3 around the compass) on which the neighbour lies.
struct SDRLGLINK
{
    void* ptOther; // SDRLGROOM or SDRLGLEVEL
    int32_t nDir;
    int32_t nValue; // the caller's value for level links, 0 for room links
    BOOL bRoomLink;
    const SDRLGRECT* ptOtherRect; // the neighbour's tile rectangle
    SDRLGLINK* ptNext;
};

// The tile library area of a room is the same owned handle as the act's.
struct SDRLGROOM
{
    SDRLGLEVEL* ptDrlgLevel;
    SDRLGRECT tTileRect;
    uint32_t dwFlags;
    uint32_t dwFlags2;
    int32_t eType;
    void* pTypeData;
    uint32_t dwTileFileMask;
    HKACMPLIBRARY tTileLibrary;
    SDRLGTILES* ptTiles;
    uint8_t bStatus;
    uint8_t bTileRef; // holds the one ring-1 reference of a room activated at a tile
    uint16_t wRingRefs[DRLGROOM_RINGS];
    SDRLGROOM* ptStatusNext;
    SDRLGROOM* ptStatusPrev;
    SDRLGROOM** pptRoomsNear;
    int32_t nRoomsNear; // 0 = not yet computed
    SDRLGWARP* ptWarpFirst;
    SPRESETUNIT* ptPresetUnitFirst;
    SDRLGLINK* ptLinkFirst;
    SSEED tSeed;
    uint32_t dwSeedWord;
    SLOGICALROOMINFO* ptLogicalRoomInfo;
    HROOM hRoom; // the active room, null when none
    SDRLGROOM* ptNextRoom;
};

// ---------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------

// A zero-filled room of the level's pool with the status "in no ring", seeded
// from the level's seed, with its type data; not yet in the level's list.
SDRLGROOM* DrlgAllocRoom(SDRLGLEVEL* ptDrlgLevel, int32_t eType);
// Frees the room with everything it owns, taking it out of its level's list,
// its activation list and the room links of its neighbours.
void DrlgFreeRoom(SDRLGROOM* ptDrlgRoom);
// Prepends the room to the level's list and counts it.
void DrlgAddRoomToLevel(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptDrlgRoom);
SDRLG* DrlgRoomGetDrlg(const SDRLGROOM* ptDrlgRoom);
void DrlgSetActiveRoom(SDRLGROOM* ptDrlgRoom, HROOM hRoom);
// The generated room forgets its active room, keeps its populated bit and,
// when it was built, lets its tiles go (kept for a rebuild on a server).
void DrlgRoomDetachActiveRoom(SDRLGROOM* ptDrlgRoom, BOOL bClient, uint32_t dwActiveFlags);

// ---------------------------------------------------------------------------
// Links and warp links
// ---------------------------------------------------------------------------

// Links two rooms both ways unless they are linked; b lies in direction nDir of a.
void DrlgLinkRooms(SDRLGROOM* ptFirst, SDRLGROOM* ptSecond, int32_t nDir);
// Inserts a level link in a list kept by direction and, within a direction,
// along the side.
void DrlgAddLevelLink(SDRLGLINK** pptLinkFirst, SDRLGLEVEL* ptDrlgLevel, int32_t nDir, int32_t nValue);
void DrlgFreeRoomWarpLinks(HPALUPOOL hPool, SDRLGROOM* ptDrlgRoom);
void DrlgFreeWarpLinkList(HPALUPOOL hPool, SDRLGWARP* ptFirst);

// ---------------------------------------------------------------------------
// Near rooms
// ---------------------------------------------------------------------------

// Computes the rooms that the room sees: rooms of its level within five
// tiles, and across its exits the rooms of the neighbouring levels.
void DrlgInitNearRooms(HPALUPOOL hPool, SDRLGROOM* ptDrlgRoom);
int32_t DrlgGetNearRoomCount(const SDRLGROOM* ptDrlgRoom);
// Writes the built active rooms of the near rooms in their order, null-filling
// the rest of the near count; answers the number written.
int32_t DrlgGetNearActiveRooms(const SDRLGROOM* ptDrlgRoom, HROOM* phRooms);

// ---------------------------------------------------------------------------
// Preset units
// ---------------------------------------------------------------------------

// A zeroed unit record from the pool, pushed on the room's list when a room
// is given.
SPRESETUNIT* DrlgAddPresetUnit(SDRLGROOM* ptDrlgRoom, HPALUPOOL hPool, int32_t eType, int32_t nClass,
                               int32_t nMode, int32_t nX, int32_t nY);
// The room's units: every time for a client room, only the first time on a
// server (null later), so a server creates them once per game.
SPRESETUNIT* DrlgGetPresetUnits(SDRLGROOM* ptDrlgRoom);

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

LEVELID DrlgGetRoomLevelId(const SDRLGROOM* ptDrlgRoom);
// The level id, or 0 for a room without spawns; a null room is reported.
LEVELID DrlgGetRoomSpawnLevelId(const SDRLGROOM* ptDrlgRoom);
// 1 for a special room; a null room is reported and answers 0.
BOOL DrlgTestRoomNoPopulate(const SDRLGROOM* ptDrlgRoom);
uint32_t DrlgTestRoomSpecial(const SDRLGROOM* ptDrlgRoom);
// 1 for an outdoor room, the outdoors bit itself for a preset room, else 0.
BOOL DrlgIsRoomOutdoors(const SDRLGROOM* ptDrlgRoom);
void DrlgGetRoomLevelLight(const SDRLGROOM* ptDrlgRoom, uint8_t* pbIntensity, uint8_t* pbRed,
                           uint8_t* pbGreen, uint8_t* pbBlue);

// ---------------------------------------------------------------------------
// Rectangles (x, y, width, height)
// ---------------------------------------------------------------------------

BOOL DrlgRectContains(const SDRLGRECT* ptRect, int32_t nX, int32_t nY);
BOOL DrlgRectContainsInclusive(const SDRLGRECT* ptRect, int32_t nX, int32_t nY);
// The gaps between two rectangles along x and y (negative when they overlap
// along that axis); answers 0 when both are below the margin, else 1.
BOOL DrlgGetRectGaps(const SDRLGRECT* ptFirst, const SDRLGRECT* ptSecond, int32_t nMargin, int32_t* pnGapX,
                     int32_t* pnGapY);
BOOL DrlgTestRectsApart(const SDRLGRECT* ptFirst, const SDRLGRECT* ptSecond, int32_t nMargin);
BOOL DrlgTestRectsTouch(const SDRLGRECT* ptFirst, const SDRLGRECT* ptSecond, int32_t nMargin);
// The side of a on which b lies when they share an edge: 0 -x, 1 -y, 2 +x, 3 +y; else -1.
int32_t DrlgGetAdjacentDirection(const SDRLGRECT* ptFirst, const SDRLGRECT* ptSecond);
// 0 when a room of the level other than the room and the exception comes
// within the margin of the room, else 1.
BOOL DrlgTestRoomFree(const SDRLGLEVEL* ptDrlgLevel, const SDRLGROOM* ptDrlgRoom, const SDRLGROOM* ptExcept,
                      int32_t nMargin);
