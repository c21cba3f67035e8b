// Random base-item drops: gold or a base item chosen by area level from the
// weapon, armor and miscellaneous segments of the item base list, for a spot
// on the map, for a unit (with its fixed drop code), or of one kind for an
// owner. Placement and creation follow the treasure-class drops.
#include <algorithm>
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Size of the fixed candidate array in sPickFromSegment. The row scan ends once that many rows
// have qualified, so later rows of a longer segment would not take part in the draw.
constexpr int32_t sgcMaxCandidates = 1023;
constexpr int32_t sgcNoExpansionVersion = 100; // rows at or above need the expansion
constexpr int32_t sgcQualityMagic = 4;
// A magic drop re-picks with the gold-or-item split this many times, then
// draws weapons only; a bounded number of those, so that tables without a
// magic-capable weapon drop nothing instead of drawing for ever.
constexpr int32_t sgcMagicMixedRepicks = 10;
constexpr int32_t sgcMagicWeaponRepicks = 100;
// Upper bound on the draws ITEMSDropRandomWeaponAt makes while looking for a preferred weapon.
constexpr int32_t sgcWeaponPicks = 6;
// Cap on the level used by ITEMSDropRandomAt. It limits both the pick and the level stored on the
// created item.
constexpr int32_t sgcRandomAtMaxLevel = 64;

enum class eSegment
{
    Weapons,
    Armor,
    Misc
};

// Filters one segment down to the rows that qualify, then draws one of them with equal weight.
// Returns an index into the whole item table, or -1 when nothing qualifies. nType -1 accepts every
// type. The rarity rolls advance the seed while rows are still being filtered, so changing the
// order of the tests or of the rows changes the results for a given seed.
int32_t sPickFromSegment(const SGAMEDATA* ptGame, SSEED* ptSeed, eSegment eWhich, int32_t nLevel,
                         int32_t nType, BOOL bSkipRarity, BOOL bAllowBodyParts)
{
    const SITEMSTATSDATATBLDESC* ptDesc = DataTablesGetItemStatsDesc();
    const SITEMSTATS* ptFirst = ptDesc->ptWeapons;
    int32_t nRows = ptDesc->nWeapons;
    if (eWhich == eSegment::Armor)
    {
        ptFirst = ptDesc->ptArmor;
        nRows = ptDesc->nArmor;
    }
    else if (eWhich == eSegment::Misc)
    {
        ptFirst = ptDesc->ptMisc;
        nRows = ptDesc->nMisc;
    }
    if (ptFirst == nullptr || ptSeed == nullptr)
    {
        return -1;
    }
    // Level 0 or below still admits rows of level 1, so the lowest areas do not end up without
    // candidates.
    const int32_t nMaxLevel = std::max(nLevel, 1);
    const int32_t nAct = DrlgGetActNum(static_cast<LEVELID>(nLevel));
    const bool bExpansion = ptGame != nullptr && ptGame->dwExpansion != 0;
    std::array<int32_t, sgcMaxCandidates> anCandidates{};
    int32_t nCandidates = 0;
    for (int32_t i = 0; i < nRows && nCandidates < sgcMaxCandidates; ++i)
    {
        const SITEMSTATS& tRow = ptFirst[i];
        if (eWhich == eSegment::Misc && !bAllowBodyParts && tRow.nType == ITEMTYPE_BODY_PART)
        {
            continue;
        }
        if (tRow.nSpawnable == 0 || tRow.nQuest != 0 || tRow.nLevel > nMaxLevel)
        {
            continue;
        }
        if (!bSkipRarity)
        {
            // Rarity works as a one-in-nOdds chance, rolled separately for each row. With nRarity
            // 5 and nAct 1, nOdds is 4 and the row stays in about one time in four. With nRarity
            // at or below nAct no roll is made and the row passes.
            const int32_t nOdds = tRow.nRarity - nAct;
            if (nOdds > 0 && SeedRandomRange(ptSeed, nOdds) != 0)
            {
                continue;
            }
        }
        // This test comes after the rarity roll, so rows of other types also use up random
        // numbers.
        if (nType != -1 && tRow.nType != nType)
        {
            continue;
        }
        if (!bExpansion && tRow.nVersion >= sgcNoExpansionVersion)
        {
            continue;
        }
        // The segment pointers must point into the array that starts at ptItemStats. The
        // subtraction then turns a row of any segment into the table-wide index that item creation
        // expects.
        anCandidates[nCandidates++] = static_cast<int32_t>(&tRow - ptDesc->ptItemStats);
    }
    if (nCandidates == 0)
    {
        return -1;
    }
    return anCandidates[SeedRandomRange(ptSeed, nCandidates)];
}

