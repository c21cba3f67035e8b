// Reading a character save of versions 92 to 96 into a new player unit: the
// header checks against the client and the game, then each section in turn.
// The save comes from outside (a client keeps its own character in some game
// types), so every count and length is bounded by the end of the data, and a
// failed load frees the half-made player with every item read.
#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The reader's result codes, mapped to join errors below.
enum SAVECODE : int32_t
{
    // Zero is the only success value, and the section readers are chained on that.
    SAVECODE_OK = 0,
    SAVECODE_RANGE = 1,
    SAVECODE_NEWPLUSDATA = 2,
    SAVECODE_NOCLIENT = 3,
    SAVECODE_HEADER = 4,
    SAVECODE_LENGTH = 5,
    SAVECODE_CHECKSUM = 6,
    SAVECODE_VERSION = 7,
    SAVECODE_NOTEXPANSIONGAME = 8,
    SAVECODE_EXPANSIONGAME = 9,
    SAVECODE_DEADHARDCORE = 10,
    SAVECODE_HARDCOREJOINSOFTCORE = 11,
    SAVECODE_SOFTCOREJOINHARDCORE = 12,
    SAVECODE_NIGHTMARELOCKED = 13,
    SAVECODE_HELLLOCKED = 14,
    SAVECODE_QUESTS = 15,
    SAVECODE_WAYPOINTS = 16,
    SAVECODE_INTRO = 17,
    SAVECODE_STATS = 18,
    SAVECODE_SKILLS = 19,
    SAVECODE_ITEMS = 20,
    SAVECODE_CORPSE = 21,
    SAVECODE_MERCITEMS = 22,
    SAVECODE_GOLEM = 23,
    SAVECODE_UNUSED = 24,
    SAVECODE_NOTLADDERGAME = 25,
    SAVECODE_LADDERGAME = 26,
    // Not a result: it sizes the table below and bounds the lookup in PLAYERSAVEReadSave.
    SAVECODE_COUNT = 27,
};

// Indexed by SAVECODE, so the two lists must keep the same order. A new code needs its row here at
// the same place, since a list that is too short still compiles and leaves zeros at its end.
constexpr std::array<SYSERROR, SAVECODE_COUNT> sgcnSaveErrorToSysError = {
    SYSERROR_NONE,                 // SAVECODE_OK
    SYSERROR_BADSAVE,              // SAVECODE_RANGE
    SYSERROR_BADHEADER,            // SAVECODE_NEWPLUSDATA
    SYSERROR_BADSAVE,              // SAVECODE_NOCLIENT
    SYSERROR_BADHEADER,            // SAVECODE_HEADER
    SYSERROR_BADSAVE,              // SAVECODE_LENGTH
    SYSERROR_BADSAVE,              // SAVECODE_CHECKSUM
    SYSERROR_BADSAVEVERSION,       // SAVECODE_VERSION
    SYSERROR_NOTEXPANSIONGAME,     // SAVECODE_NOTEXPANSIONGAME
    SYSERROR_EXPANSIONGAME,        // SAVECODE_EXPANSIONGAME
    SYSERROR_DEADHARDCORE,         // SAVECODE_DEADHARDCORE
    SYSERROR_HARDCOREJOINSOFTCORE, // SAVECODE_HARDCOREJOINSOFTCORE
    SYSERROR_SOFTCOREJOINHARDCORE, // SAVECODE_SOFTCOREJOINHARDCORE
    SYSERROR_NIGHTMARELOCKED,      // SAVECODE_NIGHTMARELOCKED
    SYSERROR_HELLLOCKED,           // SAVECODE_HELLLOCKED
    SYSERROR_BADQUESTS,            // SAVECODE_QUESTS
    SYSERROR_BADWAYPOINTS,         // SAVECODE_WAYPOINTS
    SYSERROR_BADINTRO,             // SAVECODE_INTRO
    SYSERROR_BADSTATS,             // SAVECODE_STATS
    SYSERROR_BADSKILLS,            // SAVECODE_SKILLS
    SYSERROR_BADITEMS,             // SAVECODE_ITEMS
    SYSERROR_BADCORPSE,            // SAVECODE_CORPSE
    SYSERROR_BADHIRELING,          // SAVECODE_MERCITEMS
    SYSERROR_BADHIRELING,          // SAVECODE_GOLEM
    SYSERROR_BADSAVE,              // SAVECODE_UNUSED
    SYSERROR_NOTLADDERGAME,        // SAVECODE_NOTLADDERGAME
    SYSERROR_LADDERGAME,           // SAVECODE_LADDERGAME
};

constexpr uint32_t SAVE_CORPSE_CLEAR_FLAGS = 0x4 | 0x10;
constexpr uint32_t SAVE_CORPSE_ITEM_UNITFLAGS = 0x2;
constexpr uint32_t SAVE_CORPSE_ITEM_UNITFLAGS2 = 0x2000000;
constexpr uint32_t SAVE_ITEM_CMDFLAG_BODY = 8;
// Saves up to version 94 hold a bit mask and 32-bit values; 95 and 96 hold bit-packed pairs of
// stat and value.
constexpr int32_t SAVE_STATS_COMPACT_LAST = 94;
// Acts run from 0 to 4, so a stored 5 or more falls back to act 0.
constexpr int32_t SAVE_MAX_ACT = 5;
constexpr int32_t SAVE_FULL_PERCENT = 100;
// The first words a waypoint history may start with; any other value fails the load.
constexpr uint16_t SAVE_WAYPOINT_ACCEPTED[] = {0x102, 0x101, 0};

// The save being read, bounded by its end.
struct SSAVEREADER
{
    // Borrowed, not owned. Header fields are read through it at fixed offsets even after nPos has
    // moved into the sections.
    const uint8_t* pData;
    int32_t nSize;
    int32_t nPos;
    // Stays 0 in a full load until sReadHeader has checked the version; item records are decoded
    // by it.
    int32_t nVersion;

    int32_t Left() const { return nSize - nPos; }
    const uint8_t* Here() const { return pData + nPos; }
    // Does no bounds check of its own, so callers compare Left() with the width first.
    uint32_t Take(int32_t nWidth)
    {
        const uint32_t dwValue = PlrSaveGetAt(pData, nPos, nWidth);
        nPos += nWidth;
        return dwValue;
    }
};

BOOL sIsExpansion(SGAMEDATA* ptGame)
{
    return ptGame->dwExpansion != 0;
}

void sLogUnplaced(HUNIT hItem, int32_t nMode)
{
    const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
    char szCode[5] = {};
    if (ptRow != nullptr)
    {
        memcpy(szCode, &ptRow->dwCode, 4);
    }
    // Item codes are padded with spaces: "hp1 " is logged as "hp1".
    for (int i = 3; i >= 0 && szCode[i] == ' '; --i)
    {
        szCode[i] = '\0';
    }
    PaluWriteLog("[LOAD] item '%s' in mode %d cannot be placed and is dropped", szCode, nMode);
}

void sClearFlags2(HUNIT hUnit, uint32_t dwBits)
{
    if (hUnit != nullptr)
    {
        hUnit->dwFlags2 &= ~dwBits;
    }
}

// The item's mode after a placement; its page and body location stay as
// its record gave them.
void sSetPlace(HUNIT hItem, int32_t nMode)
{
    if (ITEMSGetItemData(hItem) != nullptr)
    {
        hItem->nMode = nMode;
    }
}

