// Magic and rare affixes: the affix pickers, rare names, the magic, rare,
// crafted and charm set-ups and the class skills of staff-mod item types.
// Every draw comes from the item seed, so a re-made item gets the same.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Upper end of the level clamp in the classic picker and in ITEMSGetAffixLevel; the latter also
// uses it as the point where its two level formulas reach the full item level.
constexpr int32_t sgcMaxAffixLevel = 99;
// Counts the first draw too. It keeps sClassicRoll finite when the candidates that fit all repeat
// a slot already filled.
constexpr int32_t sgcClassicRedraws = 251;
// Bounds the skill draws of one expansion staff mod, since a tier may hold no skill that fits the
// item type.
constexpr int32_t sgcStaffRejects = 6;
constexpr int32_t sgcNumClasses = 7;

using SCandidates = std::array<int32_t, ITEMS_MAX_AFFIX_CANDIDATES>;

// The seed lives in the item and moves on with every draw, so the number and order of draws are
// part of the result: adding, dropping or swapping one changes all that follow on the same item.
SSEED* sSeed(HUNIT hItem)
{
    return ITEMSGetSeed(hItem);
}

// Callers use the result as a list index or as a percent roll, so they rely on it lying in 0 to
// nRange - 1.
int32_t sDraw(HUNIT hItem, int32_t nRange)
{
    return static_cast<int32_t>(SeedRandomRange(sSeed(hItem), nRange));
}

// The first row and row count of a segment of the joined magic list.
struct SSegment
{
    // A zero-based row of the joined list. The pickers hand out ids, which are this row plus one,
    // so that 0 can mean no affix.
    int32_t nFirst;
    int32_t nCount;
};

// The joined list holds suffixes, then prefixes, then automatic affixes, and the sizes come from
// the distances between the three pointers. With 700 suffixes, 600 prefixes and 1350 rows in all,
// prefixes are {700, 600} and automatic ones {1300, 50}. bAuto wins over bPrefix.
SSegment sMagicSegment(bool bPrefix, bool bAuto)
{
    const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    if (ptDesc == nullptr || ptDesc->ptItemMods == nullptr)
    {
        // An empty segment makes both pickers return 0 before they touch the seed.
        return {0, 0};
    }
    const auto nSuffixes = static_cast<int32_t>(ptDesc->ptPrefix - ptDesc->ptSuffix);
    const auto nPrefixes = static_cast<int32_t>(ptDesc->ptAutoMagic - ptDesc->ptPrefix);
    if (bAuto)
    {
        return {nSuffixes + nPrefixes, ptDesc->nItemMods - nSuffixes - nPrefixes};
    }
    return bPrefix ? SSegment{nSuffixes, nPrefixes} : SSegment{0, nSuffixes};
}

// Takes a zero-based row and checks neither the table nor the range; the pickers call it only for
// rows inside a segment that sMagicSegment found non-empty.
const SMAGICITEMMODS* sAffix(int32_t nRow)
{
    return &DataTablesGetMagicAffixDesc()->ptItemMods[nRow];
}

// Whether an affix row of the version may go on an item of the item version.
bool sVersionFits(uint16_t wItemVersion, int32_t nVersion)
{
    // Rows below the expansion base fit items of both kinds; rows from the base upwards need an
    // item that is at or above it as well.
    return nVersion < ITEMS_EXPANSION_VERSION_BASE || wItemVersion >= ITEMS_EXPANSION_VERSION_BASE;
}

// Takes the one-based id, not the row, hence the + 1 at the calls in the pickers.
void sApply(HUNIT hItem, int32_t nId)
{
    ITEMSApplyQualityMods(ITEMMOD_AFFIX, hItem, hItem, DataTablesGetMagicAffix(nId), 0, 0);
}

// The groups of the magic prefixes and suffixes already on the item.
struct SGROUPS
{
    // Room for one group per prefix slot and per suffix slot; only the first nCount entries count.
    std::array<int32_t, 2 * ITEMS_MAGIC_AFFIX_SLOTS> nGroups;
    int32_t nCount = 0;
    bool Has(int32_t nGroup) const
    {
        return std::find(nGroups.begin(), nGroups.begin() + nCount, nGroup) != nGroups.begin() + nCount;
    }
};

// Reads the slots stored on the item, so a pick blocks its group for later picks only once it has
// been written to a slot. The set-ups that roll several affixes therefore store each accepted one
// before the next roll.
SGROUPS sGroupsOnItem(HUNIT hItem)
{
    SGROUPS tGroups{};
    for (int32_t i = 0; i < ITEMS_MAGIC_AFFIX_SLOTS; ++i)
    {
        for (const uint16_t wId : {ITEMSGetMagicPrefix(hItem, i), ITEMSGetMagicSuffix(hItem, i)})
        {
            if (const SMAGICITEMMODS* ptRow = wId != 0 ? DataTablesGetMagicAffix(wId) : nullptr;
                ptRow != nullptr)
            {
                tGroups.nGroups[tGroups.nCount++] = ptRow->nGroup;
            }
        }
    }
    return tGroups;
}

