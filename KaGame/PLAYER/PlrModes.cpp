// Player modes: when the current mode may be left and a new one started, the
// start chart, the do-functions of running modes, the stamina that running
// costs, the position ring and the weapons put back after a skill.
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Logging/Logging.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrModesInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

namespace
{

// Frames after the end of a skill mode in which it still counts as ending.
constexpr int32_t sgcEndGraceFrames = 5;
// Unit flag: the skill's do step is held back for frame events 1 and 2.
constexpr uint32_t sgcSkillStepHeldFlag = 0x40;
// Skill record flags: the skill walks to its target first, and it arrived.
constexpr uint32_t sgcSkillWalksFlag = 0x1;
constexpr uint32_t sgcSkillArrivedFlag = 0x2;
// Skills whose server step may restart the skill that runs.
constexpr int16_t sgcRestartingDoFuncA = 67;
constexpr int16_t sgcRestartingDoFuncB = 76;
// States that let a running skill resist an interruption, and the chance stat.
constexpr std::array<int32_t, 2> sgcResistStates = {STATE_FERVOR, STATE_STAGGERED};
constexpr int32_t sgcRunDrainFactor = 2;
constexpr int32_t sgcArmorBodyLoc = 3;
constexpr int32_t sgcRightHandBodyLoc = 4;
constexpr int32_t sgcLeftHandBodyLoc = 5;
constexpr int32_t sgcWornNodeKind = 3;
constexpr int32_t sgcMainPage = 0;
// Item command flag: the item is freed after its update was sent.
constexpr uint32_t sgcItemFreeAfterUpdate = 0x1;
// Answers of SkillsCheckUse that rule a skill out.
constexpr int32_t sgcSkillUnusableA = 2;
constexpr int32_t sgcSkillUnusableB = 7;
constexpr int32_t sgcKnockbackPathType = 8;
constexpr int32_t sgcKnockbackDist = 5;
// Class exceptions for leaving the first and third skill modes.
constexpr int32_t sgcClassHolding13 = 0;
constexpr int32_t sgcClassHolding15 = 5;

int32_t sCurrentFrame(SGAMEDATA* ptGame)
{
    return static_cast<int32_t>(ptGame->dwFrame);
}

// The current frame is at most 5 frames past the end of the mode.
bool sInEndWindow(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // If the end event lies at frame 100, frame 105 still passes and frame 106 does not.
    return sCurrentFrame(ptGame) <= EventGetUnitEventFrame(hPlayer, UNIT_EVENT_MODE_END) + sgcEndGraceFrames;
}

bool sInTown(HUNIT hPlayer)
{
    // A player without a room counts as outside town, so such a player walks in PMODE_WALK and
    // pays stamina when running.
    const HROOM hRoom = UnitGetRoom(hPlayer);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0;
}

void sClearPending(HUNIT hPlayer)
{
    if (SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer))
    {
        ptInfo->bPendingInteract = 0;
        ptInfo->nPendingAction = 0;
    }
}

void sLogMissingStart(const char* szEntry, HUNIT hPlayer, int32_t eMode)
{
    LogWrite(1, 2, 4, 4, __FILE__, __LINE__, "%s: mode %d has no start function (player %u)", szEntry, eMode,
             UnitGetId(hPlayer));
}

// May the current mode be left for eMode?
BOOL sPlayerModeMayChange(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode)
{
    // With an item on the cursor only the two death modes may be entered; even standing is refused
    // here. PlayerModeStartNeutral does not ask this function, so a mode that ends can still fall
    // back to standing.
    const bool bDying = eMode == PMODE_DEATH || eMode == PMODE_DEAD;
    if (hPlayer->ptInventory != nullptr && INVENTORYGetCursorItem(hPlayer->ptInventory) != nullptr)
    {
        return bDying;
    }
    if (bDying || eMode == PMODE_NEUTRAL || eMode == PMODE_TOWNNEUTRAL)
    {
        return 1;
    }
    // Death and both standing modes were settled above, so the cases below decide only about
    // moves, attacks, skills and hit reactions.
    switch (hPlayer->nMode)
    {
    case PMODE_DEATH:
    case PMODE_GETHIT:
    case PMODE_BLOCK:
    case PMODE_DEAD:
        return 0;
    case PMODE_ATTACK1:
    case PMODE_ATTACK2:
    case PMODE_CAST:
    case PMODE_THROW:
        // A hit reaction or a block may cut an attack, cast or throw short, while other modes
        // depend on the end window. A kick has no such exception.
        return sInEndWindow(ptGame, hPlayer) || eMode == PMODE_GETHIT || eMode == PMODE_BLOCK;
    case PMODE_KICK:
        return sInEndWindow(ptGame, hPlayer);
    case PMODE_SKILL1:
        return UnitGetClass(hPlayer) != sgcClassHolding13;
    case PMODE_SKILL3:
        return UnitGetClass(hPlayer) != sgcClassHolding15;
    case PMODE_SEQUENCE:
    {
        const HSKILL hUsed = PlayerModeGetUsedSkill(hPlayer);
        const SSKILLSTATS* ptRow = hUsed != nullptr ? SkillsGetData(hUsed) : nullptr;
        // A sequence whose skill row has a nonzero nSeqInput may be left at any point; without a
        // used skill or a row only the end window counts.
        return (ptRow != nullptr && ptRow->nSeqInput != 0) || sInEndWindow(ptGame, hPlayer);
    }
    default:
        return 1;
    }
}

