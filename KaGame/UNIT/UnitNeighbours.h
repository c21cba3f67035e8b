#pragma once
// Stand-ins for the services that the server units call of the player, item,
// monster, object, missile, AI and quest subsystems and of the NPC proxies,
// unit messages, parties and target lists, none of which is built yet. Each
// keeps the name and arguments its callers use and does the least that lets
// units of every type be created, placed and freed (documented per function).
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SINVENTORY;
struct SPRESETPATH;

// The item-creation record. Only the two words the preset items set are
// named; the item service fills in the rest when it comes.
struct SITEMCREATE
{
    int32_t nWords0[3];
    int32_t nLevel; // the level the item is made for
    int32_t nWords4[8];
    int32_t nKind; // 2 for a preset item
    int32_t nWords13[19];
};

// Players. Stand-ins: a player has no behaviour yet; it gets its player info
// when made, entering the neutral mode only sets its mode, and its
// relations, carried items, inventory and player info go when freed.
void PlayerInitUnit(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwUnitId);
void PlayerEnterNeutral(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY);
void PlayerRemovePortal(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer);

// Items. Stand-ins: item units carry their item data only; freeing one frees
// its socketed items and inventory; the base stats are always set, and a
// ground item never expires (0).
void ITEMSInitUnit(HUNIT hItem, SGAMEDATA* ptGame, uint32_t dwUnitId, HROOM hRoom);
void ITEMSFreeUnit(SGAMEDATA* ptGame, HUNIT hItem);
BOOL ITEMSInitBaseStats(SGAMEDATA* ptGame, HUNIT* phItem, SITEMCREATE* ptCreate, int32_t nFlag);
void ITEMSRemoveItemStats(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hOwner, int32_t nA, int32_t nB);
uint32_t ITEMSGetFloorExpiry(SGAMEDATA* ptGame, HUNIT hItem);
void ITEMSSetFloorExpiry(HUNIT hItem, uint32_t dwFrame);
// Clears the transient flags of an inventory's items. Stand-in: no such
// flags are kept yet.
void InvModeClearItemFlags(SINVENTORY* hInventory);

// Monsters. Stand-ins: a monster keeps its class row in its monster data; it
// has no modes, AI or region yet, so restarting and freeing them does nothing.
void MonsterInitUnit(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hMonster, uint32_t dwUnitId);
void MonsterRestartMode(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nX, int32_t nY, BOOL bFromAlloc);
void MonsterRestartAiEvent(SGAMEDATA* ptGame, HUNIT hMonster);
void MonsterFree(SGAMEDATA* ptGame, HUNIT hMonster);
void MonsterAIInteractRemove(SGAMEDATA* ptGame, HUNIT hUnit, void* ptList);
// Sets or clears bits of the monster's second flag word.
void MonsterChangeFlagsEx(HUNIT hMonster, uint32_t dwMask, BOOL bSet);
// A preset monster: the plain monster of the class in the mode, placed.
HUNIT MonSpawnById(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode);

// Objects. Stand-ins: objects have no behaviour yet; the special preset
// objects (classes above 573) are not made (null).
void ObjectInit(SGAMEDATA* ptGame, HUNIT hObject, uint32_t dwUnitId, HROOM hRoom, int32_t nX, int32_t nY);
void ObjectFree(SGAMEDATA* ptGame, HUNIT hObject);
void ObjModeReset(SGAMEDATA* ptGame, HUNIT hObject);
HUNIT ObjectCreatePresetStuff(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY,
                              int32_t nMode);

// Missiles. Stand-ins: missiles have no data of their own yet.
void MissileInitUnit(SGAMEDATA* ptGame, HUNIT hMissile, uint32_t dwUnitId);
void MissileFreeUnit(SGAMEDATA* ptGame, HUNIT hMissile);

// The free-all functions of each kind, called when a game is freed: each
// frees every unit of its kind with SUnitFreeUnit.
void PlayerFreeAll(SGAMEDATA* ptGame);
void MonsterFreeAll(SGAMEDATA* ptGame);
void ObjectFreeAll(SGAMEDATA* ptGame);
void MissileFreeAll(SGAMEDATA* ptGame);
void ITEMSFreeAll(SGAMEDATA* ptGame);

// AI and quests. Stand-ins: monsters have no AI record to hold a script
// (null slot) and no unit carries quest links or quest scripts.
SPRESETPATH** AIGetNpcScriptSlot(HUNIT hMonster);
void QUESTSFreeUnitLinks(SGAMEDATA* ptGame, HUNIT hUnit);
void QUESTSPresetObjectPlaced(SGAMEDATA* ptGame, HUNIT hObject, SPRESETPATH* ptPath);

// NPC proxies. Stand-in: no stores exist yet, so there is nothing to drop.
void ProxyRemovePlayerStores(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
