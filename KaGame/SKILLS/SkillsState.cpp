// Timed skill states: a state bit on a unit with a stat list that carries
// its stats, skill and level and, when timed, its end frame. A new cast
// refreshes, replaces or loses against the list already there; the end of a
// list takes the state and its event handlers with it. Also the removal of
// the other states of a state group and the registration of event chart
// slots on a unit's handler list.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Stat list flags of a state list.
constexpr uint32_t sgcCurseList = 0x20;
constexpr uint32_t sgcTimedList = STATLIST_TIMED;
constexpr uint32_t sgcExpList = 0x800;
constexpr uint32_t sgcAuraList = 0x8;

// Persistence of the event handlers of a skill state (keyed to the state).
constexpr uint32_t sgcSkillHandlers = 1;
// Durations above this are divided before they are scaled.
constexpr int64_t sgcDivideFirst = 1048576;

int32_t sFrameAfter(const SGAMEDATA* ptGame, int64_t nFrames)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(ptGame->dwFrame) + nFrames, 0,
                                                    std::numeric_limits<int32_t>::max()));
}

// A monster a state may be put on: no town character, and attackable by its
// class.
bool sMayTakeState(HUNIT hTarget)
{
    if (UnitGetType(hTarget) != UNIT_MONSTER)
    {
        return true;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hTarget));
    if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NPC))
    {
        return false;
    }
    return MonsterStats2TestFlag(UnitGetClass(hTarget), MONSTATS2FLAG_ISATT) != 0;
}

// The curse length against the target's curse resistance v: the duration
// less its v percent (rounded toward zero), in 64 bits and kept within
// 1..INT32_MAX, so that a negative v lengthens it. False when the target is
// immune (v of 100 or more).
bool sCurseDuration(int32_t nResist, int32_t* pnDuration)
{
    if (nResist >= 100)
    {
        return false;
    }
    const int64_t nDuration = *pnDuration;
    if (nResist == 0 || nDuration <= 0)
    {
        return true;
    }
    const int64_t nCut = nDuration > sgcDivideFirst ? nDuration / 100 * nResist : nDuration * nResist / 100;
    *pnDuration =
        static_cast<int32_t>(std::clamp<int64_t>(nDuration - nCut, 1, std::numeric_limits<int32_t>::max()));
    return true;
}

// Detaching a list runs its remove callback; then it is freed.
void sFreeList(HUNIT hUnit, SSTATLIST* ptList)
{
    StatsDetachList(hUnit, ptList);
    StatsFreeList(ptList);
}

// A copy of the unit's state bits, so that a walk over them survives remove
// callbacks that free other lists.
std::vector<uint32_t> sStateBits(HUNIT hUnit)
{
    const uint32_t* pdwBits = StatsGetStateBits(hUnit);
    if (pdwBits == nullptr)
    {
        return {};
    }
    return std::vector<uint32_t>(pdwBits, pdwBits + StatsGetStateDwordCount());
}

bool sHasBit(const std::vector<uint32_t>& vBits, int32_t nState)
{
    const auto nWord = static_cast<size_t>(nState / 32);
    return nWord < vBits.size() && ((vBits[nWord] >> (nState % 32)) & 1) != 0;
}

// Drops the unit's end timers of a frame still to come; one comes back when
// another timed list of the unit, due by then, has no timer of its own left.
void sDropEndTimer(SGAMEDATA* ptGame, HUNIT hUnit, const SSTATLIST* ptGoing, int32_t nFrame)
{
    if (static_cast<int64_t>(nFrame) <= static_cast<int64_t>(ptGame->dwFrame))
    {
        return;
    }
    EventRemoveUnitEventsAtFrame(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nFrame);
    for (SSTATLIST* ptList = StatsGetListByFlags(hUnit, sgcTimedList); ptList != nullptr;
         ptList = StatsGetNextListByFlags(ptList, sgcTimedList))
    {
        const int32_t nEnd = StatsGetListExpireFrame(ptList);
        if (ptList != ptGoing && nEnd <= nFrame &&
            !EventHasUnitEventFrom(hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd))
        {
            EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nFrame, 0, 0);
            return;
        }
    }
}

} // namespace

void SkillsMoveStateEnd(SGAMEDATA* ptGame, HUNIT hUnit, SSTATLIST* ptList, int32_t nEnd)
{
    if (ptGame == nullptr || hUnit == nullptr || ptList == nullptr)
    {
        return;
    }
    sDropEndTimer(ptGame, hUnit, ptList, StatsGetListExpireFrame(ptList));
    StatsSetListExpireFrame(ptList, nEnd);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
}

