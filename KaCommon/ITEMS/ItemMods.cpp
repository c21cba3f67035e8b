// Property entries turned into stats: the property functions that the
// properties table names for items of the current form, the fixed stat
// modifier chart of version-0 items, the rolls, the damage rules and the
// item formula evaluator.
#include "KaCommon/ITEMS/ItemMods.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Properties.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/Stats/StatsInternal.h"

namespace
{

// The by-time stat of a step with this bit set is refused.
constexpr int32_t sgcByTimeRefusedStat = 0x8000;
// Added to both ends of a by-time range so that a negative end fits an unsigned field: -10 is
// stored as 246, and -256 is the lowest value that fits.
constexpr int32_t sgcByTimeBias = 256;
constexpr int32_t sgcByTimeMaxPeriod = 3;
// The period takes bits 0 and 1 and the maximum starts at bit 12, which leaves ten bits for the
// minimum between them.
constexpr int32_t sgcByTimeMinShift = 2;
constexpr int32_t sgcByTimeMaxShift = 12;
// The maximum charges when the entry's minimum is 0, which names no count.
constexpr int32_t sgcChargesDefault = 5;
// Keeps the maximum and the current charges in one byte each, since the stat value holds the
// maximum shifted up by 8 with the current count below it.
constexpr int32_t sgcChargesMax = 255;
constexpr int32_t sgcChargesShift = 8;
constexpr int32_t sgcEventSkillLevelBits = 6; // level bits of a skill-on-event parameter
// Stands in for the level cap of a skill whose row has a maximum level below 1.
constexpr int32_t sgcDefaultSkillLevelCap = 20;
constexpr int32_t sgcLevelsPerSkillLevel = 4;
// The upper end of the item levels over which a negative entry maximum spreads the skill levels.
constexpr int32_t sgcTopLevel = 99;
constexpr int32_t sgcFunc11DefaultValue = 5;
// Function 10 numbers tabs in steps of 8 per class in the stat parameter, while the entry counts
// them without gaps.
constexpr int32_t sgcSkillTabsPerClassParam = 8;

// What a property is applied with: who gives it, where the stats go and
// whose seed rolls them.
struct SITEMMODTARGET
{
    // Compared only with ITEMMOD_QUALITY, which makes several functions rewrite the item's base
    // stats before they add to them.
    int32_t nKind;
    // May be null; the subject then receives the stats itself. When it is an item, its base row
    // also goes before the subject's in the damage rules.
    HUNIT hListOwner;
    // The unit whose seed, item type, item level and version steer the functions, even when the
    // stats go to the list owner.
    HUNIT hSubject;
    // Together with the list flags this picks the stat list, so all steps applied with the same
    // pair gather in one list.
    int32_t nState;
    uint32_t dwListFlags;
    // Read only by the no-durability family of the version-0 chart, which prefers this unit to the
    // subject when it is an item.
    HUNIT hPassThrough;
};

// The unit that receives the stats.
HUNIT sItemModsReceiver(const SITEMMODTARGET& tTarget)
{
    return tTarget.hListOwner != nullptr ? tTarget.hListOwner : tTarget.hSubject;
}

// Having item data is what makes a unit an item here; the unit type is not looked at.
bool sItemModsIsItem(HUNIT hUnit)
{
    return ITEMSGetItemData(hUnit) != nullptr;
}

bool sItemModsIsWeapon(HUNIT hUnit)
{
    return sItemModsIsItem(hUnit) && ITEMSIsA(hUnit, ITEMTYPE_WEAPON) != 0;
}

// Null for a unit that is no item. The callers then read each damage column as 0 or leave the base
// stats alone.
const SITEMSTATS* sItemModsBaseRow(HUNIT hUnit)
{
    return sItemModsIsItem(hUnit) ? DataTablesGetItemStats(hUnit->nClass) : nullptr;
}

// The base row the damage rules read: the list owner's when it is an item,
// else the subject's.
const SITEMSTATS* sItemModsDamageRow(const SITEMMODTARGET& tTarget)
{
    return sItemModsIsItem(tTarget.hListOwner) ? sItemModsBaseRow(tTarget.hListOwner)
                                               : sItemModsBaseRow(tTarget.hSubject);
}

// The seed of the rolls: an item's own item seed, else the unit's seed.
SSEED* sItemModsSeed(HUNIT hSubject)
{
    if (hSubject == nullptr)
    {
        return nullptr;
    }
    // The pointer leads to the seed the unit keeps, not to a copy. The number and order of draws
    // therefore matter: an added or dropped roll changes the ones after it.
    SSEED* ptSeed = ITEMSGetSeed(hSubject);
    return ptSeed != nullptr ? ptSeed : &hSubject->tSeed;
}

// Without a subject there is no seed and the draw is 0, so a roll gives its lower bound.
uint32_t sItemModsDraw(HUNIT hSubject, int32_t nRange)
{
    SSEED* ptSeed = sItemModsSeed(hSubject);
    return ptSeed != nullptr ? SeedRandomRange(ptSeed, nRange) : 0;
}

// Units that are no items count as current form, so the version-0 chart is reached only for items
// whose version is below 1.
bool sItemModsIsCurrentForm(HUNIT hSubject)
{
    return !sItemModsIsItem(hSubject) || ITEMSGetVersion(hSubject) >= 1;
}

// The current-form roll: lo plus a draw below hi - lo + 1.
int32_t sItemModsRoll(HUNIT hSubject, const SPROPERTY* ptProperty)
{
    // The ends may come in either order: an entry of 10 and 5 rolls 5 to 10 like one of 5 and 10.
    const int32_t nLow = std::min(ptProperty->nModMin, ptProperty->nModMax);
    const int32_t nHigh = std::max(ptProperty->nModMin, ptProperty->nModMax);
    // Taken in 64 bits because the distance between two 32-bit ends can exceed a 32-bit integer.
    const int64_t nSpan = static_cast<int64_t>(nHigh) - nLow;
    // Equal ends return without a draw, so the seed does not move. A span that cannot grow by 1
    // within 32 bits also gives the lower bound. For 5 to 10 the span is 5, the draw is below 6
    // and the result is 5 to 10.
    if (nSpan == 0 || nSpan >= 0x7FFFFFFF)
    {
        return nLow;
    }
    return nLow + static_cast<int32_t>(sItemModsDraw(hSubject, static_cast<int32_t>(nSpan + 1)));
}

// The version-0 roll: lo plus a draw below hi - lo (plus 1 for items of the
// current form); for version-0 items the upper bound is never reached.
int32_t sItemModsRollV0(HUNIT hSubject, const SPROPERTY* ptProperty)
{
    const int32_t nLow = std::min(ptProperty->nModMin, ptProperty->nModMax);
    const int32_t nHigh = std::max(ptProperty->nModMin, ptProperty->nModMax);
    // Without this test, equal ends would ask a version-0 item for a draw from an empty range.
    if (nLow == nHigh)
    {
        return nLow;
    }
    // An entry of 5 to 10 on a version-0 item draws below 5 and gives 5 to 9; the extra 1 below
    // makes 10 possible for later versions.
    int64_t nRange = static_cast<int64_t>(nHigh) - nLow;
    if (sItemModsIsItem(hSubject) && ITEMSGetVersion(hSubject) >= 1)
    {
        ++nRange;
    }
    // Keeps the range inside the 32-bit argument of the draw; from here on it is at least 1.
    nRange = std::min<int64_t>(nRange, 0x7FFFFFFF);
    return nLow + static_cast<int32_t>(sItemModsDraw(hSubject, static_cast<int32_t>(nRange)));
}

// Lets later steps of a property repeat the number of step 0. A first result of 0 counts as none,
// so the step then makes its own draw.
int32_t sItemModsFirstOrRoll(HUNIT hSubject, const SPROPERTY* ptProperty, int32_t nFirst)
{
    return nFirst != 0 ? nFirst : sItemModsRoll(hSubject, ptProperty);
}

// Checked against the number of rows loaded; it also turns away -1, the mark for no stat.
bool sItemModsIsStat(int32_t nStat)
{
    return nStat >= 0 && nStat < sgtDataTables.nNumStats;
}

// A stat with a shift of 8 stores 5 as 1280. The shift runs on the unsigned form so that negative
// values keep their bit pattern, and the mask keeps the count below 32. A stat without a row is
// stored unshifted.
int32_t sItemModsShift(int32_t nStat, int32_t nValue)
{
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
    const int32_t nShift = ptDesc != nullptr ? ptDesc->nValShift : 0;
    return static_cast<int32_t>(static_cast<uint32_t>(nValue) << (nShift & 31));
}

// Stores or adds a value already in its stored form.
void sItemModsPut(SSTATLIST* ptList, bool bSet, int32_t nStat, int32_t nParam, int32_t nValue)
{
    if (bSet)
    {
        StatsSetListStat(ptList, nStat, nValue, nParam);
    }
    else
    {
        StatsAddListStat(ptList, nStat, nValue, nParam);
    }
}

// Applies one value of a current-form step: shifted by `valshift`, then
// stored (set flag) or added; poison damage also counts in stat 326.
void sItemModsApplyValue(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                         int32_t nStat, int32_t nParam, int32_t nValue)
{
    // Tested before the list is looked up, so a step that changes nothing does not create an empty
    // list.
    if (ptProperty == nullptr || nValue == 0 || !sItemModsIsStat(nStat))
    {
        return;
    }
    SSTATLIST* ptList =
        sItemModsGetTargetList(sItemModsReceiver(tTarget), tTarget.nState, tTarget.dwListFlags);
    if (ptList == nullptr)
    {
        return;
    }
    sItemModsPut(ptList, nSet != 0, nStat, nParam, sItemModsShift(nStat, nValue));
    if (nStat != STAT_POISON_MAX_DAMAGE)
    {
        return;
    }
    // Adding counts one more poison source for each call. Setting only makes sure that the count
    // is not 0, so setting the damage again does not raise it.
    if (nSet == 0)
    {
        StatsAddListStat(ptList, STAT_POISON_LENGTH_DIVISOR, 1, 0);
    }
    else if (StatsGetListStat(ptList, STAT_POISON_LENGTH_DIVISOR, 0) == 0)
    {
        StatsSetListStat(ptList, STAT_POISON_LENGTH_DIVISOR, 1, 0);
    }
}

// Called before the new value is applied. It rewrites the subject's own stats, not those of the
// list owner, and does nothing for a subject that is no item.
void sItemModsRefreshSubject(const SITEMMODTARGET& tTarget, int32_t nStat)
{
    if (sItemModsIsItem(tTarget.hSubject))
    {
        sItemModsRefreshBaseStats(tTarget.hSubject, nStat);
    }
}

// ---------------------------------------------------------------------------
// Damage rules
// ---------------------------------------------------------------------------

// One damage stat with the base column it lies on top of.
struct SDAMAGESLOT
{
    int32_t nStat;
    // The value the base row gives for this stat; 0 means there is nothing underneath and switches
    // the floor in sItemModsDamageRule off.
    int32_t nColumn;
    // False for a stat that does not fit the weapon, for example the one-handed one of a weapon
    // with only two-handed damage.
    bool bApplies;
};

// Minimum (or maximum) damage for the subject: the one-handed, two-handed
// and throwing stats that fit it. A value that would take a damage at or
// below zero is lowered so that the total stays 1 (minimum) or 0 (maximum).
std::array<SDAMAGESLOT, 3> sItemModsDamageSlots(const SITEMMODTARGET& tTarget, bool bMax)
{
    // A missing row reads as three zero columns, which lets a weapon take both the one-handed and
    // the two-handed stat.
    const SITEMSTATS* ptRow = sItemModsDamageRow(tTarget);
    const int32_t nOne = ptRow == nullptr ? 0 : (bMax ? ptRow->nMaxDam : ptRow->nMinDam);
    const int32_t nTwo = ptRow == nullptr ? 0 : (bMax ? ptRow->n2HandMaxDam : ptRow->n2HandMinDam);
    const int32_t nMissile = ptRow == nullptr ? 0 : (bMax ? ptRow->nMaxMisDam : ptRow->nMinMisDam);
    const bool bWeapon = sItemModsIsWeapon(tTarget.hSubject);
    const bool bThrowable = sItemModsIsItem(tTarget.hSubject) && ITEMSIsThrowable(tTarget.hSubject) != 0;
    // A subject that is no weapon gets all three stats. A weapon gets the one-handed or two-handed
    // stat when its row has that column, or both when both are 0. With columns 0 and 10 only the
    // two-handed one applies, plus the throwing one if the weapon is throwable.
    return {{
        {bMax ? STAT_MAX_DAMAGE : STAT_MIN_DAMAGE, nOne, !bWeapon || nOne != 0 || nTwo == 0},
        {bMax ? STAT_TWOHAND_MAX_DAMAGE : STAT_TWOHAND_MIN_DAMAGE, nTwo, !bWeapon || nTwo != 0 || nOne == 0},
        {bMax ? STAT_THROW_MAX_DAMAGE : STAT_THROW_MIN_DAMAGE, nMissile, !bWeapon || bThrowable},
    }};
}

// Gives one value to every stat that fits, with the floor worked out for each from its own column,
// so the stats may receive different amounts.
int32_t sItemModsDamageRule(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                            bool bMax, int32_t nValue)
{
    for (const SDAMAGESLOT& tSlot : sItemModsDamageSlots(tTarget, bMax))
    {
        if (!tSlot.bApplies)
        {
            continue;
        }
        int32_t nApplied = nValue;
        // With a column of 3 and a value of -5 the sum is -2. The minimum then gets 1 - 3 = -2,
        // leaving 1, and the maximum gets -3, leaving 0. Only the base column counts here, not
        // what other lists add.
        if (tSlot.nColumn != 0 && nValue + tSlot.nColumn <= 0)
        {
            nApplied = (bMax ? 0 : 1) - tSlot.nColumn;
        }
        sItemModsApplyValue(tTarget, ptProperty, nSet, tSlot.nStat, 0, nApplied);
    }
    // The answer is the value before the floor, so a later step that repeats the first result
    // starts from the full number.
    return nValue;
}

// Raises minimum and maximum damage by the same percent, or turns a percent that is too small for
// the weapon into one point of maximum damage.
int32_t sItemModsDamagePercentRule(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                                   int32_t nValue)
{
    const bool bItem = sItemModsIsItem(tTarget.hSubject);
    if (bItem)
    {
        // Both base stats are rewritten whatever the kind of modifier is, and before the choice
        // between percent and single point.
        sItemModsRefreshBaseStats(tTarget.hSubject, STAT_MIN_DAMAGE);
        sItemModsRefreshBaseStats(tTarget.hSubject, STAT_MAX_DAMAGE);
    }
    const SITEMSTATS* ptRow = sItemModsDamageRow(tTarget);
    // The larger of the one-handed and two-handed maximum decides, so a weapon that has both is
    // judged by its better use.
    const int32_t nHigh = ptRow != nullptr ? std::max(ptRow->nMaxDam, ptRow->n2HandMaxDam) : 0;
    if (sItemModsIsWeapon(tTarget.hSubject) && StatsPercentOf(nHigh, nValue) <= 0)
    {
        // Too little to raise the damage by a percent: one more maximum damage.
        return sItemModsDamageRule(tTarget, ptProperty, nSet, true, 1);
    }
    sItemModsApplyValue(tTarget, ptProperty, nSet, STAT_MIN_DAMAGE_PERCENT, 0, nValue);
    sItemModsApplyValue(tTarget, ptProperty, nSet, STAT_MAX_DAMAGE_PERCENT, 0, nValue);
    // For a subject that is no item the answer is 1 and not the percent, and later steps see that
    // 1 when this was step 0.
    return bItem ? nValue : 1;
}

// ---------------------------------------------------------------------------
// Skills, charges, sockets and by-time values
// ---------------------------------------------------------------------------

// The level of a skill that an item grants, from the entry's maximum.
int32_t sItemModsSkillLevel(HUNIT hSubject, const SPROPERTY* ptProperty, const SSKILLSTATS* ptSkill)
{
    // A positive maximum is the level itself and is returned without the skill's own cap.
    const int32_t nMax = ptProperty->nModMax;
    if (nMax > 0)
    {
        return nMax;
    }
    const int32_t nReq = ptSkill->nReqLevel;
    const int32_t nItemLevel = ITEMSGetItemLevel(hSubject);
    if (nMax == 0)
    {
        // One level for each 4 item levels above the skill's required level, plus one. Item level
        // 30 and required level 12 give 18 / 4 = 4, so level 5, held to the cap.
        const int32_t nSteps = (nItemLevel - nReq) / sgcLevelsPerSkillLevel;
        const int32_t nCap = ptSkill->nMaxLvl < 1 ? sgcDefaultSkillLevelCap : ptSkill->nMaxLvl;
        // An item below or just above the required level still grants level 1.
        return std::min(nSteps > 0 ? nSteps + 1 : 1, nCap);
    }
    // A negative maximum is the number of levels to spread between the required level and 99. It
    // is negated in 64 bits because the lowest 32-bit integer has no positive counterpart.
    const int64_t nDivisor = -static_cast<int64_t>(nMax);
    // With a maximum of -5 and a required level of 24, the span is 75 / 5 = 15 item levels for
    // each skill level. The inner and outer lower bounds of 1 keep the division below from
    // dividing by zero.
    const int32_t nSpan =
        static_cast<int32_t>(std::max<int64_t>(1, std::max(sgcTopLevel - nReq, 1) / nDivisor));
    // With that span of 15, item level 69 gives 45 / 15 = 3. Anything lower than one full span
    // gives level 1.
    return std::max(1, (nItemLevel - nReq) / nSpan);
}

// Serves both function 19 and the charges family of the version-0 chart. The answer is the maximum
// number of charges, or 0 when the subject, skill or stat is refused.
int32_t sItemModsChargedSkill(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nStat)
{
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(ptProperty->nParam);
    // Refused before the draw, so the seed of the item stays as it was.
    if (!sItemModsIsItem(tTarget.hSubject) || ptSkill == nullptr || !sItemModsIsStat(nStat))
    {
        return 0;
    }
    const int32_t nLevel = sItemModsSkillLevel(tTarget.hSubject, ptProperty, ptSkill);
    int32_t nMax = sgcChargesDefault;
    // A positive minimum names the maximum charges directly, 0 keeps the default of 5, and a
    // negative one makes the count grow with the skill level.
    if (ptProperty->nModMin > 0)
    {
        nMax = ptProperty->nModMin;
    }
    else if (ptProperty->nModMin < 0)
    {
        const int64_t nPerLevel = -static_cast<int64_t>(ptProperty->nModMin);
        // A minimum of -8 at skill level 3 gives 8 * 3 / 8 + 8 = 11 charges. The cap is applied in
        // 64 bits, before the result is narrowed.
        nMax = static_cast<int32_t>(std::min<int64_t>(nPerLevel * nLevel / 8 + nPerLevel, sgcChargesMax));
    }
    // Holds a positive entry to the one-byte limit as well, not just the scaled one.
    nMax = std::clamp(nMax, 1, sgcChargesMax);
    // The item starts with a random part of its charges, never none: for a maximum of 11 this is 1
    // + 1 plus a draw below 10, so 2 to 11. The draw comes before the list lookup and moves the
    // seed even when no list can be had.
    const int32_t nCharges =
        nMax / 8 + 1 + static_cast<int32_t>(sItemModsDraw(tTarget.hSubject, nMax - nMax / 8));
    SSTATLIST* ptList =
        sItemModsGetTargetList(sItemModsReceiver(tTarget), tTarget.nState, tTarget.dwListFlags);
    if (ptList == nullptr)
    {
        return nMax;
    }
    // The skill lies above the level in the parameter, split where the stat tables say. With 6
    // parameter bits and a mask of 63, skill 54 at level 5 becomes 54 * 64 + 5 = 3461.
    const int32_t nParam =
        static_cast<int32_t>((static_cast<uint32_t>(ptProperty->nParam) << sgtDataTables.nStatParamBits) +
                             (static_cast<uint32_t>(nLevel) & sgtDataTables.dwStatParamMask));
    // Stored, not added, because the value packs two counts: a maximum of 11 with 7 left is 11 *
    // 256 + 7 = 2823. Adding would mix the two.
    StatsSetListStat(ptList, nStat, (nMax << sgcChargesShift) + nCharges, nParam);
    return nMax;
}

// Writes the sockets on the subject itself, not on the target list. The answer is the count after
// all limits, or 0 when there is no room.
int32_t sItemModsSockets(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nFirst)
{
    HUNIT hItem = tTarget.hSubject;
    if (!sItemModsIsItem(hItem))
    {
        return 0;
    }
    // The count comes from the first result, then from a roll, then from the parameter, each tried
    // only when the one before is not positive.
    int32_t nCount = nFirst;
    if (nCount <= 0)
    {
        nCount = sItemModsRoll(hItem, ptProperty);
        if (nCount <= 0)
        {
            nCount = ptProperty->nParam;
        }
    }
    uint8_t nWidth = 0;
    uint8_t nHeight = 0;
    ITEMSGetDimensions(hItem, &nWidth, &nHeight, __FILE__, __LINE__);
    // The item's own limit, its number of grid cells and the general limit all hold: an item of 1
    // by 3 cells never gets more than 3 sockets. The sizes start at 0, so unfilled dimensions
    // leave no room.
    const int32_t nBound = std::min(ITEMSGetMaxSockets(hItem), std::min(nWidth * nHeight, ITEMS_MAX_SOCKETS));
    // Leaves before the flag is set, so an item that cannot hold sockets is not marked as
    // socketed.
    if (nBound <= 0)
    {
        return 0;
    }
    // When neither roll nor parameter gave a positive count, the item still gets one socket.
    nCount = std::min(std::max(nCount, 1), nBound);
    ITEMSSetItemFlag(hItem, ITEMFLAG_SOCKETED, 1);
    StatsSetUnitStat(hItem, STAT_SOCKETS, nCount, 0);
    return nCount;
}

// Period in bits 0-1, minimum + 256 from bit 2, maximum + 256 from bit 12.
int32_t sItemModsByTimeValue(int32_t nPeriod, int32_t nMin, int32_t nMax)
{
    // The minimum and maximum arrive with the bias already added and must fit their fields, as a
    // sum would carry into the next one. Period 1 with -10 to 20 is 1 + 246 * 4 + 276 * 4096 =
    // 1131481.
    return nPeriod + (nMin << sgcByTimeMinShift) + (nMax << sgcByTimeMaxShift);
}

// Bypasses sItemModsApplyValue because the packed number must be stored as it is: no shift from
// the stat row and no adding to an older value.
void sItemModsStoreByTime(const SITEMMODTARGET& tTarget, int32_t nStat, int32_t nValue)
{
    if (!sItemModsIsStat(nStat))
    {
        return;
    }
    if (SSTATLIST* ptList =
            sItemModsGetTargetList(sItemModsReceiver(tTarget), tTarget.nState, tTarget.dwListFlags))
    {
        StatsSetListStat(ptList, nStat, nValue, 0);
    }
}

// ---------------------------------------------------------------------------
// The property functions
// ---------------------------------------------------------------------------

// One step: (target, entry, set flag, stat, val, first result) -> answer.
using PFNPROPERTYFUNC = int32_t (*)(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                                    int32_t nStat, int32_t nVal, int32_t nFirst);

// Functions 1 to 4: a roll (or the first result), the base stats refreshed
// first always or only for quality rows.
template <bool bFirst, bool bRefreshAlways>
int32_t sPropertyFuncRoll(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                          int32_t nStat, int32_t, int32_t nFirst)
{
    if (bRefreshAlways || tTarget.nKind == ITEMMOD_QUALITY)
    {
        sItemModsRefreshSubject(tTarget, nStat);
    }
    // With bFirst the step repeats the number of step 0, otherwise it makes its own draw. Two
    // steps can so give two stats the same value or two independent ones.
    const int32_t nValue = bFirst ? sItemModsFirstOrRoll(tTarget.hSubject, ptProperty, nFirst)
                                  : sItemModsRoll(tTarget.hSubject, ptProperty);
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, 0, nValue);
    return nValue;
}

