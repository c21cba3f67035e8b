// The item stream writer over the bundled tables: golden bit layouts built
// field by field from the layout rules and read back; save and network round
// trips with socketed items; what the writer refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ItemsStreamFixture.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"

namespace itemsstreamtest
{

using ItemsStreamWriteTest = ItemsStreamFixture;

TEST_F(ItemsStreamWriteTest, GoldAtTheSmallLimitHasTheseBytes)
{
    HUNIT hGold = Item("gld");
    ITEMSSetItemFlag(hGold, ITEMFLAG_IDENTIFIED, 1);
    hGold->ptStaticPath->nX = 3;
    hGold->ptStaticPath->nY = 1;
    StatsSetUnitStat(hGold, STAT_GOLD, 4095, 0);
    // These bytes are literal and not built with Packer, so they also pin the order of bits within
    // a byte, which the other layouts leave to Packer. After the code come the size bit 0, the
    // twelve one bits of 4095 and a closing 0, 14 bits in all; the rest of the last byte is 0.
    const std::vector<uint8_t> vExpected = {0x4A, 0x4D, 0x10, 0x00, 0xA0, 0x00, 0x00, 0x00,
                                            0x26, 0x72, 0xC6, 0x46, 0x06, 0xE2, 0xFF, 0x01};
    EXPECT_EQ(Write(hGold, true), vExpected);
}

TEST_F(ItemsStreamWriteTest, GoldAmountsAtTheFieldLimits)
{
    struct SCASE
    {
        int32_t nGold;
        int nSizeBit;
    };
    // The amounts sit on both sides of the twelve-bit limit: 4095 is the largest that fits, 4096
    // the first that needs the wide field, and 0x7FFFFFFF the largest a stat can hold.
    for (const SCASE& tCase : {SCASE{0, 0}, SCASE{4095, 0}, SCASE{4096, 1}, SCASE{0x7FFFFFFF, 1}})
    {
        SCOPED_TRACE(tCase.nGold);
        HUNIT hGold = Item("gld");
        StatsSetUnitStat(hGold, STAT_GOLD, tCase.nGold, 0);
        Packer tExpected;
        // The test sets no compact flag on the gold; the writer adds it to the flags it stores.
        PutItemHead(tExpected, true, kStreamed | ITEMFLAG_COMPACTSAVE, 0, 0, 0, 0, 1);
        // The size bit tells the reader the width of the amount that follows: 12 bits after a 0,
        // 32 bits after a 1. With 4096 the item is therefore 20 bits longer than with 4095.
        tExpected.Put(Code("gld"), 32)
            .Put(tCase.nSizeBit, 1)
            .Put(tCase.nGold, tCase.nSizeBit ? 32 : 12)
            .Put(0, 1);
        const std::vector<uint8_t> vBytes = Write(hGold, true);
        EXPECT_EQ(vBytes, tExpected.Bytes());

        SREAD tRead{};
        HUNIT hRead = ReadWhole(vBytes, true, &tRead);
        EXPECT_EQ(tRead.nSocketed, 0);
        EXPECT_EQ(UnitGetClass(hRead), ItemIndex("gld"));
        EXPECT_EQ(StatsGetUnitStat(hRead, STAT_GOLD, 0), tCase.nGold);
        // A compact item carries neither quality nor level, so the reader fills in normal quality
        // and level 1.
        EXPECT_EQ(ITEMSGetItemQuality(hRead), ITEMQUALITY_NORMAL);
        EXPECT_EQ(ITEMSGetItemLevel(hRead), 1);
        EXPECT_EQ(ITEMSGetItemFlags(hRead), kStreamed | ITEMFLAG_COMPACTSAVE);
        // The page is stored one higher than it is, which leaves 0 free for an item on no page.
        // The head above holds 1 and reads back as page 0.
        EXPECT_EQ(ITEMSGetInvPage(hRead), 0);
    }
}

TEST_F(ItemsStreamWriteTest, ItemLevelAboveNinetyNineIsWrittenAsNinetyNine)
{
    HUNIT hRing = Item("rin");
    ITEMSSetItemFlag(hRing, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetItemLevel(hRing, 150);
    hRing->dwInitSeed = 0x12345678;
    hRing->ptStaticPath->nX = 7;
    hRing->ptStaticPath->nY = 2;
    Packer tExpected;
    PutItemHead(tExpected, true, kStreamed | ITEMFLAG_IDENTIFIED, 0, 0, 7, 2, 1);
    // Seven bits hold up to 127, so 150 cut to the field would come back as 22. The writer limits
    // the level to 99 first, and the item reads back with that level, not with its own.
    tExpected.Put(Code("rin"), 32).Put(0, 3).Put(0x12345678, 32).Put(99, 7).Put(ITEMQUALITY_NORMAL, 4);
    tExpected.Put(0, 1).Put(0, 1).Put(0, 1).Put(kEnd, 9);
    const std::vector<uint8_t> vBytes = Write(hRing, true);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    SREAD tRead{};
    HUNIT hRead = ReadWhole(vBytes, true, &tRead);
    EXPECT_EQ(tRead.nSocketed, 0);
    EXPECT_EQ(ITEMSGetItemLevel(hRead), 99);
    EXPECT_EQ(hRead->dwInitSeed, 0x12345678u);
    EXPECT_EQ(UnitGetPosX(hRead), 7);
    EXPECT_EQ(UnitGetPosY(hRead), 2);
    // The save form ends in a stat list even when the item has no stats: the end id alone. The
    // reader still makes the list, so an empty list differs from no list at all.
    EXPECT_NE(BaseList(hRead), nullptr);
    EXPECT_TRUE(Entries(BaseList(hRead)).empty());
}

TEST_F(ItemsStreamWriteTest, ItemOnNoPageWritesPageZeroAndReadsNoPage)
{
    HUNIT hRing = Item("rin");
    ITEMSSetInvPage(hRing, ITEMS_NO_PAGE);
    ITEMSSetBodyLocation(hRing, INVBODYLOC_RRIN);
    Packer tExpected;
    // The last argument is the stored page, 0 here because the item lies on no page. The body
    // location is written beside it and is not affected.
    PutItemHead(tExpected, false, kStreamed, 0, INVBODYLOC_RRIN, 0, 0, 0);
    // The network form is shorter than the save form. The 32-bit seed is missing between the
    // three-bit field and the level, and this unidentified ring has no closing bit and no stat
    // list.
    tExpected.Put(Code("rin"), 32).Put(0, 3).Put(1, 7).Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1);
    const std::vector<uint8_t> vBytes = Write(hRing, false);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = Blank();
    // A page set beforehand shows that the reader overwrites it with ITEMS_NO_PAGE and does not
    // merely leave the field alone.
    ITEMSSetInvPage(hRead, 2);
    const SREAD tRead = Read(hRead, vBytes, false);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    EXPECT_EQ(ITEMSGetInvPage(hRead), ITEMS_NO_PAGE);
    EXPECT_EQ(ITEMSGetBodyLocation(hRead), INVBODYLOC_RRIN);
}

TEST_F(ItemsStreamWriteTest, WorldPositionAboveSixteenBitsIsClamped)
{
    HUNIT hRing = Item("rin");
    hRing->nMode = ITEM_MODE_ONGROUND;
    hRing->ptStaticPath->nX = 70000;
    hRing->ptStaticPath->nY = 5;
    Packer tExpected;
    // An item on the ground has mode 3 followed by two sixteen-bit coordinates, in place of the
    // body location, small position and page. Keeping only the low sixteen bits of 70000 would
    // give 4464, a quite different place, so the writer stores the largest value, 65535.
    tExpected.Put(kStreamed, 32).Put(0, 10).Put(3, 3).Put(65535, 16).Put(5, 16);
    tExpected.Put(Code("rin"), 32).Put(0, 3).Put(1, 7).Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1);
    const std::vector<uint8_t> vBytes = Write(hRing, false);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = Blank();
    EXPECT_EQ(Read(hRead, vBytes, false).nError, 0);
    EXPECT_EQ(UnitGetMode(hRead), ITEM_MODE_ONGROUND);
    EXPECT_EQ(UnitGetPosX(hRead), 65535);
    EXPECT_EQ(UnitGetPosY(hRead), 5);
    // No frame is among the fields above; the reader sets it itself for an item on the ground.
    EXPECT_EQ(hRead->nAnimFrame, 16 * 256);
}

