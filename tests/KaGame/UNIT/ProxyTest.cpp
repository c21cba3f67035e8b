// NPC proxies: a game's table with its vendors, and when the stores are
// refreshed (players leaving a town, the timed refresh, a level-up).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/Proxy.h"
#include "tests/KaGame/UNIT/InactiveFixture.h"

namespace
{

// Act 1's vendors (classes 177 and 178) and a non-vendor of act 1 carry the
// NPC flag for the test; the table is made again with them.
class ProxyTest : public katest::InactiveFixture
{
protected:
    // Carries the NPC flag without being a vendor, so the tests can tell "has an entry in the
    // table" from "owns a store".
    static constexpr int32_t kNonVendor = 175;

    // Flags the rows first and makes the table second. The entries follow the rows' flags, so a
    // table made before the flags were set would lack these classes, and the lookups below would
    // return null.
    ProxyTest()
    {
        for (int32_t nClass : {kNonVendor, MONSTER_APOTHECARY, MONSTER_CARAVAN_SMITH})
        {
            auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(nClass));
            m_vRows.push_back(std::make_unique<katest::ScopedRow<SMONSTERSTATS>>(ptRow));
            ptRow->dwFlags |= 1u << MONSTATSFLAG_NPC | 1u << MONSTATSFLAG_ENABLED;
        }
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
    }
    // Runs before m_vRows and the base fixture are destroyed, so the table goes while the rows
    // still carry their test flags and m_ptGame still exists.
    ~ProxyTest() override { ProxyTableFree(m_ptGame); }

    // Gives null for a class without an entry. The tests use the result unchecked, so pass only
    // classes that carry the NPC flag.
    SNPCPROXY* Entry(int32_t nClass) { return ProxyFindEntry(m_ptGame, nClass, nullptr); }
    // An entry whose store was opened and stocked.
    SNPCPROXY* Stocked(int32_t nClass)
    {
        SNPCPROXY* ptEntry = Entry(nClass);
        ptEntry->bActive = 1;
        ptEntry->bStocked = 1;
        return ptEntry;
    }
    // Counts only the refresh requests; nodes of another kind are passed over, and an empty (null)
    // list gives 0.
    static int Count(const SNPCPENDING* ptNode)
    {
        int nCount = 0;
        for (; ptNode != nullptr; ptNode = ptNode->ptNext)
        {
            nCount += ptNode->eKind == PROXY_PENDING_REFRESH ? 1 : 0;
        }
        return nCount;
    }

    // Held by pointer, so a guard stays where it is when the vector grows.
    std::vector<std::unique_ptr<katest::ScopedRow<SMONSTERSTATS>>> m_vRows;
};

TEST_F(ProxyTest, TheTableHoldsEveryNpcRowInOrderWithItsVendorData)
{
    const auto* ptTable = static_cast<const SNPCPROXYTABLE*>(m_ptGame->ptNpcProxies);
    ASSERT_NE(ptTable, nullptr);
    // The bundled town characters and the three marked here, in row order.
    std::vector<int32_t> vExpected;
    // The expected list comes from the row flags alone and in ascending class order. Comparing the
    // vectors therefore catches a missing, an extra and a misplaced entry.
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        if (DataTablesMonStatsHasFlag(*DataTablesGetMonStats(nClass), MONSTATSFLAG_NPC))
        {
            vExpected.push_back(nClass);
        }
    }
    std::vector<int32_t> vClasses;
    for (int32_t i = 0; i < ptTable->nEntries; ++i)
    {
        vClasses.push_back(ptTable->ptEntries[i].nClass);
    }
    EXPECT_EQ(vClasses, vExpected);
    EXPECT_NE(std::find(vClasses.begin(), vClasses.end(), kNonVendor), vClasses.end());
    EXPECT_EQ(Entry(kNonVendor)->bVendor, 0);
    EXPECT_EQ(Entry(MONSTER_APOTHECARY)->bVendor, 1);
    EXPECT_EQ(Entry(MONSTER_APOTHECARY)->bAct, 1);
    EXPECT_EQ(Entry(MONSTER_APOTHECARY)->bExtra, 1);
    EXPECT_EQ(Entry(MONSTER_CARAVAN_SMITH)->abTemplateFlags[0], 1);
    EXPECT_NE(ProxyGetNpcData(m_ptGame, MONSTER_APOTHECARY), nullptr);
    // A class without an entry gives null, while class 0 breaks a precondition and asserts. The
    // death check runs in a child process, so this one goes on.
    EXPECT_EQ(ProxyFindEntry(m_ptGame, 999, nullptr), nullptr);
    EXPECT_DEATH(ProxyFindEntry(m_ptGame, 0, nullptr), "mc != 0");
}

