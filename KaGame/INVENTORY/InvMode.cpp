// Item updates: the item moves only mark what happened to an item (command
// flags, item flags, the owner inventory's update-id list); these turn the
// marks into server commands for each client and clear them once the
// owner's state went out.
#include <array>
#include <cstdint>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// InvModeClearItemFlags frees an item that carries this command flag. It is missing from
// sgcUpdateCmdFlags on purpose: sResetItem runs before that test and would otherwise wipe the
// request to free the item.
constexpr uint32_t sgcCmdFlagFree = 0x1;
constexpr uint32_t sgcStoreVariant0 = 0x4; // second unit flag word: an item of a store
constexpr uint32_t sgcStoreVariant1 = 0x10;
// These bits sit in the unit's own second flag word, not in an item's, and make
// InvModeHasPendingUpdates answer 1 before it looks at the inventory.
constexpr uint32_t sgcTradeMarks = 0x400000 | 0x800000;
// This is an item flag; the command flag of the same value in the table below lives in another
// word. While set, it keeps a changed item from being sent again to its owner, but does not affect
// what others receive.
constexpr uint32_t sgcNoOwnerResend = 0x40000;
constexpr uint32_t sgcSwapTakenOff = 0x80;

// Who is told of a command flag.
enum class Audience
{
    Own, // the owner's own client only
    Any, // every client that is sent the owner's state
};

using PFNOWNSEND = void (*)(SCLIENT*, HUNIT, SCLIENT*, HUNIT, uint32_t);
using PFNANYSEND = void (*)(SCLIENT*, HUNIT, HUNIT, uint32_t);

struct SCMDFLAGROW
{
    // A mask may join several bits. The row is chosen as soon as ITEMSDataTestCmdFlags answers
    // nonzero for it.
    uint32_t dwMask;
    Audience eAudience;
    uint8_t bAction;
};

// In the order the sender tests them; the first set flag decides.
constexpr std::array<SCMDFLAGROW, 16> sgcCmdFlagRows = {{
    {0x40, Audience::Own, 0x01},
    {0x2 | 0x80, Audience::Own, 0x04},
    {0x4, Audience::Own, 0x05},
    {0x8 | 0x200, Audience::Any, 0x06},
    {0x10000, Audience::Any, 0x07},
    {0x10, Audience::Any, 0x08},
    {0x20, Audience::Any, 0x09},
    {0x100, Audience::Own, 0x0A},
    {0x40000, Audience::Own, 0x0D},
    {0x400 | 0x2000, Audience::Own, 0x0E},
    {0x800, Audience::Own, 0x0F},
    {0x1000, Audience::Own, 0x10},
    {ITEM_CMDFLAG_SETHANDITEM, Audience::Own, 0x12},
    {0x200000, Audience::Any, 0x17},
    {0x4000, Audience::Any, 0x11},
    {0x8000, Audience::Any, 0x14},
}};

// The 21 update command flags and the 8 transient item flags cleared after
// sending.
constexpr std::array<uint32_t, 21> sgcUpdateCmdFlags = {
    0x2,    0x4,    0x8,   0x10,   0x20,   0x40,    0x80,    0x100,   0x40000,  0x400,   0x800,
    0x1000, 0x2000, 0x200, 0x4000, 0x8000, 0x10000, 0x20000, 0x80000, 0x100000, 0x200000};
constexpr std::array<uint32_t, 8> sgcTransientItemFlags = {0x20, 0x2, 0x8, 0x80, 0x40, 0x1, 0x200, 0x40000};

// The rows for the owner alone have their own cases, and there the viewing client is also the
// owner's client, hence ptClient twice. The rows for any client fall to the default case, which
// names the owner by unit. A new owner-only action needs a case here or it goes out in the default
// form.
void sSendRow(const SCMDFLAGROW& tRow, SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem)
{
    switch (tRow.bAction)
    {
    case 0x01:
        SCmdSendItemAction01(ptClient, hOwner, ptClient, hItem, 0);
        break;
    case 0x04:
        SCmdSendItemAction04(ptClient, hOwner, ptClient, hItem, 0);
        break;
    case 0x05:
        SCmdSendOwnedItemAction05(ptClient, hOwner, ptClient, hItem, 0);
        break;
    case 0x0A:
        SCmdSendItemAction0A(ptClient, hOwner, ptClient, hItem, 0);
        break;
    case 0x0D:
        SCmdSendItemAction0D(ptClient, hOwner, ptClient, hItem, 0);
        break;
    case 0x0E:
        SCmdSendItemAction0E(ptClient, hOwner, ptClient, hItem, 0);
        break;
    case 0x0F:
    case 0x10:
    case 0x12:
        SCmdSendItemAction(ptClient, hItem, tRow.bAction, 0);
        break;
    default:
        SCmdSendOwnedItemAction(ptClient, hOwner, hItem, tRow.bAction, 0);
        break;
    }
}

