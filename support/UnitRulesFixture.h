#pragma once
// A fixture for tests of the unit rules over the bundled tables: the tables
// loaded once per suite, a pool per test, and players, monsters and items
// made from it with their unit stat lists. Header-only, for test programs
// that link KaCommon.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/PoolLeak.h"
#include "support/ScopedRow.h"

namespace katest
{

class UnitRulesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // The units a test makes go with its pool.
    void SetUp() override { m_tPool.AllowBlocksLeft(); }

    // A unit of the type and class with its unit stat list and an id.
    HUNIT Unit(int32_t eType, int32_t nClass)
    {
        HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        hUnit->nClass = nClass;
        hUnit->dwUnitId = ++m_dwNextId;
        SeedInit(&hUnit->tSeed, m_dwNextId);
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        return hUnit;
    }

    // A player or monster with a skill list.
    HUNIT SkillUnit(int32_t eType, int32_t nClass)
    {
        HUNIT hUnit = Unit(eType, nClass);
        hUnit->ptSkillList = SkillsAllocList(m_hPool);
        return hUnit;
    }

    // An identified item of the base row with its data, an id, a seed and its stat list.
    HUNIT Item(const char* szCode, int32_t nQuality = ITEMQUALITY_NORMAL, uint16_t wVersion = 100,
               int32_t nLevel = 1)
    {
        EXPECT_GE(ItemIndex(szCode), 0) << szCode;
        HUNIT hItem = NewItem(m_hPool, szCode);
        hItem->dwUnitId = ++m_dwNextId;
        ITEMSSetItemQuality(hItem, nQuality);
        ITEMSSetVersion(hItem, wVersion);
        ITEMSSetItemLevel(hItem, nLevel);
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
        SeedInit(ITEMSGetSeed(hItem), hItem->dwUnitId);
        return hItem;
    }

    // Puts the item on the unit's body location (the unit gets an inventory
    // when it has none) and attaches the item's stat list to the unit.
    void Wear(HUNIT hUnit, HUNIT hItem, int32_t nBodyLoc)
    {
        if (hUnit->ptInventory == nullptr)
        {
            INVENTORYAlloc(m_hPool, hUnit);
        }
        ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hUnit->ptInventory, hItem, nBodyLoc));
        StatsAttachItemList(hUnit, hItem, 1);
    }

    static inline std::unique_ptr<BundledTables> sm_pTables;
    TestPool m_tPool{"unit rules test"};
    HPALUPOOL m_hPool = m_tPool.Get();
    uint32_t m_dwNextId = 0;
};

} // namespace katest
