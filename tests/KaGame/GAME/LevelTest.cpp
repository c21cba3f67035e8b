// Acts and levels of a game: the act a joining client gets, the rooms coming
// into and leaving a client's view, and an act change.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "support/ScopedRow.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/KaDrlg.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

namespace
{

using katest::ServerCommand;

std::vector<uint8_t> sIds(const std::vector<ServerCommand>& vCommands)
{
    std::vector<uint8_t> vIds;
    for (const ServerCommand& vCommand : vCommands)
    {
        vIds.push_back(vCommand[0]);
    }
    return vIds;
}

// The 0x53 the act's day-time state makes.
ServerCommand sEnvironment(SACT* ptAct)
{
    int32_t nCycle = 0;
    int32_t nTime = 0;
    BOOL bSpecial = 0;
    EnvGetState(ptAct, &nCycle, &nTime, &bSpecial);
    ServerCommand vCommand(10, 0);
    vCommand[0] = SCMD_ENVIRONMENT;
    for (int i = 0; i < 4; ++i)
    {
        vCommand[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(nCycle) >> (8 * i));
        vCommand[5 + i] = static_cast<uint8_t>(static_cast<uint32_t>(nTime) >> (8 * i));
    }
    vCommand[9] = bSpecial ? 1 : 0;
    return vCommand;
}

class LevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wGameId = m_tHost.CreateGame("Acts");
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_wGameId));
        ASSERT_NE(m_ptGame, nullptr);
    }

    void TearDown() override
    {
        if (m_ptClient != nullptr)
        {
            ClientFreeBuffers(m_ptClient);
        }
        SrvUnlockGame(m_ptGame);
    }

    // A client of the game whose player stands at the entry of its act's town.
    void PlaceClient(uint8_t bAct)
    {
        m_ptClient = ClientAddToGame(m_ptGame, 50, 0, "Walker", "", 0, 0);
        ASSERT_NE(m_ptClient, nullptr);
        HUNIT hPlayer = UnitAllocRecord(m_ptGame->hMemPool, UNIT_PLAYER);
        hPlayer->dwUnitId = 1;
        hPlayer->ptGame = m_ptGame;
        StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
        UnitAllocPlayerInfo(hPlayer);
        ClientSetPlayerUnit(m_ptClient, hPlayer);
        ClientSetUnitCached(m_ptClient);
        ClientSetAct(m_ptClient, bAct);
        Town(bAct);
        SACT* ptAct = m_ptGame->ptAct[bAct];
        int32_t nX = 0;
        int32_t nY = 0;
        HROOM hRoom = DungeonFindSpawnLocation(ptAct, DungeonGetActTownLevel(bAct), 0, &nX, &nY, 1);
        ASSERT_NE(hRoom, nullptr);
        ClientSetRoom(m_ptClient, hRoom);
    }

    // The act with its town laid out as a grid of 3 x 3 rooms of 8 tiles
    // (the level generators make no rooms yet).
    void Town(uint8_t bAct)
    {
        SACT* ptAct = LevelGetAct(m_ptGame, bAct);
        SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), DungeonGetActTownLevel(bAct));
        if (ptLevel->ptRoomFirst == nullptr)
        {
            katest::BuildRoomGrid(ptAct, ptLevel, 3, 3, 8);
        }
    }

    std::vector<ServerCommand> Sent()
    {
        bool bValid = false;
        std::vector<ServerCommand> vCommands = katest::TakeQueuedCommands(m_ptClient, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }

    int32_t NearRooms()
    {
        HROOM* phRooms = nullptr;
        int32_t nRooms = 0;
        DungeonGetNearRooms(m_ptClient->hRoom, &phRooms, &nRooms);
        return nRooms;
    }

    const katest::BundledTables m_tTables;
    katest::GameHost m_tHost;
    uint16_t m_wGameId = 0;
    SGAMEDATA* m_ptGame = nullptr;
    SCLIENT* m_ptClient = nullptr;
};

