#pragma once
// Games: the game record, the slot table of game ids, the locks, and the
// creation, deletion and freeing of games.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/GameTable.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/Task.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

struct SEVENTQUEUE;
struct SARENA;
struct SGAMEINBOX;
struct SCLIENT;
struct SPARTYSYSTEM;
struct STARGETNODE;

constexpr int MAX_GAMES = 1024;
constexpr uint32_t RESERVED_SLOT = 0xFFFFFFFF;
constexpr int GAME_NAME_SIZE = 16;
constexpr int GAME_DESCRIPTION_SIZE = 32;
constexpr int GAME_UNIT_BUCKETS = 128;
constexpr int GAME_UNIT_KINDS = 5;
constexpr int GAME_TARGET_LISTS = 10;
constexpr int GAME_EXTRA_WORDS = 128;
// One bit per uniqueitems row: the uniques that have dropped in the game.
constexpr int GAME_UNIQUE_DROP_BITS = 4096;

constexpr uint32_t GAMEFLAG_REQUIRED = 0x4;
constexpr uint32_t GAMEFLAG_EXPANSION = 0x100000;
constexpr uint32_t GAMEFLAG_LADDER = 0x200000;
constexpr uint16_t GAME_VERSION_EXPANSION = 101;
constexpr uint16_t GAME_VERSION_CLASSIC = 2;

struct SGAMEDATA
{
    uint32_t dwGameKey;
    SGAMELINK tHashLink;
    SGAMELINK tTableLink;
    uint8_t bInsertByte;
    CRITICAL_SECTION* _ptLock;
    HPALUPOOL hMemPool; // NULL for client-created games: the general heap
    uint32_t dwHostValue;
    uint32_t dwCreated;
    uint16_t wGameId;
    char szGameName[GAME_NAME_SIZE];
    char szGamePassword[GAME_NAME_SIZE];
    char szGameDescription[GAME_DESCRIPTION_SIZE];
    uint8_t bGameType;
    uint8_t bOptionA;
    uint8_t bOptionB;
    uint8_t bDifficulty;
    uint8_t bOptionC;
    uint32_t dwExpansion;
    uint32_t dwLadder;
    uint16_t wVersion;
    uint32_t dwInitSeed;
    uint32_t dwObjectSeed;
    uint32_t dwFixedSeed;
    SCLIENT* ptClientList;
    int32_t nClients;
    uint32_t dwNextUnitId[NUM_UNITTYPE];
    uint32_t dwFrame;
    uint32_t dwFramesPerSecond;
    uint32_t dwFramesThisSecond;
    uint32_t dwSecondStart;
    SEVENTQUEUE* ptEventQueue;
    SACT* ptAct[SRV_NUM_ACTS];
    SSEED tGameSeed;
    void* ptInactiveUnits[SRV_NUM_ACTS];
    void* ptMonsterRegions;
    uint32_t dwMonsterRegionSeed; // the seed value the monster regions were made from
    void* ptObjectRegions;
    void* ptQuestHead;
    STARGETNODE* ptTargetLists[GAME_TARGET_LISTS];
    uint8_t bAiBadTargetListLogged; // a target list not headed by a player was reported
    SUNIT* ptUnitLists[GAME_UNIT_KINDS][GAME_UNIT_BUCKETS];
    SUNIT* ptWarpTileList;
    uint32_t dwExtra[GAME_EXTRA_WORDS];
    void* ptNpcProxies;
    SARENA* ptArena;
    SPARTYSYSTEM* hParty;
    uint32_t dwMonModeStats[NUM_MONMODES];
    uint32_t dwSpareStat;
    uint32_t dwStatSamples;
    uint32_t dwCreationTick;
    // The frame driver's load figure, kept apart from the creation tick so the
    // game's age stays right.
    uint32_t dwFrameLoad;
    uint32_t dwEmptySince;
    uint32_t dwLastInputTime;
    STASK tTask;
    // Client commands for the worker that runs the game, taken at its frame's start.
    SGAMEINBOX* ptInbox;
    // dwEmptySince holds the tick the game emptied at (any tick, 0 too).
    BOOL bEmpty;
    // A game without arena flag 0x4 is warned about once, not every frame.
    BOOL bWarnedNoFlag4;
    // Which element the next hit class looks at first; kept per game so that
    // a game replays the same from the same seeds.
    uint8_t bHitClassCounter;
    // The walks town characters started on their commands; every fourth takes
    // the other path type. Kept per game for the same reason.
    uint32_t dwNpcWalkCount;
    // The unique items that have dropped in this game, clear when it is made.
    uint32_t dwUniqueDropped[GAME_UNIQUE_DROP_BITS / 32];
    // The superuniques placed in this game, one bit per row of the loaded
    // table (bit i is bit i % 8 of byte i / 8), clear when it is made.
    uint8_t* pbSuperUniqueSpawned;
    int32_t nSuperUniqueBits;
    // The send pass: the clients' updates of a frame. The stamp moves on as
    // the pass starts and whenever the game may change between two clients'
    // sends, so that what was worked out for one client's messages serves the
    // next ones only while nothing changed; never 0.
    uint32_t dwSendStamp;
    BOOL bInSendPass;
};

