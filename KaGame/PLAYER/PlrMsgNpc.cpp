// Client commands addressed to town characters (talk, quest messages, store,
// repair, identify, hire, heal, resurrect), to objects (collision, exchange,
// town portal, waypoint), to quest items, to the player's hireling, and the
// command that holds an NPC in place. Each front end checks the size and the
// units it names (present, in the player's act, within reach) and hands the
// command to the service that owns it. The NPC services themselves refuse an
// NPC that is not the player's interaction partner.
#include <cstdlib>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/Npc.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// PlayerMsgCheckReach hands these values to PlrMsgMove.cpp, which compares them with its own
// constants of the same names, so the numbers must stay equal in both files.
constexpr int32_t sgcMsgDone = 0;
constexpr int32_t sgcMsgIgnored = 1;
constexpr int32_t sgcMsgRefused = 2;
constexpr int32_t sgcMsgMalformed = 3;

// Types are compared as unsigned before they are cast, so a type sent as 0xFFFFFFFF is refused
// here and does not slip through as -1.
constexpr int32_t sgcLastUnitType = UNIT_TILE;
// Half the width of the box around the player, edges included: with 10, a unit 10 off in both x
// and y is near, one 11 off in either is not.
constexpr int32_t sgcNearReach = 10;
constexpr int32_t sgcFarReach = 50;
// A player of this class uses a waypoint from further away.
constexpr int32_t sgcLongReachClass = 1;
// Stands in for sgcNearReach in sWaypointTravel alone; the other object commands keep one reach
// for all classes.
constexpr int32_t sgcLongWaypointReach = 22;

// The kinds sObjectExchange accepts in the word at offset 13. Placing also needs the named item on
// the player's cursor, closing does not.
constexpr int32_t sgcExchangeClose = 2;
constexpr int32_t sgcExchangePlace = 3;

constexpr uint16_t sgcHirelingOrderEvent = 15;
// Slots of the NPC's AI parameters in which sHaltNpc leaves the point it was given.
constexpr int32_t sgcHaltPointParamX = 2;
constexpr int32_t sgcHaltPointParamY = 3;

// The sizes of the commands, as the chart has them.
constexpr int32_t sgcSize5 = 5;
// Each size is the command byte plus whole 32-bit fields: 9 is 1 + 2 * 4, 13 is 1 + 3 * 4, 17 is 1
// + 4 * 4. The handlers demand the exact size before they read a field, which keeps offsets such
// as 13 in a 17-byte message inside the buffer.
constexpr int32_t sgcSize9 = 9;
constexpr int32_t sgcSize13 = 13;
constexpr int32_t sgcSize17 = 17;

// The purchase word of a buy: bit 31, bits 16-30 and bits 0-15.
constexpr uint32_t sgcBuyFillBit = 0x80000000u;
constexpr int32_t sgcBuyModeShift = 16;
constexpr uint32_t sgcBuyModeMask = 0x7FFF;
constexpr uint32_t sgcBuyLowMask = 0xFFFF;

// The act follows from the level of the unit's room. A unit in no room yields -1, which
// PlayerMsgCheckReach tests for before it compares acts, or two roomless units would seem to share
// one.
int32_t sAct(HUNIT hUnit)
{
    HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) : -1;
}

// A square test, not a true distance: each axis is compared by itself, so a corner of the box
// counts as near.
bool sInBox(HUNIT hPlayer, int32_t nX, int32_t nY, int32_t nReach)
{
    return std::abs(nX - UnitGetPosX(hPlayer)) <= nReach && std::abs(nY - UnitGetPosY(hPlayer)) <= nReach;
}

// Town characters and hirelings are both units of type UNIT_MONSTER, so one look-up serves both.
// It proves only that the unit exists; ownership and reach are left to the caller.
HUNIT sMonsterOf(SGAMEDATA* ptGame, uint32_t dwId)
{
    return SUnitFindUnit(ptGame, UNIT_MONSTER, dwId);
}

// Use it only on a unit found as UNIT_MONSTER, since it reads the monster member of uTypeData.
// Null means the unit has no monster data or no interaction list, and sFindTalker turns both away
// alike.
SMONSTERINTERACT** sInteractList(HUNIT hNpc)
{
    return hNpc->uTypeData.ptMonsterData != nullptr ? hNpc->uTypeData.ptMonsterData->pptInteractList
                                                    : nullptr;
}

