#pragma once
// The trade record of a trading player, its states and the trade actions
// its client is sent.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;

// One offered item: its id on the player's trade page and the id of its copy
// on the partner's mirror page.
struct STRADEOFFER
{
    uint32_t dwItemId;
    uint32_t dwCopyId;
    STRADEOFFER* ptNext;
};

// One per trading player, from the game's pool.
struct STRADERECORD
{
    int32_t nSaveLen;       // bytes of the item-list copy
    uint8_t* pbItemList;    // the item list when the trade opened (save form)
    STRADEOFFER* ptOffers;  // newest first
    uint32_t dwOfferedGold; // gold this player offers
    int32_t nGoldAtStart;   // carried gold at the start, raised by gold arriving since
    uint32_t dwAcceptDelay; // tick before which accepting waits; 0 for none
};

// Second unit flag word of a trading player: an item moved during the trade;
// the inventory was rebuilt and the client has not caught up yet.
constexpr uint32_t TRADE_FLAG2_ITEM_MOVED = 0x400000;
constexpr uint32_t TRADE_FLAG2_REBUILT = 0x800000;
// Inventory pages: copies of the partner's offer, and the player's own offer.
constexpr uint8_t TRADE_PAGE_MIRROR = 1;
constexpr uint8_t TRADE_PAGE_OWN = 2;

// The room the item-list copy has; a player whose items need more cannot
// open a trade.
constexpr int32_t TRADE_COPY_SIZE = 8192;

enum TRADESTATE : int32_t
{
    TRADESTATE_NONE = 0,
    TRADESTATE_ASKING = 1,
    TRADESTATE_ASKED = 2,
    TRADESTATE_OPEN = 3,
    TRADESTATE_ACCEPTED = 4,
    TRADESTATE_ROLLEDBACK = 5,
    TRADESTATE_ROLLEDBACK2 = 6,
    TRADESTATE_MOVED = 7,
    TRADESTATE_MOVED2 = 8,
    TRADESTATE_CLOSING = 9,
    TRADESTATE_CLOSING2 = 10,
    TRADESTATE_DELAY = 11,
    TRADESTATE_BAD = 12,
    TRADESTATE_BAD2 = 13,
    TRADESTATE_PENDING = 14,
    TRADESTATE_PENDING2 = 15,
    TRADESTATE_SETTLING = 16,
};

// Trade actions (server command 0x77).
enum TRADEACTION : uint8_t
{
    TRADEACTION_REQUEST_SENT = 0,
    TRADEACTION_REQUEST_CAME = 1,
    TRADEACTION_PARTNER_ACCEPTED = 5,
    TRADEACTION_SHOWN = 6,
    TRADEACTION_NO_ROOM = 9,
    TRADEACTION_PARTNER_NO_ROOM = 10,
    TRADEACTION_ENDED = 12,
    TRADEACTION_DONE = 13,
    TRADEACTION_WITHDRAWN = 14,
    TRADEACTION_DELAY_OVER = 15,
    TRADEACTION_STASH_OPEN = 16,
};

// Trade commands (client command 79).
enum TRADECOMMAND : int32_t
{
    TRADECMD_CANCEL = 2,
    TRADECMD_ACCEPT_REQUEST = 3,
    TRADECMD_ACCEPT = 4,
    TRADECMD_UNACCEPT = 7,
    TRADECMD_GOLD = 8,
    TRADECMD_STASH_CLOSE = 18,
    TRADECMD_STASH_WITHDRAW = 19,
    TRADECMD_STASH_DEPOSIT = 20,
    TRADECMD_CUBE_CLOSE = 23,
    TRADECMD_CUBE_TRANSMUTE = 24,
};

// Notice codes (0x5A) of trade requests.
constexpr int32_t TRADE_NOTICE_BUSY = 8;
constexpr int32_t TRADE_NOTICE_TOO_SOON = 9;
constexpr int32_t TRADE_NOTICE_CUBE = 10;

// Ticks between notices, between trades and the accept delay.
constexpr uint32_t TRADE_NOTICE_MS = 1000;
constexpr uint32_t TRADE_BETWEEN_MS = 5000;
constexpr uint32_t TRADE_ACCEPT_DELAY_MS = 10000;

struct SPLAYERINFO;

// The player info of a player unit (NULL for anything else), its trade
// state (0 without player info) and its trade record (NULL when none).
SPLAYERINFO* PlrTradeInfo(HUNIT hPlayer);
int32_t PlrTradeGetState(HUNIT hPlayer);
void PlrTradeSetState(HUNIT hPlayer, int32_t nState);
STRADERECORD* PlrTradeGetRecord(HUNIT hPlayer);
// A tick as kept in the trade fields, where 0 means "never".
uint32_t PlrTradeStamp(uint32_t dwTick);

// The trade action to the player's client, or to both players' clients.
void PlrTradeAction(HUNIT hPlayer, uint8_t bCode);
void PlrTradeActionBoth(HUNIT hA, HUNIT hB, uint8_t bCode);
// Both gold offers set to 0 and shown so to both players.
void PlrTradeClearGoldOffers(HUNIT hA, HUNIT hB);
// When either player had pressed accept: both accepts and gold offers are
// cleared and both windows shown again.
void PlrTradeResetAccepts(HUNIT hA, HUNIT hB);
// Replaces the player's trade event by one nFrames from now.
void PlrTradeNextEvent(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nFrames);
bool PlrTradeInTown(HUNIT hUnit);
// The player unit the player's interaction names, when it exists.
HUNIT PlrTradeGetPartner(SGAMEDATA* ptGame, HUNIT hPlayer);
// Carried gold, and the room left below its limit.
int32_t PlrTradeGold(HUNIT hPlayer);
int64_t PlrTradeGoldRoom(HUNIT hPlayer);
// Ends the trade without an exchange: I to nState (9 or 12), the partner
// (when it trades with I) to 9, and both get their items back.
void PlrTradeAbort(SGAMEDATA* ptGame, HUNIT hI, HUNIT hP, int32_t nState);

// The trade record with the copy of the player's item list.
enum class TRADERECORDRESULT
{
    Created,
    Exists,   // the player has one already
    TooLarge, // the items need more room than the copy has
};
TRADERECORDRESULT PlrTradeCreateRecord(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlrTradeFreeRecord(SGAMEDATA* ptGame, HUNIT hPlayer);
// Puts back the items (and the gold at start) of the record; the offers are
// forgotten. Nothing without a record.
void PlrTradeRestoreInventory(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlrTradeRestoreAndFree(SGAMEDATA* ptGame, HUNIT hPlayer);
// TRUE when it created the player's record; FALSE when one exists or the
// items do not fit the copy.
BOOL PlayerTradeSaveInventory(SGAMEDATA* ptGame, HUNIT hPlayer);

// Stash commands 18 to 20 of a player interacting with an object: 0.
int32_t PlrTradeStashCommand(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nCommand, uint32_t dwValue);
