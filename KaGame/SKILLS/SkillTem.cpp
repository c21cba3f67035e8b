// The Templar's auras: every tick renews a timed state with the aura's stats
// on the caster and the units around it and keeps the mana flowing; the
// event callbacks that strike back at an attacker, the consumption of a
// corpse for life and mana, and the damage returned to a melee attacker.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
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
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Renews aura states tick by tick and sends blows, missiles and freezing back at whoever struck. A
// tick works out its cost, fills a context with state, duration and stats, applies it to the
// caster and then to the units in range, and settles the mana by the number of effects counted in
// nApplied. DO66, DO81 and DO82 share sAuraTick, while sSrvDoFunc065 runs its own sequence from
// the same helpers. An aura is not switched off explicitly here: its states outlast the next tick
// by one frame, so they run out when ticks stop and the remove callbacks tidy up.
constexpr int32_t sgcAuraStats = 6;
constexpr int32_t sgcPassiveStats = 5;
// Out of 100: draws 0 to 19 leave the unit numbed.
constexpr int32_t sgcChillChance = 20;
// The handler kind of skill states: the default remove callback drops them.
constexpr uint32_t sgcAuraTargetHandlers = 1;
constexpr uint16_t sgcHitSilent = 0x20;
// Contains the silent bit: 0x4000 + 0x20 + 0x1.
constexpr uint16_t sgcReturnedHitFlags = 0x4021;
constexpr uint32_t sgcReturnedHitClass = 141;
// Stands in for a row whose hit class is 0 in sAuraAround, and is added to the rolled class in
// sEventFunc03.
constexpr uint32_t sgcAuraHitClass = 0xD;
constexpr uint32_t sgcUnitSelectable = 0x2;
constexpr uint32_t sgcUnitAttackable = 0x4;

// Frame and stat sums are formed in 64 bits and pinned here, so an overflow ends at the limit
// instead of wrapping.
int32_t sClampToInt(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Id 0, the negative ids of unused slots and ids past the stat table all count as no stat.
bool sIsAuraStat(int32_t nStat)
{
    return nStat >= 1 && nStat < sgtDataTables.nNumStats;
}

// Null counts as not a player, so callers need no test of their own.
bool sIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}

// Declared ahead because sSkillsApplyAuraToUnit chooses it as the caster's default callback.
void sSkillsAuraCasterStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST* ptList);
void sSkillsColdAuraStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST* ptList);

// What one aura tick applies to each unit it reaches.
struct SAURACONTEXT
{
    int32_t nState = 0;
    int32_t nSkill = 0;
    int32_t nLevel = 0;
    int32_t nDuration = 0;
    // Slots left at -1 fail sIsAuraStat and are skipped.
    std::array<int32_t, sgcAuraStats> nStat{-1, -1, -1, -1, -1, -1};
    std::array<int32_t, sgcAuraStats> nValue{};
    // Counts effects, not units: one unit that takes three stats adds 3. sSettleAuraTick decides
    // by it whether mana is due.
    int32_t nApplied = 0;
    // The list of the unit handled last with this context. sSrvDoFunc065 uses it to add passive
    // stats to the caster's state.
    SSTATLIST* ptList = nullptr;
    // Above 0, the list of this state is removed from the units the context reaches.
    int32_t nStateToClear = 0;
    // Null is a choice of its own: the caster then gets sSkillsAuraCasterStateRemoved, and another
    // unit keeps the default callback and may get a target event handler.
    PFNSKILLSCLASSREMOVE pfnRemove = nullptr;
};

// The units around: a state context when some value is not 0, and the
// record of an aura that also deals damage.
struct SAURAAREA
{
    // Its nApplied also counts the damage hits, even while bState is false.
    SAURACONTEXT tState;
    bool bState = false;
    // Null when the aura rolled no damage. Otherwise it points to a local of sAuraAround and must
    // not be kept beyond that call.
    const SDAMAGE* ptDamage = nullptr;
};

// The remaining time of the list, scaled by the percent; a timer event is
// queued at the new end.
bool sShortenList(SGAMEDATA* ptGame, HUNIT hUnit, SSTATLIST* ptList, int32_t nPercent)
{
    if (ptList == nullptr)
    {
        return false;
    }
    const int64_t nFrame = ptGame->dwFrame;
    // A list already past its end counts as having 0 frames left.
    const int64_t nLeft = std::max<int64_t>(StatsGetListExpireFrame(ptList) - nFrame, 0);
    // At frame 1000, an end at 1200 and 50 percent give 1000 + 200 * 50 / 100 = 1100.
    const int32_t nEnd = sClampToInt(nFrame + nLeft * nPercent / 100);
    StatsSetListExpireFrame(ptList, std::max(nEnd, 1));
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, std::max(nEnd, 1), 0, 0);
    return true;
}

