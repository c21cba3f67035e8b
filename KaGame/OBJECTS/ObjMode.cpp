// Object modes: operating an object through its operate function, the timed
// object events, doors and hatches, and what a client is told of an object.
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Win32/Win32.h"

namespace
{

using PTOBJECTOPERATE = int32_t (*)(SOBJECTPARAM*);
using PTOBJECTEVENT = void (*)(SGAMEDATA*, HUNIT);

constexpr uint32_t sgcFlagSelectable = 0x2;
constexpr uint32_t sgcFlagOverhead = 0x100;
// Collision bits that count as something standing in a doorway. sgcDoorCorpse is one of them, so a
// single query by sDoorArea can tell a corpse from another occupant.
constexpr uint32_t sgcDoorUnits = 0x8180;
constexpr uint32_t sgcDoorCorpse = 0x8000;
constexpr DWORD sgcDoorGuardMs = 500;
// Event code queued for a player who operates a locked door while ITEMSConsumeKey refuses.
constexpr uint16_t sgcCodeNoKey = 22;
// A door's special modes: blocked by a corpse (its second), held open by
// another unit (its third) and locked (its fourth).

void sSetMode(HUNIT hObject, int32_t nMode)
{
    UnitSetMode(hObject, nMode);
}

// The mode word alone, without a new animation; the clients are told.
void sSetModeWord(HUNIT hObject, int32_t nMode)
{
    hObject->nMode = nMode;
    UnitMarkChanged(hObject);
    // ObjModeUpdateClient sends the object's state only while this flag is set, so without it the
    // clients would keep the old mode.
    hObject->dwFlags |= UNITFLAG_SENDUPDATE;
}

// Answers the sgcDoorUnits bits found in the rectangle of the row's size at the object's position.
// Zero means the doorway is free, and callers test the single bits only after that.
int32_t sDoorArea(HUNIT hObject)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    return static_cast<int32_t>(CollisionCheckMaskInRect(UnitGetRoom(hObject), UnitGetPosX(hObject),
                                                         UnitGetPosY(hObject), ptRow->nSizeX, ptRow->nSizeY,
                                                         sgcDoorUnits));
}

// The settable clock keeps doors and hatches from changing twice in 500 ms.
bool sGuarded(HUNIT hObject)
{
    return TickElapsed(GetTickCount(), hObject->dwLastOperateTick) < sgcDoorGuardMs;
}

// Starts the window that sGuarded tests. Opening and closing by an operate function stamp it;
// ObjModeUpdateCollision changes a door's mode without touching it.
void sStamp(HUNIT hObject)
{
    hObject->dwLastOperateTick = GetTickCount();
}

// Puts back the collision that UnitResetCollision took away, at the object's present room and
// position. Used when a door or hatch closes.
void sCollide(HUNIT hObject)
{
    UnitSetCollisionAt(hObject, UnitGetRoom(hObject), UnitGetPosX(hObject), UnitGetPosY(hObject));
}

// Removes the door's collision and goes straight to the opened mode, with no operating mode or end
// event in between, unlike the hatch of sObjOperateFunc61. Neutral and unlocked doors both pass
// through here, so both get stamped.
void sOpenDoor(HUNIT hObject)
{
    UnitResetCollision(hObject);
    sSetMode(hObject, OBJECTMODE_OPENED);
    sStamp(hObject);
}

