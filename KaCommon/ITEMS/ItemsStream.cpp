// The item bit stream: writer, reader and header peek of the save and network
// forms, with the conversions of the older stream versions 72 to 95.
#include "KaCommon/ITEMS/ItemsStream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RuneWords.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Field widths.
constexpr int sgcStatIdBits = 9;
// All nine bits set, the largest value an id field holds, so 511 cannot serve as a stat id in the
// stream.
constexpr uint32_t sgcStatListEnd = 0x1FF;
// Eleven bits hold 0 to 2047. Prefixes and automatic affixes are therefore written relative to the
// start of their own rows and not as ids in the joined list.
constexpr int sgcAffixBits = 11;
// Characters above 127 do not fit; sWriteField clamps them to 127.
constexpr int sgcNameCharBits = 7;
constexpr int sgcMaxItemLevel = 99;
// The first amount that does not fit in 12 bits: 4095 still takes the short form of sWriteGold.
constexpr int32_t sgcSmallGoldLimit = 4096;
// Twelve set bits stand for a file index of -1, which sWriteField would otherwise clamp to 0, the
// index of a real row.
constexpr int sgcNoIndexField = 4095;
// The class field has three bits and can hold 7, one more than the last class, so sReadEar has to
// test for it.
constexpr int sgcPlayerClasses = 7;

// The flag word bits the writer sets and clears.
constexpr uint32_t sgcAlwaysWritten = ITEMFLAG_STREAMED;

