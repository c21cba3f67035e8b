// Sockets, rune words and the vendor tests of items.
#include "KaCommon/ITEMS/ItemsSockets.h"

#include <algorithm>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// Item levels up to which the type's first and second socket maximums hold.
constexpr int32_t sgcFirstSocketLevel = 25;
constexpr int32_t sgcSecondSocketLevel = 40;
// Socket caps by quality.
constexpr int32_t sgcMagicSocketCap = 4;
constexpr int32_t sgcRareSocketCap = 2;
constexpr int32_t sgcCraftedSocketCap = 3;
constexpr int32_t sgcNamedItemSocketCap = 1;
// The socket count sits in the low byte of its stat.
constexpr int32_t sgcSocketCountMask = 0xFF;
// The one quest item that vendors treat as an ordinary item.
constexpr uint32_t sgcdwQuestLegCode = 'l' | ('e' << 8) | ('g' << 16) | (' ' << 24);
// Base types that can never be given a name: gold, arrows, bolts, ears.
constexpr int32_t sgcFirstUnnameableType = ITEMTYPE_GOLD;
constexpr int32_t sgcLastUnnameableType = 7;
// Bit 0 of the base row's `bitfield1`: the quality may be upgraded.
constexpr uint32_t sgcdwUpgradeableBit = 0x1;

// The null test comes first, so UnitGetType is not called on a null unit; the public functions use
// this as their gate.
bool sIsItem(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_ITEM;
}

// A range test, so it relies on the quality numbers running without gaps from magic up to named;
// low, normal and superior items answer false.
bool sIsMagicOrBetter(int32_t nQuality)
{
    return nQuality >= ITEMQUALITY_MAGIC && nQuality <= ITEMQUALITY_NAMED;
}

// The base row of an item; one without a row fails "ptItemStats".
const SITEMSTATS* sRequireItemStats(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    PALU_ASSERT(ptItemStats);
    return ptItemStats;
}

// The item level picks one of three type maximums, and the base row's nGemSockets can only lower
// it. At level 30 the first test fails and the second holds, so nMaxSock25 applies; with 4 there
// and nGemSockets 3 the result is 3.
int32_t sMaxSocketsOfRow(HUNIT hItem, const SITEMSTATS* ptItemStats)
{
    const SITEMTYPESTATS* ptTypeStats = DataTablesGetItemTypeStats(ptItemStats->nType);
    if (ptTypeStats == nullptr)
    {
        return 0;
    }
    const int32_t nLevel = ITEMSGetItemLevel(hItem);
    int32_t nMax = ptTypeStats->nMaxSock40;
    if (nLevel <= sgcFirstSocketLevel)
    {
        nMax = ptTypeStats->nMaxSock1;
    }
    else if (nLevel <= sgcSecondSocketLevel)
    {
        nMax = ptTypeStats->nMaxSock25;
    }
    return std::min<int32_t>(nMax, ptItemStats->nGemSockets);
}

// The cap by size: width x height of the base row, at most 6; 0 without a row.
int32_t sSizeCap(HUNIT hItem)
{
    // A base row of 2 x 4 cells gives 8 and is cut to 6, while 1 x 3 gives 3.
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (ptItemStats == nullptr)
    {
        return 0;
    }
    return std::min<int32_t>(ptItemStats->nInvWidth * ptItemStats->nInvHeight, ITEMS_MAX_SOCKETS);
}

// The flag and the count are written together because readers look at either one:
// ITEMSCanAddSockets tests both, ITEMSFindRuneWord only the count.
void sStoreSockets(HUNIT hItem, int32_t nCount)
{
    ITEMSSetItemFlag(hItem, ITEMFLAG_SOCKETED, 1);
    StatsSetUnitStat(hItem, STAT_SOCKETS, nCount, 0);
}

// Unlike ITEMSGetSockets, which returns the whole stat, this drops the bits above the low byte
// before the count is compared.
int32_t sSocketCount(HUNIT hItem)
{
    return StatsGetUnitStat(hItem, STAT_SOCKETS, 0) & sgcSocketCountMask;
}

// Reads through hItem without a test, so callers must have checked the handle first.
bool sHoldsItem(HUNIT hItem)
{
    return INVENTORYGetFirstItem(hItem->ptInventory) != nullptr;
}

bool sIsQuestItemOtherThanLeg(const SITEMSTATS* ptItemStats)
{
    return ptItemStats->nQuest != 0 && ptItemStats->dwCode != sgcdwQuestLegCode;
}

// Whether the item is of a type of the list; the list ends at the first 0.
template <size_t N> bool sIsOfListedType(HUNIT hItem, const int16_t (&anTypes)[N])
{
    // An empty list answers false. For a rune word that means an empty exclusion list excludes
    // nothing, while an empty list of allowed types matches no item.
    for (const int16_t nType : anTypes)
    {
        if (nType == 0)
        {
            break;
        }
        if (ITEMSIsA(hItem, nType) != 0)
        {
            return true;
        }
    }
    return false;
}

