// The Mage's elemental spells: a charged stream of missiles, bolts with
// wandering paths, rings, walls, self-buffs that react to hits and soak
// damage into mana, life-fraction area damage, reach at a distance,
// teleport, sentries and a triple summon; with the missile path callback
// and the missile that a walking unit's state fires.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// Handlers below set this bit on the unit to mark the mode's skill action as done. Several of them
// set it before their last checks, so a cast that is then refused still counts as done.
constexpr uint32_t sgcSkillDoneFlag = 0x40;
// SUnitEventRemoveHandler finds handlers by this number together with the state, so registration
// and removal have to pass the same pair.
constexpr uint32_t sgcSkillHandlers = 1;
// Frames that a newly made channeling list lasts. A repeated start does not add to it but sets the
// end to sgcChargeRenewal frames from now.
constexpr int32_t sgcChargeLength = 20;
constexpr int32_t sgcChargeRenewal = 6;
constexpr int32_t sgcMonsterChargeFrame = 11;
constexpr int32_t sgcMaxPathFrames = 77;
constexpr int32_t sgcWanderingPath = 10;
constexpr int32_t sgcTeleportNever = 0;
constexpr int32_t sgcTeleportInSight = 2;
constexpr uint32_t sgcTeleportLineMask = 0x804;
constexpr uint32_t sgcSentryFilter = 0x3;
// As a signed value this is -1, the same value sSrvStFunc13 stores, so a sentry that found nobody
// and one just started look alike to the next search.
constexpr uint32_t sgcNoTargetId = 0xFFFFFFFF;
constexpr uint16_t sgcKnockback = 0x9;
constexpr uint32_t sgcLifeFractionHitClass = 0xD;
constexpr uint32_t sgcLifeFractionFlags = 0x4001;
constexpr uint16_t sgcEventNotOnGround = 0x13;
constexpr uint32_t sgcItemDropped = 0x1000;
constexpr int32_t sgcRoomEventRedrop = 0;
constexpr uint8_t sgcNoPage = 0xFF;
// Mana cost in sEventFunc24 is counted in sixteenths: a divisor of 16 takes one unit of mana per
// unit of damage, and a divisor of 8 takes half a unit.
constexpr int32_t sgcAbsorbScale = 16;
constexpr std::array<int32_t, 5> sgcPickUpTypes = {ITEMTYPE_GOLD, ITEMTYPE_THROWING_POTION,
                                                   ITEMTYPE_MEDIUM_CHARM, ITEMTYPE_ELIXIR, ITEMTYPE_CUBE};
// The index into this table is also added to the summon class in sSrvDoFunc144, so changing the
// order of the rows changes which class stands where.
constexpr std::array<std::array<int32_t, 2>, 3> sgcTripleOffsets = {{{-1, -1}, {0, 0}, {1, -1}}};

// Clamps instead of wrapping: 3,000,000,000 becomes 2,147,483,647 rather than a negative number.
// Callers do their sums in 64 bits and narrow only here, at the end.
int32_t sSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The sum is made in 64 bits, so a very long duration ends at the largest frame number instead of
// wrapping into the past.
int32_t sFrameAfter(const SGAMEDATA* ptGame, int64_t nFrames)
{
    return sSaturate(static_cast<int64_t>(ptGame->dwFrame) + nFrames);
}

int32_t sEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsClassEval(hUnit, nCalc, nSkill, nLevel);
}

// Returns null for a unit that is no actor as well as for one with no skill in use, so callers
// need only one null test.
HSKILL sSkillInUse(HUNIT hUnit)
{
    return SkillsClassIsActor(hUnit) ? UnitGetUsedSkill(hUnit) : nullptr;
}

HUNIT sPathTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    return SkillsClassIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
}

// Carries a small number in a pointer-sized argument. The pointer is never followed;
// sSkillsInitMissilePathCallback turns it back into the same number.
void* sArg(int32_t nValue)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(nValue));
}

// A unit without a room counts as outside town, so callers that need a room must test for one
// themselves.
bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom);
}

bool sIsFighter(HUNIT hUnit)
{
    return UnitGetType(hUnit) == UNIT_PLAYER || UnitGetType(hUnit) == UNIT_MONSTER;
}

// Whether the point lies within the formula's range of the unit (no range:
// any distance).
bool sWithinRange(HUNIT hUnit, int32_t nX, int32_t nY, int64_t nRange)
{
    // Squares are compared, so no root is needed: with a range of 5, an offset of (3, 4) passes
    // because 25 <= 25. The 64-bit range keeps its square from overflowing.
    return PathDistanceSquared(UnitGetPosX(hUnit), UnitGetPosY(hUnit), nX, nY) <= nRange * nRange;
}

// The remove callback of the charging list: the state ends and the skill
// action of the mode counts as done.
void sSkillsChannelStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit != nullptr)
    {
        StatsSetState(hUnit, nState, 0);
        hUnit->dwFlags |= sgcSkillDoneFlag;
    }
}

// Adapts SkillsInitMissilePath to the init callback of a missile request; the value is the bolt's
// index that sSrvDoFunc017 packed with sArg.
void sSkillsInitMissilePathCallback(HUNIT hMissile, void* pValue)
{
    SkillsInitMissilePath(hMissile, static_cast<int32_t>(reinterpret_cast<intptr_t>(pValue)));
}