// Standing again from standing (a skill that was still in use goes).
BOOL sRestartNeutral(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // The last argument skips PlayerModeMayStart. That function calls this one, so with the check
    // on, the two would call each other again. The neutral start then clears the used skill, which
    // frees the way for the mode that was asked for.
    StartModeXY(ptGame, hPlayer, nullptr, PMODE_NEUTRAL, 0, 0, 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Start functions
// ---------------------------------------------------------------------------

void sStartModeNeutral(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, int32_t, int32_t)
{
    PlayerModeStartNeutral(ptGame, hPlayer, eMode);
}

void sStartModeMove(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode)
{
    const HPATH hPath = hPlayer->hPath;
    // Restored before the knockback branch, so that the type set there stays in force for
    // PathUpdate, and a later walk does not plan with the knockback type.
    PathRestoreType(hPath);
    const int32_t eWalk = sInTown(hPlayer) ? PMODE_TOWNWALK : PMODE_WALK;
    // A walk takes the town or the outside form by where the player stands, whichever form was
    // asked for. A run keeps its mode unless stamina is exactly 0, in which case it becomes that
    // same walk.
    if (eMode == PMODE_WALK || eMode == PMODE_TOWNWALK ||
        (eMode == PMODE_RUN && StatsGetUnitStat(hPlayer, STAT_STAMINA, 0) == 0))
    {
        eMode = eWalk;
    }
    else if (eMode == PMODE_KNOCKBACK)
    {
        PathSetType(hPath, sgcKnockbackPathType);
        PathSetDist(hPath, sgcKnockbackDist);
    }
    PathUpdate(hPath, hPlayer, 0);
    // A move uses no skill. StartModeXY and StartModeID note the skill before they call the start
    // function, so a skill passed along with a move mode is dropped again here.
    PlayerModeSetUsedSkill(hPlayer, nullptr);
    // Without a step to take, for example when the target is where the player already stands, the
    // player stands instead of entering a move mode that has nowhere to go.
    if (PathGetNumSteps(hPath) > 0)
    {
        SUnitSetMode(ptGame, hPlayer, eMode);
        // Move modes get continuous updates in place of scheduled mode events. Events of the
        // former mode must go first, or they would fire during the move; the move itself ends when
        // sPlayerModeDoMove sees the step result 2.
        EventCancelModeEvents(ptGame, hPlayer);
        SUnitSetContinuousUpdate(ptGame, hPlayer);
        return;
    }
    PlayerModeStartNeutral(ptGame, hPlayer, eMode);
}

void sStartModeMoveXY(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, int32_t nX, int32_t nY)
{
    PathSetTargetPos(hPlayer->hPath, nX, nY);
    sStartModeMove(ptGame, hPlayer, eMode);
}

void sStartModeMoveID(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, HUNIT hTarget)
{
    // A knockback that is already running keeps its target and path; a second one toward a unit is
    // ignored.
    if (eMode == PMODE_KNOCKBACK && hPlayer->nMode == PMODE_KNOCKBACK)
    {
        return;
    }
    PathSetTargetUnit(hPlayer->hPath, hTarget);
    sStartModeMove(ptGame, hPlayer, eMode);
}

// The in-place modes (the hit reaction and the damage code's mode 9).
void sStartModeInPlace(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, int32_t, int32_t)
{
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hPlayer");
    SUnitSetMode(ptGame, hPlayer, eMode);
    SUnitResetAnimation(hPlayer);
    PlayerModeSetUsedSkill(hPlayer, nullptr);
    // Cancelling comes before scheduling, since the other order would throw away the events of the
    // new mode as well.
    EventCancelModeEvents(ptGame, hPlayer);
    SUnitScheduleModeEvents(ptGame, hPlayer);
}

// The common end of both skill starts, once the mode and target are set.
void sStartSkill(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SUnitResetAnimation(hPlayer);
    EventCancelModeEvents(ptGame, hPlayer);
    SUnitScheduleModeEvents(ptGame, hPlayer);
    // Cleared before the skill starts: a hold left by the former skill cannot block the do step of
    // this one, while a hold set during the start survives until sPlayerModeDoSkill tests it.
    hPlayer->dwFlags &= ~sgcSkillStepHeldFlag;
    SkillsStartUnitSkill(ptGame, hPlayer);
}

void sStartModeSkillXY(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, int32_t nX, int32_t nY)
{
    PathSetTargetPos(hPlayer->hPath, nX, nY);
    SUnitSetMode(ptGame, hPlayer, eMode);
    // The old target unit is removed, so that a skill aimed at a point does not act on the unit of
    // an earlier skill.
    UnitSetTargetUnit(hPlayer, nullptr);
    sStartSkill(ptGame, hPlayer);
}

void sStartModeSkillID(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, HUNIT hTarget)
{
    // Unlike the start at a point, this leaves the path target alone and hands over only the
    // target unit. StartModeID has already looked the unit up and refused a missing one.
    SUnitSetMode(ptGame, hPlayer, eMode);
    PALU_ASSERT_TEXT(hTarget != nullptr, "hTarget");
    UnitSetTargetUnit(hPlayer, hTarget);
    sStartSkill(ptGame, hPlayer);
}

void sStartModeDead(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, int32_t nX, int32_t nY)
{
    PlayerDeathStartDead(ptGame, hPlayer, eMode, nX, nY);
}

void sStartModeDeath(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, HUNIT hKiller)
{
    PlayerDeathStartDying(ptGame, hPlayer, eMode, hKiller);
}

constexpr SPLAYERSTARTROW sgcNeutralRow = {sStartModeNeutral, nullptr};
constexpr SPLAYERSTARTROW sgcMoveRow = {sStartModeMoveXY, sStartModeMoveID};
constexpr SPLAYERSTARTROW sgcInPlaceRow = {sStartModeInPlace, nullptr};
constexpr SPLAYERSTARTROW sgcSkillRow = {sStartModeSkillXY, sStartModeSkillID};

// The index is the mode number, so rows must keep the order of the PMODE values. A null entry
// means that the mode has no start of that kind: death (0) can only be started through
// StartModeID, dead (17) and the standing modes only through StartModeXY. sStartRowIfAllowed logs
// and refuses the rest.
constexpr std::array<SPLAYERSTARTROW, NUM_PLAYERMODES> sgctStartChart = {{
    /* 0 */ {nullptr, sStartModeDeath},
    /* 1 */ sgcNeutralRow,
    /* 2 */ sgcMoveRow,
    /* 3 */ sgcMoveRow,
    /* 4 */ sgcInPlaceRow,
    /* 5 */ sgcNeutralRow,
    /* 6 */ sgcMoveRow,
    /* 7 */ sgcSkillRow,
    /* 8 */ sgcSkillRow,
    /* 9 */ sgcInPlaceRow,
    /* 10 */ sgcSkillRow,
    /* 11 */ sgcSkillRow,
    /* 12 */ sgcSkillRow,
    /* 13 */ sgcSkillRow,
    /* 14 */ sgcSkillRow,
    /* 15 */ sgcSkillRow,
    /* 16 */ sgcSkillRow,
    /* 17 */ {sStartModeDead, nullptr},
    /* 18 */ sgcSkillRow,
    /* 19 */ sgcMoveRow,
}};
static_assert(sgctStartChart.size() == NUM_PLAYERMODES);

// ---------------------------------------------------------------------------
// Do-functions
// ---------------------------------------------------------------------------

int32_t sPlayerModeDoNothing(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    return 1;
}

// Returns 2 when no skill is in use or the player is dead afterwards, otherwise 1. A walking skill
// takes a step at every call and acts on arrival; any other skill acts only on event kinds 1 and
// 2, and only while its do step is not held back.
int32_t sPlayerModeDoSkill(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eKind, int32_t nFrame)
{
    const HSKILL hSkill = PlayerModeGetUsedSkill(hPlayer);
    if (hSkill == nullptr)
    {
        return 2;
    }
    UnitSetAnimFrameBase(hPlayer, nFrame);
    if ((SkillsGetFlags(hSkill) & sgcSkillWalksFlag) != 0)
    {
        // The path target is refreshed before the step, so that the step heads for where the
        // target is now.
        SUnitUpdatePathTarget(ptGame, hPlayer);
        if (SUnitStepUnit(ptGame, hPlayer) == 2)
        {
            // The arrival flag is set before the do step runs, so that the skill can see there
            // that the walk is over.
            SkillsSetFlags(hSkill, SkillsGetFlags(hSkill) | sgcSkillArrivedFlag);
            SkillsDoUnitSkill(ptGame, hPlayer);
        }
    }
    else if ((hPlayer->dwFlags & sgcSkillStepHeldFlag) == 0 && (eKind == 1 || eKind == 2))
    {
        SkillsDoUnitSkill(ptGame, hPlayer);
    }
    // Tested last, because the skill's own do step may have killed the player.
    return SUnitIsDead(hPlayer) ? 2 : 1;
}

// Running outside town costs stamina; without any left, or without the
// means to run, the player walks.
void sDrainRun(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (hPlayer->nMode != PMODE_RUN || sInTown(hPlayer))
    {
        return;
    }
    int32_t nDrain = 0;
    if (!PlayerModeGetRunDrain(hPlayer, &nDrain))
    {
        // No drain could be worked out, as for a class outside the table or a player without an
        // inventory, so the run falls back to a walk.
        sStartModeMove(ptGame, hPlayer, PMODE_WALK);
        return;
    }
    // With 30 stamina and a drain of 40 the result is -10: 0 is stored and the player walks. With
    // 40 and 40 the result is exactly 0, which ends the run too, so no frame is run on empty
    // stamina.
    const int32_t nStamina = StatsGetUnitStat(hPlayer, STAT_STAMINA, 0) - nDrain;
    StatsSetUnitStat(hPlayer, STAT_STAMINA, nStamina > 0 ? nStamina : 0, 0);
    if (nStamina <= 0)
    {
        sStartModeMove(ptGame, hPlayer, PMODE_WALK);
    }
}

// Knockback is left out, although the same do-function drives it: it is not a move toward an
// interaction.
bool sIsMoveMode(int32_t eMode)
{
    return eMode == PMODE_WALK || eMode == PMODE_RUN || eMode == PMODE_TOWNWALK;
}

// A walk that arrived with an interaction pending: the skill starts toward
// its target (1: the new mode runs on), or the player stands and interacts.
int32_t sRunPendingInteraction(SGAMEDATA* ptGame, HUNIT hPlayer, SPLAYERINFO* ptInfo)
{
    // Copied out first, because StartModeID clears the pending fields and an interaction may note
    // a new one in the same record.
    const int32_t nAction = ptInfo->nPendingAction;
    const int32_t eType = ptInfo->nPendingTargetType;
    const uint32_t dwId = ptInfo->dwPendingTargetId;
    // Cleared first, so that an interaction that runs again keeps its own.
    ptInfo->bPendingInteract = 0;
    // An action of 0 or more is a skill id. Negative values mean a plain interaction, where -2
    // sets the second field of the message to 1 and the others set it to 0.
    if (nAction >= 0)
    {
        const HSKILL hSkill = SkillsGetSkillById(hPlayer, nAction);
        if (hSkill != nullptr)
        {
            // The check stays on (last argument 0), so a pending skill passes the same rules as a
            // freshly requested one.
            StartModeID(ptGame, hPlayer, hSkill, SkillsGetAnimMode(hPlayer, hSkill), eType, dwId, 0);
            return 1;
        }
        // The player no longer has the skill that was noted, so the walk ends in standing and
        // nothing else happens.
        PlayerModeStartNeutral(ptGame, hPlayer, PMODE_NEUTRAL);
        return 2;
    }
    // Standing comes before the interaction: if the interaction starts a new run, that run must
    // not be overwritten by the neutral start.
    PlayerModeStartNeutral(ptGame, hPlayer, PMODE_NEUTRAL);
    SPLAYERINTERACT tInteract{dwId, nAction == -2 ? 1 : 0, ptGame};
    PlayerMsgInteract(hPlayer, eType, &tInteract);
    // A unit that moved on makes the player run again: that run goes on.
    return sIsMoveMode(UnitGetMode(hPlayer)) ? 1 : 2;
}

// Moves one frame: refresh the target, fire the state missile, pay for running, step, record the
// position. A step result other than 2 goes back unchanged; 2 means the move is over, and then a
// pending interaction runs or the player stands.
int32_t sPlayerModeDoMove(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t)
{
    SUnitUpdatePathTarget(ptGame, hPlayer);
    if (StatsGetState(hPlayer, STATE_STATEMISSILE) != 0)
    {
        SkillsFireStateSkillMissile(ptGame, hPlayer);
    }
    // Paid before the step, so that a player whose stamina has just run out already takes this
    // step as a walk.
    sDrainRun(ptGame, hPlayer);
    int32_t nResult = SUnitStepUnit(ptGame, hPlayer);
    PlayerModeRecordPosition(hPlayer);
    if (nResult != 2)
    {
        return nResult;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo != nullptr && ptInfo->bPendingInteract != 0)
    {
        nResult = sRunPendingInteraction(ptGame, hPlayer, ptInfo);
    }
    else
    {
        PlayerModeStartNeutral(ptGame, hPlayer, PMODE_NEUTRAL);
    }
    return nResult;
}

// Indexed by mode number like the start chart, so both tables must change together when a mode is
// added. A row missing at the end would be a null pointer, which PlayerModeDoFrame treats as a
// mode that does nothing.
constexpr std::array<PFNPLAYERMODEDO, NUM_PLAYERMODES> scpfnPlayerModeDoFunctions = {
    /* 0 */ sPlayerModeDoNothing,
    /* 1 */ sPlayerModeDoNothing,
    /* 2 */ sPlayerModeDoMove,
    /* 3 */ sPlayerModeDoMove,
    /* 4 */ sPlayerModeDoNothing,
    /* 5 */ sPlayerModeDoNothing,
    /* 6 */ sPlayerModeDoMove,
    /* 7 */ sPlayerModeDoSkill,
    /* 8 */ sPlayerModeDoSkill,
    /* 9 */ sPlayerModeDoNothing,
    /* 10 */ sPlayerModeDoSkill,
    /* 11 */ sPlayerModeDoSkill,
    /* 12 */ sPlayerModeDoSkill,
    /* 13 */ sPlayerModeDoSkill,
    /* 14 */ sPlayerModeDoSkill,
    /* 15 */ sPlayerModeDoSkill,
    /* 16 */ sPlayerModeDoSkill,
    /* 17 */ sPlayerModeDoNothing,
    /* 18 */ sPlayerModeDoSkill,
    /* 19 */ sPlayerModeDoMove,
};

// ---------------------------------------------------------------------------
// Weapons after a skill
// ---------------------------------------------------------------------------

struct SNOTEDSKILL
{
    // 0 stands for no skill, and sReselectSkill then leaves the selection as it is.
    int32_t nSkillId;
    // Tells apart the player's own skill (PLAYER_OWN_SKILL) and the same skill id granted by an
    // item.
    uint32_t dwOwnerId;
};

SNOTEDSKILL sNoteSkill(HSKILL hSkill)
{
    if (hSkill == nullptr)
    {
        return {0, PLAYER_OWN_SKILL};
    }
    return {SkillsGetType(hSkill, __FILE__, __LINE__), SkillsGetOwnerItemId(hSkill)};
}

// Selects the noted skill again if the player still has it from the same owner, it is not the
// current one, and SkillsCheckUse does not rule it out. In every other case the current selection
// stays.
void sReselectSkill(HUNIT hPlayer, const SNOTEDSKILL& tNoted, HSKILL hCurrent, BOOL bLeft)
{
    if (tNoted.nSkillId == 0)
    {
        return;
    }
    // Looked up anew by id and owner instead of keeping the handle, because the skill may have
    // gone along with the item that granted it.
    const HSKILL hSkill = SkillsGetSkillByIdAndOwner(hPlayer, tNoted.nSkillId, tNoted.dwOwnerId);
    if (hSkill == nullptr || hSkill == hCurrent)
    {
        return;
    }
    const int32_t nUse = SkillsCheckUse(hPlayer, hSkill);
    if (nUse != sgcSkillUnusableA && nUse != sgcSkillUnusableB)
    {
        SkillsSetActiveSkill(hPlayer, bLeft, tNoted.nSkillId, tNoted.dwOwnerId);
    }
}

bool sIsBroken(HUNIT hItem)
{
    return (ITEMSGetItemFlags(hItem) & ITEMFLAG_BROKEN) != 0;
}

// The first stack of the spent item's type and class on the main page goes to
// the free hand.
bool sReloadFromGrid(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nType, int32_t nClass, int32_t nBodyLoc)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    for (HUNIT hMatch = INVENTORYFindItemOfType(ptInventory, nType, nullptr); hMatch != nullptr;
         hMatch = INVENTORYFindItemOfType(ptInventory, nType, hMatch))
    {
        if (UnitGetClass(hMatch) != nClass || sIsBroken(hMatch))
        {
            continue;
        }
        // The first fitting stack decides: if the hand is not free or the move fails, the answer
        // is false and no further stack is tried.
        return INVENTORYGetBodyItemByLocation(ptInventory, nBodyLoc) == nullptr &&
               ITEMSGridToBody(ptGame, hPlayer, UnitGetId(hMatch), nBodyLoc) != 0;
    }
    return false;
}

// The weapon noted at the last weapon switch goes back on the body.
void sReequipSwitchWeapon(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    const HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, UnitGetSwitchWeaponId(hPlayer));
    int32_t nBodyLoc = 0;
    // The noted weapon may have moved since the switch, so it must still exist, lie in this
    // player's inventory unworn and on the main page, and have a body location that it fits.
    if (hItem != nullptr && INVENTORYIsItemInInventory(ptInventory, hItem) &&
        INVENTORYGetItemNodeKind(hItem) != sgcWornNodeKind && ITEMSGetInvPage(hItem) == sgcMainPage &&
        ITEMSFindBodyLocation(hPlayer, hItem, &nBodyLoc, 0))
    {
        if (INVENTORYGetBodyItemByLocation(ptInventory, nBodyLoc) != nullptr)
        {
            LogWrite(1, 2, 4, 4, __FILE__, __LINE__,
                     "sRestoreWeapon: trying to restore weapon to already occupied spot!  location: %d",
                     nBodyLoc);
        }
        else
        {
            ITEMSGridToBody(ptGame, hPlayer, UnitGetId(hItem), nBodyLoc);
        }
    }
    // Cleared whether or not the weapon went back, so a noted weapon is tried only once.
    UnitSetSwitchWeaponId(hPlayer, nullptr);
}

