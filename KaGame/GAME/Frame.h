#pragma once
// The frame of one game, the timed frame driver for all games, and the send
// step that also deletes games left empty.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SCLIENT;

// The load figure the driver stores in each game before its frame.
constexpr uint32_t FRAME_LOAD_FIGURE = 1024;
constexpr uint32_t SEND_PERIOD_MS = 40;
constexpr uint32_t EMPTY_GAME_LIFETIME_MS = 300000;
constexpr uint32_t EMPTY_GAME_EARLY_FIRST = 1500;
constexpr uint32_t EMPTY_GAME_EARLY_LAST = 7500;

uint32_t SrvProcessAllGames(BOOL bCatchUp);
void SrvProcessGameFrame(SGAMEDATA* ptGame);
uint32_t SrvSendAllMsgs(BOOL bForceA, BOOL bForceB);
// The empty-game rule of the send step: clears the empty-since tick of a game
// with clients, notes it for an empty one, and answers whether the empty game
// is due for deletion. The caller holds the game's lock.
bool SrvEmptyGameDue(SGAMEDATA* ptGame, uint32_t dwNow);
void SrvSendGameMsgs(SGAMEDATA* ptGame, int32_t nValue);
// Adds the position block and the vitals, advances a save download, and sends
// the client's queued buffers; the caller holds the game's lock. FALSE when
// refused sends disconnected the client: its record is freed.
BOOL SrvSendClientMsgs(SGAMEDATA* ptGame, SCLIENT* ptClient, BOOL bUpdate, int32_t nValue);
constexpr uint32_t HEARTBEAT_TIMEOUT_MS = 45000;
constexpr uint32_t HEARTBEAT_HARDCORE_TIMEOUT_MS = 10000;
constexpr int32_t HEARTBEAT_HARDCORE_PINGS = 10;
constexpr int32_t SEND_FAILURES_TO_DROP = 3;
void SrvSendEnvironmentChanges(SGAMEDATA* ptGame);
void SrvActivateRoom(SGAMEDATA* ptGame, HROOM hRoom);
void SrvInitActiveRoom(SGAMEDATA* ptGame, HROOM hRoom);

// Monitoring figures: the last frames-per-second value measured by any game,
// the peak pool use.
uint32_t SrvGetLastFramesPerSecond();
size_t SrvGetPeakPoolUsage();
// Forgets the driver's time base and the send tick (a new server run).
void SrvResetFrameClock();
