// Monster modes: the one mode change, the mode and event tables, the path of
// a mode change and the handlers that start, step and end each mode.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/MONSTER/MonsterModeInternal.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Path types a mode change uses.
constexpr int32_t PATHTYPE_MOVE = 13;
// Second attempt for the types in sgcWallFollowTypes when their own search yields no steps.
constexpr int32_t PATHTYPE_WALLFOLLOW = 15;
constexpr int32_t PATHTYPE_KNOCKBACK = 8;
// Path types that get one more search as wall following when they find no steps. A type that is
// not listed, such as knockback, is left with its empty path.
constexpr int32_t sgcWallFollowTypes[] = {2, 7, 9, PATHTYPE_MOVE};
constexpr int32_t sgcPathTargetDistance = 20;
// Used when a moving mode has a distance of 0 from both its parameter and the one-time override.
constexpr int32_t sgcDefaultDistance = 5;
// Upper bound for a stored override, so that the value fits the uint8_t it is kept in.
constexpr int32_t sgcMaxNextDistance = 77;
constexpr int32_t sgcTargetModeUnit = 10;

// Unit flags of the mode code.
constexpr uint32_t UNITFLAG_SKILLDONE = 0x40;
// With this flag a mode missile is fired at the monster's own level instead of one taken from the
// difficulty.
constexpr uint32_t UNITFLAG_MISSILELEVEL = 0x200;
constexpr uint32_t UNITFLAG_MODESET = 0x80000;
constexpr uint32_t UNITFLAG_OVERHEADEND = 0x100;

constexpr uint32_t SKILLFLAG_FOLLOWPATH = 0x1;
constexpr uint32_t SKILLFLAG_ARRIVED = 0x2;
// The velocity list is looked up with 0x4000 and created with 0x4004. The second value contains
// the first, and the two must keep sharing that bit if a list made here is to be found again.
constexpr uint32_t STATLIST_VELOCITY = 0x4000;
constexpr uint32_t STATLIST_VELOCITY_NEW = 0x4004;

constexpr int32_t EVENT_OVERHEAD = 6;
constexpr int32_t EVENT_SKILLTIMER = 8;
constexpr int32_t EVENT_ITEMSKILLTIMER = 9;

// Fixed start of the scatter seed. Only the unit id is mixed in, so a given monster repeats the
// same pattern of extra missiles each time.
constexpr uint32_t sgcExtraMissileSeed = 0x53454953;

// {moves, stands, moves when the class's column for the mode is set}.
struct SMONMODEMOVE
{
    // Moves for every class, without a look at the class's rows.
    bool bMoves;
    // Stands for every class; it is tested before bByColumn and wins over it.
    bool bStands;
    // Leaves the answer to the class: the mode's bit in dwMoveModes decides.
    bool bByColumn;
};
// Indexed by mode, so the order of the rows must follow the mode numbers. The extra handler rows
// from 16 up have no entry, because they are rows and not modes.
constexpr std::array<SMONMODEMOVE, NUM_MONSTERMODES> sgcMonModeMoveTable{{
    /* 0 DT */ {false, true, false},
    /* 1 NU */ {false, true, false},
    /* 2 WL */ {true, false, false},
    /* 3 GH */ {false, true, false},
    /* 4 A1 */ {false, false, true},
    /* 5 A2 */ {false, false, true},
    /* 6 BL */ {false, true, false},
    /* 7 SC */ {false, false, true},
    /* 8 S1 */ {false, false, true},
    /* 9 S2 */ {false, false, true},
    /* 10 S3 */ {false, false, true},
    /* 11 S4 */ {false, false, true},
    /* 12 DD */ {false, true, false},
    /* 13 KB */ {true, false, false},
    /* 14 SQ */ {true, false, false},
    /* 15 RN */ {true, false, false},
}};

// The type is checked before uTypeData is read as monster data, so a null unit or a unit of
// another type gives null. sRow and sModeInfo rest on this check.
SMONSTERDATA* sData(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
}

const SMONSTERSTATS* sRow(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sData(hUnit);
    return ptData != nullptr ? ptData->ptMonsterStats : nullptr;
}

SMONMODEINFO* sModeInfo(HUNIT hUnit)
{
    SMONSTERDATA* ptData = sData(hUnit);
    return ptData != nullptr ? ptData->ptModeInfo : nullptr;
}

// A monster made without its class's rows has no skill list to clear.
void sClearUsedSkill(HUNIT hUnit)
{
    if (hUnit != nullptr && hUnit->ptSkillList != nullptr)
    {
        UnitSetUsedSkill(hUnit, nullptr);
    }
}

// The unit itself must not be null here; only a missing skill list is covered.
HSKILL sUsedSkill(HUNIT hUnit)
{
    return hUnit->ptSkillList != nullptr ? UnitGetUsedSkill(hUnit) : nullptr;
}

bool sIsDyingMode(int32_t eMode)
{
    return eMode == MONMODE_DEATH || eMode == MONMODE_DEAD;
}

// A frozen monster is held back only while it lives. A dead one is let through so that its death
// can run to its end even when it died frozen.
bool sHeldBack(HUNIT hUnit)
{
    return StatsGetState(hUnit, STATE_FROZEN) != 0 && !SUnitIsDead(hUnit);
}

// Each bit of dwModes stands for one mode, and the shift binds before the mask: with dwModes 0x0B,
// mode 3 gives 0x0B >> 3 = 1, so the animation exists, while mode 2 gives 2 & 1 = 0. A class
// without a row counts as having no animation.
bool sHasAnim(HUNIT hUnit, int32_t eMode)
{
    const SMONSTERSTATS2* ptRow = MonsterGetStats2Row(hUnit->nClass);
    return ptRow != nullptr && (ptRow->dwModes >> eMode & 1) != 0;
}

int32_t sNow(const SGAMEDATA* ptGame)
{
    return static_cast<int32_t>(ptGame->dwFrame);
}

// Pending AI events are removed first, so a new time replaces the old one and the monster does not
// think twice.
void sScheduleAi(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrame)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_AI, nFrame, 0, 0);
}

// Calls the AI directly and not through MonModeRunEvent, so the test for a frozen monster has to
// be made here as well.
void sRunAiNow(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (!sHeldBack(hUnit))
    {
        AIThink(ptGame, hUnit, 0, 0);
    }
}

void sStepPath(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnReport)
{
    // A unit without a path reports 2, the value the callers take as the end of the path. A walk
    // without a path therefore ends instead of running on forever.
    const int32_t nReport = hUnit->hPath != nullptr ? SUnitStepUnit(ptGame, hUnit) : 2;
    if (pnReport != nullptr)
    {
        *pnReport = nReport;
    }
}

// Back to neutral after a mode that could not start or has no row: nothing
// for a dead monster unless the request was a dying mode.
int32_t sFallBackToNeutral(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eRequested)
{
    sClearUsedSkill(hUnit);
    if (!sIsDyingMode(eRequested) && SUnitIsDead(hUnit))
    {
        return 0;
    }
    // The start handler is called directly. Going through MonModeSetMode would loop without end
    // for a monster that has no row, since that function comes back here when the lookup fails.
    SMONSTERMODEPARAM tNeutral{};
    tNeutral.eMode = MONMODE_NEUTRAL;
    tNeutral.hMonster = hUnit;
    return MonModeStartNeutral(ptGame, &tNeutral);
}