// The first character lands in the lowest byte, so 'e', 'a', 'r', ' ' gives 0x20726165. Going
// through uint8_t keeps a character above 127 from spreading its sign into the higher bytes.
constexpr uint32_t sMakeCode(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t sgcCodeReturnScroll = sMakeCode('t', 's', 'c', ' ');
constexpr uint32_t sgcCodeInsightScroll = sMakeCode('i', 's', 'c', ' ');
// A compact ear is written without a code, so the header peek puts this one in its place.
constexpr uint32_t sgcCodeEar = sMakeCode('e', 'a', 'r', ' ');

// Groups of stats written as one entry: the leader's id and value, then each
// follower's value.
struct SSTATGROUP
{
    // Only the first nFollowers entries of anFollowers count; the 0 in the shorter groups is
    // filler and not stat 0.
    int nLeader;
    std::array<int, 2> anFollowers;
    int nFollowers;
};
// Writer and reader both walk this table and no follower id appears in the stream, so the order of
// the followers is part of the format. Changing a group makes streams already written unreadable
// from that entry on.
constexpr std::array<SSTATGROUP, 6> sgcStatGroups = {{
    {17, {18, 0}, 1},
    {48, {49, 0}, 1},
    {50, {51, 0}, 1},
    {52, {53, 0}, 1},
    {54, {55, 56}, 2},
    {57, {58, 59}, 2},
}};

// Only leaders are found. A follower's own id gives null, so a follower entry that stands alone is
// handled as an ordinary stat.
const SSTATGROUP* sFindStatGroup(int nStat)
{
    for (const SSTATGROUP& tGroup : sgcStatGroups)
    {
        if (tGroup.nLeader == nStat)
        {
            return &tGroup;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Rows and types
// ---------------------------------------------------------------------------

// Whether a base row's `type` or `type2` counts as the type.
bool sIsA(const SITEMSTATS* ptItemStats, int nType)
{
    if (DataTablesItemTypeIsA(ptItemStats->nType, nType) != 0)
    {
        return true;
    }
    return ptItemStats->nType2 > 0 && DataTablesItemTypeIsA(ptItemStats->nType2, nType) != 0;
}

// Numbers of magic suffix and prefix rows in the joined affix list, and its size.
struct SAFFIXCOUNTS
{
    int32_t nSuffixes;
    int32_t nPrefixes;
    int32_t nTotal;
};

// The joined list holds suffixes, then prefixes, then automatic affixes, and ids count from 1.
// With S suffixes and P prefixes, suffix ids are 1 to S, prefix ids S + 1 to S + P, and automatic
// ones follow up to the total. Without a table all counts are 0, and the reader then refuses any
// affix id other than 0.
SAFFIXCOUNTS sAffixCounts()
{
    const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    if (ptDesc == nullptr || ptDesc->ptItemMods == nullptr)
    {
        return {0, 0, 0};
    }
    return {static_cast<int32_t>(ptDesc->ptPrefix - ptDesc->ptSuffix),
            static_cast<int32_t>(ptDesc->ptAutoMagic - ptDesc->ptPrefix), ptDesc->nItemMods};
}

// Sets the item's mode and the animation of the item modes: lying on the
// ground (mode 3) rests on its last frame, dropping (mode 5) plays.
void sSetItemMode(HUNIT hItem, int32_t nMode)
{
    // Raised before the comparison, so the update flag is set even when the mode stays the same.
    hItem->dwFlags |= UNITFLAG_SENDUPDATE;
    if (hItem->nMode == nMode)
    {
        return;
    }
    hItem->nMode = nMode;
    StatsFreeTemporaryLists(hItem);
    // Positions count 256 to a frame: 17 frames make 4352, and the last of them, number 16, begins
    // at 4096.
    constexpr int32_t nFrames = 17 * 256;
    if (nMode == 3)
    {
        hItem->nAnimRate = 0;
        hItem->nAnimLength = nFrames;
        hItem->nAnimFrame = 16 * 256;
    }
    else if (nMode == 5)
    {
        hItem->nAnimRate = 256;
        hItem->nAnimLength = nFrames;
    }
}

// The item's unit list; one is made when the item has none, so that its
// stats can be stored.
bool sEnsureUnitList(HUNIT hItem)
{
    // A list without STATLIST_UNITFORM does not count as the unit's list, so one is allocated in
    // that case too.
    if (hItem->ptStatList == nullptr || (hItem->ptStatList->dwFlags & STATLIST_UNITFORM) == 0)
    {
        StatsAllocUnitList(hItem, 0, nullptr, nullptr);
    }
    return hItem->ptStatList != nullptr;
}

// The item's list of the state (the base list for state 0), made and
// attached when missing.
SSTATLIST* sGetOrMakeList(HUNIT hItem, int32_t nState, uint32_t dwFlags)
{
    // State 0 is searched with the item flag, other states by state alone. An existing list is
    // returned with the flags it has; dwFlags only matters for a list made here.
    SSTATLIST* ptList = nState != 0 ? StatsGetListByState(hItem, nState)
                                    : StatsGetListByStateAndFlags(hItem, 0, STATLIST_ITEM);
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(hItem->hPool, dwFlags, 0, UNIT_ITEM, hItem->dwUnitId);
        StatsAttachList(hItem, ptList, 1);
        StatsSetListState(ptList, nState);
    }
    return ptList;
}

// Arithmetic that does not overflow: field values are up to 32 bits wide.
int32_t sToInt32(int64_t nValue)
{
    // Keeps the low 32 bits, so a field of 4294967295 comes back as -1. This is what lets negative
    // values pass through 32-bit fields.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(nValue)));
}

// Shifted unsigned, so that it wraps: a value less a save add of INT32_MIN,
// shifted by 31, passes what a signed 64-bit value holds.
int32_t sShiftLeft(int64_t nValue, int nShift)
{
    // The shift count comes from table data; clamping it to 0 to 31 avoids shifts the language
    // leaves undefined. A value of 5 shifted by 8 gives 1280.
    return sToInt32(static_cast<int64_t>(static_cast<uint64_t>(nValue) << std::clamp(nShift, 0, 31)));
}

// Drops the fraction of a stat kept in smaller units. With a shift of 8, 300 becomes 1 and 255
// becomes 0, which sWriteStatList then leaves out.
int32_t sShiftRight(int32_t nValue, int nShift)
{
    return nValue >> std::clamp(nShift, 0, 31);
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------

// Writes a value into a field of n bits, clamped to 0..2^n - 1 below 32 bits.
void sWriteField(SBITBUFFER* ptBits, int64_t nValue, int nBits)
{
    // A stat without a save width takes no bits. sRead treats such a width the same way, so both
    // sides stay at the same position.
    if (nBits <= 0)
    {
        return;
    }
    // No clamping at full width: a negative value keeps its bit pattern and sToInt32 restores it
    // on reading.
    if (nBits >= 32)
    {
        PaluWriteBits(ptBits, static_cast<uint32_t>(static_cast<uint64_t>(nValue)), 32);
        return;
    }
    // A field of 9 bits holds 0 to 511, so 600 is written as 511 and -3 as 0. Clamping keeps a
    // value that is too large from losing its high bits and turning into an unrelated small one.
    const int64_t nMax = (int64_t{1} << nBits) - 1;
    PaluWriteBits(ptBits, static_cast<uint32_t>(std::clamp<int64_t>(nValue, 0, nMax)), nBits);
}

// A name of at most 15 characters, 7 bits each, and its terminating 0.
void sWriteName(SBITBUFFER* ptBits, const char* szName)
{
    // Stops after ITEMS_OWNER_NAME_SIZE - 1 characters even if the array holds no terminator,
    // which is also the longest name sReadName accepts.
    for (int nChar = 0; nChar < ITEMS_OWNER_NAME_SIZE - 1 && szName[nChar] != '\0'; ++nChar)
    {
        sWriteField(ptBits, static_cast<uint8_t>(szName[nChar]), sgcNameCharBits);
    }
    sWriteField(ptBits, 0, sgcNameCharBits);
}

// The first bit tells the reader the width that follows: 4095 costs 13 bits in all, 4096 costs 33.
void sWriteGold(SBITBUFFER* ptBits, HUNIT hItem)
{
    const int32_t nGold = StatsGetUnitStat(hItem, STAT_GOLD, 0);
    const bool bLarge = nGold >= sgcSmallGoldLimit;
    sWriteField(ptBits, bLarge ? 1 : 0, 1);
    sWriteField(ptBits, nGold, bLarge ? 32 : 12);
}

// For an ear the file index holds the class of its owner, hence the three bits.
void sWriteEar(SBITBUFFER* ptBits, const SITEMDATA* ptItemData)
{
    sWriteField(ptBits, ptItemData->nFileIndex, 3);
    sWriteField(ptBits, ptItemData->nEarLevel, 7);
    sWriteName(ptBits, ptItemData->szOwnerName);
}

// The second word alone decides whether the data is present; a first word without a second is not
// stored. The third word is written as 0, and sReadOwnerData reads past it from version 94 on.
void sWriteOwnerData(SBITBUFFER* ptBits, const SITEMDATA* ptItemData)
{
    const bool bPresent = ptItemData->dwOwnerDataB != 0;
    sWriteField(ptBits, bPresent ? 1 : 0, 1);
    if (bPresent)
    {
        sWriteField(ptBits, ptItemData->dwOwnerDataA, 32);
        sWriteField(ptBits, ptItemData->dwOwnerDataB, 32);
        sWriteField(ptBits, 0, 32);
    }
}

// A stat's value with its save add in its save width; the row must exist.
void sWriteStatValue(SBITBUFFER* ptBits, const SSTATSDESC* ptDesc, int64_t nValue)
{
    // The save add moves negative values into the unsigned field: with an add of 10, -4 is stored
    // as 6 and sReadStatValue takes the 10 off again. The sum is 64 bits wide, so it cannot
    // overflow.
    sWriteField(ptBits, nValue + ptDesc->nSaveAdd, ptDesc->nSaveBits);
}

// A list's base entries, then the end id. Group followers equal to the value
// written after their leader are not written again.
void sWriteStatList(SBITBUFFER* ptBits, SSTATLIST* ptList)
{
    // A missing list still writes the end id below, because the reader expects a list at this
    // place whether or not it has entries.
    if (ptList != nullptr)
    {
        std::array<SSTATENTRY, MAX_STATS> atEntries;
        const int32_t nEntries = StatsCopyListStats(ptList, atEntries.data(), MAX_STATS);
        // Follower values written inside a group, by stat id (valid while the flag is set).
        std::array<int32_t, MAX_STATS> anGroupValue{};
        std::array<bool, MAX_STATS> abGroupWritten{};
        for (int32_t nEntry = 0; nEntry < nEntries; ++nEntry)
        {
            const int nStat = StatsKeyGetStat(atEntries[nEntry].nKey);
            const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
            // The poison divisor is left out because sReadStatEntry sets it to 1 after group 57.
            // The bound on nStat protects the two arrays indexed with it below.
            if (ptDesc == nullptr || ptDesc->nSaveBits == 0 || nStat == STAT_POISON_LENGTH_DIVISOR ||
                nStat >= MAX_STATS)
            {
                continue;
            }
            const int32_t nValue = sShiftRight(atEntries[nEntry].nValue, ptDesc->nValShift);
            // If leader 17 has carried 25 for stat 18, a later entry of stat 18 with 25 is
            // skipped, while one with 40 is written under its own id. Zeros are left out, so on
            // reading they are simply absent.
            if (nValue == 0 || (abGroupWritten[nStat] && anGroupValue[nStat] == nValue))
            {
                continue;
            }
            sWriteField(ptBits, nStat, sgcStatIdBits);
            const SSTATGROUP* ptGroup = sFindStatGroup(nStat);
            if (ptGroup == nullptr)
            {
                // The parameter goes before the value, the order in which sReadStatEntry takes
                // them, and only for stats whose row gives it a width.
                if (ptDesc->nSaveParamBits > 0)
                {
                    sWriteField(ptBits, StatsKeyGetParam(atEntries[nEntry].nKey), ptDesc->nSaveParamBits);
                }
                sWriteStatValue(ptBits, ptDesc, nValue);
                continue;
            }
            sWriteStatValue(ptBits, ptDesc, nValue);
            for (int nFollower = 0; nFollower < ptGroup->nFollowers; ++nFollower)
            {
                const int nFollowerStat = ptGroup->anFollowers[nFollower];
                // Taken from the list even when it is 0 or absent there, since the reader takes a
                // value for each follower without any mark of its presence.
                const int32_t nFollowerValue = StatsGetListStat(ptList, nFollowerStat, 0);
                if (const SSTATSDESC* ptFollowerDesc = DataTablesGetStatsDesc(nFollowerStat))
                {
                    sWriteStatValue(ptBits, ptFollowerDesc, nFollowerValue);
                }
                anGroupValue[nFollowerStat] = nFollowerValue;
                abGroupWritten[nFollowerStat] = true;
            }
        }
    }
    sWriteField(ptBits, sgcStatListEnd, sgcStatIdBits);
}

// The field of a slot's magic prefix: id - S, 0 for none. Only ids of the
// prefix rows are written. A rune-word item keeps the rune word's id in slot
// 0, which the rune word field carries; an older stream can leave an id of
// another row, which the newest layout cannot carry. Written as affixes,
// either would make the item unreadable or give it another affix.
int64_t sPrefixField(const SITEMDATA* ptItemData, int nSlot, bool bRuneWord, const SAFFIXCOUNTS& tCounts)
{
    // Slots keep ids of the joined list, the stream keeps numbers within the prefix rows. With 700
    // suffixes and 600 prefixes, id 705 is written as 5, while 700 and 1301 are no prefixes and
    // give 0.
    const int32_t nId = ptItemData->wMagicPrefix[nSlot];
    if ((nSlot == 0 && bRuneWord) || nId <= tCounts.nSuffixes || nId > tCounts.nSuffixes + tCounts.nPrefixes)
    {
        return 0;
    }
    return nId - tCounts.nSuffixes;
}

// The fields and their conditions must match sReadQualityData case by case, as nothing in the
// stream marks where they begin or end. bShown is false for an unidentified item in the network
// form; the fields behind it are then withheld.
void sWriteQualityData(SBITBUFFER* ptBits, const SITEMSTATS* ptItemStats, const SITEMDATA* ptItemData,
                       bool bShown, bool bRuneWord, const SAFFIXCOUNTS& tCounts)
{
    switch (ptItemData->nQuality)
    {
    case ITEMQUALITY_LOW:
    case ITEMQUALITY_HIQUALITY:
        sWriteField(ptBits, ptItemData->nFileIndex, 3);
        break;
    case ITEMQUALITY_MAGIC:
        if (bShown)
        {
            sWriteField(ptBits, sPrefixField(ptItemData, 0, bRuneWord, tCounts), sgcAffixBits);
            sWriteField(ptBits, ptItemData->wMagicSuffix[0], sgcAffixBits);
        }
        break;
    case ITEMQUALITY_SET:
    case ITEMQUALITY_UNIQUE:
        if (bShown)
        {
            sWriteField(ptBits, ptItemData->nFileIndex == -1 ? sgcNoIndexField : ptItemData->nFileIndex, 12);
        }
        break;
    case ITEMQUALITY_RARE:
    case ITEMQUALITY_LEVELED:
        if (bShown)
        {
            sWriteField(ptBits, ptItemData->wRarePrefix, 8);
            sWriteField(ptBits, ptItemData->wRareSuffix, 8);
        }
        // Each slot spends one presence bit on its prefix and one on its suffix, so an empty slot
        // costs two bits and the reader knows which fields to expect.
        for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS; ++nSlot)
        {
            const int64_t nPrefix = sPrefixField(ptItemData, nSlot, bRuneWord, tCounts);
            sWriteField(ptBits, nPrefix != 0 ? 1 : 0, 1);
            if (nPrefix != 0)
            {
                sWriteField(ptBits, nPrefix, sgcAffixBits);
            }
            const uint16_t wSuffix = ptItemData->wMagicSuffix[nSlot];
            sWriteField(ptBits, wSuffix != 0 ? 1 : 0, 1);
            if (wSuffix != 0)
            {
                sWriteField(ptBits, wSuffix, sgcAffixBits);
            }
        }
        break;
    case ITEMQUALITY_NAMED:
        if (bShown)
        {
            sWriteField(ptBits, ptItemData->wRarePrefix, 8);
            sWriteField(ptBits, ptItemData->wRareSuffix, 8);
        }
        break;
    default: // normal
        // A normal charm carries one affix, and the bit says which kind. Without a prefix the
        // suffix field is written even when it is 0, which reads back as no suffix.
        if (sIsA(ptItemStats, ITEMTYPE_CHARM) && bShown)
        {
            const int64_t nPrefix = sPrefixField(ptItemData, 0, bRuneWord, tCounts);
            sWriteField(ptBits, nPrefix != 0 ? 1 : 0, 1);
            if (nPrefix != 0)
            {
                sWriteField(ptBits, nPrefix, sgcAffixBits);
            }
            else
            {
                sWriteField(ptBits, ptItemData->wMagicSuffix[0], sgcAffixBits);
            }
        }
        // Ears are body parts as well, but their file index is the class that sWriteEar stores, so
        // they are kept out of this field.
        if (sIsA(ptItemStats, ITEMTYPE_BODY_PART) && !sIsA(ptItemStats, ITEMTYPE_EAR))
        {
            sWriteField(ptBits, ptItemData->nFileIndex, 10);
        }
        if (sIsA(ptItemStats, ITEMTYPE_SCROLL) || sIsA(ptItemStats, ITEMTYPE_TOME))
        {
            sWriteField(ptBits, ptItemData->wMagicSuffix[0], 5);
        }
        break;
    }
}

// The quest difficulty field of a compact quest item.
void sWriteQuestDifficulty(SBITBUFFER* ptBits, HUNIT hItem)
{
    // The row is required here and in sReadCompactBody, because the width of the field comes from
    // it.
    const SSTATSDESC* ptStatsDesc = DataTablesGetStatsDesc(STAT_QUEST_DIFFICULTY);
    PALU_ASSERT(ptStatsDesc);
    const int32_t nValue =
        sShiftRight(StatsGetUnitStat(hItem, STAT_QUEST_DIFFICULTY, 0), ptStatsDesc->nValShift);
    sWriteStatValue(ptBits, ptStatsDesc, nValue);
}

// The compact form has no level, quality, seed or stat lists; sReadCompactBody fills in fixed
// values. An ear is written without its code, so the ear flag in the flag word is what tells a
// reader that no code follows.
void sWriteCompactBody(SBITBUFFER* ptBits, HUNIT hItem, const SITEMSTATS* ptItemStats,
                       const SITEMDATA* ptItemData, BOOL bSave)
{
    if ((ptItemData->dwItemFlags & ITEMFLAG_EAR) != 0)
    {
        sWriteEar(ptBits, ptItemData);
    }
    else
    {
        sWriteField(ptBits, ptItemStats->dwCode, 32);
        if (sIsA(ptItemStats, ITEMTYPE_GOLD))
        {
            sWriteGold(ptBits, hItem);
        }
        if (ptItemStats->nQuest != 0 && ptItemStats->nQuestDiffCheck != 0)
        {
            sWriteQuestDifficulty(ptBits, hItem);
        }
    }
    if (bSave)
    {
        sWriteOwnerData(ptBits, ptItemData);
    }
}

// The number of socketed items written after the item (3 bits).
int32_t sSocketedCount(HUNIT hItem, const SITEMSTATS* ptItemStats)
{
    if (ptItemStats->nHasInv == 0 || hItem->ptInventory == nullptr)
    {
        return 0;
    }
    // Seven is the most the 3-bit field can state. sWriteItem writes no more than this number, so
    // the count and the items that follow agree.
    return std::clamp(INVENTORYGetItemCount(hItem->ptInventory), 0, 7);
}

// The order of the fields is the format. sReadItem, sReadQualityData and sReadFullRest take them
// in the same order under the same conditions, and one bit of difference shifts all that comes
// after it.
void sWriteFullBody(SBITBUFFER* ptBits, HUNIT hItem, const SITEMSTATS* ptItemStats, SITEMDATA* ptItemData,
                    uint32_t dwWrittenFlags, BOOL bSave, int32_t nSocketed)
{
    sWriteField(ptBits, nSocketed, 3);
    if (bSave)
    {
        // The seed is part of the save form only; in the network form the reader leaves the item's
        // seed as it is.
        sWriteField(ptBits, hItem->dwInitSeed, 32);
    }
    sWriteField(ptBits, std::min(ITEMSGetItemLevel(hItem), sgcMaxItemLevel), 7);
    sWriteField(ptBits, ptItemData->nQuality, 4);

    const SITEMTYPESTATS* ptType = DataTablesGetItemTypeStats(ptItemStats->nType);
    // The presence bit follows the type row, not the index, but the reader goes by the bit alone
    // and so does not need the same type data to stay in step.
    const bool bGraphics = ptType != nullptr && ptType->nVarInvGfx != 0;
    sWriteField(ptBits, bGraphics ? 1 : 0, 1);
    if (bGraphics)
    {
        sWriteField(ptBits, ptItemData->nInvGfxIdx, 3);
    }

    const SAFFIXCOUNTS tCounts = sAffixCounts();
    const uint16_t wAuto = ptItemData->wAutoAffix;
    sWriteField(ptBits, wAuto != 0 ? 1 : 0, 1);
    if (wAuto != 0)
    {
        const int32_t nBefore = tCounts.nSuffixes + tCounts.nPrefixes;
        // With 1300 suffix and prefix rows, id 1304 is written as 4; sReadAutoAffix adds the 1300
        // back. An id that is not above those rows is written unchanged.
        sWriteField(ptBits, wAuto > nBefore ? wAuto - nBefore : wAuto, sgcAffixBits);
    }

    const bool bShown = bSave || (ptItemData->dwItemFlags & ITEMFLAG_IDENTIFIED) != 0;
    sWriteQualityData(ptBits, ptItemStats, ptItemData, bShown, (dwWrittenFlags & ITEMFLAG_RUNEWORD) != 0,
                      tCounts);

    if ((dwWrittenFlags & ITEMFLAG_RUNEWORD) != 0)
    {
        // Looked up afresh from the items socketed at this moment and not from prefix slot 0. When
        // they spell no word, 0xFFFF is written so that the field keeps its place.
        const SRUNEWORD* ptWord = ITEMSFindRuneWord(hItem);
        sWriteField(ptBits, ptWord != nullptr ? ptWord->wStringId : 0xFFFF, 16);
    }
    // Either way the owner name is written, once at most: inside the ear data or alone for a named
    // item.
    if ((dwWrittenFlags & ITEMFLAG_EAR) != 0)
    {
        sWriteEar(ptBits, ptItemData);
    }
    else if ((dwWrittenFlags & ITEMFLAG_NAMED) != 0)
    {
        sWriteName(ptBits, ptItemData->szOwnerName);
    }
    if (bSave)
    {
        sWriteOwnerData(ptBits, ptItemData);
    }

    // These two tests choose the stat fields that follow. The reader repeats them on the row it
    // finds by the code, so both sides must have the same item types.
    const bool bArmor = sIsA(ptItemStats, ITEMTYPE_ANY_ARMOR);
    const bool bWeapon = sIsA(ptItemStats, ITEMTYPE_WEAPON);
    if (bArmor)
    {
        const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(STAT_DEFENSE);
        if (ptDesc != nullptr)
        {
            sWriteStatValue(ptBits, ptDesc, StatsGetUnitBaseStat(hItem, STAT_DEFENSE, 0));
        }
    }
    if (bArmor || bWeapon)
    {
        // The durability follows when the maximum the reader gets back is not
        // 0, so that writer and reader agree even for a clamped value.
        bool bDurability = false;
        if (const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(STAT_MAXDURABILITY))
        {
            // Works out the field exactly as it will be stored, then what the reader will make of
            // it. With 8 bits and no save add, 300 becomes 255 and the durability follows; -5
            // becomes 0 and it does not. Testing the stat itself would disagree with the reader in
            // the second case.
            const int64_t nField =
                StatsGetUnitBaseStat(hItem, STAT_MAXDURABILITY, 0) + int64_t{ptDesc->nSaveAdd};
            const int64_t nMax = ptDesc->nSaveBits >= 32 ? nField
                                 : ptDesc->nSaveBits <= 0
                                     ? 0
                                     : std::clamp<int64_t>(nField, 0, (int64_t{1} << ptDesc->nSaveBits) - 1);
            sWriteField(ptBits, nMax, ptDesc->nSaveBits);
            bDurability = sToInt32(nMax - ptDesc->nSaveAdd) != 0;
        }
        const SSTATSDESC* ptDurability = DataTablesGetStatsDesc(STAT_DURABILITY);
        if (bDurability && ptDurability != nullptr)
        {
            sWriteStatValue(ptBits, ptDurability, StatsGetUnitStat(hItem, STAT_DURABILITY, 0));
        }
    }
    if (sIsA(ptItemStats, ITEMTYPE_GOLD) && !bArmor && !bWeapon)
    {
        sWriteGold(ptBits, hItem);
    }
    // Nine bits hold 511 at most; a larger stack is clamped to that.
    if (ptItemStats->nStackable != 0)
    {
        sWriteField(ptBits, StatsGetUnitStat(hItem, STAT_QUANTITY, 0), 9);
    }
    // The socket count follows the written flags, which the reader sees.
    if ((dwWrittenFlags & ITEMFLAG_SOCKETED) != 0)
    {
        if (const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(STAT_SOCKETS))
        {
            sWriteField(ptBits, StatsGetUnitBaseStat(hItem, STAT_SOCKETS, 0), ptDesc->nSaveBits);
        }
    }
    // An unidentified item in the network form ends here, so its bonuses are not sent.
    // sReadFullRest stops at the same point.
    if (!bShown)
    {
        return;
    }
    if (ptItemData->nQuality == ITEMQUALITY_SET)
    {
        std::array<SSTATLIST*, NUM_ITEMSET_STATES> aptSetLists{};
        uint32_t dwMask = 0;
        for (int nList = 0; nList < NUM_ITEMSET_STATES; ++nList)
        {
            // A set list is looked for first among those marked as stored and then among the plain
            // item lists, so it is written whichever of the two forms it is in.
            SSTATLIST* ptList =
                StatsGetListByStateAndFlags(hItem, STATE_ITEMSET1 + nList, (STATLIST_STORED | STATLIST_ITEM));
            if (ptList == nullptr)
            {
                ptList = StatsGetListByStateAndFlags(hItem, STATE_ITEMSET1 + nList, STATLIST_ITEM);
            }
            aptSetLists[nList] = ptList;
            // One bit for each list present: lists 0 and 2 give the mask 5. The reader uses it to
            // know which lists follow the base list, in rising order.
            dwMask |= ptList != nullptr ? 1u << nList : 0;
        }
        sWriteField(ptBits, dwMask, NUM_ITEMSET_STATES);
        sWriteStatList(ptBits, StatsGetListByStateAndFlags(hItem, 0, STATLIST_ITEM));
        for (SSTATLIST* ptList : aptSetLists)
        {
            if (ptList != nullptr)
            {
                sWriteStatList(ptBits, ptList);
            }
        }
    }
    else
    {
        sWriteStatList(ptBits, StatsGetListByStateAndFlags(hItem, 0, STATLIST_ITEM));
    }
    // The rune word's list comes last and hangs on the written flag, not on whether the list
    // exists; a missing list is written as an empty one.
    if ((dwWrittenFlags & ITEMFLAG_RUNEWORD) != 0)
    {
        sWriteStatList(ptBits, StatsGetListByStateAndFlags(hItem, STATE_RUNEWORD, STATLIST_ITEM));
    }
}

// One item from the buffer's first bit; 0 when it does not fit or cannot be
// read back.
uint32_t sWriteItem(HUNIT hItem, uint8_t* pBuffer, uint32_t nBufferSize, BOOL bSave, BOOL bSocketed,
                    BOOL bSimple)
{
    // Builds the item in four steps: flag word, position, body in one of three forms, then the
    // socketed items by calling itself. Each item starts on a byte of its own, because sizes are
    // returned in whole bytes.
    PALU_ASSERT(hItem);
    PALU_ASSERT(UnitGetType(hItem) == UNIT_ITEM);
    SITEMDATA* ptItemData = hItem->uTypeData.ptItemData;
    PALU_ASSERT(ptItemData);
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (ptItemStats == nullptr)
    {
        PaluAssertFail("ptItemStats", __FILE__, __LINE__);
    }

    // Only the written copy of the flags changes; the item keeps its own. The simple bit describes
    // the form of the stream and is therefore set by the argument and not taken from the item.
    uint32_t dwFlags = (ptItemData->dwItemFlags & ~(ITEMFLAG_INIT | ITEMFLAG_SIMPLE)) | sgcAlwaysWritten;
    if (ptItemStats->nCompactSave != 0)
    {
        dwFlags |= ITEMFLAG_COMPACTSAVE;
    }
    if (bSimple)
    {
        dwFlags = (dwFlags & ~ITEMFLAG_ETHEREAL) | ITEMFLAG_SIMPLE;
    }
    // For an unidentified item in the network form the socket flag is cleared before the body is
    // written, so sWriteFullBody leaves out the count and the receiver is not told of the sockets.
    if (!bSave && (ptItemData->dwItemFlags & ITEMFLAG_IDENTIFIED) == 0)
    {
        dwFlags &= ~ITEMFLAG_SOCKETED;
    }
    const bool bCompact = (dwFlags & ITEMFLAG_COMPACTSAVE) != 0;
    const bool bFull = !bCompact && !bSimple;
    // A quality the reader refuses would lose the item on save.
    if (bFull && (ptItemData->nQuality < ITEMQUALITY_LOW || ptItemData->nQuality > ITEMQUALITY_NAMED))
    {
        PaluWriteLog("ITEMSWriteToBitStream: item %u of class %d has quality %d outside 1..9; not written",
                     hItem->dwUnitId, UnitGetClass(hItem), ptItemData->nQuality);
        return 0;
    }

    // A null buffer counts as one of no bytes, so nothing fits and the result is 0.
    if (pBuffer == nullptr)
    {
        nBufferSize = 0;
    }
    else
    {
        std::memset(pBuffer, 0, nBufferSize);
    }
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, pBuffer, nBufferSize);
    if (bSave)
    {
        // Only the save form has the marker. As the socketed items are written by this same
        // function, each of them starts with one too.
        sWriteField(&tBits, ITEMS_STREAM_MARKER, 16);
    }
    sWriteField(&tBits, dwFlags, 32);
    sWriteField(&tBits, ptItemData->wVersion, 10);
    const int32_t nMode = UnitGetMode(hItem);
    sWriteField(&tBits, nMode, 3);
    const int32_t nX = hItem->ptStaticPath != nullptr ? hItem->ptStaticPath->nX : 0;
    const int32_t nY = hItem->ptStaticPath != nullptr ? hItem->ptStaticPath->nY : 0;
    // Modes 3 and 5 carry a position of two 16-bit fields. In other modes the same coordinates are
    // inventory cells of 4 bits each, between the body location and the page.
    if (nMode == 3 || nMode == 5)
    {
        sWriteField(&tBits, nX, 16);
        sWriteField(&tBits, nY, 16);
    }
    else
    {
        sWriteField(&tBits, ptItemData->nBodyLoc, 4);
        sWriteField(&tBits, nX, 4);
        sWriteField(&tBits, nY, 4);
        // Moved up by one so that 0 is free to mean no page: page 0 is stored as 1, and the reader
        // subtracts it again.
        sWriteField(&tBits, ptItemData->nInvPage == ITEMS_NO_PAGE ? 0 : ptItemData->nInvPage + 1, 3);
    }

    int32_t nSocketed = 0;
    if (bCompact)
    {
        sWriteCompactBody(&tBits, hItem, ptItemStats, ptItemData, bSave);
    }
    else if (bSimple)
    {
        // The simple form ends with this code, which is the normal version's code when the base
        // row names one.
        sWriteField(&tBits, ptItemStats->dwNormCode != 0 ? ptItemStats->dwNormCode : ptItemStats->dwCode, 32);
    }
    else
    {
        sWriteField(&tBits, ptItemStats->dwCode, 32);
        nSocketed = sSocketedCount(hItem, ptItemStats);
        sWriteFullBody(&tBits, hItem, ptItemStats, ptItemData, dwFlags, bSave, nSocketed);
    }
    // Tested before the size is used, so an item that was cut short is reported as 0 and not as a
    // shorter item.
    if (tBits.bOverflow != 0)
    {
        return 0;
    }
    uint32_t nBytes = PaluGetBitBufferSize(&tBits);
    // Without bSocketed the items are left out, but the count field in the body still states how
    // many there are.
    if (!bSocketed || bSimple || nSocketed == 0)
    {
        return nBytes;
    }
    // Exactly as many socketed items as the count field says follow.
    HUNIT hSocketed = INVENTORYGetFirstItem(hItem->ptInventory);
    for (int32_t nItem = 0; nItem < nSocketed && hSocketed != nullptr; ++nItem)
    {
        // The socketed item gets the room left after what is already written, in the same form but
        // never the simple one. nBytes cannot pass nBufferSize here because the overflow test came
        // first.
        const uint32_t nUsed =
            sWriteItem(hSocketed, pBuffer + nBytes, nBufferSize - nBytes, bSave, bSocketed, 0);
        // One socketed item that cannot be written makes the whole result 0, since the count
        // already in the stream promises it. The buffer then holds part of the data and must not
        // be used.
        if (nUsed == 0)
        {
            return 0;
        }
        nBytes += nUsed;
        hSocketed = INVENTORYGetNextItem(hSocketed);
    }
    return nBytes;
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

// The reading state of one item: bits bounded by the data size, the stream
// version and whether the item turned out malformed.
struct SITEMREADER
{
    SBITBUFFER tBits;
    // Set once from the caller's argument; the version stored inside the item is kept as data and
    // does not steer the reading.
    int32_t nVersion;
    BOOL bSave;
    // Once set it is not cleared again. Reading functions may go on for a few fields after it, so
    // values already stored in the item are not to be relied on when it is true.
    bool bMalformed;
    HUNIT hItem;
    SITEMDATA* ptItemData;
    // Null until the item code has been read, so helpers that use the row must not run before
    // that.
    const SITEMSTATS* ptItemStats; // the row of the item's class
    SAFFIXCOUNTS tCounts;
};

// All fields but the peek's come through here, so running out of data marks the item in one place
// and callers can read several fields before they test bMalformed.
uint32_t sRead(SITEMREADER& rtReader, int nBits)
{
    if (nBits <= 0)
    {
        return 0;
    }
    const uint32_t dwValue = PaluReadBits(&rtReader.tBits, std::min(nBits, 32));
    if (rtReader.tBits.bOverflow != 0)
    {
        rtReader.bMalformed = true;
    }
    return dwValue;
}

// A name of at most 15 characters up to its terminating 0; a longer one makes
// the item malformed (what was read is kept, cut to 15 characters).
void sReadName(SITEMREADER& rtReader, char* szName)
{
    // Takes up to one character more than a name may have: after 15 characters the sixteenth field
    // must be the 0, and anything else there is refused.
    for (int nChar = 0; nChar < ITEMS_OWNER_NAME_SIZE; ++nChar)
    {
        const uint32_t dwChar = sRead(rtReader, sgcNameCharBits);
        if (rtReader.bMalformed)
        {
            szName[std::min(nChar, ITEMS_OWNER_NAME_SIZE - 1)] = '\0';
            return;
        }
        if (dwChar == 0)
        {
            szName[nChar] = '\0';
            return;
        }
        if (nChar == ITEMS_OWNER_NAME_SIZE - 1)
        {
            szName[nChar] = '\0';
            rtReader.bMalformed = true;
            return;
        }
        szName[nChar] = static_cast<char>(dwChar);
    }
}

void sReadEar(SITEMREADER& rtReader)
{
    // Class and level are stored before the class is tested, but the name is read only for a valid
    // class.
    const int32_t nClass = static_cast<int32_t>(sRead(rtReader, 3));
    rtReader.ptItemData->nFileIndex = nClass;
    rtReader.ptItemData->nEarLevel = static_cast<uint8_t>(sRead(rtReader, 7));
    if (nClass >= sgcPlayerClasses)
    {
        rtReader.bMalformed = true;
        return;
    }
    sReadName(rtReader, rtReader.ptItemData->szOwnerName);
}

void sReadGold(SITEMREADER& rtReader)
{
    const bool bLarge = sRead(rtReader, 1) != 0;
    const uint32_t dwGold = sRead(rtReader, bLarge ? 32 : 12);
    StatsSetUnitStat(rtReader.hItem, STAT_GOLD, static_cast<int32_t>(dwGold), 0);
}

void sReadOwnerData(SITEMREADER& rtReader)
{
    // Versions before 87 have no such field. Versions 87 to 93 hold two words, and from 94 on a
    // third follows that has to be read past, or the fields after it would be 32 bits off.
    if (!rtReader.bSave || rtReader.nVersion < 87)
    {
        return;
    }
    if (sRead(rtReader, 1) == 0)
    {
        return;
    }
    const uint32_t dwDataA = sRead(rtReader, 32);
    const uint32_t dwDataB = sRead(rtReader, 32);
    if (rtReader.nVersion >= 94)
    {
        sRead(rtReader, 32);
    }
    ITEMSSetOwnerData(rtReader.hItem, dwDataA, dwDataB);
}

// Save width and save add of a stat for the stream version.
struct SSTATWIDTH
{
    int nBits;
    int32_t nAdd;
};

// Works in layers. The version chooses between the row's present columns (from 93) and its older
// ones, and the tests below then replace single widths; an old version can pass through several of
// them. A stat without a row has a width of 0, so reading it takes no bits.
SSTATWIDTH sStatWidth(const SITEMREADER& rtReader, int nStat)
{
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
    if (ptDesc == nullptr)
    {
        return {0, 0};
    }
    const int nVersion = rtReader.nVersion;
    SSTATWIDTH tWidth = nVersion >= 93 ? SSTATWIDTH{ptDesc->nSaveBits, ptDesc->nSaveAdd}
                                       : SSTATWIDTH{ptDesc->nSaveBits109, ptDesc->nSaveAdd109};
    if (nVersion <= 89)
    {
        switch (nStat)
        {
        case 23:
            tWidth.nBits = 5;
            break;
        case 24:
            tWidth.nBits = 6;
            break;
        // Stats 74, 79 and 80 replace the save add along with the width; the other exceptions keep
        // the add from the table.
        case 74:
            tWidth = {5, 10};
            break;
        case 79:
            tWidth = {8, 20};
            break;
        case 80:
            tWidth = {7, 20};
            break;
        default:
            break;
        }
    }
    if (nVersion <= 87 && (nStat == 93 || nStat == 96 || nStat == 99 || nStat == 102 || nStat == 105))
    {
        tWidth.nBits = 6;
    }
    if (nVersion <= 81)
    {
        switch (nStat)
        {
        case 48:
            tWidth.nBits = 6;
            break;
        case 49:
        case 51:
        case 55:
        case 57:
            tWidth.nBits = 7;
            break;
        case 58:
            tWidth.nBits = 8;
            break;
        default:
            break;
        }
    }
    return tWidth;
}

// A value in the stat's width for the version, less its save add.
int64_t sReadStatValue(SITEMREADER& rtReader, int nStat)
{
    const SSTATWIDTH tWidth = sStatWidth(rtReader, nStat);
    // Undoes sWriteStatValue: a field of 6 with an add of 10 gives -4. The result stays 64 bits
    // wide until the caller has shifted it.
    return static_cast<int64_t>(sRead(rtReader, tWidth.nBits)) - tWidth.nAdd;
}

// Raises the weapon's own damage stats to its base row before a damage group
// is read: the maximum stats before the group's values, the minimum ones
// before its follower.
void sApplyDamageFloor(SITEMREADER& rtReader, bool bMaximum)
{
    // Only raises, and only from a column that is not 0, so a base value already higher is kept.
    // It changes the unit's own stats and not the list being read.
    const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
    if (!sIsA(ptItemStats, ITEMTYPE_WEAPON))
    {
        return;
    }
    const SITEMTYPESTATS* ptType = DataTablesGetItemTypeStats(ptItemStats->nType);
    const bool bThrowable = ptType != nullptr && ptType->nThrowable != 0;
    const auto sRaise = [&](int nStat, int32_t nColumn)
    {
        if (nColumn != 0 && nColumn > StatsGetUnitBaseStat(rtReader.hItem, nStat, 0))
        {
            StatsSetUnitStat(rtReader.hItem, nStat, nColumn, 0);
        }
    };
    if (bMaximum)
    {
        sRaise(STAT_MAXDAMAGE, ptItemStats->nMaxDam);
        sRaise(STAT_SECONDARY_MAXDAMAGE, ptItemStats->n2HandMaxDam);
        if (bThrowable)
        {
            sRaise(STAT_THROW_MAXDAMAGE, ptItemStats->nMaxMisDam);
        }
    }
    else
    {
        sRaise(STAT_MINDAMAGE, ptItemStats->nMinDam);
        sRaise(STAT_SECONDARY_MINDAMAGE, ptItemStats->n2HandMinDam);
        if (bThrowable)
        {
            sRaise(STAT_THROW_MINDAMAGE, ptItemStats->nMinMisDam);
        }
    }
}

// The combined forms of versions up to 92; true when the id was one of them.
bool sReadOlderStatForm(SITEMREADER& rtReader, SSTATLIST* ptList, int nId)
{
    if (nId >= 83 && nId <= 87)
    {
        // The class is implied by the id here: 83 is class 0, 84 is class 3, 85 is class 2, and so
        // on. The newer form keeps it as the parameter of one stat.
        constexpr std::array<int, 5> anParams = {0, 3, 2, 1, 4};
        StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVELS, static_cast<int32_t>(sRead(rtReader, 3)),
                         anParams[nId - 83]);
        return true;
    }
    if (nId == 179 || nId == 180)
    {
        StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVELS, static_cast<int32_t>(sRead(rtReader, 3)),
                         nId == 179 ? 5 : 6);
        return true;
    }
    if (nId == 126)
    {
        StatsSetListStat(ptList, 126, static_cast<int32_t>(sRead(rtReader, 4)), 1);
        return true;
    }
    if ((nId >= 107 && nId <= 109) || (nId >= 181 && nId <= 187))
    {
        int32_t nSkill = 0;
        int32_t nLevel = 0;
        ITEMSUnpackSkillLevel(static_cast<int32_t>(sRead(rtReader, 14)), &nSkill, &nLevel);
        const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(STAT_CLASS_SKILL_LEVEL);
        // The highest level the present field can hold, so that the stat can be written again: a
        // width of 3 gives 7, which is also assumed without a row.
        const int32_t nMaxLevel =
            ptDesc != nullptr ? (1 << std::clamp<int>(ptDesc->nSaveBits, 0, 30)) - 1 : 7;
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        // A skill that no longer has a row or description, or a level out of range, is dropped in
        // silence; the rest of the item stays readable.
        if (nLevel >= 1 && nLevel <= nMaxLevel && ptSkill != nullptr &&
            DataTablesGetSkillDescStats(ptSkill->nSkillDesc) != nullptr)
        {
            StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVEL, nLevel, nSkill);
        }
        return true;
    }
    if (nId >= 188 && nId <= 193)
    {
        int32_t nClass = 0;
        int32_t nTab = 0;
        int32_t nLevel = 0;
        ITEMSUnpackSkillTab(static_cast<int32_t>(sRead(rtReader, 10)), &nClass, &nTab, &nLevel);
        // Class and tab are packed into one parameter: class 2 with tab 1 gives 17.
        StatsSetListStat(ptList, STAT_SKILL_TAB_LEVEL, std::min(nLevel, 7), nClass * 8 + nTab);
        return true;
    }
    if (nId >= 195 && nId <= 203)
    {
        int32_t nSkill = 0;
        int32_t nLevel = 0;
        int32_t nChance = 0;
        ITEMSUnpackSkillChance(static_cast<int32_t>(sRead(rtReader, 21)), &nSkill, &nLevel, &nChance);
        // Three old ids fall together on the first of each run: 195 to 197 become 195, 198 to 200
        // become 198, and 201 to 203 become 201. The parameter keeps their entries apart by skill
        // and level, so skill 40 at level 5 gives 2565.
        const int nStat = nId <= 197 ? 195 : nId <= 200 ? 198 : 201;
        StatsSetListStat(ptList, nStat, nChance, nSkill * 64 + nLevel);
        return true;
    }
    if (nId >= 204 && nId <= 213)
    {
        int32_t nSkill = 0;
        int32_t nLevel = 0;
        int32_t nCharges = 0;
        int32_t nMaxCharges = 0;
        ITEMSUnpackChargedSkill(static_cast<int32_t>(sRead(rtReader, rtReader.nVersion <= 73 ? 29 : 30)),
                                &nSkill, &nLevel, &nCharges, &nMaxCharges);
        // The split between skill and level comes from the loaded tables and not from a constant.
        // The mask keeps the level from running into the bits of the skill.
        const int32_t nParam =
            sShiftLeft(nSkill, sgtDataTables.nStatParamBits) +
            static_cast<int32_t>(static_cast<uint32_t>(nLevel) & sgtDataTables.dwStatParamMask);
        // Present charges sit in the low byte and the maximum above it: 10 of 20 is stored as 10 +
        // 20 * 256 = 5130.
        StatsSetListStat(ptList, STAT_CHARGED_SKILL, nCharges + nMaxCharges * 256, nParam);
        return true;
    }
    return false;
}

