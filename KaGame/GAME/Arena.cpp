// The arena record: flags of the game and the score-changed mark.
#include "KaGame/GAME/Arena.h"

#include <array>

#include "KaCommon/DATATBLS/Arena.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"

namespace
{

// Keeps the scores of an arena game, with one record on the game for its flags and rules row and
// one on a player's info for the points. A death enters at ArenaUnitKilled, which picks score
// kinds by who killed whom. ArenaAddScore turns a kind into points and marks the player's record
// and the game as changed, and ArenaUpdateUnit and ArenaClearScoreFlag take those marks off.
// ArenaAlloc and ArenaAllocUnit have to run before points are added, because ArenaAddScore asserts
// on a missing record.
const SARENA* sArena(SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr && ptGame->ptArena != nullptr, "ptArena");
    return ptGame->ptArena;
}

// The row's column of each score kind.
constexpr std::array<int32_t SARENASTATS::*, NUM_ARENA_SCORES> sgcScoreColumns = {
    &SARENASTATS::nSuicide,      &SARENASTATS::nPlayerKill,  &SARENASTATS::nPlayerKillPercent,
    &SARENASTATS::nMonsterKill,  &SARENASTATS::nPlayerDeath, &SARENASTATS::nPlayerDeathPercent,
    &SARENASTATS::nMonsterDeath,
};

// Null for a missing unit, for a unit that is no player and for a player without a record. The
// type is tested first, so only players are asked for their player info.
SARENAUNIT* sArenaUnit(HUNIT hPlayer)
{
    const SPLAYERINFO* ptPlayerInfo =
        hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER ? UnitGetPlayerInfo(hPlayer) : nullptr;
    return ptPlayerInfo != nullptr ? ptPlayerInfo->ptArenaUnit : nullptr;
}

} // namespace

SARENAUNIT* ArenaAllocUnit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptPlayerInfo = UnitGetPlayerInfo(hPlayer);
    PALU_ASSERT_TEXT(ptPlayerInfo != nullptr, "ptPlayerInfo");
    auto* ptArenaUnit = static_cast<SARENAUNIT*>(SrvAllocGameMemory(ptGame, sizeof(SARENAUNIT), __LINE__));
    PALU_ASSERT(ptArenaUnit != nullptr);
    ptPlayerInfo->ptArenaUnit = ptArenaUnit;
    return ptArenaUnit;
}

void ArenaFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptPlayerInfo = UnitGetPlayerInfo(hPlayer);
    PALU_ASSERT_TEXT(ptPlayerInfo != nullptr, "ptPlayerInfo");
    if (ptPlayerInfo->ptArenaUnit != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptPlayerInfo->ptArenaUnit, __LINE__);
        // Cleared so that a second call finds nothing to free and ArenaGetScore answers 0.
        ptPlayerInfo->ptArenaUnit = nullptr;
    }
}

void ArenaUnitKilled(SGAMEDATA* ptGame, HUNIT hVictim, HUNIT hKiller)
{
    if (ptGame == nullptr || ptGame->ptArena == nullptr || hVictim == nullptr)
    {
        return;
    }
    const UNITTYPE eVictim = UnitGetType(hVictim);
    const UNITTYPE eKiller = hKiller != nullptr ? UnitGetType(hKiller) : NUM_UNITTYPE;
    // The order of the cases matters: a player who kills itself also fits the player against
    // player case, so the suicide test stands before it. A missing killer gets the type
    // NUM_UNITTYPE, fits no case and scores nothing.
    if (eVictim == UNIT_MONSTER && eKiller == UNIT_PLAYER)
    {
        ArenaAddScore(ptGame, hKiller, hVictim, ARENASCORE_MONSTERDEATH);
    }
    else if (eVictim == UNIT_PLAYER && hKiller == hVictim)
    {
        ArenaAddScore(ptGame, hVictim, hVictim, ARENASCORE_SUICIDE);
    }
    else if (eVictim == UNIT_PLAYER && eKiller == UNIT_PLAYER)
    {
        // The order decides the percentages, as the killer's share is taken from the victim's
        // score after its own change. With victim 50, killer 200 and row values -10, -5, 10 and
        // 20, the victim goes to 40 and then 30 (-5% of 200), the killer to 210 and then 216 (20%
        // of 30).
        ArenaAddScore(ptGame, hVictim, hKiller, ARENASCORE_PLAYERKILL);
        ArenaAddScore(ptGame, hVictim, hKiller, ARENASCORE_PLAYERKILLPERCENT);
        ArenaAddScore(ptGame, hKiller, hVictim, ARENASCORE_PLAYERDEATH);
        ArenaAddScore(ptGame, hKiller, hVictim, ARENASCORE_PLAYERDEATHPERCENT);
    }
    else if (eVictim == UNIT_PLAYER && eKiller == UNIT_MONSTER)
    {
        ArenaAddScore(ptGame, hVictim, hKiller, ARENASCORE_MONSTERKILL);
    }
}

