// Equipment appearance components and the appearance token table.
#include "KaCommon/COMPOSIT/Appearance.h"

#include <array>
#include <initializer_list>

#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Tokens.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsColor.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Turns worn items into graphic token numbers and colour bytes per component, by way of a shared
// table whose index is the token. The build step seeds a few fixed armour codes, then walks the
// base item rows and gives entries to the graphic codes of weapons, shields, helms and body
// armour. The equipment query later walks a unit's items, looks their codes up in that table and
// writes into the caller's two arrays. The table has to be built first, and as nothing here locks
// it, building or clearing must not overlap with reading.
constexpr int32_t APPEARANCE_FIRST_FREE = 4;
// The last entry is 254, so no entry number can equal APPEARANCE_NONE, which is 255.
constexpr int32_t APPEARANCE_LAST = APPEARANCE_TOKENS - 1;
constexpr uint32_t sgcCrossbowClass = KaCode("xbw ");
constexpr uint32_t sgcBowClass = KaCode("bow ");
// The base item the bow case looks up; its first byte is zero.
constexpr uint32_t sgcBowHandCode = 0x74696C00;
constexpr int32_t COMPONENT_RIGHT_HAND = 5;
constexpr int32_t COMPONENT_LEFT_HAND = 6;

// A run of the reference type list: entries up to nLast have nItemType.
struct SREFERENCERUN
{
    // Inclusive end of the run; the start is one past the previous run's nLast, so the runs have
    // to stay in ascending order. {3, 1} covers entries 0 to 3 and {10, 37} covers 4 to 10.
    uint8_t nLast;
    uint8_t nItemType;
};

// The reference type list: where new entries of weapons and armour go.
constexpr SREFERENCERUN sgcReferenceRuns[] = {
    {3, 1},    {10, 37},  {26, 3},   {30, 2},   {33, 16},  {36, 15},  {39, 19},  {40, 37},  {42, 2},
    {45, 25},  {46, 29},  {47, 43},  {49, 30},  {50, 36},  {51, 28},  {53, 30},  {54, 36},  {56, 31},
    {58, 30},  {62, 38},  {66, 32},  {69, 33},  {71, 30},  {75, 33},  {79, 27},  {83, 26},  {84, 28},
    {85, 34},  {87, 28},  {88, 34},  {89, 31},  {91, 34},  {93, 35},  {94, 43},  {95, 29},  {96, 30},
    {97, 36},  {98, 24},  {100, 38}, {101, 42}, {102, 32}, {105, 30}, {106, 33}, {110, 27}, {111, 26},
    {112, 28}, {113, 34}, {114, 28}, {116, 35}, {117, 1},  {119, 3},  {120, 2},  {121, 3},  {123, 40},
    {125, 19}, {127, 16}, {129, 15}, {130, 30}, {131, 28}, {132, 43}, {133, 29}, {134, 3},  {136, 28},
    {138, 36}, {140, 30}, {142, 32}, {145, 33}, {147, 34}, {148, 32}, {149, 33}, {151, 24}, {153, 26},
    {154, 36}, {164, 28}, {168, 25}, {169, 36}, {172, 24}, {179, 36}, {193, 30}, {197, 32}, {198, 42},
    {199, 43}, {200, 42}, {201, 43}, {211, 33}, {217, 34}, {222, 26}, {230, 27}, {234, 35}, {241, 37},
    {254, 3},
};

constexpr std::array<uint8_t, APPEARANCE_TOKENS> sBuildReferenceTypes()
{
    std::array<uint8_t, APPEARANCE_TOKENS> anTypes{};
    size_t nEntry = 0;
    for (const SREFERENCERUN& tRun : sgcReferenceRuns)
    {
        for (; nEntry <= tRun.nLast; ++nEntry)
        {
            anTypes[nEntry] = tRun.nItemType;
        }
    }
    return anTypes;
}

constexpr std::array<uint8_t, APPEARANCE_TOKENS> sgcReferenceTypes = sBuildReferenceTypes();
static_assert(sgcReferenceTypes[0] == 1 && sgcReferenceTypes[40] == 37 && sgcReferenceTypes[254] == 3);

// An entry with dwCode 0 is free. The build leaves entry 0 that way, and searches for a token
// start at 1, so token 0 is not handed out.
std::array<SAPPEARANCETOKEN, APPEARANCE_TOKENS> sgtAppearanceTokens{};

// An empty code cell loads as four blanks; both it and 0 mean "none".
constexpr uint32_t sgcEmptyCode = 0x20202020;

