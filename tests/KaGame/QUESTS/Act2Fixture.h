#pragma once
// The act-1 game of Act1Fixture with rooms of act 2 (act index 1) beside it:
// its town (level 40) and any other levels a test names, players whose
// clients stand in act 2, and the texts the quests add for a talk.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

namespace katest
{

class Act2Fixture : public Act1Fixture
{
protected:
    explicit Act2Fixture(std::initializer_list<int32_t> tLevels = {LEVEL_SANDREACH})
    {
        m_ptAct2 = DungeonAllocAct(1, 1, 0, m_ptGame, 0, m_ptGame->hMemPool, 1, nullptr, nullptr);
        m_ptGame->ptAct[1] = m_ptAct2;
        for (const int32_t nLevel : tLevels)
        {
            const std::vector<HROOM> vRooms =
                BuildRoomGrid(m_ptAct2, DrlgGetLevel(DungeonGetActDrlg(m_ptAct2), nLevel), 1, 1, 8);
            m_tLevelRooms[nLevel] = m_vRooms.size();
            m_vRooms.insert(m_vRooms.end(), vRooms.begin(), vRooms.end());
        }
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
    }
    void TearDown() override
    {
        PlayerFixture::TearDown();
        m_tGame.FreeAllUnits();
        DungeonFreeAct(m_ptAct2);
        m_ptGame->ptAct[1] = nullptr;
    }

    // A player of the character class in the level's room of act 2, his
    // client in act 2.
    HUNIT Act2Player(int32_t nClass = 0, int32_t nLevel = LEVEL_SANDREACH)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, nClass, RoomOf(nLevel));
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        ClientSetAct(ptClient, 1);
        SUnitSetClient(hPlayer, ptClient);
        return hPlayer;
    }
    HUNIT Act2Npc(int32_t nClass) { return Place(UNIT_MONSTER, nClass, RoomOf(LEVEL_SANDREACH)); }

    SACT* m_ptAct2 = nullptr;
};

} // namespace katest
