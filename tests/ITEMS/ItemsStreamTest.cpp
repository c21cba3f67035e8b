// The item bit stream over the bundled tables: golden bit layouts built field
// by field from the layout rules, read back field for field; the older stream
// versions 72 to 95; malformed and truncated input; save and network round
// trips with socketed items; the header peek.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Stats/Stats.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"

namespace
{

// Bits appended least significant first, each byte filled from bit 0: the
// expected streams are built with it from the layout tables.
class Packer
{
public:
    // Takes the low nBits of the value, lowest bit first, and starts a new zero byte whenever the
    // position passes the last one. On an empty packer Put(5, 3) sets bits 0 and 2 and gives 0x05;
    // Put(1, 1) after it sets bit 3 and gives 0x0D. A width of up to 64 is valid, and higher bits
    // of the value are dropped. Returning the packer lets a layout be written as one chain.
    Packer& Put(uint64_t qwValue, int nBits)
    {
        for (int nBit = 0; nBit < nBits; ++nBit, ++m_nBit)
        {
            if (m_nBit / 8 >= m_vBytes.size())
            {
                m_vBytes.push_back(0);
            }
            if (((qwValue >> nBit) & 1) != 0)
            {
                m_vBytes[m_nBit / 8] |= static_cast<uint8_t>(1u << (m_nBit % 8));
            }
        }
        return *this;
    }
    // Seven bits for each character and seven zero bits as the terminator, with no length in
    // front: "Ada" takes 28 bits.
    Packer& Name(const std::string& sName)
    {
        for (char c : sName)
        {
            Put(static_cast<uint8_t>(c), 7);
        }
        return Put(0, 7);
    }
    Packer& Align()
    {
        m_nBit = m_vBytes.size() * 8;
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_vBytes; }

private:
    std::vector<uint8_t> m_vBytes;
    size_t m_nBit = 0;
};

// The number the item tables know a code by. Streams carry it as one 32-bit field.
uint32_t Code(const char* szCode)
{
    return PaluMakeCode(szCode);
}

using katest::ItemIndex;
using katest::ScopedRow;

// Magic suffix and prefix rows of the joined affix list.
int32_t S()
{
    // The joined list holds the suffixes first, then the prefixes, then the automatic affixes, so
    // the distance between two starts is a row count. Ids count from 1 over the whole list: suffix
    // ids are 1 to S(), and the first prefix is S() + 1.
    const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    return static_cast<int32_t>(ptDesc->ptPrefix - ptDesc->ptSuffix);
}
int32_t P()
{
    // The number of prefix rows. The last prefix id is S() + P(), and the automatic affixes begin
    // one above it.
    const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    return static_cast<int32_t>(ptDesc->ptAutoMagic - ptDesc->ptPrefix);
}

// Expected in the flags of all written items, although the tests don't set it on the item: the
// writer adds it.
constexpr uint32_t kStreamed = ITEMFLAG_STREAMED;
// The nine-bit stat id with all bits set, 511, which closes a stat list.
constexpr uint32_t kEnd = 0x1FF;

// The first fields of every item: marker, flags, version, mode and an
// inventory position.
void PutHead(Packer& tBits, bool bSave, uint32_t dwFlags, int nVersion, int nBody, int nX, int nY,
             int nPageField)
{
    // Only the save form starts with the marker. The network form begins directly with the flags.
    if (bSave)
    {
        tBits.Put(ITEMS_STREAM_MARKER, 16);
    }
    // These fields take 60 bits, or 76 with the marker. The version is the item's own and not that
    // of the stream, and the mode is fixed at 0 because mode 3 has another position layout. The
    // page field holds the page plus one: page 0 is written as 1, and 0 stands for no page.
    tBits.Put(dwFlags, 32).Put(nVersion, 10).Put(0, 3).Put(nBody, 4).Put(nX, 4).Put(nY, 4).Put(nPageField, 3);
}

class ItemsStreamTest : public ::testing::Test
{
protected:
    // Loaded once for the suite, since the tests only need the same rows. The few that change a
    // row do it through a scoped helper.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // A pool for each test. The units, stat lists and inventories come from it and aren't freed
    // one by one; the pool is freed in TearDown.
    void SetUp() override { m_hPool = PaluCreatePool("item stream test"); }
    void TearDown() override { PaluFreePool(m_hPool); }

    // An item of the code in an inventory cell, with its data, static
    // position and unit list; quality normal, level 1.
    HUNIT Item(const char* szCode)
    {
        HUNIT hItem = katest::NewItem(m_hPool, szCode);
        EXPECT_GE(hItem->nClass, 0) << szCode;
        hItem->dwUnitId = ++m_nNextId;
        // Page 0 gives the page field 1 that most expected layouts below contain. A test of a worn
        // item sets ITEMS_NO_PAGE instead.
        ITEMSSetInvPage(hItem, 0);
        return hItem;
    }

    // An empty item to read into.
    HUNIT Blank()
    {
        // The class is left unset because the reader finds it from the code in the stream. Item
        // data and a static position must exist beforehand, as the reader stores flags, quality
        // and coordinates in them.
        HUNIT hItem = UnitAllocRecord(m_hPool, UNIT_ITEM);
        hItem->dwUnitId = ++m_nNextId;
        ITEMSDataInit(m_hPool, hItem);
        UnitAllocStaticPath(hItem);
        return hItem;
    }

    // A list of the item with the state and flags, attached.
    SSTATLIST* List(HUNIT hItem, int32_t nState, uint32_t dwFlags)
    {
        // The tests use flags 0x40 for the lists of an item's own stats and 0x2040 for the bonus
        // lists of a set item. The state is set last and is what the lookups by state find the
        // list by.
        SSTATLIST* ptList = StatsAllocList(m_hPool, dwFlags, 0, UNIT_ITEM, hItem->dwUnitId);
        StatsAttachList(hItem, ptList, 1);
        StatsSetListState(ptList, nState);
        return ptList;
    }

    // Gives exactly the bytes the writer reports. A refused item reports 0 and comes back as an
    // empty vector, so callers that go on to read the bytes check for that first.
    static std::vector<uint8_t> Write(HUNIT hItem, bool bSave, bool bSocketed = false, bool bSimple = false)
    {
        std::vector<uint8_t> vBuffer(1024);
        const uint32_t nBytes = ITEMSWriteToBitStream(
            hItem, vBuffer.data(), static_cast<uint32_t>(vBuffer.size()), bSave, bSocketed, bSimple);
        vBuffer.resize(nBytes);
        return vBuffer;
    }

    // What one read reports: the bytes consumed, the error and the number of socketed items that
    // follow.
    struct SREAD
    {
        uint32_t nBytes;
        int32_t nError;
        int32_t nSocketed;
    };
    SREAD Read(HUNIT hItem, const std::vector<uint8_t>& vData, bool bSave, int32_t nVersion = 96,
               int32_t nSocketed = -5)
    {
        // The start values are ones the reader doesn't produce: an error still at -1 or a socket
        // count still at -5 shows that the reader left that output alone.
        // SimpleItemWritesPositionAndNormalCode relies on the -5.
        SREAD tRead{0, -1, nSocketed};
        tRead.nBytes = ITEMSReadFromBitStream(hItem, vData.data(), static_cast<uint32_t>(vData.size()), bSave,
                                              &tRead.nSocketed, nVersion, &tRead.nError);
        return tRead;
    }

