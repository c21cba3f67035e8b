// Town characters' stores: stocking them from their templates, the players'
// gamble offers, and the buy, sell and repair commands.
#include <algorithm>
#include <array>
#include <cstring>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemRatio.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Npcs.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsPrice.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/NpcInternal.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

constexpr int32_t sgcQualityLow = 1;
constexpr int32_t sgcQualityNormal = 2;
constexpr int32_t sgcQualitySuperior = 3;
constexpr int32_t sgcQualityMagic = 4;
constexpr int32_t sgcQualitySet = 5;
constexpr int32_t sgcQualityRare = 6;
constexpr int32_t sgcQualityUnique = 7;
constexpr uint8_t sgcNoStorePage = 255;
// Bits of a unit's second flag word: a store item to send, one taken out.
constexpr uint32_t sgcUnitFlag2StoreItem = 0x4;
constexpr uint32_t sgcUnitFlag2StoreRemoved = 0x10;
// The item flag a bought item carries.
constexpr uint32_t sgcItemFlagBought = 0x2;
// Item rows with a version of 100 or more count as expansion content; the store fill and the
// gamble list skip them while the game's dwExpansion is 0.
constexpr int32_t sgcExpansionVersion = 100;
// The first two offers are the ring and the amulet rows, which leaves twelve to be drawn from the
// gamble table.
constexpr int32_t sgcGambleOffers = 14;
// A gamble list of expansion rows alone in a classic game ends after this
// many skipped draws.
constexpr int32_t sgcGambleMaxSkips = 1000;
// Compared with a greater-than test, so 32 failed items are still tolerated and the 33rd can end
// the fill.
constexpr int32_t sgcMaxFillFailures = 32;
// Read in two ways: a player level above 25 allows upgraded codes outside normal difficulty, while
// a store level below 25 allows plain copies of template items and the smaller magic bonus.
constexpr int32_t sgcNoUpgradeBelowLevel = 25;
constexpr int32_t sgcWeaponClassCrossbow = 7;
constexpr int32_t sgcWeaponClassBow = 1;
constexpr std::array<uint32_t, 4> sgcUpgradePotions = {KaCode("hp4 "), KaCode("mp4 "), KaCode("hp5 "),
                                                       KaCode("mp5 ")};
constexpr uint32_t sgcBolts = KaCode("cqv ");
constexpr uint32_t sgcArrows = KaCode("aqv ");
// NpcRepairItem refuses an NPC whose class is missing from this list, for one item as well as for
// a full repair.
constexpr std::array<int32_t, 5> sgcRepairers = {
    MONSTER_TOWN_SMITH, MONSTER_CARAVAN_SMITH, MONSTER_HARBOR_SMITH, MONSTER_FORGE_KEEPER, MONSTER_RUNESMITH};
// For these classes sNpcPrepareStore builds the hire names. MONSTER_DOCK_MASTER is here but not in
// sgcNoStore, so its goods are still shown.
constexpr std::array<int32_t, 4> sgcHireSellers = {MONSTER_WATCH_CAPTAIN, MONSTER_SELLSWORD_CAPTAIN,
                                                   MONSTER_DOCK_MASTER, MONSTER_SHIELD_MARSHAL};
constexpr std::array<int32_t, 3> sgcNoStore = {MONSTER_WATCH_CAPTAIN, MONSTER_SELLSWORD_CAPTAIN,
                                               MONSTER_SHIELD_MARSHAL};

template <size_t N> bool sIn(const std::array<int32_t, N>& tList, int32_t nValue)
{
    return std::find(tList.begin(), tList.end(), nValue) != tList.end();
}

SSEED* sSeed(SGAMEDATA* ptGame)
{
    return ProxyGetSeed(ptGame);
}

// Gives 0 to dwRange - 1, so dwRange must not be 0. The draw advances the game's shared seed, so
// adding, dropping or reordering draws changes the results of later ones.
uint32_t sDrawMod(SGAMEDATA* ptGame, uint32_t dwRange)
{
    return SeedNextRandom(sSeed(ptGame)) % dwRange;
}

// Zero, "xxx " and four spaces all mean that a table field names no item.
bool sCodeSet(uint32_t dwCode)
{
    return dwCode != 0 && dwCode != KaCode("xxx ") && dwCode != KaCode("    ");
}

// The base row index of a code, -1 when no row has it.
int32_t sRowOf(uint32_t dwCode)
{
    int nIndex = 0;
    return sCodeSet(dwCode) && DataTablesGetItemStatsByCode(dwCode, &nIndex) != nullptr ? nIndex : -1;
}

// The file index of a low quality item selects its row in the low quality table, so the quality is
// tested first: for other qualities the index would be looked up in the wrong table.
bool sIsCracked(HUNIT hItem)
{
    if (ITEMSGetItemQuality(hItem) != sgcQualityLow)
    {
        return false;
    }
    const SLOWQUALITYITEMMODS* ptMod = DataTablesGetLowQualityMod(ITEMSGetFileIndex(hItem));
    return ptMod != nullptr && std::strcmp(ptMod->szName, "Cracked") == 0;
}

// Template codes are the goods that a purchase does not use up. An NPC without an entry has none,
// and the loop condition then yields false without reading the entry.
bool sIsPermanent(const SNPCPROXY* ptEntry, uint32_t dwCode)
{
    for (int32_t i = 0; ptEntry != nullptr && i < ptEntry->nTemplateCodes; ++i)
    {
        if (ptEntry->pdwTemplateCodes[i] == dwCode)
        {
            return true;
        }
    }
    return false;
}

// The four potions every store keeps selling in nightmare and hell.
bool sIsUnlimitedPotion(const SGAMEDATA* ptGame, uint32_t dwCode)
{
    return ptGame->bDifficulty > 0 &&
           std::find(sgcUpgradePotions.begin(), sgcUpgradePotions.end(), dwCode) != sgcUpgradePotions.end();
}

// Without a proxy entry the NPC's own inventory serves as the store. With an entry its ptStore is
// returned even when null, so the callers test the result.
SINVENTORY* sStoreOf(const SNPCPROXY* ptEntry, HUNIT hNpc)
{
    return ptEntry != nullptr ? ptEntry->ptStore : hNpc->ptInventory;
}

SCLIENT* sClient(HUNIT hPlayer)
{
    return SCmdGetPlayerClient(hPlayer);
}

int32_t sLevel(HUNIT hUnit)
{
    return StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
}

// The sum is made in 64 bits because two purses near the 32-bit limit would overflow an int32_t.
int64_t sGoldTotal(HUNIT hPlayer)
{
    return static_cast<int64_t>(StatsGetUnitStat(hPlayer, STAT_GOLD, 0)) +
           StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0);
}

// A store item is to be sent to the players looking at the store.
void sQueueStoreItem(SINVENTORY* ptInventory, HUNIT hItem)
{
    // This only marks the item and lists its id; the callers also set the NPC's update flags.
    hItem->dwFlags2 |= sgcUnitFlag2StoreItem;
    if (ITEMSHasSubItemUpdates(hItem, __FILE__, __LINE__))
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_CHANGED, 1);
    }
    INVENTORYAddItemId(ptInventory, hItem);
}

// Into the NPC's store on its page; a full page 1 tries page 2.
bool sPlaceInStore(SGAMEDATA* ptGame, HUNIT hNpc, SINVENTORY* ptStore, HUNIT hItem, uint8_t nPage)
{
    // The second try is possible because a failed sNpcPlaceInGrid takes the item out of the
    // inventory again and leaves it unfreed. Pages other than 1 get a single try.
    return sNpcPlaceInGrid(ptGame, hNpc, ptStore, hItem, nPage) ||
           (nPage == 1 && sNpcPlaceInGrid(ptGame, hNpc, ptStore, hItem, 2));
}

void sSendItemStat(HUNIT hOwner, HUNIT hItem, int32_t nStat, int32_t nValue)
{
    if (SCLIENT* ptClient = sClient(hOwner); ptClient != nullptr)
    {
        SCmdSendItemStat(ptClient, hItem, 0, nStat, static_cast<uint32_t>(nValue), 0);
    }
}

