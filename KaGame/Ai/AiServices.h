#pragma once
// What the monster AI offers the rest of the server.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SPRESETPATH;
struct SGAMEDATA;

// The class that the monster's summoning creates; 0 for a unit that is not a
// monster or has no monster data.
int32_t AIGetSpawnClass(HUNIT hMonster);

// The slot that holds a monster's NPC script; NULL for any other unit or a
// monster without an AI record.
SPRESETPATH** AIGetNpcScriptSlot(HUNIT hUnit);

// The owner link of a monster (its summoner or master): the owner unit, null
// when it has none or it is gone; its id (-1 for none) and type; and setting
// it (an id of -1 clears it).
HUNIT AIGetOwner(SGAMEDATA* ptGame, HUNIT hMonster);
void AIGetOwnerId(HUNIT hMonster, uint32_t* pdwOwnerId, int32_t* peOwnerType);
void AISetOwner(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwOwnerId, int32_t eOwnerType, BOOL bFlag1,
                BOOL bFlag2);
