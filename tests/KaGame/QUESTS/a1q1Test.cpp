// Quest 1 of act 1: accepting at NPC 148, clearing level 8, the finish
// timer, the skill point, and the shared leave handler.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

namespace
{

// Plays quest 1 against the real quest handlers while the test keeps the monster region's counters
// itself. Spawn raises the live count, Kill raises the kill count and then reports the death, and
// PopulateAllRooms marks the level as fully visited. The quest reads these counters through the
// game, so a level is cleared when the kills match the spawns and all rooms are populated. A test
// that wants a clear must therefore call PopulateAllRooms, or set the room count, before the last
// Kill.
class A1Q1Test : public katest::Act1Fixture
{
protected:
    A1Q1Test() : m_ptRegion(MonRegionGet(m_ptGame->ptMonsterRegions, LEVEL_MURKWATER_MARSH))
    {
        EXPECT_NE(m_ptRegion, nullptr);
        // The counters start from zero so that monsters the level may already hold don't enter the
        // sums the tests expect.
        m_ptRegion->nLiveCount = 0;
        m_ptRegion->nKillCount = 0;
        m_ptRegion->nRoomsActivated = 0;
    }

    // nCount monsters of level 8 linked to the quest, counted as spawned.
    std::vector<HUNIT> Spawn(int32_t nCount)
    {
        std::vector<HUNIT> vMonsters;
        for (int32_t i = 0; i < nCount; ++i)
        {
            HUNIT hMonster = MonsterIn(LEVEL_MURKWATER_MARSH);
            // The bundled level row links the monsters placed in it.
            EXPECT_FALSE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A1_CLEARING))
                << "linked already";
            vMonsters.push_back(hMonster);
            // The live count is not lowered on a death. It is a running total of spawns, and the
            // monsters left are that total less the kills.
            ++m_ptRegion->nLiveCount;
        }
        return vMonsters;
    }
    void Kill(HUNIT hMonster, HUNIT hKiller)
    {
        // The kill has to be counted before the quest hears of it, because the handler works out
        // the monsters left at that moment. With 7 spawned and 2 killed it must find 5; reporting
        // first would give it 6.
        ++m_ptRegion->nKillCount;
        QUESTSMonsterKilled(m_ptGame, hMonster, hKiller);
    }
    void PopulateAllRooms()
    {
        // The count covers all rooms of the level, including those that spawn nothing, as the
        // no-spawn test below shows.
        m_ptRegion->nRoomsActivated = DungeonCountAllLevelRooms(m_ptGame->ptAct[0], LEVEL_MURKWATER_MARSH);
    }

    SREGIONSTATS* m_ptRegion;
};

