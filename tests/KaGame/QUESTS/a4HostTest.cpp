// Quest 22 of act 4 as a client plays it in a host game: it arrives in the
// act's town, takes the quest from the gate keeper, the quests hear of a
// trip out of town, the monster linked to the quest dies beside the client,
// the freed spirit appears there and speaks, and the gate keeper gives two
// skill points once.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A4HostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 26;
constexpr int32_t kLinkedClass = 256;
constexpr int32_t kSeed = 4401;

class A4HostTest : public katest::QuestHostFixture
{
protected:
    A4HostTest() : QuestHostFixture(CLIENT) {}

    int32_t SkillPoints()
    {
        int32_t nPoints = -1;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                 { nPoints = StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0); });
        return nPoints;
    }
};

TEST_F(A4HostTest, AClientTakesQuestTwentyTwoFromTheTalkToTheSkillPoints)
{
    FixSeed(kSeed);
    const uint16_t wGameId = m_tHost.CreateGame("Ashes");
    Enter(wGameId, "Seeker");
    ASSERT_TRUE(WarpTo(LEVEL_ASHEN_GATE)) << "arrived in the fourth act";
    const int32_t nPointsBefore = SkillPoints();

    uint32_t dwNpc = 0;
    ASSERT_TRUE(TalkTo(MONSTER_GATE_KEEPER, LEVEL_ASHEN_GATE, &dwNpc))
        << "the act-4 town places the gate keeper";
    Say(dwNpc, 670);
    EXPECT_EQ(QuestState(22), 2);
    // The quests hear of a trip out of town (the player stays in town, where
    // the rest of the quest is played).
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { QUESTSChangedLevel(ptGame, LEVEL_ASHEN_GATE, LEVEL_CINDER_PLAINS, hPlayer); });
    EXPECT_EQ(QuestState(22), 3) << "the town was left";

    // The linked monster (its class links it) dies beside the player.
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            const HUNIT hMonster =
                QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hPlayer) + 4, UnitGetPosY(hPlayer),
                                       UnitGetRoom(hPlayer), 0, kLinkedClass);
            ASSERT_NE(hMonster, nullptr);
            QUESTSMonsterKilled(ptGame, hMonster, hPlayer);
        });
    EXPECT_EQ(QuestState(22), 4);
    EXPECT_TRUE(Flag(QUESTINDEX_A4_CAPTAIN, 1));
    Step(100);
    ASSERT_TRUE(TalkTo(MONSTER_FREED_SPIRIT, LEVEL_ASHEN_GATE, &dwNpc))
        << "the spirit appeared where the monster died";
    Say(dwNpc, 675);
    EXPECT_TRUE(Flag(QUESTINDEX_A4_CAPTAIN, 5));

    ASSERT_TRUE(TalkTo(MONSTER_GATE_KEEPER, LEVEL_ASHEN_GATE, &dwNpc));
    Say(dwNpc, 676);
    EXPECT_TRUE(Flag(QUESTINDEX_A4_CAPTAIN, 0));
    EXPECT_EQ(SkillPoints(), nPointsBefore + 2);
    ASSERT_TRUE(TalkTo(MONSTER_GATE_KEEPER, LEVEL_ASHEN_GATE, &dwNpc));
    Say(dwNpc, 676);
    EXPECT_EQ(SkillPoints(), nPointsBefore + 2) << "once";
    Leave();
}

} // namespace

} // namespace A4HostTestLocal
