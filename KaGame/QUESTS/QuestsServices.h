#pragma once
// What the quests offer the rest of the server: a game's quests, their
// timers, a unit's quest links and the hooks that acts and presets call.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SPRESETPATH;
struct SQUESTUNITLINK;

// A game's quests: made once per game before any player joins, freed with it.
void QUESTSInitGame(SGAMEDATA* ptGame);
void QUESTSFreeGame(SGAMEDATA* ptGame);

// Runs the due quest timers (every 20 frames).
void QUESTSRunTimers(SGAMEDATA* ptGame);

// The quest switch that a debugging export reaches.
void QUESTSDisablePickSet();

// Frees every node of a unit's quest links.
void QUESTSFreeUnitLinks(SGAMEDATA* ptGame, SQUESTUNITLINK* ptFirst);

// Hands a preset object's script to its quest.
void QUESTSPresetObjectPlaced(SGAMEDATA* ptGame, HUNIT hUnit, SPRESETPATH* ptScript);

// TRUE when a quest keeps the player out of the level he is about to enter.
BOOL QUESTSIsLevelEntryBlocked(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nFromLevel, int32_t nToLevel);

// Runs right after an act record is created.
void A2Q3OnActCreated(SGAMEDATA* ptGame, int32_t nAct);

// A unique monster is being stored as an inactive unit.
void QUESTSUnitDeactivated(SGAMEDATA* ptGame, HUNIT hUnit);
// Whether the act-4 quest keeps monsters out of level 108.
BOOL A4Q2IsSpawnBlocked(SGAMEDATA* ptGame);
// Sends the player the quest list of an act's town characters (0x91), and
// starts quest 4 of act 1 for the player.
void QUESTSSendNpcQuestList(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAct);
void A1Q4StartQuest(SGAMEDATA* ptGame, HUNIT hPlayer);

// Tells the dead monster's linked quests of the kill.
void QUESTSMonsterKilled(SGAMEDATA* ptGame, HUNIT hKiller, HUNIT hVictim);

// Links a unit (a quest item) to quest nQuest of the game.
void QUESTSAttachUnitToQuest(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nQuest);
