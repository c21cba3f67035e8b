// Monster modes beyond the plain strike, played on the bundled tables through
// a host game: a player's knockback thrust knocks field monsters back and it
// stands again; a placed class whose row picks its second attack plays it to
// its end; a raiser's fallen pack member is raised and ends up standing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "tests/KaGame/SKILLS/SkillsLearnHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterModesHostTestLocal
{

namespace
{

constexpr uint8_t kSelect = 60;
constexpr uint8_t kUseAtUnit = 13;
constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
constexpr uint8_t kThruster = 0; // the class whose thrust knocks back
// SKILL_SHOVE_THRUST: its knockback thrust, sure to knock back
// MONSTER_FEN_THRALL: a humanoid the first field level places
// MONSTER_FEN_BRUIN: a beast it places
// MONSTER_MOOR_MUDMAN: a golem a later field level places
// MONSTER_SINK_DELVER: a burrower whose row picks its second attack when in reach

class MonsterModesHostTest : public katest::SkillsLearnHostFixture
{
protected:
    // Joins as a character of the class standing on the field level.
    void Play(uint8_t bClass)
    {
        JoinGame("Modes", "Moder", &m_pClient, bClass);
        GrowPlayer();
    }

    // Places the class beside the player; its id.
    uint32_t PlaceBeside(int32_t nClass, int32_t nDistance)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hMonster = MonSpawnAtUnit(ptGame, hPlayer, nClass, MONMODE_NEUTRAL, nDistance, 0);
                ASSERT_NE(hMonster, nullptr) << "class " << nClass;
                // Life enough that no single blow kills it.
                StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 1000 << 8, 0);
                StatsSetUnitStat(hMonster, STAT_LIFE, 1000 << 8, 0);
                dwId = UnitGetId(hMonster);
            });
        return dwId;
    }

    // Keeps the player and the monster alive and answers the monster's mode
    // (-1 when it is gone).
    int32_t KeepAndLook(uint32_t dwMonster, bool bHealMonster)
    {
        int32_t eMode = -1;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
                StatsSetUnitStat(hPlayer, STAT_MANA, StatsGetUnitStat(hPlayer, STAT_MAX_MANA, 0), 0);
                const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, dwMonster);
                if (hMonster == nullptr)
                {
                    return;
                }
                if (bHealMonster && !SUnitIsDead(hMonster))
                {
                    StatsSetUnitStat(hMonster, STAT_LIFE, StatsGetUnitStat(hMonster, STAT_MAX_LIFE, 0), 0);
                }
                eMode = UnitGetMode(hMonster);
            });
        return eMode;
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
};

// The thruster learns his thrust through the client, selects it and thrusts
// at a field monster of each kind that can be knocked back: it is knocked
// back (not merely hit) and comes out of it standing.
TEST_F(MonsterModesHostTest, APlayersThrustKnocksFieldMonstersBack)
{
    for (const int32_t nClass : {MONSTER_FEN_THRALL, MONSTER_FEN_BRUIN, MONSTER_MOOR_MUDMAN})
    {
        SCOPED_TRACE(nClass);
        FixSeed(47);
        Play(kThruster);
        for (const int32_t nSkill : LearningOrder(kThruster))
        {
            ASSERT_TRUE(SpendPoint(nSkill)) << "skill " << nSkill;
            if (nSkill == SKILL_SHOVE_THRUST)
            {
                break;
            }
        }
        ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
        const uint32_t dwMonster = PlaceBeside(nClass, 2);
        std::vector<uint8_t> vSelect(9, kSelect);
        SCmdPutDword(vSelect.data(), 1, static_cast<uint32_t>(SKILL_SHOVE_THRUST));
        SCmdPutDword(vSelect.data(), 5, kNoOwner);
        SendGame(vSelect);
        Step(1);
        bool bKnocked = false;
        bool bStoodAfter = false;
        for (int nFrame = 0; nFrame < 400 && !bStoodAfter; ++nFrame)
        {
            if (nFrame % 20 == 0 && !bKnocked)
            {
                SendUnitCommand(kUseAtUnit, UNIT_MONSTER, dwMonster);
            }
            m_tHost.Step(40);
            katest::TakeServerCommands(m_dwClient, nullptr);
            const int32_t eMode = KeepAndLook(dwMonster, true);
            ASSERT_GE(eMode, 0) << "the monster is gone";
            bKnocked = bKnocked || eMode == MONMODE_KNOCKBACK;
            bStoodAfter =
                bKnocked && eMode != MONMODE_KNOCKBACK && eMode != MONMODE_DEATH && eMode != MONMODE_DEAD;
        }
        EXPECT_TRUE(bKnocked) << "the thrust never knocked the monster back";
        EXPECT_TRUE(bStoodAfter) << "the monster stayed in its knockback";
        Leave();
    }
}

