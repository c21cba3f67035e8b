// Item units: made from a creation record with their seeds, level, version
// and base stats, re-made from stored values, read and copied through the bit
// stream, given their replenish events, and released one by one or with the
// game.
#include <algorithm>
#include <cstring>
#include <utility>

#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t sgcItemEventReplenish = 3;
// Divided by an item's replenish rate, this gives the frames to wait; see sScheduleReplenish.
constexpr int32_t sgcReplenishPeriod = 2500;
constexpr int32_t sgcMaxDurability = 255;
// Has to hold an item together with its socketed items, since ITEMSCopyItem writes them all into
// one buffer.
constexpr uint32_t sgcCopyBufferSize = 1024;
constexpr int32_t sgcCopyStreamVersion = 96;
// InvModeClearItemFlags frees items that carry this command flag, so ITEMSCopyItem clears it on
// what it makes.
constexpr uint32_t sgcCmdFlagFree = 0x1;
constexpr uint16_t sgcClientFlagHardcore = 4;
// Set on a fresh ear from the hardcore flag of its owner's client, and taken from the stored flags
// when an ear is re-made.
constexpr uint32_t sgcItemFlag8000 = 0x8000;
// The kept flags are applied in two groups because the socket step between them can still withdraw
// ITEMFLAG_SOCKETED, which belongs to the second group.
constexpr uint32_t sgcKeptFlagsA = ITEMFLAG_IDENTIFIED | ITEMFLAG_NOSELL;
constexpr uint32_t sgcKeptFlagsB = ITEMFLAG_SOCKETED | ITEMFLAG_BROKEN | ITEMFLAG_STARTITEM;

// Adds one replenish event unless the rate is 0 or such an event is already waiting. A rate of 20
// gives 2500 / 20 + 1 = 126 frames from now; the added 1 keeps the event in the future even when a
// rate above 2500 divides to 0.
void sScheduleReplenish(SGAMEDATA* ptGame, HUNIT hItem, int32_t nRateStat)
{
    const int32_t nRate = StatsGetUnitStat(hItem, nRateStat, 0);
    if (nRate != 0 && EventGetUnitEventFrame(hItem, sgcItemEventReplenish) == 0)
    {
        EventAddUnitEvent(ptGame, hItem, sgcItemEventReplenish,
                          static_cast<int32_t>(ptGame->dwFrame) + sgcReplenishPeriod / nRate + 1, 0, 0);
    }
}

// Both kinds share one event number, so the order decides: with both rates set, durability takes
// the event and the quantity call finds it waiting and adds nothing.
void sScheduleBothReplenish(SGAMEDATA* ptGame, HUNIT hItem)
{
    ITEMSScheduleDurabilityReplenish(ptGame, hItem);
    ITEMSScheduleReplenish(ptGame, hItem);
}

// A draw below n on the item's unit seed.
int32_t sUnitDraw(HUNIT hItem, int32_t nRange)
{
    // Each draw moves the item's unit seed on. The same seed repeats the same values only if the
    // draws keep their number and order, so adding, dropping or moving one changes every later
    // roll of the item.
    return static_cast<int32_t>(SeedRandomRange(&hItem->tSeed, nRange));
}

// Durability d / 2 + a draw below d / 2 (at most 255), maximum min(d, 255).
void sRollDurability(HUNIT hItem, const SITEMSTATS* ptRow)
{
    // The draw uses the uncapped value. A row of 40 gives 20 to 39 of 40; a row of 300 draws 150
    // to 299, cut to 255, with a maximum of 255.
    const int32_t nDurability = ptRow->nDurability;
    const int32_t nNow = nDurability / 2 + sUnitDraw(hItem, nDurability / 2);
    StatsSetUnitStat(hItem, STAT_DURABILITY, std::min(nNow, sgcMaxDurability), 0);
    StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, std::min(nDurability, sgcMaxDurability), 0);
}

// minstack + a draw below (the spawn bound - minstack).
int32_t sRollStack(HUNIT hItem, const SITEMSTATS* ptRow, int32_t nBound)
{
    // The bound itself is not reached: a minimum of 5 and a bound of 20 give 5 to 19.
    return ptRow->nMinStack + sUnitDraw(hItem, nBound - ptRow->nMinStack);
}

// Answers 0 without a record, so a result above 0 also tells the caller that ptCreate may be
// dereferenced.
int32_t sFixedQuantity(const SITEMCREATE* ptCreate)
{
    return ptCreate != nullptr ? ptCreate->nFixedQuantity : 0;
}

// Magic or better: the item's quality, or before its quality is set up the
// quality the request asks for.
bool sMagicOrBetter(HUNIT hItem, const SITEMCREATE* ptCreate)
{
    return ITEMSGetItemQuality(hItem) >= ITEMQUALITY_MAGIC ||
           (ptCreate != nullptr && ptCreate->nQuality >= ITEMQUALITY_MAGIC);
}