// A hand item whose quantity ran out: refilled later, broken, or replaced.
void sRestoreWeapon(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    const int32_t nReplenish = StatsGetUnitStat(hItem, STAT_QUANTITY_REPLENISH, 0);
    // Items that neither stack, nor are thrown, nor replenish have no quantity to run out of; a
    // quantity above 0 means that the item is not spent yet.
    if ((!ITEMSIsStackable(hItem) && !ITEMSIsThrowable(hItem) && nReplenish == 0) ||
        StatsGetUnitStat(hItem, STAT_QUANTITY, 0) > 0)
    {
        return;
    }
    if (nReplenish != 0)
    {
        // A replenishing item stays in the hand. Writing 0 also lifts a quantity that fell below
        // 0, so that refilling starts from 0.
        StatsSetUnitStat(hItem, STAT_QUANTITY, 0, 0);
        return;
    }
    // Spent weapons of magic or better quality are kept and marked broken; other spent items leave
    // the hand and are freed.
    if (ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0 && ITEMSIsMagicOrBetter(hItem))
    {
        if (!sIsBroken(hItem))
        {
            ITEMSSetBroken(ptGame, hPlayer, hItem);
        }
        return;
    }
    // Everything needed for the replacement is read now, because the item is about to leave the
    // hand and be marked for freeing.
    const int32_t nType = ITEMSGetType(hItem);
    const int32_t nClass = UnitGetClass(hItem);
    const int32_t nBodyLoc = ITEMSGetBodyLocation(hItem);
    const bool bReload = ITEMSGetReload(hItem) != 0;
    const bool bReequip = ITEMSGetReequip(hItem) != 0;
    hPlayer->nMode = PMODE_NEUTRAL;
    BOOL bCheat = 0;
    // Only an item that left the hand may be freed after its update.
    if (ITEMSBodyToCursor(ptGame, hPlayer, nBodyLoc, 0, &bCheat))
    {
        ITEMSDataSetCmdFlags(hItem, sgcItemFreeAfterUpdate, 1);
    }
    // If the spent item could not be taken off, its hand is still occupied, and sReloadFromGrid
    // then answers false.
    if (bReload && sReloadFromGrid(ptGame, hPlayer, nType, nClass, nBodyLoc))
    {
        return;
    }
    // The switch weapon is only the second choice, for when no matching stack was put into the
    // hand.
    if (bReequip && UnitGetSwitchWeaponId(hPlayer) != 0)
    {
        sReequipSwitchWeapon(ptGame, hPlayer);
    }
}