// The id under which an older id is stored.
int sStoredStat(const SITEMREADER& rtReader, int nId)
{
    // Up to version 92 the two neighbours of these stats were separate ids. Their width is still
    // taken from the id read; only the place where the value is stored changes.
    if (rtReader.nVersion > 92)
    {
        return nId;
    }
    switch (nId)
    {
    case 92:
    case 94:
        return 93;
    case 95:
    case 97:
        return 96;
    case 98:
    case 100:
        return 99;
    case 101:
    case 103:
        return 102;
    case 104:
    case 106:
        return 105;
    default:
        return nId;
    }
}

// One entry after its id.
void sReadStatEntry(SITEMREADER& rtReader, SSTATLIST* ptList, int nId)
{
    const int nVersion = rtReader.nVersion;
    // Must come before the general path, which would read these ids with the width of their
    // present row and lose its place.
    if (nVersion <= 92 && sReadOlderStatForm(rtReader, ptList, nId))
    {
        return;
    }
    // The 16 bits of the old value are read only to get past them; the stat itself becomes 1.
    if (nVersion <= 89 && nId == STAT_FREEZE_TARGET)
    {
        sRead(rtReader, 16);
        StatsSetListStat(ptList, STAT_FREEZE_TARGET, 1, 0);
        return;
    }
    // In these versions ids 1 and 3 bring a second value without an id of its own: maximum mana
    // after 1, maximum life after 3. The life value is moved up by 8 bits, so 20 is stored as
    // 5120.
    if (nVersion <= 85 && (nId == 1 || nId == 3))
    {
        StatsSetListStat(ptList, nId, sToInt32(sReadStatValue(rtReader, nId)), 0);
        if (nId == 1)
        {
            StatsSetListStat(ptList, STAT_MAXMANA, sToInt32(sReadStatValue(rtReader, STAT_MAXMANA)), 0);
        }
        else
        {
            StatsSetListStat(ptList, STAT_MAXLIFE, sShiftLeft(sReadStatValue(rtReader, STAT_MAXLIFE), 8), 0);
        }
        return;
    }
    if (const SSTATGROUP* ptGroup = sFindStatGroup(nId))
    {
        // The floor goes first so that the weapon's own damage is in place before the bonus is
        // stored; the minimum side waits until its follower is about to be read.
        if (nId == 17)
        {
            sApplyDamageFloor(rtReader, true);
        }
        StatsSetListStat(ptList, nId, sToInt32(sReadStatValue(rtReader, nId)), 0);
        for (int nFollower = 0; nFollower < ptGroup->nFollowers; ++nFollower)
        {
            const int nFollowerStat = ptGroup->anFollowers[nFollower];
            if (nFollowerStat == 18)
            {
                sApplyDamageFloor(rtReader, false);
            }
            StatsSetListStat(ptList, nFollowerStat, sToInt32(sReadStatValue(rtReader, nFollowerStat)), 0);
        }
        // The writer leaves this stat out, so it has to be made again here each time the poison
        // group is read.
        if (nId == 57)
        {
            StatsSetListStat(ptList, STAT_POISON_LENGTH_DIVISOR, 1, 0);
        }
        return;
    }
    // The first four stats are stored as read, without a parameter and without a shift.
    if (nId <= 3)
    {
        StatsSetListStat(ptList, nId, sToInt32(sReadStatValue(rtReader, nId)), 0);
        return;
    }
    // The row exists because sReadStatList has already tested the id; a new caller would have to
    // do the same.
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nId);
    int32_t nParam = 0;
    if (nVersion >= 93 && ptDesc->nSaveParamBits > 0)
    {
        nParam = static_cast<int32_t>(sRead(rtReader, ptDesc->nSaveParamBits));
    }
    const int64_t nValue = sReadStatValue(rtReader, nId);
    // Moves the value back up by the shift the writer took off. The fraction is lost on the way:
    // 300 with a shift of 8 is written as 1 and comes back as 256.
    StatsSetListStat(ptList, sStoredStat(rtReader, nId), sShiftLeft(nValue, ptDesc->nValShift), nParam);
}

