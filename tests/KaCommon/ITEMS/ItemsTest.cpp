// The item data record: allocation with the item unit from a pool, the
// accessors and their neutral answers for units that are not items, and the
// bound on the owner name.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "KaCommon/ITEMS/Items.h"
#include "support/PoolLeak.h"

namespace
{

// Gives each test one pool and three units drawn from it, covering the cases the accessors tell
// apart: an item whose data exists, a unit of another type, and an item whose data pointer is
// still null. The null unit needs no setup and is passed directly by the tests.
class ItemsTest : public ::testing::Test
{
protected:
    // The unit record has to exist before ITEMSDataInit, which hangs the item data on it.
    // m_hBareItem skips that second step on purpose, so its ptItemData stays null.
    void SetUp() override
    {
        m_hItem = UnitAllocRecord(m_hPool, UNIT_ITEM);
        ITEMSDataInit(m_hPool, m_hItem);
        m_hMonster = UnitAllocRecord(m_hPool, UNIT_MONSTER);
        m_hBareItem = UnitAllocRecord(m_hPool, UNIT_ITEM);
    }
    void TearDown() override
    {
        // The item data goes first because the only pointer to it lives in the unit record that
        // the loop below gives back. The other two units never had item data.
        ITEMSFreeItemData(m_hPool, m_hItem);
        for (HUNIT hUnit : {m_hItem, m_hMonster, m_hBareItem})
        {
            UnitFreeRecord(hUnit);
        }
    }

    // Reads the record directly, past the accessors, so a test can tell what is stored from what a
    // getter answers. It is meant for m_hItem alone; m_hItem must have its data when this is used.
    SITEMDATA* Data() const { return m_hItem->uTypeData.ptItemData; }

    // Must stay declared ahead of m_hPool: members are initialized in declaration order, and
    // m_hPool takes its handle from this object.
    katest::TestPool m_tPool{"items test"};
    HPALUPOOL m_hPool = m_tPool.Get();
    HUNIT m_hItem = nullptr;     // an item with its data
    HUNIT m_hMonster = nullptr;  // not an item
    HUNIT m_hBareItem = nullptr; // an item without data
};

TEST_F(ItemsTest, ItemAndDataComeFromThePoolAndGoBack)
{
    // Both baselines are taken after SetUp has made its own allocations, so the later comparisons
    // measure only what this test adds.
    const size_t nUsage = PaluGetPoolUsage(m_hPool);
    const katest::PoolBlocks tBlocks = m_tPool.Count();

    HUNIT hItem = UnitAllocRecord(m_hPool, UNIT_ITEM);
    ITEMSDataInit(m_hPool, hItem);
    // Two blocks: one for the unit record and one for the item data that ITEMSDataInit attaches to
    // it.
    EXPECT_TRUE(tBlocks.Grew(2));
    SITEMDATA* ptItemData = ITEMSGetItemData(hItem);
    ASSERT_NE(ptItemData, nullptr);
    EXPECT_EQ(ptItemData, hItem->uTypeData.ptItemData);

    // A fresh record holds owner id -1 and zeros elsewhere.
    EXPECT_EQ(ptItemData->dwOwnerId, 0xFFFFFFFFu);
    // Walking the record as raw bytes also covers fields without an accessor, and fields added
    // later, without naming them.
    const auto* pbRecord = reinterpret_cast<const uint8_t*>(ptItemData);
    const size_t nOwnerAt = offsetof(SITEMDATA, dwOwnerId);
    for (size_t nAt = 0; nAt < sizeof(SITEMDATA); ++nAt)
    {
        // Skips exactly the four bytes of dwOwnerId, which hold 0xFF each in a fresh record. Every
        // byte before and behind them has to be zero.
        if (nAt < nOwnerAt || nAt >= nOwnerAt + sizeof(uint32_t))
        {
            EXPECT_EQ(pbRecord[nAt], 0) << "byte " << nAt;
        }
    }

    ITEMSFreeItemData(m_hPool, hItem);
    // Freeing also clears the pointer in the unit, so the record no longer refers to returned
    // memory. The unit itself is still valid here and is freed separately.
    EXPECT_EQ(hItem->uTypeData.ptItemData, nullptr);
    UnitFreeRecord(hItem);
    // The usage figure and the block count must both return to their baselines, so neither the
    // unit record nor the item data may stay behind.
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), nUsage);
    EXPECT_TRUE(tBlocks.Unchanged());

    // Units that are not items get no item data and lose nothing.
    ITEMSDataInit(m_hPool, m_hMonster);
    ITEMSDataInit(m_hPool, nullptr);
    ITEMSFreeItemData(m_hPool, m_hMonster);
    ITEMSFreeItemData(m_hPool, m_hBareItem);
    ITEMSFreeItemData(m_hPool, nullptr);
    // The monster still has its own data after an item init and an item free were tried on it, so
    // both calls check the unit type before touching the pointer.
    EXPECT_NE(m_hMonster->uTypeData.ptMonsterData, nullptr);
    EXPECT_TRUE(tBlocks.Unchanged());
}

