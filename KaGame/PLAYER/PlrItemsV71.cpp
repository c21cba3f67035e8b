// The item lists of version 71 character saves: item records in four
// bit-packed forms (fixed, fixed ear, versioned, compact versioned), each
// re-created with its stored seeds and values and placed by its mode. The
// records come from outside: each must lie within the data, and an item that
// is created but not placed is freed.
#include <algorithm>
#include <cstring>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// These three bits of a record's leading flags choose its form. Without VERSIONED the record is
// fixed and COMPACT is not looked at; EAR is ignored in the versioned form that is not compact.
constexpr uint32_t OLDITEM_VERSIONED = 0x100000;
constexpr uint32_t OLDITEM_COMPACT = 0x200000;
constexpr uint32_t OLDITEM_EAR = 0x10000;
// Both fixed layouts fill this size: an ordinary item takes 195 bits and an ear with a full name
// 196, and each needs 25 bytes.
constexpr int32_t OLDITEM_FIXED_SIZE = 25;
constexpr int32_t OLDITEM_NAME_CHARS = 16;
// Item codes hold four characters with the first in the lowest byte, padded with spaces, which
// makes this 0x20726165.
constexpr uint32_t OLDITEM_EAR_CODE = 'e' | 'a' << 8 | 'r' << 16 | ' ' << 24;
// Results of PlrReadItemListV71: 0 for success, otherwise whether a socketed item, a corpse item
// or the data itself stopped the reading.
constexpr int32_t OLDLIST_OK = 0;
constexpr int32_t OLDLIST_SOCKET = 12;
constexpr int32_t OLDLIST_CORPSE = 13;
constexpr int32_t OLDLIST_DATA = 14;

// One parsed record.
struct SOLDITEM
{
    uint32_t dwFlags;
    // Negative when the record's item is unknown to the current tables; sCreateOldItem then makes
    // nothing.
    int32_t nItemIndex;
    uint16_t wVersion;
    int32_t nBodyLoc;
    // The number of socketed records that follow this one in the list. It stays 0 for ears and
    // compact records, which do not store it.
    int32_t nSocketed;
    int32_t nLevel;
    int32_t nMode;
    int32_t nQuality;
    int32_t nQuantity;
    int32_t nDurability;
    int32_t nMaxDurability;
    int32_t nX;
    int32_t nY;
    int32_t nFileIndex;
    uint32_t dwUnitSeed;
    uint32_t dwItemSeed;
    int32_t nPage;
    uint8_t bEarLevel;
    // One more than the stored characters, for the terminator.
    char szOwner[OLDITEM_NAME_CHARS + 1];
};

// The owner name of an ear: 7-bit characters; the fixed form ends after
// the first 0, the compact form reads all of them. Always terminated.
void sReadEarName(SBITBUFFER* ptBits, SOLDITEM* ptItem, BOOL bAll)
{
    for (int32_t i = 0; i < OLDITEM_NAME_CHARS; ++i)
    {
        const auto cChar = static_cast<char>(PaluReadBits(ptBits, 7));
        ptItem->szOwner[i] = cChar;
        if (cChar == '\0' && !bAll)
        {
            // Stopping early is harmless in the fixed form, whose size is a constant. The compact
            // form's size is measured from the bits read, so there all 112 bits must be taken.
            break;
        }
    }
    ptItem->szOwner[OLDITEM_NAME_CHARS] = '\0';
}

// The 133 bits shared by the fixed and the full versioned forms. The order and widths are the file
// format, so no read can be moved or resized.
void sReadCommonTail(SBITBUFFER* ptBits, SOLDITEM* ptItem)
{
    ptItem->nMode = static_cast<int32_t>(PaluReadBits(ptBits, 3));
    ptItem->nQuality = static_cast<int32_t>(PaluReadBits(ptBits, 4));
    ptItem->nQuantity = PaluReadSignedBits(ptBits, 20);
    ptItem->nDurability = static_cast<int32_t>(PaluReadBits(ptBits, 8));
    ptItem->nMaxDurability = static_cast<int32_t>(PaluReadBits(ptBits, 8));
    ptItem->nX = static_cast<int32_t>(PaluReadBits(ptBits, 5));
    ptItem->nY = static_cast<int32_t>(PaluReadBits(ptBits, 3));
    // Signed, so ten set bits give -1 and not 1023.
    ptItem->nFileIndex = PaluReadSignedBits(ptBits, 10);
    ptItem->dwUnitSeed = PaluReadBits(ptBits, 32);
    ptItem->dwItemSeed = PaluReadBits(ptBits, 32);
    ptItem->nPage = static_cast<int32_t>(PaluReadBits(ptBits, 8));
}

