#pragma once
// What the act-3 quest scripts, the quest hooks and the town characters'
// think functions reach of one another: the chest of quest 15, quest 16's
// item counts and linked objects, quest 17's boss and its NPC's walk, quest
// 18's target, quest 19's targets and gate, quest 20's objects and quest
// 28's walking NPC.
#include <cstdint>

#include "KaGame/QUESTS/QuestsInternal.h"

struct SOBJECTINITPARAM;
struct SPRESETPATH;
struct SUNITPOINT;

// Hands a filled NPC path list to the NPC's AI once (an empty holder, or
// one already given, hands nothing).
void A3NpcTakeScript(SPRESETPATH** pptHolder, uint8_t* pbGiven, HUNIT hNpc);

// Quest 15: the chest object's mode when it is set up (init function 23).
void A3Q1ChestInit(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);

// Quest 16: a target of quest 19 dropped that many "qf1"; the linked object
// (class 367) takes its mode again.
void A3Q2FirstItemDropped(SGAMEDATA* ptGame, int32_t nCount);
// How many players carry the item of quest 16 (0 for other codes or without
// the quest).
int32_t A3Q2CarrierCount(SGAMEDATA* ptGame, uint32_t dwCode);
void A3Q2LinkedRestore(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);

// Quest 17: it is calling up its own boss right now (its NPC hooks are
// services).
BOOL A3Q3IsSpawningBoss(SGAMEDATA* ptGame);

// Quest 18: a unique placed in act 3 (TRUE when it became the target); a
// unit linked to it stored away with its room.
BOOL A3Q4UniquePlaced(SQUESTINFO* pQuest, HUNIT hMonster);
void A3Q4UnitStored(SQUESTINFO* pQuest, HUNIT hUnit);

// Quest 19: a superunique linked to it was placed; its gate is open; the
// entry test of level 100.
void A3Q5SuperUniquePlaced(SGAMEDATA* ptGame, HUNIT hMonster);
BOOL A3Q5IsGateOpen(SGAMEDATA* ptGame);
BOOL A3Q5IsLevel100Closed(SQUESTINFO* pQuest, HUNIT hPlayer, int32_t nToLevel);

// Quest 20: the second object's step (class 341); a travel object was
// operated outside level 102.
void A3Q6SecondObjectEvent(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
void A3Q6ObjectsOpen(SGAMEDATA* ptGame, HUNIT hObject);
