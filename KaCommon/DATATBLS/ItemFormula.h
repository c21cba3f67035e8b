#pragma once
// The item tables' callback columns: the formula columns of the base item
// tables, compiled into the item code buffer ("itemscode"), and the
// parameter columns of the affix, unique, set, gem and rune word tables,
// which hold a number or the name of a skill, a monster type or a state.
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// Formula functions of the item tables, in the numbering the item formula
// evaluator's function table uses.
enum ITEMFORMULAFUNC
{
    ITEMFUNC_MIN = 0,
    ITEMFUNC_MAX = 1,
    ITEMFUNC_RAND = 2,
    ITEMFUNC_STAT = 3,
    NUM_ITEMFUNCS = 4,
};

// Named references inside "stat" that are not stat names.
constexpr int ITEMFORMULA_REF_BASE = 1;
constexpr int ITEMFORMULA_REF_MOD = 2;

// Compile callbacks handed to PaluCompileFormula for the item formula columns.
// The arguments of "stat" (position 1) always come back as constants.
int sDataTablesItemFuncIndex(const char* szName);
int sDataTablesItemFuncArgs(int nFunction);
int sDataTablesItemRefResolve(const char* szReference, int* pbIsRow, int nPosition, int nFunction);

// Kind 25 callback of the item formula columns (`calc1` .. `calc3`, `len`,
// `spelldesccalc`): the position of the compiled code in the item code
// buffer, or -1 for an empty cell or one that does not compile.
void sDataTablesItemsFormula(const char* szText, void* pRow, int32_t nOffset);

// Kind 25 callback of the parameter columns: an empty cell stores 0; a cell
// that begins with '-' or a digit stores its decimal value; any other text is
// looked up as a skill, then a monster type, then a state name (each table
// only when its link table exists). An unknown name stores 0 and logs
// "Failed to parse '<text>' line <row>".
void sDataTablesParseModParam(const char* szText, void* pRow, int32_t nOffset);