// Chooses an item's upgraded code in nightmare and hell.
uint32_t sUpgradeCode(SGAMEDATA* ptGame, const SITEMSTATS& tRow, int32_t nStoreLevel)
{
    uint32_t dwCode = tRow.dwCode;
    // One roll from 0 to 99999 decides the whole choice, so the limits below are in thousandths of
    // a percent.
    const uint32_t dwRoll = sDrawMod(ptGame, 100000);
    const int64_t nRoll = dwRoll;
    if (ptGame->bDifficulty == 1)
    {
        // At store level 30 the limit is 30 * 64 + 4000 = 5920, a 5.92% chance of the uber code. A
        // missed roll or a missing uber row falls through to the nightmare upgrade, if one is set.
        if (nRoll < nStoreLevel * 64 + 4000 && sRowOf(tRow.dwUberCode) >= 0)
        {
            dwCode = tRow.dwUberCode;
        }
        else if (sCodeSet(tRow.dwNightmareUpgrade))
        {
            dwCode = tRow.dwNightmareUpgrade;
        }
        return dwCode;
    }
    // The ultra limit lies inside the uber limit, so it must be tested first. At store level 80
    // the limits are 2280 and 15240: rolls 0 to 2279 give ultra and 2280 to 15239 give uber. In a
    // classic game, or without an ultra row, the low rolls count for uber too.
    if (ptGame->dwExpansion != 0 && nRoll < nStoreLevel * 16 + 1000 && sRowOf(tRow.dwUltraCode) >= 0)
    {
        dwCode = tRow.dwUltraCode;
    }
    else if (nRoll < nStoreLevel * 128 + 5000 && sRowOf(tRow.dwUberCode) >= 0)
    {
        dwCode = tRow.dwUberCode;
    }
    // A hell upgrade replaces whatever the roll chose above, unlike in nightmare, where the
    // upgrade is only the fallback.
    if (sCodeSet(tRow.dwHellUpgrade))
    {
        dwCode = tRow.dwHellUpgrade;
    }
    return dwCode;
}

// An item of the row for the NPC, made again while it comes out cracked.
HUNIT sCreateUncracked(SGAMEDATA* ptGame, HUNIT hNpc, int32_t nIndex, int32_t nQuality, int32_t nLevel)
{
    // Five cracked results in a row give null, just like a failed creation. Each rejected item is
    // freed here; the one returned belongs to the caller.
    constexpr int kAttempts = 5;
    for (int i = 0; i < kAttempts; ++i)
    {
        HUNIT hItem = ITEMSCreateItemForOwner(hNpc, nIndex, ptGame, ITEM_MODE_ONCURSOR, nQuality, 0, 1,
                                              nLevel, 0, 0, 0);
        if (hItem == nullptr || !sIsCracked(hItem))
        {
            return hItem;
        }
        SUnitFreeUnit(ptGame, hItem);
    }
    return nullptr;
}

// Makes one item of the code, or of its upgrade, and puts it into the NPC's store. Null means that
// nothing was stocked: an item already made has then been freed or queued for freeing, so the
// caller has nothing to clean up. With bFlag set the item is also queued for sending.
HUNIT sNpcCreateStoreItem(HUNIT hNpc, uint32_t dwCode, SGAMEDATA* ptGame, BOOL bFlag, int32_t nQuality,
                          int32_t nStoreLevel, int32_t nPlayerLevel)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hNpc != nullptr, "hNPC");
    // The base row must exist before an upgrade is considered, because sUpgradeCode receives it by
    // reference.
    const int32_t nBase = sRowOf(dwCode);
    if (nBase < 0)
    {
        return nullptr;
    }
    uint32_t dwChosen = dwCode;
    if (ptGame->bDifficulty > 0 && nPlayerLevel > sgcNoUpgradeBelowLevel)
    {
        dwChosen = sUpgradeCode(ptGame, *DataTablesGetItemStats(nBase), nStoreLevel);
    }
    // The nightmare and hell upgrade codes were only tested for being set, not for having a row,
    // so the chosen code is looked up again.
    const int32_t nIndex = sRowOf(dwChosen);
    if (nIndex < 0)
    {
        return nullptr;
    }
    HUNIT hItem = nullptr;
    // The created item can carry another code than the one asked for. It is then freed and the
    // second pass asks for normal quality; a second mismatch gives up. A null from creation ends
    // at once, without the second pass.
    for (int32_t nPass = 0; nPass < 2 && hItem == nullptr; ++nPass)
    {
        hItem = sCreateUncracked(ptGame, hNpc, nIndex, nPass == 0 ? nQuality : sgcQualityNormal, nStoreLevel);
        if (hItem == nullptr)
        {
            return nullptr;
        }
        if (ITEMSGetCode(hItem) != dwChosen)
        {
            SUnitFreeUnit(ptGame, hItem);
            hItem = nullptr;
        }
    }
    if (hItem == nullptr)
    {
        return nullptr;
    }
    const uint8_t nPage = ITEMSGetStorePage(hItem);
    if (nPage == sgcNoStorePage)
    {
        SUnitFreeUnit(ptGame, hItem);
        return nullptr;
    }
    // Goods are repaired before they are placed. The owner is null because no player holds the
    // item yet.
    sNpcRepairItem(ptGame, hItem, nullptr);
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    SINVENTORY* ptStore = sStoreOf(ptEntry, hNpc);
    if (ptStore == nullptr || !sPlaceInStore(ptGame, hNpc, ptStore, hItem, nPage))
    {
        ProxyQueueItemFree(hNpc, ptGame, hItem, 0);
        return nullptr;
    }
    // Store goods are shown identified, unlike gamble offers, whose flag is cleared.
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    if (bFlag)
    {
        sQueueStoreItem(ptStore, hItem);
        UnitSetUpdateFlags(hNpc, 1);
    }
    return hItem;
}

// The quality of one normal store item by the store level.
int32_t sStoreQuality(SGAMEDATA* ptGame, int32_t nStoreLevel)
{
    // The roll is 0 to 99. Below store level 5, rolls 0 to 90 give 91% normal and 9% low quality;
    // from 5 to 9 it is 86% normal and 14% superior; from 10 on, 75% and 25%.
    const uint32_t dwRoll = sDrawMod(ptGame, 100);
    if (nStoreLevel < 5)
    {
        return dwRoll <= 90 ? sgcQualityNormal : sgcQualityLow;
    }
    if (nStoreLevel < 10)
    {
        return dwRoll <= 85 ? sgcQualityNormal : sgcQualitySuperior;
    }
    return dwRoll < 75 ? sgcQualityNormal : sgcQualitySuperior;
}

