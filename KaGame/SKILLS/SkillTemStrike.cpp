// The Templar's strikes: a weapon strike with extra damage, one with
// elemental shares of a weapon roll, the shield bash, the blow that costs its
// striker life, the charge with its run-up, a missile on a special path, a
// missile placed on the target, and the conversion of a struck monster.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Sequences.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// Set by a do handler once its work for the cast is under way; sSrvDoFunc067 clears it again on
// each frame of the run-up, so that the charge isn't taken for finished.
constexpr uint32_t sgcSkillDoneFlag = 0x40;
constexpr uint16_t sgcHitLanded = 0x1;
constexpr uint16_t sgcKnockback = 0x8;
// Equals sgcHitLanded | sgcKnockback (0x1 + 0x8), so a monster's charge lands and pushes back
// without a hit roll.
constexpr uint16_t sgcMonsterChargeHit = 9;
constexpr uint32_t sgcResolvedBetweenFriends = 0x1000;
constexpr uint32_t sgcDamageFromStats = 0x1;
constexpr uint32_t sgcBashDamage = 0x2;
// Shares count in 128ths: 128 passes the whole damage, 64 would pass half.
constexpr int32_t sgcFullShare = 128;
// One whole point of damage or speed in the 1/256 units used below.
constexpr int32_t sgcPoint = 256;

constexpr int32_t sgcTwoHanded = 2;
constexpr int32_t sgcMinimumSpeed = 50;
constexpr int32_t sgcMonsterRunDistance = 20;
// Stored as the aimed unit's type when the charge has no target; sSrvDoFunc067 then skips the unit
// lookup.
constexpr int32_t sgcNoneType = 6;
constexpr uint32_t sgcNoId = 0xFFFFFFFF;
constexpr int32_t sgcChargeRadius = 3;
constexpr uint32_t sgcChargeFilter = 3;
constexpr int32_t sgcMonsterSlack = 3;
// Stands in when the sequence has no frame table or no frame with an event.
constexpr int32_t sgcDefaultStrikeFrame = 7;
constexpr uint32_t sgcRunning = 0x1;
constexpr uint32_t sgcMonsterCharge = 0x2;
// Contains the bit sgcRunning and leaves sgcMonsterCharge clear, so the first do call after the
// start takes the run-up path.
constexpr uint32_t sgcChargeStarted = 0x1001;
constexpr int32_t sgcChargeRange = 7;
constexpr int32_t sgcLongChargeRange = 15;
constexpr uint32_t sgcBashHitClass = 101;
constexpr uint32_t sgcChargeHitClass = 112;
constexpr int32_t sgcChargeOverlay = 147;
constexpr uint32_t anCycleHitClass[3] = {32, 48, 64};

int32_t sEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

