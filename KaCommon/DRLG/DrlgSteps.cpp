// Empty steps of the outdoor generators and the outdoor layout: the act, level
// and room code runs them in order, and each does nothing until its generator
// is built beyond what is written here: the level initialisation places the
// level. Outdoor levels therefore have only the rooms that callers give them.
// The maze steps live with the maze generator.
#include "KaCommon/DRLG/DrlgSteps.h"

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DRLG/DrlgLogic.h"

void DrlgLayoutActOutdoors(SDRLG* /*ptDrlg*/) {}
void OutdoorInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void DrlgInitOutdoorLevel(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void OutdoorFreeLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}

BOOL DrlgTestOutdoorRoomNoPopulate(SDRLGROOM* /*ptDrlgRoom*/)
{
    return 0;
}
void OutdoorAllocRoomData(SDRLGROOM* /*ptDrlgRoom*/) {}
void OutdoorFreeRoomData(SDRLGROOM* /*ptDrlgRoom*/) {}
