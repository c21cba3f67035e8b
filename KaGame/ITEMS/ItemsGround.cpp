// Items on the ground and the small services around them: the free floor spot
// near a unit, putting an item on the floor with its expiry frame, gold piles
// and ears, gold added up to the owner's limit, the potion codes of an act,
// the sweep of expired ground items and the wear of durability.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Item codes pack their four characters with the first in the lowest byte: 0x67 is 'g', 0x6C 'l',
// 0x64 'd' and 0x20 the closing space.
constexpr uint32_t sgcGoldCode = 0x20646C67; // "gld "
constexpr uint32_t sgcEarCode = 0x20726165;  // "ear "
// The pile limit has to fit a signed 32-bit value, because ITEMSDropGold casts the pile to int32_t
// when it writes STAT_GOLD.
constexpr uint32_t sgcMaxGoldPile = 2000000000;
// These bits include 0x2, the bit that sgcUnitFlagListed names and that the sweep clears before it
// frees an item.
constexpr uint32_t sgcGroundFlags = 0x1002;
constexpr uint32_t sgcGroundFlagB = 0x2000000;
constexpr uint32_t sgcUnitFlagListed = 0x2;
constexpr uint32_t sgcPlaceMask = 0x3E01;
constexpr uint32_t sgcPlacePathMask = 0x801;
constexpr int32_t sgcItemEventReplenish = 3;
constexpr int32_t sgcReplenishPeriod = 2500;
constexpr int32_t sgcRoomEventUnitGone = 1;
constexpr int32_t sgcSmallGoldPile = 10000;

constexpr uint32_t sgcHealingPotions[] = {0x20317068, 0x20327068, 0x20337068, 0x20347068}; // "hp1 ".."hp4 "
constexpr uint32_t sgcManaPotions[] = {0x2031706D, 0x2032706D, 0x2033706D, 0x2034706D};    // "mp1 ".."mp4 "

// The free floor spot near a unit, as every drop next to a unit finds it.
HROOM sFindSpotNear(HUNIT hUnit, SCOLLISIONPOINT* ptOut)
{
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hUnit), UnitGetPosY(hUnit)};
    // Callers place the item in the room returned here, not in the unit's own, and take null to
    // mean that no spot was found.
    return ITEMSFindDropPosition(UnitGetRoom(hUnit), &tPoint, ptOut, 1);
}

// Puts an item on the floor; the ear drop passes no dropper and so tells no
// quest.
void sPutOnFloor(SGAMEDATA* ptGame, HUNIT hDropper, HUNIT hItem, HROOM hRoom, int32_t nX, int32_t nY)
{
    UnitSetStaticPos(hItem, hRoom, nX, nY);
    UnitSetCollisionAt(hItem, hRoom, nX, nY);
    UnitAddToRoom(hItem, hRoom);
    hItem->dwFlags |= sgcGroundFlags;
    UnitSetMode(hItem, ITEM_MODE_ONGROUND);
    ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    hItem->dwFlags |= sgcGroundFlagB;
    // The expiry depends on quality, type and, for gold, the amount, so these must be set on the
    // item before it gets here. A quest item stores 0, which the sweep passes over.
    ITEMSSetFloorExpiry(hItem, ITEMSGetFloorExpiry(ptGame, hItem));
    if (hDropper != nullptr)
    {
        QUESTSItemDropped(ptGame, hDropper, hItem);
    }
}

// Tells the unit's client about a stat the caller has already written to the item. A null unit, or
// one without a client, sends nothing.
void sSendItemStat(HUNIT hUnit, HUNIT hItem, int32_t nStat, int32_t nValue)
{
    if (SCLIENT* ptClient = hUnit != nullptr ? UnitGetClient(hUnit, __FILE__, __LINE__) : nullptr)
    {
        SCmdSendItemStat(ptClient, hItem, 0, nStat, static_cast<uint32_t>(nValue), 0);
    }
}

