// Binds every exported operation to its ordinal. Callers outside the library
// find operations by ordinal through KaCommonGetExport.
#include "KaCommon/KaCommonExports.h"

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"

namespace
{

template <typename FN>
constexpr SKAEXPORT sExport(int nOrdinal, const char* szName, FN pfnFunction)
{
    return SKAEXPORT{nOrdinal, szName, reinterpret_cast<void*>(pfnFunction)};
}

// Sorted by ordinal (a test checks it); ordinals that share one body name the same function.
const auto sgcExports = std::to_array<SKAEXPORT>({
    SKAEXPORT{0, "reserved", nullptr},
    sExport(10575, "DataTablesFreeAll", &DataTablesFreeAll),
    sExport(10576, "DataTablesLoadAll", &DataTablesLoadAll),
    sExport(10578, "DataTablesLoadTable", &DataTablesLoadTable),
    sExport(10579, "DataTablesFreeTable", &DataTablesFreeTable),
    sExport(10580, "DataTablesWriteBinFile", &DataTablesWriteBinFile),
    sExport(10593, "DataTablesGetCharStatsTable", &DataTablesGetCharStatsTable),
    sExport(10628, "DataTablesGetExperienceForLevel", &DataTablesGetExperienceForLevel),
    sExport(10629, "DataTablesGetMaxLevel", &DataTablesGetMaxLevel),
    sExport(10630, "DataTablesGetLevelFromExperience", &DataTablesGetLevelFromExperience),
    sExport(10655, "DataTablesGetDifficultyLevel", &DataTablesGetDifficultyLevel),
    sExport(10667, "DataTablesTransformStub", &DataTablesTransformStub),
    sExport(11242, "DataTablesSetCompileMode", &DataTablesSetCompileMode),
    sExport(11249, "DataTablesGetExpRatio", &DataTablesGetExpRatio),
    sExport(11255, "DataTablesGetCompCode", &DataTablesGetCompCode),
});

} // namespace

std::span<const SKAEXPORT> KaCommonGetExportTable()
{
    return std::span<const SKAEXPORT>(sgcExports).subspan(1);
}

extern "C" void* KaCommonGetExport(int nOrdinal)
{
    const auto tTable = KaCommonGetExportTable();
    const auto itFound = std::lower_bound(tTable.begin(), tTable.end(), nOrdinal,
                                          [](const SKAEXPORT& tEntry, int n) { return tEntry.nOrdinal < n; });
    if (itFound == tTable.end() || itFound->nOrdinal != nOrdinal)
    {
        return nullptr;
    }
    return itFound->pAddress;
}
