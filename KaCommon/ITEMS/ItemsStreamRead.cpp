// The item bit stream, reading: an item unit filled from the bits of a save
// or a packet, of the newest layout or, through the conversions, an older
// one; and the peek at the leading fields of one item.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/ITEMS/ItemsStreamInternal.h"
#include "KaCommon/UNITS/UnitMode.h"

namespace
{

// An ear's class field is 3 bits wide and can hold 7, one more than the last class, 6; sReadEar
// rejects that value.
constexpr int sgcPlayerClasses = 7;

// Puts the first character in the lowest byte, so 't', 's', 'c', ' ' gives 0x20637374, the form in
// which a 32-bit code field is read and compared. The casts through uint8_t keep a negative char
// from spreading its sign into the higher bytes.
constexpr uint32_t sMakeCode(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
// A compact scroll stores no book field, so sReadCompactBody compares the raw code with this one
// and the next to find the book row.
constexpr uint32_t sgcCodeReturnScroll = sMakeCode('t', 's', 'c', ' ');
constexpr uint32_t sgcCodeInsightScroll = sMakeCode('i', 's', 'c', ' ');
// A compact ear is stored without its code; the peek puts this one in its place to look up the
// base row.
constexpr uint32_t sgcCodeEar = sMakeCode('e', 'a', 'r', ' ');

// Sets the item's mode and the animation of the item modes: lying on the
// ground (mode 3) rests on its last frame, dropping (mode 5) plays.
void sSetItemMode(HUNIT hItem, int32_t nMode)
{
    // Set before the comparison below, so the unit is flagged even when its mode stays the same;
    // freeing the temporary lists and starting the animation happen on a real change alone.
    hItem->dwFlags |= UNITFLAG_SENDUPDATE;
    if (hItem->nMode == nMode)
    {
        return;
    }
    hItem->nMode = nMode;
    StatsFreeTemporaryLists(hItem);
    UnitInitItemAnimation(hItem, nMode);
}

// The item's unit list; one is made when the item has none, so that its
// stats can be stored.
bool sEnsureUnitList(HUNIT hItem)
{
    // A list without STATLIST_UNITFORM does not count as the unit's own list, so one is allocated
    // in that case too.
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
    // An existing list is reused, and dwFlags then has no effect: it matters only when the list is
    // created here. The base list is looked up by state and the STATLIST_ITEM flag together, the
    // others by state alone.
    SSTATLIST* ptList = nState != 0 ? StatsGetListByState(hItem, nState)
                                    : StatsGetListByStateAndFlags(hItem, STATE_NONE, STATLIST_ITEM);
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(hItem->hPool, dwFlags, 0, UNIT_ITEM, hItem->dwUnitId);
        StatsAttachList(hItem, ptList, 1);
        StatsSetListState(ptList, nState);
    }
    return ptList;
}

// A name of at most 15 characters up to its terminating 0; a longer one makes
// the item malformed (what was read is kept, cut to 15 characters).
void sReadName(SITEMREADER& rtReader, char* szName)
{
    for (int nChar = 0; nChar < ITEMS_OWNER_NAME_SIZE; ++nChar)
    {
        const uint32_t dwChar = ITEMSStreamRead(rtReader, ITEMS_STREAM_NAME_CHAR_BITS);
        // Tested before the value is used, so that bits from beyond the data count neither as a
        // character nor as the terminator.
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
        // The last position may hold only the terminator. Fifteen characters and a 0 pass, because
        // the 0 is caught above; a sixteenth character lands here, is consumed and dropped, and
        // makes the item malformed.
        if (nChar == ITEMS_OWNER_NAME_SIZE - 1)
        {
            szName[nChar] = '\0';
            rtReader.bMalformed = true;
            return;
        }
        szName[nChar] = static_cast<char>(dwChar);
    }
}

// Reads a 3-bit class, a 7-bit level and the name, the same layout for compact and full items. The
// class goes into nFileIndex, so no other field of an ear may write that index. It is stored
// before its range check, so a malformed ear keeps it.
void sReadEar(SITEMREADER& rtReader)
{
    const int32_t nClass = static_cast<int32_t>(ITEMSStreamRead(rtReader, 3));
    rtReader.ptItemData->nFileIndex = nClass;
    rtReader.ptItemData->nEarLevel = static_cast<uint8_t>(ITEMSStreamRead(rtReader, 7));
    if (nClass >= sgcPlayerClasses)
    {
        rtReader.bMalformed = true;
        return;
    }
    sReadName(rtReader, rtReader.ptItemData->szOwnerName);
}

// One leading bit picks the width of the amount: 12 bits for up to 4095, or 32 bits. The amount
// goes straight into the gold stat without a save add.
void sReadGold(SITEMREADER& rtReader)
{
    const bool bLarge = ITEMSStreamRead(rtReader, 1) != 0;
    const uint32_t dwGold = ITEMSStreamRead(rtReader, bLarge ? 32 : 12);
    StatsSetUnitStat(rtReader.hItem, STAT_GOLD, static_cast<int32_t>(dwGold), 0);
}

// Reads the optional owner data. Packets, and saves up to version 86, do not even have the
// presence bit, so the function must return before reading anything; a bit taken here would shift
// the fields that follow.
void sReadOwnerData(SITEMREADER& rtReader)
{
    if (!rtReader.bSave || ITEMSStreamHasOlderForm(rtReader.nVersion, ITEMSTREAMCHANGE_NO_OWNER_DATA))
    {
        return;
    }
    if (ITEMSStreamRead(rtReader, 1) == 0)
    {
        return;
    }
    const uint32_t dwDataA = ITEMSStreamRead(rtReader, 32);
    const uint32_t dwDataB = ITEMSStreamRead(rtReader, 32);
    // The reserved word is read and dropped, just to move past it. Versions 87 to 93 have owner
    // data without it, so reading it there would swallow 32 bits of the next fields.
    if (!ITEMSStreamHasOlderForm(rtReader.nVersion, ITEMSTREAMCHANGE_NO_RESERVED_WORD))
    {
        ITEMSStreamRead(rtReader, 32);
    }
    ITEMSSetOwnerData(rtReader.hItem, dwDataA, dwDataB);
}

// Raises the weapon's own damage stats to its base row before a damage group
// is read: the maximum stats before the group's values, the minimum ones
// before its follower.
void sApplyDamageFloor(SITEMREADER& rtReader, bool bMaximum)
{
    const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
    if (!ITEMSStreamIsA(ptItemStats, ITEMTYPE_WEAPON))
    {
        return;
    }
    const SITEMTYPESTATS* ptType = DataTablesGetItemTypeStats(ptItemStats->nType);
    const bool bThrowable = ptType != nullptr && ptType->nThrowable != 0;
    // Raises but never lowers, and skips a column of 0. sSetWeaponDamage has already run, so with
    // a column of 10 a low-quality value of 7 goes back up to 10, while an ethereal value of 15
    // stays.
    const auto sRaise = [&](int nStat, int32_t nColumn)
    {
        if (nColumn != 0 && nColumn > StatsGetUnitBaseStat(rtReader.hItem, nStat, 0))
        {
            StatsSetUnitStat(rtReader.hItem, nStat, nColumn, 0);
        }
    };
    if (bMaximum)
    {
        sRaise(STAT_MAX_DAMAGE, ptItemStats->nMaxDam);
        sRaise(STAT_TWOHAND_MAX_DAMAGE, ptItemStats->n2HandMaxDam);
        if (bThrowable)
        {
            sRaise(STAT_THROW_MAX_DAMAGE, ptItemStats->nMaxMisDam);
        }
    }
    else
    {
        sRaise(STAT_MIN_DAMAGE, ptItemStats->nMinDam);
        sRaise(STAT_TWOHAND_MIN_DAMAGE, ptItemStats->n2HandMinDam);
        if (bThrowable)
        {
            sRaise(STAT_THROW_MIN_DAMAGE, ptItemStats->nMinMisDam);
        }
    }
}

// One entry after its id.
void sReadStatEntry(SITEMREADER& rtReader, SSTATLIST* ptList, int nId)
{
    // Older forms go first, because an old version may give the same id another width or meaning.
    // True means that the entry's bits are consumed and its stats stored; false means that nothing
    // after the id has been read, so the current layout can start here.
    if (ITEMSStreamReadOlderEntry(rtReader, ptList, nId))
    {
        return;
    }
    // Only the leader's id is in the stream. For the group led by 54, the values of 54, 55 and 56
    // follow one another with no ids between them, each in its own stat's width for the version.
    if (const SITEMSTREAMSTATGROUP* ptGroup = ITEMSStreamFindStatGroup(nId))
    {
        // The order matters: the base damage is raised before the percentage is stored, here for
        // the maximum and inside the loop for the minimum.
        if (nId == STAT_MAX_DAMAGE_PERCENT)
        {
            sApplyDamageFloor(rtReader, true);
        }
        StatsSetListStat(ptList, nId, ITEMSStreamToInt32(ITEMSStreamReadStatValue(rtReader, nId)), 0);
        for (int nFollower = 0; nFollower < ptGroup->nFollowers; ++nFollower)
        {
            const int nFollowerStat = ptGroup->anFollowers[nFollower];
            if (nFollowerStat == STAT_MIN_DAMAGE_PERCENT)
            {
                sApplyDamageFloor(rtReader, false);
            }
            StatsSetListStat(ptList, nFollowerStat,
                             ITEMSStreamToInt32(ITEMSStreamReadStatValue(rtReader, nFollowerStat)), 0);
        }
        // The divisor has no field in the entry, so the reader supplies 1 itself.
        if (nId == STAT_POISON_MIN_DAMAGE)
        {
            StatsSetListStat(ptList, STAT_POISON_LENGTH_DIVISOR, 1, 0);
        }
        return;
    }
    // Ids 0 to 3 are stored without a parameter and without the nValShift shift, whatever their
    // descriptor says about either.
    if (nId <= 3)
    {
        StatsSetListStat(ptList, nId, ITEMSStreamToInt32(ITEMSStreamReadStatValue(rtReader, nId)), 0);
        return;
    }
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nId);
    int32_t nParam = 0;
    // Up to version 92 no parameter was written, so it stays 0 and no bits are taken for it. From
    // 93 on it stands before the value. The descriptor can be used without a null check because
    // sReadStatList has already looked it up.
    if (!ITEMSStreamHasOlderForm(rtReader.nVersion, ITEMSTREAMCHANGE_OLD_STAT_COLUMNS) &&
        ptDesc->nSaveParamBits > 0)
    {
        nParam = static_cast<int32_t>(ITEMSStreamRead(rtReader, ptDesc->nSaveParamBits));
    }
    const int64_t nValue = ITEMSStreamReadStatValue(rtReader, nId);
    // Width and shift come from the id that was read, but the stat stored may be another: up to
    // version 92, id 94 is read in its own width and stored under 93. With a shift of 8, a value
    // of 5 is stored as 1280.
    StatsSetListStat(ptList, ITEMSStreamStoredStat(rtReader.nVersion, nId),
                     ITEMSStreamShiftLeft(nValue, ptDesc->nValShift), nParam);
}

