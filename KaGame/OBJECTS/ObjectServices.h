#pragma once
// What the object code offers the rest of the server: the object class
// handler of the event wheel, object units, the special preset objects, the
// object regions and what a client is told about an object.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SOBJECTDATA;

// The shrine rows of each effect class, in rising order.
constexpr int32_t OBJ_SHRINE_CLASSES = 8;
struct SOBJECTSHRINEPOP
{
    int32_t NumShrineSubTypes[OBJ_SHRINE_CLASSES];
    int32_t* ShrineSubTypes[OBJ_SHRINE_CLASSES];
};

struct SOBJPOINT
{
    int32_t nX;
    int32_t nY;
};

constexpr int32_t OBJ_SPACED_SPOTS = 4;
constexpr int32_t OBJ_SHRINE_SPOTS = 10;

// The object counters and spacing lists of one level of a game.
struct SOBJECTREGION
{
    uint8_t bAct;
    int32_t nRoomsPopulated;
    int32_t nRoomsTotal; // INT_MAX until counted
    int32_t nGuaranteedShrines;
    int32_t nShrineSpots;
    int32_t nSpacedSpots;
    int32_t nTrapMonsterClass; // -1 until computed
    SOBJPOINT atSpacedSpots[OBJ_SPACED_SPOTS];
    SOBJPOINT atShrineSpots[OBJ_SHRINE_SPOTS];
};

// A player's arrival by waypoint, newest first: the level and the position
// he stood at, which lies in the room he arrived in. No room handle is kept:
// the room may be freed and another made at its address.
struct SOBJWARPARRIVAL
{
    LEVELID eLevel;
    int32_t nX;
    int32_t nY;
    SOBJWARPARRIVAL* ptNext;
};

// A game's object regions: the object seed, the shrine lists, one region per
// level id below the levels table's row count, and recent arrivals.
struct SOBJECTREGIONROOT
{
    SSEED tSeed;
    SOBJECTSHRINEPOP tShrinePop;
    SOBJECTREGION** pptLevels;   // null until the first look-up of a region
    SOBJECTREGION* ptLevelBlock; // the regions pptLevels points into
    int32_t nLevels;
    SOBJWARPARRIVAL* ptWarpArrivals;
};

// What an object's init function is handed (valid during the call).
struct SOBJECTINITPARAM
{
    SGAMEDATA* ptGame;
    HUNIT hObject;
    HROOM hRoom;
    SOBJECTREGIONROOT* ptObjRgnRoot;
    const SOBJECTDATA* ptTypeData;
    int32_t nX;
    int32_t nY;
};

// What an operate function is handed (valid during the call).
struct SOBJECTPARAM
{
    SGAMEDATA* ptGame;
    HUNIT hObject;
    HUNIT hPlayer;
    SOBJECTREGIONROOT* ptObjRgnRoot;
    int32_t nClass;
};

// The object class handler of the event wheel.
void ObjModeRunEvent(SGAMEDATA* ptGame, HUNIT hObject, int32_t eEventType);

// Object units: made once their record and type data exist, freed, reset
// when the interacting player goes away, and all freed with a game.
void ObjectInit(SGAMEDATA* ptGame, HUNIT hObject, uint32_t dwUnitId, HROOM hRoom, int32_t nX, int32_t nY);
void ObjectFree(SGAMEDATA* ptGame, HUNIT hObject);
void ObjModeReset(SGAMEDATA* ptGame, HUNIT hObject);
void ObjectFreeAll(SGAMEDATA* ptGame);

// The special preset unit of an object class above 573, or NULL.
HUNIT ObjectCreatePresetStuff(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY,
                              int32_t nMode);

// The object regions of a game: made at game creation (the result is the
// object seed, the low word of one draw from the game seed), freed at its end.
uint32_t ObjRgnCreate(SGAMEDATA* ptGame);
void ObjRgnFree(SGAMEDATA* ptGame);

