// Queries about an item's base row and item type: the item-type test, body
// locations, belt groups, stacks and the one-column readers.
#include "KaCommon/ITEMS/ItemsQuery.h"

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Stats/Stats.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Potions of one group share belt columns.
constexpr int sgcMaxGroupCodes = 5;
// One set of potion codes that may share a belt column. The position of the set in sgcBeltGroups
// is the group number that sItemsBeltGroup returns.
struct SBELTGROUP
{
    // How many entries of adwCodes are filled. The rest are zero, so a search has to stop here: in
    // the third group, with 2 codes, a base row whose code is 0 would otherwise match entries 2 to
    // 4.
    int nCodes;
    std::array<uint32_t, sgcMaxGroupCodes> adwCodes;
};
// The first group that holds a code wins, so a code belongs in one group only. Group numbers are
// only compared with each other, which leaves the order of the groups free.
constexpr std::array<SBELTGROUP, 3> sgcBeltGroups = {{
    {5, {KaCode("hp1 "), KaCode("hp2 "), KaCode("hp3 "), KaCode("hp4 "), KaCode("hp5 ")}},
    {5, {KaCode("mp1 "), KaCode("mp2 "), KaCode("mp3 "), KaCode("mp4 "), KaCode("mp5 ")}},
    {2, {KaCode("rvl "), KaCode("rvs ")}},
}};

// Pairs a weapon class code with the number ITEMSGetWeaponClassId answers for it.
struct SWEAPONCLASSID
{
    uint32_t dwCode;
    int32_t nId;
};
// The numbers are not consecutive: they run from 1 to 7 and then jump to 12, so they cannot be
// derived from the position in the table. 0 is left out because it is the answer for a code that
// is not listed.
constexpr std::array<SWEAPONCLASSID, 8> sgcWeaponClassIds = {{
    {KaCode("bow "), 1},
    {KaCode("1hs "), 2},
    {KaCode("1ht "), 3},
    {KaCode("stf "), 4},
    {KaCode("2hs "), 5},
    {KaCode("2ht "), 6},
    {KaCode("xbw "), 7},
    {KaCode("ht1 "), 12},
}};

constexpr int32_t sgcLifeManaBonusClass = 4; // the class whose potions scale the other way
// The same class number as sgcLifeManaBonusClass, but a separate rule: this one decides who may
// wield an item either way and has no part in the potion scaling.
constexpr int32_t sgcOneOrTwoHandedClass = 4;
constexpr int sgcSecondSetRightHand = INVBODYLOC_RARM2;
constexpr int sgcSecondSetLeftHand = INVBODYLOC_LARM2;
constexpr int16_t sgcBonusOfOne = 1;
constexpr int32_t sgcFullBonus = 100;
constexpr uint8_t sgcStashPage = 3;

// Has static storage, so ITEMSGetInvGfxFile can hand out its address and the caller has nothing to
// free.
const char sgcszNoText[] = "";

// An unset code column: 0, or the blank code an empty cell leaves.
constexpr uint32_t sgcEmptyCode = 0x20202020;
uint32_t sItemsCodeOr(uint32_t dwCode, uint32_t dwFallback)
{
    return dwCode != 0 && dwCode != sgcEmptyCode ? dwCode : dwFallback;
}

bool sItemsIsItem(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_ITEM;
}

// The base row of an index; an index without a row fails "ptItemStats".
const SITEMSTATS* sItemsRequireRow(int32_t nItemIndex)
{
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(nItemIndex);
    PALU_ASSERT(ptItemStats);
    return ptItemStats;
}

// The base row of an item for the forms with a neutral answer: null for a
// null unit or another unit type.
const SITEMSTATS* sItemsRowOrNull(HUNIT hItem)
{
    // Only the unit is treated leniently here. A real item whose class has no base row still fails
    // the assertion in sItemsRequireRow.
    return sItemsIsItem(hItem) ? sItemsRequireRow(UnitGetClass(hItem)) : nullptr;
}

// The base row of an item for the asserting forms.
const SITEMSTATS* sItemsAssertRow(HUNIT hItem,
                                  const char* szTypeAssertion = "UnitGetType(hItem) == UNIT_ITEM")
{
    PALU_ASSERT(hItem);
    if (UnitGetType(hItem) != UNIT_ITEM)
    {
        // The assertion text is a parameter because some callers report the same condition in a
        // different spelling.
        PaluAssertFail(szTypeAssertion, __FILE__, __LINE__);
    }
    return sItemsRequireRow(UnitGetClass(hItem));
}

const SITEMTYPESTATS* sItemsTypeRowOfRow(const SITEMSTATS* ptItemStats)
{
    return ptItemStats != nullptr ? DataTablesGetItemTypeStats(ptItemStats->nType) : nullptr;
}

