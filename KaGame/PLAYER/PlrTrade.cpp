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

constexpr uint16_t sgcClientFlagEarCopy = 0x4;
constexpr uint32_t sgcItemFlagEarCopy = 0x8000;
// Which offer a gold message shows: 0 goes to the partner of the offering player, 1 goes back to
// the offering player.
constexpr uint8_t sgcGoldToPartner = 0;
constexpr uint8_t sgcGoldOwn = 1;
// Waits of the trade event in game frames: 125 before the accept delay is first looked at and 25
// between later looks. The delay itself, dwAcceptDelay, is a tick value.
constexpr int32_t sgcAcceptDelayFrames = 125;
constexpr int32_t sgcDelayRecheckFrames = 25;
constexpr int32_t sgcDropFrames = 4;
constexpr int32_t sgcSettleFrames = 5;

// A dwSince of 0 means it has not happened, which is why stored times go through PlrTradeStamp.
// The end is exclusive: with exactly dwSpan elapsed the answer is false.
bool sWithin(uint32_t dwSince, uint32_t dwNow, uint32_t dwSpan)
{
    return dwSince != 0 && TickElapsed(dwNow, dwSince) < dwSpan;
}

void sGold(HUNIT hPlayer, uint8_t bSide, uint32_t dwAmount)
{
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendTradeGold(ptClient, bSide, dwAmount);
    }
}

// Item updates are still outstanding for the player. The commands below hold back while this is
// true for either side, so that a trade is not exchanged or restored in the middle of an item
// move.
bool sPending(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return InvModeHasPendingUpdates(ptGame, hPlayer) != 0;
}

// One direction of the trade link: hPlayer's interaction names hOther. A player can be named by
// someone whom it does not name back, so code about to touch a partner asks this from the
// partner's side.
bool sNames(HUNIT hPlayer, HUNIT hOther)
{
    int32_t eType = 0;
    uint32_t dwId = 0;
    return SUnitGetInteract(hPlayer, &eType, &dwId) != 0 && eType == UNIT_PLAYER && dwId == UnitGetId(hOther);
}

// hB may be NULL, for an abort that has no partner; hA is passed on unchecked.
void sSkills(SGAMEDATA* ptGame, HUNIT hA, HUNIT hB)
{
    ITEMSUpdateGrantedSkills(ptGame, hA);
    if (hB != nullptr)
    {
        ITEMSUpdateGrantedSkills(ptGame, hB);
    }
}

// Starts the waiting time that PlayerTradeRequest demands of both players before a new trade.
void sTradeTimes(HUNIT hA, HUNIT hB)
{
    const uint32_t dwNow = PlrTradeStamp(GetTickCount());
    for (HUNIT hPlayer : {hA, hB})
    {
        if (SPLAYERINFO* ptInfo = PlrTradeInfo(hPlayer))
        {
            ptInfo->dwTradeTime = dwNow;
        }
    }
}

} // namespace

// NULL for no unit and for a unit that is not a player, which lets the state helpers below accept
// either.
SPLAYERINFO* PlrTradeInfo(HUNIT hPlayer)
{
    return hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER ? UnitGetPlayerInfo(hPlayer) : nullptr;
}

// Stores the state and nothing more. A state that has to move on by itself, such as
// TRADESTATE_CLOSING, also needs PlrTradeNextEvent or it stays where it is.
void PlrTradeSetState(HUNIT hPlayer, int32_t nState)
{
    if (SPLAYERINFO* ptInfo = PlrTradeInfo(hPlayer))
    {
        ptInfo->nTradeState = nState;
    }
}

// Ticks of 0 read as "never", so a real tick of 0 is kept as 1.
uint32_t PlrTradeStamp(uint32_t dwTick)
{
    return dwTick != 0 ? dwTick : 1;
}

void PlrTradeAction(HUNIT hPlayer, uint8_t bCode)
{
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendTradeAction(ptClient, bCode);
    }
}

void PlrTradeActionBoth(HUNIT hA, HUNIT hB, uint8_t bCode)
{
    PlrTradeAction(hA, bCode);
    PlrTradeAction(hB, bCode);
}

// Both offers shown as 0 to both players, and recorded as 0.
void PlrTradeClearGoldOffers(HUNIT hA, HUNIT hB)
{
    for (HUNIT hPlayer : {hA, hB})
    {
        // A player without a record still gets both messages, so its display returns to 0.
        if (STRADERECORD* ptRecord = PlrTradeGetRecord(hPlayer))
        {
            ptRecord->dwOfferedGold = 0;
        }
        sGold(hPlayer, sgcGoldToPartner, 0);
        sGold(hPlayer, sgcGoldOwn, 0);
    }
}

