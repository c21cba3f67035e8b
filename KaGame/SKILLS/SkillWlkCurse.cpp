// The Warlock's curses and the unit event callbacks its skills register: a
// curse request applied to every fitting unit around a point, curses that
// change a monster's AI, two skills that turn monsters to the caster's side,
// and the callbacks of returned damage, life given to the attacker, absorb
// pools, shared life steal, the owner's share of a pet's damage and slowing.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaGame/UNIT/SUnitInactive.h"

namespace
{

constexpr uint32_t sgcSkillDoneFlag = 0x40;
// All three bits must be set on a target, since SkillsCanCurseTarget compares the masked flags
// with the whole mask instead of testing for any one bit.
constexpr uint32_t sgcCursableFlags = 0x2 | 0x4 | 0x8;
constexpr uint16_t sgcNoCurseMonster = 0x20;
// Handlers registered with this kind carry the curse's state number as their id, so all handlers
// of one state can be removed together without knowing which events they listen to.
constexpr int32_t sgcHandlerKindState = 1;
constexpr int32_t sgcEventClearCommand = 10;
constexpr int32_t sgcAlignMonsters = 0;
constexpr int32_t sgcAlignTurned = 1;
constexpr int32_t sgcTurnedTargetList = 9;
constexpr int32_t sgcCommandAttackMonster = 2;
constexpr int32_t sgcCommandAttackPlayer = 1;
constexpr int32_t sgcCommandConverted = 3;
constexpr uint16_t sgcReturnedHitFlag = 0x20;
constexpr int32_t sgcLifeGainOverlay = 151;
// Life is kept in 256ths of a point, so a raw value of 256 is one point. Damage is added to and
// taken from life in the same scale.
constexpr int32_t sgcOnePoint = 256;
// The shown share has to differ by more than this, so a change of 4 percent is held back and one
// of 5 is passed on.
constexpr int32_t sgcShownPercentSlack = 4;
constexpr int32_t sgcSlowFrames = 750;
constexpr std::array<int32_t, 3> sgcSlowStats{67, 68, 69};
constexpr int32_t sgcSlowCapStrong = 50;
constexpr int32_t sgcSlowCapPlain = 90;
// Only reductions of these stats are cut down by SkillsScaleResistReduction. Other curse stats
// pass through it unchanged.
constexpr std::array<int32_t, 6> sgcSoftenedResists{36, 37, 39, 41, 43, 45};

// Percent products are worked out in 64 bits and saturated here. A value of 20000000 times 200 is
// 4000000000, which would not fit in an int32_t before the division by 100.
int32_t sClamp(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t sEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

bool sIsActor(HUNIT hUnit)
{
    return hUnit != nullptr && (UnitGetType(hUnit) == UNIT_PLAYER || UnitGetType(hUnit) == UNIT_MONSTER);
}

bool sIsLivingActor(HUNIT hUnit)
{
    return sIsActor(hUnit) && !SUnitIsDead(hUnit);
}

// The AI special state of an AI curse's state.
int32_t sAiStateOfCurse(int32_t nState)
{
    switch (nState)
    {
    case STATE_DREAD:
        return 10;
    case STATE_LURE:
        return 12;
    case STATE_BEWILDER:
        return 11;
    default:
        // Zero is also the state SkillsRemoveAiCurseCallback sets to end an AI curse, so an
        // unlisted state selects no special behaviour.
        return 0;
    }
}

// Decides whether sSrvDoFunc030 treats a skill as an AI curse, with the divided duration, the
// monster-only checks and the AI removal callback. STATE_LURE has an AI state above but is not
// counted here.
bool sIsAiCurseState(int32_t nState)
{
    return nState == STATE_DREAD || nState == STATE_BEWILDER;
}

// AI curses and take-overs last shorter on harder difficulties.
int32_t sAiCurseDuration(SGAMEDATA* ptGame, int32_t nDuration)
{
    const SDIFFICULTYLEVEL* ptRow = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
    // A missing row or a zero divisor leaves the duration as it is, which also avoids dividing by
    // zero. The division drops the fraction: 250 with a divisor of 4 gives 62.
    return ptRow != nullptr && ptRow->nAiCurseDivisor != 0 ? nDuration / ptRow->nAiCurseDivisor : nDuration;
}

// The first curse stat of a skill: -1 up to the itemstatcost count.
bool sHasCurseStat(const SSKILLSTATS* ptRow)
{
    // A first stat of -1 is accepted on purpose of the range test, so a skill may set a state
    // without changing a stat. The target state must still be a valid row.
    return ptRow != nullptr && ptRow->nAuraStat[0] >= -1 && ptRow->nAuraStat[0] < sgtDataTables.nNumStats &&
           SkillsIsStateRow(ptRow->nAuraTargetState);
}

bool sUpdatesAnimRate(int32_t nStat)
{
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
    return ptDesc != nullptr && (ptDesc->dwFlags & STATSDESCFLAG_UPDATEANIMRATE) != 0;
}

// The stats of a curse request from aurastat (first .. 6) up to the first
// invalid one; the rest stay none.
void sFillCurseStats(SSKILLCURSE* ptCurse, const SSKILLSTATS* ptRow, HUNIT hCaster, int32_t nFirst)
{
    // The request starts zeroed, and 0 could be taken for a stat number, so unused slots are
    // marked with -1 before any is filled.
    std::fill(std::begin(ptCurse->nStat), std::end(ptCurse->nStat), -1);
    for (int32_t i = nFirst; i < SKILLS_CURSE_STATS; ++i)
    {
        const int32_t nStat = ptRow->nAuraStat[i];
        // The first invalid stat ends the list, so a valid stat placed after a gap in the skill
        // row is not applied.
        if (!SkillsIsStatRow(nStat))
        {
            break;
        }
        ptCurse->nStat[i] = nStat;
        // Values are worked out once from the caster, before any target is known. The softening
        // for a particular target happens later, when the stat is applied to it.
        ptCurse->nValue[i] = sEval(hCaster, ptRow->nAuraStatCalc[i], ptCurse->nSkill, ptCurse->nSkillLevel);
        // The flag gathers over all stats: one stat that affects the animation rate is enough to
        // have each cursed unit's rate refreshed.
        ptCurse->bUpdateAnimRate |= sUpdatesAnimRate(nStat) ? 1 : 0;
    }
}

// Adapts the curse callback to the signature the area search expects. The result for the single
// unit is dropped, so a refused unit does not stop anything here.
void sCurseAround(HUNIT hUnit, void* pData)
{
    SkillsCurseUnitCallback(hUnit, static_cast<SSKILLCURSE*>(pData));
}

// The rest of a curse's stats on its list, each softened as the first.
void sSetCurseStats(HUNIT hUnit, SSTATLIST* ptList, const SSKILLCURSE* ptCurse)
{
    // Slot 0 is skipped because it already travelled with the state request. Only the further
    // stats have to be written to the list that request returned.
    for (int32_t i = 1; i < SKILLS_CURSE_STATS; ++i)
    {
        if (!SkillsIsStatRow(ptCurse->nStat[i]))
        {
            continue;
        }
        const int32_t nValue = SkillsScaleResistReduction(hUnit, ptCurse->nStat[i], ptCurse->nValue[i]);
        // Softening can round a small reduction to zero. Such a stat is left off the list, while
        // the others still apply.
        if (nValue != 0)
        {
            StatsSetListStatChecked(ptList, ptCurse->nStat[i], nValue, 0);
        }
    }
}

// Life for a unit, at most up to its maximum; the amount added.
int32_t sSkillsAddLifeCapped(HUNIT hUnit, int32_t nAmount)
{
    if (hUnit == nullptr || nAmount < 1)
    {
        return 0;
    }
    const int64_t nLife = StatsGetUnitStat(hUnit, STAT_LIFE, 0);
    // The room is held at zero when life is already above the maximum, so this path never lowers
    // life.
    const int64_t nRoom = std::max<int64_t>(StatsGetMaxLife(hUnit) - nLife, 0);
    const auto nAdded = static_cast<int32_t>(std::min<int64_t>(nAmount, nRoom));
    if (nAdded > 0)
    {
        StatsSetUnitStat(hUnit, STAT_LIFE, static_cast<int32_t>(nLife + nAdded), 0);
    }
    // Callers subtract this from what they offered, which is how sSplitLife passes the unused part
    // on to the next receiver.
    return nAdded;
}

// The caster of a state's list on the unit (its owner), or null.
HUNIT sStateCaster(SGAMEDATA* ptGame, SSTATLIST* ptList)
{
    // The list stores its owner as type and id, so the unit is looked up anew each time. The event
    // callbacks do nothing when no caster is found.
    return ptList != nullptr
               ? SUnitFindUnit(ptGame, StatsGetListOwnerType(ptList), StatsGetListOwnerId(ptList))
               : nullptr;
}

// The skill and the list of its target state on the unit; null when either
// is missing.
SSTATLIST* sTargetStateList(HUNIT hUnit, uint32_t dwSkill, const SSKILLSTATS** pptRow)
{
    *pptRow = DataTablesGetSkillStats(static_cast<int32_t>(dwSkill));
    // The row is handed out even when the list is missing. Callers read it only after a caster was
    // found, which requires a list and therefore a valid row.
    if (*pptRow == nullptr || !SkillsIsStateRow((*pptRow)->nAuraTargetState) ||
        StatsGetState(hUnit, (*pptRow)->nAuraTargetState) == 0)
    {
        return nullptr;
    }
    return StatsGetListByState(hUnit, (*pptRow)->nAuraTargetState);
}

// A level that is negative when read as signed counts as 1, so 0xFFFFFFFF becomes 1, while 0 stays
// 0.
int32_t sEventLevel(uint32_t dwLevel)
{
    return static_cast<int32_t>(dwLevel) < 0 ? 1 : static_cast<int32_t>(dwLevel);
}

// A monster's drain percent of the game's difficulty (a player drains 100).
int32_t sDrain(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (UnitGetType(hUnit) == UNIT_PLAYER)
    {
        return 100;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    // The difficulty is held to 0 through 2 to stay inside the drain columns. A monster without a
    // row yields 0, which callers treat as nothing to drain.
    return ptRow != nullptr ? ptRow->nDrain[std::clamp<int32_t>(ptGame->bDifficulty, 0, 2)] : 0;
}

int32_t sApplyDrain(int32_t nAmount, int32_t nDrain)
{
    return nDrain == 100 ? nAmount : sClamp(static_cast<int64_t>(nAmount) * nDrain / 100);
}

// Life split between an owner (first, up to its share) and a unit: the unit
// receives what the owner did not take, the owner any rest.
void sSplitLife(HUNIT hOwner, HUNIT hUnit, int32_t nAmount, int32_t nOwnerShare)
{
    if (hOwner != nullptr && nOwnerShare > 0)
    {
        // With 100 to share, an owner share of 50, room for 70 in the owner and 30 in the unit,
        // the owner first takes 50.
        nAmount -= sSkillsAddLifeCapped(hOwner, sClamp(static_cast<int64_t>(nAmount) * nOwnerShare / 100));
    }
    // The unit is offered all that is left, not just its own percentage. In the example it is
    // offered 50 and takes 30.
    nAmount -= sSkillsAddLifeCapped(hUnit, nAmount);
    // The remaining 20 go back to the owner, who ends with 70. This step also runs with a share of
    // 0, so an owner can still receive what the unit had no room for; a null owner takes nothing.
    sSkillsAddLifeCapped(hOwner, nAmount);
}

// Monsters around a turned monster attack it until their command ends.
struct STURNEDTARGET
{
    SGAMEDATA* ptGame;
    HUNIT hCaster;
    int32_t nSkill;
    int32_t nLevel;
    // The turned monster is passed on by type and id, which is the form the AI command needs: the
    // type picks the command and the id is its argument.
    int32_t eTurnedType;
    uint32_t dwTurnedId;
    int32_t nDuration;
};

bool sMayBeTurned(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit, int32_t nSpecialState)
{
    // A monster already turned has another alignment and is refused, so a second cast cannot take
    // it over again while the first lasts. The null test must stay first, as the other calls use
    // the unit.
    return hUnit != nullptr && StatsGetAlignment(hUnit) == sgcAlignMonsters &&
           SkillsCanApplySpecialState(hUnit, nSpecialState) && !SUnitIsDead(hUnit) &&
           SUnitAreHostile(ptGame, hCaster, hUnit);
}

// A unit without a room counts as being in town, so both callers refuse it.
bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom == nullptr || DungeonIsRoomInTown(hRoom);
}

void sSkillsTurnedTargetCallback(HUNIT hUnit, void* pData)
{
    const auto* ptContext = static_cast<const STURNEDTARGET*>(pData);
    if (!sMayBeTurned(ptContext->ptGame, ptContext->hCaster, hUnit, AI_SPECIAL_ANY) || sInTown(hUnit))
    {
        return;
    }
    MonsterAISetCommand(
        hUnit, ptContext->eTurnedType == UNIT_PLAYER ? sgcCommandAttackPlayer : sgcCommandAttackMonster,
        static_cast<int32_t>(ptContext->dwTurnedId));
    // The command has no end of its own, so an event is queued to clear it after the same duration
    // as the take-over. The frame sum is made in 64 bits and saturated.
    EventAddUnitEvent(ptContext->ptGame, hUnit, sgcEventClearCommand,
                      sClamp(static_cast<int64_t>(ptContext->ptGame->dwFrame) + ptContext->nDuration), 0, 0);
}

// The end of a take-over: back to the monsters' side and off the lists.
void sSkillsConversionRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // Undoes what the take-over did: the alignment, the state bit and the entry in the target
    // lists. It is the removal callback of both take-over skills, so anything new they set on a
    // monster needs its counterpart here.
    SUnitSetAlignment(hUnit, sgcAlignMonsters, 1);
    StatsSetState(hUnit, nState, 0);
    TargetsRemoveUnit(hUnit->ptGame, hUnit);
}

void sSkillsConvertCallback(HUNIT hUnit, void* pData)
{
    auto* ptCurse = static_cast<SSKILLCURSE*>(pData);
    SGAMEDATA* ptGame = ptCurse->ptGame;
    // The type test restricts this to monsters, and the flee state is the one the unit must be
    // able to take, where the single-target skill asks for AI_SPECIAL_ANY.
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER ||
        !sMayBeTurned(ptGame, ptCurse->hCaster, hUnit, AI_SPECIAL_FLEE))
    {
        return;
    }
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = ptCurse->hCaster;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = ptCurse->nSkill;
    tRequest.nSkillLevel = ptCurse->nSkillLevel;
    tRequest.nDuration = ptCurse->nDuration;
    tRequest.nStat = -1;
    if (SkillsIsStatRow(ptCurse->nStat[0]))
    {
        tRequest.nStatValue = SkillsScaleResistReduction(hUnit, ptCurse->nStat[0], ptCurse->nValue[0]);
        // A first stat softened to zero is dropped from the request, but the monster still changes
        // sides. This differs from SkillsCurseUnitCallback, which refuses the unit in that case.
        tRequest.nStat = tRequest.nStatValue != 0 ? ptCurse->nStat[0] : -1;
    }
    tRequest.nState = ptCurse->nState;
    tRequest.pfnRemove = sSkillsConversionRemoved;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return;
    }
    sSetCurseStats(hUnit, ptList, ptCurse);
    if (ptCurse->bUpdateAnimRate)
    {
        UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
    }
    // Sides are changed only once the state list exists, because its removal callback is what
    // brings the monster back. Without the list the take-over would have no end.
    SUnitSetAlignment(hUnit, sgcAlignTurned, 1);
    TargetsAddTargetEx(ptGame, hUnit, 0, sgcTurnedTargetList);
    MonsterAISetCommand(hUnit, sgcCommandConverted, 0);
    // The command is cleared at the current frame plus the duration given to the state, so the AI
    // order and the change of side are timed to run out together.
    EventAddUnitEvent(ptGame, hUnit, sgcEventClearCommand,
                      sClamp(static_cast<int64_t>(ptGame->dwFrame) + ptCurse->nDuration), 0, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Curses
// ---------------------------------------------------------------------------

int32_t SkillsScaleResistReduction(HUNIT hUnit, int32_t nStat, int32_t nValue)
{
    // Increases, players and stats outside the softened set keep their full value. Only a lowering
    // of a listed stat on a unit that is not a player goes on to the checks below.
    if (hUnit == nullptr || nValue > 0 || UnitGetType(hUnit) == UNIT_PLAYER ||
        std::find(sgcSoftenedResists.begin(), sgcSoftenedResists.end(), nStat) == sgcSoftenedResists.end())
    {
        return nValue;
    }
    // A special monster, or one whose base value is below 100, takes the full reduction. The base
    // stat is used, so the test looks at the unit's own value.
    if (MonsterGetSpecialClass(hUnit) != 0 || StatsGetUnitBaseStat(hUnit, nStat, 0) < 100)
    {
        return nValue;
    }
    // Integer division rounds toward zero: -50 becomes -10, but -4 becomes 0. A curse whose first
    // stat ends at 0 is then refused by SkillsCurseUnitCallback.
    return nValue / 5;
}

BOOL SkillsCanCurseTarget(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hTarget)
{
    if (hTarget == nullptr)
    {
        return 0;
    }
    if (UnitGetType(hTarget) == UNIT_MONSTER)
    {
        const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(UnitGetClass(hTarget));
        // A monster must have a walk mode in its monstats2 row to be cursed at all, whatever the
        // curse does. A missing row refuses it too.
        if (ptRow2 == nullptr || ((ptRow2->dwModes >> MONMODE_WALK) & 1) == 0 ||
            MonsterTestFlags(hTarget, sgcNoCurseMonster))
        {
            return 0;
        }
    }
    return (hTarget->dwFlags & sgcCursableFlags) == sgcCursableFlags && !SUnitIsDead(hTarget) &&
                   SUnitAreHostile(ptGame, hCaster, hTarget)
               ? 1
               : 0;
}

// Applies one prepared request to one unit and returns 1 only if the state took hold. The request
// is only read here, so one copy can serve every unit of an area search.
int32_t SkillsCurseUnitCallback(HUNIT hUnit, SSKILLCURSE* ptCurse)
{
    if (hUnit == nullptr || ptCurse == nullptr)
    {
        return 0;
    }
    SGAMEDATA* ptGame = ptCurse->ptGame;
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(ptCurse->nSkill);
    // The skill row's target state decides the AI state when there is a row; the state in the
    // request is used only without one.
    const int32_t nAiState = sAiStateOfCurse(ptRow != nullptr ? ptRow->nAuraTargetState : ptCurse->nState);
    // An AI curse needs a monster that has not been turned and can take this AI state. These
    // checks come before anything is changed on the unit.
    if (ptCurse->bAiCurse &&
        (UnitGetType(hUnit) != UNIT_MONSTER || StatsGetAlignment(hUnit) == sgcAlignTurned ||
         !SkillsCanApplySpecialState(hUnit, nAiState)))
    {
        return 0;
    }
    int32_t nValue = 0;
    const bool bFirstStat = ptCurse->nStat[0] >= 0;
    if (bFirstStat)
    {
        nValue = SkillsScaleResistReduction(hUnit, ptCurse->nStat[0], ptCurse->nValue[0]);
        // A first stat with no effect on this unit refuses the whole curse, further stats and
        // events included. A request without a first stat skips this test.
        if (nValue == 0)
        {
            return 0;
        }
    }
    if (!SkillsCanCurseTarget(ptGame, ptCurse->hCaster, hUnit))
    {
        return 0;
    }
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = ptCurse->hCaster;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = ptCurse->nSkill;
    tRequest.nSkillLevel = ptCurse->nSkillLevel;
    tRequest.nDuration = ptCurse->nDuration;
    tRequest.nStat = bFirstStat && SkillsIsStatRow(ptCurse->nStat[0]) ? ptCurse->nStat[0] : -1;
    tRequest.nStatValue = nValue;
    tRequest.nState = ptCurse->nState;
    // An AI curse needs its own removal callback, since ending it must also give the monster its
    // normal AI back.
    tRequest.pfnRemove = ptCurse->bAiCurse ? SkillsRemoveAiCurseCallback : nullptr;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return 0;
    }
    // The AI is changed only after the state was applied, so a failed request leaves the monster's
    // behaviour alone.
    if (ptCurse->bAiCurse)
    {
        AISetState(ptGame, hUnit, SUnitGetAiControl(hUnit), nAiState);
    }
    sSetCurseStats(hUnit, ptList, ptCurse);
    if (ptCurse->bUpdateAnimRate)
    {
        UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
    }
    // Clears handlers left by an earlier curse with the same state. Otherwise each renewal would
    // add another set, and one hit would run the callback several times.
    if (ptCurse->nEvent[0] >= 0 && ptCurse->nEventFunc[0] >= 1)
    {
        SUnitEventRemoveHandler(ptGame, hUnit, sgcHandlerKindState, static_cast<uint32_t>(ptCurse->nState));
    }
    for (int32_t i = 0; i < SKILLS_CURSE_EVENTS; ++i)
    {
        if (ptCurse->nEvent[i] >= 0 && ptCurse->nEventFunc[i] >= 1)
        {
            SkillsRegisterEventFunc(ptGame, hUnit, ptCurse->nEvent[i], ptCurse->nSkill, ptCurse->nSkillLevel,
                                    ptCurse->nEventFunc[i], sgcHandlerKindState, ptCurse->nState);
        }
    }
    return 1;
}

