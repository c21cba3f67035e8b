#pragma once
// A locked game with a grid of rooms and the bundled tables, for the tests of
// unit modes, relations and movement: players, monsters and missiles placed
// in its rooms with their stat lists, and the events a unit has on the wheel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace katest
{

// One event of a unit as the wheel holds it.
struct UnitEvent
{
    int32_t eKind;
    int32_t nFrame;
    int32_t nData;
    int32_t nValue;
    bool operator==(const UnitEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& tOut, const UnitEvent& tEvent)
{
    return tOut << "{kind " << tEvent.eKind << " frame " << tEvent.nFrame << " data " << tEvent.nData
                << " value " << tEvent.nValue << "}";
}

class ServerUnitFixture : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    static constexpr int32_t kMissileClass = 0;

    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // Level 1 of act 0 is the town; level 2 is not. A seed other than -1
    // fixes the game's random draws.
    explicit ServerUnitFixture(int32_t nColumns = 3, int32_t nRows = 1, int32_t nLevel = 1,
                               int32_t nSeed = -1)
        : m_tGame(nColumns, nRows, 8, nLevel, nSeed)
    {
        m_ptGame = m_tGame.Game();
        m_vRooms = m_tGame.Rooms();
    }

    HROOM Room(size_t nIndex = 0) const { return m_vRooms[nIndex]; }

    // A unit of the type placed in the room with a unit stat list; each
    // placed unit takes its own spot.
    HUNIT Place(int32_t eType, int32_t nClass, size_t nRoom = 0, int32_t nMode = 1)
    {
        const HROOM hRoom = Room(nRoom);
        const int32_t nOffset = 2 + 3 * (m_nPlaced++ % 10);
        HUNIT hUnit =
            SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nOffset, hRoom->tCoords.nY + 2 + nOffset / 10,
                           m_ptGame, hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
    HUNIT Player(size_t nRoom = 0) { return Place(UNIT_PLAYER, 0, nRoom); }
    HUNIT Monster(size_t nRoom = 0) { return Place(UNIT_MONSTER, MONSTER_THRALL, nRoom); }
    HUNIT Missile(size_t nRoom = 0) { return Place(UNIT_MISSILE, kMissileClass, nRoom); }

    // Every unit of the game of a unit-list kind (UNITKIND_*), and every
    // missile.
    std::vector<HUNIT> Units(int32_t eKind) const
    {
        std::vector<HUNIT> vUnits;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[eKind])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                vUnits.push_back(ptUnit);
            }
        }
        return vUnits;
    }
    std::vector<HUNIT> Missiles() const { return Units(UNITKIND_MISSILE); }

    // The unit's events of the kinds, ordered by frame, kind, data and value.
    static std::vector<UnitEvent> Events(HUNIT hUnit, std::initializer_list<int32_t> tKinds)
    {
        std::vector<UnitEvent> vEvents;
        for (const SEVENT* ptEvent = SUnitGetEventList(hUnit); ptEvent != nullptr;
             ptEvent = ptEvent->ptUnitNext)
        {
            if (std::find(tKinds.begin(), tKinds.end(), ptEvent->eKind) != tKinds.end())
            {
                vEvents.push_back({ptEvent->eKind, ptEvent->nFrame, ptEvent->nData, ptEvent->nValue});
            }
        }
        std::sort(vEvents.begin(), vEvents.end(),
                  [](const UnitEvent& a, const UnitEvent& b) {
                      return std::tie(a.nFrame, a.eKind, a.nData, a.nValue) <
                             std::tie(b.nFrame, b.eKind, b.nData, b.nValue);
                  });
        return vEvents;
    }

    static inline std::unique_ptr<BundledTables> sm_pTables;
    UnitGame m_tGame;
    SGAMEDATA* m_ptGame = nullptr;
    std::vector<HROOM> m_vRooms;
    int32_t m_nPlaced = 0;
};

} // namespace katest