// An accept covers the offers as they stood, so when either side has accepted, both go back to
// open and the gold has to be offered again. With no accept given this changes nothing, the gold
// included.
void PlrTradeResetAccepts(HUNIT hA, HUNIT hB)
{
    if (PlrTradeGetState(hA) != TRADESTATE_ACCEPTED && PlrTradeGetState(hB) != TRADESTATE_ACCEPTED)
    {
        return;
    }
    PlrTradeClearGoldOffers(hA, hB);
    PlrTradeActionBoth(hA, hB, TRADEACTION_SHOWN);
    PlrTradeSetState(hA, TRADESTATE_OPEN);
    PlrTradeSetState(hB, TRADESTATE_OPEN);
}

// Drops the queued trade event before adding the new one, so a player has one step waiting at a
// time and the latest call decides when: at frame 1000 with nFrames 125 it is due at frame 1125.
void PlrTradeNextEvent(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nFrames)
{
    EventRemoveUnitEvents(ptGame, hPlayer, PLAYER_EVENT_TRADE, 0);
    EventAddUnitEvent(ptGame, hPlayer, PLAYER_EVENT_TRADE, static_cast<int32_t>(ptGame->dwFrame) + nFrames, 0,
                      0);
}

// A unit without a room counts as not in town.
bool PlrTradeInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0;
}

// The player unit the player's interaction names, when it exists.
HUNIT PlrTradeGetPartner(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // This follows the link one way; whether the partner names the player back is for the caller
    // to check with sNames.
    int32_t eType = 0;
    uint32_t dwId = 0;
    if (SUnitGetInteract(hPlayer, &eType, &dwId) == 0 || eType != UNIT_PLAYER)
    {
        return nullptr;
    }
    return SUnitFindUnit(ptGame, UNIT_PLAYER, dwId);
}

int32_t PlrTradeGold(HUNIT hPlayer)
{
    return StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
}

// Counted in 64 bits and held at 0: a limit of 10000 with 12000 carried gives 0 and not -2000, so
// callers can compare an unsigned offer with it directly.
int64_t PlrTradeGoldRoom(HUNIT hPlayer)
{
    return std::max<int64_t>(static_cast<int64_t>(UnitGetInventoryGoldLimit(hPlayer)) - PlrTradeGold(hPlayer),
                             0);
}

// Ends the trade without an exchange: I goes to nState (9 or 12), the
// partner (when it trades with I) to 9, and both get their items back.
void PlrTradeAbort(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP, int32_t nState)
{
    // A partner in a trade of its own with someone else is left alone.
    if (hP != nullptr && !sNames(hP, hI))
    {
        // From here on the abort concerns hI alone, including the skills update and the messages.
        hP = nullptr;
    }
    for (HUNIT hPlayer : {hI, hP})
    {
        if (hPlayer != nullptr)
        {
            UnitSetUpdateFlags(hPlayer, 1);
            hPlayer->dwFlags2 |= TRADE_FLAG2_REBUILT;
            // With the interaction gone PlrTradeGetPartner finds nobody, so a later trade command
            // cannot reach the former partner.
            SUnitClearInteract(hPlayer);
            PlrTradeRestoreAndFree(ptGame, hPlayer);
        }
    }
    // One frame later PlayerTradeUpdate takes the state on: TRADESTATE_CLOSING runs down to none,
    // TRADESTATE_BAD ends with the client dropped. The partner below gets TRADESTATE_CLOSING in
    // both cases, so a bad state costs hI its connection and not the partner.
    PlrTradeSetState(hI, nState);
    sSkills(ptGame, hI, hP);
    PlrTradeAction(hI, TRADEACTION_ENDED);
    PlrTradeNextEvent(ptGame, hI, 1);
    if (hP != nullptr)
    {
        PlrTradeSetState(hP, TRADESTATE_CLOSING);
        PlrTradeAction(hP, TRADEACTION_ENDED);
        PlrTradeNextEvent(ptGame, hP, 1);
    }
}