// Entries up to the end id. Two ids 0 in a row make the item malformed; an id
// that is not a stat row ends the list.
void sReadStatList(SITEMREADER& rtReader, SSTATLIST* ptList)
{
    bool bLastWasZero = false;
    while (!rtReader.bMalformed)
    {
        const uint32_t dwId = sRead(rtReader, sgcStatIdBits);
        if (rtReader.bMalformed || dwId == sgcStatListEnd)
        {
            break;
        }
        // A single id 0 is a valid stat, so only its repetition is refused; a run of zero bits
        // would otherwise be taken for a long row of entries.
        if (dwId == 0 && bLastWasZero)
        {
            rtReader.bMalformed = true;
            break;
        }
        bLastWasZero = dwId == 0;
        // The width of an unknown stat is unknown too, so its value cannot be skipped. The list
        // ends here, and the item is not marked as malformed.
        if (static_cast<int32_t>(dwId) >= sgtDataTables.nNumStats ||
            DataTablesGetStatsDesc(static_cast<int>(dwId)) == nullptr)
        {
            break;
        }
        sReadStatEntry(rtReader, ptList, static_cast<int>(dwId));
    }
    // What follows converts lists of older versions only. It runs after the whole list, because
    // the levels of the classes arrive as separate entries.
    if (rtReader.nVersion > 92)
    {
        return;
    }
    // Equal levels of the five class skill slots become all skill levels.
    const int32_t nLevels = StatsGetListStat(ptList, STAT_CLASS_SKILL_LEVELS, 0);
    if (nLevels <= 0)
    {
        return;
    }
    // Only parameters 0 to 4 have to agree. If all five hold 2, the class entries are cleared,
    // those of 5 and 6 included, and one stat for all skills gets 2.
    for (int nParam = 1; nParam <= 4; ++nParam)
    {
        if (StatsGetListStat(ptList, STAT_CLASS_SKILL_LEVELS, nParam) != nLevels)
        {
            return;
        }
    }
    for (int nParam = 0; nParam <= 6; ++nParam)
    {
        StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVELS, 0, nParam);
    }
    StatsSetListStat(ptList, STAT_ALL_SKILL_LEVELS, nLevels, 0);
}

