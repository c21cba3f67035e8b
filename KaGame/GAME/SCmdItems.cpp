// Server command builders about items: item stats, notices and flags, and the
// item actions that carry an item in the item bit format.
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Each builder fills a local packet buffer and queues it for the client passed as ptClient. The
// stat, notice and flag commands have a fixed length, while the item actions serialize the item
// behind a header and carry their own length. Numbered wrappers pick the action byte and the plain
// or owned form, then end in SCmdSendItemAction or SCmdSendOwnedItemAction. Both of these send the
// carrier first and then its socketed items, which re-enter the owned form. Item flags and
// sometimes the inventory page are changed on the live item during the write and put back
// afterwards, so the item must not be read elsewhere in between.
constexpr int SCMD_ITEMSTAT_BITS = SCMD_ITEMSTAT_LENGTH - 2;
constexpr uint8_t ITEMACTION_SOCKETED = 0x13;
constexpr uint32_t ALL_ITEM_FLAGS = 0xFFFFFFFF;

// A value as a size code and the value: 0 and 8 bits up to 255, else 1 and
// then 0 and 16 bits up to 0xFFFF, or 1 and 32 bits.
void sWriteSized(SBITBUFFER* ptBits, uint32_t dwValue)
{
    // The size code keeps small values short: 200 takes 9 bits, 300 takes 18 (1, 0 and 16 bits)
    // and 70000 takes 34 (1, 1 and 32 bits). A reader has to test the code bits in this same
    // order.
    if (dwValue <= 0xFF)
    {
        PaluWriteBits(ptBits, 0, 1);
        PaluWriteBits(ptBits, dwValue, 8);
        return;
    }
    PaluWriteBits(ptBits, 1, 1);
    if (dwValue <= 0xFFFF)
    {
        PaluWriteBits(ptBits, 0, 1);
        PaluWriteBits(ptBits, dwValue, 16);
        return;
    }
    PaluWriteBits(ptBits, 1, 1);
    PaluWriteBits(ptBits, dwValue, 32);
}

// Writes the item in the bit format after the header, with the caller's
// flag bits set on the item for the write only. Returns the bytes used.
uint32_t sWriteItem(HUNIT hItem, uint32_t dwFlags, uint8_t* pData, uint32_t nLimit)
{
    // The whole flag word is saved, not just the bits in dwFlags, because the item may already
    // carry some of them.
    const uint32_t dwSaved = ITEMSGetItemFlags(hItem);
    ITEMSSetItemFlag(hItem, dwFlags, 1);
    const uint32_t nBytes = ITEMSWriteToBitStream(hItem, pData, nLimit, 0, 0, 0);
    // Clearing everything and then setting the saved word restores the exact state. With flags
    // 0x10 and dwFlags 0x30, clearing only 0x30 would lose the item's own 0x10. There is no early
    // return before this, so a failed write restores the flags too.
    ITEMSSetItemFlag(hItem, ALL_ITEM_FLAGS, 0);
    ITEMSSetItemFlag(hItem, dwSaved, 1);
    return nBytes;
}

// The socketed items of a carrier follow it as owned items.
void sSendSocketedItems(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags)
{
    // The caller's NOSOCKETS bit suppresses the whole chain, and an item without an inventory has
    // nothing to follow it.
    if ((dwFlags & SCMD_ITEMFLAG_NOSOCKETS) != 0 || hItem->ptInventory == nullptr)
    {
        return;
    }
    for (HUNIT hSocketed = INVENTORYGetFirstItem(hItem->ptInventory); hSocketed != nullptr;
         hSocketed = INVENTORYGetNextItem(hSocketed))
    {
        // dwFlags is passed on with the SOCKETED bit added, and the carrier is named as owner. The
        // call comes back to this function for the socketed item, so an item nested deeper would
        // be sent as well.
        SCmdSendOwnedItemAction(ptClient, hItem, hSocketed, ITEMACTION_SOCKETED,
                                dwFlags | SCMD_ITEMFLAG_SOCKETED);
    }
}