// Stat 110: the unit's state 2 and its curable curses end sooner.
bool sShortenCurses(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nPercent)
{
    bool bFound = false;
    if (StatsGetState(hUnit, STATE_POISONED) != 0)
    {
        bFound = sShortenList(ptGame, hUnit, StatsGetListByState(hUnit, STATE_POISONED), nPercent);
    }
    for (int32_t i = 0; i < sgtDataTables.nCurseStates; ++i)
    {
        const int32_t nState = sgtDataTables.pwCurseStates[i];
        // sShortenList stands last in the chain, so it runs only for a curse that is on and
        // curable. What remains is scaled anew on each call: at 50 percent, 200 frames become 100
        // and, if called again at once, 50.
        if (StatsGetState(hUnit, nState) != 0 && StatsIsCurableState(nState) != 0 &&
            sShortenList(ptGame, hUnit, StatsGetListByState(hUnit, nState), nPercent))
        {
            bFound = true;
        }
    }
    return bFound;
}

// One aura stat on the unit: a `direct` stat changes the unit's own value up
// to its maximum, any other goes into the list. True when it applied.
bool sApplyAuraStat(SGAMEDATA* ptGame, HUNIT hUnit, SSTATLIST* ptList, int32_t nStat, int32_t nValue)
{
    // Handled first, because the value is a percentage for the length of other states and is not
    // itself stored.
    if (nStat == STAT_AILMENT_LENGTH_REDUCTION)
    {
        return sShortenCurses(ptGame, hUnit, nValue);
    }
    const int32_t nScaled = SkillsScaleResistReduction(hUnit, nStat, nValue);
    if (nScaled == 0)
    {
        return false;
    }
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
    if (ptDesc != nullptr && (ptDesc->dwFlags & STATSDESCFLAG_DIRECT) != 0)
    {
        const int32_t nCurrent = StatsGetUnitStat(hUnit, nStat, 0);
        int64_t nNew = static_cast<int64_t>(nCurrent) + nScaled;
        // A maximum stat below 0 means no cap. With 9000 of at most 10000 and a gain of 2000, the
        // stat ends at 10000.
        if (ptDesc->nMaxStat >= 0)
        {
            nNew = std::min<int64_t>(nNew, StatsGetUnitStat(hUnit, ptDesc->nMaxStat, 0));
        }
        // A unit already at its maximum reports false, so an aura that finds only full units
        // counts as having reached nothing and costs a player no mana.
        if (nNew == nCurrent)
        {
            return false;
        }
        StatsSetUnitStat(hUnit, nStat, sClampToInt(nNew), 0);
        return true;
    }
    int32_t nListValue = nScaled;
    if (nStat == STAT_VELOCITY_PERCENT || nStat == STAT_ATTACK_RATE)
    {
        // The difficulty value is a lower bound for these two stats: if it is -30, an aura value
        // of -50 is stored as -30.
        nListValue = std::max(nListValue, SUnitGetMonsterDifficultyValue(ptGame, hUnit));
    }
    // Flagged only on a real difference, so a renewal with equal values does not mark the state as
    // changed.
    if (StatsGetListStat(ptList, nStat, 0) != nListValue)
    {
        StatsSetStateChanged(hUnit, StatsGetListState(ptList), 1);
    }
    StatsSetListStat(ptList, nStat, nListValue, 0);
    // The other animation rate mirrors the attack rate; sClearAuraStat resets the two together.
    if (nStat == STAT_ATTACK_RATE)
    {
        StatsSetListStat(ptList, STAT_OTHER_ANIM_RATE, nListValue, 0);
    }
    return true;
}

// Counterpart of the list branch of sApplyAuraStat. A stat that is already 0 returns early, so
// several unpaid ticks in a row flag the change once. A direct stat was added to the unit and not
// to the list, so it is not taken back.
void sClearAuraStat(HUNIT hUnit, SSTATLIST* ptList, int32_t nStat)
{
    if (StatsGetListStat(ptList, nStat, 0) == 0)
    {
        return;
    }
    StatsSetListStat(ptList, nStat, 0, 0);
    if (nStat == STAT_ATTACK_RATE)
    {
        StatsSetListStat(ptList, STAT_OTHER_ANIM_RATE, 0, 0);
    }
    StatsSetStateChanged(hUnit, StatsGetListState(ptList), 1);
}