TEST_F(LevelTest, AnActIsMadeOnceWithItsTownAsStartLevel)
{
    SACT* ptAct = LevelGetAct(m_ptGame, 2);
    ASSERT_NE(ptAct, nullptr);
    EXPECT_EQ(LevelGetAct(m_ptGame, 2), ptAct);
    EXPECT_EQ(DungeonGetActStartLevel(ptAct), 75);
    EXPECT_EQ(ptAct->dwInitSeed, m_ptGame->dwInitSeed);
    for (const uint8_t bAct : {0, 1, 3, 4})
    {
        EXPECT_EQ(m_ptGame->ptAct[bAct], nullptr) << "acts are made on first use";
    }
}

// Placing the player brings every near room into view; leaving them sends
// 0x08 for each and takes the client off every list.
TEST_F(LevelTest, RoomsComeIntoViewAndLeaveIt)
{
    PlaceClient(0);
    const int32_t nNear = NearRooms();
    ASSERT_GT(nNear, 0);
    std::vector<ServerCommand> vSent = Sent();
    EXPECT_EQ(sIds(vSent), std::vector<uint8_t>(static_cast<size_t>(nNear), SCMD_LOADROOM));
    HROOM hRoom = m_ptClient->hRoom;
    EXPECT_EQ(hRoom->nNumClients, 1);

    LevelRemoveClientFromRooms(hRoom, m_ptClient);
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t i = 0; i < nRooms; ++i)
    {
        EXPECT_EQ(phRooms[i]->nNumClients, 0);
    }
    for (int32_t i = 0; i < nRooms; ++i)
    {
        DungeonAddRoomClient(phRooms[i], m_ptClient);
    }
    ClientSetRoom(m_ptClient, nullptr);
    vSent = Sent();
    EXPECT_EQ(sIds(vSent), std::vector<uint8_t>(static_cast<size_t>(nNear), SCMD_UNLOADROOM));
    EXPECT_EQ(hRoom->nNumClients, 0);
}

// An act change: 0x08 for each old room, 0x05, 0x03 and 0x53 of the new act,
// then 0x07 for each new room; the client waits in the act-change state.
TEST_F(LevelTest, AnActChangeSendsTheOldRoomsOutTheNewActAndItsRooms)
{
    PlaceClient(0);
    const size_t nOld = static_cast<size_t>(NearRooms());
    Sent();
    Town(1);
    LevelChangeAct(m_ptGame, m_ptClient, 40, 0);

    SACT* ptNewAct = m_ptGame->ptAct[1];
    ASSERT_NE(ptNewAct, nullptr);
    EXPECT_EQ(ClientGetState(m_ptClient), CLIENTSTATE_ACTCHANGE);
    EXPECT_EQ(ClientGetAct(m_ptClient), 1);
    HUNIT hPlayer = ClientGetPlayerUnit(m_ptClient, 1);
    EXPECT_EQ(hPlayer->ptAct, ptNewAct);
    EXPECT_NE(hPlayer->dwFlags2 & UNITFLAG2_ACTCHANGED, 0u);
    ASSERT_NE(m_ptClient->hRoom, nullptr);
    EXPECT_EQ(DungeonGetRoomLevelId(m_ptClient->hRoom), 40);
    const size_t nNew = static_cast<size_t>(NearRooms());

    const std::vector<ServerCommand> vSent = Sent();
    std::vector<uint8_t> vExpected(nOld, SCMD_UNLOADROOM);
    vExpected.push_back(SYSBYTE_GAME_END);
    vExpected.push_back(SCMD_ACTINIT);
    vExpected.push_back(SCMD_ENVIRONMENT);
    vExpected.insert(vExpected.end(), nNew, SCMD_LOADROOM);
    ASSERT_EQ(sIds(vSent), vExpected);
    const ServerCommand& vActInit = vSent[nOld + 1];
    EXPECT_EQ(vActInit[1], 1);
    EXPECT_EQ(vActInit[6] | vActInit[7] << 8, 40);
    EXPECT_EQ(vSent[nOld + 2], sEnvironment(ptNewAct));
}

