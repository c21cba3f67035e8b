// The items and gold of a trade: the copy of a player's items taken when the
// trade opens and its restore, the hooks of the item moves, the stash gold
// and the guarded gold change.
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

constexpr uint8_t sgcPageCube = 3;
constexpr int32_t sgcNodeBelt = 2;
// sMarkForRemoval sets this flag on the items of a restore, so that they are freed after the
// clients have heard of the removal.
constexpr uint32_t sgcCmdFlagFree = 0x1;
// The letters are stored lowest byte first, 0x62 'b', 0x6F 'o', 0x78 'x', and a space 0x20 fills
// the code up to four characters.
constexpr uint32_t sgcCubeCode = 0x20786F62; // "box "
constexpr uint16_t sgcEventCodeNoRoom = 19;
// The restore reads the copy with this version, so it has to name the format that
// PLAYERSAVEWriteItemList writes when the trade opens.
constexpr int32_t sgcCopyVersion = 96;

// Frees the offer nodes only; the items and copies named by their ids are not touched. The head is
// left null, so the record can take new offers or be freed later without walking freed nodes.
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

// Tells each client of the game that has a player unit, not just the owner, whose inventory is
// being restored. Clients without a unit are passed over.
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

// Only marks the item and notes its id; taking it out is left to ITEMSStripInventory, which the
// restore calls once everything is marked.
void sMarkForRemoval(HUNIT hPlayer, HUNIT hItem)
{
    // The granted skill is set to 0 only for an item in stored mode; an item held on the cursor
    // goes straight to the marking.
    if (UnitGetMode(hItem) == ITEM_MODE_STORED)
    {
        ITEMSSetGrantedSkill(hPlayer, hItem, 0);
    }
    INVENTORYAddItemId(hPlayer->ptInventory, hItem);
    ITEMSDataSetCmdFlags(hItem, sgcCmdFlagFree, 1);
}

// The object may be null, which counts as not being at the stash. Both the stash and the player
// must be in town.
bool sAtStash(HUNIT hPlayer, HUNIT hObject)
{
    return hObject != nullptr && UnitGetClass(hObject) == OBJECT_STASH && PlrTradeInTown(hObject) &&
           PlrTradeInTown(hPlayer);
}

// Moves the whole amount or nothing. With 500 in the stash and room for 300, a request for 400
// moves no gold and only queues the no-room event.
void sWithdraw(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwValue)
{
    // The wider signed type keeps a huge request positive: 0xFFFFFFFF is compared as 4294967295
    // and fails the stash test instead of turning into -1.
    const int64_t nValue = dwValue;
    if (nValue <= 0 || nValue > StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0))
    {
        return;
    }
    if (nValue > PlrTradeGoldRoom(hPlayer))
    {
        SUnitQueueEventCode(hPlayer, sgcEventCodeNoRoom, nullptr);
        return;
    }
    ITEMSAddGold(ptGame, hPlayer, static_cast<int32_t>(nValue));
    PlayerTradeAddGold(hPlayer, STAT_STASH_GOLD, static_cast<int32_t>(-nValue));
}

// Unlike a withdrawal, a deposit may be cut to fit. With 1000 carried, a request for 800 and room
// for 500, the stash gets 500 and the other 500 stay with the player.
void sDeposit(HUNIT hPlayer, uint32_t dwValue)
{
    const int64_t nValue = dwValue;
    if (nValue <= 0 || nValue > PlrTradeGold(hPlayer))
    {
        return;
    }
    // The room is negative when the stash already holds more than its limit: 2000 - 2500 gives
    // -500. The minimum below is then negative too, and the deposit ends without moving gold.
    const int64_t nRoom =
        static_cast<int64_t>(UnitGetStashGoldLimit(hPlayer)) - StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0);
    const int64_t nMove = std::min(nValue, nRoom);
    if (nMove <= 0)
    {
        return;
    }
    PlayerTradeAddGold(hPlayer, STAT_GOLD, static_cast<int32_t>(-nMove));
    PlayerTradeAddGold(hPlayer, STAT_STASH_GOLD, static_cast<int32_t>(nMove));
}