// Damage and speed sums are made in 64 bits and pass through here, so an overflow stops at the
// 32-bit limit instead of wrapping to the other sign.
int32_t sClamp(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool sIsPlayer(HUNIT hUnit)
{
    return UnitGetType(hUnit) == UNIT_PLAYER;
}

// Gives -1 for a unit that isn't a monster and for a monster without a stats row. Callers compare
// the result with named classes, so -1 falls through to their default attack mode.
int32_t sBaseClass(HUNIT hUnit)
{
    if (UnitGetType(hUnit) != UNIT_MONSTER)
    {
        return -1;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    return ptRow != nullptr ? ptRow->nBaseId : -1;
}

// The path target within attack range, else null.
HUNIT sTargetInReach(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HUNIT hTarget = SkillsClassIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    return hTarget != nullptr && UnitIsInAttackRange(hUnit, hTarget, 0) ? hTarget : nullptr;
}

// Adds a percentage of the weapon roll to what the element already holds. A roll of 1024 at 50
// percent adds 512, which is 2 points. A negative percentage lowers the value.
void sAddElement(int32_t* pnValue, int64_t nRoll, int64_t nPercent)
{
    *pnValue = sClamp(*pnValue + nRoll * nPercent / 100);
}

// x raised by the stat's percent, when both are not 0.
int64_t sRaised(HUNIT hUnit, int32_t nValue, int32_t nStat)
{
    // A base of 40 with a mastery of 25 gives 40 + 40 * 25 / 100 = 50. The division drops the
    // fraction, so small bases can gain nothing: 3 with 25 stays 3.
    const int64_t nBonus = StatsGetUnitStat(hUnit, nStat, 0);
    return nValue != 0 && nBonus != 0 ? nValue + static_cast<int64_t>(nValue) * nBonus / 100 : nValue;
}

// A weapon roll in 1/256 points for the elemental shares: the weapon's
// stats by its handling, without one at least 1 to 2 points.
int32_t sWeaponRoll(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HUNIT hWeapon = sIsPlayer(hUnit) ? PlayerGetActiveWeapon(ptGame, hUnit) : nullptr;
    int64_t nMin = 0;
    int64_t nMax = 0;
    if (hWeapon != nullptr)
    {
        // A weapon held in two hands keeps its damage in separate stats, so the handling must be
        // known before the range is read.
        const bool bTwoHands = hUnit->ptInventory != nullptr &&
                               INVENTORYGetWeaponHandling(hUnit, hUnit->ptInventory) == sgcTwoHanded;
        nMin = StatsGetUnitStat(hUnit, bTwoHands ? STAT_TWOHAND_MIN_DAMAGE : STAT_MIN_DAMAGE, 0);
        nMax = StatsGetUnitStat(hUnit, bTwoHands ? STAT_TWOHAND_MAX_DAMAGE : STAT_MAX_DAMAGE, 0);
    }
    else
    {
        nMin = std::max(StatsGetUnitStat(hUnit, STAT_MIN_DAMAGE, 0), 1);
        nMax = std::max(StatsGetUnitStat(hUnit, STAT_MAX_DAMAGE, 0), 2);
    }
    // A weapon of 3 to 7 points gives 768 and 1792, and the roll adds a draw below 1024 to 768.
    // The minimum never drops under one point, even for a weapon with a minimum of 0.
    nMin = std::max<int64_t>(nMin * sgcPoint, sgcPoint);
    nMax *= sgcPoint;
    // The draw needs a range above zero. A weapon of 5 to 5 points becomes 1280 to 1536, so its
    // roll still varies within one point.
    if (nMax <= nMin)
    {
        nMax = nMin + sgcPoint;
    }
    return sClamp(nMin + SkillsDrawBelow(hUnit, sClamp(nMax - nMin)));
}

// The skill id is cut to 16 bits for the message. sSrvDoFunc067 calls this each time it clears the
// charge flags, so clearing and message must stay together.
void sEndMessage(HUNIT hUnit, int32_t nSkill)
{
    SUnitMsgQueueWord(hUnit, static_cast<uint16_t>(nSkill));
}

// The charge's blow on the unit within reach.
void sChargeBlow(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nSkill,
                 int32_t nLevel)
{
    SDAMAGE tDamage{};
    if (sIsPlayer(hUnit))
    {
        // Only a player rolls to hit. The knockback bit is added whatever the roll returns.
        tDamage.wResultFlags =
            SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0) | sgcKnockback;
    }
    else
    {
        tDamage.wResultFlags = sgcMonsterChargeHit;
    }
    // No weapon damage is rolled here: the percentage travels in the damage record and the share
    // goes to the queue call. sSrvStFunc29 does it the other way round, with both in the weapon
    // roll and a full share for the queue.
    tDamage.nDamagePercent = sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    SkillsClassConvert(hUnit, ptRow, nSkill, nLevel, &tDamage);
    SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        // The attack whose stats count depends on the base class, so variants of a monster strike
        // like their base. This is set before the hit is queued.
        const int32_t nBase = sBaseClass(hUnit);
        MonsterSetAttackStats(hUnit, nBase == MONSTER_HORNED_CHARGER ? MONMODE_SKILL1
                                     : nBase == MONSTER_WAR_BULL || nBase == MONSTER_SHIELD_BRUTE
                                         ? MONMODE_ATTACK2
                                         : MONMODE_ATTACK1);
    }
    tDamage.dwHitClass = sgcChargeHitClass;
    // Queued and applied in one go, since the charge strikes from its do handler and no later step
    // is left to apply the hit.
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    UnitSetStateStat(hTarget, sgcChargeOverlay, 0);
}