// Works a door as a small state machine: neutral opens, locked opens for a key, opened or held
// open tries to close. What closing does depends on the bits sDoorArea finds. The answer is 1 in
// every case, also for a null object or a call inside the guard window.
int32_t sObjOperateFunc08(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject == nullptr || sGuarded(hObject))
    {
        return 1;
    }
    switch (hObject->nMode)
    {
    case OBJECTMODE_NEUTRAL:
        sOpenDoor(hObject);
        break;
    case OBJECTMODE_SPECIAL4: // locked
        // The key is asked for last, so none is consumed without a player or while the guard
        // holds. A locked door operated by no one stays locked and silent.
        if (ptParam->hPlayer != nullptr && ITEMSConsumeKey(ptParam->ptGame, ptParam->hPlayer))
        {
            sOpenDoor(hObject);
        }
        else if (ptParam->hPlayer != nullptr)
        {
            SUnitQueueEventCode(ptParam->hPlayer, sgcCodeNoKey, nullptr);
        }
        break;
    case OBJECTMODE_OPENED:
    case OBJECTMODE_SPECIAL3: // held open by a unit
    {
        const int32_t nArea = sDoorArea(hObject);
        if (nArea == 0)
        {
            // Collision returns only once the doorway has proved empty, so a door does not close
            // over a unit or corpse.
            sCollide(hObject);
            sSetMode(hObject, OBJECTMODE_NEUTRAL);
            sStamp(hObject);
        }
        else if ((nArea & sgcDoorCorpse) != 0)
        {
            // The corpse bit is tested before the rest, so a doorway with both a corpse and
            // another occupant ends in this mode.
            sSetMode(hObject, OBJECTMODE_SPECIAL2); // blocked by a corpse
            sStamp(hObject);
        }
        else if (hObject->nMode != OBJECTMODE_SPECIAL3)
        {
            // Reached only from the opened mode. A door already held open is neither changed nor
            // stamped, so the next call may test the doorway again at once.
            sSetMode(hObject, OBJECTMODE_SPECIAL3);
            sStamp(hObject);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

// Toggles between neutral and operating, and also returns an opened object to neutral. No end
// event is queued here, and the way back to neutral does not touch the selectable flag.
int32_t sObjOperateFunc11(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        sSetMode(hObject, OBJECTMODE_OPERATING);
        UnitChangeFlags(hObject, sgcFlagSelectable, 0);
    }
    else if (hObject->nMode == OBJECTMODE_OPERATING || hObject->nMode == OBJECTMODE_OPENED)
    {
        sSetMode(hObject, OBJECTMODE_NEUTRAL);
    }
    return 1;
}

// Toggles like sObjOperateFunc11, but leaves the selectable flag alone and ignores an object in
// the opened mode.
int32_t sObjOperateFunc13(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        sSetMode(hObject, OBJECTMODE_OPERATING);
    }
    else if (hObject->nMode == OBJECTMODE_OPERATING)
    {
        sSetMode(hObject, OBJECTMODE_NEUTRAL);
    }
    // A toggle always operates: its answer must not read as a broken rule.
    return 1;
}

// Operates once: from any mode but neutral nothing happens, and nothing here leads back to
// neutral.
int32_t sObjOperateFunc18(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        sSetMode(hObject, OBJECTMODE_OPERATING);
        UnitChangeFlags(hObject, sgcFlagSelectable, 0);
        // The event falls due when the operating animation has run its frames; sObjEventFunc01
        // then moves the object on to opened, if its row has that mode.
        ObjectAddEvent(ptParam->ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                       ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
        // The way is free from the start of the animation, not from its end.
        UnitResetCollision(hObject);
    }
    return 1;
}

// One-way operation like sObjOperateFunc18, except that the selectable state is set through
// ObjectSetSelectable and the end event depends on the row.
int32_t sObjOperateFunc29(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
        sSetMode(hObject, OBJECTMODE_OPERATING);
        UnitResetCollision(hObject);
        ObjectSetSelectable(hObject);
        // Without an opened mode in the row there is nothing to move on to, so no event is queued
        // and the object stays in its operating mode.
        if (ptRow->nMode[OBJECTMODE_OPENED] != 0)
        {
            ObjectAddEvent(ptParam->ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                           ObjectModeFrames(ptRow, OBJECTMODE_OPERATING));
        }
    }
    return 1;
}

