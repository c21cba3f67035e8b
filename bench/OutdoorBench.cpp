// The outdoor levels of an act: making the act with its outdoor layout (for
// act index 2 with the jungle's block plan), and
// generating its outdoor levels (cell grids, exits, borders, rooms with their
// substitutions) one by one and all from one act seed, with the border and
// substitution map files held in the cache.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/BundledTables.h"

namespace
{

// The outdoor levels each act's layout places.
const std::vector<std::vector<LEVELID>> sgvActLevels = {
    {2, 3, 4, 5, 6, 7, 17}, {41, 42, 43, 44, 45, 46}, {76, 77, 78, 79, 80, 81, 82, 83},
    {104, 105, 106, 108},   {110, 111, 112, 117},
};

// Holds the map files of the border presets and of the pieces the act
// generators place while it lives.
class HeldBorderFiles
{
public:
    HeldBorderFiles()
    {
        const int32_t anRanges[][2] = {{4, 23},    {362, 412}, {529, 658}, {799, 810}, {881, 892}, {957, 968},
                                       {2, 3},     {24, 31},   {38, 52},   {108, 108}, {160, 163}, {798, 798},
                                       {811, 836}, {857, 880}, {893, 956}, {969, 1002}};
        for (const auto& anRange : anRanges)
        {
            for (int32_t nDef = anRange[0]; nDef <= anRange[1]; ++nDef)
            {
                const SPRESETDEF* ptRow = PresetFindDef(nDef);
                for (int32_t nFile = 0; ptRow != nullptr && nFile < PRESET_FILES; ++nFile)
                {
                    if (ptRow->szFile[nFile][0] != '\0' && ptRow->szFile[nFile][1] != '\0')
                    {
                        m_vHeld.push_back(nullptr);
                        PresetLoadFile(&m_vHeld.back(), nullptr, ptRow->szFile[nFile]);
                    }
                }
            }
        }
    }
    ~HeldBorderFiles()
    {
        for (SDRLGFILE*& rptHeld : m_vHeld)
        {
            PresetFreeFile(&rptHeld);
        }
    }
    HeldBorderFiles(const HeldBorderFiles&) = delete;
    HeldBorderFiles& operator=(const HeldBorderFiles&) = delete;

private:
    std::vector<SDRLGFILE*> m_vHeld;
};

// Making an act's generator record, which lays out its outdoor levels (the
// act's level records are made with it), and freeing it again.
void BM_MakeActWithLayout(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    const auto bAct = static_cast<uint8_t>(tState.range(0));
    const HPALUPOOL hPool = PaluCreatePool("OutdoorBench");
    uint32_t dwSeed = 1;
    for (auto _ : tState)
    {
        SACT* ptAct = DungeonAllocAct(bAct, dwSeed++, 1, nullptr, 0, hPool, LEVEL_ID_NONE, nullptr, nullptr);
        benchmark::DoNotOptimize(ptAct);
        DungeonFreeAct(ptAct);
    }
    PaluFreePool(hPool);
}
BENCHMARK(BM_MakeActWithLayout)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Generating one outdoor level and freeing its rooms, new act seeds in turn.
void BM_GenerateOutdoorLevel(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    const HeldBorderFiles tHeld;
    const auto eLevel = static_cast<LEVELID>(tState.range(0));
    const auto bAct = static_cast<uint8_t>(tState.range(1));
    const HPALUPOOL hPool = PaluCreatePool("OutdoorBench");
    SACT* ptAct = DungeonAllocAct(bAct, 77, 1, nullptr, 0, hPool, LEVEL_ID_NONE, nullptr, nullptr);
    SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevel);
    uint32_t dwSeed = 1;
    int64_t nRooms = 0;
    for (auto _ : tState)
    {
        ptDrlg->dwLevelSeedBase = dwSeed++ * 2654435761U;
        DrlgGenerateLevel(ptLevel);
        nRooms += ptLevel->nRooms;
        DrlgFreeLevelData(hPool, ptLevel, 1);
    }
    tState.counters["rooms"] =
        benchmark::Counter(static_cast<double>(nRooms), benchmark::Counter::kAvgIterations);
    DungeonFreeAct(ptAct);
    PaluFreePool(hPool);
}
BENCHMARK(BM_GenerateOutdoorLevel)
    ->ArgsProduct({{2, 3, 4, 5, 6, 7}, {0}})
    ->Args({17, 0})
    ->Args({42, 1})
    ->Args({78, 2})
    ->ArgsProduct({{104, 105, 106, 108}, {3}})
    ->ArgsProduct({{110, 111, 112, 117}, {4}})
    ->Unit(benchmark::kMicrosecond);
// Each level of the desert and the jungle.
BENCHMARK(BM_GenerateOutdoorLevel)
    ->ArgsProduct({{41, 43, 44, 45, 46}, {1}})
    ->ArgsProduct({{76, 77, 79, 80, 81, 82, 83}, {2}})
    ->Unit(benchmark::kMicrosecond);

// Generating every outdoor level of an act from one act seed.
void BM_GenerateActOutdoors(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    const HeldBorderFiles tHeld;
    const auto bAct = static_cast<uint8_t>(tState.range(0));
    const HPALUPOOL hPool = PaluCreatePool("OutdoorBench");
    SACT* ptAct = DungeonAllocAct(bAct, 77, 1, nullptr, 0, hPool, LEVEL_ID_NONE, nullptr, nullptr);
    SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
    std::vector<SDRLGLEVEL*> vLevels;
    for (const LEVELID eLevel : sgvActLevels[bAct])
    {
        vLevels.push_back(DrlgGetLevel(ptDrlg, eLevel));
    }
    uint32_t dwSeed = 1;
    for (auto _ : tState)
    {
        ptDrlg->dwLevelSeedBase = dwSeed++ * 2654435761U;
        for (SDRLGLEVEL* ptLevel : vLevels)
        {
            DrlgGenerateLevel(ptLevel);
        }
        for (SDRLGLEVEL* ptLevel : vLevels)
        {
            DrlgFreeLevelData(hPool, ptLevel, 1);
        }
    }
    tState.counters["levels"] = static_cast<double>(vLevels.size());
    DungeonFreeAct(ptAct);
    PaluFreePool(hPool);
}
BENCHMARK(BM_GenerateActOutdoors)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
