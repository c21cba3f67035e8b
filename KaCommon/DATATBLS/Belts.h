#pragma once
// The belts table: for every belt kind and game resolution, the number of
// belt slots and the rectangle each slot is drawn in.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/InventoryTable.h"

// Belt kinds per resolution; row of kind b at resolution r is b + 7r.
constexpr int NUM_BELT_STATS = 7;
constexpr int NUM_BELT_BOXES = 16;
// The belt kind whose slots exist when no belt is worn.
constexpr int BELT_KIND_NONE = 2;

// One slot rectangle (left, right, top, bottom), also the output of
// DataTablesGetBeltBox.
using SBELTBOX = SINVENTORYRECT;

// One row of "belts" (264 bytes, the compiled file format).
struct SBELTINITSTATS
{
    uint8_t abUnused0[4];                // 0
    uint8_t nNumBoxes;                   // 4  `numboxes`
    uint8_t abUnused5[3];                // 5
    SBELTBOX ptBoxStats[NUM_BELT_BOXES]; // 8  `box1left` .. `box16bottom`
};
static_assert(sizeof(SBELTINITSTATS) == 264);
static_assert(offsetof(SBELTINITSTATS, nNumBoxes) == 4);
static_assert(offsetof(SBELTINITSTATS, ptBoxStats) == 8);
static_assert(offsetof(SBELTINITSTATS, ptBoxStats) + 15 * sizeof(SBELTBOX) + offsetof(SBELTBOX, nBottom) ==
              260);

// Load-all step: loads "belts"; a row count whose half is not 7 ends the process.
void DataTablesLoadBelts(void* pArchive);
void DataTablesFreeBelts();

// Copies the row of the belt kind (0..6) at the resolution (0..1). A missing
// table or a kind or resolution outside those ranges ends the process.
void DataTablesGetBeltData(int nBeltKind, int nResolution, SBELTINITSTATS* ptBeltData);
// Copies the rectangle of slot 0..15 of that row and answers its bottom edge;
// ends the process as above, and for a slot outside 0..15 or a null output.
int32_t DataTablesGetBeltBox(int nBeltKind, int nResolution, SBELTBOX* ptBoxStats, int nBox);
// The number of slots of a belt kind at the first resolution (at most 16); 0
// when the table is not loaded or the kind lies outside 0..6.
int32_t DataTablesGetBeltBoxCount(int nBeltKind);