TEST_F(ItemsTest, ItemLevelIsNeverBelowOne)
{
    // The raw field has to be looked at before the getter runs, because reading a level below one
    // through the getter changes the stored value from 0 to 1.
    EXPECT_EQ(Data()->nItemLevel, 0);
    EXPECT_EQ(ITEMSGetItemLevel(m_hItem), 1);
    EXPECT_EQ(Data()->nItemLevel, 1); // the reader stored it back

    const struct
    {
        int32_t nSet;
        int32_t nRead;
    } atCases[] = {{-5, 1}, {0, 1}, {1, 1}, {37, 37}};
    for (const auto& tCase : atCases)
    {
        ITEMSSetItemLevel(m_hItem, tCase.nSet);
        // The field is checked before the getter is called. In the other order the getter would
        // raise a low value itself and hide whether the setter had done so: for -5 the setter
        // alone must already have stored 1.
        EXPECT_EQ(Data()->nItemLevel, tCase.nRead) << tCase.nSet;
        EXPECT_EQ(ITEMSGetItemLevel(m_hItem), tCase.nRead) << tCase.nSet;
    }
}

// Every setter stores what its getter reads back.
TEST_F(ItemsTest, AccessorsReadBackWhatWasSet)
{
    using PFNSET = void (*)(HUNIT, uint32_t);
    using PFNGET = uint32_t (*)(HUNIT);
    // One row per accessor pair. The common signature uses uint32_t, so lambdas convert the
    // narrower or signed types and fix the slot number where one is needed; functions that already
    // match are listed directly. The lambdas capture nothing, which is what lets them convert to
    // plain function pointers.
    const struct
    {
        const char* szName;
        PFNSET pfnSet;
        PFNGET pfnGet;
        uint32_t dwValue;
    } atCases[] = {
        {"quality", [](HUNIT h, uint32_t v) { ITEMSSetItemQuality(h, static_cast<int32_t>(v)); },
         [](HUNIT h) { return static_cast<uint32_t>(ITEMSGetItemQuality(h)); }, ITEMQUALITY_UNIQUE},
        {"init seed", &ITEMSSetInitSeed, &ITEMSGetInitSeed, 0xDEADBEEF},
        {"owner id", &ITEMSSetOwnerId, &ITEMSGetOwnerId, 42},
        {"file index", [](HUNIT h, uint32_t v) { ITEMSSetFileIndex(h, static_cast<int32_t>(v)); },
         [](HUNIT h) { return static_cast<uint32_t>(ITEMSGetFileIndex(h)); }, 0xFFFFFFFF},
        {"version", [](HUNIT h, uint32_t v) { ITEMSSetVersion(h, static_cast<uint16_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetVersion(h)}; },
         static_cast<uint16_t>(ITEMS_EXPANSION_VERSION_BASE)},
        {"rare prefix", [](HUNIT h, uint32_t v) { ITEMSSetRarePrefix(h, static_cast<uint16_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetRarePrefix(h)}; }, 0xFFFF},
        {"rare suffix", [](HUNIT h, uint32_t v) { ITEMSSetRareSuffix(h, static_cast<uint16_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetRareSuffix(h)}; }, 12},
        {"auto affix", [](HUNIT h, uint32_t v) { ITEMSSetAutoAffix(h, static_cast<uint16_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetAutoAffix(h)}; }, 700},
        {"prefix 2", [](HUNIT h, uint32_t v) { ITEMSSetMagicPrefix(h, static_cast<uint16_t>(v), 2); },
         [](HUNIT h) { return uint32_t{ITEMSGetMagicPrefix(h, 2)}; }, 301},
        {"suffix 1", [](HUNIT h, uint32_t v) { ITEMSSetMagicSuffix(h, static_cast<uint16_t>(v), 1); },
         [](HUNIT h) { return uint32_t{ITEMSGetMagicSuffix(h, 1)}; }, 17},
        {"body location", [](HUNIT h, uint32_t v) { ITEMSSetBodyLocation(h, static_cast<uint8_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetBodyLocation(h)}; }, INVBODYLOC_LARM2},
        {"page", [](HUNIT h, uint32_t v) { ITEMSSetInvPage(h, static_cast<uint8_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetInvPage(h)}; }, 3},
        {"source page", [](HUNIT h, uint32_t v) { ITEMSSetSourcePage(h, static_cast<uint8_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetSourcePage(h)}; }, 4},
        {"previous page", [](HUNIT h, uint32_t v) { ITEMSSetPrevInvPage(h, static_cast<uint8_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetPrevInvPage(h)}; }, 5},
        {"ear level", [](HUNIT h, uint32_t v) { ITEMSSetEarLevel(h, static_cast<uint8_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetEarLevel(h)}; }, 99},
        {"gfx index", [](HUNIT h, uint32_t v) { ITEMSSetInvGfxIndex(h, static_cast<uint8_t>(v)); },
         [](HUNIT h) { return uint32_t{ITEMSGetInvGfxIndex(h)}; }, 2},
        {"item flags", [](HUNIT h, uint32_t v) { ITEMSSetItemFlag(h, v, 1); }, &ITEMSGetItemFlags,
         ITEMFLAG_ETHEREAL | ITEMFLAG_SOCKETED},
        {"command flags", [](HUNIT h, uint32_t v) { ITEMSDataSetCmdFlags(h, v, 1); }, &ITEMSDataGetCmdFlags,
         ITEM_CMDFLAG_SETHANDITEM | 0x1},
    };
    // All rows work on the same item, so fields stay filled as the loop goes on. The two flag rows
    // depend on their words still being zero: setting a mask only adds bits, while the getter
    // returns the whole word.
    for (const auto& tCase : atCases)
    {
        tCase.pfnSet(m_hItem, tCase.dwValue);
        EXPECT_EQ(tCase.pfnGet(m_hItem), tCase.dwValue) << tCase.szName;
    }
    // Slots outside 0..2 neither read nor write.
    ITEMSSetMagicPrefix(m_hItem, 9, 3);
    // Slot 3 is one past the last slot and -1 one before the first. Both answer 0, so the refused
    // write of 9 is not visible through the getter either.
    EXPECT_EQ(ITEMSGetMagicPrefix(m_hItem, 3), 0);
    EXPECT_EQ(ITEMSGetMagicSuffix(m_hItem, -1), 0);
    // The table filled suffix slot 1 only, so slot 0 must still hold its initial zero after the
    // refused prefix write.
    EXPECT_EQ(Data()->wMagicSuffix[0], 0);

    ITEMSInitSeed(m_hItem);
    // The getter hands out the address of the seed inside the record, not a copy, so whoever
    // advances it changes the item's own seed.
    EXPECT_EQ(ITEMSGetSeed(m_hItem), &Data()->tSeed);
    EXPECT_EQ(SeedGetLow(ITEMSGetSeed(m_hItem)), 1u);
    EXPECT_EQ(SeedGetHigh(ITEMSGetSeed(m_hItem)), SEED_DEFAULT_HIGH);

    uint32_t dwA = 0;
    uint32_t dwB = 0;
    // Two different values show that the pair comes back in the order it was given.
    ITEMSSetOwnerData(m_hItem, 7, 8);
    ITEMSGetOwnerData(m_hItem, &dwA, &dwB);
    EXPECT_EQ(dwA, 7u);
    EXPECT_EQ(dwB, 8u);
}

