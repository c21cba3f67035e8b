#pragma once
// The properties table "properties": how each property that an item table
// grants turns into stats, in up to seven steps of a property function, a
// stat and two small values.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// The steps of one property.
constexpr int PROPERTY_STEPS = 7;

// One row of "properties", 46 bytes; also the compiled file's row layout.
// Step j is the j-th entry of each array.
struct SPROPERTYSTATS
{
    uint16_t wCode;                 // 0   `code`, the row's own index
    uint8_t anSet[PROPERTY_STEPS];  // 2   `set1` .. `set7`
    uint8_t bUnused9;               // 9
    int16_t anVal[PROPERTY_STEPS];  // 10  `val1` .. `val7`
    uint8_t anFunc[PROPERTY_STEPS]; // 24  `func1` .. `func7` (0: no step)
    uint8_t bUnused31;              // 31
    int16_t anStat[PROPERTY_STEPS]; // 32  `stat1` .. `stat7` (-1 none)
};
static_assert(sizeof(SPROPERTYSTATS) == 46);
static_assert(offsetof(SPROPERTYSTATS, wCode) == 0);
static_assert(offsetof(SPROPERTYSTATS, anSet) == 2);
static_assert(offsetof(SPROPERTYSTATS, anVal) == 10);
static_assert(offsetof(SPROPERTYSTATS, anFunc) == 24);
static_assert(offsetof(SPROPERTYSTATS, anStat) == 32);

// Load-all step: creates the property code link table and loads
// "properties" into sgtDataTables (rows, count).
void DataTablesLoadProperties(void* pArchive);
// Free-all step: frees the rows and the link table.
void DataTablesFreeProperties();

// The row of a property, or null for a number outside the table.
const SPROPERTYSTATS* DataTablesGetPropertyStats(int nProperty);
