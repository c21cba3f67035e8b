#pragma once
// The arena record of a game: the game's flags from creation and the score
// state of its players.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

constexpr uint32_t ARENA_FLAG_MASK = 0x3179C7;
constexpr uint32_t ARENA_FLAG_SCORES_CHANGED = 0x400;
constexpr uint32_t ARENA_FLAG_HARDCORE = 0x800; // a hardcore game
constexpr int NUM_ARENA_SCORES = 7;

struct SARENA
{
    int32_t nValue;
    int32_t nArenaKind;
    uint32_t dwFlags;
    uint8_t bOption;
};

// One player's score.
struct SARENAUNIT
{
    int32_t nScore;
    int32_t bChanged;
};

// Score kinds: the columns of the arena rules row.
enum ARENASCORE : int32_t
{
    ARENASCORE_SUICIDE = 0,
    ARENASCORE_PLAYERKILL = 1,
    ARENASCORE_PLAYERKILLPERCENT = 2,
    ARENASCORE_MONSTERKILL = 3,
    ARENASCORE_PLAYERDEATH = 4,
    ARENASCORE_PLAYERDEATHPERCENT = 5,
    ARENASCORE_MONSTERDEATH = 6,
};

void ArenaAlloc(SGAMEDATA* ptGame, uint32_t dwFlags, uint8_t bOption);
void ArenaFree(SGAMEDATA* ptGame);
SARENAUNIT* ArenaAllocUnit(SGAMEDATA* ptGame, HUNIT hPlayer);
void ArenaFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer);
void ArenaUnitKilled(SGAMEDATA* ptGame, HUNIT hVictim, HUNIT hKiller);
void ArenaAddScore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t eScore);
void ArenaUpdateUnit(SGAMEDATA* ptGame, HUNIT hPlayer);
// The player's score, 0 without a record.
int32_t ArenaGetScore(HUNIT hPlayer);
void ArenaClearScoreFlag(SGAMEDATA* ptGame);
uint32_t ArenaGetFlags(SGAMEDATA* ptGame);
BOOL ArenaTestFlag4(SGAMEDATA* ptGame);
BOOL ArenaTestFlag2(SGAMEDATA* ptGame);
BOOL ArenaTestFlag100(SGAMEDATA* ptGame);
BOOL ArenaTestFlag10000(SGAMEDATA* ptGame);
uint8_t ArenaGetByteC(SGAMEDATA* ptGame);
int32_t ArenaGetValue(SGAMEDATA* ptGame);
int32_t ArenaGetZero(SGAMEDATA* ptGame);