// The start row of eMode when the player may enter it now: a mode without
// the start asked for (the tables may name one) is logged and changes
// nothing, before any rule runs.
const SPLAYERSTARTROW* sStartRowIfAllowed(SGAMEDATA* ptGame, HUNIT hPlayer, SSKILL* hSkill, int32_t eMode,
                                          BOOL bNoCheck, bool bTowardUnit)
{
    if (hPlayer == nullptr)
    {
        return nullptr;
    }
    const SPLAYERSTARTROW* ptRow = ChartGetRow(sgctStartChart, eMode);
    if (ptRow == nullptr || (bTowardUnit ? ptRow->pfnStartID == nullptr : ptRow->pfnStartXY == nullptr))
    {
        sLogMissingStart(bTowardUnit ? "StartModeID" : "StartModeXY", hPlayer, eMode);
        return nullptr;
    }
    // bNoCheck skips only PlayerModeMayStart; sPlayerModeMayChange applies to every caller.
    // PlayerModeMayStart comes last because it can draw from the player's seed and even put the
    // player into standing, which must not happen for a change that is refused anyway.
    if (!sPlayerModeMayChange(ptGame, hPlayer, eMode) ||
        (!bNoCheck && !PlayerModeMayStart(ptGame, hPlayer, eMode, 1, hSkill)))
    {
        return nullptr;
    }
    return ptRow;
}

