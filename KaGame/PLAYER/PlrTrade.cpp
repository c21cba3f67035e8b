// Trade between two players in town: requests, the trade commands, the
// exchange that either completes in one step or rolls both players back to
// the copy of their items taken when the trade opened, the hooks of the item
// moves, the stash gold commands and the guarded gold change.
#include <algorithm>
#include <cstring>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/PLAYER/PlrTradeInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

namespace
{

constexpr int32_t sgcStatStashGold = 15;
constexpr int32_t sgcStashClass = 267;
constexpr uint32_t sgcFlag2ItemMoved = 0x400000; // an item moved during the trade
constexpr uint32_t sgcFlag2Rebuilt = 0x800000;   // the inventory was rebuilt, the client lags
constexpr uint8_t sgcPageMirror = 1;
constexpr uint8_t sgcPageTrade = 2;
constexpr uint8_t sgcPageCube = 3;
constexpr int32_t sgcItemModeStored = 0;
constexpr int32_t sgcItemModeCursor = 4;
constexpr int32_t sgcNodeBelt = 2;
constexpr uint32_t sgcCmdFlagFree = 0x1;
constexpr uint32_t sgcCubeCode = 0x20786F62; // "box "
constexpr int16_t sgcItemTypeEar = 7;
constexpr uint16_t sgcClientFlagEarCopy = 0x4;
constexpr uint32_t sgcItemFlagEarCopy = 0x8000;
constexpr uint16_t sgcEventCodeNoRoom = 19;
constexpr int32_t sgcCopyVersion = 96;
constexpr uint8_t sgcGoldToPartner = 0;
constexpr uint8_t sgcGoldOwn = 1;
constexpr int32_t sgcAcceptDelayFrames = 125;
constexpr int32_t sgcDelayRecheckFrames = 25;
constexpr int32_t sgcDropFrames = 4;
constexpr int32_t sgcSettleFrames = 5;

SPLAYERINFO* sInfo(HUNIT hPlayer)
{
    return hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER ? UnitGetPlayerInfo(hPlayer) : nullptr;
}

int32_t sState(HUNIT hPlayer)
{
    const SPLAYERINFO* ptInfo = sInfo(hPlayer);
    return ptInfo != nullptr ? ptInfo->nTradeState : TRADESTATE_NONE;
}

void sSetState(HUNIT hPlayer, int32_t nState)
{
    if (SPLAYERINFO* ptInfo = sInfo(hPlayer))
    {
        ptInfo->nTradeState = nState;
    }
}

// Ticks of 0 read as "never", so a real tick of 0 is kept as 1.
uint32_t sStamp(uint32_t dwTick)
{
    return dwTick != 0 ? dwTick : 1;
}

bool sWithin(uint32_t dwSince, uint32_t dwNow, uint32_t dwSpan)
{
    return dwSince != 0 && TickElapsed(dwNow, dwSince) < dwSpan;
}

void sAction(HUNIT hPlayer, uint8_t bCode)
{
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendTradeAction(ptClient, bCode);
    }
}

void sActionBoth(HUNIT hA, HUNIT hB, uint8_t bCode)
{
    sAction(hA, bCode);
    sAction(hB, bCode);
}

void sGold(HUNIT hPlayer, uint8_t bSide, uint32_t dwAmount)
{
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendTradeGold(ptClient, bSide, dwAmount);
    }
}

// Both offers shown as 0 to both players, and recorded as 0.
void sClearGoldOffers(HUNIT hA, HUNIT hB)
{
    for (HUNIT hPlayer : {hA, hB})
    {
        if (STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer))
        {
            ptRecord->dwOfferedGold = 0;
        }
        sGold(hPlayer, sgcGoldToPartner, 0);
        sGold(hPlayer, sgcGoldOwn, 0);
    }
}

void sNextEvent(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nFrames)
{
    EventRemoveUnitEvents(ptGame, hPlayer, PLAYER_EVENT_TRADE, 0);
    EventAddUnitEvent(ptGame, hPlayer, PLAYER_EVENT_TRADE, static_cast<int32_t>(ptGame->dwFrame) + nFrames, 0,
                      0);
}

bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0;
}

bool sPending(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return InvModeHasPendingUpdates(ptGame, hPlayer) != 0;
}

// The player unit the player's interaction names, when it exists.
HUNIT sPartner(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    int32_t eType = 0;
    uint32_t dwId = 0;
    if (SUnitGetInteract(hPlayer, &eType, &dwId) == 0 || eType != UNIT_PLAYER)
    {
        return nullptr;
    }
    return SUnitFindUnit(ptGame, UNIT_PLAYER, dwId);
}

bool sNames(HUNIT hPlayer, HUNIT hOther)
{
    int32_t eType = 0;
    uint32_t dwId = 0;
    return SUnitGetInteract(hPlayer, &eType, &dwId) != 0 && eType == UNIT_PLAYER && dwId == UnitGetId(hOther);
}

int32_t sGoldOf(HUNIT hPlayer)
{
    return StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
}

int64_t sRoomFor(HUNIT hPlayer)
{
    return std::max<int64_t>(static_cast<int64_t>(UnitGetInventoryGoldLimit(hPlayer)) - sGoldOf(hPlayer), 0);
}

void sFreeOffers(HPALUPOOL hPool, STRADERECORD* ptRecord)
{
    for (STRADEOFFER* ptOffer = ptRecord->ptOffers; ptOffer != nullptr;)
    {
        STRADEOFFER* ptNext = ptOffer->ptNext;
        PaluFreePoolMemory(hPool, ptOffer, __FILE__, __LINE__);
        ptOffer = ptNext;
    }
    ptRecord->ptOffers = nullptr;
}

void sFreeRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = sInfo(hPlayer);
    if (ptInfo == nullptr || ptInfo->hTrade == nullptr)
    {
        return;
    }
    STRADERECORD* ptRecord = ptInfo->hTrade;
    ptInfo->hTrade = nullptr;
    sFreeOffers(ptGame->hMemPool, ptRecord);
    PaluFreePoolMemory(ptGame->hMemPool, ptRecord->pbItemList, __FILE__, __LINE__);
    PaluFreePoolMemory(ptGame->hMemPool, ptRecord, __FILE__, __LINE__);
}