// Clears the marks that lead to a send, but leaves the free flag and UNITFLAG2_UPDATE for the
// caller to handle.
void sResetItem(HUNIT hItem)
{
    hItem->dwFlags2 &= ~(sgcStoreVariant0 | sgcStoreVariant1);
    for (const uint32_t dwMask : sgcUpdateCmdFlags)
    {
        ITEMSDataSetCmdFlags(hItem, dwMask, 0);
    }
    for (const uint32_t dwMask : sgcTransientItemFlags)
    {
        ITEMSSetItemFlag(hItem, dwMask, 0);
    }
}

// The list holds unit ids, not pointers, so an item freed after it was marked gives null here.
// Callers must skip such entries.
HUNIT sFindItem(SGAMEDATA* ptGame, const SINVENTORYIDNODE* ptNode)
{
    return SUnitFindUnit(ptGame, UNIT_ITEM, static_cast<uint32_t>(INVENTORYGetNodeValue(ptNode)));
}

// The update list of a changed item's own inventory (its socketed items).
// A holder that lost its inventory cannot list them: it is passed over with
// a log line rather than stopping the server.
SINVENTORY* sChangedItemInventory(HUNIT hItem, const char* szCaller)
{
    if (hItem->ptInventory == nullptr)
    {
        PaluWriteLog("[%s] changed item %u has no inventory of its own", szCaller, UnitGetId(hItem));
    }
    return hItem->ptInventory;
}

} // namespace

// Picks one update by priority: store bits, then the command flag table, then broken or repaired,
// then changed. It returns at the first rule that applies and clears no marks, so the same item
// can be evaluated again for the next client.
int32_t sInvModeSendItemUpdate(HUNIT hOwner, HUNIT hItem, int32_t, SCLIENT* ptClient)
{
    const HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    SGAMEDATA* ptGame = ClientGetGame(ptClient);
    // The null test keeps a client without a player from counting as the owner when hOwner is null
    // too.
    const bool bOwn = hPlayer != nullptr && hPlayer == hOwner;
    if ((hItem->dwFlags2 & (sgcStoreVariant0 | sgcStoreVariant1)) != 0)
    {
        // With both store bits set the first one wins and 0x38 is sent. The item counts as handled
        // even if this client is not at the store, so no later rule can show it to them.
        const bool bVariant0 = (hItem->dwFlags2 & sgcStoreVariant0) != 0;
        // A store item reaches only the player who is at that store.
        if (ptGame != nullptr && hPlayer != nullptr && SUnitGetInteractUnit(ptGame, hPlayer) == hOwner)
        {
            SCmdSendItemAction0C0B(ptClient, hItem, 0, bVariant0 ? 0x38 : 0x39);
        }
        return 1;
    }
    for (const SCMDFLAGROW& tRow : sgcCmdFlagRows)
    {
        if (ITEMSDataTestCmdFlags(hItem, tRow.dwMask) == 0)
        {
            continue;
        }
        // The row is skipped, not the whole search, so another client can still match a later row.
        // An item with flags 0x40 and 0x10 sends action 0x01 to its owner and 0x08 to everyone
        // else.
        if (tRow.eAudience == Audience::Own && !bOwn)
        {
            continue;
        }
        sSendRow(tRow, ptClient, hOwner, hItem);
        return 1;
    }
    const bool bWorn = UnitGetMode(hItem) == ITEM_MODE_INVBODY;
    // Broken is tested first, so an item with both flags reports the broken one.
    for (const uint32_t dwMask : {ITEMFLAG_BROKEN, ITEMFLAG_REPAIRED})
    {
        const uint32_t dwValue = ITEMSCheckItemFlag(hItem, dwMask, __LINE__, __FILE__);
        if (dwValue == 0)
        {
            continue;
        }
        // Other clients hear about an item's condition while it is worn. Ending here loses nothing
        // for them, since the changed rule below also needs a worn item when the client is not the
        // owner.
        if (!bOwn && !bWorn)
        {
            return 0;
        }
        SCmdSendItemFlags(ptClient, UnitGetType(hOwner), UnitGetId(hOwner), UnitGetId(hItem), dwMask,
                          dwValue);
        return 1;
    }
    if (ITEMSCheckItemFlag(hItem, ITEMFLAG_CHANGED, __LINE__, __FILE__) != 0)
    {
        const int32_t nMode = UnitGetMode(hItem);
        // The owner is sent a changed item while its mode lies between 0 and ITEM_MODE_BELT and
        // the resend block is off; other clients are sent it when it is worn.
        const bool bToOwner = bOwn && nMode <= ITEM_MODE_BELT && nMode >= 0 &&
                              ITEMSCheckItemFlag(hItem, sgcNoOwnerResend, __LINE__, __FILE__) == 0;
        if ((!bOwn && bWorn) || bToOwner)
        {
            SCmdSendOwnedItemAction15(ptClient, hOwner, hItem, 0);
            return 1;
        }
    }
    return 0;
}

