#pragma once
// Acts and active rooms: the room records with their rectangles, near rooms,
// unit lists, player counts and events, and the conversions between the
// coordinate spaces (tiles, subtiles, 1/32 subtiles, isometric pixels); acts
// with their map generator and day, and active rooms made from generated rooms.
//
// Null handles: a null room reads as no room: the room tests and counts answer
// 0 or null, the player-count and event changes do nothing, and
// DungeonSetRoomActive answers null; DungeonGetRoomCoords gives zeros and logs.
// The unit-list and near-room reads assert "ptRoom"; DungeonGetRoomUnitListHead
// takes a room that exists.
#include <cstdint>

#include "KaCommon/UNITS/Seed.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgTile.h"

struct SDRLGROOM;
struct SWARPDEF;
struct SLOGICALROOM;
struct SENVIRONMENT;
struct SCOLLISIONMAP;

// A room's rectangles: the game rectangle in subtiles, then the tile
// rectangle in tiles. Half-open: x0 <= x < x0 + width.
struct SCOORDS
{
    int32_t nX;
    int32_t nY;
    int32_t nSizeGameX;
    int32_t nSizeGameY;
    int32_t nTileX;
    int32_t nTileY;
    int32_t nSizeTileX;
    int32_t nSizeTileY;
};
static_assert(sizeof(SCOORDS) == 32);

// One pending room event, newest first; the game reads and frees the list.
struct SROOMEVENT
{
    int32_t nValue;
    HUNIT hUnit;
    // The unit's type and id when the event was added: the unit may be freed
    // before the event is sent, so senders read these, never the unit.
    int32_t nUnitType;
    uint32_t dwUnitId;
    SROOMEVENT* ptNext;
};

// dwFlags of an active room.
constexpr uint32_t ROOM_FLAG_POPULATED = 0x1; // the game created the room's units once
constexpr uint32_t ROOM_FLAG_ACTIVE = 0x2;    // the game initialised the room
constexpr uint32_t ROOM_FLAG_NOUPDATES = 0x4; // units never go on its changed-unit list

constexpr int ROOM_CORPSE_IDS = 4;

// One active room, from its act's pool.
struct SROOM
{
    SCOORDS tCoords;     // first member: the room finds test points against it
    SDRLGTILES* ptTiles; // the generated room's wall, floor and shadow tile lists
    HROOM* pptRoomsNear; // near rooms, the room itself included
    int32_t nRoomsNear;
    SUNIT* ptUnitFirst;        // units standing in it, through ptRoomNext
    SUNIT* ptSolidFirst;       // the same but missiles, in the same order, through ptRoomSolidNext
    SUNIT* ptChangedUnitFirst; // changed units, through ptChangedNext
    SCOLLISIONMAP* ptCollisionMap;
    SDRLGROOM* ptDrlgRoom;
    SSEED tSeed;
    SROOMEVENT* ptEventFirst;
    uint32_t dwFlags;
    SCLIENT** phClients; // clients that see the room, by ascending client id
    int32_t nNumClients;
    int32_t nMaxClients;
    int32_t nIdleFrames;
    int32_t nPlayerUnits;
    uint8_t bCorpseIndex;
    uint32_t dwCorpseIds[ROOM_CORPSE_IDS];
    SACT* ptAct;
    SROOM* ptNextRoom;
    SROOM* ptNextChangedRoom; // the act's rooms with changed units
    uint8_t bOnChangedRooms;  // listed there
};

using PFNROOMCALLBACK = void (*)(HROOM hRoom);

// One act of a game, from the game's pool.
struct SACT
{
    uint8_t bAct;       // 0..4
    SROOM* ptRoomFirst; // active rooms, newest first, through ptNextRoom
    SDRLG* ptDrlg;
    uint32_t dwInitSeed;
    LEVELID eStartLevel;
    SENVIRONMENT* ptEnvironment;
    PFNROOMCALLBACK pfnRoomCallback;
    BOOL bClient;
    BOOL bRoomsAdded;
    BOOL bRoomEvents;
    BOOL bChangedUnits;
    // The rooms whose changed-unit list took a unit since the lists were
    // last cleared, through ptNextChangedRoom, so that clearing them need
    // not visit every room of the act.
    SROOM* ptChangedRoomFirst;
    SDRLGTILE tTownTile; // one floor tile of the act's town tile file
    HPALUPOOL hPool;     // every record of the act comes from it
};

