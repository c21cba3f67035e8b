// Timed skill states: refresh, replacement and refusal of a new cast, curse
// resistance, the end of a state's list, state groups, timed aura states and
// the registration of event chart slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "SkillsFixture.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsStateTestLocal
{

namespace
{

using katest::ScopedRow;

constexpr int32_t kPlainState = 29; // no curse, no group
constexpr int32_t kCurse = 14;      // curse, group 1
constexpr int32_t kOtherCurse = 16; // curse, group 1
constexpr int32_t kCurseWard = 57;
constexpr int32_t kStayDeath = 7; // stays on a dead unit
constexpr int32_t kAuraState = 3; // group 3, as 4 and 5
constexpr int32_t kAuraState2 = 4;
constexpr int32_t kStat = 31; // a plain stat of the bundled table

class SkillsStateTest : public katest::SkillsFixture
{
protected:
    SSTATLIST* Apply(HUNIT hTarget, int32_t nState, int32_t nSkill, int32_t nLevel, int32_t nDuration,
                     int32_t nValue = 7)
    {
        SSKILLSTATEREQUEST tRequest{};
        tRequest.hSource = m_hCaster;
        tRequest.hTarget = hTarget;
        tRequest.nSkill = nSkill;
        tRequest.nSkillLevel = nLevel;
        tRequest.nDuration = nDuration;
        tRequest.nStat = kStat;
        tRequest.nStatValue = nValue;
        tRequest.nState = nState;
        tRequest.pfnRemove = sCountRemove;
        return SkillsApplyState(&tRequest);
    }
    void RunFrames(int32_t nFrames)
    {
        for (int32_t i = 0; i < nFrames; ++i)
        {
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
        }
    }
    static void sCountRemove(HUNIT hUnit, int32_t nState, SSTATLIST* ptList)
    {
        ++sm_nRemoved;
        SkillsRemoveStateCallback(hUnit, nState, ptList);
    }
    int32_t Now() const { return static_cast<int32_t>(m_ptGame->dwFrame); }
    // The end timers pending for the unit, by frame.
    static std::vector<int32_t> EndTimers(HUNIT hUnit)
    {
        std::vector<int32_t> vFrames;
        for (const SEVENT* ptEvent = hUnit->ptTimedEvents; ptEvent != nullptr; ptEvent = ptEvent->ptUnitNext)
        {
            if (ptEvent->eKind == UNIT_EVENT_LIST_EXPIRES)
            {
                vFrames.push_back(ptEvent->nFrame);
            }
        }
        std::sort(vFrames.begin(), vFrames.end());
        return vFrames;
    }

    static inline int32_t sm_nRemoved = 0;
    HUNIT m_hCaster = Player();
};

// Same skill and level: only the end moves (untimed: nothing); higher level:
// the old list goes (its end ran) and a new one comes; lower level: refused,
// the old list stays.
TEST_F(SkillsStateTest, ANewCastRefreshesReplacesOrLoses)
{
    sm_nRemoved = 0;
    HUNIT hTarget = Monster();
    SSTATLIST* ptFirst = Apply(hTarget, kPlainState, kSkill, 3, 10, 7);
    ASSERT_NE(ptFirst, nullptr);
    EXPECT_NE(StatsGetState(hTarget, kPlainState), 0);
    EXPECT_EQ(StatsGetListExpireFrame(ptFirst), Now() + 10);
    EXPECT_EQ(StatsGetListStat(ptFirst, kStat, 0), 7);

    m_ptGame->dwFrame += 4;
    EXPECT_EQ(Apply(hTarget, kPlainState, kSkill, 3, 10, 99), ptFirst);
    EXPECT_EQ(StatsGetListExpireFrame(ptFirst), Now() + 10);
    EXPECT_EQ(StatsGetListStat(ptFirst, kStat, 0), 7) << "the value of the first cast stays";
    EXPECT_EQ(Apply(hTarget, kPlainState, kSkill, 3, 0, 99), ptFirst);
    EXPECT_EQ(StatsGetListExpireFrame(ptFirst), Now() + 10) << "an untimed request changes nothing";

    EXPECT_EQ(Apply(hTarget, kPlainState, kSkill, 2, 10), nullptr);
    EXPECT_EQ(StatsGetListByState(hTarget, kPlainState), ptFirst);
    EXPECT_EQ(sm_nRemoved, 0);

    SSTATLIST* ptHigher = Apply(hTarget, kPlainState, kSkill, 4, 10, 11);
    ASSERT_NE(ptHigher, nullptr);
    EXPECT_EQ(sm_nRemoved, 1);
    EXPECT_EQ(StatsGetListByState(hTarget, kPlainState), ptHigher);
    EXPECT_NE(StatsGetState(hTarget, kPlainState), 0);
    EXPECT_EQ(StatsGetListStat(ptHigher, kStat, 0), 11);
    EXPECT_EQ(StatsGetListSkillLevel(ptHigher), 4);
}

// A unit carries one curse: a second, different one replaces it whatever its
// level.
TEST_F(SkillsStateTest, ASecondCurseReplacesTheFirst)
{
    HUNIT hTarget = Monster();
    ASSERT_NE(Apply(hTarget, kCurse, kSkill, 9, 100), nullptr);
    SSTATLIST* ptSecond = Apply(hTarget, kOtherCurse, kSkill + 1, 1, 100);
    ASSERT_NE(ptSecond, nullptr);
    EXPECT_EQ(StatsGetState(hTarget, kCurse), 0);
    EXPECT_EQ(StatsGetListByState(hTarget, kCurse), nullptr);
    EXPECT_NE(StatsGetState(hTarget, kOtherCurse), 0);
}

// A renewal moves the end and its timer: however often a curse or a state
// is cast again, one timer waits, at the last end; a timer that another
// list ends by stays; a curse that replaces another takes over its timer.
TEST_F(SkillsStateTest, ARenewalMovesTheEndTimerInsteadOfAddingOne)
{
    HUNIT hTarget = Monster();
    SSTATLIST* ptCurse = Apply(hTarget, kCurse, kSkill, 3, 10);
    ASSERT_NE(ptCurse, nullptr);
    for (int32_t i = 0; i < 5; ++i)
    {
        RunFrames(2);
        ASSERT_EQ(Apply(hTarget, kCurse, kSkill, 3, 10), ptCurse);
        EXPECT_EQ(EndTimers(hTarget), std::vector<int32_t>{Now() + 10});
    }

    // A plain state ends with the curse's present end: its timer stays when
    // the curse moves on, and it ends there.
    SSTATLIST* ptPlain = Apply(hTarget, kPlainState, kSkill, 1, 10);
    ASSERT_NE(ptPlain, nullptr);
    const int32_t nPlainEnd = Now() + 10;
    RunFrames(3);
    ASSERT_EQ(Apply(hTarget, kCurse, kSkill, 3, 10), ptCurse);
    const int32_t nCurseEnd = Now() + 10;
    EXPECT_EQ(EndTimers(hTarget), (std::vector<int32_t>{nPlainEnd, nCurseEnd}));
    RunFrames(nPlainEnd - Now());
    EXPECT_EQ(StatsGetState(hTarget, kPlainState), 0) << "ended by the timer kept";
    EXPECT_NE(StatsGetState(hTarget, kCurse), 0);
    RunFrames(nCurseEnd - Now() - 1);
    EXPECT_NE(StatsGetState(hTarget, kCurse), 0);
    RunFrames(1);
    EXPECT_EQ(StatsGetState(hTarget, kCurse), 0) << "ended at the last renewal's end";
    EXPECT_TRUE(EndTimers(hTarget).empty());

    ASSERT_NE(Apply(hTarget, kCurse, kSkill, 3, 30), nullptr);
    RunFrames(1);
    ASSERT_NE(Apply(hTarget, kOtherCurse, kSkill + 1, 1, 20), nullptr);
    EXPECT_EQ(EndTimers(hTarget), std::vector<int32_t>{Now() + 20});
}

// Curse resistance (stat 109) cuts the length, 100 makes immune, a negative
// value lengthens; the arithmetic holds for the longest durations.
TEST_F(SkillsStateTest, CurseResistanceShortensOrRefuses)
{
    struct Case
    {
        int32_t nResist;
        int32_t nDuration;
        int64_t nFrames; // -1: refused
    };
    const Case atCases[] = {
        {50, 100, 50},
        {99, 100, 1},
        {100, 100, -1},
        {-50, 100, 150},
        {0, 100, 100},
        {-100, INT32_MAX, INT32_MAX},
        {99, INT32_MAX, 21474883},
        {50, 2000000, 1000000},
    };
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(::testing::Message() << tCase.nResist << " on " << tCase.nDuration);
        HUNIT hTarget = Monster();
        StatsSetUnitStat(hTarget, STAT_CURSE_RESIST_PERCENT, tCase.nResist, 0);
        SSKILLSTATEREQUEST tRequest{};
        tRequest.hTarget = hTarget;
        tRequest.nSkill = kSkill;
        tRequest.nSkillLevel = 1;
        tRequest.nDuration = tCase.nDuration;
        tRequest.nStat = -1;
        tRequest.nState = kCurse;
        SSTATLIST* ptList = SkillsApplyState(&tRequest);
        if (tCase.nFrames < 0)
        {
            EXPECT_EQ(ptList, nullptr);
            EXPECT_EQ(StatsGetState(hTarget, kCurse), 0);
            continue;
        }
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(tRequest.nDuration, tCase.nFrames);
        EXPECT_EQ(StatsGetListOwnerType(ptList), NUM_UNITTYPE) << "no source";
    }
}

// Refused: a curse on a unit in state 57, any state on a town character's
// monster or on one whose class is not attackable, an unknown state.
TEST_F(SkillsStateTest, SomeTargetsRefuseStates)
{
    HUNIT hWarded = Monster();
    StatsSetState(hWarded, kCurseWard, 1);
    EXPECT_EQ(Apply(hWarded, kCurse, kSkill, 1, 10), nullptr);
    EXPECT_NE(Apply(hWarded, kPlainState, kSkill, 1, 10), nullptr) << "other states still go on";

    HUNIT hNpc = Place(UNIT_MONSTER, MONSTER_TRINKET_SELLER);
    EXPECT_EQ(Apply(hNpc, kPlainState, kSkill, 1, 10), nullptr);

    HUNIT hMonster = Monster();
    const auto* ptRow2 = DataTablesGetMonStats2ByClass(MONSTER_THRALL);
    ASSERT_NE(ptRow2, nullptr);
    {
        ScopedRow<SMONSTERSTATS2> tRow(const_cast<SMONSTERSTATS2*>(ptRow2));
        tRow->dwFlags &= ~(1u << MONSTATS2FLAG_ISATT);
        EXPECT_EQ(Apply(hMonster, kPlainState, kSkill, 1, 10), nullptr);
    }
    EXPECT_NE(Apply(hMonster, kPlainState, kSkill, 1, 10), nullptr);
    EXPECT_EQ(Apply(hMonster, -1, kSkill, 1, 10), nullptr);
    EXPECT_EQ(Apply(hMonster, 100000, kSkill, 1, 10), nullptr);
}

// When a timed list ends its state goes with the event handlers keyed to it
// (persistence 1); a dead unit keeps a state that stays on death.
TEST_F(SkillsStateTest, TheEndOfAListTakesItsStateAndHandlers)
{
    HUNIT hPlayer = Player();
    const auto fnHandler = [](SGAMEDATA*, int32_t, HUNIT, HUNIT, SDAMAGE*, uint32_t, uint32_t) -> int32_t
    { return 1; };
    SUnitEventAddHandler(m_ptGame, hPlayer, 3, 0, 0, fnHandler, 1, kPlainState);
    SUnitEventAddHandler(m_ptGame, hPlayer, 3, 0, 0, fnHandler, 2, kPlainState);
    ASSERT_NE(Apply(hPlayer, kPlainState, kSkill, 1, 5), nullptr);
    RunFrames(5);
    EXPECT_EQ(StatsGetState(hPlayer, kPlainState), 0);
    EXPECT_EQ(StatsGetListByState(hPlayer, kPlainState), nullptr);
    EXPECT_EQ(SUnitEventFindHandler(m_ptGame, hPlayer, 1, kPlainState, 0), nullptr);
    EXPECT_NE(SUnitEventFindHandler(m_ptGame, hPlayer, 2, kPlainState, 0), nullptr) << "other handlers stay";

    for (const int32_t nState : {kStayDeath, kPlainState})
    {
        HUNIT hDead = Monster();
        SSTATLIST* ptList = Apply(hDead, nState, kSkill, 1, 0);
        ASSERT_NE(ptList, nullptr);
        hDead->nMode = MONMODE_DEAD;
        StatsDetachList(hDead, ptList);
        StatsFreeList(ptList);
        EXPECT_EQ(StatsGetState(hDead, nState) != 0, nState == kStayDeath) << nState;
    }
}

// A state of a group takes the unit's other states of that group off
// (itself too when asked); a state without a group or outside the table
// removes nothing.
TEST_F(SkillsStateTest, AStateGroupRemovesItsOtherStates)
{
    HUNIT hUnit = Monster();
    ASSERT_NE(Apply(hUnit, kAuraState, kSkill, 1, 0), nullptr);
    ASSERT_NE(Apply(hUnit, kAuraState2, kSkill, 1, 0), nullptr);
    ASSERT_NE(Apply(hUnit, kPlainState, kSkill, 1, 0), nullptr);
    EXPECT_EQ(SkillsRemoveStateGroup(hUnit, kPlainState, 1), 0);
    EXPECT_EQ(SkillsRemoveStateGroup(hUnit, -1, 1), 0);
    EXPECT_EQ(SkillsRemoveStateGroup(hUnit, kAuraState, 0), 1);
    EXPECT_NE(StatsGetState(hUnit, kAuraState), 0);
    EXPECT_EQ(StatsGetState(hUnit, kAuraState2), 0);
    EXPECT_EQ(StatsGetListByState(hUnit, kAuraState2), nullptr);
    EXPECT_EQ(SkillsRemoveStateGroup(hUnit, kAuraState2, 0), 1);
    EXPECT_EQ(StatsGetState(hUnit, kAuraState), 0);
    EXPECT_EQ(SkillsRemoveStateGroup(hUnit, kAuraState, 1), 0) << "none left";
    EXPECT_NE(StatsGetState(hUnit, kPlainState), 0);
}

// A timed aura state cast again takes its list again with a new end: the
// unit never carries two lists of it.
TEST_F(SkillsStateTest, ATimedAuraStateReusesItsList)
{
    HUNIT hTarget = Monster();
    SSTATLIST* ptFirst = SkillsSetTimedAuraState(m_ptGame, m_hCaster, hTarget, kPlainState, kSkill, 1);
    ASSERT_NE(ptFirst, nullptr);
    m_ptGame->dwFrame += 3;
    SSTATLIST* ptSecond = SkillsSetTimedAuraState(m_ptGame, m_hCaster, hTarget, kPlainState, kSkill, 1);
    EXPECT_EQ(ptSecond, ptFirst);
    int32_t nLists = 0;
    for (SSTATLIST* ptList = StatsGetListByState(hTarget, kPlainState); ptList != nullptr;
         ptList = ptList->ptNext)
    {
        nLists += StatsGetListState(ptList) == kPlainState;
    }
    EXPECT_EQ(nLists, 1);
    EXPECT_GT(StatsGetListExpireFrame(ptFirst), Now());
    EXPECT_EQ(SkillsSetTimedAuraState(m_ptGame, m_hCaster, hTarget, kPlainState, 100000, 1), nullptr);
}

// Empty slots and slots outside the chart register nothing.
TEST_F(SkillsStateTest, AnEmptyEventSlotRegistersNothing)
{
    HUNIT hUnit = Monster();
    for (const int32_t nSlot : {-1, 0, 32, 49, 50, 1000})
    {
        EXPECT_EQ(SkillsRegisterEventFunc(m_ptGame, hUnit, 3, 1, 2, nSlot, 1, kPlainState), nullptr) << nSlot;
    }
}

// A skill's state from its parameters: duration level x Param2, value Param1
// + Param3 x (level - 1); an unknown skill is refused.
TEST_F(SkillsStateTest, ASkillStateTakesItsParameters)
{
    ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    tRow->nParam[0] = 5;
    tRow->nParam[1] = 20;
    tRow->nParam[2] = 3;
    HUNIT hTarget = Monster();
    SSTATLIST* ptList = SkillsApplySkillState(m_hCaster, hTarget, kSkill, 4, kStat, kPlainState, nullptr);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), Now() + 80);
    EXPECT_EQ(StatsGetListStat(ptList, kStat, 0), 14);
    EXPECT_EQ(SkillsApplySkillState(m_hCaster, hTarget, 100000, 4, kStat, kPlainState, nullptr), nullptr);
}

} // namespace

} // namespace SkillsStateTestLocal
