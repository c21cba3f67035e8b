// The blows and movement of monsters: flurries, leaps and their landing,
// dashes, double and repeating blows, the frame events still to come, and
// teleports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <utility>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "SkillClassFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillMonstBlowTestLocal
{

namespace
{

constexpr int32_t kMonsterSkill = 161; // a monster skill row the tests fill

class SkillMonstBlowTest : public katest::SkillClassFixture
{
protected:
    SkillMonstBlowTest() : SkillClassFixture(kMonsterSkill, UNIT_MONSTER)
    {
        for (int32_t& nCalc : Skill().nCalc)
        {
            nCalc = -1;
        }
    }
    static int32_t Life(HUNIT hUnit) { return StatsGetUnitStat(hUnit, STAT_LIFE, 0); }
    int32_t X() const { return UnitGetPosX(m_hCaster); }
    int32_t Y() const { return UnitGetPosY(m_hCaster); }
};

// A flurry of three strikes counts down and holds the animation on Param1
// after each strike but the last; the count comes from the two units alone.
TEST_F(SkillMonstBlowTest, AFlurryStrikesItsCountAndHoldsAllButTheLast)
{
    Skill().nCalc[0] = Calc("3");
    Skill().nCalc[1] = Calc("3");
    Skill().nParam[0] = 4;
    const HUNIT hFoe = Foe(2, 0);
    const HSKILL hSkill = Use(1, hFoe);
    ASSERT_EQ(sSrvStFunc55(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetValueA(hSkill), 3);
    for (const auto& [nLeft, bHeld] : {std::pair{2, true}, std::pair{1, true}, std::pair{1, false}})
    {
        m_hCaster->nAnimLength = 10 * 256 + 77;
        m_hCaster->nSeqPosition = 0;
        ASSERT_EQ(sSrvDoFunc107(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(SkillsGetValueA(hSkill), nLeft);
        EXPECT_EQ(m_hCaster->nAnimLength, bHeld ? 11 * 256 : 10 * 256 + 77) << nLeft;
        EXPECT_EQ(m_hCaster->nSeqPosition >> 8, bHeld ? 4 : 0);
    }

    Skill().nCalc[0] = Calc("2");
    Skill().nCalc[1] = Calc("9");
    int32_t nFirst = -1;
    for (const uint32_t dwSeed : {1u, 77u, 4242u})
    {
        Pin(dwSeed);
        ASSERT_EQ(sSrvStFunc55(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const int32_t nCount = SkillsGetValueA(hSkill);
        EXPECT_GE(nCount, 2);
        EXPECT_LT(nCount, 9);
        EXPECT_TRUE(nFirst < 0 || nFirst == nCount) << "the caster's seed plays no part";
        nFirst = nCount;
    }
}

// A flurry's life steal never lifts the striker above its maximum, and a
// stored target out of reach refuses the strike.
TEST_F(SkillMonstBlowTest, AFlurryHealsWithinTheMaximumAndNeedsItsTargetInReach)
{
    Skill().nCalc[0] = Calc("1");
    Skill().nCalc[2] = Calc("1000000");
    Skill().nMinDam = 50;
    Skill().nMaxDam = 60;
    const HUNIT hFoe = Foe(2, 0);
    Use(1, hFoe);
    ASSERT_EQ(sSrvStFunc55(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    StatsSetUnitStat(m_hCaster, STAT_LIFE, kFullLife - 10, 0);
    EXPECT_EQ(sSrvDoFunc107(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_LE(Life(m_hCaster), kFullLife);
    EXPECT_GE(Life(m_hCaster), kFullLife - 10);

    const HUNIT hFar = Foe(30, 0);
    Use(1, hFar);
    ASSERT_EQ(sSrvStFunc55(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    const int32_t nLife = Life(hFar);
    EXPECT_EQ(sSrvDoFunc107(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(Life(hFar), nLife);
}

// A leap over a target lands as far beyond it as the leaper stood before it
// and keeps the queued blow for the landing frame; without a target unit it
// lands on the target point and keeps no target.
TEST_F(SkillMonstBlowTest, ALeapLandsAsFarBeyondItsTargetAsItStoodBefore)
{
    const HUNIT hFoe = Foe(3, 0);
    const int32_t nFX = UnitGetPosX(hFoe);
    const int32_t nFY = UnitGetPosY(hFoe);
    HSKILL hSkill = Use(1, hFoe);
    ASSERT_EQ(sSrvStFunc47(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetValueA(hSkill), 2 * nFX - X());
    EXPECT_EQ(SkillsGetTargetType(hSkill), 2 * nFY - Y());
    EXPECT_EQ(SkillsGetTargetId(hSkill), static_cast<uint32_t>(UNIT_MONSTER));
    EXPECT_EQ(SkillsGetValueB(hSkill), static_cast<int32_t>(UnitGetId(hFoe)));
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x80u);
    EXPECT_NE(StatsGetState(m_hCaster, STATE_UNINTERRUPTABLE), 0);
    EXPECT_NE(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr);

    hSkill = Use(1);
    PathSetTargetPos(m_hCaster->hPath, X() + 4, Y() + 1);
    ASSERT_EQ(sSrvStFunc47(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetValueA(hSkill), X() + 4);
    EXPECT_EQ(SkillsGetTargetType(hSkill), Y() + 1);
    EXPECT_EQ(SkillsGetValueB(hSkill), -1);

    StatsSetState(m_hCaster, STATE_FROZEN, 1);
    EXPECT_EQ(sSrvStFunc47(m_ptGame, m_hCaster, m_nSkill, 1), 0);
}

// The leap's steps: take-off starts the flight; the landing frame deals the
// queued blow; standing on the landing point ends the leap and its state.
TEST_F(SkillMonstBlowTest, ALeapTakesOffStrikesOnItsFrameAndEndsOnThePoint)
{
    const HUNIT hFoe = Foe(3, 0);
    const HSKILL hSkill = Use(1, hFoe);
    ASSERT_EQ(sSrvStFunc47(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(sSrvDoFunc089(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0x101u);

    m_hCaster->bFrameEvent = 2;
    EXPECT_EQ(sSrvDoFunc089(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(m_hCaster->bFrameEvent, 0);
    EXPECT_EQ(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr) << "the blow is dealt";

    m_hCaster->nAnimLength = 5 * 256 + 3;
    EXPECT_EQ(sSrvDoFunc089(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(m_hCaster->nAnimLength, 6 * 256) << "held while in flight";

    SkillsSetValueA(hSkill, X());
    SkillsSetTargetType(hSkill, Y());
    EXPECT_EQ(sSrvDoFunc089(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0u);
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_UNINTERRUPTABLE), 0);
}

// The frame events still to come: each later frame's own event up to the
// animation's length; the current frame's event does not count, nor a
// length past the record's frames.
TEST_F(SkillMonstBlowTest, OnlyAnEventOfALaterFrameCounts)
{
    SANIMDATA tAnim{};
    tAnim.dwFramesPerDir = 10;
    tAnim.nFrameEvent[5] = 1;
    tAnim.nFrameEvent[8] = 2;
    m_hCaster->ptAnimData = &tAnim;
    for (const auto& [nFrame, nLength, nEvent] :
         {std::tuple{2, 10, 1}, std::tuple{5, 10, 2}, std::tuple{8, 10, 0}, std::tuple{2, 11, 0},
          std::tuple{6, 8, 0}})
    {
        m_hCaster->nAnimFrame = nFrame * 256;
        m_hCaster->nAnimLength = nLength * 256;
        EXPECT_EQ(sSkillsHasLaterFrameEvent(m_hCaster), nEvent) << nFrame << " " << nLength;
    }
    m_hCaster->ptAnimData = nullptr;
    EXPECT_EQ(sSkillsHasLaterFrameEvent(m_hCaster), 0);
}

// A single blow keeps in value A whether it landed.
TEST_F(SkillMonstBlowTest, ASingleBlowKeepsWhetherItLanded)
{
    const HUNIT hFoe = Foe(2, 0);
    const HSKILL hSkill = Use(1, hFoe);
    for (const bool bLand : {true, false})
    {
        SeedForHit(hFoe, SkillsGetToHit(m_hCaster, m_nSkill, 1), bLand);
        EXPECT_EQ(sSkillsSingleHit(m_ptGame, m_hCaster, hFoe, m_nSkill, 1), 1);
        EXPECT_EQ(SkillsGetValueA(hSkill), bLand ? 1 : 0);
        EXPECT_EQ(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr);
    }
}

// A double blow deals the queued blow and runs the start step again, which
// queues the next.
TEST_F(SkillMonstBlowTest, ADoubleBlowDealsTheQueuedBlowAndQueuesTheNext)
{
    Skill().nSrvStFunc = 50;
    const HUNIT hFoe = Foe(2, 0);
    Use(1, hFoe);
    SDAMAGE tDamage{};
    tDamage.wResultFlags = 0x1;
    tDamage.nPhysical = 10 * kPoint;
    SUnitDmgQueueHit(m_ptGame, m_hCaster, hFoe, &tDamage, 128);
    const int32_t nLife = Life(hFoe);
    EXPECT_EQ(sSrvDoFunc083(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_LT(Life(hFoe), nLife);
    const SDAMAGE* ptNext = SUnitDmgFindQueuedHit(m_hCaster, hFoe);
    ASSERT_NE(ptNext, nullptr);
    EXPECT_EQ(ptNext->nPhysical, 0) << "the start's placeholder";
    Use(1);
    EXPECT_EQ(sSrvDoFunc083(m_ptGame, m_hCaster, m_nSkill, 1), 0);
}

// A dash: its run starts on frame Param3 at the speed stat times calc1
// percent; arrival sets the closing frames.
TEST_F(SkillMonstBlowTest, ADashRunsFromItsFrameAndClosesOnArrival)
{
    Skill().nParam[0] = 6;
    Skill().nParam[1] = 3;
    Skill().nParam[2] = 2;
    Skill().nParam[3] = 4;
    Skill().nCalc[0] = Calc("150");
    const HUNIT hFoe = Foe(8, 0);
    const HSKILL hSkill = Use(1, hFoe);
    ASSERT_EQ(sSrvStFunc54(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetValueA(hSkill), static_cast<int32_t>(UnitGetId(hFoe)));
    StatsSetUnitStat(m_hCaster, STAT_VELOCITY_PERCENT, 512, 0);
    m_hCaster->nAnimFrame = 2 * 256;
    EXPECT_EQ(sSrvDoFunc103(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetFlags(hSkill), 1u);
    EXPECT_EQ(PathGetVelocity(m_hCaster->hPath), 768);
    SkillsSetFlags(hSkill, 0x2);
    EXPECT_EQ(sSrvDoFunc103(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetFlags(hSkill), 0u);
    EXPECT_EQ(m_hCaster->nAnimLength, 6 * 256);
    EXPECT_EQ(m_hCaster->nSeqPosition >> 8, 3);
}

// A teleport to a point of a near room moves the unit and marks it; a point
// no room holds, with no AI owner to fall back on, leaves it where it was.
TEST_F(SkillMonstBlowTest, ATeleportNeedsARoomForItsPoint)
{
    Use(1);
    const int32_t nX = X();
    const int32_t nY = Y();
    PathSetTargetPos(m_hCaster->hPath, nX + 6, nY + 2);
    EXPECT_EQ(sSrvDoFunc098(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_NE(m_hCaster->dwFlags2 & 0x10000u, 0u);
    EXPECT_LE(std::abs(X() - (nX + 6)) + std::abs(Y() - (nY + 2)), 4);

    const int32_t nHereX = X();
    const int32_t nHereY = Y();
    PathSetTargetPos(m_hCaster->hPath, nX + 100000, nY + 100000);
    EXPECT_EQ(sSrvDoFunc098(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(X(), nHereX);
    EXPECT_EQ(Y(), nHereY);
}

} // namespace

} // namespace SkillMonstBlowTestLocal
