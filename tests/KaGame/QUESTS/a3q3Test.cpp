// Quest 17 of act 3: the altar that calls up the boss (by its timer or by
// the boss point's room), the dagger the boss drops, its hand-in, the ring
// and the hireling in either order, and the shaman's walk to the linked
// object.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act3Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3q3TestLocal
{

namespace
{

// These codes are for searching the items in the game; KillBossAndTakeDagger hands the dagger over
// under its three-letter form, "g33".
constexpr uint32_t kDagger = KaCode("g33 ");
constexpr uint32_t kRing = KaCode("rin ");

// The order of calls decides how the boss arrives. If the altar is operated first, setting up the
// boss point calls him at once; if the boss point is set up first, he comes only when the timers
// run.
class A3Q3Test : public katest::Act3Fixture
{
protected:
    A3Q3Test() : Act3Fixture({LEVEL_SALLOW_FEN}) {}

    // Sets the point up in the room after the one RoomOf returns. The call to InitObject matters
    // as much as the placing, since it can call up the boss.
    HUNIT BossPoint()
    {
        const size_t nRoom = RoomOf(LEVEL_SALLOW_FEN) + 1;
        const HUNIT hPoint =
            PlaceAt(UNIT_OBJECT, OBJECT_A3_BOSS_POINT, nRoom, CentreOf(nRoom).nX, CentreOf(nRoom).nY);
        InitObject(A3Q3ObjInitFunc25, hPoint);
        return hPoint;
    }
    // The bosses of class 407 (his minions are of the class too).
    std::vector<HUNIT> Bosses() const
    {
        std::vector<HUNIT> vBosses;
        for (const HUNIT hMonster : Monsters(MONSTER_REED_CHIEFTAIN))
        {
            if (MonsterTestFlags(hMonster, MONFLAG_UNIQUE))
            {
                vBosses.push_back(hMonster);
            }
        }
        return vBosses;
    }
    // The boss dies and his dagger goes to the player.
    void KillBossAndTakeDagger(HUNIT hPlayer)
    {
        const std::vector<HUNIT> vBosses = Bosses();
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
        // function that returns void.
        ASSERT_EQ(vBosses.size(), 1u);
        QUESTSMonsterKilled(m_ptGame, vBosses[0], hPlayer);
        ASSERT_EQ(Items(kDagger).size(), 1u) << "the boss drops the dagger";
        // The dropped dagger is freed and a new one given, so the game holds just one and the
        // player has it. The pickup is then reported by hand.
        SUnitFreeUnit(m_ptGame, Items(kDagger)[0]);
        QUESTSItemPickedUp(m_ptGame, hPlayer, GiveItem(hPlayer, "g33"));
    }
};

// Flags 7, 8 and 0 each have to be enough alone to keep the altar from waking, so each is tried on
// a new player.
TEST_F(A3Q3Test, APlayerWithTheRingOrTheHirelingCannotWakeTheAltar)
{
    for (const int nFlag : {7, 8, 0})
    {
        // Starts the quest afresh, so that nothing the previous flag left behind can decide this
        // row.
        RemakeQuests();
        const HUNIT hPlayer = Act3Player(LEVEL_SALLOW_FEN);
        SetFlag(hPlayer, QUESTINDEX_A3_DAGGER, nFlag);
        const HUNIT hAltar = Act3Object(OBJECT_A3_ALTAR, LEVEL_SALLOW_FEN);
        // A refused use still returns 1, so the refusal is read from event code 19 and from the
        // altar's unchanged mode.
        EXPECT_EQ(Operate(A3Q3ObjOperateFunc31, hAltar, hPlayer), 1);
        EXPECT_EQ(hPlayer->wEventCode, 19) << nFlag;
        EXPECT_EQ(UnitGetMode(hAltar), OBJECTMODE_NEUTRAL) << nFlag;
        // Both ways of calling the boss are tried, the boss point's setup and then the timers,
        // before he is said not to come.
        BossPoint();
        RunTimers(10);
        EXPECT_TRUE(Bosses().empty()) << nFlag;
    }
}

TEST_F(A3Q3Test, TheBossCalledUpByTheBossPointsRoomDropsTheDagger)
{
    const HUNIT hPlayer = Act3Player(LEVEL_SALLOW_FEN);
    const HUNIT hAltar = Act3Object(OBJECT_A3_ALTAR, LEVEL_SALLOW_FEN);
    Operate(A3Q3ObjOperateFunc31, hAltar, hPlayer);
    EXPECT_EQ(UnitGetMode(hAltar), OBJECTMODE_OPERATING);
    // No timer has run yet, so the boss found next can only come from this setup.
    BossPoint();
    ASSERT_EQ(Bosses().size(), 1u) << "the room of the boss point calls him up";
    KillBossAndTakeDagger(hPlayer);
    EXPECT_EQ(Quest(QUESTID_A3_DAGGER)->bState, 4);
    EXPECT_EQ(hPlayer->wEventCode, 65);
    // Ten steps are enough to bring the boss in the timer test below, so a second one would have
    // shown up here. The killed boss is still listed, which is why the count stays at 1.
    RunTimers(10);
    EXPECT_EQ(Bosses().size(), 1u) << "the timer calls up no second boss";
}

TEST_F(A3Q3Test, TheTimerCallsUpTheBossOnlyWithAPlayerNearTheBossPoint)
{
    const HUNIT hPlayer = Act3Player(LEVEL_SALLOW_FEN);
    // Set up before the altar is used, the point calls up nobody and leaves the boss to the timer.
    BossPoint();
    Operate(A3Q3ObjOperateFunc31, Act3Object(OBJECT_A3_ALTAR, LEVEL_SALLOW_FEN), hPlayer);
    EXPECT_TRUE(Bosses().empty());
    RunTimers(10);
    ASSERT_EQ(Bosses().size(), 1u);
    KillBossAndTakeDagger(hPlayer);
}

// The quest is played through twice, and flag 0 may be set only after both rewards have been
// taken, whichever comes first.
TEST_F(A3Q3Test, TheRingAndTheHirelingInEitherOrderCompleteTheQuest)
{
    for (const bool bRingFirst : {true, false})
    {
        RemakeQuests();
        // Remaking the quests leaves the monsters in place. The first pass's boss would make
        // Bosses() return two and stop KillBossAndTakeDagger at its check.
        for (const HUNIT hOld : Monsters(MONSTER_REED_CHIEFTAIN))
        {
            SUnitFreeUnit(m_ptGame, hOld);
        }
        const HUNIT hPlayer = Act3Player(LEVEL_SALLOW_FEN);
        const HUNIT hSmith = Act3Npc(MONSTER_HARBOR_SMITH);
        const HUNIT hShaman = Act3Npc(MONSTER_REED_SHAMAN);
        const HUNIT hDockMaster = Act3Npc(MONSTER_DOCK_MASTER);
        ChangeLevel(hPlayer, LEVEL_MOSSPORT, LEVEL_SALLOW_FEN);
        EXPECT_TRUE(Marked(hPlayer, hSmith));
        Say(hPlayer, hSmith, 571);
        EXPECT_EQ(Quest(QUESTID_A3_DAGGER)->bStatus, 2);
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_DAGGER, 3));

        Operate(A3Q3ObjOperateFunc31, Act3Object(OBJECT_A3_ALTAR, LEVEL_SALLOW_FEN), hPlayer);
        BossPoint();
        KillBossAndTakeDagger(hPlayer);
        EXPECT_EQ(StatusOf(17, hPlayer), 4);
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_DAGGER, 5));

        // The dock master's word is tried too early on purpose: flag 7 must stay clear until the
        // shaman has the dagger.
        Say(hPlayer, hDockMaster, 589);
        EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A3_DAGGER, 7)) << "no hireling before the hand-in";
        // Message 587 is the hand-in: it takes the dagger, sets flag 6 and moves the quest to
        // state 5.
        Say(hPlayer, hShaman, 587);
        EXPECT_EQ(ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, kDagger), nullptr);
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_DAGGER, 6));
        EXPECT_EQ(Quest(QUESTID_A3_DAGGER)->bState, 5);
        SUNITPOINT tPoint{};
        EXPECT_TRUE(A3Q3GetNpcPoint(m_ptGame, &tPoint)) << "the shaman walks once the talk ends";

        const HUNIT hFirst = bRingFirst ? hShaman : hDockMaster;
        const HUNIT hSecond = bRingFirst ? hDockMaster : hShaman;
        // The shaman's word is 593 and the dock master's 589, so the passes say 593 then 589, and
        // 589 then 593.
        Say(hPlayer, hFirst, bRingFirst ? 593 : 589);
        EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A3_DAGGER, 0)) << bRingFirst;
        Say(hPlayer, hSecond, bRingFirst ? 589 : 593);
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_DAGGER, 0)) << bRingFirst;
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_DAGGER, 13)) << bRingFirst;
        // The word that gave the ring is said again, and the count of one then covers both times.
        Say(hPlayer, hShaman, 593);
        EXPECT_EQ(Items(kRing).size(), 1u) << "one ring";
        // Without this the first pass's ring would be counted in the second pass, giving two.
        for (const HUNIT hRing : Items(kRing))
        {
            SUnitFreeUnit(m_ptGame, hRing);
        }
    }
}