bool sHasAlternateGfx(const SITEMSTATS& tRow)
{
    return tRow.dwAlternateGfx != 0 && tRow.dwAlternateGfx != sgcEmptyCode;
}

// Rows that name the same alternate graphic yield the same code and can therefore share one table
// entry; a row without one is entered under its own code.
uint32_t sGraphicCode(const SITEMSTATS& tRow)
{
    return sHasAlternateGfx(tRow) ? tRow.dwAlternateGfx : tRow.dwCode;
}

bool sIsEligible(int32_t nType)
{
    const bool bShown =
        DataTablesItemTypeIsA(nType, ITEMTYPE_WEAPON) || DataTablesItemTypeIsA(nType, ITEMTYPE_BODY_ARMOR) ||
        DataTablesItemTypeIsA(nType, ITEMTYPE_ANY_SHIELD) || DataTablesItemTypeIsA(nType, ITEMTYPE_HELM);
    return bShown && !DataTablesItemTypeIsA(nType, ITEMTYPE_CIRCLET);
}

bool sIsUsed(int32_t nEntry)
{
    return sgtAppearanceTokens[static_cast<size_t>(nEntry)].dwCode != 0;
}

// Looks only at entries 0 to nEnd - 1. Entry 0 is empty during the build, so a dwCode of 0 counts
// as found and a row without a graphic code gets no entry.
bool sHasCodeBelow(uint32_t dwCode, int32_t nEnd)
{
    for (int32_t nEntry = 0; nEntry < nEnd; ++nEntry)
    {
        if (sgtAppearanceTokens[static_cast<size_t>(nEntry)].dwCode == dwCode)
        {
            return true;
        }
    }
    return false;
}

// The entry for a new row of type nType, from nNext up; -1 when none is free.
int32_t sChooseEntry(int32_t nNext, int32_t nType)
{
    const auto sSameFamily = [nType](int32_t nEntry, int32_t nFamily)
    {
        return DataTablesItemTypeIsA(sgcReferenceTypes[static_cast<size_t>(nEntry)], nFamily) &&
               DataTablesItemTypeIsA(nType, nFamily);
    };
    // An entry is passed over when it is taken, or when its reference type and nType are both
    // weapons or both armour. A weapon row therefore lands on the first free entry whose reference
    // type is not a weapon.
    for (int32_t nEntry = nNext; nEntry <= APPEARANCE_LAST; ++nEntry)
    {
        if (!sSameFamily(nEntry, ITEMTYPE_WEAPON) && !sSameFamily(nEntry, ITEMTYPE_ANY_ARMOR) &&
            !sIsUsed(nEntry))
        {
            return nEntry;
        }
    }
    // No entry qualifies: the next unused number, when there is one left.
    return nNext <= APPEARANCE_LAST && !sIsUsed(nNext) ? nNext : -1;
}

// The token of a base item: its alternate graphic or its code.
uint8_t sTokenOfRow(const SITEMSTATS& tRow)
{
    // Either code is accepted, and the lowest entry wins: with the alternate graphic in entry 12
    // and the row's own code in entry 9, the answer is 9. Empty entries are stepped over so that a
    // zero code cannot match them.
    for (int32_t nEntry = 1; nEntry <= APPEARANCE_LAST; ++nEntry)
    {
        const uint32_t dwCode = sgtAppearanceTokens[static_cast<size_t>(nEntry)].dwCode;
        if (dwCode != 0 &&
            ((sHasAlternateGfx(tRow) && dwCode == tRow.dwAlternateGfx) || dwCode == tRow.dwCode))
        {
            return static_cast<uint8_t>(nEntry);
        }
    }
    return APPEARANCE_NONE;
}

const SITEMSTATS& sRequireItemStats(HUNIT hItem, const char* szExpression, int nLine)
{
    const SITEMSTATS* const ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (ptItemStats == nullptr)
    {
        PaluAssertFail(szExpression, __FILE__, nLine);
    }
    return *ptItemStats;
}

// The colour byte of an item: its packed colour plus 1, or 255 without colour.
uint8_t sColorByte(HUNIT hUnit, HUNIT hItem)
{
    uint8_t bColor = 0;
    if (ITEMSGetItemColor(hUnit, hItem, &bColor, 0) == nullptr)
    {
        return APPEARANCE_NONE;
    }
    return static_cast<uint8_t>(bColor + 1);
}

void sClear(uint8_t* pbTokens, uint8_t* pbColors, int32_t nComponent)
{
    pbTokens[nComponent] = APPEARANCE_NONE;
    pbColors[nComponent] = APPEARANCE_NONE;
}

