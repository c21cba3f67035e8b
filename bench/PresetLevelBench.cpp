// Generating the act 1 town from its map file: the level cut into rooms with
// their units, then every room built into tiles and an active room. Cold: no
// other reference keeps the map, so every act reads and parses it; warm: the
// cache already holds it.
#include <benchmark/benchmark.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/BundledTables.h"

namespace
{

constexpr const char* kTownMaps[] = {"DATA\\GLOBAL\\TILES\\Act1\\Town\\Town1A.km1",
                                     "DATA\\GLOBAL\\TILES\\Act1\\Town\\Town1B.km1"};

void sGenerateTown(benchmark::State& tState, HPALUPOOL hPool)
{
    for (auto _ : tState)
    {
        SACT* ptAct = DungeonAllocAct(0, 77, 0, nullptr, 0, hPool, LEVEL_ID_NONE, nullptr, nullptr);
        SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD);
        DrlgGenerateLevel(ptLevel);
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            benchmark::DoNotOptimize(DrlgEnsureActiveRoom(ptRoom));
        }
        DungeonFreeAct(ptAct);
    }
}

void BM_GenerateTownCold(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    const HPALUPOOL hPool = PaluCreatePool("PresetLevelBench");
    sGenerateTown(tState, hPool);
    PaluFreePool(hPool);
}
BENCHMARK(BM_GenerateTownCold)->Unit(benchmark::kMicrosecond);

void BM_GenerateTownWarm(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    const HPALUPOOL hPool = PaluCreatePool("PresetLevelBench");
    SDRLGFILE* aptHeld[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        PresetLoadFile(&aptHeld[i], nullptr, kTownMaps[i]);
    }
    sGenerateTown(tState, hPool);
    for (SDRLGFILE*& rptHeld : aptHeld)
    {
        PresetFreeFile(&rptHeld);
    }
    PaluFreePool(hPool);
}
BENCHMARK(BM_GenerateTownWarm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
