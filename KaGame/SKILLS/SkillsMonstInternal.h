#pragma once
// The flame-breath steps that the monster breath and the channelled flame
// of the shape-change skills share: the cast animation and the range of a
// breath missile.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SSKILLSTATS;

// The animation of a breath cast: a fixed frame for players, the display
// row's `InfernoAnim` for monsters (nothing without a display row).
void sSkillsSetInfernoAnim(const SSKILLSTATS* ptRow, HUNIT hUnit);
// The breath missile's range and frames: `calc1`, else the missile's
// `Param2` + level - 1, within 1..255; 0 without a skill or missile row.
int32_t sSkillsSetInfernoRange(HUNIT hUnit, HUNIT hMissile, int32_t nSkill, int32_t nLevel);
