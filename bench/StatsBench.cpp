// Reading a stat through a unit that wears twelve items, and setting a stat
// whose change reaches the unit's change callback.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "support/ItemUnits.h"
#include "support/TestSupport.h"

namespace
{

constexpr int kRows = 200;
constexpr int kItems = 12;
constexpr int kStatsPerItem = 8;

// A data root with a stat table of kRows rows: stat 7 has the change callback.
struct SBENCHSTATS
{
    katest::ScratchDir tRoot;

    SBENCHSTATS()
    {
        std::ostringstream tText;
        tText << "stat\tfcallback\tsaved\n";
        for (int nRow = 0; nRow < kRows; ++nRow)
        {
            tText << "s" << nRow << '\t' << (nRow == STAT_MAX_LIFE ? "1" : "") << '\t'
                  << (nRow == STAT_MAX_LIFE ? "1" : "") << '\n';
        }
        tRoot.Write("DATA/GLOBAL/EXCEL/itemstatcost.txt", tText.str());
        PaluSetDataRoot(tRoot.Path().c_str());
        PaluSetOutputRoot(tRoot.Path().c_str());
        DataTablesSetCompileMode(0);
        DataTablesLoadItemStatCost(nullptr);
        DataTablesSetCompileMode(1);
    }

    ~SBENCHSTATS() { DataTablesFreeItemStatCost(); }
};

void sCountChange(void* pDatum, HUNIT, HUNIT, int32_t, int32_t, int32_t)
{
    ++*static_cast<int64_t*>(pDatum);
}

// A player wearing kItems items, each with kStatsPerItem stats of its own
// and a plain property list attached.
struct SWEARER
{
    HPALUPOOL hPool = PaluCreatePool("stats bench");
    HUNIT hPlayer = nullptr;
    std::vector<HUNIT> vItems;
    int64_t nCallbacks = 0;

    SWEARER()
    {
        hPlayer = UnitAllocRecord(hPool, UNIT_PLAYER);
        StatsAllocUnitList(hPlayer, 0, &sCountChange, &nCallbacks);
        for (int nItem = 0; nItem < kItems; ++nItem)
        {
            HUNIT hItem = katest::NewItem(hPool, 0);
            ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(1 + nItem % 10));
            for (int nStat = 0; nStat < kStatsPerItem; ++nStat)
            {
                StatsSetUnitStat(hItem, 20 + nStat * 3 + nItem % 3, 10 + nStat, 0);
            }
            StatsSetUnitStat(hItem, STAT_DEFENSE_VS_MISSILES, nItem + 1, 0);
            SSTATLIST* ptProperties = StatsAllocList(hPool, 0x40, 0, UNIT_ITEM, 0);
            StatsSetListStat(ptProperties, STAT_DEFENSE_VS_MISSILES, 100, 0);
            StatsSetListStat(ptProperties, STAT_MAX_LIFE, 5, 0);
            StatsAttachList(hItem, ptProperties, 1);
            StatsAttachItemList(hPlayer, hItem, 1);
            vItems.push_back(hItem);
        }
    }

    ~SWEARER() { PaluFreePool(hPool); }
};

void BM_StatsGetUnitStatTwelveItems(benchmark::State& tState)
{
    SBENCHSTATS tStats;
    SWEARER tWearer;
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(StatsGetUnitStat(tWearer.hPlayer, STAT_DEFENSE_VS_MISSILES, 0));
    }
    tState.counters["value"] = StatsGetUnitStat(tWearer.hPlayer, STAT_DEFENSE_VS_MISSILES, 0);
    tState.counters["full entries"] = StatsGetUnitFullStatCount(tWearer.hPlayer);
}
BENCHMARK(BM_StatsGetUnitStatTwelveItems);

// Set on the unit itself: one propagation step and one callback.
void BM_StatsSetUnitStatWithCallback(benchmark::State& tState)
{
    SBENCHSTATS tStats;
    SWEARER tWearer;
    int32_t nValue = 0;
    for (auto _ : tState)
    {
        nValue = (nValue + 1) & 0xFFFF;
        benchmark::DoNotOptimize(StatsSetUnitStat(tWearer.hPlayer, STAT_MAX_LIFE, nValue + 1, 0));
    }
    tState.counters["callbacks"] = static_cast<double>(tWearer.nCallbacks);
}
BENCHMARK(BM_StatsSetUnitStatWithCallback);

// Set in an item's property list: the change travels two levels up.
void BM_StatsSetItemListStatWithCallback(benchmark::State& tState)
{
    SBENCHSTATS tStats;
    SWEARER tWearer;
    SSTATLIST* ptProperties = StatsGetListByFlags(tWearer.vItems[5], 0x40);
    int32_t nValue = 0;
    for (auto _ : tState)
    {
        nValue = (nValue + 1) & 0xFFFF;
        benchmark::DoNotOptimize(StatsSetListStat(ptProperties, STAT_MAX_LIFE, nValue + 1, 0));
    }
    tState.counters["callbacks"] = static_cast<double>(tWearer.nCallbacks);
}
BENCHMARK(BM_StatsSetItemListStatWithCallback);

} // namespace

BENCHMARK_MAIN();
