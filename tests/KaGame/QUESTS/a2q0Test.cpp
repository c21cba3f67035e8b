// The act-2 introduction and quest 7: which greetings the town characters
// offer, what marks them heard, and the oasis keeper's one word per game to
// the players who saw the act-1 rescue.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2q0TestLocal
{

namespace
{

using A2Q0Test = katest::Act2Fixture;

using Texts = std::vector<uint16_t>;

TEST_F(A2Q0Test, EachCharacterGreetsOnceWithItsFavouredClassVariant)
{
    struct SCase
    {
        int32_t nNpc;
        int32_t nPlayerClass;
        Texts vGreeting;
    };
    const SCase tCases[] = {
        {199, 2, {204}}, {199, 0, {203}}, {177, 1, {286}}, {177, 3, {285}}, {178, 3, {264}},
        {200, 4, {231}}, {210, 0, {242}}, {210, 2, {241}}, {175, 0, {215}}, {198, 5, {190}},
        {202, 1, {274}}, {176, 0, {}},    {244, 0, {}},
    };
    // Quest 8 not yet opened: the physician's first quest talk is not a
    // greeting.
    Quest(QUESTID_A2_BOOK)->bState = 0;
    // One player of each character class (a game holds eight clients).
    std::map<int32_t, HUNIT> tPlayers;
    for (const SCase& tCase : tCases)
    {
        const HUNIT hNpc = Act2Npc(tCase.nNpc);
        if (!tPlayers.contains(tCase.nPlayerClass))
        {
            tPlayers[tCase.nPlayerClass] = Act2Player(tCase.nPlayerClass);
        }
        const HUNIT hPlayer = tPlayers[tCase.nPlayerClass];
        EXPECT_EQ(Offered(hPlayer, hNpc), tCase.vGreeting)
            << tCase.nNpc << " to class " << tCase.nPlayerClass;
        if (tCase.vGreeting.empty())
        {
            continue;
        }
        Say(hPlayer, hNpc, tCase.vGreeting[0]);
        EXPECT_TRUE(PlayerIntroTest(m_ptGame, hPlayer, tCase.nNpc)) << tCase.nNpc;
        EXPECT_EQ(Offered(hPlayer, hNpc), Texts{}) << "heard: " << tCase.nNpc;
    }
    // Both variants of a greeting mark it heard, a word of another character
    // does not; the introduction never marks a character.
    const HUNIT hSeller = Act2Npc(MONSTER_DICE_MERCHANT);
    const HUNIT hOther = Act2Player(6);
    Say(hOther, hSeller, 241);
    EXPECT_FALSE(PlayerIntroTest(m_ptGame, hOther, 199));
    Say(hOther, hSeller, 204);
    EXPECT_TRUE(PlayerIntroTest(m_ptGame, hOther, 199));
    SQUESTINFO* pIntro = Quest(QUEST_FIRST_INTRO_ID + 1);
    EXPECT_FALSE(pIntro->pActiveFilter(pIntro, 199, hOther, Record(hOther), hSeller));
}

TEST_F(A2Q0Test, TheGuideTalksAndMarksUntilHisWord)
{
    const HUNIT hGuide = Act2Npc(MONSTER_CARAVAN_GUIDE);
    const HUNIT hPlayer = Act2Player();
    EXPECT_TRUE(Marked(hPlayer, hGuide));
    EXPECT_EQ(Offered(hPlayer, hGuide), Texts{253});
    Say(hPlayer, hGuide, 252);
    EXPECT_FALSE(Flag(hPlayer, 8, 0)) << "another word";
    Say(hPlayer, hGuide, 253);
    EXPECT_TRUE(Flag(hPlayer, 8, 0));
    EXPECT_TRUE(GameFlag(8, 13));
    EXPECT_FALSE(Marked(hPlayer, hGuide));
    EXPECT_EQ(Offered(hPlayer, hGuide), Texts{});
    EXPECT_TRUE(Marked(Act2Player(), hGuide)) << "another player still has the talk to hear";
}

TEST_F(A2Q0Test, AFirstPlayerWhoTalkedToTheGuideCountsForTheGame)
{
    for (const bool bTalked : {false, true})
    {
        RemakeQuests();
        Head()->bPickedSet = 0;
        const HUNIT hFirst = Act2Player();
        if (bTalked)
        {
            SetFlag(hFirst, 8, 0);
        }
        QUESTSPlayerEnterGame(m_ptGame, hFirst, 0);
        EXPECT_EQ(GameFlag(8, 13), bTalked);
    }
}

TEST_F(A2Q0Test, TheKeeperSpeaksOncePerGameToRescueWitnesses)
{
    const HUNIT hKeeper = Act2Npc(MONSTER_OASIS_KEEPER);
    const HUNIT hWitness = Act2Player();
    const HUNIT hStranger = Act2Player();
    SetFlag(hWitness, 4, 14);
    SQUESTGUIDLIST* ptWitnesses = A1Q4GetRescueWitnesses(m_ptGame);
    ASSERT_NE(ptWitnesses, nullptr);
    QUESTSListAddGuid(ptWitnesses, UnitGetId(hWitness));
    EXPECT_FALSE(Marked(hWitness, hKeeper)) << "the keeper's word marks nobody";

    EXPECT_EQ(Offered(hStranger, hKeeper), Texts{});
    EXPECT_EQ(Offered(hWitness, hKeeper), Texts{125});
    EXPECT_FALSE(QUESTSListHasGuid(ptWitnesses, UnitGetId(hWitness))) << "the rescue quest forgets him";
    EXPECT_EQ(Offered(hWitness, hKeeper), Texts{125}) << "until he answers";
    Say(hWitness, hKeeper, 125);
    EXPECT_EQ(Offered(hWitness, hKeeper), Texts{});

    // Leaving the game forgets the answer: in the next game he hears it again.
    QUESTSPlayerLeaveGame(m_ptGame, hWitness);
    EXPECT_EQ(Offered(hWitness, hKeeper), Texts{125});
}

TEST_F(A2Q0Test, TheKeeperSpeaksWithoutTheRescueQuestOrItsData)
{
    const HUNIT hKeeper = Act2Npc(MONSTER_OASIS_KEEPER);
    const HUNIT hWitness = Act2Player();
    SetFlag(hWitness, 4, 14);
    SQUESTINFO* pRescue = Quest(QUESTID_A1_STONES);
    // A record of quest 4 without the script's data, as a game whose rescue
    // quest was made by another init has it.
    void* pData = pRescue->pData;
    pRescue->pData = nullptr;
    EXPECT_EQ(A1Q4GetRescueWitnesses(m_ptGame), nullptr);
    EXPECT_EQ(Offered(hWitness, hKeeper), Texts{125});
    pRescue->pData = pData;
}

} // namespace

} // namespace A2q0TestLocal
