// The Warrior's movement skills: a spinning run to a point that strikes the
// enemies around the runner, a leap that ends in a blow and a charge that
// runs to its target and strikes it. The landing spot is reserved in the
// collision map from the start of the move until the arrival, and given back
// whenever the move ends for another reason (death, warp, a new mode,
// leaving the game).
#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// The movement state kept in the flags of the skill record.
constexpr uint32_t sgcActsAtEnd = 0x1;
// Read together with sgcActsAtEnd: a spin step that finds both bits set ends the run instead of
// striking.
constexpr uint32_t sgcEndSpin = 0x2;
// Set by the start functions of leap and charge. The first do step replaces it with sgcMoving.
constexpr uint32_t sgcStartMove = 0x80;
constexpr uint32_t sgcMoving = 0x100;
// The spot has been reached and given back, so sHoldsSpot no longer counts the record. For a
// charge this is the phase in which the blow falls.
constexpr uint32_t sgcArrived = 0x200;
// Not a test for a charge: sSkillsStartMoving is shared, so a leap on its way carries this bit
// too.
constexpr uint32_t sgcCharge = 0x1000;
// Flipped after each search for a spin target, whether or not one was found.
constexpr uint32_t sgcBlowToggle = 0x2000;

constexpr uint32_t sgcPlayerMask = 0x80;
constexpr uint32_t sgcPlayerBlock = 0x1C09;
constexpr uint32_t sgcOtherMask = 0x100;
constexpr uint32_t sgcOtherBlock = 0x3C01;
// The run moves with the narrower mask 0x401, while its path is searched with 0xC01, which has the
// bit 0x800 in addition.
constexpr uint32_t sgcSpinBlock = 0x401;
constexpr uint32_t sgcSpinSearchBlock = 0xC01;
constexpr uint32_t sgcLeapLineMask = 0x804;

// Compared with nSrvDoFunc of the skill's row to tell which of the three moves a skill record
// belongs to.
constexpr int32_t sgcSlotSpin = 76;
constexpr int32_t sgcSlotLeap = 77;
constexpr int32_t sgcSlotCharge = 78;

constexpr int32_t sgcHandlerKindState = 1;
// Stored in the target id in place of a unit type when a charge found nobody to strike.
constexpr int32_t sgcNoneType = 6;
constexpr uint32_t sgcNoId = 0xFFFFFFFF;
constexpr int32_t sgcSpinRadius = 5;
constexpr uint32_t sgcSpinFilter = 3;
constexpr uint32_t sgcChargeFilter = 0x20003;
constexpr int32_t sgcMeleeExtraRange = 4;
constexpr int32_t sgcFirstBlowDelay = 4;
constexpr int32_t sgcWieldedComponent = 5;
constexpr int32_t sgcOtherHandComponent = 6;
constexpr uint16_t sgcHitLanded = 0x1;
constexpr uint16_t sgcAreaBlowFlags = 9;
constexpr uint16_t sgcKnockback = 0x8;
constexpr uint32_t sgcDamageFlagCharge = 0x20;
// Animation frames and run velocities are held in 1/256 units here, so frame 12 is stored as 3072.
constexpr int32_t sgcFrame = 256;

int32_t sEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

// Positions and frame numbers are computed in 64 bits and pass through here on the way back, so an
// overflowing result stops at the limit instead of wrapping round.
int32_t sClamp(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool sIsPlayer(HUNIT hUnit)
{
    return UnitGetType(hUnit) == UNIT_PLAYER;
}

uint32_t sUnitMask(HUNIT hUnit)
{
    return sIsPlayer(hUnit) ? sgcPlayerMask : sgcOtherMask;
}

uint32_t sBlockMask(HUNIT hUnit)
{
    return sIsPlayer(hUnit) ? sgcPlayerBlock : sgcOtherBlock;
}

void sEndMessage(HUNIT hUnit, int32_t nSkill)
{
    SUnitMsgQueueWord(hUnit, static_cast<uint16_t>(nSkill));
}

// The landing spot under the unit's footprint, stamped or lifted with the
// unit's mask in the room around the unit that holds it.
bool sMarkSpot(HUNIT hUnit, int32_t nX, int32_t nY, bool bReserve)
{
    // The spot may lie in another room than the unit, so its room is looked up from the unit's
    // own. Without a room nothing is stamped or lifted and the result is false.
    const HROOM hRoom =
        UnitGetRoom(hUnit) != nullptr ? CollisionFindRoomAt(UnitGetRoom(hUnit), nX, nY) : nullptr;
    if (hRoom == nullptr)
    {
        return false;
    }
    // Reserving and lifting must use the same pattern and mask, or cells of the spot would stay
    // blocked. Both are derived from the unit on each call.
    const int32_t nPattern = PathGetUnitCollisionPattern(hUnit);
    if (bReserve)
    {
        CollisionSetMaskWithPattern(hRoom, nX, nY, nPattern, sUnitMask(hUnit));
    }
    else
    {
        CollisionResetMaskWithPattern(hRoom, nX, nY, nPattern, sUnitMask(hUnit));
    }
    return true;
}

// The spot has no fields of its own: X lies in value A and Y in the target type of the skill
// record, and a zero in either means that there is none. The stored values stay as they are, so
// the caller has to clear the flags or the values to prevent a second release.
void sReleaseSpot(HUNIT hUnit, HSKILL hSkill)
{
    const int32_t nX = SkillsGetValueA(hSkill);
    const int32_t nY = SkillsGetTargetType(hSkill);
    if (nX != 0 && nY != 0)
    {
        sMarkSpot(hUnit, nX, nY, false);
    }
}

// The path's own and blocking masks back to the unit's normal ones. The
// footprint is stamped again even when its mask is unchanged: a spot given
// back may have overlapped it.
void sRestoreMasks(HUNIT hUnit)
{
    const HPATH hPath = hUnit->hPath;
    if (hPath == nullptr)
    {
        return;
    }
    PathSetCollisionMask(hPath, sUnitMask(hUnit));
    PathSetBlockingMask(hPath, sBlockMask(hUnit));
}

// Moves the end of the unit's mode: the pending end event is dropped first, so that two never wait
// at once. The new one lies at least one frame ahead. At frame 100, a request for 100 gives 101
// and one for 104 stays 104.
void sModeEndAt(SGAMEDATA* ptGame, HUNIT hUnit, int64_t nFrame)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_MODE_END, 0);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_MODE_END,
                      sClamp(std::max<int64_t>(nFrame, static_cast<int64_t>(ptGame->dwFrame) + 1)), 0, 0);
}

