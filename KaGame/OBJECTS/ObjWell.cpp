// Wells that restore a player charge by charge, the objects that take an
// item for a chance at a lasting bonus, and the end of a player's
// interaction with an object.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Indexes into the nParm array of a well's objects row. nParm[0] is the delay in frames before a
// spent charge returns, nParm[1] the part of a maximum restored per use in 1/256, nParm[2] the
// charges between two fill modes, and nParm[3] the bits that choose mana and life.
constexpr int32_t sgcWellParmRegen = 0;
constexpr int32_t sgcWellParmPart = 1;
constexpr int32_t sgcWellParmPerMode = 2;
constexpr int32_t sgcWellParmKinds = 3;
constexpr int32_t sgcWellRestoresMana = 0x1;
constexpr int32_t sgcWellRestoresLife = 0x2;
constexpr uint16_t sgcCodeRefused = 19;
// Classes whose interaction ObjModeEndInteraction ends through the close branch of
// ObjModeObeliskPowerup, so that the client gets the closed reply as well as the mode change.
constexpr std::array<int32_t, 2> sgcItemDialogClasses = {OBJECT_RUBBLE_080, OBJECT_RUBBLE_090};
constexpr uint32_t sgcQuestItemCode = KaCode("hst ");
// Number in the nOperateFn column that marks a row as served by ObjOperateFunc17; sIsItemDialog
// compares against it, so the two must stay in step.
constexpr int32_t sgcItemDialogFunction = 17;

// Kinds of the exchange reply.
constexpr uint8_t sgcReplyOpen = 0;
constexpr uint8_t sgcReplyClosed = 1;
constexpr uint8_t sgcReplyRefused = 4;
constexpr uint8_t sgcReplyAccepted = 5;

SOBJECTUNITDATA* sData(HUNIT hObject)
{
    return hObject->uTypeData.ptObjectData;
}

// Builds the seven-byte message of the item dialog: 0x58, the object id with its low byte first,
// the kind and the outcome. Id 0x01020304 is written as 04 03 02 01. A player without a client
// gets no message, and the caller's changes to the object stand all the same.
void sSendReply(HUNIT hPlayer, uint32_t dwObjectId, uint8_t bKind, uint8_t bOutcome)
{
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return;
    }
    std::array<uint8_t, 7> abPacket = {0x58,
                                       static_cast<uint8_t>(dwObjectId),
                                       static_cast<uint8_t>(dwObjectId >> 8),
                                       static_cast<uint8_t>(dwObjectId >> 16),
                                       static_cast<uint8_t>(dwObjectId >> 24),
                                       bKind,
                                       bOutcome};
    SCmdSendObjectEvent(ptClient, abPacket.data());
}

// Raises one stat of the player towards its maximum by the well's part.
bool sRestore(HUNIT hPlayer, int32_t nStat, int32_t nMax, int32_t nPart)
{
    const int32_t nNow = StatsGetUnitStat(hPlayer, nStat, 0);
    // A stat already at its maximum returns false, which is how ObjOperateFunc22 learns that this
    // stat alone does not justify spending a charge.
    if (static_cast<uint32_t>(nNow) >= static_cast<uint32_t>(nMax))
    {
        return false;
    }
    // The part of the maximum is a 64-bit product: maxima in 1/256 overflow
    // 32 bits once multiplied.
    const int64_t nGain = (static_cast<int64_t>(nMax) * nPart) >> 8;
    // The sum is clamped while still 64 bits wide. With a maximum of 25600 (100 points) and a part
    // of 128 the gain is 12800, so 5120 becomes 17920, while 20480 would reach 33280 and is cut to
    // 25600.
    const int32_t nNew = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(nNow) + nGain, nMax));
    StatsSetUnitStat(hPlayer, nStat, nNew, 0);
    PlayerMsgSendStat(hPlayer, nStat, nNew, hPlayer);
    return true;
}

// Each removal runs whatever the one before it returned, because |= does not short-circuit as ||
// would. The result is true once one of the three calls reports a removal.
bool sCure(HUNIT hUnit)
{
    bool bUsed = SUnitRemoveStateList(hUnit, STATE_POISONED);
    bUsed |= SUnitRemoveStateList(hUnit, STATE_FROZEN);
    bUsed |= SUnitRemoveCurableStates(hUnit) != 0;
    return bUsed;
}

