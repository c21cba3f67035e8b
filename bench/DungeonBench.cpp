// Allocating and freeing an act with its town level of hand-built rooms,
// finding the active room that holds a point among 100 rooms, and a client
// walking across a level of 20 x 20 rooms while the rooms around it are
// activated and released.
#include <benchmark/benchmark.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/BundledTables.h"
#include "support/KaDrlg.h"

namespace
{

constexpr int32_t kRoomSize = 8; // tiles

void BM_AllocFreeActWithTown(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    const HPALUPOOL hPool = PaluCreatePool("DungeonBench");
    uint32_t dwSeed = 1;
    for (auto _ : tState)
    {
        SACT* ptAct = DungeonAllocAct(0, dwSeed++, 0, nullptr, 0, hPool, LEVEL_HEARTHOLD, nullptr, nullptr);
        SDRLGLEVEL* ptTown = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD);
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
    SACT* ptAct = DungeonAllocAct(0, 1, 0, nullptr, 0, hPool, LEVEL_HEARTHOLD, nullptr, nullptr);
    SDRLGLEVEL* ptTown = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD);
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

// One client walks row by row across a level of 20 x 20 rooms, turning at
// the ends of the rows; each step moves its reference to the next room and
// runs the client's lazy build pass.
void BM_ClientWalksAcrossLevel(benchmark::State& tState)
{
    constexpr int32_t kSide = 20;
    const katest::BundledTables tTables;
    const HPALUPOOL hPool = PaluCreatePool("DungeonBench");
    SACT* ptAct = DungeonAllocAct(0, 1, 1, nullptr, 0, hPool, 0, nullptr, nullptr);
    SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
    const std::vector<SDRLGROOM*> vRooms =
        katest::AddRoomGrid(DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD), kSide, kSide, kRoomSize);
    std::vector<SDRLGROOM*> vWalk;
    for (int32_t nRow = 0; nRow < kSide; ++nRow)
    {
        for (int32_t nStep = 0; nStep < kSide; ++nStep)
        {
            const int32_t nColumn = nRow % 2 == 0 ? nStep : kSide - 1 - nStep;
            vWalk.push_back(vRooms[static_cast<size_t>(nRow * kSide + nColumn)]);
        }
    }
    SDRLGROOM* ptWhere = nullptr;
    size_t nNext = 0;
    int64_t nSteps = 0;
    const int32_t nBuiltBefore = ptDrlg->nRoomsBuilt;
    const int32_t nReleasedBefore = ptDrlg->nRoomsReleased;
    for (auto _ : tState)
    {
        SDRLGROOM* ptTo = vWalk[nNext];
        nNext = (nNext + 1) % vWalk.size();
        DrlgActivateChangeRoom(ptWhere, ptTo);
        DrlgActivateUpdate(ptDrlg);
        ptWhere = ptTo;
        ++nSteps;
    }
    tState.counters["built/step"] =
        static_cast<double>(ptDrlg->nRoomsBuilt - nBuiltBefore) / static_cast<double>(nSteps);
    tState.counters["released/step"] =
        static_cast<double>(ptDrlg->nRoomsReleased - nReleasedBefore) / static_cast<double>(nSteps);
    DrlgActivateChangeRoom(ptWhere, nullptr);
    DungeonFreeAct(ptAct);
    PaluFreePool(hPool);
}
BENCHMARK(BM_ClientWalksAcrossLevel);

} // namespace

BENCHMARK_MAIN();
