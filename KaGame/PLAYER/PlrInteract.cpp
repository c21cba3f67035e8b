// A player's click on a unit (commands 19 and 22): the player acts on the
// unit at once when near enough, else runs to it and keeps the interaction
// pending; the walk's arrival runs it again, looking the unit up anew by
// its type and id.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Carries out a player's click on another unit. The two command handlers check the message size,
// and sInteractFromMessage reads the type and id and hands them to PlayerMsgInteract, which finds
// the unit, refuses one too far off and picks the function for its type. That function acts at
// once or, through sRunTo, starts a run and stores type, id and flag as a pending interaction. The
// results tell a handled click from a failed one, a bad unit type and a message counted as
// cheating.
constexpr int32_t sgcInteractDone = 0;
constexpr int32_t sgcInteractFailed = 1;
constexpr int32_t sgcMsgBadType = 2;
constexpr int32_t sgcInteractCheat = 3;

constexpr int32_t sgcLastUnitType = 5;
// Checked before the type is looked at, so a run to a target never starts from farther away than
// this.
constexpr int32_t sgcMaxDistance = 50;
constexpr int32_t sgcPlayerReach = 8;
constexpr int32_t sgcMonsterReach = 6;
// Monsters have two limits: up to 6 the player interacts, at 7 or 8 it runs closer, and beyond 8
// the click starts no run.
constexpr int32_t sgcMonsterRunReach = 8;
constexpr int32_t sgcItemReach = 4;
constexpr int32_t sgcWarpReach = 4;
constexpr uint32_t sgcLineMask = 0x804;
constexpr int32_t sgcNpcHoldParam = 1;
constexpr int32_t sgcNpcHoldValue = 40;
constexpr int32_t sgcNpcHoldPointX = 2;
constexpr int32_t sgcNpcHoldPointY = 3;
constexpr int32_t sgcAiEventKind = 2;
// Operate functions of the quest objects that take their player through the
// warp tiles of their room once the quest allows: the sealed warp (44), the
// ritual passage (66) and the ritual door (71).
constexpr std::array<int32_t, 3> sgcWarpGuardOperateFns = {44, 66, 71};

// Byte offsets into the message: type at 1, id at 5 and flag at 9, each four bytes long. The short
// form therefore ends at 9 bytes and the one with the flag at 13.
constexpr int32_t sgcFieldType = 1;
constexpr int32_t sgcFieldId = 5;
constexpr int32_t sgcFieldFlag = 9;
constexpr int32_t sgcInteractSize = 9;
constexpr int32_t sgcInteractExSize = 13;

// Runs toward the unit; the interaction waits for the arrival.
int32_t sRunTo(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eType, uint32_t dwId, BOOL bFlag)
{
    // Reports done although nothing has been acted on yet. The flag is folded into the pending
    // code, -2 when set and -1 when not, so that it is still known on arrival.
    StartModeID(ptGame, hPlayer, nullptr, PMODE_RUN, eType, dwId, 0);
    UnitSetPendingInteract(hPlayer, bFlag != 0 ? -2 : -1, eType, dwId);
    return sgcInteractDone;
}

void sClearPathSteps(HUNIT hUnit)
{
    // A unit without a path has no steps to drop.
    if (hUnit->hPath != nullptr)
    {
        PathSetNumSteps(hUnit->hPath, 0);
    }
}

bool sIsTrading(HUNIT hPlayer)
{
    int32_t eType = 0;
    uint32_t dwId = 0;
    // Trading means that the unit the player interacts with is itself a player. The type is looked
    // at only when an interaction was reported.
    return SUnitGetInteract(hPlayer, &eType, &dwId) != 0 && eType == UNIT_PLAYER;
}

int32_t sInteractPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hTarget, BOOL bFlag)
{
    if (UnitGetDistance(hPlayer, hTarget) > sgcPlayerReach)
    {
        return sRunTo(ptGame, hPlayer, UNIT_PLAYER, UnitGetId(hTarget), bFlag);
    }
    // A corpse is looted only while neither side is trading; in the other cases the click becomes
    // a trade request.
    if (UnitGetMode(hTarget) == PMODE_DEAD && !sIsTrading(hPlayer) && !sIsTrading(hTarget))
    {
        sPlayerLootCorpse(ptGame, hPlayer, hTarget);
    }
    else
    {
        PlayerTradeRequest(ptGame, hPlayer, hTarget);
    }
    return sgcInteractDone;
}

