// The item bit stream, writing: an item and its socketed items in the newest
// layout, in the save or the network form.
#include <algorithm>
#include <array>
#include <cstring>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/RuneWords.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/ITEMS/ItemsStreamInternal.h"

namespace
{

// The level field is 7 bits wide and could hold 127, but sWriteFullBody caps the level at this
// value before writing it.
constexpr int sgcMaxItemLevel = 99;
// The first amount that no longer fits the 12-bit gold field, as 2^12 = 4096. Limit and field
// width must change together.
constexpr int32_t sgcSmallGoldLimit = 4096;
// All 12 bits set, which stands for a set or unique file index of -1.
constexpr int sgcNoIndexField = 4095;

// The flag word bits the writer always sets.
constexpr uint32_t sgcAlwaysWritten = ITEMFLAG_STREAMED;

// The clamp keeps the shift count in 0..31, since shifting a 32-bit value by a negative count or
// by 32 and more is undefined. For example 2560 shifted by 8 gives 10.
int32_t sShiftRight(int32_t nValue, int nShift)
{
    return nValue >> std::clamp(nShift, 0, 31);
}

// Writes a value into a field of n bits, clamped to 0..2^n - 1 below 32 bits.
void sWriteField(SBITBUFFER* ptBits, int64_t nValue, int nBits)
{
    // A width of 0 writes nothing, so a stat row without save bits takes no room in the stream.
    if (nBits <= 0)
    {
        return;
    }
    if (nBits >= 32)
    {
        // Full-width fields are not clamped: the low 32 bits go out as they are, so -1 is written
        // as 0xFFFFFFFF.
        PaluWriteBits(ptBits, static_cast<uint32_t>(static_cast<uint64_t>(nValue)), 32);
        return;
    }
    // With 3 bits the limit is 7, so 9 is written as 7 and -1 as 0. Clamping keeps an oversized
    // value from wrapping round to an unrelated small one.
    const int64_t nMax = (int64_t{1} << nBits) - 1;
    PaluWriteBits(ptBits, static_cast<uint32_t>(std::clamp<int64_t>(nValue, 0, nMax)), nBits);
}

// A name of at most 15 characters, 7 bits each, and its terminating 0.
void sWriteName(SBITBUFFER* ptBits, const char* szName)
{
    for (int nChar = 0; nChar < ITEMS_OWNER_NAME_SIZE - 1 && szName[nChar] != '\0'; ++nChar)
    {
        // The cast to an unsigned byte matters where char is signed: a character above 127 would
        // otherwise be negative, clamp to 0 and read as the end of the name. With the cast it
        // clamps to 127.
        sWriteField(ptBits, static_cast<uint8_t>(szName[nChar]), ITEMS_STREAM_NAME_CHAR_BITS);
    }
    sWriteField(ptBits, 0, ITEMS_STREAM_NAME_CHAR_BITS);
}

// The leading bit tells which width follows: 4095 takes 1 + 12 bits, 4096 takes 1 + 32. A negative
// amount counts as small and is clamped to 0.
void sWriteGold(SBITBUFFER* ptBits, HUNIT hItem)
{
    const int32_t nGold = StatsGetUnitStat(hItem, STAT_GOLD, 0);
    const bool bLarge = nGold >= sgcSmallGoldLimit;
    sWriteField(ptBits, bLarge ? 1 : 0, 1);
    sWriteField(ptBits, nGold, bLarge ? 32 : 12);
}

void sWriteEar(SBITBUFFER* ptBits, const SITEMDATA* ptItemData)
{
    sWriteField(ptBits, ptItemData->nFileIndex, 3);
    sWriteField(ptBits, ptItemData->nEarLevel, 7);
    sWriteName(ptBits, ptItemData->szOwnerName);
}

void sWriteOwnerData(SBITBUFFER* ptBits, const SITEMDATA* ptItemData)
{
    // The second value alone decides presence. When it is 0 the whole block shrinks to a single 0
    // bit; otherwise it takes 1 + 96 bits, the last 32 of them 0.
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
    // The save add moves negative values into the unsigned range. With an add of 32 and 6 bits,
    // -10 is stored as 22, while -40 gives -8 and is clamped to 0. The sum is taken in 64 bits, so
    // it cannot overflow before the clamp.
    sWriteField(ptBits, nValue + ptDesc->nSaveAdd, ptDesc->nSaveBits);
}

// A list's base entries, then the end id. Group followers equal to the value
// written after their leader are not written again.
void sWriteStatList(SBITBUFFER* ptBits, SSTATLIST* ptList)
{
    // A null list still gets its end id below, so callers can pass a lookup result unchecked and
    // the stream keeps its shape.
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
            // A stat without a row or a save width has no defined field, so its id must not be
            // written either. The MAX_STATS test also keeps the id inside the two group arrays
            // indexed below.
            if (ptDesc == nullptr || ptDesc->nSaveBits == 0 || nStat == STAT_POISON_LENGTH_DIVISOR ||
                nStat >= MAX_STATS)
            {
                continue;
            }
            const int32_t nValue = sShiftRight(atEntries[nEntry].nValue, ptDesc->nValShift);
            // The test comes after the shift, so a value that shifts down to 0 is dropped: 128
            // with a shift of 8 is not written. A leader dropped here does not mark its followers,
            // which then go out under their own ids when their entries come up.
            if (nValue == 0 || (abGroupWritten[nStat] && anGroupValue[nStat] == nValue))
            {
                continue;
            }
            sWriteField(ptBits, nStat, ITEMS_STREAM_STAT_ID_BITS);
            const SITEMSTREAMSTATGROUP* ptGroup = ITEMSStreamFindStatGroup(nStat);
            if (ptGroup == nullptr)
            {
                if (ptDesc->nSaveParamBits > 0)
                {
                    // The parameter goes between the id and the value, and only for stats outside
                    // a group; a group has no room for one.
                    sWriteField(ptBits, StatsKeyGetParam(atEntries[nEntry].nKey), ptDesc->nSaveParamBits);
                }
                sWriteStatValue(ptBits, ptDesc, nValue);
                continue;
            }
            // A group is written as one id followed by bare values in the table's order. A leader
            // with two followers takes one id and three values.
            sWriteStatValue(ptBits, ptDesc, nValue);
            for (int nFollower = 0; nFollower < ptGroup->nFollowers; ++nFollower)
            {
                const int nFollowerStat = ptGroup->anFollowers[nFollower];
                // A follower missing from the list is written as 0 rather than left out, because
                // its position alone identifies it.
                const int32_t nFollowerValue = StatsGetListStat(ptList, nFollowerStat, 0);
                if (const SSTATSDESC* ptFollowerDesc = DataTablesGetStatsDesc(nFollowerStat))
                {
                    sWriteStatValue(ptBits, ptFollowerDesc, nFollowerValue);
                }
                // Remembered for the follower's own entry later in the loop: if 5 was written
                // here, an entry of 5 is skipped, while one with another value is still written
                // under its own id.
                anGroupValue[nFollowerStat] = nFollowerValue;
                abGroupWritten[nFollowerStat] = true;
            }
        }
    }
    sWriteField(ptBits, ITEMS_STREAM_STAT_LIST_END, ITEMS_STREAM_STAT_ID_BITS);
}