// Fills in two passes: first random numbers of plain and magic copies of the template items, then
// one of each template code. It only adds, so old stock has to be cleared beforehand, and it
// leaves bStocked for the caller to set.
void sNpcFillStore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, SNPCPROXY* ptEntry)
{
    PALU_ASSERT_TEXT(ptEntry != nullptr, "pNPCNode != NULL");
    ptEntry->dwLastRefresh = GetTickCount();
    // The last argument adds five levels to the player's, so the stock can run slightly ahead of
    // the player who triggers the fill.
    const int32_t nStoreLevel = NpcGetStoreLevel(ptGame, hPlayer, ptEntry->bAct, 1);
    const int32_t nPlayerLevel = sLevel(hPlayer);
    int32_t nFailures = 0;
    // Both passes create through this function so that they share one failure count. A full store,
    // an unknown code or an item without a store page each count as one failure.
    const auto fnMake = [&](uint32_t dwCode, int32_t nQuality)
    {
        HUNIT hItem = sNpcCreateStoreItem(hNpc, dwCode, ptGame, 1, nQuality, nStoreLevel, nPlayerLevel);
        nFailures += hItem == nullptr ? 1 : 0;
        return hItem;
    };
    for (int32_t i = 0; i < ptEntry->nTemplateItems; ++i)
    {
        const SNPCTEMPLATEITEM& tItem = ptEntry->ptTemplateItems[i];
        int nIndex = 0;
        const SITEMSTATS* ptRow = DataTablesGetItemStatsByCode(tItem.dwCode, &nIndex);
        // Skipped rows are not failures, and they use no random draw.
        if (ptRow == nullptr || ptRow->nLevel > nStoreLevel ||
            (ptRow->nVersion >= sgcExpansionVersion && ptGame->dwExpansion == 0))
        {
            continue;
        }
        const int32_t nMin = tItem.abVendor[0];
        const int32_t nMax = tItem.abVendor[1];
        int32_t nCount = 0;
        // From store level 25 on nCount stays 0: template items then appear only as magic copies,
        // while the template codes below are still stocked.
        if (nStoreLevel < sgcNoUpgradeBelowLevel)
        {
            // Limits of 1 and 3 pass a range of 3 and give one to three copies. A maximum below
            // the minimum would make the range zero or negative, so the minimum is used alone.
            nCount = nMax < nMin
                         ? nMin
                         : nMin + static_cast<int32_t>(SeedRandomRange(sSeed(ptGame), nMax - nMin + 1));
        }
        for (int32_t n = 0; n < nCount; ++n)
        {
            fnMake(tItem.dwCode, sStoreQuality(ptGame, nStoreLevel));
            // The count runs over the whole fill, not over one row, so a store that is already
            // full does not cost a creation attempt for each remaining item.
            if (nFailures > sgcMaxFillFailures)
            {
                return;
            }
        }
        // Magic copies need both the row's bit and a store level that has reached the template's
        // magic level.
        if (ITEMSGetBitfield1Bit0(nIndex) == 0 || tItem.bMagicLevel > nStoreLevel)
        {
            continue;
        }
        // The bonus widens the magic range. With limits 1 and 2, a bonus of 1 gives one or two
        // copies; from store level 25 on the bonus is 2 or 3, so the top rises to three or four.
        // The extra draw is made only at those levels.
        const int32_t nBonus =
            nStoreLevel < sgcNoUpgradeBelowLevel ? 1 : 2 + (SeedNextRandom(sSeed(ptGame)) & 1);
        const int32_t nMagicMin = tItem.abVendor[2];
        const int32_t nRange = tItem.abVendor[3] + nBonus - nMagicMin;
        const int32_t nMagic =
            nRange > 0 ? nMagicMin + static_cast<int32_t>(SeedRandomRange(sSeed(ptGame), nRange)) : nMagicMin;
        for (int32_t n = 0; n < nMagic; ++n)
        {
            fnMake(tItem.dwCode, sgcQualityMagic);
        }
    }
    // Template codes get no level or version test here: one normal item of each is attempted.
    for (int32_t i = 0; i < ptEntry->nTemplateCodes; ++i)
    {
        const uint32_t dwCode = ptEntry->pdwTemplateCodes[i];
        if (HUNIT hItem = fnMake(dwCode, sgcQualityNormal);
            hItem != nullptr && (dwCode == sgcBolts || dwCode == sgcArrows))
        {
            // sNpcRepairItem tops up only throwable stacks, so bolts and arrows are set to a full
            // stack here.
            StatsSetUnitStat(hItem, STAT_QUANTITY, ITEMSGetTotalMaxStack(hItem), 0);
        }
        if (nFailures > sgcMaxFillFailures)
        {
            return;
        }
    }
}

// The quality of a gamble offer.
int32_t sGambleQuality(SGAMEDATA* ptGame, const SDIFFICULTYLEVEL& tDifficulty)
{
    // Added in 64 bits so that three large table values cannot overflow. When the sum is not
    // positive the offer is magic and no random number is drawn.
    const int64_t nSum =
        static_cast<int64_t>(tDifficulty.nGambleRare) + tDifficulty.nGambleSet + tDifficulty.nGambleUnique;
    if (nSum <= 0)
    {
        return sgcQualityMagic;
    }
    // The three chances are laid end to end on one roll of 0 to 99999. With unique 50, set 200 and
    // rare 10000, rolls 0 to 49 are unique, 50 to 249 set, 250 to 10249 rare, and the rest magic.
    const int64_t nRoll = sDrawMod(ptGame, 100000);
    if (nRoll < tDifficulty.nGambleUnique)
    {
        return sgcQualityUnique;
    }
    if (nRoll < static_cast<int64_t>(tDifficulty.nGambleUnique) + tDifficulty.nGambleSet)
    {
        return sgcQualitySet;
    }
    return nRoll < nSum ? sgcQualityRare : sgcQualityMagic;
}

// An expansion game's better version of a gambled row.
int32_t sGambleUpgrade(SGAMEDATA* ptGame, int32_t nIndex, int32_t nLevel, const SDIFFICULTYLEVEL& tDifficulty)
{
    // nIndex must name an existing row, since the pointer is used without a test. Both better
    // versions are read from this row; ultra is tried only when uber was not taken.
    const SITEMSTATS* ptRow = DataTablesGetItemStats(nIndex);
    if (const int32_t nUber = sRowOf(ptRow->dwUberCode); nUber >= 0)
    {
        // The chance is out of 10000. An item level of 40 against an uber row of level 30 with a
        // factor of 90 gives 10 * 90 + 1 = 901, about 9%. Equal levels leave 1 in 10000; when the
        // result is zero or less, no draw is made.
        const int64_t nChance =
            static_cast<int64_t>(nLevel - DataTablesGetItemStats(nUber)->nLevel) * tDifficulty.nGambleUber +
            1;
        if (nChance > 0 && static_cast<int64_t>(SeedRandomRange(sSeed(ptGame), 10000)) < nChance)
        {
            return nUber;
        }
    }
    if (const int32_t nUltra = sRowOf(ptRow->dwUltraCode); nUltra >= 0)
    {
        const int64_t nChance =
            static_cast<int64_t>(nLevel - DataTablesGetItemStats(nUltra)->nLevel) * tDifficulty.nGambleUltra +
            1;
        if (nChance > 0 && static_cast<int64_t>(sDrawMod(ptGame, 10000)) < nChance)
        {
            return nUltra;
        }
    }
    return nIndex;
}