enum class RecordResult
{
    Created,
    Exists,
    TooLarge,
};

RecordResult sCreateRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = sInfo(hPlayer);
    if (ptInfo == nullptr || ptInfo->hTrade != nullptr)
    {
        return RecordResult::Exists;
    }
    auto* pbList =
        static_cast<uint8_t*>(PaluAllocPoolMemory(ptGame->hMemPool, TRADE_COPY_SIZE, __FILE__, __LINE__));
    const int32_t nLength = PLAYERSAVEWriteItemList(ptGame, hPlayer, pbList, TRADE_COPY_SIZE, 0, 0);
    if (nLength <= 0)
    {
        // The items need more room than the copy has: no trade rather than
        // a trade that could not be rolled back.
        PaluFreePoolMemory(ptGame->hMemPool, pbList, __FILE__, __LINE__);
        return RecordResult::TooLarge;
    }
    auto* ptRecord = static_cast<STRADERECORD*>(
        PaluAllocPoolMemory(ptGame->hMemPool, sizeof(STRADERECORD), __FILE__, __LINE__));
    *ptRecord = STRADERECORD{};
    ptRecord->nSaveLen = nLength;
    ptRecord->pbItemList = pbList;
    ptRecord->nGoldAtStart = sGoldOf(hPlayer);
    ptInfo->hTrade = ptRecord;
    return RecordResult::Created;
}

void sNotifyRestored(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        if (ClientGetPlayerUnit(ptClient, 1) != nullptr)
        {
            SCmdSendUnitRef(ptClient, SCMD_INVENTORYRESTORED, UNIT_PLAYER, UnitGetId(hPlayer));
        }
    }
}

void sMarkForRemoval(HUNIT hPlayer, HUNIT hItem)
{
    if (UnitGetMode(hItem) == sgcItemModeStored)
    {
        ITEMSSetGrantedSkill(hPlayer, hItem, 0);
    }
    INVENTORYAddItemId(hPlayer->ptInventory, hItem);
    ITEMSDataSetCmdFlags(hItem, sgcCmdFlagFree, 1);
}

// Puts back the items and gold of the player's record: the live items are
// taken out (freed once the clients were told) and the copy is read back.
void sRestoreInventoryCopy(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer);
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    if (ptRecord == nullptr || ptInventory == nullptr)
    {
        return;
    }
    sNotifyRestored(ptGame, hPlayer);
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        sMarkForRemoval(hPlayer, hItem);
    }
    if (HUNIT hCursor = INVENTORYGetCursorItem(ptInventory))
    {
        if (UnitGetType(hCursor) == UNIT_ITEM)
        {
            sMarkForRemoval(hPlayer, hCursor);
        }
        else
        {
            PaluWriteLog("[sPlayerRestoreInventoryCopy] Deleted/non-item in hand");
        }
    }
    ITEMSStripInventory(hPlayer, ptGame);
    int32_t nUsed = 0;
    PLAYERSAVEReadItemList(ptGame, hPlayer, ptRecord->pbItemList, sgcCopyVersion, ptRecord->nSaveLen, 0,
                           &nUsed);
    // The items of the offers are gone with the rest; new offers start over.
    sFreeOffers(ptGame->hMemPool, ptRecord);
    const int32_t nMode = UnitGetMode(hPlayer);
    if (sGoldOf(hPlayer) > 0 && nMode != PMODE_DEATH && nMode != PMODE_DEAD)
    {
        PlayerSetGoldStat(hPlayer, STAT_GOLD, ptRecord->nGoldAtStart);
    }
    ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
}

void sRestoreAndFree(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    sRestoreInventoryCopy(ptGame, hPlayer);
    sFreeRecord(ptGame, hPlayer);
}

void sSkills(SGAMEDATA* ptGame, HUNIT hA, HUNIT hB)
{
    ITEMSUpdateGrantedSkills(ptGame, hA);
    if (hB != nullptr)
    {
        ITEMSUpdateGrantedSkills(ptGame, hB);
    }
}

void sTradeTimes(HUNIT hA, HUNIT hB)
{
    const uint32_t dwNow = sStamp(GetTickCount());
    for (HUNIT hPlayer : {hA, hB})
    {
        if (SPLAYERINFO* ptInfo = sInfo(hPlayer))
        {
            ptInfo->dwTradeTime = dwNow;
        }
    }
}

// Ends the trade without an exchange: I goes to nState (9 or 12), the
// partner (when it trades with I) to 9, and both get their items back.
void sAbort(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP, int32_t nState)
{
    // A partner in a trade of its own with someone else is left alone.
    if (hP != nullptr && !sNames(hP, hI))
    {
        hP = nullptr;
    }
    for (HUNIT hPlayer : {hI, hP})
    {
        if (hPlayer != nullptr)
        {
            UnitSetUpdateFlags(hPlayer, 1);
            hPlayer->dwFlags2 |= sgcFlag2Rebuilt;
            SUnitClearInteract(hPlayer);
            sRestoreAndFree(ptGame, hPlayer);
        }
    }
    sSetState(hI, nState);
    sSkills(ptGame, hI, hP);
    sAction(hI, TRADEACTION_ENDED);
    sNextEvent(ptGame, hI, 1);
    if (hP != nullptr)
    {
        sSetState(hP, TRADESTATE_CLOSING);
        sAction(hP, TRADEACTION_ENDED);
        sNextEvent(ptGame, hP, 1);
    }
}

// A failed exchange: both players are back at the start of the trade and
// may try again.
void sUndoExchange(SGAMEDATA* ptGame, HUNIT hA, HUNIT hB)
{
    sSkills(ptGame, hA, hB);
    for (HUNIT hPlayer : {hA, hB})
    {
        UnitSetUpdateFlags(hPlayer, 1);
        hPlayer->dwFlags2 |= sgcFlag2Rebuilt;
    }
    sClearGoldOffers(hA, hB);
    sRestoreInventoryCopy(ptGame, hA);
    sRestoreInventoryCopy(ptGame, hB);
    sActionBoth(hA, hB, TRADEACTION_SHOWN);
    sSetState(hA, TRADESTATE_ROLLEDBACK);
    sSetState(hB, TRADESTATE_ROLLEDBACK);
    sSkills(ptGame, hA, hB);
    sNextEvent(ptGame, hA, 1);
    sNextEvent(ptGame, hB, 1);
}