// The field of a slot's magic prefix: id - S, 0 for none. Only ids of the
// prefix rows are written. A rune-word item keeps the rune word's id in slot
// 0, which the rune word field carries; an older stream can leave an id of
// another row, which the newest layout cannot carry. Written as affixes,
// either would make the item unreadable or give it another affix.
int64_t sPrefixField(const SITEMDATA* ptItemData, int nSlot, bool bRuneWord,
                     const SITEMSTREAMAFFIXES& tCounts)
{
    const int32_t nId = ptItemData->wMagicPrefix[nSlot];
    // With 700 suffixes and 600 prefixes, ids 701 to 1300 become 1 to 600, while 700, 1301 and 0
    // all give 0.
    if ((nSlot == 0 && bRuneWord) || nId <= tCounts.nSuffixes || nId > tCounts.nSuffixes + tCounts.nPrefixes)
    {
        return 0;
    }
    return nId - tCounts.nSuffixes;
}

// Each quality has its own field layout with no tag of its own, so the quality must already be in
// the stream. With bShown false, the magic, set, unique and named cases write nothing at all.
void sWriteQualityData(SBITBUFFER* ptBits, const SITEMSTATS* ptItemStats, const SITEMDATA* ptItemData,
                       bool bShown, bool bRuneWord, const SITEMSTREAMAFFIXES& tCounts)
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
            // Magic items carry both affix fields without presence bits; 0 means none. The prefix
            // is rebased to its own rows, the suffix id goes out unchanged.
            sWriteField(ptBits, sPrefixField(ptItemData, 0, bRuneWord, tCounts), ITEMS_STREAM_AFFIX_BITS);
            sWriteField(ptBits, ptItemData->wMagicSuffix[0], ITEMS_STREAM_AFFIX_BITS);
        }
        break;
    case ITEMQUALITY_SET:
    case ITEMQUALITY_UNIQUE:
        if (bShown)
        {
            // Without this mapping -1 would be clamped to 0 and could not be told from file index
            // 0.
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
        for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS; ++nSlot)
        {
            const int64_t nPrefix = sPrefixField(ptItemData, nSlot, bRuneWord, tCounts);
            // The flag follows the result of sPrefixField, not the stored id, so an id that cannot
            // be carried leaves a 0 bit and no field. An empty slot takes 2 bits, one for the
            // prefix and one for the suffix.
            sWriteField(ptBits, nPrefix != 0 ? 1 : 0, 1);
            if (nPrefix != 0)
            {
                sWriteField(ptBits, nPrefix, ITEMS_STREAM_AFFIX_BITS);
            }
            const uint16_t wSuffix = ptItemData->wMagicSuffix[nSlot];
            sWriteField(ptBits, wSuffix != 0 ? 1 : 0, 1);
            if (wSuffix != 0)
            {
                sWriteField(ptBits, wSuffix, ITEMS_STREAM_AFFIX_BITS);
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
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_CHARM) && bShown)
        {
            // One bit selects which affix a normal charm stores: 1 for the prefix, 0 for the
            // suffix. The suffix field follows a 0 bit even when the suffix is 0 too.
            const int64_t nPrefix = sPrefixField(ptItemData, 0, bRuneWord, tCounts);
            sWriteField(ptBits, nPrefix != 0 ? 1 : 0, 1);
            if (nPrefix != 0)
            {
                sWriteField(ptBits, nPrefix, ITEMS_STREAM_AFFIX_BITS);
            }
            else
            {
                sWriteField(ptBits, ptItemData->wMagicSuffix[0], ITEMS_STREAM_AFFIX_BITS);
            }
        }
        // Ears are left out because sWriteEar writes their file index itself, in 3 bits.
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_BODY_PART) &&
            !ITEMSStreamIsA(ptItemStats, ITEMTYPE_PLAYER_EAR))
        {
            sWriteField(ptBits, ptItemData->nFileIndex, 10);
        }
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_SCROLL) || ITEMSStreamIsA(ptItemStats, ITEMTYPE_TOME))
        {
            // For these types suffix slot 0 is kept in 5 bits, so the field holds 0 to 31.
            sWriteField(ptBits, ptItemData->wMagicSuffix[0], 5);
        }
        break;
    }
}

