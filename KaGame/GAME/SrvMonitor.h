#pragma once
// The monitoring exports: game and client counts, histograms, game info,
// unit lists, class counts and totals, and notices to the players. Each
// export visits the games one at a time, holding the table lock and then one
// game's lock only while it reads that game.
#include <cstddef>
#include <cstdint>

#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"

// The unit kinds of the game's unit lists and of the describers.
constexpr int32_t UNITKIND_PLAYER = 0;
constexpr int32_t UNITKIND_MONSTER = 1;
constexpr int32_t UNITKIND_OBJECT = 2;
constexpr int32_t UNITKIND_ITEM = 3;
constexpr int32_t UNITKIND_MISSILE = 4;
constexpr int GAMEINFO_MODE_PERCENTS = 5;
constexpr int GAMEINFO_UNIT_KINDS = 5;
// After a report that counted more than this many mode changes the statistics restart.
constexpr uint32_t GAMEINFO_STATS_RESET_ABOVE = 200;
constexpr uint32_t GAME_AGE_FRAMES_PER_STEP = 7500;
constexpr int MONITOR_TEXT_MAX = 255;
constexpr int CLASSCOUNT_TEXT_SIZE = 132;
constexpr int DESCRIBER_TEXT_MAX = 64;
constexpr uint8_t BROADCAST_KIND_EVENT = 1;
constexpr uint8_t EVENT_BROADCAST = 15;

// The game info record (176 bytes). Its last word names the game's memory
// pool by an id rather than a handle, which would not fit 4 bytes: the game
// id for a game with its own pool, 0 for a game on the general heap.
struct SGAMEINFO
{
    uint32_t dwGameId;
    uint32_t dwInitSeed;
    uint32_t dwClients;
    uint32_t dwUnits[GAMEINFO_UNIT_KINDS]; // players, monsters, objects, items, missiles
    uint32_t dwUnused[2];                  // not written
    uint32_t dwNextUnitId[NUM_UNITTYPE];
    uint32_t dwModePercents[GAMEINFO_MODE_PERCENTS]; // monster modes walk, attack 2, block, neutral, run
    uint32_t dwModeChanges;
    uint32_t dwFrames100;
    uint32_t dwMinutes;
    uint32_t dwFramesPerSecond;
    char szName[GAME_NAME_SIZE];
    char szPassword[GAME_NAME_SIZE];
    char szDescription[GAME_DESCRIPTION_SIZE];
    uint8_t bOptionA;
    uint8_t bOptionB;
    uint8_t bOptionC;
    uint8_t bUnused; // not written
    uint32_t dwArenaFlags;
    uint32_t dwPoolId;
};
static_assert(offsetof(SGAMEINFO, dwUnits) == 12);
static_assert(offsetof(SGAMEINFO, dwNextUnitId) == 40);
static_assert(offsetof(SGAMEINFO, dwModePercents) == 64);
static_assert(offsetof(SGAMEINFO, dwModeChanges) == 84);
static_assert(offsetof(SGAMEINFO, dwFrames100) == 88);
static_assert(offsetof(SGAMEINFO, szName) == 100);
static_assert(offsetof(SGAMEINFO, bOptionA) == 164);
static_assert(offsetof(SGAMEINFO, dwArenaFlags) == 168);
static_assert(offsetof(SGAMEINFO, dwPoolId) == 172);
static_assert(sizeof(SGAMEINFO) == 176);

// One class count (general heap: PaluAllocMemory; the caller frees each
// record after the head with PaluFreeMemory). The description starts at 12
// and the next pointer follows it.
struct SCLASSCOUNT
{
    int32_t nClass;
    int32_t nCount;
    uint32_t dwZero;
    char szDescription[CLASSCOUNT_TEXT_SIZE];
    SCLASSCOUNT* ptNext;
};
static_assert(offsetof(SCLASSCOUNT, szDescription) == 12);

struct SSERVERTOTALS
{
    uint32_t dwGames;
    uint32_t dwMonsters;
    uint32_t dwZero;
    uint32_t dwPlayers;
};
static_assert(sizeof(SSERVERTOTALS) == 16);

int32_t SrvGetGameCount();
int32_t SrvGetExpansionGameCount();
int32_t SrvCountFlag20Clients();
// Clears n + 1 entries (0..n), then counts each game at min(clients, n); n
// below 0 does nothing.
void SrvGetClientCountHistogram(uint16_t* pwHistogram, int32_t n);
// Clears n entries (0..n-1), then counts each game at min(frames / 7500, n - 1);
// n of 0 or less does nothing.
void SrvGetGameAgeHistogram(uint16_t* pwHistogram, int32_t n);
uint32_t SrvGetFramesPerSecond();
// A = the use of all pools, B = the peak use of one game's pool, both in
// bytes; answers B.
size_t SrvGetMemoryUse(size_t* pnTotal, size_t* pnPeak);
int32_t SrvGetClientCount(uint16_t wGameId);
BOOL SrvGetGameInfo(uint16_t wGameId, SGAMEINFO* ptInfo);
int32_t SrvListGames(uint16_t* pwGameIds, int32_t n);
int32_t SrvGetPlayerCount(uint16_t wGameId);
int32_t SrvGetPlayerInfos(uint16_t wGameId, SUNITINFO* ptInfos, int32_t n);
int32_t SrvDescribeUnits(uint16_t wGameId, int32_t n, SUNITINFO* ptInfos, const int32_t* peTypes,
                         const uint32_t* pdwIds);
void SrvCountUnitsByClass(uint16_t wGameId, SCLASSCOUNT* ptHead, int32_t nKind);
void SrvGetTotals(SSERVERTOTALS* ptTotals);
void SrvBroadcastMessage(uint8_t bKind, uint32_t dwValue, const char* szText);
// Sends at most 255 characters of the text; the caller's text is only read.
void SrvSendGameMessage(uint16_t wGameId, const char* szText);

// The units of one kind in a game; the caller holds the game's lock.
uint32_t SrvCountGameUnits(SGAMEDATA* ptGame, int32_t nKind);
// Counts a monster's change to a mode (the monster mode code calls it).
void SrvCountMonsterMode(SGAMEDATA* ptGame, int32_t nMode);
// The description of a class of a unit kind (0 players .. 4 missiles), at
// most nSize - 1 characters.
void SrvDescribeClass(int32_t nKind, int32_t nClass, char* szText, int nSize);
