// Skirmishers and retreaters: the run bonus, the charge at far targets, the
// walk that speeds up when hurt, and the regeneration boost of a retreat that
// never outlives the retreat.
#include <gtest/gtest.h>

#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiSkirmishTestLocal
{

namespace
{

// Drives single AI thinks of skirmisher and retreater rows and checks the mode, the wait and the
// parameter slots they leave behind. A test fills the fixture's monster row first, then places a
// player, then lets Thinker create the monster, because the row has to be ready when the monster
// takes its AI. Think, ThinkHit and ThinkAsIs call the driver directly instead of waiting for
// frames, and Wait reads the schedule that results. The tests share the row records of the
// fixture, while units made inside a loop are freed before the next case so that they cannot
// become its targets.
constexpr int32_t kNear = 11;
// Player x offsets. Thinker puts the monster at x 10, so kNear is 1 away and kFar is 30 away.
constexpr int32_t kFar = 40;
// Below zero on purpose: a think due in the current frame gives a wait of 0, which must stay
// distinct from no think at all.
constexpr int32_t kNoThink = -1;

class AiSkirmishTest : public katest::AiFixture
{
protected:
    // Zeroing the eight parameters means a test that sets one or two of them knows the others
    // contribute nothing.
    AiSkirmishTest()
    {
        m_tRow2->dwModes |= 1u << MONMODE_ATTACK2;
        for (auto& anAip : m_tRow->nAiParam)
        {
            anAip[0] = 0;
        }
    }
    // nLife is a percentage in effect: maximum life is set to 100, and both stats carry 8
    // fractional bits, hence the shifts. The row number goes into the table before the monster is
    // made, since the AI is looked up from there. The monster ends in state 0, its main row.
    HUNIT Thinker(int32_t nRow, int32_t nLife)
    {
        m_tRow->nAI = static_cast<int16_t>(nRow);
        HUNIT hUnit = MonsterAt(10, 60);
        SUnitSetAlignment(hUnit, 0, 0);
        Ai(hUnit)->wFlags |= AIFLAG_HAD_TARGET;
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, nLife << 8, 0);
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        // A row with a leave function takes the change at its next event.
        if ((Ai(hUnit)->wFlags & AIFLAG_LEAVE_PENDING) != 0)
        {
            AIThink(m_ptGame, hUnit, 0, 0);
        }
        return hUnit;
    }
    // AIIdle comes first so that the monster is not judged in the middle of an earlier action. The
    // AI events are removed after it, so the event found afterwards is the one this think
    // scheduled.
    void Think(HUNIT hUnit)
    {
        AIIdle(m_ptGame, hUnit, 1);
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    // A think right after a blow.
    void ThinkHit(HUNIT hUnit)
    {
        AIIdle(m_ptGame, hUnit, 1);
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        // Written after AIIdle, so that nothing the idle call does to the monster's modes can
        // replace the blow.
        hUnit->uTypeData.ptMonsterData->nLastMode = MONMODE_GETHIT;
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    static const SMONMODEINFO* ModeInfo(HUNIT hUnit) { return hUnit->uTypeData.ptMonsterData->ptModeInfo; }
    // Callers may give a short list: {50} sets aip1 to 50 and the other seven to 0, so nothing of
    // an earlier case stays behind. Index 0 here is aip1 in the tests' wording.
    void SetAip(const std::array<int16_t, 8>& anAip)
    {
        for (size_t i = 0; i < anAip.size(); ++i)
        {
            m_tRow->nAiParam[i][0] = anAip[i];
        }
    }
    // A think in whatever mode the monster is in.
    void ThinkAsIs(HUNIT hUnit)
    {
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    // NextThink reports 0 when no event is pending. With an event at frame 23 and the game at
    // frame 8 the result is 15.
    int32_t Wait(HUNIT hUnit) const
    {
        const int32_t nFrame = NextThink(hUnit);
        return nFrame == 0 ? kNoThink : nFrame - Now();
    }
    // A valid skill for the class's skill column 1, used in its own mode.
    void GiveSkill1()
    {
        // The search has no upper bound and relies on loaded skill tables. It takes the lowest id
        // from 1 up that has a row.
        int32_t nSkill = 1;
        while (DataTablesGetSkillStats(nSkill) == nullptr)
        {
            ++nSkill;
        }
        m_tRow->nSkill[0] = static_cast<int16_t>(nSkill);
        m_tRow->nSkillMode[0] = MONMODE_CAST;
    }
};

// No seed is set, so an expected action has to hold whatever the monster rolls; chances such as 0
// and 100 make that possible.
TEST_F(AiSkirmishTest, EachRowTakesItsOneAction)
{
    struct SCASE
    {
        int32_t nRow;
        std::array<int16_t, 8> anAip;
        int32_t nPlayerX;
        int32_t nLife;
        int32_t eMode;
        int32_t nWait;
    };
    // The two far cases of row 70 differ only in aip7: at the same distance of 30, a value of 50
    // gives a walk and 20 gives a wait of 15. The last case of row 73 shows its wait coming
    // straight from aip4, 17 frames.
    const SCASE atCases[] = {
        {4, {50}, kNear, 100, MONMODE_ATTACK1, kNoThink},
        {4, {50}, kFar, 100, MONMODE_WALK, kNoThink},
        {5, {0, 0, 100}, kNear, 100, MONMODE_ATTACK1, kNoThink},
        {5, {100, 0, 0, 0, 30}, kFar, 100, MONMODE_WALK, kNoThink},
        {24, {0, 0, 0, 0}, kNear, 100, MONMODE_ATTACK1, kNoThink},
        {24, {}, kFar, 100, MONMODE_WALK, kNoThink},
        {26, {100}, kNear, 100, MONMODE_ATTACK1, kNoThink},
        {28, {0, 0, 5}, kFar, 100, MONMODE_NEUTRAL, 15},
        {29, {}, kFar, 100, MONMODE_SKILL3, 8},
        {37, {100}, kNear, 100, MONMODE_ATTACK1, kNoThink},
        {37, {0, 0, 0}, kFar, 100, MONMODE_NEUTRAL, 20},
        {48, {0, 100}, kNear, 100, MONMODE_ATTACK2, kNoThink},
        {48, {0, 0, 0, 0}, kFar, 100, MONMODE_WALK, kNoThink},
        {70, {100}, kNear, 100, MONMODE_ATTACK1, kNoThink},
        {70, {0, 0, 0, 0, 5, 0, 50}, kFar, 100, MONMODE_WALK, kNoThink},
        {70, {0, 0, 0, 0, 5, 0, 20}, kFar, 100, MONMODE_NEUTRAL, 15},
        {73, {0, 0, 100}, kNear, 100, MONMODE_ATTACK1, kNoThink},
        {73, {0, 0, 0, 17}, kNear, 100, MONMODE_NEUTRAL, 17},
    };
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "row " << tCase.nRow << " aip1 " << tCase.anAip[0] << " x " << tCase.nPlayerX);
        SetAip(tCase.anAip);
        HUNIT hPlayer = PlayerAt(tCase.nPlayerX, 60);
        HUNIT hUnit = Thinker(tCase.nRow, tCase.nLife);
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit), tCase.eMode);
        EXPECT_EQ(Wait(hUnit), tCase.nWait);
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

// The counterpart of the first table case: the same aip1 of 50 and the same player 1 away, but
// life is 30 instead of 100, so the attack turns into a walk with velocity 50.
TEST_F(AiSkirmishTest, Row4StepsAwayWhenHurtAndClose)
{
    SetAip({50});
    PlayerAt(kNear, 60);
    HUNIT hUnit = Thinker(4, 30);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
    EXPECT_EQ(ModeInfo(hUnit)->nVelocity, 50);
}

// A state change while the shell is closed waits a frame at a time; once the
// shell is open the change goes through and the boost comes off.
TEST_F(AiSkirmishTest, Row29WaitsForItsShellThenCompletesTheChange)
{
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    // This is aip5, the boost in eighths of the regeneration: 24 x 8 / 8 adds 24, which makes the
    // 48 expected below.
    m_tRow->nAiParam[4][0] = 8;
    PlayerAt(kFar, 60);
    HUNIT hUnit = Thinker(29, 100);
    constexpr int32_t kBase = 24;
    StatsSetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, kBase, 0);
    Think(hUnit);
    ASSERT_EQ(UnitGetMode(hUnit), MONMODE_SKILL3);
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0), 2 * kBase);
    // Think would idle the monster and so end SKILL3; the step to SKILL4 shows only when the mode
    // is left alone.
    ThinkAsIs(hUnit);
    ASSERT_EQ(UnitGetMode(hUnit), MONMODE_SKILL4);
    // The change is not carried out here. It puts the leave function in place of the think, and
    // that function runs at the following events.
    AISetState(m_ptGame, hUnit, Ai(hUnit), AI_SPECIAL_MELEE_ONLY);
    for (int32_t i = 0; i < 3; ++i)
    {
        ThinkAsIs(hUnit);
        EXPECT_EQ(Ai(hUnit)->pfnAi, &AILeaveRow29) << i;
        EXPECT_EQ(Wait(hUnit), 1) << i;
    }
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0), 2 * kBase);
    // Idling takes the monster out of SKILL4, which is what the leave function was waiting for.
    // The next think then installs the new state and takes 24 off the 48.
    AIIdle(m_ptGame, hUnit, 1);
    ThinkAsIs(hUnit);
    EXPECT_EQ(Ai(hUnit)->pfnAi, &AIMeleeOnlyThink);
    EXPECT_EQ(AIGetState(Ai(hUnit)), AI_SPECIAL_MELEE_ONLY);
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0), kBase);
    EXPECT_EQ(Wait(hUnit), 1);
}

