// Quest 19 of act 3: the shaman's talk, the superunique targets placed by
// the spawning code (each new one is one more kill), the flails they drop,
// and the gate that opens level 100 on its second use with the restored
// flail wielded.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act3Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3q5TestLocal
{

namespace
{

// Level 100 is entered in these tests from 99 and from this side. Only the way from 99 waits for
// the gate.
constexpr int32_t kGateSide = 101;
constexpr uint32_t kFlail = KaCode("qf1 ");
constexpr uint32_t kRestored = KaCode("qf2 ");

// The hunt and the gate are tested apart: the first follows the quest's state through kills, the
// second follows one gate from refusal to open, along with the level entry it controls.
class A3Q5Test : public katest::Act3Fixture
{
protected:
    A3Q5Test() : Act3Fixture({LEVEL_SILKSPINNER_HOLLOW, LEVEL_RUST_POOLS, kGateSide}) {}

    // The superunique of the row, placed by the spawning code in level 82.
    HUNIT Target(int32_t nRow)
    {
        const size_t nRoom = RoomOf(LEVEL_SILKSPINNER_HOLLOW) + 1;
        // Spawning is enough to make the unit a target. The tests attach nothing by hand and only
        // report the kills.
        const HUNIT hBoss =
            MonUniqueSpawnSuperUnique(m_ptGame, Room(nRoom), CentreOf(nRoom).nX, CentreOf(nRoom).nY, nRow);
        EXPECT_NE(hBoss, nullptr) << nRow;
        return hBoss;
    }
    // The level the player comes from is part of the question, as the same destination can be
    // closed from one side and open from the other.
    bool Level100Closed(HUNIT hPlayer, int32_t nFrom)
    {
        return QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, nFrom, LEVEL_RUST_POOLS) != 0;
    }
};

TEST_F(A3Q5Test, TheTalkAndTheHuntWhereEachNewTargetIsOneMoreKill)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A3_HUNT);
    const HUNIT hPlayer = Act3Player(LEVEL_SILKSPINNER_HOLLOW);
    const HUNIT hShaman = Act3Npc(MONSTER_REED_SHAMAN);
    ChangeLevel(hPlayer, LEVEL_TEMPLE_STEPS, LEVEL_SILKSPINNER_HOLLOW);
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_TRUE(Marked(hPlayer, hShaman));
    Say(hPlayer, hShaman, 594);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_EQ(pQuest->bStatus, 2);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_HUNT, 2));

    // Both targets are placed after the shaman's talk, which left the quest at state 3; with them
    // in place it stands at 5 and needs two kills.
    const HUNIT hFirst = Target(26);
    const HUNIT hSecond = Target(27);
    ASSERT_NE(hFirst, nullptr);
    ASSERT_NE(hSecond, nullptr);
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 3);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_HUNT, 3));

    QUESTSMonsterKilled(m_ptGame, hFirst, hPlayer);
    EXPECT_EQ(Items(kFlail).size(), 1u) << "one flail for the one player who needs it";
    // One of two targets is dead, so the hunt goes on; the second kill takes the state from 5 to
    // 6.
    EXPECT_EQ(pQuest->bState, 5);
    QUESTSMonsterKilled(m_ptGame, hSecond, hPlayer);
    EXPECT_EQ(pQuest->bState, 6);
    EXPECT_EQ(pQuest->bStatus, 4);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_HUNT, 4))
        << "quest 16 is not done: the gate or the captain finishes it";
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_HUNT, 13));
    EXPECT_EQ(hPlayer->wEventCode, 64);

    // The hunt had already ended at state 6. A third target takes it back to 5, and its death
    // alone brings 6 again, so the two earlier kills still count.
    const HUNIT hThird = Target(29);
    ASSERT_NE(hThird, nullptr);
    EXPECT_EQ(pQuest->bState, 5) << "a new target opens the hunt again";
    QUESTSMonsterKilled(m_ptGame, hThird, hPlayer);
    EXPECT_EQ(pQuest->bState, 6) << "one more kill ends it";
}

TEST_F(A3Q5Test, TheGateOpensLevel100OnItsSecondUseWithTheRestoredFlail)
{
    const HUNIT hPlayer = Act3Player(LEVEL_SILKSPINNER_HOLLOW);
    const HUNIT hSide = Act3Player(kGateSide);
    EXPECT_TRUE(Level100Closed(hPlayer, 99));
    EXPECT_FALSE(Level100Closed(hSide, kGateSide)) << "the way from 101 is always open";

    const size_t nRoom = RoomOf(LEVEL_SILKSPINNER_HOLLOW);
    const HUNIT hSpot =
        PlaceAt(UNIT_OBJECT, OBJECT_A3_GUARDIAN_SPOT, nRoom, CentreOf(nRoom).nX, CentreOf(nRoom).nY);
    // Setting up the spot places the guardian. Doing it again on the same spot must not add
    // another.
    InitObject(A3Q5ObjInitFunc60, hSpot);
    ASSERT_EQ(Monsters(MONSTER_GATE_GUARDIAN).size(), 1u);
    const HUNIT hGuardian = Monsters(MONSTER_GATE_GUARDIAN)[0];
    EXPECT_NE(hGuardian->dwFlags & UNIT_MASK_SPAWNNOITEM, 0u);
    InitObject(A3Q5ObjInitFunc60, hSpot);
    EXPECT_EQ(Monsters(MONSTER_GATE_GUARDIAN).size(), 1u) << "one guardian per game";

    const HUNIT hGate = Act3Object(OBJECT_A3_GATE, LEVEL_SILKSPINNER_HOLLOW);
    // A refused use does not count towards the two: the first use with the flail wielded, below,
    // still leaves the gate shut.
    Operate(A3Q5ObjOperateFunc53, hGate, hPlayer);
    EXPECT_EQ(hPlayer->wEventCode, 19) << "without the restored flail in hand";
    hPlayer->wEventCode = 0;

    // The flail is wielded, not just given, because the gate looks at what the player has in hand.
    Wield(hPlayer, "qf2");
    Operate(A3Q5ObjOperateFunc53, hGate, hPlayer);
    EXPECT_EQ(UnitGetMode(hGate), OBJECTMODE_NEUTRAL) << "the first use only counts";
    EXPECT_TRUE(Level100Closed(hPlayer, 99));
    // The second use does everything together: the gate starts to open, the way from 99 is freed,
    // flags 0 and 13 of quest 16 are set, the flail is taken and the guardian dies.
    Operate(A3Q5ObjOperateFunc53, hGate, hPlayer);
    EXPECT_EQ(UnitGetMode(hGate), OBJECTMODE_OPERATING);
    EXPECT_FALSE(Level100Closed(hPlayer, 99));
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_ITEMS, 0));
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_ITEMS, 13));
    EXPECT_EQ(ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, kRestored), nullptr);
    EXPECT_EQ(UnitGetMode(hGuardian), MONMODE_DEATH) << "the guardian dies";

    // A new gate object in the same game, so its open mode must come from what the quest remembers
    // and not from the gate used above.
    const HUNIT hAgain = Act3Object(OBJECT_A3_GATE, LEVEL_SILKSPINNER_HOLLOW);
    InitObject(A3Q5ObjInitFunc53, hAgain);
    EXPECT_EQ(UnitGetMode(hAgain), OBJECTMODE_OPENED) << "set up again, the gate stands open";
    Operate(A3Q5ObjOperateFunc53, hAgain, hPlayer);
    EXPECT_EQ(UnitGetMode(hAgain), OBJECTMODE_OPENED) << "out of mode 0 nothing happens";
}

} // namespace

} // namespace A3q5TestLocal
