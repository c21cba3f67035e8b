// One client command through the dispatcher: a walk of the right size and a
// walk of a wrong size, to a standing player.
#include <benchmark/benchmark.h>

#include <array>

#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

void sDispatch(benchmark::State& tState, int32_t nSize)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 2, hRoom->tCoords.nY + 2, ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PLAYER_MODE_NEUTRAL, 0);
    StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
    const std::array<uint8_t, 6> tWalk = {1, 10, 0, 12, 0, 0};
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(PlayerMsgDispatch(ptGame, hPlayer, tWalk.data(), nSize));
    }
}

void BM_DispatchWalk(benchmark::State& tState)
{
    sDispatch(tState, 5);
}
BENCHMARK(BM_DispatchWalk);

void BM_DispatchWrongSize(benchmark::State& tState)
{
    sDispatch(tState, 6);
}
BENCHMARK(BM_DispatchWrongSize);

} // namespace

BENCHMARK_MAIN();