// Callback that ObjOperateFunc22 hands to PlayerPetsIterate, with pUsed pointing at its BOOL. A
// living pet goes straight to its full life; the well's part and kinds do not apply to it.
void sObjWellRestorePet(SGAMEDATA*, HUNIT, HUNIT hPet, void* pUsed)
{
    if (hPet == nullptr || SUnitIsDead(hPet))
    {
        return;
    }
    const int32_t nMax = StatsGetMaxLife(hPet);
    if (StatsGetUnitStat(hPet, STAT_LIFE, 0) < nMax)
    {
        StatsSetUnitStat(hPet, STAT_LIFE, nMax, 0);
        *static_cast<BOOL*>(pUsed) = 1;
    }
    // The result is dropped, so curing a pet that already has full life does not set the flag and
    // by itself costs the well no charge.
    sCure(hPet);
}

// The fill a well shows: full 0, half 1, empty 2, changed only on a whole
// number of modes.
void sShowCharges(HUNIT hWell, const SOBJECTDATA* ptRow, int32_t nCharges)
{
    const int32_t nPerMode = ptRow->nParm[sgcWellParmPerMode];
    // The first test also keeps the remainder from dividing by zero, and the second keeps the mode
    // from falling below the full one. With 5 charges per mode, 10 shows full, 5 half and 0 empty;
    // 9 to 6 leave the mode as it was, so a draining well looks full down to 6 and a refilling one
    // looks empty up to 4.
    if (nPerMode <= 0 || nCharges > ObjectRegenerateMax(ptRow) || nCharges % nPerMode != 0)
    {
        return;
    }
    UnitSetMode(hWell, OBJECTMODE_OPENED - nCharges / nPerMode);
}

// The lasting bonuses an item can give, by its "subtype".
using PTPOWERUP = int32_t (*)(SGAMEDATA*, HUNIT, int32_t);

// One row of the bonus table: the handler, its chance in percent and the amount passed to it. The
// handler's return value becomes the outcome sent to the client, where 0 means no bonus.
struct SOBJPOWERUP
{
    PTPOWERUP pPowerup;
    int32_t nChance;
    int32_t nValue;
};

// Raises a maximum by whole points, which the stat stores in 1/256, and sets the current value to
// the new maximum, so the bonus also refills the player. A maximum of 12800 (50 points) with a
// value of 2 becomes 13312.
int32_t sRaiseMaximum(HUNIT hPlayer, int32_t nStat, int32_t nMaxStat, int32_t nValue)
{
    const int32_t nMax = StatsGetUnitStat(hPlayer, nMaxStat, 0) + nValue * 256;
    StatsSetUnitStat(hPlayer, nStat, nMax, 0);
    StatsSetUnitStat(hPlayer, nMaxStat, nMax, 0);
    return 1;
}

// Unlike sRaiseMaximum this adds the value unscaled, since these stats count whole points.
int32_t sRaiseStat(HUNIT hPlayer, int32_t nStat, int32_t nValue)
{
    StatsSetUnitStat(hPlayer, nStat, StatsGetUnitStat(hPlayer, nStat, 0) + nValue, 0);
    return 1;
}

// The number in the name of a powerup handler is the first table row that uses it: 00 serves rows
// 0 to 2, and 18 serves rows 18 to 20.
int32_t sObjPowerupFunc00(SGAMEDATA*, HUNIT hPlayer, int32_t nValue)
{
    return sRaiseMaximum(hPlayer, STAT_MANA, STAT_MAX_MANA, nValue);
}

int32_t sObjPowerupFunc03(SGAMEDATA*, HUNIT hPlayer, int32_t nValue)
{
    return sRaiseStat(hPlayer, STAT_ENERGY, nValue);
}

int32_t sObjPowerupFunc06(SGAMEDATA*, HUNIT hPlayer, int32_t nValue)
{
    return sRaiseStat(hPlayer, STAT_DEXTERITY, nValue);
}

int32_t sObjPowerupFunc09(SGAMEDATA*, HUNIT hPlayer, int32_t nValue)
{
    return sRaiseStat(hPlayer, STAT_VITALITY, nValue);
}

int32_t sObjPowerupFunc12(SGAMEDATA*, HUNIT hPlayer, int32_t nValue)
{
    return sRaiseStat(hPlayer, STAT_STRENGTH, nValue);
}

int32_t sObjPowerupFunc15(SGAMEDATA*, HUNIT hPlayer, int32_t nValue)
{
    return sRaiseMaximum(hPlayer, STAT_LIFE, STAT_MAX_LIFE, nValue);
}

int32_t sObjPowerupFunc18(SGAMEDATA*, HUNIT hPlayer, int32_t nValue)
{
    return sRaiseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, nValue);
}

