// The item stream reader over the bundled tables: malformed and truncated
// input, what it derives from the base rows, and the header peek.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "ItemsStreamFixture.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"

namespace itemsstreamtest
{

using ItemsStreamReadTest = ItemsStreamFixture;

// The seven-bit level field can hold 0, but an item's level starts at 1. The reader raises the
// stored 0 instead of refusing the item, so the error stays 0 and the level comes back as 1.
TEST_F(ItemsStreamReadTest, ItemLevelZeroReadsBackAsOne)
{
    Packer tBits;
    PutItemHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
    // After the item code come a three-bit field, the 32-bit seed (here 1), the seven-bit level 0
    // under test and the four-bit quality. Nothing separates the fields, so a wrong width here
    // would shift what follows.
    tBits.Put(Code("rin"), 32).Put(0, 3).Put(1, 32).Put(0, 7).Put(ITEMQUALITY_NORMAL, 4);
    tBits.Put(0, 1).Put(0, 1).Put(0, 1).Put(kEnd, 9);
    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, tBits.Bytes(), true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(ITEMSGetItemLevel(hRead), 1);
}

TEST_F(ItemsStreamReadTest, MalformedItemsAreRefused)
{
    // Writes a ring up to and including its level and stops just before the quality, so that a
    // case can go wrong from there on. Extra flags are passed in because they change which fields
    // the reader expects later.
    const auto sRingHead = [](Packer& tBits, uint32_t dwFlags)
    {
        PutItemHead(tBits, true, kStreamed | dwFlags, 0, 0, 0, 0, 1);
        tBits.Put(Code("rin"), 32).Put(0, 3).Put(5, 32).Put(3, 7);
    };
    struct SCASE
    {
        const char* szName;
        std::function<void(Packer&)> pfnBuild;
    };
    const std::vector<SCASE> vCases = {
        {"two stat ids 0 in a row",
         [&](Packer& tBits)
         {
             sRingHead(tBits, 0);
             tBits.Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1).Put(0, 1);
             // An entry is a nine-bit id followed by its value, eight bits wide for stat 0. The
             // list is closed with the end id as usual; what is wrong is the second id 0.
             tBits.Put(0, 9).Put(40, 8).Put(0, 9).Put(40, 8).Put(kEnd, 9);
         }},
        {"a name without its terminator",
         [&](Packer& tBits)
         {
             sRingHead(tBits, ITEMFLAG_NAMED);
             tBits.Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1);
             // A name holds at most fifteen characters before its terminator. Sixteen letters put
             // the 0 in seventeenth place, which is too late.
             for (int n = 0; n < 16; ++n)
             {
                 tBits.Put('a', 7);
             }
             tBits.Put(0, 7).Put(0, 1).Put(kEnd, 9);
         }},
        {"quality 0",
         [&](Packer& tBits)
         {
             sRingHead(tBits, 0);
             tBits.Put(0, 4).Put(0, 1).Put(0, 1).Put(0, 1).Put(kEnd, 9);
         }},
        {"quality 10",
         [&](Packer& tBits)
         {
             sRingHead(tBits, 0);
             // Qualities run from 1 to 9, but four bits hold 0 to 15, so the field can carry a 10
             // and the reader has to check the range itself.
             tBits.Put(10, 4).Put(0, 1).Put(0, 1).Put(0, 1).Put(kEnd, 9);
         }},
        {"a prefix beyond the prefix rows",
         [&](Packer& tBits)
         {
             sRingHead(tBits, 0);
             tBits.Put(ITEMQUALITY_MAGIC, 4)
                 .Put(0, 1)
                 .Put(0, 1)
                 .Put(P() + 1, 11)
                 .Put(0, 11)
                 .Put(0, 1)
                 .Put(kEnd, 9);
         }},
        {"a setitems row out of range",
         [&](Packer& tBits)
         {
             sRingHead(tBits, 0);
             // Twelve bits hold up to 4095, so 4000 fits the field and can only be caught by
             // comparing it with the rows of the table.
             tBits.Put(ITEMQUALITY_SET, 4).Put(0, 1).Put(0, 1).Put(4000, 12).Put(0, 1).Put(0, 5).Put(kEnd, 9);
         }},
        {"an unknown code of a compact item",
         [&](Packer& tBits)
         {
             // A compact item has its code right after the head and carries no seed, level or
             // quality.
             PutItemHead(tBits, true, kStreamed | ITEMFLAG_COMPACTSAVE, 0, 0, 0, 0, 1);
             tBits.Put(Code("zzz"), 32).Put(0, 1);
         }},
        {"an ear of magic quality",
         [&](Packer& tBits)
         {
             sRingHead(tBits, ITEMFLAG_EAR);
             tBits.Put(ITEMQUALITY_MAGIC, 4).Put(0, 1).Put(0, 1).Put(0, 11).Put(0, 11);
             tBits.Put(1, 3).Put(5, 7).Name("Ada").Put(0, 1).Put(kEnd, 9);
         }},
        {"data that ends inside the item", [&](Packer& tBits) { sRingHead(tBits, 0); }},
    };
    for (const SCASE& tCase : vCases)
    {
        SCOPED_TRACE(tCase.szName);
        Packer tBits;
        tCase.pfnBuild(tBits);
        HUNIT hRead = Blank();
        const SREAD tRead = Read(hRead, tBits.Bytes(), true);
        EXPECT_EQ(tRead.nError, 1);
        // A refused read must still leave usable results: the byte count stays within the input,
        // and the owner name ends inside its array even in the case whose name ran too long.
        EXPECT_LE(tRead.nBytes, tBits.Bytes().size());
        EXPECT_LT(std::strlen(ITEMSGetOwnerName(hRead)), static_cast<size_t>(ITEMS_OWNER_NAME_SIZE));
    }
}