namespace
{

// A failed exchange: both players are back at the start of the trade and
// may try again.
void sUndoExchange(SGAMEDATA* ptGame, HUNIT hA, HUNIT hB)
{
    sSkills(ptGame, hA, hB);
    for (HUNIT hPlayer : {hA, hB})
    {
        UnitSetUpdateFlags(hPlayer, 1);
        hPlayer->dwFlags2 |= TRADE_FLAG2_REBUILT;
    }
    PlrTradeClearGoldOffers(hA, hB);
    // Unlike PlrTradeAbort this restores the items but keeps the records and the interactions;
    // without them the players could not try again.
    PlrTradeRestoreInventory(ptGame, hA);
    PlrTradeRestoreInventory(ptGame, hB);
    PlrTradeActionBoth(hA, hB, TRADEACTION_SHOWN);
    // Two trade events bring each side from here through TRADESTATE_ROLLEDBACK2 to
    // TRADESTATE_OPEN.
    PlrTradeSetState(hA, TRADESTATE_ROLLEDBACK);
    PlrTradeSetState(hB, TRADESTATE_ROLLEDBACK);
    // Run a second time because the restore has just changed which items the players hold.
    sSkills(ptGame, hA, hB);
    PlrTradeNextEvent(ptGame, hA, 1);
    PlrTradeNextEvent(ptGame, hB, 1);
}

// The two sides get different codes: one learns that it lacks the room, the other that its partner
// does.
void sNoRoom(HUNIT hLacking, HUNIT hOther)
{
    PlrTradeAction(hLacking, TRADEACTION_NO_ROOM);
    PlrTradeAction(hOther, TRADEACTION_PARTNER_NO_ROOM);
}

// The copy of an offered item that the receiver gets: an ear keeps whose it
// is (and is marked when the giver's client asks for it), a named item its
// name.
HUNIT sCopyOffered(SGAMEDATA* ptGame, HUNIT hGiver, HUNIT hItem)
{
    // A copy that cannot be made yields NULL, which sMoveOffer treats like an item that does not
    // fit.
    HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
    if (hCopy == nullptr)
    {
        return nullptr;
    }
    const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
    const bool bEar = ptRow != nullptr && ptRow->nType == ITEMTYPE_PLAYER_EAR;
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
    // Works in two passes. The first puts copies with the receiver and leaves the originals alone;
    // the second frees the originals once the whole offer has been placed. A failure in the first
    // pass leaves earlier copies with the receiver, so the caller has to undo the exchange.
    SINVENTORY* ptInventory = hGiver->ptInventory;
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (ITEMSGetInvPage(hItem) != TRADE_PAGE_OWN || INVENTORYGetItemNodeKind(hItem) != INVNODE_STORED)
        {
            continue;
        }
        HUNIT hCopy = sCopyOffered(ptGame, hGiver, hItem);
        bool bPlaced = false;
        if (hCopy != nullptr)
        {
            // The copy passes through the receiver's cursor: it gets the cursor mode and main page
            // 0, becomes the cursor item, and is then inserted by its id wherever it fits.
            UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
            ITEMSSetInvPage(hCopy, 0);
            INVENTORYSetCursorItem(hReceiver->ptInventory, hCopy);
            bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hReceiver, UnitGetId(hCopy), 0, 0,
                                               1, 1, nullptr) != 0;
            if (!bPlaced)
            {
                // The cursor has to let go first, or the inventory would go on pointing at a freed
                // item.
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
        // Fetched before the item is freed, since the link to the next one is read from the item
        // itself.
        HUNIT hNext = INVENTORYGetNextItem(hItem);
        const uint8_t nPage = ITEMSGetInvPage(hItem);
        if ((nPage == TRADE_PAGE_OWN || nPage == TRADE_PAGE_MIRROR) &&
            INVENTORYGetItemNodeKind(hItem) == INVNODE_STORED)
        {
            // The mirror page shows the partner's offer, so the granted skill is taken from the
            // giver for its own page alone.
            if (nPage == TRADE_PAGE_OWN)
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
    // Cut to what the giver really holds, with a negative amount read as 0: an offer of 500 from a
    // player with 300 moves 300.
    const int64_t nMove = std::min<int64_t>(dwAmount, std::max(PlrTradeGold(hGiver), 0));
    if (nMove <= 0)
    {
        return;
    }
    // A transfer that does not fit is dropped whole and logged, so the giver keeps the gold.
    if (nMove > PlrTradeGoldRoom(hReceiver))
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
        if (ITEMSGetInvPage(hItem) != TRADE_PAGE_OWN)
        {
            continue;
        }
        const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
        // The match is by item code, so owning one quest item does not block a different one.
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
    // The order matters: gold, item room and quest items are tested for both directions while
    // nothing has moved, then the items move, then the gold, and the records are freed last
    // because an undo needs them.
    STRADERECORD* ptA = PlrTradeGetRecord(hA);
    STRADERECORD* ptB = PlrTradeGetRecord(hB);
    // Shared exit of the failed checks: both sides are rolled back to an open trade and the time
    // of the attempt is stamped.
    const auto fnFail = [&]()
    {
        sUndoExchange(ptGame, hA, hB);
        sTradeTimes(hA, hB);
    };
    // Without both records there is no copy for each side to be rolled back to, so the trade ends
    // instead of reopening.
    if (ptA == nullptr || ptB == nullptr)
    {
        PlrTradeAbort(ptGame, hA, hB, TRADESTATE_CLOSING);
        sTradeTimes(hA, hB);
        return;
    }
    // Tested again here because the gold may have changed since the offer. The comparison is in 64
    // bits, so a large unsigned offer is not misread as negative.
    if (static_cast<int64_t>(PlrTradeGold(hA)) < ptA->dwOfferedGold)
    {
        return fnFail();
    }
    // Room is counted before B pays its own offer, matching the transfers below where A's gold
    // goes first: with a limit of 10000 and 9000 carried, B can take 1000 even if it offers 5000
    // itself.
    if (ptA->dwOfferedGold > PlrTradeGoldRoom(hB))
    {
        sNoRoom(hB, hA);
        return fnFail();
    }
    if (static_cast<int64_t>(PlrTradeGold(hB)) < ptB->dwOfferedGold)
    {
        return fnFail();
    }
    if (ptB->dwOfferedGold > PlrTradeGoldRoom(hA))
    {
        sNoRoom(hA, hB);
        return fnFail();
    }
    int32_t nFailedSide = 0;
    // Covers both offers in one call, before the first copy is made; nFailedSide tells whose offer
    // did not fit and so who is told of the lack of room.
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
    // Both sides are set to close before the items move. If a move then fails, sUndoExchange
    // replaces this state and the event queued with it.
    for (HUNIT hPlayer : {hA, hB})
    {
        hPlayer->dwFlags2 |= TRADE_FLAG2_REBUILT;
        PlrTradeSetState(hPlayer, TRADESTATE_CLOSING);
        PlrTradeNextEvent(ptGame, hPlayer, 1);
    }
    // A's offer goes first. When it has gone over and B's then fails, its originals are already
    // freed, and the copies in the records are what brings both inventories back.
    if (!sMoveOffer(ptGame, hA, hB) || !sMoveOffer(ptGame, hB, hA))
    {
        return fnFail();
    }
    // Gold moves after the last step that can fail, so an undo does not follow a transfer.
    sMoveGold(hA, hB, ptA->dwOfferedGold);
    sMoveGold(hB, hA, ptB->dwOfferedGold);
    SUnitClearInteract(hA);
    SUnitClearInteract(hB);
    // Freed without a restore: from here the exchange is final.
    PlrTradeFreeRecord(ptGame, hA);
    PlrTradeFreeRecord(ptGame, hB);
    sSkills(ptGame, hA, hB);
    PlrTradeActionBoth(hA, hB, TRADEACTION_DONE);
    sTradeTimes(hA, hB);
}

void sSendPartnerRecord(HUNIT hTo, HUNIT hAbout)
{
    SCLIENT* ptClient = UnitGetClient(hTo, __FILE__, __LINE__);
    const SPLAYERINFO* ptInfo = PlrTradeInfo(hAbout);
    if (ptClient == nullptr || ptInfo == nullptr)
    {
        return;
    }
    // Layout: the command in byte 0, the name from byte 1, the id of the other player in bytes 17
    // to 20.
    uint8_t bPacket[21] = {SCMD_TRADEPARTNER};
    std::memcpy(bPacket + 1, ptInfo->szName, PLAYER_NAME_SIZE);
    // This is the last byte of the copied name field, so the name ends with 0 even when it fills
    // the field.
    bPacket[PLAYER_NAME_SIZE] = 0;
    SCmdPutDword(bPacket, 17, UnitGetId(hAbout));
    SCmdSendTradePartner(ptClient, bPacket);
}

void sAcceptRequest(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP)
{
    // Accepting while updates are outstanding ends badly for hI. If its state shows an item move
    // in progress, the matching pending state lets that move finish first and TRADESTATE_SETTLING
    // then aborts the trade; from another state the abort comes at once.
    if (sPending(ptGame, hI) || sPending(ptGame, hP))
    {
        const int32_t nState = PlrTradeGetState(hI);
        if (nState == TRADESTATE_MOVED)
        {
            PlrTradeSetState(hI, TRADESTATE_PENDING);
        }
        else if (nState == TRADESTATE_MOVED2)
        {
            PlrTradeSetState(hI, TRADESTATE_PENDING2);
        }
        else
        {
            PlrTradeAbort(ptGame, hI, hP, TRADESTATE_BAD);
        }
        return;
    }
    // The lock is tested for the accepting player and closes the trade without dropping anyone,
    // unlike TRADESTATE_BAD.
    if (A4Q2TestTradeLock(ptGame, hI))
    {
        return PlrTradeAbort(ptGame, hI, hP, TRADESTATE_CLOSING);
    }
    // An accept is valid once, from the player who was asked, while the asker still waits and
    // still names it. Anything else, such as a second accept after the trade opened, is a bad
    // state that ends with hI dropped.
    if (PlrTradeGetState(hI) != TRADESTATE_ASKED || PlrTradeGetState(hP) != TRADESTATE_ASKING ||
        !sNames(hP, hI))
    {
        return PlrTradeAbort(ptGame, hI, hP, TRADESTATE_BAD);
    }
    const TRADERECORDRESULT eI = PlrTradeCreateRecord(ptGame, hI);
    // The partner's record is tried after hI's succeeded; Exists stands in here for a record that
    // was not attempted.
    const TRADERECORDRESULT eP =
        eI == TRADERECORDRESULT::Created ? PlrTradeCreateRecord(ptGame, hP) : TRADERECORDRESULT::Exists;
    if (eI != TRADERECORDRESULT::Created || eP != TRADERECORDRESULT::Created)
    {
        // No trade: nothing was copied or moved, both stand as before.
        if (eI == TRADERECORDRESULT::Created)
        {
            PlrTradeFreeRecord(ptGame, hI);
        }
        for (HUNIT hPlayer : {hI, hP})
        {
            // A player whose record was there before this call keeps its interaction and state,
            // since that record is still in use.
            if (PlrTradeGetRecord(hPlayer) == nullptr)
            {
                SUnitClearInteract(hPlayer);
                PlrTradeSetState(hPlayer, TRADESTATE_NONE);
            }
        }
        PlrTradeActionBoth(hI, hP, TRADEACTION_ENDED);
        return;
    }
    // Opened after both records exist, so an open trade has a copy of each side's items to return
    // to.
    PlrTradeActionBoth(hI, hP, TRADEACTION_SHOWN);
    PlrTradeSetState(hI, TRADESTATE_OPEN);
    PlrTradeSetState(hP, TRADESTATE_OPEN);
    sSendPartnerRecord(hI, hP);
    sSendPartnerRecord(hP, hI);
}

void sAccept(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP)
{
    // A refused accept is answered with TRADEACTION_SHOWN to hI, with no change of state on either
    // side.
    if (sPending(ptGame, hI) || sPending(ptGame, hP))
    {
        return PlrTradeAction(hI, TRADEACTION_SHOWN);
    }
    if (A4Q2TestTradeLock(ptGame, hI))
    {
        return PlrTradeAbort(ptGame, hI, hP, TRADESTATE_CLOSING);
    }
    // An item held on the cursor lies on no page, so an accept waits until it has been put down.
    if (PlrTradeGetState(hI) != TRADESTATE_OPEN || INVENTORYGetCursorItem(hI->ptInventory) != nullptr)
    {
        return PlrTradeAction(hI, TRADEACTION_SHOWN);
    }
    PlrTradeAction(hP, TRADEACTION_PARTNER_ACCEPTED);
    PlrTradeSetState(hI, TRADESTATE_ACCEPTED);
    // The first accept stops here and waits. The second finds the partner already accepted and
    // runs the exchange, if the partner still names this player.
    if (PlrTradeGetState(hP) == TRADESTATE_ACCEPTED && sNames(hP, hI))
    {
        sExchange(ptGame, hI, hP);
    }
}

void sOfferGold(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP, uint32_t dwValue)
{
    // An offer above the gold carried ends the trade. While item updates are outstanding the
    // command is ignored instead.
    if (static_cast<int64_t>(dwValue) > PlrTradeGold(hI))
    {
        if (!sPending(ptGame, hI) && !sPending(ptGame, hP))
        {
            PlrTradeAbort(ptGame, hI, hP, TRADESTATE_CLOSING);
        }
        return;
    }
    STRADERECORD* ptRecord = PlrTradeGetRecord(hI);
    if (ptRecord == nullptr)
    {
        return;
    }
    // Cut to what the partner can still carry: 5000 offered against room for 3000 is recorded and
    // shown to both as 3000.
    const auto dwOffer = static_cast<uint32_t>(std::min<int64_t>(dwValue, PlrTradeGoldRoom(hP)));
    const bool bChanged = dwOffer != ptRecord->dwOfferedGold;
    ptRecord->dwOfferedGold = dwOffer;
    sGold(hP, sgcGoldToPartner, dwOffer);
    sGold(hI, sgcGoldOwn, dwOffer);
    // A changed offer is accepted anew, as a moved item is.
    if (bChanged &&
        (PlrTradeGetState(hI) == TRADESTATE_ACCEPTED || PlrTradeGetState(hP) == TRADESTATE_ACCEPTED))
    {
        PlrTradeSetState(hI, TRADESTATE_OPEN);
        PlrTradeSetState(hP, TRADESTATE_OPEN);
        PlrTradeActionBoth(hI, hP, TRADEACTION_SHOWN);
    }
}

int32_t sPlayerCommand(SGAMEDATA* ptGame, HUNIT hI, int32_t nCommand, uint32_t dwValue)
{
    // This asks for the unit itself, so it also fails when the interaction still names a player
    // that no longer exists.
    HUNIT hP = SUnitGetInteractUnit(ptGame, hI);
    if (hP == nullptr)
    {
        if (!sPending(ptGame, hI))
        {
            PlrTradeAction(hI, TRADEACTION_ENDED);
        }
        // The partner is gone: nothing of it may stay on the mirror page.
        SUnitClearInteract(hI);
        PlrTradeRestoreAndFree(ptGame, hI);
        // A player that was in no trade state needs no closing steps.
        if (PlrTradeGetState(hI) != TRADESTATE_NONE)
        {
            PlrTradeSetState(hI, TRADESTATE_CLOSING);
            PlrTradeNextEvent(ptGame, hI, 1);
        }
        return 0;
    }
    switch (nCommand)
    {
    case TRADECMD_CANCEL:
    {
        const auto fnAsking = [](HUNIT hPlayer) {
            return PlrTradeGetState(hPlayer) == TRADESTATE_ASKING ||
                   PlrTradeGetState(hPlayer) == TRADESTATE_ASKED;
        };
        // While the trade is just a request no items have been offered, so a cancel goes through
        // even with updates outstanding. Once it is open, a cancel that comes during an item move
        // is ignored.
        if ((fnAsking(hI) && fnAsking(hP)) || (!sPending(ptGame, hI) && !sPending(ptGame, hP)))
        {
            PlrTradeAbort(ptGame, hI, hP, TRADESTATE_CLOSING);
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
        // Either player's command withdraws both accepts. The gold offers stay, unlike in
        // PlrTradeResetAccepts.
        for (HUNIT hPlayer : {hI, hP})
        {
            if (PlrTradeGetState(hPlayer) == TRADESTATE_ACCEPTED)
            {
                PlrTradeSetState(hPlayer, TRADESTATE_OPEN);
            }
        }
        PlrTradeActionBoth(hI, hP, TRADEACTION_SHOWN);
        break;
    case TRADECMD_GOLD:
        sOfferGold(ptGame, hI, hP, dwValue);
        break;
    default:
        break;
    }
    return 0;
}

// Clears the marks of an item move once the client caught up.
void sClearMarks(HUNIT hPlayer)
{
    hPlayer->dwFlags2 &= ~(TRADE_FLAG2_ITEM_MOVED | TRADE_FLAG2_REBUILT);
}

// Ends the player's side of a trade: its own items come back, and so do the
// partner's when the partner trades with it.
void sCancel(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // A partner that has turned to someone else is dropped from the cancel, so its own trade goes
    // on.
    HUNIT hPartner = PlrTradeGetPartner(ptGame, hPlayer);
    if (hPartner != nullptr && !sNames(hPartner, hPlayer))
    {
        hPartner = nullptr;
    }
    SUnitClearInteract(hPlayer);
    // Has to be read before the restore, which frees the record it looks at.
    const bool bTrading =
        PlrTradeGetState(hPlayer) != TRADESTATE_NONE || PlrTradeGetRecord(hPlayer) != nullptr;
    PlrTradeRestoreAndFree(ptGame, hPlayer);
    // A player that was neither trading nor linked to a partner keeps its state and gets no event.
    if (bTrading || hPartner != nullptr)
    {
        PlrTradeSetState(hPlayer, TRADESTATE_CLOSING);
        PlrTradeNextEvent(ptGame, hPlayer, 1);
    }
    if (hPartner == nullptr)
    {
        return;
    }
    PlrTradeRestoreAndFree(ptGame, hPartner);
    // The end is announced to the partner; the player whose side is cancelled gets no message from
    // here.
    PlrTradeAction(hPartner, TRADEACTION_ENDED);
    SUnitClearInteract(hPartner);
    PlrTradeSetState(hPartner, TRADESTATE_CLOSING);
    PlrTradeNextEvent(ptGame, hPartner, 1);
    sSkills(ptGame, hPlayer, hPartner);
}

} // namespace

// Reads as no trade for a handle that is not a player, so callers can compare states without a
// test of their own.
int32_t PlrTradeGetState(HUNIT hPlayer)
{
    const SPLAYERINFO* ptInfo = PlrTradeInfo(hPlayer);
    return ptInfo != nullptr ? ptInfo->nTradeState : TRADESTATE_NONE;
}

// szName may be NULL when the notice is about the receiver itself. The code is cut to one byte.
void PlayerTradeSendNotice(HUNIT hPlayer, int32_t nCode, const char* szName)
{
    SSYSTEMMESSAGE tNotice{};
    tNotice.bEvent = static_cast<uint8_t>(nCode);
    tNotice.szName = szName;
    PlayerMsgSendSystemMessage(UnitGetClient(hPlayer, __FILE__, __LINE__), tNotice);
}

// Refusals come in a fixed order. Bad arguments, a busy or locked requester and a side already in
// a trade state are refused silently; a busy target or a trade too short a time ago gives the
// requester a notice. Nothing about the trade is stored until the last check has passed.
void PlayerTradeRequest(SGAMEDATA* ptGame, HUNIT hRequester, HUNIT hTarget)
{
    SPLAYERINFO* ptRequester = PlrTradeInfo(hRequester);
    SPLAYERINFO* ptTarget = PlrTradeInfo(hTarget);
    if (ptGame == nullptr || ptRequester == nullptr || ptTarget == nullptr || hRequester == hTarget ||
        PlayerIsBusy(hRequester) || A4Q2TestTradeLock(ptGame, hRequester))
    {
        return;
    }
    const uint32_t dwNow = GetTickCount();
    // The + 1 makes the end inclusive: after exactly TRADE_NOTICE_MS the last notice still counts
    // as recent, and one millisecond later a new one is due.
    const bool bNoticeDue = !sWithin(ptRequester->dwNoticeTime, dwNow, TRADE_NOTICE_MS + 1);
    if (PlayerIsBusy(hTarget) || sWithin(ptTarget->dwTradeTime, dwNow, TRADE_BETWEEN_MS))
    {
        if (bNoticeDue)
        {
            // Stamped when a notice is really sent, so repeated requests in between do not push
            // the next one further away.
            ptRequester->dwNoticeTime = PlrTradeStamp(dwNow);
            PlayerTradeSendNotice(hRequester,
                                  PlayerIsBusy(hTarget) ? TRADE_NOTICE_BUSY : TRADE_NOTICE_TOO_SOON,
                                  ptTarget->szName);
        }
        return;
    }
    // This also covers a trade still in its closing steps, until PlayerTradeUpdate has brought the
    // state back to none.
    if (ptRequester->nTradeState != TRADESTATE_NONE || ptTarget->nTradeState != TRADESTATE_NONE)
    {
        return;
    }
    if (sWithin(ptRequester->dwTradeTime, dwNow, TRADE_BETWEEN_MS))
    {
        if (bNoticeDue)
        {
            ptRequester->dwNoticeTime = PlrTradeStamp(dwNow);
            PlayerTradeSendNotice(hRequester, TRADE_NOTICE_TOO_SOON, nullptr);
        }
        return;
    }
    if (!PlrTradeInTown(hRequester) || !PlrTradeInTown(hTarget))
    {
        PlayerEndInteraction(ptGame, hRequester);
        PlayerEndInteraction(ptGame, hTarget);
        return;
    }
    // The links are set both ways because accepting and exchanging check that the partner names
    // the player back. The two states below are the pair that sAcceptRequest demands.
    SUnitSetInteract(hRequester, UNIT_PLAYER, UnitGetId(hTarget));
    SUnitSetInteract(hTarget, UNIT_PLAYER, UnitGetId(hRequester));
    PlrTradeAction(hRequester, TRADEACTION_REQUEST_SENT);
    PlrTradeAction(hTarget, TRADEACTION_REQUEST_CAME);
    ptRequester->nTradeState = TRADESTATE_ASKING;
    ptTarget->nTradeState = TRADESTATE_ASKED;
}

// Returns 0 when the command was dealt with or had nothing to act on, 1 for missing arguments or a
// stash command without an object, and 3 when the interaction is of the wrong kind.
int32_t PlayerTradeCommand(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nCommand, uint32_t dwValue)
{
    if (ptGame == nullptr || PlrTradeInfo(hPlayer) == nullptr)
    {
        return 1;
    }
    int32_t eType = 0;
    uint32_t dwId = 0;
    if (SUnitGetInteract(hPlayer, &eType, &dwId) == 0)
    {
        PlrTradeAction(hPlayer, TRADEACTION_ENDED);
        return 0;
    }
    // Stash commands need an interaction with an object and cube commands one with an item; what
    // is left belongs to a trade with a player.
    switch (nCommand)
    {
    case TRADECMD_STASH_CLOSE:
    case TRADECMD_STASH_WITHDRAW:
    case TRADECMD_STASH_DEPOSIT:
        return eType == UNIT_OBJECT ? PlrTradeStashCommand(ptGame, hPlayer, nCommand, dwValue) : 1;
    case TRADECMD_CUBE_CLOSE:
    case TRADECMD_CUBE_TRANSMUTE:
        // The interaction can still name an item that is gone; the command then does nothing and
        // is not reported as an error.
        if (SUnitGetInteractUnit(ptGame, hPlayer) == nullptr)
        {
            return 0;
        }
        if (eType != UNIT_ITEM)
        {
            return 3;
        }
        if (nCommand == TRADECMD_CUBE_CLOSE)
        {
            PlayerEndInteraction(ptGame, hPlayer);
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
        PlrTradeAction(hPlayer, TRADEACTION_DONE);
        return 3;
    }
    return sPlayerCommand(ptGame, hPlayer, nCommand, dwValue);
}

// Advances the trade state by one step per call. A case that has more to do queues the next trade
// event itself; open and none are resting states, where a player stays until a command or an item
// move changes them.
void PlayerTradeUpdate(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t)
{
    SPLAYERINFO* ptInfo = PlrTradeInfo(hPlayer);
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
        PlrTradeNextEvent(ptGame, hPlayer, 1);
        break;
    // The marks outlast the rollback by this extra step and are cleared when the trade is open
    // again.
    case TRADESTATE_ROLLEDBACK2:
        ptInfo->nTradeState = TRADESTATE_OPEN;
        sClearMarks(hPlayer);
        break;
    case TRADESTATE_MOVED:
        ptInfo->nTradeState = TRADESTATE_MOVED2;
        PlrTradeNextEvent(ptGame, hPlayer, 1);
        break;
    case TRADESTATE_MOVED2:
        // TRADE_FLAG2_REBUILT is left set here, as opposed to sClearMarks. With an accept delay
        // recorded the trade reopens through TRADESTATE_DELAY, otherwise directly.
        hPlayer->dwFlags2 &= ~TRADE_FLAG2_ITEM_MOVED;
        if (ptRecord != nullptr && ptRecord->dwAcceptDelay != 0)
        {
            ptInfo->nTradeState = TRADESTATE_DELAY;
            PlrTradeNextEvent(ptGame, hPlayer, sgcAcceptDelayFrames);
        }
        else
        {
            ptInfo->nTradeState = TRADESTATE_OPEN;
        }
        break;
    case TRADESTATE_CLOSING:
        ptInfo->nTradeState = TRADESTATE_CLOSING2;
        PlrTradeNextEvent(ptGame, hPlayer, 1);
        break;
    // The end of every normal closing: from here a new request can be made, subject to the waiting
    // time.
    case TRADESTATE_CLOSING2:
        ptInfo->nTradeState = TRADESTATE_NONE;
        sClearMarks(hPlayer);
        break;
    case TRADESTATE_DELAY:
        if (ptRecord == nullptr || !TickReached(ptRecord->dwAcceptDelay, GetTickCount()))
        {
            ptInfo->nTradeState = TRADESTATE_OPEN;
            sClearMarks(hPlayer);
            if (ptRecord != nullptr)
            {
                // Cleared so that the next item move does not enter the delay again on an old
                // value.
                ptRecord->dwAcceptDelay = 0;
            }
            PlrTradeAction(hPlayer, TRADEACTION_DELAY_OVER);
        }
        else
        {
            // The state stays as it is and the delay is looked at again 25 frames later.
            PlrTradeNextEvent(ptGame, hPlayer, sgcDelayRecheckFrames);
        }
        break;
    // The first of two steps: the client is dropped four frames later, in TRADESTATE_BAD2.
    case TRADESTATE_BAD:
        PaluWriteChannelLog("TRADE", "  time: %d", nFrame);
        ptInfo->nTradeState = TRADESTATE_BAD2;
        PlrTradeNextEvent(ptGame, hPlayer, sgcDropFrames);
        break;
    case TRADESTATE_BAD2:
    {
        PaluWriteChannelLog("TRADE", "  time: %d", nFrame);
        // State and marks are reset before the drop, and the drop comes last, so nothing here
        // touches the player afterwards.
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
        PlrTradeNextEvent(ptGame, hPlayer, 1);
        break;
    // Continues an accept that came in the middle of an item move: the move is marked finished,
    // then the state waits in TRADESTATE_SETTLING.
    case TRADESTATE_PENDING2:
        hPlayer->dwFlags2 &= ~TRADE_FLAG2_ITEM_MOVED;
        ptInfo->nTradeState = TRADESTATE_SETTLING;
        PlrTradeNextEvent(ptGame, hPlayer, sgcSettleFrames);
        break;
    case TRADESTATE_SETTLING:
    {
        HUNIT hPartner = PlrTradeGetPartner(ptGame, hPlayer);
        // Polled every 5 frames until neither side has updates outstanding, so the abort does not
        // restore items in the middle of a move. The player then goes the way of a bad state, its
        // partner just closes.
        if (hPartner != nullptr && !sPending(ptGame, hPlayer) && !sPending(ptGame, hPartner))
        {
            PlrTradeAbort(ptGame, hPlayer, hPartner, TRADESTATE_BAD);
            sTradeTimes(hPlayer, hPartner);
        }
        else
        {
            PlrTradeNextEvent(ptGame, hPlayer, sgcSettleFrames);
        }
        break;
    }
    default:
        break;
    }
}

void PlayerTradeCancel(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || PlrTradeInfo(hPlayer) == nullptr)
    {
        return;
    }
    sCancel(ptGame, hPlayer);
}

void PlayerTradeEnd(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PlayerTradeCancel(ptGame, hPlayer);
}

// True as soon as the interaction names an existing player, so a request that has not been
// accepted yet counts as well.
BOOL PlayerTradeIsActive(HUNIT hPlayer)
{
    if (PlrTradeInfo(hPlayer) == nullptr || hPlayer->ptGame == nullptr)
    {
        return 0;
    }
    return PlrTradeGetPartner(hPlayer->ptGame, hPlayer) != nullptr;
}

// Has to run while the unit still has its inventory and interaction: sCancel finds the partner
// through the interaction and gives both sides their items back.
void PlayerTradeFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || PlrTradeInfo(hPlayer) == nullptr)
    {
        return;
    }
    if (PlrTradeGetPartner(ptGame, hPlayer) != nullptr || PlrTradeGetRecord(hPlayer) != nullptr)
    {
        sCancel(ptGame, hPlayer);
    }
    PlrTradeFreeRecord(ptGame, hPlayer);
}
