// Quest 5 of act 1: the quest object, the levels, the kill with its credit
// and report list, the guard and its missiles, and the end timer.
#include <gtest/gtest.h>

#include <utility>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

namespace
{

// Takes quest 5 from its object's speech to the kill and the report by handing events straight to
// the quest code, then reads the quest record to see what changed. The helpers place units and
// call the object init functions by hand, so a test decides when a target or the kill arrives. The
// lists of players and targets live in the record's pData and are read through Data(). Guards and
// missiles are counted over the whole game before and after a step, so units that were already
// there do not matter.
class A1Q5Test : public katest::Act1Fixture
{
protected:
    static constexpr int32_t kObjectClass = 0;
    static constexpr int kMissileTable = 4; // the game's unit lists: missiles

    // Data() lays this layout over the quest's pData, so member order, types and array sizes have
    // to match what the quest script stores there. With four-byte alignment wReported sits at byte
    // 48, anToReport at 52, wToReport at 100, anTargets at 104 and wTargets at 136.
    struct SA1Q5VIEW
    {
        uint32_t anReported[12];
        uint16_t wReported;
        uint32_t anToReport[12];
        uint16_t wToReport;
        uint32_t anTargets[8];
        uint16_t wTargets;
    };
    // The cast is unchecked: quest 5 must have a record whose pData is the script's own block. The
    // pointer is fetched anew on each call, so a test sees the counts as they stand at that
    // moment.
    const SA1Q5VIEW* Data() { return static_cast<const SA1Q5VIEW*>(Quest(QUESTID_A1_GUARD)->pData); }

    HUNIT QuestObject(int32_t nLevel)
    {
        HUNIT hObject = Place(UNIT_OBJECT, kObjectClass, RoomOf(nLevel), 0);
        SOBJECTINITPARAM tInit{m_ptGame, hObject, UnitGetRoom(hObject), nullptr, nullptr, 0, 0};
        A1Q5ObjInitFunc04(&tInit);
        return hObject;
    }
    // Goes through init 47 where QuestObject uses init 04. A call records one more target in the
    // quest, until the list holds eight.
    HUNIT Target()
    {
        HUNIT hObject = Place(UNIT_OBJECT, kObjectClass, RoomOf(LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2), 0);
        SOBJECTINITPARAM tInit{m_ptGame, hObject, UnitGetRoom(hObject), nullptr, nullptr, 0, 0};
        A1Q5ObjInitFunc47(&tInit);
        return hObject;
    }
    // The monster has to be attached to the quest first, since that link is what leads its death
    // to quest 5. A failed ASSERT leaves only this helper, and the calling test runs on.
    void KillBoss(HUNIT hKiller)
    {
        HUNIT hBoss = MonsterIn(LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2);
        ASSERT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hBoss, QUESTID_A1_GUARD));
        QUESTSMonsterKilled(m_ptGame, hBoss, hKiller);
    }
    // Walks the chain of each bucket, so the result covers all levels of the game. Callers take a
    // count first and compare against it, because monsters of the class may already exist.
    int32_t CountMonsters(int32_t nClass)
    {
        int32_t nCount = 0;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                nCount += UnitGetClass(hUnit) == nClass ? 1 : 0;
            }
        }
        return nCount;
    }
    int32_t CountMissiles(int32_t nClass)
    {
        int32_t nCount = 0;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[kMissileTable][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                nCount += UnitGetClass(hUnit) == nClass ? 1 : 0;
            }
        }
        return nCount;
    }
};

TEST_F(A1Q5Test, TheObjectSpeaksAndItsReplyOpensTheQuest)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_GUARD);
    const HUNIT hObject = QuestObject(20);
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_NEUTRAL);
    const HUNIT hPlayer = PlayerIn(LEVEL_DROWNED_CATACOMBS_LEVEL_4);
    SOBJECTPARAM tParam{m_ptGame, hObject, hPlayer, nullptr, kObjectClass};
    A1Q5ObjOperateFunc06(&tParam);
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_OPERATING);
    // Operating the object is enough for state 2; status 1 and flag 2 are checked only after the
    // reply below.
    EXPECT_EQ(pQuest->bState, 2);

    // The object is the speaker, so the reply comes with no character unit.
    Word(hPlayer, nullptr, 127);
    EXPECT_EQ(pQuest->bStatus, 1);
    EXPECT_TRUE(Flag(hPlayer, 5, 2));
}