// 47 and 48 share the look-up: the NPC, its interaction record and the act.

int32_t sFindTalker(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nReach, HUNIT* phNpc)
{
    // The id is the second field, at offset 5, and the search is among monsters whatever the first
    // field holds.
    HUNIT hNpc = sMonsterOf(ptGame, SCmdGetDword(pbMessage, 5));
    if (hNpc == nullptr)
    {
        return sgcMsgIgnored;
    }
    // A unit that is not there is merely ignored, but naming a monster that cannot be talked to
    // makes the command malformed.
    if (sInteractList(hNpc) == nullptr)
    {
        return sgcMsgMalformed;
    }
    *phNpc = hNpc;
    // The NPC has been stored already, even when this answer is a refusal, so a caller may use it
    // only after sgcMsgDone.
    return PlayerMsgCheckReach(hPlayer, hNpc, nReach);
}

bool sHolds(HUNIT hPlayer, HUNIT hItem)
{
    return hPlayer->ptInventory != nullptr && ITEMSIsInInventory(hPlayer, hItem, nullptr) != 0;
}

// A level counts as real when the level table has a row for it. This keeps a number chosen by the
// client from being used as a level id unchecked.
bool sIsLevel(int32_t nLevelId)
{
    return DataTablesGetLevelData(static_cast<LEVELID>(nLevelId)) != nullptr;
}

// Checks run from the object to the destination: reach, a row for the level, a waypoint in that
// level, and last that waypoint in the player's history for the game's difficulty. Only then does
// the warp start.
int32_t sWaypointTravel(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hWaypoint, int32_t nLevelId)
{
    const int32_t nReach = UnitGetClass(hPlayer) == sgcLongReachClass ? sgcLongWaypointReach : sgcNearReach;
    if (const int32_t nResult = PlayerMsgCheckReach(hPlayer, hWaypoint, nReach); nResult != sgcMsgDone)
    {
        return nResult;
    }
    const uint32_t dwObjectId = UnitGetId(hWaypoint);
    // Level 0 names no destination, so it goes on as 0 past the level and history tests. The reach
    // test above still applies to it.
    if (nLevelId == 0)
    {
        ObjModeTakeWarp(ptGame, hPlayer, dwObjectId, 0);
        return sgcMsgDone;
    }
    if (!sIsLevel(nLevelId))
    {
        return sgcMsgMalformed;
    }
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    PALU_ASSERT_TEXT(ptInfo != nullptr, "ptPlayerInfo");
    uint16_t wWaypoint = 0;
    // A real level without a waypoint ends here; on success wWaypoint holds the number by which
    // the history is asked.
    if (WaypointGetFromLevel(static_cast<LEVELID>(nLevelId), &wWaypoint) == 0)
    {
        return sgcMsgMalformed;
    }
    // The history is kept per difficulty. The bound is tested before indexing, and a difficulty
    // outside it gives null, which the next test refuses.
    const SWAYPOINTHISTORY* ptHistory = ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES
                                            ? ptInfo->ptWaypointHistory[ptGame->bDifficulty]
                                            : nullptr;
    // Refused, not malformed: the destination exists, but this player has not got its waypoint.
    if (ptHistory == nullptr || WaypointTest(ptHistory, wWaypoint) == 0)
    {
        return sgcMsgRefused;
    }
    // The cast loses nothing, because the level was read from a 16-bit field in sUseWaypoint.
    ObjModeTakeWarp(ptGame, hPlayer, dwObjectId, static_cast<uint16_t>(nLevelId));
    return sgcMsgDone;
}

// The player's hireling when the message's id names it.

HUNIT sOwnHireling(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwId)
{
    // The id alone could name any monster in the game. Comparing the unit with the player's first
    // hireling pet stops a client from ordering someone else's hireling.
    HUNIT hHireling = sMonsterOf(ptGame, dwId);
    if (hHireling == nullptr ||
        hHireling != PlayerPetsGetFirstOfType(ptGame, hPlayer, PLAYER_PET_HIRELING, 0))
    {
        return nullptr;
    }
    return hHireling;
}