// A unit around the caster that bears the aura's state reacts to the row's
// target event (`auratgtevent` with its slot) for as long as it bears it: the
// handler is keyed to the state, whose default remove callback drops it. A
// renewed state keeps its handler while the aura's level stays the same.
void sRegisterTargetEvent(SGAMEDATA* ptGame, HUNIT hUnit, const SAURACONTEXT* ptContext)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(ptContext->nSkill);
    // A negative event means that the row has none.
    if (ptRow == nullptr || ptRow->nAuraTgtEvent < 0)
    {
        return;
    }
    const auto dwKey = static_cast<uint32_t>(ptContext->nState);
    const SUNITEVENT* ptOld = SUnitEventFindHandler(ptGame, hUnit, sgcAuraTargetHandlers, dwKey,
                                                    static_cast<uint32_t>(ptContext->nSkill));
    // A handler of the same level is left alone. A different level falls through, so the old
    // handler is dropped and one with the new level takes its place.
    if (ptOld != nullptr && ptOld->dwValueB == static_cast<uint32_t>(ptContext->nLevel))
    {
        return;
    }
    // Removed by state alone, without the skill, so a handler left under this state by another
    // skill goes as well.
    SUnitEventRemoveHandler(ptGame, hUnit, sgcAuraTargetHandlers, dwKey);
    SkillsRegisterEventFunc(ptGame, hUnit, ptRow->nAuraTgtEvent, ptContext->nSkill, ptContext->nLevel,
                            ptRow->nAuraTgtEventFunc, sgcAuraTargetHandlers, ptContext->nState);
}

// Applies one context to one unit: the state first, since the stats need its list, then the stats,
// then the removal of nStateToClear. It adds to nApplied and leaves the list in ptList for the
// caller. Without a list it returns 0 and writes no stat.
int32_t sSkillsApplyAuraToUnit(SAURACONTEXT* ptContext, SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit)
{
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hCaster;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = ptContext->nSkill;
    tRequest.nSkillLevel = ptContext->nLevel;
    tRequest.nDuration = ptContext->nDuration;
    tRequest.nStat = -1;
    tRequest.nState = ptContext->nState;
    tRequest.pfnRemove = ptContext->pfnRemove;
    // The caster needs a callback of its own, because the end of its state must also switch
    // STATE_AURAACTIVE off and bring its passive states and vitals up to date.
    if (tRequest.pfnRemove == nullptr && hUnit == hCaster)
    {
        tRequest.pfnRemove = sSkillsAuraCasterStateRemoved;
    }
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return 0;
    }
    ptContext->ptList = ptList;
    // Left out for units with a callback of their own: the default one is what drops the handler,
    // which would otherwise outlive the state.
    if (tRequest.pfnRemove == nullptr)
    {
        sRegisterTargetEvent(ptGame, hUnit, ptContext);
    }
    for (int32_t i = 0; i < sgcAuraStats; ++i)
    {
        const int32_t nStat = ptContext->nStat[i];
        if (!sIsAuraStat(nStat))
        {
            continue;
        }
        if (ptContext->nValue[i] == 0)
        {
            // An unpaid tick renews the list: the stats of the last paid one
            // must not stay in it.
            sClearAuraStat(hUnit, ptList, nStat);
        }
        else if (sApplyAuraStat(ptGame, hUnit, ptList, nStat, ptContext->nValue[i]))
        {
            ++ptContext->nApplied;
        }
    }
    // Comes after the stats, because the speed and attack rate just written bear on it.
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, ptContext->nSkill, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, ptContext->nLevel, 0);
    if (ptContext->nStateToClear > 0)
    {
        if (SSTATLIST* ptOld = StatsGetListByState(hUnit, ptContext->nStateToClear); ptOld != nullptr)
        {
            StatsDetachList(hUnit, ptOld);
            StatsFreeList(ptOld);
        }
        StatsSetStateChanged(hUnit, ptContext->nStateToClear, 1);
    }
    return 1;
}

// Hands the context on by pointer and not as a copy, so nApplied and ptList reach the caller of
// the tick.
int32_t sApplyToSelf(SSKILLRADIUSCONTEXT* ptArea, HUNIT hUnit)
{
    return sSkillsApplyAuraToUnit(static_cast<SAURACONTEXT*>(ptArea->pData), ptArea->ptGame, ptArea->hSource,
                                  hUnit);
}

// A state context of the aura: state, duration until the next tick + 1.
SAURACONTEXT sAuraContext(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nState,
                          int32_t nSkill, int32_t nLevel)
{
    SAURACONTEXT tContext{};
    tContext.nState = nState;
    tContext.nSkill = nSkill;
    tContext.nLevel = nLevel;
    // With the next tick at frame 1050 and the present frame 1000 this gives 51. The extra frame
    // keeps the state on until that tick has renewed it; with 50 it would end on the very frame of
    // the renewal.
    tContext.nDuration =
        sClampToInt(static_cast<int64_t>(SkillsGetPeriodFrame(ptGame, hUnit, ptRow, nSkill, nLevel)) -
                    ptGame->dwFrame + 1);
    return tContext;
}