// What the player was busy with stays in the old act: after the change he
// is free to talk, trade or use an object again.
TEST_F(LevelTest, AnActChangeLeavesThePlayersInteractionBehind)
{
    PlaceClient(0);
    HUNIT hPlayer = ClientGetPlayerUnit(m_ptClient, 1);
    constexpr uint32_t kPartnerId = 4321;
    SUnitSetInteract(hPlayer, UNIT_OBJECT, kPartnerId);
    Sent();
    Town(1);
    LevelChangeAct(m_ptGame, m_ptClient, 40, 0);
    ASSERT_EQ(ClientGetAct(m_ptClient), 1);
    int32_t eType = 0;
    uint32_t dwId = 0;
    EXPECT_EQ(SUnitGetInteract(hPlayer, &eType, &dwId), 0);
    EXPECT_NE(dwId, kPartnerId);
}

// Without an arrival spot nothing of the player is changed: it stays in its
// act and room, and only its state waits for the frame to put it back.
TEST_F(LevelTest, AnActChangeWithoutAnArrivalSpotLeavesThePlayerWhereItWas)
{
    PlaceClient(0);
    HROOM hRoom = m_ptClient->hRoom;
    Sent();
    HUNIT hPlayer = ClientGetPlayerUnit(m_ptClient, 1);
    // A level without a generator: no room.
    katest::ScopedRow<SLEVELDEF> tLevel(DataTablesGetLevelDef(41));
    tLevel->nDrlgType = 0;
    LevelChangeAct(m_ptGame, m_ptClient, 41, 0);
    EXPECT_EQ(ClientGetAct(m_ptClient), 0);
    EXPECT_EQ(m_ptClient->hRoom, hRoom);
    EXPECT_EQ(hPlayer->dwFlags2 & UNITFLAG2_ACTCHANGED, 0u);
    EXPECT_EQ(ClientGetState(m_ptClient), CLIENTSTATE_ACTCHANGE);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(LevelTest, AnActChangeToTheSameActIsFatal)
{
    PlaceClient(0);
    EXPECT_DEATH(LevelChangeAct(m_ptGame, m_ptClient, 2, 0), "bNewAct != ptClient->bAct");
}

// Units of a room: a warp tile at the room's corner and the client's player.
// Each frame moves every act's day; the clients in game in an act hear of it
// (0x53) when its cycle changed, and an act init then carries the day as it
// has run.
TEST_F(LevelTest, TheDayMovesEveryFrameAndInGameClientsOfTheActHearOfIt)
{
    SACT* ptActs[] = {LevelGetAct(m_ptGame, 0), LevelGetAct(m_ptGame, 1)};
    struct SWATCHER
    {
        SCLIENT* ptClient;
        uint8_t bAct;
        CLIENTSTATE eState;
        int nHeard;
    } tWatchers[] = {
        {nullptr, 0, CLIENTSTATE_INGAME, 0},
        {nullptr, 1, CLIENTSTATE_INGAME, 0},
        {nullptr, 0, CLIENTSTATE_ENTERING, 0},
    };
    uint32_t dwClientId = 70;
    const char* szNames[] = {"Watcher", "Warden", "Waiter"};
    for (SWATCHER& tWatcher : tWatchers)
    {
        tWatcher.ptClient = ClientAddToGame(m_ptGame, dwClientId + 1, 0, szNames[dwClientId - 70], "", 0, 0);
        ++dwClientId;
        ASSERT_NE(tWatcher.ptClient, nullptr);
        ClientSetAct(tWatcher.ptClient, tWatcher.bAct);
        ClientSetState(tWatcher.ptClient, tWatcher.eState);
    }
    const ServerCommand vDawn = sEnvironment(ptActs[0]);
    for (int nFrame = 0; nFrame < 3000; ++nFrame)
    {
        SrvProcessGameFrame(m_ptGame);
        for (SWATCHER& tWatcher : tWatchers)
        {
            bool bValid = false;
            for (const ServerCommand& vCommand : katest::TakeQueuedCommands(tWatcher.ptClient, &bValid))
            {
                ASSERT_EQ(vCommand, sEnvironment(ptActs[tWatcher.bAct])) << nFrame;
                ++tWatcher.nHeard;
            }
            EXPECT_TRUE(bValid);
        }
    }
    EXPECT_GT(tWatchers[0].nHeard, 0);
    EXPECT_GT(tWatchers[1].nHeard, 0);
    EXPECT_EQ(tWatchers[2].nHeard, 0);
    EXPECT_NE(sEnvironment(ptActs[0]), vDawn);
    for (SWATCHER& tWatcher : tWatchers)
    {
        ClientRemoveFromGame(m_ptGame, ClientGetId(tWatcher.ptClient), 0);
    }
}

class LevelUnitsTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        PlaceClient(0);
        m_hRoom = m_ptClient->hRoom;
        m_hTile = Unit(UNIT_TILE, 9);
        m_hPlayer = ClientGetPlayerUnit(m_ptClient, 1);
        m_hTile->ptRoomNext = m_hPlayer;
        m_hRoom->ptUnitFirst = m_hTile;
        Sent();
    }

    void TearDown() override
    {
        m_hRoom->ptUnitFirst = nullptr;
        m_hRoom->ptChangedUnitFirst = nullptr;
        LevelTest::TearDown();
    }

    HUNIT Unit(UNITTYPE eType, uint32_t dwId)
    {
        HUNIT hUnit = UnitAllocRecord(m_ptGame->hMemPool, eType);
        hUnit->dwUnitId = dwId;
        hUnit->ptGame = m_ptGame;
        if (UnitIsStaticType(eType))
        {
            UnitAllocStaticPath(hUnit);
        }
        return hUnit;
    }

    HROOM m_hRoom = nullptr;
    HUNIT m_hTile = nullptr;
    HUNIT m_hPlayer = nullptr;
};