// The quest difficulty field of a compact quest item.
void sWriteQuestDifficulty(SBITBUFFER* ptBits, HUNIT hItem)
{
    const SSTATSDESC* ptStatsDesc = DataTablesGetStatsDesc(STAT_QUEST_DIFFICULTY);
    // sWriteStatValue reads the row without checking it, so the row has to exist here.
    PALU_ASSERT(ptStatsDesc);
    const int32_t nValue =
        sShiftRight(StatsGetUnitStat(hItem, STAT_QUEST_DIFFICULTY, 0), ptStatsDesc->nValShift);
    sWriteStatValue(ptBits, ptStatsDesc, nValue);
}

void sWriteCompactBody(SBITBUFFER* ptBits, HUNIT hItem, const SITEMSTATS* ptItemStats,
                       const SITEMDATA* ptItemData, BOOL bSave)
{
    // The ear data takes the place of the item code, so the ear bit in the flag word is what tells
    // the two layouts apart.
    if ((ptItemData->dwItemFlags & ITEMFLAG_EAR) != 0)
    {
        sWriteEar(ptBits, ptItemData);
    }
    else
    {
        sWriteField(ptBits, ptItemStats->dwCode, 32);
        if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_GOLD))
        {
            sWriteGold(ptBits, hItem);
        }
        // The gold and quest fields have no presence bits. They depend on the item's row, which
        // the code written just before identifies.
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
    // The cap matches the 3-bit field, and the same number later limits the loop in sWriteItem. An
    // inventory of 9 items gives 7 in both places.
    return std::clamp(INVENTORYGetItemCount(hItem->ptInventory), 0, 7);
}