TEST_F(ItemsStreamWriteTest, SimpleItemWritesPositionAndNormalCode)
{
    HUNIT hSword = Item("lsd");
    // Of these two flags only the identified one reaches the stream. The simple form drops the
    // ethereal flag, along with the quality, level and page state that follow.
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED | ITEMFLAG_ETHEREAL, 1);
    ITEMSSetItemQuality(hSword, ITEMQUALITY_UNIQUE);
    ITEMSSetItemLevel(hSword, 40);
    ITEMSSetBodyLocation(hSword, INVBODYLOC_RARM);
    ITEMSSetInvPage(hSword, ITEMS_NO_PAGE);
    Packer tExpected;
    // The writer adds the simple flag to mark the form. It belongs to the stream only: the flags
    // read back below do not have it.
    PutItemHead(tExpected, false, kStreamed | ITEMFLAG_IDENTIFIED | ITEMFLAG_SIMPLE, 0, INVBODYLOC_RARM, 0, 0,
                0);
    tExpected.Put(Code("lsd"), 32);
    const std::vector<uint8_t> vBytes = Write(hSword, false, false, true);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = Blank();
    // The -5 is what the socketed count holds before the call. It is still there afterwards, so a
    // caller must set the count itself before reading a simple item.
    const SREAD tRead = Read(hRead, vBytes, false, 96, -5);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    EXPECT_EQ(tRead.nSocketed, -5);
    EXPECT_EQ(UnitGetClass(hRead), ItemIndex("lsd"));
    // With no quality or level in the stream the reader falls back to low quality and level 1. A
    // compact item falls back to normal quality instead.
    EXPECT_EQ(ITEMSGetItemQuality(hRead), ITEMQUALITY_LOW);
    EXPECT_EQ(ITEMSGetItemLevel(hRead), 1);
    EXPECT_EQ(ITEMSGetItemFlags(hRead), kStreamed | ITEMFLAG_IDENTIFIED);
    EXPECT_EQ(ITEMSGetBodyLocation(hRead), INVBODYLOC_RARM);
}