// Copies the masked bits of dwFrom onto the item and leaves its other flags alone. With mask 0x11
// and source 0x10, bit 0x01 is cleared and bit 0x10 is set.
void sSetItemFlag(HUNIT hItem, uint32_t dwMask, uint32_t dwFrom)
{
    ITEMSSetItemFlag(hItem, dwMask & ~dwFrom, 0);
    ITEMSSetItemFlag(hItem, dwMask & dwFrom, 1);
}

// Keep mode: the stored flags, sockets, quantity and durability.
void sApplyKeptValues(HUNIT hItem, SITEMCREATE* ptCreate)
{
    // Runs after the base stats and quality were rolled, so the stored values replace the rolled
    // ones. It also corrects the caller's record where a stored value is out of range.
    sSetItemFlag(hItem, sgcKeptFlagsA, ptCreate->dwItemFlags);
    // An item of version 0, other than body armor, whose stored flags say socketed while the
    // re-made item is not, gets its socket count from its item seed. Seed 10 with at most 3
    // sockets gives 10 % 3 + 1 = 2, the same each time the item is re-made.
    if (ITEMSGetVersion(hItem) == 0 && ITEMSGetType(hItem) != ITEMTYPE_BODY_ARMOR &&
        (ptCreate->dwItemFlags & ITEMFLAG_SOCKETED) != 0 &&
        ITEMSCheckItemFlag(hItem, ITEMFLAG_SOCKETED, 0, "") == 0)
    {
        const int32_t nMax = ITEMSGetMaxSockets(hItem);
        if (nMax > 0)
        {
            ITEMSSetSockets(hItem,
                            static_cast<int32_t>(ITEMSGetInitSeed(hItem) % static_cast<uint32_t>(nMax)) + 1);
        }
        else
        {
            // An item type without room for sockets loses the flag in the record, so that the
            // second group of flags below does not put it back.
            ptCreate->dwItemFlags &= ~ITEMFLAG_SOCKETED;
        }
    }
    sSetItemFlag(hItem, sgcKeptFlagsB, ptCreate->dwItemFlags);
    if (ITEMSIsA(hItem, ITEMTYPE_GOLD))
    {
        StatsSetUnitStat(hItem, STAT_GOLD, std::max(ptCreate->nQuantity, 0), 0);
    }
    else
    {
        StatsSetUnitStat(hItem, STAT_QUANTITY, ptCreate->nQuantity, 0);
    }
    // The maximum is capped first because the current value is then held to it: a stored 300 of
    // 400 becomes 255 of 255.
    ptCreate->nMaxDurability = std::min(ptCreate->nMaxDurability, sgcMaxDurability);
    ptCreate->nDurability = std::min(ptCreate->nDurability, ptCreate->nMaxDurability);
    StatsSetUnitStat(hItem, STAT_DURABILITY, ptCreate->nDurability, 0);
    StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, ptCreate->nMaxDurability, 0);
}

// The ear's owner name and level; FALSE for a fresh ear without a player.
bool sInitEar(HUNIT hItem, const SITEMCREATE* ptCreate)
{
    // A re-made ear takes everything from the record and needs no owner, who may be long gone from
    // the game.
    if (ptCreate->bKeepParams)
    {
        ITEMSSetOwnerName(hItem, ptCreate->szOwnerName);
        ITEMSSetEarLevel(hItem, ptCreate->bEarLevel);
        sSetItemFlag(hItem, sgcItemFlag8000, ptCreate->dwItemFlags);
        return true;
    }
    const HUNIT hOwner = ptCreate->hOwner;
    SPLAYERINFO* ptInfo =
        hOwner != nullptr && hOwner->eType == UNIT_PLAYER ? UnitGetPlayerInfo(hOwner) : nullptr;
    if (ptInfo == nullptr)
    {
        return false;
    }
    ITEMSSetOwnerName(hItem, ptInfo->szName);
    ITEMSSetEarLevel(hItem, static_cast<uint8_t>(StatsGetUnitStat(hOwner, STAT_LEVEL, 0)));
    // An owner without a client leaves the flag as it was.
    if (SCLIENT* ptClient = UnitGetClient(hOwner, __FILE__, __LINE__); ptClient != nullptr)
    {
        ITEMSSetItemFlag(hItem, sgcItemFlag8000, ClientTestFlags(ptClient, sgcClientFlagHardcore) != 0);
    }
    return true;
}

// Frees a copy that failed with every socketed item read for it so far.
HUNIT sFailCopy(SGAMEDATA* ptGame, HUNIT hCopy, HUNIT hPending)
{
    // The pending item was not linked into the copy's inventory, so freeing the copy would miss
    // it. Items already linked go with the copy.
    if (hPending != nullptr)
    {
        SUnitFreeUnit(ptGame, hPending);
    }
    SUnitFreeUnit(ptGame, hCopy);
    return nullptr;
}

} // namespace