// Picks evenly among the fitting rows and answers the one-based id, or 0 for none. A wish has to
// pass the same filters as the other rows, the level limit included.
int32_t sItemsPickMagicAffixClassic(HUNIT hItem, BOOL bSpawnable, BOOL bForce, BOOL bApply, BOOL bPrefix,
                                    int32_t nWish)
{
    const SSegment tSegment = sMagicSegment(bPrefix != 0, false);
    if (tSegment.nCount <= 0)
    {
        return 0;
    }
    // The coin is drawn before bForce is looked at, so forced and unforced picks use up the same
    // amount of seed. Testing bForce first would shift the later draws.
    if ((SeedNextRandom(sSeed(hItem)) & 1) == 0 && !bForce)
    {
        return 0;
    }
    // Rows may lie up to two levels above the item: an item of level 10 accepts affix levels up to
    // 12.
    const int32_t nMaxLevel = std::clamp(ITEMSGetItemLevel(hItem) + 2, 1, sgcMaxAffixLevel);
    const uint16_t wItemVersion = ITEMSGetVersion(hItem);
    SCandidates tList;
    int32_t nCount = 0;
    bool bWishFound = false;
    for (int32_t p = 0; p < tSegment.nCount && nCount < ITEMS_MAX_AFFIX_CANDIDATES; ++p)
    {
        const int32_t nRow = tSegment.nFirst + p;
        const SMAGICITEMMODS* ptRow = sAffix(nRow);
        if ((bSpawnable && !ptRow->nSpawnable) || !sVersionFits(wItemVersion, ptRow->nVersion) ||
            ptRow->nLevel > nMaxLevel || !ITEMSCanHaveMagicAffix(hItem, ptRow))
        {
            continue;
        }
        // A wish is a one-based position inside the segment, not an id of the joined list; 0 and
        // negative values mean no wish.
        bWishFound |= nWish > 0 && p == nWish - 1;
        tList[nCount++] = nRow;
    }
    if (nCount == 0)
    {
        return 0;
    }
    // Drawn even when a wish is about to replace the result, which keeps the seed in step with a
    // pick without a wish.
    int32_t nChosen = tList[sDraw(hItem, nCount)];
    if (nWish > 0)
    {
        // A wish that does not fit gives no affix at all here, while the expansion picker falls
        // back to a random one.
        if (!bWishFound)
        {
            return 0;
        }
        // With 700 suffixes, prefix wish 5 becomes row 704, and the id returned is 705.
        nChosen = tSegment.nFirst + nWish - 1;
    }
    if (bApply)
    {
        sApply(hItem, nChosen + 1);
    }
    return nChosen + 1;
}