// A null unit or a null client passes the check. A unit that is not a player has no client in
// SCmdGetPlayerClient, so together with a non-null client it fails.
void sCheckOwnerClient(HUNIT hUnit, SCLIENT* hClient)
{
    PALU_ASSERT_TEXT(hUnit == nullptr || hClient == nullptr || SCmdGetPlayerClient(hUnit) == hClient,
                     "UnitGetClient(hUnit) == hClient");
}

// Sends with the item's previous inventory page as its page, then restores it.
void sSendOnPreviousPage(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint8_t bAction, uint32_t dwFlags,
                         bool bOwned)
{
    // The item is serialized inside the send call, so the page swap has to enclose that call. The
    // current page is kept first because the next line overwrites it. Socketed items sent along
    // keep their own pages.
    const uint8_t nPage = ITEMSGetInvPage(hItem);
    ITEMSSetInvPage(hItem, ITEMSGetPrevInvPage(hItem));
    if (bOwned)
    {
        SCmdSendOwnedItemAction(ptClient, hOwner, hItem, bAction, dwFlags);
    }
    else
    {
        SCmdSendItemAction(ptClient, hItem, bAction, dwFlags);
    }
    ITEMSSetInvPage(hItem, nPage);
}

} // namespace

// Sends one stat value of an item as a bit stream behind two header bytes, the command id and the
// used length. hItem may be null, in which case the no-unit id goes out in the 32-bit form.
void SCmdSendItemStat(SCLIENT* ptClient, HUNIT hItem, BOOL bFlag, int32_t nStat, uint32_t dwValue,
                      uint16_t wParam)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_ITEMSTAT>] = {SCMD_ITEMSTAT};
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, bPacket + 2, SCMD_ITEMSTAT_BITS);
    const uint32_t dwItemId = hItem != nullptr ? UnitGetId(hItem) : SCMD_NO_UNIT_ID;
    if (hItem != nullptr && dwItemId < 256)
    {
        // These are the same 9 bits that sWriteSized gives for a small value, so the reader needs
        // one decoding for both branches.
        PaluWriteBits(&tBits, 0, 1);
        PaluWriteBits(&tBits, dwItemId, 8);
    }
    else
    {
        // Ids from 256 on (and -1 for none) take the 16- or 32-bit form.
        sWriteSized(&tBits, dwItemId);
    }
    PaluWriteBits(&tBits, bFlag ? 1 : 0, 1);
    // Nine bits hold stat ids from 0 to 511.
    PaluWriteBits(&tBits, static_cast<uint32_t>(nStat), 9);
    sWriteSized(&tBits, dwValue);
    // One size bit is enough here because wParam never exceeds 16 bits: 255 is written as 0 and 8
    // bits, 256 as 1 and 16 bits.
    PaluWriteBits(&tBits, wParam > 0xFF ? 1 : 0, 1);
    PaluWriteBits(&tBits, wParam, wParam > 0xFF ? 16 : 8);
    // The used size is known only after the last write. It counts the two header bytes, while the
    // packet is still queued at the full table length with zeros behind the bits.
    SCmdPutByte(bPacket, 1, PaluGetBitBufferSize(&tBits) + 2);
    SCmdQueueFixed(ptClient, bPacket);
}

// When bFlag is set, byte 1 becomes 0xFF and bByte is ignored, so a reader cannot tell this from a
// bByte of 0xFF.
void SCmdSendItemNotice(SCLIENT* ptClient, BOOL bFlag, uint8_t bByte, uint32_t dwItemId, uint16_t wWord)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_ITEMNOTICE>] = {SCMD_ITEMNOTICE,
                                                     static_cast<uint8_t>(bFlag ? 0xFF : bByte)};
    SCmdPutDword(bPacket, 2, dwItemId);
    SCmdPutWord(bPacket, 6, wWord);
    SCmdQueueFixed(ptClient, bPacket);
}

