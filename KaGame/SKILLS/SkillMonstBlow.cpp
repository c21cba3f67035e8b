// The skills that monsters strike and move with: timed blows on the
// animation's hit frames, flurries and repeating blows, leaps and dashes,
// teleports; with the restoring, frame-event and single-blow routines the
// monster skills share.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Sequences.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// These three bits add up to 0xE. sSkillsRestoreUnit and sSrvStFunc44 set the same bits through
// that literal, so a change to this mask has to be made there as well.
constexpr uint32_t sgcSelectable = 0x2 | 0x4 | 0x8;
constexpr uint32_t sgcSpawnedFlag = 0x4000000;
constexpr uint32_t sgcNoItemFlag = 0x20000;
constexpr uint32_t sgcTeleportedFlag2 = 0x10000;
constexpr uint32_t sgcKillFlag = 0x2;
constexpr uint32_t sgcDashHitFlag = 0x20;
constexpr uint16_t sgcHitLanded = 0x1;
constexpr uint32_t sgcMaskMonster = 0x100;
constexpr uint32_t sgcMaskPlayer = 0x80;
constexpr uint32_t sgcMaskSurfaced = 0x1000;
constexpr uint32_t sgcMaskWalkBlock = 0x3C01;
constexpr int32_t sgcFullShare = 128;
constexpr int32_t sgcEventModeEnd = 1;
// The leap keeps its phase in the flags of the skill in use: sSrvStFunc47 stores the take-off bit,
// and sSrvDoFunc089 swaps it for the flight bit and clears the flags on landing.
constexpr uint32_t sgcPhaseTakeOff = 0x80;
constexpr uint32_t sgcPhaseFlight = 0x100;
// These two bits share the skill's flags with the leap phases above. Handlers write the flags as a
// whole value, so storing one bit drops the others unless they are combined.
constexpr uint32_t sgcMovedByStart = 0x1;
constexpr uint32_t sgcArrived = 0x2;
constexpr int32_t sgcPathToward = 2;
constexpr int32_t sgcPathAStar = 1;
constexpr int32_t sgcPathLeap = 9;
constexpr int32_t sgcPathKnockBack = 8;
constexpr int32_t sgcApproachDistance = 5;
constexpr int32_t sgcBounceFrame = 12;
constexpr int32_t sgcFlightFrame = 8;
constexpr int32_t sgcHitFrameEvent = 1;
constexpr int32_t sgcLandingEvent = 2;

// The frame count held one frame longer: its fraction cleared, a frame added.
void sHoldFrame(HUNIT hUnit)
{
    // Lengths carry 8 fraction bits, so 0xA40 becomes 0xA00 and then 0xB00. The sum is made in 64
    // bits so that a length near the 32-bit limit cannot wrap before it is brought back.
    hUnit->nAnimLength =
        SkillsMonstSaturate((static_cast<int64_t>(hUnit->nAnimLength) & ~int64_t{0xFF}) + 256);
}

void sSetFrames(HUNIT hUnit, int32_t nFrames, int32_t nBase)
{
    // Whole frames are stored in 256ths, so 10 frames become 2560. The base goes on to
    // UnitSetAnimFrameBase as given.
    hUnit->nAnimLength = SkillsMonstSaturate(static_cast<int64_t>(nFrames) * 256);
    UnitSetAnimFrameBase(hUnit, nBase);
}

// The rolled hit flags and, on a hit, the row's result and damage flags and
// hit class. True on a hit.
bool sRollHit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nSkill,
              int32_t nLevel, SDAMAGE* ptDamage)
{
    *ptDamage = SDAMAGE{};
    // A miss leaves the record with the rolled flags and nothing else. Callers that queue the blow
    // queue that record too, so a miss still takes its place in the queue.
    ptDamage->wResultFlags =
        SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    if ((ptDamage->wResultFlags & sgcHitLanded) == 0)
    {
        return false;
    }
    ptDamage->wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
    ptDamage->dwAttackFlags |= static_cast<uint32_t>(ptRow->dwHitFlags);
    // A row without a hit class leaves the record's own class untouched instead of writing zero
    // over it.
    if (ptRow->dwHitClass != 0)
    {
        ptDamage->dwHitClass = static_cast<uint32_t>(ptRow->dwHitClass);
    }
    return true;
}

// A resolved record dealt at once, marked as a kill when the target's life
// is gone.
void sDeal(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, SDAMAGE* ptDamage)
{
    SUnitDmgResolveHit(ptGame, hUnit, hTarget, 1, ptDamage);
    // Life is read after the hit is resolved and before the damage is applied, so the kill flag is
    // already in the record that SUnitDmgApplyDamage receives.
    if (StatsGetUnitStat(hTarget, STAT_LIFE, 0) <= 0)
    {
        ptDamage->dwAttackFlags |= sgcKillFlag;
    }
    SUnitDmgApplyDamage(ptGame, hUnit, hTarget, ptDamage);
}