bool sRuneWordMatches(HUNIT hItem, const SRUNEWORD& tRuneWord, const int32_t* pnSocketed, int32_t nSocketed,
                      int32_t nSockets)
{
    if (tRuneWord.bComplete == 0)
    {
        return false;
    }
    int32_t nListed = 0;
    // Walks the word's runes until an entry of 0 or less and compares each with the socketed item
    // at the same place, so order matters. A word listing more runes than are socketed fails as
    // soon as nListed reaches nSocketed.
    while (nListed < RUNE_WORD_RUNES && tRuneWord.nRunes[nListed] > 0)
    {
        if (nListed >= nSocketed || pnSocketed[nListed] != tRuneWord.nRunes[nListed])
        {
            return false;
        }
        ++nListed;
    }
    // The loop alone would accept a word that is only the beginning of what is socketed: with two
    // sockets filled, a one-rune word leaves nListed at 1, and 1 >= 2 fails here.
    return nListed >= nSockets && !sIsOfListedType(hItem, tRuneWord.nEType) &&
           sIsOfListedType(hItem, tRuneWord.nIType);
}

} // namespace

int32_t ITEMSGetMaxSockets(HUNIT hItem)
{
    if (!sIsItem(hItem))
    {
        return 0;
    }
    return sMaxSocketsOfRow(hItem, sRequireItemStats(hItem));
}

int32_t ITEMSGetSockets(HUNIT hItem)
{
    PALU_ASSERT(hItem);
    PALU_ASSERT(UnitGetType(hItem) == UNIT_ITEM);
    return StatsGetUnitStat(hItem, STAT_SOCKETS, 0);
}

void ITEMSSetSockets(HUNIT hItem, int32_t nWanted)
{
    if (!sIsItem(hItem))
    {
        return;
    }
    // The cap starts from the size and is only lowered from here on, first by quality and then by
    // level. An item without a base row, or with a zero dimension, stops before anything is
    // written.
    int32_t nCap = sSizeCap(hItem);
    if (nCap == 0)
    {
        return;
    }
    switch (ITEMSGetItemQuality(hItem))
    {
    case ITEMQUALITY_MAGIC:
        nCap = std::min(nCap, sgcMagicSocketCap);
        break;
    case ITEMQUALITY_RARE:
        nCap = std::min(nCap, sgcRareSocketCap);
        break;
    case ITEMQUALITY_LEVELED:
    case ITEMQUALITY_NAMED:
        nCap = std::min(nCap, sgcCraftedSocketCap);
        break;
    case ITEMQUALITY_SET:
    case ITEMQUALITY_UNIQUE:
    {
        // A set or unique item keeps the sockets it was made with.
        const int32_t nHas = StatsGetUnitStat(hItem, STAT_SOCKETS, 0);
        // The present count replaces the wanted one instead of being stored at once, so it still
        // passes through the size and level caps below.
        if (nHas > 0)
        {
            nWanted = nHas;
        }
        else
        {
            nCap = std::min(nCap, sgcNamedItemSocketCap);
        }
        break;
    }
    default:
        break;
    }
    nCap = std::min(nCap, ITEMSGetMaxSockets(hItem));
    // A rare item of 2 x 3 cells with a level maximum of 4 has the cap 6, then 2, so a wanted 5
    // stores 2. A wanted 0 or less becomes 1, and only a cap of 0 can bring the count back to 0,
    // in which case the item is left unflagged.
    const int32_t nCount = std::min(std::max(nWanted, 1), nCap);
    if (nCount > 0)
    {
        sStoreSockets(hItem, nCount);
    }
}

void ITEMSSetSocketsAnyQuality(HUNIT hItem, int32_t nWanted)
{
    if (!sIsItem(hItem))
    {
        return;
    }
    int32_t nCap = sSizeCap(hItem);
    if (nCap == 0)
    {
        return;
    }
    nCap = std::min(nCap, ITEMSGetMaxSockets(hItem));
    // There is no test of the count here, in contrast to ITEMSSetSockets, so a level maximum of 0
    // is stored as it is.
    sStoreSockets(hItem, std::min(std::max(nWanted, 1), nCap));
}

