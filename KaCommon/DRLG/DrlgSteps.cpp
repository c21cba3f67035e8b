// Empty steps of the level generators, room activation and the outdoor
// layout: the act and level code runs them in order, and each does nothing
// until its generator is built beyond what is written here: the three level
// initialisations place the level. Levels therefore have only the rooms that
// callers add themselves.
#include "KaCommon/DRLG/DrlgSteps.h"

void DrlgInitActivateLists(SDRLG* /*ptDrlg*/) {}
void DrlgLayoutActOutdoors(SDRLG* /*ptDrlg*/) {}
void MazeInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void MazeLevelGenerate(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void MazeResetLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}
void DrlgInitPresetLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void DrlgGeneratePresetLevel(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void DrlgFreePresetLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}
void PresetFreeLevelRegions(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void OutdoorInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void DrlgInitOutdoorLevel(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void OutdoorFreeLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}
void DrlgFreeRoomWarpLinks(HPALUPOOL /*hPool*/, SDRLGROOM* /*ptDrlgRoom*/) {}