// The unit a start step stored by type and id.
HUNIT sStored(SGAMEDATA* ptGame, int32_t eType, int32_t nId)
{
    // A negative type gives null without a lookup. The id is passed unsigned, so a stored -1 is
    // searched for as 0xFFFFFFFF.
    return eType >= 0 ? SUnitFindUnit(ptGame, eType, static_cast<uint32_t>(nId)) : nullptr;
}

// A draw below n from the unit's seed (no draw for n <= 0).
int32_t sDraw(HUNIT hUnit, int32_t nRange)
{
    // The draw works on the seed held in the unit itself, so adding, dropping or reordering draws
    // changes the results of the ones that follow.
    return static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, nRange));
}

} // namespace

// ---------------------------------------------------------------------------
// Shared routines
// ---------------------------------------------------------------------------

// Brings the unit back as a living, selectable unit standing where it is.
int32_t sSkillsRestoreUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // A null unit or one without a room is turned away here, before life, flags or collision are
    // touched.
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    if (hRoom == nullptr)
    {
        return 0;
    }
    StatsSetUnitStat(hUnit, STAT_LIFE, StatsGetUnitStat(hUnit, STAT_MAX_LIFE, 0), 0);
    hUnit->dwFlags |= 0xE;
    // The player mask is the default and a monster replaces it below. The same value then goes to
    // the path and to the room's collision grid, which keeps the two in agreement.
    uint32_t dwMask = sgcMaskPlayer;
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        hUnit->dwFlags |= sgcSpawnedFlag | sgcNoItemFlag;
        MonsterRestartAiEvent(ptGame, hUnit);
        MonRegionOnRemove(ptGame->ptMonsterRegions, hUnit);
        QUESTSAttachUnitToLevelQuest(ptGame, hUnit, hRoom, 0);
        dwMask = sgcMaskMonster;
    }
    if (hUnit->hPath != nullptr)
    {
        PathSetCollisionMask(hUnit->hPath, dwMask);
    }
    // The size is updated before the collision pattern is read, and the pattern is then stamped at
    // the unit's present position.
    PathUpdateSize(hUnit);
    CollisionSetMaskWithPattern(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                PathGetUnitCollisionPattern(hUnit), dwMask);
    return 1;
}

// The event of a frame still to come in the unit's sequence or animation;
// each later frame is tested by its own event (0 when none comes).
int32_t sSkillsHasLaterFrameEvent(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // A unit with a sequence is judged by the sequence alone: when no later frame there has an
    // event the answer is 0, and the plain animation is not looked at.
    if (const SMONSEQSTATS* ptFrames = DataTablesGetUnitSequence(hUnit); ptFrames != nullptr)
    {
        const int32_t nLength = DataTablesGetUnitSequenceLength(hUnit);
        // Positions count in 256ths of a frame. Clearing the fraction and adding 256 skips the
        // frame now playing: from 0x350 the search starts at 0x400, the next whole frame.
        for (int32_t nPosition = (hUnit->nSeqPosition & ~0xFF) + 256; nPosition < nLength; nPosition += 256)
        {
            int32_t nEvent = 0;
            DataTablesGetSequenceFrameEvent(ptFrames, nPosition, &nEvent);
            if (nEvent != 0)
            {
                return nEvent;
            }
        }
        return 0;
    }
    const SANIMDATA* ptAnim = hUnit->ptAnimData;
    int32_t nFrame = 0;
    int32_t nLength = 0;
    UnitGetAnimFrameAndLength(hUnit, &nFrame, &nLength);
    // Without animation data, or when the unit's length exceeds the frames the data has per
    // direction, the event table cannot be matched to the unit, so no event is reported.
    if (ptAnim == nullptr || nLength > static_cast<int32_t>(ptAnim->dwFramesPerDir))
    {
        return 0;
    }
    // The length is capped at the table's size and the start is kept at 0 or above, so every index
    // stays inside nFrameEvent. With frame 4 and length 12, frames 5 to 11 are tested.
    nLength = std::min(nLength, ANIMDATA_MAX_FRAMES);
    for (int32_t nLater = std::max(nFrame + 1, 0); nLater < nLength; ++nLater)
    {
        if (ptAnim->nFrameEvent[nLater] != 0)
        {
            return ptAnim->nFrameEvent[nLater];
        }
    }
    return 0;
}

