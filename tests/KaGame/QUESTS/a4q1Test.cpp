// Quest 22 of act 4: the talk at the captain, the leave of the town, the
// linked kill with the spirit appearing where it died at the timer's run,
// the two skill points once per player, and the spirit's leave tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act4Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A4q1TestLocal
{

namespace
{

// Plays quest 22 through the quest events themselves: talk, level change, linked kill, timer runs
// and the talks after them. The quest record carries bState and bStatus for the whole game, while
// player flags record who took part and who was paid, so the tests read both. The order matters:
// the kill arms a timer, the timer brings the spirit, and the captain pays afterwards. Smaller
// tests enter midway by placing the spirit or writing a status directly, to reach the leave rules
// and the limits of the credit.
constexpr int32_t kCaptain = 367;

bool Has(const std::vector<uint16_t>& vIds, uint16_t wId)
{
    return std::find(vIds.begin(), vIds.end(), wId) != vIds.end();
}

class A4Q1Test : public katest::Act4Fixture
{
protected:
    A4Q1Test() : Act4Fixture({LEVEL_ASHEN_GATE, LEVEL_CINDER_PLAINS}) {}

    HUNIT LinkedMonster()
    {
        // The link is made by hand, since it is what lets the quest hear of the death. The check
        // is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
        HUNIT hMonster = Place(UNIT_MONSTER, MONSTER_THRALL, RoomOf(LEVEL_CINDER_PLAINS));
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A4_CAPTAIN));
        return hMonster;
    }
};

TEST_F(A4Q1Test, FromTheTalkToTwoSkillPointsForEachPlayerWhoTookPart)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A4_CAPTAIN);
    const HUNIT hCaptain = Act4Npc(kCaptain);
    const HUNIT hFirst = Act4Player(LEVEL_CINDER_PLAINS);
    // The second player stands in the level of the kill and the third does not; this difference
    // decides below who gets flags 13 and 1 and who gets 14.
    const HUNIT hSecond = Act4Player(LEVEL_CINDER_PLAINS, 1);
    const HUNIT hAway = Act4Player();
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_TRUE(Has(Offered(hFirst, hCaptain), 670));

    Say(hFirst, hCaptain, 670);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 1) << "the end of the first talk";
    EXPECT_TRUE(Flag(hSecond, QUESTINDEX_A4_CAPTAIN, 2));

    // The trip is only reported, from the town to the plains; the player was placed in the plains
    // from the start.
    ChangeLevel(hFirst, LEVEL_ASHEN_GATE, LEVEL_CINDER_PLAINS);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A4_CAPTAIN, 3));

    const HUNIT hMonster = LinkedMonster();
    const int32_t nDeathX = UnitGetPosX(hMonster);
    const int32_t nDeathY = UnitGetPosY(hMonster);
    QUESTSMonsterKilled(m_ptGame, hMonster, hFirst);
    EXPECT_EQ(pQuest->bState, 4);
    // Only the first player is passed as the killer, yet the second is credited as well for being
    // in the level.
    for (const HUNIT hPlayer : {hFirst, hSecond})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A4_CAPTAIN, 13));
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A4_CAPTAIN, 1));
    }
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A4_CAPTAIN, 13));
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A4_CAPTAIN, 14));

    // Three runs are one too few: the spirit comes at the fourth, and eight more runs must not
    // bring a second one.
    RunTimers(3);
    EXPECT_TRUE(Monsters(MONSTER_FREED_SPIRIT).empty());
    RunTimers(1);
    ASSERT_EQ(Monsters(MONSTER_FREED_SPIRIT).size(), 1u) << "the spirit comes at the timer's run";
    const HUNIT hSpirit = Monsters(MONSTER_FREED_SPIRIT).front();
    // The offsets along both axes are added, so a spirit 6 and 4 away passes at 10, while 6 and 5
    // would fail.
    EXPECT_LE(std::abs(UnitGetPosX(hSpirit) - nDeathX) + std::abs(UnitGetPosY(hSpirit) - nDeathY), 10);
    EXPECT_EQ(pQuest->bStatus, 3);
    RunTimers(8);
    EXPECT_EQ(Monsters(MONSTER_FREED_SPIRIT).size(), 1u) << "the timer ran once";

    EXPECT_TRUE(Marked(hFirst, hSpirit));
    EXPECT_TRUE(Has(Offered(hFirst, hSpirit), 675));
    Say(hFirst, hSpirit, 675);
    EXPECT_TRUE(Flag(hFirst, QUESTINDEX_A4_CAPTAIN, 5));
    EXPECT_EQ(pQuest->bStatus, 4);

    EXPECT_TRUE(Has(Offered(hFirst, hCaptain), 676));
    Say(hFirst, hCaptain, 676);
    EXPECT_EQ(StatsGetUnitBaseStat(hFirst, STAT_UNSPENT_SKILL_POINTS, 0), 2);
    EXPECT_TRUE(Flag(hFirst, QUESTINDEX_A4_CAPTAIN, 0));
    EXPECT_FALSE(Flag(hFirst, QUESTINDEX_A4_CAPTAIN, 1));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 13);
    EXPECT_TRUE(GameFlag(QUESTINDEX_A4_CAPTAIN, 13));
    EXPECT_EQ(Quest(QUESTID_A4_STONE)->bState, 1) << "the chain passed on";

    // The word again gives nothing; a second player later gets his points
    // without the chain or the broadcast again.
    Say(hFirst, hCaptain, 676);
    EXPECT_EQ(StatsGetUnitBaseStat(hFirst, STAT_UNSPENT_SKILL_POINTS, 0), 2);
    // Both values are put back by hand so that a repeat would show: passing the chain on again
    // would make the state 1, and a second broadcast would make the status 13.
    Quest(QUESTID_A4_STONE)->bState = 0;
    pQuest->bStatus = 4;
    Say(hSecond, hCaptain, 676);
    EXPECT_EQ(StatsGetUnitBaseStat(hSecond, STAT_UNSPENT_SKILL_POINTS, 0), 2);
    EXPECT_TRUE(Flag(hSecond, QUESTINDEX_A4_CAPTAIN, 0));
    EXPECT_EQ(Quest(QUESTID_A4_STONE)->bState, 0);
    EXPECT_EQ(pQuest->bStatus, 4);
    EXPECT_EQ(StatsGetUnitBaseStat(hAway, STAT_UNSPENT_SKILL_POINTS, 0), 0);
}

