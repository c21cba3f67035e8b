#pragma once
// The export table of KaGame: every exported operation by ordinal.
#include <span>

#include "KaCommon/KaCommonExports.h"

// The whole table, sorted by ordinal.
std::span<const SKAEXPORT> KaGameGetExportTable();

// The address exported under an ordinal, or null.
extern "C" void* KaGameGetExport(int nOrdinal);
