// Items acting through skills. 500 hits in one frame by 8 players that wear
// three item event stats each (damage back when struck, mana from damage, a
// cast on striking), beside the same hits without the stats (goal: the
// callbacks add at most 20 %); and 8 players drinking a timed potion every
// frame for 100 frames, beside as many stat changes with their client message
// (goal: a potion within 2x; "per_use" is the time of one).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kPlayers = 8;
constexpr int32_t kHits = 500;
constexpr int32_t kPoint = 256;
constexpr int32_t kStateEndEvent = 12;
constexpr int32_t kFrames = 100; // frames of potions (or stat changes) per run
// Damage back when struck, mana from damage dealt, a cast on a strike (its
// chance 1 %, the parameter naming skill 47 at level 1).
constexpr std::array<int32_t, 3> kEventStats{78, 112, 198};

HUNIT sMake(katest::UnitGame& tGame, HROOM hRoom, int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
{
    HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                 tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
    if (hUnit->ptStatList == nullptr)
    {
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    }
    return hUnit;
}

struct SBENCHWORLD
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, LEVEL_THORNFIELD};
    std::vector<HUNIT> vPlayers;
    std::vector<HUNIT> vFoes;

    SBENCHWORLD()
    {
        const HROOM hRoom = tGame.Rooms()[4];
        for (int32_t i = 0; i < kPlayers; ++i)
        {
            HUNIT hPlayer = sMake(tGame, hRoom, UNIT_PLAYER, 0, 4 + 4 * i, 10);
            StatsSetUnitStat(hPlayer, STAT_LEVEL, 30, 0);
            StatsSetUnitStat(hPlayer, STAT_MAX_MANA, 200 * kPoint, 0);
            StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, 200 * kPoint, 0);
            StatsSetUnitStat(hPlayer, STAT_LIFE, 10 * kPoint, 0);
            vPlayers.push_back(hPlayer);
            vFoes.push_back(sMake(tGame, hRoom, UNIT_MONSTER, MONSTER_THRALL, 4 + 4 * i, 16));
        }
    }
    // The item event stats worn by every player (registered as the item
    // code registers them when the stats change).
    void Wear()
    {
        for (HUNIT hPlayer : vPlayers)
        {
            for (const int32_t nStat : kEventStats)
            {
                const int32_t nParam = nStat == 198 ? (47 << sgtDataTables.nStatParamBits) | 1 : 0;
                const int32_t nValue = nStat == 198 ? 1 : 5;
                StatsSetUnitStat(hPlayer, nStat, nValue, nParam);
                ITEMSStatChangedCallback(tGame.Game(), hPlayer, nullptr, nStat << 16 | nParam, 0, nValue);
            }
        }
    }
    void Hits()
    {
        for (int32_t i = 0; i < kHits; ++i)
        {
            HUNIT hPlayer = vPlayers[static_cast<size_t>(i % kPlayers)];
            HUNIT hFoe = vFoes[static_cast<size_t>(i % kPlayers)];
            StatsSetUnitStat(hFoe, STAT_LIFE, 1000 * kPoint, 0);
            StatsSetUnitStat(hFoe, STAT_MAX_LIFE, 1000 * kPoint, 0);
            SDAMAGE tDamage{};
            tDamage.nPhysical = kPoint;
            tDamage.wResultFlags = HITFLAG_HIT;
            // Resolved as a melee hit is, so that the strike events fire.
            SUnitDmgResolveHit(tGame.Game(), hPlayer, hFoe, 0, &tDamage);
        }
    }
};

void BM_HitsWithoutItemStats(benchmark::State& tState)
{
    SBENCHWORLD tWorld;
    for (auto _ : tState)
    {
        tWorld.Hits();
    }
    tState.counters["hits"] = kHits;
}
BENCHMARK(BM_HitsWithoutItemStats)->Unit(benchmark::kMicrosecond);

void BM_HitsWithItemStats(benchmark::State& tState)
{
    SBENCHWORLD tWorld;
    tWorld.Wear();
    for (auto _ : tState)
    {
        tWorld.Hits();
    }
    tState.counters["hits"] = kHits;
}
BENCHMARK(BM_HitsWithItemStats)->Unit(benchmark::kMicrosecond);

void BM_TimedPotions(benchmark::State& tState)
{
    SBENCHWORLD tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    std::vector<HUNIT> vPotions;
    for (HUNIT hPlayer : tWorld.vPlayers)
    {
        vPotions.push_back(katest::NewItem(hPlayer->hPool, "hp2"));
    }
    for (auto _ : tState)
    {
        for (int32_t nFrame = 0; nFrame < kFrames; ++nFrame)
        {
            for (size_t i = 0; i < tWorld.vPlayers.size(); ++i)
            {
                benchmark::DoNotOptimize(
                    SkillsUseItem(ptGame, tWorld.vPlayers[i], vPotions[i], vPotions[i], 0, 0));
            }
            ++ptGame->dwFrame;
        }
        // The potions' end timers fire in a game; here no frame runs.
        tState.PauseTiming();
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            EventRemoveUnitEvents(ptGame, hPlayer, kStateEndEvent, 0);
        }
        tState.ResumeTiming();
    }
    tState.counters["per_use"] =
        benchmark::Counter(static_cast<double>(kFrames * kPlayers),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TimedPotions)->Unit(benchmark::kMicrosecond);

void BM_StatChangesWithMessage(benchmark::State& tState)
{
    SBENCHWORLD tWorld;
    int32_t nLife = 10 * kPoint;
    for (auto _ : tState)
    {
        for (int32_t nFrame = 0; nFrame < kFrames; ++nFrame)
        {
            nLife = nLife == 10 * kPoint ? 11 * kPoint : 10 * kPoint;
            for (HUNIT hPlayer : tWorld.vPlayers)
            {
                StatsSetUnitStat(hPlayer, STAT_LIFE, nLife, 0);
                SUnitMsgQueueStat(hPlayer, STAT_LIFE, static_cast<uint32_t>(nLife));
            }
            for (HUNIT hPlayer : tWorld.vPlayers)
            {
                SUnitClearChanges(tWorld.tGame.Game(), hPlayer);
            }
        }
    }
    tState.counters["per_use"] =
        benchmark::Counter(static_cast<double>(kFrames * kPlayers),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StatChangesWithMessage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