// The offset added to a prefix field of the version.
int32_t sPrefixOffset(int32_t nVersion, int32_t nSuffixes)
{
    // Turns a field into an id of today's joined list, whose prefixes start behind S suffixes. In
    // version 72 a field of 662 gives 662 + S - 661 = S + 1, the first prefix row; from version 89
    // on a field of 1 gives the same id.
    switch (nVersion)
    {
    case 72:
    case 73:
    case 80:
    case 81:
    case 82:
        return nSuffixes - 661;
    case 83:
    case 84:
        return nSuffixes - 674;
    case 85:
    case 86:
    case 87:
        return nSuffixes - 675;
    case 88:
        return nSuffixes - 729;
    default:
        return nSuffixes;
    }
}

// A prefix field as a prefix id. The offset of an older version can map a
// field below the prefix rows, and the id is kept as mapped; an id that is no
// magic suffix or prefix row is malformed.
uint16_t sPrefixId(SITEMREADER& rtReader, uint32_t dwField)
{
    if (dwField == 0)
    {
        return 0;
    }
    const int64_t nId = int64_t{dwField} + sPrefixOffset(rtReader.nVersion, rtReader.tCounts.nSuffixes);
    if (nId < 1 || nId > rtReader.tCounts.nSuffixes + rtReader.tCounts.nPrefixes)
    {
        rtReader.bMalformed = true;
        return 0;
    }
    return static_cast<uint16_t>(nId);
}

