// The older item streams, versions 72 to 95: what each version lays out
// differently, the older stat forms, and the prefix offsets by version.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ItemsStreamFixture.h"
#include "KaCommon/DATATBLS/RowIds.h"

namespace itemsstreamtest
{

using ItemsStreamConvertTest = ItemsStreamFixture;

// What each stream version changes, from the conversion rules.
struct SVERSIONRULE
{
    // Each row holds the layout facts of one version, which the test uses both to pack the bits
    // and to work out the expected ids, so a wrong entry shows up as a failed read or a wrong
    // value.
    int nVersion;
    int nPrefixShift; // prefix id = field + S - shift
    int nAutoRule;    // 0 dropped, 1 field + 1 + S + P, 2 field + S + P
    // Rare affix fields, prefix and suffix alike, hold one less than the number they stand for.
    // Magic items don't share this: MagicPrefixFieldsMapByVersion expects field 730 of version 88
    // to give S + 1 with nothing added.
    bool bRarePlusOne;
    // True means the stream has a presence bit for owner data, whether or not the data follows.
    // Versions without it have no bit at all, so an item without owner data still differs by one
    // bit.
    bool bOwnerData;
    // One more 32-bit word after the two owner words, there only when the presence bit is 1.
    bool bReservedWord;
    // Width of the current durability only; the maximum before it is packed in 8 bits for every
    // version.
    int nDurabilityBits;
    int nQuantityBits;
    // A 5-bit mask after the durability of a set item, whose set bits announce further stat lists
    // after the item's own.
    bool bSetMask;
    bool bSetItemsRow; // the set field is a setitems row (else a sets row)
};

// The rows run from 72 to 96 without a gap. 96 is the newest layout and serves as the control: the
// same packing code must also give a stream that reads correctly there.
const SVERSIONRULE kVersionRules[] = {
    {72, 661, 0, true, false, false, 8, 8, false, false},
    {73, 661, 0, true, false, false, 8, 8, false, false},
    {74, 0, 0, true, false, false, 8, 8, false, false},
    {75, 0, 0, true, false, false, 8, 8, false, false},
    {76, 0, 0, true, false, false, 8, 8, false, false},
    {77, 0, 0, true, false, false, 8, 8, false, false},
    {78, 0, 0, true, false, false, 8, 8, false, false},
    {79, 0, 0, true, false, false, 8, 8, false, false},
    {80, 661, 0, true, false, false, 8, 8, false, false},
    {81, 661, 0, true, false, false, 8, 9, false, false},
    {82, 661, 0, true, false, false, 8, 9, false, false},
    {83, 674, 0, true, false, false, 8, 9, false, false},
    {84, 674, 0, true, false, false, 8, 9, false, false},
    {85, 675, 0, true, false, false, 8, 9, true, false},
    {86, 675, 0, true, false, false, 8, 9, true, false},
    {87, 675, 0, true, true, false, 8, 9, true, false},
    {88, 729, 0, true, true, false, 8, 9, true, false},
    {89, 0, 1, true, true, false, 8, 9, true, false},
    {90, 0, 2, false, true, false, 8, 9, true, false},
    {91, 0, 2, false, true, false, 8, 9, true, false},
    {92, 0, 2, false, true, false, 8, 9, true, false},
    {93, 0, 2, false, true, false, 8, 9, true, true},
    {94, 0, 2, false, true, true, 8, 9, true, true},
    {95, 0, 2, false, true, true, 8, 9, true, true},
    {96, 0, 2, false, true, true, 9, 9, true, true},
};

// Packs three items per version by hand, each aimed at different rules: a rare helm for affixes,
// owner data and durability, arrows for the quantity width, and a set crown for the set field and
// its bonus list. The streams differ by version but the expected items hardly do, which shows that
// the conversion works. The byte count catches a reader that stops early or runs on; the values
// near the end catch a field read with the wrong width.
TEST_F(ItemsStreamConvertTest, OlderVersionsConvertAsTheirRulesSay)
{
    // S and P come from the loaded tables, so the expected ids follow the row counts instead of
    // being fixed numbers.
    const int32_t nS = S();
    const int32_t nP = P();
    for (const SVERSIONRULE& tRule : kVersionRules)
    {
        SCOPED_TRACE(tRule.nVersion);
        const int nPlus = tRule.bRarePlusOne ? 1 : 0;
        const auto sPutOwnerData = [&](Packer& tBits)
        {
            if (tRule.bOwnerData)
            {
                // Presence bit, then the two words. Distinct values make swapped or shifted words
                // visible.
                tBits.Put(1, 1).Put(0xA1, 32).Put(0xB2, 32);
                if (tRule.bReservedWord)
                {
                    tBits.Put(0, 32);
                }
            }
        };

        // A rare helm: the first prefix row and suffix 3 in slot 0, auto affix field 2.
        Packer tRare;
        PutItemHead(tRare, true, kStreamed, 0, 0, 0, 0, 1);
        tRare.Put(Code("cap"), 32).Put(0, 3).Put(5, 32).Put(20, 7).Put(ITEMQUALITY_RARE, 4).Put(0, 1);
        // Presence bit and the automatic affix field, then the two 8-bit rare name fields.
        tRare.Put(1, 1).Put(2, 11).Put(6, 8).Put(7, 8);
        // Each rare affix has its own presence bit. In version 85 the prefix field is 1 + 675 - 1
        // = 675, and reading gives 675 + 1 + S - 675 = S + 1; the suffix is written as 2 and read
        // as 3. In version 96 both are written as they are, 1 and 3.
        tRare.Put(1, 1).Put(1 + tRule.nPrefixShift - nPlus, 11).Put(1, 1).Put(3 - nPlus, 11);
        // Slots 1 and 2 are empty: a clear bit for the prefix and one for the suffix of each.
        tRare.Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1);
        sPutOwnerData(tRare);
        // Defense is stored 10 higher than its value. Maximum and current durability differ, 12
        // and 11, so that mixing them up would fail.
        tRare.Put(8 + 10, 11).Put(12, 8).Put(11, tRule.nDurabilityBits);
        // Stat id 39 in 9 bits, then the value raised by 50 in 8 bits, so 30 is written as 80. The
        // end id closes the list.
        tRare.Put(39, 9).Put(30 + 50, 8).Put(kEnd, 9);
        HUNIT hRare = Blank();
        const SREAD tRareRead = Read(hRare, tRare.Bytes(), true, tRule.nVersion);
        EXPECT_EQ(tRareRead.nError, 0);
        EXPECT_EQ(tRareRead.nBytes, tRare.Bytes().size());
        EXPECT_EQ(ITEMSGetMagicPrefix(hRare, 0), nS + 1);
        EXPECT_EQ(ITEMSGetMagicSuffix(hRare, 0), 3);
        // Indexed by nAutoRule. The field is 2 in every version; only its meaning changes, and
        // under rule 0 it must still be read past although its value is dropped.
        const int32_t anAuto[] = {0, 2 + 1 + nS + nP, 2 + nS + nP};
        EXPECT_EQ(ITEMSGetAutoAffix(hRare), anAuto[tRule.nAutoRule]);
        uint32_t dwDataA = 0;
        uint32_t dwDataB = 0;
        ITEMSGetOwnerData(hRare, &dwDataA, &dwDataB);
        EXPECT_EQ(dwDataB, tRule.bOwnerData ? 0xB2u : 0u);
        EXPECT_EQ(StatsGetUnitStat(hRare, STAT_DEFENSE, 0), 8);
        EXPECT_EQ(StatsGetUnitStat(hRare, STAT_DURABILITY, 0), 11);
        EXPECT_EQ(StatsGetListStat(BaseList(hRare), STAT_FIRE_RESIST, 0), 30);

        // Arrows: the quantity width.
        Packer tArrows;
        PutItemHead(tArrows, true, kStreamed, 0, 0, 0, 0, 1);
        PutSavedBodyStart(tArrows, "aqv", 3, ITEMQUALITY_NORMAL);
        if (tRule.bOwnerData)
        {
            tArrows.Put(0, 1);
        }
        // 200 fits the narrower 8-bit field as well as the 9-bit one, so one quantity serves every
        // version.
        tArrows.Put(200, tRule.nQuantityBits).Put(kEnd, 9);
        HUNIT hArrows = Blank();
        const SREAD tArrowsRead = Read(hArrows, tArrows.Bytes(), true, tRule.nVersion);
        EXPECT_EQ(tArrowsRead.nError, 0);
        EXPECT_EQ(tArrowsRead.nBytes, tArrows.Bytes().size());
        EXPECT_EQ(StatsGetUnitStat(hArrows, STAT_QUANTITY, 0), 200);

        // A set crown (setitems row 0, member of sets row 2) with one bonus list.
        Packer tSet;
        PutItemHead(tSet, true, kStreamed, 0, 0, 0, 0, 1);
        PutSavedBodyStart(tSet, "crn", 30, ITEMQUALITY_SET);
        // Both forms must end at setitems row 0: newer versions store that row itself, older ones
        // store sets row 2, from which the member is found again.
        tSet.Put(tRule.bSetItemsRow ? 0 : 2, 12);
        if (tRule.bOwnerData)
        {
            tSet.Put(0, 1);
        }
        tSet.Put(40 + 10, 11).Put(50, 8).Put(50, tRule.nDurabilityBits);
        if (tRule.bSetMask)
        {
            // Only bit 0 is set, so exactly one bonus list follows the item's own list.
            tSet.Put(0x1, 5);
        }
        tSet.Put(39, 9).Put(10 + 50, 8).Put(kEnd, 9);
        if (tRule.bSetMask)
        {
            tSet.Put(41, 9).Put(25 + 50, 8).Put(kEnd, 9);
        }
        HUNIT hSet = Blank();
        const SREAD tSetRead = Read(hSet, tSet.Bytes(), true, tRule.nVersion);
        EXPECT_EQ(tSetRead.nError, 0);
        EXPECT_EQ(tSetRead.nBytes, tSet.Bytes().size());
        EXPECT_EQ(ITEMSGetFileIndex(hSet), 0);
        SSTATLIST* ptBonus = StatsGetListByState(hSet, STATE_ITEMSET1);
        if (tRule.bSetMask)
        {
            // ASSERT leaves the whole test, so the versions after a failing one are not run; it is
            // needed because the next line uses the list.
            ASSERT_NE(ptBonus, nullptr);
            EXPECT_EQ(StatsGetListStat(ptBonus, STAT_LIGHTNING_RESIST, 0), 25);
            EXPECT_EQ(StatsGetUnitStat(hSet, STAT_LIGHTNING_RESIST, 0), 0); // stored lists never count
        }
        else
        {
            EXPECT_EQ(ptBonus, nullptr);
        }
    }
}

