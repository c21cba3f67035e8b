// Aura ticks: 8 players each ticking an aura over 50 monsters in range
// (goal: one tick reaching 50 units within 15 % of the 78 us frame budget);
// leaps: 8 players starting a leap at once in one room (goal: a leap start
// within twice one free-spot search).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kAuraLevel = 10;
constexpr int32_t kPlayers = 8;
constexpr int32_t kMonsters = 50;
constexpr int32_t kLeapDistance = 8;

struct SWorld
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, LEVEL_THORNFIELD};
    std::vector<HUNIT> vPlayers;
    std::vector<HUNIT> vMonsters;

    SWorld()
    {
        const HROOM hRoom = tGame.Rooms()[4];
        for (int32_t i = 0; i < kMonsters; ++i)
        {
            HUNIT hMonster = Make(hRoom, UNIT_MONSTER, MONSTER_THRALL, 4 + 3 * (i % 10), 14 + 3 * (i / 10));
            hMonster->dwFlags |= 0x2 | 0x4 | 0x8;
            SUnitSetAlignment(hMonster, 0, 0);
            // Life enough to outlast every strike of the run.
            StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 1000000000, 0);
            StatsSetUnitStat(hMonster, STAT_LIFE, 1000000000, 0);
            vMonsters.push_back(hMonster);
        }
        for (int32_t i = 0; i < kPlayers; ++i)
        {
            HUNIT hPlayer = Make(hRoom, UNIT_PLAYER, 0, 4 + 4 * i, 20);
            SUnitSetAlignment(hPlayer, ALIGNMENT_GOOD, 0);
            SkillsSetLevel(hPlayer, SKILL_BANNER_OF_THUNDER, kAuraLevel, 0, __FILE__, __LINE__);
            SkillsSetLevel(hPlayer, SKILL_FALLING_HAMMER, 1, 0, __FILE__, __LINE__);
            StatsSetUnitStat(hPlayer, STAT_MAX_MANA, 1000000 * 256, 0);
            StatsSetUnitStat(hPlayer, STAT_MANA, 1000000 * 256, 0);
            vPlayers.push_back(hPlayer);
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
            sSrvDoFunc066(ptGame, hPlayer, SKILL_BANNER_OF_THUNDER, kAuraLevel);
        }
        // The rest of the frame runs untimed: its events end the states that
        // expire, as a game's frame would, so that none pile up.
        tState.PauseTiming();
        ++ptGame->dwFrame;
        EventProcessEvents(ptGame);
        tState.ResumeTiming();
    }
    // The monsters one more round of ticks reaches (goal: all 50).
    for (HUNIT hPlayer : tWorld.vPlayers)
    {
        sSrvDoFunc066(ptGame, hPlayer, SKILL_BANNER_OF_THUNDER, kAuraLevel);
    }
    const int32_t nState = DataTablesGetSkillStats(SKILL_BANNER_OF_THUNDER)->nAuraTargetState;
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

// Every player starts a leap to a point a few subtiles north of it: the spot
// found and reserved; the move is then ended, which gives the spot back. The
// figure per leap is the time divided by the players, with the end message
// the frame would send.
void BM_LeapStartAndEnd(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    for (HUNIT hPlayer : tWorld.vPlayers)
    {
        UnitSetUsedSkill(hPlayer,
                         SkillsGetSkillByIdAndOwner(hPlayer, SKILL_FALLING_HAMMER, SKILLS_OWN_SKILL));
        UnitSetTargetUnit(hPlayer, nullptr);
    }
    int64_t nStarted = 0;
    for (auto _ : tState)
    {
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            PathSetTargetPos(hPlayer->hPath, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer) - kLeapDistance);
            nStarted += sSrvStFunc40(ptGame, hPlayer, SKILL_FALLING_HAMMER, 1);
        }
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            SkillsEndMovement(ptGame, hPlayer);
            SUnitMsgFreeQueue(hPlayer); // sent to the clients at the frame's end
        }
    }
    tState.counters["started"] =
        static_cast<double>(nStarted) / static_cast<double>(std::max<int64_t>(tState.iterations(), 1));
    tState.counters["per_leap_us"] =
        benchmark::Counter(static_cast<double>(kPlayers),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LeapStartAndEnd)->Unit(benchmark::kMicrosecond);

// The yardstick: one free-spot search of a player's size at the same points.
void BM_FreeCoordinate(benchmark::State& tState)
{
    SWorld tWorld;
    for (auto _ : tState)
    {
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer) - kLeapDistance};
            benchmark::DoNotOptimize(
                CollisionGetFreeCoordinate(UnitGetRoom(hPlayer), &tPoint, UnitGetSizeX(hPlayer), 0x1C09, 1));
        }
    }
    tState.counters["per_search_us"] =
        benchmark::Counter(static_cast<double>(kPlayers),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreeCoordinate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