// Moves a read item into the owner's grid, belt or body through the item
// moves, which take it from the cursor: a cursor item read before it is put
// aside meanwhile, and the switch weapon the body move records is kept.
// The moves give the item its effects and, unless bNotify is 0, its command
// flag, the owner's change mark and its entry in the update list, so that the
// joining client is told of it.
BOOL sMoveFromCursor(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, const SITEMSTREAMHEADER& tHeader,
                     BOOL bNotify)
{
    // Every path from here must reach the end of the function, where the cursor and the client are
    // put back. That is why the cases below only set bPlaced and break.
    SINVENTORY* ptInventory = hOwner->ptInventory;
    // What the record holds and the moves rewrite: the page of a worn or
    // belt item and the changed mark, kept so that a save reads back as it
    // was written.
    const uint8_t nRecordPage = ITEMSGetInvPage(hItem);
    const BOOL bRecordChanged = ITEMSCheckItemFlag(hItem, ITEMFLAG_CHANGED, __LINE__, __FILE__) != 0;
    // The moves take their item from the cursor, which may already hold one read earlier from the
    // same list.
    const HUNIT hHeld = INVENTORYGetCursorItem(ptInventory);
    // The owner has not joined yet: its client hears of the items (and of
    // the skills they grant) with the rest of the character, not move by move.
    SCLIENT* ptClient =
        UnitGetType(hOwner) == UNIT_PLAYER ? UnitGetClient(hOwner, __FILE__, __LINE__) : nullptr;
    if (ptClient != nullptr)
    {
        SUnitSetClient(hOwner, nullptr);
    }
    INVENTORYSetCursorItem(ptInventory, hItem);
    // The mode must agree with the cursor slot before the item moves are called.
    hItem->nMode = ITEM_MODE_ONCURSOR;
    int32_t nCheat = 0;
    BOOL bPlaced = 0;
    switch (tHeader.nMode)
    {
    case ITEM_MODE_STORED:
        // The page comes from the record and is set before the insertion into the grid.
        ITEMSSetInvPage(hItem, static_cast<uint8_t>(tHeader.nPage));
        bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hOwner, UnitGetId(hItem), tHeader.wX,
                                           tHeader.wY, 0, bNotify, ptInventory);
        break;
    case ITEM_MODE_INVBODY:
    {
        // The owner can also be a hireling or a corpse. The switch weapon is read and restored
        // only for a player unit that has player data.
        const bool bPlayer = UnitGetType(hOwner) == UNIT_PLAYER && UnitGetPlayerInfo(hOwner) != nullptr;
        const uint32_t dwSwitchId = bPlayer ? UnitGetSwitchWeaponId(hOwner) : 0;
        bPlaced = ITEMSCursorToBody(ptGame, hOwner, UnitGetId(hItem), tHeader.nBodyLoc, 1, &nCheat);
        if (bPlayer)
        {
            // The id is looked up again as a unit. If it was 0, or the unit is not found, the
            // switch weapon is cleared.
            UnitSetSwitchWeaponId(hOwner,
                                  dwSwitchId != 0 ? SUnitFindUnit(ptGame, UNIT_ITEM, dwSwitchId) : nullptr);
        }
        break;
    }
    case ITEM_MODE_BELT:
        // For a belt item wX is the belt slot and wY is not used.
        bPlaced = ITEMSCursorToBelt(ptGame, hOwner, UnitGetId(hItem), tHeader.wX, 0, &nCheat);
        break;
    default:
        break;
    }
    // A refused move leaves the item on the cursor. It is taken off here because the caller frees
    // it, and the cursor would otherwise point at a freed unit.
    if (INVENTORYGetCursorItem(ptInventory) == hItem)
    {
        INVENTORYSetCursorItem(ptInventory, nullptr);
    }
    INVENTORYSetCursorItem(ptInventory, hHeld);
    if (ptClient != nullptr)
    {
        SUnitSetClient(hOwner, ptClient);
    }
    // Only a placed item gets its recorded state back; one that was refused is about to be freed.
    // Stored items keep the page set before the move, so only worn and belt items need theirs
    // restored.
    if (bPlaced)
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_CHANGED, bRecordChanged);
        if (tHeader.nMode != ITEM_MODE_STORED)
        {
            ITEMSSetInvPage(hItem, nRecordPage);
        }
    }
    return bPlaced;
}

// Puts a read item where its header says, in the owner's inventory or in the
// socket of hParent. FALSE when it cannot be placed.
BOOL sPutItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, HUNIT hParent, const SITEMSTREAMHEADER& tHeader,
              BOOL bCorpseForm)
{
    // Each case either completes the placement or returns 0. It does not free the item, which
    // stays with the caller on failure.
    SINVENTORY* ptInventory = hOwner->ptInventory;
    if (ptInventory == nullptr || hItem == nullptr)
    {
        return 0;
    }
    switch (tHeader.nMode)
    {
    case ITEM_MODE_STORED:
        // A corpse's grid items come back without telling anyone.
        return tHeader.nPage != ITEMS_NO_PAGE &&
               sMoveFromCursor(ptGame, hOwner, hItem, tHeader, !bCorpseForm);
    case ITEM_MODE_INVBODY:
        if (!bCorpseForm)
        {
            return sMoveFromCursor(ptGame, hOwner, hItem, tHeader, 1);
        }
        // A corpse's worn items go straight into the body slot and skip the cursor moves, so the
        // steps those moves would bring are made one by one below.
        if (!INVENTORYPlaceItemAtBodyLocation(ptInventory, hItem, tHeader.nBodyLoc))
        {
            return 0;
        }
        sSetPlace(hItem, ITEM_MODE_INVBODY);
        INVENTORYUpdateWieldedWeaponOnEquip(ptInventory, hItem);
        UnitChangeFlags(hItem, SAVE_CORPSE_ITEM_UNITFLAGS, 0);
        sClearFlags2(hItem, SAVE_CORPSE_ITEM_UNITFLAGS2);
        ITEMSDataSetCmdFlags(hItem, SAVE_ITEM_CMDFLAG_BODY, 1);
        UnitSetUpdateFlags(hOwner, 1);
        QUESTSItemPickedUp(ptGame, hOwner, hItem);
        INVENTORYAddItemId(ptInventory, hItem);
        return 1;
    case ITEM_MODE_BELT:
        // Belt items are refused for a corpse, so the list reader logs and frees them.
        return !bCorpseForm && sMoveFromCursor(ptGame, hOwner, hItem, tHeader, 1);
    case ITEM_MODE_ONCURSOR:
        // There is one cursor slot: a second cursor item in the same list is refused and does not
        // replace the first.
        if (bCorpseForm || INVENTORYGetCursorItem(ptInventory) != nullptr)
        {
            return 0;
        }
        INVENTORYSetCursorItem(ptInventory, hItem);
        sSetPlace(hItem, ITEM_MODE_ONCURSOR);
        return 1;
    case ITEM_MODE_SOCKETED:
    {
        if (hParent == nullptr)
        {
            return 0;
        }
        // The parent gets an inventory with its first socketed item, and later ones reuse it.
        SINVENTORY* ptSockets =
            hParent->ptInventory != nullptr ? hParent->ptInventory : INVENTORYAlloc(hParent->hPool, hParent);
        if (ptSockets == nullptr || !INVENTORYAddItem(ptSockets, hItem, 0))
        {
            return 0;
        }
        sSetPlace(hItem, ITEM_MODE_SOCKETED);
        return 1;
    }
    default:
        return 0;
    }
}