// One skill blow dealt at once; value A of the skill in use tells whether
// it landed.
int32_t sSkillsSingleHit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nSkill, int32_t nLevel)
{
    // The unit must not be null, since only the row and the target are checked. The return value
    // of 1 says that the blow was carried out, not that it landed; for that, callers read value A.
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    UnitSetTargetUnit(hUnit, hTarget);
    SDAMAGE tDamage{};
    const bool bLanded = sRollHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, &tDamage);
    if (bLanded)
    {
        // Damage is filled in only for a landed blow. The percentage comes from the row's second
        // formula, while the leap in sSrvStFunc47 takes its own from the first.
        tDamage.nDamagePercent = SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
        SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    }
    // The record is queued and applied at once, so this blow takes the same route as the timed
    // ones. A miss goes through as well.
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    if (const HSKILL hSkill = SkillsMonstSkillInUse(hUnit); hSkill != nullptr)
    {
        // Whatever value A held is overwritten, so a skill that keeps a counter or a coordinate
        // there loses it by calling this routine.
        SkillsSetValueA(hSkill, bLanded ? 1 : 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

// Whether the unit aims at a unit.
int32_t sSrvStFunc25(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    // Nothing is stored or queued here; the handler only lets the skill start when a target unit
    // can be found.
    return SkillsMonstPathTarget(ptGame, hUnit) != nullptr ? 1 : 0;
}

// A timed blow queued for the attack frame with the monster's attack stats.
int32_t sSrvStFunc42(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (hTarget == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    if (UnitGetType(hUnit) == UNIT_PLAYER)
    {
        // Players are handed to another start handler, but only after the target and the row have
        // been found, so both conditions hold for them too.
        return sSrvStFunc32(ptGame, hUnit, nSkill, nLevel);
    }
    SDAMAGE tDamage{};
    if (sRollHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, &tDamage))
    {
        // The attack stats are set on the monster itself, not in the record, and only when the
        // roll hits. The record is queued either way.
        MonsterSetAttackStats(hUnit, MONMODE_SKILL1);
    }
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    return 1;
}

// Play dead: unselectable, lying as a corpse.
int32_t sSrvStFunc43(SGAMEDATA*, HUNIT hUnit, int32_t, int32_t)
{
    if (!SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    // Only the three selectable bits are cleared and the unit's other flags stay. The corpse
    // collision is switched on in the same step, so selection and footprint change together.
    hUnit->dwFlags &= ~sgcSelectable;
    PathSetCorpseCollision(hUnit, 1);
    return 1;
}

// Surface where the unit stands.
int32_t sSrvStFunc44(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HROOM hRoom = SkillsClassIsActor(hUnit) ? UnitGetRoom(hUnit) : nullptr;
    // The unit is warped to its own position. If the warp fails nothing else has changed, and the
    // skill does not start.
    if (hRoom == nullptr ||
        !SUnitWarpUnit(ptGame, hUnit, hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), 0, 0))
    {
        return 0;
    }
    hUnit->dwFlags |= 0xE;
    // Room and position are read again after the warp, so the mark goes where the unit now stands
    // and not where it was before.
    if (const HROOM hNow = UnitGetRoom(hUnit); hNow != nullptr)
    {
        CollisionSetMaskWithPattern(hNow, UnitGetPosX(hUnit), UnitGetPosY(hUnit), 1, sgcMaskSurfaced);
    }
    return 1;
}

// Submerge: unselectable, its surfaced mark cleared.
int32_t sSrvStFunc45(SGAMEDATA*, HUNIT hUnit, int32_t, int32_t)
{
    if (!SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    hUnit->dwFlags &= ~sgcSelectable;
    // A unit without a room still becomes unselectable and the start still succeeds; only the
    // clearing of the collision mark is skipped.
    if (const HROOM hRoom = UnitGetRoom(hUnit); hRoom != nullptr)
    {
        CollisionResetMaskWithPattern(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), 5, sgcMaskSurfaced);
    }
    return 1;
}

// Leap start: the landing point as far beyond the target as the unit stands
// before it (or the target point), reserved; the blow queued on the target.
int32_t sSrvStFunc47(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    // A frozen unit cannot start a leap. This is tested before anything is queued or reserved.
    if (hSkill == nullptr || ptRow == nullptr || hUnit->hPath == nullptr ||
        StatsGetState(hUnit, STATE_FROZEN) != 0)
    {
        return 0;
    }
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    int32_t nX = PathGetTargetX(hUnit->hPath);
    int32_t nY = PathGetTargetY(hUnit->hPath);
    if (hTarget != nullptr)
    {
        // The landing point mirrors the unit across the target: from x 100 with the target at 106,
        // it is 2 * 106 - 100 = 112. The doubling is done in 64 bits so that it cannot overflow.
        nX = SkillsMonstSaturate(2 * static_cast<int64_t>(UnitGetPosX(hTarget)) - UnitGetPosX(hUnit));
        nY = SkillsMonstSaturate(2 * static_cast<int64_t>(UnitGetPosY(hTarget)) - UnitGetPosY(hUnit));
    }
    else
    {
        SkillsSetValueB(hSkill, -1);
    }
    const HROOM hLanding = SkillsMonstRoomAt(hUnit, nX, nY);
    // This return comes before the blow is queued and the spot reserved, so a landing point
    // outside the reachable rooms leaves neither behind.
    if (hLanding == nullptr)
    {
        return 0;
    }
    if (hTarget != nullptr)
    {
        SDAMAGE tDamage{};
        if (sRollHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, &tDamage))
        {
            // The damage is rolled now, at take-off. The landing step in sSrvDoFunc089 only
            // applies the queued record and makes no new roll.
            tDamage.nDamagePercent = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
            SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
        }
        SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
        // The skill's fields are used against their names: the target id field holds the target's
        // unit type, and value B holds its id. sSrvDoFunc089 reads them back in the same
        // arrangement.
        SkillsSetTargetId(hSkill, static_cast<uint32_t>(UnitGetType(hTarget)));
        SkillsSetValueB(hSkill, static_cast<int32_t>(UnitGetId(hTarget)));
    }
    // The mark keeps the landing spot taken while the unit is in the air. sSrvDoFunc089 clears it
    // on arrival with the same mask and pattern, so the two calls must stay matched.
    CollisionSetMaskWithPattern(hLanding, nX, nY, PathGetUnitCollisionPattern(hUnit), sgcMaskMonster);
    SUnitSetTimedDeathState(hUnit, 1);
    // Value A carries the landing x and the target type field the landing y, because the do step
    // needs the point after the path has been changed.
    SkillsSetValueA(hSkill, nX);
    SkillsSetTargetType(hSkill, nY);
    SkillsSetFlags(hSkill, sgcPhaseTakeOff);
    return 1;
}

// Approach: a short walk toward the target; the skill acts on arrival.
// Only monsters walk this way (a player's path has no toward type).
int32_t sSrvStFunc48(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    if (hSkill == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || hUnit->hPath == nullptr ||
        SkillsMonstPathTarget(ptGame, hUnit) == nullptr)
    {
        return 0;
    }
    PathSetDistMax(hUnit->hPath, sgcApproachDistance);
    PathSetType(hUnit->hPath, sgcPathToward);
    PathUpdate(hUnit->hPath, hUnit, 0);
    // When the direct path yields no steps, the A* type is tried with the same distance limit. If
    // that fails too, the skill does not start and its flags are left as they were.
    if (PathGetNumSteps(hUnit->hPath) <= 0)
    {
        PathSetType(hUnit->hPath, sgcPathAStar);
        PathUpdate(hUnit->hPath, hUnit, 0);
        if (PathGetNumSteps(hUnit->hPath) <= 0)
        {
            return 0;
        }
    }
    SkillsSetFlags(hSkill, sgcMovedByStart);
    return 1;
}

// Burrowed spawn start: the class and spot chosen and the spot reserved.
int32_t sSrvStFunc49(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    if (hSkill == nullptr)
    {
        return 0;
    }
    int32_t nMode = 0;
    int32_t nX = 0;
    int32_t nY = 0;
    // The class, mode and spot come from one call, with a negative class meaning that nothing can
    // be summoned. Nothing is stored or reserved in that case.
    const int32_t nClass = SkillsGetSummonClass(hUnit, 1, nSkill, nLevel, &nMode, &nX, &nY);
    if (nClass < 0)
    {
        return 0;
    }
    // Class, x, y and mode are packed into value A, target type, target id and value B, in that
    // order. The y is stored unsigned, so whoever reads it must cast it back to a signed number.
    SkillsSetValueA(hSkill, nClass);
    SkillsSetTargetType(hSkill, nX);
    SkillsSetTargetId(hSkill, static_cast<uint32_t>(nY));
    SkillsSetValueB(hSkill, nMode);
    // If no room is found at the spot, only the reservation is skipped; the start goes on and
    // succeeds.
    if (const HROOM hRoom = SkillsMonstRoomAt(hUnit, nX, nY); hRoom != nullptr)
    {
        CollisionSetMaskWithPattern(hRoom, nX, nY, 1, sgcMaskMonster);
    }
    SUnitSetTimedDeathState(hUnit, 1);
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventModeEnd, 0);
    return 1;
}

