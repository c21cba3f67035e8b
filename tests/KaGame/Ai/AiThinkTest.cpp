// The AI driver and its charts: the chart rows, the target modes, the state
// changes with their leave functions, the pause on first sight, flight when
// hurt, flight from a caster, and the primitives' scheduling and moves.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiThinkTestLocal
{

namespace
{

constexpr int32_t kRowUnderTest = 2;
constexpr int32_t kSightedEventCode = 16;

// What the test thinks record.
struct SThinkLog
{
    int32_t nThinks = 0;
    int32_t nLeaves = 0;
    HUNIT hLastTarget = nullptr;
};
SThinkLog g_tLog;

void sCountingThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    ++g_tLog.nThinks;
    g_tLog.hLastTarget = ptParms->hTarget;
    AIIdle(ptGame, hUnit, 7);
}

void sLeave(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    ++g_tLog.nLeaves;
    AISetState(ptGame, hUnit, ptParms->ptAi, ptParms->ptAi->eState);
}

// A think that frees its own monster and goes on reading it.
void sVanishingThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*)
{
    ++g_tLog.nThinks;
    SUnitFreeUnit(ptGame, hUnit);
    AIIdle(ptGame, hUnit, 3);
    g_tLog.hLastTarget = UnitGetMode(hUnit) == MONMODE_NEUTRAL ? hUnit : nullptr;
}

class AiThinkTest : public katest::AiFixture
{
protected:
    AiThinkTest()
    {
        g_tLog = {};
        m_tMain = *AIGetBuiltInCharts().ptMain;
        m_tStates = *AIGetBuiltInCharts().ptStates;
        m_tRow->nAI = kRowUnderTest;
    }
    // Installs the built-in charts with the row under test replaced.
    void UseRow(const SAIFUNCTIONENTRY& tEntry)
    {
        m_tMain[kRowUnderTest] = tEntry;
        m_tCharts = {&m_tMain, &m_tStates};
        AIInstallCharts(&m_tCharts);
    }
    HUNIT Thinker(int32_t nDX = 10, int32_t nDY = 60)
    {
        HUNIT hUnit = MonsterAt(nDX, nDY);
        SUnitSetAlignment(hUnit, 0, 0);
        Ai(hUnit)->wFlags |= AIFLAG_HAD_TARGET;
        return hUnit;
    }

    AIMAINCHART m_tMain{};
    AISTATECHART m_tStates{};
    SAICHARTS m_tCharts{};
};

TEST_F(AiThinkTest, ChartsKeepSlotZeroEmptyAndEveryRowCallable)
{
    const SAICHARTS& tCharts = AIGetBuiltInCharts();
    const SAIFUNCTIONENTRY& tStateZero = (*tCharts.ptStates)[0];
    EXPECT_EQ(tStateZero.pfnInit, nullptr);
    EXPECT_EQ(tStateZero.pfnThink, nullptr);
    EXPECT_EQ(tStateZero.pfnLeave, nullptr);
    EXPECT_EQ((*tCharts.ptMain)[0].pfnThink, &AIEmptyThink);
    EXPECT_EQ((*tCharts.ptStates)[1].pfnThink, &AISleepThink);
    for (const auto* ptChart : {tCharts.ptMain->data(), tCharts.ptStates->data()})
    {
        const size_t nRows =
            ptChart == tCharts.ptMain->data() ? tCharts.ptMain->size() : tCharts.ptStates->size();
        for (size_t i = 0; i < nRows; ++i)
        {
            EXPECT_GE(ptChart[i].nTargetMode, 0) << i;
            EXPECT_LE(ptChart[i].nTargetMode, 5) << i;
            EXPECT_NE(ptChart[i].nTargetMode, AITARGET_SKIP) << i;
        }
    }
    // The AI column outside the chart gives row 0; so does -1.
    HUNIT hUnit = Thinker();
    for (const int16_t nAi : {int16_t{-1}, int16_t{NUM_AI_ROWS}, int16_t{1000}})
    {
        m_tRow->nAI = nAi;
        EXPECT_EQ(AIGetFunctionEntry(hUnit, 0), &(*tCharts.ptMain)[0]) << nAi;
    }
    EXPECT_EQ(AIGetFunctionEntry(hUnit, NUM_AI_STATES), nullptr);
}

