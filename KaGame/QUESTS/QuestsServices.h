#pragma once
// What the quests offer the rest of the server: a game's quests, their
// timers, a unit's quest links and the hooks that acts and presets call.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SCLIENT;
struct SGAMEDATA;
struct SPRESETPATH;
struct STEXTLIST;
struct SQUESTUNITLINK;
struct SUNITPOINT;

// A game's quests: made once per game before any player joins, freed with it.
void QUESTSInitGame(SGAMEDATA* ptGame);
void QUESTSFreeGame(SGAMEDATA* ptGame);

// Runs the due quest timers (every 20 frames).
void QUESTSRunTimers(SGAMEDATA* ptGame);
// Saving every player and ending the game change the client and player
// lists that the timers walk: a timer asks for them, and the frame takes the
// requests (and clears them) after the timer walk and carries them out.
constexpr uint32_t QUEST_REQUEST_SAVE_ALL = 0x1;
constexpr uint32_t QUEST_REQUEST_END_GAME = 0x2;
void QUESTSRequestGameAction(SGAMEDATA* ptGame, uint32_t dwRequest);
uint32_t QUESTSTakeGameRequests(SGAMEDATA* ptGame);

// Keeps every new game's first player from taking quests out of its set (a
// debugging export reaches it); whether a game's set is decided yet; whether
// a quest belongs to the game (TRUE too for an id without a quest, and for
// every quest before the set is decided).
void QUESTSDisablePickSet();
BOOL QUESTSGetPickedSet(SGAMEDATA* ptGame);

// Frees every node of a unit's quest links.
void QUESTSFreeUnitLinks(SGAMEDATA* ptGame, SQUESTUNITLINK* ptFirst);
// Links the unit to the quest with the id: FALSE for no such quest or a link
// that exists. Links the unit to the quest its room's level names.
BOOL QUESTSAttachUnitToQuest(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nQuest);