// A placeholder hit on the target that the do step takes back.
int32_t sSrvStFunc50(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    // The record stays zeroed, with no landed flag and no damage, so it only holds a place in the
    // queue. sSrvDoFunc109 removes it before dealing the real blow.
    SDAMAGE tDamage{};
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    return 1;
}

int32_t sSrvStFunc51(SGAMEDATA*, HUNIT hUnit, int32_t, int32_t)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // Only the flags change here, unlike in sSrvStFunc43 and sSrvStFunc45, which also change
    // collision. sSrvStFunc52 sets the same three bits again.
    hUnit->dwFlags &= ~sgcSelectable;
    return 1;
}

int32_t sSrvStFunc52(SGAMEDATA*, HUNIT hUnit, int32_t, int32_t)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSelectable;
    return 1;
}

// Dash start: the target kept by type and id, the path aimed at its spot.
int32_t sSrvStFunc54(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const HUNIT hTarget = hSkill != nullptr ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr || hUnit->hPath == nullptr)
    {
        return 0;
    }
    // Clearing the flags keeps an arrival mark from an earlier use from ending the new dash on its
    // first do step.
    SkillsSetFlags(hSkill, 0);
    // Here value A holds the id and the target type field the type. The flurry and the leap
    // arrange their fields differently, so each do handler must read the layout of its own start.
    SkillsSetValueA(hSkill, static_cast<int32_t>(UnitGetId(hTarget)));
    SkillsSetTargetType(hSkill, UnitGetType(hTarget));
    // With the target unit dropped, the path aims at a fixed point. A target that moves away is
    // not followed, and sSrvDoFunc103 checks the range before it strikes.
    PathSetTargetUnit(hUnit->hPath, nullptr);
    PathSetTargetPos(hUnit->hPath, UnitGetPosX(hTarget), UnitGetPosY(hTarget));
    return 1;
}

