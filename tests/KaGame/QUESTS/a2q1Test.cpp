// Quest 8 of act 2: the talk at the field physician, the leave of the town
// and the raiser's think, the linked kill with one book per earning player,
// the status timer, the reward once, and the first player's record.
#include <gtest/gtest.h>

#include <initializer_list>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2q1TestLocal
{

namespace
{

// Follows quest 8 from the physician's first talk through the kill to the reward, and also starts
// games from the record a first player brings along. Live events such as talks, level changes, the
// raiser's think and the kill change one shared quest record and the flags of the players. The
// start-of-game tests work the other way round: flags and items are set first, then the player's
// entry derives the record from them.
constexpr uint32_t kBook = KaCode("ass ");

class A2Q1Test : public katest::Act2Fixture
{
protected:
    // The quests are made anew once the two levels stand, and a test then begins with quest 8 in
    // state 1.
    A2Q1Test() : Act2Fixture({LEVEL_SANDREACH, LEVEL_DRAINS_LEVEL_2}) { RemakeQuests(); }

    // The link is made by hand, so any monster class would do for the kill. The result must go to
    // QUESTSMonsterKilled for the quest to hear of the death.
    HUNIT LinkedMonster()
    {
        HUNIT hMonster = Place(UNIT_MONSTER, MONSTER_THRALL, RoomOf(LEVEL_DRAINS_LEVEL_2));
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A2_BOOK));
        return hMonster;
    }
    // The first player of a new game enters with the flags of his record.
    HUNIT FirstPlayer(std::initializer_list<int> tFlags)
    {
        const HUNIT hPlayer = Act2Player();
        for (const int nFlag : tFlags)
        {
            SetFlag(hPlayer, QUESTINDEX_A2_BOOK, nFlag);
        }
        return hPlayer;
    }
    // Clearing bPickedSet makes this player count as the first one, whose record decides how the
    // quests start. His flags and items must be in place before the call.
    void StartGame(HUNIT hPlayer)
    {
        Head()->bPickedSet = 0;
        QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    }
};

TEST_F(A2Q1Test, FromTheTalkToTheRewardWithOneBookPerEarningPlayer)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A2_BOOK);
    const HUNIT hNpc = Act2Npc(MONSTER_FIELD_PHYSICIAN);
    // Three players stand where the monster will die (one of them already
    // holds a book), the fourth in town.
    const HUNIT hFirst = Act2Player(0, LEVEL_DRAINS_LEVEL_2);
    const HUNIT hSecond = Act2Player(1, LEVEL_DRAINS_LEVEL_2);
    const HUNIT hReader = Act2Player(2, LEVEL_DRAINS_LEVEL_2);
    const HUNIT hAway = Act2Player(3);
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_TRUE(Marked(hFirst, hNpc));
    EXPECT_EQ(Offered(hFirst, hNpc), std::vector<uint16_t>{304});

    Say(hFirst, hNpc, 304);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 1) << "the end of the first talk";
    // Only the first player talked, yet the flag reaches the others as well.
    EXPECT_TRUE(Flag(hSecond, QUESTINDEX_A2_BOOK, 2));
    EXPECT_EQ(Offered(hFirst, hNpc), std::vector<uint16_t>{310});

    ChangeLevel(hFirst, LEVEL_SANDREACH, LEVEL_DRAINS_LEVEL_2);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_TRUE(Flag(hSecond, QUESTINDEX_A2_BOOK, 3)) << "status 1 when the town was left";

    // Given before the kill, because the drop looks at who already holds a book. Three players
    // earn the quest and one has a book, so two drop and three exist in all.
    GiveItem(hReader, "ass");
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hFirst);
    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_TRUE(GameFlag(QUESTINDEX_A2_BOOK, 13));
    for (const HUNIT hPlayer : {hFirst, hSecond, hReader})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 13));
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 1));
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 5));
    }
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A2_BOOK, 13));
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_BOOK, 14));
    EXPECT_EQ(Items(kBook).size(), 3u) << "two dropped beside the one already held";

    // Nothing ran the timers since the kill, so 12 + 1 ticks count from it.
    RunTimers(12);
    EXPECT_NE(pQuest->bStatus, 3);
    RunTimers(1);
    EXPECT_EQ(pQuest->bStatus, 3) << "the thirteenth quest tick after the kill";

    EXPECT_EQ(Offered(hFirst, hNpc), std::vector<uint16_t>{334});
    Say(hFirst, hNpc, 334);
    EXPECT_TRUE(Flag(hFirst, QUESTINDEX_A2_BOOK, 0));
    EXPECT_FALSE(Flag(hFirst, QUESTINDEX_A2_BOOK, 1));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 13);
    // The quest remembers whom it has rewarded; the count below shows that a repeated word does
    // not add the same player again.
    EXPECT_TRUE(QUESTSQuestHasPlayer(pQuest, UnitGetId(hFirst)));
    EXPECT_EQ(Offered(hFirst, hNpc), std::vector<uint16_t>{334}) << "the talk after the reward";

    // Again: nothing; another player's reward keeps the state.
    Say(hFirst, hNpc, 334);
    EXPECT_EQ(pQuest->tPlayers.wCount, 1);
    Say(hSecond, hNpc, 334);
    EXPECT_TRUE(Flag(hSecond, QUESTINDEX_A2_BOOK, 0));
    EXPECT_EQ(pQuest->bState, 5);
    // The reward itself hands out no book, so the number from the kill stands.
    EXPECT_EQ(Items(kBook).size(), 3u);
}

