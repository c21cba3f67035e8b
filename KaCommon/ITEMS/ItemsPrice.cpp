// Item prices and repair costs. Three running prices are kept while an item
// is priced: what the player pays to buy it, what the player is paid to sell
// it and what a repair costs; each rule below moves all three.
#include "KaCommon/ITEMS/ItemsPrice.h"

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Npcs.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

// Prices one item for buying, selling, repairing or gambling, and decides which worn items need
// repair. ITEMSGetTradePrice carries one pricing record through steps whose order matters, since
// most scale what the earlier ones left: base values, skill and affix costs, socketed items, cuts,
// durability, the town character's multipliers, quantity, recharging and the sell cap. Affix and
// skill steps first collect sums against unchanged prices and then add them in one go. Gambling
// leaves that path early with its own formula. The repair-all function filters worn items and sums
// their single repair prices.
constexpr int32_t sgcnScale = 1024;          // the divisor of cost multipliers
constexpr int32_t sgcnSkillSellScale = 4096; // the sell divisor of skill costs
constexpr int32_t sgcnLargeValue = 65535;    // above it a scaled product divides first
constexpr int32_t sgcnLargePrice = 1048576;  // above it a reduction divides first
constexpr int32_t sgcnMaxReduction = 99;
constexpr int32_t sgcnMaxCharged = 64; // charged-skill and skill-bonus entries read
constexpr int32_t sgcnMaxFullStats = 511;
constexpr int32_t sgcnChanceBase = 10000; // gamble upgrade chances count 1/10000
constexpr int32_t sgcnUberChance = 50;
constexpr int32_t sgcnUltraChance = 25;
constexpr int32_t sgcnMinGambleLevel = 5;
constexpr int32_t sgcnBodyPartLevelCost = 8;
constexpr uint32_t sgcdwRingCode = 0x206E6972;      // "rin "
constexpr uint32_t sgcdwAmuletCode = 0x20756D61;    // "amu "
constexpr uint32_t sgcdwNoUpgradeCode = 0x20202030; // "0   "
constexpr int sgcnNumBodyLocations = 13;

// The order is relied on: the scale and multiplier arrays below are written out in it and indexed
// by it.
enum EPRICE
{
    PRICE_BUY,
    PRICE_SELL,
    PRICE_REPAIR,
    NUM_PRICES,
};
using PRICES = std::array<int32_t, NUM_PRICES>;

// A 32-bit product that wraps as the 32-bit arithmetic of the rules does.
int32_t sMul(int32_t nFirst, int32_t nSecond)
{
    // The product is formed in 64 bits because overflow of a signed 32-bit product is undefined;
    // the cast then keeps the low 32 bits.
    return static_cast<int32_t>(static_cast<int64_t>(nFirst) * nSecond);
}

// x × m / D; divided first when the deciding value is large and m is not 0.
int32_t sScaled(int32_t nValue, int32_t nMult, int32_t nDivisor, int32_t nDecider)
{
    // Dividing first avoids overflow but loses the remainder: 100000 with multiplier 2048 and
    // divisor 1024 gives 97 * 2048 = 198656, not 200000. A multiplier of 0 gives 0 in either form.
    return nDecider > sgcnLargeValue && nMult != 0 ? sMul(nValue / nDivisor, nMult)
                                                   : sMul(nValue, nMult) / nDivisor;
}

// The same with the multiplier divided in the large form.
int32_t sScaledByMult(int32_t nValue, int32_t nMult, int32_t nDivisor, int32_t nDecider)
{
    // In the large form the multiplier is cut to whole units: 3000 counts as 2 with divisor 1024
    // and as 0 with divisor 4096.
    return nDecider > sgcnLargeValue && nMult != 0 ? sMul(nMult / nDivisor, nValue)
                                                   : sMul(nValue, nMult) / nDivisor;
}

// x less p percent of it.
int32_t sReduce(int32_t nValue, int32_t nPercent)
{
    // The part taken off is rounded down: 250 less 15 percent takes off 37 and leaves 213. A
    // negative percentage raises the price.
    const int32_t nOff =
        nValue > sgcnLargePrice ? sMul(nValue / 100, nPercent) : sMul(nValue, nPercent) / 100;
    return nValue - nOff;
}

int32_t sMaxStackOf(HUNIT hItem, const SITEMSTATS* ptRow)
{
    // Only the upper end is limited here; code that divides by a stack size has to set its own
    // lower bound.
    return std::min(ptRow->nMaxStack + StatsGetUnitStat(hItem, STAT_MAX_STACK_BONUS, 0),
                    ITEMS_MAX_STACK_LIMIT);
}

bool sHasQuiver(const SITEMTYPESTATS* ptType)
{
    return ptType != nullptr && ptType->nQuiver > 0;
}

// Remaining and maximum charges of a charged-skill value.
int32_t sCharges(int32_t nValue)
{
    return nValue & 0xFF;
}

int32_t sMaxCharges(int32_t nValue)
{
    return nValue >> 8;
}