// Parses one record: the bytes it uses, 0 when it runs past the data.
int32_t sParseOldItem(SOLDITEM* ptItem, const uint8_t* pData, int32_t nLeft)
{
    *ptItem = {};
    // The compact form and the fixed ear store no level and keep this 1. The other fields a form
    // leaves out, such as the seeds of a compact record, stay 0.
    ptItem->nLevel = 1;
    SBITBUFFER tBits;
    // A negative nLeft would turn into a huge unsigned size, so it is raised to 0 first.
    PaluInitBitBuffer(&tBits, const_cast<uint8_t*>(pData), static_cast<uint32_t>(std::max(nLeft, 0)));
    ptItem->dwFlags = PaluReadBits(&tBits, 32);
    const BOOL bEar = (ptItem->dwFlags & OLDITEM_EAR) != 0;
    if ((ptItem->dwFlags & OLDITEM_VERSIONED) == 0)
    {
        // The whole fixed record must be present, even for an ear whose short name ends the
        // reading earlier.
        if (nLeft < OLDITEM_FIXED_SIZE)
        {
            return 0;
        }
        ptItem->nBodyLoc = static_cast<int32_t>(PaluReadBits(&tBits, 5));
        if (bEar)
        {
            PaluReadBits(&tBits, 10);
            ptItem->nMode = static_cast<int32_t>(PaluReadBits(&tBits, 3));
            ptItem->nX = static_cast<int32_t>(PaluReadBits(&tBits, 5));
            ptItem->nY = static_cast<int32_t>(PaluReadBits(&tBits, 3));
            ptItem->nFileIndex = PaluReadSignedBits(&tBits, 10);
            ptItem->nPage = static_cast<int32_t>(PaluReadBits(&tBits, 8));
            ptItem->bEarLevel = static_cast<uint8_t>(PaluReadBits(&tBits, 8));
            sReadEarName(&tBits, ptItem, 0);
            ptItem->nItemIndex = DataTablesGetItemIndexByCode(OLDITEM_EAR_CODE);
        }
        else
        {
            ptItem->nSocketed = static_cast<int32_t>(PaluReadBits(&tBits, 3));
            ptItem->nLevel = static_cast<int32_t>(PaluReadBits(&tBits, 12) & 0xFF);
            const int32_t nOldIndex = PaluReadSignedBits(&tBits, 10);
            // Fixed records name the item by its row in an older table, which is translated here.
            // A negative row is not looked up and yields no item, yet the record still counts as
            // read.
            ptItem->nItemIndex = nOldIndex >= 0 ? DataTablesGetItemIndexOldToCurrent(nOldIndex) : -1;
            sReadCommonTail(&tBits, ptItem);
        }
        // The fixed size is returned whatever was read, so the next record is found behind the
        // unused bits too.
        return tBits.bOverflow != 0 ? 0 : OLDITEM_FIXED_SIZE;
    }
    // Ten bits are read to stay aligned, but eight are kept: 0x147 becomes 0x47, which is 71.
    ptItem->wVersion = static_cast<uint16_t>(PaluReadBits(&tBits, 10) & 0xFF);
    if ((ptItem->dwFlags & OLDITEM_COMPACT) == 0)
    {
        ptItem->nItemIndex = DataTablesGetItemIndexByCode(PaluReadBits(&tBits, 32));
        ptItem->nBodyLoc = static_cast<int32_t>(PaluReadBits(&tBits, 5));
        ptItem->nSocketed = static_cast<int32_t>(PaluReadBits(&tBits, 3));
        ptItem->nLevel = static_cast<int32_t>(PaluReadBits(&tBits, 12) & 0xFF);
        sReadCommonTail(&tBits, ptItem);
    }
    else
    {
        ptItem->nBodyLoc = static_cast<int32_t>(PaluReadBits(&tBits, 5));
        ptItem->nMode = static_cast<int32_t>(PaluReadBits(&tBits, 3));
        ptItem->nX = static_cast<int32_t>(PaluReadBits(&tBits, 5));
        ptItem->nY = static_cast<int32_t>(PaluReadBits(&tBits, 3));
        ptItem->nPage = static_cast<int32_t>(PaluReadBits(&tBits, 8));
        if (bEar)
        {
            ptItem->nFileIndex = static_cast<int32_t>(PaluReadBits(&tBits, 3));
            ptItem->bEarLevel = static_cast<uint8_t>(PaluReadBits(&tBits, 8));
            sReadEarName(&tBits, ptItem, 1);
            ptItem->nItemIndex = DataTablesGetItemIndexByCode(OLDITEM_EAR_CODE);
        }
        else
        {
            ptItem->nItemIndex = DataTablesGetItemIndexByCode(PaluReadBits(&tBits, 32));
        }
    }
    // Versioned records have no fixed length. The full form takes 227 bits, a compact item 98 and
    // a compact ear 189, so the size comes from the reader's position.
    return tBits.bOverflow != 0 ? 0 : static_cast<int32_t>(PaluGetBitBufferSize(&tBits));
}

