// Quest 20 of act 3: the levels that move it on, the last kill that
// credits the killer, the players in level 102 and their parties with one
// stone each, the closing words of the act's town characters, and the two
// linked objects.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act3Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3q6TestLocal
{

namespace
{

// No test frees a stone, so a count of them covers all those paid out since the test began.
constexpr uint32_t kStone = KaCode("mss ");

class A3Q6Test : public katest::Act3Fixture
{
protected:
    // LEVEL_CINDER_PLAINS is passed in the second list, apart from the three levels the players
    // and monsters use. It is needed only to place one gate there.
    A3Q6Test()
        : Act3Fixture({LEVEL_WAYFARER_HOLLOW, LEVEL_RUST_POOLS, LEVEL_DARK_SPIRE}, {LEVEL_CINDER_PLAINS})
    {
    }

    // An ordinary monster is linked to the quest by hand, so its death counts as the last kill.
    // Each call makes a new one, which lets a test report a second kill.
    HUNIT LinkedMonster()
    {
        HUNIT hMonster = Place(UNIT_MONSTER, MONSTER_THRALL, RoomOf(LEVEL_DARK_SPIRE) + 1);
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A3_LAST));
        return hMonster;
    }
};

// The four players cover the cases for credit: the killer, one in the same level, one in the
// killer's party but elsewhere, and one in another level with no party.
TEST_F(A3Q6Test, TheLastKillCreditsAndPaysEachNewlyCreditedPlayerOnce)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A3_LAST);
    const HUNIT hShaman = Act3Npc(MONSTER_REED_SHAMAN);
    const HUNIT hKiller = Act3Player(LEVEL_DARK_SPIRE);
    const HUNIT hNear = Act3Player(LEVEL_DARK_SPIRE);
    const HUNIT hFriend = Act3Player();
    const HUNIT hAway = Act3Player(LEVEL_RUST_POOLS);
    Party({hKiller, hFriend});

    // The killer's moves and the friend's talk take the quest on in steps: state 1, then 3 with
    // status 2 after the talk, then status 3, and finally status 4 with state 5.
    ChangeLevel(hKiller, LEVEL_COUNCIL_VAULT_LEVEL_3, LEVEL_WAYFARER_HOLLOW);
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_TRUE(Marked(hFriend, hShaman));
    Say(hFriend, hShaman, 628);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_EQ(pQuest->bStatus, 2);
    ChangeLevel(hKiller, LEVEL_WAYFARER_HOLLOW_LEVEL_2, LEVEL_RUST_POOLS);
    EXPECT_EQ(pQuest->bStatus, 3);
    ChangeLevel(hKiller, LEVEL_GREY_SANCTUM, LEVEL_DARK_SPIRE);
    EXPECT_EQ(pQuest->bStatus, 4);
    EXPECT_EQ(pQuest->bState, 5);
    // This player has not moved, so the killer's entry into LEVEL_DARK_SPIRE also sets flag 9 on
    // others.
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A3_LAST, 9));

    const HUNIT hFirst = Act3Object(OBJECT_SPIRE_GATE, LEVEL_DARK_SPIRE);
    // Set up before the kill, because the kill is reported with only the monster and the killer,
    // and the object must already be known by then.
    InitObject(A3Q6ObjInitFunc44, hFirst);
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hKiller);
    EXPECT_EQ(pQuest->bState, 6);
    for (const HUNIT hPlayer : {hKiller, hNear, hFriend})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_LAST, 13));
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_LAST, 11));
        EXPECT_EQ(hPlayer->wEventCode, 66);
    }
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A3_LAST, 13));
    // The player left out gets flag 14 in place of 13, and no stone: four players, three stones.
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A3_LAST, 14));
    EXPECT_EQ(Items(kStone).size(), 3u) << "one stone per credited player";
    EXPECT_EQ(UnitGetMode(hFirst), OBJECTMODE_OPERATING) << "the first object opens";
    EXPECT_TRUE(GameFlag(QUESTINDEX_A3_LAST, 13));

    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hKiller);
    EXPECT_EQ(Items(kStone).size(), 3u) << "a second kill pays nobody again";

    // The closing word counts only from a town character of act 3.
    const HUNIT hStranger = Act3Npc(MONSTER_HERBWIFE);
    // The same message from a character of another act leaves flag 11 set. Only the teller's word
    // below clears it and moves the quest to state 7.
    Say(hFriend, hStranger, 657);
    EXPECT_TRUE(Flag(hFriend, QUESTINDEX_A3_LAST, 11));
    const HUNIT hTeller = Act3Npc(MONSTER_FORTUNE_TELLER);
    EXPECT_TRUE(Marked(hFriend, hTeller));
    Say(hFriend, hTeller, 657);
    EXPECT_FALSE(Flag(hFriend, QUESTINDEX_A3_LAST, 11));
    EXPECT_EQ(pQuest->bState, 7);
    EXPECT_EQ(pQuest->bStatus, 13);
    // The same move gave state 5 earlier in the test, so a quest already closed must ignore it.
    ChangeLevel(hKiller, LEVEL_GREY_SANCTUM, LEVEL_DARK_SPIRE);
    EXPECT_EQ(pQuest->bState, 7) << "the levels move the quest back no more";
}