void sTakeSkill(HUNIT hPlayer, SSKILL* hSkill)
{
    // Without a new skill the used one is left in place here; the start function of the new mode
    // decides whether it is cleared.
    if (hSkill != nullptr)
    {
        PlayerModeSetUsedSkill(hPlayer, hSkill);
    }
}

} // namespace

const std::array<SPLAYERSTARTROW, NUM_PLAYERMODES>& PlayerModeGetStartChart()
{
    return sgctStartChart;
}

const std::array<PFNPLAYERMODEDO, NUM_PLAYERMODES>& PlayerModeGetDoFunctions()
{
    return scpfnPlayerModeDoFunctions;
}

void PlayerModeStartNeutral(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode)
{
    // With a room, town or not decides which standing mode is used and the eMode passed in is
    // ignored; without a room it is kept.
    if (UnitGetRoom(hPlayer) != nullptr)
    {
        eMode = sInTown(hPlayer) ? PMODE_TOWNNEUTRAL : PMODE_NEUTRAL;
    }
    EventCancelModeEvents(ptGame, hPlayer);
    SUnitSetMode(ptGame, hPlayer, eMode);
    PlayerModeSetUsedSkill(hPlayer, nullptr);
}

int32_t PlayerModeDoFrame(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eKind, int32_t nFrame)
{
    // A null player is looked up as PMODE_DEATH only to avoid reading nMode through it; the test
    // below then returns 1 without calling anything.
    const PFNPLAYERMODEDO* ppfnDo =
        ChartGetRow(scpfnPlayerModeDoFunctions, hPlayer != nullptr ? hPlayer->nMode : PMODE_DEATH);
    if (hPlayer == nullptr || ppfnDo == nullptr || *ppfnDo == nullptr)
    {
        return 1;
    }
    return (*ppfnDo)(ptGame, hPlayer, eKind, nFrame);
}