// Flurry start: the number of strikes drawn from a seed of the two units.
int32_t sSrvStFunc55(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget =
        hSkill != nullptr && ptRow != nullptr ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SSEED tSeed{};
    SeedSet(&tSeed, 1, SEED_DEFAULT_HIGH);
    // The seed is built from the sum of the two unit ids, so the same pair with the same formula
    // results gets the same count each time. The attacker's own seed is not used for it.
    SeedInit(&tSeed, UnitGetId(hUnit) + UnitGetId(hTarget));
    // The row's first two formulas give the low and high ends of the count. With 3 and 6 the span
    // is 3, and the draw over that span is added to 3.
    const int32_t nLow = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    const int64_t nSpan =
        static_cast<int64_t>(SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel)) - nLow;
    const int32_t nCount =
        SkillsMonstSaturate(nLow + static_cast<int64_t>(SkillsClassDraw(&tSeed, SkillsMonstSaturate(nSpan))));
    // A count of zero or less is raised to 1, so a flurry that starts has at least one strike.
    SkillsSetValueA(hSkill, std::max(nCount, 1));
    // The id goes into the target type field and the type into the target id field. sSrvDoFunc107
    // swaps them back when it looks the target up.
    SkillsSetTargetType(hSkill, static_cast<int32_t>(UnitGetId(hTarget)));
    SkillsSetTargetId(hSkill, static_cast<uint32_t>(UnitGetType(hTarget)));
    return 1;
}

// ---------------------------------------------------------------------------
// Do handlers: blows
// ---------------------------------------------------------------------------

// Double blow: the queued blow lands, the start step queues the next.
int32_t sSrvDoFunc083(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    // The old record is applied and then removed before the start step runs, so the next blow does
    // not join a spent one in the queue. The handler's result is that of the new start.
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    SUnitDmgRemoveQueuedHit(ptGame, hUnit, hTarget);
    return SkillsSrvStart(ptGame, hUnit, nSkill, nLevel, 0);
}

// The hit frame passed: the sequence stops on its first frame.
int32_t sSrvDoFunc094(SGAMEDATA*, HUNIT hUnit, int32_t, int32_t)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // The event is used up here so that it is not acted on twice. The sequence is stopped only
    // while the frame is still below 1; on later frames it keeps its rate.
    hUnit->bFrameEvent = 0;
    if (SkillsMonstAnimFrame(hUnit) < 1)
    {
        hUnit->nSeqRate = 0;
    }
    return 1;
}

// A direct elemental hit on the target.
int32_t sSrvDoFunc100(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // The skill is marked done before the target is looked for, so losing the target still counts
    // as a completed use and returns 1.
    SkillsMonstMarkDone(hUnit);
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 1;
    }
    SDAMAGE tDamage{};
    // The landed flag is set outright, so this hit makes no roll against the target's defence. The
    // hit class is also copied as it is, even when the row has zero.
    tDamage.wResultFlags = static_cast<uint16_t>(sgcHitLanded | static_cast<uint16_t>(ptRow->nResultFlags));
    tDamage.dwAttackFlags |= static_cast<uint32_t>(ptRow->dwHitFlags);
    tDamage.dwHitClass = static_cast<uint32_t>(ptRow->dwHitClass);
    SkillsSetElemLength(hUnit, &tDamage, SkillsGetElemLength(hUnit, nSkill, nLevel, 1), nSkill);
    SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    sDeal(ptGame, hUnit, hTarget, &tDamage);
    // The overlay goes on the target, not on the unit using the skill, and only after the damage
    // has been dealt.
    if (SkillsMonstOverlayValid(ptRow->nSrvOverlay, 1))
    {
        UnitSetStateStat(hTarget, ptRow->nSrvOverlay, 0);
    }
    return 1;
}