void sNoRoom(HUNIT hLacking, HUNIT hOther)
{
    sAction(hLacking, TRADEACTION_NO_ROOM);
    sAction(hOther, TRADEACTION_PARTNER_NO_ROOM);
}

// The copy of an offered item that the receiver gets: an ear keeps whose it
// is (and is marked when the giver's client asks for it), a named item its
// name.
HUNIT sCopyOffered(SGAMEDATA* ptGame, HUNIT hGiver, HUNIT hItem)
{
    HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
    if (hCopy == nullptr)
    {
        return nullptr;
    }
    const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
    const bool bEar = ptRow != nullptr && ptRow->nType == sgcItemTypeEar;
    if (bEar || ITEMSCheckItemFlag(hItem, ITEMFLAG_NAMED, __LINE__, __FILE__) != 0)
    {
        ITEMSSetOwnerName(hCopy, ITEMSGetOwnerName(hItem));
    }
    if (bEar)
    {
        ITEMSSetEarLevel(hCopy, ITEMSGetEarLevel(hItem));
        SCLIENT* ptClient = UnitGetClient(hGiver, __FILE__, __LINE__);
        if (ptClient != nullptr && ClientTestFlags(ptClient, sgcClientFlagEarCopy) != 0)
        {
            ITEMSSetItemFlag(hCopy, sgcItemFlagEarCopy, 1);
        }
    }
    return hCopy;
}

// Moves G's offer into R's main grid and frees G's trade and mirror pages.
bool sMoveOffer(SGAMEDATA* ptGame, HUNIT hGiver, HUNIT hReceiver)
{
    SINVENTORY* ptInventory = hGiver->ptInventory;
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (ITEMSGetInvPage(hItem) != sgcPageTrade || INVENTORYGetItemNodeKind(hItem) != INVNODE_STORED)
        {
            continue;
        }
        HUNIT hCopy = sCopyOffered(ptGame, hGiver, hItem);
        bool bPlaced = false;
        if (hCopy != nullptr)
        {
            UnitSetMode(hCopy, sgcItemModeCursor);
            ITEMSSetInvPage(hCopy, 0);
            INVENTORYSetCursorItem(hReceiver->ptInventory, hCopy);
            bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hReceiver, UnitGetId(hCopy), 0, 0,
                                               1, 1, nullptr) != 0;
            if (!bPlaced)
            {
                INVENTORYSetCursorItem(hReceiver->ptInventory, nullptr);
                ITEMSFreeItem(ptGame, hCopy);
            }
        }
        if (!bPlaced)
        {
            sNoRoom(hReceiver, hGiver);
            return false;
        }
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;)
    {
        HUNIT hNext = INVENTORYGetNextItem(hItem);
        const uint8_t nPage = ITEMSGetInvPage(hItem);
        if ((nPage == sgcPageTrade || nPage == sgcPageMirror) &&
            INVENTORYGetItemNodeKind(hItem) == INVNODE_STORED)
        {
            if (nPage == sgcPageTrade)
            {
                ITEMSSetGrantedSkill(hGiver, hItem, 0);
            }
            ITEMSSetPrevInvPage(hItem, nPage);
            ITEMSRemoveAndFree(ptGame, hGiver, hItem, 1);
        }
        hItem = hNext;
    }
    return true;
}

// One transfer of gold: the receiver gains exactly what the giver loses.
void sMoveGold(HUNIT hGiver, HUNIT hReceiver, uint32_t dwAmount)
{
    const int64_t nMove = std::min<int64_t>(dwAmount, std::max(sGoldOf(hGiver), 0));
    if (nMove <= 0)
    {
        return;
    }
    if (nMove > sRoomFor(hReceiver))
    {
        PaluWriteLog("[PlayerTradeExchange] gold transfer of %lld refused: no room",
                     static_cast<long long>(nMove));
        return;
    }
    PlayerTradeAddGold(hGiver, STAT_GOLD, static_cast<int32_t>(-nMove));
    PlayerTradeAddGold(hReceiver, STAT_GOLD, static_cast<int32_t>(nMove));
}