// Books the next replenish event unless one is pending, so repeated wear does not stack events.
// The delay shrinks as the rate grows: rate 10 gives 2500 / 10 + 1 = 251 frames. The added 1 keeps
// the event in a later frame even when the division yields 0, as it does for rates above 2500. The
// test for rate 0 also guards that division.
void sScheduleDurabilityEvent(SGAMEDATA* ptGame, HUNIT hItem)
{
    const int32_t nRate = StatsGetUnitStat(hItem, STAT_DURABILITY_REPLENISH_RATE, 0);
    if (nRate != 0 && EventGetUnitEventFrame(hItem, sgcItemEventReplenish) == 0)
    {
        EventAddUnitEvent(ptGame, hItem, sgcItemEventReplenish,
                          static_cast<int32_t>(ptGame->dwFrame) + sgcReplenishPeriod / nRate + 1, 0, 0);
    }
}

// Turns the unit's act and the game's difficulty into an index for the two potion tables. Above
// the lowest difficulty the index moves up by two: act number 1 gives 3, and act number 2 gives 4,
// which is cut to 3.
int32_t sPotionIndex(HUNIT hUnit)
{
    int32_t nAct = 0;
    if (const HROOM hRoom = UnitGetRoom(hUnit); hRoom != nullptr)
    {
        nAct = DrlgGetActNum(DungeonGetRoomLevelId(hRoom));
    }
    else
    {
        // A unit between rooms (a save being read, a unit leaving) asks too:
        // the first act's potions serve it rather than stopping the server.
        PaluWriteLog("[ITEMSGetPotionCode] unit %u without a room: act 0",
                     hUnit != nullptr ? hUnit->dwUnitId : 0);
    }
    const SGAMEDATA* ptGame = hUnit != nullptr ? hUnit->ptGame : nullptr;
    if (ptGame != nullptr && ptGame->bDifficulty > 0)
    {
        nAct += 2;
    }
    // Both potion tables have four entries, so this clamp is what keeps the callers' indexing in
    // range.
    return std::clamp(nAct, 0, 3);
}

} // namespace

// Looks for a free spot starting two steps right and three down from the point when a room covers
// that place, else from the point itself. The search also receives the unshifted point, so ptOut
// must not be the same object as ptPoint. With a null room ptOut still receives the point, but the
// result is null.
HROOM ITEMSFindDropPosition(HROOM hRoom, const SCOLLISIONPOINT* ptPoint, SCOLLISIONPOINT* ptOut,
                            int32_t nSize)
{
    *ptOut = *ptPoint;
    if (hRoom != nullptr && CollisionFindRoomAt(hRoom, ptPoint->nX + 2, ptPoint->nY + 3) != nullptr)
    {
        *ptOut = {ptPoint->nX + 2, ptPoint->nY + 3};
    }
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    return CollisionGetFreeCoordinateReachable(hRoom, ptOut, ptPoint, nSize, sgcPlaceMask, sgcPlacePathMask,
                                               1);
}

// Entry point for a caller that has already chosen room and position; no free spot is searched
// here. A null room or item makes the call do nothing.
void ITEMSDropToFloor(SGAMEDATA* ptGame, HUNIT hDropper, HUNIT hItem, HROOM hRoom, int32_t nX, int32_t nY)
{
    if (hRoom == nullptr || hItem == nullptr)
    {
        return;
    }
    sPutOnFloor(ptGame, hDropper, hItem, hRoom, nX, nY);
}

// Works out the frame at which the item may be swept: the current frame plus a lifetime. The
// result 0 means no expiry and is given for quest items and for items without a base row.
uint32_t ITEMSGetFloorExpiry(SGAMEDATA* ptGame, HUNIT hItem)
{
    const SITEMSTATS* ptRow = ITEMSGetBaseRow(hItem);
    if (ptGame == nullptr || ptRow == nullptr || ptRow->nQuest != 0)
    {
        return 0;
    }
    // The quality tests come before the type tests, so a magic item gets 30000 whatever its type.
    // What matches no branch keeps 15000.
    int32_t nFrames = 15000;
    const int32_t nQuality = ITEMSGetItemQuality(hItem);
    if (nQuality == ITEMQUALITY_MAGIC)
    {
        nFrames = 30000;
    }
    else if (nQuality >= ITEMQUALITY_SET && nQuality <= 9)
    {
        nFrames = 45000;
    }
    else if (ITEMSIsA(hItem, ITEMTYPE_GOLD))
    {
        // The limit itself still counts as small: 10000 gold stays 15000 frames, 10001 stays
        // 45000.
        nFrames = StatsGetUnitStat(hItem, STAT_GOLD, 0) > sgcSmallGoldPile ? 45000 : 15000;
    }
    else if (ITEMSIsA(hItem, ITEMTYPE_SOCKET_FILLER))
    {
        nFrames = 30000;
    }
    return ptGame->dwFrame + static_cast<uint32_t>(nFrames);
}