// A mode event whose row has no handler: a living monster stands; a dead one
// stays dead, and the rest of its dying mode's events go (a corpse whose
// death mode ended early would otherwise stand up at the mode's end).
void sEndModeWithoutHandler(SGAMEDATA* ptGame, HUNIT hUnit)
{
    sClearUsedSkill(hUnit);
    if (SUnitIsDead(hUnit))
    {
        EventCancelModeEvents(ptGame, hUnit);
        return;
    }
    sFallBackToNeutral(ptGame, hUnit, hUnit->nMode);
}

// The monster keeps one velocity list, which is overwritten at each change, so bonuses from
// successive modes do not add up. The animation rate and speed are worked out again after the stat
// is set, because they would otherwise still reflect the old value.
void sSetVelocity(HUNIT hUnit, int32_t nVelocity)
{
    SSTATLIST* ptList = StatsGetListByFlags(hUnit, STATLIST_VELOCITY);
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(hUnit->hPool, STATLIST_VELOCITY_NEW, 0, hUnit->eType, hUnit->dwUnitId);
        StatsAttachList(hUnit, ptList, 1);
    }
    StatsSetListStat(ptList, STAT_VELOCITY_PERCENT, nVelocity, 0);
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
}

void sCountPathResult(SGAMEDATA* ptGame, int32_t nResult)
{
    // The counters are indexed by the path type returned; keep inside them.
    if (nResult >= 0 && nResult < NUM_MONMODES)
    {
        ++ptGame->dwMonModeStats[nResult];
    }
    // Result 0 comes from a mode without a path: it raises counter 0 but is not a sample. A result
    // beyond the counters still counts as a sample.
    if (nResult != 0)
    {
        ++ptGame->dwStatSamples;
    }
}

// Fires a number of further missiles around the target, each at one of the four corners 5 away in
// x and y. The number comes from the class's AI parameters for the difficulty, and 0 or less fires
// none.
void sFireExtraMissiles(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nMissile, int32_t nDifficulty)
{
    HPATH hPath = hUnit->hPath;
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    if (hPath == nullptr || ptRow == nullptr)
    {
        return;
    }
    // The target position is read once, before the loop points the path elsewhere; otherwise each
    // offset would be added to the last scattered point.
    const HUNIT hTarget = PathGetTargetUnit(hPath);
    const int32_t nTargetX = hTarget != nullptr ? UnitGetPosX(hTarget) : PathGetTargetX(hPath);
    const int32_t nTargetY = hTarget != nullptr ? UnitGetPosY(hTarget) : PathGetTargetY(hPath);
    SSEED tSeed{};
    SeedInit(&tSeed, sgcExtraMissileSeed);
    SeedSet(&tSeed, SeedGetLow(&tSeed), hUnit->dwUnitId);
    int32_t nDx = 5;
    int32_t nDy = 5;
    const int32_t nCount = ptRow->nAiParam[2][nDifficulty];
    // The signs carry over from one missile to the next. Starting at (5, 5), an odd first draw and
    // an even second give (-5, 5); two odd draws after that give (5, -5).
    for (int32_t n = 0; n < nCount; ++n)
    {
        if (SeedNextRandom(&tSeed) & 1)
        {
            nDx = -nDx;
        }
        if (SeedNextRandom(&tSeed) & 1)
        {
            nDy = -nDy;
        }
        PathSetTargetPos(hPath, nTargetX + nDx, nTargetY + nDy);
        SkillsCreateMissile(ptGame, nMissile, hUnit, 0, 1, 0, 0, nTargetX + nDx, nTargetY + nDy, 0);
    }
    // The loop aimed the path at bare points, so the target unit is put back for whatever follows
    // it next.
    if (hTarget != nullptr)
    {
        PathSetTargetUnit(hPath, hTarget);
    }
}

// The missile or melee hit of an action frame.
void sActionHit(SGAMEDATA* ptGame, HUNIT hUnit, bool bMoving)
{
    // A negative number means that the mode has no missile, and the action is then a melee hit.
    const int32_t nMissile = MonsterGetModeMissile(hUnit, bMoving);
    if (nMissile >= 0)
    {
        const SDIFFICULTYLEVEL* ptLevel = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
        // Without the flag the level is the difficulty's skill bonus plus 1: a bonus of 3 gives
        // level 4, and a missing difficulty row gives level 1, never 0.
        const int32_t nLevel = (hUnit->dwFlags & UNITFLAG_MISSILELEVEL) != 0
                                   ? StatsGetUnitStat(hUnit, STAT_LEVEL, 0)
                                   : (ptLevel != nullptr ? ptLevel->nMonsterSkillBonus : 0) + 1;
        const HUNIT hMissile = SkillsCreateMissile(ptGame, nMissile, hUnit, 0, nLevel, 0, 0, 0, 0, 0);
        // The extra missiles follow only when the first one could be made.
        if (hMissile != nullptr && MonsterGetBaseId(hUnit) == MONSTER_RESERVED63)
        {
            sFireExtraMissiles(ptGame, hUnit, nMissile, ptGame->bDifficulty);
        }
        return;
    }
    // The queued hit is applied after the swing and needs a target unit; a path aimed at a point
    // gets only the swing.
    MonsterDoMeleeHit(ptGame, hUnit);
    const HUNIT hTarget = hUnit->hPath != nullptr ? PathGetTargetUnit(hUnit->hPath) : nullptr;
    if (hTarget != nullptr)
    {
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    }
}

// The skill's do step when its path has brought it to the target.
bool sFollowSkillPath(SGAMEDATA* ptGame, HUNIT hUnit, HSKILL hSkill)
{
    // True means that the skill's do step has already run in this call. False covers both a skill
    // that does not follow its path and one that is still on its way, so the callers decide for
    // themselves whether to do the skill.
    if ((SkillsGetFlags(hSkill) & SKILLFLAG_FOLLOWPATH) == 0)
    {
        return false;
    }
    // The target may have moved since the last frame, so the path is aimed again before the step
    // is taken.
    SUnitUpdatePathTarget(ptGame, hUnit);
    int32_t nReport = 0;
    sStepPath(ptGame, hUnit, &nReport);
    if (nReport != 2)
    {
        return false;
    }
    // The arrival is marked before the do step, so that the skill code can see it while it runs.
    SkillsSetFlags(hSkill, SkillsGetFlags(hSkill) | SKILLFLAG_ARRIVED);
    SkillsDoUnitSkill(ptGame, hUnit);
    return true;
}

// A move whose first step would end it, because the path has no steps or
// the monster already stands within reach of its target unit, does not
// start: otherwise it would end on its first frame and think again at once.
bool sCanTakeFirstStep(HUNIT hUnit)
{
    return hUnit->hPath != nullptr && PathGetNumSteps(hUnit->hPath) > 0 &&
           (PathGetTargetUnit(hUnit->hPath) == nullptr || !PathIsAtTarget(hUnit));
}

