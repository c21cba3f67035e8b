#pragma once
// The act-1 game of Act1Fixture with rooms of acts 4 and 5 (act indexes 3
// and 4) beside it: the levels a test names (103 to 108, and 109, act 5's
// town), players whose clients stand in their level's act, an expansion
// flag per game and the settable clock.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "Platform/Win32/Win32.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

namespace katest
{

class Act4Fixture : public Act1Fixture
{
protected:
    static constexpr int32_t kAct4 = 3;
    static constexpr int32_t kAct5 = 4;

    explicit Act4Fixture(std::initializer_list<int32_t> tLevels = {LEVEL_ASHEN_GATE}, bool bExpansion = false)
    {
        m_ptGame->dwExpansion = bExpansion ? 1 : 0;
        m_ptAct4 = DungeonAllocAct(kAct4, 1, 0, m_ptGame, 0, m_ptGame->hMemPool, 1, nullptr, nullptr);
        m_ptGame->ptAct[kAct4] = m_ptAct4;
        m_ptAct5 = DungeonAllocAct(kAct5, 1, 0, m_ptGame, 0, m_ptGame->hMemPool, 1, nullptr, nullptr);
        m_ptGame->ptAct[kAct5] = m_ptAct5;
        for (const int32_t nLevel : tLevels)
        {
            SACT* ptAct = nLevel >= LEVEL_FROSTHOLD ? m_ptAct5 : m_ptAct4;
            // Each level gets two rooms side by side, the last level of the
            // act three by three (its quest objects look far around them).
            const int32_t nSide = nLevel == LEVEL_ASH_THRONE ? 3 : 2;
            const std::vector<HROOM> vRooms =
                BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), nLevel), nSide,
                              nLevel == LEVEL_ASH_THRONE ? 3 : 1, 8);
            m_tLevelRooms[nLevel] = m_vRooms.size();
            m_vRooms.insert(m_vRooms.end(), vRooms.begin(), vRooms.end());
        }
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
        Win32SetClock(1'000'000);
        RemakeQuests();
    }
    void TearDown() override
    {
        PlayerFixture::TearDown();
        m_tGame.FreeAllUnits();
        DungeonFreeAct(m_ptAct4);
        m_ptGame->ptAct[kAct4] = nullptr;
        DungeonFreeAct(m_ptAct5);
        m_ptGame->ptAct[kAct5] = nullptr;
        Win32UseRealClock();
    }

    // A player of the character class in the level's (first) room of act 4,
    // his client in act 4.
    HUNIT Act4Player(int32_t nLevel = LEVEL_ASHEN_GATE, int32_t nClass = 0, SCLIENT** pptClient = nullptr)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, nClass, RoomOf(nLevel));
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        ClientSetAct(ptClient, nLevel >= LEVEL_FROSTHOLD ? kAct5 : kAct4);
        SUnitSetClient(hPlayer, ptClient);
        if (pptClient != nullptr)
        {
            *pptClient = ptClient;
        }
        return hPlayer;
    }
    HUNIT Act4Npc(int32_t nClass, int32_t nLevel = LEVEL_ASHEN_GATE)
    {
        return Place(UNIT_MONSTER, nClass, RoomOf(nLevel));
    }
    HUNIT Act4Object(int32_t nClass, int32_t nLevel, int32_t nMode = OBJECTMODE_NEUTRAL)
    {
        return Place(UNIT_OBJECT, nClass, RoomOf(nLevel), nMode);
    }

    // A unit of the type at the point of the level's room.
    HUNIT PlaceAt(int32_t eType, int32_t nClass, size_t nRoom, int32_t nX, int32_t nY, int32_t nMode = 0)
    {
        HUNIT hUnit =
            SUnitAllocUnit(eType, nClass, nX, nY, m_ptGame, Room(nRoom), SUNIT_ALLOC_PLACE, nMode, 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
    // The centre room of the last level and its centre point.
    size_t CentreRoom() const { return RoomOf(LEVEL_ASH_THRONE) + 4; }
    SUNITPOINT CentreOf(size_t nRoom) const
    {
        const HROOM hRoom = Room(nRoom);
        return {hRoom->tCoords.nX + hRoom->tCoords.nSizeGameX / 2,
                hRoom->tCoords.nY + hRoom->tCoords.nSizeGameY / 2};
    }

    // An item of the code (three letters) wielded in the player's right hand.
    HUNIT Wield(HUNIT hPlayer, const char* szCode)
    {
        constexpr int32_t kRightHand = 4;
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), m_ptGame,
                                              ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 7, 8);
        EXPECT_NE(hItem, nullptr) << szCode;
        if (hItem == nullptr)
        {
            return nullptr;
        }
        EXPECT_TRUE(INVENTORYPlaceItemAtBodyLocation(hPlayer->ptInventory, hItem, kRightHand));
        hItem->nMode = ITEM_MODE_INVBODY;
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(kRightHand));
        INVENTORYUpdateWieldedWeaponOnEquip(hPlayer->ptInventory, hItem);
        EXPECT_EQ(INVENTORYGetWieldedWeapon(hPlayer->ptInventory), hItem);
        return hItem;
    }

    SACT* m_ptAct4 = nullptr;
    SACT* m_ptAct5 = nullptr;
};

} // namespace katest
