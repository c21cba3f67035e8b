#pragma once
// What the writer, the reader and the older-version conversions of the item
// bit stream share: field widths, the stat groups, the affix counts, the
// reading state, and the conversions the reader applies to older streams.
// Internal to ItemsStreamWrite.cpp, ItemsStreamRead.cpp and
// ItemsStreamConvert.cpp.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Stats/Stats.h"
#include "Platform/Palu/Palu.h"

// Field widths and values both sides use.
constexpr int ITEMS_STREAM_STAT_ID_BITS = 9;
constexpr uint32_t ITEMS_STREAM_STAT_LIST_END = 0x1FF;
constexpr int ITEMS_STREAM_AFFIX_BITS = 11;
constexpr int ITEMS_STREAM_NAME_CHAR_BITS = 7;

// Groups of stats written as one entry: the leader's id and value, then each
// follower's value.
struct SITEMSTREAMSTATGROUP
{
    int nLeader;
    std::array<int, 2> anFollowers;
    int nFollowers;
};
constexpr std::array<SITEMSTREAMSTATGROUP, 6> ITEMS_STREAM_STAT_GROUPS = {{
    {17, {18, 0}, 1},
    {48, {49, 0}, 1},
    {50, {51, 0}, 1},
    {52, {53, 0}, 1},
    {54, {55, 56}, 2},
    {57, {58, 59}, 2},
}};

// The group the stat leads, null when it leads none.
inline const SITEMSTREAMSTATGROUP* ITEMSStreamFindStatGroup(int nStat)
{
    for (const SITEMSTREAMSTATGROUP& tGroup : ITEMS_STREAM_STAT_GROUPS)
    {
        if (tGroup.nLeader == nStat)
        {
            return &tGroup;
        }
    }
    return nullptr;
}

// Whether a base row's `type` or `type2` counts as the type.
inline bool ITEMSStreamIsA(const SITEMSTATS* ptItemStats, int nType)
{
    if (DataTablesItemTypeIsA(ptItemStats->nType, nType) != 0)
    {
        return true;
    }
    return ptItemStats->nType2 > 0 && DataTablesItemTypeIsA(ptItemStats->nType2, nType) != 0;
}

// Numbers of magic suffix and prefix rows in the joined affix list, and its size.
struct SITEMSTREAMAFFIXES
{
    int32_t nSuffixes;
    int32_t nPrefixes;
    int32_t nTotal;
};

inline SITEMSTREAMAFFIXES ITEMSStreamAffixCounts()
{
    const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    if (ptDesc == nullptr || ptDesc->ptItemMods == nullptr)
    {
        return {0, 0, 0};
    }
    return {static_cast<int32_t>(ptDesc->ptPrefix - ptDesc->ptSuffix),
            static_cast<int32_t>(ptDesc->ptAutoMagic - ptDesc->ptPrefix), ptDesc->nItemMods};
}

// The low 32 bits: field values are up to 32 bits wide and less a save add.
inline int32_t ITEMSStreamToInt32(int64_t nValue)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(nValue)));
}

// value << shift in 32 bits. Shifted unsigned, so that it wraps: a value
// less a save add of INT32_MIN, shifted by 31, passes what a signed 64-bit
// value holds.
inline int32_t ITEMSStreamShiftLeft(int64_t nValue, int nShift)
{
    return ITEMSStreamToInt32(
        static_cast<int64_t>(static_cast<uint64_t>(nValue) << std::clamp(nShift, 0, 31)));
}

// The reading state of one item: bits bounded by the data size, the stream
// version and whether the item turned out malformed.
struct SITEMREADER
{
    SBITBUFFER tBits;
    int32_t nVersion;
    BOOL bSave;
    bool bMalformed;
    HUNIT hItem;
    SITEMDATA* ptItemData;
    const SITEMSTATS* ptItemStats; // the row of the item's class
    SITEMSTREAMAFFIXES tCounts;
};

// The next n bits (at most 32); reading past the data makes the item malformed.
uint32_t ITEMSStreamRead(SITEMREADER& rtReader, int nBits);

// Save width and save add of a stat.
struct SITEMSTREAMWIDTH
{
    int nBits;
    int32_t nAdd;
};

// A value in the stat's width for the reader's version, less its save add.
int64_t ITEMSStreamReadStatValue(SITEMREADER& rtReader, int nStat);

// ---------------------------------------------------------------------------
// Older stream versions (ItemsStreamConvert.cpp)
// ---------------------------------------------------------------------------

// The parts of the layout that older versions wrote differently.
enum EITEMSTREAMCHANGE
{
    ITEMSTREAMCHANGE_NO_OWNER_DATA,
    ITEMSTREAMCHANGE_NO_RESERVED_WORD,
    ITEMSTREAMCHANGE_NO_QUEST_DIFFICULTY,
    ITEMSTREAMCHANGE_NARROW_DURABILITY,
    ITEMSTREAMCHANGE_NARROW_QUANTITY,
    ITEMSTREAMCHANGE_NO_SET_MASK,
    ITEMSTREAMCHANGE_SET_FIELD_NAMES_THE_SET,
    ITEMSTREAMCHANGE_NO_AUTO_AFFIX,
    ITEMSTREAMCHANGE_AUTO_AFFIX_FROM_ZERO,
    ITEMSTREAMCHANGE_RARE_AFFIXES_FROM_ZERO,
    ITEMSTREAMCHANGE_OLD_STAT_COLUMNS,
    ITEMSTREAMCHANGE_COMBINED_STAT_FORMS,
    ITEMSTREAMCHANGE_FREEZE_FIELD,
    ITEMSTREAMCHANGE_POOL_PAIRS,
    ITEMSTREAMCHANGE_NARROW_CHARGES,
    NUM_ITEMSTREAMCHANGES
};

// Whether a stream of the version still has the older form of the part.
bool ITEMSStreamHasOlderForm(int32_t nVersion, EITEMSTREAMCHANGE eChange);

// A stat's save width and save add as the version wrote them.
SITEMSTREAMWIDTH ITEMSStreamStatWidth(int32_t nVersion, int nStat);

// The offset added to a nonzero magic prefix field of the version.
int32_t ITEMSStreamPrefixOffset(int32_t nVersion, int32_t nSuffixes);

// The automatic affix id of a field of the version, 0 for none; the caller
// checks the range.
int64_t ITEMSStreamAutoAffixId(int32_t nVersion, uint32_t dwField, const SITEMSTREAMAFFIXES& tCounts);

// Reads one entry that the version wrote in an older form, after its id,
// into the list; false when the id has the current form.
bool ITEMSStreamReadOlderEntry(SITEMREADER& rtReader, SSTATLIST* ptList, int nId);

// The stat under which the version's id is stored.
int ITEMSStreamStoredStat(int32_t nVersion, int nId);

// After a list of the version is read: the older forms' equal levels of the
// five class skill slots become all skill levels.
void ITEMSStreamMergeClassSkillLevels(int32_t nVersion, SSTATLIST* ptList);
