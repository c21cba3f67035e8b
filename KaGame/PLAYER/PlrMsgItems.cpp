// The item commands of a client: moving items between the cursor, the page
// grids, the body, the belt, stacks, sockets and the cube, using them, and
// swapping weapon sets. Each handler tests the size, then that every item the
// message names is where the command says, then calls the item backend,
// which repeats the rules; a backend failure with the cheat flag is answered
// 3. Copies on the trade mirror page are never moved or used here.
#include <cstdint>
#include <cstdlib>

#include "KaCommon/DATATBLS/Belts.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitNames.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Done does not prove that an item moved. The handlers also answer 0 when a permission test such
// as PlayerCheckItemAccess says no, or when the backend fails without setting the cheat flag.
constexpr int32_t sgcMsgDone = 0;
constexpr int32_t sgcMsgIgnored = 1;
constexpr int32_t sgcMsgRefused = 2;
constexpr int32_t sgcMsgMalformed = 3;

// The page numbers that ITEMSGetInvPage and ITEMSSetInvPage work with. sPageRule also uses 0 and 4
// as the lowest and highest page, so a new page outside that range needs a change there.
constexpr int32_t sgcPageMain = 0;
constexpr int32_t sgcPageMirror = 1;
constexpr int32_t sgcPageTrade = 2;
constexpr int32_t sgcPageCube = 3;
constexpr int32_t sgcPageStash = 4;
// Highest body location that sBodyLocRule lets through; 0 is refused as well, which leaves 1 to
// 10.
constexpr int32_t sgcLastCommandBodyLoc = 10;
constexpr int32_t sgcBodyLocBelt = 8;
// Both reaches are measured on each axis by itself and include the limit, so they describe a
// square around the player and not a circle.
constexpr int32_t sgcUseReach = 50;
constexpr int32_t sgcGroundReach = 10;
// Compared with the partner type that SUnitGetInteract writes, in sInsertItemSocket.
constexpr int32_t sgcPartnerPlayer = 0;
constexpr uint8_t sgcNoticeHandsFull = 14;
constexpr uint32_t sgcGoneFlags = 0x20;
// Cleared from the item's dwFlags in sGridToBelt once the item has left the grid.
constexpr uint32_t sgcUnitFlagListed = 0x2;
constexpr int32_t sgcNameSize = 64;

// Field offsets of the item commands.
constexpr int sgcFieldFirst = 1;
// Byte 0 comes before the fields and each field takes four bytes, so a command with n fields is 1
// + 4n bytes long: 5, 9, 13 or 17. Some handlers read just a byte or a word from the start of a
// field.
constexpr int sgcFieldSecond = 5;
constexpr int sgcFieldThird = 9;
constexpr int sgcFieldFourth = 13;

// The offset is not checked against the message length here, so a handler must have tested the
// size before its first read.
uint32_t sDword(const uint8_t* pbMessage, int nOffset)
{
    return SCmdGetDword(pbMessage, nOffset);
}

// Falls back to an empty string when there is no player info, so the result can be given to a %s
// in any log line.
const char* sPlayerName(HUNIT hPlayer)
{
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    return ptInfo != nullptr ? ptInfo->szName : "";
}

// The game is always given; a message of another size is malformed.
bool sWrongSize(SGAMEDATA* ptGame, int32_t nSize, int32_t nExpected)
{
    // The size must match exactly: for a 9-byte command both 8 and 10 bytes are wrong. The caller
    // turns true into answer 3.
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    return nSize != nExpected;
}

// The answer to a backend's result: a failure with the cheat flag is 3 and
// writes the line (one %s: the player's name) when one is given.
int32_t sBackendAnswer(BOOL bDone, int32_t nCheat, const char* szLine, HUNIT hPlayer)
{
    // With bDone 0 and nCheat 0 the answer is 0, as it is for a success; bDone 0 and nCheat 1
    // gives 3. An ordinary failure is therefore not held against the client. nCheat must start at
    // 0 in the caller, because a backend may leave it unwritten.
    if (bDone || nCheat == 0)
    {
        return sgcMsgDone;
    }
    // Callers pass null when the failure should be answered without a log line.
    if (szLine != nullptr)
    {
        PaluWriteLog(szLine, sPlayerName(hPlayer));
    }
    return sgcMsgMalformed;
}

// Returned by value so that each name has its own buffer. Two names can stand in one log call, as
// in sSwapItemGrid, and the temporary lives until that call has returned.
struct SITEMNAME
{
    char szText[sgcNameSize];
};
SITEMNAME sItemName(HUNIT hItem)
{
    // Zeroed first, so the text is an empty string if no name gets written.
    SITEMNAME tName{};
    DataTablesGetUnitName(hItem, tName.szText, sizeof(tName.szText));
    return tName;
}

// The search takes the game and not the player, so a result that is not null says nothing about
// who holds the item. Callers must add a place test, which is what sItemAt does.
HUNIT sFindItem(SGAMEDATA* ptGame, uint32_t dwItemId)
{
    return INVENTORYUnitIsItem(SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId));
}

// Null both for a null player and for a player without an inventory; sInInventory and sCursorItem
// turn that into false and null.
SINVENTORY* sInventory(HUNIT hPlayer)
{
    return hPlayer != nullptr ? hPlayer->ptInventory : nullptr;
}

