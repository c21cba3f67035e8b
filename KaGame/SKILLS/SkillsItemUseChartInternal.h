#pragma once
// The handlers of the item-use chart (row n, half A or B: sItemUseFunc with n in two digits and the letter),
// by the source file that holds them.
//
// Each group's comment line names the source file that defines its
// handlers.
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
