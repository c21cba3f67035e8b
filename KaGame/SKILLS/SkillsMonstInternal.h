#pragma once
// The steps that the monster skills and the shape-change skills share: the
// flame breath's cast animation and range, restoring a unit, frame events,
// single blows, class chains and death spawns, and the small unit helpers
// of their handlers.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/UNIT/SUnit.h"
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

// The unit flag a handler sets once its work for the cast is done.
constexpr uint32_t SKILLS_MONST_DONE_FLAG = 0x40;

inline int32_t SkillsMonstSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
inline void SkillsMonstMarkDone(HUNIT hUnit)
{
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
}
// The skill in use and the path target of a player or monster (null for
// other units).
inline HSKILL SkillsMonstSkillInUse(HUNIT hUnit)
{
    return SkillsClassIsActor(hUnit) ? UnitGetUsedSkill(hUnit) : nullptr;
}
inline HUNIT SkillsMonstPathTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    return SkillsClassIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
}
inline int64_t SkillsMonstLife(HUNIT hUnit)
{
    return StatsGetUnitStat(hUnit, STAT_LIFE, 0);
}
inline int64_t SkillsMonstMaxLife(HUNIT hUnit)
{
    return StatsGetUnitStat(hUnit, STAT_MAX_LIFE, 0);
}
// The unit's life moved to the value, kept within 1..its maximum.
inline void SkillsMonstSetLife(HUNIT hUnit, int64_t nLife)
{
    const int64_t nMax = std::max<int64_t>(SkillsMonstMaxLife(hUnit), 1);
    StatsSetUnitStat(hUnit, STAT_LIFE, static_cast<int32_t>(std::clamp<int64_t>(nLife, 1, nMax)), 0);
}
inline int32_t SkillsMonstAnimFrame(HUNIT hUnit)
{
    int32_t nFrame = 0;
    int32_t nLength = 0;
    UnitGetAnimFrameAndLength(hUnit, &nFrame, &nLength);
    return nFrame;
}
// Whether the overlay is a row of the table at or past the first allowed.
inline bool SkillsMonstOverlayValid(int32_t nOverlay, int32_t nFirst)
{
    return nOverlay >= nFirst && nOverlay < sgtDataTables.nOverlayStats;
}
// The room at the point, found from the unit's room (null without one).
inline HROOM SkillsMonstRoomAt(HUNIT hUnit, int32_t nX, int32_t nY)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr ? CollisionFindRoomAt(hRoom, nX, nY) : nullptr;
}