using PFNNEARROOMCALLBACK = BOOL (*)(HROOM hRoom, void* pUserData);

// ---------------------------------------------------------------------------
// Acts
// ---------------------------------------------------------------------------

// An act of the game's pool with its map generator record (generating the
// start level at once on a server), its environment and its town tile.
SACT* DungeonAllocAct(uint8_t bAct, uint32_t dwSeed, BOOL bClient, SGAMEDATA* ptGame, uint8_t bDifficulty,
                      HPALUPOOL hPool, LEVELID eStartLevel, PFNAUTOMAPROOM pfnAutomapRoom,
                      PFNAUTOMAPLEVEL pfnAutomapLevel);
void DungeonFreeAct(SACT* ptAct);
void DungeonSetRoomCallback(SACT* ptAct, PFNROOMCALLBACK pfnRoomCallback);
HROOM DungeonGetFirstRoom(SACT* ptAct);
// The first active room of the act whose game (tile) rectangle holds the point.
HROOM DungeonFindRoomInAct(SACT* ptAct, int32_t nX, int32_t nY);
HROOM DungeonFindRoomAtTileInAct(SACT* ptAct, int32_t nTileX, int32_t nTileY);
void DungeonChangeLevelActivation(HROOM hRoomOld, HROOM hRoomNew);
// Room activation: the active room at a tile, one-shot references, client
// references moving between rooms, the release test and the rooms near
// clients.
HROOM DungeonGetRoomAtTile(SACT* ptAct, int32_t nTileX, int32_t nTileY);
void DungeonActivateRoomAtTile(SACT* ptAct, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                               HROOM hRoomHint);
void DungeonDeactivateRoomAtTile(SACT* ptAct, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                                 HROOM hRoomHint);
void DungeonChangeRoomActivation(HROOM hRoomOld, HROOM hRoomNew);
BOOL DungeonTestRoomCanUnTile(SACT* ptAct, HROOM hRoom);
HROOM DungeonGetFirstRingRoom(SACT* ptAct);
HROOM DungeonGetNextRingRoom(SACT* ptAct, HROOM hRoom);
// The room and tile at which a unit enters a level by a warp kind, and a free
// subtile there for a unit of the size.
HROOM DungeonFindWarpRoom(SACT* ptAct, LEVELID eLevelId, int32_t nWarp, int32_t* pnTileX, int32_t* pnTileY);
HROOM DungeonFindSpawnLocation(SACT* ptAct, LEVELID eLevelId, int32_t nWarp, int32_t* pnX, int32_t* pnY,
                               int32_t nUnitSize);
void DungeonFreeUnusedLevels(SACT* ptAct);
int32_t DrlgCountLevelRooms(SACT* ptAct, LEVELID eLevelId);
// Every room of a level, also those that spawn nothing: what a count of the
// level's populated rooms reaches once every room was populated.
int32_t DungeonCountAllLevelRooms(SACT* ptAct, LEVELID eLevelId);
LEVELID DungeonGetActStartLevel(SACT* ptAct);
SDRLG* DungeonGetActDrlg(SACT* ptAct);
SENVIRONMENT* DungeonGetActEnvironment(SACT* ptAct);
HPALUPOOL DungeonGetActPool(SACT* ptAct);
LEVELID DungeonGetChosenTombLevel(SACT* ptAct);
// The level ids whose bits are set in a portal-level mask, in a block of the
// pool; null and 0 for an empty mask.
void DungeonGetPortalLevelsFromMask(HPALUPOOL hPool, uint32_t dwMask, LEVELID** ppeLevels, int32_t* pnCount);