// The run velocity from the character or monster table in 1/256 units; 0 when the class has no
// row.
int32_t sRunSpeed(HUNIT hUnit)
{
    if (sIsPlayer(hUnit))
    {
        const int32_t nClass = UnitGetClass(hUnit);
        if (sgtDataTables.ptCharStats != nullptr && nClass >= 0 && nClass < sgtDataTables.nCharStats)
        {
            return sgtDataTables.ptCharStats[nClass].nRunVelocity * sgcFrame;
        }
        return 0;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    return ptRow != nullptr ? ptRow->nRun * sgcFrame : 0;
}

// Gives -1 for a unit that is no monster or has no row, so comparisons with a monster class simply
// fail for players.
int32_t sBaseClass(HUNIT hUnit)
{
    if (UnitGetType(hUnit) != UNIT_MONSTER)
    {
        return -1;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    return ptRow != nullptr ? ptRow->nBaseId : -1;
}

// Lengthens or, with a negative count, shortens the animation, but not below 0: a length of 4096
// less one frame is 3840, a length of 100 less one frame is 0.
void sAddFrames(HUNIT hUnit, int32_t nFrames)
{
    hUnit->nAnimLength =
        sClamp(std::max<int64_t>(static_cast<int64_t>(hUnit->nAnimLength) + nFrames * sgcFrame, 0));
}

// Whether the record holds a landing spot of a move in progress: a spinning
// run until it ends, a leap or charge from its start to its arrival.
bool sHoldsSpot(HSKILL hSkill)
{
    const SSKILLSTATS* ptRow = SkillsGetData(hSkill);
    if (ptRow == nullptr)
    {
        return false;
    }
    const uint32_t dwFlags = SkillsGetFlags(hSkill);
    switch (ptRow->nSrvDoFunc)
    {
    // The meaning of the flags depends on the skill. sgcActsAtEnd marks a spin in progress, but a
    // bouncing monster also keeps it after its leap has given the spot back, so leaps and charges
    // are judged by the two movement bits.
    case sgcSlotSpin:
        return (dwFlags & sgcActsAtEnd) != 0;
    case sgcSlotLeap:
    case sgcSlotCharge:
        return (dwFlags & (sgcStartMove | sgcMoving)) != 0;
    default:
        return false;
    }
}

void sFreeStateList(HUNIT hUnit, int32_t nState)
{
    // A unit without a list for the state is left alone. The list is detached before it is freed,
    // so the unit does not keep a pointer to freed memory.
    if (SSTATLIST* ptList = StatsGetListByState(hUnit, nState); ptList != nullptr)
    {
        StatsDetachList(hUnit, ptList);
        StatsFreeList(ptList);
    }
}

// The end of a spinning run: the spot given back, the path's masks and the
// run's state gone, the client told. 0 without a path.
int32_t sSkillsEndSpin(SGAMEDATA*, HUNIT hUnit, HSKILL hSkill, int32_t nSkill, int32_t nX, int32_t nY)
{
    // Cleared before anything else: sHoldsSpot now denies the record, so a call of
    // SkillsEndMovement during the steps below cannot lift the same spot again.
    SkillsSetFlags(hSkill, 0);
    sEndMessage(hUnit, nSkill);
    const HPATH hPath = hUnit->hPath;
    if (hPath == nullptr)
    {
        SUnitSetTimedDeathState(hUnit, 0);
        return 0;
    }
    // The caller passes the coordinates as stored, and a run without a spot arrives here with
    // zeros.
    if (nX != 0 && nY != 0)
    {
        sMarkSpot(hUnit, nX, nY, false);
    }
    sRestoreMasks(hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow != nullptr && SkillsIsStateRow(ptRow->nAuraState))
    {
        StatsSetState(hUnit, ptRow->nAuraState, 0);
        sFreeStateList(hUnit, ptRow->nAuraState);
    }
    // Last: ending the unstoppable state may carry out a death held back.
    SUnitSetTimedDeathState(hUnit, 0);
    return 1;
}

// Called through the request of sApplySpinState when the state's list goes. It drops the hit
// events registered under the state, then clears the state and has speed and skills worked out
// afresh without its stats.
void sSkillsSpinStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SUnitEventRemoveHandler(hUnit->ptGame, hUnit, sgcHandlerKindState, static_cast<uint32_t>(nState));
    // A dead unit keeps a state that is marked to stay on after death.
    if (SUnitIsDead(hUnit) && StatsIsStayDeathState(hUnit, nState))
    {
        return;
    }
    StatsSetState(hUnit, nState, 0);
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
    SkillsRefreshUnitSkills(hUnit);
}

// A refused spinning run gives back all it took.
int32_t sAbortSpin(HUNIT hUnit, HSKILL hSkill, int32_t nSkill)
{
    // Has to come first, since it reads the spot from the two values that are zeroed below.
    sReleaseSpot(hUnit, hSkill);
    SkillsSetFlags(hSkill, 0);
    SkillsSetValueA(hSkill, 0);
    SkillsSetTargetType(hSkill, 0);
    // The start function has changed the blocking mask but not the collision mask, so one mask is
    // enough here.
    if (hUnit->hPath != nullptr)
    {
        PathSetBlockingMask(hUnit->hPath, sBlockMask(hUnit));
    }
    sEndMessage(hUnit, nSkill);
    SUnitSetTimedDeathState(hUnit, 0);
    return 0;
}

// The run's state with the aura and passive stats and its hit events.
bool sApplySpinState(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    const int32_t nState = ptRow->nAuraState;
    // States of the same group go first, so that the new state does not stack with them.
    SkillsRemoveStateGroup(hUnit, nState, 0);
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    tRequest.nStat = -1;
    tRequest.nState = nState;
    // Ties the clean-up to the list itself: the handlers registered below go when the state goes,
    // by whatever way it ends.
    tRequest.pfnRemove = sSkillsSpinStateRemoved;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return false;
    }
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
    SkillsSetPassiveStats(hUnit, ptList, ptRow, nSkill, nLevel);
    // The list carries skill and level, so the state can be traced back to the skill that set it.
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkill, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, nLevel, 0);
    // The events fill the three places from the front and the first negative one ends them.
    // Handlers left under this state by an earlier run are removed first, or one hit would set
    // them off twice.
    if (ptRow->nAuraEvent[0] >= 0)
    {
        SUnitEventRemoveHandler(ptGame, hUnit, sgcHandlerKindState, static_cast<uint32_t>(nState));
        for (int32_t i = 0; i < 3 && ptRow->nAuraEvent[i] >= 0; ++i)
        {
            SkillsRegisterEventFunc(ptGame, hUnit, ptRow->nAuraEvent[i], nSkill, nLevel,
                                    ptRow->nAuraEventFunc[i], sgcHandlerKindState, nState);
        }
    }
    StatsSetStateChanged(hUnit, nState, 1);
    return true;
}

