// A client with a player unit entering and leaving its game: what the host
// hears, and what becomes of the unit and the rooms around it.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ScriptedClient.h"
#include "support/UnitGame.h"

namespace
{

// What the host's enter and leave callbacks were given.
struct SHOSTHEARD
{
    int nEnters = 0;
    int32_t nEnterLevel = -1;
    int nLeaves = 0;
    int32_t nLeaveClass = -1;
    int32_t nLeaveLevel = -1;
    uint64_t qwLeaveExperience = 0;
};
SHOSTHEARD sgtHeard;

void sEnter(uint16_t, const char*, int32_t, int32_t nLevel, uint32_t)
{
    ++sgtHeard.nEnters;
    sgtHeard.nEnterLevel = nLevel;
}

void sLeave(void*, uint16_t, int32_t nClass, int32_t nLevel, uint64_t qwExperience, uint32_t, const char*,
            const void*, uint32_t, uint32_t, uint32_t, const char*, uint32_t, void*)
{
    ++sgtHeard.nLeaves;
    sgtHeard.nLeaveClass = nClass;
    sgtHeard.nLeaveLevel = nLevel;
    sgtHeard.qwLeaveExperience = qwExperience;
}

class ClientLeaveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        sgtHeard = SHOSTHEARD{};
        m_tCallbacks.Table()->fpEnterGame = &sEnter;
        m_tCallbacks.Table()->fpLeaveGame = &sLeave;
        m_ptGame = m_tGame.Game();
        m_hRoom = m_tGame.Rooms()[0];
    }

    // A client whose player (class 3) stands in the first room.
    SCLIENT* Enter(int32_t nLevel, int32_t nExperience)
    {
        m_hPlayer = SUnitAllocUnit(UNIT_PLAYER, 3, m_hRoom->tCoords.nX + 2, m_hRoom->tCoords.nY + 2, m_ptGame,
                                   m_hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        EXPECT_NE(m_hPlayer, nullptr);
        StatsAllocUnitList(m_hPlayer, 0, nullptr, nullptr);
        StatsSetUnitStat(m_hPlayer, STAT_LEVEL, nLevel, 0);
        StatsSetUnitStat(m_hPlayer, STAT_EXPERIENCE, nExperience, 0);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, CLIENT, 3, "Leaver", "", 0, 0);
        ClientSetPlayerUnit(ptClient, m_hPlayer);
        ClientSetRoom(ptClient, m_hRoom);
        return ptClient;
    }

    uint16_t RoomRefs() const { return m_hRoom->ptDrlgRoom->wRingRefs[DRLGROOM_STATUS_RING0]; }

    static constexpr uint32_t CLIENT = 7;
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::UnitGame m_tGame{2, 1};
    katest::HostCallbacks m_tCallbacks;
    SGAMEDATA* m_ptGame = nullptr;
    HROOM m_hRoom = nullptr;
    HUNIT m_hPlayer = nullptr;
};

// The host hears the player's level and experience (the high half the sign
// extension of the low); the unit is freed, the others are told by a room
// event, and the client's reference on its room goes.
TEST_F(ClientLeaveTest, LeavingFreesThePlayerAndTellsTheHostItsLevelAndExperience)
{
    const struct
    {
        int32_t nExperience;
        uint64_t qwHeard;
    } tCases[] = {{123456, 123456u}, {static_cast<int32_t>(0x80000001u), 0xFFFFFFFF80000001u}};
    for (const auto& tCase : tCases)
    {
        const uint16_t wRefsBefore = RoomRefs();
        Enter(17, tCase.nExperience);
        ASSERT_EQ(RoomRefs(), wRefsBefore + 1);
        const uint32_t dwUnitId = UnitGetId(m_hPlayer);
        DungeonFreeRoomEvents(m_hRoom);

        EXPECT_EQ(ClientRemoveFromGame(m_ptGame, CLIENT, 0), 0);
        EXPECT_EQ(sgtHeard.nLeaveClass, 3);
        EXPECT_EQ(sgtHeard.nLeaveLevel, 17);
        EXPECT_EQ(sgtHeard.qwLeaveExperience, tCase.qwHeard);
        EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, dwUnitId), nullptr);
        const SROOMEVENT* ptEvent = DungeonGetRoomEvents(m_hRoom);
        ASSERT_NE(ptEvent, nullptr);
        EXPECT_EQ(ptEvent->nUnitType, UNIT_PLAYER);
        EXPECT_EQ(ptEvent->dwUnitId, dwUnitId);
        EXPECT_EQ(RoomRefs(), wRefsBefore);
        DungeonFreeRoomEvents(m_hRoom);
    }
    EXPECT_EQ(sgtHeard.nLeaves, 2);
}

// An entering client whose near rooms are ready goes in game, and the host
// hears the player's level.
TEST_F(ClientLeaveTest, EnteringTellsTheHostThePlayersLevel)
{
    SCLIENT* ptClient = Enter(23, 0);
    ClientSetState(ptClient, CLIENTSTATE_ENTERING);
    for (const HROOM hRoom : m_tGame.Rooms())
    {
        hRoom->dwFlags |= ROOM_FLAG_POPULATED;
    }
    SrvProcessGameFrame(m_ptGame);
    EXPECT_EQ(ClientGetState(ptClient), CLIENTSTATE_INGAME);
    EXPECT_EQ(sgtHeard.nEnters, 1);
    EXPECT_EQ(sgtHeard.nEnterLevel, 23);
    ClientRemoveFromGame(m_ptGame, CLIENT, 0);
}

} // namespace