// Picks by weight among the rows that fit the affix level, quality, class and groups of the item,
// and answers the one-based id or 0. A nonzero nGroup switches to the automatic affixes and admits
// only rows of that group; bPrefix then has no effect.
int32_t sItemsPickMagicAffixExpansion(HUNIT hItem, BOOL bSpawnable, BOOL bForce, BOOL bApply, BOOL bPrefix,
                                      int32_t nWish, int32_t nGroup)
{
    const bool bGroup = nGroup != 0;
    const SSegment tSegment = sMagicSegment(bPrefix != 0, bGroup);
    if (tSegment.nCount <= 0)
    {
        return 0;
    }
    if ((SeedNextRandom(sSeed(hItem)) & 1) == 0 && !bForce)
    {
        return 0;
    }
    const SITEMSTATS* ptBase = ITEMSGetBaseRow(hItem);
    const int32_t nAffixLevel = ITEMSGetAffixLevel(hItem);
    const int32_t nQuality = ITEMSGetItemQuality(hItem);
    // Items of these qualities accept only rows marked nRare.
    const bool bRareLike =
        nQuality == ITEMQUALITY_RARE || nQuality == ITEMQUALITY_LEVELED || nQuality == ITEMQUALITY_NAMED;
    const int32_t nClass = ITEMSGetClassRestriction(hItem);
    // Covers prefixes and suffixes together, so a group on one side also rules it out on the
    // other. The classic redraw in sClassicRoll compares one side only.
    const SGROUPS tOnItem = sGroupsOnItem(hItem);
    const uint16_t wItemVersion = ITEMSGetVersion(hItem);
    SCandidates tList;
    SCandidates tWeights;
    int32_t nCount = 0;
    for (int32_t p = 0; p < tSegment.nCount && nCount < ITEMS_MAX_AFFIX_CANDIDATES; ++p)
    {
        const int32_t nRow = tSegment.nFirst + p;
        const SMAGICITEMMODS* ptRow = sAffix(nRow);
        if ((bSpawnable && !ptRow->nSpawnable) || !sVersionFits(wItemVersion, ptRow->nVersion))
        {
            continue;
        }
        // A wish is excused from the level limits alone; it must still pass the version, rarity,
        // frequency, class, group and item type tests.
        const bool bWished = nWish > 0 && p == nWish - 1;
        // An nMaxLevel of 0 means the row has no upper level limit.
        if (!bWished &&
            (ptRow->nLevel > nAffixLevel || (ptRow->nMaxLevel != 0 && ptRow->nMaxLevel < nAffixLevel)))
        {
            continue;
        }
        // The table test is the dearest: it comes last.
        if ((bRareLike && !ptRow->nRare) || (bGroup && ptRow->nGroup != nGroup) || ptRow->nFrequency == 0 ||
            (ptRow->nClassSpecific != AFFIX_NONE && nClass != ITEMS_NO_CLASS &&
             nClass != ptRow->nClassSpecific) ||
            tOnItem.Has(ptRow->nGroup) || !ITEMSCanHaveMagicAffix(hItem, ptRow))
        {
            continue;
        }
        // A wish that fits ends the search with no weighted draw, so only the coin has been taken
        // from the seed. One that fails the tests is skipped like any other row, and the random
        // choice goes on without it.
        if (bWished)
        {
            if (bApply)
            {
                sApply(hItem, nRow + 1);
            }
            return nRow + 1;
        }
        tList[nCount] = nRow;
        // Base items with a magic level favour high affixes: a row of frequency 4 and level 10
        // weighs 40 on them, but 4 on other items.
        tWeights[nCount] = ptBase->nMagicLvl != 0 ? ptRow->nFrequency * ptRow->nLevel : ptRow->nFrequency;
        ++nCount;
    }
    if (nCount == 0)
    {
        return 0;
    }
    // Summed in 64 bits because up to 511 products of frequency and level are added; the range
    // handed to the draw is capped to 32 bits.
    int64_t nTotal = 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        nTotal += tWeights[i];
    }
    // The range is one larger than the total, so a draw equal to the total is possible. It makes
    // no step of the loop negative and falls to the last candidate, which is why nChosen starts
    // there. With weights 3 and 5, draws 0 to 2 take the first row and 3 to 8 the second.
    int64_t nDraw = sDraw(hItem, static_cast<int32_t>(std::min<int64_t>(nTotal + 1, INT32_MAX)));
    int32_t nChosen = tList[nCount - 1];
    for (int32_t i = 0; i < nCount; ++i)
    {
        nDraw -= tWeights[i];
        if (nDraw < 0)
        {
            nChosen = tList[i];
            break;
        }
    }
    if (bApply)
    {
        sApply(hItem, nChosen + 1);
    }
    return nChosen + 1;
}

uint16_t sSlot(HUNIT hItem, bool bPrefix, int32_t nSlot)
{
    return bPrefix ? ITEMSGetMagicPrefix(hItem, nSlot) : ITEMSGetMagicSuffix(hItem, nSlot);
}

// Ids are stored in 16 bits, and an id of 0 empties the slot.
void sSetSlot(HUNIT hItem, bool bPrefix, int32_t nSlot, int32_t nId)
{
    if (bPrefix)
    {
        ITEMSSetMagicPrefix(hItem, static_cast<uint16_t>(nId), nSlot);
    }
    else
    {
        ITEMSSetMagicSuffix(hItem, static_cast<uint16_t>(nId), nSlot);
    }
}

// Applies the affixes in one pass after the rolls, which pick with bApply off. An affix rejected
// as a repeat thus leaves no stats behind.
void sApplyFilledSlots(HUNIT hItem)
{
    for (int32_t i = 0; i < ITEMS_MAGIC_AFFIX_SLOTS; ++i)
    {
        for (const bool bPrefix : {true, false})
        {
            if (const uint16_t wId = sSlot(hItem, bPrefix, i); wId != 0)
            {
                sApply(hItem, wId);
            }
        }
    }
}

bool sAnyAffix(HUNIT hItem)
{
    for (int32_t i = 0; i < ITEMS_MAGIC_AFFIX_SLOTS; ++i)
    {
        if (sSlot(hItem, true, i) != 0 || sSlot(hItem, false, i) != 0)
        {
            return true;
        }
    }
    return false;
}