// A rare socketed helm, not identified, in the network form: no rare names,
// the six slots, the socket flag hidden and, since the reader decides from
// the flags it sees, no socket count and no lists.
TEST_F(ItemsStreamWriteTest, RareUnidentifiedItemInTheNetworkForm)
{
    HUNIT hCap = Item("cap");
    ITEMSSetItemQuality(hCap, ITEMQUALITY_RARE);
    ITEMSSetItemLevel(hCap, 30);
    ITEMSSetItemFlag(hCap, ITEMFLAG_SOCKETED, 1);
    ITEMSSetRarePrefix(hCap, 3);
    ITEMSSetRareSuffix(hCap, 4);
    // The slots are filled unevenly on purpose of the layout below: slot 0 has a prefix and a
    // suffix, slot 1 only a suffix and slot 2 only a prefix.
    ITEMSSetMagicPrefix(hCap, static_cast<uint16_t>(S() + 2), 0);
    ITEMSSetMagicSuffix(hCap, 4, 0);
    ITEMSSetMagicSuffix(hCap, 5, 1);
    ITEMSSetMagicPrefix(hCap, static_cast<uint16_t>(S() + 1), 2);
    StatsSetUnitStat(hCap, STAT_DEFENSE, 5, 0);
    StatsSetUnitStat(hCap, STAT_MAX_DURABILITY, 12, 0);
    StatsSetUnitStat(hCap, STAT_DURABILITY, 10, 0);
    StatsSetUnitStat(hCap, STAT_SOCKETS, 2, 0);
    StatsSetListStat(List(hCap, 0, 0x40), STAT_FIRE_RESIST, 20, 0);

    Packer tExpected;
    PutItemHead(tExpected, false, kStreamed, 0, 0, 0, 0, 1);
    tExpected.Put(Code("cap"), 32).Put(0, 3).Put(30, 7).Put(ITEMQUALITY_RARE, 4).Put(0, 1).Put(0, 1);
    // The six places alternate prefix and suffix, slot by slot. A 1 bit announces an eleven-bit
    // number and a 0 bit stands for an empty place. A prefix is written without the S() part, so
    // S() + 2 goes out as 2, while suffix 4 goes out as 4.
    tExpected.Put(1, 1).Put(2, 11).Put(1, 1).Put(4, 11);
    tExpected.Put(0, 1).Put(1, 1).Put(5, 11);
    tExpected.Put(1, 1).Put(1, 11).Put(0, 1);
    // Defense is saved with 10 added, so 5 is written as 15. The maximum durability comes before
    // the current one, in eight and nine bits.
    tExpected.Put(5 + 10, 11).Put(12, 8).Put(10, 9);
    const std::vector<uint8_t> vBytes = Write(hCap, false);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = ReadWhole(vBytes, false);
    EXPECT_EQ(ITEMSGetItemQuality(hRead), ITEMQUALITY_RARE);
    EXPECT_EQ(ITEMSGetItemLevel(hRead), 30);
    // Rare prefix 3 was set on the helm but is not sent for an unidentified item, so the reader
    // has 0 here.
    EXPECT_EQ(ITEMSGetRarePrefix(hRead), 0);
    EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 0), S() + 2);
    EXPECT_EQ(ITEMSGetMagicSuffix(hRead, 0), 4);
    EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 1), 0);
    EXPECT_EQ(ITEMSGetMagicSuffix(hRead, 1), 5);
    EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 2), S() + 1);
    EXPECT_EQ(ITEMSGetMagicSuffix(hRead, 2), 0);
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_DEFENSE, 0), 5);
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_MAX_DURABILITY, 0), 12);
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_DURABILITY, 0), 10);
    EXPECT_EQ(ITEMSCheckItemFlag(hRead, ITEMFLAG_SOCKETED, __LINE__, __FILE__), 0u);
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_SOCKETS, 0), 0);
    // The helm had a fire resist entry, yet no list exists after reading. This differs from the
    // save form, where an item without stats still gets an empty list.
    EXPECT_EQ(BaseList(hRead), nullptr);
}

// The stat groups of a magic sword: a follower equal to the value written
// after its leader is not written again; without its leader it is an entry
// of its own.
TEST_F(ItemsStreamWriteTest, StatGroupsAreWrittenOnceAndReadBack)
{
    struct SCASE
    {
        int32_t nMaxPercent; // stat 17
        int32_t nMinPercent; // stat 18
    };
    // In the first case stat 17 leads and 18 follows it. In the second the leader is 0, so 18 has
    // to stand alone.
    for (const SCASE& tCase : {SCASE{50, 50}, SCASE{0, 40}})
    {
        SCOPED_TRACE(tCase.nMaxPercent);
        HUNIT hSword = Item("lsd");
        ITEMSSetItemQuality(hSword, ITEMQUALITY_MAGIC);
        ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED, 1);
        ITEMSSetItemLevel(hSword, 10);
        ITEMSSetMagicPrefix(hSword, static_cast<uint16_t>(S() + 3), 0);
        ITEMSSetMagicSuffix(hSword, 2, 0);
        hSword->dwInitSeed = 7;
        StatsSetUnitStat(hSword, STAT_MAX_DURABILITY, 30, 0);
        StatsSetUnitStat(hSword, STAT_DURABILITY, 25, 0);
        SSTATLIST* ptList = List(hSword, 0, 0x40);
        StatsSetListStat(ptList, STAT_MAX_DAMAGE_PERCENT, tCase.nMaxPercent, 0);
        StatsSetListStat(ptList, STAT_MIN_DAMAGE_PERCENT, tCase.nMinPercent, 0);
        StatsSetListStat(ptList, STAT_FIRE_RESIST, 20, 0);
        StatsSetListStat(ptList, STAT_FIRE_MIN_DAMAGE, 5, 0);
        StatsSetListStat(ptList, STAT_FIRE_MAX_DAMAGE, 10, 0);
        StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVELS, 1, 2);

        Packer tExpected;
        PutItemHead(tExpected, true, kStreamed | ITEMFLAG_IDENTIFIED, 0, 0, 0, 0, 1);
        tExpected.Put(Code("lsd"), 32)
            .Put(0, 3)
            .Put(7, 32)
            .Put(10, 7)
            .Put(ITEMQUALITY_MAGIC, 4)
            .Put(0, 1)
            .Put(0, 1);
        // Prefix and suffix of a magic item are plain eleven-bit numbers without the announcing
        // bits of a rare one. The durability pair follows the closing bit and comes before the
        // stat list.
        tExpected.Put(3, 11).Put(2, 11).Put(0, 1).Put(30, 8).Put(25, 9);
        if (tCase.nMaxPercent != 0)
        {
            // One id covers both values: 17, then 50 and 50 in nine bits each. Id 18 does not
            // appear, and the reader has to know that a second value follows.
            tExpected.Put(17, 9).Put(tCase.nMaxPercent, 9).Put(tCase.nMinPercent, 9);
        }
        else
        {
            // Here 18 is written with its own id and a single value, and no 17 is written for the
            // missing leader.
            tExpected.Put(18, 9).Put(tCase.nMinPercent, 9);
        }
        // Fire resist has a save add of 50, so 20 is written as 70. The reader takes the 50 off
        // again.
        tExpected.Put(39, 9).Put(20 + 50, 8);
        // Id 48 leads the fire damage pair: the minimum 5 in eight bits, then the maximum 10 in
        // nine, with no id of its own.
        tExpected.Put(48, 9).Put(5, 8).Put(10, 9);
        // A stat with a layer has the layer between id and value: layer 2 in three bits, then the
        // value 1 in three bits.
        tExpected.Put(83, 9).Put(2, 3).Put(1, 3);
        tExpected.Put(kEnd, 9);
        const std::vector<uint8_t> vBytes = Write(hSword, true);
        EXPECT_EQ(vBytes, tExpected.Bytes());

        HUNIT hRead = ReadWhole(vBytes, true);
        EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 0), S() + 3);
        EXPECT_EQ(ITEMSGetMagicSuffix(hRead, 0), 2);
        EXPECT_EQ(StatsGetUnitStat(hRead, STAT_MAX_DURABILITY, 0), 30);
        EXPECT_EQ(StatsGetUnitStat(hRead, STAT_DURABILITY, 0), 25);
        // The base damage comes from the item's row. The damage percentages stay in the stat list
        // and do not change it.
        EXPECT_EQ(StatsGetUnitBaseStat(hRead, STAT_MAX_DAMAGE, 0),
                  DataTablesGetItemStats(ItemIndex("lsd"))->nMaxDam);
        // Comparing all entries also shows that a follower without its own id was put back under
        // its own stat.
        EXPECT_EQ(Entries(BaseList(hRead)), Entries(ptList));
    }
}