// The six aura stats; the values only when paid. With bStopAtNegative the
// list ends at the first negative id. True when some value is not 0.
bool sFillAuraStats(SAURACONTEXT* ptContext, HUNIT hUnit, const SSKILLSTATS* ptRow, bool bPaid,
                    bool bStopAtNegative)
{
    bool bAny = false;
    for (int32_t i = 0; i < sgcAuraStats; ++i)
    {
        const int32_t nStat = ptRow->nAuraStat[i];
        // sSrvDoFunc065 stops at the first negative id, while sAuraAround passes false, so later
        // slots still count there.
        if (bStopAtNegative && nStat < 0)
        {
            break;
        }
        // The id is recorded even when the tick is unpaid, since sSkillsApplyAuraToUnit needs it
        // to know which stats to clear.
        ptContext->nStat[i] = nStat;
        ptContext->nValue[i] =
            bPaid ? SkillsClassEval(hUnit, ptRow->nAuraStatCalc[i], ptContext->nSkill, ptContext->nLevel) : 0;
        bAny = bAny || ptContext->nValue[i] != 0;
    }
    return bAny;
}

// The five passive stats in the first five places (values only when paid).
void sFillPassiveStats(SAURACONTEXT* ptContext, HUNIT hUnit, const SSKILLSTATS* ptRow, bool bPaid)
{
    // The context has six places, so the last keeps its -1 and is skipped.
    for (int32_t i = 0; i < sgcPassiveStats; ++i)
    {
        ptContext->nStat[i] = ptRow->nPassiveStat[i];
        ptContext->nValue[i] =
            bPaid ? SkillsClassEval(hUnit, ptRow->nPassiveCalc[i], ptContext->nSkill, ptContext->nLevel) : 0;
    }
}

// Taken before the effects are applied, so an aura that changes the caster's mana during the tick
// does not alter whether that tick counts as paid.
struct SAURATICK
{
    int32_t nCost = 0;
    bool bPaid = true;
    bool bPlayer = false;
};

// Only checks; sSettleAuraTick takes the mana. Units other than players count as paying whatever
// mana they have.
SAURATICK sAuraCost(HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    SAURATICK tTick{};
    tTick.nCost = SkillsGetManaCostFixed(nSkill, nLevel);
    tTick.bPlayer = sIsPlayer(hUnit);
    tTick.bPaid = !tTick.bPlayer || StatsGetUnitStat(hUnit, STAT_MANA, 0) >= tTick.nCost;
    return tTick;
}

// After the tick: a player's aura that reached nothing goes quiet (state
// 85 off) and costs nothing; otherwise state 85 is on and the cost paid.
void sSettleAuraTick(HUNIT hUnit, const SAURATICK& tTick, int32_t nApplied)
{
    // For other units and for auras without a cost, STATE_AURAACTIVE is left as it is.
    if (!tTick.bPlayer || tTick.nCost <= 0)
    {
        return;
    }
    if (nApplied < 1)
    {
        StatsSetState(hUnit, STATE_AURAACTIVE, 0);
        return;
    }
    StatsSetState(hUnit, STATE_AURAACTIVE, 1);
    if (tTick.bPaid)
    {
        SkillsPayMana(hUnit, tTick.nCost);
    }
}

// One unit in range: the state when there is one, then the damage when some was rolled. It returns
// 1 in all cases; the effects are told through nApplied.
int32_t sAuraAreaCallback(SSKILLRADIUSCONTEXT* ptArea, HUNIT hUnit)
{
    auto* ptAura = static_cast<SAURAAREA*>(ptArea->pData);
    if (ptAura->bState)
    {
        // A copy, so the list of one unit does not land in the shared context. The count starts at
        // 0 and is added back, which keeps the total right.
        SAURACONTEXT tCopy = ptAura->tState;
        tCopy.nApplied = 0;
        sSkillsApplyAuraToUnit(&tCopy, ptArea->ptGame, ptArea->hSource, hUnit);
        ptAura->tState.nApplied += tCopy.nApplied;
    }
    if (ptAura->ptDamage != nullptr)
    {
        // The hit functions may write to the record, so each unit starts from the numbers rolled
        // for the tick.
        SDAMAGE tCopy = *ptAura->ptDamage;
        SUnitDmgResolveHit(ptArea->ptGame, ptArea->hSource, hUnit, 1, &tCopy);
        SUnitDmgApplyDamage(ptArea->ptGame, ptArea->hSource, hUnit, &tCopy);
        ++ptAura->tState.nApplied;
    }
    return 1;
}

