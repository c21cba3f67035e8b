// Quests of the later acts walked as a client plays them in a host game on
// the bundled tables: the quest is taken from its town character, its
// target met where the levels place it, killed through the death path or
// operated by command, the credit and the reward taken, and the save the
// host is handed at the end carries the quest done into the next game.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace QuestWalkHostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 29;

class QuestWalkHostTest : public katest::QuestHostFixture
{
protected:
    QuestWalkHostTest() : QuestHostFixture(CLIENT) {}

    void EnterNew(const char* pszGame, int32_t nSeed)
    {
        FixSeed(nSeed);
        KeepSaves();
        Enter(m_tHost.CreateGame(pszGame), m_szName);
    }
    // An item of the code in the player's inventory, which the client takes
    // onto its cursor, as a client holds what it offers a town character.
    uint32_t HoldOnCursor(uint32_t dwCode)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                HUNIT hItem = QUESTSCreateItemForPlayer(ptGame, hPlayer, dwCode, 0, 2, 0);
                ASSERT_NE(hItem, nullptr);
                dwId = UnitGetId(hItem);
            });
        std::vector<uint8_t> vTake(5, 25);
        SCmdPutDword(vTake.data(), 1, dwId);
        SendGame(vTake);
        Step(2);
        return dwId;
    }
    // The client asks the town character for its service on the item.
    void AskService(uint32_t dwNpc, uint32_t dwItem)
    {
        std::vector<uint8_t> vAction(13, 0);
        vAction[0] = 56;
        SCmdPutDword(vAction.data(), 5, dwNpc);
        SCmdPutDword(vAction.data(), 9, dwItem);
        SendGame(vAction);
        Step(5);
    }

    const char* m_szName = "Walker";
};

// Quest 8: the elder takes the client to the second act, the physician
// gives the quest, the monster linked to it stands in level 49's quest room
// and dies at the client's hand there, dropping the book; the physician then
// rewards the client.
TEST_F(QuestWalkHostTest, QuestEightFromThePhysicianToTheLinkedMonsterAndBack)
{
    constexpr int32_t kIndex = 9;
    EnterNew("Walk two", 4242);
    uint32_t dwNpc = 0;
    ASSERT_TRUE(TalkTo(MONSTER_VILLAGE_ELDER, LEVEL_HEARTHOLD, &dwNpc));
    SetFlag(6, 0); // the first act is behind him
    ASSERT_TRUE(TravelWith(dwNpc, LEVEL_SANDREACH));

    ASSERT_TRUE(TalkTo(MONSTER_FIELD_PHYSICIAN, LEVEL_SANDREACH, &dwNpc));
    Say(dwNpc, 304);
    EXPECT_EQ(QuestState(8), 2);
    EXPECT_TRUE(Flag(kIndex, 2));

    ASSERT_TRUE(WarpTo(LEVEL_DRAINS_LEVEL_2));
    ASSERT_TRUE(WarpBeside(LEVEL_DRAINS_LEVEL_2, UNIT_MONSTER, MONSTER_SEWER_HIEROPHANT, 4))
        << "level 49's quest room";
    const uint32_t dwLinked = FindUnit(UNIT_MONSTER, MONSTER_SEWER_HIEROPHANT, LEVEL_DRAINS_LEVEL_2);
    ASSERT_NE(dwLinked, 0u) << "the quest room places the linked monster";
    KillAtHand(dwLinked);
    // The quest tells of the kill at its timer, 12 quest ticks later.
    EXPECT_EQ(StepSeeingStatus(300, 8), 3) << "the client's log shows the kill";
    EXPECT_EQ(QuestState(8), 4);
    EXPECT_TRUE(Flag(kIndex, 13));
    EXPECT_TRUE(Flag(kIndex, 1));
    const uint32_t dwBook = FindUnit(UNIT_ITEM, static_cast<int32_t>(KaCode("ass ")));
    ASSERT_NE(dwBook, 0u) << "the book dropped";
    SendUnitCommand(19, UNIT_ITEM, dwBook);
    Step(30);
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        { EXPECT_NE(ITEMSFindPlayerItemByCode(ptGame, hPlayer, KaCode("ass ")), nullptr) << "picked up"; });

    ASSERT_TRUE(WarpTo(LEVEL_SANDREACH));
    ASSERT_TRUE(TalkTo(MONSTER_FIELD_PHYSICIAN, LEVEL_SANDREACH, &dwNpc));
    Say(dwNpc, 334);
    EXPECT_TRUE(Flag(kIndex, 0));
    EXPECT_FALSE(Flag(kIndex, 1));
    EXPECT_EQ(QuestState(8), 5);
    EXPECT_TRUE(NextGameCarries(m_szName, kIndex, 0));
}