// Walks the inventory's update-id list for one client and leaves list and marks untouched.
// InvModeClearItemFlags must therefore wait until the last client has been served, or later
// clients would miss the changes.
void InvModeSendItemUpdates(SGAMEDATA* ptGame, HUNIT hOwner, SCLIENT* ptClient, SINVENTORY* ptInventory)
{
    if (ptInventory == nullptr)
    {
        ptInventory = hOwner->ptInventory;
    }
    // An owner without an inventory stops here when the caller passed none, so such units must be
    // filtered out earlier.
    PALU_ASSERT_TEXT(ptInventory != nullptr, "hInventory");
    for (const SINVENTORYIDNODE* ptNode = INVENTORYGetFirstIdNode(ptInventory); ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        const HUNIT hItem = sFindItem(ptGame, ptNode);
        if (hItem == nullptr)
        {
            continue;
        }
        sInvModeSendItemUpdate(hOwner, hItem, 0, ptClient);
        if ((hItem->dwFlags2 & UNITFLAG2_UPDATE) == 0)
        {
            continue;
        }
        // A changed holder: its socketed items changed with it, and the client
        // learns them through the holder's own update, which carries them.
        SINVENTORY* ptOwn = sChangedItemInventory(hItem, "InvModeSendItemUpdates");
        if (ptOwn == nullptr)
        {
            continue;
        }
        for (const SINVENTORYIDNODE* ptSocket = INVENTORYGetFirstIdNode(ptOwn); ptSocket != nullptr;
             ptSocket = ptSocket->ptNext)
        {
            if (sFindItem(ptGame, ptSocket) != nullptr)
            {
                sInvModeSendItemUpdate(hOwner, hItem, 0, ptClient);
                break;
            }
        }
    }
    // Runs after the item loop and also when the update list was empty.
    if (UnitGetType(hOwner) == UNIT_MONSTER && MonsterGetSpecialClass(hOwner) != 0)
    {
        ITEMSRefreshItemEffects(ptGame, hOwner, 0, 1);
    }
}

// Ends an update round: resets the listed items and their changed socketed items, frees those
// marked for it and empties the lists. A unit without an inventory is left as it is, its changed
// mark included.
void InvModeClearItemFlags(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SINVENTORY* ptInventory = hUnit != nullptr ? hUnit->ptInventory : nullptr;
    if (ptInventory == nullptr)
    {
        return;
    }
    UnitSetUpdateFlags(hUnit, 0);
    for (const SINVENTORYIDNODE* ptNode = INVENTORYGetFirstIdNode(ptInventory); ptNode != nullptr;)
    {
        // The next node is read first because the item may be freed at the end of this pass, after
        // which the current node must not be relied on.
        const SINVENTORYIDNODE* ptNext = ptNode->ptNext;
        const HUNIT hItem = sFindItem(ptGame, ptNode);
        ptNode = ptNext;
        if (hItem == nullptr)
        {
            continue;
        }
        // This has to come before sResetItem, which clears the command flags 0x10, 0x20 and 0x4000
        // and the item flag 0x80 that are tested here.
        if (ITEMSDataTestCmdFlags(hItem, 0x10 | 0x4000) != 0 ||
            (ITEMSDataTestCmdFlags(hItem, 0x20) != 0 &&
             ITEMSCheckItemFlag(hItem, sgcSwapTakenOff, __LINE__, __FILE__) != 0))
        {
            ITEMSSetBodyLocation(hItem, 0);
        }
        sResetItem(hItem);
        if ((hItem->dwFlags2 & UNITFLAG2_UPDATE) != 0)
        {
            UnitSetUpdateFlags(hItem, 0);
            if (SINVENTORY* ptOwn = sChangedItemInventory(hItem, "InvModeClearItemFlags"))
            {
                for (const SINVENTORYIDNODE* ptSocket = INVENTORYGetFirstIdNode(ptOwn); ptSocket != nullptr;
                     ptSocket = ptSocket->ptNext)
                {
                    if (const HUNIT hSocketed = sFindItem(ptGame, ptSocket))
                    {
                        sResetItem(hSocketed);
                    }
                }
                INVENTORYClearIdList(ptOwn);
            }
        }
        // Freeing comes last because the steps above still read the item and its own inventory.
        if (ITEMSDataTestCmdFlags(hItem, sgcCmdFlagFree) != 0)
        {
            ITEMSFreeItem(ptGame, hItem);
        }
    }
    INVENTORYClearIdList(ptInventory);
}

// Resets the marks but does not take the item's id off its owner's update list, so
// InvModeHasPendingUpdates still counts it.
void InvModeResetItemFlags(int32_t, HUNIT hItem)
{
    if (hItem != nullptr)
    {
        sResetItem(hItem);
    }
}

BOOL InvModeHasPendingUpdates(SGAMEDATA* ptGame, HUNIT hUnit)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    if ((hUnit->dwFlags2 & sgcTradeMarks) != 0)
    {
        return 1;
    }
    if (hUnit->ptInventory == nullptr)
    {
        return 0;
    }
    for (const SINVENTORYIDNODE* ptNode = INVENTORYGetFirstIdNode(hUnit->ptInventory); ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        // Ids that no longer lead to an item do not count: a list holding nothing but such ids
        // answers 0.
        if (sFindItem(ptGame, ptNode) != nullptr)
        {
            return 1;
        }
    }
    return 0;
}
