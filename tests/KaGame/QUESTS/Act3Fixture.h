#pragma once
// The game of Act4Fixture (its placement and wield helpers, and the talk,
// item and party steps all act fixtures share) with rooms of act 3 (act
// index 2) beside it: its town (level 75) and the levels a test names, two
// rooms side by side each, and players whose clients stand in act 3.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "tests/KaGame/QUESTS/Act4Fixture.h"

namespace katest
{

class Act3Fixture : public Act4Fixture
{
protected:
    static constexpr int32_t kAct3 = 2;

    explicit Act3Fixture(std::initializer_list<int32_t> tLevels = {},
                         std::initializer_list<int32_t> tAct4Levels = {})
        : Act4Fixture(tAct4Levels)
    {
        m_ptAct3 = DungeonAllocAct(kAct3, 1, 0, m_ptGame, 0, m_ptGame->hMemPool, 1, nullptr, nullptr);
        m_ptGame->ptAct[kAct3] = m_ptAct3;
        std::vector<int32_t> vLevels = {LEVEL_MOSSPORT};
        vLevels.insert(vLevels.end(), tLevels.begin(), tLevels.end());
        for (const int32_t nLevel : vLevels)
        {
            const std::vector<HROOM> vRooms =
                BuildRoomGrid(m_ptAct3, DrlgGetLevel(DungeonGetActDrlg(m_ptAct3), nLevel), 2, 1, 8);
            m_tLevelRooms[nLevel] = m_vRooms.size();
            m_vRooms.insert(m_vRooms.end(), vRooms.begin(), vRooms.end());
        }
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
        RemakeQuests();
    }
    void TearDown() override
    {
        Act4Fixture::TearDown();
        DungeonFreeAct(m_ptAct3);
        m_ptGame->ptAct[kAct3] = nullptr;
    }

    // A player of the character class in the level's (first) room of act 3,
    // his client in act 3.
    HUNIT Act3Player(int32_t nLevel = LEVEL_MOSSPORT, int32_t nClass = 0)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, nClass, RoomOf(nLevel));
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        ClientSetAct(ptClient, kAct3);
        SUnitSetClient(hPlayer, ptClient);
        // Act 2 is behind him: the act-3 statuses show.
        SetFlag(hPlayer, 15, 0);
        return hPlayer;
    }
    HUNIT Act3Npc(int32_t nClass, int32_t nLevel = LEVEL_MOSSPORT)
    {
        return Place(UNIT_MONSTER, nClass, RoomOf(nLevel));
    }
    HUNIT Act3Object(int32_t nClass, int32_t nLevel, int32_t nMode = OBJECTMODE_NEUTRAL)
    {
        return Place(UNIT_OBJECT, nClass, RoomOf(nLevel), nMode);
    }
    // The status the player's filter of the quest gives.
    uint8_t StatusOf(int32_t nId, HUNIT hPlayer)
    {
        SQUESTINFO* pQuest = Quest(nId);
        uint8_t bStatus = 0;
        if (pQuest->pStatusFilter != nullptr)
        {
            pQuest->pStatusFilter(pQuest, hPlayer, Head()->hQuestRecord, Record(hPlayer), &bStatus);
        }
        return bStatus;
    }
    // An init function run on the object as its room sets it up.
    void InitObject(void (*pfnInit)(SOBJECTINITPARAM*), HUNIT hObject)
    {
        SOBJECTINITPARAM tParam{};
        tParam.ptGame = m_ptGame;
        tParam.hObject = hObject;
        tParam.hRoom = UnitGetRoom(hObject);
        tParam.nX = UnitGetPosX(hObject);
        tParam.nY = UnitGetPosY(hObject);
        pfnInit(&tParam);
    }
    int32_t Operate(int32_t (*pfnOperate)(SOBJECTPARAM*), HUNIT hObject, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam{};
        tParam.ptGame = m_ptGame;
        tParam.hObject = hObject;
        tParam.hPlayer = hPlayer;
        tParam.nClass = UnitGetClass(hObject);
        return pfnOperate(&tParam);
    }

    // How many objects of the class the game holds.
    size_t Objects(int32_t nClass) const
    {
        size_t nCount = 0;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_OBJECT][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                nCount += UnitGetClass(hUnit) == nClass ? 1 : 0;
            }
        }
        return nCount;
    }

    SACT* m_ptAct3 = nullptr;
};

} // namespace katest