// The handlers of persistence 1 keyed to the state are replaced by the
// skill's aura events (none when `auraevent1` is negative).
void sRegisterAuraEvents(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill,
                         int32_t nLevel)
{
    // This return comes before the removal, so a row without events leaves the handlers already
    // keyed to the state as they are.
    if (ptRow->nAuraEvent[0] < 0)
    {
        return;
    }
    // Removing first keeps a second cast from stacking handlers, which would make one hit trigger
    // the reaction twice.
    SUnitEventRemoveHandler(ptGame, hUnit, sgcSkillHandlers, static_cast<uint32_t>(ptRow->nAuraState));
    // The events must fill the slots from the front: the first negative entry ends the loop, so
    // {5, -1, 7} registers only event 5.
    for (size_t i = 0; i < 3 && ptRow->nAuraEvent[i] >= 0; ++i)
    {
        SkillsRegisterEventFunc(ptGame, hUnit, ptRow->nAuraEvent[i], nSkill, nLevel, ptRow->nAuraEventFunc[i],
                                sgcSkillHandlers, ptRow->nAuraState);
    }
}

// The self state of DO18 and DO23 (null when refused).
SSTATLIST* sApplySelfState(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel,
                           void (*pfnRemove)(HUNIT, int32_t, SSTATLIST*))
{
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    tRequest.nStat = -1;
    tRequest.nState = ptRow->nAuraState;
    tRequest.pfnRemove = pfnRemove;
    return SkillsApplyState(&tRequest);
}

// Stores which skill and level made the state, so that later code can find the row again from the
// list alone, as SkillsFireStateSkillMissile does with its own state.
void sMarkSkill(SSTATLIST* ptList, int32_t nSkill, int32_t nLevel)
{
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkill, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, nLevel, 0);
}

// DO20's walk: the spell's percent of each unit's life, within bounds.
struct SLIFEFRACTION
{
    // Least damage, in 256ths of a life point. It is applied after the percentage, so it can raise
    // a small share.
    int32_t nMinimum;
    int32_t nPercent;
    // Units at or below this percent of their maximum life are passed over. Zero turns the limit
    // off, because living units are always above it.
    int32_t nCapPercent;
    int32_t nLength;
    int32_t nType;
};

// Works out one unit's share of its current life, then deals it as elemental damage. It returns 1
// for a unit it struck and 0 for one it passed over.
int32_t sSkillsLifeFractionCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit)
{
    const auto* ptFraction = static_cast<const SLIFEFRACTION*>(ptContext->pData);
    const int64_t nLife = StatsGetUnitStat(hUnit, STAT_LIFE, 0);
    // Life is held in 256ths of a point, so this passes over units with less than one whole point
    // and keeps nPoints below at 1 or more.
    if (nLife < 256)
    {
        return 0;
    }
    const int64_t nMaxLife = StatsGetUnitStat(hUnit, STAT_MAX_LIFE, 0);
    // Cross-multiplied to avoid a division. With a limit of 50 and a maximum of 25600, a life of
    // 12800 gives 1280000 on both sides and is passed over, while 12801 goes on.
    if (nLife * 100 <= nMaxLife * ptFraction->nCapPercent)
    {
        return 0;
    }
    const int64_t nPoints = nLife / 256;
    int64_t nDamage = nPoints * ptFraction->nPercent / 100;
    // The share leaves at least one point: 100 points at 25 percent give 25, but at 100 percent or
    // more they give 99.
    if (nDamage >= nPoints)
    {
        nDamage = nPoints - 1;
    }
    // Back to 256ths, so 25 points become 6400. The minimum is already in that unit and must not
    // be multiplied again.
    nDamage = std::max<int64_t>(nDamage * 256, ptFraction->nMinimum);
    SDAMAGE tDamage{};
    // Starts at -1 so that a damage type for which no resistance stat is handed back is treated as
    // having a resistance of 0 below.
    int32_t nStat = -1;
    int32_t nType = ptFraction->nType;
    SkillsAddElementalDamage(hUnit, &tDamage, nType, sSaturate(nDamage), ptFraction->nLength, &nStat, &nType);
    const int64_t nResist = nStat >= 0 ? StatsGetUnitStat(hUnit, nStat, 0) : 0;
    if (nResist < 0)
    {
        // Only a negative resistance scales, so the share stays the share
        // once the resistance is applied.
        tDamage = SDAMAGE{};
        // The damage is built again from an empty record, or the first amount would be counted
        // too. At a resistance of -100, 6400 becomes 6400 * 100 / 200 = 3200, which doubles back
        // to 6400 when the resistance is applied.
        SkillsAddElementalDamage(hUnit, &tDamage, nType, sSaturate(nDamage * 100 / (100 - nResist)),
                                 ptFraction->nLength, nullptr, nullptr);
    }
    // These marks go on after the record may have been rebuilt; set any earlier, they would be
    // lost with the reset for a negative resistance.
    tDamage.dwHitClass |= sgcLifeFractionHitClass;
    tDamage.bHitClassFixed = 1;
    tDamage.dwAttackFlags |= sgcLifeFractionFlags;
    SUnitDmgResolveHit(ptContext->ptGame, ptContext->hSource, hUnit, 1, &tDamage);
    SUnitDmgApplyDamage(ptContext->ptGame, ptContext->hSource, hUnit, &tDamage);
    return 1;
}

// Whether a ground item is one reach at a distance picks up.
bool sPicksUp(HUNIT hItem)
{
    return std::any_of(sgcPickUpTypes.begin(), sgcPickUpTypes.end(),
                       [hItem](int32_t nType) { return ITEMSIsA(hItem, nType) != 0; });
}

int32_t sReachItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    const HROOM hRoom = UnitGetRoom(hItem);
    // The item may have been taken since the player aimed at it, so it must still have a room and
    // lie on the ground.
    if (hRoom == nullptr || UnitGetMode(hItem) != ITEM_MODE_ONGROUND)
    {
        return 0;
    }
    if (sPicksUp(hItem))
    {
        int32_t nCheat = 0;
        ITEMSGroundToInventory(ptGame, hPlayer, UnitGetId(hItem), &nCheat);
        return 1;
    }
    // An item of another kind does not go into the inventory. It keeps its ground mode, is marked
    // as dropped and has its page cleared, and the room gets an event for it.
    DungeonAddRoomEvent(hRoom, sgcRoomEventRedrop, hItem);
    ITEMSSetInvPage(hItem, sgcNoPage);
    hItem->dwFlags |= sgcItemDropped;
    UnitSetMode(hItem, ITEM_MODE_ONGROUND);
    SUnitQueueEventCode(hPlayer, sgcEventNotOnGround, hPlayer);
    return 1;
}

