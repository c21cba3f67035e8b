// The skill driver: the start step of a skill when its unit enters the
// skill's mode, and the do step on the mode's action frame (and from
// timers), with the direct calls of the do chart that missiles make.
#include <atomic>

#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Unit flags: a unit that may be chosen as a target (a monster counts while
// it is attackable), and the skill action of the current mode carried out.
constexpr uint32_t sgcTargetableFlag = 0x2;
constexpr uint32_t sgcAttackableFlag = 0x4;
constexpr uint32_t sgcSkillDoneFlag = 0x40;
// Skill record flag: the skill acts at the end of a movement.
constexpr uint32_t sgcSkillMovesFlag = 0x1;
constexpr int32_t sgcPeriodicEvent = 8;
// A sequence skill starts its cooldown on its first sequence frame only.
constexpr int32_t sgcFirstSequenceFrame = 256;

// The collision masks of the line-of-sight test, by the `lineofsight` column.
constexpr std::array<uint32_t, 6> sgcLineOfSightMasks = {0, 0x4, 0x1C09, 0x180, 0x804, 0x805};

std::atomic<const SKILLSTARTCHART*> sgptStartChart{&sgSkillSrvStFuncTable};
std::atomic<const SKILLDOCHART*> sgptDoChart{&sgSkillSrvDoFuncTable};

bool sHasFlag(const SSKILLSTATS* ptRow, int32_t nBit)
{
    return ((ptRow->dwFlags[nBit / 32] >> (nBit % 32)) & 1) != 0;
}

bool sIsActor(HUNIT hUnit)
{
    const int32_t eType = UnitGetType(hUnit);
    return eType == UNIT_PLAYER || eType == UNIT_MONSTER;
}

bool sInTownOrNowhere(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom == nullptr || DungeonIsRoomInTown(hRoom);
}

// The town rule: the skill in use goes and a player stands again.
void sRefuseInTown(SGAMEDATA* ptGame, HUNIT hUnit)
{
    UnitSetUsedSkill(hUnit, nullptr);
    SkillsSetPlayerNeutral(ptGame, hUnit);
}

bool sIsTargetable(HUNIT hTarget)
{
    const uint32_t dwMask =
        UnitGetType(hTarget) == UNIT_MONSTER ? sgcTargetableFlag | sgcAttackableFlag : sgcTargetableFlag;
    return (hTarget->dwFlags & dwMask) != 0;
}

// The unit has the skill at a level above 0: the skill in use of that id,
// else its own or item-granted record of the id.
bool sOwnsSkill(HUNIT hUnit, int32_t nSkill)
{
    const HSKILL hUsed = UnitGetUsedSkill(hUnit);
    if (hUsed != nullptr && SkillsGetData(hUsed) != nullptr && SkillsGetData(hUsed)->wSkillId == nSkill &&
        SkillsGetLevel(hUnit, hUsed, 1) > 0)
    {
        return true;
    }
    const HSKILL hSkill = SkillsGetSkillById(hUnit, nSkill);
    return hSkill != nullptr && SkillsGetLevel(hUnit, hSkill, 1) > 0;
}

int32_t sDelay(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nLevel)
{
    return ptRow->nDelay >= 0 ? SkillsEvalCalc(hUnit, ptRow->nDelay, ptRow->wSkillId, nLevel) : 0;
}

// A player whose cooldown runs may not start a skill with a delay.
bool sCoolingDown(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nLevel)
{
    return UnitGetType(hUnit) == UNIT_PLAYER && StatsGetState(hUnit, STATE_COOLDOWN) &&
           sDelay(hUnit, ptRow, nLevel) > 0;
}

