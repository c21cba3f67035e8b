// The Shaman's skills: shapes taken and left, strikes in shape, states that
// stack by landed blows or repeat while they last, leeching through pets,
// channelled flames, summons, missile volleys and an absorb pool against
// elemental damage; with the stat fillers of skill states, the plain attack
// of a unit in a shape, the state a skill's missile leaves on what it hits
// and two target tests of the monster AI.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

constexpr int32_t sgcFullShare = 128;

template <size_t N>
void sSetStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel,
               const int16_t (&nStats)[N], const int32_t (&nCalcs)[N])
{
    if (hUnit == nullptr || ptList == nullptr)
    {
        return;
    }
    if (ptRow == nullptr)
    {
        ptRow = DataTablesGetSkillStats(nSkill);
        if (ptRow == nullptr)
        {
            return;
        }
    }
    for (size_t i = 0; i < N; ++i)
    {
        const int32_t nStat = nStats[i];
        if (!SkillsIsStatRow(nStat))
        {
            continue;
        }
        const int32_t nValue = SkillsEvalCalc(hUnit, nCalcs[i], nSkill, nLevel);
        if (nValue == 0)
        {
            continue;
        }
        StatsSetListStat(ptList, nStat, nValue, 0);
        if (nStat == STAT_ATTACK_RATE)
        {
            StatsSetListStat(ptList, STAT_ATTACK_RATE + 1, nValue, 0);
        }
    }
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
}

const SSKILLSTATS* sRowOr(const SSKILLSTATS* ptRow, int32_t nSkill)
{
    return ptRow != nullptr ? ptRow : DataTablesGetSkillStats(nSkill);
}

} // namespace

void SkillsSetAuraStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLSTATS* ptSkillsRow, int32_t nSkill,
                        int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sRowOr(ptSkillsRow, nSkill);
    if (ptRow != nullptr)
    {
        sSetStats(hUnit, ptList, ptRow, nSkill, nLevel, ptRow->nAuraStat, ptRow->nAuraStatCalc);
    }
}

void SkillsSetPassiveStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLSTATS* ptSkillsRow, int32_t nSkill,
                           int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sRowOr(ptSkillsRow, nSkill);
    if (ptRow != nullptr)
    {
        sSetStats(hUnit, ptList, ptRow, nSkill, nLevel, ptRow->nPassiveStat, ptRow->nPassiveCalc);
    }
}

int32_t SkillsStartShapeAttack(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nLevel)
{
    const HUNIT hTarget = ptGame != nullptr && hUnit != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    int64_t nToHit = 0;
    int32_t nShare = sgcFullShare;
    for (int32_t n = 0; n < sgtDataTables.nDisguiseStates; ++n)
    {
        const int32_t nState = sgtDataTables.pwDisguiseStates[n];
        SSTATLIST* ptList = StatsGetState(hUnit, nState) != 0 ? StatsGetListByState(hUnit, nState) : nullptr;
        const int32_t nSkill = ptList != nullptr ? StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0) : -1;
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
        if (ptRow == nullptr)
        {
            continue;
        }
        nToHit += SkillsGetToHit(hUnit, nSkill, nLevel);
        if (ptRow->nSrcDam != 0)
        {
            nShare = ptRow->nSrcDam;
        }
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags = SUnitDmgRollHit(
        ptGame, hUnit, hTarget, static_cast<int32_t>(std::clamp<int64_t>(nToHit, INT32_MIN, INT32_MAX)), 0);
    tDamage.dwHitClass = 1;
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, nShare);
    return 1;
}

