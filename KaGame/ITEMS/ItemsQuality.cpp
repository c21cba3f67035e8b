// The quality of a new item: the roll from its itemratio row, the rules of
// its type, the set-up of each quality with its demotion chain (replaying the
// item seed so that the result stays deterministic), then ethereal, sockets
// and the automatic affix.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemRatio.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Decides what quality a new item ends up with and gives it the matching row, affixes, sockets and
// stats. ITEMSInitQuality is the driver: it asks ITEMSRollQuality for a quality, lets the record
// and the item type override it, then loops through sSetUp and sDemotedQuality until a set-up
// succeeds. The random choices draw from the item's own seed, so adding, dropping or reordering a
// draw changes what the later steps produce. Uniques also share the game's dwUniqueDropped bits,
// which stop a limited row from being made twice. The creation record is read throughout and gets
// a demoted quality written back.
constexpr int32_t sgcMaxUniqueCandidates = 4096;
constexpr int32_t sgcMaxSetCandidates = 256;
constexpr int32_t sgcMaxQualityRows = 10;
constexpr int32_t sgcThrowQualityRows = 4;
constexpr int32_t sgcSpecialSet = 29;
constexpr int32_t sgcSocketChance = 33;

// Version 1 is enough for the expansion rules here, while a table row marked for the expansion
// asks for an item version of at least 100.
bool sIsExpansion(HUNIT hItem)
{
    return ITEMSGetVersion(hItem) >= 1;
}

// Advances the item seed, so even a call whose result is ignored matters to the rolls that follow
// it.
uint32_t sItemDraw(HUNIT hItem, int32_t nRange)
{
    return SeedRandomRange(ITEMSGetSeed(hItem), nRange);
}

bool sHasDurability(HUNIT hItem)
{
    return ITEMSHasDurability(hItem) != 0;
}

// The code that walks the unique table has no row count: it goes up from 0 and takes the first
// null as the end.
const SUNIQUEITEMSTATS* sItemsGetUniqueRow(int32_t nIndex)
{
    return DataTablesGetUniqueItemStats(nIndex);
}

// eFlag is a bit number, not a mask: flag 3 tests the value 8.
bool sUniqueFlag(const SUNIQUEITEMSTATS* ptRow, UNIQUEFLAG eFlag)
{
    return (ptRow->dwFlags & (1u << eFlag)) != 0;
}

// One bit per row, 32 rows to a word: row 70 is bit 6 of word 2. A row outside the bit field
// counts as already dropped, which also keeps the array access in range.
bool sItemsIsUniqueDropped(const SGAMEDATA* ptGame, int32_t nRow)
{
    if (nRow < 0 || nRow >= GAME_UNIQUE_DROP_BITS)
    {
        return true;
    }
    return (ptGame->dwUniqueDropped[nRow / 32] & (1u << (nRow % 32))) != 0;
}

// Rows without the ladder flag pass in any game; a flagged row needs dwLadder or bGameType to be
// non-zero.
bool sLadderAllows(const SGAMEDATA* ptGame, const SUNIQUEITEMSTATS* ptRow)
{
    return !sUniqueFlag(ptRow, UNIQUEFLAG_LADDER) || ptGame->dwLadder != 0 || ptGame->bGameType != 0;
}

// Tests and marks in one step, so a true answer means the row now belongs to this item. Rows
// without a limit return before the bits are touched, and a quest item may claim a row whose bit
// is already set.
bool sItemsClaimUnique(SGAMEDATA* ptGame, HUNIT hItem, int32_t nRow)
{
    const SUNIQUEITEMSTATS* ptRow = sItemsGetUniqueRow(nRow);
    if (ptRow == nullptr)
    {
        return false;
    }
    if (sUniqueFlag(ptRow, UNIQUEFLAG_NOLIMIT))
    {
        return true;
    }
    if (sItemsIsUniqueDropped(ptGame, nRow) && !ITEMSIsQuestItem(hItem))
    {
        return false;
    }
    // A quest item gets here even with a row beyond the bit field, so the range is checked again
    // before writing.
    if (nRow < GAME_UNIQUE_DROP_BITS)
    {
        ptGame->dwUniqueDropped[nRow / 32] |= 1u << (nRow % 32);
    }
    return true;
}

// Removes what a failed quality may have left behind, so that the next one in the chain starts
// empty. The file index becomes -1 because 0 is a valid row.
void sItemsClearAffixes(HUNIT hItem)
{
    for (int32_t i = 0; i < ITEMS_MAGIC_AFFIX_SLOTS; ++i)
    {
        ITEMSSetMagicPrefix(hItem, 0, i);
        ITEMSSetMagicSuffix(hItem, 0, i);
    }
    ITEMSSetRarePrefix(hItem, 0);
    ITEMSSetRareSuffix(hItem, 0);
    ITEMSSetFileIndex(hItem, -1);
}

// Used for unique and set rows, which leave the item unidentified. sInitSuperior applies its row
// directly and so leaves that flag as it is.
void sApplyRow(HUNIT hItem, int32_t nKind, const void* pRow)
{
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 0);
    ITEMSApplyQualityMods(nKind, hItem, hItem, pRow, 0, 0);
}