// The events that reach the quests.
void QUESTSMonsterKilled(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hKiller);
void QUESTSItemDropped(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
// A player entered the game (bNoStart: a new character, whose record
// decides nothing) or is leaving it (before its unit is freed).
void QUESTSPlayerEnterGame(SGAMEDATA* ptGame, HUNIT hPlayer, BOOL bNoStart);
void QUESTSPlayerLeaveGame(SGAMEDATA* ptGame, HUNIT hPlayer);
// A player's talk with an NPC begins (the texts it is about to send) and
// ends; a word the player sends about an NPC, or without one (id -1) about
// the last text an object showed him.
// Whether a town character has something for the player (the player is told).
BOOL QUESTSCheckNpcActive(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);

// Quest messages: the whole quest picture (0x28, 0x50, 0x52), the game quest
// record (0x29), a quest's update notice (0x5D) and the quest list of an
// act's town characters (0x91).
void QUESTSSendQuestUpdate(HUNIT hPlayer, int32_t nQuest);
void QUESTSSendNpcQuestList(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAct);

// Hands a preset object's script to its quest.
void QUESTSPresetObjectPlaced(SGAMEDATA* ptGame, HUNIT hUnit, SPRESETPATH* ptScript);

// TRUE when a quest keeps the player out of the level he is about to enter.
BOOL QUESTSIsLevelEntryBlocked(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nFromLevel, int32_t nToLevel);

// Runs right after an act record is created.
void A2Q3OnActCreated(SGAMEDATA* ptGame, int32_t nAct);

// Quest hooks of AI rows: a raiser of the second act's first quest (every
// think of row 22's class 229), the caster of the second act's fifth quest and
// the fourth act's first quest (first think of rows 53 and 55), and the
// support casters of the fifth act's first quest (every think of row 120).
// Each does nothing, at O(1), when its quest is not in the game.
void A2Q1AiRaiseStatus(SGAMEDATA* ptGame, HUNIT hUnit);
void A2Q5AiRaiseStatus(SGAMEDATA* ptGame);
void A4Q1AiRaiseStatus(SGAMEDATA* ptGame);
// The spirit of the fourth act's first quest may leave once it has spoken
// and no live player stands within 4 of it; the players who took part are
// told when it goes.
BOOL A4Q1CanNpcLeave(SGAMEDATA* ptGame, HUNIT hNpc);
void A4Q1NotifyNpcLeave(SGAMEDATA* ptGame);
// The servant of the second act's last quest may leave once its portal
// exists and no live player stands within 12 of it (at once when the first
// player had finished the quest); the players it credited are told.
BOOL A2Q6CanNpcLeave(SGAMEDATA* ptGame, HUNIT hNpc);
// Act 3's NPC hooks: quest 17's walk of NPC 255 to the linked object (the
// point while the signal is up) and its arrival; quest 18's signal of NPC
// 254; quest 28's walking NPC's goal point and its arrival.
BOOL A3Q3GetNpcPoint(SGAMEDATA* ptGame, SUNITPOINT* ptPoint);
void A3Q3NpcActivateObject(SGAMEDATA* ptGame);
BOOL A3Q4TestNpcSignal(SGAMEDATA* ptGame);
void A3Q4ClearNpcSignal(SGAMEDATA* ptGame);
BOOL A3Q7GetNpcPoint(SGAMEDATA* ptGame, HUNIT hNpc, SUNITPOINT* ptPoint);
void A3Q7NpcReachedPoint(SGAMEDATA* ptGame, HUNIT hNpc);
// The travelling mage of the second act's passage quest: whether it may go
// on with its own behaviour, its walk to the passage (bContinue: behave as
// usual; bIdle: wait 20 frames), and its one move home after arriving. The
// guide of that quest: whether it stays at its post, the point it keeps to,
// and whether it keeps close to it.
BOOL A2Q4NpcCanProceed(SGAMEDATA* ptGame);
void A2Q4NpcMove(SGAMEDATA* ptGame, HUNIT hNpc, BOOL* pbContinue, BOOL* pbIdle);
BOOL A2Q4NpcMoveHomeOnce(SGAMEDATA* ptGame);
BOOL A2Q4NpcStayHome(SGAMEDATA* ptGame);
BOOL A2Q4GetNpcPoint(SGAMEDATA* ptGame, SUNITPOINT* ptPoint);
BOOL A2Q4NpcKeepClose(SGAMEDATA* ptGame);
void A2Q6NotifyNpcLeave(SGAMEDATA* ptGame);
void A5Q1AiRaiseStatus(SGAMEDATA* ptGame, HUNIT hUnit);
// The fifth act's AI hooks: quest 34's raiser (every think of row 128) and
// the smith's portal for a first player without the level-123 waypoint (AI
// of class 512).
void A5Q4AiRaiseStatus(SGAMEDATA* ptGame);
void A5Q4OpenNpcPortal(SGAMEDATA* ptGame, HUNIT hNpc);
// Quest 36's way to level 132 is free (row 138 near an object of class 563).
void A5Q6AiRaiseStatus(SGAMEDATA* ptGame);
// Quest 32's captives (AI row 131): a dead jailer near the player (or the
// unit), the group's exit opened beside it, found, counted and passed.
BOOL A5Q2IsDeadMonsterNear(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hUnit);
void A5Q2OpenGroupExit(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hUnit);
BOOL A5Q2GetGroupExit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT* phObject);
void A5Q2CountGroupExit(SGAMEDATA* ptGame, HUNIT hUnit);
BOOL A5Q2HasGroupExited(SGAMEDATA* ptGame, HUNIT hUnit);
void A5Q2AiRaiseStatus(SGAMEDATA* ptGame);
struct SUNITPOINT;
// Quest 33's prisoner (AI row 31): the status raiser, where his exit is, the
// exit opened, its point, his leaving and whether he still waits.
void A5Q3AiRaiseStatus(SGAMEDATA* ptGame);
void A5Q3NpcExitStart(SGAMEDATA* ptGame, HUNIT hNpc);
BOOL A5Q3NpcOpenExit(SGAMEDATA* ptGame, HUNIT hNpc);
BOOL A5Q3NpcGetExitPoint(SGAMEDATA* ptGame, HUNIT hNpc, SUNITPOINT* ptPoint);
void A5Q3NpcExitDone(SGAMEDATA* ptGame, HUNIT hNpc);
BOOL A5Q3NpcMustWait(SGAMEDATA* ptGame);
// Quest 35's fight as its AI rows see it (132 and 133): whether the town
// portals of level 120 are gone since the ritual started, and their count.
BOOL A5Q5TestPortalsNotGone(SGAMEDATA* ptGame);
BOOL A5Q5TestPortalsGone(SGAMEDATA* ptGame);
int32_t A5Q5GetPortalCount(SGAMEDATA* ptGame);