struct SCHARGES
{
    std::array<SSTATENTRY, sgcnMaxCharged> atEntries;
    // Entries from nCount on are only zero filling, so loops must stop at nCount.
    int32_t nCount;
};

SCHARGES sGetCharges(HUNIT hItem)
{
    SCHARGES tCharges{};
    tCharges.nCount =
        StatsGetUnitStatArray(hItem, STAT_CHARGED_SKILL, tCharges.atEntries.data(), sgcnMaxCharged);
    return tCharges;
}

bool sHasSpentCharges(HUNIT hItem)
{
    const SCHARGES tCharges = sGetCharges(hItem);
    // One entry with fewer charges than its maximum is enough: 0x0A03 has 3 of 10. With no entries
    // the answer is false.
    return std::any_of(tCharges.atEntries.begin(), tCharges.atEntries.begin() + tCharges.nCount,
                       [](const SSTATENTRY& tEntry)
                       { return sCharges(tEntry.nValue) < sMaxCharges(tEntry.nValue); });
}

int32_t sSkillOfParam(int32_t nParam)
{
    // Undoes the parameter layout of the charged-skill stat: the skill sits above nStatParamBits,
    // the level below it.
    return static_cast<int32_t>(static_cast<uint32_t>(nParam) >> sgtDataTables.nStatParamBits);
}

int32_t sLevelOfParam(int32_t nParam)
{
    return static_cast<int32_t>(static_cast<uint32_t>(nParam) & sgtDataTables.dwStatParamMask);
}

// An item's data for the steps that assert it.
const SITEMDATA* sRequireItemData(HUNIT hItem)
{
    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    PALU_ASSERT(ptItemData);
    return ptItemData;
}

// ---------------------------------------------------------------------------
// Cost steps
// ---------------------------------------------------------------------------

// The prices of one item while it is priced, and the stack divisor.
struct SPRICING
{
    HUNIT hItem;
    const SITEMSTATS* ptRow;
    // May be null when the type lookup finds nothing, so it is tested before use; ptRow is
    // asserted by the caller instead.
    const SITEMTYPESTATS* ptType;
    PRICES anPrice;
    // Must be at least 1 before sums are added, as they are divided by it. It stays 1 except for
    // stackable items priced by their plain cost.
    int32_t nStackDivisor;
};

void sAddSums(SPRICING& tPricing, const PRICES& anSums)
{
    for (int nPrice = 0; nPrice < NUM_PRICES; ++nPrice)
    {
        // Stack prices are per piece until the quantity is multiplied in later, so an extra cost
        // is spread over a full stack: a sum of 5000 with a divisor of 50 adds 100 to the piece.
        tPricing.anPrice[nPrice] += anSums[nPrice] / tPricing.nStackDivisor;
    }
}

// An affix, unique or set row with its multiplier and addend.
void sAddRowCost(const SPRICING& tPricing, PRICES& anSums, int32_t nMult, int32_t nAdd)
{
    // The buy price decides the form for all three prices, so they are rounded the same way. A
    // price of 1000 with multiplier 512 and addend 100 adds 600 to its sum.
    const int32_t nDecider = tPricing.anPrice[PRICE_BUY];
    for (int nPrice = 0; nPrice < NUM_PRICES; ++nPrice)
    {
        anSums[nPrice] += sScaled(tPricing.anPrice[nPrice], nMult, sgcnScale, nDecider) + nAdd;
    }
}

void sAddMagicAffixCost(const SPRICING& tPricing, PRICES& anSums, int32_t nAffix)
{
    // Affix 0 marks an empty slot, and a number without a row adds nothing.
    if (const SMAGICITEMMODS* ptAffix = nAffix != 0 ? DataTablesGetMagicAffix(nAffix) : nullptr)
    {
        sAddRowCost(tPricing, anSums, ptAffix->nMultiply, ptAffix->nAdd);
    }
}

