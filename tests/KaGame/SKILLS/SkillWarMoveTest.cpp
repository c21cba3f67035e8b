// The movement skills: the landing spot a leap, charge or spinning run holds
// in the collision map from its start, and gives back on arrival or on any
// other end of the move; the blows of the spinning run and the charge.
#include <gtest/gtest.h>

#include <utility>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "SkillClassFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillWarMoveTestLocal
{
namespace
{

// SKILL_CRAG_HOP: used here as the charge
constexpr uint32_t kPlayerMask = 0x80;

class SkillWarMoveTest : public katest::SkillClassFixture
{
protected:
    SkillWarMoveTest()
        : SkillClassFixture(SKILL_FALLING_HAMMER), m_tSpin(Row(SKILL_SPINNING_REAP)),
          m_tCharge(Row(SKILL_CRAG_HOP))
    {
        Skill().nSrvStFunc = 40;
        Skill().nSrvDoFunc = 77;
        Skill().nAuraRangeCalc = Calc("10");
        Skill().nCalc[0] = Calc("3");
        m_tSpin->nSrvStFunc = 38;
        m_tSpin->nSrvDoFunc = 76;
        m_tSpin->nAuraState = -1;
        m_tSpin->nCalc[0] = Calc("100");
        m_tCharge->nSrvStFunc = 41;
        m_tCharge->nSrvDoFunc = 78;
        m_tCharge->nCalc[0] = Calc("100");
        m_ptGame->dwFrame = 100;
        m_nPattern = PathGetUnitCollisionPattern(m_hCaster);
    }

    HSKILL Learn(int32_t nSkill)
    {
        SkillsSetLevel(m_hCaster, nSkill, 1, 0, __FILE__, __LINE__);
        HSKILL hSkill = SkillsGetSkillByIdAndOwner(m_hCaster, nSkill, SKILLS_OWN_SKILL);
        UnitSetUsedSkill(m_hCaster, hSkill);
        return hSkill;
    }

    // Whether the caster's mask lies on the spot under its footprint.
    bool Reserved(int32_t nX, int32_t nY) const
    {
        const HROOM hRoom = CollisionFindRoomAt(Room(0), nX, nY);
        return hRoom != nullptr && CollisionCheckMaskWithPattern(hRoom, nX, nY, m_nPattern, kPlayerMask) != 0;
    }

    // A leap started at a point 30 subtiles east; its spot.
    std::pair<int32_t, int32_t> StartLeap(HSKILL hSkill)
    {
        PathSetTargetPos(m_hCaster->hPath, m_nX + 30, m_nY);
        EXPECT_EQ(sSrvStFunc40(m_ptGame, m_hCaster, SKILL_FALLING_HAMMER, 1), 1);
        return {SkillsGetValueA(hSkill), SkillsGetTargetType(hSkill)};
    }

    bool Unstoppable() const { return StatsGetState(m_hCaster, STATE_UNINTERRUPTABLE) != 0; }

    int32_t m_nPattern = 0; // the caster's footprint, kept for after it left the game
    katest::ScopedRow<SSKILLSTATS> m_tSpin;
    katest::ScopedRow<SSKILLSTATS> m_tCharge;
};

// The leap takes the mode's end away while the player flies; a do step that
// finds no leap to run gives the player's mode its end back.
TEST_F(SkillWarMoveTest, APlayersLeapKeepsHisModeGoingAndEndsIt)
{
    const HSKILL hSkill = Use(1);
    StartLeap(hSkill);
    EventAddUnitEvent(m_ptGame, m_hCaster, UNIT_EVENT_MODE_END, static_cast<int32_t>(m_ptGame->dwFrame) + 5,
                      0, 0);
    EXPECT_EQ(sSrvDoFunc077(m_ptGame, m_hCaster, SKILL_FALLING_HAMMER, 1), 1);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x1101u);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_MODE_END), 0) << "the leap runs until it lands";

    SkillsSetFlags(hSkill, 0);
    EXPECT_EQ(sSrvDoFunc077(m_ptGame, m_hCaster, SKILL_FALLING_HAMMER, 1), 1);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_MODE_END),
              static_cast<int32_t>(m_ptGame->dwFrame) + 1)
        << "a leap with nothing to run ends the mode";
}