    HPALUPOOL m_hPool = nullptr;
    uint32_t m_nNextId = 0;
    static std::unique_ptr<katest::BundledTables> sm_pTables;
};

std::unique_ptr<katest::BundledTables> ItemsStreamTest::sm_pTables;

// The entries of a list as (key, value) pairs, for comparing.
std::vector<std::pair<int32_t, int32_t>> Entries(SSTATLIST* ptList)
{
    std::vector<std::pair<int32_t, int32_t>> vEntries;
    // A missing list compares equal to an empty one. Tests that care about the difference check
    // BaseList for null themselves.
    if (ptList == nullptr)
    {
        return vEntries;
    }
    // Sized to the most entries the copy may deliver, then cut to the count it returns.
    std::vector<SSTATENTRY> vRaw(MAX_STATS);
    const int32_t nCount = StatsCopyListStats(ptList, vRaw.data(), MAX_STATS);
    for (int32_t n = 0; n < nCount; ++n)
    {
        vEntries.emplace_back(vRaw[n].nKey, vRaw[n].nValue);
    }
    return vEntries;
}

SSTATLIST* BaseList(HUNIT hItem)
{
    // State 0 with flag 0x40 is the list of the item's own modifiers, as opposed to set bonuses
    // (states 165 to 169) and the rune word list (state 171).
    return StatsGetListByStateAndFlags(hItem, 0, 0x40);
}

// ---------------------------------------------------------------------------
// Golden layouts
// ---------------------------------------------------------------------------

TEST_F(ItemsStreamTest, GoldAtTheSmallLimitHasTheseBytes)
{
    // The one layout checked against literal bytes and not against Packer, so a mistake in Packer
    // or PutHead can't hide a matching one in the writer. The length follows from the fields: 76
    // bits of head, 32 of code, 1 size bit, 12 of amount and 1 closing bit make 122, rounded up to
    // 16 bytes.
    HUNIT hGold = Item("gld");
    ITEMSSetItemFlag(hGold, ITEMFLAG_IDENTIFIED, 1);
    hGold->ptStaticPath->nX = 3;
    hGold->ptStaticPath->nY = 1;
    StatsSetUnitStat(hGold, STAT_GOLD, 4095, 0);
    const std::vector<uint8_t> vExpected = {0x4A, 0x4D, 0x10, 0x00, 0xA0, 0x00, 0x00, 0x00,
                                            0x26, 0x72, 0xC6, 0x46, 0x06, 0xE2, 0xFF, 0x01};
    EXPECT_EQ(Write(hGold, true), vExpected);
}

TEST_F(ItemsStreamTest, GoldAmountsAtTheFieldLimits)
{
    struct SCASE
    {
        int32_t nGold;
        int nSizeBit;
    };
    // 4095 is the largest amount that fits in 12 bits. From 4096 on the size bit is 1 and the
    // amount takes 32 bits, up to the largest signed value.
    for (const SCASE& tCase : {SCASE{0, 0}, SCASE{4095, 0}, SCASE{4096, 1}, SCASE{0x7FFFFFFF, 1}})
    {
        SCOPED_TRACE(tCase.nGold);
        HUNIT hGold = Item("gld");
        StatsSetUnitStat(hGold, STAT_GOLD, tCase.nGold, 0);
        Packer tExpected;
        // The compact flag isn't set on the item. The writer picks the compact form for gold by
        // itself and records that in the flags.
        PutHead(tExpected, true, kStreamed | ITEMFLAG_COMPACTSAVE, 0, 0, 0, 0, 1);
        tExpected.Put(Code("gld"), 32)
            .Put(tCase.nSizeBit, 1)
            .Put(tCase.nGold, tCase.nSizeBit ? 32 : 12)
            .Put(0, 1);
        const std::vector<uint8_t> vBytes = Write(hGold, true);
        EXPECT_EQ(vBytes, tExpected.Bytes());

        HUNIT hRead = Blank();
        const SREAD tRead = Read(hRead, vBytes, true);
        EXPECT_EQ(tRead.nError, 0);
        EXPECT_EQ(tRead.nBytes, vBytes.size());
        // The count was -5 before the call, so the reader does report 0 for a compact item.
        EXPECT_EQ(tRead.nSocketed, 0);
        EXPECT_EQ(UnitGetClass(hRead), ItemIndex("gld"));
        EXPECT_EQ(StatsGetUnitStat(hRead, STAT_GOLD, 0), tCase.nGold);
        // The compact form carries neither quality nor level, so normal and 1 are what the reader
        // fills in.
        EXPECT_EQ(ITEMSGetItemQuality(hRead), ITEMQUALITY_NORMAL);
        EXPECT_EQ(ITEMSGetItemLevel(hRead), 1);
        EXPECT_EQ(ITEMSGetItemFlags(hRead), kStreamed | ITEMFLAG_COMPACTSAVE);
        EXPECT_EQ(ITEMSGetInvPage(hRead), 0);
    }
}

TEST_F(ItemsStreamTest, ItemLevelAboveNinetyNineIsWrittenAsNinetyNine)
{
    HUNIT hRing = Item("rin");
    ITEMSSetItemFlag(hRing, ITEMFLAG_IDENTIFIED, 1);
    // The level field has seven bits and could hold 127, but the writer stops at 99, so 150
    // becomes 99 both in the bytes and after reading.
    ITEMSSetItemLevel(hRing, 150);
    hRing->dwInitSeed = 0x12345678;
    hRing->ptStaticPath->nX = 7;
    hRing->ptStaticPath->nY = 2;
    Packer tExpected;
    PutHead(tExpected, true, kStreamed | ITEMFLAG_IDENTIFIED, 0, 0, 7, 2, 1);
    // In the save form the 32-bit seed stands between the three bits after the code and the level.
    // The network layouts below go straight to the level.
    tExpected.Put(Code("rin"), 32).Put(0, 3).Put(0x12345678, 32).Put(99, 7).Put(ITEMQUALITY_NORMAL, 4);
    // Three single flag bits, all clear, then the end id. The item has no modifiers, yet the list
    // is still closed.
    tExpected.Put(0, 1).Put(0, 1).Put(0, 1).Put(kEnd, 9);
    const std::vector<uint8_t> vBytes = Write(hRing, true);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, vBytes, true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    EXPECT_EQ(tRead.nSocketed, 0);
    EXPECT_EQ(ITEMSGetItemLevel(hRead), 99);
    EXPECT_EQ(hRead->dwInitSeed, 0x12345678u);
    EXPECT_EQ(UnitGetPosX(hRead), 7);
    EXPECT_EQ(UnitGetPosY(hRead), 2);
    // The empty list in the stream still creates a list on the item, so null and empty are checked
    // apart here.
    EXPECT_NE(BaseList(hRead), nullptr);
    EXPECT_TRUE(Entries(BaseList(hRead)).empty());
}

TEST_F(ItemsStreamTest, ItemLevelZeroReadsBackAsOne)
{
    Packer tBits;
    // Built by hand, so that the level field can be 0 whatever the writer would do with such a
    // level. The reader raises it to 1.
    PutHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
    tBits.Put(Code("rin"), 32).Put(0, 3).Put(1, 32).Put(0, 7).Put(ITEMQUALITY_NORMAL, 4);
    tBits.Put(0, 1).Put(0, 1).Put(0, 1).Put(kEnd, 9);
    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, tBits.Bytes(), true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(ITEMSGetItemLevel(hRead), 1);
}

TEST_F(ItemsStreamTest, ItemOnNoPageWritesPageZeroAndReadsNoPage)
{
    HUNIT hRing = Item("rin");
    ITEMSSetInvPage(hRing, ITEMS_NO_PAGE);
    ITEMSSetBodyLocation(hRing, INVBODYLOC_RRIN);
    Packer tExpected;
    PutHead(tExpected, false, kStreamed, 0, INVBODYLOC_RRIN, 0, 0, 0);
    // The network form of an unidentified ring: no seed, one flag bit fewer than the save form,
    // and no stat list or end id behind it.
    tExpected.Put(Code("rin"), 32).Put(0, 3).Put(1, 7).Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1);
    const std::vector<uint8_t> vBytes = Write(hRing, false);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = Blank();
    // Set to a real page beforehand, so the check below proves that page field 0 overwrites it
    // with no page.
    ITEMSSetInvPage(hRead, 2);
    const SREAD tRead = Read(hRead, vBytes, false);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    EXPECT_EQ(ITEMSGetInvPage(hRead), ITEMS_NO_PAGE);
    EXPECT_EQ(ITEMSGetBodyLocation(hRead), INVBODYLOC_RRIN);
}

TEST_F(ItemsStreamTest, WorldPositionAboveSixteenBitsIsClamped)
{
    HUNIT hRing = Item("rin");
    // In mode 3 the position is a pair of 16-bit world coordinates, which replace the body
    // location, cell and page fields.
    hRing->nMode = 3;
    hRing->ptStaticPath->nX = 70000;
    hRing->ptStaticPath->nY = 5;
    Packer tExpected;
    // 70000 doesn't fit in 16 bits and is written as 65535. Cutting it to its low bits would give
    // 4464, a wrong but plausible place.
    tExpected.Put(kStreamed, 32).Put(0, 10).Put(3, 3).Put(65535, 16).Put(5, 16);
    tExpected.Put(Code("rin"), 32).Put(0, 3).Put(1, 7).Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1);
    const std::vector<uint8_t> vBytes = Write(hRing, false);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = Blank();
    EXPECT_EQ(Read(hRead, vBytes, false).nError, 0);
    EXPECT_EQ(UnitGetMode(hRead), 3);
    EXPECT_EQ(UnitGetPosX(hRead), 65535);
    EXPECT_EQ(UnitGetPosY(hRead), 5);
    // Not in the stream: the reader sets the frame of an item read in mode 3 to 16 * 256 = 4096.
    EXPECT_EQ(hRead->nAnimFrame, 16 * 256);
}

TEST_F(ItemsStreamTest, SimpleItemWritesPositionAndNormalCode)
{
    HUNIT hSword = Item("lsd");
    // Ethereal, unique and level 40 are set so that the checks below can show that the simple form
    // drops them.
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED | ITEMFLAG_ETHEREAL, 1);
    ITEMSSetItemQuality(hSword, ITEMQUALITY_UNIQUE);
    ITEMSSetItemLevel(hSword, 40);
    ITEMSSetBodyLocation(hSword, INVBODYLOC_RARM);
    ITEMSSetInvPage(hSword, ITEMS_NO_PAGE);
    Packer tExpected;
    // The head and the code are the whole simple form. The ethereal flag is missing from the
    // written flags, and the simple flag is added to tell the reader to stop after the code.
    PutHead(tExpected, false, kStreamed | ITEMFLAG_IDENTIFIED | ITEMFLAG_SIMPLE, 0, INVBODYLOC_RARM, 0, 0, 0);
    tExpected.Put(Code("lsd"), 32);
    const std::vector<uint8_t> vBytes = Write(hSword, false, false, true);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, vBytes, false, 96, -5);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    // Still the caller's start value: the reader doesn't touch the socket count for a simple item.
    EXPECT_EQ(tRead.nSocketed, -5);
    EXPECT_EQ(UnitGetClass(hRead), ItemIndex("lsd"));
    // With no quality in the stream the reader settles on low quality and level 1, unlike the
    // normal quality it gives a compact item. It also takes the simple flag off again.
    EXPECT_EQ(ITEMSGetItemQuality(hRead), ITEMQUALITY_LOW);
    EXPECT_EQ(ITEMSGetItemLevel(hRead), 1);
    EXPECT_EQ(ITEMSGetItemFlags(hRead), kStreamed | ITEMFLAG_IDENTIFIED);
    EXPECT_EQ(ITEMSGetBodyLocation(hRead), INVBODYLOC_RARM);
}