// Minimum damage. The stat of the properties row is ignored; the damage rule chooses the stats
// that fit the subject.
int32_t sPropertyFunc5(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet, int32_t,
                       int32_t, int32_t nFirst)
{
    return sItemModsDamageRule(tTarget, ptProperty, nSet, false,
                               sItemModsFirstOrRoll(tTarget.hSubject, ptProperty, nFirst));
}

// Maximum damage, the counterpart of function 5 with 0 in place of 1 as the floor.
int32_t sPropertyFunc6(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet, int32_t,
                       int32_t, int32_t nFirst)
{
    return sItemModsDamageRule(tTarget, ptProperty, nSet, true,
                               sItemModsFirstOrRoll(tTarget.hSubject, ptProperty, nFirst));
}

int32_t sPropertyFunc7(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet, int32_t,
                       int32_t, int32_t nFirst)
{
    return sItemModsDamagePercentRule(tTarget, ptProperty, nSet,
                                      sItemModsFirstOrRoll(tTarget.hSubject, ptProperty, nFirst));
}

// Works like function 3 but does not refresh the base stats, whatever the kind of modifier is.
int32_t sPropertyFunc8(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                       int32_t nStat, int32_t, int32_t nFirst)
{
    const int32_t nValue = sItemModsFirstOrRoll(tTarget.hSubject, ptProperty, nFirst);
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, 0, nValue);
    return nValue;
}