// The frames between two blows of the run by the weapon's attack frames.
int32_t sBlowInterval(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // Without an active weapon the interval is a fixed 10 frames.
    const HUNIT hWeapon = PlayerGetActiveWeapon(ptGame, hUnit);
    if (hWeapon == nullptr)
    {
        return 10;
    }
    const int32_t nSpeed = ITEMSGetWeaponAttackSpeed(hUnit, hWeapon);
    constexpr int32_t anBound[] = {12, 15, 18, 20, 23, 26};
    constexpr int32_t anInterval[] = {4, 6, 8, 10, 12, 14};
    // The first bound above the weapon's speed decides. A speed of 14 is below 15 and gives 6
    // frames; 15 is not, so it falls under the bound 18 and gives 8. From 26 on the interval is
    // 16.
    for (size_t i = 0; i < std::size(anBound); ++i)
    {
        if (nSpeed < anBound[i])
        {
            return anInterval[i];
        }
    }
    return 16;
}

bool sHoldsTwoBlades(HUNIT hUnit)
{
    SINVENTORY* ptInventory = hUnit->ptInventory;
    if (ptInventory == nullptr)
    {
        return false;
    }
    // Both places must hold a melee weapon; a shield or an empty hand in either leaves the run at
    // one blow at a time.
    const HUNIT hWielded = INVENTORYGetBodyItemByComponent(ptInventory, sgcWieldedComponent);
    const HUNIT hOther = INVENTORYGetBodyItemByComponent(ptInventory, sgcOtherHandComponent);
    return hWielded != nullptr && hOther != nullptr && ITEMSGetType(hWielded) == ITEMTYPE_MELEE_WEAPON &&
           ITEMSGetType(hOther) == ITEMTYPE_MELEE_WEAPON;
}

// The blows a player's run deals on this call: in expansion games by the
// schedule in value B (-1: none now), else one on every call.
int32_t sPlayerBlows(SGAMEDATA* ptGame, HUNIT hUnit, HSKILL hSkill)
{
    if (ptGame->dwExpansion == 0)
    {
        return 1;
    }
    const int64_t nNow = ptGame->dwFrame;
    const int64_t nNext = SkillsGetValueB(hSkill);
    // The start function sets value B to 0, so the first call strikes at once and puts the next
    // blow 4 frames later: begun at frame 100, the next is due at 104.
    if (nNext == 0)
    {
        SkillsSetValueB(hSkill, sClamp(nNow + sgcFirstBlowDelay));
        return 1;
    }
    // The do step comes more often than blows are due. -1 keeps the run going without a strike and
    // leaves the schedule alone.
    if (nNow < nNext)
    {
        return -1;
    }
    const int64_t nInterval = sBlowInterval(ptGame, hUnit);
    // The next blow counts from the due frame, so a small delay does not slow the rhythm: due at
    // 104, interval 8, called at 106 gives 112. When even that lies in the past, as at frame 120,
    // it counts from now and gives 128, so missed blows are not made up in a burst.
    const int64_t nLater = nNext + nInterval < nNow ? nNow + nInterval : nNext + nInterval;
    SkillsSetValueB(hSkill, sClamp(nLater));
    return sHoldsTwoBlades(hUnit) ? 2 : 1;
}