// The unit reference takes bytes 1 to 5, a type and an id, which is why the item id starts at 6.
// Mask and value follow as separate dwords.
void SCmdSendItemFlags(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint32_t dwItemId,
                       uint32_t dwMask, uint32_t dwValue)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_ITEMFLAGS>] = {SCMD_ITEMFLAGS};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutDword(bPacket, 6, dwItemId);
    SCmdPutDword(bPacket, 10, dwMask);
    SCmdPutDword(bPacket, 14, dwValue);
    SCmdQueueFixed(ptClient, bPacket);
}

// hItem must not be null. If the item cannot be written, its socketed items are not sent either,
// since they would name a carrier the client was not told about.
void SCmdSendItemAction(SCLIENT* ptClient, HUNIT hItem, uint8_t bAction, uint32_t dwFlags)
{
    PALU_ASSERT_TEXT(hItem != nullptr, "hUnit");
    uint8_t bPacket[SCMD_ITEM_PACKET_MAX] = {SCMD_ITEMACTION, bAction};
    // The item is written before the header is complete because the length byte depends on the
    // bytes it used.
    const uint32_t nBytes =
        sWriteItem(hItem, dwFlags, bPacket + SCMD_ITEM_HEADER, SCMD_ITEM_PACKET_MAX - SCMD_ITEM_HEADER);
    if (nBytes == 0)
    {
        // The item did not fit or could not be written: nothing half-made goes out.
        return;
    }
    const int nLen = SCMD_ITEM_HEADER + static_cast<int>(nBytes);
    SCmdPutByte(bPacket, 2, static_cast<uint32_t>(nLen));
    // The component is taken relative to the receiving client's own player, whereas the owned form
    // takes it relative to hOwner.
    SCmdPutByte(bPacket, 3,
                static_cast<uint32_t>(UnitGetItemComponent(ClientGetPlayerUnit(ptClient, 0), hItem)));
    SCmdPutDword(bPacket, 4, UnitGetId(hItem));
    SCmdQueuePacket(ptClient, bPacket, nLen);
    // Must come after the carrier is queued, because the packets that follow refer to it by id as
    // their owner.
    sSendSocketedItems(ptClient, hItem, dwFlags);
}

// Same scheme as SCmdSendItemAction, with a unit reference to the owner at byte 8 and so a longer
// header. A null owner is written as the no-unit type and id.
void SCmdSendOwnedItemAction(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint8_t bAction, uint32_t dwFlags)
{
    PALU_ASSERT_TEXT(hItem != nullptr, "hUnit");
    uint8_t bPacket[SCMD_ITEM_PACKET_MAX] = {SCMD_OWNEDITEMACTION, bAction};
    const uint32_t nBytes = sWriteItem(hItem, dwFlags, bPacket + SCMD_OWNED_ITEM_HEADER,
                                       SCMD_ITEM_PACKET_MAX - SCMD_OWNED_ITEM_HEADER);
    if (nBytes == 0)
    {
        // An item of more than 239 bytes does not fit the packet: not sent.
        return;
    }
    const int nLen = SCMD_OWNED_ITEM_HEADER + static_cast<int>(nBytes);
    SCmdPutByte(bPacket, 2, static_cast<uint32_t>(nLen));
    SCmdPutByte(bPacket, 3, static_cast<uint32_t>(UnitGetItemComponent(hOwner, hItem)));
    SCmdPutDword(bPacket, 4, UnitGetId(hItem));
    if (hOwner != nullptr)
    {
        SCmdPutUnitRef(bPacket, 8, static_cast<uint32_t>(UnitGetType(hOwner)), UnitGetId(hOwner));
    }
    else
    {
        SCmdPutUnitRef(bPacket, 8, SCMD_NO_UNIT_TYPE, SCMD_NO_UNIT_ID);
    }
    SCmdQueuePacket(ptClient, bPacket, nLen);
    sSendSocketedItems(ptClient, hItem, dwFlags);
}

// ---------------------------------------------------------------------------
// Item action wrappers
// ---------------------------------------------------------------------------

void SCmdSendItemAction00(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendItemAction(ptClient, hItem, 0x00, dwFlags);
}

