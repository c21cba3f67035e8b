// The property entries of whatever made an item special (affixes, quality
// rows, gems, unique and set rows, rune words, set bonuses) handed to the
// version switch; ethereal items, the random file index, and which affixes
// may appear on an item.
#include <algorithm>
#include <array>
#include <bit>
#include <span>

#include "KaCommon/DATATBLS/Properties.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/RuneWords.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSets.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// Bonus lists of a set item's own `aprop` pairs sit on the stored chain
// until the set rules switch them on.
constexpr uint32_t sgcSetBonusListFlags = STATLIST_STORED | STATLIST_ITEM;
// Items of these qualities may use the random file indexes.
constexpr std::array<int32_t, 6> sgcRandomFileIndexes = {0, 1, 2, 3, 9, 7};
// A bit mask, not a count: a random number masked with it gives 0 to 3, so a replacement must also
// be one less than a power of two to keep the steps evenly drawn.
constexpr uint32_t sgcBonusValueSteps = 3;
constexpr int32_t sgcBonusValueUnit = 256;

// Only a negative property number marks an unused entry; property 0 is a real one.
bool sItemModsIsEnd(const SPROPERTY& tProperty)
{
    return tProperty.nProperty < 0;
}

// Hands the entries on in order, up to the first without a property; the
// answer of the last one.
int32_t sItemModsApplyEntries(int32_t nKind, HUNIT hListOwner, HUNIT hItem, const void* pSourceRow,
                              int32_t nGemType, BOOL bNegate, std::span<const SPROPERTY> tEntries,
                              int32_t nState, uint32_t dwListFlags, HUNIT hPassThrough)
{
    int32_t nAnswer = 0;
    int32_t nEntry = 0;
    for (const SPROPERTY& tProperty : tEntries)
    {
        // Entries behind a gap are never reached, so a row read this way must be filled from the
        // front. An empty first entry leaves the answer at 0.
        if (sItemModsIsEnd(tProperty))
        {
            break;
        }
        nAnswer = sItemModsApplyProperty(nKind, hListOwner, hItem, pSourceRow, nEntry++, nGemType, bNegate,
                                         &tProperty, nState, dwListFlags, hPassThrough);
    }
    return nAnswer;
}

// Hands every entry on, those without a property included (they do nothing).
int32_t sItemModsApplyAll(int32_t nKind, HUNIT hItem, const void* pSourceRow, BOOL bNegate,
                          std::span<const SPROPERTY> tEntries, int32_t nFirstEntry, HUNIT hPassThrough,
                          int32_t nState, uint32_t dwListFlags)
{
    int32_t nAnswer = 0;
    // The entry number is the position within the whole source row, so a caller that passes only
    // part of a row gives the position of that part's first entry.
    int32_t nEntry = nFirstEntry;
    for (const SPROPERTY& tProperty : tEntries)
    {
        // With no list owner the stats go to the item's own list. Unlike sItemModsApplyEntries, a
        // gap does not end the loop, and the answer is that of the last slot, whether or not it is
        // filled.
        nAnswer = sItemModsApplyProperty(nKind, nullptr, hItem, pSourceRow, nEntry++, 0, bNegate, &tProperty,
                                         nState, dwListFlags, hPassThrough);
    }
    return nAnswer;
}

