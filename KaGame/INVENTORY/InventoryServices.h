#pragma once
// What the inventory modes offer the rest of the server.
#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;
struct SINVENTORY;

// After a unit's state went out to the clients: clears its changed mark and
// the transient flags of the items of its inventory (nothing for a unit
// without one).
void InvModeClearItemFlags(SGAMEDATA* ptGame, HUNIT hUnit);

// Sends a client the item updates of an inventory (NULL: the owner's own).
void InvModeSendItemUpdates(SGAMEDATA* ptGame, HUNIT hOwner, SCLIENT* ptClient, SINVENTORY* ptInventory);