// Fills the creation request from the record. The result can be null, or a unit without item data,
// which sPlaceOldItem frees.
HUNIT sCreateOldItem(SGAMEDATA* ptGame, const SOLDITEM& tItem)
{
    if (tItem.nItemIndex < 0)
    {
        return nullptr;
    }
    SITEMCREATE tCreate{};
    tCreate.ptGame = ptGame;
    tCreate.ptSeed = &ptGame->tGameSeed;
    tCreate.nItemLevel = tItem.nLevel;
    tCreate.nItemIndex = tItem.nItemIndex;
    tCreate.eMode = tItem.nMode;
    tCreate.nX = tItem.nX;
    tCreate.nY = tItem.nY;
    tCreate.wUnitFlags = 1;
    tCreate.wVersion = tItem.wVersion;
    tCreate.bKeepParams = 1;
    tCreate.nQuality = tItem.nQuality;
    tCreate.nQuantity = tItem.nQuantity;
    tCreate.nDurability = tItem.nDurability;
    tCreate.nMaxDurability = tItem.nMaxDurability;
    tCreate.nFileIndex = tItem.nFileIndex;
    tCreate.dwItemFlags = tItem.dwFlags;
    tCreate.dwUnitSeed = tItem.dwUnitSeed;
    tCreate.dwItemSeed = tItem.dwItemSeed;
    tCreate.bEarLevel = tItem.bEarLevel;
    // The request was cleared above and its last byte is left out of the copy, so the name stays
    // terminated.
    memcpy(tCreate.szOwnerName, tItem.szOwner, sizeof(tCreate.szOwnerName) - 1);
    HUNIT hItem = ITEMSCreateItem(ptGame, &tCreate, 1);
    if (hItem == nullptr || ITEMSGetItemData(hItem) == nullptr)
    {
        return hItem;
    }
    ITEMSSetFileIndex(hItem, tItem.nFileIndex);
    ITEMSSetInvPage(hItem, static_cast<uint8_t>(tItem.nPage));
    return hItem;
}

