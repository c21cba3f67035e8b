#pragma once
// What the object code offers the rest of the server: the object class
// handler of the event wheel, object units, the special preset objects, the
// object regions and what a client is told about an object.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;

// The object class handler of the event wheel.
void ObjModeRunEvent(SGAMEDATA* ptGame, HUNIT hObject, int32_t eEventType);

// Object units: made once their record and type data exist, freed, reset
// when the interacting player goes away, and all freed with a game.
void ObjectInit(SGAMEDATA* ptGame, HUNIT hObject, uint32_t dwUnitId, HROOM hRoom, int32_t nX, int32_t nY);
void ObjectFree(SGAMEDATA* ptGame, HUNIT hObject);
void ObjModeReset(SGAMEDATA* ptGame, HUNIT hObject);
void ObjectFreeAll(SGAMEDATA* ptGame);

// The special preset unit of an object class above 573, or NULL.
HUNIT ObjectCreatePresetStuff(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY,
                              int32_t nMode);

// The object regions of a game: made at game creation (the result is the
// object seed, the low word of one draw from the game seed), freed at its end.
uint32_t ObjRgnCreate(SGAMEDATA* ptGame);
void ObjRgnFree(SGAMEDATA* ptGame);

// A per-client update of a changed object.
void ObjModeUpdateClient(SGAMEDATA* ptGame, HUNIT hObject, SCLIENT* ptClient);

// The objects of a room that becomes active for the first time.
void ObjectPopulateRoom(SGAMEDATA* ptGame, HROOM hRoom);

// Ends a player's interaction with an object.
void ObjModeEndInteraction(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject);