// A rare socketed helm, not identified, in the network form: no rare names,
// the six slots, the socket flag hidden and, since the reader decides from
// the flags it sees, no socket count and no lists.
TEST_F(ItemsStreamTest, RareUnidentifiedItemInTheNetworkForm)
{
    HUNIT hCap = Item("cap");
    ITEMSSetItemQuality(hCap, ITEMQUALITY_RARE);
    ITEMSSetItemLevel(hCap, 30);
    ITEMSSetItemFlag(hCap, ITEMFLAG_SOCKETED, 1);
    ITEMSSetRarePrefix(hCap, 3);
    ITEMSSetRareSuffix(hCap, 4);
    // Slot 0 gets a prefix and a suffix, slot 1 only a suffix and slot 2 only a prefix, so both
    // values of the presence bits occur on both sides.
    ITEMSSetMagicPrefix(hCap, static_cast<uint16_t>(S() + 2), 0);
    ITEMSSetMagicSuffix(hCap, 4, 0);
    ITEMSSetMagicSuffix(hCap, 5, 1);
    ITEMSSetMagicPrefix(hCap, static_cast<uint16_t>(S() + 1), 2);
    StatsSetUnitStat(hCap, STAT_DEFENSE, 5, 0);
    StatsSetUnitStat(hCap, STAT_MAXDURABILITY, 12, 0);
    StatsSetUnitStat(hCap, 72, 10, 0);
    StatsSetUnitStat(hCap, 194, 2, 0);
    StatsSetListStat(List(hCap, 0, 0x40), 39, 20, 0);

    Packer tExpected;
    // The flags are written without the socket flag, although the item has it. The reader sees
    // only these flags.
    PutHead(tExpected, false, kStreamed, 0, 0, 0, 0, 1);
    tExpected.Put(Code("cap"), 32).Put(0, 3).Put(30, 7).Put(ITEMQUALITY_RARE, 4).Put(0, 1).Put(0, 1);
    // Each slot is a presence bit and, if set, an 11-bit id, first for the prefix and then for the
    // suffix. A prefix is written relative to the first prefix row, so S() + 2 becomes 2; a suffix
    // id is written as it is.
    tExpected.Put(1, 1).Put(2, 11).Put(1, 1).Put(4, 11);
    tExpected.Put(0, 1).Put(1, 1).Put(5, 11);
    tExpected.Put(1, 1).Put(1, 11).Put(0, 1);
    // Defense is stored with 10 added: 5 becomes 15 in 11 bits. Maximum durability takes 8 bits
    // and current durability (stat 72) takes 9.
    tExpected.Put(5 + 10, 11).Put(12, 8).Put(10, 9);
    const std::vector<uint8_t> vBytes = Write(hCap, false);
    EXPECT_EQ(vBytes, tExpected.Bytes());

    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, vBytes, false);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    EXPECT_EQ(ITEMSGetItemQuality(hRead), ITEMQUALITY_RARE);
    EXPECT_EQ(ITEMSGetItemLevel(hRead), 30);
    // The rare names 3 and 4 set above aren't carried for an unidentified item, so the prefix
    // reads as 0.
    EXPECT_EQ(ITEMSGetRarePrefix(hRead), 0);
    EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 0), S() + 2);
    EXPECT_EQ(ITEMSGetMagicSuffix(hRead, 0), 4);
    EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 1), 0);
    EXPECT_EQ(ITEMSGetMagicSuffix(hRead, 1), 5);
    EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 2), S() + 1);
    EXPECT_EQ(ITEMSGetMagicSuffix(hRead, 2), 0);
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_DEFENSE, 0), 5);
    EXPECT_EQ(StatsGetUnitStat(hRead, STAT_MAXDURABILITY, 0), 12);
    EXPECT_EQ(StatsGetUnitStat(hRead, 72, 0), 10);
    EXPECT_EQ(ITEMSCheckItemFlag(hRead, ITEMFLAG_SOCKETED, __LINE__, __FILE__), 0u);
    EXPECT_EQ(StatsGetUnitStat(hRead, 194, 0), 0);
    EXPECT_EQ(BaseList(hRead), nullptr);
}

// The stat groups of a magic sword: a follower equal to the value written
// after its leader is not written again; without its leader it is an entry
// of its own.
TEST_F(ItemsStreamTest, StatGroupsAreWrittenOnceAndReadBack)
{
    struct SCASE
    {
        int32_t nMaxPercent; // stat 17
        int32_t nMinPercent; // stat 18
    };
    // In the first case stat 17 leads and 18 follows it. In the second 17 is 0, so 18 has no
    // leader.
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
        StatsSetUnitStat(hSword, STAT_MAXDURABILITY, 30, 0);
        StatsSetUnitStat(hSword, 72, 25, 0);
        SSTATLIST* ptList = List(hSword, 0, 0x40);
        StatsSetListStat(ptList, 17, tCase.nMaxPercent, 0);
        StatsSetListStat(ptList, 18, tCase.nMinPercent, 0);
        StatsSetListStat(ptList, 39, 20, 0);
        StatsSetListStat(ptList, 48, 5, 0);
        StatsSetListStat(ptList, 49, 10, 0);
        StatsSetListStat(ptList, 83, 1, 2);

        Packer tExpected;
        PutHead(tExpected, true, kStreamed | ITEMFLAG_IDENTIFIED, 0, 0, 0, 0, 1);
        tExpected.Put(Code("lsd"), 32)
            .Put(0, 3)
            .Put(7, 32)
            .Put(10, 7)
            .Put(ITEMQUALITY_MAGIC, 4)
            .Put(0, 1)
            .Put(0, 1);
        // Prefix and suffix of a magic item are plain 11-bit fields without presence bits. A clear
        // bit for the owner data follows, then the two durabilities; a sword has no defense field.
        tExpected.Put(3, 11).Put(2, 11).Put(0, 1).Put(30, 8).Put(25, 9);
        if (tCase.nMaxPercent != 0)
        {
            // One id and two values: the entry of stat 17 carries the value of 18 right behind its
            // own, so id 18 doesn't appear.
            tExpected.Put(17, 9).Put(tCase.nMaxPercent, 9).Put(tCase.nMinPercent, 9);
        }
        else
        {
            tExpected.Put(18, 9).Put(tCase.nMinPercent, 9);
        }
        // Stat 39 is stored with 50 added, so 20 is written as 70. The addition lets negative
        // values fit in an unsigned field.
        tExpected.Put(39, 9).Put(20 + 50, 8);
        // Another pair: id 48 is written once, followed by its own value in 8 bits and that of
        // stat 49 in 9.
        tExpected.Put(48, 9).Put(5, 8).Put(10, 9);
        // A stat with a parameter writes the parameter, 2, before the value, 1.
        tExpected.Put(83, 9).Put(2, 3).Put(1, 3);
        tExpected.Put(kEnd, 9);
        const std::vector<uint8_t> vBytes = Write(hSword, true);
        EXPECT_EQ(vBytes, tExpected.Bytes());

        HUNIT hRead = Blank();
        const SREAD tRead = Read(hRead, vBytes, true);
        EXPECT_EQ(tRead.nError, 0);
        EXPECT_EQ(tRead.nBytes, vBytes.size());
        EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 0), S() + 3);
        EXPECT_EQ(ITEMSGetMagicSuffix(hRead, 0), 2);
        EXPECT_EQ(StatsGetUnitStat(hRead, STAT_MAXDURABILITY, 0), 30);
        EXPECT_EQ(StatsGetUnitStat(hRead, 72, 0), 25);
        // Weapon damage isn't in the stream. The reader takes it from the item's base row.
        EXPECT_EQ(StatsGetUnitBaseStat(hRead, STAT_MAXDAMAGE, 0),
                  DataTablesGetItemStats(ItemIndex("lsd"))->nMaxDam);
        EXPECT_EQ(Entries(BaseList(hRead)), Entries(ptList));
    }
}

// ---------------------------------------------------------------------------
// Older stream versions
// ---------------------------------------------------------------------------

// What each stream version changes, from the conversion rules.
struct SVERSIONRULE
{
    int nVersion;
    int nPrefixShift; // prefix id = field + S - shift
    int nAutoRule;    // 0 dropped, 1 field + 1 + S + P, 2 field + S + P
    // Set where the affix fields of rare slots are written one lower than the id and the reader
    // adds 1. The field of a magic item isn't covered by this.
    bool bRarePlusOne;
    // From version 87 a bit tells whether two 32-bit owner words follow. Earlier streams don't
    // have even that bit.
    bool bOwnerData;
    // One more 32-bit word behind the owner words, from version 94 and only when the owner words
    // are there.
    bool bReservedWord;
    // The width of current durability. Maximum durability takes 8 bits in every version listed.
    int nDurabilityBits;
    int nQuantityBits;
    // Five bits telling which set bonus lists follow the base list. Without them an item has the
    // base list only.
    bool bSetMask;
    bool bSetItemsRow; // the set field is a setitems row (else a sets row)
};

// One row for each version from 72 to 96. The prefix shift doesn't change in one direction: it is
// 661 in 72 and 73, 0 from 74 to 79 and 661 again from 80, so a range can't be closed by looking
// at its ends.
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

