// Loading the act 1 town map through the shared map-file cache: cold (every
// load reads and parses the file) and warm (another reference holds it, so a
// load only finds it).
#include <benchmark/benchmark.h>

#include "KaCommon/DRLG/DrlgPreset.h"
#include "support/BundledTables.h"

namespace
{

constexpr const char* kTownMap = "DATA\\GLOBAL\\TILES\\Act1\\Town\\Town1A.km1";

void BM_LoadTownMapCold(benchmark::State& tState)
{
    const katest::BundledTables tTables(katest::BundledTables::Load::Nothing);
    for (auto _ : tState)
    {
        SDRLGFILE* ptFile = nullptr;
        PresetLoadFile(&ptFile, nullptr, kTownMap);
        benchmark::DoNotOptimize(ptFile->ptUnitFirst);
        PresetFreeFile(&ptFile);
    }
}
BENCHMARK(BM_LoadTownMapCold);

void BM_LoadTownMapWarm(benchmark::State& tState)
{
    const katest::BundledTables tTables(katest::BundledTables::Load::Nothing);
    SDRLGFILE* ptHeld = nullptr;
    PresetLoadFile(&ptHeld, nullptr, kTownMap);
    for (auto _ : tState)
    {
        SDRLGFILE* ptFile = nullptr;
        PresetLoadFile(&ptFile, nullptr, kTownMap);
        benchmark::DoNotOptimize(ptFile->ptUnitFirst);
        PresetFreeFile(&ptFile);
    }
    PresetFreeFile(&ptHeld);
}
BENCHMARK(BM_LoadTownMapWarm);

} // namespace

BENCHMARK_MAIN();