// Entries up to the end id. Two ids 0 in a row make the item malformed; an id
// that is not a stat row ends the list.
void sReadStatList(SITEMREADER& rtReader, SSTATLIST* ptList)
{
    bool bLastWasZero = false;
    while (!rtReader.bMalformed)
    {
        const uint32_t dwId = ITEMSStreamRead(rtReader, ITEMS_STREAM_STAT_ID_BITS);
        if (rtReader.bMalformed || dwId == ITEMS_STREAM_STAT_LIST_END)
        {
            break;
        }
        // Id 0 is a valid stat, so one such entry is accepted; only two in direct succession are
        // refused. Ids 0, 5, 0 pass, while 0, 0 stops the list.
        if (dwId == 0 && bLastWasZero)
        {
            rtReader.bMalformed = true;
            break;
        }
        bLastWasZero = dwId == 0;
        // The width of an unknown id is unknown as well, so the entries behind it cannot be
        // located and the loop ends without marking the item malformed. The check also guarantees
        // sReadStatEntry a descriptor.
        if (static_cast<int32_t>(dwId) >= sgtDataTables.nNumStats ||
            DataTablesGetStatsDesc(static_cast<int>(dwId)) == nullptr)
        {
            break;
        }
        sReadStatEntry(rtReader, ptList, static_cast<int>(dwId));
    }
    // Must wait until the list has been read, as it compares the class slots with one another. In
    // versions up to 92, levels 2, 2, 2, 2, 2 in slots 0 to 4 become an all-skills level of 2; a
    // different level in one of them leaves the slots alone.
    ITEMSStreamMergeClassSkillLevels(rtReader.nVersion, ptList);
}