// Passes over monsters whose cold effect for the game's difficulty, read as a signed byte, is 0 or
// more. Other units, players among them, get the common step and then the draw for numbness.
int32_t sSkillsColdAuraCallback(SSKILLRADIUSCONTEXT* ptArea, HUNIT hUnit)
{
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        const SMONSTERSTATS* ptMonster = DataTablesGetMonStats(UnitGetClass(hUnit));
        // Keeps the index inside the per-difficulty array.
        const int32_t nDifficulty = std::clamp<int32_t>(ptArea->ptGame->bDifficulty, 0, NUM_DIFFICULTIES - 1);
        if (ptMonster != nullptr && static_cast<int8_t>(ptMonster->nColdEffect[nDifficulty]) >= 0)
        {
            return 0;
        }
    }
    sAuraAreaCallback(ptArea, hUnit);
    // The draw also switches off: a miss sets the state to 0, so numbness is decided anew on each
    // tick that reaches the unit.
    StatsSetState(hUnit, STATE_NUMBED, SkillsDrawBelow(hUnit, 100) < sgcChillChance ? 1 : 0);
    return 1;
}

// The units around of DO66 and DO81: the aura stats (values only when
// paid) and the damage the row rolls.
void sAuraAround(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel,
                 bool bPaid, PFN_SKILLSRADIUSCALLBACK pfnCallback, SAURACONTEXT* ptCaster)
{
    SAURAAREA tArea{};
    tArea.tState = sAuraContext(ptGame, hUnit, ptRow, ptRow->nAuraTargetState, nSkill, nLevel);
    // An unpaid tick has only zero values, so bState is false and the state on the units around is
    // left to run out. sSrvDoFunc065 differs: it renews the state and clears the stats.
    tArea.bState = sFillAuraStats(&tArea.tState, hUnit, ptRow, bPaid, false) &&
                   SkillsIsStateRow(ptRow->nAuraTargetState);
    SDAMAGE tDamage{};
    if (SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel) != 0)
    {
        // The row's own hit class wins; the constant fills in for 0.
        tDamage.dwHitClass = ptRow->dwHitClass != 0 ? ptRow->dwHitClass : sgcAuraHitClass;
        tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags) | sgcHitSilent;
        tDamage.dwAttackFlags |= ptRow->dwHitFlags;
        tArea.ptDamage = &tDamage;
    }
    SkillsForEachUnitInRadius(
        ptGame, hUnit, 0, 0, SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
        static_cast<uint32_t>(ptRow->nAuraFilter), pfnCallback, &tArea, 0, __FILE__, __LINE__);
    // Joined with the caster's count, because sSettleAuraTick judges the tick as a whole.
    ptCaster->nApplied += tArea.tState.nApplied;
}

// A unit without a room counts as outside town.
bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom);
}

// The common tick of DO66, DO81 and DO82: the caster's own state with the
// passive stats, then the units around.
enum class EAURAAROUND
{
    Strike,
    Chill,
    Consume,
};

// Runs in a fixed order: cost, the caster's state, the town test, the surroundings, the
// settlement. It returns 0 only when the row is missing or its aura state is no valid state row; a
// tick that reached nobody still gives 1.
int32_t sAuraTick(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, EAURAAROUND eAround,
                  PFNSKILLSCLASSREMOVE pfnCasterRemove)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    const SAURATICK tTick = sAuraCost(hUnit, nSkill, nLevel);
    SAURACONTEXT tCaster = sAuraContext(ptGame, hUnit, ptRow, ptRow->nAuraState, nSkill, nLevel);
    sFillPassiveStats(&tCaster, hUnit, ptRow, tTick.bPaid);
    tCaster.pfnRemove = pfnCasterRemove;
    SkillsApplyAreaCallbackToSelf(ptGame, hUnit, sApplyToSelf, &tCaster);
    // In town the caster keeps its state, but nothing goes out to others, and as the settlement is
    // not reached, no mana is taken.
    if (sInTown(hUnit))
    {
        return 1;
    }
    if (eAround == EAURAAROUND::Consume)
    {
        struct SCONSUME
        {
            int32_t nSkill;
            int32_t nLevel;
            int32_t nCount;
        } tConsume{nSkill, nLevel, 0};
        SkillsForEachUnitInRadius(
            ptGame, hUnit, 0, 0, SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
            static_cast<uint32_t>(ptRow->nAuraFilter),
            [](SSKILLRADIUSCONTEXT* ptArea, HUNIT hCorpse) -> int32_t
            {
                auto* ptConsume = static_cast<SCONSUME*>(ptArea->pData);
                // The last argument leaves the chance draw in SkillsTryHealUnit in force.
                const int32_t nHealed = SkillsTryHealUnit(ptArea->ptGame, ptArea->hSource, hCorpse,
                                                          ptConsume->nSkill, ptConsume->nLevel, 0);
                ptConsume->nCount += nHealed != 0 ? 1 : 0;
                return nHealed;
            },
            &tConsume, 0, __FILE__, __LINE__);
        // A consumed corpse weighs as much as one applied stat, so a single one is enough to make
        // the tick cost mana.
        tCaster.nApplied += tConsume.nCount;
    }
    else
    {
        sAuraAround(ptGame, hUnit, ptRow, nSkill, nLevel, tTick.bPaid,
                    eAround == EAURAAROUND::Chill ? sSkillsColdAuraCallback : sAuraAreaCallback, &tCaster);
    }
    sSettleAuraTick(hUnit, tTick, tCaster.nApplied);
    return 1;
}