// The caller fills in flags and positions first; this adds owner, missile, skill and level. A
// missile id of 0 or less, or one without a table row, gives null and creates nothing, so callers
// must check the result.
HUNIT sCreateMissile(SGAMEDATA* ptGame, SMISSILEPARAM* ptParam, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    ptParam->hOwner = hUnit;
    ptParam->nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    ptParam->nSkill = nSkill;
    ptParam->nSkillLevel = nLevel;
    return ptParam->nMissile > 0 && SkillsIsMissileRow(ptParam->nMissile) ? MissileCreate(ptGame, ptParam)
                                                                          : nullptr;
}

} // namespace

// Finds the first frame with an event and returns the one before it, so the run-up can be held
// just short of the blow. An event on frame 5 gives 4. A null table or a sequence without events
// gives sgcDefaultStrikeFrame.
int32_t SkillsChargeStrikeFrame(const SMONSEQSTATS* ptFrames, int32_t nFrames)
{
    for (int32_t i = 0; ptFrames != nullptr && i < nFrames; ++i)
    {
        int32_t nEvent = 0;
        // The sequence position is a fixed-point value, so the frame index is shifted up before
        // the lookup.
        DataTablesGetSequenceFrameEvent(ptFrames, i << SEQUENCE_POSITION_SHIFT, &nEvent);
        if (nEvent != 0)
        {
            // An event on the first frame strikes from frame 0, never before.
            return std::max(i - 1, 0);
        }
    }
    return sgcDefaultStrikeFrame;
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

int32_t sSrvStFunc29(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    const HUNIT hTarget = ptRow != nullptr ? sTargetInReach(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        // The skill's percentage and share are already part of this roll, so the hit is queued
        // below with sgcFullShare to keep the share from counting twice.
        tDamage.nPhysical =
            SUnitDmgRollWeaponDamage(hUnit, 1, nullptr, 0, 0, sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel),
                                     0, SkillsClassShare(ptRow));
        SkillsClassConvert(hUnit, ptRow, nSkill, nLevel, &tDamage);
        SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
        tDamage.dwAttackFlags = ptRow->dwHitFlags | sgcDamageFromStats;
        tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
    }
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    return 1;
}

