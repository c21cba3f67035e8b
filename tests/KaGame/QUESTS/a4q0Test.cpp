// The small records of acts 4 and 5: quest 21's first word at the captain,
// quest 29's word at the smith by the work's flags and the end of the game,
// and the act-5 greetings with the captain's start of quest 31.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "tests/KaGame/QUESTS/Act4Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A4q0TestLocal
{

namespace
{

// Checks what NPCs of acts 4 and 5 say and what hearing them changes. Offered gives the text ids
// an NPC has for a player, Marked tells whether the NPC is marked for him, and Say reports a word
// as heard. A test sets player flags or quest records by hand, compares the offer, says a word and
// reads flags and quest state back. The greeting table runs the same test once per row, on a new
// fixture object each time.
constexpr int32_t kCaptain = 367;

class A4Q0Test : public katest::Act4Fixture
{
protected:
    A4Q0Test() : Act4Fixture({LEVEL_ASHEN_GATE, 104, LEVEL_FROSTHOLD}) {}

    HUNIT Act5Player(int32_t nClass) { return Act4Player(LEVEL_FROSTHOLD, nClass); }
};

TEST_F(A4Q0Test, QuestTwentyOneSpeaksOnceAndThenLosesItsMark)
{
    const HUNIT hNpc = Act4Npc(kCaptain);
    const HUNIT hPlayer = Act4Player();
    EXPECT_TRUE(Marked(hPlayer, hNpc));
    const std::vector<uint16_t> vBefore = Offered(hPlayer, hNpc);
    EXPECT_NE(std::find(vBefore.begin(), vBefore.end(), 664), vBefore.end());
    // 663 is the control: a neighbouring word must leave flag 0 of record 24 unset, so the flag
    // found below comes from 664.
    Say(hPlayer, hNpc, 663);
    EXPECT_FALSE(Flag(hPlayer, 24, 0)) << "another word";
    Say(hPlayer, hNpc, 664);
    EXPECT_TRUE(Flag(hPlayer, 24, 0));
    const std::vector<uint16_t> vAfter = Offered(hPlayer, hNpc);
    EXPECT_EQ(std::find(vAfter.begin(), vAfter.end(), 664), vAfter.end());
    EXPECT_EQ(Quest(QUESTID_A4_FIRST_WORD)->bState, 0);
    EXPECT_EQ(Quest(QUESTID_A4_FIRST_WORD)->bStatus, 0);
}

TEST_F(A4Q0Test, QuestTwentyNineFollowsTheWorkAndTheEndOfTheGame)
{
    // nWorkFlag is a flag number in the player's record 27, bEndCredited sets flag 13 of his
    // record 26, and vTexts lists which of 668 and 669 the smith must offer.
    struct Case
    {
        int nWorkFlag; // -1: none
        bool bEndCredited;
        bool bGameOver;
        std::vector<uint16_t> vTexts;
        bool bMarked;
    };
    // Mark and offer do not go together: work flag 1 with the game over offers neither text but
    // keeps the mark, while flag 13 with the end credited still offers 669 and has no mark.
    const std::vector<Case> vCases = {
        {-1, false, false, {668}, true}, {-1, false, true, {668}, true},  {1, false, false, {669}, true},
        {0, false, false, {669}, true},  {13, true, false, {669}, false}, {1, false, true, {}, true},
    };
    const HUNIT hNpc = Act4Npc(MONSTER_ASH_SMITH);
    for (const Case& tCase : vCases)
    {
        // A row that ends the game would spoil the rows after it, so the quests are rebuilt and a
        // new player joins for every row; the smith stays the same.
        RemakeQuests();
        const HUNIT hPlayer = Act4Player();
        if (tCase.nWorkFlag >= 0)
        {
            SetFlag(hPlayer, 27, tCase.nWorkFlag);
        }
        if (tCase.bEndCredited)
        {
            SetFlag(hPlayer, 26, 13);
        }
        if (tCase.bGameOver)
        {
            // The boss of quest 23 dies away from the player: the game is over.
            const HUNIT hBoss = Act4Npc(MONSTER_ASH_LORD, LEVEL_CINDER_PLAINS);
            ASSERT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hBoss, QUESTID_A4_LAST));
            QUESTSMonsterKilled(m_ptGame, hBoss, nullptr);
        }
        const std::vector<uint16_t> vTexts = Offered(hPlayer, hNpc);
        std::vector<uint16_t> vOwn;
        for (const uint16_t wId : vTexts)
        {
            if (wId == 668 || wId == 669)
            {
                vOwn.push_back(wId);
            }
        }
        EXPECT_EQ(vOwn, tCase.vTexts) << "work flag " << tCase.nWorkFlag << " game over " << tCase.bGameOver;
        EXPECT_EQ(Marked(hPlayer, hNpc), tCase.bMarked) << "work flag " << tCase.nWorkFlag;
    }
}