// ---------------------------------------------------------------------------
// Remove callbacks
// ---------------------------------------------------------------------------

void sSkillsAuraCasterStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit == nullptr)
    {
        return;
    }
    StatsSetState(hUnit, nState, 0);
    if (StatsGetState(hUnit, STATE_AURAACTIVE) != 0)
    {
        StatsSetState(hUnit, STATE_AURAACTIVE, 0);
    }
    SkillsSetPassiveStates(hUnit);
    // Comes after the state is off: life or mana may now stand above a maximum that the state had
    // raised.
    SkillsClampVitals(hUnit);
}

void sSkillsColdAuraStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit == nullptr)
    {
        return;
    }
    const bool bDead = SUnitIsDead(hUnit) != 0;
    // A state meant to last through death stays on a dead unit, and the callback leaves before
    // touching anything.
    if (bDead && StatsIsStayDeathState(hUnit, nState) != 0)
    {
        return;
    }
    StatsSetState(hUnit, nState, 0);
    // STATE_NUMBED is ended together with the aura state on a living unit only; a dead one keeps
    // it.
    if (!bDead)
    {
        StatsSetState(hUnit, STATE_NUMBED, 0);
    }
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
}

} // namespace

// ---------------------------------------------------------------------------
// Aura ticks
// ---------------------------------------------------------------------------

// A state with the aura stats on the caster and the units around; the
// passive stats on the caster when it keeps no passive state.
int32_t sSrvDoFunc065(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const SAURATICK tTick = sAuraCost(hUnit, nSkill, nLevel);
    SAURACONTEXT tCaster = sAuraContext(ptGame, hUnit, ptRow, ptRow->nAuraState, nSkill, nLevel);
    sFillAuraStats(&tCaster, hUnit, ptRow, tTick.bPaid, true);
    // A row without a passive state gives 0, which clears nothing. The area context below is a
    // copy, so the units around lose that state as well.
    tCaster.nStateToClear = std::max<int32_t>(ptRow->nPassiveState, 0);
    if (SkillsIsStateRow(ptRow->nAuraState) && ptRow->nAuraState >= 1)
    {
        SkillsApplyAreaCallbackToSelf(ptGame, hUnit, sApplyToSelf, &tCaster);
        // The passive stats go into the list just applied to the caster, not to the units around.
        // ptList is null when the state could not be applied.
        if (tTick.bPaid && ptRow->nPassiveState <= 0 && tCaster.ptList != nullptr)
        {
            for (int32_t i = 0; i < sgcPassiveStats; ++i)
            {
                const int32_t nValue = SkillsClassEval(hUnit, ptRow->nPassiveCalc[i], nSkill, nLevel);
                if (nValue != 0 && sIsAuraStat(ptRow->nPassiveStat[i]))
                {
                    StatsSetListStat(tCaster.ptList, ptRow->nPassiveStat[i], nValue, 0);
                }
            }
        }
    }
    // Without a target state the tick ends before the settlement, so no mana is taken.
    if (!SkillsIsStateRow(ptRow->nAuraTargetState))
    {
        return 1;
    }
    SAURAAREA tArea{};
    // Copies the stats already worked out for the caster, then resets what belongs to the caster's
    // own pass: the count and the list.
    tArea.tState = tCaster;
    tArea.tState.nState = ptRow->nAuraTargetState;
    tArea.tState.nApplied = 0;
    tArea.tState.ptList = nullptr;
    tArea.tState.pfnRemove = nullptr;
    // Set even when the tick is unpaid: the state is renewed with its stats cleared.
    tArea.bState = true;
    SkillsForEachUnitInRadius(
        ptGame, hUnit, 0, 0, SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
        static_cast<uint32_t>(ptRow->nAuraFilter), sAuraAreaCallback, &tArea, 0, __FILE__, __LINE__);
    sSettleAuraTick(hUnit, tTick, tArea.tState.nApplied + tCaster.nApplied);
    return 1;
}