// Works a hatch: neutral starts the opening animation, opened closes at once. While the animation
// runs the mode is operating, which neither branch accepts, so the hatch cannot be reversed
// halfway even after the guard window has passed.
int32_t sObjOperateFunc61(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject == nullptr || sGuarded(hObject))
    {
        return 1;
    }
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        UnitResetCollision(hObject);
        sSetMode(hObject, OBJECTMODE_OPERATING);
        sStamp(hObject);
        // This event takes the hatch from operating to opened; until it has run, the closing
        // branch below cannot be reached.
        ObjectAddEvent(ptParam->ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                       ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
    }
    else if (hObject->nMode == OBJECTMODE_OPENED)
    {
        sCollide(hObject);
        sSetMode(hObject, OBJECTMODE_NEUTRAL);
        sStamp(hObject);
    }
    return 1;
}

// Shared by rows 62, 63 and 64 of the operate table.
int32_t sObjOperateFunc62(SOBJECTPARAM* ptParam)
{
    return A5Q5ObjOperateFunc62(ptParam);
}

// Operate functions of containers, shrines, wells, portals, traps and the
// stash come with their own kinds; their rows are empty until then.
constexpr int32_t OBJ_OPERATE_FUNCTIONS = 101;
// Indexed by the nOperateFn column of an objects row, so position is meaning: an entry left out
// would shift all later ones and leave a null last row, without a compile error. A null row makes
// ObjModeOperate answer 0 without a log line.
constexpr std::array<PTOBJECTOPERATE, OBJ_OPERATE_FUNCTIONS> sgOperateFunctionTable = {
    /* 0 */ nullptr,
    /* 1 */ ObjOperateFunc01,
    /* 2 */ ObjModeOperateShrine,
    /* 3 */ ObjOperateFunc03,
    /* 4 */ ObjOperateFunc04,
    /* 5 */ ObjOperateFunc05,
    /* 6 */ A1Q5ObjOperateFunc06,
    /* 7 */ ObjOperateFunc07,
    /* 8 */ sObjOperateFunc08,
    /* 9 */ A1Q4ObjOperateFunc09,
    /* 10 */ A1Q4ObjOperateFunc10,
    /* 11 */ sObjOperateFunc11,
    /* 12 */ A1Q4ObjOperateFunc12,
    /* 13 */ sObjOperateFunc13,
    /* 14 */ ObjOperateFunc14,
    /* 15 */ ObjOperateFunc15,
    /* 16 */ ObjOperateFunc16,
    /* 17 */ ObjOperateFunc17,
    /* 18 */ sObjOperateFunc18,
    /* 19 */ ObjOperateFunc19,
    /* 20 */ ObjOperateFunc20,
    /* 21 */ A1Q3ObjOperateFunc21,
    /* 22 */ ObjOperateFunc22,
    /* 23 */ ObjOperateFunc23,
    /* 24 */ A2Q3ObjOperateFunc24,
    /* 25 */ A2Q6ObjOperateFunc25,
    /* 26 */ ObjOperateFunc26,
    /* 27 */ ObjOperateFunc27,
    /* 28 */ A3Q1ObjOperateFunc28,
    /* 29 */ sObjOperateFunc29,
    /* 30 */ ObjOperateFunc30,
    /* 31 */ A3Q3ObjOperateFunc31,
    /* 32 */ PlayerTradeOpenStash,
    /* 33 */ ObjOperateFunc33,
    /* 34 */ ObjOperateFunc34,
    /* 35 */ nullptr,
    /* 36 */ nullptr,
    /* 37 */ nullptr,
    /* 38 */ nullptr,
    /* 39 */ A2Q2ObjOperateFunc39,
    /* 40 */ A2Q2ObjOperateFunc40,
    /* 41 */ A2Q2ObjOperateFunc41,
    /* 42 */ A2Q4ObjOperateFunc42,
    /* 43 */ ObjOperateFunc43,
    /* 44 */ A3Q2ObjOperateFunc44,
    /* 45 */ A3Q2ObjOperateFunc45,
    /* 46 */ ObjOperateFunc46,
    /* 47 */ ObjOperateFunc47,
    /* 48 */ ObjOperateFunc48,
    /* 49 */ A4Q3ObjOperateFunc49,
    /* 50 */ ObjOperateFunc50,
    /* 51 */ ObjOperateFunc51,
    /* 52 */ A4Q2ObjOperateFunc52,
    /* 53 */ A3Q5ObjOperateFunc53,
    /* 54 */ A4Q2ObjOperateFunc54,
    /* 55 */ A4Q2ObjOperateFunc55,
    /* 56 */ A4Q2ObjOperateFunc56,
    /* 57 */ A3Q2ObjOperateFunc57,
    /* 58 */ A3Q2ObjOperateFunc58,
    /* 59 */ A3Q2ObjOperateFunc59,
    /* 60 */ nullptr,
    /* 61 */ sObjOperateFunc61,
    /* 62 */ sObjOperateFunc62,
    /* 63 */ sObjOperateFunc62,
    /* 64 */ sObjOperateFunc62,
    /* 65 */ A5Q5ObjOperateFunc65,
    /* 66 */ A5Q5ObjOperateFunc66,
    /* 67 */ A5Q3ObjOperateFunc67,
    /* 68 */ ObjOperateFunc68,
    /* 69 */ A5Q5ObjOperateFunc69,
    /* 70 */ A5Q6ObjOperateFunc70,
    /* 71 */ A5Q5ObjOperateFunc71,
    /* 72 */ A5Q6ObjOperateFunc72,
    /* 73 */ A4Q2ObjOperateFunc73,
    /* 74 */ nullptr,
    /* 75 */ nullptr,
    /* 76 */ nullptr,
    /* 77 */ nullptr,
    /* 78 */ nullptr,
    /* 79 */ nullptr,
    /* 80 */ nullptr,
    /* 81 */ nullptr,
    /* 82 */ nullptr,
    /* 83 */ nullptr,
    /* 84 */ nullptr,
    /* 85 */ nullptr,
    /* 86 */ nullptr,
    /* 87 */ nullptr,
    /* 88 */ nullptr,
    /* 89 */ nullptr,
    /* 90 */ nullptr,
    /* 91 */ nullptr,
    /* 92 */ nullptr,
    /* 93 */ nullptr,
    /* 94 */ nullptr,
    /* 95 */ nullptr,
    /* 96 */ nullptr,
    /* 97 */ nullptr,
    /* 98 */ nullptr,
    /* 99 */ nullptr,
    /* 100 */ nullptr,
};
static_assert(sgOperateFunctionTable.size() == OBJ_OPERATE_FUNCTIONS);