namespace
{

constexpr uint16_t sgcHitLanded = 0x1;
constexpr uint32_t sgcDamageRolled = 0x2;
constexpr int32_t sgcEventSkillTick = 5;
constexpr int32_t sgcNoOwnerType = 6;
constexpr uint32_t sgcNoOwnerId = 0xFFFFFFFF;
constexpr int32_t sgcMinElemLength = 10;
constexpr uint32_t sgcDeadMonsters = 0x1002;
constexpr int32_t sgcAlignNeutral = 2;
constexpr int32_t sgcPointTries = 5;
constexpr uint32_t sgcPointLineMask = 0x805;
constexpr uint32_t sgcPointCollision = 0x1;
constexpr int32_t sgcSeedModulus = 1000000;
constexpr int32_t sgcShownSlack = 4;
constexpr int64_t sgcPoolWide = 1048576;
// The farthest a repeating missile's point may lie from the unit, so that
// the square of tries stays inside the coordinates.
constexpr int32_t sgcMaxPointRadius = 4096;
// The element types an absorb pool takes from, in order.
constexpr std::array<int32_t, 3> sgcPoolElements = {ELEMTYPE_FIRE, ELEMTYPE_COLD, ELEMTYPE_LIGHTNING};

int32_t sFrameAfter(const SGAMEDATA* ptGame, int64_t nFrames)
{
    return SkillsMonstSaturate(static_cast<int64_t>(ptGame->dwFrame) + nFrames);
}

void sMarkSkill(SSTATLIST* ptList, int32_t nSkill, int32_t nLevel)
{
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkill, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, nLevel, 0);
}

// The row of a player or monster acting with the skill, else null.
const SSKILLSTATS* sActorRow(HUNIT hUnit, int32_t nSkill)
{
    return SkillsClassActorRow(hUnit, nSkill);
}

// The skill in use of the unit when its id is the handler's, else null.
HSKILL sSkillOfThisId(HUNIT hUnit, int32_t nSkill)
{
    const HSKILL hSkill = SkillsClassIsActor(hUnit) ? UnitGetUsedSkill(hUnit) : nullptr;
    return hSkill != nullptr && SkillsGetType(hSkill, __FILE__, __LINE__) == nSkill ? hSkill : nullptr;
}

bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom);
}

// A timed list of the state on the unit, kept when the unit has one, made
// with the owner and remove callback otherwise; its end moves to the frames
// from now and an expiry event is queued for it.
SSTATLIST* sTimedList(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nState, int32_t nFrames,
                      PFNSKILLSCLASSREMOVE pfnRemove, bool* pbNew)
{
    const int32_t nEnd = sFrameAfter(ptGame, nFrames);
    SSTATLIST* ptList =
        SkillsClassStateList(ptGame, hUnit, hUnit, nState, STATLIST_TIMED, nEnd, pfnRemove, pbNew);
    if (ptList != nullptr)
    {
        StatsSetListExpireFrame(ptList, nEnd);
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
    }
    return ptList;
}

// The skill hit of a handler: the hit roll with the skill's to-hit and
// result flags, and on a hit its damage flags and hit class. True on a hit.
bool sSkillHit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nSkill,
               int32_t nLevel, SDAMAGE* ptDamage)
{
    *ptDamage = SDAMAGE{};
    SkillsRollHitWithSkill(ptGame, hUnit, hTarget, ptRow, nLevel, nSkill, ptDamage, 0);
    if ((ptDamage->wResultFlags & sgcHitLanded) == 0)
    {
        return false;
    }
    ptDamage->dwAttackFlags |= static_cast<uint32_t>(ptRow->dwHitFlags);
    if (ptRow->dwHitClass != 0)
    {
        ptDamage->dwHitClass = static_cast<uint32_t>(ptRow->dwHitClass);
    }
    return true;
}

// The leech of a landed blow: physical damage grows by `calc1` percent,
// life and mana steal by `calc2` and `calc3`.
void sAddLeech(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel, SDAMAGE* ptDamage)
{
    ptDamage->nPhysical = SkillsMonstSaturate(
        ptDamage->nPhysical + static_cast<int64_t>(ptDamage->nPhysical) *
                                  SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel) / 100);
    ptDamage->nLifeDrain = SkillsMonstSaturate(static_cast<int64_t>(ptDamage->nLifeDrain) +
                                               SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel));
    ptDamage->nManaDrain = SkillsMonstSaturate(static_cast<int64_t>(ptDamage->nManaDrain) +
                                               SkillsClassEval(hUnit, ptRow->nCalc[2], nSkill, nLevel));
}

// What a weapon blow of the skill adds to a landed hit, and whether it is
// dealt at once (a do step) or kept for the attack frame (a start).
struct SWEAPONBLOW
{
    bool bSkillWeapon = false; // the skill's damage rolled as a weapon, else the attacker's
    bool bPercent = false;     // the damage percent `calc1`
    bool bElemental = false;
    bool bLeech = false;
    bool bResultFlags = false;
    bool bDealt = false;
};

