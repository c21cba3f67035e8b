// Item colour transforms: a state of the holder, the set or unique row, an
// affix, or the gem in the socket gives the colour, in that order of say.
#include "KaCommon/ITEMS/ItemsColor.h"

#include <array>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Finds the colour transform for an item by asking its possible sources in turn. ITEMSGetItemColor
// handles the state case first, then gathers the base row, the table for the view and the optional
// output byte in one SCOLORCONTEXT, which the remaining helpers share. The item's quality decides
// which of those helpers run. A null handle means no transform, and the output byte is written
// only when a row, an affix or a gem supplies the colour, so callers should preset it.
constexpr uint8_t ITEMS_NO_TRANSFORM_COLOR = 0xFF;

// The base row of the item with the view's transform table.
struct SCOLORCONTEXT
{
    // May be null when the item's class has no base row; the helpers test it before they read
    // through it.
    const SITEMSTATS* ptItemStats;
    int32_t nTable; // `InvTrans` in the inventory view, else `Transform`
    uint8_t* pbColor;
};

// Needs a base row, which both callers have checked. The byte is packed with the row's nTransform
// and not with nTable, so it does not depend on the view.
HKACMPCOLORTRANSFORM sPackAndGet(const SCOLORCONTEXT& tContext, int32_t nTable, int32_t nColor)
{
    if (tContext.pbColor != nullptr)
    {
        *tContext.pbColor = ITEMSPackColor(tContext.ptItemStats->nTransform, nColor);
    }
    return KaCMPGetColorTransform(nTable, nColor);
}

// The colour of the first state of the holder that colours items of its type.
bool sStateColor(HUNIT hUnit, HUNIT hItem, const SITEMSTATS* ptItemStats, HKACMPCOLORTRANSFORM* phTransform)
{
    if (hUnit == nullptr || sgtDataTables.pwItemTypeStates == nullptr)
    {
        return false;
    }
    // The order of the table decides between several active states: the first one that passes all
    // the tests wins.
    for (int nEntry = 0; nEntry < sgtDataTables.nItemTypeStates; ++nEntry)
    {
        const int32_t nState = sgtDataTables.pwItemTypeStates[nEntry];
        if (!StatsGetState(hUnit, nState))
        {
            continue;
        }
        const SSTATESTATS* const ptState = DataTablesGetStateStats(nState);
        // An unusable state is skipped rather than ending the search, so a later one can still
        // colour the item.
        if (ptState == nullptr || ptState->nItemTrans < 0 || ptState->nItemTrans >= ITEMS_COLOR_COUNT ||
            !ITEMSIsA(hItem, ptState->nItemType) || ptItemStats == nullptr)
        {
            continue;
        }
        *phTransform = KaCMPGetColorTransform(ptItemStats->nTransform, ptState->nItemTrans);
        return true;
    }
    return false;
}

// One body serves set and unique rows, as both have nInvTransform and nChrTransform.
template <typename ROW>
HKACMPCOLORTRANSFORM sRowColor(const SCOLORCONTEXT& tContext, const ROW* ptRow, bool bInventory)
{
    if (ptRow == nullptr || tContext.ptItemStats == nullptr)
    {
        return nullptr;
    }
    const int32_t nColor = bInventory ? ptRow->nInvTransform : ptRow->nChrTransform;
    // A negative colour means the row has none for this view; the byte is then left unwritten too.
    if (nColor < 0)
    {
        return nullptr;
    }
    // The byte takes nChrTransform even in the inventory view. If only the inventory colour is
    // present and nChrTransform is -1, ITEMSPackColor makes the byte 0.
    if (tContext.pbColor != nullptr)
    {
        *tContext.pbColor = ITEMSPackColor(tContext.ptItemStats->nTransform, ptRow->nChrTransform);
    }
    return KaCMPGetColorTransform(tContext.nTable, nColor);
}

// The colour of a magic affix number, when it has one.
bool sAffixColor(const SCOLORCONTEXT& tContext, uint16_t wAffix, HKACMPCOLORTRANSFORM* phTransform)
{
    // Affix number 0 means none and is not looked up.
    const SMAGICITEMMODS* const ptAffix = wAffix != 0 ? DataTablesGetMagicAffix(wAffix) : nullptr;
    if (ptAffix == nullptr || ptAffix->nTransformColor == ITEMS_NO_TRANSFORM_COLOR ||
        tContext.ptItemStats == nullptr)
    {
        return false;
    }
    *phTransform = sPackAndGet(tContext, tContext.nTable, ptAffix->nTransformColor);
    return true;
}