// Decides whether the trade rules let this item go to the partner. The first rule that forbids it
// ends the check, and a null or non-item unit passes because there is nothing to judge.
bool sItemMayLeave(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPartner, HUNIT hItem)
{
    if (hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM)
    {
        return true;
    }
    // A copy of the partner's offer is only shown, never used or moved.
    if (ITEMSGetInvPage(hItem) == TRADE_PAGE_MIRROR)
    {
        return false;
    }
    // An item class without a table row is treated as no quest item, so the row is read further
    // down only when bQuest is true.
    const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
    const bool bQuest = ptRow != nullptr && ptRow->nQuest != 0;
    // A quest item is refused only if the partner already has one with the same code.
    if (bQuest && ITEMSFindPlayerItemByCode(ptGame, hPartner, ptRow->dwCode) != nullptr)
    {
        return false;
    }
    // Items inside the cube sit in the owner's own inventory under the cube page, so they would
    // not travel with the cube. It has to be empty before it may leave, and the player is told
    // why.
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
    // Quest items are exempt from the no-sell flag; the rule about the partner's own copy above is
    // the one that governs them.
    if (!bQuest && ITEMSCheckItemFlag(hItem, ITEMFLAG_NOSELL, __LINE__, __FILE__) != 0)
    {
        return false;
    }
    if (ITEMSGetItemQuality(hItem) == ITEMQUALITY_UNIQUE)
    {
        const SUNIQUEITEMSTATS* ptUnique = DataTablesGetUniqueItemStats(ITEMSGetFileIndex(hItem));
        // The constant is a bit number, so it is shifted into a mask before the test. A unique
        // item without a table row is not held back here.
        if (ptUnique != nullptr && (ptUnique->dwFlags & (1u << UNIQUEFLAG_CARRY1)) != 0)
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Runs a stash command for the player. Anything other than close or withdraw is carried out as a
// deposit, so only stash commands may be passed in. The result is 0 on every path and says nothing
// about success.
int32_t PlrTradeStashCommand(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nCommand, uint32_t dwValue)
{
    // The stash comes from the player's current interaction, so a command that arrives after the
    // box was closed finds no stash and does nothing.
    HUNIT hStash = SUnitGetInteractUnit(ptGame, hPlayer);
    if (!sAtStash(hPlayer, hStash))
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

// Drops the record without restoring anything; use PlrTradeRestoreAndFree for a rollback. A player
// without a record is left alone, so a second call does no harm.
void PlrTradeFreeRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = PlrTradeInfo(hPlayer);
    if (ptInfo == nullptr || ptInfo->hTrade == nullptr)
    {
        return;
    }
    STRADERECORD* ptRecord = ptInfo->hTrade;
    ptInfo->hTrade = nullptr;
    // The offers and the item list hang on the record, so they go before it.
    sFreeOffers(ptGame->hMemPool, ptRecord);
    PaluFreePoolMemory(ptGame->hMemPool, ptRecord->pbItemList, __FILE__, __LINE__);
    PaluFreePoolMemory(ptGame->hMemPool, ptRecord, __FILE__, __LINE__);
}

// Takes the copy that a rollback needs. A unit without player info also gets Exists, not just one
// whose record is already there. On success the player info owns the record, and the record owns
// the item list.
TRADERECORDRESULT PlrTradeCreateRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = PlrTradeInfo(hPlayer);
    if (ptInfo == nullptr || ptInfo->hTrade != nullptr)
    {
        return TRADERECORDRESULT::Exists;
    }
    // The list is written before a record is made, so a copy that fails leaves only this buffer to
    // free and the player's trade pointer still null.
    auto* pbList =
        static_cast<uint8_t*>(PaluAllocPoolMemory(ptGame->hMemPool, TRADE_COPY_SIZE, __FILE__, __LINE__));
    const int32_t nLength = PLAYERSAVEWriteItemList(ptGame, hPlayer, pbList, TRADE_COPY_SIZE, 0, 0);
    if (nLength <= 0)
    {
        // The items need more room than the copy has: no trade rather than
        // a trade that could not be rolled back.
        PaluFreePoolMemory(ptGame->hMemPool, pbList, __FILE__, __LINE__);
        return TRADERECORDRESULT::TooLarge;
    }
    auto* ptRecord = static_cast<STRADERECORD*>(
        PaluAllocPoolMemory(ptGame->hMemPool, sizeof(STRADERECORD), __FILE__, __LINE__));
    *ptRecord = STRADERECORD{};
    ptRecord->nSaveLen = nLength;
    ptRecord->pbItemList = pbList;
    // This amount is not fixed for the trade: PlayerTradeAddGold shifts it along with the carried
    // gold.
    ptRecord->nGoldAtStart = PlrTradeGold(hPlayer);
    ptInfo->hTrade = ptRecord;
    return TRADERECORDRESULT::Created;
}

// Puts back the items and gold of the player's record: the live items are
// taken out (freed once the clients were told) and the copy is read back.
void PlrTradeRestoreInventory(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer);
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    if (ptRecord == nullptr || ptInventory == nullptr)
    {
        return;
    }
    // The notice goes out before any item is marked or stripped.
    sNotifyRestored(ptGame, hPlayer);
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        sMarkForRemoval(hPlayer, hItem);
    }
    // The item on the cursor is fetched on its own, since the walk above is over the inventory's
    // item list.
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
    // A nonzero result is only logged. The restore carries on with whatever was read, because the
    // live items are already stripped by now.
    if (PLAYERSAVEReadItemList(ptGame, hPlayer, ptRecord->pbItemList, sgcCopyVersion, ptRecord->nSaveLen, 0,
                               &nUsed) != 0)
    {
        PaluWriteLog("[sPlayerRestoreInventoryCopy] the items of %s could not all be read back",
                     PlrTradeInfo(hPlayer)->szName);
    }
    // The items of the offers are gone with the rest; new offers start over.
    sFreeOffers(ptGame->hMemPool, ptRecord);
    const int32_t nMode = UnitGetMode(hPlayer);
    // An empty purse and a dying or dead player keep their present gold. Otherwise the amount is
    // set, not added: 700 now with 1000 in the record becomes 1000.
    if (PlrTradeGold(hPlayer) > 0 && nMode != PMODE_DEATH && nMode != PMODE_DEAD)
    {
        PlayerSetGoldStat(hPlayer, STAT_GOLD, ptRecord->nGoldAtStart);
    }
    // The effects are worked out last, when the restored items are in place.
    ITEMSUpdateItemEffects(ptGame, hPlayer, 0);
}

