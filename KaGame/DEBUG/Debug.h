#pragma once
// Debugging exports on the game in slot 1, and the empty hooks the damage
// code calls.
//
// Debug-only: the unit, act and room pointers these answer point into the
// slot-1 game. They stay valid only while that game lives, and reading
// through them is not safe while a worker thread or the frame driver runs
// that game: use them on a stopped server or from the thread that drives it.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

uint32_t SrvDebugInitSeed();
HUNIT DebugFindUnit(int32_t eType, uint32_t dwUnitId);
SACT* DebugGetAct(int32_t nAct);
int32_t DebugCountMonsters();
HROOM DebugGetRoomAt(int32_t nAct, int32_t nX, int32_t nY);
void DebugQuestHook();

// The damage code's hooks; they do nothing.
void DebugDamageHook(HUNIT hUnit, int32_t nValueA, int32_t nValueB);
void DebugDamageHookNamed(HUNIT hUnit, int32_t nValueA, int32_t nValueB, const char* szName);
void DebugDamageHookValues(HUNIT hUnit, int32_t nValue1, int32_t nValue2, int32_t nValue3, int32_t nValue4,
                           int32_t nValue5, int32_t nValue6);
