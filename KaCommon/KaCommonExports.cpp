// Binds every exported operation to its ordinal. Callers outside the library
// find operations by ordinal through KaCommonGetExport.
#include "KaCommon/KaCommonExports.h"

#include <algorithm>
#include <array>

namespace
{

template <typename FN>
constexpr SKAEXPORT sExport(int nOrdinal, const char* szName, FN pfnFunction)
{
    return SKAEXPORT{nOrdinal, szName, reinterpret_cast<void*>(pfnFunction)};
}

// Sorted by ordinal; ordinals that share one body name the same function.
const auto sgcExports = std::to_array<SKAEXPORT>({
    SKAEXPORT{0, "reserved", nullptr},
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