// Does nothing on purpose. With a null entry in its place, event 1 would take the route for a
// missing handler and send a living monster back to neutral.
int32_t sEmptyEnd(SGAMEDATA*, HUNIT, int32_t)
{
    return 1;
}

// The result 1 tells MonModeSetMode that the mode has started; 0 would make it fall back to
// neutral.
int32_t sStartAsMode(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam, int32_t eMode)
{
    SUnitSetMode(ptGame, ptParam->hMonster, eMode);
    return 1;
}

// Each row holds the start handler, the handler of event 0, the handler of event 1 and a flag. A
// flag of 0 means that MonModeSetMode sets up neither frame updates nor mode events. A null event
// handler makes a living monster stand. Rows 0 to 15 are reached by mode number, and the later
// ones only through sgcMonClassRows.
constexpr std::array<SMONMODEENTRY, NUM_MONMODE_ROWS> sgcMonModeTable{{
    /* 0 DT */ {MonModeStartDeath, MonModeDeathFrame, MonModeEndDeathRow, 1},
    /* 1 NU */ {MonModeStartNeutral, MonModeEventNull, nullptr, 0},
    /* 2 WL */ {MonModeStartWalk, MonModeWalkFrame, nullptr, 1},
    /* 3 GH */ {MonModeStartGetHit, MonModeEventNull, MonModeEndAction, 1},
    /* 4 A1 */ {MonModeStartAction, MonModeActionFrame, MonModeEndAction, 1},
    /* 5 A2 */ {MonModeStartAction, MonModeActionFrame, MonModeEndAction, 1},
    /* 6 BL */ {MonModeStartBlock, MonModeEventNull, MonModeEndAction, 1},
    /* 7 SC */ {MonModeStartAction, MonModeActionFrame, MonModeEndAction, 1},
    /* 8 S1 */ {MonModeStartAction, MonModeActionFrame, MonModeEndAction, 1},
    /* 9 S2 */ {MonModeStartAction, MonModeActionFrame, MonModeEndAction, 1},
    /* 10 S3 */ {MonModeStartSkill3, MonModeSkill3Frame, sEmptyEnd, 0},
    /* 11 S4 */ {MonModeStartSkill4, MonModeEventNull, nullptr, 0},
    /* 12 DD */ {MonModeStartDead, MonModeEventNull, nullptr, 0},
    /* 13 KB */ {MonModeStartKnockback, MonModeKnockbackFrame, MonModeEndKnockback, 1},
    /* 14 SQ */ {MonModeStartSequence, MonModeSequenceFrame, MonModeEndAction, 1},
    /* 15 RN */ {MonModeStartRun, MonModeRunFrame, nullptr, 1},
    /* 16 */ {MonModeStartAction, MonModeActionFrame, MonModeEndAction, 1},
    /* 17 */ {MonModeStartAction, MonModeActionFrame, MonModeEndAction, 1},
    /* 18 */ {MonModeStartAction, MonModeActionFrame, MonModeEndChainSkill1, 1},
    /* 19 */ {MonModeStartAction, MonModeActionFrame, MonModeEndChainSkill1B, 1},
    /* 20 */ {MonModeStartAction, MonModeActionFrame, MonModeEndAction, 1},
}};
static_assert(sgcMonModeTable.size() == NUM_MONMODE_ROWS);

// The classes whose modes take another row when their row asks for it.
struct SMONCLASSROW
{
    int32_t nClass;
    int32_t eMode;
    // Either one of the extra rows or the row of another mode, as in the entries that send
    // MONMODE_SKILL3 to MONMODE_CAST.
    int32_t nRow;
};
// Only the handlers change, not the mode. Class 403 in MONMODE_ATTACK1 takes row 18: it starts and
// hits like any action, but its end leads into MONMODE_SKILL1. Class 243 in MONMODE_SKILL4 takes
// row 16 and so gets mode events, which row 11 does not ask for.
constexpr SMONCLASSROW sgcMonClassRows[] = {
    {243, MONMODE_SKILL4, 16},           {333, MONMODE_SKILL4, 16},
    {243, MONMODE_SKILL3, 17},           {333, MONMODE_SKILL3, 17},
    {403, MONMODE_ATTACK1, 18},          {403, MONMODE_ATTACK2, 18},
    {403, MONMODE_SKILL1, 19},           {403, MONMODE_SKILL2, 19},
    {417, MONMODE_SKILL4, 20},           {418, MONMODE_SKILL4, 20},
    {543, MONMODE_SKILL3, MONMODE_CAST}, {544, MONMODE_SKILL3, MONMODE_CAST},
    {570, MONMODE_SKILL3, MONMODE_CAST},
};

// Indexed by event number. MonModeRunEvent ignores a null entry, so an event without work for
// monsters needs no handler.
constexpr std::array<PFNMONEVENT, NUM_EVENTTYPES> sgcMonEventTable{{
    /* 0 */ MonModeOnEvent0,
    /* 1 */ MonModeOnEvent1,
    /* 2 */ AIThink,
    /* 3 */ MonModeRegenEvent,
    /* 4 */ nullptr,
    /* 5 */ SkillsStateActiveEvent,
    /* 6 */ MonModeOverheadEvent,
    /* 7 */ MonUniqueOnTimedEvent,
    /* 8 */ SkillsPeriodicEvent,
    /* 9 */ SkillsItemPeriodicEvent,
    /* 10 */ MonModeClearCommandEvent,
    /* 11 */ nullptr,
    /* 12 */ MonModeExpireStatLists,
    /* 13 */ nullptr,
    /* 14 */ nullptr,
}};
static_assert(sgcMonEventTable.size() == NUM_EVENTTYPES);

// The events that run while the AI is held back.
bool sRunsWhileHeld(int32_t eEvent)
{
    // A frozen monster thus still regenerates, runs its state and periodic skill events and has
    // its timed stat lists expire, while mode frames, mode ends and AI events are passed over.
    return eEvent == 3 || eEvent == 4 || eEvent == 5 || eEvent == 8 || eEvent == 12;
}

} // namespace

const std::array<SMONMODEENTRY, NUM_MONMODE_ROWS>& MonModeGetTable()
{
    return sgcMonModeTable;
}

const std::array<PFNMONEVENT, NUM_EVENTTYPES>& MonModeGetEventTable()
{
    return sgcMonEventTable;
}

// Decides both whether a mode gets a path and whether it is updated every frame, so the two stay
// in step. A mode outside the table does not move.
BOOL MonModeMoves(HUNIT hMonster, int32_t eMode)
{
    if (eMode < 0 || eMode >= NUM_MONSTERMODES)
    {
        return 0;
    }
    const SMONMODEMOVE& tMove = sgcMonModeMoveTable[static_cast<size_t>(eMode)];
    if (tMove.bMoves)
    {
        return 1;
    }
    // A by-column mode also needs a unit with a stats row; without one the monster is taken to
    // stand.
    if (tMove.bStands || !tMove.bByColumn || hMonster == nullptr || sRow(hMonster) == nullptr)
    {
        return 0;
    }
    const SMONSTERSTATS2* ptRow2 = MonsterGetStats2Row(hMonster->nClass);
    // One bit per mode: dwMoveModes 0x100 makes mode 8 move, while mode 7 gives 0x100 >> 7 = 2,
    // whose low bit is 0.
    return ptRow2 != nullptr && (ptRow2->dwMoveModes >> eMode & 1) != 0;
}

