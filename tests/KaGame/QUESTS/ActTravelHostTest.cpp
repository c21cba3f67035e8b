// A character travels through the acts of an expansion host game as its
// client plays it: the village elder takes it from act 1 to act 2, where the
// caravan guide has his first talk for it, the palace guard takes it on to
// act 3, the town's waypoint to act 4, and the gate keeper to act 5. Each
// journey writes the player's travel record once and tells the client.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "Platform/Palu/Palu.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ActTravelHostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 23;

class ActTravelHostTest : public katest::QuestHostFixture
{
protected:
    ActTravelHostTest() : QuestHostFixture(CLIENT) {}

    template <typename Fn> static void WithGameId(uint16_t wGameId, Fn&& fn)
    {
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
        ASSERT_NE(ptGame, nullptr);
        fn(ptGame);
        SrvUnlockGame(ptGame);
    }
};

TEST_F(ActTravelHostTest, AClientTravelsFromTheFirstActToTheFifth)
{
    // An expansion character: a new one's save, as its client keeps it,
    // marked for expansion games.
    KeepSaves();
    Enter(m_tHost.CreateGame("First"), "Wayfarer");
    Leave();
    ASSERT_EQ(m_vSaves.size(), 1u);
    katest::Bytes vSave = m_vSaves[0];
    PlrSavePut(vSave.data(), SAVE_STATUS_FIELD,
               PlrSaveGet(vSave.data(), SAVE_STATUS_FIELD) | SAVESTATUS_EXPANSION);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD, 0);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD,
               PaluComputeChecksum(vSave.data(), static_cast<uint32_t>(vSave.size())));

    const uint16_t wGameId = m_tHost.CreateGame("Journey", GAMEFLAG_REQUIRED | GAMEFLAG_EXPANSION);
    WithGameId(wGameId, [](SGAMEDATA* ptGame) { ptGame->bGameType = 1; });
    Enter(wGameId, "Wayfarer", vSave);
    ASSERT_EQ(PlayerLevel(), 1);

    // Act 1 to 2: the elder sends on only a player who ended the act.
    uint32_t dwNpc = 0;
    ASSERT_TRUE(TalkTo(MONSTER_VILLAGE_ELDER, LEVEL_HEARTHOLD, &dwNpc));
    SetFlag(6, 0);
    ASSERT_TRUE(TravelWith(dwNpc, LEVEL_SANDREACH));
    EXPECT_TRUE(Flag(7, 0));
    EXPECT_TRUE(Flag(7, 13));

    // The act-2 town's caravan guide: his first talk, once.
    ASSERT_TRUE(TalkTo(MONSTER_CARAVAN_GUIDE, LEVEL_SANDREACH, &dwNpc))
        << "the act-2 town places the caravan guide";
    SendWord(dwNpc, 253);
    EXPECT_TRUE(Flag(8, 0));
    SendUnitCommand(48, UNIT_MONSTER, dwNpc);
    Step(2);

    // Act 2 to 3: the palace guard.
    ASSERT_TRUE(TalkTo(MONSTER_PALACE_GUARD, LEVEL_SANDREACH, &dwNpc));
    SetFlag(14, 0);
    ASSERT_TRUE(TravelWith(dwNpc, LEVEL_MOSSPORT));
    EXPECT_TRUE(Flag(15, 0));
    EXPECT_TRUE(Flag(15, 13));

    // Act 3 to 4 by the town's waypoint (the travel object of level 102 is
    // not placed by the bundled maps yet): the save knows act 4's waypoint.
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            uint16_t wWaypoint = 0;
            ASSERT_TRUE(WaypointGetFromLevel(103, &wWaypoint));
            WaypointSet(UnitGetPlayerInfo(hPlayer)->ptWaypointHistory[ptGame->bDifficulty], wWaypoint);
        });
    const uint32_t dwWaypoint = FindUnit(UNIT_OBJECT, OBJECT_WAYPOINT, LEVEL_MOSSPORT);
    ASSERT_NE(dwWaypoint, 0u) << "the act-3 town places its waypoint";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwWaypoint));
    SendUnitCommand(19, UNIT_OBJECT, dwWaypoint);
    Step(30);
    std::vector<uint8_t> vTravel(9, 73);
    SCmdPutDword(vTravel.data(), 1, dwWaypoint);
    SCmdPutWord(vTravel.data(), 5, 103);
    SCmdPutWord(vTravel.data(), 7, 0);
    SendGame(vTravel);
    StepUntil(SYSBYTE_IN_GAME, 100);
    Step(10);
    ASSERT_EQ(PlayerLevel(), 103);

    // Act 4 to 5: the gate keeper, in an expansion game.
    ASSERT_TRUE(TalkTo(MONSTER_GATE_KEEPER, LEVEL_ASHEN_GATE, &dwNpc));
    SetFlag(26, 0);
    ASSERT_TRUE(TravelWith(dwNpc, LEVEL_FROSTHOLD));
    EXPECT_TRUE(Flag(28, 0));
    EXPECT_TRUE(Flag(28, 13));
    Leave();
}

} // namespace

} // namespace ActTravelHostTestLocal
