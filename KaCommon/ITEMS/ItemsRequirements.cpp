// Item requirements: required level by quality, affixes, unique and set rows,
// socketed items and granted skills; the strength, dexterity, level and
// class checks; the charm test; the attack speed of a weapon.
#include "KaCommon/ITEMS/ItemsRequirements.h"

#include <algorithm>
#include <array>

#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/Stats/StatsInternal.h"

namespace
{

// Crafted items ask for this much more, and this much for each affix.
constexpr int32_t sgcCraftedLevelBonus = 10;
constexpr int32_t sgcCraftedLevelPerAffix = 3;
// A granted skill of another class asks for this many more levels.
constexpr int32_t sgcOtherClassSkillLevels = 6;
// Ethereal items ask for this much less strength and dexterity.
constexpr int32_t sgcEtherealRequirementCut = 10;
constexpr int32_t sgcInventoryMainPage = 0;

// The level an affix asks of the unit: its class level for a unit of its
// class, else its level.
int32_t sItemsAffixLevel(const SMAGICITEMMODS* ptAffix, HUNIT hUnit)
{
    if (ptAffix == nullptr)
    {
        return 0;
    }
    if (ptAffix->nClass != AFFIX_NONE && hUnit != nullptr && UnitGetClass(hUnit) == ptAffix->nClass)
    {
        return ptAffix->nClassLevelReq;
    }
    return ptAffix->nLevelReq;
}

// The largest affix level over the slots of the quality, and how many of
// the prefix and suffix slots hold an affix.
int32_t sItemsAffixesLevel(const SITEMDATA* ptItemData, HUNIT hUnit, int32_t nSlots, bool bAuto,
                           int32_t* pnCount)
{
    int32_t nLevel = 0;
    int32_t nCount = 0;
    for (int32_t nSlot = 0; nSlot < nSlots; ++nSlot)
    {
        for (const uint16_t wAffix : {ptItemData->wMagicPrefix[nSlot], ptItemData->wMagicSuffix[nSlot]})
        {
            if (wAffix != 0)
            {
                ++nCount;
                nLevel = std::max(nLevel, sItemsAffixLevel(DataTablesGetMagicAffix(wAffix), hUnit));
            }
        }
    }
    if (bAuto && ptItemData->wAutoAffix != 0)
    {
        nLevel = std::max(nLevel, sItemsAffixLevel(DataTablesGetMagicAffix(ptItemData->wAutoAffix), hUnit));
    }
    if (pnCount != nullptr)
    {
        *pnCount = nCount;
    }
    return nLevel;
}

bool sItemsMayUseUniqueLevel(HUNIT hItem, HUNIT hUnit)
{
    return hUnit == nullptr || (hUnit->dwFlags2 & UNITFLAG2_REQUIREMENTS) != 0 || ITEMSGetVersion(hItem) >= 1;
}

int32_t sItemsQualityLevel(HUNIT hItem, HUNIT hUnit)
{
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    if (ptItemData == nullptr)
    {
        return 0;
    }
    switch (ptItemData->nQuality)
    {
    case ITEMQUALITY_MAGIC:
        return sItemsAffixesLevel(ptItemData, hUnit, 1, true, nullptr);
    case ITEMQUALITY_SET:
    {
        const SSETITEMSTATS* ptRow = DataTablesGetSetItemStats(ptItemData->nFileIndex);
        return ptRow != nullptr ? std::max<int32_t>(ptRow->nLevelReq, 0) : 0;
    }
    case ITEMQUALITY_RARE:
        return sItemsAffixesLevel(ptItemData, hUnit, ITEMS_MAGIC_AFFIX_SLOTS, true, nullptr);
    case ITEMQUALITY_UNIQUE:
    {
        const SUNIQUEITEMSTATS* ptRow = DataTablesGetUniqueItemStats(ptItemData->nFileIndex);
        return ptRow != nullptr && sItemsMayUseUniqueLevel(hItem, hUnit)
                   ? std::max<int32_t>(ptRow->nLevelReq, 0)
                   : 0;
    }
    case ITEMQUALITY_LEVELED:
    {
        int32_t nCount = 0;
        const int32_t nLevel = sItemsAffixesLevel(ptItemData, hUnit, ITEMS_MAGIC_AFFIX_SLOTS, false, &nCount);
        return std::min(nLevel + sgcCraftedLevelBonus + sgcCraftedLevelPerAffix * nCount,
                        DataTablesGetMaxLevel(0) - 1);
    }
    default:
        return 0;
    }
}

// The largest required level of the skills that the item's entries of the
// stat name; a granted skill of another class asks for more.
int32_t sItemsSkillsLevel(HUNIT hItem, HUNIT hUnit, int32_t nStat)
{
    std::array<SSTATENTRY, ITEMS_MAX_SKILL_ENTRIES> atEntries{};
    const int32_t nEntries = StatsGetUnitStatArray(hItem, nStat, atEntries.data(), ITEMS_MAX_SKILL_ENTRIES);
    int32_t nLevel = 0;
    for (int32_t nEntry = 0; nEntry < nEntries; ++nEntry)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(StatsKeyGetParam(atEntries[nEntry].nKey));
        if (ptSkill == nullptr)
        {
            continue;
        }
        int32_t nSkillLevel = ptSkill->nReqLevel;
        if (nStat == STAT_GRANTED_SKILL_LEVEL &&
            !(hUnit != nullptr && hUnit->eType == UNIT_PLAYER && ptSkill->nCharClass >= 0 &&
              ptSkill->nCharClass < NUM_CHARACTER_CLASSES && hUnit->nClass == ptSkill->nCharClass))
        {
            nSkillLevel += sgcOtherClassSkillLevels;
        }
        nLevel = std::max(nLevel, nSkillLevel);
    }
    return nLevel;
}

