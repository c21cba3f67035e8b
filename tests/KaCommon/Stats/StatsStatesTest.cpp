// Unit states: the state and changed-state bits, the disguised flag, the
// death rules, the queries by state flag and the alignment of units.
#include <gtest/gtest.h>

#include <array>

#include "KaCommon/Stats/StatsFixture.h"

namespace
{

using statstest::StatsTest;

// Sets, clears and queries state bits on units and checks both what a unit reports and which bits
// it marks as changed. A change is recorded only when a bit really flips, so tests clear the
// changed bits before the step they measure. Queries by flag hold a unit's bits, or a state
// number, against a mask per flag in sgtDataTables, and SetFlagMask swaps in masks stored in the
// test object itself. Alignment takes another path: it is a stat on an attached list that carries
// the alignment state.
class StatsStatesTest : public StatsTest
{
protected:
    // Gives the unit a list of the alignment state holding the alignment.
    void SetAlignment(HUNIT hUnit, int32_t nAlignment)
    {
        SSTATLIST* ptList = StatsAllocList(m_hPool, 0, 0, hUnit->eType, hUnit->dwUnitId);
        // Without this state the list is not found as an alignment list, and the unit counts as
        // evil like one that has no list.
        StatsSetListState(ptList, STATE_ALIGNMENT);
        StatsSetListStat(ptList, STAT_ALIGNMENT, nAlignment, 0);
        StatsAttachList(hUnit, ptList, 1);
    }

    // Replaces a flag's mask for this test (the fixture restores the table's).
    void SetFlagMask(int nFlag, uint32_t dwBits)
    {
        // Only the first dword is written, so a replaced mask can name states 0 to 31 and the
        // other dwords stay 0.
        m_adwMasks[nFlag][0] = dwBits;
        sgtDataTables.pdwStateFlagMask[nFlag] = m_adwMasks[nFlag].data();
    }

