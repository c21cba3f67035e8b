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

// One item's update for a client: 1 when something was sent or handled.
int32_t sInvModeSendItemUpdate(HUNIT hOwner, HUNIT hItem, int32_t nIgnored, SCLIENT* ptClient);
// Clears one item's update marks (store bits, command flags, transient item
// flags).
void InvModeResetItemFlags(int32_t nIgnored, HUNIT hItem);
// TRUE while the unit has trade marks or item updates waiting.
BOOL InvModeHasPendingUpdates(SGAMEDATA* ptGame, HUNIT hUnit);
// The inventory check of the client join and the save writer: always TRUE.
BOOL InvModeReturnTrue(HUNIT hUnit);