// Accepts null for either unit, and answers false then, so callers can pass on a lookup result
// untested.
bool sInInventory(HUNIT hPlayer, HUNIT hItem)
{
    SINVENTORY* ptInventory = sInventory(hPlayer);
    return ptInventory != nullptr && hItem != nullptr && INVENTORYIsItemInInventory(ptInventory, hItem) != 0;
}

// Null means an empty hand or no inventory; the two cases are not told apart.
HUNIT sCursorItem(HUNIT hPlayer)
{
    SINVENTORY* ptInventory = sInventory(hPlayer);
    return ptInventory != nullptr ? INVENTORYGetCursorItem(ptInventory) : nullptr;
}

// The places a command may require of an item.
enum class ItemPlace : uint8_t
{
    // Needs the item's mode and the inventory's cursor pointer to agree.
    Cursor,
    Stored,
    Belt,
    // The widest place: on the cursor, or anywhere in the player's inventory whatever the mode. A
    // belt item passes Held and Belt but fails Stored.
    Held,
};

// The item of the id when it is where the command says, else null.
HUNIT sItemAt(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, ItemPlace ePlace)
{
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    if (hItem == nullptr)
    {
        return nullptr;
    }
    // Worked out before the switch because Cursor and Held both use it. Since hItem is not null
    // here, an empty cursor cannot match it.
    const bool bCursor = UnitGetMode(hItem) == ITEM_MODE_ONCURSOR && sCursorItem(hPlayer) == hItem;
    switch (ePlace)
    {
    case ItemPlace::Cursor:
        return bCursor ? hItem : nullptr;
    case ItemPlace::Stored:
        // The mode alone would also fit an item stored by another player, so the inventory test
        // ties it to this one.
        return UnitGetMode(hItem) == ITEM_MODE_STORED && sInInventory(hPlayer, hItem) ? hItem : nullptr;
    case ItemPlace::Belt:
        return UnitGetMode(hItem) == ITEM_MODE_BELT && sInInventory(hPlayer, hItem) ? hItem : nullptr;
    case ItemPlace::Held:
        return bCursor || sInInventory(hPlayer, hItem) ? hItem : nullptr;
    }
    // Reached just for a value outside the enumeration; such a place holds no item.
    return nullptr;
}

// A stored copy of the trade mirror page.
bool sOnMirrorPage(HUNIT hItem)
{
    // The page number alone is not enough, since an item in hand carries one too, as
    // sInsertItemGrid shows by saving and restoring it. Null gives false, so a lookup result can
    // be passed straight in.
    return hItem != nullptr && UnitGetMode(hItem) == ITEM_MODE_STORED &&
           ITEMSGetInvPage(hItem) == sgcPageMirror;
}

// Used where a grid item cannot be taken because the cursor is occupied. sRemoveItemBelt refuses
// the same case without this notice.
void sSendHandsFull(HUNIT hPlayer)
{
    SSYSTEMMESSAGE tNotice{};
    tNotice.bEvent = sgcNoticeHandsFull;
    tNotice.bValue = 1;
    PlayerMsgSendSystemMessage(UnitGetClient(hPlayer, __FILE__, __LINE__), tNotice);
}

// Busy for the page rule: in an interaction, or marked busy; the cursor item
// that every insertion holds does not count.
bool sBusyForPages(HUNIT hPlayer)
{
    // hPlayer is read directly, so it must not be null. The player info is looked at just when the
    // unit itself is not marked.
    if (hPlayer->bInteractBusy != 0)
    {
        return true;
    }
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    return ptInfo != nullptr && ptInfo->bBusy != 0;
}

// A player without a room counts as not in town, which makes sPageRule turn down the stash.
bool sInTown(HUNIT hPlayer)
{
    const HROOM hRoom = UnitGetRoom(hPlayer);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0;
}

// The usable belt slots of the worn belt (the default belt without one).
int32_t sBeltBoxes(HUNIT hPlayer)
{
    // Without a belt, or without a stats record for its class, the count falls back to
    // BELT_KIND_NONE, so the default slots remain usable.
    const HUNIT hBelt = INVENTORYGetBodyItemByLocation(sInventory(hPlayer), sgcBodyLocBelt);
    const SITEMSTATS* ptBelt = hBelt != nullptr ? DataTablesGetItemStats(UnitGetClass(hBelt)) : nullptr;
    return DataTablesGetBeltBoxCount(ptBelt != nullptr ? ptBelt->nBelt : BELT_KIND_NONE);
}

// Locations 1 to 10 pass; 0 and 11 are both answered 2.
int32_t sBodyLocRule(int32_t nLoc)
{
    return nLoc == 0 || nLoc > sgcLastCommandBodyLoc ? sgcMsgRefused : sgcMsgDone;
}

// Commands 26, 27, 29 and 30: the cursor item and a body location that a
// command may name; 0 with both written, else the answer.
int32_t sCursorToBodyLoc(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize,
                         uint32_t* pdwItemId, int32_t* pnLoc)
{
    // The order decides the answer when several things are wrong: the size gives 3, then an item
    // that is not in hand gives 1, and last a bad location gives 2. The item id is already written
    // when 1 or 2 is returned, so callers must go by the result.
    if (sWrongSize(ptGame, nSize, 9))
    {
        return sgcMsgMalformed;
    }
    *pdwItemId = sDword(pbMessage, sgcFieldFirst);
    if (sItemAt(ptGame, hPlayer, *pdwItemId, ItemPlace::Cursor) == nullptr)
    {
        return sgcMsgIgnored;
    }
    *pnLoc = pbMessage[sgcFieldSecond];
    // The location is the single byte at offset 5, although the 9-byte size leaves four bytes for
    // the field.
    return sBodyLocRule(*pnLoc);
}

