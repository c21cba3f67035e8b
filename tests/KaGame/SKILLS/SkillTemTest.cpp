// The Templar's auras: what a tick applies and pays, the shortening of
// curses, the floors of speed stats, and the consumption of corpses.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "SkillClassFixture.h"

namespace katest
{
namespace
{

// Drives the aura tick handler and the corpse heal directly on a fixture caster and checks the
// stat lists, state flags, mana and event handlers they leave behind. The fixture constructor
// writes one skill row with a single aura stat of 10 and a cost of 2 points. A test then bends
// that row, calls Tick and reads the results through the list attached under the banner state.
// Since the caster lives through a whole test, cases that share it must reset mana and states or
// remove lists before the next tick.
constexpr int32_t kStatDamagePercent = 27;
constexpr uint32_t kFilterFoes = 0x8003;

class SkillTemTest : public SkillClassFixture
{
protected:
    SkillTemTest() : SkillClassFixture(SKILL_BANNER_OF_THE_OX)
    {
        // Caster and target state are the same id, so one lookup by state serves for the caster
        // and for the foes around it.
        Skill().nAuraState = STATE_BANNER_OX;
        Skill().nAuraTargetState = STATE_BANNER_OX;
        Skill().nAuraStat[0] = kStatDamagePercent;
        Skill().nAuraStatCalc[0] = Calc("10");
        // Slots 1 to 5 are switched off with -1, which leaves slot 0 as the one stat a test has to
        // change.
        for (int32_t i = 1; i < 6; ++i)
        {
            Skill().nAuraStat[i] = -1;
        }
        Skill().nPassiveState = -1;
        Skill().nAuraFilter = kFilterFoes;
        // Foes are placed at an offset of 3, well inside this range of 10.
        Skill().nAuraRangeCalc = Calc("10");
        Skill().nMana = 2;
        // With no extra cost per level, the price stays at 2 points (2 shifted left by 8) when a
        // test ticks at level 2.
        Skill().nLvlMana = 0;
        Skill().nManaShift = 8;
        StatsSetUnitStat(m_hCaster, STAT_MAX_MANA, 100 * kPoint, 0);
        SetMana(m_hCaster, 100 * kPoint);
        Use(1);
    }

