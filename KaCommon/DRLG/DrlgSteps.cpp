// Empty steps of the maze generator: the act, level and room code runs them in
// order, and each does nothing until the generator is built beyond what is
// written here: the level initialisation places the level. Maze levels
// therefore have only the rooms that callers give them.
#include "KaCommon/DRLG/DrlgSteps.h"

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DRLG/DrlgLogic.h"

void MazeInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void MazeLevelGenerate(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void MazeResetLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}
