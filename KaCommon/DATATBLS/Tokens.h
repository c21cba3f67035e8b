#pragma once
// The token tables: the short graphics tokens of player, monster and object
// kinds and modes, of the composite components and of the armor types.
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"

constexpr int TOKEN_NAME_SIZE = 32;

// One row of every token table (the compiled row format).
struct STOKENSTATS
{
    char szName[TOKEN_NAME_SIZE];      // 0  "name"
    uint32_t dwToken;                  // 32 "token"
    uint8_t nDirections[NUM_MONMODES]; // 36 "DT_Dir" .. "RN_Dir", monmode only
};
static_assert(sizeof(STOKENSTATS) == 52);
static_assert(offsetof(STOKENSTATS, dwToken) == 32);
static_assert(offsetof(STOKENSTATS, nDirections) == 36);

// The rows of one unit type's kinds and modes.
struct STOKENDATATBLDESC
{
    int32_t nTokenStats;       // rows the accessors accept
    STOKENSTATS* ptTokenStats; // the block of rows
    STOKENSTATS* ptTypeStats;  // the kind rows
    STOKENSTATS* ptModeStats;  // the mode rows
};

// The kind of a token lookup.
constexpr int TOKEN_KIND_TYPE = 0;
constexpr int TOKEN_KIND_MODE = 1;

void DataTablesLoadPlayerTokens(void* pArchive);
void DataTablesLoadMonsterModes(void* pArchive);
void DataTablesLoadObjectTokens(void* pArchive);
void DataTablesLoadCompositTokens(void* pArchive);
void DataTablesLoadArmorTypes(void* pArchive);
void DataTablesFreeTokens();

STOKENDATATBLDESC* DataTablesGetPlayerTokenDesc();
STOKENDATATBLDESC* DataTablesGetMonsterTokenDesc();
STOKENDATATBLDESC* DataTablesGetObjectTokenDesc();
// The row of a kind (0) or mode (1), or null (see the table rules).
STOKENSTATS* DataTablesGetPlayerTokens(int nIndex, int nKind);
STOKENSTATS* DataTablesGetMonsterTokens(int nIndex, int nKind);
STOKENSTATS* DataTablesGetObjectTokens(int nIndex, int nKind);
// The "composit" row of a component 0..15, or null.
STOKENSTATS* DataTablesGetComponentToken(int eComponent);
// The "armtype" row, or null.
STOKENSTATS* DataTablesGetArmorToken(int nIndex);