constexpr int32_t OBJ_POWERUPS = 21;
// Indexed by the nSubType of the item given, so the order of the rows is bound to the item data.
// An item of subtype 5, for example, has a 15 percent chance of one point of energy.
constexpr std::array<SOBJPOWERUP, OBJ_POWERUPS> sgObeliskPowerup = {{
    /* 0 */ {sObjPowerupFunc00, 100, 1},
    /* 1 */ {sObjPowerupFunc00, 100, 1},
    /* 2 */ {sObjPowerupFunc00, 100, 2},
    /* 3 */ {sObjPowerupFunc03, 5, 1},
    /* 4 */ {sObjPowerupFunc03, 10, 1},
    /* 5 */ {sObjPowerupFunc03, 15, 1},
    /* 6 */ {sObjPowerupFunc06, 5, 1},
    /* 7 */ {sObjPowerupFunc06, 10, 1},
    /* 8 */ {sObjPowerupFunc06, 15, 1},
    /* 9 */ {sObjPowerupFunc09, 5, 1},
    /* 10 */ {sObjPowerupFunc09, 10, 1},
    /* 11 */ {sObjPowerupFunc09, 15, 1},
    /* 12 */ {sObjPowerupFunc12, 5, 1},
    /* 13 */ {sObjPowerupFunc12, 10, 1},
    /* 14 */ {sObjPowerupFunc12, 15, 1},
    /* 15 */ {sObjPowerupFunc15, 100, 1},
    /* 16 */ {sObjPowerupFunc15, 100, 1},
    /* 17 */ {sObjPowerupFunc15, 100, 2},
    /* 18 */ {sObjPowerupFunc18, 3, 1},
    /* 19 */ {sObjPowerupFunc18, 6, 1},
    /* 20 */ {sObjPowerupFunc18, 10, 1},
}};
static_assert(sgObeliskPowerup.size() == OBJ_POWERUPS);

bool sIsItemDialog(HUNIT hObject)
{
    return hObject->nClass == OBJECT_STAFF_SOCKET ||
           UnitGetObjectRow(hObject)->nOperateFn == sgcItemDialogFunction;
}

// An exchange is only taken from the player whose dialog is open at this
// object, while the object waits in its dialog mode: the first special mode,
// or operating for the quest's socket (its own operate function opens it).
bool sDialogOpen(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject)
{
    const int32_t nDialogMode =
        hObject->nClass == OBJECT_STAFF_SOCKET ? OBJECTMODE_OPERATING : OBJECTMODE_SPECIAL1;
    return hObject->nMode == nDialogMode && sIsItemDialog(hObject) &&
           SUnitGetInteractUnit(ptGame, hPlayer) == hObject;
}

// Takes an offered item and settles the result: refuse, or end the interaction, roll for the
// bonus, reply and move the object to its next mode. It returns 1 on each path, so the caller
// learns of a refusal only through the reply to the client.
int32_t sPlaceItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject, HUNIT hItem)
{
    if (!sDialogOpen(ptGame, hPlayer, hObject))
    {
        sSendReply(hPlayer, hObject->dwUnitId, sgcReplyRefused, 0);
        return 1;
    }
    const bool bQuestObject = hObject->nClass == OBJECT_STAFF_SOCKET;
    // The row is looked up before the item can be destroyed, because the subtype is still needed
    // afterwards and hItem must not be read by then. An item that was not found leaves the row
    // null and ends in a refusal.
    const SITEMSTATS* ptItemRow = hItem != nullptr ? DataTablesGetItemStats(hItem->nClass) : nullptr;
    bool bAccepted = false;
    if (bQuestObject)
    {
        bAccepted = ptItemRow != nullptr && ptItemRow->dwCode == sgcQuestItemCode;
    }
    else if (ptItemRow != nullptr)
    {
        // Only the item on the cursor is taken, and its own row decides.
        bAccepted = ITEMSDestroyCursorItem(ptGame, hPlayer, hItem) != 0;
    }
    if (!bAccepted)
    {
        // Neither the interaction nor the mode has been touched yet, so the dialog stays open and
        // the player can offer another item.
        sSendReply(hPlayer, hObject->dwUnitId, sgcReplyRefused, 0);
        return 1;
    }
    // From here on sDialogOpen fails for this player, so a repeated request for the same dialog is
    // refused instead of rolling a second time.
    SUnitClearInteract(hPlayer);
    int32_t nOutcome = 1;
    if (!bQuestObject)
    {
        nOutcome = 0;
        const uint8_t bSubType = ptItemRow->nSubType;
        // A subtype beyond the table gives outcome 0; the item is already gone at this point, as
        // it is after a failed roll.
        if (bSubType < OBJ_POWERUPS)
        {
            const SOBJPOWERUP& tPowerup = sgObeliskPowerup[bSubType];
            // The roll is 0 to 99 from the player's own seed. A chance of 3 wins on 0, 1 and 2,
            // and a chance of 100 wins on each roll.
            if (static_cast<int32_t>(SeedNextRandom(&hPlayer->tSeed) % 100) < tPowerup.nChance)
            {
                ChartCheckHandler(tPowerup.pPowerup, "sgObeliskPowerup[bSubType].pPowerup");
                nOutcome = tPowerup.pPowerup(ptGame, hPlayer, tPowerup.nValue);
            }
        }
    }
    sSendReply(hPlayer, hObject->dwUnitId, sgcReplyAccepted, static_cast<uint8_t>(nOutcome));
    // Without a bonus the object returns to neutral at once, the mode from which ObjOperateFunc17
    // can open the dialog again.
    if (nOutcome == 0)
    {
        UnitSetMode(hObject, OBJECTMODE_NEUTRAL);
        return 1;
    }
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    // The quest's socket passes straight on to opened and the quest code is told. The other
    // objects stay operating until an event queued for the length of that animation.
    if (bQuestObject)
    {
        UnitSetMode(hObject, OBJECTMODE_OPENED);
        A2Q6QuestItemPlaced(ptGame, hPlayer, hObject);
    }
    else
    {
        ObjectAddEvent(ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                       ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
    }
    return 1;
}

} // namespace