// The monster level of the room's level, one lower above 1.
int32_t sAreaLevel(const SGAMEDATA* ptGame, HROOM hRoom)
{
    const int32_t nLevel = DataTablesGetLevelMonsterLevel(DungeonGetRoomLevelId(hRoom), ptGame->bDifficulty,
                                                          ptGame->dwExpansion != 0);
    // The guard keeps level 1 from falling to 0: 10 gives 9, while 1 stays 1 and 0 stays 0.
    return nLevel > 1 ? nLevel - 1 : nLevel;
}

// A new ground item of the row at the found spot; the record keeps what
// the caller set before.
HUNIT sCreateOnGround(SGAMEDATA* ptGame, SITEMCREATE& tCreate, HROOM hRoom, const SCOLLISIONPOINT& tSpot,
                      int32_t nLevel, int32_t nItemIndex)
{
    // These assignments overwrite whatever the caller put in the same fields, so callers set only
    // others, such as hOwner, nQuality or ptSeed. The record is taken by reference, which lets a
    // caller copy it out complete afterwards.
    tCreate.ptGame = ptGame;
    tCreate.eMode = ITEM_MODE_ONGROUND;
    tCreate.nX = tSpot.nX;
    tCreate.nY = tSpot.nY;
    tCreate.hRoom = hRoom;
    tCreate.wUnitFlags = 1;
    tCreate.wVersion = ITEMSGetGameItemVersion(ptGame);
    tCreate.nItemLevel = nLevel;
    tCreate.nItemIndex = nItemIndex;
    return ITEMSCreateItem(ptGame, &tCreate, 0);
}

// Shared tail of the drops of one kind. A negative nItemIndex is accepted and yields no item, so
// callers can pass a pick result on unchecked. ptPoint is dereferenced without a test and must be
// checked by the caller.
HUNIT sDropKindAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint, HUNIT hOwner,
                  int32_t nLevel, int32_t nItemIndex, uint32_t dwCreateFlags)
{
    if (nItemIndex < 0)
    {
        return nullptr;
    }
    SCOLLISIONPOINT tSpot{};
    const HROOM hDropRoom = ITEMSFindDropSpot(hRoom, ptPoint->nX, ptPoint->nY, &tSpot);
    if (hDropRoom == nullptr)
    {
        return nullptr;
    }
    SITEMCREATE tCreate{};
    tCreate.hOwner = hOwner;
    tCreate.dwCreateFlags = dwCreateFlags;
    return sCreateOnGround(ptGame, tCreate, hDropRoom, tSpot, nLevel, nItemIndex);
}

} // namespace

// The room returned may differ from hRoom. The item has to be created in the returned room, as
// that is the one that goes with the coordinates in ptSpot. Callers treat null as no place to
// drop.
HROOM ITEMSFindDropSpot(HROOM hRoom, int32_t nX, int32_t nY, SCOLLISIONPOINT* ptSpot)
{
    const SCOLLISIONPOINT tFrom{nX, nY};
    return ITEMSFindDropPosition(hRoom, &tFrom, ptSpot, 1);
}

// The final 0 refuses body parts, but that test applies to the miscellaneous segment alone and has
// no effect here.
int32_t ITEMSPickRandomWeapon(SGAMEDATA* ptGame, SSEED* ptSeed, int32_t nLevel, int32_t nType,
                              BOOL bSkipRarity)
{
    return sPickFromSegment(ptGame, ptSeed, eSegment::Weapons, nLevel, nType, bSkipRarity, 0);
}