// The order matters: the restore reads the item list that the second call frees.
void PlrTradeRestoreAndFree(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PlrTradeRestoreInventory(ptGame, hPlayer);
    PlrTradeFreeRecord(ptGame, hPlayer);
}

// Null means no player info or no open trade, and callers here use that as the test for being in
// one. The record stays owned by the player info.
STRADERECORD* PlrTradeGetRecord(HUNIT hPlayer)
{
    const SPLAYERINFO* ptInfo = PlrTradeInfo(hPlayer);
    return ptInfo != nullptr ? ptInfo->hTrade : nullptr;
}

// True only if a new record was made; an existing record and items that do not fit both give 0.
BOOL PlayerTradeSaveInventory(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return PlrTradeCreateRecord(ptGame, hPlayer) == TRADERECORDRESULT::Created;
}

// Changes carried or stash gold by a signed amount. Whatever is really gained or lost after the
// cuts, not the amount asked for, is what reaches the trade record.
void PlayerTradeAddGold(HUNIT hPlayer, int32_t nGoldStat, int32_t nAmount)
{
    if (hPlayer == nullptr || nAmount == 0)
    {
        return;
    }
    const int64_t nCurrent = StatsGetUnitStat(hPlayer, nGoldStat, 0);
    // Taking more than there is stops at zero: 100 with an amount of -250 becomes 0, a real change
    // of -100.
    int64_t nNew = std::max<int64_t>(nCurrent + nAmount, 0);
    // The limit binds players and only when gold is added; other units and all reductions skip it.
    if (UnitGetType(hPlayer) == UNIT_PLAYER && nAmount > 0)
    {
        // Gold never grows a purse past its limit (the rest is logged, not
        // kept), and a purse already above it from a loaded save keeps what
        // it has: zeroing here would wipe it.
        const int64_t nLimit =
            nGoldStat == STAT_GOLD ? UnitGetInventoryGoldLimit(hPlayer) : UnitGetStashGoldLimit(hPlayer);
        if (nNew > nLimit)
        {
            // With a limit of 1000, adding 300 to 900 gives 1000, a change of 100. Adding 50 to
            // 1200 leaves 1200, a change of 0.
            nNew = std::max(nCurrent, nLimit);
            PaluWriteLog("[PlayerTradeAddGold] %d gold to stat %d cut to %lld by the limit %lld", nAmount,
                         nGoldStat, static_cast<long long>(nNew - nCurrent), static_cast<long long>(nLimit));
        }
    }
    StatsSetUnitStat(hPlayer, nGoldStat, static_cast<int32_t>(nNew), 0);
    // Gold that arrives or leaves during a trade stays so when the trade is
    // rolled back.
    if (nGoldStat == STAT_GOLD)
    {
        if (STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer))
        {
            ptRecord->nGoldAtStart =
                static_cast<int32_t>(std::max<int64_t>(ptRecord->nGoldAtStart + (nNew - nCurrent), 0));
        }
    }
}