// The rune word field goes to magic prefix slot 0 whatever the quality (here
// 0xFFFF: no socketed runes form a word), and the item is written again to
// the same bytes: the slot is not written as an affix.
TEST_F(ItemsStreamWriteTest, RuneWordFieldTakesPrefixSlotZeroOfEveryQuality)
{
    struct SCASE
    {
        const char* szCode;
        int32_t nQuality;
    };
    for (const SCASE& tCase :
         {SCASE{"lsd", ITEMQUALITY_NORMAL}, SCASE{"lsd", ITEMQUALITY_HIQUALITY},
          SCASE{"lsd", ITEMQUALITY_MAGIC}, SCASE{"crn", ITEMQUALITY_SET}, SCASE{"cap", ITEMQUALITY_RARE},
          SCASE{"lsd", ITEMQUALITY_UNIQUE}, SCASE{"cm1", ITEMQUALITY_NORMAL}})
    {
        SCOPED_TRACE(testing::Message() << tCase.szCode << " quality " << tCase.nQuality);
        HUNIT hItem = Item(tCase.szCode);
        ITEMSSetItemQuality(hItem, tCase.nQuality);
        ITEMSSetItemFlag(hItem, ITEMFLAG_RUNEWORD | ITEMFLAG_IDENTIFIED, 1);
        ITEMSSetFileIndex(hItem, 0);
        // Slot 0 starts with an ordinary prefix, so the check for 0xFFFF proves that the rune word
        // field replaced it.
        ITEMSSetMagicPrefix(hItem, static_cast<uint16_t>(S() + 2), 0);
        const std::vector<uint8_t> vBytes = Write(hItem, true);
        ASSERT_FALSE(vBytes.empty());
        HUNIT hRead = ReadWhole(vBytes, true);
        EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 0), 0xFFFF);
        EXPECT_EQ(Write(hRead, true), vBytes);
    }
}

// Writing a quality the reader refuses would lose the item: the writer
// refuses instead and leaves item and buffer alone.
TEST_F(ItemsStreamWriteTest, AnItemOfQualityOutsideOneToNineIsNotWritten)
{
    for (int32_t nQuality : {0, 10, -1})
    {
        SCOPED_TRACE(nQuality);
        HUNIT hRing = Item("rin");
        ITEMSSetItemQuality(hRing, nQuality);
        // The capture has to exist before the write, since the test counts the message logged by
        // that call.
        katest::LogCapture tLog;
        // The fill value makes a single written byte visible. A writer that stored the head first
        // and refused the quality later would fail the comparison below.
        std::vector<uint8_t> vBuffer(64, 0xAB);
        EXPECT_EQ(ITEMSWriteToBitStream(hRing, vBuffer.data(), 64, 1, 1, 0), 0u);
        EXPECT_EQ(vBuffer, std::vector<uint8_t>(64, 0xAB));
        EXPECT_EQ(ITEMSGetItemQuality(hRing), nQuality);
        EXPECT_EQ(tLog.Count("outside 1..9"), 1u);
        // The compact and simple forms carry no quality.
        EXPECT_GT(ITEMSWriteToBitStream(hRing, vBuffer.data(), 64, 1, 1, 1), 0u);
    }
}

TEST_F(ItemsStreamWriteTest, ABufferTooSmallWritesNothing)
{
    HUNIT hRing = Item("rin");
    const std::vector<uint8_t> vBytes = Write(hRing, true);
    // One byte less than the item needs is the closest a buffer can come without being large
    // enough.
    std::vector<uint8_t> vBuffer(vBytes.size() - 1);
    EXPECT_EQ(ITEMSWriteToBitStream(hRing, vBuffer.data(), static_cast<uint32_t>(vBuffer.size()), 1, 0, 0),
              0u);
    // A null buffer of size 0 is treated like one that is too small and gives 0; it is the null
    // item, not the null buffer, that is asserted.
    EXPECT_EQ(ITEMSWriteToBitStream(hRing, nullptr, 0, 1, 0, 0), 0u);
}

