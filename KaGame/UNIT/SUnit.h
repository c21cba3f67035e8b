#pragma once
// Server units: creating units of every type with their ids and seeds,
// listing them in their game's buckets so they are found by type and id,
// placing them in rooms, taking them out and freeing them, walking a game's
// units, the end-of-frame reset of a unit's change markers, and the creation
// of a room's preset units.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SSEED;
struct SPRESETUNIT;
struct SUNITEVENT;
struct SEVENT;
struct SSTATLIST;

// dwFlags of SUnitAllocUnit.
constexpr uint32_t SUNIT_ALLOC_PLACE = 0x1;    // place the unit in the room and list it in the game
constexpr uint32_t SUNIT_ALLOC_GIVEN_ID = 0x2; // monsters only: take the id given

// Flag bits the server keeps in the unit's flag words.
constexpr uint32_t UNITFLAG_TILE = 0x2;              // set on warp tiles
constexpr uint32_t UNITFLAG_NEW = 0x10;              // set at creation
constexpr uint32_t UNITFLAG_EVENTCODE = 0x400;       // an event code is queued
constexpr uint32_t UNITFLAG_DEAD = 0x10000;          // counts as dead whatever its mode
constexpr uint32_t UNITFLAG_PRESET = 0x1000000;      // created from a room's preset list
constexpr uint32_t UNITFLAG_PRESETB = 0x2000000;     // set together with UNITFLAG_PRESET
constexpr uint32_t UNITFLAG2_PARKED = 0x100;         // taken out of its room and stored
constexpr uint32_t UNITFLAG2_WARPMARK = 0x800;       // warped this frame, marked by the caller
constexpr uint32_t UNITFLAG2_WARPED = 0x10000;       // warped this frame
constexpr uint32_t UNITFLAG2_SERVERUNIT = 0x4000000; // made by the server

// Collision of a unit that blocks nothing any more: the corpse pattern and mask.
constexpr int32_t UNIT_CORPSE_PATTERN = 5;
constexpr uint32_t UNIT_CORPSE_MASK = 0x8000;

// The first preset object class that goes through the special preset path,
// and the class below it, which is refused.
constexpr int32_t PRESET_OBJECT_SPECIAL = 574;
constexpr int32_t PRESET_OBJECT_INVALID = 573;

// A preset unit with this flag is not created by the server's preset pass.
constexpr uint32_t PRESETUNIT_FLAG_SKIP = 0x1;

// Which unit-list walk SUnitIterateUnits takes.
constexpr int32_t SUNIT_LIST_PLAYERS = 0;
constexpr int32_t SUNIT_LIST_MONSTERS = 1;

constexpr int UNITINFO_NAME_SIZE = 16;

// A unit's description for the monitoring exports.
struct SUNITINFO
{
    int32_t eType;
    int32_t nClass;
    uint32_t dwUnitId;
    int32_t nMode;
    int32_t nX;
    int32_t nY;
    int32_t eOwnerType;
    uint32_t dwOwnerId;
    uint32_t dwReserved; // not written
    char szName[UNITINFO_NAME_SIZE];
};

// A walk's callback: answers 1 to stop the walk at the unit.
using PFNUNITITERATE = int32_t (*)(SGAMEDATA* ptGame, HUNIT hUnit, void* pData);
using PFNPLAYERITERATE = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer, void* pData);

// ---------------------------------------------------------------------------
// Creation and placement
// ---------------------------------------------------------------------------

// A new unit of the type and class, or null for a class that may not be made
// (players 0..6, monsters an enabled monstats row) or without memory. With
// SUNIT_ALLOC_PLACE it is placed in the room at (x, y) and listed.
HUNIT SUnitAllocUnit(int32_t eType, int32_t nClass, int32_t nX, int32_t nY, SGAMEDATA* ptGame, HROOM hRoom,
                     uint32_t dwFlags, int32_t nMode, uint32_t dwUnitId);
// Places the unit in the room and lists it in its game's bucket; a unit of
// the same type and id already listed is fatal.
void SUnitAddToGame(HUNIT hUnit, int32_t nX, int32_t nY, SGAMEDATA* ptGame, HROOM hRoom, BOOL bFromAlloc);
// Puts a parked unit back into a room; the game lists are not touched.
void SUnitRestoreToRoom(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY);
// Seeds the unit from one draw of the parent seed, or from the time without one.
void SUnitInitSeed(HUNIT hUnit, SSEED* ptParentSeed);

// ---------------------------------------------------------------------------
// Finding and walking
// ---------------------------------------------------------------------------