// The weapon blow of ST58, ST60 and DO122 on the path target: 0 without one.
int32_t sWeaponBlow(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, const SWEAPONBLOW& tBlow)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const HUNIT hTarget = ptRow != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    if (tBlow.bDealt)
    {
        SkillsMonstMarkDone(hUnit);
    }
    SDAMAGE tDamage{};
    if (sSkillHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, &tDamage))
    {
        tDamage.dwAttackFlags |= sgcDamageRolled;
        if (tBlow.bResultFlags)
        {
            tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
        }
        if (tBlow.bPercent)
        {
            tDamage.nDamagePercent = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
        }
        if (tBlow.bSkillWeapon)
        {
            SUnitDmgRollSkillWeaponDamage(hUnit, nSkill, nLevel, &tDamage);
        }
        else
        {
            SUnitDmgRollAttackDamage(ptGame, hUnit, hTarget, &tDamage, 0, SkillsClassShare(ptRow));
        }
        if (tBlow.bElemental)
        {
            SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
        }
        if (tBlow.bLeech)
        {
            sAddLeech(hUnit, ptRow, nSkill, nLevel, &tDamage);
        }
    }
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    if (tBlow.bDealt)
    {
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    }
    return 1;
}

// A missile of the caster's progressive class that rides on the target for
// the frames; it knows its caster by type and id.
void sSkillsAttachProgressiveMissile(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hTarget, int32_t nFrames,
                                     int32_t nSkill, int32_t nLevel)
{
    const int32_t nMissile = hCaster != nullptr ? SkillsGetProgressiveMissile(hCaster, nSkill) : -1;
    if (nMissile <= 0 || !SkillsIsMissileRow(nMissile))
    {
        return;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_RANGE;
    tParam.hOwner = hTarget;
    tParam.hSource = hTarget;
    tParam.nMissile = nMissile;
    tParam.nRange = nFrames;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    const HUNIT hMissile = MissileCreate(ptGame, &tParam);
    if (hMissile != nullptr)
    {
        MissileSetParam(hMissile, hCaster != nullptr ? UnitGetType(hCaster) : sgcNoOwnerType);
        MissileSetCounter(hMissile, hCaster != nullptr ? static_cast<int32_t>(UnitGetId(hCaster))
                                                       : static_cast<int32_t>(sgcNoOwnerId));
    }
}

// The skill's target state on the target for the frames, with the caster's
// aura stats and its riding missile; false when the target has the state's
// list already or none can be made.
bool sPutTargetState(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hTarget, int32_t nFrames,
                     const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    const int32_t nState = ptRow->nAuraTargetState;
    if (StatsGetListByState(hTarget, nState) != nullptr)
    {
        return false;
    }
    SSTATLIST* ptList = sTimedList(ptGame, hTarget, nState, nFrames, SkillsRemoveStateCallback, nullptr);
    if (ptList == nullptr)
    {
        return false;
    }
    SkillsSetAuraStats(hCaster, ptList, ptRow, nSkill, nLevel);
    sSkillsAttachProgressiveMissile(ptGame, hCaster, hTarget, nFrames, nSkill, nLevel);
    return true;
}

// The remove callback of a shape: the other states of its group go, the
// shape skill's anim mode is put back, the state ends.
void sSkillsShapeStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST* ptList)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SkillsRemoveStateGroup(hUnit, nState, 1);
    if (ptList == nullptr)
    {
        return;
    }
    if (const HSKILL hSkill = SkillsGetSkillById(hUnit, StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0));
        hSkill != nullptr)
    {
        int32_t nMode = PMODE_CAST;
        if (UnitGetType(hUnit) != UNIT_PLAYER)
        {
            int32_t eType = 0;
            int32_t nClass = 0;
            SkillsGetDisguiseAnim(hUnit, &eType, &nClass, &nMode, __FILE__, __LINE__);
        }
        SkillsSetAnimMode(hSkill, nMode);
    }
    StatsSetState(hUnit, nState, 0);
}