TEST_F(A4Q1Test, AKillOutsideTheSetArmsTheTimerButGrantsNothing)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A4_CAPTAIN);
    const HUNIT hPlayer = Act4Player(LEVEL_CINDER_PLAINS);
    pQuest->bInGame = 0;
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hPlayer);
    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_NE(Head()->pTimers, nullptr);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A4_CAPTAIN, 13));
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A4_CAPTAIN, 14));
    // Five runs are one more than the spirit needs after a counted kill, so its absence here is
    // not just a timer that is not yet due.
    RunTimers(5);
    EXPECT_TRUE(Monsters(MONSTER_FREED_SPIRIT).empty());
    // Only the first linked death counts.
    pQuest->bInGame = 1;
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), hPlayer);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A4_CAPTAIN, 13));
}

TEST_F(A4Q1Test, APlayerWithoutARoomIsPassedOverByTheCredit)
{
    const HUNIT hNear = Act4Player(LEVEL_CINDER_PLAINS);
    const HUNIT hNowhere = Act4Player(LEVEL_CINDER_PLAINS);
    // He stays in the game without a room, so he cannot be matched to the level of the kill and
    // gets flag 14 like a player elsewhere.
    UnitRemoveFromRoomAny(hNowhere);
    QUESTSMonsterKilled(m_ptGame, LinkedMonster(), nullptr);
    EXPECT_TRUE(Flag(hNear, QUESTINDEX_A4_CAPTAIN, 13));
    EXPECT_FALSE(Flag(hNowhere, QUESTINDEX_A4_CAPTAIN, 13));
    EXPECT_TRUE(Flag(hNowhere, QUESTINDEX_A4_CAPTAIN, 14));
}

