// What a skill costs and how often it may act: mana, life while paying with
// life, item charges, ammunition, the cooldown of the `delay` column and the
// ticks of auras and periodic skills.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Tests whether a player can pay for a skill, takes the payment, and times cooldowns and repeated
// ticks. The checks and the payment take their price from the same helper, and units other than
// players pass them without paying. Skills granted by an item spend a charge; other skills spend
// mana, or life while the blood pact state is on. A cooldown is a timed state list on the player.
// Ticks are unit events: a handler runs the skill, then schedules its own next event, and the
// chain stops once the skill or aura no longer qualifies.
constexpr int32_t sgcDisguisedDoSlot = 116;
// Mana and life are kept in 1/256 points, so costs and limits given in whole points are multiplied
// by this before they are compared.
constexpr int32_t sgcOnePoint = 256;
constexpr int32_t sgcBodyRightHand = 4;
constexpr int32_t sgcBodyLeftHand = 5;
constexpr int32_t sgcMinPeriod = 5;
constexpr int32_t sgcEventExpire = 12;
constexpr int32_t sgcEventPeriodic = 8;
constexpr int32_t sgcEventItemPeriodic = 9;
// Stands in for a skill id in the event data. It cannot clash with a real one, because the other
// periodic events are refused for ids of 0 or less.
constexpr int32_t sgcRightSkillData = -1;
// The charge count sits in the low byte of its stat value, so a larger maximum could not be held
// there.
constexpr int32_t sgcMaxCharges = 255;

// The flags span several 32-bit words: bit 37, for example, is bit 5 of word 1.
bool sHasFlag(const SSKILLSTATS* ptRow, int32_t nBit)
{
    return ((ptRow->dwFlags[nBit / 32] >> (nBit % 32)) & 1) != 0;
}

bool sIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}

// Negative values become 0 as well, so a result can be used directly as a cost or a frame number.
int32_t sSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, 0, std::numeric_limits<int32_t>::max()));
}