// The receive check: a quest item goes to no one who owns one already.
bool sMayReceive(SGAMEDATA* ptGame, HUNIT hGiver, HUNIT hReceiver)
{
    for (HUNIT hItem = INVENTORYGetFirstItem(hGiver->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (ITEMSGetInvPage(hItem) != sgcPageTrade)
        {
            continue;
        }
        const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
        if (ptRow != nullptr && ptRow->nQuest != 0 &&
            ITEMSFindPlayerItemByCode(ptGame, hReceiver, ptRow->dwCode) != nullptr)
        {
            return false;
        }
    }
    return true;
}

// Both pressed accept: A's accept completed it, B is the partner.
void sExchange(SGAMEDATA* ptGame, HUNIT hA, HUNIT hB)
{
    STRADERECORD* ptA = PlrTradeGetRecord(hA);
    STRADERECORD* ptB = PlrTradeGetRecord(hB);
    const auto fnFail = [&]()
    {
        sUndoExchange(ptGame, hA, hB);
        sTradeTimes(hA, hB);
    };
    if (ptA == nullptr || ptB == nullptr)
    {
        sAbort(ptGame, hA, hB, TRADESTATE_CLOSING);
        sTradeTimes(hA, hB);
        return;
    }
    if (static_cast<int64_t>(sGoldOf(hA)) < ptA->dwOfferedGold)
    {
        return fnFail();
    }
    if (ptA->dwOfferedGold > sRoomFor(hB))
    {
        sNoRoom(hB, hA);
        return fnFail();
    }
    if (static_cast<int64_t>(sGoldOf(hB)) < ptB->dwOfferedGold)
    {
        return fnFail();
    }
    if (ptB->dwOfferedGold > sRoomFor(hA))
    {
        sNoRoom(hA, hB);
        return fnFail();
    }
    int32_t nFailedSide = 0;
    if (!INVENTORYTestTradeFit(ptGame->hMemPool, hA, hB, &nFailedSide))
    {
        ptA->dwOfferedGold = 0;
        ptB->dwOfferedGold = 0;
        // Side 0: A's offer finds no room with B.
        if (nFailedSide == 0)
        {
            sNoRoom(hB, hA);
        }
        else
        {
            sNoRoom(hA, hB);
        }
        return fnFail();
    }
    if (!sMayReceive(ptGame, hA, hB) || !sMayReceive(ptGame, hB, hA))
    {
        return fnFail();
    }
    for (HUNIT hPlayer : {hA, hB})
    {
        hPlayer->dwFlags2 |= sgcFlag2Rebuilt;
        sSetState(hPlayer, TRADESTATE_CLOSING);
        sNextEvent(ptGame, hPlayer, 1);
    }
    if (!sMoveOffer(ptGame, hA, hB) || !sMoveOffer(ptGame, hB, hA))
    {
        return fnFail();
    }
    sMoveGold(hA, hB, ptA->dwOfferedGold);
    sMoveGold(hB, hA, ptB->dwOfferedGold);
    SUnitClearInteract(hA);
    SUnitClearInteract(hB);
    sFreeRecord(ptGame, hA);
    sFreeRecord(ptGame, hB);
    sSkills(ptGame, hA, hB);
    sActionBoth(hA, hB, TRADEACTION_DONE);
    sTradeTimes(hA, hB);
}

void sSendPartnerRecord(HUNIT hTo, HUNIT hAbout)
{
    SCLIENT* ptClient = UnitGetClient(hTo, __FILE__, __LINE__);
    const SPLAYERINFO* ptInfo = sInfo(hAbout);
    if (ptClient == nullptr || ptInfo == nullptr)
    {
        return;
    }
    uint8_t bPacket[21] = {SCMD_TRADEPARTNER};
    std::memcpy(bPacket + 1, ptInfo->szName, PLAYER_NAME_SIZE);
    bPacket[PLAYER_NAME_SIZE] = 0;
    SCmdPutDword(bPacket, 17, UnitGetId(hAbout));
    SCmdSendTradePartner(ptClient, bPacket);
}

void sAcceptRequest(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP)
{
    if (sPending(ptGame, hI) || sPending(ptGame, hP))
    {
        const int32_t nState = sState(hI);
        if (nState == TRADESTATE_MOVED)
        {
            sSetState(hI, TRADESTATE_PENDING);
        }
        else if (nState == TRADESTATE_MOVED2)
        {
            sSetState(hI, TRADESTATE_PENDING2);
        }
        else
        {
            sAbort(ptGame, hI, hP, TRADESTATE_BAD);
        }
        return;
    }
    if (A4Q2TestTradeLock(ptGame, hI))
    {
        return sAbort(ptGame, hI, hP, TRADESTATE_CLOSING);
    }
    if (sState(hI) != TRADESTATE_ASKED || sState(hP) != TRADESTATE_ASKING || !sNames(hP, hI))
    {
        return sAbort(ptGame, hI, hP, TRADESTATE_BAD);
    }
    const RecordResult eI = sCreateRecord(ptGame, hI);
    const RecordResult eP = eI == RecordResult::Created ? sCreateRecord(ptGame, hP) : RecordResult::Exists;
    if (eI != RecordResult::Created || eP != RecordResult::Created)
    {
        // No trade: nothing was copied or moved, both stand as before.
        if (eI == RecordResult::Created)
        {
            sFreeRecord(ptGame, hI);
        }
        for (HUNIT hPlayer : {hI, hP})
        {
            if (PlrTradeGetRecord(hPlayer) == nullptr)
            {
                SUnitClearInteract(hPlayer);
                sSetState(hPlayer, TRADESTATE_NONE);
            }
        }
        sActionBoth(hI, hP, TRADEACTION_ENDED);
        return;
    }
    sActionBoth(hI, hP, TRADEACTION_SHOWN);
    sSetState(hI, TRADESTATE_OPEN);
    sSetState(hP, TRADESTATE_OPEN);
    sSendPartnerRecord(hI, hP);
    sSendPartnerRecord(hP, hI);
}

void sAccept(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP)
{
    if (sPending(ptGame, hI) || sPending(ptGame, hP))
    {
        return sAction(hI, TRADEACTION_SHOWN);
    }
    if (A4Q2TestTradeLock(ptGame, hI))
    {
        return sAbort(ptGame, hI, hP, TRADESTATE_CLOSING);
    }
    if (sState(hI) != TRADESTATE_OPEN || INVENTORYGetCursorItem(hI->ptInventory) != nullptr)
    {
        return sAction(hI, TRADEACTION_SHOWN);
    }
    sAction(hP, TRADEACTION_PARTNER_ACCEPTED);
    sSetState(hI, TRADESTATE_ACCEPTED);
    if (sState(hP) == TRADESTATE_ACCEPTED && sNames(hP, hI))
    {
        sExchange(ptGame, hI, hP);
    }
}

void sOfferGold(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP, uint32_t dwValue)
{
    if (static_cast<int64_t>(dwValue) > sGoldOf(hI))
    {
        if (!sPending(ptGame, hI) && !sPending(ptGame, hP))
        {
            sAbort(ptGame, hI, hP, TRADESTATE_CLOSING);
        }
        return;
    }
    STRADERECORD* ptRecord = PlrTradeGetRecord(hI);
    if (ptRecord == nullptr)
    {
        return;
    }
    const auto dwOffer = static_cast<uint32_t>(std::min<int64_t>(dwValue, sRoomFor(hP)));
    ptRecord->dwOfferedGold = dwOffer;
    sGold(hP, sgcGoldToPartner, dwOffer);
    sGold(hI, sgcGoldOwn, dwOffer);
}

int32_t sPlayerCommand(SGAMEDATA* ptGame, HUNIT hI, int32_t nCommand, uint32_t dwValue)
{
    HUNIT hP = SUnitGetInteractUnit(ptGame, hI);
    if (hP == nullptr)
    {
        if (!sPending(ptGame, hI))
        {
            sAction(hI, TRADEACTION_ENDED);
        }
        // The partner is gone: nothing of it may stay on the mirror page.
        SUnitClearInteract(hI);
        sRestoreAndFree(ptGame, hI);
        if (sState(hI) != TRADESTATE_NONE)
        {
            sSetState(hI, TRADESTATE_CLOSING);
            sNextEvent(ptGame, hI, 1);
        }
        return 0;
    }
    switch (nCommand)
    {
    case TRADECMD_CANCEL:
    {
        const auto fnAsking = [](HUNIT hPlayer)
        { return sState(hPlayer) == TRADESTATE_ASKING || sState(hPlayer) == TRADESTATE_ASKED; };
        if ((fnAsking(hI) && fnAsking(hP)) || (!sPending(ptGame, hI) && !sPending(ptGame, hP)))
        {
            sAbort(ptGame, hI, hP, TRADESTATE_CLOSING);
            sTradeTimes(hI, hP);
        }
        break;
    }
    case TRADECMD_ACCEPT_REQUEST:
        sAcceptRequest(ptGame, hI, hP);
        break;
    case TRADECMD_ACCEPT:
        sAccept(ptGame, hI, hP);
        break;
    case TRADECMD_UNACCEPT:
        for (HUNIT hPlayer : {hI, hP})
        {
            if (sState(hPlayer) == TRADESTATE_ACCEPTED)
            {
                sSetState(hPlayer, TRADESTATE_OPEN);
            }
        }
        sActionBoth(hI, hP, TRADEACTION_SHOWN);
        break;
    case TRADECMD_GOLD:
        sOfferGold(ptGame, hI, hP, dwValue);
        break;
    default:
        break;
    }
    return 0;
}

bool sAtStash(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject)
{
    (void)ptGame;
    return hObject != nullptr && UnitGetClass(hObject) == sgcStashClass && sInTown(hObject) &&
           sInTown(hPlayer);
}

void sWithdraw(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwValue)
{
    const int64_t nValue = dwValue;
    if (nValue <= 0 || nValue > StatsGetUnitStat(hPlayer, sgcStatStashGold, 0))
    {
        return;
    }
    if (nValue > sRoomFor(hPlayer))
    {
        SUnitQueueEventCode(hPlayer, sgcEventCodeNoRoom, nullptr);
        return;
    }
    ITEMSAddGold(ptGame, hPlayer, static_cast<int32_t>(nValue));
    PlayerTradeAddGold(hPlayer, sgcStatStashGold, static_cast<int32_t>(-nValue));
}

void sDeposit(HUNIT hPlayer, uint32_t dwValue)
{
    const int64_t nValue = dwValue;
    if (nValue <= 0 || nValue > sGoldOf(hPlayer))
    {
        return;
    }
    const int64_t nRoom =
        static_cast<int64_t>(UnitGetStashGoldLimit(hPlayer)) - StatsGetUnitStat(hPlayer, sgcStatStashGold, 0);
    const int64_t nMove = std::min(nValue, nRoom);
    if (nMove <= 0)
    {
        return;
    }
    PlayerTradeAddGold(hPlayer, STAT_GOLD, static_cast<int32_t>(-nMove));
    PlayerTradeAddGold(hPlayer, sgcStatStashGold, static_cast<int32_t>(nMove));
}

// Clears the marks of an item move once the client caught up.
void sClearMarks(HUNIT hPlayer)
{
    hPlayer->dwFlags2 &= ~(sgcFlag2ItemMoved | sgcFlag2Rebuilt);
}

bool sItemMayLeave(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPartner, HUNIT hItem)
{
    if (hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM)
    {
        return true;
    }
    const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
    const bool bQuest = ptRow != nullptr && ptRow->nQuest != 0;
    if (bQuest && ITEMSFindPlayerItemByCode(ptGame, hPartner, ptRow->dwCode) != nullptr)
    {
        return false;
    }
    if (ITEMSGetCode(hItem) == sgcCubeCode)
    {
        for (HUNIT hOwn = INVENTORYGetFirstItem(hPlayer->ptInventory); hOwn != nullptr;
             hOwn = INVENTORYGetNextItem(hOwn))
        {
            if (ITEMSGetInvPage(hOwn) == sgcPageCube)
            {
                PlayerTradeSendNotice(hPlayer, TRADE_NOTICE_CUBE, nullptr);
                return false;
            }
        }
    }
    if (!bQuest && ITEMSCheckItemFlag(hItem, ITEMFLAG_NOSELL, __LINE__, __FILE__) != 0)
    {
        return false;
    }
    if (ITEMSGetItemQuality(hItem) == ITEMQUALITY_UNIQUE)
    {
        const SUNIQUEITEMSTATS* ptUnique = DataTablesGetUniqueItemStats(ITEMSGetFileIndex(hItem));
        if (ptUnique != nullptr && (ptUnique->dwFlags & (1u << UNIQUEFLAG_CARRY1)) != 0)
        {
            return false;
        }
    }
    return true;
}

// Ends the player's side of a trade: its own items come back, and so do the
// partner's when the partner trades with it.
void sCancel(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    HUNIT hPartner = sPartner(ptGame, hPlayer);
    if (hPartner != nullptr && !sNames(hPartner, hPlayer))
    {
        hPartner = nullptr;
    }
    SUnitClearInteract(hPlayer);
    const bool bTrading = sState(hPlayer) != TRADESTATE_NONE || PlrTradeGetRecord(hPlayer) != nullptr;
    sRestoreAndFree(ptGame, hPlayer);
    if (bTrading || hPartner != nullptr)
    {
        sSetState(hPlayer, TRADESTATE_CLOSING);
        sNextEvent(ptGame, hPlayer, 1);
    }
    if (hPartner == nullptr)
    {
        return;
    }
    sRestoreAndFree(ptGame, hPartner);
    sAction(hPartner, TRADEACTION_ENDED);
    SUnitClearInteract(hPartner);
    sSetState(hPartner, TRADESTATE_CLOSING);
    sNextEvent(ptGame, hPartner, 1);
    sSkills(ptGame, hPlayer, hPartner);
}

} // namespace