int32_t sReachFoe(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nSkill,
                  int32_t nLevel)
{
    // Hostility and town are tested before any random draw or damage roll, so a refused blow
    // changes neither unit and uses up no draws here.
    if (!SUnitAreHostile(ptGame, hUnit, hTarget) || sInTown(hUnit) || sInTown(hTarget))
    {
        return 0;
    }
    SDAMAGE tDamage{};
    // The second parameter is the chance of knockback in percent: a draw has to be below it, so 0
    // never knocks back.
    if (SkillsDrawBelow(hUnit, 100) < ptRow->nParam[1])
    {
        tDamage.wResultFlags |= sgcKnockback;
    }
    SkillsRollPhysicalDamage(hUnit, &tDamage, nSkill, nLevel);
    SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    // The row's flags are added with OR, so the knockback drawn above is kept.
    tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
    tDamage.dwAttackFlags |= static_cast<uint32_t>(ptRow->dwHitFlags);
    // Unlike the flags, the hit class is replaced, and only when the row names one; zero keeps
    // what the rolls put there.
    if (ptRow->dwHitClass != 0)
    {
        tDamage.dwHitClass = static_cast<uint32_t>(ptRow->dwHitClass);
    }
    SUnitDmgResolveHit(ptGame, hUnit, hTarget, 1, &tDamage);
    SUnitDmgApplyDamage(ptGame, hUnit, hTarget, &tDamage);
    return 1;
}

// A missile of the skill at the target (DO26) or from the target toward the
// path target (DO151), with its parameter `calc1`.
int32_t sSkillsParamMissile(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, bool bFromTarget)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsMissileRow(ptRow->nSrvMissileA) || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    // Set before the target is looked up, so a cast with no target point still ends the skill
    // action although it returns 0.
    hUnit->dwFlags |= sgcSkillDoneFlag;
    int32_t nOffsetX = 0;
    int32_t nOffsetY = 0;
    if (bFromTarget)
    {
        int32_t nX = 0;
        int32_t nY = 0;
        if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
        {
            return 0;
        }
        // The start is given relative to the unit: a unit at (100, 50) with a target at (110, 45)
        // passes (10, -5). Without bFromTarget both offsets stay 0.
        nOffsetX = nX - UnitGetPosX(hUnit);
        nOffsetY = nY - UnitGetPosY(hUnit);
    }
    const HUNIT hMissile =
        SkillsCreateMissile(ptGame, ptRow->nSrvMissileA, hUnit, nSkill, nLevel, nOffsetX, nOffsetY, 0, 0, 0);
    if (hMissile == nullptr)
    {
        return 0;
    }
    MissileSetParam(hMissile, sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel));
    return 1;
}

// An overlay on the unit by the side the blow came from.
void sAbsorbOverlay(HUNIT hUnit, HUNIT hAttacker, int32_t nOverlay)
{
    int32_t nSide = 0;
    if (hAttacker != nullptr)
    {
        // Reduces the direction to eight sides by dropping its low three bits: direction 20 gives
        // side 2. Without an attacker the side stays 0.
        nSide = (UnitGetDirectionToPoint(hUnit, UnitGetPosX(hAttacker), UnitGetPosY(hAttacker)) >> 3) & 7;
    }
    // The eight sides are expected as consecutive overlays after the base one. If the sum would
    // run past the table, the base overlay is shown instead.
    const int32_t nChosen = nOverlay + nSide < sgtDataTables.nOverlayStats ? nOverlay + nSide : nOverlay;
    UnitSetStateStat(hUnit, nChosen, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// The charged stream, the missile path and the state's missile
// ---------------------------------------------------------------------------

BOOL SkillsStartChargedStream(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel,
                              int32_t nMissile)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HSKILL hSkill = sSkillInUse(hUnit);
    if (ptRow == nullptr || hSkill == nullptr)
    {
        return 0;
    }
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        // At least one frame is added, so the stored value lies after the current frame even when
        // the formula gives zero or less.
        SkillsSetValueA(hSkill,
                        sFrameAfter(ptGame, std::max(1, sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel))));
    }
    SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_CHANNELING);
    if (ptList != nullptr)
    {
        SUnitDelayMode(ptGame, hUnit, 1);
        // The end is counted from now, not from the old end: a stream begun at frame 100 would end
        // at 120, and a repeat at 118 moves that to 124. The stream lasts only while the repeats
        // keep coming.
        const int32_t nEnd = sFrameAfter(ptGame, sgcChargeRenewal);
        StatsSetListExpireFrame(ptList, nEnd);
        // The list's end frame and the event that acts on it are separate, so both have to be
        // given the same frame.
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
        return SkillsFireChargedStream(ptGame, hUnit, nSkill, nLevel, nMissile);
    }
    const int32_t nEnd = sFrameAfter(ptGame, sgcChargeLength);
    ptList = SkillsClassStateList(ptGame, hUnit, hUnit, STATE_CHANNELING, STATLIST_TIMED, nEnd,
                                  sSkillsChannelStateRemoved, nullptr);
    if (ptList == nullptr)
    {
        return 0;
    }
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
    // Zero marks a stream that has not stepped yet, which makes the next SkillsFireChargedStream
    // hold back its missile.
    SkillsSetValueA(hSkill, 0);
    return 1;
}