// The row comes from the item's file index, so that index must be set before the mods are applied.
// The answer is only that of the last entry handed on; earlier answers are overwritten.
int32_t sItemModsApplySetItem(HUNIT hItem, HUNIT hPassThrough, BOOL bNegate)
{
    const SSETITEMSTATS* ptRow = DataTablesGetSetItemStats(ITEMSGetFileIndex(hItem));
    if (ptRow == nullptr)
    {
        return 0;
    }
    if (ITEMSGetVersion(hItem) < 1)
    {
        // A version-0 item takes just the first two properties of the row and none of the `aprop`
        // pairs.
        constexpr size_t nOldEntries = 2;
        return sItemModsApplyAll(ITEMMOD_SET, hItem, ptRow, bNegate,
                                 std::span(ptRow->tProperties).first(nOldEntries), 0, hPassThrough, 0,
                                 ITEMMODS_LIST_FLAGS);
    }
    int32_t nAnswer = sItemModsApplyAll(ITEMMOD_SET, hItem, ptRow, bNegate, ptRow->tProperties, 0,
                                        hPassThrough, 0, ITEMMODS_LIST_FLAGS);
    // Pair k of the `aprop` entries belongs to the list that the set rules
    // switch on for the members worn.
    for (int32_t nPair = 0; nPair < NUM_ITEMSET_STATES; ++nPair)
    {
        // With nAddFunc set, pair k goes to a stored list of state STATE_ITEMSET1 + k, which needs
        // the set states to be numbered consecutively. With it zero, the pair joins the ordinary
        // properties. Pair 2, for example, is entries 4 and 5 of tAddProperties, numbered
        // SET_ITEM_PROPERTIES + 4 and + 5.
        const bool bBonusList = ptRow->nAddFunc != 0;
        nAnswer = sItemModsApplyAll(
            ITEMMOD_SET, hItem, ptRow, bNegate,
            std::span(ptRow->tAddProperties).subspan(static_cast<size_t>(nPair) * 2, 2),
            SET_ITEM_PROPERTIES + nPair * 2, hPassThrough, bBonusList ? STATE_ITEMSET1 + nPair : 0,
            bBonusList ? sgcSetBonusListFlags : ITEMMODS_LIST_FLAGS);
    }
    return nAnswer;
}

// The list ends at its first zero or negative type, and an empty list matches nothing. For an
// affix, an empty exclusion list therefore bars no item, while an empty inclusion list admits
// none.
bool sItemModsIsAnyOf(HUNIT hItem, std::span<const int16_t> tTypes)
{
    for (const int16_t nType : tTypes)
    {
        if (nType <= 0)
        {
            break;
        }
        if (ITEMSIsA(hItem, nType))
        {
            return true;
        }
    }
    return false;
}

// Stackable and throwable items without the expansion take no affixes.
bool sItemModsRefusesAffixes(HUNIT hItem)
{
    return ITEMSGetVersion(hItem) < ITEMS_EXPANSION_VERSION_BASE &&
           (ITEMSIsStackable(hItem) || ITEMSIsThrowable(hItem));
}

} // namespace

// ---------------------------------------------------------------------------
// Quality mods
// ---------------------------------------------------------------------------

int32_t ITEMSApplyQualityMods(int32_t nKind, HUNIT hPassThrough, HUNIT hItem, const void* pSourceRow,
                              int32_t nGemType, BOOL bNegate)
{
    // The kind decides how the untyped row is cast, so the two must agree. Unique and set items
    // ignore the row passed in and look theirs up by file index. Rune words and extra properties
    // have their own functions and answer 0 here.
    switch (nKind)
    {
    case ITEMMOD_AFFIX:
    {
        const auto* ptMods = static_cast<const SMAGICITEMMODS*>(pSourceRow);
        PALU_ASSERT(ptMods);
        return sItemModsApplyEntries(nKind, nullptr, hItem, ptMods, nGemType, bNegate, ptMods->tMods, 0,
                                     ITEMMODS_LIST_FLAGS, hPassThrough);
    }
    case ITEMMOD_QUALITY:
    {
        const auto* ptMods = static_cast<const SHIQUALITYITEMMODS*>(pSourceRow);
        return ptMods != nullptr ? sItemModsApplyEntries(nKind, nullptr, hItem, ptMods, nGemType, bNegate,
                                                         ptMods->tMods, 0, ITEMMODS_LIST_FLAGS, hPassThrough)
                                 : 0;
    }
    case ITEMMOD_GEM:
    case ITEMMOD_GEM_OTHER:
    {
        // The gem type selects one of the gem's property lists. The upper bound is asserted, while
        // a negative type means there is nothing to apply.
        const int32_t nType = nGemType;
        const int32_t nNumGemProperties = NUM_GEM_TYPES;
        PALU_ASSERT(nType < nNumGemProperties);
        const auto* ptGem = static_cast<const SGEMITEMMODS*>(pSourceRow);
        if (ptGem == nullptr || nType < 0)
        {
            return 0;
        }
        return sItemModsApplyEntries(nKind, nullptr, hItem, ptGem, nGemType, bNegate, ptGem->tMods[nType], 0,
                                     ITEMMODS_LIST_FLAGS, hPassThrough);
    }
    case ITEMMOD_UNIQUE:
    {
        if (ITEMSGetItemData(hItem) == nullptr)
        {
            return 0;
        }
        const SUNIQUEITEMSTATS* ptRow = DataTablesGetUniqueItemStats(ITEMSGetFileIndex(hItem));
        // Every slot of a unique row is handed on, so an unused one in the middle does not hide
        // those after it.
        return ptRow != nullptr ? sItemModsApplyAll(nKind, hItem, ptRow, bNegate, ptRow->tProperties, 0,
                                                    hPassThrough, 0, ITEMMODS_LIST_FLAGS)
                                : 0;
    }
    case ITEMMOD_SET:
        return ITEMSGetItemData(hItem) != nullptr ? sItemModsApplySetItem(hItem, hPassThrough, bNegate) : 0;
    default:
        return 0;
    }
}

