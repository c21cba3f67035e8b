// Loading a large table from its compiled form against translating its text,
// and closing a long chain of item types into their matrix.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "support/TestSupport.h"

namespace
{

constexpr int kRows = 20000;
constexpr int kIntColumns = 98;

// A row the size of a base item row.
struct SBENCHROW
{
    char szName[32];
    int32_t anValue[kIntColumns];
};
static_assert(sizeof(SBENCHROW) == 424);

// A data root holding one text table of kRows rows, and its column list.
struct SBENCHTABLE
{
    katest::ScratchDir tRoot;
    std::vector<std::string> vNames;
    SCOLUMNLIST<SBENCHROW> tColumns;

    SBENCHTABLE()
    {
        vNames.push_back("name");
        for (int nColumn = 0; nColumn < kIntColumns; ++nColumn)
        {
            vNames.push_back("value " + std::to_string(nColumn));
        }
        tColumns.Text("name", &SBENCHROW::szName)
            .Numbered("value %d", FIELDTYPE_INT32, &SBENCHROW::anValue, 0);

        std::ostringstream tText;
        for (size_t nColumn = 0; nColumn < vNames.size(); ++nColumn)
        {
            tText << vNames[nColumn] << (nColumn + 1 < vNames.size() ? '\t' : '\n');
        }
        for (int nRow = 0; nRow < kRows; ++nRow)
        {
            tText << "row number " << nRow;
            for (int nColumn = 0; nColumn < kIntColumns; ++nColumn)
            {
                tText << '\t' << (nRow * 7 + nColumn * 13) % 100000 - 5000;
            }
            tText << '\n';
        }
        tRoot.Write("DATA/GLOBAL/EXCEL/big.txt", tText.str());
        PaluSetDataRoot(tRoot.Path().c_str());
        PaluSetOutputRoot(tRoot.Path().c_str());
    }
};

SBENCHTABLE& sBenchTable()
{
    static SBENCHTABLE stTable;
    return stTable;
}

void sLoad(benchmark::State& tState, int bNormalMode)
{
    SBENCHTABLE& tTable = sBenchTable();
    DataTablesSetCompileMode(0);
    SBENCHROW* ptRows = nullptr;
    int nRows = 0;
    DataTablesLoadRows(nullptr, "big", tTable.tColumns, ptRows, nRows);
    DataTablesFreeRows(ptRows, nRows);
    DataTablesSetCompileMode(bNormalMode);
    for (auto _ : tState)
    {
        DataTablesLoadRows(nullptr, "big", tTable.tColumns, ptRows, nRows);
        benchmark::DoNotOptimize(ptRows);
        DataTablesFreeRows(ptRows, nRows);
    }
    DataTablesSetCompileMode(1);
    tState.SetItemsProcessed(tState.iterations() * kRows);
}

void BM_LoadCompiledTable(benchmark::State& tState)
{
    sLoad(tState, 1);
}

void BM_TranslateTextTable(benchmark::State& tState)
{
    sLoad(tState, 0);
}

// Item types loaded from their compiled form: n types, each a kind of the
// one before, so the matrix holds n^2 / 2 bits.
void BM_LoadChainedItemTypes(benchmark::State& tState)
{
    const int nTypes = static_cast<int>(tState.range(0));
    // Codes of four characters: 'c' and three base-36 digits.
    const auto sCode = [](int nType)
    {
        constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        return std::string{'c', kDigits[nType / 1296 % 36], kDigits[nType / 36 % 36], kDigits[nType % 36]};
    };
    std::ostringstream tText;
    tText << "code\tequiv1\n";
    for (int nType = 0; nType < nTypes; ++nType)
    {
        tText << sCode(nType) << '\t' << (nType > 1 ? sCode(nType - 1) : "") << '\n';
    }
    sBenchTable().tRoot.Write("DATA/GLOBAL/EXCEL/itemtypes.txt", tText.str());
    DataTablesSetCompileMode(0);
    DataTablesLoadItemTypes(nullptr);
    DataTablesFreeItemTypes();
    DataTablesSetCompileMode(1);
    for (auto _ : tState)
    {
        DataTablesLoadItemTypes(nullptr);
        benchmark::DoNotOptimize(sgtDataTables.pdwItemTypeEquiv);
        DataTablesFreeItemTypes();
    }
    tState.SetItemsProcessed(tState.iterations() * nTypes);
}

BENCHMARK(BM_LoadCompiledTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadChainedItemTypes)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateTextTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