// Which side a roll fills (true: prefixes; bDone is prefixes, suffixes):
// the other side when one is done, else a coin.
bool sChooseSide(HUNIT hItem, const bool (&bDone)[2])
{
    // The coin is drawn only while both sides are open. With both done the answer would be the
    // suffix side, so callers check for that first.
    if (bDone[0])
    {
        return false;
    }
    if (bDone[1])
    {
        return true;
    }
    return (SeedNextRandom(sSeed(hItem)) & 1) == 0;
}

// A classic-style roll: the pick is drawn again while it repeats an affix or
// a group of its side, up to 251 draws. Answers the id written (0 none).
int32_t sClassicRoll(HUNIT hItem, bool bPrefix, int32_t nSlot, int32_t nWish)
{
    for (int32_t nTry = 0; nTry < sgcClassicRedraws; ++nTry)
    {
        // Forced, so that 0 can only mean that nothing fits and not a lost coin; not applied,
        // because the pick may still be rejected below.
        const int32_t nId = ITEMSPickMagicAffix(hItem, 1, 1, 0, bPrefix, nWish);
        if (nId == 0)
        {
            return 0;
        }
        const SMAGICITEMMODS* ptRow = DataTablesGetMagicAffix(nId);
        bool bRepeat = false;
        for (int32_t i = 0; i < nSlot; ++i)
        {
            const uint16_t wOther = sSlot(hItem, bPrefix, i);
            const SMAGICITEMMODS* ptOther = wOther != 0 ? DataTablesGetMagicAffix(wOther) : nullptr;
            // Compares with the lower slots of the same side, which are filled without gaps. Equal
            // ids count as a repeat even if a table row is missing.
            bRepeat |=
                wOther == nId || (ptOther != nullptr && ptRow != nullptr && ptOther->nGroup == ptRow->nGroup);
        }
        if (!bRepeat)
        {
            sSetSlot(hItem, bPrefix, nSlot, nId);
            return nId;
        }
    }
    // The slot is left empty and the caller does not advance, so a later roll on this side tries
    // the same slot again.
    sSetSlot(hItem, bPrefix, nSlot, 0);
    return 0;
}

// The n rolls of the classic rare and crafted set-ups.
void sClassicRolls(HUNIT hItem, const SITEMCREATE* ptCreate, int32_t nRolls, bool bWishes)
{
    // Each count is also the index of the next free slot on its side.
    int32_t nFilled[2] = {0, 0}; // prefixes, suffixes
    for (int32_t r = 0; r < nRolls; ++r)
    {
        const bool bDone[2] = {nFilled[0] >= ITEMS_MAGIC_AFFIX_SLOTS, nFilled[1] >= ITEMS_MAGIC_AFFIX_SLOTS};
        if (bDone[0] && bDone[1])
        {
            return;
        }
        const bool bPrefix = sChooseSide(hItem, bDone);
        int32_t& nSide = nFilled[bPrefix ? 0 : 1];
        // The wish belongs to the slot, not to the roll, so a slot that stayed empty gets its wish
        // tried again. Without bWishes the requested affixes are ignored.
        const int32_t nWish = bWishes ? (bPrefix ? ptCreate->nPrefix[nSide] : ptCreate->nSuffix[nSide]) : 0;
        // A failed roll is spent but leaves the side open, unlike the expansion rolls in
        // ITEMSAssignRareAffixes, which close it.
        if (sClassicRoll(hItem, bPrefix, nSide, nWish) != 0)
        {
            ++nSide;
        }
    }
}

void sItemsAddStaffModsClassic(HUNIT hItem, int32_t nLevel, int32_t nFirst, int32_t nSkills)
{
    const int32_t nRoll = sDraw(hItem, 100);
    // Rolls 0 to 30 give no skill, 31 to 70 one, 71 to 90 two and 91 to 99 three.
    const int32_t nCount = nRoll > 90 ? 3 : nRoll > 70 ? 2 : nRoll > 30 ? 1 : 0;
    const int32_t nTier = nLevel > 24 ? 4 : nLevel > 18 ? 3 : nLevel > 11 ? 2 : 1;
    std::array<int32_t, 3> tChosen{-1, -1, -1};
    for (int32_t k = 0; k < nCount; ++k)
    {
        const int32_t nTierRoll = sDraw(hItem, 100);
        // The tier wanders from two below to one above the tier of the item level. At level 20 the
        // tier is 3: a roll of 85 gives 4, 50 gives 3, 20 gives 2 and 5 gives 1. The outer maximum
        // stops low tiers from going below 1.
        const int32_t nSkillTier = std::max(nTierRoll > 80   ? nTier + 1
                                            : nTierRoll > 30 ? nTier
                                            : nTierRoll > 10 ? nTier - 1
                                                             : nTier - 2,
                                            1);
        int32_t nSkill = 0;
        do
        {
            // Relies on the skills of a class having consecutive ids, five to a tier. With nFirst
            // 6, tier 3 covers 16 to 20. The loop can end because a tier has five skills, of which
            // at most two are already chosen and one is excluded by name.
            nSkill = nFirst + 5 * nSkillTier - 5 + sDraw(hItem, 5);
        } while (nSkill == SKILL_GLOAM_STRIDE ||
                 std::find(tChosen.begin(), tChosen.end(), nSkill) != tChosen.end());
        tChosen[k] = nSkill;
        const int32_t nLevelRoll = sDraw(hItem, 100);
        // Sixty rolls in a hundred give level 1, thirty level 2 and ten level 3.
        const int32_t nSkillLevel = nLevelRoll >= 90 ? 3 : nLevelRoll >= 60 ? 2 : 1;
        StatsSetListStat(ITEMSGetPropertyList(hItem), STAT_CLASS_SKILL_LEVEL, nSkillLevel, nSkill);
    }
    (void)nSkills;
}