// Every stat the item's properties raise, priced by its stat or skill row.
void sAddStatCosts(const SPRICING& tPricing, PRICES& anSums)
{
    std::array<SSTATENTRY, sgcnMaxFullStats> atEntries{};
    const int32_t nEntries = StatsCopyUnitFullStats(tPricing.hItem, atEntries.data(), sgcnMaxFullStats);
    for (int32_t nEntry = 0; nEntry < nEntries; ++nEntry)
    {
        const int32_t nStat = StatsKeyGetStat(atEntries[nEntry].nKey);
        const int32_t nParam = StatsKeyGetParam(atEntries[nEntry].nKey);
        const SSTATSDESC* ptStat = DataTablesGetStatsDesc(nStat);
        int32_t nBonus = StatsGetUnitStatBonus(tPricing.hItem, nStat, nParam);
        // Stats without a raised part cost nothing. The row must also be known to exist before its
        // shift is read below.
        if (nBonus == 0 || ptStat == nullptr)
        {
            continue;
        }
        // Drops the fraction bits: with a shift of 8, 2560 counts as 10. The zero test came before
        // this, so a bonus that shifts down to 0 still brings its addend.
        nBonus >>= ptStat->nValShift;
        int32_t nValue = nBonus;
        int32_t nMult = ptStat->nMultiply;
        int32_t nAdd = ptStat->nAdd;
        int32_t nSellScale = sgcnScale;
        if (ptStat->nEncode >= 1 && ptStat->nEncode <= 3)
        {
            // With encoding 1 the whole parameter is the skill and the bonus is the amount. With 2
            // and 3 the parameter packs skill and level, and the level is the amount priced.
            const bool bWholeParam = ptStat->nEncode == 1;
            const SSKILLSTATS* ptSkill =
                DataTablesGetSkillStats(bWholeParam ? nParam : sSkillOfParam(nParam));
            if (ptSkill == nullptr)
            {
                continue;
            }
            nValue = bWholeParam ? nBonus : sLevelOfParam(nParam);
            nMult = ptSkill->nCostMult;
            nAdd = ptSkill->nCostAdd;
            nSellScale = sgcnSkillSellScale;
        }
        else if (ptStat->nEncode == 4)
        {
            int32_t nMin = 0;
            int32_t nMax = 0;
            // A by-time bonus is priced by the middle of its range, so its cost does not change
            // with the hour: 0 to 100 counts as 50. The angle passed is irrelevant, as the
            // returned value is not used.
            ITEMSGetByTimeValue(nBonus, 0, 0, nullptr, &nMin, &nMax);
            nValue = (nMin + nMax) / 2;
        }
        // The decider includes the amount because price times amount is what gets multiplied next.
        const int32_t nDecider = sMul(tPricing.anPrice[PRICE_BUY], nValue);
        // Skill stats bring a quarter of the scaled part when sold, but the full addend. At price
        // 1000, amount 3, multiplier 1024 and addend 50, buying gains 3050 and selling 800.
        const std::array<int32_t, NUM_PRICES> anScale = {sgcnScale, nSellScale, sgcnScale};
        for (int nPrice = 0; nPrice < NUM_PRICES; ++nPrice)
        {
            anSums[nPrice] +=
                sScaled(sMul(tPricing.anPrice[nPrice], nValue), nMult, anScale[nPrice], nDecider) + nAdd;
        }
    }
}

// Skill levels the item grants to one class, priced by the skills' rows.
void sAddSkillBonus(SPRICING& tPricing)
{
    // Items without a staff-mod class get nothing from this step.
    if (ITEMSGetStaffModsClass(tPricing.hItem) == ITEMS_NO_CLASS)
    {
        return;
    }
    std::array<SSTATENTRY, sgcnMaxCharged> atEntries{};
    const int32_t nEntries =
        StatsGetUnitStatArray(tPricing.hItem, STAT_CLASS_SKILL_LEVEL, atEntries.data(), sgcnMaxCharged);
    PRICES anSums{};
    const int32_t nDecider = tPricing.anPrice[PRICE_BUY];
    for (int32_t nEntry = 0; nEntry < nEntries; ++nEntry)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(StatsKeyGetParam(atEntries[nEntry].nKey));
        if (ptSkill == nullptr)
        {
            continue;
        }
        // Levels 1, 2 and 3 weigh 1, 3 and 5. The weight multiplies the row's addend as well as
        // its scaled part.
        const int32_t nWeight = 2 * atEntries[nEntry].nValue - 1;
        const std::array<int32_t, NUM_PRICES> anScale = {sgcnScale, sgcnSkillSellScale, sgcnScale};
        for (int nPrice = 0; nPrice < NUM_PRICES; ++nPrice)
        {
            anSums[nPrice] += sMul(nWeight, sScaledByMult(tPricing.anPrice[nPrice], ptSkill->nCostMult,
                                                          anScale[nPrice], nDecider) +
                                                ptSkill->nCostAdd);
        }
    }
    // Added after the loop so that one skill's cost does not raise the base for the next.
    sAddSums(tPricing, anSums);
}