// A weighted choice: the wished row when it is a candidate, else a draw
// below the total walked through the weights.
template <typename ROW, size_t N>
int32_t sChooseWeighted(HUNIT hItem, const std::array<std::pair<int32_t, int32_t>, N>& tList, int32_t nCount,
                        int32_t nWish)
{
    // An empty list answers -1 without drawing, so the seed stays where it was.
    if (nCount == 0)
    {
        return -1;
    }
    int64_t nTotal = 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        // The wish is 1-based, with 0 for none: wish 8 looks for row 7. A hit returns before the
        // draw and leaves the seed untouched; a wish that is not in the list falls through to the
        // weighted draw.
        if (nWish > 0 && tList[i].first == nWish - 1)
        {
            return tList[i].first;
        }
        nTotal += tList[i].second;
    }
    // The sum is kept in 64 bits and clamped, since the draw takes a 32-bit range.
    int64_t nDraw = sItemDraw(hItem, static_cast<int32_t>(std::min<int64_t>(nTotal, INT32_MAX)));
    for (int32_t i = 0; i < nCount; ++i)
    {
        // With weights 3, 1 and 6 the total is 10. A draw of 4 becomes 1, then 0, then -6, so the
        // third row is taken; draws 0 to 2 take the first and 3 the second.
        nDraw -= tList[i].second;
        if (nDraw < 0)
        {
            return tList[i].first;
        }
    }
    return tList[nCount - 1].first;
}

using SUNIQUELIST = std::array<std::pair<int32_t, int32_t>, sgcMaxUniqueCandidates>;

// One list per thread, kept off the stack because its 4096 pairs take 32 KB. The next call on the
// same thread gets the same storage, so the entries are good only up to the count just collected
// and must not be held across another collection.
SUNIQUELIST& sUniqueCandidates()
{
    static thread_local SUNIQUELIST stList;
    return stList;
}

// The rows an expansion item of its level may be, with their weights; the
// list is clipped at its size.
int32_t sCollectUniqueCandidates(const SGAMEDATA* ptGame, HUNIT hItem, SUNIQUELIST& tList)
{
    const uint32_t dwCode = ITEMSGetBaseRow(hItem)->dwCode;
    int32_t nCount = 0;
    for (int32_t i = 0; nCount < sgcMaxUniqueCandidates; ++i)
    {
        const SUNIQUEITEMSTATS* ptRow = sItemsGetUniqueRow(i);
        if (ptRow == nullptr)
        {
            break;
        }
        // The item must be new enough for the row, and the row must be enabled, for this base
        // code, allowed by the ladder rule and not above the item's level. Dropped rows stay in
        // the list; sInitUnique tests that after the choice.
        if ((ptRow->nVersion < ITEMS_EXPANSION_VERSION_BASE || ITEMSGetVersion(hItem) >= 100) &&
            sUniqueFlag(ptRow, UNIQUEFLAG_ENABLED) && ptRow->dwCode == dwCode &&
            sLadderAllows(ptGame, ptRow) && ptRow->nLevel <= ITEMSGetItemLevel(hItem))
        {
            // A rarity of 0 counts as 1, so the row can still be drawn.
            tList[nCount++] = {i, std::max<int32_t>(ptRow->nRarity, 1)};
        }
    }
    return nCount;
}

// Makes the same collection and draw as a new item without a wish and throws the answer away. Just
// the step of the seed is wanted; with no candidates there was no draw to repeat.
void sReplayUniqueDraw(const SGAMEDATA* ptGame, HUNIT hItem)
{
    auto& tList = sUniqueCandidates();
    const int32_t nCount = sCollectUniqueCandidates(ptGame, hItem, tList);
    if (nCount > 0)
    {
        sChooseWeighted<SUNIQUEITEMSTATS>(hItem, tList, nCount, 0);
    }
}