TEST_F(ItemsStreamTest, OlderVersionsConvertAsTheirRulesSay)
{
    const int32_t nS = S();
    const int32_t nP = P();
    for (const SVERSIONRULE& tRule : kVersionRules)
    {
        SCOPED_TRACE(tRule.nVersion);
        // Taken off the rare affix fields written below, so that the ids expected after reading
        // are the same for all versions.
        const int nPlus = tRule.bRarePlusOne ? 1 : 0;
        // Writes nothing at all before version 87, since even a clear presence bit would shift
        // every later field.
        const auto sPutOwnerData = [&](Packer& tBits)
        {
            if (tRule.bOwnerData)
            {
                tBits.Put(1, 1).Put(0xA1, 32).Put(0xB2, 32);
                if (tRule.bReservedWord)
                {
                    tBits.Put(0, 32);
                }
            }
        };

        // A rare helm: the first prefix row and suffix 3 in slot 0, auto affix field 2.
        Packer tRare;
        PutHead(tRare, true, kStreamed, 0, 0, 0, 0, 1);
        tRare.Put(Code("cap"), 32).Put(0, 3).Put(5, 32).Put(20, 7).Put(ITEMQUALITY_RARE, 4).Put(0, 1);
        // The automatic affix with its presence bit, then the two rare names in 8 bits each. The
        // names come before the six affix slots.
        tRare.Put(1, 1).Put(2, 11).Put(6, 8).Put(7, 8);
        // The inverse of the reader's conversion. In version 88 the prefix field is 1 + 729 - 1 =
        // 729, which reads back as 729 + 1 + S - 729 = S + 1. In version 96 it is simply 1.
        tRare.Put(1, 1).Put(1 + tRule.nPrefixShift - nPlus, 11).Put(1, 1).Put(3 - nPlus, 11);
        tRare.Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1);
        sPutOwnerData(tRare);
        // The durability value 11 fits in 8 and in 9 bits, so a wrong width shows up in the fields
        // behind it and in the byte count.
        tRare.Put(8 + 10, 11).Put(12, 8).Put(11, tRule.nDurabilityBits);
        tRare.Put(39, 9).Put(30 + 50, 8).Put(kEnd, 9);
        HUNIT hRare = Blank();
        const SREAD tRareRead = Read(hRare, tRare.Bytes(), true, tRule.nVersion);
        EXPECT_EQ(tRareRead.nError, 0);
        EXPECT_EQ(tRareRead.nBytes, tRare.Bytes().size());
        EXPECT_EQ(ITEMSGetMagicPrefix(hRare, 0), nS + 1);
        EXPECT_EQ(ITEMSGetMagicSuffix(hRare, 0), 3);
        // Indexed by nAutoRule. For the same field 2 the id is dropped, moved one further or taken
        // as it is, counted from behind the suffix and prefix rows.
        const int32_t anAuto[] = {0, 2 + 1 + nS + nP, 2 + nS + nP};
        EXPECT_EQ(ITEMSGetAutoAffix(hRare), anAuto[tRule.nAutoRule]);
        uint32_t dwDataA = 0;
        uint32_t dwDataB = 0;
        ITEMSGetOwnerData(hRare, &dwDataA, &dwDataB);
        // Versions without owner data must leave it at 0. Only the second word is compared.
        EXPECT_EQ(dwDataB, tRule.bOwnerData ? 0xB2u : 0u);
        EXPECT_EQ(StatsGetUnitStat(hRare, STAT_DEFENSE, 0), 8);
        EXPECT_EQ(StatsGetUnitStat(hRare, 72, 0), 11);
        EXPECT_EQ(StatsGetListStat(BaseList(hRare), 39, 0), 30);

        // Arrows: the quantity width.
        Packer tArrows;
        PutHead(tArrows, true, kStreamed, 0, 0, 0, 0, 1);
        tArrows.Put(Code("aqv"), 32)
            .Put(0, 3)
            .Put(5, 32)
            .Put(3, 7)
            .Put(ITEMQUALITY_NORMAL, 4)
            .Put(0, 1)
            .Put(0, 1);
        // Follows the presence bit rule of the version: a clear bit where the owner data exists,
        // and nothing before that.
        if (tRule.bOwnerData)
        {
            tArrows.Put(0, 1);
        }
        // 200 needs all 8 bits and fits in 9 as well, so one value serves both widths. The end id
        // right behind it would be misread if the width were wrong.
        tArrows.Put(200, tRule.nQuantityBits).Put(kEnd, 9);
        HUNIT hArrows = Blank();
        const SREAD tArrowsRead = Read(hArrows, tArrows.Bytes(), true, tRule.nVersion);
        EXPECT_EQ(tArrowsRead.nError, 0);
        EXPECT_EQ(tArrowsRead.nBytes, tArrows.Bytes().size());
        EXPECT_EQ(StatsGetUnitStat(hArrows, 70, 0), 200);

        // A set crown (setitems row 0, member of sets row 2) with one bonus list.
        Packer tSet;
        PutHead(tSet, true, kStreamed, 0, 0, 0, 0, 1);
        tSet.Put(Code("crn"), 32).Put(0, 3).Put(5, 32).Put(30, 7).Put(ITEMQUALITY_SET, 4).Put(0, 1).Put(0, 1);
        // Up to version 92 the field names the set, sets row 2; from 93 on it names the item,
        // setitems row 0. Both must end up as file index 0, so for the older field the reader has
        // to find the item within the set.
        tSet.Put(tRule.bSetItemsRow ? 0 : 2, 12);
        if (tRule.bOwnerData)
        {
            tSet.Put(0, 1);
        }
        tSet.Put(40 + 10, 11).Put(50, 8).Put(50, tRule.nDurabilityBits);
        if (tRule.bSetMask)
        {
            // Bit 0 alone: one bonus list follows, which the reader attaches under state 165.
            tSet.Put(0x1, 5);
        }
        tSet.Put(39, 9).Put(10 + 50, 8).Put(kEnd, 9);
        if (tRule.bSetMask)
        {
            // The bonus list comes after the end id of the base list and has an end id of its own.
            // Stat 41 is also stored with 50 added.
            tSet.Put(41, 9).Put(25 + 50, 8).Put(kEnd, 9);
        }
        HUNIT hSet = Blank();
        const SREAD tSetRead = Read(hSet, tSet.Bytes(), true, tRule.nVersion);
        EXPECT_EQ(tSetRead.nError, 0);
        EXPECT_EQ(tSetRead.nBytes, tSet.Bytes().size());
        EXPECT_EQ(ITEMSGetFileIndex(hSet), 0);
        SSTATLIST* ptBonus = StatsGetListByState(hSet, 165);
        if (tRule.bSetMask)
        {
            ASSERT_NE(ptBonus, nullptr);
            EXPECT_EQ(StatsGetListStat(ptBonus, 41, 0), 25);
            // Finding 25 in the list but 0 on the unit shows the bonus is kept without taking
            // effect.
            EXPECT_EQ(StatsGetUnitStat(hSet, 41, 0), 0); // stored lists never count
        }
        else
        {
            EXPECT_EQ(ptBonus, nullptr);
        }
    }
}

// The older stat forms: what one entry of the version stores.
TEST_F(ItemsStreamTest, OlderStatFormsAreStoredInTodaysStats)
{
    struct SCASE
    {
        int nVersion;
        // Each pair is a value and its width in bits, starting with the nine-bit stat id.
        std::vector<std::pair<uint64_t, int>> vFields; // the entries as written, end id added
        int nStat;
        int nParam;
        int32_t nValue;
    };
    // The packed parameters below depend on this table value, so the expected numbers are built
    // from it.
    const int32_t nParamBits = sgtDataTables.nStatParamBits;
    // Some old ids hold the parameter in the id itself: 85 becomes stat 83 with parameter 2.
    // Others pack several numbers in one field: for id 183, 6 in the low nine bits becomes the
    // parameter and 3 above them the value. Id 190 holds 7 = 2 * 3 + 1, which becomes the
    // parameter 2 * 8 + 1 = 17. For id 207, 5 and 9 are joined into 5 + 9 * 256 = 2309, from a
    // field of 30 bits in version 92 and 29 in version 73.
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
        PutHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
        tBits.Put(Code("rin"), 32)
            .Put(0, 3)
            .Put(5, 32)
            .Put(3, 7)
            .Put(ITEMQUALITY_NORMAL, 4)
            .Put(0, 1)
            .Put(0, 1);
        // The clear owner data bit, which exists from version 87. Leaving it out or adding it for
        // the wrong version would shift the stat ids by one bit.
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
        // The width of each old form is checked through the byte count, the converted value by the
        // next line.
        EXPECT_EQ(tRead.nBytes, tBits.Bytes().size());
        EXPECT_EQ(StatsGetListStat(BaseList(hRead), tCase.nStat, tCase.nParam), tCase.nValue);
    }
}

// ---------------------------------------------------------------------------
// Malformed input
// ---------------------------------------------------------------------------

TEST_F(ItemsStreamTest, MalformedItemsAreRefused)
{
    // The part all ring cases share, up to the level. Each case continues with the quality, so it
    // can break one field and keep the rest well formed.
    const auto sRingHead = [](Packer& tBits, uint32_t dwFlags)
    {
        PutHead(tBits, true, kStreamed | dwFlags, 0, 0, 0, 0, 1);
        tBits.Put(Code("rin"), 32).Put(0, 3).Put(5, 32).Put(3, 7);
    };
    struct SCASE
    {
        // Shown in the trace when a case fails.
        const char* szName;
        std::function<void(Packer&)> pfnBuild;
    };
    const std::vector<SCASE> vCases = {
        {"two stat ids 0 in a row",
         [&](Packer& tBits)
         {
             sRingHead(tBits, 0);
             tBits.Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1).Put(0, 1);
             // Id 0 is a valid stat, and one entry of it would be read. The second in a row is
             // what makes the item malformed; a run of zero bits looks like this.
             tBits.Put(0, 9).Put(40, 8).Put(0, 9).Put(40, 8).Put(kEnd, 9);
         }},
        {"a name without its terminator",
         [&](Packer& tBits)
         {
             sRingHead(tBits, ITEMFLAG_NAMED);
             tBits.Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1);
             // Sixteen characters leave no place for the terminator where the reader needs one,
             // since a name has at most fifteen. The terminator written after them comes too late.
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
             // Qualities run from 1 to 9. This case and the next take the values just outside.
             tBits.Put(0, 4).Put(0, 1).Put(0, 1).Put(0, 1).Put(kEnd, 9);
         }},
        {"quality 10",
         [&](Packer& tBits)
         {
             sRingHead(tBits, 0);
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
             // 4000 fits in the 12-bit field, so the width doesn't stop it; the reader must
             // compare it with the table's row count.
             tBits.Put(ITEMQUALITY_SET, 4).Put(0, 1).Put(0, 1).Put(4000, 12).Put(0, 1).Put(0, 5).Put(kEnd, 9);
         }},
        {"an unknown code of a compact item",
         [&](Packer& tBits)
         {
             // A compact item has no quality or lists that could fail, so the code lookup itself
             // has to refuse it.
             PutHead(tBits, true, kStreamed | ITEMFLAG_COMPACTSAVE, 0, 0, 0, 0, 1);
             tBits.Put(Code("zzz"), 32).Put(0, 1);
         }},
        {"an ear of magic quality",
         [&](Packer& tBits)
         {
             sRingHead(tBits, ITEMFLAG_EAR);
             // The affix fields of a magic item are supplied, so the stream is complete and only
             // the combination of ear and quality is wrong.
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
        // Even on failure the reported length stays within the data, so a caller that adds it to
        // an offset doesn't leave the buffer.
        EXPECT_LE(tRead.nBytes, tBits.Bytes().size());
        // The name must be terminated within its array whatever the input was, above all in the
        // case of the overlong name.
        EXPECT_LT(std::strlen(ITEMSGetOwnerName(hRead)), static_cast<size_t>(ITEMS_OWNER_NAME_SIZE));
    }
}