// Without a game the answer is the version before the expansion.
uint16_t ITEMSGetGameItemVersion(const SGAMEDATA* ptGame)
{
    return ptGame != nullptr && ptGame->dwExpansion ? ITEMS_EXPANSION_VERSION_BASE
                                                    : ITEMS_PRE_EXPANSION_VERSION;
}

// A unit's class is an item table index only for items, so other unit types and null give null
// instead of an unrelated row.
const SITEMSTATS* ITEMSGetBaseRow(HUNIT hItem)
{
    return hItem != nullptr && hItem->eType == UNIT_ITEM ? DataTablesGetItemStats(hItem->nClass) : nullptr;
}

const SITEMTYPESTATS* ITEMSGetTypeRow(HUNIT hItem)
{
    const SITEMSTATS* ptRow = ITEMSGetBaseRow(hItem);
    return ptRow != nullptr ? DataTablesGetItemTypeStats(ptRow->nType) : nullptr;
}

// The product is formed in 64 bits so that it cannot overflow before the cap: 60 times 5 is 300
// and is stored as 255. Both the current and the maximum value are scaled.
void ITEMSScaleDurability(HUNIT hItem, int32_t nFactor)
{
    for (const int32_t nStat : {STAT_DURABILITY, STAT_MAX_DURABILITY})
    {
        const int64_t nValue = static_cast<int64_t>(StatsGetUnitStat(hItem, nStat, 0)) * nFactor;
        StatsSetUnitStat(hItem, nStat, static_cast<int32_t>(std::min<int64_t>(nValue, sgcMaxDurability)), 0);
    }
}

// Finds the item's property list or makes and attaches one, so callers can write a stat to the
// result straight away. The item itself must not be null.
SSTATLIST* ITEMSGetPropertyList(HUNIT hItem)
{
    SSTATLIST* ptList = StatsGetListByStateAndFlags(hItem, STATE_NONE, ITEMMODS_LIST_FLAGS);
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(hItem->hPool, ITEMMODS_LIST_FLAGS, 0, UNIT_ITEM, hItem->dwUnitId);
        StatsAttachList(hItem, ptList, 1);
    }
    return ptList;
}

// ---------------------------------------------------------------------------
// Item-unit hooks of the unit allocation and release
// ---------------------------------------------------------------------------

void ITEMSInitUnit(HUNIT hItem, SGAMEDATA* ptGame, uint32_t dwUnitId, HROOM)
{
    hItem->dwUnitId = dwUnitId;
    hItem->dwFlags = (hItem->dwFlags & ~0x8u) | 0x2u;
    // This is a starting value. For an item re-made from stored values, sApplyKeptValues later
    // sets the flag to what was stored.
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    // The stat list must exist before creation or the stream reader writes stats to the item.
    StatsAllocUnitList(hItem, 0, nullptr, nullptr);
    // The table column counts quests from 1, with 0 for none, so a value of 3 attaches the item to
    // quest index 2.
    if (const SITEMSTATS* ptRow = ITEMSGetBaseRow(hItem); ptRow != nullptr && ptRow->nQuest != 0)
    {
        QUESTSAttachUnitToQuest(ptGame, hItem, ptRow->nQuest - 1);
    }
    EventInitUnitEvents(ptGame, hItem);
}

void ITEMSFreeUnit(SGAMEDATA* ptGame, HUNIT hItem)
{
    // Socketed items go with their holder. An inventory is released whether
    // or not the row names one, so that nothing it holds outlives the unit.
    if (hItem->ptInventory != nullptr)
    {
        SUnitFreeInventory(ptGame, hItem);
        // The member is already null when INVENTORYFree runs, so nothing called from there can
        // follow the unit to a dying inventory.
        INVENTORYFree(std::exchange(hItem->ptInventory, nullptr));
    }
    EventFreeUnitEvents(ptGame, hItem);
}