// Affixes, unique and set rows and the raised stats of an identified item.
void sAddAffixCosts(SPRICING& tPricing, const SITEMDATA& tItemData)
{
    PRICES anSums{};
    sAddMagicAffixCost(tPricing, anSums, tItemData.wAutoAffix);
    switch (tItemData.nQuality)
    {
    case ITEMQUALITY_LOW:
        for (int nPrice = 0; nPrice < NUM_PRICES; ++nPrice)
        {
            // This assigns rather than adds, so the automatic affix's share is replaced: a price
            // of 1001 gets -500.
            anSums[nPrice] = -(tPricing.anPrice[nPrice] / 2);
        }
        break;
    case ITEMQUALITY_HIQUALITY:
    case ITEMQUALITY_NAMED:
        sAddStatCosts(tPricing, anSums);
        break;
    case ITEMQUALITY_SET:
        // Set items are priced by their row alone; the raised stats are not added on top.
        if (const SSETITEMSTATS* ptSetItem = DataTablesGetSetItemStats(tItemData.nFileIndex))
        {
            sAddRowCost(tPricing, anSums, ptSetItem->nCostMult, ptSetItem->nCostAdd);
        }
        break;
    case ITEMQUALITY_RARE:
    case ITEMQUALITY_LEVELED:
        for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS; ++nSlot)
        {
            sAddMagicAffixCost(tPricing, anSums, tItemData.wMagicPrefix[nSlot]);
            sAddMagicAffixCost(tPricing, anSums, tItemData.wMagicSuffix[nSlot]);
        }
        sAddStatCosts(tPricing, anSums);
        break;
    case ITEMQUALITY_UNIQUE:
        // A unique item with a row is priced by that row. Without one it falls through and is
        // priced like a magic item, by its first affix pair and its stats.
        if (const SUNIQUEITEMSTATS* ptUnique = DataTablesGetUniqueItemStats(tItemData.nFileIndex))
        {
            sAddRowCost(tPricing, anSums, ptUnique->nCostMult, ptUnique->nCostAdd);
            break;
        }
        [[fallthrough]];
    case ITEMQUALITY_MAGIC:
        sAddMagicAffixCost(tPricing, anSums, tItemData.wMagicPrefix[0]);
        sAddMagicAffixCost(tPricing, anSums, tItemData.wMagicSuffix[0]);
        sAddStatCosts(tPricing, anSums);
        break;
    default:
        break;
    }
    // The automatic affix reaches the prices here even for qualities that have no case of their
    // own.
    sAddSums(tPricing, anSums);
}

// The base values by the kind of item; the first kind that applies.
void sSetBaseValues(SPRICING& tPricing, int32_t nDifficulty, int32_t nQuantity)
{
    const HUNIT hItem = tPricing.hItem;
    const int32_t nCost = tPricing.ptRow->nCost;
    PRICES& anPrice = tPricing.anPrice;
    // An ear has no repair price, and its cost grows with the level stored on it: level 30 at cost
    // 10 gives 300.
    if (ITEMSCheckItemFlag(hItem, ITEMFLAG_EAR, __LINE__, __FILE__) != 0)
    {
        const int32_t nValue = sMul(ITEMSGetEarLevel(hItem), nCost);
        anPrice = {nValue, nValue, 0};
    }
    else if (ITEMSIsA(hItem, ITEMTYPE_BODY_PART) != 0)
    {
        // For body parts the file index is a monster class. One outside the table counts as level
        // 0, which leaves just the item's cost; level 25 with cost 30 gives 8 * 25 + 30 = 230.
        const int32_t nClass = sRequireItemData(hItem)->nFileIndex;
        const int32_t nLevelDifficulty = std::clamp(nDifficulty, 0, NUM_DIFFICULTIES - 1);
        const int32_t nLevel =
            nClass >= 0 && nClass < sgtDataTables.nMonsterStats && sgtDataTables.ptMonsterStats
                ? sgtDataTables.ptMonsterStats[nClass].nLevel[nLevelDifficulty]
                : 0;
        const int32_t nValue = sgcnBodyPartLevelCost * nLevel + nCost;
        anPrice = {nValue, nValue, 0};
    }
    else if (ITEMSIsA(hItem, ITEMTYPE_TOME) != 0)
    {
        // The first suffix slot picks the book row. The quantity goes into the price here, so the
        // later quantity step leaves tomes out.
        const SBOOKITEMMODS* ptBookMods = DataTablesGetBookMods(sRequireItemData(hItem)->wMagicSuffix[0]);
        PALU_ASSERT(ptBookMods);
        const int32_t nValue = sMul(nQuantity, ptBookMods->nCostPerCharge) + nCost;
        anPrice = {nValue, nValue, 0};
    }
    else if (sHasQuiver(tPricing.ptType))
    {
        // Quiver costs count per 1024 pieces: cost 2048 with 250 pieces gives 500. Dividing after
        // the product keeps small amounts from vanishing. The repair price is that of a full
        // stack.
        const int32_t nValue = sMul(nCost, nQuantity) / sgcnScale;
        anPrice = {nValue, nValue, sMul(nCost, sMaxStackOf(hItem, tPricing.ptRow)) / sgcnScale};
    }
    else
    {
        anPrice = {nCost, nCost, nCost};
        if (tPricing.ptRow->nStackable != 0)
        {
            // The lower bound of 1 protects the division in sAddSums from a row without a stack
            // size.
            tPricing.nStackDivisor =
                std::clamp(tPricing.ptRow->nMaxStack + StatsGetUnitStat(hItem, STAT_MAX_STACK_BONUS, 0), 1,
                           ITEMS_MAX_STACK_LIMIT);
        }
    }
    const int32_t nMaxAc = tPricing.ptRow->nMaxAc;
    // Armour replaces the values set above with a share by its base defence: cost 1000 with
    // defence 45 of at most 50 gives 900. The test for a maximum of 0 also guards the division.
    if (ITEMSIsA(hItem, ITEMTYPE_ANY_ARMOR) != 0 && nMaxAc != 0 && nMaxAc - tPricing.ptRow->nMinAc + 1 != 0)
    {
        const int32_t nValue = sMul(nCost, StatsGetUnitBaseStat(hItem, STAT_DEFENSE, 0)) / nMaxAc;
        anPrice = {nValue, nValue, nValue};
    }
}