// Places the item by its mode (socketed records as mode 6 in hParent);
// the item is freed when it cannot be placed.
BOOL sPlaceOldItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, HUNIT hParent, const SOLDITEM& tItem,
                   BOOL bSocket, BOOL bCorpseForm)
{
    // Rebuilds the header that newer saves carry, so that old items go through the same placement
    // code as theirs.
    SITEMSTREAMHEADER tHeader{};
    tHeader.nItemIndex = tItem.nItemIndex;
    tHeader.wX = static_cast<uint16_t>(tItem.nX);
    tHeader.wY = static_cast<uint16_t>(tItem.nY);
    tHeader.nMode = static_cast<uint8_t>(bSocket ? ITEM_MODE_SOCKETED : tItem.nMode);
    tHeader.nPage = static_cast<uint8_t>(tItem.nPage);
    tHeader.nBodyLoc = static_cast<uint8_t>(tItem.nBodyLoc);
    if (hItem == nullptr || hOwner == nullptr || ITEMSGetItemData(hItem) == nullptr)
    {
        if (hItem != nullptr)
        {
            SUnitFreeUnit(ptGame, hItem);
        }
        return 0;
    }
    UnitSetStaticX(hItem, tItem.nX);
    UnitSetStaticY(hItem, tItem.nY);
    ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(tItem.nBodyLoc));
    // A record outside a socket run can still claim the socketed mode. It has no parent to go into
    // and is refused.
    if ((tHeader.nMode == ITEM_MODE_SOCKETED && hParent == nullptr) ||
        !PlrSavePlaceItem(ptGame, hOwner, hItem, hParent, tHeader, bCorpseForm))
    {
        SUnitFreeUnit(ptGame, hItem);
        return 0;
    }
    return 1;
}

} // namespace

// Reads the marker, a 16-bit count, then the records, each with its own marker and its socketed
// records behind it. A list with one fixed item and no sockets takes 2 + 2 + 2 + 25 = 31 bytes. On
// failure *pnUsed stays 0, while items already placed remain with the owner.
int32_t PlrReadItemListV71(SGAMEDATA* ptGame, HUNIT hOwner, const uint8_t* pData, int32_t nSize,
                           BOOL bCorpseForm, int32_t* pnUsed)
{
    *pnUsed = 0;
    int32_t nPos = 0;
    auto fnMarker = [&]()
    {
        if (nSize - nPos < 2 || PlrSaveGetAt(pData, nPos, 2) != SAVE_ITEMS_MARKER)
        {
            return false;
        }
        nPos += 2;
        return true;
    };
    // Reads the next record after its marker: FALSE when it is missing or
    // runs past the data.
    auto fnRecord = [&](SOLDITEM* ptItem)
    {
        if (!fnMarker())
        {
            return false;
        }
        const int32_t nUsed = sParseOldItem(ptItem, pData + nPos, nSize - nPos);
        // Checked before nPos moves, so the position cannot pass the end of the data.
        if (nUsed <= 0 || nUsed > nSize - nPos)
        {
            return false;
        }
        nPos += nUsed;
        return true;
    };
    if (!fnMarker() || nSize - nPos < 2)
    {
        return OLDLIST_DATA;
    }
    const uint32_t dwCount = PlrSaveGetAt(pData, nPos, 2);
    nPos += 2;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        SOLDITEM tItem;
        if (!fnRecord(&tItem))
        {
            return OLDLIST_DATA;
        }
        HUNIT hItem = sCreateOldItem(ptGame, tItem);
        const BOOL bPlaced = sPlaceOldItem(ptGame, hOwner, hItem, nullptr, tItem, 0, bCorpseForm);
        // A corpse list ends at the first item that cannot be made or placed. For other owners the
        // item is skipped and the list goes on.
        if (!bPlaced && bCorpseForm)
        {
            return OLDLIST_CORPSE;
        }
        for (int32_t j = 0; j < tItem.nSocketed; ++j)
        {
            SOLDITEM tSocketed;
            // Socketed records are parsed even when their parent was dropped, because the next
            // top-level record starts behind them.
            if (!fnRecord(&tSocketed))
            {
                return OLDLIST_DATA;
            }
            if (!bPlaced)
            {
                continue; // the parent was skipped: so are its socketed items
            }
            if (!sPlaceOldItem(ptGame, hOwner, sCreateOldItem(ptGame, tSocketed), hItem, tSocketed, 1,
                               bCorpseForm))
            {
                return bCorpseForm ? OLDLIST_CORPSE : OLDLIST_SOCKET;
            }
        }
    }
    if (!bCorpseForm)
    {
        // Done once for the owner, after the last item is in place.
        ITEMSUpdateItemEffects(ptGame, hOwner, 0);
    }
    *pnUsed = nPos;
    return OLDLIST_OK;
}