// A value for a parameter: the skill itself (9) or a class's skill tab (10).
int32_t sPropertyFuncWithParam(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                               int32_t nStat, int32_t nFirst, int32_t nParam)
{
    const int32_t nValue = sItemModsFirstOrRoll(tTarget.hSubject, ptProperty, nFirst);
    if (nValue == 0)
    {
        return 0;
    }
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, nParam, nValue);
    return nValue;
}

int32_t sPropertyFunc9(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                       int32_t nStat, int32_t, int32_t nFirst)
{
    // An unknown skill is refused before the roll, so it costs no draw.
    if (DataTablesGetSkillStats(ptProperty->nParam) == nullptr)
    {
        return 0;
    }
    return sPropertyFuncWithParam(tTarget, ptProperty, nSet, nStat, nFirst, ptProperty->nParam);
}

int32_t sPropertyFunc10(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t nFirst)
{
    const int32_t nParam = ptProperty->nParam;
    // With three tabs per class, entry 7 is tab 1 of class 2 and becomes 1 + 2 * 8 = 17.
    const int32_t nTabParam =
        nParam % ITEMS_SKILLTABS_PER_CLASS + (nParam / ITEMS_SKILLTABS_PER_CLASS) * sgcSkillTabsPerClassParam;
    return sPropertyFuncWithParam(tTarget, ptProperty, nSet, nStat, nFirst, nTabParam);
}

