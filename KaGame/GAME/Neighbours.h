#pragma once
// Stand-ins for the services of the player, item, monster, object, missile and
// quest subsystems that the games call. Those subsystems are not built yet:
// each operation here keeps the name and arguments its callers use and does
// the least that lets a game run without units (documented per function).
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;

// Class handlers of the event wheel: run one event of a unit of their class.
// Stand-ins: no unit behaviour exists yet, so an event does nothing.
void PlayerDoEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue);
void MonModeRunEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue);
void ObjModeRunEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue);
void MissModeDoFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue);
void ITEMSFireEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue);

// Monster and object regions. Stand-ins: no regions are kept; the object
// region creation still makes its one draw from the game seed, so the object
// seed and every later draw are what they will be.
void MonRegionCreateAll(SGAMEDATA* ptGame);
void MonRegionFreeAll(SGAMEDATA* ptGame);
uint32_t ObjRgnCreate(SGAMEDATA* ptGame);
void ObjRgnFree(SGAMEDATA* ptGame);

// Quests. Stand-ins: a game has no quest records and no timers yet.
void QUESTSInitGame(SGAMEDATA* ptGame);
void QUESTSFreeGame(SGAMEDATA* ptGame);
void QUESTSRunTimers(SGAMEDATA* ptGame);
// The quest switch a debugging export reaches.
void QUESTSDisablePickSet();
// Sends a notice text (at most 255 characters) to every client of the game.
void PlayerMsgBroadcastNotice(SGAMEDATA* ptGame, const char* szText, int32_t nFlag);

// Skills on the server. Stand-in: performing a skill comes with the skill
// service; nothing is done (0).
int32_t SkillsSrvDo(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, int32_t nOne,
                    int32_t nZero1, int32_t nZero2);