// A placed burrower whose row picks its second attack beside its target
// plays that attack and comes out of it. Whether it can rise where it is put
// depends on the ground the field level happens to lay around the player, so
// a few games are tried until one burrower rises and fights.
TEST_F(MonsterModesHostTest, APlacedRowThatPicksTheSecondAttackPlaysIt)
{
    bool bSecond = false;
    bool bEnded = false;
    for (int32_t nSeed = 53; nSeed < 61 && !bEnded; ++nSeed)
    {
        FixSeed(nSeed);
        Play(0);
        ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
        const uint32_t dwMonster = PlaceBeside(MONSTER_SINK_DELVER, 2);
        bSecond = false;
        for (int nFrame = 0; nFrame < 1500 && !bEnded; ++nFrame)
        {
            m_tHost.Step(40);
            katest::TakeServerCommands(m_dwClient, nullptr);
            const int32_t eMode = KeepAndLook(dwMonster, true);
            ASSERT_GE(eMode, 0) << "the burrower is gone";
            bEnded = bSecond && eMode != MONMODE_ATTACK2;
            bSecond = bSecond || eMode == MONMODE_ATTACK2;
        }
        Leave();
    }
    EXPECT_TRUE(bSecond) << "no burrower of 8 games played its second attack";
    EXPECT_TRUE(bEnded) << "the second attack never ended";
}

// A raiser's pack member falls beside the player; the raiser raises it, and
// the raised member stands up alive (not dead, not held in a sequence).
TEST_F(MonsterModesHostTest, ARaisedPackMemberEndsUpStanding)
{
    FixSeed(59);
    Play(0);
    ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
    uint32_t dwMember = 0;
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            const HUNIT hRaiser =
                MonSpawnAtUnit(ptGame, hPlayer, MONSTER_GRAVECALL_HOWLER, MONMODE_NEUTRAL, 6, 0);
            ASSERT_NE(hRaiser, nullptr);
            HUNIT hMember = nullptr;
            struct SFIND
            {
                HUNIT hRaiser;
                HUNIT hMember;
            } tFind{hRaiser, nullptr};
            SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tFind,
                              [](SGAMEDATA*, HUNIT hUnit, void* pData)
                              {
                                  auto* ptFind = static_cast<SFIND*>(pData);
                                  if (hUnit != ptFind->hRaiser && AIGetOwner(hUnit) == ptFind->hRaiser)
                                  {
                                      ptFind->hMember = hUnit;
                                  }
                                  return 0;
                              });
            hMember = tFind.hMember;
            ASSERT_NE(hMember, nullptr) << "the raiser came without a pack";
            dwMember = UnitGetId(hMember);
            SUnitDmgKillUnit(ptGame, hMember, hPlayer, 0);
        });
    ASSERT_NE(dwMember, 0u);
    bool bDown = false;
    bool bStanding = false;
    for (int nFrame = 0; nFrame < 2000 && !bStanding; ++nFrame)
    {
        m_tHost.Step(40);
        katest::TakeServerCommands(m_dwClient, nullptr);
        const int32_t eMode = KeepAndLook(dwMember, false);
        ASSERT_GE(eMode, 0) << "the fallen member is gone";
        bDown = bDown || eMode == MONMODE_DEAD;
        const std::set<int32_t> vDown = {MONMODE_DEATH, MONMODE_DEAD, MONMODE_SEQUENCE};
        bStanding = bDown && vDown.count(eMode) == 0;
    }
    EXPECT_TRUE(bDown) << "the member never lay dead";
    EXPECT_TRUE(bStanding) << "the member was never raised to stand";
    if (bStanding)
    {
        // Standing, it lives again.
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                const HUNIT hMember = SUnitFindUnit(ptGame, UNIT_MONSTER, dwMember);
                ASSERT_NE(hMember, nullptr);
                EXPECT_FALSE(SUnitIsDead(hMember));
                EXPECT_GT(StatsGetUnitStat(hMember, STAT_LIFE, 0), 0);
            });
    }
    Leave();
}

} // namespace

} // namespace MonsterModesHostTestLocal