// A weapon's damage comes from its base row (hatchet: 3 to 6, no two-handed
// columns): low quality takes 3/4 with floors of 1 and 2, also for a column
// of 0; ethereal then takes 3/2.
TEST_F(ItemsStreamReadTest, WeaponDamageFollowsQualityAndEthereal)
{
    struct SCASE
    {
        int32_t nQuality;
        bool bEthereal;
        std::array<int32_t, 4> anDamage; // stats 21 to 24
    };
    // For low quality 3 gives 9 / 4 = 2, 6 gives 18 / 4 = 4, and the two zeros rise to 1 and 2.
    // Ethereal then makes these 3, 6, 1 and 3. The last column pins the order: with ethereal
    // first, 0 would stay 0 and end as 2.
    const SCASE kCases[] = {
        {ITEMQUALITY_NORMAL, false, {3, 6, 0, 0}},
        {ITEMQUALITY_NORMAL, true, {4, 9, 0, 0}},
        {ITEMQUALITY_LOW, false, {2, 4, 1, 2}},
        {ITEMQUALITY_LOW, true, {3, 6, 1, 3}},
    };
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "quality " << tCase.nQuality << (tCase.bEthereal ? " ethereal" : ""));
        HUNIT hAxe = Item("hax");
        ITEMSSetItemQuality(hAxe, tCase.nQuality);
        ITEMSSetFileIndex(hAxe, 0);
        ITEMSSetItemFlag(hAxe, ITEMFLAG_ETHEREAL, tCase.bEthereal ? 1 : 0);
        HUNIT hRead = Blank();
        // The test sets no damage on the axe it writes, so the values compared below come from the
        // base row, the quality and the ethereal flag.
        EXPECT_EQ(Read(hRead, Write(hAxe, true), true).nError, 0);
        for (int nStat = 0; nStat < 4; ++nStat)
        {
            EXPECT_EQ(StatsGetUnitBaseStat(hRead, 21 + nStat, 0), tCase.anDamage[nStat])
                << "stat " << 21 + nStat;
        }
    }
}