TEST_F(A3Q3Test, TheShamanOpensTheLinkedObjectAtTheEndOfHisWalk)
{
    const size_t nRoom = RoomOf(LEVEL_MOSSPORT);
    const HUNIT hLinked = PlaceAt(UNIT_OBJECT, 351, nRoom, CentreOf(nRoom).nX, CentreOf(nRoom).nY);
    InitObject(A3Q3ObjInitFunc39, hLinked);
    EXPECT_EQ(UnitGetMode(hLinked), OBJECTMODE_NEUTRAL);
    // Called directly, with no walk played out. It starts the object opening and also ends the
    // walk, so A3Q3GetNpcPoint has no point to give afterwards.
    A3Q3NpcActivateObject(m_ptGame);
    EXPECT_EQ(UnitGetMode(hLinked), OBJECTMODE_OPERATING);
    SUNITPOINT tPoint{};
    EXPECT_FALSE(A3Q3GetNpcPoint(m_ptGame, &tPoint));
    // Placed 4 further along X, because the first object still stands at the centre.
    const HUNIT hAgain = PlaceAt(UNIT_OBJECT, 351, nRoom, CentreOf(nRoom).nX + 4, CentreOf(nRoom).nY);
    InitObject(A3Q3ObjInitFunc39, hAgain);
    EXPECT_EQ(UnitGetMode(hAgain), OBJECTMODE_OPENED) << "set up again, it stands open";
}

} // namespace

} // namespace A3q3TestLocal