// The older stat forms: what one entry of the version stores.
TEST_F(ItemsStreamConvertTest, OlderStatFormsAreStoredInTodaysStats)
{
    struct SCASE
    {
        int nVersion;
        std::vector<std::pair<uint64_t, int>> vFields; // the entries as written, end id added
        int nStat;
        int nParam;
        int32_t nValue;
    };
    const int32_t nParamBits = sgtDataTables.nStatParamBits;
    // Some worked cases: id 85 becomes stat 83 with param 85 - 83 = 2; the 14 bits of id 183 hold
    // 6 in the low 9 and 3 above them; id 74 stores 25 for a value of 15. In version 73 the last
    // part of id 207 has 7 bits instead of 8, hence 29 bits instead of 30. Where one id is
    // followed by several values, as with id 3, only a stat made from a later value is checked.
    // The last case folds five equal entries, 83 to 87, into the single stat 127.
    const std::vector<SCASE> vCases = {
        {92, {{85, 9}, {3, 3}}, 83, 2, 3},
        {92, {{180, 9}, {2, 3}}, 83, 6, 2},
        {92, {{126, 9}, {5, 4}}, 126, 1, 5},
        {92, {{183, 9}, {6 + (3 << 9), 14}}, 107, 6, 3},
        {92, {{190, 9}, {7 + (2 << 5), 10}}, 188, 2 * 8 + 1, 2},
        {92, {{199, 9}, {6 + (3 << 9) + (40 << 14), 21}}, 198, 6 * 64 + 3, 40},
        {92,
         {{207, 9}, {6 + (3 << 9) + (uint64_t{5} << 14) + (uint64_t{9} << 22), 30}},
         204,
         (6 << nParamBits) + 3,
         5 + 9 * 256},
        {73,
         {{207, 9}, {6 + (3 << 9) + (uint64_t{5} << 14) + (uint64_t{9} << 22), 29}},
         204,
         (6 << nParamBits) + 3,
         5 + 9 * 256},
        {89, {{134, 9}, {0xFFFF, 16}}, 134, 0, 1},
        {89, {{23, 9}, {17, 5}}, 23, 0, 17},
        {89, {{74, 9}, {25, 5}}, 74, 0, 15},
        {92, {{92, 9}, {30, 7}}, 93, 0, 10},
        {93, {{92, 9}, {70, 7}}, 92, 0, 6},
        {85, {{3, 9}, {40, 8}, {100, 9}}, 7, 0, (100 - 32) << 8},
        {85, {{1, 9}, {40, 8}, {100, 9}}, 9, 0, 100 - 32},
        {81, {{48, 9}, {60, 6}, {100, 7}}, 49, 0, 100},
        {96, {{57, 9}, {10, 8}, {20, 9}, {30, 9}}, 326, 0, 1},
        {92,
         {{83, 9}, {2, 3}, {84, 9}, {2, 3}, {85, 9}, {2, 3}, {86, 9}, {2, 3}, {87, 9}, {2, 3}},
         127,
         0,
         2},
    };
    for (const SCASE& tCase : vCases)
    {
        SCOPED_TRACE(testing::Message() << "version " << tCase.nVersion << " id " << tCase.vFields[0].first);
        Packer tBits;
        PutItemHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
        PutSavedBodyStart(tBits, "rin", 3, ITEMQUALITY_NORMAL);
        // From version 87 on the owner data bit is there; 0 says that no words follow.
        if (tCase.nVersion >= 87)
        {
            tBits.Put(0, 1);
        }
        for (const auto& [qwValue, nBits] : tCase.vFields)
        {
            tBits.Put(qwValue, nBits);
        }
        tBits.Put(kEnd, 9);
        HUNIT hRead = Blank();
        const SREAD tRead = Read(hRead, tBits.Bytes(), true, tCase.nVersion);
        EXPECT_EQ(tRead.nError, 0);
        EXPECT_EQ(tRead.nBytes, tBits.Bytes().size());
        EXPECT_EQ(StatsGetListStat(BaseList(hRead), tCase.nStat, tCase.nParam), tCase.nValue);
    }
}

