#pragma once
// Client records: one per client that joined a game, kept on the game's client
// list and in two process-wide tables (by client id and by character name),
// with the record's life, its look-ups, the ping bookkeeping and the small
// accessors the rest of the server uses.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SPACKETBUFFER;

enum CLIENTSTATE : int32_t
{
    CLIENTSTATE_NEW = 0,
    CLIENTSTATE_GAMEINIT = 1,
    CLIENTSTATE_ACTINIT = 2,
    CLIENTSTATE_ENTERING = 3,
    CLIENTSTATE_INGAME = 4,
    CLIENTSTATE_ACTCHANGE = 5,
};

constexpr int MAX_CLIENTS_PER_GAME = 8;
constexpr int CLIENT_NAME_SIZE = 16;
constexpr int CLIENT_ACCOUNT_SIZE = 67;
// The account name is read back with at most this many bytes, the terminator included.
constexpr int CLIENT_ACCOUNT_READ = 50;
constexpr int CLIENT_SUMMARY_SIZE = 256;
constexpr int CLIENT_HOTKEYS = 16;
constexpr int CLIENT_PING_SAMPLES = 16;
constexpr int CLIENT_RECENT_ACTIONS = 5;
constexpr int CLIENT_OLD_SAVE_STRING_SIZE = 28;
constexpr int CLIENT_TABLE_BUCKETS = 256;
constexpr int NUM_CLIENT_CLASSES = 7;
// Entries of the position block: nearby players written into the oldest buffer.
constexpr int MAX_UPDATES = 55;
// A character save's buffer. Uploads and host saves announcing a total of
// this size or more are refused, so the largest save is one byte less: the
// save writer must stay within CHARACTER_SAVE_LARGEST.
constexpr int CHARACTER_SAVE_SIZE = 8192;
constexpr int CHARACTER_SAVE_LARGEST = CHARACTER_SAVE_SIZE - 1;
// A new client has three minutes before its first heartbeat is due.
constexpr uint32_t CLIENT_FIRST_HEARTBEAT_MS = 180000;
// Recent actions older than this many frames no longer count.
constexpr uint32_t CLIENT_RECENT_ACTION_FRAMES = 2250;

// Client flags (wFlags).
constexpr uint16_t CLIENTFLAG_HARDCORE = 0x04;
constexpr uint16_t CLIENTFLAG_DEAD = 0x08;
constexpr uint16_t CLIENTFLAG_EXPANSION = 0x20;
constexpr uint16_t CLIENTFLAG_LADDER = 0x40;
constexpr uint16_t CLIENTFLAG_PROGRESS_MASK = 0x1F00;
constexpr int CLIENTFLAG_PROGRESS_SHIFT = 8;

// Record state flags (dwStateFlags).
constexpr uint32_t CLIENTSTATEFLAG_UNIT_CACHED = 0x01;
constexpr uint32_t CLIENTSTATEFLAG_LINKED_UNIT = 0x02;
constexpr uint32_t CLIENTSTATEFLAG_UPLOAD_DONE = 0x08;
constexpr uint32_t CLIENTSTATEFLAG_SENDING_SAVE = 0x10;
constexpr uint32_t CLIENTSTATEFLAG_CREATOR = 0x20;

#pragma pack(push, 1)
// One entry of the position block, as it goes on the wire.
struct SCLIENTUPDATE
{
    uint8_t bUnitType;
    uint32_t dwUnitId;
    uint16_t wX;
    uint16_t wY;
};
#pragma pack(pop)
static_assert(sizeof(SCLIENTUPDATE) == 9);
static_assert(offsetof(SCLIENTUPDATE, dwUnitId) == 1);
static_assert(offsetof(SCLIENTUPDATE, wX) == 5);
static_assert(offsetof(SCLIENTUPDATE, wY) == 7);

struct SCLIENTHOTKEY
{
    int16_t nSkill; // -1 none
    uint8_t bFlag;
    uint32_t dwValue;
};

// The life, mana and position values last sent; the life sender owns the contents.
struct SCLIENTVITALS
{
    uint16_t wLife; // whole points
    uint16_t wMana;
    uint16_t wStamina;
    uint8_t bLifeForecast; // percent
    uint8_t bManaForecast;
    uint16_t wX;
    uint16_t wY;
    int8_t nOffsetX; // toward the path's target
    int8_t nOffsetY;
    uint32_t dwGold;
    uint32_t dwExperience;
    int32_t nSkippedUpdates;
};

