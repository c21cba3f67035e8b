// Writing and reading a typical magic item in the save form: a sword with a
// prefix and a suffix, durability and six property stats, two of them a group.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Stats/Stats.h"
#include "Platform/KaLang/KaLang.h"
#include "Platform/Palu/Palu.h"
#include "tools/ExpField/ExpFieldWriter.h"

namespace
{

// The bundled tables, translated into a temporary folder and loaded again.
struct SBENCHTABLES
{
    std::filesystem::path tOut;

    SBENCHTABLES()
    {
        const char* szSource = std::getenv("KA_SOURCE_DIR");
        const std::filesystem::path tSource =
            szSource != nullptr ? std::filesystem::path(szSource)
                                : std::filesystem::path(__FILE__).parent_path().parent_path();
        tOut = std::filesystem::temp_directory_path() / "ka-bench-itemstream";
        std::filesystem::create_directories(tOut);
        PaluSetDataRoot((tSource / "data").c_str());
        PaluSetOutputRoot(tOut.c_str());
        std::string sError;
        ExpFieldBuildBundled((tSource / "data").string(), tOut.string(), &sError);
        KaLangLoadStrings(nullptr);
        DataTablesSetCompileMode(0);
        DataTablesLoadAll(nullptr, 0, 0);
        DataTablesFreeAll();
        DataTablesSetCompileMode(1);
        DataTablesLoadAll(nullptr, 0, 0);
    }

    ~SBENCHTABLES()
    {
        DataTablesFreeAll();
        KaLangFreeStrings();
        std::error_code tError;
        std::filesystem::remove_all(tOut, tError);
    }
};

HUNIT sNewItem(HPALUPOOL hPool, int nClass)
{
    HUNIT hItem = UnitAllocRecord(hPool, UNIT_ITEM);
    hItem->nClass = nClass;
    ITEMSDataInit(hPool, hItem);
    UnitAllocStaticPath(hItem);
    StatsAllocUnitList(hItem, 0, nullptr, nullptr);
    return hItem;
}

HUNIT sMagicSword(HPALUPOOL hPool)
{
    HUNIT hItem = sNewItem(hPool, DataTablesGetItemIndexByCode(PaluMakeCode("lsd")));
    const SMAGICITEMMODSDATATBLDESC* ptAffixes = DataTablesGetMagicAffixDesc();
    const auto nSuffixes = static_cast<int32_t>(ptAffixes->ptPrefix - ptAffixes->ptSuffix);
    ITEMSSetItemQuality(hItem, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetItemLevel(hItem, 24);
    ITEMSSetInvPage(hItem, 0);
    ITEMSSetMagicPrefix(hItem, static_cast<uint16_t>(nSuffixes + 2), 0);
    ITEMSSetMagicSuffix(hItem, 3, 0);
    hItem->dwInitSeed = 0x5EED;
    StatsSetUnitStat(hItem, 73, 40, 0);
    StatsSetUnitStat(hItem, 72, 37, 0);
    SSTATLIST* ptList = StatsAllocList(hPool, 0x40, 0, UNIT_ITEM, 0);
    StatsAttachList(hItem, ptList, 1);
    StatsSetListStat(ptList, 17, 35, 0);
    StatsSetListStat(ptList, 18, 35, 0);
    StatsSetListStat(ptList, 19, 40, 0);
    StatsSetListStat(ptList, 39, 15, 0);
    StatsSetListStat(ptList, 48, 3, 0);
    StatsSetListStat(ptList, 49, 9, 0);
    return hItem;
}

void BM_WriteMagicItemSave(benchmark::State& tState)
{
    SBENCHTABLES tTables;
    HPALUPOOL hPool = PaluCreatePool("item stream bench");
    HUNIT hItem = sMagicSword(hPool);
    std::vector<uint8_t> vBuffer(1024);
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(ITEMSWriteToBitStream(hItem, vBuffer.data(), 1024, 1, 1, 0));
    }
    tState.SetItemsProcessed(tState.iterations());
    PaluFreePool(hPool);
}
BENCHMARK(BM_WriteMagicItemSave);

void BM_ReadMagicItemSave(benchmark::State& tState)
{
    SBENCHTABLES tTables;
    HPALUPOOL hPool = PaluCreatePool("item stream bench");
    HUNIT hItem = sMagicSword(hPool);
    std::vector<uint8_t> vBuffer(1024);
    const uint32_t nBytes = ITEMSWriteToBitStream(hItem, vBuffer.data(), 1024, 1, 1, 0);
    HUNIT hRead = sNewItem(hPool, 0);
    int32_t nError = 0;
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(
            ITEMSReadFromBitStream(hRead, vBuffer.data(), nBytes, 1, nullptr, 96, &nError));
    }
    if (nError != 0)
    {
        tState.SkipWithError("the item was refused");
    }
    tState.SetItemsProcessed(tState.iterations());
    PaluFreePool(hPool);
}
BENCHMARK(BM_ReadMagicItemSave);

} // namespace

BENCHMARK_MAIN();