// Burns players near the object and queues the next burn itself, whatever the mode, so the chain
// goes on for as long as its events are run.
void sObjEventFunc00(SGAMEDATA* ptGame, HUNIT hObject)
{
    if (hObject->nMode == OBJECTMODE_OPERATING)
    {
        sSetModeWord(hObject, OBJECTMODE_OPENED);
    }
    ObjTrapBurnPlayers(ptGame, hObject);
    // The remainder is 0 to 34, so the next burn comes 15 to 49 frames later and neighbouring
    // objects drift out of step.
    ObjectAddEvent(ptGame, hObject, OBJ_EVENT_HURT, 15 + static_cast<int32_t>(ObjectDraw(ptGame) % 35));
}

// Ends an operation begun by functions such as sObjOperateFunc18 or sObjOperateFunc61. The mode is
// tested again because the object may have gone back to neutral since the event was queued; it is
// then left as it is.
void sObjEventFunc01(SGAMEDATA*, HUNIT hObject)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    if (hObject->nMode == OBJECTMODE_OPERATING && ptRow->nMode[OBJECTMODE_OPENED] != 0)
    {
        sSetModeWord(hObject, OBJECTMODE_OPENED);
        // The row decides whether the opened object still blocks. Operate functions that cleared
        // the collision at the start lose nothing by a second clearing.
        if (ptRow->nHasCollision[OBJECTMODE_OPENED] == 0)
        {
            UnitResetCollision(hObject);
        }
    }
}