TEST_F(AiSkirmishTest, Row48RunsFromPlayersWhoFinishedQuest21InTheThirdAct)
{
    // A wild level of the third act.
    LEVELID eThirdAct = 1;
    // Acts count from 0, so 2 is the third act. The bound of 200 ends a search that finds nothing,
    // and the assertion below reports it.
    while (eThirdAct < 200 && (DrlgGetActNum(eThirdAct) != 2 || DrlgIsTownLevel(eThirdAct)))
    {
        ++eThirdAct;
    }
    ASSERT_EQ(DrlgGetActNum(eThirdAct), 2);
    m_tRow2->dwModes |= 1u << MONMODE_RUN;
    SetAip({0, 100, 0, 0});
    HUNIT hPlayer = PlayerAt(kNear, 60);
    SDRLGLEVEL* ptLevel = Room(0)->ptDrlgRoom->ptDrlgLevel;
    const LEVELID eSaved = ptLevel->eLevelId;
    struct SCASE
    {
        bool bThirdAct;
        bool bDone;
        int32_t eMode;
    };
    // Both conditions are needed for the run: dropping either the act or the finished quest gives
    // the ordinary ATTACK2 that an aip2 of 100 brings about.
    for (const SCASE& tCase : {SCASE{true, true, MONMODE_RUN}, SCASE{false, true, MONMODE_ATTACK2},
                               SCASE{true, false, MONMODE_ATTACK2}})
    {
        SCOPED_TRACE(testing::Message() << tCase.bThirdAct << tCase.bDone);
        ptLevel->eLevelId = tCase.bThirdAct ? eThirdAct : eSaved;
        HQUESTRECORD hRecord = UnitGetPlayerInfo(hPlayer)->ptQuestRecord[m_ptGame->bDifficulty];
        if (tCase.bDone)
        {
            QuestRecordSetFlag(hRecord, 21, 0);
        }
        else
        {
            QuestRecordClearFlag(hRecord, 21, 0);
        }
        // The monster is created under the level's real id, and the case's id is put back just for
        // the think.
        ptLevel->eLevelId = eSaved;
        HUNIT hUnit = Thinker(48, 100);
        ptLevel->eLevelId = tCase.bThirdAct ? eThirdAct : eSaved;
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit), tCase.eMode);
        SUnitFreeUnit(m_ptGame, hUnit);
    }
    // The level belongs to the fixture and outlives the loop, so its real id must be back before
    // teardown.
    ptLevel->eLevelId = eSaved;
}