TEST_F(A1Q5Test, LevelsTwentyThenTwentyFiveMoveTheQuestOn)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_GUARD);
    const HUNIT hPlayer = PlayerIn(LEVEL_DROWNED_CATACOMBS_LEVEL_4);
    ChangeLevel(hPlayer, LEVEL_DROWNED_CATACOMBS_LEVEL_3, LEVEL_DROWNED_CATACOMBS_LEVEL_4);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 3);
    ChangeLevel(hPlayer, LEVEL_BLEAK_KEEP_VAULTS, LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2);
    EXPECT_EQ(pQuest->bState, 3);
    // Status falls from 3 to 2 while state rises from 2 to 3: a status number names a message and
    // does not measure progress.
    EXPECT_EQ(pQuest->bStatus, 2);
}

TEST_F(A1Q5Test, TheKillCreditsLevelTwentyFiveAndTheFirstReportRunsTheChain)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_GUARD);
    const HUNIT hHere = PlayerIn(LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2);
    const HUNIT hAway = PlayerIn(LEVEL_DROWNED_CATACOMBS_LEVEL_4);
    const HUNIT hFriend = PlayerIn(LEVEL_HEARTHOLD);
    // The killer and the player in town share a party, while the third player stands in the act
    // without one. That separates credit by place, credit by party and no credit.
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hHere);
    PartyAddMember(m_ptGame, wParty, hFriend);
    KillBoss(hHere);

    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_TRUE(Flag(hHere, 5, 13));
    EXPECT_TRUE(Flag(hHere, 5, 0));
    EXPECT_EQ(hHere->wEventCode, 37);
    EXPECT_TRUE(Flag(hFriend, 5, 13)) << "a party member in act 1";
    EXPECT_NE(hFriend->wEventCode, 37);
    EXPECT_FALSE(Flag(hAway, 5, 13));
    EXPECT_TRUE(Flag(hAway, 5, 14));
    EXPECT_TRUE(GameFlag(5, 13));
    // Two players now hold flag 13, but only one is listed to report. It is the killer, whose talk
    // below moves the entry from one list to the other.
    ASSERT_EQ(Data()->wToReport, 1);

    const HUNIT hSmith = Npc(154);
    const HUNIT hElder = Npc(155);
    EXPECT_TRUE(pQuest->pActiveFilter(pQuest, 154, hHere, Record(hHere), hSmith));
    EXPECT_FALSE(pQuest->pActiveFilter(pQuest, 155, hHere, Record(hHere), hElder));
    EXPECT_FALSE(pQuest->pActiveFilter(pQuest, 147, hHere, Record(hHere), hElder));

    SQUESTINFO* pQuest3 = Quest(QUESTID_A1_RETURNED_ITEM);
    // Quest 3 must still be untouched here, or state 1 after the talk would not prove that the
    // report opened it.
    ASSERT_EQ(pQuest3->bState, 0);
    Talk(hHere, hSmith);
    Word(hHere, hSmith, 144);
    EXPECT_EQ(pQuest3->bState, 1) << "the first report hands the chain on";
    EXPECT_EQ(Data()->wToReport, 0);
    EXPECT_EQ(Data()->wReported, 1);

    // No timers were run since the kill, so 7 + 1 counts from the kill itself.
    RunTimers(7);
    EXPECT_NE(pQuest->bStatus, 13);
    RunTimers(1);
    EXPECT_EQ(pQuest->bStatus, 13) << "eight quest ticks after the kill";
}

TEST_F(A1Q5Test, AKillWithoutTargetsMakesNoGuardUntilTheFirstTargetAppears)
{
    const int32_t nGuards = CountMonsters(326);
    const HUNIT hPlayer = PlayerIn(LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2);
    KillBoss(hPlayer);
    EXPECT_EQ(CountMonsters(326), nGuards);
    // The kill found no target to put a guard at, so the quest makes up for it when the first
    // target's init runs. The second target must find that already done.
    Target();
    EXPECT_EQ(CountMonsters(326), nGuards + 1);
    Target();
    EXPECT_EQ(CountMonsters(326), nGuards + 1) << "one guard";
}

