#pragma once
// What the act-4 quest scripts and the quest hooks reach of one another:
// quest 23's end of the game (read by quest 29), the marker objects of
// quest 23 and the work-object of quest 24 (object event 7).
#include "KaGame/QUESTS/QuestsInternal.h"

// Quest 23's boss died in this game (FALSE without quest 23 of this making).
BOOL A4Q2IsGameOver(SGAMEDATA* ptGame);
// A marker object (class 131) in level 108 calls up its superunique.
void A4Q2MarkerHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
// The work-object (class 376) holds its mode and drops its waves.
void A4Q3WorkObjectDrops(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