int32_t PlrTradeGetState(HUNIT hPlayer)
{
    return sState(hPlayer);
}

STRADERECORD* PlrTradeGetRecord(HUNIT hPlayer)
{
    const SPLAYERINFO* ptInfo = sInfo(hPlayer);
    return ptInfo != nullptr ? ptInfo->hTrade : nullptr;
}

BOOL PlayerTradeSaveInventory(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return sCreateRecord(ptGame, hPlayer) == RecordResult::Created;
}

void PlayerTradeAddGold(HUNIT hPlayer, int32_t nGoldStat, int32_t nAmount)
{
    if (hPlayer == nullptr)
    {
        return;
    }
    const int64_t nCurrent = StatsGetUnitStat(hPlayer, nGoldStat, 0);
    const int64_t nNew = nCurrent + nAmount;
    if (nNew < 0)
    {
        StatsSetUnitStat(hPlayer, nGoldStat, 0, 0);
        return;
    }
    if (UnitGetType(hPlayer) == UNIT_PLAYER)
    {
        const int64_t nLimit =
            nGoldStat == STAT_GOLD ? UnitGetInventoryGoldLimit(hPlayer) : UnitGetStashGoldLimit(hPlayer);
        if (nNew > nLimit)
        {
            // Refused whole: zeroing here would wipe the purse.
            PaluWriteLog("[PlayerTradeAddGold] %d gold to stat %d refused: %lld is above the limit %lld",
                         nAmount, nGoldStat, static_cast<long long>(nNew), static_cast<long long>(nLimit));
            return;
        }
    }
    StatsSetUnitStat(hPlayer, nGoldStat, static_cast<int32_t>(nNew), 0);
    // Gold that arrives during a trade stays when the trade is rolled back.
    if (nGoldStat == STAT_GOLD)
    {
        if (STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer))
        {
            ptRecord->nGoldAtStart =
                static_cast<int32_t>(std::max<int64_t>(ptRecord->nGoldAtStart + (nNew - nCurrent), 0));
        }
    }
}