// The repair share of lost durability.
void sApplyDurability(SPRICING& tPricing)
{
    const HUNIT hItem = tPricing.hItem;
    // Quivers and throwables are charged by pieces, not by wear, so their repair price passes
    // through unchanged.
    if (sHasQuiver(tPricing.ptType) || (tPricing.ptType != nullptr && tPricing.ptType->nThrowable != 0) ||
        !ITEMSHasDurability(hItem))
    {
        return;
    }
    int32_t& nRepair = tPricing.anPrice[PRICE_REPAIR];
    const int32_t nDurability = StatsGetUnitStat(hItem, STAT_DURABILITY, 0);
    const int32_t nMax = StatsGetMaxDurability(hItem);
    if (nDurability >= nMax)
    {
        nRepair = 0;
    }
    else if (StatsGetUnitStat(hItem, STAT_DURABILITY_REPLENISH_RATE, 0) != 0)
    {
        // An item that restores itself is free while at most one point is missing. Beyond that the
        // charge is fixed: with maximum 40 and price 800 it is 780, however much is lost.
        nRepair = nDurability < nMax - 1 ? sMul(nMax - 1, nRepair) / nMax : 0;
    }
    else
    {
        // Only the missing share is paid: 10 of 40 left at price 800 costs 30 * 800 / 40 = 600.
        nRepair = sMul(nMax - nDurability, nRepair) / nMax;
    }
}

// The town character's multipliers and its quest bonuses.
void sApplyNpc(SPRICING& tPricing, const SNPCSTATS* ptNpcStats, HQUESTRECORD hQuestRecord)
{
    PRICES& anPrice = tPricing.anPrice;
    const auto sApply = [&anPrice](int32_t nSell, int32_t nBuy, int32_t nRepair)
    {
        // The names take the town character's side, the prices the player's: the character's sell
        // multiplier goes to what the player pays, the buy multiplier to what the player gets.
        const std::array<int32_t, NUM_PRICES> anMult = {nSell, nBuy, nRepair};
        for (int nPrice = 0; nPrice < NUM_PRICES; ++nPrice)
        {
            // Here each price is its own decider, so a large buy price does not change how a small
            // repair price is rounded.
            anPrice[nPrice] = sScaled(anPrice[nPrice], anMult[nPrice], sgcnScale, anPrice[nPrice]);
        }
    };
    sApply(ptNpcStats->nSellMult, ptNpcStats->nBuyMult, ptNpcStats->nRepMult);
    // Quest multipliers compound on the prices already scaled above. Without a quest record the
    // loop does not run.
    for (int nBonus = 0; nBonus < NPC_QUEST_BONUSES && hQuestRecord != nullptr; ++nBonus)
    {
        const int32_t nQuest = ptNpcStats->nQuestFlag[nBonus];
        // Quest 0 marks an unused bonus slot. A reward still waiting counts the same as a
        // completed quest.
        if (nQuest != 0 && (QuestRecordGetFlag(hQuestRecord, nQuest, QUESTFLAG_COMPLETED) != 0 ||
                            QuestRecordGetFlag(hQuestRecord, nQuest, QUESTFLAG_REWARD_DUE) != 0))
        {
            sApply(ptNpcStats->nQuestSellMult[nBonus], ptNpcStats->nQuestBuyMult[nBonus],
                   ptNpcStats->nQuestRepMult[nBonus]);
        }
    }
}

// What refilling the spent charges of the item's charged skills costs.
int32_t sRechargeCost(HUNIT hItem)
{
    const SCHARGES tCharges = sGetCharges(hItem);
    int32_t nTotal = 0;
    for (int32_t nEntry = 0; nEntry < tCharges.nCount; ++nEntry)
    {
        const SSTATENTRY& tEntry = tCharges.atEntries[nEntry];
        const int32_t nCharges = sCharges(tEntry.nValue);
        const int32_t nMax = sMaxCharges(tEntry.nValue);
        const int32_t nParam = StatsKeyGetParam(tEntry.nKey);
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(sSkillOfParam(nParam));
        // This test also skips a maximum of 0, which would otherwise divide by zero below.
        if (nCharges >= nMax || ptSkill == nullptr)
        {
            continue;
        }
        // A level 3 skill with required level 12 gives 3 + 4 + 2 = 9, so the base is 90000. With
        // multiplier 1024 and no addend the large form makes it 87 * 1024 = 89088, and 5 spent
        // charges of 20 cost 22272.
        const int32_t nLevel = sLevelOfParam(nParam) + 2 * (ptSkill->nReqLevel / 6) + 2;
        const int32_t nBase = sMul(nLevel, 10000);
        const int32_t nFull = sScaled(nBase, ptSkill->nCostMult, sgcnScale, nBase) + ptSkill->nCostAdd;
        nTotal += sMul(nMax - nCharges, nFull) / nMax;
    }
    return nTotal;
}