// Places a read item and gives it the effects the move to its place gives
// (the moves through the cursor gave them already).
BOOL sPlaceItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, HUNIT hParent, const SITEMSTREAMHEADER& tHeader,
                BOOL bCorpseForm)
{
    if (!sPutItem(ptGame, hOwner, hItem, hParent, tHeader, bCorpseForm))
    {
        return 0;
    }
    // Grid items went through the cursor for corpses too, and worn and belt items only for other
    // owners. What is left is a corpse's worn item, a cursor item and a socketed item, and these
    // still need attaching. Attaching the others here would repeat the work of the move.
    const bool bMoved =
        tHeader.nMode == ITEM_MODE_STORED ||
        (!bCorpseForm && (tHeader.nMode == ITEM_MODE_INVBODY || tHeader.nMode == ITEM_MODE_BELT));
    if (!bMoved)
    {
        // A socketed item is attached to its parent, not to the character who owns the parent.
        ITEMSAttachLoadedItem(ptGame, hParent != nullptr ? hParent : hOwner, hItem);
    }
    return 1;
}

// Reads one item record: the item (NULL when it was stepped over) and the
// bytes used; FALSE when the record is malformed.
BOOL sReadOneItem(SGAMEDATA* ptGame, SSAVEREADER* ptReader, SITEMSTREAMHEADER* ptHeader, HUNIT* phItem)
{
    *phItem = nullptr;
    // The header is peeked first, so tHeader is filled for the caller even when the record then
    // yields no item.
    if (ptReader->Left() <= 0 ||
        !ITEMSPeekBitStreamHeader(ptReader->Here(), static_cast<uint32_t>(ptReader->Left()), 1, ptHeader))
    {
        return 0;
    }
    uint32_t nUsed = 0;
    *phItem = ITEMSReadItem(ptGame, nullptr, ptReader->Here(), static_cast<uint32_t>(ptReader->Left()), 1,
                            ptHeader, &nUsed, ptReader->nVersion);
    // The reported size is checked before the position moves. Zero would leave the reader on the
    // same record, and a size beyond the data would push nPos past the end.
    if (nUsed == 0 || nUsed > static_cast<uint32_t>(ptReader->Left()))
    {
        if (*phItem != nullptr)
        {
            SUnitFreeUnit(ptGame, *phItem);
            *phItem = nullptr;
        }
        return 0;
    }
    ptReader->nPos += static_cast<int32_t>(nUsed);
    return 1;
}

// The socketed items that follow a parent: each placed in the parent, or
// read and freed with it when the parent is gone. FALSE on a malformed one.
BOOL sReadSocketed(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hParent, uint32_t dwCount, SSAVEREADER* ptReader,
                   BOOL bCorpseForm)
{
    // Reads exactly the number of records the parent's header promised. A parent that was dropped
    // still has to have them consumed, or the next top-level item would be read from the wrong
    // place.
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        SITEMSTREAMHEADER tHeader{};
        HUNIT hItem = nullptr;
        if (!sReadOneItem(ptGame, ptReader, &tHeader, &hItem))
        {
            return 0;
        }
        if (hItem != nullptr &&
            (hParent == nullptr || !sPlaceItem(ptGame, hOwner, hItem, hParent, tHeader, bCorpseForm)))
        {
            // Items that go because their parent is gone are not logged; only a failed placement
            // into a living parent is.
            if (hParent != nullptr)
            {
                sLogUnplaced(hItem, tHeader.nMode);
            }
            SUnitFreeUnit(ptGame, hItem);
        }
    }
    return 1;
}