// A room coming into view describes its units but the client's own player;
// leaving view removes them all.
TEST_F(LevelUnitsTest, ARoomInViewDescribesItsUnitsButTheClientsPlayer)
{
    LevelRemoveRoomFromClient(m_ptGame, m_hRoom, m_ptClient);
    std::vector<ServerCommand> vSent = Sent();
    EXPECT_EQ(sIds(vSent), (std::vector<uint8_t>{SCMD_REMOVEUNIT, SCMD_REMOVEUNIT, SCMD_UNLOADROOM}));
    EXPECT_EQ(m_hRoom->nNumClients, 0);

    LevelAddRoomToClient(m_ptGame, m_hRoom, m_ptClient);
    vSent = Sent();
    ASSERT_EQ(sIds(vSent), (std::vector<uint8_t>{SCMD_LOADROOM, SCMD_UNITASSIGN}));
    EXPECT_EQ(vSent[1][1], UNIT_TILE);
    EXPECT_EQ(vSent[1][2], 9);
    EXPECT_EQ(m_hRoom->nNumClients, 1);
}

// Changed units: a new unit is described in full, a new missile never, the
// client's own player not; the frame's end empties the lists.
TEST_F(LevelUnitsTest, ChangedUnitsAreDescribedOnceAndTheFrameEndClearsThem)
{
    HUNIT hMissile = Unit(UNIT_MISSILE, 4);
    for (HUNIT hUnit : {m_hTile, hMissile, m_hPlayer})
    {
        hUnit->dwFlags |= UNITFLAG_NEW;
    }
    m_hTile->ptChangedNext = hMissile;
    hMissile->ptChangedNext = m_hPlayer;
    m_hRoom->ptChangedUnitFirst = m_hTile;

    LevelSendChangedUnits(m_ptGame, m_hRoom, m_ptClient);
    EXPECT_TRUE(Sent().empty()) << "the act has no changed units yet";
    DungeonGetRoomChangedList(m_hRoom, 1);
    LevelSendChangedUnits(m_ptGame, m_hRoom, m_ptClient);
    EXPECT_EQ(sIds(Sent()), std::vector<uint8_t>{SCMD_UNITASSIGN});

    LevelProcessChangedUnits(m_ptGame);
    EXPECT_EQ(m_hRoom->ptChangedUnitFirst, nullptr);
    EXPECT_EQ(m_ptGame->ptAct[0]->bChangedUnits, 0);
    EXPECT_EQ(m_hTile->dwFlags & UNITFLAG_NEW, 0u);
}