int32_t sSrvStFunc31(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    const HPATH hPath = ptRow != nullptr ? hUnit->hPath : nullptr;
    if (hPath == nullptr)
    {
        return 0;
    }
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    const bool bMonster = UnitGetType(hUnit) == UNIT_MONSTER;
    // A target already in reach needs no run-up: the unit makes an ordinary attack and none of the
    // charge's values are set.
    if (hTarget != nullptr && UnitIsInAttackRange(hUnit, hTarget, 0))
    {
        if (!bMonster)
        {
            return SkillsForceAttack(ptGame, hUnit, hTarget);
        }
        // The monster leaves its skill before the attack mode is prepared, so the blow runs as a
        // plain attack and not as part of the charge.
        SUnitSetMode(ptGame, hUnit, MONMODE_NEUTRAL);
        UnitSetUsedSkill(hUnit, nullptr);
        const int32_t nBase = sBaseClass(hUnit);
        SMONSTERMODEPARAM tParam{};
        MonModeInitParam(hUnit,
                         nBase == MONSTER_HORNED_CHARGER || nBase == MONSTER_WAR_BULL ? MONMODE_ATTACK2
                                                                                      : MONMODE_ATTACK1,
                         &tParam);
        tParam.hTarget = hTarget;
        return MonModeSetMode(ptGame, &tParam, 0);
    }
    // The aim is kept as type and id, not as a handle, because the unit may be gone by the time
    // the do handler looks it up. A target that can't be interrupted is stored as no target,
    // though the charge still runs.
    if (hTarget != nullptr && !StatsGetState(hTarget, STATE_UNINTERRUPTABLE))
    {
        SkillsSetValueA(hSkill, UnitGetType(hTarget));
        SkillsSetTargetType(hSkill, static_cast<int32_t>(UnitGetId(hTarget)));
    }
    else
    {
        SkillsSetValueA(hSkill, sgcNoneType);
        SkillsSetTargetType(hSkill, 0);
    }
    SkillsSetValueB(hSkill, sgcChargeRange);
    int64_t nSpeed = 0;
    if (bMonster)
    {
        const SMONSTERSTATS* ptStats = DataTablesGetMonStats(UnitGetClass(hUnit));
        // Run speed is scaled to 1/256 units; a monster without a stats row moves at one whole
        // point.
        nSpeed = ptStats != nullptr ? static_cast<int64_t>(ptStats->nRun) * sgcPoint : sgcPoint;
        if (UnitGetClass(hUnit) == MONSTER_WAR_BULL)
        {
            SkillsSetValueB(hSkill, sgcLongChargeRange);
        }
        // The old path target is dropped and the distance limit raised before PathUpdate, so that
        // the new path is built with both.
        PathClearRequestedTarget(hPath);
        PathSetDistMax(hPath, sgcMonsterRunDistance);
    }
    else if (sgtDataTables.ptCharStats != nullptr && UnitGetClass(hUnit) >= 0 &&
             UnitGetClass(hUnit) < sgtDataTables.nCharStats)
    {
        nSpeed = static_cast<int64_t>(sgtDataTables.ptCharStats[UnitGetClass(hUnit)].nRunVelocity) * sgcPoint;
    }
    // The floor of 50 applies to the velocity stat before the skill's parameter is added. With a
    // run speed of 6, a stat of 20 and a parameter of 100, the percentage is 50 + 100 = 150 and
    // the velocity 1536 * 150 / 100 = 2304.
    const int64_t nPercent =
        static_cast<int64_t>(std::max(StatsGetUnitStat(hUnit, STAT_VELOCITY_PERCENT, 0), sgcMinimumSpeed)) +
        ptRow->nParam[0];
    PathSetVelocity(hPath, sClamp(nSpeed * nPercent / 100), __FILE__, __LINE__);
    PathUpdate(hPath, hUnit, 0);
    // The flags are set last, after the aim and the path, and tell sSrvDoFunc067 that the run-up
    // is on.
    SkillsSetFlags(hSkill, sgcChargeStarted);
    StatsSetState(hUnit, STATE_CHARGING, 1);
    return 1;
}

// Unlike sSrvStFunc29 it takes the path target without a range check. Physical damage comes from
// one weapon roll, and the three elements share a second, separate roll, so fire, cold and
// lightning rise and fall together.
int32_t sSrvStFunc35(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    const HUNIT hTarget = ptRow != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        tDamage.nPhysical = SUnitDmgRollWeaponDamage(hUnit, 1, nullptr, 0, 0, 0, 0, SkillsClassShare(ptRow));
        tDamage.dwAttackFlags = ptRow->dwHitFlags | sgcDamageFromStats;
        tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
        const int64_t nRoll = sWeaponRoll(ptGame, hUnit);
        sAddElement(&tDamage.nFire, nRoll,
                    sRaised(hUnit, sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), STAT_FIRE_MASTERY_PERCENT));
        sAddElement(&tDamage.nCold, nRoll,
                    sRaised(hUnit, sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel), STAT_COLD_MASTERY_PERCENT));
        sAddElement(
            &tDamage.nLightning, nRoll,
            sRaised(hUnit, sEval(hUnit, ptRow->nCalc[2], nSkill, nLevel), STAT_LIGHTNING_MASTERY_PERCENT));
        tDamage.nColdLength =
            sClamp(static_cast<int64_t>(tDamage.nColdLength) + SkillsGetElemLength(hUnit, nSkill, nLevel, 1));
    }
    // The double modulo keeps the index within 0 to 2 even if the stored value is negative: -1
    // gives 2, so hit class 64, and 0 is stored for the next strike. The cycle moves on after a
    // miss as well.
    const int32_t nCycle = ((SkillsGetValueA(hSkill) % 3) + 3) % 3;
    tDamage.dwHitClass = anCycleHitClass[nCycle];
    SkillsSetValueA(hSkill, (nCycle + 1) % 3);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    return 1;
}