// Ends an AI curse in three parts: its event handlers go, a monster's AI state returns to 0, and
// the common callback then finishes removing the state.
void SkillsRemoveAiCurseCallback(HUNIT hUnit, int32_t nState, SSTATLIST* ptList)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SUnitEventRemoveHandler(hUnit->ptGame, hUnit, sgcHandlerKindState, static_cast<uint32_t>(nState));
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        AISetState(hUnit->ptGame, hUnit, SUnitGetAiControl(hUnit), 0);
    }
    SkillsRemoveStateCallback(hUnit, nState, ptList);
}

// Curses a single unit with SKILL_COWERING_SIGN at the given level, without an area search. A null
// target needs no check here because SkillsCurseUnitCallback refuses it.
void SkillsApplyItemCurse(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hTarget, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(SKILL_COWERING_SIGN);
    if (ptGame == nullptr || hCaster == nullptr || ptRow == nullptr)
    {
        return;
    }
    SSKILLCURSE tCurse{};
    tCurse.ptGame = ptGame;
    tCurse.hCaster = hCaster;
    tCurse.bAiCurse = 1;
    tCurse.nSkill = SKILL_COWERING_SIGN;
    tCurse.nSkillLevel = nLevel;
    tCurse.nDuration =
        sAiCurseDuration(ptGame, sEval(hCaster, ptRow->nAuraLenCalc, SKILL_COWERING_SIGN, nLevel));
    sFillCurseStats(&tCurse, ptRow, hCaster, 0);
    tCurse.nState = ptRow->nAuraTargetState;
    // Marks the event slots as empty. The later tests accept any event number from 0 up, so a
    // zeroed slot would still name event 0.
    std::fill(std::begin(tCurse.nEvent), std::end(tCurse.nEvent), -1);
    SkillsCurseUnitCallback(hTarget, &tCurse);
}

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