// The fields have no tags, so their order and conditions are the format: a step moved, added or
// made conditional shifts every bit after it. Fields chosen by a flag must test the flags as
// written, since sWriteItem may have changed them.
void sWriteFullBody(SBITBUFFER* ptBits, HUNIT hItem, const SITEMSTATS* ptItemStats, SITEMDATA* ptItemData,
                    uint32_t dwWrittenFlags, BOOL bSave, int32_t nSocketed)
{
    sWriteField(ptBits, nSocketed, 3);
    if (bSave)
    {
        // The seed goes only into the save form; the network form has no field for it.
        sWriteField(ptBits, hItem->dwInitSeed, 32);
    }
    sWriteField(ptBits, std::min(ITEMSGetItemLevel(hItem), sgcMaxItemLevel), 7);
    sWriteField(ptBits, ptItemData->nQuality, 4);

    const SITEMTYPESTATS* ptType = DataTablesGetItemTypeStats(ptItemStats->nType);
    const bool bGraphics = ptType != nullptr && ptType->nVarInvGfx != 0;
    sWriteField(ptBits, bGraphics ? 1 : 0, 1);
    if (bGraphics)
    {
        sWriteField(ptBits, ptItemData->nInvGfxIdx, 3);
    }

    const SITEMSTREAMAFFIXES tCounts = ITEMSStreamAffixCounts();
    const uint16_t wAuto = ptItemData->wAutoAffix;
    sWriteField(ptBits, wAuto != 0 ? 1 : 0, 1);
    if (wAuto != 0)
    {
        const int32_t nBefore = tCounts.nSuffixes + tCounts.nPrefixes;
        // Auto affix rows are numbered after the suffixes and prefixes. With 700 and 600 of those,
        // id 1305 is written as 5; an id up to 1300 goes out unchanged.
        sWriteField(ptBits, wAuto > nBefore ? wAuto - nBefore : wAuto, ITEMS_STREAM_AFFIX_BITS);
    }

    // A save keeps the full data of an unidentified item, while the network form withholds the
    // parts guarded by this flag, among them all stat lists.
    const bool bShown = bSave || (ptItemData->dwItemFlags & ITEMFLAG_IDENTIFIED) != 0;
    sWriteQualityData(ptBits, ptItemStats, ptItemData, bShown, (dwWrittenFlags & ITEMFLAG_RUNEWORD) != 0,
                      tCounts);

    if ((dwWrittenFlags & ITEMFLAG_RUNEWORD) != 0)
    {
        const SRUNEWORD* ptWord = ITEMSFindRuneWord(hItem);
        // When no rune word is found the field is filled with 0xFFFF instead of being skipped,
        // because the flag already announces 16 bits here.
        sWriteField(ptBits, ptWord != nullptr ? ptWord->wStringId : 0xFFFF, 16);
    }
    // Ears and named items share the owner name, so the ear form wins and the name is written
    // once.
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

    const bool bArmor = ITEMSStreamIsA(ptItemStats, ITEMTYPE_ANY_ARMOR);
    const bool bWeapon = ITEMSStreamIsA(ptItemStats, ITEMTYPE_WEAPON);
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
        if (const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(STAT_MAX_DURABILITY))
        {
            // With 8 save bits and no save add, 300 is stored as 255 and durability follows; 0 is
            // stored as 0 and no durability field is written.
            const int64_t nField =
                StatsGetUnitBaseStat(hItem, STAT_MAX_DURABILITY, 0) + int64_t{ptDesc->nSaveAdd};
            const int64_t nMax = ptDesc->nSaveBits >= 32 ? nField
                                 : ptDesc->nSaveBits <= 0
                                     ? 0
                                     : std::clamp<int64_t>(nField, 0, (int64_t{1} << ptDesc->nSaveBits) - 1);
            sWriteField(ptBits, nMax, ptDesc->nSaveBits);
            // Takes the save add off again, so the test sees the value as decoded and not the raw
            // field, which can be nonzero for a maximum of 0.
            bDurability = ITEMSStreamToInt32(nMax - ptDesc->nSaveAdd) != 0;
        }
        const SSTATSDESC* ptDurability = DataTablesGetStatsDesc(STAT_DURABILITY);
        if (bDurability && ptDurability != nullptr)
        {
            sWriteStatValue(ptBits, ptDurability, StatsGetUnitStat(hItem, STAT_DURABILITY, 0));
        }
    }
    if (ITEMSStreamIsA(ptItemStats, ITEMTYPE_GOLD) && !bArmor && !bWeapon)
    {
        sWriteGold(ptBits, hItem);
    }
    if (ptItemStats->nStackable != 0)
    {
        // Nine bits hold up to 511; a larger quantity is stored as 511.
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
    // For an unidentified item in the network form the body ends here, without a set mask or even
    // a stat list end id.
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
            // A list that carries the stored flag is preferred; one with only the item flag is the
            // fallback.
            SSTATLIST* ptList =
                StatsGetListByStateAndFlags(hItem, STATE_ITEMSET1 + nList, (STATLIST_STORED | STATLIST_ITEM));
            if (ptList == nullptr)
            {
                ptList = StatsGetListByStateAndFlags(hItem, STATE_ITEMSET1 + nList, STATLIST_ITEM);
            }
            aptSetLists[nList] = ptList;
            // Bit n stands for state STATE_ITEMSET1 + n. If only the first and third lists exist,
            // the mask is 5 and two lists follow the item's own.
            dwMask |= ptList != nullptr ? 1u << nList : 0;
        }
        sWriteField(ptBits, dwMask, NUM_ITEMSET_STATES);
        sWriteStatList(ptBits, StatsGetListByStateAndFlags(hItem, STATE_NONE, STATLIST_ITEM));
        // Goes through the lists in rising bit order, so the mask is enough to match each list to
        // its state.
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
        sWriteStatList(ptBits, StatsGetListByStateAndFlags(hItem, STATE_NONE, STATLIST_ITEM));
    }
    if ((dwWrittenFlags & ITEMFLAG_RUNEWORD) != 0)
    {
        // The rune word list comes last. If the item has none, sWriteStatList still writes an end
        // id, which the flag calls for.
        sWriteStatList(ptBits, StatsGetListByStateAndFlags(hItem, STATE_RUNEWORD, STATLIST_ITEM));
    }
}

