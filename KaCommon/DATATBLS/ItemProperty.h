#pragma once
// One property entry as the item tables hold it (affixes, qualities, gems,
// unique and set items, sets, rune words), and the helpers of the loaders of
// such tables.
#include <cstddef>
#include <cstdint>
#include "KaCommon/DATATBLS/DataTbls.h"

// A property row with its parameter and value range, 16 bytes in every row
// layout that holds one.
struct SPROPERTY
{
    int32_t nProperty; // row of the properties table; negative: no property
    int32_t nParam;    // a skill, a period, a class, a fixed value
    int32_t nModMin;
    int32_t nModMax;
};
static_assert(sizeof(SPROPERTY) == 16);
static_assert(offsetof(SPROPERTY, nProperty) == 0);
static_assert(offsetof(SPROPERTY, nParam) == 4);
static_assert(offsetof(SPROPERTY, nModMin) == 8);
static_assert(offsetof(SPROPERTY, nModMax) == 12);

// The four columns of one property entry, for SCOLUMNLIST::Group: the
// property name (kind 19 in the properties link table), the parameter (kind
// 25 with the item tables' parameter callback, or a plain integer when
// bPlainParam is set) and the minimum and maximum (kind 2). The names hold
// "%s" for the entry's number or label ("prop%s", "par%s", "min%s", "max%s").
SCOLUMNLIST<SPROPERTY> DataTablesPropertyColumns(const char* szCode, const char* szParam, const char* szMin,
                                                 const char* szMax, bool bPlainParam = false);

// Makes a fixed text field of a loaded row end inside the field (compiled
// files are outside input).
template <size_t SIZE> void DataTablesTerminateText(char (&szText)[SIZE])
{
    szText[SIZE - 1] = '\0';
}

// The string id of a key in 16 bits, 0 when unknown or empty.
uint16_t DataTablesGetStringId16(const char* szKey);