// The joined magic affix list with more suffix rows (copies of the first) in
// front of the bundled prefixes and automatic affixes, restored at the end:
// the older prefix offsets assume more suffixes than the bundled tables hold.
class ScopedSuffixRows
{
public:
    // The member order matters: the descriptor is saved first, and its pointers still lead to the
    // original rows while the new list is built from them. At least one suffix row must exist to
    // be copied.
    explicit ScopedSuffixRows(int nSuffixes) : m_tSaved(*DataTablesGetMagicAffixDesc())
    {
        m_vRows.assign(static_cast<size_t>(nSuffixes), m_tSaved.ptSuffix[0]);
        // Takes everything from the first prefix to the end of the list, so prefixes and automatic
        // affixes stay adjacent. S() then returns nSuffixes while P() is unchanged.
        m_vRows.insert(m_vRows.end(), m_tSaved.ptPrefix, m_tSaved.ptItemMods + m_tSaved.nItemMods);
        SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
        ptDesc->nItemMods = static_cast<int32_t>(m_vRows.size());
        // The global descriptor now points into m_vRows, which must not grow or be reassigned
        // while this object lives.
        ptDesc->ptItemMods = m_vRows.data();
        ptDesc->ptSuffix = m_vRows.data();
        ptDesc->ptPrefix = m_vRows.data() + nSuffixes;
        ptDesc->ptAutoMagic = ptDesc->ptPrefix + (m_tSaved.ptAutoMagic - m_tSaved.ptPrefix);
    }
    // The body runs before the members are destroyed, so the descriptor leaves m_vRows before its
    // memory is freed.
    ~ScopedSuffixRows() { *DataTablesGetMagicAffixDesc() = m_tSaved; }
    // A copy would put the saved descriptor back when it died, while the first object was still in
    // use.
    ScopedSuffixRows(const ScopedSuffixRows&) = delete;
    ScopedSuffixRows& operator=(const ScopedSuffixRows&) = delete;

private:
    SMAGICITEMMODSDATATBLDESC m_tSaved;
    std::vector<SMAGICITEMMODS> m_vRows;
};