int32_t ITEMSPickRandomArmor(SGAMEDATA* ptGame, SSEED* ptSeed, int32_t nLevel, int32_t nType,
                             BOOL bSkipRarity)
{
    return sPickFromSegment(ptGame, ptSeed, eSegment::Armor, nLevel, nType, bSkipRarity, 0);
}

int32_t ITEMSPickRandomMisc(SGAMEDATA* ptGame, SSEED* ptSeed, int32_t nLevel, int32_t nType, BOOL bSkipRarity,
                            BOOL bAllowBodyParts)
{
    return sPickFromSegment(ptGame, ptSeed, eSegment::Misc, nLevel, nType, bSkipRarity, bAllowBodyParts);
}

// One roll from 0 to 99 decides between gold, armor, weapon and miscellaneous, in that order.
// nLevelId is used as a level, for the shares as well as for the row filter. The gold share
// ignores nType, so a request for one type can still return gold.
int32_t ITEMSPickGoldOrItem(SGAMEDATA* ptGame, SSEED* ptSeed, int32_t nLevelId, int32_t nType,
                            BOOL bSkipRarity, BOOL bAllowBodyParts)
{
    if (ptSeed == nullptr)
    {
        return -1;
    }
    // The shares are only defined up to the gold base; a higher level would
    // make the gold share negative.
    const int32_t nLevel = std::clamp(nLevelId, 0, BASE_GOLD_RAND);
    // Each level takes one point from gold, and every second level moves one point from armor to
    // weapons. At level 20 gold ends below BASE_GOLD_RAND - 20, armor takes the remaining rolls
    // below 60, weapons 60 to 79 and miscellaneous 80 to 99. The last share is the same at every
    // level.
    const auto nRoll = static_cast<int32_t>(SeedNextRandom(ptSeed) % 100);
    if (nRoll < BASE_GOLD_RAND - nLevel)
    {
        const int32_t nGold = DataTablesGetItemStatsDesc()->nGoldIndex;
        // The negative index is logged and still returned, so callers handle it like a pick that
        // found nothing.
        if (nGold < 0)
        {
            PaluWriteLog("ITEMSPickGoldOrItem: the item tables have no gold row");
        }
        return nGold;
    }
    if (nRoll < 70 - (nLevel + 1) / 2)
    {
        return ITEMSPickRandomArmor(ptGame, ptSeed, nLevel, nType, bSkipRarity);
    }
    if (nRoll < 80)
    {
        return ITEMSPickRandomWeapon(ptGame, ptSeed, nLevel, nType, bSkipRarity);
    }
    return ITEMSPickRandomMisc(ptGame, ptSeed, nLevel, nType, bSkipRarity, bAllowBodyParts);
}

// Picks before it looks for a spot, so the room's seed has advanced even when no place is found.
// The pick clamps its level to BASE_GOLD_RAND, while the item is created with nLevel itself.
HUNIT ITEMSDropRandomAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint,
                        SITEMCREATE* ptCreateOut)
{
    if (ptGame == nullptr || hRoom == nullptr || ptPoint == nullptr)
    {
        return nullptr;
    }
    const int32_t nLevel = std::min(sAreaLevel(ptGame, hRoom), sgcRandomAtMaxLevel);
    const int32_t nItemIndex = ITEMSPickGoldOrItem(ptGame, &hRoom->tSeed, nLevel, -1, 0, 0);
    if (nItemIndex < 0)
    {
        return nullptr;
    }
    SCOLLISIONPOINT tSpot{};
    const HROOM hDropRoom = ITEMSFindDropSpot(hRoom, ptPoint->nX, ptPoint->nY, &tSpot);
    if (hDropRoom == nullptr)
    {
        return nullptr;
    }
    SITEMCREATE tCreate{};
    // Creation gets the same seed that made the pick, so both draw from the room's one random
    // sequence.
    tCreate.ptSeed = &hRoom->tSeed;
    const HUNIT hItem = sCreateOnGround(ptGame, tCreate, hDropRoom, tSpot, nLevel, nItemIndex);
    // The record is copied out even if creation returned null, but stays untouched on the earlier
    // returns. Callers should test the returned handle, not the record.
    if (ptCreateOut != nullptr)
    {
        *ptCreateOut = tCreate;
    }
    return hItem;
}