void PlayerTradeCloseBox(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT)
{
    SUnitClearInteract(hPlayer);
    if (ptGame != nullptr && hPlayer != nullptr)
    {
        // The granted skills are refreshed after the interaction has changed, the same order as in
        // PlayerTradeOpenStash.
        ITEMSUpdateGrantedSkills(ptGame, hPlayer);
    }
}

// Shows an item to the partner: the real item stays with its owner, and a copy goes on the mirror
// page of the partner's inventory. The new offer ties the two ids together so that
// PlayerTradeWithdrawItem can find the copy again.
void PlayerTradeOfferItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    HUNIT hPartner = PlrTradeGetPartner(ptGame, hPlayer);
    STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer);
    if (hPartner == nullptr || ptRecord == nullptr || hItem == nullptr)
    {
        return PlrTradeAction(hPlayer, TRADEACTION_ENDED);
    }
    HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
    bool bPlaced = false;
    if (hCopy != nullptr)
    {
        // Mode and page are set before the insert, which is given only the copy's id and the
        // position.
        UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
        ITEMSSetInvPage(hCopy, TRADE_PAGE_MIRROR);
        // The copy takes the position of the original, so the partner sees the same layout.
        bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPartner, UnitGetId(hCopy),
                                           UnitGetPosX(hItem), UnitGetPosY(hItem), 0, 1, nullptr) != 0;
        if (!bPlaced)
        {
            // A copy that found no place belongs to no inventory and has to be freed here.
            ITEMSFreeItem(ptGame, hCopy);
        }
    }
    // Without a visible copy the partner could not see what is offered, so the whole trade is
    // aborted rather than this one offer.
    if (!bPlaced)
    {
        return PlrTradeAbort(ptGame, hPlayer, hPartner, TRADESTATE_CLOSING);
    }
    auto* ptOffer = static_cast<STRADEOFFER*>(
        PaluAllocPoolMemory(ptGame->hMemPool, sizeof(STRADEOFFER), __FILE__, __LINE__));
    *ptOffer = STRADEOFFER{UnitGetId(hItem), UnitGetId(hCopy), ptRecord->ptOffers};
    // New offers go in at the head, so the list runs from newest to oldest.
    ptRecord->ptOffers = ptOffer;
    // An accept given for the earlier offer must not count for the changed one.
    PlrTradeResetAccepts(hPlayer, hPartner);
}

void PlayerTradeWithdrawItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    HUNIT hPartner = PlrTradeGetPartner(ptGame, hPlayer);
    STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer);
    if (hPartner == nullptr || ptRecord == nullptr || hItem == nullptr)
    {
        return PlrTradeAction(hPlayer, TRADEACTION_ENDED);
    }
    // Walking by the address of each link lets the found offer be cut out the same way at the head
    // as in the middle.
    for (STRADEOFFER** pptOffer = &ptRecord->ptOffers; *pptOffer != nullptr; pptOffer = &(*pptOffer)->ptNext)
    {
        STRADEOFFER* ptOffer = *pptOffer;
        if (ptOffer->dwItemId != UnitGetId(hItem))
        {
            continue;
        }
        // The partner's copy leaves the mirror page for good.
        HUNIT hCopy = SUnitFindUnit(ptGame, UNIT_ITEM, ptOffer->dwCopyId);
        // The copy may no longer exist or may have left the partner's inventory; the offer is
        // dropped from the list all the same.
        if (hCopy != nullptr && ITEMSIsInInventory(hPartner, hCopy, hPartner->ptInventory))
        {
            ITEMSSetPrevInvPage(hCopy, TRADE_PAGE_MIRROR);
            ITEMSRemoveAndFree(ptGame, hPartner, hCopy, 1);
        }
        *pptOffer = ptOffer->ptNext;
        PaluFreePoolMemory(ptGame->hMemPool, ptOffer, __FILE__, __LINE__);
        // The node is freed, so the walk must stop here; one call removes one offer.
        break;
    }
    // Both records get the same stamp, so the wait before an accept is equal on both sides. It is
    // set even if the item was not among the offers.
    const uint32_t dwDelay = PlrTradeStamp(GetTickCount() + TRADE_ACCEPT_DELAY_MS);
    ptRecord->dwAcceptDelay = dwDelay;
    if (STRADERECORD* ptPartnerRecord = PlrTradeGetRecord(hPartner))
    {
        ptPartnerRecord->dwAcceptDelay = dwDelay;
    }
    PlrTradeActionBoth(hPlayer, hPartner, TRADEACTION_WITHDRAWN);
    PlrTradeResetAccepts(hPlayer, hPartner);
}