TEST_F(AiSkirmishTest, Row73NeverCastsWhileItsComponent10IsAbove3)
{
    GiveSkill1();
    SetAip({0, 0, 0, 0, 0, 5, 50, 30});
    PlayerAt(kFar, 60);
    // The two values sit on either side of the limit: 3 still allows the skill, 4 forbids it.
    for (const uint8_t bComponent : {uint8_t{3}, uint8_t{4}})
    {
        HUNIT hUnit = Thinker(73, 100);
        hUnit->uTypeData.ptMonsterData->abComponents[10] = bComponent;
        bool bCast = false;
        for (int32_t i = 0; i < 40; ++i)
        {
            // Clearing the pause gives every one of the 40 thinks a fresh chance to cast. For
            // component 3 one cast among them is enough; for 4 a single one fails the test.
            Ai(hUnit)->nParam1 = 0;
            Think(hUnit);
            // A use of skill 1 starts the skill pause of aip6 thinks.
            bCast = bCast || Ai(hUnit)->nParam1 == 5;
            ASSERT_FALSE(AIIsFrozen(hUnit)) << i;
        }
        EXPECT_EQ(bCast, bComponent <= 3) << int{bComponent};
        SUnitFreeUnit(m_ptGame, hUnit);
    }
}

// The bonus is the percentage by which run exceeds velocity: (9 - 6) x 100 / 6 = 50. For 6 and 15
// that would be 150, but 120 is expected, so there is a ceiling. A run at or below the velocity
// gives 0 and not a negative bonus, and a velocity of 0 or less gives 0 as well, which also avoids
// dividing by zero.
TEST_F(AiSkirmishTest, TheRunBonusFollowsVelocityAndRun)
{
    struct SCASE
    {
        int16_t nVelocity;
        int16_t nRun;
        int32_t nBonus;
    };
    for (const SCASE& tCase : {SCASE{6, 9, 50}, SCASE{6, 15, 120}, SCASE{6, 6, 0}, SCASE{0, 9, 0},
                               SCASE{-3, 9, 0}, SCASE{10, 5, 0}})
    {
        SMONSTERSTATS tStats{};
        tStats.nVelocity = tCase.nVelocity;
        tStats.nRun = tCase.nRun;
        EXPECT_EQ(AIGetRunBonus(&tStats), tCase.nBonus) << tCase.nVelocity << " " << tCase.nRun;
    }
}

