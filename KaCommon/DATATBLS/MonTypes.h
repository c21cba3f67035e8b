#pragma once
// Monster types ("montype") with their equivalence matrix, and the monster
// property sets ("monprop") that monster classes carry.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int NUM_MONTYPE_EQUIVS = 3;
constexpr int NUM_MONPROP_SLOTS = 6;
constexpr int NUM_MONPROP_DIFFICULTIES = 3;

// One row of "montype".
struct SMONTYPESTATS
{
    int16_t wType;                      // 0 "type"
    int16_t nEquiv[NUM_MONTYPE_EQUIVS]; // 2 "equiv1" .. "equiv3"
    uint16_t wStrSing;                  // 8 "strsing"
    uint16_t wStrPlur;                  // 10 "strplur"
};
static_assert(sizeof(SMONTYPESTATS) == 12);
static_assert(offsetof(SMONTYPESTATS, nEquiv) == 2);
static_assert(offsetof(SMONTYPESTATS, wStrSing) == 8);

// One property of a property set.
struct SMONPROP
{
    int32_t nProp; // properties row, -1 none
    int32_t nPar;
    int32_t nMin;
    int32_t nMax;
};
static_assert(sizeof(SMONPROP) == 16);

// One row of "monprop": six properties for each difficulty, then their chances.
struct SMONPROPSTATS
{
    int32_t dwId;                                                 // 0   "Id"
    SMONPROP tProps[NUM_MONPROP_DIFFICULTIES][NUM_MONPROP_SLOTS]; // 4   at 4 + 16q
    uint8_t nChance[NUM_MONPROP_DIFFICULTIES][NUM_MONPROP_SLOTS]; // 292 at 292 + q
    uint8_t nPad310[2];                                           // 310
};
static_assert(sizeof(SMONPROPSTATS) == 312);
static_assert(offsetof(SMONPROPSTATS, tProps) == 4);
static_assert(offsetof(SMONPROPSTATS, nChance) == 292);

// Whether type a counts as type b, by the loaded matrix (0 outside it).
int DataTablesMonTypeIsA(int nType, int nOfType);

// Loads "montype" and builds the equivalence matrix; a type whose
// equivalents lead back to itself ends the process.
void DataTablesLoadMonTypes(void* pArchive);
void DataTablesFreeMonTypes();
void DataTablesLoadMonProps(void* pArchive);
void DataTablesFreeMonProps();
