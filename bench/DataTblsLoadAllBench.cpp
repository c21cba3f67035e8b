// Load-all and free-all of the whole bundled table set: reading the compiled
// files (normal mode) against translating every text table (compile mode).
#include <benchmark/benchmark.h>

#include <memory>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "support/BundledTables.h"

namespace
{

// The bundled data with its compiled files written once, for every run.
katest::BundledTables& sTables()
{
    static const std::unique_ptr<katest::BundledTables> sptTables = []
    {
        auto ptTables = std::make_unique<katest::BundledTables>(katest::BundledTables::Load::Nothing);
        DataTablesSetCompileMode(0);
        DataTablesLoadAll(nullptr, 0, 0);
        DataTablesFreeAll();
        return ptTables;
    }();
    return *sptTables;
}

void sLoadAll(benchmark::State& tState, int bNormalMode)
{
    sTables();
    DataTablesSetCompileMode(bNormalMode);
    for (auto _ : tState)
    {
        DataTablesLoadAll(nullptr, 0, 0);
        benchmark::DoNotOptimize(sgtDataTables.nMonsterStats);
        DataTablesFreeAll();
    }
    DataTablesSetCompileMode(1);
}

void BM_LoadAllNormalMode(benchmark::State& tState)
{
    sLoadAll(tState, 1);
}

void BM_LoadAllCompileMode(benchmark::State& tState)
{
    sLoadAll(tState, 0);
}

BENCHMARK(BM_LoadAllNormalMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAllCompileMode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