// A skill with no row, or with no item type in its first entry, fits every item; the other entries
// are not looked at.
bool sSkillFitsItem(HUNIT hItem, int32_t nSkill)
{
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    return ptSkill == nullptr || ptSkill->nITypeA[0] <= 0 || ITEMSIsA(hItem, ptSkill->nITypeA[0]);
}

// Differs from the classic version in a fifth base tier, a bonus on the rolls, a cap for low
// quality items and a test of the skill against the item type. Skills already chosen are redrawn
// as well, within the limit of sgcStaffRejects.
void sItemsAddStaffModsExpansion(HUNIT hItem, int32_t nLevel, int32_t nFirst, int32_t nSkills, int32_t nBonus)
{
    const int32_t nRoll = sDraw(hItem, 100) + nBonus;
    // A nonzero bonus secures at least one skill. With a bonus of 40 the roll runs from 40 to 139,
    // so a raw draw of 51 or more already gives three.
    const int32_t nCount = nRoll > 90 ? 3 : nRoll > 70 ? 2 : nRoll > 30 ? 1 : nBonus != 0 ? 1 : 0;
    const int32_t nTier = nLevel > 36 ? 5 : nLevel > 24 ? 4 : nLevel > 18 ? 3 : nLevel > 11 ? 2 : 1;
    const bool bLow = ITEMSGetItemQuality(hItem) == ITEMQUALITY_LOW;
    std::array<int32_t, 3> tChosen{-1, -1, -1};
    for (int32_t k = 0; k < nCount; ++k)
    {
        const int32_t nTierRoll = sDraw(hItem, 100);
        int32_t nSkillTier = std::max(nTierRoll > 80   ? nTier + 1
                                      : nTierRoll > 30 ? nTier
                                      : nTierRoll > 10 ? nTier - 1
                                                       : nTier - 2,
                                      1);
        // Low quality items stay at tier 4 or below and at skill level 1, and they skip the level
        // draw, so their seed runs differently from here on.
        if (bLow)
        {
            nSkillTier = std::min(nSkillTier, 4);
        }
        int32_t nSkill = 0;
        bool bFound = false;
        for (int32_t nTry = 0; nTry < sgcStaffRejects && !bFound; ++nTry)
        {
            nSkill = nFirst + 5 * nSkillTier - 5 + sDraw(hItem, 5);
            bFound = sSkillFitsItem(hItem, nSkill) &&
                     std::find(tChosen.begin(), tChosen.end(), nSkill) == tChosen.end();
        }
        if (bFound)
        {
            tChosen[k] = nSkill;
        }
        int32_t nSkillLevel = 1;
        if (!bLow)
        {
            // Half the bonus counts here: with 40, a raw draw of 70 reaches level 3 instead of 90.
            const int32_t nLevelRoll = sDraw(hItem, 100) + nBonus / 2;
            nSkillLevel = nLevelRoll >= 90 ? 3 : nLevelRoll >= 60 ? 2 : 1;
        }
        StatsSetListStat(ITEMSGetPropertyList(hItem), STAT_CLASS_SKILL_LEVEL, nSkillLevel, nSkill);
    }
    (void)nSkills;
}

} // namespace

BOOL ITEMSAssignRareNames(HUNIT hItem)
{
    // Both names are drawn before either is checked, prefix first, and both ids are stored only
    // when both exist.
    const int32_t nPrefix = ITEMSPickRareName(hItem, 1);
    const int32_t nSuffix = ITEMSPickRareName(hItem, 0);
    if (nPrefix == 0 || nSuffix == 0)
    {
        return 0;
    }
    ITEMSSetRarePrefix(hItem, static_cast<uint16_t>(nPrefix));
    ITEMSSetRareSuffix(hItem, static_cast<uint16_t>(nSuffix));
    return 1;
}