// Dash: the run starts and the animation changes on the row's frames; the
// hit frame strikes the stored target once; arrival closes the animation.
int32_t sSrvDoFunc103(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (hSkill == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    // Arrival is tested before any frame, so it takes effect whichever frame is playing. The flags
    // are cleared so that the closing animation is set only once.
    if ((SkillsGetFlags(hSkill) & sgcArrived) != 0)
    {
        SkillsSetFlags(hSkill, 0);
        sSetFrames(hUnit, ptRow->nParam[0], ptRow->nParam[1]);
        return 1;
    }
    const int32_t nFrame = SkillsMonstAnimFrame(hUnit);
    if (nFrame == ptRow->nParam[2])
    {
        if (hUnit->hPath == nullptr)
        {
            return 0;
        }
        // The percentage is held to at least 1, so a formula giving zero or less cannot stop the
        // unit or turn it round. A velocity stat of 120 at 150 percent gives 180.
        const int64_t nPercent = std::max(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), 1);
        PathSetVelocity(
            hUnit->hPath,
            SkillsMonstSaturate(StatsGetUnitStat(hUnit, STAT_VELOCITY_PERCENT, 0) * nPercent / 100), __FILE__,
            __LINE__);
        PathSetType(hUnit->hPath, sgcPathAStar);
        // The path is computed last, once velocity and type are set, toward the point that
        // sSrvStFunc54 stored.
        PathUpdate(hUnit->hPath, hUnit, 0);
        SkillsSetFlags(hSkill, sgcMovedByStart);
        return 1;
    }
    // This frame and the run's starting frame both return before the strike test below, so no blow
    // is dealt in those steps.
    if (nFrame == ptRow->nParam[3])
    {
        sSetFrames(hUnit, ptRow->nParam[4], ptRow->nParam[5]);
        return 1;
    }
    if (hUnit->bFrameEvent != sgcHitFrameEvent)
    {
        return 1;
    }
    const HUNIT hTarget = sStored(ptGame, SkillsGetTargetType(hSkill), SkillsGetValueA(hSkill));
    // When the target is gone or out of range the frame event is left standing, and the dash
    // carries on without a strike.
    if (hTarget == nullptr || !UnitIsInAttackRange(hUnit, hTarget, 0))
    {
        return 1;
    }
    // The event is cleared before the roll, so a miss uses up the strike just as a hit does.
    hUnit->bFrameEvent = 0;
    SDAMAGE tDamage{};
    SkillsRollHitWithSkill(ptGame, hUnit, hTarget, ptRow, nLevel, nSkill, &tDamage, 0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        // The row's flags replace whatever attack flags the roll left in the record; they are not
        // merged with them.
        tDamage.dwAttackFlags = static_cast<uint32_t>(ptRow->dwHitFlags) | sgcDashHitFlag;
        if (ptRow->dwHitClass != 0)
        {
            tDamage.dwHitClass = static_cast<uint32_t>(ptRow->dwHitClass);
        }
        SkillsRollPhysicalDamage(hUnit, &tDamage, nSkill, nLevel);
        SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
        sDeal(ptGame, hUnit, hTarget, &tDamage);
    }
    return 1;
}