// An item list: marker, count, items. hOwner NULL reads and frees them.
int32_t sReadItemStream(SGAMEDATA* ptGame, HUNIT hOwner, SSAVEREADER* ptReader, BOOL bCorpseForm)
{
    // Four bytes cover the marker and the count, so both reads are inside the data.
    if (ptReader->Left() < 4 || ptReader->Take(2) != SAVE_ITEMS_MARKER)
    {
        return 1;
    }
    const uint32_t dwCount = ptReader->Take(2);
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        SITEMSTREAMHEADER tHeader{};
        HUNIT hItem = nullptr;
        if (!sReadOneItem(ptGame, ptReader, &tHeader, &hItem))
        {
            return 1;
        }
        // Ground and dropping items have no place in an inventory, and a socketed item is valid
        // only behind its parent. Such records are read and dropped, and the list goes on.
        const BOOL bPlaceable = tHeader.nMode != ITEM_MODE_ONGROUND && tHeader.nMode != ITEM_MODE_DROPPING &&
                                tHeader.nMode != ITEM_MODE_SOCKETED;
        if (hItem != nullptr && hOwner != nullptr &&
            (!bPlaceable || !sPlaceItem(ptGame, hOwner, hItem, nullptr, tHeader, bCorpseForm)))
        {
            sLogUnplaced(hItem, tHeader.nMode);
            SUnitFreeUnit(ptGame, hItem);
            // The null handle tells sReadSocketed that the parent is gone, so it reads and frees
            // what belonged in it.
            hItem = nullptr;
        }
        else if (hOwner == nullptr && hItem != nullptr)
        {
            SUnitFreeUnit(ptGame, hItem);
            hItem = nullptr;
        }
        // Runs for every record, kept or dropped. With hOwner null the parent is null as well, so
        // no placement is tried.
        if (!sReadSocketed(ptGame, hOwner, hItem, tHeader.dwSocketedItems, ptReader, bCorpseForm))
        {
            return 1;
        }
    }
    if (hOwner != nullptr && !bCorpseForm)
    {
        // One pass for the living owner when the list is complete; a corpse gets none.
        ITEMSUpdateItemEffects(ptGame, hOwner, 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------

int32_t sCheckFlags(SGAMEDATA* ptGame, uint32_t dwStatus)
{
    const BOOL bExpansion = (dwStatus & SAVESTATUS_EXPANSION) != 0;
    // Both sides are reduced to 0 or 1 before the comparison, so any nonzero game value matches a
    // set flag. Which of the two codes is returned depends on the side that has the expansion.
    if (bExpansion != (ptGame->dwExpansion != 0))
    {
        return bExpansion ? SAVECODE_NOTEXPANSIONGAME : SAVECODE_EXPANSIONGAME;
    }
    const BOOL bLadder = (dwStatus & SAVESTATUS_LADDER) != 0;
    if (bLadder != (ptGame->dwLadder != 0))
    {
        return bLadder ? SAVECODE_NOTLADDERGAME : SAVECODE_LADDERGAME;
    }
    // A game without arena data counts as softcore.
    const BOOL bHardcoreGame =
        ptGame->ptArena != nullptr && (ArenaGetFlags(ptGame) & ARENA_FLAG_HARDCORE) != 0;
    if ((dwStatus & SAVESTATUS_HARDCORE) != 0)
    {
        // A dead hardcore character is refused before the game type is compared, so it gets this
        // code in a softcore game too.
        if ((dwStatus & SAVESTATUS_DIED) != 0)
        {
            return SAVECODE_DEADHARDCORE;
        }
        if (!bHardcoreGame)
        {
            return SAVECODE_HARDCOREJOINSOFTCORE;
        }
    }
    else if (bHardcoreGame)
    {
        return SAVECODE_SOFTCOREJOINHARDCORE;
    }
    const uint32_t dwProgress = (dwStatus >> SAVESTATUS_PROGRESS_SHIFT) & SAVESTATUS_PROGRESS_MASK;
    // Progress opens the higher difficulties. An expansion character needs 5 for difficulty 1 and
    // 10 for difficulty 2, others 4 and 8: with progress 7 an expansion character may enter
    // difficulty 1 but not 2.
    if (ptGame->bDifficulty == 1 && dwProgress < (bExpansion ? 5u : 4u))
    {
        return SAVECODE_NIGHTMARELOCKED;
    }
    if (ptGame->bDifficulty == 2 && dwProgress < (bExpansion ? 10u : 8u))
    {
        return SAVECODE_HELLLOCKED;
    }
    return 0;
}

// Links the client and the new unit in both directions, and names and seeds the unit before the
// client is told of it. New characters and loaded ones both start here.
HUNIT sCreatePlayer(SGAMEDATA* ptGame, SCLIENT* ptClient, int32_t nClass)
{
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, nClass, 0, 0, ptGame, nullptr, 0, PMODE_NEUTRAL, 0);
    if (hPlayer == nullptr)
    {
        return nullptr;
    }
    ClientSetPlayerUnit(ptClient, hPlayer);
    SUnitSetClient(hPlayer, ptClient);
    UnitSetPlayerName(hPlayer, ClientGetName(ptClient));
    SUnitInitSeed(hPlayer, &ptGame->tGameSeed);
    hPlayer->nMode = PMODE_NEUTRAL;
    SUnitMsgSendUnit(ptGame, hPlayer, ptClient);
    return hPlayer;
}

// The header: checks in the Part's order, then the player unit. *pbNew
// tells a new-character save.
int32_t sReadHeader(SGAMEDATA* ptGame, SCLIENT* ptClient, SSAVEREADER* ptReader, HUNIT* phPlayer, BOOL* pbNew)
{
    // Flags of an earlier character on this client must not survive a load that fails halfway.
    ClientSetFlags(ptClient, 0);
    if (ptReader->nSize < SAVE_HEADER_SIZE)
    {
        return SAVECODE_HEADER;
    }
    std::array<uint8_t, SAVE_BUFFER_SIZE> bCopy{};
    // A save larger than the buffer is copied only in part, which keeps the copy in bounds; the
    // size test below then refuses it.
    const int32_t nCopy = std::min(ptReader->nSize, SAVE_BUFFER_SIZE);
    memcpy(bCopy.data(), ptReader->pData, static_cast<size_t>(nCopy));
    const uint32_t dwStored = PlrSaveGet(bCopy.data(), SAVE_CHECKSUM_FIELD);
    // The checksum covers the header with its own field set to zero, so the stored value is taken
    // out before computing.
    PlrSavePut(bCopy.data(), SAVE_CHECKSUM_FIELD, 0);
    if (ptReader->nSize > SAVE_BUFFER_SIZE ||
        PaluComputeChecksum(bCopy.data(), static_cast<uint32_t>(nCopy)) != dwStored)
    {
        return SAVECODE_CHECKSUM;
    }
    // The stored length must match exactly, so both a cut save and one with bytes added are
    // refused.
    if (PlrSaveGet(bCopy.data(), SAVE_LENGTH_FIELD) != static_cast<uint32_t>(ptReader->nSize))
    {
        return SAVECODE_LENGTH;
    }
    const uint32_t dwVersion = PlrSaveGet(bCopy.data(), SAVE_VERSION_FIELD);
    if (dwVersion < SAVE_OLDEST_VERSION || dwVersion > SAVE_VERSION)
    {
        return SAVECODE_VERSION;
    }
    ptReader->nVersion = static_cast<int32_t>(dwVersion);
    char szName[CLIENT_NAME_SIZE] = {};
    // Copies one byte less than the field into a cleared buffer, so the name ends even if the save
    // holds no terminator.
    memcpy(szName, bCopy.data() + SAVE_NAME_FIELD.nOffset, SAVE_NAME_FIELD.nWidth - 1);
    const char* szClientName = ClientGetName(ptClient);
    if (szClientName == nullptr || szClientName[0] == '\0')
    {
        return SAVECODE_NOCLIENT;
    }
    // The save must belong to the character the client joined with; upper and lower case do not
    // matter.
    if (strcasecmp(szName, szClientName) != 0)
    {
        return SAVECODE_VERSION;
    }
    const uint32_t dwStatus = PlrSaveGet(bCopy.data(), SAVE_STATUS_FIELD) & 0xFFFF;
    const int32_t nFlags = sCheckFlags(ptGame, dwStatus);
    if (nFlags != 0)
    {
        return nFlags;
    }
    const uint32_t dwClass = PlrSaveGet(bCopy.data(), SAVE_CLASS_FIELD);
    if (dwClass > 7)
    {
        return SAVECODE_HEADER;
    }
    ClientSetClass(ptClient, static_cast<uint8_t>(dwClass));
    // A new-character save ends here with no player unit made. sReadSave sees *pbNew and hands
    // over to PLAYERSAVENewCharacter, which takes the class stored just above.
    if ((dwStatus & SAVESTATUS_NEW) != 0)
    {
        ClientSetFlags(ptClient, static_cast<uint16_t>(dwStatus & ~SAVESTATUS_NEW));
        *pbNew = 1;
        return 0;
    }
    ClientSetWeaponSwitch(ptClient, static_cast<uint8_t>(PlrSaveGet(bCopy.data(), SAVE_OPTIONS_FIELD) & 1));
    ClientSetFlags(ptClient, static_cast<uint16_t>(dwStatus));
    ClientSetHeaderValue(ptClient, PlrSaveGet(bCopy.data(), SAVE_CARRIED_FIELD));
    const int32_t nDifficulty = std::clamp<int32_t>(ptGame->bDifficulty, 0, NUM_PLAYER_DIFFICULTIES - 1);
    // One byte per difficulty, with the act in the low seven bits: 0x83 gives act 3, while 0x86
    // gives 6 and is replaced by act 0.
    const uint8_t bActByte = bCopy[SAVE_DIFFICULTY_FIELD.nOffset + nDifficulty];
    const int32_t nAct = bActByte & 0x7F;
    ClientSetAct(ptClient, static_cast<uint8_t>(nAct >= SAVE_MAX_ACT ? 0 : nAct));
    // Handed out at once through phPlayer, so that PLAYERSAVEReadSave can free the unit whichever
    // later step fails.
    HUNIT hPlayer = sCreatePlayer(ptGame, ptClient, static_cast<int32_t>(dwClass));
    *phPlayer = hPlayer;
    SPLAYERINFO* ptInfo = hPlayer != nullptr ? UnitGetPlayerInfo(hPlayer) : nullptr;
    if (ptInfo == nullptr)
    {
        return SAVECODE_HEADER;
    }
    for (int i = 0; i < CLIENT_HOTKEYS; ++i)
    {
        // Each hotkey takes four bytes, a skill word and then an item position, so hotkey 3 starts
        // 12 bytes into the field.
        const int32_t nOffset = SAVE_HOTKEYS_FIELD.nOffset + 4 * i;
        const uint16_t wSkill = static_cast<uint16_t>(PlrSaveGetAt(bCopy.data(), nOffset, 2));
        const uint16_t wPosition = static_cast<uint16_t>(PlrSaveGetAt(bCopy.data(), nOffset + 2, 2));
        if (wSkill == SAVE_HOTKEY_NONE)
        {
            ClientSetHotkey(ptClient, i, -1, 0, 0xFFFFFFFF);
            continue;
        }
        // The last argument is still a position in the item list, where 0 means no item.
        // sFinishLoad turns it into a unit id once the items exist.
        ClientSetHotkey(ptClient, i, static_cast<int16_t>(wSkill & SAVE_SKILL_MASK),
                        (wSkill & HOTKEY_LEFT_FLAG) != 0 ? 1 : 0, wPosition);
    }
    auto fnSkill = [&](SSAVEFIELD tField)
    {
        // An empty slot becomes skill 0. The second word is again an item position, kept in the
        // owner id until sFinishLoad resolves it.
        const uint16_t wSkill = static_cast<uint16_t>(PlrSaveGetAt(bCopy.data(), tField.nOffset, 2));
        return SPLAYERSKILLSLOT{wSkill == SAVE_HOTKEY_NONE ? 0 : wSkill & SAVE_SKILL_MASK,
                                PlrSaveGetAt(bCopy.data(), tField.nOffset + 2, 2)};
    };
    ptInfo->tStoredLeft = fnSkill(SAVE_LEFTSKILL_FIELD);
    ptInfo->tStoredRight = fnSkill(SAVE_RIGHTSKILL_FIELD);
    ptInfo->tSwitchLeft = fnSkill(SAVE_SWITCHLEFT_FIELD);
    ptInfo->tSwitchRight = fnSkill(SAVE_SWITCHRIGHT_FIELD);
    ClientSetDifficultyProgress(ptClient, bCopy[SAVE_SUMMARY_FIELD.nOffset], 0, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// Sections
// ---------------------------------------------------------------------------

int32_t sReadQuests(HUNIT hPlayer, SSAVEREADER* ptReader)
{
    // The size test comes first, so the marker and value are read only when the whole section is
    // present.
    if (ptReader->Left() < SAVE_QUEST_SIZE || PlrSaveGetAt(ptReader->Here(), 0, 4) != SAVE_QUEST_MARKER ||
        PlrSaveGetAt(ptReader->Here(), 4, 4) != SAVE_QUEST_VALUE)
    {
        return SAVECODE_QUESTS;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // A save starts a new game: the credits of the game it left go, and a
    // reward still due marks the quest done before.
    for (int i = 0; i < NUM_PLAYER_DIFFICULTIES; ++i)
    {
        QuestRecordLoad(ptInfo->ptQuestRecord[i],
                        ptReader->Here() + SAVE_QUEST_HEAD + i * SAVE_QUEST_RECORD_SIZE,
                        SAVE_QUEST_RECORD_SIZE, 1);
    }
    // Moves by the full section size whatever the records used, so the waypoint section is found
    // at its fixed distance.
    ptReader->nPos += SAVE_QUEST_SIZE;
    return 0;
}

int32_t sReadWaypoints(HUNIT hPlayer, SSAVEREADER* ptReader)
{
    if (ptReader->Left() < SAVE_WAYPOINT_SIZE || PlrSaveGetAt(ptReader->Here(), 0, 2) != SAVE_WAYPOINT_MARKER)
    {
        return SAVECODE_WAYPOINTS;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    for (int i = 0; i < NUM_PLAYER_DIFFICULTIES; ++i)
    {
        // The histories lie SAVE_WAYPOINT_STRIDE apart behind the section head, one per
        // difficulty.
        const uint8_t* pHistory = ptReader->Here() + SAVE_WAYPOINT_HEAD + i * SAVE_WAYPOINT_STRIDE;
        const uint32_t wFirst = PlrSaveGetAt(pHistory, 0, 2);
        // One bad history fails the load, even if it belongs to a difficulty this game does not
        // use.
        if (std::find(std::begin(SAVE_WAYPOINT_ACCEPTED), std::end(SAVE_WAYPOINT_ACCEPTED), wFirst) ==
                std::end(SAVE_WAYPOINT_ACCEPTED) ||
            !WaypointLoad(ptInfo->ptWaypointHistory[i], pHistory))
        {
            return SAVECODE_WAYPOINTS;
        }
    }
    ptReader->nPos += SAVE_WAYPOINT_SIZE;
    return 0;
}

int32_t sReadIntro(HUNIT hPlayer, SSAVEREADER* ptReader)
{
    if (ptReader->Left() < SAVE_INTRO_SIZE || PlrSaveGetAt(ptReader->Here(), 0, 2) != SAVE_INTRO_MARKER)
    {
        return SAVECODE_INTRO;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    const uint8_t* pBits = ptReader->Here() + 4;
    for (int i = 0; i < NUM_PLAYER_DIFFICULTIES; ++i)
    {
        PlayerIntroSetBitsA(ptInfo->ptIntro[i], pBits + i * PLAYER_INTRO_BYTES);
        // All introduction sets come first and then all quest sets, so the quest set of difficulty
        // i lies NUM_PLAYER_DIFFICULTIES sets behind its introduction set. Both calls overwrite
        // what the new player had.
        PlayerIntroSetBitsB(ptInfo->ptIntro[i], pBits + (NUM_PLAYER_DIFFICULTIES + i) * PLAYER_INTRO_BYTES);
    }
    ptReader->nPos += SAVE_INTRO_SIZE;
    return 0;
}

// Reads pairs of stat id and value until the end id. The widths come from the stat table, so the
// table must agree with the one the save was written with, or every later bit is misread.
int32_t sReadStatsEx(HUNIT hPlayer, SSAVEREADER* ptReader)
{
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, const_cast<uint8_t*>(ptReader->Here()),
                      static_cast<uint32_t>(ptReader->Left()));
    for (;;)
    {
        const uint32_t dwStat = PaluReadBits(&tBits, SAVE_STAT_ID_BITS);
        // Tested before the id is used, so data that ends without the end id is an error and the
        // loop cannot run on.
        if (tBits.bOverflow != 0)
        {
            return SAVECODE_STATS;
        }
        if (dwStat == SAVE_STATS_END)
        {
            break;
        }
        const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(static_cast<int>(dwStat));
        // A stat with no stored width cannot be skipped, because the start of the next id would be
        // unknown. The load has to fail.
        if (ptDesc == nullptr || ptDesc->nCsvBits == 0)
        {
            PaluWriteLog("WARNING: sPLAYERSAVEReadStatsEx, Attempt to set an invalid stat!\n");
            return SAVECODE_STATS;
        }
        int32_t nParam = 0;
        if (ptDesc->nCsvParam > 0)
        {
            // The parameter stands before the value. It may be read as negative, and the call
            // below keeps its low 16 bits: -1 is passed as 0xFFFF.
            nParam = PaluReadSignedBits(&tBits, std::min<int>(ptDesc->nCsvParam, 32));
        }
        const int nBits = std::min<int>(ptDesc->nCsvBits, 32);
        const int32_t nValue = (ptDesc->dwFlags & STATSDESCFLAG_CSVSIGNED) != 0
                                   ? PaluReadSignedBits(&tBits, nBits)
                                   : static_cast<int32_t>(PaluReadBits(&tBits, nBits));
        // Checked before the stat is set, so a value cut off by the end of the data never reaches
        // the player.
        if (tBits.bOverflow != 0)
        {
            return SAVECODE_STATS;
        }
        StatsSetUnitStat(hPlayer, static_cast<int32_t>(dwStat), nValue, nParam & 0xFFFF);
    }
    // The bit reader worked on its own position, so the bytes it used are added here for the
    // skills section to start in the right place.
    ptReader->nPos += static_cast<int32_t>(PaluGetBitBufferSize(&tBits));
    return 0;
}

int32_t sReadStatsCompact(HUNIT hPlayer, SSAVEREADER* ptReader, int32_t nCount)
{
    // Rounded up to whole bytes. With 9 stats the mask takes 2 bytes; if bits 0 and 8 are set, two
    // 4-byte values follow and the section uses 10 bytes.
    const int32_t nMaskBytes = (nCount + 7) / 8;
    if (ptReader->Left() < nMaskBytes)
    {
        return SAVECODE_STATS;
    }
    const uint8_t* pMask = ptReader->Here();
    ptReader->nPos += nMaskBytes;
    for (int32_t i = 0; i < nCount; ++i)
    {
        int32_t nValue = 0;
        if (PaluTestBit(pMask, i) != 0)
        {
            if (ptReader->Left() < 4)
            {
                return SAVECODE_STATS;
            }
            nValue = static_cast<int32_t>(ptReader->Take(4));
        }
        // A stat whose bit is clear is written as 0, so it does not keep a value the new unit may
        // have had.
        StatsSetUnitStat(hPlayer, i, nValue, 0);
    }
    return 0;
}

int32_t sReadStats(HUNIT hPlayer, SSAVEREADER* ptReader)
{
    if (ptReader->Left() < 2 || ptReader->Take(2) != SAVE_STATS_MARKER)
    {
        return SAVECODE_STATS;
    }
    if (ptReader->nVersion > SAVE_STATS_COMPACT_LAST)
    {
        return sReadStatsEx(hPlayer, ptReader);
    }
    // The count is a header byte. It can be read without a check because sReadHeader refused saves
    // shorter than the header.
    return sReadStatsCompact(hPlayer, ptReader, ptReader->pData[SAVE_STATCOUNT_FIELD.nOffset]);
}

int32_t sReadSkills(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient, SSAVEREADER* ptReader)
{
    const int32_t nColumns = ptReader->pData[SAVE_SKILLCOUNT_FIELD.nOffset];
    // The marker and all skill bytes are covered by one test, so the loop below needs none.
    if (ptReader->Left() < 2 + nColumns || ptReader->Take(2) != SAVE_SKILLS_MARKER || ptClient == nullptr)
    {
        return SAVECODE_SKILLS;
    }
    (void)ptGame;
    const int32_t nClass = UnitGetClass(hPlayer);
    const int32_t nClassSkills = SkillsGetClassSkillCount(nClass);
    for (int32_t i = 0; i < nColumns; ++i)
    {
        const int32_t nLevel = ptReader->pData[ptReader->nPos + i];
        // Columns beyond the skills of this class are ignored, yet the position still moves over
        // all of them.
        if (nLevel != 0 && i < nClassSkills)
        {
            SkillsGiveSkill(hPlayer, SkillsGetClassSkill(nClass, i), nLevel, 0);
        }
    }
    ptReader->nPos += nColumns;
    // Sent once, after the last skill is given.
    SCmdSendSkillList(ptClient, hPlayer);
    SkillsRefreshUnitSkills(hPlayer);
    return 0;
}

// One corpse of the player: a dead body of its class holding its items.
// It is listed in the game, with no room yet, at the position it was saved
// at, so that placing the player finds it and a later save keeps it.
HUNIT sCreateCorpse(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient, int32_t nX, int32_t nY)
{
    HUNIT hCorpse = SUnitAllocUnit(UNIT_PLAYER, UnitGetClass(hPlayer), nX, nY, ptGame, nullptr,
                                   SUNIT_ALLOC_PLACE, PMODE_DEAD, 0);
    if (hCorpse == nullptr)
    {
        return nullptr;
    }
    hCorpse->nMode = PMODE_DEAD;
    // A dead body must neither regenerate nor take part in the party updates, so the two events
    // are removed.
    EventRemoveUnitEvents(ptGame, hCorpse, PLAYER_EVENT_REGENERATE, 0);
    EventRemoveUnitEvents(ptGame, hCorpse, PLAYER_EVENT_PARTY, 0);
    hCorpse->dwFlags &= ~SAVE_CORPSE_CLEAR_FLAGS;
    SUnitSetClient(hCorpse, ptClient);
    UnitSetPlayerName(hCorpse, ClientGetName(ptClient));
    SUnitInitSeed(hCorpse, &ptGame->tGameSeed);
    StatsSetState(hCorpse, STATE_CORPSE, 1);
    // Ties the body to its player by unit id, so the player has to exist before its corpses.
    INVENTORYSetOwnerId(hCorpse->ptInventory, static_cast<int32_t>(UnitGetId(hPlayer)));
    return hCorpse;
}

int32_t sReadCorpses(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient, SSAVEREADER* ptReader)
{
    if (ptClient == nullptr || ptReader->Left() < 4 || ptReader->Take(2) != SAVE_ITEMS_MARKER)
    {
        return SAVECODE_CORPSE;
    }
    const uint32_t dwCount = ptReader->Take(2);
    // The count is limited before any body is made, because each one costs a full player unit.
    if (dwCount > SAVE_MAX_CORPSES)
    {
        return SAVECODE_CORPSE;
    }
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        if (ptReader->Left() < SAVE_CORPSE_BYTES)
        {
            return SAVECODE_CORPSE;
        }
        // The position stands in the second and third 32-bit words of the corpse head, and only
        // the low 16 bits of each are used.
        const auto nX = static_cast<int32_t>(PlrSaveGetAt(ptReader->Here(), 4, 4) & 0xFFFF);
        const auto nY = static_cast<int32_t>(PlrSaveGetAt(ptReader->Here(), 8, 4) & 0xFFFF);
        ptReader->nPos += SAVE_CORPSE_BYTES;
        HUNIT hCorpse = sCreateCorpse(ptGame, hPlayer, ptClient, nX, nY);
        if (hCorpse == nullptr)
        {
            return SAVECODE_CORPSE;
        }
        // The corpse form places worn items directly and does not notify anyone. At this point the
        // corpse is not yet in the player's list, so on failure it can be freed without leaving an
        // entry behind.
        if (sReadItemStream(ptGame, hCorpse, ptReader, 1) != 0)
        {
            SUnitFreeUnit(ptGame, hCorpse);
            return SAVECODE_CORPSE;
        }
        INVENTORYAddCorpse(hPlayer->ptInventory, UnitGetId(hCorpse), 0, 1);
        SCmdBroadcastCorpse(ptGame, 1, UnitGetId(hPlayer), UnitGetId(hCorpse));
    }
    return 0;
}

// The hireling the header names (offsets 175..190), made for the player;
// NULL when the save has none or this game cannot make it.
HUNIT sReadMerc(SGAMEDATA* ptGame, HUNIT hPlayer, const SSAVEREADER* ptReader)
{
    const SSAVEDHIRELING tSaved{PlrSaveGet(ptReader->pData, SAVE_MERCFLAGS_FIELD),
                                PlrSaveGet(ptReader->pData, SAVE_MERCSEED_FIELD),
                                PlrSaveGet(ptReader->pData, SAVE_MERCNAME_FIELD),
                                static_cast<int32_t>(PlrSaveGet(ptReader->pData, SAVE_MERCID_FIELD)),
                                PlrSaveGet(ptReader->pData, SAVE_MERCEXP_FIELD)};
    return PlrSavedHirelingPresent(tSaved) ? PlrLoadHireling(ptGame, hPlayer, tSaved) : nullptr;
}

// The hireling's items. A list saved with a hireling this game did not make
// is read and its items freed.
int32_t sReadMercItems(SGAMEDATA* ptGame, HUNIT hMerc, SSAVEREADER* ptReader)
{
    // A save that ends here simply has no hireling section.
    if (ptReader->Left() == 0)
    {
        return 0;
    }
    if (ptReader->Left() < 2 || ptReader->Take(2) != SAVE_MERCITEMS_MARKER)
    {
        return SAVECODE_MERCITEMS;
    }
    const BOOL bSaved = PlrSaveGet(ptReader->pData, SAVE_MERCSEED_FIELD) != 0 ||
                        PlrSaveGet(ptReader->pData, SAVE_MERCNAME_FIELD) != 0 ||
                        PlrSaveGet(ptReader->pData, SAVE_MERCEXP_FIELD) != 0;
    // No item list follows the marker when these header fields are all zero, and the golem section
    // comes next. The test uses the save, not hMerc, because a list is present even if this game
    // could not make the hireling.
    if (!bSaved)
    {
        return 0;
    }
    if (sReadItemStream(ptGame, hMerc, ptReader, 0) != 0)
    {
        return SAVECODE_MERCITEMS;
    }
    if (hMerc != nullptr)
    {
        ITEMSRefreshItemEffects(ptGame, hMerc, 0, 0);
        if (UnitGetMode(hMerc) != MONMODE_DEAD)
        {
            // Life is filled after the items took effect, so bonuses to maximum life count. A dead
            // hireling is left as it is.
            StatsSetUnitStat(hMerc, STAT_LIFE, StatsGetMaxLife(hMerc), 0);
        }
    }
    return 0;
}

int32_t sReadGolem(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient, SSAVEREADER* ptReader)
{
    if (ptReader->Left() == 0)
    {
        return 0;
    }
    if (ptReader->Left() < 3 || ptReader->Take(2) != SAVE_GOLEM_MARKER)
    {
        return SAVECODE_GOLEM;
    }
    // One byte tells whether a golem item follows; 0 ends the section.
    if (ptReader->Take(1) == 0)
    {
        return 0;
    }
    // The skill list is complete by now, so a golem without the skill behind it marks the save as
    // bad.
    if (SkillsGetSkillById(hPlayer, SKILL_ANVIL_HULK) == nullptr)
    {
        return SAVECODE_GOLEM;
    }
    SkillsSetUsedSkill(hPlayer->ptSkillList, SkillsGetSkillById(hPlayer, SKILL_ANVIL_HULK));
    SITEMSTREAMHEADER tHeader{};
    HUNIT hItem = nullptr;
    // All three conditions are failures, and the order matters: sReadSocketed runs only when there
    // is a parent. A null item, which other lists step over, is an error here.
    if (!sReadOneItem(ptGame, ptReader, &tHeader, &hItem) || hItem == nullptr ||
        !sReadSocketed(ptGame, hPlayer, hItem, tHeader.dwSocketedItems, ptReader, 0))
    {
        if (hItem != nullptr)
        {
            SUnitFreeUnit(ptGame, hItem);
        }
        return SAVECODE_GOLEM;
    }
    // The item enters no inventory. It stays a loose unit, and the client keeps its id for later
    // use.
    hItem->nMode = ITEM_MODE_ONGROUND;
    ClientSetGolemFlag(ptClient, UnitGetId(hItem));
    return 0;
}

// Positions count from 1 in inventory order, so position 1 is the first item. Past the end, and
// for position 0, the result is 0xFFFFFFFF. The order is that of the loaded list, so this must run
// before anything rearranges it.
uint32_t sItemIdAt(SINVENTORY* ptInventory, uint32_t dwPosition)
{
    uint32_t dwIndex = 1;
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem), ++dwIndex)
    {
        if (dwIndex == dwPosition)
        {
            return UnitGetId(hItem);
        }
    }
    return 0xFFFFFFFF;
}

void sFinishLoad(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient, int32_t nLife, int32_t nMana)
{
    (void)ptGame;
    const int32_t nGold = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
    // Runs after stats and items are read. Gold outside the range is set to 0 and not cut to the
    // limit: with a limit of 10000, a stored 10001 becomes 0.
    if (nGold < 0 || nGold > UnitGetInventoryGoldLimit(hPlayer))
    {
        StatsSetUnitStat(hPlayer, STAT_GOLD, 0, 0);
    }
    const int32_t nStash = StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0);
    if (nStash < 0 || nStash > UnitGetStashGoldLimit(hPlayer))
    {
        StatsSetUnitStat(hPlayer, STAT_STASH_GOLD, 0, 0);
    }
    // Stamina is not taken from the save; the player starts with the maximum, item bonuses
    // included.
    StatsSetUnitStat(hPlayer, STAT_STAMINA, StatsGetUnitStat(hPlayer, STAT_MAX_STAMINA, 0), 0);
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    for (int i = 0; i < CLIENT_HOTKEYS; ++i)
    {
        const SCLIENTHOTKEY tHotkey = *ClientGetHotkey(ptClient, i);
        // Position 0 means the hotkey uses no item and 0xFFFFFFFF marks an empty one; both stay
        // unchanged.
        if (tHotkey.nSkill >= 0 && tHotkey.dwValue != 0 && tHotkey.dwValue != 0xFFFFFFFF)
        {
            ClientSetHotkey(ptClient, i, tHotkey.nSkill, tHotkey.bFlag,
                            sItemIdAt(ptInventory, tHotkey.dwValue));
        }
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    for (SPLAYERSKILLSLOT* ptSlot :
         {&ptInfo->tStoredLeft, &ptInfo->tStoredRight, &ptInfo->tSwitchLeft, &ptInfo->tSwitchRight})
    {
        // Replaces the stored position by an id in all four slots, including the two of the weapon
        // set not in use. This must happen once only, because afterwards dwOwnerId no longer holds
        // a position.
        ptSlot->dwOwnerId =
            ptSlot->dwOwnerId != 0 ? sItemIdAt(ptInventory, ptSlot->dwOwnerId) : PLAYER_OWN_SKILL;
    }
    // Skill 0 means nothing was stored, so the player keeps the active skill it has. The second
    // argument selects the side, 1 for left and 0 for right.
    if (ptInfo->tStoredLeft.nSkillId != 0)
    {
        SkillsSetActiveSkillUntold(hPlayer, 1, ptInfo->tStoredLeft.nSkillId, ptInfo->tStoredLeft.dwOwnerId);
    }
    if (ptInfo->tStoredRight.nSkillId != 0)
    {
        SkillsSetActiveSkillUntold(hPlayer, 0, ptInfo->tStoredRight.nSkillId, ptInfo->tStoredRight.dwOwnerId);
    }
    // The caller saved these two before the skills and items were applied. Writing them back now
    // undoes any change those steps made to current life and mana.
    StatsSetUnitStat(hPlayer, STAT_LIFE, nLife, 0);
    StatsSetUnitStat(hPlayer, STAT_MANA, nMana, 0);
    for (int32_t nStat : {STAT_ATTACK_RATE, STAT_VELOCITY_PERCENT, 69})
    {
        StatsSetUnitStat(hPlayer, nStat, SAVE_FULL_PERCENT, 0);
    }
    // Uses the base level, so bonuses to the level do not shift the experience entry.
    StatsSetUnitStat(hPlayer, STAT_LEVEL_EXPERIENCE,
                     static_cast<int32_t>(DataTablesGetExperienceForLevel(
                         UnitGetClass(hPlayer), StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0))),
                     0);
    if (ClientGetWeaponSwitch(ptClient) != 0)
    {
        SCmdSendCmd97(ptClient);
    }
}

// Runs the sections in file order, since each reader starts where the one before left nPos. On an
// error it returns at once and leaves the half-made player in *phPlayer for PLAYERSAVEReadSave to
// free.
int32_t sReadSave(SGAMEDATA* ptGame, SCLIENT* ptClient, SSAVEREADER* ptReader, HUNIT* phPlayer)
{
    if (ptClient == nullptr)
    {
        return SAVECODE_NOCLIENT;
    }
    BOOL bNew = 0;
    int32_t nCode = sReadHeader(ptGame, ptClient, ptReader, phPlayer, &bNew);
    if (nCode != 0)
    {
        return nCode;
    }
    if (bNew)
    {
        // A new character is a bare header, so anything behind it makes the save invalid.
        if (ptReader->nSize != SAVE_HEADER_SIZE)
        {
            return SAVECODE_NEWPLUSDATA;
        }
        SrvLog(SRVLOG_LEVEL_SERVER, "[CLIENT]  PlayerCreate: %s", ClientGetName(ptClient));
        return PLAYERSAVENewCharacter(ptGame, ptClient, phPlayer);
    }
    HUNIT hPlayer = *phPlayer;
    ptReader->nPos = SAVE_HEADER_SIZE;
    nCode = sReadQuests(hPlayer, ptReader);
    // Each step runs only if the code is still 0, so the first error is the one that is returned.
    nCode = nCode != 0 ? nCode : sReadWaypoints(hPlayer, ptReader);
    nCode = nCode != 0 ? nCode : sReadIntro(hPlayer, ptReader);
    nCode = nCode != 0 ? nCode : sReadStats(hPlayer, ptReader);
    if (nCode != 0)
    {
        return nCode;
    }
    // Taken right after the stats are read, before skills and items can change them; sFinishLoad
    // writes them back.
    const int32_t nLife = StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
    const int32_t nMana = StatsGetUnitStat(hPlayer, STAT_MANA, 0);
    nCode = sReadSkills(ptGame, hPlayer, ptClient, ptReader);
    if (nCode != 0)
    {
        return nCode;
    }
    if (sReadItemStream(ptGame, hPlayer, ptReader, 0) != 0)
    {
        return SAVECODE_ITEMS;
    }
    nCode = sReadCorpses(ptGame, hPlayer, ptClient, ptReader);
    if (nCode != 0)
    {
        return nCode;
    }
    // Built from header fields, so it does not move the reader. It comes before the item section
    // because the hireling must exist to receive its items.
    HUNIT hMerc = sReadMerc(ptGame, hPlayer, ptReader);
    if (sIsExpansion(ptGame))
    {
        nCode = sReadMercItems(ptGame, hMerc, ptReader);
    }
    if (hMerc != nullptr)
    {
        // Runs even when the hireling's items failed to load; the error is returned further down.
        MonsterAISyncHirelingStats(ptGame, hPlayer, 1);
    }
    if (nCode == 0 && sIsExpansion(ptGame))
    {
        nCode = sReadGolem(ptGame, hPlayer, ptClient, ptReader);
    }
    if (nCode != 0)
    {
        return nCode;
    }
    sFinishLoad(ptGame, hPlayer, ptClient, nLife, nMana);
    return 0;
}

} // namespace

