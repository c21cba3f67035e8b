// The later monster rows: artillery dies when its companion lies dead behind
// it and waits without a room, the roamer joins the players' side list, the
// support caster drops its attraction, the timed minion dies with its owner
// or its time, the spawner's budget, the stalker's pounce on a target
// standing still, the plain skill user's fixed wait and the hunter that
// never hunts itself.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/Targets.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiLaterTestLocal
{

namespace
{

constexpr int32_t kArtilleryRow = 126;
constexpr int32_t kRoamerRow = 127;
constexpr int32_t kSupportCasterRow = 128;
constexpr int32_t kSpawnerRow = 129;
constexpr int32_t kStalkerRow = 136;
constexpr int32_t kHunterRow = 137;
constexpr int32_t kTimedMinionRow = 139;
constexpr int32_t kPlainSkillRow = 141;
constexpr uint32_t kSkillStarted = 0x40;
constexpr uint32_t kNoDrop = 0x20000;

class AiLaterTest : public katest::AiRowFixture
{
protected:
    // A class 19 rows after the fixture class: the fixture class is its companion.
    static constexpr int32_t kArtilleryClass = MONSTER_THRALL + 19;
};

TEST_F(AiLaterTest, ArtilleryDiesOnItsFirstThinkWhenItsCompanionLiesDeadBehindIt)
{
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(kArtilleryClass));
    ASSERT_NE(ptRow, nullptr);
    katest::ScopedRow<SMONSTERSTATS> tArtillery(ptRow);
    m_tRow->nAI = kArtilleryRow;
    *ptRow = *m_tRow;
    struct SCase
    {
        int32_t nCompanionClass;
        bool bDead;
        int32_t nDY; // the companion's place: the room behind (above) or beside it
        bool bDies;
    };
    const SCase atCases[] = {
        {MONSTER_THRALL, true, 20, true},   // dead in the room behind
        {MONSTER_THRALL, false, 20, false}, // alive there
        {kArtilleryClass, true, 20, false}, // dead, but of its own class
        {MONSTER_THRALL, true, 100, false}, // dead in the room ahead
    };
    PlayerAt(70, 70);
    for (const SCase& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "companion " << tCase.nCompanionClass << " dead " << tCase.bDead
                                        << " at " << tCase.nDY);
        HUNIT hCompanion = At(UNIT_MONSTER, tCase.nCompanionClass, 60, tCase.nDY);
        if (tCase.bDead)
        {
            UnitSetMode(hCompanion, MONMODE_DEAD);
        }
        HUNIT hUnit = At(UNIT_MONSTER, kArtilleryClass, 60, 60);
        SUnitSetAlignment(hUnit, 0, 0);
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        Think(hUnit);
        EXPECT_EQ(UnitGetMode(hUnit) == MONMODE_DEATH, tCase.bDies);
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hCompanion);
    }
    // Without a room it waits instead of failing.
    HUNIT hUnit = Thinker(kArtilleryRow);
    UnitRemoveFromRoom(hUnit);
    SAIPARMS tParms{Ai(hUnit), nullptr, AI_NO_DISTANCE, 0, m_tRow.operator->(), m_tRow2.operator->()};
    AIArtilleryThink(m_ptGame, hUnit, &tParms);
    EXPECT_EQ(Wait(hUnit), 25);
}

TEST_F(AiLaterTest, TheRoamerJoinsTheListOfThePlayersSideAndSweepsItsArea)
{
    HUNIT hUnit = Thinker(kRoamerRow, 60, 60);
    ASSERT_EQ(hUnit->nTargetListNo, UNIT_NO_TARGET_LIST);
    Think(hUnit);
    EXPECT_EQ(hUnit->nTargetListNo, TARGETS_LIST_PLAYERSIDE);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
}

TEST_F(AiLaterTest, TheSupportCasterDropsItsAttractionAndWaitsWithoutATarget)
{
    HUNIT hUnit = Thinker(kSupportCasterRow);
    StatsSetState(hUnit, STATE_CHANNELING, 1);
    Think(hUnit);
    EXPECT_EQ(StatsGetState(hUnit, STATE_CHANNELING), 0);
    EXPECT_EQ(Wait(hUnit), 25);
}