// A curse on every fitting unit around the target point.
int32_t sSrvDoFunc030(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (!sIsActor(hUnit) || !sHasCurseStat(ptRow))
    {
        return 0;
    }
    // Set only after the checks passed, so a refused skill leaves the caster's flags unchanged.
    hUnit->dwFlags |= sgcSkillDoneFlag;
    SSKILLCURSE tCurse{};
    tCurse.ptGame = ptGame;
    tCurse.hCaster = hUnit;
    tCurse.bAiCurse = sIsAiCurseState(ptRow->nAuraTargetState) ? 1 : 0;
    tCurse.nSkill = nSkill;
    tCurse.nSkillLevel = nLevel;
    const int32_t nDuration = sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    // Only AI curses are shortened by difficulty. With a divisor of 2, an evaluated length of 200
    // gives 100 for an AI curse and stays 200 for others.
    tCurse.nDuration = tCurse.bAiCurse ? sAiCurseDuration(ptGame, nDuration) : nDuration;
    sFillCurseStats(&tCurse, ptRow, hUnit, 0);
    tCurse.nState = ptRow->nAuraTargetState;
    for (int32_t i = 0; i < SKILLS_CURSE_EVENTS; ++i)
    {
        tCurse.nEvent[i] = ptRow->nAuraEvent[i];
        tCurse.nEventFunc[i] = ptRow->nAuraEventFunc[i];
    }
    // The request lives on the stack and is shared by all units found, so the callback must not
    // keep its address.
    return SkillsForEachUnitAroundTarget(ptGame, static_cast<uint32_t>(ptRow->nAuraFilter), hUnit,
                                         sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel), sCurseAround,
                                         &tCurse);
}