// A suffix field as a suffix id; an id outside the suffix rows is malformed.
uint16_t sSuffixId(SITEMREADER& rtReader, uint32_t dwField)
{
    // The field is unsigned, so one comparison covers the range; 0 passes and means no suffix.
    if (dwField > static_cast<uint32_t>(rtReader.tCounts.nSuffixes))
    {
        rtReader.bMalformed = true;
        return 0;
    }
    return static_cast<uint16_t>(dwField);
}

void sReadAutoAffix(SITEMREADER& rtReader)
{
    if (sRead(rtReader, 1) == 0)
    {
        return;
    }
    const uint32_t dwField = sRead(rtReader, sgcAffixBits);
    const int32_t nBefore = rtReader.tCounts.nSuffixes + rtReader.tCounts.nPrefixes;
    int64_t nId = 0;
    // Version 89 counts the rows from 0 and later ones from 1: with 1300 rows before them, a field
    // of 3 gives 1304 in version 89 and 1303 from version 90. In earlier versions the field is
    // read but no affix is kept.
    if (rtReader.nVersion == 89)
    {
        nId = int64_t{dwField} + 1 + nBefore;
    }
    else if (rtReader.nVersion >= 90 && dwField != 0)
    {
        nId = int64_t{dwField} + nBefore;
    }
    if (nId != 0 && (nId <= nBefore || nId > rtReader.tCounts.nTotal))
    {
        rtReader.bMalformed = true;
        return;
    }
    rtReader.ptItemData->wAutoAffix = static_cast<uint16_t>(nId);
}

// The set field: a setitems row from version 93, before that a sets row
// whose member of the item's code is taken.
void sReadSetIndex(SITEMREADER& rtReader, uint32_t dwField)
{
    // The range is tested before the lookup. The item then takes the id kept in the row and not
    // the field itself.
    if (rtReader.nVersion >= 93)
    {
        const SSETITEMSTATS* ptSetItem = static_cast<int32_t>(dwField) < sgtDataTables.nSetItemStats
                                             ? DataTablesGetSetItemStats(static_cast<int>(dwField))
                                             : nullptr;
        if (ptSetItem == nullptr)
        {
            rtReader.bMalformed = true;
            return;
        }
        rtReader.ptItemData->nFileIndex = ptSetItem->wSetItemId;
        return;
    }
    const SSETSTATS* ptSet = static_cast<int32_t>(dwField) < sgtDataTables.nSetStats
                                 ? DataTablesGetSetStats(static_cast<int>(dwField))
                                 : nullptr;
    if (ptSet != nullptr)
    {
        // The set and the base code together identify the piece, so the item's row must be known
        // before this runs. If two members share a code the first one is taken, and without a
        // match the item is refused.
        for (int nMember = 0; nMember < ptSet->nSetItems; ++nMember)
        {
            const SSETITEMSTATS* ptSetItem = DataTablesGetSetMember(ptSet, nMember);
            if (ptSetItem != nullptr && ptSetItem->dwItemCode == rtReader.ptItemStats->dwCode)
            {
                rtReader.ptItemData->nFileIndex = ptSetItem->wSetItemId;
                return;
            }
        }
    }
    rtReader.bMalformed = true;
}

// A file index read from a field of a table with the given rows.
void sReadTableIndex(SITEMREADER& rtReader, int nBits, int32_t nRows)
{
    // A missing table is passed as 0 rows, which refuses whatever index is read.
    const int32_t nIndex = static_cast<int32_t>(sRead(rtReader, nBits));
    if (nIndex >= nRows)
    {
        rtReader.bMalformed = true;
        return;
    }
    rtReader.ptItemData->nFileIndex = nIndex;
}

void sReadQualityData(SITEMREADER& rtReader, bool bShown)
{
    SITEMDATA* ptItemData = rtReader.ptItemData;
    const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
    // Up to version 89 the affix fields of rare and crafted items count from 0, and the 1 brings
    // them to the later numbering. Magic items and charms do not get it.
    const int32_t nRareAdd = rtReader.nVersion <= 89 ? 1 : 0;
    switch (ptItemData->nQuality)
    {
    case ITEMQUALITY_LOW:
    {
        const SLOWQUALITYITEMMODSDESC* ptDesc = DataTablesGetLowQualityDesc();
        sReadTableIndex(rtReader, 3, ptDesc != nullptr ? ptDesc->nCount : 0);
        break;
    }
    case ITEMQUALITY_HIQUALITY:
    {
        const SHIQUALITYITEMMODSDESC* ptDesc = DataTablesGetQualityItemsDesc();
        sReadTableIndex(rtReader, 3, ptDesc != nullptr ? ptDesc->nCount : 0);
        break;
    }
    case ITEMQUALITY_MAGIC:
        if (bShown)
        {
            ptItemData->wMagicPrefix[0] = sPrefixId(rtReader, sRead(rtReader, sgcAffixBits));
            ptItemData->wMagicSuffix[0] = sSuffixId(rtReader, sRead(rtReader, sgcAffixBits));
        }
        break;
    case ITEMQUALITY_SET:
        if (bShown)
        {
            sReadSetIndex(rtReader, sRead(rtReader, 12));
        }
        break;
    case ITEMQUALITY_UNIQUE:
        if (bShown)
        {
            const int32_t nIndex = static_cast<int32_t>(sRead(rtReader, 12));
            // An index outside the table becomes -1 and the item survives, whereas sReadSetIndex
            // refuses a set item in that case. The writer stores -1 as 4095, which ends up here as
            // well while the table has no such row.
            ptItemData->nFileIndex = nIndex < sgtDataTables.nUniqueItemStats ? nIndex : -1;
        }
        break;
    case ITEMQUALITY_RARE:
    case ITEMQUALITY_LEVELED:
        if (bShown)
        {
            ptItemData->wRarePrefix = static_cast<uint16_t>(sRead(rtReader, 8));
            ptItemData->wRareSuffix = static_cast<uint16_t>(sRead(rtReader, 8));
        }
        // Stops at the first bad affix; the slots behind it keep the 0 that sReadItem gave them.
        for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS && !rtReader.bMalformed; ++nSlot)
        {
            if (sRead(rtReader, 1) != 0)
            {
                ptItemData->wMagicPrefix[nSlot] =
                    sPrefixId(rtReader, sRead(rtReader, sgcAffixBits) + nRareAdd);
            }
            if (sRead(rtReader, 1) != 0)
            {
                ptItemData->wMagicSuffix[nSlot] =
                    sSuffixId(rtReader, sRead(rtReader, sgcAffixBits) + nRareAdd);
            }
        }
        break;
    case ITEMQUALITY_NAMED:
        if (bShown)
        {
            ptItemData->wRarePrefix = static_cast<uint16_t>(sRead(rtReader, 8));
            ptItemData->wRareSuffix = static_cast<uint16_t>(sRead(rtReader, 8));
        }
        break;
    default: // normal
        // The bit chooses between prefix and suffix, so a normal charm gets one of them and the
        // other stays 0.
        if (sIsA(ptItemStats, ITEMTYPE_CHARM) && bShown)
        {
            if (sRead(rtReader, 1) != 0)
            {
                ptItemData->wMagicPrefix[0] = sPrefixId(rtReader, sRead(rtReader, sgcAffixBits));
            }
            else
            {
                ptItemData->wMagicSuffix[0] = sSuffixId(rtReader, sRead(rtReader, sgcAffixBits));
            }
        }
        if (sIsA(ptItemStats, ITEMTYPE_BODY_PART) && !sIsA(ptItemStats, ITEMTYPE_EAR))
        {
            ptItemData->nFileIndex = static_cast<int32_t>(sRead(rtReader, 10));
        }
        if (sIsA(ptItemStats, ITEMTYPE_SCROLL) || sIsA(ptItemStats, ITEMTYPE_TOME))
        {
            const SBOOKITEMMODSDESC* ptDesc = DataTablesGetBooksDesc();
            // The field is a row of the books table and is stored as it is, without the affix
            // conversion that other suffix fields go through.
            const uint32_t dwBook = sRead(rtReader, 5);
            if (ptDesc == nullptr || static_cast<int32_t>(dwBook) >= ptDesc->nCount)
            {
                rtReader.bMalformed = true;
            }
            ptItemData->wMagicSuffix[0] = static_cast<uint16_t>(dwBook);
        }
        break;
    }
}