// A unique monster is being stored as an inactive unit.
void QUESTSUnitDeactivated(SGAMEDATA* ptGame, HUNIT hUnit);
// Whether the act-4 quest keeps monsters out of level 108.
BOOL A4Q2IsSpawnBlocked(SGAMEDATA* ptGame);
// Ends the captive's part of act 1's quest 4 when the player travels or
// enters a town (TRUE at once for a player done with the quest).
BOOL A1Q4StartQuest(SGAMEDATA* ptGame, HUNIT hPlayer);

// The act-5 quest level: a town portal was removed; the level is reset when
// no portal and no live player is left.
void A5Q5PortalRemoved(SGAMEDATA* ptGame, HUNIT hPortal);
// A town portal was opened (both of its ends are reported).
void A5Q5PortalOpened(SGAMEDATA* ptGame, HUNIT hPortal);
void A5Q5CheckLevelEmpty(SGAMEDATA* ptGame, HUNIT hPlayer);

// Object init functions of the quest scripts: called once when an object
// whose row names them is created.
struct SOBJECTINITPARAM;
struct SOBJECTPARAM;
struct STEXTLIST;
void A1Q5ObjInitFunc04(SOBJECTINITPARAM* ptParam);
void A1Q4ObjInitFunc06(SOBJECTINITPARAM* ptParam);
void QUESTSObjInitFunc07(SOBJECTINITPARAM* ptParam);
void A1Q4ObjInitFunc09(SOBJECTINITPARAM* ptParam);
void A1Q4ObjInitFunc13(SOBJECTINITPARAM* ptParam);
void QUESTSObjInitFunc15(SOBJECTINITPARAM* ptParam);
void QUESTSObjInitFunc18(SOBJECTINITPARAM* ptParam);
void QUESTSObjInitFunc19(SOBJECTINITPARAM* ptParam);
void QUESTSObjInitFunc20(SOBJECTINITPARAM* ptParam);
void A2Q6ObjInitFunc21(SOBJECTINITPARAM* ptParam);
void QUESTSObjInitFunc23(SOBJECTINITPARAM* ptParam);
void A3Q3ObjInitFunc25(SOBJECTINITPARAM* ptParam);
void A2Q4ObjInitFunc29(SOBJECTINITPARAM* ptParam);
void A2Q4ObjInitFunc30(SOBJECTINITPARAM* ptParam);
void A2Q6ObjInitFunc37(SOBJECTINITPARAM* ptParam);
void A2Q6ObjInitFunc38(SOBJECTINITPARAM* ptParam);
void A3Q3ObjInitFunc39(SOBJECTINITPARAM* ptParam);
void A3Q2ObjInitFunc41(SOBJECTINITPARAM* ptParam);
void A3Q2ObjInitFunc42(SOBJECTINITPARAM* ptParam);
void A3Q7ObjInitFunc43(SOBJECTINITPARAM* ptParam);
void A3Q6ObjInitFunc44(SOBJECTINITPARAM* ptParam);
void A3Q6ObjInitFunc45(SOBJECTINITPARAM* ptParam);
void A1Q5ObjInitFunc47(SOBJECTINITPARAM* ptParam);
void A4Q3ObjInitFunc48(SOBJECTINITPARAM* ptParam);
void A3Q0ObjInitFunc49(SOBJECTINITPARAM* ptParam);
void A3Q0ObjInitFunc50(SOBJECTINITPARAM* ptParam);
void A3Q6ObjInitFunc52(SOBJECTINITPARAM* ptParam);
void A3Q5ObjInitFunc53(SOBJECTINITPARAM* ptParam);
void A1Q4ObjInitFunc54(SOBJECTINITPARAM* ptParam);
void A4Q2ObjInitFunc55(SOBJECTINITPARAM* ptParam);
void A3Q5ObjInitFunc60(SOBJECTINITPARAM* ptParam);
void A1Q4ObjInitFunc61(SOBJECTINITPARAM* ptParam);
void A5Q2ObjInitFunc62(SOBJECTINITPARAM* ptParam);
void A5Q5ObjInitFunc63(SOBJECTINITPARAM* ptParam);
void A5Q5ObjInitFunc64(SOBJECTINITPARAM* ptParam);
void A5Q5ObjInitFunc65(SOBJECTINITPARAM* ptParam);
void A5Q3ObjInitFunc66(SOBJECTINITPARAM* ptParam);
void A5Q3ObjInitFunc67(SOBJECTINITPARAM* ptParam);
void A5Q3ObjInitFunc68(SOBJECTINITPARAM* ptParam);
void A5Q3ObjInitFunc69(SOBJECTINITPARAM* ptParam);
void A5Q1ObjInitFunc71(SOBJECTINITPARAM* ptParam);
void A5Q5ObjInitFunc72(SOBJECTINITPARAM* ptParam);
void A5Q5ObjInitFunc73(SOBJECTINITPARAM* ptParam);
void A5Q3ObjInitFunc74(SOBJECTINITPARAM* ptParam);
void A5Q6ObjInitFunc75(SOBJECTINITPARAM* ptParam);
void A5Q5ObjInitFunc76(SOBJECTINITPARAM* ptParam);
void A5Q6ObjInitFunc77(SOBJECTINITPARAM* ptParam);
void A4Q2ObjInitFunc78(SOBJECTINITPARAM* ptParam);
void A5Q6ObjInitFunc79(SOBJECTINITPARAM* ptParam);
// Object operate functions of the quest scripts: their result goes back to
// the operating code (0 marks the operation as against the object's rules).
int32_t A1Q5ObjOperateFunc06(SOBJECTPARAM* ptParam);
int32_t A1Q4ObjOperateFunc09(SOBJECTPARAM* ptParam);
int32_t A1Q4ObjOperateFunc10(SOBJECTPARAM* ptParam);
int32_t A1Q4ObjOperateFunc12(SOBJECTPARAM* ptParam);
int32_t A1Q3ObjOperateFunc21(SOBJECTPARAM* ptParam);
int32_t A2Q3ObjOperateFunc24(SOBJECTPARAM* ptParam);
int32_t A2Q6ObjOperateFunc25(SOBJECTPARAM* ptParam);
int32_t A3Q1ObjOperateFunc28(SOBJECTPARAM* ptParam);
int32_t A3Q3ObjOperateFunc31(SOBJECTPARAM* ptParam);
int32_t A2Q2ObjOperateFunc39(SOBJECTPARAM* ptParam);
int32_t A2Q2ObjOperateFunc40(SOBJECTPARAM* ptParam);
int32_t A2Q2ObjOperateFunc41(SOBJECTPARAM* ptParam);
int32_t A2Q4ObjOperateFunc42(SOBJECTPARAM* ptParam);
int32_t A3Q2ObjOperateFunc44(SOBJECTPARAM* ptParam);
int32_t A3Q2ObjOperateFunc45(SOBJECTPARAM* ptParam);
int32_t A4Q3ObjOperateFunc49(SOBJECTPARAM* ptParam);
int32_t A4Q2ObjOperateFunc52(SOBJECTPARAM* ptParam);
int32_t A3Q5ObjOperateFunc53(SOBJECTPARAM* ptParam);
int32_t A4Q2ObjOperateFunc54(SOBJECTPARAM* ptParam);
int32_t A4Q2ObjOperateFunc55(SOBJECTPARAM* ptParam);
int32_t A4Q2ObjOperateFunc56(SOBJECTPARAM* ptParam);
int32_t A3Q2ObjOperateFunc57(SOBJECTPARAM* ptParam);
int32_t A3Q2ObjOperateFunc58(SOBJECTPARAM* ptParam);
int32_t A3Q2ObjOperateFunc59(SOBJECTPARAM* ptParam);
int32_t A5Q5ObjOperateFunc62(SOBJECTPARAM* ptParam);
int32_t A5Q5ObjOperateFunc65(SOBJECTPARAM* ptParam);
int32_t A5Q5ObjOperateFunc66(SOBJECTPARAM* ptParam);
int32_t A5Q3ObjOperateFunc67(SOBJECTPARAM* ptParam);
int32_t A5Q5ObjOperateFunc69(SOBJECTPARAM* ptParam);
int32_t A5Q6ObjOperateFunc70(SOBJECTPARAM* ptParam);
int32_t A5Q5ObjOperateFunc71(SOBJECTPARAM* ptParam);
int32_t A5Q6ObjOperateFunc72(SOBJECTPARAM* ptParam);
int32_t A4Q2ObjOperateFunc73(SOBJECTPARAM* ptParam);
// Empty services that fill table rows where a quest hook could stand.
void QUESTSNullFunction(SOBJECTINITPARAM* ptParam);
void QUESTSNullExport(SOBJECTINITPARAM* ptParam);
void QUESTSNullHook(SGAMEDATA* ptGame, HUNIT hUnit);

