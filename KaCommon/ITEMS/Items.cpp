// The item data record: allocation with the item unit, release, and the
// accessors with their neutral answers for units that are not items.
#include "KaCommon/ITEMS/Items.h"

#include <cstring>
#include <type_traits>

#include "KaCommon/INVENTORY/Inventory.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// Creates and releases the record behind an item unit and gives field-level access to it. Most
// accessors go through ITEMSGetItemData, so they accept a handle that is null or not an item; a
// few go through sItemsAssertData and demand a real record. ITEMSDataInit must run before a record
// can hold anything, and ITEMSFreeItemData ends its life, after which the accessors see no data
// again. The two flag words share one bit helper, and the magic affix arrays share a pair of
// slot-checked helpers.
constexpr uint32_t sgcNoOwnerId = 0xFFFFFFFF;

// The record of an item for the accessors that assert instead of answering
// a neutral value.
SITEMDATA* sItemsAssertData(HUNIT hItem)
{
    // The order matters: the handle is checked before its type is read, and the type before
    // uTypeData is read as item data.
    PALU_ASSERT(hItem);
    PALU_ASSERT(UnitGetType(hItem) == UNIT_ITEM);
    SITEMDATA* ptItemData = hItem->uTypeData.ptItemData;
    PALU_ASSERT(ptItemData);
    return ptItemData;
}

// The slot is signed, so both ends need a test: -1 and 3 are refused, 0 and 2 pass.
constexpr bool sItemsIsAffixSlot(int32_t nSlot)
{
    return nSlot >= 0 && nSlot < ITEMS_MAGIC_AFFIX_SLOTS;
}

// The null-handle policy of the accessors: a field read answers tNeutral and
// a field write does nothing for a null unit, a unit of another type or an
// item without data.
template <typename T> T sItemsGet(HUNIT hItem, T SITEMDATA::*pField, std::type_identity_t<T> tNeutral = T{})
{
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    return ptItemData != nullptr ? ptItemData->*pField : tNeutral;
}

// In this and in sItemsGet, type_identity_t keeps the value out of template deduction, so T comes
// from the field alone. That lets ITEMQUALITY_NORMAL convert to the int32_t of nQuality and a
// plain 1 to the uint8_t of nEarLevel.
template <typename T> void sItemsSet(HUNIT hItem, T SITEMDATA::*pField, std::type_identity_t<T> tValue)
{
    if (SITEMDATA* ptItemData = ITEMSGetItemData(hItem))
    {
        ptItemData->*pField = tValue;
    }
}

// A slot of an affix array: 0 and no write outside slots 0..2.
uint16_t sItemsGetSlot(HUNIT hItem, uint16_t (SITEMDATA::*pawField)[ITEMS_MAGIC_AFFIX_SLOTS], int32_t nSlot)
{
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    // Both tests must hold before the array is indexed. The 0 for a bad slot cannot be told from a
    // stored 0.
    return ptItemData != nullptr && sItemsIsAffixSlot(nSlot) ? (ptItemData->*pawField)[nSlot] : 0;
}

void sItemsSetSlot(HUNIT hItem, uint16_t (SITEMDATA::*pawField)[ITEMS_MAGIC_AFFIX_SLOTS], int32_t nSlot,
                   uint16_t wId)
{
    SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    if (ptItemData != nullptr && sItemsIsAffixSlot(nSlot))
    {
        (ptItemData->*pawField)[nSlot] = wId;
    }
}

