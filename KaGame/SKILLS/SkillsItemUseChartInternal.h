#pragma once
// The handlers of the item-use chart (row n, half A or B: sItemUseFunc with n in two digits and the letter),
// by the source file that holds them.
//
// Filling a slot replaces its null constant here by the handler's
// declaration, e.g.
//   int32_t sItemUseFunc05B(SGAMEDATA*, HUNIT, HUNIT, HUNIT, int32_t, int32_t, int32_t);
// and defines the handler in the source file its group names. Each group
// is kept apart from the next by its comment line, so that the groups can
// be built independently.
#include <cstdint>

#include "KaGame/SKILLS/SkillsInternal.h"

// SkillItem: item use
int32_t sItemUseFunc01A(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc01B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc02B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc03B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc04B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc05B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc06B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc07B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc08B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc09B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc10B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
int32_t sItemUseFunc11B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX, int32_t nY,
                        int32_t nValue);