// (max(L - 1, 0) x `lvlmana` + `mana`) << `manashift` in 1/256 mana, worked in
// 64 bits and held within 0 .. the largest stat value.
int32_t sRawCost(const SSKILLSTATS* ptRow, int32_t nLevel)
{
    // Levels below 1 cost the same as level 1. With `mana` 10, `lvlmana` 2 and `manashift` 7,
    // level 5 gives 4 x 2 + 10 = 18, and 18 << 7 = 2304, which is 9 points.
    const int64_t nBase = static_cast<int64_t>(std::max(nLevel - 1, 0)) * ptRow->nLvlMana + ptRow->nMana;
    if (nBase <= 0)
    {
        return 0;
    }
    const int32_t nShift = ptRow->nManaShift & 0xFF;
    // The limit is shifted down rather than the cost up, so the test itself cannot overflow: at
    // shift 8, a base above 8388607 gives the largest value. Shifts of 31 or more are caught
    // first, which also keeps the shift count valid for 64 bits.
    if (nShift >= 31 || nBase > (int64_t{std::numeric_limits<int32_t>::max()} >> nShift))
    {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(nBase << nShift);
}

// The cost of one use at the level: nothing when `mana` and `lvlmana` are
// both 0, else the raw cost but at least `minmana` points.
int32_t sUseCost(const SSKILLSTATS* ptRow, int32_t nLevel)
{
    // Tested before the minimum is applied, so a free skill stays free even when its row has a
    // `minmana`.
    if (ptRow->nMana == 0 && ptRow->nLvlMana == 0)
    {
        return 0;
    }
    // The minimum also catches a cost that falls with the level: `mana` 10 and `lvlmana` -2 at
    // level 8 give -4, a raw cost of 0, and `minmana` is charged instead.
    return std::max(sRawCost(ptRow, nLevel), sSaturate(int64_t{ptRow->nMinMana} * sgcOnePoint));
}

// Whether the unit may pay for a use. A disguised unit may always use the
// disguise skill (a second use ends the shape); taking the shape is paid in
// full all the same.
bool sCanPayOwn(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nLevel)
{
    if (ptRow->nSrvDoFunc == sgcDisguisedDoSlot && StatsIsDisguised(hUnit))
    {
        return true;
    }
    // The pool chosen here must match the one SkillsPayMana takes from, or a use could pass the
    // check and then fail to be paid.
    const int32_t nStat = StatsGetState(hUnit, STATE_BLOODPACT) ? STAT_LIFE : STAT_MANA;
    return StatsGetUnitStat(hUnit, nStat, 0) >= sUseCost(ptRow, nLevel);
}

int32_t sSkillOf(HSKILL hSkill)
{
    const SSKILLSTATS* ptRow = SkillsGetData(hSkill);
    // -1 matches no valid skill id, so a record without a row compares as a different skill.
    return ptRow != nullptr ? ptRow->wSkillId : -1;
}

void sSendItemStat(HUNIT hOwner, HUNIT hItem, int32_t nStat, int32_t nValue, int32_t nParam)
{
    SCLIENT* ptClient = UnitGetClient(hOwner, __FILE__, __LINE__);
    if (ptClient != nullptr)
    {
        SCmdSendItemStat(ptClient, hItem, 0, nStat, static_cast<uint32_t>(nValue),
                         static_cast<uint16_t>(nParam));
    }
}

// One charge of the item-granted skill in use.
BOOL sPayCharge(SGAMEDATA* ptGame, HUNIT hUnit, HSKILL hSkill, int32_t nSkill)
{
    // The skill record names its item by id, so the item is looked up again for the payment; if it
    // is gone, nothing is paid.
    const HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, SkillsGetOwnerItemId(hSkill));
    if (hItem == nullptr)
    {
        return 0;
    }
    const int32_t nBaseLevel = SkillsGetLevel(hUnit, hSkill, 0);
    int32_t nCharges = 0;
    SSTATLIST* ptList = nullptr;
    if (!ITEMSFindChargedSkill(hItem, nSkill, nBaseLevel, &nCharges, &ptList) || nCharges == 0 ||
        ptList == nullptr)
    {
        return 0;
    }
    // The layer holds the skill id above the parameter bits and the level in them. With 6 bits,
    // skill 40 at level 3 is 40 x 64 + 3 = 2563. The level must be the one the charges were looked
    // up with, or another layer would be read.
    const uint32_t dwLayer = (static_cast<uint32_t>(nSkill) << sgtDataTables.nStatParamBits) +
                             (static_cast<uint32_t>(nBaseLevel) & sgtDataTables.dwStatParamMask);
    const int32_t nLayer = static_cast<int32_t>(dwLayer);
    const int32_t nValue = StatsGetListStat(ptList, STAT_CHARGED_SKILL, nLayer);
    // The value packs the maximum above the low byte and the charges left in it: 5 of 20 is 20 x
    // 256 + 5 = 5125, and one use makes it 5124.
    const int32_t nMax = nValue >> 8;
    if (nValue == 0 || nMax < 1 || nMax > sgcMaxCharges)
    {
        return 0;
    }
    // The clamp also repairs a count above its maximum: 200 left of 10 becomes 10.
    const int32_t nLeft = std::clamp((nValue & 0xFF) - 1, 0, nMax);
    const int32_t nNew = nMax * 256 + nLeft;
    StatsSetListStatCheckedEx(ptList, STAT_CHARGED_SKILL, nNew, nLayer, hItem);
    // The item's list, the skill record and the client are all given the new count, so a change to
    // one of these writes must be made to all three.
    SkillsSetItemSkillValue(hSkill, nLeft);
    sSendItemStat(hUnit, hItem, STAT_CHARGED_SKILL, nNew, nLayer);
    return 1;
}

// Whether an item in a hand may be used up as ammunition or thrown weapon.
bool sIsUsableStack(HUNIT hItem, HUNIT hWeapon, bool bEitherHand)
{
    // With a shooting weapon the stack may lie in either hand. Otherwise it must be the active
    // weapon itself, so a stack in the other hand is not used up by mistake.
    return hItem != nullptr && (bEitherHand || hItem == hWeapon) &&
           (ITEMSIsStackable(hItem) || ITEMSIsThrowable(hItem) ||
            StatsGetUnitStat(hItem, STAT_QUANTITY_REPLENISH, 0) != 0);
}

HUNIT sHandItem(HUNIT hUnit, int32_t nLocation)
{
    return hUnit->ptInventory != nullptr ? INVENTORYGetBodyItemByLocation(hUnit->ptInventory, nLocation)
                                         : nullptr;
}

