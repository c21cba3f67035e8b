#pragma once
// Acts and levels of a game: the acts made on first use, the act init a
// client gets, what a client is told as rooms come into and leave its view,
// the per-frame view refresh, warps within an act and to another act, and
// freeing a game's units.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

// Free-spot search of an act change: the blocking mask and the ring step.
constexpr uint32_t LEVEL_ACTCHANGE_MASK = 0x1C89;
constexpr int32_t LEVEL_ACTCHANGE_STEP = 5;
// Second flag word bit set on a player that arrived in another act.
constexpr uint32_t UNITFLAG2_ACTCHANGED = 0x10000;
// The arena flag under which players never leave their act.
constexpr uint32_t ARENA_FLAG_FIXED_ACT = 0x2;

// The act record, made when the game has none yet.
SACT* LevelGetAct(SGAMEDATA* ptGame, uint8_t bAct);
// 0x03 for the client's act and 0x53 with the act's day-time state.
void LevelSendActInit(SGAMEDATA* ptGame, SCLIENT* ptClient);
// 0x53 with the act's day-time state (cycle index, time in cycle, special flag).
void LevelSendEnvironment(SCLIENT* ptClient, SACT* ptAct);

// A room comes into or leaves the client's view.
void LevelAddRoomToClient(SGAMEDATA* ptGame, HROOM hRoom, SCLIENT* ptClient);
void LevelRemoveRoomFromClient(SGAMEDATA* ptGame, HROOM hRoom, SCLIENT* ptClient);
// Takes the client off the client list of every room near hRoom.
void LevelRemoveClientFromRooms(HROOM hRoom, SCLIENT* ptClient);

// The per-frame view refresh of one client.
void LevelSendRoomEvents(HROOM hRoom, SCLIENT* ptClient);
void LevelSendChangedUnits(SGAMEDATA* ptGame, HROOM hRoom, SCLIENT* ptClient);

// End of frame, after the clients were refreshed.
void LevelFreeRoomEvents(SGAMEDATA* ptGame);
void LevelProcessChangedUnits(SGAMEDATA* ptGame);

// Moves a player to entry nTarget of a level, in its act or another.
void LevelWarpPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevel, int32_t nTarget);
void LevelChangeAct(SGAMEDATA* ptGame, SCLIENT* ptClient, int32_t nLevel, int32_t nTarget);

// Frees every unit of the game (when the game is freed).
void LevelFreeUnits(SGAMEDATA* ptGame);