// Removes an overhead message once its time is up. The expiry is read from the message now
// present, not from the event, so a message that runs longer than the one the event was queued for
// is kept.
void sObjEventFunc06(SGAMEDATA* ptGame, HUNIT hObject)
{
    SCHATMSG* ptMsg = hObject->ptOverheadMsg;
    if (ptMsg == nullptr)
    {
        return;
    }
    const int32_t nExpire = ChatGetExpireTime(ptMsg);
    if (nExpire <= static_cast<int32_t>(ptGame->dwFrame))
    {
        // The pointer must be cleared right after the message is freed, since the update code and
        // later events go through it. The flag makes ObjModeUpdateClient report the change.
        ChatFreeMessage(hObject->hPool, ptMsg);
        hObject->ptOverheadMsg = nullptr;
        UnitMarkChanged(hObject);
        hObject->dwFlags |= sgcFlagOverhead;
        return;
    }
    // Not due yet: the event is queued again for the expiry frame itself. At frame 500 with an
    // expiry of 620 it returns at 620 and then takes the branch above.
    EventAddUnitEvent(ptGame, hObject, OBJ_EVENT_MESSAGE, nExpire, 0, 0);
}

void sObjEventFunc07(SGAMEDATA* ptGame, HUNIT hObject)
{
    QUESTSObjectHook(ptGame, hObject);
}