TEST_F(A3Q6Test, AKillWhileOutOfTheSetCreditsNobody)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A3_LAST);
    // Set before the kill is reported. The state still moves to 6, and just the credit and the
    // stones are held back.
    pQuest->bInGame = 0;
    const HUNIT hKiller = Act3Player(LEVEL_DARK_SPIRE);
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hKiller);
    EXPECT_EQ(pQuest->bState, 6);
    EXPECT_FALSE(Flag(hKiller, QUESTINDEX_A3_LAST, 13));
    EXPECT_TRUE(Items(kStone).empty());
}

TEST_F(A3Q6Test, TheSecondObjectOpensStepByStepWithAPlayerNearAfterTheKill)
{
    // Set up by its bundled row as its room makes it, before it stands anywhere.
    const HUNIT hFirstOpen = Place(UNIT_OBJECT, OBJECT_SPIRE_GATE, RoomOf(LEVEL_CINDER_PLAINS), 0);
    EXPECT_EQ(UnitGetMode(hFirstOpen), OBJECTMODE_OPENED) << "in level 104 it always stands open";

    const HUNIT hSecond = Act3Object(OBJECT_A3_LAST_DOOR_B, LEVEL_DARK_SPIRE);
    InitObject(A3Q6ObjInitFunc45, hSecond);
    Act3Player(LEVEL_DARK_SPIRE);
    // A player is already in the level, so only the missing kill can keep the object shut.
    QUESTSObjectHook(m_ptGame, hSecond);
    EXPECT_EQ(UnitGetMode(hSecond), OBJECTMODE_NEUTRAL) << "not before the kill";

    // No killer is given: the kill alone must be enough to let the object open.
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), nullptr);
    // Each call of the hook moves the object one step, first from neutral to operating and then to
    // opened, so it has to be called twice.
    QUESTSObjectHook(m_ptGame, hSecond);
    EXPECT_EQ(UnitGetMode(hSecond), OBJECTMODE_OPERATING);
    QUESTSObjectHook(m_ptGame, hSecond);
    EXPECT_EQ(UnitGetMode(hSecond), OBJECTMODE_OPENED);
    const HUNIT hAgain = Act3Object(OBJECT_A3_LAST_DOOR_B, LEVEL_DARK_SPIRE);
    InitObject(A3Q6ObjInitFunc45, hAgain);
    EXPECT_EQ(UnitGetMode(hAgain), OBJECTMODE_OPENED);
}

TEST_F(A3Q6Test, ATravelObjectElsewhereOpensBothObjects)
{
    const HUNIT hFirst = Act3Object(OBJECT_SPIRE_GATE, LEVEL_DARK_SPIRE);
    InitObject(A3Q6ObjInitFunc44, hFirst);
    const HUNIT hSecond = Act3Object(OBJECT_A3_LAST_DOOR_B, LEVEL_DARK_SPIRE);
    InitObject(A3Q6ObjInitFunc45, hSecond);
    // No kill has been reported here. One call acts on both objects but leaves them in different
    // modes: the first is still opening, the second stands open at once.
    QUESTSObjectOperated(m_ptGame, Act3Player(LEVEL_DARK_SPIRE), LEVEL_RUST_POOLS, nullptr);
    EXPECT_EQ(UnitGetMode(hFirst), OBJECTMODE_OPERATING);
    EXPECT_EQ(UnitGetMode(hSecond), OBJECTMODE_OPENED);
}

// Setting up the spot places the elder only if none stands yet and the last kill has not been
// made, and the two conditions are tested one after the other.
TEST_F(A3Q6Test, TheElderStandsAtHisSpotUntilTheQuestIsDone)
{
    const HUNIT hSpot = Act3Object(OBJECT_A3_ELDER_SPOT, LEVEL_MOSSPORT);
    InitObject(A3Q6ObjInitFunc52, hSpot);
    EXPECT_EQ(Monsters(297).size(), 1u);
    InitObject(A3Q6ObjInitFunc52, hSpot);
    EXPECT_EQ(Monsters(297).size(), 1u) << "one elder at a time";
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), nullptr);
    // The elder is removed first, as otherwise the rule of one at a time would also keep a new one
    // away and the quest's part would go untested.
    SUnitFreeUnit(m_ptGame, Monsters(297)[0]);
    InitObject(A3Q6ObjInitFunc52, hSpot);
    EXPECT_TRUE(Monsters(297).empty());
}

} // namespace

} // namespace A3q6TestLocal
