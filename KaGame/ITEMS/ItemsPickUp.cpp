// Pick-up rules and gold: whether a player may take an item (a unique that
// may be carried once, quest items by the player's quest state, a quest item
// and its counterpart counting as one), and a gold pile going into the purse
// or to the party, with what does not fit dropped again.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

constexpr uint8_t sgcPageMirror = 1;
constexpr uint16_t sgcNoParty = 0xFFFF;
constexpr uint16_t sgcEventCodeNoRoom = 23;
constexpr uint32_t sgcUnitFlagListed = 0x2;

// Pairs of quest item codes that count as the same item.
constexpr std::array<std::array<uint32_t, 2>, 9> sgcCounterparts = {{
    {KaCode("j34 "), KaCode("g34 ")},
    {KaCode("bks "), KaCode("bkd ")},
    {KaCode("d33 "), KaCode("g33 ")},
    {KaCode("hst "), KaCode("msf ")},
    {KaCode("hst "), KaCode("vip ")},
    {KaCode("qf2 "), KaCode("qf1 ")},
    {KaCode("qf2 "), KaCode("qhr ")},
    {KaCode("qf2 "), KaCode("qey ")},
    {KaCode("qf2 "), KaCode("qbr ")},
}};

// Quest values whose item is no longer taken once flag 0 of the quest is set.
struct SQUESTVALUE
{
    int32_t nQuest;
    uint8_t nValue;
};
constexpr std::array<SQUESTVALUE, 4> sgcQuestValues = {{{3, 4}, {18, 17}, {19, 18}, {27, 25}}};

bool sSameQuestItem(uint32_t dwA, uint32_t dwB)
{
    if (dwA == dwB)
    {
        return true;
    }
    return std::any_of(sgcCounterparts.begin(), sgcCounterparts.end(),
                       [&](const auto& tPair) {
                           return (tPair[0] == dwA && tPair[1] == dwB) ||
                                  (tPair[0] == dwB && tPair[1] == dwA);
                       });
}

// The carry-once number of a unique item, -1 for any other item.
int32_t sCarryOnceNumber(HUNIT hItem)
{
    if (ITEMSGetItemQuality(hItem) != ITEMQUALITY_UNIQUE)
    {
        return -1;
    }
    const SUNIQUEITEMSTATS* ptUnique = DataTablesGetUniqueItemStats(ITEMSGetFileIndex(hItem));
    if (ptUnique == nullptr || (ptUnique->dwFlags & (1u << UNIQUEFLAG_CARRY1)) == 0)
    {
        return -1;
    }
    return ptUnique->wUniqueId;
}

const SITEMSTATS* sRowOf(HUNIT hItem)
{
    return hItem != nullptr ? ITEMSGetBaseRow(hItem) : nullptr;
}

HQUESTRECORD sQuestRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    return ptInfo != nullptr && ptGame != nullptr && ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES
               ? ptInfo->ptQuestRecord[ptGame->bDifficulty]
               : nullptr;
}

// Whether the quest state lets the player take a quest item of the row.
bool sQuestAllows(HQUESTRECORD hRecord, const SITEMSTATS* ptRow)
{
    const auto fnFlag = [&](int nQuest, int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, nQuest, nFlag) != 0; };
    const uint32_t dwCode = ptRow->dwCode;
    if ((dwCode == KaCode("ass ") && !fnFlag(QUESTINDEX_A2_BOOK, QUESTFLAG_A2_BOOK_EARNED_BOOK)) ||
        (dwCode == KaCode("j34 ") && fnFlag(QUESTINDEX_A3_FIGURINE, QUESTFLAG_COMPLETED)) ||
        (dwCode == KaCode("xyz ") && !fnFlag(QUESTINDEX_A3_FIGURINE, QUESTFLAG_A3_FIGURINE_REWARDED)) ||
        (dwCode == KaCode("g33 ") && (fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_HIRELING) ||
                                      fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_RING))) ||
        (dwCode == KaCode("tr2 ") && (!fnFlag(QUESTINDEX_A5_PRISONER, QUESTFLAG_A5_PRISONER_STAT_ITEM) ||
                                      fnFlag(QUESTINDEX_A5_PRISONER, QUESTFLAG_A5_PRISONER_TROPHY))))
    {
        return false;
    }
    const uint8_t nValue = ptRow->nQuest;
    if (nValue == 10)
    {
        return dwCode == KaCode("box ") || !fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED);
    }
    if (nValue == 5)
    {
        return dwCode == KaCode("leg ") || !fnFlag(QUESTINDEX_A1_STONES, QUESTFLAG_COMPLETED);
    }
    return std::none_of(sgcQuestValues.begin(), sgcQuestValues.end(),
                        [&](const SQUESTVALUE& tRow)
                        { return tRow.nValue == nValue && fnFlag(tRow.nQuest, QUESTFLAG_COMPLETED); });
}