// A leap aimed beyond its range lands at the range along the line (or two
// subtiles aside), holds the spot while it runs and gives it back on
// arrival.
TEST_F(SkillWarMoveTest, ALeapHoldsItsSpotWithinRangeUntilItArrives)
{
    const HSKILL hSkill = Use(1);
    const auto [nX, nY] = StartLeap(hSkill);
    EXPECT_LE(UnitGetDistanceToPoint(m_hCaster, nX, nY), 10);
    EXPECT_GE(nX - m_nX, 8);
    EXPECT_LE(std::abs(nY - m_nY), 2);
    EXPECT_TRUE(Reserved(nX, nY));
    EXPECT_TRUE(Unstoppable());
    EXPECT_NE(StatsGetState(m_hCaster, STATE_CHARGING), 0);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x80u);

    EXPECT_EQ(sSrvDoFunc077(m_ptGame, m_hCaster, SKILL_FALLING_HAMMER, 1), 1);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x1101u);
    EXPECT_EQ(PathGetCollisionMask(m_hCaster->hPath), 0u) << "the runner passes through units";
    for (int32_t i = 0; i < 200 && SkillsGetFlags(hSkill) != 0x200u; ++i)
    {
        SUnitStepUnit(m_ptGame, m_hCaster);
        ++m_ptGame->dwFrame;
        EXPECT_EQ(sSrvDoFunc077(m_ptGame, m_hCaster, SKILL_FALLING_HAMMER, 1), 1);
    }
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x200u);
    EXPECT_EQ(UnitGetPosX(m_hCaster), nX);
    EXPECT_EQ(UnitGetPosY(m_hCaster), nY);
    EXPECT_FALSE(Unstoppable());
    EXPECT_EQ(PathGetCollisionMask(m_hCaster->hPath), kPlayerMask);
    EXPECT_EQ(PathGetBlockingMask(m_hCaster->hPath), 0x1C09u);
}

// However the move ends before it arrives, no cell keeps the reservation and
// the unit is stoppable again.
TEST_F(SkillWarMoveTest, EveryEndOfAMoveGivesItsSpotBack)
{
    enum class End
    {
        Death,
        Warp,
        NewMode,
        Leaving,
    };
    struct Case
    {
        const char* szEnd;
        bool bMoving;
        End eEnd;
    };
    const Case atCases[] = {{"death", true, End::Death},
                            {"warp", true, End::Warp},
                            {"new mode", false, End::NewMode},
                            {"leaving the game", true, End::Leaving}};
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(tCase.szEnd);
        const HSKILL hSkill = Use(1);
        SkillsSetFlags(hSkill, 0);
        const auto [nX, nY] = StartLeap(hSkill);
        ASSERT_TRUE(Reserved(nX, nY));
        if (tCase.bMoving)
        {
            sSrvDoFunc077(m_ptGame, m_hCaster, SKILL_FALLING_HAMMER, 1);
        }
        switch (tCase.eEnd)
        {
        case End::Death:
            SUnitDmgKillUnit(m_ptGame, m_hCaster, nullptr, 0);
            break;
        case End::Warp:
            SUnitWarpUnit(m_ptGame, m_hCaster, nullptr, m_nX - 6, m_nY, 0, 0);
            break;
        case End::NewMode:
            SUnitSetMode(m_ptGame, m_hCaster, PMODE_NEUTRAL);
            break;
        case End::Leaving:
            SUnitFreeUnit(m_ptGame, m_hCaster);
            EXPECT_FALSE(Reserved(nX, nY));
            return;
        }
        EXPECT_FALSE(Reserved(nX, nY));
        EXPECT_FALSE(Unstoppable());
        EXPECT_EQ(SkillsGetFlags(hSkill) & 0x180u, 0u);
        EXPECT_EQ(PathGetCollisionMask(m_hCaster->hPath), kPlayerMask);
        if (SUnitIsDead(m_hCaster))
        {
            UnitSetMode(m_hCaster, PMODE_NEUTRAL);
        }
    }
}

