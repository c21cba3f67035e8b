// Corpses of dead players: one is left at each death (at most 16 per
// player) holding the player's worn items and cursor item, with gold as a
// pile next to it and three quarters of the lost experience; the owner, or
// a player the owner allows, takes it all back.
//
// Belongings move as copies: an item leaves the player only once its copy
// lies on the corpse or on the floor, so a failed copy or a full floor
// loses nothing.
#include <cstdint>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t sgcMaxCorpses = 16;
constexpr int32_t sgcLastBodyLoc = 12;
constexpr int32_t sgcMainPage = 0;
constexpr uint8_t sgcNoPage = 255;
constexpr uint32_t sgcCmdFreeAfterUpdate = 0x1;
constexpr uint32_t sgcCmdStored = 0x2;
constexpr uint32_t sgcCmdWorn = 0x8;
constexpr uint32_t sgcCmdTakenOff = 0x10;
constexpr uint32_t sgcItemFlagTakenOff = 0x20;
constexpr uint32_t sgcUnitFlagSelectable = 0x2;
constexpr uint32_t sgcUnitFlag2Corpse = 0x1000;
constexpr int32_t sgcExperienceShare = 75;
constexpr int32_t sgcRoomEventUnitGone = 1;
constexpr uint32_t sgcLootRelation = 0x1;
constexpr uint16_t sgcEventLooted = 93;
constexpr uint16_t sgcEventNotAllLooted = 23;

bool sRoomHolds(HROOM hRoom, int32_t nX, int32_t nY)
{
    return hRoom != nullptr && nX >= hRoom->tCoords.nX && nY >= hRoom->tCoords.nY &&
           nX < hRoom->tCoords.nX + hRoom->tCoords.nSizeGameX &&
           nY < hRoom->tCoords.nY + hRoom->tCoords.nSizeGameY;
}

// The room or near room that holds the point.
HROOM sRoomOfPoint(HROOM hRoom, int32_t nX, int32_t nY)
{
    if (sRoomHolds(hRoom, nX, nY))
    {
        return hRoom;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    if (hRoom != nullptr)
    {
        DungeonGetNearRooms(hRoom, &phNear, &nNear);
    }
    for (int32_t i = 0; i < nNear; ++i)
    {
        if (sRoomHolds(phNear[i], nX, nY))
        {
            return phNear[i];
        }
    }
    char szText[96];
    PaluFormatString(szText, sizeof(szText), "Server tried to place a player in an invalid room %d %d", nX,
                     nY);
    PaluFatalError(szText, __FILE__, __LINE__);
}

void sForgetGoneCorpses(SGAMEDATA* ptGame, SINVENTORY* ptInventory)
{
    std::vector<uint32_t> vGone;
    for (SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(ptInventory); ptCorpse != nullptr;
         ptCorpse = INVENTORYGetNextNode(ptCorpse))
    {
        if (SUnitFindUnit(ptGame, UNIT_PLAYER, ptCorpse->dwUnitId) == nullptr)
        {
            vGone.push_back(ptCorpse->dwUnitId);
        }
    }
    for (const uint32_t dwId : vGone)
    {
        INVENTORYRemoveCorpse(ptInventory, dwId, 1);
    }
}

// The copy lies on the floor next to the player, or at the player's own
// spot when no free spot is near: true when it is on the ground.
bool sDropNearPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCopy)
{
    SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    SCOLLISIONPOINT tFree{};
    HROOM hRoom = ITEMSFindDropPosition(UnitGetRoom(hPlayer), &tPoint, &tFree, 1);
    if (hRoom == nullptr)
    {
        hRoom = UnitGetRoom(hPlayer);
        tFree = tPoint;
    }
    ITEMSDropToFloor(ptGame, hPlayer, hCopy, hRoom, tFree.nX, tFree.nY);
    return UnitGetMode(hCopy) == ITEM_MODE_ONGROUND && UnitGetRoom(hCopy) != nullptr;
}

