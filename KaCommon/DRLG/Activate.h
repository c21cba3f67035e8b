#pragma once
// Room activation: every generated room counts the references of four rings
// around the rooms where clients stand (ring 0 the room itself, ring k the near
// rooms of ring k - 1). Its status is the lowest ring with references (4 for
// none) and it is listed in its ring's list. Ring 3 loads a room's tiles,
// ring 1 builds its active room, ring 2 rooms are built lazily on a client;
// a client releases a room that drops out of every ring, a server by idle count.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "KaHeaders/KaTypes.h"

// Builds an active room set at this many passes after a build, per side.
constexpr uint8_t DRLG_BUILD_COUNTDOWN_CLIENT = 5;
constexpr uint8_t DRLG_BUILD_COUNTDOWN_SERVER = 7;

// The four ring lists of a new act record, and their release.
void DrlgInitActivateLists(SDRLG* ptDrlg);
void DrlgFreeActivateLists(SDRLG* ptDrlg);
// Takes a room that is about to be freed out of its ring list and out of the
// lazy build's reach.
void DrlgActivateForgetRoom(SDRLGROOM* ptDrlgRoom);

// A client reference moves from one room to another (either may be null).
void DrlgActivateChangeRoom(SDRLGROOM* ptDrlgRoomOld, SDRLGROOM* ptDrlgRoomNew);
// A ring-1 reference without a client on the room at a tile, taken once and
// dropped once.
void DrlgActivateRoomAtTile(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                            SDRLGROOM* ptDrlgRoomHint);
void DrlgDeactivateRoomAtTile(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                              SDRLGROOM* ptDrlgRoomHint);
// Once per frame on a client: builds ring-2 rooms one at a time.
void DrlgActivateUpdate(SDRLG* ptDrlg);
// Active rooms built and generated rooms released, as the last act record
// that ran an update saw them, for clients and servers.
void DrlgGetActivateStats(int32_t* pnClientBuilt, int32_t* pnClientReleased, int32_t* pnServerBuilt,
                          int32_t* pnServerReleased);
// Servers only: whether the game may free the room's active room.
BOOL DrlgTestRoomCanUnTile(SDRLGROOM* ptDrlgRoom);
uint8_t DrlgGetRoomStatus(const SDRLGROOM* ptDrlgRoom);
// Clears (bAllow) or sets the flag that keeps the room's active room, for
// rooms in which scripted units must stay.
void DrlgSetRoomReleaseFlag(SDRLGROOM* ptDrlgRoom, BOOL bAllow);
// The active rooms of rings 0 and 1.
HROOM DrlgGetFirstRingRoom(SDRLG* ptDrlg);
HROOM DrlgGetNextRingRoom(SDRLG* ptDrlg, HROOM hRoom);
// Builds the room's active room when it has none, its tiles first.
void DrlgBuildActiveRoom(SDRLG* ptDrlg, SDRLGROOM* ptDrlgRoom);
HROOM DrlgEnsureActiveRoom(SDRLGROOM* ptDrlgRoom);
// The active room at a tile, generating the level and building the room.
HROOM DrlgGetActiveRoomAtTile(SDRLG* ptDrlg, int32_t nTileX, int32_t nTileY);