// The type row of an item, null for a null unit, another unit type or a type
// that is not a row.
const SITEMTYPESTATS* sItemsTypeRow(HUNIT hItem)
{
    return sItemsTypeRowOfRow(sItemsRowOrNull(hItem));
}

// The matrix word's bit for type i counting as type j, 0 outside the table.
uint32_t sItemsMatrixBit(int32_t nType, int32_t nOfType)
{
    // The result is a mask, not 0 or 1: for nOfType 35 a match gives 1u << 3, which is 8. Callers
    // have to compare it with 0 and not with 1.
    return DataTablesItemTypeIsA(nType, nOfType) != 0 ? 1u << (nOfType % 32) : 0;
}

bool sItemsTypeInTable(int32_t nType)
{
    return nType >= 0 && nType < sgtDataTables.nItemTypeStats;
}

// The base `type`, else the `type2` when that is a row above 0.
uint32_t sItemsRowIsA(const SITEMSTATS* ptItemStats, int32_t nType)
{
    // The first type decides when it matches, and its bit is returned at once. A second type of 0
    // or below counts as unset, so row 0 cannot serve as a second type.
    const uint32_t dwBit = sItemsMatrixBit(ptItemStats->nType, nType);
    if (dwBit != 0 || ptItemStats->nType2 <= 0)
    {
        return dwBit;
    }
    return sItemsMatrixBit(ptItemStats->nType2, nType);
}

// Class columns hold 0..6; anything else (the empty -1 among them) is none.
int32_t sItemsClassOrNone(int8_t nColumn)
{
    // The cast turns -1 into 255, so the single upper bound below rejects negative columns as well
    // as those that are too large.
    const auto nClass = static_cast<uint8_t>(nColumn);
    return nClass < ITEMS_NO_CLASS ? nClass : ITEMS_NO_CLASS;
}

// A body location column; the empty -1 reads as no location.
int32_t sItemsBodyLoc(int8_t nColumn)
{
    return std::max<int32_t>(nColumn, INVBODYLOC_NONE);
}

bool sItemsIsHand(int32_t nBodyLoc)
{
    // Covers the hands of the first weapon set only; ITEMSCheckBodyLocation deals with the second
    // set itself.
    return nBodyLoc == INVBODYLOC_RARM || nBodyLoc == INVBODYLOC_LARM;
}

int sItemsBeltGroup(uint32_t dwCode)
{
    for (size_t nGroup = 0; nGroup < sgcBeltGroups.size(); ++nGroup)
    {
        const SBELTGROUP& tGroup = sgcBeltGroups[nGroup];
        // The end of the search is begin() + nCodes and not end(), which keeps the zero filler
        // entries out of the comparison.
        if (std::find(tGroup.adwCodes.begin(), tGroup.adwCodes.begin() + tGroup.nCodes, dwCode) !=
            tGroup.adwCodes.begin() + tGroup.nCodes)
        {
            return static_cast<int>(nGroup);
        }
    }
    // Two codes outside every group both get -1, so a caller must check for a group of 0 or more
    // before it compares two results.
    return -1;
}

// A strength or dexterity bonus column: 1 stands for the full bonus.
int32_t sItemsBonus(int16_t nColumn)
{
    return nColumn == sgcBonusOfOne ? sgcFullBonus : nColumn;
}

// A row qualifies when its own code stands in its uber or ultra column, that is, when it is itself
// the upgraded form. A row whose two columns both name other codes does not qualify.
bool sItemsIsUberOrUltraRow(const SITEMSTATS* ptItemStats)
{
    // Goes through the type matrix, so subtypes of armor and weapon count too. The throwing potion
    // test further down compares the first type exactly and ignores subtypes and the second type.
    const bool bArmorOrWeapon =
        sItemsRowIsA(ptItemStats, ITEMTYPE_ANY_ARMOR) != 0 || sItemsRowIsA(ptItemStats, ITEMTYPE_WEAPON) != 0;
    const bool bUpgradesToItself =
        ptItemStats->dwUberCode == ptItemStats->dwCode || ptItemStats->dwUltraCode == ptItemStats->dwCode;
    return bArmorOrWeapon && bUpgradesToItself && ptItemStats->nType != ITEMTYPE_THROWING_POTION &&
           ptItemStats->nQuest == 0;
}

// Judges the base row alone. The quest type is compared exactly, without the type matrix; flags
// set on a single item are the business of ITEMSCanBeSold.
bool sItemsCanBeSoldRow(const SITEMSTATS* ptItemStats)
{
    return ptItemStats->nQuest == 0 && ptItemStats->nType != ITEMTYPE_QUEST_ITEM;
}

// Keeps a null file name from reaching the %s of a log line or the assertion report.
const char* sItemsFileName(const char* szFile)
{
    return szFile != nullptr ? szFile : "?";
}

bool sItemsIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}