TEST_F(AiThinkTest, RowsWithoutAThinkSleep200Frames)
{
    UseRow({AITARGET_NONE, nullptr, nullptr, nullptr}); // a row without a think: it sleeps
    HUNIT hUnit = Thinker();
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    EXPECT_EQ(Ai(hUnit)->pfnAi, &AISleepThink);
    SAIPARMS tParms{};
    AISleepThink(m_ptGame, hUnit, &tParms);
    EXPECT_EQ(NextThink(hUnit), Now() + 200);
}

TEST_F(AiThinkTest, TargetModeThreeReturnsWithoutThinkingOrScheduling)
{
    UseRow({AITARGET_SKIP, nullptr, sCountingThink, nullptr});
    PlayerAt(14, 60);
    HUNIT hUnit = Thinker();
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
    AIThink(m_ptGame, hUnit, 0, 0);
    EXPECT_EQ(g_tLog.nThinks, 0);
    EXPECT_EQ(NextThink(hUnit), 0);
}

TEST_F(AiThinkTest, TargetModesHandTheThinkATargetOrNone)
{
    struct SCASE
    {
        int32_t nMode;
        bool bPlayer;
        int32_t nThinks;
        int32_t nWait; // the next think after the event, from now
    };
    for (const SCASE& tCase :
         {SCASE{AITARGET_NONE, true, 1, 7}, SCASE{AITARGET_ACQUIRE, true, 1, 7},
          SCASE{AITARGET_ACQUIRE, false, 0, 25}, SCASE{AITARGET_FIND, false, 1, 7},
          SCASE{AITARGET_ACQUIRE_OR_WAIT, false, 0, 20}, SCASE{AITARGET_WAIT_THEN_THINK, false, 1, 7}})
    {
        SCOPED_TRACE(tCase.nMode);
        g_tLog = {};
        UseRow({tCase.nMode, nullptr, sCountingThink, nullptr});
        HUNIT hPlayer = tCase.bPlayer ? PlayerAt(16, 60) : nullptr;
        HUNIT hUnit = Thinker();
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        AIThink(m_ptGame, hUnit, 0, 0);
        EXPECT_EQ(g_tLog.nThinks, tCase.nThinks);
        EXPECT_EQ(NextThink(hUnit), Now() + tCase.nWait);
        if (tCase.nThinks > 0)
        {
            EXPECT_EQ(g_tLog.hLastTarget, tCase.nMode == AITARGET_NONE ? nullptr : hPlayer);
        }
        SUnitFreeUnit(m_ptGame, hUnit);
        if (hPlayer != nullptr)
        {
            SUnitFreeUnit(m_ptGame, hPlayer);
        }
    }
}

TEST_F(AiThinkTest, ALeaveFunctionStaysAcrossTwoStateChanges)
{
    UseRow({AITARGET_NONE, nullptr, sCountingThink, sLeave});
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    HUNIT hUnit = Thinker();
    EXPECT_EQ(Ai(hUnit)->pfnAi, &sCountingThink);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 5);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 4);
    EXPECT_EQ(Ai(hUnit)->pfnAi, &sLeave);
    EXPECT_EQ(Ai(hUnit)->eState, 4);
    // The leave runs once as the think and then installs the new state.
    AIThink(m_ptGame, hUnit, 0, 0);
    EXPECT_EQ(g_tLog.nLeaves, 1);
    EXPECT_EQ(Ai(hUnit)->eState, 4);
    EXPECT_EQ(Ai(hUnit)->pfnAi, AIGetFunctionEntry(hUnit, 4)->pfnThink);
}

TEST_F(AiThinkTest, SwitchedStatesNeedAClassThatSwitches)
{
    UseRow({AITARGET_NONE, nullptr, sCountingThink, nullptr});
    HUNIT hUnit = Thinker();
    m_tRow->dwFlags &= ~(1u << MONSTATSFLAG_SWITCHAI);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 10);
    EXPECT_EQ(Ai(hUnit)->eState, 10);
    EXPECT_EQ(Ai(hUnit)->pfnAi, &sCountingThink);
    EXPECT_EQ(AIStateAllowed(hUnit, 10, 0), 0);
    EXPECT_EQ(AIStateAllowed(hUnit, 9, 0), 1);
    EXPECT_EQ(AICanEnterState(hUnit, 11), 0);
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    EXPECT_EQ(AICanEnterState(hUnit, 11), 1);
    EXPECT_EQ(AICanEnterState(hUnit, 20), 0);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 10);
    EXPECT_EQ(Ai(hUnit)->pfnAi, &AIMeleeOnlyThink);
    // States of 18 and above are refused.
    AISetState(m_ptGame, hUnit, Ai(hUnit), NUM_AI_STATES);
    EXPECT_EQ(Ai(hUnit)->eState, 10);
}