// A blow of the run: the hit with the row's result and hit flags, its
// elemental damage but no conversion, applied at once.
void sSpinStrike(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nSkill,
                 int32_t nLevel)
{
    SDAMAGE tDamage{};
    // The hit roll comes first because damage is worked out for a landed hit alone. A miss is
    // still queued below, with the flags of the roll and no damage percent.
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        tDamage.nDamagePercent = sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
        SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
        tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
        tDamage.dwAttackFlags |= ptRow->dwHitFlags;
        // A row without a hit class leaves the one already in the damage record.
        if (ptRow->dwHitClass != 0)
        {
            tDamage.dwHitClass = ptRow->dwHitClass;
        }
    }
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
    // Applied within the same step, so the second blow of a two-weapon pair meets the target as
    // the first one left it.
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
}

// The requested point moved to a spot the unit can land on: within the
// range along the line, else up to two subtiles to either side.
int32_t sSkillsFindLeapSpot(HUNIT hUnit, int32_t nSkill, int32_t nLevel, int32_t* pnX, int32_t* pnY)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (ptRow == nullptr || hRoom == nullptr)
    {
        return 0;
    }
    const int64_t nRange = sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    const int64_t nUX = UnitGetPosX(hUnit);
    const int64_t nUY = UnitGetPosY(hUnit);
    int64_t nX = *pnX;
    int64_t nY = *pnY;
    // At least 1, so the scaling below cannot divide by zero when the point is the unit's own
    // position and the range is negative.
    const int64_t nDistance = std::max(UnitGetDistanceToPoint(hUnit, *pnX, *pnY), 1);
    if (nRange < nDistance)
    {
        // Shortens the way in proportion. From X 100 to 120 at a distance of 20 with range 10 this
        // gives 100 + 20 * 10 / 20 = 110.
        nX = nUX + (nX - nUX) * nRange / nDistance;
        nY = nUY + (nY - nUY) * nRange / nDistance;
    }
    // The side step is the direction of the leap turned by a right angle, with each part cut to 2
    // at most. From (100, 100) to (110, 100) it is (0, -2), so the points tried are (110, 100),
    // (110, 98) and (110, 102).
    const auto sSide = [](int64_t nValue) { return nValue < -1 ? -2 : (nValue > 1 ? 2 : nValue); };
    const int64_t nSX = sSide(nY - nUY);
    const int64_t nSY = sSide(nUX - nX);
    const int64_t anCandidates[3][2] = {{nX, nY}, {nX + nSX, nY + nSY}, {nX - nSX, nY - nSY}};
    const int32_t nPattern = PathGetUnitCollisionPattern(hUnit);
    for (const auto& anPoint : anCandidates)
    {
        // The point may lie outside the unit's room or, after the side step, outside any known
        // room; such a candidate is passed over.
        const HROOM hNear = CollisionFindRoomAt(hRoom, sClamp(anPoint[0]), sClamp(anPoint[1]));
        if (hNear == nullptr)
        {
            continue;
        }
        SCOLLISIONPOINT tPoint{sClamp(anPoint[0]), sClamp(anPoint[1])};
        const HROOM hSpot =
            CollisionGetFreeCoordinate(hNear, &tPoint, UnitGetSizeX(hUnit), sgcPlayerBlock, 1);
        // The search for a free place can move the point, so the moved point is tested in full
        // again: footprint free, line from the unit clear, distance within range.
        if (hSpot == nullptr ||
            CollisionIsBlockedWithPattern(hSpot, tPoint.nX, tPoint.nY, nPattern, sgcPlayerBlock) ||
            !SkillsIsLineClear(static_cast<int32_t>(nUX), static_cast<int32_t>(nUY), tPoint.nX, tPoint.nY,
                               hRoom, sgcLeapLineMask) ||
            UnitGetDistanceToPoint(hUnit, tPoint.nX, tPoint.nY) > nRange)
        {
            continue;
        }
        *pnX = tPoint.nX;
        *pnY = tPoint.nY;
        return 1;
    }
    // The caller's point is written on success alone and is unchanged here.
    return 0;
}

// The run of a leap or charge to its spot, on its first do step.
int32_t sSkillsStartMoving(SGAMEDATA*, HUNIT hUnit, HSKILL hSkill)
{
    // Second phase of leap and charge. The start function has only reserved the spot; here the
    // unit leaves the ground collision and its path is laid straight to that spot.
    const HPATH hPath = hUnit->hPath;
    if (hPath == nullptr)
    {
        return 0;
    }
    // Replaces sgcStartMove, so the next do step goes to the arrival check instead of starting
    // again.
    SkillsSetFlags(hSkill, sgcCharge | sgcMoving | sgcActsAtEnd);
    // With both masks at 0 nothing stops the unit on its way and it stamps no footprint.
    // sRestoreMasks undoes this, on arrival or through SkillsEndMovement.
    PathSetBlockingMask(hPath, 0);
    PathSetCollisionMask(hPath, 0);
    const int32_t nX = SkillsGetValueA(hSkill);
    const int32_t nY = SkillsGetTargetType(hSkill);
    if (nX == 0 || nY == 0)
    {
        return 0;
    }
    // Target, type and velocity are set before PathUpdate, which works out the path from them.
    PathSetTargetPos(hPath, nX, nY);
    PathSetType(hPath, PATH_TYPE_SEGMENT);
    PathSetVelocity(hPath, sRunSpeed(hUnit), __FILE__, __LINE__);
    PathUpdate(hPath, hUnit, 0);
    return 1;
}