// Returns 0 and leaves *pnDrain untouched when the class has no row or the player has no
// inventory. Otherwise the drain is at least 1, so running outside town is never free.
BOOL PlayerModeGetRunDrain(HUNIT hPlayer, int32_t* pnDrain)
{
    const int32_t nClass = UnitGetClass(hPlayer);
    if (nClass < 0 || nClass >= sgtDataTables.nCharStats || sgtDataTables.ptCharStats == nullptr ||
        hPlayer->ptInventory == nullptr)
    {
        return 0;
    }
    int64_t nDrain = int64_t{sgcRunDrainFactor} * sgtDataTables.ptCharStats[nClass].nRunDrain;
    if (const HUNIT hArmor = INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, sgcArmorBodyLoc))
    {
        if (const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hArmor)))
        {
            // The integer division makes steps of ten: an nSpeed of 5 gives factor 1, 10 gives 2.
            // With an nRunDrain of 20 the base is 40, and armor with nSpeed 10 makes it 80.
            nDrain *= ptRow->nSpeed / 10 + 1;
        }
    }
    // A stat of 25 takes a quarter off, so 80 becomes 60; 100 or more would leave 0 or less, which
    // the next line raises to 1. A negative stat increases the drain.
    nDrain -= nDrain * StatsGetUnitStat(hPlayer, STAT_STAMINA_DRAIN_PERCENT, 0) / 100;
    *pnDrain = static_cast<int32_t>(nDrain < 1 ? 1 : nDrain);
    return 1;
}