SRUNEWORD* ITEMSFindRuneWord(HUNIT hItem)
{
    if (!sIsItem(hItem) || sIsMagicOrBetter(ITEMSGetItemQuality(hItem)))
    {
        return nullptr;
    }
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (ptItemStats == nullptr || ptItemStats->nQuest != 0)
    {
        return nullptr;
    }
    // The base rows of the socketed items in socket order; more than a rune
    // word can list never spell one.
    int32_t anSocketed[RUNE_WORD_RUNES] = {};
    int32_t nSocketed = 0;
    for (HUNIT hSocketed = INVENTORYGetFirstItem(hItem->ptInventory); hSocketed != nullptr;
         hSocketed = INVENTORYGetNextItem(hSocketed))
    {
        // The test precedes the store, which keeps nSocketed within anSocketed.
        if (nSocketed == RUNE_WORD_RUNES)
        {
            return nullptr;
        }
        anSocketed[nSocketed++] = UnitGetClass(hSocketed);
    }
    const int32_t nSockets = sSocketCount(hItem);
    // Partly filled items are turned away here. From this point nSocketed equals nSockets, which
    // sRuneWordMatches needs to demand an exact fit.
    if (nSocketed == 0 || nSocketed != nSockets)
    {
        return nullptr;
    }
    const SRUNEWORDSDESC* ptDesc = DataTablesGetRuneWordsDesc();
    // Rows are tried in table order and the first match wins. The result points into the loaded
    // table, so the caller does not own it and a write through it changes the row for all users.
    for (int32_t nRow = 0; ptDesc->ptRuneWords != nullptr && nRow < ptDesc->nSize; ++nRow)
    {
        SRUNEWORD& tRuneWord = ptDesc->ptRuneWords[nRow];
        if (sRuneWordMatches(hItem, tRuneWord, anSocketed, nSocketed, nSockets))
        {
            return &tRuneWord;
        }
    }
    return nullptr;
}

BOOL ITEMSCanUpgradeQuality(HUNIT hItem)
{
    PALU_ASSERT(hItem);
    if (!sIsItem(hItem))
    {
        return 0;
    }
    const SITEMSTATS* ptItemStats = sRequireItemStats(hItem);
    if (ptItemStats->nType == ITEMTYPE_GOLD || (ITEMSGetItemFlags(hItem) & ITEMFLAG_NOSELL) != 0 ||
        (ptItemStats->dwBitfield1 & sgcdwUpgradeableBit) == 0)
    {
        return 0;
    }
    const SITEMTYPESTATS* ptTypeStats = DataTablesGetItemTypeStats(ptItemStats->nType);
    // An item of a throwable type passes only while UNITFLAG2_REQUIREMENTS is set on the unit; a
    // missing type row skips this test and does not refuse the item.
    if (ptTypeStats != nullptr && ptTypeStats->nThrowable != 0 &&
        (hItem->dwFlags2 & UNITFLAG2_REQUIREMENTS) == 0)
    {
        return 0;
    }
    if (sIsQuestItemOtherThanLeg(ptItemStats) || sHoldsItem(hItem) ||
        (ITEMSGetItemFlags(hItem) & ITEMFLAG_SOCKETED) != 0 || sIsMagicOrBetter(ITEMSGetItemQuality(hItem)))
    {
        return 0;
    }
    return 1;
}

BOOL ITEMSIsNameable(HUNIT hItem)
{
    PALU_ASSERT(hItem);
    if (!sIsItem(hItem))
    {
        return 0;
    }
    const SITEMSTATS* ptItemStats = sRequireItemStats(hItem);
    const uint32_t dwFlags = ITEMSGetItemFlags(hItem);
    // The type test is a range from gold to 7, so it depends on those type numbers staying next to
    // each other. An item that already carries a name is refused by ITEMFLAG_NAMED.
    if ((ptItemStats->nType >= sgcFirstUnnameableType && ptItemStats->nType <= sgcLastUnnameableType) ||
        (dwFlags & (ITEMFLAG_NOSELL | ITEMFLAG_BROKEN | ITEMFLAG_NAMED)) != 0)
    {
        return 0;
    }
    return ptItemStats->nCompactSave == 0 && ptItemStats->nNameable != 0;
}

BOOL ITEMSCanAddSockets(HUNIT hItem)
{
    PALU_ASSERT(hItem);
    if (!sIsItem(hItem))
    {
        return 0;
    }
    const SITEMSTATS* ptItemStats = sRequireItemStats(hItem);
    const uint32_t dwFlags = ITEMSGetItemFlags(hItem);
    // The type row is tested before sMaxSocketsOfRow, and a maximum of 0 for the present item
    // level refuses the item even if a higher level would allow sockets.
    if (ptItemStats->nType == ITEMTYPE_GOLD || (dwFlags & (ITEMFLAG_NOSELL | ITEMFLAG_BROKEN)) != 0 ||
        sIsQuestItemOtherThanLeg(ptItemStats) || sHoldsItem(hItem) || (dwFlags & ITEMFLAG_SOCKETED) != 0 ||
        DataTablesGetItemTypeStats(ptItemStats->nType) == nullptr ||
        sMaxSocketsOfRow(hItem, ptItemStats) == 0)
    {
        return 0;
    }
    // The flag was tested above; a count left in the stat without the flag also refuses the item.
    return sSocketCount(hItem) == 0;
}