// Whether the unit stands on its landing spot; on arrival the spot is given
// back and the unit collides again (a monster of the bouncing class jumps off
// its target instead of landing).
int32_t sSkillsCheckArrival(SGAMEDATA* ptGame, HUNIT hUnit, HSKILL hSkill, int32_t nSkill)
{
    const HPATH hPath = hUnit->hPath;
    if (hPath == nullptr || UnitGetRoom(hUnit) == nullptr)
    {
        return 0;
    }
    // 0 means still on the way and 1 means landed, which is what the do functions of leap and
    // charge act on.
    const int32_t nBase = sBaseClass(hUnit);
    const int32_t nX = SkillsGetValueA(hSkill);
    const int32_t nY = SkillsGetTargetType(hSkill);
    if (UnitGetPosX(hUnit) != nX || UnitGetPosY(hUnit) != nY)
    {
        // Not there yet. A player gets his mode events again from frame 10; a monster's animation
        // is set back and lengthened below, so that it does not run out in mid-move.
        if (sIsPlayer(hUnit))
        {
            SUnitScheduleModeEventsFrom(ptGame, hUnit, 10);
            return 0;
        }
        int32_t nFrame = 0;
        if (nBase == MONSTER_CRAG_LEAPER)
        {
            nFrame = 8;
        }
        else if (nBase == MONSTER_PIT_JUMPER)
        {
            // Two poses for this class: frame 10 in flight and frame 12 once it is less than 2
            // from the spot.
            nFrame = UnitGetDistanceToPoint(hUnit, nX, nY) < 2 ? 12 : 10;
        }
        hUnit->nAnimFrame = nFrame * sgcFrame;
        sAddFrames(hUnit, 1);
        return 0;
    }
    // Lifted before the masks are restored. The unit now stands on this very spot, so lifting it
    // afterwards would wipe out the footprint just stamped.
    sMarkSpot(hUnit, nX, nY, false);
    sRestoreMasks(hUnit);
    if (sIsPlayer(hUnit))
    {
        PathSetType(hPath, PATH_TYPE_PLAYER);
        SkillsSetFlags(hSkill, sgcArrived);
        // Ends a player's mode on the next frame by default. A charge that goes on to strike or
        // finds nobody schedules anew after this call.
        sModeEndAt(ptGame, hUnit, static_cast<int64_t>(ptGame->dwFrame) + 1);
    }
    else
    {
        PathSetType(hPath, PATH_TYPE_TOWARD);
        // The pair stored by sStoreAimed: the target id holds the unit's type, value B its id.
        const HUNIT hAimed = SUnitFindUnit(ptGame, static_cast<int32_t>(SkillsGetTargetId(hSkill)),
                                           static_cast<uint32_t>(SkillsGetValueB(hSkill)));
        if (nBase == MONSTER_CRAG_LEAPER && hAimed != nullptr)
        {
            // Neither movement bit remains, so the jump away is not taken for a move that still
            // holds a spot.
            SkillsSetFlags(hSkill, sgcActsAtEnd);
            hUnit->nAnimFrame = 12 * sgcFrame;
            sAddFrames(hUnit, 1);
            PathSnapToCenter(hPath);
            PathSetDistMax(hPath, 5);
            PathSetTargetRange(hPath, 1);
            PathSetTargetUnit(hPath, nullptr);
            // This is the landing spot plus twice its offset from the target. Landed at X 50 with
            // the target at 48, the point is 150 - 96 = 54, further away on the same side.
            const int64_t nBX = 3 * static_cast<int64_t>(nX) - 2 * static_cast<int64_t>(UnitGetPosX(hAimed));
            const int64_t nBY = 3 * static_cast<int64_t>(nY) - 2 * static_cast<int64_t>(UnitGetPosY(hAimed));
            const HROOM hAway = CollisionFindRoomAt(UnitGetRoom(hUnit), sClamp(nBX), sClamp(nBY));
            // The jump is left out when its end lies in a town room. A point without a room does
            // not stop it.
            if (hAway == nullptr || !DungeonIsRoomInTown(hAway))
            {
                PathSetTargetPos(hPath, sClamp(nBX), sClamp(nBY));
                PathSetType(hPath, PATH_TYPE_KNOCKBACK_SERVER);
                PathSetDistMax(hPath, 5);
                PathUpdate(hPath, hUnit, 0);
            }
        }
        else
        {
            SkillsSetFlags(hSkill, sgcArrived);
            // Takes back one of the frames added while the monster was still under way.
            sAddFrames(hUnit, -1);
        }
    }
    sEndMessage(hUnit, nSkill);
    SUnitSetTimedDeathState(hUnit, 0);
    return 1;
}

// Keeps type and id instead of the handle, so the unit is looked up again when needed and may be
// gone by then. The spin uses the same two fields otherwise: the id of the unit last struck and
// the frame of the next blow.
void sStoreAimed(HSKILL hSkill, HUNIT hTarget)
{
    SkillsSetTargetId(hSkill, static_cast<uint32_t>(UnitGetType(hTarget)));
    SkillsSetValueB(hSkill, static_cast<int32_t>(UnitGetId(hTarget)));
}

// The unit a charge strikes: the path target in reach, the unit aimed at
// while it is there, else the first enemy within melee range + 4.
HUNIT sSkillsFindChargeTarget(SGAMEDATA* ptGame, HUNIT hUnit, HSKILL hSkill)
{
    // Called twice in a charge, on arrival and again for the blow. The unit found is stored each
    // time, so the second call can fall back on the first one's choice when the path target is
    // gone or out of reach.
    HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr || !UnitIsInAttackRange(hUnit, hTarget, 0))
    {
        const int32_t eType = static_cast<int32_t>(SkillsGetTargetId(hSkill));
        hTarget = eType != sgcNoneType
                      ? SUnitFindUnit(ptGame, eType, static_cast<uint32_t>(SkillsGetValueB(hSkill)))
                      : nullptr;
    }
    if (hTarget == nullptr)
    {
        hTarget = SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                         UnitGetMeleeRange(hUnit) + sgcMeleeExtraRange, sgcChargeFilter,
                                         sgcNoId, nullptr);
    }
    if (hTarget == nullptr)
    {
        // Forgets the former unit, so that a later call goes straight to the search around the
        // runner.
        SkillsSetTargetId(hSkill, sgcNoneType);
        return nullptr;
    }
    sStoreAimed(hSkill, hTarget);
    return hTarget;
}