struct SCLIENT
{
    uint32_t dwClientId;
    CLIENTSTATE eState;
    uint8_t bClass;
    uint16_t wFlags;
    uint8_t bTemplateClass;
    char szName[CLIENT_NAME_SIZE];
    char szAccount[CLIENT_ACCOUNT_SIZE];
    uint32_t dwToken;
    uint32_t dwDatabaseRecord;
    char szSummary[CLIENT_SUMMARY_SIZE];
    // The player unit: type and id, and the cached pointer.
    uint32_t dwUnitType;
    uint32_t dwUnitId;
    HUNIT hUnit;
    uint32_t dwUnlockOnLeave;
    // The character save transfer.
    uint8_t* pSaveData;
    int32_t nOpenSize;
    int32_t nSendDelay;
    int32_t nSendOffset;
    uint32_t dwSaveChecksum;
    // The total an upload announced with its first chunk (0 when none runs):
    // every later chunk must carry the same total and fit within it.
    int32_t nSaveTotal;
    uint64_t qwCharacterKey;
    uint32_t dwLinkedUnitType;
    uint32_t dwLinkedUnitId;
    SGAMEDATA* ptGame;
    uint8_t bAct;
    int32_t nFramesSinceVitals;
    HROOM hRoom;
    // The send queue: oldest buffer first, the buffer being filled, the spare
    // buffers (newest first), and the refused sends in a row.
    SPACKETBUFFER* ptBufferHead;
    SPACKETBUFFER* ptBufferTail;
    SPACKETBUFFER* ptBufferSpare;
    int32_t nSendFailures;
    // The position block's nearby players.
    SCLIENTUPDATE tUpdates[MAX_UPDATES];
    int32_t nUpdates;
    uint32_t dwRecentActions[CLIENT_RECENT_ACTIONS];
    uint32_t dwStateFlags;
    uint32_t dwHeartbeatTick;
    SCLIENTHOTKEY tHotkeys[CLIENT_HOTKEYS];
    uint8_t bWeaponSwitch;
    uint16_t wOldSaveWord;
    uint8_t bOldSaveValue[4];
    char szOldSaveString[CLIENT_OLD_SAVE_STRING_SIZE];
    uint8_t bDifficultyProgress[NUM_DIFFICULTIES];
    uint32_t dwGolemItemId;
    uint32_t dwHeaderValue;
    SCLIENTVITALS tVitals;
    SCLIENT* ptNextInGame;
    SCLIENT* ptSrvNext;
    SCLIENT* ptSrvByNameNext;
    uint32_t dwPingSamples[CLIENT_PING_SAMPLES]; // signed milliseconds
    int64_t nAverageLatency;
    int32_t nPingCount;
    int32_t nExpLoss;
    uint32_t dwLocale;
};
// The common library orders a room's clients by the id at the record's start.
static_assert(offsetof(SCLIENT, dwClientId) == 0);

// Table and record life.
void ClientTablesInit();
void ClientTablesFree();
BOOL ClientTablesReady();
void ClientListInit(SGAMEDATA* ptGame);
SCLIENT* ClientAddToGame(SGAMEDATA* ptGame, uint32_t dwClientId, uint8_t bClass, const char* szName,
                         const char* szAccount, uint32_t dwToken, uint8_t bLocale);
// Loads the client's player; 0 or a join error code.
int32_t ClientAddPlayerToGame(SCLIENT* ptClient, SGAMEDATA* ptGame);
// Places the player unit; with no room given, at the town entry of the
// client's act, off other units' bodies. FALSE (nothing placed or sent) when
// the town entry has no free spot.
BOOL ClientPlacePlayer(SCLIENT* ptClient, HUNIT hUnit, SGAMEDATA* ptGame, HROOM hRoom, int32_t nX,
                       int32_t nY);
// Answers the game's client count after the removal.
int32_t ClientRemoveFromGame(SGAMEDATA* ptGame, uint32_t dwClientId, BOOL bReport);
void ClientFreeAll(SGAMEDATA* ptGame);
void ClientBuildSummary(SCLIENT* ptClient);

// Look-ups.
SCLIENT* ClientGetFromId(SGAMEDATA* ptGame, uint32_t dwClientId);
BOOL ClientIsInGame(SGAMEDATA* ptGame, uint32_t dwClientId);
BOOL ClientTestStateById(uint32_t dwClientId, CLIENTSTATE eState);
BOOL ClientIsIdFree(uint32_t dwClientId, char* pNameOut);
uint32_t ClientFindIdByName(const char* szName);
BOOL ClientIsNameFree(const char* szName, char* pNameOut);
int32_t ClientCountExpansionClients();
SCLIENT* ClientGetFirstOfGame(SGAMEDATA* ptGame);
SCLIENT* ClientGetNext(SCLIENT* ptClient);

// Player unit.
void ClientSetPlayerUnit(SCLIENT* ptClient, HUNIT hUnit);
void ClientSetUnitCached(SCLIENT* ptClient);
HUNIT ClientGetPlayerUnit(SCLIENT* ptClient, BOOL bNoLookup);
void ClientSetLinkedUnit(SCLIENT* ptClient, HUNIT hUnit);