// The order replaces whatever the hireling had queued.
void sOrderHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling, int32_t eType, int32_t nArg0,
                    int32_t nArg1)
{
    // Value initialisation zeroes whatever the order does not set, so no stray data reaches the
    // hireling's AI.
    SAICOMMAND tCommand{};
    tCommand.eType = eType;
    tCommand.anArgs[0] = nArg0;
    tCommand.anArgs[1] = nArg1;
    // The clearing must come before the push, or it would throw away the new order too.
    AIClearCommands(ptGame, hHireling);
    AIPushCommand(ptGame, hHireling, &tCommand);
    // Queued last, so the command is already in place when the hireling's event is handled.
    SUnitQueueEventCode(hHireling, sgcHirelingOrderEvent, hPlayer);
}

} // namespace

// The common gate for units a client names, also used by sPlayerMsgCheckTarget in PlrMsgMove.cpp.
// Another act is refused; no room or too great a distance is only ignored. For example, with a
// reach of 10 a unit in the same act that stands 12 away in x gives sgcMsgIgnored.
int32_t PlayerMsgCheckReach(HUNIT hPlayer, HUNIT hUnit, int32_t nReach)
{
    const int32_t nPlayerAct = sAct(hPlayer);
    const int32_t nUnitAct = sAct(hUnit);
    // A unit without a room (held by another unit) has no act: out of reach.
    if (nPlayerAct < 0 || nUnitAct < 0)
    {
        return sgcMsgIgnored;
    }
    // Acts are compared before positions, so a unit in another act is refused even if its
    // coordinates happen to fall inside the box.
    if (nPlayerAct != nUnitAct)
    {
        return sgcMsgRefused;
    }
    return sInBox(hPlayer, UnitGetPosX(hUnit), UnitGetPosY(hUnit), nReach) ? sgcMsgDone : sgcMsgIgnored;
}

int32_t sNpcInteractBegin(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize9)
    {
        return sgcMsgMalformed;
    }
    HUNIT hNpc = nullptr;
    if (const int32_t nResult = sFindTalker(ptGame, hPlayer, pbMessage, sgcNearReach, &hNpc);
        nResult != sgcMsgDone)
    {
        return nResult;
    }
    // sFindTalker has already turned away an NPC without a list, so the list passed on here is not
    // null.
    MonsterAIInteractBegin(ptGame, hPlayer, hNpc, sInteractList(hNpc));
    return sgcMsgDone;
}

int32_t sNpcInteractEnd(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize9)
    {
        return sgcMsgMalformed;
    }
    // Leaving a talk works at any distance within the act.
    HUNIT hNpc = nullptr;
    // INT32_MAX makes the box hold any unit position, which leaves the room and act tests of
    // PlayerMsgCheckReach as the only limits.
    if (const int32_t nResult = sFindTalker(ptGame, hPlayer, pbMessage, INT32_MAX, &hNpc);
        nResult != sgcMsgDone)
    {
        return nResult;
    }
    MonsterAINpcInteractEnd(ptGame, hPlayer, hNpc, sInteractList(hNpc));
    return sgcMsgDone;
}

int32_t sNpcQuestMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    // The word at offset 5 ends at byte 6, so the upper half of the second field is not looked at.
    if (nSize != sgcSize9)
    {
        return sgcMsgMalformed;
    }
    // The quest code checks the NPC the id names.
    QUESTSNpcMessage(ptGame, hPlayer, SCmdGetDword(pbMessage, 1), SCmdGetWord(pbMessage, 5));
    return sgcMsgDone;
}

int32_t sNpcBuyItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize17)
    {
        return sgcMsgMalformed;
    }
    // One field carries three values. Take 0x80030005: shifted right by 16 it is 0x8003, and the
    // mode mask drops the top bit and leaves 3; the low mask gives 5; bit 31 is set, so the last
    // argument is 1.
    const uint32_t dwPurchase = SCmdGetDword(pbMessage, 9);
    // The service's own result goes back to the caller, as with selling and talk actions;
    // repairing, hiring and healing answer sgcMsgDone whatever came of them.
    return NpcBuyItem(ptGame, hPlayer, SCmdGetDword(pbMessage, 1), SCmdGetDword(pbMessage, 5),
                      static_cast<int32_t>(dwPurchase >> sgcBuyModeShift & sgcBuyModeMask),
                      dwPurchase & sgcBuyLowMask, static_cast<int32_t>(SCmdGetDword(pbMessage, 13)),
                      (dwPurchase & sgcBuyFillBit) != 0 ? 1 : 0);
}