void ArenaAddScore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t eScore)
{
    PALU_ASSERT_TEXT(hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER,
                     "UnitGetType ( hDestUnit ) == UNIT_PLAYER");
    SARENAUNIT* ptArenaUnit = sArenaUnit(hPlayer);
    PALU_ASSERT_TEXT(ptArenaUnit != nullptr, "ptArenaUnit");
    PALU_ASSERT_TEXT(eScore >= 0 && eScore < NUM_ARENA_SCORES, "eScore < NUM_ARENA_SCORES");
    SARENA* ptArena = ptGame->ptArena;
    PALU_ASSERT_TEXT(ptArena != nullptr, "ptArena");
    const SARENASTATS* ptRow = DataTablesGetArenaStats(ptArena->nArenaKind);
    // The score kind picks a member of the row, so sgcScoreColumns has to keep the order of
    // ARENASCORE.
    int32_t nPoints = ptRow->*sgcScoreColumns[static_cast<size_t>(eScore)];
    if (eScore == ARENASCORE_PLAYERKILLPERCENT || eScore == ARENASCORE_PLAYERDEATHPERCENT)
    {
        const SARENAUNIT* ptSrcArenaUnit = sArenaUnit(hOther);
        PALU_ASSERT_TEXT(ptSrcArenaUnit != nullptr, "ptSrcArenaUnit");
        // Multiplied in 64 bits, since points times score can pass the 32-bit range before the
        // division. The division cuts toward zero: -5 percent of 30 gives -1.
        nPoints = static_cast<int32_t>(static_cast<int64_t>(nPoints) * ptSrcArenaUnit->nScore / 100);
    }
    ptArenaUnit->nScore += nPoints;
    ptArenaUnit->bChanged = 1;
    ptArena->dwFlags |= ARENA_FLAG_SCORES_CHANGED;
    if (hOther != nullptr)
    {
        UnitMarkChanged(hOther);
    }
}

void ArenaUpdateUnit(SGAMEDATA*, HUNIT hPlayer)
{
    SARENAUNIT* ptArenaUnit = sArenaUnit(hPlayer);
    if (ptArenaUnit != nullptr)
    {
        ptArenaUnit->bChanged = 0;
    }
}

int32_t ArenaGetScore(HUNIT hPlayer)
{
    const SARENAUNIT* ptArenaUnit = sArenaUnit(hPlayer);
    return ptArenaUnit != nullptr ? ptArenaUnit->nScore : 0;
}

void ArenaAlloc(SGAMEDATA* ptGame, uint32_t dwFlags, uint8_t bOption)
{
    auto* ptArena = static_cast<SARENA*>(SrvAllocGameMemory(ptGame, sizeof(SARENA), __LINE__));
    PALU_ASSERT(ptArena != nullptr);
    ptArena->nValue = 0;
    ptArena->nArenaKind = 0;
    // The mask lacks ARENA_FLAG_SCORES_CHANGED, so a new game starts unmarked whatever the caller
    // passes, while the hardcore flag is kept: 0xC04 becomes 0x804.
    ptArena->dwFlags = dwFlags & ARENA_FLAG_MASK;
    ptArena->bOption = bOption;
    ptGame->ptArena = ptArena;
}

void ArenaFree(SGAMEDATA* ptGame)
{
    if (ptGame->ptArena != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptGame->ptArena, __LINE__);
        ptGame->ptArena = nullptr;
    }
}

void ArenaClearScoreFlag(SGAMEDATA* ptGame)
{
    if (ptGame->ptArena != nullptr)
    {
        ptGame->ptArena->dwFlags &= ~ARENA_FLAG_SCORES_CHANGED;
    }
}

uint32_t ArenaGetFlags(SGAMEDATA* ptGame)
{
    return sArena(ptGame)->dwFlags;
}

BOOL ArenaTestFlag4(SGAMEDATA* ptGame)
{
    return (sArena(ptGame)->dwFlags & 0x4) != 0;
}

BOOL ArenaTestFlag2(SGAMEDATA* ptGame)
{
    return (sArena(ptGame)->dwFlags & 0x2) != 0;
}

BOOL ArenaTestFlag100(SGAMEDATA* ptGame)
{
    return (sArena(ptGame)->dwFlags & 0x100) != 0;
}

BOOL ArenaTestFlag10000(SGAMEDATA* ptGame)
{
    return (sArena(ptGame)->dwFlags & 0x10000) != 0;
}

uint8_t ArenaGetByteC(SGAMEDATA* ptGame)
{
    return sArena(ptGame)->bOption;
}

int32_t ArenaGetValue(SGAMEDATA* ptGame)
{
    return sArena(ptGame)->nValue;
}

int32_t ArenaGetZero(SGAMEDATA*)
{
    return 0;
}