TEST_F(AiThinkTest, TheFirstSightPauseHappensOnce)
{
    UseRow({AITARGET_ACQUIRE, nullptr, sCountingThink, nullptr});
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_BOSS;
    PlayerAt(16, 60);
    HUNIT hUnit = Thinker();
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    AIThink(m_ptGame, hUnit, 0, 0);
    EXPECT_EQ(g_tLog.nThinks, 0);
    EXPECT_EQ(hUnit->wEventCode, kSightedEventCode);
    EXPECT_EQ(NextThink(hUnit), Now() + 20);
    AIThink(m_ptGame, hUnit, 0, 0);
    EXPECT_EQ(g_tLog.nThinks, 1);
}

TEST_F(AiThinkTest, FlightWhenHurtFollowsTheSeed)
{
    UseRow({AITARGET_ACQUIRE, nullptr, sCountingThink, nullptr});
    PlayerAt(16, 60);
    HUNIT hUnit = Thinker();
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    AISetFleeWhenHurt(hUnit, 1);
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, 10 << 8, 0);
    // Find a seed whose first roll is below 40 and whose next draw below 100
    // is below 15, replaying the monster's draws on a copy.
    SSEED tSeed{1, 666};
    for (;; ++tSeed.dwLow)
    {
        SSEED tCopy = tSeed;
        if (SeedNextRandom(&tCopy) % 100 < 40 && SeedRandomRange(&tCopy, 100) < 15)
        {
            break;
        }
    }
    hUnit->tSeed = tSeed;
    AIThink(m_ptGame, hUnit, 0, 0);
    // The flight takes the event: the class has no skill 184, so the monster
    // stands and thinks again in 10 frames.
    EXPECT_EQ(g_tLog.nThinks, 0);
    EXPECT_EQ(NextThink(hUnit), Now() + 10);
    // A seed whose first roll is 40 or more thinks as usual.
    for (;; ++tSeed.dwLow)
    {
        SSEED tCopy = tSeed;
        if (SeedNextRandom(&tCopy) % 100 >= 40)
        {
            break;
        }
    }
    hUnit->tSeed = tSeed;
    AIThink(m_ptGame, hUnit, 0, 0);
    EXPECT_EQ(g_tLog.nThinks, 1);
}

TEST_F(AiThinkTest, FlightFromACasterEntersStateElevenForItsFrames)
{
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    HUNIT hPlayer = PlayerAt(16, 60);
    HUNIT hUnit = Thinker();
    AIMakeFlee(m_ptGame, hPlayer, hUnit, 0, 0, 30);
    EXPECT_EQ(Ai(hUnit)->eState, 11);
    EXPECT_NE(StatsGetState(hUnit, STATE_BEWILDER), 0);
    EXPECT_EQ(SUnitGetPathTarget(m_ptGame, hUnit), hPlayer);
    EXPECT_EQ(NextThink(hUnit), Now() + 1);
    // A superunique does not flee.
    HUNIT hGuard = Thinker(20, 70);
    MonsterChangeFlags(hGuard, MONFLAG_SUPERUNIQUE, 1);
    AIMakeFlee(m_ptGame, hPlayer, hGuard, 0, 0, 30);
    EXPECT_EQ(Ai(hGuard)->eState, 0);
    // A flight of no frames (an empty skill column) is none: an untimed fear
    // would never end.
    for (const int32_t nFrames : {0, -5})
    {
        HUNIT hCalm = Thinker(20, 80);
        AIMakeFlee(m_ptGame, hPlayer, hCalm, 0, 0, nFrames);
        EXPECT_EQ(Ai(hCalm)->eState, 0) << nFrames;
        EXPECT_EQ(StatsGetState(hCalm, STATE_BEWILDER), 0) << nFrames;
        SUnitFreeUnit(m_ptGame, hCalm);
    }
}

TEST_F(AiThinkTest, SchedulingKeepsOnlyAnEarlierFutureThink)
{
    HUNIT hUnit = Thinker();
    AIIdle(m_ptGame, hUnit, 0);
    EXPECT_EQ(NextThink(hUnit), Now() + 1);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_NEUTRAL);
    struct SCASE
    {
        int32_t nPending; // from now; 0 none
        int32_t nAsked;
        int32_t nAfter;
    };
    for (const SCASE& tCase : {SCASE{5, 10, 5}, SCASE{15, 10, 10}, SCASE{0, 10, 10}})
    {
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        if (tCase.nPending != 0)
        {
            AIScheduleThink(m_ptGame, hUnit, tCase.nPending);
        }
        AIScheduleThinkKeepEarlier(m_ptGame, hUnit, tCase.nAsked);
        EXPECT_EQ(NextThink(hUnit), Now() + tCase.nAfter) << tCase.nPending;
    }
    // One due at the current frame is replaced.
    EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
    EventAddUnitEvent(m_ptGame, hUnit, UNIT_EVENT_AI, Now() + 1, 0, 0);
    ++m_ptGame->dwFrame;
    AIScheduleThinkKeepEarlier(m_ptGame, hUnit, 6);
    EXPECT_EQ(NextThink(hUnit), Now() + 6);
}

