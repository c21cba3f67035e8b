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