bool sLineOfSightClear(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow)
{
    if (ptRow->nLineOfSight == 0)
    {
        return true;
    }
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetAimPoint(ptGame, hUnit, &nX, &nY))
    {
        return true;
    }
    if (ptRow->nLineOfSight >= sgcLineOfSightMasks.size())
    {
        return false;
    }
    // The line runs from the aim point to the caster: the footprints of the
    // caster and of the unit it aims at lie on its ends and must not block
    // it (the player and monster masks would refuse every cast). They are
    // lifted for the test and stamped back.
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    const bool bLiftedSelf = PathRemoveUnitCollision(hUnit, 0) != 0;
    const bool bLiftedTarget = hTarget != nullptr && hTarget != hUnit && UnitGetRoom(hTarget) != nullptr &&
                               PathRemoveUnitCollision(hTarget, 0) != 0;
    const bool bClear = SkillsIsLineClearToUnit(nX, nY, hUnit, sgcLineOfSightMasks[ptRow->nLineOfSight]) != 0;
    if (bLiftedTarget)
    {
        PathAddUnitCollision(hTarget);
    }
    if (bLiftedSelf)
    {
        PathAddUnitCollision(hUnit);
    }
    return bClear;
}

// The start slot of the row, empty when outside the start chart.
PTSKILLSTARTFUNC sStartHandler(const SSKILLSTATS* ptRow)
{
    return SkillsChartHandler(SkillsGetStartChart(), ptRow->nSrvStFunc);
}

// The server missile of the do step: from the unit toward its target, or,
// for an item-event cast with a target point, from the target onward.
void sFireServerMissile(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill,
                        int32_t nLevel, bool bItemEvent)
{
    const auto pfnFire = sHasFlag(ptRow, SKILLFLAG_LOB) ? SkillsCreateLobMissile : SkillsCreateMissile;
    int32_t nX = 0;
    int32_t nY = 0;
    if (bItemEvent && SkillsGetAimPoint(ptGame, hUnit, &nX, &nY))
    {
        const int32_t nUnitX = UnitGetPosX(hUnit);
        const int32_t nUnitY = UnitGetPosY(hUnit);
        pfnFire(ptGame, ptRow->nSrvMissile, hUnit, nSkill, nLevel, nX - nUnitX, nY - nUnitY, 2 * nX - nUnitX,
                2 * nY - nUnitY, 0);
        return;
    }
    pfnFire(ptGame, ptRow->nSrvMissile, hUnit, nSkill, nLevel, 0, 0, 0, 0, 0);
}

} // namespace

const SKILLSTARTCHART& SkillsGetStartChart()
{
    return *sgptStartChart.load(std::memory_order_relaxed);
}

const SKILLDOCHART& SkillsGetDoChart()
{
    return *sgptDoChart.load(std::memory_order_relaxed);
}

void SkillsSetStartChart(const SKILLSTARTCHART* ptChart)
{
    sgptStartChart.store(ptChart != nullptr ? ptChart : &sgSkillSrvStFuncTable, std::memory_order_relaxed);
}

void SkillsSetDoChart(const SKILLDOCHART* ptChart)
{
    sgptDoChart.store(ptChart != nullptr ? ptChart : &sgSkillSrvDoFuncTable, std::memory_order_relaxed);
}

void SkillsSetPlayerNeutral(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (UnitGetType(hUnit) == UNIT_PLAYER)
    {
        StartModeXY(ptGame, hUnit, nullptr, PMODE_TOWNNEUTRAL, 0, 0, 1);
    }
}

bool SkillsGetAimPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnX, int32_t* pnY)
{
    *pnX = 0;
    *pnY = 0;
    if (hUnit == nullptr)
    {
        return false;
    }
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget != nullptr)
    {
        *pnX = UnitGetPosX(hTarget);
        *pnY = UnitGetPosY(hTarget);
    }
    else if (!UnitIsStaticType(UnitGetType(hUnit)) && hUnit->hPath != nullptr)
    {
        *pnX = PathGetTargetX(hUnit->hPath);
        *pnY = PathGetTargetY(hUnit->hPath);
    }
    return *pnX != 0 && *pnY != 0;
}