// The damage stats a weapon gets from its base row.
void sSetWeaponDamage(SITEMREADER& rtReader)
{
    const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
    struct SDAMAGECOLUMN
    {
        int nStat;
        int32_t nColumn;
        int32_t nFloor; // least value of a low-quality item
    };
    std::array<SDAMAGECOLUMN, 6> atColumns = {{
        {STAT_MINDAMAGE, ptItemStats->nMinDam, 1},
        {STAT_MAXDAMAGE, ptItemStats->nMaxDam, 2},
        {STAT_SECONDARY_MINDAMAGE, ptItemStats->n2HandMinDam, 1},
        {STAT_SECONDARY_MAXDAMAGE, ptItemStats->n2HandMaxDam, 2},
        {STAT_THROW_MINDAMAGE, ptItemStats->nMinMisDam, 1},
        {STAT_THROW_MAXDAMAGE, ptItemStats->nMaxMisDam, 2},
    }};
    // The throwing columns stand last in the array, so leaving them out is a matter of a shorter
    // count.
    const size_t nColumns = ptItemStats->nMaxMisDam != 0 ? 6 : 4;
    const bool bLow = rtReader.ptItemData->nQuality == ITEMQUALITY_LOW;
    const bool bEthereal = (rtReader.ptItemData->dwItemFlags & ITEMFLAG_ETHEREAL) != 0;
    for (size_t nColumn = 0; nColumn < nColumns; ++nColumn)
    {
        int32_t nValue = atColumns[nColumn].nColumn;
        // The floors hold for a column of 0 too.
        if (bLow)
        {
            // The order of the two steps matters because each one rounds down. A column of 10 on a
            // low-quality ethereal item gives 7 and then 10, while a column of 0 for a minimum
            // gives 1 and stays 1.
            nValue = std::max(nValue * 3 / 4, atColumns[nColumn].nFloor);
        }
        if (bEthereal)
        {
            nValue = nValue * 3 / 2;
        }
        StatsSetUnitStat(rtReader.hItem, atColumns[nColumn].nStat, nValue, 0);
    }
}

void sReadSockets(SITEMREADER& rtReader)
{
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(STAT_SOCKETS);
    const int32_t nField = static_cast<int32_t>(sRead(rtReader, ptDesc != nullptr ? ptDesc->nSaveBits : 0));
    const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
    // Without a size the count is not stored, although its bits have been read by then.
    const int32_t nCells =
        std::min<int32_t>(ptItemStats->nInvWidth * ptItemStats->nInvHeight, ITEMS_MAX_SOCKETS);
    if (nCells == 0 || rtReader.bMalformed)
    {
        return;
    }
    // The item level must be set before this, since ITEMSGetMaxSockets depends on it; sReadItem
    // does so. A field of 5 on an item of 2 x 2 cells with a level maximum of 3 gives 3, and a
    // field of 0 is raised to 1 before the caps.
    const int32_t nCount = std::min({std::max(nField, 1), nCells, ITEMSGetMaxSockets(rtReader.hItem)});
    rtReader.ptItemData->dwItemFlags |= ITEMFLAG_SOCKETED;
    StatsSetUnitStat(rtReader.hItem, STAT_SOCKETS, nCount, 0);
}

// The fields after the quality data, and the stat lists.
void sReadFullRest(SITEMREADER& rtReader, uint32_t dwReadFlags)
{
    HUNIT hItem = rtReader.hItem;
    SITEMDATA* ptItemData = rtReader.ptItemData;
    const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
    const int32_t nVersion = rtReader.nVersion;

    // Has to come after sReadQualityData, which can write prefix slot 0 itself and would overwrite
    // this id.
    if ((dwReadFlags & ITEMFLAG_RUNEWORD) != 0)
    {
        // The rune word's id takes prefix slot 0, whatever the quality.
        ptItemData->wMagicPrefix[0] = static_cast<uint16_t>(sRead(rtReader, 16));
    }
    if ((dwReadFlags & ITEMFLAG_EAR) != 0)
    {
        sReadEar(rtReader);
    }
    else if ((dwReadFlags & ITEMFLAG_NAMED) != 0)
    {
        sReadName(rtReader, ptItemData->szOwnerName);
    }
    sReadOwnerData(rtReader);
    if (rtReader.bMalformed)
    {
        return;
    }

    const bool bArmor = sIsA(ptItemStats, ITEMTYPE_ANY_ARMOR);
    const bool bWeapon = sIsA(ptItemStats, ITEMTYPE_WEAPON);
    // Only the defense comes from the stream. Block and speed are set again from the base row, so
    // a change in the table reaches items already saved; a speed of 10 is stored as -10.
    if (bArmor)
    {
        StatsSetUnitStat(hItem, STAT_DEFENSE, sToInt32(sReadStatValue(rtReader, STAT_DEFENSE)), 0);
        StatsSetUnitStat(hItem, STAT_BLOCK_CHANCE, ptItemStats->nBlock, 0);
        StatsSetUnitStat(hItem, STAT_VELOCITY_PERCENT, -ptItemStats->nSpeed, 0);
    }
    if (bWeapon)
    {
        StatsSetUnitStat(hItem, STAT_ATTACK_RATE, -ptItemStats->nSpeed, 0);
        sSetWeaponDamage(rtReader);
    }
    if (bArmor || bWeapon)
    {
        const int32_t nMax = sToInt32(sReadStatValue(rtReader, STAT_MAXDURABILITY));
        StatsSetUnitStat(hItem, STAT_MAXDURABILITY, nMax, 0);
        // A maximum of 0 means that no durability field follows, the same rule by which
        // sWriteFullBody decides whether to write one.
        if (nMax != 0)
        {
            SSTATWIDTH tWidth = sStatWidth(rtReader, STAT_DURABILITY);
            // Up to version 95 the field is 8 bits whatever the table says; only the save add
            // still comes from it.
            if (nVersion <= 95)
            {
                tWidth.nBits = 8;
            }
            const int64_t nDurability = static_cast<int64_t>(sRead(rtReader, tWidth.nBits)) - tWidth.nAdd;
            StatsSetUnitStat(hItem, STAT_DURABILITY, sToInt32(nDurability), 0);
        }
    }
    if (sIsA(ptItemStats, ITEMTYPE_GOLD) && !bArmor && !bWeapon)
    {
        sReadGold(rtReader);
    }
    if (ptItemStats->nStackable != 0)
    {
        StatsSetUnitStat(hItem, STAT_QUANTITY, static_cast<int32_t>(sRead(rtReader, nVersion <= 80 ? 8 : 9)),
                         0);
    }
    if ((dwReadFlags & ITEMFLAG_SOCKETED) != 0)
    {
        sReadSockets(rtReader);
    }
    // An unidentified item in the network form has no stat lists in the stream; reading on would
    // take bits that belong to something else.
    if (rtReader.bMalformed || (!rtReader.bSave && (dwReadFlags & ITEMFLAG_IDENTIFIED) == 0))
    {
        return;
    }

    uint32_t dwSetMask = 0;
    // Before version 85 there is no mask, so it stays 0 and only the base list is read.
    if (ptItemData->nQuality == ITEMQUALITY_SET && nVersion >= 85)
    {
        dwSetMask = sRead(rtReader, NUM_ITEMSET_STATES);
    }
    sReadStatList(rtReader, sGetOrMakeList(hItem, 0, STATLIST_ITEM));
    for (int nList = 0; nList < NUM_ITEMSET_STATES && !rtReader.bMalformed; ++nList)
    {
        if ((dwSetMask & (1u << nList)) != 0)
        {
            // A list that has to be made is marked as stored from the start, which is also the
            // form the writer looks for first.
            sReadStatList(rtReader,
                          sGetOrMakeList(hItem, STATE_ITEMSET1 + nList, (STATLIST_STORED | STATLIST_ITEM)));
        }
    }
    if ((dwReadFlags & ITEMFLAG_RUNEWORD) != 0 && !rtReader.bMalformed)
    {
        sReadStatList(rtReader, sGetOrMakeList(hItem, STATE_RUNEWORD, STATLIST_ITEM));
    }
}

void sReadCompactBody(SITEMREADER& rtReader, uint32_t dwReadFlags)
{
    HUNIT hItem = rtReader.hItem;
    SITEMDATA* ptItemData = rtReader.ptItemData;
    if ((dwReadFlags & ITEMFLAG_EAR) != 0)
    {
        sReadEar(rtReader);
    }
    else
    {
        const uint32_t dwCode = sRead(rtReader, 32);
        const int nIndex = DataTablesGetItemIndexByCode(dwCode);
        // An unknown code leaves the class the unit already had. Versions before 93 may go on with
        // that class, later ones are refused below.
        if (nIndex >= 0)
        {
            hItem->nClass = nIndex;
        }
        rtReader.ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
        // Nothing more can be read without the row of a known class.
        if (rtReader.ptItemStats == nullptr || (nIndex < 0 && rtReader.nVersion >= 93))
        {
            rtReader.bMalformed = true;
            return;
        }
        const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
        if (sIsA(ptItemStats, ITEMTYPE_GOLD))
        {
            sReadGold(rtReader);
        }
        // The compact form has no field for the book row, so the two known scrolls get theirs from
        // the code; other scrolls keep the 0 set by sReadItem.
        if (sIsA(ptItemStats, ITEMTYPE_SCROLL))
        {
            if (dwCode == sgcCodeReturnScroll)
            {
                ptItemData->wMagicSuffix[0] = 0;
            }
            else if (dwCode == sgcCodeInsightScroll)
            {
                ptItemData->wMagicSuffix[0] = 1;
            }
        }
        if (rtReader.nVersion >= 93 && ptItemStats->nQuest != 0 && ptItemStats->nQuestDiffCheck != 0)
        {
            const SSTATSDESC* ptStatsDesc = DataTablesGetStatsDesc(STAT_QUEST_DIFFICULTY);
            PALU_ASSERT(ptStatsDesc);
            const int64_t nValue = sReadStatValue(rtReader, STAT_QUEST_DIFFICULTY);
            StatsSetListStat(sGetOrMakeList(hItem, 0, STATLIST_ITEM), STAT_QUEST_DIFFICULTY,
                             sShiftLeft(nValue, ptStatsDesc->nValShift), 0);
        }
    }
    if (!rtReader.bMalformed)
    {
        sReadOwnerData(rtReader);
    }
    // The compact form says nothing about seed, level or quality, so fixed values replace whatever
    // the unit had before. This happens even when the owner data turned out bad.
    hItem->dwInitSeed = 0;
    SeedInit(&hItem->tSeed, 0);
    ITEMSSetItemLevel(hItem, 1);
    ptItemData->nQuality = ITEMQUALITY_NORMAL;
}