HUNIT SUnitFindUnit(SGAMEDATA* ptGame, int32_t eType, uint32_t dwUnitId);
HUNIT SUnitGetNextUnit(HUNIT hUnit);
// The first unit of the list whose callback answers 1; corpses are passed over.
HUNIT SUnitIterateUnits(SGAMEDATA* ptGame, int32_t nList, void* pData, PFNUNITITERATE pfnIterate);
void SUnitIterateLivePlayers(SGAMEDATA* ptGame, PFNPLAYERITERATE pfnIterate, void* pData);
// Every player-type unit of the game, corpses included, loses its client:
// nothing freed after the client records may send to them.
void SUnitDetachClients(SGAMEDATA* ptGame);

// ---------------------------------------------------------------------------
// Freeing
// ---------------------------------------------------------------------------

void SUnitFreeUnit(SGAMEDATA* ptGame, HUNIT hUnit);
void SUnitFreeAllWarpTiles(SGAMEDATA* ptGame);
void SUnitFreeInventory(SGAMEDATA* ptGame, HUNIT hUnit);
// Frees every unit of one kind's table (the free-all functions of each kind).
void SUnitFreeAllOfType(SGAMEDATA* ptGame, int32_t eType);

// ---------------------------------------------------------------------------
// End of frame
// ---------------------------------------------------------------------------

void SUnitClearChanges(SGAMEDATA* ptGame, HUNIT hUnit);

// ---------------------------------------------------------------------------
// Preset units
// ---------------------------------------------------------------------------

void SUnitCreateRoomPresetUnits(SGAMEDATA* ptGame, HROOM hRoom);
void SUnitPlacePresetUnit(SGAMEDATA* ptGame, HROOM hRoom, SPRESETUNIT* ptPresetUnit);
HUNIT SUnitCreatePresetUnit(SGAMEDATA* ptGame, HROOM hRoom, int32_t eType, int32_t nClass, int32_t nX,
                            int32_t nY, int32_t nMode);

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------

SGAMEDATA* SUnitGetGame(HUNIT hUnit);
// The client of a player unit; null for a null unit or another type. The
// source place is the caller's and is not read.
SCLIENT* UnitGetClient(HUNIT hUnit, const char* szFile, int nLine);
void SUnitSetClient(HUNIT hUnit, SCLIENT* ptClient);
// The event wheel's list of the unit (null for a null unit).
SEVENT* SUnitGetEventList(HUNIT hUnit);
void SUnitSetEventList(HUNIT hUnit, SEVENT* ptHead);
// Queues an event code for the unit's clients (hOnlyFor: the one unit that
// receives it, null for all) and marks the unit changed.
void SUnitQueueEventCode(HUNIT hUnit, uint16_t wCode, HUNIT hOnlyFor);
void SUnitGetInfo(HUNIT hUnit, SUNITINFO* ptInfo);

// ---------------------------------------------------------------------------
// Modes and mode events
// ---------------------------------------------------------------------------

// Event kinds of the wheel that the unit code schedules.
constexpr int32_t UNIT_EVENT_FRAME_MARK = 0; // a marked frame of the mode (data: the mark's code)
constexpr int32_t UNIT_EVENT_MODE_END = 1;
constexpr int32_t UNIT_EVENT_AI = 2;
constexpr int32_t UNIT_EVENT_LIST_EXPIRES = 12; // a timed list of the unit runs out
constexpr int32_t UNIT_EVENT_WARP_SETTLED = 14;

// Frees the unit's queued hits, then changes its mode.
void SUnitSetMode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nMode);
// Dead: null, the dead bit of the first flag word, neither player nor
// monster, or in the death or dead mode of its type.
BOOL SUnitIsDead(HUNIT hUnit);
// Removes the stat list of every curable state the unit has: TRUE when one
// went.
BOOL SUnitRemoveCurableStates(HUNIT hUnit);
// Removes the unit's frame-mark and mode-end events.
void EventCancelModeEvents(SGAMEDATA* ptGame, HUNIT hUnit);
// Prepares the animation (or skill sequence) of the unit's new mode.
void SUnitResetAnimation(HUNIT hUnit);
// Schedules the frame marks and the end of the current mode from its first
// frame, at the current game frame.
void SUnitScheduleModeEvents(SGAMEDATA* ptGame, HUNIT hUnit);
// Sets the running mode back by a percentage of the time it has run (a
// negative one moves it forward) and schedules the rest again.
void SUnitScaleModeTime(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nPercent);
// Holds the running mode for nFrames game frames (nothing below 1).
void SUnitDelayMode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames);
// Schedules the running mode again as if it had run nFrame game frames.
void SUnitScheduleModeEventsFrom(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrame);
// Replaces the frame marks by an untimed event, so that the unit's class
// handler runs every frame (moving modes).
void SUnitSetContinuousUpdate(SGAMEDATA* ptGame, HUNIT hUnit);
// Switches the uninterruptable state; switching it off kills a unit that took
// a killing blow meanwhile. A monster's AI events go either way.
void SUnitSetUninterruptable(HUNIT hUnit, BOOL bOn);
// The same switch under the name the skill code uses.
inline void SUnitSetTimedDeathState(HUNIT hUnit, BOOL bOn)
{
    SUnitSetUninterruptable(hUnit, bOn);
}
// The removal callback of a freeze's stat list: ends the freeze, puts the unit
// back in its neutral mode and lets a monster think again after its delay.
void sSUnitStateEndCb(HUNIT hUnit, int32_t nState, SSTATLIST* ptList);