void ITEMSFreeAll(SGAMEDATA* ptGame)
{
    // Socketed items go with their holder; the head is read again after each
    // free because a holder takes its socketed items out of the lists too.
    constexpr int32_t nItemTable = 3;
    // Taking the head by reference matters: each free changes the list, and the reference shows
    // the new first unit.
    for (SUNIT*& ptHead : ptGame->ptUnitLists[nItemTable])
    {
        for (SUNIT* ptUnit = ptHead; ptUnit != nullptr;)
        {
            // Skipped here because freeing its holder, found elsewhere in these lists, frees it
            // too. Freeing it first would take it away from under the holder.
            if (ptUnit->nMode == ITEM_MODE_SOCKETED)
            {
                ptUnit = ptUnit->ptGameListNext;
                continue;
            }
            SUnitFreeUnit(ptGame, ptUnit);
            // The saved next unit could have been a socketed item that went with its holder, so
            // the walk starts again from the head and steps over the remaining socketed items.
            ptUnit = ptHead;
        }
    }
    // A socketed item whose holder was already gone would stay for ever.
    int32_t nLeft = 0;
    // Runs after the first pass has gone through all lists, because a holder may sit in a
    // different list from its socketed items. Whatever is left now has no holder to free it.
    for (SUNIT*& ptHead : ptGame->ptUnitLists[nItemTable])
    {
        while (ptHead != nullptr)
        {
            SUnitFreeUnit(ptGame, ptHead);
            ++nLeft;
        }
    }
    if (nLeft != 0)
    {
        PaluWriteLog("ITEMSFreeAll: freed %d socketed items without a holder\n", nLeft);
    }
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

BOOL ITEMSInitBaseStats(SGAMEDATA* ptGame, HUNIT hItem, SITEMCREATE* ptCreate, BOOL bInitQuality)
{
    // The first matching branch sets the stats: gold, quiver types, armor, weapons, then other
    // stackable items. Without a record, or with bInitQuality off, the quality step is skipped and
    // the call succeeds. The rolls share the unit seed, so their order must stay as it is.
    const SITEMSTATS* ptRow = ITEMSGetBaseRow(hItem);
    PALU_ASSERT_TEXT(ptRow != nullptr, "ptItemStats");
    if (ITEMSIsA(hItem, ITEMTYPE_GOLD))
    {
        int32_t nAmount = 1;
        if (ptCreate != nullptr)
        {
            const int32_t nLevel = ptCreate->nItemLevel;
            // Level 10 gives 10 plus a draw below 50, so 10 to 59. The draw is made even when a
            // fixed quantity replaces it, which keeps the later draws on the seed the same; the
            // stack rolls below do likewise.
            nAmount = std::max(nLevel + sUnitDraw(hItem, 5 * nLevel), 1);
            if (ptCreate->nFixedQuantity > 0)
            {
                nAmount = ptCreate->nFixedQuantity;
            }
        }
        StatsSetUnitStat(hItem, STAT_GOLD, std::max(nAmount, 0), 0);
    }
    else if (ITEMSGetQuiverType(hItem) > 0) // an empty column reads -1
    {
        int32_t nQuantity = std::max(sRollStack(hItem, ptRow, ITEMSGetTotalMaxStack(hItem)), 1);
        if (sFixedQuantity(ptCreate) > 0)
        {
            nQuantity = ptCreate->nFixedQuantity;
        }
        StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
    }
    else if (ITEMSIsA(hItem, ITEMTYPE_ANY_ARMOR))
    {
        StatsSetUnitStat(hItem, STAT_BLOCK_CHANCE, ptRow->nBlock, 0);
        // The speed column is stored with its sign turned: a speed of 5 in the row becomes -5 in
        // the stat. Weapons do the same with their attack rate.
        StatsSetUnitStat(hItem, STAT_VELOCITY_PERCENT, -ptRow->nSpeed, 0);
        sRollDurability(hItem, ptRow);
        // The table loader refuses rows whose minac is above maxac.
        const int32_t nDefense = ptRow->nMinAc + sUnitDraw(hItem, ptRow->nMaxAc - ptRow->nMinAc + 1);
        // A row of 10 to 14 draws below 5 and can reach both ends.
        StatsSetUnitStat(hItem, STAT_DEFENSE, std::min(nDefense, ptRow->nMaxAc), 0);
    }
    else if (ITEMSIsA(hItem, ITEMTYPE_WEAPON))
    {
        if (ptRow->nStackable)
        {
            int32_t nQuantity = sRollStack(hItem, ptRow, ITEMSGetTotalMaxStack(hItem));
            if (sFixedQuantity(ptCreate) > 0)
            {
                nQuantity = ptCreate->nFixedQuantity;
            }
            // A magic or better weapon gets a stack of 1 even if a fixed quantity was asked for.
            // For a re-made item sApplyKeptValues writes the stored quantity afterwards.
            nQuantity = sMagicOrBetter(hItem, ptCreate) ? 1 : std::max(nQuantity, 1);
            StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
        }
        sRollDurability(hItem, ptRow);
        const std::pair<int32_t, uint8_t> tDamage[] = {{STAT_MAX_DAMAGE, ptRow->nMaxDam},
                                                       {STAT_MIN_DAMAGE, ptRow->nMinDam},
                                                       {STAT_TWOHAND_MIN_DAMAGE, ptRow->n2HandMinDam},
                                                       {STAT_TWOHAND_MAX_DAMAGE, ptRow->n2HandMaxDam}};
        for (const auto& [nStat, nValue] : tDamage)
        {
            // A damage column of 0 writes no stat, so a one-handed weapon does not gain two-handed
            // entries of value 0.
            if (nValue != 0)
            {
                StatsSetUnitStat(hItem, nStat, nValue, 0);
            }
        }
        // The maximum decides for both values: if it is 0 the minimum is not written either.
        if (ptRow->nMaxMisDam != 0)
        {
            StatsSetUnitStat(hItem, STAT_THROW_MIN_DAMAGE, ptRow->nMinMisDam, 0);
            StatsSetUnitStat(hItem, STAT_THROW_MAX_DAMAGE, ptRow->nMaxMisDam, 0);
        }
        StatsSetUnitStat(hItem, STAT_ATTACK_RATE, -ptRow->nSpeed, 0);
    }
    else if (ptRow->nStackable)
    {
        int32_t nSpawn = ptRow->nSpawnStack;
        // A missing spawn bound, or one below the minimum, would make the draw's range negative.
        // With minimum 5, spawn 3 and a full stack of 20, the bound becomes 20 and the roll gives
        // 5 to 19.
        if (nSpawn == 0 || nSpawn < ptRow->nMinStack)
        {
            nSpawn = std::max(ptRow->nMinStack, ITEMSGetTotalMaxStack(hItem));
        }
        int32_t nQuantity = sRollStack(hItem, ptRow, nSpawn);
        if (sFixedQuantity(ptCreate) > 0)
        {
            nQuantity = ptCreate->nFixedQuantity;
        }
        if (sMagicOrBetter(hItem, ptCreate) || nQuantity < 1)
        {
            nQuantity = 1;
        }
        StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
        if (ITEMSGetType(hItem) == 11)
        {
            ITEMSPickRandomFileIndex(hItem);
        }
    }
    // With 3 pictures the index is 0, 1 or 2. Items without variants make no draw.
    if (const int32_t nVariants = ITEMSGetVarInvGfxCount(hItem); nVariants > 0)
    {
        ITEMSSetInvGfxIndex(hItem, static_cast<uint8_t>(sUnitDraw(hItem, nVariants)));
    }
    if (ptCreate == nullptr || !bInitQuality)
    {
        return 1;
    }
    // The result is held back while the quest marking below is done, and returned at the end; on
    // failure ITEMSCreateItem frees the item.
    const BOOL bResult = ITEMSInitQuality(ptGame, hItem, ptCreate);
    if (ptRow->nQuest != 0 && ptRow->nQuestDiffCheck != 0)
    {
        // Records the difficulty the item was made in. This and the identified flag come after the
        // quality step, so they stand whatever that step left behind.
        StatsSetListStat(ITEMSGetPropertyList(hItem), STAT_QUEST_DIFFICULTY, ptGame->bDifficulty, 0);
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    }
    return bResult;
}

// Builds an item in a fixed order: unit, seeds, level, base stats and quality, stored values,
// names, replenish event. The answer is null when the request is refused or a step fails, with the
// unit freed. The record is written to on the way, so it should not be taken as unchanged
// afterwards.
HUNIT ITEMSCreateItem(SGAMEDATA* ptGame, SITEMCREATE* ptCreate, BOOL bUseSeeds)
{
    const SITEMSTATSDATATBLDESC* ptDesc = DataTablesGetItemStatsDesc();
    PALU_ASSERT_TEXT(ptDesc != nullptr && ptDesc->ptItemStats != nullptr, "ptItemStats");
    // This must come before the version test, which reads the row of this index.
    if (ptCreate->nItemIndex < 0 || ptCreate->nItemIndex >= ptDesc->nItemStats)
    {
        return nullptr;
    }
    // A game without the expansion refuses items whose row belongs to it.
    if (!ptGame->dwExpansion &&
        DataTablesGetItemStats(ptCreate->nItemIndex)->nVersion >= ITEMS_EXPANSION_VERSION_BASE)
    {
        return nullptr;
    }
    HUNIT hItem = SUnitAllocUnit(UNIT_ITEM, ptCreate->nItemIndex, ptCreate->nX, ptCreate->nY, ptGame,
                                 ptCreate->hRoom, ptCreate->wUnitFlags, ptCreate->eMode, 0);
    if (hItem == nullptr)
    {
        // Out of memory: nothing is made, which every caller handles.
        return nullptr;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_INIT, 1);
    ITEMSSetVersion(hItem, ptCreate->wVersion);
    // The seeds must be in place before the base stats, whose rolls draw from the unit seed. The
    // starting seeds are stored beside the running ones so that ITEMSGetCreateParams can hand them
    // out later. Otherwise the item keeps the seeds it was allocated with.
    if (bUseSeeds || ptCreate->bKeepParams)
    {
        hItem->dwInitSeed = ptCreate->dwUnitSeed;
        SeedInit(&hItem->tSeed, ptCreate->dwUnitSeed);
        ITEMSSetInitSeed(hItem, ptCreate->dwItemSeed);
        SeedInit(ITEMSGetSeed(hItem), ptCreate->dwItemSeed);
    }
    // The raised level goes back into the record because the gold roll reads it from there.
    ptCreate->nItemLevel = std::max(ptCreate->nItemLevel, 1);
    ITEMSSetItemLevel(hItem, ptCreate->nItemLevel);
    if (!ptCreate->bKeepParams)
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_NEWITEM, 1);
    }
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    if (!ITEMSInitBaseStats(ptGame, hItem, ptCreate, 1))
    {
        SUnitFreeUnit(ptGame, hItem);
        return nullptr;
    }
    // Comes after all rolls, because the stored values have to overwrite them.
    if (ptCreate->bKeepParams)
    {
        sApplyKeptValues(hItem, ptCreate);
    }
    if (ITEMSIsA(hItem, ITEMTYPE_PLAYER_EAR) && !sInitEar(hItem, ptCreate))
    {
        SUnitFreeUnit(ptGame, hItem);
        return nullptr;
    }
    // A fresh named item takes the name of the player in hOwner, and creation stops at the
    // assertion if that unit has no player info. A re-made one uses the stored name and needs no
    // owner.
    if (ITEMSCheckItemFlag(hItem, ITEMFLAG_NAMED, __LINE__, __FILE__) != 0)
    {
        if (ptCreate->bKeepParams)
        {
            ITEMSSetOwnerName(hItem, ptCreate->szOwnerName);
        }
        else
        {
            SPLAYERINFO* ptInfo = UnitGetPlayerInfo(ptCreate->hOwner);
            PALU_ASSERT_TEXT(ptInfo != nullptr, "ptPlayerInfo");
            ITEMSSetOwnerName(hItem, ptInfo->szName);
        }
    }
    // Done last, when no step is left that could change the rates read from the item's stats.
    sScheduleBothReplenish(ptGame, hItem);
    return hItem;
}