// Builds one player's private gamble store and links it to the NPC's entry. An early return leaves
// the store with the offers made so far, possibly none, because the node is linked before the
// first offer is drawn.
void sNpcBuildGambleInventory(SGAMEDATA* ptGame, HUNIT hNpc, HUNIT hPlayer, SNPCPROXY* ptEntry)
{
    const SGAMBLEDATATBLDESC* ptDesc = DataTablesGetGambleDesc();
    const SDIFFICULTYLEVEL* ptDifficulty = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
    if (ptDesc == nullptr || ptDifficulty == nullptr)
    {
        return;
    }
    // A missing ring or amulet row gives -1, which ends the list when that offer's turn comes.
    const int32_t nRing = sRowOf(KaCode("rin "));
    const int32_t nAmulet = sRowOf(KaCode("amu "));
    // The node comes from the game's memory and its inventory from the game's pool. The inventory
    // has no owner unit; the entry's list is what holds them.
    auto* ptNode =
        static_cast<SNPCPLAYERSTORE*>(SrvAllocGameMemory(ptGame, sizeof(SNPCPLAYERSTORE), __LINE__));
    PALU_ASSERT_TEXT(ptNode != nullptr, "ptNode");
    ptNode->ptInventory = INVENTORYAlloc(ptGame->hMemPool, nullptr);
    PALU_ASSERT_TEXT(ptNode->ptInventory != nullptr, "ptInventory");
    // Without a player the store is filed under UINT32_MAX, and the offers are drawn for player
    // level 0.
    ptNode->dwPlayerId = hPlayer != nullptr ? UnitGetId(hPlayer) : UINT32_MAX;
    ptNode->ptNext = ptEntry->ptPlayerStores;
    ptEntry->ptPlayerStores = ptNode;

    const int32_t nPlayerLevel = hPlayer != nullptr ? sLevel(hPlayer) : 0;
    int32_t nSkips = 0;
    // The counter is not advanced in the loop header because skipped expansion rows must not use
    // up an offer.
    for (int32_t nMade = 0; nMade < sgcGambleOffers;)
    {
        // The level is the player's plus -5 to +4: player level 30 gives 25 to 34, and level 3
        // gives 5 to 7 after the lower bound. The upper bound keeps the index inside anLevelTable.
        const int32_t nLevel =
            std::clamp(nPlayerLevel + static_cast<int32_t>(sDrawMod(ptGame, 10)) - 5, 5, GAMBLE_LEVELS - 1);
        // The level table tells how many rows from the start of pnItems may be drawn at this
        // level; capping it by the item count keeps the index below in range.
        const int32_t nRows = std::min(ptDesc->anLevelTable[nLevel], ptDesc->nGambleItems);
        if (ptDesc->nGambleItems <= 0)
        {
            return;
        }
        // With no rows for the level the first item is taken. The draw is also made for the ring
        // and the amulet, where its result is then replaced, so they advance the seed like the
        // other offers.
        int32_t nIndex = ptDesc->pnItems[nRows > 0 ? SeedRandomRange(sSeed(ptGame), nRows) : 0];
        if (nMade < 2)
        {
            nIndex = nMade == 0 ? nRing : nAmulet;
        }
        const SITEMSTATS* ptRow = nIndex >= 0 ? DataTablesGetItemStats(nIndex) : nullptr;
        if (ptRow == nullptr)
        {
            return;
        }
        if (ptGame->dwExpansion == 0 && ptRow->nVersion >= sgcExpansionVersion)
        {
            if (++nSkips > sgcGambleMaxSkips)
            {
                return;
            }
            continue;
        }
        if (ptGame->dwExpansion != 0)
        {
            nIndex = sGambleUpgrade(ptGame, nIndex, nLevel, *ptDifficulty);
        }
        const int32_t nQuality = sGambleQuality(ptGame, *ptDifficulty);
        // Counted before the creation, so an item that cannot be made uses up its offer and the
        // loop still ends.
        ++nMade;
        HUNIT hItem = ITEMSCreateItemForOwner(hNpc, nIndex, ptGame, ITEM_MODE_ONCURSOR, nQuality, 0, 1,
                                              nLevel, 0, 0, 0);
        if (hItem == nullptr)
        {
            continue;
        }
        sNpcRepairItem(ptGame, hItem, nullptr);
        // The player must not see what a gamble offers before paying, so the identified flag is
        // cleared.
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 0);
        // A grid without room for this offer ends the list at once; the offer that did not fit is
        // freed and the earlier ones stay.
        if (!sNpcPlaceInGrid(ptGame, hNpc, ptNode->ptInventory, hItem, 0))
        {
            SUnitFreeUnit(ptGame, hItem);
            return;
        }
    }
}

// Makes the goods ready and notes in the player's record which store was opened. The shared store
// is stocked once for everyone, the gamble store once for each player. Nothing happens when the
// NPC's entry does not offer the requested kind.
void sNpcPrepareStore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, BOOL bGamble)
{
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    if (hNpc == nullptr || ptEntry == nullptr || hPlayer == nullptr)
    {
        return;
    }
    if (bGamble)
    {
        if (!ptEntry->bPerPlayer)
        {
            return;
        }
        // The value 1 marks the player as gambling here and 0 as using the normal store.
        // sKeepsSoldCopy reads it later, so it is set even when the store already exists.
        ProxyGetPlayerRecord(ptGame, ptEntry, hPlayer)->dwValue = 1;
        if (ProxyGetPlayerStore(ptGame, hPlayer, hNpc) == nullptr)
        {
            sNpcBuildGambleInventory(ptGame, hNpc, hPlayer, ptEntry);
        }
        return;
    }
    if (!ptEntry->bVendor)
    {
        return;
    }
    ProxyGetPlayerRecord(ptGame, ptEntry, hPlayer)->dwValue = 0;
    if (!ptEntry->bStocked)
    {
        sNpcFillStore(ptGame, hPlayer, hNpc, ptEntry);
        ptEntry->bStocked = 1;
    }
    // The flag is set for NPCs outside sgcHireSellers too, so the names are built at most once and
    // the list is searched only on the first opening.
    if (!ptEntry->bNamesBuilt)
    {
        if (sIn(sgcHireSellers, ptEntry->nClass))
        {
            sNpcBuildHireNames(ptGame, ptEntry->nClass, ptEntry);
        }
        ptEntry->bNamesBuilt = 1;
    }
}

// Takes over the item: it is freed at once when it cannot be taken from the store, and queued for
// freeing otherwise. Callers must not count on it afterwards.
void sNpcRemoveStoreItem(SGAMEDATA* ptGame, HUNIT hNpc, SINVENTORY* ptStore, HUNIT hItem)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hNpc != nullptr, "hNPC");
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    if (ptStore == nullptr || INVENTORYRemoveItem(ptStore, hItem) != hItem)
    {
        SUnitFreeUnit(ptGame, hItem);
        return;
    }
    // The unit lives on until the store's next reset, so that the players
    // looking at the store learn that it left.
    hItem->dwFlags2 |= sgcUnitFlag2StoreRemoved;
    UnitSetUpdateFlags(hNpc, 1);
    INVENTORYAddItemId(ptStore, hItem);
    ProxyQueueItemFree(hNpc, ptGame, hItem, 0);
}

// Settles the store's side of a purchase. A gamble offer leaves the player's private store,
// unlimited potions and template codes stay on sale, and anything else leaves the shared store.
void sNpcOnItemBought(SGAMEDATA* ptGame, HUNIT hNpc, HUNIT hItem, HUNIT hPlayer, uint32_t dwMode)
{
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    if (dwMode == NPC_BUY_GAMBLE && ptEntry != nullptr && ptEntry->bPerPlayer)
    {
        SINVENTORY* ptStore = ProxyGetPlayerStore(ptGame, hPlayer, hNpc);
        if (ptStore == nullptr)
        {
            SrvLog(1, "Error at line %d of file %s", __LINE__, __FILE__);
            return;
        }
        sNpcRemoveStoreItem(ptGame, hNpc, ptStore, hItem);
        return;
    }
    const uint32_t dwCode = ITEMSGetCode(hItem);
    if (sIsUnlimitedPotion(ptGame, dwCode) || sIsPermanent(ptEntry, dwCode))
    {
        return;
    }
    sNpcRemoveStoreItem(ptGame, hNpc, sStoreOf(ptEntry, hNpc), hItem);
}

// The player's first stack (worn, then in the grid) that takes more of the
// item, with its room; the item's maximum stack as room when none.
HUNIT sNpcFindStackForPurchase(HUNIT hPlayer, HUNIT hItem, int32_t* pnRoom)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    HUNIT hStack = INVENTORYFindStackableBodyItem(ptInventory, hItem, nullptr);
    if (hStack == nullptr)
    {
        hStack = INVENTORYFindStackableItem(ptInventory, hItem, nullptr);
    }
    // A stack of 300 with a maximum of 350 has room for 50. A stack above its maximum gives 0, not
    // a negative room.
    const int32_t nMax = ITEMSGetTotalMaxStack(hStack != nullptr ? hStack : hItem);
    *pnRoom = hStack != nullptr ? std::max(nMax - StatsGetUnitStat(hStack, STAT_QUANTITY, 0), 0) : nMax;
    return hStack;
}

// How many units the player's gold buys, bounded by nRoom; a unit price of 0
// or less buys the whole room.
int32_t sAffordable(HUNIT hPlayer, int64_t nUnitPrice, int32_t nRoom)
{
    if (nUnitPrice <= 0)
    {
        return nRoom;
    }
    // Carried and stashed gold both count. With 1000 gold, a unit price of 30 and room for 50 this
    // gives 33. The minimum is taken in 64 bits, so the result fits the cast.
    return static_cast<int32_t>(std::min<int64_t>(sGoldTotal(hPlayer) / nUnitPrice, nRoom));
}

// Whether a bought item may be equipped at once.
bool sMayEquip(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    // With empty hands only bolts and arrows are ruled out. With a weapon in hand another weapon
    // is refused, bolts need a crossbow and arrows a bow; other items pass, and ITEMSEquipWeapon
    // decides on them.
    const uint32_t dwCode = ITEMSGetCode(hItem);
    HUNIT hWeapon = PlayerGetActiveWeapon(ptGame, hPlayer);
    if (hWeapon == nullptr)
    {
        return dwCode != sgcBolts && dwCode != sgcArrows;
    }
    if (ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0)
    {
        return false;
    }
    const int32_t nClass = ITEMSGetWeaponClassId(hWeapon);
    return (dwCode != sgcBolts || nClass == sgcWeaponClassCrossbow) &&
           (dwCode != sgcArrows || nClass == sgcWeaponClassBow);
}