// One step of the stream. Value A of the skill in use tells the first step from later ones, and
// the unit's type decides whether the mode is prolonged or brought to its end.
BOOL SkillsFireChargedStream(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, int32_t nMissile)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HSKILL hSkill = sSkillInUse(hUnit);
    int32_t nX = 0;
    int32_t nY = 0;
    if (ptRow == nullptr || hSkill == nullptr || !SkillsIsMissileRow(nMissile) ||
        !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    // Zero here means the first step, which fires nothing and only sets the value to 1 below. A
    // monster that repeats a running stream arrives with a nonzero frame number and does fire.
    if (SkillsGetValueA(hSkill) != 0)
    {
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_RANGE | MISSILEPARAM_TARGETPOS;
        tParam.hOwner = hUnit;
        tParam.hSource = hUnit;
        tParam.nMissile = nMissile;
        tParam.nTargetX = nX;
        tParam.nTargetY = nY;
        tParam.nSkill = nSkill;
        tParam.nSkillLevel = nLevel;
        // The range flag is set above, so this value is used; the floor of 1 keeps a formula of
        // zero or less from asking for a missile without any range.
        tParam.nRange = std::max(1, sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel));
        MissileCreate(ptGame, &tParam);
    }
    // A player's stream fires from its second step on. A monster's charge
    // ends after one step: its stored end of charging is not consulted.
    SkillsSetValueA(hSkill, 1);
    if (UnitGetType(hUnit) == UNIT_PLAYER)
    {
        // A player's mode is put off by one frame at each step, and the step returns here so that
        // the ending below does not touch players.
        SUnitDelayMode(ptGame, hUnit, 1);
        return 1;
    }
    // Animation frames carry eight bits of fraction, so frame 11 is stored as 2816.
    hUnit->nAnimFrame = sgcMonsterChargeFrame * 256;
    StatsSetState(hUnit, STATE_CHANNELING, 0);
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0);
    const SMONSTERSTATS2* ptDisplay =
        UnitGetType(hUnit) == UNIT_MONSTER ? DataTablesGetMonStats2ByClass(UnitGetClass(hUnit)) : nullptr;
    // Frame marks were removed just above, so this event is what ends the mode. A unit without a
    // display row gets one frame, so the mode still ends.
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_MODE_END,
                      sFrameAfter(ptGame, ptDisplay != nullptr ? ptDisplay->nInfernoLen : 1), 0, 0);
    return 1;
}

// Gives a missile a wandering path that is fixed by its seed. The seed, type and length must be in
// place before PathUpdate, which builds the path from them.
void SkillsInitMissilePath(HUNIT hMissile, int32_t nArgument)
{
    if (hMissile == nullptr || hMissile->hPath == nullptr)
    {
        return;
    }
    int32_t nFrames = MissileGetTotalFrames(hMissile);
    if (nFrames > sgcMaxPathFrames)
    {
        // Total and current frames are lowered together, so a shortened missile does not start
        // with more frames left than it has in all.
        nFrames = sgcMaxPathFrames;
        MissileSetTotalFrames(hMissile, nFrames);
        MissileSetCurrentFrame(hMissile, nFrames);
    }
    // Neighbouring indexes give different paths within one cast: with a target X of 5000, bolts 0,
    // 1 and 2 are seeded with 5000, 5001 and 5002. The same index and target X give the same seed
    // again.
    SeedInit(&hMissile->tSeed, static_cast<uint32_t>(nArgument + PathGetTargetX(hMissile->hPath)));
    PathSetType(hMissile->hPath, sgcWanderingPath);
    PathSetDistMax(hMissile->hPath, nFrames);
    PathUpdate(hMissile->hPath, hMissile, 0);
}

// Fires only for a unit that has moved on its path and is outside town. The state's list says
// which skill and level to use, so nothing is fired once that list is gone.
void SkillsFireStateSkillMissile(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (!SkillsClassIsActor(hUnit) || hUnit->hPath == nullptr || !PathTestMoved(hUnit->hPath) ||
        sInTown(hUnit))
    {
        return;
    }
    SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_STATEMISSILE);
    if (ptList == nullptr)
    {
        return;
    }
    const int32_t nSkill = StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0);
    // An id below 1 is refused before the row lookup, so a list that carries no skill fires
    // nothing.
    const SSKILLSTATS* ptRow = nSkill >= 1 ? SkillsClassRow(nSkill) : nullptr;
    if (ptRow == nullptr || !SkillsIsMissileRow(ptRow->nSrvMissileA))
    {
        return;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.nMissile = ptRow->nSrvMissileA;
    tParam.nX = UnitGetPosX(hUnit);
    tParam.nY = UnitGetPosY(hUnit);
    // The missile starts where the unit stands and flies toward the point the unit is walking to,
    // not toward a target of the skill.
    tParam.nTargetX = PathGetTargetX(hUnit->hPath);
    tParam.nTargetY = PathGetTargetY(hUnit->hPath);
    tParam.nSkill = nSkill;
    // A level missing from the list, or stored as zero, counts as level 1.
    tParam.nSkillLevel = std::max(1, StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0));
    MissileCreate(ptGame, &tParam);
}

