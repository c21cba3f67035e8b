#pragma once
// A locked game with a grid of rooms and the bundled tables, for the tests and
// benchmarks of released rooms: monsters, objects and ground items placed in
// its rooms, a room released as the frame releases it (its units stored,
// parked or freed) and brought back.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace katest
{

class InactiveFixture : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    explicit InactiveFixture(int32_t nColumns = 3, int32_t nRows = 1) : m_tGame(nColumns, nRows)
    {
        m_ptGame = m_tGame.Game();
        m_vRooms = m_tGame.Rooms();
        m_ptGame->dwFrame = 1000;
    }

    HROOM Room(size_t nIndex = 0) const { return m_vRooms[nIndex]; }

    // The monster class's "restore" column for the rest of the test.
    void SetRestore(uint8_t nRestore)
    {
        if (!m_oRow2)
        {
            m_oRow2.emplace(const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)));
        }
        (*m_oRow2)->nRestore = nRestore;
    }

    // An objects row changed for the rest of the test.
    SOBJECTDATA* ObjectRow(int32_t nClass)
    {
        auto* ptRow = const_cast<SOBJECTDATA*>(DataTablesGetObjectData(nClass));
        m_vObjectRows.push_back(std::make_unique<ScopedRow<SOBJECTDATA>>(ptRow));
        return ptRow;
    }

    // A unit placed in the room with a unit stat list; each takes its own spot.
    HUNIT Place(int32_t eType, int32_t nClass, size_t nRoom = 0, int32_t nMode = 1)
    {
        const HROOM hRoom = Room(nRoom);
        const int32_t nSpot = m_nPlaced++ % 36;
        const int32_t nX = hRoom->tCoords.nX + 2 + 6 * (nSpot % 6);
        const int32_t nY = hRoom->tCoords.nY + 2 + 6 * (nSpot / 6);
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, nX, nY, m_ptGame, hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
    HUNIT Monster(size_t nRoom = 0, int32_t nMode = MONMODE_NEUTRAL)
    {
        return Place(UNIT_MONSTER, MONSTER_THRALL, nRoom, nMode);
    }
    HUNIT Item(size_t nRoom = 0, const char* szCode = "hax")
    {
        HUNIT hItem = Place(UNIT_ITEM, ItemIndex(szCode), nRoom, 3);
        ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
        ITEMSSetItemLevel(hItem, 1);
        return hItem;
    }

    // What the frame does to a released room's units.
    void Release(size_t nRoom = 0)
    {
        for (HUNIT hUnit = Room(nRoom)->ptUnitFirst; hUnit != nullptr;)
        {
            const HUNIT hNext = hUnit->ptRoomNext;
            SUnitInactiveReleaseUnit(m_ptGame, hUnit);
            hUnit = hNext;
        }
    }
    void Restore(size_t nRoom = 0) { SUnitInactiveRestoreRoom(m_ptGame, Room(nRoom)); }

    std::vector<HUNIT> UnitsOf(int32_t eType, size_t nRoom = 0) const
    {
        std::vector<HUNIT> vUnits;
        for (HUNIT hUnit = Room(nRoom)->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            if (UnitGetType(hUnit) == eType)
            {
                vUnits.push_back(hUnit);
            }
        }
        return vUnits;
    }

    // The stored record of a room (null when none).
    SINACTIVEROOM* Record(size_t nRoom = 0) const
    {
        for (SINACTIVEROOM* ptRoom = SUnitInactiveGetRooms(m_ptGame, 0); ptRoom != nullptr;
             ptRoom = ptRoom->ptNext)
        {
            if (ptRoom->nX == Room(nRoom)->tCoords.nX && ptRoom->nY == Room(nRoom)->tCoords.nY)
            {
                return ptRoom;
            }
        }
        return nullptr;
    }
    template <typename T> static int Count(const T* ptFirst)
    {
        int nCount = 0;
        for (; ptFirst != nullptr; ptFirst = ptFirst->ptNext)
        {
            ++nCount;
        }
        return nCount;
    }
    int StoredMonsters(size_t nRoom = 0) const
    {
        const SINACTIVEROOM* ptRoom = Record(nRoom);
        return ptRoom != nullptr ? Count(ptRoom->ptMonsters) : 0;
    }
    int StoredItems(size_t nRoom = 0) const
    {
        const SINACTIVEROOM* ptRoom = Record(nRoom);
        return ptRoom != nullptr ? Count(ptRoom->ptItems) : 0;
    }
    int StoredOthers(size_t nRoom = 0) const
    {
        const SINACTIVEROOM* ptRoom = Record(nRoom);
        return ptRoom != nullptr ? Count(ptRoom->ptOthers) : 0;
    }

    static inline std::unique_ptr<BundledTables> sm_pTables;
    UnitGame m_tGame;
    SGAMEDATA* m_ptGame = nullptr;
    std::vector<HROOM> m_vRooms;
    int32_t m_nPlaced = 0;
    std::optional<ScopedRow<SMONSTERSTATS2>> m_oRow2;
    std::vector<std::unique_ptr<ScopedRow<SOBJECTDATA>>> m_vObjectRows;

public:
    ~InactiveFixture() override { SUnitInactiveFreeAll(m_ptGame); }
};

} // namespace katest