// Only a gate: the skill starts when the inventory has the hand item that sSrvDoFunc150 later
// takes its damage from.
int32_t sSrvStFunc36(SGAMEDATA*, HUNIT hUnit, int32_t, int32_t)
{
    HUNIT hShield = nullptr;
    return SkillsClassIsActor(hUnit) && hUnit->ptInventory != nullptr &&
                   INVENTORYGetHandItemType51(hUnit->ptInventory, &hShield)
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

int32_t sSrvDoFunc064(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HUNIT hTarget = ptRow != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    const SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(hUnit, hTarget);
    if (ptQueued == nullptr)
    {
        return 1;
    }
    // The striker pays a share of what the blow can take: never more than the
    // target's life left.
    const int64_t nTaken =
        std::clamp<int64_t>(ptQueued->nPhysical, 0, StatsGetUnitStat(hTarget, STAT_LIFE, 0));
    // A negative share counts as 0, so the blow can't heal its striker.
    const int64_t nShare = std::max(sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel), 0);
    SDAMAGE tCost{};
    tCost.dwAttackFlags = sgcResolvedBetweenFriends;
    tCost.nPhysical = sClamp(nTaken * nShare / 100);
    tCost.nTotal = tCost.nPhysical;
    // The striker is both source and target here, and pays before the blow on the target is
    // applied.
    SUnitDmgResolveHit(ptGame, hUnit, hUnit, 0, &tCost);
    SUnitDmgApplyDamage(ptGame, hUnit, hUnit, &tCost);
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

// Called again and again during a charge, with the flags as its state. While sgcRunning is set it
// runs on, or clears the flags once a target is in reach; the next call finds them clear and
// strikes.
int32_t sSrvDoFunc067(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nFrame =
        SkillsChargeStrikeFrame(DataTablesGetUnitSequence(hUnit), DataTablesGetUnitSequenceFrames(hUnit));
    const int32_t eType = SkillsGetValueA(hSkill);
    // Looked up before the branches below clear the stored type and id. A unit that has left the
    // game gives null and is treated as no aim.
    const HUNIT hAimed =
        eType != sgcNoneType
            ? SUnitFindUnit(ptGame, eType, static_cast<uint32_t>(SkillsGetTargetType(hSkill)))
            : nullptr;
    const uint32_t dwFlags = SkillsGetFlags(hSkill);
    const bool bMonster = UnitGetType(hUnit) == UNIT_MONSTER;
    if ((dwFlags & sgcRunning) == 0)
    {
        SkillsSetFlags(hSkill, 0);
        SkillsSetValueA(hSkill, 0);
        SkillsSetTargetType(hSkill, 0);
        sEndMessage(hUnit, nSkill);
        SUnitScheduleModeEventsFrom(ptGame, hUnit, nFrame);
        hUnit->dwFlags |= sgcSkillDoneFlag;
        // Without an aimed unit the blow goes to whatever the filter finds within 3 of the
        // striker, so a charge at a point can still hit.
        const HUNIT hTarget =
            hAimed != nullptr ? hAimed
                              : SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                                       sgcChargeRadius, sgcChargeFilter, sgcNoId, nullptr);
        // Monsters get a slack of 3, which covers a target that moved a little since the run-up
        // ended. A striker that died meanwhile doesn't strike, but the call still returns 1.
        if (hTarget != nullptr && UnitIsInAttackRange(hUnit, hTarget, bMonster ? sgcMonsterSlack : 0) &&
            !SUnitIsDead(hUnit))
        {
            sChargeBlow(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel);
        }
        return 1;
    }
    const int32_t nSlack = bMonster && (dwFlags & sgcMonsterCharge) != 0 ? sgcMonsterSlack : 0;
    if (hAimed != nullptr && UnitIsInAttackRange(hUnit, hAimed, nSlack))
    {
        // With the event on frame 5, nFrame is 4 and the sequence resumes at 5, the event frame
        // itself. The cleared flags send the next call to the strike branch above.
        SkillsSetFlags(hSkill, 0);
        SUnitScheduleModeEventsFrom(ptGame, hUnit, nFrame + 1);
        sEndMessage(hUnit, nSkill);
        return 1;
    }
    if ((dwFlags & sgcMonsterCharge) == 0)
    {
        // Once the mode has lasted up to the frame before the event, the sequence goes back to
        // frame 0, so the run repeats and the blow isn't reached too early.
        if (static_cast<int64_t>(ptGame->dwFrame) - hUnit->nModeStartFrame >= nFrame)
        {
            SUnitScheduleModeEventsFrom(ptGame, hUnit, 0);
            SkillsSetFlags(hSkill, sgcRunning);
        }
        // Old frame marks are removed before the new one is set for the next frame. Otherwise they
        // would pile up and the handler would run several times per frame.
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0);
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, static_cast<int32_t>(ptGame->dwFrame) + 1, 1,
                          0);
        hUnit->dwFlags &= ~sgcSkillDoneFlag;
        return 1;
    }
    SkillsSetFlags(hSkill, 0);
    sEndMessage(hUnit, nSkill);
    // A monster's charge ended without reaching its aim. The search gets the old target's id where
    // the strike branch passes sgcNoId, so the id must be read before a new one is stored.
    const HUNIT hNext =
        SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit), sgcChargeRadius,
                               sgcChargeFilter, static_cast<uint32_t>(SkillsGetTargetType(hSkill)), nullptr);
    if (hNext != nullptr && UnitIsInAttackRange(hUnit, hNext, 0))
    {
        // The new unit becomes the aim, and with the flags already clear the next call strikes it.
        SkillsSetValueA(hSkill, UnitGetType(hNext));
        SkillsSetTargetType(hSkill, static_cast<int32_t>(UnitGetId(hNext)));
        return 1;
    }
    // Nobody is in reach, so the mode is ended on the next frame; any older end event is removed
    // first so that it can't fire as well.
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_MODE_END, 0);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_MODE_END, static_cast<int32_t>(ptGame->dwFrame) + 1, 0, 0);
    return 0;
}