    // Calls the handler at once at level 1, without waiting for the periodic event; a test that
    // needs another level calls sSrvDoFunc065 itself.
    int32_t Tick() { return sSrvDoFunc065(m_ptGame, m_hCaster, SKILL_BANNER_OF_THE_OX, 1); }
    // Frames until the state's list expires, counted from the current game frame, or -1 if the
    // unit has no list for that state.
    int32_t Left(HUNIT hUnit, int32_t nState)
    {
        SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
        return ptList != nullptr ? StatsGetListExpireFrame(ptList) - static_cast<int32_t>(m_ptGame->dwFrame)
                                 : -1;
    }
    // A timed list of the state on the unit, ending in the frames.
    void Timed(HUNIT hUnit, int32_t nState, int32_t nFrames)
    {
        SSTATLIST* ptList =
            StatsAllocList(m_ptGame->hMemPool, 2, static_cast<int32_t>(m_ptGame->dwFrame) + nFrames, 0, 0);
        StatsSetListState(ptList, nState);
        StatsAttachList(hUnit, ptList, 1);
        // The state flag is kept apart from the list, so attaching the list is followed by setting
        // the flag by hand.
        StatsSetState(hUnit, nState, 1);
    }
};

TEST_F(SkillTemTest, ATickPaysOnlyWhenItReachesSomething)
{
    struct SCase
    {
        const char* szValue; // the aura stat's formula
        int32_t nMana;       // the caster's mana in points
        bool bFoe;
        bool bPaid;      // state 85 set and 2 points paid
        int32_t nOnSelf; // the stat in the caster's list
    };
    // The order matters: the third case follows one that left 10 in the caster's list, so its
    // expected 0 also shows that a tick without enough mana drops the old value.
    const SCase kCases[] = {
        {"0", 100, false, false, 0},  // nothing applied anywhere
        {"10", 100, false, true, 10}, // the caster itself counts
        {"10", 1, true, false, 0},    // too little mana: the states without stats
        {"10", 100, true, true, 10},
    };
    for (const SCase& tCase : kCases)
    {
        Skill().nAuraStatCalc[0] = Calc(tCase.szValue);
        SetMana(m_hCaster, tCase.nMana * kPoint);
        // Set beforehand so that an unpaid tick has to clear it; otherwise a flag that was never
        // set would pass as well.
        StatsSetState(m_hCaster, STATE_AURAACTIVE, 1);
        HUNIT hFoe = tCase.bFoe ? Foe(3, 0) : nullptr;
        EXPECT_EQ(Tick(), 1);
        EXPECT_EQ(StatsGetState(m_hCaster, STATE_AURAACTIVE) != 0, tCase.bPaid) << tCase.szValue;
        EXPECT_EQ(Mana(m_hCaster), (tCase.nMana - (tCase.bPaid ? 2 : 0)) * kPoint) << tCase.szValue;
        EXPECT_NE(StatsGetState(m_hCaster, STATE_BANNER_OX), 0);
        EXPECT_EQ(StatsGetListStat(StatsGetListByState(m_hCaster, STATE_BANNER_OX), kStatDamagePercent, 0),
                  tCase.nOnSelf);
        if (hFoe != nullptr)
        {
            EXPECT_NE(StatsGetState(hFoe, STATE_BANNER_OX), 0);
            // The foe is removed so that it cannot be reached by the tick of a later case.
            SUnitFreeUnit(m_ptGame, hFoe);
        }
    }
}

TEST_F(SkillTemTest, TheStatesLastUntilOneFrameAfterTheNextTick)
{
    HUNIT hFoe = Foe(3, 0);
    Tick();
    const int32_t nNext = SkillsGetPeriodFrame(m_ptGame, m_hCaster, &Skill(), SKILL_BANNER_OF_THE_OX, 1);
    // If the next tick were due 50 frames from now, the state would have 51 left, so it does not
    // run out before the tick that renews it.
    EXPECT_EQ(Left(m_hCaster, STATE_BANNER_OX), nNext - static_cast<int32_t>(m_ptGame->dwFrame) + 1);
    EXPECT_EQ(Left(hFoe, STATE_BANNER_OX), Left(m_hCaster, STATE_BANNER_OX));
}

TEST_F(SkillTemTest, ShorteningScalesPoisonAndCurableCursesOnly)
{
    // Takes the first curable entry of the loaded curse table instead of a fixed id; the assertion
    // below stops the test if there is none.
    const int32_t nCurable = []
    {
        for (int32_t i = 0; i < sgtDataTables.nCurseStates; ++i)
        {
            if (StatsIsCurableState(sgtDataTables.pwCurseStates[i]) != 0)
            {
                return static_cast<int32_t>(sgtDataTables.pwCurseStates[i]);
            }
        }
        return -1;
    }();
    ASSERT_GE(nCurable, 0);
    Skill().nAuraStat[0] = STAT_AILMENT_LENGTH_REDUCTION;
    for (const int32_t nPercent : {50, 100})
    {
        Skill().nAuraStatCalc[0] = Calc(nPercent == 50 ? "50" : "100");
        Timed(m_hCaster, 2, 100);
        Timed(m_hCaster, nCurable, 40);
        Tick();
        // The percentage is the share that remains: at 50 the lengths 100 and 40 become 50 and 20,
        // at 100 both stay as they were.
        EXPECT_EQ(Left(m_hCaster, 2), 100 * nPercent / 100);
        EXPECT_EQ(Left(m_hCaster, nCurable), 40 * nPercent / 100);
        for (const int32_t nState : {2, nCurable})
        {
            SSTATLIST* ptList = StatsGetListByState(m_hCaster, nState);
            // Both lists are detached and then freed, and their flags cleared, so that the second
            // pass measures only the lists it creates.
            StatsDetachList(m_hCaster, ptList);
            StatsFreeList(ptList);
            StatsSetState(m_hCaster, nState, 0);
        }
    }
}

TEST_F(SkillTemTest, ALifeAuraAtFullLifeChangesNothingAndDoesNotCount)
{
    Skill().nAuraStat[0] = STAT_LIFE;
    Skill().nAuraStatCalc[0] = Calc("5");
    StatsSetState(m_hCaster, STATE_AURAACTIVE, 1);
    Tick();
    EXPECT_EQ(StatsGetUnitStat(m_hCaster, STAT_LIFE, 0), kFullLife);
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_AURAACTIVE), 0);
    EXPECT_EQ(Mana(m_hCaster), 100 * kPoint);