// One greeting: what the NPC offers the character class, whether the word
// is heard, and quest 31's start by the captain.
struct GreetingCase
{
    int32_t nNpc;
    int32_t nPlayerClass;
    // The word said can differ from the one offered: the row that says 20014 at NPC 513 still
    // expects 20037 in the offer, and nothing heard.
    int32_t nWord;
    uint16_t wOffered;
    bool bHeard;
};

class A4Q0GreetingTest : public A4Q0Test, public testing::WithParamInterface<GreetingCase>
{
};

TEST_P(A4Q0GreetingTest, TheActFiveGreetingsAndTheCaptainsWordStartQuestThirtyOne)
{
    const GreetingCase& tCase = GetParam();
    SQUESTINFO* pSiege = Quest(QUESTID_A5_HUNT);
    ASSERT_NE(pSiege, nullptr);
    // The quest must be in the set and at state 0, or the captain's word could not start it and
    // the state check below would prove nothing.
    pSiege->bState = 0;
    pSiege->bInGame = 1;
    const HUNIT hNpc = Act4Npc(tCase.nNpc, LEVEL_FROSTHOLD);
    const HUNIT hPlayer = Act5Player(tCase.nPlayerClass);
    const std::vector<uint16_t> vTexts = Offered(hPlayer, hNpc);
    EXPECT_NE(std::find(vTexts.begin(), vTexts.end(), tCase.wOffered), vTexts.end());
    EXPECT_EQ(Marked(hPlayer, hNpc), tCase.nNpc == 513);
    Say(hPlayer, hNpc, tCase.nWord);
    EXPECT_EQ(PlayerIntroTest(m_ptGame, hPlayer, tCase.nNpc) != 0, tCase.bHeard);
    // This groups as (NPC is 513 and the word is heard) ? 1 : 0, so a greeting heard from NPC 514
    // must leave the state at 0.
    EXPECT_EQ(pSiege->bState, tCase.nNpc == 513 && tCase.bHeard ? 1 : 0);
    if (tCase.bHeard)
    {
        const std::vector<uint16_t> vAfter = Offered(hPlayer, hNpc);
        EXPECT_EQ(std::find(vAfter.begin(), vAfter.end(), tCase.wOffered), vAfter.end());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByNpcAndClass, A4Q0GreetingTest,
    testing::Values(GreetingCase{513, 4, 20039, 20039, true}, GreetingCase{513, 1, 20038, 20038, true},
                    GreetingCase{513, 0, 20037, 20037, true}, GreetingCase{513, 0, 20014, 20037, false},
                    GreetingCase{514, 6, 20054, 20054, true}, GreetingCase{514, 2, 20055, 20055, true},
                    GreetingCase{515, 5, 20067, 20067, true}, GreetingCase{515, 3, 20066, 20066, true},
                    GreetingCase{512, 4, 20014, 20014, true}, GreetingCase{520, 1, 20003, 20003, true}));

TEST_F(A4Q0Test, TheCaptainsWordLeavesQuestThirtyOneOutsideTheSetOrPastItsStart)
{
    const HUNIT hNpc = Act4Npc(MONSTER_MOUNTAIN_HEALER, LEVEL_FROSTHOLD);
    // The first pair is a quest at its start but outside the set, the second one in the set but
    // already at state 2; the word must leave both states as they are.
    for (const auto& [bInGame, bState] : {std::pair{0, 0}, std::pair{1, 2}})
    {
        RemakeQuests();
        SQUESTINFO* pSiege = Quest(QUESTID_A5_HUNT);
        pSiege->bInGame = static_cast<uint8_t>(bInGame);
        pSiege->bState = static_cast<uint8_t>(bState);
        Say(Act5Player(LEVEL_ID_NONE), hNpc, 20037);
        EXPECT_EQ(pSiege->bState, bState);
    }
}

} // namespace

} // namespace A4q0TestLocal
