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
// Brings a unit in a room back as a living, selectable unit (0 outside a
// room).
int32_t sSkillsRestoreUnit(struct SGAMEDATA* ptGame, HUNIT hUnit);
// The event of a frame still to come in the unit's skill sequence or
// animation, 0 when none comes.
int32_t sSkillsHasLaterFrameEvent(HUNIT hUnit);
// One skill blow on the target dealt at once; value A of the skill in use
// is 1 when it landed, else 0.
int32_t sSkillsSingleHit(struct SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nSkill,
                         int32_t nLevel);
// The class reached along the class's chain: its base class for 0 steps,
// else the class that many links on; a link outside the table ends the walk
// and is the answer; -1 for an invalid class.
int32_t sSkillsWalkClassChain(int32_t nClass, int32_t nSteps);
// The end of the death-spawn mark: a dead monster leaves the skill's summon
// (or the default class) near it.
void sSkillsDeathSpawnStateRemoved(HUNIT hUnit, int32_t nState, struct SSTATLIST* ptList);