// The bundled ward stone (class 371, its row's init records it as a target)
// appears after the kill while no guard can stand: it retries through its
// class's object hook every 10 frames until the guard stands.
TEST_F(A1Q5Test, AWardStoneRetriesABlockedGuardEveryTenFrames)
{
    const int32_t nGuards = CountMonsters(326);
    const HROOM hRoom = Room(RoomOf(LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2));
    // KillBoss is not used here because the monster's position is needed before it dies, to wall
    // off that spot.
    const HUNIT hBoss = MonsterIn(LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2);
    const int32_t nStoneX = hRoom->tCoords.nX + 20;
    const int32_t nStoneY = hRoom->tCoords.nY + 20;
    // The guard's two spots, the kill's and the one beside the stone, walled off.
    const std::pair<int32_t, int32_t> atSpots[] = {{UnitGetPosX(hBoss), UnitGetPosY(hBoss)},
                                                   {nStoneX + 5, nStoneY + 5}};
    for (const auto& [nX, nY] : atSpots)
    {
        // The spot must be free of walls beforehand, so that the later reset takes away only what
        // this test has set.
        ASSERT_EQ(CollisionCheckMask(hRoom, nX, nY, COLLISION_WALL), 0u);
        CollisionSetMask(hRoom, nX, nY, COLLISION_WALL);
    }
    ASSERT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hBoss, QUESTID_A1_GUARD));
    QUESTSMonsterKilled(m_ptGame, hBoss, PlayerIn(LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2));
    // A real allocation of the stone's class lets its own row choose the init, where Target()
    // calls the init function directly.
    const HUNIT hStone = SUnitAllocUnit(UNIT_OBJECT, OBJECT_WARD_STONE, nStoneX, nStoneY, m_ptGame, hRoom,
                                        SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0);
    ASSERT_NE(hStone, nullptr);
    ASSERT_EQ(Data()->wTargets, 1) << "the row's init records the stone";
    EXPECT_EQ(CountMonsters(326), nGuards) << "no free spot for the guard";

    // The walls go before any frame runs, so from here on only the wait for the retry holds the
    // guard back.
    for (const auto& [nX, nY] : atSpots)
    {
        CollisionResetMask(hRoom, nX, nY, COLLISION_WALL);
    }
    for (int32_t nFrame = 1; nFrame <= 10; ++nFrame)
    {
        // The count is read before the frame advances: pass 1 sees zero frames gone and pass 10
        // sees nine. The guard therefore appears with the tenth advance, checked after the loop.
        EXPECT_EQ(CountMonsters(326), nGuards) << "frame " << nFrame;
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    EXPECT_EQ(CountMonsters(326), nGuards + 1) << "the stone's retry made the guard";
    // Thirty frames cover three more retry intervals, enough for a retry that was still armed to
    // make a second guard.
    for (int32_t nFrame = 0; nFrame < 30; ++nFrame)
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    EXPECT_EQ(CountMonsters(326), nGuards + 1) << "and only one";
}

TEST_F(A1Q5Test, OnlyEightTargetsAreRecorded)
{
    // One call more than anTargets has room for: the ninth target must be dropped, not written
    // past the array.
    for (int32_t i = 0; i < 9; ++i)
    {
        Target();
    }
    EXPECT_EQ(Data()->wTargets, 8);
    const HUNIT hPlayer = PlayerIn(LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2);
    const int32_t nMissiles = CountMissiles(332);
    KillBoss(hPlayer);
    EXPECT_LE(CountMissiles(332) - nMissiles, 8);
}

TEST_F(A1Q5Test, WithoutTheQuestTheObjectKeepsItsMode)
{
    // Emptying the slot before the object is made lets its init run with no quest 5 to find.
    Head()->pById[5] = nullptr;
    const HUNIT hObject = QuestObject(20);
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_NEUTRAL);
}

} // namespace