// ---------------------------------------------------------------------------
// Movement, warps and room visibility
// ---------------------------------------------------------------------------

// The frames a player's warp target stays pending.
constexpr int32_t UNIT_WARP_SETTLE_FRAMES = 50;
// The collision a warp looks for a free spot against.
constexpr uint32_t UNIT_WARP_BLOCK_MASK = 0x1C09;

// Tells the clients whose view changed that a unit moved from hRoomPrev (the
// path's previous room without one): the clients that see only the new room
// get its description, those that see only the old one its removal.
void SUnitUpdateRoomClients(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoomPrev);
// One movement step of a path unit: 1 when the path stepped, else 2.
int32_t SUnitStepUnit(SGAMEDATA* ptGame, HUNIT hUnit);
// Drops a path target that no longer exists or was picked up.
void SUnitUpdatePathTarget(SGAMEDATA* ptGame, HUNIT hUnit);
// The path's target after SUnitUpdatePathTarget; null for the unit itself.
HUNIT SUnitGetPathTarget(SGAMEDATA* ptGame, HUNIT hUnit);
// Moves a path unit to (x, y) in the room (or the unit's room or a near one
// without it), at a free spot unless bExactSpot. FALSE leaves it where it was.
BOOL SUnitWarpUnit(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY, BOOL bExactSpot,
                   BOOL bMark);
// Takes a player through a warp tile to the level it leads to.
void SUnitUseWarpTile(SGAMEDATA* ptGame, HUNIT hTarget, HUNIT hWarpTile);
// Records each of two portal objects as the other's partner.
void SUnitLinkUnitPair(HUNIT ptFirst, HUNIT ptSecond);
// The partner of a portal, its room activated first when needed; null when
// it is gone.
HUNIT SUnitGetPortalPartner(SGAMEDATA* ptGame, HUNIT hPortal);

// ---------------------------------------------------------------------------
// Owners, hostility, alignment and interaction
// ---------------------------------------------------------------------------

// Owner chains are followed at most this far.
constexpr int32_t UNIT_OWNER_CHAIN_MAX = 8;
// The hostile flag of a player's relation to another.
constexpr uint32_t UNIT_RELATION_HOSTILE = 0x8;

// The unit recorded as owner; null without an owner mark or when it is gone.
HUNIT SUnitGetOwner(SGAMEDATA* ptGame, HUNIT hUnit);
// The unit that last hit hUnit; null when none is recorded or it is gone.
HUNIT SUnitGetListedUnit(SGAMEDATA* ptGame, HUNIT hUnit);
// Whether hUnit (or what it fights for) is the enemy of hOther (or what it
// fights for). Not symmetric between players.
BOOL SUnitAreHostile(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther);
BOOL SUnitAreAllied(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther);
// Whether the skill may target the player's own pet.
BOOL SUnitIsOwnPetSkillTarget(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nSkill);
// Whether the skill may target a party member (or a party member's pet).
BOOL SUnitIsPartySkillTarget(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nSkill);
// Sets the unit's side; a side of NUM_ALIGNMENT or more is fatal.
void SUnitSetAlignment(HUNIT hUnit, int32_t eAlignNew, BOOL bUpdateRegion);
// The interaction partner of a unit: set once while not busy.
void SUnitSetInteract(HUNIT hUnit, int32_t eType, uint32_t dwUnitId);
uint8_t SUnitGetInteract(HUNIT hUnit, int32_t* peType, uint32_t* pdwUnitId);
void SUnitClearInteract(HUNIT hUnit);
HUNIT SUnitGetInteractUnit(SGAMEDATA* ptGame, HUNIT hUnit);
void SUnitSetSpecialFlags(HUNIT hUnit, uint8_t bValue);
uint8_t SUnitGetSpecialFlags(HUNIT hUnit);
// The id of the one summon of its kind the unit may have (-1 none).
void SUnitSetTypeDataValue(HUNIT hUnit, uint32_t dwValue);
uint32_t SUnitGetTypeDataValue(HUNIT hUnit);
// The party id of a player of a game; PARTY_NONE for a null unit, a unit
// without a game or a non-player.
uint16_t SUnitGetPartyId(HUNIT hUnit);
// A monster's cold effect for the game's difficulty; -50 for a null unit, a
// non-monster or a class outside the table.
int32_t SUnitGetMonsterDifficultyValue(SGAMEDATA* ptGame, HUNIT hUnit);
// Takes the stat list of a state off the unit and frees it; FALSE when the
// unit has no list of that state.
bool SUnitRemoveStateList(HUNIT hUnit, int32_t nState);