// Returns null for a unit without a stats row and for a mode out of range, and the callers must
// handle that. The range test is on modes, so rows from 16 up cannot be asked for directly.
const SMONMODEENTRY* MonModeLookupRow(HUNIT hMonster, int32_t eMode)
{
    const SMONSTERSTATS* ptRow = sRow(hMonster);
    if (ptRow == nullptr)
    {
        return nullptr;
    }
    if (eMode < 0 || eMode >= NUM_MONSTERMODES)
    {
        PaluWriteLog("Invalid monster mode.  Class:%d  Mode:%d", hMonster->nClass, eMode);
        return nullptr;
    }
    int32_t nRow = eMode;
    // The class list is searched only when the stats row asks for it; a listed class without that
    // setting keeps the plain row of its mode.
    if (ptRow->nSplGetModeChart != 0)
    {
        for (const SMONCLASSROW& tClassRow : sgcMonClassRows)
        {
            if (tClassRow.nClass == hMonster->nClass && tClassRow.eMode == eMode)
            {
                nRow = tClassRow.nRow;
                break;
            }
        }
    }
    return ChartGetRow(sgcMonModeTable, nRow);
}

BOOL MonModeInitParam(HUNIT hMonster, int32_t eMode, SMONSTERMODEPARAM* ptParam)
{
    // Modes come from the tables too, so one outside the table is refused
    // rather than trusted.
    if (eMode < 0 || eMode >= NUM_MONSTERMODES)
    {
        // On refusal the parameter is left untouched, so a caller that goes on regardless must
        // have initialised it itself.
        PaluWriteLog("Invalid monster mode.  Class:%d  Mode:%d", hMonster != nullptr ? hMonster->nClass : -1,
                     eMode);
        return 0;
    }
    // The used skill is dropped here, so a caller that wants the new mode to use a skill has to
    // set it after this call.
    sClearUsedSkill(hMonster);
    *ptParam = SMONSTERMODEPARAM{};
    ptParam->eMode = eMode;
    ptParam->hMonster = hMonster;
    // A default the caller may replace before MonModeSetMode. The target and position are left
    // empty and must also be filled in by the caller.
    ptParam->bPathKind = MonModeMoves(hMonster, eMode) ? MONMODE_PATH_MOVE : MONMODE_PATH_NONE;
    return 1;
}

// Makes the path for a moving mode and returns the path type that was tried last, not whether it
// found any steps. The monster must have a path, which is not checked here.
int32_t MonModeUpdatePath(HUNIT hMonster, SMONMODEINFO* ptModeInfo, int32_t nPathType, int32_t nDistance)
{
    HPATH hPath = hMonster->hPath;
    PathSetDistMax(hPath, nDistance);
    const HUNIT hTarget = PathGetTargetUnit(hPath);
    const int32_t nX = PathGetTargetX(hPath);
    const int32_t nY = PathGetTargetY(hPath);
    // The retry marks belong to one target. When the unit or the position differs from the last
    // one, they start again from zero.
    if (hTarget != ptModeInfo->hLastTarget || nX != ptModeInfo->nLastTargetX ||
        nY != ptModeInfo->nLastTargetY)
    {
        ptModeInfo->hLastTarget = hTarget;
        ptModeInfo->nLastTargetX = nX;
        ptModeInfo->nLastTargetY = nY;
        ptModeInfo->bRetry[0] = 0;
        ptModeInfo->bRetry[1] = 0;
    }
    PathSetType(hPath, nPathType);
    PathUpdate(hPath, hMonster, 0);
    if (PathGetNumSteps(hPath) > 0)
    {
        UnitMarkChanged(hMonster);
        hMonster->dwFlags |= UNITFLAG_SENDUPDATE;
        ptModeInfo->bRetry[0] = 0;
        ptModeInfo->bRetry[1] = 0;
        return nPathType;
    }
    // A listed type that found nothing is tried once more as wall following: type 13 without steps
    // returns 15, even if the second search is empty too. Type 8 returns 8 with no second search.
    for (const int32_t nType : sgcWallFollowTypes)
    {
        if (nType == nPathType)
        {
            UnitMarkChanged(hMonster);
            hMonster->dwFlags |= UNITFLAG_SENDUPDATE;
            PathSetType(hPath, PATHTYPE_WALLFOLLOW);
            PathUpdate(hPath, hMonster, 0);
            return PATHTYPE_WALLFOLLOW;
        }
    }
    return nPathType;
}