TEST_F(AiLaterTest, ATimedMinionDiesWithItsOwnerOrItsTime)
{
    SetAip({0, 10, 2, 0, 0, 0, 0, 0});
    enum class EOwner
    {
        Alive,
        Dead,
        None,
    };
    struct SCase
    {
        EOwner eOwner;
        bool bTimeUp;
        bool bDies;
    };
    const SCase atCases[] = {
        {EOwner::Alive, false, false},
        {EOwner::Dead, false, true},
        {EOwner::None, false, true},
        {EOwner::Alive, true, true},
    };
    PlayerAt(14, 60);
    for (const SCase& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "owner " << static_cast<int>(tCase.eOwner) << " time up " << tCase.bTimeUp);
        HUNIT hOwner = MonsterAt(30, 70);
        HUNIT hUnit = Thinker(kTimedMinionRow);
        if (tCase.eOwner != EOwner::None)
        {
            AISetOwner(m_ptGame, hUnit, UnitGetId(hOwner), UNIT_MONSTER, 0, 0);
        }
        if (tCase.eOwner == EOwner::Dead)
        {
            UnitSetMode(hOwner, MONMODE_DEAD);
        }
        if (tCase.bTimeUp)
        {
            Think(hUnit);
            ASSERT_FALSE(SUnitIsDead(hUnit));
            m_ptGame->dwFrame = static_cast<uint32_t>(Ai(hUnit)->nParam3 + 1);
        }
        Think(hUnit);
        EXPECT_EQ(SUnitIsDead(hUnit) != 0, tCase.bDies);
        EXPECT_FALSE(AIIsFrozen(hUnit));
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hOwner);
    }
}

TEST_F(AiLaterTest, TheSpawnerSummonsAip3TimesThenDies)
{
    SetAip({0, 0, 2, 0, 0, 0, 0, 0});
    PlayerAt(14, 60);
    HUNIT hUnit = Thinker(kSpawnerRow);
    for (int32_t i = 0; i < 2; ++i)
    {
        Think(hUnit);
        EXPECT_EQ(Ai(hUnit)->nParam2, i + 1);
        EXPECT_NE(UnitGetMode(hUnit), MONMODE_DEATH);
        ++m_ptGame->dwFrame;
    }
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_DEATH);
    EXPECT_NE(hUnit->dwFlags & kNoDrop, 0u);
}

TEST_F(AiLaterTest, TheStalkerPouncesOnlyAfterItsTargetStoodStillLongerThanAip2)
{
    SetAip({100, 2, 100, 0, 0, 0, 0, 0});
    HUNIT hTarget = PlayerAt(30, 60);
    HUNIT hUnit = Thinker(kStalkerRow);
    SkillsSetLevel(hUnit, SKILL_STALKER_POUNCE, 1, 0, __FILE__, __LINE__);
    for (int32_t i = 0; i < 2; ++i)
    {
        Think(hUnit);
        EXPECT_EQ(Wait(hUnit), 25);
        EXPECT_EQ(hUnit->dwFlags & kSkillStarted, 0u);
    }
    // A target that moves starts the count again.
    UnitSetMode(hTarget, PMODE_WALK);
    Think(hUnit);
    EXPECT_EQ(Ai(hUnit)->nParam1, 0);
    UnitSetMode(hTarget, MONMODE_NEUTRAL);
    for (int32_t i = 0; i < 3; ++i)
    {
        Think(hUnit);
    }
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
    EXPECT_NE(hUnit->dwFlags & kSkillStarted, 0u);
    EXPECT_EQ(Ai(hUnit)->nParam1, 0);
}

TEST_F(AiLaterTest, ThePlainSkillUserAlwaysThinksAgainAfterAip4)
{
    SetAip({50, 50, 50, 7, 0, 0, 0, 0});
    for (const int32_t nDX : {13, 40})
    {
        SCOPED_TRACE(testing::Message() << "target at " << nDX);
        HUNIT hTarget = PlayerAt(nDX, 60);
        HUNIT hUnit = Thinker(kPlainSkillRow);
        for (int32_t i = 0; i < 10; ++i)
        {
            Think(hUnit);
            EXPECT_EQ(Wait(hUnit), 7);
        }
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hTarget);
    }
}

TEST_F(AiLaterTest, TheHunterChasesAnotherMonsterButNeverItself)
{
    PlayerAt(10, 90);
    HUNIT hUnit = Thinker(kHunterRow);
    Think(hUnit);
    EXPECT_EQ(Wait(hUnit), 25) << "alone it waits";
    HUNIT hPrey = MonsterAt(25, 60);
    SUnitSetAlignment(hPrey, 0, 0);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
    EXPECT_EQ(PathGetTargetUnit(hUnit->hPath), hPrey);
}

} // namespace

} // namespace AiLaterTestLocal