// Makes a fresh item from a zeroed record: bKeepParams stays off, and room and position stay
// empty. The two seeds have an effect only with bUseSeeds. The item comes out identified whatever
// its quality.
HUNIT ITEMSCreateItemForOwner(HUNIT hOwner, int32_t nItemIndex, SGAMEDATA* ptGame, int32_t eMode,
                              int32_t nQuality, BOOL bNoSockets, BOOL bNoEthereal, int32_t nLevel,
                              BOOL bUseSeeds, uint32_t dwUnitSeed, uint32_t dwItemSeed)
{
    SITEMCREATE tCreate{};
    tCreate.hOwner = hOwner;
    tCreate.ptGame = ptGame;
    tCreate.nItemIndex = nItemIndex;
    tCreate.eMode = eMode;
    tCreate.nQuality = nQuality;
    tCreate.wUnitFlags = 1;
    tCreate.wVersion = ITEMSGetGameItemVersion(ptGame);
    tCreate.dwCreateFlags =
        (bNoSockets ? ITEMCREATE_NOSOCKETS : 0) | (bNoEthereal ? ITEMCREATE_NOETHEREAL : 0);
    tCreate.dwUnitSeed = dwUnitSeed;
    tCreate.dwItemSeed = dwItemSeed;
    tCreate.nItemLevel = std::max(nLevel, 1);
    HUNIT hItem = ITEMSCreateItem(ptGame, &tCreate, bUseSeeds);
    if (hItem != nullptr)
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    }
    return hItem;
}

