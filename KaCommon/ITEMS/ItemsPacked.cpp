// Packed stat values: the unpacking and evaluation of values that keep more
// than one number in one stat.
#include "KaCommon/ITEMS/ItemsPacked.h"

#include <cstdlib>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Splits and builds stat words that hold several numbers, works out by-time values, and finds or
// updates charged skills on items. The skill unpackers share one bit-field reader; the chance and
// charge forms take their skill and level from the level form. Finding and setting charges build
// the same stat parameter and run the same search, the item's own lists before its socketed items,
// stopping at the first non-zero value. The setter then rewrites the low byte of that value in the
// list where it was found.
constexpr uint32_t sgcByTimeFieldMask = (1u << ITEM_BYTIME_VAL_BITS) - 1;
constexpr int32_t sgcByTimeBias = 256;
constexpr int32_t sgcDegreesPerPeriod = 90;
constexpr int32_t sgcAngleStep = 15;
constexpr int32_t sgcHalfDay = 180;
constexpr int32_t sgcLastAngle = 359;

} // namespace

int32_t ITEMSGetByTimeValue(int32_t nValue, int32_t /*nIgnored*/, int32_t nAngle, int32_t* pnPeriod,
                            int32_t* pnMin, int32_t* pnMax)
{
    const auto dwValue = static_cast<uint32_t>(nValue);
    const int32_t nPeriod = static_cast<int32_t>(dwValue & 0x3);
    // The bias keeps the stored field unsigned while the value may be negative: 0..1023 in the
    // word means -256..767 here.
    const int32_t nMin = static_cast<int32_t>((dwValue >> 2) & sgcByTimeFieldMask) - sgcByTimeBias;
    const int32_t nMax =
        static_cast<int32_t>((dwValue >> (2 + ITEM_BYTIME_VAL_BITS)) & sgcByTimeFieldMask) - sgcByTimeBias;
    if (pnPeriod != nullptr)
    {
        *pnPeriod = nPeriod;
    }
    if (pnMin != nullptr)
    {
        *pnMin = nMin;
    }
    if (pnMax != nullptr)
    {
        *pnMax = nMax;
    }
    // Distance from the peak, rounded to the nearest step of 15 degrees.
    const int64_t nAway = std::llabs(static_cast<int64_t>(nAngle) - nPeriod * sgcDegreesPerPeriod);
    // Adding 7 before the whole division rounds to the nearest step: 7 degrees away becomes 0, 8
    // becomes 15.
    int64_t nDistance = (nAway + sgcAngleStep / 2) / sgcAngleStep * sgcAngleStep;
    if (nDistance < 1)
    {
        nDistance = 0;
    }
    else if (nDistance >= sgcLastAngle)
    {
        // A distance of 353 rounds up to 360 and is held at 359, which the fold below turns into
        // 1, just beside the peak.
        nDistance = sgcLastAngle;
    }
    if (nDistance > sgcHalfDay)
    {
        // Past half a day the shorter way round counts. With period 3 the peak is 270, so angle 0
        // is 270 away and folds to 90.
        nDistance = 2 * sgcHalfDay - nDistance;
    }
    // Period 1 with minimum 0 and maximum 100 gives 100 at angle 90, 50 at angle 0 (100 - 100 * 90
    // / 180) and 0 at angle 270.
    return static_cast<int32_t>(nMax - (static_cast<int64_t>(nMax) - nMin) * nDistance / sgcHalfDay);
}

// ---------------------------------------------------------------------------
// Skill values
// ---------------------------------------------------------------------------

namespace
{

constexpr uint32_t sBitField(int32_t nPacked, int nShift, int nBits)
{
    // The unsigned cast makes the right shift bring in zeros, so a negative word still gives a
    // plain field. nBits must stay below 32 for the mask shift to be defined.
    return (static_cast<uint32_t>(nPacked) >> nShift) & ((1u << nBits) - 1);
}

void sStore(int32_t* pnOut, uint32_t dwValue)
{
    if (pnOut != nullptr)
    {
        *pnOut = static_cast<int32_t>(dwValue);
    }
}

constexpr int sgcLevelShift = ITEMS_SKILL_BITS;
// Bit 14 starts both the chance and the remaining charges. Nothing in the word tells the two
// layouts apart, so the caller has to pick the unpacker that fits the stat.
constexpr int sgcChanceShift = ITEMS_SKILL_BITS + ITEMS_SKILL_LEVEL_BITS;
constexpr int sgcMaxChargesShift = sgcChanceShift + ITEMS_CHARGES_BITS;

} // namespace