void SkillsSorStateRemoveCallback(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // The handlers go first, even for a dead unit whose state stays on, so no reaction outlives
    // the list that carried its stats.
    SUnitEventRemoveHandler(hUnit->ptGame, hUnit, sgcSkillHandlers, static_cast<uint32_t>(nState));
    if (SUnitIsDead(hUnit) && StatsIsStayDeathState(hUnit, nState))
    {
        return;
    }
    StatsSetState(hUnit, nState, 0);
    // Speed and skills are worked out again only after the state is cleared; done earlier, they
    // would still see the state as present.
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
    SkillsRefreshUnitSkills(hUnit);
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

// The charged stream starts, paid for by `startmana` unless already charging.
int32_t sSrvStFunc11(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    // Mana is held in 256ths, so a start mana of 3 needs 768. A stream already running skips the
    // test. This only compares and deducts nothing.
    if (StatsGetState(hUnit, STATE_CHANNELING) == 0 &&
        static_cast<int64_t>(StatsGetUnitStat(hUnit, STAT_MANA, 0)) <
            static_cast<int64_t>(ptRow->nStartMana) * 256)
    {
        return 0;
    }
    if (!SkillsIsMissileRow(ptRow->nSrvMissileA))
    {
        return 0;
    }
    return SkillsStartChargedStream(ptGame, hUnit, nSkill, nLevel, ptRow->nSrvMissileA) ? 1 : 0;
}

// A target within reach; a fighter must be hostile, both outside town.
int32_t sSrvStFunc12(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    // The same formula is evaluated again in sSrvDoFunc021, because the target can move between
    // the start and the action.
    const int64_t nRange = sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    if (!sWithinRange(hUnit, UnitGetPosX(hTarget), UnitGetPosY(hTarget), nRange))
    {
        return 0;
    }
    // Objects, items and missiles skip this test: hostility and town matter only when the target
    // is a player or a monster.
    if (sIsFighter(hTarget) &&
        (!SUnitAreHostile(ptGame, hUnit, hTarget) || sInTown(hTarget) || sInTown(hUnit)))
    {
        return 0;
    }
    return 1;
}

// The sentry starts afresh: no last target, its state to be renewed.
int32_t sSrvStFunc13(SGAMEDATA*, HUNIT hUnit, int32_t nSkill, int32_t)
{
    const HSKILL hSkill = SkillsClassIsActor(hUnit) ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    if (hSkill == nullptr)
    {
        return 0;
    }
    // The -1 equals sgcNoTargetId, so the first search has no earlier target. The target type of 1
    // makes sSrvDoFunc029 renew the state before it strikes.
    SkillsSetValueA(hSkill, -1);
    SkillsSetTargetType(hSkill, 1);
    return 1;
}

// The target point lies in a room near the unit, outside town.
int32_t sSrvStFunc14(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HROOM hRoom = SkillsClassIsActor(hUnit) ? UnitGetRoom(hUnit) : nullptr;
    int32_t nX = 0;
    int32_t nY = 0;
    if (hRoom == nullptr || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    // The search begins at the unit's own room, and a point for which no room is found is refused.
    const HROOM hPointRoom = CollisionFindRoomAt(hRoom, nX, nY);
    return hPointRoom != nullptr && !DungeonIsRoomInTown(hPointRoom) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

// Bolts along wandering paths toward the path target.
int32_t sSrvDoFunc017(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    // The count comes from a formula, so it is capped; a result of zero or less fires no bolts but
    // still counts as a cast.
    const int32_t nCount = SkillsClassCap(sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "missiles");
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.nMissile = nMissile;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    tParam.pfnInit = sSkillsInitMissilePathCallback;
    // One request is reused for all bolts, with aim, start and index written anew each turn. If no
    // aim point can be had, the loop stops and the bolts already fired remain.
    for (int32_t nIndex = 0; nIndex < nCount && SkillsIsMissileRow(nMissile); ++nIndex)
    {
        if (!SkillsGetAimPoint(ptGame, hUnit, &tParam.nTargetX, &tParam.nTargetY))
        {
            break;
        }
        tParam.nX = UnitGetPosX(hUnit);
        tParam.nY = UnitGetPosY(hUnit);
        tParam.pInitArg = sArg(nIndex);
        MissileCreate(ptGame, &tParam);
    }
    return 1;
}

// A self-buff with the aura and passive stats and events that react to hits.
int32_t sSrvDoFunc018(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState) || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    // The group is cleared before the new state is applied; the other way round, the removal could
    // take the new state with it.
    SkillsRemoveStateGroup(hUnit, ptRow->nAuraState, 1);
    SSTATLIST* ptList = sApplySelfState(hUnit, ptRow, nSkill, nLevel, SkillsSorStateRemoveCallback);
    if (ptList == nullptr)
    {
        return 0;
    }
    // Stats and skill marks must be on the list before the state is flagged as changed. When the
    // list ends, SkillsSorStateRemoveCallback takes away the handlers registered here.
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
    SkillsSetPassiveStats(hUnit, ptList, ptRow, nSkill, nLevel);
    sMarkSkill(ptList, nSkill, nLevel);
    sRegisterAuraEvents(ptGame, hUnit, ptRow, nSkill, nLevel);
    StatsSetStateChanged(hUnit, ptRow->nAuraState, 1);
    return 1;
}

int32_t sSrvDoFunc019(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    // The missile row is not tested here because SkillsFireChargedStream refuses a bad one itself.
    return SkillsFireChargedStream(ptGame, hUnit, nSkill, nLevel, ptRow->nSrvMissileA) ? 1 : 0;
}

// Area damage of a share of every unit's life.
int32_t sSrvDoFunc020(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    SLIFEFRACTION tFraction{};
    tFraction.nMinimum = sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
    tFraction.nPercent = sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    // Outside the expansion, or without a difficulty row, the cap stays at the zero it was
    // initialised with, so units are struck however low their life is.
    if (ptGame->dwExpansion != 0)
    {
        if (const SDIFFICULTYLEVEL* ptLevel = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
            ptLevel != nullptr)
        {
            tFraction.nCapPercent = ptLevel->nStaticFieldMin;
        }
    }
    tFraction.nLength = SkillsGetElemLength(hUnit, nSkill, nLevel, 1);
    tFraction.nType = ptRow->nEType;
    // The record lives on this function's stack and is passed by address, so the callback must not
    // keep the pointer after the walk.
    SkillsForEachUnitInRadius(ptGame, hUnit, 0, 0, sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
                              static_cast<uint32_t>(ptRow->nAuraFilter), sSkillsLifeFractionCallback,
                              &tFraction, 0, __FILE__, __LINE__);
    return 1;
}

// Reach at a distance: a blow, an object operated, an item fetched.
int32_t sSrvDoFunc021(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || hUnit == nullptr || UnitGetType(hUnit) != UNIT_PLAYER || PlayerIsBusy(hUnit))
    {
        return 0;
    }
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    // Set before the range is tested, so a target that has moved out of reach still uses up the
    // action.
    hUnit->dwFlags |= sgcSkillDoneFlag;
    // The target comes from a client: it must still be within reach now.
    const int64_t nRange = sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    if (!sWithinRange(hUnit, UnitGetPosX(hTarget), UnitGetPosY(hTarget), nRange))
    {
        return 0;
    }
    switch (UnitGetType(hTarget))
    {
    case UNIT_PLAYER:
    case UNIT_MONSTER:
        return sReachFoe(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel);
    case UNIT_OBJECT:
    {
        int32_t nResult = 0;
        ObjModeOperate(ptGame, hUnit, UNIT_OBJECT, UnitGetId(hTarget), &nResult);
        return 1;
    }
    // A missile as target is accepted but nothing is done to it.
    case UNIT_MISSILE:
        return 1;
    case UNIT_ITEM:
        return sReachItem(ptGame, hUnit, hTarget);
    default:
        return 0;
    }
}

// A ring of 64 of the progressive missile, faster by `calc1`.
int32_t sSrvDoFunc022(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    if (!SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    // The formula's bonus is added to the missile's own speed at this level: 20 with a bonus of 5
    // gives 25. The sum is made in 64 bits and clamped.
    const int64_t nVelocity = static_cast<int64_t>(DataTablesGetMissileVelocity(nMissile, nLevel)) +
                              sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    SkillsCreateMissileRing(ptGame, hUnit, hUnit, nMissile, nSkill, nLevel, sSaturate(nVelocity));
    return 1;
}

// A self state with the passive stats and the hit events.
int32_t sSrvDoFunc023(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState) || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    // Unlike sSrvDoFunc018, this neither clears a state group first nor sets the aura stats; only
    // the passive stats go on the list.
    SSTATLIST* ptList = sApplySelfState(hUnit, ptRow, nSkill, nLevel, nullptr);
    if (ptList == nullptr)
    {
        return 0;
    }
    SkillsSetPassiveStats(hUnit, ptList, ptRow, nSkill, nLevel);
    sMarkSkill(ptList, nSkill, nLevel);
    sRegisterAuraEvents(ptGame, hUnit, ptRow, nSkill, nLevel);
    return 1;
}

// A wall at the target point across the cast direction.
int32_t sSrvDoFunc024(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsMissileRow(ptRow->nSrvMissileA) || !SkillsClassIsActor(hUnit) ||
        !SkillsIsMissilePlaceFree(ptGame, hUnit, ptRow->nSrvMissileA))
    {
        return 0;
    }
    int32_t nX = 0;
    int32_t nY = 0;
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    const HROOM hPointRoom = CollisionFindRoomAt(hRoom, nX, nY);
    if (hPointRoom == nullptr || DungeonIsRoomInTown(hPointRoom))
    {
        return 0;
    }
    int32_t nDX = nX - UnitGetPosX(hUnit);
    int32_t nDY = nY - UnitGetPosY(hUnit);
    // Turns the cast direction into one across it, in place. It needs the offset from the unit to
    // the point, so that offset is taken first.
    SkillsPerpendicularVector(&nDX, &nDY);
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.nMissile = ptRow->nSrvMissileA;
    tParam.nX = nX;
    tParam.nY = nY;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    // Two missiles leave the same point in opposite directions, which makes the wall's two halves:
    // an across vector of (0, 5) aims them at (nX, nY + 5) and (nX, nY - 5).
    for (const int32_t nSign : {1, -1})
    {
        tParam.nTargetX = nX + nSign * nDX;
        tParam.nTargetY = nY + nSign * nDY;
        MissileCreate(ptGame, &tParam);
    }
    if (SkillsIsMissileRow(ptRow->nSrvMissileB))
    {
        // The request still holds the last half's target, so the target flag is dropped and the
        // centre missile gets only a start position.
        tParam.dwFlags = MISSILEPARAM_STARTPOS;
        tParam.nMissile = ptRow->nSrvMissileB;
        MissileCreate(ptGame, &tParam);
    }
    return 1;
}

