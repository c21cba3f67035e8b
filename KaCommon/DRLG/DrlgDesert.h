#pragma once
// The outdoor levels of act index 1: exits and borders, the fixed centre
// pieces, grid substitutions, the exit onward and the set pieces.
#include "KaCommon/DRLG/Drlg.h"

// Fills the level's cells; 0 (reported) when a piece the level cannot do
// without finds no place, after which the level gets no rooms.
BOOL DesertGenerateLevel(SDRLGLEVEL* ptDrlgLevel);