// Turn a monster against its kind: it joins the caster's side and the
// monsters around attack it.
int32_t sSrvDoFunc059(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    const HUNIT hTarget = sIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    // The order matters: the target is null when the caster is no actor, and sMayBeTurned stops on
    // a null target before it uses the caster.
    if (!sMayBeTurned(ptGame, hUnit, hTarget, AI_SPECIAL_ANY) || sInTown(hTarget) || !sHasCurseStat(ptRow))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    // Must come before the search below. The callback accepts only units still on the monsters'
    // side, so the new alignment keeps the turned monster from being ordered to attack itself.
    SUnitSetAlignment(hTarget, sgcAlignTurned, 1);
    TargetsAddTargetEx(ptGame, hTarget, 0, sgcTurnedTargetList);
    SkillsDetachFromMonsterOwner(hTarget);
    // One duration serves both the neighbours' attack command and the state on the turned monster,
    // so the two run equally long.
    const int32_t nDuration = sAiCurseDuration(ptGame, sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel));
    STURNEDTARGET tContext{ptGame,   hUnit, nSkill, nLevel, UnitGetType(hTarget), UnitGetId(hTarget),
                           nDuration};
    SkillsForEachUnitAroundTarget(ptGame, static_cast<uint32_t>(ptRow->nAuraFilter), hUnit,
                                  sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
                                  sSkillsTurnedTargetCallback, &tContext);
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hTarget;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = nDuration;
    tRequest.nStat = -1;
    tRequest.nState = ptRow->nAuraTargetState;
    tRequest.pfnRemove = sSkillsConversionRemoved;
    SkillsApplyState(&tRequest);
    return 1;
}

