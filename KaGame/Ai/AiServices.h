#pragma once
// What the monster AI offers the rest of the server.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SPRESETPATH;

// The class that the monster's summoning creates; 0 for a unit that is not a
// monster or has no monster data.
int32_t AIGetSpawnClass(HUNIT hMonster);

// The slot that holds a monster's NPC script; NULL for any other unit or a
// monster without an AI record.
SPRESETPATH** AIGetNpcScriptSlot(HUNIT hUnit);