// The rune word field goes to magic prefix slot 0 whatever the quality (here
// 0xFFFF: no socketed runes form a word), and the item is written again to
// the same bytes: the slot is not written as an affix.
TEST_F(ItemsStreamTest, RuneWordFieldTakesPrefixSlotZeroOfEveryQuality)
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
        // Set and unique items need a valid table row in the stream. For the other qualities the
        // value doesn't matter here.
        ITEMSSetFileIndex(hItem, 0);
        // An ordinary prefix id, set to show that it doesn't come back: after reading, slot 0
        // holds 0xFFFF for all the qualities listed.
        ITEMSSetMagicPrefix(hItem, static_cast<uint16_t>(S() + 2), 0);
        const std::vector<uint8_t> vBytes = Write(hItem, true);
        ASSERT_FALSE(vBytes.empty());
        HUNIT hRead = Blank();
        const SREAD tRead = Read(hRead, vBytes, true);
        EXPECT_EQ(tRead.nError, 0);
        EXPECT_EQ(tRead.nBytes, vBytes.size());
        EXPECT_EQ(ITEMSGetMagicPrefix(hRead, 0), 0xFFFF);
        // The second write starts from 0xFFFF in slot 0 and not from S() + 2. Equal bytes prove
        // that the slot's content doesn't reach the stream.
        EXPECT_EQ(Write(hRead, true), vBytes);
    }
}

// A weapon's damage comes from its base row (hand axe: 3 to 6, no two-handed
// columns): low quality takes 3/4 with floors of 1 and 2, also for a column
// of 0; ethereal then takes 3/2.
TEST_F(ItemsStreamTest, WeaponDamageFollowsQualityAndEthereal)
{
    struct SCASE
    {
        int32_t nQuality;
        bool bEthereal;
        std::array<int32_t, 4> anDamage; // stats 21 to 24
    };
    // Integer division throughout. Low quality: 3 * 3 / 4 = 2 and 6 * 3 / 4 = 4, while the two
    // zero columns rise to 1 and 2. Ethereal on top of that: 2 * 3 / 2 = 3, 4 * 3 / 2 = 6, 1 * 3 /
    // 2 = 1 and 2 * 3 / 2 = 3. The order matters, because each step rounds down.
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
        // Low quality needs a file index in its own range, so it is set for all cases.
        ITEMSSetFileIndex(hAxe, 0);
        ITEMSSetItemFlag(hAxe, ITEMFLAG_ETHEREAL, tCase.bEthereal ? 1 : 0);
        HUNIT hRead = Blank();
        EXPECT_EQ(Read(hRead, Write(hAxe, true), true).nError, 0);
        for (int nStat = 0; nStat < 4; ++nStat)
        {
            // The damage stats were not set on the axe before writing, so the values come from the
            // reader's own calculation.
            EXPECT_EQ(StatsGetUnitBaseStat(hRead, 21 + nStat, 0), tCase.anDamage[nStat])
                << "stat " << 21 + nStat;
        }
    }
}

// The joined magic affix list with more suffix rows (copies of the first) in
// front of the bundled prefixes and automatic affixes, restored at the end:
// the older prefix offsets assume more suffixes than the bundled tables hold.
class ScopedSuffixRows
{
public:
    // The descriptor is copied before anything is changed. The copy's pointers still lead to the
    // bundled rows, which are the source of the new list and the state to return to.
    explicit ScopedSuffixRows(int nSuffixes) : m_tSaved(*DataTablesGetMagicAffixDesc())
    {
        m_vRows.assign(static_cast<size_t>(nSuffixes), m_tSaved.ptSuffix[0]);
        // From the first prefix to the end of the joined list, so the automatic affixes come along
        // and keep their order.
        m_vRows.insert(m_vRows.end(), m_tSaved.ptPrefix, m_tSaved.ptItemMods + m_tSaved.nItemMods);
        SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
        ptDesc->nItemMods = static_cast<int32_t>(m_vRows.size());
        // The pointers are taken only after both fills, since growing the vector can move its
        // rows. From here on the vector must keep its size.
        ptDesc->ptItemMods = m_vRows.data();
        ptDesc->ptSuffix = m_vRows.data();
        ptDesc->ptPrefix = m_vRows.data() + nSuffixes;
        // Keeps the distance between prefixes and automatic affixes, so P() is the same as before
        // and only S() changes.
        ptDesc->ptAutoMagic = ptDesc->ptPrefix + (m_tSaved.ptAutoMagic - m_tSaved.ptPrefix);
    }
    // The body runs before the members are destroyed, so the table stops pointing at m_vRows
    // before its memory goes.
    ~ScopedSuffixRows() { *DataTablesGetMagicAffixDesc() = m_tSaved; }
    ScopedSuffixRows(const ScopedSuffixRows&) = delete;
    ScopedSuffixRows& operator=(const ScopedSuffixRows&) = delete;

private:
    // A copy of the pointers and the count, not of the rows.
    SMAGICITEMMODSDATATBLDESC m_tSaved;
    std::vector<SMAGICITEMMODS> m_vRows;
};

// A magic prefix field becomes field + the version's offset. What an older
// offset maps below the prefix rows is kept as mapped; an id that is no magic
// suffix or prefix row is refused.
TEST_F(ItemsStreamTest, MagicPrefixFieldsMapByVersion)
{
    // With 40 suffix rows the older offsets can map a field onto a suffix id. With too few rows
    // such a field would fall to 0 or below and be refused.
    constexpr int32_t nS = 40;
    const ScopedSuffixRows tRows(nS);
    const int32_t nP = P();
    struct SCASE
    {
        int nVersion;
        uint32_t dwField;
        int32_t nId; // 0: the item is refused
    };
    // Version 88 with field 700 gives 700 - 729 + 40 = 11, a suffix id that is kept as it is.
    // Field 730 gives 41, the first prefix, and 729 + P gives the last one; one more is refused.
    // Field 10 gives -679 and is refused too. Version 83 with field 644 gives 644 - 674 + 40 = 10,
    // and version 96 adds only the 40.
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
        PutHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
        tBits.Put(Code("rin"), 32)
            .Put(0, 3)
            .Put(5, 32)
            .Put(3, 7)
            .Put(ITEMQUALITY_MAGIC, 4)
            .Put(0, 1)
            .Put(0, 1);
        // The prefix field under test, then an empty suffix.
        tBits.Put(tCase.dwField, 11).Put(0, 11);
        if (tCase.nVersion >= 87)
        {
            tBits.Put(0, 1);
        }
        tBits.Put(kEnd, 9);
        HUNIT hRead = Blank();
        const SREAD tRead = Read(hRead, tBits.Bytes(), true, tCase.nVersion);
        EXPECT_EQ(tRead.nError, tCase.nId == 0 ? 1 : 0);
        // The content of a refused item isn't specified here, so nothing more is checked.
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
        // Ids above 40 are prefix rows and survive. The ids 11 and 10 from the older versions lie
        // among the suffixes and come back as 0.
        EXPECT_EQ(ITEMSGetMagicPrefix(hAgain, 0), tCase.nId > nS ? tCase.nId : 0);
    }
}

// A stat of the widest shift and save add: the value less the save add,
// shifted, is kept to its low 32 bits.
TEST_F(ItemsStreamTest, AStatOfTheWidestShiftAndSaveAddReadsWithinThirtyTwoBits)
{
    // Stat 39 is changed through the scoped row, so the other tests keep the bundled layout in
    // which it has 8 bits and 50 added.
    ScopedRow<SSTATSDESC> tRow(&sgtDataTables.ptStatsDesc[39]);
    tRow->nValShift = 31;
    tRow->nSaveAdd = INT32_MIN;
    tRow->nSaveBits = 32;
    tRow->nSaveParamBits = 0;
    Packer tBits;
    PutHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
    tBits.Put(Code("rin"), 32).Put(0, 3).Put(5, 32).Put(3, 7).Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1);
    // The field of all ones less the save add of -2^31 has 0x7FFFFFFF as its low 32 bits. Shifted
    // left by 31, only its lowest bit stays within 32 bits and lands in bit 31, which is
    // INT32_MIN. The shift therefore has to be done in a type where losing the high bits is well
    // defined.
    tBits.Put(0, 1).Put(39, 9).Put(0xFFFFFFFF, 32).Put(kEnd, 9);
    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, tBits.Bytes(), true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, tBits.Bytes().size());
    EXPECT_EQ(StatsGetListStat(BaseList(hRead), 39, 0), INT32_MIN);
}

// A stat id beyond the stat table ends its list without refusing the item.
TEST_F(ItemsStreamTest, AnUnknownStatIdEndsItsList)
{
    Packer tBits;
    PutHead(tBits, true, kStreamed, 0, 0, 0, 0, 1);
    tBits.Put(Code("rin"), 32).Put(0, 3).Put(5, 32).Put(3, 7).Put(ITEMQUALITY_NORMAL, 4).Put(0, 1).Put(0, 1);
    // Stat 39 holds 60 - 50 = 10. Then comes id 500, which isn't the end id 511, and no end id
    // follows it. The entry read before the unknown id must stay.
    tBits.Put(0, 1).Put(39, 9).Put(60, 8).Put(500, 9);
    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, tBits.Bytes(), true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(StatsGetListStat(BaseList(hRead), 39, 0), 10);
}