// The right-hand graphics of crossbows and bows follow the weapon class.
void sInventorySetHandComponents(HUNIT hUnit, uint8_t* pbTokens, uint8_t* pbColors, HUNIT hItem)
{
    PALU_ASSERT(hUnit);
    PALU_ASSERT(hItem);
    const uint8_t nBodyLoc = ITEMSGetBodyLocation(hItem);
    if (nBodyLoc != INVBODYLOC_RARM && nBodyLoc != INVBODYLOC_LARM)
    {
        return;
    }
    const uint32_t dwClass = CompositGetWeaponClassCode(hUnit, hUnit->ptInventory, nullptr, -1, 0);
    const int32_t nComponent = sRequireItemStats(hItem, "ptItemStats", __LINE__).nComponent;
    if (dwClass == sgcCrossbowClass)
    {
        const HUNIT hRight = INVENTORYGetBodyItemByComponent(hUnit->ptInventory, COMPONENT_RIGHT_HAND);
        // Checked for the item of either hand: when the left one is handled after the right one,
        // its own token was just written to component 6 and is replaced here by the right item's.
        if ((nComponent == COMPONENT_RIGHT_HAND || nComponent == COMPONENT_LEFT_HAND) && hRight != nullptr)
        {
            pbTokens[COMPONENT_LEFT_HAND] = sTokenOfRow(sRequireItemStats(hRight, "ptStats", __LINE__));
            if (pbTokens[COMPONENT_LEFT_HAND] == APPEARANCE_NONE)
            {
                pbColors[COMPONENT_LEFT_HAND] = APPEARANCE_NONE;
            }
        }
    }
    else if (dwClass == sgcBowClass && nComponent == COMPONENT_LEFT_HAND)
    {
        // The item itself belongs to component 6, so component 5 gets the token of a fixed base
        // item. If that row does not exist, component 5 keeps what it had.
        const SITEMSTATS* const ptBowHand = DataTablesGetItemStatsByCode(sgcBowHandCode, nullptr);
        if (ptBowHand != nullptr)
        {
            pbTokens[COMPONENT_RIGHT_HAND] = sTokenOfRow(*ptBowHand);
            if (pbTokens[COMPONENT_RIGHT_HAND] == APPEARANCE_NONE)
            {
                pbColors[COMPONENT_RIGHT_HAND] = APPEARANCE_NONE;
            }
        }
    }
}

// Helmets and hand items: one component each.
void sSetHeadOrHandItem(HUNIT hUnit, uint8_t* pbTokens, uint8_t* pbColors, HUNIT hItem,
                        const SITEMSTATS& tRow)
{
    const HUNIT hRight = INVENTORYGetBodyItemByComponent(hUnit->ptInventory, COMPONENT_RIGHT_HAND);
    const HUNIT hLeft = INVENTORYGetBodyItemByComponent(hUnit->ptInventory, COMPONENT_LEFT_HAND);
    const int32_t nComponent = tRow.nComponent;
    const uint8_t nToken = sTokenOfRow(tRow);
    if (nToken == APPEARANCE_NONE)
    {
        // Without a token the row's own component is blanked, so that neither an old token nor an
        // old colour stays behind; a component number outside the arrays is ignored.
        if (nComponent < NUM_COMPONENTS)
        {
            sClear(pbTokens, pbColors, nComponent);
        }
        return;
    }
    int32_t nTarget = nComponent;
    // The hand the inventory reports for the item takes precedence over the row's component: an
    // item whose row says 5 but which is found as hLeft is written to component 6. An item that is
    // neither keeps its row's component.
    if (hItem == hRight)
    {
        nTarget = COMPONENT_RIGHT_HAND;
    }
    else if (hItem == hLeft)
    {
        nTarget = COMPONENT_LEFT_HAND;
    }
    if (nTarget >= NUM_COMPONENTS)
    {
        return;
    }
    pbTokens[nTarget] = nToken;
    // The token is written first because this call may replace it or set the other hand; the
    // colour of nTarget is written last and has the final say.
    sInventorySetHandComponents(hUnit, pbTokens, pbColors, hItem);
    pbColors[nTarget] = sColorByte(hUnit, hItem);
}

