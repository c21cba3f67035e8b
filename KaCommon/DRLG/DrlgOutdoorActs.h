#pragma once
// The outdoor generators of acts 0, 3 and 4, run by an outdoor level's
// initialisation once its grids and outline exist. A generator answering 0
// has met data that does not fit (reported); the level then gets no rooms.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgTileSub.h"

BOOL OutdoorWildGenerate(SDRLGLEVEL* ptDrlgLevel);
void OutdoorAct3Generate(SDRLGLEVEL* ptDrlgLevel);
BOOL OutdoorSiegeGenerate(SDRLGLEVEL* ptDrlgLevel);

// An act-0 outdoor room: the level's paths drawn two tiles wide into the
// roads grid (made here, over the room grown by one tile), and the road tiles
// that result written into the room's floor grid.
void OutdoorWildDrawRoads(SDRLGROOM* ptDrlgRoom, SDRLGGRID* ptRoads, SDRLGGRID* ptFloors);

// The grid substitution of a kind with the generator's own fit test and tile
// translation (either may be null).
void OutdoorApplyGridSubstWith(SDRLGLEVEL* ptDrlgLevel, int32_t nKind, int32_t nBase, PFNGRIDSUBTEST pfnTest,
                               PFNGRIDSUBMAP pfnMap);