// The landing spot taken: reserved, the unit unstoppable and in a movement
// skill.
void sTakeSpot(HUNIT hUnit, HSKILL hSkill, int32_t nX, int32_t nY)
{
    // The common start of all three moves. The caller sets the flags afterwards, and from then on
    // sHoldsSpot and SkillsEndMovement know that there is a spot to give back.
    sMarkSpot(hUnit, nX, nY, true);
    SUnitSetTimedDeathState(hUnit, 1);
    StatsSetState(hUnit, STATE_CHARGING, 1);
    SkillsSetValueA(hSkill, nX);
    SkillsSetTargetType(hSkill, nY);
}

} // namespace

void SkillsEndMovement(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (ptGame == nullptr || hUnit == nullptr || hUnit->ptSkillList == nullptr ||
        (UnitGetType(hUnit) != UNIT_PLAYER && UnitGetType(hUnit) != UNIT_MONSTER))
    {
        return;
    }
    // Goes through the whole skill list instead of the skill in use, so a spot is found even when
    // the unit has since switched to another skill. Records that hold none are left untouched.
    for (HSKILL hSkill = hUnit->ptSkillList->hFirstSkill; hSkill != nullptr; hSkill = hSkill->hNext)
    {
        if (!sHoldsSpot(hSkill))
        {
            continue;
        }
        const SSKILLSTATS* ptRow = SkillsGetData(hSkill);
        // The spin needs its own ending because it also carries an aura state and a state list.
        if (ptRow->nSrvDoFunc == sgcSlotSpin)
        {
            sSkillsEndSpin(ptGame, hUnit, hSkill, ptRow->wSkillId, SkillsGetValueA(hSkill),
                           SkillsGetTargetType(hSkill));
            continue;
        }
        // Flags first, so the record no longer counts as holding a spot; then the spot before the
        // masks, because lifting it can wipe cells of the unit's footprint.
        SkillsSetFlags(hSkill, 0);
        sReleaseSpot(hUnit, hSkill);
        sRestoreMasks(hUnit);
        sEndMessage(hUnit, ptRow->wSkillId);
        SUnitSetTimedDeathState(hUnit, 0);
    }
}

// ---------------------------------------------------------------------------
// Spinning run
// ---------------------------------------------------------------------------

int32_t sSrvStFunc38(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // Start of the run. Each way out tells the client that the skill is over, except when the row
    // itself is missing.
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    int32_t nX = 0;
    int32_t nY = 0;
    if (hSkill == nullptr || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        if (ptRow != nullptr)
        {
            sEndMessage(hUnit, nSkill);
        }
        return 0;
    }
    // With an enemy already in reach there is no run: the skill turns into an ordinary attack, and
    // its result is passed on.
    if (const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
        hTarget != nullptr && UnitIsInAttackRange(hUnit, hTarget, 0))
    {
        sEndMessage(hUnit, nSkill);
        return SkillsForceAttack(ptGame, hUnit, hTarget);
    }
    const HPATH hPath = hUnit->hPath;
    if (hPath == nullptr)
    {
        sEndMessage(hUnit, nSkill);
        return 0;
    }
    // The path is searched with the wider mask, then run with the narrower one set below. Each
    // exit after this line has to put the blocking mask back.
    PathSetBlockingMask(hPath, sgcSpinSearchBlock);
    PathSetType(hPath, PATH_TYPE_PLAYER);
    SPATHPOINT* ptSteps = nullptr;
    const int32_t nSteps = PathUpdate(hPath, hUnit, 0) > 0 ? PathGetSteps(hPath, &ptSteps) : 0;
    if (nSteps <= 0 || ptSteps == nullptr)
    {
        sEndMessage(hUnit, nSkill);
        // No way leads to the point, and nothing but the blocking mask has been changed so far.
        PathSetBlockingMask(hPath, sBlockMask(hUnit));
        return 0;
    }
    PathSetVelocity(hPath, SkillsGetBaseVelocity(hUnit), __FILE__, __LINE__);
    PathSetBlockingMask(hPath, sgcSpinBlock);
    // The last step of the path is reserved, not the point asked for, as the path may end short of
    // it.
    sTakeSpot(hUnit, hSkill, ptSteps[nSteps - 1].wX, ptSteps[nSteps - 1].wY);
    SkillsSetFlags(hSkill, sgcActsAtEnd);
    SkillsSetTargetId(hSkill, sgcNoId);
    // 0 makes sPlayerBlows strike on the first do step; a value left from an earlier run would
    // delay it.
    SkillsSetValueB(hSkill, 0);
    // The state is optional, but if the row names one and it cannot be applied, the whole start is
    // undone, including the spot taken above.
    if (SkillsIsStateRow(ptRow->nAuraState) && !sApplySpinState(ptGame, hUnit, ptRow, nSkill, nLevel))
    {
        return sAbortSpin(hUnit, hSkill, nSkill);
    }
    return 1;
}