// Quest 22: the gate keeper gives it, the client goes out to level 104,
// whose first piece holds the monster linked to the quest; it dies at his
// hand, the freed spirit rises where it fell and speaks, and the gate keeper
// gives two skill points.
TEST_F(QuestWalkHostTest, QuestTwentyTwoFromTheGateKeeperToTheSkillPoints)
{
    constexpr int32_t kIndex = 25;
    constexpr int32_t kLinkedClass = 256;
    EnterNew("Walk four", 4401);
    ASSERT_TRUE(WarpTo(LEVEL_ASHEN_GATE));
    const auto fnPoints = [&]
    {
        int32_t nPoints = -1;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                 { nPoints = StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0); });
        return nPoints;
    };
    const int32_t nPoints = fnPoints();
    uint32_t dwNpc = 0;
    ASSERT_TRUE(TalkTo(MONSTER_GATE_KEEPER, LEVEL_ASHEN_GATE, &dwNpc));
    Say(dwNpc, 670);
    EXPECT_EQ(QuestState(22), 2);

    ASSERT_TRUE(WarpTo(LEVEL_CINDER_PLAINS));
    EXPECT_EQ(QuestState(22), 3) << "the town was left";
    ASSERT_TRUE(WarpBeside(LEVEL_CINDER_PLAINS, UNIT_MONSTER, kLinkedClass, 4));
    const uint32_t dwLinked = FindUnit(UNIT_MONSTER, kLinkedClass, LEVEL_CINDER_PLAINS);
    ASSERT_NE(dwLinked, 0u) << "the level's first piece places the linked monster";
    KillAtHand(dwLinked);
    Step(2);
    EXPECT_EQ(QuestState(22), 4);
    EXPECT_TRUE(Flag(kIndex, 1));
    EXPECT_EQ(StepSeeingStatus(100, 22), 3) << "the client's log shows the kill";
    ASSERT_TRUE(TalkTo(MONSTER_FREED_SPIRIT, LEVEL_CINDER_PLAINS, &dwNpc))
        << "the spirit rose where the monster fell";
    Say(dwNpc, 675);
    EXPECT_TRUE(Flag(kIndex, 5));

    ASSERT_TRUE(WarpTo(LEVEL_ASHEN_GATE));
    ASSERT_TRUE(TalkTo(MONSTER_GATE_KEEPER, LEVEL_ASHEN_GATE, &dwNpc));
    Say(dwNpc, 676);
    EXPECT_TRUE(Flag(kIndex, 0));
    EXPECT_EQ(fnPoints(), nPoints + 2);
    EXPECT_TRUE(NextGameCarries(m_szName, kIndex, 0));
}

// Quest 31: the healer's introduction opens it, the runesmith gives it, the
// client goes down to level 110, where the hunted superunique stands in its
// column; its think tells the client it is near (status 2), it dies at the
// client's hand (status 3), and the runesmith's socket service is the
// reward.
TEST_F(QuestWalkHostTest, QuestThirtyOneFromTheRunesmithToTheSocketService)
{
    constexpr int32_t kIndex = 35;
    EnterNew("Walk five", 5401);
    ASSERT_TRUE(WarpTo(LEVEL_FROSTHOLD));

    uint32_t dwHealer = 0;
    ASSERT_TRUE(TalkTo(MONSTER_MOUNTAIN_HEALER, LEVEL_FROSTHOLD, &dwHealer)) << "the town places the healer";
    Say(dwHealer, 20037);
    EXPECT_EQ(QuestState(31), 1) << "the act's introduction";
    uint32_t dwSmith = 0;
    ASSERT_TRUE(TalkTo(MONSTER_RUNESMITH, LEVEL_FROSTHOLD, &dwSmith)) << "the town's camp made the runesmith";
    SendWord(dwSmith, 20077);
    EXPECT_EQ(QuestState(31), 2);
    SendUnitCommand(48, UNIT_MONSTER, dwSmith);
    EXPECT_EQ(StepSeeingStatus(2, 31), 1) << "the talk's end opens the quest in the client's log";

    // Down to level 110; the hunted one stands in its column.
    EXPECT_LT(QuestStatus(31), 2);
    const int32_t nHunted = DataTablesGetCombinedMonsterIndex(MONPRESET_SUPERUNIQUE, 42);
    ASSERT_TRUE(WarpBeside(LEVEL_SCARRED_PASS, UNIT_MONSTER, nHunted, 6, 0));
    EXPECT_EQ(StepSeeingStatus(50, 31), 2) << "the hunted one's think tells of it";
    EXPECT_EQ(QuestState(31), 3);
    EXPECT_TRUE(Flag(kIndex, 3));
    const uint32_t dwHunted = FindSuperUnique(SUPERUNIQUE_WARDEN_42, LEVEL_SCARRED_PASS);
    ASSERT_NE(dwHunted, 0u);
    KillAtHand(dwHunted);
    EXPECT_EQ(StepSeeingStatus(2, 31), 3);
    EXPECT_TRUE(Flag(kIndex, 13));
    EXPECT_TRUE(Flag(kIndex, 1));

    ASSERT_TRUE(WarpTo(LEVEL_FROSTHOLD));
    ASSERT_TRUE(TalkTo(MONSTER_RUNESMITH, LEVEL_FROSTHOLD, &dwSmith));
    Say(dwSmith, 20090);
    EXPECT_TRUE(Flag(kIndex, 5));
    EXPECT_EQ(QuestState(31), 5);
    const uint32_t dwCap = HoldOnCursor(KaCode("cap "));
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, dwSmith));
    AskService(dwSmith, dwCap);
    EXPECT_TRUE(Flag(kIndex, 0)) << "the reward was served";
    EXPECT_FALSE(Flag(kIndex, 1));
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            HUNIT hCap = ITEMSFindPlayerItemByCode(ptGame, hPlayer, KaCode("cap "));
            ASSERT_NE(hCap, nullptr);
            EXPECT_NE(ITEMSGetItemFlags(hCap) & ITEMFLAG_SOCKETED, 0u) << "the cap came back with sockets";
        });
    EXPECT_TRUE(NextGameCarries(m_szName, kIndex, 0));
}

} // namespace

} // namespace QuestWalkHostTestLocal