HKACMPCOLORTRANSFORM sMagicColor(const SCOLORCONTEXT& tContext, HUNIT hItem)
{
    // Seven entries with three slots: suffixes in 0..2, prefixes in 3..5, the auto affix in 6. The
    // order is the priority, so a coloured suffix in slot 2 beats a coloured prefix in slot 0.
    std::array<uint16_t, 2 * ITEMS_MAGIC_AFFIX_SLOTS + 1> awAffixes{};
    for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS; ++nSlot)
    {
        awAffixes[static_cast<size_t>(nSlot)] = ITEMSGetMagicSuffix(hItem, nSlot);
        awAffixes[static_cast<size_t>(ITEMS_MAGIC_AFFIX_SLOTS + nSlot)] = ITEMSGetMagicPrefix(hItem, nSlot);
    }
    awAffixes.back() = ITEMSGetAutoAffix(hItem);
    HKACMPCOLORTRANSFORM hTransform = nullptr;
    for (const uint16_t wAffix : awAffixes)
    {
        if (sAffixColor(tContext, wAffix, &hTransform))
        {
            return hTransform;
        }
    }
    return nullptr;
}

// The colour of the gem in a socketed item's first socket.
bool sSocketColor(const SCOLORCONTEXT& tContext, HUNIT hItem, HKACMPCOLORTRANSFORM* phTransform)
{
    const SITEMSTATS* const ptItemStats = tContext.ptItemStats;
    // An item without data has flags 0 and so leaves here at the latest, before its inventory is
    // read.
    if (ptItemStats == nullptr || ptItemStats->nHasInv == 0 ||
        DataTablesGetItemTypeStats(ptItemStats->nType) == nullptr || ITEMSGetMaxSockets(hItem) <= 0 ||
        (ITEMSGetItemFlags(hItem) & ITEMFLAG_SOCKETED) == 0)
    {
        return false;
    }
    const HUNIT hGem = INVENTORYGetFirstItem(hItem->ptInventory);
    // Only the first item counts: if it is not a gem, later sockets are not tried.
    if (hGem == nullptr || !ITEMSIsA(hGem, ITEMTYPE_GEM))
    {
        return false;
    }
    const SITEMSTATS* const ptGemItemStats = DataTablesGetItemStats(UnitGetClass(hGem));
    PALU_ASSERT(ptGemItemStats);
    const SGEMITEMMODS* const ptGemMods = DataTablesGetGemMods(ptGemItemStats->nGemOffset);
    if (ptGemMods == nullptr)
    {
        return false;
    }
    *phTransform = sPackAndGet(tContext, tContext.nTable, ptGemMods->nTransform);
    return true;
}

} // namespace

uint8_t ITEMSPackColor(int32_t nTransform, int32_t nColor)
{
    // The range test comes before packing because the mask below would otherwise fold a colour of
    // 32 or more onto a lower one.
    if (nTransform < KACMP_FIRST_TRANSFORM_TABLE || nTransform > KACMP_LAST_TRANSFORM_TABLE || nColor < 0 ||
        nColor >= ITEMS_COLOR_COUNT)
    {
        return 0;
    }
    // The table goes in the upper three bits and the colour in the lower five: for an accepted
    // table 5 and colour 9 the byte is 5 * 32 + 9 = 169.
    return static_cast<uint8_t>((nTransform << 5) | (nColor & 0x1F));
}

HKACMPCOLORTRANSFORM ITEMSGetItemColor(HUNIT hUnit, HUNIT hItem, uint8_t* pbColor, BOOL bInventory)
{
    if (hItem == nullptr)
    {
        return nullptr;
    }
    const SITEMSTATS* const ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    HKACMPCOLORTRANSFORM hTransform = nullptr;
    // A state colour returns before the context exists, so neither the view nor pbColor has any
    // effect on this path.
    if (sStateColor(hUnit, hItem, ptItemStats, &hTransform))
    {
        return hTransform;
    }
    const SCOLORCONTEXT tContext{
        ptItemStats,
        ptItemStats == nullptr ? 0 : (bInventory ? ptItemStats->nInvTrans : ptItemStats->nTransform),
        pbColor};
    const int32_t nQuality =
        ITEMSGetItemData(hItem) != nullptr ? ITEMSGetItemQuality(hItem) : ITEMQUALITY_NORMAL;
    // ITEMSGetFileIndex asserts without a record, so the check has to come first.
    const int32_t nFileIndex = ITEMSGetItemData(hItem) != nullptr ? ITEMSGetFileIndex(hItem) : -1;
    switch (nQuality)
    {
    case ITEMQUALITY_SET:
        // The result is final even when null: a set, unique, magic or rare item without a colour
        // of its own does not go on to the socketed gem.
        return sRowColor(tContext, DataTablesGetSetItemStats(nFileIndex), bInventory != 0);
    case ITEMQUALITY_UNIQUE:
        return sRowColor(tContext, DataTablesGetUniqueItemStats(nFileIndex), bInventory != 0);
    case ITEMQUALITY_MAGIC:
    case ITEMQUALITY_RARE:
        return sMagicColor(tContext, hItem);
    default:
        break;
    }
    // The gem is asked first, and the auto affix only when the gem gives no colour.
    if (sSocketColor(tContext, hItem, &hTransform) ||
        sAffixColor(tContext, ITEMSGetAutoAffix(hItem), &hTransform))
    {
        return hTransform;
    }
    return nullptr;
}