TEST_F(ItemsStreamTest, AWrongMarkerOrVersionReadsNothing)
{
    HUNIT hRing = Item("rin");
    std::vector<uint8_t> vBytes = Write(hRing, true);
    // The versions next to the supported range of 72 to 96 on either side.
    for (int32_t nVersion : {71, 97})
    {
        EXPECT_EQ(Read(Blank(), vBytes, true, nVersion).nBytes, 0u);
        EXPECT_EQ(Read(Blank(), vBytes, true, nVersion).nError, 1);
    }
    // One changed bit in the second marker byte. The rest of the item is still valid, so the
    // marker alone causes the refusal.
    vBytes[1] ^= 0x01;
    const SREAD tRead = Read(Blank(), vBytes, true);
    EXPECT_EQ(tRead.nBytes, 0u);
    EXPECT_EQ(tRead.nError, 1);
    // No data at all must give an error in both forms. The network form has no marker to miss, so
    // there the length has to be noticed.
    EXPECT_EQ(Read(Blank(), {}, true).nError, 1);
    EXPECT_EQ(Read(Blank(), {}, false).nError, 1);
}

TEST_F(ItemsStreamTest, ABufferOneByteShortIsRefused)
{
    HUNIT hSword = Item("lsd");
    ITEMSSetItemQuality(hSword, ITEMQUALITY_MAGIC);
    // Identified, so that the network form carries the modifier list too and both forms end in a
    // stat list.
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicPrefix(hSword, static_cast<uint16_t>(S() + 1), 0);
    StatsSetListStat(List(hSword, 0, 0x40), 39, 20, 0);
    for (bool bSave : {true, false})
    {
        std::vector<uint8_t> vBytes = Write(hSword, bSave);
        ASSERT_FALSE(vBytes.empty());
        // The full bytes are read first, which proves that the failure below comes from the
        // missing byte.
        EXPECT_EQ(Read(Blank(), vBytes, bSave).nError, 0);
        vBytes.pop_back();
        const SREAD tRead = Read(Blank(), vBytes, bSave);
        EXPECT_EQ(tRead.nError, 1);
        // A truncated item reports all the data as consumed, so there is no rest a caller could
        // take for the next item.
        EXPECT_EQ(tRead.nBytes, vBytes.size());
    }
}

TEST_F(ItemsStreamTest, NamesKeepToFifteenCharacters)
{
    HUNIT hRing = Item("rin");
    ITEMSSetItemFlag(hRing, ITEMFLAG_NAMED | ITEMFLAG_IDENTIFIED, 1);
    // Exactly fifteen characters, the longest name: with the terminator it takes 16 * 7 = 112
    // bits. The refused name in MalformedItemsAreRefused has one more.
    ITEMSSetOwnerName(hRing, "Fifteen Chars!!");
    const std::vector<uint8_t> vBytes = Write(hRing, true);
    HUNIT hRead = Blank();
    EXPECT_EQ(Read(hRead, vBytes, true).nError, 0);
    EXPECT_STREQ(ITEMSGetOwnerName(hRead), "Fifteen Chars!!");
}

// Writing a quality the reader refuses would lose the item: the writer
// refuses instead and leaves item and buffer alone.
TEST_F(ItemsStreamTest, AnItemOfQualityOutsideOneToNineIsNotWritten)
{
    for (int32_t nQuality : {0, 10, -1})
    {
        SCOPED_TRACE(nQuality);
        HUNIT hRing = Item("rin");
        ITEMSSetItemQuality(hRing, nQuality);
        // A new capture in each round, so the count of 1 below belongs to this quality alone.
        katest::LogCapture tLog;
        // Filled with a pattern, because a write of zeros into a zeroed buffer wouldn't be
        // noticed.
        std::vector<uint8_t> vBuffer(64, 0xAB);
        EXPECT_EQ(ITEMSWriteToBitStream(hRing, vBuffer.data(), 64, 1, 1, 0), 0u);
        EXPECT_EQ(vBuffer, std::vector<uint8_t>(64, 0xAB));
        // The writer must not correct the bad quality on the item either.
        EXPECT_EQ(ITEMSGetItemQuality(hRing), nQuality);
        EXPECT_EQ(tLog.Count("outside 1..9"), 1u);
        // The compact and simple forms carry no quality.
        EXPECT_GT(ITEMSWriteToBitStream(hRing, vBuffer.data(), 64, 1, 1, 1), 0u);
    }
}

TEST_F(ItemsStreamTest, ABufferTooSmallWritesNothing)
{
    HUNIT hRing = Item("rin");
    const std::vector<uint8_t> vBytes = Write(hRing, true);
    // One byte less than the ring needs, the tightest size that must fail. The writer returns 0
    // and not a partial length.
    std::vector<uint8_t> vBuffer(vBytes.size() - 1);
    EXPECT_EQ(ITEMSWriteToBitStream(hRing, vBuffer.data(), static_cast<uint32_t>(vBuffer.size()), 1, 0, 0),
              0u);
    // With a size of 0 the missing buffer isn't touched, and the result is the same 0 as for a
    // short one.
    EXPECT_EQ(ITEMSWriteToBitStream(hRing, nullptr, 0, 1, 0, 0), 0u);
}

TEST_F(ItemsStreamTest, WriterAssertsItsItem)
{
    // EXPECT_EXIT runs the call in a child process, which must end with code 255 and print a
    // message matching the last argument. The test process itself goes on.
    EXPECT_EXIT(ITEMSWriteToBitStream(nullptr, nullptr, 0, 1, 0, 0), ::testing::ExitedWithCode(255), "hItem");
    HUNIT hRing = Item("rin");
    // Far beyond the item table, so the lookup of the base row gives nothing. The buffer is
    // missing as well; the message shows that the item is checked first.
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
    // Runs after the common fields are set, so it can replace them.
    std::function<void(HUNIT)> pfnSetUp;
};

// Compares what the stream carries of two items.
void ExpectSameItem(HUNIT hWritten, HUNIT hRead, bool bSave)
{
    const SITEMDATA* ptA = ITEMSGetItemData(hWritten);
    const SITEMDATA* ptB = ITEMSGetItemData(hRead);
    // Taken from the item read back, since the writer decides on the compact form and the original
    // doesn't have the flag.
    const bool bCompact = (ptB->dwItemFlags & ITEMFLAG_COMPACTSAVE) != 0;
    EXPECT_EQ(UnitGetClass(hRead), UnitGetClass(hWritten));
    // The reader returns the original's flags with the streamed flag and, for compact items, the
    // compact flag added. No other difference is allowed.
    EXPECT_EQ(ptB->dwItemFlags, (ptA->dwItemFlags | kStreamed) | (bCompact ? ITEMFLAG_COMPACTSAVE : 0));
    EXPECT_EQ(ptB->wVersion, ptA->wVersion);
    EXPECT_EQ(ptB->nInvPage, ptA->nInvPage);
    EXPECT_EQ(ptB->nBodyLoc, ptA->nBodyLoc);
    EXPECT_STREQ(ptB->szOwnerName, ptA->szOwnerName);
    // Checked before the compact return below, because an ear's class and level are its content in
    // either form. For items that aren't ears the file index is compared further down.
    if ((ptA->dwItemFlags & ITEMFLAG_EAR) != 0)
    {
        EXPECT_EQ(ptB->nFileIndex, ptA->nFileIndex);
        EXPECT_EQ(ptB->nEarLevel, ptA->nEarLevel);
    }
    // The network form has no owner data, so a difference there is expected.
    if (bSave)
    {
        EXPECT_EQ(ptB->dwOwnerDataA, ptA->dwOwnerDataA);
        EXPECT_EQ(ptB->dwOwnerDataB, ptA->dwOwnerDataB);
    }
    // Unit stats that have a field of their own in the stream or that the item type gives. A stat
    // an item lacks reads as 0 on both sides.
    for (int nStat : {14, 31, 70, 72, 73, 194, 356})
    {
        EXPECT_EQ(StatsGetUnitStat(hRead, nStat, 0), StatsGetUnitStat(hWritten, nStat, 0))
            << "stat " << nStat;
    }
    // The compact form ends after these fields. Quality, affixes and lists would be the reader's
    // defaults and not the original's values.
    if (bCompact)
    {
        return;
    }
    // The seed too travels only in the save form.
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
    // The five states of the set bonus lists. Entries treats a missing list as empty, so a list
    // that appears on one side only is found as long as it has entries.
    for (int nState = 165; nState <= 169; ++nState)
    {
        EXPECT_EQ(Entries(StatsGetListByState(hRead, nState)), Entries(StatsGetListByState(hWritten, nState)))
            << "state " << nState;
    }
    // The rune word list, which has a state of its own next to the set bonuses.
    EXPECT_EQ(Entries(StatsGetListByState(hRead, 171)), Entries(StatsGetListByState(hWritten, 171)));
}