void ITEMSSetFloorExpiry(HUNIT hItem, uint32_t dwFrame)
{
    if (SITEMDATA* ptData = ITEMSGetItemData(hItem); ptData != nullptr)
    {
        ptData->dwFloorExpiry = dwFrame;
    }
}

uint32_t ITEMSGetStoredFloorExpiry(HUNIT hItem)
{
    const SITEMDATA* ptData = hItem != nullptr ? ITEMSGetItemData(hItem) : nullptr;
    return ptData != nullptr ? ptData->dwFloorExpiry : 0;
}

// Lays the amount down in piles and returns what could not be placed, so 0 means all of it lies on
// the floor. An amount of 2147483647 makes two piles, 2000000000 and 147483647. Piles already
// placed stay when a later one fails, so the caller must account for the returned rest.
uint32_t ITEMSDropGold(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nAmount)
{
    uint32_t dwRest = static_cast<uint32_t>(nAmount);
    const int32_t nGoldIndex = DataTablesGetItemIndexByCode(sgcGoldCode);
    if (ptGame == nullptr || hUnit == nullptr || nGoldIndex < 0)
    {
        return dwRest;
    }
    while (dwRest > 0)
    {
        const uint32_t dwPile = std::min(dwRest, sgcMaxGoldPile);
        // The spot is searched anew for each pile, since the pile before it now occupies its
        // place.
        SCOLLISIONPOINT tSpot{};
        const HROOM hRoom = sFindSpotNear(hUnit, &tSpot);
        if (hRoom == nullptr)
        {
            // No floor left: the rest stays with the caller, who keeps it.
            return dwRest;
        }
        HUNIT hPile = ITEMSCreateItemForOwner(hUnit, nGoldIndex, ptGame, ITEM_MODE_ONCURSOR,
                                              ITEMQUALITY_NORMAL, 1, 1, 1, 0, 0, 0);
        if (hPile == nullptr)
        {
            return dwRest;
        }
        // The amount must be set before the pile goes down, because sPutOnFloor computes the
        // expiry from STAT_GOLD.
        StatsSetUnitStat(hPile, STAT_GOLD, static_cast<int32_t>(dwPile), 0);
        sPutOnFloor(ptGame, hUnit, hPile, hRoom, tSpot.nX, tSpot.nY);
        dwRest -= dwPile;
    }
    return 0;
}

// Tells whether the amount fits under the limit or its surplus could go to the floor. With limit
// 10000 and 9000 held, 1000 fits at once, while 1500 needs a gold row and a free spot. Nothing is
// changed or reserved.
BOOL ITEMSCanAddGold(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nAmount)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // The subtraction is done in 64 bits and goes negative for a unit above its limit, so a
    // positive amount then takes the floor test.
    const int64_t nRoom =
        static_cast<int64_t>(UnitGetInventoryGoldLimit(hUnit)) - StatsGetUnitStat(hUnit, STAT_GOLD, 0);
    if (nAmount <= 0 || nAmount <= nRoom)
    {
        return 1;
    }
    // The rest needs a floor: a gold row and a free spot near the unit.
    SCOLLISIONPOINT tSpot{};
    return ptGame != nullptr && DataTablesGetItemIndexByCode(sgcGoldCode) >= 0 &&
                   sFindSpotNear(hUnit, &tSpot) != nullptr
               ? 1
               : 0;
}