// The checks every tick of a repeating state makes first: its level, its
// state on the unit and, unless the skill may run there, a town room (where
// the state ends). False stops the chain.
bool sTickMayRun(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nLevel)
{
    if (nLevel <= 0 || !SkillsIsStateRow(ptRow->nAuraState) || StatsGetState(hUnit, ptRow->nAuraState) == 0)
    {
        return false;
    }
    const bool bInTownAllowed = ((ptRow->dwFlags[0] >> SKILLFLAG_INTOWN) & 1u) != 0;
    if (!bInTownAllowed && sInTown(hUnit))
    {
        if (SSTATLIST* ptList = StatsGetListByState(hUnit, ptRow->nAuraState); ptList != nullptr)
        {
            StatsDetachList(hUnit, ptList);
            StatsFreeList(ptList);
        }
        StatsSetState(hUnit, ptRow->nAuraState, 0);
        return false;
    }
    return true;
}

// The next tick of a repeating state, `Param4` frames on (at least one).
void sQueueTick(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventSkillTick, nSkill);
    EventAddUnitEvent(ptGame, hUnit, sgcEventSkillTick, sFrameAfter(ptGame, std::max(ptRow->nParam[3], 1)),
                      nSkill, nLevel);
}

int32_t sStopTicks(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill)
{
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventSkillTick, nSkill);
    return 0;
}

// A point of a repeating missile: inside the unit's room or a near room,
// in sight of the unit and free of walls.
bool sFreePoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr || !SkillsIsLineClearToUnit(nX, nY, hUnit, sgcPointLineMask))
    {
        return false;
    }
    const HROOM hPointRoom = CollisionFindRoomAt(hRoom, nX, nY);
    return hPointRoom != nullptr && (CollisionCheckMask(hPointRoom, nX, nY, sgcPointCollision) & 1u) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Routines of the missile code and the monster AI
// ---------------------------------------------------------------------------

int32_t SkillsApplyTargetState(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hTarget, int32_t nFrames,
                               int32_t nSkill, int32_t nLevel)
{
    if (nLevel < 1)
    {
        return 0;
    }
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraTargetState))
    {
        return 1;
    }
    // The state's stats and its riding missile come from the caster: without
    // one there is nothing to put on the target.
    if (ptGame == nullptr || hCaster == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    sPutTargetState(ptGame, hCaster, hTarget, nFrames, ptRow, nSkill, nLevel);
    return 1;
}

BOOL SkillsTestMonsterTarget(SGAMEDATA*, HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || SUnitIsDead(hUnit))
    {
        return 0;
    }
    const SMONSTERSTATS* ptStats = DataTablesGetMonStats(UnitGetClass(hUnit));
    const int32_t nBase = ptStats != nullptr ? ptStats->nBaseId : -1;
    return nBase != MONSTER_ASH_MITE && nBase != MONSTER_GRAVE_MITE &&
                   StatsGetState(hUnit, STATE_DEATHSPAWN) == 0 && StatsGetAlignment(hUnit) != sgcAlignNeutral
               ? 1
               : 0;
}

HUNIT SkillsFindTargetInRadius(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT, int32_t nRadius)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    if (ptGame == nullptr || hRoom == nullptr)
    {
        return nullptr;
    }
    SUNITFINDFILTER tFilter{};
    tFilter.dwFlags = sgcDeadMonsters;
    tFilter.hSource = hUnit;
    tFilter.nX = UnitGetPosX(hUnit);
    tFilter.nY = UnitGetPosY(hUnit);
    tFilter.nRadius = nRadius;
    SUNITFIND tFind{};
    UnitFindsInit(ptGame->hMemPool, &tFind, hRoom, tFilter.nX, tFilter.nY, nRadius, nullptr, &tFilter);
    UnitFindsCollect(&tFind);
    HUNIT hFound = nullptr;
    for (int32_t n = 0; n < tFind.nCount && hFound == nullptr; ++n)
    {
        const HUNIT hCorpse = tFind.phUnitsArray[n];
        if (UnitIsSelectableCorpse(hCorpse) && SUnitAreHostile(ptGame, hUnit, hCorpse))
        {
            hFound = hCorpse;
        }
    }
    UnitFindsFree(&tFind);
    return hFound;
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

// A blow with the skill's to-hit, its damage percent and conversion; value
// A of the skill in use says whether it landed.
int32_t sSrvStFunc56(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? UnitGetUsedSkill(hUnit) : nullptr;
    const HUNIT hTarget = hSkill != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    SkillsClassRollHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel,
                       SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), false, &tDamage);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
    SkillsSetValueA(hSkill, (tDamage.wResultFlags & sgcHitLanded) != 0 ? 1 : 0);
    return 1;
}