TEST_F(ItemsTest, FlagBitsChangeOnlyTheirMask)
{
    const uint32_t dwStart = ITEMFLAG_IDENTIFIED | ITEMFLAG_ETHEREAL | ITEMFLAG_EAR;
    // Each row starts from the same three bits. Clearing EAR and NAMED together, for example,
    // removes EAR, leaves the already clear NAMED alone, and keeps IDENTIFIED and ETHEREAL.
    const struct
    {
        uint32_t dwMask;
        BOOL bSet;
        uint32_t dwAfter;
    } atCases[] = {
        {ITEMFLAG_IDENTIFIED, 0, ITEMFLAG_ETHEREAL | ITEMFLAG_EAR},
        {ITEMFLAG_BROKEN, 1, dwStart | ITEMFLAG_BROKEN},
        {ITEMFLAG_EAR | ITEMFLAG_NAMED, 0, ITEMFLAG_IDENTIFIED | ITEMFLAG_ETHEREAL},
        {ITEMFLAG_RUNEWORD, 2, dwStart | ITEMFLAG_RUNEWORD}, // any nonzero sets
    };
    for (const auto& tCase : atCases)
    {
        // Written directly so that no row inherits the bits left by the one before.
        Data()->dwItemFlags = dwStart;
        ITEMSSetItemFlag(m_hItem, tCase.dwMask, tCase.bSet);
        EXPECT_EQ(ITEMSGetItemFlags(m_hItem), tCase.dwAfter) << std::hex << tCase.dwMask;

        // The same masks serve here merely as bit patterns: the command word, the item flags and
        // the free-standing helper must all follow one rule for setting and clearing.
        Data()->dwCmdFlags = dwStart;
        ITEMSDataSetCmdFlags(m_hItem, tCase.dwMask, tCase.bSet);
        EXPECT_EQ(ITEMSDataGetCmdFlags(m_hItem), tCase.dwAfter) << std::hex << tCase.dwMask;

        uint32_t dwWord = dwStart;
        ITEMSUpdateFlagBits(&dwWord, tCase.dwMask, tCase.bSet);
        EXPECT_EQ(dwWord, tCase.dwAfter) << std::hex << tCase.dwMask;
    }
    // A null word has to be tolerated; there is no result to compare, the call just has to return.
    ITEMSUpdateFlagBits(nullptr, 1, 1);

    Data()->dwItemFlags = dwStart;
    Data()->dwCmdFlags = ITEM_CMDFLAG_SETHANDITEM;
    // The tests answer the matching bits, not 0 or 1. Asking for EAR and BROKEN while only EAR is
    // set gives the EAR bit itself, so callers should compare with zero, not with 1.
    EXPECT_EQ(ITEMSCheckItemFlag(m_hItem, ITEMFLAG_EAR | ITEMFLAG_BROKEN, __LINE__, __FILE__), ITEMFLAG_EAR);
    EXPECT_EQ(ITEMSIsEthereal(m_hItem), ITEMFLAG_ETHEREAL);
    EXPECT_EQ(ITEMSDataTestCmdFlags(m_hItem, ITEM_CMDFLAG_SETHANDITEM | 0x1), ITEM_CMDFLAG_SETHANDITEM);
    // 0x30 has bits 0x20 and 0x10, 0x21 has bits 0x20 and 0x01; only 0x20 is in both.
    EXPECT_EQ(ITEMSTestFlagBits(0x30, 0x21), 0x20u);
}