// Stacks of one kind: nothing that makes one item differ from the other.
bool sItemsHaveEqualDamage(HUNIT hItemA, HUNIT hItemB)
{
    static constexpr std::array<int, 6> sgcDamageStats = {STAT_MIN_DAMAGE,         STAT_MAX_DAMAGE,
                                                          STAT_TWOHAND_MIN_DAMAGE, STAT_TWOHAND_MAX_DAMAGE,
                                                          STAT_THROW_MIN_DAMAGE,   STAT_THROW_MAX_DAMAGE};
    return std::all_of(sgcDamageStats.begin(), sgcDamageStats.end(),
                       [&](int nStat)
                       { return StatsGetUnitStat(hItemA, nStat, 0) == StatsGetUnitStat(hItemB, nStat, 0); });
}

bool sItemsHasSockets(HUNIT hItem)
{
    // Only the low byte of the stat is the socket count, so a stat of 256 reads as no sockets.
    return (StatsGetUnitStat(hItem, STAT_SOCKETS, 0) & 0xFF) != 0;
}

// Quality 0 and the range from ITEMQUALITY_MAGIC to ITEMQUALITY_NAMED are refused; qualities below
// or above that range may stack.
bool sItemsQualityStacks(int32_t nQuality)
{
    return nQuality != 0 && (nQuality < ITEMQUALITY_MAGIC || nQuality > ITEMQUALITY_NAMED);
}

// The -1 for an item without item data is compared like any other index, so two such items count
// as equal in ITEMSCanStack.
int32_t sItemsFileIndex(HUNIT hItem)
{
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    return ptItemData != nullptr ? ptItemData->nFileIndex : -1;
}

// A column of a base or type row, or 0 without the row.
template <typename ROW, typename T> T sItemsColumn(const ROW* ptRow, T ROW::*pColumn)
{
    // The value keeps the type of the column and is widened only by the caller's return type, so a
    // signed column keeps its sign. Functions whose neutral answer is not 0 cannot use this and
    // test the row themselves.
    return ptRow != nullptr ? ptRow->*pColumn : T{};
}

} // namespace

// ---------------------------------------------------------------------------
// Item type tests
// ---------------------------------------------------------------------------

uint32_t ITEMSIsA(HUNIT hItem, int32_t nType)
{
    // The unit type is not tested, so the caller must pass an item: the class of any other unit
    // would be looked up as an item index. An nType outside the table answers 0 before the base
    // row is touched.
    if (hItem == nullptr || !sItemsTypeInTable(nType))
    {
        return 0;
    }
    return sItemsRowIsA(sItemsRequireRow(UnitGetClass(hItem)), nType);
}

uint32_t ITEMSCheckItemTypeId(int32_t nItemIndex, int32_t nType)
{
    // Looks the row up directly instead of through sItemsRequireRow, so an unknown index answers 0
    // here and does not assert.
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(nItemIndex);
    if (ptItemStats == nullptr || !sItemsTypeInTable(nType) || !sItemsTypeInTable(ptItemStats->nType))
    {
        return 0;
    }
    return sItemsRowIsA(ptItemStats, nType);
}

// Compares two bare type numbers, so no `type2` is considered. The result is a mask, as with the
// other type tests.
uint32_t ITEMSCheckType(int32_t nTypeA, int32_t nTypeB)
{
    return sItemsMatrixBit(nTypeA, nTypeB);
}

uint32_t ITEMSIsOfType53(HUNIT hItem)
{
    return ITEMSIsA(hItem, ITEMTYPE_SOCKET_FILLER);
}

int32_t ITEMSGetType(HUNIT hItem)
{
    // Only null asserts. A unit of another type passes this line and gets 0 from sItemsColumn.
    PALU_ASSERT(hItem);
    return sItemsColumn(sItemsRowOrNull(hItem), &SITEMSTATS::nType);
}

int32_t ITEMSGetTypeOfIndex(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->nType;
}

// ---------------------------------------------------------------------------
// Columns of the item's type row
// ---------------------------------------------------------------------------

int32_t ITEMSGetShootsType(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nShoots);
}

int32_t ITEMSGetItemTypeShoots(int32_t nType)
{
    return sItemsColumn(DataTablesGetItemTypeStats(nType), &SITEMTYPESTATS::nShoots);
}

int32_t ITEMSGetQuiverType(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nQuiver);
}

int32_t ITEMSGetItemTypeQuiver(int32_t nType)
{
    return sItemsColumn(DataTablesGetItemTypeStats(nType), &SITEMTYPESTATS::nQuiver);
}

BOOL ITEMSIsAutoStack(HUNIT hItem)
{
    // The column is returned as stored and not reduced to 0 or 1, as in the other BOOL readers
    // built on sItemsColumn; test it for nonzero.
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nAutoStack);
}

BOOL ITEMSItemTypeIsAutoStack(int32_t nType)
{
    return sItemsColumn(DataTablesGetItemTypeStats(nType), &SITEMTYPESTATS::nAutoStack);
}

