#pragma once
// The steps of the map generator that the level generators, the room tiles,
// warps, cell grids and the act's outdoor layout carry out. The act, level,
// room and activation code calls them at their places; each is defined with
// its generator (DrlgMaze.cpp, DrlgPresetLevel.cpp, DrlgPresetRoom.cpp,
// DrlgOutdoor.cpp, DrlgRoomTile.cpp).
#include "KaCommon/DRLG/Drlg.h"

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
// Preset rooms: marker points and pops.
void PresetGetRoomPoints(SDRLGROOM* ptDrlgRoom, int32_t** ppnPoints, int32_t* pnCount);
void PresetUpdatePops(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, BOOL bForce);
