// Quest 12 of act 2: the raiser's think, the linked kill crediting the players
// near it, the two timer runs, the reward talk at the act's town characters,
// and the kill of a quest left out of the set.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2q5TestLocal
{

namespace
{

// Walks quest 12 of act 2 through its states by calling the quest entry points directly, then
// reading back the quest record, the player flags and the commands sent to a client. The first
// test follows one path: raise, linked kill, two timer runs, reward word, level change. Its blocks
// can't be reordered, because each starts from the state the one before it left. The other two
// tests set their starting point by hand: a quest out of the set, and a player who already holds
// flag 2.
constexpr uint8_t kNoticeCommand = 0x89;

class A2Q5Test : public katest::Act2Fixture
{
protected:
    A2Q5Test() : Act2Fixture({LEVEL_SANDREACH, LEVEL_HOLLOW_THRONE}) { RemakeQuests(); }

    // The attachment is what lets a later QUESTSMonsterKilled on this unit reach quest 12. A
    // failed attachment is reported by EXPECT_TRUE, but the unit is still returned and the test
    // runs on.
    HUNIT LinkedMonster()
    {
        HUNIT hMonster = Place(UNIT_MONSTER, MONSTER_THRALL, RoomOf(LEVEL_HOLLOW_THRONE));
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A2_TOMB));
        return hMonster;
    }
    static bool Has(const std::vector<uint8_t>& vIds, uint8_t bId)
    {
        return std::find(vIds.begin(), vIds.end(), bId) != vIds.end();
    }
};

TEST_F(A2Q5Test, FromTheRaiserToTheRewardAtTheTownCharacters)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A2_TOMB);
    const HUNIT hCaptain = Act2Npc(MONSTER_SELLSWORD_CAPTAIN);
    const HUNIT hElder = Act2Npc(MONSTER_APOTHECARY);
    const HUNIT hNear = Act2Player(0, LEVEL_HOLLOW_THRONE);
    const HUNIT hAway = Act2Player(1);
    SCLIENT* ptAway = UnitGetClient(hAway, __FILE__, __LINE__);
    // Both players get the same intro flags, so the differences after the kill come from where
    // they stand.
    for (const HUNIT hPlayer : {hNear, hAway})
    {
        PlayerIntroSet(m_ptGame, hPlayer, 177);
        PlayerIntroSet(m_ptGame, hPlayer, 198);
    }
    EXPECT_EQ(pQuest->bState, 0);
    EXPECT_TRUE(Offered(hNear, hElder).empty());

    A2Q5AiRaiseStatus(m_ptGame);
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_EQ(pQuest->bStatus, 2);
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_TOMB, 2));
    EXPECT_EQ(Offered(hNear, hElder), std::vector<uint16_t>{410});
    // Reading the ids also empties the list, so the result is dropped here and the next read shows
    // just what the second raise sent.
    SentIds(ptAway);
    A2Q5AiRaiseStatus(m_ptGame);
    EXPECT_TRUE(SentIds(ptAway).empty()) << "raised once";

    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hNear);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_TRUE(Flag(hNear, QUESTINDEX_A2_TOMB, 13));
    EXPECT_TRUE(Flag(hNear, QUESTINDEX_A2_TOMB, 1));
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A2_TOMB, 13));
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_TOMB, 14));
    EXPECT_EQ(Head()->bNpcNotice, 7);
    EXPECT_TRUE(Has(SentIds(ptAway), kNoticeCommand));
    EXPECT_TRUE(Offered(hAway, hElder).empty()) << "not credited: nothing after the kill";

    // Interval 3: the runs come at the fourth and the eighth quest tick.
    RunTimers(3);
    EXPECT_EQ(hNear->wEventCode, 0);
    RunTimers(1);
    EXPECT_EQ(hNear->wEventCode, 51) << "first run, in the tomb";
    EXPECT_EQ(hAway->wEventCode, 0);
    // Ticks 5 to 7 leave status 2 in place; tick 8 sets status 4 and no timer remains.
    RunTimers(3);
    EXPECT_EQ(pQuest->bStatus, 2);
    RunTimers(1);
    EXPECT_EQ(pQuest->bStatus, 4) << "second run";
    EXPECT_EQ(Head()->pTimers, nullptr);

    EXPECT_TRUE(Marked(hNear, hElder));
    EXPECT_FALSE(Marked(hNear, hCaptain)) << "198 offers the talk unmarked";
    EXPECT_EQ(Offered(hNear, hCaptain), std::vector<uint16_t>{419});
    Say(hNear, hElder, 422);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_EQ(pQuest->bStatus, 13);
    EXPECT_TRUE(GameFlag(QUESTINDEX_A2_TOMB, 13));
    EXPECT_TRUE(Flag(hNear, QUESTINDEX_A2_TOMB, 0));
    EXPECT_FALSE(Flag(hNear, QUESTINDEX_A2_TOMB, 1));
    EXPECT_FALSE(Marked(hNear, hElder));
    EXPECT_EQ(Offered(hNear, hElder), std::vector<uint16_t>{422}) << "the talk after the reward";

    // The same word again must not enter the player twice: the quest's player list stays at 1, and
    // the level change then takes it to 0.
    Say(hNear, hElder, 422);
    EXPECT_EQ(pQuest->tPlayers.wCount, 1);
    ChangeLevel(hNear, LEVEL_SANDREACH, LEVEL_HOLLOW_THRONE);
    EXPECT_EQ(pQuest->tPlayers.wCount, 0);
}

TEST_F(A2Q5Test, AKillOutsideTheSetOnlyTellsEveryone)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A2_TOMB);
    const HUNIT hNear = Act2Player(0, LEVEL_HOLLOW_THRONE);
    const HUNIT hAway = Act2Player(1);
    // Set before the kill. The notice still goes out and bNpcNotice becomes 7, but no state, flag
    // or timer may follow.
    pQuest->bInGame = 0;
    SentIds(UnitGetClient(hAway, __FILE__, __LINE__));
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hNear);
    EXPECT_EQ(Head()->bNpcNotice, 7);
    EXPECT_TRUE(Has(SentIds(UnitGetClient(hAway, __FILE__, __LINE__)), kNoticeCommand));
    EXPECT_EQ(pQuest->bState, 0);
    for (const int nFlag : {1, 13, 14})
    {
        EXPECT_FALSE(Flag(hNear, QUESTINDEX_A2_TOMB, nFlag)) << nFlag;
    }
    EXPECT_EQ(Head()->pTimers, nullptr);
    A2Q5AiRaiseStatus(m_ptGame);
    EXPECT_EQ(pQuest->bState, 0) << "the raiser leaves a quest out of the set alone";
}

TEST_F(A2Q5Test, TheFirstPlayerWithFlagTwoResumesTheQuest)
{
    const HUNIT hPlayer = Act2Player();
    SetFlag(hPlayer, QUESTINDEX_A2_TOMB, 2);
    // Cleared so that the entering player is handled as the game's first one. Flag 2 has to be set
    // before the entry, since that is when it is read to bring back state 1 and status 2.
    Head()->bPickedSet = 0;
    QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    EXPECT_EQ(Quest(QUESTID_A2_TOMB)->bState, 1);
    EXPECT_EQ(Quest(QUESTID_A2_TOMB)->bStatus, 2);
}

} // namespace

} // namespace A2q5TestLocal