// Three paths: a re-made item takes its stored row, a classic item the first free row in table
// order, an expansion item a weighted choice. False sends the item down to rare in
// ITEMSInitQuality.
bool sInitUnique(SGAMEDATA* ptGame, HUNIT hItem, SITEMCREATE* ptCreate)
{
    ITEMSSetFileIndex(hItem, -1);
    const SITEMSTATS* ptBase = ITEMSGetBaseRow(hItem);
    const uint32_t dwCode = ptBase->dwCode;
    const bool bExpansion = sIsExpansion(hItem);
    // Classic items are scaled before a row is looked for, so the durability stays raised even if
    // the set-up fails. For expansion items ITEMSInitQuality scales after a failure instead.
    if (!bExpansion && sHasDurability(hItem))
    {
        ITEMSScaleDurability(hItem, 5);
    }
    if (ptCreate->bKeepParams)
    {
        // The stored row is taken; an expansion item replays the choice's
        // draw so that its properties roll from the same seed as before.
        if (bExpansion)
        {
            sReplayUniqueDraw(ptGame, hItem);
        }
        const SUNIQUEITEMSTATS* ptRow = sItemsGetUniqueRow(ptCreate->nFileIndex);
        if (ptRow == nullptr)
        {
            return false;
        }
        ITEMSSetFileIndex(hItem, ptCreate->nFileIndex);
        // A stored row made for another base code keeps its index but gives no properties, and the
        // set-up still counts as a success. The dropped bits are neither read nor set for a
        // re-made item.
        if (ptRow->dwCode == dwCode)
        {
            sApplyRow(hItem, ITEMMOD_UNIQUE, ptRow);
        }
        return true;
    }
    if (!bExpansion)
    {
        for (int32_t i = 0;; ++i)
        {
            const SUNIQUEITEMSTATS* ptRow = sItemsGetUniqueRow(i);
            if (ptRow == nullptr)
            {
                return false;
            }
            // No draw and no level test here: the lowest enabled row of this base code that has
            // not dropped yet wins. A base item with nQuest set ignores the dropped bit.
            if (ptRow->nVersion < ITEMS_EXPANSION_VERSION_BASE && sUniqueFlag(ptRow, UNIQUEFLAG_ENABLED) &&
                sLadderAllows(ptGame, ptRow) && ptRow->dwCode == dwCode &&
                (!sItemsIsUniqueDropped(ptGame, i) || ptBase->nQuest != 0))
            {
                ITEMSSetFileIndex(hItem, i);
                sApplyRow(hItem, ITEMMOD_UNIQUE, ptRow);
                return true;
            }
        }
    }
    auto& stList = sUniqueCandidates();
    const int32_t nCount = sCollectUniqueCandidates(ptGame, hItem, stList);
    if (nCount == 0)
    {
        // Without a candidate only a base item that is always unique succeeds; it then stays
        // unique with file index -1 and no row properties.
        return ptBase->nUnique != 0;
    }
    const int32_t nChosen = sChooseWeighted<SUNIQUEITEMSTATS>(hItem, stList, nCount, ptCreate->nFileIndex);
    const SUNIQUEITEMSTATS* ptRow = sItemsGetUniqueRow(nChosen);
    // A chosen row that has already dropped fails the whole set-up rather than leading to a second
    // choice, so the more limited uniques of a base are gone, the more often it is demoted.
    if (ptRow == nullptr || ptRow->dwCode != dwCode ||
        (ptBase->nQuest == 0 && sItemsIsUniqueDropped(ptGame, nChosen)))
    {
        return false;
    }
    ITEMSSetFileIndex(hItem, nChosen);
    if (!sItemsClaimUnique(ptGame, hItem, nChosen))
    {
        return false;
    }
    sApplyRow(hItem, ITEMMOD_UNIQUE, ptRow);
    return true;
}

// Looks for a set piece of this base code among the classic sets, beginning at a random set. On
// failure the seed is put back to dwSaved, but the durability scaling done first remains.
bool sItemsInitSetClassic(HUNIT hItem, uint32_t dwSaved)
{
    if (sHasDurability(hItem))
    {
        ITEMSScaleDurability(hItem, 2);
    }
    const uint32_t dwCode = ITEMSGetBaseRow(hItem)->dwCode;
    int32_t nSets = 0;
    while (const SSETSTATS* ptSet = DataTablesGetSetStats(nSets))
    {
        if (ptSet->nVersion >= ITEMS_EXPANSION_VERSION_BASE)
        {
            // Counting stops at the first expansion set, so the classic sets have to stand
            // together at the start of the table.
            break;
        }
        ++nSets;
    }
    const SSETITEMSTATS* ptChosen = nullptr;
    const int32_t nStart = static_cast<int32_t>(sItemDraw(hItem, nSets));
    for (int32_t i = 0; i < nSets; ++i)
    {
        // Wraps around so that each classic set is visited once: with 4 sets and start 3 the order
        // is 3, 0, 1, 2.
        const SSETSTATS* ptSet = DataTablesGetSetStats((nStart + i) % nSets);
        if (ptSet == nullptr || (ptSet->nVersion >= ITEMS_EXPANSION_VERSION_BASE &&
                                 ITEMSGetVersion(hItem) < ITEMS_EXPANSION_VERSION_BASE))
        {
            continue;
        }
        for (int32_t k = 0; k < ptSet->nSetItems; ++k)
        {
            const SSETITEMSTATS* ptMember = DataTablesGetSetMember(ptSet, k);
            if (ptMember != nullptr && ptMember->dwItemCode == dwCode)
            {
                // The search does not stop at a match, so the last one visited wins. The random
                // start therefore matters only when several pieces share the base code.
                ptChosen = ptMember;
            }
        }
    }
    if (ptChosen == nullptr)
    {
        SeedInit(ITEMSGetSeed(hItem), dwSaved);
        return false;
    }
    ITEMSSetFileIndex(hItem, ptChosen->wSetItemId);
    sApplyRow(hItem, ITEMMOD_SET, ptChosen);
    return true;
}