// Quest hooks that the player, item, monster and object code raise.
BOOL A1Q4BlocksNpcTalk(SGAMEDATA* ptGame);
BOOL A1Q4OpenCubePortal(SGAMEDATA* ptGame, HUNIT hPlayer);
// The hooks of the freed captive and the scout in town: the scout's walk
// target and its arrival; the captive's exit point, its exit object and its
// leaving.
struct SUNITPOINT;
BOOL A1Q4GetNpcPoint(SGAMEDATA* ptGame, SUNITPOINT* ptPoint);
void A1Q4SetNpcDone(SGAMEDATA* ptGame);
BOOL A1Q4NpcExitStart(SGAMEDATA* ptGame, HUNIT hNpc);
BOOL A1Q4NpcGetExitPoint(SGAMEDATA* ptGame, HUNIT hNpc, SUNITPOINT* ptPoint);
BOOL A1Q4NpcOpenExit(SGAMEDATA* ptGame, HUNIT hNpc);
void A1Q4NpcExitDone(SGAMEDATA* ptGame);
void A2Q4ItemTransmuted(SGAMEDATA* ptGame, HUNIT hPlayer);
void A3Q2ItemTransmuted(SGAMEDATA* ptGame, HUNIT hPlayer);
void A2Q4LevelWarpUsed(SGAMEDATA* ptGame, int32_t nLevel);
// The object class of the next preset of class 582 (307 when none).
int32_t A2Q6PickPresetObjectClass(SGAMEDATA* ptGame);
void A2Q6QuestItemPlaced(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject);
BOOL A4Q2TestTradeLock(SGAMEDATA* ptGame, HUNIT hPlayer);
void A5Q3ApplyRewardStats(SGAMEDATA* ptGame, HUNIT hPlayer);
void A5Q6SpawnMonsterNear(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit);
void QUESTSAttachUnitToLevelQuest(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, BOOL bExpected);
void QUESTSChangedLevel(SGAMEDATA* ptGame, int32_t nOldLevel, int32_t nNewLevel, HUNIT hPlayer);
void QuestsFXKillAroundSoon(SGAMEDATA* ptGame, HUNIT hMonster);
void QuestsFXKillAroundWithSkill(SGAMEDATA* ptGame, HUNIT hMonster);
void QuestsFXDeathMissile(SGAMEDATA* ptGame, HUNIT hMonster);
void QuestsFXKillAroundWide(SGAMEDATA* ptGame, HUNIT hMonster);
void QuestsFXKillAroundFlagged(SGAMEDATA* ptGame, HUNIT hMonster);
void QuestsFXKillAroundLate(SGAMEDATA* ptGame, HUNIT hMonster);
// Schedules the death of the hostile monsters (only the undead with
// bUndeadOnly) within the radius, each after its own random delay.
void QuestsFXScheduleMonsters(SGAMEDATA* ptGame, HUNIT hSource, int32_t nRadius, int32_t nDelayMin,
                              int32_t nDelayMax, BOOL bUndeadOnly);