// Decides whether the cursor item may go to a page, before anything is changed. For a player who
// is not busy, page 0 gives 0 and page 3 gives 2. For a busy player, page 3 gives 0, page 1 gives
// 2, and page 4 gives 0 in town but 3 elsewhere.
int32_t sPageRule(HUNIT hPlayer, int32_t nPage)
{
    // Units other than players skip the busy, trade and town rules; the page just has to lie
    // between 0 and 4.
    if (UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return nPage >= sgcPageMain && nPage <= sgcPageStash ? sgcMsgDone : sgcMsgRefused;
    }
    // The main page is the one page that needs no open interaction, so the test leaves it to the
    // switch.
    if (!sBusyForPages(hPlayer) && nPage != sgcPageMain)
    {
        PaluWriteChannelLog(nullptr, "[sInsertItemGrid] page %d while not busy at %s(%d)", nPage, __FILE__,
                            __LINE__);
        return sgcMsgRefused;
    }
    switch (nPage)
    {
    case sgcPageMain:
    case sgcPageCube:
        return sgcMsgDone;
    case sgcPageTrade:
        // Being busy is not enough for the trade page: the trade itself must be active, else the
        // answer is 3.
        return PlayerTradeIsActive(hPlayer) ? sgcMsgDone : sgcMsgMalformed;
    case sgcPageStash:
        if (sInTown(hPlayer))
        {
            return sgcMsgDone;
        }
        PaluWriteChannelLog(nullptr, " Player %s insert itemgrid error #1\n", sPlayerName(hPlayer));
        return sgcMsgMalformed;
    // The mirror page ends up here together with numbers outside the range, so a player can never
    // insert into it.
    default:
        return sgcMsgRefused;
    }
}

} // namespace

// Tells whether the player can reach an item: on the ground nearby, in the inventory or in hand.
// It returns an answer code and not the item, so sIntoStoredItem looks the item up again
// afterwards.
int32_t sPlayerMsgCheckItemAccess(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId)
{
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    if (hItem == nullptr)
    {
        return sgcMsgIgnored;
    }
    const int32_t nMode = UnitGetMode(hItem);
    // A range test, so it depends on the order of the mode values: the ground mode must lie
    // between these two for the branch below to be reached.
    if (nMode < ITEM_MODE_STORED || nMode > ITEM_MODE_ONCURSOR)
    {
        return sgcMsgIgnored;
    }
    if (nMode == ITEM_MODE_ONGROUND)
    {
        const HROOM hItemRoom = UnitGetRoom(hItem);
        const HROOM hPlayerRoom = UnitGetRoom(hPlayer);
        // Ground coordinates are compared just when both units have a room and the two levels
        // belong to the same act; otherwise the answer is 2 and no distance is taken.
        if (hItemRoom == nullptr || hPlayerRoom == nullptr ||
            DrlgGetActNum(DungeonGetRoomLevelId(hItemRoom)) !=
                DrlgGetActNum(DungeonGetRoomLevelId(hPlayerRoom)))
        {
            return sgcMsgRefused;
        }
        // An item 10 away on both axes is still in reach; 11 on either axis is answered 1, the
        // same as an item that does not exist.
        if (std::abs(UnitGetPosX(hItem) - UnitGetPosX(hPlayer)) > sgcGroundReach ||
            std::abs(UnitGetPosY(hItem) - UnitGetPosY(hPlayer)) > sgcGroundReach)
        {
            return sgcMsgIgnored;
        }
        return sgcMsgDone;
    }
    // The item may be in either place, so one match is enough. hItem is not null here, so an empty
    // cursor does not count as a match.
    return sInInventory(hPlayer, hItem) || sCursorItem(hPlayer) == hItem ? sgcMsgDone : sgcMsgIgnored;
}

int32_t sDropCursorItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 5))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    if (sItemAt(ptGame, hPlayer, dwItemId, ItemPlace::Cursor) == nullptr)
    {
        return sgcMsgIgnored;
    }
    // Nothing may be thrown to the ground while a trade is active; a busy player without an active
    // trade can still drop.
    if (PlayerIsBusy(hPlayer) && PlayerTradeIsActive(hPlayer))
    {
        return sgcMsgMalformed;
    }
    ITEMSCursorToGround(ptGame, hPlayer, dwItemId);
    return sgcMsgDone;
}

int32_t sInsertItemGrid(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    // Tested here and not through sWrongSize, because this command writes its own log line for a
    // bad size. The four fields are the item id, two grid coordinates and the page.
    if (nSize != 17)
    {
        PaluWriteLog("svalidatemessage failed for sInsertItemGrid()\n");
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    if (sItemAt(ptGame, hPlayer, dwItemId, ItemPlace::Cursor) == nullptr)
    {
        return sgcMsgIgnored;
    }
    const int32_t nPage = static_cast<int32_t>(sDword(pbMessage, sgcFieldFourth));
    // Must come before the page is written to the item. It also bounds nPage to 0 to 4, so the
    // later cast to uint8_t loses nothing.
    if (const int32_t nResult = sPageRule(hPlayer, nPage); nResult != sgcMsgDone)
    {
        return nResult;
    }
    // sItemAt was used just as a test above, so the handle is fetched here for the page change.
    const HUNIT hItem = sFindItem(ptGame, dwItemId);
    if (hItem == nullptr)
    {
        return sgcMsgRefused;
    }
    // Kept for the failure path, where the item must get back the page it had in hand.
    const uint8_t nOldPage = ITEMSGetInvPage(hItem);
    // The insert call has no page argument, so the target page has to be on the item before the
    // call.
    ITEMSSetInvPage(hItem, static_cast<uint8_t>(nPage));
    // No cheat flag is asked for here: each failure is answered 3, while most other handlers let
    // an unflagged failure pass as 0.
    if (!ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, dwItemId,
                                  static_cast<int32_t>(sDword(pbMessage, sgcFieldSecond)),
                                  static_cast<int32_t>(sDword(pbMessage, sgcFieldThird)), 0, 1, nullptr))
    {
        // The item stays in hand as it was.
        ITEMSSetInvPage(hItem, nOldPage);
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[sInsertItemGrid] ITEMSInsertInventoryGrid err for player %s and item %s",
               sPlayerName(hPlayer), sItemName(hItem).szText);
        return sgcMsgMalformed;
    }
    return sgcMsgDone;
}