// A buff on an ally, else on the caster.
int32_t sSrvDoFunc025(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState) || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    HUNIT hTarget = sPathTarget(ptGame, hUnit);
    // No target, or one that is not allied, is no failure: the buff falls back to the caster.
    if (hTarget == nullptr || !SUnitAreAllied(ptGame, hUnit, hTarget))
    {
        hTarget = hUnit;
    }
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hTarget;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    tRequest.nStat = -1;
    tRequest.nState = ptRow->nAuraState;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return 0;
    }
    for (size_t i = 0; i < std::size(ptRow->nAuraStat); ++i)
    {
        // An empty slot is skipped and does not end the loop, so later stats still count. The
        // formulas use the caster's values even when an ally receives the buff.
        if (SkillsIsStatRow(ptRow->nAuraStat[i]))
        {
            StatsSetListStat(ptList, ptRow->nAuraStat[i],
                             sEval(hUnit, ptRow->nAuraStatCalc[i], nSkill, nLevel), 0);
        }
    }
    StatsSetStateChanged(hTarget, ptRow->nAuraState, 1);
    return 1;
}

int32_t sSrvDoFunc026(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sSkillsParamMissile(ptGame, hUnit, nSkill, nLevel, false);
}

// Teleport to the target point, by the rule of the level that holds it.
int32_t sSrvDoFunc027(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HROOM hRoom = SkillsClassIsActor(hUnit) ? UnitGetRoom(hUnit) : nullptr;
    int32_t nX = 0;
    int32_t nY = 0;
    if (ptRow == nullptr || hRoom == nullptr || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    // The point comes from a client: only a room near the unit may hold it,
    // and a row with a range keeps it within that range.
    const HROOM hPointRoom = CollisionFindRoomAt(hRoom, nX, nY);
    if (hPointRoom == nullptr)
    {
        return 0;
    }
    const int64_t nRange = sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    // A zero range turns the limit off. Without the first test it would accept only the point the
    // unit already stands on.
    if (nRange > 0 && !sWithinRange(hUnit, nX, nY, nRange))
    {
        return 0;
    }
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(DungeonGetRoomLevelId(hPointRoom));
    // A level without a row counts as one that forbids teleporting.
    const int32_t nTeleport = ptLevel != nullptr ? ptLevel->nTeleport : sgcTeleportNever;
    if (nTeleport == sgcTeleportNever)
    {
        return 0;
    }
    // Only the in-sight rule tests the line, and a nonzero result refuses the jump. Other nonzero
    // rules let the unit pass walls.
    if (nTeleport == sgcTeleportInSight && UnitTestLineToPoint(hUnit, nX, nY, sgcTeleportLineMask))
    {
        return 0;
    }
    return SUnitWarpUnit(ptGame, hUnit, nullptr, nX, nY, 0, 0) ? 1 : 0;
}

int32_t sSrvDoFunc028(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsMissileRow(ptRow->nSrvMissileA) || !SkillsClassIsActor(hUnit) ||
        !SkillsIsMissilePlaceFree(ptGame, hUnit, ptRow->nSrvMissileA))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    // The missile's creation is not checked, so the cast counts as made once the place was found
    // free.
    SkillsCreateMissileAtTarget(ptGame, hUnit, nSkill, nLevel, ptRow->nSrvMissileA, 0, 0);
    return 1;
}