// Every fitting monster around the target point changes sides for a while.
int32_t sSrvDoFunc061(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (!sIsActor(hUnit) || !sHasCurseStat(ptRow))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    SSKILLCURSE tCurse{};
    tCurse.ptGame = ptGame;
    tCurse.hCaster = hUnit;
    tCurse.nSkill = nSkill;
    tCurse.nSkillLevel = nLevel;
    tCurse.nDuration = sAiCurseDuration(ptGame, sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel));
    // Filling starts at slot 1, so slot 0 stays -1 and the take-over carries no first stat. The
    // skill's later stats still reach the list through sSetCurseStats.
    sFillCurseStats(&tCurse, ptRow, hUnit, 1);
    tCurse.nState = ptRow->nAuraTargetState;
    std::fill(std::begin(tCurse.nEvent), std::end(tCurse.nEvent), -1);
    return SkillsForEachUnitAroundTarget(ptGame, static_cast<uint32_t>(ptRow->nAuraFilter), hUnit,
                                         sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
                                         sSkillsConvertCallback, &tCurse);
}

// ---------------------------------------------------------------------------
// Event callbacks: (game, event kind, unit holding the handler, other unit,
// damage record, skill, level)
// ---------------------------------------------------------------------------

// Damage returned: the cursed unit takes a share of the physical damage it
// dealt; a gore colossus's part of it heals the colossus's owner and the unit.
int32_t sEventFunc04(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel)
{
    const SSKILLSTATS* ptRow = nullptr;
    if (!sIsLivingActor(hUnit) || hOther == nullptr || ptDamage == nullptr || ptDamage->nPhysical < 1)
    {
        return 0;
    }
    const HUNIT hCaster = sStateCaster(ptGame, sTargetStateList(hUnit, dwSkill, &ptRow));
    if (hCaster == nullptr)
    {
        return 0;
    }
    const int32_t nSkill = static_cast<int32_t>(dwSkill);
    const int32_t nLevel = sEventLevel(dwLevel);
    int32_t nPercent = sEval(hCaster, ptRow->nCalc[0], nSkill, nLevel);
    // The first formula serves ordinary monsters. A player or special monster that dealt the
    // damage uses the second formula if the other unit is a player and the third if not.
    if (UnitGetType(hUnit) == UNIT_PLAYER || MonsterGetSpecialClass(hUnit) != 0)
    {
        nPercent = sEval(hCaster, ptRow->nCalc[UnitGetType(hOther) == UNIT_PLAYER ? 1 : 2], nSkill, nLevel);
    }
    SDAMAGE tReturned{};
    // With 1000 physical damage and 150 percent, 1500 is returned. Only the physical part is
    // copied; the rest of the record starts at zero.
    tReturned.nPhysical = sClamp(static_cast<int64_t>(ptDamage->nPhysical) * nPercent / 100);
    // The extra flag marks the record as returned damage, next to the result flags from the skill
    // row.
    tReturned.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags) | sgcReturnedHitFlag;
    tReturned.dwAttackFlags |= ptRow->dwHitFlags;
    tReturned.dwHitClass = ptRow->dwHitClass;
    SUnitDmgResolveHit(ptGame, hOther, hUnit, 1, &tReturned);
    SUnitDmgApplyDamage(ptGame, hOther, hUnit, &tReturned);
    if (UnitGetType(hOther) != UNIT_MONSTER || UnitGetClass(hOther) != MONSTER_GORE_COLOSSUS ||
        StatsGetAlignment(hOther) != sgcAlignMonsters)
    {
        return 1;
    }
    const int32_t nDrain = sDrain(ptGame, hOther);
    if (nDrain == 0)
    {
        return 1;
    }
    // Taken from the record after both damage calls. They receive it by pointer, so reading the
    // amount earlier could give another number.
    const int32_t nDrained = sApplyDrain(tReturned.nPhysical, nDrain);
    const HUNIT hOwner = AIGetOwner(hUnit);
    // The unit was alive at the start but may have died from the damage just returned, so it is
    // tested again before any life is given.
    if (hOwner == nullptr || SUnitIsDead(hOwner) || SUnitIsDead(hUnit))
    {
        return 1;
    }
    const int32_t nShare = sClamp(static_cast<int64_t>(nDrained) * 20 / 100);
    if (nShare > 0)
    {
        // A fifth of the drained amount is shared. From 1500 at full drain that is 300, of which
        // the owner is offered 150 first.
        sSplitLife(hOwner, hUnit, nShare, 50);
        UnitSetStateStat(hUnit, sgcLifeGainOverlay, 0);
        UnitSetStateStat(hOwner, sgcLifeGainOverlay, 0);
    }
    return 1;
}