int32_t sNpcSellItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize17)
    {
        return sgcMsgMalformed;
    }
    // The members are filled by position, so their order in SNPCSELL must match the order here:
    // the fields at offsets 1, 5, 9 and 13. Of the third only the low 16 bits are taken.
    const SNPCSELL tSell{SCmdGetDword(pbMessage, 1), SCmdGetDword(pbMessage, 5), SCmdGetWord(pbMessage, 9),
                         static_cast<int32_t>(SCmdGetDword(pbMessage, 13))};
    return NpcSellItem(ptGame, hPlayer, tSell);
}

int32_t sNpcIdentifyAll(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize5)
    {
        return sgcMsgMalformed;
    }
    NpcIdentifyItems(ptGame, hPlayer, SCmdGetDword(pbMessage, 1));
    return sgcMsgDone;
}

int32_t sNpcRepair(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize17)
    {
        return sgcMsgMalformed;
    }
    NpcRepairItem(ptGame, hPlayer, SCmdGetDword(pbMessage, 1), SCmdGetDword(pbMessage, 5),
                  SCmdGetWord(pbMessage, 9), static_cast<int32_t>(SCmdGetDword(pbMessage, 13)));
    return sgcMsgDone;
}

int32_t sNpcHire(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize9)
    {
        return sgcMsgMalformed;
    }
    NpcHireHireling(ptGame, hPlayer, SCmdGetDword(pbMessage, 1), SCmdGetWord(pbMessage, 5));
    return sgcMsgDone;
}

int32_t sNpcIdentifyItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize5)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = SCmdGetDword(pbMessage, 1);
    // An item that no longer exists is refused before the pending id is compared, so it does not
    // reach the log line below.
    if (SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId) == nullptr)
    {
        return sgcMsgRefused;
    }
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // Existing is not enough: the item must be the one the server noted in the player's info. Any
    // other id, or a player without info, is logged and treated as malformed.
    if (ptInfo != nullptr && ptInfo->dwIdentifyItemId == dwItemId)
    {
        NpcIdentifyPendingItem(ptGame, hPlayer, dwItemId);
        return sgcMsgDone;
    }
    PaluWriteLog("identify cheat detected for player %s\n", ptInfo != nullptr ? ptInfo->szName : "");
    return sgcMsgMalformed;
}

int32_t sNpcAction(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize13)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwNpcId = SCmdGetDword(pbMessage, 5);
    HUNIT hNpc = sMonsterOf(ptGame, dwNpcId);
    if (hNpc == nullptr)
    {
        return sgcMsgIgnored;
    }
    // A talk action is accepted from the far reach, while opening the talk in sNpcInteractBegin
    // needs the near one.
    if (const int32_t nResult = PlayerMsgCheckReach(hPlayer, hNpc, sgcFarReach); nResult != sgcMsgDone)
    {
        return nResult;
    }
    return NpcProcessTalkAction(ptGame, hPlayer, static_cast<int32_t>(SCmdGetDword(pbMessage, 1)), dwNpcId,
                                SCmdGetDword(pbMessage, 9));
}

int32_t sNpcHeal(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize5)
    {
        return sgcMsgMalformed;
    }
    NpcHealForGold(ptGame, hPlayer, SCmdGetDword(pbMessage, 1));
    return sgcMsgDone;
}

int32_t sNpcResurrectHireling(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    // In a game without the expansion this command is as invalid as one of the wrong size.
    if (nSize != sgcSize5 || ptGame->dwExpansion == 0)
    {
        return sgcMsgMalformed;
    }
    NpcResurrectHireling(ptGame, hPlayer, SCmdGetDword(pbMessage, 1));
    return sgcMsgDone;
}