int32_t sSrvDoFunc073(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    SMISSILEPARAM tParam{};
    if (ptRow == nullptr || SkillsGetProgressiveMissile(hUnit, nSkill) <= 0 ||
        !SkillsGetAimPoint(ptGame, hUnit, &tParam.nTargetX, &tParam.nTargetY))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    tParam.dwFlags = MISSILEPARAM_TARGETPOS;
    tParam.hSource = hUnit;
    const HUNIT hMissile = sCreateMissile(ptGame, &tParam, hUnit, nSkill, nLevel);
    if (hMissile == nullptr)
    {
        return 0;
    }
    if (hMissile->hPath != nullptr)
    {
        // The type has to be set before PathUpdate, which would otherwise build the path for the
        // old type.
        PathSetType(hMissile->hPath, PATH_TYPE_MISSILE_FUNC2);
        PathUpdate(hMissile->hPath, hMissile, 0);
    }
    if (const int64_t nBonus = SkillsGetState42Param(hUnit, nSkill); nBonus != 0)
    {
        for (const int32_t nStat : {STAT_MAGIC_MIN_DAMAGE, STAT_MAGIC_MAX_DAMAGE})
        {
            // The bonus works on the missile's own base magic damage: 200 with a bonus of 50
            // becomes 300. Minimum and maximum are raised alike, so the range keeps its
            // proportions.
            StatsSetUnitStat(hMissile, nStat,
                             sClamp(StatsGetUnitBaseStat(hMissile, nStat, 0) * (100 + nBonus) / 100), 0);
        }
    }
    return 1;
}

