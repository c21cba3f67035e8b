#pragma once
// The rune words table "runes": sequences of up to six runes that, socketed in
// order into an item of an allowed type, give it a name and properties. The
// matcher (item rules) walks every row through the descriptor record.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemProperty.h"

constexpr int RUNE_WORD_ITEM_TYPES = 6;
constexpr int RUNE_WORD_EXCLUDED_TYPES = 3;
constexpr int RUNE_WORD_RUNES = 6;
constexpr int RUNE_WORD_PROPERTIES = 7;

// One row of "runes", 288 bytes; also the compiled file's row layout. The
// name's string id is set after every load.
struct SRUNEWORD
{
    char szName[64];                             // 0   `name`: string key of the word's name
    char szRuneName[64];                         // 64  `rune name`
    uint8_t bComplete;                           // 128 `complete`: nonzero takes part in matching
    uint8_t bServer;                             // 129 `server`
    uint16_t wStringId;                          // 130 string id of `name` (0 when unknown)
    uint8_t abUnused132[2];                      // 132
    int16_t nIType[RUNE_WORD_ITEM_TYPES];        // 134 `itype1` .. `itype6`
    int16_t nEType[RUNE_WORD_EXCLUDED_TYPES];    // 146 `etype1` .. `etype3`
    int32_t nRunes[RUNE_WORD_RUNES];             // 152 `rune1` .. `rune6`: base items; ends at 0 or less
    SPROPERTY tProperties[RUNE_WORD_PROPERTIES]; // 176 `t1code1`/`t1param1`/`t1min1`/`t1max1` .. 7
};
static_assert(sizeof(SRUNEWORD) == 288);
static_assert(offsetof(SRUNEWORD, szName) == 0);
static_assert(offsetof(SRUNEWORD, szRuneName) == 64);
static_assert(offsetof(SRUNEWORD, bComplete) == 128);
static_assert(offsetof(SRUNEWORD, bServer) == 129);
static_assert(offsetof(SRUNEWORD, wStringId) == 130);
static_assert(offsetof(SRUNEWORD, nIType) == 134);
static_assert(offsetof(SRUNEWORD, nEType) == 146);
static_assert(offsetof(SRUNEWORD, nRunes) == 152);
static_assert(offsetof(SRUNEWORD, tProperties) == 176);

// The descriptor record: row count, then the rows. Its address is exported,
// so the field order is fixed.
struct SRUNEWORDSDESC
{
    int32_t nSize;
    SRUNEWORD* ptRuneWords;
};

// Loads "runes" (after the base items, item types and properties) and creates
// hRuneWordLink; warns for every server-only "runessrv" file in the data.
void DataTablesLoadRuneWords(void* pArchive);
// Frees the rows and hRuneWordLink and clears the record.
void DataTablesFreeRuneWords();

SRUNEWORDSDESC* DataTablesGetRuneWordsDesc();
// Row 0 .. nSize - 1; any other index fails an assertion.
SRUNEWORD* DataTablesGetRuneWord(int nIndex);
// Copies a row into position nIndex, growing the table (zeroed rows) first
// when nIndex is not below nSize. A negative index, a null row or a size that
// cannot be held is refused and logged.
void DataTablesSetRuneWord(int nIndex, const SRUNEWORD* ptRow);