// Expansion items collect matching pieces and choose by weight; classic ones go through the set
// walk above. dwSaved is needed by the classic path alone.
bool sInitSet(HUNIT hItem, SITEMCREATE* ptCreate, uint32_t dwSaved)
{
    if (!sIsExpansion(hItem))
    {
        return sItemsInitSetClassic(hItem, dwSaved);
    }
    const uint32_t dwCode = ITEMSGetBaseRow(hItem)->dwCode;
    std::array<std::pair<int32_t, int32_t>, sgcMaxSetCandidates> tList;
    int32_t nCount = 0;
    for (int32_t i = 0; nCount < sgcMaxSetCandidates; ++i)
    {
        const SSETITEMSTATS* ptRow = DataTablesGetSetItemStats(i);
        if (ptRow == nullptr)
        {
            break;
        }
        // The set numbered 29 is left out unless the record asks for it with
        // ITEMCREATE_SPECIALSET.
        if ((ptRow->nVersion < ITEMS_EXPANSION_VERSION_BASE || ITEMSGetVersion(hItem) >= 100) &&
            ptRow->nLevel <= ITEMSGetItemLevel(hItem) && ptRow->dwItemCode == dwCode &&
            (ptRow->nSetId != sgcSpecialSet || (ptCreate->dwCreateFlags & ITEMCREATE_SPECIALSET) != 0))
        {
            tList[nCount++] = {i, ptRow->nRarity != 0 ? ptRow->nRarity : 1};
        }
    }
    // A re-made item names its own row; a new one a 1-based wish.
    const int32_t nWish = ptCreate->bKeepParams ? ptCreate->nFileIndex + 1 : ptCreate->nFileIndex;
    const int32_t nChosen = sChooseWeighted<SSETITEMSTATS>(hItem, tList, nCount, nWish);
    if (nChosen < 0)
    {
        return false;
    }
    ITEMSSetFileIndex(hItem, nChosen);
    sApplyRow(hItem, ITEMMOD_SET, DataTablesGetSetItemStats(nChosen));
    return true;
}

// Draws rows at random until one fits the item's type. A row that does not fit is marked and not
// tested again, so the search ends after at most nRows tests; if none fits, the item is demoted to
// normal.
bool sInitSuperior(HUNIT hItem, const SITEMCREATE* ptCreate)
{
    const SHIQUALITYITEMMODSDESC* ptDesc = DataTablesGetQualityItemsDesc();
    int32_t nRows = ptDesc != nullptr ? ptDesc->nCount : 0;
    if (ITEMSIsThrowable(hItem) || ITEMSGetBaseRow(hItem)->nNoDurability != 0)
    {
        // Throwable items and those without durability choose among the first 4 rows only.
        nRows = std::min(nRows, sgcThrowQualityRows);
    }
    // tTried has 10 entries and is indexed by the drawn row, so the range must not exceed that.
    nRows = std::min(nRows, sgcMaxQualityRows);
    if (nRows <= 0)
    {
        return false;
    }
    std::array<bool, sgcMaxQualityRows> tTried{};
    for (int32_t nTried = 0; nTried < nRows;)
    {
        int32_t i = 0;
        do
        {
            // Hitting a row already tried costs another draw, so the number of seed steps depends
            // on the rolls.
            i = static_cast<int32_t>(sItemDraw(hItem, nRows));
        } while (tTried[i]);
        const SHIQUALITYITEMMODS* ptRow = DataTablesGetQualityItemMod(i);
        if (ptRow == nullptr)
        {
            return false;
        }
        if (ITEMSMatchesTypeFlags(hItem, ptRow))
        {
            ITEMSSetFileIndex(hItem, i);
            ITEMSApplyQualityMods(ITEMMOD_QUALITY, hItem, hItem, ptRow, 0, 0);
            ITEMSAddStaffMods(hItem, ptCreate);
            return true;
        }
        tTried[i] = true;
        ++nTried;
    }
    return false;
}

// Three quarters, rounded down, but not below the floor: 7 becomes 5, and 1 would become 0 without
// it.
int32_t sScaled(int32_t nValue, int32_t nFloor)
{
    return std::max(nValue * 75 / 100, nFloor);
}