int32_t sHaltNpc(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize17)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwType = SCmdGetDword(pbMessage, 1);
    if (dwType > static_cast<uint32_t>(sgcLastUnitType))
    {
        return sgcMsgRefused;
    }
    HUNIT hNpc = SUnitFindUnit(ptGame, static_cast<int32_t>(dwType), SCmdGetDword(pbMessage, 5));
    // The look-up used the type the client sent, so it may have found a player or an object. The
    // type must be settled here because the class is used next as a row of the monster table.
    if (hNpc == nullptr || UnitGetType(hNpc) != UNIT_MONSTER || UnitGetDistance(hPlayer, hNpc) > sgcFarReach)
    {
        return sgcMsgIgnored;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hNpc));
    // Both flags are needed: ordinary monsters, and NPCs that nobody can interact with, cannot be
    // halted by a client.
    if (ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NPC) ||
        !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTERACT))
    {
        return sgcMsgIgnored;
    }
    // The point the NPC walks to and stands at must be near the player, as
    // any point a client names.
    const auto nX = static_cast<int32_t>(SCmdGetDword(pbMessage, 9));
    const auto nY = static_cast<int32_t>(SCmdGetDword(pbMessage, 13));
    if (!sInBox(hPlayer, nX, nY, sgcFarReach))
    {
        return sgcMsgIgnored;
    }
    // Nothing on the NPC is changed before this point, so a command turned away by a test above
    // leaves it as it was.
    PlayerMsgHoldNpc(ptGame, hNpc);
    AISetParam(hNpc, sgcHaltPointParamX, nX);
    AISetParam(hNpc, sgcHaltPointParamY, nY);
    return sgcMsgDone;
}

int32_t sObjectCollide(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize5)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwObjectId = SCmdGetDword(pbMessage, 1);
    HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId);
    if (hObject == nullptr)
    {
        return sgcMsgIgnored;
    }
    // The collision update below receives no player, so this is the last place where the distance
    // to the object can be judged.
    if (const int32_t nResult = PlayerMsgCheckReach(hPlayer, hObject, sgcNearReach); nResult != sgcMsgDone)
    {
        return nResult;
    }
    ObjModeUpdateCollision(ptGame, dwObjectId);
    return sgcMsgDone;
}

int32_t sUseQuestItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize5)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = SCmdGetDword(pbMessage, 1);
    HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
    if (hItem == nullptr)
    {
        return sgcMsgIgnored;
    }
    // A held item stands in no room, and PlayerMsgCheckReach would ignore it. Ownership is
    // therefore tried first, and the reach test is left for items lying on the ground.
    if (!sHolds(hPlayer, hItem))
    {
        if (const int32_t nResult = PlayerMsgCheckReach(hPlayer, hItem, sgcNearReach); nResult != sgcMsgDone)
        {
            return nResult;
        }
    }
    QUESTSUseItem(ptGame, hPlayer, dwItemId);
    return sgcMsgDone;
}

int32_t sObjectExchange(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize17)
    {
        return sgcMsgMalformed;
    }
    // Both must hold: a player busy with something other than an active trade may go on.
    if (PlayerIsBusy(hPlayer) != 0 && PlayerTradeIsActive(hPlayer) != 0)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwObjectId = SCmdGetDword(pbMessage, 5);
    HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId);
    if (hObject == nullptr)
    {
        return sgcMsgIgnored;
    }
    if (const int32_t nResult = PlayerMsgCheckReach(hPlayer, hObject, sgcFarReach); nResult != sgcMsgDone)
    {
        return nResult;
    }
    const int32_t nKind = SCmdGetWord(pbMessage, 13);
    if (nKind != sgcExchangeClose && nKind != sgcExchangePlace)
    {
        return sgcMsgRefused;
    }
    const uint32_t dwItemId = SCmdGetDword(pbMessage, 9);
    // The item to place must be the one on the cursor by id and by mode, so a client cannot offer
    // an item that is stored, worn or another player's. For a close the id is passed on as sent.
    if (nKind == sgcExchangePlace)
    {
        HUNIT hCursor =
            hPlayer->ptInventory != nullptr ? INVENTORYGetCursorItem(hPlayer->ptInventory) : nullptr;
        if (hCursor == nullptr || UnitGetId(hCursor) != dwItemId ||
            UnitGetMode(hCursor) != ITEM_MODE_ONCURSOR)
        {
            return sgcMsgIgnored;
        }
    }
    ObjModeObeliskPowerup(ptGame, UnitGetId(hPlayer), dwObjectId, dwItemId, nKind);
    return sgcMsgDone;
}

