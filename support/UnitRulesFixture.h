#pragma once
// A fixture for tests of the unit rules over the bundled tables: the tables
// loaded once per suite, a pool per test, and players, monsters and items
// made from it with their unit stat lists. Header-only, for test programs
// that link KaCommon.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "support/BundledTables.h"

namespace katest
{

// Restores an object (a table row, a global) when the scope ends.
template <typename T> class ScopedValue
{
public:
    explicit ScopedValue(T& tValue) : m_tValue(tValue), m_tSaved(tValue) {}
    ~ScopedValue() { m_tValue = m_tSaved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    T* operator->() const { return &m_tValue; }
    T& operator*() const { return m_tValue; }

private:
    T& m_tValue;
    T m_tSaved;
};

// The base row of a code, for a ScopedValue.
inline SITEMSTATS& ItemRow(const char* szCode)
{
    SITEMSTATS* ptRow = DataTablesGetItemStats(DataTablesGetItemIndexByCode(PaluMakeCode(szCode)));
    EXPECT_NE(ptRow, nullptr) << szCode;
    return *ptRow;
}

class UnitRulesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override { m_hPool = PaluCreatePool("unit rules test"); }
    void TearDown() override { PaluFreePool(m_hPool); }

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

    // An identified item of the base row with its data, seed and stat list.
    HUNIT Item(const char* szCode, int32_t nQuality = ITEMQUALITY_NORMAL, uint16_t wVersion = 100,
               int32_t nLevel = 1)
    {
        const int nIndex = DataTablesGetItemIndexByCode(PaluMakeCode(szCode));
        EXPECT_GE(nIndex, 0) << szCode;
        HUNIT hItem = Unit(UNIT_ITEM, nIndex);
        ITEMSDataInit(m_hPool, hItem);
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
    HPALUPOOL m_hPool = nullptr;
    uint32_t m_dwNextId = 0;
};

} // namespace katest