TEST_F(A1Q1Test, TheClearingIsAcceptedPlayedFinishedAndRewardedOnce)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_CLEARING);
    const HUNIT hNpc = Npc(148);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    EXPECT_EQ(pQuest->bState, 1);

    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 64);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_TRUE(Flag(hPlayer, 1, 2));
    EndTalk(hPlayer, hNpc);
    EXPECT_EQ(pQuest->bStatus, 1);

    // The fighter never spoke to the NPC. His entry into level 8 moves the quest from state 2 to 3
    // for the whole game.
    const HUNIT hFighter = PlayerIn(LEVEL_MURKWATER_MARSH);
    ChangeLevel(hFighter, LEVEL_HEARTHOLD, LEVEL_MURKWATER_MARSH);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_EQ(pQuest->bStatus, 2);

    const std::vector<HUNIT> vMonsters = Spawn(7);
    PopulateAllRooms();
    Kill(vMonsters[0], hFighter);
    EXPECT_EQ(pQuest->bStatus, 2) << "6 left";
    Kill(vMonsters[1], hFighter);
    EXPECT_EQ(pQuest->bStatus, 4) << "5 left";
    EXPECT_EQ(pQuest->bNotice, 32);
    EXPECT_EQ(A1Q1GetMonstersLeft(pQuest), 5);
    // Kills 3 to 7: the last one brings the count from 1 to 0 and clears the level, since the
    // rooms were populated beforehand.
    for (size_t i = 2; i < vMonsters.size(); ++i)
    {
        Kill(vMonsters[i], hFighter);
    }
    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_TRUE(GameFlag(1, 13));
    EXPECT_TRUE(Flag(hFighter, 1, 13));
    EXPECT_TRUE(Flag(hFighter, 1, 1));
    // The first player is in town, killed nothing and is in no party, so he gets flag 14 in place
    // of the credit flags 13 and 1.
    EXPECT_TRUE(Flag(hPlayer, 1, 14)) << "not a killer: saw it done";
    EXPECT_FALSE(Flag(hPlayer, 1, 1));

    // Eight ticks and then one more pin the timer to an exact tick: a timer that fires early fails
    // the first check, a late one the second.
    RunTimers(8);
    EXPECT_NE(pQuest->bStatus, 5);
    RunTimers(1);
    EXPECT_EQ(pQuest->bStatus, 5) << "the ninth quest tick after the kill";

    const int32_t nPoints = StatsGetUnitBaseStat(hFighter, STAT_UNSPENT_SKILL_POINTS, 0);
    Talk(hFighter, hNpc);
    Word(hFighter, hNpc, 76);
    EXPECT_EQ(StatsGetUnitBaseStat(hFighter, STAT_UNSPENT_SKILL_POINTS, 0), nPoints + 1);
    EXPECT_TRUE(Flag(hFighter, 1, 0));
    EXPECT_FALSE(Flag(hFighter, 1, 1));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 13);
    // The first word turned flag 1 (reward due) into flag 0 (reward taken), so the repeated word
    // finds nothing due and the points stay at nPoints + 1.
    Word(hFighter, hNpc, 76);
    EXPECT_EQ(StatsGetUnitBaseStat(hFighter, STAT_UNSPENT_SKILL_POINTS, 0), nPoints + 1)
        << "one point per player";
}

TEST_F(A1Q1Test, TheLastKillBeforeEveryRoomWasPopulatedDoesNotClear)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_CLEARING);
    const HUNIT hFighter = PlayerIn(LEVEL_MURKWATER_MARSH);
    std::vector<HUNIT> vMonsters = Spawn(2);
    // The room count is still the constructor's 0, so even with no monster left the level does not
    // count as cleared.
    Kill(vMonsters[0], hFighter);
    Kill(vMonsters[1], hFighter);
    EXPECT_NE(pQuest->bState, 4) << "rooms not populated yet";

    PopulateAllRooms();
    // The check runs on a kill, not when rooms are populated, so one more monster is needed: 3
    // spawned and 3 killed again leave none.
    vMonsters = Spawn(1);
    Kill(vMonsters[0], hFighter);
    EXPECT_EQ(pQuest->bState, 4);
}

// A room learns that it spawns nothing (an exit room) only once its tiles are
// built: with that room populated and the other not, the level holds a room
// no client has seen yet, so the last kill does not clear it.
TEST_F(A1Q1Test, ANoSpawnRoomPopulatedFirstDoesNotStandInForARoomNotYetPopulated)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_CLEARING);
    const HUNIT hFighter = PlayerIn(LEVEL_MURKWATER_MARSH);
    SDRLGROOM* ptExit = DungeonGetRoomDrlgRoom(m_vRooms[RoomOf(LEVEL_MURKWATER_MARSH)]);
    ASSERT_NE(ptExit, nullptr);
    // The flag is set by hand, as building the room's tiles would do. The next check makes sure
    // that the total still is 2 with the flag set.
    ptExit->dwFlags |= DRLGROOM_FLAG_NOSPAWN;
    ASSERT_EQ(DungeonCountAllLevelRooms(m_ptGame->ptAct[0], LEVEL_MURKWATER_MARSH), 2);
    // One room of two is populated. If the no-spawn room were left out of the total, 1 of 1 would
    // pass and the level would clear too early.
    m_ptRegion->nRoomsActivated = 1;
    std::vector<HUNIT> vMonsters = Spawn(2);
    Kill(vMonsters[0], hFighter);
    Kill(vMonsters[1], hFighter);
    EXPECT_NE(pQuest->bState, 4) << "one of the two rooms not populated yet";

    m_ptRegion->nRoomsActivated = 2;
    vMonsters = Spawn(1);
    Kill(vMonsters[0], hFighter);
    EXPECT_EQ(pQuest->bState, 4);
}