// Lowers durability, damage and defense of a weapon or armor. An item that is neither answers
// false and is demoted to normal.
bool sInitLowQuality(HUNIT hItem, const SITEMCREATE* ptCreate)
{
    const SLOWQUALITYITEMMODSDESC* ptDesc = DataTablesGetLowQualityDesc();
    ITEMSSetFileIndex(hItem, static_cast<int32_t>(sItemDraw(hItem, ptDesc != nullptr ? ptDesc->nCount : 0)));
    const SITEMSTATS* ptBase = ITEMSGetBaseRow(hItem);
    const bool bExpansion = sIsExpansion(hItem);
    if (sHasDurability(hItem))
    {
        // The two formulas round differently: a base of 250 gives 82 for an expansion item and 83
        // for a classic one. The floor of 1 protects very small bases.
        const int32_t nMax =
            std::max(bExpansion ? ptBase->nDurability * 33 / 100 : ptBase->nDurability / 3, 1);
        // Current durability starts in the upper half: with a maximum of 82 it is 41 plus a draw
        // below 41, so 41 to 81.
        const int32_t nNow =
            std::max(nMax / 2 + static_cast<int32_t>(SeedRandomRange(&hItem->tSeed, nMax / 2)), 1);
        StatsSetUnitStat(hItem, STAT_DURABILITY, nNow, 0);
        StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, nMax, 0);
    }
    const bool bWeapon = ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0;
    const bool bArmor = ITEMSIsA(hItem, ITEMTYPE_ANY_ARMOR) != 0;
    if (bWeapon)
    {
        // Maximum damage has a floor of 2 and minimum damage of 1, so even a weapon of 1 to 2
        // keeps a spread.
        const std::pair<int32_t, int32_t> tFloors[] = {{STAT_MAX_DAMAGE, 2},
                                                       {STAT_TWOHAND_MAX_DAMAGE, 2},
                                                       {STAT_MIN_DAMAGE, 1},
                                                       {STAT_TWOHAND_MIN_DAMAGE, 1}};
        for (const auto& [nStat, nFloor] : tFloors)
        {
            StatsSetUnitStat(hItem, nStat, sScaled(StatsGetUnitStat(hItem, nStat, 0), nFloor), 0);
        }
        if (ptBase->nMaxMisDam != 0)
        {
            StatsSetUnitStat(hItem, STAT_THROW_MIN_DAMAGE,
                             sScaled(StatsGetUnitStat(hItem, STAT_THROW_MIN_DAMAGE, 0), 1), 0);
            StatsSetUnitStat(hItem, STAT_THROW_MAX_DAMAGE,
                             sScaled(StatsGetUnitStat(hItem, STAT_THROW_MAX_DAMAGE, 0), 2), 0);
        }
    }
    if (bArmor)
    {
        StatsSetUnitStat(hItem, STAT_DEFENSE, sScaled(StatsGetUnitStat(hItem, STAT_DEFENSE, 0), 1), 0);
    }
    if (bExpansion)
    {
        ITEMSAddStaffMods(hItem, ptCreate);
    }
    return bWeapon || bArmor;
}

// Without an owner unit the record's nFileIndex is taken as the class, which is how a stored ear
// or body part gets it back.
int32_t sOwnerClass(const SITEMCREATE* ptCreate)
{
    return ptCreate->hOwner != nullptr ? ptCreate->hOwner->nClass : ptCreate->nFileIndex;
}

void sInitSockets(SGAMEDATA* ptGame, HUNIT hItem, const SITEMCREATE* ptCreate);

// Cannot fail, which makes normal the end of the demotion chain. Classic items go by their exact
// type and take one case; expansion items are tested with ITEMSIsA, so several blocks may apply,
// and staff mods are then tried for whatever type they are.
void sItemsInitNormal(SGAMEDATA* ptGame, HUNIT hItem, SITEMCREATE* ptCreate)
{
    if (!sIsExpansion(hItem))
    {
        switch (ITEMSGetType(hItem))
        {
        case ITEMTYPE_PLAYER_EAR:
            ITEMSSetFileIndex(hItem, sOwnerClass(ptCreate));
            ITEMSSetItemFlag(hItem, ITEMFLAG_EAR, 1);
            break;
        case ITEMTYPE_CHARM:
            ITEMSAssignCharmAffixes(ptGame, hItem, ptCreate);
            break;
        case ITEMTYPE_TOME:
            // Books and scrolls are not magic: the first suffix slot carries their book index
            // instead.
            ITEMSSetMagicSuffix(hItem, static_cast<uint16_t>(ITEMSGetBookIndex(hItem, 0)), 0);
            break;
        case ITEMTYPE_SCROLL:
            ITEMSSetMagicSuffix(hItem, static_cast<uint16_t>(ITEMSGetBookIndex(hItem, 1)), 0);
            break;
        case ITEMTYPE_BODY_PART:
            ITEMSSetFileIndex(hItem, sOwnerClass(ptCreate));
            break;
        default:
            ITEMSAddStaffMods(hItem, ptCreate);
            sInitSockets(ptGame, hItem, ptCreate);
            break;
        }
        return;
    }
    if (ITEMSIsA(hItem, ITEMTYPE_CHARM))
    {
        ITEMSAssignCharmAffixes(ptGame, hItem, ptCreate);
    }
    if (ITEMSIsA(hItem, ITEMTYPE_BODY_PART))
    {
        ITEMSSetFileIndex(hItem, sOwnerClass(ptCreate));
    }
    if (ITEMSIsA(hItem, ITEMTYPE_PLAYER_EAR))
    {
        ITEMSSetFileIndex(hItem, sOwnerClass(ptCreate));
        ITEMSSetItemFlag(hItem, ITEMFLAG_EAR, 1);
    }
    if (ITEMSIsA(hItem, ITEMTYPE_SCROLL))
    {
        ITEMSSetMagicSuffix(hItem, static_cast<uint16_t>(ITEMSGetBookIndex(hItem, 1)), 0);
    }
    if (ITEMSIsA(hItem, ITEMTYPE_TOME))
    {
        ITEMSSetMagicSuffix(hItem, static_cast<uint16_t>(ITEMSGetBookIndex(hItem, 0)), 0);
    }
    ITEMSAddStaffMods(hItem, ptCreate);
}