TEST_F(A2Q1Test, AKillOutsideTheSetAndARewardWordWithoutItsFlagChangeNothing)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A2_BOOK);
    const HUNIT hNpc = Act2Npc(MONSTER_FIELD_PHYSICIAN);
    const HUNIT hPlayer = Act2Player(0, LEVEL_DRAINS_LEVEL_2);
    // With the quest out of the game a linked kill must leave no trace: no credit, no flag 14 for
    // missing it, no book and no timer.
    pQuest->bInGame = 0;
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hPlayer);
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 13));
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 14));
    EXPECT_FALSE(GameFlag(QUESTINDEX_A2_BOOK, 13));
    EXPECT_TRUE(Items(kBook).empty());
    EXPECT_EQ(Head()->pTimers, nullptr);

    // The quest is put back so that the missing flag 1 alone is what refuses the reward.
    pQuest->bInGame = 1;
    Word(hPlayer, hNpc, 334);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 0));
    EXPECT_EQ(pQuest->tPlayers.wCount, 0);
}

TEST_F(A2Q1Test, TheRaiserMovesTheQuestOnlyInItsLevelAndBroadcastsOnce)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A2_BOOK);
    const HUNIT hPlayer = Act2Player();
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    // The same class as the raiser below, so the level is the only difference between the two
    // thinks.
    const HUNIT hInTown = Act2Npc(MONSTER_THRALL);
    A2Q1AiRaiseStatus(m_ptGame, hInTown);
    EXPECT_EQ(pQuest->bState, 1);

    const HUNIT hRaiser = Place(UNIT_MONSTER, MONSTER_THRALL, RoomOf(LEVEL_DRAINS_LEVEL_2));
    // Reading the sent messages also empties them. This call drops what was sent earlier, so the
    // next read shows only what the think caused.
    SentIds(ptClient);
    A2Q1AiRaiseStatus(m_ptGame, hRaiser);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_EQ(pQuest->bStatus, 2);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 4));
    EXPECT_FALSE(SentIds(ptClient).empty()) << "status 2 to the players";

    A2Q1AiRaiseStatus(m_ptGame, hRaiser);
    EXPECT_TRUE(SentIds(ptClient).empty()) << "the second think tells no one";
    EXPECT_EQ(pQuest->bState, 3);
}