// Flurry: one strike per step while strikes are left; each but the last
// holds the animation on the row's frame.
int32_t sSrvDoFunc107(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (hSkill == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    const HUNIT hTarget =
        sStored(ptGame, static_cast<int32_t>(SkillsGetTargetId(hSkill)), SkillsGetTargetType(hSkill));
    // Each strike checks the range again, so a target that dies out of the game or steps away ends
    // the flurry with a result of 0.
    if (hTarget == nullptr || !UnitIsInAttackRange(hUnit, hTarget, 0))
    {
        return 0;
    }
    SDAMAGE tDamage{};
    // Damage is kept in 256ths and is cut to whole points here. With a minimum of 512 and a
    // maximum of 1536, the low end is 2 and the span is 4.
    const int32_t nLow = SkillsGetMinDamage(hUnit, nSkill, nLevel, 1) / 256;
    const int32_t nSpan =
        SkillsMonstSaturate(static_cast<int64_t>(SkillsGetMaxDamage(hUnit, nSkill, nLevel, 1) / 256) - nLow);
    SkillsRollPhysicalDamage(hUnit, &tDamage, nSkill, nLevel);
    SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    // With low 2 and span 4 the draw is 0 to 3, so poison comes to 4, 6, 8 or 10. The two drains
    // below make their own draws and are scaled back to 256ths, from 512 to 1280.
    tDamage.nPoison =
        SkillsMonstSaturate(2 * static_cast<int64_t>(nLow) + 2 * static_cast<int64_t>(sDraw(hUnit, nSpan)));
    tDamage.nPoisonLength = SkillsGetElemLength(hUnit, nSkill, nLevel, 1);
    tDamage.nManaDrain = SkillsMonstSaturate((static_cast<int64_t>(sDraw(hUnit, nSpan)) + nLow) * 256);
    tDamage.nStaminaDrain = SkillsMonstSaturate((static_cast<int64_t>(sDraw(hUnit, nSpan)) + nLow) * 256);
    tDamage.wResultFlags = sgcHitLanded;
    // The life gained is a percentage of the physical damage as rolled, taken before sDeal
    // resolves the hit. With 1280 at 25 percent it is 320, and the result is capped at maximum
    // life.
    const int64_t nGain = static_cast<int64_t>(tDamage.nPhysical) *
                          SkillsClassEval(hUnit, ptRow->nCalc[2], nSkill, nLevel) / 100;
    if (nGain > 0)
    {
        SkillsMonstSetLife(hUnit, std::min(SkillsMonstLife(hUnit) + nGain, SkillsMonstMaxLife(hUnit)));
    }
    sDeal(ptGame, hUnit, hTarget, &tDamage);
    // Value A counts the strikes left, this one included. Starting at 3, the first two strikes
    // lower it to 2 and 1 and hold the animation; the third finds 1 and lets it play out, three
    // strikes in all.
    if (SkillsGetValueA(hSkill) >= 2)
    {
        SkillsSetValueA(hSkill, SkillsGetValueA(hSkill) - 1);
        UnitSetAnimFrameBase(hUnit, ptRow->nParam[0]);
        sHoldFrame(hUnit);
    }
    return 1;
}

// Repeating blow: the queued placeholder goes, the next start is queued
// while a hit frame is still to come, and a landed blow adds a stack.
int32_t sSrvDoFunc109(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const HUNIT hTarget = hSkill != nullptr ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SUnitDmgRemoveQueuedHit(ptGame, hUnit, hTarget);
    SkillsMonstMarkDone(hUnit);
    // The next start is asked for only while another event frame lies ahead, so the last blow
    // leaves no new start behind. Its result is ignored, and a failed start does not stop the
    // present blow.
    if (sSkillsHasLaterFrameEvent(hUnit) != 0)
    {
        SkillsSrvStart(ptGame, hUnit, nSkill, nLevel, 0);
    }
    sSkillsSingleHit(ptGame, hUnit, hTarget, nSkill, nLevel);
    // This reads what sSkillsSingleHit has just written, so it must come after that call. A miss
    // leaves 0 there and adds no stack.
    if (SkillsGetValueA(hSkill) == 1)
    {
        SkillsAddStackingState(ptGame, hUnit, nSkill, nLevel);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Do handlers: movement
// ---------------------------------------------------------------------------

// Leap: take-off, flight until the landing point, the blow on the landing
// frame; some monsters spring back after landing.
int32_t sSrvDoFunc089(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    if (hSkill == nullptr || hUnit->hPath == nullptr)
    {
        return 0;
    }
    const HPATH hPath = hUnit->hPath;
    // Pending mode-end events are removed on each step of the leap, so that the end of the
    // animation mode does not cut the flight short.
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventModeEnd, 0);
    const int32_t nLandX = SkillsGetValueA(hSkill);
    const int32_t nLandY = SkillsGetTargetType(hSkill);
    const HUNIT hTarget =
        sStored(ptGame, static_cast<int32_t>(SkillsGetTargetId(hSkill)), SkillsGetValueB(hSkill));
    // The landing event is handled before the phase is looked at, so the blow lands in whatever
    // phase the leap is. With no target found the event is still cleared.
    if (hUnit->bFrameEvent == sgcLandingEvent)
    {
        hUnit->bFrameEvent = 0;
        if (hTarget != nullptr)
        {
            SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
        }
        return 1;
    }
    const uint32_t dwPhase = SkillsGetFlags(hSkill);
    if ((dwPhase & sgcPhaseTakeOff) != 0)
    {
        // Take-off runs once, because this replaces the take-off bit with the flight bit. Both
        // path masks are set to 0 so that nothing in between blocks the leap, and the landing code
        // below restores them.
        SkillsSetFlags(hSkill, sgcPhaseFlight | sgcMovedByStart);
        PathSetBlockingMask(hPath, 0);
        PathSetCollisionMask(hPath, 0);
        PathSetTargetPos(hPath, nLandX, nLandY);
        PathSetType(hPath, sgcPathLeap);
        PathSetVelocity(hPath, SkillsGetBaseVelocity(hUnit), __FILE__, __LINE__);
        PathUpdate(hPath, hUnit, 0);
        return 1;
    }
    // A step with neither phase bit set comes after the landing. It clears what is left in the
    // flags, such as the moved mark set by the spring back.
    if ((dwPhase & sgcPhaseFlight) == 0)
    {
        SkillsSetFlags(hSkill, 0);
        return 1;
    }
    const bool bBouncer =
        UnitGetType(hUnit) == UNIT_MONSTER && MonsterGetBaseId(hUnit) == MONSTER_CRAG_LEAPER;
    // Both coordinates must match the landing point exactly. Until they do, each step sets the
    // frame base again and lengthens the animation, so the unit stays in its flight pose.
    if (UnitGetPosX(hUnit) != nLandX || UnitGetPosY(hUnit) != nLandY)
    {
        UnitSetAnimFrameBase(hUnit, bBouncer ? sgcFlightFrame : 0);
        sHoldFrame(hUnit);
        return 1;
    }
    SkillsSetFlags(hSkill, 0);
    SUnitSetTimedDeathState(hUnit, 0);
    // The reservation made by sSrvStFunc47 is released before the path gets its monster mask back.
    // The point comes from the skill's stored fields, so they must not be overwritten during the
    // flight.
    if (const HROOM hRoom = SkillsMonstRoomAt(hUnit, nLandX, nLandY); hRoom != nullptr)
    {
        CollisionResetMaskWithPattern(hRoom, nLandX, nLandY, PathGetUnitCollisionPattern(hUnit),
                                      sgcMaskMonster);
    }
    PathSetCollisionMask(hPath, sgcMaskMonster);
    PathSetBlockingMask(hPath, sgcMaskWalkBlock);
    // The walking type; the unit's next mode sets its own.
    PathSetType(hPath, sgcPathAStar);
    if (bBouncer && hTarget != nullptr)
    {
        SkillsSetFlags(hSkill, sgcMovedByStart);
        UnitSetAnimFrameBase(hUnit, sgcBounceFrame);
        // One frame is added here with the fraction kept, unlike in sHoldFrame, which clears it
        // first.
        hUnit->nAnimLength = SkillsMonstSaturate(static_cast<int64_t>(hUnit->nAnimLength) + 256);
        PathSnapToCenter(hPath);
        PathSetDistMax(hPath, sgcApproachDistance);
        PathSetTargetRange(hPath, 1);
        PathSetTargetUnit(hPath, nullptr);
        // The aim lies past the landing point, on the line away from the target. Landing at 112
        // with the target at 106 gives 3 * 112 - 2 * 106 = 124, though the distance set around it
        // is only 5.
        PathSetTargetPos(hPath,
                         SkillsMonstSaturate(3 * static_cast<int64_t>(nLandX) - 2 * UnitGetPosX(hTarget)),
                         SkillsMonstSaturate(3 * static_cast<int64_t>(nLandY) - 2 * UnitGetPosY(hTarget)));
        PathSetType(hPath, sgcPathKnockBack);
        PathSetDistance(hPath, sgcApproachDistance);
        PathUpdate(hPath, hUnit, 0);
    }
    return 1;
}

// The animation frame base by whether the movement arrived.
int32_t sSrvDoFunc090(SGAMEDATA*, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (hSkill == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    // The first formula is used while the unit has not arrived, the second once it has. Clearing
    // the flags makes the arrival count for one step only.
    int32_t nCalc = ptRow->nCalc[0];
    if ((SkillsGetFlags(hSkill) & sgcArrived) != 0)
    {
        SkillsSetFlags(hSkill, 0);
        nCalc = ptRow->nCalc[1];
    }
    UnitSetAnimFrameBase(hUnit, SkillsClassEval(hUnit, nCalc, nSkill, nLevel));
    return 1;
}

// Teleport to the target point: a room near the unit that holds it, else
// its AI owner's room in the same act.
int32_t sSrvDoFunc098(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    if (!SkillsClassIsActor(hUnit) || hUnit->hPath == nullptr || UnitGetRoom(hUnit) == nullptr)
    {
        return 0;
    }
    const int32_t nX = PathGetTargetX(hUnit->hPath);
    const int32_t nY = PathGetTargetY(hUnit->hPath);
    HROOM hRoom = SkillsMonstRoomAt(hUnit, nX, nY);
    if (hRoom == nullptr)
    {
        // Only a monster is asked for an owner. The owner's room is accepted only in the unit's
        // own act, so a teleport by this route cannot cross between acts.
        const HUNIT hOwner = UnitGetType(hUnit) == UNIT_MONSTER ? AIGetOwner(hUnit) : nullptr;
        hRoom = hOwner != nullptr ? UnitGetRoom(hOwner) : nullptr;
        if (hRoom == nullptr || DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) !=
                                    DrlgGetActNum(DungeonGetRoomLevelId(UnitGetRoom(hUnit))))
        {
            return 0;
        }
    }
    if (!SUnitWarpUnit(ptGame, hUnit, hRoom, nX, nY, 0, 0))
    {
        return 0;
    }
    // The update flags and the teleported mark are set only after the warp has succeeded; on the
    // failing paths the unit keeps its place and its flags.
    UnitSetUpdateFlags(hUnit, 1);
    hUnit->dwFlags2 |= sgcTeleportedFlag2;
    return 1;
}