// Getters answer their neutral value for a null unit, a unit of another type
// and an item without data; setters then change nothing.
TEST_F(ItemsTest, UnitsThatAreNotItemsGetNeutralAnswers)
{
    using PFNGET = uint32_t (*)(HUNIT);
    // The neutral value is not zero throughout: quality, item level, ear level and the page
    // getters have their own. Getters that return a pointer are reduced to 0 for null and 1
    // otherwise so that they fit the table.
    const struct
    {
        const char* szName;
        PFNGET pfnGet;
        uint32_t dwNeutral;
    } atCases[] = {
        {"quality", [](HUNIT h) { return static_cast<uint32_t>(ITEMSGetItemQuality(h)); },
         ITEMQUALITY_NORMAL},
        {"seed", [](HUNIT h) { return static_cast<uint32_t>(ITEMSGetSeed(h) != nullptr); }, 0},
        {"init seed", &ITEMSGetInitSeed, 0},
        {"flag check", [](HUNIT h) { return ITEMSCheckItemFlag(h, 0xFFFFFFFF, __LINE__, __FILE__); }, 0},
        {"flags", &ITEMSGetItemFlags, 0},
        {"ethereal", &ITEMSIsEthereal, 0},
        {"command test", [](HUNIT h) { return ITEMSDataTestCmdFlags(h, 0xFFFFFFFF); }, 0},
        {"command flags", &ITEMSDataGetCmdFlags, 0},
        {"item level", [](HUNIT h) { return static_cast<uint32_t>(ITEMSGetItemLevel(h)); }, 1},
        {"rare prefix", [](HUNIT h) { return uint32_t{ITEMSGetRarePrefix(h)}; }, 0},
        {"rare suffix", [](HUNIT h) { return uint32_t{ITEMSGetRareSuffix(h)}; }, 0},
        {"auto affix", [](HUNIT h) { return uint32_t{ITEMSGetAutoAffix(h)}; }, 0},
        {"prefix", [](HUNIT h) { return uint32_t{ITEMSGetMagicPrefix(h, 0)}; }, 0},
        {"suffix", [](HUNIT h) { return uint32_t{ITEMSGetMagicSuffix(h, 0)}; }, 0},
        {"body location", [](HUNIT h) { return uint32_t{ITEMSGetBodyLocation(h)}; }, INVBODYLOC_NONE},
        {"page", [](HUNIT h) { return uint32_t{ITEMSGetInvPage(h)}; }, ITEMS_NO_PAGE},
        {"source page", [](HUNIT h) { return uint32_t{ITEMSGetSourcePage(h)}; }, ITEMS_NO_PAGE},
        {"previous page", [](HUNIT h) { return uint32_t{ITEMSGetPrevInvPage(h)}; }, ITEMS_NO_PAGE},
        {"ear level", [](HUNIT h) { return uint32_t{ITEMSGetEarLevel(h)}; }, 1},
        {"gfx index", [](HUNIT h) { return uint32_t{ITEMSGetInvGfxIndex(h)}; }, 0},
        {"owner name", [](HUNIT h) { return static_cast<uint32_t>(ITEMSGetOwnerName(h) != nullptr); }, 0},
        {"owner data",
         [](HUNIT h)
         {
             // Nonzero starting values prove that the getter writes both outputs even without an
             // item. Had it left them alone, the result would be 5 | 6 = 7 instead of 0.
             uint32_t dwA = 5;
             uint32_t dwB = 6;
             ITEMSGetOwnerData(h, &dwA, &dwB);
             return dwA | dwB;
         },
         0},
    };
    for (const HUNIT hUnit : {static_cast<HUNIT>(nullptr), m_hMonster, m_hBareItem})
    {
        // All setters run before the getters, with values that differ from the neutral answers, so
        // anything they managed to store would show up in the loop below.
        ITEMSSetItemQuality(hUnit, ITEMQUALITY_RARE);
        ITEMSInitSeed(hUnit);
        ITEMSSetItemFlag(hUnit, 0xFFFFFFFF, 1);
        ITEMSDataSetCmdFlags(hUnit, 0xFFFFFFFF, 1);
        ITEMSSetItemLevel(hUnit, 50);
        ITEMSSetRarePrefix(hUnit, 3);
        ITEMSSetRareSuffix(hUnit, 3);
        ITEMSSetAutoAffix(hUnit, 3);
        ITEMSSetMagicPrefix(hUnit, 3, 0);
        ITEMSSetMagicSuffix(hUnit, 3, 0);
        ITEMSSetBodyLocation(hUnit, 3);
        ITEMSSetInvPage(hUnit, 3);
        ITEMSSetSourcePage(hUnit, 3);
        ITEMSSetPrevInvPage(hUnit, 3);
        ITEMSSetEarLevel(hUnit, 3);
        ITEMSSetInvGfxIndex(hUnit, 3);
        ITEMSSetOwnerName(hUnit, "Nobody");
        ITEMSSetOwnerData(hUnit, 3, 3);
        for (const auto& tCase : atCases)
        {
            EXPECT_EQ(tCase.pfnGet(hUnit), tCase.dwNeutral) << tCase.szName << " of " << hUnit;
        }
    }
    // No setter may create the missing data on demand; only ITEMSDataInit attaches it.
    EXPECT_EQ(m_hBareItem->uTypeData.ptItemData, nullptr);
}