int32_t SkillsStartUnitSkill(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HSKILL hSkill = hUnit != nullptr ? UnitGetUsedSkill(hUnit) : nullptr;
    if (hSkill == nullptr)
    {
        return 0;
    }
    const SSKILLSTATS* ptRow = SkillsGetData(hSkill);
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget != nullptr)
    {
        if (ptRow == nullptr)
        {
            SkillsSetPlayerNeutral(ptGame, hUnit);
            return 0;
        }
        const int32_t nSkill = ptRow->wSkillId;
        if (sHasFlag(ptRow, SKILLFLAG_TARGETABLEONLY) && !SUnitAreHostile(ptGame, hUnit, hTarget) &&
            !(sHasFlag(ptRow, SKILLFLAG_TARGETPET) &&
              SUnitIsOwnPetSkillTarget(ptGame, hUnit, hTarget, nSkill)) &&
            !(sHasFlag(ptRow, SKILLFLAG_TARGETALLY) &&
              SUnitIsPartySkillTarget(ptGame, hUnit, hTarget, nSkill)))
        {
            SkillsSetPlayerNeutral(ptGame, hUnit);
            return 0;
        }
        const bool bCorpse = UnitGetType(hTarget) == UNIT_MONSTER && UnitGetMode(hTarget) == MONMODE_DEAD;
        if (!sIsTargetable(hTarget) || bCorpse != sHasFlag(ptRow, SKILLFLAG_TARGETCORPSE))
        {
            UnitSetTargetUnit(hUnit, nullptr);
        }
    }
    const int32_t nLevel = SkillsGetLevel(hUnit, hSkill, 1);
    int32_t nCharges = 0;
    if (SkillsGetItemSkillInfo(hSkill, nullptr, nullptr, nullptr, &nCharges) && nCharges == 0)
    {
        SkillsSetPlayerNeutral(ptGame, hUnit);
        return 0;
    }
    if (ptRow != nullptr && !sHasFlag(ptRow, SKILLFLAG_INTOWN) && UnitGetRoom(hUnit) != nullptr &&
        DungeonIsRoomInTown(UnitGetRoom(hUnit)))
    {
        sRefuseInTown(ptGame, hUnit);
        return 0;
    }
    const int32_t nResult = ptRow != nullptr ? SkillsSrvStart(ptGame, hUnit, ptRow->wSkillId, nLevel, 0) : 0;
    if (nResult == 0)
    {
        SkillsSetPlayerNeutral(ptGame, hUnit);
    }
    return nResult;
}

int32_t SkillsSrvStart(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bFree)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptGame == nullptr || hUnit == nullptr || UnitGetRoom(hUnit) == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    if (!bFree)
    {
        // The cost test, the ownership of the skill and the cooldown: a start
        // that reaches here by a repeat or on arrival is checked as well.
        if (!SkillsCheckCost(hUnit) || (sIsActor(hUnit) && !sOwnsSkill(hUnit, nSkill)) ||
            sCoolingDown(hUnit, ptRow, nLevel))
        {
            return 0;
        }
    }
    if (!sHasFlag(ptRow, SKILLFLAG_INTOWN) && sInTownOrNowhere(hUnit))
    {
        sRefuseInTown(ptGame, hUnit);
        return 0;
    }
    if (!sLineOfSightClear(ptGame, hUnit, ptRow))
    {
        return 0;
    }
    if (ptRow->nSrvStFunc < 0 || ptRow->nSrvStFunc >= SKILL_START_SLOTS)
    {
        return 0;
    }
    int32_t nResult = 1;
    const PTSKILLSTARTFUNC pfnStart = sStartHandler(ptRow);
    if (pfnStart != nullptr)
    {
        nResult = pfnStart(ptGame, hUnit, nSkill, nLevel);
        if (nResult == 0)
        {
            return 0;
        }
        if (!sHasFlag(ptRow, SKILLFLAG_USEMANAONDO) && !bFree)
        {
            SkillsPayCost(ptGame, hUnit, nSkill, nLevel);
        }
    }
    if (sHasFlag(ptRow, SKILLFLAG_PERIODIC))
    {
        EventRemoveUnitEvents(ptGame, hUnit, sgcPeriodicEvent, 0);
    }
    return nResult;
}

