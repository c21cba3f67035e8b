#pragma once
// What the inventory modes offer the rest of the server.
#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;

// After a unit's state went out to the clients: clears its changed mark and
// the transient flags of the items of its inventory (nothing for a unit
// without one).
void InvModeClearItemFlags(SGAMEDATA* ptGame, HUNIT hUnit);