// A stat of the widest shift and save add: the value less the save add,
// shifted, is kept to its low 32 bits.
TEST_F(ItemsStreamReadTest, AStatOfTheWidestShiftAndSaveAddReadsWithinThirtyTwoBits)
{
    ScopedRow<SSTATSDESC> tRow(&sgtDataTables.ptStatsDesc[39]);
    // The stored 0xFFFFFFFF less INT32_MIN is 0x17FFFFFFF. Shifted by 31, only its lowest bit
    // stays within 32 bits, as bit 31, which gives 0x80000000 or INT32_MIN. The full shifted value
    // does not fit a signed 32-bit integer.
    tRow->nValShift = 31;
    tRow->nSaveAdd = INT32_MIN;
    tRow->nSaveBits = 32;
    tRow->nSaveParamBits = 0;
    Packer tBits;
    PutItemHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
    PutSavedBodyStart(tBits, "rin", 3, ITEMQUALITY_NORMAL);
    tBits.Put(0, 1).Put(39, 9).Put(0xFFFFFFFF, 32).Put(kEnd, 9);
    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, tBits.Bytes(), true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, tBits.Bytes().size());
    EXPECT_EQ(StatsGetListStat(BaseList(hRead), STAT_FIRE_RESIST, 0), INT32_MIN);
}

// A stat id beyond the stat table ends its list without refusing the item.
TEST_F(ItemsStreamReadTest, AnUnknownStatIdEndsItsList)
{
    Packer tBits;
    PutItemHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
    PutSavedBodyStart(tBits, "rin", 3, ITEMQUALITY_NORMAL);
    // Stat 39 is saved with 50 added, so 60 reads as 10. Id 500 has no row to give its width, so
    // nothing after it could be read; the list stops there without an end id and keeps the entry
    // before it.
    tBits.Put(0, 1).Put(39, 9).Put(60, 8).Put(500, 9);
    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, tBits.Bytes(), true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(StatsGetListStat(BaseList(hRead), STAT_FIRE_RESIST, 0), 10);
}

TEST_F(ItemsStreamReadTest, AWrongMarkerOrVersionReadsNothing)
{
    HUNIT hRing = Item("rin");
    std::vector<uint8_t> vBytes = Write(hRing, true);
    // The writer's tests have versions 92 and 96 accepted; 71 and 97 are refused on either side of
    // them.
    for (int32_t nVersion : {71, 97})
    {
        EXPECT_EQ(Read(Blank(), vBytes, true, nVersion).nBytes, 0u);
        EXPECT_EQ(Read(Blank(), vBytes, true, nVersion).nError, 1);
    }
    // One flipped bit in the second marker byte is enough. The byte count of 0 tells the caller
    // that nothing was consumed.
    vBytes[1] ^= 0x01;
    const SREAD tRead = Read(Blank(), vBytes, true);
    EXPECT_EQ(tRead.nBytes, 0u);
    EXPECT_EQ(tRead.nError, 1);
    EXPECT_EQ(Read(Blank(), {}, true).nError, 1);
    EXPECT_EQ(Read(Blank(), {}, false).nError, 1);
}

TEST_F(ItemsStreamReadTest, ABufferOneByteShortIsRefused)
{
    HUNIT hSword = Item("lsd");
    ITEMSSetItemQuality(hSword, ITEMQUALITY_MAGIC);
    // The network form leaves out the stat lists of an unidentified item. With this flag both
    // forms carry the fire resist list.
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicPrefix(hSword, static_cast<uint16_t>(S() + 1), 0);
    StatsSetListStat(List(hSword, 0, 0x40), STAT_FIRE_RESIST, 20, 0);
    for (bool bSave : {true, false})
    {
        std::vector<uint8_t> vBytes = Write(hSword, bSave);
        ASSERT_FALSE(vBytes.empty());
        EXPECT_EQ(Read(Blank(), vBytes, bSave).nError, 0);
        vBytes.pop_back();
        const SREAD tRead = Read(Blank(), vBytes, bSave);
        EXPECT_EQ(tRead.nError, 1);
        // When the data runs out, the count is the full length given, not the start of the field
        // that failed.
        EXPECT_EQ(tRead.nBytes, vBytes.size());
    }
}