// A spinning run at a target already in reach is a plain attack and takes
// no spot; one at a point takes the path's last step; landing fields of 0
// end it at once.
TEST_F(SkillWarMoveTest, ASpinningRunTakesItsSpotOnlyWhenItRuns)
{
    const HSKILL hSkill = Learn(SKILL_SPINNING_REAP);
    const HUNIT hNear = Foe(1, 0);
    UnitSetTargetUnit(m_hCaster, hNear);
    EXPECT_EQ(sSrvStFunc38(m_ptGame, m_hCaster, SKILL_SPINNING_REAP, 1), 1);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0u);
    EXPECT_FALSE(Unstoppable());

    UnitSetTargetUnit(m_hCaster, nullptr);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 8, m_nY);
    ASSERT_EQ(sSrvStFunc38(m_ptGame, m_hCaster, SKILL_SPINNING_REAP, 1), 1);
    const int32_t nX = SkillsGetValueA(hSkill);
    const int32_t nY = SkillsGetTargetType(hSkill);
    EXPECT_TRUE(Reserved(nX, nY));
    EXPECT_TRUE(Unstoppable());
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x1u);
    EXPECT_EQ(PathGetBlockingMask(m_hCaster->hPath), 0x401u);

    SkillsSetTargetType(hSkill, 0);
    EXPECT_EQ(sSrvDoFunc076(m_ptGame, m_hCaster, SKILL_SPINNING_REAP, 1), 0);
    EXPECT_FALSE(Unstoppable());
    EXPECT_EQ(SkillsGetFlags(hSkill), 0u);
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_CHARGING), 0) << "the end message clears it";
    EXPECT_EQ(PathGetBlockingMask(m_hCaster->hPath), 0x1C09u);
    // The reservation of the refused run: the test moved the spot's fields,
    // so it is given back by the fields it had.
    SkillsSetValueA(hSkill, nX);
    SkillsSetTargetType(hSkill, nY);
    SkillsSetFlags(hSkill, 0x1);
    SkillsEndMovement(m_ptGame, m_hCaster);
    EXPECT_FALSE(Reserved(nX, nY));
}

// A run whose state is refused gives back its spot and states.
TEST_F(SkillWarMoveTest, ARefusedSpinningRunKeepsNothing)
{
    const HSKILL hSkill = Learn(SKILL_SPINNING_REAP);
    m_tSpin->nAuraState = 112;
    m_tSpin->nAuraLenCalc = Calc("50");
    // The state of the same skill at a higher level: the request is refused.
    ASSERT_NE(SkillsApplySkillState(m_hCaster, m_hCaster, SKILL_SPINNING_REAP, 5, -1, 112, nullptr), nullptr);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 8, m_nY);
    EXPECT_EQ(sSrvStFunc38(m_ptGame, m_hCaster, SKILL_SPINNING_REAP, 1), 0);
    const int32_t nLast = PathGetNumSteps(m_hCaster->hPath);
    ASSERT_GT(nLast, 0);
    SPATHPOINT* ptSteps = nullptr;
    PathGetSteps(m_hCaster->hPath, &ptSteps);
    EXPECT_FALSE(Reserved(ptSteps[nLast - 1].wX, ptSteps[nLast - 1].wY));
    EXPECT_FALSE(Unstoppable());
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_CHARGING), 0);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0u);
    EXPECT_EQ(PathGetBlockingMask(m_hCaster->hPath), 0x1C09u);
}

// Under the blow schedule of expansion games a player without a weapon
// strikes on the first call, then every 10 frames; calls between strike
// nothing. Classic games strike on every call.
TEST_F(SkillWarMoveTest, TheSpinningRunStrikesBySchedule)
{
    const HSKILL hSkill = Learn(SKILL_SPINNING_REAP);
    Foe(2, 0);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 8, m_nY + 4);
    ASSERT_EQ(sSrvStFunc38(m_ptGame, m_hCaster, SKILL_SPINNING_REAP, 1), 1);
    for (const uint32_t dwExpansion : {1u, 0u})
    {
        m_ptGame->dwExpansion = dwExpansion;
        SkillsSetValueB(hSkill, 0);
        std::vector<int32_t> vStruck;
        for (int32_t i = 0; i < 25; ++i)
        {
            const uint32_t dwBefore = SkillsGetFlags(hSkill);
            EXPECT_EQ(sSrvDoFunc076(m_ptGame, m_hCaster, SKILL_SPINNING_REAP, 1), 1);
            if (((SkillsGetFlags(hSkill) ^ dwBefore) & 0x2000u) != 0)
            {
                vStruck.push_back(i);
            }
            ++m_ptGame->dwFrame;
        }
        if (dwExpansion != 0)
        {
            EXPECT_EQ(vStruck, (std::vector<int32_t>{0, 4, 14, 24}));
        }
        else
        {
            EXPECT_EQ(vStruck.size(), 25u);
        }
    }
    SkillsEndMovement(m_ptGame, m_hCaster);
}

