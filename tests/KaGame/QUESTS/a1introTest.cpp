// The act-1 introduction, quest 0 and quest 25: which town characters are
// marked for a player, and what ends each mark.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

namespace
{

// Each test puts a town character and a player in the game, checks whether the character is marked
// for that player, changes one condition and checks again. The condition is a spoken word, a quest
// flag or the quest's presence in the game. Marks are kept per player, so a second, untouched
// player shows what the change alone did.
class A1IntroTest : public katest::Act1Fixture
{
};

TEST_F(A1IntroTest, TheIntroductionMarksTheHerbwifeUntilHeard)
{
    const HUNIT hNpc = Npc(148);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    EXPECT_TRUE(Marked(hPlayer, hNpc));
    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 12);
    EXPECT_TRUE(PlayerIntroTest(m_ptGame, hPlayer, 148));
    // Marked() answers for all quests together and stays true here because of quest 1, so the
    // introduction's own filter is asked directly.
    SQUESTINFO* pIntro = Quest(QUEST_FIRST_INTRO_ID);
    EXPECT_FALSE(pIntro->pActiveFilter(pIntro, 148, hPlayer, Record(hPlayer), hNpc))
        << "heard; quest 1 itself still offers its work";
    EXPECT_TRUE(Marked(hPlayer, hNpc));
    const HUNIT hNewcomer = PlayerIn(LEVEL_HEARTHOLD);
    EXPECT_TRUE(pIntro->pActiveFilter(pIntro, 148, hNewcomer, Record(hNewcomer), hNpc));
    EXPECT_FALSE(pIntro->pActiveFilter(pIntro, 149, hNewcomer, Record(hNewcomer), hNpc));
}

TEST_F(A1IntroTest, TheElderStopsWelcomingAfterTheFirstWord)
{
    const HUNIT hNpc = Npc(155);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    EXPECT_TRUE(Marked(hPlayer, hNpc));
    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 0);
    EXPECT_TRUE(Flag(hPlayer, 0, 0));
    EXPECT_FALSE(Marked(hPlayer, hNpc));
}

TEST_F(A1IntroTest, TheBardMarksOnlyWhileQuestOneIsOpenInTheGame)
{
    const HUNIT hNpc = Npc(266);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    EXPECT_TRUE(Marked(hPlayer, hNpc));
    SetFlag(hPlayer, 1, 13);
    EXPECT_FALSE(Marked(hPlayer, hNpc));

    const HUNIT hOther = PlayerIn(LEVEL_HEARTHOLD);
    // This player has no flag 13, so the lost mark can come only from the quest being out of the
    // game, not from the cause tested above.
    Quest(QUESTID_A1_CLEARING)->bInGame = 0;
    EXPECT_FALSE(Marked(hOther, hNpc)) << "quest 1 left the set";
}

} // namespace