TEST_F(ItemsStreamWriteTest, WriterAssertsItsItem)
{
    EXPECT_EXIT(ITEMSWriteToBitStream(nullptr, nullptr, 0, 1, 0, 0), ::testing::ExitedWithCode(255), "hItem");
    HUNIT hRing = Item("rin");
    // No item row has this class, so the lookup finds nothing and the assertion on the row ends
    // the process. EXPECT_EXIT runs the call in a child process, which keeps the test program
    // itself alive.
    hRing->nClass = 100000;
    EXPECT_EXIT(ITEMSWriteToBitStream(hRing, nullptr, 0, 1, 0, 0), ::testing::ExitedWithCode(255),
                "ptItemStats");
    EXPECT_EXIT(ITEMSReadFromBitStream(nullptr, nullptr, 0, 1, nullptr, 96, nullptr),
                ::testing::ExitedWithCode(255), "hItem");
}

// ---------------------------------------------------------------------------
// Round trips
// ---------------------------------------------------------------------------

struct SROUNDTRIP
{
    const char* szName;
    const char* szCode;
    // Runs after the common values are set, so an item can replace them, as the rare helm does
    // with its level.
    std::function<void(HUNIT)> pfnSetUp;
};

// Compares what the stream carries of two items.
void ExpectSameItem(HUNIT hWritten, HUNIT hRead, bool bSave)
{
    const SITEMDATA* ptA = ITEMSGetItemData(hWritten);
    const SITEMDATA* ptB = ITEMSGetItemData(hRead);
    ASSERT_NE(ptA, nullptr);
    ASSERT_NE(ptB, nullptr);
    // Asked of the item read back, because the writer puts the compact flag in the stream and not
    // on its source item.
    const bool bCompact = (ptB->dwItemFlags & ITEMFLAG_COMPACTSAVE) != 0;
    EXPECT_EQ(UnitGetClass(hRead), UnitGetClass(hWritten));
    // The flags may differ only by what the stream adds: kStreamed, and the compact flag where
    // that form was chosen. A lost or stray flag fails here.
    EXPECT_EQ(ptB->dwItemFlags, (ptA->dwItemFlags | kStreamed) | (bCompact ? ITEMFLAG_COMPACTSAVE : 0));
    EXPECT_EQ(ptB->wVersion, ptA->wVersion);
    EXPECT_EQ(ptB->nInvPage, ptA->nInvPage);
    EXPECT_EQ(ptB->nBodyLoc, ptA->nBodyLoc);
    EXPECT_STREQ(ptB->szOwnerName, ptA->szOwnerName);
    // An ear's file index and level are compared before the return for compact items, so they are
    // checked in either form.
    if ((ptA->dwItemFlags & ITEMFLAG_EAR) != 0)
    {
        EXPECT_EQ(ptB->nFileIndex, ptA->nFileIndex);
        EXPECT_EQ(ptB->nEarLevel, ptA->nEarLevel);
    }
    // Owner data travels only in the save form; in the network form the read item has nothing to
    // match.
    if (bSave)
    {
        EXPECT_EQ(ptB->dwOwnerDataA, ptA->dwOwnerDataA);
        EXPECT_EQ(ptB->dwOwnerDataB, ptA->dwOwnerDataB);
    }
    for (int nStat : {14, 31, 70, 72, 73, 194, 356})
    {
        EXPECT_EQ(StatsGetUnitStat(hRead, nStat, 0), StatsGetUnitStat(hWritten, nStat, 0))
            << "stat " << nStat;
    }
    // Everything below is missing from a compact item. The reader fills in its own defaults there,
    // which need not equal the values of the source.
    if (bCompact)
    {
        return;
    }
    if (bSave)
    {
        EXPECT_EQ(hRead->dwInitSeed, hWritten->dwInitSeed);
    }
    EXPECT_EQ(ptB->nQuality, ptA->nQuality);
    EXPECT_EQ(ptB->nItemLevel, ptA->nItemLevel);
    EXPECT_EQ(ptB->wAutoAffix, ptA->wAutoAffix);
    EXPECT_EQ(ptB->wRarePrefix, ptA->wRarePrefix);
    EXPECT_EQ(ptB->wRareSuffix, ptA->wRareSuffix);
    for (int nSlot = 0; nSlot < ITEMS_MAGIC_AFFIX_SLOTS; ++nSlot)
    {
        EXPECT_EQ(ptB->wMagicPrefix[nSlot], ptA->wMagicPrefix[nSlot]) << "slot " << nSlot;
        EXPECT_EQ(ptB->wMagicSuffix[nSlot], ptA->wMagicSuffix[nSlot]) << "slot " << nSlot;
    }
    EXPECT_EQ(ptB->nFileIndex, ptA->nFileIndex);
    EXPECT_EQ(Entries(BaseList(hRead)), Entries(BaseList(hWritten)));
    // States 165 to 169 hold the bonus lists of a set item. All five are compared, so a list that
    // came back under a neighboring state would show up twice, as missing in one and extra in the
    // other.
    for (int nState = 165; nState <= 169; ++nState)
    {
        EXPECT_EQ(Entries(StatsGetListByState(hRead, nState)), Entries(StatsGetListByState(hWritten, nState)))
            << "state " << nState;
    }
    EXPECT_EQ(Entries(StatsGetListByState(hRead, STATE_RUNEWORD)),
              Entries(StatsGetListByState(hWritten, STATE_RUNEWORD)));
}