// Room and act.
uint8_t ClientGetAct(SCLIENT* ptClient);
void ClientSetAct(SCLIENT* ptClient, uint8_t bAct);
void ClientSetRoom(SCLIENT* ptClient, HROOM hRoom);
void ClientChangeRoom(SCLIENT* ptClient, HROOM hNewRoom);
void ClientUpdateFrame(SGAMEDATA* ptGame, SCLIENT* ptClient);
// TRUE when the client is on the client list of the unit's room; FALSE for a
// unit without a room.
BOOL ClientCanSeeUnit(HUNIT hUnit, SCLIENT* ptClient);

// Recent actions of a player's client (frame stamps, 0 for none): one is
// stamped into the first slot that is empty or older than the window; TRUE
// when all slots hold stamps within the window.
constexpr uint32_t CLIENT_RECENT_ACTION_WINDOW = 2250;
void ClientAddRecentAction(SGAMEDATA* ptGame, HUNIT hPlayer);
BOOL ClientCountRecentActions(SGAMEDATA* ptGame, HUNIT hPlayer);

// Plain accessors.
uint32_t ClientGetId(SCLIENT* ptClient);
SGAMEDATA* ClientGetGame(SCLIENT* ptClient);
const char* ClientGetName(SCLIENT* ptClient);
uint8_t ClientGetClass(SCLIENT* ptClient);
void ClientSetClass(SCLIENT* ptClient, uint8_t bClass);
uint16_t ClientGetFlags(SCLIENT* ptClient);
void ClientSetFlags(SCLIENT* ptClient, uint16_t wFlags);
void ClientChangeFlags(SCLIENT* ptClient, uint16_t wMask, BOOL bSet);
uint16_t ClientTestFlags(SCLIENT* ptClient, uint16_t wMask);
void ClientUpdateProgress(SCLIENT* ptClient, int32_t nAct, int32_t nDifficulty);
CLIENTSTATE ClientGetState(SCLIENT* ptClient);
void ClientSetState(SCLIENT* ptClient, CLIENTSTATE eState);
void ClientSetUnlockOnLeave(SCLIENT* ptClient);
void ClientSetGameCreator(SCLIENT* ptClient);
BOOL ClientIsGameCreator(SCLIENT* ptClient);
void ClientGetAccountName(SCLIENT* ptClient, char* pDst);
uint32_t ClientGetToken(SCLIENT* ptClient);
uint32_t ClientGetDatabaseRecord(SCLIENT* ptClient);
void ClientSetDatabaseRecord(SCLIENT* ptClient, uint32_t dwRecord);
void ClientSetHotkey(SCLIENT* ptClient, int nIndex, int16_t wSkill, uint8_t bFlag, uint32_t dwValue);
const SCLIENTHOTKEY* ClientGetHotkey(SCLIENT* ptClient, int nIndex);
uint8_t ClientGetWeaponSwitch(SCLIENT* ptClient);
void ClientSetWeaponSwitch(SCLIENT* ptClient, uint8_t bSwitch);
void ClientSetExpLoss(SCLIENT* ptClient, int32_t nExpLoss);
int32_t ClientGetExpLoss(SCLIENT* ptClient);
void ClientSetGolemFlag(SCLIENT* ptClient, uint32_t dwGolemItemId);
void ClientSetHeaderValue(SCLIENT* ptClient, uint32_t dwValue);
uint32_t ClientGetHeaderValue(SCLIENT* ptClient);
void ClientSetDifficultyProgress(SCLIENT* ptClient, uint8_t b0, uint8_t b1, uint8_t b2);
void ClientGetDifficultyProgress(SCLIENT* ptClient, uint8_t* pb0, uint8_t* pb1, uint8_t* pb2);
void ClientSetOldSaveWord(SCLIENT* ptClient, uint16_t wWord);
uint16_t ClientGetOldSaveWord(SCLIENT* ptClient);
void ClientSetOldSaveValue(SCLIENT* ptClient, const void* pValue);
void ClientGetOldSaveValue(SCLIENT* ptClient, void* pOut);
// Answers the position after the terminator in szText.
const char* ClientSetOldSaveString(SCLIENT* ptClient, const char* szText);
void ClientGetOldSaveString(SCLIENT* ptClient, char* pDst);
SCLIENTVITALS* ClientGetVitalsRecord(SCLIENT* ptClient);
int32_t ClientGetSaveReserved();
uint64_t* ClientGetCharacterKey(SCLIENT* ptClient);
uint32_t ClientGetHeartbeatTick(SCLIENT* ptClient);
void ClientSetHeartbeatTick(SCLIENT* ptClient, uint32_t dwTick);
int32_t ClientGetPingCount(SCLIENT* ptClient);
int64_t ClientGetAverageLatency(SCLIENT* ptClient);

// Ping: answers with the pong and refreshes the heartbeat.
void ClientProcessPing(uint32_t dwClientId, uint32_t dwTime1, uint32_t dwTime2);

// The id table's lock (the save upload and the out-of-game ping use it).
CRITICAL_SECTION* ClientGetIdTableLock();
// The record in the id table, under its lock held by the caller; NULL when none.
SCLIENT* ClientFindInIdTable(uint32_t dwClientId);