int32_t ITEMSGetReload(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nReload);
}

int32_t ITEMSGetReequip(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nReEquip);
}

uint8_t ITEMSGetStorePage(HUNIT hItem)
{
    const SITEMTYPESTATS* ptType = sItemsTypeRow(hItem);
    // A missing type row gives 0xFF and not 0, which keeps it apart from a row that names page 0.
    // A column of -1 becomes 0xFF through the cast as well.
    return ptType != nullptr ? static_cast<uint8_t>(ptType->nStorePage) : 0xFF;
}

int32_t ITEMSGetVarInvGfxCount(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nVarInvGfx);
}

BOOL ITEMSTypeIsMagic(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nMagic);
}

BOOL ITEMSTypeAllowsRare(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nRare);
}

BOOL ITEMSTypeAllowsNormal(HUNIT hItem)
{
    const SITEMTYPESTATS* ptType = sItemsTypeRow(hItem);
    // Unlike the magic and rare readers, a missing type row answers 1 here, so normal quality
    // stays allowed.
    return ptType != nullptr ? ptType->nNormal : 1;
}

BOOL ITEMSIsThrowable(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nThrowable);
}

BOOL ITEMSItemTypeIsThrowable(int32_t nType)
{
    return sItemsColumn(DataTablesGetItemTypeStats(nType), &SITEMTYPESTATS::nThrowable);
}

BOOL ITEMSIsBeltable(HUNIT hItem)
{
    return sItemsColumn(sItemsTypeRow(hItem), &SITEMTYPESTATS::nBeltable);
}

int32_t ITEMSGetStaffModsClass(HUNIT hItem)
{
    const SITEMTYPESTATS* ptType = sItemsTypeRow(hItem);
    return ptType != nullptr ? sItemsClassOrNone(ptType->nStaffMods) : ITEMS_NO_CLASS;
}

int32_t ITEMSGetClassRestriction(HUNIT hItem)
{
    const SITEMTYPESTATS* ptType = sItemsTypeRow(hItem);
    return ptType != nullptr ? sItemsClassOrNone(ptType->nClass) : ITEMS_NO_CLASS;
}

BOOL ITEMSIsClassSpecificItem(HUNIT hItem)
{
    return ITEMSGetClassRestriction(hItem) != ITEMS_NO_CLASS;
}

BOOL ITEMSIsClassSpecific(int32_t nItemIndex)
{
    const SITEMTYPESTATS* ptType = sItemsTypeRowOfRow(sItemsRequireRow(nItemIndex));
    return ptType != nullptr && sItemsClassOrNone(ptType->nClass) != ITEMS_NO_CLASS;
}

// Either pointer may be null. One that is given is always written, with INVBODYLOC_NONE when there
// is no type row, so the caller need not preset it.
void ITEMSGetBodyLocations(HUNIT hItem, int32_t* pnBodyLoc1, int32_t* pnBodyLoc2)
{
    const SITEMTYPESTATS* ptType = sItemsTypeRow(hItem);
    if (pnBodyLoc1 != nullptr)
    {
        *pnBodyLoc1 = ptType != nullptr ? sItemsBodyLoc(ptType->nBodyLoc1) : INVBODYLOC_NONE;
    }
    if (pnBodyLoc2 != nullptr)
    {
        *pnBodyLoc2 = ptType != nullptr ? sItemsBodyLoc(ptType->nBodyLoc2) : INVBODYLOC_NONE;
    }
}

BOOL ITEMSIsBodyItem(HUNIT hItem)
{
    const SITEMTYPESTATS* ptType = sItemsTypeRow(hItem);
    // A type without any location is not a body item, whatever its nBody column holds; that column
    // only counts once one of the two locations is set.
    if (ptType == nullptr || (sItemsBodyLoc(ptType->nBodyLoc1) == INVBODYLOC_NONE &&
                              sItemsBodyLoc(ptType->nBodyLoc2) == INVBODYLOC_NONE))
    {
        return 0;
    }
    return ptType->nBody;
}

const char* ITEMSGetInvGfxFile(HUNIT hItem, int32_t nVariant)
{
    const SITEMTYPESTATS* ptType = sItemsTypeRow(hItem);
    if (ptType == nullptr)
    {
        return sgcszNoText;
    }
    // The last variant bounds the index; a type without variants and a count
    // beyond the names both stay inside the row.
    const int32_t nLast = std::clamp<int32_t>(ptType->nVarInvGfx - 1, 0, ITEMTYPE_INVGFX_COUNT - 1);
    // With nVarInvGfx 3, nLast is 2 and a variant of 5 picks name 2, provided the row has that
    // many names. With nVarInvGfx 0, the -1 is raised to 0 and every variant picks name 0. The
    // pointer leads into the type row, so the caller must not free it.
    return ptType->szInvGfx[std::clamp<int32_t>(nVariant, 0, nLast)];
}