// Fills a record from which ITEMSCreateItem can make the item again. bKeepParams, hOwner and hRoom
// are left unset: the caller must set bKeepParams, or the stored quantity, durability and flags
// are ignored in favour of fresh rolls.
void ITEMSGetCreateParams(SGAMEDATA* ptGame, SITEMCREATE* ptCreate, HUNIT hItem)
{
    *ptCreate = SITEMCREATE{};
    ptCreate->ptGame = ptGame;
    // Set before the early return, so that a record taken from something without item data is
    // refused by the index test in ITEMSCreateItem.
    ptCreate->nItemIndex = -1;
    const SITEMDATA* ptData = ITEMSGetItemData(hItem);
    if (ptData == nullptr)
    {
        return;
    }
    ptCreate->wVersion = ptData->wVersion;
    ptCreate->nItemLevel = std::max(ptData->nItemLevel, 1);
    ptCreate->nItemIndex = hItem->nClass;
    ptCreate->eMode = hItem->nMode;
    ptCreate->nQuality = ptData->nQuality;
    ptCreate->nX = UnitGetPosX(hItem);
    ptCreate->nY = UnitGetPosY(hItem);
    if (ITEMSIsA(hItem, ITEMTYPE_GOLD))
    {
        // Gold travels in the same field as a stack size; sApplyKeptValues sorts it back to the
        // gold stat by item type.
        ptCreate->nQuantity = StatsGetUnitStat(hItem, STAT_GOLD, 0);
    }
    else if (ITEMSIsStackable(hItem))
    {
        ptCreate->nQuantity = StatsGetUnitStat(hItem, STAT_QUANTITY, 0);
        PALU_ASSERT_TEXT(ptCreate->nQuantity >= 0, "nQuantity >= 0");
    }
    ptCreate->wUnitFlags = 1;
    // Points into the item itself, so this field must not be used once the item is freed.
    ptCreate->ptSeed = &hItem->tSeed;
    ptCreate->dwUnitSeed = hItem->dwInitSeed;
    ptCreate->dwItemSeed = ptData->dwInitSeed;
    ptCreate->nFileIndex = ptData->nFileIndex;
    ptCreate->dwItemFlags = ptData->dwItemFlags;
    ptCreate->nDurability = StatsGetUnitStat(hItem, STAT_DURABILITY, 0);
    // The maximum is read as a base stat, so bonuses on the item are not written into the base of
    // the re-made one.
    ptCreate->nMaxDurability = StatsGetUnitBaseStat(hItem, STAT_MAX_DURABILITY, 0);
    if (ITEMSIsA(hItem, ITEMTYPE_PLAYER_EAR))
    {
        std::memcpy(ptCreate->szOwnerName, ptData->szOwnerName, sizeof(ptCreate->szOwnerName));
        ptCreate->bEarLevel = ptData->nEarLevel;
    }
    else if ((ptData->dwItemFlags & ITEMFLAG_NAMED) != 0)
    {
        std::memcpy(ptCreate->szOwnerName, ptData->szOwnerName, sizeof(ptCreate->szOwnerName));
    }
}