// Room events remove their units from the view of every client but the
// unit's own; the frame's end frees them.
TEST_F(LevelUnitsTest, RoomEventsRemoveTheirUnitsUntilTheFrameEnds)
{
    DungeonAddRoomEvent(m_hRoom, 0, m_hTile);
    DungeonAddRoomEvent(m_hRoom, 0, m_hPlayer);
    LevelSendRoomEvents(m_hRoom, m_ptClient);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(sIds(vSent), std::vector<uint8_t>{SCMD_REMOVEUNIT});
    EXPECT_EQ(vSent[0][1], UNIT_TILE);

    LevelFreeRoomEvents(m_ptGame);
    EXPECT_EQ(DungeonGetRoomEvents(m_hRoom), nullptr);
    EXPECT_EQ(m_ptGame->ptAct[0]->bRoomEvents, 0);
    LevelSendRoomEvents(m_hRoom, m_ptClient);
    EXPECT_TRUE(Sent().empty());
}

// A unit freed after its event was added is still removed from view by the
// type and id it had: the send never reads the freed unit.
TEST_F(LevelUnitsTest, ARoomEventOutlivesItsUnit)
{
    HUNIT hItem = Unit(UNIT_ITEM, 77);
    DungeonAddRoomEvent(m_hRoom, 0, hItem);
    UnitFreeRecord(hItem);
    LevelSendRoomEvents(m_hRoom, m_ptClient);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(sIds(vSent), std::vector<uint8_t>{SCMD_REMOVEUNIT});
    EXPECT_EQ(vSent[0][1], UNIT_ITEM);
    EXPECT_EQ(vSent[0][2], 77);
    LevelFreeRoomEvents(m_ptGame);
}

// Placing a joining player with no room: it stands at its act's town entry,
// a corpse it left goes to a free spot of the town, and a corpse entry that
// names no corpse is dropped.
TEST_F(LevelTest, AJoiningPlayerAndItsCorpseArePlacedInTown)
{
    m_ptClient = ClientAddToGame(m_ptGame, 51, 0, "Mourner", "", 0, 0);
    ASSERT_NE(m_ptClient, nullptr);
    ClientSetAct(m_ptClient, 0);
    LevelGetAct(m_ptGame, 0);
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, 0, 0, m_ptGame, nullptr, 0, PMODE_NEUTRAL, 0);
    ASSERT_NE(hPlayer, nullptr);
    ASSERT_NE(hPlayer->ptInventory, nullptr);
    ClientSetPlayerUnit(m_ptClient, hPlayer);
    ClientSetUnitCached(m_ptClient);
    HUNIT hCorpse =
        SUnitAllocUnit(UNIT_PLAYER, 0, 20, 30, m_ptGame, nullptr, SUNIT_ALLOC_PLACE, PMODE_DEAD, 0);
    ASSERT_NE(hCorpse, nullptr);
    INVENTORYAddCorpse(hPlayer->ptInventory, UnitGetId(hCorpse), 0, 1);
    INVENTORYAddCorpse(hPlayer->ptInventory, 4321, 7, 0);

    ClientPlacePlayer(m_ptClient, hPlayer, m_ptGame, nullptr, 0, 0);
    const LEVELID eTown = DungeonGetActTownLevel(0);
    ASSERT_NE(UnitGetRoom(hPlayer), nullptr);
    EXPECT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPlayer)), eTown);
    EXPECT_EQ(m_ptClient->hRoom, UnitGetRoom(hPlayer));
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, UnitGetId(hPlayer)), hPlayer);
    ASSERT_NE(UnitGetRoom(hCorpse), nullptr);
    EXPECT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hCorpse)), eTown);
    EXPECT_EQ(UnitGetMode(hCorpse), PMODE_DEAD);
    SCORPSE* ptEntry = INVENTORYGetFirstCorpse(hPlayer->ptInventory);
    ASSERT_NE(ptEntry, nullptr);
    EXPECT_EQ(INVENTORYGetCorpseUnitId(ptEntry), UnitGetId(hCorpse));
    EXPECT_EQ(INVENTORYGetNextNode(ptEntry), nullptr) << "the entry without a corpse is gone";
    ClientRemoveFromGame(m_ptGame, 51, 0);
    m_ptClient = nullptr;
}

} // namespace
