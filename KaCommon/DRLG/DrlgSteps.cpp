// Empty steps of the level generators, room tiles, warps and the outdoor
// layout: the act, level and room code runs them in order, and each does
// nothing until its generator is built beyond what is written here: the three
// level initialisations place the level, the room tile steps keep the room's
// flags, seed and release count, and grids are plain cell blocks. Levels
// therefore have only the rooms, and rooms only the tiles, that callers give
// them.
#include "KaCommon/DRLG/DrlgSteps.h"

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DRLG/DrlgLogic.h"

void DrlgLayoutActOutdoors(SDRLG* /*ptDrlg*/) {}
void MazeInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void MazeLevelGenerate(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void MazeResetLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}
void OutdoorInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void DrlgInitOutdoorLevel(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void OutdoorFreeLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}

const char* DrlgGetRoomPresetName(SDRLGROOM* /*ptDrlgRoom*/)
{
    return "None";
}
BOOL DrlgTestOutdoorRoomNoPopulate(SDRLGROOM* /*ptDrlgRoom*/)
{
    return 0;
}
void OutdoorAllocRoomData(SDRLGROOM* /*ptDrlgRoom*/) {}
void OutdoorFreeRoomData(SDRLGROOM* /*ptDrlgRoom*/) {}