// The aura state list of a skill on the unit, when it is that skill's.
SSTATLIST* sAuraList(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill)
{
    // The state id is checked against the table before it is used, as a row may have no aura
    // state.
    if (ptRow->nAuraState < 0 || ptRow->nAuraState >= sgtDataTables.nStateStats ||
        !StatsGetState(hUnit, ptRow->nAuraState))
    {
        return nullptr;
    }
    SSTATLIST* ptList = StatsGetListByState(hUnit, ptRow->nAuraState);
    // Different skills can share one state, so the skill id stored in the list decides whose aura
    // it is.
    return ptList != nullptr && StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0) == nSkill ? ptList : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Costs
// ---------------------------------------------------------------------------

BOOL SkillsCheckCost(HUNIT hUnit)
{
    if (!sIsPlayer(hUnit))
    {
        return 1;
    }
    const HSKILL hSkill = UnitGetUsedSkill(hUnit);
    if (hSkill == nullptr)
    {
        return 0;
    }
    int32_t nCharges = 0;
    // A skill granted by an item is judged by its charges alone; mana and life are not looked at.
    if (SkillsGetItemSkillInfo(hSkill, nullptr, nullptr, nullptr, &nCharges))
    {
        return nCharges > 0 ? 1 : 0;
    }
    const SSKILLSTATS* ptRow = SkillsGetData(hSkill);
    return ptRow != nullptr && sCanPayOwn(hUnit, ptRow, SkillsGetLevel(hUnit, hSkill, 1)) ? 1 : 0;
}