// Takes a stored item into the empty hand. The item test comes first, so a client that names a
// wrong item gets 1 and no notice about its full hand.
int32_t sRemoveItemGrid(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    if (nSize != 5)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST, "[sRemoveItemGrid] sValidateMessageSize err %d", sgcMsgMalformed);
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    const HUNIT hItem = sItemAt(ptGame, hPlayer, dwItemId, ItemPlace::Stored);
    if (hItem == nullptr)
    {
        return sgcMsgIgnored;
    }
    // The hand holds one item, so a second one is turned down before the backend is asked, and the
    // client is told why.
    if (sCursorItem(hPlayer) != nullptr)
    {
        sSendHandsFull(hPlayer);
        return sgcMsgRefused;
    }
    // sItemAt has already proved the stored mode, so comparing the page is enough and
    // sOnMirrorPage is not needed.
    if (ITEMSGetInvPage(hItem) == sgcPageMirror)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST, "[sRemoveItemGrid] Tried to remove item from page 1");
        return sgcMsgMalformed;
    }
    // A denied access is answered 0: the item stays where it is and the command does not count as
    // malformed.
    if (!PlayerCheckItemAccess(ptGame, hPlayer, hItem))
    {
        return sgcMsgDone;
    }
    int32_t nCheat = 0;
    // Both parts are needed: a failure that leaves nCheat at 0 falls through to answer 0. It is
    // spelled out here because the log line takes two names, while sBackendAnswer fills in one.
    if (!ITEMSGridToCursor(ptGame, hPlayer, dwItemId, &nCheat, 1, 0, nullptr, 0) && nCheat != 0)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST, "[sRemoveItemGrid] error #2 item '%s' from player %s",
               sItemName(hItem).szText, sPlayerName(hPlayer));
        return sgcMsgMalformed;
    }
    return sgcMsgDone;
}

namespace
{

using PFNBODYMOVE = BOOL (*)(SGAMEDATA*, HUNIT, uint32_t, int32_t, BOOL, int32_t*);

// Shared body of the two insert commands. pfnMove does the move, while bRemoveOpposite selects
// nothing but the log line, so the two arguments must be changed together.
int32_t sInsertBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize,
                    PFNBODYMOVE pfnMove, bool bRemoveOpposite)
{
    uint32_t dwItemId = 0;
    int32_t nLoc = 0;
    if (const int32_t nResult = sCursorToBodyLoc(ptGame, hPlayer, pbMessage, nSize, &dwItemId, &nLoc);
        nResult != sgcMsgDone)
    {
        return nResult;
    }
    int32_t nCheat = 0;
    // Leaves early for a success and for a failure without the flag; everything below handles a
    // flagged failure and ends in 3.
    if (pfnMove(ptGame, hPlayer, dwItemId, nLoc, 0, &nCheat) || nCheat == 0)
    {
        return sgcMsgDone;
    }
    if (bRemoveOpposite)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST, "[sInsertItemBodyRmvOpp] error #1 for player %s", sPlayerName(hPlayer));
    }
    else if (const HUNIT hItem = sFindItem(ptGame, dwItemId); hItem != nullptr)
    {
        // The item is looked up again by id after the move failed. If the id no longer leads to an
        // item, the branch below writes the line without an item name.
        PaluWriteLog("sinsertitembody cheat detected for item %s player %s\n", sItemName(hItem).szText,
                     sPlayerName(hPlayer));
    }
    else
    {
        PaluWriteLog("sinsertitembody cheat detected for player %s\n", sPlayerName(hPlayer));
    }
    return sgcMsgMalformed;
}

} // namespace

int32_t sInsertItemBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sInsertBody(ptGame, hPlayer, pbMessage, nSize, ITEMSCursorToBody, false);
}

int32_t sInsertItemBodyRmvOpp(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    // The difference in behaviour lies in the function passed; true just picks the matching log
    // line.
    return sInsertBody(ptGame, hPlayer, pbMessage, nSize, ITEMSCursorToBodyRemoveOpposite, true);
}