TEST_F(A2Q1Test, TheFirstPlayersRecordSetsTheGame)
{
    // One first player's record and the quest state it must lead to. bKeepsFlags tells whether the
    // listed flags survive the entry.
    struct SCase
    {
        std::initializer_list<int> tFlags;
        bool bHoldsBook;
        uint8_t bInGame;
        uint8_t bState;
        uint8_t bStatus;
        bool bKeepsFlags;
    };
    // The furthest flag decides: 4 gives state 3 with status 2, 3 gives state 3 with status 1, 2
    // gives state 2, and none gives state 1. A rewarded player closes the quest, and the book he
    // holds or lacks decides whether his flags stay.
    const SCase tCases[] = {
        {{0, 1, 5, 15}, false, 0, 0, 0, false}, // rewarded, lost his book: may earn it again later
        {{0, 5}, true, 0, 0, 0, true},
        {{4}, false, 1, 3, 2, true},
        {{3}, false, 1, 3, 1, true},
        {{2}, false, 1, 2, 1, true},
        {{}, false, 1, 1, 0, true},
    };
    for (const SCase& tCase : tCases)
    {
        // The case before has already changed the quest records, so they are made anew before the
        // next player's entry.
        RemakeQuests();
        const HUNIT hPlayer = FirstPlayer(tCase.tFlags);
        if (tCase.bHoldsBook)
        {
            GiveItem(hPlayer, "ass");
        }
        StartGame(hPlayer);
        const SQUESTINFO* pQuest = Quest(QUESTID_A2_BOOK);
        // The index comes from the element's address, which works only while the loop takes tCase
        // by reference; a copy would lie outside the array.
        const size_t nCase = static_cast<size_t>(&tCase - tCases);
        EXPECT_EQ(pQuest->bInGame, tCase.bInGame) << nCase;
        EXPECT_EQ(pQuest->bState, tCase.bState) << nCase;
        EXPECT_EQ(pQuest->bStatus, tCase.bStatus) << nCase;
        for (const int nFlag : tCase.tFlags)
        {
            // Each listed flag must equal bKeepsFlags, so in the first case 0, 1, 5 and 15 must
            // all be gone.
            EXPECT_EQ(Flag(hPlayer, QUESTINDEX_A2_BOOK, nFlag), tCase.bKeepsFlags)
                << nCase << ", flag " << nFlag;
        }
        // A quest left out of the game still counts as done for it, shown by game flag 13.
        if (tCase.bInGame == 0)
        {
            EXPECT_TRUE(GameFlag(QUESTINDEX_A2_BOOK, 13)) << nCase;
        }
    }
}

TEST_F(A2Q1Test, AClosedQuestWithTheRewardDuePassesTheRewardOn)
{
    const HUNIT hNpc = Act2Npc(MONSTER_FIELD_PHYSICIAN);
    // Flag 1 without flag 0 means a reward earned but not yet taken. The quest stays closed for
    // the game, but the physician must still pay it out.
    const HUNIT hPlayer = FirstPlayer({1, 15});
    StartGame(hPlayer);
    const SQUESTINFO* pQuest = Quest(QUESTID_A2_BOOK);
    EXPECT_EQ(pQuest->bInGame, 0);
    EXPECT_EQ(pQuest->bState, 0);
    EXPECT_TRUE(Marked(hPlayer, hNpc)) << "the reward is still due";
    EXPECT_EQ(Offered(hPlayer, hNpc), std::vector<uint16_t>{334});
    Say(hPlayer, hNpc, 334);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 0));
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_BOOK, 1));
    // In a running quest the same word leads to state 5; here the reward changes only the player's
    // flags.
    EXPECT_EQ(pQuest->bState, 0) << "the quest itself stays out of this game";
}

} // namespace

} // namespace A2q1TestLocal