TEST_F(A1Q1Test, ALevelWithoutItsRegionIsNotCleared)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_CLEARING);
    const HUNIT hFighter = PlayerIn(LEVEL_MURKWATER_MARSH);
    const std::vector<HUNIT> vMonsters = Spawn(1);
    PopulateAllRooms();
    void* pRegions = m_ptGame->ptMonsterRegions;
    // The region table is taken away only for the kill and put back before the check, so the
    // fixture finishes with the game as it was.
    m_ptGame->ptMonsterRegions = nullptr;
    Kill(vMonsters[0], hFighter);
    m_ptGame->ptMonsterRegions = pRegions;
    EXPECT_EQ(pQuest->bState, 1);
}

TEST_F(A1Q1Test, WordsWithoutTheirGuardChangeNothing)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_CLEARING);
    const HUNIT hNpc = Npc(148);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    Word(hPlayer, hNpc, 64);
    EXPECT_EQ(pQuest->bState, 1) << "not talking to the NPC";

    const int32_t nPoints = StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0);
    Talk(hPlayer, hNpc);
    // Talking is satisfied here, so it is the missing flag 1 that holds back the reward.
    Word(hPlayer, hNpc, 76);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), nPoints) << "no reward due";
    EXPECT_FALSE(Flag(hPlayer, 1, 0));
}

TEST_F(A1Q1Test, ALeavingPlayerLeavesBothLists)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_CLEARING);
    const HUNIT hFighter = PlayerIn(LEVEL_MURKWATER_MARSH);
    const HUNIT hOther = PlayerIn(LEVEL_MURKWATER_MARSH);
    // Three monsters and two kills leave one alive, so the quest does not clear and the killers'
    // list can be examined while it is in use.
    const std::vector<HUNIT> vMonsters = Spawn(3);
    Kill(vMonsters[0], hFighter);
    Kill(vMonsters[1], hOther);
    // The fighter is put on the player list by hand, since nothing earlier in this test would do
    // so. He is then on both lists that leaving must clean.
    QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hFighter));
    const auto* ptKillers = static_cast<const SQUESTGUIDLIST*>(pQuest->pData);
    ASSERT_EQ(ptKillers->wCount, 2);

    QUESTSPlayerLeaveGame(m_ptGame, hFighter);
    EXPECT_EQ(ptKillers->wCount, 1);
    // The other killer was added second and now sits in slot 0: removal closes the gap, so the
    // first wCount entries stay valid.
    EXPECT_EQ(ptKillers->dwGuids[0], UnitGetId(hOther));
    EXPECT_FALSE(QUESTSListHasGuid(&pQuest->tPlayers, UnitGetId(hFighter)));
}

TEST_F(A1Q1Test, AMemberOfAKillersPartyIsCreditedOnlyInActOne)
{
    const HUNIT hFighter = PlayerIn(LEVEL_MURKWATER_MARSH);
    // The friend stands in town and kills nothing. Without the party he would get flag 14, as the
    // first test shows.
    const HUNIT hFriend = PlayerIn(LEVEL_HEARTHOLD);
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hFighter);
    PartyAddMember(m_ptGame, wParty, hFriend);
    const std::vector<HUNIT> vMonsters = Spawn(1);
    PopulateAllRooms();
    Kill(vMonsters[0], hFighter);
    EXPECT_TRUE(Flag(hFriend, 1, 13));
    EXPECT_TRUE(Flag(hFriend, 1, 1));
}

} // namespace