bool SkillsIsStateRow(int32_t nState)
{
    return nState >= 0 && nState < sgtDataTables.nStateStats;
}

bool SkillsIsStatRow(int32_t nStat)
{
    return nStat >= 0 && nStat < sgtDataTables.nNumStats;
}

SSTATLIST* SkillsApplyState(SSKILLSTATEREQUEST* ptRequest)
{
    if (ptRequest == nullptr || ptRequest->hTarget == nullptr || !SkillsIsStateRow(ptRequest->nState))
    {
        return nullptr;
    }
    const HUNIT hTarget = ptRequest->hTarget;
    SGAMEDATA* ptGame = hTarget->ptGame;
    if (ptGame == nullptr || !sMayTakeState(hTarget))
    {
        return nullptr;
    }
    const int32_t nState = ptRequest->nState;
    const bool bCurse = StatsIsCurseState(nState) != 0;
    if (bCurse &&
        (StatsGetState(hTarget, STATE_CURSEWARD) != 0 ||
         !sCurseDuration(StatsGetUnitStat(hTarget, STAT_CURSE_RESIST_PERCENT, 0), &ptRequest->nDuration)))
    {
        return nullptr;
    }
    // A unit carries one curse list at a time.
    SSTATLIST* ptOld =
        bCurse ? StatsGetListByFlags(hTarget, sgcCurseList) : StatsGetListByState(hTarget, nState);
    if (ptOld != nullptr)
    {
        const bool bSameSkill =
            StatsGetListState(ptOld) == nState && StatsGetListSkill(ptOld) == ptRequest->nSkill;
        if (bSameSkill && StatsGetListSkillLevel(ptOld) == ptRequest->nSkillLevel)
        {
            if (ptRequest->nDuration > 0)
            {
                SkillsMoveStateEnd(ptGame, hTarget, ptOld, sFrameAfter(ptGame, ptRequest->nDuration));
            }
            return ptOld;
        }
        if (bSameSkill && StatsGetListSkillLevel(ptOld) > ptRequest->nSkillLevel)
        {
            return nullptr;
        }
        // The list that goes takes its end timer with it.
        if ((ptOld->dwFlags & sgcTimedList) != 0)
        {
            sDropEndTimer(ptGame, hTarget, ptOld, StatsGetListExpireFrame(ptOld));
        }
        sFreeList(hTarget, ptOld);
    }
    UnitMarkChanged(hTarget);
    StatsSetState(hTarget, nState, 1);
    int32_t nEnd = 0;
    uint32_t dwFlags = 0;
    if (ptRequest->nDuration > 0)
    {
        nEnd = sFrameAfter(ptGame, ptRequest->nDuration);
        EventAddUnitEvent(ptGame, hTarget, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
        dwFlags |= sgcTimedList;
    }
    dwFlags |= bCurse ? sgcCurseList : 0;
    dwFlags |= StatsIsExpState(nState) != 0 ? sgcExpList : 0;
    dwFlags |= StatsIsAuraState(nState) != 0 ? sgcAuraList : 0;
    const HUNIT hSource = ptRequest->hSource;
    SSTATLIST* ptList = StatsAllocList(hTarget->hPool, dwFlags, nEnd,
                                       hSource != nullptr ? UnitGetType(hSource) : NUM_UNITTYPE,
                                       hSource != nullptr ? UnitGetId(hSource) : 0xFFFFFFFF);
    if (ptList == nullptr)
    {
        return nullptr;
    }
    StatsSetListState(ptList, nState);
    StatsSetListSkill(ptList, ptRequest->nSkill);
    StatsSetListSkillLevel(ptList, ptRequest->nSkillLevel);
    if (ptRequest->nStat != -1 && SkillsIsStatRow(ptRequest->nStat))
    {
        StatsSetListStat(ptList, ptRequest->nStat, ptRequest->nStatValue, 0);
    }
    StatsAttachList(hTarget, ptList, 1);
    StatsSetListRemoveCallback(ptList, ptRequest->pfnRemove != nullptr ? ptRequest->pfnRemove
                                                                       : SkillsRemoveStateCallback);
    return ptList;
}

SSTATLIST* SkillsApplySkillState(HUNIT hSource, HUNIT hTarget, int32_t nSkill, int32_t nLevel, int32_t nStat,
                                 int32_t nState, void (*pfnRemove)(HUNIT, int32_t, SSTATLIST*))
{
    PALU_ASSERT_TEXT(pfnRemove == nullptr || !IsBadCodePtr(reinterpret_cast<const void*>(pfnRemove)),
                     "pfnRemove");
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptRow == nullptr)
    {
        return nullptr;
    }
    const auto fnSaturate = [](int64_t n)
    {
        return static_cast<int32_t>(
            std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hSource;
    tRequest.hTarget = hTarget;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = fnSaturate(static_cast<int64_t>(nLevel) * ptRow->nParam[1]);
    tRequest.nStat = nStat;
    tRequest.nStatValue = fnSaturate(ptRow->nParam[0] + static_cast<int64_t>(ptRow->nParam[2]) *
                                                            (static_cast<int64_t>(nLevel) - 1));
    tRequest.nState = nState;
    tRequest.pfnRemove = pfnRemove;
    return SkillsApplyState(&tRequest);
}

void SkillsRemoveStateCallback(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SGAMEDATA* ptGame = hUnit->ptGame;
    SUnitEventRemoveHandler(ptGame, hUnit, sgcSkillHandlers, static_cast<uint32_t>(nState));
    if (SUnitIsDead(hUnit) && StatsIsStayDeathState(hUnit, nState))
    {
        return;
    }
    StatsSetState(hUnit, nState, 0);
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
    SkillsUpdateAllPassiveStates(hUnit);
    if (UnitGetType(hUnit) == UNIT_PLAYER && ptGame != nullptr)
    {
        PlayerPetsUpdateMax(ptGame, hUnit);
    }
}

BOOL SkillsRemoveStateGroup(HUNIT hUnit, int32_t nState, BOOL bIncludeSelf)
{
    if (hUnit == nullptr || !SkillsIsStateRow(nState))
    {
        return 0;
    }
    const int32_t nGroup = sgtDataTables.ptStateStats[nState].nGroup;
    if (nGroup == 0)
    {
        return 0;
    }
    const std::vector<uint32_t> vBits = sStateBits(hUnit);
    BOOL bRemoved = 0;
    for (int32_t nOther = 0; nOther < sgtDataTables.nStateStats; ++nOther)
    {
        if (sgtDataTables.ptStateStats[nOther].nGroup != nGroup || (nOther == nState && !bIncludeSelf) ||
            !sHasBit(vBits, nOther) || StatsGetState(hUnit, nOther) == 0)
        {
            continue;
        }
        StatsSetState(hUnit, nOther, 0);
        if (SSTATLIST* ptList = StatsGetListByState(hUnit, nOther))
        {
            sFreeList(hUnit, ptList);
        }
        bRemoved = 1;
    }
    return bRemoved;
}

SSTATLIST* SkillsSetTimedAuraState(SGAMEDATA* ptGame, HUNIT hSource, HUNIT hTarget, int32_t nState,
                                   int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptGame == nullptr || hTarget == nullptr || ptRow == nullptr || !SkillsIsStateRow(nState))
    {
        return nullptr;
    }
    const int32_t nLength = std::max(1, SkillsEvalCalc(hSource, ptRow->nAuraLenCalc, nSkill, nLevel));
    const int32_t nEnd = sFrameAfter(ptGame, nLength);
    // A list of the state already there is taken again with the new end, so
    // that repeated casts do not pile up lists.
    SSTATLIST* ptList = StatsGetListByState(hTarget, nState);
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(ptGame->hMemPool, sgcTimedList, nEnd,
                                hSource != nullptr ? UnitGetType(hSource) : NUM_UNITTYPE,
                                hSource != nullptr ? UnitGetId(hSource) : 0xFFFFFFFF);
        if (ptList == nullptr)
        {
            return nullptr;
        }
        StatsSetListState(ptList, nState);
        StatsSetListRemoveCallback(ptList, SkillsRemoveStateCallback);
        StatsAttachList(hTarget, ptList, 1);
    }
    StatsSetListExpireFrame(ptList, nEnd);
    StatsSetState(hTarget, nState, 1);
    EventAddUnitEvent(ptGame, hTarget, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
    SkillsSetAuraStats(hTarget, ptList, ptRow, nSkill, nLevel);
    return ptList;
}

SUNITEVENT* SkillsRegisterEventFunc(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nEvent, int32_t nData,
                                    int32_t nUserData, int32_t nSlot, int32_t nPersistence, int32_t nKey)
{
    const PTSKILLEVENTFUNC pfnEvent = SkillsChartHandler(sgSkillEventFuncTable, nSlot);
    if (pfnEvent == nullptr || hUnit == nullptr)
    {
        return nullptr;
    }
    return SUnitEventAddHandler(ptGame, hUnit, nEvent, static_cast<uint32_t>(nData),
                                static_cast<uint32_t>(nUserData), pfnEvent,
                                static_cast<uint32_t>(nPersistence), static_cast<uint32_t>(nKey));
}