// hUnit and hClient serve only the consistency check; the packet goes to ptClient. An item with a
// static path has its coordinates zeroed before it is written, and unlike the page swap this
// change stays on the item.
void SCmdSendItemAction01(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags)
{
    sCheckOwnerClient(hUnit, hClient);
    if (hItem != nullptr && hItem->ptStaticPath != nullptr)
    {
        UnitSetStaticX(hItem, 0);
        UnitSetStaticY(hItem, 0);
    }
    SCmdSendItemAction(ptClient, hItem, 0x01, dwFlags);
}

void SCmdSendItemAction02(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags)
{
    sCheckOwnerClient(hUnit, hClient);
    SCmdSendItemAction(ptClient, hItem, 0x02, dwFlags);
}

void SCmdSendItemAction03(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags)
{
    sCheckOwnerClient(hUnit, hClient);
    SCmdSendItemAction(ptClient, hItem, 0x03, dwFlags);
}

void SCmdSendItemAction04(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags)
{
    sCheckOwnerClient(hUnit, hClient);
    SCmdSendItemAction(ptClient, hItem, 0x04, dwFlags);
}

// hUnit is both the checked player and the owner named in the packet. The previous page must still
// be the one to report when this is called.
void SCmdSendOwnedItemAction05(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem,
                               uint32_t dwFlags)
{
    sCheckOwnerClient(hUnit, hClient);
    sSendOnPreviousPage(ptClient, hUnit, hItem, 0x05, dwFlags, true);
}

void SCmdSendOwnedItemAction06(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x06, dwFlags);
}

void SCmdSendOwnedItemAction07(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x07, dwFlags);
}

void SCmdSendOwnedItemAction08(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x08, dwFlags);
}

void SCmdSendOwnedItemAction09(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x09, dwFlags);
}

void SCmdSendItemAction0A(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags)
{
    sCheckOwnerClient(hUnit, hClient);
    SCmdSendItemAction(ptClient, hItem, 0x0A, dwFlags);
}

// Code 0x38 sends action 0x0B and 0x39 sends 0x0C; any other code sends nothing.
void SCmdSendItemAction0C0B(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags, int32_t nCode)
{
    // An unidentified magic or better item is written in its unidentified
    // form by the item writer itself (its identified flag is clear).
    if (nCode == 0x38)
    {
        SCmdSendItemAction(ptClient, hItem, 0x0B, dwFlags);
    }
    else if (nCode == 0x39)
    {
        // Only 0x0C reports the previous page. The plain form has no owner field, so the null
        // owner is never used.
        sSendOnPreviousPage(ptClient, nullptr, hItem, 0x0C, dwFlags, false);
    }
}

void SCmdSendItemAction0D(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags)
{
    sCheckOwnerClient(hUnit, hClient);
    SCmdSendItemAction(ptClient, hItem, 0x0D, dwFlags);
}

void SCmdSendItemAction0E(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags)
{
    sCheckOwnerClient(hUnit, hClient);
    SCmdSendItemAction(ptClient, hItem, 0x0E, dwFlags);
}

void SCmdSendItemAction0F(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendItemAction(ptClient, hItem, 0x0F, dwFlags);
}

void SCmdSendItemAction10(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendItemAction(ptClient, hItem, 0x10, dwFlags);
}

void SCmdSendItemAction12(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendItemAction(ptClient, hItem, 0x12, dwFlags);
}

// 0x11 uses the owned form although its neighbours 0x10 and 0x12 use the plain one, so the form
// cannot be told from the order of the numbers.
void SCmdSendOwnedItemAction11(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x11, dwFlags);
}

// The wrappers skip 0x13 because sSendSocketedItems uses that action for the items inside a
// carrier.
void SCmdSendOwnedItemAction14(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x14, dwFlags);
}

void SCmdSendOwnedItemAction15(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x15, dwFlags);
}

void SCmdSendOwnedItemAction16(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x16, dwFlags);
}

void SCmdSendOwnedItemAction17(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags)
{
    SCmdSendOwnedItemAction(ptClient, hOwner, hItem, 0x17, dwFlags);
}