void ITEMSScheduleDurabilityReplenish(SGAMEDATA* ptGame, HUNIT hItem)
{
    sScheduleReplenish(ptGame, hItem, STAT_DURABILITY_REPLENISH_RATE);
}

void ITEMSScheduleReplenish(SGAMEDATA* ptGame, HUNIT hItem)
{
    sScheduleReplenish(ptGame, hItem, STAT_QUANTITY_REPLENISH_RATE);
}

// ---------------------------------------------------------------------------
// The bit stream
// ---------------------------------------------------------------------------

HUNIT ITEMSReadItem(SGAMEDATA* ptGame, HROOM hRoom, const uint8_t* pBuffer, uint32_t nBufferSize,
                    BOOL bCheckMarker, const SITEMSTREAMHEADER* ptHeader, uint32_t* pnBytesRead,
                    int32_t nStreamVersion)
{
    *pnBytesRead = 0;
    const SITEMSTATSDATATBLDESC* ptDesc = DataTablesGetItemStatsDesc();
    // The item index comes from the stream header and is checked before a unit is allocated with
    // it.
    if (ptGame == nullptr || ptHeader == nullptr || ptHeader->nItemIndex < 0 ||
        ptHeader->nItemIndex >= ptDesc->nItemStats)
    {
        return nullptr;
    }
    HUNIT hItem = SUnitAllocUnit(UNIT_ITEM, ptHeader->nItemIndex, ptHeader->wX, ptHeader->wY, ptGame, hRoom,
                                 SUNIT_ALLOC_PLACE, ptHeader->nMode, 0);
    if (hItem == nullptr)
    {
        return nullptr;
    }
    int32_t nError = 0;
    const uint32_t nUsed =
        ITEMSReadFromBitStream(hItem, pBuffer, nBufferSize, bCheckMarker, nullptr, nStreamVersion, &nError);
    // On failure the half-read unit is freed and the caller sees 0 bytes read, so it cannot step
    // on in its buffer by mistake.
    if (nError != 0 || nUsed == 0)
    {
        SUnitFreeUnit(ptGame, hItem);
        return nullptr;
    }
    *pnBytesRead = nUsed;
    ITEMSSetItemFlag(hItem, ITEMFLAG_INIT, 1);
    ITEMSSetItemFlag(hItem, ITEMFLAG_NEWITEM, 0);
    // The rates arrive with the stats in the stream, so the event can be planned only after a
    // successful read.
    sScheduleBothReplenish(ptGame, hItem);
    return hItem;
}