int32_t sRemoveItemBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    // This command is 3 bytes long: its one field is a 16-bit location at offset 1. It names no
    // item, so the item is found through the location.
    if (sWrongSize(ptGame, nSize, 3))
    {
        return sgcMsgMalformed;
    }
    const int32_t nLoc = SCmdGetWord(pbMessage, sgcFieldFirst);
    if (const int32_t nResult = sBodyLocRule(nLoc); nResult != sgcMsgDone)
    {
        return nResult;
    }
    const HUNIT hBodyItem = INVENTORYGetBodyItemByLocation(sInventory(hPlayer), nLoc);
    // Either denial ends in 0 with nothing moved. The worn belt, location 8, has to pass the trade
    // test as well as the general access test.
    if (!PlayerCheckItemAccess(ptGame, hPlayer, hBodyItem) ||
        (nLoc == sgcBodyLocBelt && !PlayerTradeMayMoveBodyItem(ptGame, hPlayer)))
    {
        return sgcMsgDone;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSBodyToCursor(ptGame, hPlayer, nLoc, 0, &nCheat);
    // No log line is given, so a flagged failure is answered 3 silently.
    return sBackendAnswer(bDone, nCheat, nullptr, hPlayer);
}

int32_t sSwapItemBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    uint32_t dwItemId = 0;
    int32_t nLoc = 0;
    if (const int32_t nResult = sCursorToBodyLoc(ptGame, hPlayer, pbMessage, nSize, &dwItemId, &nLoc);
        nResult != sgcMsgDone)
    {
        return nResult;
    }
    const HUNIT hBodyItem = INVENTORYGetBodyItemByLocation(sInventory(hPlayer), nLoc);
    // A swap needs something to swap with, so an empty location is answered 1; putting an item
    // into an empty location is the work of sInsertItemBody.
    if (hBodyItem == nullptr)
    {
        return sgcMsgIgnored;
    }
    // The same two permissions as in sRemoveItemBody, since the worn item leaves its location here
    // too.
    if ((nLoc == sgcBodyLocBelt && !PlayerTradeMayMoveBodyItem(ptGame, hPlayer)) ||
        !PlayerCheckItemAccess(ptGame, hPlayer, hBodyItem))
    {
        return sgcMsgDone;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSSwapCursorWithBody(ptGame, hPlayer, dwItemId, nLoc, 0, &nCheat);
    return sBackendAnswer(bDone, nCheat, "sSwapItemBody Cheat detected for player %s\n", hPlayer);
}

int32_t sDoubleSwapItemBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    uint32_t dwItemId = 0;
    int32_t nLoc = 0;
    if (const int32_t nResult = sCursorToBodyLoc(ptGame, hPlayer, pbMessage, nSize, &dwItemId, &nLoc);
        nResult != sgcMsgDone)
    {
        return nResult;
    }
    // The shared rule has accepted 1 to 10, but this command makes sense for the two arms alone.
    // Location 8 thus passes sBodyLocRule and still gets 3 here, which is why no belt trade test
    // follows.
    if (nLoc != INVBODYLOC_RARM && nLoc != INVBODYLOC_LARM)
    {
        return sgcMsgMalformed;
    }
    const HUNIT hBodyItem = INVENTORYGetBodyItemByLocation(sInventory(hPlayer), nLoc);
    if (hBodyItem == nullptr)
    {
        return sgcMsgIgnored;
    }
    // Access is tested for the item in the named arm; the opposite arm is not looked at on this
    // side of the call.
    if (!PlayerCheckItemAccess(ptGame, hPlayer, hBodyItem))
    {
        return sgcMsgDone;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSDoubleSwapCursorWithBody(ptGame, hPlayer, dwItemId, nLoc, &nCheat);
    return sBackendAnswer(bDone, nCheat, "sDoubleSwapItemBody Cheat detected for player %s\n", hPlayer);
}

int32_t sSwapItemGrid(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 17))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwCursorId = sDword(pbMessage, sgcFieldFirst);
    const HUNIT hCursor = sItemAt(ptGame, hPlayer, dwCursorId, ItemPlace::Cursor);
    if (hCursor == nullptr)
    {
        return sgcMsgIgnored;
    }
    const uint32_t dwGridId = sDword(pbMessage, sgcFieldSecond);
    // Separates two cases that sItemAt would merge: an id without an item is answered 2, an item
    // that exists but is not stored with this player is answered 1.
    if (sFindItem(ptGame, dwGridId) == nullptr)
    {
        return sgcMsgRefused;
    }
    const HUNIT hGrid = sItemAt(ptGame, hPlayer, dwGridId, ItemPlace::Stored);
    if (hGrid == nullptr)
    {
        return sgcMsgIgnored;
    }
    // Items on the trade page are held back as well as mirror copies, so an offered item cannot be
    // exchanged through a swap. The stored mode is already proved, so the page can be compared
    // directly.
    if (ITEMSGetInvPage(hGrid) == sgcPageMirror || ITEMSGetInvPage(hGrid) == sgcPageTrade)
    {
        PaluWriteLog(ITEMSGetInvPage(hGrid) == sgcPageMirror ? "Tried to swap item from page 1\n"
                                                             : "Tried to swap item from page 2\n");
        return sgcMsgMalformed;
    }
    if (!PlayerCheckItemAccess(ptGame, hPlayer, hGrid))
    {
        return sgcMsgDone;
    }
    int32_t nCheat = 0;
    if (!ITEMSSwapCursorWithGrid(ptGame, hPlayer, dwCursorId, dwGridId,
                                 static_cast<int32_t>(sDword(pbMessage, sgcFieldThird)),
                                 static_cast<int32_t>(sDword(pbMessage, sgcFieldFourth)), &nCheat) &&
        nCheat != 0)
    {
        // Two item names and the player's name are needed, so sBackendAnswer with its single %s
        // does not fit.
        PaluWriteLog("sSwapItemGrid Cheat detected of item in hand of %s and item inv %s for player %s\n",
                     sItemName(hCursor).szText, sItemName(hGrid).szText, sPlayerName(hPlayer));
        return sgcMsgMalformed;
    }
    return sgcMsgDone;
}