    // Now 2 points are missing, and a value of 1000 must fill that gap without passing the
    // maximum; this time the tick counts as having reached something.
    StatsSetUnitStat(m_hCaster, STAT_LIFE, kFullLife - 2 * kPoint, 0);
    Skill().nAuraStatCalc[0] = Calc("1000");
    Tick();
    EXPECT_EQ(StatsGetUnitStat(m_hCaster, STAT_LIFE, 0), kFullLife) << "up to the maximum";
    EXPECT_NE(StatsGetState(m_hCaster, STATE_AURAACTIVE), 0);
}

TEST_F(SkillTemTest, ASlowingValueStopsAtTheMonstersFloor)
{
    HUNIT hFoe = Foe(3, 0);
    const int32_t nFloor = SUnitGetMonsterDifficultyValue(m_ptGame, hFoe);
    Skill().nAuraStat[0] = STAT_VELOCITY_PERCENT;
    Skill().nAuraStatCalc[0] = Calc("-95");
    Tick();
    // The higher of the two wins: a floor of -75 would turn -95 into -75, while a floor of -100
    // would leave -95 alone.
    EXPECT_EQ(StatsGetListStat(StatsGetListByState(hFoe, STATE_BANNER_OX), STAT_VELOCITY_PERCENT, 0),
              std::max(-95, nFloor));
    EXPECT_EQ(StatsGetListStat(StatsGetListByState(m_hCaster, STATE_BANNER_OX), STAT_VELOCITY_PERCENT, 0),
              -50)
        << "-50 for a unit that is no monster";
}