TEST_F(ItemsStreamWriteTest, SaveAndNetworkFormsRoundTrip)
{
    const int32_t nS = S();
    const int32_t nP = P();
    const std::vector<SROUNDTRIP> vItems = {
        {"magic sword", "lsd",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_MAGIC);
             ITEMSSetMagicPrefix(h, static_cast<uint16_t>(nS + 4), 0);
             ITEMSSetMagicSuffix(h, 6, 0);
             StatsSetUnitStat(h, STAT_MAX_DURABILITY, 40, 0);
             StatsSetUnitStat(h, STAT_DURABILITY, 33, 0);
             SSTATLIST* ptList = List(h, 0, 0x40);
             StatsSetListStat(ptList, STAT_MAX_DAMAGE_PERCENT, 40, 0);
             StatsSetListStat(ptList, STAT_MIN_DAMAGE_PERCENT, 40, 0);
             StatsSetListStat(ptList, STAT_COLD_MIN_DAMAGE, 3, 0);
             StatsSetListStat(ptList, STAT_COLD_MAX_DAMAGE, 6, 0);
             StatsSetListStat(ptList, STAT_COLD_LENGTH, 50, 0);
             // The layer packs two numbers, the first above the low six bits: 6 * 64 + 3 = 387.
             StatsSetListStat(ptList, STAT_CAST_ON_ATTACK_CHANCE, 5, 6 * 64 + 3);
         }},
        {"set crown with bonus lists", "crn",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_SET);
             ITEMSSetFileIndex(h, 0);
             StatsSetUnitStat(h, STAT_DEFENSE, 33, 0);
             StatsSetUnitStat(h, STAT_MAX_DURABILITY, 50, 0);
             StatsSetUnitStat(h, STAT_DURABILITY, 50, 0);
             StatsSetListStat(List(h, 0, 0x40), STAT_FIRE_RESIST, 15, 0);
             // The bonus lists use states 165 and 167 and leave 166 out, so the stream has to
             // record which lists are present and not just how many.
             StatsSetListStat(List(h, 165, 0x2040), STAT_LIGHTNING_RESIST, 10, 0);
             StatsSetListStat(List(h, 167, 0x2040), STAT_COLD_RESIST, 12, 0);
         }},
        {"unique sword", "lsd",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_UNIQUE);
             ITEMSSetFileIndex(h, 1);
             StatsSetListStat(List(h, 0, 0x40), STAT_POISON_MIN_DAMAGE, 10, 0);
             // BaseList returns the list made in the line above, so all four poison stats end up
             // together in one list, where they form a single group.
             StatsSetListStat(BaseList(h), STAT_POISON_MAX_DAMAGE, 20, 0);
             StatsSetListStat(BaseList(h), STAT_POISON_LENGTH, 30, 0);
             StatsSetListStat(BaseList(h), STAT_POISON_LENGTH_DIVISOR, 1, 0);
         }},
        {"rare socketed helm", "cap",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_RARE);
             ITEMSSetItemLevel(h, 35);
             ITEMSSetItemFlag(h, ITEMFLAG_SOCKETED, 1);
             StatsSetUnitStat(h, STAT_SOCKETS, 2, 0);
             ITEMSSetRarePrefix(h, 2);
             ITEMSSetRareSuffix(h, 5);
             ITEMSSetAutoAffix(h, static_cast<uint16_t>(nS + nP + 2));
             // A prefix in slot 1 and a suffix in slot 2, with slot 0 empty, check that the reader
             // keeps each affix in its slot and does not move it forward.
             ITEMSSetMagicPrefix(h, static_cast<uint16_t>(nS + 1), 1);
             ITEMSSetMagicSuffix(h, 3, 2);
             StatsSetUnitStat(h, STAT_DEFENSE, 4, 0);
             StatsSetUnitStat(h, STAT_MAX_DURABILITY, 12, 0);
             StatsSetUnitStat(h, STAT_DURABILITY, 1, 0);
         }},
        {"rune word sword", "lsd",
         [&](HUNIT h)
         {
             ITEMSSetItemFlag(h, ITEMFLAG_RUNEWORD, 1);
             ITEMSSetMagicPrefix(h, 0xFFFF, 0); // no socketed runes: no rune word found
             // State 171 is the rune word's state: the next line finds this list again through
             // STATE_RUNEWORD. Its stats are kept apart from those of the base list.
             StatsSetListStat(List(h, 171, 0x40), STAT_FIRE_MIN_DAMAGE, 5, 0);
             StatsSetListStat(StatsGetListByState(h, STATE_RUNEWORD), STAT_FIRE_MAX_DAMAGE, 9, 0);
         }},
        {"ear", "ear",
         [&](HUNIT h)
         {
             ITEMSSetItemFlag(h, ITEMFLAG_EAR, 1);
             ITEMSSetFileIndex(h, 3);
             ITEMSSetEarLevel(h, 42);
             ITEMSSetOwnerName(h, "Vessa");
         }},
        {"named ring with owner data", "rin",
         [&](HUNIT h)
         {
             ITEMSSetItemFlag(h, ITEMFLAG_NAMED, 1);
             ITEMSSetOwnerName(h, "Brannoch");
             // Only the save form carries these two values, and ExpectSameItem compares them only
             // there.
             ITEMSSetOwnerData(h, 0x11223344, 0x55667788);
         }},
        {"charm with a prefix", "cm1",
         [&](HUNIT h) { ITEMSSetMagicPrefix(h, static_cast<uint16_t>(nS + 2), 0); }},
        {"charm with a suffix", "cm2", [&](HUNIT h) { ITEMSSetMagicSuffix(h, 5, 0); }},
        {"tome", "tbk",
         [&](HUNIT h)
         {
             ITEMSSetMagicSuffix(h, 1, 0);
             StatsSetUnitStat(h, STAT_QUANTITY, 17, 0);
         }},
        {"arrows", "aqv", [&](HUNIT h) { StatsSetUnitStat(h, STAT_QUANTITY, 300, 0); }},
        {"gold", "gld", [&](HUNIT h) { StatsSetUnitStat(h, STAT_GOLD, 123456, 0); }},
        {"low quality ethereal club", "clb",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_LOW);
             ITEMSSetFileIndex(h, 2);
             ITEMSSetItemFlag(h, ITEMFLAG_ETHEREAL, 1);
         }},
        {"superior armor", "qui",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_HIQUALITY);
             ITEMSSetFileIndex(h, 1);
             StatsSetUnitStat(h, STAT_DEFENSE, 9, 0);
         }},
        {"crafted amulet", "amu",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_LEVELED);
             // The suffix name is left at 0 here, so the two rare names cannot be mistaken for one
             // value that is either there or not.
             ITEMSSetRarePrefix(h, 1);
             ITEMSSetMagicSuffix(h, 2, 0);
         }},
        {"rare-named ring", "rin",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_NAMED);
             ITEMSSetRarePrefix(h, 4);
             ITEMSSetRareSuffix(h, 6);
         }},
        {"rune", "r05", [&](HUNIT) {}},
    };
    for (const SROUNDTRIP& tItem : vItems)
    {
        for (bool bSave : {true, false})
        {
            SCOPED_TRACE(testing::Message() << tItem.szName << (bSave ? " (save)" : " (network)"));
            HUNIT hItem = Item(tItem.szCode);
            ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
            ITEMSSetItemLevel(hItem, 12);
            ITEMSSetInvPage(hItem, 1);
            hItem->dwInitSeed = 0xC0FFEE;
            hItem->ptStaticPath->nX = 4;
            hItem->ptStaticPath->nY = 2;
            // Must stay behind the common values above, or they would overwrite what the item sets
            // for itself.
            tItem.pfnSetUp(hItem);
            const std::vector<uint8_t> vBytes = Write(hItem, bSave, true);
            ASSERT_FALSE(vBytes.empty());
            // The caller makes the unit of the class the header names (an
            // ear's own fields carry no code).
            SITEMSTREAMHEADER tHeader{};
            // The save form begins with the marker and the network form does not, so bSave also
            // tells the peek whether to expect one.
            ASSERT_TRUE(ITEMSPeekBitStreamHeader(vBytes.data(), static_cast<uint32_t>(vBytes.size()), bSave,
                                                 &tHeader));
            HUNIT hRead = Blank();
            hRead->nClass = tHeader.nItemIndex;
            const SREAD tRead = Read(hRead, vBytes, bSave);
            EXPECT_EQ(tRead.nError, 0);
            // The reader must stop exactly at the end. A field read with the wrong width could
            // still give a plausible item but would usually move this count.
            EXPECT_EQ(tRead.nBytes, vBytes.size());
            ExpectSameItem(hItem, hRead, bSave);
            // Written again, the item read back gives the same bytes.
            EXPECT_EQ(Write(hRead, bSave, true), vBytes);
        }
    }
}