// The attacker of a cursed unit gains life from the physical damage.
int32_t sEventFunc05(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel)
{
    const SSKILLSTATS* ptRow = nullptr;
    // Only the attacker has to be alive. The cursed unit may already be dead, so a killing blow
    // can still give life.
    if (!sIsActor(hUnit) || !sIsLivingActor(hOther) || ptDamage == nullptr || ptDamage->nPhysical < 1)
    {
        return 0;
    }
    const HUNIT hCaster = sStateCaster(ptGame, sTargetStateList(hUnit, dwSkill, &ptRow));
    if (hCaster == nullptr)
    {
        return 0;
    }
    const int32_t nGain =
        sEval(hCaster, ptRow->nCalc[0], static_cast<int32_t>(dwSkill), sEventLevel(dwLevel));
    const int64_t nLife = StatsGetUnitStat(hOther, STAT_LIFE, 0);
    const int64_t nMaxLife = StatsGetMaxLife(hOther);
    // Besides skipping an attacker without life, this keeps the clamp below valid, as its upper
    // bound must not be under 1.
    if (nLife > 0 && nMaxLife > 0)
    {
        // With 500 life, 200 physical damage and a gain of 50 percent, the new life is 600. It is
        // then held between 1 and the maximum.
        const int64_t nNew = nLife + static_cast<int64_t>(ptDamage->nPhysical) * nGain / 100;
        StatsSetUnitStat(hOther, STAT_LIFE, static_cast<int32_t>(std::clamp<int64_t>(nNew, 1, nMaxLife)), 0);
    }
    // The overlay is shown even if the attacker was at full life and gained nothing. Numbers below
    // 1 mean the skill has none.
    if (ptRow->nPrgOverlay >= 1 && ptRow->nPrgOverlay < sgtDataTables.nOverlayStats)
    {
        UnitSetStateStat(hOther, ptRow->nPrgOverlay, 0);
    }
    return 1;
}