TEST_F(A4Q1Test, TheSpiritLeavesOnlyWhenToldAndNoPlayerStandsWithinFour)
{
    const HUNIT hSpirit = Act4Npc(MONSTER_FREED_SPIRIT, LEVEL_CINDER_PLAINS);
    const HUNIT hPlayer = Act4Player(LEVEL_CINDER_PLAINS);
    // At 30 away the distance cannot be the reason for the refusal, which leaves only the missing
    // talk.
    MoveTo(hPlayer, UnitGetPosX(hSpirit) + 30, UnitGetPosY(hSpirit));
    EXPECT_FALSE(A4Q1CanNpcLeave(m_ptGame, hSpirit)) << "not told yet";
    Say(hPlayer, hSpirit, 675);
    for (const auto& [nDistance, bLeaves] : {std::pair{4, false}, std::pair{5, true}})
    {
        // The first spot east of the spirit at that distance.
        int32_t nStep = 0;
        // The game's own distance is measured after each step, because it need not equal the
        // difference in coordinates. The loop gives up after 40 steps, and the ASSERT below
        // catches that as well as a step that jumps over the wanted distance.
        do
        {
            MoveTo(hPlayer, UnitGetPosX(hSpirit) + ++nStep, UnitGetPosY(hSpirit));
        } while (UnitGetDistanceToUnit(hPlayer, hSpirit) < nDistance && nStep < 40);
        ASSERT_EQ(UnitGetDistanceToUnit(hPlayer, hSpirit), nDistance);
        EXPECT_EQ(A4Q1CanNpcLeave(m_ptGame, hSpirit) != 0, bLeaves) << "distance " << nDistance;
    }
    // The notice must reach the player in the plains who has flag 13, and not this one, who is in
    // town without it.
    const HUNIT hOther = Act4Player(LEVEL_ASHEN_GATE);
    SetFlag(hPlayer, QUESTINDEX_A4_CAPTAIN, 13);
    A4Q1NotifyNpcLeave(m_ptGame);
    EXPECT_EQ(hPlayer->wEventCode, 74);
    EXPECT_EQ(hOther->wEventCode, 0);
}

// Told to go, with nobody talking to it and no player within 15, the spirit
// dies in place at its think and the players are told once.
TEST_F(A4Q1Test, TheToldSpiritLeavesAtItsThinkOnceAlone)
{
    const HUNIT hSpirit = Act4Npc(MONSTER_FREED_SPIRIT, LEVEL_CINDER_PLAINS);
    const HUNIT hPlayer = Act4Player(LEVEL_CINDER_PLAINS);
    Say(hPlayer, hSpirit, 675);
    SetFlag(hPlayer, QUESTINDEX_A4_CAPTAIN, 13);
    MoveTo(hPlayer, UnitGetPosX(hSpirit) + 3, UnitGetPosY(hSpirit));
    // Cleared so that the code 74 found at the end can only come from the thinks below, not from
    // the talk.
    hPlayer->wEventCode = 0;
    ThinkNow(hSpirit);
    EXPECT_NE(UnitGetMode(hSpirit), MONMODE_DEATH) << "a player stands near";
    MoveTo(hPlayer, UnitGetPosX(hSpirit) + 30, UnitGetPosY(hSpirit));
    ThinkNow(hSpirit);
    EXPECT_EQ(UnitGetMode(hSpirit), MONMODE_DEATH);
    EXPECT_EQ(hPlayer->wEventCode, 74);
    EXPECT_EQ(EventGetUnitEventFrame(hSpirit, UNIT_EVENT_AI), 0) << "no think follows: told once";
}

TEST_F(A4Q1Test, TheRaiserMovesTheStatusToTwoOnce)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A4_CAPTAIN);
    A4Q1AiRaiseStatus(m_ptGame);
    EXPECT_EQ(pQuest->bStatus, 2);
    // Status 3 is what the spirit's arrival sets, so a raise that wrote 2 regardless would take
    // the quest backwards.
    pQuest->bStatus = 3;
    A4Q1AiRaiseStatus(m_ptGame);
    EXPECT_EQ(pQuest->bStatus, 3);
}

} // namespace

} // namespace A4q1TestLocal
