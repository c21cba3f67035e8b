// The gate of level 102 as a host game has it: the level's quest room holds
// it (objects row 342), closed until the act's last quest monster dies. A
// closed gate takes nobody, and touching it does not drop the client; once
// the kill opened it, a client that operates it arrives in level 103, the
// next act's town, whose waypoint it now knows.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace QuestsTravelHostTestLocal
{

namespace
{

// Level 102's quest room (lvlprest 1103 to 1106) and the gate's spot in its map.
constexpr int32_t kGateRoomFirst = 1103;
constexpr int32_t kGateRoomLast = 1106;
constexpr int32_t kGateX = 25;
constexpr int32_t kGateY = 20;
constexpr int32_t kSeed = 4242; // the same levels every run

constexpr int32_t kLastQuest = 20; // the act's last quest, whose kill opens the gate

class QuestsTravelHostTest : public katest::QuestHostFixture
{
protected:
    int32_t GateMode(uint32_t dwGate)
    {
        int32_t nMode = -1;
        WithGame([&](SGAMEDATA* ptGame, HUNIT)
                 { nMode = UnitGetMode(SUnitFindUnit(ptGame, UNIT_OBJECT, dwGate)); });
        return nMode;
    }
};

TEST_F(QuestsTravelHostTest, TheGateOfLevel102TakesAClientToTheNextActsTown)
{
    FixSeed(kSeed);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Gate", "Pilgrim", &pClient);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { LevelWarpPlayer(ptGame, hPlayer, LEVEL_DARK_SPIRE, 0); });
    ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50)) << "arrived in the third act";
    ASSERT_EQ(PlayerLevel(), LEVEL_DARK_SPIRE);
    ASSERT_TRUE(WarpIntoQuestRoom(LEVEL_DARK_SPIRE, kGateRoomFirst, kGateRoomLast, kGateX, kGateY + 6))
        << "level 102 has its quest room";

    const uint32_t dwGate = FindUnit(UNIT_OBJECT, OBJECT_SPIRE_GATE);
    ASSERT_NE(dwGate, 0u) << "the quest room's gate was made with its room";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwGate));

    // Closed, the gate takes nobody, and touching it is no cheat.
    EXPECT_EQ(GateMode(dwGate), 0) << "closed until the act's last kill";
    SendUnitCommand(19, UNIT_OBJECT, dwGate);
    Step(10);
    EXPECT_EQ(PlayerLevel(), LEVEL_DARK_SPIRE) << "still in the game, where he was";
    EXPECT_EQ(GateMode(dwGate), 0);

    // The quest's monster dies by his hand: the gate opens.
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            HUNIT hBoss = MonSpawnAtUnit(ptGame, hPlayer, MONSTER_THRALL, MONMODE_NEUTRAL, 8, 0);
            ASSERT_NE(hBoss, nullptr);
            ASSERT_TRUE(QUESTSAttachUnitToQuest(ptGame, hBoss, kLastQuest));
            SUnitDmgKillUnit(ptGame, hBoss, hPlayer, 0);
        });
    EXPECT_NE(GateMode(dwGate), 0) << "opening";
    Step(30);
    EXPECT_EQ(GateMode(dwGate), 2) << "open";
    SendUnitCommand(19, UNIT_OBJECT, dwGate);
    ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50)) << "arrived in the fourth act";
    EXPECT_EQ(PlayerLevel(), LEVEL_ASHEN_GATE);
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            uint16_t wWaypoint = 0;
            ASSERT_TRUE(WaypointGetFromLevel(LEVEL_ASHEN_GATE, &wWaypoint));
            const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
            ASSERT_NE(ptInfo, nullptr);
            EXPECT_NE(WaypointTest(ptInfo->ptWaypointHistory[ptGame->bDifficulty], wWaypoint), 0u);
        });

    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

} // namespace

} // namespace QuestsTravelHostTestLocal
