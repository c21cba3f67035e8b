// Allocating and freeing an act with its town level of hand-built rooms, and
// finding the active room that holds a point among 100 rooms.
#include <benchmark/benchmark.h>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/BundledTables.h"
#include "support/KaDrlg.h"

namespace
{

constexpr LEVELID kTown = 1;
constexpr int32_t kRoomSize = 8; // tiles

void BM_AllocFreeActWithTown(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    const HPALUPOOL hPool = PaluCreatePool("DungeonBench");
    uint32_t dwSeed = 1;
    for (auto _ : tState)
    {
        SACT* ptAct = DungeonAllocAct(0, dwSeed++, 0, nullptr, 0, hPool, kTown, nullptr, nullptr);
        SDRLGLEVEL* ptTown = DrlgGetLevel(DungeonGetActDrlg(ptAct), kTown);
        benchmark::DoNotOptimize(katest::BuildRoomGrid(ptAct, ptTown, 3, 3, kRoomSize));
        DungeonFreeAct(ptAct);
    }
    PaluFreePool(hPool);
}
BENCHMARK(BM_AllocFreeActWithTown);

void BM_FindRoomAmongHundred(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    const HPALUPOOL hPool = PaluCreatePool("DungeonBench");
    SACT* ptAct = DungeonAllocAct(0, 1, 0, nullptr, 0, hPool, kTown, nullptr, nullptr);
    SDRLGLEVEL* ptTown = DrlgGetLevel(DungeonGetActDrlg(ptAct), kTown);
    katest::BuildRoomGrid(ptAct, ptTown, 10, 10, kRoomSize);
    const int32_t nSpan = 10 * kRoomSize * 5;
    int32_t nStep = 0;
    for (auto _ : tState)
    {
        // Points spread over the whole grid, every room visited in turn.
        const int32_t nX = (nStep * 37) % nSpan;
        const int32_t nY = (nStep * 53) % nSpan;
        benchmark::DoNotOptimize(DungeonFindRoomInAct(ptAct, nX, nY));
        ++nStep;
    }
    DungeonFreeAct(ptAct);
    PaluFreePool(hPool);
}
BENCHMARK(BM_FindRoomAmongHundred);

} // namespace

BENCHMARK_MAIN();
