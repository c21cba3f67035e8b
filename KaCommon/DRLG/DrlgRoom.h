#pragma once
// Generated rooms: the rectangles of tiles that a level's generator makes,
// with their flags, their near rooms and the active room built from them.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

struct SDRLGTILES;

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
// dwFlags2: the saved populated bit.
constexpr uint32_t DRLGROOM_FLAG2_POPULATED = 0x1;

// eType of a generated room.
constexpr int32_t DRLGROOM_TYPE_OUTDOOR = 1;
constexpr int32_t DRLGROOM_TYPE_PRESET = 2;

// Activation status values 0..4; rings 0..3 keep the level alive.
constexpr uint8_t DRLGROOM_STATUS_RING3 = 3;
constexpr uint8_t DRLGROOM_STATUS_NONE = 4;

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
    uint16_t wRingRefs[4];
    SDRLGROOM* ptStatusNext;
    SDRLGROOM* ptStatusPrev;
    SDRLGROOM** pptRoomsNear;
    int32_t nRoomsNear; // 0 = not yet computed
    void* ptWarpFirst;
    void* ptPresetUnitFirst;
    void* ptLinkFirst;
    SSEED tSeed;
    uint32_t dwSeedWord;
    void* ptLogicalRoomInfo;
    HROOM hRoom; // the active room, null when none
    SDRLGROOM* ptNextRoom;
};

// A zero-filled room of the level's pool with the status "in no ring"; not yet
// in the level's list.
SDRLGROOM* DrlgAllocRoom(SDRLGLEVEL* ptDrlgLevel, int32_t eType);
// Frees the room's tile library, its near array and the room.
void DrlgFreeRoom(SDRLGROOM* ptDrlgRoom);
// Prepends the room to the level's list and counts it.
void DrlgAddRoomToLevel(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptDrlgRoom);
SDRLG* DrlgRoomGetDrlg(const SDRLGROOM* ptDrlgRoom);
void DrlgSetActiveRoom(SDRLGROOM* ptDrlgRoom, HROOM hRoom);
// The generated room forgets its active room, keeps its populated bit and,
// when it was built, lets its tiles go (marked released on a server).
void DrlgRoomDetachActiveRoom(SDRLGROOM* ptDrlgRoom, BOOL bClient, uint32_t dwActiveFlags);
int32_t DrlgGetNearRoomCount(const SDRLGROOM* ptDrlgRoom);
// Writes the built active rooms of the near rooms in their order, null-filling
// the rest of the near count; answers the number written.
int32_t DrlgGetNearActiveRooms(const SDRLGROOM* ptDrlgRoom, HROOM* phRooms);