// The gamble price of the item's normal base, before the reduction.
int32_t sGamblePrice(HUNIT hPlayer, HUNIT hItem, int32_t nPercent)
{
    const SITEMSTATS* ptNormal = DataTablesGetItemStatsByCode(ITEMSGetNormalCode(hItem), nullptr);
    PALU_ASSERT(ptNormal);
    // Items of this version take the row's gamble cost as it is, without the player's percentage.
    if (sRequireItemData(hItem)->wVersion == ITEMS_PRE_EXPANSION_VERSION)
    {
        return ptNormal->nGambleCost;
    }
    // Rings and amulets use the fixed gamble cost, reduced by the percentage; the level formula
    // below is for other items.
    if (ptNormal->dwCode == sgcdwRingCode || ptNormal->dwCode == sgcdwAmuletCode)
    {
        return sReduce(ptNormal->nGambleCost, nPercent);
    }
    const int32_t nPlayerLevel = StatsGetUnitStat(hPlayer, STAT_LEVEL, 0);
    // Uses the middle of the stack range, and at least 1 so that an item without stack sizes keeps
    // its cost.
    const int32_t nStack = std::max((ptNormal->nMaxStack + ptNormal->nMinStack) / 2, 1);
    const int32_t nNormalCost = sMul(ptNormal->nCost, nStack);
    struct SUPGRADE
    {
        int32_t nChance;
        int32_t nCost;
    };
    const auto sUpgrade = [nPlayerLevel](uint32_t dwCode, int32_t nPerLevel)
    {
        const SITEMSTATS* ptUpgrade = dwCode != 0 && dwCode != sgcdwNoUpgradeCode
                                          ? DataTablesGetItemStatsByCode(dwCode, nullptr)
                                          : nullptr;
        if (ptUpgrade == nullptr)
        {
            return SUPGRADE{0, 0};
        }
        // The chance starts at 1 in 10000 on reaching the upgrade's level and grows per level
        // above it: player 40, upgrade 30 and 50 per level give 501. Below that level it is 0.
        const int32_t nChance =
            nPlayerLevel >= ptUpgrade->nLevel ? nPerLevel * (nPlayerLevel - ptUpgrade->nLevel) + 1 : 0;
        return SUPGRADE{nChance, ptUpgrade->nCost};
    };
    const SUPGRADE tUber = sUpgrade(ptNormal->dwUberCode, sgcnUberChance);
    const SUPGRADE tUltra = sUpgrade(ptNormal->dwUltraCode, sgcnUltraChance);
    // The average cost weighted by chance: with chance 501 for an upgrade costing 5000, no second
    // upgrade and a normal cost of 1000, this is 12004000 / 10000 = 1200.
    const int32_t nWorth = (sMul(sgcnChanceBase - tUber.nChance - tUltra.nChance, nNormalCost) +
                            sMul(tUber.nChance, tUber.nCost) + sMul(tUltra.nChance, tUltra.nCost)) /
                           sgcnChanceBase;
    const int32_t nLevel = std::max(nPlayerLevel, sgcnMinGambleLevel);
    const int32_t nBaseLevel = ptNormal->nLevel;
    // Player level 40 and base level 20 give 0 - 10 + 40 = 30. Base levels above 45 win back part
    // of what the half-level term takes away.
    const int32_t nLevelTerm = std::max(nBaseLevel - 45, 0) - nBaseLevel / 2 + nLevel;
    const int32_t nValue = nWorth + sMul(250, nLevelTerm) / 3;
    // Continuing with worth 1200 and level term 30, the value is 1200 + 2500 = 3700. The factor is
    // 81 / 3 + 20 = 47, and 3700 * 47 / 15 gives 11593 before the reduction.
    return sReduce(sMul(nValue, (2 * nLevel + 1) / 3 + 20) / 15, nPercent);
}

// The durability rule of the repair service: a full one still counts.
bool sWornItemWantsRepair(HUNIT hItem)
{
    const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
    const SITEMTYPESTATS* ptType = ptRow != nullptr ? DataTablesGetItemTypeStats(ptRow->nType) : nullptr;
    // ITEMSCheckRepairNeeded also accepts undamaged items with durability, so the actual loss is
    // compared here.
    if (ITEMSCheckRepairNeeded(hItem) && ITEMSHasDurability(hItem) &&
        StatsGetUnitStat(hItem, STAT_DURABILITY, 0) != StatsGetMaxDurability(hItem))
    {
        return true;
    }
    // A non-null type implies a non-null row, so reading ptRow is covered by the first test.
    // Throwable stacks count once pieces are missing.
    if (ptType != nullptr && ptType->nRepair != 0 && ITEMSIsThrowable(hItem) && ptRow->nStackable != 0 &&
        !ITEMSIsEthereal(hItem) && StatsGetUnitStat(hItem, STAT_QUANTITY, 0) < sMaxStackOf(hItem, ptRow))
    {
        return true;
    }
    return sHasSpentCharges(hItem);
}

} // namespace