// The entry's minimum is the value and its maximum steers the skill level, so nothing is rolled.
int32_t sPropertyFunc11(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t)
{
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(ptProperty->nParam);
    if (ptSkill == nullptr)
    {
        return 0;
    }
    const int32_t nValue = ptProperty->nModMin > 0 ? ptProperty->nModMin : sgcFunc11DefaultValue;
    const int32_t nLevel = sItemModsSkillLevel(tTarget.hSubject, ptProperty, ptSkill);
    // The skill sits above six level bits: skill 40 at level 5 becomes 40 * 64 + 5 = 2565. The
    // mask keeps the level from running into the skill number.
    const int32_t nParam =
        (ptProperty->nParam << sgcEventSkillLevelBits) + (nLevel & ((1 << sgcEventSkillLevelBits) - 1));
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, nParam, nValue);
    return nValue;
}

int32_t sPropertyFunc12(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t)
{
    // The roles are swapped here: the roll chooses the parameter and the entry's parameter is the
    // value. An entry with parameter 3 and a range of 6 to 10 gives 3 to a parameter drawn from 6
    // to 10.
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, sItemModsRoll(tTarget.hSubject, ptProperty),
                        ptProperty->nParam);
    return ptProperty->nParam;
}

int32_t sPropertyFunc13(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t nFirst)
{
    // Must come first, since the maximum durability read below is meant to include what this adds.
    // The roll is always a new one; the first result is not used.
    const int32_t nValue = sPropertyFuncRoll<false, false>(tTarget, ptProperty, nSet, nStat, 0, nFirst);
    HUNIT hSubject = tTarget.hSubject;
    if (nValue != 0 && hSubject != nullptr)
    {
        // More maximum durability: the item is as good as new.
        const int32_t nMaxDurability = StatsGetMaxDurability(hSubject);
        // A subject without maximum durability keeps its durability stat as it is.
        if (nMaxDurability > 0)
        {
            StatsSetUnitStat(hSubject, STAT_DURABILITY, nMaxDurability, 0);
        }
    }
    return nValue;
}

int32_t sPropertyFunc14(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t, int32_t, int32_t,
                        int32_t nFirst)
{
    return sItemModsSockets(tTarget, ptProperty, nFirst);
}

int32_t sPropertyFunc15(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t)
{
    // Minimum damage goes through the damage rule to reach the stats that fit the weapon; any
    // other stat takes the entry's minimum directly.
    if (nStat == STAT_MIN_DAMAGE)
    {
        // The minimum is taken without a roll. Only a minimum of 0 leads to a roll between 0 and
        // the entry's maximum.
        const int32_t nValue =
            ptProperty->nModMin != 0 ? ptProperty->nModMin : sItemModsRoll(tTarget.hSubject, ptProperty);
        return sItemModsDamageRule(tTarget, ptProperty, nSet, false, nValue);
    }
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, 0, ptProperty->nModMin);
    return ptProperty->nModMin;
}

// The counterpart of function 15 for the entry's maximum, also without a roll. A property with
// both functions gives a fixed range, such as 5 to 10 damage.
int32_t sPropertyFunc16(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t)
{
    if (nStat == STAT_MAX_DAMAGE)
    {
        return sItemModsDamageRule(tTarget, ptProperty, nSet, true, ptProperty->nModMax);
    }
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, 0, ptProperty->nModMax);
    return ptProperty->nModMax;
}

int32_t sPropertyFunc17(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t)
{
    // A parameter other than 0 is the fixed value and costs no draw; the range is rolled only when
    // the parameter is 0.
    const int32_t nValue =
        ptProperty->nParam != 0 ? ptProperty->nParam : sItemModsRoll(tTarget.hSubject, ptProperty);
    if (nValue == 0)
    {
        return 0;
    }
    // Only maximum damage is spread over the weapon's stats here; minimum damage would be applied
    // as a plain stat.
    if (nStat == STAT_MAX_DAMAGE)
    {
        return sItemModsDamageRule(tTarget, ptProperty, nSet, true, nValue);
    }
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, 0, nValue);
    return nValue;
}