TEST_F(ItemsStreamWriteTest, CompactQuestItemKeepsItsDifficulty)
{
    ScopedRow tRow(katest::ItemRow("box"));
    // The quest difficulty is written only for rows with this setting, so the test turns it on
    // before the item is made.
    tRow->nQuestDiffCheck = 1;
    HUNIT hBox = Item("box");
    StatsSetListStat(List(hBox, 0, 0x40), STAT_QUEST_DIFFICULTY, 2, 0);
    Packer tExpected;
    PutItemHead(tExpected, true, kStreamed | ITEMFLAG_COMPACTSAVE, 0, 0, 0, 0, 1);
    // The difficulty takes two bits between the code and the closing bit, so the 2 is stored as it
    // is.
    tExpected.Put(Code("box"), 32).Put(2, 2).Put(0, 1);
    const std::vector<uint8_t> vBytes = Write(hBox, true);
    EXPECT_EQ(vBytes, tExpected.Bytes());
    HUNIT hRead = Blank();
    EXPECT_EQ(Read(hRead, vBytes, true).nError, 0);
    EXPECT_EQ(StatsGetListStat(BaseList(hRead), STAT_QUEST_DIFFICULTY, 0), 2);
    // Before version 93 the field is not there.
    HUNIT hOld = Blank();
    Packer tOld;
    PutItemHead(tOld, true, kStreamed | ITEMFLAG_COMPACTSAVE, 0, 0, 0, 0, 1);
    tOld.Put(Code("box"), 32).Put(0, 1);
    // The same item without the two bits. Were they expected in version 92 as well, the reader
    // would take the closing bit for part of the difficulty.
    const SREAD tRead = Read(hOld, tOld.Bytes(), true, 92);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, tOld.Bytes().size());
}

// A socketed item in the network form, not identified: its written flags hide
// the sockets, so the count is not written, and the next item starts right
// after it.
TEST_F(ItemsStreamWriteTest, HiddenSocketsAreNeitherWrittenNorRead)
{
    HUNIT hCap = Item("cap");
    ITEMSSetItemQuality(hCap, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hCap, ITEMFLAG_SOCKETED, 1);
    StatsSetUnitStat(hCap, STAT_SOCKETS, 2, 0);
    std::vector<uint8_t> vBytes = Write(hCap, false);
    HUNIT hRead = Blank();
    SREAD tRead = Read(hRead, vBytes, false);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    // The count is 0 although the item had 2 sockets: the reader saw no socket flag and so looked
    // for no count.
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_SOCKETS, 0), 0);

    // Identified, the count travels and is kept.
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 1);
    // The only change is the identified flag, so the flag and the count that appear now are due to
    // it.
    vBytes = Write(hCap, false);
    hRead = Blank();
    tRead = Read(hRead, vBytes, false);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_SOCKETS, 0), 2);
    EXPECT_NE(ITEMSCheckItemFlag(hRead, ITEMFLAG_SOCKETED, __LINE__, __FILE__), 0u);
}

