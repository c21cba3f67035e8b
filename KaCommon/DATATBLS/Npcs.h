#pragma once
// The town characters' trade multipliers, table "npc": one row per monster
// class that trades, read by the price rules.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int NPC_QUEST_BONUSES = 3; // the letters A, B, C

// One row of "npc", 76 bytes; also the compiled file's row layout.
struct SNPCSTATS
{
    int32_t nNpc;                              // 0  `npc` (monstats row, -1 none)
    int32_t nSellMult;                         // 4  `sell mult`: what the player pays
    int32_t nBuyMult;                          // 8  `buy mult`: what the player is paid
    int32_t nRepMult;                          // 12 `rep mult`
    int32_t nQuestFlag[NPC_QUEST_BONUSES];     // 16 `questflag A` .. `C` (a quest, 0 none)
    int32_t nQuestSellMult[NPC_QUEST_BONUSES]; // 28 `questsellmult A` .. `C`
    int32_t nQuestBuyMult[NPC_QUEST_BONUSES];  // 40 `questbuymult A` .. `C`
    int32_t nQuestRepMult[NPC_QUEST_BONUSES];  // 52 `questrepmult A` .. `C`
    int32_t nMaxBuy[NUM_DIFFICULTIES];         // 64 `max buy`, `max buy (N)`, `max buy (H)`
};
static_assert(sizeof(SNPCSTATS) == 76);
static_assert(offsetof(SNPCSTATS, nSellMult) == 4);
static_assert(offsetof(SNPCSTATS, nBuyMult) == 8);
static_assert(offsetof(SNPCSTATS, nRepMult) == 12);
static_assert(offsetof(SNPCSTATS, nQuestFlag) == 16);
static_assert(offsetof(SNPCSTATS, nQuestSellMult) == 28);
static_assert(offsetof(SNPCSTATS, nQuestBuyMult) == 40);
static_assert(offsetof(SNPCSTATS, nQuestRepMult) == 52);
static_assert(offsetof(SNPCSTATS, nMaxBuy) == 64);

// Monster-table step "npc" and its release.
void DataTablesLoadNpcs(void* pArchive);
void DataTablesFreeNpcs();

// The first npc row whose `npc` is the class, or null (also without a table).
const SNPCSTATS* DataTablesFindNpcStats(int32_t nClass);
