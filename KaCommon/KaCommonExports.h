#pragma once
// The export table of KaCommon: every exported operation by ordinal.
#include <algorithm>
#include <span>

struct SKAEXPORT
{
    int nOrdinal;
    const char* szName;
    void* pAddress;
};

// The address of an ordinal in a table sorted by ordinal, or null.
inline void* KaFindExport(std::span<const SKAEXPORT> tTable, int nOrdinal)
{
    const auto itFound = std::lower_bound(tTable.begin(), tTable.end(), nOrdinal,
                                          [](const SKAEXPORT& tEntry, int n) { return tEntry.nOrdinal < n; });
    if (itFound == tTable.end() || itFound->nOrdinal != nOrdinal)
    {
        return nullptr;
    }
    return itFound->pAddress;
}

// The whole table, sorted by ordinal.
std::span<const SKAEXPORT> KaCommonGetExportTable();

// The address exported under an ordinal, or null.
extern "C" void* KaCommonGetExport(int nOrdinal);