// Bits outside the mask keep their value, and the mask may name several bits. With flags 0x810 and
// mask 0x800, clearing leaves 0x10 and setting leaves 0x810.
void sItemsChangeBits(uint32_t* pdwFlags, uint32_t dwMask, BOOL bSet)
{
    if (bSet)
    {
        *pdwFlags |= dwMask;
    }
    else
    {
        *pdwFlags &= ~dwMask;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Allocation and release
// ---------------------------------------------------------------------------

void ITEMSDataInit(HPALUPOOL hPool, HUNIT hItem)
{
    if (hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM)
    {
        return;
    }
    // A record pointer already in the unit is not looked at, so this call is for a unit that has
    // no record yet.
    auto* ptItemData =
        static_cast<SITEMDATA*>(PaluAllocPoolMemory(hPool, sizeof(SITEMDATA), __FILE__, __LINE__));
    if (ptItemData == nullptr)
    {
        // The memset below writes through the pointer, so this path counts on the fatal error not
        // returning.
        PaluFatalError("Out of Memory in ITEMSDataInit()", __FILE__, __LINE__);
    }
    // The zero fill leaves tNode without an owner inventory, which lets ITEMSFreeItemData skip the
    // unlink for an item that was never placed. Zero is not the neutral answer of every getter:
    // until they are set, quality reads 0 and the page bytes read 0, not ITEMS_NO_PAGE.
    std::memset(ptItemData, 0, sizeof(SITEMDATA));
    // Must follow the memset, which would otherwise wipe it to 0.
    ptItemData->dwOwnerId = sgcNoOwnerId;
    hItem->uTypeData.ptItemData = ptItemData;
}

void ITEMSFreeItemData(HPALUPOOL hPool, HUNIT hItem)
{
    SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    if (ptItemData == nullptr)
    {
        return;
    }
    // The list links sit inside the record, so the item has to leave its inventory while the
    // record still exists; freed first, its neighbours would keep pointing at an item without
    // links.
    if (ptItemData->tNode.ptOwnerInventory != nullptr)
    {
        INVENTORYUnlinkItem(hItem);
    }
    // The pool has to be the one the record was allocated from in ITEMSDataInit.
    PaluFreePoolMemory(hPool, ptItemData, __FILE__, __LINE__);
    // With the pointer cleared, a second release returns early and the getters fall back to their
    // neutral answers.
    hItem->uTypeData.ptItemData = nullptr;
}

// ---------------------------------------------------------------------------
// Quality, seeds and owner
// ---------------------------------------------------------------------------

int32_t ITEMSGetItemQuality(HUNIT hItem)
{
    // NORMAL stands in for a missing record only; a record whose quality was never set answers its
    // stored 0.
    return sItemsGet(hItem, &SITEMDATA::nQuality, ITEMQUALITY_NORMAL);
}

void ITEMSSetItemQuality(HUNIT hItem, int32_t nQuality)
{
    sItemsSet(hItem, &SITEMDATA::nQuality, nQuality);
}

SSEED* ITEMSGetSeed(HUNIT hItem)
{
    SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    // The pointer leads into the record itself, so the caller can advance the seed in place, but
    // must not keep it past ITEMSFreeItemData.
    return ptItemData != nullptr ? &ptItemData->tSeed : nullptr;
}

void ITEMSInitSeed(HUNIT hItem)
{
    if (SITEMDATA* ptItemData = ITEMSGetItemData(hItem))
    {
        // Touches tSeed alone; dwInitSeed keeps its value and has its own setter.
        SeedInitDefault(&ptItemData->tSeed);
    }
}

uint32_t ITEMSGetInitSeed(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::dwInitSeed);
}

void ITEMSSetInitSeed(HUNIT hItem, uint32_t dwInitSeed)
{
    // Stricter than the getter above: reading without a record gives 0, writing without one
    // asserts.
    sItemsAssertData(hItem)->dwInitSeed = dwInitSeed;
}

uint32_t ITEMSGetOwnerId(HUNIT hItem)
{
    return sItemsAssertData(hItem)->dwOwnerId;
}

void ITEMSSetOwnerId(HUNIT hItem, uint32_t dwOwnerId)
{
    sItemsAssertData(hItem)->dwOwnerId = dwOwnerId;
}

// ---------------------------------------------------------------------------
// Item flags and command flags
// ---------------------------------------------------------------------------

uint32_t ITEMSCheckItemFlag(HUNIT hItem, uint32_t dwMask, int, const char*)
{
    // The line and file parameters are unnamed and play no part in the result. The answer is the
    // masked bits, not 0 or 1: flags 0x810 with ITEMFLAG_IDENTIFIED give 0x10, and a mask of
    // several bits gives nonzero as soon as one of them is set.
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    return ptItemData != nullptr ? ptItemData->dwItemFlags & dwMask : 0;
}

void ITEMSSetItemFlag(HUNIT hItem, uint32_t dwMask, BOOL bSet)
{
    if (SITEMDATA* ptItemData = ITEMSGetItemData(hItem))
    {
        sItemsChangeBits(&ptItemData->dwItemFlags, dwMask, bSet);
    }
}

uint32_t ITEMSGetItemFlags(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::dwItemFlags);
}

uint32_t ITEMSIsEthereal(HUNIT hItem)
{
    // A set flag comes back as 0x400000, so test it against zero; comparing with 1 or narrowing to
    // a byte loses it.
    return ITEMSGetItemFlags(hItem) & ITEMFLAG_ETHEREAL;
}