// Runs a mode change in a fixed order: refuse or record, make the path, call the start handler,
// then set velocity and events. The path comes first because walk, run and moving actions refuse
// to start when it has no steps. The result is 0 when the change was refused or the monster ended
// up neutral instead.
int32_t MonModeSetMode(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam, BOOL bClearSkill)
{
    HUNIT hMonster = ptParam->hMonster;
    SMONSTERDATA* ptData = sData(hMonster);
    if (ptData == nullptr)
    {
        return 0;
    }
    // The damage code may ask for a reaction while the monster may not be
    // interrupted: the request is refused.
    if (StatsGetState(hMonster, STATE_UNINTERRUPTABLE))
    {
        PaluWriteLog("Monster mode change refused while uninterruptible.  Class:%d  Mode:%d",
                     hMonster->nClass, ptParam->eMode);
        return 0;
    }
    if (!SUnitIsDead(hMonster))
    {
        PathAddUnitCollision(hMonster);
    }
    // nLastMode remembers the mode being left, and neutral is never recorded, so the last real
    // mode survives a pause.
    if (hMonster->nMode != MONMODE_NEUTRAL)
    {
        int32_t nCurrent = hMonster->nMode;
        const int32_t nLast = ptData->nLastMode;
        // A stored value at or past the number of modes carries a mode shifted up by that number:
        // with 16 modes, 20 stands for mode 4. It takes precedence over the mode being left.
        if (nLast >= NUM_MONSTERMODES)
        {
            nCurrent = nLast - NUM_MONSTERMODES;
        }
        else if (nLast == MONMODE_KNOCKBACK && nCurrent == MONMODE_GETHIT)
        {
            nCurrent = MONMODE_KNOCKBACK;
        }
        ptData->nLastMode = nCurrent;
    }

    const int32_t eMode = ptParam->eMode;
    SMONMODEINFO* ptInfo = ptData->ptModeInfo;
    HPATH hPath = hMonster->hPath;
    // Get hit skips this whole block. The path keeps its target, and overrides waiting for the
    // next mode are not used up by a short reaction.
    if (eMode != MONMODE_GETHIT && hPath != nullptr && ptInfo != nullptr)
    {
        // A target unit wins over the coordinates, which are then not looked at.
        if (ptParam->hTarget != nullptr)
        {
            PathSetTargetUnit(hPath, ptParam->hTarget);
        }
        else
        {
            PathSetTargetPos(hPath, ptParam->nX, ptParam->nY);
        }
        PathSetDistance(hPath, sgcPathTargetDistance);
        // A nonzero override set by MonsterSetNextModeInfo wins over the parameter. With
        // bNextDistance 12 and a parameter of 6, this change uses 12 and the next one goes back to
        // its own parameter.
        int32_t nKind = ptInfo->nNextPathType != 0 ? ptInfo->nNextPathType : ptParam->bPathKind;
        int32_t nVelocity = ptInfo->nNextVelocity != 0 ? ptInfo->nNextVelocity : ptParam->nVelocity;
        int32_t nDistance = ptInfo->bNextDistance != 0 ? ptInfo->bNextDistance : ptParam->bDistance;
        // Cleared even when the new mode stands still, so an override applies to one change and
        // cannot leak into a later one.
        ptInfo->nNextPathType = 0;
        ptInfo->nNextVelocity = 0;
        ptInfo->bNextDistance = 0;
        int32_t nResult = 0;
        int32_t nTargetState = -1;
        if (nKind == MONMODE_PATH_NONE)
        {
            nVelocity = 0;
        }
        else
        {
            if (nDistance == 0)
            {
                nDistance = sgcDefaultDistance;
            }
            // MONMODE_PATH_MOVE is a general request for movement and is turned into a real path
            // type here. Any other kind is already a path type and is passed on unchanged.
            if (nKind == MONMODE_PATH_MOVE)
            {
                nKind = PATHTYPE_MOVE;
            }
            nResult = MonModeUpdatePath(hMonster, ptInfo, nKind, nDistance);
            // The target state stays -1 for a mode without a path, for a path aimed at a point and
            // for a path of type 1.
            if (nResult != 1 && PathGetTargetUnit(hPath) != nullptr)
            {
                nTargetState = sgcTargetModeUnit;
            }
        }
        ptInfo->nTargetState = nTargetState;
        ptInfo->nVelocity = nVelocity;
        sCountPathResult(ptGame, nResult);
        MonsterSetAttackStats(hMonster, eMode);
        MonUniqueOnModeEvent0(ptGame, hMonster);
    }

    const SMONMODEENTRY* ptRow = MonModeLookupRow(hMonster, eMode);
    if (ptRow == nullptr || ptRow->pfnStart == nullptr)
    {
        sFallBackToNeutral(ptGame, hMonster, eMode);
        return 0;
    }
    ChartCheckHandler(ptRow->pfnStart, "sgcMonModeTable pfnStart");
    // The start handler sets the unit's mode itself, and may set none or a different one. That is
    // why the steps below read the monster's nMode and not the requested mode.
    const int32_t nStarted = ptRow->pfnStart(ptGame, ptParam);
    if (nStarted == 0)
    {
        sClearUsedSkill(hMonster);
        // A dead monster that could not start a living mode is left as it is: no neutral mode, no
        // new events, and a result of 1.
        if (!sIsDyingMode(eMode) && SUnitIsDead(hMonster))
        {
            return 1;
        }
        SMONSTERMODEPARAM tNeutral{};
        tNeutral.eMode = MONMODE_NEUTRAL;
        tNeutral.hMonster = hMonster;
        MonModeStartNeutral(ptGame, &tNeutral);
    }
    // Also reached when the start was refused and the monster now stands in neutral; the remaining
    // steps then set up neutral.
    hMonster->dwFlags |= UNITFLAG_MODESET;
    SUnitResetAnimation(hMonster);
    // The data may have been made again by the start handler.
    ptInfo = sModeInfo(hMonster);
    // A velocity of 0 leaves the stat list as it was.
    if (ptInfo != nullptr && ptInfo->nVelocity != 0)
    {
        sSetVelocity(hMonster, ptInfo->nVelocity);
    }
    MonUniqueOnModeEvent1(ptGame, hMonster);
    // The skill is dropped only when the requested mode is the one now running. After a refused
    // start it has been cleared already.
    if (bClearSkill && hMonster->nMode == eMode)
    {
        sClearUsedSkill(hMonster);
    }
    // The old mode's events must go before the new ones are scheduled. In the other order the new
    // ones would be cancelled with them, and without this step an old end event could cut the new
    // mode short.
    EventCancelModeEvents(ptGame, hMonster);
    // Looked up again because the mode may not be the requested one. A walk without steps ends in
    // neutral, whose row has flag 0, so no mode events are set up.
    const SMONMODEENTRY* ptNow = MonModeLookupRow(hMonster, hMonster->nMode);
    if (ptNow == nullptr)
    {
        sFallBackToNeutral(ptGame, hMonster, eMode);
        return 0;
    }
    if (ptNow->dwFlag != 0)
    {
        // A moving mode has to take a path step every frame and gets a continuous update. One that
        // stands needs only the events of its animation.
        if (MonModeMoves(hMonster, hMonster->nMode))
        {
            SUnitSetContinuousUpdate(ptGame, hMonster);
        }
        else
        {
            SUnitScheduleModeEvents(ptGame, hMonster);
        }
    }
    // The path block was skipped for get hit, so the old path is still in place. Its type and
    // reach are set to 0 here so that the monster does not go on along it while reeling.
    if (hMonster->nMode == MONMODE_GETHIT && hMonster->hPath != nullptr)
    {
        PathSetType(hMonster->hPath, 0);
        PathSetDistMax(hMonster->hPath, 0);
    }
    // Still 0 when the start was refused and the monster went to neutral, so callers can tell that
    // their mode did not begin.
    return nStarted;
}

void MonModeRunEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eEvent, int32_t nData, int32_t nValue)
{
    const PFNMONEVENT* ppfnHandler = ChartGetRow(sgcMonEventTable, eEvent);
    if (ppfnHandler == nullptr || *ppfnHandler == nullptr || hUnit == nullptr)
    {
        return;
    }
    // An event that arrives while the monster is held back is dropped here, not put off; nothing
    // in this function schedules it again.
    if (!sRunsWhileHeld(eEvent) && sHeldBack(hUnit))
    {
        return;
    }
    ChartCheckHandler(*ppfnHandler, "sgcMonEventTable");
    (*ppfnHandler)(ptGame, hUnit, nData, nValue);
}

// Every row of the table has a handler for event 0, so the fallback is taken only when the lookup
// itself fails.
void MonModeOnEvent0(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t)
{
    const SMONMODEENTRY* ptRow = MonModeLookupRow(hUnit, hUnit->nMode);
    if (ptRow != nullptr && ptRow->pfnEvent0 != nullptr)
    {
        ptRow->pfnEvent0(ptGame, hUnit, nData);
        return;
    }
    sEndModeWithoutHandler(ptGame, hUnit);
}

// Neutral, walk, run, dead and the plain row 11 have no handler for event 1. For them this event
// makes a living monster stand and clears a dead one's remaining mode events.
void MonModeOnEvent1(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t)
{
    const SMONMODEENTRY* ptRow = MonModeLookupRow(hUnit, hUnit->nMode);
    if (ptRow != nullptr && ptRow->pfnEvent1 != nullptr)
    {
        ptRow->pfnEvent1(ptGame, hUnit, nData);
        return;
    }
    sEndModeWithoutHandler(ptGame, hUnit);
}

