// Writing and reading a typical magic item in the save form: a sword with a
// prefix and a suffix, durability and six property stats, two of them a group.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Stats/Stats.h"
#include "Platform/Palu/Palu.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"

namespace
{

// Times a magic sword being written to the bit stream and read back. sMagicSword builds the same
// item for both benchmarks: the writer puts it into one buffer again and again, while the reader
// writes it once and then parses those bytes repeatedly into a single target item. The items live
// in the pool, so it is freed only after their last use.
HUNIT sMagicSword(HPALUPOOL hPool)
{
    HUNIT hItem = katest::NewItem(hPool, "lsd");
    const SMAGICITEMMODSDATATBLDESC* ptAffixes = DataTablesGetMagicAffixDesc();
    // The suffix rows lie before the prefix rows, so the distance between the two pointers is the
    // number of suffixes. Affix numbers run through both: with 700 suffixes, nSuffixes + 2 would
    // be 702, while suffix 3 needs no offset.
    const auto nSuffixes = static_cast<int32_t>(ptAffixes->ptPrefix - ptAffixes->ptSuffix);
    ITEMSSetItemQuality(hItem, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetItemLevel(hItem, 24);
    ITEMSSetInvPage(hItem, 0);
    ITEMSSetMagicPrefix(hItem, static_cast<uint16_t>(nSuffixes + 2), 0);
    ITEMSSetMagicSuffix(hItem, 3, 0);
    hItem->dwInitSeed = 0x5EED;
    StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, 40, 0);
    StatsSetUnitStat(hItem, STAT_DURABILITY, 37, 0);
    // The property stats go into a list of their own attached to the item, whereas the durability
    // above is set on the item itself.
    SSTATLIST* ptList = StatsAllocList(hPool, 0x40, 0, UNIT_ITEM, 0);
    StatsAttachList(hItem, ptList, 1);
    StatsSetListStat(ptList, STAT_MAX_DAMAGE_PERCENT, 35, 0);
    StatsSetListStat(ptList, STAT_MIN_DAMAGE_PERCENT, 35, 0);
    StatsSetListStat(ptList, STAT_ATTACK_RATING, 40, 0);
    StatsSetListStat(ptList, STAT_FIRE_RESIST, 15, 0);
    StatsSetListStat(ptList, STAT_FIRE_MIN_DAMAGE, 3, 0);
    StatsSetListStat(ptList, STAT_FIRE_MAX_DAMAGE, 9, 0);
    return hItem;
}

void BM_WriteMagicItemSave(benchmark::State& tState)
{
    katest::BundledTables tTables;
    HPALUPOOL hPool = PaluCreatePool("item stream bench");
    HUNIT hItem = sMagicSword(hPool);
    std::vector<uint8_t> vBuffer(1024);
    for (auto _ : tState)
    {
        // DoNotOptimize keeps the result in use, so the compiler cannot drop it as unneeded.
        benchmark::DoNotOptimize(ITEMSWriteToBitStream(hItem, vBuffer.data(), 1024, 1, 1, 0));
    }
    tState.SetItemsProcessed(tState.iterations());
    PaluFreePool(hPool);
}
BENCHMARK(BM_WriteMagicItemSave);

void BM_ReadMagicItemSave(benchmark::State& tState)
{
    katest::BundledTables tTables;
    HPALUPOOL hPool = PaluCreatePool("item stream bench");
    HUNIT hItem = sMagicSword(hPool);
    std::vector<uint8_t> vBuffer(1024);
    // The reader is given the length actually written, not the 1024 bytes of the buffer.
    const uint32_t nBytes = ITEMSWriteToBitStream(hItem, vBuffer.data(), 1024, 1, 1, 0);
    HUNIT hRead = katest::NewItem(hPool, 0);
    int32_t nError = 0;
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(
            ITEMSReadFromBitStream(hRead, vBuffer.data(), nBytes, 1, nullptr, 96, &nError));
    }
    // Checked once after the loop, so that the test adds nothing to the measured time.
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
