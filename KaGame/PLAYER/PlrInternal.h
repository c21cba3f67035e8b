#pragma once
// What the player sources share among themselves.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

// Stats and states the player's regeneration and vitals read.
constexpr int32_t PLAYER_STAT_MANA_REGEN = 26;
constexpr int32_t PLAYER_STAT_MANA_REGEN_PERCENT = 27;
constexpr int32_t PLAYER_STAT_STAMINA_REGEN_PERCENT = 28;
constexpr int32_t PLAYER_STAT_LIFE_REGEN = 74;
constexpr int32_t PLAYER_STAT_LIFE_PERCENT_SENT = 352;
constexpr int32_t PLAYER_STATE_HEALING = 100;
constexpr int32_t PLAYER_STATE_MANA_HEALING = 106;
constexpr int32_t PLAYER_STATE_NO_MANA_REGEN = 85;

// Whether the player's class has a row; its per-frame mana regeneration
// (at least 1, scaled by stat 27), without stat 26.
bool PlayerHasClassRow(HUNIT hPlayer);
int64_t PlayerGetManaRegenPerFrame(HUNIT hPlayer);
