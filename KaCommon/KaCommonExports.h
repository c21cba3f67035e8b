#pragma once
// The export table of KaCommon: every exported operation by ordinal.
#include <span>

struct SKAEXPORT
{
    int nOrdinal;
    const char* szName;
    void* pAddress;
};

// The whole table, sorted by ordinal.
std::span<const SKAEXPORT> KaCommonGetExportTable();

// The address exported under an ordinal, or null.
extern "C" void* KaCommonGetExport(int nOrdinal);