int32_t SkillsSrvDo(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bCosts,
                    BOOL bItemSkill, BOOL bItemEvent)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptGame == nullptr || hUnit == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    const bool bActor = sIsActor(hUnit);
    if (bActor)
    {
        const HSKILL hUsed = UnitGetUsedSkill(hUnit);
        if (hUsed != nullptr && (SkillsGetFlags(hUsed) & sgcSkillMovesFlag) == 0 &&
            !sHasFlag(ptRow, SKILLFLAG_INTOWN) && sInTownOrNowhere(hUnit))
        {
            sRefuseInTown(ptGame, hUnit);
            return 0;
        }
        if (!bItemSkill && !sOwnsSkill(hUnit, nSkill))
        {
            return 0;
        }
    }
    if (ptRow->nSrvDoFunc < 0 || ptRow->nSrvDoFunc >= SKILL_DO_SLOTS)
    {
        return 0;
    }
    const bool bUseManaOnDo = sHasFlag(ptRow, SKILLFLAG_USEMANAONDO);
    if (bActor && bUseManaOnDo && !SkillsCanPay(hUnit, nSkill, nLevel))
    {
        return 0;
    }
    const bool bItemEventCast = bItemSkill && bItemEvent;
    const int32_t nSlot = bItemEventCast && ptRow->nItemEffect > 1 ? ptRow->nItemEffect : ptRow->nSrvDoFunc;
    const PTSKILLDOFUNC pfnDo = SkillsChartHandler(SkillsGetDoChart(), nSlot);
    int32_t nResult = pfnDo != nullptr ? pfnDo(ptGame, hUnit, nSkill, nLevel) : 0;

    if (DataTablesGetMissileStats(ptRow->nSrvMissile) != nullptr)
    {
        if (bActor)
        {
            hUnit->dwFlags |= sgcSkillDoneFlag;
        }
        sFireServerMissile(ptGame, hUnit, ptRow, nSkill, nLevel, bItemEventCast);
        nResult = 1;
    }
    else if (nResult == 0)
    {
        return 0;
    }
    if (!bCosts)
    {
        return nResult;
    }
    if (bActor)
    {
        if (sStartHandler(ptRow) == nullptr || bUseManaOnDo)
        {
            SkillsPayCost(ptGame, hUnit, nSkill, nLevel);
        }
        if (sHasFlag(ptRow, SKILLFLAG_DECQUANT))
        {
            SkillsUseQuantity(ptGame, hUnit);
        }
    }
    const int32_t nDelay = sDelay(hUnit, ptRow, nLevel);
    if (nDelay > 0 && UnitGetType(hUnit) == UNIT_PLAYER &&
        !(ptRow->nAnim == PMODE_SEQUENCE && hUnit->nSeqPosition >= sgcFirstSequenceFrame))
    {
        SkillsSetDelay(ptGame, hUnit, nDelay);
    }
    return nResult;
}

void SkillsDoUnitSkill(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HSKILL hSkill = hUnit != nullptr ? UnitGetUsedSkill(hUnit) : nullptr;
    const SSKILLSTATS* ptRow = SkillsGetData(hSkill);
    if (ptRow == nullptr)
    {
        return;
    }
    const int32_t nSkill = ptRow->wSkillId;
    const int32_t nLevel = SkillsGetLevel(hUnit, hSkill, 1);
    SkillsSrvDo(ptGame, hUnit, nSkill, nLevel, 1, 0, 0);
    SkillsSchedulePeriodic(ptGame, hUnit, nSkill, nLevel, 0);
}

int32_t SkillsCallDoFunc(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSlot, int32_t nSkill, int32_t nLevel)
{
    const PTSKILLDOFUNC pfnDo = SkillsChartHandler(SkillsGetDoChart(), nSlot);
    return pfnDo != nullptr ? pfnDo(ptGame, hUnit, nSkill, nLevel) : SKILLS_NO_HANDLER;
}