// For modes with nothing to do on a marked frame: the marks still waiting are removed, so the
// handler is not called again for nothing.
int32_t MonModeEventNull(SGAMEDATA* ptGame, HUNIT hUnit, int32_t)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0);
    return 1;
}

int32_t MonModeStartNeutral(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    HUNIT hUnit = ptParam->hMonster;
    SUnitSetMode(ptGame, hUnit, MONMODE_NEUTRAL);
    const int32_t nNow = sNow(ptGame);
    // An AI event that already lies ahead is kept. At frame 100 with an event due at 110 the
    // monster still thinks at 110, so returning to neutral repeatedly cannot keep putting it off.
    if (EventGetUnitEventFrame(hUnit, UNIT_EVENT_AI) > nNow)
    {
        return 1;
    }
    // A stunned monster waits a fixed 45 frames, and its class delay is not used.
    if (StatsGetState(hUnit, STATE_STUNNED))
    {
        sScheduleAi(ptGame, hUnit, nNow + 45);
        return 1;
    }
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    int32_t nDelay = 0;
    if (ptRow != nullptr)
    {
        // The difficulty picks the delay only when the game type or the ladder value is nonzero;
        // otherwise column 0 is used. The cap at 2 keeps the index inside the columns.
        const bool bAlt = ptGame->bGameType != 0 || ptGame->dwLadder != 0;
        nDelay = ptRow->nAiDel[bAlt ? std::min<int32_t>(ptGame->bDifficulty, 2) : 0];
    }
    // A delay of 0, or a missing row, becomes 15 frames: at frame 100 the AI runs at 115. Without
    // the default, such a monster would think again in the same frame.
    sScheduleAi(ptGame, hUnit, nNow + (nDelay != 0 ? nDelay : 15));
    return 1;
}

// A refusal returns 0, which makes MonModeSetMode put the monster in neutral, where the AI is
// scheduled after a delay.
int32_t MonModeStartWalk(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    if (!sCanTakeFirstStep(ptParam->hMonster))
    {
        return 0;
    }
    return sStartAsMode(ptGame, ptParam, MONMODE_WALK);
}

int32_t MonModeStartRun(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    if (!sCanTakeFirstStep(ptParam->hMonster))
    {
        return 0;
    }
    return sStartAsMode(ptGame, ptParam, MONMODE_RUN);
}

int32_t MonModeRunFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode)
{
    int32_t nReport = 0;
    sStepPath(ptGame, hUnit, &nReport);
    // The end of the path ends the mode, not the end of the animation. The result 2 tells the
    // caller that the mode is over and that the unit may already be in another one.
    if (nReport == 2)
    {
        MonModeEndAction(ptGame, hUnit, nCode);
        return 2;
    }
    return 1;
}

// Walking is running with two additions, both tied to states. They come before the path step, so
// they use the position the monster has before it moves in this frame.
int32_t MonModeWalkFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode)
{
    if (StatsGetState(hUnit, STATE_STATEMISSILE))
    {
        SkillsFireStateSkillMissile(ptGame, hUnit);
    }
    if (StatsGetState(hUnit, STATE_HARDENED))
    {
        SkillsCreateMissileAhead(ptGame, hUnit);
    }
    return MonModeRunFrame(ptGame, hUnit, nCode);
}

int32_t MonModeStartGetHit(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    HUNIT hUnit = ptParam->hMonster;
    // A dying monster reports 1 without a change of mode. A 0 would count as a failed start.
    if (hUnit == nullptr || sIsDyingMode(hUnit->nMode))
    {
        return 1;
    }
    // A class without the animation does not reel; the 0 sends it to neutral instead.
    if (!sHasAnim(hUnit, MONMODE_GETHIT))
    {
        return 0;
    }
    return sStartAsMode(ptGame, ptParam, MONMODE_GETHIT);
}

int32_t MonModeStartBlock(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    return sStartAsMode(ptGame, ptParam, MONMODE_BLOCK);
}

int32_t MonModeStartSkill3(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    return sStartAsMode(ptGame, ptParam, MONMODE_SKILL3);
}

int32_t MonModeSkill3Frame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t)
{
    sStepPath(ptGame, hUnit, nullptr);
    UnitAdvanceAnimFrame(hUnit);
    if (UnitIsAnimFinished(hUnit))
    {
        SMONSTERMODEPARAM tParam{};
        tParam.eMode = MONMODE_SKILL4;
        tParam.hMonster = hUnit;
        // Goes on by calling the start handler directly, so there is no new path, no velocity
        // change and no cancelling of events as in MonModeSetMode.
        MonModeStartSkill4(ptGame, &tParam);
    }
    return 1;
}

int32_t MonModeStartSkill4(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    sStartAsMode(ptGame, ptParam, MONMODE_SKILL4);
    // The plain row 11 asks for no mode events, so this AI event 15 frames ahead is what wakes the
    // monster again.
    sScheduleAi(ptGame, ptParam->hMonster, sNow(ptGame) + 15);
    return 1;
}

int32_t MonModeStartSequence(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    HUNIT hUnit = ptParam->hMonster;
    SUnitSetMode(ptGame, hUnit, MONMODE_SEQUENCE);
    // Cleared before the skill starts, so that a mark left by an earlier skill does not keep the
    // frames of this sequence from doing theirs.
    hUnit->dwFlags &= ~UNITFLAG_SKILLDONE;
    SkillsStartUnitSkill(ptGame, hUnit);
    return 1;
}

int32_t MonModeSequenceFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode)
{
    // Tested before anything else: once the animation is finished the mode ends, and no skill is
    // done in that call.
    if (UnitIsAnimFinished(hUnit))
    {
        MonModeEndAction(ptGame, hUnit, nCode);
        return 2;
    }
    // The sequence mode moves, so it runs every frame without a mark: its
    // frame code is the event its sequence passed on the last step.
    const int32_t nFrameCode = nCode != 0 || hUnit->ptSeqFrames == nullptr ? nCode : hUnit->bFrameEvent;
    const HSKILL hSkill = sUsedSkill(hUnit);
    if (hSkill != nullptr)
    {
        const bool bDone = sFollowSkillPath(ptGame, hUnit, hSkill);
        // Code 4 does the skill in any case, even if the arrival has just done it. Codes 1 and 2
        // do it only when the path did not do it in this call and the skill is not marked as done.
        if (nFrameCode == 4 ||
            (!bDone && (hUnit->dwFlags & UNITFLAG_SKILLDONE) == 0 && (nFrameCode == 1 || nFrameCode == 2)))
        {
            SkillsDoUnitSkill(ptGame, hUnit);
        }
    }
    UnitAdvanceAnimFrame(hUnit);
    return 1;
}