int32_t sPropertyFunc18(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t, int32_t nStat,
                        int32_t, int32_t)
{
    // Tests one bit, not a range, so a stat of -1 is refused as well.
    if ((nStat & sgcByTimeRefusedStat) != 0)
    {
        return 0;
    }
    constexpr int32_t nMaxBiased = (1 << ITEM_BYTIME_VAL_BITS) - 1;
    // Values out of range are pulled to the nearest end here, while the version-0 form of the same
    // packing asserts on them.
    const int32_t nPeriod = std::clamp(ptProperty->nParam, 0, sgcByTimeMaxPeriod);
    // The bias is added in 64 bits so that it cannot overflow. An entry of -300 becomes -44 and is
    // held at 0, which stands for -256.
    const int32_t nMin = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(ptProperty->nModMin) + sgcByTimeBias, 0, nMaxBiased));
    const int32_t nMax = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(ptProperty->nModMax) + sgcByTimeBias, 0, nMaxBiased));
    const int32_t nValue = sItemModsByTimeValue(nPeriod, nMin, nMax);
    sItemModsStoreByTime(tTarget, nStat, nValue);
    return nValue;
}

// The set flag is not passed on, as charges are always stored and never added.
int32_t sPropertyFunc19(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t, int32_t nStat,
                        int32_t, int32_t)
{
    return sItemModsChargedSkill(tTarget, ptProperty, nStat);
}

int32_t sPropertyFunc20(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t, int32_t, int32_t,
                        int32_t)
{
    // The stat is fixed rather than taken from the properties row, so the table is asked first
    // whether it reaches that far.
    if (!sItemModsIsItem(tTarget.hSubject) || sgtDataTables.nNumStats <= STAT_INDESTRUCTIBLE)
    {
        return 0;
    }
    sItemModsApplyValue(tTarget, ptProperty, 0, STAT_INDESTRUCTIBLE, 0, 1);
    return 1;
}

// The parameter comes from the properties row, not from the entry, so every entry of this property
// addresses the same one.
int32_t sPropertyFunc21(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t nVal, int32_t)
{
    const int32_t nValue = sItemModsRoll(tTarget.hSubject, ptProperty);
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, nVal, nValue);
    return nValue;
}

int32_t sPropertyFunc22(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t)
{
    const int32_t nValue = sItemModsRoll(tTarget.hSubject, ptProperty);
    // Only the low 16 bits of the entry's parameter reach the stat parameter; function 24 passes
    // it whole.
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, ptProperty->nParam & 0xFFFF, nValue);
    return nValue;
}

int32_t sPropertyFunc23(const SITEMMODTARGET& tTarget, const SPROPERTY*, int32_t, int32_t, int32_t, int32_t)
{
    HUNIT hItem = tTarget.hSubject;
    // An item that is ethereal already, or has no durability, is left alone. The answer is 1 in
    // these cases too.
    if (sItemModsIsItem(hItem) && !ITEMSIsEthereal(hItem) && ITEMSHasDurability(hItem))
    {
        ITEMSMakeEthereal(hItem);
    }
    return 1;
}

int32_t sPropertyFunc24(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nSet,
                        int32_t nStat, int32_t, int32_t nFirst)
{
    // Can repeat the number of step 0, unlike function 22, which always rolls.
    const int32_t nValue = sItemModsFirstOrRoll(tTarget.hSubject, ptProperty, nFirst);
    sItemModsApplyValue(tTarget, ptProperty, nSet, nStat, ptProperty->nParam, nValue);
    return nValue;
}

// Indexed by the function number of a properties row, so the order is fixed. The null at 0 is what
// ends the steps of a property that uses fewer than the row allows.
constexpr std::array<PFNPROPERTYFUNC, ITEMMODS_PROPERTY_FUNCS> sgcpfnPropertyFuncChart = {
    nullptr,
    sPropertyFuncRoll<false, false>,
    sPropertyFuncRoll<false, true>,
    sPropertyFuncRoll<true, false>,
    sPropertyFuncRoll<true, true>,
    sPropertyFunc5,
    sPropertyFunc6,
    sPropertyFunc7,
    sPropertyFunc8,
    sPropertyFunc9,
    sPropertyFunc10,
    sPropertyFunc11,
    sPropertyFunc12,
    sPropertyFunc13,
    sPropertyFunc14,
    sPropertyFunc15,
    sPropertyFunc16,
    sPropertyFunc17,
    sPropertyFunc18,
    sPropertyFunc19,
    sPropertyFunc20,
    sPropertyFunc21,
    sPropertyFunc22,
    sPropertyFunc23,
    sPropertyFunc24,
};

} // namespace

// ---------------------------------------------------------------------------
// Target list and base stats
// ---------------------------------------------------------------------------

SSTATLIST* sItemModsGetTargetList(HUNIT hUnit, int32_t nState, uint32_t dwListFlags)
{
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    // An existing list is reused, which lets the steps of a property and repeated properties add
    // up in one place.
    if (SSTATLIST* ptList = StatsGetListByStateOrFlags(hUnit, nState, dwListFlags))
    {
        return ptList;
    }
    SSTATLIST* ptList = StatsAllocList(hUnit->hPool, dwListFlags, 0, UNIT_ITEM, hUnit->dwUnitId);
    if (ptList == nullptr)
    {
        return nullptr;
    }
    StatsAttachList(hUnit, ptList, 1);
    // The attaching is judged by its effect: a list without a parent was not taken, and nobody
    // else would free it.
    if (ptList->ptParent == nullptr)
    {
        StatsFreeList(ptList); // the unit has no unit list to take it
        return nullptr;
    }
    // Gives the new list the state that the lookup above searches by, so the next call can find
    // it.
    StatsSetListState(ptList, nState);
    return ptList;
}

// Writes the base row's values into the item's own stats, not into a modifier list. Which ones
// depends on the stat about to be changed; a stat that is neither defense nor minimum or maximum
// damage changes nothing.
void sItemModsRefreshBaseStats(HUNIT hItem, int32_t nStat)
{
    const SITEMSTATS* ptRow = sItemModsBaseRow(hItem);
    if (ptRow == nullptr)
    {
        return;
    }
    const auto sSetIfNonZero = [hItem](int32_t nBaseStat, int32_t nColumn)
    {
        // A column of 0 means the row has no such damage, and the stat keeps what it holds.
        if (nColumn != 0)
        {
            StatsSetUnitStat(hItem, nBaseStat, nColumn, 0);
        }
    };
    if (nStat == STAT_DEFENSE_PERCENT || nStat == STAT_DEFENSE)
    {
        if (ITEMSIsA(hItem, ITEMTYPE_ANY_ARMOR) && ptRow->nMaxAc != 0)
        {
            const int32_t nDefense = StatsGetUnitBaseStat(hItem, STAT_DEFENSE, 0);
            // Defense is raised to one above the row's maximum and never lowered. With a maximum
            // of 20, a defense of 15 becomes 21 while 25 stays 25.
            StatsSetUnitStat(hItem, STAT_DEFENSE, std::max(nDefense, ptRow->nMaxAc + 1), 0);
        }
        return;
    }
    const bool bMax = nStat == STAT_MAX_DAMAGE_PERCENT || nStat == STAT_MAX_DAMAGE;
    const bool bMin = nStat == STAT_MIN_DAMAGE_PERCENT || nStat == STAT_MIN_DAMAGE;
    // Past this point exactly one of the two is true, so testing bMax alone is enough to choose
    // between the maximum and the minimum.
    if ((!bMax && !bMin) || !ITEMSIsA(hItem, ITEMTYPE_WEAPON))
    {
        return;
    }
    const bool bThrowable = ITEMSIsThrowable(hItem) != 0;
    sSetIfNonZero(bMax ? STAT_MAX_DAMAGE : STAT_MIN_DAMAGE, bMax ? ptRow->nMaxDam : ptRow->nMinDam);
    sSetIfNonZero(bMax ? STAT_TWOHAND_MAX_DAMAGE : STAT_TWOHAND_MIN_DAMAGE,
                  bMax ? ptRow->n2HandMaxDam : ptRow->n2HandMinDam);
    // The throwing stats are written only for a weapon that can be thrown, even if the row has
    // throwing damage.
    if (bThrowable)
    {
        sSetIfNonZero(bMax ? STAT_THROW_MAX_DAMAGE : STAT_THROW_MIN_DAMAGE,
                      bMax ? ptRow->nMaxMisDam : ptRow->nMinMisDam);
    }
}