// A prefix field as a prefix id. The offset of an older version can map a
// field below the prefix rows, and the id is kept as mapped; an id that is no
// magic suffix or prefix row is malformed.
uint16_t sPrefixId(SITEMREADER& rtReader, uint32_t dwField)
{
    // Field 0 means no prefix and must be caught before the offset is added, or it would turn into
    // the id of some row.
    if (dwField == 0)
    {
        return 0;
    }
    // Prefix rows follow the suffix rows in the joined list. With 750 suffixes, field 10 becomes
    // id 760 at version 96, but 750 - 675 + 10 = 85 at version 85. The offset can be negative,
    // hence the signed 64-bit sum and the test against 1.
    const int64_t nId =
        int64_t{dwField} + ITEMSStreamPrefixOffset(rtReader.nVersion, rtReader.tCounts.nSuffixes);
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
    // Suffix rows come first in the joined list, so the field is the id as it stands and needs no
    // offset; 0 passes and means no suffix.
    if (dwField > static_cast<uint32_t>(rtReader.tCounts.nSuffixes))
    {
        rtReader.bMalformed = true;
        return 0;
    }
    return static_cast<uint16_t>(dwField);
}

// Reads the optional automatic affix, whose rows come after the suffixes and prefixes. With 700
// suffixes and 600 prefixes, field 1 at version 96 and field 0 at version 89 both give id 1301. Up
// to version 88 the field is still read, to get past its bits, but the id becomes 0.
void sReadAutoAffix(SITEMREADER& rtReader)
{
    if (ITEMSStreamRead(rtReader, 1) == 0)
    {
        return;
    }
    const uint32_t dwField = ITEMSStreamRead(rtReader, ITEMS_STREAM_AFFIX_BITS);
    const int32_t nBefore = rtReader.tCounts.nSuffixes + rtReader.tCounts.nPrefixes;
    const int64_t nId = ITEMSStreamAutoAffixId(rtReader.nVersion, dwField, rtReader.tCounts);
    // Id 0 means no affix and is let through; any other id must lie behind the suffixes and
    // prefixes and within the joined list, or the item is malformed.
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
    if (!ITEMSStreamHasOlderForm(rtReader.nVersion, ITEMSTREAMCHANGE_SET_FIELD_NAMES_THE_SET))
    {
        // The field is a row number, but the item keeps that row's wSetItemId. A row outside the
        // table makes the item malformed.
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
        for (int nMember = 0; nMember < ptSet->nSetItems; ++nMember)
        {
            // The old field names just the set, so the item's own base code decides which member
            // it is. This needs ptItemStats, which sReadItem fills before the quality data is
            // read. A set without a member of that code falls through to malformed.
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
    const int32_t nIndex = static_cast<int32_t>(ITEMSStreamRead(rtReader, nBits));
    // A caller whose table is missing passes 0 rows, so that every index is refused.
    if (nIndex >= nRows)
    {
        rtReader.bMalformed = true;
        return;
    }
    rtReader.ptItemData->nFileIndex = nIndex;
}

// Reads the fields that depend on quality. bShown is false for an unidentified item in a packet,
// which leaves out the fields that would name it; the affix slots of rare and crafted items and
// the low and high quality indexes are read either way. The bits consumed must match the layout
// exactly, since the following fields have no marker of their own.
void sReadQualityData(SITEMREADER& rtReader, bool bShown)
{
    SITEMDATA* ptItemData = rtReader.ptItemData;
    const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
    // Up to version 89 a slot's field counted from 0, with the slot's own bit telling whether it
    // is used. Adding 1 brings it to today's numbering, where 0 means none: field 4 of version 89
    // is read as 5.
    const int32_t nRareAdd =
        ITEMSStreamHasOlderForm(rtReader.nVersion, ITEMSTREAMCHANGE_RARE_AFFIXES_FROM_ZERO) ? 1 : 0;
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
            ptItemData->wMagicPrefix[0] =
                sPrefixId(rtReader, ITEMSStreamRead(rtReader, ITEMS_STREAM_AFFIX_BITS));
            ptItemData->wMagicSuffix[0] =
                sSuffixId(rtReader, ITEMSStreamRead(rtReader, ITEMS_STREAM_AFFIX_BITS));
        }
        break;
    case ITEMQUALITY_SET:
        if (bShown)
        {
            sReadSetIndex(rtReader, ITEMSStreamRead(rtReader, 12));
        }
        break;
    case ITEMQUALITY_UNIQUE:
        if (bShown)
        {
            const int32_t nIndex = static_cast<int32_t>(ITEMSStreamRead(rtReader, 12));
            // Unlike a set index, an index outside the table does not make the item malformed; the
            // item is kept with file index -1.
            ptItemData->nFileIndex = nIndex < sgtDataTables.nUniqueItemStats ? nIndex : -1;
        }
        break;
    case ITEMQUALITY_RARE:
    case ITEMQUALITY_LEVELED:
        if (bShown)
        {
            ptItemData->wRarePrefix = static_cast<uint16_t>(ITEMSStreamRead(rtReader, 8));
            ptItemData->wRareSuffix = static_cast<uint16_t>(ITEMSStreamRead(rtReader, 8));
        }
        // Each slot holds a bit and, if it is set, a prefix, then a bit and, if set, a suffix.
        // Empty slots keep the zeros that sReadItem wrote beforehand.
        for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS && !rtReader.bMalformed; ++nSlot)
        {
            if (ITEMSStreamRead(rtReader, 1) != 0)
            {
                ptItemData->wMagicPrefix[nSlot] =
                    sPrefixId(rtReader, ITEMSStreamRead(rtReader, ITEMS_STREAM_AFFIX_BITS) + nRareAdd);
            }
            if (ITEMSStreamRead(rtReader, 1) != 0)
            {
                ptItemData->wMagicSuffix[nSlot] =
                    sSuffixId(rtReader, ITEMSStreamRead(rtReader, ITEMS_STREAM_AFFIX_BITS) + nRareAdd);
            }
        }
        break;
    case ITEMQUALITY_NAMED:
        if (bShown)
        {
            ptItemData->wRarePrefix = static_cast<uint16_t>(ITEMSStreamRead(rtReader, 8));
            ptItemData->wRareSuffix = static_cast<uint16_t>(ITEMSStreamRead(rtReader, 8));
        }
        break;
    default: // normal
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_CHARM) && bShown)
        {
            // A normal charm has exactly one affix, and this bit says which kind: set for a
            // prefix, clear for a suffix.
            if (ITEMSStreamRead(rtReader, 1) != 0)
            {
                ptItemData->wMagicPrefix[0] =
                    sPrefixId(rtReader, ITEMSStreamRead(rtReader, ITEMS_STREAM_AFFIX_BITS));
            }
            else
            {
                ptItemData->wMagicSuffix[0] =
                    sSuffixId(rtReader, ITEMSStreamRead(rtReader, ITEMS_STREAM_AFFIX_BITS));
            }
        }
        // Ears are excluded because their class takes nFileIndex, which sReadEar fills later from
        // its own field.
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_BODY_PART) &&
            !ITEMSStreamIsA(ptItemStats, ITEMTYPE_PLAYER_EAR))
        {
            ptItemData->nFileIndex = static_cast<int32_t>(ITEMSStreamRead(rtReader, 10));
        }
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_SCROLL) || ITEMSStreamIsA(ptItemStats, ITEMTYPE_TOME))
        {
            const SBOOKITEMMODSDESC* ptDesc = DataTablesGetBooksDesc();
            // The book row goes into suffix slot 0 as it is. It is a row of the books table, not
            // an affix id, so it is checked against that table's count and not through sSuffixId.
            const uint32_t dwBook = ITEMSStreamRead(rtReader, 5);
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
        {STAT_MIN_DAMAGE, ptItemStats->nMinDam, 1},
        {STAT_MAX_DAMAGE, ptItemStats->nMaxDam, 2},
        {STAT_TWOHAND_MIN_DAMAGE, ptItemStats->n2HandMinDam, 1},
        {STAT_TWOHAND_MAX_DAMAGE, ptItemStats->n2HandMaxDam, 2},
        {STAT_THROW_MIN_DAMAGE, ptItemStats->nMinMisDam, 1},
        {STAT_THROW_MAX_DAMAGE, ptItemStats->nMaxMisDam, 2},
    }};
    // Without a maximum throwing damage in the base row, the last two columns are left out and the
    // throwing stats are not touched.
    const size_t nColumns = ptItemStats->nMaxMisDam != 0 ? 6 : 4;
    const bool bLow = rtReader.ptItemData->nQuality == ITEMQUALITY_LOW;
    const bool bEthereal = (rtReader.ptItemData->dwItemFlags & ITEMFLAG_ETHEREAL) != 0;
    for (size_t nColumn = 0; nColumn < nColumns; ++nColumn)
    {
        int32_t nValue = atColumns[nColumn].nColumn;
        // The floors hold for a column of 0 too.
        if (bLow)
        {
            // Integer division rounds down: 10 becomes 7, and a maximum of 2 would become 1 but is
            // held at its floor of 2.
            nValue = std::max(nValue * 3 / 4, atColumns[nColumn].nFloor);
        }
        if (bEthereal)
        {
            // Applied after the low-quality cut, and the rounding depends on that order: 10
            // becomes 7 and then 10, whereas the other order would give 15 and then 11.
            nValue = nValue * 3 / 2;
        }
        StatsSetUnitStat(rtReader.hItem, atColumns[nColumn].nStat, nValue, 0);
    }
}