// Reads one item after its marker; false when it is malformed.
bool sReadItem(SITEMREADER& rtReader, int32_t* pnSocketed)
{
    // Reads the part common to all forms first, then branches: compact, simple or full. The order
    // of the tests matters, as an item with both flags was written in the compact form.
    HUNIT hItem = rtReader.hItem;
    SITEMDATA* ptItemData = rtReader.ptItemData;

    uint32_t dwFlags = sRead(rtReader, 32);
    const bool bSimple = (dwFlags & ITEMFLAG_SIMPLE) != 0;
    // The simple bit only tells how the stream is laid out and must not stay on the item.
    dwFlags &= ~ITEMFLAG_SIMPLE;
    ptItemData->dwItemFlags = dwFlags & ~ITEMFLAG_INIT;
    ITEMSSetItemLevel(hItem, 1);
    // Fields that are missing in the stream are not touched later, so a unit used before would
    // keep its old affixes without this.
    for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS; ++nSlot)
    {
        ptItemData->wMagicPrefix[nSlot] = 0;
        ptItemData->wMagicSuffix[nSlot] = 0;
    }
    ptItemData->wRarePrefix = 0;
    ptItemData->wRareSuffix = 0;

    ptItemData->wVersion = static_cast<uint16_t>(sRead(rtReader, 10));
    const int32_t nMode = static_cast<int32_t>(sRead(rtReader, 3));
    if (nMode == 3 || nMode == 5)
    {
        const int32_t nX = static_cast<int32_t>(sRead(rtReader, 16));
        const int32_t nY = static_cast<int32_t>(sRead(rtReader, 16));
        // The coordinates are read in either case and only stored when there is a path to hold
        // them, which keeps the position in the stream right.
        if (hItem->ptStaticPath != nullptr)
        {
            hItem->ptStaticPath->nX = nX;
            hItem->ptStaticPath->nY = nY;
        }
    }
    else
    {
        ptItemData->nBodyLoc = static_cast<uint8_t>(sRead(rtReader, 4));
        const int32_t nX = static_cast<int32_t>(sRead(rtReader, 4));
        const int32_t nY = static_cast<int32_t>(sRead(rtReader, 4));
        if (hItem->ptStaticPath != nullptr)
        {
            hItem->ptStaticPath->nX = nX;
            hItem->ptStaticPath->nY = nY;
        }
        // Undoes the writer's offset of one. A field of 0 wraps round to 255 in the byte.
        ptItemData->nInvPage = static_cast<uint8_t>(sRead(rtReader, 3) - 1);
    }
    sSetItemMode(hItem, nMode);
    if (rtReader.bMalformed)
    {
        return false;
    }

    if ((dwFlags & ITEMFLAG_COMPACTSAVE) != 0)
    {
        if (pnSocketed != nullptr)
        {
            *pnSocketed = 0;
        }
        sReadCompactBody(rtReader, dwFlags);
        return !rtReader.bMalformed;
    }

    // As in the compact form, an unknown code keeps the unit's present class, here for all
    // versions; the item is refused only if that class has no row.
    const int nIndex = DataTablesGetItemIndexByCode(sRead(rtReader, 32));
    if (nIndex >= 0)
    {
        hItem->nClass = nIndex;
    }
    rtReader.ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (rtReader.ptItemStats == nullptr || rtReader.bMalformed)
    {
        rtReader.bMalformed = true;
        return false;
    }
    // The simple form ends after the code, so level and quality are fixed values and pnSocketed is
    // left unwritten.
    if (bSimple)
    {
        ITEMSSetItemLevel(hItem, 1);
        ptItemData->nQuality = ITEMQUALITY_LOW;
        return true;
    }

    // The count is only handed to the caller. The socketed items themselves are not read here;
    // each of them needs a call of its own.
    const int32_t nSocketed = static_cast<int32_t>(sRead(rtReader, 3));
    if (pnSocketed != nullptr)
    {
        *pnSocketed = nSocketed;
    }
    if (rtReader.bSave)
    {
        const uint32_t dwSeed = sRead(rtReader, 32);
        hItem->dwInitSeed = dwSeed;
        SeedInit(&hItem->tSeed, dwSeed);
    }
    // Comes before the body because the socket count read later is capped by the item level.
    ITEMSSetItemLevel(hItem, static_cast<int32_t>(sRead(rtReader, 7)));
    const int32_t nQuality = static_cast<int32_t>(sRead(rtReader, 4));
    // An ear keeps its class in the file index, so it can only be of normal
    // quality, whose fields leave the index to it.
    if (rtReader.bMalformed || nQuality < ITEMQUALITY_LOW || nQuality > ITEMQUALITY_NAMED ||
        ((dwFlags & ITEMFLAG_EAR) != 0 && nQuality != ITEMQUALITY_NORMAL))
    {
        rtReader.bMalformed = true;
        return false;
    }
    ptItemData->nQuality = nQuality;
    // Goes by the bit in the stream and not by the type row, so the position stays right even if
    // the type's graphics setting has changed since.
    if (sRead(rtReader, 1) != 0)
    {
        ptItemData->nInvGfxIdx = static_cast<uint8_t>(sRead(rtReader, 3));
    }
    sReadAutoAffix(rtReader);
    const bool bShown = rtReader.bSave || (dwFlags & ITEMFLAG_IDENTIFIED) != 0;
    if (!rtReader.bMalformed)
    {
        sReadQualityData(rtReader, bShown);
    }
    if (!rtReader.bMalformed)
    {
        sReadFullRest(rtReader, dwFlags);
    }
    return !rtReader.bMalformed;
}

} // namespace

// ---------------------------------------------------------------------------
// Exported operations
// ---------------------------------------------------------------------------

uint32_t ITEMSWriteToBitStream(HUNIT hItem, uint8_t* pBuffer, uint32_t nBufferSize, BOOL bSave,
                               BOOL bSocketed, BOOL bSimple)
{
    // All conditions are checked inside sWriteItem, which calls itself for socketed items and
    // therefore applies them to each of those as well.
    return sWriteItem(hItem, pBuffer, nBufferSize, bSave, bSocketed, bSimple);
}

uint32_t ITEMSReadFromBitStream(HUNIT hItem, const uint8_t* pData, uint32_t nDataSize, BOOL bSave,
                                int32_t* pnSocketed, int32_t nVersion, int32_t* pnError)
{
    PALU_ASSERT(hItem);
    PALU_ASSERT(UnitGetType(hItem) == UNIT_ITEM);
    SITEMDATA* ptItemData = hItem->uTypeData.ptItemData;
    PALU_ASSERT(ptItemData);
    // Starts out as a failure, so the early returns below report one without setting it again.
    if (pnError != nullptr)
    {
        *pnError = 1;
    }
    if (nVersion < ITEMS_STREAM_OLDEST_VERSION || nVersion > ITEMS_STREAM_VERSION)
    {
        return 0;
    }
    SITEMREADER tReader{};
    // The bits are only read; the buffer record wants a writable pointer.
    PaluInitBitBuffer(&tReader.tBits, pData != nullptr ? const_cast<uint8_t*>(pData) : nullptr,
                      pData != nullptr ? nDataSize : 0);
    tReader.nVersion = nVersion;
    tReader.bSave = bSave;
    tReader.hItem = hItem;
    tReader.ptItemData = ptItemData;
    tReader.tCounts = sAffixCounts();
    // A missing marker returns before the item is changed in any way; a failure after this point
    // can leave it partly filled.
    if (bSave && (sRead(tReader, 16) != ITEMS_STREAM_MARKER || tReader.bMalformed))
    {
        return 0;
    }
    // Needed before the first stat is stored, which happens while the fields are still being read.
    sEnsureUnitList(hItem);
    const bool bGood = sReadItem(tReader, pnSocketed) && tReader.tBits.bOverflow == 0;
    if (pnError != nullptr)
    {
        *pnError = bGood ? 0 : 1;
    }
    // The bytes used are returned for a malformed item too, so a result above 0 does not mean
    // success; pnError does. For a good item it is the offset at which the next one starts.
    return PaluGetBitBufferSize(&tReader.tBits);
}

BOOL ITEMSPeekBitStreamHeader(const uint8_t* pData, uint32_t nDataSize, BOOL bMarker,
                              SITEMSTREAMHEADER* ptHeader)
{
    if (ptHeader == nullptr)
    {
        return 0;
    }
    *ptHeader = SITEMSTREAMHEADER{};
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, pData != nullptr ? const_cast<uint8_t*>(pData) : nullptr,
                      pData != nullptr ? nDataSize : 0);
    // The header was emptied just before, so a wrong marker leaves the caller with no old contents
    // in it.
    if (bMarker && PaluReadBits(&tBits, 16) != ITEMS_STREAM_MARKER)
    {
        return 0;
    }
    const uint32_t dwFlags = PaluReadBits(&tBits, 32);
    ptHeader->dwFlags = dwFlags;
    // The version inside the item is skipped; the fields read here are laid out alike in all
    // versions that the reader takes.
    PaluReadBits(&tBits, 10);
    const uint32_t dwMode = PaluReadBits(&tBits, 3);
    ptHeader->nMode = static_cast<uint8_t>(dwMode);
    if (dwMode == 3 || dwMode == 5)
    {
        ptHeader->wX = static_cast<uint16_t>(PaluReadBits(&tBits, 16));
        ptHeader->wY = static_cast<uint16_t>(PaluReadBits(&tBits, 16));
        ptHeader->nPage = ITEMS_NO_PAGE;
    }
    else
    {
        ptHeader->nBodyLoc = static_cast<uint8_t>(PaluReadBits(&tBits, 4));
        ptHeader->wX = static_cast<uint16_t>(PaluReadBits(&tBits, 4));
        ptHeader->wY = static_cast<uint16_t>(PaluReadBits(&tBits, 4));
        ptHeader->nPage = static_cast<uint8_t>(PaluReadBits(&tBits, 3) - 1);
    }
    const bool bCompact = (dwFlags & ITEMFLAG_COMPACTSAVE) != 0;
    // The code is read only when it is there. Reading 32 bits for a compact ear would take its
    // class, level and name for a code.
    const uint32_t dwCode = bCompact && (dwFlags & ITEMFLAG_EAR) != 0 ? sgcCodeEar : PaluReadBits(&tBits, 32);
    // A negative index means that the code is unknown, which does not make the peek fail; callers
    // have to test it before using it as a class.
    ptHeader->nItemIndex = DataTablesGetItemIndexByCode(dwCode);
    // Only the full form has this count, directly behind the code, so for the others the field
    // keeps its initial value.
    if (!bCompact && (dwFlags & ITEMFLAG_SIMPLE) == 0)
    {
        ptHeader->dwSocketedItems = PaluReadBits(&tBits, 3);
    }
    // Data that ends too early answers 0 although the header has been filled in up to that point,
    // so its contents count only when the answer is 1.
    return tBits.bOverflow == 0 ? 1 : 0;
}