int32_t sUseTownPortal(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize9)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwObjectId = SCmdGetDword(pbMessage, 1);
    HUNIT hPortal = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId);
    if (hPortal == nullptr)
    {
        return sgcMsgIgnored;
    }
    const int32_t nLevelId = SCmdGetWord(pbMessage, 5);
    // Class and level are tested before the reach, so a wrong object or a level without a row is
    // malformed at any distance.
    if (UnitGetClass(hPortal) != OBJECT_TOWN_PORTAL || !sIsLevel(nLevelId))
    {
        return sgcMsgMalformed;
    }
    // Each portal level has a bit, and the player's mask holds the bits open to it. If the level's
    // bit were 0x4 and the mask 0x3, the AND would give 0 and the portal would be refused.
    if ((DungeonGetPortalLevelBit(static_cast<LEVELID>(nLevelId)) & UnitGetPortalLevelMask(hPlayer)) == 0)
    {
        return sgcMsgRefused;
    }
    if (const int32_t nResult = PlayerMsgCheckReach(hPlayer, hPortal, sgcNearReach); nResult != sgcMsgDone)
    {
        return nResult;
    }
    // The portal code refuses a portal that is not the player's own.
    ObjModeRetargetPortal(ptGame, hPlayer, dwObjectId, static_cast<uint32_t>(nLevelId));
    return sgcMsgDone;
}

int32_t sUseWaypoint(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize9)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwObjectId = SCmdGetDword(pbMessage, 1);
    HUNIT hWaypoint = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId);
    if (hWaypoint == nullptr)
    {
        return sgcMsgIgnored;
    }
    const int32_t nResult = sWaypointTravel(ptGame, hPlayer, hWaypoint, SCmdGetWord(pbMessage, 5));
    // A refused travel closes the player's waypoint dialog.
    int32_t eType = 0;
    uint32_t dwId = 0;
    // The interaction ends only if it is with this very object, so a failed command that names
    // another waypoint leaves the current dialog alone. Every result but sgcMsgDone counts,
    // including being out of reach.
    if (nResult != sgcMsgDone && SUnitGetInteract(hPlayer, &eType, &dwId) != 0 && eType == UNIT_OBJECT &&
        dwId == dwObjectId)
    {
        SUnitClearInteract(hPlayer);
    }
    return nResult;
}

int32_t sHirelingAttack(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize13)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwType = SCmdGetDword(pbMessage, 9);
    if (dwType > static_cast<uint32_t>(sgcLastUnitType))
    {
        return sgcMsgRefused;
    }
    const uint32_t dwTargetId = SCmdGetDword(pbMessage, 5);
    HUNIT hTarget = SUnitFindUnit(ptGame, static_cast<int32_t>(dwType), dwTargetId);
    if (hTarget == nullptr)
    {
        return sgcMsgIgnored;
    }
    // An item the player holds passes without the reach test, which it would fail for want of a
    // room. Everything else must be in the player's act and within the far reach.
    if (UnitGetType(hTarget) != UNIT_ITEM || !sHolds(hPlayer, hTarget))
    {
        if (const int32_t nResult = PlayerMsgCheckReach(hPlayer, hTarget, sgcFarReach); nResult != sgcMsgDone)
        {
            return nResult;
        }
    }
    // Looked up after the target, so both units are known to exist before the hireling's old
    // orders are cleared.
    HUNIT hHireling = sOwnHireling(ptGame, hPlayer, SCmdGetDword(pbMessage, 1));
    if (hHireling == nullptr)
    {
        return sgcMsgIgnored;
    }
    // The id goes first and the type second, the reverse of the usual type and id pair; the code
    // that carries out the order must read them that way.
    sOrderHireling(ptGame, hPlayer, hHireling, AI_COMMAND_HIRELING_ATTACK, static_cast<int32_t>(dwTargetId),
                   static_cast<int32_t>(dwType));
    return sgcMsgDone;
}

int32_t sHirelingMoveXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize != sgcSize13)
    {
        return sgcMsgMalformed;
    }
    // Each coordinate fills a 32-bit field but only its low 16 bits are read, so neither can be
    // negative.
    const int32_t nX = SCmdGetWord(pbMessage, 5);
    const int32_t nY = SCmdGetWord(pbMessage, 9);
    if (!sInBox(hPlayer, nX, nY, sgcFarReach))
    {
        return sgcMsgIgnored;
    }
    // Without a hireling of that id nothing is ordered and the command still counts as done,
    // whereas sHirelingAttack reports it as ignored.
    if (HUNIT hHireling = sOwnHireling(ptGame, hPlayer, SCmdGetDword(pbMessage, 1)))
    {
        sOrderHireling(ptGame, hPlayer, hHireling, AI_COMMAND_HIRELING_MOVE, nX, nY);
    }
    return sgcMsgDone;
}