int32_t MonModeStartAction(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    HUNIT hUnit = ptParam->hMonster;
    const int32_t eMode = ptParam->eMode;
    // A mode that moves needs steps before it may start; one that stands goes straight to the mode
    // change below.
    if (MonModeMoves(hUnit, eMode))
    {
        const bool bSteps = hUnit->hPath != nullptr && PathGetNumSteps(hUnit->hPath) > 0;
        if (!bSteps)
        {
            // This one base class may start its moving action on the spot. It returns early, so
            // its skill is not started here.
            if (MonsterGetBaseId(hUnit) != MONSTER_RESERVED110)
            {
                return 0;
            }
            if (hUnit->hPath != nullptr)
            {
                PathUpdate(hUnit->hPath, hUnit, 0);
            }
            SUnitSetMode(ptGame, hUnit, eMode);
            return 1;
        }
        PathUpdate(hUnit->hPath, hUnit, 0);
    }
    SUnitSetMode(ptGame, hUnit, eMode);
    // The skill is started after the mode is set, so its start code sees the unit in the new mode.
    if (sUsedSkill(hUnit) != nullptr)
    {
        SkillsStartUnitSkill(ptGame, hUnit);
    }
    return 1;
}

// With a used skill the skill does all the work and the function returns early. Without one, the
// frame moves the monster if the mode moves and then delivers the missile or melee hit.
int32_t MonModeActionFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode)
{
    const bool bMoving = MonModeMoves(hUnit, hUnit->nMode) != 0;
    const HSKILL hSkill = sUsedSkill(hUnit);
    if (hSkill != nullptr)
    {
        // The arrival has already done the skill once. A second do step follows only if this is
        // also an action frame; otherwise one frame would count twice.
        if (sFollowSkillPath(ptGame, hUnit, hSkill))
        {
            const bool bAgain =
                hUnit->nMode == MONMODE_SEQUENCE ? (hUnit->dwFlags & UNITFLAG_SKILLDONE) != 0 : nCode == 1;
            if (bAgain)
            {
                SkillsDoUnitSkill(ptGame, hUnit);
            }
        }
        else
        {
            // Reached by skills without a path and by those still on their way, so the do step
            // runs on each call here.
            SkillsDoUnitSkill(ptGame, hUnit);
        }
        UnitAdvanceAnimFrame(hUnit);
        return 1;
    }
    if (bMoving)
    {
        sStepPath(ptGame, hUnit, nullptr);
        UnitAdvanceAnimFrame(hUnit);
        // The animation ended during the movement: 2 is returned and no hit is delivered.
        if (UnitIsAnimFinished(hUnit))
        {
            return 2;
        }
    }
    // In sequence mode the mark on the unit decides; in other modes only frame code 1 does. Any
    // other code leaves the frame without a hit.
    const bool bGo =
        hUnit->nMode == MONMODE_SEQUENCE ? (hUnit->dwFlags & UNITFLAG_SKILLDONE) != 0 : nCode == 1;
    if (!bGo)
    {
        return 1;
    }
    sActionHit(ptGame, hUnit, bMoving);
    return 1;
}

int32_t MonModeEndAction(SGAMEDATA* ptGame, HUNIT hUnit, int32_t)
{
    if (hUnit == nullptr)
    {
        return 1;
    }
    const int32_t eMode = hUnit->nMode;
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    const int32_t nBase = MonsterGetBaseId(hUnit);
    // These classes think at once instead of going back to neutral, but only if their row sets
    // nSplEndGeneric. Some are bound to a mode, such as MONSTER_RESERVED118 to walking; others,
    // such as MONSTER_RESERVED230, do it at the end of any mode.
    const bool bThinkNow =
        ptRow != nullptr && ptRow->nSplEndGeneric != 0 &&
        ((nBase == MONSTER_RESERVED110 && eMode == MONMODE_SKILL1) ||
         (nBase == MONSTER_RESERVED118 && eMode == MONMODE_WALK) ||
         (nBase == MONSTER_RESERVED136 && (eMode == MONMODE_SKILL3 || eMode == MONMODE_SKILL4)) ||
         nBase == MONSTER_RESERVED230 || nBase == MONSTER_RESERVED231 ||
         (nBase == MONSTER_RESERVED247 && eMode == MONMODE_SEQUENCE) || nBase == MONSTER_NEST_SKITTER);
    if (bThinkNow)
    {
        sRunAiNow(ptGame, hUnit);
        return 1;
    }
    // A finished move is followed by the AI in the same call, without the delay of
    // MonModeStartNeutral, so that a chase does not pause between two paths. Going through
    // MonModeRunEvent keeps a frozen monster from thinking.
    if (eMode == MONMODE_WALK || eMode == MONMODE_RUN)
    {
        UnitSetMode(hUnit, MONMODE_NEUTRAL);
        MonModeRunEvent(ptGame, hUnit, UNIT_EVENT_AI, 0, 0);
        return 1;
    }
    // Must come before the mode change below, because MonModeSetMode refuses every request while
    // this state is set and the monster would stay in its finished mode.
    if (StatsGetState(hUnit, STATE_UNINTERRUPTABLE))
    {
        SUnitSetUninterruptable(hUnit, 0);
        if (SUnitIsDead(hUnit))
        {
            return 1;
        }
    }
    SMONSTERMODEPARAM tParam{};
    MonModeInitParam(hUnit, MONMODE_NEUTRAL, &tParam);
    // Hands on the unit the path is aimed at. With an empty target MonModeSetMode would aim the
    // path at the parameter's position, which is 0, 0 here.
    tParam.hTarget = SUnitGetPathTarget(ptGame, hUnit);
    MonModeSetMode(ptGame, &tParam, 1);
    return 1;
}

// Ends one action by starting MONMODE_SKILL1 against the same target, without passing through
// neutral, and then lets the AI think at once.
int32_t MonModeEndChainSkill1(SGAMEDATA* ptGame, HUNIT hUnit, int32_t)
{
    sClearUsedSkill(hUnit);
    SMONSTERMODEPARAM tParam{};
    MonModeInitParam(hUnit, MONMODE_SKILL1, &tParam);
    const SMONSTERSTATS2* ptRow2 = MonsterGetStats2Row(hUnit->nClass);
    const bool bMoves = ptRow2 != nullptr && (ptRow2->dwMoveModes >> MONMODE_SKILL1 & 1) != 0;
    tParam.bPathKind = bMoves ? MONMODE_PATH_MOVE : MONMODE_PATH_NONE;
    tParam.hTarget = SUnitGetPathTarget(ptGame, hUnit);
    MonModeSetMode(ptGame, &tParam, 1);
    // The AI runs after the mode change whatever its result, so it can replace the mode just
    // started.
    sRunAiNow(ptGame, hUnit);
    return 1;
}

int32_t MonModeEndChainSkill1B(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode)
{
    return MonModeEndChainSkill1(ptGame, hUnit, nCode);
}

