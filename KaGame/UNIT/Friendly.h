#pragma once
// Declaring and ending a player's hostility toward another player.
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

// Both make sure hPlayer has a record about hOther first, then set or clear
// its hostile flag and tell every live player. hPlayer must be a player.
BOOL FriendlySetHostile(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther);
BOOL FriendlyClearHostile(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther);