// Reads the socket count and limits it to what the item can hold. The field is consumed before any
// early return, so that the stat lists behind it still start at the right bit. Its width is the
// stat's current one for every version, and no save add is taken off.
void sReadSockets(SITEMREADER& rtReader)
{
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(STAT_SOCKETS);
    const int32_t nField =
        static_cast<int32_t>(ITEMSStreamRead(rtReader, ptDesc != nullptr ? ptDesc->nSaveBits : 0));
    const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
    const int32_t nCells =
        std::min<int32_t>(ptItemStats->nInvWidth * ptItemStats->nInvHeight, ITEMS_MAX_SOCKETS);
    if (nCells == 0 || rtReader.bMalformed)
    {
        return;
    }
    // A field of 0 counts as 1 before the limits apply. On an item 1 wide and 3 high, a field of 5
    // gives at most 3, or less if ITEMSGetMaxSockets allows less.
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

    if ((dwReadFlags & ITEMFLAG_RUNEWORD) != 0)
    {
        // The rune word's id takes prefix slot 0, whatever the quality.
        ptItemData->wMagicPrefix[0] = static_cast<uint16_t>(ITEMSStreamRead(rtReader, 16));
    }
    // An ear already has its name inside its own block, so the ear flag takes precedence and the
    // separate name field is not read as well.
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

    const bool bArmor = ITEMSStreamIsA(ptItemStats, ITEMTYPE_ANY_ARMOR);
    const bool bWeapon = ITEMSStreamIsA(ptItemStats, ITEMTYPE_WEAPON);
    if (bArmor)
    {
        // Only defense comes from the stream; block and velocity are taken from the base row. The
        // speed column is negated, so a speed of 5 gives a velocity of -5; the weapon branch
        // negates it for the attack rate.
        StatsSetUnitStat(hItem, STAT_DEFENSE,
                         ITEMSStreamToInt32(ITEMSStreamReadStatValue(rtReader, STAT_DEFENSE)), 0);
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
        const int32_t nMax = ITEMSStreamToInt32(ITEMSStreamReadStatValue(rtReader, STAT_MAX_DURABILITY));
        StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, nMax, 0);
        // An item with maximum durability 0 has no current durability in the stream, so reading
        // one would shift every later field.
        if (nMax != 0)
        {
            SITEMSTREAMWIDTH tWidth = ITEMSStreamStatWidth(nVersion, STAT_DURABILITY);
            // Only the width differs in versions up to 95; the save add still comes from
            // ITEMSStreamStatWidth.
            if (ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_NARROW_DURABILITY))
            {
                tWidth.nBits = 8;
            }
            const int64_t nDurability =
                static_cast<int64_t>(ITEMSStreamRead(rtReader, tWidth.nBits)) - tWidth.nAdd;
            StatsSetUnitStat(hItem, STAT_DURABILITY, ITEMSStreamToInt32(nDurability), 0);
        }
    }
    if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_GOLD) && !bArmor && !bWeapon)
    {
        sReadGold(rtReader);
    }
    if (ptItemStats->nStackable != 0)
    {
        StatsSetUnitStat(
            hItem, STAT_QUANTITY,
            static_cast<int32_t>(ITEMSStreamRead(
                rtReader, ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_NARROW_QUANTITY) ? 8 : 9)),
            0);
    }
    if ((dwReadFlags & ITEMFLAG_SOCKETED) != 0)
    {
        sReadSockets(rtReader);
    }
    // A packet says nothing about the stats of an unidentified item and ends here, while a save
    // carries the lists whether or not the item is identified.
    if (rtReader.bMalformed || (!rtReader.bSave && (dwReadFlags & ITEMFLAG_IDENTIFIED) == 0))
    {
        return;
    }

    // Stays 0 when no mask was written, for other qualities and for sets up to version 84, so that
    // the loop below then reads no bonus list.
    uint32_t dwSetMask = 0;
    if (ptItemData->nQuality == ITEMQUALITY_SET &&
        !ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_NO_SET_MASK))
    {
        dwSetMask = ITEMSStreamRead(rtReader, NUM_ITEMSET_STATES);
    }
    sReadStatList(rtReader, sGetOrMakeList(hItem, 0, STATLIST_ITEM));
    for (int nList = 0; nList < NUM_ITEMSET_STATES && !rtReader.bMalformed; ++nList)
    {
        // Bit n announces a list for the state STATE_ITEMSET1 + n. A mask of 5 means that two
        // lists follow the base list, for STATE_ITEMSET1 and STATE_ITEMSET1 + 2, in that order.
        if ((dwSetMask & (1u << nList)) != 0)
        {
            sReadStatList(rtReader,
                          sGetOrMakeList(hItem, STATE_ITEMSET1 + nList, (STATLIST_STORED | STATLIST_ITEM)));
        }
    }
    // The rune word's list is the last one, behind the base list and any set lists.
    if ((dwReadFlags & ITEMFLAG_RUNEWORD) != 0 && !rtReader.bMalformed)
    {
        sReadStatList(rtReader, sGetOrMakeList(hItem, STATE_RUNEWORD, STATLIST_ITEM));
    }
}