bool SkillsCanPay(HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (!sIsPlayer(hUnit))
    {
        return true;
    }
    const HSKILL hUsed = UnitGetUsedSkill(hUnit);
    // The record of the skill in use knows about item charges, so the check goes through it. The
    // level passed in is then ignored in favour of the record's own.
    if (hUsed != nullptr && sSkillOf(hUsed) == nSkill)
    {
        return SkillsCheckCost(hUnit) != 0;
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    return ptRow != nullptr && sCanPayOwn(hUnit, ptRow, nLevel);
}

BOOL SkillsPayCost(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (!sIsPlayer(hUnit))
    {
        return 1;
    }
    const HSKILL hUsed = UnitGetUsedSkill(hUnit);
    // Charges are taken only when the skill being paid for is the one in use and its record names
    // an item; any other case is paid from the player's own pool.
    if (hUsed != nullptr && sSkillOf(hUsed) == nSkill && SkillsGetOwnerItemId(hUsed) != SKILLS_OWN_SKILL)
    {
        return sPayCharge(ptGame, hUnit, hUsed, nSkill);
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nCost = sUseCost(ptRow, nLevel);
    // A free skill returns 0 too, so a caller cannot take 0 alone to mean that mana was short.
    if (nCost == 0)
    {
        return 0;
    }
    return SkillsPayMana(hUnit, nCost);
}

BOOL SkillsPayMana(HUNIT hUnit, int32_t nAmount)
{
    // Amounts of 0 or less succeed without touching a stat, so a negative amount cannot add mana.
    if (!sIsPlayer(hUnit) || nAmount <= 0)
    {
        return 1;
    }
    if (StatsGetState(hUnit, STATE_BLOODPACT))
    {
        return SkillsPayLifeCost(hUnit, nAmount);
    }
    const int32_t nMana = StatsGetUnitStat(hUnit, STAT_MANA, 0);
    // Tested before the write, so a refused payment leaves the mana as it was.
    if (nMana < nAmount)
    {
        return 0;
    }
    StatsSetUnitStat(hUnit, STAT_MANA, nMana - nAmount, 0);
    return 1;
}

BOOL SkillsPayLifeCost(HUNIT hUnit, int32_t nCost)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // The skill that gave the state is read from the list now, because the list may be freed below
    // while the row's limit is still needed.
    SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_BLOODPACT);
    const SSKILLSTATS* ptRow =
        ptList != nullptr ? DataTablesGetSkillStats(StatsGetListSkill(ptList)) : nullptr;
    const int32_t nLife = StatsGetUnitStat(hUnit, STAT_LIFE, 0);
    const auto sEndState = [&]
    {
        if (ptList != nullptr)
        {
            // The list is detached before it is freed, so the unit is not left pointing at
            // released memory.
            StatsDetachList(hUnit, ptList);
            StatsFreeList(ptList);
        }
    };
    // With 1280 life (5 points) and a cost of 1536, the state ends, life is set to 256 (1 point)
    // and 0 is returned. Unlike a refused mana payment, this failure does change the unit.
    if (nLife < nCost)
    {
        sEndState();
        StatsSetUnitStat(hUnit, STAT_LIFE, sgcOnePoint, 0);
        return 0;
    }
    const int32_t nLeft = nLife - std::max(nCost, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, nLeft, 0);
    // The limit is in whole points: with a parameter of 20 it is 5120, so a payment that leaves
    // 5000 ends the state but still counts as paid.
    if (ptRow != nullptr && nLeft < static_cast<int64_t>(ptRow->nParam[4]) * sgcOnePoint)
    {
        sEndState();
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Ammunition
// ---------------------------------------------------------------------------

BOOL SkillsCheckQuantity(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    if (!sIsPlayer(hUnit))
    {
        return 1;
    }
    const HUNIT hWeapon = PlayerGetActiveWeapon(hUnit->ptGame, hUnit);
    const HSKILL hSkill = UnitGetUsedSkill(hUnit);
    if (hWeapon == nullptr || hSkill == nullptr)
    {
        return 0;
    }
    const bool bEitherHand = ITEMSGetShootsType(hWeapon) != 0;
    // Skill 0 shot from a weapon with this stat needs no ammunition, so the hands are not
    // searched.
    if (bEitherHand && sSkillOf(hSkill) == 0 && StatsGetUnitStat(hWeapon, STAT_MAGIC_ARROWS, 0) != 0)
    {
        return 1;
    }
    for (const int32_t nLocation : {sgcBodyRightHand, sgcBodyLeftHand})
    {
        const HUNIT hItem = sHandItem(hUnit, nLocation);
        if (sIsUsableStack(hItem, hWeapon, bEitherHand))
        {
            // The first usable stack decides, right hand before left. An empty one fails the check
            // even if the other hand holds more; SkillsUseQuantity searches in the same order.
            return ITEMSHasQuantity(hItem) ? 1 : 0;
        }
    }
    return 0;
}

int32_t SkillsUseQuantity(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (!sIsPlayer(hUnit))
    {
        return 0;
    }
    const HUNIT hWeapon = PlayerGetActiveWeapon(ptGame, hUnit);
    if (hWeapon == nullptr)
    {
        return 0;
    }
    const bool bEitherHand = ITEMSIsA(hWeapon, ITEMTYPE_BOW) || ITEMSIsA(hWeapon, ITEMTYPE_CROSSBOW);
    for (const int32_t nLocation : {sgcBodyRightHand, sgcBodyLeftHand})
    {
        const HUNIT hItem = sHandItem(hUnit, nLocation);
        if (sIsUsableStack(hItem, hWeapon, bEitherHand))
        {
            return SkillsConsumeItemQuantity(ptGame, hUnit, hItem);
        }
    }
    return 0;
}

int32_t SkillsConsumeItemQuantity(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    if (hItem == nullptr)
    {
        return 0;
    }
    const int32_t nQuantity = StatsGetUnitStat(hItem, STAT_QUANTITY, 0);
    const int32_t nNew = std::max(nQuantity - 1, 0);
    StatsSetUnitStat(hItem, STAT_QUANTITY, nNew, 0);
    ITEMSScheduleReplenish(ptGame, hItem);
    sSendItemStat(hPlayer, hItem, STAT_QUANTITY, nNew, 0);
    const int32_t nMaxDurability = StatsGetMaxDurability(hItem);
    if (StatsGetUnitStat(hItem, STAT_DURABILITY, 0) != nMaxDurability)
    {
        StatsSetUnitStat(hItem, STAT_DURABILITY, nMaxDurability, 0);
        sSendItemStat(hPlayer, hItem, STAT_DURABILITY, nMaxDurability, 0);
    }
    PlayerModeRestoreWeapons(ptGame, hPlayer);
    // Returns the quantity from before the use: 1 means the last one was just spent, 0 that there
    // was nothing to spend.
    return std::max(nQuantity, 0);
}

// ---------------------------------------------------------------------------
// Cooldown
// ---------------------------------------------------------------------------

void SkillsStartDelay(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    // The column refers to a formula rather than holding a number of frames; a negative value
    // means the row has none.
    if (ptRow == nullptr || ptRow->nDelay < 0)
    {
        return;
    }
    const int32_t nDelay = SkillsEvalCalc(hUnit, ptRow->nDelay, nSkill, nLevel);
    if (nDelay > 0)
    {
        SkillsSetDelay(ptGame, hUnit, nDelay);
    }
}

void SkillsSetDelay(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames)
{
    if (ptGame == nullptr || !sIsPlayer(hUnit) || nFrames <= 0)
    {
        return;
    }
    const int32_t nEnd = sSaturate(int64_t{ptGame->dwFrame} + nFrames);
    SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_COOLDOWN);
    if (ptList != nullptr && StatsGetListExpireFrame(ptList) >= nEnd)
    {
        // One state serves every skill: a shorter delay never cuts a running one.
        return;
    }
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(ptGame->hMemPool, STATLIST_TIMED, nEnd, UnitGetType(hUnit), UnitGetId(hUnit));
        if (ptList == nullptr)
        {
            return;
        }
        // The state and callback are set before the list is attached, so the unit receives it
        // complete. The state is also what the lookup above finds the list by on the next call.
        StatsSetListState(ptList, STATE_COOLDOWN);
        StatsSetListRemoveCallback(ptList, SkillsRemoveStateCallback);
        StatsAttachList(hUnit, ptList, 1);
        StatsSetState(hUnit, STATE_COOLDOWN, 1);
    }
    // Reached for a new list and for one being extended. The stored frame must move along with the
    // event, since the next call compares its own end with it.
    StatsSetListExpireFrame(ptList, nEnd);
    EventAddUnitEvent(ptGame, hUnit, sgcEventExpire, nEnd, 0, 0);
}

