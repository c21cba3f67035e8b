// Populating every room of a level of 20 x 20 hand-built rooms with objects,
// and operating a door against a bare lookup of a handler chart.
#include <benchmark/benchmark.h>

#include <array>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Win32/Win32.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Each pass fills all 400 rooms on the clock, then counts and frees the objects off it, so that
// the next pass starts again from empty rooms.
void BM_PopulateEveryRoomOf20x20(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(20, 20, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    // Two groups that pass in every room: scattered torches and walls, shrines.
    SLEVELDATA* ptLevel = DataTablesGetLevelData(LEVEL_THORNFIELD);
    // The level row and the group row are edited in place through their pointers, so whole copies
    // are kept and written back after the loop.
    const SLEVELDATA tLevel = *ptLevel;
    // The lookup hands out a const row, and the cast lets the benchmark overwrite it. The first
    // group slot of the level is then pointed at this row, number 1.
    auto* ptGroup = const_cast<SOBJECTGROUP*>(DataTablesGetObjGroup(1));
    const SOBJECTGROUP tGroup = *ptGroup;
    ptLevel->nObjGrp[0] = 1;
    ptLevel->nObjPrb[0] = 100;
    ptLevel->nObjGrp[1] = 2;
    ptLevel->nObjPrb[1] = 100;
    *ptGroup = SOBJECTGROUP{{6, 5}, {100, 100}, {50, 50}, 0, 0, {}};
    int64_t nObjects = 0;
    for (auto _ : tState)
    {
        for (const HROOM hRoom : tGame.Rooms())
        {
            ObjectPopulateRoom(ptGame, hRoom);
        }
        // Counting and cleaning up are kept off the clock, which leaves the room loop as the timed
        // work.
        tState.PauseTiming();
        // The objects hang in an array of buckets, each a chain through ptGameListNext. The count
        // has to come before ObjectFreeAll, which empties what is walked here.
        for (SUNIT* ptBucket : ptGame->ptUnitLists[UNIT_OBJECT])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++nObjects;
            }
        }
        ObjectFreeAll(ptGame);
        // The count of populated rooms lives in the level's object region and not in the units, so
        // it is set back by hand. Otherwise each pass would start from the total of the passes
        // before it.
        ObjRgnGet(ptGame, LEVEL_THORNFIELD)->nRoomsPopulated = 0;
        tState.ResumeTiming();
    }
    // One item is one room, 400 for each pass, so the reported rate is rooms per second and not
    // objects per second.
    tState.SetItemsProcessed(tState.iterations() * static_cast<int64_t>(tGame.Rooms().size()));
    tState.counters["objects_per_pass"] =
        static_cast<double>(nObjects) / static_cast<double>(tState.iterations());
    *ptLevel = tLevel;
    *ptGroup = tGroup;
}
BENCHMARK(BM_PopulateEveryRoomOf20x20)->Unit(benchmark::kMillisecond);

// Operates one and the same door over and over, with the clock set by hand so that time moves
// between operations by a fixed step and not by the speed of the machine.
void BM_OperateDoor(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 8, LEVEL_THORNFIELD);
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hDoor = SUnitAllocUnit(UNIT_OBJECT, OBJECT_OAK_DOOR, hRoom->tCoords.nX + 10, hRoom->tCoords.nY + 10,
                                 tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0);
    Win32SetClock(100000);
    for (auto _ : tState)
    {
        // The step comes before the operation, so the first one already runs 500 past the starting
        // value of 100000.
        Win32AdvanceClock(500);
        int32_t nResult = 0;
        benchmark::DoNotOptimize(
            ObjModeOperate(tGame.Game(), nullptr, UNIT_OBJECT, hDoor->dwUnitId, &nResult));
    }
    // The set clock is not local to this function, so it is given up here before other benchmarks
    // run.
    Win32UseRealClock();
}
BENCHMARK(BM_OperateDoor);

// Finding an object and dispatching to an empty row: the share of a door
// operation that is lookup and dispatch.
void BM_OperateEmptyRow(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 8, LEVEL_THORNFIELD);
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hTorch = SUnitAllocUnit(UNIT_OBJECT, OBJECT_TORCH, hRoom->tCoords.nX + 10, hRoom->tCoords.nY + 10,
                                  tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0);
    for (auto _ : tState)
    {
        int32_t nResult = 0;
        benchmark::DoNotOptimize(
            ObjModeOperate(tGame.Game(), nullptr, UNIT_OBJECT, hTorch->dwUnitId, &nResult));
    }
}
BENCHMARK(BM_OperateEmptyRow);

int32_t sHandler(int32_t nValue)
{
    return nValue + 1;
}

// The bare dispatch a door operation is measured against.
void BM_ChartDispatch(benchmark::State& tState)
{
    using PFN = int32_t (*)(int32_t);
    // The chart is built at compile time. The empty braces set all 101 rows, 0 to 100, to null,
    // and then row 8 alone gets a handler.
    static constexpr std::array<PFN, 101> sgcChart = []
    {
        std::array<PFN, 101> tChart{};
        tChart[8] = sHandler;
        return tChart;
    }();
    int64_t nIndex = 8;
    for (auto _ : tState)
    {
        // Makes the compiler treat the index as unknown. With a constant chart and a constant
        // index it could work out the lookup beforehand and leave nothing to measure.
        benchmark::DoNotOptimize(nIndex);
        const PFN* ppfn = ChartGetRow(sgcChart, nIndex);
        // The row pointer and the handler stored in the row are tested separately, since a row can
        // exist and still be empty: row 7 holds null, while row 8 passes both tests and returns 9.
        if (ppfn != nullptr && *ppfn != nullptr)
        {
            benchmark::DoNotOptimize((*ppfn)(static_cast<int32_t>(nIndex)));
        }
    }
}
BENCHMARK(BM_ChartDispatch);

} // namespace

BENCHMARK_MAIN();
