// The prepared game of the fuzz targets, brought back before every input.
#include "fuzz/support/GameReset.h"

#include <algorithm>
#include <cstring>

#include "KaGame/GAME/Event.h"

namespace kafuzz
{

GameReset::GameReset(SGAMEDATA* ptGame, std::span<const HROOM> vRooms)
    : m_ptGame(ptGame), m_vRooms(vRooms.begin(), vRooms.end()), m_tGameSeed(ptGame->tGameSeed),
      m_dwFrame(ptGame->dwFrame), m_bHitClassCounter(ptGame->bHitClassCounter),
      m_dwNpcWalkCount(ptGame->dwNpcWalkCount)
{
    std::copy(std::begin(ptGame->dwNextUnitId), std::end(ptGame->dwNextUnitId), std::begin(m_dwNextUnitId));
}

void GameReset::Restore() const
{
    SGAMEDATA* ptGame = m_ptGame;
    for (HROOM hRoom : m_vRooms)
    {
        DungeonFreeRoomEvents(hRoom);
    }
    for (SACT* ptAct : ptGame->ptAct)
    {
        if (ptAct != nullptr)
        {
            ptAct->bRoomEvents = 0;
        }
    }
    // Events of freed units are gone already; what is left (untimed or
    // game-wide) would fire at frames of the last input.
    EventClearQueue(ptGame);
    ptGame->tGameSeed = m_tGameSeed;
    std::copy(std::begin(m_dwNextUnitId), std::end(m_dwNextUnitId), std::begin(ptGame->dwNextUnitId));
    ptGame->dwFrame = m_dwFrame;
    ptGame->bHitClassCounter = m_bHitClassCounter;
    ptGame->dwNpcWalkCount = m_dwNpcWalkCount;
    std::fill(std::begin(ptGame->dwUniqueDropped), std::end(ptGame->dwUniqueDropped), 0u);
    if (ptGame->pbSuperUniqueSpawned != nullptr)
    {
        std::memset(ptGame->pbSuperUniqueSpawned, 0, static_cast<size_t>(ptGame->nSuperUniqueBits + 7) / 8);
    }
}

} // namespace kafuzz