// An absorb pool takes physical damage until it is spent; the share left is
// shown to the clients when it moved by more than a few percent.
int32_t sEventFunc22(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT, SDAMAGE* ptDamage, uint32_t dwSkill, uint32_t)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(static_cast<int32_t>(dwSkill));
    if (hUnit == nullptr || ptDamage == nullptr || ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    const int32_t nState = ptRow->nAuraState;
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    if (ptList == nullptr || !SkillsIsStatRow(ptRow->nAuraStat[0]))
    {
        return 0;
    }
    const int32_t nFull = StatsGetListStat(ptList, ptRow->nAuraStat[1], 0);
    // The second aura stat holds the pool's full size and is the divisor of the percent below, so
    // it has to be positive.
    if (nFull <= 0)
    {
        return 0;
    }
    int32_t nPool = StatsGetListStat(ptList, ptRow->nAuraStat[0], 0);
    if (nPool >= 1)
    {
        // With a pool of 500, a hit of 120 is absorbed whole and leaves 380. A hit of 700 loses
        // 500, passes on 200 and empties the pool.
        const int32_t nAbsorbed = std::clamp(ptDamage->nPhysical, 0, nPool);
        ptDamage->nPhysical -= nAbsorbed;
        nPool -= nAbsorbed;
        StatsSetListStatChecked(ptList, ptRow->nAuraStat[0], nPool, 0);
    }
    if (nPool <= 0)
    {
        // The state is cleared and the list detached before it is freed, so the unit does not keep
        // a pointer to it. The return is needed because the code below still uses the list.
        StatsSetState(hUnit, nState, 0);
        StatsDetachList(hUnit, ptList);
        StatsFreeList(ptList);
        return 1;
    }
    const auto nPercent =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(nPool) * 100 / nFull, 100));
    // The comparison is with the percent last stored, not with the previous hit, so small losses
    // add up until they are shown. With 50 stored and 380 of 1000 left, 38 is stored and the state
    // is marked changed.
    if (std::abs(nPercent - StatsGetListStat(ptList, STAT_ABSORB_POOL_PERCENT, 0)) > sgcShownPercentSlack)
    {
        StatsSetStateChanged(hUnit, nState, 1);
        StatsSetListStatChecked(ptList, STAT_ABSORB_POOL_PERCENT, nPercent, 0);
    }
    return 1;
}