// The caster's passive stats; the aura's state and stats and its damage on
// the units around.
int32_t sSrvDoFunc066(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // With a null callback the caster gets sSkillsAuraCasterStateRemoved from
    // sSkillsApplyAuraToUnit.
    return sAuraTick(ptGame, hUnit, nSkill, nLevel, EAURAAROUND::Strike, nullptr);
}

// As DO66, but monsters that shrug off cold are passed over and the units
// reached may be chilled.
int32_t sSrvDoFunc081(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // The cold callback goes on the caster's own state only; the context for the units around is
    // built afresh and leaves pfnRemove null.
    return sAuraTick(ptGame, hUnit, nSkill, nLevel, EAURAAROUND::Chill, sSkillsColdAuraStateRemoved);
}

// The caster's passive stats; the corpses around are consumed.
int32_t sSrvDoFunc082(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sAuraTick(ptGame, hUnit, nSkill, nLevel, EAURAAROUND::Consume, nullptr);
}

// ---------------------------------------------------------------------------
// Event callbacks
// ---------------------------------------------------------------------------

// A missile back at whoever launched the missile that hit the unit.
int32_t sEventFunc01(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwSkill,
                     uint32_t dwLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(static_cast<int32_t>(dwSkill));
    if (ptRow == nullptr || hUnit == nullptr || hOther == nullptr)
    {
        return 0;
    }
    // The event names the missile, but hostility is judged by its owner, who is also the one aimed
    // at.
    const HUNIT hOwner = SUnitGetOwner(ptGame, hOther);
    if (hOwner == nullptr || SUnitAreHostile(ptGame, hUnit, hOwner) == 0 ||
        !SkillsIsMissileRow(ptRow->nSrvMissileA) || UnitGetType(hOther) != UNIT_MISSILE)
    {
        return 0;
    }
    const SMISSILESTATS* ptMissile = DataTablesGetMissileStats(UnitGetClass(hOther));
    // Only missiles flagged for it draw a shot in return.
    if (ptMissile == nullptr || (ptMissile->dwFlags & MISSILEFLAG_RETURNFIRE) == 0)
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = ptRow->nSrvMissileA;
    tParam.nSkill = static_cast<int32_t>(dwSkill);
    // A level of 0, or one that reads as negative, fires as level 1.
    tParam.nSkillLevel = std::max(static_cast<int32_t>(dwLevel), 1);
    // The owner's position at this moment; the shot is aimed at the spot and not at the unit.
    tParam.nTargetX = UnitGetPosX(hOwner);
    tParam.nTargetY = UnitGetPosY(hOwner);
    MissileCreate(ptGame, &tParam);
    return 1;
}

namespace
{

// An overlay id outside the table shows nothing, and the blow itself stands.
void sOverlayOn(HUNIT hUnit, const SSKILLSTATS* ptRow)
{
    if (ptRow->nCltOverlayA >= 0 && ptRow->nCltOverlayA < sgtDataTables.nOverlayStats)
    {
        UnitSetStateStat(hUnit, ptRow->nCltOverlayA, 0);
    }
}

} // namespace

// The attacker of a blow that did physical damage is frozen.
int32_t sEventFunc02(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(static_cast<int32_t>(dwSkill));
    // A blow without physical damage freezes nobody.
    if (ptRow == nullptr || hUnit == nullptr || !SkillsClassIsActor(hOther) || ptDamage == nullptr ||
        ptDamage->nPhysical < 1)
    {
        return 0;
    }
    // A level with its top bit set reads as negative and becomes 1: 0xFFFFFFFF is -1. A level of 0
    // stays 0.
    const int32_t nLevel = static_cast<int32_t>(dwLevel) < 0 ? 1 : static_cast<int32_t>(dwLevel);
    SDAMAGE tDamage{};
    // Silent: a hit that fires no events cannot set off another return.
    tDamage.wResultFlags = sgcHitSilent;
    tDamage.nFreezeLength = SkillsClassEval(hUnit, ptRow->nCalc[0], static_cast<int32_t>(dwSkill), nLevel);
    // The record carries only a freeze length, so unlike in sEventFunc03 no damage is applied
    // after the hit is resolved.
    SUnitDmgResolveHit(ptGame, hUnit, hOther, 1, &tDamage);
    sOverlayOn(hOther, ptRow);
    return 1;
}