// The copy on the player's cursor into the belt, the hands or (only for the
// first item of a command) the inventory grid.
bool sPlaceBought(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCopy, bool bFirst, BOOL* pbFill)
{
    if (ITEMSCanGoToBelt(hPlayer->ptInventory, hCopy))
    {
        int32_t nCheat = 0;
        // When the belt refuses a copy that belongs there, the fill flag is cleared, so this is
        // the last copy even if it finds another place.
        if (ITEMSCursorToBelt(ptGame, hPlayer, UnitGetId(hCopy), 0, 1, &nCheat))
        {
            return true;
        }
        *pbFill = 0;
    }
    if (sMayEquip(ptGame, hPlayer, hCopy) && ITEMSEquipWeapon(ptGame, hPlayer, hCopy, 0))
    {
        return true;
    }
    // Later copies of a fill never go to the grid; otherwise filling the belt would go on into the
    // backpack.
    return bFirst && sNpcPlaceInGrid(ptGame, hPlayer, nullptr, hCopy, 0);
}

// Buys copies of a store item: once, or while bFill holds until the belt or
// the gold runs out. Answers once for the whole command.
int32_t sBuyCopies(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, HUNIT hItem, uint32_t dwMode, int64_t nPrice,
                   int32_t nQuantity, BOOL bFill)
{
    // Repeated buying is meant for belt items. For others the flag is dropped and one copy is
    // bought.
    if (bFill && !ITEMSCanGoToBelt(hPlayer->ptInventory, hItem))
    {
        bFill = 0;
    }
    uint32_t dwLastId = UINT32_MAX;
    bool bBought = false;
    for (;;)
    {
        // Both purses are noted before the payment so that a copy which finds no place can be paid
        // back.
        const int32_t nCarried = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
        const int32_t nStash = StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0);
        // Tested again for each copy. Running out of gold after the first copy is a normal end and
        // is reported as a purchase.
        if (!NpcCanAfford(hPlayer, nPrice))
        {
            break;
        }
        // The player gets a copy and the store's own item stays in place until sNpcOnItemBought
        // decides about it.
        HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
        if (hCopy == nullptr)
        {
            if (!bBought)
            {
                NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
                return 1;
            }
            break;
        }
        // A quantity is passed only for automatic stacks bought with the fill flag; 0 keeps the
        // quantity that was copied.
        if (nQuantity > 0 && ITEMSIsStackable(hCopy))
        {
            StatsSetUnitStat(hCopy, STAT_QUANTITY, nQuantity, 0);
        }
        NpcPayGold(hPlayer, nPrice);
        if (SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer); ptInfo != nullptr)
        {
            ptInfo->dwIdentifyItemId = UnitGetId(hCopy);
        }
        UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
        // The belt, hands and grid steps start from the cursor. It must be empty here, which
        // sNpcProcessPurchase checks before calling.
        INVENTORYSetCursorItem(hPlayer->ptInventory, hCopy);
        if (!sPlaceBought(ptGame, hPlayer, hCopy, !bBought, &bFill))
        {
            // The noted purses come back exactly, even one a loaded save left
            // above its limit (an add would cut it there).
            StatsSetUnitStat(hPlayer, STAT_GOLD, nCarried, 0);
            StatsSetUnitStat(hPlayer, STAT_STASH_GOLD, nStash, 0);
            // The copy can be on the cursor or in the inventory after a failed placement, so it is
            // taken from both before it is freed.
            if (INVENTORYGetCursorItem(hPlayer->ptInventory) == hCopy)
            {
                INVENTORYSetCursorItem(hPlayer->ptInventory, nullptr);
            }
            INVENTORYRemoveItem(hPlayer->ptInventory, hCopy);
            SUnitFreeUnit(ptGame, hCopy);
            if (!bBought)
            {
                NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NO_ROOM, UINT32_MAX);
                return 1;
            }
            break;
        }
        ITEMSSetItemFlag(hCopy, sgcItemFlagBought, 1);
        bBought = true;
        dwLastId = UnitGetId(hCopy);
        // A store item that is not unlimited leaves the store (and may be
        // freed) with this purchase, which then ends the command.
        const uint32_t dwCode = ITEMSGetCode(hItem);
        const bool bStays =
            dwMode != NPC_BUY_GAMBLE && (sIsUnlimitedPotion(ptGame, dwCode) ||
                                         sIsPermanent(ProxyFindEntryOfUnit(ptGame, hNpc, nullptr), dwCode));
        // bStays is worked out before this call because hItem may no longer be usable after it;
        // the loop goes on only when it stays.
        sNpcOnItemBought(ptGame, hNpc, hItem, hPlayer, dwMode);
        if (!bFill || !bStays)
        {
            break;
        }
    }
    if (!bBought)
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NO_GOLD, UINT32_MAX);
        return 1;
    }
    NpcSendTransaction(hPlayer, NPCKIND_NEW_ITEM, NPCRESULT_BOUGHT, dwLastId);
    return 0;
}

// Checks the item, price and cursor, then takes one of three routes: scrolls go into a tome, a
// filled automatic stack grows one the player has, and everything else becomes a new item through
// sBuyCopies. Each route sends one answer; 0 means bought and 1 refused.
int32_t sNpcProcessPurchase(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, uint32_t dwItemId, uint32_t dwMode,
                            BOOL bFill)
{
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
    const bool bGamble = dwMode == NPC_BUY_GAMBLE;
    SINVENTORY* ptSource = bGamble ? ProxyGetPlayerStore(ptGame, hPlayer, hNpc) : sStoreOf(ptEntry, hNpc);
    // The item must be in the very store that the mode buys from. This keeps a shared store item
    // from being bought at the gamble price, and another player's offer from being bought at all.
    if (hItem == nullptr || ptSource == nullptr || INVENTORYGetOwnedItem(ptSource, hItem) != hItem)
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NOT_AVAILABLE, dwItemId);
        return 1;
    }
    // Only a gamble keeps its own price; every other mode buys at the store
    // price, whatever the client asks.
    const int32_t nKind = bGamble ? ITEMTRADE_GAMBLE : ITEMTRADE_BUY;
    const HQUESTRECORD hRecord = sNpcQuestRecord(ptGame, hPlayer);
    const int32_t nClass = UnitGetClass(hNpc);
    int64_t nPrice = ITEMSGetTradePrice(hPlayer, hItem, ptGame->bDifficulty, hRecord, nClass, nKind);
    if (!NpcCanAfford(hPlayer, nPrice))
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NO_GOLD, UINT32_MAX);
        return 1;
    }
    // New copies pass through the cursor, and an item already held there would be replaced.
    if (INVENTORYGetCursorItem(hPlayer->ptInventory) != nullptr)
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NOT_AVAILABLE, UINT32_MAX);
        return 1;
    }
    const uint32_t dwCode = ITEMSGetCode(hItem);
    // An item that leaves the store with the purchase can be bought only once, so filling makes no
    // sense for it.
    if (!sIsPermanent(ptEntry, dwCode) && !sIsUnlimitedPotion(ptGame, dwCode))
    {
        bFill = 0;
    }
    if (ITEMSIsA(hItem, ITEMTYPE_SCROLL) != 0)
    {
        int32_t nRoom = 0;
        if (HUNIT hTome = ITEMSFindBookForScroll(ptGame, hPlayer, hItem, &nRoom); hTome != nullptr)
        {
            // Filling buys as many scrolls as gold and tome room allow: at a price of 100, with
            // 950 gold and room for 18, it adds 9 and takes 900.
            const int32_t nCount = bFill ? sAffordable(hPlayer, nPrice, nRoom) : 1;
            if (nCount <= 0 || !NpcCanAfford(hPlayer, nPrice * nCount))
            {
                NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NO_GOLD, UINT32_MAX);
                return 1;
            }
            NpcPayGold(hPlayer, nPrice * nCount);
            ITEMSAddQuantity(ptGame, hPlayer, hTome, nCount);
            sNpcOnItemBought(ptGame, hNpc, hItem, hPlayer, dwMode);
            NpcSendTransaction(hPlayer, NPCKIND_ADDED, NPCRESULT_BOUGHT, UnitGetId(hTome));
            return 0;
        }
    }
    int32_t nQuantity = 0;
    if (bFill && ITEMSIsAutoStack(hItem))
    {
        const int32_t nOld = StatsGetUnitStat(hItem, STAT_QUANTITY, 0);
        // The price of a single unit is found by setting the store item's quantity to 1 for the
        // length of the price call. The old quantity must be put back at once, because this is the
        // item that other players see and buy.
        StatsSetUnitStat(hItem, STAT_QUANTITY, 1, 0);
        const int64_t nUnit = ITEMSGetTradePrice(hPlayer, hItem, ptGame->bDifficulty, hRecord, nClass, nKind);
        StatsSetUnitStat(hItem, STAT_QUANTITY, nOld, 0);
        int32_t nRoom = 0;
        HUNIT hStack = sNpcFindStackForPurchase(hPlayer, hItem, &nRoom);
        const int32_t nCount = sAffordable(hPlayer, nUnit, nRoom);
        // An existing stack simply grows, so no item is created and the cursor is not used. A
        // count of 0 means too little gold or no room.
        if (hStack != nullptr)
        {
            if (nCount <= 0)
            {
                NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NO_GOLD, UINT32_MAX);
                return 1;
            }
            // A negative unit price is paid as 0, in line with sAffordable, which then grants the
            // whole room.
            NpcPayGold(hPlayer, std::max<int64_t>(nUnit, 0) * nCount);
            sNpcOnItemBought(ptGame, hNpc, hItem, hPlayer, dwMode);
            const int32_t nNew = StatsGetUnitStat(hStack, STAT_QUANTITY, 0) + nCount;
            StatsSetUnitStat(hStack, STAT_QUANTITY, nNew, 0);
            sSendItemStat(hPlayer, hStack, STAT_QUANTITY, nNew);
            NpcSendTransaction(hPlayer, NPCKIND_ADDED, NPCRESULT_BOUGHT, UnitGetId(hStack));
            return 0;
        }
        // Without a stack to grow, one new stack is bought. At 2 gold a unit, with 300 gold and a
        // maximum of 350, it holds 150 and costs 300. With 1 gold the count is 0, so one unit for
        // 2 is asked and sBuyCopies refuses it for lack of gold.
        nQuantity = std::max(1, nCount);
        nPrice = std::max<int64_t>(nUnit, 0) * nQuantity;
    }
    return sBuyCopies(ptGame, hPlayer, hNpc, hItem, dwMode, nPrice, nQuantity, bFill);
}