// Reads one list outside a full load. *pnUsed stays 0 for a refused version; otherwise it tells
// how far the reader got, even when the result is 1 for a malformed list.
int32_t PLAYERSAVEReadItemList(SGAMEDATA* ptGame, HUNIT hOwner, const uint8_t* pData, int32_t nVersion,
                               int32_t nSize, BOOL bCorpseForm, int32_t* pnUsed)
{
    *pnUsed = 0;
    if (nVersion < ITEMS_STREAM_OLDEST_VERSION || nVersion > ITEMS_STREAM_VERSION)
    {
        return 1;
    }
    SSAVEREADER tReader{pData, nSize, 0, nVersion};
    const int32_t nResult = sReadItemStream(ptGame, hOwner, &tReader, bCorpseForm);
    *pnUsed = tReader.nPos;
    return nResult;
}

// The entry for a joining client. It returns a SYSERROR value, not a SAVECODE, and *phPlayer is
// null after every failure.
int32_t PLAYERSAVEReadSave(SGAMEDATA* ptGame, SCLIENT* ptClient, const uint8_t* pData, int32_t nSize,
                           HUNIT* phPlayer)
{
    *phPlayer = nullptr;
    SSAVEREADER tReader{pData, nSize, 0, 0};
    int32_t nCode = sReadSave(ptGame, ptClient, &tReader, phPlayer);
    if (nCode != 0 && *phPlayer != nullptr)
    {
        HUNIT hPlayer = *phPlayer;
        if (UnitGetRoom(hPlayer) != nullptr)
        {
            // The room hears of the player before the unit is freed, while the handle is still
            // valid.
            DungeonAddRoomEvent(UnitGetRoom(hPlayer), 0, hPlayer);
        }
        SUnitFreeUnit(ptGame, hPlayer);
        *phPlayer = nullptr;
        if (ptClient != nullptr)
        {
            // The client must not keep a handle to the freed unit.
            ClientSetPlayerUnit(ptClient, nullptr);
            ptClient->hUnit = nullptr;
        }
    }
    // Keeps the table lookup in range for any code a reader might return.
    if (nCode < 0 || nCode >= SAVECODE_COUNT)
    {
        nCode = SAVECODE_RANGE;
    }
    return sgcnSaveErrorToSysError[static_cast<size_t>(nCode)];
}