int32_t ITEMSGetAffixLevel(HUNIT hItem)
{
    const SITEMSTATS* ptBase = ITEMSGetBaseRow(hItem);
    const int32_t nBaseLevel = ITEMSGetBaseLevel(hItem);
    // An item below the level of its own base counts as being at that level.
    const int32_t nItemLevel = std::max(ITEMSGetItemLevel(hItem), nBaseLevel);
    int32_t nAffixLevel = 0;
    if (ptBase->nMagicLvl > 0)
    {
        nAffixLevel = nItemLevel + ptBase->nMagicLvl;
    }
    else
    {
        const int32_t nHalf = nBaseLevel / 2;
        // Low items lose half their base level; higher ones catch up two for one until 99. With
        // base level 40 the half is 20: item level 70 gives 50, 85 gives 71 and 99 gives 99. At
        // the switch, 79, both formulas give 59, so there is no jump.
        nAffixLevel =
            nItemLevel < sgcMaxAffixLevel - nHalf ? nItemLevel - nHalf : 2 * nItemLevel - sgcMaxAffixLevel;
    }
    // Needed above all for the magic level bonus, which can pass 99: item level 95 with a bonus of
    // 10 ends at 99.
    return std::clamp(nAffixLevel, 1, sgcMaxAffixLevel);
}

int32_t ITEMSPickMagicAffix(HUNIT hItem, BOOL bSpawnable, BOOL bForce, BOOL bApply, BOOL bPrefix,
                            int32_t nWish)
{
    // Only version 0 takes the classic rules; any other value goes to the expansion picker. The
    // group 0 passed there selects the ordinary prefixes and suffixes.
    if (ITEMSGetVersion(hItem) == 0)
    {
        return sItemsPickMagicAffixClassic(hItem, bSpawnable, bForce, bApply, bPrefix, nWish);
    }
    return sItemsPickMagicAffixExpansion(hItem, bSpawnable, bForce, bApply, bPrefix, nWish, 0);
}

// On version 0 items nGroup is ignored and the pick comes from the ordinary prefixes or suffixes,
// as bPrefix says.
int32_t ITEMSPickAutoAffix(HUNIT hItem, BOOL bSpawnable, BOOL bForce, BOOL bApply, BOOL bPrefix,
                           int32_t nWish, int32_t nGroup)
{
    if (ITEMSGetVersion(hItem) == 0)
    {
        return sItemsPickMagicAffixClassic(hItem, bSpawnable, bForce, bApply, bPrefix, nWish);
    }
    return sItemsPickMagicAffixExpansion(hItem, bSpawnable, bForce, bApply, bPrefix, nWish, nGroup);
}

// The names are joined in one table, suffixes before prefixes. All that fit the item are equally
// likely, and the result is the joined row plus one, or 0 with no draw when none fits.
int32_t ITEMSPickRareName(HUNIT hItem, BOOL bPrefix)
{
    const SRAREITEMMODSDATATBLDESC* ptDesc = DataTablesGetRareAffixDesc();
    if (ptDesc == nullptr || ptDesc->ptItemMods == nullptr)
    {
        return 0;
    }
    const auto nSuffixes = static_cast<int32_t>(ptDesc->ptPrefix - ptDesc->ptSuffix);
    const int32_t nFirst = bPrefix ? nSuffixes : 0;
    const int32_t nRows = bPrefix ? ptDesc->nItemMods - nSuffixes : nSuffixes;
    SCandidates tList;
    int32_t nCount = 0;
    for (int32_t p = 0; p < nRows && nCount < ITEMS_MAX_AFFIX_CANDIDATES; ++p)
    {
        if (ITEMSCanHaveRareAffix(hItem, &ptDesc->ptItemMods[nFirst + p]))
        {
            tList[nCount++] = nFirst + p;
        }
    }
    return nCount == 0 ? 0 : tList[sDraw(hItem, nCount)] + 1;
}