// A position is stored only when enough time has passed since the last stored one and the player
// is far enough from it, so standing still or small steps do not push older points out of the
// ring.
void PlayerModeRecordPosition(HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo == nullptr)
    {
        return;
    }
    const DWORD dwNow = GetTickCount();
    if (TickElapsed(dwNow, ptInfo->dwLastWarpTick) <= PLAYER_RING_MIN_TICKS)
    {
        return;
    }
    const int32_t nIndex = ptInfo->bWarpRingIndex % PLAYER_WARP_RING_SIZE;
    // bWarpRingIndex names the slot to write next, so the latest point lies one before it, and for
    // slot 0 that is the last slot of the ring.
    const SPLAYERWARPPOINT& tLast = ptInfo->tWarpRing[nIndex == 0 ? PLAYER_WARP_RING_SIZE - 1 : nIndex - 1];
    // The distance is compared squared, which needs no root; 64 bits keep the squares from
    // overflowing.
    const int64_t nDx = UnitGetPosX(hPlayer) - tLast.nX;
    const int64_t nDy = UnitGetPosY(hPlayer) - tLast.nY;
    if (nDx * nDx + nDy * nDy <= PLAYER_RING_MIN_DIST2)
    {
        return;
    }
    ptInfo->tWarpRing[nIndex] = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    ptInfo->dwLastWarpTick = dwNow;
    ptInfo->bWarpRingIndex = static_cast<uint8_t>((nIndex + 1) % PLAYER_WARP_RING_SIZE);
}

// Decides whether the skill in use gives way to the new mode. It can have side effects: it may
// draw from the player's seed, and it may restart standing, which clears the used skill.
BOOL PlayerModeMayStart(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, BOOL bCheck, SSKILL* hSkill)
{
    if (hPlayer == nullptr || StatsGetState(hPlayer, STATE_UNINTERRUPTABLE) != 0 ||
        hPlayer->nMode == PMODE_DEATH || hPlayer->nMode == PMODE_DEAD)
    {
        return 0;
    }
    if (eMode == PMODE_DEATH || !bCheck)
    {
        return 1;
    }
    const HSKILL hUsed = PlayerModeGetUsedSkill(hPlayer);
    const int32_t nUsedId = hUsed != nullptr ? SkillsGetType(hUsed, __FILE__, __LINE__) : -1;
    const SSKILLSTATS* ptRow = hUsed != nullptr ? DataTablesGetSkillStats(nUsedId) : nullptr;
    // With no skill in use, or one without a table row, nothing stands in the way of the new mode.
    if (ptRow == nullptr)
    {
        return 1;
    }
    // The two do-functions may be started again while they run, but only by the very skill that is
    // in use.
    if (hSkill == hUsed &&
        (ptRow->nSrvDoFunc == sgcRestartingDoFuncA || ptRow->nSrvDoFunc == sgcRestartingDoFuncB))
    {
        return 1;
    }
    if (DataTablesTestSkillFlag(nUsedId, SKILLFLAG_INTERRUPT))
    {
        // A resisting state draws from the player's seed whether the skill
        // holds; a skill that holds keeps every mode but standing out.
        for (const int32_t nState : sgcResistStates)
        {
            if (StatsGetState(hPlayer, nState) == 0)
            {
                continue;
            }
            const auto nDraw = static_cast<int32_t>(SeedRandomRange(&hPlayer->tSeed, 100));
            SSTATLIST* ptList = StatsGetListByState(hPlayer, nState);
            // Without a state list the chance is 0, so a draw from 0 up lets the new mode in. With
            // a chance of 30, a draw of 29 holds the skill and a draw of 30 does not.
            const int32_t nChance =
                ptList != nullptr ? StatsGetListStat(ptList, STAT_MODE_INTERRUPT_CHANCE, 0) : 0;
            if (nDraw >= nChance)
            {
                return 1;
            }
            // Only the first state found is drawn for. When the skill holds, the change is refused
            // unless the player is already standing; then standing is restarted and the change
            // allowed.
            return hPlayer->nMode == PMODE_NEUTRAL ? sRestartNeutral(ptGame, hPlayer) : 0;
        }
        return 1;
    }
    if (hPlayer->nMode == PMODE_NEUTRAL)
    {
        return sRestartNeutral(ptGame, hPlayer);
    }
    const bool bQueuedSkill = eMode == PMODE_ATTACK1 || eMode == PMODE_ATTACK2 || eMode == PMODE_CAST ||
                              eMode == PMODE_THROW || eMode == PMODE_SKILL1 || eMode == PMODE_SEQUENCE;
    // For a skill without the interrupt flag, only these attack and skill modes may follow, and
    // only inside the end window; a move has to wait until the skill is over.
    return bQueuedSkill && sInEndWindow(ptGame, hPlayer) ? 1 : 0;
}