int32_t sSrvDoFunc076(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    if (hSkill == nullptr)
    {
        return 0;
    }
    const int32_t nX = SkillsGetValueA(hSkill);
    const int32_t nY = SkillsGetTargetType(hSkill);
    // Without a spot there is no run to carry on, so the record and the unit's state are cleaned
    // up.
    if (nX == 0 || nY == 0)
    {
        sSkillsEndSpin(ptGame, hUnit, hSkill, nSkill, nX, nY);
        return 0;
    }
    const uint32_t dwFlags = SkillsGetFlags(hSkill);
    if ((dwFlags & (sgcActsAtEnd | sgcEndSpin)) == (sgcActsAtEnd | sgcEndSpin))
    {
        sSkillsEndSpin(ptGame, hUnit, hSkill, nSkill, nX, nY);
        return 1;
    }
    if ((dwFlags & sgcActsAtEnd) == 0 || SUnitIsDead(hUnit))
    {
        return 0;
    }
    int32_t nBlows = 1;
    if (sIsPlayer(hUnit))
    {
        // Scheduled before the blows are counted, so the run goes on through the steps on which no
        // blow is due.
        SUnitScheduleModeEventsFrom(ptGame, hUnit, 3);
        nBlows = sPlayerBlows(ptGame, hUnit, hSkill);
        if (nBlows < 0)
        {
            return 1;
        }
    }
    else
    {
        // The monster's animation starts over with a length of 4 frames at each step, which keeps
        // it spinning for as long as steps come.
        hUnit->nAnimFrame = 0;
        hUnit->nAnimLength = 4 * sgcFrame;
        // The lowest bit of the unit's random number decides: even gives one blow, odd gives none,
        // so about half of the steps strike.
        nBlows = (SeedNextRandom(&hUnit->tSeed) & 1) == 0 ? 1 : 0;
    }
    for (int32_t i = 0; i < nBlows; ++i)
    {
        // Centred on the runner's present position, and given the id of the unit chosen last time.
        // The new choice, or sgcNoId, is stored right after for the next search.
        const HUNIT hTarget =
            SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit), sgcSpinRadius,
                                   sgcSpinFilter, SkillsGetTargetId(hSkill), nullptr);
        SkillsSetTargetId(hSkill, hTarget != nullptr ? UnitGetId(hTarget) : sgcNoId);
        if (hTarget != nullptr)
        {
            sSpinStrike(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel);
        }
        SkillsSetFlags(hSkill, SkillsGetFlags(hSkill) ^ sgcBlowToggle);
        // With nobody around, the second blow of a two-weapon pair is dropped.
        if (hTarget == nullptr)
        {
            break;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Leap attack
// ---------------------------------------------------------------------------

int32_t sSrvStFunc40(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // Reserves the landing spot and leaves the leap itself to the do steps. A monster strikes
    // here, before it jumps; a player strikes when he lands.
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    if (ptRow == nullptr || UnitGetRoom(hUnit) == nullptr)
    {
        return 0;
    }
    int32_t nX = 0;
    int32_t nY = 0;
    HUNIT hTarget = nullptr;
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        hTarget = SUnitGetPathTarget(ptGame, hUnit);
        if (hTarget != nullptr)
        {
            MonsterSetAttackStats(hUnit, MONMODE_ATTACK1);
            MonsterDoMeleeHit(ptGame, hUnit);
            SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
            sStoreAimed(hSkill, hTarget);
            // The melee exchange can have killed the monster itself, and a dead one must not
            // reserve a spot.
            if (SUnitIsDead(hUnit))
            {
                return 0;
            }
            // The point mirrored at the target, so the monster comes down as far behind it as it
            // now stands in front: from X 100 with the target at 104 it aims at 108.
            nX = sClamp(2 * static_cast<int64_t>(UnitGetPosX(hTarget)) - UnitGetPosX(hUnit));
            nY = sClamp(2 * static_cast<int64_t>(UnitGetPosY(hTarget)) - UnitGetPosY(hUnit));
        }
        else
        {
            if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
            {
                UnitSetUsedSkill(hUnit, nullptr);
                return 0;
            }
            // No unit is aimed at. The id of an earlier leap would otherwise be looked up on
            // landing.
            SkillsSetValueB(hSkill, -1);
        }
        SCOLLISIONPOINT tPoint{nX, nY};
        // Moves the point to a free place, if there is one, before it is reserved.
        if (CollisionGetFreeCoordinate(UnitGetRoom(hUnit), &tPoint, UnitGetSizeX(hUnit), sgcOtherBlock, 0) ==
            nullptr)
        {
            UnitSetUsedSkill(hUnit, nullptr);
            return 0;
        }
        nX = tPoint.nX;
        nY = tPoint.nY;
    }
    else
    {
        if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
        {
            return 0;
        }
        const HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hUnit), nX, nY);
        // The row keeps its flags in 32-bit words: the quotient picks the word and the remainder
        // the bit.
        const bool bInTown = (ptRow->dwFlags[SKILLFLAG_INTOWN / 32] & (1u << (SKILLFLAG_INTOWN % 32))) != 0;
        // A leap into a town room needs the row's town flag, and sSkillsFindLeapSpot may still
        // shift or refuse the point.
        if (hRoom == nullptr || (DungeonIsRoomInTown(hRoom) && !bInTown) ||
            !sSkillsFindLeapSpot(hUnit, nSkill, nLevel, &nX, &nY))
        {
            return 0;
        }
    }
    sTakeSpot(hUnit, hSkill, nX, nY);
    if (hTarget != nullptr)
    {
        sStoreAimed(hSkill, hTarget);
    }
    SkillsSetFlags(hSkill, sgcStartMove);
    return 1;
}