// ---------------------------------------------------------------------------
// Columns of the item's base row
// ---------------------------------------------------------------------------

uint32_t ITEMSGetCode(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->dwCode;
}

uint32_t ITEMSGetAltGfxCode(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsAssertRow(hItem);
    // An alternate code of 0 or four blanks counts as unset, and the item then uses its own code.
    // The caller therefore needs no fallback of its own.
    return sItemsCodeOr(ptItemStats->dwAlternateGfx, ptItemStats->dwCode);
}

uint32_t ITEMSGetNormalCode(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsAssertRow(hItem, "UnitGetType (hItem) == UNIT_ITEM");
    return sItemsCodeOr(ptItemStats->dwNormCode, ptItemStats->dwCode);
}

uint32_t ITEMSGetWeaponClassCode(HUNIT hItem)
{
    return sItemsColumn(sItemsRowOrNull(hItem), &SITEMSTATS::dwWeapClass);
}

uint32_t ITEMSGetTwoHandedWeaponClassCode(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->dwWeapClass2Hand;
}

BOOL ITEMSHasWeaponClass(HUNIT hItem, uint32_t dwCode)
{
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    return ptItemStats != nullptr && ptItemStats->dwWeapClass == dwCode;
}

BOOL ITEMSHasWeaponClassOfIndex(int32_t nItemIndex, uint32_t dwCode)
{
    return sItemsRequireRow(nItemIndex)->dwWeapClass == dwCode;
}

int32_t ITEMSGetWeaponClassId(HUNIT hItem)
{
    // Null and a wrong unit type are treated differently: null is reported as a failed assertion,
    // while another kind of unit gets 0 below, the same answer as an unlisted code.
    if (hItem == nullptr)
    {
        PaluAssertFail("ptItemStats", __FILE__, __LINE__);
    }
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    if (ptItemStats == nullptr)
    {
        return 0;
    }
    for (const SWEAPONCLASSID& tClass : sgcWeaponClassIds)
    {
        if (tClass.dwCode == ptItemStats->dwWeapClass)
        {
            return tClass.nId;
        }
    }
    return 0;
}

uint8_t ITEMSGetComponent(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nComponent;
}

BOOL ITEMSGetDimensions(HUNIT hItem, uint8_t* pnWidth, uint8_t* pnHeight, const char* szFile, int nLine)
{
    // On a 0 return neither output is written, so the caller must check the result before it uses
    // the sizes. Each output may be null when only the other is wanted.
    if (!sItemsIsItem(hItem))
    {
        return 0;
    }
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (ptItemStats == nullptr)
    {
        // Reported where the caller asked.
        PaluAssertFail("ptItemStats", sItemsFileName(szFile), nLine);
    }
    if (pnWidth != nullptr)
    {
        *pnWidth = ptItemStats->nInvWidth;
    }
    if (pnHeight != nullptr)
    {
        *pnHeight = ptItemStats->nInvHeight;
    }
    return 1;
}

int32_t ITEMSGetBaseLevel(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nLevel;
}

int32_t ITEMSGetMissileType(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    // -1 keeps a unit that is not an item apart from an item whose column holds 0.
    return ptItemStats != nullptr ? ptItemStats->nMissileType : -1;
}

int32_t ITEMSGetRangeAdder(HUNIT hItem)
{
    return sItemsColumn(sItemsRowOrNull(hItem), &SITEMSTATS::nRangeAdder);
}

BOOL ITEMSIsTwoHanded(HUNIT hItem)
{
    return sItemsColumn(sItemsRowOrNull(hItem), &SITEMSTATS::n2Handed);
}

BOOL ITEMSIsTwoHandedOfIndex(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->n2Handed;
}

BOOL ITEMSIsStackable(HUNIT hItem)
{
    return sItemsColumn(sItemsRowOrNull(hItem), &SITEMSTATS::nStackable);
}

int32_t ITEMSGetUniqueFlag(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nUnique;
}

BOOL ITEMSIsQuestItem(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nQuest;
}

BOOL ITEMSIsUseable(HUNIT hItem, const char* szFile, int nLine)
{
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    if (ptItemStats == nullptr)
    {
        // A wrong unit is only logged with the caller's position and then answered with 0; no
        // assertion is raised.
        PaluWriteLog("ITEMSIsUseable: not an item (%s, line %d)", sItemsFileName(szFile), nLine);
        return 0;
    }
    return ptItemStats->nUseable;
}

int32_t ITEMSGetMaxStack(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->nMaxStack;
}

int32_t ITEMSGetSpawnStack(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nSpawnStack;
}

int32_t ITEMSGetSpawnStackOfIndex(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->nSpawnStack;
}

int32_t ITEMSGetMinStack(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nMinStack;
}