TEST_F(AiThinkTest, MovesAimWhereThePrimitivesSay)
{
    HUNIT hUnit = Thinker(30, 60);
    HUNIT hOther = MonsterAt(30, 70);
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    // Stepping from a unit on the same x goes along y only.
    ASSERT_NE(AIStepFromUnit(m_ptGame, hUnit, hOther, 3, 0), 0);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
    EXPECT_EQ(PathGetTargetX(hUnit->hPath), nX);
    EXPECT_EQ(PathGetTargetY(hUnit->hPath), nY - 3);
    // A run under state 60 becomes a walk.
    StatsSetState(hUnit, STATE_HOBBLED, 1);
    AIRunToPoint(m_ptGame, hUnit, nX + 4, nY);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
    StatsSetState(hUnit, STATE_HOBBLED, 0);
    AIRunToPoint(m_ptGame, hUnit, nX + 4, nY);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_RUN);
    // Wandering with radius 0 walks to its own position.
    AIWander(m_ptGame, hUnit, 0);
    EXPECT_EQ(PathGetTargetX(hUnit->hPath), UnitGetPosX(hUnit));
    EXPECT_EQ(PathGetTargetY(hUnit->hPath), UnitGetPosY(hUnit));
    // Running near no unit wanders instead of failing.
    EXPECT_NE(AIRunNear(m_ptGame, hUnit, nullptr, 3), -1);
}

TEST_F(AiThinkTest, PointsOffTheMapEdgeAreRefusedNotWalkedTo)
{
    // A point drawn a few cells beyond a monster near the map's corner can
    // have a coordinate of 0 or below: no mode starts toward it.
    HUNIT hUnit = Thinker(3, 5);
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    struct Case
    {
        int32_t nX;
        int32_t nY;
    };
    const Case atCases[] = {{nX, 0}, {0, nY}, {nX + 2, -3}, {-1, nY}};
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "point " << tCase.nX << "," << tCase.nY);
        EXPECT_EQ(AIWalkToPoint(m_ptGame, hUnit, tCase.nX, tCase.nY), 0);
        EXPECT_EQ(AIRunToPointDrop(m_ptGame, hUnit, tCase.nX, tCase.nY), 0);
        EXPECT_EQ(AIDoModeAtPoint(m_ptGame, hUnit, MONMODE_WALK, tCase.nX, tCase.nY), 0);
    }
    // A point on the map is still walked to.
    EXPECT_NE(AIWalkToPoint(m_ptGame, hUnit, nX + 3, nY + 1), 0);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
    EXPECT_EQ(PathGetTargetX(hUnit->hPath), nX + 3);
}

TEST_F(AiThinkTest, AMonsterFreedInItsOwnThinkGoesWhenTheEventEnds)
{
    UseRow({AITARGET_NONE, nullptr, sVanishingThink, nullptr});
    HUNIT hUnit = Thinker();
    const uint32_t dwId = UnitGetId(hUnit);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    AIScheduleThink(m_ptGame, hUnit, 1);
    RunFrames(1);
    EXPECT_EQ(g_tLog.nThinks, 1);
    EXPECT_NE(g_tLog.hLastTarget, nullptr);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId), nullptr);
    RunFrames(5);
    EXPECT_EQ(g_tLog.nThinks, 1);
}

TEST_F(AiThinkTest, VelocitiesOutsideThePathRangeAreClampedNotFatal)
{
    HUNIT hUnit = Thinker();
    AISetPathParams(hUnit, 1, 127, 90);
    const SMONMODEINFO* ptInfo = hUnit->uTypeData.ptMonsterData->ptModeInfo;
    EXPECT_EQ(ptInfo->nNextPathType, 7);
    EXPECT_EQ(ptInfo->nNextVelocity, 126);
    EXPECT_EQ(ptInfo->bNextDistance, 77);
}

} // namespace

} // namespace AiThinkTestLocal