TEST_F(AiSkirmishTest, Row10ChargesFarTargetsOnPathType13)
{
    // This is aip4, the one parameter that is not 0 here. The player stands 30 away.
    m_tRow->nAiParam[3][0] = 40;
    PlayerAt(40, 60);
    HUNIT hUnit = Thinker(10, 100);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_RUN);
    EXPECT_EQ(ModeInfo(hUnit)->nVelocity, 40);
}

// Life is 10 of 100 and the player is 12 away. With every AI parameter at 0, the velocity of 60
// cannot come from one of them.
TEST_F(AiSkirmishTest, Row7WalksFasterWhenHurt)
{
    PlayerAt(22, 60);
    HUNIT hUnit = Thinker(7, 10);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
    EXPECT_EQ(ModeInfo(hUnit)->nVelocity, 60);
}

// A retreat of row 11 broken by a state change, then a second retreat: the
// regeneration carries one boost at most.
TEST_F(AiSkirmishTest, ARetreatBrokenByAStateChangeTakesItsBoostAlong)
{
    m_tRow->nAiParam[0][0] = 100; // life below aip1 retreats
    m_tRow->nAiParam[4][0] = 8;   // boost = regen x 8 / 8
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    PlayerAt(11, 60);
    HUNIT hUnit = Thinker(11, 20);
    constexpr int32_t kBase = 40;
    StatsSetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, kBase, 0);
    // A nonzero nParam1 marks a running retreat, so the loop does nothing if one is still under
    // way. The assertion returns from this lambda alone; the test body goes on after a failure.
    const auto sRetreat = [&]
    {
        // Just hit and a 50 % roll: try seeds until a retreat starts.
        for (uint32_t dwSeed = 1; Ai(hUnit)->nParam1 == 0 && dwSeed < 200; ++dwSeed)
        {
            hUnit->tSeed = SSEED{dwSeed, 3};
            ThinkHit(hUnit);
        }
        ASSERT_NE(Ai(hUnit)->nParam1, 0);
    };
    sRetreat();
    // 40 x 8 / 8 adds 40 to the base of 40.
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0), 2 * kBase);
    AISetState(m_ptGame, hUnit, Ai(hUnit), AI_SPECIAL_FLEE);
    Think(hUnit); // the leave runs in place of the think
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0), kBase);
    // Back in the main row nParam1 has to be 0 again, or the second call would try no seed.
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    sRetreat();
    // Had the first boost been left in place, the second would have been worked out from 80 and
    // ended at 160.
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0), 2 * kBase);
}