// A pile that stays where it lies keeps the gold that was not taken.
void sKeepPile(HUNIT hPlayer, HUNIT hPile, int32_t nRest)
{
    StatsSetUnitStat(hPile, STAT_GOLD, nRest, 0);
    if (SCLIENT* ptClient = sItemsClientOf(hPlayer))
    {
        ITEMSSendUpdatedGroundItem(hPile, ptClient);
    }
}

} // namespace

BOOL sItemsHasConflictingItem(HUNIT hItem, const SITEMSTATS* ptRow, HUNIT hFirst)
{
    const int32_t nCarryOnce = sCarryOnceNumber(hItem);
    for (HUNIT hOther = hFirst; hOther != nullptr && hOther != hItem; hOther = INVENTORYGetNextItem(hOther))
    {
        if (INVENTORYUnitIsItem(hOther) == nullptr || ITEMSGetInvPage(hOther) == sgcPageMirror)
        {
            continue;
        }
        if (nCarryOnce >= 0 && ITEMSGetItemQuality(hOther) == ITEMQUALITY_UNIQUE &&
            ITEMSGetFileIndex(hOther) == nCarryOnce)
        {
            return 1;
        }
        const SITEMSTATS* ptOther = sRowOf(hOther);
        if (ptRow != nullptr && ptOther != nullptr && ptOther->nQuest != 0 &&
            ptOther->nQuest == ptRow->nQuest && sSameQuestItem(ptOther->dwCode, ptRow->dwCode))
        {
            return 1;
        }
    }
    return 0;
}

BOOL sItemsCanPickUp(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    SINVENTORY* ptInventory = hPlayer != nullptr ? hPlayer->ptInventory : nullptr;
    const SITEMSTATS* ptRow = sRowOf(hItem);
    if (ptInventory == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    if (sCarryOnceNumber(hItem) >= 0 &&
        sItemsHasConflictingItem(hItem, ptRow, INVENTORYGetFirstItem(ptInventory)))
    {
        return 0;
    }
    if (ptRow->nQuest == 0)
    {
        return 1;
    }
    if (!sQuestAllows(sQuestRecord(ptGame, hPlayer), ptRow) ||
        sItemsHasConflictingItem(hItem, ptRow, INVENTORYGetFirstItem(ptInventory)))
    {
        return 0;
    }
    for (const SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(ptInventory); ptCorpse != nullptr;
         ptCorpse = INVENTORYGetNextNode(ptCorpse))
    {
        const HUNIT hCorpse = SUnitFindUnit(ptGame, UNIT_PLAYER, ptCorpse->dwUnitId);
        if (hCorpse != nullptr && hCorpse->ptInventory != nullptr &&
            sItemsHasConflictingItem(hItem, ptRow, INVENTORYGetFirstItem(hCorpse->ptInventory)))
        {
            return 0;
        }
    }
    return 1;
}

BOOL sItemsPickUpGold(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPile)
{
    const int64_t nLimit = UnitGetInventoryGoldLimit(hPlayer);
    const int64_t nHave = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
    const int32_t nPile = std::max(StatsGetUnitStat(hPile, STAT_GOLD, 0), 0);
    // A purse at or above its limit takes nothing, never a negative amount.
    const int32_t nTaken = static_cast<int32_t>(std::clamp<int64_t>(nLimit - nHave, 0, nPile));
    int32_t nExcess = nPile - nTaken;
    const HUNIT hOwner = SUnitGetOwner(ptGame, hPile);
    const bool bShare =
        (hOwner == nullptr || UnitGetType(hOwner) != UNIT_PLAYER) && SUnitGetPartyId(hPlayer) != sgcNoParty;
    if (bShare)
    {
        nExcess = std::clamp(PartyShareGold(ptGame, hPlayer, nPile), 0, nPile);
    }
    else if (nTaken > 0)
    {
        StatsAddUnitStat(hPlayer, STAT_GOLD, nTaken, 0);
    }
    if (nExcess >= nPile)
    {
        // Nothing fitted: the pile lies where it lay.
        SUnitQueueEventCode(hPlayer, sgcEventCodeNoRoom, hPlayer);
        return 0;
    }
    if (nExcess > 0)
    {
        const int32_t nKept = static_cast<int32_t>(ITEMSDropGold(ptGame, hPlayer, nExcess));
        SUnitQueueEventCode(hPlayer, sgcEventCodeNoRoom, hPlayer);
        if (nKept > 0)
        {
            // No floor for all of it: the original pile holds what is left.
            sKeepPile(hPlayer, hPile, nKept);
            return 0;
        }
    }
    sItemsLeaveGround(hPile);
    hPile->dwFlags &= ~sgcUnitFlagListed;
    ITEMSFreeItem(ptGame, hPile);
    return nExcess == 0 ? 1 : 0;
}