int32_t sSrvDoFunc079(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    // The tests stop at the first that fails, so the random draw is used up only for a monster
    // that can be converted. A chance of 100 passes each draw from 0 to 99, and a chance of 0
    // passes none.
    const bool bTried = SUnitDmgFindQueuedHit(hUnit, hTarget) != nullptr &&
                        UnitGetType(hTarget) == UNIT_MONSTER && MonsterGetSpecialClass(hTarget) == 0 &&
                        StatsGetAlignment(hTarget) == 0 &&
                        SkillsCanApplySpecialState(hTarget, AI_SPECIAL_FLEE) != 0 &&
                        SkillsDrawBelow(hUnit, 100) < sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    // A failed attempt, or a skill row without a valid state, leaves an ordinary strike: the hit
    // queued earlier is applied.
    if (!bTried || !SkillsIsStateRow(ptRow->nAuraTargetState))
    {
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
        return 1;
    }
    // The end is an absolute frame, summed in 64 bits: frame 1000 with a length of 150 ends at
    // 1150.
    const int64_t nEnd =
        static_cast<int64_t>(ptGame->dwFrame) + sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    if (!SkillsClassTakeControl(ptGame, hUnit, hTarget, ptRow->nAuraTargetState, nEnd))
    {
        return 0;
    }
    // The converted monster is not struck by its new side.
    SUnitDmgRemoveQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

int32_t sSrvDoFunc080(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HUNIT hTarget = ptRow != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    // The missile starts on the target's position instead of flying from the caster.
    tParam.dwFlags = MISSILEPARAM_STARTPOS;
    tParam.nX = UnitGetPosX(hTarget);
    tParam.nY = UnitGetPosY(hTarget);
    const HUNIT hMissile = sCreateMissile(ptGame, &tParam, hUnit, nSkill, nLevel);
    if (hMissile == nullptr)
    {
        return 0;
    }
    // The missile keeps the target's type and id, not its handle, so the unit can be looked up
    // again later even if it has left the game by then.
    MissileSetParam(hMissile, UnitGetType(hTarget));
    MissileSetCounter(hMissile, static_cast<int32_t>(UnitGetId(hTarget)));
    // A negative overlay means none; 0 is a valid one.
    if (ptRow->nSrvOverlay >= 0)
    {
        UnitSetStateStat(hTarget, ptRow->nSrvOverlay, 0);
    }
    return 1;
}

int32_t sSrvDoFunc150(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HUNIT hTarget = ptRow != nullptr ? sTargetInReach(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    // Set before the hit is rolled and for both kinds of striker, so the stun length travels with
    // the queued hit whatever the roll gives.
    tDamage.nStunLength = sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
    if (!sIsPlayer(hUnit))
    {
        // A monster has no shield to read: its blow uses the stats of its second attack and can
        // miss, while a player's always lands.
        MonsterSetAttackStats(hUnit, MONMODE_ATTACK2);
        tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, 0, 0);
    }
    else
    {
        HUNIT hShield = nullptr;
        const SITEMSTATS* ptItem = hUnit->ptInventory != nullptr &&
                                           INVENTORYGetHandItemType51(hUnit->ptInventory, &hShield) &&
                                           hShield != nullptr
                                       ? DataTablesGetItemStats(UnitGetClass(hShield))
                                       : nullptr;
        if (ptItem == nullptr)
        {
            return 0;
        }
        // The shield's own damage replaces the weapon's. A shield of 3 to 6 points gives 768 to
        // 1536; the bonus from the Bulwark state is added without scaling, as it is already in the
        // same units.
        int64_t nMin = static_cast<int64_t>(ptItem->nMinDam) * sgcPoint;
        int64_t nMax = static_cast<int64_t>(ptItem->nMaxDam) * sgcPoint;
        if (SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_BULWARK); ptList != nullptr)
        {
            const int32_t nBonusSkill = StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0);
            const int32_t nBonusLevel = StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0);
            nMin += SkillsGetMinDamage(hUnit, nBonusSkill, nBonusLevel, 0);
            nMax += SkillsGetMaxDamage(hUnit, nBonusSkill, nBonusLevel, 0);
        }
        tDamage.nPhysical =
            SUnitDmgRollWeaponDamage(hUnit, 0, hShield, sClamp(nMin), sClamp(nMax),
                                     sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), 0, sgcFullShare);
        SkillsClassConvert(hUnit, ptRow, nSkill, nLevel, &tDamage);
        SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
        tDamage.dwAttackFlags = sgcBashDamage;
        // The landed bit is forced on, so the roll only contributes its other result flags.
        tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, 0, 0) | sgcHitLanded;
    }
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        // The row's flags are merged only after the branch above has assigned its own, as an
        // assignment later on would wipe them out.
        tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
        tDamage.dwAttackFlags |= ptRow->dwHitFlags;
    }
    tDamage.dwHitClass = sgcBashHitClass;
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}