TEST_F(ItemsStreamTest, SaveAndNetworkFormsRoundTrip)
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
             StatsSetUnitStat(h, STAT_MAXDURABILITY, 40, 0);
             StatsSetUnitStat(h, 72, 33, 0);
             SSTATLIST* ptList = List(h, 0, 0x40);
             // Equal values for 17 and 18 go through the group form, as do the three stats 54 to
             // 56. Stat 195 covers a packed parameter, 6 * 64 + 3 = 387.
             StatsSetListStat(ptList, 17, 40, 0);
             StatsSetListStat(ptList, 18, 40, 0);
             StatsSetListStat(ptList, 54, 3, 0);
             StatsSetListStat(ptList, 55, 6, 0);
             StatsSetListStat(ptList, 56, 50, 0);
             StatsSetListStat(ptList, 195, 5, 6 * 64 + 3);
         }},
        {"set crown with bonus lists", "crn",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_SET);
             ITEMSSetFileIndex(h, 0);
             StatsSetUnitStat(h, STAT_DEFENSE, 33, 0);
             StatsSetUnitStat(h, STAT_MAXDURABILITY, 50, 0);
             StatsSetUnitStat(h, 72, 50, 0);
             StatsSetListStat(List(h, 0, 0x40), 39, 15, 0);
             StatsSetListStat(List(h, 165, 0x2040), 41, 10, 0);
             // State 166 is left out on purpose: the second list read must go to 167 and not to
             // the next free state.
             StatsSetListStat(List(h, 167, 0x2040), 43, 12, 0);
         }},
        {"unique sword", "lsd",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_UNIQUE);
             ITEMSSetFileIndex(h, 1);
             StatsSetListStat(List(h, 0, 0x40), 57, 10, 0);
             StatsSetListStat(BaseList(h), 58, 20, 0);
             StatsSetListStat(BaseList(h), 59, 30, 0);
             // The reader adds stat 326 with value 1 when it reads the group of 57 to 59. The
             // original has to hold it as well, or the lists would differ after reading.
             StatsSetListStat(BaseList(h), 326, 1, 0);
         }},
        {"rare socketed helm", "cap",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_RARE);
             // Replaces the common level 12.
             ITEMSSetItemLevel(h, 35);
             ITEMSSetItemFlag(h, ITEMFLAG_SOCKETED, 1);
             StatsSetUnitStat(h, 194, 2, 0);
             ITEMSSetRarePrefix(h, 2);
             ITEMSSetRareSuffix(h, 5);
             ITEMSSetAutoAffix(h, static_cast<uint16_t>(nS + nP + 2));
             // Slot 0 stays empty, slot 1 has only a prefix and slot 2 only a suffix, so the ids
             // must keep their slots and not move up.
             ITEMSSetMagicPrefix(h, static_cast<uint16_t>(nS + 1), 1);
             ITEMSSetMagicSuffix(h, 3, 2);
             StatsSetUnitStat(h, STAT_DEFENSE, 4, 0);
             StatsSetUnitStat(h, STAT_MAXDURABILITY, 12, 0);
             StatsSetUnitStat(h, 72, 1, 0);
         }},
        {"rune word sword", "lsd",
         [&](HUNIT h)
         {
             ITEMSSetItemFlag(h, ITEMFLAG_RUNEWORD, 1);
             ITEMSSetMagicPrefix(h, 0xFFFF, 0); // no socketed runes: no rune word found
             // The list of state 171 is separate from the base list. This item has no base list,
             // so each must be recognised without the other.
             StatsSetListStat(List(h, 171, 0x40), 48, 5, 0);
             StatsSetListStat(StatsGetListByState(h, 171), 49, 9, 0);
         }},
        {"ear", "ear",
         [&](HUNIT h)
         {
             // For an ear the file index travels in a three-bit field and the level in a field
             // separate from the item level.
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
             // The two words differ, so a swap would be noticed. They are compared in the save
             // form only.
             ITEMSSetOwnerData(h, 0x11223344, 0x55667788);
         }},
        {"charm with a prefix", "cm1",
         [&](HUNIT h) { ITEMSSetMagicPrefix(h, static_cast<uint16_t>(nS + 2), 0); }},
        {"charm with a suffix", "cm2", [&](HUNIT h) { ITEMSSetMagicSuffix(h, 5, 0); }},
        {"tome", "tbk",
         [&](HUNIT h)
         {
             ITEMSSetMagicSuffix(h, 1, 0);
             // The quantity, next to a suffix id that a tome carries although its quality is
             // normal.
             StatsSetUnitStat(h, 70, 17, 0);
         }},
        {"arrows", "aqv", [&](HUNIT h) { StatsSetUnitStat(h, 70, 300, 0); }},
        {"gold", "gld", [&](HUNIT h) { StatsSetUnitStat(h, STAT_GOLD, 123456, 0); }},
        {"low quality ethereal club", "clb",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_LOW);
             ITEMSSetFileIndex(h, 2);
             // Ethereal doesn't change the bytes of the damage, which isn't written. It is here as
             // a flag that must survive.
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
             ITEMSSetRarePrefix(h, 1);
             // Only one of the two rare names and a single suffix, so the empty fields around them
             // are covered.
             ITEMSSetMagicSuffix(h, 2, 0);
         }},
        {"rare-named ring", "rin",
         [&](HUNIT h)
         {
             ITEMSSetItemQuality(h, ITEMQUALITY_NAMED);
             ITEMSSetRarePrefix(h, 4);
             // Rare names without any affix.
             ITEMSSetRareSuffix(h, 6);
         }},
        {"rune", "r05", [&](HUNIT) {}},
    };
    for (const SROUNDTRIP& tItem : vItems)
    {
        // A new item for each form, so nothing the first write may have left on it reaches the
        // second.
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
            // The common fields above come first; see pfnSetUp.
            tItem.pfnSetUp(hItem);
            const std::vector<uint8_t> vBytes = Write(hItem, bSave, true);
            // Fatal, since an empty result would make the peek and the read below meaningless.
            ASSERT_FALSE(vBytes.empty());
            // The caller makes the unit of the class the header names (an
            // ear's own fields carry no code).
            SITEMSTREAMHEADER tHeader{};
            ASSERT_TRUE(ITEMSPeekBitStreamHeader(vBytes.data(), static_cast<uint32_t>(vBytes.size()), bSave,
                                                 &tHeader));
            HUNIT hRead = Blank();
            hRead->nClass = tHeader.nItemIndex;
            const SREAD tRead = Read(hRead, vBytes, bSave);
            EXPECT_EQ(tRead.nError, 0);
            EXPECT_EQ(tRead.nBytes, vBytes.size());
            // Compares only what the form carries. The next check covers the rest from the other
            // side, as the second write must not depend on anything that was lost.
            ExpectSameItem(hItem, hRead, bSave);
            // Written again, the item read back gives the same bytes.
            EXPECT_EQ(Write(hRead, bSave, true), vBytes);
        }
    }
}

TEST_F(ItemsStreamTest, CompactQuestItemKeepsItsDifficulty)
{
    ScopedRow tRow(katest::ItemRow("box"));
    // With this column set the item's row asks for the difficulty field. The scoped row confines
    // the change to this test.
    tRow->nQuestDiffCheck = 1;
    HUNIT hBox = Item("box");
    StatsSetListStat(List(hBox, 0, 0x40), 356, 2, 0);
    Packer tExpected;
    PutHead(tExpected, true, kStreamed | ITEMFLAG_COMPACTSAVE, 0, 0, 0, 0, 1);
    // The value 2 of stat 356 in two bits, between the code and the closing bit. Although it is
    // kept in the base list, it isn't written as a list entry.
    tExpected.Put(Code("box"), 32).Put(2, 2).Put(0, 1);
    const std::vector<uint8_t> vBytes = Write(hBox, true);
    EXPECT_EQ(vBytes, tExpected.Bytes());
    HUNIT hRead = Blank();
    EXPECT_EQ(Read(hRead, vBytes, true).nError, 0);
    EXPECT_EQ(StatsGetListStat(BaseList(hRead), 356, 0), 2);
    // Before version 93 the field is not there.
    HUNIT hOld = Blank();
    Packer tOld;
    PutHead(tOld, true, kStreamed | ITEMFLAG_COMPACTSAVE, 0, 0, 0, 0, 1);
    tOld.Put(Code("box"), 32).Put(0, 1);
    // Read as version 92, the same item without the two bits must use up exactly its bytes.
    const SREAD tRead = Read(hOld, tOld.Bytes(), true, 92);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, tOld.Bytes().size());
}

// A socketed item in the network form, not identified: its written flags hide
// the sockets, so the count is not written, and the next item starts right
// after it.
TEST_F(ItemsStreamTest, HiddenSocketsAreNeitherWrittenNorRead)
{
    HUNIT hCap = Item("cap");
    ITEMSSetItemQuality(hCap, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hCap, ITEMFLAG_SOCKETED, 1);
    StatsSetUnitStat(hCap, 194, 2, 0);
    // Written before the item is identified; the same item is identified and written again below,
    // so that is the only difference between the two.
    std::vector<uint8_t> vBytes = Write(hCap, false);
    HUNIT hRead = Blank();
    SREAD tRead = Read(hRead, vBytes, false);
    EXPECT_EQ(tRead.nError, 0);
    // Writer and reader must agree here: had only one of them handled the count, the length would
    // not match and the next item would start at the wrong place.
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    EXPECT_EQ(StatsGetUnitStat(hRead, 194, 0), 0);

    // Identified, the count travels and is kept.
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 1);
    vBytes = Write(hCap, false);
    hRead = Blank();
    tRead = Read(hRead, vBytes, false);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nBytes, vBytes.size());
    EXPECT_EQ(StatsGetUnitStat(hRead, 194, 0), 2);
    EXPECT_NE(ITEMSCheckItemFlag(hRead, ITEMFLAG_SOCKETED, __LINE__, __FILE__), 0u);
}

TEST_F(ItemsStreamTest, SocketedItemsFollowAtByteBoundaries)
{
    ScopedRow tRow(katest::ItemRow("lsd"));
    // The sword's row must allow an inventory before one is allocated for the sockets.
    tRow->nHasInv = 1;
    HUNIT hSword = Item("lsd");
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED | ITEMFLAG_SOCKETED, 1);
    StatsSetUnitStat(hSword, 194, 2, 0);
    SINVENTORY* hInventory = INVENTORYAlloc(m_hPool, hSword);
    ASSERT_NE(hInventory, nullptr);
    HUNIT hRune1 = Item("r01");
    HUNIT hJewel = Item("jew");
    ITEMSSetItemQuality(hJewel, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hJewel, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicSuffix(hJewel, 4, 0);
    // The order of adding is the order in the stream: first the rune, then the jewel.
    ASSERT_TRUE(INVENTORYAddItem(hInventory, hRune1, 0));
    ASSERT_TRUE(INVENTORYAddItem(hInventory, hJewel, 0));

    // Written once with and once without its socketed items. The parent's own bytes are the same
    // both times, and each socketed item is appended exactly as it would be written alone. This
    // works because each item is filled up to a whole byte.
    const std::vector<uint8_t> vAll = Write(hSword, true, true);
    const std::vector<uint8_t> vParent = Write(hSword, true, false);
    const std::vector<uint8_t> vRune = Write(hRune1, true, true);
    const std::vector<uint8_t> vJewel = Write(hJewel, true, true);
    std::vector<uint8_t> vExpected = vParent;
    vExpected.insert(vExpected.end(), vRune.begin(), vRune.end());
    vExpected.insert(vExpected.end(), vJewel.begin(), vJewel.end());
    EXPECT_EQ(vAll, vExpected);

    HUNIT hRead = Blank();
    const SREAD tRead = Read(hRead, vAll, true);
    EXPECT_EQ(tRead.nError, 0);
    EXPECT_EQ(tRead.nSocketed, 2);
    EXPECT_EQ(StatsGetUnitStat(hRead, 194, 0), 2);
    // The read stops after the parent and reports how many items follow. The caller makes a unit
    // for each and reads on from this offset.
    uint32_t nOffset = tRead.nBytes;
    for (const char* szCode : {"r01", "jew"})
    {
        HUNIT hChild = Blank();
        int32_t nError = -1;
        nOffset +=
            ITEMSReadFromBitStream(hChild, vAll.data() + nOffset,
                                   static_cast<uint32_t>(vAll.size()) - nOffset, 1, nullptr, 96, &nError);
        EXPECT_EQ(nError, 0);
        EXPECT_EQ(UnitGetClass(hChild), ItemIndex(szCode));
    }
    // The three lengths together cover the whole buffer, with no padding or end mark between or
    // after the items.
    EXPECT_EQ(nOffset, vAll.size());

    // Not enough room for the socketed items: nothing usable was written.
    std::vector<uint8_t> vSmall(vAll.size() - 1);
    EXPECT_EQ(ITEMSWriteToBitStream(hSword, vSmall.data(), static_cast<uint32_t>(vSmall.size()), 1, 1, 0),
              0u);
}