int32_t ITEMSGetMinStackOfIndex(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->nMinStack;
}

uint32_t ITEMSGetBitfield1Bit0(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->dwBitfield1 & 0x1;
}

uint32_t ITEMSGetBitfield1Bit1(int32_t nItemIndex)
{
    // The bit is masked but not shifted down, so a set bit reads as 2 here, 4 in the next reader
    // and 8 in the one after that. Test the result for nonzero and do not compare it with 1.
    return sItemsRequireRow(nItemIndex)->dwBitfield1 & 0x2;
}

uint32_t ITEMSGetBitfield1Bit2(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->dwBitfield1 & 0x4;
}

uint32_t ITEMSGetBitfield1Bit3(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->dwBitfield1 & 0x8;
}

int32_t ITEMSGetDurabilityWarning(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nDurWarning;
}

int32_t ITEMSGetQuantityWarning(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nQntWarning;
}

int32_t ITEMSGetStrengthBonus(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    // A column of 1 gives 100, a column of 75 stays 75, and a unit that is not an item gets the
    // full 100 and not 0.
    return ptItemStats != nullptr ? sItemsBonus(ptItemStats->nStrBonus) : sgcFullBonus;
}

int32_t ITEMSGetDexterityBonus(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    return ptItemStats != nullptr ? sItemsBonus(ptItemStats->nDexBonus) : sgcFullBonus;
}

BOOL ITEMSHasInventory(HUNIT hItem)
{
    return sItemsColumn(sItemsRowOrNull(hItem), &SITEMSTATS::nHasInv);
}

BOOL ITEMSHasInventoryOfIndex(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->nHasInv;
}

int32_t ITEMSGetGemSocketsOfIndex(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->nGemSockets;
}

int32_t ITEMSGetGemApplyType(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nGemApplyType;
}

int32_t ITEMSGetGemApplyTypeOfIndex(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->nGemApplyType;
}

BOOL ITEMSCanTransmogrify(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nTransmogrify != 0;
}

BOOL ITEMSCanTransmogrifyOfIndex(int32_t nItemIndex)
{
    return sItemsRequireRow(nItemIndex)->nTransmogrify != 0;
}

int32_t ITEMSGetHitClass(HUNIT hItem)
{
    return sItemsAssertRow(hItem)->nHitClass;
}

// ---------------------------------------------------------------------------
// Other item queries
// ---------------------------------------------------------------------------

BOOL ITEMSCheckBodyLocation(HUNIT hItem, int32_t nBodyLoc, const char* szFile, int nLine)
{
    if (!sItemsIsItem(hItem))
    {
        PaluWriteLog("ITEMSCheckBodyLocation: not an item (%s, line %d)", sItemsFileName(szFile), nLine);
        return 0;
    }
    const SITEMTYPESTATS* ptType = sItemsTypeRow(hItem);
    if (ptType == nullptr)
    {
        return 0;
    }
    const int32_t nLoc1 = sItemsBodyLoc(ptType->nBodyLoc1);
    const int32_t nLoc2 = sItemsBodyLoc(ptType->nBodyLoc2);
    // INVBODYLOC_NONE has to be ruled out first. A type with a single location has INVBODYLOC_NONE
    // in the other, so asking for "no location" would otherwise match it.
    if (nBodyLoc != INVBODYLOC_NONE && (nBodyLoc == nLoc1 || nBodyLoc == nLoc2))
    {
        return 1;
    }
    // The second weapon set is derived from the first: a type that names either hand fits both
    // slots of the second set. For example, a type with only INVBODYLOC_RARM fails the comparison
    // above for INVBODYLOC_LARM2 but is accepted here.
    const bool bSecondSet = nBodyLoc == sgcSecondSetRightHand || nBodyLoc == sgcSecondSetLeftHand;
    return bSecondSet && (sItemsIsHand(nLoc1) || sItemsIsHand(nLoc2));
}

BOOL ITEMSAreBeltCompatible(HUNIT hItemA, HUNIT hItemB)
{
    if (!sItemsIsItem(hItemA) || !sItemsIsItem(hItemB))
    {
        return 0;
    }
    // Two items of the same base match even when their code is in no potion group. The groups
    // matter only for different bases, such as "hp1 " with "hp3 ".
    if (UnitGetClass(hItemA) == UnitGetClass(hItemB))
    {
        return 1;
    }
    const int nGroup = sItemsBeltGroup(sItemsRequireRow(UnitGetClass(hItemA))->dwCode);
    // Without the check for 0 or more, two different items that both lie outside the groups would
    // compare as -1 == -1 and count as compatible.
    return nGroup >= 0 && nGroup == sItemsBeltGroup(sItemsRequireRow(UnitGetClass(hItemB))->dwCode);
}