// Copies by writing the item to a buffer and reading it back, so the copy holds what the stream
// format carries. The buffer may include socketed items; without bWithSocketed their records are
// left unread.
HUNIT ITEMSCopyItem(SGAMEDATA* ptGame, HUNIT hItem, int32_t, BOOL bWithSocketed)
{
    uint8_t abBuffer[sgcCopyBufferSize];
    // The writer keeps to the bound and answers 0 for an item that does not fit.
    const uint32_t nWritten = ITEMSWriteToBitStream(hItem, abBuffer, sizeof(abBuffer), 1, 1, 0);
    SITEMSTREAMHEADER tHeader{};
    if (nWritten == 0 || !ITEMSPeekBitStreamHeader(abBuffer, nWritten, 1, &tHeader))
    {
        return nullptr;
    }
    uint32_t nUsed = 0;
    HUNIT hCopy = ITEMSReadItem(ptGame, UnitGetRoom(hItem), abBuffer, nWritten, 1, &tHeader, &nUsed,
                                sgcCopyStreamVersion);
    if (hCopy == nullptr)
    {
        return nullptr;
    }
    ITEMSSetItemFlag(hCopy, ITEMFLAG_INIT, 1);
    ITEMSSetItemFlag(hCopy, ITEMFLAG_NEWITEM, 0);
    if (bWithSocketed)
    {
        // The socketed records follow the holder's without gaps. If the holder used 40 bytes and
        // the first socketed item 15, they start at offsets 40 and 55.
        uint32_t nOffset = nUsed;
        for (uint32_t i = 0; i < tHeader.dwSocketedItems; ++i)
        {
            SITEMSTREAMHEADER tSocketed{};
            // The offset is tested first because the subtraction after it is unsigned and would
            // wrap to a huge size past the end.
            if (nOffset >= nWritten ||
                !ITEMSPeekBitStreamHeader(abBuffer + nOffset, nWritten - nOffset, 1, &tSocketed))
            {
                return sFailCopy(ptGame, hCopy, nullptr);
            }
            uint32_t nRead = 0;
            HUNIT hSocketed = ITEMSReadItem(ptGame, nullptr, abBuffer + nOffset, nWritten - nOffset, 1,
                                            &tSocketed, &nRead, sgcCopyStreamVersion);
            if (hSocketed == nullptr)
            {
                return sFailCopy(ptGame, hCopy, nullptr);
            }
            nOffset += nRead;
            // ITEMSFreeAll goes by this mode when it leaves an item to its holder, so a socketed
            // copy must carry it.
            hSocketed->nMode = ITEM_MODE_SOCKETED;
            if (hCopy->ptInventory == nullptr)
            {
                hCopy->ptInventory = INVENTORYAlloc(hCopy->hPool, hCopy);
            }
            // A refused socket ends the copy; the copy frees what it holds.
            if (hCopy->ptInventory == nullptr || !INVENTORYAddItem(hCopy->ptInventory, hSocketed, 0))
            {
                return sFailCopy(ptGame, hCopy, hSocketed);
            }
            // Done once the item is linked into the holder, so a refused item adds no stats to the
            // copy.
            ITEMSAddItemStats(ptGame, hSocketed, hCopy);
            ITEMSSetItemFlag(hSocketed, ITEMFLAG_INIT, 1);
            ITEMSSetItemFlag(hSocketed, ITEMFLAG_NEWITEM, 0);
            ITEMSDataSetCmdFlags(hSocketed, sgcCmdFlagFree, 0);
        }
    }
    // Reached only when the whole copy succeeded, so a failed attempt does not mark the original.
    ITEMSSetItemFlag(hItem, ITEMFLAG_COPIED, 1);
    sScheduleBothReplenish(ptGame, hCopy);
    // Clears marks left from building the copy: the changed flag would make sInvModeSendItemUpdate
    // send it, and the free flag would have it released at the next clearing of item flags.
    ITEMSSetItemFlag(hCopy, ITEMFLAG_CHANGED, 0);
    ITEMSDataSetCmdFlags(hCopy, sgcCmdFlagFree, 0);
    return hCopy;
}

// ---------------------------------------------------------------------------
// Drop level
// ---------------------------------------------------------------------------

int32_t ITEMSGetDropLevel(HUNIT hUnit, int32_t)
{
    // Gives the level to use for drops from a unit, at least 1 in all cases, including null and
    // units without a room or game.
    if (hUnit == nullptr)
    {
        return 1;
    }
    int32_t nLevel = 0;
    if (hUnit->eType == UNIT_MONSTER)
    {
        nLevel = StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
    }
    else if (hUnit->eType == UNIT_PLAYER)
    {
        // A player counts with the base level, without what other stat lists add, while a monster
        // above counts with its full level stat.
        nLevel = StatsGetUnitBaseStat(hUnit, STAT_LEVEL, 0);
    }
    else if (const HROOM hRoom = UnitGetRoom(hUnit); hRoom != nullptr && hUnit->ptGame != nullptr)
    {
        // Other units, such as objects, have no level of their own here; the monster level of the
        // area they stand in is used, by difficulty and expansion.
        nLevel = DataTablesGetLevelMonsterLevel(static_cast<LEVELID>(DungeonGetRoomLevelId(hRoom)),
                                                hUnit->ptGame->bDifficulty, hUnit->ptGame->dwExpansion != 0);
    }
    return std::max(nLevel, 1);
}