void sInitSockets(SGAMEDATA*, HUNIT hItem, const SITEMCREATE* ptCreate)
{
    const SITEMSTATS* ptBase = ITEMSGetBaseRow(hItem);
    // Low quality items, stackable ones and those whose base row has nHasInv at 0 leave before the
    // roll and use no draw.
    if (ITEMSGetItemQuality(hItem) < ITEMQUALITY_NORMAL || ptBase->nHasInv == 0 || ptBase->nStackable != 0)
    {
        return;
    }
    const int32_t nMax = std::min(ITEMSGetMaxSockets(hItem), ITEMS_MAX_SOCKETS);
    const bool bExpansion = sIsExpansion(hItem);
    if (nMax <= 0 || (!bExpansion && ITEMSGetType(hItem) == ITEMTYPE_BODY_ARMOR))
    {
        return;
    }
    // The roll comes before the request flags are looked at, so asking for no sockets does not
    // shift the draws that follow.
    uint32_t dwRoll = SeedNextRandom(ITEMSGetSeed(hItem)) % 100;
    if ((ptCreate->dwCreateFlags & ITEMCREATE_NOSOCKETS) != 0)
    {
        return;
    }
    // A roll of 0 always passes the test below, where 0 to 32 succeed, a chance of 33 in 100.
    // ITEMCREATE_NOSOCKETS has returned by now and so wins over this flag.
    if ((ptCreate->dwCreateFlags & ITEMCREATE_SOCKETS) != 0)
    {
        dwRoll = 0;
    }
    if ((ptCreate->dwItemFlags & ITEMFLAG_SOCKETED) == 0 && dwRoll >= sgcSocketChance)
    {
        return;
    }
    int32_t nSockets = 0;
    if (bExpansion)
    {
        // The count comes from the init seed and needs no draw: seed 10 with a maximum of 4 gives
        // 10 % 4 + 1 = 3 sockets.
        nSockets = static_cast<int32_t>(ITEMSGetInitSeed(hItem) % static_cast<uint32_t>(nMax)) + 1;
    }
    else
    {
        // Classic items get the full number they can hold, up to 2 for a helm and 3 for other
        // types.
        nSockets = std::min(nMax, ITEMSGetType(hItem) == ITEMTYPE_HELM ? 2 : 3);
    }
    ITEMSSetSockets(hItem, nSockets);
}

void sInitEthereal(HUNIT hItem, const SITEMCREATE* ptCreate)
{
    const int32_t nQuality = ITEMSGetItemQuality(hItem);
    // These exclusions come before the request, so even ITEMCREATE_ETHEREAL cannot make a set, low
    // quality or quest item ethereal. They also return before the draw.
    if ((ptCreate->dwCreateFlags & ITEMCREATE_NOETHEREAL) != 0 ||
        (!ITEMSIsA(hItem, ITEMTYPE_WEAPON) && !ITEMSIsA(hItem, ITEMTYPE_ANY_ARMOR)) ||
        !sHasDurability(hItem) || nQuality == ITEMQUALITY_LOW || nQuality == ITEMQUALITY_SET ||
        ITEMSIsQuestItem(hItem))
    {
        return;
    }
    // The roll is compared with a chance of 0: only the request makes an
    // item ethereal, but the draw is part of the sequence.
    constexpr uint32_t dwChance = 0;
    const bool bRolled = sItemDraw(hItem, 100) < dwChance;
    if (bRolled || (ptCreate->dwCreateFlags & ITEMCREATE_ETHEREAL) != 0 ||
        (ptCreate->dwItemFlags & ITEMFLAG_ETHEREAL) != 0)
    {
        ITEMSMakeEthereal(hItem);
        // Half the base maximum plus 1, so 40 becomes 21 and the result cannot reach 0. The item
        // starts at its full new durability.
        const int32_t nMax = StatsGetUnitBaseStat(hItem, STAT_MAX_DURABILITY, 0) / 2 + 1;
        StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, nMax, 0);
        StatsSetUnitStat(hItem, STAT_DURABILITY, nMax, 0);
    }
}

// The set-up of one quality; true when it succeeded.
bool sSetUp(SGAMEDATA* ptGame, HUNIT hItem, SITEMCREATE* ptCreate, int32_t nQuality, uint32_t dwSaved)
{
    switch (nQuality)
    {
    case ITEMQUALITY_LOW:
        return sInitLowQuality(hItem, ptCreate);
    case ITEMQUALITY_NORMAL:
        sItemsInitNormal(ptGame, hItem, ptCreate);
        return true;
    case ITEMQUALITY_HIQUALITY:
        return sInitSuperior(hItem, ptCreate);
    case ITEMQUALITY_MAGIC:
        return sItemsInitMagic(hItem, ptCreate) != 0;
    case ITEMQUALITY_SET:
        return sInitSet(hItem, ptCreate, dwSaved);
    case ITEMQUALITY_RARE:
        return ITEMSAssignRareAffixes(hItem, ptCreate) != 0;
    case ITEMQUALITY_UNIQUE:
        return sInitUnique(ptGame, hItem, ptCreate);
    case ITEMQUALITY_LEVELED:
        return ITEMSAssignLeveledAffixes(hItem, ptCreate) != 0;
    case ITEMQUALITY_NAMED:
        ITEMSSetRarePrefix(hItem, 0);
        ITEMSSetRareSuffix(hItem, 0);
        return ITEMSAssignRareNames(hItem) != 0;
    default:
        // An unknown quality passes here without any set-up; the range check in ITEMSInitQuality
        // then refuses it.
        return true;
    }
}