// ---------------------------------------------------------------------------
// Periodic ticks
// ---------------------------------------------------------------------------

int32_t SkillsGetPeriodFrame(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptSkillsRow, int32_t nSkill,
                             int32_t nLevel)
{
    const int32_t nPerDelay = ptSkillsRow != nullptr && ptSkillsRow->nPerDelay >= 0
                                  ? SkillsEvalCalc(hUnit, ptSkillsRow->nPerDelay, nSkill, nLevel)
                                  : 0;
    // The lower bound also covers rows without a formula and keeps the division below from
    // dividing by 0.
    const int64_t nPeriod = std::max(sgcMinPeriod, nPerDelay);
    const int64_t nFrame = ptGame != nullptr ? ptGame->dwFrame : 0;
    // Rounds the current frame up to a multiple of the period and adds 1. With period 25, frame
    // 100 gives 101, and the tick at 101 gives 126. Ticks thus stay one period apart, and units
    // with equal periods act on the same frames.
    return sSaturate(nPeriod * ((nFrame + nPeriod - 1) / nPeriod) + 1);
}

BOOL SkillsSchedulePeriodic(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bRightSkill)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptGame == nullptr || hUnit == nullptr || ptRow == nullptr ||
        !(sHasFlag(ptRow, SKILLFLAG_PERIODIC) || sHasFlag(ptRow, SKILLFLAG_AURA)) ||
        (!bRightSkill && nSkill <= 0))
    {
        return 0;
    }
    const int32_t nFrame = SkillsGetPeriodFrame(ptGame, hUnit, ptRow, nSkill, nLevel);
    const int32_t nData = bRightSkill ? sgcRightSkillData : nSkill;
    // The pending event with the same data is dropped first, so scheduling twice does not double
    // the ticks.
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventPeriodic, nData);
    // The right skill's event carries neither id nor level, because the handler reads both from
    // the unit when it fires. A changed right skill is therefore picked up by the event already
    // waiting.
    EventAddUnitEvent(ptGame, hUnit, sgcEventPeriodic, nFrame, nData, bRightSkill ? 0 : nLevel);
    return 1;
}