// A strike in shape: only in the skill's shape, and only when the roll
// lands (the do step deals the damage).
int32_t sSrvStFunc57(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? sSkillOfThisId(hUnit, nSkill) : nullptr;
    const HUNIT hTarget = hSkill != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    if (SkillsIsStateRow(ptRow->nAuraState) && StatsGetState(hUnit, ptRow->nAuraState) == 0)
    {
        return 0;
    }
    SkillsSetValueA(hSkill, 0);
    const uint16_t wFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    if ((wFlags & sgcHitLanded) == 0)
    {
        return 0;
    }
    SkillsSetValueA(hSkill, 1);
    return 1;
}

// A blow whose weapon and elemental damage are rolled at the start.
int32_t sSrvStFunc58(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sWeaponBlow(ptGame, hUnit, nSkill, nLevel, {.bPercent = true, .bElemental = true});
}

// The start of a channelled skill: its end frame and state 12.
int32_t sSrvStFunc59(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? UnitGetUsedSkill(hUnit) : nullptr;
    if (hSkill == nullptr)
    {
        return 0;
    }
    SkillsSetValueA(
        hSkill, sFrameAfter(ptGame, std::max(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), 1)));
    if (StatsGetState(hUnit, STATE_CHANNELING) == 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 1);
    }
    return 1;
}

// A blow with the skill's weapon damage and leech.
int32_t sSrvStFunc60(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sWeaponBlow(ptGame, hUnit, nSkill, nLevel, {.bSkillWeapon = true, .bLeech = true});
}

// ---------------------------------------------------------------------------
// Do handlers: shapes, strikes, stacking and repeating states
// ---------------------------------------------------------------------------

// A shape taken, or left by a second use (which starts the cooldown).
int32_t sSrvDoFunc116(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    const int32_t nState = ptRow->nAuraState;
    SkillsMonstMarkDone(hUnit);
    if (SkillsRemoveStateGroup(hUnit, nState, 1))
    {
        SkillsStartDelay(ptGame, hUnit, nSkill, nLevel);
        return 0;
    }
    if (StatsGetListByState(hUnit, nState) != nullptr)
    {
        return 0;
    }
    // The state is set before the expiry event is queued.
    SSTATLIST* ptList =
        sTimedList(ptGame, hUnit, nState, SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel),
                   sSkillsShapeStateRemoved, nullptr);
    if (ptList == nullptr)
    {
        return 0;
    }
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
    sMarkSkill(ptList, nSkill, nLevel);
    if (const HSKILL hSkill = SkillsGetSkillById(hUnit, nSkill); hSkill != nullptr)
    {
        SkillsSetAnimMode(hSkill, PMODE_CAST);
    }
    return 1;
}

// One more stack of the skill's state for a blow that landed; the aura
// formulas see the stack count as their level.
int32_t sSrvDoFunc120(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? sSkillOfThisId(hUnit, nSkill) : nullptr;
    if (hSkill == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    if (const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit); hTarget != nullptr)
    {
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    }
    if (SkillsGetValueA(hSkill) == 0)
    {
        return 1;
    }
    const int32_t nState = ptRow->nAuraState;
    SSTATLIST* ptList =
        sTimedList(ptGame, hUnit, nState, SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel),
                   SkillsRemoveStateCallback, nullptr);
    if (ptList == nullptr)
    {
        return 1;
    }
    StatsSetStateChanged(hUnit, nState, 1);
    const int32_t nStacks = std::min(
        SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel),
        SkillsMonstSaturate(static_cast<int64_t>(StatsGetListStat(ptList, STAT_STATE_STACK_COUNT, 0)) + 1));
    StatsSetListStat(ptList, STAT_STATE_STACK_COUNT, nStacks, 0);
    sMarkSkill(ptList, nSkill, nLevel);
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nStacks);
    return 1;
}