// A request above 0 is a wish, 0 a random pick and a negative one leaves the side out. The suffix
// is forced when there is no prefix, so that the item gets at least one affix if any fits; this
// holds even when both requests are negative.
BOOL sItemsInitMagic(HUNIT hItem, SITEMCREATE* ptCreate)
{
    const int32_t nP = ptCreate->nPrefix[0];
    const int32_t nS = ptCreate->nSuffix[0];
    int32_t nPrefix = 0;
    bool bForceSuffix = true;
    if (nP >= 0)
    {
        nPrefix = ITEMSPickMagicAffix(hItem, 1, nP > 0, 1, 1, nP);
        // Stored before the suffix is picked, so that the expansion picker sees the group of the
        // prefix and avoids it.
        ITEMSSetMagicPrefix(hItem, static_cast<uint16_t>(nPrefix), 0);
        bForceSuffix = nPrefix == 0;
    }
    int32_t nSuffix = 0;
    // The suffix is left out only when it was declined and a prefix was found.
    if (!(nPrefix != 0 && nS < 0))
    {
        nSuffix = ITEMSPickMagicAffix(hItem, 1, nS > 0 || bForceSuffix, 1, 0, nS);
        ITEMSSetMagicSuffix(hItem, static_cast<uint16_t>(nSuffix), 0);
    }
    if (nPrefix == 0 && nSuffix == 0)
    {
        return 0;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 0);
    ITEMSAddStaffMods(hItem, ptCreate);
    return 1;
}

BOOL ITEMSAssignRareAffixes(HUNIT hItem, SITEMCREATE* ptCreate)
{
    // The type test comes first, so an item that cannot be rare draws no names from its seed.
    if (!ITEMSTypeAllowsRare(hItem) || !ITEMSAssignRareNames(hItem))
    {
        return 0;
    }
    const bool bJewel = ITEMSIsA(hItem, ITEMTYPE_JEWEL) != 0;
    if (ITEMSGetVersion(hItem) == 0)
    {
        // Jewels get 3 or 4 rolls, other items 4 to 6.
        const int32_t nRolls = bJewel ? 3 + static_cast<int32_t>(SeedNextRandom(sSeed(hItem)) & 1)
                                      : 4 + static_cast<int32_t>(SeedNextRandom(sSeed(hItem)) % 3);
        sClassicRolls(hItem, ptCreate, nRolls, false);
    }
    else
    {
        // Of the eight equally likely entries one gives 3 rolls, two give 4, three give 5 and two
        // give 6.
        static constexpr int32_t sgcRolls[8] = {3, 4, 4, 5, 5, 5, 6, 6};
        const int32_t nRolls = bJewel ? 5 + sDraw(hItem, 2) : sgcRolls[SeedNextRandom(sSeed(hItem)) & 7];
        int32_t nFilled[2] = {0, 0};
        // A side is done when its slots are full or when a pick finds nothing for it; the
        // remaining rolls then go to the other side.
        bool bDone[2] = {false, false};
        for (int32_t r = 0; r < nRolls; ++r)
        {
            if (bDone[0] && bDone[1])
            {
                break;
            }
            const bool bPrefix = sChooseSide(hItem, bDone);
            const int32_t nSideIndex = bPrefix ? 0 : 1;
            int32_t& nSlot = nFilled[nSideIndex];
            // Holds because a side is marked done as soon as its count reaches the number of
            // slots, and sChooseSide does not return a done side while the other is open.
            PALU_ASSERT_TEXT(nSlot < ITEMS_MAGIC_AFFIX_SLOTS,
                             bPrefix ? "nPrefixIndex < MAX_MODS" : "nSuffixIndex < MAX_MODS");
            const int32_t nWish = bPrefix ? ptCreate->nPrefix[nSlot] : ptCreate->nSuffix[nSlot];
            const int32_t nId = sItemsPickMagicAffixExpansion(hItem, 1, 1, 0, bPrefix, nWish, 0);
            if (nId == 0)
            {
                bDone[nSideIndex] = true;
                continue;
            }
            sSetSlot(hItem, bPrefix, nSlot, nId);
            // nSlot refers to nFilled, so the increment also moves the side on to its next slot.
            bDone[nSideIndex] = ++nSlot >= ITEMS_MAGIC_AFFIX_SLOTS;
        }
    }
    // Looks at the item instead of a roll count, so one test serves both branches. Failing here
    // skips the stats and the staff skills.
    if (!sAnyAffix(hItem))
    {
        return 0;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 0);
    sApplyFilledSlots(hItem);
    ITEMSAddStaffMods(hItem, ptCreate);
    return 1;
}

BOOL ITEMSAssignLeveledAffixes(HUNIT hItem, SITEMCREATE* ptCreate)
{
    if (!ITEMSAssignRareNames(hItem))
    {
        return 0;
    }
    const int32_t nLevel = ptCreate->nItemLevel;
    const int32_t nTier = nLevel > 70 ? 4 : nLevel > 50 ? 3 : nLevel > 30 ? 2 : 1;
    // The level sets a minimum and the draw of 0 to 4 can raise it. At level 40 the minimum is 2:
    // draws 0 to 2 give two rolls, 3 gives three and 4 gives four. Above level 70 it is 4 whatever
    // is drawn.
    const int32_t nRolls = std::max(nTier, static_cast<int32_t>(SeedNextRandom(sSeed(hItem)) % 5));
    sClassicRolls(hItem, ptCreate, nRolls, true);
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 0);
    sApplyFilledSlots(hItem);
    ITEMSAddStaffMods(hItem, ptCreate);
    return 1;
}