BOOL ITEMSCanGoToBelt(SINVENTORY* /*hInventory*/, HUNIT hItem)
{
    // Items without `autobelt` only go to a column that already holds their
    // group, which the belt slot search decides; none is refused here.
    sItemsAssertRow(hItem);
    return 1;
}

BOOL ITEMSCanBeWieldedOneOrTwoHanded(HUNIT hPlayer, HUNIT hItem)
{
    // Both units must be present, or an assertion fails; a unit that is no player, or a player of
    // another class, simply answers 0.
    PALU_ASSERT(hItem);
    PALU_ASSERT(hPlayer);
    if (!sItemsIsPlayer(hPlayer) || UnitGetClass(hPlayer) != sgcOneOrTwoHandedClass)
    {
        return 0;
    }
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    return ptItemStats != nullptr && ptItemStats->n1or2Handed != 0;
}

int32_t ITEMSGetSpellIcon(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsAssertRow(hItem);
    // The row of a scroll or tome does not settle its icon. The item's first magic suffix picks a
    // book row and the icon comes from there, or -1 when no such row exists. The types are
    // compared exactly, so subtypes use their own column.
    if (ptItemStats->nType == ITEMTYPE_SCROLL || ptItemStats->nType == ITEMTYPE_TOME)
    {
        const SBOOKITEMMODS* ptBook = DataTablesGetBookMods(ITEMSGetMagicSuffix(hItem, 0));
        return ptBook != nullptr ? ptBook->nSpellIcon : -1;
    }
    return ptItemStats->nSpellIcon;
}

int32_t ITEMSGetTotalMaxStack(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsAssertRow(hItem);
    // Summed in 64 bits so that a large bonus cannot overflow before the limit is applied. There
    // is no lower bound, so a negative bonus can bring the result below the base stack.
    const int64_t nTotal =
        static_cast<int64_t>(ptItemStats->nMaxStack) + StatsGetUnitStat(hItem, STAT_MAX_STACK_BONUS, 0);
    return static_cast<int32_t>(std::min<int64_t>(nTotal, ITEMS_MAX_STACK_LIMIT));
}

// Answers whether the item can still be used as far as its quantity goes. The call is not purely a
// query: for a replenishing item that has run out it also writes the quantity stat.
BOOL ITEMSHasQuantity(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    if (ptItemStats == nullptr)
    {
        return 0;
    }
    if (StatsGetUnitStat(hItem, STAT_QUANTITY, 0) > 0)
    {
        return 1;
    }
    // An item that refills itself counts as having quantity even when empty. Its quantity is
    // stored as 0 on the way, which also lifts a negative value to 0.
    if (StatsGetUnitStat(hItem, STAT_QUANTITY_REPLENISH, 0) != 0)
    {
        StatsSetUnitStat(hItem, STAT_QUANTITY, 0, 0);
        return 1;
    }
    const int64_t nStack =
        static_cast<int64_t>(ptItemStats->nMaxStack) + StatsGetUnitStat(hItem, STAT_MAX_STACK_BONUS, 0);
    // An item without a stack size has no quantity to run out of and answers 1. Maximum 0 with
    // bonus 0 gives 1, while an empty stack with maximum 80 gives 0.
    return nStack <= 0;
}

BOOL ITEMSCanStack(HUNIT hItemA, HUNIT hItemB)
{
    if ((hItemA != nullptr && !sItemsIsItem(hItemA)) || (hItemB != nullptr && !sItemsIsItem(hItemB)))
    {
        return 0;
    }
    // A null item stands for class -1, so an item against null normally differs here and is
    // refused.
    const int32_t nClass = hItemA != nullptr ? UnitGetClass(hItemA) : -1;
    if (nClass != (hItemB != nullptr ? UnitGetClass(hItemB) : -1))
    {
        return 0;
    }
    const int32_t nQuality = ITEMSGetItemQuality(hItemA);
    // The file index must agree as well as the quality, so two items of one base and quality that
    // come from different rows stay apart.
    if (nQuality != ITEMSGetItemQuality(hItemB) || sItemsFileIndex(hItemA) != sItemsFileIndex(hItemB))
    {
        return 0;
    }
    // Looked up without the assertion, so a class that has no base row means "cannot stack".
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(nClass);
    if (ptItemStats == nullptr || ptItemStats->nStackable == 0)
    {
        return 0;
    }
    // Testing one quality is enough, since both were found equal above.
    if (ITEMSIsEthereal(hItemA) != ITEMSIsEthereal(hItemB) || !sItemsQualityStacks(nQuality))
    {
        return 0;
    }
    // One socketed item is enough to refuse the stack, even when both have the same number of
    // sockets.
    return sItemsHaveEqualDamage(hItemA, hItemB) && !sItemsHasSockets(hItemA) && !sItemsHasSockets(hItemB);
}

