// The hit handlers that put states on units or make monsters flee: timed
// target states, aura states, fear and fleeing from a missile.
#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissTablesInternal.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// These two results answer MissModeHit. A handler that returns 0 instead asks for neither damage
// nor the missile's end.
constexpr int32_t sgcEnd = MISSILEHIT_END;
constexpr int32_t sgcEndDamage = MISSILEHIT_END | MISSILEHIT_DAMAGE;
// Floor for sTimedState: a formula that gives 0 or a negative length still holds the state for 5
// frames.
constexpr int32_t sgcMinStateFrames = 5;
constexpr uint32_t sgcSpreadFilter = 0xA783;

// A formula column of the missile's skill; 0 without a skill.
int32_t sFormula(HUNIT hMissile, int32_t (SSKILLSTATS::*paField)[4], size_t nIndex)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    return ptSkill != nullptr ? (ptSkill->*paField)[nIndex] : 0;
}

// Gives the formula column itself, not a number of frames; sTimedState evaluates it for the owner.
int32_t sAuraLength(HUNIT hMissile)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    return ptSkill != nullptr ? ptSkill->nAuraLenCalc : 0;
}

// The skill's target state on the unit for d frames: a new timed list, or
// the unit's list of the state refreshed.
void sTimedState(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, HUNIT hOwner, int32_t nFormula)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    // A target state of 0 or below counts as none, so such a skill leaves the unit untouched.
    if (ptSkill == nullptr || ptSkill->nAuraTargetState <= 0)
    {
        return;
    }
    const int32_t nState = ptSkill->nAuraTargetState;
    // At frame 1000 a formula result of 3 is raised to 5 and the state expires at frame 1005; a
    // result of 40 gives 1040.
    const int32_t nFrames = std::max(sgcMinStateFrames, MissModeSkillCalc(hMissile, hOwner, nFormula));
    const int32_t nExpire = static_cast<int32_t>(ptGame->dwFrame) + nFrames;
    SSTATLIST* ptList = StatsGetListByState(hHit, nState);
    if (ptList == nullptr)
    {
        // A missile without an owner still gets its list, with NUM_UNITTYPE and an id of -1 in
        // place of the source.
        ptList = StatsAllocList(ptGame->hMemPool, STATLIST_TIMED, nExpire,
                                hOwner != nullptr ? UnitGetType(hOwner) : NUM_UNITTYPE,
                                hOwner != nullptr ? UnitGetId(hOwner) : static_cast<uint32_t>(-1));
        if (ptList == nullptr)
        {
            return;
        }
        // The list gets its state and its remove callback before it is attached, so it is complete
        // once the unit holds it.
        StatsSetListState(ptList, nState);
        StatsSetListRemoveCallback(ptList, SkillsRemoveStateCallback);
        StatsAttachList(hHit, ptList, 1);
        StatsSetState(hHit, nState, 1);
    }
    // Runs for a new list and a found one alike, so a refresh also takes over the stats of this
    // missile's skill level.
    SkillsSetAuraStats(hHit, ptList, ptSkill, MissileGetSkill(hMissile), MissileGetLevel(hMissile));
    StatsSetStateChanged(hHit, nState, 1);
    // Moves the end of a list that was already there; a new one was allocated with the same frame.
    // The event posted next uses that frame too.
    StatsSetListExpireFrame(ptList, nExpire);
    EventAddUnitEvent(ptGame, hHit, UNIT_EVENT_LIST_EXPIRES, nExpire, 0, 0);
}

} // namespace

// The skill's Param a + (level - 1) x Param b; 0 at level 0 or without a
// valid skill.
int32_t MissModeSkillByLevel(HUNIT hMissile, int32_t nA, int32_t nB)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    const int32_t nLevel = MissileGetLevel(hMissile);
    if (ptSkill == nullptr || nLevel <= 0)
    {
        return 0;
    }
    // Parameter numbers count from 1, the array from 0. With Param a = 10, Param b = 2 and level 5
    // the result is 10 + 4 x 2 = 18.
    return ptSkill->nParam[nA - 1] + (nLevel - 1) * ptSkill->nParam[nB - 1];
}