// Body armour: the armour type rows of its six pieces.
void sSetBodyArmor(HUNIT hUnit, uint8_t* pbTokens, uint8_t* pbColors, HUNIT hItem, const SITEMSTATS& tRow)
{
    const std::pair<int32_t, uint8_t> atPieces[] = {
        {1, tRow.nTorso}, {2, tRow.nLegs},  {3, tRow.nRArm},
        {4, tRow.nLArm},  {8, tRow.nRSPad}, {9, tRow.nLSPad},
    };
    const uint8_t bColor = sColorByte(hUnit, hItem);
    for (const auto& [nComponent, nArmorType] : atPieces)
    {
        // Two lookups are needed: the armour type row gives a code, and the table turns that code
        // into a token. A row holding "lit " gives token 1, since the build puts that code in
        // entry 1.
        const STOKENSTATS* const ptArmor = DataTablesGetArmorToken(nArmorType);
        const uint8_t nToken =
            ptArmor != nullptr ? INVENTORYFindAppearanceToken(ptArmor->dwToken) : APPEARANCE_NONE;
        pbTokens[nComponent] = nToken;
        pbColors[nComponent] = nToken != APPEARANCE_NONE ? bColor : APPEARANCE_NONE;
    }
}

} // namespace

void INVENTORYBuildAppearanceTokens()
{
    // Entries from an earlier build would count as used and push new rows elsewhere, so the table
    // starts empty.
    INVENTORYClearAppearanceTokens();
    const std::array<uint32_t, 3> adwArmorClasses = {KaCode("lit "), KaCode("med "), KaCode("hvy ")};
    for (size_t nEntry = 0; nEntry < adwArmorClasses.size(); ++nEntry)
    {
        sgtAppearanceTokens[nEntry + 1] = SAPPEARANCETOKEN{adwArmorClasses[nEntry], ITEMTYPE_BODY_ARMOR};
    }
    int32_t nNext = APPEARANCE_FIRST_FREE;
    for (int32_t nRow = 0; nRow < sgtItemStatsDataTblDesc.nItemStats; ++nRow)
    {
        const SITEMSTATS& tRow = sgtItemStatsDataTblDesc.ptItemStats[nRow];
        const uint32_t dwCode = sGraphicCode(tRow);
        if (!sIsEligible(tRow.nType) || sHasCodeBelow(dwCode, nNext))
        {
            continue;
        }
        const int32_t nEntry = sChooseEntry(nNext, tRow.nType);
        if (nEntry < 0)
        {
            continue; // the table is full
        }
        sgtAppearanceTokens[static_cast<size_t>(nEntry)] = SAPPEARANCETOKEN{dwCode, tRow.nType};
        // nNext advances only when the row took that very entry. With nNext at 4, a row placed in
        // 4 moves it to 5, while a row placed in 11 leaves it at 4, so a later row can still fill
        // the gap.
        nNext += nEntry == nNext ? 1 : 0;
    }
}

void INVENTORYClearAppearanceTokens()
{
    sgtAppearanceTokens.fill(SAPPEARANCETOKEN{});
}

const SAPPEARANCETOKEN* INVENTORYGetAppearanceToken(int32_t nToken)
{
    return nToken >= 0 && nToken < APPEARANCE_TOKENS ? &sgtAppearanceTokens[static_cast<size_t>(nToken)]
                                                     : nullptr;
}

uint8_t INVENTORYFindAppearanceToken(uint32_t dwCode)
{
    for (int32_t nEntry = 1; nEntry <= APPEARANCE_LAST; ++nEntry)
    {
        if (sgtAppearanceTokens[static_cast<size_t>(nEntry)].dwCode == dwCode)
        {
            return static_cast<uint8_t>(nEntry);
        }
    }
    return APPEARANCE_NONE;
}

void INVENTORYGetEquipmentComponents(HUNIT hUnit, uint8_t* pbTokens, uint8_t* pbColors)
{
    if (hUnit == nullptr || pbTokens == nullptr || pbColors == nullptr)
    {
        return;
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (UnitGetMode(hItem) != ITEM_MODE_INVBODY)
        {
            continue;
        }
        const uint8_t nBodyLoc = ITEMSGetBodyLocation(hItem);
        const SITEMSTATS& tRow = sRequireItemStats(hItem, "ptItemStats", __LINE__);
        if (nBodyLoc == INVBODYLOC_HEAD || nBodyLoc == INVBODYLOC_RARM || nBodyLoc == INVBODYLOC_LARM)
        {
            // A circlet leaves the head component as it was; the component is not cleared for it.
            if (!DataTablesItemTypeIsA(tRow.nType, ITEMTYPE_CIRCLET))
            {
                sSetHeadOrHandItem(hUnit, pbTokens, pbColors, hItem, tRow);
            }
        }
        else if (nBodyLoc == INVBODYLOC_TORSO)
        {
            sSetBodyArmor(hUnit, pbTokens, pbColors, hItem, tRow);
        }
    }
}