// A boost of 0 x 8 / 8 is 0. The retreat must start all the same, keep nParam3 at 0, and leave the
// regeneration at 0 through the eight thinks that follow.
TEST_F(AiSkirmishTest, Row11WithoutRegenerationRetreatsWithoutABoost)
{
    m_tRow->nAiParam[0][0] = 100;
    m_tRow->nAiParam[4][0] = 8;
    PlayerAt(11, 60);
    HUNIT hUnit = Thinker(11, 20);
    StatsSetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0, 0);
    for (uint32_t dwSeed = 1; Ai(hUnit)->nParam1 == 0 && dwSeed < 200; ++dwSeed)
    {
        hUnit->tSeed = SSEED{dwSeed, 3};
        ThinkHit(hUnit);
    }
    ASSERT_NE(Ai(hUnit)->nParam1, 0);
    EXPECT_EQ(Ai(hUnit)->nParam3, 0);
    for (int32_t i = 0; i < 8; ++i)
    {
        Think(hUnit);
        ASSERT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0), 0) << i;
    }
}

// Two monsters with equal seeds, placed alike about one target and hit at
// the same thinks, decide alike for 500 thinks on every row.
TEST_F(AiSkirmishTest, EqualSeedsDecideAlikeOnEveryRow)
{
    GiveSkill1();
    SetAip({50, 30, 50, 50, 8, 5, 30, 15});
    PlayerAt(14, 62);
    for (const int32_t nRow : {4, 5, 7, 10, 11, 21, 24, 26, 28, 29, 37, 48, 70, 73})
    {
        SCOPED_TRACE(testing::Message() << "row " << nRow);
        HUNIT hA = Thinker(nRow, 60);
        // Built by hand because Thinker has a fixed place. The player at y 62 lies between the
        // two, so both are 4 away in x and 2 in y. Thinker has already written the row number,
        // which this monster picks up too.
        HUNIT hB = MonsterAt(10, 64);
        SUnitSetAlignment(hB, 0, 0);
        Ai(hB)->wFlags |= AIFLAG_HAD_TARGET;
        StatsSetUnitStat(hB, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hB, STAT_LIFE, 60 << 8, 0);
        if ((Ai(hB)->wFlags & AIFLAG_LEAVE_PENDING) != 0)
        {
            AIThink(m_ptGame, hB, 0, 0);
        }
        // Seeds are set after both monsters are complete, so that draws made during their setup do
        // not count.
        hA->tSeed = SSEED{4242, 7};
        hB->tSeed = hA->tSeed;
        for (int32_t i = 0; i < 500; ++i)
        {
            // A blow lands at thinks 0, 7, 14 and so on up to 497, so the rows' reactions to a hit
            // are compared as well.
            if (i % 7 == 0)
            {
                ThinkHit(hA);
                ThinkHit(hB);
            }
            else
            {
                Think(hA);
                Think(hB);
            }
            ASSERT_EQ(UnitGetMode(hA), UnitGetMode(hB)) << i;
            ASSERT_EQ(Wait(hA), Wait(hB)) << i;
            // Comparing the seed catches a draw too many or too few even when both monsters happen
            // to choose the same action.
            ASSERT_EQ(hA->tSeed.dwLow, hB->tSeed.dwLow) << i;
            ASSERT_EQ(Ai(hA)->nParam1, Ai(hB)->nParam1) << i;
            ASSERT_EQ(Ai(hA)->nParam2, Ai(hB)->nParam2) << i;
            ASSERT_EQ(Ai(hA)->nParam3, Ai(hB)->nParam3) << i;
        }
        SUnitFreeUnit(m_ptGame, hA);
        SUnitFreeUnit(m_ptGame, hB);
    }
}

} // namespace

} // namespace AiSkirmishTestLocal