uint32_t ITEMSDataTestCmdFlags(HUNIT hItem, uint32_t dwMask)
{
    return ITEMSDataGetCmdFlags(hItem) & dwMask;
}

void ITEMSDataSetCmdFlags(HUNIT hItem, uint32_t dwMask, BOOL bSet)
{
    if (SITEMDATA* ptItemData = ITEMSGetItemData(hItem))
    {
        // Same bit logic as the item flags but a separate word, so masks of one must not be used
        // on the other.
        sItemsChangeBits(&ptItemData->dwCmdFlags, dwMask, bSet);
    }
}

uint32_t ITEMSDataGetCmdFlags(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::dwCmdFlags);
}

uint32_t ITEMSTestFlagBits(uint32_t dwFlags, uint32_t dwMask)
{
    return dwFlags & dwMask;
}

void ITEMSUpdateFlagBits(uint32_t* pdwFlags, uint32_t dwMask, BOOL bSet)
{
    // The null test belongs here because sItemsChangeBits dereferences at once; the other callers
    // pass the address of a field.
    if (pdwFlags != nullptr)
    {
        sItemsChangeBits(pdwFlags, dwMask, bSet);
    }
}

// ---------------------------------------------------------------------------
// File index, level and version
// ---------------------------------------------------------------------------

int32_t ITEMSGetFileIndex(HUNIT hItem)
{
    // A stored -1 is a valid answer, meaning no row. Callers unsure of the record must check
    // ITEMSGetItemData first, as ITEMSGetItemColor does.
    return sItemsAssertData(hItem)->nFileIndex;
}

void ITEMSSetFileIndex(HUNIT hItem, int32_t nFileIndex)
{
    sItemsAssertData(hItem)->nFileIndex = nFileIndex;
}

int32_t ITEMSGetItemLevel(HUNIT hItem)
{
    SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    if (ptItemData == nullptr)
    {
        return 1;
    }
    // This getter can write: a zero-filled record has level 0, and the first read turns it into a
    // stored 1. Hence the non-const pointer.
    if (ptItemData->nItemLevel <= 0)
    {
        ptItemData->nItemLevel = 1;
    }
    return ptItemData->nItemLevel;
}

void ITEMSSetItemLevel(HUNIT hItem, int32_t nItemLevel)
{
    if (SITEMDATA* ptItemData = ITEMSGetItemData(hItem))
    {
        // 0 and -5 are both stored as 1, while 12 stays 12; there is no upper limit.
        ptItemData->nItemLevel = nItemLevel > 0 ? nItemLevel : 1;
    }
}

uint16_t ITEMSGetVersion(HUNIT hItem)
{
    return sItemsAssertData(hItem)->wVersion;
}

void ITEMSSetVersion(HUNIT hItem, uint16_t wVersion)
{
    sItemsAssertData(hItem)->wVersion = wVersion;
}

// ---------------------------------------------------------------------------
// Affixes
// ---------------------------------------------------------------------------

uint16_t ITEMSGetRarePrefix(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::wRarePrefix);
}

void ITEMSSetRarePrefix(HUNIT hItem, uint16_t wId)
{
    sItemsSet(hItem, &SITEMDATA::wRarePrefix, wId);
}

uint16_t ITEMSGetRareSuffix(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::wRareSuffix);
}

void ITEMSSetRareSuffix(HUNIT hItem, uint16_t wId)
{
    sItemsSet(hItem, &SITEMDATA::wRareSuffix, wId);
}

uint16_t ITEMSGetAutoAffix(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::wAutoAffix);
}

void ITEMSSetAutoAffix(HUNIT hItem, uint16_t wId)
{
    sItemsSet(hItem, &SITEMDATA::wAutoAffix, wId);
}

uint16_t ITEMSGetMagicPrefix(HUNIT hItem, int32_t nSlot)
{
    return sItemsGetSlot(hItem, &SITEMDATA::wMagicPrefix, nSlot);
}

void ITEMSSetMagicPrefix(HUNIT hItem, uint16_t wId, int32_t nSlot)
{
    // The public setters take the id before the slot and the helper takes them the other way
    // round. Both are integers, so a swapped pair would compile without an error.
    sItemsSetSlot(hItem, &SITEMDATA::wMagicPrefix, nSlot, wId);
}