// A monster flees from the missile recorded in the parameter when near it.
int32_t MissModeSrvHit28(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    // The parameter holds a unit id, not a handle, so the source missile is looked up at each
    // contact and may no longer be found.
    HUNIT hFrom = MissModeFindUnit(ptGame, UNIT_MISSILE, static_cast<uint32_t>(MissileGetParam(hMissile)));
    if (ptSkill == nullptr || hFrom == nullptr || hHit == nullptr || UnitGetType(hHit) != UNIT_MONSTER)
    {
        return sgcEnd;
    }
    // Squared distances are compared, in 64 bits so that the product can't overflow. The test is
    // strict: a monster exactly at the radius stays, and a radius of 0 moves nobody.
    const int64_t nRadius = MissModeSkillByLevel(hMissile, 1, 2);
    if (PathDistanceSquared(UnitGetPosX(hFrom), UnitGetPosY(hFrom), UnitGetPosX(hHit), UnitGetPosY(hHit)) <
        nRadius * nRadius)
    {
        // Params 5 and 6 go in as they stand here, while MissModeSrvHit17 scales its values by
        // level.
        AIMakeFlee(ptGame, hFrom, hHit, MissileGetSkill(hMissile), ptSkill->nParam[4], ptSkill->nParam[5]);
    }
    return sgcEnd;
}

// The length comes from the fourth formula column. The owner may be null, and the result of 0 lets
// the missile fly on without rolling damage.
int32_t MissModeSrvHit16(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    if (hHit != nullptr)
    {
        sTimedState(ptGame, hMissile, hHit, SUnitGetOwner(ptGame, hMissile),
                    sFormula(hMissile, &SSKILLSTATS::nCalc, 3));
    }
    return 0;
}

// Fear: weaker monsters outside the skill's state flee from the owner.
int32_t MissModeSrvHit17(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    // A monster already in the skill's target state is left alone; with no target state in the row
    // that test is skipped.
    if (hOwner == nullptr || ptSkill == nullptr || hHit == nullptr || UnitGetType(hHit) != UNIT_MONSTER ||
        (ptSkill->nAuraTargetState > 0 && StatsGetState(hHit, ptSkill->nAuraTargetState) != 0))
    {
        return 0;
    }
    const int32_t nLevel = MissileGetLevel(hMissile);
    // An owner of level 20 with Param 2 = 3 and a missile of level 4 gives a limit of 27, so
    // monsters up to level 26 flee.
    const int64_t nLimit =
        static_cast<int64_t>(StatsGetUnitStat(hOwner, STAT_LEVEL, 0)) + ptSkill->nParam[1] + nLevel;
    if (StatsGetUnitStat(hHit, STAT_LEVEL, 0) < nLimit)
    {
        AIMakeFlee(ptGame, hOwner, hHit, MissileGetSkill(hMissile), MissModeSkillByLevel(hMissile, 3, 4),
                   MissModeSkillByLevel(hMissile, 5, 6));
    }
    return 0;
}

// Gives the skill's aura state to units allied with the owner and passes the others by. The
// missile is never asked to end here.
int32_t MissModeSrvHit18(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hHit != nullptr && hOwner != nullptr && SUnitAreAllied(ptGame, hHit, hOwner) != 0)
    {
        SkillsApplyAuraState(ptGame, hHit, hOwner, MissileGetSkill(hMissile), MissileGetLevel(hMissile));
    }
    return 0;
}

// Unlike MissModeSrvHit16 this needs an owner, and it takes the length from the aura column.
// Damage follows in MissModeHit after the state is set, even when the skill has no target state.
int32_t MissModeSrvHit19(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hHit == nullptr || hOwner == nullptr)
    {
        return sgcEnd;
    }
    sTimedState(ptGame, hMissile, hHit, hOwner, sAuraLength(hMissile));
    return sgcEndDamage;
}

// A contact that fails a check ends the missile, while one that gets as far as the request returns
// 0 and lets it go on.
int32_t MissModeSrvHit21(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    if (hHit == nullptr || hOwner == nullptr || ptSkill == nullptr)
    {
        return sgcEnd;
    }
    // The filter column only acts as a switch here: a value other than 0 selects the fixed filter,
    // not the column's own bits.
    if (SkillsTestTargetFilter(hOwner, hHit, ptSkill->nAuraFilter != 0 ? sgcSpreadFilter : 0) == 0)
    {
        return sgcEnd;
    }
    // Fields not set below stay zero from the initialisation.
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hOwner;
    tRequest.hTarget = hHit;
    tRequest.nSkill = MissileGetSkill(hMissile);
    tRequest.nSkillLevel = MissileGetLevel(hMissile);
    // The evaluated length is used as it is, without the five-frame floor of sTimedState.
    tRequest.nDuration = MissModeSkillCalc(hMissile, hOwner, ptSkill->nAuraLenCalc);
    tRequest.nStat = -1;
    tRequest.nState = ptSkill->nAuraTargetState;
    // No list back means there is nothing to fill, and the aura stats are skipped.
    if (SSTATLIST* ptList = SkillsApplyState(&tRequest))
    {
        SkillsSetAuraStats(hHit, ptList, ptSkill, tRequest.nSkill, tRequest.nSkillLevel);
    }
    return 0;
}
