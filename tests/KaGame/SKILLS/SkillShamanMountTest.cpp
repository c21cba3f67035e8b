// Riders and their mounts, class changes along a chain, the death-spawn
// mark, monster packs and spawns at a kept spot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "SkillClassFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillShamanMountTestLocal
{

namespace
{

constexpr int32_t kMountSkill = 205;  // DO129, aura state "mounted"
constexpr int32_t kChangeSkill = 206; // DO131
constexpr int32_t kMount = 435;
// MONSTER_SHIFTING_HUSK: the changing kind: 453, 454, 455
// MONSTER_DUNE_SKULKER: the chain 396 .. 400
constexpr int32_t kRiding = 143;
constexpr int32_t kChanged = 142;
constexpr int32_t kDeathMark = 110;

class SkillShamanMountTest : public katest::SkillClassFixture
{
protected:
    SkillShamanMountTest() : SkillClassFixture(kChangeSkill, UNIT_MONSTER), m_tMountRow(Row(kMountSkill)) {}

    // A monster of the class (dx, dy) from the caster's spot, on the
    // caster's side, with the skill at level 1.
    HUNIT Make(int32_t nClass, int32_t nDX, int32_t nDY)
    {
        const int32_t nX = m_nX + nDX;
        const int32_t nY = m_nY + nDY;
        HUNIT hUnit =
            SUnitAllocUnit(UNIT_MONSTER, nClass, nX, nY, m_ptGame, CollisionFindRoomAt(Room(0), nX, nY),
                           SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        if (hUnit != nullptr)
        {
            hUnit->dwFlags |= 0xE;
            StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kFullLife, 0);
            StatsSetUnitStat(hUnit, STAT_LIFE, kFullLife, 0);
        }
        return hUnit;
    }
    static void Aim(HUNIT hUnit, int32_t nSkill, HUNIT hTarget)
    {
        SkillsSetLevel(hUnit, nSkill, 1, 0, __FILE__, __LINE__);
        UnitSetUsedSkill(hUnit, SkillsGetSkillByIdAndOwner(hUnit, nSkill, SKILLS_OWN_SKILL));
        UnitSetTargetUnit(hUnit, hTarget);
    }
    static int32_t Ai(HUNIT hUnit) { return AIGetState(SUnitGetAiControl(hUnit)); }
    std::vector<HUNIT> Monsters() const { return Units(UNITKIND_MONSTER); }
    // A rider mounted on a new mount next to it.
    std::pair<HUNIT, HUNIT> Mounted()
    {
        HUNIT hRider = Make(MONSTER_BONE_RIDER, 0, 4);
        HUNIT hMount = Make(kMount, 4, 4);
        Aim(hRider, kMountSkill, hMount);
        EXPECT_EQ(sSrvDoFunc129(m_ptGame, hRider, kMountSkill, 1), 1);
        return {hRider, hMount};
    }

    katest::ScopedRow<SSKILLSTATS> m_tMountRow;
};

// The chain walk: the base class for 0 steps, the links after, a broken
// link as the answer, -1 for an invalid class.
TEST_F(SkillShamanMountTest, TheClassChainWalkStartsAtTheBase)
{
    for (const auto& [nClass, nSteps, nReached] :
         {std::tuple{MONSTER_SHIFTING_HUSK + 2, 0, MONSTER_SHIFTING_HUSK},
          std::tuple{MONSTER_SHIFTING_HUSK, 1, MONSTER_SHIFTING_HUSK + 1},
          std::tuple{MONSTER_SHIFTING_HUSK, 2, MONSTER_SHIFTING_HUSK + 2},
          std::tuple{MONSTER_DUNE_SKULKER, 4, MONSTER_DUNE_SKULKER + 4}, std::tuple{kMount, 1, -1},
          std::tuple{-3, 1, -1}, std::tuple{100000, 0, -1}})
    {
        EXPECT_EQ(sSkillsWalkClassChain(nClass, nSteps), nReached) << nClass << " " << nSteps;
    }
}

// A rider takes a free mount (riding state, AI state 16, the riding tick,
// links both ways); used again while riding it leaves the mount; an owned
// target is refused with nothing changed.
TEST_F(SkillShamanMountTest, ARiderMountsLeavesAndRefusesAnOwnedMount)
{
    auto [hRider, hMount] = Mounted();
    EXPECT_NE(StatsGetState(hRider, kRiding), 0);
    EXPECT_EQ(Ai(hRider), 16);
    EXPECT_EQ(hRider->dwFlags & 0xEu, 0u);
    EXPECT_EQ(Events(hRider, {5}).size(), 1u);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, hRider->eOwnerType, hRider->dwOwnerId), hMount);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, hMount->eOwnerType, hMount->dwOwnerId), hRider);

    PathSetTargetPos(hRider->hPath, m_nX - 6, m_nY);
    EXPECT_EQ(sSrvDoFunc129(m_ptGame, hRider, kMountSkill, 1), 1);
    EXPECT_EQ(StatsGetState(hRider, kRiding), 0);
    EXPECT_EQ(hRider->dwFlags & 0xEu, 0xEu);
    EXPECT_EQ(Ai(hRider), 0);
    EXPECT_TRUE(Events(hRider, {5}).empty());
    EXPECT_EQ(hMount->dwFlags2 & UNITFLAG2_HASOWNER, 0u);

    HUNIT hOther = Make(MONSTER_BONE_RIDER, -4, 4);
    UnitSetOwner(hMount, hOther);
    const int32_t nX = UnitGetPosX(hRider);
    Aim(hRider, kMountSkill, hMount);
    EXPECT_EQ(sSrvDoFunc129(m_ptGame, hRider, kMountSkill, 1), 0);
    EXPECT_EQ(StatsGetState(hRider, kRiding), 0);
    EXPECT_EQ(UnitGetPosX(hRider), nX);
}