// Adds gold up to the limit and drops the surplus. With limit 10000 and 9000 held, adding 2500
// keeps 10000 and drops 1500; if the floor takes none of it, the 1500 comes back and the unit ends
// with 11500. A negative amount takes gold away, and the final clamp stops at 0.
void ITEMSAddGold(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nAmount)
{
    if (hUnit == nullptr)
    {
        return;
    }
    const int64_t nLimit = UnitGetInventoryGoldLimit(hUnit);
    const int64_t nGold = StatsGetUnitStat(hUnit, STAT_GOLD, 0);
    const int64_t nSum = nGold + nAmount;
    int64_t nKept = nSum;
    int64_t nDrop = 0;
    if (nGold >= nLimit && nAmount > 0)
    {
        // At (or, from older saves, above) the limit: the gold there stays,
        // all the new gold goes to the floor.
        nKept = nGold;
        nDrop = nAmount;
    }
    else if (nSum > nLimit)
    {
        nKept = nLimit;
        nDrop = nSum - nLimit;
    }
    if (nDrop > 0)
    {
        // What finds no floor stays with the unit, above its limit if need be.
        nKept += ITEMSDropGold(ptGame, hUnit, static_cast<int32_t>(nDrop));
    }
    // The sums run in 64 bits, so the total is brought back into the range of the 32-bit stat
    // before the cast.
    nKept = std::clamp<int64_t>(nKept, 0, std::numeric_limits<int32_t>::max());
    StatsSetUnitStat(hUnit, STAT_GOLD, static_cast<int32_t>(nKept), 0);
}

// Makes an ear beside the player, passing the player's level to the creation where a gold pile
// passes 1. Without an ear row, a free spot or a created item nothing is dropped, and the caller
// is not told.
void ITEMSDropEar(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const int32_t nEarIndex = DataTablesGetItemIndexByCode(sgcEarCode);
    if (ptGame == nullptr || hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER || nEarIndex < 0)
    {
        return;
    }
    SCOLLISIONPOINT tSpot{};
    const HROOM hRoom = sFindSpotNear(hPlayer, &tSpot);
    if (hRoom == nullptr)
    {
        return;
    }
    HUNIT hEar = ITEMSCreateItemForOwner(hPlayer, nEarIndex, ptGame, ITEM_MODE_ONCURSOR, ITEMQUALITY_NORMAL,
                                         1, 1, StatsGetUnitStat(hPlayer, STAT_LEVEL, 0), 0, 0, 0);
    if (hEar != nullptr)
    {
        sPutOnFloor(ptGame, nullptr, hEar, hRoom, tSpot.nX, tSpot.nY);
    }
}

uint32_t ITEMSGetHealingPotionCode(HUNIT hUnit)
{
    return sgcHealingPotions[sPotionIndex(hUnit)];
}

uint32_t ITEMSGetManaPotionCode(HUNIT hUnit)
{
    return sgcManaPotions[sPotionIndex(hUnit)];
}

// Walks the act's rooms and frees items whose stored expiry has been reached. An act number out of
// range, or an act that does not exist in this game, is skipped.
void ITEMSRemoveExpiredGroundItems(SGAMEDATA* ptGame, int32_t nAct)
{
    SACT* ptAct = nAct >= 0 && nAct < SRV_NUM_ACTS ? ptGame->ptAct[nAct] : nullptr;
    if (ptAct == nullptr)
    {
        return;
    }
    for (HROOM hRoom = ptAct->ptRoomFirst; hRoom != nullptr; hRoom = hRoom->ptNextRoom)
    {
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr;)
        {
            // The next unit is read first, because the item may be taken out of the room list and
            // freed below.
            const HUNIT hNext = hUnit->ptRoomNext;
            if (UnitGetType(hUnit) == UNIT_ITEM)
            {
                const uint32_t dwExpiry = ITEMSGetStoredFloorExpiry(hUnit);
                // An item whose expiry equals the current frame goes now; 0 marks an item without
                // expiry.
                if (dwExpiry != 0 && dwExpiry <= ptGame->dwFrame)
                {
                    // The room event is queued while the unit is still in the room, and the
                    // freeing comes last because the steps before it still use the unit.
                    DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hUnit);
                    UnitResetCollision(hUnit);
                    UnitRemoveFromRoom(hUnit);
                    hUnit->dwFlags &= ~sgcUnitFlagListed;
                    ITEMSFreeItem(ptGame, hUnit);
                }
            }
            hUnit = hNext;
        }
    }
}