TEST_F(SkillTemTest, AUnitAroundBearsTheTargetEventAsLongAsItsState)
{
    constexpr int32_t kStruck = 3;
    constexpr int32_t kStrikeBack = 3;
    constexpr uint32_t kStateHandlers = 1;
    Skill().nAuraTgtEvent = kStruck;
    Skill().nAuraTgtEventFunc = kStrikeBack;
    HUNIT hFoe = Foe(3, 0);
    // Counts the handlers that match on owner kind, state, event and skill together, so unrelated
    // events in the unit's linked list do not disturb the result.
    const auto Handlers = [&](HUNIT hUnit)
    {
        int32_t nCount = 0;
        for (SUNITEVENT* ptEvent = hUnit->ptUnitEvents; ptEvent != nullptr; ptEvent = ptEvent->ptNext)
        {
            nCount += ptEvent->dwOwnerKind == kStateHandlers && ptEvent->dwOwnerId == STATE_BANNER_OX &&
                              ptEvent->bKind == kStruck && ptEvent->dwValueA == SKILL_BANNER_OF_THE_OX
                          ? 1
                          : 0;
        }
        return nCount;
    };
    Tick();
    Tick();
    EXPECT_EQ(Handlers(hFoe), 1) << "once, however many ticks renew the state";
    EXPECT_EQ(Handlers(m_hCaster), 0) << "the caster's own reactions are its aura events";
    EXPECT_EQ(SUnitEventFindHandler(m_ptGame, hFoe, kStateHandlers, STATE_BANNER_OX, SKILL_BANNER_OF_THE_OX)
                  ->dwValueB,
              1u);
    // The state is still running from level 1 here, so the existing handler has to take the new
    // level in dwValueB without a second one being added.
    sSrvDoFunc065(m_ptGame, m_hCaster, SKILL_BANNER_OF_THE_OX, 2);
    EXPECT_EQ(Handlers(hFoe), 1);
    EXPECT_EQ(SUnitEventFindHandler(m_ptGame, hFoe, kStateHandlers, STATE_BANNER_OX, SKILL_BANNER_OF_THE_OX)
                  ->dwValueB,
              2u)
        << "the handler follows the aura's level";

    SSTATLIST* ptList = StatsGetListByState(hFoe, STATE_BANNER_OX);
    ASSERT_NE(ptList, nullptr);
    // Nothing unregisters the handler explicitly; removing the state's list alone has to take it
    // away.
    StatsDetachList(hFoe, ptList);
    StatsFreeList(ptList);
    EXPECT_EQ(Handlers(hFoe), 0) << "the handler goes with the state";

    // The earlier handler is already gone, so a count of 0 after this tick means that none was
    // added.
    Skill().nAuraTgtEvent = -1;
    Tick();
    EXPECT_EQ(Handlers(hFoe), 0) << "a row without a target event registers none";
}

TEST_F(SkillTemTest, OnlyACorpseIsConsumedForLifeAndMana)
{
    Skill().nCalc[0] = Calc("100");
    Skill().nCalc[1] = Calc("3");
    Skill().nCalc[2] = Calc("4");
    // Life starts 10 points below full and mana at 50 of 100, which leaves room for both gains to
    // show unclipped.
    StatsSetUnitStat(m_hCaster, STAT_LIFE, kFullLife - 10 * kPoint, 0);
    SetMana(m_hCaster, 50 * kPoint);
    HUNIT hFoe = Foe(3, 0);
    EXPECT_EQ(SkillsTryHealUnit(m_ptGame, m_hCaster, hFoe, SKILL_BANNER_OF_THE_OX, 1, 1), 0)
        << "a living monster";
    EXPECT_EQ(StatsGetUnitStat(m_hCaster, STAT_LIFE, 0), kFullLife - 10 * kPoint);

    ScopedRow<SMONSTERSTATS2> tDisplay(
        const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)));
    // The corpse must be selectable by its class row as well as dead by its mode; the assertion
    // below confirms both before the heal is tried.
    tDisplay->dwFlags |= 1u << MONSTATS2FLAG_CORPSESEL;
    UnitSetMode(hFoe, MONMODE_DEAD);
    ASSERT_NE(SkillsIsSelectableCorpse(hFoe), 0);
    EXPECT_EQ(SkillsTryHealUnit(m_ptGame, m_hCaster, hFoe, SKILL_BANNER_OF_THE_OX, 1, 0), 1);
    // Calc 1 gives 3 life, from 10 below full to 7 below, and calc 2 gives 4 mana, from 50 to 54.
    EXPECT_EQ(StatsGetUnitStat(m_hCaster, STAT_LIFE, 0), kFullLife - 7 * kPoint);
    EXPECT_EQ(Mana(m_hCaster), 54 * kPoint);
    EXPECT_NE(StatsGetState(hFoe, STATE_CONSUMED), 0);
    EXPECT_EQ(hFoe->dwFlags & 0x6, 0u);
    // The unit is still a dead monster, but the consumed state from the first call makes the
    // second one return 0.
    EXPECT_EQ(SkillsTryHealUnit(m_ptGame, m_hCaster, hFoe, SKILL_BANNER_OF_THE_OX, 1, 1), 0)
        << "consumed once";
}

} // namespace
} // namespace katest
