// The bundled act 1 as a host game plays it: a scripted client takes quest 1
// at the herbwife, then plays quest 3: it opens the town's anvil that holds
// the hammer, picks the hammer up and brings it to the smith.
#include <gtest/gtest.h>

#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "tests/KaGame/QUESTS/HostGameFixture.h"

namespace
{

constexpr uint32_t CLIENT = 22;
constexpr int32_t kAnvilClass = 22;
constexpr uint32_t kHammer = KaCode("hdm ");

class A1HostTest : public katest::HostGameFixture
{
protected:
    A1HostTest() : HostGameFixture(CLIENT) {}
};

TEST_F(A1HostTest, AClientTakesQuestOneAndBringsTheHammerBack)
{
    const uint16_t wGameId = m_tHost.CreateGame("Act one");
    Enter(wGameId, "Smithy");

    // Quest 1: the herbwife's word.
    const uint32_t dwHerbwife = FindUnit(UNIT_MONSTER, 148);
    ASSERT_NE(dwHerbwife, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, dwHerbwife));
    SendUnitCommand(19, UNIT_MONSTER, dwHerbwife);
    ASSERT_TRUE(StepUntil(0x27, 50));
    SendWord(dwHerbwife, 64);
    EXPECT_EQ(QuestState(1), 2);
    EXPECT_TRUE(Flag(1, 2));
    SendUnitCommand(48, UNIT_MONSTER, dwHerbwife);
    Step(2);

    // Quest 3: the town's anvil, as the town map places it, opened by a
    // player of character level 8.
    WithGame([&](SGAMEDATA*, HUNIT hPlayer) { StatsSetUnitStat(hPlayer, 12, 8, 0); });
    const uint32_t dwAnvil = FindUnit(UNIT_OBJECT, kAnvilClass);
    ASSERT_NE(dwAnvil, 0u) << "the town places the anvil";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwAnvil));
    SendUnitCommand(19, UNIT_OBJECT, dwAnvil);
    Step(30);
    EXPECT_EQ(QuestState(3), 4) << "the anvil dropped the hammer";
    const uint32_t dwHammer = FindUnit(UNIT_ITEM, static_cast<int32_t>(kHammer));
    ASSERT_NE(dwHammer, 0u);
    SendUnitCommand(19, UNIT_ITEM, dwHammer);
    Step(30);
    bool bCarried = false;
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { bCarried = ITEMSFindPlayerItemByCode(ptGame, hPlayer, kHammer) != nullptr; });
    ASSERT_TRUE(bCarried) << "picked up";

    const uint32_t dwSmith = FindUnit(UNIT_MONSTER, 154);
    ASSERT_NE(dwSmith, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, dwSmith));
    SendUnitCommand(19, UNIT_MONSTER, dwSmith);
    ASSERT_TRUE(StepUntil(0x27, 50));
    SendWord(dwSmith, 163);
    EXPECT_TRUE(Flag(3, 13));
    EXPECT_TRUE(Flag(3, 1));
    EXPECT_EQ(QuestState(3), 5);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { EXPECT_EQ(ITEMSFindPlayerItemByCode(ptGame, hPlayer, kHammer), nullptr) << "delivered"; });

    Leave();
}

} // namespace
