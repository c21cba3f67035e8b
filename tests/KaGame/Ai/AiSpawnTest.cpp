// Spawners, nests, timed and self-destroying monsters: how each ends, the
// budgets of skill uses, the nest that opens only near its target, the
// spawner that rests and then stops, and the summon class of a short table.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiSpawnTestLocal
{

namespace
{

class AiSpawnTest : public katest::AiRowFixture
{
protected:
    AiSpawnTest()
    {
        m_tRow2->dwModes |= 1u << MONMODE_DEATH;
        m_tRow->dwFlags |= 1u << MONSTATSFLAG_KILLABLE;
    }
    static bool Dying(HUNIT hUnit)
    {
        return UnitGetMode(hUnit) == MONMODE_DEATH || UnitGetMode(hUnit) == MONMODE_DEAD;
    }
    static bool NoDrop(HUNIT hUnit) { return (hUnit->dwFlags & UNIT_MASK_SPAWNNOITEM) != 0; }
};

// The rows that end themselves at once, each in its own way.
TEST_F(AiSpawnTest, EachRowEndsAsItsRowSays)
{
    struct SCASE
    {
        int32_t nRow;
        bool bPlayer;
        std::array<int16_t, 8> anAip;
        bool bDies;
        bool bNoDrop;
    };
    const SCASE atCases[] = {
        {77, false, {20, 3, 5}, true, true},  // no target: dies without drop at once
        {77, true, {20, 3, 5}, false, false}, // strikes
        {80, false, {20, 3, 5}, true, true},  // the same for the skill user
        {92, true, {20, 0, 5}, true, true},   // budget 0: used up
        {84, true, {}, true, false},          // no positive skill 1: dies first think
        {43, true, {0, 0, 0}, true, true},    // budget 0
        {45, true, {0, 0, -1}, true, true},   // budget -1 + 1 uses
        {45, true, {0, 0, 0}, false, false},  // one use left
        {40, true, {10}, false, false},       // waits for its one skill
        {83, true, {-1, 50}, true, true},     // budget used
        {82, true, {0, 50}, true, false},     // no spawns left
        {76, true, {0, 0, 0, 0, 0}, false, false},
    };
    RunFrames(1); // a game's frames start at 1
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "row " << tCase.nRow << " player " << tCase.bPlayer);
        SetAip(tCase.anAip);
        HUNIT hPlayer = tCase.bPlayer ? PlayerAt(14, 60) : nullptr;
        HUNIT hUnit = Thinker(tCase.nRow);
        Think(hUnit);
        EXPECT_EQ(Dying(hUnit), tCase.bDies);
        EXPECT_EQ(NoDrop(hUnit), tCase.bNoDrop);
        SUnitFreeUnit(m_ptGame, hUnit);
        if (hPlayer != nullptr)
        {
            SUnitFreeUnit(m_ptGame, hPlayer);
        }
    }
}

// The classes the code brings forth by number are fighters as bundled: on,
// killable, with an AI row, and with life when they come.
TEST_F(AiSpawnTest, EachClassTheCodeBringsForthIsAFighter)
{
    const int32_t anClasses[] = {MONSTER_HIVE_DRONE, MONSTER_TRAP_LURKER, MONSTER_ROAD_WANDERER,
                                 MONSTER_EMBERHULK_DOUBLE};
    for (const int32_t nClass : anClasses)
    {
        SCOPED_TRACE(testing::Message() << "class " << nClass);
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        ASSERT_NE(ptRow, nullptr);
        EXPECT_NE(ptRow->dwFlags & (1u << MONSTATSFLAG_ENABLED), 0u);
        EXPECT_NE(ptRow->dwFlags & (1u << MONSTATSFLAG_KILLABLE), 0u);
        EXPECT_GT(ptRow->nAI, 0);
        const HUNIT hUnit = At(UNIT_MONSTER, nClass, 20, 60);
        ASSERT_NE(hUnit, nullptr);
        EXPECT_GT(StatsGetUnitStat(hUnit, STAT_LIFE, 0), 0);
        SUnitFreeUnit(m_ptGame, hUnit);
    }
}

// Row 82 near its target brings forth the bundled drone class (its level
// names no other of its base): a fighter with life, one per spawn.
TEST_F(AiSpawnTest, TheHiveBringsForthAFightingDrone)
{
    const auto sDrones = [&]
    {
        std::vector<HUNIT> vDrones;
        for (const HUNIT hUnit : Units(UNITKIND_MONSTER))
        {
            if (UnitGetClass(hUnit) == MONSTER_HIVE_DRONE)
            {
                vDrones.push_back(hUnit);
            }
        }
        return vDrones;
    };
    RunFrames(1);
    SetAip({2, 50, 0});
    PlayerAt(14, 60);
    HUNIT hHive = Thinker(82);
    Think(hHive);
    const std::vector<HUNIT> vDrones = sDrones();
    ASSERT_EQ(vDrones.size(), 1u);
    EXPECT_GT(StatsGetUnitStat(vDrones[0], STAT_LIFE, 0), 0);
    EXPECT_FALSE(Dying(hHive)) << "one spawn is left";
}