int32_t sSrvDoFunc077(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    if (hSkill == nullptr)
    {
        return 0;
    }
    // The mode must not end in mid-leap. This takes the end away on each step, so a branch below
    // that finishes the move has to schedule it again.
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_MODE_END, 0);
    const uint32_t dwFlags = SkillsGetFlags(hSkill);
    if ((dwFlags & sgcMoving) != 0)
    {
        // The area blow belongs to the player's landing alone; monsters have already struck in the
        // start function.
        if (sSkillsCheckArrival(ptGame, hUnit, hSkill, nSkill) && sIsPlayer(hUnit))
        {
            SDAMAGE tDamage{};
            tDamage.wResultFlags = sgcAreaBlowFlags;
            SkillsAreaDamage(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                             sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), &tDamage, 0);
        }
        return 1;
    }
    if ((dwFlags & sgcStartMove) != 0)
    {
        const int32_t nStarted = sSkillsStartMoving(ptGame, hUnit, hSkill);
        if (sIsPlayer(hUnit))
        {
            // A player's mode steps only on its marked frames: the leap steps
            // him on every frame until he lands, and a leap that cannot start
            // ends the mode it took the end from.
            if (nStarted != 0)
            {
                SUnitSetContinuousUpdate(ptGame, hUnit);
            }
            else
            {
                sModeEndAt(ptGame, hUnit, static_cast<int64_t>(ptGame->dwFrame) + 1);
            }
        }
        return nStarted;
    }
    // Reached once no movement is pending. The player's flags are cleared and his mode end,
    // removed at the top, is set for the next frame.
    if (UnitGetType(hUnit) != UNIT_MONSTER)
    {
        SkillsSetFlags(hSkill, 0);
    }
    if (sIsPlayer(hUnit))
    {
        sModeEndAt(ptGame, hUnit, static_cast<int64_t>(ptGame->dwFrame) + 1);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Charge
// ---------------------------------------------------------------------------

int32_t sSrvStFunc41(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    if (hSkill == nullptr)
    {
        return 0;
    }
    // A charge needs a unit, not just a point. It starts if a free place next to that unit can be
    // found.
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    int32_t nX = 0;
    int32_t nY = 0;
    if (hTarget != nullptr && SkillsFindApproachPosition(hUnit, hTarget, &nX, &nY))
    {
        if (UnitGetRoom(hUnit) == nullptr)
        {
            return 0;
        }
        sTakeSpot(hUnit, hSkill, nX, nY);
        sStoreAimed(hSkill, hTarget);
        SkillsSetFlags(hSkill, sgcCharge | sgcStartMove);
        return 1;
    }
    // No place to run to, but the target is within reach: an ordinary attack takes the place of
    // the charge. Otherwise the skill is refused.
    if (hTarget != nullptr && UnitIsInAttackRange(hUnit, hTarget, 0))
    {
        return SkillsForceAttack(ptGame, hUnit, hTarget);
    }
    return 0;
}

int32_t sSrvDoFunc078(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    if (hSkill == nullptr)
    {
        return 0;
    }
    // One phase for each call: start the run, wait for the arrival, then strike on a later step,
    // when the animation has reached the blow.
    const uint32_t dwFlags = SkillsGetFlags(hSkill);
    if ((dwFlags & sgcMoving) != 0)
    {
        if (!sSkillsCheckArrival(ptGame, hUnit, hSkill, nSkill))
        {
            return 1;
        }
        if (sSkillsFindChargeTarget(ptGame, hUnit, hSkill) != nullptr)
        {
            // Mode events from frame 16 on bring the step that finds sgcArrived and deals the
            // blow.
            SUnitScheduleModeEventsFrom(ptGame, hUnit, 16);
            return 1;
        }
        // Nobody to strike: the mode ends 4 frames from now, in place of the end the arrival had
        // set for the next frame.
        sModeEndAt(ptGame, hUnit, static_cast<int64_t>(ptGame->dwFrame) + 4);
        return 0;
    }
    if ((dwFlags & sgcStartMove) != 0)
    {
        return sSkillsStartMoving(ptGame, hUnit, hSkill);
    }
    if ((dwFlags & sgcArrived) != 0)
    {
        // Looked up again, since the target may have died or moved away between arrival and blow.
        const HUNIT hTarget = sSkillsFindChargeTarget(ptGame, hUnit, hSkill);
        if (hTarget == nullptr)
        {
            return 0;
        }
        SDAMAGE tDamage{};
        SkillsClassRollHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel,
                           sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), true, &tDamage);
        // A miss counts as a completed step but deals no damage, knockback or overlay.
        if ((tDamage.wResultFlags & sgcHitLanded) == 0)
        {
            return 1;
        }
        tDamage.wResultFlags |= sgcKnockback;
        // Replaces whatever class the roll left, so the blow counts as one of the charger's own.
        tDamage.dwHitClass = static_cast<uint32_t>(UnitGetHitClass(hUnit));
        tDamage.dwAttackFlags |= sgcDamageFlagCharge;
        SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
        // 0 or less means that the row names no overlay.
        if (ptRow->nSrvOverlay >= 1)
        {
            UnitSetStateStat(hTarget, ptRow->nSrvOverlay, 0);
        }
        // Done after the damage has been applied, so a stun that came with this hit goes too.
        sFreeStateList(hTarget, STATE_STUNNED);
        return 1;
    }
    // No phase is pending. What remains is a flag that holds no spot, so SkillsEndMovement passes
    // this record over.
    SkillsSetFlags(hSkill, sgcCharge);
    return 1;
}