// The copy goes onto the corpse: a cursor item (no body location) into the
// main page, a worn item to its own body location.
bool sPlaceOnCorpse(SGAMEDATA* ptGame, HUNIT hCorpse, HUNIT hCopy, int32_t nBodyLoc)
{
    SINVENTORY* ptInventory = hCorpse->ptInventory;
    if (nBodyLoc < 0)
    {
        const int32_t nRecord = UnitGetInventoryRecordIndex(hCorpse, sgcMainPage, ptGame->dwExpansion != 0);
        if (INVENTORYPlaceItemAutomatically(ptInventory, hCopy, nRecord, 0, sgcMainPage) == 0)
        {
            return false;
        }
        ITEMSSetInvPage(hCopy, sgcMainPage);
        UnitSetMode(hCopy, ITEM_MODE_STORED);
        ITEMSDataSetCmdFlags(hCopy, sgcCmdStored, 1);
    }
    else
    {
        if (INVENTORYPlaceItemAtBodyLocation(ptInventory, hCopy, nBodyLoc) == 0)
        {
            return false;
        }
        ITEMSSetBodyLocation(hCopy, static_cast<uint8_t>(nBodyLoc));
        UnitSetMode(hCopy, ITEM_MODE_INVBODY);
        ITEMSSetInvPage(hCopy, sgcNoPage);
        ITEMSDataSetCmdFlags(hCopy, sgcCmdWorn, 1);
    }
    hCopy->dwFlags &= ~sgcUnitFlagSelectable;
    hCopy->dwFlags2 &= ~UNITFLAG2_REQUIREMENTS;
    INVENTORYAddItemId(ptInventory, hCopy);
    UnitMarkChanged(hCorpse);
    QUESTSItemPickedUp(ptGame, hCorpse, hCopy);
    return true;
}

// The original leaves the player: the cursor is emptied, or the worn item
// is taken off with its stats; it is freed after the frame's update.
void sTakeFromPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, bool bCursor)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    if (bCursor)
    {
        if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
        {
            SCmdSendClearCursor(ptClient, UNIT_PLAYER, UnitGetId(hPlayer));
        }
        INVENTORYSetCursorItem(ptInventory, nullptr);
        ITEMSDataSetCmdFlags(hItem, sgcCmdFreeAfterUpdate, 1);
    }
    else
    {
        INVENTORYUpdateWieldedWeaponOnRemove(ptInventory, hItem);
        HUNIT hRemoved = INVENTORYRemoveItem(ptInventory, hItem);
        PALU_ASSERT_TEXT(hRemoved != nullptr, "hRemove");
        PALU_ASSERT_TEXT(hItem == hRemoved, "hItem == hRemove");
        hItem->dwFlags &= ~sgcUnitFlagSelectable;
        ITEMSRemoveItemStats(ptGame, hItem, hPlayer, 0, 0);
        ITEMSSetItemFlag(hItem, sgcItemFlagTakenOff, 1);
        ITEMSDataSetCmdFlags(hItem, sgcCmdFreeAfterUpdate | sgcCmdTakenOff, 1);
    }
    INVENTORYAddItemId(ptInventory, hItem);
    UnitMarkChanged(hPlayer);
}

// One belonging: copied first, the copy put on the corpse (when there is
// one) or on the floor, and only then the original taken from the player.
// A copy that found no place is freed and the player keeps the original.
void sLeaveBelonging(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCorpse, HUNIT hItem, int32_t nBodyLoc)
{
    const bool bCursor = nBodyLoc < 0;
    if (!bCursor)
    {
        PALU_ASSERT_TEXT(UnitGetMode(hItem) == ITEM_MODE_INVBODY, "UnitGetMode(hItem) == ITEM_MODE_INVBODY");
    }
    HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
    if (hCopy == nullptr)
    {
        return;
    }
    ITEMSSetInvPage(hCopy, sgcMainPage);
    const bool bPlaced = (hCorpse != nullptr && sPlaceOnCorpse(ptGame, hCorpse, hCopy, nBodyLoc)) ||
                         sDropNearPlayer(ptGame, hPlayer, hCopy);
    if (!bPlaced)
    {
        SUnitFreeUnit(ptGame, hCopy);
        return;
    }
    sTakeFromPlayer(ptGame, hPlayer, hItem, bCursor);
}