void StartModeXY(SGAMEDATA* ptGame, HUNIT hPlayer, SSKILL* hSkill, int32_t eMode, int32_t nX, int32_t nY,
                 BOOL bNoCheck)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    const SPLAYERSTARTROW* ptRow = sStartRowIfAllowed(ptGame, hPlayer, hSkill, eMode, bNoCheck, false);
    if (ptRow == nullptr)
    {
        return;
    }
    // Noted only after the change is allowed, so a refused request leaves the running skill as it
    // is, and before the start function, because sStartSkill starts the skill in use.
    sTakeSkill(hPlayer, hSkill);
    ptRow->pfnStartXY(ptGame, hPlayer, eMode, nX, nY);
}

void StartModeID(SGAMEDATA* ptGame, HUNIT hPlayer, SSKILL* hSkill, int32_t eMode, int32_t eTargetType,
                 uint32_t dwTargetId, BOOL bNoCheck)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    // The target is looked up before any rule is asked, so a request for a vanished unit ends
    // without a draw from the seed or a change of mode.
    const HUNIT hTarget = SUnitFindUnit(ptGame, eTargetType, dwTargetId);
    if (hTarget == nullptr)
    {
        LogWrite(1, 2, 4, 4, __FILE__, __LINE__, "StartModeID: Bad Target");
        return;
    }
    const SPLAYERSTARTROW* ptRow = sStartRowIfAllowed(ptGame, hPlayer, hSkill, eMode, bNoCheck, true);
    if (ptRow == nullptr)
    {
        return;
    }
    // A new start toward a unit replaces a pending interaction. This happens only once the start
    // is allowed, so a refused request does not lose it.
    sClearPending(hPlayer);
    sTakeSkill(hPlayer, hSkill);
    ptRow->pfnStartID(ptGame, hPlayer, eMode, hTarget);
}

int32_t PlayerModeReturnTrue(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    return 1;
}

void PlayerModeRestoreWeapons(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (hPlayer == nullptr || hPlayer->ptInventory == nullptr)
    {
        return;
    }
    const bool bSkills = hPlayer->ptSkillList != nullptr;
    // Both selections are noted before the hands are touched, because taking an item off can
    // change the selected skills. They are put back after both hands are done.
    const SNOTEDSKILL tLeft = sNoteSkill(bSkills ? UnitGetLeftSkill(hPlayer) : nullptr);
    const SNOTEDSKILL tRight = sNoteSkill(bSkills ? UnitGetRightSkill(hPlayer) : nullptr);
    for (const int32_t nBodyLoc : {sgcRightHandBodyLoc, sgcLeftHandBodyLoc})
    {
        if (const HUNIT hItem = INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, nBodyLoc))
        {
            sRestoreWeapon(ptGame, hPlayer, hItem);
        }
    }
    if (bSkills)
    {
        // The current skill is read anew here, since the selection may differ from the one noted
        // above. The last argument is 1 for the left and 0 for the right.
        sReselectSkill(hPlayer, tLeft, UnitGetLeftSkill(hPlayer), 1);
        sReselectSkill(hPlayer, tRight, UnitGetRightSkill(hPlayer), 0);
    }
}

void PlayerModeCheckBrokenItems(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (hPlayer == nullptr || hPlayer->ptInventory == nullptr)
    {
        return;
    }
    // One pass: breaking an item does not move it, so each is seen once.
    bool bFirst = true;
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;)
    {
        const HUNIT hNext = INVENTORYGetNextItem(hItem);
        // Only worn weapons whose durability is used up and that are not yet broken qualify; the
        // last test keeps a repeated call from breaking an item twice.
        if (INVENTORYGetItemNodeKind(hItem) == sgcWornNodeKind && ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0 &&
            ITEMSHasDurability(hItem) && StatsGetUnitStat(hItem, STAT_DURABILITY, 0) <= 0 &&
            !sIsBroken(hItem))
        {
            // The mode is set to standing once, before the first item breaks, and stays untouched
            // when nothing breaks.
            if (bFirst)
            {
                hPlayer->nMode = PMODE_NEUTRAL;
                bFirst = false;
            }
            ITEMSSetBroken(ptGame, hPlayer, hItem);
        }
        hItem = hNext;
    }
}