int32_t ITEMSUnpackSkillLevel(int32_t nPacked, int32_t* pnSkill, int32_t* pnLevel)
{
    // A word of 1590 is level 3 (1590 >> 9) and skill 54 (the low nine bits).
    const uint32_t dwLevel = sBitField(nPacked, sgcLevelShift, ITEMS_SKILL_LEVEL_BITS);
    sStore(pnSkill, sBitField(nPacked, 0, ITEMS_SKILL_BITS));
    sStore(pnLevel, dwLevel);
    return static_cast<int32_t>(dwLevel);
}

int32_t ITEMSUnpackSkillChance(int32_t nPacked, int32_t* pnSkill, int32_t* pnLevel, int32_t* pnChance)
{
    const uint32_t dwChance = sBitField(nPacked, sgcChanceShift, ITEMS_SKILL_CHANCE_BITS);
    ITEMSUnpackSkillLevel(nPacked, pnSkill, pnLevel);
    sStore(pnChance, dwChance);
    return static_cast<int32_t>(dwChance);
}

int32_t ITEMSUnpackChargedSkill(int32_t nPacked, int32_t* pnSkill, int32_t* pnLevel, int32_t* pnCharges,
                                int32_t* pnMaxCharges)
{
    // The answer is the maximum, not the remaining charges; those come out only through pnCharges.
    const uint32_t dwMaxCharges = sBitField(nPacked, sgcMaxChargesShift, ITEMS_CHARGES_BITS);
    ITEMSUnpackSkillLevel(nPacked, pnSkill, pnLevel);
    sStore(pnCharges, sBitField(nPacked, sgcChanceShift, ITEMS_CHARGES_BITS));
    sStore(pnMaxCharges, dwMaxCharges);
    return static_cast<int32_t>(dwMaxCharges);
}

void ITEMSUnpackSkillTab(int32_t nPacked, int32_t* pePlayer, int32_t* pnTab, int32_t* pnLevel)
{
    // The writes below have no null checks, unlike sStore, so this assertion is the precondition
    // for them.
    PALU_ASSERT(pePlayer && pnTab && pnLevel);
    // Class and tab share one number: 7 is class 2, tab 1, as 7 / 3 = 2 with 1 left over.
    const uint32_t dwTab = sBitField(nPacked, 0, ITEMS_SKILLTAB_BITS);
    *pePlayer = static_cast<int32_t>(dwTab / ITEMS_SKILLTABS_PER_CLASS);
    *pnTab = static_cast<int32_t>(dwTab % ITEMS_SKILLTABS_PER_CLASS);
    *pnLevel = static_cast<int32_t>(sBitField(nPacked, ITEMS_SKILLTAB_BITS, ITEMS_SKILL_LEVEL_BITS));
}

// The packers add in unsigned arithmetic so that fields too wide for their
// bits give a defined (if meaningless) word instead of an overflow.
int32_t ITEMSPackSkillLevel(int32_t nSkill, int32_t nLevel)
{
    // A field that is too wide carries into its neighbour: skill 512 with level 1 gives 1024,
    // which unpacks as skill 0, level 2.
    return static_cast<int32_t>(static_cast<uint32_t>(nSkill) +
                                (static_cast<uint32_t>(nLevel) << sgcLevelShift));
}

int32_t ITEMSPackSkillChance(int32_t nSkill, int32_t nLevel, int32_t nChance)
{
    return static_cast<int32_t>(static_cast<uint32_t>(ITEMSPackSkillLevel(nSkill, nLevel)) +
                                (static_cast<uint32_t>(nChance) << sgcChanceShift));
}

int32_t ITEMSPackSkillTab(int32_t ePlayer, int32_t nTab, int32_t nLevel)
{
    // Class 2, tab 1, level 3 gives 96 + 6 + 1 = 103, which ITEMSUnpackSkillTab splits back into
    // the same three.
    return static_cast<int32_t>((static_cast<uint32_t>(nLevel) << ITEMS_SKILLTAB_BITS) +
                                static_cast<uint32_t>(ePlayer) * ITEMS_SKILLTABS_PER_CLASS +
                                static_cast<uint32_t>(nTab));
}

// ---------------------------------------------------------------------------
// Charged skills
// ---------------------------------------------------------------------------

