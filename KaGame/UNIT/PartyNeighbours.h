#pragma once
// Stand-ins for what the parties and relations call of services not built
// yet. Each keeps the name and arguments its callers use; documented per
// function.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

// The party id of a player that belongs to a game (PartyGetPartyId);
// PARTY_NONE for a null unit, a unit without a game or a non-player. As the
// unit relations will answer it.
uint16_t SUnitGetPartyId(HUNIT hUnit);
// Dead: null, the dead bit 0x10000 of the first flag word, neither player
// nor monster, mode 0 or the dead mode of its type. As the unit modes will
// answer it.
BOOL SUnitIsDead(HUNIT hUnit);
// The party screen's relation entries between the player and the others.
// Stand-in: the party screen does not exist yet, so there is nothing to
// refresh.
void PartyScreenRefreshRelations(SGAMEDATA* ptGame, HUNIT hPlayer);
// Adds to a gold stat (14 carried, 15 stash), clamped to 0 and to the
// player's limit of that stat. Stand-in for the player's trade code: the
// stat changes, and nothing is sent.
void PlayerTradeAddGold(HUNIT hPlayer, int32_t nGoldStat, int32_t nAmount);