// A magic prefix field becomes field + the version's offset. What an older
// offset maps below the prefix rows is kept as mapped; an id that is no magic
// suffix or prefix row is refused.
TEST_F(ItemsStreamConvertTest, MagicPrefixFieldsMapByVersion)
{
    // More than 30 is needed so that the cases mapped below the prefixes still give a suffix row:
    // 700 - 729 + 40 = 11 and 644 - 674 + 40 = 10. Field 10 of version 88 gives -679 and is
    // refused.
    constexpr int32_t nS = 40;
    const ScopedSuffixRows tRows(nS);
    const int32_t nP = P();
    struct SCASE
    {
        int nVersion;
        uint32_t dwField;
        int32_t nId; // 0: the item is refused
    };
    const SCASE kCases[] = {
        {88, 700, 700 - 729 + nS},
        {88, 729 + 1, nS + 1},
        {88, 729 + static_cast<uint32_t>(nP), nS + nP},
        {88, 729 + static_cast<uint32_t>(nP) + 1, 0},
        {88, 10, 0},
        {83, 644, 644 - 674 + nS},
        {72, 661 + 2, nS + 2},
        {96, 1, nS + 1},
        {96, static_cast<uint32_t>(nP), nS + nP},
        {96, static_cast<uint32_t>(nP) + 1, 0},
    };
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "version " << tCase.nVersion << " field " << tCase.dwField);
        Packer tBits;
        PutItemHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
        PutSavedBodyStart(tBits, "rin", 3, ITEMQUALITY_MAGIC);
        // Magic items store prefix and suffix without presence bits; a suffix field of 0 means
        // none.
        tBits.Put(tCase.dwField, 11).Put(0, 11);
        if (tCase.nVersion >= 87)
        {
            tBits.Put(0, 1);
        }
        tBits.Put(kEnd, 9);
        HUNIT hRead = Blank();
        const SREAD tRead = Read(hRead, tBits.Bytes(), true, tCase.nVersion);
        EXPECT_EQ(tRead.nError, tCase.nId == 0 ? 1 : 0);
        if (tCase.nId == 0)
        {
            continue;
        }
        EXPECT_EQ(tRead.nBytes, tBits.Bytes().size());
        EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 0), tCase.nId);
        // Saved again, a prefix row is kept and an id of another row, which
        // the newest layout cannot carry, is left out.
        HUNIT hAgain = Blank();
        EXPECT_EQ(Read(hAgain, Write(hRead, true), true).nError, 0);
        // The newest field counts from the first prefix row, so id 42 is saved as 2 and comes
        // back, while 11 would need a negative field and reads back as 0.
        EXPECT_EQ(ITEMSGetMagicPrefix(hAgain, 0), tCase.nId > nS ? tCase.nId : 0);
    }
}

} // namespace itemsstreamtest