// ---------------------------------------------------------------------------
// The current form
// ---------------------------------------------------------------------------

int32_t ITEMSApplyProperty(int32_t nKind, HUNIT hListOwner, HUNIT hSubject, const void* /*pSourceRow*/,
                           int32_t /*nEntry*/, int32_t /*nGemType*/, const SPROPERTY* ptProperty,
                           int32_t nState, uint32_t dwListFlags, HUNIT hPassThrough)
{
    if (ptProperty == nullptr)
    {
        return 0;
    }
    const SPROPERTYSTATS* ptRow = DataTablesGetPropertyStats(ptProperty->nProperty);
    if (ptRow == nullptr)
    {
        // An unknown property answers with its own number, not with 0, so the answer alone does
        // not tell whether something was applied.
        return ptProperty->nProperty;
    }
    const SITEMMODTARGET tTarget{nKind, hListOwner, hSubject, nState, dwListFlags, hPassThrough};
    int32_t nFirst = 0;
    int32_t nAnswer = 0;
    // The steps run in table order and stop at the first one without a function; steps after a gap
    // are not reached.
    for (int nStep = 0; nStep < PROPERTY_STEPS; ++nStep)
    {
        const int nFunc = ptRow->anFunc[nStep];
        if (nFunc >= ITEMMODS_PROPERTY_FUNCS || sgcpfnPropertyFuncChart[nFunc] == nullptr)
        {
            break;
        }
        nAnswer = sgcpfnPropertyFuncChart[nFunc](tTarget, ptProperty, ptRow->anSet[nStep],
                                                 ptRow->anStat[nStep], ptRow->anVal[nStep], nFirst);
        // Only the answer of step 0 is kept for the others. If function 1 rolls 12 in step 0 and
        // function 3 follows, both stats get 12.
        if (nStep == 0)
        {
            nFirst = nAnswer;
        }
    }
    // The answer is that of the last step run, or 0 when the first step had no function.
    return nAnswer;
}

// ---------------------------------------------------------------------------
// The version-0 stat modifier chart
// ---------------------------------------------------------------------------