TEST_F(ItemsStreamReadTest, NamesKeepToFifteenCharacters)
{
    HUNIT hRing = Item("rin");
    ITEMSSetItemFlag(hRing, ITEMFLAG_NAMED | ITEMFLAG_IDENTIFIED, 1);
    // Exactly fifteen characters, with the space and the marks, is the longest name that reads
    // back; sixteen are refused above.
    ITEMSSetOwnerName(hRing, "Fifteen Chars!!");
    const std::vector<uint8_t> vBytes = Write(hRing, true);
    HUNIT hRead = Blank();
    EXPECT_EQ(Read(hRead, vBytes, true).nError, 0);
    EXPECT_STREQ(ITEMSGetOwnerName(hRead), "Fifteen Chars!!");
}

TEST_F(ItemsStreamReadTest, PeekReadsTheLeadingFields)
{
    HUNIT hCap = Item("cap");
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetBodyLocation(hCap, INVBODYLOC_HEAD);
    ITEMSSetInvPage(hCap, ITEMS_NO_PAGE);
    hCap->nMode = ITEM_MODE_INVBODY;
    std::vector<uint8_t> vBytes = Write(hCap, true);
    SITEMSTREAMHEADER tHeader{};
    ASSERT_TRUE(ITEMSPeekBitStreamHeader(vBytes.data(), static_cast<uint32_t>(vBytes.size()), 1, &tHeader));
    EXPECT_EQ(tHeader.nItemIndex, ItemIndex("cap"));
    EXPECT_EQ(tHeader.dwFlags, kStreamed | ITEMFLAG_IDENTIFIED);
    EXPECT_EQ(tHeader.nMode, ITEM_MODE_INVBODY);
    EXPECT_EQ(tHeader.nBodyLoc, INVBODYLOC_HEAD);
    EXPECT_EQ(tHeader.nPage, ITEMS_NO_PAGE);
    EXPECT_EQ(tHeader.dwSocketedItems, 0u);

    // Without the marker; an ear gives the ear's code.
    HUNIT hEar = Item("ear");
    ITEMSSetItemFlag(hEar, ITEMFLAG_EAR, 1);
    hEar->nMode = ITEM_MODE_ONGROUND;
    hEar->ptStaticPath->nX = 300;
    hEar->ptStaticPath->nY = 9;
    const std::vector<uint8_t> vEar = Write(hEar, false);
    // The 0 says that no marker comes first, matching the network form written above. On the
    // ground the position has sixteen bits for each coordinate, so 300 fits, and no page is
    // stored.
    ASSERT_TRUE(ITEMSPeekBitStreamHeader(vEar.data(), static_cast<uint32_t>(vEar.size()), 0, &tHeader));
    EXPECT_EQ(tHeader.nItemIndex, ItemIndex("ear"));
    EXPECT_EQ(tHeader.wX, 300);
    EXPECT_EQ(tHeader.wY, 9);
    EXPECT_EQ(tHeader.nPage, ITEMS_NO_PAGE);

    // Marker, flags, version and mode take 16 + 32 + 10 + 3 = 61 bits, so 8 bytes leave 3 bits,
    // far too few for the item code.
    EXPECT_FALSE(ITEMSPeekBitStreamHeader(vBytes.data(), 8, 1, &tHeader));
    vBytes[0] ^= 0x01;
    EXPECT_FALSE(ITEMSPeekBitStreamHeader(vBytes.data(), static_cast<uint32_t>(vBytes.size()), 1, &tHeader));
}

} // namespace itemsstreamtest