uint16_t ITEMSGetMagicSuffix(HUNIT hItem, int32_t nSlot)
{
    return sItemsGetSlot(hItem, &SITEMDATA::wMagicSuffix, nSlot);
}

void ITEMSSetMagicSuffix(HUNIT hItem, uint16_t wId, int32_t nSlot)
{
    sItemsSetSlot(hItem, &SITEMDATA::wMagicSuffix, nSlot, wId);
}

// ---------------------------------------------------------------------------
// Location, pages, ear and graphics
// ---------------------------------------------------------------------------

uint8_t ITEMSGetBodyLocation(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::nBodyLoc, INVBODYLOC_NONE);
}

void ITEMSSetBodyLocation(HUNIT hItem, uint8_t nBodyLoc)
{
    sItemsSet(hItem, &SITEMDATA::nBodyLoc, nBodyLoc);
}

uint8_t ITEMSGetInvPage(HUNIT hItem)
{
    // 0xFF keeps a missing record apart from page 0, which is a real value of this field.
    return sItemsGet(hItem, &SITEMDATA::nInvPage, ITEMS_NO_PAGE);
}

void ITEMSSetInvPage(HUNIT hItem, uint8_t nPage)
{
    sItemsSet(hItem, &SITEMDATA::nInvPage, nPage);
}

uint8_t ITEMSGetSourcePage(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::nSourcePage, ITEMS_NO_PAGE);
}

void ITEMSSetSourcePage(HUNIT hItem, uint8_t nPage)
{
    sItemsSet(hItem, &SITEMDATA::nSourcePage, nPage);
}

uint8_t ITEMSGetPrevInvPage(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::nPrevInvPage, ITEMS_NO_PAGE);
}

void ITEMSSetPrevInvPage(HUNIT hItem, uint8_t nPage)
{
    sItemsSet(hItem, &SITEMDATA::nPrevInvPage, nPage);
}

uint8_t ITEMSGetEarLevel(HUNIT hItem)
{
    // The 1 covers a missing record only; unlike the item level, a stored 0 is returned as it is.
    return sItemsGet(hItem, &SITEMDATA::nEarLevel, 1);
}

void ITEMSSetEarLevel(HUNIT hItem, uint8_t nLevel)
{
    sItemsSet(hItem, &SITEMDATA::nEarLevel, nLevel);
}

uint8_t ITEMSGetInvGfxIndex(HUNIT hItem)
{
    return sItemsGet(hItem, &SITEMDATA::nInvGfxIdx);
}

void ITEMSSetInvGfxIndex(HUNIT hItem, uint8_t nIndex)
{
    sItemsSet(hItem, &SITEMDATA::nInvGfxIdx, nIndex);
}

// ---------------------------------------------------------------------------
// Owner name and owner data
// ---------------------------------------------------------------------------

char* ITEMSGetOwnerName(HUNIT hItem)
{
    SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    // Hands out the record's own buffer, not a copy: it is valid until the record is freed.
    // Without a record the answer is null, not an empty text, so callers must test it.
    return ptItemData != nullptr ? ptItemData->szOwnerName : nullptr;
}

void ITEMSSetOwnerName(HUNIT hItem, const char* szName)
{
    if (SITEMDATA* ptItemData = ITEMSGetItemData(hItem))
    {
        // Player names keep within 15 characters; a longer text is cut so
        // that the field always ends in its terminator.
        TesselCopyString(ptItemData->szOwnerName, szName, sizeof(ptItemData->szOwnerName));
    }
}

void ITEMSGetOwnerData(HUNIT hItem, uint32_t* pdwDataA, uint32_t* pdwDataB)
{
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    // Each output is written whenever its pointer is given, even without a record, so callers need
    // not preset it.
    if (pdwDataA != nullptr)
    {
        *pdwDataA = ptItemData != nullptr ? ptItemData->dwOwnerDataA : 0;
    }
    if (pdwDataB != nullptr)
    {
        *pdwDataB = ptItemData != nullptr ? ptItemData->dwOwnerDataB : 0;
    }
}

void ITEMSSetOwnerData(HUNIT hItem, uint32_t dwDataA, uint32_t dwDataB)
{
    if (SITEMDATA* ptItemData = ITEMSGetItemData(hItem))
    {
        ptItemData->dwOwnerDataA = dwDataA;
        ptItemData->dwOwnerDataB = dwDataB;
    }
}