// A sentry: its state first, then a strike on the next unit in turn.
int32_t sSrvDoFunc029(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HSKILL hSkill = SkillsClassIsActor(hUnit) ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    if (ptRow == nullptr || !SkillsIsMissileRow(ptRow->nSrvMissileA) ||
        !SkillsIsStateRow(ptRow->nAuraState) || hSkill == nullptr)
    {
        return 0;
    }
    // Either a missing state or the mark from sSrvStFunc13 leads here. Such a call only renews the
    // state and does not strike; the strike waits for the next call.
    if (StatsGetState(hUnit, ptRow->nAuraState) == 0 || SkillsGetTargetType(hSkill) != 0)
    {
        SSKILLSTATEREQUEST tRequest{};
        tRequest.hSource = hUnit;
        tRequest.hTarget = hUnit;
        tRequest.nSkill = nSkill;
        tRequest.nSkillLevel = nLevel;
        tRequest.nDuration = sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
        tRequest.nStat = -1;
        tRequest.nState = ptRow->nAuraState;
        if (SSTATLIST* ptList = SkillsApplyState(&tRequest); ptList != nullptr)
        {
            sMarkSkill(ptList, nSkill, nLevel);
        }
    }
    else
    {
        // Value A holds the id of the unit struck last, which the search uses to move on to
        // another one.
        const auto dwLast = static_cast<uint32_t>(SkillsGetValueA(hSkill));
        const HUNIT hTarget =
            SkillsFindUnitInRadius(ptGame, hUnit, 0, 0, ptRow->nParam[6], sgcSentryFilter, dwLast, nullptr);
        if (hTarget != nullptr && !sInTown(hUnit) && !sInTown(hTarget))
        {
            const HUNIT hMissile =
                SkillsCreateMissileAtTarget(ptGame, hUnit, nSkill, nLevel, ptRow->nSrvMissileA,
                                            UnitGetPosX(hTarget), UnitGetPosY(hTarget));
            if (hMissile != nullptr)
            {
                // The missile never flies: it is made at the target, made to hit at once and then
                // freed. The hit has to come before the free, and the message is sent because no
                // flight shows the strike.
                MissModeHit(ptGame, hMissile, hTarget, 0);
                SUnitFreeUnit(ptGame, hMissile);
                SUnitMsgQueueSkillMsg(hUnit, hTarget, static_cast<uint16_t>(nSkill),
                                      static_cast<uint16_t>(nLevel), 0, 0, 0);
            }
        }
        // The found unit is remembered even when town kept it from being struck, so the next
        // search moves past it.
        SkillsSetValueA(hSkill, hTarget != nullptr ? static_cast<int32_t>(UnitGetId(hTarget))
                                                   : static_cast<int32_t>(sgcNoTargetId));
    }
    // Clears the renewal mark on both branches. If it stayed set, the sentry would renew its state
    // on each call and never strike.
    SkillsSetTargetType(hSkill, 0);
    return 1;
}