// The strike in shape after a landed start: the plain hit, the target's
// state with its riding missile, and the skill's elemental hit.
int32_t sSrvDoFunc121(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? sSkillOfThisId(hUnit, nSkill) : nullptr;
    const HUNIT hTarget = hSkill != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr || SkillsGetValueA(hSkill) == 0)
    {
        return 0;
    }
    SkillsSetValueA(hSkill, 0);
    SkillsStartShapeAttack(ptGame, hUnit, nLevel);
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    int32_t nLength = SkillsGetElemLength(hUnit, nSkill, nLevel, 1);
    if (nLevel > 0 && SkillsIsStateRow(ptRow->nAuraTargetState))
    {
        sPutTargetState(ptGame, hUnit, hTarget, nLength, ptRow, nSkill, nLevel);
    }
    nLength = std::max(nLength, sgcMinElemLength);
    SDAMAGE tDamage{};
    if (sSkillHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, &tDamage))
    {
        tDamage.nDamagePercent = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
        SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    }
    SkillsSetElemLength(hUnit, &tDamage, nLength, nSkill);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

// A blow with weapon and elemental damage and leech, dealt at once.
int32_t sSrvDoFunc122(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sWeaponBlow(ptGame, hUnit, nSkill, nLevel,
                       {.bElemental = true, .bLeech = true, .bResultFlags = true, .bDealt = true});
}

// A repeating state: its list and the first tick `Param4` frames on.
int32_t sSrvDoFunc124(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? sSkillOfThisId(hUnit, nSkill) : nullptr;
    if (hSkill == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    const uint32_t dwDraw = SeedNextRandom(&hUnit->tSeed);
    SSTATLIST* ptList = sTimedList(ptGame, hUnit, ptRow->nAuraState,
                                   std::max(SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel), 1),
                                   SkillsRemoveStateCallback, nullptr);
    if (ptList == nullptr)
    {
        return 0;
    }
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
    sMarkSkill(ptList, nSkill, nLevel);
    sQueueTick(ptGame, hUnit, ptRow, nSkill, nLevel);
    SkillsSetValueA(hSkill, static_cast<int32_t>(dwDraw & 0xFFFF));
    return 1;
}

// Life leeched from the blow queued on the target: a monster heals its AI
// owner (itself without one), other units heal nobody.
int32_t sSrvDoFunc127(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const HUNIT hTarget = ptRow != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    const SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(hUnit, hTarget);
    if (ptQueued == nullptr)
    {
        return 0;
    }
    if ((ptQueued->wResultFlags & sgcHitLanded) != 0 && UnitGetType(hUnit) == UNIT_MONSTER)
    {
        HUNIT hHealed = AIGetOwner(hUnit);
        if (hHealed == nullptr)
        {
            hHealed = hUnit;
        }
        const int64_t nTaken = std::min<int64_t>(std::max(ptQueued->nPhysical, 0),
                                                 std::max(StatsGetUnitStat(hTarget, STAT_LIFE, 0), 0));
        const int64_t nGain =
            std::max<int64_t>(nTaken * SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel) / 100, 1);
        const int64_t nLife =
            std::min<int64_t>(StatsGetUnitStat(hHealed, STAT_LIFE, 0) + nGain, StatsGetMaxLife(hHealed));
        if (nLife > StatsGetUnitStat(hHealed, STAT_LIFE, 0))
        {
            StatsSetUnitStat(hHealed, STAT_LIFE, SkillsMonstSaturate(nLife), 0);
        }
    }
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

// A tick of a repeating state: area damage around the unit, and the next
// tick while the state lasts.
int32_t sSrvDoFunc145(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    if (!sTickMayRun(hUnit, ptRow, nLevel))
    {
        return sStopTicks(ptGame, hUnit, nSkill);
    }
    const int32_t nRadius = SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    if (nRadius <= 0)
    {
        return sStopTicks(ptGame, hUnit, nSkill);
    }
    sQueueTick(ptGame, hUnit, ptRow, nSkill, nLevel);
    if (sInTown(hUnit))
    {
        return 0;
    }
    SDAMAGE tDamage{};
    SkillsRollPhysicalDamage(hUnit, &tDamage, nSkill, nLevel);
    SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
    tDamage.dwAttackFlags |= static_cast<uint32_t>(ptRow->dwHitFlags);
    SkillsAreaDamage(ptGame, hUnit, 0, 0, nRadius, &tDamage, static_cast<uint32_t>(ptRow->nAuraFilter));
    return 1;
}