// A charge whose target is gone strikes the nearest enemy within melee
// range + 4, or nothing.
TEST_F(SkillWarMoveTest, AChargeWithoutItsTargetStrikesTheNearestEnemyOrNothing)
{
    const HSKILL hSkill = Learn(SKILL_CRAG_HOP);
    const HUNIT hFar = Foe(12, 0);
    UnitSetTargetUnit(m_hCaster, hFar);
    ASSERT_EQ(sSrvStFunc41(m_ptGame, m_hCaster, SKILL_CRAG_HOP, 1), 1);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x1080u);
    EXPECT_TRUE(Reserved(SkillsGetValueA(hSkill), SkillsGetTargetType(hSkill)));
    SkillsEndMovement(m_ptGame, m_hCaster);

    UnitSetTargetUnit(m_hCaster, nullptr);
    SkillsSetFlags(hSkill, 0x200);
    SkillsSetTargetId(hSkill, 6);
    EXPECT_EQ(sSrvDoFunc078(m_ptGame, m_hCaster, SKILL_CRAG_HOP, 1), 0) << "nobody within reach";
    EXPECT_EQ(SkillsGetTargetId(hSkill), 6u);
    const HUNIT hNear = Foe(2, 1);
    EXPECT_EQ(sSrvDoFunc078(m_ptGame, m_hCaster, SKILL_CRAG_HOP, 1), 1);
    EXPECT_EQ(SkillsGetTargetId(hSkill), static_cast<uint32_t>(UnitGetType(hNear)));
    EXPECT_EQ(static_cast<uint32_t>(SkillsGetValueB(hSkill)), UnitGetId(hNear));
}

// A monster's leap strikes its target at once and aims past it; it holds
// the spot with the monsters' mask (never the players'), and a monster of
// the bouncing class jumps off its target on arrival instead of landing.
TEST_F(SkillWarMoveTest, AMonstersLeapStrikesFirstAndTheBouncingClassJumpsOff)
{
    constexpr uint32_t kMonsterMask = 0x100;
    HUNIT hLeaper =
        SUnitAllocUnit(UNIT_MONSTER, MONSTER_CRAG_LEAPER, m_nX, m_nY + 6, m_ptGame,
                       CollisionFindRoomAt(Room(0), m_nX, m_nY + 6), SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
    ASSERT_NE(hLeaper, nullptr);
    if (hLeaper->ptStatList == nullptr)
    {
        StatsAllocUnitList(hLeaper, 0, nullptr, nullptr);
    }
    const HUNIT hTarget = m_hCaster; // the player the monster leaps at
    SkillsSetLevel(hLeaper, SKILL_FALLING_HAMMER, 1, 0, __FILE__, __LINE__);
    const HSKILL hSkill = SkillsGetSkillByIdAndOwner(hLeaper, SKILL_FALLING_HAMMER, SKILLS_OWN_SKILL);
    UnitSetUsedSkill(hLeaper, hSkill);
    UnitSetTargetUnit(hLeaper, hTarget);
    ASSERT_EQ(sSrvStFunc40(m_ptGame, hLeaper, SKILL_FALLING_HAMMER, 1), 1);
    const int32_t nX = SkillsGetValueA(hSkill);
    const int32_t nY = SkillsGetTargetType(hSkill);
    EXPECT_LE(std::abs(nY - (m_nY - 6)), 3) << "past the target, as far as the leaper stood before it";
    const HROOM hRoom = CollisionFindRoomAt(Room(0), nX, nY);
    ASSERT_NE(hRoom, nullptr);
    const int32_t nPattern = PathGetUnitCollisionPattern(hLeaper);
    EXPECT_NE(CollisionCheckMaskWithPattern(hRoom, nX, nY, nPattern, kMonsterMask), 0u);
    EXPECT_EQ(CollisionCheckMaskWithPattern(hRoom, nX, nY, nPattern, kPlayerMask), 0u);
    EXPECT_EQ(SkillsGetTargetId(hSkill), static_cast<uint32_t>(UNIT_PLAYER));

    EXPECT_EQ(sSrvDoFunc077(m_ptGame, hLeaper, SKILL_FALLING_HAMMER, 1), 1);
    for (int32_t i = 0; i < 200 && (SkillsGetFlags(hSkill) & 0x100u) != 0; ++i)
    {
        SUnitStepUnit(m_ptGame, hLeaper);
        ++m_ptGame->dwFrame;
        sSrvDoFunc077(m_ptGame, hLeaper, SKILL_FALLING_HAMMER, 1);
    }
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x1u) << "it bounces";
    EXPECT_EQ(StatsGetState(hLeaper, STATE_UNINTERRUPTABLE), 0);
    EXPECT_EQ(CollisionCheckMaskWithPattern(hRoom, nX, nY, nPattern, kPlayerMask), 0u);
    EXPECT_EQ(PathGetCollisionMask(hLeaper->hPath), kMonsterMask);
}

} // namespace
} // namespace SkillWarMoveTestLocal