// Three summons side by side at the target point.
int32_t sSrvDoFunc144(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsClassIsActor(hUnit) || ptRow->nPetType < 0 ||
        ptRow->nPetType >= sgtDataTables.nPetTypeStats)
    {
        return 0;
    }
    int32_t nMode = 0;
    const int32_t nClass = SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, nullptr, nullptr);
    int32_t nX = 0;
    int32_t nY = 0;
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (nClass < 0 || hRoom == nullptr || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    const HROOM hPointRoom = CollisionFindRoomAt(hRoom, nX, nY);
    if (hPointRoom == nullptr || DungeonIsRoomInTown(hPointRoom))
    {
        return 0;
    }
    const bool bMonster = UnitGetType(hUnit) == UNIT_MONSTER;
    HUNIT hOwner = hUnit;
    if (bMonster && MonsterGetSpecialClass(hUnit) != 0)
    {
        if (const HUNIT hAiOwner = AIGetOwner(hUnit); hAiOwner != nullptr)
        {
            // Pets of a special monster belong to the unit that owns it, when there is one, so
            // they are counted and set up for that owner.
            hOwner = hAiOwner;
        }
    }
    // Lifetime in frames grows by a fixed step per level: with parameters 250 and 25, level 5
    // gives 250 + 25 * 4 = 350. It is added to the current frame below, so the AI receives an end
    // frame and not a length.
    const int32_t nLife =
        sSaturate(static_cast<int64_t>(ptRow->nParam[0]) +
                  static_cast<int64_t>(ptRow->nParam[1]) * (static_cast<int64_t>(nLevel) - 1));
    int32_t nMade = 0;
    for (size_t i = 0; i < sgcTripleOffsets.size(); ++i)
    {
        SSKILLSUMMONREQUEST tRequest{};
        tRequest.dwSummonFlags = SUMMON_AT_POINT;
        tRequest.hOwner = hOwner;
        // The three summons use consecutive classes: a base class of 400 gives 400, 401 and 402.
        tRequest.nMonsterClass = nClass + static_cast<int32_t>(i);
        tRequest.nMode = nMode;
        tRequest.nX = nX + sgcTripleOffsets[i][0];
        tRequest.nY = nY + sgcTripleOffsets[i][1];
        tRequest.nPetType = ptRow->nPetType;
        tRequest.nPetMax = sEval(hUnit, ptRow->nPetMax, nSkill, nLevel);
        const HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
        if (hPet == nullptr)
        {
            // A place that cannot be filled does not stop the others; the cast succeeds if at
            // least one pet was made.
            continue;
        }
        ++nMade;
        SkillsGiveSkill(hPet, nSkill, nLevel, 0);
        SkillsInitPet(ptGame, hOwner, hPet, nSkill, nLevel, 0);
        if (UnitGetType(hPet) == UNIT_MONSTER && hPet->uTypeData.ptMonsterData != nullptr)
        {
            AISetParams(hPet->uTypeData.ptMonsterData->ptAi, sFrameAfter(ptGame, nLife), AI_PARAM_KEEP,
                        AI_PARAM_KEEP);
        }
        if (bMonster)
        {
            // The alignment is copied from the casting monster, even when the pet's owner is
            // another unit.
            SUnitSetAlignment(hPet, StatsGetAlignment(hUnit), 0);
        }
    }
    return nMade > 0 ? 1 : 0;
}

int32_t sSrvDoFunc151(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sSkillsParamMissile(ptGame, hUnit, nSkill, nLevel, true);
}

// ---------------------------------------------------------------------------
// Event handlers
// ---------------------------------------------------------------------------

// Damage soaked into mana while the state lasts; the state ends with the
// mana.
int32_t sEventFunc24(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage, uint32_t dwData,
                     uint32_t dwUserData)
{
    // The handler's two data words carry the skill and level of the cast, so the formulas use the
    // level at which the state was made.
    const auto nSkill = static_cast<int32_t>(dwData);
    const auto nLevel = static_cast<int32_t>(dwUserData);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || hUnit == nullptr || ptDamage == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    SSTATLIST* ptList = StatsGetListByState(hUnit, ptRow->nAuraState);
    const int64_t nPercent = sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    if (ptList == nullptr || nPercent <= 0)
    {
        return 0;
    }
    // The floor of 1 guards the division below. A larger divisor makes each unit of absorbed
    // damage cost more mana.
    const int64_t nDivisor = std::max(1, sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel));
    int64_t nMana = std::max(0, StatsGetUnitStat(hUnit, STAT_MANA, 0));
    // The order matters: the first five fields are damage and the last three are drains, and
    // nFields cuts the list after the fifth. Fields further up also get first call on the mana.
    std::array<int32_t*, 8> vFields = {&ptDamage->nPhysical,  &ptDamage->nFire,        &ptDamage->nLightning,
                                       &ptDamage->nCold,      &ptDamage->nMagic,       &ptDamage->nLifeDrain,
                                       &ptDamage->nManaDrain, &ptDamage->nStaminaDrain};
    // The drains are soaked up as well only when there is no attacker, or when it is neither a
    // player nor a special monster.
    const bool bSteals =
        hOther == nullptr || (UnitGetType(hOther) != UNIT_PLAYER && MonsterGetSpecialClass(hOther) == 0);
    const size_t nFields = bSteals ? vFields.size() : 5;
    bool bAbsorbed = false;
    for (size_t i = 0; i < nFields; ++i)
    {
        const int64_t nField = *vFields[i];
        if (nField <= 0)
        {
            continue;
        }
        // The share is limited by what the mana can pay for. A field of 2560 at 50 percent with
        // divisor 8 and 6400 mana takes min(1280, 12800) = 1280 and costs 1280 * 8 / 16 = 640
        // mana. With only 320 mana it takes 640 and leaves none.
        const int64_t nAbsorbed = std::min(nField * nPercent / 100, nMana * sgcAbsorbScale / nDivisor);
        if (nAbsorbed <= 0)
        {
            continue;
        }
        *vFields[i] = sSaturate(nField - nAbsorbed);
        // Mana is lowered inside the loop, so each later field can use only what the earlier ones
        // left.
        nMana = std::max<int64_t>(0, nMana - nAbsorbed * nDivisor / sgcAbsorbScale);
        bAbsorbed = true;
    }
    StatsSetUnitStat(hUnit, STAT_MANA, sSaturate(nMana), 0);
    if (bAbsorbed && ptRow->nPrgOverlay > 0)
    {
        sAbsorbOverlay(hUnit, hOther, ptRow->nPrgOverlay);
    }
    // Also true when the unit had no mana to begin with: nothing is absorbed and the state ends at
    // the first hit. The list is freed last because nothing may use it afterwards.
    if (nMana <= 0)
    {
        StatsFreeList(ptList);
    }
    return 1;
}