// Spends one charge of a well, kept in bAttributes, if the player or a pet gained something from
// it.
int32_t ObjOperateFunc22(SOBJECTPARAM* ptParam)
{
    HUNIT hWell = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    SOBJECTUNITDATA* ptData = sData(hWell);
    if (hPlayer == nullptr || hPlayer->eType != UNIT_PLAYER)
    {
        return 0;
    }
    // An empty well, or one that finds nothing to restore, was still used
    // within the rules: only a refused operator answers 0.
    if (ptData->bAttributes == 0)
    {
        return 1;
    }
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hWell);
    const int32_t nPart = ptRow->nParm[sgcWellParmPart];
    const int32_t nKinds = ptRow->nParm[sgcWellParmKinds];
    bool bUsed = false;
    if ((nKinds & sgcWellRestoresLife) != 0)
    {
        bUsed |= sRestore(hPlayer, STAT_LIFE, StatsGetMaxLife(hPlayer), nPart);
    }
    if ((nKinds & sgcWellRestoresMana) != 0)
    {
        bUsed |= sRestore(hPlayer, STAT_MANA, StatsGetMaxMana(hPlayer), nPart);
    }
    // Stamina and the cures do not depend on nParm[3], so a well with neither bit set still
    // restores these.
    bUsed |= sRestore(hPlayer, STAT_STAMINA, StatsGetMaxStamina(hPlayer), nPart);
    bUsed |= sCure(hPlayer);
    // A separate BOOL is needed because the callback writes through a void pointer as BOOL, which
    // is wider than the bool used above.
    BOOL bPetUsed = 0;
    PlayerPetsIterate(ptParam->ptGame, hPlayer, sObjWellRestorePet, &bPetUsed);
    if (!bUsed && bPetUsed == 0)
    {
        return 1;
    }
    const int32_t nCharges = ptData->bAttributes - 1;
    sShowCharges(hWell, ptRow, nCharges);
    ptData->bAttributes = static_cast<uint8_t>(nCharges);
    // One event is queued per charge spent, and ObjModeWellRegenerate gives back one charge per
    // call, so the refill keeps pace with the use. The added 1 keeps the event at least a frame
    // ahead when the parameter is 0.
    ObjectAddEvent(ptParam->ptGame, hWell, OBJ_EVENT_WELL, ptRow->nParm[sgcWellParmRegen] + 1);
    return 1;
}

void ObjModeWellRegenerate(SGAMEDATA*, HUNIT hWell)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hWell);
    SOBJECTUNITDATA* ptData = sData(hWell);
    // A well found full (after a reset) has nothing to take back.
    if (ptData->bAttributes >= ObjectRegenerateMax(ptRow))
    {
        return;
    }
    const int32_t nCharges = ptData->bAttributes + 1;
    ptData->bAttributes = static_cast<uint8_t>(nCharges);
    sShowCharges(hWell, ptRow, nCharges);
    // The well is marked for each charge regained, also when sShowCharges left its mode alone.
    UnitMarkChanged(hWell);
    hWell->dwFlags |= UNITFLAG_SENDUPDATE;
}