int32_t sUseItemGridXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 13))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    const HUNIT hItem = sItemAt(ptGame, hPlayer, dwItemId, ItemPlace::Stored);
    if (hItem == nullptr)
    {
        return sgcMsgIgnored;
    }
    if (sOnMirrorPage(hItem))
    {
        return sgcMsgMalformed;
    }
    // The target position is two 16-bit words, each at the start of a four-byte field, at offsets
    // 5 and 9.
    const int32_t nX = SCmdGetWord(pbMessage, sgcFieldSecond);
    const int32_t nY = SCmdGetWord(pbMessage, sgcFieldThird);
    // With the player at x 100, targets from 50 to 150 pass on that axis and 151 is answered 1.
    // Both axes must pass.
    if (std::abs(nX - UnitGetPosX(hPlayer)) > sgcUseReach ||
        std::abs(nY - UnitGetPosY(hPlayer)) > sgcUseReach)
    {
        return sgcMsgIgnored;
    }
    int32_t nCheat = 0;
    if (!ITEMSUseItem(ptGame, hPlayer, dwItemId, nX, nY, &nCheat) && nCheat != 0)
    {
        // Using an item can use it up, so its name is read through a new lookup and not through
        // the handle taken before the call.
        if (const HUNIT hStill = sFindItem(ptGame, dwItemId); hStill != nullptr)
        {
            PaluWriteLog("sUseItemGridXY Cheat detected for item %s player %s\n", sItemName(hStill).szText,
                         sPlayerName(hPlayer));
        }
        else
        {
            PaluWriteLog("sUseItemGridXY Cheat detected for player %s\n", sPlayerName(hPlayer));
        }
        return sgcMsgMalformed;
    }
    return sgcMsgDone;
}

int32_t sInsertStackItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwSourceId = sDword(pbMessage, sgcFieldFirst);
    const uint32_t dwTargetId = sDword(pbMessage, sgcFieldSecond);
    const HUNIT hSource = sItemAt(ptGame, hPlayer, dwSourceId, ItemPlace::Held);
    const HUNIT hTarget = sItemAt(ptGame, hPlayer, dwTargetId, ItemPlace::Held);
    // Held admits any item of the player, so a source in the bag gets past this test and is
    // answered 3 by the next one, while an item that the player does not have is answered 1.
    if (hSource == nullptr || hTarget == nullptr)
    {
        return sgcMsgIgnored;
    }
    // The source is the cursor item: stacking clears the cursor, which must
    // never drop a different item held there.
    if (dwSourceId == dwTargetId || sCursorItem(hPlayer) != hSource || sOnMirrorPage(hTarget))
    {
        return sgcMsgMalformed;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSCursorToStack(ptGame, hPlayer, dwSourceId, dwTargetId, &nCheat);
    return sBackendAnswer(bDone, nCheat, nullptr, hPlayer);
}

int32_t sRemoveStackItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 5))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    if (sItemAt(ptGame, hPlayer, dwItemId, ItemPlace::Held) == nullptr)
    {
        return sgcMsgIgnored;
    }
    int32_t nCheat = 0;
    ITEMSRemoveFromStack(ptGame, hPlayer, dwItemId, &nCheat);
    return sgcMsgDone;
}

int32_t sInsertItemBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    if (sItemAt(ptGame, hPlayer, dwItemId, ItemPlace::Cursor) == nullptr)
    {
        return sgcMsgIgnored;
    }
    // Only the slots of the worn belt exist for a client.
    const uint32_t dwSlot = sDword(pbMessage, sgcFieldSecond);
    // The slot stays unsigned for the comparison, so 0xFFFFFFFF is refused as too large and does
    // not turn into -1. If the belt has 16 boxes, 15 passes and 16 is refused. After this the cast
    // to int32_t cannot change the value.
    if (dwSlot >= static_cast<uint32_t>(sBeltBoxes(hPlayer)))
    {
        return sgcMsgRefused;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSCursorToBelt(ptGame, hPlayer, dwItemId, static_cast<int32_t>(dwSlot), 0, &nCheat);
    return sBackendAnswer(bDone, nCheat, "sInsertItemBelt cheat detected %s\n", hPlayer);
}

int32_t sRemoveItemBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 5))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    if (sItemAt(ptGame, hPlayer, dwItemId, ItemPlace::Belt) == nullptr)
    {
        return sgcMsgIgnored;
    }
    // Called with no item, unlike in the grid and body handlers.
    if (!PlayerCheckItemAccess(ptGame, hPlayer, nullptr))
    {
        return sgcMsgDone;
    }
    // Tested after the access test, so a player without access gets 0 even with a full hand.
    if (sCursorItem(hPlayer) != nullptr)
    {
        return sgcMsgRefused;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSBeltToCursor(ptGame, hPlayer, dwItemId, &nCheat);
    return sBackendAnswer(bDone, nCheat, "sRemoveItemBelt cheat detected%s\n", hPlayer);
}