// The sum of a stat over the items socketed in a worn item.
int32_t sItemsSocketedStat(HUNIT hItem, int32_t nStat)
{
    const SITEMSTATS* ptRow = DataTablesGetItemStats(hItem->nClass);
    if (ptRow == nullptr || !ptRow->nHasInv || UnitGetMode(hItem) != ITEM_MODE_INVBODY)
    {
        return 0;
    }
    int32_t nSum = 0;
    for (HUNIT hSocketed = INVENTORYGetFirstItem(hItem->ptInventory); hSocketed != nullptr;
         hSocketed = INVENTORYGetNextItem(hSocketed))
    {
        nSum += StatsGetUnitStat(hSocketed, nStat, 0);
    }
    return nSum;
}

// Whether the unit has enough of the stat for the item's need.
bool sItemsMeetsStat(HUNIT hItem, HUNIT hUnit, BOOL bExcludeSocketed, int32_t nStat, int32_t nNeed)
{
    const int32_t nHas = StatsGetUnitStat(hUnit, nStat, 0);
    if (nHas <= 0 || nHas < nNeed)
    {
        return false;
    }
    if (!bExcludeSocketed || StatsGetAttachedToUnit(hItem, nullptr) == nullptr)
    {
        return true;
    }
    const int32_t nOwn = nHas - sItemsSocketedStat(hItem, nStat);
    return nOwn > 0 && nOwn >= nNeed;
}

bool sItemsMeetsClass(HUNIT hItem, HUNIT hUnit)
{
    const int32_t nClass = ITEMSGetClassRestriction(hItem);
    if (nClass < 0 || nClass >= ITEMS_NO_CLASS)
    {
        return true;
    }
    if (hUnit == nullptr)
    {
        return false;
    }
    if (hUnit->eType == UNIT_PLAYER)
    {
        return hUnit->nClass == nClass;
    }
    return hUnit->eType == UNIT_MONSTER && nClass == CHARCLASS_WARRIOR &&
           (hUnit->nClass == MONSTER_GUARD_HIRELING || hUnit->nClass == MONSTER_WARDEN_HIRELING);
}

void sItemsSetOutput(BOOL* pbOut, BOOL bValue)
{
    if (pbOut != nullptr)
    {
        *pbOut = bValue;
    }
}

// The frame count and rate of the unit's first attack animation with the
// weapon's class (a player's; a monster's animation of that mode number
// stands in for it); false when the animation data has no such animation.
bool sItemsGetWeaponAnimFrameInfo(HUNIT hControlUnit, HUNIT hItem, int32_t* pnFrames, int32_t* pnRate)
{
    char szName[COMPOSIT_NAME_SIZE] = {};
    uint32_t dwCode = ITEMSGetWeaponClassCode(hItem);
    if (CompositBuildCmfName(hControlUnit, hControlUnit->nClass, PMODE_ATTACK1, hControlUnit->eType,
                             hControlUnit->ptInventory, szName, &dwCode, 0, 0) <= 0)
    {
        return false;
    }
    int32_t nFirstEvent = 0;
    return DataTablesGetAnimDataFrameInfo(szName, pnFrames, pnRate, &nFirstEvent) != 0;
}

} // namespace

int32_t ITEMSGetRequiredLevel(HUNIT hItem, HUNIT hUnit)
{
    PALU_ASSERT(hItem);
    PALU_ASSERT(UnitGetType(hItem) == UNIT_ITEM);
    int32_t nLevel = sItemsQualityLevel(hItem, hUnit);
    if (const SITEMSTATS* ptRow = DataTablesGetItemStats(hItem->nClass))
    {
        nLevel = std::max<int32_t>(nLevel, ptRow->nLevelReq);
    }
    for (HUNIT hSocketed = INVENTORYGetFirstItem(hItem->ptInventory); hSocketed != nullptr;
         hSocketed = INVENTORYGetNextItem(hSocketed))
    {
        nLevel = std::max(nLevel, ITEMSGetRequiredLevel(hSocketed, hUnit));
    }
    nLevel = std::max(nLevel, sItemsSkillsLevel(hItem, hUnit, STAT_CLASS_SKILL_LEVEL));
    nLevel = std::max(nLevel, sItemsSkillsLevel(hItem, hUnit, STAT_GRANTED_SKILL_LEVEL));
    return std::max(nLevel + StatsGetUnitStat(hItem, STAT_REQUIRED_LEVEL_CHANGE, 0), 0);
}