SOBJECTREGIONROOT* ObjRgnGetRoot(SGAMEDATA* ptGame);
// The region of a level id, or NULL outside the game's levels.
SOBJECTREGION* ObjRgnGet(SGAMEDATA* ptGame, LEVELID eLevelId);
SOBJECTSHRINEPOP* ObjRgnGetShrinePop(SGAMEDATA* ptGame);
BOOL ObjRgnSpacedFull(SGAMEDATA* ptGame, LEVELID eLevelId);
BOOL ObjRgnSpacedFarEnough(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t nX, int32_t nY);
void ObjRgnSpacedAdd(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t nX, int32_t nY);
BOOL ObjRgnShrinesFull(SGAMEDATA* ptGame, LEVELID eLevelId);
BOOL ObjRgnShrineFarEnough(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t nX, int32_t nY);
void ObjRgnShrineAdd(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t nX, int32_t nY);
BOOL ObjRgnNeedGuaranteedShrine(SGAMEDATA* ptGame, LEVELID eLevelId);
void ObjRgnCountGuaranteedShrine(SGAMEDATA* ptGame, LEVELID eLevelId);
// The monster class the traps of the object's level raise.
int32_t ObjRgnGetTrapMonsterClass(SOBJECTPARAM* ptParam);

void ObjRgnAddWarpArrival(SGAMEDATA* ptGame, HUNIT hPlayer, HROOM hRoomDest);
void ObjRgnOpenWarpOnArrival(SOBJECTINITPARAM* ptParam);

// An object's link: the unit id it is linked to, -1 when none or when the
// object has no link record.
void ObjectSetLinkId(HUNIT hObject, uint32_t dwUnitId);
uint32_t ObjectGetLinkId(HUNIT hObject);
// The charge limits of wells.
int32_t ObjectRegenerateMax(const SOBJECTDATA* ptTypeData);
int32_t ObjectRegenerateModes();

// Operating objects: the request of a unit (0 when the object does not
// exist, else 1) and the operation itself.
int32_t ObjModeOperateRequest(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eType, uint32_t dwObjectId);
int32_t ObjModeOperate(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eType, uint32_t dwObjectId,
                       int32_t* pnResult);
// Refreshes a door's blocked state.
void ObjModeUpdateCollision(SGAMEDATA* ptGame, uint32_t dwObjectId);

// A per-client update of a changed object.
void ObjModeUpdateClient(SGAMEDATA* ptGame, HUNIT hObject, SCLIENT* ptClient);

// The objects of a room that becomes active for the first time.
void ObjectPopulateRoom(SGAMEDATA* ptGame, HROOM hRoom);

// Ends a player's interaction with an object.
void ObjModeEndInteraction(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject);

// The exchange of an item-placing object: kind 2 closes its dialog, kind 3
// places the player's cursor item (item dwItemId). Always 1.
int32_t ObjModeObeliskPowerup(SGAMEDATA* ptGame, uint32_t dwPlayerId, uint32_t dwObjectId, uint32_t dwItemId,
                              int32_t nKind);
// Waypoint travel of a player from the waypoint object to a level.
void ObjModeTakeWarp(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwObjectId, uint16_t wLevelId);
// Gives the town portal of hPlayer a new destination level; FALSE when
// refused, with nothing changed.
BOOL ObjModeRetargetPortal(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwObjectId, uint32_t dwParam2);

// Treasure of a container: one drop of the chest treasure class of its
// level's tier (0 to 2 by the monster level within the act) with the quality
// wish (0 rolls it); the first item dropped, or NULL.
HUNIT ObjModeDropTreasure(SOBJECTPARAM* ptParam, int32_t nForcedQuality);
int32_t ObjModeChestTier(SGAMEDATA* ptGame, LEVELID eLevel);
// One item of the code on the floor near the unit, or NULL.
HUNIT ObjModeDropItem(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwCode, int32_t nQuality);
// A closed container hit by a missile that opens it: treasure and potions.
void ObjModeOpenByMissile(SOBJECTPARAM* ptParam);

// Traps: fires the trap type of an operated object, places one monster of
// the class near the object (nothing for a class outside the monster rows),
// and one hit of an object on a unit by damage kind.
void ObjModeTriggerTrap(SOBJECTPARAM* ptParam, int32_t nTrapType);
void ObjSpawnTrapMonsters(SOBJECTPARAM* ptParam, int32_t nClass, int32_t eMode);
void ObjEvalTrapDamage(SGAMEDATA* ptGame, HUNIT hObject, HUNIT hEnemy, int32_t nKind);