int32_t sSwapItemBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwCursorId = sDword(pbMessage, sgcFieldFirst);
    const uint32_t dwBeltId = sDword(pbMessage, sgcFieldSecond);
    // Both items must be in place before the backend is called; no empty hand is needed, because
    // the cursor item takes part in the swap.
    if (sItemAt(ptGame, hPlayer, dwCursorId, ItemPlace::Cursor) == nullptr ||
        sItemAt(ptGame, hPlayer, dwBeltId, ItemPlace::Belt) == nullptr)
    {
        return sgcMsgIgnored;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSSwapCursorWithBelt(ptGame, hPlayer, dwCursorId, dwBeltId, &nCheat);
    return sBackendAnswer(bDone, nCheat, "sSwapItemBelt cheat detected for player %s\n", hPlayer);
}

int32_t sUseItemBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 13))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    if (sItemAt(ptGame, hPlayer, dwItemId, ItemPlace::Belt) == nullptr)
    {
        return sgcMsgIgnored;
    }
    int32_t nCheat = 0;
    // The item is used at the player's own position and no coordinates are read from the message,
    // so there is no reach test as in sUseItemGridXY. The second field is passed on as the last
    // argument.
    const BOOL bDone = ITEMSUseBeltItem(ptGame, hPlayer, dwItemId, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                        &nCheat, static_cast<BOOL>(sDword(pbMessage, sgcFieldSecond)));
    return sBackendAnswer(bDone, nCheat, nullptr, hPlayer);
}

int32_t sUseItemAction(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwUsedId = sDword(pbMessage, sgcFieldFirst);
    const uint32_t dwTargetId = sDword(pbMessage, sgcFieldSecond);
    const HUNIT hUsed = sItemAt(ptGame, hPlayer, dwUsedId, ItemPlace::Held);
    const HUNIT hTarget = sItemAt(ptGame, hPlayer, dwTargetId, ItemPlace::Held);
    if (hUsed == nullptr || hTarget == nullptr)
    {
        return sgcMsgIgnored;
    }
    // Both items are tested because Held also accepts stored mirror copies.
    if (sOnMirrorPage(hUsed) || sOnMirrorPage(hTarget))
    {
        return sgcMsgMalformed;
    }
    int32_t nCheat = 0;
    // The target id comes first and the used id second, the reverse of the order in the message.
    // Both are uint32_t, so the compiler would not notice if they were exchanged.
    const BOOL bDone = ITEMSUseItemOnItem(ptGame, hPlayer, dwTargetId, dwUsedId, &nCheat);
    return sBackendAnswer(bDone, nCheat, "sUseItemAction Cheat detected for player %s\n", hPlayer);
}