// ---------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------

// An active room made from a generated room: linked first in the act, in its
// near rooms' near arrays and in the generated room.
HROOM DungeonAllocRoom(SACT* ptAct, SDRLGROOM* ptDrlgRoom, const SCOORDS* ptCoords, SDRLGTILES* ptTiles,
                       uint32_t dwSeed, uint32_t dwFlags);
// Unlinks and frees an active room of the act; a room not in the act is fatal.
void DungeonFreeRoom(SACT* ptAct, HROOM hRoom);
int32_t DungeonForEachNearRoom(HROOM hRoom, PFNNEARROOMCALLBACK pfnCallback, void* pUserData);
HROOM DungeonFindNearRoomAtTile(HROOM hRoom, int32_t nTileX, int32_t nTileY, int32_t* pnIndex);
HUNIT DungeonGetRoomUnitsSorted(HROOM hRoom);
void DungeonAddRoomClient(HROOM hRoom, SCLIENT* hClient);
void DungeonRemoveRoomClient(HROOM hRoom, SCLIENT* hClient);
int32_t DungeonCountRoomIdleFrames(HROOM hRoom);
BOOL DungeonAreNearRoomsPopulated(HROOM hRoom);
void DungeonPushRoomCorpseId(HROOM hRoom, uint32_t dwUnitId);
SCOLLISIONMAP* DungeonGetRoomCollision(HROOM hRoom);
void DungeonSetRoomCollision(HROOM hRoom, SCOLLISIONMAP* ptCollisionMap);
BOOL DungeonAreRoomsAdjacent(HROOM hFirst, HROOM hSecond);
BOOL DungeonTestRoomTile(HROOM hRoom, int32_t nTileX, int32_t nTileY);
int32_t DungeonGetRoomTileShape(HROOM hRoom);
void DungeonGetRoomGameRect(HROOM hRoom, RECT* prc);
void DungeonGetRoomScreenRect(HROOM hRoom, RECT* prc);

// Answers about the generated room behind an active room.
SDRLGROOM* DungeonGetRoomDrlgRoom(HROOM hRoom);
LEVELID DungeonGetRoomSpawnLevelId(HROOM hRoom);
BOOL DungeonIsRoomOutdoors(HROOM hRoom);
BOOL DungeonTestRoomNoPopulate(HROOM hRoom);
void* DungeonGetRoomPresetUnits(HROOM hRoom);
int32_t* DungeonGetLevelSpecialPoints(HROOM hRoom);
SDRLGTILE* DungeonGetRoomFloorTiles(HROOM hRoom, int32_t* pnCount);
SDRLGTILE* DungeonGetRoomWallTiles(HROOM hRoom, int32_t* pnCount);
SDRLGTILE* DungeonGetRoomShadowTiles(HROOM hRoom, int32_t* pnCount);
void DungeonGetRoomLight(HROOM hRoom, uint8_t* pbIntensity, uint8_t* pbRed, uint8_t* pbGreen,
                         uint8_t* pbBlue);
void DungeonSetRoomReleaseFlag(HROOM hRoom, BOOL bAllow);
BOOL DungeonTestRoomOutsideRings(HROOM hRoom);
BOOL DungeonTestOutdoorRoomNoPopulate(HROOM hRoom);
const char* DungeonGetRoomPresetName(HROOM hRoom);
LEVELID DungeonGetWarpLevelId(HROOM hRoom, int32_t nWarpId);
HUNIT DungeonGetWarpDestTile(HROOM hRoom, int32_t nWarpId, const SWARPDEF** ppctWarpDef);
void DungeonSetRoomWarpsEnabled(HROOM hRoom, BOOL bEnabled);
const SWARPDEF* DungeonGetRoomWarpDef(HROOM hRoom, HUNIT hWarpUnit);
void DungeonShowWarpTilesFirst(HROOM hRoom, int32_t nWarpId);
void DungeonShowWarpTilesSecond(HROOM hRoom, int32_t nWarpId);
int32_t DungeonGetLogicalRoomAt(HROOM hRoom, int32_t nX, int32_t nY);
SLOGICALROOM* DungeonGetLogicalInfo(HROOM hRoom, int32_t nX, int32_t nY);
SLOGICALROOM* DungeonGetLogicalRooms(HROOM hRoom);
void DungeonUpdateRoomPops(HROOM hRoom, int32_t nX, int32_t nY, BOOL bFlag);
void DungeonGetRoomMarkerPoints(HROOM hRoom, int32_t** ppnPoints, int32_t* pnCount);
void DungeonAnimateRoomTiles(HROOM hRoom);
void DungeonSyncRoomAnimation(SACT* ptAct, HROOM hRoomOld, HROOM hRoomNew);
int32_t DungeonReturnZero();

