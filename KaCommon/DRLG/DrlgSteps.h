#pragma once
// The steps of the map generator that the level generators, the room tiles,
// warps, cell grids and the act's outdoor layout carry out. The act, level,
// room and activation code calls them at their places; each is an empty step
// (or does only the bookkeeping its callers rely on: flags, seeds, counts,
// plain grids) until its part of the generator is built.
#include "KaCommon/DRLG/Drlg.h"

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

struct SWARPDEF;

// Generated rooms: preset names and the outdoor no-populate bit.
const char* DrlgGetRoomPresetName(SDRLGROOM* ptDrlgRoom);
BOOL DrlgTestOutdoorRoomNoPopulate(SDRLGROOM* ptDrlgRoom);
// The type data of outdoor and preset rooms, made with the room and freed
// with it.
void OutdoorAllocRoomData(SDRLGROOM* ptDrlgRoom);
void OutdoorFreeRoomData(SDRLGROOM* ptDrlgRoom);
void PresetAllocRoomData(SDRLGROOM* ptDrlgRoom);
void PresetFreeRoomData(SDRLGROOM* ptDrlgRoom);
// The first preparation of a preset room's units; marks the room prepared.
void PresetInitRoomUnits(SDRLGROOM* ptDrlgRoom);
// The tiles of a room: its tile files (marked loaded), the room seeded again
// from its seed word and prepared by type, its tile lists (marked built), and
// their release (the active room freed unless bKeep, the tiles let go and
// counted, a server's room marked released).
void RoomTileLoadFiles(SDRLGROOM* ptDrlgRoom);
void RoomTileInitRoom(SDRLGROOM* ptDrlgRoom);
void RoomTileBuildRoom(SDRLGROOM* ptDrlgRoom);
void RoomTileReleaseRoom(SDRLGROOM* ptDrlgRoom, BOOL bKeep);
void RoomTileFreeTiles(SDRLGROOM* ptDrlgRoom);
// The lvlwarp row of a level's exit for a direction.
const SWARPDEF* DrlgGetLevelWarpDef(SDRLGLEVEL* ptDrlgLevel, int32_t nExit, char cDirection);

// A grid of 32-bit cells with a row-offset table.
struct SDRLGGRID
{
    int32_t* pnCells;
    int32_t* pnRowOffsets;
    int32_t nWidth;
    int32_t nHeight;
    BOOL bView;
};
// One zeroed block of the pool: the row offsets, then the cells.
void DrlgGridAlloc(HPALUPOOL hPool, SDRLGGRID* ptGrid, int32_t nWidth, int32_t nHeight);
void DrlgGridFree(HPALUPOOL hPool, SDRLGGRID* ptGrid);
BOOL DrlgGridIsValid(const SDRLGGRID* ptGrid);
BOOL DrlgGridContains(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY);
int32_t DrlgGridGetCell(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY);
int32_t* DrlgGridGetCellPtr(SDRLGGRID* ptGrid, int32_t nX, int32_t nY);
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
