#pragma once
// Joining, leaving and ending games: the checks on create and join requests,
// adding a client and asking the host for its character, the act init, the
// announcements, and every way a client's stay ends.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// Event kinds of the event message (0x5A).
constexpr uint8_t EVENT_PLAYER_LEFT = 0;
constexpr uint8_t EVENT_PLAYER_JOINED = 2;
constexpr uint8_t EVENT_PLAYER_STAY_ENDED = 3;

// The client version the local check (no host) accepts.
constexpr uint32_t LOCALJOIN_VERSION = 10;

constexpr int NUM_LOCALES_CREATE = 14;
constexpr int NUM_LOCALES_JOIN = 13;
// The game flags a create request must carry one of.
constexpr uint32_t GAMEFLAG_CREATE_REQUIRED = 0x2 | 0x4;

// The three values the host's token check fills for the client record.
struct SJOINHOSTVALUES
{
    uint32_t dwToken;
    uint32_t dwSecond;
    uint32_t dwThird;
};

// A create request's fields, as the system message carries them.
struct SCREATEREQUEST
{
    const char* pGameName; // 16 bytes, not necessarily terminated
    uint8_t bGameType;
    uint8_t bClass;
    uint8_t bOptionA;
    uint8_t bDifficulty;
    const char* pCharName; // 16 bytes, not necessarily terminated
    uint32_t dwFlags;
    uint8_t bLocale;
};

// Verification: nonzero when the request may go on.
BOOL SrvVerifyCreateNewGame(uint32_t dwClientId, const SCREATEREQUEST* ptRequest);
BOOL SrvVerifyJoinGame(uint32_t dwClientId, uint16_t wGameId, uint8_t bClass, const char* pCharName,
                       uint32_t dwToken, char* szAccountOut, SJOINHOSTVALUES* ptHostValues, uint8_t bLocale);
// The join check without a host: 0 or a join error code.
int32_t SrvCheckLocalJoin(uint16_t wGameId, uint32_t dwVersion, const char* pCharName);
// Sends a refused join its error and logs the refusal ("[JOIN ERROR] ...") at
// the level that reaches the log with no host callback table too. pCharName:
// at most 16 bytes, not necessarily terminated.
void SrvSendJoinRefusal(uint32_t dwClientId, uint16_t wGameId, const char* pCharName, int32_t nError);
// The same for a create request refused before its game was made.
void SrvSendCreateRefusal(uint32_t dwClientId, const char* pCharName, int32_t nError);
BOOL SrvVerifyJoinAct(uint32_t dwClientId);
BOOL SrvVerifyEndGame(uint32_t dwClientId);
BOOL SrvVerifyForceDisconnect(uint32_t dwClientId);

// Actions.
void SrvJoinGame(uint32_t dwClientId, uint16_t wGameId, uint8_t bClass, const char* szCharName,
                 const char* szAccount, uint32_t dwFirstHostValue, uint8_t bLocale,
                 uint32_t dwSecondHostValue, uint32_t dwThirdHostValue);
uint32_t SrvRecvDatabaseCharacter(uint32_t dwClientId, const void* pData, uint32_t dwChunkLength,
                                  uint32_t dwTotalSize, BOOL bFailed, uint32_t dwAssembler,
                                  void* pCharacterKey, uint32_t dwToken);
// An upload chunk of the client's own character; FALSE when the client was dropped for it.
BOOL SrvRecvClientCharacter(uint32_t dwClientId, const uint8_t* pData, uint32_t dwChunkLength,
                            uint32_t dwTotalSize);
void SrvSendActInit(uint32_t dwClientId);
void SrvAnnounceNewPlayer(SGAMEDATA* ptGame, SCLIENT* ptClient);
void SrvAnnouncePlayerLeft(SGAMEDATA* ptGame, SCLIENT* ptClient);
void SrvEndGame(uint32_t dwClientId, BOOL bAnnounce);
void SrvEndGameOfCreator(SGAMEDATA* ptGame, SCLIENT* ptClient);
void SrvDisconnectClient(SGAMEDATA* ptGame, SCLIENT* ptClient, uint8_t bReason);
void SrvDisconnectClientById(uint32_t dwClientId, uint8_t bReason);
BOOL SrvDisconnectClientByName(const char* szCharName, uint8_t bReason);
void SrvRemoveLeavingClient(uint32_t dwClientId);
// The hack-list drop for a game the caller holds locked.
void SrvDropClient(SGAMEDATA* ptGame, uint32_t dwClientId, const char* szFile, int nLine);
void SrvSaveAllPlayers(SGAMEDATA* ptGame);
void SrvSendCharacterUpdate(SCLIENT* ptClient, SGAMEDATA* ptGame);
// Tells every in-game client that sees the unit's room to remove the unit,
// then frees it.
void SrvRemoveUnitFromClients(HUNIT hUnit, SGAMEDATA* ptGame);
// Calls fn (ptClient, pData) for every client in game.
void SrvIterateClients(SGAMEDATA* ptGame, void (*pfn)(SCLIENT* ptClient, void* pData), void* pData);
// The event message to every client of the game.
void SrvSendEventMessage(SGAMEDATA* ptGame, uint8_t bKind, const char* szName, const char* szAccount);
// Reports every client's character to the host (fpUpdateCharacter).
void SrvReportAllCharacters(SGAMEDATA* ptGame);