void PlayerTradeSendNotice(HUNIT hPlayer, int32_t nCode, const char* szName)
{
    SSYSTEMMESSAGE tNotice{};
    tNotice.bEvent = static_cast<uint8_t>(nCode);
    tNotice.szName = szName;
    PlayerMsgSendSystemMessage(UnitGetClient(hPlayer, __FILE__, __LINE__), tNotice);
}

void PlayerTradeRequest(SGAMEDATA* ptGame, HUNIT hRequester, HUNIT hTarget)
{
    SPLAYERINFO* ptRequester = sInfo(hRequester);
    SPLAYERINFO* ptTarget = sInfo(hTarget);
    if (ptGame == nullptr || ptRequester == nullptr || ptTarget == nullptr || hRequester == hTarget ||
        PlayerIsBusy(hRequester) || A4Q2TestTradeLock(ptGame, hRequester))
    {
        return;
    }
    const uint32_t dwNow = GetTickCount();
    const bool bNoticeDue = !sWithin(ptRequester->dwNoticeTime, dwNow, TRADE_NOTICE_MS + 1);
    if (PlayerIsBusy(hTarget) || sWithin(ptTarget->dwTradeTime, dwNow, TRADE_BETWEEN_MS))
    {
        if (bNoticeDue)
        {
            ptRequester->dwNoticeTime = sStamp(dwNow);
            PlayerTradeSendNotice(hRequester,
                                  PlayerIsBusy(hTarget) ? TRADE_NOTICE_BUSY : TRADE_NOTICE_TOO_SOON,
                                  ptTarget->szName);
        }
        return;
    }
    if (ptRequester->nTradeState != TRADESTATE_NONE || ptTarget->nTradeState != TRADESTATE_NONE)
    {
        return;
    }
    if (sWithin(ptRequester->dwTradeTime, dwNow, TRADE_BETWEEN_MS))
    {
        if (bNoticeDue)
        {
            ptRequester->dwNoticeTime = sStamp(dwNow);
            PlayerTradeSendNotice(hRequester, TRADE_NOTICE_TOO_SOON, nullptr);
        }
        return;
    }
    if (!sInTown(hRequester) || !sInTown(hTarget))
    {
        PlayerEndInteraction(ptGame, hRequester);
        PlayerEndInteraction(ptGame, hTarget);
        return;
    }
    SUnitSetInteract(hRequester, UNIT_PLAYER, UnitGetId(hTarget));
    SUnitSetInteract(hTarget, UNIT_PLAYER, UnitGetId(hRequester));
    sAction(hRequester, TRADEACTION_REQUEST_SENT);
    sAction(hTarget, TRADEACTION_REQUEST_CAME);
    ptRequester->nTradeState = TRADESTATE_ASKING;
    ptTarget->nTradeState = TRADESTATE_ASKED;
}

int32_t PlayerTradeCommand(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nCommand, uint32_t dwValue)
{
    if (ptGame == nullptr || sInfo(hPlayer) == nullptr)
    {
        return 1;
    }
    int32_t eType = 0;
    uint32_t dwId = 0;
    if (SUnitGetInteract(hPlayer, &eType, &dwId) == 0)
    {
        sAction(hPlayer, TRADEACTION_ENDED);
        return 0;
    }
    switch (nCommand)
    {
    case TRADECMD_STASH_CLOSE:
    case TRADECMD_STASH_WITHDRAW:
    case TRADECMD_STASH_DEPOSIT:
    {
        if (eType != UNIT_OBJECT)
        {
            return 1;
        }
        HUNIT hStash = SUnitGetInteractUnit(ptGame, hPlayer);
        if (!sAtStash(ptGame, hPlayer, hStash))
        {
            return 0;
        }
        if (nCommand == TRADECMD_STASH_CLOSE)
        {
            PlayerTradeCloseBox(ptGame, hPlayer, hStash);
        }
        else if (nCommand == TRADECMD_STASH_WITHDRAW)
        {
            sWithdraw(ptGame, hPlayer, dwValue);
        }
        else
        {
            sDeposit(hPlayer, dwValue);
        }
        return 0;
    }
    case TRADECMD_CUBE_CLOSE:
    case TRADECMD_CUBE_TRANSMUTE:
        if (eType != UNIT_ITEM)
        {
            return 3;
        }
        if (nCommand == TRADECMD_CUBE_CLOSE)
        {
            PlayerTradeCloseBox(ptGame, hPlayer, SUnitGetInteractUnit(ptGame, hPlayer));
        }
        else
        {
            PlayerTradeTransmute(ptGame, hPlayer);
        }
        return 0;
    default:
        break;
    }
    if (eType != UNIT_PLAYER)
    {
        sAction(hPlayer, TRADEACTION_DONE);
        return 3;
    }
    return sPlayerCommand(ptGame, hPlayer, nCommand, dwValue);
}