// Reads what follows the position in a compact item: an ear block or a code with a few special
// fields, then the owner data. An ear brings no code, so its branch leaves nClass and ptItemStats
// as they were.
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
        const uint32_t dwCode = ITEMSStreamRead(rtReader, 32);
        const int nIndex = DataTablesGetItemIndexByCode(dwCode);
        if (nIndex >= 0)
        {
            hItem->nClass = nIndex;
        }
        // An unknown code leaves the unit the class it came with. Up to version 92 that row will
        // do; from 93 on the code is refused, because the base row decides whether a difficulty
        // field follows.
        rtReader.ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
        // Nothing more can be read without the row of a known class.
        if (rtReader.ptItemStats == nullptr ||
            (nIndex < 0 && !ITEMSStreamHasOlderForm(rtReader.nVersion, ITEMSTREAMCHANGE_NO_QUEST_DIFFICULTY)))
        {
            rtReader.bMalformed = true;
            return;
        }
        const SITEMSTATS* ptItemStats = rtReader.ptItemStats;
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_GOLD))
        {
            sReadGold(rtReader);
        }
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_SCROLL))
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
        // The field exists only if both quest columns of the base row are set. The difficulty is
        // stored in the item's base stat list, not directly on the unit.
        if (!ITEMSStreamHasOlderForm(rtReader.nVersion, ITEMSTREAMCHANGE_NO_QUEST_DIFFICULTY) &&
            ptItemStats->nQuest != 0 && ptItemStats->nQuestDiffCheck != 0)
        {
            const SSTATSDESC* ptStatsDesc = DataTablesGetStatsDesc(STAT_QUEST_DIFFICULTY);
            PALU_ASSERT(ptStatsDesc);
            const int64_t nValue = ITEMSStreamReadStatValue(rtReader, STAT_QUEST_DIFFICULTY);
            StatsSetListStat(sGetOrMakeList(hItem, 0, STATLIST_ITEM), STAT_QUEST_DIFFICULTY,
                             ITEMSStreamShiftLeft(nValue, ptStatsDesc->nValShift), 0);
        }
    }
    if (!rtReader.bMalformed)
    {
        sReadOwnerData(rtReader);
    }
    // A compact item carries no seed, level or quality, so these get fixed values: seed 0, level 1
    // and normal quality.
    hItem->dwInitSeed = 0;
    SeedInit(&hItem->tSeed, 0);
    ITEMSSetItemLevel(hItem, 1);
    ptItemData->nQuality = ITEMQUALITY_NORMAL;
}

