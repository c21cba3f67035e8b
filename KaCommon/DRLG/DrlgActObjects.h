#pragma once
// The act object lists: per act, the object classes that small object ids of
// map files and the wilderness generator name.
#include <cstdint>

constexpr int DRLG_ACT_OBJECT_LISTS = 5;
constexpr int DRLG_ACT_OBJECTS = 150;

// Entry nIndex of the act's list, read directly (0 past the list's end); only
// the low 8 bits of the act count. 0 for an act above 4 or an index outside
// 0..149.
int32_t DrlgGetActObject(int32_t nAct, int32_t nIndex);
// The entries of the act's list before its first 0 (at most 150); 0 for an
// act above 4. Only the low 8 bits of the act count.
int32_t DrlgGetActObjectCount(int32_t nAct);