// Leaving a mount with 9 percent of life or less kills the rider; with 10
// it is targetable again with AI state 0.
TEST_F(SkillShamanMountTest, ARiderLowOnLifeDiesOnDismounting)
{
    for (const auto& [nPercent, bDies] : {std::pair{9, true}, std::pair{10, false}})
    {
        auto [hRider, hMount] = Mounted();
        StatsSetUnitStat(hRider, STAT_LIFE, kFullLife / 100 * nPercent, 0);
        EXPECT_EQ(sSrvDoFunc129(m_ptGame, hRider, kMountSkill, 1), 1);
        EXPECT_EQ(static_cast<bool>(SUnitIsDead(hRider)), bDies) << nPercent;
        if (!bDies)
        {
            EXPECT_EQ(hRider->dwFlags & 0xEu, 0xEu);
            EXPECT_EQ(Ai(hRider), 0);
        }
    }
}

// A rider whose mount was freed stands on its own feet at the next tick.
TEST_F(SkillShamanMountTest, ARiderWhoseMountWentIsFreedAtTheNextTick)
{
    auto [hRider, hMount] = Mounted();
    EXPECT_EQ(sSrvDoFunc147(m_ptGame, hRider, kMountSkill, 1), 1);
    SUnitFreeUnit(m_ptGame, hMount);
    EXPECT_EQ(sSrvDoFunc147(m_ptGame, hRider, kMountSkill, 1), 1);
    EXPECT_EQ(StatsGetState(hRider, kRiding), 0);
    EXPECT_EQ(hRider->dwFlags & 0xEu, 0xEu);
    EXPECT_EQ(hRider->dwFlags2 & UNITFLAG2_HASOWNER, 0u);
    EXPECT_EQ(Ai(hRider), 0);
    EXPECT_TRUE(Events(hRider, {5}).empty());
}