int32_t sInteractMonster(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hMonster, BOOL bFlag)
{
    // The hold comes before the distance tests, so an NPC stops even when the player still has to
    // run to it or is too far for a run.
    PlayerMsgHoldNpc(ptGame, hMonster);
    const int32_t nDistance = UnitGetDistance(hPlayer, hMonster);
    if (nDistance > sgcMonsterRunReach)
    {
        return sgcInteractDone;
    }
    if (nDistance > sgcMonsterReach)
    {
        return sRunTo(ptGame, hPlayer, UNIT_MONSTER, UnitGetId(hMonster), bFlag);
    }
    // A busy player starts no talk, yet the click still counts as done. The player's own steps are
    // dropped first, so it stands still while talking.
    if (PlayerIsBusy(hPlayer) == 0)
    {
        sClearPathSteps(hPlayer);
        // The interact list hangs on the monster data; without that data a null list is passed on.
        SMONSTERINTERACT** pptList = hMonster->uTypeData.ptMonsterData != nullptr
                                         ? hMonster->uTypeData.ptMonsterData->pptInteractList
                                         : nullptr;
        MonsterAINpcInteractStart(ptGame, hPlayer, hMonster, pptList, 0);
    }
    return sgcInteractDone;
}

int32_t sInteractObject(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject, BOOL bFlag)
{
    // Being able to operate the object is not enough: a blocked line between the two also sends
    // the player running.
    if (UnitCanOperateObject(hPlayer, hObject) == 0 ||
        UnitTestLineBetweenWithoutUnits(hPlayer, hObject, sgcLineMask) != 0)
    {
        return sRunTo(ptGame, hPlayer, UNIT_OBJECT, UnitGetId(hObject), bFlag);
    }
    sClearPathSteps(hPlayer);
    // The object is passed on by type and id. A refused request is reported as cheating, not as a
    // plain failure.
    return ObjModeOperateRequest(ptGame, hPlayer, UNIT_OBJECT, UnitGetId(hObject)) != 0 ? sgcInteractDone
                                                                                        : sgcInteractCheat;
}

int32_t sInteractItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, BOOL bFlag)
{
    // An item that has left the ground, perhaps picked up while the player was running to it,
    // fails here before any new run.
    if (UnitGetMode(hItem) != ITEM_MODE_ONGROUND)
    {
        return sgcInteractFailed;
    }
    if (UnitGetDistance(hPlayer, hItem) > sgcItemReach ||
        UnitTestLineBetweenWithoutUnits(hPlayer, hItem, sgcLineMask) != 0)
    {
        return sRunTo(ptGame, hPlayer, UNIT_ITEM, UnitGetId(hItem), bFlag);
    }
    BOOL bCheat = 0;
    // The flag chooses where the item goes: the cursor when set, the inventory when not.
    if (bFlag != 0)
    {
        ITEMSGroundToCursor(ptGame, hPlayer, UnitGetId(hItem), &bCheat);
    }
    else
    {
        ITEMSGroundToInventory(ptGame, hPlayer, UnitGetId(hItem), &bCheat);
    }
    // Only the cheat mark decides the result; a pickup that fails without setting it still counts
    // as done.
    return bCheat != 0 ? sgcInteractCheat : sgcInteractDone;
}

// Whether the tile's room holds a quest object that guards its warp tiles:
// such a tile is passed only through the object, not clicked on its own.
bool sWarpTileGuarded(HUNIT hTile)
{
    const HROOM hRoom = UnitGetRoom(hTile);
    // Walks the units of the tile's room through their room links; a tile without a room has no
    // guard. The type is tested before the table is read, since a class number names an object row
    // only for objects.
    for (SUNIT* ptUnit = hRoom != nullptr ? *DungeonGetRoomUnitListHead(hRoom) : nullptr; ptUnit != nullptr;
         ptUnit = ptUnit->ptRoomNext)
    {
        const SOBJECTDATA* ptRow =
            ptUnit->eType == UNIT_OBJECT ? DataTablesGetObjectData(ptUnit->nClass) : nullptr;
        if (ptRow != nullptr && std::find(sgcWarpGuardOperateFns.begin(), sgcWarpGuardOperateFns.end(),
                                          ptRow->nOperateFn) != sgcWarpGuardOperateFns.end())
        {
            return true;
        }
    }
    return false;
}

int32_t sInteractWarp(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hTile, BOOL bFlag)
{
    // Tested before the distance, so the player does not run to a tile it could not use on
    // arrival.
    if (sWarpTileGuarded(hTile))
    {
        return sgcInteractFailed;
    }
    if (UnitGetDistance(hPlayer, hTile) > sgcWarpReach)
    {
        return sRunTo(ptGame, hPlayer, UNIT_TILE, UnitGetId(hTile), bFlag);
    }
    SUnitUseWarpTile(ptGame, hPlayer, hTile);
    return sgcInteractDone;
}