// Nonzero lets the move go on. Outside a trade the answer comes from the interaction or the trade
// state; inside one the move also puts both players into the moved state.
BOOL PlayerTradeCheckItemMove(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    if (ptGame == nullptr || PlrTradeInfo(hPlayer) == nullptr)
    {
        return 0;
    }
    int32_t eType = 0;
    uint32_t dwId = 0;
    const bool bBusy = SUnitGetInteract(hPlayer, &eType, &dwId) != 0;
    // A player busy with something other than another player, such as the stash object, is not
    // bound by the trade rules.
    if (bBusy && eType != UNIT_PLAYER)
    {
        return 1;
    }
    HUNIT hPartner = PlrTradeGetPartner(ptGame, hPlayer);
    if (hPartner == nullptr)
    {
        // With no partner the answer rests on the order of the state values: those up to accepted
        // let the move pass, later ones refuse it.
        return PlrTradeGetState(hPlayer) <= TRADESTATE_ACCEPTED;
    }
    // Joining both flag words tests in one step whether either player carries the rebuilt flag.
    if (PlrTradeGetRecord(hPartner) == nullptr || A4Q2TestTradeLock(ptGame, hPlayer) ||
        ((hPlayer->dwFlags2 | hPartner->dwFlags2) & TRADE_FLAG2_REBUILT) != 0)
    {
        return 0;
    }
    // A partner with a record and no record of one's own: not a trade this
    // player is in.
    if (PlrTradeGetRecord(hPlayer) == nullptr)
    {
        return 0;
    }
    // This has to be worked out before the loop below overwrites the state, or an accepted trade
    // would no longer be recognised. In the accepted state the item rules are not run, so no cube
    // notice is sent.
    const bool bAllowed =
        PlrTradeGetState(hPlayer) != TRADESTATE_ACCEPTED && sItemMayLeave(ptGame, hPlayer, hPartner, hItem);
    hPlayer->dwFlags2 |= TRADE_FLAG2_ITEM_MOVED;
    // Both sides change state and get their next event even when the move itself is refused.
    for (HUNIT hUnit : {hPlayer, hPartner})
    {
        PlrTradeSetState(hUnit, TRADESTATE_MOVED);
        PlrTradeNextEvent(ptGame, hUnit, 1);
    }
    PlrTradeActionBoth(hPlayer, hPartner, TRADEACTION_SHOWN);
    return bAllowed;
}

// The moving item is not passed in, so the answer holds for any body item. Outside a trade the
// move is free; during one, a single item of the belt node kind in the inventory forbids it.
BOOL PlayerTradeMayMoveBodyItem(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || hPlayer == nullptr || hPlayer->ptInventory == nullptr ||
        PlrTradeGetPartner(ptGame, hPlayer) == nullptr)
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

// Returns 1 only if the box was opened; a missing object or player info, a wrong class or a place
// outside town gives 0.
int32_t PlayerTradeOpenStash(SOBJECTPARAM* ptParam)
{
    if (ptParam == nullptr || ptParam->hObject == nullptr || PlrTradeInfo(ptParam->hPlayer) == nullptr)
    {
        return 0;
    }
    HUNIT hPlayer = ptParam->hPlayer;
    if (UnitGetClass(ptParam->hObject) != OBJECT_STASH || !PlrTradeInTown(ptParam->hObject) ||
        !PlrTradeInTown(hPlayer))
    {
        return 0;
    }
    // PlrTradeStashCommand later finds the stash through this interaction, so it must be set for
    // the box's commands to work.
    SUnitSetInteract(hPlayer, UNIT_OBJECT, UnitGetId(ptParam->hObject));
    PlrTradeAction(hPlayer, TRADEACTION_STASH_OPEN);
    ITEMSUpdateGrantedSkills(ptParam->ptGame, hPlayer);
    return 1;
}