// The quality a failed set-up is demoted to; 0 when it cannot fail.
int32_t sDemotedQuality(int32_t nQuality)
{
    switch (nQuality)
    {
    case ITEMQUALITY_MAGIC:
        return ITEMQUALITY_HIQUALITY;
    case ITEMQUALITY_SET:
    case ITEMQUALITY_RARE:
        return ITEMQUALITY_MAGIC;
    case ITEMQUALITY_UNIQUE:
        return ITEMQUALITY_RARE;
    case ITEMQUALITY_LOW:
    case ITEMQUALITY_HIQUALITY:
    case ITEMQUALITY_LEVELED:
    case ITEMQUALITY_NAMED:
        return ITEMQUALITY_NORMAL;
    default:
        return 0;
    }
}

} // namespace

// Tests the qualities from unique down to normal and returns the first that hits. A wanted quality
// of an expansion item comes back without a draw; a classic item rolls anyway and ITEMSInitQuality
// replaces the answer afterwards.
int32_t ITEMSRollQuality(HUNIT hItem, SITEMCREATE* ptCreate)
{
    const bool bExpansion = sIsExpansion(hItem);
    if (bExpansion && ptCreate->nQuality != 0)
    {
        return ptCreate->nQuality;
    }
    const SGAMEDATA* ptGame = hItem->ptGame;
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    const SITEMRATIO* ptRatio =
        DataTablesGetItemRatio(hItem->nClass, ptGame->bDifficulty,
                               bExpansion ? ITEMS_EXPANSION_VERSION_BASE : ITEMS_PRE_EXPANSION_VERSION);
    const SITEMSTATS* ptBase = ITEMSGetBaseRow(hItem);
    if (ptRatio == nullptr)
    {
        // Our tables may lack a row: the item is made normal, not the process ended.
        const uint32_t dwCode = ptBase != nullptr ? ptBase->dwCode : 0;
        PaluWriteLog("ITEMSRollQuality: no itemratio row for item '%.4s'\n",
                     reinterpret_cast<const char*>(&dwCode));
        return ITEMQUALITY_NORMAL;
    }
    if (ptBase->nQuest != 0)
    {
        return ITEMQUALITY_NORMAL;
    }
    int32_t nDiff = ptCreate->nItemLevel;
    if (bExpansion)
    {
        // Expansion items count levels above the base item's own, at least 1, and class items
        // always 1. Classic items use the plain item level.
        nDiff = ITEMSIsA(hItem, ITEMTYPE_CLASS_ITEM) ? 1 : std::max(nDiff - ptBase->nLevel, 1);
    }
    struct SChance
    {
        int32_t nQuality;
        int32_t nBase;
        int32_t nDivisor;
        bool bDivided; // classic items divide only from magic on
    };
    // The order is part of the odds: a quality is tested only after those before it have missed.
    const SChance tChances[] = {
        {ITEMQUALITY_UNIQUE, ptRatio->nUnique, ptRatio->nUniqueDivisor, false},
        {ITEMQUALITY_RARE, ptRatio->nRare, ptRatio->nRareDivisor, false},
        {ITEMQUALITY_SET, ptRatio->nSet, ptRatio->nSetDivisor, false},
        {ITEMQUALITY_MAGIC, ptRatio->nMagic, ptRatio->nMagicDivisor, true},
        {ITEMQUALITY_HIQUALITY, ptRatio->nHiQuality, ptRatio->nHiQualityDivisor, true},
        {ITEMQUALITY_NORMAL, ptRatio->nNormal, ptRatio->nNormalDivisor, true},
    };
    for (const SChance& tChance : tChances)
    {
        // A divisor of 0 means the level does not improve the chance, and avoids the division.
        const int32_t nDivided = tChance.nDivisor != 0 ? nDiff / tChance.nDivisor : 0;
        if (bExpansion)
        {
            const int32_t nChance = tChance.nBase - nDivided;
            // The chance is 1 in nChance. Item level 45 on a base of level 5 is a difference of
            // 40; with base 160 and divisor 4 that is 160 - 10, so 1 in 150. At 0 or below it hits
            // without a draw.
            if (nChance <= 0 || sItemDraw(hItem, nChance) == 0)
            {
                return tChance.nQuality;
            }
        }
        else
        {
            // Unique, rare and set subtract the whole level: base 160 at item level 45 gives 1 in
            // 115. The floor of 1 makes a sure hit that still uses a draw.
            const int32_t nChance = std::max(tChance.nBase - (tChance.bDivided ? nDivided : nDiff), 1);
            if (sItemDraw(hItem, nChance) == 0)
            {
                return tChance.nQuality;
            }
        }
    }
    return (ptCreate->dwCreateFlags & ITEMCREATE_NOLOWQUALITY) != 0 ? ITEMQUALITY_HIQUALITY : ITEMQUALITY_LOW;
}