int32_t sInteractFromMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, BOOL bFlag)
{
    // Reads up to byte 8, so the caller must have checked the size. The type stays unsigned for
    // the range test: 0xFFFFFFFF is refused here, while as a signed -1 it would pass.
    const uint32_t dwType = SCmdGetDword(pbMessage, sgcFieldType);
    if (dwType > sgcLastUnitType)
    {
        return sgcMsgBadType;
    }
    SPLAYERINTERACT tInteract{SCmdGetDword(pbMessage, sgcFieldId), bFlag, ptGame};
    return PlayerMsgInteract(hPlayer, static_cast<int32_t>(dwType), &tInteract);
}

} // namespace

// A talking NPC stops where it stands and thinks again next frame. Its halt
// point becomes where it stands, so that the hold does not send it toward
// a point left from before (a halt command sets its own point after this).
BOOL PlayerMsgHoldNpc(SGAMEDATA* ptGame, HUNIT hMonster)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hMonster));
    // Both flags are needed: a monster that is not an NPC, or an NPC that cannot be interacted
    // with, is left alone and 0 is returned.
    if (ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NPC) ||
        !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTERACT))
    {
        return 0;
    }
    sClearPathSteps(hMonster);
    AISetParam(hMonster, sgcNpcHoldParam, sgcNpcHoldValue);
    AISetParam(hMonster, sgcNpcHoldPointX, UnitGetPosX(hMonster));
    AISetParam(hMonster, sgcNpcHoldPointY, UnitGetPosY(hMonster));
    // The waiting AI events are removed before the new one is added; the other way round the new
    // one could be removed as well. At frame 100 the next thought is then set for frame 101.
    EventRemoveUnitEvents(ptGame, hMonster, sgcAiEventKind, 0);
    EventAddUnitEvent(ptGame, hMonster, sgcAiEventKind, static_cast<int32_t>(ptGame->dwFrame + 1), 0, 0);
    return 1;
}

int32_t PlayerMsgInteract(HUNIT hPlayer, int32_t eUnitType, SPLAYERINTERACT* ptInteract)
{
    if (hPlayer == nullptr || ptInteract == nullptr || ptInteract->ptGame == nullptr)
    {
        return sgcInteractFailed;
    }
    SGAMEDATA* ptGame = ptInteract->ptGame;
    // Clicking oneself does nothing: no trade with oneself, no run.
    if (eUnitType == UNIT_PLAYER && ptInteract->dwUnitId == UnitGetId(hPlayer))
    {
        return sgcInteractDone;
    }
    // The unit is found by type and id at the time of the call, so one that is gone by now gives
    // null and the click fails. Missiles can be looked up but not interacted with.
    HUNIT hTarget = SUnitFindUnit(ptGame, eUnitType, ptInteract->dwUnitId);
    if (hTarget == nullptr || eUnitType == UNIT_MISSILE || UnitGetDistance(hPlayer, hTarget) > sgcMaxDistance)
    {
        return sgcInteractFailed;
    }
    const BOOL bFlag = ptInteract->bFlag;
    switch (eUnitType)
    {
    case UNIT_PLAYER:
        return sInteractPlayer(ptGame, hPlayer, hTarget, bFlag);
    case UNIT_MONSTER:
        return sInteractMonster(ptGame, hPlayer, hTarget, bFlag);
    case UNIT_OBJECT:
        return sInteractObject(ptGame, hPlayer, hTarget, bFlag);
    case UNIT_ITEM:
        return sInteractItem(ptGame, hPlayer, hTarget, bFlag);
    case UNIT_TILE:
        return sInteractWarp(ptGame, hPlayer, hTarget, bFlag);
    // Reached only by a type without a case of its own; missiles have already been refused above.
    default:
        return sgcInteractFailed;
    }
}

int32_t sInteractUnit(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    // The size must match exactly and is tested before any field is read. This form carries no
    // flag, so an item goes to the inventory.
    if (nSize != sgcInteractSize)
    {
        return sgcInteractCheat;
    }
    return sInteractFromMessage(ptGame, hPlayer, pbMessage, 0);
}

int32_t sInteractUnitEx(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcInteractExSize)
    {
        return sgcInteractCheat;
    }
    // Here a click on oneself counts as cheating, whereas the form without the flag reaches
    // PlayerMsgInteract and is quietly done.
    if (SCmdGetDword(pbMessage, sgcFieldType) == UNIT_PLAYER &&
        SCmdGetDword(pbMessage, sgcFieldId) == UnitGetId(hPlayer))
    {
        return sgcInteractCheat;
    }
    // The whole four-byte field is the flag, and a value other than 0 counts as set: items go to
    // the cursor and a run is stored with code -2.
    return sInteractFromMessage(ptGame, hPlayer, pbMessage,
                                static_cast<BOOL>(SCmdGetDword(pbMessage, sgcFieldFlag)));
}
