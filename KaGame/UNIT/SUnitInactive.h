#pragma once
// Inactive units: what a game remembers of the units of a room it released,
// per act and per room, and how they come back when the room is active
// again. Units that must stay alive (a player's corpse, town portals, pets
// kept by their owner) are parked: out of the room but still listed in the
// game.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SPRESETPATH;
struct SAICONTROL;
struct SAIMINIONNODE;

constexpr int INACTIVE_MODIFIER_IDS = 9;

// The buffer a stored item is written into first; an item that needs more
// is written again into a larger one, up to what the length field holds.
constexpr uint32_t INACTIVE_ITEM_STREAM_SIZE = 1024;
constexpr uint32_t INACTIVE_ITEM_STREAM_MAX = 0xFFFF;

// A stored ground item gets at least this many frames of life back.
constexpr uint32_t INACTIVE_ITEM_MIN_LIFE = 15000;
// A stored monster comes back with its full life after this many frames.
constexpr uint32_t INACTIVE_HEAL_FRAMES = 7500;

// Record flags of a stored monster.
constexpr uint32_t INACTIVEFLAG_UNIQUE = 0x1;
constexpr uint32_t INACTIVEFLAG_CHAMPION = 0x2;
constexpr uint32_t INACTIVEFLAG_DEAD = 0x4;
constexpr uint32_t INACTIVEFLAG_OWNERFLAG_A = 0x8;
constexpr uint32_t INACTIVEFLAG_OWNERFLAG_B = 0x10;
constexpr uint32_t INACTIVEFLAG_MINION = 0x20;
constexpr uint32_t INACTIVEFLAG_FLAGSEX = 0x40;
constexpr uint32_t INACTIVEFLAG_NEUTRAL = 0x80;
constexpr uint32_t INACTIVEFLAG_GOOD = 0x100;
constexpr uint32_t INACTIVEFLAG_EVIL = 0x200;
constexpr uint32_t INACTIVEFLAG_TARGETLIST = 0x400;
constexpr uint32_t INACTIVEFLAG_SUPERUNIQUE = 0x800;

// The marker of AI value A that says value B carries flag bits.
constexpr uint32_t INACTIVE_AI_MARKER = 0xDEADDEAD;

// A stored monster, from the game pool.
struct SINACTIVEUNIT
{
    int32_t nX;
    int32_t nY;
    int32_t nClass;
    uint32_t dwUnitId;
    uint32_t dwFlags;
    uint32_t dwFlags2;
    uint32_t dwRecordFlags;   // INACTIVEFLAG_*
    uint32_t dwOwnerId;       // the owning monster, -1 none
    int32_t nTargetListNo;    // list 8 or 9 when INACTIVEFLAG_TARGETLIST is set
    SAIMINIONNODE* ptMinions; // the owner-link list handed out by the AI
    SPRESETPATH* ptNpcScript;
    int32_t nAiState;
    int32_t nRegionIndex;
    uint16_t wNameSeed;
    uint8_t abModifierIds[INACTIVE_MODIFIER_IDS];
    uint16_t wSuperUniqueId;
    int32_t nExperience; // stat 13
    int32_t nMaxLife;
    int32_t nLife;
    uint32_t dwAiValueA;
    uint32_t dwAiValueB;
    uint32_t dwFrameStored;
    SINACTIVEUNIT* ptNext;
};

// A stored ground item: the header, then the item's bit stream (the item
// with its socketed items) of wStreamSize bytes right behind it.
struct SINACTIVEITEM
{
    SINACTIVEITEM* ptNext;
    uint32_t dwExpiry; // game frame, 0 never
    uint32_t dwOwnerId;
    uint16_t wStreamSize;
};

// The bit stream that follows an item record.
inline uint8_t* InactiveItemStream(SINACTIVEITEM* ptItem)
{
    return reinterpret_cast<uint8_t*>(ptItem + 1);
}

// A stored object, warp tile, corpse or other static unit.
struct SINACTIVESTATIC
{
    int32_t nX;
    int32_t nY;
    int32_t eType;
    int32_t nClass;
    int32_t nMode;
    uint32_t dwFrameStored;
    uint32_t dwFlags;
    uint32_t dwFlags2;
    uint32_t dwValueA; // unit id, or a shrine's event frame (high 16 bits)
    uint32_t dwValueB; // a shrine's event frame (low 16 bits), or the special flags
    uint8_t bObjectValue;
    uint32_t dwItemCode;
    SINACTIVESTATIC* ptNext;
};

// One released room of an act, known by its origin.
struct SINACTIVEROOM
{
    int32_t nX;
    int32_t nY;
    SINACTIVEITEM* ptItems;
    SINACTIVEUNIT* ptMonsters;
    SINACTIVESTATIC* ptOthers;
    SINACTIVEROOM* ptNext; // ordered by x, descending
};

// Decides whether a unit of a room being released is stored, then frees or
// parks it.
void SUnitInactiveReleaseUnit(SGAMEDATA* ptGame, HUNIT hUnit);
// Writes one unit into its room's record.
void SUnitInactiveStoreUnit(SGAMEDATA* ptGame, HUNIT hUnit);
// Brings back the stored units of a room.
void SUnitInactiveRestoreRoom(SGAMEDATA* ptGame, HROOM hRoom);
// Drops the stored items of an act whose time has passed.
void SUnitInactiveExpireItems(SGAMEDATA* ptGame, int32_t nAct);
// Removes the first stored unit of the type and class in the act.
void SUnitInactiveRemoveClass(SGAMEDATA* ptGame, int32_t eType, int32_t nClass, int32_t nAct);
// Whether a dead monster of the class lies at the point, active or stored.
BOOL SUnitInactiveHasDeadMonster(SGAMEDATA* ptGame, HROOM hRoomNear, int32_t nGameX, int32_t nGameY,
                                 int32_t nClass);
// Frees every record of the game.
void SUnitInactiveFreeAll(SGAMEDATA* ptGame);
// The room records of an act, for monitoring and tests.
SINACTIVEROOM* SUnitInactiveGetRooms(SGAMEDATA* ptGame, int32_t nAct);

void SUnitChangeFlags2(HUNIT hUnit, uint32_t dwBits, BOOL bSet);
// The AI control record of a monster; null for a null unit, another type or
// a monster without monster data.
SAICONTROL* SUnitGetAiControl(HUNIT hUnit);
