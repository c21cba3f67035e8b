#pragma once
// The steps of the map generator that the level generators, room activation
// and the act's outdoor layout carry out. The act and level code calls them
// at their places; each is an empty step until its generator is built.
#include "KaCommon/DRLG/Drlg.h"

// Room activation: the four ring lists of a new act record.
void DrlgInitActivateLists(SDRLG* ptDrlg);
// The act's outdoor layout, once per act record.
void DrlgLayoutActOutdoors(SDRLG* ptDrlg);
// Maze levels: initialisation, generation and the release hook.
void MazeInitLevel(SDRLGLEVEL* ptDrlgLevel);
void MazeLevelGenerate(SDRLGLEVEL* ptDrlgLevel);
void MazeResetLevel(SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags);
// Preset levels: initialisation, generation, the release hook and the map
// regions.
void DrlgInitPresetLevel(SDRLGLEVEL* ptDrlgLevel);
void DrlgGeneratePresetLevel(SDRLGLEVEL* ptDrlgLevel);
void DrlgFreePresetLevel(SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags);
void PresetFreeLevelRegions(SDRLGLEVEL* ptDrlgLevel);
// Outdoor levels: initialisation, generation and the release hook.
void OutdoorInitLevel(SDRLGLEVEL* ptDrlgLevel);
void DrlgInitOutdoorLevel(SDRLGLEVEL* ptDrlgLevel);
void OutdoorFreeLevel(SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags);
// A room's warp links to other levels.
void DrlgFreeRoomWarpLinks(HPALUPOOL hPool, SDRLGROOM* ptDrlgRoom);

struct SWARPDEF;
struct SLOGICALROOM;

// Room activation: the rings of client references and the active rooms
// built at a tile.
void DrlgActivateChangeRoom(SDRLGROOM* ptDrlgRoomOld, SDRLGROOM* ptDrlgRoomNew);
void DrlgActivateRoomAtTile(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                            SDRLGROOM* ptDrlgRoomHint);
void DrlgDeactivateRoomAtTile(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nTileX, int32_t nTileY,
                              SDRLGROOM* ptDrlgRoomHint);
HROOM DrlgGetActiveRoomAtTile(SDRLG* ptDrlg, int32_t nTileX, int32_t nTileY);
HROOM DrlgGetFirstRingRoom(SDRLG* ptDrlg);
HROOM DrlgGetNextRingRoom(SDRLG* ptDrlg, HROOM hRoom);
BOOL DrlgTestRoomCanUnTile(SDRLGROOM* ptDrlgRoom);
// Generated rooms: preset names, the outdoor no-populate bit and the logical
// regions.
const char* DrlgGetRoomPresetName(SDRLGROOM* ptDrlgRoom);
BOOL DrlgTestOutdoorRoomNoPopulate(SDRLGROOM* ptDrlgRoom);
int32_t DrlgGetLogicalRegionId(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY);
SLOGICALROOM* DrlgGetLogicalRegion(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY);
SLOGICALROOM* DrlgGetLogicalRegions(SDRLGROOM* ptDrlgRoom);
// Warps between levels and animated tiles.
HROOM DrlgFollowWarp(SDRLGROOM* ptDrlgRoom, int32_t nWarpId, int32_t* pnBackId, const SWARPDEF** ppctBackDef);
void DrlgSetWarpsEnabled(SDRLGROOM* ptDrlgRoom, BOOL bEnabled);
const SWARPDEF* DrlgGetRoomWarpDef(SDRLGROOM* ptDrlgRoom, HUNIT hWarpUnit);
void DrlgShowWarpTilesFirst(int32_t nWarpId, SDRLGROOM* ptDrlgRoom);
void DrlgShowWarpTilesSecond(int32_t nWarpId, SDRLGROOM* ptDrlgRoom);
HROOM DrlgFindWarpRoom(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nWarp, int32_t* pnTileX, int32_t* pnTileY);
void DrlgAnimateRoomTiles(SDRLGROOM* ptDrlgRoom);
void DrlgSyncAnimatedTiles(SDRLGROOM* ptDrlgRoomOld, SDRLGROOM* ptDrlgRoomNew);
// Preset rooms: marker points and pops.
void PresetGetRoomPoints(SDRLGROOM* ptDrlgRoom, int32_t** ppnPoints, int32_t* pnCount);
void PresetUpdatePops(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, BOOL bForce);