BOOL ITEMSHasDurability(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    // The base row is asked first: no durability value, or the no-durability flag, settles the
    // answer without reading stats.
    if (ptItemStats == nullptr || ptItemStats->nDurability == 0 || ptItemStats->nNoDurability != 0)
    {
        return 0;
    }
    // The item's own stats can still take durability away: a maximum of 0 or an indestructible
    // stat above 0 gives 0.
    return StatsGetMaxDurability(hItem) != 0 && StatsGetUnitStat(hItem, STAT_INDESTRUCTIBLE, 0) <= 0;
}

BOOL ITEMSCanBeSold(HUNIT hItem)
{
    const SITEMSTATS* ptItemStats = sItemsRowOrNull(hItem);
    // The row test comes first, so the flag is read only from a unit known to be an item.
    if (ptItemStats == nullptr || ITEMSCheckItemFlag(hItem, ITEMFLAG_NOSELL, __LINE__, __FILE__) != 0)
    {
        return 0;
    }
    return sItemsCanBeSoldRow(ptItemStats);
}

BOOL ITEMSCanBeSoldOfIndex(int32_t nItemIndex)
{
    // There is no item here to carry ITEMFLAG_NOSELL, so a 1 for the index does not promise that
    // each item of that base can be sold.
    return sItemsCanBeSoldRow(sItemsRequireRow(nItemIndex));
}

BOOL ITEMSIsUberOrUltraCode(int32_t nItemIndex)
{
    return sItemsIsUberOrUltraRow(sItemsRequireRow(nItemIndex));
}

BOOL ITEMSIsUberOrUltraItem(HUNIT hItem)
{
    return sItemsIsUberOrUltraRow(sItemsAssertRow(hItem, "UnitGetType (hItem) == UNIT_ITEM"));
}

BOOL ITEMSIsMagicOrBetter(HUNIT hItem)
{
    const int32_t nQuality = ITEMSGetItemQuality(hItem);
    // Both ends of the range are included. sItemsQualityStacks refuses this same range, so an item
    // that passes here cannot stack.
    return nQuality >= ITEMQUALITY_MAGIC && nQuality <= ITEMQUALITY_NAMED;
}

BOOL ITEMSIsNotDisabled(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // Units other than items cannot carry the item flags and count as enabled; only null answers
    // 0.
    if (UnitGetType(hUnit) != UNIT_ITEM)
    {
        return 1;
    }
    return (ITEMSGetItemFlags(hUnit) & (ITEMFLAG_BROKEN | ITEMFLAG_DISABLED)) == 0;
}

int32_t ITEMSCountUnidentified(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    int32_t nCount = 0;
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
        // An item without item data is skipped, since neither its flags nor its place can be read.
        if (ptItemData == nullptr || (ptItemData->dwItemFlags & ITEMFLAG_IDENTIFIED) != 0)
        {
            continue;
        }
        const uint8_t nKind = ptItemData->tNode.nNodeKind;
        const bool bWorn = nKind == INVNODE_BODY; // body locations 0 to 10
        // Stored items count only on page 0 and on the stash page. Unidentified items on other
        // pages, or under any node kind other than body and stored, are left out of the total.
        const bool bStored =
            nKind == INVNODE_STORED && (ptItemData->nInvPage == 0 || ptItemData->nInvPage == sgcStashPage);
        nCount += (bWorn || bStored) ? 1 : 0;
    }
    return nCount;
}

int32_t ITEMSScaleLifeGain(HUNIT hUnit, int32_t nAmount)
{
    // Units that are not players get double life here but unscaled mana in ITEMSScaleManaGain.
    // Doubling needs an amount of at most 1073741823 to stay within 32 bits.
    if (!sItemsIsPlayer(hUnit))
    {
        return nAmount * 2;
    }
    switch (UnitGetClass(hUnit))
    {
    case 0:
    case 3:
    case 6:
        // One and a half times the amount, with the half rounded down: 45 gives 45 + 22 = 67.
        return nAmount + (nAmount >> 1);
    case sgcLifeManaBonusClass:
        return nAmount * 2;
    default:
        return nAmount;
    }
}

int32_t ITEMSScaleManaGain(HUNIT hUnit, int32_t nAmount)
{
    if (!sItemsIsPlayer(hUnit))
    {
        return nAmount;
    }
    // The class split differs from that of life: 0, 3 and 6 get one and a half times in both, but
    // 1, 2 and 5 are doubled here and unscaled there. Class 4, doubled for life, falls to the
    // default, so 40 stays 40.
    switch (UnitGetClass(hUnit))
    {
    case 0:
    case 3:
    case 6:
        return nAmount + (nAmount >> 1);
    case 1:
    case 2:
    case 5:
        return nAmount * 2;
    default:
        return nAmount;
    }
}

// Neither argument is read, so null is accepted for both.
int32_t CommonReturnZero2Args(void* /*pFirst*/, void* /*pSecond*/)
{
    return 0;
}
