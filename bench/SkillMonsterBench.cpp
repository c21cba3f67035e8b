// Monster skills in one frame: 8 players striking and 50 monsters each using
// one of their blow, movement, healing, rally, curse or change skills every
// 10 frames (goal: the frame within 60 % of the 78 us budget); beside it
// each skill alone, start and do step together (goal: below 5 us a call).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kLevel = 3;
constexpr int32_t kPlayers = 8;
constexpr int32_t kMonsters = 50;
constexpr int32_t kEvery = 10;
constexpr int32_t kHuge = 1000000 * 256;
// Skills that leave the world as it was (no spawns, no deaths): double blow,
// leap, flurry, repeating blow, dash, self heal, random curse, heal an ally,
// direct hit, rally, change or curse.
constexpr std::array<int32_t, 11> kSkills = {
    SKILL_CREATURE_REND_156,   SKILL_CREATURE_LUNGE_157, SKILL_CREATURE_MAW_160,    SKILL_CREATURE_FANG_162,
    SKILL_CREATURE_CHARGE_165, SKILL_CREATURE_SLAM_171,  SKILL_CREATURE_SHRIEK_179, SKILL_CREATURE_MAW_180,
    SKILL_CREATURE_CHARGE_185, SKILL_CREATURE_ROAR_187,  SKILL_CREATURE_BITE_206};

struct SWorld
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, LEVEL_THORNFIELD};
    std::vector<HUNIT> vPlayers;
    std::vector<HUNIT> vMonsters;
    std::vector<HUNIT> vFoes;

    SWorld()
    {
        const HROOM hRoom = tGame.Rooms()[4];
        for (int32_t i = 0; i < kMonsters; ++i)
        {
            HUNIT hMonster = Make(hRoom, UNIT_MONSTER, i % 5 == 0 ? MONSTER_HORDE_BRUTE : MONSTER_THRALL,
                                  2 + 3 * (i % 10), 14 + 3 * (i / 10));
            for (const int32_t nSkill : kSkills)
            {
                SkillsSetLevel(hMonster, nSkill, kLevel, 0, __FILE__, __LINE__);
            }
            vMonsters.push_back(hMonster);
        }
        for (int32_t i = 0; i < kPlayers; ++i)
        {
            HUNIT hPlayer = Make(hRoom, UNIT_PLAYER, 1, 4 + 4 * i, 10);
            SUnitSetAlignment(hPlayer, ALIGNMENT_GOOD, 0);
            SkillsSetLevel(hPlayer, SKILL_PLAIN_BLOW, 1, 0, __FILE__, __LINE__);
            Use(hPlayer, SKILL_PLAIN_BLOW, vMonsters[static_cast<size_t>(i)]);
            vPlayers.push_back(hPlayer);
        }
        // Each monster aims at the player nearest its column.
        for (size_t i = 0; i < vMonsters.size(); ++i)
        {
            vFoes.push_back(vPlayers[i % vPlayers.size()]);
        }
    }

    HUNIT Make(HROOM hRoom, int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
    {
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                     tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
        if (hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        hUnit->dwFlags |= 0x2 | 0x4 | 0x8;
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kHuge, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, kHuge, 0);
        return hUnit;
    }

    static void Use(HUNIT hUnit, int32_t nSkill, HUNIT hTarget)
    {
        UnitSetUsedSkill(hUnit, SkillsGetSkillByIdAndOwner(hUnit, nSkill, SKILLS_OWN_SKILL));
        UnitSetTargetUnit(hUnit, hTarget);
        if (hTarget != nullptr && hUnit->hPath != nullptr)
        {
            PathSetTargetPos(hUnit->hPath, UnitGetPosX(hTarget), UnitGetPosY(hTarget));
        }
    }

    // The monster's skill: its start and its do step.
    void Cast(size_t nMonster, int32_t nSkill)
    {
        SGAMEDATA* ptGame = tGame.Game();
        const HUNIT hMonster = vMonsters[nMonster];
        Use(hMonster, nSkill, vFoes[nMonster]);
        SkillsSrvStart(ptGame, hMonster, nSkill, kLevel, 1);
        SkillsSrvDo(ptGame, hMonster, nSkill, kLevel, 1, 1, 1);
    }

    // Every unit back at full life and where it stood, its states and the
    // timed events of the frame dropped.
    void NextFrame()
    {
        SGAMEDATA* ptGame = tGame.Game();
        ptGame->dwFrame += 1;
        for (const std::vector<HUNIT>* pvUnits : {&vPlayers, &vMonsters})
        {
            for (HUNIT hUnit : *pvUnits)
            {
                StatsSetUnitStat(hUnit, STAT_LIFE, kHuge, 0);
                EventFreeUnitEvents(ptGame, hUnit);
                SUnitDmgFreeQueuedHits(ptGame, hUnit);
            }
        }
    }
};

void BM_MonsterSkillFrame(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    int64_t nFrame = 0;
    for (auto _ : tState)
    {
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            sSrvDoFunc001(ptGame, hPlayer, 0, 1);
            SUnitDmgApplyQueuedHit(ptGame, hPlayer, SUnitGetPathTarget(ptGame, hPlayer));
        }
        for (size_t i = static_cast<size_t>(nFrame % kEvery); i < tWorld.vMonsters.size(); i += kEvery)
        {
            tWorld.Cast(i, kSkills[(i + static_cast<size_t>(nFrame)) % kSkills.size()]);
        }
        ++nFrame;
        tState.PauseTiming();
        tWorld.NextFrame();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_MonsterSkillFrame)->Unit(benchmark::kMicrosecond);

// One monster's use of one skill (start and do step).
void BM_MonsterSkill(benchmark::State& tState)
{
    SWorld tWorld;
    const auto nSkill = static_cast<int32_t>(tState.range(0));
    for (auto _ : tState)
    {
        tWorld.Cast(0, nSkill);
        tState.PauseTiming();
        tWorld.NextFrame();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_MonsterSkill)
    ->Arg(156)
    ->Arg(157)
    ->Arg(160)
    ->Arg(162)
    ->Arg(165)
    ->Arg(171)
    ->Arg(179)
    ->Arg(180)
    ->Arg(185)
    ->Arg(187)
    ->Arg(206)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