// Rolls for one point of wear on a weapon or a piece of armor, then handles an item that has run
// out: it breaks, stays at zero, or gives up one piece of its stack. Stat changes made here are
// also sent to the unit's client.
void ITEMSDamageDurability(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    if (ptGame == nullptr || hUnit == nullptr || hItem == nullptr || !ITEMSHasDurability(hItem))
    {
        return;
    }
    const bool bArmor = ITEMSIsA(hItem, ITEMTYPE_ANY_ARMOR) != 0;
    if (!bArmor && ITEMSIsA(hItem, ITEMTYPE_WEAPON) == 0)
    {
        return;
    }
    int32_t nChance = 4;
    if (bArmor)
    {
        nChance = 10;
    }
    else if (ITEMSIsThrowable(hItem))
    {
        nChance = ptGame->dwExpansion != 0 ? 10 : 0;
    }
    // The roll runs from 0 to 99 and must be below the chance, so 4 means four in a hundred.
    // Chance 0, for throwable weapons without the expansion, lets no wear through. The roll
    // advances the unit's own seed.
    if (static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % 100) >= nChance)
    {
        return;
    }
    const int32_t nMax = StatsGetMaxDurability(hItem);
    const int32_t nLeft = StatsGetUnitStat(hItem, STAT_DURABILITY, 0) - 1;
    if (nLeft > 0)
    {
        sScheduleDurabilityEvent(ptGame, hItem);
        // The minimum pulls back a value above the present maximum: with 30 stored and a maximum
        // of 20, 29 is left and 20 is written.
        const int32_t nValue = std::min(nLeft, nMax);
        StatsSetUnitStat(hItem, STAT_DURABILITY, nValue, 0);
        sSendItemStat(hUnit, hItem, STAT_DURABILITY, nValue);
        return;
    }
    // Armor not yet flagged as broken is handed to ITEMSSetBroken and leaves here, so the stack
    // handling below does not run for it.
    if (bArmor && ITEMSCheckItemFlag(hItem, ITEMFLAG_BROKEN, __LINE__, __FILE__) == 0)
    {
        ITEMSSetBroken(ptGame, hUnit, hItem);
        return;
    }
    // An item of version 0 stops at zero durability and its quantity is not touched.
    if (ITEMSGetVersion(hItem) == 0)
    {
        StatsSetUnitStat(hItem, STAT_DURABILITY, 0, 0);
        sSendItemStat(hUnit, hItem, STAT_DURABILITY, 0);
        return;
    }
    const int32_t nQuantity = StatsGetUnitStat(hItem, STAT_QUANTITY, 0);
    if (nQuantity > 1)
    {
        // A stack of throwing weapons loses one piece; the next starts whole.
        StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity - 1, 0);
        sSendItemStat(hUnit, hItem, STAT_QUANTITY, nQuantity - 1);
        StatsSetUnitStat(hItem, STAT_DURABILITY, nMax, 0);
        sSendItemStat(hUnit, hItem, STAT_DURABILITY, nMax);
    }
    else
    {
        // A quantity of 1 or 0 ends here. Both stats are zero before the player's weapons are
        // restored, so that call already sees the item as used up.
        StatsSetUnitStat(hItem, STAT_DURABILITY, 0, 0);
        StatsSetUnitStat(hItem, STAT_QUANTITY, 0, 0);
        sSendItemStat(hUnit, hItem, STAT_DURABILITY, 0);
        sSendItemStat(hUnit, hItem, STAT_QUANTITY, 0);
        PlayerModeRestoreWeapons(ptGame, hUnit);
    }
    // Both quantity branches arrive here, so a stackable item can start replenishing even after
    // its last piece is gone.
    if (ITEMSGetTotalMaxStack(hItem) > 0)
    {
        sScheduleDurabilityEvent(ptGame, hItem);
    }
}