// Opens the item dialog of a neutral object for a player who carries a gem. When the dialog is
// already open, only the player interacting with the object can end it by operating it again;
// other players have no effect.
int32_t ObjOperateFunc17(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    if (hPlayer == nullptr || hPlayer->eType != UNIT_PLAYER)
    {
        return 1;
    }
    if (hObject->nMode != OBJECTMODE_NEUTRAL)
    {
        if (hObject->nMode == OBJECTMODE_SPECIAL1 &&
            SUnitGetInteractUnit(ptParam->ptGame, hPlayer) == hObject)
        {
            SUnitClearInteract(hPlayer);
            UnitSetMode(hObject, OBJECTMODE_OPERATING);
        }
        return 1;
    }
    if (PlayerIsBusy(hPlayer))
    {
        return 1;
    }
    PALU_ASSERT_TEXT(hPlayer->ptInventory != nullptr, "hInventory");
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        // One gem anywhere in the inventory is enough to open the dialog. Which item is given is
        // settled later by sPlaceItem, from the item named in the request.
        if (ITEMSIsA(hItem, ITEMTYPE_GEM) != 0)
        {
            // Interaction and mode are set together because sDialogOpen demands both before an
            // item is taken.
            SUnitSetInteract(hPlayer, UNIT_OBJECT, hObject->dwUnitId);
            UnitSetMode(hObject, OBJECTMODE_SPECIAL1); // its dialog is open
            sSendReply(hPlayer, hObject->dwUnitId, sgcReplyOpen, 0);
            return 1;
        }
    }
    SUnitQueueEventCode(hPlayer, sgcCodeRefused, hPlayer);
    return 1;
}

// Handles the player's answer to the dialog: kind 2 closes it, kind 3 offers an item, and other
// kinds do nothing. Units come as ids and are looked up afresh, so one that has gone shows up as
// null.
int32_t ObjModeObeliskPowerup(SGAMEDATA* ptGame, uint32_t dwPlayerId, uint32_t dwObjectId, uint32_t dwItemId,
                              int32_t nKind)
{
    HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId);
    HUNIT hPlayer = SUnitFindUnit(ptGame, UNIT_PLAYER, dwPlayerId);
    PALU_ASSERT_TEXT(hPlayer != nullptr || hObject != nullptr, "hPlayer != NULL || hObject != NULL");
    if (hPlayer == nullptr || hObject == nullptr)
    {
        return 1;
    }
    if (nKind == 2)
    {
        sSendReply(hPlayer, dwObjectId, sgcReplyClosed, 0);
        UnitSetMode(hObject, OBJECTMODE_NEUTRAL);
        SUnitClearInteract(hPlayer);
    }
    else if (nKind == 3)
    {
        // An item id that matches nothing is passed on as null, which sPlaceItem refuses.
        sPlaceItem(ptGame, hPlayer, hObject, SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId));
    }
    return 1;
}

// Ends an interaction from either side; both handles may be null. What happens to the object
// depends on its class, while the player's interaction is cleared in each case where there is a
// player.
void ObjModeEndInteraction(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject)
{
    if (hObject != nullptr)
    {
        const int32_t nClass = hObject->nClass;
        if (nClass == sgcItemDialogClasses[0] || nClass == sgcItemDialogClasses[1])
        {
            ObjModeObeliskPowerup(ptGame, hPlayer != nullptr ? hPlayer->dwUnitId : 0xFFFFFFFF,
                                  hObject->dwUnitId, 0, 2);
        }
        else if (nClass == OBJECT_STAFF_SOCKET)
        {
            UnitSetMode(hObject, OBJECTMODE_NEUTRAL);
        }
        else if (nClass == OBJECT_ALTAR)
        {
            const uint32_t dwUser = ObjectGetUserSlot(hObject);
            // The altar is released only by the player who holds it, or by a call without a
            // player. If the slot holds id 7 and player 9 leaves, it stays taken.
            if (dwUser != 0xFFFFFFFF && (hPlayer == nullptr || dwUser == hPlayer->dwUnitId))
            {
                ObjectSetUserSlot(hObject, 0xFFFFFFFF);
            }
        }
    }
    if (hPlayer != nullptr)
    {
        SUnitClearInteract(hPlayer);
    }
}