// Bypasses the random pick and drops the gold row without an owner, at the area level.
HUNIT ITEMSDropGoldAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint)
{
    if (ptGame == nullptr || hRoom == nullptr || ptPoint == nullptr)
    {
        return nullptr;
    }
    const int32_t nGold = DataTablesGetItemStatsDesc()->nGoldIndex;
    if (nGold < 0)
    {
        PaluWriteLog("ITEMSDropGoldAt: the item tables have no gold row");
        return nullptr;
    }
    const HUNIT hItem = sDropKindAt(ptGame, hRoom, ptPoint, nullptr, sAreaLevel(ptGame, hRoom), nGold, 0);
    // Creation can fail, so the flag is changed only on an item that exists.
    if (hItem != nullptr)
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_NEWITEM, 0);
    }
    return hItem;
}

// The item level is the plain area level, without the cap of ITEMSDropRandomAt. A pick of -1 needs
// no test here because sDropKindAt turns it into a null result.
HUNIT ITEMSDropRandomArmorAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint, int32_t nType,
                             BOOL bSkipRarity, HUNIT hOwner)
{
    if (ptGame == nullptr || hRoom == nullptr || ptPoint == nullptr)
    {
        return nullptr;
    }
    const int32_t nLevel = sAreaLevel(ptGame, hRoom);
    const int32_t nItemIndex = ITEMSPickRandomArmor(ptGame, &hRoom->tSeed, nLevel, nType, bSkipRarity);
    return sDropKindAt(ptGame, hRoom, ptPoint, hOwner, nLevel, nItemIndex, ITEMCREATE_NOLOWQUALITY);
}

HUNIT ITEMSDropRandomWeaponAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint, int32_t nType,
                              BOOL bSkipRarity, HUNIT hOwner)
{
    if (ptGame == nullptr || hRoom == nullptr || ptPoint == nullptr)
    {
        return nullptr;
    }
    const int32_t nLevel = sAreaLevel(ptGame, hRoom);
    int32_t nItemIndex = -1;
    // Draws until a weapon has bit 1 of its first bitfield set. The bit is a preference and not a
    // requirement: if all six draws lack it, the sixth is dropped anyway. A draw that finds no row
    // ends the loop at once and nothing drops.
    for (int32_t nPick = 0; nPick < sgcWeaponPicks; ++nPick)
    {
        nItemIndex = ITEMSPickRandomWeapon(ptGame, &hRoom->tSeed, nLevel, nType, bSkipRarity);
        if (nItemIndex < 0 || ITEMSGetBitfield1Bit1(nItemIndex) != 0)
        {
            break;
        }
    }
    return sDropKindAt(ptGame, hRoom, ptPoint, hOwner, nLevel, nItemIndex, ITEMCREATE_NOLOWQUALITY);
}

HUNIT ITEMSDropRandomMiscAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint, int32_t nType,
                            BOOL bSkipRarity, HUNIT hOwner)
{
    if (ptGame == nullptr || hRoom == nullptr || ptPoint == nullptr)
    {
        return nullptr;
    }
    // Town rooms and rooms with level id 0 do not use the area's monster level. They count as
    // level 1, which limits the pick to rows of level 1 or below.
    const bool bNoArea = DungeonIsRoomInTown(hRoom) || DungeonGetRoomLevelId(hRoom) == 0;
    const int32_t nLevel = bNoArea ? 1 : sAreaLevel(ptGame, hRoom);
    // Body parts can come up only when a monster is the owner. The null test must stay first,
    // since an owner is optional.
    const BOOL bAllowBodyParts = hOwner != nullptr && hOwner->eType == UNIT_MONSTER;
    const int32_t nItemIndex =
        ITEMSPickRandomMisc(ptGame, &hRoom->tSeed, nLevel, nType, bSkipRarity, bAllowBodyParts);
    return sDropKindAt(ptGame, hRoom, ptPoint, hOwner, nLevel, nItemIndex, 0);
}