TEST_F(ItemsTest, StrictAccessorsAssertOnUnitsThatAreNotItems)
{
    // Pairs each unit with the text of the check that must stop it: the null check, then the type
    // check, then the data check. The texts are regular expressions, hence the escaped
    // parentheses.
    const struct
    {
        HUNIT hUnit;
        const char* szExpression;
    } atCases[] = {
        {nullptr, "hItem"},
        {m_hMonster, "UnitGetType\\(hItem\\) == UNIT_ITEM"},
        {m_hBareItem, "ptItemData"},
    };
    for (const auto& tCase : atCases)
    {
        const HUNIT hUnit = tCase.hUnit;
        // Each EXPECT_EXIT runs its call in a child process, so the exit does not end the test
        // run. It passes only if the exit code is 255 and the error output matches the expression.
        EXPECT_EXIT(ITEMSGetOwnerId(hUnit), ::testing::ExitedWithCode(255), tCase.szExpression);
        EXPECT_EXIT(ITEMSSetOwnerId(hUnit, 1), ::testing::ExitedWithCode(255), tCase.szExpression);
        EXPECT_EXIT(ITEMSSetInitSeed(hUnit, 1), ::testing::ExitedWithCode(255), tCase.szExpression);
        EXPECT_EXIT(ITEMSGetFileIndex(hUnit), ::testing::ExitedWithCode(255), tCase.szExpression);
        EXPECT_EXIT(ITEMSSetFileIndex(hUnit, 1), ::testing::ExitedWithCode(255), tCase.szExpression);
        EXPECT_EXIT(ITEMSGetVersion(hUnit), ::testing::ExitedWithCode(255), tCase.szExpression);
        EXPECT_EXIT(ITEMSSetVersion(hUnit, 1), ::testing::ExitedWithCode(255), tCase.szExpression);
    }
}