int32_t ITEMSGetTradePrice(HUNIT hPlayer, HUNIT hItem, int32_t nDifficulty, HQUESTRECORD hQuestRecord,
                           int32_t nNpcClass, int32_t nKind)
{
    if (hPlayer == nullptr || hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM)
    {
        return ITEMS_NO_PRICE;
    }
    // Checked before the start-item rule, so a repair that is not possible answers 0 rather than
    // 1.
    if (nKind == ITEMTRADE_REPAIR && !ITEMSCheckRepairNeeded(hItem))
    {
        return 0;
    }
    if (ITEMSCheckItemFlag(hItem, ITEMFLAG_STARTITEM, __LINE__, __FILE__) != 0)
    {
        return 1;
    }
    // At least 1, so items without a quantity keep their price when it is multiplied in.
    const int32_t nQuantity = std::max(StatsGetUnitStat(hItem, STAT_QUANTITY, 0), 1);
    // The cap of 99 leaves part of the price to pay. There is no lower bound.
    const int32_t nPercent =
        std::min(StatsGetUnitStat(hPlayer, STAT_PRICE_REDUCTION_PERCENT, 0), sgcnMaxReduction);
    if (nKind == ITEMTRADE_GAMBLE)
    {
        // Gambling returns before the town character is looked up, so neither difficulty nor quest
        // bonuses affect it.
        return std::max(sGamblePrice(hPlayer, hItem, nPercent), 1);
    }

    SPRICING tPricing{};
    tPricing.hItem = hItem;
    tPricing.ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
    PALU_ASSERT(tPricing.ptRow);
    tPricing.ptType = DataTablesGetItemTypeStats(tPricing.ptRow->nType);
    tPricing.nStackDivisor = 1;
    // Must run before the steps below: they scale these values, and it may also change the stack
    // divisor.
    sSetBaseValues(tPricing, nDifficulty, nQuantity);

    const SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    const int32_t nQuality = ptItemData != nullptr ? ptItemData->nQuality : 0;
    const bool bMagicOrBetter = nQuality >= ITEMQUALITY_MAGIC && nQuality <= ITEMQUALITY_NAMED;
    const bool bIdentified = ITEMSCheckItemFlag(hItem, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) != 0;
    // Low to high quality items, or items without data, get their skill bonus before the affix
    // costs and even when unidentified. Magic and better get it after them and only once
    // identified. The order shows in the result, as each step scales the prices it finds.
    if (ptItemData == nullptr || (nQuality >= ITEMQUALITY_LOW && nQuality <= ITEMQUALITY_HIQUALITY))
    {
        sAddSkillBonus(tPricing);
    }
    if (bIdentified && ptItemData != nullptr)
    {
        sAddAffixCosts(tPricing, *ptItemData);
        if (bMagicOrBetter)
        {
            sAddSkillBonus(tPricing);
        }
    }
    PRICES& anPrice = tPricing.anPrice;
    for (HUNIT hSocketed = hItem->ptInventory != nullptr ? INVENTORYGetFirstItem(hItem->ptInventory)
                                                         : nullptr;
         hSocketed != nullptr; hSocketed = INVENTORYGetNextItem(hSocketed))
    {
        const SITEMSTATS* ptSocketed = DataTablesGetItemStats(UnitGetClass(hSocketed));
        // Half the plain cost of a socketed item goes to all three prices; its own affixes and
        // stats are not priced separately here.
        const int32_t nShare = ptSocketed != nullptr ? ptSocketed->nCost / 2 : 0;
        for (int32_t& nPrice : anPrice)
        {
            nPrice += nShare;
        }
    }
    const bool bEthereal = ITEMSIsEthereal(hItem) != 0;
    if (bEthereal)
    {
        anPrice[PRICE_SELL] /= 4;
    }
    if (ITEMSGetClassRestriction(hItem) != ITEMS_NO_CLASS)
    {
        // The two cuts add up: an ethereal item bound to a class sells for a sixteenth, 1600
        // becoming 100.
        anPrice[PRICE_SELL] /= 4;
    }
    if (nKind == ITEMTRADE_SELL && bEthereal && ITEMSHasDurability(hItem) &&
        StatsGetUnitStat(hItem, STAT_DURABILITY, 0) <= 0)
    {
        // The price stays 0 through the multipliers below, and the final minimum makes it 1.
        anPrice[PRICE_SELL] = 0;
    }
    if (nKind == ITEMTRADE_REPAIR)
    {
        sApplyDurability(tPricing);
    }

    const SNPCSTATS* ptNpcStats = DataTablesFindNpcStats(nNpcClass);
    PALU_ASSERT(ptNpcStats);
    sApplyNpc(tPricing, ptNpcStats, hQuestRecord);

    // Tomes and quivers already have their quantity in the base value; multiplying again would
    // count it twice.
    if (ITEMSIsA(hItem, ITEMTYPE_TOME) == 0 && !sHasQuiver(tPricing.ptType))
    {
        anPrice[PRICE_BUY] = sMul(anPrice[PRICE_BUY], nQuantity);
        if (tPricing.ptRow->nStackable != 0 && ITEMSCheckRepairNeeded(hItem))
        {
            const int32_t nMaxStack = sMaxStackOf(hItem, tPricing.ptRow);
            anPrice[PRICE_REPAIR] =
                nQuantity < nMaxStack && StatsGetUnitStat(hItem, STAT_QUANTITY_REPLENISH_RATE, 0) == 0
                    ? sMul(nMaxStack - nQuantity, anPrice[PRICE_REPAIR])
                    : 0;
            // With 60 of 80 pieces and both piece prices at 5, the repair is 20 * 5 = 100 and the
            // sale 400 - 100 = 300. A stack that refills itself has no repair cost and so sells as
            // a full one.
            anPrice[PRICE_SELL] = sMul(nMaxStack, anPrice[PRICE_SELL]) - anPrice[PRICE_REPAIR];
        }
        else
        {
            anPrice[PRICE_SELL] = sMul(anPrice[PRICE_SELL], nQuantity);
        }
    }
    if (nKind == ITEMTRADE_REPAIR && !bEthereal)
    {
        // Added after the town character's multipliers, so they do not scale it; the player's
        // percentage below still does.
        anPrice[PRICE_REPAIR] += sRechargeCost(hItem);
    }
    // The cap applies to the whole stack, not to a piece, since the quantity is already in.
    anPrice[PRICE_SELL] =
        std::min(anPrice[PRICE_SELL], ptNpcStats->nMaxBuy[std::clamp(nDifficulty, 0, NUM_DIFFICULTIES - 1)]);

    int32_t nPrice = 0;
    switch (nKind)
    {
    case ITEMTRADE_SELL:
        nPrice = anPrice[PRICE_SELL];
        break;
    case ITEMTRADE_REPAIR:
        // The percentage lowers what the player pays, for repairs and purchases; the sell price is
        // left alone. Unknown kinds are treated as buying.
        nPrice = sReduce(anPrice[PRICE_REPAIR], nPercent);
        break;
    default:
        nPrice = sReduce(anPrice[PRICE_BUY], nPercent);
        break;
    }
    // Even a repair that came to 0, such as for full durability, answers 1 here, so a caller
    // adding up repairs has to filter undamaged items first.
    return std::max(nPrice, 1);
}

