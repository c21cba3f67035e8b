// Quest 2 of act 1: opened by the chain, the boss kill with its credit by
// nearness and by party, the status timer and the hireling reward.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

namespace
{

// Covers quest 2 from its opening by the chain to the hireling reward. OpenQuest puts the quest in
// state 1, Boss makes a monster linked to it, and reporting that monster's death hands out credit
// and starts the status timer. The reward test skips the kill and sets the credit flags itself.
class A1Q2Test : public katest::Act1Fixture
{
protected:
    // Quest 1 done in this game: the chain opens quest 2.
    void OpenQuest()
    {
        // State 5 is what quest 1 reaches once its reward is taken, so the chain step can run
        // without playing it.
        Quest(QUESTID_A1_CLEARING)->bState = 5;
        QUESTSSequenceStep(m_ptGame, 1);
    }
    HUNIT Boss()
    {
        HUNIT hBoss = MonsterIn(LEVEL_DROWNED_CATACOMBS);
        // The link succeeds here, unlike for the level 8 monsters of quest 1: this monster has no
        // quest until the test gives it one.
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hBoss, QUESTID_A1_BOSS));
        return hBoss;
    }
};

TEST_F(A1Q2Test, TheChainOpensTheQuestAndLevel17BeforeThatChangesNothing)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_BOSS);
    const HUNIT hPlayer = PlayerIn(LEVEL_DROWNED_CATACOMBS);
    ChangeLevel(hPlayer, LEVEL_HEARTHOLD, LEVEL_DROWNED_CATACOMBS);
    EXPECT_EQ(pQuest->bState, 0);
    EXPECT_EQ(pQuest->bStatus, 0);
    OpenQuest();
    EXPECT_EQ(pQuest->bState, 1);
}

TEST_F(A1Q2Test, TheBossCreditsThePlayersNearItAndSkipsOneWithoutARoom)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_BOSS);
    OpenQuest();
    const HUNIT hNear = PlayerIn(LEVEL_DROWNED_CATACOMBS);
    const HUNIT hFar = PlayerIn(LEVEL_HEARTHOLD);
    const HUNIT hChanging = PlayerIn(LEVEL_HEARTHOLD);
    // The friend is in another level than the boss, so his credit can come only from the party.
    const HUNIT hFriend = PlayerIn(LEVEL_MURKWATER_MARSH);
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hNear);
    PartyAddMember(m_ptGame, wParty, hFriend);
    const HROOM hRoom = UnitGetRoom(hChanging);
    // The room is cleared for the length of the kill to imitate a player between levels, then
    // restored. The credit loop must pass over him without reading a null room.
    PathSetRoom(hChanging->hPath, nullptr);
    QUESTSMonsterKilled(m_ptGame, Boss(), hNear);
    PathSetRoom(hChanging->hPath, hRoom);

    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_TRUE(Flag(hNear, 2, 13));
    EXPECT_TRUE(Flag(hNear, 2, 1));
    EXPECT_TRUE(Flag(hFriend, 2, 13)) << "a party member in act 1";
    EXPECT_FALSE(Flag(hFar, 2, 13));
    EXPECT_TRUE(Flag(hFar, 2, 14));
    EXPECT_FALSE(Flag(hChanging, 2, 13)) << "no room: not near the boss";
    EXPECT_TRUE(GameFlag(2, 13));

    RunTimers(15);
    EXPECT_NE(pQuest->bStatus, 3);
    RunTimers(1);
    EXPECT_EQ(pQuest->bStatus, 3) << "the sixteenth quest tick after the kill";
}

TEST_F(A1Q2Test, TheRewardWordActsOnceAndOnlyWithItsGuard)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_BOSS);
    OpenQuest();
    const HUNIT hNpc = Npc(150);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 92);
    EXPECT_FALSE(Flag(hPlayer, 2, 0)) << "not credited";
    EXPECT_EQ(pQuest->tPlayers.wCount, 0);

    // Flags 13 and 1 are what a credited kill leaves. With them the same word, in the same talk,
    // now pays.
    SetFlag(hPlayer, 2, 13);
    SetFlag(hPlayer, 2, 1);
    Word(hPlayer, hNpc, 92);
    EXPECT_TRUE(Flag(hPlayer, 2, 0));
    EXPECT_FALSE(Flag(hPlayer, 2, 1));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 13);
    EXPECT_EQ(pQuest->tPlayers.wCount, 1);
    Word(hPlayer, hNpc, 92);
    EXPECT_EQ(pQuest->tPlayers.wCount, 1);
    EXPECT_TRUE(Flag(hPlayer, 2, 0));
}

} // namespace
