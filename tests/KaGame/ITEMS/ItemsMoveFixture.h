#pragma once
// Players with clients of their own and items made for them: held nowhere,
// on the cursor, in the grid or on the ground next to a player, and where
// every item unit of the game is.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/ITEMS/ItemsFixture.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/PacketReader.h"

namespace katest
{

class ItemsMoveFixture : public ItemsFixture
{
protected:
    // Rooms of the level given (level 1 is the town).
    explicit ItemsMoveFixture(int32_t nLevel = 1) : ItemsFixture(nLevel) {}

    void TearDown() override
    {
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
        ItemsFixture::TearDown();
    }

    // A placed player of level 10 with strength and dexterity 20 and a
    // client of its own.
    HUNIT Hero(SCLIENT** pptClient = nullptr, size_t nRoom = 0)
    {
        HUNIT hPlayer = Player(nRoom);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 10, 0);
        StatsSetUnitStat(hPlayer, STAT_STRENGTH, 20, 0);
        StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 20, 0);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        if (pptClient != nullptr)
        {
            *pptClient = ptClient;
        }
        return hPlayer;
    }

    // An identified normal item of the code, held nowhere.
    HUNIT Make(HUNIT hOwner, const char* szCode)
    {
        HUNIT hItem = ITEMSCreateItemForOwner(hOwner, ItemIndex(szCode), m_ptGame, ITEM_MODE_ONCURSOR, 2, 1,
                                              1, 1, 1, 77, 78);
        EXPECT_NE(hItem, nullptr) << szCode;
        return hItem;
    }
    HUNIT OnCursor(HUNIT hPlayer, const char* szCode)
    {
        HUNIT hItem = Make(hPlayer, szCode);
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
        return hItem;
    }
    HUNIT InGrid(HUNIT hPlayer, const char* szCode, uint8_t nPage = 0)
    {
        HUNIT hItem = OnCursor(hPlayer, szCode);
        ITEMSSetInvPage(hItem, nPage);
        EXPECT_TRUE(ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1,
                                             0, nullptr));
        return hItem;
    }
    HUNIT OnGround(HUNIT hNear, const char* szCode)
    {
        HUNIT hItem = Make(hNear, szCode);
        const SCOLLISIONPOINT tPoint{UnitGetPosX(hNear), UnitGetPosY(hNear)};
        SCOLLISIONPOINT tSpot{};
        const HROOM hRoom = ITEMSFindDropPosition(UnitGetRoom(hNear), &tPoint, &tSpot, 1);
        EXPECT_NE(hRoom, nullptr);
        ITEMSDropToFloor(m_ptGame, nullptr, hItem, hRoom, tSpot.nX, tSpot.nY);
        return hItem;
    }

    // Fills the main page with cubes' worth of small items until nothing fits.
    void FillGrid(HUNIT hPlayer, const char* szCode = "cap")
    {
        for (int i = 0; i < 200; ++i)
        {
            HUNIT hItem = OnCursor(hPlayer, szCode);
            ITEMSSetInvPage(hItem, 0);
            if (!ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 0,
                                          nullptr))
            {
                INVENTORYSetCursorItem(hPlayer->ptInventory, nullptr);
                SUnitFreeUnit(m_ptGame, hItem);
                return;
            }
        }
        ADD_FAILURE() << "the grid never filled";
    }

    // A unit taken out of its room (so that nothing can be dropped near it)
    // comes back where it stood.
    HROOM Leave(HUNIT hUnit, int32_t* pnX, int32_t* pnY)
    {
        *pnX = UnitGetPosX(hUnit);
        *pnY = UnitGetPosY(hUnit);
        const HROOM hRoom = UnitGetRoom(hUnit);
        UnitRemoveFromRoom(hUnit);
        return hRoom;
    }
    void Reenter(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
    {
        SUnitRestoreToRoom(m_ptGame, hUnit, hRoom, nX, nY);
    }

    // Every item unit of the game (the game keeps items in its fourth table).
    std::vector<HUNIT> AllItems() const
    {
        constexpr int kItemTable = 3;
        std::vector<HUNIT> vItems;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[kItemTable][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                vItems.push_back(hUnit);
            }
        }
        return vItems;
    }

    static std::vector<std::pair<uint8_t, uint8_t>> ItemActions(SCLIENT* ptClient)
    {
        std::vector<std::pair<uint8_t, uint8_t>> vActions;
        for (const ServerCommand& tCommand : TakeQueuedCommands(ptClient, nullptr))
        {
            if ((tCommand[0] == 0x9C || tCommand[0] == 0x9D) && tCommand.size() > 1)
            {
                vActions.emplace_back(tCommand[0], tCommand[1]);
            }
        }
        return vActions;
    }

    // The (hand, skill) of each skill selection (0x23) the client was sent
    // since the commands were last taken; hand 1 is the left one.
    static std::vector<std::pair<uint8_t, uint16_t>> SkillSelections(SCLIENT* ptClient)
    {
        std::vector<std::pair<uint8_t, uint16_t>> vSelections;
        for (const ServerCommand& tCommand : TakeQueuedCommands(ptClient, nullptr))
        {
            if (tCommand[0] == 0x23 && tCommand.size() >= 9)
            {
                vSelections.emplace_back(tCommand[6], static_cast<uint16_t>(tCommand[7] | tCommand[8] << 8));
            }
        }
        return vSelections;
    }

    uint32_t m_dwClientId = 0;
};

} // namespace katest