// Whether the NPC keeps a copy of an item it buys.
bool sKeepsSoldCopy(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, HUNIT hItem)
{
    if (sIsCracked(hItem) || ITEMSCheckItemFlag(hItem, ITEMFLAG_BROKEN, __LINE__, __FILE__) != 0 ||
        ITEMSIsA(hItem, ITEMTYPE_PLAYER_EAR) != 0 ||
        ITEMSCheckItemFlag(hItem, ITEMFLAG_NAMED | ITEMFLAG_ETHEREAL, __LINE__, __FILE__) != 0 ||
        ITEMSHasSubItemUpdates(hItem, __FILE__, __LINE__))
    {
        return false;
    }
    if (ITEMSGetItemQuality(hItem) == sgcQualityUnique)
    {
        const SUNIQUEITEMSTATS* ptUnique = DataTablesGetUniqueItemStats(ITEMSGetFileIndex(hItem));
        // UNIQUEFLAG_CARRY1 is a bit number, hence the shift. Such uniques are not put on sale
        // again.
        if (ptUnique != nullptr && (ptUnique->dwFlags & (1u << UNIQUEFLAG_CARRY1)) != 0)
        {
            return false;
        }
    }
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    // The player has the gamble store open at this NPC, so the sold item is not added to the
    // normal goods.
    if (ptEntry != nullptr && ProxyGetPlayerRecord(ptGame, ptEntry, hPlayer)->dwValue == 1)
    {
        return false;
    }
    const uint32_t dwCode = ITEMSGetCode(hItem);
    // Goods that the store sells without limit need no second copy.
    return !sIsUnlimitedPotion(ptGame, dwCode) && !sIsPermanent(ptEntry, dwCode);
}

// The NPC's copy of a sold item (held nowhere) goes into its store, or is
// freed when the store has no place for it.
void sStockSoldCopy(SGAMEDATA* ptGame, HUNIT hNpc, HUNIT hCopy)
{
    // The caller gives hCopy away here: afterwards it is either in the store or freed.
    UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
    const uint8_t nPage = ITEMSGetStorePage(hCopy);
    SINVENTORY* ptStore = sStoreOf(ProxyFindEntryOfUnit(ptGame, hNpc, nullptr), hNpc);
    if (nPage == sgcNoStorePage || ptStore == nullptr || !sPlaceInStore(ptGame, hNpc, ptStore, hCopy, nPage))
    {
        SUnitFreeUnit(ptGame, hCopy);
        return;
    }
    ITEMSSetItemFlag(hCopy, ITEMFLAG_IDENTIFIED, 1);
    sQueueStoreItem(ptStore, hCopy);
    UnitSetUpdateFlags(hNpc, 1);
    // The copy is offered at full durability and with a full stack, whatever state the player sold
    // the item in.
    if (const int32_t nMax = StatsGetMaxDurability(hCopy); nMax > 0)
    {
        StatsSetUnitStat(hCopy, STAT_DURABILITY, nMax, 0);
    }
    if (ITEMSIsStackable(hCopy))
    {
        StatsSetUnitStat(hCopy, STAT_QUANTITY, ITEMSGetTotalMaxStack(hCopy), 0);
    }
}

// Whether the player can give the sold item up: a stored item always; a
// cursor item when it is the cursor's; anything else only from its own body
// location onto an empty cursor (a belt item has no body location).
bool sCanGiveUpSoldItem(HUNIT hPlayer, HUNIT hItem, int32_t nMode)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    if (nMode == ITEM_MODE_STORED)
    {
        return true;
    }
    if (nMode == ITEM_MODE_ONCURSOR)
    {
        return INVENTORYGetCursorItem(ptInventory) == hItem;
    }
    const int32_t nBodyLoc = ITEMSGetBodyLocation(hItem);
    // The cursor must be empty because NpcSellItem moves a worn item through it.
    return nBodyLoc != 0 && INVENTORYGetCursorItem(ptInventory) == nullptr &&
           INVENTORYGetBodyItemByLocation(ptInventory, nBodyLoc) == hItem;
}

// pContext must be the game, since it is cast back without a check.
void sRepairAllCallback(void* pContext, HUNIT hItem, HUNIT hUnit)
{
    sNpcRepairItem(static_cast<SGAMEDATA*>(pContext), hItem, hUnit);
}

// Whether an item gains anything from a repair.
bool sNeedsRepair(HUNIT hItem)
{
    // Three things count: a throwable stack below its maximum that is not ethereal, charges that
    // are not full, and durability below its maximum. A maximum durability of 0 means there is
    // none to restore.
    if (ITEMSIsStackable(hItem) && ITEMSIsThrowable(hItem) && ITEMSIsEthereal(hItem) == 0 &&
        StatsGetUnitStat(hItem, STAT_QUANTITY, 0) < ITEMSGetTotalMaxStack(hItem))
    {
        return true;
    }
    BOOL bFull = 1;
    if (ITEMSHasChargedSkills(hItem, &bFull) && !bFull)
    {
        return true;
    }
    const int32_t nMax = StatsGetMaxDurability(hItem);
    return nMax > 0 && StatsGetUnitStat(hItem, STAT_DURABILITY, 0) < nMax;
}