TEST_F(ItemsStreamWriteTest, SocketedItemsFollowAtByteBoundaries)
{
    ScopedRow tRow(katest::ItemRow("lsd"));
    // The sword's row is marked as having an inventory before one is allocated for it.
    tRow->nHasInv = 1;
    HUNIT hSword = Item("lsd");
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED | ITEMFLAG_SOCKETED, 1);
    StatsSetUnitStat(hSword, STAT_SOCKETS, 2, 0);
    SINVENTORY* hInventory = INVENTORYAlloc(m_hPool, hSword);
    ASSERT_NE(hInventory, nullptr);
    HUNIT hRune1 = Item("r01");
    HUNIT hJewel = Item("jew");
    ITEMSSetItemQuality(hJewel, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hJewel, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicSuffix(hJewel, 4, 0);
    // The order of adding is the order in the stream: the rune first, then the jewel.
    ASSERT_TRUE(INVENTORYAddItem(hInventory, hRune1, 0));
    ASSERT_TRUE(INVENTORYAddItem(hInventory, hJewel, 0));

    const std::vector<uint8_t> vAll = Write(hSword, true, true);
    // Written without its socketed items, the sword gives the same bytes as at the start of the
    // full stream. Each item is filled up to a whole byte, which is why the three results can
    // simply be joined.
    const std::vector<uint8_t> vParent = Write(hSword, true, false);
    const std::vector<uint8_t> vRune = Write(hRune1, true, true);
    const std::vector<uint8_t> vJewel = Write(hJewel, true, true);
    std::vector<uint8_t> vExpected = vParent;
    vExpected.insert(vExpected.end(), vRune.begin(), vRune.end());
    vExpected.insert(vExpected.end(), vJewel.begin(), vJewel.end());
    EXPECT_EQ(vAll, vExpected);

    HUNIT hRead = Blank();
    // One call reads one item. The parent is read with the whole stream at hand but takes only its
    // own bytes, and the count of 2 tells the caller how many further reads to make.
    const SREAD tRead = Read(hRead, vAll, true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nSocketed, 2);
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_SOCKETS, 0), 2);
    uint32_t nOffset = tRead.nBytes;
    for (const char* szCode : {"r01", "jew"})
    {
        HUNIT hChild = Blank();
        int32_t nError = -1;
        // Each read returns its own length, which leads to the next item. The size passed shrinks
        // by the same amount, so a read cannot run past the end of the stream.
        nOffset +=
            ITEMSReadFromBitStream(hChild, vAll.data() + nOffset,
                                   static_cast<uint32_t>(vAll.size()) - nOffset, 1, nullptr, 96, &nError);
        EXPECT_EQ(nError, 0);
        EXPECT_EQ(UnitGetClass(hChild), ItemIndex(szCode));
    }
    EXPECT_EQ(nOffset, vAll.size());

    // Not enough room for the socketed items: nothing usable was written.
    std::vector<uint8_t> vSmall(vAll.size() - 1);
    // The buffer has room for the sword and the rune, but one byte is missing for the jewel. The
    // result is 0 for the whole call, not the size of the part that fits.
    EXPECT_EQ(ITEMSWriteToBitStream(hSword, vSmall.data(), static_cast<uint32_t>(vSmall.size()), 1, 1, 0),
              0u);
}

// The writer touches only the bytes of the item: whatever the buffer held
// before, the item's bytes are the same, and the bytes after it are kept.
TEST_F(ItemsStreamWriteTest, WritingIgnoresAndKeepsTheRestOfTheBuffer)
{
    ScopedRow tRow(katest::ItemRow("lsd"));
    tRow->nHasInv = 1;
    HUNIT hSword = Item("lsd");
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED | ITEMFLAG_SOCKETED, 1);
    StatsSetUnitStat(hSword, STAT_SOCKETS, 2, 0);
    SINVENTORY* hInventory = INVENTORYAlloc(m_hPool, hSword);
    ASSERT_NE(hInventory, nullptr);
    HUNIT hJewel = Item("jew");
    ITEMSSetItemQuality(hJewel, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hJewel, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicSuffix(hJewel, 4, 0);
    ASSERT_TRUE(INVENTORYAddItem(hInventory, Item("r01"), 0));
    ASSERT_TRUE(INVENTORYAddItem(hInventory, hJewel, 0));
    HUNIT hGold = Item("gld");
    StatsSetUnitStat(hGold, STAT_GOLD, 777, 0);

    // Three items, two forms and the simple setting on and off make 12 combinations, with an item
    // that has socketed items, a magic jewel and compact gold among them.
    for (HUNIT hItem : {hSword, hJewel, hGold})
    {
        for (const bool bSave : {true, false})
        {
            for (const bool bSimple : {false, true})
            {
                SCOPED_TRACE(testing::Message() << UnitGetClass(hItem) << " " << bSave << " " << bSimple);
                const std::vector<uint8_t> vZeroed = Write(hItem, bSave, true, bSimple);
                ASSERT_FALSE(vZeroed.empty());
                // The 0xFF fill would show through in unused bits of an item's last byte if the
                // writer only set bits and did not clear them. The 16 extra bytes catch a write
                // beyond the item.
                std::vector<uint8_t> vFilled(vZeroed.size() + 16, 0xFF);
                const uint32_t nBytes = ITEMSWriteToBitStream(
                    hItem, vFilled.data(), static_cast<uint32_t>(vFilled.size()), bSave, 1, bSimple);
                ASSERT_EQ(nBytes, vZeroed.size());
                EXPECT_EQ(std::vector<uint8_t>(vFilled.begin(), vFilled.begin() + nBytes), vZeroed);
                // The size passed includes the extra bytes, so the writer was allowed to use them;
                // it must still leave them as they were.
                EXPECT_EQ(std::vector<uint8_t>(vFilled.begin() + nBytes, vFilled.end()),
                          std::vector<uint8_t>(16, 0xFF));
            }
        }
    }
}

} // namespace itemsstreamtest