BOOL ITEMSCheckRepairNeeded(HUNIT hItem)
{
    if (ITEMSGetItemData(hItem) == nullptr ||
        ITEMSCheckItemFlag(hItem, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) == 0 ||
        ITEMSIsEthereal(hItem) != 0)
    {
        return 0;
    }
    // Spent charges are tested before the item type, so they count even for types that cannot be
    // repaired.
    if (sHasSpentCharges(hItem))
    {
        return 1;
    }
    const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
    const SITEMTYPESTATS* ptType = ptRow != nullptr ? DataTablesGetItemTypeStats(ptRow->nType) : nullptr;
    if (ptType == nullptr || ptType->nRepair == 0)
    {
        return 0;
    }
    if (ITEMSIsThrowable(hItem) && ptRow->nStackable != 0)
    {
        // Answers for the kind of item, not its state: a full throwable stack gets 1 as well, and
        // the same holds for durability below.
        return 1;
    }
    return ITEMSHasDurability(hItem) ? 1 : 0;
}

int32_t ITEMSGetRepairAllCost(void* pContext, HUNIT hUnit, int32_t nNpcClass, int32_t nDifficulty,
                              HQUESTRECORD hQuestRecord, PFNREPAIRITEM pfnCallback)
{
    if (hUnit == nullptr || hUnit->ptInventory == nullptr)
    {
        return 0;
    }
    int32_t nTotal = 0;
    for (int nBodyLoc = 0; nBodyLoc < sgcnNumBodyLocations; ++nBodyLoc)
    {
        const HUNIT hItem = INVENTORYGetBodyItemByLocation(hUnit->ptInventory, nBodyLoc);
        // Without this filter undamaged items would each add the minimum price of 1.
        if (hItem == nullptr || !sWornItemWantsRepair(hItem))
        {
            continue;
        }
        nTotal += ITEMSGetTradePrice(hUnit, hItem, nDifficulty, hQuestRecord, nNpcClass, ITEMTRADE_REPAIR);
        if (pfnCallback != nullptr)
        {
            // Called after the price is taken, so a callback that changes the item does not alter
            // the cost already counted for it.
            pfnCallback(pContext, hItem, hUnit);
        }
    }
    return nTotal;
}

BOOL ITEMSHasChargedSkills(HUNIT hItem, BOOL* pbFull)
{
    // Set before the search, so an item without charged skills answers 0 with *pbFull at 1; the
    // flag has to be read together with the answer.
    if (pbFull != nullptr)
    {
        *pbFull = 1;
    }
    const SCHARGES tCharges = sGetCharges(hItem);
    if (tCharges.nCount == 0)
    {
        return 0;
    }
    if (pbFull != nullptr && sHasSpentCharges(hItem))
    {
        *pbFull = 0;
    }
    return 1;
}