// A change: calc1 100 never changes (the state goes on instead); a chain
// that ends on a broken link leaves the class; otherwise the target takes
// the class at its own chain position and keeps it in state 142.
TEST_F(SkillShamanMountTest, AChangeFollowsTheChainOrLeavesTheClass)
{
    const int32_t nCurse = Skill().nAuraTargetState;
    ASSERT_GE(nCurse, 0);
    Skill().nCalc[0] = Calc("100");
    HUNIT hHusk = Make(MONSTER_SHIFTING_HUSK + 1, 4, 0);
    SUnitSetAlignment(hHusk, 0, 0);
    Use(1, hHusk);
    EXPECT_EQ(sSrvDoFunc131(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(UnitGetClass(hHusk), MONSTER_SHIFTING_HUSK + 1);
    EXPECT_NE(StatsGetState(hHusk, nCurse), 0) << "the state instead";

    Skill().nCalc[0] = Calc("0");
    Skill().nSummon = kMount;
    HUNIT hShell = Make(MONSTER_SHIFTING_HUSK + 1, -4, 0);
    Use(1, hShell);
    EXPECT_EQ(sSrvDoFunc131(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(UnitGetClass(hShell), MONSTER_SHIFTING_HUSK + 1) << "a broken link changes nothing";
    EXPECT_EQ(StatsGetState(hShell, kChanged), 0);

    Skill().nSummon = MONSTER_DUNE_SKULKER;
    Use(1, hShell);
    EXPECT_EQ(sSrvDoFunc131(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(UnitGetClass(hShell), MONSTER_DUNE_SKULKER + 1);
    EXPECT_NE(StatsGetState(hShell, kChanged), 0);
    EXPECT_EQ(Ai(hShell), 15);
    EXPECT_EQ(StatsGetUnitStat(hShell, STAT_CHANGED_CLASS, 0), MONSTER_DUNE_SKULKER + 1);
}

// The death mark: a marked monster that dies (its lists go with its death)
// leaves another near it; a mark that ends while it lives leaves nothing.
TEST_F(SkillShamanMountTest, AMarkedMonsterSpawnsOnlyWhenItDies)
{
    for (const bool bDies : {true, false})
    {
        HUNIT hTarget = Make(MONSTER_THRALL, 4, bDies ? 0 : 6);
        SUnitSetAlignment(hTarget, 0, 0);
        Use(1, hTarget);
        EXPECT_EQ(sSrvDoFunc133(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        ASSERT_NE(StatsGetState(hTarget, kDeathMark), 0);
        const size_t nBefore = Monsters().size();
        if (bDies)
        {
            SUnitDmgKillUnit(m_ptGame, hTarget, m_hCaster, 0);
        }
        else
        {
            SSTATLIST* ptList = StatsGetListByState(hTarget, kDeathMark);
            ASSERT_NE(ptList, nullptr);
            sSkillsDeathSpawnStateRemoved(hTarget, kDeathMark, ptList);
        }
        EXPECT_EQ(StatsGetState(hTarget, kDeathMark), 0);
        EXPECT_EQ(Monsters().size(), nBefore + (bDies ? 1 : 0)) << bDies;
    }
}

// A pack is 2 to 4 monsters in the first difficulty and 4 to 6 in the
// third.
TEST_F(SkillShamanMountTest, APackGrowsWithTheDifficulty)
{
    for (const auto& [nDifficulty, nLeast, nMost] : {std::tuple{0, 2, 4}, std::tuple{2, 4, 6}})
    {
        m_ptGame->bDifficulty = static_cast<uint8_t>(nDifficulty);
        for (const uint32_t dwSeed : {1u, 2u, 3u, 5u})
        {
            Pin(dwSeed);
            const std::vector<HUNIT> vBefore = Monsters();
            Use(1);
            EXPECT_EQ(sSrvDoFunc140(m_ptGame, m_hCaster, m_nSkill, 1), 1);
            int32_t nMade = 0;
            for (HUNIT hUnit : Monsters())
            {
                if (std::find(vBefore.begin(), vBefore.end(), hUnit) == vBefore.end())
                {
                    ++nMade;
                    SUnitFreeUnit(m_ptGame, hUnit);
                }
            }
            EXPECT_GE(nMade, nLeast);
            EXPECT_LE(nMade, nMost);
        }
    }
    m_ptGame->bDifficulty = 0;
}

// A spawn at the kept spot: a spot no room near the unit holds is refused.
TEST_F(SkillShamanMountTest, ASpawnAtAKeptSpotNeedsARoom)
{
    const HSKILL hSkill = Use(1);
    EXPECT_EQ(sSrvStFunc62(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    SkillsSetValueA(hSkill, MONSTER_THRALL);
    SkillsSetValueB(hSkill, 1);
    SkillsSetTargetType(hSkill, m_nX + 100000);
    SkillsSetTargetId(hSkill, static_cast<uint32_t>(m_nY));
    const size_t nBefore = Monsters().size();
    EXPECT_EQ(sSrvDoFunc135(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(Monsters().size(), nBefore);
    SkillsSetTargetType(hSkill, m_nX + 5);
    EXPECT_EQ(sSrvDoFunc135(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(Monsters().size(), nBefore + 1);
}

// The restoring start brings a dead monster back whole but leaves it
// unselectable; other units are refused.
TEST_F(SkillShamanMountTest, TheRestoringStartLeavesTheMonsterUnselectable)
{
    HUNIT hDead = Make(MONSTER_THRALL, 4, 0);
    SUnitDmgKillUnit(m_ptGame, hDead, m_hCaster, 0);
    ASSERT_TRUE(SUnitIsDead(hDead));
    EXPECT_EQ(sSrvStFunc61(m_ptGame, hDead, m_nSkill, 1), 1);
    EXPECT_EQ(StatsGetUnitStat(hDead, STAT_LIFE, 0), StatsGetUnitStat(hDead, STAT_MAX_LIFE, 0));
    EXPECT_EQ(hDead->dwFlags & 0xEu, 0u);
    EXPECT_NE(hDead->dwFlags & 0x4000000u, 0u);
    EXPECT_EQ(sSrvStFunc61(m_ptGame, Player(), m_nSkill, 1), 0);
}

} // namespace

} // namespace SkillShamanMountTestLocal