void sLeaveBelongings(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCorpse)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    if (ptInventory == nullptr)
    {
        return;
    }
    if (HUNIT hCursor = INVENTORYGetCursorItem(ptInventory))
    {
        sLeaveBelonging(ptGame, hPlayer, hCorpse, hCursor, -1);
    }
    for (int32_t nBodyLoc = 0; nBodyLoc <= sgcLastBodyLoc; ++nBodyLoc)
    {
        if (HUNIT hItem = INVENTORYGetBodyItemByLocation(ptInventory, nBodyLoc))
        {
            sLeaveBelonging(ptGame, hPlayer, hCorpse, hItem, nBodyLoc);
        }
    }
}

// The player's gold falls as one pile at the point; the player loses it
// only when the pile exists.
void sDropGoldPile(SGAMEDATA* ptGame, HUNIT hPlayer, HROOM hRoom, int32_t nX, int32_t nY)
{
    const int32_t nGold = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
    if (nGold <= 0)
    {
        return;
    }
    SCOLLISIONPOINT tPoint{nX, nY};
    HUNIT hGold = ITEMSDropRandomMiscAt(ptGame, hRoom, &tPoint, ITEMTYPE_GOLD, 0, hPlayer);
    if (hGold == nullptr)
    {
        return;
    }
    PALU_ASSERT_TEXT(ITEMSGetType(hGold) == ITEMTYPE_GOLD, "ITEMSGetType(hGold) == ITEMTYPE_GOLD");
    StatsSetUnitStat(hGold, STAT_GOLD, nGold, 0);
    ITEMSSetOwnerId(hGold, UnitGetId(hPlayer));
    StatsSetUnitStat(hPlayer, STAT_GOLD, 0, 0);
}

// Three quarters of the experience the death cost, in 64 bits.
int32_t sCorpseExperience(int32_t nLoss)
{
    if (nLoss <= 0)
    {
        return 0;
    }
    return static_cast<int32_t>(static_cast<int64_t>(nLoss) * sgcExperienceShare / 100);
}

HUNIT sMakeCorpse(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY, HROOM hRoom)
{
    hRoom = sRoomOfPoint(hRoom, nX, nY);
    HUNIT hCorpse = SUnitAllocUnit(UNIT_PLAYER, UnitGetClass(hPlayer), nX, nY, ptGame, hRoom,
                                   SUNIT_ALLOC_PLACE, PMODE_DEAD, 0);
    PALU_ASSERT_TEXT(hCorpse != nullptr, "hDeadBody");
    hCorpse->dwFlags &= ~UNITFLAG_FINDCLASSA;
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    SUnitSetClient(hCorpse, ptClient);
    if (UnitGetPlayerInfo(hCorpse) == nullptr)
    {
        UnitAllocPlayerInfo(hCorpse);
    }
    UnitSetPlayerName(hCorpse, ptClient != nullptr ? ClientGetName(ptClient) : nullptr);
    SUnitInitSeed(hCorpse, &ptGame->tGameSeed);
    if (hCorpse->ptStatList == nullptr)
    {
        StatsAllocUnitList(hCorpse, 0, nullptr, nullptr);
    }
    UnitSetMode(hCorpse, PMODE_DEAD);
    StatsSetState(hCorpse, STATE_CORPSE, 1);
    hCorpse->dwFlags |= sgcUnitFlagSelectable;
    hCorpse->dwFlags2 |= sgcUnitFlag2Corpse;
    if (ptClient != nullptr)
    {
        StatsSetUnitStat(hCorpse, STAT_EXPERIENCE, sCorpseExperience(ClientGetExpLoss(ptClient)), 0);
        ClientSetExpLoss(ptClient, 0);
    }
    PALU_ASSERT_TEXT(UnitGetId(hCorpse) != UnitGetId(hPlayer), "UnitGetId(hDeadBody) != UnitGetId(hPlayer)");
    INVENTORYAddCorpse(hPlayer->ptInventory, UnitGetId(hCorpse), 0, 1);
    if (hCorpse->ptInventory == nullptr)
    {
        hCorpse->ptInventory = INVENTORYAlloc(ptGame->hMemPool, hCorpse);
    }
    INVENTORYSetOwnerId(hCorpse->ptInventory, static_cast<int32_t>(UnitGetId(hPlayer)));
    return hCorpse;
}