int32_t sInsertItemSocket(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (sWrongSize(ptGame, nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwFillerId = sDword(pbMessage, sgcFieldFirst);
    const uint32_t dwHolderId = sDword(pbMessage, sgcFieldSecond);
    if (sItemAt(ptGame, hPlayer, dwFillerId, ItemPlace::Cursor) == nullptr)
    {
        return sgcMsgIgnored;
    }
    const HUNIT hHolder = sFindItem(ptGame, dwHolderId);
    // The holder may be stored or worn, a pair that no ItemPlace value describes, so the tests are
    // written out. An item in the belt or on the cursor is answered 1.
    if (hHolder == nullptr ||
        (UnitGetMode(hHolder) != ITEM_MODE_STORED && UnitGetMode(hHolder) != ITEM_MODE_INVBODY) ||
        !sInInventory(hPlayer, hHolder))
    {
        return sgcMsgIgnored;
    }
    if (sOnMirrorPage(hHolder))
    {
        return sgcMsgMalformed;
    }
    int32_t eType = 0;
    uint32_t dwPartnerId = 0;
    // The result must be tested before the type: eType starts at 0, which is also
    // sgcPartnerPlayer, so without that test a player with no partner would look like one dealing
    // with another player. During such an interaction nothing is socketed and the answer is 0.
    if (SUnitGetInteract(hPlayer, &eType, &dwPartnerId) != 0 && eType == sgcPartnerPlayer)
    {
        return sgcMsgDone;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSSocketItem(ptGame, hPlayer, dwFillerId, dwHolderId, &nCheat, 1, 1, 1);
    return sBackendAnswer(bDone, nCheat, nullptr, hPlayer);
}

namespace
{

using PFNTWOITEMMOVE = BOOL (*)(SGAMEDATA*, HUNIT, uint32_t, uint32_t, int32_t*);

// Commands 41 and 42: an item the player may reach (ground included) put
// into a stored item.
int32_t sIntoStoredItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize,
                        PFNTWOITEMMOVE pfnMove)
{
    if (sWrongSize(ptGame, nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = sDword(pbMessage, sgcFieldFirst);
    const uint32_t dwStoredId = sDword(pbMessage, sgcFieldSecond);
    // Answers 1 and 2 are passed on unchanged. This test is used for the first item because
    // sItemAt knows no place on the ground.
    if (const int32_t nResult = sPlayerMsgCheckItemAccess(ptGame, hPlayer, dwItemId); nResult != sgcMsgDone)
    {
        return nResult;
    }
    const HUNIT hStored = sItemAt(ptGame, hPlayer, dwStoredId, ItemPlace::Stored);
    if (hStored == nullptr)
    {
        return sgcMsgIgnored;
    }
    // The access test returned just a code, so the first item is looked up again here. An item on
    // the ground is not in stored mode and so never counts as a mirror copy.
    if (sOnMirrorPage(sFindItem(ptGame, dwItemId)) || sOnMirrorPage(hStored))
    {
        return sgcMsgMalformed;
    }
    int32_t nCheat = 0;
    if (!pfnMove(ptGame, hPlayer, dwItemId, dwStoredId, &nCheat) && nCheat != 0)
    {
        return sgcMsgMalformed;
    }
    return sgcMsgDone;
}

} // namespace

int32_t sScrollToBook(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    // The first id names the scroll and the second the stored book; the tests are the same as for
    // sItemToCube, and the function passed is the sole difference.
    return sIntoStoredItem(ptGame, hPlayer, pbMessage, nSize, ITEMSScrollToBook);
}

int32_t sItemToCube(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sIntoStoredItem(ptGame, hPlayer, pbMessage, nSize, ITEMSItemToCube);
}

int32_t sWeaponSwap(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t*, int32_t nSize)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    // The message is the command byte alone, so its pointer is left unnamed. In a game without the
    // expansion the command is answered 3 whatever its size.
    if (nSize != 1 || ptGame->dwExpansion == 0)
    {
        return sgcMsgMalformed;
    }
    // The skill list is tested first, so the used skill is asked for just when the player has a
    // list.
    const bool bSkillInUse = hPlayer->ptSkillList != nullptr && UnitGetUsedSkill(hPlayer) != nullptr;
    const int32_t nMode = UnitGetMode(hPlayer);
    // A player who is using a skill, dying or dead keeps the current set. The answer is 0, because
    // such a command can arrive in normal play.
    if (bSkillInUse || nMode == PMODE_DEATH || nMode == PMODE_DEAD)
    {
        return sgcMsgDone;
    }
    int32_t nCheat = 0;
    const BOOL bDone = ITEMSSwapWeaponSet(ptGame, hPlayer, &nCheat);
    return sBackendAnswer(bDone, nCheat, "sWeaponSwap Cheat detected for player %s\n", hPlayer);
}

// Moves a stored item straight into the belt. This handler does the whole move itself, with no
// item backend call: it tests everything, takes the item out of the grid, places it in the slot,
// and then updates page, flags and mode and tells the client.
int32_t sGridToBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    if (nSize != 5)
    {
        PaluWriteLog("svalidatemessage failed for sGridToBelt()\n");
        return sgcMsgMalformed;
    }
    const HUNIT hItem = sItemAt(ptGame, hPlayer, sDword(pbMessage, sgcFieldFirst), ItemPlace::Stored);
    if (hItem == nullptr)
    {
        return sgcMsgIgnored;
    }
    // The item does not pass through the hand, yet the command still asks for an empty cursor.
    if (sCursorItem(hPlayer) != nullptr)
    {
        sSendHandsFull(hPlayer);
        return sgcMsgRefused;
    }
    if (!ITEMSIsBeltable(hItem))
    {
        return sgcMsgRefused;
    }
    // Just the main page may feed the belt directly, which also keeps mirror, trade, cube and
    // stash items out.
    if (ITEMSGetInvPage(hItem) != sgcPageMain)
    {
        PaluWriteLog("Tried to remove item from non-main page\n");
        return sgcMsgMalformed;
    }
    SINVENTORY* ptInventory = sInventory(hPlayer);
    int32_t nSlot = 0;
    // With no free slot, or without access, the item has not been touched yet and the answer is 0.
    // nSlot counts just after a success.
    if (!INVENTORYGetFreeBeltSlot(ptInventory, hItem, &nSlot) ||
        !PlayerCheckItemAccess(ptGame, hPlayer, hItem))
    {
        return sgcMsgDone;
    }
    // The slot is tested before the item leaves the grid; should the belt
    // refuse it all the same, it goes back to its grid cell.
    const int32_t nX = UnitGetPosX(hItem);
    // The cell is read before the removal, while the item still lies in the grid; the way back
    // below depends on it.
    const int32_t nY = UnitGetPosY(hItem);
    const HUNIT hRemove = INVENTORYRemoveItem(ptInventory, hItem);
    PALU_ASSERT_TEXT(hRemove != nullptr, "hRemove");
    PALU_ASSERT_TEXT(hItem == hRemove, "hItem == hRemove");
    // Page, flags and mode are still those of a stored item at this point, so going back needs no
    // more than placing the item in its old cell.
    if (!INVENTORYPlaceItemInBeltSlot(ptInventory, hItem, nSlot))
    {
        // The grid layout to place into depends on the page and on whether the game has the
        // expansion, so the record is worked out for the main page.
        const int32_t nRecord = UnitGetInventoryRecordIndex(hPlayer, sgcPageMain, ptGame->dwExpansion != 0);
        const BOOL bBack = INVENTORYPlaceItemAtPosition(ptInventory, hItem, nX, nY, nRecord, 0, sgcPageMain);
        PALU_ASSERT_TEXT(bBack != 0, "hItem == hRemove");
        return sgcMsgDone;
    }
    // The old page is noted before the current one is cleared, since a belt item lies on no page.
    ITEMSSetPrevInvPage(hItem, sgcPageMain);
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient != nullptr)
    {
        // Sent while the item is still in stored mode; the second message follows after the change
        // to belt mode. The order of these steps decides which state each message is built from.
        SCmdSendOwnedItemAction05(ptClient, hPlayer, ptClient, hItem, sgcGoneFlags);
    }
    hItem->dwFlags &= ~sgcUnitFlagListed;
    UnitSetMode(hItem, ITEM_MODE_BELT);
    // A player without a client gets no messages, but the item's move and state change are
    // completed all the same.
    if (ptClient != nullptr)
    {
        SCmdSendItemAction0E(ptClient, hPlayer, ptClient, hItem, 0);
    }
    UnitSetUpdateFlags(hPlayer, 1);
    return sgcMsgDone;
}