// Builds the character from its class instead of from sections: start stats, then start items,
// then the skills. The client's class must already be set, which sReadHeader does for a new save.
int32_t PLAYERSAVENewCharacter(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT* phPlayer)
{
    ClientSetUnitCached(ptClient);
    HUNIT hPlayer = sCreatePlayer(ptGame, ptClient, ClientGetClass(ptClient));
    *phPlayer = hPlayer;
    if (hPlayer == nullptr)
    {
        return 0;
    }
    const int32_t nAct = ClientGetAct(ptClient);
    PlayerSetClassStartStats(ptGame, hPlayer, nAct);
    PlayerGiveStartItems(ptGame, hPlayer);
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // The slots are emptied first, so a class without a usable start skill keeps skill 0 with no
    // item behind it.
    ptInfo->tStoredLeft = {0, PLAYER_OWN_SKILL};
    ptInfo->tStoredRight = {0, PLAYER_OWN_SKILL};
    const SCHARSTATS* ptRow =
        PlayerHasClassRow(hPlayer) ? &sgptDataTables->ptCharStats[UnitGetClass(hPlayer)] : nullptr;
    // The start skill becomes the right-hand skill only in act 0 and only if the player really has
    // it.
    if (nAct == 0 && ptRow != nullptr && ptRow->nStartSkill > 0 &&
        SkillsGetSkillById(hPlayer, ptRow->nStartSkill) != nullptr)
    {
        SkillsSetActiveSkillUntold(hPlayer, 0, ptRow->nStartSkill, PLAYER_OWN_SKILL);
        ptInfo->tStoredRight = {ptRow->nStartSkill, PLAYER_OWN_SKILL};
    }
    // Comes last, when the unit has its stats and items.
    QUESTSPlayerEnterGame(ptGame, hPlayer, 1);
    return 0;
}

// Gives the version 71 reader the same placement rules as the lists read here. The item is not
// freed on failure; that is left to the caller.
BOOL PlrSavePlaceItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, HUNIT hParent,
                      const SITEMSTREAMHEADER& tHeader, BOOL bCorpseForm)
{
    return sPlaceItem(ptGame, hOwner, hItem, hParent, tHeader, bCorpseForm);
}
