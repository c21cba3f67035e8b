// Quest 8 of act 2 as a client plays it in a host game: it travels to act 2,
// takes the quest from the field physician, the monster linked to the quest
// dies beside it, the book drops, and the physician rewards it once.
#include <gtest/gtest.h>

#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "Platform/Palu/Palu.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2HostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 24;
constexpr int32_t kIndex = 9;
constexpr int32_t kPhysician = 176;
constexpr int32_t kElder = 155;
constexpr int32_t kLinkedClass = 229;
constexpr int kItemTable = 3; // the game's unit lists: items

class A2HostTest : public katest::QuestHostFixture
{
protected:
    A2HostTest() : QuestHostFixture(CLIENT) {}

    void EndTalk(uint32_t dwNpc)
    {
        SendUnitCommand(48, UNIT_MONSTER, dwNpc);
        Step(2);
    }
    int32_t Books()
    {
        int32_t nBooks = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[kItemTable][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        nBooks += ITEMSGetCode(hUnit) == KaCode("ass ") ? 1 : 0;
                    }
                }
            });
        return nBooks;
    }
};

TEST_F(A2HostTest, AClientTakesQuestEightFromTheTalkToTheReward)
{
    const uint16_t wGameId = m_tHost.CreateGame("Sewers");
    Enter(wGameId, "Seeker");
    ASSERT_EQ(PlayerLevel(), 1);
    uint32_t dwNpc = 0;
    ASSERT_TRUE(TalkTo(kElder, 1, &dwNpc));
    SetFlag(6, 0);
    std::vector<uint8_t> vAction(13, 0);
    vAction[0] = 56;
    SCmdPutDword(vAction.data(), 5, dwNpc);
    SendGame(vAction);
    StepUntil(SYSBYTE_IN_GAME, 100);
    SendGame({72});
    Step(10);
    ASSERT_EQ(PlayerLevel(), 40);

    ASSERT_TRUE(TalkTo(kPhysician, 40, &dwNpc)) << "the act-2 town places the field physician";
    SendWord(dwNpc, 304);
    EndTalk(dwNpc);
    EXPECT_EQ(QuestState(8), 2);
    EXPECT_TRUE(Flag(kIndex, 2));

    // The linked monster (its class links it) dies beside the player.
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            const HUNIT hMonster =
                QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hPlayer) + 3, UnitGetPosY(hPlayer),
                                       UnitGetRoom(hPlayer), 0, kLinkedClass);
            ASSERT_NE(hMonster, nullptr);
            QUESTSMonsterKilled(ptGame, hMonster, hPlayer);
        });
    EXPECT_EQ(QuestState(8), 4);
    EXPECT_TRUE(Flag(kIndex, 13));
    EXPECT_TRUE(Flag(kIndex, 1));
    EXPECT_EQ(Books(), 1);

    ASSERT_TRUE(TalkTo(kPhysician, 40, &dwNpc));
    SendWord(dwNpc, 334);
    EndTalk(dwNpc);
    EXPECT_TRUE(Flag(kIndex, 0));
    EXPECT_FALSE(Flag(kIndex, 1));
    EXPECT_EQ(QuestState(8), 5);
    ASSERT_TRUE(TalkTo(kPhysician, 40, &dwNpc));
    SendWord(dwNpc, 334);
    EndTalk(dwNpc);
    EXPECT_EQ(Books(), 1) << "nothing more";
}

} // namespace

} // namespace A2HostTestLocal