TEST_F(ProxyTest, TheLastPlayerLeavingTheTownResetsItsVendorsExceptOneDealingWithAPlayer)
{
    SNPCPROXY* ptA = Stocked(MONSTER_APOTHECARY);
    SNPCPROXY* ptB = Stocked(MONSTER_CARAVAN_SMITH);
    // Vendor B's unit stands in the world with a player dealing with it.
    HUNIT hNpc = Place(UNIT_MONSTER, MONSTER_CARAVAN_SMITH);
    ptB->dwNpcUnitId = UnitGetId(hNpc);
    // The constructor already holds this row in a ScopedRow, so no second guard is needed here.
    const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_CARAVAN_SMITH))->dwFlags |=
        1u << MONSTATSFLAG_INTERACT;
    HUNIT hPlayer = Place(UNIT_PLAYER, 0);
    SMONSTERINTERACT** pptList = hNpc->uTypeData.ptMonsterData->pptInteractList;
    MonsterAINpcInteractStart(m_ptGame, hPlayer, hNpc, pptList, 0);
    // Without a running interaction, vendor B's exemption below would prove nothing.
    ASSERT_EQ(MonsterAIInteractCount(pptList), 1);

    ProxyPlayerChangedLevel(m_ptGame, nullptr, 40, 41);
    // A loses its stock at once but keeps a store. B keeps its stock and is only marked due, so
    // the player dealing with it doesn't lose the goods on offer.
    EXPECT_EQ(ptA->bStocked, 0);
    EXPECT_NE(ptA->ptStore, nullptr);
    EXPECT_EQ(ptA->bRefreshDue, 0);
    EXPECT_EQ(ptB->bStocked, 1);
    EXPECT_EQ(ptB->bRefreshDue, 1);
}

TEST_F(ProxyTest, TheTimedRefreshFollowsTheUnsignedTickDifference)
{
    SNPCPROXY* ptA = Stocked(MONSTER_APOTHECARY);
    struct SCASE
    {
        uint32_t dwAgo;
        bool bDue;
    };
    // The limit itself is not yet due; one millisecond more is. Unsigned subtraction keeps this
    // right across a wrap: at tick 500, 1000 ago is 4294966796, and 500 minus that is 1000 again.
    for (const SCASE& tCase :
         {SCASE{1000, false}, SCASE{PROXY_REFRESH_MS, false}, SCASE{PROXY_REFRESH_MS + 1, true}})
    {
        // The last refresh lies before tick 0 as well: the tick has wrapped.
        ptA->dwLastRefresh = GetTickCount() - tCase.dwAgo;
        // The cases share one entry, so a mark left by an earlier case must not count for the
        // next.
        ptA->bRefreshDue = 0;
        ProxyRefreshStores(m_ptGame, 1, 0);
        EXPECT_EQ(ptA->bRefreshDue, tCase.bDue ? 1 : 0) << tCase.dwAgo;
        // The timed refresh only marks the entry; the stock itself stays.
        EXPECT_EQ(ptA->bStocked, 1);
    }
}

TEST_F(ProxyTest, ALevelUpAsksOneRefreshOfEveryActiveStockedVendor)
{
    // Each of the three entries differs in one condition: an active, stocked vendor, an active
    // vendor without stock, and an active, stocked class that is no vendor. Only the first may get
    // a request.
    Stocked(MONSTER_APOTHECARY);
    Entry(MONSTER_CARAVAN_SMITH)->bActive = 1;
    Stocked(kNonVendor);
    ProxyQueueStoreRefresh(m_ptGame, 12);
    EXPECT_EQ(Count(Entry(MONSTER_APOTHECARY)->ptPending), 1);
    EXPECT_EQ(Count(Entry(MONSTER_CARAVAN_SMITH)->ptPending), 0);
    EXPECT_EQ(Count(Entry(kNonVendor)->ptPending), 0);
}

TEST_F(ProxyTest, QueuedItemsAndPlayerRecordsGoWithTheStore)
{
    HUNIT hNpc = Place(UNIT_MONSTER, MONSTER_APOTHECARY);
    HUNIT hPlayer = Place(UNIT_PLAYER, 0);
    HUNIT hItem = Item();
    // Kept because hItem may not be used once the reset has freed the item; the later lookup goes
    // by id.
    const uint32_t dwItem = UnitGetId(hItem);
    ProxyQueueItemFree(hNpc, m_ptGame, hItem, 0);
    // Queueing only notes the item. It stays in the game until the store is reset.
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwItem), hItem);
    SNPCPLAYERRECORD* ptRecord = ProxyGetPlayerRecord(m_ptGame, Entry(MONSTER_APOTHECARY), hPlayer);
    // A second request finds the record made by the first instead of adding another.
    EXPECT_EQ(ProxyGetPlayerRecord(m_ptGame, Entry(MONSTER_APOTHECARY), hPlayer), ptRecord);
    ProxyResetStore(m_ptGame, Entry(MONSTER_APOTHECARY), hNpc);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwItem), nullptr);
    EXPECT_EQ(hNpc->ptInventory, Entry(MONSTER_APOTHECARY)->ptStore);
    // The unit's inventory is the very store the entry holds, so the pointer is taken off the unit
    // before the teardown.
    hNpc->ptInventory = nullptr;
    ProxyRemovePlayerStores(m_ptGame, hPlayer, hNpc);
    EXPECT_EQ(Entry(MONSTER_APOTHECARY)->ptPlayerRecords, nullptr);
}

} // namespace
