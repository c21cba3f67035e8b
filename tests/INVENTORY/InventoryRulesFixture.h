#pragma once
// Units and items over the bundled tables for the tests of the equipment,
// belt, search, corpse and trade rules: a player (or monster) with an
// inventory, items of base codes with data, a stat list and a static
// position, and helpers that wear, carry or belt them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "support/BundledTables.h"
#include "support/KaWorld.h"

namespace katest
{

class InventoryRulesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override { m_hPool = PaluCreatePool("inventory rules test"); }
    void TearDown() override
    {
        FreeInventoriesAndUnits(m_hPool, m_vInventories, m_vUnits);
        EXPECT_EQ(PaluGetPoolBlockCount(m_hPool), 0u);
        PaluFreePool(m_hPool);
    }

    // A unit of the type and class with an inventory.
    HUNIT Owner(UNITTYPE eType, int32_t nClass)
    {
        HUNIT hUnit = NewUnit(eType);
        hUnit->nClass = nClass;
        m_vInventories.push_back(INVENTORYAlloc(m_hPool, hUnit));
        return hUnit;
    }
    HUNIT Player(int32_t nClass) { return Owner(UNIT_PLAYER, nClass); }

    // An item of the base code, normal quality, with a stat list.
    HUNIT Item(const char* szCode)
    {
        const int nIndex = DataTablesGetItemIndexByCode(PaluMakeCode(szCode));
        EXPECT_GE(nIndex, 0) << szCode;
        HUNIT hItem = NewUnit(UNIT_ITEM);
        hItem->nClass = nIndex;
        ITEMSDataInit(m_hPool, hItem);
        ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
        StatsAllocUnitList(hItem, 0, nullptr, nullptr);
        UnitAllocStaticPath(hItem);
        return hItem;
    }

    // Worn in the location, with the item's own location byte set as the game server does.
    HUNIT Wear(HUNIT hOwner, int32_t nBodyLoc, const char* szCode)
    {
        HUNIT hItem = Item(szCode);
        EXPECT_TRUE(INVENTORYPlaceItemAtBodyLocation(hOwner->ptInventory, hItem, nBodyLoc)) << szCode;
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nBodyLoc));
        return hItem;
    }

    // On the page of the layout row at (x, y).
    HUNIT Carry(HUNIT hOwner, const char* szCode, int32_t nX, int32_t nY, int32_t nRecord, int32_t nPage = 0)
    {
        HUNIT hItem = Item(szCode);
        EXPECT_TRUE(INVENTORYPlaceItemAtPosition(hOwner->ptInventory, hItem, nX, nY, nRecord, 0, nPage))
            << szCode << " at " << nX << "," << nY;
        return hItem;
    }

    HPALUPOOL m_hPool = nullptr;

private:
    HUNIT NewUnit(UNITTYPE eType)
    {
        HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        hUnit->dwUnitId = m_dwNextId++;
        m_vUnits.push_back(hUnit);
        return hUnit;
    }

    static inline std::unique_ptr<BundledTables> sm_pTables;
    std::vector<HUNIT> m_vUnits;
    std::vector<SINVENTORY*> m_vInventories;
    uint32_t m_dwNextId = 100;
};

} // namespace katest