// The overrides run from weak to strong, and a later one wins: the roll, the record's quality, the
// magic types, the ban on rare, an always unique base, and last a type that is always normal.
BOOL ITEMSInitQuality(SGAMEDATA* ptGame, HUNIT hItem, SITEMCREATE* ptCreate)
{
    const SITEMSTATS* ptBase = ITEMSGetBaseRow(hItem);
    if (ptBase == nullptr)
    {
        return 0;
    }
    ITEMSSetAutoAffix(hItem, 0);
    sItemsClearAffixes(hItem);
    ITEMSSetFileIndex(hItem, -1);
    int32_t nQuality = ITEMSRollQuality(hItem, ptCreate);
    if (ptCreate->nQuality != 0)
    {
        nQuality = ptCreate->nQuality;
    }
    if (ITEMSTypeIsMagic(hItem))
    {
        if (ptBase->nQuest != 0)
        {
            nQuality = ITEMQUALITY_UNIQUE;
        }
        else if (nQuality < ITEMQUALITY_MAGIC || nQuality > ITEMQUALITY_NAMED)
        {
            nQuality = ITEMQUALITY_MAGIC;
        }
    }
    if (!ITEMSTypeAllowsRare(hItem) && nQuality == ITEMQUALITY_RARE)
    {
        nQuality = ITEMQUALITY_MAGIC;
    }
    if (ptBase->nUnique != 0)
    {
        nQuality = ITEMQUALITY_UNIQUE;
    }
    const SITEMTYPESTATS* ptType = ITEMSGetTypeRow(hItem);
    if (ptType != nullptr && ptType->nNormal != 0)
    {
        nQuality = ITEMQUALITY_NORMAL;
    }
    ITEMSSetItemQuality(hItem, nQuality);
    const bool bExpansion = ITEMSGetVersion(hItem) >= ITEMS_EXPANSION_VERSION_BASE;
    for (;;)
    {
        // Taken before the set-up so that a failure can return the seed to this point.
        const uint32_t dwSaved = SeedGetLow(ITEMSGetSeed(hItem));
        if (sSetUp(ptGame, hItem, ptCreate, nQuality, dwSaved))
        {
            break;
        }
        // Makes up for a missed set or unique with more durability. It has to run before nQuality
        // is demoted, since it asks which quality failed.
        if (bExpansion && sHasDurability(hItem))
        {
            if (nQuality == ITEMQUALITY_SET)
            {
                ITEMSScaleDurability(hItem, 2);
            }
            else if (nQuality == ITEMQUALITY_UNIQUE)
            {
                ITEMSScaleDurability(hItem, 3);
            }
        }
        nQuality = sDemotedQuality(nQuality);
        if (nQuality == 0)
        {
            break;
        }
        sItemsClearAffixes(hItem);
        ITEMSSetInitSeed(hItem, dwSaved);
        SeedInit(ITEMSGetSeed(hItem), dwSaved);
        // Called for its draws alone; the quality comes from the demotion chain. The record's
        // quality must be written after this call, because an expansion item with a wanted quality
        // returns without drawing.
        ITEMSRollQuality(hItem, ptCreate);
        ITEMSSetItemQuality(hItem, nQuality);
        ptCreate->nQuality = nQuality;
    }
    nQuality = ITEMSGetItemQuality(hItem);
    if (nQuality < ITEMQUALITY_LOW || nQuality > ITEMQUALITY_NAMED)
    {
        return 0;
    }
    if (bExpansion)
    {
        // Ethereal, sockets and the automatic affix keep this order because the first two draw
        // from the same item seed.
        sInitEthereal(hItem, ptCreate);
    }
    if (nQuality <= ITEMQUALITY_HIQUALITY)
    {
        sInitSockets(ptGame, hItem, ptCreate);
    }
    // Set and unique items get no automatic affix; for the others the base row's nAutoPrefix must
    // be non-zero. A pick of 0 means that no affix was found.
    if (bExpansion && nQuality != ITEMQUALITY_SET && nQuality != ITEMQUALITY_UNIQUE &&
        ptBase->nAutoPrefix != 0)
    {
        const int32_t nAffix = ITEMSPickAutoAffix(hItem, 0, 1, 0, 1, 0, ptBase->nAutoPrefix);
        if (nAffix != 0)
        {
            ITEMSSetAutoAffix(hItem, static_cast<uint16_t>(nAffix));
            ITEMSApplyQualityMods(ITEMMOD_AFFIX, hItem, hItem, DataTablesGetMagicAffix(nAffix), 0, 0);
        }
    }
    return 1;
}
