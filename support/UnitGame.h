#pragma once
// A locked game with one act whose town level holds a grid of hand-built
// rooms, for tests and benchmarks of server units. Frees every unit, the act
// and the game again. Header-only; the tables must be loaded first.
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SrvHost.h"
#include "support/GameHost.h"
#include "support/KaDrlg.h"

namespace katest
{

// The mode in which the helpers that place a player or a monster start it:
// standing.
constexpr int32_t StandingMode(int32_t eType)
{
    return eType == UNIT_PLAYER ? PMODE_NEUTRAL : MONMODE_NEUTRAL;
}

class UnitGame
{
public:
    // A grid of nColumns x nRows rooms of nSize tiles in a level of act 0
    // (level 1 is the town); a game seed other than -1 makes the game's
    // random draws the same on every run.
    UnitGame(int32_t nColumns, int32_t nRows, int32_t nSize = 8, int32_t nLevel = 1, int32_t nSeed = -1)
    {
        const int32_t nHostSeed = SrvGetFixedSeed();
        if (nSeed != -1)
        {
            SrvSetFixedSeed(nSeed);
        }
        const uint16_t wGameId = m_tHost.CreateGame("units");
        SrvSetFixedSeed(nHostSeed);
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
        m_ptAct = DungeonAllocAct(0, 1, 0, m_ptGame, 0, m_ptGame->hMemPool, 1, nullptr, nullptr);
        m_ptGame->ptAct[0] = m_ptAct;
        m_vRooms =
            BuildRoomGrid(m_ptAct, DrlgGetLevel(DungeonGetActDrlg(m_ptAct), nLevel), nColumns, nRows, nSize);
    }
    ~UnitGame()
    {
        FreeAllUnits();
        DungeonFreeAct(m_ptAct);
        m_ptGame->ptAct[0] = nullptr;
        SrvUnlockGame(m_ptGame);
    }
    UnitGame(const UnitGame&) = delete;
    UnitGame& operator=(const UnitGame&) = delete;

    // What freeing the game does with its units.
    void FreeAllUnits() { LevelFreeUnits(m_ptGame); }

    SGAMEDATA* Game() { return m_ptGame; }
    const std::vector<HROOM>& Rooms() const { return m_vRooms; }

private:
    GameHost m_tHost;
    SGAMEDATA* m_ptGame = nullptr;
    SACT* m_ptAct = nullptr;
    std::vector<HROOM> m_vRooms;
};

} // namespace katest
