// Item creation: base stats, keep mode, the classic game's refusal, the
// replenish event, reading and copying through the bit stream, and the
// release of every item with the game.
#include <gtest/gtest.h>

#include "KaGame/ITEMS/ItemsFixture.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "support/PoolLeak.h"
#include "support/ScopedRow.h"

namespace
{

using katest::ItemIndex;

// Adds nothing of its own to the fixture; it exists so that these tests run under their own suite
// name, with the game and the item helpers coming from the base.
class ItemsCreateTest : public katest::ItemsFixture
{
};

// Creates 300 items per case, one per seed, and compares the lowest and highest stat seen with the
// table. Both ends must be met exactly, so a value outside the range fails, and so does a range
// whose ends are never reached.
TEST_F(ItemsCreateTest, BaseStatsByKindOverManySeeds)
{
    SetExpansion(true);
    struct Case
    {
        const char* szWhat;
        const char* szCode;
        int32_t nLevel;
        int32_t nQuality;
        int32_t nFixed;
        int32_t nStat;
        int32_t nMin;
        int32_t nMax;
    };
    // A fixed quantity replaces the roll for gold and is kept by the stackable weapon of quality
    // 2. The same weapon at quality 4 ends with a quantity of 1 although 30 was asked for.
    const Case tCases[] = {
        {"gold of level 10", "gld", 10, 0, 0, STAT_GOLD, 10, 59},
        {"gold with a fixed amount", "gld", 10, 0, 1234, STAT_GOLD, 1234, 1234},
        {"armour durability 20: durability", "qui", 5, 2, 0, STAT_DURABILITY, 10, 19},
        {"armour durability 20: maximum", "qui", 5, 2, 0, STAT_MAX_DURABILITY, 20, 20},
        {"magic stackable weapon, fixed 30", "tkf", 5, 4, 30, STAT_QUANTITY, 1, 1},
        {"normal stackable weapon, fixed 30", "tkf", 5, 2, 30, STAT_QUANTITY, 30, 30},
    };
    for (const Case& tCase : tCases)
    {
        // Starting at the opposite extremes lets the first value set both bounds: a first roll of
        // 37 gives 37 and 37, and later rolls widen the range from there.
        int32_t nLow = INT32_MAX;
        int32_t nHigh = INT32_MIN;
        for (uint32_t dwSeed = 1; dwSeed <= 300; ++dwSeed)
        {
            SITEMCREATE tCreate = Request(tCase.szCode, tCase.nLevel, tCase.nQuality, dwSeed);
            tCreate.nFixedQuantity = tCase.nFixed;
            HUNIT hItem = Create(tCreate);
            ASSERT_NE(hItem, nullptr) << tCase.szWhat;
            const int32_t nValue = StatsGetUnitStat(hItem, tCase.nStat, 0);
            nLow = std::min(nLow, nValue);
            nHigh = std::max(nHigh, nValue);
            // Six cases of 300 seeds make 1800 items, so each one is freed before the next is
            // created.
            SUnitFreeUnit(m_ptGame, hItem);
        }
        EXPECT_EQ(nLow, tCase.nMin) << tCase.szWhat;
        EXPECT_EQ(nHigh, tCase.nMax) << tCase.szWhat;
    }
}

TEST_F(ItemsCreateTest, LevelAndKeptDurabilityAreWrittenBack)
{
    SITEMCREATE tCreate = Request("qui", 0, 2);
    HUNIT hItem = Create(tCreate);
    ASSERT_NE(hItem, nullptr);
    // Creation changes the request it is given: level 0 is raised to 1 and written back. Code that
    // reuses a request therefore sees the corrected level, not the one it asked for.
    EXPECT_EQ(tCreate.nItemLevel, 1);
    EXPECT_EQ(ITEMSGetItemLevel(hItem), 1);
    SUnitFreeUnit(m_ptGame, hItem);

    SITEMCREATE tKeep = Request("qui", 5, 2);
    // In keep mode the durability comes from the request instead of a roll, but is held to 255.
    // Here 300 and 280 both become 255, in the request as well as in the item's stats.
    tKeep.bKeepParams = 1;
    tKeep.nMaxDurability = 300;
    tKeep.nDurability = 280;
    hItem = Create(tKeep);
    ASSERT_NE(hItem, nullptr);
    EXPECT_EQ(tKeep.nMaxDurability, 255);
    EXPECT_EQ(tKeep.nDurability, 255);
    EXPECT_EQ(StatsGetUnitStat(hItem, STAT_DURABILITY, 0), 255);
    EXPECT_EQ(StatsGetUnitStat(hItem, STAT_MAX_DURABILITY, 0), 255);
    SUnitFreeUnit(m_ptGame, hItem);
}

TEST_F(ItemsCreateTest, ClassicGameRefusesExpansionRowsAndRowsOutsideTheList)
{
    SetExpansion(false);
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    // A refused creation must use up no unit id either, so the counter is remembered along with
    // the pool's state.
    const uint32_t dwNextId = m_ptGame->dwNextUnitId[UNIT_ITEM];
    // An expansion row, then the two edges of the list: with n rows the valid indices run from 0
    // to n - 1, so n itself is the first one past the end.
    for (const int32_t nIndex : {ItemIndex("ci0"), -1, DataTablesGetItemStatsDesc()->nItemStats})
    {
        SITEMCREATE tCreate = Request("ci0", 30, 2);
        // The request is built from a known code and its index replaced afterwards, because -1 and
        // the row count have no code to ask by.
        tCreate.nItemIndex = nIndex;
        EXPECT_EQ(Create(tCreate), nullptr) << nIndex;
    }
    EXPECT_TRUE(tBlocks.Unchanged());
    EXPECT_EQ(m_ptGame->dwNextUnitId[UNIT_ITEM], dwNextId);
}

TEST_F(ItemsCreateTest, ReplenishEventIsScheduledOnce)
{
    SITEMCREATE tCreate = Request("qui", 5, 2);
    HUNIT hItem = Create(tCreate);
    ASSERT_NE(hItem, nullptr);
    // Creating the item alone schedules no event of type 3, so what is found at the end comes from
    // the calls below.
    EXPECT_TRUE(Events(hItem, {3}).empty());
    StatsSetUnitStat(hItem, STAT_DURABILITY_REPLENISH_RATE, 25, 0);
    // The expected time is relative to the current frame: with a rate of 25 the event is due 101
    // frames later.
    const int32_t nFrame = static_cast<int32_t>(m_ptGame->dwFrame);
    ITEMSScheduleDurabilityReplenish(m_ptGame, hItem);
    // The repeated call must leave the one pending event as it is; the comparison below is with a
    // list of exactly one.
    ITEMSScheduleDurabilityReplenish(m_ptGame, hItem);
    ITEMSScheduleReplenish(m_ptGame, hItem); // rate 253 is 0: nothing
    EXPECT_EQ(Events(hItem, {3}), (std::vector<katest::UnitEvent>{{3, nFrame + 101, 0, 0}}));
    SUnitFreeUnit(m_ptGame, hItem);
}

TEST_F(ItemsCreateTest, CopyThroughTheStreamIsBitIdenticalAndFreesCleanly)
{
    SetExpansion(true);
    // Taken before the first item exists, so the pool must return to this state after both the
    // plain and the socketed round.
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    SITEMCREATE tCreate = Request("lsd", 20, 4);
    HUNIT hItem = Create(tCreate);
    ASSERT_NE(hItem, nullptr);
    HUNIT hCopy = ITEMSCopyItem(m_ptGame, hItem, 0, 1);
    ASSERT_NE(hCopy, nullptr);
    // Copying also marks the source item, which is why that flag has to be cleared before the two
    // bit streams are compared.
    EXPECT_NE(ITEMSCheckItemFlag(hItem, ITEMFLAG_COPIED, __LINE__, __FILE__), 0u);
    // The copy is no new item; otherwise it is the same, bit for bit.
    ITEMSSetItemFlag(hItem, ITEMFLAG_COPIED | ITEMFLAG_NEWITEM, 0);
    EXPECT_EQ(Bits(hCopy), Bits(hItem));
    EXPECT_EQ(ITEMSCheckItemFlag(hCopy, ITEMFLAG_NEWITEM, __LINE__, __FILE__), 0u);
    SUnitFreeUnit(m_ptGame, hCopy);
    SUnitFreeUnit(m_ptGame, hItem);
    EXPECT_TRUE(tBlocks.Unchanged());

    // A socketed item is copied with what its sockets hold.
    katest::ScopedRow tBase(katest::ItemRow("lsd"));
    // The base row is given an inventory for this part, since the item is to carry a gem into the
    // copy.
    tBase->nHasInv = 1;
    SITEMCREATE tGem = Request("gcv", 1, 2);
    hItem = Create(tCreate);
    HUNIT hGem = Create(tGem);
    ASSERT_NE(hGem, nullptr);
    ITEMSSetSocketsAnyQuality(hItem, 2);
    hItem->ptInventory = INVENTORYAlloc(hItem->hPool, hItem);
    // The socketed state is built by hand: a socket count, an inventory from the item's own pool,
    // the gem's mode, and then the gem is added.
    hGem->nMode = ITEM_MODE_SOCKETED;
    ASSERT_TRUE(INVENTORYAddItem(hItem->ptInventory, hGem, 0));
    hCopy = ITEMSCopyItem(m_ptGame, hItem, 0, 1);
    ASSERT_NE(hCopy, nullptr);
    ASSERT_NE(hCopy->ptInventory, nullptr);
    EXPECT_EQ(INVENTORYGetItemCount(hCopy->ptInventory), 1);
    const HUNIT hCopiedGem = INVENTORYUnitIsItem(INVENTORYGetFirstItem(hCopy->ptInventory));
    ASSERT_NE(hCopiedGem, nullptr);
    // The gem in the copy is a separate unit, so it is compared by class and mode and not by
    // handle.
    EXPECT_EQ(hCopiedGem->nClass, hGem->nClass);
    EXPECT_EQ(hCopiedGem->nMode, ITEM_MODE_SOCKETED);
    // Neither gem is freed by hand. That the pool comes back to its baseline shows that freeing an
    // item also frees what its inventory holds.
    SUnitFreeUnit(m_ptGame, hCopy);
    SUnitFreeUnit(m_ptGame, hItem);
    EXPECT_TRUE(tBlocks.Unchanged());

    // An item the stream refuses (quality outside 1..9) gives no copy and
    // leaves nothing behind.
    hItem = Create(tCreate);
    // A second baseline that includes the item itself, so a difference can come only from the
    // refused copy.
    const katest::PoolBlocks tWithItem(m_ptGame->hMemPool, "game");
    ITEMSSetItemQuality(hItem, 0);
    EXPECT_EQ(ITEMSCopyItem(m_ptGame, hItem, 0, 1), nullptr);
    EXPECT_TRUE(tWithItem.Unchanged());
    ITEMSSetItemQuality(hItem, 2);
    SUnitFreeUnit(m_ptGame, hItem);
}

// A socketed item that does not read back ends the copy: the copy and the
// socketed items read for it so far are freed.
TEST_F(ItemsCreateTest, FailedCopyLeavesThePoolAtItsBaseline)
{
    katest::ScopedRow tBase(katest::ItemRow("lsd"));
    tBase->nHasInv = 1;
    SITEMCREATE tCreate = Request("lsd", 20, 2);
    HUNIT hItem = Create(tCreate);
    ASSERT_NE(hItem, nullptr);
    ITEMSSetSocketsAnyQuality(hItem, 2);
    hItem->ptInventory = INVENTORYAlloc(hItem->hPool, hItem);
    // Two gems are needed: the first reads back properly, so when the second fails there is
    // already a copied gem to clean up.
    for (const char* szGem : {"gcv", "gcw"})
    {
        SITEMCREATE tGem = Request(szGem, 1, 2);
        HUNIT hGem = Create(tGem);
        ASSERT_NE(hGem, nullptr);
        hGem->nMode = ITEM_MODE_SOCKETED;
        ASSERT_TRUE(INVENTORYAddItem(hItem->ptInventory, hGem, 0));
    }
    // Counted with the holder and both gems in place, so anything the failed copy leaves behind
    // shows up as a difference.
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    {
        // The second gem's code is written as one no row has.
        katest::ScopedRow tGem(katest::ItemRow("gcw"));
        // The gem was created before its row's code is changed, so it is the copy, not the
        // creation, that meets the unknown code.
        tGem->dwCode = PaluMakeCode("zzz");
        EXPECT_EQ(ITEMSCopyItem(m_ptGame, hItem, 0, 1), nullptr);
    }
    EXPECT_TRUE(tBlocks.Unchanged());
    SUnitFreeUnit(m_ptGame, hItem);
}

// Sets up a holder with a gem inside and a second gem with no holder, then releases everything
// through the game in one call.
TEST_F(ItemsCreateTest, FreeAllFreesSocketedItemsWithoutHolder)
{
    SITEMCREATE tCreate = Request("lsd", 20, 2);
    HUNIT hHolder = Create(tCreate);
    ASSERT_NE(hHolder, nullptr);
    hHolder->ptInventory = INVENTORYAlloc(hHolder->hPool, hHolder);
    SITEMCREATE tGem = Request("gcv", 1, 2);
    HUNIT hGem = Create(tGem);
    ASSERT_NE(hGem, nullptr);
    hGem->nMode = ITEM_MODE_SOCKETED;
    ASSERT_TRUE(INVENTORYAddItem(hHolder->ptInventory, hGem, 0));
    // An orphan: a socketed item whose holder is gone.
    HUNIT hOrphan = Create(tGem);
    ASSERT_NE(hOrphan, nullptr);
    hOrphan->nMode = ITEM_MODE_SOCKETED;
    // The three handles are dead after this call; the test must neither use them nor free them
    // again.
    ITEMSFreeAll(m_ptGame);
    for (SUNIT* ptHead : m_ptGame->ptUnitLists[3])
    {
        EXPECT_EQ(ptHead, nullptr);
    }
    // The orphan is not just freed in silence: the log must name the condition.
    EXPECT_TRUE(Logged("socketed items without a holder"));
}

} // namespace
