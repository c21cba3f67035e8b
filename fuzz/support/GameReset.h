#pragma once
// A prepared game that the fuzz targets keep for the whole process, brought
// back before every input to the state it had when it was made: the inputs
// free their units, and this undoes what freeing leaves behind (the room
// events of units that left, the event queue, the game's draws, unit ids and
// frame count), so an input does the same whether it runs first or after
// thousands of others.
#include <cstdint>
#include <span>
#include <vector>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/GAME/Game.h"

namespace kafuzz
{

class GameReset
{
public:
    // Records the game as it stands, with the rooms that inputs place units in.
    GameReset(SGAMEDATA* ptGame, std::span<const HROOM> vRooms);

    // Frees the room events the last input left and gives the game its
    // recorded draws, ids and frame count and an empty event queue.
    void Restore() const;

private:
    SGAMEDATA* m_ptGame;
    std::vector<HROOM> m_vRooms;
    SSEED m_tGameSeed;
    uint32_t m_dwNextUnitId[NUM_UNITTYPE];
    uint32_t m_dwFrame;
    uint8_t m_bHitClassCounter;
    uint32_t m_dwNpcWalkCount;
};

} // namespace kafuzz
