#pragma once
// The unit rules fixture with the helpers of the equipment, belt, search,
// corpse and trade tests: owners with an inventory, and items worn (with
// their own location byte set, as the game server does) or carried on a page.
#include <gtest/gtest.h>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "support/UnitRulesFixture.h"

namespace katest
{

class InventoryRulesTest : public UnitRulesTest
{
protected:
    using UnitRulesTest::Wear;

    // A unit of the type and class with an inventory.
    HUNIT Owner(UNITTYPE eType, int32_t nClass)
    {
        HUNIT hUnit = Unit(eType, nClass);
        INVENTORYAlloc(m_hPool, hUnit);
        return hUnit;
    }
    HUNIT Player(int32_t nClass) { return Owner(UNIT_PLAYER, nClass); }

    // A new item of the code worn in the location.
    HUNIT Wear(HUNIT hOwner, int32_t nBodyLoc, const char* szCode)
    {
        HUNIT hItem = Item(szCode);
        Wear(hOwner, hItem, nBodyLoc);
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nBodyLoc));
        return hItem;
    }

    // A new item of the code on the page of the layout row at (x, y).
    HUNIT Carry(HUNIT hOwner, const char* szCode, int32_t nX, int32_t nY, int32_t nRecord, int32_t nPage = 0)
    {
        HUNIT hItem = Item(szCode);
        EXPECT_TRUE(INVENTORYPlaceItemAtPosition(hOwner->ptInventory, hItem, nX, nY, nRecord, 0, nPage))
            << szCode << " at " << nX << "," << nY;
        return hItem;
    }
};

} // namespace katest
