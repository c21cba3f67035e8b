// Aura ticks: 8 players each ticking an aura over 50 monsters in range
// (goal: one tick reaching 50 units within 15 % of the 78 us frame budget).
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kWildLevel = 2;
constexpr int32_t kMonsterClass = 2;
constexpr int32_t kAuraSkill = 122; // Storm Field Aura: a state with a stat on the foes around
constexpr int32_t kAuraLevel = 10;
constexpr int32_t kPlayers = 8;
constexpr int32_t kMonsters = 50;

struct SWorld
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, kWildLevel};
    std::vector<HUNIT> vPlayers;
    std::vector<HUNIT> vMonsters;

    SWorld()
    {
        const HROOM hRoom = tGame.Rooms()[4];
        for (int32_t i = 0; i < kMonsters; ++i)
        {
            HUNIT hMonster = Make(hRoom, UNIT_MONSTER, kMonsterClass, 4 + 3 * (i % 10), 14 + 3 * (i / 10));
            hMonster->dwFlags |= 0x2 | 0x4 | 0x8;
            SUnitSetAlignment(hMonster, 0, 0);
            vMonsters.push_back(hMonster);
        }
        for (int32_t i = 0; i < kPlayers; ++i)
        {
            HUNIT hPlayer = Make(hRoom, UNIT_PLAYER, 0, 4 + 4 * i, 20);
            SUnitSetAlignment(hPlayer, ALIGNMENT_GOOD, 0);
            SkillsSetLevel(hPlayer, kAuraSkill, kAuraLevel, 0, __FILE__, __LINE__);
            StatsSetUnitStat(hPlayer, STAT_MANA, 1000000 * 256, 0);
            vPlayers.push_back(hPlayer);
        }
    }

    HUNIT Make(HROOM hRoom, int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
    {
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                     tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, 1, 0);
        if (hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
};

// One frame in which every player's aura ticks; the figure per tick is the
// time divided by the players.
void BM_AuraTickFrame(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    for (auto _ : tState)
    {
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            sSrvDoFunc066(ptGame, hPlayer, kAuraSkill, kAuraLevel);
        }
        ++ptGame->dwFrame;
    }
    // The monsters the last ticks reached (goal: all 50).
    const int32_t nState = DataTablesGetSkillStats(kAuraSkill)->nAuraTargetState;
    int32_t nReached = 0;
    for (HUNIT hMonster : tWorld.vMonsters)
    {
        nReached += StatsGetState(hMonster, nState) != 0 ? 1 : 0;
    }
    tState.counters["reached"] = nReached;
    tState.counters["per_tick_us"] =
        benchmark::Counter(static_cast<double>(kPlayers),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AuraTickFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