// Copies the coordinate record; a null room gives zeros and a log line.
void DungeonGetRoomCoords(HROOM hRoom, SCOORDS* ptCoords);
// 1 when the subtile lies in the record's game rectangle.
BOOL DungeonTestCoordsContain(const SCOORDS* ptCoords, int32_t nX, int32_t nY);
void DungeonGetNearRooms(HROOM hRoom, HROOM** ppphRooms, int32_t* pnCount);
// The address of the head of the room's unit list: without a check, and
// asserting the room.
SUNIT** DungeonGetRoomUnitListHead(HROOM hRoom);
SUNIT** DungeonGetRoomUnitList(HROOM hRoom);
// The address of the head of the changed-unit list; bMark also tells the act
// that one of its rooms has changed units.
SUNIT** DungeonGetRoomChangedList(HROOM hRoom, BOOL bMark);
BOOL DungeonTestRoomNoUpdates(HROOM hRoom);
BOOL DungeonIsRoomActive(HROOM hRoom);
HROOM DungeonSetRoomActive(HROOM hRoom, BOOL bActive);
void DungeonIncPlayerUnits(HROOM hRoom);
void DungeonDecPlayerUnits(HROOM hRoom);
int32_t DungeonGetPlayerUnits(HROOM hRoom);
void DungeonAddRoomEvent(HROOM hRoom, int32_t nValue, HUNIT hUnit);
SROOMEVENT* DungeonGetRoomEvents(HROOM hRoom);
void DungeonFreeRoomEvents(HROOM hRoom);
// The level of the room's generated room; 0 for a null room.
LEVELID DungeonGetRoomLevelId(HROOM hRoom);
BOOL DungeonIsRoomInTown(HROOM hRoom);
uint32_t DungeonGetPortalLevelBit(LEVELID eLevelId);

// The town level of an act.
LEVELID DungeonGetActTownLevel(int32_t nAct);

// ---------------------------------------------------------------------------
// Coordinate conversions
// ---------------------------------------------------------------------------

void DungeonTileToGame(int32_t* pnX, int32_t* pnY);
void DungeonGameToScreenCoords(int32_t* pnX, int32_t* pnY);
void DungeonPreciseToScreenCoords(int32_t* pnX, int32_t* pnY);
void DungeonTileToScreenCoords(int32_t* pnX, int32_t* pnY);
void DungeonTileToScreenCorner(int32_t nTileX, int32_t nTileY, int32_t* pnScreenX, int32_t* pnScreenY);
void DungeonGameToScreenCorner(int32_t nX, int32_t nY, int32_t* pnScreenX, int32_t* pnScreenY);
void DungeonScreenToTileCoords(int32_t* pnX, int32_t* pnY);
void DungeonScreenToTileCoordsBiased(int32_t nScreenX, int32_t nScreenY, int32_t* pnTileX, int32_t* pnTileY);
void DungeonScreenToGameCoords(int32_t* pnX, int32_t* pnY);
void DungeonScreenToGameCoordsBiased(int32_t nScreenX, int32_t nScreenY, int32_t* pnX, int32_t* pnY);
void DungeonScreenToPreciseCoords(int32_t* pnX, int32_t* pnY);
