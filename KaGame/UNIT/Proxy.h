#pragma once
// The NPC proxies of a game: what the town characters keep for the players
// (stores and their refreshes).
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;

// A player moved from one level to another: refreshes the stores of a town
// it left and sends the town's quest list.
void ProxyPlayerChangedLevel(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nOldLevel, int32_t nNewLevel);
// Drops a player's store at an NPC and the player's record.
void ProxyRemovePlayerStores(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