BOOL ITEMSCheckRequirements(HUNIT hItem, HUNIT hUnit, BOOL bExcludeSocketed, BOOL* pbStrength,
                            BOOL* pbDexterity, BOOL* pbLevel)
{
    sItemsSetOutput(pbStrength, 0);
    sItemsSetOutput(pbDexterity, 0);
    sItemsSetOutput(pbLevel, 0);
    const SITEMSTATS* ptRow =
        hItem != nullptr && hItem->eType == UNIT_ITEM ? DataTablesGetItemStats(hItem->nClass) : nullptr;
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nPercent = StatsGetUnitStat(hItem, STAT_REQUIREMENT_PERCENT, 0);
    int32_t nStrengthAdjust = nPercent != 0 ? StatsPercentOf(ptRow->nReqStr, nPercent) : 0;
    int32_t nDexterityAdjust = nPercent != 0 ? StatsPercentOf(ptRow->nReqDex, nPercent) : 0;
    if (ITEMSIsEthereal(hItem))
    {
        nStrengthAdjust -= sgcEtherealRequirementCut;
        nDexterityAdjust -= sgcEtherealRequirementCut;
    }
    const bool bStrength =
        sItemsMeetsStat(hItem, hUnit, bExcludeSocketed, STAT_STRENGTH, ptRow->nReqStr + nStrengthAdjust);
    const bool bDexterity =
        sItemsMeetsStat(hItem, hUnit, bExcludeSocketed, STAT_DEXTERITY, ptRow->nReqDex + nDexterityAdjust);
    const bool bLevel = StatsGetUnitStat(hUnit, STAT_LEVEL, 0) >= ITEMSGetRequiredLevel(hItem, hUnit);
    sItemsSetOutput(pbStrength, bStrength);
    sItemsSetOutput(pbDexterity, bDexterity);
    sItemsSetOutput(pbLevel, bLevel);
    if (!bStrength || !bDexterity || !bLevel || !(ITEMSGetItemFlags(hItem) & ITEMFLAG_IDENTIFIED))
    {
        return 0;
    }
    if (ptRow->nType == ITEMTYPE_TOME && StatsGetUnitStat(hItem, STAT_QUANTITY, 0) < 1)
    {
        return 0;
    }
    return sItemsMeetsClass(hItem, hUnit) ? 1 : 0;
}

BOOL ITEMSIsActiveCharm(HUNIT hItem, HUNIT hUnit)
{
    if (ITEMSGetItemData(hItem) == nullptr ||
        (ITEMSGetItemFlags(hItem) & (ITEMFLAG_BROKEN | ITEMFLAG_DISABLED)) != 0 ||
        !ITEMSIsA(hItem, ITEMTYPE_CHARM) || ITEMSGetInvPage(hItem) != sgcInventoryMainPage)
    {
        return 0;
    }
    return ITEMSCheckRequirements(hItem, hUnit, 0, nullptr, nullptr, nullptr);
}

int32_t ITEMSGetWeaponAttackSpeed(HUNIT hControlUnit, HUNIT hItem)
{
    if (hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM)
    {
        PaluAssertFail("UnitGetType (hItem) == UNIT_ITEM", __FILE__, __LINE__);
    }
    if (!ITEMSIsA(hItem, ITEMTYPE_WEAPON))
    {
        PaluAssertFail("ITEMSIsA(hItem, ITEMTYPE_WEAPON_TYPE)", __FILE__, __LINE__);
    }
    PALU_ASSERT(hControlUnit);
    int32_t nLength = 0;
    int32_t nRate = 0;
    if (!sItemsGetWeaponAnimFrameInfo(hControlUnit, hItem, &nLength, &nRate))
    {
        return ITEMS_DEFAULT_ATTACK_SPEED;
    }
    PALU_ASSERT(nLength);
    const int32_t nSpeed = 100 + StatsGetUnitStat(hItem, STAT_ATTACK_SPEED_PERCENT, 0) +
                           StatsGetUnitStat(hItem, STAT_ATTACK_RATE, 0);
    // Speed bonuses of -100 % and less would stop the swing or run it
    // backwards: the frame rate counts at least 1.
    const int64_t nFrameRate = std::max<int64_t>(static_cast<int64_t>(nRate) * nSpeed / 100, 1);
    return static_cast<int32_t>(static_cast<int64_t>(nLength) * 256 / nFrameRate);
}