// The attacker takes the skill's elemental damage.
int32_t sEventFunc03(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwSkill,
                     uint32_t dwLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(static_cast<int32_t>(dwSkill));
    if (ptRow == nullptr || hUnit == nullptr || !SkillsClassIsActor(hOther))
    {
        return 0;
    }
    const int32_t nLevel = static_cast<int32_t>(dwLevel) < 0 ? 1 : static_cast<int32_t>(dwLevel);
    SDAMAGE tDamage{};
    SkillsRollElementalDamage(hUnit, &tDamage, static_cast<int32_t>(dwSkill), nLevel);
    tDamage.bHitClassFixed = 1;
    tDamage.dwHitClass |= sgcAuraHitClass;
    // Assigned and not merged, so flags set by the roll are dropped. The silent bit among them
    // keeps this blow from setting off another return.
    tDamage.wResultFlags = sgcReturnedHitFlags;
    SUnitDmgResolveHit(ptGame, hUnit, hOther, 1, &tDamage);
    SUnitDmgApplyDamage(ptGame, hUnit, hOther, &tDamage);
    sOverlayOn(hOther, ptRow);
    return 1;
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

BOOL SkillsTryHealUnit(SGAMEDATA*, HUNIT hCaster, HUNIT hCorpse, int32_t nSkill, int32_t nLevel, BOOL bForce)
{
    // Uses up one corpse for the caster: nCalc[0] is the chance, nCalc[1] the life and nCalc[2]
    // the mana. The corpse is marked after both gains, and 1 is returned only when that was done,
    // so callers can count consumed corpses by it.
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || hCaster == nullptr || hCorpse == nullptr ||
        SkillsIsSelectableCorpse(hCorpse) == 0)
    {
        return 0;
    }
    // A chance of 30 passes on draws 0 to 29. bForce skips the draw, but not the test of the
    // corpse above.
    if (bForce == 0 &&
        SkillsDrawBelow(hCaster, 100) >= SkillsClassEval(hCaster, ptRow->nCalc[0], nSkill, nLevel))
    {
        return 0;
    }
    // The calc gives whole points: 5 adds 1280 stored. A life of 20000 would become 21280, and
    // with a maximum of 21000 it ends there.
    const int64_t nLife =
        static_cast<int64_t>(StatsGetUnitStat(hCaster, STAT_LIFE, 0)) +
        static_cast<int64_t>(SkillsClassEval(hCaster, ptRow->nCalc[1], nSkill, nLevel)) * 256;
    StatsSetUnitStat(hCaster, STAT_LIFE, sClampToInt(std::min<int64_t>(nLife, StatsGetMaxLife(hCaster))), 0);
    const int64_t nMana =
        static_cast<int64_t>(StatsGetUnitStat(hCaster, STAT_MANA, 0)) +
        static_cast<int64_t>(SkillsClassEval(hCaster, ptRow->nCalc[2], nSkill, nLevel)) * 256;
    StatsSetUnitStat(hCaster, STAT_MANA, sClampToInt(std::min<int64_t>(nMana, StatsGetMaxMana(hCaster))), 0);
    StatsSetState(hCorpse, STATE_CONSUMED, 1);
    // Clears the two bits and leaves the others: 0x7 becomes 0x1.
    hCorpse->dwFlags &= ~(sgcUnitSelectable | sgcUnitAttackable);
    return 1;
}

// Sends a percentage of the physical damage back to the one who dealt it. The roles swap in the
// two hit calls: hTarget strikes and hAttacker is hit. The incoming record is only read, and a
// percentage below 1 ends it early.
void SkillsReturnDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    if (hAttacker == nullptr || hTarget == nullptr || ptDamage == nullptr)
    {
        return;
    }
    int32_t nPercent = StatsGetUnitStat(hTarget, STAT_RETURNED_DAMAGE_PERCENT, 0);
    if (nPercent < 1)
    {
        return;
    }
    if (sIsPlayer(hAttacker) ||
        (UnitGetType(hAttacker) == UNIT_MONSTER && MonsterGetSpecialClass(hAttacker) != 0))
    {
        // Players and monsters with a special class get an eighth, rounded to the nearest: 20
        // gives 24 / 8 = 3, while 3 gives 7 / 8 = 0 and nothing is returned.
        nPercent = static_cast<int32_t>((static_cast<int64_t>(nPercent) + 4) / 8);
        if (nPercent < 1)
        {
            return;
        }
    }
    SDAMAGE tReturned{};
    // Multiplied in 64 bits before dividing: 5000 at 50 percent sends back 2500.
    tReturned.nPhysical = sClampToInt(static_cast<int64_t>(ptDamage->nPhysical) * nPercent / 100);
    // Silent: the returned blow fires no events, so two units that return
    // damage never send it back and forth.
    tReturned.wResultFlags = sgcReturnedHitFlags;
    tReturned.dwHitClass = sgcReturnedHitClass;
    SUnitDmgResolveHit(ptGame, hTarget, hAttacker, 1, &tReturned);
    SUnitDmgApplyDamage(ptGame, hTarget, hAttacker, &tReturned);
}