// Life stolen from the unit's victim, shared with the unit's owner.
int32_t sEventFunc23(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel)
{
    if (hUnit == nullptr || !sIsActor(hOther) || ptDamage == nullptr)
    {
        return 0;
    }
    const int32_t nDrain = sDrain(ptGame, hOther);
    if (nDrain == 0 || StatsGetAlignment(hOther) != sgcAlignMonsters)
    {
        return 0;
    }
    // No more can be stolen than the victim has left. With 1000 damage, a drain of 50 percent and
    // 400 life, the result is 400, not 500.
    const int32_t nStolen =
        std::min(sApplyDrain(ptDamage->nPhysical, nDrain), StatsGetUnitStat(hOther, STAT_LIFE, 0));
    const HUNIT hOwner = AIGetOwner(hUnit);
    // A dead owner ends the steal for the unit too, while having no owner is fine and leaves
    // everything to the unit.
    if ((hOwner != nullptr && SUnitIsDead(hOwner)) || SUnitIsDead(hUnit))
    {
        return 0;
    }
    const int32_t nSkill = static_cast<int32_t>(dwSkill);
    // If the skill's percent is 25, the 400 stolen above give a gain of 100. Fractions are
    // dropped, so a very small hit may give nothing.
    const int32_t nGain = sClamp(static_cast<int64_t>(nStolen) *
                                 SkillsCalcParam12(static_cast<int32_t>(dwLevel), nSkill) / 100);
    if (nGain <= 0)
    {
        return 0;
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    const int32_t nOwnerShare = ptRow != nullptr && hOwner != nullptr ? ptRow->nParam[2] : 0;
    sSplitLife(hOwner, hUnit, nGain, nOwnerShare);
    UnitSetStateStat(hUnit, sgcLifeGainOverlay, 0);
    // The owner's overlay depends on its share being above zero, not on whether it received life.
    if (hOwner != nullptr && nOwnerShare > 0)
    {
        UnitSetStateStat(hOwner, sgcLifeGainOverlay, 0);
    }
    return 1;
}

// A pet's owner takes part of the damage the pet receives, never below one
// point of life.
int32_t sEventFunc26(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT, SDAMAGE* ptDamage, uint32_t, uint32_t)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || ptDamage == nullptr ||
        ptDamage->nTotal <= 0)
    {
        return 0;
    }
    const HUNIT hOwner = AIGetOwner(hUnit);
    // An owner with less than one point of life is left out. This also keeps the clamp below
    // valid, whose lower bound of 256 must not exceed the owner's life.
    if (hOwner == nullptr || SUnitIsDead(hOwner) || StatsGetUnitStat(hOwner, STAT_LIFE, 0) < sgcOnePoint)
    {
        return 0;
    }
    const SMONSTERSTATS* ptClass = DataTablesGetMonStats(UnitGetClass(hUnit));
    // The percent comes from the first skill of the pet's monster class, not from the skill that
    // registered this handler. Without such a skill it is 0 and the damage is unchanged.
    const SSKILLSTATS* ptSkill =
        ptClass != nullptr && ptClass->nSkill[0] >= 0 ? DataTablesGetSkillStats(ptClass->nSkill[0]) : nullptr;
    const int32_t nPercent = ptSkill != nullptr ? ptSkill->nParam[4] : 0;
    const int64_t nTaken = static_cast<int64_t>(ptDamage->nTotal) * nPercent / 100;
    const int64_t nOwnerLife = StatsGetUnitStat(hOwner, STAT_LIFE, 0);
    // With 1000 damage and 30 percent, the share is 300. An owner with 400 life would fall to 100
    // but is stopped at 256.
    StatsSetUnitStat(hOwner, STAT_LIFE,
                     static_cast<int32_t>(std::clamp<int64_t>(nOwnerLife - nTaken, sgcOnePoint, nOwnerLife)),
                     0);
    // The pet's damage drops by the whole share, here from 1000 to 700, even when the owner's loss
    // was stopped at the floor.
    ptDamage->nTotal =
        static_cast<int32_t>(std::clamp<int64_t>(ptDamage->nTotal - nTaken, 0, ptDamage->nTotal));
    return 1;
}

// A slowing hit: the other unit is slowed by the unit's slow strength, less
// for players and strong monsters.
int32_t sEventFunc27(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t, uint32_t)
{
    const int32_t nStrength = hUnit != nullptr ? StatsGetUnitStat(hUnit, STAT_SLOW_STRENGTH, 0) : 0;
    if (nStrength == 0 || hOther == nullptr)
    {
        return 0;
    }
    int32_t nCap = 0;
    if (UnitGetType(hOther) == UNIT_PLAYER)
    {
        nCap = sgcSlowCapStrong;
    }
    else if (UnitGetType(hOther) == UNIT_MONSTER)
    {
        // Champions and counted bosses share the players' lower cap. Units that are neither player
        // nor monster are not slowed at all.
        nCap = MonsterTestFlags(hOther, MONFLAG_CHAMPION | MONFLAG_COUNTED_BOSS) ? sgcSlowCapStrong
                                                                                 : sgcSlowCapPlain;
    }
    else
    {
        return 0;
    }
    // A strength of 70 slows a player by 50 and a plain monster by 70; a strength of 120 slows the
    // plain monster by 90.
    const int32_t nSlow = std::min(nStrength, nCap);
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hOther;
    tRequest.nSkill = 0;
    tRequest.nSkillLevel = 1;
    tRequest.nDuration = sgcSlowFrames;
    tRequest.nStat = sgcSlowStats[0];
    tRequest.nStatValue = -nSlow;
    tRequest.nState = STATE_SLOWED;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return 0;
    }
    // The request carries only one stat, so the other two are added to its list with the same
    // value. All three then end together with the state.
    StatsSetListStatChecked(ptList, sgcSlowStats[1], -nSlow, 0);
    StatsSetListStatChecked(ptList, sgcSlowStats[2], -nSlow, 0);
    // Refreshed last, once all three stats are on the list, so the new rate takes the full slowing
    // into account.
    UnitUpdateAnimRateAndVel(hOther, __FILE__, __LINE__);
    return 1;
}
