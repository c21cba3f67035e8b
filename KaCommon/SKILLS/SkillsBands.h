#pragma once
// Level bands of the per-level damage and length columns of skills and
// missiles, and the diminishing curve of their parameters.
#include <cstdint>

constexpr int NUM_DAMAGE_LEVEL_BANDS = 5;
constexpr int NUM_LENGTH_LEVEL_BANDS = 3;

// The per-level gain of five band columns at a level: nothing below level 2,
// then per level the first column up to 8, the second 9-16, the third 17-22,
// the fourth 23-28 and the fifth from 29.
int32_t SkillsSumLevelBands(int32_t nLevel, const int32_t (&anColumns)[NUM_DAMAGE_LEVEL_BANDS]);
// The per-level gain of three length columns: (level - 1) x the first up to
// level 8, the second 9-16, the third from 17; nothing below level 1.
int32_t SkillsSumLengthBands(int32_t nLevel, const int32_t (&anColumns)[NUM_LENGTH_LEVEL_BANDS]);
// min(hi, lo + ((level x 110) / (level + 6)) x (hi - lo) / 100), evaluated
// left to right in integers.
int32_t SkillsCalcDiminishing(int32_t nLevel, int32_t nLow, int32_t nHigh);