    // One row per flag, so a test can replace several masks at once. The table points into these
    // rows, so they must live as long as the test uses the table.
    std::array<std::array<uint32_t, 4>, NUM_STATE_FLAGS> m_adwMasks{};
};

TEST_F(StatsStatesTest, SettingAStateTwiceMarksItChangedOnce)
{
    const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    EXPECT_EQ(StatsGetStateDwordCount(), 4);
    StatsSetState(hPlayer, 40, 1);
    EXPECT_EQ(StatsGetState(hPlayer, 40), 1);
    EXPECT_EQ(StatsGetStateChanged(hPlayer, 40), 1);
    // State 40 is 32 + 8: bit 8 of the second dword.
    EXPECT_EQ(StatsGetStateBits(hPlayer)[1], 1u << 8);
    StatsClearChangedStates(hPlayer);
    EXPECT_EQ(StatsHasChangedStates(hPlayer), 0);

    StatsSetState(hPlayer, 40, 1);
    StatsSetState(hPlayer, 41, 0); // a state the unit does not have
    EXPECT_EQ(StatsHasChangedStates(hPlayer), 0);
    StatsSetState(hPlayer, 40, 0);
    EXPECT_EQ(StatsGetState(hPlayer, 40), 0);
    // Clearing a state that was set counts as a change too, although the state itself now reads 0.
    EXPECT_EQ(StatsGetChangedStateBits(hPlayer)[1], 1u << 8);

    // A changed bit can be set on its own: state 41 was never set on this unit.
    StatsSetStateChanged(hPlayer, 41, 1);
    EXPECT_EQ(StatsGetStateChanged(hPlayer, 41), 1);
    StatsSetState(hPlayer, statstest::kNumStates, 1); // out of range
    EXPECT_EQ(StatsGetState(hPlayer, statstest::kNumStates), 0);
}

TEST_F(StatsStatesTest, DisguiseFlagLastsWhileADisguiseStateIsSet)
{
    // Two states share the mask, so the flag must outlast the first one cleared and go only with
    // the second.
    SetFlagMask(STATEFLAG_DISGUISE, (1u << statstest::kDisguiseState) | (1u << 10));
    const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    StatsSetState(hPlayer, statstest::kDisguiseState, 1);
    StatsSetState(hPlayer, 10, 1);
    EXPECT_EQ(StatsIsDisguised(hPlayer), 1);
    StatsSetState(hPlayer, statstest::kDisguiseState, 0);
    EXPECT_EQ(StatsIsDisguised(hPlayer), 1);
    StatsSetState(hPlayer, 10, 0);
    EXPECT_EQ(StatsIsDisguised(hPlayer), 0);
    EXPECT_EQ(StatsIsDisguised(nullptr), 0);
}

TEST_F(StatsStatesTest, DeathKeepsTheStatesOfTheUnitsMask)
{
    constexpr int kBossStay = 11;
    constexpr int kPlain = 20;
    SetFlagMask(STATEFLAG_BOSSSTAYDEATH, 1u << kBossStay);
    // Each death mask keeps exactly one of these four bits, so the surviving bit tells which mask
    // was used. kPlain is in none of the expected results and must go in each case.
    const uint32_t dwAll = (1u << statstest::kStayDeathState) | (1u << statstest::kMonStayDeathState) |
                           (1u << kBossStay) | (1u << kPlain);
    struct SCASE
    {
        UNITTYPE eType;
        // When set, the boss mask takes the place of the one chosen by unit type, for players as
        // well as monsters.
        BOOL bBoss;
        int nKept;
    };
    const SCASE atCases[] = {
        {UNIT_PLAYER, 0, statstest::kStayDeathState},
        {UNIT_MONSTER, 0, statstest::kMonStayDeathState},
        {UNIT_MISSILE, 0, statstest::kMonStayDeathState},
        {UNIT_MONSTER, 1, kBossStay},
        {UNIT_PLAYER, 1, kBossStay},
    };
    for (const SCASE& tCase : atCases)
    {
        const HUNIT hUnit = MakeUnit(tCase.eType);
        // Written straight into the bits, which marks nothing as changed, so the changed bits read
        // below come from the death call alone.
        StatsGetStateBits(hUnit)[0] = dwAll;
        StatsClearStatesOnDeath(hUnit, tCase.bBoss);
        EXPECT_EQ(StatsGetStateBits(hUnit)[0], 1u << tCase.nKept) << tCase.eType << " " << tCase.bBoss;
        EXPECT_EQ(StatsGetChangedStateBits(hUnit)[0], dwAll & ~(1u << tCase.nKept));
    }
    // The stay-on-death test uses the player mask for everything but monsters.
    const HUNIT hMissile = MakeUnit(UNIT_MISSILE);
    // The answers are the reverse of the missile case above: clearing on death kept the monster
    // state for a missile, while this query goes by the player mask.
    EXPECT_EQ(StatsIsStayDeathState(hMissile, statstest::kStayDeathState), 1);
    EXPECT_EQ(StatsIsStayDeathState(hMissile, statstest::kMonStayDeathState), 0);
    EXPECT_EQ(StatsIsStayDeathState(MakeUnit(UNIT_MONSTER), statstest::kMonStayDeathState), 1);
    StatsClearStatesOnDeath(nullptr, 0);
}

TEST_F(StatsStatesTest, QueriesByStateFlag)
{
    SetFlagMask(STATEFLAG_AURA, 1u << 3);
    SetFlagMask(STATEFLAG_CURSE, 1u << 4);
    SetFlagMask(STATEFLAG_PGSV, (1u << 5) | (1u << 6));
    const HUNIT hItem = MakeUnit(UNIT_ITEM);
    StatsSetState(hItem, 3, 1);
    // Items never report a state, but the flag queries see their bits.
    EXPECT_EQ(StatsGetState(hItem, 3), 0);
    EXPECT_EQ(StatsTestAuraStates(hItem), 1);
    EXPECT_EQ(StatsTestStateFlag(hItem, STATEFLAG_AURA), 1);
    EXPECT_EQ(StatsTestStateFlag(hItem, STATEFLAG_CURSE), 0);
    // NUM_STATE_FLAGS is one past the last flag and answers 0 instead of reading beyond the masks.
    EXPECT_EQ(StatsTestStateFlag(hItem, NUM_STATE_FLAGS), 0);
    EXPECT_EQ(StatsTestStateFlag(nullptr, STATEFLAG_AURA), 0);
    EXPECT_EQ(StatsIsAuraState(3), 1);
    EXPECT_EQ(StatsIsCurseState(4), 1);
    EXPECT_EQ(StatsIsCurseState(3), 0);
    // State 4 is a curse, but a number past the last state must be refused, not wrapped round to
    // it.
    EXPECT_EQ(StatsIsCurseState(statstest::kNumStates + 4), 0);

    const HUNIT hMonster = MakeUnit(UNIT_MONSTER);
    StatsSetState(hMonster, 5, 1);
    StatsSetState(hMonster, 3, 1);
    StatsClearChangedStates(hMonster);
    EXPECT_EQ(StatsTestPgsvStates(hMonster), 1);
    StatsClearPgsvStates(hMonster);
    EXPECT_EQ(StatsTestPgsvStates(hMonster), 0);
    EXPECT_EQ(StatsGetState(hMonster, 3), 1);
    // Only state 5 is marked: state 6 is in the mask but was not set, and state 3 is set but
    // outside the mask.
    EXPECT_EQ(StatsGetChangedStateBits(hMonster)[0], 1u << 5);
}

TEST_F(StatsStatesTest, AlignmentSides)
{
    const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    // Gets no alignment list on purpose, to show the default for a monster.
    const HUNIT hEvil = MakeUnit(UNIT_MONSTER);
    const HUNIT hNeutral = MakeUnit(UNIT_MONSTER);
    const HUNIT hOtherNeutral = MakeUnit(UNIT_MONSTER);
    const HUNIT hGood = MakeUnit(UNIT_MONSTER);
    const HUNIT hObject = MakeUnit(UNIT_OBJECT);
    SetAlignment(hPlayer, ALIGNMENT_GOOD);
    SetAlignment(hNeutral, ALIGNMENT_NEUTRAL);
    SetAlignment(hOtherNeutral, ALIGNMENT_NEUTRAL);
    SetAlignment(hGood, ALIGNMENT_GOOD);

    EXPECT_EQ(StatsGetAlignment(hEvil), ALIGNMENT_EVIL); // no list of the alignment state
    EXPECT_EQ(StatsGetAlignment(hNeutral), ALIGNMENT_NEUTRAL);
    EXPECT_EQ(StatsGetAlignment(hObject), ALIGNMENT_GOOD);
    EXPECT_EQ(StatsGetAlignment(nullptr), ALIGNMENT_EVIL);

    struct SCASE
    {
        HUNIT hUnit, hOther;
        int32_t bSame;
    };
    const SCASE atCases[] = {
        {hNeutral, hNeutral, 1}, // a unit is on its own side, even a neutral one
        {hNeutral, hOtherNeutral, 0}, {hPlayer, hGood, 1}, {hPlayer, hEvil, 0},
        {hObject, hGood, 1},          {hObject, hEvil, 0}, {hPlayer, nullptr, 0},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(StatsIsSameAlignment(tCase.hUnit, tCase.hOther), tCase.bSame);
        // The answer must not depend on the order of the units, also when the first one is null.
        EXPECT_EQ(StatsIsSameAlignment(tCase.hOther, tCase.hUnit), tCase.bSame);
    }
}

TEST(StatsStatesDeathTest, ChangedBitsOfNoUnitAssert)
{
    // Unlike the queries that answer 0 for a null unit, this getter stops the program. The call
    // runs in a child process, which must exit with code 255 and name hUnit in its error output.
    EXPECT_EXIT(StatsGetChangedStateBits(nullptr), ::testing::ExitedWithCode(255), "hUnit");
}

} // namespace
