// Quest 6 of act 1: the delayed opening by the chain, the levels, the kill
// with its drops and credit, the after-kill timer, and the two finishes.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

namespace
{

// Runs quest 6 from the chain step that opens it to its two ways of finishing. Tests call Open()
// first where they need the quest running, then hand it talks, level changes or a kill, and read
// state, status and player flags. Time passes only through RunTimers, so the tick counts are
// exact.
class A1Q6Test : public katest::Act1Fixture
{
protected:
    // The chain step only starts a timer, and state 1 comes on the 21st quest tick. Running fewer
    // ticks would leave the quest unopened.
    void Open()
    {
        QUESTSSequenceStep(m_ptGame, 6);
        RunTimers(21);
    }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value.
    HUNIT KillBoss(HUNIT hKiller)
    {
        HUNIT hBoss = MonsterIn(LEVEL_MOSS_GROTTO);
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hBoss, QUESTID_A1_LAST));
        QUESTSMonsterKilled(m_ptGame, hBoss, hKiller);
        return hBoss;
    }
    // Adds up the items found for all the codes, so a test can fix how many drop without depending
    // on which ones.
    size_t Drops(const std::vector<const char*>& vCodes)
    {
        size_t nCount = 0;
        for (const char* szCode : vCodes)
        {
            // Item codes are four characters wide, so "gcv" becomes "gcv " before it is turned
            // into a number. Each code passed in needs at least three characters.
            char szPadded[5] = {szCode[0], szCode[1], szCode[2], ' ', 0};
            nCount += Items(KaCode(szPadded)).size();
        }
        return nCount;
    }
};

TEST_F(A1Q6Test, TwoChainStepsOpenTheQuestOnceAndFreeBothTimers)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_LAST);
    QUESTSSequenceStep(m_ptGame, 6);
    // The second step comes while the first timer still runs. Both must end, and the quest must
    // still be in state 1, not further.
    QUESTSSequenceStep(m_ptGame, 6);
    RunTimers(20);
    EXPECT_EQ(pQuest->bState, 0);
    RunTimers(1);
    EXPECT_EQ(pQuest->bState, 1) << "21 quest ticks after the chain";
    EXPECT_EQ(Head()->pTimers, nullptr) << "both timers ended";

    const HUNIT hNpc = Npc(265);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    EXPECT_TRUE(pQuest->pActiveFilter(pQuest, 265, hPlayer, Record(hPlayer), hNpc));
}

TEST_F(A1Q6Test, LevelThirtyFourIsQuietAndThirtySevenTellsEveryone)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_LAST);
    Open();
    const HUNIT hNpc = Npc(265);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 166);
    EXPECT_EQ(pQuest->bState, 2);
    // With this callback gone and the status set to zero, the values read below come from the
    // level changes and not from the end of the talk.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    pQuest->bStatus = 0;
    ChangeLevel(hPlayer, LEVEL_PILGRIM_CAVES_LEVEL_2, LEVEL_PILGRIM_CAVES_LEVEL_3);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_EQ(pQuest->bStatus, 1);
    ChangeLevel(hPlayer, LEVEL_BRAMBLE_HOLLOW, LEVEL_MOSS_GROTTO);
    EXPECT_EQ(pQuest->bStatus, 2);
}

TEST_F(A1Q6Test, TheKillCreditsDropsAndTheTimerEndsWithStatusThree)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_LAST);
    Open();
    const HUNIT hKiller = PlayerIn(LEVEL_MOSS_GROTTO);
    const HUNIT hWitness = PlayerIn(LEVEL_MOSS_GROTTO);
    const HUNIT hNearby = PlayerIn(LEVEL_BRAMBLE_HOLLOW);
    KillBoss(hKiller);
    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_TRUE(Flag(hKiller, 6, 13));
    EXPECT_TRUE(Flag(hKiller, 6, 1));
    EXPECT_TRUE(Flag(hWitness, 6, 13));
    EXPECT_FALSE(Flag(hNearby, 6, 13));
    EXPECT_TRUE(Flag(hNearby, 6, 14));
    EXPECT_EQ(Drops({"gcv", "gcr", "gcb", "gcy", "gcg", "gcw", "skc"}), 2u);
    EXPECT_EQ(Drops({"gsv", "gsr", "gsb", "gsy", "gsg", "gsw", "sku"}), 1u);
    EXPECT_EQ(hKiller->wEventCode, 33);

    // Interval 1 runs the timer every second quest tick.
    RunTimers(21);
    EXPECT_NE(pQuest->bStatus, 3);
    // After 21 ticks the timer has run ten times, at ticks 2 to 20; this tick brings the eleventh
    // run.
    RunTimers(1);
    EXPECT_EQ(pQuest->bStatus, 3) << "the eleventh run, 22 quest ticks after the kill";
}

TEST_F(A1Q6Test, TheElderFinishesACreditedPlayerAndTheWordNeedsItsGuard)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_LAST);
    Open();
    const HUNIT hNpc = Npc(155);
    const HUNIT hStranger = PlayerIn(LEVEL_HEARTHOLD);
    Talk(hStranger, hNpc);
    Word(hStranger, hNpc, 183);
    EXPECT_FALSE(Flag(hStranger, 6, 0)) << "no reward due";

    const HUNIT hHelper = PlayerIn(LEVEL_HEARTHOLD);
    // Set by hand, this flag gives the player a reward due without a kill in this game. He is
    // rewarded, but the quest's state must not move to 5 for him.
    SetFlag(hHelper, 6, 1);
    Talk(hHelper, hNpc);
    Word(hHelper, hNpc, 183);
    EXPECT_TRUE(Flag(hHelper, 6, 0));
    EXPECT_NE(pQuest->bState, 5) << "not credited in this game";

    const HUNIT hHero = PlayerIn(LEVEL_MOSS_GROTTO);
    KillBoss(hHero);
    Talk(hHero, hNpc);
    Word(hHero, hNpc, 183);
    EXPECT_TRUE(Flag(hHero, 6, 0));
    // The reward trades flag 1 for flag 0, so it cannot be taken twice.
    EXPECT_FALSE(Flag(hHero, 6, 1));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 13);
    EXPECT_TRUE(GameFlag(6, 13));
}

TEST_F(A1Q6Test, TravelToTheNextActAfterTheKillFinishesTheQuest)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_LAST);
    Open();
    const HUNIT hHero = PlayerIn(LEVEL_MOSS_GROTTO);
    KillBoss(hHero);
    // No talk comes before this: for a credited player, the move from the act-1 town to the act-2
    // town is enough to finish the quest.
    ChangeLevel(hHero, LEVEL_HEARTHOLD, LEVEL_SANDREACH);
    EXPECT_EQ(pQuest->bState, 5);
}

} // namespace