// One item from the buffer's first bit; 0 when it does not fit or cannot be
// read back.
void sClearPadBits(SBITBUFFER* ptBits)
{
    const uint32_t nUsed = ptBits->nBitPos & 7;
    // At a byte boundary there is nothing to clear, and the byte at this position would lie beyond
    // the item. At bit 13, 5 bits of byte 1 are in use and the mask 0x1F clears its upper three.
    if (nUsed != 0)
    {
        ptBits->pData[ptBits->nBitPos >> 3] &= static_cast<uint8_t>((1u << nUsed) - 1);
    }
}

// Writes a header, then one of three bodies (compact, simple or full), then the socketed items by
// calling itself. Returns the bytes used including those items, or 0 on failure.
uint32_t sWriteItem(HUNIT hItem, uint8_t* pBuffer, uint32_t nBufferSize, BOOL bSave, BOOL bSocketed,
                    BOOL bSimple)
{
    PALU_ASSERT(hItem);
    PALU_ASSERT(UnitGetType(hItem) == UNIT_ITEM);
    SITEMDATA* ptItemData = hItem->uTypeData.ptItemData;
    PALU_ASSERT(ptItemData);
    const SITEMSTATS* ptItemStats = DataTablesGetItemStats(UnitGetClass(hItem));
    if (ptItemStats == nullptr)
    {
        PaluAssertFail("ptItemStats", __FILE__, __LINE__);
    }

    // The simple flag is never taken over from the item; it is set below only when the caller asks
    // for that form.
    uint32_t dwFlags = (ptItemData->dwItemFlags & ~(ITEMFLAG_INIT | ITEMFLAG_SIMPLE)) | sgcAlwaysWritten;
    if (ptItemStats->nCompactSave != 0)
    {
        dwFlags |= ITEMFLAG_COMPACTSAVE;
    }
    if (bSimple)
    {
        dwFlags = (dwFlags & ~ITEMFLAG_ETHEREAL) | ITEMFLAG_SIMPLE;
    }
    if (!bSave && (ptItemData->dwItemFlags & ITEMFLAG_IDENTIFIED) == 0)
    {
        // Clearing the flag also makes sWriteFullBody leave out the socket count, so an
        // unidentified item in the network form does not show it.
        dwFlags &= ~ITEMFLAG_SOCKETED;
    }
    // Compact comes before simple: an item with both flags gets the compact body below. An item
    // counts as compact through its row or its own flag.
    const bool bCompact = (dwFlags & ITEMFLAG_COMPACTSAVE) != 0;
    const bool bFull = !bCompact && !bSimple;
    // A quality the reader refuses would lose the item on save.
    if (bFull && (ptItemData->nQuality < ITEMQUALITY_LOW || ptItemData->nQuality > ITEMQUALITY_NAMED))
    {
        PaluWriteLog("ITEMSWriteToBitStream: item %u of class %d has quality %d outside 1..9; not written",
                     hItem->dwUnitId, UnitGetClass(hItem), ptItemData->nQuality);
        return 0;
    }

    // Every bit is written in place, so only the bytes the item takes are
    // touched; callers hand over the whole rest of large buffers.
    if (pBuffer == nullptr)
    {
        // With a size of 0 the clearing after an overflow covers no bytes, so a null buffer is
        // never written through.
        nBufferSize = 0;
    }
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, pBuffer, nBufferSize);
    if (bSave)
    {
        // Socketed items get a marker of their own, as bSave is passed on to them.
        sWriteField(&tBits, ITEMS_STREAM_MARKER, 16);
    }
    sWriteField(&tBits, dwFlags, 32);
    sWriteField(&tBits, ptItemData->wVersion, 10);
    const int32_t nMode = UnitGetMode(hItem);
    sWriteField(&tBits, nMode, 3);
    const int32_t nX = hItem->ptStaticPath != nullptr ? hItem->ptStaticPath->nX : 0;
    const int32_t nY = hItem->ptStaticPath != nullptr ? hItem->ptStaticPath->nY : 0;
    // The mode, written just before, selects the position layout: two 16-bit coordinates on the
    // ground, otherwise 15 bits for body location, cell and page.
    if (nMode == ITEM_MODE_ONGROUND || nMode == ITEM_MODE_DROPPING)
    {
        sWriteField(&tBits, nX, 16);
        sWriteField(&tBits, nY, 16);
    }
    else
    {
        sWriteField(&tBits, ptItemData->nBodyLoc, 4);
        sWriteField(&tBits, nX, 4);
        sWriteField(&tBits, nY, 4);
        // Pages are stored one higher so that 0 can mean no page: page 0 becomes 1. Three bits
        // leave room for pages 0 to 6.
        sWriteField(&tBits, ptItemData->nInvPage == ITEMS_NO_PAGE ? 0 : ptItemData->nInvPage + 1, 3);
    }

    int32_t nSocketed = 0;
    if (bCompact)
    {
        sWriteCompactBody(&tBits, hItem, ptItemStats, ptItemData, bSave);
    }
    else if (bSimple)
    {
        // The simple form ends with the code, preferring the normal version's code and falling
        // back to the item's own when the row has none.
        sWriteField(&tBits, ptItemStats->dwNormCode != 0 ? ptItemStats->dwNormCode : ptItemStats->dwCode, 32);
    }
    else
    {
        sWriteField(&tBits, ptItemStats->dwCode, 32);
        nSocketed = sSocketedCount(hItem, ptItemStats);
        sWriteFullBody(&tBits, hItem, ptItemStats, ptItemData, dwFlags, bSave, nSocketed);
    }
    // Overflow is checked once for the whole item instead of after each field, and before the
    // padding is cleared, which writes to the buffer directly.
    if (tBits.bOverflow != 0)
    {
        // Leave no half-written item behind.
        std::fill_n(pBuffer, std::min(PaluGetBitBufferSize(&tBits), nBufferSize), uint8_t{0});
        return 0;
    }
    // The pad bits of the last byte are 0 whatever the buffer held.
    sClearPadBits(&tBits);
    uint32_t nBytes = PaluGetBitBufferSize(&tBits);
    // Compact and simple items leave nSocketed at 0, so only a full item gets past this point.
    if (!bSocketed || bSimple || nSocketed == 0)
    {
        return nBytes;
    }
    // Exactly as many socketed items as the count field says follow.
    HUNIT hSocketed = INVENTORYGetFirstItem(hItem->ptInventory);
    for (int32_t nItem = 0; nItem < nSocketed && hSocketed != nullptr; ++nItem)
    {
        // Each socketed item starts on a whole byte after the previous one and gets only the space
        // that is left. It never takes the simple form.
        const uint32_t nUsed =
            sWriteItem(hSocketed, pBuffer + nBytes, nBufferSize - nBytes, bSave, bSocketed, 0);
        // One item that cannot be written fails the whole call, because the count field already
        // promises it.
        if (nUsed == 0)
        {
            return 0;
        }
        nBytes += nUsed;
        hSocketed = INVENTORYGetNextItem(hSocketed);
    }
    return nBytes;
}

} // namespace

// Entry point for writing one item. bSave selects the save or the network form, bSocketed adds the
// socketed items of a full item, and bSimple asks for the short form. A result of 0 means the item
// was not written.
uint32_t ITEMSWriteToBitStream(HUNIT hItem, uint8_t* pBuffer, uint32_t nBufferSize, BOOL bSave,
                               BOOL bSocketed, BOOL bSimple)
{
    return sWriteItem(hItem, pBuffer, nBufferSize, bSave, bSocketed, bSimple);
}