TEST_F(ItemsTest, OwnerNameKeepsAtMostFifteenCharacters)
{
    // The node right behind the name must stay as it is.
    Data()->tNode.ptOwnerInventory = reinterpret_cast<SINVENTORY*>(Data());
    // An arbitrary nonzero marker; together with the pointer set above it would reveal a name
    // written past its field.
    Data()->tNode.nNodeKind = 0x5A;
    // The limits are tried from both sides: 15 characters fit whole, the sixteenth is dropped, and
    // a null name is stored as an empty one.
    const struct
    {
        const char* szName;
        const char* szStored;
    } atCases[] = {
        {"Ann", "Ann"},
        {"FifteenLetters1", "FifteenLetters1"},
        {"SixteenLetters12", "SixteenLetters1"},
        {"AVeryLongNameThatGoesOnAndOnPastTheField", "AVeryLongNameTh"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& tCase : atCases)
    {
        ITEMSSetOwnerName(m_hItem, tCase.szName);
        const char* szStored = ITEMSGetOwnerName(m_hItem);
        // The getter answers the address of the field itself, so the text stays tied to the
        // record's lifetime and follows later changes.
        ASSERT_EQ(szStored, Data()->szOwnerName);
        EXPECT_STREQ(szStored, tCase.szStored);
        EXPECT_EQ(Data()->tNode.ptOwnerInventory, reinterpret_cast<SINVENTORY*>(Data())) << tCase.szStored;
        EXPECT_EQ(Data()->tNode.nNodeKind, 0x5A) << tCase.szStored;
    }
}

} // namespace