// A repair paid with all carried gold when the full price is out of reach.
bool sPartialRepair(HUNIT hPlayer, HUNIT hItem, int64_t nPrice)
{
    const int64_t nGold = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
    const int64_t nMax = StatsGetMaxDurability(hItem);
    const int64_t nCurrent = StatsGetUnitStat(hItem, STAT_DURABILITY, 0);
    // Besides ruling out items and purses with nothing to gain or give, this keeps the divisor
    // below above zero.
    if (nMax <= nCurrent || nGold <= 0 || ITEMSCheckItemFlag(hItem, ITEMFLAG_BROKEN, __LINE__, __FILE__) != 0)
    {
        return false;
    }
    // The price of one point is kept in 1/1024 gold. For a price of 1000 with durability 20 of 60
    // it is 1000 * 1024 / 40 = 25600; carried gold of 300 then buys 300 * 1024 / 25600 = 12
    // points, giving 32.
    const int64_t nPerPoint = nPrice * 1024 / (nMax - nCurrent);
    // Rejects a zero point price, which would be divided by next, and carried gold that is not
    // worth more than one point.
    if (nPerPoint <= 0 || nPerPoint >= nGold * 1024)
    {
        return false;
    }
    const int64_t nPoints = nGold * 1024 / nPerPoint;
    // All carried gold goes, even the part that does not make up a whole point; stashed gold is
    // not touched.
    NpcPayGold(hPlayer, nGold);
    const int32_t nNew = static_cast<int32_t>(std::min(nMax, nCurrent + nPoints));
    StatsSetUnitStat(hItem, STAT_DURABILITY, nNew, 0);
    sSendItemStat(hPlayer, hItem, STAT_DURABILITY, nNew);
    return true;
}

// The partner NPC when it has trade prices: a client may name any NPC, and
// pricing at one without them is a fatal error.
HUNIT sNpcGetTrader(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId)
{
    HUNIT hNpc = sNpcGetPartner(ptGame, hPlayer, dwNpcId);
    return hNpc != nullptr && DataTablesFindNpcStats(UnitGetClass(hNpc)) != nullptr ? hNpc : nullptr;
}

} // namespace

// The id must name the NPC that the player is interacting with right now; for another NPC the
// answer is null, even when that NPC exists.
HUNIT sNpcGetPartner(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId)
{
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return nullptr;
    }
    HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, dwNpcId);
    return hNpc != nullptr && SUnitGetInteractUnit(ptGame, hPlayer) == hNpc ? hNpc : nullptr;
}

HQUESTRECORD sNpcQuestRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // The difficulty indexes the record array, so it is checked against the array's size first.
    return ptInfo != nullptr && ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES
               ? ptInfo->ptQuestRecord[ptGame->bDifficulty]
               : nullptr;
}

// Places an item in a grid by way of the inventory's cursor slot; a null inventory means the
// unit's own. On failure the item is in no inventory but still exists, and the caller must try
// again or free it.
BOOL sNpcPlaceInGrid(SGAMEDATA* ptGame, HUNIT hUnit, SINVENTORY* ptInventory, HUNIT hItem, uint8_t nPage)
{
    if (ptInventory == nullptr)
    {
        ptInventory = hUnit->ptInventory;
    }
    if (ptInventory == nullptr)
    {
        return 0;
    }
    // The grid insert takes the inventory's cursor item: any other one
    // stays where it was.
    HUNIT hCursor = INVENTORYGetCursorItem(ptInventory);
    ITEMSSetInvPage(hItem, nPage);
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    INVENTORYSetCursorItem(ptInventory, hItem);
    const BOOL bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hUnit, UnitGetId(hItem), 0, 0,
                                                  1, 0, ptInventory);
    if (!bPlaced)
    {
        INVENTORYRemoveItem(ptInventory, hItem);
    }
    // The former cursor item comes back. When hItem itself was on the cursor, as with a bought
    // copy, the cursor ends up empty, whether or not the item was placed.
    INVENTORYSetCursorItem(ptInventory, hCursor != hItem ? hCursor : nullptr);
    return bPlaced;
}

// A negative price is never affordable, so a failed or absurd price stops the purchase. Carried
// and stashed gold both count.
BOOL NpcCanAfford(HUNIT hPlayer, int64_t nPrice)
{
    return nPrice >= 0 && sGoldTotal(hPlayer) >= nPrice ? 1 : 0;
}

// Takes carried gold first and the rest from the stash: a price of 500 with 300 carried and 1000
// stashed leaves 0 and 800. It does not test whether the gold suffices, so NpcCanAfford comes
// first. A negative price takes nothing.
void NpcPayGold(HUNIT hPlayer, int64_t nPrice)
{
    const int64_t nCarried = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
    const int64_t nFromCarried = std::clamp<int64_t>(nPrice, 0, nCarried);
    PlayerTradeAddGold(hPlayer, STAT_GOLD, static_cast<int32_t>(-nFromCarried));
    if (const int64_t nRest = nPrice - nFromCarried; nRest > 0)
    {
        PlayerTradeAddGold(hPlayer, STAT_STASH_GOLD,
                           static_cast<int32_t>(-std::min<int64_t>(nRest, INT32_MAX)));
    }
}

// The message includes the gold carried at this moment, so it must be sent after the purse has
// changed.
void NpcSendTransaction(HUNIT hPlayer, uint8_t bKind, uint8_t bResult, uint32_t dwId)
{
    if (SCLIENT* ptClient = sClient(hPlayer); ptClient != nullptr)
    {
        SCmdSendNpcTransaction(ptClient, bKind, bResult, dwId,
                               static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_GOLD, 0)));
    }
}

// With bFill a level 30 player gives 35. Only normal difficulty lowers this to the act's cap, and
// an act outside the table has no cap. Without a player the level starts from 0.
int32_t NpcGetStoreLevel(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAct, BOOL bFill)
{
    int32_t nLevel = (hPlayer != nullptr ? sLevel(hPlayer) : 0) + (bFill ? 5 : 0);
    if (ptGame->bDifficulty == 0 && nAct >= 0 && nAct < static_cast<int32_t>(std::size(NPC_STORE_LEVEL_CAPS)))
    {
        nLevel = std::min(nLevel, NPC_STORE_LEVEL_CAPS[nAct]);
    }
    return nLevel;
}

// Restores stack, charges and durability without taking gold; charging is the caller's task.
// hOwner is null for store goods and is otherwise the player to be told of the new values.
void sNpcRepairItem(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hOwner)
{
    if (!ITEMSCheckRepairNeeded(hItem))
    {
        return;
    }
    if (ITEMSIsStackable(hItem) && ITEMSIsThrowable(hItem))
    {
        const int32_t nMax = ITEMSGetTotalMaxStack(hItem);
        StatsSetUnitStat(hItem, STAT_QUANTITY, nMax, 0);
        sSendItemStat(hOwner, hItem, STAT_QUANTITY, nMax);
    }
    ITEMSRechargeSkills(ptGame, hOwner, hItem);
    // ITEMSSetRepaired handles a broken item on its own, so the plain durability update below is
    // skipped.
    if (ITEMSCheckItemFlag(hItem, ITEMFLAG_BROKEN, __LINE__, __FILE__) != 0)
    {
        ITEMSSetRepaired(ptGame, hOwner, hItem);
        return;
    }
    const int32_t nMax = StatsGetMaxDurability(hItem);
    StatsSetUnitStat(hItem, STAT_DURABILITY, nMax, 0);
    sSendItemStat(hOwner, hItem, STAT_DURABILITY, nMax);
}

