#pragma once
// Item units of the loaded base item table, made as the game makes a new
// item before it places it.
#include <cstdint>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/UNITS/Units.h"

namespace katest
{

// The base row index of an item code, -1 when the loaded table has none.
int ItemIndex(const char* szCode);
// The base row of an item code, null when the loaded table has none.
SITEMSTATS* ItemRow(const char* szCode);

// A new item unit of the base row from the pool: item data, a static
// position and a unit list; quality normal, item level 1. The pool owns it.
HUNIT NewItem(HPALUPOOL hPool, int32_t nClass);
// The same for the row of an item code (class -1 when the code is unknown).
HUNIT NewItem(HPALUPOOL hPool, const char* szCode);

} // namespace katest