// A tick of a repeating state: a missile at a free point around the unit,
// drawn from the skill's own seed, and the next tick while the state lasts.
int32_t sSrvDoFunc146(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    if (!sTickMayRun(hUnit, ptRow, nLevel))
    {
        return sStopTicks(ptGame, hUnit, nSkill);
    }
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    const HSKILL hSkill = SkillsGetSkillById(hUnit, nSkill);
    const int32_t nRadius =
        std::min(SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel), sgcMaxPointRadius);
    if (nMissile <= 0 || !SkillsIsMissileRow(nMissile) || hSkill == nullptr || nRadius <= 0)
    {
        return sStopTicks(ptGame, hUnit, nSkill);
    }
    sQueueTick(ptGame, hUnit, ptRow, nSkill, nLevel);
    if (UnitGetRoom(hUnit) == nullptr || sInTown(hUnit))
    {
        return 0;
    }
    SeedInit(&hUnit->tSeed, static_cast<uint32_t>(SkillsGetValueA(hSkill)));
    SkillsSetValueA(hSkill, static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % sgcSeedModulus));
    const uint32_t dwSpan = 2u * static_cast<uint32_t>(nRadius) + 1u;
    for (int32_t nTry = 0; nTry < sgcPointTries; ++nTry)
    {
        const int32_t nX =
            UnitGetPosX(hUnit) + static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % dwSpan) - nRadius;
        const int32_t nY =
            UnitGetPosY(hUnit) + static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % dwSpan) - nRadius;
        if (!sFreePoint(hUnit, nX, nY))
        {
            continue;
        }
        SkillsCreateMissileAtTarget(ptGame, hUnit, nSkill, nLevel, nMissile, nX, nY);
        SUnitMsgQueueSkillMsg(hUnit, nullptr, static_cast<uint16_t>(nSkill), static_cast<uint16_t>(nLevel),
                              static_cast<uint32_t>(nX), static_cast<uint32_t>(nY), 0);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Event handlers
// ---------------------------------------------------------------------------

// An absorb pool against fire, cold and lightning: what is left of it is a
// stat of the state's list and its share goes to the clients; the state
// ends when the pool is used up.
int32_t sEventFunc25(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT, SDAMAGE* ptDamage, uint32_t dwSkill, uint32_t)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(static_cast<int32_t>(dwSkill));
    if (hUnit == nullptr || ptDamage == nullptr || ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    const int32_t nState = ptRow->nAuraState;
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    if (ptList == nullptr || !SkillsIsStatRow(ptRow->nAuraStat[0]) || !SkillsIsStatRow(ptRow->nAuraStat[1]))
    {
        return 0;
    }
    const int64_t nSize = StatsGetListStat(ptList, ptRow->nAuraStat[1], 0);
    if (nSize <= 0)
    {
        return 0;
    }
    int64_t nLeft = StatsGetListStat(ptList, ptRow->nAuraStat[0], 0);
    if (nLeft > 0)
    {
        for (const int32_t nType : sgcPoolElements)
        {
            int32_t* pnPart = nType == ELEMTYPE_FIRE   ? &ptDamage->nFire
                              : nType == ELEMTYPE_COLD ? &ptDamage->nCold
                                                       : &ptDamage->nLightning;
            const int64_t nTaken = std::clamp<int64_t>(*pnPart, 0, nLeft);
            *pnPart = SkillsMonstSaturate(*pnPart - nTaken);
            nLeft -= nTaken;
        }
        StatsSetListStat(ptList, ptRow->nAuraStat[0], SkillsMonstSaturate(nLeft), 0);
    }
    if (nLeft <= 0)
    {
        StatsSetState(hUnit, nState, 0);
        StatsDetachList(hUnit, ptList);
        StatsFreeList(ptList);
        return 1;
    }
    // Both values are 32-bit; a wide pool takes the product in 64 bits.
    const int64_t nShown =
        nLeft > sgcPoolWide ? nLeft * 100 / nSize : static_cast<int32_t>(nLeft) * 100 / nSize;
    if (std::abs(nShown - StatsGetListStat(ptList, STAT_ABSORB_POOL_PERCENT, 0)) > sgcShownSlack)
    {
        StatsSetStateChanged(hUnit, nState, 1);
        StatsSetListStat(ptList, STAT_ABSORB_POOL_PERCENT, SkillsMonstSaturate(nShown), 0);
    }
    return 1;
}