// The corpse leaves the world: its owner forgets it, the room and every
// player are told, and it is freed.
void sRemoveCorpse(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hCorpse)
{
    const uint32_t dwCorpseId = UnitGetId(hCorpse);
    if (hOwner != nullptr && hOwner->ptInventory != nullptr)
    {
        INVENTORYRemoveCorpse(hOwner->ptInventory, dwCorpseId, 1);
    }
    if (HROOM hRoom = UnitGetRoom(hCorpse))
    {
        DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hCorpse);
    }
    const int32_t nOwnerId = INVENTORYGetOwnerId(hCorpse->ptInventory);
    SCmdBroadcastCorpse(ptGame, 0, static_cast<uint32_t>(nOwnerId), dwCorpseId);
    UnitResetCollision(hCorpse);
    SUnitFreeUnit(ptGame, hCorpse);
}

} // namespace

HUNIT PlayerModeCreateCorpse(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY, HROOM hRoom)
{
    if (ptGame == nullptr || hPlayer == nullptr || hPlayer->ptInventory == nullptr)
    {
        return nullptr;
    }
    sForgetGoneCorpses(ptGame, hPlayer->ptInventory);
    if (INVENTORYGetCorpseCount(hPlayer->ptInventory) >= sgcMaxCorpses)
    {
        // No corpse more: everything drops to the floor, the gold as a pile.
        sLeaveBelongings(ptGame, hPlayer, nullptr);
        PlayerDropGold(ptGame, hPlayer, UnitGetId(hPlayer), StatsGetUnitStat(hPlayer, STAT_GOLD, 0));
        return nullptr;
    }
    HUNIT hCorpse = sMakeCorpse(ptGame, hPlayer, nX, nY, hRoom);
    sLeaveBelongings(ptGame, hPlayer, hCorpse);
    sDropGoldPile(ptGame, hPlayer, UnitGetRoom(hCorpse), UnitGetPosX(hCorpse), UnitGetPosY(hCorpse));
    SCmdBroadcastCorpse(ptGame, 1, UnitGetId(hPlayer), UnitGetId(hCorpse));
    return hCorpse;
}

void sPlayerLootCorpse(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCorpse)
{
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hPlayer");
    PALU_ASSERT_TEXT(hCorpse != nullptr, "hDeadBody");
    PALU_ASSERT_TEXT(UnitGetType(hPlayer) == UNIT_PLAYER, "UnitGetType(hPlayer) == UNIT_PLAYER");
    if (StatsGetState(hCorpse, STATE_CORPSE) == 0 || hCorpse->ptInventory == nullptr)
    {
        return;
    }
    const uint32_t dwOwnerId = static_cast<uint32_t>(INVENTORYGetOwnerId(hCorpse->ptInventory));
    HUNIT hOwner = SUnitFindUnit(ptGame, UNIT_PLAYER, dwOwnerId);
    const bool bOwn = dwOwnerId == UnitGetId(hPlayer);
    if (!bOwn && (hOwner == nullptr || PlayerListGetRelation(hOwner, hPlayer, sgcLootRelation) == 0))
    {
        return;
    }
    const int32_t nExperience = StatsGetUnitStat(hCorpse, STAT_EXPERIENCE, 0);
    if (bOwn && nExperience > 0)
    {
        StatsSetUnitStat(hCorpse, STAT_EXPERIENCE, 0, 0);
        SUnitDmgAwardExperience(ptGame, hPlayer, nExperience);
    }
    if (ITEMSTakeCorpseItems(ptGame, hPlayer, hCorpse) == 0)
    {
        SUnitQueueEventCode(hPlayer, sgcEventNotAllLooted, nullptr);
        return;
    }
    sRemoveCorpse(ptGame, hOwner, hCorpse);
    SUnitQueueEventCode(hPlayer, sgcEventLooted, nullptr);
}