int32_t MonModeStartKnockback(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    HUNIT hUnit = ptParam->hMonster;
    // Both animations are needed, because a knockback normally ends in get hit.
    if (!sHasAnim(hUnit, MONMODE_GETHIT) || !sHasAnim(hUnit, MONMODE_KNOCKBACK))
    {
        return 0;
    }
    if (hUnit->nMode == MONMODE_DEATH)
    {
        return 1;
    }
    if (hUnit->hPath != nullptr)
    {
        // Replaces the path MonModeSetMode has just made. The type and distance must be set before
        // the update, since the search works from them.
        PathSetType(hUnit->hPath, PATHTYPE_KNOCKBACK);
        PathSetDistance(hUnit->hPath, MonsterGetBaseId(hUnit) == MONSTER_CRAG_LEAPER ? 10 : 5);
        PathUpdate(hUnit->hPath, hUnit, 0);
    }
    return sStartAsMode(ptGame, ptParam, MONMODE_KNOCKBACK);
}

int32_t MonModeKnockbackFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode)
{
    sStepPath(ptGame, hUnit, nullptr);
    UnitAdvanceAnimFrame(hUnit);
    // Knockback is updated every frame, so it checks for its own end and calls the end handler
    // directly.
    if (UnitIsAnimFinished(hUnit))
    {
        MonModeEndKnockback(ptGame, hUnit, nCode);
    }
    return 1;
}

int32_t MonModeEndKnockback(SGAMEDATA* ptGame, HUNIT hUnit, int32_t)
{
    if (hUnit->hPath != nullptr)
    {
        // Undoes the knockback type set at the start; without this, later movement would still use
        // it.
        PathRestoreType(hUnit->hPath);
    }
    const int32_t nNow = sNow(ptGame);
    // Without a get hit animation there is nothing to follow, so the AI runs on the next frame.
    if (!sHasAnim(hUnit, MONMODE_GETHIT))
    {
        sScheduleAi(ptGame, hUnit, nNow + 1);
        return 1;
    }
    // This class skips get hit and waits instead: 45 frames when stunned, otherwise 15, the same
    // times neutral uses.
    if (MonsterGetBaseId(hUnit) == MONSTER_CRAG_LEAPER)
    {
        sScheduleAi(ptGame, hUnit, nNow + (StatsGetState(hUnit, STATE_STUNNED) ? 45 : 15));
        return 1;
    }
    sClearUsedSkill(hUnit);
    hUnit->dwLastHitClass = 160;
    SMONSTERMODEPARAM tParam{};
    MonModeInitParam(hUnit, MONMODE_GETHIT, &tParam);
    tParam.bPathKind = MONMODE_PATH_NONE;
    MonModeSetMode(ptGame, &tParam, 1);
    return 1;
}

int32_t MonModeDeathFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t)
{
    // These classes keep moving while they die and become a corpse only when the animation is
    // over. All others turn dead on the first call.
    if (MonsterIsBaseClass78(hUnit, 0))
    {
        sStepPath(ptGame, hUnit, nullptr);
        UnitAdvanceAnimFrame(hUnit);
        if (!UnitIsAnimFinished(hUnit))
        {
            return 1;
        }
    }
    SUnitSetMode(ptGame, hUnit, MONMODE_DEAD);
    return 1;
}

int32_t MonModeEndDeathRow(SGAMEDATA* ptGame, HUNIT hUnit, int32_t)
{
    return MonModeEndDeath(ptGame, hUnit);
}

int32_t MonModeStartDead(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    HUNIT hUnit = ptParam->hMonster;
    // A monster that comes from its death mode skips the common death work; one put straight into
    // the dead mode gets it here. The test must come before SUnitSetMode overwrites the old mode.
    if (hUnit->nMode != MONMODE_DEATH)
    {
        MonsterDeathCommon(ptGame, hUnit, ptParam->bDirection);
    }
    SUnitSetMode(ptGame, hUnit, MONMODE_DEAD);
    // The freeze test lets events through for the dead, so the periodic skill events are removed
    // here; otherwise a corpse would go on running them.
    EventRemoveUnitEvents(ptGame, hUnit, EVENT_SKILLTIMER, 0);
    EventRemoveUnitEvents(ptGame, hUnit, EVENT_ITEMSKILLTIMER, 0);
    return 1;
}

void MonModeOverheadEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    if (hUnit->ptOverheadMsg == nullptr)
    {
        return;
    }
    const int32_t nExpire = ChatGetExpireTime(hUnit->ptOverheadMsg);
    // The message may last longer than this event assumed. With an expiry of 200 at frame 150 the
    // event is set again for 200 and the message stays.
    if (nExpire > sNow(ptGame))
    {
        EventAddUnitEvent(ptGame, hUnit, EVENT_OVERHEAD, nExpire, 0, 0);
        return;
    }
    // The pointer is set to null as the message is given back, so the unit never keeps a pointer
    // to freed memory and a later event returns early.
    ChatFreeMessage(hUnit->hPool, std::exchange(hUnit->ptOverheadMsg, nullptr));
    UnitMarkChanged(hUnit);
    hUnit->dwFlags |= UNITFLAG_OVERHEADEND;
}

void MonModeClearCommandEvent(SGAMEDATA*, HUNIT hUnit, int32_t, int32_t)
{
    MonsterAIClearCommand(hUnit);
}

void MonModeExpireStatLists(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    StatsExpireTimedLists(hUnit, sNow(ptGame));
}

// Stores one-time values for the next mode change other than get hit. A 0 means "no change" and
// keeps an earlier override, so the three values can be set in separate calls; only
// MonsterClearNextModeInfo or a mode change removes them.
void MonsterSetNextModeInfo(SMONMODEINFO* ptModeInfo, int32_t nPathType, int32_t nVelocity, int32_t nDistance)
{
    if (ptModeInfo == nullptr)
    {
        return;
    }
    if (nPathType != 0)
    {
        ptModeInfo->nNextPathType = nPathType;
    }
    if (nVelocity != 0)
    {
        ptModeInfo->nNextVelocity = nVelocity;
    }
    if (nDistance != 0)
    {
        // The cap comes before the narrowing: 300 is stored as 77, where a bare cast to uint8_t
        // would leave 44.
        ptModeInfo->bNextDistance = static_cast<uint8_t>(std::min(nDistance, sgcMaxNextDistance));
    }
}

void MonsterClearNextModeInfo(HUNIT hMonster)
{
    SMONMODEINFO* ptInfo = sModeInfo(hMonster);
    if (ptInfo != nullptr)
    {
        ptInfo->nNextPathType = 0;
        ptInfo->nNextVelocity = 0;
        ptInfo->bNextDistance = 0;
    }
}

// The block starts zeroed, so no override is pending and no target is remembered. It comes from
// the game's memory and must go back through MonModeFreeInfo with the same game.
SMONMODEINFO* MonModeAllocInfo(SGAMEDATA* ptGame)
{
    auto* ptInfo = static_cast<SMONMODEINFO*>(SrvAllocGameMemory(ptGame, sizeof(SMONMODEINFO), __LINE__));
    PALU_ASSERT(ptInfo != nullptr);
    *ptInfo = SMONMODEINFO{};
    return ptInfo;
}

// Null is accepted. The pointer is passed by value, so the owner must clear its own copy
// afterwards.
void MonModeFreeInfo(SGAMEDATA* ptGame, SMONMODEINFO* ptModeInfo)
{
    if (ptModeInfo != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptModeInfo, __LINE__);
    }
}
