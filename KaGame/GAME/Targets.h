#pragma once
// The game's target lists: lists 0..7 belong to one player each (the player
// first, then the units under his control); lists 8 and 9 hold units that
// belong to no player. A unit is on at most one list; its target-list
// number says which (UNIT_NO_TARGET_LIST for none).
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;

// The regular (player) lists and the two lists of units without a player.
constexpr int32_t TARGETS_PLAYER_LISTS = 8;
constexpr int32_t TARGETS_LIST_PLAYERSIDE = 8; // monsters of the players' side
constexpr int32_t TARGETS_LIST_NEUTRAL = 9;    // neutral monsters
constexpr int32_t TARGETS_MAX_CLIENTS = 8;

// One listed unit, from the game pool.
struct STARGETNODE
{
    HUNIT hUnit;
    int32_t nValue; // given when the unit was listed; 0 for a player's own node
    STARGETNODE* ptNext;
    STARGETNODE* ptPrev;
};

// A free regular list for a player on none (nothing when all eight are used
// or the game has more than eight clients).
void TargetsCreatePlayerList(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nValue);
// A player or monster on no list goes behind the player of regular list nList.
void TargetsAddTarget(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nValue, int32_t nList);
// A player or monster on no list goes to the head of list 8 or 9.
void TargetsAddTargetEx(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nValue, int32_t nList);
// Takes the unit off its list. A player's own list goes with him: every
// unit of it is then on none. TargetsFreePlayerList is the same for the
// freeing of a player.
void TargetsFreePlayerList(SGAMEDATA* ptGame, HUNIT hPlayer);
void TargetsRemoveUnit(SGAMEDATA* ptGame, HUNIT hUnit);