namespace
{

// Tells sStatModRun how to work a chart row. Several families use fixed stats and ignore the one
// in the row.
enum STATMODFAMILY : uint8_t
{
    STATMOD_NONE,
    STATMOD_ROLL,
    // Like STATMOD_ROLL, but the base stats are refreshed whatever the kind of modifier is.
    STATMOD_ROLLBASE,
    // The value is the entry's parameter, without a roll.
    STATMOD_FIXED,
    STATMOD_BYTIME,
    STATMOD_CLASS,
    // Two stats in a row, taking the entry's minimum and maximum. STATMOD_TRIPLE adds a third that
    // takes the parameter.
    STATMOD_PAIR,
    STATMOD_TRIPLE,
    STATMOD_MIN,
    STATMOD_MAX,
    STATMOD_PERCENT,
    STATMOD_ALLRES,
    STATMOD_ALLMAXRES,
    STATMOD_SOCKETS,
    STATMOD_NODURABILITY,
    STATMOD_CHARGES,
    STATMOD_STAT126,
    STATMOD_STAT127,
    STATMOD_SKILL,
    NUM_STATMOD_FAMILIES,
};

struct SITEMSTATMOD
{
    STATMODFAMILY eFamily;
    // The first stat for pairs and triples, and a key into the class list for STATMOD_CLASS.
    int16_t nStat;
};

// A run of consecutive chart rows of one family: the stats in order.
struct SSTATMODRUN
{
    STATMODFAMILY eFamily;
    std::initializer_list<int16_t> tStats;
};

constexpr int16_t sgcNoStat = -1;

// The place of a row is the property number: property 0 is stat 31, property 5 is stat 16 and
// property 6 is stat 35. A row put in or left out moves all later properties. A stat may stand in
// several rows, and the empty rows hold places that do nothing.
constexpr std::array<SITEMSTATMOD, ITEMMODS_STATMOD_ROWS> sItemModsBuildChart()
{
    const SSTATMODRUN atRuns[] = {
        {STATMOD_ROLL, {31, 32, 33, 34, 36}},
        {STATMOD_ROLLBASE, {16}},
        {STATMOD_ROLL, {35, 0, 2, 3, 1, 9}},
        {STATMOD_ROLLBASE, {77}},
        {STATMOD_ROLL, {7}},
        {STATMOD_ROLLBASE, {76}},
        {STATMOD_ROLL, {19, 20, 54, 55, 56, 48, 49, 50, 51, 57, 58, 59}},
        {STATMOD_MIN, {STAT_MIN_DAMAGE}},
        {STATMOD_MAX, {STAT_MAX_DAMAGE}},
        {STATMOD_PERCENT, {STAT_MAX_DAMAGE_PERCENT}},
        {STATMOD_ROLLBASE, {114}},
        {STATMOD_ROLL, {39, 40, 41, 42, 43, 44, 37, 38, 45, 46}},
        {STATMOD_ALLRES, {39}},
        {STATMOD_ALLMAXRES, {40}},
        {STATMOD_ROLL, {142, 143, 144, 145, 146, 147, 148, 149, 73}},
        {STATMOD_ROLLBASE, {75}},
        {STATMOD_ROLL, {74, 78, 93, 93, 93, 79, 80, 81}},
        {STATMOD_ROLLBASE, {28, 27}},
        {STATMOD_ROLL, {11, 82, 62, 60}},
        {STATMOD_CLASS, {83, 84, 85, 86, 87}},
        {STATMOD_ROLL, {88,  89,  90,  91,  96,  96,  96,  99,  99,  99,  102, 102,
                        102, 105, 105, 105, 110, 111, 112, 113, 115, 116, 117, 118}},
        {STATMOD_ROLLBASE, {119}},
        {STATMOD_ROLL, {120}},
        {STATMOD_ROLLBASE, {121, 122}},
        {STATMOD_ROLL, {123, 124, 125}},
        {STATMOD_STAT126, {126}},
        {STATMOD_STAT127, {127}},
        {STATMOD_ROLL, {128, 134, 135, 136, 137, 138, 139, 140, 141, 150, 153, 154, 155, 156, 157, 158}},
        {STATMOD_CLASS, {179, 180}},
        {STATMOD_SKILL, {STAT_CLASS_SKILL_LEVEL}},
        {STATMOD_NONE, {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {STATMOD_SOCKETS, {STAT_SOCKETS}},
        {STATMOD_PAIR, {48, 50, 52}},
        {STATMOD_TRIPLE, {54, 57}},
        {STATMOD_PAIR, {159, 21}},
        {STATMOD_FIXED,
         {214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232,
          233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250}},
        {STATMOD_NONE, {-1}},
        {STATMOD_FIXED, {252, 253}},
        {STATMOD_ROLL, {254}},
        {STATMOD_NONE, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {STATMOD_BYTIME,
         {268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285,
          286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 303}},
        {STATMOD_NONE, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {STATMOD_NODURABILITY, {sgcNoStat}},
        {STATMOD_CHARGES, {STAT_CHARGED_SKILL}},
    };
    std::array<SITEMSTATMOD, ITEMMODS_STATMOD_ROWS> atChart{};
    size_t nRow = 0;
    for (const SSTATMODRUN& tRun : atRuns)
    {
        for (const int16_t nStat : tRun.tStats)
        {
            // The checked access stops a chart with too many rows at compile time; the test after
            // the loop catches one with too few.
            atChart.at(nRow++) = SITEMSTATMOD{tRun.eFamily, nStat};
        }
    }
    // Every row is filled exactly (a wrong count fails at compile time).
    if (nRow != atChart.size())
    {
        throw "the stat modifier chart needs one entry per row";
    }
    return atChart;
}

constexpr std::array<SITEMSTATMOD, ITEMMODS_STATMOD_ROWS> sgcptItemStatModChart = sItemModsBuildChart();

// The chart's target list; none fails "hStatsList".
SSTATLIST* sStatModList(const SITEMMODTARGET& tTarget)
{
    SSTATLIST* hStatsList =
        sItemModsGetTargetList(sItemModsReceiver(tTarget), tTarget.nState, tTarget.dwListFlags);
    PALU_ASSERT(hStatsList);
    return hStatsList;
}

// Life, mana, stamina and the per-level life and mana count 1/256 point.
int32_t sStatModScale(int32_t nStat, int32_t nValue)
{
    constexpr int32_t nPointsShift = 8;
    // Relies on life, mana and stamina with their maximums having neighbouring stat numbers.
    const bool bScaled = (nStat >= STAT_LIFE && nStat <= STAT_MAX_STAMINA) || nStat == STAT_LIFE_PER_LEVEL ||
                         nStat == STAT_MANA_PER_LEVEL;
    // A value of 5 is stored as 1280. The shift is fixed here and not read from the stat's row as
    // in sItemModsShift.
    return bScaled ? static_cast<int32_t>(static_cast<uint32_t>(nValue) << nPointsShift) : nValue;
}

// Adds the value, or with the negate flag takes away what the list holds.
void sStatModAdd(const SITEMMODTARGET& tTarget, int32_t nStat, int32_t nParam, int32_t nValue, bool bNegate,
                 bool bScale)
{
    if (nValue == 0 || !sItemModsIsStat(nStat))
    {
        return;
    }
    SSTATLIST* ptList = sStatModList(tTarget);
    // When negating, the value only has to differ from 0; its size does not matter. If the list
    // holds 30 and the value is 12, -30 is added and the stat ends at 0.
    const int32_t nAdded =
        bNegate ? -StatsGetListStat(ptList, nStat, nParam) : (bScale ? sStatModScale(nStat, nValue) : nValue);
    StatsAddListStat(ptList, nStat, nAdded, nParam);
}

int32_t sStatModRoll(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nStat, bool bNegate,
                     bool bRefreshAlways)
{
    // The roll comes first, and a result of 0 ends the step before any refresh or list lookup.
    const int32_t nValue = sItemModsRollV0(tTarget.hSubject, ptProperty);
    if (nValue == 0)
    {
        return 0;
    }
    if (bRefreshAlways || tTarget.nKind == ITEMMOD_QUALITY)
    {
        sItemModsRefreshSubject(tTarget, nStat);
    }
    sStatModAdd(tTarget, nStat, 0, nValue, bNegate, true);
    if (nStat == STAT_POISON_MAX_DAMAGE)
    {
        sStatModAdd(tTarget, STAT_POISON_LENGTH_DIVISOR, 0, 1, false, false);
    }
    return nValue;
}

int32_t sStatModFixed(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nStat, bool bNegate)
{
    const int32_t nValue = ptProperty->nParam;
    if (nValue == 0)
    {
        return 0;
    }
    // The three percent stats work on a base value, so they refresh it always; other stats do so
    // only for quality rows.
    if (nStat == STAT_DEFENSE_PERCENT || nStat == STAT_MAX_DAMAGE_PERCENT ||
        nStat == STAT_MIN_DAMAGE_PERCENT || tTarget.nKind == ITEMMOD_QUALITY)
    {
        sItemModsRefreshSubject(tTarget, nStat);
    }
    sStatModAdd(tTarget, nStat, 0, nValue, bNegate, true);
    return nValue;
}

int32_t sStatModByTime(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nStat)
{
    // The packing adds its fields together, so the order, the period and both biased ends are
    // checked before it. Negating has no part here, as the packed value is stored whole.
    PALU_ASSERT(ptProperty->nModMin <= ptProperty->nModMax);
    const int32_t nPeriod = ptProperty->nParam;
    PALU_ASSERT(nPeriod >= 0 && nPeriod <= 3);
    const int64_t nMin = static_cast<int64_t>(ptProperty->nModMin) + sgcByTimeBias;
    const int64_t nMax = static_cast<int64_t>(ptProperty->nModMax) + sgcByTimeBias;
    PALU_ASSERT(nMin >= 0 && nMin < (1 << ITEM_BYTIME_VAL_BITS));
    PALU_ASSERT(nMax >= 0 && nMax < (1 << ITEM_BYTIME_VAL_BITS));
    const int32_t nValue =
        sItemModsByTimeValue(nPeriod, static_cast<int32_t>(nMin), static_cast<int32_t>(nMax));
    sItemModsStoreByTime(tTarget, nStat, nValue);
    return nValue;
}

int32_t sStatModClass(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nStat, bool bNegate)
{
    // The property chart's class-skill ids, kept from an older stat layout and
    // not the stat rows of today: each adds to the class skill levels with its
    // place in this list as the class.
    constexpr std::array<int32_t, 7> anClassStats = {83, 84, 85, 86, 87, 179, 180};
    // The place in the list becomes the class: 85 is class 2 and 179 is class 5. Reordering the
    // list would give the skill levels to other classes.
    const auto itClass = std::find(anClassStats.begin(), anClassStats.end(), nStat);
    if (itClass == anClassStats.end())
    {
        return 0;
    }
    const int32_t nValue = sItemModsRollV0(tTarget.hSubject, ptProperty);
    sStatModAdd(tTarget, STAT_CLASS_SKILL_LEVELS, static_cast<int32_t>(itClass - anClassStats.begin()),
                nValue, bNegate, false);
    return nValue;
}

// The one-handed, two-handed and throwing damage pairs that fit the subject.
int32_t sStatModDamagePair(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, bool bNegate)
{
    const SITEMSTATS* ptRow = sItemModsDamageRow(tTarget);
    const int32_t nMinDam = ptRow != nullptr ? ptRow->nMinDam : 0;
    const int32_t nMaxDam = ptRow != nullptr ? ptRow->nMaxDam : 0;
    const int32_t n2HandMaxDam = ptRow != nullptr ? ptRow->n2HandMaxDam : 0;
    const bool bWeapon = sItemModsIsWeapon(tTarget.hSubject);
    const bool bThrowable = sItemModsIsItem(tTarget.hSubject) && ITEMSIsThrowable(tTarget.hSubject) != 0;
    // A weapon's one-handed pair needs a maximum column, or no two-handed maximum. Its two-handed
    // pair needs a two-handed maximum, or no one-handed minimum. The throwing pair needs a
    // throwable item, while sItemModsDamageSlots gives it to all subjects that are no weapons.
    const struct
    {
        int32_t nStat;
        bool bApplies;
    } atPairs[] = {
        {STAT_MIN_DAMAGE, !bWeapon || nMaxDam != 0 || n2HandMaxDam == 0},
        {STAT_TWOHAND_MIN_DAMAGE, !bWeapon || n2HandMaxDam != 0 || nMinDam == 0},
        {STAT_THROW_MIN_DAMAGE, bThrowable},
    };
    for (const auto& tPair : atPairs)
    {
        if (!tPair.bApplies)
        {
            continue;
        }
        // The maximum follows its minimum in the stat numbers, except for throwing damage, which
        // has to be named.
        const int32_t nMaxStat =
            tPair.nStat == STAT_THROW_MIN_DAMAGE ? STAT_THROW_MAX_DAMAGE : tPair.nStat + 1;
        // The entry's minimum and maximum are applied as they stand, without a roll between them.
        for (const auto& [nStat, nValue] :
             {std::pair{tPair.nStat, ptProperty->nModMin}, std::pair{nMaxStat, ptProperty->nModMax}})
        {
            if (tTarget.nKind == ITEMMOD_QUALITY)
            {
                sItemModsRefreshSubject(tTarget, nStat);
            }
            sStatModAdd(tTarget, nStat, 0, nValue, bNegate, false);
        }
    }
    return ptProperty->nModMin;
}

int32_t sStatModPair(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nStat, bool bNegate)
{
    // Damage needs the choice between one-handed, two-handed and throwing stats; the other pairs
    // go straight to two neighbouring stats.
    if (nStat == STAT_MIN_DAMAGE)
    {
        return sStatModDamagePair(tTarget, ptProperty, bNegate);
    }
    sStatModAdd(tTarget, nStat, 0, ptProperty->nModMin, bNegate, true);
    // Relies on the stat numbering: the row for 48 gives the minimum to 48 and the maximum to 49.
    sStatModAdd(tTarget, nStat + 1, 0, ptProperty->nModMax, bNegate, true);
    return ptProperty->nModMin;
}

int32_t sStatModTriple(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, int32_t nStat,
                       bool bNegate)
{
    sStatModAdd(tTarget, nStat, 0, ptProperty->nModMin, bNegate, true);
    sStatModAdd(tTarget, nStat + 1, 0, ptProperty->nModMax, bNegate, true);
    // The row for 54 fills 54, 55 and 56; the third takes the entry's parameter.
    sStatModAdd(tTarget, nStat + 2, 0, ptProperty->nParam, bNegate, true);
    if (nStat == STAT_POISON_MIN_DAMAGE)
    {
        sStatModAdd(tTarget, STAT_POISON_LENGTH_DIVISOR, 0, 1, false, false);
    }
    return ptProperty->nModMin;
}

int32_t sStatModDamage(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, bool bMax, bool bNegate)
{
    // One roll serves all stats that fit, so one-handed and two-handed damage rise by the same
    // amount.
    const int32_t nValue = sItemModsRollV0(tTarget.hSubject, ptProperty);
    for (const SDAMAGESLOT& tSlot : sItemModsDamageSlots(tTarget, bMax))
    {
        if (!tSlot.bApplies)
        {
            continue;
        }
        if (tTarget.nKind == ITEMMOD_QUALITY)
        {
            sItemModsRefreshSubject(tTarget, tSlot.nStat);
        }
        sStatModAdd(tTarget, tSlot.nStat, 0, nValue, bNegate, false);
    }
    return nValue;
}

int32_t sStatModResists(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, bool bMax, bool bNegate)
{
    constexpr std::array<int32_t, 4> anResists = {STAT_FIRE_RESIST, STAT_LIGHTNING_RESIST, STAT_COLD_RESIST,
                                                  STAT_POISON_RESIST};
    int32_t nAnswer = 0;
    for (const int32_t nStat : anResists)
    {
        // Each resistance makes its own roll, so the four can differ, and the answer is the last
        // one, poison. The maximum of a resistance is the stat right after it.
        nAnswer = sStatModRoll(tTarget, ptProperty, bMax ? nStat + 1 : nStat, bNegate, false);
    }
    return nAnswer;
}

int32_t sStatModRun(const SITEMMODTARGET& tTarget, const SPROPERTY* ptProperty, const SITEMSTATMOD& tRow,
                    bool bNegate)
{
    const int32_t nStat = tRow.nStat;
    switch (tRow.eFamily)
    {
    case STATMOD_ROLL:
        return sStatModRoll(tTarget, ptProperty, nStat, bNegate, false);
    case STATMOD_ROLLBASE:
        return sStatModRoll(tTarget, ptProperty, nStat, bNegate, true);
    case STATMOD_FIXED:
        return sStatModFixed(tTarget, ptProperty, nStat, bNegate);
    case STATMOD_BYTIME:
        return sStatModByTime(tTarget, ptProperty, nStat);
    case STATMOD_CLASS:
        return sStatModClass(tTarget, ptProperty, nStat, bNegate);
    case STATMOD_PAIR:
        return sStatModPair(tTarget, ptProperty, nStat, bNegate);
    case STATMOD_TRIPLE:
        return sStatModTriple(tTarget, ptProperty, nStat, bNegate);
    case STATMOD_MIN:
        return sStatModDamage(tTarget, ptProperty, false, bNegate);
    case STATMOD_MAX:
        return sStatModDamage(tTarget, ptProperty, true, bNegate);
    case STATMOD_PERCENT:
        // Maximum and minimum percent are rolled separately and may differ; the answer is the
        // minimum's. Swapping the two lines would change which draw goes to which.
        sStatModRoll(tTarget, ptProperty, STAT_MAX_DAMAGE_PERCENT, bNegate, true);
        return sStatModRoll(tTarget, ptProperty, STAT_MIN_DAMAGE_PERCENT, bNegate, true);
    case STATMOD_ALLRES:
        return sStatModResists(tTarget, ptProperty, false, bNegate);
    case STATMOD_ALLMAXRES:
        return sStatModResists(tTarget, ptProperty, true, bNegate);
    case STATMOD_SOCKETS:
        ITEMSSetItemFlag(tTarget.hSubject, ITEMFLAG_SOCKETED, 1);
        // The count is the entry's parameter, written to the subject itself without a roll.
        ITEMSSetSockets(tTarget.hSubject, ptProperty->nParam);
        return ptProperty->nParam;
    case STATMOD_NODURABILITY:
    {
        // The passed-through item loses its durability in place of the subject when there is one.
        HUNIT hItem = sItemModsIsItem(tTarget.hPassThrough) ? tTarget.hPassThrough : tTarget.hSubject;
        // Maximum and current durability are cleared together on the item itself, so no current
        // value is left above the maximum.
        StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, 0, 0);
        StatsSetUnitStat(hItem, STAT_DURABILITY, 0, 0);
        return 1;
    }
    case STATMOD_CHARGES:
        return sItemModsChargedSkill(tTarget, ptProperty, nStat);
    case STATMOD_STAT126:
    {
        const int32_t nValue = sItemModsRollV0(tTarget.hSubject, ptProperty);
        // The skill levels go to parameter 1 of the stat, whatever the entry's parameter says.
        sStatModAdd(tTarget, STAT_ELEMENTAL_SKILL_LEVEL, 1, nValue, bNegate, false);
        return nValue;
    }
    case STATMOD_STAT127:
        return sStatModRoll(tTarget, ptProperty, STAT_ALL_SKILL_LEVELS, bNegate, false);
    case STATMOD_SKILL:
    {
        // Tested before the roll, so an unknown skill leaves the seed alone.
        if (DataTablesGetSkillStats(ptProperty->nParam) == nullptr)
        {
            return 0;
        }
        const int32_t nValue = sItemModsRollV0(tTarget.hSubject, ptProperty);
        sStatModAdd(tTarget, STAT_CLASS_SKILL_LEVEL, ptProperty->nParam, nValue, bNegate, false);
        return nValue;
    }
    case STATMOD_NONE:
    case NUM_STATMOD_FAMILIES:
        break;
    }
    // Rows without a family answer 1 although they change nothing.
    return 1;
}

} // namespace

// The version of the subject chooses between the properties table and the fixed chart. The negate
// flag works only on the chart side, as ITEMSApplyProperty takes none.
int32_t sItemModsApplyProperty(int32_t nKind, HUNIT hListOwner, HUNIT hSubject, const void* pSourceRow,
                               int32_t nEntry, int32_t nGemType, BOOL bNegate, const SPROPERTY* ptProperty,
                               int32_t nState, uint32_t dwListFlags, HUNIT hPassThrough)
{
    if (sItemModsIsCurrentForm(hSubject))
    {
        return ITEMSApplyProperty(nKind, hListOwner, hSubject, pSourceRow, nEntry, nGemType, ptProperty,
                                  nState, dwListFlags, hPassThrough);
    }
    PALU_ASSERT(ptProperty);
    const int32_t nProperty = ptProperty->nProperty;
    // The number must lie inside both the loaded properties table and the chart, since it indexes
    // the chart directly below.
    if (nProperty < 0 || nProperty >= sgtDataTables.nPropertyStats || nProperty >= ITEMMODS_STATMOD_ROWS)
    {
        return 0;
    }
    const SITEMMODTARGET tTarget{nKind, hListOwner, hSubject, nState, dwListFlags, hPassThrough};
    return sStatModRun(tTarget, ptProperty, sgcptItemStatModChart[static_cast<size_t>(nProperty)],
                       bNegate != 0);
}