// A unit with a drop code drops exactly that item, and nType, bSkipRarity and the magic re-picks
// do not apply. Otherwise the item is picked with the unit's own seed. nQuality is passed on to
// creation in both cases.
HUNIT ITEMSDropItemFromUnit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nQuality, int32_t* pnLevel,
                            SITEMCREATE* ptCreateOut, int32_t nType, BOOL bSkipRarity)
{
    if (ptGame == nullptr || hUnit == nullptr)
    {
        return nullptr;
    }
    const int32_t nLevel = ITEMSGetDropLevel(hUnit, 0);
    // Written before anything can fail, so the caller learns the level even when no item drops.
    if (pnLevel != nullptr)
    {
        *pnLevel = nLevel;
    }
    int32_t nItemIndex = -1;
    if (hUnit->dwDropCode != 0)
    {
        nItemIndex = DataTablesGetItemIndexByCode(hUnit->dwDropCode);
        if (nItemIndex < 0)
        {
            // The code holds its four characters with the first in the lowest byte, hence the
            // shifts by 0, 8, 16 and 24.
            const uint32_t dwCode = hUnit->dwDropCode;
            PaluWriteLog("ITEMSDropItemFromUnit: unit %u drops code '%c%c%c%c', which names no item",
                         UnitGetId(hUnit), static_cast<char>(dwCode & 0xFF),
                         static_cast<char>(dwCode >> 8 & 0xFF), static_cast<char>(dwCode >> 16 & 0xFF),
                         static_cast<char>(dwCode >> 24 & 0xFF));
            return nullptr;
        }
    }
    else
    {
        // Monsters of the highest levels drop from the split of the gold base.
        const int32_t nPickLevel = std::min(nLevel, BASE_GOLD_RAND);
        const BOOL bAllowBodyParts = hUnit->eType == UNIT_MONSTER;
        nItemIndex =
            ITEMSPickGoldOrItem(ptGame, &hUnit->tSeed, nPickLevel, nType, bSkipRarity, bAllowBodyParts);
        if (nQuality == sgcQualityMagic)
        {
            int32_t nRepeat = 0;
            // The index test must come first, because a failed pick has no row whose bit could be
            // read. On leaving the loop the index is valid and bit 0 is set.
            while (nItemIndex < 0 || ITEMSGetBitfield1Bit0(nItemIndex) == 0)
            {
                ++nRepeat;
                // Repeats 1 to 10 use the gold-or-item split and 11 to 110 draw weapons. Repeat
                // 111 gives up without an item.
                if (nRepeat > sgcMagicMixedRepicks + sgcMagicWeaponRepicks)
                {
                    return nullptr;
                }
                nItemIndex =
                    nRepeat <= sgcMagicMixedRepicks
                        ? ITEMSPickGoldOrItem(ptGame, &hUnit->tSeed, nPickLevel, nType, bSkipRarity,
                                              bAllowBodyParts)
                        : ITEMSPickRandomWeapon(ptGame, &hUnit->tSeed, nPickLevel, nType, bSkipRarity);
            }
        }
    }
    // Reached with a negative index when an ordinary, non-magic pick found nothing. The other two
    // paths have already returned in that case.
    if (nItemIndex < 0)
    {
        return nullptr;
    }
    SCOLLISIONPOINT tSpot{};
    const HROOM hDropRoom =
        ITEMSFindDropSpot(UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit), &tSpot);
    if (hDropRoom == nullptr)
    {
        return nullptr;
    }
    SITEMCREATE tCreate{};
    tCreate.hOwner = hUnit;
    tCreate.nQuality = nQuality;
    // The item gets the full drop level, although the pick was limited to nPickLevel. With a drop
    // level 10 above BASE_GOLD_RAND, the base is chosen as for BASE_GOLD_RAND but the item keeps
    // the higher level.
    const HUNIT hItem = sCreateOnGround(ptGame, tCreate, hDropRoom, tSpot, nLevel, nItemIndex);
    if (ptCreateOut != nullptr)
    {
        *ptCreateOut = tCreate;
    }
    return hItem;
}