// A wish for one side alone leaves the other empty. With no wish the prefix depends on the coin,
// and the suffix is forced when no prefix came. Negative requests count as no wish here, unlike in
// sItemsInitMagic.
void ITEMSAssignCharmAffixes(SGAMEDATA*, HUNIT hItem, SITEMCREATE* ptCreate)
{
    const int32_t nP = ptCreate->nPrefix[0];
    const int32_t nS = ptCreate->nSuffix[0];
    int32_t nPrefix = 0;
    if (nP > 0)
    {
        nPrefix = ITEMSPickMagicAffix(hItem, 1, 1, 1, 1, nP);
    }
    else if (nS <= 0)
    {
        nPrefix = ITEMSPickMagicAffix(hItem, 1, 0, 1, 1, 0);
    }
    int32_t nSuffix = 0;
    if (nS > 0)
    {
        nSuffix = ITEMSPickMagicAffix(hItem, 1, 1, 1, 0, nS);
    }
    else if (nP <= 0)
    {
        nSuffix = ITEMSPickMagicAffix(hItem, 1, nPrefix == 0, 1, 0, 0);
    }
    ITEMSSetMagicPrefix(hItem, static_cast<uint16_t>(nPrefix), 0);
    ITEMSSetMagicSuffix(hItem, static_cast<uint16_t>(nSuffix), 0);
    if (nPrefix == 0 && nSuffix == 0)
    {
        // Our tables can leave a charm without a fitting affix: it stays a
        // charm without affixes rather than ending the process.
        char szCode[4] = {};
        const uint32_t dwCode = ITEMSGetCode(hItem);
        // The code is packed with its first character in the lowest byte and padded with spaces.
        // At most three characters are copied into the zeroed buffer of four, so the text stays
        // terminated.
        for (int32_t i = 0; i < 3 && ((dwCode >> (8 * i)) & 0xFF) != ' '; ++i)
        {
            szCode[i] = static_cast<char>((dwCode >> (8 * i)) & 0xFF);
        }
        PaluWriteLog("Couldn't assign random magic modifiers to charm (code:%s, level:%d)\n", szCode,
                     ITEMSGetBaseLevel(hItem));
        // Leaves before the identified flag is cleared, so a charm without affixes keeps the flag
        // as it was.
        return;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 0);
}

// Without ptCreate the level comes from the item and there is no bonus. An item with no class in
// range, or a class without skills, returns before any draw. The set-ups call this after their
// affix rolls, so the skill draws continue from the seed those leave.
void ITEMSAddStaffMods(HUNIT hItem, const SITEMCREATE* ptCreate)
{
    const int32_t nClass = ITEMSGetStaffModsClass(hItem);
    if (nClass < 0 || nClass >= sgcNumClasses)
    {
        return;
    }
    const int32_t nSkills = SkillsGetClassSkillCount(nClass);
    if (nSkills <= 0)
    {
        return;
    }
    const int32_t nFirst = SkillsGetClassSkill(nClass, 0);
    const int32_t nLevel = ptCreate != nullptr ? ptCreate->nItemLevel : ITEMSGetItemLevel(hItem);
    if (ITEMSGetVersion(hItem) == 0)
    {
        sItemsAddStaffModsClassic(hItem, nLevel, nFirst, nSkills);
        return;
    }
    // The flag turns the creation level itself into the bonus: at level 50 the count roll runs
    // from 50 to 149, and a raw draw of 41 or more gives three skills.
    const int32_t nBonus = ptCreate != nullptr && (ptCreate->dwCreateFlags & ITEMCREATE_STAFFBONUS) != 0
                               ? ptCreate->nItemLevel
                               : 0;
    sItemsAddStaffModsExpansion(hItem, nLevel, nFirst, nSkills, nBonus);
}

// Two answers mean no book: -1 when the table is missing and the row count when no code matches.
// Callers must test both before using the result as a row.
int32_t ITEMSGetBookIndex(HUNIT hItem, BOOL bScroll)
{
    const SBOOKITEMMODSDESC* ptDesc = DataTablesGetBooksDesc();
    if (ptDesc == nullptr)
    {
        return -1;
    }
    const uint32_t dwCode = ITEMSGetCode(hItem);
    for (int32_t i = 0; i < ptDesc->nCount; ++i)
    {
        const SBOOKITEMMODS& tRow = ptDesc->ptItemMods[i];
        if ((bScroll ? tRow.dwScrollSpellCode : tRow.dwBookSpellCode) == dwCode)
        {
            return i;
        }
    }
    return ptDesc->nCount;
}