// Moves the game's send stamp on (a new send pass, or a change within one).
inline void SrvNextSendPass(SGAMEDATA* ptGame)
{
    if (++ptGame->dwSendStamp == 0)
    {
        ptGame->dwSendStamp = 1;
    }
}

// Lifecycle and settings.
BOOL SrvInitServer();
BOOL SrvShutdownServer();
// Brings a started server whose games have all ended back to what
// SrvInitServer leaves, keeping what it built from the tables: no slot in
// use, the slot cursor at 1, no game name taken, empty client tables, act 0
// to start in and the transport's remove callback. 0 when the server is not
// started.
BOOL SrvResetServer();
BOOL SrvCreateNewEmptyGame(const char* szName, const char* szPassword, const char* szDescription,
                           uint32_t dwFlags, uint8_t bOptionA, uint8_t bOptionB, uint8_t bOptionC,
                           uint16_t* pwGameId);
// Creates a game for a client whose create request passed and adds the client.
void SrvCreateAndJoinGame(uint32_t dwClientId, const char* szName, uint8_t bGameType, uint8_t bClass,
                          const char* szCharName, uint32_t dwFlags, uint8_t bOptionA, uint8_t bDifficulty,
                          uint8_t bLocale);
void SrvMakeUniqueGameName(SGAMEDATA* ptGame, const char* szName);
void SrvDeleteGame(uint32_t dwGameKey);
void SrvFreeGame(uint32_t dwGameKey, SGAMEDATA* ptGame);
void SrvShutdownAllGames();

// Slots and locking.
uint32_t SrvGetSlotKey(uint16_t wGameId);
SGAMEDATA* SrvLockGameByKey(uint32_t dwGameKey);
SGAMEDATA* SrvLockGame(uint32_t dwClientId);
void SrvUnlockGame(SGAMEDATA* ptGame);
// The slot cursor: where the next search for a free slot starts.
uint16_t SrvGetSlotCursor();

// The next slot after wAfter (0: from the start) that holds a key, 0 when none.
uint16_t SrvNextUsedSlot(uint16_t wAfter);
// The number of slots holding a key.
int32_t SrvCountUsedSlots();

// Visits every keyed game with its lock held: fn (ptGame, dwKey) answers true
// when it has released the game itself (it deleted it), else the lock is left here.
// Answers whether a game was visited.
template <typename FN> bool SrvForEachGame(FN&& fn)
{
    bool bVisited = false;
    for (uint16_t wSlot = SrvNextUsedSlot(0); wSlot != 0; wSlot = SrvNextUsedSlot(wSlot))
    {
        const uint32_t dwKey = SrvGetSlotKey(wSlot);
        SGAMEDATA* ptGame = dwKey != 0 ? SrvLockGameByKey(dwKey) : nullptr;
        if (ptGame == nullptr)
        {
            continue;
        }
        bVisited = true;
        if (!fn(ptGame, dwKey))
        {
            SrvUnlockGame(ptGame);
        }
    }
    return bVisited;
}

// Allocation from the game's pool (the general heap without one).
void* SrvAllocGameMemory(SGAMEDATA* ptGame, size_t nBytes, int nLine);
void SrvFreeGameMemory(SGAMEDATA* ptGame, void* pBlock, int nLine);

// The transport's remove-client callback (runs on the transport's thread).
void SrvCloseClient(uint32_t dwClientId, const char* szFile, int nLine);