// Reads one item after its marker; false when it is malformed.
bool sReadItem(SITEMREADER& rtReader, int32_t* pnSocketed)
{
    HUNIT hItem = rtReader.hItem;
    SITEMDATA* ptItemData = rtReader.ptItemData;

    uint32_t dwFlags = ITEMSStreamRead(rtReader, 32);
    const bool bSimple = (dwFlags & ITEMFLAG_SIMPLE) != 0;
    dwFlags &= ~ITEMFLAG_SIMPLE;
    // The simple flag is remembered in bSimple and cleared from dwFlags, so it reaches neither the
    // item nor the functions called later. The init flag is kept out of the item alone.
    ptItemData->dwItemFlags = dwFlags & ~ITEMFLAG_INIT;
    ITEMSSetItemLevel(hItem, 1);
    // Cleared first, because later code writes a slot only when its field is present; a unit
    // filled before would otherwise keep old affixes.
    for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS; ++nSlot)
    {
        ptItemData->wMagicPrefix[nSlot] = 0;
        ptItemData->wMagicSuffix[nSlot] = 0;
    }
    ptItemData->wRarePrefix = 0;
    ptItemData->wRareSuffix = 0;

    // This field is just kept on the item. The layout is chosen by the version the caller passed,
    // not by this number.
    ptItemData->wVersion = static_cast<uint16_t>(ITEMSStreamRead(rtReader, 10));
    const int32_t nMode = static_cast<int32_t>(ITEMSStreamRead(rtReader, 3));
    // The mode decides the shape of the position: two 16-bit coordinates for an item on the ground
    // or dropping, otherwise a body location, two 4-bit coordinates and a page. The fields are
    // read even if the unit has no static path to hold them.
    if (nMode == ITEM_MODE_ONGROUND || nMode == ITEM_MODE_DROPPING)
    {
        const int32_t nX = static_cast<int32_t>(ITEMSStreamRead(rtReader, 16));
        const int32_t nY = static_cast<int32_t>(ITEMSStreamRead(rtReader, 16));
        if (hItem->ptStaticPath != nullptr)
        {
            hItem->ptStaticPath->nX = nX;
            hItem->ptStaticPath->nY = nY;
        }
    }
    else
    {
        ptItemData->nBodyLoc = static_cast<uint8_t>(ITEMSStreamRead(rtReader, 4));
        const int32_t nX = static_cast<int32_t>(ITEMSStreamRead(rtReader, 4));
        const int32_t nY = static_cast<int32_t>(ITEMSStreamRead(rtReader, 4));
        if (hItem->ptStaticPath != nullptr)
        {
            hItem->ptStaticPath->nX = nX;
            hItem->ptStaticPath->nY = nY;
        }
        // The page is stored one higher. Field 1 gives page 0, while field 0 wraps to 255 in the
        // 8-bit value.
        ptItemData->nInvPage = static_cast<uint8_t>(ITEMSStreamRead(rtReader, 3) - 1);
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

    // As in the compact form, an unknown code keeps the unit's present class, but here that is
    // accepted for every version as long as the class has a base row.
    const int nIndex = DataTablesGetItemIndexByCode(ITEMSStreamRead(rtReader, 32));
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
    // A simple item ends after its code. It gets level 1 and low quality, and the caller's socket
    // count is left untouched.
    if (bSimple)
    {
        ITEMSSetItemLevel(hItem, 1);
        ptItemData->nQuality = ITEMQUALITY_LOW;
        return true;
    }

    // Only the count is read here; the socketed items follow this one in the stream and are left
    // to the caller.
    const int32_t nSocketed = static_cast<int32_t>(ITEMSStreamRead(rtReader, 3));
    if (pnSocketed != nullptr)
    {
        *pnSocketed = nSocketed;
    }
    // Packets carry no seed, so an item read from one keeps the seed it had.
    if (rtReader.bSave)
    {
        const uint32_t dwSeed = ITEMSStreamRead(rtReader, 32);
        hItem->dwInitSeed = dwSeed;
        SeedInit(&hItem->tSeed, dwSeed);
    }
    ITEMSSetItemLevel(hItem, static_cast<int32_t>(ITEMSStreamRead(rtReader, 7)));
    const int32_t nQuality = static_cast<int32_t>(ITEMSStreamRead(rtReader, 4));
    // An ear keeps its class in the file index, so it can only be of normal
    // quality, whose fields leave the index to it.
    if (rtReader.bMalformed || nQuality < ITEMQUALITY_LOW || nQuality > ITEMQUALITY_NAMED ||
        ((dwFlags & ITEMFLAG_EAR) != 0 && nQuality != ITEMQUALITY_NORMAL))
    {
        rtReader.bMalformed = true;
        return false;
    }
    ptItemData->nQuality = nQuality;
    if (ITEMSStreamRead(rtReader, 1) != 0)
    {
        ptItemData->nInvGfxIdx = static_cast<uint8_t>(ITEMSStreamRead(rtReader, 3));
    }
    sReadAutoAffix(rtReader);
    // A save has the naming fields for unidentified items as well; a packet has them only once the
    // item is identified.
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

// A width of 0 or less gives 0 and consumes nothing, which covers stats without a save width.
// Running past the data sets bMalformed, and nothing here clears it again, so callers can read
// several fields in a row and test once before relying on them.
uint32_t ITEMSStreamRead(SITEMREADER& rtReader, int nBits)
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

// The difference is taken in 64 bits, as a field can fill all 32 bits and the add can be negative.
// With an add of 10, a field of 15 gives 5 and a field of 0 gives -10.
int64_t ITEMSStreamReadStatValue(SITEMREADER& rtReader, int nStat)
{
    const SITEMSTREAMWIDTH tWidth = ITEMSStreamStatWidth(rtReader.nVersion, nStat);
    return static_cast<int64_t>(ITEMSStreamRead(rtReader, tWidth.nBits)) - tWidth.nAdd;
}

uint32_t ITEMSReadFromBitStream(HUNIT hItem, const uint8_t* pData, uint32_t nDataSize, BOOL bSave,
                                int32_t* pnSocketed, int32_t nVersion, int32_t* pnError)
{
    PALU_ASSERT(hItem);
    PALU_ASSERT(UnitGetType(hItem) == UNIT_ITEM);
    SITEMDATA* ptItemData = hItem->uTypeData.ptItemData;
    PALU_ASSERT(ptItemData);
    if (pnError != nullptr)
    {
        *pnError = 1;
    }
    if (nVersion < ITEMS_STREAM_OLDEST_VERSION || nVersion > ITEMS_STREAM_VERSION)
    {
        return 0;
    }
    // Starting from zeros leaves ptItemStats null until a code has been read. Null data is passed
    // on with size 0, so that it counts as empty whatever nDataSize says.
    SITEMREADER tReader{};
    // The bits are only read; the buffer record wants a writable pointer.
    PaluInitBitBuffer(&tReader.tBits, pData != nullptr ? const_cast<uint8_t*>(pData) : nullptr,
                      pData != nullptr ? nDataSize : 0);
    tReader.nVersion = nVersion;
    tReader.bSave = bSave;
    tReader.hItem = hItem;
    tReader.ptItemData = ptItemData;
    tReader.tCounts = ITEMSStreamAffixCounts();
    // Only the save form starts with the marker; a packet begins directly with the flag word. A
    // wrong version or marker returns before the unit has been changed at all.
    if (bSave && (ITEMSStreamRead(tReader, 16) != ITEMS_STREAM_MARKER || tReader.bMalformed))
    {
        return 0;
    }
    // Must come before sReadItem, which stores stats on the unit as it goes.
    sEnsureUnitList(hItem);
    const bool bGood = sReadItem(tReader, pnSocketed) && tReader.tBits.bOverflow == 0;
    if (pnError != nullptr)
    {
        *pnError = bGood ? 0 : 1;
    }
    // The size is returned for a malformed item too, so the caller has to look at the out error to
    // tell success from failure.
    return PaluGetBitBufferSize(&tReader.tBits);
}

// Walks the same leading fields as sReadItem without a unit to fill, so a change to their order or
// widths has to be made in both. The header is zeroed first, and fields that the item does not
// have stay 0.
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
    if (bMarker && PaluReadBits(&tBits, 16) != ITEMS_STREAM_MARKER)
    {
        return 0;
    }
    const uint32_t dwFlags = PaluReadBits(&tBits, 32);
    ptHeader->dwFlags = dwFlags;
    // Skips the version field, which the header does not report.
    PaluReadBits(&tBits, 10);
    const int32_t nMode = static_cast<int32_t>(PaluReadBits(&tBits, 3));
    ptHeader->nMode = static_cast<uint8_t>(nMode);
    if (nMode == ITEM_MODE_ONGROUND || nMode == ITEM_MODE_DROPPING)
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
    // For a compact ear no bits are read here, because the stream goes straight on to its class
    // field.
    const uint32_t dwCode = bCompact && (dwFlags & ITEMFLAG_EAR) != 0 ? sgcCodeEar : PaluReadBits(&tBits, 32);
    ptHeader->nItemIndex = DataTablesGetItemIndexByCode(dwCode);
    if (!bCompact && (dwFlags & ITEMFLAG_SIMPLE) == 0)
    {
        ptHeader->dwSocketedItems = PaluReadBits(&tBits, 3);
    }
    // Overflow is tested once, after the last field, so on FALSE the header may be partly filled
    // and should not be used.
    return tBits.bOverflow == 0 ? 1 : 0;
}