// Switches lights and queues its own next run. A lamp flickers at random intervals; other objects
// follow the day cycle of the first act, whichever act they stand in.
void sObjEventFunc08(SGAMEDATA* ptGame, HUNIT hObject)
{
    const int32_t nMode = hObject->nMode;
    if (hObject->nClass == OBJECT_LAMP)
    {
        if (nMode == OBJECTMODE_NEUTRAL || nMode == OBJECTMODE_OPENED)
        {
            sSetMode(hObject, OBJECTMODE_OPERATING);
            ObjectAddEvent(ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                           ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
            // The next flicker follows after 25 to 274 frames.
            ObjectAddEvent(ptGame, hObject, OBJ_EVENT_LIGHTS,
                           25 + static_cast<int32_t>(ObjectDraw(ptGame) % 250));
        }
        return;
    }
    int32_t nAngle = 0;
    // Without a first act the cycle is -1. That matches neither branch below, so the light keeps
    // its mode and is looked at again after 600 frames.
    const int32_t nCycle = ptGame->ptAct[0] != nullptr ? EnvGetCycleAngle(ptGame->ptAct[0], &nAngle) : -1;
    int32_t nNext = 600;
    if (nCycle == 0)
    {
        // Cycle 0 puts the light out, and cycles 1 to 3 light it. Each branch tests the mode
        // first, so a light already in the right state does not restart its animation.
        if (nMode == OBJECTMODE_OPERATING || nMode == OBJECTMODE_OPENED)
        {
            sSetMode(hObject, OBJECTMODE_NEUTRAL);
        }
        nNext = 1000;
    }
    else if (nCycle >= 1 && nCycle <= 3)
    {
        if (nMode == OBJECTMODE_NEUTRAL)
        {
            sSetMode(hObject, OBJECTMODE_OPERATING);
            ObjectAddEvent(ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                           ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
        }
        nNext = 1000;
    }
    ObjectAddEvent(ptGame, hObject, OBJ_EVENT_LIGHTS, nNext);
}

// Events of wells, floor traps, trap firing, shrines, treasure sequences and
// partner portals come with their own kinds; their rows are empty until then.
constexpr int32_t OBJ_EVENT_KINDS = 12;
// Indexed by the event type that ObjModeRunEvent receives, so the order of entries must match the
// event numbers.
constexpr std::array<PTOBJECTEVENT, OBJ_EVENT_KINDS> scpfnEventFunctions = {
    /* 0 */ sObjEventFunc00,
    /* 1 */ sObjEventFunc01,
    /* 2 */ ObjModeWellRegenerate,
    /* 3 */ ObjEventFunc03,
    /* 4 */ ObjModeFireTrap,
    /* 5 */ ObjEventFunc05,
    /* 6 */ sObjEventFunc06,
    /* 7 */ sObjEventFunc07,
    /* 8 */ sObjEventFunc08,
    /* 9 */ ObjEventFunc09,
    /* 10 */ ObjEventFunc10,
    /* 11 */ ObjEventFunc11,
};
static_assert(scpfnEventFunctions.size() == OBJ_EVENT_KINDS);

// Sends the mode and the selectable flag first, then at most one extra message chosen by sub-class
// bits. Bit 0x4 wins over bit 0x1, and sub-class 0 ends after the state.
void sObjSendState(HUNIT hObject, SCLIENT* ptClient)
{
    SCmdSendObjectState(ptClient, hObject->dwUnitId, (hObject->dwFlags & sgcFlagSelectable) != 0 ? 1 : 0,
                        static_cast<uint32_t>(hObject->nMode));
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    const SOBJECTUNITDATA* ptData = hObject->uTypeData.ptObjectData;
    if (ptRow->nSubClass == 0)
    {
        return;
    }
    if ((ptRow->nSubClass & 0x4) != 0)
    {
        SCmdSendObjectFlags(ptClient, UnitGetObjectFlags(hObject), ptData->bAttributes, hObject->dwUnitId);
    }
    else if (hObject->nMode == OBJECTMODE_OPERATING && (ptRow->nSubClass & 0x1) != 0 && ptData->nUserId != 0)
    {
        const SSHRINEDATA* ptShrine = UnitGetShrineData(hObject);
        // nUserId holds the user's id plus one, so that 0 can mean no user: a stored 5 is sent as
        // 4. The test above keeps 0 from being sent as -1.
        SCmdSendUnitSkillAtXY(ptClient, 0x4D, UNIT_OBJECT, hObject->dwUnitId, 0, 0,
                              static_cast<int32_t>(ptData->nUserId - 1), 0,
                              ptShrine != nullptr ? ptShrine->nCode : 0);
    }
}

} // namespace

// Answers 0 only when the unit is not found. A monster the row does not admit, or a unit that
// cannot operate the object, gets 1 like a success, because 0 reads as a broken rule. What
// ObjModeOperate returns is dropped; only its result argument counts.
int32_t ObjModeOperateRequest(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eType, uint32_t dwObjectId)
{
    HUNIT hObject = SUnitFindUnit(ptGame, static_cast<int16_t>(eType), dwObjectId);
    if (hObject == nullptr)
    {
        return 0;
    }
    if (hUnit != nullptr)
    {
        if (hUnit->eType == UNIT_MONSTER && UnitGetObjectRow(hObject)->nMonsterOK == 0)
        {
            return 1;
        }
        if (!UnitCanOperateObject(hUnit, hObject))
        {
            return 1;
        }
    }
    int32_t nResult = 1;
    ObjModeOperate(ptGame, hUnit, eType, dwObjectId, &nResult);
    return nResult;
}

// Finds the object, checks that a player is free to act and calls the row's operate function.
// pnResult is written before any test, so it must not be null. Returns 0 if nothing was called,
// else the function's own answer.
int32_t ObjModeOperate(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eType, uint32_t dwObjectId,
                       int32_t* pnResult)
{
    *pnResult = 1;
    HUNIT hObject = SUnitFindUnit(ptGame, static_cast<int16_t>(eType), dwObjectId);
    if (hObject == nullptr || hObject->eType != UNIT_OBJECT)
    {
        return 0;
    }
    // Only players are held to these conditions. A null or monster operator goes straight on,
    // which is why sObjOperateFunc08 tests hPlayer before it asks for a key.
    if (hPlayer != nullptr && hPlayer->eType == UNIT_PLAYER)
    {
        int32_t eInteractType = 0;
        uint32_t dwInteractId = 0;
        const bool bCursorItem =
            hPlayer->ptInventory != nullptr && INVENTORYGetCursorItem(hPlayer->ptInventory) != nullptr;
        // The player info's busy flag, not the wider busy test that also
        // counts a cursor item: the stash must stay open to such a player.
        const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
        const bool bBusy = ptInfo != nullptr && ptInfo->bBusy != 0;
        if (SUnitGetInteract(hPlayer, &eInteractType, &dwInteractId) != 0 || bBusy ||
            (bCursorItem && hObject->nClass != OBJECT_STASH))
        {
            return 0;
        }
    }
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    // A null pointer here means a number outside the table and is logged; a null entry inside the
    // table is an ordinary object without a function and stays silent.
    const PTOBJECTOPERATE* ppfnOperate = ChartGetRow(sgOperateFunctionTable, ptRow->nOperateFn);
    if (ppfnOperate == nullptr)
    {
        // A row naming a function past the table operates nothing.
        PaluWriteLog("object class %d: operate function %u is not served\n", hObject->nClass,
                     ptRow->nOperateFn);
        return 0;
    }
    if (*ppfnOperate == nullptr)
    {
        return 0;
    }
    SOBJECTPARAM tParam{ptGame, hObject, hPlayer, ObjRgnGetRoot(ptGame), hObject->nClass};
    // The function's answer is returned, but the request's result stays 1:
    // an object that refuses its operator (a shrine another player used a
    // moment before) is no broken rule of the client's, which must not be
    // dropped for clicking it.
    return (*ppfnOperate)(&tParam);
}

void ObjModeRunEvent(SGAMEDATA* ptGame, HUNIT hObject, int32_t eEventType)
{
    // Kinds without a handler (timed stat lists among them) do nothing.
    const PTOBJECTEVENT* ppfnEvent = ChartGetRow(scpfnEventFunctions, eEventType);
    if (hObject != nullptr && ppfnEvent != nullptr && *ppfnEvent != nullptr)
    {
        (*ppfnEvent)(ptGame, hObject);
    }
}

// Sends one client whatever the object's flags call for. The flags are only read, not cleared, so
// the next client served gets the same messages.
void ObjModeUpdateClient(SGAMEDATA* ptGame, HUNIT hObject, SCLIENT* ptClient)
{
    if (hObject == nullptr)
    {
        return;
    }
    if ((hObject->dwFlags & UNITFLAG_SENDUPDATE) != 0)
    {
        sObjSendState(hObject, ptClient);
    }
    if ((hObject->dwFlags & UNITFLAG_EVENTCODE) != 0)
    {
        SUnitSendQueuedCode(hObject, ptClient);
    }
    if ((hObject->dwFlags & sgcFlagOverhead) != 0)
    {
        SUnitMsgSendOverhead(hObject, ptClient);
    }
    if ((hObject->dwFlags2 & UNITFLAG2_UPDATE) != 0)
    {
        InvModeSendItemUpdates(ptGame, hObject, ptClient, hObject->ptInventory);
    }
    SUnitMsgSendQueued(hObject, ptClient);
}

// Looks at a door again when its surroundings change, and moves it between opened and held open.
// Only the mode changes: collision stays off in both, and closing is left to sObjOperateFunc08.
// The object must exist.
void ObjModeUpdateCollision(SGAMEDATA* ptGame, uint32_t dwObjectId)
{
    HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId);
    PALU_ASSERT_TEXT(hObject != nullptr, "hObject != NULL");
    if (hObject->nMode != OBJECTMODE_OPENED && hObject->nMode != OBJECTMODE_SPECIAL3)
    {
        return;
    }
    const bool bFree = sDoorArea(hObject) == 0;
    if (bFree && hObject->nMode == OBJECTMODE_SPECIAL3)
    {
        sSetMode(hObject, OBJECTMODE_OPENED);
    }
    else if (!bFree && hObject->nMode == OBJECTMODE_OPENED)
    {
        sSetMode(hObject, OBJECTMODE_SPECIAL3);
    }
}

void ObjModeReset(SGAMEDATA*, HUNIT hObject)
{
    if (hObject == nullptr)
    {
        return;
    }
    // The altar gives up its user slot but keeps its mode. Every other class goes back to neutral;
    // collision and queued events are not touched here.
    if (hObject->nClass == OBJECT_ALTAR)
    {
        ObjectSetUserSlot(hObject, 0xFFFFFFFF);
        return;
    }
    sSetMode(hObject, OBJECTMODE_NEUTRAL);
}