void PlayerTradeUpdate(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t)
{
    SPLAYERINFO* ptInfo = sInfo(hPlayer);
    if (ptGame == nullptr || ptInfo == nullptr)
    {
        return;
    }
    const auto nFrame = static_cast<int32_t>(ptGame->dwFrame);
    STRADERECORD* ptRecord = ptInfo->hTrade;
    switch (ptInfo->nTradeState)
    {
    case TRADESTATE_ROLLEDBACK:
        ptInfo->nTradeState = TRADESTATE_ROLLEDBACK2;
        sNextEvent(ptGame, hPlayer, 1);
        break;
    case TRADESTATE_ROLLEDBACK2:
        ptInfo->nTradeState = TRADESTATE_OPEN;
        sClearMarks(hPlayer);
        break;
    case TRADESTATE_MOVED:
        ptInfo->nTradeState = TRADESTATE_MOVED2;
        sNextEvent(ptGame, hPlayer, 1);
        break;
    case TRADESTATE_MOVED2:
        hPlayer->dwFlags2 &= ~sgcFlag2ItemMoved;
        if (ptRecord != nullptr && ptRecord->dwAcceptDelay != 0)
        {
            ptInfo->nTradeState = TRADESTATE_DELAY;
            sNextEvent(ptGame, hPlayer, sgcAcceptDelayFrames);
        }
        else
        {
            ptInfo->nTradeState = TRADESTATE_OPEN;
        }
        break;
    case TRADESTATE_CLOSING:
        ptInfo->nTradeState = TRADESTATE_CLOSING2;
        sNextEvent(ptGame, hPlayer, 1);
        break;
    case TRADESTATE_CLOSING2:
        ptInfo->nTradeState = TRADESTATE_NONE;
        sClearMarks(hPlayer);
        break;
    case TRADESTATE_DELAY:
        if (ptRecord == nullptr || TickReached(GetTickCount(), ptRecord->dwAcceptDelay))
        {
            ptInfo->nTradeState = TRADESTATE_OPEN;
            sClearMarks(hPlayer);
            if (ptRecord != nullptr)
            {
                ptRecord->dwAcceptDelay = 0;
            }
            sAction(hPlayer, TRADEACTION_DELAY_OVER);
        }
        else
        {
            sNextEvent(ptGame, hPlayer, sgcDelayRecheckFrames);
        }
        break;
    case TRADESTATE_BAD:
        PaluWriteChannelLog("TRADE", "  time: %d", nFrame);
        ptInfo->nTradeState = TRADESTATE_BAD2;
        sNextEvent(ptGame, hPlayer, sgcDropFrames);
        break;
    case TRADESTATE_BAD2:
    {
        PaluWriteChannelLog("TRADE", "  time: %d", nFrame);
        ptInfo->nTradeState = TRADESTATE_NONE;
        sClearMarks(hPlayer);
        SrvLog(SRVLOG_LEVEL_HACKLIST, "[HACKLIST]  PlayerTradeUpdate: Player %s caught in bad trade state",
               ptInfo->szName);
        if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
        {
            SrvDropClient(ptGame, ClientGetId(ptClient), __FILE__, __LINE__);
        }
        break;
    }
    case TRADESTATE_PENDING:
        ptInfo->nTradeState = TRADESTATE_PENDING2;
        sNextEvent(ptGame, hPlayer, 1);
        break;
    case TRADESTATE_PENDING2:
        hPlayer->dwFlags2 &= ~sgcFlag2ItemMoved;
        ptInfo->nTradeState = TRADESTATE_SETTLING;
        sNextEvent(ptGame, hPlayer, sgcSettleFrames);
        break;
    case TRADESTATE_SETTLING:
    {
        HUNIT hPartner = sPartner(ptGame, hPlayer);
        if (hPartner != nullptr && !sPending(ptGame, hPlayer) && !sPending(ptGame, hPartner))
        {
            sAbort(ptGame, hPlayer, hPartner, TRADESTATE_BAD);
            sTradeTimes(hPlayer, hPartner);
        }
        else
        {
            sNextEvent(ptGame, hPlayer, sgcSettleFrames);
        }
        break;
    }
    default:
        break;
    }
}

void PlayerTradeCancel(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || sInfo(hPlayer) == nullptr)
    {
        return;
    }
    sCancel(ptGame, hPlayer);
}

void PlayerTradeEnd(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PlayerTradeCancel(ptGame, hPlayer);
}

void PlayerTradeCloseBox(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT)
{
    SUnitClearInteract(hPlayer);
    if (ptGame != nullptr && hPlayer != nullptr)
    {
        ITEMSUpdateGrantedSkills(ptGame, hPlayer);
    }
}

BOOL PlayerTradeIsActive(HUNIT hPlayer)
{
    if (sInfo(hPlayer) == nullptr || hPlayer->ptGame == nullptr)
    {
        return 0;
    }
    return sPartner(hPlayer->ptGame, hPlayer) != nullptr;
}

void PlayerTradeOfferItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    HUNIT hPartner = sPartner(ptGame, hPlayer);
    STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer);
    if (hPartner == nullptr || ptRecord == nullptr || hItem == nullptr)
    {
        return sAction(hPlayer, TRADEACTION_ENDED);
    }
    HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
    bool bPlaced = false;
    if (hCopy != nullptr)
    {
        UnitSetMode(hCopy, sgcItemModeCursor);
        ITEMSSetInvPage(hCopy, sgcPageMirror);
        bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPartner, UnitGetId(hCopy),
                                           UnitGetPosX(hItem), UnitGetPosY(hItem), 0, 1, nullptr) != 0;
        if (!bPlaced)
        {
            ITEMSFreeItem(ptGame, hCopy);
        }
    }
    if (!bPlaced)
    {
        return sAbort(ptGame, hPlayer, hPartner, TRADESTATE_CLOSING);
    }
    auto* ptOffer = static_cast<STRADEOFFER*>(
        PaluAllocPoolMemory(ptGame->hMemPool, sizeof(STRADEOFFER), __FILE__, __LINE__));
    *ptOffer = STRADEOFFER{UnitGetId(hItem), UnitGetId(hCopy), ptRecord->ptOffers};
    ptRecord->ptOffers = ptOffer;
    if (sState(hPlayer) == TRADESTATE_ACCEPTED || sState(hPartner) == TRADESTATE_ACCEPTED)
    {
        sClearGoldOffers(hPlayer, hPartner);
        sActionBoth(hPlayer, hPartner, TRADEACTION_SHOWN);
        sSetState(hPlayer, TRADESTATE_OPEN);
        sSetState(hPartner, TRADESTATE_OPEN);
    }
}

void PlayerTradeWithdrawItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    HUNIT hPartner = sPartner(ptGame, hPlayer);
    STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer);
    if (hPartner == nullptr || ptRecord == nullptr || hItem == nullptr)
    {
        return sAction(hPlayer, TRADEACTION_ENDED);
    }
    for (STRADEOFFER** pptOffer = &ptRecord->ptOffers; *pptOffer != nullptr; pptOffer = &(*pptOffer)->ptNext)
    {
        STRADEOFFER* ptOffer = *pptOffer;
        if (ptOffer->dwItemId != UnitGetId(hItem))
        {
            continue;
        }
        // The partner's copy leaves the mirror page for good.
        HUNIT hCopy = SUnitFindUnit(ptGame, UNIT_ITEM, ptOffer->dwCopyId);
        if (hCopy != nullptr && ITEMSIsInInventory(hPartner, hCopy, hPartner->ptInventory))
        {
            ITEMSSetPrevInvPage(hCopy, sgcPageMirror);
            ITEMSRemoveAndFree(ptGame, hPartner, hCopy, 1);
        }
        *pptOffer = ptOffer->ptNext;
        PaluFreePoolMemory(ptGame->hMemPool, ptOffer, __FILE__, __LINE__);
        break;
    }
    const uint32_t dwDelay = sStamp(GetTickCount() + TRADE_ACCEPT_DELAY_MS);
    ptRecord->dwAcceptDelay = dwDelay;
    if (STRADERECORD* ptPartnerRecord = PlrTradeGetRecord(hPartner))
    {
        ptPartnerRecord->dwAcceptDelay = dwDelay;
    }
    sActionBoth(hPlayer, hPartner, TRADEACTION_WITHDRAWN);
    if (sState(hPlayer) == TRADESTATE_ACCEPTED || sState(hPartner) == TRADESTATE_ACCEPTED)
    {
        sClearGoldOffers(hPlayer, hPartner);
        sActionBoth(hPlayer, hPartner, TRADEACTION_SHOWN);
        sSetState(hPlayer, TRADESTATE_OPEN);
        sSetState(hPartner, TRADESTATE_OPEN);
    }
}

BOOL PlayerTradeCheckItemMove(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    if (ptGame == nullptr || sInfo(hPlayer) == nullptr)
    {
        return 0;
    }
    int32_t eType = 0;
    uint32_t dwId = 0;
    const bool bBusy = SUnitGetInteract(hPlayer, &eType, &dwId) != 0;
    if (bBusy && eType != UNIT_PLAYER)
    {
        return 1;
    }
    HUNIT hPartner = sPartner(ptGame, hPlayer);
    if (hPartner == nullptr)
    {
        return sState(hPlayer) <= TRADESTATE_ACCEPTED;
    }
    if (PlrTradeGetRecord(hPartner) == nullptr || A4Q2TestTradeLock(ptGame, hPlayer) ||
        ((hPlayer->dwFlags2 | hPartner->dwFlags2) & sgcFlag2Rebuilt) != 0)
    {
        return 0;
    }
    // A partner with a record and no record of one's own: not a trade this
    // player is in.
    if (PlrTradeGetRecord(hPlayer) == nullptr)
    {
        return 0;
    }
    const bool bAllowed =
        sState(hPlayer) != TRADESTATE_ACCEPTED && sItemMayLeave(ptGame, hPlayer, hPartner, hItem);
    hPlayer->dwFlags2 |= sgcFlag2ItemMoved;
    for (HUNIT hUnit : {hPlayer, hPartner})
    {
        sSetState(hUnit, TRADESTATE_MOVED);
        sNextEvent(ptGame, hUnit, 1);
    }
    sActionBoth(hPlayer, hPartner, TRADEACTION_SHOWN);
    return bAllowed;
}

BOOL PlayerTradeMayMoveBodyItem(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || hPlayer == nullptr || hPlayer->ptInventory == nullptr ||
        sPartner(ptGame, hPlayer) == nullptr)
    {
        return 1;
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (INVENTORYGetItemNodeKind(hItem) == sgcNodeBelt)
        {
            return 0;
        }
    }
    return 1;
}

int32_t PlayerTradeOpenStash(SOBJECTPARAM* ptParam)
{
    if (ptParam == nullptr || ptParam->hObject == nullptr || sInfo(ptParam->hPlayer) == nullptr)
    {
        return 0;
    }
    HUNIT hPlayer = ptParam->hPlayer;
    if (UnitGetClass(ptParam->hObject) != sgcStashClass || !sInTown(ptParam->hObject) || !sInTown(hPlayer))
    {
        return 0;
    }
    SUnitSetInteract(hPlayer, UNIT_OBJECT, UnitGetId(ptParam->hObject));
    sAction(hPlayer, TRADEACTION_STASH_OPEN);
    ITEMSUpdateGrantedSkills(ptParam->ptGame, hPlayer);
    return 1;
}

void PlayerTradeFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || sInfo(hPlayer) == nullptr)
    {
        return;
    }
    if (sPartner(ptGame, hPlayer) != nullptr || PlrTradeGetRecord(hPlayer) != nullptr)
    {
        sCancel(ptGame, hPlayer);
    }
    sFreeRecord(ptGame, hPlayer);
}