namespace
{

// Item property lists carry this flag (the item's own properties, rune words, set bonuses).
constexpr uint32_t sgcItemListFlag = 0x40;
// A charged-skill value holds its maximum above the low byte; 0x10000 and more is not one.
constexpr int32_t sgcChargesMask = 0xFF;
constexpr int32_t sgcFirstMaxCharge = 0x100;
constexpr int32_t sgcChargedValueLimit = 0x10000;

int32_t sChargedSkillParam(int32_t nSkill, int32_t nLevel)
{
    const uint32_t dwSkill = static_cast<uint32_t>(nSkill) << sgtDataTables.nStatParamBits;
    // The mask keeps a large level out of the skill bits. Shift and mask come from the loaded
    // tables, so those must be ready first. With a shift of 6 and a mask of 63, skill 10 at level
    // 5 is 645.
    return static_cast<int32_t>(dwSkill + (static_cast<uint32_t>(nLevel) & sgtDataTables.dwStatParamMask));
}

// The first list of the unit (flag 0x40, chain order) whose charged-skill
// stat of the parameter is not 0; its value goes to *pnValue.
SSTATLIST* sFindChargedList(HUNIT hUnit, int32_t nParam, int32_t* pnValue)
{
    for (SSTATLIST* ptList = StatsGetListByFlags(hUnit, sgcItemListFlag); ptList != nullptr;
         ptList = StatsGetNextListByFlags(ptList, sgcItemListFlag))
    {
        const int32_t nValue = StatsGetListStat(ptList, STAT_CHARGED_SKILL, nParam);
        // A value of 0 counts as not there, and *pnValue is left alone when nothing is found.
        if (nValue != 0)
        {
            *pnValue = nValue;
            return ptList;
        }
    }
    return nullptr;
}

// The item's own lists first, then those of its socketed items in list order.
SSTATLIST* sFindChargedListOfItem(HUNIT hItem, int32_t nParam, int32_t* pnValue)
{
    SSTATLIST* ptList = sFindChargedList(hItem, nParam, pnValue);
    if (ptList != nullptr || hItem->ptInventory == nullptr)
    {
        return ptList;
    }
    // The search goes one level down and does not enter the inventories of the socketed items.
    for (HUNIT hSocketed = INVENTORYGetFirstItem(hItem->ptInventory); hSocketed != nullptr;
         hSocketed = INVENTORYGetNextItem(hSocketed))
    {
        ptList = sFindChargedList(hSocketed, nParam, pnValue);
        if (ptList != nullptr)
        {
            return ptList;
        }
    }
    return nullptr;
}

bool sIsItem(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_ITEM;
}

} // namespace

BOOL ITEMSFindChargedSkill(HUNIT hItem, int32_t nSkill, int32_t nLevel, int32_t* pnCharges,
                           SSTATLIST** pptList)
{
    // Outputs are cleared before the checks so that a failed call leaves no stale charges or list
    // behind.
    if (pnCharges != nullptr)
    {
        *pnCharges = 0;
    }
    if (pptList != nullptr)
    {
        *pptList = nullptr;
    }
    if (!sIsItem(hItem) || nSkill < 0 || nSkill >= sgtDataTables.nSkillStats || nLevel < 1 ||
        nLevel > ITEMS_CHARGED_SKILL_MAX_LEVEL)
    {
        return 0;
    }
    int32_t nValue = 0;
    // Found does not mean usable: a value of 0x0A00 (ten at most, none left) is not 0, so the
    // answer is 1 with 0 charges.
    SSTATLIST* ptList = sFindChargedListOfItem(hItem, sChargedSkillParam(nSkill, nLevel), &nValue);
    if (ptList == nullptr)
    {
        return 0;
    }
    if (pnCharges != nullptr)
    {
        *pnCharges = nValue & sgcChargesMask;
    }
    if (pptList != nullptr)
    {
        *pptList = ptList;
    }
    return 1;
}

BOOL ITEMSSetChargedSkillCharges(HUNIT hItem, int32_t nSkill, int32_t nLevel, int32_t nCharges)
{
    if (!sIsItem(hItem))
    {
        return 0;
    }
    const int32_t nParam = sChargedSkillParam(nSkill, nLevel);
    int32_t nValue = 0;
    SSTATLIST* ptList = sFindChargedListOfItem(hItem, nParam, &nValue);
    // Negative values fail the first bound too, so the maximum taken below lies in 1..255.
    if (ptList == nullptr || nValue < sgcFirstMaxCharge || nValue >= sgcChargedValueLimit)
    {
        return 0;
    }
    const int32_t nMaxCharges = nValue >> 8;
    // Capping at the maximum also keeps the new count within the low byte, so it cannot carry into
    // the maximum.
    const int32_t nNewCharges = nCharges < 0 ? 0 : (nCharges > nMaxCharges ? nMaxCharges : nCharges);
    // Asking for 12 on 0x0A03 stores 0x0A0A. As the maximum is at least 1, the stored value is not
    // 0 and later searches still find it, even with no charges left. The list may belong to a
    // socketed item, while hItem stays the outer one.
    StatsSetListStatCheckedEx(ptList, STAT_CHARGED_SKILL, (nValue & ~sgcChargesMask) + nNewCharges, nParam,
                              hItem);
    return 1;
}
