#pragma once
// What the object source files share among themselves.
#include <cstdint>

#include "KaGame/OBJECTS/ObjectServices.h"

struct SOBJECTREGION;

// Whether most rooms of a level have been populated (more than 96 in 128).
BOOL ObjRgnLateInLevel(const SOBJECTREGION* ptRegion);

// A draw below n from the game's object seed (0 without drawing when n is
// not positive).
uint32_t ObjectDrawBelow(SGAMEDATA* ptGame, int32_t nRange);
uint32_t ObjectDraw(SGAMEDATA* ptGame);

// Frames the animation of a mode lasts, plus one.
int32_t ObjectModeFrames(const SOBJECTDATA* ptTypeData, int32_t nMode);
// Schedules an object event nFrames after the current frame.
void ObjectAddEvent(SGAMEDATA* ptGame, HUNIT hObject, int32_t eEvent, int32_t nFrames);
// Mode 1 (the object operates), ending by event 1 after the mode-1 animation.
void ObjectStartOperating(SGAMEDATA* ptGame, HUNIT hObject);
// Unit flag 0x2 from the selectable column of the object's mode.
void ObjectSetSelectable(HUNIT hObject);

// The unit id in an object's first link node (its current user), -1 free.
void ObjectSetUserSlot(HUNIT hObject, uint32_t dwUnitId);
uint32_t ObjectGetUserSlot(HUNIT hObject);

// Operate functions and events that live in their own files.
int32_t ObjModeOperateShrine(SOBJECTPARAM* ptParam);
void ObjEventFunc05(SGAMEDATA* ptGame, HUNIT hObject);
int32_t ObjOperateFunc17(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc22(SOBJECTPARAM* ptParam);
void ObjModeWellRegenerate(SGAMEDATA* ptGame, HUNIT hObject);
int32_t ObjOperateFunc15(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc16(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc23(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc27(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc34(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc43(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc46(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc47(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc50(SOBJECTPARAM* ptParam);
void ObjEventFunc11(SGAMEDATA* ptGame, HUNIT hObject);
int32_t ObjOperateFunc01(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc03(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc04(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc05(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc14(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc19(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc20(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc26(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc33(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc48(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc51(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc68(SOBJECTPARAM* ptParam);
void ObjEventFunc09(SGAMEDATA* ptGame, HUNIT hObject);
void ObjEventFunc10(SGAMEDATA* ptGame, HUNIT hObject);
// Traps and hurting objects: the fire of a burning object on the players
// near it, a floor trap's cycle (event 3), firing a trap (event 4), the
// explosive object (operate 7) and the object that hurts its user (30).
void ObjTrapBurnPlayers(SGAMEDATA* ptGame, HUNIT hObject);
void ObjEventFunc03(SGAMEDATA* ptGame, HUNIT hObject);
void ObjModeFireTrap(SGAMEDATA* ptGame, HUNIT hObject);
// The trap type that fires for a trap of the type in the level: early levels
// fire the fire-bolt trap (2) instead of some types.
int32_t ObjTrapResolveType(int32_t nType, int32_t nLevel);
int32_t ObjOperateFunc07(SOBJECTPARAM* ptParam);
int32_t ObjOperateFunc30(SOBJECTPARAM* ptParam);

// Object events and their count.
constexpr int32_t OBJ_EVENT_HURT = 0;
constexpr int32_t OBJ_EVENT_ENDOPERATE = 1;
constexpr int32_t OBJ_EVENT_WELL = 2;
constexpr int32_t OBJ_EVENT_FLOORTRAP = 3;
constexpr int32_t OBJ_EVENT_SHRINE = 5;
constexpr int32_t OBJ_EVENT_MESSAGE = 6;
constexpr int32_t OBJ_EVENT_QUEST = 7;
constexpr int32_t OBJ_EVENT_LIGHTS = 8;
constexpr int32_t OBJ_EVENT_HURTTREASURE = 9;
constexpr int32_t OBJ_EVENT_DELAYEDTREASURE = 10;
constexpr int32_t OBJ_EVENT_PARTNERPORTAL = 11;