// Prepares the requested store and queues its goods for sending. Preparing comes before the
// sgcNoStore test because hire names are built there, and those NPCs need them although they show
// no goods.
void sNpcOpenStore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, BOOL bRefill, BOOL bGamble)
{
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    if (hNpc == nullptr || ptEntry == nullptr)
    {
        return;
    }
    ptEntry->bActive = 1;
    ptEntry->dwNpcUnitId = UnitGetId(hNpc);
    sNpcPrepareStore(ptGame, hPlayer, hNpc, bGamble);
    if (sIn(sgcNoStore, ptEntry->nClass))
    {
        return;
    }
    // A refresh that has fallen due is carried out only on an opening that asks for it, never for
    // a gamble. The reset must come before the fill, which only adds items.
    if (bRefill && !bGamble && ptEntry->bRefreshDue)
    {
        ptEntry->bRefreshDue = 0;
        ProxyResetStore(ptGame, ptEntry, hNpc);
        sNpcFillStore(ptGame, hPlayer, hNpc, ptEntry);
        ptEntry->bStocked = 1;
    }
    UnitSetUpdateFlags(hNpc, 1);
    SINVENTORY* ptShown = bGamble ? ProxyGetPlayerStore(ptGame, hPlayer, hNpc) : ptEntry->ptStore;
    // The goods are queued on each opening, not only when they are made, so that a player who
    // arrives later gets the stock that is already there.
    for (HUNIT hItem = INVENTORYGetFirstItem(ptShown); ptShown != nullptr && hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        sQueueStoreItem(ptShown, hItem);
    }
}

int32_t NpcBuyItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId, uint32_t dwItemId, int32_t,
                   uint32_t dwMode, int32_t, BOOL bFill)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    HUNIT hNpc = sNpcGetTrader(ptGame, hPlayer, dwNpcId);
    if (hNpc == nullptr || hPlayer->ptInventory == nullptr)
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
        return 1;
    }
    // Only the low 16 bits hold the mode; without the mask a value with higher bits set would not
    // compare equal to NPC_BUY_GAMBLE.
    return sNpcProcessPurchase(ptGame, hPlayer, hNpc, dwItemId, dwMode & 0xFFFF, bFill);
}

// Checks everything first, then copies the item for the NPC, takes it from the player, stocks the
// copy and pays. This order matters: the copy needs the original, and gold is given only after the
// item is gone. The result is 0 when sold, 1 or 3 when refused.
int32_t NpcSellItem(SGAMEDATA* ptGame, HUNIT hPlayer, const SNPCSELL& tSell)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, tSell.dwItemId);
    if (hItem == nullptr || hPlayer == nullptr)
    {
        return 1;
    }
    HUNIT hNpc = sNpcGetTrader(ptGame, hPlayer, tSell.dwNpcId);
    if (hNpc == nullptr || hPlayer->ptInventory == nullptr)
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
        return 1;
    }
    if (!ITEMSIsInInventory(hPlayer, hItem, nullptr))
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REQUIREMENT, UINT32_MAX);
        return 3;
    }
    const int32_t nMode = UnitGetMode(hItem);
    // The request states where the client believes the item is. If it has moved since, the sale is
    // refused.
    if (nMode != tSell.wItemMode || !ITEMSCanBeSold(hItem))
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
        return 3;
    }
    const int32_t nPrice =
        ITEMSGetTradePrice(hPlayer, hItem, ptGame->bDifficulty, sNpcQuestRecord(ptGame, hPlayer),
                           UnitGetClass(hNpc), ITEMTRADE_SELL);
    // Every refusal comes before anything changes: a refused sale leaves the
    // store, the player and the gold as they were.
    if (!sCanGiveUpSoldItem(hPlayer, hItem, nMode) || !ITEMSCanAddGold(ptGame, hPlayer, nPrice))
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
        return 1;
    }
    // The NPC's copy is made while the item still exists and is stocked only
    // once the player has given the item up.
    HUNIT hCopy = nullptr;
    if (sKeepsSoldCopy(ptGame, hPlayer, hNpc, hItem))
    {
        hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
        if (hCopy == nullptr)
        {
            NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
            return 3;
        }
    }
    // The id is kept for the final answer because the item no longer exists by then.
    const uint32_t dwItemId = UnitGetId(hItem);
    SCLIENT* ptClient = sClient(hPlayer);
    if (nMode == ITEM_MODE_STORED)
    {
        // A stored scroll or tome grants a skill, so the grant is updated while the item can still
        // be named.
        if (ITEMSIsA(hItem, ITEMTYPE_SCROLL) != 0 || ITEMSIsA(hItem, ITEMTYPE_TOME) != 0)
        {
            ITEMSSetGrantedSkill(hPlayer, hItem, 0);
        }
        if (ptClient != nullptr)
        {
            SCmdSendOwnedItemAction05(ptClient, hPlayer, ptClient, hItem, 0);
        }
        ITEMSRemoveAndFree(ptGame, hPlayer, hItem, 0);
    }
    else
    {
        // A worn item goes through the cursor, and the cursor item is
        // destroyed: the player never keeps what it was paid for.
        int32_t nCheat = 0;
        // An item already on the cursor skips the first step. If either step fails, the unused
        // copy is freed and no gold is paid.
        if ((nMode != ITEM_MODE_ONCURSOR &&
             !ITEMSBodyToCursor(ptGame, hPlayer, ITEMSGetBodyLocation(hItem), 0, &nCheat)) ||
            !ITEMSDestroyCursorItem(ptGame, hPlayer, hItem))
        {
            if (hCopy != nullptr)
            {
                SUnitFreeUnit(ptGame, hCopy);
            }
            NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
            return 1;
        }
    }
    if (hCopy != nullptr)
    {
        sStockSoldCopy(ptGame, hNpc, hCopy);
    }
    // What the purse cannot hold goes to the floor beside the player.
    ITEMSAddGold(ptGame, hPlayer, nPrice);
    NpcSendTransaction(hPlayer, NPCKIND_SOLD, NPCRESULT_SOLD, dwItemId);
    return 0;
}

// A negative nAll repairs everything the player has for one price; otherwise the single item in
// dwItemId is repaired. Only the NPC classes in sgcRepairers do this.
int32_t NpcRepairItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId, uint32_t dwItemId, int32_t,
                      int32_t nAll)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    HUNIT hNpc = sNpcGetTrader(ptGame, hPlayer, dwNpcId);
    if (hNpc == nullptr || !sIn(sgcRepairers, UnitGetClass(hNpc)))
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
        return 1;
    }
    const HQUESTRECORD hRecord = sNpcQuestRecord(ptGame, hPlayer);
    const int32_t nClass = UnitGetClass(hNpc);
    if (nAll < 0)
    {
        // The first call has no callback and supplies the price. After payment the same call is
        // made with sRepairAllCallback, which does the repairs. A cost of 0 takes no gold and
        // still answers as repaired.
        const int32_t nCost =
            ITEMSGetRepairAllCost(ptGame, hPlayer, nClass, ptGame->bDifficulty, hRecord, nullptr);
        if (nCost > 0)
        {
            if (!NpcCanAfford(hPlayer, nCost))
            {
                NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NO_GOLD, UINT32_MAX);
                return 1;
            }
            NpcPayGold(hPlayer, nCost);
            ITEMSGetRepairAllCost(ptGame, hPlayer, nClass, ptGame->bDifficulty, hRecord, sRepairAllCallback);
        }
        NpcSendTransaction(hPlayer, NPCKIND_REPAIR, NPCRESULT_REPAIRED, UINT32_MAX);
        return 0;
    }
    HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
    if (hItem == nullptr || hPlayer->ptInventory == nullptr || !ITEMSIsInInventory(hPlayer, hItem, nullptr))
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
        return 3;
    }
    // The second test keeps the player from paying for an item that would gain nothing.
    if (!ITEMSCheckRepairNeeded(hItem) || !sNeedsRepair(hItem))
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_REFUSED, UINT32_MAX);
        return 1;
    }
    const int64_t nPrice =
        ITEMSGetTradePrice(hPlayer, hItem, ptGame->bDifficulty, hRecord, nClass, ITEMTRADE_REPAIR);
    // The full price may draw on the stash. Only when both purses together fall short is a partial
    // repair tried, and that one spends carried gold alone.
    if (NpcCanAfford(hPlayer, nPrice))
    {
        NpcPayGold(hPlayer, nPrice);
        sNpcRepairItem(ptGame, hItem, hPlayer);
    }
    else if (!sPartialRepair(hPlayer, hItem, nPrice))
    {
        NpcSendTransaction(hPlayer, NPCKIND_NONE, NPCRESULT_NO_GOLD, UINT32_MAX);
        return 1;
    }
    NpcSendTransaction(hPlayer, NPCKIND_REPAIR, NPCRESULT_REPAIRED, UINT32_MAX);
    return 0;
}