BOOL SkillsScheduleItemPeriodic(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nKey, int32_t nSkill, int32_t nLevel,
                                BOOL bRightSkill)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptGame == nullptr || hUnit == nullptr || ptRow == nullptr ||
        !(sHasFlag(ptRow, SKILLFLAG_PERIODIC) || sHasFlag(ptRow, SKILLFLAG_AURA)))
    {
        return 0;
    }
    const int32_t nFrame = SkillsGetPeriodFrame(ptGame, hUnit, ptRow, nSkill, nLevel);
    if (bRightSkill)
    {
        // Uses the same event and data as SkillsSchedulePeriodic, so the right skill has one
        // pending tick whichever function set it.
        EventRemoveUnitEvents(ptGame, hUnit, sgcEventPeriodic, sgcRightSkillData);
        EventAddUnitEvent(ptGame, hUnit, sgcEventPeriodic, nFrame, sgcRightSkillData, 0);
        return 1;
    }
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventItemPeriodic, nKey);
    // The key identifies the event for removal, while the skill travels as its extra value. The
    // level is not stored, as the handler reads it again from the unit's stats.
    EventAddUnitEvent(ptGame, hUnit, sgcEventItemPeriodic, nFrame, nKey, nSkill);
    return 1;
}

void SkillsPeriodicEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t)
{
    if (hUnit == nullptr || (nData != sgcRightSkillData && nData <= 0))
    {
        return;
    }
    if (nData == sgcRightSkillData)
    {
        const HSKILL hRight = UnitGetRightSkill(hUnit);
        const SSKILLSTATS* ptRow = SkillsGetData(hRight);
        // Scheduling accepts periodic skills as well as auras, but a right skill keeps ticking
        // only as an aura and while the unit lives.
        if (ptRow != nullptr && sHasFlag(ptRow, SKILLFLAG_AURA) && !SUnitIsDead(hUnit))
        {
            const int32_t nLevel = SkillsGetLevel(hUnit, hRight, 1);
            SkillsSrvDo(ptGame, hUnit, ptRow->wSkillId, nLevel, 1, 0, 0);
            SkillsSchedulePeriodic(ptGame, hUnit, ptRow->wSkillId, nLevel, 1);
            return;
        }
        EventRemoveUnitEvents(ptGame, hUnit, sgcEventPeriodic, sgcRightSkillData);
        return;
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nData);
    SSTATLIST* ptList = ptRow != nullptr ? sAuraList(hUnit, ptRow, nData) : nullptr;
    // Both the aura's list and the skill itself must still be on the unit; losing either one ends
    // the ticks.
    if (ptList != nullptr && SkillsGetSkillById(hUnit, nData) != nullptr)
    {
        // The level comes from the list, so an aura renewed at another level ticks at that level,
        // whatever the event carried.
        const int32_t nLevel = StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0);
        SkillsSrvDo(ptGame, hUnit, nData, nLevel, 1, 0, 0);
        SkillsSchedulePeriodic(ptGame, hUnit, nData, nLevel, 0);
        return;
    }
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventPeriodic, nData);
}

void SkillsItemPeriodicEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nKey, int32_t nSkill)
{
    if (hUnit == nullptr)
    {
        return;
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptRow != nullptr && ptRow->nAuraState >= 0 && ptRow->nAuraState < sgtDataTables.nStateStats &&
        !SUnitIsDead(hUnit))
    {
        // This stat is kept per skill. Once it falls to 0 the aura is no longer granted, and the
        // event is removed below instead of being scheduled again.
        const int32_t nLevel = StatsGetUnitStat(hUnit, STAT_ITEM_AURA_LEVEL, nSkill);
        if (nLevel > 0)
        {
            SkillsSrvDo(ptGame, hUnit, nSkill, nLevel, 1, 1, 0);
            SkillsScheduleItemPeriodic(ptGame, hUnit, nKey, nSkill, nLevel, 0);
            return;
        }
    }
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventItemPeriodic, nKey);
}

void SkillsStateActiveEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = nSkill > 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
    const SSTATESTATS* ptState = ptRow != nullptr ? DataTablesGetStateStats(ptRow->nAuraState) : nullptr;
    if (ptState == nullptr || hUnit == nullptr)
    {
        return;
    }
    // The handler is chosen by the state's row, not by the skill's own do function, so skills
    // sharing an aura state share this handler.
    const PTSKILLDOFUNC pfnDo = SkillsChartHandler(SkillsGetDoChart(), ptState->nSrvActiveFunc);
    if (pfnDo != nullptr)
    {
        pfnDo(ptGame, hUnit, nSkill, nLevel);
    }
}
