// Generating a maze level of 40 rooms (level 12, its lvlmaze row asking for
// 40): growth, special and alternate rooms and the realisation into preset
// rooms, with every map file of its presets held in the cache. The counter
// gives the maze rooms made per millisecond.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/BundledTables.h"
#include "support/ScopedRow.h"

namespace
{

constexpr int32_t kRooms = 40;
// The presets that level type 3 can make.
constexpr int32_t kFirstPreset = 52;
constexpr int32_t kLastPreset = 102;

void BM_GenerateMazeLevel(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::ScopedRow<SMAZEDEF> tMaze(DataTablesFindMazeDef(LEVEL_BARROW_CRYPT));
    tMaze->nRooms = kRooms;
    std::vector<SDRLGFILE*> vHeld;
    for (int32_t nDef = kFirstPreset; nDef <= kLastPreset; ++nDef)
    {
        const SPRESETDEF* ptRow = PresetFindDef(nDef);
        for (int32_t nFile = 0; ptRow != nullptr && nFile < ptRow->nFiles; ++nFile)
        {
            vHeld.push_back(nullptr);
            PresetLoadFile(&vHeld.back(), nullptr, ptRow->szFile[nFile]);
        }
    }
    const HPALUPOOL hPool = PaluCreatePool("MazeBench");
    SACT* ptAct = DungeonAllocAct(0, 77, 0, nullptr, 0, hPool, LEVEL_ID_NONE, nullptr, nullptr);
    SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, LEVEL_BARROW_CRYPT);
    uint32_t dwSeed = 1;
    int64_t nRooms = 0;
    for (auto _ : tState)
    {
        ptDrlg->dwLevelSeedBase = dwSeed++ * 2654435761U;
        DrlgGenerateLevel(ptLevel);
        nRooms += ptLevel->nRooms;
        DrlgFreeLevelData(hPool, ptLevel, 0);
    }
    tState.counters["rooms_per_ms"] =
        benchmark::Counter(static_cast<double>(nRooms) / 1000.0, benchmark::Counter::kIsRate);
    DungeonFreeAct(ptAct);
    PaluFreePool(hPool);
    for (SDRLGFILE*& rptHeld : vHeld)
    {
        PresetFreeFile(&rptHeld);
    }
}
BENCHMARK(BM_GenerateMazeLevel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
