#pragma once
// File cycles: a level that places one preset several times without naming a
// file takes the preset's map files in turn, starting one after a drawn file.
// Maze rooms and outdoor cells share them.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"

// The next file of the preset in the level: the first call makes the cycle
// with nFiles files and a start drawn below nFiles from the level's seed (no
// draw for a count that is not positive), and every call steps it on by one.
// A preset without files is reported and gives file 0.
int32_t DrlgNextCycleFile(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nFiles);