// Fires the stairs missile from the unit at the stairs near it (or opens them).
void QuestsFXStairsMissile(SGAMEDATA* ptGame, HUNIT hUnit);
BOOL QUESTSIsQuestInGame(SGAMEDATA* ptGame, int32_t nQuest);
void QUESTSItemPickedUp(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
void QUESTSMonsterSpawned(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass);
void QUESTSNpcActivate(SCLIENT* ptClient, HUNIT hPlayer, HUNIT hNpc, STEXTLIST* ptTextList);
void QUESTSNpcDeactivate(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
void QUESTSNpcMessage(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId, int32_t nMessage);
void QUESTSObjectHook(SGAMEDATA* ptGame, HUNIT hObject);
void QUESTSObjectOperated(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevelId, HUNIT hObject);
void QUESTSSendAllStatus(SGAMEDATA* ptGame, HUNIT hPlayer);
void QUESTSSendGameRecord(SGAMEDATA* ptGame, SCLIENT* ptClient);
void QUESTSUniqueSpawned(SGAMEDATA* ptGame, HUNIT hMonster);
void QUESTSSuperUniqueSpawned(SGAMEDATA* ptGame, HUNIT hMonster);
void QUESTSUseItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId);

// After an NPC used a quest's reward (improve, sockets, name): the quest's
// flag 0 is set and flag 1 cleared. The quest side of an NPC's act travel.
void A1Q3Deactivate(SGAMEDATA* ptGame, HUNIT hPlayer);
void A5Q1Deactivate(SGAMEDATA* ptGame, HUNIT hPlayer);
// The naming service answers whether the quest is closed for the player.
BOOL A5Q4Deactivate(SGAMEDATA* ptGame, HUNIT hPlayer);
void QUESTSNpcActTravel(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, int32_t nLevel, int32_t nFromLevel);
// Sets the NPC quest flag of each class in the player's intro record of the
// game's difficulty.
void QUESTSSetNpcQuestFlags(SGAMEDATA* ptGame, HUNIT hPlayer, const int32_t* pnClasses, int32_t nCount);
// Takes a quest item from the player wherever he holds it (grid, body or
// cursor); by code: nothing when he has none.
struct SINVENTORY;
void QUESTSRemoveItem(SGAMEDATA* ptGame, HUNIT hPlayer, SINVENTORY* ptInventory, HUNIT hItem);
void QUESTSRemovePlayerItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode);
// Lets a quest choose where a portal from the level leads (TRUE: the point
// and the room were written).
struct SUNITPOINT;
BOOL QUESTSSkillHook(SGAMEDATA* ptGame, SUNITPOINT* ptPoint, int32_t nLevel, HROOM* phRoom);