void sItemModsApplySetBonuses(HUNIT hListOwner, HUNIT hItem, int32_t nState)
{
    const SSETITEMSTATS* ptRow = ITEMSGetSetItemRow(hItem);
    const SSETSTATS* ptSet = ptRow != nullptr ? DataTablesGetSetStats(ptRow->nSetId) : nullptr;
    // The bonuses are applied with list flags of 0, so the state alone identifies their list;
    // state 0 would leave nothing to find it by.
    if (ptSet == nullptr || nState == 0)
    {
        return;
    }
    const uint32_t dwMask = ITEMSGetWornSetMask(hListOwner, hItem, 1);
    // A mask with a bit beyond the largest set size counts as no members worn.
    const int32_t nWorn = dwMask < (1u << MAX_SET_ITEMS_PER_SET) ? std::popcount(dwMask) : 0;
    const int32_t nCount = ptSet->nSetItems;
    // Two partial entries for each member worn beyond the first, the last
    // member bringing the full-set entries instead.
    const int32_t nPartial = std::clamp(2 * (std::min(nWorn, nCount - 1) - 1), 0, SET_PARTIAL_PROPERTIES);
    // In a set of six with three worn, min(3, 5) - 1 = 2 members count, giving entries 0 to 3.
    // With all six worn it is min(6, 5) - 1 = 4, giving entries 0 to 7 if the cap allows, and the
    // full entries follow. One member or none gives no partial bonus.
    for (int32_t nEntry = 0; nEntry < nPartial; ++nEntry)
    {
        const SPROPERTY& tProperty = ptSet->tPartial[nEntry];
        // An unused entry is skipped instead of ending the loop, because a later pair may still
        // hold the bonus for a higher number of members.
        if (!sItemModsIsEnd(tProperty))
        {
            sItemModsApplyProperty(ITEMMOD_SET, hListOwner, hItem, ptSet, nEntry, 0, 0, &tProperty, nState, 0,
                                   nullptr);
        }
    }
    // The full bonus is added to the same state's list as the partial ones and does not replace
    // them.
    if (nWorn >= nCount)
    {
        sItemModsApplyEntries(ITEMMOD_SET, hListOwner, hItem, ptSet, 0, 0, ptSet->tFull, nState, 0, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Rune words, extra properties and ethereal items
// ---------------------------------------------------------------------------

BOOL ITEMSApplyRuneWord(HUNIT hItem, HUNIT hSubject, int32_t /*nIgnored*/)
{
    const SRUNEWORD* ptRuneWord = ITEMSFindRuneWord(hItem);
    // The rune word's own state list doubles as the record that it was applied, so a repeated call
    // changes nothing and answers 0.
    if (ptRuneWord == nullptr ||
        StatsGetListByStateAndFlags(hItem, STATE_RUNEWORD, ITEMMODS_LIST_FLAGS) != nullptr)
    {
        return 0;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_RUNEWORD, 1);
    int32_t nEntry = 0;
    for (const SPROPERTY& tProperty : ptRuneWord->tProperties)
    {
        if (sItemModsIsEnd(tProperty))
        {
            break;
        }
        // This bypasses the version switch, so the property functions run whatever the item's
        // version. The stats land on the item, while the rolls come from the seed of the subject.
        ITEMSApplyProperty(ITEMMOD_RUNEWORD, hItem, hSubject, ptRuneWord, nEntry++, 0, &tProperty,
                           STATE_RUNEWORD, ITEMMODS_LIST_FLAGS, nullptr);
    }
    return 1;
}

// The unit need not be an item. The entry joins the ordinary properties, with no source row and
// entry number 0.
void ITEMSApplyExtraProperty(HUNIT hUnit, const SPROPERTY* ptProperty, int32_t /*nIgnored*/)
{
    if (hUnit != nullptr)
    {
        sItemModsApplyProperty(ITEMMOD_EXTRA, nullptr, hUnit, nullptr, 0, 0, 0, ptProperty, 0,
                               ITEMMODS_LIST_FLAGS, nullptr);
    }
}

// Call this once per item: the flag is not tested first, and each call raises the values it finds.
void ITEMSMakeEthereal(HUNIT hItem)
{
    PALU_ASSERT(hItem);
    ITEMSSetItemFlag(hItem, ITEMFLAG_ETHEREAL, 1);
    // The base value is read so that bonuses from other lists are not raised and written back as
    // base. Multiplying before dividing keeps the half, rounded down: 7 becomes 21 / 2 = 10.
    const auto sRaise = [hItem](int32_t nStat)
    { StatsSetUnitStat(hItem, nStat, StatsGetUnitBaseStat(hItem, nStat, 0) * 3 / 2, 0); };
    if (ITEMSGetItemData(hItem) != nullptr && ITEMSIsA(hItem, ITEMTYPE_WEAPON))
    {
        // All six damage stats are raised without asking which the weapon uses, since a stat of 0
        // stays 0. The return afterwards keeps a weapon's defence as it was.
        for (const int32_t nStat : {STAT_MIN_DAMAGE, STAT_MAX_DAMAGE, STAT_TWOHAND_MIN_DAMAGE,
                                    STAT_TWOHAND_MAX_DAMAGE, STAT_THROW_MIN_DAMAGE, STAT_THROW_MAX_DAMAGE})
        {
            sRaise(nStat);
        }
        return;
    }
    sRaise(STAT_DEFENSE);
}

// ---------------------------------------------------------------------------
// Affix eligibility and random file indexes
// ---------------------------------------------------------------------------

BOOL ITEMSCanHaveMagicAffix(HUNIT hItem, const SMAGICITEMMODS* ptAffix)
{
    if (ITEMSGetItemData(hItem) == nullptr || ptAffix == nullptr || sItemModsRefusesAffixes(hItem))
    {
        return 0;
    }
    // An item without an inventory has nowhere to put gems, so it counts as unsocketable even if
    // its socket maximum is above 0.
    const bool bNoSockets = !ITEMSHasInventory(hItem) || ITEMSGetMaxSockets(hItem) == 0;
    const int32_t nFirstProperty = ptAffix->tMods[0].nProperty;
    if (bNoSockets && nFirstProperty >= 0)
    {
        const SPROPERTYSTATS* ptProperty = DataTablesGetPropertyStats(nFirstProperty);
        // Only the first property of the affix, and that property's first stat, are looked at. On
        // an unsocketable item, a first property missing from the table also refuses the affix.
        if (ptProperty == nullptr || ptProperty->anStat[0] == STAT_SOCKETS)
        {
            return 0;
        }
    }
    // Exclusion is tested before inclusion, so an item that matches both lists is refused.
    if (sItemModsIsAnyOf(hItem, ptAffix->nEType))
    {
        return 0;
    }
    return sItemModsIsAnyOf(hItem, ptAffix->nIType) ? 1 : 0;
}

BOOL ITEMSCanHaveRareAffix(HUNIT hItem, const SRAREITEMMODS* ptAffix)
{
    if (ITEMSGetItemData(hItem) == nullptr || ptAffix == nullptr || sItemModsRefusesAffixes(hItem))
    {
        return 0;
    }
    // An expansion affix needs an expansion item; older affixes may appear on both. There is no
    // socket test as there is for magic affixes.
    if (ptAffix->nVersion >= ITEMS_EXPANSION_VERSION_BASE &&
        ITEMSGetVersion(hItem) < ITEMS_EXPANSION_VERSION_BASE)
    {
        return 0;
    }
    if (sItemModsIsAnyOf(hItem, ptAffix->nEType))
    {
        return 0;
    }
    return sItemModsIsAnyOf(hItem, ptAffix->nIType) ? 1 : 0;
}

BOOL ITEMSMatchesTypeFlags(HUNIT hItem, const SHIQUALITYITEMMODS* ptQuality)
{
    if (ITEMSGetItemData(hItem) == nullptr || ptQuality == nullptr)
    {
        return 0;
    }
    const uint8_t* pnKinds = ptQuality->nKinds;
    const int32_t nType = ITEMSGetType(hItem);
    // This compares the item's exact type, whereas ITEMSIsA below tests the broad group. An armour
    // whose own type is not ITEMTYPE_SHIELD, for example, is still judged by the armour byte.
    const auto sIsOneOf = [nType](std::initializer_list<int32_t> tTypes)
    { return std::find(tTypes.begin(), tTypes.end(), nType) != tTypes.end(); };
    // Types with a kind byte of their own are kept out of the broad weapon and armour tests. A
    // wand on a row with only the weapon byte set fails here, finds its wand byte clear in the
    // table below, and is refused.
    if (pnKinds[QUALITYITEMKIND_WEAPON] && ITEMSIsA(hItem, ITEMTYPE_WEAPON) &&
        !sIsOneOf({ITEMTYPE_SCEPTRE, ITEMTYPE_WAND, ITEMTYPE_STAFF, ITEMTYPE_BOW, ITEMTYPE_CROSSBOW}))
    {
        return 1;
    }
    if (pnKinds[QUALITYITEMKIND_ARMOR] && ITEMSIsA(hItem, ITEMTYPE_ANY_ARMOR) &&
        !sIsOneOf({ITEMTYPE_SHIELD, ITEMTYPE_BOOTS, ITEMTYPE_GLOVES, ITEMTYPE_BELT}))
    {
        return 1;
    }
    const struct
    {
        int32_t nType;
        QUALITYITEMKIND eKind;
    } atKinds[] = {
        {ITEMTYPE_SHIELD, QUALITYITEMKIND_SHIELD}, {ITEMTYPE_SCEPTRE, QUALITYITEMKIND_SCEPTER},
        {ITEMTYPE_WAND, QUALITYITEMKIND_WAND},     {ITEMTYPE_STAFF, QUALITYITEMKIND_STAFF},
        {ITEMTYPE_BOW, QUALITYITEMKIND_BOW},       {ITEMTYPE_CROSSBOW, QUALITYITEMKIND_BOW},
        {ITEMTYPE_BOOTS, QUALITYITEMKIND_BOOTS},   {ITEMTYPE_GLOVES, QUALITYITEMKIND_GLOVES},
        {ITEMTYPE_BELT, QUALITYITEMKIND_BELT},
    };
    // Bows and crossbows share one kind byte, so a row cannot admit one without the other.
    for (const auto& tKind : atKinds)
    {
        if (nType == tKind.nType && pnKinds[tKind.eKind] != 0)
        {
            return 1;
        }
    }
    return 0;
}

void ITEMSPickRandomFileIndex(HUNIT hItem)
{
    SSEED* ptSeed = ITEMSGetSeed(hItem);
    if (ptSeed == nullptr)
    {
        return;
    }
    // The draw is a position in the table, not the file index itself: position 4 gives index 9.
    const int32_t nFileIndex =
        sgcRandomFileIndexes[SeedRandomRange(ptSeed, static_cast<int32_t>(sgcRandomFileIndexes.size()))];
    ITEMSSetFileIndex(hItem, nFileIndex);
    int32_t nBonus = 1;
    // Only indexes 9 and 7 take a second draw from the item's seed, so the index chosen affects
    // later rolls on that seed. Low bits of 2 give (2 + 1) * 256 = 768; the possible values are
    // 256, 512, 768 and 1024. The other indexes keep 1.
    if (nFileIndex == 9 || nFileIndex == 7)
    {
        nBonus = static_cast<int32_t>((SeedNextRandom(ptSeed) & sgcBonusValueSteps) + 1) * sgcBonusValueUnit;
    }
    StatsSetUnitStat(hItem, STAT_BONUS_VALUE, nBonus, 0);
}
