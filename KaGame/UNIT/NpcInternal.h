#pragma once
// Shared between the store and the service files of the town characters.
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaGame/UNIT/Npc.h"

struct SNPCPROXY;

// The highest store level in normal difficulty by act.
constexpr int32_t NPC_STORE_LEVEL_CAPS[] = {12, 20, 28, 36, 45};

// The NPC with this id when it is the player's interaction partner.
HUNIT sNpcGetPartner(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId);
// The player's quest record of the game's difficulty, or NULL.
HQUESTRECORD sNpcQuestRecord(SGAMEDATA* ptGame, HUNIT hPlayer);
// Shows the NPC's store, or the player's gamble offers.
void sNpcOpenStore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, BOOL bRefill, BOOL bGamble);
// Restores an item (durability, stack, charges), telling the owner if any.
void sNpcRepairItem(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hOwner);
// Builds the hireling names of a seller once.
void sNpcBuildHireNames(SGAMEDATA* ptGame, int32_t nNpcClass, SNPCPROXY* ptEntry);
// The item onto a free place of an inventory's page (the unit's own when
// ptInventory is NULL); FALSE with the item held nowhere when none is free.
BOOL sNpcPlaceInGrid(SGAMEDATA* ptGame, HUNIT hUnit, SINVENTORY* ptInventory, HUNIT hItem, uint8_t nPage);