// ---------------------------------------------------------------------------
// Header peek
// ---------------------------------------------------------------------------

TEST_F(ItemsStreamTest, PeekReadsTheLeadingFields)
{
    HUNIT hCap = Item("cap");
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetBodyLocation(hCap, INVBODYLOC_HEAD);
    ITEMSSetInvPage(hCap, ITEMS_NO_PAGE);
    hCap->nMode = 1;
    std::vector<uint8_t> vBytes = Write(hCap, true);
    SITEMSTREAMHEADER tHeader{};
    ASSERT_TRUE(ITEMSPeekBitStreamHeader(vBytes.data(), static_cast<uint32_t>(vBytes.size()), 1, &tHeader));
    EXPECT_EQ(tHeader.nItemIndex, ItemIndex("cap"));
    // The peek gives the flags as they stand in the stream, with the streamed flag the writer
    // added.
    EXPECT_EQ(tHeader.dwFlags, kStreamed | ITEMFLAG_IDENTIFIED);
    EXPECT_EQ(tHeader.nMode, 1);
    EXPECT_EQ(tHeader.nBodyLoc, INVBODYLOC_HEAD);
    EXPECT_EQ(tHeader.nPage, ITEMS_NO_PAGE);
    EXPECT_EQ(tHeader.dwSocketedItems, 0u);

    // Without the marker; an ear gives the ear's code.
    HUNIT hEar = Item("ear");
    ITEMSSetItemFlag(hEar, ITEMFLAG_EAR, 1);
    hEar->nMode = 3;
    // 300 is too large for a four-bit cell field, so the value shows that the peek takes the
    // 16-bit coordinates in mode 3.
    hEar->ptStaticPath->nX = 300;
    hEar->ptStaticPath->nY = 9;
    const std::vector<uint8_t> vEar = Write(hEar, false);
    ASSERT_TRUE(ITEMSPeekBitStreamHeader(vEar.data(), static_cast<uint32_t>(vEar.size()), 0, &tHeader));
    EXPECT_EQ(tHeader.nItemIndex, ItemIndex("ear"));
    EXPECT_EQ(tHeader.wX, 300);
    EXPECT_EQ(tHeader.wY, 9);
    // The mode 3 layout has no page field. The header was filled by the first peek, so the value
    // must be set again here.
    EXPECT_EQ(tHeader.nPage, ITEMS_NO_PAGE);

    // 8 bytes are 64 bits, fewer than the 76 of the marker and head, so the peek fails before it
    // reaches the code.
    EXPECT_FALSE(ITEMSPeekBitStreamHeader(vBytes.data(), 8, 1, &tHeader));
    // A wrong marker is refused as in the full read, although the rest of the header is intact.
    vBytes[0] ^= 0x01;
    EXPECT_FALSE(ITEMSPeekBitStreamHeader(vBytes.data(), static_cast<uint32_t>(vBytes.size()), 1, &tHeader));
}

// Writes the valid items of the fuzz corpus into the folder named by
// KA_WRITE_ITEM_CORPUS; each file is an option byte (bit 0 the save form,
// the upper bits the version above 72) and the item's bytes.
TEST_F(ItemsStreamTest, WritesTheFuzzCorpusWhenAsked)
{
    // Without the variable the test is skipped, so an ordinary run writes no files. The folder
    // must exist, since opening a file doesn't create it.
    const char* szFolder = std::getenv("KA_WRITE_ITEM_CORPUS");
    if (szFolder == nullptr)
    {
        GTEST_SKIP() << "KA_WRITE_ITEM_CORPUS not set";
    }
    const auto sSave = [&](const std::string& sName, HUNIT hItem, bool bSave, bool bSocketed)
    {
        std::vector<uint8_t> vBytes = Write(hItem, bSave, bSocketed);
        // Inside the lambda a failed assertion only leaves the lambda; the test goes on with the
        // next item.
        ASSERT_FALSE(vBytes.empty());
        // For version 96 the upper bits hold 24, so the byte is 49 for the save form and 48 for
        // the network form.
        vBytes.insert(vBytes.begin(), static_cast<uint8_t>(((96 - 72) << 1) | (bSave ? 1 : 0)));
        std::ofstream tFile(std::filesystem::path(szFolder) / (sName + ".bin"), std::ios::binary);
        tFile.write(reinterpret_cast<const char*>(vBytes.data()),
                    static_cast<std::streamsize>(vBytes.size()));
    };
    HUNIT hGold = Item("gld");
    // Above 4095, so the file holds the 32-bit amount.
    StatsSetUnitStat(hGold, STAT_GOLD, 5000, 0);
    sSave("gold", hGold, true, false);

    HUNIT hSword = Item("lsd");
    ITEMSSetItemQuality(hSword, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicPrefix(hSword, static_cast<uint16_t>(S() + 1), 0);
    ITEMSSetMagicSuffix(hSword, 3, 0);
    StatsSetUnitStat(hSword, STAT_MAXDURABILITY, 40, 0);
    StatsSetUnitStat(hSword, 72, 30, 0);
    SSTATLIST* ptList = List(hSword, 0, 0x40);
    StatsSetListStat(ptList, 17, 30, 0);
    StatsSetListStat(ptList, 18, 30, 0);
    StatsSetListStat(ptList, 57, 10, 0);
    StatsSetListStat(ptList, 58, 20, 0);
    StatsSetListStat(ptList, 59, 50, 0);
    // The value joins 5 and 10 as 5 + 10 * 256 = 2565. The parameter has 12 above the table's
    // parameter bits and 0 below them.
    StatsSetListStat(ptList, 204, 5 + 10 * 256, 12 << sgtDataTables.nStatParamBits);
    sSave("magic_sword", hSword, true, false);
    sSave("magic_sword_network", hSword, false, false);

    HUNIT hCap = Item("cap");
    ITEMSSetItemQuality(hCap, ITEMQUALITY_RARE);
    // Not identified, so the two files of this helm differ in more than the marker: the network
    // form hides the sockets and leaves out the lists.
    ITEMSSetItemFlag(hCap, ITEMFLAG_SOCKETED | ITEMFLAG_NAMED, 1);
    ITEMSSetOwnerName(hCap, "Corvina");
    StatsSetUnitStat(hCap, 194, 2, 0);
    ITEMSSetRarePrefix(hCap, 2);
    ITEMSSetMagicPrefix(hCap, static_cast<uint16_t>(S() + 2), 1);
    ITEMSSetMagicSuffix(hCap, 7, 2);
    StatsSetUnitStat(hCap, STAT_DEFENSE, 6, 0);
    StatsSetUnitStat(hCap, STAT_MAXDURABILITY, 12, 0);
    StatsSetUnitStat(hCap, 72, 12, 0);
    sSave("rare_helm", hCap, true, false);
    sSave("rare_helm_network", hCap, false, false);

    HUNIT hCrown = Item("crn");
    ITEMSSetItemQuality(hCrown, ITEMQUALITY_SET);
    ITEMSSetFileIndex(hCrown, 0);
    ITEMSSetItemFlag(hCrown, ITEMFLAG_IDENTIFIED, 1);
    StatsSetListStat(List(hCrown, 0, 0x40), 39, 15, 0);
    // Only the second bonus state is filled, which gives a file whose set mask doesn't start with
    // its lowest bit.
    StatsSetListStat(List(hCrown, 166, 0x2040), 41, 10, 0);
    sSave("set_crown", hCrown, true, false);

    HUNIT hEar = Item("ear");
    ITEMSSetItemFlag(hEar, ITEMFLAG_EAR, 1);
    ITEMSSetFileIndex(hEar, 2);
    ITEMSSetEarLevel(hEar, 30);
    ITEMSSetOwnerName(hEar, "Halvard");
    sSave("ear", hEar, true, false);

    HUNIT hArrows = Item("aqv");
    // Fits in 8 bits, so the amount stays the same if the version bits of the option byte are
    // changed to one with the narrower field.
    StatsSetUnitStat(hArrows, 70, 250, 0);
    sSave("arrows", hArrows, true, false);

    HUNIT hTome = Item("tbk");
    StatsSetUnitStat(hTome, 70, 12, 0);
    sSave("tome", hTome, true, false);

    HUNIT hRing = Item("rin");
    ITEMSSetItemQuality(hRing, ITEMQUALITY_UNIQUE);
    ITEMSSetFileIndex(hRing, 3);
    // Sets the owner words, so that this file has the owner presence bit set and the extra words
    // behind it.
    ITEMSSetOwnerData(hRing, 7, 9);
    StatsSetListStat(List(hRing, 0, 0x40), 83, 2, 3);
    sSave("unique_ring", hRing, true, false);
}

} // namespace