// Row 43 uses its skill aip3 times and row 45 aip3 + 1 times, then each
// dies without drop; row 84 lives for its skill's Param2 frames.
TEST_F(AiSpawnTest, BudgetsOfUsesAndTheTimedMonster)
{
    GiveSkills({{1, MONMODE_SKILL1}});
    HUNIT hPlayer = PlayerAt(14, 60);
    for (const auto& [nRow, nUses] : {std::pair{43, 3}, std::pair{45, 4}})
    {
        SCOPED_TRACE(nRow);
        SetAip({0, 0, 3});
        HUNIT hUnit = Thinker(nRow);
        int32_t nThinks = 0;
        while (!Dying(hUnit) && nThinks < 20)
        {
            Think(hUnit);
            ++nThinks;
        }
        EXPECT_EQ(Ai(hUnit)->nParam2, nUses);
        EXPECT_EQ(nThinks, nUses + 1);
        EXPECT_TRUE(NoDrop(hUnit));
        SUnitFreeUnit(m_ptGame, hUnit);
    }

    const int32_t nLife = DataTablesGetSkillStats(m_tRow->nSkill[0])->nParam[1];
    HUNIT hUnit = Thinker(84);
    EXPECT_EQ(Ai(hUnit)->nParam1, Now() + nLife);
    Think(hUnit);
    EXPECT_EQ(Dying(hUnit), nLife < 0);
    Ai(hUnit)->nParam1 = Now() - 1;
    Think(hUnit);
    EXPECT_TRUE(Dying(hUnit));
    SUnitFreeUnit(m_ptGame, hUnit);
    SUnitFreeUnit(m_ptGame, hPlayer);
}

// Without its skill row 43 waits 20 frames and the whole new low word
// modulo 10 more: 65540 gives 20, not the 24 of its low 16 bits.
TEST_F(AiSpawnTest, TheShortWaitTakesTheWholeLowWord)
{
    HUNIT hPlayer = PlayerAt(14, 60);
    SetAip({0, 0, 5});
    HUNIT hUnit = Thinker(43);
    for (const auto& [dwLow, nWait] : {std::pair{65540u, 20}, std::pair{7u, 27}, std::pair{0x30009u, 27}})
    {
        SCOPED_TRACE(dwLow);
        // From (0, w) the first draw gives the low word w.
        SeedSet(&hUnit->tSeed, 0, dwLow);
        Think(hUnit);
        EXPECT_EQ(Wait(hUnit), nWait);
    }
    SUnitFreeUnit(m_ptGame, hUnit);
    SUnitFreeUnit(m_ptGame, hPlayer);
}

// The nest stays closed far from its target and opens near it; the
// spawner rests 25 x aip2 frames after an attempt and stops once spent.
TEST_F(AiSpawnTest, TheNestOpensNearItsTargetAndTheSpawnerRestsThenStops)
{
    SetAip({2, 4});
    HUNIT hPlayer = PlayerAt(30, 60);
    HUNIT hNest = Thinker(76);
    Think(hNest);
    EXPECT_EQ(UnitGetMode(hNest), MONMODE_NEUTRAL);
    EXPECT_EQ(Wait(hNest), 5);
    EXPECT_EQ(Ai(hNest)->nParam2, 2);
    SUnitFreeUnit(m_ptGame, hNest);

    HUNIT hSpawner = Thinker(66);
    Think(hSpawner);
    EXPECT_EQ(Ai(hSpawner)->nParam2, 1);
    Ai(hSpawner)->nParam3 = 1;
    Think(hSpawner);
    EXPECT_EQ(Wait(hSpawner), 100);
    EXPECT_EQ(Ai(hSpawner)->nParam3, 0);
    Ai(hSpawner)->nParam1 = 2;
    Ai(hSpawner)->nParam2 = 0;
    Think(hSpawner);
    EXPECT_EQ(Wait(hSpawner), kNoThink);
    SUnitFreeUnit(m_ptGame, hSpawner);
    SUnitFreeUnit(m_ptGame, hPlayer);
}

// A nest whose class spawns by the server's choice (bases 526 and 528)
// brings forth its own spawn class, as the summon spawner does, and the
// game goes on.
TEST_F(AiSpawnTest, AnOpenNestOfAServerChosenSpawnClassSpawnsItsOwnSpawnClass)
{
    RunFrames(5); // the next spawn's frame is in the past, and not below 1
    for (const int32_t nBase : {526, 528})
    {
        SCOPED_TRACE(nBase);
        if (DataTablesGetMonStats(nBase) == nullptr)
        {
            continue;
        }
        m_tRow->nBaseId = static_cast<int16_t>(nBase);
        SetAip({2, 4});
        HUNIT hPlayer = PlayerAt(14, 60);
        HUNIT hNest = Thinker(76);
        Think(hNest); // the first think sets the budget and opens the nest
        ASSERT_EQ(Ai(hNest)->nParam2, 2);
        Ai(hNest)->nSpawnClass = MONSTER_THRALL;
        Ai(hNest)->nParam1 = Now() - 1;
        UnitSetMode(hNest, MONMODE_SKILL4);
        EventRemoveUnitEvents(m_ptGame, hNest, UNIT_EVENT_AI, 0);
        AIThink(m_ptGame, hNest, 0, 0);
        EXPECT_EQ(Ai(hNest)->nParam2, 1) << "one spawn";
        EXPECT_EQ(Wait(hNest), 4);
        SUnitFreeUnit(m_ptGame, hNest);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

// A table without class 301 gives row 68 no summon class: no kin counted,
// no read past the table; the bundled table gives a class of it.
TEST_F(AiSpawnTest, TheSummonClassOfAShortTableIsNone)
{
    const bool bHasRow = DataTablesGetMonStats(MONSTER_SUN_BROOD) != nullptr;
    EXPECT_EQ(AIGetRow68SummonClass(MONSTER_THRALL) >= 0, bHasRow);
    EXPECT_EQ(AIGetRow68SummonClass(-5) >= 0, bHasRow);
    EXPECT_EQ(AIGetRow68SummonClass(100000) >= 0, bHasRow);
}

} // namespace

} // namespace AiSpawnTestLocal
