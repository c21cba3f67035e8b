// The arena record: flags of the game and the score-changed mark.
#include "KaGame/GAME/Arena.h"

#include "KaGame/GAME/Game.h"

namespace
{

const SARENA* sArena(SGAMEDATA* ptGame)
{
    if (ptGame == nullptr || ptGame->ptArena == nullptr)
    {
        PaluAssertFail("ptArena", __FILE__, __LINE__);
    }
    return ptGame->ptArena;
}

} // namespace

void ArenaAlloc(SGAMEDATA* ptGame, uint32_t dwFlags, uint8_t bOption)
{
    auto* ptArena = static_cast<SARENA*>(SrvAllocGameMemory(ptGame, sizeof(SARENA), __LINE__));
    PALU_ASSERT(ptArena != nullptr);
    ptArena->nValue = 0;
    ptArena->nArenaKind = 0;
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
