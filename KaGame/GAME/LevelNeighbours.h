#pragma once
// Stand-ins for the services that the acts and levels of a game and the unit
// messages call of unit movement, hostility, player
// the player, item, monster, object, missile and AI services, the
// NPC proxies and the quests, none of which is on the branch yet. Each keeps
// the name and arguments its callers use and does the least that lets acts,
// rooms and unit descriptions work without those services (documented per
// function).
#include <cstdint>

#include "KaGame/UNIT/PartyNeighbours.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// Unit movement. Warping and telling clients of a room change do nothing
// (FALSE for the warp).
BOOL SUnitWarpUnit(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY, BOOL bExactSpot,
                   BOOL bMark);
void SUnitUpdateRoomClients(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoomPrev);

// Hostility: a player and a monster are hostile, no other pair is. Death
// and relations come from the party and relation code.
BOOL SUnitAreHostile(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther);

// What the player, item, monster, object and missile services tell a client
// about their units: nothing is sent yet. The summoner's spawn class is 0
// and a portal has no partner (-1).
void PlayerMsgSendStatList(HUNIT hPlayer, SCLIENT* ptClient);
void PlayerSendItems(HUNIT hUnit, SCLIENT* ptClient);
void PlayerMsgSendMode(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient);
void PlayerSendUnitState(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient, BOOL bNew);
void MonMsgSendMode(SGAMEDATA* ptGame, HUNIT hMonster, SCLIENT* ptClient);
void MonMsgUpdateClient(SGAMEDATA* ptGame, HUNIT hMonster, SCLIENT* ptClient, BOOL bNew);
void ObjModeUpdateClient(SGAMEDATA* ptGame, HUNIT hObject, SCLIENT* ptClient);
void ITEMSSendGroundItem(HUNIT hItem, SCLIENT* ptClient);
void ITEMSSendUpdatedGroundItem(HUNIT hItem, SCLIENT* ptClient);
void MissileSendToClient(SCLIENT* ptClient, SGAMEDATA* ptGame, HUNIT hMissile, int32_t nVelocity);
int32_t AIGetSpawnClass(HUNIT hMonster);
uint32_t SUnitGetPortalPartner(SGAMEDATA* ptGame, HUNIT hPortal);

// Monster events, pets, proxies and quests: monsters have no AI events yet,
// players no pets, levels no proxies and acts no quest hooks, so these do
// nothing.
void MonsterCancelEvents(SGAMEDATA* ptGame, HUNIT hMonster);
void PlayerPetsRemoveAll(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerPetsFollowOwner(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY);
void ProxyPlayerChangedLevel(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nOldLevel, int32_t nNewLevel);
void A2Q3OnActCreated(SACT* hAct, uint8_t bAct, SGAMEDATA* ptGame);
